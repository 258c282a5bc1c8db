// libFuzzer target: any bytes as a DWF or DWFx file, imported into a drawing. The importer must answer
// with its error or a drawing, never crash, hang or leak.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/dwf/DwfImport.h"
#include "kit/io/KitStartup.h"
#include "kit/runtime/RxVariantValue.h"
#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("dwf_fuzz_" + std::to_string(GetCurrentProcessId()) + ".dwf");
    odKitInitialize();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDwfImportPtr importer = OdDwfImport::createObject();
    importer->properties()->putAt(L"Database", db.get());
    importer->properties()->putAt(L"DwfPath", OdRxVariantValue(OdString::fromUtf8(file.string())));
    importer->import();
    return 0;
}
