// The shared drawings through the whole chain: read (DWG and DXF), vectorize, paint to PNG, PDF and SVG;
// the DWG and its DXF twin give the same pixels; our picture looks like ezdxf's reference rendering.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbText.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/testdata/LargeDrawing.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using kgfx_test::InkGrid;
using kgfx_test::inkOf;

fs::path drawingsDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

std::vector<fs::path> drawings(const char* ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(drawingsDir(), ec))
        if (e.path().extension() == ext)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

fs::path tempDir() {
    return np::test::ScratchFolder("kgfx_");
}

#define SKIP_WITHOUT_DRAWINGS()           \
    if (!fs::is_directory(drawingsDir())) \
        GTEST_SKIP() << "shared drawings not found at " << drawingsDir().string();

TEST(RenderFiles, EveryDrawingRendersToPngPdfAndSvg) {
    SKIP_WITHOUT_DRAWINGS();
    fs::path dir = tempDir();
    auto files = drawings(".dwg");
    auto dxfs = drawings(".dxf");
    files.insert(files.end(), dxfs.begin(), dxfs.end());
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        OdDbDatabasePtr db = load(f);
        ASSERT_FALSE(db.isNull()) << "read failed";
        fs::path png = dir / (f.filename().string() + ".png");
        fs::path pdf = dir / (f.filename().string() + ".pdf");
        fs::path svg = dir / (f.filename().string() + ".svg");
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), png.string(), 320, 240));
        InkGrid ink = inkOf(png, 1);
        EXPECT_GT(std::count(ink.cells.begin(), ink.cells.end(), 1), 100) << "the picture shows the drawing";
        ASSERT_EQ(eOk, odRenderDatabaseToPdf(db.get(), pdf.string(), 842, 595));
        fs::path ppm = dir / "page";
        np::test::CommandOutput("pdftoppm -r 10 -png -singlefile '" + pdf.string() + "' '" + ppm.string() + "' 2>&1");
        EXPECT_TRUE(fs::exists(ppm.string() + ".png")) << "pdftoppm opens the PDF";
        fs::remove(ppm.string() + ".png");
        ASSERT_EQ(eOk, odRenderDatabaseToSvg(db.get(), svg.string(), 842, 595));
        std::string text = np::test::FileBytes(svg);
        EXPECT_NE(std::string::npos, text.find("<svg"));
        EXPECT_NE(std::string::npos, text.find("<path"));
    }
}

// Zoomed to its extents, every drawing fills its picture by the margin on one axis and sits in the
// middle of the other: the extents are those of what is drawn, and nothing far away or left out of
// the picture (a corner at 1e115, an entity of a frozen layer) rules them.
TEST(RenderFiles, ZoomToExtentsFramesWhatIsDrawn) {
    SKIP_WITHOUT_DRAWINGS();
    fs::path dir = tempDir();
    std::vector<fs::path> files;
    for (const char* sub : {"", "entities-2000", "entities-2018"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(drawingsDir() / sub, ec))
            if (e.path().extension() == ".dwg" || e.path().extension() == ".dxf")
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const int w = 400, h = 300;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        OdDbDatabasePtr db = load(f);
        ASSERT_FALSE(db.isNull()) << "read failed";
        // Infinite lines cross any picture: they are taken out. Points have no size to frame, and a
        // layout with nothing in it draws nothing.
        bool sized = false;
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(db->getActiveLayoutBTRId().openObject());
        ASSERT_FALSE(space.isNull());
        const OdDbObjectIdArray ids = space->entityIds();
        for (const OdDbObjectId& id : ids) {
            OdDbObjectPtr e = id.openObject();
            if (e.isNull() || id.isErased())
                continue;
            const bool infinite = !OdDbRay::cast(e).isNull();
            sized = sized || (!infinite && OdDbPoint::cast(e).isNull());
            e = OdDbObjectPtr();
            if (infinite)
                id.openObject(OdDb::kForWrite)->erase();
        }
        if (!sized)
            continue;
        fs::path png = dir / "extents.png";
        OdRenderOptions options;
        options.lineWeights = 0;
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), png.string(), w, h, options));
        InkGrid ink = inkOf(png, 1);
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < ink.h; ++y)
            for (int x = 0; x < ink.w; ++x)
                if (ink.at(x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "nothing drawn";
        const double spanX = double(x1 - x0 + 1) / w, spanY = double(y1 - y0 + 1) / h;
        // 1/1.02 of the picture on the tighter axis, give or take the pixels a line takes.
        EXPECT_GT(std::max(spanX, spanY), 0.95) << "ink spans " << spanX << " x " << spanY;
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, w / 2.0, 0.02 * w);
        EXPECT_NEAR((y0 + y1 + 1) / 2.0, h / 2.0, 0.02 * h);
    }
}

