#include "viewer/docframe/ToolWindowMessages.h"

#include "platform/win/WinUser.h"

bool HandleToolWindowMessage(CXWindow& window, ICadViewWndBase* view, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT& result) {
    switch (msg) {
        case WM_KEYDOWN:
            if (view) {
                if (HWND viewWindow = view->GetHwnd()) {
                    ::PostMessageW(viewWindow, msg, wParam, lParam);
                }
            }
            result = 0;
            return true;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
                window.ModalResult = kModalCancel;
                window.EndModal = 1;
                result = 0;
                return true;
            }
            return false;
        case WM_DESTROY:
            window.EndModal = 1;
            return false;
        default:
            return false;
    }
}
