// The colour fill driven through the editor and its helpers.
#include <gtest/gtest.h>

#include <numbers>

#include "draw/HatchClrDraw.h"
#include "draw/ToolParams.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"

using namespace draw_test;

namespace {

class HatchToolTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        m_editor->StartTool(158);
        ASSERT_TRUE(Tool<CDHatchClrDraw>());
        Tool<CDHatchClrDraw>()->GetSettings()->m_regionMode = 0;
        Tool<CDHatchClrDraw>()->GetSettings()->m_opacity = 50;
        Tool<CDHatchClrDraw>()->OnCfgWndChanged(CDHatchClrDraw::kCfgRegionMode);
    }
    CDHatchCPolygonIncArcHelper* Boundary() const {
        return dynamic_cast<CDHatchCPolygonIncArcHelper*>(Tool<CDHatchClrDraw>()->GetHelper());
    }
    OdDbHatchPtr OnlyHatch() const {
        const auto added = Added();
        return added.size() == 1 ? OdDbHatch::cast(added.front().get()) : OdDbHatchPtr();
    }
    std::shared_ptr<CQZSMSnapEntry> ArcPick(const OdGePoint3d& centre, double radius, double a0, double a1) {
        OdDbArcPtr arc = OdDbArc::createObject();
        arc->setCenter(centre);
        arc->setRadius(radius);
        arc->setStartAngle(a0);
        arc->setEndAngle(a1);
        auto entry = std::make_shared<CQZSMSnapEntry>();
        entry->entity = arc;
        entry->kind = 2;
        return entry;
    }
};

}  // namespace

TEST(HatchTransparencyTest, OpacityInPercentBecomesAlpha) {
    EXPECT_EQ(HatchTransparencyFor(50), 0x0200007Fu);
    EXPECT_EQ(HatchTransparencyFor(100), 0x020000FFu);
    EXPECT_EQ(HatchTransparencyFor(150), 0x020000FFu);
    EXPECT_EQ(HatchTransparencyFor(0), 0x02000000u);
}

TEST_F(HatchToolTest, ThreePointsAndAClickOnTheFirstFillTheTriangle) {
    Click(-100, -50);
    Click(80, -60);
    Click(10, 90);
    EXPECT_TRUE(Added().empty());
    Click(-100, -50);
    OdDbHatchPtr hatch = OnlyHatch();
    ASSERT_TRUE(hatch);
    EXPECT_TRUE(hatch->isSolidFill());
    EXPECT_EQ(hatch->transparency().serializeOut(), 0x0200007Fu);
    ASSERT_EQ(hatch->numLoops(), 1);
    const auto& loop = hatch->loopAt(0);
    ASSERT_EQ(loop.vertices.size(), 3u);
    EXPECT_NEAR(loop.vertices[2].x, 10, 1e-6);
    EXPECT_NEAR(loop.vertices[2].y, 90, 1e-6);
    EXPECT_FALSE(Boundary()->IsBusy()) << "ready for the next area";
    ASSERT_TRUE(Tool<CDHatchClrDraw>()) << "the tool stays";
}

TEST_F(HatchToolTest, RightClickClosesOrDropsTheBoundary) {
    Click(-100, -50);
    Click(80, -60);
    RightClick();
    EXPECT_TRUE(Added().empty()) << "a single line fills nothing";
    EXPECT_FALSE(Boundary()->IsBusy());
    ASSERT_TRUE(Tool<CDHatchClrDraw>()) << "the right button never ends the tool";
    Click(-100, -50);
    Click(80, -60);
    Click(10, 90);
    RightClick();
    OdDbHatchPtr hatch = OnlyHatch();
    ASSERT_TRUE(hatch);
    EXPECT_EQ(hatch->loopAt(0).vertices.size(), 3u) << "the closing side is added";
}

TEST_F(HatchToolTest, ArcsJoinTheBoundaryOrAreRefused) {
    int reset = 0;
    // A first click on an arc takes it whole; a right click fills arc and chord.
    Boundary()->Click(OdGePoint3d(0, 50, 0), ArcPick(OdGePoint3d(0, 0, 0), 50, 0, std::numbers::pi), reset);
    ASSERT_EQ(Boundary()->GetSegments().size(), 1u);
    EXPECT_NEAR(Boundary()->GetSegments()[0].bulge, 1, 1e-9);
    RightClick();
    OdDbHatchPtr hatch = OnlyHatch();
    ASSERT_TRUE(hatch);
    EXPECT_EQ(hatch->loopAt(0).vertices.size(), 2u);
    EXPECT_NEAR(hatch->loopAt(0).bulges[0], 1, 1e-9);
    // An arc that does not pass through the last point is refused with a message.
    Click(-100, -50);
    Click(80, -60);
    Boundary()->Click(OdGePoint3d(0, 50, 0), ArcPick(OdGePoint3d(0, 0, 0), 50, 0, std::numbers::pi), reset);
    ASSERT_FALSE(m_view.messageBoxes.empty());
    EXPECT_EQ(m_view.messageBoxes.back().text, L"请选择连续的线段");
    EXPECT_EQ(Boundary()->GetSegments().size(), 1u) << "the boundary is unchanged";
    // From the end of an arc the whole arc is taken, reversed; space steps back.
    Boundary()->Click(OdGePoint3d(80, -60, 0),
                      ArcPick(OdGePoint3d(80, 0, 0), 60, 1.5 * std::numbers::pi, 0.5 * std::numbers::pi),
                      reset);
    ASSERT_EQ(Boundary()->GetSegments().size(), 2u);
    EXPECT_NEAR(Boundary()->GetSegments()[1].end.y, 60, 1e-6);
    Key(VK_SPACE);
    EXPECT_EQ(Boundary()->GetSegments().size(), 1u);
}

