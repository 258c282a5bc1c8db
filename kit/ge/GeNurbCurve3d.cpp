/*
 * Builds, evaluates and edits NURBS curves in three dimensions. A curve comes from explicit data,
 * from a conic or segment, or from fit points that are interpolated by solving a banded linear
 * system. The ways of building it end in updateValidity(), whose stored result decides whether
 * evaluation and knot insertion may index the arrays. Evaluation clamps the parameter, finds its
 * knot span and blends degree + 1 control points in homogeneous space. Trimming is built on knot
 * insertion: it raises the multiplicity at both cuts and then drops what lies outside. Edits that
 * make the stored fit data untrue discard it.
 */
#include "kit/ge/GeNurbCurve3d.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix3d.h"

namespace {

// A point with its weight, for computations in homogeneous space.
struct Weighted {
    OdGeVector3d p;  // weight · point
    double w = 0.0;
};

// Values and derivatives (up to numDeriv) of the degree+1 basis functions that are non-zero on the span,
// by the Cox-de Boor recurrence and its differentiated form.
std::vector<std::vector<double>> basisDerivatives(const OdGeKnotVector& U, int span, double u, int p,
                                                  int numDeriv) {
    // One square table serves two purposes: ndu[r][j] with r <= j holds basis function r of degree
    // j, and the cells below the diagonal keep the knot differences that the derivative pass
    // divides by.
    std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1, 0.0));
    std::vector<double> left(p + 1, 0.0);
    std::vector<double> right(p + 1, 0.0);
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];  // knot difference (lower triangle)
            // A zero knot difference makes the term 0, the usual convention for repeated knots,
            // instead of dividing by zero.
            const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    std::vector<std::vector<double>> ders(numDeriv + 1, std::vector<double>(p + 1, 0.0));
    for (int j = 0; j <= p; ++j) {
        ders[0][j] = ndu[j][p];
    }
    const auto safeDiv = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
    // Two rows are enough because the coefficients for derivative k depend only on those for k -
    // 1; s1 marks the previous row and s2 the one being filled, and they swap after each order.
    std::vector<std::vector<double>> a(2, std::vector<double>(p + 1, 0.0));
    for (int r = 0; r <= p; ++r) {
        int s1 = 0;
        int s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= numDeriv; ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = p - k;
            if (r >= k) {
                a[s2][0] = safeDiv(a[s1][0], ndu[pk + 1][rk]);
                d = a[s2][0] * ndu[rk][pk];
            }
            // These limits keep rk + j within the basis functions that exist at degree p - k. The
            // first and last coefficients have just one neighbour in the previous row, so they are
            // handled separately before and after this loop.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = safeDiv(a[s1][j] - a[s1][j - 1], ndu[pk + 1][rk + j]);
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = safeDiv(-a[s1][k - 1], ndu[pk + 1][r]);
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }
    // The recurrence leaves out the factor p! / (p - k)!, which is applied here. For a cubic the
    // factors for k = 1, 2, 3 are 3, 6 and 6.
    double factor = p;
    for (int k = 1; k <= numDeriv; ++k) {
        for (int j = 0; j <= p; ++j) {
            ders[k][j] *= factor;
        }
        factor *= (p - k);
    }
    return ders;
}

constexpr int kMaxFastDegree = 16;

