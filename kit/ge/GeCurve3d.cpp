/*
 * Numeric defaults for a parametric 3-D curve, built on the two pure virtuals getInterval and
 * evaluate. Searches start from a finite working range, take evenly spaced samples over it, and
 * then refine between neighbouring samples by Newton steps or bisection. Arc length comes from
 * adaptive quadrature of the speed, and the inverse query, parameter at a length, calls that
 * length repeatedly inside a bracket. Nothing is cached between calls, so a query costs many
 * evaluations each time, and an override of evaluate, getInterval or sampleHint changes the
 * results of the methods that use it.
 */
#include "kit/ge/GeCurve3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GePlane.h"

namespace {

// Most points an adaptive sampling produces.
constexpr size_t kMaxSamplePoints = 1000000;

// Unbounded curves are worked on over this range by the numeric defaults.
constexpr double kFarParam = 1e10;

// 7-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kGaussX[7] = {-0.9491079123427585, -0.7415311855993945, -0.4058451513773972, 0.0,
                               0.4058451513773972,  0.7415311855993945,  0.9491079123427585};
// Each weight belongs to the node at the same index. The weights add up to 2, the width of [-1,
// 1], which is why lengthByQuadrature multiplies its sum by half the piece width.
constexpr double kGaussW[7] = {0.1294849661688697, 0.2797053914892766, 0.3818300505051189, 0.4179591836734694,
                               0.3818300505051189, 0.2797053914892766, 0.1294849661688697};

}  // namespace

// The cast relies on copy() of a curve yielding a curve. Ownership passes from the released
// pointer straight to the returned one.
std::unique_ptr<OdGeCurve3d> OdGeCurve3d::copyCurve() const {
    return std::unique_ptr<OdGeCurve3d>(static_cast<OdGeCurve3d*>(copy().release()));
}

// The array is sized and zeroed first because evaluate writes through a bare pointer and cannot
// grow it. Earlier contents are lost.
OdGePoint3d OdGeCurve3d::evalPoint(double param, int numDeriv, OdGeVector3dArray& derivatives) const {
    derivatives.assign(static_cast<size_t>(std::max(0, numDeriv)), OdGeVector3d());
    return evaluate(param, numDeriv, derivatives.data());
}

// Both derivatives are fetched at once, so the fallback needs no second evaluation. For C(t) =
// (t², t³) at t = 0 the first derivative is zero and the second is (2, 0), the direction in which
// the curve leaves the cusp.
OdGeVector3d OdGeCurve3d::tangentAt(double param) const {
    OdGeVector3d d[2];
    evaluate(param, 2, d);
    if (!d[0].isZeroLength(OdGeContext::gZeroTol)) {
        return d[0].normal(OdGeContext::gZeroTol);
    }
    // A stationary point (cusp or degenerate piece): the second derivative gives the direction of travel.
    return d[1].normal(OdGeContext::gZeroTol);
}

// Only an open side is replaced: a ray starting at 0 gives [0, 1e10]. Callers can therefore sample
// and divide the range without meeting infinities.
OdGeInterval OdGeCurve3d::workingInterval() const {
    const OdGeInterval iv = getInterval();
    const double lo = iv.isBoundedBelow() ? iv.lowerBound() : -kFarParam;
    const double hi = iv.isBoundedAbove() ? iv.upperBound() : kFarParam;
    return OdGeInterval(lo, hi);
}

