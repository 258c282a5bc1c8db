// The editor's routes, tool switch and view commands on a real drawing in a bitmap device.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/QZBackgroundGrip.h"
#include "view/tests/EditorTestSupport.h"
#include "view/tools/PanDragger.h"
#include "view/tools/ViewToolClasses.h"
#include "view/tools/ZoomWindowDragger.h"

using namespace editor_test;

// Named (not anonymous) so the kit's class macros may define members the tests do not call.
namespace editor_probe {

// A tool that records what reaches it; registered under the names of tools that are written
// elsewhere, so the switch makes it for their ids.
class CProbeDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CProbeDragger);
    // Points at the newest living probe, so a test can reach a tool that the editor made by
    // itself. It is null while no probe exists, so tests read it only after a successful start.
    static CProbeDragger* last;
    // Never reset, so it runs on across all tests of the process. Compare two serials with each
    // other, never with a fixed number.
    static int made;
    // Tells a new probe from an old one that happened to get the same address.
    int serial = ++made;
    int moves = 0;
    // Set by a test to put the tool in the middle of an operation; the editor then replays dropped
    // moves and refuses to change the viewport.
    int busy = 0;
    int rightHandled = 0;
    int everyMove = 0;
    int startedId = 0;
    std::vector<OdDbObjectId> layerIds;
    OdDbObjectId layerId;
    CProbeDragger() { last = this; }
    ~CProbeDragger() override {
        // A replacement probe may be constructed before the old one is destroyed. Without this
        // check the old destructor would wipe the pointer to the new probe.
        if (last == this) {
            last = nullptr;
        }
    }
    // Answers as handled, so a test can tell from the editor's result whether a move was delivered
    // or held back, and a replay leads to a redraw.
    void OnMouseMove(UINT, WPARAM, LPARAM, int& handled) override {
        ++moves;
        handled = 1;
    }
    // With the default 0 the click counts as unused and the editor ends the tool; with 1 the tool
    // survives it.
    void OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) override { handled = rightHandled; }
    int IsBusy() override { return busy; }
    int WantsEveryMouseMove() override { return everyMove; }
    // Copies the arguments before calling the base, so they are recorded whatever the base
    // returns. Derived probes call this version to keep the record.
    bool StartFromEditor(const TQZDraggerStartArgs& args) override {
        startedId = args.toolId;
        layerIds = args.layerIds;
        layerId = args.layerId;
        return CQZDraggerBase::StartFromEditor(args);
    }
};
CProbeDragger* CProbeDragger::last = nullptr;
int CProbeDragger::made = 0;
// The third argument is the name the class is registered under; this is the class that id 102
// leads to in the tests below.
ODRX_DEFINE_MEMBERS2(CProbeDragger, CQZDraggerBase, L"CMeasureLengthDragger", L"", L"")

// The same probe under the arrowhead line tool's name (ids 146 and 147).
class CArrowProbe : public CProbeDragger {
public:
    ODRX_DECLARE_MEMBERS(CArrowProbe);
};
ODRX_DEFINE_MEMBERS2(CArrowProbe, CProbeDragger, L"CDArrowheadLineDraw", L"", L"")

// Registered under a tool's name but not a tool at all.
class CNotATool : public OdRxObject {
public:
    ODRX_DECLARE_MEMBERS(CNotATool);
};
// Id 109 finds this class under the expected name, but the object is no CQZDraggerBase, which
// gives eNotThatKindOfClass instead of the eNotInitializedYet of a name that is not registered.
ODRX_DEFINE_MEMBERS2(CNotATool, OdRxObject, L"CMeasureAreaDragger", L"", L"")

}  // namespace editor_probe

using namespace editor_probe;

namespace {

void RegisterProbesOnce() {
    // The initialiser of a static local runs once per process, while SetUp runs for every test.
    // These three classes stay registered for all later tests; probes that must be absent in some
    // tests are registered and removed inside the tests that use them.
    static const bool done = [] {
        CProbeDragger::rxInit();
        CArrowProbe::rxInit();
        CNotATool::rxInit();
        return true;
    }();
    (void)done;
}

class CadEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RegisterProbesOnce();
        // Start well past the editor's initial times, as a real clock would be.
        Advance(1000);
    }
};

}  // namespace

TEST_F(CadEditorTest, InitInstallsThePanToolAndReportsItsCode) {
    auto editor = MakeEditor();
    ASSERT_NE(editor->GetActiveDragger(), nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_NE(dynamic_cast<CPanDragger*>(editor->GetActiveDragger()), nullptr);
    // Exactly one code shows that Init reports the finished switch to pan and no intermediate
    // state.
    EXPECT_EQ(m_codes, std::vector<int>{1});
    ASSERT_NE(editor->GetSnapManager(), nullptr);
    EXPECT_EQ(editor->GetSnapManager()->GetViewWnd(), &m_view);
}

// Two outcomes for a move that comes too soon. At 0 ms a move is delivered and at 10 ms one is
// dropped for good, because the tool is idle. Once the tool is busy, a move is delivered, the one
// 10 ms later arms the timer, nothing has happened after 10 + 39 = 49 ms, and the replay arrives
// at 50 ms.
TEST_F(CadEditorTest, MovesTenMillisecondsApartReachAnIdleToolOnceAndABusyToolAgainLater) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    ASSERT_NE(CProbeDragger::last, nullptr);
    CProbeDragger& probe = *CProbeDragger::last;

    // Starts at a value that neither outcome produces, so the checks prove that the editor wrote
    // an answer.
    int handled = -1;
    MoveTo(*editor, 10, 10, &handled);
    EXPECT_EQ(handled, 1);
    Advance(10);
    MoveTo(*editor, 12, 10, &handled);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(probe.moves, 1);
    EXPECT_EQ(editor->DeferredMoveTimer(), 0u) << "an idle tool gets no replay";
    Advance(100);
    EXPECT_EQ(probe.moves, 1);

    probe.busy = 1;
    MoveTo(*editor, 20, 10);
    EXPECT_EQ(probe.moves, 2);
    Advance(10);
    MoveTo(*editor, 22, 10);
    EXPECT_EQ(probe.moves, 2);
    EXPECT_NE(editor->DeferredMoveTimer(), 0u);
    Advance(39);
    EXPECT_EQ(probe.moves, 2) << "the replay comes 50 ms after the last processed move";
    // Read one millisecond before the timer is due, so a higher count afterwards can come only
    // from the replay.
    const int redrawsBefore = m_view.invalidates;
    Advance(1);
    EXPECT_EQ(probe.moves, 3);
    EXPECT_EQ(editor->DeferredMoveTimer(), 0u);
    EXPECT_GT(m_view.invalidates, redrawsBefore) << "a handled replay redraws the view";
}

