/*
 * Checks the 2-D curves against values that can be worked out by hand: arcs, enclosed areas,
 * bulged polylines, linear entities and curve intersections. Several polyline tests start from the
 * same rounded rectangle, whose right side is a half circle of radius 1 about (4, 1). Where
 * possible a result is confirmed by a second route, such as a composite curve of separate edges or
 * a dense walk along a spline. Each test builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeCompositeCurve2d.h"
#include "kit/ge/GeCurveCurveInt2d.h"
#include "kit/ge/GeEllipArc2d.h"
#include "kit/ge/GeLine2d.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeMatrix2d.h"
#include "kit/ge/GeNurbCurve2d.h"
#include "kit/ge/GePolyline2d.h"
#include "kit/ge/GeRay2d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

// A 4 x 2 rectangle, counter-clockwise, whose right side is a half circle bulging outwards.
OdGePolyline2d roundedRectangle(double rightBulge = 1.0) {
    // The bulge belongs to vertex 1, so it bends the segment from (4,0) to (4,2). Bulge 1 is
    // tan(π/4), a half circle reaching (5,1); -1 makes it reach (3,1) instead.
    return OdGePolyline2d({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {0.0, rightBulge, 0.0, 0.0}, true);
}

TEST(GeCircArc2d, FromBulgeOrHeightAndBack) {
    const OdGeCircArc2d ccw(OdGePoint2d(0, 0), OdGePoint2d(2, 0), 1.0);
    EXPECT_FALSE(ccw.isClockWise());
    EXPECT_TRUE(nearPoint(ccw.center(), {1, 0}, 1e-15));
    // A counter-clockwise half circle from (0,0) to (2,0) passes below the chord, so its middle is
    // (1,-1).
    EXPECT_TRUE(nearPoint(ccw.evalPoint(ccw.startAng() + ccw.sweepAngle() / 2), {1, -1}, 1e-15));
    // Bulge -0.5 on a chord of 2 rises 0.5 above it, with radius 1.25 and centre (1, -0.75).
    const OdGeCircArc2d cw(OdGePoint2d(0, 0), OdGePoint2d(2, 0), -0.5);
    EXPECT_TRUE(cw.isClockWise());
    EXPECT_TRUE(nearPoint(cw.startPoint(), {0, 0}, 1e-14));
    EXPECT_TRUE(nearPoint(cw.endPoint(), {2, 0}, 1e-14));
    EXPECT_NEAR(cw.bulge(), -0.5, 1e-14);
    // By height: 0.5 over a chord of 2 is the bulge 0.5.
    const OdGeCircArc2d byHeight(OdGePoint2d(0, 0), OdGePoint2d(2, 0), -0.5, false);
    EXPECT_NEAR(byHeight.radius(), cw.radius(), 1e-14);
    EXPECT_TRUE(nearPoint(byHeight.center(), cw.center(), 1e-14));
    // Angles of a clockwise arc run clockwise from the reference direction.
    const OdGeCircArc2d clockwise(OdGePoint2d(0, 0), 1.0, 0.0, OdaPI / 2, OdGeVector2d::kXAxis, true);
    EXPECT_TRUE(nearPoint(clockwise.endPoint(), {0, -1}, 1e-15));
    // The sweep is π/2, a quarter of it is π/8, and clockwise makes the bulge negative.
    EXPECT_NEAR(clockwise.bulge(), -std::tan(OdaPI / 8), 1e-15);
    OdGeCircArc2d flipped = clockwise;
    flipped.setToComplement();
    // The expected result is the same quarter run the other way, from (0,-1) counter-clockwise to
    // (1,0).
    EXPECT_FALSE(flipped.isClockWise());
    EXPECT_TRUE(nearPoint(flipped.startPoint(), {0, -1}, 1e-15));
    EXPECT_TRUE(nearPoint(flipped.endPoint(), {1, 0}, 1e-15));
}

TEST(GeCircArc2d, TransformMirrorTurnsTheArcAround) {
    OdGeCircArc2d arc(OdGePoint2d(1, 1), OdGePoint2d(3, 2), 0.4);
    // The original is kept because transformBy changes the arc in place.
    const OdGeCircArc2d before = arc;
    const OdGeMatrix2d m = OdGeMatrix2d::mirroring(OdGeLine2d(OdGePoint2d(0, 5), OdGeVector2d(1, 1)));
    arc.transformBy(m);
    // A reflection reverses orientation: start and end stay in their roles, while the direction
    // and the sign of the bulge change.
    EXPECT_TRUE(arc.isClockWise());
    EXPECT_TRUE(nearPoint(arc.startPoint(), m * before.startPoint(), 1e-13));
    EXPECT_TRUE(nearPoint(arc.endPoint(), m * before.endPoint(), 1e-13));
    EXPECT_NEAR(arc.bulge(), -0.4, 1e-13);
    OdGePoint2d p(2, 0);
    // Mirroring in the line y = x swaps the coordinates.
    EXPECT_TRUE(nearPoint(p.mirror(OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(1, 1))), {0, 2}, 1e-15));
}

TEST(GeCurve2d, EnclosedAreasAgainstKnownValues) {
    double value = 0.0;
    const OdGeCircArc2d circle(OdGePoint2d(3, -2), 2.0);
    ASSERT_TRUE(circle.area(0.0, Oda2PI, value));
    // π times 2 squared; the centre lies off the origin, so a result depending on position would
    // show up.
    EXPECT_NEAR(value, 4 * OdaPI, 1e-12);
    const OdGeCircArc2d clockwise(OdGePoint2d(3, -2), 2.0, 0.0, Oda2PI, OdGeVector2d::kXAxis, true);
    ASSERT_TRUE(clockwise.area(0.0, Oda2PI, value));
    // Same circle, opposite direction: the sign of the area follows the direction of travel.
    EXPECT_NEAR(value, -4 * OdaPI, 1e-12);
    const OdGeEllipArc2d ellipse(OdGePoint2d(1, 1), OdGeVector2d(1, 1), OdGeVector2d(-1, 1), 3.0, 1.5);
    ASSERT_TRUE(ellipse.area(0.0, Oda2PI, value));
    // π times both radii, 3 and 1.5, with axes that are turned by 45° and not of unit length.
    EXPECT_NEAR(value, OdaPI * 4.5, 1e-12);
    // Half a unit circle: the half disc between the arc and its diameter.
    const OdGeCircArc2d half(OdGePoint2d(0, 0), 1.0, 0.0, OdaPI);
    ASSERT_TRUE(half.area(0.0, OdaPI, value));
    EXPECT_NEAR(value, OdaPI / 2, 1e-13);
    // The rational spline of a circle encloses the circle's area.
    const OdGeNurbCurve2d spline(circle);
    ASSERT_TRUE(spline.area(spline.getInterval().lowerBound(), spline.getInterval().upperBound(), value));
    EXPECT_NEAR(value, 4 * OdaPI, 1e-10);
    // Unbounded curves enclose nothing.
    EXPECT_FALSE(OdGeLine2d(OdGePoint2d(0, 0), OdGeVector2d(1, 0)).area(0, 1, value));
}

TEST(GePolyline2d, AreaLengthAndParametersWithBulges) {
    const OdGePolyline2d outward = roundedRectangle(1.0);
    // The 4 x 2 rectangle gives 8 and the half disc of radius 1 adds π/2; with the bulge reversed
    // it is taken away.
    EXPECT_NEAR(outward.signedArea(), 8 + OdaPI / 2, 1e-13);
    EXPECT_NEAR(roundedRectangle(-1.0).signedArea(), 8 - OdaPI / 2, 1e-13);
    // Bottom 4, half circle π, top 4, left side 2.
    EXPECT_NEAR(outward.length(), 4 + OdaPI + 4 + 2, 1e-12);
    // Parameter 1.5 is halfway along segment 1, the arc, so it gives the arc's outermost point.
    EXPECT_TRUE(nearPoint(outward.evalPoint(1.5), {5, 1}, 1e-14));
    // Whole parameters must give the vertex exactly, hence the tolerance of 0.
    EXPECT_TRUE(nearPoint(outward.evalPoint(3.0), {0, 2}, 0));
    // The point is off the curve; the parameter expected is that of the nearest point, (5,1).
    EXPECT_NEAR(outward.paramOf({5.5, 1}), 1.5, 1e-12);
    // The same loop built from separate edges gives the same area by another road (numeric Green).
    const OdGeCompositeCurve2d edges(
        {std::make_shared<OdGeLineSeg2d>(OdGePoint2d(0, 0), OdGePoint2d(4, 0)),
         std::make_shared<OdGeCircArc2d>(OdGePoint2d(4, 0), OdGePoint2d(4, 2), 1.0),
         std::make_shared<OdGeLineSeg2d>(OdGePoint2d(4, 2), OdGePoint2d(0, 2)),
         std::make_shared<OdGeLineSeg2d>(OdGePoint2d(0, 2), OdGePoint2d(0, 0))});
    double value = 0.0;
    // Four edges, each one unit of parameter, make the range 0 to 4 the whole loop.
    ASSERT_TRUE(edges.area(0.0, 4.0, value));
    EXPECT_NEAR(value, 8 + OdaPI / 2, 1e-12);
    ASSERT_TRUE(outward.area(0.0, 4.0, value));
    EXPECT_NEAR(value, 8 + OdaPI / 2, 1e-13);
    // Clockwise loops have negative area.
    OdGePolyline2d reversed = outward;
    // reverseParam works in place, so a copy is reversed and outward stays available for the
    // length comparison.
    reversed.reverseParam();
    EXPECT_NEAR(reversed.signedArea(), -(8 + OdaPI / 2), 1e-13);
    EXPECT_TRUE(nearPoint(reversed.evalPoint(1.5), {5, 1},
                          1e-14));  // the arc is now segment 1 of (0,2) (4,2) (4,0) (0,0)
    EXPECT_NEAR(reversed.length(), outward.length(), 1e-12);
}

TEST(GePolyline2d, SegmentsAndDegenerateVertices) {
    // The first two vertices coincide, so segment 0 has a bulge but no chord.
    OdGePolyline2d pl({{0, 0}, {0, 0}, {3, 0}}, {0.5, 0.7, 0.0});
    // An open polyline of three vertices has two segments; the zero-length one still counts.
    EXPECT_EQ(pl.numSegments(), 2);
    EXPECT_FALSE(pl.isArcSegment(0));  // zero-length chord: no arc despite the bulge
    EXPECT_TRUE(pl.isArcSegment(1));
    EXPECT_NEAR(pl.length(0.0, 1.0), 0.0, 1e-15);
    OdGeCircArc2d arc;
    ASSERT_TRUE(pl.getArcSegAt(1, arc));
    // The arc must carry the bulge of its own start vertex, 0.7, not the 0.5 before it.
    EXPECT_NEAR(arc.bulge(), 0.7, 1e-13);
    OdGeLineSeg2d seg;
    // A segment index out of range is reported by the return value.
    EXPECT_FALSE(pl.getLineSegAt(5, seg));
    // Evaluating inside the zero-length segment must not end in 0 divided by 0.
    EXPECT_FALSE(std::isnan(pl.evalPoint(0.5).x));
    // One vertex has no segment, yet parameter 0 must still give that point.
    const OdGePolyline2d single({{2, 3}});
    EXPECT_TRUE(nearPoint(single.evalPoint(0.0), {2, 3}, 0));
    EXPECT_EQ(single.signedArea(), 0.0);
    // With no vertices the queries must still answer: nothing is inside and the length is 0.
    const OdGePolyline2d empty;
    EXPECT_FALSE(empty.contains({0, 0}));
    EXPECT_EQ(empty.length(), 0.0);
}

TEST(GePolyline2d, PointInsideWithArcs) {
    struct Case {
        OdGePoint2d p;
        bool inside;
        bool boundary;
    };
    const OdGePolyline2d outward = roundedRectangle(1.0);
    const Case outwardCases[] = {
        {{1, 1}, true, false},     {{4.5, 1}, true, false}, {{4.5, 1.95}, false, false}, {{5, 1}, true, true},
        {{-0.5, 1}, false, false}, {{2, 0}, true, true},    {{4.9, 0.2}, false, false},  {{0, 0}, true, true},
    };
    // Points beyond x = 4 are decided by their distance from (4,1): (4.5,1) is 0.5 away and
    // inside, while (4.5,1.95) at about 1.07 and (4.9,0.2) at about 1.2 are outside although
    // within the arc's bounding box.
    for (const Case& c : outwardCases) {
        // Declared inside the loop so that a true from one case cannot carry over to the next.
        bool boundary = false;
        EXPECT_EQ(outward.contains(c.p, &boundary), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(boundary, c.boundary) << c.p.x << "," << c.p.y;
    }
    // Bulging inwards, the same half disc is cut away; a clockwise loop answers the same.
    const OdGePolyline2d inward = roundedRectangle(-1.0);
    // (3.5,1) is 0.5 from the arc's centre and so in the removed half disc; (2.5,1) is 1.5 away
    // and stays inside.
    EXPECT_FALSE(inward.contains({3.5, 1}));
    EXPECT_TRUE(inward.contains({2.5, 1}));
    OdGePolyline2d cw = inward;
    cw.reverseParam();
    EXPECT_FALSE(cw.contains({3.5, 1}));
    EXPECT_TRUE(cw.contains({2.5, 1}));
    // A two-vertex closed polyline of two half circles is a full disc.
    const OdGePolyline2d disc({{0, 0}, {2, 0}}, {1.0, 1.0}, true);
    // The polygon of the two chords has no area, so the whole π comes from the arcs.
    EXPECT_NEAR(disc.signedArea(), OdaPI, 1e-13);
    // The point is off the chord, so only the arcs can place it inside; (1,1.5) is beyond the
    // radius of 1.
    EXPECT_TRUE(disc.contains({1, 0.5}));
    EXPECT_FALSE(disc.contains({1, 1.5}));
    // A concave plain polygon.
    const OdGePoint2dArray u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    EXPECT_TRUE(OdGePolyline2d::isPointInPolygon(u, {0.5, 2}));
    // The notch lies within the bounding box but outside the polygon.
    EXPECT_FALSE(OdGePolyline2d::isPointInPolygon(u, {1.5, 2}));
    EXPECT_TRUE(OdGePolyline2d::isPointInPolygon(u, {1.5, 0.5}));
    bool boundary = false;
    // This point is on the floor of the notch, so it counts as inside and sets the flag.
    EXPECT_TRUE(OdGePolyline2d::isPointInPolygon(u, {1.5, 1}, &boundary));
    EXPECT_TRUE(boundary);
}

TEST(GePolyline2d, MirrorKeepsShapeAndTurnsArcs) {
    OdGePolyline2d pl = roundedRectangle(1.0);
    pl.setWidthsAt(0, 1.0, 2.0);
    // Scaling about the origin and mirroring in the Y axis can be swapped, so the order of the
    // product does not matter here.
    const OdGeMatrix2d m = OdGeMatrix2d::mirroring(OdGeLine2d::kYAxis) * OdGeMatrix2d::scaling(2.0);
    pl.transformBy(m);
    // Scaling by 2 multiplies the area by 4 and the mirror changes its sign.
    EXPECT_NEAR(pl.signedArea(), -4 * (8 + OdaPI / 2), 1e-12);
    // A bulge is a ratio, so scaling leaves it alone and only the sign changes, which is exact.
    EXPECT_NEAR(pl.bulgeAt(1), -1.0, 0);
    // The transform keeps parameters, so 1.5 is still the middle of the arc.
    EXPECT_TRUE(nearPoint(pl.evalPoint(1.5), m * OdGePoint2d(5, 1), 1e-13));
    // Widths are lengths and grow with the scale, from 2 to 4.
    EXPECT_DOUBLE_EQ(pl.endWidthAt(0), 4.0);
}

TEST(GeLinearEnt2d, IntersectionsAndOverlaps) {
    OdGePoint2d p;
    // The ray reaches the diagonal at (1,1), one vector length from its base.
    EXPECT_TRUE(OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(2, 2))
                    .intersectWith(OdGeRay2d(OdGePoint2d(2, 0), OdGeVector2d(-1, 1)), p));
    EXPECT_TRUE(nearPoint(p, {1, 1}, 1e-15));
    // With the vector turned round, the crossing lies behind the base point and must not count.
    EXPECT_FALSE(OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(2, 2))
                     .intersectWith(OdGeRay2d(OdGePoint2d(2, 0), OdGeVector2d(1, -1)), p));
    std::unique_ptr<OdGeLinearEnt2d> common;
    // The ray lies on the X axis, so the common part is the ray itself; the assertion also guards
    // the use of common below.
    ASSERT_TRUE(OdGeLine2d::kXAxis.overlap(OdGeRay2d(OdGePoint2d(3, 0), OdGeVector2d(-1, 0)), common));
    EXPECT_EQ(common->type(), OdGe::kRay2d);
    EXPECT_TRUE(common->isOn({-100, 0}));
    // The ray starts at x = 3 and runs towards negative x, so (4,0) is behind it.
    EXPECT_FALSE(common->isOn({4, 0}));
    OdGeLine2d bisector;
    OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(2, 0)).getBisector(bisector);
    // The bisector of (0,0) to (2,0) is the line x = 1, which is not limited to the segment.
    EXPECT_TRUE(bisector.isOn({1, 7}));
}

TEST(GeCurveCurveInt2d, PolylineAgainstCurves) {
    const OdGePolyline2d outward = roundedRectangle(1.0);
    const OdGeLine2d horizontal(OdGePoint2d(-1, 1), OdGeVector2d(1, 0));
    const OdGeCurveCurveInt2d hits(outward, horizontal);
    // The expected order follows the polyline's parameter: (5,1) at 1.5 comes before (0,1) at 3.5.
    ASSERT_EQ(hits.numIntPoints(), 2);
    EXPECT_TRUE(nearPoint(hits.intPoint(0), {5, 1}, 1e-13));
    EXPECT_TRUE(hits.isTransversal(0));
    double s, t;
    hits.getIntParams(0, s, t);
    EXPECT_NEAR(s, 1.5, 1e-12);
    EXPECT_TRUE(nearPoint(hits.intPoint(1), {0, 1}, 1e-13));
    // A circle touching the top edge.
    const OdGeCurveCurveInt2d touch(outward, OdGeCircArc2d(OdGePoint2d(2, 3), 1.0));
    ASSERT_EQ(touch.numIntPoints(), 1);
    EXPECT_TRUE(touch.isTangential(0));
    // The bottom edge overlaps a longer segment.
    const OdGeCurveCurveInt2d along(outward, OdGeLineSeg2d(OdGePoint2d(-1, 0), OdGePoint2d(2, 0)));
    // The shared stretch runs from (0,0) to (2,0) and must be reported as one overlap.
    EXPECT_EQ(along.overlapCount(), 1);
    // A fitted spline crossing the rectangle: points lie on both.
    const OdGeNurbCurve2d wave(OdGePoint2dArray{{-1, 1}, {1, 3}, {2, -1}, {3, 3}, {4.5, 1.5}, {6, 0.5}});
    const OdGeCurveCurveInt2d waveHits(outward, wave);
    // Independent count: how often a dense walk along the spline passes between inside and outside.
    int crossings = 0;
    const OdGeInterval iv = wave.getInterval();
    bool wasInside = outward.contains(wave.evalPoint(iv.lowerBound()));
    // The factor iv.length() makes the product a double before the division, so i / 20000 is never
    // an integer division.
    for (int i = 1; i <= 20000; ++i) {
        const bool inside = outward.contains(wave.evalPoint(iv.lowerBound() + iv.length() * i / 20000));
        // Each change between inside and outside counts as one crossing.
        crossings += inside != wasInside ? 1 : 0;
        wasInside = inside;
    }
    // Keeps the comparison meaningful: the spline must really cross the outline several times.
    EXPECT_GE(crossings, 6);
    EXPECT_EQ(waveHits.numIntPoints(), crossings);
    for (int i = 0; i < waveHits.numIntPoints(); ++i) {
        // A matching count alone could hide misplaced points, so each one must also lie on both
        // curves.
        EXPECT_LT(outward.distanceTo(waveHits.intPoint(i)), 1e-9);
        EXPECT_LT(wave.distanceTo(waveHits.intPoint(i)), 1e-9);
    }
}

}  // namespace
