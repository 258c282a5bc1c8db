// Grips of the selection: which entities show them, how they are drawn and merged, hovered, made hot
// and dragged, and what a drag leaves in the drawing (one undo step, or nothing at all on an error).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "edit/grips/GripManager.h"
#include "edit/ops/EntityAttrModify.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/gi/GiRasterImage.h"
#include "platform/win/Display.h"
#include "ui/services/UITask.h"

namespace {

using edit_test::EditDrawingTest;
namespace td = np::win::test;

// Milliseconds read by the grip kernel's clock. Tests advance it by hand, so a hover delay passes
// without waiting; SetUp puts it back to 1000.
std::uint64_t g_now = 1000;
std::uint64_t TestClock() { return g_now; }

// A line that stands for entities with their own grip behaviour: a hover function with a chosen
// answer, a failing grip move, and a record of the drag notices it hears.
class CGripProbeLine : public OdDbLine {
public:
    // Static because Hover is a plain function that gets no probe object to read from. SetUp
    // resets both values, otherwise an answer or a count would carry over into the next test.
    static inline OdResult hoverAnswer = eOk;
    static inline int hoverCalls = 0;
    bool failMove = false;
    // The dragStatus codes in order of arrival: 0 for a start, 1 for a completed drag, 2 for an
    // abort. A drag that fails therefore reads {0, 2}.
    mutable std::vector<int> dragNotices;

    static OdResult Hover(OdDbGripData*, const OdDbObjectId&, int) {
        ++hoverCalls;
        return hoverAnswer;
    }
    OdResult getGripPoints(OdDbGripDataPtrArray& grips, double unit, int size, const OdGeVector3d& dir,
                           int flags) const override {
        const OdResult r = OdDbLine::getGripPoints(grips, unit, size, dir, flags);
        // The grips are the base line's own and differ only in their hover function, so their
        // number and places stay those of an ordinary line.
        for (auto& g : grips) {
            g->setHoverFunc(&Hover);
        }
        return r;
    }
    OdResult moveGripPointsAt(const OdDbGripDataPtrArray& grips, const OdGeVector3d& offset, int flags) override {
        // The throw comes before the base call, so this line's own geometry is untouched. What the
        // tool has to take back is the move of any other entity in the same drag.
        if (failMove) {
            throw OdError(eInvalidInput);
        }
        return OdDbLine::moveGripPointsAt(grips, offset, flags);
    }
    using OdDbLine::moveGripPointsAt;
    void dragStatus(OdDbGripOperations::DragStat s) override { dragNotices.push_back(int(s)); }
};

class GripTest : public EditDrawingTest {
public:
    void SetUp() override {
        // The backend is selected ahead of the base SetUp, so that whatever the base creates
        // already lives on the headless display.
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        EditDrawingTest::SetUp();
        // With recording off, the entities a test adds leave no undo step. An undo after a drag
        // can then take back only what the tool itself recorded.
        m_db->disableUndoRecording(true);
        // s_clock is static and shared by all kernels, so the old function is kept here and put
        // back in TearDown.
        m_clock = CQZGripMgekernel::s_clock;
        CQZGripMgekernel::s_clock = &TestClock;
        g_now = 1000;
        CGripProbeLine::hoverAnswer = eOk;
        CGripProbeLine::hoverCalls = 0;
    }
    void TearDown() override {
        // The tool goes first, while the test clock and everything the base fixture owns still
        // exist.
        m_tool.release();
        CQZGripMgekernel::s_clock = m_clock;
        EditDrawingTest::TearDown();
    }

