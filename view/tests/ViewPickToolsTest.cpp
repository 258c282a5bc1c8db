// The region pick, the proportion line, the view rotation engine and the rotate-view tool, driven
// through the editor as the view drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"
#include "platform/win/WinUser.h"
#include "view/RotateViewWndHost.h"
#include "view/tests/EditorTestSupport.h"
#include "view/tools/ProportionLineDragger.h"
#include "view/tools/RotateViewDragger.h"
#include "view/tools/RotateViewImpl.h"
#include "view/tools/SelWindowRectDragger.h"

using namespace editor_test;

namespace {

// Records what the rotate-view tool asks of the window host.
class CRecordingRotateHost : public IRotateViewWndHost {
public:
    // Nothing is recorded here: the tests observe the opening through m_view.rotationShown and use
    // this host for the closing, which is kept in closed in call order.
    XPtr<CXElement> Show(HWND, ICadViewWndBase*, ODCOLORREF, std::shared_ptr<CRotateViewBase>, int) override {
        return nullptr;
    }
    void Close(CXElement* window) override { closed.push_back(window); }
    CXElement* Current() override { return nullptr; }
    void SetBackgroundColor(CXElement*, ODCOLORREF) override {}
    std::vector<CXElement*> closed;
};

// Turns window pixels into editor input and reads the outcome back from the tool, the result
// callbacks and the display view. Pixel rows grow downward while world y grows upward, so the
// tests convert between the two with WorldAt and PixelOf.
class ViewPickToolsTest : public EditorTest {
protected:
    // Sends the button press alone, with no move before it. A tool that takes its point from the
    // last delivered move therefore keeps that older point, and several tests press on a different
    // pixel to show it.
    void Click(CCadEditor& editor, int x, int y) {
        m_view.cursor = POINT{x, y};
        int handled = 0;
        editor.OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(x), WORD(y)), &handled);
    }
    // A move the editor delivers at once (the throttle's time has passed).
    void Move(CCadEditor& editor, int x, int y) {
        Advance(50);
        MoveTo(editor, x, y);
    }
    // The editor's engine on the active view, with the view stand-in to repaint.
    std::shared_ptr<CRotateViewImpl> Engine(CCadEditor& editor) {
        // The engine works on the editor's own active view, so a turn made through it shows in
        // View() and PixelOf without any further step.
        auto param = std::make_shared<TQZDraggerNormalParam>();
        param->view = OdGsViewPtr(View());
        param->snapManager = IQZSnapManagerPtr(editor.GetSnapManager());
        return std::make_shared<CRotateViewImpl>(param);
    }
    // Goes from the display view back to the database through the object id held in the client
    // view info. The cast gives null if that object is not a viewport table record, so the caller
    // asserts the result before using it.
    OdDbViewportTableRecordPtr ActiveRecord() {
        OdGsClientViewInfo info;
        View()->clientViewInfo(info);
        return OdDbViewportTableRecord::cast(info.viewportObjectId.openObject());
    }
};

}  // namespace

TEST_F(ViewPickToolsTest, RegionPicksHaveSuccessiveSerialNumbersAndTheReplacedOneHearsItEnded) {
    auto editor = MakeEditor();
    int firstCalls = 0;
    bool firstEmpty = false;
    const std::uint64_t first = editor->StartSelectWindowRect([&](std::shared_ptr<TSelectedWindowRect> r) {
        ++firstCalls;
        firstEmpty = !r;
    });
    ASSERT_NE(first, 0u);
    // Started while the first pick still waits for a click. Replacing it must run the first
    // callback with a null result before the checks below, with no cancel and no message pumping
    // in between.
    const std::uint64_t second = editor->StartSelectWindowRect([](std::shared_ptr<TSelectedWindowRect>) {});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(editor->GetActiveSelectWindowRectSerial(), second) << "the first serial names no pick now";
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(firstEmpty) << "the replaced pick reports that it was abandoned";
}