// Newton iteration on half the derivative of the squared distance. Requires lo <= hi, as
// std::clamp does, and the result stays in [lo, hi]. It finds a nearby local minimum, so the
// choice of guess decides which one.
double OdGeCurve3d::refineClosest(const OdGePoint3d& p, double guess, double lo, double hi) const {
    double t = std::clamp(guess, lo, hi);
    const double span = hi - lo;
    for (int iter = 0; iter < 60; ++iter) {
        OdGeVector3d d[2];
        const OdGePoint3d c = evaluate(t, 2, d);
        const OdGeVector3d diff = c - p;
        // Zero where the line to p is perpendicular to the tangent; positive when moving forwards
        // increases the distance.
        const double f = diff.dotProduct(d[0]);
        double fp = d[0].dotProduct(d[0]) + diff.dotProduct(d[1]);
        // Where the squared distance curves downwards, a Newton step would head for a maximum. On
        // a unit circle with p = (2, 0) and t = 2.094, f is 1.732 and fp is -1, which would move t
        // away from the answer 0. Dividing by the squared speed, 1, makes t decrease instead.
        if (fp <= 0.0) {
            // Away from the minimum's basin: fall back to a gradient step.
            fp = d[0].dotProduct(d[0]);
        }
        // Still zero after the fallback means the curve is stationary here. There is no slope to
        // follow, so the current t is kept rather than dividing by zero.
        if (fp <= 0.0) {
            break;
        }
        double step = f / fp;
        // Never jump further than a tenth of the range at once, to stay near the sampled guess.
        step = std::clamp(step, -0.1 * span, 0.1 * span);
        // When the nearest point is an end of the range, the clamp pins next to that end, the
        // change becomes zero and the loop stops there.
        const double next = std::clamp(t - step, lo, hi);
        if (std::fabs(next - t) <= 1e-15 * std::max(1.0, std::fabs(t))) {
            t = next;
            break;
        }
        t = next;
    }
    return t;
}

// The samples give brackets and refineClosest works within them; the smallest resulting distance
// wins. Equal distances keep the first one found, as the comparison is strict.
double OdGeCurve3d::paramOf(const OdGePoint3d& p, const OdGeTol&) const {
    const OdGeInterval iv = workingInterval();
    const double lo = iv.lowerBound();
    const double hi = iv.upperBound();
    OdGeDoubleArray params;
    OdGePoint3dArray points;
    // With the default hint of 32 this gives 129 samples. A dip in the distance that falls between
    // two samples can only be found if a neighbouring sample is a local minimum.
    getSamplePoints(std::max(8, sampleHint() * 4) + 1, points, &params);
    // Where a spline may turn a corner (knots repeated to its degree): Newton steps cannot cross those,
    // so each sampled bracket is refined piece by piece between them.
    std::vector<double> corners;
    if (type() == OdGe::kNurbCurve3d) {
        const auto& nurb = static_cast<const OdGeNurbCurve3d&>(*this);
        // A repeated knot shows up once per repetition; comparing with the last entry keeps a
        // single copy and leaves the list in increasing order.
        for (int i = 0; i < nurb.numKnots(); ++i)
            if (nurb.knots().multiplicityAt(i) >= nurb.degree() && (corners.empty() || nurb.knotAt(i) > corners.back()))
                corners.push_back(nurb.knotAt(i));
    }
    // Refine from every local minimum of the sampled distance, keep the best.
    double bestT = lo;
    double bestD = std::numeric_limits<double>::infinity();
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const double di = points[i].distanceTo(p);
        // Ties count as minima, so a flat stretch of equal distances is not passed over. The first
        // and last samples are compared with their one neighbour.
        const bool localMin = (i == 0 || di <= points[i - 1].distanceTo(p)) &&
                              (i + 1 == n || di <= points[i + 1].distanceTo(p));
        if (!localMin) {
            continue;
        }
        // The bracket reaches to both neighbouring samples, since the true minimum may lie on
        // either side of this one.
        const double a = i == 0 ? lo : params[i - 1];
        const double b = i + 1 == n ? hi : params[i + 1];
        std::vector<double> cuts{a};
        for (double c : corners)
            if (c > a && c < b)
                cuts.push_back(c);
        cuts.push_back(b);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const bool inside = params[i] > cuts[k] && params[i] < cuts[k + 1];
            // The sample is the best start for the piece holding it; other pieces start in their
            // middle. With a bracket [0, 2], sample 1 and a corner at 1.5, the starts are 1 and
            // 1.75. An uncut bracket uses the sample even when it sits on the bracket's end, as
            // the first and last samples do.
            const double start = inside || cuts.size() == 2 ? params[i] : (cuts[k] + cuts[k + 1]) / 2;
            const double t = refineClosest(p, start, cuts[k], cuts[k + 1]);
            const double d = evalPoint(t).distanceTo(p);
            if (d < bestD) {
                bestD = d;
                bestT = t;
            }
        }
    }
    return bestT;
}

