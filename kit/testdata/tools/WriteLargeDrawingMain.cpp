// Writes the generated large drawing (1,000,000 lines and 100,000 texts) to a file, for the benchmarks
// that open it in a program of its own:
//   kit_write_large_drawing <out.dwg|out.dxf> [share]
// share n writes 1/n of the lines and texts (default 1, the whole drawing).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kit_write_large_drawing <out.dwg|out.dxf> [share]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int share = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    odKitInitialize();
    OdLargeDrawingOptions options;
    options.lines /= share;
    options.texts /= share;
    OdDbDatabasePtr db = odGenerateLargeDrawing(options);
    const bool dxf = out.size() > 4 && out.compare(out.size() - 4, 4, ".dxf") == 0;
    if (db->writeFile(OdString::fromUtf8(out), dxf ? OdDb::kDxf : OdDb::kDwg, OdDb::vAC32) != eOk) {
        std::fprintf(stderr, "%s could not be written\n", out.c_str());
        return 1;
    }
    return 0;
}
