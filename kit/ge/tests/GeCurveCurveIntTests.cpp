/*
 * Intersects pairs of curves and checks how many points, tangential contacts and overlaps come
 * out, and which parameters go with them. A table of pairs covers lines, circles, arcs and
 * ellipses in both argument orders. The tests after it pin exact points and parameter ranges, then
 * turn to splines, a composite curve and curves that share a stretch. For the splines and the
 * composite, the reported parameters are put back into both curves instead of being compared with
 * known values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurveCurveInt3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GeRay3d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

// Every reported point must lie on both curves at the reported parameters (substitution).
void expectConsistent(const OdGeCurveCurveInt3d& inter, const OdGeCurve3d& a, const OdGeCurve3d& b,
                      double tol) {
    // With no points the loop checks nothing, so callers test the count separately. The parameter
    // s belongs to the curve given first when the intersection was built and t to the second, so a
    // and b must come in that same order.
    for (int i = 0; i < inter.numIntPoints(); ++i) {
        double s;
        double t;
        inter.getIntParams(i, s, t);
        EXPECT_TRUE(nearPoint(a.evalPoint(s), inter.intPoint(i), tol)) << "point " << i;
        EXPECT_TRUE(nearPoint(b.evalPoint(t), inter.intPoint(i), tol)) << "point " << i;
    }
}

// One pair with its expected outcome. Tangential points are counted within points, while a shared
// stretch adds to overlaps alone: the collinear overlap expects 0 points and 1 overlap. The
// base-class pointers let one table hold different kinds of curve.
struct Case {
    const char* name;
    std::shared_ptr<OdGeCurve3d> a;
    std::shared_ptr<OdGeCurve3d> b;
    int points;
    int tangential;
    int overlaps;
};

OdGeCircArc3d circle(double cx, double cy, double r) {
    return OdGeCircArc3d(OdGePoint3d(cx, cy, 0), OdGeVector3d::kZAxis, r);
}

TEST(GeCurveCurveInt3d, CountsAndKindsForEveryPair) {
    using std::make_shared;
    const OdGePoint3d o(0, 0, 0);
    // The counts follow from the geometry. Circles of radii 1 and 2 with centres 3 apart touch
    // outside, as 1 + 2 = 3; radii 3 and 2 with centres 1 apart touch inside, as 3 - 2 = 1. The
    // ellipse has half-axes 3 and 1, so a circle of radius 2 cuts it 4 times. About the reversed
    // normal angles run backwards, so the arc from 5 to 6 lies at 0.28 to 1.28 in the first arc's
    // angles, within its 0 to 2. Collinear segments meeting at x = 4 give one tangential point,
    // not an overlap.
    const Case cases[] = {
        {"crossing segments", make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 4, 0)),
         make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 4, 0), OdGePoint3d(4, 0, 0)), 1, 0, 0},
        {"segments that would cross further on",
         make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0)),
         make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 4, 0), OdGePoint3d(4, 0, 0)), 0, 0, 0},
        {"parallel lines", make_shared<OdGeLine3d>(o, OdGeVector3d(1, 1, 0)),
         make_shared<OdGeLine3d>(OdGePoint3d(0, 1, 0), OdGeVector3d(2, 2, 0)), 0, 0, 0},
        {"skew lines", make_shared<OdGeLine3d>(o, OdGeVector3d(1, 0, 0)),
         make_shared<OdGeLine3d>(OdGePoint3d(0, 0, 1), OdGeVector3d(0, 1, 0)), 0, 0, 0},
        {"collinear overlap", make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0)),
         make_shared<OdGeLineSeg3d>(OdGePoint3d(6, 0, 0), OdGePoint3d(2, 0, 0)), 0, 0, 1},
        {"collinear end to end", make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0)),
         make_shared<OdGeLineSeg3d>(OdGePoint3d(4, 0, 0), OdGePoint3d(6, 0, 0)), 1, 1, 0},
        {"ray through circle", make_shared<OdGeRay3d>(OdGePoint3d(-5, 0.5, 0), OdGeVector3d(1, 0, 0)),
         make_shared<OdGeCircArc3d>(circle(0, 0, 1)), 2, 0, 0},
        {"line tangent to circle", make_shared<OdGeLine3d>(OdGePoint3d(0, 1, 0), OdGeVector3d(1, 0, 0)),
         make_shared<OdGeCircArc3d>(circle(0, 0, 1)), 1, 1, 0},
        {"line piercing the circle's plane on the circle",
         make_shared<OdGeLine3d>(OdGePoint3d(0, -1, -1), OdGeVector3d(0, 0, 1)),
         make_shared<OdGeCircArc3d>(circle(0, 0, 1)), 1, 0, 0},
        {"segment missing the arc part",
         make_shared<OdGeLineSeg3d>(OdGePoint3d(-2, -0.5, 0), OdGePoint3d(2, -0.5, 0)),
         make_shared<OdGeCircArc3d>(OdGePoint3d(0, 0, 0), OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 1.0,
                                    0.0, OdaPI),
         0, 0, 0},
        {"two crossing circles", make_shared<OdGeCircArc3d>(circle(0, 0, 2)),
         make_shared<OdGeCircArc3d>(circle(3, 0, 2)), 2, 0, 0},
        {"circles touching outside", make_shared<OdGeCircArc3d>(circle(0, 0, 1)),
         make_shared<OdGeCircArc3d>(circle(3, 0, 2)), 1, 1, 0},
        {"circles touching inside", make_shared<OdGeCircArc3d>(circle(0, 0, 3)),
         make_shared<OdGeCircArc3d>(circle(1, 0, 2)), 1, 1, 0},
        {"nested circles", make_shared<OdGeCircArc3d>(circle(0, 0, 3)),
         make_shared<OdGeCircArc3d>(circle(0.5, 0, 1)), 0, 0, 0},
        {"arcs on one circle overlap",
         make_shared<OdGeCircArc3d>(o, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 0.0, 2.0),
         make_shared<OdGeCircArc3d>(o, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 1.0, 3.0), 0, 0, 1},
        {"arcs on one circle meeting at an end",
         make_shared<OdGeCircArc3d>(o, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 0.0, 1.0),
         make_shared<OdGeCircArc3d>(o, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 1.0, 3.0), 1, 1, 0},
        {"opposite arcs on one circle overlap",
         make_shared<OdGeCircArc3d>(o, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 0.0, 2.0),
         make_shared<OdGeCircArc3d>(o, -OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 5.0, 6.0), 0, 0, 1},
        {"circles in crossing planes", make_shared<OdGeCircArc3d>(circle(0, 0, 1)),
         make_shared<OdGeCircArc3d>(OdGePoint3d(0, 0, 0), OdGeVector3d::kXAxis, 1.0), 2, 0, 0},
        {"ellipse and circle",
         make_shared<OdGeEllipArc3d>(o, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3.0, 1.0),
         make_shared<OdGeCircArc3d>(circle(0, 0, 2)), 4, 0, 0},
        {"ellipse touching a line",
         make_shared<OdGeEllipArc3d>(o, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3.0, 1.0),
         make_shared<OdGeLineSeg3d>(OdGePoint3d(-5, 1, 0), OdGePoint3d(5, 1, 0)), 1, 1, 0},
    };
    for (const Case& c : cases) {
        // The trace also covers failures inside expectConsistent, whose own message gives just a
        // point index.
        SCOPED_TRACE(c.name);
        const OdGeCurveCurveInt3d inter(*c.a, *c.b);
        EXPECT_EQ(inter.numIntPoints(), c.points);
        int tangential = 0;
        for (int i = 0; i < inter.numIntPoints(); ++i) {
            tangential += inter.isTangential(i) ? 1 : 0;
        }
        EXPECT_EQ(tangential, c.tangential);
        EXPECT_EQ(inter.overlapCount(), c.overlaps);
        expectConsistent(inter, *c.a, *c.b, 1e-9);
        // The pair in the other order finds the same points.
        const OdGeCurveCurveInt3d swapped(*c.b, *c.a);
        EXPECT_EQ(swapped.numIntPoints(), c.points);
        EXPECT_EQ(swapped.overlapCount(), c.overlaps);
    }
}

TEST(GeCurveCurveInt3d, ExactPointsAndOverlapRanges) {
    const OdGeCurveCurveInt3d circles(circle(0, 0, 2), circle(3, 0, 2));
    // The points are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(circles.numIntPoints(), 2);
    // Both radii are 2 and the centres are 3 apart, so the circles meet halfway at x = 1.5, where
    // y * y = 4 - 2.25 = 1.75 and y is about 1.323. The upper point is expected first, so the
    // order of the results is pinned as well.
    const double y = std::sqrt(4 - 2.25);
    EXPECT_TRUE(nearPoint(circles.intPoint(0), {1.5, y, 0}, 1e-14));
    EXPECT_TRUE(nearPoint(circles.intPoint(1), {1.5, -y, 0}, 1e-14));

    const OdGeLineSeg3d a(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0));
    const OdGeLineSeg3d b(OdGePoint3d(6, 0, 0), OdGePoint3d(2, 0, 0));
    const OdGeCurveCurveInt3d lines(a, b);
    ASSERT_EQ(lines.overlapCount(), 1);
    OdGeInterval r1, r2;
    lines.getOverlapRanges(0, r1, r2);
    // The segments share x from 2 to 4. On a, which runs from 0 to 4, that is 2/4 = 0.5 to 1; on
    // b, which runs from 6 down to 2, x = 4 is at 0.5 and x = 2 at 1. Both ranges ascend although
    // the segments run in opposite directions, so the two lower bounds name different ends of the
    // stretch.
    EXPECT_NEAR(r1.lowerBound(), 0.5, 1e-15);
    EXPECT_NEAR(r1.upperBound(), 1.0, 1e-15);
    EXPECT_NEAR(r2.lowerBound(), 0.5, 1e-15);
    EXPECT_NEAR(r2.upperBound(), 1.0, 1e-15);

    const OdGeCircArc3d arc1(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 0.0, 2.0);
    const OdGeCircArc3d arc2(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 1.0, 3.0);
    const OdGeCurveCurveInt3d arcs(arc1, arc2);
    ASSERT_EQ(arcs.overlapCount(), 1);
    arcs.getOverlapRanges(0, r1, r2);
    // Both arcs measure their angle from the same axis about the same normal, so 0 to 2 and 1 to 3
    // share 1 to 2 on either curve.
    EXPECT_NEAR(r1.lowerBound(), 1.0, 1e-12);
    EXPECT_NEAR(r1.upperBound(), 2.0, 1e-12);
    EXPECT_NEAR(r2.lowerBound(), 1.0, 1e-12);
    EXPECT_NEAR(r2.upperBound(), 2.0, 1e-12);
    // Limiting the ranges removes what lies outside them.
    const OdGeCurveCurveInt3d limited(circle(0, 0, 2), circle(3, 0, 2), OdGeInterval(0.0, OdaPI),
                                      OdGeInterval());
    // The first circle is cut down to its upper half, which keeps (1.5, 1.323) and drops (1.5,
    // -1.323). The default interval is unbounded and leaves the second circle whole.
    EXPECT_EQ(limited.numIntPoints(), 1);
}

TEST(GeCurveCurveInt3d, SplinesAgainstLinesAndCompositesBySubstitution) {
    const OdGeNurbCurve3d spline(OdGePoint3dArray{{0, 0, 0}, {2, 3, 0}, {4, -3, 0}, {6, 3, 0}, {8, 0, 0}});
    // The y values of the spline's points go 0, 3, -3, 3, 0 and so pass 0.5 four times. The
    // segment reaches beyond the spline at both ends, so no crossing is lost to its own limits.
    const OdGeLineSeg3d axis(OdGePoint3d(-1, 0.5, 0), OdGePoint3d(9, 0.5, 0));
    const OdGeCurveCurveInt3d inter(spline, axis);
    EXPECT_EQ(inter.numIntPoints(), 4);
    expectConsistent(inter, spline, axis, 1e-9);
    for (int i = 0; i < inter.numIntPoints(); ++i) {
        EXPECT_NEAR(inter.intPoint(i).y, 0.5, 1e-10);
    }
    // Two splines crossing each other.
    const OdGeNurbCurve3d other(OdGePoint3dArray{{0, 2, 0}, {3, -2, 0}, {5, 2, 0}, {8, -1, 0}});
    const OdGeCurveCurveInt3d splines(spline, other);
    // Just a lower limit is set on the count; the substitution check then covers however many
    // points were found.
    EXPECT_GE(splines.numIntPoints(), 3);
    expectConsistent(splines, spline, other, 1e-9);

    // A polyline-like composite crossed by a line: parameters are the composite's own.
    OdGeCircArc3d bend;
    OdGe::ErrorCondition status;
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means a half circle. It runs
    // counter-clockwise from (4, 0) to (4, 4) about (4, 2) with radius 2 and reaches out to x = 6.
    bend.setFromBulge({4, 0, 0}, {4, 4, 0}, 1.0, OdGeVector3d::kZAxis, status);
    const OdGeCompositeCurve3d path(
        {std::make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0)),
         std::make_shared<OdGeCircArc3d>(bend),
         std::make_shared<OdGeLineSeg3d>(OdGePoint3d(4, 4, 0), OdGePoint3d(0, 4, 0))});
    const OdGeLine3d vertical(OdGePoint3d(5, -10, 0), OdGeVector3d(0, 1, 0));
    const OdGeCurveCurveInt3d pathHits(path, vertical);
    // Both straight pieces end at x = 4, so the line x = 5 meets the half circle alone, at y = 2 -
    // sqrt(3) and y = 2 + sqrt(3).
    ASSERT_EQ(pathHits.numIntPoints(), 2);
    expectConsistent(pathHits, path, vertical, 1e-12);
    double s, t;
    pathHits.getIntParams(0, s, t);
    // The first segment takes up the composite's parameters from 0 to 1, so a hit on the bend has
    // to lie above 1.
    EXPECT_GT(s, 1.0);
    EXPECT_LT(s, 2.0);
    // A line through a joint of the composite is reported once.
    const OdGeCurveCurveInt3d joint(path, OdGeLine3d(OdGePoint3d(4, -10, 0), OdGeVector3d(0, 1, 0)));
    // The line x = 4 passes through both joints, (4, 0) and (4, 4). Each is the end of one piece
    // and the start of the next, so counting per piece would give 4 instead of 2.
    EXPECT_EQ(joint.numIntPoints(), 2);
}

TEST(GeCurveCurveInt3d, CoincidentStretchesOfGeneralCurvesAreOverlaps) {
    // A straight spline lying along a segment.
    const OdGeNurbCurve3d straight(1, OdGeKnotVector(OdGeDoubleArray{0, 0, 1, 2, 2}),
                                   {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    // The spline has degree 1 and covers x from 0 to 5, while the segment covers 1 to 8, so the
    // shared stretch is x from 1 to 5.
    const OdGeLineSeg3d seg(OdGePoint3d(1, 0, 0), OdGePoint3d(8, 0, 0));
    const OdGeCurveCurveInt3d along(straight, seg);
    ASSERT_EQ(along.overlapCount(), 1);
    // The ends of the stretch must not show up again as single points.
    EXPECT_EQ(along.numIntPoints(), 0);
    OdGeInterval r1, r2;
    along.getOverlapRanges(0, r1, r2);
    // The range is checked through the points it leads to, which spares working out the spline's
    // parameters: x = 1 is at 0.5 and x = 5 at 2.
    EXPECT_TRUE(nearPoint(straight.evalPoint(r1.lowerBound()), {1, 0, 0}, 1e-9));
    EXPECT_TRUE(nearPoint(straight.evalPoint(r1.upperBound()), {5, 0, 0}, 1e-9));
    // Two pieces of one ellipse.
    const OdGeEllipArc3d e1(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3, 1, 0.0, 2.0);
    const OdGeEllipArc3d e2(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3, 1, 1.0, 4.0);
    const OdGeCurveCurveInt3d ellipses(e1, e2);
    ASSERT_EQ(ellipses.overlapCount(), 1);
    ellipses.getOverlapRanges(0, r1, r2);
    // The pieces cover 0 to 2 and 1 to 4 of the same ellipse and share 1 to 2. The tolerance is
    // much wider than the 1e-12 used for circular arcs.
    EXPECT_NEAR(r1.lowerBound(), 1.0, 1e-6);
    EXPECT_NEAR(r1.upperBound(), 2.0, 1e-6);
}

}  // namespace
