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

