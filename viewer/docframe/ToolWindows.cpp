#include "viewer/docframe/ToolWindows.h"

#include "platform/win/WinUser.h"
#include "viewer/mainframe/PVMainFrame.h"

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

void FollowMainWindow(CXWindow* window, std::function<void(RECT)> onMoved) {
    if (CPVMainFrame* frame = CPVMainFrame::PeekInstance()) {
        frame->AddFollowWnd(window, std::move(onMoved));
    }
}

void StopFollowingMainWindow(CXWindow* window) {
    if (CPVMainFrame* frame = CPVMainFrame::PeekInstance()) {
        frame->RemoveFollowWnd(window);
    }
}

XPtr<CXFrame> FindNamedFrame(CXWindow& window, const wchar_t* name) {
    XPtr<CXFrame> found;
    CXFrame* root = window.GetRootFrame();
    CXFrame* out = nullptr;
    if (root && SUCCEEDED(root->FindChild(name, &out)) && out) {
        found.Attach(out);
    }
    return found;
}
