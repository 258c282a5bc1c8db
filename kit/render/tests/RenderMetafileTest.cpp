// The screen device given an enhanced-metafile DC records the drawing: paths, fills and text as
// outlines in the published record layout, no picture of the page, and the whole view inside the bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/db/DbText.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderTestDb.h"
#include "kit/testdata/ScratchFolder.h"
#include "platform/core/Utf8.h"
#include "platform/gdi/EnhMetaFile.h"
#include "platform/gdi/tests/EmfRecordWalk.h"

namespace fs = std::filesystem;

namespace {

// Draws one database into a metafile on disk and hands back the bytes of that file for the record
// walk. Checks here are EXPECT, not ASSERT, because a fatal googletest assertion can only be used
// in a function returning void; without a DC the result is an empty vector.
std::vector<std::uint8_t> recordDrawing(OdDbDatabase* db, const fs::path& file, int width, int height) {
    const std::wstring path = np::WideFromUtf8(file.string());
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, L"Metafile");
    EXPECT_NE(dc, nullptr);
    if (!dc)
        return {};
    OdRenderOptions options;
    options.background = ODRGB(255, 255, 255);
    {
        // The inner block ends the life of the device and its layout helper before the DC they
        // draw on is closed.
        OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
        odGsSetProperty(device.get(), L"WindowHDC", std::int64_t(reinterpret_cast<std::intptr_t>(dc)));
        OdGsLayoutHelperPtr helper = odRenderSetupDevice(db, device.get(), width, height, options);
        EXPECT_FALSE(helper.isNull());
        device->update();
        EXPECT_EQ(device->surface(), nullptr) << "no bitmap of the picture";
    }
    // Closing the DC completes the file, so the bytes are read only afterwards. Deleting the
    // handle frees the metafile object and leaves the file on disk.
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    EXPECT_NE(mf, nullptr);
    DeleteEnhMetaFile(mf);
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RenderMetafile, SharedDrawingBecomesRecordsOfPathsWithinItsBounds) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(drawing))
        GTEST_SKIP() << "shared drawings not found";
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(drawing.string())));
    const fs::path dir = np::test::ScratchFolder("kemf_");
    std::vector<std::uint8_t> bytes = recordDrawing(db.get(), dir / "example.emf", 800, 600);
    np::test::EmfWalk w = np::test::WalkEmf(bytes);
    ASSERT_TRUE(w.ok) << w.error;
    // The counts are indexed by record type, and the message beside each check tells which records
    // are meant.
    EXPECT_GT(w.counts[64], 20) << "strokes of the drawing's lines";
    EXPECT_GT(w.counts[62], 0) << "fills (the background, solids, text outlines)";
    EXPECT_EQ(w.counts[59], w.counts[60]) << "every path begun is ended";
    // A quarter of the page is 120000 pixels, and the largest image has to stay below that. The
    // product is taken in 64 bits so that large sides cannot overflow it.
    EXPECT_LT(std::int64_t(w.largestImage[0]) * w.largestImage[1], 800 * 600 / 4) << "no picture of the page";
    EXPECT_GE(w.bounds[0], -2);
    EXPECT_GE(w.bounds[1], -2);
    EXPECT_LE(w.bounds[2], 802);
    EXPECT_LE(w.bounds[3], 602);
    // A nearly empty recording would also keep within the four limits above, so the width has to
    // fill most of the 800 pixels.
    EXPECT_GT(w.bounds[2] - w.bounds[0], 700) << "the view's width";
}

TEST(RenderMetafile, TextBecomesFilledOutlines) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(db.get());
    text->setPosition(OdGePoint3d(10, 40, 0));
    text->setHeight(20);
    text->setTextString(L"Hi");
    kgfx_test::openBlock(db->getModelSpaceId())->appendOdDbEntity(text.get());
    const fs::path dir = np::test::ScratchFolder("kemftext_");
    np::test::EmfWalk w = np::test::WalkEmf(recordDrawing(db.get(), dir / "text.emf", 400, 300));
    ASSERT_TRUE(w.ok) << w.error;
    // One fill is put down to the background, so a second one is needed to show that the text was
    // filled.
    EXPECT_GT(w.counts[62], 1) << "the glyphs filled, beside the background";
    EXPECT_GT(w.counts[5] + w.counts[6], 4) << "outline segments";
    EXPECT_EQ(0, w.counts[84]) << "no text records: the file needs no font";
}

}  // namespace