TEST(RenderFiles, PdfKeepsTheDrawingsTextAsText) {
    SKIP_WITHOUT_DRAWINGS();
    fs::path dir = tempDir();
    for (const char* name : {"sample_2018.dxf", "sample_2000.dwg"}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = load(drawingsDir() / name);
        ASSERT_FALSE(db.isNull());
        std::wstring expected;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        for (const auto& id : ms->entityIds())
            if (OdDbTextPtr t = OdDbText::cast(id.openObject()))
                expected = t->textString().str();
        ASSERT_FALSE(expected.empty());
        fs::path pdf = dir / (std::string(name) + ".pdf");
        ASSERT_EQ(eOk, odRenderDatabaseToPdf(db.get(), pdf.string(), 842, 595));
        std::string text = np::test::CommandOutput("pdftotext '" + pdf.string() + "' - 2>/dev/null");
        // pdftotext may break lines differently; compare the first word.
        std::string word = OdString(expected.substr(0, expected.find(L' '))).toUtf8();
        EXPECT_NE(std::string::npos, text.find(word)) << "pdftotext gave: " << text;
    }
}

// Each entity's primitives, for telling reader differences from drawing differences.
std::map<std::uint64_t, std::string> entityPrimitives(OdDbDatabase* db) {
    std::map<std::uint64_t, std::string> out;
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
        if (!e)
            continue;
        OdGiDbVectorizer v(ctx.get());
        v.setDeviation(0.01);
        OdGiDisplayList list;
        v.drawEntity(e.get(), list);
        std::ostringstream s;
        s << e->isA()->name().toUtf8() << " " << list.prims.size() << " " << list.points.size();
        double sum = 0;
        for (const auto& p : list.points)
            sum += p.x + 3 * p.y;
        for (const auto& p : list.prims)
            sum += p.color.color() % 1000 + p.lineWeight;
        s << " " << std::llround(sum * 1000);
        out[std::uint64_t(id.getHandle())] = s.str();
    }
    return out;
}

TEST(RenderFiles, DwgAndItsDxfTwinGiveTheSamePixels) {
    SKIP_WITHOUT_DRAWINGS();
    int compared = 0;
    std::vector<std::string> readerGaps;
    for (const auto& dwg : drawings(".dwg")) {
        fs::path dxf = fs::path(dwg).replace_extension(".dxf");
        if (!fs::exists(dxf))
            continue;
        SCOPED_TRACE(dwg.filename().string());
        OdDbDatabasePtr a = load(dwg), b = load(dxf);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        OdGiRasterImagePtr ia = odRenderDatabaseToImage(a.get(), 640, 480);
        OdGiRasterImagePtr ib = odRenderDatabaseToImage(b.get(), 640, 480);
        ASSERT_FALSE(ia.isNull());
        ASSERT_FALSE(ib.isNull());
        std::size_t bytes = std::size_t(ia->scanLineSize()) * ia->pixelHeight();
        ASSERT_EQ(bytes, std::size_t(ib->scanLineSize()) * ib->pixelHeight());
        if (std::memcmp(ia->scanLines(), ib->scanLines(), bytes) == 0) {
            ++compared;
            continue;
        }
        // Different pixels are only excusable when the two readers gave different entities.
        auto pa = entityPrimitives(a.get()), pb = entityPrimitives(b.get());
        std::string what;
        for (const auto& [h, s] : pa)
            if (pb[h] != s)
                what += " " + std::to_string(h) + ":" + s + "/" + pb[h];
        EXPECT_FALSE(what.empty()) << "the same entities gave different pixels";
        readerGaps.push_back(dwg.filename().string() + what);
    }
    EXPECT_GE(compared, 6) << "most twins must be comparable";
    for (const auto& gap : readerGaps)
        std::printf("[ reader difference, not compared ] %s\n", gap.c_str());
}

// Pixels of two pictures of one size that differ: in any channel at all, and by more than tol in one.
struct PixelDifference {
    std::size_t any = 0, beyond = 0, pixels = 0;
};

