// Pictures loaded through the raster services module by name, converted to the size and channel
// layout the program asks for, and embedded into OLE frames that our reader shows again.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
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

// Registration runs on every call, ahead of the lookup by name, so a test works whether it runs
// alone or after others in the same process. Repeated registration therefore has to stay harmless.
OdRxRasterServicesPtr Services() {
    odGiRegisterRasterServices();
    return OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName).get());
}

// A w x h picture whose pixel (x, y) is 0xAARRGGBB = alpha, x * 10, y * 20, 7.
std::vector<std::uint32_t> Pixels(int w, int h, std::uint32_t alpha = 0xFF) {
    // Rows follow one another from y = 0 without padding, so pixel (x, y) is found at y * w + x;
    // the tests index the vector that way. Red and green wrap at 256: x = 26 gives 260 & 0xFF = 4.
    // Blue is the same everywhere, which makes a swap of red and blue easy to see.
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
    // The mask drops the alpha byte, as a 24-bit file has no place for it. The lambda holds px by
    // reference, so it may only be called while this function runs.
    return GiTestBitmapFile(w, h, [&](int x, int y) { return px[std::size_t(y * w + x)] & 0xFFFFFFu; });
}

std::string WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path is returned and a loader opens it. Binary mode keeps bytes that
    // look like line ends unchanged. The caller removes the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The pixel's channels as (r, g, b, a), whatever the layout.
std::array<int, 4> Channels(const OdGiRasterImage* image, std::uint32_t x, std::uint32_t y) {
    // Fetches the one row y, then joins the pixel's bytes with the lowest address in the lowest
    // bits, so that the format's offsets work as plain shifts. With blue at offset 0 and red at
    // 16, the bytes 7, 40, 40 become 0x282807, and red is (px >> 16) & 0xFF = 40. This holds for
    // channels of eight bits and pixels of at most four whole bytes.
    std::vector<std::uint8_t> row(image->scanLineSize());
    image->scanLines(row.data(), y, 1);
    const auto f = image->pixelFormat();
    std::uint32_t px = 0;
    for (int k = 0; k < f.bitsPerPixel / 8; ++k)
        px |= std::uint32_t(row[x * (f.bitsPerPixel / 8u) + std::uint32_t(k)]) << (8 * k);
    // A channel without bits reads as 255, so a picture without alpha compares as fully opaque.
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
    // The flag before the output decides whether alpha is kept: the same colours are expected back
    // as 24 bits without it and as 32 bits with it.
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
        // Removed before the first assertion, so a failed load leaves nothing in the temporary
        // folder. The pixels are read only afterwards, so the image must not need its file any
        // more.
        std::filesystem::remove(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(5u, image->pixelWidth());
        EXPECT_EQ(3u, image->pixelHeight());
        EXPECT_EQ(c.bits, image->pixelFormat().bitsPerPixel);
        EXPECT_EQ(c.redFirst, image->pixelFormat().isRGB());
        EXPECT_EQ(!c.redFirst, image->pixelFormat().isBGR());
        // Pixel (4, 2) is the last one of the 5 x 3 picture: red 4 * 10 = 40, green 2 * 20 = 40,
        // blue 7. Reading it from the wrong end of a row, or from the wrong row, gives other
        // numbers.
        EXPECT_EQ((std::array<int, 4>{40, 40, 7, c.alpha}), Channels(image.get(), 4, 2));
    }
}

