// Pictures loaded through the raster services module by name, converted to the size and channel
// layout the program asks for, and embedded into OLE frames that our reader shows again.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiOleEmbed.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestBitmaps.h"
#include "kit/gi/tests/GiTestDb.h"
#include "platform/gdi/ImageCodec.h"

namespace {

OdRxRasterServicesPtr Services() {
    odGiRegisterRasterServices();
    return OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName).get());
}

// A w x h picture whose pixel (x, y) is 0xAARRGGBB = alpha, x * 10, y * 20, 7.
std::vector<std::uint32_t> Pixels(int w, int h, std::uint32_t alpha = 0xFF) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(alpha << 24 | std::uint32_t(x * 10 & 0xFF) << 16 |
                         std::uint32_t(y * 20 & 0xFF) << 8 | 7u);
    return px;
}

// A 24-bit bitmap file of the same pixels.
std::vector<std::uint8_t> BitmapFile(int w, int h) {
    const auto px = Pixels(w, h);
    return GiTestBitmapFile(w, h, [&](int x, int y) { return px[std::size_t(y * w + x)] & 0xFFFFFFu; });
}

std::string WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The pixel's channels as (r, g, b, a), whatever the layout.
std::array<int, 4> Channels(const OdGiRasterImage* image, std::uint32_t x, std::uint32_t y) {
    std::vector<std::uint8_t> row(image->scanLineSize());
    image->scanLines(row.data(), y, 1);
    const auto f = image->pixelFormat();
    std::uint32_t px = 0;
    for (int k = 0; k < f.bitsPerPixel / 8; ++k)
        px |= std::uint32_t(row[x * (f.bitsPerPixel / 8u) + std::uint32_t(k)]) << (8 * k);
    auto c = [&](int offset, int bits) { return bits ? int((px >> offset) & 0xFF) : 255; };
    return {c(f.redOffset, f.numRedBits), c(f.greenOffset, f.numGreenBits), c(f.blueOffset, f.numBlueBits),
            c(f.alphaOffset, f.numAlphaBits)};
}

}  // namespace

TEST(GiRasterServices, FilesLoadInTheirOwnChannelOrder) {
    OdRxRasterServicesPtr services = Services();
    ASSERT_FALSE(services.isNull()) << "loaded by name";
    std::vector<std::uint8_t> png, translucent;
    const auto opaque = Pixels(5, 3), seeThrough = Pixels(5, 3, 0x80);
    ASSERT_TRUE(np::gdi::EncodePng(opaque.data(), 5, 3, 5, false, png));
    ASSERT_TRUE(np::gdi::EncodePng(seeThrough.data(), 5, 3, 5, true, translucent));
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        int bits;
        bool redFirst;
        int alpha;
    };
    const Case cases[] = {
        {"np_raster_rgb.png", png, 24, true, 255},
        {"np_raster_rgba.png", translucent, 32, true, 0x80},
        {"np_raster_bgr.bmp", BitmapFile(5, 3), 24, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = WriteTemp(c.file, c.bytes);
        OdGiRasterImagePtr image = services->loadRasterImage(OdString::fromUtf8(path));
        std::filesystem::remove(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(5u, image->pixelWidth());
        EXPECT_EQ(3u, image->pixelHeight());
        EXPECT_EQ(c.bits, image->pixelFormat().bitsPerPixel);
        EXPECT_EQ(c.redFirst, image->pixelFormat().isRGB());
        EXPECT_EQ(!c.redFirst, image->pixelFormat().isBGR());
        EXPECT_EQ((std::array<int, 4>{40, 40, 7, c.alpha}), Channels(image.get(), 4, 2));
    }
}

TEST(GiRasterServices, WhatIsNoPictureLoadsNothing) {
    OdRxRasterServicesPtr services = Services();
    const std::vector<std::uint8_t> damaged = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A,
                                               '\n', 0,   0,   0,   13,   'I',  'H'};
    const std::string bad = WriteTemp("np_raster_bad.png", damaged);
    EXPECT_TRUE(services->loadRasterImage(OdString::fromUtf8(bad)).isNull()) << "damaged";
    std::filesystem::remove(bad);
    EXPECT_TRUE(services->loadRasterImage(OdString::fromUtf8(bad)).isNull()) << "missing";
    EXPECT_TRUE(services->loadRasterImage(OdString::fromUtf8(std::filesystem::temp_directory_path().string()))
                    .isNull())
        << "a folder";
}

