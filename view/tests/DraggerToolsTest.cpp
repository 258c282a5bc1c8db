// The dragger base, the rubber rectangle, the found-item frame and the zoom-window tool.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/win/WinUser.h"
#include "view/tests/EditorTestSupport.h"
#include "view/tools/PanDragger.h"
#include "view/tools/RectFrame.h"
#include "view/tools/SelectRectFrame.h"
#include "view/tools/ZoomWindowDragger.h"

using namespace editor_test;

namespace {

class DraggerToolsTest : public EditorTest {};

}  // namespace

TEST_F(DraggerToolsTest, InitTwiceReplacesTheRecordAndSharedRecordsOutliveOneTool) {
    OdGsViewPtr view(View());
    OdGsViewPtr other = m_bitmap->createView();
    CQZDraggerBasePtr tool = CQZDraggerBase::createObject();
    tool->Init(7, view, view, IQZSnapManagerPtr());
    // Holding first keeps the old record alive, so the new one cannot be allocated at the same
    // address and the comparison below is a real one.
    auto first = tool->GetParam();
    const long refs = other->numRefs();
    tool->Init(8, other, other, IQZSnapManagerPtr());
    EXPECT_NE(tool->GetParam(), first);
    EXPECT_EQ(tool->GetToolId(), 8);
    EXPECT_EQ(tool->GetView(), other.get());
    EXPECT_EQ(other->numRefs(), refs + 4) << "the record's two and the two cached pointers";

    auto shared = std::make_shared<TQZDraggerDrawParam>();
    shared->view = view;
    shared->helperView = other;
    CQZDraggerBasePtr a = CQZDraggerBase::createObject();
    CQZDraggerBasePtr b = CQZDraggerBase::createObject();
    a->InitWithParam(1, shared);
    b->InitWithParam(2, shared);
    EXPECT_EQ(b->GetHelperView(), other.get());
    a.release();
    EXPECT_EQ(b->GetParam(), shared);
    EXPECT_EQ(b->GetView(), view.get());
}

TEST_F(DraggerToolsTest, BaseToolLeavesEveryEventUnhandled) {
    CQZDraggerBasePtr tool = CQZDraggerBase::createObject();
    // Starts at 1 because Cancel has to write the 0 itself; h below starts at 0 because the button
    // and key handlers must not raise it.
    int handled = 1;
    tool->Cancel(handled);
    EXPECT_EQ(handled, 0);
    int h = 0;
    tool->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, h);
    tool->OnKeyDown(WM_KEYDOWN, 27, 0, h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(tool->GetCursor(), nullptr);
    EXPECT_FALSE(tool->IsBusy() || tool->IsFinished() || tool->WantsEveryMouseMove() ||
                 tool->BlocksAutoBackup());
}

TEST_F(DraggerToolsTest, RubberRectangleStaysScreenAlignedInATurnedView) {
    View()->roll(30 * std::numbers::pi / 180);
    auto frame = odrxCreateObjectAs<CRectFrame>(L"CRectFrame");
    OdGsModelPtr model = m_bitmap->createModel();
    frame->Init(OdGsViewPtr(View()), model, OdGePoint3d(10, 20, 0));
    const unsigned drawables = View()->numDrawables();
    // The diagonal is (50, 15), and the screen's vertical is (0.5, 0.866) or (-0.5, 0.866) in the
    // world, by the direction of the roll. Projected on it the diagonal gives 37.99 or -12.01, so
    // corner 2 lies 19.0 or 6.0 in x from corner 1, over the 1.0 asked for below.
    frame->MovingCorner() = OdGePoint3d(60, 35, 0);
    OdGePoint3d c[4];
    const OdGeMatrix3d toEye = View()->viewingMatrix();
    frame->ComputeCorners(toEye, c);
    EXPECT_TRUE(c[0].isEqualTo(OdGePoint3d(10, 20, 0)));
    EXPECT_TRUE(c[2].isEqualTo(OdGePoint3d(60, 35, 0)));
    OdGePoint3d e[4];
    for (int i = 0; i < 4; ++i) {
        e[i] = c[i];
        e[i].transformBy(toEye);
    }
    // Edges 1-2 and 3-4 vertical on screen, 2-3 and 4-1 horizontal.
    EXPECT_NEAR(e[0].x, e[1].x, 1e-9);
    EXPECT_NEAR(e[1].y, e[2].y, 1e-9);
    EXPECT_NEAR(e[2].x, e[3].x, 1e-9);
    EXPECT_NEAR(e[3].y, e[0].y, 1e-9);
    // In the world the rectangle is turned: its sides are not parallel to the axes.
    EXPECT_GT(std::fabs(c[1].x - c[0].x), 1.0);
    frame->Detach();
    EXPECT_EQ(View()->numDrawables(), drawables - 1);
}

