/*
 * Answers 2-D curve queries by lifting the input to z = 0, asking the 3-D twin from curve3d() and
 * dropping z from the result. Changes go the same way through mutableCurve3d(), so a subclass that
 * keeps further state must override them, as the composite curve does. Area is the exception: it
 * is integrated here, from points and first derivatives of the twin. Offsets come back from the
 * twin as 3-D pieces and are rebuilt as 2-D segments and arcs.
 */
#include "kit/ge/GeCurve2d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeMatrix2d.h"
#include "kit/ge/GeMatrix3d.h"

namespace {

OdGePoint3d to3d(const OdGePoint2d& p) {
    return {p.x, p.y, 0.0};
}

// Nodes and weights of the seven-point Gauss-Legendre rule on [-1, 1]. The weights add up to 2,
// the width of that range, so a sum over them is scaled by half the width of the real one.
constexpr double kGaussX[7] = {-0.9491079123427585, -0.7415311855993945, -0.4058451513773972, 0.0,
                               0.4058451513773972,  0.7415311855993945,  0.9491079123427585};
constexpr double kGaussW[7] = {0.1294849661688697, 0.2797053914892766, 0.3818300505051189, 0.4179591836734694,
                               0.3818300505051189, 0.2797053914892766, 0.1294849661688697};

}  // namespace

std::unique_ptr<OdGeCurve2d> OdGeCurve2d::copyCurve() const {
    // Ownership passes from the entity pointer to the curve pointer without a second copy. The
    // cast relies on copy() of a curve returning a curve.
    return std::unique_ptr<OdGeCurve2d>(static_cast<OdGeCurve2d*>(copy().release()));
}

OdGePoint2d OdGeCurve2d::evalPoint(double param) const {
    return curve3d().evalPoint(param).convert2d();
}

OdGePoint2d OdGeCurve2d::evalPoint(double param, int numDeriv, OdGeVector2dArray& derivatives) const {
    OdGeVector3dArray d;
    const OdGePoint2d p = curve3d().evalPoint(param, numDeriv, d).convert2d();
    // Cleared only after the twin has answered; entry 0 is the first derivative, as the twin
    // delivers it.
    derivatives.clear();
    for (const OdGeVector3d& v : d) {
        derivatives.push_back(v.convert2d());
    }
    return p;
}

OdGeVector2d OdGeCurve2d::tangentAt(double param) const {
    return curve3d().tangentAt(param).convert2d();
}

double OdGeCurve2d::paramOf(const OdGePoint2d& p, const OdGeTol& tol) const {
    return curve3d().paramOf(to3d(p), tol);
}

OdGePoint2d OdGeCurve2d::closestPointTo(const OdGePoint2d& p, const OdGeTol& tol) const {
    return curve3d().closestPointTo(to3d(p), tol).convert2d();
}

double OdGeCurve2d::distanceTo(const OdGePoint2d& p, const OdGeTol& tol) const {
    return curve3d().distanceTo(to3d(p), tol);
}

bool OdGeCurve2d::isOn(const OdGePoint2d& p, const OdGeTol& tol) const {
    return curve3d().isOn(to3d(p), tol);
}

bool OdGeCurve2d::isOn(const OdGePoint2d& p, double& param, const OdGeTol& tol) const {
    return curve3d().isOn(to3d(p), param, tol);
}

double OdGeCurve2d::length(double fromParam, double toParam, double tol) const {
    return curve3d().length(fromParam, toParam, tol);
}

double OdGeCurve2d::length() const {
    return curve3d().length();
}

double OdGeCurve2d::paramAtLength(double datumParam, double len, bool posParamDir, double tol) const {
    return curve3d().paramAtLength(datumParam, len, posParamDir, tol);
}

// Reverses the twin in place, which is enough only where the twin holds the whole state of the
// curve.
OdGeCurve2d& OdGeCurve2d::reverseParam() {
    mutableCurve3d().reverseParam();
    return *this;
}

bool OdGeCurve2d::setInterval(const OdGeInterval& interval) {
    return mutableCurve3d().setInterval(interval);
}

bool OdGeCurve2d::hasStartPoint(OdGePoint2d& p) const {
    OdGePoint3d q;
    // When the twin has no start point, p is left untouched.
    if (!curve3d().hasStartPoint(q)) {
        return false;
    }
    p = q.convert2d();
    return true;
}

bool OdGeCurve2d::hasEndPoint(OdGePoint2d& p) const {
    OdGePoint3d q;
    if (!curve3d().hasEndPoint(q)) {
        return false;
    }
    p = q.convert2d();
    return true;
}

void OdGeCurve2d::getSamplePoints(int numSample, OdGePoint2dArray& points, OdGeDoubleArray* params) const {
    OdGePoint3dArray pts;
    // The twin shares this curve's parameters, so params can be filled directly without any
    // conversion.
    curve3d().getSamplePoints(numSample, pts, params);
    points.clear();
    for (const OdGePoint3d& p : pts) {
        points.push_back(p.convert2d());
    }
}

void OdGeCurve2d::getSamplePoints(double fromParam, double toParam, double approxEps,
                                  OdGePoint2dArray& points, OdGeDoubleArray* params) const {
    OdGePoint3dArray pts;
    curve3d().getSamplePoints(fromParam, toParam, approxEps, pts, params);
    points.clear();
    for (const OdGePoint3d& p : pts) {
        points.push_back(p.convert2d());
    }
}

