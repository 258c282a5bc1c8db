/*
 * Gives planar linear entities a common interface over a 3-D linear entity supplied by the derived
 * class. linear3d is the single gateway: each query reads the geometry through it.
 */
#pragma once

#include <memory>

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeLinearEnt3d.h"

// A forward declaration is enough here, and GeLine2d.h itself includes this header.
class OdGeLine2d;

// Common part of 2-D lines, rays and segments.
class OdGeLinearEnt2d : public OdGeCurve2d {
public:
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLinearEnt2d || OdGeCurve2d::isKindOf(id);
    }
    // The cast is unchecked, so a derived class must return an OdGeLinearEnt3d from curve3d.
    const OdGeLinearEnt3d& linear3d() const { return static_cast<const OdGeLinearEnt3d&>(curve3d()); }

    OdGePoint2d pointOnLine() const { return linear3d().pointOnLine().convert2d(); }
    OdGeVector2d direction() const { return linear3d().direction().convert2d(); }
    void getLine(OdGeLine2d& line) const;
    bool intersectWith(const OdGeLinearEnt2d& other, OdGePoint2d& p,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    bool isParallelTo(const OdGeLinearEnt2d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isPerpendicularTo(const OdGeLinearEnt2d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isColinearTo(const OdGeLinearEnt2d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    // Any entity already held by the result pointer is released, even when there is no overlap.
    bool overlap(const OdGeLinearEnt2d& other, std::unique_ptr<OdGeLinearEnt2d>& overlap,
                 const OdGeTol& tol = OdGeContext::gTol) const;
    // The 2-D entity of the same kind as a 3-D linear entity in the XY plane.
    static std::unique_ptr<OdGeLinearEnt2d> from3d(const OdGeLinearEnt3d& linear);
};