TEST_F(CadEditorTest, UnhandledRightClickEndsAToolAndPanAsksForTheMenu) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    // Drops the codes of Init and of the start above, leaving just what the right click causes.
    m_codes.clear();
    const int redraws = m_view.invalidates;
    EXPECT_TRUE(editor->OnRButtonDown(0, POINT{5, 5}));
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_EQ(m_codes, std::vector<int>{1});
    EXPECT_GT(m_view.invalidates, redraws);

    // The idle pan tool leaves the click to the view's context menu.
    EXPECT_FALSE(editor->OnRButtonDown(0, POINT{5, 5}));
    EXPECT_EQ(editor->GetActiveToolId(), 1);

    // A tool that uses the right button keeps running.
    editor->StartTool(102);
    CProbeDragger::last->rightHandled = 1;
    EXPECT_TRUE(editor->OnRButtonDown(0, POINT{5, 5}));
    EXPECT_EQ(editor->GetActiveToolId(), 102);
}

// A middle drag puts a second tool in front of the running one. It is held as the temporary
// dragger, receives the moves, and goes away on button up, leaving the same tool object active
// instead of a restarted one.
TEST_F(CadEditorTest, MiddleDragDuringAnotherToolPansAndLeavesTheToolIntact) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    CQZDraggerBase* tool = editor->GetActiveDragger();
    const int moves = CProbeDragger::last->moves;

    m_view.cursor = POINT{100, 100};
    // Taken before the drag begins. The pan changes the camera, so the same world point must later
    // be found under a different pixel.
    const OdGePoint3d grabbed = WorldAt(100, 100);
    EXPECT_TRUE(editor->OnMButtonDown(0, m_view.cursor));
    ASSERT_NE(editor->GetTemporaryDragger(), nullptr);
    EXPECT_NE(editor->GetTemporaryDragger(), tool);
    Advance(50);
    MoveTo(*editor, 160, 130);
    Advance(50);
    MoveTo(*editor, 180, 90);
    EXPECT_TRUE(WorldAt(180, 90).isEqualTo(grabbed, OdGeTol(1e-6)))
        << "the grabbed point stays under the cursor";
    EXPECT_EQ(CProbeDragger::last->moves, moves) << "the interrupted tool sees no moves";
    EXPECT_TRUE(editor->OnMButtonUp(0, m_view.cursor));
    EXPECT_EQ(editor->GetTemporaryDragger(), nullptr);
    EXPECT_EQ(editor->GetActiveDragger(), tool);
    // Mouse capture has to balance: one taken on button down, one given back on button up.
    EXPECT_EQ(m_view.captures, 1);
    EXPECT_EQ(m_view.releases, 1);
}

// When pan is already active no second pan object is made; the temporary dragger is the active
// one. Button up must therefore end the drag without destroying the tool.
TEST_F(CadEditorTest, MiddleDragWithThePanToolUsesThatTool) {
    auto editor = MakeEditor();
    CQZDraggerBase* pan = editor->GetActiveDragger();
    m_view.cursor = POINT{50, 50};
    editor->OnMButtonDown(0, m_view.cursor);
    EXPECT_EQ(editor->GetTemporaryDragger(), pan);
    editor->OnMButtonUp(0, m_view.cursor);
    EXPECT_EQ(editor->GetActiveDragger(), pan);
    EXPECT_FALSE(pan->IsBusy());
}

// A restart with the running id is a complete no-op: same object, no code, no redraw. Id 3 has no
// tool, so the running one ends, code 0 is reported, and pan follows with code 1.
TEST_F(CadEditorTest, StartToolWithTheRunningIdChangesNothingAndAnIdWithoutToolBringsPanBack) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    CQZDraggerBase* tool = editor->GetActiveDragger();
    m_codes.clear();
    const int redraws = m_view.invalidates;
    editor->StartTool(102);
    EXPECT_EQ(editor->GetActiveDragger(), tool);
    EXPECT_TRUE(m_codes.empty());
    EXPECT_EQ(m_view.invalidates, redraws);

    editor->StartTool(3);
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_EQ(m_codes, (std::vector<int>{0, 1}));
}

// Ids 159, 170 and 1001 belong to tools that have their own start calls (StartInsertTable,
// StartSelectWindowRect, StartSimpleSelect). The bare id is not enough to make them, so
// CreateDragger returns null for them just as it does for 0 or -1, without an error.
TEST_F(CadEditorTest, ToolSwitchGivesNullForIdsWithoutToolAndOneClassForBothArrowheadIds) {
    auto editor = MakeEditor();
    for (int id : {0, -1, 3, 100, 120, 159, 165, 169, 170, 1001}) {
        EXPECT_TRUE(editor->CreateDragger(id).isNull()) << id;
    }
    for (auto [id, code] : {std::pair{146, 32}, std::pair{147, 33}}) {
        editor->StartTool(id);
        ASSERT_NE(dynamic_cast<CArrowProbe*>(editor->GetActiveDragger()), nullptr) << id;
        // Both ids make the same class, so the id in the start arguments is the one thing recorded
        // here that tells the two variants apart.
        EXPECT_EQ(CProbeDragger::last->startedId, id) << "the id tells the tool its variant";
        EXPECT_EQ(m_codes.back(), code);
    }
}

