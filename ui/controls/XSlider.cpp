#include "ui/controls/XSlider.h"

#include <algorithm>

#include "platform/core/Rect.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XScrollBar.h"
#include "ui/core/SkinLoader.h"

namespace {

using np::ui::FindProperty;

}  // namespace

CXSlider::CXSlider(bool vertical) : CXThumbTrack(vertical) {
    m_minSize = SIZE{10, 20};
}

CXSlider::~CXSlider() = default;

HRESULT CXSlider::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXSlider, iid, object) ? S_OK : CXFrame::QueryInterface(iid, object);
}

HRESULT CXSlider::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    const PropertyMap& m = *map;
    const char* const keys[4][2] = {{"VDrawNormal", "HDrawNormal"},
                                    {"VDrawOn", "HDrawOn"},
                                    {"VDrawDown", "HDrawDown"},
                                    {"VThum", "HThum"}};
    XPtr<CXDraw>* const members[4] = {&Fill[0], &Fill[1], &Fill[2], &ThumbImage[0]};
    for (int i = 0; i < 4; ++i) {
        if (const PropertyValue* v = FindProperty(m, keys[i][m_vertical ? 0 : 1])) {
            *members[i] = DrawableOf(*v);
            Invalidate();
        }
    }
    if (const PropertyValue* v = FindProperty(m, "BkgRect")) {
        RECT r = np::ui::ParseRect(v->Text);
        m_scale->ScaleRect(r);
        BandRect = r;
    }
    if (const PropertyValue* v = FindProperty(m, "SliderType")) {
        SliderType = np::ui::ParseInt(v->Text);
    }
    if (m_vertical) {
        if (const PropertyValue* v = FindProperty(m, "FromTop")) {
            FromTop = np::ui::ParseInt(v->Text) == 1;
        }
    }
    return CXFrame::SetProperties(map);
}

int CXSlider::ThumbLength() {
    // Without a thumb image the slider keeps a thumb of its minimum size, so there is something to
    // grab and the click test has a thumb to step toward.
    if (!ThumbImage[0]) {
        return m_vertical ? m_minSize.cy : m_minSize.cx;
    }
    const SIZE s = ScaledDrawableSize(ThumbImage[0].p, m_scale);
    return m_vertical ? s.cy : s.cx;
}

HRESULT CXSlider::Relayout() {
    if (Range == 0) {
        return E_FAIL;
    }
    const int W = GetWidth();
    const int H = GetHeight();
    const int length = m_vertical ? H : W;
    FirstButton->SetVisible(false);
    SecondButton->SetVisible(false);
    if (m_vertical) {
        FirstButton->SetRect(RECT{0, 0, W, 0}, false);
        SecondButton->SetRect(RECT{0, H, W, H}, false);
    } else {
        FirstButton->SetRect(RECT{0, 0, 0, H}, false);
        SecondButton->SetRect(RECT{W, 0, W, H}, false);
    }
    int a = 0;
    int b = length;
    if (Range > length) {
        const int t = ThumbLength();
        if (Value == 0) {
            a = 0;
            b = t;
        } else if (Value > 0 && Value < Range - length) {
            a = static_cast<int>(Value * length / Range);
            b = std::min(a + t, length);
        } else {
            a = length - t;
            b = length;
        }
    }
    ThumbRect = m_vertical ? RECT{0, a, W, b} : RECT{a, 0, b, H};
    CXFrame::Relayout();
    return S_OK;
}

SIZE CXSlider::GetDesiredSize() {
    return ScaledDrawableSize(m_background[0].p, m_scale);
}

