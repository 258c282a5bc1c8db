/*
 * Finds where two curves meet, as isolated points and as shared stretches. A set call copies its
 * inputs and runs compute, which passes the copies to solve; that splits composites into pieces
 * and picks a solver by curve type. The solvers gather into a Result, with addPoint removing most
 * duplicates on the way. compute then drops points inside overlaps, applies the parameter ranges
 * and stores the lists that the getters read by index. The ranges play no part in the solving;
 * they only filter what it found.
 */
#include "kit/ge/GeCurveCurveInt3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeLinearEnt3d.h"

namespace {

using IntPoint = OdGeCurveCurveInt3d::IntPoint;
using Overlap = OdGeCurveCurveInt3d::Overlap;

// Gathers what a solver finds, before the parameter ranges are applied. param1 and range1 belong
// to the first curve given to solve, param2 and range2 to the second, and a solver that swaps its
// arguments must still keep to that.
struct Result {
    std::vector<IntPoint> points;
    std::vector<Overlap> overlaps;
};

// Tangents closer than this (sine of the angle) count as touching.
constexpr double kTangentSine = 1e-7;

// For unit tangents the cross product's length is the sine of the angle between them. It ignores
// their sense, so curves that run in opposite directions through the contact count as touching
// too.
bool tangentialAt(const OdGeCurve3d& a, double s, const OdGeCurve3d& b, double t) {
    const OdGeVector3d ta = a.tangentAt(s);
    const OdGeVector3d tb = b.tangentAt(t);
    // A vanishing tangent gives no direction to compare, so such a contact is reported as a
    // crossing.
    if (ta.isZeroLength(OdGeContext::gZeroTol) || tb.isZeroLength(OdGeContext::gZeroTol)) {
        return false;
    }
    return ta.crossProduct(tb).length() <= kTangentSine;
}

// tangentMerge: where the curves touch, every point within it of an earlier touching point is the same
// contact (numerically a touch is only known to about the square root of the tolerance along the curves).
void addPoint(Result& r, const OdGeCurve3d& a, double s, const OdGeCurve3d& b, double t, const OdGeTol& tol,
              int tangential = -1, double tangentMerge = 0.0) {
    const OdGePoint3d pa = a.evalPoint(s);
    const OdGePoint3d pb = b.evalPoint(t);
    // The two evaluated points may differ by up to the tolerance; the midpoint favours neither
    // curve.
    const OdGePoint3d p = pa + (pb - pa) * 0.5;
    // -1 asks for the tangent test here; 0 or 1 is the answer of a caller that already knows it.
    const bool touching = tangential < 0 ? tangentialAt(a, s, b, t) : tangential != 0;
    for (const IntPoint& q : r.points) {
        // The wide radius needs both points to be touches, so a crossing near a touch keeps its
        // own entry. The first point stored wins and later ones are discarded. With an equalPoint
        // of 1e-10 and a tangentMerge of 1e-3, two touches 5e-4 apart become one, while two
        // crossings that far apart both stay.
        const double merge = (touching && q.tangential) ? std::max(tangentMerge, 1e-9) : 1e-9;
        if (q.point.distanceTo(p) <= std::max(tol.equalPoint() * 10.0, merge)) {
            return;
        }
    }
    IntPoint ip;
    ip.point = p;
    ip.param1 = s;
    ip.param2 = t;
    ip.tangential = touching;
    r.points.push_back(ip);
}

// Points lying inside an overlap are part of it, not separate intersections.
void dropPointsInOverlaps(Result& r, const OdGeTol& tol) {
    // The slack keeps points at the very ends of an overlap. For an overlap over 2 to 5, a point
    // at 3 goes, while points at 2 and 5 stay. Only the first curve's parameter is compared.
    const double slack = std::max(tol.equalPoint(), 1e-12);
    r.points.erase(std::remove_if(r.points.begin(), r.points.end(),
                                  [&](const IntPoint& p) {
                                      return std::any_of(
                                          r.overlaps.begin(), r.overlaps.end(), [&](const Overlap& o) {
                                              return p.param1 > o.range1.lowerBound() + slack &&
                                                     p.param1 < o.range1.upperBound() - slack;
                                          });
                                  }),
                   r.points.end());
}

void solveLinearLinear(const OdGeLinearEnt3d& a, const OdGeLinearEnt3d& b, const OdGeTol& tol, Result& r) {
    // This branch returns on its own: collinear entities share a stretch, an end point or nothing,
    // and the single-point intersection below doesn't apply to them.
    if (a.isColinearTo(b, tol)) {
        std::unique_ptr<OdGeLinearEnt3d> common;
        if (a.overlap(b, common, tol)) {
            const OdGeInterval iv = common->getInterval();
            // An unbounded side has no end to evaluate, so -1 or 1 serves as a sample position
            // there.
            const double lo = iv.isBoundedBelow() ? iv.lowerBound() : -1.0;
            const double hi = iv.isBoundedAbove() ? iv.upperBound() : 1.0;
            const OdGePoint3d p0 = common->evalPoint(lo);
            const OdGePoint3d p1 = common->evalPoint(hi);
            Overlap o;
            const auto rangeOn = [](const OdGeLinearEnt3d& c, const OdGeLinearEnt3d& piece,
                                    const OdGePoint3d& q0, const OdGePoint3d& q1) {
                const OdGeInterval cv = c.getInterval();
                const OdGeInterval pv = piece.getInterval();
                double t0 = c.paramOf(q0);
                double t1 = c.paramOf(q1);
                // The entity may run against the common piece, so the parameters are put in order:
                // ends at 7 and 3 give the range 3 to 7.
                OdGeInterval out(std::min(t0, t1), std::max(t0, t1));
                // An unbounded common part reaches as far as the entity does.
                const bool dirSame = c.direction().dotProduct(piece.direction()) > 0.0;
                if (!pv.isBoundedAbove()) {
                    dirSame ? (cv.isBoundedAbove() ? out.setUpper(cv.upperBound())
                                                   : out.set(false, out.lowerBound()))
                            : (cv.isBoundedBelow() ? out.setLower(cv.lowerBound())
                                                   : out.set(true, out.upperBound()));
                }
                if (!pv.isBoundedBelow()) {
                    dirSame ? (cv.isBoundedBelow() ? out.setLower(cv.lowerBound())
                                                   : out.set(true, out.upperBound()))
                            : (cv.isBoundedAbove() ? out.setUpper(cv.upperBound())
                                                   : out.set(false, out.lowerBound()));
                }
                return out;
            };
            o.range1 = rangeOn(a, *common, p0, p1);
            o.range2 = rangeOn(b, *common, p0, p1);
            r.overlaps.push_back(o);
            return;
        }
        // Collinear without a common range: they may still touch end to end.
        for (const OdGeLinearEnt3d* c : {&a, &b}) {
            // Ends of both entities are tried against the other one. A shared end is therefore
            // found twice, and addPoint keeps the first.
            OdGePoint3d ends[2];
            const bool has[2] = {c->hasStartPoint(ends[0]), c->hasEndPoint(ends[1])};
            const OdGeLinearEnt3d& other = c == &a ? b : a;
            for (int k = 0; k < 2; ++k) {
                if (has[k] && other.isOn(ends[k], tol)) {
                    addPoint(r, a, a.paramOf(ends[k]), b, b.paramOf(ends[k]), tol, 1);
                }
            }
        }
        return;
    }
    OdGePoint3d p;
    if (a.intersectWith(b, p, tol)) {
        // Collinear pairs were handled above, so this meeting is passed as a crossing without a
        // tangent test.
        addPoint(r, a, a.paramOf(p), b, b.paramOf(p), tol, 0);
    }
}

// The arc always does the intersecting, whichever curve came first. arcFirst puts the parameters
// back in the caller's order, so that param1 still belongs to the caller's first curve.
void solveArcLinear(const OdGeCircArc3d& arc, const OdGeLinearEnt3d& line, const OdGeTol& tol, bool arcFirst,
                    Result& r) {
    int n = 0;
    OdGePoint3d q[2];
    if (!arc.intersectWith(line, n, q[0], q[1], tol)) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double ta = arc.paramOf(q[i]);
        const double tl = line.paramOf(q[i]);
        if (arcFirst) {
            addPoint(r, arc, ta, line, tl, tol);
        } else {
            addPoint(r, line, tl, arc, ta, tol);
        }
    }
}