TEST_F(DraggerToolsTest, FoundItemFrameRefusesAnEmptyListBeforeChangingAnything) {
    auto frame = odrxCreateObjectAs<CSelectRectFrame>(L"CSelectRectFrame");
    OdGsModelPtr model = m_bitmap->createModel();
    int events = 0;
    frame->Init(m_view.database, OdGsViewPtr(View()), OdGsViewPtr(View()), model, [&](int) { ++events; });
    // Counted after Init, so only Show and Hide are measured. Both must leave the number alone,
    // Hide with nothing to hide.
    const unsigned drawables = View()->numDrawables();
    try {
        frame->Show(OdGePoint3dArray(), OdCmColor::fromACI(1), 10, 1);
        ADD_FAILURE() << "an empty list was shown";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eInvalidIndex);
    }
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(frame->Outline(), nullptr);
    EXPECT_EQ(events, 0);
    frame->Hide();
    EXPECT_EQ(View()->numDrawables(), drawables);
}

TEST_F(DraggerToolsTest, FoundItemFrameOutlinesARectangleWithAWidthFittingItsShorterSide) {
    auto frame = odrxCreateObjectAs<CSelectRectFrame>(L"CSelectRectFrame");
    OdGsModelPtr model = m_bitmap->createModel();
    std::vector<int> events;
    frame->Init(m_view.database, OdGsViewPtr(View()), OdGsViewPtr(View()), model,
                [&](int k) { events.push_back(k); });
    // The corners come row by row, not round the outline: two at y 50, then two at y 54. The sides
    // are 10 and 4, which limits the requested width of 5 to 4 / 2 = 2.
    const OdGePoint3dArray item = {OdGePoint3d(100, 50, 0), OdGePoint3d(110, 50, 0), OdGePoint3d(100, 54, 0),
                                   OdGePoint3d(110, 54, 0)};
    frame->Show(item, OdCmColor::fromACI(1), 0, 5);
    ASSERT_NE(frame->Outline(), nullptr);
    EXPECT_TRUE(frame->Outline()->isClosed());
    // A width of 2 (half the shorter side), scaled with the outline by (2 * 2 + 10) / 10 about the
    // centre (105, 52).
    EXPECT_DOUBLE_EQ(frame->Outline()->getConstantWidth(), 2 * 1.4);
    OdGePoint3d p;
    frame->Outline()->getPointAt(0, p);
    EXPECT_NEAR(p.x, 105 - 5 * 1.4, 1e-9);
    EXPECT_NEAR(p.y, 52 - 2 * 1.4, 1e-9);
    EXPECT_TRUE(View()->target().isEqualTo(OdGePoint3d(105, 52, 0), OdGeTol(1e-9)));
    EXPECT_EQ(events, std::vector<int>{1}) << "minimum size 0 only pans";
    // 5 is over the limit of 2 and reports false. 1 fits, and its factor starts again from the
    // item's own size: (2 * 1 + 10) / 10 = 1.2, not 1.2 on top of the earlier 1.4.
    EXPECT_FALSE(frame->SetWidth(5));
    EXPECT_TRUE(frame->SetWidth(1));
    EXPECT_DOUBLE_EQ(frame->Outline()->getConstantWidth(), 1 * 1.2);

    // Two points make an open line instead of a closed rectangle, and a second Show needs no Hide
    // before it. The view pans to the midpoint, (10, 5).
    frame->Show({OdGePoint3d(0, 0, 0), OdGePoint3d(20, 10, 0)}, OdCmColor::fromACI(3), 0, 0);
    EXPECT_FALSE(frame->Outline()->isClosed());
    EXPECT_EQ(frame->Outline()->numVerts(), 2u);
    EXPECT_TRUE(View()->target().isEqualTo(OdGePoint3d(10, 5, 0), OdGeTol(1e-9)));
}

