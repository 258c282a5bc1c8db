/*
 * Keeps the process's current circle measure settings window and links its controls to the stored
 * measure settings. Show closes any earlier window, prepares a new one and places it; Close stops
 * the following, ends the subscription and destroys the native window. Clicks go out through the
 * hub's setters, and the hub's notifications come back to OnMeasureParamChanged, which sets the
 * controls from the configuration.
 */
#include "viewer/panels/measure/MeasureCircleCfgWnd.h"

#include "app/PVConfigMgr.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/SkinLoader.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

// This static holds a counted reference, which keeps the current window alive between Show and
// Close.
XPtr<CMeasureCircleCfgWnd>& Instance() {
    static XPtr<CMeasureCircleCfgWnd> current;
    return current;
}

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

}  // namespace

void ShowUnitPair(CXFrame* metres, CXFrame* millimetres, bool inMillimetres) {
    SetCheckState(metres, !inMillimetres);
    SetCheckState(millimetres, inMillimetres);
}

bool TakeUnitClick(CXFrame* clicked, CXFrame* other) {
    // The state read here is the one after the click. With metres chosen, clicking metres leaves
    // it unchecked, so it is checked again and nothing is stored; clicking millimetres leaves that
    // box checked and clears metres.
    if (!IsChecked(clicked)) {
        // One unit is always chosen.
        SetCheckState(clicked, true);
        return false;
    }
    SetCheckState(other, false);
    return true;
}

HRESULT STDMETHODCALLTYPE CMeasureCircleCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CMeasureCircleCfgWnd) {
        *object = this;
        // The caller receives its own reference and has to release it.
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CMeasureCircleCfgWnd* CMeasureCircleCfgWnd::Current() {
    return Instance().p;
}

CMeasureCircleCfgWnd* CMeasureCircleCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                 std::shared_ptr<CVisualizeDevice> device,
                                                 std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                 std::shared_ptr<CMeasureNormalParamMge> hub, int showFill) {
    Close();
    XPtr<CMeasureCircleCfgWnd> window(new CMeasureCircleCfgWnd());
    // Stored before Prepare, so that Close in the failure branch finds the window and undoes the
    // hub subscription.
    Instance() = window;
    if (!window->Prepare(host, view, std::move(device), std::move(editor), topOffset, std::move(hub))) {
        LogDebug(L"MeasureCircleCfgWnd: the window could not be made");
        Close();
        return nullptr;
    }
    window->Place(showFill);
    // The returned pointer carries no reference of its own; it stays good while this window is the
    // current one.
    return window.p;
}

void CMeasureCircleCfgWnd::Close() {
    // This reference keeps the window alive to the end of the function, after the static one is
    // dropped.
    XPtr<CMeasureCircleCfgWnd> window = Instance();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    // Cleared before DestroyWindow, so a Close reached from the messages it sends finds no window
    // and returns.
    Instance() = nullptr;
    if (window->m_hub) {
        window->m_hub->Unsubscribe(window.p);
    }
    if (window->m_hWnd) {
        window->DestroyWindow();
    }
    // Others may still hold the object, and the view pointer is not counted, so it must not stay
    // behind.
    window->m_view = nullptr;
}

void CMeasureCircleCfgWnd::OnClosed() {
    // The posted task may run after a later Show has made another window current; that one must
    // stay open.
    if (Instance().p == this) {
        Close();
    }
}

HRESULT CMeasureCircleCfgWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\measurecirclecfgwnd.xml", "MeasureCircleCfgWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    // The elements are found by name in the skin, so binding has to follow the load.
    BuildLayerRow();
    m_fillRow = Bind(L"dpEnableFill");
    m_fill = Bind(L"btnEnableFill", kButtonClick);
    m_unitM = Bind(L"ckUnitM", kAsyncChangeEvent);
    m_unitMM = Bind(L"ckUnitMM", kAsyncChangeEvent);
    return S_OK;
}

void CMeasureCircleCfgWnd::ShowUnit() {
    ShowUnitPair(m_unitM.p, m_unitMM.p, Cfg().ismeasureregiondefaultunit != 0);
}

void CMeasureCircleCfgWnd::Place(int showFill) {
    m_showFill = showFill ? 1 : 0;
    ShowUnit();
    SetSwitchState(m_fill.p, Cfg().ismeasureregionfill != 0);
    const RECT skin = GetInitialRect();
    int height = skin.bottom - skin.top;
    if (m_fillRow) {
        // Hiding the row also takes its height and vertical margins off the window: a skin height
        // of 200 with a row of 30 and margins of 4 and 4 gives 162.
        if (!m_showFill) {
            const RECT margin = m_fillRow->GetMargin();
            height -= m_fillRow->GetHeight() + margin.top + margin.bottom;
        }
        m_fillRow->SetVisible(m_showFill != 0);
    }
    ShowAt(skin.right - skin.left, height);
}

UINT CMeasureCircleCfgWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    // Handling a click can drop the last other reference to this window.
    XPtr<CMeasureCircleCfgWnd> keep(this);
    auto is = [sender](const XPtr<CXFrame>& frame) {
        return frame && sender == static_cast<CXElement*>(frame.p);
    };
    if (id == kButtonClick) {
        if (is(m_close)) {
            CloseLater();
        } else if (is(m_layerMge)) {
            OpenMeasureLayerMge();
        } else if (is(m_fill)) {
            const bool on = !IsSwitchOn(m_fill.p);
            SetSwitchState(m_fill.p, on);
            if (m_hub) {
                m_hub->SetMeasureRegionFill(this, on ? 1 : 0);
            }
        }
        return 0;
    }
    if (id == kAsyncChangeEvent && m_hub) {
        // Each setter runs only when the click really chose another unit; 0 stands for metres and
        // 1 for millimetres, as ShowUnit reads them.
        if (is(m_unitM) && TakeUnitClick(m_unitM.p, m_unitMM.p)) {
            m_hub->SetMeasureRegionDefaultUnit(this, 0);
        } else if (is(m_unitMM) && TakeUnitClick(m_unitMM.p, m_unitM.p)) {
            m_hub->SetMeasureRegionDefaultUnit(this, 1);
        }
    }
    return 0;
}

// Only the id arrives, so the value is read from the configuration, which must already hold the
// new setting by then.
void CMeasureCircleCfgWnd::OnMeasureParamChanged(int id) {
    if (id == kMNPRegionFill) {
        SetSwitchState(m_fill.p, Cfg().ismeasureregionfill != 0);
    } else if (id == kMNPRegionDefaultUnit) {
        ShowUnit();
    }
}