void solveArcArc(const OdGeCircArc3d& a, const OdGeCircArc3d& b, const OdGeTol& tol, Result& r) {
    // Normals may be parallel or opposite, since arcs of opposite sense can still share one
    // circle. Arcs that fail this test go to the ordinary intersection, which yields at most two
    // points.
    const bool sameCircle = a.center().isEqualTo(b.center(), tol) &&
                            std::fabs(a.radius() - b.radius()) <= tol.equalPoint() &&
                            a.normal().isParallelTo(b.normal(), tol);
    if (!sameCircle) {
        int n = 0;
        OdGePoint3d q[2];
        if (a.intersectWith(b, n, q[0], q[1], tol)) {
            for (int i = 0; i < n; ++i) {
                addPoint(r, a, a.paramOf(q[i]), b, b.paramOf(q[i]), tol);
            }
        }
        return;
    }
    // Same circle: intersect the angular ranges, measured in a's frame.
    const bool codirectional = a.normal().dotProduct(b.normal()) > 0.0;
    const double s1 = a.startAng();
    const double w1 = a.sweepAngle();
    // With opposite normals b runs backwards as seen from a, so its end point is where its range
    // begins in a's sense of rotation.
    const double s2 = a.angleOf(codirectional ? b.startPoint() : b.endPoint());
    const double w2 = b.sweepAngle();
    // fmod keeps the sign of its first argument, so a negative result is lifted by a full turn.
    // With s1 = 3 and s2 = 1 it gives -2, and rel becomes about 4.28.
    double rel = std::fmod(s2 - s1, Oda2PI);
    if (rel < 0.0) {
        rel += Oda2PI;
    }
    // Turns the length tolerance into an angle: 0.001 on a radius of 10 is 0.0001 radians.
    const double slack = a.radius() > 0.0 ? tol.equalPoint() / a.radius() : 0.0;
    std::vector<std::pair<double, double>> pieces;
    // Offsets are measured from a's start, and b may reach into a's range from the turn before, so
    // both placements are tried. With w1 = π, rel = 3π/2 and w2 = π, the shift of -π/2 gives 0 to
    // π/2, and the shift of 3π/2 gives nothing because it starts beyond π.
    for (double shift : {rel - Oda2PI, rel}) {
        const double x0 = std::max(0.0, shift);
        const double x1 = std::min(w1, shift + w2);
        if (x1 >= x0 - slack) {
            pieces.emplace_back(x0, std::max(x0, x1));
        }
    }
    // A full circle against anything may produce the same range twice; merge ranges that touch.
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& pc : pieces) {
        // Two full circles starting half a turn apart give 0 to π and π to 2π, which join into one
        // range. Pieces no wider than the slack are left alone here, because they become points
        // below.
        if (!merged.empty() && pc.first <= merged.back().second + slack && pc.second - pc.first > slack &&
            merged.back().second - merged.back().first > slack) {
            merged.back().second = std::max(merged.back().second, pc.second);
        } else {
            merged.push_back(pc);
        }
    }
    for (const auto& [x0, x1] : merged) {
        const double t0 = s1 + x0;
        const double t1 = s1 + x1;
        // Arcs that only meet end to end give a piece of no real width. It is stored as a touching
        // point, since an overlap needs length.
        if (x1 - x0 <= slack) {
            addPoint(r, a, t0, b, b.paramOf(a.evalPoint(t0)), tol, 1);
            continue;
        }
        const double u0 = b.paramOf(a.evalPoint(t0));
        const double u1 = b.paramOf(a.evalPoint(t1));
        Overlap o;
        o.range1 = OdGeInterval(t0, t1);
        o.range2 = OdGeInterval(std::min(u0, u1), std::max(u0, u1));
        if (w2 >= Oda2PI && std::fabs(u1 - u0) < (x1 - x0) * 0.5) {
            o.range2 = b.getInterval();  // the range wraps b's seam: all of b
        }
        r.overlaps.push_back(o);
    }
}