OdGePoint3d OdGeCurve3d::closestPointTo(const OdGePoint3d& p, const OdGeTol& tol) const {
    return evalPoint(paramOf(p, tol));
}

double OdGeCurve3d::distanceTo(const OdGePoint3d& p, const OdGeTol& tol) const {
    return closestPointTo(p, tol).distanceTo(p);
}

bool OdGeCurve3d::isOn(const OdGePoint3d& p, const OdGeTol& tol) const {
    double param;
    return isOn(p, param, tol);
}

// Leaves param untouched when the point is off the curve. The tolerance is a distance in space,
// not a parameter difference.
bool OdGeCurve3d::isOn(const OdGePoint3d& p, double& param, const OdGeTol& tol) const {
    const double t = paramOf(p, tol);
    if (evalPoint(t).distanceTo(p) > tol.equalPoint()) {
        return false;
    }
    param = t;
    return true;
}

// Sorting the bounds makes the result non-negative either way round, which paramAtLength needs
// when it walks backwards.
double OdGeCurve3d::length(double fromParam, double toParam, double tol) const {
    return lengthByQuadrature(std::min(fromParam, toParam), std::max(fromParam, toParam), tol, sampleHint());
}

double OdGeCurve3d::lengthByQuadrature(double a, double b, double tol, int pieceCount) const {
    // Written as a negation so that a NaN bound also ends here with zero.
    if (!(b > a)) {
        return 0.0;
    }
    const auto speed = [this](double t) {
        OdGeVector3d d;
        evaluate(t, 1, &d);
        return d.length();
    };
    const auto gauss = [&](double x0, double x1) {
        const double h = (x1 - x0) / 2.0;
        const double m = (x0 + x1) / 2.0;
        double s = 0.0;
        for (int i = 0; i < 7; ++i) {
            s += kGaussW[i] * speed(m + h * kGaussX[i]);
        }
        return s * h;
    };
    // Adaptive: split a piece until its estimate agrees with the sum of its halves.
    struct Piece {
        double x0, x1, whole;
        int depth;
    };
    // The floor keeps a zero tolerance from asking for more agreement than doubles can give, which
    // would drive the pieces to the depth limit.
    const double relTol = std::max(tol, 1e-15);
    const int pieces = std::max(1, pieceCount);
    std::vector<Piece> stack;
    for (int i = 0; i < pieces; ++i) {
        // Both bounds are computed from a rather than accumulated, so neighbouring pieces share
        // exactly the same boundary and leave no gap.
        const double x0 = a + (b - a) * i / pieces;
        const double x1 = a + (b - a) * (i + 1) / pieces;
        stack.push_back({x0, x1, gauss(x0, x1), 0});
    }
    double total = 0.0;
    // Each piece carries the estimate already made for it, so only its two halves are integrated
    // here, at 14 evaluations a round.
    while (!stack.empty()) {
        const Piece piece = stack.back();
        stack.pop_back();
        const double mid = (piece.x0 + piece.x1) / 2.0;
        const double left = gauss(piece.x0, mid);
        const double right = gauss(mid, piece.x1);
        const double err = std::fabs(left + right - piece.whole);
        // A NaN error (a broken curve) must end the refinement, not feed it.
        if (piece.depth >= 40 || !(err > relTol * std::max(std::fabs(left + right), 1e-300))) {
            total += left + right;
        } else {
            // A half's estimate becomes its own whole in the next round. The error is judged
            // relative to each piece's own length, so short pieces are held to the same relative
            // accuracy.
            stack.push_back({piece.x0, mid, left, piece.depth + 1});
            stack.push_back({mid, piece.x1, right, piece.depth + 1});
        }
    }
    return total;
}

