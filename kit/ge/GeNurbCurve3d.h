#pragma once

#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeKnotVector.h"

class OdGeEllipArc3d;
class OdGeCircArc3d;
class OdGeLineSeg3d;
class OdGePlane;

// A NURBS curve: degree, knot vector, control points and (for a rational curve) weights; the parameter
// runs over knots[degree]..knots[numControlPoints]. A curve made from fit points keeps them (with its end
// tangents) so they can be written back out.
class OdGeNurbCurve3d : public OdGeCurve3d {
public:
    OdGeNurbCurve3d();
    OdGeNurbCurve3d(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& controlPoints,
                    bool isPeriodic = false);
    OdGeNurbCurve3d(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& controlPoints,
                    const OdGeDoubleArray& weights, bool isPeriodic = false);
    // Cubic interpolation of the fit points with chord-length parameters and unit end tangents. An end
    // without a tangent (not defined, or zero) is a natural end with no curvature; a closed run of points
    // without tangents gets one shared tangent at its closing point.
    OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                    const OdGeVector3d& endTangent, bool startTangentDefined = true,
                    bool endTangentDefined = true, const OdGeTol& fitTolerance = OdGeContext::gTol);
    // The same with another spacing of the fit points' parameters; a unit end tangent is scaled to the
    // parameter speed of its end chord.
    OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                    const OdGeVector3d& endTangent, bool startTangentDefined, bool endTangentDefined,
                    OdGe::OdGeKnotParameterization knotParam,
                    const OdGeTol& fitTolerance = OdGeContext::gTol);
    explicit OdGeNurbCurve3d(const OdGePoint3dArray& fitPoints,
                             const OdGeTol& fitTolerance = OdGeContext::gTol);
    // Exact rational quadratic forms of conics, and the degree-1 form of a segment.
    explicit OdGeNurbCurve3d(const OdGeEllipArc3d& ellipse);
    explicit OdGeNurbCurve3d(const OdGeCircArc3d& arc);
    explicit OdGeNurbCurve3d(const OdGeLineSeg3d& line);

    OdGeNurbCurve3d& set(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& controlPoints,
                         const OdGeDoubleArray& weights, bool isPeriodic = false);

    int degree() const { return m_degree; }
    int order() const { return m_degree + 1; }
    bool isRational() const { return !m_weights.empty(); }
    // Knots, control points and weights agree in number and order, with a non-empty domain.
    bool isValid() const { return m_valid; }
    int numControlPoints() const { return static_cast<int>(m_points.size()); }
    OdGePoint3d controlPointAt(int i) const;
    OdGeNurbCurve3d& setControlPointAt(int i, const OdGePoint3d& p);
    int numWeights() const { return static_cast<int>(m_weights.size()); }
    // 1 for a non-rational curve.
    double weightAt(int i) const;
    OdGeNurbCurve3d& setWeightAt(int i, double w);
    int numKnots() const { return m_knots.length(); }
    double knotAt(int i) const { return m_knots[i]; }
    const OdGeKnotVector& knots() const { return m_knots; }
    void getDefinitionData(int& degree, bool& rational, bool& periodic, OdGeKnotVector& knots,
                           OdGePoint3dArray& controlPoints, OdGeDoubleArray& weights) const;

    int numFitPoints() const { return static_cast<int>(m_fitPoints.size()); }
    bool getFitPointAt(int i, OdGePoint3d& p) const;
    // False when the curve was not made from fit points.
    bool getFitData(OdGePoint3dArray& fitPoints, OdGeTol& fitTolerance, bool& tangentsExist,
                    OdGeVector3d& startTangent, OdGeVector3d& endTangent) const;
    // Rebuilds the curve through the points.
    OdGeNurbCurve3d& setFitData(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                                const OdGeVector3d& endTangent,
                                const OdGeTol& fitTolerance = OdGeContext::gTol);
    OdGe::OdGeKnotParameterization knotParameterization() const { return m_knotParam; }
    // Keeps the curve, forgets how it was made.
    void purgeFitData();

    // Adds a knot without changing the curve's shape (one more control point).
    OdGeNurbCurve3d& insertKnot(double param);
    // Keeps only the part between the two parameters (clamped at both new ends).
    OdGeNurbCurve3d& hardTrimByParams(double newStartParam, double newEndParam);

    OdGe::EntityId type() const override { return OdGe::kNurbCurve3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kNurbCurve3d || id == OdGe::kSplineEnt3d || OdGeCurve3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeNurbCurve3d>(*this); }
    OdGeEntity3d& transformBy(const OdGeMatrix3d& m) override;
    OdGeInterval getInterval() const override;
    OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const override;
    bool isPeriodic(double& period) const override;
    OdGeCurve3d& reverseParam() override;
    bool setInterval(const OdGeInterval& interval) override;

protected:
    int sampleHint() const override;

private:
    void updateValidity();
    void interpolate(const OdGePoint3dArray& fitPoints, OdGeVector3d startTangent, OdGeVector3d endTangent);
    void setConic(const OdGePoint3d& center, const OdGeVector3d& u, const OdGeVector3d& v, double start,
                  double sweep);

    int m_degree = 1;
    OdGeKnotVector m_knots;
    OdGePoint3dArray m_points;
    OdGeDoubleArray m_weights;  // empty: non-rational
    bool m_periodic = false;
    OdGePoint3dArray m_fitPoints;
    OdGeVector3d m_startTangent;
    OdGeVector3d m_endTangent;
    bool m_tangentsGiven = false;
    OdGeTol m_fitTol;
    OdGe::OdGeKnotParameterization m_knotParam = OdGe::kChord;
    bool m_valid = false;
};
