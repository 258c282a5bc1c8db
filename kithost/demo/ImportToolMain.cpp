// The conversions from the command line, for the end-to-end tries of importing and exporting:
//   import_tool import <file.pdf|file.dwf|file.dwfx> <out.dwg>   imports as the view does, saves as DWG
//   import_tool dwf <drawing> <out.dwf>                          exports a drawing to DWF
//   import_tool dwfx <out.dwfx>                                  writes the small DWFx fixture
// Exit code 0 on success.
#include <cstdio>
#include <fstream>
#include <string>

#include "kit/dwf/tests/DwfxFixture.h"
#include "kithost/CadFileConvert.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/Path.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: import_tool import|dwf|dwfx ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "dwfx") {
        const std::string bytes = np_test::DwfxPackage();
        std::ofstream(argv[2], std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return 0;
    }
    if (argc < 4) {
        return 2;
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    const std::wstring in = np::WidePath(argv[2]), out = np::WidePath(argv[3]);
    if (mode == "dwf") {
        return ExportDatabaseToDwf(in, out, [](float) {}) ? 0 : 1;
    }
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db;
    const std::string name = argv[2];
    const bool pdf = name.size() > 4 && name.substr(name.size() - 4) == ".pdf";
    const bool ok = pdf ? ConvertPdfToDwgAllPages(in, [](float) {}, services, db) != 0
                        : ConvertDwfToDwg(in, [](float) {}, services, db);
    if (!ok || !db) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    return db->writeFile(OdString::fromUtf8(argv[3]), OdDb::kDwg, OdDb::versionOfCode(33)) == eOk ? 0 : 1;
}
