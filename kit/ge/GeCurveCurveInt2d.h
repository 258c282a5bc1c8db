/*
 * Presents 3-D intersection results in 2-D terms. The object holds its own copies of the two
 * planar curves for curve1 and curve2, while m_int holds the points, parameters, overlaps, ranges
 * and tolerance that the other getters forward. Parameters and intervals pass through unchanged,
 * and intersection points are converted to 2-D. A default-built object has no curves and no
 * results until set is called.
 */
#pragma once

#include <memory>

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeCurveCurveInt3d.h"

// The intersections of two 2-D curves; see OdGeCurveCurveInt3d.
class OdGeCurveCurveInt2d {
public:
    OdGeCurveCurveInt2d() = default;
    OdGeCurveCurveInt2d(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                        const OdGeTol& tol = OdGeContext::gTol);
    OdGeCurveCurveInt2d(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2, const OdGeInterval& range1,
                        const OdGeInterval& range2, const OdGeTol& tol = OdGeContext::gTol);

    OdGeCurveCurveInt2d& set(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                             const OdGeTol& tol = OdGeContext::gTol);
    OdGeCurveCurveInt2d& set(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2, const OdGeInterval& range1,
                             const OdGeInterval& range2, const OdGeTol& tol = OdGeContext::gTol);

    // Null before the first set. The object owns the curve, and a later set replaces it, so don't
    // keep the pointer across that call.
    const OdGeCurve2d* curve1() const { return m_curve1.get(); }
    const OdGeCurve2d* curve2() const { return m_curve2.get(); }
    void getIntRanges(OdGeInterval& range1, OdGeInterval& range2) const {
        m_int.getIntRanges(range1, range2);
    }
    OdGeTol tolerance() const { return m_int.tolerance(); }
    int numIntPoints() const { return m_int.numIntPoints(); }
    // An index outside 0 to numIntPoints() - 1 gives a converted default point rather than an
    // error.
    OdGePoint2d intPoint(int intNum) const { return m_int.intPoint(intNum).convert2d(); }
    void getIntParams(int intNum, double& param1, double& param2) const {
        m_int.getIntParams(intNum, param1, param2);
    }
    bool isTangential(int intNum) const { return m_int.isTangential(intNum); }
    bool isTransversal(int intNum) const { return m_int.isTransversal(intNum); }
    int overlapCount() const { return m_int.overlapCount(); }
    void getOverlapRanges(int overlapNum, OdGeInterval& range1, OdGeInterval& range2) const {
        m_int.getOverlapRanges(overlapNum, range1, range2);
    }

private:
    std::shared_ptr<OdGeCurve2d> m_curve1;
    std::shared_ptr<OdGeCurve2d> m_curve2;
    OdGeCurveCurveInt3d m_int;
};
