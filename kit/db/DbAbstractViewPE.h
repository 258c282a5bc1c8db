// One way to read the camera of anything that holds a view: a paper-space viewport entity or a
// model-space viewport record.
#pragma once

#include "kit/db/DbObject.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"

class OdAbstractViewPE {
public:
    virtual ~OdAbstractViewPE() = default;

    // The point the view looks at (world).
    virtual OdGePoint3d target(const OdDbObject* view) const = 0;
    // From the target towards the eye; +z for a plan view.
    virtual OdGeVector3d direction(const OdDbObject* view) const = 0;
    // The world direction shown upwards on the screen: the plane's own y axis about the direction,
    // turned by the view's twist.
    virtual OdGeVector3d upVector(const OdDbObject* view) const = 0;
    // The view's centre on its plane, relative to the target.
    virtual OdGePoint2d viewOffset(const OdDbObject* view) const = 0;

    // The extension for viewport entities and viewport records; null for any other object.
    static const OdAbstractViewPE* cast(const OdDbObject* object);
};
