#pragma once

#include <memory>

#include "kit/ge/Ge.h"
#include "kit/ge/GeContext.h"
#include "kit/ge/GePoint2d.h"

class OdGeMatrix2d;
class OdGeLine2d;

// Base of the 2-D geometric entities (curves).
class OdGeEntity2d {
public:
    virtual ~OdGeEntity2d() = default;

    virtual OdGe::EntityId type() const = 0;
    virtual bool isKindOf(OdGe::EntityId id) const { return id == OdGe::kEntity2d; }
    virtual std::unique_ptr<OdGeEntity2d> copy() const = 0;
    virtual OdGeEntity2d& transformBy(const OdGeMatrix2d& m) = 0;
    virtual bool isOn(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const = 0;

    OdGeEntity2d& translateBy(const OdGeVector2d& v);
    OdGeEntity2d& rotateBy(double angle, const OdGePoint2d& center = OdGePoint2d::kOrigin);
    OdGeEntity2d& mirror(const OdGeLine2d& line);
    OdGeEntity2d& scaleBy(double factor, const OdGePoint2d& center = OdGePoint2d::kOrigin);

protected:
    OdGeEntity2d() = default;
    OdGeEntity2d(const OdGeEntity2d&) = default;
    OdGeEntity2d& operator=(const OdGeEntity2d&) = default;
};
