#include "ui/windows/StandardWin.h"

#include "ui/core/SkinLoader.h"

namespace {

void SetHitCaption(CXFrame* frame) {
    PropertyMap map;
    map["NCHittest"].Text = L"2";
    frame->SetProperties(&map);
}

}  // namespace

CXStandardWin::CXStandardWin() : CloseObserver(this, &CXStandardWin::OnTitleEvent) {}

CXStandardWin::~CXStandardWin() {
    if (CloseButton) {
        CloseButton->RemoveEventObserver(kButtonClick, &CloseObserver);
    }
    TitleText = nullptr;
    IconFrame = nullptr;
    ClientPanel = nullptr;
    CloseButton = nullptr;
}

HRESULT CXStandardWin::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXStandardWin) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_CXWindow || iid == IID_XElementObject) {
        return CXWindow::QueryInterface(iid, object);
    }
    *object = nullptr;
    return E_FAIL;
}

HRESULT CXDialog::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CXDialog) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXStandardWin::QueryInterface(iid, object);
}

BOOL CXStandardWin::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         DWORD mapId) {
    if (CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId)) {
        return TRUE;
    }
    if (mapId == 0 && msg == WM_CREATE) {
        BOOL handled = FALSE;
        result = OnCreate(&handled);
        return handled;
    }
    return FALSE;
}

LRESULT CXStandardWin::OnCreate(BOOL* handled) {
    *handled = FALSE;
    XPtr<CXDockPanel> root(new CXDockPanel());
    SetRootFrame(root.p);

    TitleBar = new CXDockPanel();
    TitleBar->SetDockType(kDockTop);
    TitleBar->SetRect(RECT{0, 0, 0, 31}, true);
    SetHitCaption(TitleBar.p);
    root->AddChild(static_cast<CXFrame*>(TitleBar.p));

    CloseButton = new CXButton();
    CloseButton->SetDockType(kDockRight);
    CloseButton->SetRect(RECT{0, 0, 21, 21}, true);
    CloseButton->SetMargin(RECT{0, 2, 4, 0}, true);
    CloseButton->SetAutoHeight(true);
    CloseButton->AddEventObserver(kButtonClick, &CloseObserver);
    TitleBar->AddChild(static_cast<CXFrame*>(CloseButton.p));

    IconFrame = new CXFrame();
    IconFrame->SetRect(RECT{0, 0, 24, 24}, true);
    IconFrame->SetDockType(kDockLeft);
    IconFrame->SetAutoHeight(true);
    IconFrame->SetMargin(RECT{5, 3, 0, 0}, true);
    IconFrame->SetVisible(false);
    SetHitCaption(IconFrame.p);
    TitleBar->AddChild(IconFrame.p);

    TitleText = new CXStatic();
    TitleText->SetRect(RECT{0, 0, 0, 18}, true);
    TitleText->SetDockType(kDockFill);
    TitleText->SetAutoHeight(true);
    TitleText->SetMargin(RECT{8, 4, 0, 0}, true);
    SetHitCaption(TitleText.p);
    TitleText->SetText(L"");
    TitleText->TextDraw->Font = new CXFont();
    TitleText->TextDraw->Font->Bold = TRUE;
    TitleText->SetColor(0);
    TitleBar->AddChild(static_cast<CXFrame*>(TitleText.p));

    ClientPanel = new CXDockPanel();
    ClientPanel->SetDockType(kDockFill);
    root->AddChild(static_cast<CXFrame*>(ClientPanel.p));
    return 0;
}

void CXStandardWin::SetTitle(const std::wstring& title) {
    if (TitleText) {
        TitleText->SetText(title);
    }
}

UINT CXStandardWin::OnTitleEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kButtonClick && CloseButton && sender == static_cast<CXElement*>(CloseButton.p)) {
        OnCloseButton();
    }
    return 0;
}

HRESULT CXStandardWin::OnCloseButton() {
    if (m_inModalRun) {
        // Destroying the window under its own modal loop would leave the loop waiting: end the run as
        // a cancel and let it destroy the window.
        m_closedDuringModal = true;
        EndModal = 1;
        return S_OK;
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    return S_OK;
}

namespace {

const bool kStandardRegistered = [] {
    RegisterElementClass("CXStandardWin", []() -> CXElement* { return new CXStandardWin(); });
    RegisterElementClass("CXDialog", []() -> CXElement* { return new CXDialog(); });
    return true;
}();

}  // namespace
