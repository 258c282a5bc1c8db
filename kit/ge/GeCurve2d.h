#pragma once

#include <memory>
#include <vector>

#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeDoubleArray.h"
#include "kit/ge/GeEntity2d.h"
#include "kit/ge/GeExtents2d.h"
#include "kit/ge/GeInterval.h"
#include "kit/ge/GePoint2dArray.h"
#include "kit/ge/GeVector2dArray.h"

class OdGeCurve2d;

using OdGeCurve2dPtr = std::shared_ptr<OdGeCurve2d>;
using OdGeCurve2dPtrArray = std::vector<OdGeCurve2dPtr>;

// A parametric 2-D curve. Every 2-D curve keeps an exact twin in the XY plane of 3-D space (a clockwise
// arc is an arc about −Z), and the queries are answered by that twin, so 2-D and 3-D give the same
// numbers.
class OdGeCurve2d : public OdGeEntity2d {
public:
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCurve2d || OdGeEntity2d::isKindOf(id);
    }
    std::unique_ptr<OdGeCurve2d> copyCurve() const;
    // The curve lying in z = 0, with the same parameters.
    virtual const OdGeCurve3d& curve3d() const = 0;

    OdGeInterval getInterval() const { return curve3d().getInterval(); }
    void getInterval(OdGeInterval& interval) const { interval = getInterval(); }
    OdGePoint2d evalPoint(double param) const;
    OdGePoint2d evalPoint(double param, int numDeriv, OdGeVector2dArray& derivatives) const;
    OdGeVector2d tangentAt(double param) const;
    double paramOf(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    OdGePoint2d closestPointTo(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    double distanceTo(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isOn(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const override;
    bool isOn(const OdGePoint2d& p, double& param, const OdGeTol& tol = OdGeContext::gTol) const;
    double length(double fromParam, double toParam, double tol = 1e-10) const;
    double length() const;
    double paramAtLength(double datumParam, double length, bool posParamDir = true, double tol = 1e-10) const;
    bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const { return curve3d().isClosed(tol); }
    bool isPeriodic(double& period) const { return curve3d().isPeriodic(period); }
    bool isLinear(const OdGeTol& tol = OdGeContext::gTol) const { return curve3d().isLinear(tol); }
    virtual OdGeCurve2d& reverseParam();
    virtual bool setInterval(const OdGeInterval& interval);
    bool hasStartPoint(OdGePoint2d& p) const;
    bool hasEndPoint(OdGePoint2d& p) const;
    OdGePoint2d startPoint() const { return curve3d().startPoint().convert2d(); }
    OdGePoint2d endPoint() const { return curve3d().endPoint().convert2d(); }
    void getSamplePoints(int numSample, OdGePoint2dArray& points, OdGeDoubleArray* params = nullptr) const;
    void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint2dArray& points,
                         OdGeDoubleArray* params = nullptr) const;
    OdGeExtents2d getGeomExtents() const;
    // Signed area between the curve (from startParam to endParam) and the chord back to its start;
    // positive when that loop runs counter-clockwise. For a closed curve it is the enclosed area.
    virtual bool area(double startParam, double endParam, double& value,
                      const OdGeTol& tol = OdGeContext::gTol) const;
    OdGeEntity2d& transformBy(const OdGeMatrix2d& m) override;
    // The curve moved sideways: positive distances to the right of the direction of travel (outwards on a
    // counter-clockwise circle). See OdGeCurve3d::getTrimmedOffset; lines, arcs, polylines and chains of
    // them can be offset.
    bool getTrimmedOffset(double distance, OdGeCurve2dPtrArray& offsetCurveList,
                          OdGe::OffsetCrvExtType extType = OdGe::kFillet,
                          const OdGeTol& tol = OdGeContext::gTol) const;

protected:
    OdGeCurve2d() = default;
    virtual OdGeCurve3d& mutableCurve3d() = 0;
};
