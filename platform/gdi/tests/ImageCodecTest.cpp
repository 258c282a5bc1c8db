/*
 * Drives DecodeImage and EncodePng with files built in memory and compares status, file type,
 * size, alpha flag and pixels, which are 0xAARRGGBB words in top-down rows. Good files come from
 * the TIFF builder here and from the shared fixtures; broken ones are made by cutting, flipping or
 * overwriting bytes of good ones. Several tests pass one DecodedImage to call after call, so they
 * also hold the decoder to replacing the earlier picture and to leaving pixels empty after a
 * failure. Random input uses fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/tests/ImageFixtures.h"

namespace np::gdi::test {
namespace {

// A baseline TIFF of 8-bit RGB (or RGBA with unassociated alpha) samples in one strip, in either byte order.
std::vector<std::uint8_t> Tiff(const std::vector<std::uint32_t>& argb, int w, int h, bool alpha, bool bigEndian) {
    // The file is laid out as an 8-byte header, one directory, four 16-bit sample sizes and then
    // the strip. Offsets are worked out before anything is written, so the pushes below must add
    // up to exactly those sizes.
    std::vector<std::uint8_t> out;
    auto u16 = [&](unsigned v) {
        if (bigEndian) {
            out.push_back(std::uint8_t(v >> 8));
            out.push_back(std::uint8_t(v));
        } else {
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        }
    };
    // A 32-bit value is split into two halves whose order also depends on the byte order, so
    // 0x11223344 becomes 11 22 33 44 or 44 33 22 11.
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    const unsigned spp = alpha ? 4 : 3;
    // This count must match the entry() calls below, since the directory size and all later
    // offsets rest on it. RGB: 2 + 10 * 12 + 4 = 126 bytes, so the sample sizes start at 134 and
    // the pixels at 142. RGBA: 138 bytes, giving 146 and 154.
    const std::uint32_t entries = alpha ? 11 : 10;
    const std::uint32_t ifdSize = 2 + entries * 12 + 4;
    const std::uint32_t bpsAt = 8 + ifdSize, dataAt = bpsAt + 8;
    const std::uint32_t dataSize = std::uint32_t(w * h) * spp;
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(entries);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        // The value field is four bytes wide. In a big-endian file, writing a single SHORT through
        // u32 would put its bytes in the second half, where a reader would find 0 instead.
        if (type == 3 && count == 1) {  // a SHORT sits in the first half of the value field
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    // TIFF wants directory entries in ascending tag order, so a new entry has to go in at its
    // sorted place.
    entry(256, 3, 1, std::uint32_t(w));
    entry(257, 3, 1, std::uint32_t(h));
    // Three or four SHORTs need 6 or 8 bytes and do not fit the value field, so the entry holds
    // the offset of the array instead.
    entry(258, 3, spp, bpsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, spp);
    entry(278, 3, 1, std::uint32_t(h));
    entry(279, 4, 1, dataSize);
    entry(284, 3, 1, 1);
    if (alpha)
        entry(338, 3, 1, 2);  // unassociated alpha
    // A next-directory offset of zero ends the chain: the file has one page.
    u32(0);
    // Four sizes are written even for RGB, where the count of 3 leaves the last one as filler;
    // that keeps dataAt at bpsAt + 8 in both layouts.
    for (int i = 0; i < 4; ++i)
        u16(8);
    for (std::uint32_t p : argb) {
        out.push_back(std::uint8_t(p >> 16));
        out.push_back(std::uint8_t(p >> 8));
        out.push_back(std::uint8_t(p));
        if (alpha)
            out.push_back(std::uint8_t(p >> 24));
    }
    return out;
}

TEST(ImageCodec, TiffDecodesInEitherByteOrderWithAlpha) {
    const std::vector<std::uint32_t> px = {0xFF112233, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const auto file = Tiff(px, 3, 2, false, big);
        DecodedImage img;
        ASSERT_EQ(DecodeImage(file.data(), file.size(), img), ImageStatus::Ok);
        EXPECT_EQ(img.type, ImageFileType::Tiff);
        EXPECT_EQ(img.width, 3);
        EXPECT_EQ(img.height, 2);
        EXPECT_EQ(img.pixels, px) << "rows top-down, opaque";
    }
    // Only this picture has partial alpha. The half-transparent red is the telling one: a decoder
    // that premultiplied would return red near 0x80 rather than 0xFF.
    const std::vector<std::uint32_t> translucent = {0x80FF0000, 0x00000000, 0xFF0000FF, 0x40FFFFFF};
    const auto file = Tiff(translucent, 2, 2, true, false);
    DecodedImage img;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), img), ImageStatus::Ok);
    EXPECT_TRUE(img.hasAlpha);
    ASSERT_EQ(img.pixels.size(), 4u);
    EXPECT_EQ(img.pixels[2], 0xFF0000FFu);
    EXPECT_EQ(img.pixels[0] >> 24, 0x80u);
    EXPECT_NEAR(int((img.pixels[0] >> 16) & 0xFF), 255, 2) << "straight colour, not multiplied by alpha";
    // Every truncation fails cleanly.
    const auto whole = Tiff(px, 3, 2, false, false);
    // Starting at 4 keeps the byte-order mark and the number 42 in place, so every cut still opens
    // like a TIFF. The RGB file is 142 + 18 = 160 bytes long, and even the cut at 159 must fail.
    for (size_t n = 4; n < whole.size(); ++n) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        EXPECT_NE(DecodeImage(cut.data(), cut.size(), img), ImageStatus::Ok) << n;
    }
}

TEST(ImageCodec, PngRoundTripKeepsPixelsAndAlpha) {
    const std::vector<std::uint32_t> px = {0xFF112233, 0x80FF0000, 0x00000000,
                                           0x40ABCDEF, 0xFFFFFFFF, 0x01020304};
    DecodedImage img;
    // Both temporaries live until the end of the full expression, so the pointer stays valid
    // during the decode. The size comes from a second encoding of the same pixels and therefore
    // relies on the encoder giving the same length each time.
    ASSERT_EQ(DecodeImage(Png(px, 3, 2, true).data(), Png(px, 3, 2, true).size(), img), ImageStatus::Ok);
    EXPECT_EQ(img.type, ImageFileType::Png);
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels, px);
    const auto rgb = Png(px, 3, 2, false);
    ASSERT_EQ(DecodeImage(rgb.data(), rgb.size(), img), ImageStatus::Ok);
    EXPECT_FALSE(img.hasAlpha);
    for (size_t i = 0; i < px.size(); ++i) {
        // Without alpha the colour must come back as it was, neither blended nor cleared:
        // 0x80FF0000 turns into 0xFFFF0000 and 0x01020304 into 0xFF020304.
        EXPECT_EQ(img.pixels[i], px[i] | 0xFF000000u);
    }
}

// The quick encoding packs bands of rows apart and joins them: every band's first row is filtered
// against the row above it in the band before, and the joined stream's checksum covers them all.
TEST(ImageCodec, QuickPngKeepsEveryPixelAcrossBands) {
    struct Case {
        int width, height, pad;
        bool alpha, noise;
    };
    // The sizes run from a single pixel to tall pictures, with and without padding at the row
    // ends. The third case is 197 rows high, so its last rows do not fill a block of 64.
    const Case cases[] = {
        {1, 1, 0, true, true},       {5, 63, 3, false, true},     {37, 64 * 3 + 5, 1, true, true},
        {640, 1080, 0, false, true}, {300, 700, 11, true, false}, {1920, 200, 0, true, false},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        // The stride counts pixels, not bytes. Padding words stay zero and must never reach the
        // file: with width 5 and pad 3, row 1 starts at index 8 and indices 5 to 7 are skipped.
        const long stride = c.width + c.pad;
        std::vector<std::uint32_t> px(std::size_t(stride) * std::size_t(c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Noise (incompressible, so the output grows past any first guess) or a drawing's
                // kind of picture: a background with a few lines that run on over band boundaries.
                std::uint32_t v = c.noise ? std::uint32_t(random())
                                          : ((x + y) % 97 == 0 || x == 150 ? 0xFFFF0000u : 0xFF212830u);
                // A file without alpha decodes as opaque, so the source has to be opaque too or
                // the comparison below would fail on the top byte.
                if (!c.alpha) {
                    v |= 0xFF000000u;
                }
                px[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = v;
            }
        }
        std::vector<std::uint8_t> file;
        // The final argument asks for the quick encoding; the Png fixture leaves it at its
        // default.
        ASSERT_TRUE(EncodePng(px.data(), c.width, c.height, stride, c.alpha, file, true))
            << c.width << "x" << c.height;
        DecodedImage img;
        ASSERT_EQ(DecodeImage(file.data(), file.size(), img), ImageStatus::Ok) << c.width << "x" << c.height;
        ASSERT_EQ(img.width, c.width);
        ASSERT_EQ(img.height, c.height);
        EXPECT_EQ(img.hasAlpha, c.alpha);
        // Mismatches are counted instead of asserted one by one, since the 640 x 1080 case alone
        // has 691,200 pixels and could flood the log. The decoded rows are packed at the width
        // while the source rows are a stride apart.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                wrong += img.pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] !=
                         px[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
        // A damaged byte in the compressed rows is found by the reader's checksums.
        if (file.size() > 200) {
            // XOR with a non-zero value is certain to change the byte, whatever it was. Files of
            // 200 bytes or fewer are left out, as their middle might not lie in the row data.
            file[file.size() / 2] ^= 0x5A;
            EXPECT_NE(DecodeImage(file.data(), file.size(), img), ImageStatus::Ok)
                << c.width << "x" << c.height;
        }
    }
}

TEST(ImageCodec, DamagedPngAndTruncatedJpegFailCleanly) {
    std::vector<std::uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) {
        // The multiplication spreads the index over the colour bits so that the rows compress
        // badly and the file's middle lies in its compressed data. For i = 1 the product
        // 0x9E3779B1 shifts to 0x9E3779 and gives 0xFF9E3779; bits carried past 24 land in the
        // alpha byte, which is already full.
        px[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    const auto png = Png(px, 64, 64, false);
    DecodedImage img;
    // A PNG signature takes 8 bytes and the header chunk ends at byte 33. The cut at 9 therefore
    // still counts as a PNG and must be Corrupt, not Unsupported, while the one at 40 keeps a
    // whole header but no usable rows.
    for (size_t cut : {png.size() / 2, size_t{40}, size_t{9}}) {
        EXPECT_EQ(DecodeImage(png.data(), cut, img), ImageStatus::Corrupt) << "cut at " << cut;
        EXPECT_TRUE(img.pixels.empty());
    }
    auto flipped = png;
    flipped[png.size() / 2] ^= 0x5A;  // inside the compressed data: checksum fails
    EXPECT_EQ(DecodeImage(flipped.data(), flipped.size(), img), ImageStatus::Corrupt);
    auto huge = png;
    // Offset 16 follows the signature and the chunk's length and type. Put32 writes FF FF FF 00,
    // which PNG reads as 0xFFFFFF00.
    Put32(huge, 16, 0x00FFFFFF);  // width far beyond the cap (big-endian field, any value rejected)
    EXPECT_NE(DecodeImage(huge.data(), huge.size(), img), ImageStatus::Ok);

    const auto jpeg = Jpeg(32, 32, 200, 100, 50);
    ASSERT_EQ(DecodeImage(jpeg.data(), jpeg.size(), img), ImageStatus::Ok);
    EXPECT_EQ(img.type, ImageFileType::Jpeg);
    // The pixel at column 16 of row 16 is taken from the middle of a single-colour picture. JPEG
    // is lossy, hence the tolerance of 3 per channel.
    const std::uint32_t c = img.pixels[16 * 32 + 16];
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 100, 3);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 50, 3);
    // libjpeg by itself only warns about a premature end and fills in the missing rows, but the
    // decoder has to report Corrupt. Because img still holds the good picture, the first pass also
    // shows that a failure clears old pixels.
    for (size_t cut : {jpeg.size() * 2 / 3, jpeg.size() / 3, size_t{4}}) {
        EXPECT_EQ(DecodeImage(jpeg.data(), cut, img), ImageStatus::Corrupt) << "cut at " << cut;
        EXPECT_TRUE(img.pixels.empty());
    }
}

TEST(ImageCodec, GifFirstFrameWithTransparency) {
    DecodedImage img;
    for (bool transparent : {false, true}) {
        const auto gif = Gif(transparent);
        ASSERT_EQ(DecodeImage(gif.data(), gif.size(), img), ImageStatus::Ok);
        EXPECT_EQ(img.type, ImageFileType::Gif);
        EXPECT_EQ(img.hasAlpha, transparent);
        // A transparent index decodes to 0, with its palette colour dropped as well, not to blue
        // with zero alpha.
        const std::uint32_t blue = transparent ? 0u : 0xFF0000FFu;
        EXPECT_EQ(img.pixels,
                  (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, blue, blue, 0xFF00FF00, 0xFFFF0000}));
        // The last six bytes include the trailer and the end of the image data, so a header that
        // reads well is not enough for Ok.
        EXPECT_EQ(DecodeImage(gif.data(), gif.size() - 6, img), ImageStatus::Corrupt);
    }
}

TEST(ImageCodec, BmpVariantsAndBrokenHeaders) {
    DecodedImage img;
    // 24-bit bottom-up, 2 x 2: rows padded to 8 bytes; the first stored row is the bottom one.
    const auto bmp24 = Bmp(2, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
    ASSERT_EQ(DecodeImage(bmp24.data(), bmp24.size(), img), ImageStatus::Ok);
    // Samples are stored blue first: 0, 0, 255 is red. The second stored row, blue and white,
    // comes out on top, and the two padding bytes per row vanish.
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
    // 8-bit palette, top-down (negative height).
    const auto bmp8 = Bmp(3, -1, 8, 0, {0x00102030, 0x00405060}, {1, 0, 1, 0});
    ASSERT_EQ(DecodeImage(bmp8.data(), bmp8.size(), img), ImageStatus::Ok);
    // The palette word 0x00405060 is stored as 60 50 40 00. Its fourth byte is reserved, not
    // alpha, so the zero there must still give an opaque pixel.
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0xFF405060, 0xFF102030, 0xFF405060}));
    // 1-bit.
    const auto bmp1 = Bmp(3, 1, 1, 0, {0x00000000, 0x00FFFFFF}, {0xA0, 0, 0, 0});
    ASSERT_EQ(DecodeImage(bmp1.data(), bmp1.size(), img), ImageStatus::Ok);
    // 0xA0 is 1010 0000 in binary and the leftmost pixel is the highest bit, so the indices are 1,
    // 0, 1: white, black, white.
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));

    struct Case {
        std::vector<std::uint8_t> data;
        ImageStatus status;
    };
    auto truncated = bmp24;
    // The file shrinks from 70 to 67 bytes, which takes the two padding bytes and one byte of the
    // last pixel.
    truncated.resize(truncated.size() - 3);
    auto hugeWidth = bmp24;
    Put32(hugeWidth, 18, 0x7FFFFFFF);
    auto badOffset = bmp24;
    // The pixel data is 16 bytes long, so offset plus size wraps to 0 in 32-bit arithmetic. A
    // bounds check done that way would let this file pass.
    Put32(badOffset, 10, 0xFFFFFFF0);
    auto badPalette = bmp8;
    // 200 entries of 4 bytes after the 54 header bytes would end at 854, far beyond this 66-byte
    // file.
    Put32(badPalette, 46, 200);
    const Case cases[] = {
        {truncated, ImageStatus::Corrupt},
        {hugeWidth, ImageStatus::TooLarge},
        {badOffset, ImageStatus::Corrupt},
        {badPalette, ImageStatus::Corrupt},
        {Bmp(2, 2, 8, 1 /* run-length */, {0}, {0, 0, 0, 0}), ImageStatus::Unsupported},
        {Bmp(2, 2, 2, 0, {}, {0, 0, 0, 0}), ImageStatus::Unsupported},
        {{'B', 'M', 0, 0}, ImageStatus::Corrupt},
        {{'G', 'I', 'F', '8', '8', 'a', 0, 0}, ImageStatus::Unsupported},
        {{}, ImageStatus::Unsupported},
    };
    for (const Case& k : cases) {
        // The loop variable is a reference into the array, so the pointer difference prints the
        // index of the failing case.
        EXPECT_EQ(DecodeImage(k.data.data(), k.data.size(), img), k.status) << &k - cases;
        EXPECT_TRUE(img.pixels.empty());
    }
}

