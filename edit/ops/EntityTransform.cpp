#include "edit/ops/EntityTransform.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/gs/GsView.h"

namespace {

// The view's axes: x right, y up on the screen, z toward the viewer.
OdGeMatrix3d ViewAxesToWorld(OdGsView* view) {
    OdGeVector3d z = (view->position() - view->target());
    if (z.isZeroLength()) {
        z = OdGeVector3d::kZAxis;
    }
    z.normalize();
    OdGeVector3d y = view->upVector();
    OdGeVector3d x = y.crossProduct(z);
    if (x.isZeroLength()) {
        x = OdGeVector3d::kXAxis;
    }
    x.normalize();
    y = z.crossProduct(x).normal();
    OdGeMatrix3d m;
    m.setCoordSystem(OdGePoint3d::kOrigin, x, y, z);
    return m;
}

// The combined extents in the view's axes; false when no entity has extents.
bool ExtentsInView(OdGsView* view, const std::vector<OdDbObjectId>& ids, OdGeExtents3d& out,
                   OdGeMatrix3d& viewToWorld) {
    viewToWorld = view ? ViewAxesToWorld(view) : OdGeMatrix3d::kIdentity;
    const OdGeMatrix3d worldToView = viewToWorld.inverse();
    bool any = false;
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
        OdGeExtents3d ext;
        if (!e || e->getGeomExtents(ext) != eOk || !ext.isValidExtents()) {
            continue;
        }
        ext.transformBy(worldToView);
        out.addExt(ext);
        any = true;
    }
    return any;
}

}  // namespace

OdDbObjectId CurrentSpaceId(OdDbDatabase* db) {
    return db ? db->getActiveLayoutBTRId() : OdDbObjectId();
}

bool RunRecordedChange(OdDbDatabase* db, const std::function<void()>& work, const wchar_t* kitErrorFormat,
                       const wchar_t* otherErrorLine) {
    if (!db) {
        return false;
    }
    const bool wasDisabled = db->isUndoRecordingDisabled();
    bool inTransaction = false;
    try {
        db->disableUndoRecording(false);
        db->startUndoRecord();
        db->startTransaction();
        inTransaction = true;
        work();
        inTransaction = false;
        db->endTransaction();
        db->disableUndoRecording(wasDisabled);
        return true;
    } catch (const OdError& e) {
        LogDebugLine(kitErrorFormat, e.description().c_str());
    } catch (...) {
        LogDebugLine(L"%s", otherErrorLine);
    }
    if (inTransaction) {
        db->abortTransaction();
    }
    db->disableUndoRecording(wasDisabled);
    return false;
}

bool TransformEntities(OdDbDatabase* db, const std::vector<OdDbObjectId>& ids, const OdGeMatrix3d& matrix,
                       std::shared_ptr<std::vector<OdDbObjectId>> newIds) {
    std::vector<OdDbObjectId> made;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbBlockTableRecordPtr space;
            if (newIds) {
                space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).openObject(OdDb::kForWrite).get());
                if (!space) {
                    throw OdError(eNotThatKindOfClass);
                }
            }
            for (const OdDbObjectId& id : ids) {
                if (!newIds) {
                    OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
                    if (!e) {
                        throw OdError(eNotThatKindOfClass);
                    }
                    const OdResult r = e->transformBy(matrix);
                    if (r != eOk) {
                        throw OdError(r);
                    }
                    continue;
                }
                OdDbEntityPtr source = OdDbEntity::cast(id.openObject().get());
                if (!source) {
                    throw OdError(eNotThatKindOfClass);
                }
                OdDbEntityPtr copy = OdDbEntity::cast(source->clone().get());
                if (!copy) {
                    throw OdError(eNullObjectPointer);
                }
                const OdResult r = copy->transformBy(matrix);
                if (r != eOk) {
                    throw OdError(r);
                }
                made.push_back(space->appendOdDbEntity(copy.get()));
            }
        },
        L"Transform entities exception:%s", L"Transform entities exception: Unknown exception is caught...");
    if (ok && newIds) {
        newIds->insert(newIds->end(), made.begin(), made.end());
    }
    return ok;
}

OdGePoint3d GetEntitiesExtentsCenter(OdGsView* view, const std::vector<OdDbObjectId>& ids) {
    OdGeExtents3d ext;
    OdGeMatrix3d viewToWorld;
    if (!ExtentsInView(view, ids, ext, viewToWorld)) {
        return OdGePoint3d(0, 0, 0);
    }
    const OdGePoint3d c = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) / 2.0;
    return viewToWorld * c;
}

void GetEntitiesExtentsSize(OdGsView* view, const std::vector<OdDbObjectId>& ids, double& width, double& height) {
    OdGeExtents3d ext;
    OdGeMatrix3d viewToWorld;
    width = height = 0;
    if (ExtentsInView(view, ids, ext, viewToWorld)) {
        width = ext.maxPoint().x - ext.minPoint().x;
        height = ext.maxPoint().y - ext.minPoint().y;
    }
}
