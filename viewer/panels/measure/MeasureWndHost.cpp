/*
 * Routes the view's requests for side windows to the measure windows. InstallMeasureWndHost builds
 * one host object in front of the host installed before and registers the element classes by name,
 * so that the windows can be created from those names. A request for a kind handled here goes to
 * static functions of that window's class; another kind goes on to m_next. The window classes keep
 * track of their open instance themselves, so the host adds no state of its own.
 */
#include "viewer/panels/measure/MeasureWndHost.h"

#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "view/ViewHostWindows.h"
#include "viewer/panels/measure/MeasureCircleCfgWnd.h"
#include "viewer/panels/measure/MeasureCountWnd.h"
#include "viewer/panels/measure/MeasureLayerMgeWnd.h"
#include "viewer/panels/measure/MeasureLayerRow.h"
#include "viewer/panels/measure/MeasureLayerSelClrWnd.h"
#include "viewer/panels/measure/MeasureNormalCfgWnd.h"
#include "viewer/panels/measure/MeasureRegionCfgWnd.h"
#include "viewer/panels/measure/MeasureResultWnd.h"

namespace {

// Null has two meanings: the kind is not one of the three settings windows, or its window is not
// open. Callers that must tell these apart ask IsMeasureKind first.
CMeasureCfgWndBase* CurrentOf(ECadSideWindow kind) {
    switch (kind) {
        case ECadSideWindow::MeasureNormalCfg:
            return CMeasureNormalCfgWnd::Current();
        case ECadSideWindow::MeasureCircleCfg:
            return CMeasureCircleCfgWnd::Current();
        case ECadSideWindow::MeasureRegionCfg:
            return CMeasureRegionCfgWnd::Current();
        default:
            return nullptr;
    }
}

// Must name the same kinds as the cases of CurrentOf. A kind listed here but not there would be
// reported as closed instead of being passed to the next host.
bool IsMeasureKind(ECadSideWindow kind) {
    return kind == ECadSideWindow::MeasureNormalCfg || kind == ECadSideWindow::MeasureCircleCfg ||
           kind == ECadSideWindow::MeasureRegionCfg;
}

// The view holds the window's root frame as its handle of the open window.
class CMeasureWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::MeasureStatistics) {
            return CMeasureCountWnd::Current() ? CMeasureCountWnd::Current()->GetRootFrame() : nullptr;
        }
        if (!IsMeasureKind(kind)) {
            return m_next->CurrentInstance(kind);
        }
        CMeasureCfgWndBase* window = CurrentOf(kind);
        return window ? window->GetRootFrame() : nullptr;
    }
    // A null window from Show becomes a null result; the next host is not tried for a kind handled
    // here. The statistics window takes neither hub nor mode.
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& a) override {
        CMeasureCfgWndBase* window = nullptr;
        switch (kind) {
            case ECadSideWindow::MeasureNormalCfg:
                window = CMeasureNormalCfgWnd::Show(a.host, a.view, a.device, a.editor, a.offset, a.hub, a.mode);
                break;
            case ECadSideWindow::MeasureCircleCfg:
                window = CMeasureCircleCfgWnd::Show(a.host, a.view, a.device, a.editor, a.offset, a.hub, a.mode);
                break;
            case ECadSideWindow::MeasureRegionCfg:
                window = CMeasureRegionCfgWnd::Show(a.host, a.view, a.device, a.editor, a.offset, a.hub, a.mode);
                break;
            case ECadSideWindow::MeasureStatistics: {
                CMeasureCountWnd* count = CMeasureCountWnd::Show(a.host, a.view, a.device, a.editor, a.offset);
                return count ? CadSideWindowPtr(count->GetRootFrame()) : nullptr;
            }
            default:
                return m_next->Open(kind, a);
        }
        return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
    }
    // Makes an existing window visible and creates none: without an instance or a window handle
    // nothing happens.
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind == ECadSideWindow::MeasureStatistics) {
            if (CMeasureCountWnd* window = CMeasureCountWnd::Current(); window && window->m_hWnd) {
                ::ShowWindow(window->m_hWnd, SW_SHOW);
            }
            return;
        }
        if (!IsMeasureKind(kind)) {
            m_next->ShowAgain(kind, host);
            return;
        }
        if (CMeasureCfgWndBase* window = CurrentOf(kind); window && window->m_hWnd) {
            ::ShowWindow(window->m_hWnd, SW_SHOW);
        }
    }
    // What the number means depends on the kind: a section, the fill flag or the region kind. For
    // the circle and region windows 0 is also the answer when no window is open, so 0 alone does
    // not show that one exists.
    int CurrentMode(ECadSideWindow kind) override {
        switch (kind) {
            case ECadSideWindow::MeasureNormalCfg:
                return CMeasureNormalCfgWnd::CurrentSection();
            case ECadSideWindow::MeasureCircleCfg:
                return CMeasureCircleCfgWnd::Current() ? CMeasureCircleCfgWnd::Current()->ShowsFill() : 0;
            case ECadSideWindow::MeasureRegionCfg:
                return CMeasureRegionCfgWnd::Current() ? CMeasureRegionCfgWnd::Current()->GetRegionKind() : 0;
            default:
                return m_next->CurrentMode(kind);
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        switch (kind) {
            case ECadSideWindow::MeasureNormalCfg:
                CMeasureNormalCfgWnd::Close();
                return;
            case ECadSideWindow::MeasureCircleCfg:
                CMeasureCircleCfgWnd::Close();
                return;
            case ECadSideWindow::MeasureRegionCfg:
                CMeasureRegionCfgWnd::Close();
                return;
            case ECadSideWindow::MeasureStatistics:
                CMeasureCountWnd::Close();
                return;
            default:
                m_next->CloseInstance(kind);
        }
    }
    // The box is modal, so the focus goes back after it has closed. The host may have been
    // destroyed while the box ran its loop, hence the IsWindow test.
    void ShowMeasureResult(HWND host, const std::wstring& text) override {
        CMeasureResultWnd::Show(host, text);
        if (host && ::IsWindow(host)) {
            ::SetFocus(host);
        }
    }
};

}  // namespace

void InstallMeasureWndHost() {
    RegisterElementClass("CMeasureNormalCfgWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureNormalCfgWnd()); });
    RegisterElementClass("CMeasureRegionCfgWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureRegionCfgWnd()); });
    RegisterElementClass("CMeasureCircleCfgWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureCircleCfgWnd()); });
    RegisterElementClass("CMeasureLayerMgeWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureLayerMgeWnd()); });
    RegisterElementClass("CMLayerListItem",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMLayerListItem()); });
    // Lets the category manager be started through a function, so that the caller need not know
    // its class. Tests replace this function or clear it.
    SetMeasureLayerMgeRunner([](HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device) {
        CMeasureLayerMgeWnd::Show(host, view, std::move(device));
    });
    RegisterElementClass("CMeasureLayerSelClrWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureLayerSelClrWnd()); });
    RegisterMeasureCountWndClasses();
    RegisterElementClass("CMeasureResultWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureResultWnd()); });
    // Built on the first call, so its link holds the host installed at that time. It is static
    // because the pointer handed over below must outlive this function.
    static CMeasureWndHost host(GetCadViewWindowHost());
    // A repeated call finds this host already in front and leaves the chain as it is.
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
