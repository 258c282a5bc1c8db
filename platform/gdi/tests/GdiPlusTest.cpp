#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Com.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/tests/GdiTestUtil.h"
#include "platform/gdi/tests/ImageFixtures.h"

namespace np::gdi::test {
namespace {

using namespace Gdiplus;

class GdiPlusTest : public testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
        dir = std::filesystem::temp_directory_path() /
              ("np-gdiplus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        GdiplusShutdown(token);
        std::filesystem::remove_all(dir);
    }
    std::wstring Path(const char* name) const { return (dir / name).wstring(); }
    static CLSID PngEncoder() {
        UINT count = 0, size = 0;
        EXPECT_EQ(GetImageEncodersSize(&count, &size), Ok);
        std::vector<BYTE> buffer(size);
        auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
        EXPECT_EQ(GetImageEncoders(count, size, codecs), Ok);
        for (UINT i = 0; i < count; ++i) {
            if (std::wstring(codecs[i].MimeType) == L"image/png") {
                return codecs[i].Clsid;
            }
        }
        return CLSID{};
    }
    ULONG_PTR token = 0;
    std::filesystem::path dir;
};

TEST_F(GdiPlusTest, StartupChecksVersion) {
    ULONG_PTR t = 0;
    GdiplusStartupInput input;
    input.GdiplusVersion = 3;
    EXPECT_EQ(GdiplusStartup(&t, &input, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(GdiplusStartup(&t, nullptr, nullptr), InvalidParameter);
    EXPECT_NE(token, 0u);
}

TEST_F(GdiPlusTest, PngSaveThenLoadGivesSamePixels) {
    struct Case {
        PixelFormat format;
        PixelFormat loaded;
    };
    for (const Case& k :
         {Case{PixelFormat32bppARGB, PixelFormat32bppARGB}, Case{PixelFormat24bppRGB, PixelFormat24bppRGB},
          Case{PixelFormat32bppPARGB, PixelFormat32bppARGB}}) {
        Bitmap bmp(5, 3, k.format);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const BYTE a = k.format == PixelFormat24bppRGB ? 255 : static_cast<BYTE>(255 - x * 60);
                bmp.SetPixel(x, y, Color(a, static_cast<BYTE>(x * 50), static_cast<BYTE>(y * 100), 255));
            }
        }
        const CLSID png = PngEncoder();
        const std::wstring file = Path("round.png");
        ASSERT_EQ(bmp.Save(file.c_str(), &png), Ok);
        Bitmap loaded(file.c_str());
        ASSERT_EQ(loaded.GetLastStatus(), Ok);
        EXPECT_EQ(loaded.GetPixelFormat(), k.loaded);
        ASSERT_EQ(loaded.GetWidth(), 5u);
        ASSERT_EQ(loaded.GetHeight(), 3u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                Color a, b;
                bmp.GetPixel(x, y, &a);
                loaded.GetPixel(x, y, &b);
                // Premultiplied storage rounds the colour of translucent pixels.
                const int tolerance = k.format == PixelFormat32bppPARGB && a.GetA() < 255 ? 2 : 0;
                EXPECT_NEAR(a.GetR(), b.GetR(), tolerance) << x << "," << y;
                EXPECT_NEAR(a.GetG(), b.GetG(), tolerance);
                EXPECT_EQ(a.GetB(), b.GetB());
                EXPECT_EQ(a.GetA(), b.GetA());
            }
        }
    }
}

TEST_F(GdiPlusTest, SaveAndLoadFailuresAreStatusesNotCrashes) {
    Bitmap bmp(2, 2);
    const CLSID png = PngEncoder();
    EXPECT_EQ(bmp.Save(Path("no/such/folder/x.png").c_str(), &png), Win32Error);
    EXPECT_EQ(bmp.GetLastStatus(), Win32Error);
    EXPECT_EQ(bmp.GetLastStatus(), Ok) << "reading the status clears it";
    const CLSID other{};
    EXPECT_NE(bmp.Save(Path("x.bmp").c_str(), &other), Ok);

    Bitmap missing(Path("missing.png").c_str());
    EXPECT_NE(missing.GetLastStatus(), Ok);
    EXPECT_EQ(missing.GetWidth(), 0u);
    Graphics g(&missing);
    EXPECT_NE(g.GetLastStatus(), Ok);

    // A damaged PNG on disk.
    std::vector<std::uint32_t> px(16 * 16, 0xFF336699);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodePng(px.data(), 16, 16, 16, false, bytes));
    bytes.resize(bytes.size() - 20);
    std::ofstream(dir / "broken.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Bitmap broken(Path("broken.png").c_str());
    EXPECT_NE(broken.GetLastStatus(), Ok);
    Color c;
    EXPECT_NE(broken.GetPixel(0, 0, &c), Ok);
    std::ofstream(dir / "text.png") << "not an image";
    Bitmap text(Path("text.png").c_str());
    EXPECT_EQ(text.GetLastStatus(), UnknownImageFormat);
}

