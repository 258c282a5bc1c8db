#pragma once

#include <memory>
#include <vector>

#include "kit/ge/GeBoundBlock3d.h"
#include "kit/ge/GeDoubleArray.h"
#include "kit/ge/GeEntity3d.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeInterval.h"
#include "kit/ge/GePoint3dArray.h"
#include "kit/ge/GeVector3dArray.h"

class OdGePlane;
class OdGeCurve3d;

using OdGeCurve3dPtr = std::shared_ptr<OdGeCurve3d>;
using OdGeCurve3dPtrArray = std::vector<OdGeCurve3dPtr>;

// A parametric 3-D curve. Subclasses give the parameter range and evaluation with derivatives; the
// queries below have numeric defaults (adaptive Gauss quadrature for lengths, sampling plus Newton for
// closest points) that the simple curves replace with exact formulas.
class OdGeCurve3d : public OdGeEntity3d {
public:
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCurve3d || OdGeEntity3d::isKindOf(id);
    }
    std::unique_ptr<OdGeCurve3d> copyCurve() const;

    virtual OdGeInterval getInterval() const = 0;
    void getInterval(OdGeInterval& interval) const { interval = getInterval(); }
    // Point and the first numDeriv derivatives (as many as the curve supports; higher ones are zero).
    virtual OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const = 0;
    OdGePoint3d evalPoint(double param) const { return evaluate(param, 0, nullptr); }
    OdGePoint3d evalPoint(double param, int numDeriv, OdGeVector3dArray& derivatives) const;
    // Unit tangent in the direction of increasing parameter; zero where the curve has none.
    OdGeVector3d tangentAt(double param) const;

    // Parameter of the nearest curve point (within the interval).
    virtual double paramOf(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    OdGePoint3d closestPointTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    double distanceTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isOn(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const override;
    bool isOn(const OdGePoint3d& p, double& param, const OdGeTol& tol = OdGeContext::gTol) const;

    // Arc length between two parameters (order does not matter), to relative accuracy tol.
    virtual double length(double fromParam, double toParam, double tol = 1e-10) const;
    double length() const;
    // Parameter at the given arc length from datumParam, forwards or backwards; clamped to the interval.
    virtual double paramAtLength(double datumParam, double length, bool posParamDir = true,
                                 double tol = 1e-10) const;

    virtual bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const;
    virtual bool isPeriodic(double& period) const;
    virtual bool isLinear(const OdGeTol& tol = OdGeContext::gTol) const;
    // The plane of a planar curve; lines (which lie in many planes) report one containing them.
    virtual bool isPlanar(OdGePlane& plane, const OdGeTol& tol = OdGeContext::gTol) const;
    virtual OdGeCurve3d& reverseParam() = 0;
    // Trims the curve to a sub-range of its interval; false when the curve cannot be trimmed that way.
    virtual bool setInterval(const OdGeInterval& interval);
    // The two pieces either side of param (empty where a piece would have no extent).
    void getSplitCurves(double param, std::unique_ptr<OdGeCurve3d>& piece1,
                        std::unique_ptr<OdGeCurve3d>& piece2) const;

    bool hasStartPoint(OdGePoint3d& p) const;
    bool hasEndPoint(OdGePoint3d& p) const;
    OdGePoint3d startPoint() const;
    OdGePoint3d endPoint() const;

    // numSample points evenly spaced in parameter (at least 2).
    void getSamplePoints(int numSample, OdGePoint3dArray& points, OdGeDoubleArray* params = nullptr) const;
    // Points whose chords stay within approxEps of the curve.
    virtual void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                                 OdGeDoubleArray* params = nullptr) const;

    // The curve projected onto the plane, orthogonally or along dir (a parallel projection, so splines,
    // segments and ellipses project exactly; a circle seen at an angle becomes an ellipse).
    std::unique_ptr<OdGeCurve3d> orthoProject(const OdGePlane& plane) const;
    std::unique_ptr<OdGeCurve3d> project(const OdGePlane& plane, const OdGeVector3d& dir) const;

    // The curve moved sideways by distance in the plane with the given normal: positive distances go to
    // the right of the direction of travel seen from the normal's tip (outwards on a counter-clockwise
    // circle). Lines, arcs and chains of them can be offset; pieces that vanish (an arc shrunk to nothing)
    // are left out, corners are joined by extType and inner corners trimmed where the pieces cross. Loops
    // that the offset makes across the whole chain are not removed. False for other curves, curves outside
    // that plane, or when nothing is left.
    bool getTrimmedOffset(double distance, const OdGeVector3d& planeNormal,
                          OdGeCurve3dPtrArray& offsetCurveList,
                          OdGe::OffsetCrvExtType extType = OdGe::kFillet,
                          const OdGeTol& tol = OdGeContext::gTol) const;

    // Tight axis-aligned box of the curve (of the whole interval, or of a bounded part of an unbounded one).
    virtual OdGeExtents3d getGeomExtents() const;
    OdGeBoundBlock3d orthoBoundBlock() const;

protected:
    OdGeCurve3d() = default;
    // Parameter range the numeric defaults work on; unbounded curves clip it.
    OdGeInterval workingInterval() const;
    // Refines a parameter guess towards the nearest point by Newton steps on (C(t) - p) · C'(t) = 0.
    double refineClosest(const OdGePoint3d& p, double guess, double lo, double hi) const;
    // Adaptive Gauss quadrature of the speed over [a, b], starting from the given number of pieces.
    double lengthByQuadrature(double a, double b, double tol, int pieces) const;
    // Number of pieces the numeric defaults split the curve into before refining.
    virtual int sampleHint() const { return 32; }
};
