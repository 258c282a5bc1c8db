// Renders a drawing file to PNG, PDF or SVG by the output's extension:
//   kit_render_tool <drawing.dwg|dxf> <out.png|pdf|svg> [width height] [--white] [--lineweights]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s <drawing> <out.png|pdf|svg> [width height] [--white] [--lineweights]\n",
                     argv[0]);
        return 2;
    }
    odKitInitialize();
    OdRenderOptions options;
    int numbers[2] = {1600, 1200};
    int n = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--white") == 0)
            options.background = ODRGB(255, 255, 255);
        else if (std::strcmp(argv[i], "--lineweights") == 0)
            options.lineWeights = 1;
        else if (n < 2)
            numbers[n++] = std::atoi(argv[i]);
    }
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    OdResult res = db->readFile(OdString::fromUtf8(argv[1]));
    if (res != eOk) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1],
                     OdString(odResultDescription(res)).toUtf8().c_str());
        return 1;
    }
    std::string out = argv[2];
    std::string ext = out.size() > 4 ? out.substr(out.size() - 4) : "";
    if (ext == ".pdf")
        res = odRenderDatabaseToPdf(db.get(), out, numbers[0], numbers[1], options);
    else if (ext == ".svg")
        res = odRenderDatabaseToSvg(db.get(), out, numbers[0], numbers[1], options);
    else
        res = odRenderDatabaseToPng(db.get(), out, numbers[0], numbers[1], options);
    if (res != eOk) {
        std::fprintf(stderr, "cannot render %s: %s\n", argv[1],
                     OdString(odResultDescription(res)).toUtf8().c_str());
        return 1;
    }
    return 0;
}
