// Skin bitmaps: scale variants and their names, cut and tile rectangles, drawing rules checked by
// pixels, and the decoder's formats.
#include <filesystem>
#include <fstream>

#include "platform/gdi/ImageCodec.h"
#include "ui/draw/SDImage.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/PackageWriter.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

class SDImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-image-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        m_skin = m_dir / "skin";
        fs::create_directories(m_skin / "img");
        // Must come before the first Load, since the paths in the tests are looked up in the
        // source opened here.
        GetSkinFileManager()->Source().Open(m_skin.wstring());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        UiTest::TearDown();
    }
    // A w x h PNG of one opaque colour (0xRRGGBB), or of a function of the pixel.
    void WritePng(const std::string& name, int w, int h, std::function<std::uint32_t(int, int)> colour) {
        std::vector<std::uint32_t> px(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The alpha byte is forced to opaque, so the colour functions return only the red,
                // green and blue part.
                px[static_cast<size_t>(y * w + x)] = 0xFF000000u | colour(x, y);
            }
        }
        std::vector<std::uint8_t> png;
        // A failed ASSERT leaves only this helper, and the test goes on; its later checks then
        // fail for want of the file.
        ASSERT_TRUE(np::gdi::EncodePng(px.data(), w, h, w, false, png));
        std::ofstream(m_skin / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void SetScale(int percent) {
        // Both fields are written each time, so a test can move from 150 back to 100 and have
        // scaling switched off again.
        GetDpiScale()->enabled = percent != 100;
        GetDpiScale()->percent = percent;
    }
    // Builds an image the way a skin would, from text properties alone. The result of
    // SetProperties is not checked, so a missing file also yields an object that the test can
    // examine.
    XPtr<CSDImage> Load(const std::map<std::string, std::wstring>& props) {
        XPtr<CSDImage> image(new CSDImage());
        PropertyMap map;
        for (auto& [k, v] : props) {
            map[k].Text = v;
        }
        image->SetProperties(&map);
        return image;
    }
    fs::path m_dir, m_skin;
};

// A white 40 x 30 canvas to draw into, read back as 0xRRGGBB.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    std::uint32_t* bits = nullptr;
    Canvas() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 40;
        // The negative height makes the rows run top-down, so that At can find a pixel at y * 40 +
        // x without flipping.
        info.bmiHeader.biHeight = -30;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 40, 30};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~Canvas() {
        // The old bitmap is selected back first, as GDI does not delete one that is still in use
        // by a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::uint32_t At(int x, int y) const {
        // Drawing may still be queued in GDI when the test reads the memory directly. The alpha is
        // masked off because the checks compare colours only. Coordinates must stay inside 40 x
        // 30.
        GdiFlush();
        return bits[y * 40 + x] & 0xFFFFFF;
    }
};

TEST(ScaleVariants, NamesTakeThePercentBeforeTheExtension) {
    EXPECT_EQ(ScaleVariantName(L"\\common\\window_shadow.png", 150), L"\\common\\window_shadow@150.png");
    EXPECT_EQ(ScaleVariantName(L"\\skin.v2\\icons\\open.png", 200), L"\\skin.v2\\icons\\open@200.png")
        << "a dot in a folder name is left alone";
    // The only dot belongs to a folder, so the name counts as having no extension and the percent
    // goes at the end.
    EXPECT_EQ(ScaleVariantName(L"\\a.b\\noext", 125), L"\\a.b\\noext@125");
    // Only the last dot starts the extension.
    EXPECT_EQ(ScaleVariantName(L"\\x.tar.png", 150), L"\\x.tar@150.png");
}