// Pixels of channels bytes each.
PixelDifference pixelDifference(const unsigned char* pa, const unsigned char* pb, std::size_t bytes,
                                std::size_t channels, int tol) {
    PixelDifference d;
    d.pixels = bytes / channels;
    for (std::size_t i = 0; i + channels <= bytes; i += channels) {
        int worst = 0;
        for (std::size_t c = 0; c < channels; ++c)
            worst = std::max(worst, std::abs(int(pa[i + c]) - int(pb[i + c])));
        d.any += worst > 0;
        d.beyond += worst > tol;
    }
    return d;
}

PixelDifference pixelDifference(const OdGiRasterImage& a, const OdGiRasterImage& b, int tol) {
    return pixelDifference(a.scanLines(), b.scanLines(), std::size_t(a.scanLineSize()) * a.pixelHeight(), 4, tol);
}

// The pixels of a PDF's first page as pdftoppm draws it at 72 dots to the inch without anti-aliasing
// (three bytes each, rows top-down); empty when it cannot. (Its anti-aliasing counts sixteen samples a
// pixel: a coordinate moved in its last bits can turn one sample and change an edge by a sixteenth.)
std::string pagePixels(const fs::path& pdf) {
    fs::path ppm = pdf;
    ppm.replace_extension();
    np::test::CommandOutput("pdftoppm -r 72 -aa no -aaVector no -singlefile '" + pdf.string() + "' '" + ppm.string() + "' 2>&1");
    std::string data = np::test::FileBytes(ppm.string() + ".ppm");
    fs::remove(ppm.string() + ".ppm");
    // "P6", width, height, 255, each followed by one white space, then the pixels.
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = data.find_first_of(" \n", at) + 1;
    return data.rfind("P6", 0) == 0 && at > 0 ? data.substr(at) : std::string();
}

// The pixels of an SVG picture as librsvg draws it at 72 dots to the inch (four bytes each, Cairo's
// premultiplied ARGB rows); empty when it cannot.
std::string svgPixels(const fs::path& svg) {
    fs::path png = svg;
    png.replace_extension(".svg.png");
    np::test::CommandOutput("rsvg-convert --dpi-x 72 --dpi-y 72 -f png -o '" + png.string() + "' '" + svg.string() +
                            "' 2>&1");
    std::string pixels;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        pixels.assign(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                      std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(cairo_image_surface_get_height(s)));
    }
    cairo_surface_destroy(s);
    fs::remove(png);
    return pixels;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Block instancing against every reference drawing its block itself (the path kept behind the switch),
// for every shared drawing, the project's samples and a generated drawing of many references: aliased
// pictures equal pixel for pixel, except where a coordinate rounded in its last bits moves the end of a
// line by a pixel (at most 1 in 2,000 pixels); anti-aliased ones as well, beyond a difference of 8 in
// a channel (the coverage of an edge pixel may change by a shade).
// The drawings of the folders and a generated one of references of a 50-entity block, with hatches,
// by name.
std::vector<std::pair<std::string, OdDbDatabasePtr>> drawingsOf(const std::vector<fs::path>& folders,
                                                                int references, int hatches) {
    std::vector<fs::path> files;
    for (const fs::path& dir : folders) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".dwg" || e.path().extension() == ".dxf")
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, OdDbDatabasePtr>> drawings;
    for (const auto& f : files)
        drawings.emplace_back(f.filename().string(), load(f));
    OdLargeDrawingOptions generated;
    generated.lines = generated.texts = 0;
    generated.blockReferences = references;
    generated.blockEntities = 50;
    generated.hatches = hatches;
    generated.hatchPattern = L"ANSI31";
    generated.width = 800;
    generated.height = 500;
    drawings.emplace_back("generated references", odGenerateLargeDrawing(generated));
    return drawings;
}