    // Creates the tool on first use, so a test can still change the window, its dpi for instance,
    // before Init runs. Helpers that use m_tool directly need one Tool() call before them.
    CQZGripManager* Tool() {
        if (!m_tool) {
            m_tool = OdSmartPtr<CQZGripManager>(CQZGripManager::desc()->create());
            EXPECT_TRUE(m_tool->Init(DrawParam(), [this](int show, const OdString& text) {
                // Each prompt is kept as a pair: 1 with the text when a drag asks for a point, 0
                // with an empty text when the prompt is taken away.
                m_prompts.emplace_back(show, std::wstring(text.c_str()));
            }));
        }
        return m_tool.get();
    }
    // Grips merged into another one stay in AllGrips with invisible set, so the full list counts
    // what the entities offer and this one counts what the user can see.
    std::vector<CQZGripDataPtr> Visible() const {
        std::vector<CQZGripDataPtr> out;
        for (auto& g : m_tool->Kernel()->AllGrips()) {
            if (!g->invisible) {
                out.push_back(g);
            }
        }
        return out;
    }
    // Use the result as a temporary. A pointer held across a drag would keep the line open for
    // reading while the tool has to write it.
    OdDbLinePtr Line(OdDbObjectId id) const { return OdDbLine::cast(id.openObject().get()); }
    // The position is passed as 0, 0 because the tests care only about the button. The returned
    // value tells whether the tool kept the message or left it to the host.
    int RightClick() {
        int handled = 0;
        m_tool->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
        return handled;
    }
    int Esc() {
        int handled = 0;
        m_tool->Cancel(handled);
        return handled;
    }
    // The pointer handed out through out is borrowed: it owns nothing and serves to set failMove
    // or read dragNotices on the very object that was appended.
    OdDbObjectId AddProbe(double x0, double y0, double x1, double y1, CGripProbeLine** out) {
        OdSmartPtr<CGripProbeLine> line(new CGripProbeLine);
        line->setStartPoint(OdGePoint3d(x0, y0, 0));
        line->setEndPoint(OdGePoint3d(x1, y1, 0));
        *out = line.get();
        return Append(line);
    }
    // Height in pixels of what is drawn in the device column x around row y (the grip's square
    // crossing a horizontal line).
    int InkHeightAt(int x, int y) {
        m_device->update();
        OdGiRasterImagePtr image = m_bitmap->rasterImage();
        const std::uint8_t* rows = image->scanLines();
        const std::uint32_t stride = image->scanLineSize();
        const std::uint32_t bpp = image->colorDepth() / 8;
        // Three bytes are read per pixel, so the bitmap needs at least 24 bits of colour. In an
        // image of 300 rows, device row 150 is stored row 149.
        auto isInk = [&](int row) {
            // Rows of the image run bottom-up.
            const std::uint8_t* px = rows + std::size_t(image->pixelHeight() - 1 - std::uint32_t(row)) * stride + std::size_t(x) * bpp;
            return px[0] != 0 || px[1] != 0 || px[2] != 0;
        };
        int top = y, bottom = y;
        while (top > 0 && isInk(top - 1)) {
            --top;
        }
        while (bottom + 1 < int(image->pixelHeight()) && isInk(bottom + 1)) {
            ++bottom;
        }
        return isInk(y) ? bottom - top + 1 : 0;
    }

    OdSmartPtr<CQZGripManager> m_tool;
    std::uint64_t (*m_clock)() = nullptr;
    std::vector<std::pair<int, std::wstring>> m_prompts;
};

// The limit is reached at 100 selected objects: 99 lines show 297 grips, the hundredth removes
// them all. The tool must go on tracking the selection while nothing shows, or the removal could
// not bring the grips back.
TEST_F(GripTest, TheGripObjectLimitHidesEveryGripAndDeselectingBelowItBringsThemBack) {
    std::vector<OdDbObjectId> ids;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(AddLine(10, i * 2.0 + 1, 50, i * 2.0 + 1));
    }
    Tool()->OnSelectionAdded(std::vector<OdDbObjectId>(ids.begin(), ids.begin() + 99));
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 99u * 3u) << "a line shows its two ends and its middle";
    m_tool->OnSelectionAdded({ids[99]});
    EXPECT_TRUE(m_tool->Kernel()->AllGrips().empty());
    EXPECT_EQ(m_tool->Kernel()->DataMge()->Count(), 0u) << "no grip stays in the view";
    // Takes out a line from the middle of the selection, so the 99 that return include the last
    // one added, which had never shown a grip.
    m_tool->OnSelectionRemoved({ids[40]});
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 99u * 3u);
    EXPECT_TRUE(m_tool->Kernel()->GetEntityGrips(ids[40]).empty());
}