// Closest points of two segments p0p1 and q0q1: fractions along each.
void segmentClosest(const OdGePoint3d& p0, const OdGePoint3d& p1, const OdGePoint3d& q0,
                    const OdGePoint3d& q1, double& s, double& t) {
    const OdGeVector3d d1 = p1 - p0;
    const OdGeVector3d d2 = q1 - q0;
    const OdGeVector3d w = p0 - q0;
    const double a = d1.dotProduct(d1);
    const double e = d2.dotProduct(d2);
    const double f = d2.dotProduct(w);
    // The squared lengths are divisors further down, so a segment shrunk to a point is handled
    // first. The other segment then gets the clamped projection of that point.
    if (a <= 1e-300 && e <= 1e-300) {
        s = t = 0.0;
        return;
    }
    if (a <= 1e-300) {
        s = 0.0;
        t = std::clamp(f / e, 0.0, 1.0);
        return;
    }
    const double c = d1.dotProduct(w);
    if (e <= 1e-300) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
        return;
    }
    const double b = d1.dotProduct(d2);
    const double denom = a * e - b * b;
    // For p from (0,0) to (4,0) and q from (1,-1) to (1,3), a = e = 16, b = 0, c = -4 and f = 4.
    // That gives s = 64/256 = 0.25 and then t = 4/16 = 0.25, the point (1,0) on both. Parallel
    // segments make denom vanish, so s starts from 0.
    s = denom > 1e-300 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
    t = (b * s + f) / e;
    // When t falls outside its segment it is pinned to the nearer end, and s must then be solved
    // again as the closest fraction to that end point.
    if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
    } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - c) / a, 0.0, 1.0);
    }
}

