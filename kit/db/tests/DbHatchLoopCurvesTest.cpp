// Hatch edge loops measured as curves (what the properties panel sums as a hatch's boundary length),
// and the scale factors an insert refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbHatchLoopCurves.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeCompositeCurve2d.h"
#include "kit/ge/GeScale3d.h"

namespace {

using Edge = OdDbHatch::Edge;

Edge Line(double x0, double y0, double x1, double y1) {
    Edge e;
    e.type = Edge::kLine;
    e.start = OdGePoint2d(x0, y0);
    e.end = OdGePoint2d(x1, y1);
    return e;
}

// Takes degrees and stores radians. For a clockwise edge the caller passes the angles as the edge
// stores them, not as they are travelled. The centre is off the origin, which must not change a
// length.
Edge Arc(double r, double startDeg, double endDeg, bool ccw) {
    Edge e;
    e.type = Edge::kCircArc;
    e.center = OdGePoint2d(1, 2);
    e.radius = r;
    e.startAngle = startDeg * OdaPI / 180;
    e.endAngle = endDeg * OdaPI / 180;
    e.ccw = ccw;
    return e;
}

Edge Ellipse(double major, double ratio, double startDeg, double endDeg, bool ccw) {
    Edge e;
    e.type = Edge::kEllipArc;
    e.center = OdGePoint2d(0, 0);
    e.majorAxis = OdGeVector2d(0, major);  // turned, so the axis direction counts
    e.ratio = ratio;
    e.startAngle = startDeg * OdaPI / 180;
    e.endAngle = endDeg * OdaPI / 180;
    e.ccw = ccw;
    return e;
}

// No real length is negative, so -1 makes a missing curve fail the comparison instead of
// dereferencing null.
double Length(const Edge& e) {
    OdGeCurve2dPtr curve = odDbHatchEdgeCurve(e);
    return curve ? curve->length() : -1;
}

// Ramanujan's second formula, close enough for the ratios below.
double EllipsePerimeter(double a, double b) {
    // For radii 4 and 2, h is 4 / 36, about 0.111, and the perimeter about 19.377. With equal
    // radii h is 0 and the result is the circle's 2 * pi * a.
    const double h = (a - b) * (a - b) / ((a + b) * (a + b));
    return OdaPI * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}

TEST(DbHatchLoopCurves, EachEdgeKindMeasuresItsOwnCurve) {
    struct Case {
        const char* name;
        Edge edge;
        double length;
        double tolerance;
    };
    Edge spline;
    spline.type = Edge::kSpline;
    spline.degree = 1;
    spline.ctrl = {OdGePoint2d(0, 0), OdGePoint2d(3, 4), OdGePoint2d(3, 10)};
    // Three control points of degree 1 need 3 + 1 + 1 = 5 knots. At degree 1 the curve is the
    // control polygon itself: 5 + 6 = 11.
    spline.knots = {0, 0, 1, 2, 2};
    Edge fitSpline;
    fitSpline.type = Edge::kSpline;
    // With no control points, the curve has to come from the fit points. They lie on one line, so
    // its length is 10.
    fitSpline.ctrl.clear();
    fitSpline.fit = {OdGePoint2d(0, 0), OdGePoint2d(5, 0), OdGePoint2d(10, 0)};
    // An arc's expected length is radius times sweep. From 315° to 45° the sweep passes through
    // 0°, so it is 90° and not -270°: 2 * pi / 2 = pi. The ellipses get a wider tolerance because
    // their expected value is itself an approximation.
    const Case cases[] = {
        {"line", Line(0, 0, 3, 4), 5, 1e-12},
        {"full circle", Arc(2, 0, 360, true), 4 * OdaPI, 1e-9},
        {"quarter counter-clockwise", Arc(2, 0, 90, true), OdaPI, 1e-9},
        {"quarter past the reference direction", Arc(2, 315, 45, true), OdaPI, 1e-9},
        // Clockwise from 90° to 0° is kept as the complementary angles 270° and 360°.
        {"quarter clockwise", Arc(2, 270, 360, false), OdaPI, 1e-9},
        {"three quarters clockwise", Arc(2, 0, 270, false), 3 * OdaPI, 1e-9},
        {"full ellipse", Ellipse(4, 0.5, 0, 360, true), EllipsePerimeter(4, 2), 1e-3},
        {"half ellipse", Ellipse(4, 0.5, 0, 180, true), EllipsePerimeter(4, 2) / 2, 1e-3},
        {"half ellipse clockwise", Ellipse(4, 0.5, 180, 360, false), EllipsePerimeter(4, 2) / 2, 1e-3},
        {"spline of control points", spline, 11, 1e-9},
        {"spline through fit points", fitSpline, 10, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Length(c.edge), c.length, c.tolerance);
    }
}

TEST(DbHatchLoopCurves, AnEdgeLoopIsOneCompositeCurveInLoopOrder) {
    OdDbHatch::Loop square;
    square.flags = OdDbHatch::kExternal;
    // Each side starts where the one before it ends, and four sides of 10 give 40.
    square.edges = {Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)};
    OdGeCurve2dPtrArray curves = odDbHatchLoopCurves(square);
    ASSERT_EQ(curves.size(), 4u);
    OdGeCompositeCurve2d composite(curves);
    EXPECT_NEAR(composite.length(), 40, 1e-9);

