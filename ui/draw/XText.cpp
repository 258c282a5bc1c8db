/*
 * Draws strings, rectangle outlines and digits cut from an image strip with GDI, and makes the
 * fonts and pens this takes. Elements take their settings from a property map, and what was
 * derived from an old setting is dropped or refreshed: font and pen handles are made again at
 * their next use, while a digit's source rectangle is set at once. CXText::Draw prepares the DC,
 * chooses one of four ways to draw and then restores the DC, using a handle that CXFont goes on
 * owning. The four classes are registered by name during static initialisation.
 */
#include "ui/draw/XText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/PropertyMap.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"

namespace {

using np::ui::FindProperty;
using np::ui::ParseBool;
using np::ui::ParseColor;
using np::ui::ParseInt;

// The element answers its own id and the drawable id with a reference, the raw-object id without.
template <class T>
HRESULT AnswerIds(T* self, REFIID own, REFIID drawable, REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    // An all-zero drawable id means the class has none; the extra test keeps a query for the zero
    // id from matching it. Callers read the result back as their own type through a void pointer,
    // so CXElement has to stay the first base of these classes.
    if (iid == own || (drawable != GUID{} && iid == drawable)) {
        *object = static_cast<CXElement*>(self);
        self->AddRef();
        return S_OK;
    }
    // Nothing is counted here, so the caller must not Release this pointer.
    if (iid == IID_XElementObject) {
        *object = static_cast<CXElement*>(self);
        return S_OK;
    }
    *object = nullptr;
    return E_FAIL;
}

void CopyFaceName(LOGFONTW& lf, const std::wstring& name) {
    // One place is kept for the terminator: with LF_FACESIZE at 32, a name of 40 characters is cut
    // to 31. The zero fill below then terminates names of every length.
    const size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
    std::copy_n(name.begin(), n, lf.lfFaceName);
}

// Supplies the fields the callers do not set themselves, such as character set and quality; they
// overwrite height, weight and face on top of it.
LOGFONTW StockGuiFont() {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf;
}

}  // namespace

std::wstring DefaultUIFontName() {
    return IsWindows6xOrLater(0) ? L"微软雅黑" : L"宋体";
}

HFONT GetDefaultUIFont() {
    // The lambda runs once, on the first call, and each later call returns the same shared handle.
    // Callers must not delete it, since CXText::Draw falls back on it whenever it has no font of
    // its own.
    static HFONT font = [] {
        LOGFONTW lf = StockGuiFont();
        lf.lfHeight = -GetDpiScale()->ScaleValue(12);
        lf.lfWeight = FW_NORMAL;
        CopyFaceName(lf, DefaultUIFontName());
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// ---------------------------------------------------------------------------------------------

CXFont::CXFont() : FontName(DefaultUIFontName()), Size(GetDpiScale()->ScaleValue(-12)) {}

CXFont::~CXFont() {
    DropHandle();
}

HRESULT CXFont::QueryInterface(REFIID iid, void** object) {
    return AnswerIds(this, IID_CXFont, GUID{}, iid, object);
}

// Invalidates the handle handed out by GetHFont, so nobody may keep that handle across a property
// change. Calling it with no handle is harmless, and the next GetHFont builds a new one.
void CXFont::DropHandle() {
    if (m_font) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
}

HRESULT CXFont::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    // Only the keys present in the map change anything; the other members keep their values. A key
    // drops the handle even if its value is the same as before.
    if (const PropertyValue* v = FindProperty(*map, "FontName")) {
        FontName = v->Text;
        DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "Size")) {
        Size = m_scale->ScaleValue(ParseInt(v->Text));
        DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "Bold")) {
        Bold = ParseBool(v->Text);
        DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "Underline")) {
        Underline = ParseBool(v->Text);
        DropHandle();
    }
    return CXElement::SetProperties(map);
}