TEST_F(GripTest, TheGripSquareIsTwiceTheGripSizeWideWhateverTheZoomAndGrowsWithTheDpi) {
    struct Case {
        double dpi;
        int size;
        double zoom;
    } cases[] = {{96, 5, 1}, {96, 5, 4}, {120, 6, 1}, {144, 7, 1}, {192, 10, 1}};
    // The sizes follow 5 * dpi / 96 cut to whole pixels: 120 gives 6.25 and so 6, 144 gives 7.5
    // and so 7. The square is twice that, 10 rows at 96 dpi.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        // A tool kept from the case before would have been initialised with the old dpi, so Tool()
        // has to build a new one after the change.
        m_tool.release();
        m_wnd.dpi = c.dpi;
        const OdDbObjectId line = AddLine(100, 150, 300, 150);
        // Zoom 4 shows 100 x 75 units around (200, 150). The line's ends at x 100 and 300 fall
        // outside, but the measured middle grip stays in the centre.
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400 / c.zoom,
                        300 / c.zoom);
        Tool()->OnSelectionAdded({line});
        EXPECT_EQ(m_tool->Kernel()->GripSize(), c.size);
        // The middle grip at device (200, 150); the line crosses it as one row.
        EXPECT_EQ(InkHeightAt(200, 150), 2 * c.size) << "zoom " << c.zoom;
        // The tool lets go of the line before it is erased, and the erased line cannot add ink to
        // the next case.
        m_tool.release();
        OdDbEntity::cast(line.openObject(OdDb::kForWrite).get())->erase();
    }
}

// Both grips at (200, 100) are marked shared and one of them is made invisible, so 6 grips show as
// 5. Moving one line's start by 10 units separates them again.
TEST_F(GripTest, TwoLinesSharingAnEndShowOneGripThereUntilOneMovesAway) {
    const OdDbObjectId a = AddLine(100, 100, 200, 100);
    const OdDbObjectId b = AddLine(200, 100, 200, 200);
    Tool()->OnSelectionAdded({a, b});
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 6u);
    EXPECT_EQ(Visible().size(), 5u);
    int shared = 0;
    for (auto& g : m_tool->Kernel()->AllGrips()) {
        shared += g->shared;
    }
    EXPECT_EQ(shared, 2);
    OdDbLinePtr moved = OdDbLine::cast(b.openObject(OdDb::kForWrite).get());
    moved->setStartPoint(OdGePoint3d(210, 100, 0));
    // Closes the line that was open for writing, so RebuildGrips can open it and read the new
    // start point.
    moved.release();
    m_tool->RebuildGrips();
    EXPECT_EQ(Visible().size(), 6u);
}

// A hit needs both distances to be at most the grip size, 5 at this dpi. It is a square test, so
// the corner (105, 145) counts although it lies about 7 pixels away.
TEST_F(GripTest, AGripIsHitWithinTheGripSizeOnBothAxesAndNotOnePixelFurther) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Tool()->OnSelectionAdded({line});
    auto* kernel = m_tool->Kernel();
    // The start grip sits on device (100, 150).
    EXPECT_EQ(kernel->LocateGripsAt(105, 145).size(), 1u);
    EXPECT_EQ(kernel->LocateGripsAt(95, 155).size(), 1u);
    EXPECT_TRUE(kernel->LocateGripsAt(106, 145).empty());
    EXPECT_TRUE(kernel->LocateGripsAt(105, 144).empty());
    EXPECT_TRUE(kernel->LocateGripsAt(94, 150).empty());
}

