// The solid-colour drawable, and the small markup of multi-line labels ("<font color=... href=...>").
#pragma once

#include <vector>

#include "ui/core/XDraw.h"

class CXBrush : public CXDraw {
public:
    ~CXBrush() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    // Fills the rectangle, or a band of the size's height in its vertical middle.
    HRESULT Draw(HDC dc, RECT rect) override;
    SIZE GetSize() override { return m_size; }
    bool HasSize() override { return m_size.cx != 0 && m_size.cy != 0; }

    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void SetSize(SIZE size) { m_size = size; }

protected:
    COLORREF m_color = 0x0089C76B;
    HBRUSH m_brush = nullptr;
    SIZE m_size{0, 0};
};

struct TMarkupChar {
    char16_t Char = 0;
    DWORD Color = 0;
    bool Bold = false;
    bool Link = false;
    std::wstring Href;
    BOOL HasColor = FALSE;
};

// One record per UTF-16 unit of the displayed text.
void ParseMarkupText(const std::wstring& text, std::vector<TMarkupChar>& out);
void ParseMarkupFont(const std::wstring& segment, std::vector<TMarkupChar>& out);
void AppendPlainText(const std::wstring& text, std::vector<TMarkupChar>& out);
// Text the program puts into markup (a name from a drawing, a file name): it shows as it is and can
// never open a tag or become a link. "&lt;" and "&amp;" in markup stand for "<" and "&".
std::wstring EscapeMarkupText(const std::wstring& text);
