// The polyline and spline tools driven through the editor.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/PolylineDraw.h"
#include "draw/ToolParamsForCfg.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"

using namespace draw_test;

namespace {

// Draws polylines and splines with clicks, moves and keys and inspects both the preview and the
// committed entity. Arc segments are judged by their bulge, the tangent of a quarter of the arc's
// angle, stored on the vertex where the segment starts. The bulge function is tested by itself
// first; later tests check that the tool feeds it the right tangent. A right click or Esc finishes
// a figure, and the point under the cursor belongs to the preview only, not to the result.
class PolylineToolsTest : public DrawToolTest {
protected:
    void SetUp() override { DrawToolTest::SetUp(); }
    CDPolylineDraw* StartPolyline(bool arc) {
        m_editor->StartTool(148);
        auto* tool = Tool<CDPolylineDraw>();
        // A tool begins with straight segments; A switches to arcs and L back. If another tool is
        // active the result is null and no key is sent.
        if (tool && arc) {
            Key('A');
        }
        return tool;
    }
};

// The direction of travel of a bulged segment at its start and at its end.
OdGeVector3d StartTangent(const OdGePoint2d& a, const OdGePoint2d& b, double bulge) {
    // The tangent at the start is the chord turned back by half the arc's angle, which is 2 *
    // atan(bulge). With bulge 1 from (0,0) to (0,10) the chord is turned by -90 degrees and the
    // result is (1,0). The two points must differ.
    const double half = -2 * std::atan(bulge);
    const OdGeVector2d c = b - a;
    return OdGeVector3d(c.x * std::cos(half) - c.y * std::sin(half),
                        c.x * std::sin(half) + c.y * std::cos(half), 0)
        .normal();
}

OdGeVector3d EndTangent(const OdGePoint2d& a, const OdGePoint2d& b, double bulge) {
    // At the end the chord is turned the other way, which negating the bulge does. The same half
    // circle arrives along (-1,0).
    return StartTangent(a, b, -bulge).normal();
}

}  // namespace

// The angle between tangent and chord is half the arc's angle, so the bulge is the tangent of half
// of it. A chord at 90 degrees gives tan 45 = 1, one at 30 degrees gives tan 15, and one at 135
// degrees gives tan 67.5, about 2.41. A chord straight ahead needs no arc. Straight back has no
// finite bulge, and the function answers 0.
TEST(ArcBulgeTest, BulgeFromTheTangentAndTheChord) {
    const OdGePoint3d p(0, 0, 0);
    struct TCase {
        OdGeVector3d tangent;
        OdGePoint3d c;
        double bulge;
    };
    const double t30 = std::tan(15 * std::numbers::pi / 180);
    for (const TCase& c :
         {TCase{{1, 0, 0}, {10, 0, 0}, 0}, TCase{{1, 0, 0}, {-10, 0, 0}, 0}, TCase{{1, 0, 0}, {0, 10, 0}, 1},
          TCase{{1, 0, 0}, {0, -10, 0}, -1},
          TCase{
              {1, 0, 0}, {10 * std::cos(std::numbers::pi / 6), 10 * std::sin(std::numbers::pi / 6), 0}, t30},
          // Longer than a half circle: the chord points back.
          TCase{{1, 0, 0}, {-10, 10, 0}, std::tan(3 * std::numbers::pi / 8)}}) {
        EXPECT_NEAR(ArcBulgeFromTangent(c.tangent, p, c.c), c.bulge, 1e-9) << c.c.x << "," << c.c.y;
    }
}