// Shift toggles a grip between warm and hot and starts no drag. Clicks are given in drawing
// coordinates, with y upwards.
TEST_F(GripTest, ShiftClickMakesAGripHotWithoutADragAndAgainWarm) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Tool()->OnSelectionAdded({line});
    EXPECT_EQ(ClickTool(m_tool.get(), 100, 150, true), 1);
    EXPECT_EQ(m_tool->CurrentDrag(), nullptr);
    ASSERT_EQ(m_tool->Kernel()->CollectHotGrips().size(), 1u);
    ClickTool(m_tool.get(), 100, 150, true);
    EXPECT_TRUE(m_tool->Kernel()->CollectHotGrips().empty());
    // Hot by Shift, then a plain click on another grip drags the hot one from the clicked point.
    ClickTool(m_tool.get(), 100, 150, true);
    // The clicked grip only supplies the base point here. From (300, 150) to (320, 170) the offset
    // is (20, 20), which takes the hot start from (100, 150) to (120, 170) and leaves the end
    // alone.
    EXPECT_EQ(ClickTool(m_tool.get(), 300, 150), 1);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    EXPECT_EQ(ClickTool(m_tool.get(), 320, 170), 1);
    EXPECT_EQ(Line(line)->startPoint(), OdGePoint3d(120, 170, 0));
    EXPECT_EQ(Line(line)->endPoint(), OdGePoint3d(300, 150, 0));
}

// The wait runs from the arrival on the grip and must be longer than 300 ms. The moves stay within
// 5 pixels of (100, 150), so they count as resting on the same grip.
TEST_F(GripTest, AHoverFunctionAnswering318StartsADragOnTheFirstMoveAfter300Ms) {
    CGripProbeLine* probe = nullptr;
    const OdDbObjectId id = AddProbe(100, 150, 300, 150, &probe);
    Tool()->OnSelectionAdded({id});
    CGripProbeLine::hoverAnswer = OdResult(int(GripOpResult::eGripOpGetNewGripPoints));
    EXPECT_EQ(MoveTool(m_tool.get(), 101, 151), 0) << "the first move onto a grip is the host's";
    // Clock at 1300, exactly 300 after the arrival: the tool takes the move but does not ask the
    // hover function yet.
    g_now += 300;
    EXPECT_EQ(MoveTool(m_tool.get(), 102, 150), 1);
    EXPECT_EQ(CGripProbeLine::hoverCalls, 0);
    EXPECT_EQ(m_tool->CurrentDrag(), nullptr);
    // Clock at 1301. The move at 1300 did not restart the wait, so one more millisecond is enough.
    g_now += 1;
    EXPECT_EQ(MoveTool(m_tool.get(), 101, 150), 1);
    EXPECT_EQ(CGripProbeLine::hoverCalls, 1);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    ASSERT_FALSE(m_prompts.empty());
    EXPECT_EQ(m_prompts.back(), std::make_pair(1, std::wstring(L"点击左键指定拉伸点，右键取消，ESC退出")));
}

// The drag is all or nothing: when one line throws at the commit, the other must be back at its
// old place too, whichever of them was moved first.
TEST_F(GripTest, ADragWhoseEntityRaisesLeavesEveryEntityUnchangedAndTellsEachItWasAborted) {
    CGripProbeLine* good = nullptr;
    CGripProbeLine* bad = nullptr;
    const OdDbObjectId a = AddProbe(200, 150, 300, 150, &good);
    const OdDbObjectId b = AddProbe(200, 150, 200, 250, &bad);
    bad->failMove = true;
    Tool()->OnSelectionAdded({a, b});
    ClickTool(m_tool.get(), 200, 150);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    EXPECT_EQ(m_tool->CurrentDrag()->Drags().size(), 2u) << "one click on the shared end drags both lines";
    MoveTool(m_tool.get(), 180, 120);
    EXPECT_EQ(ClickTool(m_tool.get(), 180, 120), 1);
    EXPECT_EQ(Line(a)->startPoint(), OdGePoint3d(200, 150, 0));
    EXPECT_EQ(Line(b)->startPoint(), OdGePoint3d(200, 150, 0));
    // Start and abort, with no completion between them. The line that could have moved hears the
    // same as the one that failed.
    EXPECT_EQ(good->dragNotices, (std::vector<int>{0, 2}));
    EXPECT_EQ(bad->dragNotices, (std::vector<int>{0, 2}));
    EXPECT_EQ(m_wnd.changed, 0);
    EXPECT_TRUE(m_tool->Kernel()->CollectHotGrips().empty()) << "the grips stay, warm";
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 6u);
}

