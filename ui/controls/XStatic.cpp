#include "ui/controls/XStatic.h"

#include <algorithm>
#include <cwctype>

#include "platform/core/Process.h"
#include "platform/core/Rect.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/core/PropertyMap.h"
#include "ui/core/SkinLoader.h"

namespace {

using np::ui::FindProperty;
using np::ui::ParseBool;
using np::ui::ParseColor;
using np::ui::ParseInt;
using np::ui::ParseIntList;
using np::ui::ParseRect;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

bool IsOpenableLink(const std::wstring& href) {
    std::wstring lower;
    for (wchar_t c : href) {
        lower.push_back(static_cast<wchar_t>(std::towlower(c)));
    }
    auto startsWith = [&](const wchar_t* prefix) { return lower.rfind(prefix, 0) == 0; };
    if (!startsWith(L"http://") && !startsWith(L"https://")) {
        return false;
    }
    // No spaces or quotes that the shell could read as further arguments, and a host after the scheme.
    const size_t hostStart = lower.find(L"://") + 3;
    return hostStart < lower.size() && lower[hostStart] != L'/' &&
           std::none_of(href.begin(), href.end(), [](wchar_t c) { return c <= L' ' || c == L'"'; });
}

CXStatic::CXStatic() : TextDraw(new CXText()) {
    TextDraw->Format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    m_layoutPending = true;
}

CXStatic::~CXStatic() = default;

CToolTipWnd* PrepareBalloonToolTip(CXFrame* frame, XPtr<CToolTipWnd>& balloon, bool standardToolTips,
                                   POINT screenPoint, bool delays, HWND& owner) {
    if (frame->GetToolTip().empty()) {
        return nullptr;
    }
    if (!owner) {
        owner = frame->GetHwnd();
    }
    if (standardToolTips) {
        frame->CXFrame::ShowToolTip(screenPoint, delays, owner);
        return nullptr;
    }
    if (!balloon) {
        balloon = new CToolTipWnd();
    }
    return balloon.p;
}

bool IsCursorOverFrame(CXFrame* frame) {
    const RECT r = frame->GetHostRect();
    POINT origin{r.left, r.top};
    if (HWND hwnd = frame->GetHwnd()) {
        ClientToScreen(hwnd, &origin);
    }
    const RECT screen{origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)};
    POINT cursor{};
    GetCursorPos(&cursor);
    return PtInRect(&screen, cursor) != FALSE;
}

void HideBalloonToolTip(CXFrame* frame, CToolTipWnd* balloon, bool standardToolTips, HWND owner) {
    if (standardToolTips) {
        frame->CXFrame::HideToolTip(owner);
    } else if (balloon) {
        balloon->Close();
    }
}

void CXStatic::ShowToolTip(POINT p, bool delays, HWND owner) {
    if (CToolTipWnd* balloon =
            PrepareBalloonToolTip(this, ToolTipWnd, LabelStandardToolTips, p, delays, owner)) {
        const POINT at = BalloonPointFor(p, 0, -m_scale->ScaleValue(10));
        balloon->Show(GetToolTip(), owner, RECT{at.x, at.y, 0, 0});
    }
}

void CXStatic::HideToolTip(HWND owner) {
    HideBalloonToolTip(this, ToolTipWnd.p, LabelStandardToolTips, owner);
}

HRESULT CXStatic::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXStatic) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_CXFrame || iid == IID_XElementObject) {
        return CXFrame::QueryInterface(iid, object);
    }
    *object = nullptr;
    return E_FAIL;
}

HRESULT CXStatic::SetText(const std::wstring& text) {
    if (text == Text) {
        return 0;
    }
    Text = text;
    if (Multiline) {
        LayoutDirty = TRUE;
    } else if (TextDraw) {
        TextDraw->Text = text;
    }
    RequestLayout();
    Invalidate();
    return 0;
}

HRESULT CXStatic::SetColor(COLORREF color) {
    NormalColor = OnColor = DownColor = DisableColor = color;
    Invalidate();
    ColorsSet = TRUE;
    return 0;
}

HRESULT CXStatic::SetNormalColor(COLORREF color) {
    if (!ColorsSet) {
        OnColor = DownColor = color;
    }
    NormalColor = color;
    Invalidate();
    ColorsSet = TRUE;
    return 0;
}

HRESULT CXStatic::SetDisableColor(COLORREF color) {
    DisableColor = color;
    return 0;
}

HRESULT CXStatic::SetOnColor(COLORREF color) {
    OnColor = color;
    Invalidate();
    ColorsSet = TRUE;
    return 0;
}