TEST_F(GdiPlusTest, FilesReportTheirOwnPixelFormat) {
    const std::vector<std::uint32_t> px = {0x80FF0000, 0xFF00FF00};
    std::vector<std::uint8_t> bmp32Bits = {1, 2, 3, 0, 4, 5, 6, 0};
    struct Case {
        std::vector<std::uint8_t> bytes;
        PixelFormat format;
    };
    const Case cases[] = {
        {Png(px, 2, 1, true), PixelFormat32bppARGB},
        {Png(px, 2, 1, false), PixelFormat24bppRGB},
        {Jpeg(8, 8, 1, 2, 3), PixelFormat24bppRGB},
        {Gif(true), PixelFormat8bppIndexed},
        {Bmp(2, 1, 32, 0, {}, bmp32Bits), PixelFormat32bppRGB},
        {Bmp(2, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}), PixelFormat24bppRGB},
    };
    for (const Case& k : cases) {
        IStream* stream = SHCreateMemStream(k.bytes.data(), static_cast<UINT>(k.bytes.size()));
        Bitmap bmp(stream);
        stream->Release();
        ASSERT_EQ(bmp.GetLastStatus(), Ok) << &k - cases;
        EXPECT_EQ(bmp.GetPixelFormat(), k.format) << &k - cases;
    }
}

TEST_F(GdiPlusTest, FilesAreFoundByWindowsStylePaths) {
    Bitmap bmp(1, 1);
    bmp.SetPixel(0, 0, Color(9, 8, 7));
    const CLSID png = PngEncoder();
    std::filesystem::create_directories(dir / "Skin");
    ASSERT_EQ(bmp.Save((dir / "Skin" / "Icon.png").wstring().c_str(), &png), Ok);
    std::wstring windowsPath = dir.wstring() + L"\\skin\\ICON.PNG";
    Bitmap loaded(windowsPath.c_str());
    ASSERT_EQ(loaded.GetLastStatus(), Ok);
    Color c;
    loaded.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF090807u);
}

TEST_F(GdiPlusTest, LoadsFromStreamAndWrapsCallerPixels) {
    std::vector<std::uint32_t> px = {0xFF102030, 0x80405060, 0xFF708090, 0x00000000};
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodePng(px.data(), 2, 2, 2, true, bytes));
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    ASSERT_NE(stream, nullptr);
    Bitmap fromStream(stream);
    stream->Release();
    ASSERT_EQ(fromStream.GetLastStatus(), Ok);
    Color c;
    fromStream.GetPixel(1, 0, &c);
    EXPECT_EQ(c.GetValue(), 0x80405060u);

    // Over the caller's buffer, without a copy.
    std::vector<std::uint32_t> buffer(4, 0xFF000000);
    Bitmap wrapped(2, 2, 8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(buffer.data()));
    ASSERT_EQ(wrapped.GetLastStatus(), Ok);
    buffer[3] = 0xFFABCDEF;
    wrapped.GetPixel(1, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFFABCDEFu);
    EXPECT_EQ(wrapped.SetPixel(0, 0, Color(1, 2, 3)), Ok);
    EXPECT_EQ(buffer[0], 0xFF010203u);
    EXPECT_EQ(wrapped.GetPixel(2, 0, &c), InvalidParameter);
    Bitmap badStride(2, 2, 6, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(buffer.data()));
    EXPECT_EQ(badStride.GetLastStatus(), InvalidParameter);
}

TEST_F(GdiPlusTest, DrawImageIntoDibWrapperPremultiplies) {
    // The skin decoder's path: a PARGB bitmap over a DIB section's bits, the file image drawn into it.
    Bitmap source(2, 1, PixelFormat32bppARGB);
    source.SetPixel(0, 0, Color(128, 255, 0, 0));
    source.SetPixel(1, 0, Color(0, 0, 255, 0));
    DibCanvas dib(2, 1);
    Bitmap wrapper(2, 1, 8, PixelFormat32bppPARGB, dib.bits());
    Graphics g(&wrapper);
    ASSERT_EQ(g.DrawImage(&source, 0, 0, 2, 1), Ok);
    EXPECT_EQ(dib.Argb(0, 0), 0x80800000u);
    EXPECT_EQ(dib.Argb(1, 0), 0x00000000u);
}