// Levenberg-Marquardt on |a(s) - b(t)|², which also converges where the curves only touch.
double refinePair(const OdGeCurve3d& a, const OdGeInterval& ia, const OdGeCurve3d& b, const OdGeInterval& ib,
                  double& s, double& t) {
    OdGeVector3d d1;
    OdGeVector3d d2;
    // s and t arrive as starting guesses and leave as the best pair found; the return value is the
    // distance remaining between the curves there.
    OdGeVector3d f = a.evaluate(s, 1, &d1) - b.evaluate(t, 1, &d2);
    double err = f.length();
    double lambda = 1e-9;
    for (int iter = 0; iter < 200 && err > 0.0; ++iter) {
        // These are the normal equations of the linearised gap. The second column of the Jacobian
        // is -d2, because b is subtracted, which explains the signs of j12 and g2.
        const double j11 = d1.dotProduct(d1);
        const double j12 = -d1.dotProduct(d2);
        const double j22 = d2.dotProduct(d2);
        const double g1 = d1.dotProduct(f);
        const double g2 = -d2.dotProduct(f);
        const double scale = std::max(j11 + j22, 1e-300);
        // Damping is scaled by the size of the matrix, so it acts alike for any parametrisation.
        // It also keeps the system solvable where parallel tangents would make the determinant
        // zero.
        const double m11 = j11 + lambda * scale;
        const double m22 = j22 + lambda * scale;
        const double det = m11 * m22 - j12 * j12;
        if (det <= 0.0) {
            lambda *= 10.0;
            continue;
        }
        const double ds = -(m22 * g1 - j12 * g2) / det;
        const double dt = -(m11 * g2 - j12 * g1) / det;
        // Clamping comes before the evaluation, so the error that is compared belongs to a pair
        // inside both ranges.
        const double ns = ia.clamp(s + ds);
        const double nt = ib.clamp(t + dt);
        OdGeVector3d nd1;
        OdGeVector3d nd2;
        const OdGeVector3d nf = a.evaluate(ns, 1, &nd1) - b.evaluate(nt, 1, &nd2);
        const double nerr = nf.length();
        // Only a step that shortens the gap is taken, so err never grows. Success relaxes the
        // damping tenfold towards Gauss-Newton steps; failure raises it tenfold for a shorter try
        // from the same place, up to the limit that ends the search.
        if (nerr < err) {
            const bool tiny =
                std::fabs(ns - s) + std::fabs(nt - t) <= 1e-16 * (1.0 + std::fabs(s) + std::fabs(t));
            s = ns;
            t = nt;
            f = nf;
            d1 = nd1;
            d2 = nd2;
            err = nerr;
            lambda = std::max(lambda / 10.0, 1e-15);
            if (tiny) {
                break;
            }
        } else {
            lambda *= 10.0;
            if (lambda > 1e12) {
                break;
            }
        }
    }
    return err;
}

