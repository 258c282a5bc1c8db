#include "viewer/docframe/DocStatusBar.h"

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "platform/win/ColorDialog.h"
#include "viewer/docframe/ColorChoice.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"

namespace {

// The colour button's screen rectangle, for the dialog's hook (one colour dialog at a time).
RECT g_colorButtonRect{};

UINT_PTR ColorDialogHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        RECT r{};
        GetWindowRect(dialog, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(dialog, nullptr, g_colorButtonRect.right - w,
                     g_colorButtonRect.top - h - GetDpiScale()->ScaleValue(8), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    return 0;
}

bool ChooseWithDialog(HWND owner, COLORREF& color) {
    return ChooseColourWithHook(owner, ColorDialogHook, color);
}

std::function<bool(HWND, COLORREF&)>& ColorChooser() {
    static std::function<bool(HWND, COLORREF&)> chooser = ChooseWithDialog;
    return chooser;
}

XPtr<CXButton> FindButton(CXFrame* root, const wchar_t* name) {
    CXFrame* out = nullptr;
    XPtr<CXButton> button;
    if (root && SUCCEEDED(root->FindChild(name, &out)) && out) {
        button = dynamic_cast<CXButton*>(out);
        out->Release();
    }
    return button;
}

}  // namespace

CDocStatusBar::CDocStatusBar() : m_observer(this, &CDocStatusBar::OnControlEvent) {
    m_status = std::make_shared<CDocStatus>();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    m_status->backgroundColor = static_cast<COLORREF>(config->bkgclr) & 0xFFFFFF;
    m_status->gridShown = config->isshowgrip ? 1 : 0;
    m_status->gridSnap = config->isenablegripsnap ? 1 : 0;
    m_status->lineweightShown = 0;
}

CDocStatusBar::~CDocStatusBar() {
    for (CXButton* button : {BtnBkgClr.p, BtnLineWeight.p, BtnGrid.p, BtnGridSnap.p}) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT CDocStatusBar::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocStatusBar) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CDocStatusBar::SetColorChooser(std::function<bool(HWND, COLORREF&)> chooser) {
    ColorChooser() = chooser ? std::move(chooser) : ChooseWithDialog;
}

void CDocStatusBar::SetButton(CXButton* button, bool pushed, const wchar_t* tip) {
    if (!button) {
        return;
    }
    button->SetState(pushed ? kStatePushed : kStateNormal);
    button->SetToolTip(tip);
    button->Invalidate();
}

int CDocStatusBar::BindControls() {
    BtnBkgClr = FindButton(this, L"btnBkgClr");
    BtnLineWeight = FindButton(this, L"btnLineWeight");
    BtnGrid = FindButton(this, L"btnGrid");
    BtnGridSnap = FindButton(this, L"btnGridSnap");
    for (CXButton* button : {BtnBkgClr.p, BtnLineWeight.p, BtnGrid.p, BtnGridSnap.p}) {
        if (button) {
            button->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    if (m_status->gridShown) {
        SetButton(BtnGrid.p, true, L"网格：开");
    } else if (BtnGrid) {
        BtnGrid->SetToolTip(L"网格：关");
    }
    if (m_status->gridShown && m_status->gridSnap) {
        SetButton(BtnGridSnap.p, true, L"网格捕捉：开");
    } else if (BtnGridSnap) {
        BtnGridSnap->SetToolTip(L"网格捕捉：关");
    }
    return 1;
}

UINT CDocStatusBar::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(BtnBkgClr.p)) {
        ChooseBackgroundColor();
    } else if (sender == static_cast<CXElement*>(BtnLineWeight.p)) {
        ToggleLineWeight();
    } else if (sender == static_cast<CXElement*>(BtnGrid.p)) {
        ToggleGrid();
    } else if (sender == static_cast<CXElement*>(BtnGridSnap.p)) {
        ToggleGridSnap();
    }
    return 0;
}

void CDocStatusBar::NotifyStatusChange(DocStatusChangeEvent event) {
    if (m_callback) {
        m_callback(event, std::make_shared<CDocStatus>(*m_status));
    }
}

void CDocStatusBar::ShowLineWeight() {
    if (m_status->lineweightShown) {
        return;
    }
    m_status->lineweightShown = 1;
    SetButton(BtnLineWeight.p, true, L"线宽：开");
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->isdisplaylineweight = 1;
    config->Save();
}

void CDocStatusBar::ToggleLineWeight() {
    const bool on = BtnLineWeight ? BtnLineWeight->State != kStatePushed : !m_status->lineweightShown;
    m_status->lineweightShown = on ? 1 : 0;
    SetButton(BtnLineWeight.p, on, on ? L"线宽：开" : L"线宽：关");
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->isdisplaylineweight = m_status->lineweightShown;
    config->Save();
    NotifyStatusChange(DocStatusLineWeight);
}

void CDocStatusBar::ToggleGrid() {
    const bool wasOn = BtnGrid ? BtnGrid->State == kStatePushed : m_status->gridShown != 0;
    if (wasOn) {
        m_status->gridShown = 0;
        SetButton(BtnGrid.p, false, L"网格：关");
        if (m_status->gridSnap) {
            // Snap stays wanted; it only shows off while there is no grid to snap to.
            SetButton(BtnGridSnap.p, false, L"网格捕捉：关");
        }
    } else {
        m_status->gridShown = 1;
        SetButton(BtnGrid.p, true, L"网格：开");
        if (m_status->gridSnap) {
            SetButton(BtnGridSnap.p, true, L"网格捕捉：开");
        }
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->isshowgrip = m_status->gridShown;
    config->Save();
    NotifyStatusChange(DocStatusGrid);
}

void CDocStatusBar::ToggleGridSnap() {
    const bool wasOn =
        BtnGridSnap ? BtnGridSnap->State == kStatePushed : (m_status->gridSnap && m_status->gridShown);
    bool gridSwitchedOn = false;
    if (wasOn) {
        m_status->gridSnap = 0;
        SetButton(BtnGridSnap.p, false, L"网格捕捉：关");
    } else {
        m_status->gridSnap = 1;
        SetButton(BtnGridSnap.p, true, L"网格捕捉：开");
        if (!m_status->gridShown) {
            m_status->gridShown = 1;
            SetButton(BtnGrid.p, true, L"网格：开");
            gridSwitchedOn = true;
        }
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->isenablegripsnap = m_status->gridSnap;
    if (gridSwitchedOn) {
        config->isshowgrip = 1;
    }
    config->Save();
    if (gridSwitchedOn) {
        NotifyStatusChange(DocStatusGrid);
    }
    NotifyStatusChange(DocStatusGridSnap);
}

void CDocStatusBar::ChooseBackgroundColor() {
    if (BtnBkgClr) {
        g_colorButtonRect = BtnBkgClr->GetHostRect();
        if (HWND host = GetHwnd()) {
            MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&g_colorButtonRect), 2);
        }
    }
    COLORREF color = RGB(255, 255, 255);
    if (!ColorChooser()(GetHwnd(), color)) {
        return;
    }
    m_status->backgroundColor = color & 0xFFFFFF;
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->bkgclr = static_cast<int>(m_status->backgroundColor);
    config->Save();
    NotifyStatusChange(DocStatusBackground);
}
