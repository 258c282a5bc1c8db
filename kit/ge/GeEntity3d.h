#pragma once

#include <memory>

#include "kit/ge/Ge.h"
#include "kit/ge/GeContext.h"
#include "kit/ge/GePoint3d.h"

class OdGeMatrix3d;
class OdGePlane;

// Base of the 3-D geometric entities (curves).
class OdGeEntity3d {
public:
    virtual ~OdGeEntity3d() = default;

    virtual OdGe::EntityId type() const = 0;
    // True for the entity's own kind and every kind it derives from.
    virtual bool isKindOf(OdGe::EntityId id) const { return id == OdGe::kEntity3d; }
    virtual std::unique_ptr<OdGeEntity3d> copy() const = 0;
    virtual OdGeEntity3d& transformBy(const OdGeMatrix3d& m) = 0;
    virtual bool isOn(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const = 0;

    OdGeEntity3d& translateBy(const OdGeVector3d& v);
    OdGeEntity3d& rotateBy(double angle, const OdGeVector3d& axis,
                           const OdGePoint3d& center = OdGePoint3d::kOrigin);
    OdGeEntity3d& mirror(const OdGePlane& plane);
    OdGeEntity3d& scaleBy(double factor, const OdGePoint3d& center = OdGePoint3d::kOrigin);

protected:
    OdGeEntity3d() = default;
    OdGeEntity3d(const OdGeEntity3d&) = default;
    OdGeEntity3d& operator=(const OdGeEntity3d&) = default;
};