// Gives the sampling in solveGeneric finite limits. A bounded curve keeps its own interval;
// otherwise the limits come from the parameters of the corners of the other curve's enlarged box.
OdGeInterval boundedRange(const OdGeCurve3d& c, const OdGeCurve3d& other) {
    const OdGeInterval iv = c.getInterval();
    if (iv.isBounded()) {
        return iv;
    }
    // Only the part of an unbounded curve near the other curve matters.
    OdGeExtents3d ext = other.getGeomExtents();
    // The margin is the box's diagonal but at least 1, so a tiny or point-like box still leaves a
    // stretch to sample.
    const double margin = std::max(1.0, ext.diagonal().length());
    ext.expandBy(OdGeVector3d(margin, margin, margin));
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int i = 0; i < 8; ++i) {
        const OdGePoint3d corner((i & 1) ? ext.maxPoint().x : ext.minPoint().x,
                                 (i & 2) ? ext.maxPoint().y : ext.minPoint().y,
                                 (i & 4) ? ext.maxPoint().z : ext.minPoint().z);
        const double t = c.paramOf(corner);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // Clamping respects an end the curve does have: for a ray starting at 0, corner parameters
    // from -3 to 8 give the range 0 to 8.
    return OdGeInterval(iv.clamp(lo), iv.clamp(hi));
}

// Points found along a stretch where the curves coincide become one overlap: consecutive points whose
// in-between stays on the other curve.
void collapseOverlaps(const OdGeCurve3d& a, const OdGeInterval& ia, const OdGeCurve3d& b, const OdGeTol& tol,
                      Result& found, Result& r) {
    // Runs are built from neighbours, so the points must be in order along a before the loop
    // below.
    std::sort(found.points.begin(), found.points.end(),
              [](const IntPoint& x, const IntPoint& y) { return x.param1 < y.param1; });
    const auto coincideBetween = [&](const IntPoint& x, const IntPoint& y) {
        // Three samples between the points tell a shared stretch from two separate crossings,
        // between which the curves part.
        for (double f : {0.25, 0.5, 0.75}) {
            const OdGePoint3d q = a.evalPoint(x.param1 + (y.param1 - x.param1) * f);
            if (b.distanceTo(q, tol) > tol.equalPoint()) {
                return false;
            }
        }
        return true;
    };
    const auto onB = [&](double param) { return b.distanceTo(a.evalPoint(param), tol) <= tol.equalPoint(); };
    const auto extendRun = [&](double from, double limit) {
        // The limit alone may lie on b by chance after the curves have parted, so the midpoint has
        // to lie on it as well before the whole way is accepted.
        if (onB(limit) && onB((from + limit) / 2.0)) {
            return limit;
        }
        double inside = from;
        double outside = limit;
        // Bisection holds inside on b and outside at the far side. If the curves part at 5, a
        // search from 2 towards 10 tries 6, then 4, then 5, and closes in on the end. Returning
        // inside keeps the result on the coincident part.
        for (int k = 0; k < 60; ++k) {
            const double mid = (inside + outside) / 2.0;
            (onB(mid) ? inside : outside) = mid;
        }
        return inside;
    };
    size_t i = 0;
    while (i < found.points.size()) {
        size_t j = i;
        while (j + 1 < found.points.size() && coincideBetween(found.points[j], found.points[j + 1])) {
            ++j;
        }
        // A point with no coincident neighbour stays an isolated intersection.
        if (j == i) {
            r.points.push_back(found.points[i]);
        } else {
            // The found points lie inside the coincident stretch; its ends are where a leaves b.
            const double s0 = extendRun(found.points[i].param1, ia.lowerBound());
            const double s1 = extendRun(found.points[j].param1, ia.upperBound());
            const double t0 = b.paramOf(a.evalPoint(s0), tol);
            const double t1 = b.paramOf(a.evalPoint(s1), tol);
            // b may run against a along the stretch, so its two parameters are ordered first.
            r.overlaps.push_back({OdGeInterval(s0, s1), OdGeInterval(std::min(t0, t1), std::max(t0, t1))});
        }
        i = j + 1;
    }
}