// Passing false to MakeEditor leaves out the hub, and then not even pan can be made. The active
// tool stays null, so each input route has to cope with that; the calls below go through cancel,
// start, both buttons, a move and the cursor query.
TEST_F(CadEditorTest, NoHubMeansNoToolAndNothingDereferencesTheMissingTool) {
    auto editor = MakeEditor(false);
    EXPECT_TRUE(editor->CreateDragger(1).isNull());
    EXPECT_EQ(editor->GetActiveDragger(), nullptr);
    EXPECT_EQ(m_codes, std::vector<int>{0});
    int handled = 0;
    editor->CancelTool(&handled);
    editor->StartTool(2);
    editor->StartTool(1);
    EXPECT_FALSE(editor->OnLButtonDown(0, POINT{1, 1}));
    editor->OnRButtonDown(0, POINT{1, 1});
    MoveTo(*editor, 3, 3);
    EXPECT_EQ(editor->GetActiveDragger(), nullptr);
    EXPECT_EQ(editor->GetToolCursor(), nullptr);
}

// The old tool is already gone when making the new one fails, so the editor installs pan first and
// lets the error out afterwards. A caller that catches the error thus finds a working editor.
TEST_F(CadEditorTest, AToolThatCannotBeMadeLeavesPanRunningAndReportsCodeOneBeforeTheError) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    struct Case {
        int id;
        OdResult code;
    };
    // 103 is not registered; 109 is registered as something that is not a tool.
    for (const Case& c : {Case{103, eNotInitializedYet}, Case{109, eNotThatKindOfClass}}) {
        // The previous round ended with pan, so the probe is started again to give each failing
        // start a tool to replace.
        editor->StartTool(102);
        m_codes.clear();
        try {
            editor->StartTool(c.id);
            ADD_FAILURE() << "no error for " << c.id;
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), c.code) << c.id;
            EXPECT_EQ(editor->GetActiveToolId(), 1) << "pan is back before the caller sees the error";
            EXPECT_EQ(m_codes.back(), 1);
        }
    }
    // Through the view's own routes a missing class is logged, never thrown into the message loop.
    EXPECT_NO_THROW(editor->StartSelectShape([] {}));
    EXPECT_NO_THROW(editor->StartSimpleSelect(nullptr));
    EXPECT_EQ(editor->GetActiveToolId(), 1);
}

// The mapping is a plain function of the id and needs no editor. Code 0 means that no button is
// shown as pressed, as for 160, the second table variant, while its sibling 159 gives 63.
TEST_F(CadEditorTest, UiCodesOfMirrorBreakAndRotationShowTheirButtons) {
    const std::pair<int, int> cases[] = {{1, 1},    {2, 2},    {113, 10}, {142, 58}, {143, 61}, {164, 62},
                                         {159, 63}, {161, 64}, {162, 65}, {160, 0},  {163, 0},  {165, 0},
                                         {170, 0},  {1001, 0}, {169, 0},  {0, 0}};
    for (auto [id, code] : cases) {
        EXPECT_EQ(ToolUiCode(id), code) << id;
    }
}

// The classes are already registered when the test body runs, so each call here is a second one
// and has to throw.
TEST_F(CadEditorTest, SecondRegistrationOfTheClassesFailsWithAlreadyRegistered) {
    for (auto reg : {&RegisterDraggerBaseClasses, &RegisterViewToolClasses}) {
        try {
            reg();
            ADD_FAILURE() << "registered twice";
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), eAlreadyRegistered);
        }
    }
}

// One step zooms in by 1 / 0.7 or out by 0.7, and a full notch is 120. So 240 gives (1 / 0.7)² =
// 2.0408 and -360 gives 0.7³ = 0.343. A delta of 60 still counts as one whole step, not half of
// one.
TEST_F(CadEditorTest, WheelStepsZoomByTheirFactorsAboutTheCursor) {
    struct Case {
        int delta;
        double factor;
    };
    const Case cases[] = {
        {120, 1.4285714285714286}, {240, 2.0408163265306123}, {-240, 0.49}, {60, 1 / 0.7}, {-60, 0.7},
        {-360, 0.7 * 0.7 * 0.7}};
    auto editor = MakeEditor();
    for (const Case& c : cases) {
        // Sets the camera back for each case, so the factors do not multiply from one round to the
        // next.
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
        m_view.cursor = POINT{300, 60};
        const OdGePoint3d under = WorldAt(300, 60);
        const double width = View()->fieldWidth();
        // The delta travels in the high word; going through short and WORD keeps the bit pattern
        // of negative values. The position argument is 0, so the zoom point has to come from the
        // view's cursor.
        editor->OnMouseWheel(MAKEWPARAM(0, WORD(short(c.delta))), 0);
        // Old width over new width is the magnification: above 1 the view shows less of the
        // drawing.
        EXPECT_DOUBLE_EQ(width / View()->fieldWidth(), c.factor) << c.delta;
        EXPECT_TRUE(WorldAt(300, 60).isEqualTo(under, OdGeTol(1e-6))) << "the point under the cursor stays";
        EXPECT_TRUE(editor->WheelZoom().IsInteractive());
        EXPECT_TRUE(View()->isInInteractivity());
        Advance(50);
        EXPECT_FALSE(editor->WheelZoom().IsInteractive());
        EXPECT_FALSE(View()->isInInteractivity());
        // Leaves a gap before the next round's wheel message, which would be dropped if it came
        // too soon after this one.
        Advance(100);
    }
}

// One step gives 1 / 0.7, about 1.43, where two would give about 2.04. The single view event
// confirms that the second message was discarded and not merely queued for later.
TEST_F(CadEditorTest, WheelMessageTwentyMillisecondsAfterAnotherIsDropped) {
    auto editor = MakeEditor();
    m_view.cursor = POINT{200, 150};
    const double width = View()->fieldWidth();
    editor->OnMouseWheel(MAKEWPARAM(0, 120), 0);
    Advance(20);
    editor->OnMouseWheel(MAKEWPARAM(0, 120), 0);
    Advance(100);
    EXPECT_DOUBLE_EQ(width / View()->fieldWidth(), 1 / 0.7);
    EXPECT_EQ(m_viewEvents, std::vector<int>{0});
}

