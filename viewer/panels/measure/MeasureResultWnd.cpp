/*
 * Shows a measurement result in a modal box and puts the same text on the clipboard. Show creates
 * the window, and ShowText fits the label to the text, copies it and then blocks in DoModal until
 * a button calls Finish. The "no hint" choice is saved only when the box is confirmed with OK.
 */
#include "viewer/panels/measure/MeasureResultWnd.h"

#include "app/InstallInfo.h"
#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"

CMeasureResultWnd::CMeasureResultWnd() : CShellBox(L"\\Viewer\\docframe\\measureresultwnd.xml", "MeasureResultWnd") {}

HRESULT STDMETHODCALLTYPE CMeasureResultWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CMeasureResultWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CMeasureResultWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"BtnOK");
    m_noHint = FindControl(L"ckNoHint");
    m_title = FindControl(L"StTitle");
    m_text = FindControl(L"stText");
    Observe(m_close.p, kButtonClick);
    Observe(m_ok.p, kButtonClick);
    Observe(m_noHint.p, kAsyncChangeEvent);
    PlaceOverOwner();
}

int CMeasureResultWnd::Show(HWND host, const std::wstring& text) {
    // This reference holds the box for the whole modal run, which ends before Show returns.
    XPtr<CMeasureResultWnd> box(new CMeasureResultWnd());
    ApplyWindowShadow(box.p);
    const RECT r = box->GetInitialRect();
    box->Create(host, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    // Without a window there is nothing to run, so the caller gets the cancel result and the text
    // is not copied.
    if (!box->m_hWnd) {
        return kModalCancel;
    }
    return box->ShowText(BoxOwner(host), text);
}

int CMeasureResultWnd::ShowText(HWND owner, const std::wstring& text) {
    if (auto* label = dynamic_cast<CXStatic*>(m_text.p)) {
        CXFrame* parent = label->GetParent();
        const int available = parent ? parent->GetWidth() : label->GetWidth();
        label->SetText(text);
        // The natural size is measured first: text that fits in the parent keeps its own width.
        SIZE size = label->GetDesiredSize();
        if (size.cx > available) {
            // A long result wraps inside the box instead of widening the label past it.
            size.cx = available;
            label->SetAutoWidth(false);
            label->SetAutoHeight(false);
            label->SetDockType(EDockType::Left);
            // The width is fixed and the height left at zero, so the next measurement gives the
            // height of the wrapped text. In a parent 300 wide, text 420 wide becomes 300 wide and
            // as tall as its lines need.
            label->SetRect(RECT{0, 0, size.cx, 0}, false);
            size = label->GetDesiredSize();
            // The second measurement may report another width, so the available one is put back.
            size.cx = available;
        }
        label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        if (parent) {
            parent->RequestLayout();
            parent->Invalidate();
        }
    }
    // A clipboard that cannot be had only skips the copy.
    CopyTextToClipboard(text);
    return DoModal(owner, TRUE, SW_SHOW);
}

UINT CMeasureResultWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    if (m_close && sender == static_cast<CXElement*>(m_close.p)) {
        Finish(kModalCancel);
    } else if (m_ok && sender == static_cast<CXElement*>(m_ok.p)) {
        // The checkbox is read only here; leaving through the close button discards a tick.
        auto* noHint = dynamic_cast<CXCheckBox*>(m_noHint.p);
        if (noHint && noHint->CheckValue == kChecked) {
            CPVConfigMgr::GetInstance()->m_settingData.isshowmeasureresultwnd = 0;
            CPVConfigMgr::GetInstance()->Save();
        }
        Finish(kModalOk);
    }
    return 0;
}
