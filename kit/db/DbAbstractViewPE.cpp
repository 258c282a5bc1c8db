/*
 * Reads the camera of a viewport entity or a viewport table record through one interface. cast
 * picks one of two stateless adapters by the object's dynamic type, and the caller then passes the
 * same object into the adapter's methods. Both adapters share the helpers for direction and up
 * vector, so the two kinds of view agree on plan views and twist.
 */
#include "kit/db/DbAbstractViewPE.h"

#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/ge/GeMatrix3d.h"

namespace {

OdGeVector3d DirectionOrPlan(OdGeVector3d direction) {
    // A zero direction has no unit vector, so it is read as a plan view.
    return direction.isZeroLength() ? OdGeVector3d::kZAxis : direction.normal();
}

// The y axis of the plane with that normal (the arbitrary-axis rule every drawing uses), turned by
// the twist about the normal.
OdGeVector3d TwistedUp(const OdGeVector3d& direction, double twist) {
    OdGeVector3d up = OdGeVector3d::kYAxis;
    up.transformBy(OdGeMatrix3d::planeToWorld(direction));
    return up.rotateBy(twist, direction);
}

class ViewportEntityView final : public OdAbstractViewPE {
public:
    // Null for another type. The accessors dereference the result, so they need an object that
    // cast matched to this adapter.
    static const OdDbViewport* Of(const OdDbObject* view) { return dynamic_cast<const OdDbViewport*>(view); }
    OdGePoint3d target(const OdDbObject* view) const override { return Of(view)->viewTarget(); }
    OdGeVector3d direction(const OdDbObject* view) const override {
        return DirectionOrPlan(Of(view)->viewDirection());
    }
    OdGeVector3d upVector(const OdDbObject* view) const override {
        return TwistedUp(direction(view), Of(view)->twistAngle());
    }
    OdGePoint2d viewOffset(const OdDbObject* view) const override { return Of(view)->viewCenter(); }
};

class ViewportRecordView final : public OdAbstractViewPE {
public:
    static const OdDbViewportTableRecord* Of(const OdDbObject* view) {
        return dynamic_cast<const OdDbViewportTableRecord*>(view);
    }
    OdGePoint3d target(const OdDbObject* view) const override { return Of(view)->target(); }
    OdGeVector3d direction(const OdDbObject* view) const override {
        return DirectionOrPlan(Of(view)->viewDirection());
    }
    OdGeVector3d upVector(const OdDbObject* view) const override {
        return TwistedUp(direction(view), Of(view)->viewTwist());
    }
    OdGePoint2d viewOffset(const OdDbObject* view) const override { return Of(view)->centerPoint(); }
};

}  // namespace

const OdAbstractViewPE* OdAbstractViewPE::cast(const OdDbObject* object) {
    // One shared instance serves all views of its kind; the caller must not delete it.
    static const ViewportEntityView entityView;
    static const ViewportRecordView recordView;
    if (ViewportEntityView::Of(object)) {
        return &entityView;
    }
    if (ViewportRecordView::Of(object)) {
        return &recordView;
    }
    // A null object also ends here, since dynamic_cast of null gives null.
    return nullptr;
}
