/*
 * Exercises class registration and creation by name, kind-checked smart pointers, the ordered
 * dictionary, variant conversions and loading modules from a static table. The registry and the
 * module table outlive a single test, so what a test puts in has to come out again: classes
 * through a scoped guard, the module table by a closing call that passes null. Where the exact
 * error code matters a test catches the exception and compares it; elsewhere the exception type is
 * enough.
 */
#include <gtest/gtest.h>

#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxObject.h"
#include "kit/runtime/RxVariantValue.h"

namespace rxtest {

class TestReactorBase : public OdRxObject {
    ODRX_DECLARE_MEMBERS(TestReactorBase);
    TestReactorBase() = default;
};
ODRX_CONS_DEFINE_MEMBERS(TestReactorBase, OdRxObject)

class TestReactor : public TestReactorBase {
    ODRX_DECLARE_MEMBERS(TestReactor);
    TestReactor() = default;
    int value = 7;
};
ODRX_CONS_DEFINE_MEMBERS(TestReactor, TestReactorBase)

class Unrelated : public OdRxObject {
    // Shares only OdRxObject with the other two classes, so a conversion between it and them has
    // to fail.
    ODRX_DECLARE_MEMBERS(Unrelated);
    Unrelated() = default;
};
ODRX_CONS_DEFINE_MEMBERS(Unrelated, OdRxObject)

}  // namespace rxtest

namespace {
using namespace rxtest;

// Registers for one test and always unregisters, so tests stay independent.
struct Registration {
    // If registering raises, construction is not finished and the destructor does not run, so a
    // failed guard removes nothing.
    explicit Registration(OdRxClass* c) : cls(c) { odrxRegisterClass(c); }
    ~Registration() {
        // Looks the name up again, because unregistering an absent class raises and an exception
        // leaving a destructor ends the process.
        if (odrxGetClass(cls->name()) == cls)
            odrxUnregisterClass(cls);
    }
    OdRxClass* cls;
};

TEST(RxClassRegistry, DuplicateRegistrationRaises314) {
    Registration r(TestReactor::desc());
    try {
        TestReactor::rxInit();
        FAIL() << "second registration must raise";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), 314);
    }
}

TEST(RxClassRegistry, CreatingUnregisteredClassRaises255) {
    try {
        odrxCreateObject(L"TestReactor");
        FAIL() << "creation of an unregistered class must raise";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), 255);
    }
    // Unregistering what is not registered is the same error.
    try {
        TestReactor::rxUninit();
        FAIL();
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), 255);
    }
}

TEST(RxClassRegistry, CreateThroughRegistryChecksTheClass) {
    // The guards are destroyed in reverse order, so the derived class leaves the registry before
    // its parent.
    Registration base(TestReactorBase::desc());
    Registration derived(TestReactor::desc());
    Registration other(Unrelated::desc());

    OdSmartPtr<TestReactorBase> obj = odrxCreateObjectAs<TestReactorBase>(L"TestReactor");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->isA(), TestReactor::desc());
    EXPECT_TRUE(obj->isKindOf(TestReactorBase::desc()));
    EXPECT_EQ(obj->numRefs(), 1);

    EXPECT_THROW(odrxCreateObjectAs<TestReactor>(L"Unrelated"), OdError_NotThatKindOfClass);
    // The check runs one way: a TestReactor passes as its base, but a plain base object is no
    // TestReactor.
    EXPECT_THROW(odrxCreateObjectAs<TestReactor>(L"TestReactorBase"), OdError_NotThatKindOfClass);
}

TEST(RxClassRegistry, NewClassByNameWithParentAndConstructor) {
    Registration base(TestReactorBase::desc());
    // The call also enters the class in the registry, which is why creation by name works next and
    // a second call with the name raises.
    OdRxClass* cls =
        newOdRxClass(L"CToolByName", odrxGetClass(L"TestReactorBase"), &TestReactor::pseudoConstructor);
    EXPECT_TRUE(cls->isDerivedFrom(TestReactorBase::desc()));
    EXPECT_TRUE(odrxCreateObject(L"CToolByName")->isKindOf(TestReactorBase::desc()));
    EXPECT_THROW(newOdRxClass(L"CToolByName", nullptr, nullptr), OdError);
    // Done by hand before the guard of the parent class ends, so the child never outlasts its
    // parent in the registry.
    deleteOdRxClass(cls);
    EXPECT_FALSE(odrxIsClassRegistered(L"CToolByName"));
}

