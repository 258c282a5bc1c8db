/*
 * Keeps a chain of 2-D curves in step with a 3-D path that answers the inherited queries. The 2-D
 * pieces are the master copy: setting, transforming or reversing the chain changes them first and
 * then rebuilds the path from them. Area is summed from the 2-D pieces themselves.
 */
#include "kit/ge/GeCompositeCurve2d.h"

#include <algorithm>
#include <cmath>

OdGeCompositeCurve2d::OdGeCompositeCurve2d(const OdGeCurve2dPtrArray& curveList) {
    setCurveList(curveList);
}

OdGeCompositeCurve2d::OdGeCompositeCurve2d(const OdGeCompositeCurve2d& other) : OdGeCurve2d(other) {
    setCurveList(other.m_curves);
}

OdGeCompositeCurve2d& OdGeCompositeCurve2d::operator=(const OdGeCompositeCurve2d& other) {
    if (this != &other) {
        setCurveList(other.m_curves);
    }
    return *this;
}

OdGeCompositeCurve2d& OdGeCompositeCurve2d::setCurveList(const OdGeCurve2dPtrArray& curveList) {
    m_curves.clear();
    for (const OdGeCurve2dPtr& c : curveList) {
        // The path filters its curves by the same test, so both lists keep the same length and an
        // index means the same curve in each.
        if (c && c->getInterval().isBounded()) {
            m_curves.push_back(OdGeCurve2dPtr(c->copyCurve()));
        }
    }
    rebuild();
    return *this;
}

// Has to follow each change to m_curves: the path holds copies of its own and would go on
// answering with the old shape.
void OdGeCompositeCurve2d::rebuild() {
    OdGeCurve3dPtrArray pieces;
    for (const OdGeCurve2dPtr& c : m_curves) {
        pieces.push_back(OdGeCurve3dPtr(c->curve3d().copyCurve()));
    }
    m_path.setCurveList(pieces);
}

OdGeEntity2d& OdGeCompositeCurve2d::transformBy(const OdGeMatrix2d& m) {
    for (OdGeCurve2dPtr& c : m_curves) {
        c->transformBy(m);
    }
    rebuild();
    return *this;
}

OdGeCurve2d& OdGeCompositeCurve2d::reverseParam() {
    // The order and the direction of each piece must flip together, or the end of one piece would
    // no longer meet the start of the next.
    std::reverse(m_curves.begin(), m_curves.end());
    for (OdGeCurve2dPtr& c : m_curves) {
        c->reverseParam();
    }
    rebuild();
    return *this;
}

bool OdGeCompositeCurve2d::area(double startParam, double endParam, double& value, const OdGeTol& tol) const {
    const double a = std::clamp(std::min(startParam, endParam), 0.0, static_cast<double>(numCurves()));
    const double b = std::clamp(std::max(startParam, endParam), 0.0, static_cast<double>(numCurves()));
    // Each piece's area against its own chord, plus the polygon through the pieces' ends.
    double total = 0.0;
    OdGePoint2dArray corners;
    for (int i = 0; i < numCurves(); ++i) {
        const double lo = std::max(a, static_cast<double>(i));
        const double hi = std::min(b, static_cast<double>(i + 1));
        // Equal bounds get through: a range that only touches this piece adds no area, just
        // repeated corners, which add nothing to the polygon either.
        if (hi < lo) {
            continue;
        }
        const OdGeCurve2d& c = *m_curves[static_cast<size_t>(i)];
        const OdGeInterval iv = c.getInterval();
        const double l0 = iv.lowerBound() + (lo - i) * iv.length();
        const double l1 = iv.lowerBound() + (hi - i) * iv.length();
        double piece = 0.0;
        if (hi > lo && !c.area(l0, l1, piece, tol)) {
            return false;
        }
        total += piece;
        if (corners.empty()) {
            corners.push_back(c.evalPoint(l0));
        }
        corners.push_back(c.evalPoint(l1));
    }
    // Shoelace sum, wrapping from the last corner to the first. For a square of side 2 built from
    // four segments from (0, 0), the pieces add 0 and the corners add 0 + 2 + 2 + 0 = 4.
    for (size_t i = 0; i < corners.size(); ++i) {
        const OdGePoint2d& p = corners[i];
        const OdGePoint2d& q = corners[(i + 1) % corners.size()];
        total += 0.5 * (p.x * q.y - q.x * p.y);
    }
    value = startParam <= endParam ? total : -total;
    return true;
}
