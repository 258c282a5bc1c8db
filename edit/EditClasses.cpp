#include "edit/EditClasses.h"

#include "edit/QZSnapManager.h"
#include "edit/input/DrawParamInputWnd.h"

void RegisterEditClasses() {
    CQZSnapManager::RegisterClass();
    RegisterInputWindowClasses();
}

void UnregisterEditClasses() {
    CQZSnapManager::rxUninit();
}
