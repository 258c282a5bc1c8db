/*
 * Adds the manager windows' shared behaviour around the message handling of CXWindow. Size, place
 * and creation messages go to the base first and are completed here, while key presses end here
 * and a system close is first offered to OnSystemClose.
 */
#include "viewer/panels/ViewManagerWndBase.h"

BOOL CViewManagerWndBase::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result, DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A result of -1 makes Windows destroy the window and fail its creation.
            result = SUCCEEDED(OnCreate()) ? 0 : -1;
            return TRUE;
        case WM_SIZE: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // Sizes the window sets itself, sizes before an owner is known and the 0 by 0 of a
            // minimized window are not the user's choice.
            if (!m_applyingSize && m_owner && wParam != SIZE_MINIMIZED) {
                OnUserSized(LOWORD(lParam), HIWORD(lParam));
            }
            if (CXFrame* root = GetRootFrame()) {
                root->Relayout();
                root->Invalidate();
            }
            return done;
        }
        case WM_GETMINMAXINFO:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                // Written after the base call so that these limits replace whatever it stored.
                info->ptMinTrackSize = POINT{m_minWidth, m_minHeight};
            }
            result = 0;
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A minimized window reports a place off the screen, which must not be remembered.
            if (m_owner && ::IsWindow(m_owner) && !::IsIconic(m_owner) && !::IsIconic(hWnd)) {
                RECT own{};
                ::GetWindowRect(hWnd, &own);
                std::shared_ptr<POINT>& place = RememberedPlace();
                if (!place) {
                    place = std::make_shared<POINT>();
                }
                *place = POINT{own.left, own.top};
            }
            return done;
        }
        case WM_KEYDOWN:
            // Esc cancels the view's running tool, as it does in the view.
            if (wParam == VK_ESCAPE && m_view) {
                if (HWND viewWindow = m_view->GetHwnd()) {
                    ::PostMessageW(viewWindow, msg, wParam, lParam);
                }
            }
            result = 0;
            return TRUE;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so 0xF063 still means SC_CLOSE,
            // 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE && OnSystemClose(lParam)) {
                result = 0;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
