/*
 * Gives text, font, pen and image objects skin properties or direct field values, then reads back
 * fields, GDI handles or pixels. Drawing goes into a Surface, whose memory the tests read
 * directly, so colour and alpha can be compared exactly. GDI may still hold queued drawing at that
 * moment, which is why a GdiFlush comes between a Draw and the first read. Tests of scaled sizes
 * set the DPI scale before they create the objects.
 */
#include "ui/draw/XText.h"

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"
#include "ui/core/XFrame.h"
#include "ui/draw/SDImage.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::UiTest;

// A 32-bit bottom-up surface selected into a memory DC, with its pixels in memory order.
struct Surface {
    Surface(int w, int h) : width(w), height(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateArgbBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        // For a DIB section GetObjectW fills in the address of the pixels. That memory belongs to
        // the bitmap, so bits is valid only until the bitmap is deleted.
        DIBSECTION dib{};
        GetObjectW(bitmap, sizeof(dib), &dib);
        bits = static_cast<std::uint32_t*>(dib.dsBm.bmBits);
    }
    ~Surface() {
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Pixel at device row y (the bitmap's rows run bottom-up).
    std::uint32_t& At(int x, int y) { return bits[static_cast<size_t>(height - 1 - y) * width + x]; }
    void FillRows(int top, int bottom, std::uint32_t value) {
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < width; ++x) {
                At(x, y) = value;
            }
        }
    }
    // Counts the pixels whose top byte equals alpha. The right and bottom edges are exclusive, and
    // r must lie inside the surface because At does no range check.
    int CountAlpha(RECT r, std::uint32_t alpha) {
        GdiFlush();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += (At(x, y) >> 24) == alpha;
            }
        }
        return n;
    }
    int width;
    int height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    std::uint32_t* bits;
};

using XTextTest = UiTest;

TEST_F(XTextTest, PropertiesFollowTheValueRules) {
    struct Case {
        const char* key;
        const wchar_t* value;
        COLORREF color;
        BOOL alpha;
    };
    // 300 is 256 + 44, so a colour part keeps its low byte, and a missing third part counts as 0.
    // The flag is compared with case, so True leaves it FALSE.
    const Case cases[] = {
        {"Color", L"300,0,0", RGB(44, 0, 0), FALSE},
        {"Color", L"255,128", RGB(255, 128, 0), FALSE},
        {"SurportAlpha", L"True", 0, FALSE},
        {"SurportAlpha", L"true", 0, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        XPtr<CXText> text(new CXText());
        PropertyMap map;
        map[c.key].Text = c.value;
        ASSERT_EQ(text->SetProperties(&map), S_OK);
        EXPECT_EQ(text->Color, c.color);
        EXPECT_EQ(text->SurportAlpha, c.alpha);
    }
    XPtr<CXText> text(new CXText());
    EXPECT_EQ(text->SetProperties(nullptr), E_FAIL);
    EXPECT_EQ(text->Format, 34848u);
}

TEST_F(XTextTest, FontPropertiesShapeTheHandleAndDropTheCache) {
    *GetDpiScale() = TDpiScale{150, true};
    XPtr<CXFont> font(new CXFont());
    EXPECT_EQ(font->Size, -18);
    PropertyMap map;
    // LOGFONTW holds 32 characters of face name with the terminator, so 31 of the 40 must remain.
    map["FontName"].Text = std::wstring(40, L'x');
    map["Size"].Text = L"-14";
    map["Bold"].Text = L"true";
    font->SetProperties(&map);
    HFONT first = font->GetHFont();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(font->GetHFont(), first);
    LOGFONTW lf{};
    GetObjectW(first, sizeof(lf), &lf);
    // At 150 percent, -14 becomes -14 * 1.5 = -21.
    EXPECT_EQ(lf.lfHeight, -21);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(31, L'x'));

    // A text's own "Size" and "Bold" change the font it holds.
    XPtr<CXText> text(new CXText());
    PropertyMap textMap;
    textMap["Font"].Object = font.p;
    textMap["Size"].Text = L"-10";
    textMap["Bold"].Text = L"false";
    text->SetProperties(&textMap);
    EXPECT_EQ(text->Font.p, font.p);
    EXPECT_EQ(font->Size, -15);
    // The cached handle was made for -21 and bold. Only a handle built anew after the change can
    // report -15 and 400.
    GetObjectW(font->GetHFont(), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, 400);

    // An object that is no font leaves the text without one; it still draws with the default font.
    PropertyMap noFont;
    noFont["Font"].Object = text.p;
    text->SetProperties(&noFont);
    EXPECT_EQ(text->Font.p, nullptr);
    EXPECT_NE(GetDefaultUIFont(), nullptr);
}

