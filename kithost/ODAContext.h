// The process-wide start and stop of the CAD kit for a work mode: kit hooks, the program's module map,
// the modules the program needs registered, big fonts, and the kit lock that serialises rendering and
// export through kit devices between threads.
#pragma once

#include <mutex>

#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxSystemServices.h"
#include "platform/core/WinTypes.h"

class CODAContext : public ExSystemServices {
public:
    // The single instance, made on the first call (which decides whether the debug log writes).
    static CODAContext* GetInstance();
    // Once per process on the main thread, before any window shows drawings. A kit failure here shows
    // an error box and ends the process at once with -1.
    static void Initialize(CODAContext* context);
    // Once per process at the end of the work mode's run; never throws.
    void Uninitialize();

    // The kit's reference count of the context is static: it lives until the process ends.
    void addRef() override {}
    void release() override {}

    HWND m_ownerWindow = nullptr;
    // Entered around every regeneration, rendering or export through a kit device.
    std::recursive_mutex m_kitLock;
    OdRxModulePtr m_pdfImportModule;
    OdRxModulePtr m_pdfToRasterModule;

private:
    CODAContext() = default;
    void InitializeKit();
};

// The program's module map: the name each linked-in module is loaded by, in the program's order.
const OdStaticModuleEntry* GetStaticModuleMap();