TEST_F(DraggerToolsTest, ZoomWindowDolliesToTheCentreAndZoomsByTheSmallerFactor) {
    View()->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0), 100, 100);
    ASSERT_DOUBLE_EQ(View()->fieldWidth(), 100);
    ASSERT_DOUBLE_EQ(View()->fieldHeight(), 100);
    auto tool = odrxCreateObjectAs<CZoomWindowDragger>(L"CZoomWindowDragger");
    std::vector<int> events;
    tool->Start(OdGsViewPtr(View()), OdGsViewPtr(View()), m_bitmap->createModel(), IQZSnapManagerPtr(),
                [&](int k) { events.push_back(k); });
    // The factors are 100 / 10 = 10 and 100 / 5 = 20. Taking 10 leaves a field 10 wide that holds
    // the whole window; 20 would leave 5 and cut its width in half. The move of the target gets no
    // event of its own.
    tool->ZoomWindow(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 5, 0), View());
    EXPECT_TRUE(View()->target().isEqualTo(OdGePoint3d(5, 2.5, 0), OdGeTol(1e-9)));
    EXPECT_DOUBLE_EQ(View()->fieldWidth(), 10);
    EXPECT_EQ(events, std::vector<int>{0});
}

TEST_F(DraggerToolsTest, ZoomWindowWithTwoClicksAtOnePointChangesNothing) {
    auto tool = odrxCreateObjectAs<CZoomWindowDragger>(L"CZoomWindowDragger");
    int events = 0;
    tool->Start(OdGsViewPtr(View()), OdGsViewPtr(View()), m_bitmap->createModel(), IQZSnapManagerPtr(),
                [&](int) { ++events; });
    const unsigned drawables = View()->numDrawables();
    const double width = View()->fieldWidth();
    int handled = 0;
    tool->OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(120, 80), handled);
    EXPECT_TRUE(tool->IsBusy());
    EXPECT_EQ(View()->numDrawables(), drawables + 1) << "the rubber rectangle shows";
    EXPECT_TRUE(View()->isInInteractivity());
    // The corners coincide, so the window has no extent to divide the field by. The tool still has
    // to finish as after a real window: rectangle gone, interactivity ended.
    tool->OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(120, 80), handled);
    EXPECT_FALSE(tool->IsBusy());
    EXPECT_EQ(View()->numDrawables(), drawables);
    EXPECT_FALSE(View()->isInInteractivity());
    EXPECT_EQ(View()->fieldWidth(), width);
    EXPECT_EQ(events, 0);

    // Cancel drops a rectangle under way and is handled; idle it is not.
    tool->OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10), handled);
    // Cleared so that the 1 can come from Cancel alone; the second call is then entered with 1 and
    // has to write the 0.
    handled = 0;
    tool->Cancel(handled);
    EXPECT_EQ(handled, 1);
    tool->Cancel(handled);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(View()->numDrawables(), drawables);
}

TEST_F(DraggerToolsTest, RebindViewsDropsTheRectangleAndWorksOnTheNewView) {
    auto tool = odrxCreateObjectAs<CZoomWindowDragger>(L"CZoomWindowDragger");
    tool->Start(OdGsViewPtr(View()), OdGsViewPtr(View()), m_bitmap->createModel(), IQZSnapManagerPtr(),
                [](int) {});
    int handled = 0;
    tool->OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10), handled);
    OdGsViewPtr other = m_bitmap->createView();
    other->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0), 400, 300);
    // The first corner belongs to the old view, so a rebind in mid-rectangle leaves the tool idle
    // instead of carrying the point over to a different camera.
    tool->RebindViews(other, other, m_bitmap->createModel());
    EXPECT_FALSE(tool->IsBusy());
    EXPECT_EQ(tool->GetView(), other.get());
}

TEST_F(DraggerToolsTest, PanCancelDuringADragIsHandledAndIdleItIsNot) {
    auto pan = odrxCreateObjectAs<CPanDragger>(L"CPanDragger");
    pan->Start(m_view.database, OdGsViewPtr(View()), OdGsViewPtr(View()), IQZSnapManagerPtr(), 1, [](int) {});
    int handled = 0;
    pan->OnLButtonDown(WM_LBUTTONDOWN, 0, MAKELPARAM(50, 50), handled);
    // The middle button shares the left drag's grabbed point.
    pan->OnMButtonDown(WM_MBUTTONDOWN, 0, MAKELPARAM(50, 50), handled);
    // Releasing the middle button must not end the drag that the left button, still down, began.
    pan->OnMButtonUp(WM_MBUTTONUP, 0, MAKELPARAM(50, 50), handled);
    EXPECT_TRUE(pan->IsBusy());
    handled = 0;
    pan->Cancel(handled);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(pan->IsBusy());
    EXPECT_FALSE(View()->isInInteractivity());
    pan->Cancel(handled);
    EXPECT_EQ(handled, 0);
}

