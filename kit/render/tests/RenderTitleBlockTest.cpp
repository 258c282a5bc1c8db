// The drawings with title-block frames drawn: the title block's texts where their cells are, through
// the TrueType road (as much ink as FreeType alone draws with the same face) and the SHX road (the
// fixture's strokes, or the substitute face when the fonts are missing), and each layout of the
// six-sheet drawing against its golden picture.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/fonts/FontLibrary.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kit/testdata/TitleBlockRecord.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    OdGeMatrix3d toDevice;
    Picture(OdDbDatabase* db, const OdDbObjectId& block, int w, int h) {
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        ctx->setPaletteBackground(ODRGB(255, 255, 255));
        device = OdGsBitmapDevice::createObject();
        device->setBackgroundColor(ODRGB(255, 255, 255));
        device->setLogicalPalette(odcmAcadPalette(ODRGB(255, 255, 255)), 256);
        device->onSize(OdGsDCRect(0, w, 0, h));
        helper = OdDbGsManager::setupLayoutViews(block, device.get(), ctx.get());
        while (device->numViews() > 1)
            device->eraseView(device->viewAt(device->numViews() - 1));
        helper->activeView()->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
        odGsZoomExtents(helper->activeView(), 1.02);
        device->update();
        toDevice = helper->activeView()->worldToDeviceMatrix();
    }
    bool ink(int x, int y) const {
        cairo_surface_t* s = device->surface();
        if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
            return false;
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 y * cairo_image_surface_get_stride(s));
        const std::uint32_t c = row[x] & 0xFFFFFF;
        return ((c >> 16) & 0xFF) < 128 || ((c >> 8) & 0xFF) < 128 || (c & 0xFF) < 128;
    }
    // The device box of a world rectangle [x0, y0, x1, y1].
    std::array<int, 4> box(const Json::Value& r) const {
        OdGePoint3d a(r[0].asDouble(), r[1].asDouble(), 0), b(r[2].asDouble(), r[3].asDouble(), 0);
        a.transformBy(toDevice);
        b.transformBy(toDevice);
        return {int(std::floor(std::min(a.x, b.x))), int(std::floor(std::min(a.y, b.y))),
                int(std::ceil(std::max(a.x, b.x))), int(std::ceil(std::max(a.y, b.y)))};
    }
    // Inked pixels inside a box, its border lines (one pixel in) left out.
    int inkIn(std::array<int, 4> b) const {
        int n = 0;
        for (int y = b[1] + 2; y < b[3] - 2; ++y)
            for (int x = b[0] + 2; x < b[2] - 2; ++x)
                n += ink(x, y);
        return n;
    }
    // The inked rows' span inside a box.
    int inkHeight(std::array<int, 4> b) const {
        int lo = 1 << 30, hi = -1;
        for (int y = b[1] + 2; y < b[3] - 2; ++y)
            for (int x = b[0] + 2; x < b[2] - 2; ++x)
                if (ink(x, y)) {
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
        return hi < lo ? 0 : hi - lo + 1;
    }
    double pixelsPerUnit() const { return std::hypot(toDevice(0, 0), toDevice(1, 0)); }
};

OdDbObjectId layoutBlock(OdDbDatabase* db, const char* name) {
    OdDbLayoutPtr layout = OdDbLayout::cast(db->findLayoutNamed(OdString::fromUtf8(name)).openObject());
    return layout ? layout->getBlockTableRecordId() : OdDbObjectId();
}

