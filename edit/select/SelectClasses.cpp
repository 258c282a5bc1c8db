#include "edit/select/SelectClasses.h"

#include "edit/select/EntitySelector.h"

void RegisterSelectClasses() {
    CDEntitySelector::rxInit();
}

void UnregisterSelectClasses() {
    CDEntitySelector::rxUninit();
}