// Samples both curves into polylines, looks for segment pairs that come close, and refines each
// such pair on the true curves. The candidates go into a local Result, because a coincident
// stretch produces a row of points that collapseOverlaps must see together before anything reaches
// out.
void solveGeneric(const OdGeCurve3d& a, const OdGeCurve3d& b, const OdGeTol& tol, Result& out) {
    Result r;
    const OdGeInterval ia = boundedRange(a, b);
    const OdGeInterval ib = boundedRange(b, a);
    OdGePoint3dArray pa;
    OdGePoint3dArray pb;
    OdGeDoubleArray ta;
    OdGeDoubleArray tb;
    // The floor of 1e-9 keeps the sampling tolerance above zero when both curves are point-like.
    const double size =
        std::max({a.getGeomExtents().diagonal().length(), b.getGeomExtents().diagonal().length(), 1e-9});
    const double eps = size * 1e-3;
    a.getSamplePoints(ia.lowerBound(), ia.upperBound(), eps, pa, &ta);
    b.getSamplePoints(ib.lowerBound(), ib.upperBound(), eps, pb, &tb);
    // Allows each polyline to stray by eps from its curve, so a real contact isn't missed because
    // the chords stay apart. At size 10, eps is 0.01 and the reach is 0.02 plus the tolerance.
    const double reach = 2.0 * eps + tol.equalPoint();
    std::vector<OdGeExtents3d> boxesB;
    for (size_t j = 0; j + 1 < pb.size(); ++j) {
        OdGeExtents3d box;
        box.addPoint(pb[j]);
        box.addPoint(pb[j + 1]);
        // Only b's boxes are grown, by the whole reach, so a's boxes can stay tight in the test
        // below.
        box.expandBy(OdGeVector3d(reach, reach, reach));
        boxesB.push_back(box);
    }
    for (size_t i = 0; i + 1 < pa.size(); ++i) {
        OdGeExtents3d boxA;
        boxA.addPoint(pa[i]);
        boxA.addPoint(pa[i + 1]);
        for (size_t j = 0; j + 1 < pb.size(); ++j) {
            if (boxA.isDisjoint(boxesB[j], OdGeTol(0.0))) {
                continue;
            }
            double fs;
            double ft;
            segmentClosest(pa[i], pa[i + 1], pb[j], pb[j + 1], fs, ft);
            const OdGePoint3d ca = pa[i] + (pa[i + 1] - pa[i]) * fs;
            const OdGePoint3d cb = pb[j] + (pb[j + 1] - pb[j]) * ft;
            if (ca.distanceTo(cb) > reach) {
                continue;
            }
            // The closest fractions on the chords, carried over to the parameters of the samples,
            // are just the starting guess for the refinement.
            double s = ta[i] + (ta[i + 1] - ta[i]) * fs;
            double t = tb[j] + (tb[j + 1] - tb[j]) * ft;
            // The chord test is coarse, so the refined gap on the real curves decides.
            // Neighbouring segment pairs often converge to the same contact, which addPoint
            // reduces to one.
            if (refinePair(a, ia, b, ib, s, t) <= tol.equalPoint()) {
                // At size 100 with a tolerance of 1e-10 the merge distance for touches is 10·√1e-8
                // = 0.001.
                addPoint(r, a, s, b, t, tol, -1, 10.0 * std::sqrt(tol.equalPoint() * size));
            }
        }
    }
    collapseOverlaps(a, ia, b, tol, r, out);
}