HRESULT CXSlider::Paint(HDC dc, RECT rect) {
    const LONG bw = BandRect.right - BandRect.left;
    const LONG bh = BandRect.bottom - BandRect.top;
    RECT band{};
    if (m_vertical) {
        band.left = rect.left + (rect.right - rect.left - bw) / 2;
        band.top = rect.top;
    } else {
        band.left = rect.left;
        band.top = rect.top + (rect.bottom - rect.top - bh) / 2;
    }
    band.right = band.left + bw;
    band.bottom = band.top + bh;
    if (!m_noPaint) {
        for (auto& bkg : m_background) {
            if (bkg) {
                bkg->Draw(dc, band);
            }
        }
    }
    CXDraw* fill = nullptr;
    CXDraw* thumb = ThumbImage[0].p;
    if (State >= 0 && State <= 2) {
        fill = Fill[State].p;
        if (ThumbImage[State]) {
            thumb = ThumbImage[State].p;
        }
    }
    if (fill) {
        if (m_vertical) {
            fill->Draw(dc, RECT{band.left, band.top, band.right, rect.top + ThumbRect.bottom});
        } else {
            fill->Draw(dc, RECT{band.left, band.top, rect.left + ThumbRect.left, band.bottom});
        }
    }
    if (thumb) {
        const SIZE s = ScaledDrawableSize(thumb, m_scale);
        LONG left = rect.left + (m_vertical ? 0 : ThumbRect.left);
        const LONG top = rect.top + ThumbRect.top + (ThumbRect.bottom - ThumbRect.top - s.cy) / 2;
        if (left + s.cx > rect.right) {
            left = rect.right - s.cx;
        }
        thumb->Draw(dc, RECT{left, top, left + s.cx, top + s.cy});
    }
    return S_OK;
}

void CXSlider::RequestRelayout() {
    RequestLayout();
    Invalidate();
}

void CXSlider::DragTo(POINT cursor) {
    const POINT origin = ScreenOrigin();
    const RECT host = GetHostRect();
    const int B = m_vertical ? host.bottom - host.top : host.right - host.left;
    const int T = m_vertical ? ThumbRect.bottom - ThumbRect.top : ThumbRect.right - ThumbRect.left;
    const int travel = std::max(B - T, 0);
    const int at = m_vertical ? cursor.y - origin.y : cursor.x - origin.x;
    const int d = std::clamp(DragOffset + at, 0, travel);
    int64_t v = 0;
    if (d == 0) {
        v = 0;
    } else if (d == travel) {
        v = Range;
    } else if (B > 0) {
        v = Range * d / B;
    }
    if (v != Value) {
        int64_t previous = Value;
        Value = v;
        FireEvent(kSliderChanged, reinterpret_cast<INT_PTR>(&previous));
        RequestRelayout();
    }
}

void CXSlider::ClickAt(POINT cursor) {
    const POINT o = ScreenOrigin();
    const POINT p{cursor.x - o.x, cursor.y - o.y};
    const RECT own{0, 0, GetWidth(), GetHeight()};
    if (!PtInRect(&own, p) || PtInRect(&ThumbRect, p)) {
        return;
    }
    if (SliderType == kSliderJump) {
        const RECT host = GetHostRect();
        const int B = m_vertical ? host.bottom - host.top : host.right - host.left;
        const int T = m_vertical ? ThumbRect.bottom - ThumbRect.top : ThumbRect.right - ThumbRect.left;
        const int x = std::min(static_cast<int>(m_vertical ? p.y : p.x), B - T);
        int64_t v = 0;
        if (x <= 0) {
            v = 0;
        } else if (x == B - T) {
            v = Range;
        } else if (B > 0) {
            v = Range * x / B;
        }
        if (v != Value) {
            int64_t previous = Value;
            Value = v;
            const INT_PTR param = reinterpret_cast<INT_PTR>(&previous);
            FireEvent(kSliderBegin, param);
            FireEvent(kSliderChanged, param);
            FireEvent(kSliderDone, param);
            RequestRelayout();
        }
    } else if (SliderType == kSliderStep) {
        const LONG at = m_vertical ? p.y : p.x;
        const LONG start = m_vertical ? ThumbRect.top : ThumbRect.left;
        const LONG end = m_vertical ? ThumbRect.bottom : ThumbRect.right;
        if (at > end) {
            StepBy(1);
        } else if (at < start) {
            StepBy(-1);
        }
    }
}

