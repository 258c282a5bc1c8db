/*
 * Represents a planar NURBS curve by holding a three-dimensional one and forwarding to it. Degree,
 * knots, weights and fit data are stored in that inner curve alone, so its rules on validity and
 * index ranges apply here too. Points and tangents are 2-D at this interface and 3-D inside. Code
 * that works on general curves can reach the same inner object, through curve3d() for reading and
 * through mutableCurve3d() for changing it.
 */
#pragma once

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeNurbCurve3d.h"

class OdGeEllipArc2d;
class OdGeCircArc2d;
class OdGeLineSeg2d;

// A 2-D NURBS curve (hatch boundary splines and the like); see OdGeNurbCurve3d.
class OdGeNurbCurve2d : public OdGeCurve2d {
public:
    OdGeNurbCurve2d() = default;
    OdGeNurbCurve2d(int degree, const OdGeKnotVector& knots, const OdGePoint2dArray& controlPoints,
                    const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false);
    OdGeNurbCurve2d(const OdGePoint2dArray& fitPoints, const OdGeVector2d& startTangent,
                    const OdGeVector2d& endTangent, bool startTangentDefined = true,
                    bool endTangentDefined = true, const OdGeTol& fitTolerance = OdGeContext::gTol);
    explicit OdGeNurbCurve2d(const OdGePoint2dArray& fitPoints,
                             const OdGeTol& fitTolerance = OdGeContext::gTol);
    explicit OdGeNurbCurve2d(const OdGeEllipArc2d& ellipse);
    explicit OdGeNurbCurve2d(const OdGeCircArc2d& arc);
    explicit OdGeNurbCurve2d(const OdGeLineSeg2d& line);

    OdGeNurbCurve2d& set(int degree, const OdGeKnotVector& knots, const OdGePoint2dArray& controlPoints,
                         const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false);

    int degree() const { return m_nurb.degree(); }
    int order() const { return m_nurb.order(); }
    bool isRational() const { return m_nurb.isRational(); }
    bool isValid() const { return m_nurb.isValid(); }
    int numControlPoints() const { return m_nurb.numControlPoints(); }
    // An index out of range gives the inner curve's default point, converted, and no error, so
    // callers compare with numControlPoints() first.
    OdGePoint2d controlPointAt(int i) const { return m_nurb.controlPointAt(i).convert2d(); }
    OdGeNurbCurve2d& setControlPointAt(int i, const OdGePoint2d& p);
    // Zero for a curve without stored weights, although weightAt() still answers 1.0 there. A loop
    // that needs one weight per control point should run to numControlPoints().
    int numWeights() const { return m_nurb.numWeights(); }
    double weightAt(int i) const { return m_nurb.weightAt(i); }
    OdGeNurbCurve2d& setWeightAt(int i, double w);
    int numKnots() const { return m_nurb.numKnots(); }
    double knotAt(int i) const { return m_nurb.knotAt(i); }
    const OdGeKnotVector& knots() const { return m_nurb.knots(); }
    void getDefinitionData(int& degree, bool& rational, bool& periodic, OdGeKnotVector& knots,
                           OdGePoint2dArray& controlPoints, OdGeDoubleArray& weights) const;
    int numFitPoints() const { return m_nurb.numFitPoints(); }
    bool getFitPointAt(int i, OdGePoint2d& p) const;
    bool getFitData(OdGePoint2dArray& fitPoints, OdGeTol& fitTolerance, bool& tangentsExist,
                    OdGeVector2d& startTangent, OdGeVector2d& endTangent) const;
    OdGeNurbCurve2d& setFitData(const OdGePoint2dArray& fitPoints, const OdGeVector2d& startTangent,
                                const OdGeVector2d& endTangent,
                                const OdGeTol& fitTolerance = OdGeContext::gTol);
    void purgeFitData() { m_nurb.purgeFitData(); }
    OdGeNurbCurve2d& insertKnot(double param);
    OdGeNurbCurve2d& hardTrimByParams(double newStartParam, double newEndParam);

    OdGe::EntityId type() const override { return OdGe::kNurbCurve2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kNurbCurve2d || id == OdGe::kSplineEnt2d || OdGeCurve2d::isKindOf(id);
    }
    // The inner curve is a value member, so the clone gets its own, and later edits to one curve
    // do not reach the other.
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeNurbCurve2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_nurb; }
    const OdGeNurbCurve3d& nurb3d() const { return m_nurb; }

protected:
    // Changes made through this reference act directly on m_nurb; there is no separate 2-D state
    // to refresh afterwards.
    OdGeCurve3d& mutableCurve3d() override { return m_nurb; }

private:
    OdGeNurbCurve3d m_nurb;
};