TEST_F(PolylineToolsTest, FirstArcSegmentLeavesTowardsTheRightOfTheScreen) {
    struct TCase {
        double x, y, bulge;
    };
    for (const TCase c : {TCase{0, 60, 1}, TCase{0, -60, -1}, TCase{60, 0, 0}, TCase{-60, 0, 0}}) {
        // Each case gets a tool of its own, cancelled at the end of the loop, so no earlier
        // segment can supply a direction. The tangent is then (1,0): up gives 1, down gives -1,
        // and both horizontal directions give a straight segment.
        auto* tool = StartPolyline(true);
        ASSERT_TRUE(tool);
        Click(0, 0);
        Move(c.x, c.y);
        ASSERT_TRUE(tool->GetPreview());
        // The clicked start and the cursor; the bulge of the segment between them sits on vertex
        // 0.
        ASSERT_EQ(tool->GetPreview()->m_polyline->numVerts(), 2u);
        EXPECT_NEAR(tool->GetPreview()->m_polyline->getBulgeAt(0), c.bulge, 1e-9) << c.x << "," << c.y;
        m_editor->CancelTool();
    }
}

TEST_F(PolylineToolsTest, ArcsAfterLinesAndArcsContinueTangentially) {
    auto* tool = StartPolyline(false);
    Click(-150, 0);
    Click(-50, 0);
    Key('A');
    Move(-50, 80);  // across the line: a half circle
    // The line arrived heading along +x, and that is the tangent for the arc starting at vertex 1.
    EXPECT_NEAR(tool->GetPreview()->m_polyline->getBulgeAt(1), 1, 1e-9);
    Move(50, 0);  // straight ahead: straight
    EXPECT_NEAR(tool->GetPreview()->m_polyline->getBulgeAt(1), 0, 1e-9);
    // The chord (30,60) is about 63.4 degrees off the tangent, so the bulge is about 0.618 and the
    // arc arrives heading about 126.9 degrees. The next chord, (80,-33), lies about 149 degrees
    // clockwise from that, which makes the second arc longer than a half circle.
    Click(-20, 60);
    Move(60, 27);
    Click(60, 27);
    Key('L');
    Move(120, -90);
    Click(120, -90);
    RightClick();
    OdDbPolylinePtr pl = Last<OdDbPolyline>();
    ASSERT_TRUE(pl);
    ASSERT_EQ(pl->numVerts(), 5u);
    const auto& v = pl->vertices();
    // Each arc leaves along the direction the segment before it arrived in.
    for (unsigned i = 1; i <= 2; ++i) {
        // Vertex 1 joins the line to the first arc, vertex 2 the first arc to the second. Vertex 3
        // is left out, since a straight segment after L may leave at an angle.
        const OdGeVector3d in = EndTangent(v[i - 1].point, v[i].point, v[i - 1].bulge);
        const OdGeVector3d out = StartTangent(v[i].point, v[i + 1].point, v[i].bulge);
        EXPECT_NEAR(in.x, out.x, 1e-9) << i;
        EXPECT_NEAR(in.y, out.y, 1e-9) << i;
    }
    EXPECT_GT(std::fabs(v[2].bulge), 1e-3) << "the second arc is an arc";
    EXPECT_DOUBLE_EQ(v[3].bulge, 0) << "L: straight again";
    // The last vertex of an open polyline starts no segment.
    EXPECT_DOUBLE_EQ(v[4].bulge, 0);
    EXPECT_TRUE(tool->GetFirstInput()) << "the tool starts over";
}

TEST_F(PolylineToolsTest, TwoPointsCommitNothingThreeCommitExactly) {
    auto* tool = StartPolyline(false);
    Click(-100, -40);
    Click(30, 70);
    Move(90, 20);
    RightClick();
    // Two clicked points are too few, and the cursor at (90,20) does not count as a third.
    EXPECT_TRUE(Added().empty());
    EXPECT_TRUE(tool->GetFirstInput());
    Click(-100, -40);
    Click(30, 70);
    Click(90, -120);
    Move(130, 40);
    Esc();
    OdDbPolylinePtr pl = Last<OdDbPolyline>();
    ASSERT_TRUE(pl);
    ASSERT_EQ(pl->numVerts(), 3u);
    ExpectPoint(OdGePoint3d(pl->vertices()[2].point.x, pl->vertices()[2].point.y, 0), 90, -120);
    // Esc commits the three points and also ends the tool, whereas a right click leaves it ready
    // for the next polyline.
    EXPECT_EQ(m_editor->GetActiveToolId(), 1);
}

