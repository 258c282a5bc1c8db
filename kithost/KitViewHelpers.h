// A kit view seen from the screen: the view to work with on a device, panning by pixels, and points
// between device pixels and the world.
#pragma once

#include "kit/db/DbAbstractViewPE.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gs/GsView.h"
#include "kit/runtime/RxObject.h"

// A paper layout's overall view, another layout helper's active view, or a device's first view.
OdGsView* GetActiveGsView(OdRxObject* deviceOrLayoutHelper);
// Moves the view so that the drawing follows the mouse by (dx, dy) pixels (y down).
void PanViewByPixels(OdGsView* view, int dx, int dy);
// The world point on the view plane under a device pixel.
OdGePoint3d DeviceToWorld(const OdGsView* view, const OdGePoint3d& screenPoint);
// Device pixels (with depth) of a world point.
OdGePoint3d WorldToDevice(const OdGsView* view, const OdGePoint3d& worldPoint);
// Display coordinates (z 0) of a world point in the viewport the view shows: the view's viewport
// entity or record, opened for reading; the origin when the view names none.
OdGePoint3d WorldToViewDcs(const OdGsView* view, const OdGePoint3d& worldPoint);
// The same for a known viewport and its view extension.
OdGePoint3d WorldToDcs(const OdAbstractViewPE* viewPE, const OdDbObject* viewport,
                       const OdGePoint3d& worldPoint);
// A length in millimetres on the screen as drawing units of the view.
double MillimetersToDrawingUnits(const OdGsView* view, double millimeters);
