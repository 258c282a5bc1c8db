#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "kit/runtime/OdError.h"
#include "kit/runtime/OdString.h"
#include "kit/runtime/RxObjectPool.h"
#include "kit/runtime/SmartPtr.h"

class OdRxObject;
class OdRxClass;
using OdRxObjectPtr = OdSmartPtr<OdRxObject>;
using OdRxClassPtr = OdSmartPtr<OdRxClass>;
using OdPseudoConstructorType = OdRxObjectPtr (*)();

// Declares the kit's run-time type members of a class: its class descriptor, isA, a checked cast, the
// constructor through the descriptor, and registration in the class registry.
#define ODRX_DECLARE_MEMBERS(ClassName)                        \
public:                                                        \
    static OdRxClass* desc();                                  \
    OdRxClass* isA() const override;                           \
    static OdSmartPtr<ClassName> cast(const OdRxObject* pObj); \
    static OdSmartPtr<ClassName> createObject();               \
    static OdRxObjectPtr pseudoConstructor();                  \
    static void rxInit();                                      \
    static void rxUninit()

#define ODRX_DEFINE_RTTI_MEMBERS_(ClassName, ParentClass, RegName, DxfName, AppName, Ctor)    \
    OdRxClass* ClassName::desc() {                                                            \
        static OdRxClass s_class(RegName, ParentClass::desc(), Ctor, DxfName, AppName);       \
        return &s_class;                                                                      \
    }                                                                                         \
    OdRxClass* ClassName::isA() const {                                                       \
        return desc();                                                                        \
    }                                                                                         \
    OdSmartPtr<ClassName> ClassName::cast(const OdRxObject* pObj) {                           \
        if (!pObj || !pObj->isKindOf(desc()))                                                 \
            return OdSmartPtr<ClassName>();                                                   \
        return OdSmartPtr<ClassName>(static_cast<ClassName*>(const_cast<OdRxObject*>(pObj))); \
    }                                                                                         \
    void ClassName::rxInit() {                                                                \
        odrxRegisterClass(desc());                                                            \
    }                                                                                         \
    void ClassName::rxUninit() {                                                              \
        odrxUnregisterClass(desc());                                                          \
    }

// A concrete class: createObject makes a new instance holding one reference.
#define ODRX_DEFINE_MEMBERS2(ClassName, ParentClass, RegName, DxfName, AppName)  \
    ODRX_DEFINE_RTTI_MEMBERS_(ClassName, ParentClass, RegName, DxfName, AppName, \
                              &ClassName::pseudoConstructor)                     \
    OdSmartPtr<ClassName> ClassName::createObject() {                            \
        return OdSmartPtr<ClassName>(ODRX_NEW_OBJECT_(ClassName));               \
    }                                                                            \
    OdRxObjectPtr ClassName::pseudoConstructor() {                               \
        return OdRxObjectPtr(ODRX_NEW_OBJECT_(ClassName));                       \
    }

// A new instance, from the thread's object pool when the class is poolable and a pool is in scope.
#define ODRX_NEW_OBJECT_(ClassName) \
    odrxNewObject<ClassName>([](void* m) { return m ? ::new (m) ClassName : new ClassName; })