TEST_F(SDImageTest, TheVariantForTheScaleIsLoadedWhenItExists) {
    WritePng("img/a.png", 10, 10, [](int, int) { return 0xFF0000u; });
    WritePng("img/a@150.png", 15, 15, [](int, int) { return 0x00FF00u; });
    WritePng("img/b.png", 10, 10, [](int, int) { return 0xFF0000u; });
    WritePng("img/b@125.png", 12, 12, [](int, int) { return 0x0000FFu; });
    // Set before loading, because the variant is chosen while the file is read.
    SetScale(150);
    // The cut is given in the plain image's pixels: 10 at 150 percent becomes 15, the width of the
    // variant.
    auto a = Load({{"File", L"\\img\\a.png"}, {"CutRect", L"0,0,10,10"}});
    EXPECT_EQ(a->GetImagePercent(), 150);
    EXPECT_TRUE(a->HasSize());
    EXPECT_TRUE(a->IsScaled());
    EXPECT_EQ(a->GetFile(), L"\\img\\a@150.png");
    EXPECT_EQ(a->GetCutRect().right, 15) << "the cut follows the variant";
    EXPECT_EQ(a->GetSize().cx, 15);
    // For b there is no variant at 150, so the smaller one for 125 is taken in preference to the
    // plain file.
    auto b = Load({{"File", L"\\img\\b.png"}});
    EXPECT_EQ(b->GetImagePercent(), 125);
    // Type 2 is the nine-part grid; its image stays at 100 although a variant for 150 exists.
    auto grid = Load({{"DrawType", L"2"}, {"File", L"\\img\\a.png"}});
    EXPECT_EQ(grid->GetImagePercent(), 100) << "only natural-size images look for variants";
    EXPECT_EQ(grid->GetSize().cx, 10);
    SetScale(100);
    // The tile rectangle is given with its larger corner first. It comes back in order, with 10 as
    // right and 5 as bottom. An offset of one number sets x and leaves y at 0.
    auto plain =
        Load({{"File", L"\\img\\a.png"}, {"Scale", L"True"}, {"TileRect", L"10,5,4,2"}, {"Offset", L"3"}});
    EXPECT_EQ(plain->GetImagePercent(), 100);
    EXPECT_FALSE(plain->HasSize());
    EXPECT_FALSE(plain->IsScaled()) << "only \"true\"";
    RECT t = plain->GetTileRect();
    EXPECT_EQ(t.right, 10);
    EXPECT_EQ(t.bottom, 5);
    EXPECT_EQ(plain->GetOffset().x, 3);
    EXPECT_EQ(plain->GetOffset().y, 0);
    // A missing file leaves an image without bitmap and with size 0; only the direct LoadFile call
    // below shows the error code.
    auto missing = Load({{"File", L"\\img\\none.png"}});
    EXPECT_EQ(missing->GetBitmap(), nullptr);
    EXPECT_EQ(missing->GetSize().cx, 0);
    EXPECT_EQ(missing->LoadFile(L"\\img\\none.png", false, true, true), E_INVALIDARG);
}

