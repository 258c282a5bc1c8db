#include "edit/EditClasses.h"

#include "edit/QZSnapManager.h"
#include "edit/input/DrawParamInputWnd.h"
#include "edit/select/SelectClasses.h"

void RegisterEditClasses() {
    CQZSnapManager::RegisterClass();
    RegisterInputWindowClasses();
    RegisterSelectClasses();
}

void UnregisterEditClasses() {
    UnregisterSelectClasses();
    CQZSnapManager::rxUninit();
}
