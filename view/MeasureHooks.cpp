/*
 * Keeps one replaceable function for the whole process and forwards the delete call to it.
 */
#include "view/MeasureHooks.h"

#include "app/DebugLog.h"

namespace {

// Built on first use, so installing a hook does not depend on the order in which files' statics
// are initialised.
DeleteAllMeasureDimensionsFn& DeleteHook() {
    static DeleteAllMeasureDimensionsFn hook;
    return hook;
}

}  // namespace

void SetDeleteAllMeasureDimensionsHook(DeleteAllMeasureDimensionsFn fn) {
    DeleteHook() = std::move(fn);
}

int CallDeleteAllMeasureDimensions(OdDbDatabase* db, ICadViewWndBase* view) {
    if (!DeleteHook()) {
        LogDebugLine(L"DeleteAllMeasureDimensions: the measure operations are not installed");
        return -1;
    }
    return DeleteHook()(db, view);
}