TEST(GiRasterServices, WhatIsNoPictureLoadsNothing) {
    OdRxRasterServicesPtr services = Services();
    // Starts with the full PNG signature, so the data is recognisable as a PNG, but breaks off
    // inside the name of its first chunk. The loader has to give up after the format is known, not
    // merely fail to recognise it.
    const std::vector<std::uint8_t> damaged = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A,
                                               '\n', 0,   0,   0,   13,   'I',  'H'};
    const std::string bad = WriteTemp("np_raster_bad.png", damaged);
    EXPECT_TRUE(services->loadRasterImage(OdString::fromUtf8(bad)).isNull()) << "damaged";
    std::filesystem::remove(bad);
    // The same path as before, now that the file is gone.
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
    // The left block covers x = 0..1 and y = 0..1: red is the mean of 0 and 10, green the mean of
    // 0 and 20. In the right block red is the mean of 20 and 30, which is 25. The source has no
    // alpha, so the added channel must come out as 255.
    EXPECT_EQ((std::array<int, 4>{5, 10, 7, 255}), Channels(small.get(), 0, 0));
    EXPECT_EQ((std::array<int, 4>{25, 10, 7, 255}), Channels(small.get(), 1, 0));

    // Same size, red first, rows of 3 pixels aligned as asked.
    struct Case {
        std::uint32_t alignment;
        std::uint32_t stride;
    };
    // Three pixels of three bytes make 9 bytes, rounded up to a multiple of the alignment: 9 for
    // 1, 12 for 4 and 16 for 8.
    for (const Case c : {Case{1, 9}, Case{4, 12}, Case{8, 16}}) {
        OdGiRasterImageDesc desc;
        desc.width = 3;
        desc.height = 2;
        desc.format = OdGiRasterImageDesc::of(bgr.get()).format;
        // Offsets count bits. Only red and blue trade places; green keeps the middle position it
        // has in the source's format.
        desc.format.redOffset = 0;
        desc.format.blueOffset = 16;
        desc.scanLineAlignment = c.alignment;
        OdGiRasterImagePtr out = services->convertRasterImage(bgr.get(), desc, {});
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(c.stride, out->scanLineSize());
        EXPECT_TRUE(out->pixelFormat().isRGB());
    }
    // Starts from a description that has just converted well and spoils one field. It is set back
    // to half before the width is spoiled, so each refusal has a single cause.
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
        // Set before embedding, because the checks below require that replacing the frame's data
        // leaves the corners alone.
        frame->setPosition(OdGePoint3d(10, 20, 0), OdGePoint3d(30, 5, 0));
        ASSERT_TRUE(odGiEmbedRasterImage(frame.get(), image.get()));
        OdString type;
        ASSERT_TRUE(frame->getUserType(type));
        EXPECT_EQ(OdString(L"Paintbrush Picture"), type);
        OdGePoint3d ul, lr;
        ASSERT_TRUE(frame->getPosition(ul, lr)) << "the corners stay";
        EXPECT_EQ(OdGePoint3d(10, 20, 0), ul);
        EXPECT_EQ(OdGePoint3d(30, 5, 0), lr);
        // The whole of the frame's data goes in, including whatever precedes the compound file, so
        // writer and reader are tested against each other.
        auto picture = odGiOlePicture(frame->data().data(), frame->data().size());
        ASSERT_NE(nullptr, picture);
        ASSERT_EQ(w, picture->width);
        ASSERT_EQ(h, picture->height);
        // The four corner pixels are enough to catch a picture that is upside down, mirrored or
        // sheared by wrong row padding. Alpha is masked out, as only the colours are compared.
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

namespace {

// A 24-bit blue-first image of w x h whose pixel (x, y) is red x * 10, green y * 20, blue 7, with a
// pure red square in its top left corner.
OdGiRasterImagePtr SavedPicture(std::uint32_t w, std::uint32_t h, bool alpha = false) {
    auto* image = new OdGiRasterImageBuffer(w, h, alpha ? OdGiRasterImageBuffer::bgra32()
                                                        : OdGiRasterImageBuffer::bgr24());
    // The smart pointer holds the image from here on; the raw pointer stays only because the loop
    // needs row() to write pixels.
    OdGiRasterImagePtr result(image);
    const std::uint32_t bytes = alpha ? 4 : 3;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Bytes run blue, green, red and, if asked for, alpha. Alpha is 0x80 on every pixel,
            // the red square included. Green passes 255 from y = 13 and red from x = 26, and both
            // then wrap.
            std::uint8_t* p = image->row(y) + x * bytes;
            const bool square = x < 4 && y < 4;
            p[0] = square ? 0 : 7;
            p[1] = square ? 0 : std::uint8_t(y * 20);
            p[2] = square ? 255 : std::uint8_t(x * 10);
            if (alpha)
                p[3] = 0x80;
        }
    return result;
}