// A composite first curve is split before the second is looked at, and the recursion then splits
// the second, so the solvers below receive single pieces. Each piece gets its own Result, whose
// parameters are local to the piece until they are converted here.
void solve(const OdGeCurve3d& a, const OdGeCurve3d& b, const OdGeTol& tol, Result& r) {
    if (a.type() == OdGe::kCompositeCrv3d) {
        const auto& comp = static_cast<const OdGeCompositeCurve3d&>(a);
        for (int i = 0; i < comp.numCurves(); ++i) {
            Result part;
            solve(*comp.curveList()[static_cast<size_t>(i)], b, tol, part);
            for (IntPoint p : part.points) {
                p.param1 = comp.localToGlobalParam(p.param1, i);
                // Passing through addPoint again removes the double that arises when a joint is
                // found on both adjoining pieces. The flag is carried over, so the tangents aren't
                // compared again on the composite.
                addPoint(r, a, p.param1, b, p.param2, tol, p.tangential ? 1 : 0);
            }
            for (Overlap o : part.overlaps) {
                o.range1 = OdGeInterval(comp.localToGlobalParam(o.range1.lowerBound(), i),
                                        comp.localToGlobalParam(o.range1.upperBound(), i));
                r.overlaps.push_back(o);
            }
        }
        return;
    }
    if (b.type() == OdGe::kCompositeCrv3d) {
        const auto& comp = static_cast<const OdGeCompositeCurve3d&>(b);
        for (int i = 0; i < comp.numCurves(); ++i) {
            Result part;
            solve(a, *comp.curveList()[static_cast<size_t>(i)], tol, part);
            for (IntPoint p : part.points) {
                // Only the second parameter is converted, as a was passed whole.
                p.param2 = comp.localToGlobalParam(p.param2, i);
                addPoint(r, a, p.param1, b, p.param2, tol, p.tangential ? 1 : 0);
            }
            for (Overlap o : part.overlaps) {
                o.range2 = OdGeInterval(comp.localToGlobalParam(o.range2.lowerBound(), i),
                                        comp.localToGlobalParam(o.range2.upperBound(), i));
                r.overlaps.push_back(o);
            }
        }
        return;
    }
    const bool linA = a.isKindOf(OdGe::kLinearEnt3d);
    const bool linB = b.isKindOf(OdGe::kLinearEnt3d);
    const bool arcA = a.type() == OdGe::kCircArc3d;
    const bool arcB = b.type() == OdGe::kCircArc3d;
    if (linA && linB) {
        solveLinearLinear(static_cast<const OdGeLinearEnt3d&>(a), static_cast<const OdGeLinearEnt3d&>(b), tol,
                          r);
    } else if (arcA && linB) {
        solveArcLinear(static_cast<const OdGeCircArc3d&>(a), static_cast<const OdGeLinearEnt3d&>(b), tol,
                       true, r);
    } else if (linA && arcB) {
        solveArcLinear(static_cast<const OdGeCircArc3d&>(b), static_cast<const OdGeLinearEnt3d&>(a), tol,
                       false, r);
    } else if (arcA && arcB) {
        solveArcArc(static_cast<const OdGeCircArc3d&>(a), static_cast<const OdGeCircArc3d&>(b), tol, r);
    } else {
        // Takes every pairing that isn't made up of lines and circular arcs.
        solveGeneric(a, b, tol, r);
    }
}

}  // namespace