// Ink of a string drawn by FreeType alone with the face, at the same pixel height (capital height
// as the text height, as the kit scales TrueType text).
int freeTypeInk(const std::string& facePath, const std::wstring& text, double capHeightPx) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, facePath.c_str(), 0, &face))
        return -1;
    // The capital height from the face's "H", to size the em so that a capital is as tall as the text.
    FT_Set_Pixel_Sizes(face, 0, 1000);
    FT_Load_Char(face, 'H', FT_LOAD_NO_HINTING);
    const double capPer1000 = face->glyph->metrics.height / 64.0;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(1000 * capHeightPx / capPer1000)));
    int n = 0;
    for (wchar_t ch : text) {
        if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                n += (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return n;
}

// The A3 sheet of 布局1 at 1600 x 1200: every cell of its title block holds ink, the TrueType labels
// as much as FreeType alone draws of them with the same face, the SHX values in the fixture's strokes.
TEST(TitleBlockPictures, CellsHoldTheirTextsThroughBothTextRoads) {
    odKitInitialize();
    const fs::path folder = np::test::ScratchFolder("np_titleblock_pictures_");
    ASSERT_TRUE(odWriteTitleBlockVariant("sheets", folder, true));
    ASSERT_TRUE(odWriteTitleBlockVariant("sheets", folder / "substitution", false));
    OdDbDatabasePtr db = np::test::ReadDrawing(folder / "sheets.dwg");
    OdDbDatabasePtr bare = np::test::ReadDrawing(folder / "substitution" / "sheets.dwg");
    const Json::Value truth = np::test::ParseRecord(np::test::FileBytes(folder / "sheets.json"));
    const Json::Value& sheet = truth["layouts"][1]["sheets"][0];
    ASSERT_EQ("布局1", truth["layouts"][1]["name"].asString());
    Picture withFonts(db.get(), layoutBlock(db.get(), "布局1"), 1600, 1200);
    Picture substituted(bare.get(), layoutBlock(bare.get(), "布局1"), 1600, 1200);
    ASSERT_GT(withFonts.pixelsPerUnit(), 3) << "an A3 sheet fills the picture";

    OdDbTextStyleTableRecordPtr ttfStyle = OdDbTextStyleTableRecord::cast(
        OdDbSymbolTable::cast(db->getTextStyleTableId().openObject())->getAt(L"TB_TTF").openObject());
    const OdTextFonts ttf = OdFontLibrary::instance().resolveStyle(ttfStyle.get(), db.get());
    ASSERT_TRUE(ttf.ttf) << "the TrueType style resolves to an installed CJK face";
    for (const Json::Value& cell : sheet["cells"]) {
        const std::string text = cell["text"].asString();
        SCOPED_TRACE(text);
        const auto box = withFonts.box(cell["cell"]);
        const int ink = withFonts.inkIn(box);
        EXPECT_GT(ink, 20) << "the cell holds ink";
        const double heightPx = cell["height"].asDouble() * withFonts.pixelsPerUnit();
        if (cell["style"].asString() == "ttf") {
            const int reference = freeTypeInk(ttf.ttf->path(), OdString::fromUtf8(text).str(), heightPx);
            ASSERT_GT(reference, 0);
            EXPECT_GT(ink, reference / 2) << "drawn as glyphs of the face, not as empty boxes (FreeType: " << reference << ")";
            EXPECT_LT(ink, reference * 2) << "FreeType: " << reference;
            EXPECT_EQ(ink, substituted.inkIn(substituted.box(cell["cell"]))) << "TrueType texts need no SHX file";
        }
    }
    // "一" of the drawing's name: a single stroke in any face, a box with strokes in the fixture's big font.
    const Json::Value* nameCell = nullptr;
    for (const Json::Value& cell : sheet["cells"])
        if (cell["text"].asString() == "一层平面图")
            nameCell = &cell;
    ASSERT_TRUE(nameCell);
    const double heightPx = (*nameCell)["height"].asDouble() * withFonts.pixelsPerUnit();
    auto first = withFonts.box((*nameCell)["cell"]);
    OdGePoint3d start((*nameCell)["cell"][0].asDouble() + 2, 0, 0);
    start.transformBy(withFonts.toDevice);
    first[0] = int(start.x) - 2;
    first[2] = int(start.x + heightPx * 0.85);
    EXPECT_GT(withFonts.inkHeight(first), heightPx * 0.7) << "the big font's box is as tall as the text";
    EXPECT_LT(substituted.inkHeight(first), heightPx * 0.4) << "the substitute face draws 一 as one stroke";
}

// Each layout of the six-sheet drawing drawn at 1600 x 1200 is kept as a golden picture.
TEST(TitleBlockPictures, TheSixSheetDrawingsLayoutsMatchTheirGoldenPictures) {
    odKitInitialize();
    const fs::path folder = np::test::ScratchFolder("np_titleblock_golden_");
    ASSERT_TRUE(odWriteTitleBlockVariant("sheets", folder, true));
    OdDbDatabasePtr db = np::test::ReadDrawing(folder / "sheets.dwg");
    const fs::path goldens = fs::path(NP_SOURCE_DIR) / "kit/render/tests/golden";
    const bool update = std::getenv("NP_UPDATE_GOLDEN") != nullptr;
    for (const auto& [layout, file] : {std::pair{"Model", "titleblock-sheets-model.png"}, {"布局1", "titleblock-sheets-layout1.png"},
                                       {"布局2", "titleblock-sheets-layout2.png"}}) {
        SCOPED_TRACE(layout);
        const OdDbObjectId block = std::string(layout) == "Model" ? db->getModelSpaceId() : layoutBlock(db.get(), layout);
        Picture picture(db.get(), block, 1600, 1200);
        const fs::path out = folder / file;
        ASSERT_TRUE(picture.device->writePng(out.string()));
        if (update) {
            fs::create_directories(goldens);
            fs::copy_file(out, goldens / file, fs::copy_options::overwrite_existing);
            continue;
        }
        cairo_surface_t* golden = cairo_image_surface_create_from_png((goldens / file).c_str());
        ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(golden)) << "no golden picture " << file;
        cairo_surface_t* mine = cairo_image_surface_create_from_png(out.c_str());
        ASSERT_EQ(1600, cairo_image_surface_get_width(golden));
        ASSERT_EQ(1200, cairo_image_surface_get_height(golden));
        long differing = 0, inked = 0;
        for (int y = 0; y < 1200; ++y) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(golden) +
                                                                   y * cairo_image_surface_get_stride(golden));
            const auto* b = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(mine) +
                                                                   y * cairo_image_surface_get_stride(mine));
            for (int x = 0; x < 1600; ++x) {
                differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
                inked += (a[x] & 0xFFFFFF) != 0xFFFFFF;
            }
        }
        cairo_surface_destroy(golden);
        cairo_surface_destroy(mine);
        EXPECT_GT(inked, 20000) << "the golden picture shows the sheets";
        EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " inked pixels differ (" << out << ")";
    }
}

}  // namespace
