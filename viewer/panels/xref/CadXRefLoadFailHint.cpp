/*
 * Puts a small layered popup at the top right of its host and turns a click on its link into a
 * posted task that opens the view's reference manager. Show creates the one live hint, WM_CREATE
 * builds its controls, and Place sets its position before it is drawn; from then on the main
 * window's moves arrive through OnFollowMainFrame. A click hides the window at once and leaves its
 * destruction to a posted Close. The link's task carries a plain view pointer, so it asks
 * IsXRefViewLive before using it.
 */
#include "viewer/panels/xref/CadXRefLoadFailHint.h"

#include "app/windows/ShellHelpers.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/panels/xref/XRefWindowSupport.h"

namespace {

// Holds a counted reference, so the hint outlives Show and stays until Close empties the slot.
XPtr<CCadXRefLoadFailHint>& LiveHint() {
    static XPtr<CCadXRefLoadFailHint> live;
    return live;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

}  // namespace

std::function<bool(ICadViewWndBase*)>& LiveCheck() {
    static std::function<bool(ICadViewWndBase*)> check;
    return check;
}

void SetXRefViewLiveCheck(std::function<bool(ICadViewWndBase*)> check) {
    LiveCheck() = std::move(check);
}

// A null view is not live even when no check is installed; the check itself gets the bare address.
bool IsXRefViewLive(ICadViewWndBase* view) {
    return view && (!LiveCheck() || LiveCheck()(view));
}

void OpenXRefMgeWndOfView(ICadViewWndBase* view) {
    // The view may be destroyed between posting and running, so the test belongs inside the task,
    // not before it.
    PostUITask([view] {
        if (IsXRefViewLive(view)) {
            view->ShowXRefMgeWnd();
        }
    });
}

CCadXRefLoadFailHint::CCadXRefLoadFailHint() : m_observer(this, &CCadXRefLoadFailHint::OnControlEvent) {}

// The observer is a member of the hint; a control still referenced elsewhere would otherwise keep
// a pointer to it after it is gone.
CCadXRefLoadFailHint::~CCadXRefLoadFailHint() {
    if (m_close) {
        m_close->RemoveEventObserver(kButtonClick, &m_observer);
    }
    if (m_link) {
        m_link->RemoveEventObserver(kLabelClick, &m_observer);
    }
}

CCadXRefLoadFailHint* CCadXRefLoadFailHint::Current() {
    return LiveHint().p;
}

// Runs inside WM_CREATE and sets m_root last, which Show reads as the sign that the content was
// built.
void CCadXRefLoadFailHint::BuildContent() {
    const int w = Scaled(232);
    const int h = Scaled(48);
    ::MoveWindow(m_hWnd, 0, 0, w, h, FALSE);
    XPtr<CXDockPanel> root = MakeXRefPanel(w, h, kDockTop);
    root->SetBackground(SkinImage(L"\\common\\bg_window.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p);
    XPtr<CXDockPanel> text = MakeXRefPanel(Scaled(190), Scaled(32), kDockLeft);
    text->SetMargin(RECT{16, 8, 0, 8}, true);
    const int font = Scaled(-12);
    XPtr<CXDockPanel> line1 = MakeXRefPanel(Scaled(190), Scaled(16), kDockTop);
    line1->AddChild(static_cast<CXFrame*>(
        MakeXRefLabel(L"注:图纸中包含未显示的外部参照,", kDockLeft, font, RGB(0x33, 0x33, 0x33), false, 0).p));
    XPtr<CXDockPanel> line2 = MakeXRefPanel(Scaled(190), Scaled(16), kDockTop);
    line2->AddChild(static_cast<CXFrame*>(
        MakeXRefLabel(L"如需显示，请", kDockLeft, font, RGB(0x33, 0x33, 0x33), false, 0).p));
    m_link = MakeXRefLabel(L"更新参照位置", kDockLeft, font, RGB(0x00, 0xA4, 0x7D), true, 0);
    m_link->SetCursorType(1);
    m_link->AddEventObserver(kLabelClick, &m_observer);
    line2->AddChild(static_cast<CXFrame*>(m_link.p));
    text->AddChild(static_cast<CXFrame*>(line1.p));
    text->AddChild(static_cast<CXFrame*>(line2.p));
    root->AddChild(static_cast<CXFrame*>(text.p));
    m_close = XPtr<CXButton>(new CXButton());
    m_close->SetDockType(kDockRight);
    m_close->SetMarginType(0);
    m_close->SetRect(RECT{0, 0, 16, 16}, true);
    m_close->SetMargin(RECT{0, 8, 8, 24}, true);
    m_close->SetBkgStripImage(L"\\common\\ic_close.png");
    m_close->AddEventObserver(kButtonClick, &m_observer);
    root->AddChild(static_cast<CXFrame*>(m_close.p));
    m_root = XPtr<CXFrame>(root.p);
    SetRootFrame(root.p);
}

// Aligns by the right edge: with a host right of 1000, a margin of 8 and a width of 232 the left
// edge lands at 760. Without a host the rectangle stays zero.
void CCadXRefLoadFailHint::Place() {
    RECT host{};
    if (m_host) {
        ::GetWindowRect(m_host, &host);
    }
    const int w = m_root ? m_root->GetWidth() : Scaled(232);
    const int h = m_root ? m_root->GetHeight() : Scaled(48);
    const int right = host.right - m_margin;
    ::MoveWindow(m_hWnd, right - w, host.top + m_offset, w, h, TRUE);
}

CCadXRefLoadFailHint* CCadXRefLoadFailHint::Show(HWND host, ICadViewWndBase* view, int offset) {
    Close();
    XPtr<CCadXRefLoadFailHint> hint(new CCadXRefLoadFailHint());
    hint->RoundRegionEnabled = FALSE;
    // Stored before Create so that Close can clean up when the window or its content fails.
    LiveHint() = hint;
    RECT r{0, 0, 1, 1};
    hint->Create(host, &r, L"", WS_POPUP);
    if (!hint->m_hWnd || !hint->m_root) {
        Close();
        return nullptr;
    }
    // Set after Create, so while WM_CREATE runs the view and host are still null.
    hint->m_view = view;
    hint->m_host = host;
    hint->m_offset = offset;
    hint->m_margin = Scaled(8);
    hint->Place();
    ::ShowWindow(hint->m_hWnd, SW_SHOW);
    ::SetWindowPos(hint->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A layered window shows only what it was given: its picture is made once it is placed.
    hint->m_root->Relayout();
    hint->UpdateLayered();
    CCadXRefLoadFailHint* raw = hint.p;
    FollowMainWindow(raw, [raw](RECT main) { raw->OnFollowMainFrame(main); });
    return raw;
}

void CCadXRefLoadFailHint::Close() {
    // The local reference keeps the hint alive through DestroyWindow. The slot is emptied first,
    // so a nested Close finds nothing to do.
    XPtr<CCadXRefLoadFailHint> hint = LiveHint();
    if (!hint) {
        return;
    }
    StopFollowingMainWindow(hint.p);
    LiveHint() = nullptr;
    if (hint->m_hWnd && ::IsWindow(hint->m_hWnd)) {
        hint->DestroyWindow();
    }
}

// Uses the rectangle handed in, not the host's; a minimized hint is left where it is.
void CCadXRefLoadFailHint::OnFollowMainFrame(RECT mainRect) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    const int w = m_root ? m_root->GetWidth() : Scaled(232);
    const int h = m_root ? m_root->GetHeight() : Scaled(48);
    ::MoveWindow(m_hWnd, mainRect.right - m_margin - w, mainRect.top + m_offset, w, h, TRUE);
}

UINT CCadXRefLoadFailHint::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    const bool closeClicked = id == kButtonClick && sender == static_cast<CXElement*>(m_close.p);
    const bool linkClicked = id == kLabelClick && sender == static_cast<CXElement*>(m_link.p);
    if (!closeClicked && !linkClicked) {
        return 0;
    }
    if (linkClicked) {
        // Posted ahead of the Close below, and with the view's pointer rather than the hint's, so
        // it does not depend on the hint still existing.
        OpenXRefMgeWndOfView(m_view);
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    // The clicked control is still delivering its event here, so the window is destroyed in a
    // later task.
    PostUITask([] { Close(); });
    return 0;
}

BOOL CCadXRefLoadFailHint::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result, DWORD mapId) {
    if (mapId == 0) {
        switch (msg) {
            case WM_CREATE:
                CLayerdWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                SetLayeredStyle(true);
                BuildContent();
                result = 0;
                return TRUE;
            case WM_SYSCOMMAND:
                // Windows uses the low four bits of the command itself, hence the mask.
                if ((wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
                    PostUITask([] { Close(); });
                    result = 0;
                    return TRUE;
                }
                break;
            case WM_KEYDOWN:
                // The hint has no use for keys; they are posted on to the drawing view so that
                // typing still reaches it while the hint has the focus.
                if (m_view && m_view->GetHwnd()) {
                    ::PostMessageW(m_view->GetHwnd(), msg, wParam, lParam);
                }
                result = 0;
                return TRUE;
            default:
                break;
        }
    }
    return CLayerdWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
