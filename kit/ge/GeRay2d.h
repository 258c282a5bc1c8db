/*
 * Presents a 3-D ray lying in the plane z = 0 as a 2-D curve. Both constructors go through set,
 * and the two curve3d accessors hand out the one stored ray, so it holds the only copy of the
 * geometry.
 */
#pragma once

#include "kit/ge/GeLinearEnt2d.h"
#include "kit/ge/GeRay3d.h"

// A 2-D half-line: parameters 0 and up.
class OdGeRay2d : public OdGeLinearEnt2d {
public:
    OdGeRay2d() = default;
    OdGeRay2d(const OdGePoint2d& point, const OdGeVector2d& vec) { set(point, vec); }
    // p2 only gives the direction and vector length; the ray does not end there.
    OdGeRay2d(const OdGePoint2d& p1, const OdGePoint2d& p2) { set(p1, p2 - p1); }

    OdGeRay2d& set(const OdGePoint2d& point, const OdGeVector2d& vec);

    OdGe::EntityId type() const override { return OdGe::kRay2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kRay2d || OdGeLinearEnt2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeRay2d>(*this); }
    // This is a reference to the member, valid only while this object lives.
    const OdGeCurve3d& curve3d() const override { return m_ray; }

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_ray; }

private:
    OdGeRay3d m_ray;
};
