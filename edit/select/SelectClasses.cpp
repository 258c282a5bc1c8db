/*
 * Registers the three selection tool classes with the kit's runtime type system and unregisters
 * them in the reverse order.
 */
#include "edit/select/SelectClasses.h"

#include "edit/select/EntitySelector.h"
#include "edit/select/SelShapeDragger.h"
#include "edit/select/SimpleSelector.h"

void RegisterSelectClasses() {
    CDEntitySelector::rxInit();
    CDESimpleSelector::rxInit();
    CSelShapeDragger::rxInit();
}

void UnregisterSelectClasses() {
    CSelShapeDragger::rxUninit();
    CDESimpleSelector::rxUninit();
    CDEntitySelector::rxUninit();
}