HFONT CXFont::GetHFont() {
    if (m_font) {
        return m_font;
    }
    LOGFONTW lf = StockGuiFont();
    lf.lfHeight = Size;
    // Where the version check fails, a positive size is lowered by 5, so 20 becomes 15. Zero and
    // negative sizes, the constructor's default among them, pass through unchanged.
    if (!IsWindows6xOrLater(0) && Size >= 1) {
        lf.lfHeight = Size - 5;
    }
    // BoldWeight and Italic have no key in SetProperties. Code that sets them directly must call
    // DropHandle, or the cached font stays as it was.
    lf.lfWeight = Bold ? BoldWeight : FW_NORMAL;
    lf.lfUnderline = Underline ? 1 : 0;
    lf.lfItalic = Italic ? 1 : 0;
    CopyFaceName(lf, FontName);
    m_font = CreateFontIndirectW(&lf);
    return m_font;
}

// ---------------------------------------------------------------------------------------------

CXText::CXText() : Font(new CXFont()) {}

CXText::~CXText() = default;

HRESULT CXText::QueryInterface(REFIID iid, void** object) {
    return AnswerIds(this, IID_CXText, IID_CXDraw, iid, object);
}

HRESULT CXText::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    // Read before Bold, Underline and Size, because those keys write into whatever font is current
    // by then. A value that is not a CXFont clears Font; the three keys are then skipped and Draw
    // uses the default UI font.
    if (const PropertyValue* v = FindProperty(*map, "Font")) {
        CXFont* font = nullptr;
        if (v->Object && SUCCEEDED(v->Object->QueryInterface(IID_CXFont, reinterpret_cast<void**>(&font))) &&
            font) {
            // QueryInterface has already counted a reference for the caller, which is why the
            // pointer is attached and not assigned.
            Font.Attach(font);
        } else {
            Font = nullptr;
        }
    }
    if (const PropertyValue* v = FindProperty(*map, "Text")) {
        Text = v->Text;
    }
    if (const PropertyValue* v = FindProperty(*map, "Format")) {
        Format = static_cast<UINT>(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(*map, "Color")) {
        Color = ParseColor(v->Text);
    }
    if (const PropertyValue* v = FindProperty(*map, "SurportAlpha")) {
        SurportAlpha = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(*map, "Bold"); v && Font) {
        // Writes into the font object itself, so another element holding the same CXFont changes
        // with it. The handle must be dropped because the member is set from outside the font.
        Font->Bold = ParseBool(v->Text);
        Font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "Underline"); v && Font) {
        Font->Underline = ParseBool(v->Text);
        Font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "FixAlpha")) {
        FixAlpha = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(*map, "MultilineWidth")) {
        MultilineWidth = ParseInt(v->Text);
    }
    if (const PropertyValue* v = FindProperty(*map, "Size"); v && Font) {
        Font->Size = m_scale->ScaleValue(ParseInt(v->Text));
        Font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(*map, "TextExtra")) {
        TextExtra = ParseInt(v->Text);
    }
    return CXElement::SetProperties(map);
}

int CXText::DrawPlain(HDC dc, RECT& rect) {
    // Character spacing is state of the DC, so the old value is put back for whoever draws next.
    // The rectangle comes in by reference because DrawTextW writes the measured size into it when
    // Format has DT_CALCRECT.
    const int previous = SetTextCharacterExtra(dc, TextExtra);
    const int result = DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), &rect, Format);
    SetTextCharacterExtra(dc, previous);
    return result;
}

