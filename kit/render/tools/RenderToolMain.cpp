// Renders a drawing file to PNG, PDF or SVG by the output's extension:
//   kit_render_tool <drawing.dwg|dxf> <out.png|pdf|svg> [width height] [--white] [--lineweights] [--recover]
//                   [--no-instancing] [--layout <name>]
// With --layout the named layout is drawn instead of the active one.
// With --no-instancing every block reference vectorises its block again (the picture instancing must match).
// With --recover a drawing the strict read refuses is read again by the recovering read, and the repairs
// are listed on stderr. Every kit error ends the tool with its message and a non-zero status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include <fontconfig/fontconfig.h>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLayout.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/runtime/OdError.h"

namespace {

// Lists what the recovering read repaired.
class CToolAuditInfo : public OdDbAuditInfo {
public:
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        std::fprintf(stderr, "repaired: %s: %s (%s) -> %s\n", name.toUtf8().c_str(), value.toUtf8().c_str(),
                     validation.toUtf8().c_str(), defaultValue.toUtf8().c_str());
    }
    void printError(const OdDbObject*, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        printError(OdString(L"object"), value, validation, defaultValue);
    }
};

std::string describe(OdResult res) {
    return OdString(odResultDescription(res)).toUtf8();
}

int run(int argc, char** argv) {
    odKitInitialize();
    OdRenderOptions options;
    int numbers[2] = {1600, 1200};
    int n = 0;
    bool recover = false;
    std::string layoutName;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--white") == 0)
            options.background = ODRGB(255, 255, 255);
        else if (std::strcmp(argv[i], "--lineweights") == 0)
            options.lineWeights = 1;
        else if (std::strcmp(argv[i], "--recover") == 0)
            recover = true;
        else if (std::strcmp(argv[i], "--no-instancing") == 0)
            options.blockInstancing = false;
        else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc)
            layoutName = argv[++i];
        else if (n < 2)
            numbers[n++] = std::atoi(argv[i]);
    }
    const OdString path = OdString::fromUtf8(argv[1]);
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    OdResult res = eOk;
    try {
        res = db->readFile(path);
    } catch (const OdError& e) {
        if (!recover)
            throw;
        std::fprintf(stderr, "strict read failed: %s\n", e.description().toUtf8().c_str());
        res = e.code() == eOk ? eDxfReadError : e.code();
    }
    if (res != eOk && recover) {
        // The strict read may have left part of the drawing behind: recover into a new database.
        db = odDbCreateDatabase(false);
        CToolAuditInfo audit;
        audit.setFixErrors(true);
        res = odDbRecoverDrawingFile(db.get(), path, &audit);
        if (res == eOk)
            std::fprintf(stderr, "recovered %s: %d repairs\n", argv[1], audit.numFixes());
    }
    if (res != eOk) {
        // The kit refuses a file over its size limit as out of memory: the limit is what to tell.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(argv[1], ec);
        if (res == eOutOfMemory && !ec && size > kOdDbMaxDrawingFileBytes)
            std::fprintf(stderr, "cannot read %s: %ju bytes, over the limit of %llu bytes (2 GiB) a drawing may have\n",
                         argv[1], size, static_cast<unsigned long long>(kOdDbMaxDrawingFileBytes));
        else
            std::fprintf(stderr, "cannot read %s: %s\n", argv[1], describe(res).c_str());
        return 1;
    }
    if (!layoutName.empty()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(db->findLayoutNamed(OdString::fromUtf8(layoutName)).openObject());
        if (!layout) {
            std::fprintf(stderr, "no layout %s in %s\n", layoutName.c_str(), argv[1]);
            return 1;
        }
        options.block = layout->getBlockTableRecordId();
    }
    std::string out = argv[2];
    std::string ext = out.size() > 4 ? out.substr(out.size() - 4) : "";
    // A bitmap has at most this many pixels a side: a larger one would be reported as a write error.
    constexpr int kMaxPictureSide = 32767;
    if (ext != ".pdf" && ext != ".svg" && (numbers[0] > kMaxPictureSide || numbers[1] > kMaxPictureSide)) {
        std::fprintf(stderr, "cannot render %s: picture size %dx%d is over the limit of %d pixels per side\n",
                     argv[1], numbers[0], numbers[1], kMaxPictureSide);
        return 1;
    }
    if (ext == ".pdf")
        res = odRenderDatabaseToPdf(db.get(), out, numbers[0], numbers[1], options);
    else if (ext == ".svg")
        res = odRenderDatabaseToSvg(db.get(), out, numbers[0], numbers[1], options);
    else
        res = odRenderDatabaseToPng(db.get(), out, numbers[0], numbers[1], options);
    if (res != eOk) {
        std::fprintf(stderr, "cannot render %s: %s\n", argv[1], describe(res).c_str());
        return 1;
    }
    // The picture is written and closed, its errors checked: nothing is left to do but free the
    // drawing, which the system does at once.
    odRenderEndProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s <drawing> <out.png|pdf|svg> [width height] [--white] [--lineweights] "
                     "[--recover] [--no-instancing] [--layout <name>]\n",
                     argv[0]);
        return 2;
    }
    // Fontconfig does not check its own allocations: its configuration and caches are loaded now, while
    // memory is plentiful, not at the first text of a drawing that has taken nearly all of it.
    FcInit();
    // The kit reports a file it cannot take as an OdError: print it, never abort.
    try {
        return run(argc, argv);
    } catch (const OdError& e) {
        std::fprintf(stderr, "error: %s\n", e.description().toUtf8().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
