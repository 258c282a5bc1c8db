/*
 * Adds the editing classes to their registries in a fixed order and takes classes out again,
 * through rxInit and rxUninit calls or a function that covers a group.
 */
#include "edit/EditClasses.h"

#include "edit/QZSnapManager.h"
#include "edit/grips/GripManager.h"
#include "edit/input/DrawParamInputWnd.h"
#include "edit/ops/BreakTool.h"
#include "edit/ops/ClipboardOps.h"
#include "edit/ops/DatabaseSplit.h"
#include "edit/ops/EntityAttrModify.h"
#include "edit/ops/EditOperation.h"
#include "edit/ops/XRefAttach.h"
#include "edit/select/SelectClasses.h"

void RegisterEditClasses() {
    CQZSnapManager::RegisterClass();
    RegisterInputWindowClasses();
    RegisterSelectClasses();
    RegisterEditOperationClasses();
    RegisterGripClasses();
    CDEntityAttrModify::rxInit();
    RegisterClipboardOpClasses();
    CDDatabaseSplit::rxInit();
    CDDatabaseAddXRef::rxInit();
    CDEntityCutOff::rxInit();
}

// The calls run in the opposite order to the registration, so a class registered late leaves
// before those registered ahead of it.
void UnregisterEditClasses() {
    CDEntityCutOff::rxUninit();
    CDDatabaseAddXRef::rxUninit();
    CDDatabaseSplit::rxUninit();
    UnregisterClipboardOpClasses();
    CDEntityAttrModify::rxUninit();
    UnregisterGripClasses();
    UnregisterEditOperationClasses();
    UnregisterSelectClasses();
    CQZSnapManager::rxUninit();
}
