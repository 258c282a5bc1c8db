#include "ui/controls/XButton.h"

#include <algorithm>

#include "platform/core/Rect.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/controls/XStatic.h"
#include "ui/core/PropertyMap.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"

namespace {

using np::ui::FindProperty;
using np::ui::ParseBool;
using np::ui::ParseColor;
using np::ui::ParseInt;
using np::ui::ParseIntList;
using np::ui::ParseRect;

const std::wstring kEmpty;

}  // namespace

RECT PlaceBoxInArea(RECT a, SIZE box, EBoxPlace d) {
    const LONG cx = box.cx;
    const LONG cy = box.cy;
    const LONG midX = a.left + (a.right - a.left - cx) / 2;
    const LONG midY = a.top + (a.bottom - a.top - cy) / 2;
    switch (d) {
        case EBoxPlace::Centre:
        case EBoxPlace::Centre4:
        case EBoxPlace::Centre5: {
            LONG top = midY < 0 ? a.top : midY;
            return RECT{midX, top, midX + cx, std::min<LONG>(top + cy, a.bottom)};
        }
        case EBoxPlace::Left:
            return RECT{a.left, midY, a.left + cx, midY + cy};
        case EBoxPlace::Top:
            return RECT{midX, a.top, midX + cx, a.top + cy};
        case EBoxPlace::Right:
            return RECT{a.right - cx, midY, a.right, midY + cy};
        case EBoxPlace::Bottom:
            return RECT{midX, a.bottom - cy, midX + cx, a.bottom};
        case EBoxPlace::TopLeft:
            return RECT{a.left, a.top, a.left + cx, a.top + cy};
        case EBoxPlace::TopRight:
            return RECT{a.right - cx, a.top, a.right, a.top + cy};
        case EBoxPlace::BottomLeft:
            return RECT{a.left, a.bottom - cy, a.left + cx, a.bottom};
        case EBoxPlace::BottomRight:
            return RECT{a.right - cx, a.bottom - cy, a.right, a.bottom};
        default:
            return RECT{0, 0, 0, 0};
    }
}

CXButton::CXButton() : TextDraw(new CXText()), Text2Draw(new CXText()) {}

CXButton::~CXButton() = default;

void CXButton::ShowToolTip(POINT p, bool delays, HWND owner) {
    if (!PrepareBalloonToolTip(this, ToolTipWnd, ButtonStandardToolTips, p, delays, owner)) {
        return;
    }
    POINT at = BalloonPointFor(p, m_scale->ScaleValue(2), -m_scale->ScaleValue(10));
    RECT work{};
    MONITORINFO mi;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONULL), &mi)) {
        work = mi.rcWork;
    }
    SIZE tip{static_cast<LONG>(GetToolTip().size()) * m_scale->ScaleValue(12), m_scale->ScaleValue(17)};
    if (ToolTipWnd->m_hWnd && ToolTipWnd->TextLabel) {
        ToolTipWnd->TextLabel->SetText(GetToolTip());
        ToolTipWnd->GetPopupSize(&tip);
    }
    if (at.x + tip.cx > work.right) {
        at.x = p.x - m_scale->ScaleValue(2) - tip.cx;
    }
    if (at.y + tip.cy > work.bottom) {
        RECT host = GetHostRect();
        POINT top{host.left, host.top};
        ClientToScreen(owner, &top);
        at.y = top.y - m_scale->ScaleValue(2) - tip.cy;
    }
    ToolTipWnd->Show(GetToolTip(), owner, RECT{at.x, at.y, 0, 0});
}

void CXButton::HideToolTip(HWND owner) {
    HideBalloonToolTip(this, ToolTipWnd.p, ButtonStandardToolTips, owner);
}

HRESULT CXButton::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXButton) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CDragItem::QueryInterface(iid, object);
}

const std::wstring& CXButton::StateText(int state) const {
    return state >= 0 && state <= 3 ? Texts[state] : kEmpty;
}

HRESULT CXButton::SetTextAll(const std::wstring& text) {
    for (auto& t : Texts) {
        t = text;
    }
    RequestLayout();
    Invalidate();
    return 0;
}

void CXButton::SetTextColorAll(COLORREF color) {
    std::fill(std::begin(TextColor), std::end(TextColor), color);
}

void CXButton::SetTextAlign(int align) {
    static constexpr EBoxPlace kDock[] = {EBoxPlace::Centre,   EBoxPlace::Left,       EBoxPlace::Top,
                                          EBoxPlace::Right,    EBoxPlace::Bottom,     EBoxPlace::TopLeft,
                                          EBoxPlace::TopRight, EBoxPlace::BottomLeft, EBoxPlace::BottomRight};
    if (align >= 0 && align <= 8) {
        TextDockType = kDock[align];
    }
}

