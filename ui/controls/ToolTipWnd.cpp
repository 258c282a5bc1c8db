#include "ui/controls/ToolTipWnd.h"

#include <algorithm>

#include "platform/win/DesktopWindow.h"

#include "ui/controls/ControlSupport.h"
#include "ui/core/SkinLoader.h"

bool LabelStandardToolTips = false;
bool ButtonStandardToolTips = false;

POINT BalloonPointFor(POINT cursor, int dx, int dy) {
    return POINT{cursor.x + dx, cursor.y + dy};
}

CToolTipWnd::CToolTipWnd() = default;

CToolTipWnd::~CToolTipWnd() = default;

HRESULT CToolTipWnd::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CToolTipWnd, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

void CToolTipWnd::AttachTextLabel(CXStatic* label) {
    TextLabel = label;
    if (TextLabel && !PendingText.empty()) {
        TextLabel->SetText(PendingText);
        if (TextLabel->TextDraw) {
            TextLabel->TextDraw->FixAlpha = TRUE;
        }
    }
}

HRESULT CToolTipWnd::Show(std::wstring text, HWND owner, RECT rect) {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        Close();
    }
    for (size_t at; (at = text.find(L"\\n")) != std::wstring::npos;) {
        text.replace(at, 2, L"\n");
    }
    if (TextLabel) {
        TextLabel->SetText(text);
    } else {
        PendingText = text;
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    return PopupAtPoint(owner, &rect, false);
}

namespace {

// The text's size with a row per line break and no wrapping. A multi-line label is measured the way it
// lays out its rows: its desired size is that of the rows wrapped at its current width, which is the
// balloon's last width less the padding, so sizing a new text from it would narrow the balloon at every
// show; and its text drawable keeps the text it had before it turned multi-line.
SIZE UnwrappedTextSize(CXStatic* label) {
    if (!label->Multiline) {
        return label->GetDesiredSize();
    }
    constexpr int kUnbounded = 1 << 16;
    label->SetRect(RECT{0, 0, kUnbounded, 0}, false);
    const SIZE rows = label->LayoutChars();
    LONG right = 0;
    for (const TLabelChar& c : label->Chars) {
        right = std::max(right, c.Rect.right);
    }
    // A row wraps before a character that, with the gap after it, would pass the label's right edge.
    return SIZE{right > 0 ? right + label->CharGap : 0, rows.cy};
}

}  // namespace

void CToolTipWnd::GetPopupSize(SIZE* size) {
    if (!size) {
        return;
    }
    if (!TextLabel) {
        *size = SIZE{0, 0};
        return;
    }
    // The skin keeps the label 8 px in from either side; a tall text gets 10 px of height besides.
    const int padX = m_scale->ScaleValue(16);
    const int padY = m_scale->ScaleValue(10);
    SIZE s = UnwrappedTextSize(TextLabel.p);
    s.cx += padX;
    if (s.cy <= m_scale->ScaleValue(28)) {
        s.cy = m_scale->ScaleValue(28);
    } else {
        s.cy += padY;
        if (FirstSizing) {
            TextLabel->Multiline = TRUE;
            TextLabel->LayoutDirty = TRUE;
            TextLabel->RequestLayout();
            TextLabel->Invalidate();
            FirstSizing = FALSE;
            if (s.cy > m_scale->ScaleValue(150)) {
                s.cy += padY;
            }
        }
    }
    if (TextLabel->Multiline) {
        // The rows are laid out at the width the label gets in the balloon and are one pixel apart,
        // which the unwrapped height leaves out: the balloon takes whichever is taller, or its last
        // rows would fall outside the label and not be drawn.
        TextLabel->SetRect(RECT{0, 0, s.cx - padX, s.cy - padY}, false);
        s.cy = std::max(s.cy, TextLabel->GetDesiredSize().cy + padY);
    }
    *size = s;
}

BOOL CToolTipWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD mapId) {
    if (mapId == 0) {
        if (msg == WM_CREATE) {
            np::win::SetDesktopWindowType(hWnd, np::win::DesktopWindowType::Tooltip);
            SetLayeredStyle(true);
            LoadSkinElement(L"\\other\\tooltipwnd.xml", "ballontipwnd", this);
            if (m_rootFrame) {
                CXFrame* found = nullptr;
                if (SUCCEEDED(m_rootFrame->FindChild(L"TipText", &found)) && found) {
                    XPtr<CXFrame> hold;
                    hold.Attach(found);
                    if (auto* label = dynamic_cast<CXStatic*>(found)) {
                        AttachTextLabel(label);
                    }
                }
            }
        } else if (msg == WM_TIMER && wParam == kToolTipCloseTimerId) {
            ::KillTimer(m_hWnd, kToolTipCloseTimerId);
            Close();
            result = 0;
            return TRUE;
        }
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

namespace {

const bool kToolTipRegistered = [] {
    RegisterElementClass("CToolTipWnd", []() -> CXElement* { return new CToolTipWnd(); });
    return true;
}();

}  // namespace