double OdGeCurve3d::length() const {
    const OdGeInterval iv = getInterval();
    // Checked on the true interval: the working range would give an unbounded curve a finite
    // length.
    if (!iv.isBounded()) {
        return std::numeric_limits<double>::infinity();
    }
    return length(iv.lowerBound(), iv.upperBound());
}

double OdGeCurve3d::paramAtLength(double datumParam, double len, bool posParamDir, double tol) const {
    const OdGeInterval iv = workingInterval();
    const double end = posParamDir ? iv.upperBound() : iv.lowerBound();
    // Direction comes from posParamDir alone; a negative length does not walk the other way.
    if (len <= 0.0) {
        return datumParam;
    }
    const double total = length(datumParam, end, tol);
    // Lengths past the end stop at the end. This also covers a datum already at the end, where
    // total is 0, so the division below has a non-zero divisor.
    if (len >= total) {
        return end;
    }
    // Newton on s(t) - len with the speed as derivative, kept inside a shrinking bracket.
    double lo = std::min(datumParam, end);
    double hi = std::max(datumParam, end);
    const double sign = posParamDir ? 1.0 : -1.0;
    // First guess as if the speed were constant: from 0 towards 10 with total 20 and len 5, t
    // starts at 2.5.
    double t = datumParam + sign * (len / total) * std::fabs(end - datumParam);
    for (int iter = 0; iter < 100; ++iter) {
        const double s = length(datumParam, t, tol) - len;
        if (std::fabs(s) <= tol * std::max(1.0, len)) {
            break;
        }
        // s grows as t moves away from the datum.
        if ((s > 0.0) == posParamDir) {
            // The answer lies below t after overshooting forwards, and also after falling short
            // backwards, where t still has to decrease.
            hi = t;
        } else {
            lo = t;
        }
        OdGeVector3d d;
        evaluate(t, 1, &d);
        const double speed = d.length();
        double next = speed > 0.0 ? t - sign * s / speed : (lo + hi) / 2.0;
        // A step out of the bracket, or a NaN, is replaced by bisection, so progress does not
        // depend on the speed being well behaved.
        if (!(next > lo && next < hi)) {
            next = (lo + hi) / 2.0;
        }
        if (std::fabs(next - t) <= 1e-16 * std::max(1.0, std::fabs(t))) {
            t = next;
            break;
        }
        t = next;
    }
    return t;
}

// Compares positions only: a teardrop whose ends meet at an angle is closed. The bounded test
// comes first so that infinite parameters are not evaluated.
bool OdGeCurve3d::isClosed(const OdGeTol& tol) const {
    const OdGeInterval iv = getInterval();
    return iv.isBounded() && evalPoint(iv.lowerBound()).isEqualTo(evalPoint(iv.upperBound()), tol);
}

bool OdGeCurve3d::isPeriodic(double& period) const {
    period = 0.0;
    return false;
}

bool OdGeCurve3d::isLinear(const OdGeTol& tol) const {
    OdGePoint3dArray points;
    getSamplePoints(std::max(17, sampleHint() + 1), points);
    const OdGePoint3d a = points.front();
    OdGePoint3d b = points.back();
    // With coinciding ends the chord has no direction, so the farthest sample supplies it. A curve
    // that runs out and back along one segment is thus still linear.
    if (a.isEqualTo(b, tol)) {
        const auto far = std::max_element(
            points.begin(), points.end(),
            [&](const OdGePoint3d& p, const OdGePoint3d& q) { return p.distanceTo(a) < q.distanceTo(a); });
        b = *far;
    }
    const OdGeVector3d dir = (b - a).normal();
    // All samples coincide, so there is no line to speak of. isPlanar, by contrast, accepts such a
    // curve.
    if (dir.isZeroLength()) {
        return false;
    }
    for (const OdGePoint3d& p : points) {
        // The cross product with a unit vector is the distance from the line: (3, 0.5, 0) against
        // the x direction gives 0.5.
        if ((p - a).crossProduct(dir).length() > tol.equalPoint()) {
            return false;
        }
    }
    return true;
}

