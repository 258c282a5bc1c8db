#include "viewer/panels/QZToolWndBase.h"

#include "app/windows/WindowShadow.h"
#include "platform/win/WinUser.h"
#include "viewer/docframe/ToolWindows.h"

CQZToolWndBase::~CQZToolWndBase() {
    StopFollowing();
}

bool CQZToolWndBase::CreateToolWindow(HWND owner, ICadViewWndBase* view, int offsetTop, int offsetSide,
                                      bool fromLeft) {
    m_ownerWnd = owner;
    m_view = view;
    m_offsetTop = offsetTop;
    m_offsetRight = offsetSide;
    m_fromLeft = fromLeft;
    ApplyWindowShadow(this);
    RECT rect{0, 0, 1, 1};
    Create(owner, &rect, L"", WS_POPUP);
    return m_hWnd && GetRootFrame();
}

void CQZToolWndBase::PlaceAtOffsets(int width, int height) {
    if (!m_hWnd) {
        return;
    }
    RECT owner{0, 0, width, height};
    if (m_ownerWnd) {
        ::GetWindowRect(m_ownerWnd, &owner);
    }
    const int x = m_fromLeft ? owner.left + m_offsetRight : owner.right - m_offsetRight - width;
    const int y = owner.top + m_offsetTop;
    ::MoveWindow(m_hWnd, x, y, width, height, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CQZToolWndBase::StartFollowing() {
    StopFollowing();
    FollowMainWindow(this, [this](RECT r) { OnMainFrameMoved(r); });
    m_following = true;
}

void CQZToolWndBase::StopFollowing() {
    if (m_following) {
        StopFollowingMainWindow(this);
        m_following = false;
    }
}

void CQZToolWndBase::OnMainFrameMoved(RECT mainRect) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int x = m_fromLeft ? mainRect.left + m_offsetRight : mainRect.right - m_offsetRight - width;
    ::MoveWindow(m_hWnd, x, mainRect.top + m_offsetTop, width, height, TRUE);
}

bool CQZToolWndBase::OnToolKeyDown(WPARAM key, LPARAM data) {
    if (m_view) {
        if (HWND viewWindow = m_view->GetHwnd()) {
            ::PostMessageW(viewWindow, WM_KEYDOWN, key, data);
        }
    }
    return true;
}

BOOL CQZToolWndBase::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                          DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            result = SUCCEEDED(OnCreateWindow()) ? 0 : -1;
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // The user's drag sets where the window stays beside the main window.
            if (m_ownerWnd && ::IsWindow(m_ownerWnd) && !::IsIconic(m_ownerWnd) && !::IsIconic(hWnd)) {
                RECT own{}, owner{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_ownerWnd, &owner);
                m_offsetTop = own.top - owner.top;
                m_offsetRight = m_fromLeft ? own.left - owner.left : owner.right - own.right;
            }
            return done;
        }
        case WM_KEYDOWN:
            OnToolKeyDown(wParam, lParam);
            result = 0;
            return TRUE;
        case WM_SYSCOMMAND:
        case WM_DESTROY: {
            LRESULT handled = 0;
            if (HandleToolWindowMessage(*this, nullptr, msg, wParam, lParam, handled)) {
                result = handled;
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
