/*
 * Evaluates a chain of bounded curves as one curve whose whole-number parameters are the joints.
 * Point queries turn a chain parameter into a curve index and a local parameter, ask that curve,
 * and map the answer back. Length and sampling instead cut the requested range into its overlap
 * with each curve's unit span. Every curve gets a span of 1 whatever its own interval, so
 * derivatives have to be rescaled.
 */
#include "kit/ge/GeCompositeCurve3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

OdGeCompositeCurve3d::OdGeCompositeCurve3d(const OdGeCurve3dPtrArray& curveList) {
    setCurveList(curveList);
}

OdGeCompositeCurve3d::OdGeCompositeCurve3d(const OdGeCompositeCurve3d& other) : OdGeCurve3d(other) {
    setCurveList(other.m_curves);
}

OdGeCompositeCurve3d& OdGeCompositeCurve3d::operator=(const OdGeCompositeCurve3d& other) {
    if (this != &other) {
        setCurveList(other.m_curves);
    }
    return *this;
}

OdGeCompositeCurve3d& OdGeCompositeCurve3d::setCurveList(const OdGeCurve3dPtrArray& curveList) {
    // Built aside and moved in at the end, so the argument may be this object's own list.
    OdGeCurve3dPtrArray curves;
    for (const OdGeCurve3dPtr& c : curveList) {
        if (c && c->getInterval().isBounded()) {
            curves.push_back(OdGeCurve3dPtr(c->copyCurve()));
        }
    }
    m_curves = std::move(curves);
    return *this;
}

// Parameters outside the chain are clamped to its ends, and an empty chain reports index -1, which
// callers must test before indexing. With curve 1 on the interval [2, 6], parameter 1.25 gives
// index 1 and 2 + 0.25 * 4 = 3.
double OdGeCompositeCurve3d::globalToLocalParam(double param, int& segNum) const {
    if (m_curves.empty()) {
        segNum = -1;
        return 0.0;
    }
    const int n = numCurves();
    const double t = std::clamp(param, 0.0, static_cast<double>(n));
    // A joint belongs to the curve that starts there, but the chain's end has no such curve: with
    // 3 curves, parameter 3 stays on index 2 with fraction 1, its end point.
    segNum = std::min(n - 1, static_cast<int>(std::floor(t)));
    const OdGeInterval iv = m_curves[static_cast<size_t>(segNum)]->getInterval();
    return iv.lowerBound() + (t - segNum) * iv.length();
}

double OdGeCompositeCurve3d::localToGlobalParam(double param, int segNum) const {
    if (segNum < 0 || segNum >= numCurves()) {
        return 0.0;
    }
    const OdGeInterval iv = m_curves[static_cast<size_t>(segNum)]->getInterval();
    const double len = iv.length();
    // The reverse mapping: local 3 on curve 1 with interval [2, 6] gives 1 + 1 / 4 = 1.25. A
    // zero-length interval maps to the start of its span instead of dividing by zero. The local
    // parameter is not clamped here.
    return segNum + (len > 0.0 ? (param - iv.lowerBound()) / len : 0.0);
}

OdGePoint3d OdGeCompositeCurve3d::evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const {
    int seg;
    const double local = globalToLocalParam(param, seg);
    if (seg < 0) {
        for (int i = 0; i < numDeriv; ++i) {
            derivatives[i] = OdGeVector3d();
        }
        return OdGePoint3d();
    }
    const OdGeCurve3d& c = *m_curves[static_cast<size_t>(seg)];
    const OdGePoint3d p = c.evaluate(local, numDeriv, derivatives);
    // Chain rule: d(local)/d(global) is the sub-interval's length.
    const double scale = c.getInterval().length();
    double f = 1.0;
    // The factor builds up by one power for each order: over an interval of length 4 the first
    // derivative is multiplied by 4 and the second by 16.
    for (int i = 0; i < numDeriv; ++i) {
        f *= scale;
        derivatives[i] *= f;
    }
    return p;
}