// The degree+1 basis functions that are non-zero on the span (the values only).
void basisValues(const OdGeKnotVector& U, int span, double u, int p, double* n) {
    double left[kMaxFastDegree + 1];
    double right[kMaxFastDegree + 1];
    n[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denom = right[r + 1] + left[j - r];
            const double temp = denom != 0.0 ? n[r] / denom : 0.0;
            // n[r] is overwritten while the next pass still needs its share of the old value,
            // which is why that share is carried on in saved.
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

double binomial(int n, int k) {
    double r = 1.0;
    for (int i = 1; i <= k; ++i) {
        // Multiplying before dividing keeps each intermediate a whole number: binomial(4, 2) runs
        // through 3 and then 3 * 4 / 2 = 6.
        r = r * (n - k + i) / i;
    }
    return r;
}

// Solves a banded system (half bandwidth h) without pivoting; B-spline collocation matrices are totally
// positive, so elimination in order is stable.
void solveBanded(std::vector<std::vector<double>>& band, int h, std::vector<OdGeVector3d>& rhs) {
    const int n = static_cast<int>(rhs.size());
    const auto at = [&](int r, int c) -> double& { return band[r][c - r + h]; };
    for (int c = 0; c < n; ++c) {
        double pivot = at(c, c);
        if (pivot == 0.0) {
            // The replacement is written back to the matrix as well, because back substitution
            // divides by this same cell.
            pivot = at(c, c) = 1e-300;
        }
        for (int r = c + 1; r <= std::min(n - 1, c + h); ++r) {
            const double f = at(r, c) / pivot;
            if (f == 0.0) {
                continue;
            }
            for (int cc = c; cc <= std::min(n - 1, c + h); ++cc) {
                at(r, cc) -= f * at(c, cc);
            }
            rhs[r] -= rhs[c] * f;
        }
    }
    // Runs from the last row upwards, so the unknowns to the right of the diagonal are already
    // solved when they are subtracted.
    for (int r = n - 1; r >= 0; --r) {
        OdGeVector3d v = rhs[r];
        for (int c = r + 1; c <= std::min(n - 1, r + h); ++c) {
            v -= rhs[c] * at(r, c);
        }
        rhs[r] = v / at(r, r);
    }
}

}  // namespace

OdGeNurbCurve3d::OdGeNurbCurve3d() = default;

OdGeNurbCurve3d::OdGeNurbCurve3d(int degree, const OdGeKnotVector& knots,
                                 const OdGePoint3dArray& controlPoints, bool isPeriodic) {
    set(degree, knots, controlPoints, OdGeDoubleArray(), isPeriodic);
}

OdGeNurbCurve3d::OdGeNurbCurve3d(int degree, const OdGeKnotVector& knots,
                                 const OdGePoint3dArray& controlPoints, const OdGeDoubleArray& weights,
                                 bool isPeriodic) {
    set(degree, knots, controlPoints, weights, isPeriodic);
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                                 const OdGeVector3d& endTangent, bool startTangentDefined,
                                 bool endTangentDefined, const OdGeTol& fitTolerance)
    : m_fitTol(fitTolerance) {
    // True as soon as one end has a tangent. The other end is then passed as a zero vector, which
    // interpolate() treats as a natural end.
    m_tangentsGiven = startTangentDefined || endTangentDefined;
    interpolate(fitPoints, startTangentDefined ? startTangent : OdGeVector3d(),
                endTangentDefined ? endTangent : OdGeVector3d());
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                                 const OdGeVector3d& endTangent, bool startTangentDefined,
                                 bool endTangentDefined, OdGe::OdGeKnotParameterization knotParam,
                                 const OdGeTol& fitTolerance)
    : m_fitTol(fitTolerance) {
    // Must be set before interpolate(), which reads it to space the parameters. Any value other
    // than square-root or uniform spacing falls back to chord length.
    m_knotParam = (knotParam == OdGe::kSqrtChord || knotParam == OdGe::kUniform) ? knotParam : OdGe::kChord;
    m_tangentsGiven = startTangentDefined || endTangentDefined;
    interpolate(fitPoints, startTangentDefined ? startTangent : OdGeVector3d(),
                endTangentDefined ? endTangent : OdGeVector3d());
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints, const OdGeTol& fitTolerance)
    : m_fitTol(fitTolerance) {
    interpolate(fitPoints, OdGeVector3d(), OdGeVector3d());
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGeEllipArc3d& e) {
    setConic(e.center(), e.majorAxis() * e.majorRadius(), e.minorAxis() * e.minorRadius(), e.startAng(),
             e.sweepAngle());
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGeCircArc3d& arc) {
    // The second axis is normal x refVec, the in-plane direction a quarter turn on from refVec, so
    // the angles of the arc carry over to setConic() unchanged.
    setConic(arc.center(), arc.refVec() * arc.radius(),
             arc.normal().crossProduct(arc.refVec()) * arc.radius(), arc.startAng(), arc.sweepAngle());
}

OdGeNurbCurve3d::OdGeNurbCurve3d(const OdGeLineSeg3d& line) {
    set(1, OdGeKnotVector(OdGeDoubleArray{0.0, 0.0, 1.0, 1.0}), {line.startPoint(), line.endPoint()},
        OdGeDoubleArray());
}

OdGeNurbCurve3d& OdGeNurbCurve3d::set(int degree, const OdGeKnotVector& knots,
                                      const OdGePoint3dArray& controlPoints, const OdGeDoubleArray& weights,
                                      bool isPeriodic) {
    m_degree = std::max(1, degree);
    m_knots = knots;
    m_points = controlPoints;
    m_weights = weights;
    // Weights all 1 describe a plain polynomial curve.
    if (std::all_of(m_weights.begin(), m_weights.end(), [](double w) { return w == 1.0; })) {
        m_weights.clear();
    }
    m_periodic = isPeriodic;
    purgeFitData();
    updateValidity();
    return *this;
}

// u and v are the half axes with their lengths included, and a point at angle t is center + u cos
// t + v sin t. The knots are angles, so the parameter equals the angle where pieces join, though
// in general not between the joints.
void OdGeNurbCurve3d::setConic(const OdGePoint3d& center, const OdGeVector3d& u, const OdGeVector3d& v,
                               double start, double sweep) {
    purgeFitData();
    m_periodic = false;
    // Written as a negation so that a NaN sweep also lands here. The result is a degree-1 curve
    // resting on one point, with a parameter range of length 1 so that the domain is not empty.
    if (!(sweep > 0.0)) {
        const OdGePoint3d p = center + u * std::cos(start) + v * std::sin(start);
        m_degree = 1;
        m_knots.set({start, start, start + 1.0, start + 1.0});
        m_points = {p, p};
        m_weights.clear();
        updateValidity();
        return;
    }
    // Each piece of at most a quarter turn is a rational quadratic whose middle control point is where the
    // end tangents meet, weighted by the cosine of half the piece's angle.
    const int pieces = sweep <= OdaPI2 + 1e-12        ? 1
                       : sweep <= OdaPI + 1e-12       ? 2
                       : sweep <= 1.5 * OdaPI + 1e-12 ? 3
                                                      : 4;
    const double step = sweep / pieces;
    const double w = std::cos(step / 2.0);
    m_degree = 2;
    m_points.clear();
    m_weights.clear();
    OdGeDoubleArray knots{start, start, start};
    m_points.push_back(center + u * std::cos(start) + v * std::sin(start));
    m_weights.push_back(1.0);
    for (int i = 0; i < pieces; ++i) {
        const double mid = start + (i + 0.5) * step;
        const double end = start + (i + 1) * step;
        // Dividing by w pushes the point out to where the tangents cross. On a unit circle's first
        // quarter, mid is 45 degrees and w is about 0.7071, so (0.7071, 0.7071) becomes (1, 1).
        m_points.push_back(center + (u * std::cos(mid) + v * std::sin(mid)) / w);
        m_weights.push_back(w);
        m_points.push_back(center + u * std::cos(end) + v * std::sin(end));
        m_weights.push_back(1.0);
        if (i + 1 < pieces) {
            // An inner joint gets two copies of its knot, equal to the degree, so the curve passes
            // through the control point shared by the two pieces.
            knots.push_back(end);
            knots.push_back(end);
        }
    }
    knots.insert(knots.end(), 3, start + sweep);
    m_knots.set(knots);
    updateValidity();
}

// Must run after changes to knots, weights or the number of points, because other methods index
// the arrays on the strength of m_valid. Weights have to be positive and finite, which keeps the
// weighted sum used as a divisor above zero; an empty weight list passes.
void OdGeNurbCurve3d::updateValidity() {
    m_valid =
        m_knots.isValid(m_degree, numControlPoints()) &&
        std::all_of(m_points.begin(), m_points.end(),
                    [](const OdGePoint3d& p) {
                        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                    }) &&
        (m_weights.empty() || numWeights() == numControlPoints()) &&
        std::all_of(m_weights.begin(), m_weights.end(), [](double w) { return w > 0.0 && std::isfinite(w); });
}

OdGePoint3d OdGeNurbCurve3d::controlPointAt(int i) const {
    return (i >= 0 && i < numControlPoints()) ? m_points[static_cast<size_t>(i)] : OdGePoint3d();
}

OdGeNurbCurve3d& OdGeNurbCurve3d::setControlPointAt(int i, const OdGePoint3d& p) {
    if (i >= 0 && i < numControlPoints()) {
        m_points[static_cast<size_t>(i)] = p;
        // The curve no longer passes through the stored fit points once a control point has moved.
        purgeFitData();
    }
    return *this;
}

double OdGeNurbCurve3d::weightAt(int i) const {
    return (i >= 0 && i < numWeights()) ? m_weights[static_cast<size_t>(i)] : 1.0;
}

OdGeNurbCurve3d& OdGeNurbCurve3d::setWeightAt(int i, double w) {
    if (i < 0 || i >= numControlPoints()) {
        updateValidity();
        return *this;
    }
    if (m_weights.empty()) {
        // The first weight set on a polynomial curve makes it rational, so the other points need
        // an explicit 1.0. Unlike set(), this method does not remove the list again if the weights
        // are all 1.
        m_weights.assign(m_points.size(), 1.0);
    }
    m_weights[static_cast<size_t>(i)] = w;
    purgeFitData();
    updateValidity();
    return *this;
}

void OdGeNurbCurve3d::getDefinitionData(int& degree, bool& rational, bool& periodic, OdGeKnotVector& knots,
                                        OdGePoint3dArray& controlPoints, OdGeDoubleArray& weights) const {
    degree = m_degree;
    rational = isRational();
    periodic = m_periodic;
    knots = m_knots;
    controlPoints = m_points;
    weights = m_weights;
}

bool OdGeNurbCurve3d::getFitPointAt(int i, OdGePoint3d& p) const {
    if (i < 0 || i >= numFitPoints()) {
        return false;
    }
    p = m_fitPoints[static_cast<size_t>(i)];
    return true;
}

bool OdGeNurbCurve3d::getFitData(OdGePoint3dArray& fitPoints, OdGeTol& fitTolerance, bool& tangentsExist,
                                 OdGeVector3d& startTangent, OdGeVector3d& endTangent) const {
    // On false the output arguments are left untouched.
    if (m_fitPoints.empty()) {
        return false;
    }
    fitPoints = m_fitPoints;
    fitTolerance = m_fitTol;
    tangentsExist = m_tangentsGiven;
    startTangent = m_startTangent;
    endTangent = m_endTangent;
    return true;
}

OdGeNurbCurve3d& OdGeNurbCurve3d::setFitData(const OdGePoint3dArray& fitPoints,
                                             const OdGeVector3d& startTangent, const OdGeVector3d& endTangent,
                                             const OdGeTol& fitTolerance) {
    // Tolerance and tangent flag are stored first because interpolate() works from these members.
    // The spacing in m_knotParam is kept from the curve's current state.
    m_fitTol = fitTolerance;
    m_tangentsGiven = !startTangent.isZeroLength() || !endTangent.isZeroLength();
    interpolate(fitPoints, startTangent, endTangent);
    return *this;
}

void OdGeNurbCurve3d::purgeFitData() {
    m_fitPoints.clear();
    m_knotParam = OdGe::kChord;
    m_startTangent = OdGeVector3d();
    m_endTangent = OdGeVector3d();
    m_tangentsGiven = false;
}

void OdGeNurbCurve3d::interpolate(const OdGePoint3dArray& fitPoints, OdGeVector3d startTangent,
                                  OdGeVector3d endTangent) {
    const bool given = m_tangentsGiven;
    m_weights.clear();
    m_periodic = false;
    m_degree = 3;
    OdGePoint3dArray q;
    for (const OdGePoint3d& p : fitPoints) {
        // Neighbouring points within the tolerance are merged, since a zero chord would give equal
        // parameters and a division by zero below. The merged list only drives the computation;
        // m_fitPoints keeps the points as given, so numFitPoints() can exceed the number
        // interpolated.
        if (q.empty() || !q.back().isEqualTo(p, m_fitTol)) {
            q.push_back(p);
        }
    }
    m_fitPoints = fitPoints;
    m_startTangent = startTangent;
    m_endTangent = endTangent;
    m_tangentsGiven = given;
    if (q.size() < 2) {
        // No extent: a curve that stays at the one point (or at the origin without points).
        const OdGePoint3d p = q.empty() ? OdGePoint3d() : q.front();
        m_degree = 1;
        m_knots.set({0.0, 0.0, 1.0, 1.0});
        m_points = {p, p};
        updateValidity();
        return;
    }
    const int m = static_cast<int>(q.size()) - 1;
    // Chord-length parameters in drawing units, so a unit tangent has the right magnitude (this is how the
    // drawing files' own fitted splines are parameterised).
    std::vector<double> u(q.size(), 0.0);
    for (int k = 1; k <= m; ++k) {
        const double chord = q[k].distanceTo(q[k - 1]);
        u[k] = u[k - 1] + (m_knotParam == OdGe::kUniform     ? 1.0
                           : m_knotParam == OdGe::kSqrtChord ? std::sqrt(chord)
                                                             : chord);
    }
    // Unit tangents, scaled to how fast the parameter runs along the end chords.
    OdGeVector3d d0 = startTangent.normal() * (q[1].distanceTo(q[0]) / (u[1] - u[0]));
    OdGeVector3d dm = endTangent.normal() * (q[m].distanceTo(q[m - 1]) / (u[m] - u[m - 1]));
    // A closed run of points without tangents gets one shared tangent at its closing point; otherwise an
    // end without a tangent is a natural end (no curvature there).
    if (m >= 3 && q.front().isEqualTo(q.back(), m_fitTol) && d0.isZeroLength() && dm.isZeroLength()) {
        const OdGeVector3d first = (q[1] - q[0]) / (u[1] - u[0]);
        const OdGeVector3d last = (q[m] - q[m - 1]) / (u[m] - u[m - 1]);
        const OdGeVector3d shared = (first + last).normal();
        d0 = shared * (q[1].distanceTo(q[0]) / (u[1] - u[0]));
        dm = shared * (q[m].distanceTo(q[m - 1]) / (u[m] - u[m - 1]));
    }
    // Four equal knots at each end clamp the cubic to the first and last point. The m - 1 interior
    // parameters become single knots, giving m + 7 knots for m + 3 control points.
    OdGeDoubleArray knots(4, 0.0);
    for (int k = 1; k < m; ++k) {
        knots.push_back(u[k]);
    }
    knots.insert(knots.end(), 4, u[m]);
    m_knots.set(knots);
    const int n = m + 2;  // index of the last control point
    m_points.assign(static_cast<size_t>(n + 1), OdGePoint3d());
    m_points[0] = q[0];
    m_points[n] = q[m];
    // Unknowns P1..P(n-1): an end condition at each end and one row per interior fit point.
    const int count = n - 1;
    const int h = 3;
    std::vector<std::vector<double>> band(count, std::vector<double>(2 * h + 1, 0.0));
    std::vector<OdGeVector3d> rhs(count);
    // Takes a control point index, not a column: P1 is unknown 0, hence the idx - 1. P0 and Pn are
    // known and have no column.
    const auto coef = [&](int row, int idx) -> double& { return band[row][(idx - 1) - row + h]; };
    if (!d0.isZeroLength()) {
        // C'(start) = 3 (P1 − P0) / U4.
        coef(0, 1) = 1.0;
        rhs[0] = q[0].asVector() + d0 * (knots[4] / 3.0);
    } else {
        // C''(start) = 0: (P2 − P1) / U5 = (P1 − P0) / U4.
        coef(0, 1) = -(1.0 / knots[4] + 1.0 / knots[5]);
        coef(0, 2) = 1.0 / knots[5];
        rhs[0] = q[0].asVector() * (-1.0 / knots[4]);
    }
    // The last two knot differences mirror knots[4] and knots[5] at the start. With two points and
    // no tangents they all equal the chord, and the system yields P1 = (2 P0 + P3) / 3 and its
    // mirror image, a straight segment.
    const double endA = knots[n + 3] - knots[n];
    const double endB = knots[n + 2] - knots[n - 1];
    if (!dm.isZeroLength()) {
        coef(count - 1, n - 1) = 1.0;
        rhs[count - 1] = q[m].asVector() - dm * (endA / 3.0);
    } else {
        // C''(end) = 0: (Pn − Pn-1) / endA = (Pn-1 − Pn-2) / endB.
        coef(count - 1, n - 1) = -(1.0 / endA + 1.0 / endB);
        coef(count - 1, n - 2) = 1.0 / endB;
        rhs[count - 1] = q[m].asVector() * (-1.0 / endA);
    }
    for (int k = 1; k < m; ++k) {
        const int row = k;
        const int span = m_knots.findSpan(3, u[k]);
        const auto basis = basisDerivatives(m_knots, span, u[k], 3, 0);
        OdGeVector3d right = q[k].asVector();
        for (int j = 0; j <= 3; ++j) {
            const int idx = span - 3 + j;
            const double nj = basis[0][j];
            // Terms of the fixed end points move to the right-hand side. Far from the ends, with
            // evenly spaced knots, the row left over is 1/6, 2/3, 1/6, because the fourth basis
            // function is zero at a knot.
            if (idx == 0 || idx == n) {
                right -= m_points[idx].asVector() * nj;
            } else if (std::abs((idx - 1) - row) <= h) {
                coef(row, idx) += nj;
            }
        }
        rhs[row] = right;
    }
    solveBanded(band, h, rhs);
    for (int i = 0; i < count; ++i) {
        m_points[static_cast<size_t>(i + 1)] = OdGePoint3d::kOrigin + rhs[i];
    }
    // Runs last so that a solution with non-finite points is marked invalid.
    updateValidity();
}

OdGeInterval OdGeNurbCurve3d::getInterval() const {
    if (!isValid()) {
        // The degree and point count may not be usable as knot indices here, so the range comes
        // from the knot vector's own ends.
        return OdGeInterval(m_knots.startParam(), m_knots.endParam());
    }
    // For a cubic with 4 points and knots 0, 0, 0, 0, 1, 1, 1, 1 these are knots[3] = 0 and
    // knots[4] = 1. On an unclamped curve the outer knots lie outside the domain.
    return OdGeInterval(m_knots[m_degree], m_knots[numControlPoints()]);
}

// The caller supplies derivatives with room for numDeriv vectors, the first derivative at index 0.
// They are cleared first, so an invalid curve reports zero derivatives. Parameters outside the
// interval are clamped to its ends, not extrapolated.
OdGePoint3d OdGeNurbCurve3d::evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const {
    for (int i = 0; i < numDeriv; ++i) {
        derivatives[i] = OdGeVector3d();
    }
    if (!isValid()) {
        // A broken definition evaluates to its first control point, or the origin when that is not finite.
        const OdGePoint3d first = m_points.empty() ? OdGePoint3d() : m_points.front();
        return std::isfinite(first.x + first.y + first.z) ? first : OdGePoint3d();
    }
    const int p = m_degree;
    const double u = getInterval().clamp(param);
    const int span = m_knots.findSpan(p, u);
    if (numDeriv == 0 && p < kMaxFastDegree) {
        // The common case (drawing, sampling): basis values only, without allocations.
        double basis[kMaxFastDegree + 1];
        basisValues(m_knots, span, u, p, basis);
        OdGeVector3d sum;
        double wsum = 0.0;
        for (int j = 0; j <= p; ++j) {
            const int idx = span - p + j;
            const double w = weightAt(idx) * basis[j];
            sum += m_points[static_cast<size_t>(idx)].asVector() * w;
            wsum += w;
        }
        return OdGePoint3d::kOrigin + (wsum != 0.0 ? sum / wsum : sum);
    }
    const int nd = std::min(numDeriv, p);
    const auto ders = basisDerivatives(m_knots, span, u, p, nd);
    std::vector<Weighted> a(static_cast<size_t>(nd + 1));
    for (int k = 0; k <= nd; ++k) {
        for (int j = 0; j <= p; ++j) {
            const int idx = span - p + j;
            const double w = weightAt(idx);
            a[k].p += m_points[static_cast<size_t>(idx)].asVector() * (ders[k][j] * w);
            a[k].w += ders[k][j] * w;
        }
    }
    // Quotient rule for the rational case: C(k) = (A(k) − Σ binom(k, i) w(i) C(k − i)) / w.
    std::vector<OdGeVector3d> c(static_cast<size_t>(nd + 1));
    // Orders must go upwards, because each one uses the lower results in c. For k = 1 this is C' =
    // (A' - w' C) / w.
    for (int k = 0; k <= nd; ++k) {
        OdGeVector3d v = a[k].p;
        for (int i = 1; i <= k; ++i) {
            v -= c[k - i] * (binomial(k, i) * a[i].w);
        }
        c[k] = a[0].w != 0.0 ? v / a[0].w : v;
    }
    for (int k = 1; k <= nd; ++k) {
        derivatives[k - 1] = c[k];
    }
    return OdGePoint3d::kOrigin + c[0];
}

OdGeNurbCurve3d& OdGeNurbCurve3d::insertKnot(double param) {
    if (!isValid()) {
        return *this;
    }
    const int p = m_degree;
    const OdGeInterval iv = getInterval();
    if (!iv.contains(param)) {
        return *this;
    }
    const double u = iv.clamp(param);
    const int s = m_knots.multiplicityAt(u);
    // p + 1 copies already separate the curve completely at this value, so a further one is
    // refused and the curve stays as it is. hardTrimByParams() notices this by the unchanged point
    // count.
    if (s > p) {
        return *this;
    }
    int k = m_knots.findSpan(p, u);
    const int n = numControlPoints() - 1;
    // A value on a knot is inserted after that knot's last copy. At the end of the domain of an
    // unclamped curve that is past the span the evaluation uses there, but the knots after it still
    // carry the curve on.
    if (s > 0) {
        for (int i = k + 1; i < m_knots.length() && i <= n + 1 && std::fabs(m_knots[i] - u) <= m_knots.tolerance(); ++i)
            k = i;
    }
    // Boehm's insertion in homogeneous coordinates.
    std::vector<Weighted> pw(static_cast<size_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
        const double w = weightAt(i);
        pw[i] = {m_points[i].asVector() * w, w};
    }
    std::vector<Weighted> qw(static_cast<size_t>(n + 2));
    // Points up to k - p keep their place, those from k - p + 1 to k - s are blended from two
    // neighbours, and the rest move up by one. Inserting 0.25 into a line with knots 0, 0, 1, 1
    // gives k = 1 and alpha = 0.25, so the new middle point is 0.75 P0 + 0.25 P1. With s equal to
    // p nothing is blended and one point is simply doubled.
    for (int i = 0; i <= k - p; ++i) {
        qw[i] = pw[i];
    }
    for (int i = k - p + 1; i <= k - s; ++i) {
        const double denom = m_knots[i + p] - m_knots[i];
        const double alpha = denom != 0.0 ? (u - m_knots[i]) / denom : 0.0;
        qw[i] = {pw[i].p * alpha + pw[i - 1].p * (1.0 - alpha),
                 pw[i].w * alpha + pw[i - 1].w * (1.0 - alpha)};
    }
    for (int i = k - s; i <= n; ++i) {
        qw[i + 1] = pw[i];
    }
    const bool rational = isRational();
    m_points.resize(static_cast<size_t>(n + 2));
    m_weights.clear();
    for (int i = 0; i <= n + 1; ++i) {
        // Blending positive weights with factors from 0 to 1 keeps them positive, so this division
        // is defined. Fit data is kept, as the shape has not changed.
        m_points[i] = OdGePoint3d::kOrigin + qw[i].p / qw[i].w;
        if (rational) {
            m_weights.push_back(qw[i].w);
        }
    }
    // The knots change last because the blend factors above are computed from the old ones.
    m_knots.insertAt(k + 1, u);
    return *this;
}

OdGeNurbCurve3d& OdGeNurbCurve3d::hardTrimByParams(double newStartParam, double newEndParam) {
    if (!isValid()) {
        updateValidity();
        return *this;
    }
    const OdGeInterval iv = getInterval();
    double a = iv.clamp(std::min(newStartParam, newEndParam));
    double b = iv.clamp(std::max(newStartParam, newEndParam));
    // An empty range, including one whose limits both clamp to the same end, leaves the curve as
    // it was.
    if (!(b > a)) {
        updateValidity();
        return *this;
    }
    const int p = m_degree;
    const double tol = m_knots.tolerance();
    // Snap the cut values to existing knots so insertion counts the multiplicity right.
    for (int i = 0; i < m_knots.length(); ++i) {
        if (std::fabs(m_knots[i] - a) <= tol) {
            a = m_knots[i];
        }
        if (std::fabs(m_knots[i] - b) <= tol) {
            b = m_knots[i];
        }
    }
    const auto raiseTo = [&](double value) {
        while (m_knots.multiplicityAt(value) < p + 1) {
            const int before = numControlPoints();
            insertKnot(value);
            // Stops the loop when insertKnot() refuses the value, which would otherwise repeat
            // without end.
            if (numControlPoints() == before) {
                break;
            }
        }
    };
    raiseTo(a);
    int first = 0;
    while (first < m_knots.length() && m_knots[first] < a - tol) {
        ++first;
    }
    OdGeDoubleArray knots(m_knots.asArray().begin() + first, m_knots.asArray().end());
    m_knots.set(knots);
    // With p + 1 copies of a in place, the number of knots before the first copy equals the number
    // of points belonging to the discarded part. Trimming a cubic on 0..1 at a = 0.25 goes from 4
    // to 8 points, and 4 knots and 4 points are then dropped.
    m_points.erase(m_points.begin(), m_points.begin() + first);
    if (!m_weights.empty()) {
        m_weights.erase(m_weights.begin(), m_weights.begin() + first);
    }
    // The end is raised only after the front has been cut, so last counts from the new start. In
    // the same example with b = 0.75, last is 4, which leaves 8 knots and 4 points.
    raiseTo(b);
    int last = 0;
    while (last < m_knots.length() && m_knots[last] < b - tol) {
        ++last;
    }
    // Knots up to the last copy of b, control points before the first copy.
    knots.assign(m_knots.asArray().begin(),
                 m_knots.asArray().begin() + std::min(m_knots.length(), last + p + 1));
    m_knots.set(knots);
    m_points.resize(static_cast<size_t>(last));
    if (!m_weights.empty()) {
        m_weights.resize(static_cast<size_t>(last));
    }
    m_periodic = false;
    purgeFitData();
    updateValidity();
    return *this;
}

bool OdGeNurbCurve3d::setInterval(const OdGeInterval& interval) {
    if (!interval.isBounded()) {
        return false;
    }
    // Bounds beyond the current domain are clamped by the trim, and their order does not matter
    // there.
    hardTrimByParams(interval.lowerBound(), interval.upperBound());
    return true;
}

bool OdGeNurbCurve3d::isPeriodic(double& period) const {
    const OdGeInterval iv = getInterval();
    period = iv.length();
    // The stored flag is not enough; the ends must also meet. The period is filled in even when
    // the answer is false.
    return m_periodic && isClosed();
}

OdGeCurve3d& OdGeNurbCurve3d::reverseParam() {
    std::reverse(m_points.begin(), m_points.end());
    std::reverse(m_weights.begin(), m_weights.end());
    m_knots.reverse();
    std::reverse(m_fitPoints.begin(), m_fitPoints.end());
    // Reversing the direction exchanges the end tangents and flips their sign, so the stored fit
    // data still describes the reversed curve.
    std::swap(m_startTangent, m_endTangent);
    m_startTangent.negate();
    m_endTangent.negate();
    return *this;
}

OdGeEntity3d& OdGeNurbCurve3d::transformBy(const OdGeMatrix3d& m) {
    // Knots and weights stay as they are: an affine map of the control points maps the whole
    // curve. Fit points and tangents follow so that they keep matching it.
    for (OdGePoint3d& p : m_points) {
        p.transformBy(m);
    }
    for (OdGePoint3d& p : m_fitPoints) {
        p.transformBy(m);
    }
    m_startTangent.transformBy(m);
    m_endTangent.transformBy(m);
    return *this;
}

int OdGeNurbCurve3d::sampleHint() const {
    // Four samples per knot interval within fixed limits: 1 interval gives 8, 10 give 40, and very
    // long splines stop at 4096.
    return std::clamp(m_knots.numIntervals() * 4, 8, 4096);
}
