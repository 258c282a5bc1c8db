/*
 * Presents a 2-D NURBS curve by delegating to the 3-D curve m_nurb, which holds the data and does
 * the work. Points and tangents going in are lifted to z = 0, and those coming out are converted
 * back to 2-D, while knots, weights, degree and parameters pass through unchanged. The modifying
 * methods return the object itself so that calls can be chained.
 */
#include "kit/ge/GeNurbCurve2d.h"

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeEllipArc2d.h"
#include "kit/ge/GeLineSeg2d.h"

namespace {

// Keeps order and count, so control point and fit point indices mean the same in both dimensions.
OdGePoint3dArray to3d(const OdGePoint2dArray& points) {
    OdGePoint3dArray out;
    out.reserve(points.size());
    for (const OdGePoint2d& p : points) {
        out.emplace_back(p.x, p.y, 0.0);
    }
    return out;
}

OdGePoint2dArray to2d(const OdGePoint3dArray& points) {
    OdGePoint2dArray out;
    out.reserve(points.size());
    for (const OdGePoint3d& p : points) {
        out.push_back(p.convert2d());
    }
    return out;
}

}  // namespace

OdGeNurbCurve2d::OdGeNurbCurve2d(int degree, const OdGeKnotVector& knots,
                                 const OdGePoint2dArray& controlPoints, const OdGeDoubleArray& weights,
                                 bool isPeriodic)
    : m_nurb(degree, knots, to3d(controlPoints), weights, isPeriodic) {}

// The tangents are lifted even when their flags are false; the flags go along to tell m_nurb which
// ones are defined.
OdGeNurbCurve2d::OdGeNurbCurve2d(const OdGePoint2dArray& fitPoints, const OdGeVector2d& startTangent,
                                 const OdGeVector2d& endTangent, bool startTangentDefined,
                                 bool endTangentDefined, const OdGeTol& fitTolerance)
    : m_nurb(to3d(fitPoints), OdGeVector3d(startTangent.x, startTangent.y, 0.0),
             OdGeVector3d(endTangent.x, endTangent.y, 0.0), startTangentDefined, endTangentDefined,
             fitTolerance) {}

OdGeNurbCurve2d::OdGeNurbCurve2d(const OdGePoint2dArray& fitPoints, const OdGeTol& fitTolerance)
    : m_nurb(to3d(fitPoints), fitTolerance) {}

OdGeNurbCurve2d::OdGeNurbCurve2d(const OdGeEllipArc2d& ellipse) : m_nurb(ellipse.ellipse3d()) {}

OdGeNurbCurve2d::OdGeNurbCurve2d(const OdGeCircArc2d& arc) : m_nurb(arc.arc3d()) {}

// The downcast is not checked at run time: it relies on line.curve3d() referring to an
// OdGeLineSeg3d.
OdGeNurbCurve2d::OdGeNurbCurve2d(const OdGeLineSeg2d& line)
    : m_nurb(static_cast<const OdGeLineSeg3d&>(line.curve3d())) {}

OdGeNurbCurve2d& OdGeNurbCurve2d::set(int degree, const OdGeKnotVector& knots,
                                      const OdGePoint2dArray& controlPoints, const OdGeDoubleArray& weights,
                                      bool isPeriodic) {
    m_nurb.set(degree, knots, to3d(controlPoints), weights, isPeriodic);
    return *this;
}

// The index goes to m_nurb as it is; no range check is made here.
OdGeNurbCurve2d& OdGeNurbCurve2d::setControlPointAt(int i, const OdGePoint2d& p) {
    m_nurb.setControlPointAt(i, OdGePoint3d(p.x, p.y, 0.0));
    return *this;
}

OdGeNurbCurve2d& OdGeNurbCurve2d::setWeightAt(int i, double w) {
    m_nurb.setWeightAt(i, w);
    return *this;
}

// Points are fetched into a 3-D array first; the other outputs are filled by m_nurb directly.
void OdGeNurbCurve2d::getDefinitionData(int& degree, bool& rational, bool& periodic, OdGeKnotVector& knots,
                                        OdGePoint2dArray& controlPoints, OdGeDoubleArray& weights) const {
    OdGePoint3dArray pts;
    m_nurb.getDefinitionData(degree, rational, periodic, knots, pts, weights);
    controlPoints = to2d(pts);
}

// On false, p keeps the value the caller gave it.
bool OdGeNurbCurve2d::getFitPointAt(int i, OdGePoint2d& p) const {
    OdGePoint3d q;
    if (!m_nurb.getFitPointAt(i, q)) {
        return false;
    }
    p = q.convert2d();
    return true;
}

// On false, the fit points and tangents are left untouched. The tolerance and the tangent flag are
// handed straight to m_nurb, so their content then depends on that call.
bool OdGeNurbCurve2d::getFitData(OdGePoint2dArray& fitPoints, OdGeTol& fitTolerance, bool& tangentsExist,
                                 OdGeVector2d& startTangent, OdGeVector2d& endTangent) const {
    OdGePoint3dArray pts;
    OdGeVector3d t0;
    OdGeVector3d t1;
    if (!m_nurb.getFitData(pts, fitTolerance, tangentsExist, t0, t1)) {
        return false;
    }
    fitPoints = to2d(pts);
    startTangent = t0.convert2d();
    endTangent = t1.convert2d();
    return true;
}

// Unlike the constructor from fit points and tangents, this takes no flags saying which tangents
// are defined.
OdGeNurbCurve2d& OdGeNurbCurve2d::setFitData(const OdGePoint2dArray& fitPoints,
                                             const OdGeVector2d& startTangent, const OdGeVector2d& endTangent,
                                             const OdGeTol& fitTolerance) {
    m_nurb.setFitData(to3d(fitPoints), OdGeVector3d(startTangent.x, startTangent.y, 0.0),
                      OdGeVector3d(endTangent.x, endTangent.y, 0.0), fitTolerance);
    return *this;
}

OdGeNurbCurve2d& OdGeNurbCurve2d::insertKnot(double param) {
    m_nurb.insertKnot(param);
    return *this;
}

// Changes this curve itself, so a caller that still needs the untrimmed curve must copy it first.
OdGeNurbCurve2d& OdGeNurbCurve2d::hardTrimByParams(double newStartParam, double newEndParam) {
    m_nurb.hardTrimByParams(newStartParam, newEndParam);
    return *this;
}