TEST(RenderFiles, BlockInstancingGivesTheSamePicturesAsEachReferenceDrawingItsBlock) {
    SKIP_WITHOUT_DRAWINGS();
    auto drawings = drawingsOf({drawingsDir(), drawingsDir() / "entities-2000", drawingsDir() / "entities-2018",
                                fs::path(NP_SOURCE_DIR) / "samples"},
                               3000, 200);
    ASSERT_GT(drawings.size(), 31u);
    for (auto& [name, db] : drawings) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(db.isNull()) << "read failed";
        for (bool modelSpace : {false, true}) {
            for (bool smooth : {false, true}) {
                OdRenderOptions options;
                options.antiAliasing = smooth;
                if (modelSpace)
                    options.block = db->getModelSpaceId();
                OdGiRasterImagePtr placed = odRenderDatabaseToImage(db.get(), 640, 480, options);
                options.blockInstancing = false;
                OdGiRasterImagePtr drawn = odRenderDatabaseToImage(db.get(), 640, 480, options);
                ASSERT_FALSE(placed.isNull());
                ASSERT_FALSE(drawn.isNull());
                PixelDifference d = pixelDifference(*placed, *drawn, smooth ? 8 : 0);
                if (d.any)
                    std::printf("[ instancing ] %s%s%s: %zu pixels differ, %zu beyond the tolerance\n",
                                name.c_str(), modelSpace ? " (model)" : "", smooth ? " (smooth)" : "", d.any,
                                d.beyond);
                EXPECT_LE(d.beyond * 2000, d.pixels)
                    << (modelSpace ? "model space" : "active layout") << (smooth ? ", anti-aliased" : "");
            }
        }
    }
}

// PDF and SVG files keep a block picture once: the references place one PDF form object, one SVG element
// they each use. The PDF pages, rasterised, equal those of every reference drawing its block itself for
// the shared drawings, the project's samples and a generated drawing of references, at the tolerance of
// the aliased pictures above (at most 1 in 2,000 pixels differs, where a coordinate rounded in its last
// bits moves the end of a line by a pixel).
TEST(RenderFiles, PdfAndSvgFilesKeepABlockPictureOnceForItsReferences) {
    SKIP_WITHOUT_DRAWINGS();
    if (np::test::CommandOutput("command -v pdftoppm").empty())
        GTEST_SKIP() << "pdftoppm is not installed";
    fs::path dir = tempDir();
    auto drawings = drawingsOf({drawingsDir(), fs::path(NP_SOURCE_DIR) / "samples"}, 300, 20);
    ASSERT_GT(drawings.size(), 11u);
    for (auto& [name, db] : drawings) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(db.isNull()) << "read failed";
        OdRenderOptions options;
        fs::path placed = dir / "placed.pdf", drawn = dir / "drawn.pdf";
        ASSERT_EQ(eOk, odRenderDatabaseToPdf(db.get(), placed.string(), 640, 480, options));
        options.blockInstancing = false;
        ASSERT_EQ(eOk, odRenderDatabaseToPdf(db.get(), drawn.string(), 640, 480, options));
        std::string a = pagePixels(placed), b = pagePixels(drawn);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        PixelDifference d = pixelDifference(reinterpret_cast<const unsigned char*>(a.data()),
                                            reinterpret_cast<const unsigned char*>(b.data()), a.size(), 3, 0);
        if (d.any)
            std::printf("[ PDF forms ] %s: %zu pixels differ\n", name.c_str(), d.any);
        EXPECT_LE(d.beyond * 2000, d.pixels);
        EXPECT_EQ(0u, occurrences(np::test::FileBytes(drawn), "/Subtype /Form")) << "drawn without instancing, no forms";
    }
    // The generated drawing: 300 references of one block in seven colours.
    OdDbDatabase* db = drawings.back().second.get();
    fs::path pdf = dir / "references.pdf", svg = dir / "references.svg";
    fs::path flatPdf = dir / "flat.pdf", flatSvg = dir / "flat.svg";
    OdRenderOptions options;
    ASSERT_EQ(eOk, odRenderDatabaseToPdf(db, pdf.string(), 640, 480, options));
    ASSERT_EQ(eOk, odRenderDatabaseToSvg(db, svg.string(), 640, 480, options));
    options.blockInstancing = false;
    ASSERT_EQ(eOk, odRenderDatabaseToPdf(db, flatPdf.string(), 640, 480, options));
    ASSERT_EQ(eOk, odRenderDatabaseToSvg(db, flatSvg.string(), 640, 480, options));
    // One form for each colour the block is drawn in by each vectorizing thread at most.
    const std::size_t forms = occurrences(np::test::FileBytes(pdf), "/Subtype /Form");
    EXPECT_GE(forms, 7u);
    EXPECT_LE(forms, 7u * 64);
    EXPECT_LT(fs::file_size(pdf) * 3, fs::file_size(flatPdf));
    const std::string text = np::test::FileBytes(svg);
    EXPECT_GE(occurrences(text, "<use"), 250u) << "most references use a picture kept once";
    EXPECT_EQ(0u, occurrences(np::test::FileBytes(flatSvg), "<use"));
    EXPECT_LT(fs::file_size(svg) * 3, fs::file_size(flatSvg));
    // And the pictures they use are drawn: the SVG shows what the references drawn one by one show.
    if (!np::test::CommandOutput("command -v rsvg-convert").empty()) {
        std::string a = svgPixels(svg), b = svgPixels(flatSvg);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        PixelDifference d = pixelDifference(reinterpret_cast<const unsigned char*>(a.data()),
                                            reinterpret_cast<const unsigned char*>(b.data()), a.size(), 4, 64);
        std::printf("[ SVG uses ] %zu of %zu pixels differ, %zu by more than 64\n", d.any, d.pixels, d.beyond);
        EXPECT_LE(d.beyond * 2000, d.pixels);
    }
}