// The corners come from different events: the first from the press at (100, 100), the second from
// the move to (200, 150), although the closing press is at (220, 170). The tool then stays active
// for another rectangle, but its callback has had its one result.
TEST_F(ViewPickToolsTest, RegionPickDeliversTheCornerOfTheLastMoveOnceAndNeverAnEmptyOneAfterwards) {
    auto editor = MakeEditor();
    std::vector<std::shared_ptr<TSelectedWindowRect>> results;
    editor->StartSelectWindowRect([&](std::shared_ptr<TSelectedWindowRect> r) { results.push_back(r); });
    EXPECT_EQ(m_view.clips, std::vector<bool>{true}) << "the cursor stays in the view";
    Click(*editor, 100, 100);
    auto* pick = dynamic_cast<CSelWindowRectDragger*>(editor->GetActiveDragger());
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->IsBusy());
    Move(*editor, 200, 150);
    // The second click comes before a move to it was delivered.
    Click(*editor, 220, 170);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_NE(results[0], nullptr);
    EXPECT_TRUE(results[0]->first.isEqualTo(WorldAt(100, 100)));
    EXPECT_TRUE(results[0]->second.isEqualTo(WorldAt(200, 150)));
    EXPECT_FALSE(pick->IsBusy()) << "waiting for a new first point";
    EXPECT_EQ(editor->GetActiveToolId(), 170) << "the receiver ends the pick, not the tool";
    // Another window picked: no second result.
    Click(*editor, 10, 10);
    Move(*editor, 30, 30);
    Click(*editor, 30, 30);
    EXPECT_EQ(results.size(), 1u);
    editor->CancelTool();
    EXPECT_EQ(results.size(), 1u) << "a completed pick never reports an empty one";
    // One grab and one release for the whole life of the tool, not a pair per rectangle: the
    // cursor is let go when the tool ends.
    EXPECT_EQ(m_view.clips, (std::vector<bool>{true, false}));
}

TEST_F(ViewPickToolsTest, RegionPickEndedByEscReportsNothingExactlyOnce) {
    auto editor = MakeEditor();
    int calls = 0;
    int empty = 0;
    editor->StartSelectWindowRect([&](std::shared_ptr<TSelectedWindowRect> r) {
        ++calls;
        empty += r ? 0 : 1;
    });
    Click(*editor, 100, 100);
    Move(*editor, 150, 120);
    // Counted while the rubber rectangle is on the view, so cancelling must leave exactly one
    // drawable fewer.
    const unsigned shown = View()->numDrawables();
    editor->CancelTool();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_EQ(View()->numDrawables(), shown - 1) << "the rubber rectangle went with it";
}

TEST_F(ViewPickToolsTest, ProportionLineAlignsToTheStartsRowWithinFivePixels) {
    auto editor = MakeEditor();
    std::vector<std::shared_ptr<OdGeLineSeg3d>> results;
    editor->StartProportionLine([&](std::shared_ptr<OdGeLineSeg3d> s) { results.push_back(s); });
    ASSERT_EQ(editor->GetActiveToolId(), 101);
    Click(*editor, 100, 100);
    auto* tool = dynamic_cast<CProportionLineDragger*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->Context(), nullptr);
    // Every case is measured from the start at (100, 100). For (103, 104) the column is 3 pixels
    // away and the row 4, and still the row wins: the end becomes (103, 100), so the order is
    // fixed and does not depend on which is nearer.
    struct Case {
        int x, y;
        bool aligned;
        int expectX, expectY;
    };
    const Case cases[] = {
        {200, 96, true, 200, 100},   // 4 px above the row
        {200, 94, false, 200, 94},   // 6 px: left alone
        {103, 160, true, 100, 160},  // on the column
        {103, 104, true, 103, 100},  // near both: the row wins
    };
    for (const Case& c : cases) {
        Move(*editor, c.x, c.y);
        const OdGePoint3d expected = WorldAt(c.expectX, c.expectY);
        EXPECT_TRUE(tool->Context()->end.isEqualTo(expected, OdGeTol(1e-6))) << c.x << "," << c.y;
        // The guide has to go as well as come: the second case is not aligned but follows one that
        // is, so an extension left over from it would show here.
        EXPECT_EQ(tool->Context()->line->Extension(), c.aligned ? 1 : 0) << c.x << "," << c.y;
    }
    // Three pixels below the start's row, so the end is put on (250, 100). The press that follows
    // is 40 pixels off the row and brings no move, so the segment must use the end already held in
    // the context.
    Move(*editor, 250, 103);
    Click(*editor, 260, 140);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_NE(results[0], nullptr);
    EXPECT_TRUE(results[0]->startPoint().isEqualTo(WorldAt(100, 100)));
    EXPECT_TRUE(results[0]->endPoint().isEqualTo(WorldAt(250, 100), OdGeTol(1e-6))) << "the aligned point";
    editor->CancelTool();
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(ViewPickToolsTest, ProportionLineAbandonedReportsNothingOnceAndAZeroSegmentIsDelivered) {
    auto editor = MakeEditor();
    std::vector<std::shared_ptr<OdGeLineSeg3d>> results;
    editor->StartProportionLine([&](std::shared_ptr<OdGeLineSeg3d> s) { results.push_back(s); });
    // No move comes between the two presses, so the end is still the start point. A zero-length
    // segment counts as a real result; a null pointer is what stands for an abandoned line, as the
    // second half shows.
    Click(*editor, 50, 50);
    Click(*editor, 50, 50);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_NE(results[0], nullptr);
    EXPECT_TRUE(results[0]->startPoint().isEqualTo(results[0]->endPoint()));

    std::vector<std::shared_ptr<OdGeLineSeg3d>> second;
    editor->StartProportionLine([&](std::shared_ptr<OdGeLineSeg3d> s) { second.push_back(s); });
    Click(*editor, 50, 50);
    editor->CancelTool();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], nullptr);
}