// Judged on at least 33 samples. The plane is overwritten even when the result is false.
bool OdGeCurve3d::isPlanar(OdGePlane& plane, const OdGeTol& tol) const {
    OdGePoint3dArray points;
    getSamplePoints(std::max(33, sampleHint() * 2 + 1), points);
    const OdGePoint3d origin = points.front();
    // The normal from the widest triangle that the sample points span.
    const auto far =
        std::max_element(points.begin(), points.end(), [&](const OdGePoint3d& p, const OdGePoint3d& q) {
            return p.distanceTo(origin) < q.distanceTo(origin);
        });
    const OdGeVector3d axis = *far - origin;
    OdGeVector3d best;
    for (const OdGePoint3d& p : points) {
        const OdGeVector3d n = axis.crossProduct(p - origin);
        if (n.length() > best.length()) {
            best = n;
        }
    }
    // The cross product's length is the axis length times the point's offset from the axis: 100
    // times 0.02 gives 2. Scaling the tolerance by the axis length therefore compares the offset
    // itself, with the factor held at 1 for short axes.
    if (best.length() <= tol.equalPoint() * std::max(1.0, axis.length())) {
        // A straight (or point-like) curve lies in every plane through it.
        const OdGeVector3d normal = axis.isZeroLength() ? OdGeVector3d::kZAxis : axis.perpVector();
        plane.set(origin, normal);
        return true;
    }
    plane.set(origin, best);
    for (const OdGePoint3d& p : points) {
        if (!plane.isOn(p, tol)) {
            return false;
        }
    }
    return true;
}

// The default refuses every trim, which makes getSplitCurves return empty pieces for such a curve.
bool OdGeCurve3d::setInterval(const OdGeInterval&) {
    return false;
}

// Both outputs are cleared before the curve is read, so neither may own this curve. A parameter
// outside the interval leaves both empty.
void OdGeCurve3d::getSplitCurves(double param, std::unique_ptr<OdGeCurve3d>& piece1,
                                 std::unique_ptr<OdGeCurve3d>& piece2) const {
    piece1.reset();
    piece2.reset();
    const OdGeInterval iv = getInterval();
    if (!iv.contains(param)) {
        return;
    }
    const double t = iv.clamp(param);
    // A piece is made only if it is longer than the interval's tolerance. Splitting [0, 10] at 4
    // gives [0, 4] and [4, 10]; splitting at 0 gives only the second piece.
    if (!iv.isBoundedBelow() || t > iv.lowerBound() + iv.tolerance()) {
        piece1 = copyCurve();
        OdGeInterval first = iv;
        first.setUpper(t);
        // A refused trim drops the copy, since an untrimmed curve would pass for a valid piece.
        if (!piece1->setInterval(first)) {
            piece1.reset();
        }
    }
    if (!iv.isBoundedAbove() || t < iv.upperBound() - iv.tolerance()) {
        piece2 = copyCurve();
        OdGeInterval second = iv;
        second.setLower(t);
        if (!piece2->setInterval(second)) {
            piece2.reset();
        }
    }
}

// Unlike startPoint, this looks at the true interval: an open side returns false and leaves p
// alone, where startPoint returns the point at the far working parameter.
bool OdGeCurve3d::hasStartPoint(OdGePoint3d& p) const {
    const OdGeInterval iv = getInterval();
    if (!iv.isBoundedBelow()) {
        return false;
    }
    p = evalPoint(iv.lowerBound());
    return true;
}

