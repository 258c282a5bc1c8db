// The kit classes of the selection tools, the edit operations, the grips and the markup drawing tools,
// registered in one fixed order when the viewer starts and removed at its end. A class already
// registered stops the registration with the kit's error 314 (nothing after it is registered); a class
// not registered stops the removal with 255.
#pragma once

#include <vector>

// One class of the list; a class whose tool is not part of this build has no functions yet and is
// passed over.
struct TEntityOperationClass {
    const wchar_t* name;
    const wchar_t* parent;
    void (*registerClass)();
    void (*unregisterClass)();
};

// The classes in registration order.
const std::vector<TEntityOperationClass>& EntityOperationClasses();

void RegisterEntityOperationClasses();
void UnregisterEntityOperationClasses();
