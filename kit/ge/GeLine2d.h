/*
 * Presents a line in the plane while delegating its geometry to an OdGeLine3d member. The setters
 * write that member, and curve3d and mutableCurve3d hand it to the base classes, whose shared code
 * then works on it.
 */
#pragma once

#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLinearEnt2d.h"

// An unbounded 2-D line: point + t·vector.
class OdGeLine2d : public OdGeLinearEnt2d {
public:
    static const OdGeLine2d kXAxis;
    static const OdGeLine2d kYAxis;

    OdGeLine2d() = default;
    OdGeLine2d(const OdGePoint2d& point, const OdGeVector2d& vec) { set(point, vec); }
    OdGeLine2d(const OdGePoint2d& p1, const OdGePoint2d& p2) { set(p1, p2); }

    OdGeLine2d& set(const OdGePoint2d& point, const OdGeVector2d& vec);
    // The unscaled difference puts parameter 0 at p1 and parameter 1 at p2.
    OdGeLine2d& set(const OdGePoint2d& p1, const OdGePoint2d& p2) { return set(p1, p2 - p1); }

    OdGe::EntityId type() const override { return OdGe::kLine2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLine2d || OdGeLinearEnt2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeLine2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_line; }

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_line; }

private:
    OdGeLine3d m_line;
};
