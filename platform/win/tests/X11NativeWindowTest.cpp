// Display windows inside the program's windows: another client's window placed in a top-level
// window gets a handle that moves it, and the program's own holder windows are real X children.
#include "X11TestFixture.h"
#include "platform/win/NativeWindow.h"
#include "platform/win/X11Input.h"

// After the test headers: Xlib's macros would spoil theirs.
#include <X11/Xlib.h>

namespace np::win::testing {
namespace {

using X11NativeWindow = X11Fixture;

HWND MakeTopLevel() {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"NpNativeHostTest";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, L"NpNativeHostTest", L"host", WS_POPUP | WS_VISIBLE, 40, 30, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
}

// Where the other client sees its window inside the top-level one.
RECT GeometryIn(::Display* display, ::Window window, ::Window top) {
    XWindowAttributes a{};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XGetWindowAttributes(display, window, &a);
    XTranslateCoordinates(display, window, top, 0, 0, &x, &y, &child);
    return RECT{x, y, x + a.width, y + a.height};
}

TEST_F(X11NativeWindow, ForeignChildIsAdoptedMovedAndForgottenWhenGone) {
    if (!UseServer()) {
        GTEST_SKIP() << "no Xvfb";
    }
    HWND top = MakeTopLevel();
    ASSERT_TRUE(top);
    test::PumpUntilIdle();
    const std::uint64_t topId = GetNativeWindowId(top);
    ASSERT_NE(topId, 0u);
    EXPECT_EQ(topId, X11WindowOf(top));

    ::Display* other = Other();
    ASSERT_TRUE(other);
    const ::Window panel = XCreateSimpleWindow(other, topId, 10, 20, 50, 30, 0, 0, 0xFF0000);
    XMapWindow(other, panel);
    XSync(other, False);

    HWND adopted = AdoptNativeWindow(panel);
    ASSERT_TRUE(adopted);
    EXPECT_TRUE(IsWindow(adopted));
    EXPECT_EQ(AdoptNativeWindow(panel), adopted);
    EXPECT_EQ(NativeIdOfChild(adopted), panel);
    RECT rect{};
    GetWindowRect(adopted, &rect);
    EXPECT_EQ(rect.left, 40 + 10);
    EXPECT_EQ(rect.top, 30 + 20);
    EXPECT_EQ(rect.right - rect.left, 50);

    ASSERT_TRUE(MoveWindow(adopted, 100, 5, 120, 40, FALSE));
    XSync(other, False);
    const RECT moved = GeometryIn(other, panel, topId);
    EXPECT_EQ(moved.left, 100);
    EXPECT_EQ(moved.top, 5);
    EXPECT_EQ(moved.right - moved.left, 120);
    EXPECT_EQ(moved.bottom - moved.top, 40);

    // The client destroys its window: the next move finds it gone and the handle goes.
    XDestroyWindow(other, panel);
    XSync(other, False);
    MoveWindow(adopted, 0, 0, 10, 10, FALSE);
    test::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(adopted));
    DestroyWindow(top);
}

TEST_F(X11NativeWindow, OwnWindowsRootAndStrangersAreNeverAdopted) {
    if (!UseServer()) {
        GTEST_SKIP() << "no Xvfb";
    }
    HWND top = MakeTopLevel();
    test::PumpUntilIdle();
    const std::uint64_t topId = GetNativeWindowId(top);
    ::Display* other = Other();
    ASSERT_TRUE(other);
    HWND holder = CreateNativeChildWindow(top, RECT{5, 5, 105, 55});
    ASSERT_TRUE(holder);
    const std::uint64_t holderId = NativeIdOfChild(holder);
    ASSERT_NE(holderId, 0u);
    // A window of another client outside the program's windows.
    const ::Window stranger = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    for (std::uint64_t id : {topId, holderId, static_cast<std::uint64_t>(DefaultRootWindow(other)),
                             static_cast<std::uint64_t>(stranger), std::uint64_t{0}, std::uint64_t{0x7ffffff0}}) {
        EXPECT_EQ(AdoptNativeWindow(id), nullptr) << id;
    }
    // The holder follows its handle: shown, moved, destroyed.
    ShowWindow(holder, SW_SHOW);
    MoveWindow(holder, 20, 30, 200, 100, FALSE);
    XSync(other, False);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(other, holderId, &a));
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(GeometryIn(other, holderId, topId).left, 20);
    EXPECT_EQ(a.width, 200);
    DestroyWindow(holder);
    XSync(other, False);
    EXPECT_FALSE(XGetWindowAttributes(other, holderId, &a));
    DestroyWindow(top);
}

TEST(NativeWindowHeadless, NothingExists) {
    np::win::test::UseHeadless();
    EXPECT_EQ(AdoptNativeWindow(12345), nullptr);
    EXPECT_EQ(GetNativeWindowId(nullptr), 0u);
}

}  // namespace
}  // namespace np::win::testing
