/*
 * Checks the 3D curve classes by comparing their answers with values that can be worked out by
 * hand, with a second route to the same quantity, or with a brute-force scan. The two helpers see
 * a curve through its interval and evalPoint alone, so they share none of the closed-form length
 * or projection code they are compared with. Each test builds its own curves and keeps no state
 * for another, so the tests can run in any order. Degenerate input runs through many of them: the
 * expected outcome there is a defined result, such as a zero length or a status code, and not NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurveCurveInt3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GePlane.h"
#include "kit/ge/GeRay3d.h"
#include "kit/ge/GeScale3d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

// Length of the curve by a fine chord polygon: an independent check on the quadrature (the chord sum
// converges like 1/n², so 200000 chords give about 1e-10 relative).
double chordLength(const OdGeCurve3d& c, int n = 200000) {
    // The interval has to be bounded, because the walk goes from its lower bound in n equal
    // parameter steps.
    const OdGeInterval iv = c.getInterval();
    double len = 0.0;
    OdGePoint3d prev = c.evalPoint(iv.lowerBound());
    for (int i = 1; i <= n; ++i) {
        // The product iv.length() * i is formed first and is a double, so dividing by n is not an
        // integer division. Computing t from i also avoids the rounding drift of adding a step n
        // times.
        const OdGePoint3d p = c.evalPoint(iv.lowerBound() + iv.length() * i / n);
        len += p.distanceTo(prev);
        prev = p;
    }
    return len;
}

// Nearest point by brute force over a dense parameter grid.
double bruteDistance(const OdGeCurve3d& c, const OdGePoint3d& p, int n = 100000) {
    const OdGeInterval iv = c.getInterval();
    // Starts above any distance the tests can produce. Since the samples lie on the curve, the
    // result can exceed the true distance but not undercut it, apart from rounding.
    double best = 1e300;
    // Runs to i == n inclusive, so both ends are sampled; the nearest point of an open arc is
    // often one of them.
    for (int i = 0; i <= n; ++i) {
        best = std::min(best, c.evalPoint(iv.lowerBound() + iv.length() * i / n).distanceTo(p));
    }
    return best;
}

TEST(GeLineSeg3d, EvaluationProjectionAndDegenerateSegment) {
    // The direction is (4, 3, 0), a 3-4-5 triangle, so the length is exactly 5 and the parameters
    // below come out as short decimals.
    const OdGeLineSeg3d seg(OdGePoint3d(1, 1, 0), OdGePoint3d(5, 4, 0));
    EXPECT_TRUE(nearPoint(seg.evalPoint(0.5), {3, 2.5, 0}, 0));
    EXPECT_DOUBLE_EQ(seg.length(), 5.0);
    // The offset from the start is (4, 0, 7); its dot product with (4, 3, 0) is 16, and 16 / 25 =
    // 0.64. The z part is perpendicular and drops out.
    EXPECT_NEAR(seg.paramOf({5, 1, 7}), 0.64, 1e-15);
    EXPECT_TRUE(nearPoint(seg.closestPointTo({-10, 0, 0}), {1, 1, 0}, 0));  // clamped to the start
    EXPECT_NEAR(seg.paramAtLength(0.0, 2.5), 0.5, 1e-15);
    // With false the length is measured backwards: from parameter 1, one unit of five leads to 1 -
    // 1/5 = 0.8.
    EXPECT_NEAR(seg.paramAtLength(1.0, 1.0, false), 0.8, 1e-15);
    EXPECT_TRUE(seg.isOn({3, 2.5, 0}));
    EXPECT_FALSE(seg.isOn({7, 5.5, 0}));  // on the carrier line, past the end

    // Start and end coincide, so projecting would divide by a squared length of zero. The segment
    // must answer 0 or a zero vector instead of 0/0.
    const OdGeLineSeg3d point(OdGePoint3d(2, 2, 2), OdGePoint3d(2, 2, 2));
    EXPECT_EQ(point.length(), 0.0);
    EXPECT_EQ(point.paramOf({5, 5, 5}), 0.0);
    EXPECT_TRUE(point.tangentAt(0.5).isZeroLength());
    EXPECT_TRUE(point.direction().isZeroLength());
    EXPECT_FALSE(std::isnan(point.closestPointTo({1, 0, 0}).x));

    OdGeLineSeg3d reversed = seg;
    reversed.reverseParam();
    EXPECT_TRUE(nearPoint(reversed.startPoint(), seg.endPoint(), 0));
    std::unique_ptr<OdGeCurve3d> a;
    std::unique_ptr<OdGeCurve3d> b;
    // The cut at 0.25 leaves pieces of 1.25 and 3.75. Their lengths must add up to 5, and the
    // second must begin at the cut.
    seg.getSplitCurves(0.25, a, b);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->length() + b->length(), 5.0, 1e-14);
    EXPECT_TRUE(nearPoint(b->startPoint(), seg.evalPoint(0.25), 1e-15));
}

TEST(GeLinearEnt3d, LinesRaysAndOverlaps) {
    const OdGeRay3d ray({0, 0, 0}, OdGeVector3d(1, 0, 0));
    // The foot of the perpendicular lies at x = -5, behind the ray's origin, so the parameter is
    // clamped to 0.
    EXPECT_EQ(ray.paramOf({-5, 3, 0}), 0.0);
    EXPECT_TRUE(nearPoint(ray.closestPointTo({7, 3, 0}), {7, 0, 0}, 0));
    const OdGeLine3d line({0, 2, 0}, OdGePoint3d(1, 2, 0));
    // The line is unbounded, so a point far to the left is still measured straight down to y = 2,
    // giving 5 - 2 = 3.
    EXPECT_NEAR(line.distanceTo({-100, 5, 0}), 3.0, 1e-12);
    EXPECT_TRUE(line.isParallelTo(ray));
    OdGePoint3d p;
    // The line y = 2 and the ray along y = 0 are parallel and apart, so there is no common point.
    EXPECT_FALSE(line.intersectWith(ray, p));
    EXPECT_TRUE(OdGeLine3d({3, -1, 0}, OdGeVector3d(0, 1, 0)).intersectWith(ray, p));
    EXPECT_TRUE(nearPoint(p, {3, 0, 0}, 1e-15));
    // Skew lines do not meet.
    EXPECT_FALSE(OdGeLine3d({0, 0, 1}, OdGeVector3d(0, 1, 0)).intersectWith(line, p));

    std::unique_ptr<OdGeLinearEnt3d> common;
    // The second segment runs the other way, from 6 down to 2. The shared part is x = 2 to 4, so
    // the overlap must not depend on both having the same direction.
    ASSERT_TRUE(OdGeLineSeg3d(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0))
                    .overlap(OdGeLineSeg3d(OdGePoint3d(6, 0, 0), OdGePoint3d(2, 0, 0)), common));
    ASSERT_EQ(common->type(), OdGe::kLineSeg3d);
    EXPECT_NEAR(common->length(), 2.0, 1e-15);
    // The ray starts where the segment does and covers all of it, so the overlap is the whole
    // segment of length 4.
    ASSERT_TRUE(OdGeLineSeg3d(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0)).overlap(ray, common));
    EXPECT_NEAR(common->length(), 4.0, 1e-15);
    // The overlap takes the type of the more bounded operand: a ray lying on an unbounded line
    // gives back a ray, although the line here points the opposite way.
    ASSERT_TRUE(ray.overlap(OdGeLine3d(OdGePoint3d(5, 0, 0), OdGePoint3d(4, 0, 0)), common));
    EXPECT_EQ(common->type(), OdGe::kRay3d);
    // The segments touch at x = 4 alone. A single shared point is not an overlap.
    EXPECT_FALSE(OdGeLineSeg3d(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0))
                     .overlap(OdGeLineSeg3d(OdGePoint3d(4, 0, 0), OdGePoint3d(6, 0, 0)), common));
    OdGePlane plane;
    // The segment rises from z = -1 to z = 3 and so crosses z = 0 inside its range. The one two
    // lines below starts at z = 1, and only its extension would reach the plane.
    EXPECT_TRUE(plane.intersectWith(OdGeLineSeg3d(OdGePoint3d(1, 1, -1), OdGePoint3d(1, 1, 3)), p));
    EXPECT_TRUE(nearPoint(p, {1, 1, 0}, 1e-15));
    EXPECT_FALSE(plane.intersectWith(OdGeLineSeg3d(OdGePoint3d(1, 1, 1), OdGePoint3d(1, 1, 3)), p));
    OdGeLine3d meet;
    // The planes z = 2 and x = 3 meet in a line parallel to Y, which is why any y, such as 17, is
    // on it.
    ASSERT_TRUE(OdGePlane(OdGePoint3d(0, 0, 2), OdGeVector3d::kZAxis)
                    .intersectWith(OdGePlane(OdGePoint3d(3, 0, 0), OdGeVector3d::kXAxis), meet));
    EXPECT_TRUE(meet.isOn({3, 17, 2}));
    // Mirroring in a line is a half turn about it: x = 4 is one unit beyond x = 3 and lands on 2,
    // while z = 2 is already level with the line.
    EXPECT_TRUE(nearPoint(OdGeMatrix3d::mirroring(meet) * OdGePoint3d(4, 0, 2), {2, 0, 2}, 1e-14));
}

TEST(GeCircArc3d, ThreePointArcsIncludingDegenerateOnes) {
    // The middle point decides which way round the arc goes. Through (0, 1, 0) it is the upper
    // half, a sweep of π from the first point to the last.
    const OdGeCircArc3d arc(OdGePoint3d(1, 0, 0), OdGePoint3d(0, 1, 0), OdGePoint3d(-1, 0, 0));
    EXPECT_TRUE(nearPoint(arc.center(), {0, 0, 0}, 1e-15));
    EXPECT_NEAR(arc.radius(), 1.0, 1e-15);
    EXPECT_NEAR(arc.sweepAngle(), OdaPI, 1e-15);
    EXPECT_TRUE(nearPoint(arc.endPoint(), {-1, 0, 0}, 1e-15));
    // Clockwise in XY: the normal points down and the arc passes through (0, -1).
    const OdGeCircArc3d cw(OdGePoint3d(1, 0, 0), OdGePoint3d(0, -1, 0), OdGePoint3d(-1, 0, 0));
    EXPECT_TRUE(nearVector(cw.normal(), {0, 0, -1}, 1e-15));
    // Both points are on the full circle, so this pair tells whether the sweep covers the lower
    // half and not the upper one.
    EXPECT_TRUE(cw.isOn({0, -1, 0}));
    EXPECT_FALSE(cw.isOn({0, 1, 0}));
    // A tilted three-point arc: every point is at the radius from the centre and in one plane.
    const OdGePoint3d p1(1, 2, 3), p2(4, -1, 2), p3(0, 0, -2);
    const OdGeCircArc3d tilted(p1, p2, p3);
    for (const OdGePoint3d& p : {p1, p2, p3}) {
        EXPECT_NEAR(p.distanceTo(tilted.center()), tilted.radius(), 1e-12);
        EXPECT_TRUE(tilted.isOn(p, OdGeTol(1e-9)));
    }
    // Three points that define no circle, with the status that says which of them are at fault.
    struct Bad {
        OdGePoint3d a, b, c;
        OdGe::ErrorCondition status;
    };
    const Bad bad[] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, OdGe::kLinearlyDependentArg1Arg2Arg3},
        {{1, 1, 0}, {1, 1, 0}, {2, 0, 0}, OdGe::kEqualArg1Arg2},
        {{1, 1, 0}, {2, 0, 0}, {1, 1, 0}, OdGe::kEqualArg1Arg3},
    };
    for (const Bad& c : bad) {
        OdGeCircArc3d a;
        OdGe::ErrorCondition status;
        // After a refused definition the arc must still be usable: radius and length are 0 and
        // evaluation gives numbers.
        a.set(c.a, c.b, c.c, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(a.radius(), 0.0);
        EXPECT_FALSE(std::isnan(a.evalPoint(1.0).x));
        EXPECT_EQ(a.length(), 0.0);
    }
}

TEST(GeCircArc3d, AnglesPastTheReferenceDirectionAreKept) {
    // 3π/2 to π/2 runs through angle 0.
    const OdGeCircArc3d arc(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0,
                            3 * OdaPI / 2, OdaPI / 2);
    // The end angle is smaller than the start angle and both are stored as given, not shifted by a
    // full turn. The sweep makes up for it: π/2 - 3π/2 + 2π = π.
    EXPECT_DOUBLE_EQ(arc.startAng(), 3 * OdaPI / 2);
    EXPECT_DOUBLE_EQ(arc.endAng(), OdaPI / 2);
    EXPECT_NEAR(arc.sweepAngle(), OdaPI, 1e-15);
    // Radius times sweep: 2 · π.
    EXPECT_NEAR(arc.length(), 2 * OdaPI, 1e-14);
    EXPECT_TRUE(arc.isOn({2, 0, 0}));
    EXPECT_FALSE(arc.isOn({-2, 0, 0}));
    EXPECT_TRUE(nearPoint(arc.endPoint(), {0, 2, 0}, 1e-15));
    // The query faces the missing left half, so the answer has to be an end of the arc. Its y of
    // -0.1 breaks the tie: the squared distance is 28.61 to the start (0, -2) and 29.41 to the end
    // (0, 2).
    EXPECT_TRUE(nearPoint(arc.closestPointTo({-5, -0.1, 0}), {0, -2, 0}, 1e-14));  // nearer the start
    // Exact extents: the arc reaches x = 2 in its middle.
    const OdGeExtents3d ext = arc.getGeomExtents();
    EXPECT_TRUE(nearPoint(ext.minPoint(), {0, -2, 0}, 1e-15));
    EXPECT_TRUE(nearPoint(ext.maxPoint(), {2, 2, 0}, 1e-15));
}

TEST(GeCircArc3d, BulgeRoundTrip) {
    // A chord and its bulge, which is the tangent of a quarter of the sweep. A bulge of 1 is thus
    // a half circle, and -3 sweeps 4 · atan(3), about 286°, clockwise.
    struct Case {
        OdGePoint3d start, end;
        double bulge;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, 1.0},     // half circle below the chord
        {{0, 0, 0}, {2, 0, 0}, -1.0},    // half circle above
        {{1, 1, 0}, {4, 5, 0}, 0.25},    // shallow
        {{1, 1, 0}, {4, 5, 0}, -3.0},    // more than a half circle, clockwise
        {{0, 0, 0}, {0, 1e-3, 0}, 0.5},  // tiny chord
    };
    for (const Case& c : cases) {
        OdGeCircArc3d arc;
        OdGe::ErrorCondition status;
        arc.setFromBulge(c.start, c.end, c.bulge, OdGeVector3d::kZAxis, status);
        ASSERT_EQ(status, OdGe::kOk);
        EXPECT_TRUE(nearPoint(arc.startPoint(), c.start, 1e-12));
        EXPECT_TRUE(nearPoint(arc.endPoint(), c.end, 1e-12));
        // Going back from the arc to the bulge must recover the sign as well as the size, even for
        // the sweep of more than a half circle.
        EXPECT_NEAR(arc.bulge(OdGeVector3d::kZAxis), c.bulge, 1e-12);
        // The arc's middle sits |bulge| · half-chord from the chord, on the right for positive bulges.
        const OdGeVector3d chord = c.end - c.start;
        // An arc's parameter is its angle, so the middle is half the sweep past the start angle.
        // Averaging the start and end angles would fail for arcs that run through angle 0.
        const OdGePoint3d mid = arc.evalPoint(arc.startAng() + arc.sweepAngle() / 2);
        const OdGeVector3d offset = mid - (c.start + chord * 0.5);
        // For the chord from (1, 1) to (4, 5), of length 5, a bulge of 0.25 gives a height of 0.25
        // · 2.5 = 0.625.
        EXPECT_NEAR(offset.length(), std::fabs(c.bulge) * chord.length() / 2, 1e-12);
        // An offset to the right of the chord has a negative cross product z, so multiplying by
        // -bulge makes the result positive for either sign. In the first case the chord is (2, 0),
        // the offset (0, -1), the cross product -2, and -2 · -1 = 2.
        EXPECT_GT(chord.crossProduct(offset).z * -c.bulge, 0.0);
    }
    OdGeCircArc3d arc;
    OdGe::ErrorCondition status;
    // Equal ends leave no chord to build on, whatever the bulge.
    arc.setFromBulge({1, 1, 0}, {1, 1, 0}, 0.5, OdGeVector3d::kZAxis, status);
    EXPECT_EQ(status, OdGe::kEqualArg1Arg2);
    // A zero bulge means a straight line, which has no finite radius, so it is reported and not
    // turned into an arc.
    arc.setFromBulge({1, 1, 0}, {3, 1, 0}, 0.0, OdGeVector3d::kZAxis, status);
    EXPECT_EQ(status, OdGe::k0Arg1);
    EXPECT_EQ(arc.radius(), 0.0);
    EXPECT_FALSE(std::isnan(arc.startPoint().x));
}

TEST(GeCircArc3d, TransformAndReverseKeepThePoints) {
    const OdGeCircArc3d arc({1, 2, 3}, OdGeVector3d(0, 1, 1), OdGeVector3d(1, 0, 0), 2.0, 0.3, 2.0);
    // The right-hand factor acts first: scaling about (1, 1, 1), then mirroring. Mirroring keeps
    // lengths, so the radius goes from 2 to 2 · 1.5 = 3.
    const OdGeMatrix3d m = OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d(0, 0, 1), OdGeVector3d(1, 1, 0))) *
                           OdGeMatrix3d::scaling(1.5, {1, 1, 1});
    OdGeCircArc3d moved = arc;
    moved.transformBy(m);
    EXPECT_NEAR(moved.radius(), 3.0, 1e-14);
    for (double t : {0.3, 1.0, 2.0}) {
        // Compares at equal parameters, which is stricter than having the same shape: a mirrored
        // arc must keep its angles and its direction of travel.
        EXPECT_TRUE(nearPoint(moved.evalPoint(t), m * arc.evalPoint(t), 1e-13));
    }
    // Reversing swaps the ends but must leave the point set alone, hence the check on length and
    // on a point from the interior.
    OdGeCircArc3d reversed = arc;
    reversed.reverseParam();
    EXPECT_TRUE(nearPoint(reversed.startPoint(), arc.endPoint(), 1e-14));
    EXPECT_TRUE(nearPoint(reversed.endPoint(), arc.startPoint(), 1e-14));
    EXPECT_NEAR(reversed.length(), arc.length(), 1e-14);
    EXPECT_TRUE(reversed.isOn(arc.evalPoint(1.1)));
}

TEST(GeEllipArc3d, LengthAgainstChordSumAndTransform) {
    const OdGeEllipArc3d ellipse({1, 1, 0}, OdGeVector3d(1, 1, 0), OdGeVector3d(-1, 1, 0), 5.0, 2.0, 0.4,
                                 4.0);
    // The tolerance is wider than the error of the chord sum itself, which is the less exact of
    // the two lengths.
    EXPECT_NEAR(ellipse.length(), chordLength(ellipse), 1e-8);
    // With equal radii the ellipse is a circle and the length has a closed form, 2π · 3. Half of
    // it must then be reached at parameter π.
    const OdGeEllipArc3d circle(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3.0, 3.0);
    EXPECT_NEAR(circle.length(), 6 * OdaPI, 1e-12);
    EXPECT_NEAR(circle.paramAtLength(0.0, 3 * OdaPI), OdaPI, 1e-10);
    // A circle squashed along a tilted direction becomes an ellipse through the transformed points.
    const OdGeMatrix3d squash = OdGeMatrix3d::rotation(0.3, OdGeVector3d::kZAxis) *
                                OdGeMatrix3d::scaling(OdGeScale3d(1, 0.25, 1)) *
                                OdGeMatrix3d::rotation(-0.3, OdGeVector3d::kZAxis);
    // Begins as a circular arc whose reference direction X is 0.3 radians away from the directions
    // of the squash. The images of its two axes are therefore not perpendicular, and the transform
    // has to find new axes.
    OdGeEllipArc3d moved(
        OdGeCircArc3d(OdGePoint3d(2, 0, 0), OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 4.0, 0.5, 2.5));
    const OdGeEllipArc3d before = moved;
    moved.transformBy(squash);
    // The squash keeps one direction and shrinks the one across it by 0.25, so the radii become 4
    // and 4 · 0.25 = 1.
    EXPECT_NEAR(moved.majorRadius(), 4.0, 1e-12);
    EXPECT_NEAR(moved.minorRadius(), 1.0, 1e-12);
    EXPECT_TRUE(moved.majorAxis().isPerpendicularTo(moved.minorAxis()));
    EXPECT_TRUE(nearPoint(moved.startPoint(), squash * before.startPoint(), 1e-12));
    EXPECT_TRUE(nearPoint(moved.endPoint(), squash * before.endPoint(), 1e-12));
    // Measures the distance to the curve and not the point at equal t, because new axes shift the
    // parameters. The step 0.25 is exact in binary, so the end 2.5 is included.
    for (double t = 0.5; t <= 2.5; t += 0.25) {
        EXPECT_LT(moved.distanceTo(squash * before.evalPoint(t)), 1e-10);
    }
    // Exact extents against a dense sampling.
    const OdGeExtents3d ext = ellipse.getGeomExtents();
    OdGeExtents3d sampled;
    OdGePoint3dArray pts;
    // Near an extreme the curve hardly moves in that coordinate, so sampling misses it by about
    // the square of the parameter step. That is what allows a tolerance of 1e-9.
    ellipse.getSamplePoints(200001, pts);
    sampled.addPoints(pts);
    EXPECT_TRUE(ext.isEqualTo(sampled, OdGeTol(1e-9)));
}

TEST(GeEllipArc3d, ClosestPointMatchesBruteForce) {
    // The last quarter is left out, so the region x > 0, y < 0 has no curve. The point (3, -0.2,
    // 0) lies there, and its nearest point on the full ellipse is not on this arc.
    const OdGeEllipArc3d ellipse(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 4.0, 1.0,
                                 0.0, 1.5 * OdaPI);
    for (const OdGePoint3d& p : {OdGePoint3d(0.1, 0.1, 0), OdGePoint3d(5, 5, 2), OdGePoint3d(3, -0.2, 0),
                                 OdGePoint3d(-1, -3, 0), OdGePoint3d(0, 0, 0)}) {
        // Compares distances and not points, since the nearest point need not be unique: the
        // centre is at distance 1 from both (0, 1) and (0, -1).
        EXPECT_NEAR(ellipse.distanceTo(p), bruteDistance(ellipse, p), 1e-6);
    }
    // Zero axes and zero radii together must still give a length of exactly 0.
    EXPECT_EQ(OdGeEllipArc3d(OdGePoint3d::kOrigin, OdGeVector3d(), OdGeVector3d(), 0, 0).length(), 0.0);
}

TEST(GeNurbCurve3d, RationalCircleIsExact) {
    // The sweep of 5.7 radians is more than a half circle, so the spline needs several quadratic
    // pieces and the samples also test where they join.
    const OdGeCircArc3d arc({1, -2, 0.5}, OdGeVector3d(0.2, 0.1, 1), OdGeVector3d(1, 0, 0), 3.0, 0.2, 5.9);
    const OdGeNurbCurve3d nurbs(arc);
    EXPECT_TRUE(nurbs.isValid());
    // Weights are essential here, because no polynomial curve follows a circle exactly.
    EXPECT_TRUE(nurbs.isRational());
    EXPECT_EQ(nurbs.degree(), 2);
    const OdGeInterval iv = nurbs.getInterval();
    for (int i = 0; i <= 100; ++i) {
        const OdGePoint3d p = nurbs.evalPoint(iv.lowerBound() + iv.length() * i / 100);
        // Distance from the centre and height above the arc's plane together prove that the sample
        // is on the circle. Its angle is not compared, as the spline's parameter does not advance
        // evenly with the angle.
        EXPECT_NEAR(p.distanceTo(arc.center()), 3.0, 1e-12);
        EXPECT_NEAR((p - arc.center()).dotProduct(arc.normal()), 0.0, 1e-12);
    }
    EXPECT_TRUE(nearPoint(nurbs.startPoint(), arc.startPoint(), 1e-12));
    EXPECT_TRUE(nearPoint(nurbs.endPoint(), arc.endPoint(), 1e-12));
    EXPECT_NEAR(nurbs.length(), arc.length(), 1e-9);
    const OdGeNurbCurve3d ellipse(
        OdGeEllipArc3d(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 3, 1));
    for (int i = 0; i <= 50; ++i) {
        const OdGePoint3d p =
            ellipse.evalPoint(ellipse.getInterval().lowerBound() + ellipse.getInterval().length() * i / 50);
        // Puts the sample into the ellipse equation x²/3² + y²/1² = 1, which holds whatever the
        // parameterization.
        EXPECT_NEAR(p.x * p.x / 9 + p.y * p.y, 1.0, 1e-12);
    }
}

TEST(GeNurbCurve3d, DerivativesMatchFiniteDifferences) {
    // Eleven knots fit seven control points of degree 3: 7 + 3 + 1. The double knot at 2 leaves a
    // continuous first derivative there, but the second may jump.
    const OdGeKnotVector knots(OdGeDoubleArray{0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
    const OdGePoint3dArray pts{{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}, {6, -1, 0}, {7, 2, 1}, {9, 0, 0}};
    const OdGeDoubleArray weights{1, 2, 0.5, 1, 3, 1, 1};
    const OdGeNurbCurve3d curve(3, knots, pts, weights);
    ASSERT_TRUE(curve.isValid());
    const double h = 1e-5;
    for (double t : {0.0, 0.3, 1.0, 1.5, 2.25, 2.9}) {
        OdGeVector3dArray d;
        curve.evalPoint(t, 2, d);
        // The step is cut off at the domain ends 0 and 3. At t = 0 the difference becomes
        // one-sided, and dividing by the actual hi - lo keeps it right.
        const double lo = std::max(0.0, t - h);
        const double hi = std::min(3.0, t + h);
        const OdGeVector3d fd = (curve.evalPoint(hi) - curve.evalPoint(lo)) / (hi - lo);
        // The derivative array starts with the first derivative, so d[0] is the velocity and d[1]
        // the second derivative. The tolerance grows with the size of the vector.
        EXPECT_TRUE(nearVector(d[0], fd, 1e-4 * std::max(1.0, fd.length()))) << "t=" << t;
        // A central difference needs room on both sides and must not straddle a knot, so t = 0 and
        // t = 1 get the first-derivative check alone.
        if (t > h && t < 3 - h && std::fabs(t - 1.0) > h && std::fabs(t - 2.0) > h) {
            OdGeVector3dArray dl;
            OdGeVector3dArray dh;
            curve.evalPoint(t - h, 1, dl);
            curve.evalPoint(t + h, 1, dh);
            EXPECT_TRUE(nearVector(d[1], (dh[0] - dl[0]) / (2 * h), 1e-3 * std::max(1.0, d[1].length())));
        }
    }
    // The clamped ends are the end control points.
    EXPECT_TRUE(nearPoint(curve.startPoint(), pts.front(), 1e-15));
    EXPECT_TRUE(nearPoint(curve.endPoint(), pts.back(), 1e-15));
}

TEST(GeNurbCurve3d, KnotInsertionAndTrimKeepTheShape) {
    const OdGeNurbCurve3d original(OdGeCircArc3d(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, 5.0));
    OdGeNurbCurve3d refined = original;
    const OdGeInterval iv = original.getInterval();
    // Inserting the same knot twice is intended: each insertion must add one control point,
    // including the one that raises an existing knot's multiplicity.
    refined.insertKnot(iv.lowerBound() + 0.3 * iv.length());
    refined.insertKnot(iv.lowerBound() + 0.3 * iv.length());
    EXPECT_EQ(refined.numControlPoints(), original.numControlPoints() + 2);
    for (int i = 0; i <= 40; ++i) {
        const double t = iv.lowerBound() + iv.length() * i / 40;
        // Insertion refines the control polygon only, so the points must agree at the same
        // parameter and not just in shape.
        EXPECT_TRUE(nearPoint(refined.evalPoint(t), original.evalPoint(t), 1e-12));
    }
    OdGeNurbCurve3d trimmed = original;
    const double a = iv.lowerBound() + 0.2 * iv.length();
    const double b = iv.lowerBound() + 0.65 * iv.length();
    trimmed.hardTrimByParams(a, b);
    ASSERT_TRUE(trimmed.isValid());
    // A trimmed curve keeps the parameters of the original. Its interval becomes [a, b] and is not
    // rescaled, which is what lets both be evaluated at the same t below.
    EXPECT_NEAR(trimmed.getInterval().lowerBound(), a, 1e-12);
    EXPECT_NEAR(trimmed.getInterval().upperBound(), b, 1e-12);
    EXPECT_TRUE(nearPoint(trimmed.startPoint(), original.evalPoint(a), 1e-12));
    EXPECT_TRUE(nearPoint(trimmed.endPoint(), original.evalPoint(b), 1e-12));
    EXPECT_TRUE(nearPoint(trimmed.evalPoint((a + b) / 2), original.evalPoint((a + b) / 2), 1e-12));
    EXPECT_NEAR(trimmed.length(), original.length(a, b), 1e-9);
}

// An unclamped curve (uniform knots, as closed splines come) trimmed up to either end of its domain
// keeps its shape there too.
TEST(GeNurbCurve3d, TrimToTheEndsOfAnUnclampedCurve) {
    const OdGePoint3dArray pts{{0, 0, 0}, {4, -2, 0}, {8, 0, 0}, {8, 6, 0}, {4, 8, 0}, {0, 6, 0}, {0, 0, 0}};
    // Eleven uniform knots for seven points of degree 3 put the domain between the fourth knot and
    // the eighth, 3 to 7. With no repeated end knots, the curve does not start or end at its outer
    // control points.
    const OdGeNurbCurve3d original(3, OdGeKnotVector(OdGeDoubleArray{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), pts, false);
    const OdGeInterval iv = original.getInterval();
    // Trims only the start, then only the end, then nothing at all: 4.7 to 7, 3 to 5.2 and 3 to 7.
    for (auto [a, b] : {std::pair{4.7, iv.upperBound()}, {iv.lowerBound(), 5.2}, {iv.lowerBound(), iv.upperBound()}}) {
        OdGeNurbCurve3d trimmed = original;
        trimmed.hardTrimByParams(a, b);
        ASSERT_TRUE(trimmed.isValid());
        for (int i = 0; i <= 20; ++i) {
            const double t = a + (b - a) * i / 20;
            EXPECT_TRUE(nearPoint(trimmed.evalPoint(t), original.evalPoint(t), 1e-12)) << a << ".." << b << " t=" << t;
        }
    }
}

TEST(GeNurbCurve3d, FitPointInterpolation) {
    const OdGePoint3dArray fit{{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {5, 3, 1}, {7, 3, 1}};
    const OdGeVector3d startTangent(0, 1, 0);
    const OdGeVector3d endTangent(1, 0, 0);
    const OdGeNurbCurve3d curve(fit, startTangent, endTangent);
    ASSERT_TRUE(curve.isValid());
    EXPECT_EQ(curve.degree(), 3);
    // Five points and two end tangents are seven conditions, so a cubic needs seven control
    // points.
    EXPECT_EQ(curve.numControlPoints(), static_cast<int>(fit.size()) + 2);
    for (const OdGePoint3d& p : fit) {
        EXPECT_LT(curve.distanceTo(p), 1e-10);
    }
    // The fit points sit at their chord-length parameters.
    double u = 0;
    for (size_t k = 0; k < fit.size(); ++k) {
        if (k > 0) {
            // Adds up the chords between neighbouring fit points; k = 0 is skipped because the
            // first point sits at parameter 0.
            u += fit[k].distanceTo(fit[k - 1]);
        }
        EXPECT_TRUE(nearPoint(curve.evalPoint(u), fit[k], 1e-10));
    }
    EXPECT_TRUE(
        curve.tangentAt(curve.getInterval().lowerBound()).isCodirectionalTo(startTangent, OdGeTol(1e-12)));
    EXPECT_TRUE(
        curve.tangentAt(curve.getInterval().upperBound()).isCodirectionalTo(endTangent, OdGeTol(1e-12)));
    OdGePoint3dArray storedFit;
    OdGeTol fitTol;
    bool tangents = false;
    OdGeVector3d t0, t1;
    // The curve remembers what it was fitted from, so the points and the use of tangents can be
    // read back.
    ASSERT_TRUE(curve.getFitData(storedFit, fitTol, tangents, t0, t1));
    EXPECT_EQ(storedFit.size(), fit.size());
    EXPECT_TRUE(tangents);

    // Without tangents, and with repeated points, the curve still passes every distinct point.
    const OdGeNurbCurve3d free(
        OdGePoint3dArray{{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}, {4, 2, 0}, {6, 1, 0}});
    // The repeated point (1, 1, 0) makes a chord of length zero, which would give two fit points
    // the same parameter if it were not dealt with.
    ASSERT_TRUE(free.isValid());
    for (const OdGePoint3d& p : {OdGePoint3d(1, 1, 0), OdGePoint3d(4, 2, 0), OdGePoint3d(6, 1, 0)}) {
        EXPECT_LT(free.distanceTo(p), 1e-10);
    }
    // Two points give a straight cubic; one point or none a curve that stays put.
    const OdGeNurbCurve3d two(OdGePoint3dArray{{0, 0, 0}, {3, 4, 0}});
    // The points are (3, 4) apart, so a straight cubic has length 5.
    EXPECT_NEAR(two.length(), 5.0, 1e-12);
    EXPECT_TRUE(two.isLinear());
    const OdGeNurbCurve3d one(OdGePoint3dArray{{1, 2, 3}});
    EXPECT_TRUE(nearPoint(one.evalPoint(0.5), {1, 2, 3}, 0));
    const OdGeNurbCurve3d none{OdGePoint3dArray{}};
    EXPECT_FALSE(std::isnan(none.evalPoint(0.5).x));
}

TEST(GeNurbCurve3d, FitParameterSpacings) {
    // The chords have lengths 1, 5 and 1. The unequal middle one makes the three spacings differ.
    const OdGePoint3dArray fit{{0, 0, 0}, {1, 0, 0}, {5, 3, 0}, {6, 3, 0}};
    // A spacing rule and the parameters at which it places the four fit points. For chords of 1, 5
    // and 1, the chord rule gives steps of 1, 5, 1, the square root rule 1, √5, 1, and the uniform
    // rule 1, 1, 1.
    struct Case {
        OdGe::OdGeKnotParameterization spacing;
        double expected[4];
    };
    const Case cases[] = {
        {OdGe::kChord, {0, 1, 6, 7}},
        {OdGe::kSqrtChord, {0, 1, 1 + std::sqrt(5.0), 2 + std::sqrt(5.0)}},
        {OdGe::kUniform, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const OdGeNurbCurve3d curve(fit, OdGeVector3d(1, 0, 0), OdGeVector3d(1, 0, 0), true, true, c.spacing);
        EXPECT_EQ(curve.knotParameterization(), c.spacing);
        for (int k = 0; k < 4; ++k) {
            // Evaluating at the expected parameter tests the spacing itself; a distance to the
            // curve would pass with any of the three rules.
            EXPECT_TRUE(nearPoint(curve.evalPoint(c.expected[k]), fit[static_cast<size_t>(k)], 1e-12));
        }
        // The end tangent keeps its direction whatever the spacing.
        EXPECT_TRUE(curve.tangentAt(c.expected[3]).isCodirectionalTo(OdGeVector3d::kXAxis, OdGeTol(1e-12)));
        // With unit end chords every spacing gives a unit start speed.
        OdGeVector3dArray d;
        curve.evalPoint(0.0, 1, d);
        EXPECT_NEAR(d[0].length(), 1.0, 1e-12);
    }
}

// A spline that turns corners (knots repeated to its degree) between a long piece and short ones: points
// on a short piece find themselves, however near a corner they lie.
TEST(GeNurbCurve3d, ClosestPointsBesideCorners) {
    // The pieces cover 0 to 40, 40 to 41 and 41 to 42, so samples spread evenly over the whole
    // domain would barely touch the short ones. The double knots at 40 and 41 are the corners.
    const OdGeNurbCurve3d curve(2, OdGeKnotVector(OdGeDoubleArray{0, 0, 0, 40, 40, 41, 41, 42, 42, 42}),
                                {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {40.5, 1, 0}, {41, 0, 0}, {41, 2.5, 0}, {41, 5, 0}});
    // All five values lie on the middle piece, the outer ones within 0.02 of a corner, where the
    // neighbouring piece is nearly as close.
    for (double t : {40.02, 40.05, 40.5, 40.95, 40.98}) {
        const OdGePoint3d on = curve.evalPoint(t);
        // The point was taken from the curve, so its true distance is 0. A search that settled on
        // the wrong piece would leave a visible gap.
        EXPECT_LT(curve.closestPointTo(on).distanceTo(on), 1e-9) << t;
    }
}

TEST(GeNurbCurve3d, InvalidDefinitionsGiveDefinedResults) {
    // Knot count does not match the control points.
    const OdGeNurbCurve3d bad(3, OdGeKnotVector(OdGeDoubleArray{0, 0, 1, 1}),
                              {{1, 1, 0}, {2, 2, 0}, {3, 1, 0}});
    // Three control points of degree 3 would call for 3 + 3 + 1 = 7 knots, and four are given.
    // Evaluation then falls back to the first control point.
    EXPECT_FALSE(bad.isValid());
    EXPECT_TRUE(nearPoint(bad.evalPoint(0.5), {1, 1, 0}, 0));
    EXPECT_FALSE(std::isnan(bad.length()));
    // A control point that is not a number.
    const OdGeNurbCurve3d nan(1, OdGeKnotVector(OdGeDoubleArray{0, 0, 1, 1}),
                              {{std::nan(""), 0, 0}, {1, 0, 0}});
    // The knot count is right here, 2 + 1 + 1 = 4, so the coordinate alone makes the curve
    // invalid.
    EXPECT_FALSE(nan.isValid());
    EXPECT_FALSE(std::isnan(nan.evalPoint(0.5).x));
    EXPECT_FALSE(std::isnan(nan.length()));
    EXPECT_FALSE(std::isnan(nan.closestPointTo({1, 1, 1}).x));
    // Zero weight.
    const OdGeNurbCurve3d zeroWeight(1, OdGeKnotVector(OdGeDoubleArray{0, 0, 1, 1}), {{0, 0, 0}, {1, 0, 0}},
                                     OdGeDoubleArray{1, 0});
    // A weight of 0 would make the rational denominator vanish at that end, so the definition is
    // refused, yet evaluation still has to return numbers.
    EXPECT_FALSE(zeroWeight.isValid());
    EXPECT_FALSE(std::isnan(zeroWeight.evalPoint(0.7).x));
}

TEST(GeCompositeCurve3d, ParametersFollowThePieces) {
    OdGeCircArc3d arc;
    OdGe::ErrorCondition status;
    // A bulge of 1 over the chord from (4, 0) to (4, 4) is a half circle to its right, with centre
    // (4, 2), radius 2 and middle point (6, 2).
    arc.setFromBulge({4, 0, 0}, {4, 4, 0}, 1.0, OdGeVector3d::kZAxis, status);
    const OdGeCurve3dPtrArray pieces{
        std::make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0)),
        std::make_shared<OdGeCircArc3d>(arc),
        std::make_shared<OdGeLine3d>(OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0)),
        std::make_shared<OdGeLineSeg3d>(OdGePoint3d(4, 4, 0), OdGePoint3d(0, 4, 0))};
    const OdGeCompositeCurve3d path(pieces);
    EXPECT_EQ(path.numCurves(), 3);  // the unbounded line is left out
    // The piece with index k covers parameters k to k + 1, whatever its length: 1.0 is the first
    // joint and 1.5 the middle of the arc.
    EXPECT_TRUE(nearPoint(path.evalPoint(1.0), {4, 0, 0}, 1e-15));
    EXPECT_TRUE(nearPoint(path.evalPoint(1.5), {6, 2, 0}, 1e-14));
    EXPECT_TRUE(nearPoint(path.evalPoint(2.5), {2, 4, 0}, 1e-14));
    // Two segments of 4 and a half circle of radius 2, which is 2π long.
    EXPECT_NEAR(path.length(), 8 + 2 * OdaPI, 1e-12);
    // Half of the first segment, the whole arc and half of the last segment.
    EXPECT_NEAR(path.length(0.5, 2.5), 2 + 2 * OdaPI + 2, 1e-12);
    // The point (7, 2) lies straight out from the arc's centre, so it projects onto the arc's
    // middle (6, 2).
    EXPECT_NEAR(path.paramOf({7, 2, 0}), 1.5, 1e-12);
    // Going 4 + π along the path uses up the first segment and then half of the arc, which ends at
    // 1.5.
    EXPECT_NEAR(path.paramAtLength(0.0, 4 + OdaPI), 1.5, 1e-9);
    // The derivative follows the composite parameter (a whole piece per unit).
    EXPECT_TRUE(nearVector(path.tangentAt(0.5) * 4.0, OdGeVector3d(4, 0, 0), 1e-14));
    OdGeVector3dArray d;
    path.evalPoint(0.5, 1, d);
    // One unit of the parameter spans the 4-unit segment, so the derivative is 4 long while
    // tangentAt gives a unit vector.
    EXPECT_TRUE(nearVector(d[0], {4, 0, 0}, 1e-14));
    OdGeCompositeCurve3d reversed = path;
    reversed.reverseParam();
    EXPECT_TRUE(nearPoint(reversed.startPoint(), {0, 4, 0}, 1e-14));
    // Reversal maps t to 3 - t, so 1.5 stays in place only if the order of the pieces and the
    // direction of each are both reversed.
    EXPECT_TRUE(nearPoint(reversed.evalPoint(1.5), {6, 2, 0}, 1e-14));
    // The joints reach only x = 4; the 6 comes from the arc's interior.
    EXPECT_TRUE(path.getGeomExtents().isEqualTo(OdGeExtents3d({0, 0, 0}, {6, 4, 0}), OdGeTol(1e-14)));
    // The composite owns copies: changing the caller's piece does not move it.
    static_cast<OdGeLineSeg3d&>(*pieces[0]).set(OdGePoint3d(9, 9, 9), OdGePoint3d(9, 9, 9));
    EXPECT_TRUE(nearPoint(path.startPoint(), {0, 0, 0}, 0));
}

TEST(GeCurve3d, PlanarityAndSampling) {
    OdGePlane plane;
    const OdGeNurbCurve3d flat(OdGePoint3dArray{{0, 0, 1}, {1, 2, 1}, {3, 1, 1}, {4, 4, 1}});
    ASSERT_TRUE(flat.isPlanar(plane));
    EXPECT_TRUE(plane.normal().isParallelTo(OdGeVector3d::kZAxis));
    const OdGeNurbCurve3d twisted(OdGePoint3dArray{{0, 0, 0}, {1, 2, 1}, {3, 1, -1}, {4, 4, 2}});
    EXPECT_FALSE(twisted.isPlanar(plane));
    // A straight line lies in infinitely many planes, so it counts as planar and some plane
    // containing it is returned.
    EXPECT_TRUE(OdGeLineSeg3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 1)).isPlanar(plane));
    // Chords of an adaptive sampling stay within the requested distance of the curve.
    const OdGeCircArc3d circle(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, 10.0);
    OdGePoint3dArray pts;
    circle.getSamplePoints(0.0, Oda2PI, 0.01, pts);
    // Written as i + 1 < size so that an empty result does not wrap the unsigned subtraction.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const OdGePoint3d mid = pts[i] + (pts[i + 1] - pts[i]) * 0.5;
        // On a circle the chord strays furthest at its middle, by the radius less the middle's
        // distance from the centre.
        EXPECT_LE(10.0 - mid.distanceTo(OdGePoint3d::kOrigin), 0.01 + 1e-12);
    }
    // A deviation of 0.01 at radius 10 takes about 71 chords, so 20 is a loose lower limit. It
    // also keeps the loop above from passing on an empty result.
    EXPECT_GT(pts.size(), 20u);
    // An absurdly fine request on a huge circle ends with a bounded number of points.
    OdGeCircArc3d(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, 1e9).getSamplePoints(0.0, Oda2PI, 1e-12, pts);
    // Honouring a tolerance of 1e-12 at radius 1e9 would take about 7e10 points, so the sampling
    // needs a ceiling of its own.
    EXPECT_LE(pts.size(), 1100000u);
    EXPECT_GT(pts.size(), 1000u);
}

TEST(GeCurve3d, ZeroRadiusCurvesStayDefined) {
    const OdGeCircArc3d dot({1, 2, 0}, OdGeVector3d::kZAxis, 0.0);
    EXPECT_EQ(dot.length(), 0.0);
    EXPECT_TRUE(dot.isOn({1, 2, 0}));
    EXPECT_TRUE(dot.tangentAt(1.0).isZeroLength());
    // There is no length to travel on a point, so the search returns the parameter it started from
    // and not an infinite one.
    EXPECT_EQ(dot.paramAtLength(0.5, 3.0), 0.5);
    // The line y = 2 runs through the point (1, 2, 0), and the hit must be counted once although
    // every parameter of the dot gives it.
    const OdGeCurveCurveInt3d through(dot, OdGeLine3d(OdGePoint3d(0, 2, 0), OdGeVector3d(1, 0, 0)));
    EXPECT_EQ(through.numIntPoints(), 1);
    const OdGeNurbCurve3d spline(dot);
    EXPECT_TRUE(spline.isValid());
    EXPECT_TRUE(nearPoint(spline.evalPoint(2.0), {1, 2, 0}, 0));
    OdGeEllipArc3d flat(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 2.0, 1.0);
    flat.transformBy(OdGeMatrix3d::scaling(OdGeScale3d(1, 0, 1)));  // squashed onto the X axis
    EXPECT_NEAR(flat.minorRadius(), 0.0, 1e-15);
    // The ellipse has collapsed to the stretch from x = -2 to 2, which is travelled there and
    // back: 2 · 4 = 8.
    EXPECT_NEAR(flat.length(), 8.0, 1e-9);
    for (double t : {0.0, 1.0, 2.5}) {
        EXPECT_FALSE(std::isnan(flat.evalPoint(t).x));
        // The X axis points at 2 · cos(t) are where the ellipse points landed, so they must still
        // be found on the flattened curve.
        EXPECT_LT(flat.distanceTo(OdGePoint3d(2 * std::cos(t), 0, 0)), 1e-12);
    }
}

TEST(GeCurve3d, ParallelProjectionOntoAPlane) {
    // A circle tilted by 60° about X projects onto XY as an ellipse with half the minor radius.
    const OdGeCircArc3d circle({1, 2, 3}, OdGeVector3d(0, -std::sin(OdaPI / 3), std::cos(OdaPI / 3)), 2.0);
    const std::unique_ptr<OdGeCurve3d> shadow = circle.orthoProject(OdGePlane::kXYPlane);
    // Stops the test on a wrong type, because the static_cast below is valid only for an
    // elliptical arc.
    ASSERT_EQ(shadow->type(), OdGe::kEllipArc3d);
    const auto& ellipse = static_cast<const OdGeEllipArc3d&>(*shadow);
    EXPECT_NEAR(ellipse.majorRadius(), 2.0, 1e-12);
    // The tilt shortens one radius by cos 60°: 2 · 0.5 = 1.
    EXPECT_NEAR(ellipse.minorRadius(), 1.0, 1e-12);
    for (double t = 0.0; t < Oda2PI; t += 0.5) {
        const OdGePoint3d p = circle.evalPoint(t);
        // Uses the distance to the projected curve, so the ellipse is free to start at another
        // parameter than the circle.
        EXPECT_LT(shadow->distanceTo(OdGePoint3d(p.x, p.y, 0)), 1e-10);
    }
    // A circle parallel to the plane stays a circle, even along an oblique direction.
    const std::unique_ptr<OdGeCurve3d> flat =
        OdGeCircArc3d({0, 0, 5}, OdGeVector3d::kZAxis, 1.0).project(OdGePlane::kXYPlane, {1, 0, -1});
    ASSERT_EQ(flat->type(), OdGe::kCircArc3d);
    // Along (1, 0, -1) the centre drops 5 in z to reach the plane and moves the same 5 in x.
    EXPECT_TRUE(nearPoint(static_cast<const OdGeCircArc3d&>(*flat).center(), {5, 0, 0}, 1e-14));
    // Splines project through their control points.
    const OdGeNurbCurve3d spline(OdGePoint3dArray{{0, 0, 1}, {1, 2, 3}, {3, 1, -2}, {4, 4, 0}});
    const std::unique_ptr<OdGeCurve3d> down = spline.orthoProject(OdGePlane::kXYPlane);
    for (double t : {0.0, 1.3, 2.9, spline.getInterval().upperBound()}) {
        const OdGePoint3d p = spline.evalPoint(t);
        // Projection is affine, so applying it to the control points leaves the knots and weights
        // valid. The same t must therefore give the projected point, up to the end of the domain.
        EXPECT_TRUE(nearPoint(down->evalPoint(t), {p.x, p.y, 0}, 1e-12));
    }
}

}  // namespace
