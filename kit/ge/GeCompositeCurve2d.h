#pragma once

#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurve2d.h"

// A chain of bounded 2-D curves (hatch loops built from edges): curve i covers parameters [i, i + 1].
// The composite owns copies of the curves it was given.
class OdGeCompositeCurve2d : public OdGeCurve2d {
public:
    OdGeCompositeCurve2d() = default;
    explicit OdGeCompositeCurve2d(const OdGeCurve2dPtrArray& curveList);
    OdGeCompositeCurve2d(const OdGeCompositeCurve2d& other);
    OdGeCompositeCurve2d& operator=(const OdGeCompositeCurve2d& other);

    OdGeCompositeCurve2d& setCurveList(const OdGeCurve2dPtrArray& curveList);
    void getCurveList(OdGeCurve2dPtrArray& curveList) const { curveList = m_curves; }
    const OdGeCurve2dPtrArray& curveList() const { return m_curves; }
    int numCurves() const { return static_cast<int>(m_curves.size()); }
    double globalToLocalParam(double param, int& segNum) const {
        return m_path.globalToLocalParam(param, segNum);
    }
    double localToGlobalParam(double param, int segNum) const {
        return m_path.localToGlobalParam(param, segNum);
    }

    OdGe::EntityId type() const override { return OdGe::kCompositeCrv2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCompositeCrv2d || OdGeCurve2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override {
        return std::make_unique<OdGeCompositeCurve2d>(*this);
    }
    const OdGeCurve3d& curve3d() const override { return m_path; }
    OdGeEntity2d& transformBy(const OdGeMatrix2d& m) override;
    OdGeCurve2d& reverseParam() override;
    bool setInterval(const OdGeInterval&) override { return false; }
    // Sum of the pieces' own areas plus the polygon of their joints, so kinks between pieces cost nothing.
    bool area(double startParam, double endParam, double& value,
              const OdGeTol& tol = OdGeContext::gTol) const override;

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_path; }

private:
    void rebuild();

    OdGeCurve2dPtrArray m_curves;
    OdGeCompositeCurve3d m_path;
};