std::string TempPath(const std::string& name) {
    // Tests of several builds may run side by side: each process names its files apart.
    static const std::string stamp = std::to_string(std::random_device{}());
    // The name goes last so that its extension ends the path, since saving picks the format by it.
    // The stamp is fixed for the process, so the same name gives the same path again and tests
    // must use different names.
    return (std::filesystem::temp_directory_path() / ("np_raster_save_" + stamp + name)).string();
}

}  // namespace

TEST(GiRasterServices, SavesInTheFormatOfTheExtensionAndReadsBack) {
    OdRxRasterServicesPtr services = Services();
    ASSERT_FALSE(services.isNull());
    struct Case {
        const char* name;
        const char* magic;  // the file's first bytes
        bool lossless;      // exact pixels when read back (JPEG approximates; GIF keeps <= 256 colours)
        bool readBack;      // our own decoder reads the format (TGA is written only)
    };
    const Case cases[] = {
        {"a.png", "\x89PNG", true, true},     {"b.PNG", "\x89PNG", true, true},
        {"c.jpg", "\xFF\xD8\xFF", false, true}, {"d.jpeg", "\xFF\xD8\xFF", false, true},
        {"e.JPE", "\xFF\xD8\xFF", false, true}, {"f.gif", "GIF8", true, true},
        {"g.tif", "II*", true, true},         {"h.TIFF", "II*", true, true},
        {"i.bmp", "BM", true, true},          {"j.dib", "BM", true, true},
        {"k.tga", "", true, false},
    };
    // 15 x 9 pixels: odd widths test the padding of bitmap rows; fewer than 256 colours for GIF.
    OdGiRasterImagePtr picture = SavedPicture(15, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        ASSERT_TRUE(services->saveRasterImage(picture.get(), OdString::fromUtf8(path)));
        EXPECT_FALSE(std::filesystem::exists(path + ".part")) << "no temporary file left";
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file. The extra parentheses around the first iterator keep the line from
        // being parsed as a function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // exactly when the file begins with the magic bytes.
        EXPECT_EQ(0u, bytes.rfind(c.magic, 0));
        if (!c.readBack) {
            // TGA: the 18-byte header, then blue-green-red rows from the top.
            ASSERT_EQ(18u + 15 * 9 * 3, bytes.size());
            EXPECT_EQ(2, bytes[2]);
            // Width and height are stored low byte first, and both fit in the low byte here.
            EXPECT_EQ(15, bytes[12]);
            EXPECT_EQ(9, bytes[14]);
            EXPECT_EQ(24, bytes[16]);
            EXPECT_EQ(0x20, bytes[17]) << "top-left origin";
            // The braces build the string from single characters, so the zero bytes count; a
            // string literal would end at the first one.
            EXPECT_EQ((std::string{0, 0, char(255)}), bytes.substr(18, 3)) << "red corner first";
            // Row 8, column 14 is the last pixel: 18 + 134 * 3 = 420, the start of the final three
            // bytes of 423. It holds blue 7, green 8 * 20 = 160 and red 14 * 10 = 140.
            const std::size_t last = 18 + (8 * 15 + 14) * 3;
            EXPECT_EQ((std::string{7, char(160), char(140)}), bytes.substr(last, 3));
        } else {
            OdGiRasterImagePtr back = services->loadRasterImage(OdString::fromUtf8(path));
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(15u, back->pixelWidth());
            EXPECT_EQ(9u, back->pixelHeight());
            // One pixel inside the red square and the last pixel of the picture, so both ends of
            // the image are checked.
            const auto corner = Channels(back.get(), 1, 1), far = Channels(back.get(), 14, 8);
            if (c.lossless) {
                EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), corner);
                EXPECT_EQ((std::array<int, 4>{140, 160, 7, 255}), far);
            } else {
                EXPECT_NEAR(255, corner[0], 24);
                EXPECT_NEAR(0, corner[1], 24);
                EXPECT_NEAR(140, far[0], 24);
                EXPECT_NEAR(160, far[1], 24);
            }
        }
        std::filesystem::remove(path);
    }
}

