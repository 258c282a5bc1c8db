#pragma once

#include "kit/ge/GeLinearEnt3d.h"

// A half-line from a base point along a vector: parameters 0 and up.
class OdGeRay3d : public OdGeLinearEnt3d {
public:
    OdGeRay3d() = default;
    OdGeRay3d(const OdGePoint3d& point, const OdGeVector3d& vec) : OdGeLinearEnt3d(point, vec) {}
    OdGeRay3d(const OdGePoint3d& p1, const OdGePoint3d& p2) : OdGeLinearEnt3d(p1, p2 - p1) {}

    OdGeRay3d& set(const OdGePoint3d& point, const OdGeVector3d& vec);
    OdGeRay3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2);

    OdGe::EntityId type() const override { return OdGe::kRay3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kRay3d || OdGeLinearEnt3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeRay3d>(*this); }
    OdGeInterval getInterval() const override { return OdGeInterval(false, 0.0); }
    // A ray has no reversed form that keeps its points: it is left as it is.
    OdGeCurve3d& reverseParam() override { return *this; }
};
