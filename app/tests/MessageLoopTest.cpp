/*
 * Posts one wheel message to a focused window while the cursor sits over another, then runs
 * CNpMessageLoop and checks which window received it. Both windows share one procedure, which
 * finds the counter to raise through the pointer kept in the window's user data. The quit message
 * is queued before the loop starts, so the run ends by itself.
 */
#include "app/MessageLoop.h"

#include <gtest/gtest.h>

#include "platform/win/TestDisplay.h"

namespace {

struct Wheels {
    static inline int a = 0;
    static inline int b = 0;
};

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEWHEEL) {
        ++*reinterpret_cast<int*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, int x, int* counter) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"NpLoopTest";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"NpLoopTest", title, WS_POPUP | WS_VISIBLE, x, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(counter));
    return hwnd;
}

TEST(MessageLoop, WheelGoesToTheWindowUnderTheCursorWhenAsked) {
    np::win::test::UseHeadless();
    for (bool redirect : {false, true}) {
        Wheels::a = Wheels::b = 0;
        HWND a = MakeWindow(L"a", 0, &Wheels::a);
        HWND b = MakeWindow(L"b", 200, &Wheels::b);
        SetFocus(a);
        SetCursorPos(250, 50);  // over b
        PostMessageW(a, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(250, 50));
        // WM_QUIT is delivered after the posted messages, so the wheel message is dispatched
        // first; the code 7 must come back from RunMessageLoop.
        PostQuitMessage(7);
        CNpMessageLoop loop;
        EXPECT_EQ(loop.RunMessageLoop(redirect), 7);
        EXPECT_EQ(Wheels::a, redirect ? 0 : 1);
        EXPECT_EQ(Wheels::b, redirect ? 1 : 0);
        DestroyWindow(a);
        DestroyWindow(b);
        np::win::test::PumpUntilIdle();
    }
}

}  // namespace
