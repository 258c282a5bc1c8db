#pragma once

#include <memory>
#include <vector>

#include "kit/db/DbCurve.h"

class OdGeNurbCurve3d;

// A NURBS curve, defined by control points and knots and/or by fit points with end tangents.
class OdDbSpline : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbSpline);
    ODDB_DECLARE_FIELDS();

    enum { kScenario, kSplineFlags1, kKnotParam, kDegree, kDwgData, kNormal, kFlags, kDxfData, kFieldCount };
    // DXF group 70 bits. The CAD program's DXF files of 2013 on also carry two bits of the spline flags
    // those DWG files hold: the fit-point method (flag 1) as 1024, and flag 8 as 32.
    enum Flags {
        kClosed = 1,
        kPeriodic = 2,
        kRational = 4,
        kPlanar = 8,
        kLinear = 16,
        kDwgFlag8 = 32,
        kMethodFit = 1024
    };

    OdDbSpline() = default;

    int degree() const { return int(fieldInt(kDegree)); }
    bool isRational() const { return (fieldInt(kFlags) & kRational) != 0; }
    bool isClosed() const override { return (fieldInt(kFlags) & kClosed) != 0; }
    bool isPeriodic() const override { return (fieldInt(kFlags) & kPeriodic) != 0; }
    int numControlPoints() const { return int(m_ctrl.size()); }
    int numFitPoints() const { return int(m_fit.size()); }
    bool hasFitData() const { return !m_fit.empty(); }
    const std::vector<OdGePoint3d>& controlPoints() const { return m_ctrl; }
    const std::vector<double>& weights() const { return m_weights; }
    const std::vector<double>& knots() const { return m_knots; }
    const std::vector<OdGePoint3d>& fitPoints() const { return m_fit; }
    OdGeVector3d startFitTangent() const { return m_startTangent; }
    OdGeVector3d endFitTangent() const { return m_endTangent; }

    // Control-point form; a knot vector of the wrong length (not controlPoints + degree + 1) or weights
    // of the wrong count give eInvalidInput.
    OdResult setNurbsData(int degree, bool rational, bool closed, bool periodic,
                          const std::vector<OdGePoint3d>& ctrl, const std::vector<double>& knots,
                          const std::vector<double>& weights, double ctrlTol = 1e-10, double knotTol = 1e-10);
    // Fit-point form (cubic); the control points follow by interpolation. A closed one must come back to
    // its first fit point.
    OdResult setFitData(const std::vector<OdGePoint3d>& fit, const OdGeVector3d& startTangent,
                        const OdGeVector3d& endTangent, double fitTol = 0.0, bool closed = false);
    // The curve (control points computed from fit points when the spline has only those); null when the
    // data is not a valid curve.
    std::unique_ptr<OdGeNurbCurve3d> toGeCurve() const;

    OdString dxfSubclass() const override { return L"AcDbSpline"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbSplineIo;
    std::vector<OdGePoint3d> m_ctrl;
    std::vector<double> m_weights;
    std::vector<double> m_knots;
    std::vector<OdGePoint3d> m_fit;
    OdGeVector3d m_startTangent;
    OdGeVector3d m_endTangent;
    double m_knotTol = 1e-7;
    double m_ctrlTol = 1e-7;
    double m_fitTol = 1e-10;
    // The scenario field as the file gave it (1 control points, 2 fit points); 2013-on files keep 1
    // beside the fit-point method, so it is kept apart from the form the data take.
    int m_scenario = 1;
};
using OdDbSplinePtr = OdSmartPtr<OdDbSpline>;