// GDI text output can clear the alpha byte of the pixels it touches, which would make them
// transparent on a layered surface. This saves the alpha under the rectangle, draws, and then
// compares the two.
void CXText::DrawWithAlphaRepair(HDC dc, RECT rect) {
    auto* bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    DIBSECTION dib{};
    // Only a 32-bit DIB section has an alpha byte that can be reached through memory. GetObjectW
    // fills a whole DIBSECTION just for such bitmaps, so the size test sorts out the others, which
    // are drawn plainly.
    const bool haveDib = bitmap && GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
                         dib.dsBm.bmBitsPixel == 32;
    if (!haveDib) {
        DrawPlain(dc, rect);
        return;
    }
    const int width = dib.dsBm.bmWidth;
    const int height = dib.dsBm.bmHeight;
    // The rectangle in the bitmap's pixels (a window paints only its changed part into a bitmap of
    // that part, drawing at client coordinates through the DC's origin).
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // With an origin of (-20,-10), the client rectangle {20,10,60,30} becomes {0,0,40,20} in the
    // bitmap.
    const RECT inBitmap{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
    // Only the part of the rectangle the bitmap has; its rows run bottom-up unless the header says
    // otherwise.
    const RECT area{std::max<LONG>(0, inBitmap.left), std::max<LONG>(0, inBitmap.top),
                    std::min<LONG>(width, inBitmap.right), std::min<LONG>(height, inBitmap.bottom)};
    const bool bottomUp = dib.dsBmih.biHeight > 0;
    auto* bits = static_cast<std::uint8_t*>(dib.dsBm.bmBits);
    const size_t stride = static_cast<size_t>(dib.dsBm.bmWidthBytes);
    auto alphaAt = [&](int x, int y) -> std::uint8_t& {
        // In a bottom-up bitmap 30 rows high, y = 0 lies in memory row 29. The alpha is the last
        // of a pixel's four bytes, hence the + 3.
        const int row = bottomUp ? height - 1 - y : y;
        return bits[static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 4 + 3];
    };
    std::vector<std::uint8_t> before;
    if (area.right > area.left && area.bottom > area.top) {
        // GDI may batch its calls, so pending drawing has to land in the bitmap before the bytes
        // are read directly.
        GdiFlush();
        before.reserve(static_cast<size_t>(area.right - area.left) *
                       static_cast<size_t>(area.bottom - area.top));
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                before.push_back(alphaAt(x, y));
            }
        }
    }
    DrawPlain(dc, rect);
    // Nothing was saved, as the rectangle lies outside the bitmap or is empty, so there is nothing
    // to compare.
    if (before.empty()) {
        return;
    }
    GdiFlush();
    size_t i = 0;
    // Walks the pixels in the same row order as the saving loop, so that i stays in step with x
    // and y.
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x, ++i) {
            std::uint8_t& alpha = alphaAt(x, y);
            // Only a lowered alpha is repaired. From 200 down to 0 it becomes 255, as the pixel
            // now carries text; from 200 down to 120 it returns to 200. A pixel that started at 0
            // is never changed.
            if (alpha < before[i]) {
                alpha = alpha == 0 ? 255 : before[i];
            }
        }
    }
}

HRESULT CXText::Draw(HDC dc, RECT rect) {
    HFONT font = Font ? Font->GetHFont() : nullptr;
    if (!font) {
        font = GetDefaultUIFont();
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, Color);
    const int length = static_cast<int>(Text.size());
    // The first flag set wins: SurportAlpha, then FixAlpha, then Shadow. DrawAlphaText looks at
    // Shadow itself, while the repair path draws without one.
    if (SurportAlpha) {
        DrawAlphaText(dc, Text, length, &rect, Format, font);
    } else if (FixAlpha) {
        DrawWithAlphaRepair(dc, rect);
    } else if (Shadow) {
        DrawShadowText(dc, Text.c_str(), static_cast<UINT>(length), &rect, Format, ShadowTextColor,
                       ShadowColor, 1, 1);
    } else {
        DrawPlain(dc, rect);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) {
        SelectObject(dc, oldFont);
    }
    return 0;
}