TEST_F(ViewPickToolsTest, NextAxisTurnsAQuarterAndFourTurnsComeBack) {
    auto editor = MakeEditor();
    auto engine = Engine(*editor);
    EXPECT_DOUBLE_EQ(engine->GetRotation(), 0);
    const int repaints = m_view.invalidates;
    // The up vector for an angle a is (-sin a, cos a), so 90 degrees gives (-1, 0). The angle
    // wraps at a full turn: 270 plus 90 is reported as 0, and 0 minus 90 as 270.
    EXPECT_DOUBLE_EQ(engine->RotateToNextAxis(), 90);
    EXPECT_TRUE(View()->upVector().isEqualTo(OdGeVector3d(-1, 0, 0)));
    EXPECT_GT(m_view.invalidates, repaints);
    EXPECT_GT(m_view.modelInvalidates, 0);
    // On screen the drawing turned a quarter clockwise: the world's +y now points right.
    const POINT o = PixelOf(OdGePoint3d(200, 150, 0));
    const POINT up = PixelOf(OdGePoint3d(200, 160, 0));
    EXPECT_EQ(up.x - o.x, 10);
    EXPECT_EQ(up.y, o.y);
    EXPECT_DOUBLE_EQ(engine->RotateToNextAxis(), 180);
    EXPECT_DOUBLE_EQ(engine->RotateToNextAxis(), 270);
    EXPECT_DOUBLE_EQ(engine->RotateToNextAxis(), 0);
    EXPECT_DOUBLE_EQ(engine->RotateToPreviousAxis(), 270);
}

TEST_F(ViewPickToolsTest, TurnsBetweenAxesSnapToTheNextAxisEitherWay) {
    auto editor = MakeEditor();
    auto engine = Engine(*editor);
    const double a = 30 * std::numbers::pi / 180;
    // Turns the view without the engine, replacing the up vector with that of 30 degrees, about
    // (-0.5, 0.866). The engine reports 30 right after, so it takes the angle from the view and
    // not from its own last turn.
    const auto set30 = [&] {
        View()->setView(View()->position(), View()->target(), OdGeVector3d(-std::sin(a), std::cos(a), 0),
                        View()->fieldWidth(), View()->fieldHeight());
    };
    set30();
    EXPECT_NEAR(engine->GetRotation(), 30, 1e-9);
    EXPECT_DOUBLE_EQ(engine->RotateToNextAxis(), 90);
    // Back to 30 first: the step before left the view at 90, from where a step back also gives 0,
    // and the check would say nothing about a start between axes.
    set30();
    EXPECT_DOUBLE_EQ(engine->RotateToPreviousAxis(), 0);
}

TEST_F(ViewPickToolsTest, AlignUpToLinePutsThePointAboveAndEndDragAloneChangesNothing) {
    auto editor = MakeEditor();
    auto engine = Engine(*editor);
    const OdGeLineSeg2d horizontal(OdGePoint2d(0, 0), OdGePoint2d(10, 0));
    EXPECT_DOUBLE_EQ(engine->AlignUpToLine(horizontal, OdGePoint2d(3, 5)), 0);
    EXPECT_DOUBLE_EQ(engine->AlignUpToLine(horizontal, OdGePoint2d(3, -5)), 180);
    // The call before left the view at 180, so 180 here and in the next check means the turn was
    // left alone: a point on the line has no side, and a zero-length segment has no direction.
    // (20, 0) lies beyond the segment's end, so the side is judged against the line extended.
    EXPECT_DOUBLE_EQ(engine->AlignUpToLine(horizontal, OdGePoint2d(20, 0)), 180) << "a point on the line";
    EXPECT_DOUBLE_EQ(
        engine->AlignUpToLine(OdGeLineSeg2d(OdGePoint2d(1, 1), OdGePoint2d(1, 1)), OdGePoint2d(0, 5)), 180);
    // Right to left gives the same as left to right.
    EXPECT_DOUBLE_EQ(
        engine->AlignUpToLine(OdGeLineSeg2d(OdGePoint2d(10, 0), OdGePoint2d(0, 0)), OdGePoint2d(3, 5)), 0);

    const OdGeVector3d before = View()->upVector();
    const int repaints = m_view.invalidates;
    EXPECT_FALSE(engine->IsDragging());
    // Without a BeginDrag both calls just answer the current angle, 0, and must neither turn the
    // view nor ask for a repaint.
    EXPECT_DOUBLE_EQ(engine->EndDrag(10, 10), 0);
    EXPECT_DOUBLE_EQ(engine->DragTo(10, 10), 0);
    EXPECT_TRUE(View()->upVector().isEqualTo(before));
    EXPECT_EQ(m_view.invalidates, repaints);
}