HRESULT CXStatic::SetDownColor(COLORREF color) {
    DownColor = color;
    Invalidate();
    ColorsSet = TRUE;
    return 0;
}

HRESULT CXStatic::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    const PropertyMap& m = *map;
    if (const PropertyValue* v = FindProperty(m, "Text")) {
        SetText(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "Font"); v && TextDraw) {
        CXFont* font = nullptr;
        if (v->Object && SUCCEEDED(v->Object->QueryInterface(IID_CXFont, reinterpret_cast<void**>(&font))) &&
            font) {
            TextDraw->Font.Attach(font);
        } else {
            TextDraw->Font = nullptr;
        }
    }
    if (const PropertyValue* v = FindProperty(m, "Color")) {
        SetColor(ParseColor(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "NormalColor")) {
        SetNormalColor(ParseColor(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "DisableColor")) {
        SetDisableColor(ParseColor(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "OnColor")) {
        SetOnColor(ParseColor(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "DownColor")) {
        SetDownColor(ParseColor(v->Text));
    }
    CXFont* font = TextDraw ? TextDraw->Font.p : nullptr;
    if (const PropertyValue* v = FindProperty(m, "Size"); v && font) {
        font->Size = m_scale->ScaleValue(ParseInt(v->Text));
        font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(m, "SupportAlpha"); v && TextDraw) {
        TextDraw->SurportAlpha = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "Multiline")) {
        Multiline = ParseBool(v->Text);
        LayoutDirty = TRUE;
        RequestLayout();
        Invalidate();
    }
    if (const PropertyValue* v = FindProperty(m, "TextGap")) {
        int xy[2] = {0, 0};
        ParseIntList(v->Text, xy, 2);
        CharGap = m_scale->ScaleValue(xy[0]);
        LineGap = m_scale->ScaleValue(xy[1]);
    }
    if (const PropertyValue* v = FindProperty(m, "Gaps")) {
        RECT r = ParseRect(v->Text);
        m_scale->ScaleRect(r);
        Gaps = r;
    }
    if (const PropertyValue* v = FindProperty(m, "Format"); v && TextDraw) {
        TextDraw->Format = static_cast<UINT>(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "Bold"); v && font) {
        font->Bold = ParseBool(v->Text);
        font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(m, "Underline"); v && font) {
        font->Underline = ParseBool(v->Text);
        font->DropHandle();
    }
    if (const PropertyValue* v = FindProperty(m, "EnableShadow"); v && TextDraw) {
        TextDraw->Shadow = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "CharExtra")) {
        CharExtra = ParseInt(v->Text);
    }
    return CXFrame::SetProperties(map);
}

HRESULT CXStatic::SetRect(RECT rect, bool scale) {
    RECT scaled = rect;
    if (scale) {
        m_scale->ScaleRect(scaled);
    }
    if (scaled.right - scaled.left != m_rect.right - m_rect.left) {
        LayoutDirty = TRUE;
    }
    return CXFrame::SetRect(scaled, false);
}

CXStatic::TLayoutBasis CXStatic::CurrentLayoutBasis() const {
    TLayoutBasis basis;
    basis.width = m_rect.right - m_rect.left;
    if (const CXFont* font = TextDraw ? TextDraw->Font.p : nullptr) {
        basis.font = font;
        basis.face = font->FontName;
        basis.size = font->Size;
        basis.bold = font->Bold;
        basis.italic = font->Italic;
    }
    return basis;
}

bool CXStatic::LayoutOutdated() const {
    return Multiline && !(m_layoutBasis == CurrentLayoutBasis());
}

SIZE CXStatic::LayoutChars() {
    const int w = m_rect.right - m_rect.left;
    if (w <= 0) {
        return SIZE{0, 0};
    }
    if (!Multiline) {
        return SIZE{w, m_rect.bottom - m_rect.top};
    }
    if (!LayoutDirty && !LayoutOutdated()) {
        return LayoutSize;
    }
    m_layoutBasis = CurrentLayoutBasis();
    LayoutSize = SIZE{0, 0};
    for (size_t at; (at = Text.find(L"\r\n")) != std::wstring::npos;) {
        Text.erase(at, 1);
    }
    std::vector<TMarkupChar> records;
    ParseMarkupText(Text, records);
    Chars.clear();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HFONT font = TextDraw && TextDraw->Font ? TextDraw->Font->GetHFont() : nullptr;
    HGDIOBJ oldFont = SelectObject(mem, font ? font : GetDefaultUIFont());
    auto rowStart = [this] { return LineHeight >= 0 ? LineHeight : 12; };
    int h = rowStart();
    int x = 0;
    int y = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const bool pair =
            IsHighSurrogate(records[i].Char) && i + 1 < records.size() && IsLowSurrogate(records[i + 1].Char);
        const wchar_t unit[2] = {static_cast<wchar_t>(records[i].Char),
                                 pair ? static_cast<wchar_t>(records[i + 1].Char) : L'\0'};
        RECT measure{0, 0, 500, 50};
        DrawTextW(mem, unit, pair ? 2 : 1, &measure, DT_CALCRECT | DT_SINGLELINE);
        const int cw = measure.right - measure.left;
        const int ch = measure.bottom - measure.top;
        if (LineHeight <= 0 && ch > h) {
            h = ch;
        }
        if (records[i].Char == u'\n') {
            x = 0;
            y += h + LineGap;
            h = rowStart();
            continue;
        }
        // A character wider than the whole label gets a row of its own instead of wrapping forever.
        if (x > 0 && x + cw + CharGap > w) {
            x = 0;
            y += h + LineGap;
            h = rowStart();
            if (LineHeight <= 0 && ch > h) {
                h = ch;
            }
        }
        auto append = [&](const TMarkupChar& r, RECT cell) {
            TLabelChar c;
            c.Char = r.Char;
            c.Rect = cell;
            c.Color = r.Color;
            c.Bold = r.Bold;
            c.Link = r.Link;
            c.Href = r.Href;
            c.HasColor = r.HasColor;
            Chars.push_back(std::move(c));
        };
        append(records[i], RECT{x, y, x + cw, y + ch});
        if (pair) {
            append(records[i + 1], RECT{x + cw, y, x + cw, y + ch});
            ++i;
        }
        x += cw + (cw >= 10 ? CharGap : 0);
    }
    SelectObject(mem, oldFont);
    DeleteDC(mem);
    if (!Chars.empty()) {
        LayoutSize = SIZE{w, Chars.back().Rect.bottom};
    }
    LayoutDirty = FALSE;
    return LayoutSize;
}