#define ODRX_CONS_DEFINE_MEMBERS(ClassName, ParentClass) \
    ODRX_DEFINE_MEMBERS2(ClassName, ParentClass, L## #ClassName, L"", L"")

// An abstract class: no constructor; createObject raises the kit's error.
#define ODRX_NO_CONS_DEFINE_MEMBERS2(ClassName, ParentClass, RegName)             \
    ODRX_DEFINE_RTTI_MEMBERS_(ClassName, ParentClass, RegName, L"", L"", nullptr) \
    OdSmartPtr<ClassName> ClassName::createObject() {                             \
        throw OdError(eNotApplicable, desc()->name());                            \
    }                                                                             \
    OdRxObjectPtr ClassName::pseudoConstructor() {                                \
        throw OdError(eNotApplicable, desc()->name());                            \
    }

#define ODRX_NO_CONS_DEFINE_MEMBERS(ClassName, ParentClass) \
    ODRX_NO_CONS_DEFINE_MEMBERS2(ClassName, ParentClass, L## #ClassName)

// Base of every kit object: an intrusive, thread-safe reference count and the kit's class queries.
// A new object holds no reference; the first smart pointer takes one, and the last release deletes it.
class OdRxObject {
public:
    OdRxObject() = default;
    OdRxObject(const OdRxObject&) {}  // copies never share or copy a count
    OdRxObject& operator=(const OdRxObject&) { return *this; }
    virtual ~OdRxObject() = default;

    static OdRxClass* desc();
    virtual OdRxClass* isA() const;
    static OdRxObjectPtr cast(const OdRxObject* p) { return OdRxObjectPtr(const_cast<OdRxObject*>(p)); }

    // Whether the class's instances may be cut from an object pool (see OdRxObjectPool); a class
    // whose objects come in their millions says so, and its subclasses inherit it.
    static constexpr bool kPoolable = false;

    virtual void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    virtual void release() {
        const std::int32_t before = m_refs.fetch_sub(1, std::memory_order_acq_rel);
        if ((before & kCountMask) == 1)
            destroy(before & kPooled);
    }
    virtual long numRefs() const { return m_refs.load(std::memory_order_relaxed) & kCountMask; }

    bool isKindOf(const OdRxClass* cls) const;
    // This object when it is of cls, else the protocol extension registered for cls on its class chain,
    // else null. The result is not referenced for the caller.
    virtual OdRxObject* queryX(const OdRxClass* cls) const;
    // queryX that raises the not-that-kind-of-class error instead of answering null.
    OdRxObjectPtr x(const OdRxClass* cls) const;

    // A copy of the object; classes that cannot be copied raise eNotApplicable.
    virtual OdRxObjectPtr clone() const;
    virtual void copyFrom(const OdRxObject* source);

private:
    template <class T, class Make>
    friend T* odrxNewObject(Make&& make);

    // The count's top bit says the object's memory is a pool's.
    static constexpr std::int32_t kPooled = std::int32_t(1) << 30;
    static constexpr std::int32_t kCountMask = kPooled - 1;
    void destroy(bool pooled) {
        if (pooled) {
            // Any address inside the object names its slab, so a base at an offset frees it too.
            this->~OdRxObject();
            odrxPoolFree(this);
        } else {
            delete this;
        }
    }

    // Four bytes: derived classes' small members fill the rest of the word.
    std::atomic<std::int32_t> m_refs{0};
};

// make(memory) builds a T in the memory given, make(nullptr) one of its own on the heap.
template <class T, class Make>
T* odrxNewObject(Make&& make) {
    if constexpr (T::kPoolable && alignof(T) <= 8) {
        if (void* mem = odrxPoolAllocate(sizeof(T))) {
            T* obj = nullptr;
            try {
                obj = make(mem);
            } catch (...) {
                odrxPoolFree(mem);
                throw;
            }
            static_cast<OdRxObject*>(obj)->m_refs.fetch_or(OdRxObject::kPooled, std::memory_order_relaxed);
            return obj;
        }
    }
    return make(nullptr);
}

// Class descriptor: registered name, parent, constructor, DXF and application names, and the
// protocol extensions attached to the class. Descriptors live as long as the process.
class OdRxClass : public OdRxObject {
public:
    OdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType ctor,
              const OdString& dxfName = L"", const OdString& appName = L"");

    static OdRxClass* desc();
    OdRxClass* isA() const override;

    void addRef() override {}
    void release() override {}

    const OdString& name() const { return m_name; }
    const OdString& dxfName() const { return m_dxfName; }
    const OdString& appName() const { return m_appName; }
    OdRxClass* myParent() const { return m_parent; }
    bool isDerivedFrom(const OdRxClass* other) const;

    OdPseudoConstructorType constructor() const { return m_ctor; }
    void setConstructor(OdPseudoConstructorType ctor) { m_ctor = ctor; }
    // A new instance through the constructor; a class without one raises eNotApplicable.
    OdRxObjectPtr create() const;

    // Protocol extensions: an object implementing extensionClass for instances of this class.
    void addX(const OdRxClass* extensionClass, OdRxObject* impl);
    OdRxObject* getX(const OdRxClass* extensionClass) const;
    void delX(const OdRxClass* extensionClass);

private:
    OdString m_name;
    OdRxClass* m_parent;
    OdPseudoConstructorType m_ctor;
    OdString m_dxfName;
    OdString m_appName;
    std::map<const OdRxClass*, OdRxObjectPtr> m_extensions;
};

// The class registry. Registering a name twice raises error 314 (eAlreadyRegistered); looking up,
// creating or unregistering a class that is not registered raises error 255 (eNotInitializedYet).
void odrxRegisterClass(OdRxClass* cls);
void odrxUnregisterClass(OdRxClass* cls);
OdRxClass* odrxGetClass(const OdString& name);  // null when not registered
bool odrxIsClassRegistered(const OdString& name);
// Changes whenever a class is registered or unregistered: callers that keep classes they looked up
// know by it when to look again.
std::uint64_t odrxClassRegistryGeneration();
// A new descriptor, registered at once; deleteOdRxClass unregisters and frees it.
OdRxClass* newOdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType ctor,
                        const OdString& dxfName = L"", const OdString& appName = L"");
void deleteOdRxClass(OdRxClass* cls);
OdRxObjectPtr odrxCreateObject(const OdString& className);

// Creates through the registry and checks the class: 255 when missing, not-that-kind-of-class when the
// registry gives an object of another class.
template <class T>
OdSmartPtr<T> odrxCreateObjectAs(const OdString& className) {
    OdRxObjectPtr obj = odrxCreateObject(className);
    if (!obj || !obj->isKindOf(T::desc()))
        throw OdError_NotThatKindOfClass();
    return OdSmartPtr<T>(static_cast<T*>(obj.get()));
}