// Each pass merges several steps into one zoom, so a long burst catches up quickly and still shows
// intermediate views. With factor 2 per step, 7 queued steps go 3, 2, 1, 1, leaving 4, 2, 1 and 0,
// and the total magnification reads 8, 32, 64, 128. The sizes match half of the queue, rounded
// down but at least one.
TEST_F(CadEditorTest, SevenQueuedStepsAreAppliedThreeTwoOneOne) {
    auto editor = MakeEditor();
    const double width = View()->fieldWidth();
    for (int i = 0; i < 7; ++i) {
        // Puts steps straight into the queue, bypassing the wheel handler that drops messages
        // coming too close together.
        editor->WheelZoom().QueueStepForTest(POINT{200, 150}, 2.0);
    }
    // The first pass runs inside this call; it takes three of the seven steps and leaves the rest
    // to the timer.
    editor->WheelZoom().ProcessStep();
    EXPECT_EQ(editor->WheelZoom().QueuedSteps(), 4u);
    // The following steps come from timers, letting the message loop run between them.
    for (int i = 0; i < 3; ++i) {
        Advance(10);
    }
    ASSERT_EQ(m_eventWidths.size(), 4u);
    const double expected[] = {8, 32, 64, 128};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(width / m_eventWidths[i], expected[i]) << i;
    }
    EXPECT_EQ(editor->WheelZoom().QueuedSteps(), 0u);
    EXPECT_TRUE(editor->WheelZoom().IsInteractive()) << "the end of the burst waits 50 ms";
    Advance(60);
    EXPECT_FALSE(editor->WheelZoom().IsInteractive());
}

// Pending zooms must be finished before the click is handled, or the view would shift under a
// point the tool has already taken. The factors multiply, 1.5 × 2.0 = 3.0, and the whole zoom is
// centred on the newer point (300, 200), not on (50, 50).
TEST_F(CadEditorTest, AClickFlushesQueuedStepsAtTheNewestPointFirst) {
    auto editor = MakeEditor();
    const double width = View()->fieldWidth();
    editor->WheelZoom().QueueStepForTest(POINT{50, 50}, 1.5);
    editor->WheelZoom().QueueStepForTest(POINT{300, 200}, 2.0);
    // Measured while the steps are still queued, so it is the point that has to stay in place
    // during the flush.
    const OdGePoint3d under = WorldAt(300, 200);
    m_view.cursor = POINT{300, 200};
    editor->OnLButtonDown(0, m_view.cursor);
    EXPECT_EQ(editor->WheelZoom().QueuedSteps(), 0u);
    EXPECT_DOUBLE_EQ(width / View()->fieldWidth(), 3.0);
    EXPECT_TRUE(WorldAt(300, 200).isEqualTo(under, OdGeTol(1e-6)));
    EXPECT_EQ(m_viewEvents, std::vector<int>{0}) << "one zoom for all queued steps";
    editor->OnLButtonUp(0, m_view.cursor);
}

TEST_F(CadEditorTest, ZoomOutStopsJustAboveTheMinimumScale) {
    auto editor = MakeEditor();
    // 400 pixels over a field of 400 units: one pixel per unit.
    *m_minimumZoom = 0.8;
    // Halving the scale of 1 would give 0.5, below the minimum of 0.8, so the zoom is shortened to
    // 0.8 × 1.001 = 0.8008. The editor shares this minimum through a pointer and sees each change
    // at once.
    editor->ZoomAt(POINT{200, 150}, 0.5);
    EXPECT_NEAR(400 / View()->fieldWidth(), 0.8 * 1.001, 1e-12);
    m_viewEvents.clear();
    *m_minimumZoom = 1.0;
    const double width = View()->fieldWidth();
    // The scale is now 0.8008, already under the new minimum of 1.0, so no shortened step is
    // possible and the zoom is refused as a whole.
    editor->ZoomAt(POINT{200, 150}, 0.7);
    // An exact comparison, because a refused zoom must not touch the field at all, not even by
    // rounding.
    EXPECT_EQ(View()->fieldWidth(), width);
    EXPECT_TRUE(m_viewEvents.empty()) << "a refused wheel step reports nothing";
    editor->ZoomOut();
    EXPECT_EQ(View()->fieldWidth(), width);
    EXPECT_EQ(m_viewEvents, std::vector<int>{0}) << "zoom-out reports even when refused";

    // Zoom in and out by two about the centre; the way out stops just above the minimum as well.
    *m_minimumZoom = 0.0;
    View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
    editor->ZoomIn();
    EXPECT_DOUBLE_EQ(View()->fieldWidth(), 200);
    *m_minimumZoom = 1.5;
    // ZoomIn left a scale of 400 / 200 = 2. Halving it would give 1, under the minimum of 1.5, so
    // it ends at 1.5015.
    editor->ZoomOut();
    EXPECT_NEAR(400 / View()->fieldWidth(), 1.5 * 1.001, 1e-12);
    EXPECT_TRUE(View()->target().isEqualTo(OdGePoint3d(200, 150, 0), OdGeTol(1e-9)));
}

TEST_F(CadEditorTest, ZoomAtTheCentrePixelDoesNotPan) {
    auto editor = MakeEditor();
    const OdGePoint3d target = View()->target();
    // Pixel (200, 150) is the middle of the 400 by 300 device, so keeping the point under it in
    // place means that the target must not move.
    editor->ZoomAt(POINT{200, 150}, 2.0);
    EXPECT_TRUE(View()->target().isEqualTo(target, OdGeTol(1e-9)));
    EXPECT_DOUBLE_EQ(View()->fieldWidth(), 200);
}