TEST(RxSmartPtr, CastFromAnotherClassChecksKind) {
    OdRxObjectPtr any = TestReactor::createObject();
    OdSmartPtr<TestReactorBase> base = any;  // fits
    // Both pointers share one object; the conversion added a reference and copied nothing.
    EXPECT_EQ(base->numRefs(), 2);
    EXPECT_THROW({ OdSmartPtr<Unrelated> wrong = any; }, OdError_NotThatKindOfClass);
    // Unlike the converting pointer above, cast answers a wrong kind with an empty result instead
    // of an exception.
    EXPECT_FALSE(Unrelated::cast(any.get()));
    EXPECT_TRUE(TestReactor::cast(any.get()));
}

TEST(RxSmartPtr, LastReleaseDeletes) {
    // Reports its own destruction through a flag that lives outside it, so the flag can still be
    // read once the object is gone.
    struct Probe : OdRxObject {
        explicit Probe(bool* gone) : gone(gone) {}
        ~Probe() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        OdRxObjectPtr a(new Probe(&gone));
        OdRxObjectPtr b = a;
        // Two holders become one here, so the object must survive until b ends with the inner
        // block.
        a.release();
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

TEST(RxDictionary, KeepsInsertionOrderAndReplaces) {
    OdRxDictionaryPtr dict = odrxCreateRxDictionary();
    dict->putAt(L"b", OdRxVariantValue(true));
    dict->putAt(L"a", OdRxVariantValue(std::int32_t(5)));
    // Replacing gives back the former value and leaves the key in its place: the order stays b, a
    // and the count stays 2.
    OdRxObjectPtr old = dict->putAt(L"b", OdRxVariantValue(OdString(L"text")));
    EXPECT_TRUE(OdRxVariantValue(old)->getBool());
    EXPECT_EQ(dict->numEntries(), 2u);
    std::vector<std::wstring> keys;
    for (auto it = dict->newIterator(); !it->done(); it->next())
        keys.push_back(it->getKey().c_str());
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(OdRxVariantValue(dict->getAt(L"b"))->getString(), OdString(L"text"));
    EXPECT_EQ(OdRxVariantValue(dict->getAt(L"a"))->getInt32(), 5);
    dict->remove(L"b");
    EXPECT_FALSE(dict->has(L"b"));
    // The entry was stored as a 32-bit integer; reading it as a double converts it.
    EXPECT_EQ(OdRxVariantValue(dict->getAt(L"a"))->getDouble(), 5.0);
}

TEST(RxVariant, WrongKindRaisesInsteadOfInventing) {
    OdVariant text(OdString(L"x"));
    EXPECT_THROW(text.getInt32(), OdError);
    OdVariant number(2.75);
    EXPECT_THROW(number.getString(), OdError);
    // The fraction is cut off, not rounded: 2.75 gives 2, where rounding would give 3.
    EXPECT_EQ(number.getInt32(), 2);
    EXPECT_TRUE(OdVariant(std::int16_t(3)).getBool());
}

class CountingModule : public OdRxModule {
public:
    static int inits;
    void initApp() override { ++inits; }
};
int CountingModule::inits = 0;
OdRxModule* makeCounting() {
    return new CountingModule;
}
// Stands for a name that is in the table but whose maker yields no module.
OdRxModule* makeNothing() {
    return nullptr;
}

TEST(RxModule, LoadsByNameOnceAndMissingNamesLoadNothing) {
    const OdStaticModuleEntry map[] = {
        {L"GripPoints", &makeCounting}, {L"TD_PdfImport", &makeNothing}, {nullptr, nullptr}};
    odrxInitStaticModuleMap(map);
    // The counter is static and keeps its value if the test is run again in one process, so it
    // starts from zero here.
    CountingModule::inits = 0;
    OdRxModulePtr a = odrxDynamicLinker()->loadModule(L"GripPoints");
    // Names match without regard to case, and the second load returns the module already there, so
    // initApp ran once.
    OdRxModulePtr b = odrxDynamicLinker()->loadModule(L"grippoints");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(CountingModule::inits, 1);
    // With true as second argument a failed load gives an empty pointer; with false, as below, it
    // raises eLoadFailed.
    EXPECT_FALSE(odrxDynamicLinker()->loadModule(L"ExDimAssoc", true));
    EXPECT_FALSE(odrxDynamicLinker()->loadApp(L"TD_PdfImport", true));
    try {
        odrxDynamicLinker()->loadModule(L"AcTrace", false);
        FAIL();
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eLoadFailed);
    }
    EXPECT_TRUE(odrxDynamicLinker()->unloadModule(L"GripPoints"));
    odrxInitStaticModuleMap(nullptr);
}

}  // namespace
