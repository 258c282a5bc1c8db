#include "platform/win/DialogLook.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "platform/gdi/GdiSurface.h"

namespace np::win::look {
namespace {

void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

HFONT MakeFont(const Scale& s, int px, bool bold) {
    LOGFONTW lf{};
    lf.lfHeight = -s(px);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, L"微软雅黑");
    return CreateFontIndirectW(&lf);
}

void FillRounded(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF edge, const Scale& s) {
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    const double inset = edge == CLR_INVALID ? 0.0 : 0.5;
    RoundedPath(cr, r.left + inset, r.top + inset, r.right - r.left - 2 * inset, r.bottom - r.top - 2 * inset,
                s(radius));
    SetSource(cr, fill);
    if (edge == CLR_INVALID) {
        cairo_fill(cr);
    } else {
        cairo_fill_preserve(cr);
        SetSource(cr, edge);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    GdiEndCairo(dc, cr);
}

void DrawButton(HDC dc, const RECT& r, const std::wstring& text, bool primary, ButtonState state, HFONT font,
                const Scale& s) {
    COLORREF fill = kWindow;
    COLORREF edge = kBorder;
    COLORREF ink = kText;
    if (primary) {
        fill = state == ButtonState::Pressed ? kAccentPressed : state == ButtonState::Hover ? kAccentHover : kAccent;
        edge = CLR_INVALID;
        ink = kWindow;
    } else if (state != ButtonState::Normal) {
        edge = state == ButtonState::Pressed ? kAccentPressed : kAccent;
        ink = edge;
    }
    FillRounded(dc, r, 4, fill, edge, s);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    RECT t = r;
    DrawTextW(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

RECT CloseBoxRect(const RECT& bar, const Scale& s) {
    const int side = s(28);
    const int top = bar.top + (bar.bottom - bar.top - side) / 2;
    return RECT{bar.right - s(8) - side, top, bar.right - s(8), top + side};
}

void DrawTitleBar(HDC dc, const RECT& bar, const std::wstring& caption, HFONT font, bool closeBox, bool closeHot,
                  const Scale& s) {
    HBRUSH panel = CreateSolidBrush(kPanel);
    FillRect(dc, &bar, panel);
    DeleteObject(panel);
    HBRUSH line = CreateSolidBrush(kBorder);
    RECT under{bar.left, bar.bottom - 1, bar.right, bar.bottom};
    FillRect(dc, &under, line);
    DeleteObject(line);
    RECT text{bar.left + s(16), bar.top, bar.right - (closeBox ? s(44) : s(16)), bar.bottom - 1};
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kText);
    DrawTextW(dc, caption.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    if (!closeBox) {
        return;
    }
    const RECT box = CloseBoxRect(bar, s);
    if (closeHot) {
        FillRounded(dc, box, 4, kBorder, CLR_INVALID, s);
    }
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    const double arm = s(10) / 2.0;
    SetSource(cr, kSecondaryText);
    cairo_set_line_width(cr, s.dpi >= 144 ? 2.0 : 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - arm, cy - arm);
    cairo_line_to(cr, cx + arm, cy + arm);
    cairo_move_to(cr, cx + arm, cy - arm);
    cairo_line_to(cr, cx - arm, cy + arm);
    cairo_stroke(cr);
    GdiEndCairo(dc, cr);
}

void DrawFrame(HDC dc, const RECT& window) {
    HBRUSH line = CreateSolidBrush(RGB(0xC9, 0xCD, 0xD4));
    FrameRect(dc, &window, line);
    DeleteObject(line);
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    return size.cx;
}

std::wstring StripAccess(const std::wstring& label, wchar_t* key) {
    std::wstring out;
    if (key) {
        *key = 0;
    }
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == L'&' && i + 1 < label.size()) {
            ++i;
            if (label[i] != L'&' && key && !*key) {
                // Access keys are letters and digits of the keyboard: folded without the locale.
                const wchar_t c = label[i];
                *key = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
            }
        }
        out.push_back(label[i]);
    }
    return out;
}

}  // namespace np::win::look