TEST_F(DraggerToolsTest, RubberRectangleIsDrawnAlongTheScreenEdgesOfATurnedView) {
    View()->roll(30 * std::numbers::pi / 180);
    // The pixel check takes any nonzero colour as drawn, so the background has to be black.
    m_bitmap->setBackgroundColor(0);
    auto frame = odrxCreateObjectAs<CRectFrame>(L"CRectFrame");
    OdGsModelPtr model = m_bitmap->createModel();
    model->setRenderType(OdGsModel::kUserFg1);
    // The corners are chosen as pixels and taken back to the world, so the edges are expected at x
    // 100 and 300 and y 80 and 220 whatever the roll.
    const OdGePoint3d a = WorldAt(100, 80);
    const OdGePoint3d b = WorldAt(300, 220);
    frame->Init(OdGsViewPtr(View()), model, a);
    frame->MovingCorner() = b;
    // The corner is written through a reference, which tells the model nothing, so the change is
    // announced here before update draws.
    model->onModified(frame.get(), nullptr);
    m_bitmap->update();
    cairo_surface_t* surface = m_bitmap->surface();
    ASSERT_NE(surface, nullptr);
    // Cairo needs a flush before its pixels are read directly, and again after a later update has
    // drawn.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto lit = [&](int x, int y) {
        // Any channel of the pixel or of a neighbour lit: the edge is there.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The stride counts bytes, so the row offset is added before the cast to 32-bit
                // pixels. Neighbours are read unchecked, so x and y must lie at least one pixel
                // inside the bitmap.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + (y + dy) * stride);
                if ((row[x + dx] & 0xFFFFFF) != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Midpoints of the four screen-aligned edges between the two corners, and the empty middle.
    EXPECT_TRUE(lit(100, 150));
    EXPECT_TRUE(lit(300, 150));
    EXPECT_TRUE(lit(200, 80));
    EXPECT_TRUE(lit(200, 220));
    // The middle pixel shows the view's target, (200, 150). The drawing's nearest line is at y =
    // 100, 50 pixels off, so it cannot light this one.
    EXPECT_FALSE(lit(200, 150));

    // The corner follows the cursor: the frame is drawn again where it now is, and no longer where it was.
    frame->MovingCorner() = WorldAt(250, 180);
    model->onModified(frame.get(), nullptr);
    m_bitmap->update();
    cairo_surface_flush(surface);
    EXPECT_TRUE(lit(250, 130));
    EXPECT_TRUE(lit(175, 180));
    EXPECT_FALSE(lit(300, 150));
    EXPECT_FALSE(lit(200, 220));
    frame->Detach();
}

TEST_F(DraggerToolsTest, FoundItemFrameZoomsTooLargeAndTooSmallItemsToTheirLimits) {
    // 400 x 300 pixels at one pixel per unit: limits of a fifth of the view, 80 x 60, for a minimum of 10.
    struct Case {
        double w, h;
        double zoom;  // expected factor
    };
    // 200 x 100 against 80 x 60 gives 0.4 and 0.6, and the smaller makes both sides fit. 50 x 40
    // is within the limits and stays. 4 x 2 is raised by its shorter side, 10 / 2 = 5, to 20 x 10,
    // still under 80 x 60.
    for (const Case& c : {Case{200, 100, 80.0 / 200}, Case{50, 40, 1.0}, Case{4, 2, 10.0 / 2}}) {
        // Show moves and zooms the view, so each case has to start from the same camera again.
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
        auto frame = odrxCreateObjectAs<CSelectRectFrame>(L"CSelectRectFrame");
        std::vector<int> events;
        frame->Init(m_view.database, OdGsViewPtr(View()), OdGsViewPtr(View()), m_bitmap->createModel(),
                    [&](int k) { events.push_back(k); });
        const OdGePoint3d o(100, 100, 0);
        frame->Show(
            {o, o + OdGeVector3d(c.w, 0, 0), o + OdGeVector3d(0, c.h, 0), o + OdGeVector3d(c.w, c.h, 0)},
            OdCmColor::fromACI(1), 10, 0);
        // The field began 400 wide, so a factor of 0.4 leaves it at 1000. Event 1 is the pan and 0
        // the zoom, which comes second and is left out at a factor of 1.
        EXPECT_NEAR(400 / View()->fieldWidth(), c.zoom, 1e-9) << c.w << " x " << c.h;
        EXPECT_EQ(events, c.zoom == 1.0 ? std::vector<int>{1} : (std::vector<int>{1, 0}));
        frame->Hide();
    }
}
