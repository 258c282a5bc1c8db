#include "kit/io/KitStartup.h"

#include <mutex>

#include "kit/db/DbClasses.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfFileFormat.h"

void odKitInitialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        odDbInitializeClasses();
        odRegisterDxfFormat();
        odRegisterDwgFormat();
        // Replaces the read-only DWG registration with one that also writes.
        odRegisterDwgWriteFormat();
    });
}