TEST_F(GdiPlusTest, HighQualityScalingOnDcIsSmoothAndNaturalSizeIsExact) {
    Bitmap source(2, 2, PixelFormat32bppARGB);
    source.SetPixel(0, 0, Color(0, 0, 0));
    source.SetPixel(1, 0, Color(255, 255, 255));
    source.SetPixel(0, 1, Color(255, 255, 255));
    source.SetPixel(1, 1, Color(0, 0, 0));
    DibCanvas dib(8, 8);
    dib.Fill(0xFF808080);
    {
        Graphics g(dib.dc());
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        ASSERT_EQ(g.DrawImage(&source, Rect(0, 0, 8, 8)), Ok);
    }
    // Corners keep their source colour, the middle is a blend, and the quadrants stay distinct.
    EXPECT_LT(dib.At(0, 0)[0], 40);
    EXPECT_GT(dib.At(7, 0)[0], 215);
    EXPECT_LT(dib.At(7, 7)[0], 40);
    EXPECT_GT(dib.At(3, 3)[0], 40);
    EXPECT_LT(dib.At(3, 3)[0], 215);
    EXPECT_EQ(dib.Argb(0, 0) >> 24, 0xFFu);

    dib.Fill(0xFF808080);
    {
        Graphics g(dib.dc());
        ASSERT_EQ(g.DrawImage(&source, 3, 4, 1, 0, 1, 2, UnitPixel), Ok);
    }
    EXPECT_EQ(dib.Argb(3, 4), 0xFFFFFFFFu);
    EXPECT_EQ(dib.Argb(3, 5), 0xFF000000u);
    EXPECT_EQ(dib.Argb(4, 4), 0xFF808080u);
    EXPECT_EQ(dib.Argb(2, 4), 0xFF808080u);
}

TEST_F(GdiPlusTest, DrawStringWithTranslucentShadowBrush) {
    Bitmap canvas(120, 40, PixelFormat32bppARGB);
    Graphics g(&canvas);
    g.Clear(Color(255, 255, 255, 255));
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    FontFamily family(L"微软雅黑");
    Font font(&family, 20, FontStyleBold, UnitPixel);
    ASSERT_EQ(font.GetLastStatus(), Ok);
    SolidBrush shadow(Color(125, 0, 0, 0));
    SolidBrush text(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawString(L"图纸", -1, &font, RectF(0, 0, 60, 40), nullptr, &shadow), Ok);
    ASSERT_EQ(g.DrawString(L"图纸", -1, &font, RectF(60, 0, 60, 40), nullptr, &text), Ok);
    auto darkest = [&](int x0, int x1) {
        int d = 255;
        for (int y = 0; y < 40; ++y) {
            for (int x = x0; x < x1; ++x) {
                Color c;
                canvas.GetPixel(x, y, &c);
                d = std::min<int>(d, c.GetR());
            }
        }
        return d;
    };
    // White under 125/255 of black: 255 * 130 / 255.
    EXPECT_NEAR(darkest(0, 60), 130, 3);
    EXPECT_LT(darkest(60, 120), 10);
    RectF bounds;
    ASSERT_EQ(g.MeasureString(L"图纸", -1, &font, RectF(0, 0, 0, 0), nullptr, &bounds), Ok);
    EXPECT_NEAR(bounds.Width, 40, 2);
    FontFamily none(L"");
    EXPECT_EQ(none.GetLastStatus(), FontFamilyNotFound);
    Font bad(&none, 12, FontStyleRegular, UnitPixel);
    EXPECT_NE(g.DrawString(L"x", 1, &bad, RectF(0, 0, 10, 10), nullptr, &text), Ok);
}

TEST_F(GdiPlusTest, LockBitsConvertsAndWritesBack) {
    Bitmap bmp(3, 2, PixelFormat32bppARGB);
    bmp.SetPixel(1, 1, Color(128, 200, 100, 50));
    BitmapData data;
    Rect r(1, 1, 2, 1);
    ASSERT_EQ(bmp.LockBits(&r, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
    EXPECT_EQ(bmp.LockBits(&r, ImageLockModeRead, PixelFormat32bppPARGB, &data), WrongState);
    auto* px = static_cast<std::uint32_t*>(data.Scan0);
    EXPECT_EQ(px[0], 0x80643219u);  // 200, 100, 50 scaled by 128/255
    px[1] = 0xFF0000FF;
    ASSERT_EQ(bmp.UnlockBits(&data), Ok);
    Color c;
    bmp.GetPixel(2, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    Rect outside(2, 1, 2, 1);
    EXPECT_EQ(bmp.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

}  // namespace
}  // namespace np::gdi::test