void CXButton::SetIconRect(RECT rect) {
    IconDockType = EBoxPlace::TopLeft;
    m_scale->ScaleRect(rect);
    IconMargin = RECT{rect.left, rect.top, 0, 0};
}

void CXButton::SetTextMargin(RECT rect, bool scale) {
    if (scale) {
        m_scale->ScaleRect(rect);
    }
    TextMargin = rect;
}

void CXButton::SetIconMargin(RECT rect, bool scale) {
    if (scale) {
        m_scale->ScaleRect(rect);
    }
    IconMargin = rect;
}

void CXButton::SetBold(bool on) {
    for (CXText* t : {TextDraw.p, Text2Draw.p}) {
        if (t && t->Font) {
            t->Font->Bold = on;
            t->Font->DropHandle();
        }
    }
}

void CXButton::SetUnderline(bool on) {
    for (CXText* t : {TextDraw.p, Text2Draw.p}) {
        if (t && t->Font) {
            t->Font->Underline = on;
            t->Font->DropHandle();
        }
    }
}

void CXButton::SetTextSize(int size) {
    if (TextDraw && TextDraw->Font) {
        TextDraw->Font->Size = m_scale->ScaleValue(size);
        TextDraw->Font->DropHandle();
    }
}

void CXButton::SetStateText(int state, const std::wstring& text) {
    Texts[state] = text;
    RequestLayout();
    Invalidate();
}

void CXButton::SetBothTexts(BOOL CXText::*member, bool on) {
    for (CXText* t : {TextDraw.p, Text2Draw.p}) {
        if (t) {
            t->*member = on;
        }
    }
}

void CXButton::SetTextOffset(int x, int y) {
    TextMargin.left = x;
    TextMargin.top = y;
}

void CXButton::SetTextOffset2(int x, int y) {
    TextMargin2.left = x;
    TextMargin2.top = y;
}

void CXButton::SetTextMargin2(RECT rect) {
    m_scale->ScaleRect(rect);
    TextMargin2 = rect;
}

void CXButton::SetBkgIconRect(RECT rect, bool scale) {
    if (scale) {
        m_scale->ScaleRect(rect);
    }
    BkgIconRect = rect;
}

void CXButton::SetBkgIconMargin(RECT rect) {
    m_scale->ScaleRect(rect);
    BkgIconMargin = rect;
}

void CXButton::SetForceIconSize(int width, int height) {
    ForceIconSize = SIZE{m_scale->ScaleValue(width), m_scale->ScaleValue(height)};
}

void CXButton::SetTextFont(CXText* text) {
    if (text) {
        TextDraw = text;
    }
}

void CXButton::SetHandCursor(bool on) {
    SetCursorType(on ? 1 : 0);
}

void CXButton::SetStrip(const std::wstring& file, XPtr<CXDraw> (&states)[4]) {
    XPtr<CSDImage> parts[3];
    for (XPtr<CSDImage>& part : parts) {
        part = new CSDImage();
        part->LoadFile(file, false, true, true);
    }
    const SIZE size = parts[0]->GetSize();
    for (int i = 0; i < 3; ++i) {
        RECT cut{size.cx * i / 3, 0, size.cx * (i + 1) / 3, size.cy};
        parts[i]->SetCutRect(cut, false);
    }
    states[kStateNormal] = parts[0].p;
    states[kStateHover] = parts[1].p;
    states[kStatePressed] = parts[2].p;
    states[kStatePushed] = parts[2].p;
}

void CXButton::SetBkgStripImage(const std::wstring& file) {
    SetStrip(file, Bkg);
}

void CXButton::SetIconStripImage(const std::wstring& file) {
    SetStrip(file, Ico);
}

SIZE CXButton::CalcTextSize() {
    if (!TextDraw) {
        return SIZE{0, 0};
    }
    TextDraw->Text = StateText(State);
    return TextDraw->CalcTextSize();
}

