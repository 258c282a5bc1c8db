#include "edit/ops/EntityTransform.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"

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

void EraseEntities(const std::vector<OdDbObjectId>& ids) {
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
        if (e) {
            e->erase();
        }
    }
}

std::vector<OdDbObjectId> CloneIntoCurrentSpace(OdDbDatabase* db, const std::vector<OdDbObjectId>& ids,
                                                const OdGeMatrix3d* matrix) {
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).openObject(OdDb::kForWrite).get());
    if (!space) {
        throw OdError(eNotThatKindOfClass);
    }
    std::vector<OdDbObjectId> made;
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr source = OdDbEntity::cast(id.openObject().get());
        if (!source) {
            throw OdError(eNotThatKindOfClass);
        }
        OdDbEntityPtr copy = OdDbEntity::cast(source->clone().get());
        if (!copy) {
            throw OdError(eNullObjectPointer);
        }
        if (matrix) {
            const OdResult r = copy->transformBy(*matrix);
            if (r != eOk) {
                throw OdError(r);
            }
        }
        made.push_back(space->appendOdDbEntity(copy.get()));
    }
    return made;
}
