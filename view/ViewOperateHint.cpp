/*
 * Builds the hint bar from a dock panel holding one label, and keeps tool cursors off it.
 * CreateHostWindow makes both elements before the base class makes the window, then hands the
 * panel over as root frame. SetHintText needs that label: it resizes it to the text, asks for a
 * layout and shows the bar if it is hidden. Messages pass ApplyOverlayCursorRule first and go on
 * to the base class when it does not take them.
 */
#include "view/ViewOperateHint.h"

#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/draw/XText.h"

namespace {

void SetFontHeight(CXStatic* label, int height) {
    if (!label->TextDraw) {
        label->TextDraw = new CXText();
    }
    if (!label->TextDraw->Font) {
        label->TextDraw->Font = new CXFont();
    }
    label->TextDraw->Font->Size = height;
    // Dropped after the new size is stored, so a handle made for the old size is not kept.
    label->TextDraw->Font->DropHandle();
}

}  // namespace

bool ApplyOverlayCursorRule(CQZChildWindow* overlay, UINT msg, LRESULT& result) {
    if (msg != WM_SETCURSOR) {
        return false;
    }
    // An element under the cursor (or the pressed one) may set its own; otherwise the arrow.
    CXFrame* element =
        overlay->GetPressedElement() ? overlay->GetPressedElement() : overlay->GetHoverElement();
    // Stays FALSE with no element, or when the element sets no cursor; both cases end in the
    // arrow.
    BOOL handled = FALSE;
    if (element) {
        element->UpdateCursor(&handled);
    }
    if (!handled) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    // TRUE halts further WM_SETCURSOR processing, so no other window replaces the cursor just set.
    result = TRUE;
    return true;
}

CViewOperateHint::CViewOperateHint() = default;

CViewOperateHint::~CViewOperateHint() {
    m_label = nullptr;
    m_root = nullptr;
}

HRESULT STDMETHODCALLTYPE CViewOperateHint::QueryInterface(REFIID iid, void** object) {
    // A null object goes to the base class, as does any other id.
    if (object && iid == IID_CViewOperateHint) {
        *object = static_cast<CXElement*>(static_cast<CXFrame*>(this));
        AddRef();
        return S_OK;
    }
    return CQZChildWindow::QueryInterface(iid, object);
}

HRESULT CViewOperateHint::CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) {
    const TDpiScale* scale = GetDpiScale();
    SetRect(RECT{0, 0, 460, 28}, true);
    const RECT bar = GetRect();
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(0xFFFFFF);

    m_root = XPtr<CXDockPanel>(new CXDockPanel());
    m_root->SetDockType(kDockTop);
    m_root->SetRect(RECT{0, 0, bar.right - bar.left, bar.bottom - bar.top}, false);
    m_root->SetMargin(RECT{}, false);
    m_root->SetMarginType(0);
    m_root->SetBackground(brush.p);

    m_label = XPtr<CXStatic>(new CXStatic());
    m_label->SetDockType(kDockCenter);
    m_label->SetMargin(RECT{}, false);
    m_label->SetMarginType(0);
    m_label->SetAutoWidth(true);
    m_label->SetAutoHeight(true);
    SetFontHeight(m_label.p, scale->ScaleValue(-12));
    m_label->SetColor(0x333333);
    m_label->SetNormalColor(0x333333);
    m_label->SetOnColor(0x333333);
    m_label->SetDownColor(0x333333);
    m_label->SetDisableColor(0x333333);
    m_root->AddChild(static_cast<CXFrame*>(m_label.p));
    HRESULT hr = CQZChildWindow::CreateHostWindow(parentFrame, parentWindow);
    SetRootFrame(m_root.p);
    return hr;
}

BOOL CViewOperateHint::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result, DWORD mapId) {
    if (ApplyOverlayCursorRule(this, msg, result)) {
        return TRUE;
    }
    return CQZChildWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

HRESULT CViewOperateHint::SetHintText(const std::wstring& text) {
    if (!m_label) {
        return E_FAIL;
    }
    m_label->SetText(text);
    // Measured only after the text is set: a prompt of 300 x 16 gives the label the rectangle 0,
    // 0, 300, 16.
    const SIZE desired = m_label->GetDesiredSize();
    m_label->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
    if (!m_root->IsLayoutPending()) {
        m_root->RequestLayout();
    }
    m_root->Invalidate();
    if (!IsVisible()) {
        return SetVisible(true);
    }
    return S_OK;
}
