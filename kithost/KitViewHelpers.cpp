/*
 * Finds the view behind a device or layout helper and maps points between device pixels, world
 * space and a viewport's display plane. The pixel conversions rest on the view's own matrices and
 * its pixels per unit. The display conversion instead goes through the database: WorldToViewDcs
 * opens the viewport object the view names and hands it to WorldToDcs.
 */
#include "kithost/KitViewHelpers.h"

#include "kit/db/DbObjectId.h"
#include "kit/gs/GsDevice.h"
#include "kit/render/GsLayoutHelper.h"

OdGsView* GetActiveGsView(OdRxObject* deviceOrLayoutHelper) {
    // The casts run in order and the first match decides, so an object that passes several of them
    // gets the most specialised answer.
    if (auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(deviceOrLayoutHelper)) {
        return paper->overallView();
    }
    if (auto* helper = dynamic_cast<OdGsLayoutHelper*>(deviceOrLayoutHelper)) {
        return helper->activeView();
    }
    if (auto* device = dynamic_cast<OdGsDevice*>(deviceOrLayoutHelper)) {
        return device->numViews() > 0 ? device->viewAt(0) : nullptr;
    }
    return nullptr;
}

void PanViewByPixels(OdGsView* view, int dx, int dy) {
    if (!view) {
        return;
    }
    const double pixelsPerUnit = view->pixelsPerUnit();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values. At 2 pixels per unit, a move of (10, 10) pixels gives a dolly of (-5, 5).
    if (!(pixelsPerUnit > 0)) {
        return;
    }
    // Device y grows downwards, view y upwards; the camera moves against the drawing.
    view->dolly(-dx / pixelsPerUnit, dy / pixelsPerUnit, 0);
}

OdGePoint3d DeviceToWorld(const OdGsView* view, const OdGePoint3d& screenPoint) {
    OdGePoint3d world = screenPoint;
    world.transformBy(view->worldToDeviceMatrix().inverse());
    // Onto the view plane: eye coordinates with depth 0.
    const OdGeMatrix3d viewing = view->viewingMatrix();
    OdGePoint3d eye = world;
    eye.transformBy(viewing);
    // Dropping the depth makes the result independent of the z in screenPoint.
    eye.z = 0;
    eye.transformBy(viewing.inverse());
    return eye;
}

OdGePoint3d WorldToDevice(const OdGsView* view, const OdGePoint3d& worldPoint) {
    OdGePoint3d device = worldPoint;
    device.transformBy(view->worldToDeviceMatrix());
    return device;
}

double MillimetersToDrawingUnits(const OdGsView* view, double millimeters) {
    const double pixelsPerUnit = view ? view->pixelsPerUnit() : 0;
    return pixelsPerUnit > 0 ? millimeters / 25.4 / pixelsPerUnit : 0;
}

OdGePoint3d WorldToViewDcs(const OdGsView* view, const OdGePoint3d& worldPoint) {
    if (!view) {
        return OdGePoint3d::kOrigin;
    }
    OdGsClientViewInfo info;
    view->clientViewInfo(info);
    const OdDbObjectPtr viewport = info.viewportObjectId.openObject();
    return WorldToDcs(OdAbstractViewPE::cast(viewport.get()), viewport.get(), worldPoint);
}

OdGePoint3d WorldToDcs(const OdAbstractViewPE* viewPE, const OdDbObject* viewport,
                       const OdGePoint3d& worldPoint) {
    if (!viewPE || !viewport) {
        return OdGePoint3d::kOrigin;
    }
    const OdGeVector3d up = viewPE->upVector(viewport);
    // With up along Y and the direction along Z this gives X, the rightward axis of the display
    // plane.
    const OdGeVector3d across = up.crossProduct(viewPE->direction(viewport)).normal();
    const OdGeVector3d fromTarget = worldPoint - viewPE->target(viewport);
    const OdGePoint2d offset = viewPE->viewOffset(viewport);
    return OdGePoint3d(fromTarget.dotProduct(across) + offset.x, fromTarget.dotProduct(up) + offset.y, 0);
}