// The preview is pulled onto the horizontal through the base point, but the commit takes the raw
// click. Only the click writes to the drawing, in a single undo step.
TEST_F(GripTest, TheCommittedPointIsTheClickNotTheAlignedPreviewAndOneUndoTakesItBack) {
    const OdDbObjectId line = AddLine(100, 150, 200, 150);
    Tool()->OnSelectionAdded({line});
    ClickTool(m_tool.get(), 200, 150);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    // 3 px above the horizontal through the base: the preview lies on it.
    MoveTool(m_tool.get(), 260, 153);
    // This reference belongs to the running drag, so it is used up before the click below, which
    // ends that drag.
    const auto& drags = m_tool->CurrentDrag()->Drags();
    ASSERT_EQ(drags.size(), 1u);
    ASSERT_TRUE(drags[0]->Clone());
    EXPECT_NEAR(OdDbLine::cast(drags[0]->Clone().get())->endPoint().y, 150.0, 1e-9);
    EXPECT_EQ(Line(line)->endPoint(), OdGePoint3d(200, 150, 0)) << "the drawing waits for the click";
    ClickTool(m_tool.get(), 260, 153);
    EXPECT_EQ(Line(line)->endPoint(), OdGePoint3d(260, 153, 0));
    EXPECT_EQ(m_wnd.changed, 1);
    EXPECT_EQ(m_prompts.back(), std::make_pair(0, std::wstring()));
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 3u);
    // Index 2 is the end grip. The drag finished with the grips rebuilt from the line, so it
    // stands at the new end.
    EXPECT_TRUE(m_tool->Kernel()->AllGrips()[2]->point.isEqualTo(OdGePoint3d(260, 153, 0)))
        << "the grips stand on the new geometry";
    // Undo reverses the drag alone: the line itself was added with recording off and stays.
    m_db->undo();
    EXPECT_EQ(Line(line)->endPoint(), OdGePoint3d(200, 150, 0));
}