// Damaged files of every format: flipped bytes, cut ends and stretched headers must give a status and,
// when they decode, a picture of the size they claim (run under the sanitizers to see any overrun).
TEST(ImageCodec, MutatedFilesNeverOverrun) {
    std::vector<std::uint32_t> px(20 * 12);
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = static_cast<std::uint32_t>(i * 0x9E3779B9u) | 0x80000000u;
    }
    // Rows are padded to 4 bytes: 20 pixels of 24 bits are 480 bits, or 60 bytes, and 12 rows make
    // 720.
    std::vector<std::uint8_t> bmpBits(static_cast<size_t>(((20 * 24 + 31) / 32) * 4) * 12, 0x5A);
    const std::vector<std::vector<std::uint8_t>> seeds = {
        Png(px, 20, 12, true), Jpeg(20, 12, 10, 200, 30), Gif(true), Bmp(20, 12, 24, 0, {}, bmpBits),
        Bmp(4, 2, 4, 0, {0x00112233, 0x00445566}, {0x01, 0x10, 0, 0, 0x11, 0, 0, 0})};
    std::mt19937 rng(12345);
    DecodedImage img;
    for (const auto& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> data = seed;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                // Edits pile up on the same data, so an earlier cut narrows the range for later
                // ones. The size never reaches 0, which keeps this modulo defined.
                const size_t at = rng() % data.size();
                switch (rng() % 3) {
                    case 0:
                        data[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                        break;
                    case 1:
                        data[at] = static_cast<std::uint8_t>(rng() % 2 ? 0xFF : 0x00);
                        break;
                    default:
                        // Since at is below the size, this only shortens the data; a draw of 0 is
                        // raised to 1 to keep one byte.
                        data.resize(std::max<size_t>(at, 1));
                        break;
                }
            }
            const ImageStatus status = DecodeImage(data.data(), data.size(), img);
            // Either outcome is acceptable for a damaged file. What must hold is that pixels match
            // the reported size on Ok and are empty otherwise.
            if (status == ImageStatus::Ok) {
                ASSERT_GT(img.width, 0);
                ASSERT_GT(img.height, 0);
                ASSERT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height);
            } else {
                ASSERT_TRUE(img.pixels.empty());
            }
        }
    }
}

}  // namespace
}  // namespace np::gdi::test