TEST_F(SDImageTest, TilesCentresAndNothingForUnknownTypes) {
    // Red on the left half and blue on the right, so a pixel shows which column of the tile it
    // came from.
    WritePng("img/t.png", 10, 10, [](int x, int) { return x < 5 ? 0xFF0000u : 0x0000FFu; });
    auto tile = Load({{"DrawType", L"5"}, {"File", L"\\img\\t.png"}});
    Canvas c;
    // The tiles start at x = 0, 10 and 20 and at y = 0 and 10. Pixel (22,12) is column 2 of the
    // third tile, hence red, and x = 25 is already outside the rectangle.
    tile->Draw(c.dc, RECT{0, 0, 25, 15});
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    EXPECT_EQ(c.At(7, 2), 0x0000FFu);
    EXPECT_EQ(c.At(22, 12), 0xFF0000u) << "the last tile is 5 wide and 5 high";
    EXPECT_EQ(c.At(25, 12), 0xFFFFFFu);
    EXPECT_EQ(c.At(22, 15), 0xFFFFFFu);

    Canvas d;
    auto centre = Load({{"DrawType", L"6"}, {"File", L"\\img\\t.png"}, {"Offset", L"1,1"}});
    // The image starts at 3 and ends at 12 in both directions. Pixel (12,12) is therefore the last
    // one of the image and blue, while (2,2) and (13,13) keep the canvas white.
    centre->Draw(d.dc, RECT{0, 0, 15, 15});
    EXPECT_EQ(d.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(d.At(3, 3), 0xFF0000u) << "((15 - 10) / 2 + 1)";
    EXPECT_EQ(d.At(12, 12), 0x0000FFu);
    EXPECT_EQ(d.At(13, 13), 0xFFFFFFu);

    // For these types the image loads but draws nothing, so the canvas stays white.
    for (const wchar_t* type : {L"13", L"-1", L"8"}) {
        Canvas e;
        auto none = Load({{"DrawType", type}, {"File", L"\\img\\t.png"}});
        none->Draw(e.dc, RECT{0, 0, 40, 30});
        EXPECT_EQ(e.At(1, 1), 0xFFFFFFu) << type;
    }
}

TEST_F(SDImageTest, NineGridKeepsCornersAndStretchesTheRest) {
    // 6 x 6: a 2-pixel red frame around a green centre, the top-left pixel black.
    WritePng("img/g.png", 6, 6, [](int x, int y) {
        if (x == 0 && y == 0) {
            return 0x000000u;
        }
        return (x < 2 || x >= 4 || y < 2 || y >= 4) ? 0xFF0000u : 0x00FF00u;
    });
    // The tile rectangle holds the edges of the middle part: from 2 to 4 in a 6 x 6 image leaves a
    // border of 2 pixels on each side.
    auto grid = Load({{"DrawType", L"2"}, {"File", L"\\img\\g.png"}, {"TileRect", L"2,2,4,4"}});
    Canvas c;
    // At 30 x 20 the right border covers columns 28 and 29 and the bottom one rows 18 and 19; all
    // between is stretched.
    grid->Draw(c.dc, RECT{0, 0, 30, 20});
    EXPECT_EQ(c.At(0, 0), 0x000000u) << "corner at natural size";
    EXPECT_EQ(c.At(1, 1), 0xFF0000u);
    EXPECT_EQ(c.At(15, 10), 0x00FF00u) << "centre stretched";
    EXPECT_EQ(c.At(15, 1), 0xFF0000u) << "top edge";
    EXPECT_EQ(c.At(29, 19), 0xFF0000u);
    EXPECT_EQ(c.At(29, 10), 0xFF0000u) << "right edge";

    // Into a destination smaller than two corners: clipped, no middle.
    Canvas s;
    // Two corners need 2 + 2 = 4 pixels and only 3 are there. The check at (3,3) makes sure that
    // nothing spills over the edge.
    grid->Draw(s.dc, RECT{0, 0, 3, 3});
    EXPECT_EQ(s.At(0, 0), 0x000000u);
    EXPECT_EQ(s.At(3, 3), 0xFFFFFFu);

    // Fit keeps the proportions, centred.
    Canvas f;
    auto fit = Load({{"DrawType", L"9"}, {"File", L"\\img\\g.png"}});
    // The square image fits as 20 x 20 and is centred at x = 10 to 29. So x = 5 stays white, and x
    // = 20 shows the green middle.
    fit->Draw(f.dc, RECT{0, 0, 40, 20});
    EXPECT_EQ(f.At(5, 10), 0xFFFFFFu);
    EXPECT_EQ(f.At(20, 10), 0x00FF00u);
}

TEST_F(SDImageTest, ThreePartRulesKeepTheCapsAndStretchTheMiddle) {
    // Two pixels each of red, green and blue: first cap, middle and last cap. The same function
    // serves the wide and the tall image.
    auto band = [](int i) { return i < 2 ? 0xFF0000u : (i < 4 ? 0x00FF00u : 0x0000FFu); };
    WritePng("img/h.png", 6, 2, [&](int x, int) { return band(x); });
    WritePng("img/v.png", 2, 6, [&](int, int y) { return band(y); });
    struct Case {
        const char* what;
        const wchar_t* file;
        const wchar_t* type;
        const wchar_t* tile;
        RECT dst;
        std::vector<std::pair<POINT, std::uint32_t>> expect;
    };
    // With the middle from 2 to 4 and a target 20 long, the caps keep pixels 0 to 1 and 18 to 19,
    // and the green middle grows from 2 pixels to 16. The points lie on both sides of each border,
    // and position 20 checks the end of the target. In the first two cases the target is also
    // thicker than the image, so the caps must fill that direction as well.
    const Case cases[] = {
        {"horizontal",
         L"\\img\\h.png",
         L"3",
         L"2,0,4,0",
         {0, 0, 20, 4},
         {{{0, 1}, 0xFF0000u},
          {{1, 3}, 0xFF0000u},
          {{2, 1}, 0x00FF00u},
          {{17, 2}, 0x00FF00u},
          {{18, 1}, 0x0000FFu},
          {{19, 3}, 0x0000FFu},
          {{20, 1}, 0xFFFFFFu}}},
        {"vertical",
         L"\\img\\v.png",
         L"4",
         L"0,2,0,4",
         {0, 0, 4, 20},
         {{{1, 0}, 0xFF0000u},
          {{3, 1}, 0xFF0000u},
          {{1, 2}, 0x00FF00u},
          {{2, 17}, 0x00FF00u},
          {{1, 18}, 0x0000FFu},
          {{3, 19}, 0x0000FFu},
          {{1, 20}, 0xFFFFFFu}}},
        {"adaptive, wider only",
         L"\\img\\h.png",
         L"11",
         L"2,0,4,0",
         {0, 0, 20, 2},
         {{{1, 1}, 0xFF0000u}, {{10, 0}, 0x00FF00u}, {{19, 1}, 0x0000FFu}}},
    };
    for (const Case& c : cases) {
        // A new canvas for each case, so no pixel of an earlier one can satisfy a check.
        Canvas canvas;
        auto image = Load({{"DrawType", c.type}, {"File", c.file}, {"TileRect", c.tile}});
        image->Draw(canvas.dc, c.dst);
        for (auto& [pt, colour] : c.expect) {
            EXPECT_EQ(canvas.At(pt.x, pt.y), colour) << c.what << " at " << pt.x << "," << pt.y;
        }
    }
}

TEST_F(SDImageTest, RotationByNothingDrawsTheImageUnchanged) {
    // A single blue pixel in the last corner shows up a mirrored, shifted or resized result.
    WritePng("img/r.png", 4, 3, [](int x, int y) { return x == 3 && y == 2 ? 0x0000FFu : 0xFF0000u; });
    auto image = Load({{"File", L"\\img\\r.png"}});
    XPtr<CSDImage> empty(new CSDImage());
    // Without a bitmap there is nothing to rotate, and the call reports failure.
    EXPECT_EQ(empty->Rotate3D(0, 0, 0), E_FAIL);
    ASSERT_EQ(image->Rotate3D(0, 0, 0), S_OK);
    Canvas c;
    image->Draw(c.dc, RECT{0, 0, 40, 30});
    EXPECT_EQ(c.At(0, 0), 0xFF0000u);
    EXPECT_EQ(c.At(3, 2), 0x0000FFu);
    // The column just past the image stays white, so the rotated bitmap has not grown.
    EXPECT_EQ(c.At(4, 2), 0xFFFFFFu);
}

TEST(ImageDecoder, KnowsFormatsByTheirFirstTwoBytes) {
    // Each pair holds the first bytes of a file and the expected kind. Kind 0 stands for formats
    // that are not recognised and for input shorter than two bytes.
    const std::pair<std::vector<std::uint8_t>, int> cases[] = {
        {{'B', 'M', 0}, 2},  {{0x89, 'P', 'N'}, 3},     {{0xFF, 0xD8, 0xFF}, 4}, {{'G', 'I', 'F'}, 5},
        {{'I', 'I', 42}, 0}, {{'R', 'I', 'F', 'F'}, 0}, {{0, 0, 1, 0}, 0},       {{'B'}, 0},
    };
    for (auto& [bytes, kind] : cases) {
        EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), kind);
    }
    // A null pointer gives 0 even with a length that claims data.
    EXPECT_EQ(DetectImageFormat(nullptr, 5), 0);
    const std::vector<std::uint8_t> png = PackageWriter::TinyPng();
    HBITMAP b = DecodeImageBytes(png.data(), png.size());
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObjectW(b, sizeof(bm), &bm);
    // The decoded bitmap has 32 bits per pixel.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(b);
    // Starts with the same bytes that were given kind 0 above, and the decoder returns no bitmap
    // for it.
    const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    EXPECT_EQ(DecodeImageBytes(tiff, sizeof tiff), nullptr);
}

}  // namespace
}  // namespace np::ui::testing
