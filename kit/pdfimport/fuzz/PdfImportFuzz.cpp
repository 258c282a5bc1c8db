// libFuzzer target: any bytes as a PDF file, read and imported page by page into a drawing, and each
// page read as an underlay shows it. The importer must answer with its error or a drawing, never crash,
// hang or leak.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiUnderlay.h"
#include "kit/io/KitStartup.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/runtime/RxVariantValue.h"
#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pdf_fuzz_" + std::to_string(GetCurrentProcessId()) + ".pdf");
    static const std::filesystem::path images = std::filesystem::temp_directory_path() / "pdf_fuzz_images";
    odKitInitialize();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    OdPdfImportPtr importer = OdPdfImport::createObject();
    OdRxDictionary* props = importer->properties();
    props->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(file.string())));
    props->putAt(L"ImageFolder", OdRxVariantValue(OdString::fromUtf8(images.string())));
    if (importer->loadDocument() != OdPdfImport::success)
        return 0;
    for (int page = 1; page <= std::min(importer->pageCount(), 3); ++page) {
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        props->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(page)));
        props->putAt(L"Database", db.get());
        if (importer->loadPage() != OdPdfImport::success)
            continue;
        importer->import();
        OdGiUnderlayPage underlay;
        importer->readPage(underlay);
    }
    return 0;
}
