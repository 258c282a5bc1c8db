/*
 * Runs the compare window as a singleton, from skin loading to shutdown. Show creates and places
 * the window; the first layout, made either by a size message during Show or by a posted task, has
 * to come before the comparison starts. The viewer reports progress back, which switches the tool
 * bar, the loading panel and the viewer on or off. Button and check box events arrive through one
 * observer and become viewer calls and saved settings. Posted tasks, timers and viewer callbacks
 * find the window through PeekInstance instead of holding a pointer, so they do nothing once the
 * singleton is gone.
 */
#include "compare/PCPMainFrame.h"

#include <algorithm>
#include <cstdlib>

#include "app/CompareColorSettings.h"
#include "app/ConverterConfigMgrs.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "compare/CompareProject.h"
#include "compare/PCPColorSettingWnd.h"
#include "kithost/ODAContext.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"

namespace {

// Smallest window size the user can drag to, before DPI scaling: at 150 percent it becomes 1050 by
// 600.
constexpr int kMinTrackWidth = 700;
constexpr int kMinTrackHeight = 400;
// A new size must stay unchanged this long before it is laid out and saved.
constexpr UINT kPlacementSettleMs = 50;
constexpr UINT kRetryMs = 10;
constexpr int kLoadingFrameMs = 70;
constexpr int kCheckChanged = 400;

// The one slot behind GetInstance, PeekInstance and DestroyInstance; being a function-local
// static, it starts as null whenever it is first used.
CPCPMainFrame*& Instance() {
    static CPCPMainFrame* instance = nullptr;
    return instance;
}

int MarginsX(CXFrame* frame) {
    if (!frame) {
        return 0;
    }
    const RECT m = frame->GetMargin();
    return m.left + m.right;
}

int WidthWithMargins(CXFrame* frame) {
    return frame ? frame->GetWidth() + MarginsX(frame) : 0;
}

// Fits a frame to its content after a text change. The parent is laid out again because its
// arrangement depends on the child's size.
void SizeToText(CXFrame* frame) {
    if (!frame) {
        return;
    }
    const SIZE size = frame->GetDesiredSize();
    frame->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (CXFrame* parent = frame->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
}

}  // namespace

CPCPMainFrame* CPCPMainFrame::GetInstance() {
    if (!Instance()) {
        Instance() = new CPCPMainFrame();
        // This reference belongs to the singleton slot and is given back in DestroyInstance.
        static_cast<CXElement*>(Instance())->AddRef();
    }
    return Instance();
}

CPCPMainFrame* CPCPMainFrame::PeekInstance() {
    return Instance();
}

void CPCPMainFrame::DestroyInstance() {
    CPCPMainFrame* frame = Instance();
    // The slot is emptied before the window is destroyed, so a callback that runs during the
    // teardown gets null from PeekInstance and leaves the dying frame alone.
    Instance() = nullptr;
    if (frame) {
        if (frame->m_hWnd) {
            ::ShowWindow(frame->m_hWnd, SW_HIDE);
            ::DestroyWindow(frame->m_hWnd);
        }
        // Comes last, because the window handle above is read from the object this call may
        // delete.
        static_cast<CXElement*>(frame)->Release();
    }
}

CPCPMainFrame::CPCPMainFrame() : m_observer(this, &CPCPMainFrame::OnEvent) {}

CPCPMainFrame::~CPCPMainFrame() {
    if (m_placementTimer) {
        KillUITimer(m_placementTimer);
    }
    // The observer is a member of this object, so every frame that was given it in OnCreate must
    // drop it before the member is destroyed. Both lists here have to match the lists there: a
    // button added to only one of them would keep a dangling observer or never report clicks.
    for (CXFrame* f : std::initializer_list<CXFrame*>{m_btnCloseWnd.p, m_btnMaxWnd.p, m_btnRestoreWnd.p, m_btnMinWnd.p,
                                                      m_btnSetColor.p, m_btnCorrectBasePt.p, m_btnRestoreBasePt.p,
                                                      m_btnCad1Color.p, m_btnCad2Color.p}) {
        if (f) {
            f->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
    for (CXFrame* f : std::initializer_list<CXFrame*>{m_ckCadFile1.p, m_ckCadFile2.p}) {
        if (f) {
            f->RemoveEventObserver(kCheckChanged, &m_observer);
        }
    }
}

HRESULT CPCPMainFrame::QueryInterface(REFIID iid, void** object) {
    // The caller receives the CXElement base pointer with a reference added, and must cast from
    // that type. Other interface ids go to the base class.
    if (object && iid == IID_CPCPMainFrame) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// Looks up a skin element by name and returns a borrowed pointer, or null when the skin has no
// such element. A caller that keeps it needs its own reference.
CXFrame* CPCPMainFrame::GetElement(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    // FindChild hands out a reference; it is released here because the element tree keeps the
    // element alive.
    out->Release();
    return out;
}

void CPCPMainFrame::OnCreate() {
    CreateUIAsyncWindow();
    LoadSkinElement(L"\\Compare\\mainframe\\mainframe.xml", "mainframe", this);
    // Without a loaded skin all element members and the viewer stay null, which is why the other
    // methods test them before use.
    if (!GetRootFrame() || GetRootFrame()->GetChildCount() == 0) {
        return;
    }
    m_dpTitle = GetElement(L"dpTitle");
    m_dpTool = GetElement(L"dpTool");
    m_dpViewRegion = GetElement(L"dpViewRegion");
    m_dpLoading = GetElement(L"dpLoading");
    // A skin element of another type gives null here, exactly like a missing one.
    m_btnCloseWnd = dynamic_cast<CXButton*>(GetElement(L"btnCloseWnd"));
    m_btnMaxWnd = dynamic_cast<CXButton*>(GetElement(L"btnMaxWnd"));
    m_btnRestoreWnd = dynamic_cast<CXButton*>(GetElement(L"btnRestoreWnd"));
    m_btnMinWnd = dynamic_cast<CXButton*>(GetElement(L"btnMinWnd"));
    m_dpTButtons = GetElement(L"dpTButtons");
    m_dpTBLeft = GetElement(L"dpTBLeft");
    m_btnSetColor = dynamic_cast<CXButton*>(GetElement(L"btnSetColor"));
    m_btnCorrectBasePt = dynamic_cast<CXButton*>(GetElement(L"btnCorrectBasePt"));
    m_btnRestoreBasePt = dynamic_cast<CXButton*>(GetElement(L"btnRestoreBasePt"));
    m_dpCadFileSwitch = GetElement(L"dpCadFileSwitch");
    m_dpCad1 = GetElement(L"dpCad1");
    m_ckCadFile1 = dynamic_cast<CXCheckBox*>(GetElement(L"ckCadFile1"));
    m_btnCad1Color = dynamic_cast<CXButton*>(GetElement(L"btnCad1Color"));
    m_dpCadFile1 = GetElement(L"dpCadFile1");
    m_stCadFile1 = dynamic_cast<CXStatic*>(GetElement(L"stCadFile1"));
    m_dpCad2 = GetElement(L"dpCad2");
    m_ckCadFile2 = dynamic_cast<CXCheckBox*>(GetElement(L"ckCadFile2"));
    m_btnCad2Color = dynamic_cast<CXButton*>(GetElement(L"btnCad2Color"));
    m_dpCadFile2 = GetElement(L"dpCadFile2");
    m_stCadFile2 = dynamic_cast<CXStatic*>(GetElement(L"stCadFile2"));
    m_aniLoading = dynamic_cast<CXAnimation*>(GetElement(L"aniLoading"));
    m_stLoadDesc = dynamic_cast<CXStatic*>(GetElement(L"stLoadDesc"));
    for (CXFrame* f : std::initializer_list<CXFrame*>{m_btnCloseWnd.p, m_btnMaxWnd.p, m_btnRestoreWnd.p, m_btnMinWnd.p,
                                                      m_btnSetColor.p, m_btnCorrectBasePt.p, m_btnRestoreBasePt.p,
                                                      m_btnCad1Color.p, m_btnCad2Color.p}) {
        if (f) {
            f->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    for (CXFrame* f : std::initializer_list<CXFrame*>{m_ckCadFile1.p, m_ckCadFile2.p}) {
        if (f) {
            f->AddEventObserver(kCheckChanged, &m_observer);
        }
    }
    if (m_dpViewRegion) {
        m_viewer = new CPCPCompareViewer();
        m_viewer->SetDockType(kDockLeft);
        m_viewer->SetMarginType(0);
        m_dpViewRegion->AddChild(static_cast<CXFrame*>(m_viewer.p));
        m_viewer->SetProgressCallback([](PCPCompareProgress progress) {
            if (CPCPMainFrame* frame = PeekInstance()) {
                frame->OnCompareProgress(progress);
            }
        });
        // Show stores the block before it creates the window, so the parameter is already set when
        // WM_CREATE leads here.
        m_viewer->SetParam(m_param);
        // The viewer stays hidden behind the loading state until kCompareFinished makes it
        // visible.
        m_viewer->SetVisible(false);
    }
    // Both drawings start as shown, in step with the viewer's own showCad1 and showCad2 defaults
    // of 1. The value is written directly, so the state images must be applied by hand.
    for (CXCheckBox* box : {m_ckCadFile1.p, m_ckCadFile2.p}) {
        if (box) {
            box->CheckValue = kChecked;
            box->ApplyStateImages();
        }
    }
}

BOOL CPCPMainFrame::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         DWORD mapId) {
    // Only the main message map is handled here; alternate maps belong to the base class.
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            // The base class goes first, so its own creation work is done before OnCreate loads
            // the skin into this window.
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            OnCreate();
            result = 0;
            return TRUE;
        // The message is consumed, so closing does not destroy the window: it only stops the
        // comparison and ends the message loop. DestroyInstance destroys the window afterwards.
        case WM_CLOSE:
            OnCloseClicked();
            result = 0;
            return TRUE;
        case WM_DESTROY:
            DestroyUIAsyncWindow();
            break;
        case WM_SIZE:
            // Minimising is left to the base class, since its size must not be laid out or saved.
            // Sizes that arrive before Show sets m_shown are ignored in the same way.
            if (wParam != SIZE_MINIMIZED && m_shown) {
                CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
                result = 0;
                return TRUE;
            }
            break;
        case WM_GETMINMAXINFO: {
            // The base class fills the structure first, so the minimum size written below is the
            // one that counts.
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                info->ptMinTrackSize.x = GetDpiScale()->ScaleValue(kMinTrackWidth);
                info->ptMinTrackSize.y = GetDpiScale()->ScaleValue(kMinTrackHeight);
            }
            result = 0;
            return done || TRUE;
        }
        case WM_KEYDOWN:
            // Escape ends a base-point correction wherever the focus is in the window.
            if (m_viewer) {
                BOOL handled = FALSE;
                m_viewer->HandleMessage(m_viewer.p, msg, wParam, lParam, &handled);
                if (handled) {
                    result = 0;
                    return TRUE;
                }
            }
            break;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Can be called again for an existing window: creation is skipped, the new block replaces the old
// one, the placement is applied again and the comparison restarts.
void CPCPMainFrame::Show(std::shared_ptr<TCadCompareParam> param) {
    m_param = std::move(param);
    if (m_viewer) {
        m_viewer->SetParam(m_param);
    }
    if (!m_hWnd) {
        ApplyWindowShadow(this);
        Create(nullptr, nullptr, L"Pictora--图纸比对",
               WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
               WS_EX_APPWINDOW);
        CreateUIAsyncWindow();
    }
    if (!m_hWnd) {
        return;
    }
    // Create has just built the viewer on the first call; on later calls this repeats the
    // assignment above.
    if (m_viewer) {
        m_viewer->SetParam(m_param);
    }
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    const RECT skin = GetInitialRect();
    // Both stored dimensions must be at least 1; otherwise the size from the skin is used for
    // both.
    const bool stored = config->mainwndwidth >= 1 && config->mainwndheight >= 1;
    const int width = stored ? config->mainwndwidth : skin.right - skin.left;
    const int height = stored ? config->mainwndheight : skin.bottom - skin.top;
    // If the monitor query fails, the work area equals the window size, so the centring below
    // gives x = 0 and y = 0.
    RECT work{0, 0, width, height};
    MONITORINFO mi;
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        work = mi.rcWork;
    }
    // Centres the window: a 1200 wide window in a work area from 0 to 1920 gets x = 360. A window
    // wider than the work area starts left of it.
    const int x = work.left + ((work.right - work.left) - width) / 2;
    const int y = work.top + ((work.bottom - work.top) - height) / 2;
    int layoutWidth = width, layoutHeight = height;
    if (config->maxmainwnd) {
        ::MoveWindow(m_hWnd, x, y, width, height, FALSE);
        // Set between the two calls on purpose: the restored size from MoveWindow is not laid out,
        // while the maximised size that follows is.
        m_shown = 1;
        ::ShowWindow(m_hWnd, SW_MAXIMIZE);
        RECT shown{};
        if (::GetWindowRect(m_hWnd, &shown)) {
            layoutWidth = shown.right - shown.left;
            layoutHeight = shown.bottom - shown.top;
        }
    } else {
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        // Set before MoveWindow, so the size message it causes reaches OnSize and can make the
        // first layout at once.
        m_shown = 1;
        ::MoveWindow(m_hWnd, x, y, width, height, TRUE);
    }
    // True when a size message above has already led to Layout, or when the window was shown
    // before. Otherwise no usable size message came, for instance because the size did not change,
    // and the layout is posted with the size worked out here.
    if (m_laidOut) {
        OnCompareProgress(kCompareLoading);
        StartCompareWhenReady();
    } else {
        PostUITask([layoutWidth, layoutHeight] {
            if (CPCPMainFrame* frame = PeekInstance()) {
                frame->FirstLayout(layoutWidth, layoutHeight);
            }
        });
    }
    // From now on OnSize waits for the size to settle and saves it. Setting this earlier would
    // delay the first layout and treat the program's own placement as a change by the user.
    m_started = 1;
    CODAContext::GetInstance()->m_ownerWindow = m_hWnd;
}

void CPCPMainFrame::FirstLayout(int width, int height) {
    // A size message may have made the layout while this task was waiting; that path also starts
    // the comparison, so nothing is left to do.
    if (m_laidOut) {
        return;
    }
    if (!m_dpTitle) {
        SetUITimeout(kRetryMs, [width, height] {
            if (CPCPMainFrame* frame = PeekInstance()) {
                frame->FirstLayout(width, height);
            }
        });
        return;
    }
    Layout(width, height);
    OnCompareProgress(kCompareLoading);
    // Starting from a posted task lets the loading state and the new layout take effect before the
    // renderers are set up.
    PostUITask([] {
        if (CPCPMainFrame* frame = PeekInstance()) {
            frame->StartCompareWhenReady();
        }
    });
}

// Tries again every 10 ms until there is a viewer, and gives up as soon as the window is closing.
// StartCompare relies on this check and uses the viewer without testing it.
void CPCPMainFrame::StartCompareWhenReady() {
    if (m_closing) {
        return;
    }
    if (!m_viewer) {
        SetUITimeout(kRetryMs, [] {
            if (CPCPMainFrame* frame = PeekInstance()) {
                frame->StartCompareWhenReady();
            }
        });
        return;
    }
    StartCompare();
}

void CPCPMainFrame::StartCompare() {
    // A missing check box counts as checked, so the drawing is shown.
    const int show1 = !m_ckCadFile1 || m_ckCadFile1->CheckValue == kChecked ? 1 : 0;
    const int show2 = !m_ckCadFile2 || m_ckCadFile2->CheckValue == kChecked ? 1 : 0;
    m_viewer->StartCompare(GetCad1ColorSetting(), GetCad2ColorSetting(), GetSameColorSetting(), show1, show2);
    RefreshColorButtons();
    ShowName(1);
    ShowName(2);
}

// Shortens the drawing's path to the width of its panel, so it must run again whenever that width
// changes. A panel 200 wide at 100 percent scaling leaves 198 for the text; the width never falls
// below 8, and 300 stands in when there is no panel.
void CPCPMainFrame::ShowName(int which) {
    CXStatic* label = which == 1 ? m_stCadFile1.p : m_stCadFile2.p;
    CXFrame* parent = which == 1 ? m_dpCadFile1.p : m_dpCadFile2.p;
    if (!label || !m_param) {
        return;
    }
    const int width = (parent ? parent->GetWidth() : 300) - GetDpiScale()->ScaleValue(2);
    label->SetText(CompactPathToWidth(which == 1 ? m_param->srcCadFile1 : m_param->srcCadFile2, std::max(8, width),
                                      L""));
    SizeToText(label);
}

void CPCPMainFrame::RefreshColorButtons() {
    SetColorSwatch(m_btnCad1Color.p, GetCad1ColorSetting());
    SetColorSwatch(m_btnCad2Color.p, GetCad2ColorSetting());
}

void CPCPMainFrame::ShowLoadText(const wchar_t* text) {
    if (m_stLoadDesc) {
        m_stLoadDesc->SetText(text);
        SizeToText(m_stLoadDesc.p);
    }
}

// Loading locks the tool bar and Finished unlocks it, so the user cannot change colours,
// visibility or the base point in between. Comparing only changes the text. The viewer is not
// hidden again when a later comparison begins.
void CPCPMainFrame::OnCompareProgress(PCPCompareProgress progress) {
    switch (progress) {
        case kCompareLoading:
            if (m_dpTool) {
                m_dpTool->SetEnable(false);
            }
            if (m_dpLoading) {
                m_dpLoading->SetVisible(true);
            }
            if (m_aniLoading && !m_aniLoading->IsRunning()) {
                m_aniLoading->Start(kLoadingFrameMs, -1);
            }
            ShowLoadText(L"加载图纸...");
            break;
        case kCompareComparing:
            ShowLoadText(L"正在对比...");
            break;
        case kCompareFinished:
            if (m_dpTool) {
                m_dpTool->SetEnable(true);
            }
            if (m_aniLoading && m_aniLoading->IsRunning()) {
                m_aniLoading->Stop();
            }
            if (m_dpLoading) {
                m_dpLoading->SetVisible(false);
            }
            if (m_viewer) {
                m_viewer->SetVisible(true);
            }
            if (m_dpViewRegion) {
                m_dpViewRegion->Relayout();
                m_dpViewRegion->Invalidate();
            }
            if (const char* close = std::getenv(kCompareCloseWhenComparedVariable); close && *close == '1') {
                // Posted, so that the close, which stops the comparison, runs only after this
                // progress callback has returned to the viewer.
                PostUITask([] {
                    if (CPCPMainFrame* frame = PeekInstance()) {
                        frame->OnCloseClicked();
                    }
                });
            }
            break;
    }
}

void CPCPMainFrame::OnSize(UINT type, int width, int height) {
    const bool maximised = type == SIZE_MAXIMIZED;
    if (m_btnMaxWnd) {
        m_btnMaxWnd->SetVisible(!maximised);
    }
    if (m_btnRestoreWnd) {
        m_btnRestoreWnd->SetVisible(maximised);
    }
    const int border = maximised ? 0 : 4;
    m_borderWidths = RECT{border, border, border, border};
    // During Show the layout is made at once, and Show then reads m_laidOut to decide whether it
    // still has to post one.
    if (!m_started) {
        Layout(width, height);
        return;
    }
    // Each new size restarts the wait: sizes at 0, 20 and 40 ms lead to a single layout and save
    // at about 90 ms, with the last size.
    if (m_placementTimer) {
        KillUITimer(m_placementTimer);
    }
    m_placementTimer = SetUITimer(kPlacementSettleMs, [maximised, width, height] {
        if (CPCPMainFrame* frame = PeekInstance()) {
            frame->OnPlacementSettled(maximised, width, height);
        }
    });
}

void CPCPMainFrame::OnPlacementSettled(bool maximised, int width, int height) {
    if (m_placementTimer) {
        KillUITimer(m_placementTimer);
        // Zero means that no timer is pending; OnSize and the destructor test for it.
        m_placementTimer = 0;
    }
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    if (!maximised) {
        // Saves only when something differs, so a resize that ends at the old size does not write
        // the settings.
        if (config->maxmainwnd != 0 || config->mainwndwidth != width || config->mainwndheight != height) {
            config->maxmainwnd = 0;
            config->mainwndwidth = width;
            config->mainwndheight = height;
            config->Save();
        }
    } else if (config->maxmainwnd == 0) {
        // The stored size stays that of the restored window.
        config->maxmainwnd = 1;
        config->Save();
    }
    Layout(width, height);
}

// Sizes the panels from the outside in: full-width bars, then the drawing rows, then the name
// panels, and last the view region with what height remains. Every step uses sizes set by an
// earlier one, so the order matters.
void CPCPMainFrame::Layout(int width, int height) {
    m_laidOut = 1;
    if (!m_dpTitle) {
        return;
    }
    for (CXFrame* f : {m_dpTitle.p, m_dpTool.p, m_dpTButtons.p}) {
        if (f) {
            f->SetRect(RECT{0, 0, width, f->GetHeight()}, false);
        }
    }
    const int rowHeight = m_dpTButtons ? m_dpTButtons->GetHeight() : 0;
    // The rows get what the left button group leaves over. With width 1000, a group 300 wide and
    // 20 of margins on the switch panel, w is 680; the group's own margins cancel out.
    const int w = std::max(0, width - (WidthWithMargins(m_dpTBLeft.p) - MarginsX(m_dpTBLeft.p) + MarginsX(m_dpCadFileSwitch.p)));
    if (m_dpCadFileSwitch) {
        const RECT m = m_dpCadFileSwitch->GetMargin();
        m_dpCadFileSwitch->SetRect(RECT{0, 0, w, rowHeight - m.top - m.bottom}, false);
    }
    for (CXFrame* f : {m_dpCad1.p, m_dpCad2.p}) {
        if (f) {
            f->SetRect(RECT{0, 0, w, f->GetHeight()}, false);
        }
    }
    // One name width serves both rows. With w = 680, a left margin of 8, a swatch of 24 and a
    // check box of 30, margins included, n is 618.
    const int n = std::max(0, w - ((m_dpCadFile2 ? m_dpCadFile2->GetMargin().left : 0) + WidthWithMargins(m_btnCad1Color.p) +
                                   WidthWithMargins(m_ckCadFile1.p)));
    for (CXFrame* f : {m_dpCadFile1.p, m_dpCadFile2.p}) {
        if (f) {
            f->SetRect(RECT{0, 0, n, f->GetHeight()}, false);
        }
    }
    // The names are shortened again for the new width. They are still empty before StartCompare
    // first sets them, and then there is nothing to refresh.
    if (m_stCadFile1 && !m_stCadFile1->GetText().empty()) {
        ShowName(1);
    }
    if (m_stCadFile2 && !m_stCadFile2->GetText().empty()) {
        ShowName(2);
    }
    int viewWidth = width, viewHeight = height;
    if (m_dpViewRegion) {
        const RECT m = m_dpViewRegion->GetMargin();
        // Never below 1, so a very small window still gives the viewer a valid size. With height
        // 800, a tool bar of 80, a title of 40 and no margins, the view is 680 high.
        viewWidth = std::max(1, width - m.left - m.right);
        viewHeight = std::max(1, height - m.top - m.bottom - (m_dpTool ? m_dpTool->GetHeight() : 0) -
                                     m_dpTitle->GetHeight());
        m_dpViewRegion->SetRect(RECT{0, 0, viewWidth, viewHeight}, false);
    }
    if (m_viewer) {
        m_viewer->SetRect(RECT{0, 0, viewWidth, viewHeight}, false);
        // Before the comparison starts there are no renderers to resize; the rectangle set above
        // is enough.
        if (m_viewer->HasRenderers()) {
            m_viewer->ScheduleResize(viewWidth, viewHeight);
        }
    }
    if (CXFrame* root = GetRootFrame()) {
        if (root->IsLayoutPending()) {
            FlushPendingLayouts();
        }
        root->Relayout();
        root->Invalidate();
    }
}

void CPCPMainFrame::OnCloseClicked() {
    if (m_closing) {
        return;
    }
    // Set first, so a second close request returns at once and a pending StartCompareWhenReady
    // stops retrying.
    m_closing = 1;
    ClearUIAsyncTasks(false);
    if (m_viewer) {
        m_viewer->StopCompare();
    }
    ::PostQuitMessage(0);
}

// The correction needs both drawings in view, so both are checked and shown first. The switches
// are then locked until the viewer calls back, which keeps the user from hiding a drawing halfway
// through.
void CPCPMainFrame::OnCorrectBasePtClicked() {
    if (!m_viewer) {
        return;
    }
    for (CXCheckBox* box : {m_ckCadFile1.p, m_ckCadFile2.p}) {
        if (box && box->CheckValue != kChecked) {
            box->CheckValue = kChecked;
            box->ApplyStateImages();
            box->Invalidate();
        }
    }
    m_viewer->showCad1 = 1;
    m_viewer->showCad2 = 1;
    if (m_dpCadFileSwitch) {
        m_dpCadFileSwitch->SetEnable(false);
    }
    m_viewer->StartCorrectBasePoint([] {
        if (CPCPMainFrame* frame = PeekInstance(); frame && frame->m_dpCadFileSwitch) {
            frame->m_dpCadFileSwitch->SetEnable(true);
        }
    });
}

void CPCPMainFrame::OnCheckChanged(int which) {
    CXCheckBox* box = which == 1 ? m_ckCadFile1.p : m_ckCadFile2.p;
    if (!box || !m_viewer) {
        return;
    }
    const int checked = box->CheckValue == kChecked ? 1 : 0;
    // A reference into the viewer's public field, so the assignment below changes the viewer
    // directly.
    int& flag = which == 1 ? m_viewer->showCad1 : m_viewer->showCad2;
    // An event that changes nothing causes no render. Before the renderers exist only the flag is
    // stored; StartCompare reads the check boxes itself.
    if (checked != flag) {
        flag = checked;
        if (m_viewer->HasRenderers()) {
            m_viewer->RenderBoth();
        }
    }
}

void CPCPMainFrame::OnCadColorClicked(int which) {
    CXButton* button = which == 1 ? m_btnCad1Color.p : m_btnCad2Color.p;
    if (!button) {
        return;
    }
    const COLORREF current = which == 1 ? GetCad1ColorSetting() : GetCad2ColorSetting();
    const std::shared_ptr<COLORREF> chosen =
        PickColorAt(m_hWnd, ColorDialogPointBelow(button), current);
    // Null means no colour was chosen, so the swatch, setting and viewer keep the current one.
    if (!chosen) {
        return;
    }
    SetColorSwatch(button, *chosen);
    if (which == 1) {
        // The setting is stored as well as sent to the viewer, because the next StartCompare reads
        // its colours from the settings.
        SetCad1ColorSetting(*chosen);
        if (m_viewer) {
            m_viewer->SetCad1Color(*chosen);
        }
    } else {
        SetCad2ColorSetting(*chosen);
        if (m_viewer) {
            m_viewer->SetCad2Color(*chosen);
        }
    }
}

void CPCPMainFrame::OnSetColorClicked() {
    ShowColorSettingWnd(m_hWnd, m_viewer.p);
}

// Tells controls apart by comparing the sender with the stored pointers. A matching member is
// therefore not null, while its counterpart still has to be tested.
UINT CPCPMainFrame::OnEvent(int id, CXElement* sender, INT_PTR) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (id == kCheckChanged) {
        if (from == static_cast<CXFrame*>(m_ckCadFile1.p)) {
            OnCheckChanged(1);
        } else if (from == static_cast<CXFrame*>(m_ckCadFile2.p)) {
            OnCheckChanged(2);
        }
        return 0;
    }
    if (id != kButtonClick) {
        return 0;
    }
    if (from == m_btnCloseWnd.p) {
        OnCloseClicked();
    } else if (from == m_btnMaxWnd.p) {
        ::ShowWindow(m_hWnd, SW_MAXIMIZE);
        // Swaps the two buttons at once; OnSize sets the same state when the size message is
        // handled.
        m_btnMaxWnd->SetVisible(false);
        if (m_btnRestoreWnd) {
            m_btnRestoreWnd->SetVisible(true);
        }
    } else if (from == m_btnRestoreWnd.p) {
        ::ShowWindow(m_hWnd, SW_RESTORE);
        m_btnRestoreWnd->SetVisible(false);
        if (m_btnMaxWnd) {
            m_btnMaxWnd->SetVisible(true);
        }
    } else if (from == m_btnMinWnd.p) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    } else if (from == m_btnSetColor.p) {
        OnSetColorClicked();
    } else if (from == m_btnCorrectBasePt.p) {
        OnCorrectBasePtClicked();
    } else if (from == m_btnRestoreBasePt.p) {
        if (m_viewer) {
            m_viewer->RestoreBasePoint();
        }
    } else if (from == m_btnCad1Color.p) {
        OnCadColorClicked(1);
    } else if (from == m_btnCad2Color.p) {
        OnCadColorClicked(2);
    }
    return 0;
}

void ShowCompareMainFrame(std::shared_ptr<TCadCompareParam> param) {
    CPCPMainFrame::GetInstance()->Show(std::move(param));
}

void RegisterCompareWindowClasses() {
    RegisterCompareViewerClass();
    RegisterColorSettingWndClass();
    // This factory makes a separate object, not the singleton, so PeekInstance and the tasks that
    // use it do not see a window created through it.
    RegisterElementClass("CPCPMainFrame", []() -> CXElement* { return static_cast<CXWindow*>(new CPCPMainFrame()); });
}
