/*
 * Runs the single settings window for area and perimeter measuring. Show replaces the open window,
 * and Place uses the region kind to decide which stored mode is shown and whether the per-segment
 * row appears. Clicks come in through OnControlEvent: a picking mode is saved in the configuration
 * and then announced to the hub, while fill, unit and per-segment changes are handed to the hub.
 * OnMeasureParamChanged brings fill and unit changes back into the controls.
 */
#include "viewer/panels/measure/MeasureRegionCfgWnd.h"

#include "app/PVConfigMgr.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/SkinLoader.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/panels/measure/MeasureCircleCfgWnd.h"

namespace {

XPtr<CMeasureRegionCfgWnd>& Instance() {
    static XPtr<CMeasureRegionCfgWnd> current;
    return current;
}

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

// The index of a button is the mode number kept in the configuration, so reordering these names
// would change the meaning of stored settings.
constexpr const wchar_t* kModeButtons[3] = {L"btnMorePoint", L"btnMorePointIncArc", L"btnRect"};

}  // namespace

HRESULT STDMETHODCALLTYPE CMeasureRegionCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CMeasureRegionCfgWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CMeasureRegionCfgWnd* CMeasureRegionCfgWnd::Current() {
    return Instance().p;
}

CMeasureRegionCfgWnd* CMeasureRegionCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                 std::shared_ptr<CVisualizeDevice> device,
                                                 std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                 std::shared_ptr<CMeasureNormalParamMge> hub, int regionKind) {
    Close();
    XPtr<CMeasureRegionCfgWnd> window(new CMeasureRegionCfgWnd());
    // Set before Prepare so that Close can also take down a window whose preparation failed.
    Instance() = window;
    if (!window->Prepare(host, view, std::move(device), std::move(editor), topOffset, std::move(hub))) {
        LogDebug(L"MeasureRegionCfgWnd: the window could not be made");
        Close();
        return nullptr;
    }
    window->Place(regionKind);
    return window.p;
}

// The local reference keeps the window alive to the end. The static one is cleared before
// DestroyWindow, so an OnClosed during the destruction finds no match and does not start over.
void CMeasureRegionCfgWnd::Close() {
    XPtr<CMeasureRegionCfgWnd> window = Instance();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    Instance() = nullptr;
    if (window->m_hub) {
        window->m_hub->Unsubscribe(window.p);
    }
    if (window->m_hWnd) {
        window->DestroyWindow();
    }
    window->m_view = nullptr;
}

void CMeasureRegionCfgWnd::OnClosed() {
    if (Instance().p == this) {
        Close();
    }
}

HRESULT CMeasureRegionCfgWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\measureregioncfgwnd.xml", "MeasureRegionCfgWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    BuildLayerRow();
    for (int i = 0; i < 3; ++i) {
        m_modeButtons[i] = Bind(kModeButtons[i], kButtonClick);
    }
    m_fill = Bind(L"btnEnableFill", kButtonClick);
    m_unitM = Bind(L"ckUnitM", kAsyncChangeEvent);
    m_unitMM = Bind(L"ckUnitMM", kAsyncChangeEvent);
    m_eachSegRow = Bind(L"dpEachSegDim");
    m_eachSeg = Bind(L"btnEachSegDim", kButtonClick);
    return S_OK;
}

void CMeasureRegionCfgWnd::ShowUnit() {
    ShowUnitPair(m_unitM.p, m_unitMM.p, Cfg().ismeasureregiondefaultunit != 0);
}

