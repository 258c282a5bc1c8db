// What DefWindowProcW does with the messages a window leaves to it, for the ones no other test
// reaches: system commands, caption double clicks and drags, forwarded wheels, plain answers.
#include "WinTestSupport.h"

namespace np::win::testing {
namespace {

using DefaultProcedure = WinTest;

TEST_F(DefaultProcedure, SystemCommandsChangeTheShowState) {
    HWND w = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    const struct {
        WPARAM command;
        bool iconic;
        bool zoomed;
    } steps[] = {{SC_MAXIMIZE, false, true},
                 {SC_RESTORE, false, false},
                 {SC_MINIMIZE, true, false},
                 {SC_RESTORE, false, false}};
    for (const auto& s : steps) {
        EXPECT_EQ(SendMessageW(w, WM_SYSCOMMAND, s.command, 0), 0);
        EXPECT_EQ(IsIconic(w) != FALSE, s.iconic) << std::hex << s.command;
        EXPECT_EQ(IsZoomed(w) != FALSE, s.zoomed) << std::hex << s.command;
    }
    // SC_CLOSE goes through WM_CLOSE, whose default destroys the window.
    SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(DefaultProcedure, CaptionDoubleClickMaximizesOnlyWithTheMaximizeBox) {
    HWND sizable = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    HWND fixed = CreateRecorder(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 400, 300);
    for (HWND w : {sizable, fixed}) {
        SendMessageW(w, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(150, 110));
    }
    EXPECT_TRUE(IsZoomed(sizable));
    EXPECT_FALSE(IsZoomed(fixed));
    SendMessageW(sizable, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(150, 110));
    EXPECT_FALSE(IsZoomed(sizable));
    // Elsewhere than the caption, nothing.
    SendMessageW(sizable, WM_NCLBUTTONDBLCLK, HTCLIENT, MAKELPARAM(150, 110));
    EXPECT_FALSE(IsZoomed(sizable));
}

TEST_F(DefaultProcedure, CaptionPressMovesTheWindowWithTheMouse) {
    HWND w = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    // The rest of the drag is queued when the press reaches the window: the move follows it.
    test::MoveMouse(190, 140);
    test::Release(test::Button::Left);
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 110));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_FALSE(Only(WM_ENTERSIZEMOVE, w).empty());
    EXPECT_FALSE(Only(WM_EXITSIZEMOVE, w).empty());
}

TEST_F(DefaultProcedure, ChildrenPassWheelsAndContextMenusToTheirParent) {
    HWND parent = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    HWND child = CreateRecorder(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent);
    for (UINT msg : {WM_MOUSEWHEEL, WM_MOUSEHWHEEL, WM_CONTEXTMENU}) {
        Log().clear();
        SendMessageW(child, msg, 7, 8);
        const auto got = Only(msg, parent);
        ASSERT_EQ(got.size(), 1u) << std::hex << msg;
        EXPECT_EQ(got[0].wParam, 7u);
        EXPECT_EQ(got[0].lParam, 8);
    }
    // A top-level window has nobody to pass them to.
    Log().clear();
    EXPECT_EQ(SendMessageW(parent, WM_MOUSEHWHEEL, 7, 8), 0);
    EXPECT_EQ(Only(WM_MOUSEHWHEEL).size(), 1u);
}

TEST_F(DefaultProcedure, PlainAnswers) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    const struct {
        UINT msg;
        WPARAM wParam;
        LRESULT result;
    } cases[] = {
        {WM_NCACTIVATE, FALSE, TRUE}, {WM_QUERYENDSESSION, 0, TRUE}, {WM_MOUSEACTIVATE, 0, MA_ACTIVATE},
        {WM_ERASEBKGND, 0, 1},        {WM_USER + 5, 0, 0},           {WM_CLOSE, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefWindowProcW(w, c.msg, c.wParam, 0), c.result) << std::hex << c.msg;
    }
    EXPECT_FALSE(IsWindow(w)) << "the default close destroys";
    EXPECT_EQ(DefWindowProcW(w, WM_NCACTIVATE, 0, 0), 0) << "no window, no answer";
}

}  // namespace
}  // namespace np::win::testing