TEST_F(PolylineToolsTest, CtrlZStepsBackAndWidthsResetForTheNextSegment) {
    auto* tool = StartPolyline(false);
    tool->GetPolylineSettings()->m_startWidth = 2;
    tool->GetPolylineSettings()->m_endWidth = 4;
    Click(-100, -40);
    Click(30, 70);
    // The widths were used up by the segment just placed.
    EXPECT_DOUBLE_EQ(tool->GetPolylineSettings()->m_startWidth, 0) << "the next segment starts without width";
    Click(90, -120);
    ASSERT_EQ(tool->GetPoints().size(), 3u);
    CtrlZ();
    EXPECT_EQ(tool->GetPoints().size(), 2u);
    // Two points are left, so these two steps remove the second and then the first, and the tool
    // is back at its opening prompt.
    CtrlZ();
    CtrlZ();
    EXPECT_FALSE(tool->GetPreview());
    EXPECT_TRUE(tool->GetFirstInput());
    EXPECT_EQ(tool->GetPrompt(), L"多段线：点击左键指定或输入起点，Esc退出");
    // The first segment keeps the widths set before it was drawn.
    tool->GetPolylineSettings()->m_startWidth = 2;
    tool->GetPolylineSettings()->m_endWidth = 4;
    Click(-100, -40);
    Click(30, 70);
    Click(90, -120);
    RightClick();
    OdDbPolylinePtr pl = Last<OdDbPolyline>();
    ASSERT_TRUE(pl);
    // Widths, like bulges, are stored on the vertex where the segment starts.
    EXPECT_DOUBLE_EQ(pl->vertices()[0].startWidth, 2);
    EXPECT_DOUBLE_EQ(pl->vertices()[0].endWidth, 4);
}

TEST_F(PolylineToolsTest, AFailedCommitKeepsThePolyline) {
    auto* tool = StartPolyline(false);
    Click(-100, -40);
    Click(30, 70);
    Click(90, -120);
    // The preview itself is the entity to be committed, so spoiling it makes the right click below
    // fail.
    SpoilCommit(*tool->GetPreview());
    const size_t count = ModelSpaceIds().size();
    RightClick();
    EXPECT_EQ(ModelSpaceIds().size(), count);
    ASSERT_TRUE(tool->GetPreview());
    // All clicked points survive, so the user can carry on from where the commit was refused.
    EXPECT_EQ(tool->GetPoints().size(), 3u);
    EXPECT_FALSE(tool->GetFirstInput());
}

TEST_F(PolylineToolsTest, SplineThroughExactlyTheClickedPoints) {
    m_editor->StartTool(149);
    auto* tool = Tool<CDSplineDraw>();
    ASSERT_TRUE(tool);
    Click(-120, -30);
    Click(-20, 60);
    Move(40, 10);
    RightClick();
    // The rejected points are discarded too; otherwise the next spline would have more than three
    // fit points.
    EXPECT_TRUE(Added().empty()) << "two points make no spline";
    Click(-120, -30);
    Click(-20, 60);
    Click(-20, 60);  // the same place again adds nothing
    Click(70, -50);
    Move(130, 40);
    EXPECT_TRUE(tool->GetPreview()->IsShown());
    RightClick();
    OdDbSplinePtr spline = Last<OdDbSpline>();
    ASSERT_TRUE(spline);
    const auto& fit = spline->fitPoints();
    ASSERT_EQ(fit.size(), 3u) << "the cursor is not a fit point";
    ExpectPoint(fit[0], -120, -30);
    ExpectPoint(fit[1], -20, 60);
    ExpectPoint(fit[2], 70, -50);
    const OdGeVector3d start = spline->startFitTangent();
    // The curve starts along the chord from the first to the second fit point: (-20 + 120, 60 +
    // 30) = (100,90), of unit length about (0.743,0.669).
    EXPECT_NEAR(start.x, OdGeVector3d(100, 90, 0).normal().x, 1e-9);
    EXPECT_NEAR(start.y, OdGeVector3d(100, 90, 0).normal().y, 1e-9);
}