HRESULT CXButton::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    const PropertyMap& m = *map;
    ReadDrawable(m, "BkgNormal", Bkg[0]);
    ReadDrawable(m, "BkgOn", Bkg[1]);
    ReadDrawable(m, "BkgPushed", Bkg[3]);
    ReadDrawable(m, "BkgDown", Bkg[2]);
    ReadDrawable(m, "BkgNormal2", Bkg2[0]);
    ReadDrawable(m, "BkgOn2", Bkg2[1]);
    ReadDrawable(m, "BkgPushed2", Bkg2[3]);
    ReadDrawable(m, "BkgDown2", Bkg2[2]);
    if (const PropertyValue* v = FindProperty(m, "Icon")) {
        XPtr<CXDraw> icon = DrawableOf(*v);
        std::fill(std::begin(Ico), std::end(Ico), icon);
        Invalidate();
    }
    ReadDrawable(m, "IcoNormal", Ico[0]);
    ReadDrawable(m, "IcoOn", Ico[1]);
    ReadDrawable(m, "IcoDown", Ico[2]);
    ReadDrawable(m, "IcoPushed", Ico[3]);
    if (const PropertyValue* v = FindProperty(m, "Icon2")) {
        XPtr<CXDraw> icon = DrawableOf(*v);
        std::fill(std::begin(Ico2), std::end(Ico2), icon);
        Invalidate();
    }
    ReadDrawable(m, "IcoNormal2", Ico2[0]);
    ReadDrawable(m, "IcoOn2", Ico2[1]);
    ReadDrawable(m, "IcoDown2", Ico2[2]);
    ReadDrawable(m, "IcoPushed2", Ico2[3]);
    if (const PropertyValue* v = FindProperty(m, "Text")) {
        SetTextAll(v->Text);
    }
    static constexpr const char* kStateTextKeys[] = {"TextNormal", "TextOn", "TextDown", "TextPushed"};
    for (int i = 0; i < 4; ++i) {
        if (const PropertyValue* v = FindProperty(m, kStateTextKeys[i])) {
            SetStateText(i, v->Text);
        }
    }
    if (const PropertyValue* v = FindProperty(m, "Text2")) {
        SetText2(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "TextFont")) {
        CXText* text = nullptr;
        if (v->Object && SUCCEEDED(v->Object->QueryInterface(IID_CXText, reinterpret_cast<void**>(&text))) &&
            text) {
            SetTextFont(text);
            text->Release();
        }
    }
    if (const PropertyValue* v = FindProperty(m, "TextColor")) {
        SetTextColorAll(ParseColor(v->Text));
    }
    static constexpr const char* kColorKeys[] = {"TextColorNormal", "TextColorOn", "TextColorDown",
                                                 "TextColorPushed"};
    for (int i = 0; i < 4; ++i) {
        if (const PropertyValue* v = FindProperty(m, kColorKeys[i])) {
            TextColor[i] = ParseColor(v->Text);
        }
    }
    if (const PropertyValue* v = FindProperty(m, "TextColor2")) {
        TextColor2 = ParseColor(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "TextOffset")) {
        int xy[2] = {0, 0};
        ParseIntList(v->Text, xy, 2);
        SetTextOffset(xy[0], xy[1]);
    }
    if (const PropertyValue* v = FindProperty(m, "TextOffset2")) {
        int xy[2] = {0, 0};
        ParseIntList(v->Text, xy, 2);
        SetTextOffset2(xy[0], xy[1]);
    }
    if (const PropertyValue* v = FindProperty(m, "IconRect")) {
        SetIconRect(ParseRect(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "HandleCursor")) {
        SetHandCursor(ParseBool(v->Text));
    }
    auto bothTexts = [&](const char* key, BOOL CXText::*member) {
        if (const PropertyValue* v = FindProperty(m, key)) {
            SetBothTexts(member, ParseBool(v->Text));
        }
    };
    bothTexts("TextSurportAlpha", &CXText::SurportAlpha);
    bothTexts("TextFixAlpha", &CXText::FixAlpha);
    bothTexts("TextShadow", &CXText::Shadow);
    if (const PropertyValue* v = FindProperty(m, "Bold")) {
        SetBold(ParseBool(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "UnderLine")) {
        SetUnderline(ParseBool(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "TextVisible")) {
        TextVisible = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "Text2Visible")) {
        Text2Visible = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "TextSize")) {
        SetTextSize(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "TextAlign")) {
        SetTextAlign(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "TextMargin")) {
        SetTextMargin(ParseRect(v->Text), true);
    }
    if (const PropertyValue* v = FindProperty(m, "TextMargin2")) {
        SetTextMargin2(ParseRect(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "IconMargin")) {
        SetIconMargin(ParseRect(v->Text), true);
    }
    if (const PropertyValue* v = FindProperty(m, "ForceIconSize")) {
        int wh[2] = {0, 0};
        ParseIntList(v->Text, wh, 2);
        SetForceIconSize(wh[0], wh[1]);
    }
    if (const PropertyValue* v = FindProperty(m, "TextDockType")) {
        TextDockType = static_cast<EBoxPlace>(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "Text2DockType")) {
        Text2DockType = static_cast<EBoxPlace>(ParseInt(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "IconDockType")) {
        SetIconDockType(static_cast<EBoxPlace>(ParseInt(v->Text)));
    }
    if (const PropertyValue* v = FindProperty(m, "Face")) {
        Face = ParseInt(v->Text);
        Invalidate();
    }
    if (const PropertyValue* v = FindProperty(m, "AlphaNormal")) {
        AlphaNormal = ParseInt(v->Text) & 0xFF;
    }
    if (const PropertyValue* v = FindProperty(m, "AlphaOn")) {
        AlphaOn = ParseInt(v->Text) & 0xFF;
    }
    if (const PropertyValue* v = FindProperty(m, "AlphaDown")) {
        AlphaDown = ParseInt(v->Text) & 0xFF;
    }
    ReadDrawable(m, "BkgIcon", BkgIcon);
    if (const PropertyValue* v = FindProperty(m, "BkgIconMargin")) {
        SetBkgIconMargin(ParseRect(v->Text));
    }
    if (const PropertyValue* v = FindProperty(m, "BkgIconRect")) {
        SetBkgIconRect(ParseRect(v->Text), true);
    }
    if (const PropertyValue* v = FindProperty(m, "BkgIconVisible")) {
        BkgIconVisible = ParseBool(v->Text);
    }
    if (const PropertyValue* v = FindProperty(m, "BkgIconOnIcon")) {
        BkgIconOnIcon = ParseBool(v->Text);
    }
    return CXDockPanel::SetProperties(map);
}

HRESULT CXButton::SetState(int state) {
    if (StateLocked) {
        return E_FAIL;
    }
    if (state == State) {
        return 0;
    }
    State = state;
    if (state == kStateNormal) {
        SetAlpha(AlphaNormal & 0xFF);
    } else if (state == kStateHover) {
        SetAlpha(AlphaOn & 0xFF);
    } else if (state == kStatePressed) {
        SetAlpha(AlphaDown & 0xFF);
    }
    RequestLayout();
    Invalidate();
    return 0;
}

HRESULT CXButton::OnClick() {
    FireEvent(kButtonClick, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
    return 0;
}

HRESULT CXButton::SetEnable(bool enable) {
    HRESULT hr = CXDockPanel::SetEnable(enable);
    SetState(kStateNormal);
    return hr;
}

LRESULT CXButton::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    const INT_PTR self = reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this));
    // The frame's part: the tooltip on hover and event 606.
    CXFrame::OnMouseEnter(msg, wParam, lParam, handled);
    if (UnderlineOnHover) {
        SetUnderline(true);
    }
    if (State != kStatePushed) {
        SetState(kStateHover);
    }
    FireEvent(kButtonEnter, self);
    return 0;
}