TEST(GiRasterServices, ConversionResamplesAndMovesChannels) {
    OdRxRasterServicesPtr services = Services();
    const auto bytes = BitmapFile(4, 2);
    OdGiRasterImagePtr bgr = services->loadRasterImage(bytes.data(), bytes.size());
    ASSERT_FALSE(bgr.isNull());

    // Halved: each target pixel is the mean of a 2 x 2 block.
    OdGiRasterImageDesc half = OdGiRasterImageDesc::of(bgr.get());
    half.width = 2;
    half.height = 1;
    half.format = OdGiRasterImageBuffer::bgra32();
    OdGiRasterImagePtr small = services->convertRasterImage(bgr.get(), half, {});
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(2u, small->pixelWidth());
    EXPECT_EQ(1u, small->pixelHeight());
    EXPECT_TRUE(small->pixelFormat().isBGR());
    EXPECT_EQ((std::array<int, 4>{5, 10, 7, 255}), Channels(small.get(), 0, 0));
    EXPECT_EQ((std::array<int, 4>{25, 10, 7, 255}), Channels(small.get(), 1, 0));

    // Same size, red first, rows of 3 pixels aligned as asked.
    struct Case {
        std::uint32_t alignment;
        std::uint32_t stride;
    };
    for (const Case c : {Case{1, 9}, Case{4, 12}, Case{8, 16}}) {
        OdGiRasterImageDesc desc;
        desc.width = 3;
        desc.height = 2;
        desc.format = OdGiRasterImageDesc::of(bgr.get()).format;
        desc.format.redOffset = 0;
        desc.format.blueOffset = 16;
        desc.scanLineAlignment = c.alignment;
        OdGiRasterImagePtr out = services->convertRasterImage(bgr.get(), desc, {});
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(c.stride, out->scanLineSize());
        EXPECT_TRUE(out->pixelFormat().isRGB());
    }
    OdGiRasterImageDesc bad = half;
    bad.scanLineAlignment = 3;
    EXPECT_TRUE(services->convertRasterImage(bgr.get(), bad, {}).isNull());
    bad = half;
    bad.width = 0;
    EXPECT_TRUE(services->convertRasterImage(bgr.get(), bad, {}).isNull());
}

TEST(GiOleEmbed, AnEmbeddedPictureIsShownAgainInItsFrame) {
    OdRxRasterServicesPtr services = Services();
    // Small pictures live in the mini stream, larger ones in whole sectors, the largest need two tables.
    for (const auto& [w, h] : {std::pair{3, 2}, std::pair{90, 40}, std::pair{1200, 1000}}) {
        SCOPED_TRACE(w);
        std::vector<std::uint8_t> png;
        const auto px = Pixels(w, h);
        ASSERT_TRUE(np::gdi::EncodePng(px.data(), w, h, w, false, png));
        OdGiRasterImagePtr image = services->loadRasterImage(png.data(), png.size());
        ASSERT_FALSE(image.isNull());
        GiTestDb t;
        OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
        frame->setDatabaseDefaults(t.db.get());
        frame->setPosition(OdGePoint3d(10, 20, 0), OdGePoint3d(30, 5, 0));
        ASSERT_TRUE(odGiEmbedRasterImage(frame.get(), image.get()));
        OdString type;
        ASSERT_TRUE(frame->getUserType(type));
        EXPECT_EQ(OdString(L"Paintbrush Picture"), type);
        OdGePoint3d ul, lr;
        ASSERT_TRUE(frame->getPosition(ul, lr)) << "the corners stay";
        EXPECT_EQ(OdGePoint3d(10, 20, 0), ul);
        EXPECT_EQ(OdGePoint3d(30, 5, 0), lr);
        auto picture = odGiOlePicture(frame->data().data(), frame->data().size());
        ASSERT_NE(nullptr, picture);
        ASSERT_EQ(w, picture->width);
        ASSERT_EQ(h, picture->height);
        for (int y : {0, h - 1})
            for (int x : {0, w - 1})
                EXPECT_EQ(px[std::size_t(y * w + x)] & 0xFFFFFFu,
                          picture->pixels[std::size_t(y * w + x)] & 0xFFFFFFu)
                    << x << "," << y;
        OdGiDisplayList l = t.draw(frame.get());
        ASSERT_EQ(1u, l.prims.size());
        EXPECT_EQ(OdGiPrimitive::kImage, l.prims[0].kind) << "drawn as the picture";
    }
    EXPECT_FALSE(odGiEmbedRasterImage(OdDbOle2Frame::createObject().get(), nullptr));
}