TEST_F(HatchToolTest, ClosedEntitiesAreFilledAtTheirPlace) {
    auto* tool = Tool<CDHatchClrDraw>();
    tool->GetSettings()->m_regionMode = 1;
    tool->OnCfgWndChanged(CDHatchClrDraw::kCfgRegionMode);
    auto* helper = dynamic_cast<CDHatchCClosedEntHelper*>(tool->GetHelper());
    ASSERT_TRUE(helper);
    // A circle inside a block reference placed at (100, 50).
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(OdGePoint3d(10, 0, 0));
    circle->setRadius(5);
    auto pick = std::make_shared<CQZSMSnapEntry>();
    pick->entity = circle;
    pick->kind = 4;
    pick->transform = std::make_shared<OdGeMatrix3d>(OdGeMatrix3d::translation(OdGeVector3d(100, 50, 0)));
    helper->SetPick(pick);
    int reset = 0;
    helper->FillPickedEntity(reset);
    EXPECT_EQ(reset, 1);
    OdDbHatchPtr hatch = OnlyHatch();
    ASSERT_TRUE(hatch);
    const auto& v = hatch->loopAt(0).vertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR((v[0].x + v[1].x) / 2, 110, 1e-9);
    EXPECT_NEAR((v[0].y + v[1].y) / 2, 50, 1e-9);
    EXPECT_NEAR(std::hypot(v[0].x - v[1].x, v[0].y - v[1].y), 10, 1e-9);
    // A closed polyline whose first two vertices coincide is filled all the same.
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0));
    pl->addVertexAt(1, OdGePoint2d(0, 0));
    pl->addVertexAt(2, OdGePoint2d(30, 0));
    pl->addVertexAt(3, OdGePoint2d(30, 20));
    pl->setClosed(true);
    auto polyPick = std::make_shared<CQZSMSnapEntry>();
    polyPick->entity = pl;
    polyPick->kind = 0x200;
    helper->SetPick(polyPick);
    helper->FillPickedEntity(reset);
    ASSERT_EQ(Added().size(), 2u);
    OdDbHatchPtr second = OdDbHatch::cast(Added().back().get());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->loopAt(0).vertices.size(), 3u);
    // A right click over nothing does nothing, and the tool stays.
    RightClick();
    EXPECT_EQ(Added().size(), 2u);
    EXPECT_TRUE(Tool<CDHatchClrDraw>());
}

TEST_F(HatchToolTest, APointInsideTheLastArcCutsItAndAnArcEnteredInsideGoesTowardTheClick) {
    int reset = 0;
    // The upper half circle of radius 50 from (50, 0) to (-50, 0).
    Boundary()->Click(OdGePoint3d(0, 50, 0), ArcPick(OdGePoint3d(0, 0, 0), 50, 0, std::numbers::pi), reset);
    const double s = 50 / std::sqrt(2.0);
    // A point click on the arc, short of its end, cuts it back to that point.
    Boundary()->Click(OdGePoint3d(-s, s, 0), nullptr, reset);
    ASSERT_EQ(Boundary()->GetSegments().size(), 1u);
    EXPECT_NEAR(Boundary()->GetSegments()[0].end.x, -s, 1e-9);
    EXPECT_NEAR(Boundary()->GetSegments()[0].bulge, std::tan(3 * std::numbers::pi / 16), 1e-9);
    // A straight step to the circle's lowest point, then the lower half circle entered at that point:
    // the click near its right end takes the part toward (50, 0), which closes the boundary.
    Boundary()->Click(OdGePoint3d(0, -50, 0), nullptr, reset);
    ASSERT_EQ(Boundary()->GetSegments().size(), 2u);
    Boundary()->Click(OdGePoint3d(45, -20, 0),
                      ArcPick(OdGePoint3d(0, 0, 0), 50, std::numbers::pi, 2 * std::numbers::pi), reset);
    EXPECT_EQ(reset, 1) << "closed on the start: filled";
    OdDbHatchPtr hatch = OnlyHatch();
    ASSERT_TRUE(hatch);
    const auto& loop = hatch->loopAt(0);
    ASSERT_EQ(loop.vertices.size(), 3u);
    EXPECT_NEAR(loop.vertices[2].x, 0, 1e-9);
    EXPECT_NEAR(loop.vertices[2].y, -50, 1e-9);
    EXPECT_NEAR(loop.bulges[2], std::tan(std::numbers::pi / 8), 1e-9) << "a quarter, counter-clockwise";
}
