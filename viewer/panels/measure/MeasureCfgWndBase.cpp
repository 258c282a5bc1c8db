/*
 * Carries the common life of a tool settings window. Prepare stores what the session passes in,
 * subscribes to the hub and creates the native window, whose WM_CREATE runs the derived OnCreate;
 * ShowAt then places it and starts following the main window. Bind ties skin elements to one
 * shared observer, which hands their events to the derived OnControlEvent. The window's place is
 * kept as an offset from the host's corner: position changes write it and moves of the main window
 * read it.
 */
#include "viewer/panels/measure/MeasureCfgWndBase.h"

#include "app/windows/WindowShadow.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"

CMeasureCfgWndBase::CMeasureCfgWndBase() : m_observer(this, &CMeasureCfgWndBase::DispatchEvent, nullptr) {}

// The hub was given this object and the bound frames its observer, so both ties are cut before the
// members go away.
CMeasureCfgWndBase::~CMeasureCfgWndBase() {
    if (m_hub) {
        m_hub->Unsubscribe(this);
    }
    UnbindAll();
    m_layerRow.Release();
}

void CMeasureCfgWndBase::UnbindAll() {
    // Each entry keeps the event id it was added with, because an observer is removed by the same
    // pair of id and observer.
    for (auto& [frame, id] : m_bound) {
        frame->RemoveEventObserver(id, &m_observer);
    }
    m_bound.clear();
}

CXFrame* CMeasureCfgWndBase::Control(const wchar_t* name) {
    return FindNamedFrame(*this, name).p;
}

XPtr<CXFrame> CMeasureCfgWndBase::Bind(const wchar_t* name, int eventId) {
    XPtr<CXFrame> frame = FindNamedFrame(*this, name);
    // With the default id of -1 the element is only looked up: nothing is observed and nothing
    // enters m_bound.
    if (frame && eventId >= 0) {
        frame->AddEventObserver(eventId, &m_observer);
        m_bound.emplace_back(frame, eventId);
    }
    return frame;
}

void CMeasureCfgWndBase::BuildLayerRow() {
    m_close = Bind(L"BtnClose", kButtonClick);
    m_layerPanel = Bind(L"dpMeasureLayers");
    if (m_layerPanel) {
        m_layerRow.Build(m_layerPanel.p, m_view, m_hub, this);
    }
    m_layerMge = Bind(L"btnMeasureLayerMge", kButtonClick);
}

bool CMeasureCfgWndBase::Prepare(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                 std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                 std::shared_ptr<CMeasureNormalParamMge> hub) {
    // These members must be set before Create below, since OnCreate runs inside it and
    // BuildLayerRow already reads m_view and m_hub.
    m_view = view;
    m_device = std::move(device);
    m_editor = std::move(editor);
    m_hub = std::move(hub);
    m_host = host;
    m_topOffset = topOffset;
    m_leftOffset = GetDpiScale()->ScaleValue(8);
    if (m_hub) {
        // The callback holds a bare this, so the subscription must end before the object does.
        m_hub->Subscribe(this, [this](int id) { OnMeasureParamChanged(id); });
    }
    ApplyWindowShadow(this);
    // An existing native window is kept. A new one starts at 1 x 1 and gets its real size in
    // ShowAt.
    if (!m_hWnd) {
        RECT rect{0, 0, 1, 1};
        Create(host, &rect, L"", WS_POPUP);
    }
    return m_hWnd && GetRootFrame();
}

void CMeasureCfgWndBase::ShowAt(int width, int height) {
    RECT hostRect{};
    // Without a host the rectangle stays zero and the offsets count from the screen's corner. With
    // a host at 100, 50 and offsets 8 and 60 the window lands at 108, 110.
    if (m_host) {
        ::GetWindowRect(m_host, &hostRect);
    }
    // The offsets are taken before the move, which would otherwise store them from a stale place.
    const int left = m_leftOffset;
    const int top = m_topOffset;
    ::MoveWindow(m_hWnd, hostRect.left + left, hostRect.top + top, width, height, TRUE);
    // The move sends WM_WINDOWPOSCHANGED, whose handler measures both offsets again; the wanted
    // values are put back here.
    m_leftOffset = left;
    m_topOffset = top;
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The follower gets no reference, so following has to be stopped before the window is
    // released.
    CMeasureCfgWndBase* raw = this;
    FollowMainWindow(raw, [raw](RECT r) { raw->OnMainFrameMoved(r); });
    m_following = true;
}

void CMeasureCfgWndBase::CloseLater() {
    ::ShowWindow(m_hWnd, SW_HIDE);
    // Each window class closes its own instance, when it is still this one.
    XPtr<CMeasureCfgWndBase> keep(this);
    // The captured reference keeps the object alive until the task has run, even if the window is
    // replaced meanwhile.
    PostUITask([keep] { keep->OnClosed(); });
}

void CMeasureCfgWndBase::OpenMeasureLayerMge() {
    // Messages are still handled while the manager is open and may close this window; the
    // reference keeps m_layerRow valid until the call returns.
    XPtr<CMeasureCfgWndBase> keep(this);
    m_layerRow.OpenManager(m_hWnd, m_host, m_device);
}

void CMeasureCfgWndBase::OnMainFrameMoved(RECT mainRect) {
    // A minimised window does not report its normal rectangle, so its size could not be carried
    // over.
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, mainRect.left + m_leftOffset, mainRect.top + m_topOffset, own.right - own.left,
                 own.bottom - own.top, TRUE);
}

BOOL CMeasureCfgWndBase::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                              DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    // Esc and the tool's keys keep working while this window has the focus; Alt+F4 does nothing.
    if (HandleToolWindowMessage(*this, m_view, msg, wParam, lParam, result)) {
        return TRUE;
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // Answering -1 to WM_CREATE makes Windows abandon the creation, which is how a failed
            // skin load reaches Prepare.
            result = SUCCEEDED(OnCreate()) ? 0 : -1;
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            // The base class handles the change first and its answer is returned; the offsets are
            // only noted afterwards. Minimised windows are passed over, as their off-screen
            // position would be stored as the offset.
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A window the user dragged keeps its new place beside the main window.
            if (m_host && ::IsWindow(m_host) && !::IsIconic(m_host) && !::IsIconic(hWnd)) {
                RECT own{};
                RECT host{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_host, &host);
                m_topOffset = own.top - host.top;
                m_leftOffset = own.left - host.left;
            }
            return done;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void SetCheckState(CXFrame* box, bool checked) {
    // A null box or another kind of control gives a null cast, so callers may pass elements the
    // skin lacks.
    auto* check = dynamic_cast<CXCheckBox*>(box);
    if (!check) {
        return;
    }
    const int state = checked ? kChecked : kUnchecked;
    if (check->CheckValue != state) {
        check->CheckValue = state;
        check->ApplyStateImages();
        check->Invalidate();
    }
}

bool IsChecked(CXFrame* box) {
    auto* check = dynamic_cast<CXCheckBox*>(box);
    return check && check->CheckValue == kChecked;
}

void SetSwitchState(CXFrame* button, bool on) {
    if (auto* b = dynamic_cast<CXButton*>(button)) {
        b->SetState(on ? kStatePushed : kStateNormal);
        b->Invalidate();
    }
}

// A missing control, or one that is no button, counts as off.
bool IsSwitchOn(CXFrame* button) {
    auto* b = dynamic_cast<CXButton*>(button);
    return b && b->State == kStatePushed;
}