// The dragged corner (100, 200) is vertex 3 of the polyline. Eight steps of (-6, 5) bring it to
// (52, 240), too far from the other line's ends to snap to them.
TEST_F(GripTest, ADragFollowsTheCursorAwayFromItsOwnImageAndSnapsToAnotherLinesEnd) {
    // A closed square and, apart from it, a line whose end the corner is dragged onto.
    const OdDbObjectId square = AddPolyline({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
    const OdDbObjectId other = AddLine(20, 260, 60, 280);
    Tool()->OnSelectionAdded({square});
    // What the editor does on every move: the snap first, then the tool.
    auto move = [&](double x, double y) {
        // The snap must be fresh before the tool sees the move, because the tool takes its point
        // from the current snap. The clicks below update it first for the same reason.
        m_mgr->UpdateSnap(World(x, y));
        return MoveTool(m_tool.get(), x, y);
    };
    ClickTool(m_tool.get(), 100, 200);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    // Up and to the left in small steps, as a hand moves: the image's own edges stay behind the cursor
    // and never pull it back.
    for (int i = 1; i <= 8; ++i) {
        move(100 - 6.0 * i, 200 + 5.0 * i);
    }
    m_mgr->UpdateSnap(World(52, 240));
    ClickTool(m_tool.get(), 52, 240);
    OdDbPolylinePtr pl = OdDbPolyline::cast(square.openObject().get());
    OdGePoint3d corner;
    pl->getPointAt(3, corner);
    EXPECT_NEAR(corner.x, 52, 1e-9);
    EXPECT_NEAR(corner.y, 240, 1e-9);
    // Closes the polyline, which the second drag has to open for writing.
    pl.release();

    // Onto the other line's end: the end snap puts the corner exactly there.
    ClickTool(m_tool.get(), 52, 240);
    ASSERT_NE(m_tool->CurrentDrag(), nullptr);
    for (int i = 1; i <= 6; ++i) {
        move(52 + (62 - 52) * i / 6.0, 240 + (282 - 240) * i / 6.0);
    }
    // The click lies 2 units off the line's end in both x and y. The exact (60, 280) below
    // therefore comes from the snap, not from the cursor.
    m_mgr->UpdateSnap(World(62, 282));
    ClickTool(m_tool.get(), 62, 282);
    pl = OdDbPolyline::cast(square.openObject().get());
    pl->getPointAt(3, corner);
    EXPECT_EQ(corner, OdGePoint3d(60, 280, 0));
    EXPECT_EQ(OdDbLine::cast(other.openObject().get())->endPoint(), OdGePoint3d(60, 280, 0));
}

// Two ways out of a drag: the right button drops the drag and keeps selection and grips, Esc drops
// all three. Neither changes the line or reports a change to the host.
TEST_F(GripTest, ARightClickEndsOnlyTheDragEscAlsoClearsTheGrips) {
    const OdDbObjectId line = AddLine(100, 150, 200, 150);
    Tool()->OnSelectionAdded({line});
    EXPECT_EQ(RightClick(), 0) << "without a drag the host has the right button";
    ClickTool(m_tool.get(), 100, 150);
    MoveTool(m_tool.get(), 80, 120);
    EXPECT_EQ(RightClick(), 1);
    EXPECT_EQ(m_tool->CurrentDrag(), nullptr);
    EXPECT_EQ(Line(line)->startPoint(), OdGePoint3d(100, 150, 0));
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 3u);
    EXPECT_TRUE(m_tool->Kernel()->CollectHotGrips().empty());
    // A second drag from the same grip shows that the right click left the grips usable.
    ClickTool(m_tool.get(), 100, 150);
    MoveTool(m_tool.get(), 80, 120);
    EXPECT_EQ(Esc(), 1);
    EXPECT_EQ(m_tool->CurrentDrag(), nullptr);
    EXPECT_TRUE(m_tool->Kernel()->AllGrips().empty());
    EXPECT_TRUE(m_tool->Selected().empty());
    EXPECT_EQ(Line(line)->startPoint(), OdGePoint3d(100, 150, 0));
    EXPECT_EQ(m_wnd.changed, 0);
}

// The drag was started from the old selection, so it is given up before the grips of both lines
// are built. The line stays put and the prompt is cleared.
TEST_F(GripTest, ASelectionChangeDuringADragCancelsIt) {
    const OdDbObjectId a = AddLine(100, 150, 200, 150);
    const OdDbObjectId b = AddLine(100, 50, 200, 50);
    Tool()->OnSelectionAdded({a});
    ClickTool(m_tool.get(), 100, 150);
    MoveTool(m_tool.get(), 80, 120);
    m_tool->OnSelectionAdded({b});
    EXPECT_EQ(m_tool->CurrentDrag(), nullptr);
    EXPECT_EQ(Line(a)->startPoint(), OdGePoint3d(100, 150, 0));
    EXPECT_EQ(m_prompts.back().first, 0);
    EXPECT_EQ(m_tool->Kernel()->AllGrips().size(), 6u);
}

// Init reports failure, yet the later calls must still be harmless: the tool takes the selection
// and leaves clicks and moves to the host with 0.
TEST_F(GripTest, WithoutAGraphicsDeviceTheToolShowsNoGripsAndHandlesNothing) {
    m_wnd.device.release();
    // Built by hand because Tool() expects Init to succeed.
    auto tool = OdSmartPtr<CQZGripManager>(CQZGripManager::desc()->create());
    EXPECT_FALSE(tool->Init(DrawParam(), nullptr));
    tool->OnSelectionAdded({AddLine(100, 150, 200, 150)});
    EXPECT_EQ(ClickTool(tool.get(), 100, 150), 0);
    EXPECT_EQ(MoveTool(tool.get(), 120, 150), 0);
}

}  // namespace