bool OdGeCurve3d::hasEndPoint(OdGePoint3d& p) const {
    const OdGeInterval iv = getInterval();
    if (!iv.isBoundedAbove()) {
        return false;
    }
    p = evalPoint(iv.upperBound());
    return true;
}

OdGePoint3d OdGeCurve3d::startPoint() const {
    return evalPoint(workingInterval().lowerBound());
}

OdGePoint3d OdGeCurve3d::endPoint() const {
    return evalPoint(workingInterval().upperBound());
}

void OdGeCurve3d::getSamplePoints(int numSample, OdGePoint3dArray& points, OdGeDoubleArray* params) const {
    const OdGeInterval iv = workingInterval();
    const int n = std::max(2, numSample);
    points.clear();
    if (params != nullptr) {
        params->clear();
    }
    for (int i = 0; i < n; ++i) {
        // The last sample takes the upper bound itself, so rounding cannot make it miss the end.
        // Five samples on [0, 10] fall at 0, 2.5, 5, 7.5 and 10.
        const double t = i + 1 == n ? iv.upperBound() : iv.lowerBound() + iv.length() * i / (n - 1);
        points.push_back(evalPoint(t));
        if (params != nullptr) {
            params->push_back(t);
        }
    }
}

void OdGeCurve3d::getSamplePoints(double fromParam, double toParam, double approxEps,
                                  OdGePoint3dArray& points, OdGeDoubleArray* params) const {
    points.clear();
    if (params != nullptr) {
        params->clear();
    }
    const double eps = std::max(approxEps, 1e-12);
    const int pieces = std::max(1, sampleHint());
    const auto emit = [&](double t, const OdGePoint3d& p) {
        points.push_back(p);
        if (params != nullptr) {
            params->push_back(t);
        }
    };
    // Split each piece while a quarter or middle point strays from the chord by more than eps.
    struct Span {
        double t0, t1;
        OdGePoint3d p0, p1;
        int depth;
    };
    // Only the very first point is emitted here. Afterwards each accepted span emits its end
    // alone, so shared points appear once and params stays in step with points.
    emit(fromParam, evalPoint(fromParam));
    for (int i = 0; i < pieces; ++i) {
        const double a = fromParam + (toParam - fromParam) * i / pieces;
        const double b = i + 1 == pieces ? toParam : fromParam + (toParam - fromParam) * (i + 1) / pieces;
        std::vector<Span> stack{{a, b, evalPoint(a), evalPoint(b), 0}};
        while (!stack.empty()) {
            const Span s = stack.back();
            stack.pop_back();
            const double tm = (s.t0 + s.t1) / 2.0;
            const OdGePoint3d pm = evalPoint(tm);
            const OdGeVector3d chord = s.p1 - s.p0;
            const auto deviation = [&](const OdGePoint3d& q) {
                // A span whose ends coincide, such as a full loop, has no chord line, so the
                // distance from its start is measured instead.
                const double len = chord.length();
                return len > 0.0 ? (q - s.p0).crossProduct(chord).length() / len : q.distanceTo(s.p0);
            };
            // The middle alone would miss an S shape. For y = x³ from -1 to 1 the middle lies on
            // the chord, but the quarter point (-0.5, -0.125) is about 0.265 away.
            const double dev = std::max({deviation(pm), deviation(evalPoint((s.t0 + tm) / 2.0)),
                                         deviation(evalPoint((tm + s.t1) / 2.0))});
            // Stop on NaN too, and once the point budget is spent (a tiny eps on a huge curve).
            if (!(dev > eps) || s.depth >= 24 || points.size() >= kMaxSamplePoints) {
                // Spans left when the budget runs out still give their ends, so the points go all
                // the way to toParam.
                emit(s.t1, s.p1);
            } else {
                // Right half pushed first so the left half is emitted first.
                stack.push_back({tm, s.t1, pm, s.p1, s.depth + 1});
                stack.push_back({s.t0, tm, s.p0, pm, s.depth + 1});
            }
        }
    }
}