// The camera lives in the device's view, but the drawing keeps its own copy in the viewport
// record. If a view command did not update the record, the drawing would open again with the old
// view.
TEST_F(CadEditorTest, ViewCommandsWriteTheViewBackIntoTheActiveViewportRecord) {
    auto editor = MakeEditor();
    editor->ZoomAt(POINT{100, 100}, 2.0);
    OdGsClientViewInfo info;
    View()->clientViewInfo(info);
    OdDbViewportTableRecordPtr vp = OdDbViewportTableRecord::cast(info.viewportObjectId.openObject());
    ASSERT_TRUE(vp);
    EXPECT_DOUBLE_EQ(vp->height(), View()->fieldHeight());
    EXPECT_NEAR(vp->centerPoint().x, View()->target().x, 1e-9);
    EXPECT_NEAR(vp->centerPoint().y, View()->target().y, 1e-9);
    EXPECT_DOUBLE_EQ(vp->width(), View()->fieldWidth());

    // A second device set up from the drawing now shows the same camera.
    OdGsBitmapDevicePtr again = OdGsBitmapDevice::createObject();
    again->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(m_view.database.get());
    // This device knows nothing of the editor's view, so a matching camera can have come only from
    // the database.
    OdGsLayoutHelperPtr reopened = OdDbGsManager::setupActiveLayoutViews(again.get(), ctx.get());
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->activeView()->target().isEqualTo(View()->target(), OdGeTol(1e-9)));
    EXPECT_DOUBLE_EQ(reopened->activeView()->fieldHeight(), View()->fieldHeight());
}

// Each quarter turn reports view event 5. The restore resets the up vector alone: position, target
// and field size stay as the user left them.
TEST_F(CadEditorTest, FourQuarterTurnsRestoreTheViewAndRestoreInitialViewKeepsPositionAndSize) {
    auto editor = MakeEditor();
    const OdGeVector3d up = View()->upVector();
    for (int i = 0; i < 4; ++i) {
        editor->RotateClockwise90();
    }
    EXPECT_TRUE(View()->upVector().isEqualTo(up, OdGeTol(1e-9)));
    EXPECT_EQ(m_viewEvents, (std::vector<int>{5, 5, 5, 5}));

    editor->RotateCounterClockwise90();
    // Moves and scales the view away from its initial state; otherwise a restore that also reset
    // the position and size would go unnoticed.
    editor->ZoomAt(POINT{50, 40}, 2.0);
    const OdGePoint3d position = View()->position();
    const OdGePoint3d target = View()->target();
    const double w = View()->fieldWidth(), h = View()->fieldHeight();
    editor->RestoreInitialView();
    EXPECT_TRUE(View()->upVector().isEqualTo(editor->InitialUpVector(), OdGeTol(1e-9)));
    EXPECT_TRUE(View()->position().isEqualTo(position, OdGeTol(1e-9)));
    EXPECT_TRUE(View()->target().isEqualTo(target, OdGeTol(1e-9)));
    EXPECT_DOUBLE_EQ(View()->fieldWidth(), w);
    EXPECT_DOUBLE_EQ(View()->fieldHeight(), h);
}

// The side is told by the sign of z from target to position: positive looks from above, negative
// from below. A command for the side already shown returns without an event, so the two bottom
// calls report a single 4.
TEST_F(CadEditorTest, TopViewOnATopViewDoesNothingAndBottomViewTwiceOnlyOnce) {
    auto editor = MakeEditor();
    editor->SetTopView();
    EXPECT_TRUE(m_viewEvents.empty());
    editor->SetBottomView();
    EXPECT_LT((View()->position() - View()->target()).z, 0);
    editor->SetBottomView();
    EXPECT_EQ(m_viewEvents, std::vector<int>{4});
    editor->SetTopView();
    EXPECT_GT((View()->position() - View()->target()).z, 0);
}

TEST_F(CadEditorTest, ZoomExtentsOfAnEmptyPaperLayoutShowsTheDefaultSheet) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    db->setMEASUREMENT(OdDb::kMetric);
    OdGsBitmapDevicePtr bitmap = OdGsBitmapDevice::createObject();
    bitmap->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsLayoutHelperPtr paper =
        OdDbGsManager::setupLayoutViews(db->getPaperSpaceId(), bitmap.get(), ctx.get());
    ASSERT_TRUE(paper);
    ASSERT_FALSE(paper->isModelLayout());
    // The paper drawing and its device must replace the fixture's own before MakeEditor, because
    // the editor is handed both when it is constructed.
    m_view.database = db;
    m_view.device = paper;
    auto editor = MakeEditor();
    OdGsView* view = paper->activeView();
    // Wherever the view looks now, the sheet lies from the origin.
    view->setView(OdGePoint3d(500, 400, 1), OdGePoint3d(500, 400, 0), OdGeVector3d(0, 1, 0), 50, 50);
    editor->ZoomExtents();
    // The expected sheet is 297 by 210 with a corner at the origin, so its middle is (148.5, 105).
    // It is wider in proportion than the 4:3 device (1.41 against 1.33), so the width decides the
    // zoom.
    EXPECT_NEAR(view->target().x, 148.5, 1e-6);
    EXPECT_NEAR(view->target().y, 105, 1e-6);
    // The sheet fills the wider direction with the kit's thin margin.
    EXPECT_NEAR(view->fieldWidth(), 297 * 1.02, 1e-6);

    // Extents stored with the layout come first.
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(db->getPaperSpaceId().openObject());
    OdDbLayoutPtr layout = OdDbLayout::cast(block->getLayoutId().openObject(OdDb::kForWrite));
    ASSERT_TRUE(layout);
    layout->setExtents(OdGePoint3d(10, 20, 0), OdGePoint3d(110, 70, 0));
    // Letting go of the pointer closes the layout, which was open for writing, before ZoomExtents
    // needs to read it.
    layout.release();
    editor->ZoomExtents();
    // The stored extents are 100 by 50 from (10, 20), giving the middle (60, 45) and a field width
    // of 102 with the margin.
    EXPECT_NEAR(view->target().x, 60, 1e-6);
    EXPECT_NEAR(view->target().y, 45, 1e-6);
    EXPECT_NEAR(view->fieldWidth(), 100 * 1.02, 1e-6);
}

// At one pixel per unit the clicks span 100 by 50 units. The device is 4:3, so the width limits
// the zoom and the field becomes 100 wide, without the margin that ZoomExtents adds.
TEST_F(CadEditorTest, ZoomWindowToolZoomsToTwoClicksAndStaysActive) {
    auto editor = MakeEditor();
    editor->StartTool(2);
    ASSERT_EQ(editor->GetActiveToolId(), 2);
    m_view.cursor = POINT{100, 100};
    const OdGePoint3d a = WorldAt(100, 100);
    editor->OnLButtonDown(0, m_view.cursor);
    Advance(50);
    MoveTo(*editor, 200, 150);
    // Must be read before the second click, which changes the view and with it the meaning of the
    // pixel.
    const OdGePoint3d b = WorldAt(200, 150);
    editor->OnLButtonDown(0, m_view.cursor);
    EXPECT_EQ(editor->GetActiveToolId(), 2);
    EXPECT_NEAR(View()->target().x, (a.x + b.x) / 2, 1e-9);
    EXPECT_NEAR(View()->target().y, (a.y + b.y) / 2, 1e-9);
    EXPECT_NEAR(View()->fieldWidth(), 100, 1e-9);
    EXPECT_FALSE(editor->GetActiveDragger()->IsBusy());
}