TEST_F(XTextTest, AlphaRepairKeepsDrawnTextAsOpaqueAsTheSurfaceBelowIt) {
    // Top half transparent, bottom half at alpha 200: text drawn into the bottom half must end at 200
    // where the drawing cleared the alpha, which only holds when the rows are addressed as they lie.
    Surface s(120, 40);
    s.FillRows(0, 20, 0x00000000u);
    s.FillRows(20, 40, 0xC8FFFFFFu);
    XPtr<CXText> text(new CXText());
    text->Text = L"MMMM WWWW";
    text->Format = DT_SINGLELINE | DT_LEFT | DT_TOP;
    const RECT band{0, 20, 120, 40};

    // A control run without FixAlpha. It proves that GDI text really sets alpha to 0 on this
    // surface; without that, the zero counts below would hold even if nothing were repaired.
    XPtr<CXText> plain(new CXText());
    plain->Text = text->Text;
    plain->Format = text->Format;
    plain->Draw(s.dc, band);
    ASSERT_GT(s.CountAlpha(band, 0), 0) << "plain drawing clears the alpha it touches";

    s.FillRows(20, 40, 0xC8FFFFFFu);
    text->FixAlpha = TRUE;
    text->Draw(s.dc, band);
    EXPECT_EQ(s.CountAlpha(band, 0), 0);
    // A repair that took the rows in the wrong order would change this half instead.
    EXPECT_EQ(s.CountAlpha(RECT{0, 0, 120, 20}, 0), 120 * 20) << "the transparent half is untouched";
    // A rectangle reaching past the bitmap is repaired only where the bitmap is.
    text->Draw(s.dc, RECT{-50, 30, 300, 90});
    EXPECT_EQ(s.CountAlpha(band, 0), 0);
    // Drawn through the DC's origin (a window painting only its changed part into a bitmap of that
    // part, at client coordinates): the repair follows the text to where it lands in the bitmap.
    s.FillRows(20, 40, 0xC8FFFFFFu);
    // Device position is logical position plus this origin: 300 - 300 = 0 and 520 - 500 = 20, so
    // the rectangle lands exactly on band.
    SetViewportOrgEx(s.dc, -300, -500, nullptr);
    text->Draw(s.dc, RECT{300, 520, 420, 540});
    SetViewportOrgEx(s.dc, 0, 0, nullptr);
    EXPECT_EQ(s.CountAlpha(band, 0), 0);
    EXPECT_EQ(s.CountAlpha(RECT{0, 0, 120, 20}, 0), 120 * 20);
}

TEST_F(XTextTest, AlphaSafeModeMakesTextOpaqueAndLeavesTheRestTransparent) {
    Surface s(100, 30);
    XPtr<CXText> text(new CXText());
    text->Text = L"图纸 DWG";
    text->Color = RGB(255, 255, 255);
    text->SurportAlpha = TRUE;
    const RECT all{0, 0, 100, 30};
    text->Draw(s.dc, all);
    const int opaque = s.CountAlpha(all, 255);
    EXPECT_GT(opaque, 0);
    const int clear = s.CountAlpha(all, 0);
    EXPECT_GT(clear, 100 * 30 / 2);
    // Untouched pixels are fully transparent black, not the light fill the text was drawn on.
    int black = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            black += s.At(x, y) == 0u;
        }
    }
    // A pixel that is 0 as a whole also has alpha 0, so black can never exceed clear. Equal counts
    // mean that no pixel with alpha 0 carries leftover colour.
    EXPECT_EQ(black, clear);
}