OdGeExtents2d OdGeCurve2d::getGeomExtents() const {
    return curve3d().getGeomExtents().convert2d();
}

// Integrates along the curve with adaptive Gauss quadrature, then closes the loop with the chord.
// An unbounded curve returns false and leaves value alone; parameters outside the interval are
// clamped to it. The tolerance argument has no effect here, as accuracy is fixed by the refinement
// test below.
bool OdGeCurve2d::area(double startParam, double endParam, double& value, const OdGeTol&) const {
    const OdGeInterval iv = getInterval();
    if (!iv.isBounded()) {
        return false;
    }
    const double a = iv.clamp(std::min(startParam, endParam));
    const double b = iv.clamp(std::max(startParam, endParam));
    const OdGeCurve3d& c = curve3d();
    // Green's theorem: the loop's area is half the integral of x·dy − y·dx; the closing chord adds
    // half of end × start.
    const auto integrand = [&c](double t) {
        OdGeVector3d d;
        const OdGePoint3d p = c.evaluate(t, 1, &d);
        return 0.5 * (p.x * d.y - p.y * d.x);
    };
    const auto gauss = [&](double x0, double x1) {
        const double h = (x1 - x0) / 2.0;
        const double m = (x0 + x1) / 2.0;
        double s = 0.0;
        for (int i = 0; i < 7; ++i) {
            // Maps each node from [-1, 1] to [x0, x1]: m is the middle and h half the width.
            s += kGaussW[i] * integrand(m + h * kGaussX[i]);
        }
        return s * h;
    };
    // A stretch still to be checked: its ends, its one-step estimate, and how often it has been
    // halved.
    struct Piece {
        double x0, x1, whole;
        int depth;
    };
    std::vector<Piece> stack;
    // Starting from 64 equal stretches rather than one makes it less likely that a coarse and a
    // finer estimate agree by chance over a curve with many bends.
    constexpr int kPieces = 64;
    for (int i = 0; i < kPieces; ++i) {
        const double x0 = a + (b - a) * i / kPieces;
        const double x1 = a + (b - a) * (i + 1) / kPieces;
        stack.push_back({x0, x1, gauss(x0, x1), 0});
    }
    double total = 0.0;
    while (!stack.empty()) {
        const Piece piece = stack.back();
        stack.pop_back();
        const double mid = (piece.x0 + piece.x1) / 2.0;
        const double left = gauss(piece.x0, mid);
        const double right = gauss(mid, piece.x1);
        // The gap between one estimate over the stretch and two over its halves stands in for the
        // error.
        const double err = std::fabs(left + right - piece.whole);
        // A NaN error (a broken curve) must end the refinement, not feed it.
        if (piece.depth >= 30 || !(err > 1e-14 * std::max(1.0, std::fabs(left + right)))) {
            total += left + right;
        } else {
            // Each half takes along the estimate just computed, so it is not integrated again as a
            // whole.
            stack.push_back({piece.x0, mid, left, piece.depth + 1});
            stack.push_back({mid, piece.x1, right, piece.depth + 1});
        }
    }
    const OdGePoint2d s = evalPoint(a);
    const OdGePoint2d e = evalPoint(b);
    // For a counter-clockwise quarter of the unit circle from (1, 0) to (0, 1), the integral gives
    // about 0.785 and the chord adds 0.5 * (0 * 0 - 1 * 1) = -0.5, leaving about 0.285. On a
    // closed curve both ends coincide and this term vanishes.
    total += 0.5 * (e.x * s.y - s.x * e.y);
    // Integration ran from the lower to the higher parameter, so a reversed request only flips the
    // sign.
    value = startParam <= endParam ? total : -total;
    return true;
}

OdGeEntity2d& OdGeCurve2d::transformBy(const OdGeMatrix2d& m) {
    mutableCurve3d().transformBy(OdGeMatrix3d::fromMatrix2d(m));
    return *this;
}

bool OdGeCurve2d::getTrimmedOffset(double distance, OdGeCurve2dPtrArray& offsetCurveList,
                                   OdGe::OffsetCrvExtType extType, const OdGeTol& tol) const {
    // Emptied first, so a failed offset leaves no old curves in the list.
    offsetCurveList.clear();
    OdGeCurve3dPtrArray pieces;
    // The Z axis as plane normal is what fixes which side a positive distance moves to.
    if (!curve3d().getTrimmedOffset(distance, OdGeVector3d::kZAxis, pieces, extType, tol)) {
        return false;
    }
    for (const OdGeCurve3dPtr& c : pieces) {
        if (c->type() == OdGe::kLineSeg3d) {
            const auto& seg = static_cast<const OdGeLineSeg3d&>(*c);
            offsetCurveList.push_back(
                std::make_shared<OdGeLineSeg2d>(seg.startPoint().convert2d(), seg.endPoint().convert2d()));
        } else {
            // Whatever is not a line segment is taken to be a circular arc, so the twin's offset
            // may yield only these two kinds. Another kind would need its own branch before this
            // one.
            const auto& arc = static_cast<const OdGeCircArc3d&>(*c);
            // A 2-D arc has no normal, so an arc about a downward normal is passed on with the
            // last flag set. Without it, a clockwise arc would come back running the other way.
            offsetCurveList.push_back(std::make_shared<OdGeCircArc2d>(
                arc.center().convert2d(), arc.radius(), arc.startAng(), arc.endAng(),
                arc.refVec().convert2d(), arc.normal().z < 0.0));
        }
    }
    return true;
}
