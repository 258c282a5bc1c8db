#include "view/tools/ViewRecord.h"

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/gs/GsDevice.h"

namespace {

// The block a layout view shows: its first drawable stands for the block.
OdDbObjectId ViewBlockId(const OdGsView* view) {
    for (const auto& item : view->items()) {
        if (item.drawable && !item.drawable->id().isNull()) {
            return item.drawable->id();
        }
    }
    return OdDbObjectId();
}

}  // namespace

OdDbDatabase* ViewDatabase(const OdGsView* view) {
    if (!view || !view->device() || !view->device()->userGiContext()) {
        return nullptr;
    }
    return view->device()->userGiContext()->getDatabase();
}

bool WriteViewToViewportRecord(OdGsView* view) {
    OdDbDatabase* db = ViewDatabase(view);
    if (!db) {
        return false;
    }
    const OdDbObjectId blockId = ViewBlockId(view);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block) {
        return false;
    }
    const OdGePoint3d target = view->target();
    OdGeVector3d direction = view->position() - target;
    if (direction.length() > 0) {
        direction.normalize();
    }
    const double height = view->fieldHeight();
    if (block->isModelSpace()) {
        OdDbObjectId id = db->symbolIdByName(OdDbField::kViewportTable, L"*Active");
        OdDbViewportTableRecordPtr vp = OdDbViewportTableRecord::cast(id.openObject(OdDb::kForWrite));
        if (!vp) {
            return false;
        }
        // The record's centre is taken relative to its target, as the layout reader reads it back.
        const OdGePoint3d recordTarget = vp->target();
        vp->setCenterPoint(OdGePoint2d(target.x - recordTarget.x, target.y - recordTarget.y));
        vp->setHeight(height);
        vp->setWidth(height > 0 ? view->fieldWidth() / height : 1.0);
        vp->setViewDirection(direction);
        return true;
    }
    // A paper layout: its overall viewport (number 1, else the first one) keeps the sheet's view.
    OdDbViewportPtr overall;
    for (const OdDbObjectId& entityId : block->entityIds()) {
        OdDbViewportPtr vp = OdDbViewport::cast(entityId.openObject());
        if (!vp) {
            continue;
        }
        if (!overall || vp->number() == 1) {
            overall = vp;
        }
        if (vp->number() == 1) {
            break;
        }
    }
    if (!overall) {
        return false;
    }
    overall->upgradeOpen();
    overall->setViewCenter(OdGePoint2d(target.x, target.y));
    overall->setViewHeight(height);
    overall->setViewDirection(direction);
    return true;
}