// The PNG file holds the very pixels drawn (its quick compression loses nothing), aliased or smooth.
TEST(RenderFiles, PngFilesHoldThePixelsDrawn) {
    SKIP_WITHOUT_DRAWINGS();
    fs::path png = tempDir() / "pixels.png";
    OdDbDatabasePtr db = load(drawingsDir() / "example_2018.dxf");
    ASSERT_FALSE(db.isNull());
    for (bool smooth : {false, true}) {
        OdRenderOptions options;
        options.antiAliasing = smooth;
        options.background = ODRGB(255, 255, 255);
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), png.string(), 300, 200, options));
        OdGiRasterImagePtr drawn = odRenderDatabaseToImage(db.get(), 300, 200, options);
        ASSERT_FALSE(drawn.isNull());
        cairo_surface_t* read = cairo_image_surface_create_from_png(png.string().c_str());
        ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(read));
        ASSERT_EQ(300, cairo_image_surface_get_width(read));
        ASSERT_EQ(200, cairo_image_surface_get_height(read));
        int stride = cairo_image_surface_get_stride(read), differ = 0;
        for (int y = 0; y < 200; ++y)
            differ += std::memcmp(cairo_image_surface_get_data(read) + std::ptrdiff_t(y) * stride,
                                  drawn->scanLines() + std::ptrdiff_t(y) * drawn->scanLineSize(), 300 * 4) != 0;
        cairo_surface_destroy(read);
        EXPECT_EQ(0, differ) << "rows differ" << (smooth ? " (anti-aliased)" : "");
    }
}

TEST(RenderReference, PicturesLookLikeEzdxfsRendering) {
    SKIP_WITHOUT_DRAWINGS();
    if (!fs::exists("/usr/bin/python3") ||
        np::test::CommandOutput("/usr/bin/python3 -c 'import ezdxf, matplotlib; print(1)' 2>/dev/null").find('1') ==
            std::string::npos)
        GTEST_SKIP() << "python3 with ezdxf and matplotlib is needed for the reference rendering";
    fs::path dir = tempDir();
    fs::path script = fs::path(NP_SOURCE_DIR) / "kit/render/tests/ezdxf_reference.py";
    constexpr int kW = 400, kH = 300, kCell = 4;
    constexpr double kThreshold = 0.6;
    // One interpreter renders every reference (its start-up dominates otherwise).
    std::string command =
        "/usr/bin/python3 '" + script.string() + "' " + std::to_string(kW) + " " + std::to_string(kH);
    for (const auto& f : drawings(".dxf"))
        command += " '" + f.string() + "' '" + (dir / (f.stem().string() + "_ref.png")).string() + "'";
    np::test::CommandOutput(command + " 2>/dev/null");
    for (const auto& f : drawings(".dxf")) {
        SCOPED_TRACE(f.filename().string());
        fs::path ref = dir / (f.stem().string() + "_ref.png");
        fs::path ours = dir / (f.stem().string() + "_ours.png");
        ASSERT_TRUE(fs::exists(ref)) << "reference rendering failed";
        OdDbDatabasePtr db = load(f);
        ASSERT_FALSE(db.isNull());
        OdRenderOptions options;
        options.block = db->getModelSpaceId();
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), ours.string(), kW, kH, options));
        InkGrid a = inkOf(ours, kCell), b = inkOf(ref, kCell);
        // The two fit the extents with different margins: take the best of a few scales.
        double best = kgfx_test::bestSimilarity(a, b);
        std::printf("[ similarity ] %s %.3f\n", f.filename().string().c_str(), best);
        EXPECT_GE(best, kThreshold);
    }
}

}  // namespace
