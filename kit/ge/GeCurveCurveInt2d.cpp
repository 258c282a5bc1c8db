/*
 * Solves a planar problem with the 3-D intersector. The range-taking set copies both 2-D curves
 * and hands the 3-D forms of those copies to m_int, which computes its results at once. Both
 * constructors and the shorter set end in that one method, so a change to it reaches every way of
 * filling the object.
 */
#include "kit/ge/GeCurveCurveInt2d.h"

OdGeCurveCurveInt2d::OdGeCurveCurveInt2d(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                                         const OdGeTol& tol) {
    set(curve1, curve2, tol);
}

OdGeCurveCurveInt2d::OdGeCurveCurveInt2d(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                                         const OdGeInterval& range1, const OdGeInterval& range2,
                                         const OdGeTol& tol) {
    set(curve1, curve2, range1, range2, tol);
}

OdGeCurveCurveInt2d& OdGeCurveCurveInt2d::set(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                                              const OdGeTol& tol) {
    // Default intervals take the place of ranges when the caller gives none.
    return set(curve1, curve2, OdGeInterval(), OdGeInterval(), tol);
}

OdGeCurveCurveInt2d& OdGeCurveCurveInt2d::set(const OdGeCurve2d& curve1, const OdGeCurve2d& curve2,
                                              const OdGeInterval& range1, const OdGeInterval& range2,
                                              const OdGeTol& tol) {
    m_curve1 = curve1.copyCurve();
    m_curve2 = curve2.copyCurve();
    m_int.set(m_curve1->curve3d(), m_curve2->curve3d(), range1, range2, tol);
    return *this;
}
