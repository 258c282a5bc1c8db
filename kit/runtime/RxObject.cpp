#include "kit/runtime/RxObject.h"

#include <mutex>

namespace {

struct ClassRegistry {
    std::mutex mutex;
    std::atomic<std::uint64_t> generation{0};
    std::map<OdString, OdRxClass*> byName;
    std::map<OdRxClass*, std::unique_ptr<OdRxClass>> owned;  // made by newOdRxClass
};

ClassRegistry& registry() {
    static ClassRegistry r;
    return r;
}

}  // namespace

void odThrowNotThatKindOfClass() {
    throw OdError_NotThatKindOfClass();
}

bool odIsKindOf(const OdRxObject* obj, const OdRxClass* cls) {
    return obj && obj->isKindOf(cls);
}

OdRxClass* OdRxObject::desc() {
    static OdRxClass s_class(L"OdRxObject", nullptr, nullptr);
    return &s_class;
}

OdRxClass* OdRxObject::isA() const {
    return desc();
}

bool OdRxObject::isKindOf(const OdRxClass* cls) const {
    const OdRxClass* mine = isA();
    return mine && mine->isDerivedFrom(cls);
}

OdRxObject* OdRxObject::queryX(const OdRxClass* cls) const {
    if (!cls)
        return nullptr;
    if (isKindOf(cls))
        return const_cast<OdRxObject*>(this);
    for (const OdRxClass* c = isA(); c; c = c->myParent()) {
        if (OdRxObject* x = c->getX(cls))
            return x;
    }
    return nullptr;
}

OdRxObjectPtr OdRxObject::x(const OdRxClass* cls) const {
    OdRxObject* p = queryX(cls);
    if (!p)
        throw OdError_NotThatKindOfClass();
    return OdRxObjectPtr(p);
}

OdRxObjectPtr OdRxObject::clone() const {
    OdRxClass* cls = isA();
    if (!cls || !cls->constructor())
        throw OdError(eNotApplicable);
    OdRxObjectPtr copy = cls->create();
    copy->copyFrom(this);
    return copy;
}

void OdRxObject::copyFrom(const OdRxObject*) {
    throw OdError(eNotApplicable);
}

OdRxClass::OdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType ctor,
                     const OdString& dxfName, const OdString& appName)
    : m_name(name), m_parent(parent), m_ctor(ctor), m_dxfName(dxfName), m_appName(appName) {}

OdRxClass* OdRxClass::desc() {
    static OdRxClass s_class(L"OdRxClass", OdRxObject::desc(), nullptr);
    return &s_class;
}

OdRxClass* OdRxClass::isA() const {
    return desc();
}

bool OdRxClass::isDerivedFrom(const OdRxClass* other) const {
    if (!other)
        return false;
    for (const OdRxClass* c = this; c; c = c->m_parent) {
        if (c == other)
            return true;
    }
    return false;
}

OdRxObjectPtr OdRxClass::create() const {
    if (!m_ctor)
        throw OdError(eNotApplicable, m_name);
    return m_ctor();
}

void OdRxClass::addX(const OdRxClass* extensionClass, OdRxObject* impl) {
    if (impl)
        m_extensions[extensionClass] = OdRxObjectPtr(impl);
    else
        m_extensions.erase(extensionClass);
}

OdRxObject* OdRxClass::getX(const OdRxClass* extensionClass) const {
    auto it = m_extensions.find(extensionClass);
    if (it != m_extensions.end())
        return it->second.get();
    // An extension registered for a derived extension class also answers for its base.
    for (const auto& [cls, impl] : m_extensions) {
        if (cls->isDerivedFrom(extensionClass))
            return impl.get();
    }
    return nullptr;
}

void OdRxClass::delX(const OdRxClass* extensionClass) {
    m_extensions.erase(extensionClass);
}

void odrxRegisterClass(OdRxClass* cls) {
    if (!cls)
        throw OdError(eInvalidInput);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.byName.count(cls->name()))
        throw OdError(eAlreadyRegistered, cls->name());
    r.byName[cls->name()] = cls;
    r.generation.fetch_add(1, std::memory_order_release);
}

void odrxUnregisterClass(OdRxClass* cls) {
    if (!cls)
        throw OdError(eInvalidInput);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(cls->name());
    if (it == r.byName.end() || it->second != cls)
        throw OdError(eNotInitializedYet, cls->name());
    r.byName.erase(it);
    r.generation.fetch_add(1, std::memory_order_release);
}

OdRxClass* odrxGetClass(const OdString& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::uint64_t odrxClassRegistryGeneration() {
    return registry().generation.load(std::memory_order_acquire);
}

bool odrxIsClassRegistered(const OdString& name) {
    return odrxGetClass(name) != nullptr;
}

OdRxClass* newOdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType ctor,
                        const OdString& dxfName, const OdString& appName) {
    auto cls = std::make_unique<OdRxClass>(name, parent, ctor, dxfName, appName);
    OdRxClass* raw = cls.get();
    odrxRegisterClass(raw);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.owned[raw] = std::move(cls);
    return raw;
}

void deleteOdRxClass(OdRxClass* cls) {
    odrxUnregisterClass(cls);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.owned.erase(cls);
}

OdRxObjectPtr odrxCreateObject(const OdString& className) {
    OdRxClass* cls = odrxGetClass(className);
    if (!cls)
        throw OdError(eNotInitializedYet, className);
    return cls->create();
}