OdGeCurveCurveInt3d::OdGeCurveCurveInt3d(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                                         const OdGeTol& tol) {
    set(curve1, curve2, tol);
}

OdGeCurveCurveInt3d::OdGeCurveCurveInt3d(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                                         const OdGeInterval& range1, const OdGeInterval& range2,
                                         const OdGeTol& tol) {
    set(curve1, curve2, range1, range2, tol);
}

OdGeCurveCurveInt3d& OdGeCurveCurveInt3d::set(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                                              const OdGeTol& tol) {
    return set(curve1, curve2, OdGeInterval(), OdGeInterval(), tol);
}

OdGeCurveCurveInt3d& OdGeCurveCurveInt3d::set(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                                              const OdGeInterval& range1, const OdGeInterval& range2,
                                              const OdGeTol& tol) {
    // The results refer to these copies, so later changes to the caller's curves don't affect
    // them.
    m_curve1 = curve1.copyCurve();
    m_curve2 = curve2.copyCurve();
    m_range1 = range1;
    m_range2 = range2;
    m_tol = tol;
    // Comes last because it reads the curves, ranges and tolerance set above.
    compute();
    return *this;
}

void OdGeCurveCurveInt3d::compute() {
    Result r;
    solve(*m_curve1, *m_curve2, m_tol, r);
    // Runs on the unfiltered lists, while points and overlaps still have the parameters the
    // solvers gave them.
    dropPointsInOverlaps(r, m_tol);
    const auto inRange = [](const OdGeInterval& range, double t) { return range.contains(t); };
    m_points.clear();
    for (const IntPoint& p : r.points) {
        // A point has to lie within both ranges; being inside one isn't enough.
        if (inRange(m_range1, p.param1) && inRange(m_range2, p.param2)) {
            m_points.push_back(p);
        }
    }
    // Index order therefore follows the first curve's parameter. The overlaps stay in the order
    // the solvers found them.
    std::sort(m_points.begin(), m_points.end(),
              [](const IntPoint& x, const IntPoint& y) { return x.param1 < y.param1; });
    m_overlaps.clear();
    for (const Overlap& o : r.overlaps) {
        OdGeInterval r1;
        OdGeInterval r2;
        // An overlap must meet both ranges, and what is stored is the part cut to them.
        if (o.range1.intersectWith(m_range1, r1) && o.range2.intersectWith(m_range2, r2)) {
            m_overlaps.push_back({r1, r2});
        }
    }
}

void OdGeCurveCurveInt3d::getIntRanges(OdGeInterval& range1, OdGeInterval& range2) const {
    range1 = m_range1;
    range2 = m_range2;
}

OdGePoint3d OdGeCurveCurveInt3d::intPoint(int intNum) const {
    // A bad index yields a default point, so callers should check against numIntPoints first.
    return (intNum >= 0 && intNum < numIntPoints()) ? m_points[static_cast<size_t>(intNum)].point
                                                    : OdGePoint3d();
}

void OdGeCurveCurveInt3d::getIntParams(int intNum, double& param1, double& param2) const {
    if (intNum < 0 || intNum >= numIntPoints()) {
        param1 = param2 = 0.0;
        return;
    }
    param1 = m_points[static_cast<size_t>(intNum)].param1;
    param2 = m_points[static_cast<size_t>(intNum)].param2;
}

bool OdGeCurveCurveInt3d::isTangential(int intNum) const {
    return intNum >= 0 && intNum < numIntPoints() && m_points[static_cast<size_t>(intNum)].tangential;
}

void OdGeCurveCurveInt3d::getOverlapRanges(int overlapNum, OdGeInterval& range1, OdGeInterval& range2) const {
    if (overlapNum < 0 || overlapNum >= overlapCount()) {
        // A bad index gives default intervals, not empty ranges to test for.
        range1 = range2 = OdGeInterval();
        return;
    }
    range1 = m_overlaps[static_cast<size_t>(overlapNum)].range1;
    range2 = m_overlaps[static_cast<size_t>(overlapNum)].range2;
}