double OdGeCompositeCurve3d::paramOf(const OdGePoint3d& p, const OdGeTol& tol) const {
    double best = 0.0;
    double bestD = std::numeric_limits<double>::infinity();
    for (int i = 0; i < numCurves(); ++i) {
        const OdGeCurve3d& c = *m_curves[static_cast<size_t>(i)];
        const double t = c.paramOf(p, tol);
        const double d = c.evalPoint(t).distanceTo(p);
        // Strictly less, so on a tie, such as a point on a joint, the earlier curve wins. An empty
        // chain leaves the result at 0.
        if (d < bestD) {
            bestD = d;
            best = localToGlobalParam(t, i);
        }
    }
    return best;
}

double OdGeCompositeCurve3d::length(double fromParam, double toParam, double tol) const {
    const double a = std::min(fromParam, toParam);
    const double b = std::max(fromParam, toParam);
    double total = 0.0;
    // From 0.5 to 2.25 this adds the second half of curve 0's interval, all of curve 1 and the
    // first quarter of curve 2's. Parts of the range beyond the chain add nothing, and swapped
    // ends give the same total.
    for (int i = 0; i < numCurves(); ++i) {
        const double lo = std::max(a, static_cast<double>(i));
        const double hi = std::min(b, static_cast<double>(i + 1));
        if (hi <= lo) {
            continue;
        }
        const OdGeInterval iv = m_curves[static_cast<size_t>(i)]->getInterval();
        const double l0 = iv.lowerBound() + (lo - i) * iv.length();
        const double l1 = iv.lowerBound() + (hi - i) * iv.length();
        total += m_curves[static_cast<size_t>(i)]->length(l0, l1, tol);
    }
    return total;
}

OdGeCurve3d& OdGeCompositeCurve3d::reverseParam() {
    std::reverse(m_curves.begin(), m_curves.end());
    for (OdGeCurve3dPtr& c : m_curves) {
        c->reverseParam();
    }
    return *this;
}

// Changes only the chain's own copies, not the curves it was given. The chain's parameter range
// depends on the number of curves alone, so it stays as it was.
OdGeEntity3d& OdGeCompositeCurve3d::transformBy(const OdGeMatrix3d& m) {
    for (OdGeCurve3dPtr& c : m_curves) {
        c->transformBy(m);
    }
    return *this;
}

OdGeExtents3d OdGeCompositeCurve3d::getGeomExtents() const {
    OdGeExtents3d ext;
    for (const OdGeCurve3dPtr& c : m_curves) {
        ext.addExt(c->getGeomExtents());
    }
    return ext;
}

void OdGeCompositeCurve3d::getSamplePoints(double fromParam, double toParam, double approxEps,
                                           OdGePoint3dArray& points, OdGeDoubleArray* params) const {
    points.clear();
    if (params != nullptr) {
        params->clear();
    }
    const double a = std::min(fromParam, toParam);
    const double b = std::max(fromParam, toParam);
    for (int i = 0; i < numCurves(); ++i) {
        const double lo = std::max(a, static_cast<double>(i));
        const double hi = std::min(b, static_cast<double>(i + 1));
        // A range that merely touches a curve is skipped once there are points, because the joint
        // is already in the list. With no points yet it is kept, so that a range of zero width
        // still reaches a curve.
        if (hi < lo || (hi == lo && !points.empty())) {
            continue;
        }
        const OdGeCurve3d& c = *m_curves[static_cast<size_t>(i)];
        const OdGeInterval iv = c.getInterval();
        OdGePoint3dArray piece;
        OdGeDoubleArray pieceParams;
        // Local parameters are asked for even when the caller wants none. Samples run from the
        // lower to the higher parameter, whichever way round the range was given.
        c.getSamplePoints(iv.lowerBound() + (lo - i) * iv.length(), iv.lowerBound() + (hi - i) * iv.length(),
                          approxEps, piece, &pieceParams);
        // Pieces share their joints: skip the first point after the first piece.
        const size_t from = points.empty() ? 0 : 1;
        for (size_t k = from; k < piece.size(); ++k) {
            points.push_back(piece[k]);
            if (params != nullptr) {
                // Turned back into chain parameters, so points and params stay matched index by
                // index.
                params->push_back(localToGlobalParam(pieceParams[k], i));
            }
        }
    }
}
