// Text, font, pen and digit drawables. CXText draws one string with a font, a colour and DrawText
// flags; besides plain drawing it keeps text visible on 32-bit surfaces whose alpha matters (layered
// windows) by rendering into its own bitmap, by repairing the alpha the drawing cleared, or with a
// shadow. CXFont turns face, size, weight and underline into a cached font handle.
#pragma once

#include <string>

#include "platform/gdi/GdiText.h"
#include "ui/core/XDraw.h"
#include "ui/core/XPtr.h"

class CXFont : public CXElement {
public:
    CXFont();
    ~CXFont() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // "FontName", "Size" (scaled), "Bold", "Underline"; each drops the cached handle.
    HRESULT SetProperties(PropertyMap* map) override;
    // The cached handle, made on first use (and again after a shaping value changed); null when the
    // system refused the font, tried again next time.
    HFONT GetHFont();
    // Owners that change a shaping member directly call this.
    void DropHandle();

    std::wstring FontName;
    int Size;
    BOOL Bold = FALSE;
    BOOL Underline = FALSE;
    BOOL Italic = FALSE;
    int BoldWeight = 700;

private:
    HFONT m_font = nullptr;
};

// The process's default UI font: -12 at the UI scale of its first use, never deleted.
HFONT GetDefaultUIFont();
// "微软雅黑" on current systems, "宋体" on old ones.
std::wstring DefaultUIFontName();

class CXText : public CXDraw {
public:
    CXText();
    ~CXText() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Draw(HDC dc, RECT rect) override;
    // The size of Text drawn with Format (multi-line text measured at MultilineWidth).
    SIZE CalcTextSize();
    // The alpha-safe mode: renders into its own bitmap and blends it onto dc.
    int DrawAlphaText(HDC dc, const std::wstring& text, int length, RECT* rect, UINT format, HFONT font);

    std::wstring Text;
    UINT Format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    COLORREF Color = 0;
    BOOL SurportAlpha = FALSE;
    XPtr<CXFont> Font;
    int MultilineWidth = 0;
    int TextExtra = 0;
    COLORREF ShadowTextColor = 0xFFFFFF;
    COLORREF ShadowColor = 0x242322;
    BOOL Shadow = FALSE;
    BOOL FixAlpha = FALSE;
    BOOL GdiPlusShadow = FALSE;

private:
    int DrawPlain(HDC dc, RECT& rect);
    void DrawWithAlphaRepair(HDC dc, RECT rect);
};

// Outlines its rectangle with a solid pen.
class CXPen : public CXDraw {
public:
    ~CXPen() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // "Color", "Width" (scaled); a change drops the cached pen.
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Draw(HDC dc, RECT rect) override;

    COLORREF Color = 0x0089C76B;
    int Width = 1;

private:
    HPEN m_pen = nullptr;
};

// One digit of a strip of ten.
class CXImgNum : public CXDraw {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // "Num" (selects the digit's cell of the current image), then "Image".
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Draw(HDC dc, RECT rect) override;
    // One cell: a tenth of the image's width, its full height.
    SIZE GetSize() override;
    void SetNum(int num);

    XPtr<CXDraw> Image;
    int Num = 0;
};