void CXSlider::StepBy(int n) {
    const int length = m_vertical ? GetHeight() : GetWidth();
    if (length >= Range) {
        return;
    }
    int64_t previous = Value;
    int64_t v = Value + static_cast<int64_t>(n) * Step;
    v = std::max<int64_t>(v, 0);
    v = std::min<int64_t>(v, Range - length);
    if (v == Value) {
        return;
    }
    Value = v;
    const INT_PTR param = reinterpret_cast<INT_PTR>(&previous);
    if (!m_vertical) {
        FireEvent(kSliderBegin, param);
    }
    FireEvent(kSliderChanged, param);
    if (!m_vertical) {
        FireEvent(kSliderDone, param);
    }
    RequestRelayout();
}

LRESULT CXSlider::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (CursorOverThumb()) {
        SetThumbState(kThumbHover);
    }
    if (!m_vertical) {
        CXFrame::OnMouseEnter(msg, wParam, lParam, handled);
    }
    return 0;
}

LRESULT CXSlider::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    SetThumbState(kThumbNormal);
    if (!m_vertical) {
        CXFrame::OnMouseLeave(msg, wParam, lParam, handled);
    }
    return 0;
}

LRESULT CXSlider::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (target != this) {
        return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
    }
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    TKeepAlive<CXFrame> keep(this);
    switch (msg) {
        case WM_MOUSEMOVE:
            if (Dragging) {
                DragTo(CursorScreenPos());
            } else {
                SetThumbState(CursorOverThumb() ? kThumbHover : kThumbNormal);
            }
            break;
        case WM_LBUTTONDOWN: {
            // A slider that was pressed takes the keyboard.
            SetFocus(true);
            PressThumb();
            ValueAtPress = Value;
            SetThumbState(kThumbPressed);
            FireEvent(kSliderBegin, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
            break;
        }
        case WM_LBUTTONUP:
            Dragging = FALSE;
            if (CursorOverThumb()) {
                SetThumbState(kThumbHover);
            } else {
                SetThumbState(kThumbNormal);
                if (Value != ValueAtPress) {
                    FireEvent(kSliderDone, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
                }
            }
            break;
        case WM_CAPTURECHANGED:
            Dragging = FALSE;
            break;
        case XM_CLICK:
            // The release that ends a thumb drag is no click beside the thumb.
            if (!m_pressOnThumb) {
                ClickAt(CursorScreenPos());
            }
            m_pressOnThumb = false;
            break;
        case WM_KEYDOWN:
            if (!IsFocused() || !OnKey(wParam)) {
                return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
            }
            break;
        case XM_MOUSEENTER:
            OnMouseEnter(msg, wParam, lParam, handled);
            break;
        case XM_MOUSELEAVE:
            OnMouseLeave(msg, wParam, lParam, handled);
            break;
        default:
            return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
    }
    *handled = TRUE;
    return 0;
}

bool CXSlider::OnKey(WPARAM key) {
    // Towards the value's growth: right, and up, or down for a vertical slider filled from the top.
    const int up = m_vertical && FromTop ? 1 : -1;
    const int64_t all = Step > 0 ? Range / Step + 1 : Range + 1;
    const int everything = static_cast<int>(std::min<int64_t>(all, 1 << 30));
    switch (key) {
        case VK_RIGHT:
            StepBy(1);
            return true;
        case VK_LEFT:
            StepBy(-1);
            return true;
        case VK_DOWN:
            StepBy(m_vertical ? up : -1);
            return true;
        case VK_UP:
            StepBy(m_vertical ? -up : 1);
            return true;
        case VK_NEXT:
            StepBy(10);
            return true;
        case VK_PRIOR:
            StepBy(-10);
            return true;
        case VK_HOME:
            StepBy(-everything);
            return true;
        case VK_END:
            StepBy(everything);
            return true;
        default:
            return false;
    }
}

CXHSlider::CXHSlider() : CXSlider(false) {}

CXVSlider::CXVSlider() : CXSlider(true) {}

namespace {

const bool kSlidersRegistered = [] {
    RegisterElementClass("CXHSlider", []() -> CXElement* { return new CXHSlider(); });
    RegisterElementClass("CXVSlider", []() -> CXElement* { return new CXVSlider(); });
    return true;
}();

}  // namespace