int CXText::DrawAlphaText(HDC dc, const std::wstring& text, int length, RECT* rect, UINT format, HFONT font) {
    // Measuring needs no bitmap. It uses the font selected into dc, not the font parameter, so the
    // caller has to select it first, as Draw does.
    if (format & DT_CALCRECT) {
        return DrawTextW(dc, text.c_str(), length, rect, format);
    }
    if (!rect) {
        return 0;
    }
    const COLORREF color = GetTextColor(dc);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) {
        return 0;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!dib || !raw) {
        if (dib) {
            DeleteObject(dib);
        }
        return 0;
    }
    std::uint32_t fill = 2;
    if (!Shadow) {
        const int r = GetRValue(color);
        const int g = GetGValue(color);
        const int b = GetBValue(color);
        // Lightness is the mean of the largest and smallest channel in percent. White gives 100
        // and gets a black ground, pure red gives 50 and gets a white one. Smoothed glyph edges
        // blend with this ground.
        const double lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 255.0 / 2.0 * 100.0;
        fill = lightness > 80.0 ? 0 : 255;
    }
    // Alpha 2 marks a pixel nobody has drawn on. With a white ground the value is 0x02FFFFFF. At
    // 32 bits the rows have no padding, so the bitmap can be filled and scanned as one array.
    const std::uint32_t untouched = (2u << 24) | (fill << 16) | (fill << 8) | fill;
    auto* pixels = static_cast<std::uint32_t*>(raw);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::fill_n(pixels, count, untouched);
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) {
        DeleteObject(dib);
        return 0;
    }
    HGDIOBJ oldBitmap = SelectObject(mem, dib);
    const int oldMode = SetBkMode(mem, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(mem, color);
    HGDIOBJ oldFont = SelectObject(mem, font);
    RECT local{0, 0, width, height};
    int result = 0;
    if (!Shadow) {
        result = DrawTextW(mem, text.c_str(), length, &local, format);
    } else {
        // No GDI+ text here: the shadow is drawn with the shadow-text call in both cases.
        result = DrawShadowText(mem, text.c_str(), static_cast<UINT>(length), &local, format, ShadowTextColor,
                                ShadowColor, 1, 1);
        if (GdiPlusShadow) {
            result = 0;
        }
    }
    if (oldFont) {
        SelectObject(mem, oldFont);
    }
    SetTextColor(mem, oldColor);
    SetBkMode(mem, oldMode);
    // The loop below reads the pixels directly, so the text must have reached them.
    GdiFlush();
    for (size_t i = 0; i < count; ++i) {
        std::uint32_t& p = pixels[i];
        // Alpha 0 means that GDI wrote the pixel, which is made opaque. A pixel still equal to the
        // mark was not touched and becomes transparent.
        if ((p >> 24) == 0) {
            p |= 0xFF000000u;
        } else if (p == untouched) {
            p = Shadow ? (p & 0x00FFFFFFu) : 0u;
        }
    }
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, rect->left, rect->top, width, height, mem, 0, 0, width, height, blend);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    DeleteObject(dib);
    return result;
}

SIZE CXText::CalcTextSize() {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The screen DC serves only as the model for the memory DC and can be released at once.
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldFont = nullptr;
    if (Font) {
        if (HFONT font = Font->GetHFont()) {
            oldFont = SelectObject(mem, font);
        }
    }
    RECT r{0, 0, 500, 50};
    if (!(Format & DT_SINGLELINE)) {
        // DT_CALCRECT keeps the given width as the wrapping limit and grows the bottom to fit the
        // lines. For single-line text it moves the right edge instead.
        r.right = MultilineWidth;
        r.bottom = 500;
    }
    DrawTextW(mem, Text.c_str(), static_cast<int>(Text.size()), &r, Format | DT_CALCRECT);
    if (oldFont) {
        SelectObject(mem, oldFont);
    }
    DeleteDC(mem);
    SIZE size{r.right - r.left, r.bottom - r.top};
    if (GdiPlusShadow) {
        size.cx += 10;
    }
    return size;
}

// ---------------------------------------------------------------------------------------------

CXPen::~CXPen() {
    if (m_pen) {
        DeleteObject(m_pen);
    }
}

HRESULT CXPen::QueryInterface(REFIID iid, void** object) {
    return AnswerIds(this, IID_CXBrush, IID_CXDraw, iid, object);
}