TEST_F(ViewPickToolsTest, DraggingTurnsTheDrawingWithThePointer) {
    auto editor = MakeEditor();
    auto engine = Engine(*editor);
    // The first pair is the centre and the second the pressed point. The answer equals the
    // distance between them, 100 pixels, while the angle is measured from the direction centre to
    // press, here straight right.
    EXPECT_DOUBLE_EQ(engine->BeginDrag(100, 100, 200, 100), 100);
    EXPECT_TRUE(engine->IsDragging());
    // A quarter turn counter-clockwise on screen (window rows grow downward): the drawing follows, so
    // the world's +y, which pointed up, now points left.
    EXPECT_NEAR(engine->DragTo(100, 0), 270, 1e-9);
    EXPECT_TRUE(View()->upVector().isEqualTo(OdGeVector3d(1, 0, 0), OdGeTol(1e-9)));
    // A pointer on the centre gives no direction to measure, so the last angle, 270, is kept.
    EXPECT_NEAR(engine->DragTo(100, 100), 270, 1e-9) << "the centre itself changes nothing";
    // Back on the start direction: the view as it was when the drag began.
    EXPECT_NEAR(engine->DragTo(300, 100), 0, 1e-9);
    EXPECT_TRUE(View()->upVector().isEqualTo(OdGeVector3d(0, 1, 0), OdGeTol(1e-9)));
    // EndDrag applies its own point before it ends the drag: (100, 200) is straight below the
    // centre, a quarter turn clockwise from the start direction, hence 90.
    EXPECT_NEAR(engine->EndDrag(100, 200), 90, 1e-9);
    EXPECT_FALSE(engine->IsDragging());
}

TEST_F(ViewPickToolsTest, RotationIsWrittenIntoTheViewportRecordAndComesBackWithTheDrawing) {
    auto editor = MakeEditor();
    auto engine = Engine(*editor);
    // No save or commit follows: the turn itself must reach the record, where 90 degrees is stored
    // as pi / 2 radians.
    engine->RotateToNextAxis();
    OdDbViewportTableRecordPtr record = ActiveRecord();
    ASSERT_TRUE(record);
    EXPECT_NEAR(record->viewTwist(), std::numbers::pi / 2, 1e-12);
    // The drawing shown again from its records: the same turn.
    OdGsBitmapDevicePtr again = OdGsBitmapDevice::createObject();
    again->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    // The context needs the database before the layout is set up, because the views are built from
    // that database's active layout. The new device shares no view with the engine, so its up
    // vector can come from the record alone.
    ctx->setDatabase(m_view.database.get());
    OdGsLayoutHelperPtr reopened = OdDbGsManager::setupActiveLayoutViews(again.get(), ctx.get());
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->activeView()->upVector().isEqualTo(OdGeVector3d(-1, 0, 0), OdGeTol(1e-9)));
}