    // A rounded slot: two lines and two clockwise half circles, as a drawing keeps them.
    OdDbHatch::Loop slot;
    Edge right = Arc(1, 0, 180, false), left = Arc(1, 180, 360, false);
    slot.edges = {Line(0, 0, 4, 0), right, Line(4, 2, 0, 2), left};
    // The lines add 4 + 4 and each half circle of radius 1 adds pi.
    EXPECT_NEAR(OdGeCompositeCurve2d(odDbHatchLoopCurves(slot)).length(), 8 + 2 * OdaPI, 1e-9);
}

TEST(DbHatchLoopCurves, EdgesWithoutACurveAndPolylineLoopsGiveNone) {
    Edge broken;
    broken.type = Edge::kSpline;
    broken.degree = 3;
    // One control point without knots or fit points cannot define a cubic. The answer is a null
    // pointer, not an exception.
    broken.ctrl = {OdGePoint2d(0, 0)};
    EXPECT_EQ(odDbHatchEdgeCurve(broken), nullptr);
    // A major axis of length zero makes the minor one zero as well, so no ellipse is left.
    Edge flat = Ellipse(0, 0.5, 0, 360, true);
    EXPECT_EQ(odDbHatchEdgeCurve(flat), nullptr);

    OdDbHatch::Loop loop;
    loop.edges = {broken, Line(0, 0, 1, 0)};
    // The broken edge is left out and the line kept, so the curves may be fewer than the edges and
    // their indexes need not match.
    EXPECT_EQ(odDbHatchLoopCurves(loop).size(), 1u);
    OdDbHatch::Loop polyline;
    polyline.flags = OdDbHatch::kPolyline;
    polyline.vertices = {OdGePoint2d(0, 0), OdGePoint2d(1, 0)};
    EXPECT_TRUE(odDbHatchLoopCurves(polyline).empty());
}

TEST(DbBlockReference, ScaleFactorsOutsideTheUsableMagnitudesAreRefused) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    // The limits apply to the magnitude: 1e-15 and 1e99 are already refused, while 2e-15 and 5e98
    // below are taken. NaN needs care because every ordered comparison with it is false.
    const double refused[] = {0.0, 1e-15, -1e-16, 1e99, -2e99, std::nan("")};
    for (double f : refused) {
        SCOPED_TRACE(f);
        EXPECT_THROW(ref->setScaleFactors(OdGeScale3d(1, f, 1)), OdError);
        // A refused call changes nothing. The same reference serves all the values, so a factor
        // that slipped in would still show here.
        EXPECT_EQ(ref->scaleFactors().sy, 1.0);
    }
    const double taken[] = {2e-15, -1.0, 5e98};
    for (double f : taken) {
        SCOPED_TRACE(f);
        ref->setScaleFactors(OdGeScale3d(f, 1, 1));
        // The comparison is exact: a factor is stored as given, negative ones included.
        EXPECT_EQ(ref->scaleFactors().sx, f);
    }
}

}  // namespace