HRESULT CXPen::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    auto dropPen = [this] {
        if (m_pen) {
            DeleteObject(m_pen);
            m_pen = nullptr;
        }
    };
    if (const PropertyValue* v = FindProperty(*map, "Color")) {
        const COLORREF c = ParseColor(v->Text);
        // Unlike the font, the pen is dropped only if the value really differs, so loading the
        // same properties again keeps the handle.
        if (c != Color) {
            Color = c;
            dropPen();
        }
    }
    if (const PropertyValue* v = FindProperty(*map, "Width")) {
        const int w = m_scale->ScaleValue(ParseInt(v->Text));
        if (w != Width) {
            Width = w;
            dropPen();
        }
    }
    return CXElement::SetProperties(map);
}

HRESULT CXPen::Draw(HDC dc, RECT rect) {
    if (!m_pen) {
        // The pen keeps the Color and Width it was made with; only SetProperties drops it, so
        // later direct assignments to these members have no effect on it.
        m_pen = CreatePen(PS_SOLID, Width, Color);
    }
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, m_pen);
    // The null brush leaves the inside as it was. Rectangle leaves out the right and bottom
    // coordinates: for {0,0,10,10} a pen one pixel wide draws its far edges at 9.
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    return 0;
}

// ---------------------------------------------------------------------------------------------

HRESULT CXImgNum::QueryInterface(REFIID iid, void** object) {
    return AnswerIds(this, IID_CXImgNum, IID_CXDraw, iid, object);
}

void CXImgNum::SetNum(int num) {
    // The number is stored even without an image or outside 0 to 9, so that SetProperties can
    // apply it once an image arrives. The image's source rectangle is left alone in those cases.
    Num = num;
    if (!Image || num < 0 || num > 9) {
        return;
    }
    CBaseImage* image = nullptr;
    if (SUCCEEDED(Image->QueryInterface(IID_CBaseImage, reinterpret_cast<void**>(&image))) && image) {
        const SIZE size = Image->GetSize();
        const int cell = size.cx / 10;
        // In a strip of 200 x 30 a cell is 20 wide, so digit 3 selects {60,0,80,30}. The division
        // drops a remainder: at a width of 205 the last 5 columns belong to no digit.
        image->SetSourceRect(RECT{num * cell, 0, (num + 1) * cell, size.cy});
        image->Release();
    }
}

HRESULT CXImgNum::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (const PropertyValue* v = FindProperty(*map, "Num")) {
        SetNum(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(*map, "Image")) {
        CXDraw* image = nullptr;
        if (v->Object &&
            SUCCEEDED(v->Object->QueryInterface(IID_CBaseImage, reinterpret_cast<void**>(&image))) && image) {
            Image.Attach(image);
            // "Num" is read first and met the old image (or none): the new strip shows the same digit,
            // not all ten of them.
            SetNum(Num);
        } else {
            Image = nullptr;
        }
    }
    return CXElement::SetProperties(map);
}

HRESULT CXImgNum::Draw(HDC dc, RECT rect) {
    // The digit was already chosen by SetNum through the source rectangle, so the image just draws
    // itself. Without an image nothing is drawn and the call still succeeds.
    if (Image) {
        Image->Draw(dc, rect);
    }
    return 0;
}

SIZE CXImgNum::GetSize() {
    if (!Image) {
        return SIZE{0, 0};
    }
    const SIZE size = Image->GetSize();
    return SIZE{size.cx / 10, size.cy};
}

namespace {

// The constant exists for its initialiser, which registers the classes before main code asks for
// them by name. Each factory returns a new object.
const bool kTextClassesRegistered = [] {
    RegisterElementClass("CXText", []() -> CXElement* { return new CXText(); });
    RegisterElementClass("CXFont", []() -> CXElement* { return new CXFont(); });
    RegisterElementClass("CXPen", []() -> CXElement* { return new CXPen(); });
    RegisterElementClass("CXImgNum", []() -> CXElement* { return new CXImgNum(); });
    return true;
}();

}  // namespace