TEST_F(XTextTest, CalcTextSizeGrowsWithTheText) {
    XPtr<CXText> text(new CXText());
    text->Text = L"打开";
    const SIZE shortSize = text->CalcTextSize();
    text->Text = L"打开图纸文件";
    const SIZE longSize = text->CalcTextSize();
    EXPECT_GT(shortSize.cx, 0);
    EXPECT_GT(longSize.cx, shortSize.cx);
    EXPECT_EQ(longSize.cy, shortSize.cy);
    text->GdiPlusShadow = TRUE;
    // Turning the shadow on adds a fixed 10 to the measured width.
    EXPECT_EQ(text->CalcTextSize().cx, longSize.cx + 10);
}

TEST_F(XTextTest, PenWidthIsScaledAndOutlinesOnly) {
    *GetDpiScale() = TDpiScale{150, true};
    XPtr<CXPen> pen(new CXPen());
    PropertyMap map;
    map["Width"].Text = L"2";
    pen->SetProperties(&map);
    // 2 * 1.5 is exactly 3, while 3 * 1.5 = 4.5 below is rounded up to 5. The second call also
    // shows that the scale applies to the property's value and not to the width already stored.
    EXPECT_EQ(pen->Width, 3);
    map["Width"].Text = L"3";
    pen->SetProperties(&map);
    EXPECT_EQ(pen->Width, 5);

    *GetDpiScale() = TDpiScale{};
    Surface s(20, 20);
    XPtr<CXPen> thin(new CXPen());
    thin->Color = RGB(255, 0, 0);
    thin->Draw(s.dc, RECT{2, 2, 18, 18});
    GdiFlush();
    // COLORREF keeps red in the low byte, but the pixel in memory is 0xAARRGGBB, so red reads as
    // 0xFF0000. The mask drops the alpha, which is not tested here. Column 2 is the left edge of
    // the rectangle.
    EXPECT_EQ(s.At(2, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s.At(10, 10) & 0xFFFFFF, 0u) << "the inside is not filled";
    CXBrush* asBrush = nullptr;
    EXPECT_EQ(thin->QueryInterface(IID_CXBrush, reinterpret_cast<void**>(&asBrush)), S_OK);
    asBrush->Release();
}

TEST_F(XTextTest, DigitStripCellIsATenthOfTheImage) {
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateArgbBitmap(screen, 95, 12);
    ReleaseDC(nullptr, screen);
    XPtr<CSDImage> image(new CSDImage());
    image->SetBitmap(strip);
    XPtr<CXImgNum> num(new CXImgNum());
    PropertyMap map;
    map["Image"].Object = image.p;
    num->SetProperties(&map);
    ASSERT_EQ(num->Image.p, static_cast<CXDraw*>(image.p));
    // 95 / 10 is 9 in whole numbers; the remainder is dropped.
    EXPECT_EQ(num->GetSize().cx, 9);
    EXPECT_EQ(num->GetSize().cy, 12);
    num->Image = nullptr;
    EXPECT_EQ(num->GetSize().cx, 0);
}

// A strip of ten opaque digit cells, 10 x 8 each, cell i filled with the grey 20 * (i + 1).
HBITMAP MakeDigitStrip() {
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateArgbBitmap(screen, 100, 8);
    ReleaseDC(nullptr, screen);
    DIBSECTION dib{};
    GetObjectW(strip, sizeof(dib), &dib);
    auto* pixels = static_cast<std::uint32_t*>(dib.dsBm.bmBits);
    for (int i = 0; i < 100 * 8; ++i) {
        // i % 100 is the column and dividing by 10 gives the cell: column 34 is in cell 3 and gets
        // 20 * 4 = 80. Cell 0 gets 20 and not 0, so a drawn digit 0 differs from a cleared
        // surface. All rows are alike, so the bottom-up order does not matter.
        const std::uint32_t grey = 20u * static_cast<std::uint32_t>(i % 100 / 10 + 1);
        pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
    return strip;
}

TEST_F(XTextTest, NumberDrawsOnlyItsDigitCell) {
    *GetDpiScale() = TDpiScale{};
    XPtr<CSDImage> image(new CSDImage());
    image->SetBitmap(MakeDigitStrip());
    XPtr<CXImgNum> num(new CXImgNum());
    PropertyMap map;
    map["Image"].Object = image.p;
    ASSERT_EQ(num->SetProperties(&map), S_OK);
    // The order jumps back and forth and takes in both ends of the strip, so a cell counted from
    // the previous one instead of from the strip would show.
    for (int digit : {3, 0, 9, 7}) {
        SCOPED_TRACE(digit);
        num->SetNum(digit);
        EXPECT_EQ(num->GetSize().cx, 10) << "the cell stays a tenth of the whole strip";
        EXPECT_EQ(image->GetSize().cx, 100);
        Surface s(40, 12);
        s.FillRows(0, 12, 0);
        num->Draw(s.dc, RECT{0, 0, 40, 12});
        GdiFlush();
        const std::uint32_t grey = 20u * static_cast<std::uint32_t>(digit + 1);
        EXPECT_EQ(s.At(0, 0) & 0xFFFFFF, grey << 16 | grey << 8 | grey);
        EXPECT_EQ(s.At(9, 7) & 0xFFFFFF, grey << 16 | grey << 8 | grey);
        EXPECT_EQ(s.At(10, 0), 0u) << "nothing of the next digits";
        EXPECT_EQ(s.At(39, 0), 0u);
        EXPECT_EQ(s.At(0, 8), 0u) << "the cell keeps its own height";
    }
    num->SetNum(10);
    EXPECT_EQ(image->GetSourceRect().left, 70) << "a value outside 0..9 leaves the image as it is";
}

TEST_F(XTextTest, NumberFromSkinPropertiesShowsItsDigitOfTheNewImage) {
    *GetDpiScale() = TDpiScale{};
    XPtr<CSDImage> image(new CSDImage());
    image->SetBitmap(MakeDigitStrip());
    XPtr<CXImgNum> num(new CXImgNum());
    PropertyMap map;
    map["Num"].Text = L"4";
    map["Image"].Object = image.p;
    ASSERT_EQ(num->SetProperties(&map), S_OK);
    EXPECT_EQ(num->Num, 4);
    // Digit 4 covers columns 40 to 50, right edge exclusive. Both values come from one map, so the
    // digit has to reach the image whichever property is applied first.
    const RECT cell = image->GetSourceRect();
    EXPECT_EQ(cell.left, 40);
    EXPECT_EQ(cell.right, 50);
    EXPECT_EQ(cell.bottom, 8);
}

TEST_F(XTextTest, SourceRectIsCountedInsideTheCutRectAndKeptInIt) {
    *GetDpiScale() = TDpiScale{};
    XPtr<CSDImage> image(new CSDImage());
    image->SetBitmap(MakeDigitStrip());
    RECT cut{20, 0, 60, 8};  // digits 2 to 5
    image->SetCutRect(cut, false);
    struct Case {
        RECT source;
        int firstGreyDigit;  // -1: nothing drawn
        int width;
    };
    // Source columns count from the left edge of the cut, at 20. 10 to 20 becomes 30 to 40, digit
    // 3; 30 to 50 becomes 50 to 70 and is cut at 60, digit 5; 40 to 50 starts at 60, where the cut
    // ends.
    const Case cases[] = {
        {{10, 0, 20, 8}, 3, 10},  // the second cell of the cut part
        {{30, 0, 50, 8}, 5, 10},  // reaching past the cut part: clipped to it
        {{40, 0, 50, 8}, -1, 0},  // wholly outside the cut part
        {{0, 0, 0, 0}, 2, 40},    // empty: the whole cut part again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.left);
        // The image is shared by all rows, so the last one also shows that an empty rectangle
        // undoes the earlier ones.
        image->SetSourceRect(c.source);
        Surface s(60, 10);
        s.FillRows(0, 10, 0);
        image->Draw(s.dc, RECT{0, 0, 60, 10});
        GdiFlush();
        if (c.firstGreyDigit < 0) {
            EXPECT_EQ(s.At(0, 0), 0u);
            // Leaves before the width checks, because a width of 0 would make them read column -1.
            continue;
        }
        const std::uint32_t grey = 20u * static_cast<std::uint32_t>(c.firstGreyDigit + 1);
        EXPECT_EQ(s.At(0, 0) & 0xFFFFFF, grey << 16 | grey << 8 | grey);
        EXPECT_NE(s.At(c.width - 1, 0), 0u);
        EXPECT_EQ(s.At(c.width, 0), 0u);
    }
}

}  // namespace