TEST_F(ViewPickToolsTest, RotateToolMakesTheDrawnLineHorizontalWithTheChosenSideUpAndEnds) {
    auto editor = MakeEditor();
    XPtr<CXElement> window(new CXFrame());
    m_view.rotationWindow = window;
    CRecordingRotateHost host;
    // The host has to be in place before the tool ends, since the window is closed through it.
    SetRotateViewWndHost(&host);
    editor->StartTool(164);
    ASSERT_EQ(editor->GetActiveToolId(), 164);
    ASSERT_EQ(m_view.rotationShown.size(), 1u) << "the window opened with the tool's engine";
    // A plain pointer to the active tool, good while tool 164 runs. Once the last press ends the
    // tool, the checks go through the editor, the view and the host instead.
    auto* tool = dynamic_cast<CRotateViewDragger*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(m_view.rotationShown[0], tool->Rotation());

    const OdGePoint3d a(150, 100, 0);
    const OdGePoint3d b(250, 200, 0);
    const OdGePoint3d upSide(150, 200, 0);
    POINT pa = PixelOf(a);
    Click(*editor, pa.x, pa.y);
    // The second click on the first point is refused with a box; the tool keeps waiting.
    Click(*editor, pa.x, pa.y);
    ASSERT_EQ(m_view.messageBoxes.size(), 1u);
    EXPECT_EQ(m_view.messageBoxes[0].title, L"旋转屏幕失败");
    EXPECT_EQ(m_view.messageBoxes[0].text, L"方向线的起点和终点不能为同一点，请重新指定终点。");
    EXPECT_TRUE(m_view.messageBoxes[0].notice);
    ASSERT_NE(tool->Context(), nullptr);
    // Still null, so the refused press did not move the tool on to choosing the up side; the next
    // press is again taken as the end point.
    EXPECT_EQ(tool->Context()->end, nullptr);

    // Three pixels off the 45-degree line through the start: put on it, with the guide.
    POINT pb = PixelOf(b);
    Move(*editor, pb.x + 3, pb.y);
    const OdGePoint3d shown = tool->Context()->line->EndPoint();
    // On a 45-degree line from the start the offsets in x and y are equal; the raw pointer
    // position would leave them 3 pixels apart.
    EXPECT_NEAR(shown.y - a.y, shown.x - a.x, 1e-6);
    EXPECT_EQ(tool->Context()->line->Extension(), 1);
    // Pressed 3 pixels off again. The put-on end must be the one kept, or a and b would end about
    // 2 pixels apart in height and fail the row check below.
    Click(*editor, pb.x + 3, pb.y);
    ASSERT_NE(tool->Context()->end, nullptr);
    // Moves while choosing the up side change nothing.
    const OdGePoint3d kept = tool->Context()->line->EndPoint();
    Move(*editor, 10, 10);
    EXPECT_TRUE(tool->Context()->line->EndPoint().isEqualTo(kept));

    POINT pu = PixelOf(upSide);
    Click(*editor, pu.x, pu.y);
    EXPECT_EQ(editor->GetActiveToolId(), 1) << "the tool ended after turning the view";
    // Measured afresh, because pa, pb and pu hold pixels from before the turn.
    const POINT qa = PixelOf(a);
    const POINT qb = PixelOf(b);
    const POINT qu = PixelOf(upSide);
    EXPECT_EQ(qa.y, qb.y) << "the line lies on one pixel row";
    EXPECT_LT(qu.y, qa.y) << "the chosen point is above it";
    EXPECT_EQ(host.closed, std::vector<CXElement*>{window.p}) << "the window closed with the tool";
    // The registered pointer refers to a local object, so it is cleared before that object goes
    // out of scope.
    SetRotateViewWndHost(nullptr);
}

TEST_F(ViewPickToolsTest, EscAfterTheSecondClickKeepsTheTurnAndClosesTheWindow) {
    auto editor = MakeEditor();
    XPtr<CXElement> window(new CXFrame());
    m_view.rotationWindow = window;
    CRecordingRotateHost host;
    SetRotateViewWndHost(&host);
    editor->StartTool(164);
    ASSERT_EQ(m_view.rotationShown.size(), 1u);
    // The window's right-90 button turns the view while the tool runs.
    m_view.rotationShown[0]->RotateToNextAxis();
    // Taken after the turn and before the first press, so the direction line is the one drawable
    // added to it and removed again.
    const unsigned shown = View()->numDrawables();
    Click(*editor, 100, 100);
    EXPECT_EQ(View()->numDrawables(), shown + 1) << "the direction line";
    Move(*editor, 180, 140);
    Click(*editor, 180, 140);
    // Cancelled while the up side is still to be chosen. The drawn line must not turn the view,
    // yet the quarter turn made through the window's engine is not undone.
    editor->CancelTool();
    EXPECT_EQ(editor->GetActiveToolId(), 1);
    EXPECT_EQ(View()->numDrawables(), shown) << "the line went";
    EXPECT_TRUE(View()->upVector().isEqualTo(OdGeVector3d(-1, 0, 0))) << "the turn stays";
    EXPECT_EQ(host.closed.size(), 1u);
    SetRotateViewWndHost(nullptr);
}