LRESULT CXButton::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    const INT_PTR self = reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this));
    CXFrame::OnMouseLeave(msg, wParam, lParam, handled);
    if (UnderlineOnHover) {
        SetUnderline(false);
    }
    if (State != kStatePushed) {
        SetState(kStateNormal);
    }
    FireEvent(kButtonLeave, self);
    return 0;
}

LRESULT CXButton::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    if (target != this) {
        return CDragItem::HandleMessage(target, msg, wParam, lParam, handled);
    }
    const INT_PTR self = reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this));
    switch (msg) {
        case WM_MOUSEMOVE:
            *handled = TRUE;
            if (State == kStatePressed) {
                FireEvent(kButtonPressedMove, lParam);
            }
            return 0;
        case WM_LBUTTONDOWN:
            *handled = TRUE;
            if (State != kStatePushed) {
                SetState(kStatePressed);
            }
            FireEvent(kButtonDown, self);
            return 0;
        case WM_LBUTTONUP: {
            *handled = TRUE;
            if (State != kStatePushed) {
                SetState(IsCursorOverFrame(this) ? kStateHover : kStateNormal);
            }
            FireEvent(kButtonUp, self);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            *handled = FALSE;
            FireEvent(kButtonDoubleClick, 0);
            return CDragItem::HandleMessage(target, msg, wParam, lParam, handled);
        case XM_CLICK:
            *handled = TRUE;
            OnClick();
            return 0;
        case XM_MOUSEENTER:
            // Entered once: the frame's own handling would call the enter hook a second time.
            OnMouseEnter(msg, wParam, lParam, handled);
            *handled = TRUE;
            return 0;
        case XM_MOUSELEAVE:
            OnMouseLeave(msg, wParam, lParam, handled);
            *handled = TRUE;
            return 0;
        case XM_RCLICK:
            *handled = TRUE;
            FireEvent(kButtonRightClick, self);
            return 0;
        default:
            return CDragItem::HandleMessage(target, msg, wParam, lParam, handled);
    }
}

