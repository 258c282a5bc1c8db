/*
 * Runs a piece of work on the UI thread while a small borderless window shows a line of text.
 * ShowAndRun creates the window, queues RunWork on a 1 ms timer and enters the modal loop, which
 * blocks until EndModal is set. RunWork calls the work, then starts a second timer that ends the
 * loop with kModalOk. The slot behind Running() ties these together: RunWork does nothing unless
 * its window is still the one stored there.
 */
#include "viewer/panels/xref/CadXRefOptWaitWnd.h"

#include "app/windows/ShellBox.h"
#include "app/windows/WindowShadow.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/XText.h"
#include "ui/services/UITask.h"
#include "viewer/panels/xref/XRefWindowSupport.h"

namespace {

// Non-owning slot; ShowAndRun and the destructor both clear it, each only if it still holds their
// own window.
CCadXRefOptWaitWnd*& Running() {
    static CCadXRefOptWaitWnd* running = nullptr;
    return running;
}

}  // namespace

CCadXRefOptWaitWnd::CCadXRefOptWaitWnd() = default;

CCadXRefOptWaitWnd::~CCadXRefOptWaitWnd() {
    if (Running() == this) {
        Running() = nullptr;
    }
}

CCadXRefOptWaitWnd* CCadXRefOptWaitWnd::Current() {
    return Running();
}

void CCadXRefOptWaitWnd::BuildContent() {
    const TDpiScale* scale = GetDpiScale();
    const int w = scale->ScaleValue(200);
    const int h = scale->ScaleValue(40);
    ::MoveWindow(m_hWnd, 0, 0, w, h, FALSE);
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetRect(RECT{0, 0, w, h}, false);
    root->SetMarginType(0);
    XPtr<CXBrush> white(new CXBrush());
    white->SetColor(0xFFFFFF);
    root->SetBackground(white.p);
    m_label = XPtr<CXStatic>(new CXStatic());
    m_label->SetDockType(kDockCenter);
    m_label->SetMarginType(2);
    m_label->SetRect(RECT{0, 0, 160, 16}, true);
    StyleXRefLabel(m_label.p, scale->ScaleValue(-12), RGB(0x33, 0x33, 0x33), false);
    root->AddChild(static_cast<CXFrame*>(m_label.p));
    SetRootFrame(root.p);
}

void CCadXRefOptWaitWnd::RunWork() {
    // A close that comes before the timer has set EndModal, so the work is skipped. The flag is
    // set ahead of the call so that a re-entrant call cannot start the work twice.
    if (Running() != this || m_workStarted || EndModal) {
        return;
    }
    m_workStarted = true;
    if (m_work) {
        m_work();
    }
    // The captured reference keeps the object alive until the timer has fired, even if the loop
    // has ended by then. The delay counts from the end of the work, and 0 or a negative value
    // becomes 1.
    XPtr<CCadXRefOptWaitWnd> self(this);
    SetUITimeout(UINT(std::max(1, m_closeDelay)), [self] {
        if (!self->EndModal) {
            self->ModalResult = kModalOk;
            self->EndModal = 1;
        }
    });
}

int CCadXRefOptWaitWnd::ShowAndRun(HWND parent, const std::wstring& text, std::function<void()> work,
                                   int closeDelayMs) {
    XPtr<CCadXRefOptWaitWnd> wnd(new CCadXRefOptWaitWnd());
    ApplyWindowShadow(wnd.p);
    wnd->RoundRegionEnabled = FALSE;
    // Over a minimised parent the window runs without an owner, so it is not hidden with it.
    HWND owner = BoxOwner(parent);
    RECT r{0, 0, 200, 40};
    wnd->Create(owner, &r, L"", WS_POPUP, WS_EX_TOOLWINDOW);
    if (!wnd->m_hWnd) {
        return kModalCancel;
    }
    Running() = wnd.p;
    const TDpiScale* scale = GetDpiScale();
    int width = scale->ScaleValue(200);
    if (wnd->m_label) {
        wnd->m_label->SetText(text);
        const SIZE desired = wnd->m_label->GetDesiredSize();
        wnd->m_label->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
        // At 100% scaling a text 130 wide gives a window of 130 + 2 * 20 = 170.
        width = desired.cx + 2 * scale->ScaleValue(20);
    }
    wnd->m_work = std::move(work);
    wnd->m_closeDelay = closeDelayMs;
    CCadXRefOptWaitWnd* raw = wnd.p;
    // Must be queued before DoModal, which does not return until the window is finished.
    SetUITimeout(1, [self = wnd] { self->RunWork(); });
    RECT window{};
    ::GetWindowRect(raw->m_hWnd, &window);
    ::MoveWindow(raw->m_hWnd, window.left, window.top, width, window.bottom - window.top, FALSE);
    if (CXFrame* root = raw->GetRootFrame()) {
        root->SetRect(RECT{0, 0, width, window.bottom - window.top}, false);
        root->Relayout();
    }
    const int result = raw->DoModal(owner, TRUE, SW_SHOW);
    if (Running() == raw) {
        Running() = nullptr;
    }
    // A pending timer may still hold the window, so whatever the work captured is released here.
    raw->m_work = nullptr;
    if (raw->m_hWnd && ::IsWindow(raw->m_hWnd)) {
        raw->DestroyWindow();
    }
    return raw->m_workStarted ? result : kModalCancel;
}

BOOL CCadXRefOptWaitWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                              DWORD mapId) {
    if (mapId == 0) {
        switch (msg) {
            case WM_CREATE:
                CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                BuildContent();
                result = 0;
                return TRUE;
            case WM_SYSCOMMAND:
                // The low four bits are masked off because Windows uses them internally: 0xF063
                // still matches SC_CLOSE (0xF060).
                if ((wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
                    ModalResult = kModalCancel;
                    EndModal = 1;
                    result = 0;
                    return TRUE;
                }
                break;
            case WM_DESTROY:
                EndModal = 1;
                break;
            default:
                break;
        }
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
