/*
 * Checks DIB sections and the blit calls (BitBlt, StretchBlt, AlphaBlend) pixel by pixel on small
 * DibCanvas bitmaps. A test fills a source and a destination with values that encode position or
 * channel, runs the call through the canvas's DC, then reads stored pixels back through Argb, At
 * or the raw bits. The expected numbers come from bit arithmetic, filter weights or blend formulas
 * worked out in the test itself. Alpha runs through much of it: plain GDI drawing writes 0 there,
 * while SRCCOPY carries the source's alpha across.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/tests/GdiTestUtil.h"

namespace np::gdi::test {
namespace {

TEST(DibSection, RowsFollowTheHeaderOrientationAndGdiWritesAlphaZero) {
    for (int bpp : {24, 32}) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, top-down " << topDown);
            DibCanvas c(5, 3, bpp, topDown);
            ASSERT_NE(c.bits(), nullptr);
            if (bpp == 32) {
                // Starts the alpha bytes at 0x7F so that the 0 written by FillRect can be told
                // from a pixel that was never touched. The 24 bpp canvases skip this and rely on a
                // new bitmap being zero for the check of row 1.
                c.Fill(0x7F000000);
            }
            // The right and bottom of a RECT are exclusive, so this covers x = 0 to 4 of row 0 and
            // leaves rows 1 and 2 alone.
            const RECT row{0, 0, 5, 1};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            EXPECT_NE(FillRect(c.dc(), &row, red), 0);
            DeleteObject(red);
            // The first row of the picture is the first stored row only for top-down DIBs.
            const BYTE* first = c.bits();
            // Pixels are stored blue, green, red, so byte 2 is the red of the first stored pixel.
            // In a bottom-up DIB that pixel belongs to picture row 2, which was not filled, and
            // the byte is 0.
            EXPECT_EQ(first[2] == 255, topDown);
            EXPECT_EQ(c.Argb(4, 0) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(c.Argb(4, 1) & 0xFFFFFF, 0u);
            if (bpp == 32) {
                EXPECT_EQ(c.Argb(0, 0) >> 24, 0u) << "GDI drawing clears the alpha byte";
                EXPECT_EQ(c.Argb(0, 1) >> 24, 0x7Fu) << "untouched pixels keep theirs";
            }
            // GetPixel returns a COLORREF with red in the low byte, the reverse of the 0xRRGGBB
            // that Argb gives, hence RGB() here. With a width of 5, x = 5 is the first column
            // outside and yields CLR_INVALID.
            EXPECT_EQ(GetPixel(c.dc(), 2, 0), RGB(255, 0, 0));
            EXPECT_EQ(GetPixel(c.dc(), 5, 0), CLR_INVALID);
        }
    }
}

// GetObject chooses between BITMAP and DIBSECTION by the size passed in and returns the number of
// bytes it filled, so both sizes are asked for on the same handle.
TEST(DibSection, GetObjectReportsLayout) {
    DibCanvas c(7, 4, 24, false);
    BITMAP bm{};
    ASSERT_EQ(GetObject(c.bitmap(), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 4);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidthBytes, 24);  // 21 bytes padded to a DWORD boundary
    EXPECT_EQ(bm.bmBits, c.bits());
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(c.bitmap(), sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBmih.biHeight, 4);

    // The DC holds a 24 bpp DIB, yet the compatible bitmap is expected at 32 bpp. Its null bmBits
    // tells callers that there is no pixel pointer to use, unlike with a DIB section.
    HBITMAP ddb = CreateCompatibleBitmap(c.dc(), 3, 2);
    ASSERT_EQ(GetObject(ddb, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    DeleteObject(ddb);
}

TEST(DibSection, AWindowSizedBitmapHasPagesOfItsOwnAndGivesThemBack) {
    // A double-buffered paint makes one and lets it go each time: its pixels do not come from the
    // heap, which would keep them once let go.
    const auto heapInUse = [] {
        // Both figures are needed: glibc serves large requests by mapping pages, which it counts
        // in hblkhd and not in uordblks. A pixel buffer taken from malloc would show up in one or
        // the other.
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = heapInUse();
    {
        DibCanvas c(1920, 1080);
        ASSERT_NE(c.bits(), nullptr);
        // The pixels take 1920 * 1080 * 4 = 8294400 bytes, far above the 1 MiB limit, which leaves
        // room for small bookkeeping allocations but not for the picture.
        EXPECT_LT(heapInUse() - before, std::size_t(1) << 20);
        EXPECT_EQ(c.CountNot(0), 0) << "a new bitmap starts cleared";
        c.Fill(0xFF123456u);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT all{0, 0, 1920, 1080};
        EXPECT_NE(FillRect(c.dc(), &all, red), 0);
        DeleteObject(red);
        EXPECT_EQ(c.CountNot(0xFF0000), 0);
    }
    const std::size_t after = heapInUse();
    // The sizes are unsigned, so the smaller is subtracted from the larger; a heap that ended up
    // smaller would otherwise wrap round to a huge difference.
    EXPECT_LT(after > before ? after - before : before - after, std::size_t(1) << 20);
}

TEST(DibSection, RejectsBadHeaders) {
    struct Case {
        LONG width, height;
        WORD planes, bpp;
        DWORD compression;
    };
    // Every row breaks one rule: zero width, zero height, two planes, two unsupported depths,
    // bitfields at 24 bpp, and a size that is too large. The last needs 2^20 * 2^20 * 4 = 2^42
    // bytes, whose low 32 bits are all zero, so a size computed in 32 bits would come out as 0 and
    // look acceptable.
    const Case cases[] = {{0, 4, 1, 32, BI_RGB},
                          {4, 0, 1, 32, BI_RGB},
                          {4, 4, 2, 32, BI_RGB},
                          {4, 4, 1, 8, BI_RGB},
                          {4, 4, 1, 16, BI_RGB},
                          {4, 4, 1, 24, BI_BITFIELDS},
                          {1 << 20, 1 << 20, 1, 32, BI_RGB}};
    for (const Case& k : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = k.width;
        info.bmiHeader.biHeight = k.height;
        info.bmiHeader.biPlanes = k.planes;
        info.bmiHeader.biBitCount = k.bpp;
        info.bmiHeader.biCompression = k.compression;
        // Starts out non-null so that the check below proves that the failing call itself stored
        // null in the caller's pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << k.width << "x" << k.height << " bpp " << k.bpp;
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(DibSection, GetAndSetDIBitsConvertLayouts) {
    DibCanvas c(3, 2, 32, true);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Puts y in the red byte and x in the blue byte, so a value read back names its pixel:
            // (2, 1) holds 0x7F100020.
            c.SetArgb(x, y, 0x7F000000u | static_cast<DWORD>(y * 0x100000 + x * 0x10));
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, GetDIBits fills in the header from the bitmap instead
    // of copying pixels. The calls below reuse that header with the depth and then the height
    // changed.
    ASSERT_NE(GetDIBits(c.dc(), c.bitmap(), 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // Read as a 24-bit bottom-up DIB: rows padded to 12 bytes, the bottom row first.
    info.bmiHeader.biBitCount = 24;
    // Two rows of 3 * 3 = 9 bytes padded to 12 make 24. The filler 0xEE is no channel value of the
    // picture, so a byte that was not written cannot pass for a pixel.
    std::vector<BYTE> bits(24, 0xEE);
    ASSERT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[2], 0x10);       // bottom row (y = 1), x = 0: red 0x10
    EXPECT_EQ(bits[3 + 0], 0x10);   // x = 1 of the bottom row: blue 0x10
    EXPECT_EQ(bits[12 + 3], 0x10);  // top row, x = 1
    EXPECT_EQ(bits[12 + 2], 0x00);
    // Written back top-down into the lower line only.
    info.bmiHeader.biHeight = -2;
    std::vector<BYTE> one(24, 0);
    one[12] = 0xAB;  // second row of a top-down buffer is scan line 0 (the bottom)
    ASSERT_EQ(SetDIBits(c.dc(), c.bitmap(), 0, 1, one.data(), &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(c.Argb(0, 1), 0x000000ABu) << "24-bit pixels carry no alpha";
    EXPECT_EQ(c.Argb(0, 0), 0x7F000000u);
    EXPECT_EQ(GetDIBits(c.dc(), nullptr, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 0);
}

// The alpha-repair pattern: read the rows, let GDI draw (which clears alpha), put alpha back.
TEST(DibSection, BitmapBitsAreTopDownRowsWhateverTheStorage) {
    for (bool topDown : {true, false}) {
        DibCanvas c(3, 2, 32, topDown);
        // All pixels share alpha 0x80, and the one at the top right also gets a colour, which
        // shows which row comes first in the copied bytes.
        c.Fill(0x80000000);
        c.SetArgb(2, 0, 0x80123456);
        BITMAP bm{};
        GetObject(c.bitmap(), sizeof(bm), &bm);
        std::vector<BYTE> before(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
        // Three pixels of 4 bytes in two rows make 24 bytes, and the call returns the count
        // copied. Index 2 * 4 below is then the blue byte of pixel 2 in the first row.
        ASSERT_EQ(GetBitmapBits(c.bitmap(), static_cast<LONG>(before.size()), before.data()), 24);
        EXPECT_EQ(before[2 * 4], 0x56) << "row 0 is the top row";
        const RECT r{0, 0, 3, 1};
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(c.dc(), &r, brush);
        DeleteObject(brush);
        std::vector<BYTE> after(before.size());
        GetBitmapBits(c.bitmap(), static_cast<LONG>(after.size()), after.data());
        EXPECT_EQ(after[3], 0) << "GDI cleared the alpha";
        // Alpha is the fourth byte of a pixel, so the walk starts at 3 and steps by 4, leaving the
        // colours that GDI has just drawn.
        for (size_t i = 3; i < after.size(); i += 4) {
            after[i] = before[i];
        }
        ASSERT_EQ(SetBitmapBits(c.bitmap(), static_cast<DWORD>(after.size()), after.data()), 24);
        EXPECT_EQ(c.Argb(0, 0), 0x80010203u);
        EXPECT_EQ(c.Argb(0, 1), 0x80000000u);
        // A count smaller than the bitmap is no error: the first 4 bytes are copied and 4 is
        // returned.
        EXPECT_EQ(GetBitmapBits(c.bitmap(), 4, after.data()), 4);
    }
}

TEST(BitBlt, RasterOperationsCombineSourceDestinationAndPattern) {
    struct Case {
        DWORD rop;
        DWORD expected;  // for source 0x00F0F0F0... see below
    };
    // Source 0x33CC0F, destination 0x5555AA, brush 0x0F0F0F (all as 0xRRGGBB).
    const DWORD s = 0x33CC0F, d = 0x5555AA, p = 0x0F0F0F;
    // In the red byte the source is 00110011, the destination 01010101 and the brush 00001111,
    // which together run through all eight combinations of three bits, so an operation that is
    // wrong for one of them shows up. SRCERASE, for example, gives 0x33CC0F & 0xAAAA55 = 0x228805.
    const Case cases[] = {
        {SRCCOPY, s},
        {SRCPAINT, s | d},
        {SRCAND, s & d},
        {SRCINVERT, s ^ d},
        {SRCERASE, s & ~d},
        {NOTSRCCOPY, ~s},
        {DSTINVERT, ~d},
        {PATCOPY, p},
        {PATINVERT, p ^ d},
        {MERGECOPY, p & s},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {NOTSRCERASE, ~(s | d)},
        {MERGEPAINT, ~s | d},
    };
    DibCanvas src(2, 2), dst(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0x0F, 0x0F));
    // PATCOPY, PATINVERT and MERGECOPY take their pattern from the brush selected in the
    // destination DC, not from an argument.
    SelectObject(dst.dc(), brush);
    for (const Case& k : cases) {
        // Both canvases are filled again for every operation, because the previous one has
        // overwritten the destination that the next reads.
        src.Fill(s);
        dst.Fill(d);
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, k.rop));
        // The complemented entries also have their top byte set (~s is 0xFFCC33F0), so alpha is
        // masked off on both sides.
        EXPECT_EQ(dst.Argb(1, 1) & 0xFFFFFF, k.expected & 0xFFFFFF) << std::hex << k.rop;
    }
    SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(BitBlt, CopiesAlphaAndHonoursOffsetsAndOverlap) {
    DibCanvas c(4, 1);
    for (int x = 0; x < 4; ++x) {
        c.SetArgb(x, 0, 0x80000000u | static_cast<DWORD>(x + 1));
    }
    // Overlapping move to the right within one bitmap reads the pixels as they were.
    ASSERT_TRUE(BitBlt(c.dc(), 1, 0, 3, 1, c.dc(), 0, 0, SRCCOPY));
    // The pixels were 1, 2, 3, 4 and must become 1, 1, 2, 3. Copying from left to right in place
    // would read pixels already overwritten and give 1, 1, 1, 1.
    EXPECT_EQ(c.Argb(0, 0), 0x80000001u);
    EXPECT_EQ(c.Argb(1, 0), 0x80000001u);
    EXPECT_EQ(c.Argb(2, 0), 0x80000002u);
    EXPECT_EQ(c.Argb(3, 0), 0x80000003u);
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(BitBlt, CopiesBetweenBitmapsOfEitherDepthAndRowOrder) {
    struct Case {
        int bpp;
        bool sourceTopDown, destTopDown;
    };
    const Case cases[] = {{32, true, true},   {32, false, true}, {32, true, false},
                          {32, false, false}, {24, true, true},  {24, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bpp << " bpp source, top-down " << k.sourceTopDown
                                        << " into top-down " << k.destTopDown);
        DibCanvas src(5, 4, k.bpp, k.sourceTopDown), dst(6, 5, 32, k.destTopDown);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Stores y in the green byte and x in the blue byte, so source pixel (2, 1) reads
                // 0x0102.
                src.SetArgb(x, y, 0x40000000u | static_cast<DWORD>(y << 8 | x));
            }
        }
        dst.Fill(0xFF777777u);
        // From (2, 1) on, partly past the source's right and bottom edges, to (1, 2).
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 2, 4, 4, src.dc(), 2, 1, SRCCOPY));
        const DWORD alpha = k.bpp == 32 ? 0x40000000u : 0;  // a 24-bit source reads with alpha 0
        EXPECT_EQ(dst.Argb(1, 2), alpha | 0x0102u);
        // Destination (3, 4) takes source (4, 3), the last pixel that exists in the 5 by 4 source.
        // Destination (4, 2) would need source column 5 and so keeps its fill.
        EXPECT_EQ(dst.Argb(3, 4), alpha | 0x0304u);
        EXPECT_EQ(dst.Argb(4, 2), 0xFF777777u) << "past the source's right edge nothing is written";
        EXPECT_EQ(dst.Argb(1, 1), 0xFF777777u);
        EXPECT_EQ(dst.Argb(0, 3), 0xFF777777u);
    }
}

TEST(BitBlt, TwoDcsOnOneSurfaceSeeTheSourceAsItWasBeforeTheCall) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 1);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    for (int x = 0; x < 4; ++x) {
        row[x] = 0xFF000000u | static_cast<std::uint32_t>(x + 1);
    }
    // Tells Cairo that the pixels were written behind its back; without this it may go on using
    // what it knew of the surface before.
    cairo_surface_mark_dirty(surface);
    HDC a = GdiCreateSurfaceDC(surface, 0, 0, nullptr);
    HDC b = GdiCreateSurfaceDC(surface, 0, 0, nullptr);
    ASSERT_TRUE(a && b);
    // The two DCs are different handles on the same pixels, so comparing handles is not enough to
    // notice that source and destination overlap.
    ASSERT_TRUE(BitBlt(a, 1, 0, 3, 1, b, 0, 0, SRCCOPY));
    GdiDeleteSurfaceDC(a);
    GdiDeleteSurfaceDC(b);
    cairo_surface_flush(surface);
    EXPECT_EQ(row[1] & 0xFFFFFF, 1u);
    EXPECT_EQ(row[2] & 0xFFFFFF, 2u);
    EXPECT_EQ(row[3] & 0xFFFFFF, 3u);
    cairo_surface_destroy(surface);
}

TEST(StretchBlt, HalftoneInterpolatesTwoByTwoToFourByFour) {
    DibCanvas src(2, 2), dst(4, 4);
    const int v[2][2] = {{0, 200}, {100, 40}};  // [y][x], written to all three colour channels
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            // Multiplying by 0x010101 repeats the value in blue, green and red; no value exceeds
            // 255, so nothing carries into the next channel.
            src.SetArgb(x, y, 0xFF000000u | static_cast<DWORD>(v[y][x] * 0x010101));
        }
    }
    // Pixel centres of the larger picture fall at 1/4 and 3/4 between the source centres; the outer
    // ones are held at the edge.
    const double w[4][2] = {{1, 0}, {0.75, 0.25}, {0.25, 0.75}, {0, 1}};
    SetStretchBltMode(dst.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            double expected = 0;
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    // Bilinear weighting by row and column. Pixel (1, 1) mixes 0 and 200 to 50,
                    // and 100 and 40 to 85, then takes 0.75 * 50 + 0.25 * 85 = 58.75. The
                    // tolerance of 1 leaves the rounding open.
                    expected += w[y][j] * w[x][i] * v[j][i];
                }
            }
            EXPECT_NEAR(dst.At(x, y)[0], expected, 1.0) << x << "," << y;
            EXPECT_EQ(dst.At(x, y)[0], dst.At(x, y)[2]);
        }
    }
    // Without halftone the pixels are replicated.
    SetStretchBltMode(dst.dc(), COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(dst.At(x, y)[0], v[y / 2][x / 2]);
        }
    }
}

TEST(StretchBlt, HalftoneAveragesWhenShrinking) {
    DibCanvas src(4, 2), dst(2, 1);
    const int v[2][4] = {{0, 40, 100, 100}, {80, 120, 0, 200}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            src.SetArgb(x, y, static_cast<DWORD>(v[y][x]));
        }
    }
    SetStretchBltMode(dst.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 2, SRCCOPY));
    // A destination pixel is the mean of a 2 by 2 block: (0 + 40 + 80 + 120) / 4 = 60 and (100 +
    // 100 + 0 + 200) / 4 = 100. Picking a single source pixel could not give 60.
    EXPECT_EQ(dst.At(0, 0)[0], 60);
    EXPECT_EQ(dst.At(1, 0)[0], 100);
}

// AlphaBlend results for a premultiplied source over an opaque destination.
TEST(AlphaBlend, PremultipliedSourceOverDestination) {
    struct Case {
        DWORD src;  // premultiplied 0xAARRGGBB
        BYTE constant;
        BYTE format;
        DWORD dst;
    };
    const Case cases[] = {
        {0xFF102030, 255, AC_SRC_ALPHA, 0xFFFFFFFF},
        {0x00000000, 255, AC_SRC_ALPHA, 0xFF406080},
        {0x80400000, 255, AC_SRC_ALPHA, 0xFF0000FF},
        {0x80400000, 128, AC_SRC_ALPHA, 0xFF0000FF},
        {0xFF804020, 64, 0, 0xFF000000},
        {0x40202020, 255, AC_SRC_ALPHA, 0x00000000},
    };
    for (const Case& k : cases) {
        DibCanvas src(1, 1), dst(1, 1);
        src.SetArgb(0, 0, k.src);
        dst.SetArgb(0, 0, k.dst);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, k.constant, k.format};
        ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, bf));
        // Alpha is blended by the same formula as the colours. For 0x80400000 at constant 128 over
        // 0xFF0000FF, the effective source alpha is 128 * 128 / 255 = 64.25, so red is 32.1, blue
        // 190.75 and alpha 64.25 + 190.75 = 255: an opaque destination stays opaque.
        for (int ch = 0; ch < 4; ++ch) {
            const double s = (k.src >> (8 * ch)) & 0xFF, d = (k.dst >> (8 * ch)) & 0xFF;
            const double ca = k.constant / 255.0;
            double expected;
            if (k.format == AC_SRC_ALPHA) {
                const double sa = ((k.src >> 24) & 0xFF) * ca;
                expected = s * ca + d * (1.0 - sa / 255.0);
            } else {
                // Without AC_SRC_ALPHA the constant alone sets the mix, and the source's alpha
                // byte is blended like a fourth colour.
                expected = s * ca + d * (1.0 - ca);
            }
            EXPECT_NEAR(((dst.Argb(0, 0) >> (8 * ch)) & 0xFF), expected, 1.0)
                << std::hex << "src " << k.src << " const " << int(k.constant) << " channel " << ch;
        }
    }
}

TEST(AlphaBlend, RefusesSourceOutsideBitmapAndBadOperation) {
    DibCanvas src(2, 2), dst(4, 4);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Columns 1 and 2 are asked of a source 2 pixels wide. BitBlt leaves out the missing part in
    // such a case, whereas AlphaBlend refuses the whole call.
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 0, 2, 2, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, -2, 2, bf));
    bf.BlendOp = 1;
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, bf));
}

TEST(AlphaBlend, StretchesPremultipliedPixels) {
    DibCanvas src(1, 1), dst(3, 3);
    src.SetArgb(0, 0, 0x80400000);
    dst.Fill(0xFF000000);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 3, 3, src.dc(), 0, 0, 1, 1, bf));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Over black the result is the source's premultiplied red, 0x40, in all nine pixels. A
            // filter that mixed in transparent pixels from beyond the source's edge would make the
            // outer ones darker.
            EXPECT_EQ(dst.Argb(x, y) & 0xFFFFFF, 0x400000u);
        }
    }
}

}  // namespace
}  // namespace np::gdi::test