TEST_F(CadEditorTest, LeftDragWithPanKeepsTheGrabbedPointUnderTheCursorAcrossBothButtons) {
    auto editor = MakeEditor();
    m_view.cursor = POINT{120, 140};
    const OdGePoint3d grabbed = WorldAt(120, 140);
    EXPECT_TRUE(editor->OnLButtonDown(0, m_view.cursor));
    EXPECT_TRUE(View()->isInInteractivity());
    const POINT path[] = {{150, 150}, {210, 90}, {20, 280}};
    for (POINT p : path) {
        // 40 ms is long enough for each move to be delivered at once; moves 10 ms apart would be
        // held back.
        Advance(40);
        int handled = 0;
        MoveTo(*editor, p.x, p.y, &handled);
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(WorldAt(p.x, p.y).isEqualTo(grabbed, OdGeTol(1e-6))) << p.x << "," << p.y;
    }
    EXPECT_EQ(m_viewEvents, (std::vector<int>{1, 1, 1})) << "pan steps report 1";
    // The middle button joins the left drag; releasing it first leaves the left drag running.
    editor->OnMButtonDown(0, m_view.cursor);
    editor->OnMButtonUp(0, m_view.cursor);
    // The drag stays alive until the last of the two buttons is released. Ending it on the first
    // release would drop the grabbed point while the left button is still down.
    EXPECT_TRUE(editor->GetActiveDragger()->IsBusy());
    Advance(40);
    MoveTo(*editor, 300, 200);
    EXPECT_TRUE(WorldAt(300, 200).isEqualTo(grabbed, OdGeTol(1e-6)));
    EXPECT_TRUE(editor->OnLButtonUp(0, m_view.cursor));
    EXPECT_FALSE(editor->GetActiveDragger()->IsBusy());
    EXPECT_FALSE(View()->isInInteractivity());
    EXPECT_EQ(m_view.captures, m_view.releases);
}

// Cancelling normally ends a tool, but pan is what the editor falls back to, so it is kept and no
// code is reported. The first cancel has a drag to stop and answers 1; the second finds pan idle
// and leaves the answer at 0.
TEST_F(CadEditorTest, EscapeOnTheDefaultToolOnlyCancelsItsDrag) {
    auto editor = MakeEditor();
    CQZDraggerBase* pan = editor->GetActiveDragger();
    editor->OnLButtonDown(0, POINT{10, 10});
    m_codes.clear();
    int handled = 0;
    editor->CancelTool(&handled);
    EXPECT_EQ(handled, 1) << "a drag under way was cancelled";
    EXPECT_EQ(editor->GetActiveDragger(), pan);
    EXPECT_TRUE(m_codes.empty());
    handled = 0;
    editor->CancelTool(&handled);
    EXPECT_EQ(handled, 0);
}

TEST_F(CadEditorTest, TheGridFollowsTheDocumentStatusAndLeavesWithTheEditor) {
    // Built by hand instead of through MakeEditor, because the test has to pass its own document
    // status to Init and count the drawables before that.
    auto editor = std::make_shared<CCadEditor>([](int) {}, &m_view, m_view.database.get(),
                                               m_view.device.get(), m_minimumZoom, [](CadViewEventType) {});
    auto status = std::make_shared<CDocStatus>();
    status->gridShown = 1;
    status->gridSnap = 1;
    // The baseline without a grid. Detach must bring the count back to it, or the view would still
    // hold a drawable after its editor is gone.
    const unsigned drawables = View()->numDrawables();
    editor->Init(status);
    ASSERT_NE(editor->GetBackgroundGrid(), nullptr);
    EXPECT_TRUE(editor->GetBackgroundGrid()->IsAttached());
    EXPECT_EQ(editor->GetBackgroundGrid()->m_gridSnap, 1);
    EXPECT_EQ(editor->GetSnapManager()->GetBackgroundGrid(),
              static_cast<OdGiDrawable*>(editor->GetBackgroundGrid()));
    editor->Detach();
    EXPECT_EQ(editor->GetBackgroundGrid(), nullptr);
    EXPECT_EQ(editor->GetActiveDragger(), nullptr);
    EXPECT_EQ(View()->numDrawables(), drawables);
}

// Each viewport covers 200 of the 400 pixels, so x = 100 lies in the left one and x = 300 in the
// right one. The click first switches the viewport and then goes on to the tool. Zoom-window moves
// over to the new view as the same object, whereas the probe is made anew with the same id.
TEST_F(CadEditorTest, AClickInAnotherTiledViewportMakesItCurrentAndKeepsOrRestartsTheTool) {
    // Two tiled viewports side by side: the active one on the left, another on the right.
    OdGsView* left = View();
    left->setViewport(OdGePoint2d(0, 0), OdGePoint2d(0.5, 1));
    OdGsViewPtr right = m_bitmap->createView();
    right->setViewport(OdGePoint2d(0.5, 0), OdGePoint2d(1, 1));
    right->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0), 200, 300);
    m_bitmap->addView(right.get());
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->IsModelLayout());

    editor->StartTool(2);
    CQZDraggerBase* zoom = editor->GetActiveDragger();
    m_view.cursor = POINT{300, 100};
    EXPECT_TRUE(editor->OnLButtonDown(0, m_view.cursor)) << "the switch counts as handled";
    EXPECT_EQ(editor->GetActiveView(), right.get());
    EXPECT_EQ(m_view.layoutChanges, 1);
    EXPECT_EQ(editor->GetActiveDragger(), zoom) << "the zoom-window tool is kept, bound to the new view";
    EXPECT_EQ(zoom->GetView(), right.get());
    EXPECT_TRUE(zoom->IsBusy()) << "the click still reaches the tool: its first corner";
    int handled = 0;
    zoom->Cancel(handled);

    editor->StartTool(102);
    // Copied out now, because the probe itself is destroyed by the restart.
    const int serial = CProbeDragger::last->serial;
    m_view.cursor = POINT{100, 100};
    editor->OnLButtonDown(0, m_view.cursor);
    EXPECT_EQ(editor->GetActiveView(), left);
    EXPECT_EQ(editor->GetActiveToolId(), 102);
    EXPECT_NE(CProbeDragger::last->serial, serial) << "other tools start again with their id";
    EXPECT_EQ(editor->GetActiveDragger()->GetView(), left);

    // A busy tool keeps the viewport.
    CProbeDragger::last->busy = 1;
    m_view.cursor = POINT{300, 100};
    editor->OnLButtonDown(0, m_view.cursor);
    EXPECT_EQ(editor->GetActiveView(), left);
    // Still the two switches from before: the refused one causes no layout change.
    EXPECT_EQ(m_view.layoutChanges, 2);
}