SIZE CXStatic::GetDesiredSize() {
    if (Multiline) {
        return LayoutDirty || LayoutOutdated() ? LayoutChars() : LayoutSize;
    }
    if (!TextDraw) {
        return SIZE{m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    }
    TextDraw->MultilineWidth = m_rect.right - m_rect.left;
    const UINT format = TextDraw->Format;
    TextDraw->Format = DT_NOPREFIX;
    SIZE size = TextDraw->CalcTextSize();
    TextDraw->Format = format;
    size.cx += Gaps.left + Gaps.right;
    size.cy += Gaps.top + Gaps.bottom;
    return size;
}

HRESULT CXStatic::Relayout() {
    if (Multiline) {
        LayoutChars();
    }
    if (m_autoWidth && m_parent) {
        const RECT p = m_parent->GetRect();
        const LONG parentWidth = std::abs(p.right - p.left);
        if (parentWidth < std::abs(m_rect.right - m_rect.left)) {
            m_rect.right = m_rect.left + parentWidth;
            if (Multiline) {
                // The rows measured above were for the wider label: wrap at the width it keeps.
                LayoutChars();
            }
        }
    }
    return CXFrame::Relayout();
}

COLORREF CXStatic::StateColor() {
    if (!OwnEnabled()) {
        return DisableColor;
    }
    return State == 1 ? OnColor : State == 2 ? DownColor : NormalColor;
}

int CXStatic::EllipsisIndex() const {
    if (!MultilineEllipsis) {
        return -1;
    }
    const int count = static_cast<int>(Chars.size());
    for (int i = 4; i + 1 < count; ++i) {
        if (Chars[i + 1].Rect.left >= Chars[i].Rect.left) {
            continue;
        }
        // Row end i: the dots take the place of as many of its last characters as give them room.
        int width = 0;
        for (int j = i; j > i - 3; --j) {
            width += Chars[j].Rect.right - Chars[j].Rect.left;
            if (width > 9) {
                return j;
            }
        }
        return i - 3;
    }
    return -1;
}

HRESULT CXStatic::Paint(HDC dc, RECT rect) {
    if (!m_noPaint) {
        for (auto& b : m_background) {
            if (b) {
                b->Draw(dc, rect);
            }
        }
    }
    const COLORREF color = StateColor();
    if (TextDraw) {
        TextDraw->Color = color;
    }
    if (!Multiline) {
        if (TextDraw) {
            TextDraw->TextExtra = CharExtra;
            TextDraw->Draw(dc, RECT{rect.left + Gaps.left, rect.top + Gaps.top, rect.right - Gaps.right,
                                    rect.bottom - Gaps.bottom});
        }
        return S_OK;
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    XPtr<CXFont> font(new CXFont());
    const int size = TextDraw && TextDraw->Font ? TextDraw->Font->Size : 12;
    const int ellipsis = EllipsisIndex();
    for (size_t k = 0; k < Chars.size(); ++k) {
        const TLabelChar& c = Chars[k];
        const bool pair =
            IsHighSurrogate(c.Char) && k + 1 < Chars.size() && IsLowSurrogate(Chars[k + 1].Char);
        RECT cell = c.Rect;
        OffsetRect(&cell, rect.left, rect.top);
        const bool dots = static_cast<int>(k) == ellipsis;
        if (!dots && cell.bottom > rect.bottom) {
            break;
        }
        const COLORREF oldColor = SetTextColor(dc, c.HasColor ? c.Color : (TextDraw ? color : 0));
        if (font->Bold != c.Bold || font->Size != size) {
            font->Bold = c.Bold;
            font->Size = size;
            font->DropHandle();
        }
        HGDIOBJ oldFont = SelectObject(dc, font->GetHFont());
        if (dots) {
            for (int d = 0; d < 3; ++d) {
                RECT dot{cell.left + 3 * d, cell.top, cell.left + 3 * d + 3, cell.bottom};
                DrawTextW(dc, L".", 1, &dot, 0);
            }
            SetTextColor(dc, oldColor);
            SelectObject(dc, oldFont);
            break;
        }
        const wchar_t unit[2] = {static_cast<wchar_t>(c.Char),
                                 pair ? static_cast<wchar_t>(Chars[k + 1].Char) : L'\0'};
        if (pair) {
            cell.right = Chars[k + 1].Rect.right > cell.right ? Chars[k + 1].Rect.right : cell.right;
            ++k;
        }
        DrawTextW(dc, unit, pair ? 2 : 1, &cell, 0);
        SetTextColor(dc, oldColor);
        SelectObject(dc, oldFont);
    }
    SetBkMode(dc, oldMode);
    return S_OK;
}

const TLabelChar* CXStatic::LinkAtCursor() {
    POINT p{};
    GetCursorPos(&p);
    if (HWND hwnd = GetHwnd()) {
        ScreenToClient(hwnd, &p);
    }
    const RECT host = GetHostRect();
    p.x -= host.left;
    p.y -= host.top;
    for (const TLabelChar& c : Chars) {
        if (c.Link && PtInRect(&c.Rect, p)) {
            return &c;
        }
    }
    return nullptr;
}

LRESULT CXStatic::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    // The frame's part: the tooltip on hover and event 606.
    CXFrame::OnMouseEnter(msg, wParam, lParam, handled);
    if (State != 1) {
        State = 1;
        Invalidate();
    }
    return 0;
}

LRESULT CXStatic::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    CXFrame::OnMouseLeave(msg, wParam, lParam, handled);
    if (State != 0) {
        State = 0;
        Invalidate();
    }
    return 0;
}

