#include "app/MessageLoop.h"

int CNpMessageLoop::RunMessageLoop(bool redirectWheel) {
    bool doIdle = true;
    int idleCount = 0;
    for (;;) {
        while (doIdle && !PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) {
                doIdle = false;
            }
        }
        const BOOL got = GetMessageW(&m_msg, nullptr, 0, 0);
        if (got == -1) {
            continue;
        }
        if (!got) {
            return static_cast<int>(m_msg.wParam);
        }
        if (!PreTranslateMessage(&m_msg)) {
            if (redirectWheel && m_msg.message == WM_MOUSEWHEEL) {
                POINT cursor{};
                GetCursorPos(&cursor);
                if (HWND under = WindowFromPoint(cursor)) {
                    m_msg.hwnd = under;
                }
            }
            TranslateMessage(&m_msg);
            DispatchMessageW(&m_msg);
        }
        if (IsIdleMessage(&m_msg)) {
            doIdle = true;
            idleCount = 0;
        }
    }
}