// Writing the camera back modifies a record in the drawing. If that counted as a change to what is
// drawn, each pan or zoom step would rebuild all geometry, which is far too slow on a large
// drawing.
TEST_F(CadEditorTest, PanAndZoomStepsWriteTheViewBackWithoutRegeneratingTheDrawing) {
    // Texts make the drawing depend on the text styles; a saved camera is not one of them.
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(m_view.database.get());
    text->setPosition(OdGePoint3d(50, 50, 0));
    text->setHeight(5);
    text->setTextString(L"Text");
    ms->appendOdDbEntity(text.get());
    ms.release();
    auto editor = MakeEditor();
    // The first update builds the graphics, so the baseline is taken after it and later growth can
    // come only from the view commands.
    m_bitmap->update();
    const unsigned long regens = m_view.device->gsModel()->regenerations();
    m_view.cursor = POINT{100, 100};
    editor->OnLButtonDown(0, m_view.cursor);
    Advance(40);
    MoveTo(*editor, 140, 120);
    editor->OnLButtonUp(0, m_view.cursor);
    m_bitmap->update();
    editor->ZoomAt(POINT{200, 150}, 0.5);
    m_bitmap->update();
    EXPECT_EQ(m_view.device->gsModel()->regenerations(), regens);
}

// The id 170 alone cannot tell one window pick from another, so the starter compares the returned
// serial with the active one. Zero means that no window pick is active, so a real serial is never
// zero.
TEST_F(CadEditorTest, TheWindowRectangleToolIsKnownToItsStarterByTheValueItGotBack) {
    auto editor = MakeEditor();
    const std::uint64_t serial = editor->StartSelectWindowRect([](std::shared_ptr<TSelectedWindowRect>) {});
    ASSERT_NE(serial, 0u);
    EXPECT_EQ(editor->GetActiveToolId(), 170);
    EXPECT_EQ(editor->GetActiveSelectWindowRectSerial(), serial);
    EXPECT_EQ(m_codes.back(), 0) << "no tool button shows the window pick";
    editor->StartTool(2);
    EXPECT_EQ(editor->GetActiveSelectWindowRectSerial(), 0u);
}

// Moves arrive at 0, 10, 20 and 30 ms and all four reach the tool. The early ones do not restart
// the 50 ms interval, which still counts from the move at 0 ms. The replay therefore comes at 50
// ms, 20 ms after the last move, and makes the count 5.
TEST_F(CadEditorTest, AToolThatWantsEveryMoveGetsEachAtOnceAndTheLastAgainLater) {
    auto editor = MakeEditor();
    editor->StartTool(102);
    CProbeDragger& probe = *CProbeDragger::last;
    probe.everyMove = 1;
    MoveTo(*editor, 10, 10);
    for (int i = 1; i <= 3; ++i) {
        Advance(10);
        int handled = 0;
        MoveTo(*editor, 10 + i, 10, &handled);
        EXPECT_EQ(handled, 1) << "the tool's own answer is reported";
    }
    EXPECT_EQ(probe.moves, 4);
    EXPECT_NE(editor->DeferredMoveTimer(), 0u);
    Advance(20);
    EXPECT_EQ(probe.moves, 5) << "replayed 50 ms after the last processed move";
}

// The corners are kept as world points, so panning between the two clicks does not spoil the first
// one. The middle button has to go to a temporary pan without cancelling the busy zoom tool.
TEST_F(CadEditorTest, MiddleDragWhileTheZoomWindowWaitsForItsSecondCornerKeepsTheFirstCorner) {
    auto editor = MakeEditor();
    editor->StartTool(2);
    m_view.cursor = POINT{100, 100};
    const OdGePoint3d first = WorldAt(100, 100);
    editor->OnLButtonDown(0, m_view.cursor);
    auto* zoom = dynamic_cast<CZoomWindowDragger*>(editor->GetActiveDragger());
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->Context(), nullptr);

    m_view.cursor = POINT{200, 200};
    editor->OnMButtonDown(0, m_view.cursor);
    Advance(40);
    MoveTo(*editor, 150, 170);
    editor->OnMButtonUp(0, m_view.cursor);
    // Until the tool sees a move, its second corner equals the first. Had the drag's move leaked
    // through, the two would differ.
    EXPECT_TRUE(zoom->Context()->second.isEqualTo(first)) << "no moves reached the zoom tool meanwhile";
    EXPECT_TRUE(zoom->Context()->first.isEqualTo(first));

    Advance(40);
    MoveTo(*editor, 250, 220);
    const OdGePoint3d second = WorldAt(250, 220);
    editor->OnLButtonDown(0, m_view.cursor);
    EXPECT_NEAR(View()->target().x, (first.x + second.x) / 2, 1e-9);
    EXPECT_NEAR(View()->target().y, (first.y + second.y) / 2, 1e-9);
}