OdGeExtents3d OdGeCurve3d::getGeomExtents() const {
    const OdGeInterval iv = workingInterval();
    OdGeExtents3d ext;
    OdGeDoubleArray params;
    OdGePoint3dArray points;
    getSamplePoints(std::max(64, sampleHint() * 8) + 1, points, &params);
    ext.addPoints(points);
    // Extremes of each coordinate lie where its derivative changes sign: bracket and bisect.
    for (unsigned axis = 0; axis < 3; ++axis) {
        double prevT = params.front();
        OdGeVector3d d;
        evaluate(prevT, 1, &d);
        double prevD = d[axis];
        for (size_t i = 1; i < params.size(); ++i) {
            evaluate(params[i], 1, &d);
            const double curD = d[axis];
            // A derivative of exactly zero at a sample needs no search, because that sample is
            // already in the box.
            if ((prevD < 0.0) != (curD < 0.0) && prevD != 0.0 && curD != 0.0) {
                double a = prevT;
                double b = params[i];
                double fa = prevD;
                for (int k = 0; k < 80 && b - a > 1e-15 * std::max(1.0, std::fabs(a)); ++k) {
                    const double m = (a + b) / 2.0;
                    evaluate(m, 1, &d);
                    // The bracket keeps opposite signs at its ends: a moves while the sign matches
                    // its own, otherwise b does. At most 80 halvings are made.
                    if ((d[axis] < 0.0) == (fa < 0.0)) {
                        a = m;
                        fa = d[axis];
                    } else {
                        b = m;
                    }
                }
                ext.addPoint(evalPoint(iv.clamp((a + b) / 2.0)));
            }
            prevT = params[i];
            prevD = curD;
        }
    }
    return ext;
}

OdGeBoundBlock3d OdGeCurve3d::orthoBoundBlock() const {
    const OdGeExtents3d ext = getGeomExtents();
    return OdGeBoundBlock3d(ext.minPoint(), ext.maxPoint());
}

std::unique_ptr<OdGeCurve3d> OdGeCurve3d::orthoProject(const OdGePlane& plane) const {
    return project(plane, plane.normal());
}

std::unique_ptr<OdGeCurve3d> OdGeCurve3d::project(const OdGePlane& plane, const OdGeVector3d& dir) const {
    const OdGeMatrix3d m = OdGeMatrix3d::projection(plane, dir);
    if (type() == OdGe::kCircArc3d) {
        // A circle keeps its shape only when its plane is parallel to the target plane.
        const auto& arc = static_cast<const OdGeCircArc3d&>(*this);
        // A parallel circle falls through to the plain copy below. A tilted one must become an
        // ellipse before the transform, since a circular arc cannot hold the squashed shape.
        if (!arc.normal().isParallelTo(plane.normal())) {
            auto ellipse = std::make_unique<OdGeEllipArc3d>(arc);
            ellipse->transformBy(m);
            return ellipse;
        }
    }
    if (type() == OdGe::kCompositeCrv3d) {
        const auto& comp = static_cast<const OdGeCompositeCurve3d&>(*this);
        OdGeCurve3dPtrArray pieces;
        // Each piece is projected by its own call, so a tilted arc inside a chain turns into an
        // ellipse while its neighbouring segments stay segments.
        for (const OdGeCurve3dPtr& c : comp.curveList()) {
            pieces.push_back(OdGeCurve3dPtr(c->project(plane, dir)));
        }
        return std::make_unique<OdGeCompositeCurve3d>(pieces);
    }
    // The transform is applied to a copy, so this curve stays unchanged.
    std::unique_ptr<OdGeCurve3d> result = copyCurve();
    result->transformBy(m);
    return result;
}
