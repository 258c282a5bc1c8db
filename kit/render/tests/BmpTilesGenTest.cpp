// Raster pages in tiles: tiles of 1000 x 1000 pixels, each rendered 8 pixels larger on every side that
// has a neighbour and cropped back, assemble into the picture one render of the whole page gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "kit/io/KitStartup.h"
#include "kit/render/BmpTilesGen.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/RenderDatabase.h"

namespace fs = std::filesystem;

namespace {

// With a 2300 x 1450 page this step gives columns starting at 0, 1000 and 2000 and rows starting
// at 0 and 1000, hence the 6 tiles expected below.
constexpr long kTile = 1000;
constexpr long kOverlap = 8;

TEST(BmpTilesGen, TilesWithOverlapAssembleIntoThePictureOfOneRender) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(drawing))
        GTEST_SKIP() << "shared drawings not found";
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(drawing.string())));
    OdRenderOptions options;
    options.background = ODRGB(255, 255, 255);
    // Neither side a multiple of the tile: the last column and row are partial.
    const long width = 2300, height = 1450;
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    OdGsLayoutHelperPtr helper = odRenderSetupDevice(db.get(), device.get(), width, height, options);
    ASSERT_FALSE(helper.isNull());
    device->update();
    // The reference picture is taken before the tile generator borrows the same device, so both
    // pictures come from the same views and options.
    OdGiRasterImagePtr whole = device->rasterImage();
    ASSERT_FALSE(whole.isNull());

    // The buffer takes the reference's scan line size, so a pixel has the same offset in both
    // pictures when they are compared.
    std::vector<std::uint8_t> assembled(whole->scanLineSize() * std::size_t(height), 0);
    int tiles = 0;
    {
        // The inner scope destroys the generator before the device is updated again at the end of
        // the test.
        BmpTilesGen gen(device.get(), OdGsDCRect(0, width, 0, height));
        for (long y0 = 0; y0 < height; y0 += kTile) {
            for (long x0 = 0; x0 < width; x0 += kTile) {
                const long x1 = std::min(x0 + kTile, width), y1 = std::min(y0 + kTile, height);
                // Page borders get no overlap. The middle column (1000 to 2000) asks for 992 to
                // 2008, 1016 pixels wide; the last (2000 to 2300) asks for 1992 to 2300, 308 wide.
                const long left = x0 > 0 ? kOverlap : 0, top = y0 > 0 ? kOverlap : 0;
                const long right = x1 < width ? kOverlap : 0, bottom = y1 < height ? kOverlap : 0;
                OdGiRasterImagePtr tile = gen.regenTile(OdGsDCRect(x0 - left, x1 + right, y0 - top, y1 + bottom));
                ASSERT_FALSE(tile.isNull());
                ASSERT_EQ(tile->pixelWidth(), std::uint32_t(x1 - x0 + left + right));
                // The crop is in the tile's own pixels, so the part to keep starts at (left, top),
                // not at (x0, y0).
                OdGiRasterImagePtr cropped =
                    tile->crop(std::uint32_t(left), std::uint32_t(top), std::uint32_t(x1 - x0), std::uint32_t(y1 - y0));
                ASSERT_FALSE(cropped.isNull());
                // Rows are copied one at a time because the cropped tile and the page have
                // different scan line sizes.
                for (long y = y0; y < y1; ++y)
                    std::memcpy(assembled.data() + std::size_t(y) * whole->scanLineSize() + std::size_t(x0) * 4,
                                cropped->scanLines() + std::size_t(y - y0) * cropped->scanLineSize(),
                                std::size_t(x1 - x0) * 4);
                ++tiles;
            }
        }
    }
    EXPECT_EQ(tiles, 6);
    long differ = 0, ink = 0;
    for (long y = 0; y < height; ++y) {
        const std::uint8_t* a = whole->scanLines() + std::size_t(y) * whole->scanLineSize();
        const std::uint8_t* b = assembled.data() + std::size_t(y) * whole->scanLineSize();
        for (long x = 0; x < width; ++x) {
            // Only the three colour bytes count; the fourth byte of a pixel is ignored.
            differ += std::memcmp(a + x * 4, b + x * 4, 3) != 0;
            // White adds up to 765. Counting darker pixels proves that the page is not blank,
            // since two blank pictures would also agree.
            ink += a[x * 4] + a[x * 4 + 1] + a[x * 4 + 2] < 600;
        }
    }
    EXPECT_GT(ink, 5000);
    // Of 3,335,000 pixels, fewer than 3,335 may differ.
    EXPECT_LT(double(differ) / double(width * height), 0.001) << differ << " pixels differ";

    // The device has its size and views back: a render gives the whole picture again.
    device->invalidate();
    device->update();
    OdGiRasterImagePtr again = device->rasterImage();
    ASSERT_EQ(again->pixelWidth(), std::uint32_t(width));
    // Unlike the tile comparison, this one has no tolerance and covers whole scan lines.
    EXPECT_EQ(0, std::memcmp(again->scanLines(), whole->scanLines(), whole->scanLineSize() * std::size_t(height)));
}

TEST(BmpTilesGen, CropKeepsThePixelsOfThePartAndRefusesWhatIsOutside) {
    OdGiRasterImageBuffer image(4, 3, OdGiRasterImageBuffer::bgra32());
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            image.row(y)[x * 4] = std::uint8_t(10 * y + x);
    OdGiRasterImagePtr part = image.crop(1, 1, 2, 2);
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(part->pixelWidth(), 2u);
    EXPECT_EQ(part->scanLines()[0], 11);
    EXPECT_EQ(part->scanLines()[4], 12);
    EXPECT_EQ(part->scanLines()[part->scanLineSize()], 21);
    // Columns 3 and 4 are asked of an image 4 wide: the crop is refused, not clipped. An empty
    // width is refused too.
    EXPECT_TRUE(image.crop(3, 0, 2, 1).isNull());
    EXPECT_TRUE(image.crop(0, 0, 0, 1).isNull());
}

}  // namespace