namespace editor_probe {

// Registered inside the one test that uses it and not in RegisterProbesOnce, because another test
// expects StartSimpleSelect to find no class.
class CSimpleSelectProbe : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CSimpleSelectProbe);
};
ODRX_DEFINE_MEMBERS2(CSimpleSelectProbe, CQZDraggerBase, L"CDESimpleSelector", L"", L"")

}  // namespace editor_probe

TEST_F(CadEditorTest, StopSimpleSelectEndsOnlyTheSimpleSelection) {
    CSimpleSelectProbe::rxInit();
    auto editor = MakeEditor();
    editor->StartSimpleSelect(nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 1001);
    EXPECT_EQ(m_codes.back(), 0);
    editor->StopSimpleSelect();
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    editor->StartTool(102);
    editor->StopSimpleSelect();
    EXPECT_EQ(editor->GetActiveToolId(), 102);
    // Done while the probe for id 102 is active, so no object of the removed class is running. The
    // start that follows fails before the running tool is ended, unlike StartTool, which falls
    // back to pan.
    CSimpleSelectProbe::rxUninit();
    // Without the class the start is logged and the running tool stays.
    editor->StartSimpleSelect(nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 102);
}

namespace editor_probe {

// The modify and text tools, each a probe that keeps the layers it was given.
class CModifyProbe : public CProbeDragger {
public:
    ODRX_DECLARE_MEMBERS(CModifyProbe);
};
ODRX_DEFINE_MEMBERS2(CModifyProbe, CProbeDragger, L"CDEntityAttrModify", L"", L"")

class CTextProbe : public CProbeDragger {
public:
    ODRX_DECLARE_MEMBERS(CTextProbe);
};
ODRX_DEFINE_MEMBERS2(CTextProbe, CProbeDragger, L"CDSingleTextDraw", L"", L"")

}  // namespace editor_probe

// Ids 115 and 118 are the restricted variants and get their layers from the cache: the modify tool
// the whole list of measure layers, the text tool the one dimension layer. Their counterparts 114
// and 117 must get none, or they would be restricted too.
TEST_F(CadEditorTest, ToolsRestrictedToMarkupsGetEveryMeasureLayerAndTextToolsTheDimensionLayer) {
    CModifyProbe::rxInit();
    CTextProbe::rxInit();
    // The cache has to be in the view and loaded before the tools start, as the ids compared below
    // are read from it.
    m_view.layers = std::make_shared<CCadLayerCacheMge>(m_view.database, [] {});
    m_view.layers->LoadLayerCache();
    const OdDbObjectId dimension = m_view.layers->FindOrCreateDimensionLayer();
    std::vector<OdDbObjectId> measure;
    m_view.layers->GetMeasureLayerIds(measure);
    ASSERT_FALSE(measure.empty());
    auto editor = MakeEditor();
    editor->StartTool(115);
    EXPECT_EQ(CProbeDragger::last->layerIds, measure);
    editor->StartTool(114);
    EXPECT_TRUE(CProbeDragger::last->layerIds.empty());
    editor->StartTool(118);
    EXPECT_EQ(CProbeDragger::last->layerId, dimension);
    editor->StartTool(117);
    EXPECT_TRUE(CProbeDragger::last->layerId.isNull());
    // Switches to pan so that no probe is alive when its class is unregistered.
    editor->StartTool(1);
    CModifyProbe::rxUninit();
    CTextProbe::rxUninit();
}

namespace editor_probe {

// Placement tools: the table takes the id it is given; the picture starts only with a picture.
class CTableProbe : public CProbeDragger {
public:
    ODRX_DECLARE_MEMBERS(CTableProbe);
    // Keeps just the number of entries; the ids passed by the test are null and have nothing else
    // to compare.
    size_t tables = 0;
    bool StartFromEditor(const TQZDraggerStartArgs& args) override {
        tables = args.tables.size();
        return CProbeDragger::StartFromEditor(args);
    }
};
ODRX_DEFINE_MEMBERS2(CTableProbe, CProbeDragger, L"CDTableDraw", L"", L"")

class CImageProbe : public CProbeDragger {
public:
    ODRX_DECLARE_MEMBERS(CImageProbe);
    // Returns its own verdict instead of the base's. A null picture gives false, which stands for
    // a tool that was made but could not start, and the editor must then go back to pan.
    bool StartFromEditor(const TQZDraggerStartArgs& args) override {
        CProbeDragger::StartFromEditor(args);
        return !args.image.isNull();
    }
};
ODRX_DEFINE_MEMBERS2(CImageProbe, CProbeDragger, L"CDImageInsert", L"", L"")

}  // namespace editor_probe

// The second argument of StartInsertTable picks the variant: 0 gives id 159 with code 63, 1 gives
// id 160 with code 0. A refused start, unlike a missing class, is no error; it just ends in pan
// with code 1.
TEST_F(CadEditorTest, TablesAndPicturesArePlacedWithTheirIdsAndAPictureThatCannotStartBringsPanBack) {
    CTableProbe::rxInit();
    CImageProbe::rxInit();
    auto editor = MakeEditor();
    editor->StartInsertTable({nullptr, nullptr}, 0, nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 159);
    EXPECT_EQ(m_codes.back(), 63);
    EXPECT_EQ(static_cast<CTableProbe*>(editor->GetActiveDragger())->tables, 2u);
    editor->StartInsertTable({nullptr}, 1, [] {});
    EXPECT_EQ(editor->GetActiveToolId(), 160);
    EXPECT_EQ(m_codes.back(), 0);

    // The probe tests its picture only for null, so any kit object will do and the bitmap device
    // is at hand.
    editor->StartInsertImage(OdRxObjectPtr(m_bitmap.get()));
    EXPECT_EQ(editor->GetActiveToolId(), 161);
    EXPECT_EQ(m_codes.back(), 64);
    editor->StartInsertImage(OdRxObjectPtr());
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_EQ(m_codes.back(), 1);
    CTableProbe::rxUninit();
    CImageProbe::rxUninit();

    // Without the settings hub nothing starts and the running tool stays.
    m_view.hub.reset();
    // The class is registered again so that the missing hub is the one thing that can prevent the
    // start.
    CTableProbe::rxInit();
    editor->StartInsertTable({nullptr}, 0, nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    CTableProbe::rxUninit();
}