LRESULT CXStatic::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    if (target != this) {
        return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
    }
    const INT_PTR self = reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this));
    switch (msg) {
        case WM_SETCURSOR:
            *handled = FALSE;
            if (LinkAtCursor()) {
                *handled = TRUE;
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            *handled = FALSE;
            if (State != 2) {
                State = 2;
                Invalidate();
            }
            break;
        case WM_LBUTTONUP: {
            *handled = FALSE;
            const int state = IsCursorOverFrame(this) ? 1 : 0;
            if (state != State) {
                State = state;
                Invalidate();
            }
            break;
        }
        case WM_LBUTTONDBLCLK:
            *handled = FALSE;
            FireEvent(kLabelDoubleClick, 0);
            break;
        case XM_CLICK:
            *handled = FALSE;
            if (const TLabelChar* link = LinkAtCursor()) {
                *handled = TRUE;
                if (IsOpenableLink(link->Href)) {
                    ShellExecuteW(nullptr, nullptr, link->Href.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
                }
                return 0;
            }
            FireEvent(kLabelClick, self);
            break;
        case XM_MOUSEENTER:
            // Entered once: the frame's own handling would call the enter hook again.
            OnMouseEnter(msg, wParam, lParam, handled);
            *handled = TRUE;
            return 0;
        case XM_MOUSELEAVE:
            OnMouseLeave(msg, wParam, lParam, handled);
            *handled = TRUE;
            return 0;
        case XM_RCLICK:
            *handled = TRUE;
            FireEvent(kLabelRightClick, self);
            return 0;
        default:
            break;
    }
    return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
}

namespace {

const bool kStaticRegistered = [] {
    RegisterElementClass("CXStatic", []() -> CXElement* { return new CXStatic(); });
    return true;
}();

}  // namespace
