#pragma once

#include <map>
#include <mutex>

#include "kit/runtime/RxObject.h"

// A unit of kit functionality that is loaded by name. Our modules are built into the program; loading
// one runs its initApp once, and the module stays loaded until it is unloaded or the kit shuts down.
class OdRxModule : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdRxModule);

    OdRxModule() = default;
    virtual void initApp() {}
    virtual void uninitApp() {}
    const OdString& moduleName() const { return m_name; }

private:
    friend class OdRxDynamicLinker;
    OdString m_name;
};
using OdRxModulePtr = OdSmartPtr<OdRxModule>;

// Makes a new module object; a null answer means the module is not available in this build.
using OdRxModuleEntryPoint = OdRxModule* (*)();

// One row of a program's module map: the name it loads the module by and its entry function.
struct OdStaticModuleEntry {
    const wchar_t* name;
    OdRxModuleEntryPoint entry;
};

// Loads modules by name from the program's module map and the kit's built-in modules.
class OdRxDynamicLinker {
public:
    // The module, loading it on first use. An unknown name, or one whose entry gives nothing, answers
    // null when silent and raises eLoadFailed otherwise.
    OdRxModulePtr loadModule(const OdString& name, bool silent = true);
    OdRxModulePtr loadApp(const OdString& appName, bool silent = true) { return loadModule(appName, silent); }
    OdRxModulePtr getModule(const OdString& name) const;
    bool unloadModule(const OdString& name);
    void unloadAll();
    // The program's map; rows end at the first row with a null name. Replaces an earlier map.
    void setStaticModuleMap(const OdStaticModuleEntry* map);
    // Kit layers offer their modules here (explicit calls from their start-up, never static initialisers).
    void registerBuiltinModule(const OdString& name, OdRxModuleEntryPoint entry);
    bool isModuleAvailable(const OdString& name) const;

private:
    OdRxModuleEntryPoint findEntry(const OdString& name) const;

    mutable std::mutex m_mutex;
    std::map<OdString, OdRxModuleEntryPoint, OdStringLessNoCase> m_static;
    std::map<OdString, OdRxModuleEntryPoint, OdStringLessNoCase> m_builtin;
    std::map<OdString, OdRxModulePtr, OdStringLessNoCase> m_loaded;
};

OdRxDynamicLinker* odrxDynamicLinker();
inline void odrxInitStaticModuleMap(const OdStaticModuleEntry* map) {
    odrxDynamicLinker()->setStaticModuleMap(map);
}
