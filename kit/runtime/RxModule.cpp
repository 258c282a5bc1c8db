#include "kit/runtime/RxModule.h"

ODRX_CONS_DEFINE_MEMBERS(OdRxModule, OdRxObject)

OdRxDynamicLinker* odrxDynamicLinker() {
    static OdRxDynamicLinker s_linker;
    return &s_linker;
}

OdRxModuleEntryPoint OdRxDynamicLinker::findEntry(const OdString& name) const {
    auto it = m_static.find(name);
    if (it != m_static.end() && it->second)
        return it->second;
    auto b = m_builtin.find(name);
    return b == m_builtin.end() ? nullptr : b->second;
}

OdRxModulePtr OdRxDynamicLinker::loadModule(const OdString& name, bool silent) {
    OdRxModulePtr module;
    {
        std::lock_guard lock(m_mutex);
        auto loaded = m_loaded.find(name);
        if (loaded != m_loaded.end())
            return loaded->second;
        if (OdRxModuleEntryPoint entry = findEntry(name))
            module = OdRxModulePtr(entry());
        if (module) {
            module->m_name = name;
            m_loaded[name] = module;
        }
    }
    if (!module) {
        if (silent)
            return OdRxModulePtr();
        throw OdError(eLoadFailed, name);
    }
    module->initApp();
    return module;
}

OdRxModulePtr OdRxDynamicLinker::getModule(const OdString& name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_loaded.find(name);
    return it == m_loaded.end() ? OdRxModulePtr() : it->second;
}

bool OdRxDynamicLinker::unloadModule(const OdString& name) {
    OdRxModulePtr module;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_loaded.find(name);
        if (it == m_loaded.end())
            return false;
        module = it->second;
        m_loaded.erase(it);
    }
    module->uninitApp();
    return true;
}

void OdRxDynamicLinker::unloadAll() {
    std::map<OdString, OdRxModulePtr, OdStringLessNoCase> modules;
    {
        std::lock_guard lock(m_mutex);
        modules.swap(m_loaded);
    }
    for (auto& [name, module] : modules)
        module->uninitApp();
}

void OdRxDynamicLinker::setStaticModuleMap(const OdStaticModuleEntry* map) {
    std::lock_guard lock(m_mutex);
    m_static.clear();
    for (; map && map->name; ++map)
        m_static[map->name] = map->entry;
}

void OdRxDynamicLinker::registerBuiltinModule(const OdString& name, OdRxModuleEntryPoint entry) {
    std::lock_guard lock(m_mutex);
    m_builtin[name] = entry;
}

bool OdRxDynamicLinker::isModuleAvailable(const OdString& name) const {
    std::lock_guard lock(m_mutex);
    return findEntry(name) != nullptr;
}