void CMeasureRegionCfgWnd::Place(int regionKind) {
    // Any value other than 0 counts as area, so the later tests only meet 0 or 1.
    m_regionKind = regionKind ? 1 : 0;
    const int mode = m_regionKind ? Cfg().measureareamode : Cfg().measureperimetermode;
    // A stored mode other than 1 or 2 falls back to 0, so one button is always lit.
    const int chosen = mode == 1 || mode == 2 ? mode : 0;
    for (int i = 0; i < 3; ++i) {
        SetSwitchState(m_modeButtons[i].p, i == chosen);
    }
    ShowUnit();
    SetSwitchState(m_fill.p, Cfg().ismeasureregionfill != 0);
    // The perimeter has its own per-segment flag, separate from the polyline flag ismpleachsegdim.
    SetSwitchState(m_eachSeg.p, Cfg().ismpeachsegdim != 0);
    const RECT skin = GetInitialRect();
    int height = skin.bottom - skin.top;
    if (m_eachSegRow) {
        // The area measure has no per-segment dimensions: the window loses that row.
        if (m_regionKind) {
            // With a skin 300 high and a row of 30, the area window opens 270 high and the
            // perimeter window keeps 300.
            height -= m_eachSegRow->GetHeight();
        }
        m_eachSegRow->SetVisible(m_regionKind == 0);
    }
    ShowAt(skin.right - skin.left, height);
}

// The mode must be 0 to 2, as it indexes the buttons directly. Area and perimeter each keep their
// own choice, so changing one leaves the other alone.
void CMeasureRegionCfgWnd::ChooseMode(int mode) {
    // A click on the lit button neither saves nor notifies, and the button stays on.
    if (IsSwitchOn(m_modeButtons[mode].p)) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        SetSwitchState(m_modeButtons[i].p, i == mode);
    }
    (m_regionKind ? Cfg().measureareamode : Cfg().measureperimetermode) = mode;
    Cfg().Save();
    if (m_hub) {
        // Sent after the save, so a listener that reads the configuration finds the new mode. Id 7
        // stands for the area mode and 8 for the perimeter mode.
        m_hub->NotifyChanged(this, m_regionKind ? 7 : 8);
    }
}

UINT CMeasureRegionCfgWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    // Keeps the window alive until the handler returns, should a call below close it.
    XPtr<CMeasureRegionCfgWnd> keep(this);
    auto is = [sender](const XPtr<CXFrame>& frame) {
        return frame && sender == static_cast<CXElement*>(frame.p);
    };
    if (id == kButtonClick) {
        if (is(m_close)) {
            CloseLater();
            return 0;
        }
        if (is(m_layerMge)) {
            OpenMeasureLayerMge();
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (is(m_modeButtons[i])) {
                ChooseMode(i);
                return 0;
            }
        }
        if (is(m_fill)) {
            const bool on = !IsSwitchOn(m_fill.p);
            SetSwitchState(m_fill.p, on);
            if (m_hub) {
                m_hub->SetMeasureRegionFill(this, on ? 1 : 0);
            }
        } else if (is(m_eachSeg)) {
            const bool on = !IsSwitchOn(m_eachSeg.p);
            SetSwitchState(m_eachSeg.p, on);
            if (m_hub) {
                m_hub->SetMpEachSegDim(this, on ? 1 : 0);
            }
        }
        return 0;
    }
    // Unit clicks are passed on only when there is a hub to store them. The sender is tested
    // first, so TakeUnitClick runs just for the box that was clicked.
    if (id == kAsyncChangeEvent && m_hub) {
        if (is(m_unitM) && TakeUnitClick(m_unitM.p, m_unitMM.p)) {
            m_hub->SetMeasureRegionDefaultUnit(this, 0);
        } else if (is(m_unitMM) && TakeUnitClick(m_unitMM.p, m_unitM.p)) {
            m_hub->SetMeasureRegionDefaultUnit(this, 1);
        }
    }
    return 0;
}

// Refreshes from the configuration, so the new value must already be there when the notification
// arrives. Other ids, including the mode changes sent from here, are ignored.
void CMeasureRegionCfgWnd::OnMeasureParamChanged(int id) {
    if (id == kMNPRegionFill) {
        SetSwitchState(m_fill.p, Cfg().ismeasureregionfill != 0);
    } else if (id == kMNPRegionDefaultUnit) {
        ShowUnit();
    }
}
