/*
 * Draws one 160 by 90 picture through GDI and GDI+ calls and compares it, within a tolerance, with
 * a PNG kept in the source tree. Compose draws on a DibCanvas, OpaquePixels copies the result out
 * with full alpha, and the test encodes that copy, decodes the stored PNG and measures how far the
 * red, green and blue values differ. When NP_UPDATE_GOLDEN is set, the same run writes the stored
 * PNG instead and skips the comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/tests/GdiTestUtil.h"

namespace np::gdi::test {
namespace {

// Glyph edges differ a little between FreeType versions: a pixel may be off by up to kLoose in some
// channel on at most kLooseShare of the picture, and the mean difference must stay under kMean.
constexpr int kLoose = 64;
// On the 160 by 90 canvas, 14400 pixels, this lets about 216 pixels exceed kLoose.
constexpr double kLooseShare = 0.015;
constexpr double kMean = 2.0;

// The path is joined from adjacent string literals, so NP_SOURCE_DIR must be defined as a quoted
// string.
const char* kGolden = NP_SOURCE_DIR "/platform/gdi/tests/golden/composed.png";

// Text, shapes, a blended image and a scaled GDI+ image on one small picture.
void Compose(DibCanvas& c) {
    HDC dc = c.dc();
    const RECT all{0, 0, c.width(), c.height()};
    HBRUSH panel = CreateSolidBrush(RGB(0xF5, 0xF6, 0xF8));
    FillRect(dc, &all, panel);
    DeleteObject(panel);

    HPEN accent = CreatePen(PS_SOLID, 1, RGB(0x16, 0x77, 0xFF));
    // Only these first two calls keep the returned handle: it is what the dc held at the start.
    // Later calls return objects chosen here, which need no restoring.
    HGDIOBJ oldPen = SelectObject(dc, accent);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RoundRect(dc, 6, 6, 154, 84, 8, 8);
    HBRUSH green = CreateSolidBrush(RGB(0x34, 0xC7, 0x24));
    SelectObject(dc, green);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 14, 14, 40, 40);
    HPEN dash = CreatePen(PS_DASH, 1, RGB(0xF5, 0x4A, 0x45));
    SelectObject(dc, dash);
    const POINT zig[] = {{14, 76}, {60, 60}, {100, 76}, {146, 60}};
    Polyline(dc, zig, 4);
    // The first pen and brush go back before the deletes, because a GDI object must not be deleted
    // while a device context still has it selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(accent);
    DeleteObject(green);
    DeleteObject(dash);

    LOGFONTW lf{};
    // A negative height asks for characters 14 pixels high, not for a line cell of 14.
    lf.lfHeight = -14;
    lf.lfWeight = FW_NORMAL;
    std::wcscpy(lf.lfFaceName, L"微软雅黑");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x1F, 0x23, 0x29));
    RECT title{46, 12, 150, 32};
    DrawText(dc, L"图纸 Drawing", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, RGB(0x64, 0x6A, 0x73));
    RECT name{46, 32, 150, 50};
    // Nine full-width characters of 14 pixels need about 126 pixels and the rectangle is 104 wide,
    // so this text exercises the ellipsis.
    DrawText(dc, L"一个很长的图纸名称.dwg", -1, &name, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);

    // A premultiplied gradient blended over the panel.
    DibCanvas sprite(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Alpha runs from 15 at x = 0 to 255 at x = 15. Red is at most a and blue is a / 2, so
            // no colour exceeds its alpha, as premultiplied pixels require; at x = 7, y = 15 they
            // are 127, 127 and 63.
            const DWORD a = static_cast<DWORD>(x * 16 + 15);
            sprite.SetArgb(x, y, (a << 24) | ((a * y / 15) << 16) | (a / 2));
        }
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 96, 56, 16, 16, sprite.dc(), 0, 0, 16, 16, bf);

    // A checker scaled up with high-quality interpolation through GDI+.
    Gdiplus::Bitmap checker(4, 4, PixelFormat32bppARGB);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            checker.SetPixel(
                x, y, (x + y) % 2 ? Gdiplus::Color(255, 0x16, 0x77, 0xFF) : Gdiplus::Color(0, 0, 0, 0));
        }
    }
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.DrawImage(&checker, Gdiplus::Rect(122, 54, 24, 24));
}

std::vector<std::uint32_t> OpaquePixels(const DibCanvas& c) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            // Row order from the top puts pixel x, y at y * width + x, the index shared with
            // golden.pixels in the comparison.
            px.push_back(0xFF000000u | c.Argb(x, y));
        }
    }
    return px;
}

TEST(GoldenPicture, ComposedPictureMatchesWithinTolerance) {
    DibCanvas canvas(160, 90);
    Compose(canvas);
    const auto actual = OpaquePixels(canvas);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(actual.data(), canvas.width(), canvas.height(), canvas.width(), false, png));
    // Being set is enough: a value of 0 also rewrites the picture. GTEST_SKIP then leaves the
    // test.
    if (std::getenv("NP_UPDATE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "golden picture written to " << kGolden;
    }
    const auto actualFile = std::filesystem::temp_directory_path() / "np-gdi-composed-actual.png";
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << kGolden << "; run with NP_UPDATE_GOLDEN=1 to create it";
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    DecodedImage golden;
    ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), golden), ImageStatus::Ok);
    // Both sizes are asserted before the loop, which indexes golden.pixels by positions in actual.
    ASSERT_EQ(golden.width, canvas.width());
    ASSERT_EQ(golden.height, canvas.height());
    long loose = 0;
    double sum = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            // The casts to int come before the subtraction, since unsigned values would wrap: 10
            // against 200 has to give 190.
            const int d = std::abs(static_cast<int>((actual[i] >> shift) & 0xFF) -
                                   static_cast<int>((golden.pixels[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
            sum += d;
        }
        // Adds one per pixel, however many of its channels are off; a difference of exactly 64 is
        // not counted.
        loose += worst > kLoose;
    }
    const double mean = sum / (3.0 * static_cast<double>(actual.size()));
    const bool ok =
        loose <= static_cast<long>(kLooseShare * static_cast<double>(actual.size())) && mean <= kMean;
    if (!ok) {
        std::ofstream(actualFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_TRUE(ok) << loose << " pixels off by more than " << kLoose << ", mean difference " << mean
                    << "; this run's picture: " << actualFile;
}

}  // namespace
}  // namespace np::gdi::test
