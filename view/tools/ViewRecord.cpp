/*
 * Finds the database behind a view and copies the view's camera into the viewport record named by
 * its client information. Target, direction, height and twist are read once from the view, and the
 * class of the opened record decides which setters take them.
 */
#include "view/tools/ViewRecord.h"

#include <cmath>
#include <numbers>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/gs/GsDevice.h"

OdDbDatabase* ViewDatabase(const OdGsView* view) {
    if (!view || !view->device() || !view->device()->userGiContext()) {
        return nullptr;
    }
    return view->device()->userGiContext()->getDatabase();
}

bool WriteViewToViewportRecord(OdGsView* view) {
    if (!view) {
        return false;
    }
    OdGsClientViewInfo info;
    view->clientViewInfo(info);
    OdDbObjectPtr record = info.viewportObjectId.openObject(OdDb::kForWrite);
    const OdGePoint3d target = view->target();
    OdGeVector3d direction = view->position() - target;
    if (direction.length() > 0) {
        direction.normalize();
    }
    const double height = view->fieldHeight();
    // The turn of the view on screen: the angle of its up vector from +y, counter-clockwise.
    const OdGeVector3d up = view->upVector();
    // An up vector of (0, 1) gives 0 and (-1, 0) gives pi / 2. (1, 0) gives -pi / 2, which the
    // next step turns into 3 pi / 2, so the stored twist is not negative.
    double twist = std::atan2(-up.x, up.y);
    if (twist < 0) {
        twist += 2 * std::numbers::pi;
    }
    // The same camera the layout's views are set up from when the drawing is opened again.
    if (OdDbViewportTableRecordPtr tile = OdDbViewportTableRecord::cast(record.get())) {
        tile->setCenterPoint(OdGePoint2d(target.x, target.y));
        tile->setHeight(height);
        tile->setWidth(view->fieldWidth());
        tile->setViewDirection(direction);
        tile->setViewTwist(twist);
        return true;
    }
    if (OdDbViewportPtr sheet = OdDbViewport::cast(record.get())) {
        // A layout viewport takes its view width from its own proportions, so the height is
        // enough.
        sheet->setViewCenter(OdGePoint2d(target.x, target.y));
        sheet->setViewHeight(height);
        sheet->setViewDirection(direction);
        sheet->setTwistAngle(twist);
        return true;
    }
    return false;
}