TEST(GiRasterServices, PicturesOfManyColoursKeepTheirLookInGif) {
    OdRxRasterServicesPtr services = Services();
    // 64 x 64 with 4096 colours: more than a GIF's palette, so the nearest cube colour stands in.
    auto* image = new OdGiRasterImageBuffer(64, 64, OdGiRasterImageBuffer::bgr24());
    OdGiRasterImagePtr picture(image);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // No channel wraps: x * 4, y * 4 and (x + y) * 2 each reach at most 252. Blue and
            // green alone tell all 64 * 64 pixels apart.
            std::uint8_t* p = image->row(y) + x * 3;
            p[0] = std::uint8_t(x * 4);
            p[1] = std::uint8_t(y * 4);
            p[2] = std::uint8_t((x + y) * 2);
        }
    // A grey picture of as many shades keeps them all (256 greys).
    auto* greyImage = new OdGiRasterImageBuffer(256, 2, OdGiRasterImageBuffer::bgr24());
    OdGiRasterImagePtr grey(greyImage);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            std::memset(greyImage->row(y) + x * 3, int(x), 3);
    const std::string path = TempPath("many.gif"), greyPath = TempPath("grey.gif");
    ASSERT_TRUE(services->saveRasterImage(picture.get(), OdString::fromUtf8(path)));
    ASSERT_TRUE(services->saveRasterImage(grey.get(), OdString::fromUtf8(greyPath)));
    OdGiRasterImagePtr back = services->loadRasterImage(OdString::fromUtf8(path));
    OdGiRasterImagePtr greyBack = services->loadRasterImage(OdString::fromUtf8(greyPath));
    std::filesystem::remove(path);
    std::filesystem::remove(greyPath);
    ASSERT_FALSE(back.isNull());
    ASSERT_FALSE(greyBack.isNull());
    // Steps of 9 and 7 both land on 63, so the last row and column are sampled too. The colours
    // are compared within bounds because the palette cannot hold them all.
    for (std::uint32_t y = 0; y < 64; y += 9)
        for (std::uint32_t x = 0; x < 64; x += 7) {
            const auto c = Channels(back.get(), x, y);
            EXPECT_NEAR(int((x + y) * 2), c[0], 26) << x << "," << y;
            EXPECT_NEAR(int(y * 4), c[1], 22) << x << "," << y;
            EXPECT_NEAR(int(x * 4), c[2], 26) << x << "," << y;
        }
    for (std::uint32_t x = 0; x < 256; ++x)
        EXPECT_EQ(int(x), Channels(greyBack.get(), x, 1)[1]);
}

TEST(GiRasterServices, SavingRefusesWhatItCannotWriteAndKeepsTheEarlierFile) {
    OdRxRasterServicesPtr services = Services();
    // The second picture differs from the first in its alpha, so the later save over the kept file
    // would bring in different content.
    OdGiRasterImagePtr picture = SavedPicture(5, 5), translucent = SavedPicture(5, 5, true);
    const std::string kept = TempPath("kept.png");
    ASSERT_TRUE(services->saveRasterImage(picture.get(), OdString::fromUtf8(kept)));
    const auto before = std::filesystem::file_size(kept);
    struct Case {
        const char* what;
        // Borrowed from the smart pointers above, which must outlive the cases.
        const OdGiRasterImage* image;
        std::string path;
    };
    const std::string folder = (std::filesystem::temp_directory_path() / "np_no_such_folder_x9" / "a.png").string();
    const Case cases[] = {
        {"unknown extension", picture.get(), TempPath("x.webp")},
        {"no extension", picture.get(), TempPath("noext")},
        {"no image", nullptr, TempPath("y.png")},
        {"missing folder", picture.get(), folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(services->saveRasterImage(c.image, OdString::fromUtf8(c.path)));
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    // A failed save over an existing file leaves it as it was: a folder stands where the temporary
    // file would go, so the write fails.
    std::filesystem::create_directory(kept + ".part");
    EXPECT_FALSE(services->saveRasterImage(translucent.get(), OdString::fromUtf8(kept)));
    EXPECT_EQ(before, std::filesystem::file_size(kept));
    // The folder has to go before the next save to the same path, which would otherwise be blocked
    // as well.
    std::filesystem::remove(kept + ".part");
    // Transparency survives in the formats that hold it.
    ASSERT_TRUE(services->saveRasterImage(translucent.get(), OdString::fromUtf8(kept)));
    OdGiRasterImagePtr back = services->loadRasterImage(OdString::fromUtf8(kept));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(0x80, Channels(back.get(), 2, 2)[3]);
    std::filesystem::remove(kept);
}