namespace {

// The modify tool as the editor drives it: clicks select, a press on a selected entity arms a
// drag-move, grips come with the selection.
class ModifyToolTest : public GripTest {
public:
    // m_tool stays null in this fixture, since the grips belong to the modify tool's own manager.
    // Of the inherited helpers, Visible, RightClick and Esc are therefore not usable here.
    void SetUp() override {
        GripTest::SetUp();
        td::UseTestClock(true);
        CreateUIAsyncWindow();
        m_op = odrxCreateObjectAs<CDEntityAttrModify>(L"CDEntityAttrModify");
        ASSERT_TRUE(m_op->Start(114, DrawParam(), nullptr, {}));
    }
    void TearDown() override {
        // The tool ends first, then tasks still queued are dropped, so none of them runs after the
        // fixture is gone.
        m_op.release();
        ClearUIAsyncTasks(true);
        GripTest::TearDown();
    }
    int Press(double x, double y, bool shift = false) { return ClickTool(m_op.get(), x, y, shift); }
    int Release() {
        int handled = 0;
        m_op->OnLButtonUp(WM_LBUTTONUP, 0, 0, handled);
        return handled;
    }
    // Returns the answer of the press; that of the release is dropped. Call Press and Release
    // separately when the release matters.
    int Click(double x, double y, bool shift = false) {
        const int h = Press(x, y, shift);
        Release();
        return h;
    }
    std::size_t Selected() const { return m_op->GetSelector()->GetSelection()->Size(); }
    std::size_t Grips() const { return m_op->GetGripManager()->Kernel()->AllGrips().size(); }

    OdSmartPtr<CDEntityAttrModify> m_op;
};

// x 150 and 250 lie between the grips at 100, 200 and 300, so the presses reach the line and not a
// grip. A press there arms a drag-move, and the release without a move disarms it.
TEST_F(ModifyToolTest, ClicksSelectAndShowGripsAPressAndReleaseOnASelectedEntityChangesNothing) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Click(150, 150);
    ASSERT_EQ(Selected(), 1u);
    EXPECT_EQ(Grips(), 3u);
    EXPECT_EQ(Press(250, 150), 1);
    EXPECT_TRUE(m_op->IsDragArmed());
    EXPECT_EQ(Release(), 1);
    EXPECT_FALSE(m_op->IsDragArmed());
    EXPECT_EQ(Selected(), 1u) << "the click does not toggle the entity";
    EXPECT_EQ(Line(line)->startPoint(), OdGePoint3d(100, 150, 0));
    EXPECT_TRUE(m_wnd.changedById.empty());
}

// The move is measured from the press point, and a release at that very point counts as no change,
// even though a drag was running.
TEST_F(ModifyToolTest, ADragMoveMovesTheSelectionAndADragReleasedAtItsStartChangesNothing) {
    const OdDbObjectId a = AddLine(100, 150, 300, 150);
    const OdDbObjectId b = AddLine(100, 50, 300, 50);
    Click(150, 150);
    Click(150, 50);
    ASSERT_EQ(Selected(), 2u);
    // Out and back to the press point before the release.
    Press(250, 150);
    MoveTool(m_op.get(), 260, 170);
    EXPECT_TRUE(m_op->IsDragging());
    MoveTool(m_op.get(), 250, 150);
    Release();
    EXPECT_FALSE(m_op->IsDragging());
    EXPECT_EQ(Line(a)->startPoint(), OdGePoint3d(100, 150, 0));
    EXPECT_TRUE(m_wnd.changedById.empty());
    // A real move: both lines, one notice, the grips on the new places, both still selected.
    Press(250, 150);
    MoveTool(m_op.get(), 251, 151);  // the first move starts the drag, the next ones carry it
    // The offset is (263 - 250, 187 - 150) = (13, 37), counted from the press and not from the
    // first move at (251, 151). Both starts shift by it: (100, 150) to (113, 187) and (100, 50) to
    // (113, 87).
    MoveTool(m_op.get(), 263, 187);
    Release();
    EXPECT_EQ(Line(a)->startPoint(), OdGePoint3d(113, 187, 0));
    EXPECT_EQ(Line(b)->startPoint(), OdGePoint3d(113, 87, 0));
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    EXPECT_EQ(Selected(), 2u);
    // LocateGripsAt takes device pixels with y downwards, hence 300 - 187.
    EXPECT_EQ(m_op->GetGripManager()->Kernel()->LocateGripsAt(113, 300 - 187).size(), 1u);
}

