#pragma once

#include "kit/ge/GeCurve3d.h"

// A chain of bounded curves evaluated one after another: curve i covers parameters [i, i + 1], mapped
// linearly onto its own interval, so a polyline's vertex i sits at parameter i. Unbounded curves cannot
// be chained and are left out. The composite owns copies of the curves it was given.
class OdGeCompositeCurve3d : public OdGeCurve3d {
public:
    OdGeCompositeCurve3d() = default;
    explicit OdGeCompositeCurve3d(const OdGeCurve3dPtrArray& curveList);
    OdGeCompositeCurve3d(const OdGeCompositeCurve3d& other);
    OdGeCompositeCurve3d& operator=(const OdGeCompositeCurve3d& other);

    OdGeCompositeCurve3d& setCurveList(const OdGeCurve3dPtrArray& curveList);
    void getCurveList(OdGeCurve3dPtrArray& curveList) const { curveList = m_curves; }
    const OdGeCurve3dPtrArray& curveList() const { return m_curves; }
    int numCurves() const { return static_cast<int>(m_curves.size()); }
    // Sub-curve index and its own parameter for a composite parameter, and back.
    double globalToLocalParam(double param, int& segNum) const;
    double localToGlobalParam(double param, int segNum) const;

    OdGe::EntityId type() const override { return OdGe::kCompositeCrv3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCompositeCrv3d || OdGeCurve3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override {
        return std::make_unique<OdGeCompositeCurve3d>(*this);
    }
    OdGeEntity3d& transformBy(const OdGeMatrix3d& m) override;
    OdGeInterval getInterval() const override {
        return OdGeInterval(0.0, static_cast<double>(m_curves.size()));
    }
    OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const override;
    double paramOf(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const override;
    using OdGeCurve3d::isOn;
    double length(double fromParam, double toParam, double tol = 1e-10) const override;
    using OdGeCurve3d::length;
    OdGeCurve3d& reverseParam() override;
    OdGeExtents3d getGeomExtents() const override;
    void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                         OdGeDoubleArray* params = nullptr) const override;
    using OdGeCurve3d::getSamplePoints;

protected:
    int sampleHint() const override { return std::max(1, numCurves()) * 8; }

private:
    OdGeCurve3dPtrArray m_curves;
};
