// The tool classes' registration: every registered name resolves with its parent, a second call stops
// at the first class, and removal twice stops at the first class it removes.
#include <gtest/gtest.h>

#include "kit/runtime/OdError.h"
#include "view/tools/QZDraggerBase.h"
#include "viewer/mainframe/EntityOperationClasses.h"

TEST(EntityOperationClassesTest, RegisteredNamesResolveWithTheirParentsAndASecondCallStops) {
    const bool baseWasThere = odrxIsClassRegistered(L"CQZDraggerBase");
    if (!baseWasThere) {
        CQZDraggerBase::rxInit();
    }
    ASSERT_EQ(EntityOperationClasses().size(), 47u);
    EXPECT_STREQ(EntityOperationClasses().front().name, L"CDEntitySelector");
    RegisterEntityOperationClasses();
    int registered = 0;
    const wchar_t* firstRegistered = nullptr;
    for (const TEntityOperationClass& c : EntityOperationClasses()) {
        if (!c.registerClass) {
            continue;
        }
        ++registered;
        firstRegistered = firstRegistered ? firstRegistered : c.name;
        OdRxClass* cls = odrxGetClass(c.name);
        ASSERT_NE(cls, nullptr) << c.name;
        ASSERT_NE(cls->myParent(), nullptr);
        EXPECT_EQ(cls->myParent()->name(), OdString(c.parent)) << c.name;
    }
    EXPECT_GE(registered, 3);
    try {
        RegisterEntityOperationClasses();
        ADD_FAILURE() << "a second registration must throw";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    UnregisterEntityOperationClasses();
    EXPECT_FALSE(odrxIsClassRegistered(firstRegistered));
    try {
        UnregisterEntityOperationClasses();
        ADD_FAILURE() << "removing twice must throw";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotInitializedYet);
    }
    if (!baseWasThere) {
        CQZDraggerBase::rxUninit();
    }
}