// With Shift, the press on a selected line deselects it instead of arming a drag-move.
TEST_F(ModifyToolTest, ShiftPressGoesToTheSelectorAndTheRightButtonClearsButKeepsTheTool) {
    AddLine(100, 150, 300, 150);
    Click(150, 150);
    Click(250, 150, true);
    EXPECT_FALSE(m_op->IsDragArmed());
    EXPECT_EQ(Selected(), 0u);
    EXPECT_EQ(Grips(), 0u);
    Click(150, 150);
    int handled = 0;
    m_op->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Selected(), 0u);
    EXPECT_EQ(Grips(), 0u);
    Click(150, 150);
    EXPECT_EQ(Selected(), 1u) << "the tool goes on selecting";
}

// A grip drag goes from click to click: releasing the button after the first one leaves it
// running, and the second click commits. The tool blocks automatic backups until then.
TEST_F(ModifyToolTest, AGripDragThroughTheToolIsHandledBeforeTheSelectorSeesTheClick) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Click(150, 150);
    EXPECT_EQ(Press(300, 150), 1);
    Release();
    EXPECT_EQ(m_op->IsBusy(), 1);
    EXPECT_EQ(m_op->BlocksAutoBackup(), 1);
    MoveTool(m_op.get(), 320, 120);
    Click(320, 120);
    EXPECT_EQ(Line(line)->endPoint(), OdGePoint3d(320, 120, 0));
    EXPECT_EQ(Selected(), 1u);
    EXPECT_EQ(m_op->BlocksAutoBackup(), 0);
}

// The repaint has to come from the ending itself, so the count is read just before it. Grips and
// highlight must not outlive the tool.
TEST_F(ModifyToolTest, EndingTheToolClearsTheGripsAndRepaintsTheView) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Click(150, 150);
    ASSERT_EQ(Grips(), 3u);
    const int before = m_wnd.invalidates;
    m_op.release();
    EXPECT_GT(m_wnd.invalidates, before);
    EXPECT_EQ(m_wnd.highlights->Count(line), 0);
}

TEST_F(ModifyToolTest, WhenTheGripsTakeTheMoveTheSelectorLetsGoOfItsHover) {
    const OdDbObjectId other = AddLine(100, 150, 200, 150);
    const OdDbObjectId selected = AddLine(200, 150, 200, 250);
    Click(200, 200);
    ASSERT_EQ(Selected(), 1u);
    // Onto the shared end: the first move is the selector's, which lights the line under it.
    MoveTool(m_op.get(), 150, 150);
    ASSERT_EQ(m_wnd.highlights->Count(other), 1);
    // Still the host's move, as it is the first one onto the grip at (200, 150). The next one,
    // still within its 5 pixels, is taken by the grips and makes the selector drop its hover
    // light.
    MoveTool(m_op.get(), 198, 150);
    EXPECT_EQ(MoveTool(m_op.get(), 199, 150), 1);
    EXPECT_EQ(m_op->GetGripManager()->Kernel()->LocateGripsAt(199, 150).size(), 1u) << "the selected line's end";
    EXPECT_EQ(m_wnd.highlights->Count(other), 0);
    EXPECT_EQ(m_wnd.highlights->Count(selected), 1) << "the selection keeps its light";
}

}  // namespace
