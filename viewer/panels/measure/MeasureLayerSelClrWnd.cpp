/*
 * Lets the user latch one of eight colour buttons and reports the choice once the modal loop ends.
 * Show creates the window and calls RunModal, which needs the buttons already found by
 * OnSkinLoaded and latches the one matching the present colour. Clicks arrive in OnBoxEvent, which
 * moves the latch or finishes the loop. The latch index and the chosen colour are the shared
 * state, and Show reads the colour after the loop.
 */
#include "viewer/panels/measure/MeasureLayerSelClrWnd.h"

#include <string>

#include "app/windows/WindowShadow.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/XBrush.h"

namespace {

// A null frame or one that isn't a CXButton fails the cast and is left alone.
void SetButtonState(CXFrame* button, int state) {
    if (auto* b = dynamic_cast<CXButton*>(button)) {
        b->SetState(state);
        b->Invalidate();
    }
}

}  // namespace

// On false, color is left as the caller set it, so the result must be tested before the value is
// used.
bool PresetButtonColor(CXFrame* button, COLORREF& color) {
    auto* b = dynamic_cast<CXButton*>(button);
    auto* brush = b ? dynamic_cast<CXBrush*>(b->BkgIcon.p) : nullptr;
    if (!brush) {
        return false;
    }
    color = brush->GetColor();
    return true;
}

CMeasureLayerSelClrWnd::CMeasureLayerSelClrWnd()
    : CShellBox(L"\\Viewer\\docframe\\measurelayerselclrwnd.xml", "MeasureLayerSelClrWnd") {}

HRESULT STDMETHODCALLTYPE CMeasureLayerSelClrWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CMeasureLayerSelClrWnd) {
        *object = this;
        // The caller receives a counted reference and has to release it.
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CMeasureLayerSelClrWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    for (CXFrame* button : {m_close.p, m_ok.p, m_cancel.p}) {
        Observe(button, kButtonClick);
    }
    for (int i = 0; i < 8; ++i) {
        // Skin names count from 1 and the array from 0: m_colors[0] is btnColor1 and m_colors[7]
        // is btnColor8.
        m_colors[i] = FindControl((L"btnColor" + std::to_wstring(i + 1)).c_str());
        Observe(m_colors[i].p, kButtonClick);
    }
}

std::shared_ptr<COLORREF> CMeasureLayerSelClrWnd::Show(HWND parent, COLORREF present) {
    XPtr<CMeasureLayerSelClrWnd> box(new CMeasureLayerSelClrWnd());
    ApplyWindowShadow(box.p);
    const RECT r = box->GetInitialRect();
    box->Create(parent, &r, nullptr, WS_POPUP, 0);
    // A failed creation gives the same empty result as a cancel.
    if (!box->m_hWnd) {
        return nullptr;
    }
    const int result = box->RunModal(BoxOwner(parent), present);
    // Colours are compared, not buttons, so moving to another preset of the same colour still
    // counts as no change.
    if (result == kModalOk && box->m_chosen != present) {
        return std::make_shared<COLORREF>(box->m_chosen);
    }
    return nullptr;
}

int CMeasureLayerSelClrWnd::RunModal(HWND owner, COLORREF present) {
    // Starting from the present colour makes OK without a click come out as unchanged. If no
    // preset matches it, no button is latched.
    m_chosen = present;
    m_latched = -1;
    for (int i = 0; i < 8; ++i) {
        COLORREF c = 0;
        if (PresetButtonColor(m_colors[i].p, c) && c == present) {
            // Two presets of one colour: the first one in button order is the one shown.
            m_latched = i;
            SetButtonState(m_colors[i].p, kStatePushed);
            break;
        }
    }
    PlaceOverOwner();
    return DoModal(owner, TRUE, SW_SHOW);
}

int CMeasureLayerSelClrWnd::GetLatchedButton() const {
    // With nothing latched, -1 becomes 0; the last button, 7, becomes 8.
    return m_latched + 1;
}

// Keeps at most one button pushed by releasing the old one before pushing the new. The index must
// be 0 to 7, as it goes straight into m_colors.
void CMeasureLayerSelClrWnd::SelectColorButton(int index) {
    if (index == m_latched) {
        return;
    }
    if (m_latched >= 0) {
        SetButtonState(m_colors[m_latched].p, kStateNormal);
    }
    m_latched = index;
    SetButtonState(m_colors[index].p, kStatePushed);
    COLORREF c = 0;
    if (PresetButtonColor(m_colors[index].p, c)) {
        m_chosen = c;
    }
}

UINT CMeasureLayerSelClrWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    // The null test keeps a missing control from matching a null sender.
    auto is = [sender](const XPtr<CXFrame>& f) { return f && sender == static_cast<CXElement*>(f.p); };
    if (is(m_ok)) {
        Finish(kModalOk);
    } else if (is(m_close) || is(m_cancel)) {
        Finish(kModalCancel);
    } else {
        for (int i = 0; i < 8; ++i) {
            if (is(m_colors[i])) {
                SelectColorButton(i);
                break;
            }
        }
    }
    return 0;
}

BOOL CMeasureLayerSelClrWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                  LRESULT& result, DWORD mapId) {
    // For map 0 all three key messages are consumed here, so the base class doesn't see them;
    // other messages pass on.
    if (mapId == 0 && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR)) {
        // Esc cancels; no other key does anything here.
        if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
            Finish(kModalCancel);
        }
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