HRESULT CXButton::Relayout() {
    CDragItem::Relayout();
    const RECT host = GetHostRect();
    const LONG w = host.right - host.left;
    const LONG h = host.bottom - host.top;
    if (TextDraw) {
        TextDraw->Text = StateText(State);
        const SIZE size = TextDraw->CalcTextSize();
        const RECT area{TextMargin.left, TextMargin.top, w - TextMargin.right, h - TextMargin.bottom};
        TextPlace = PlaceBoxInArea(area, size, TextDockType);
        TextPlace.right = w - TextMargin.right;
    }
    CXDraw* reference = nullptr;
    for (auto& icon : Ico) {
        if (icon) {
            reference = icon.p;
            break;
        }
    }
    if (reference) {
        SIZE size = ForceIconSize;
        if (size.cx <= 0 || size.cy <= 0) {
            size = reference->GetSize();
            if (!reference->HasSize()) {
                size = SIZE{m_scale->ScaleValue(size.cx), m_scale->ScaleValue(size.cy)};
            }
        }
        const RECT area{IconMargin.left, IconMargin.top, w - IconMargin.right, h - IconMargin.bottom};
        IconPlace = PlaceBoxInArea(area, size, IconDockType);
    }
    if (Text2Draw) {
        Text2Draw->Text = Text2;
        const SIZE size = Text2Draw->CalcTextSize();
        const RECT area{TextMargin2.left, TextMargin2.top, w - TextMargin2.right, h - TextMargin2.bottom};
        Text2Place = PlaceBoxInArea(area, size, Text2DockType);
    }
    return 0;
}

HRESULT CXButton::Paint(HDC dc, RECT rect) {
    const LONG x = rect.left;
    const LONG y = rect.top;
    CXDraw* backgrounds[4] = {};
    CXDraw* icons[4] = {};
    COLORREF colors[4] = {0, 0, 0, 0};
    const std::wstring* texts[4] = {&Texts[0], &Texts[1], &Texts[2], &Texts[3]};
    if (Face == 1 || Face == 3) {
        for (int i = 0; i < 4; ++i) {
            backgrounds[i] = Bkg[i].p;
            icons[i] = Ico[i].p;
            colors[i] = TextColor[i];
        }
    } else if (Face == 2) {
        for (int i = 0; i < 4; ++i) {
            backgrounds[i] = Bkg2[i].p;
            icons[i] = Ico2[i].p;
            colors[i] = TextColor2;
            texts[i] = &Text2;
        }
    }
    if (!backgrounds[3]) {
        backgrounds[3] = backgrounds[2];
    }
    if (!icons[3]) {
        icons[3] = icons[2];
    }
    CXDraw* background = nullptr;
    CXDraw* icon = nullptr;
    const std::wstring* text = &kEmpty;
    COLORREF color = TextColor[0];
    if (State >= 0 && State <= 3) {
        background = backgrounds[State];
        icon = icons[State];
        text = texts[State];
        color = colors[State];
    }
    if (background) {
        background->Draw(dc, rect);
    }
    const bool bkgIcon = BkgIcon && BkgIconVisible;
    if (bkgIcon && !BkgIconOnIcon) {
        BkgIcon->Draw(dc, OffsetBy(BkgIconRect, x, y));
    }
    if (icon && IconVisible) {
        if (rect.right - rect.left < IconPlace.right - IconPlace.left) {
            icon->Draw(dc, rect);
        } else {
            icon->Draw(dc, OffsetBy(IconPlace, x, y));
        }
    }
    if (bkgIcon && BkgIconOnIcon) {
        BkgIcon->Draw(dc, OffsetBy(BkgIconRect, x, y));
    }
    auto clipped = [&](RECT place) {
        return RECT{std::max(x + place.left, x + TextMargin.left),
                    std::max(y + place.top, y + TextMargin.top),
                    std::min(x + place.right, rect.right - TextMargin.right),
                    std::min(y + place.bottom, rect.bottom - TextMargin.bottom)};
    };
    if (TextDraw && TextVisible) {
        TextDraw->Text = *text;
        TextDraw->Color = color;
        TextDraw->Draw(dc, clipped(TextPlace));
    }
    if (Text2Draw && Text2Visible) {
        Text2Draw->Text = Text2;
        Text2Draw->Color = TextColor2;
        Text2Draw->Draw(dc, clipped(Text2Place));
    }
    return S_OK;
}

namespace {

const bool kButtonRegistered = [] {
    RegisterElementClass("CXButton", []() -> CXElement* { return new CXButton(); });
    return true;
}();

}  // namespace
