/*
 * Drives windows with injected mouse and keyboard input and a test clock, and checks the messages
 * the recorder windows log. The usual order is create, inject, clear the log, pump, then filter
 * with Only: clearing after the injection drops what was sent while the windows were created and
 * the input went in. Messages sent directly, such as capture, focus and activation changes, are
 * read without a pump. A handler given to SetNextHandler is meant for the next window created, so
 * it is taken back with nullptr as soon as that window exists.
 */
#include "WinTestSupport.h"

namespace np::win::testing {
namespace {

using Input = WinTest;

// The macros sign-extend the 16-bit halves, so a point left of or above the window comes out
// negative; LOWORD would turn -1 into 65535.
POINT At(LPARAM lp) {
    return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

TEST_F(Input, MouseMessagesCarryClientCoordinatesAndKeyFlags) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    test::KeyDown(VK_CONTROL);
    test::Click(150, 160);
    // Control is up again before the pump reads the click, so the flags must follow the order of
    // the input, not the state of the keys at reading time.
    test::KeyUp(VK_CONTROL);
    Log().clear();
    test::PumpUntilIdle();
    auto downs = Only(WM_LBUTTONDOWN, w);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(At(downs[0].lParam).x, 50);
    EXPECT_EQ(At(downs[0].lParam).y, 60);
    // The flags describe the state after the event: the press already includes its own button, the
    // release below no longer does.
    EXPECT_EQ(downs[0].wParam, MK_LBUTTON | MK_CONTROL);
    auto ups = Only(WM_LBUTTONUP, w);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wParam, MK_CONTROL);
    EXPECT_EQ(GetActiveWindow(), w) << "a click activates the window";
}

TEST_F(Input, CaptureTakesMouseOutsideTheWindowUntilReleased) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    EXPECT_EQ(SetCapture(a), nullptr);
    // This point lies in b, which would get x = 50 without the capture. Window a starts at 0, so
    // it sees 250, well outside its width of 100.
    test::MoveMouse(250, 50);
    Log().clear();
    test::PumpUntilIdle();
    auto moves = Only(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, a);
    EXPECT_EQ(At(moves[0].lParam).x, 250) << "coordinates stay relative to the capturing window";
    Log().clear();
    EXPECT_EQ(SetCapture(b), a);
    // The loser is told during SetCapture itself, so no pump is needed, and lParam names the
    // window that takes over.
    auto changed = Only(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, a);
    EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), b);
    Log().clear();
    ReleaseCapture();
    ASSERT_EQ(Only(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(Only(WM_CAPTURECHANGED)[0].hwnd, b);
    EXPECT_EQ(GetCapture(), nullptr);
    // With the capture gone, the window under the mouse gets the move again.
    test::MoveMouse(50, 50);
    Log().clear();
    test::PumpUntilIdle();
    ASSERT_EQ(Only(WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(Only(WM_MOUSEMOVE)[0].hwnd, a);
}

TEST_F(Input, DestroyingTheCaptureWindowEndsCapture) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetCapture(a);
    DestroyWindow(a);
    // The capture must not go on naming a window that no longer exists.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, TrackedLeaveArrivesOnceWhenTheMouseGoes) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    test::MoveMouse(50, 50);
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    // A move inside the window must not end the tracking.
    test::MoveMouse(60, 50);
    test::PumpUntilIdle();
    EXPECT_TRUE(Only(WM_MOUSELEAVE).empty());
    test::MoveMouse(250, 50);
    // A second move outside, over no window at all, must not bring a second leave.
    test::MoveMouse(500, 500);
    test::PumpUntilIdle();
    auto leaves = Only(WM_MOUSELEAVE);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].hwnd, a);
    TRACKMOUSEEVENT query;
    // TME_QUERY fills the structure with the request in force; a missing TME_LEAVE means there is
    // none.
    query.dwFlags = TME_QUERY;
    TrackMouseEvent(&query);
    EXPECT_EQ(query.dwFlags & TME_LEAVE, 0u) << "tracking ends with its message";
}

TEST_F(Input, TrackingAWindowTheMouseIsNotOverLeavesAtOnce) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    test::MoveMouse(500, 500);
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = a;
    TrackMouseEvent(&tme);
    // No mouse move follows the request, so the request alone has to bring the message.
    test::PumpUntilIdle();
    EXPECT_EQ(Only(WM_MOUSELEAVE, a).size(), 1u);
}

TEST_F(Input, HoverFiresAfterTheHoverTimeOnTheTestClock) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    test::MoveMouse(40, 40);
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = a;
    tme.dwHoverTime = HOVER_DEFAULT;
    TrackMouseEvent(&tme);
    test::AdvanceClock(300);
    test::MoveMouse(41, 40);  // small moves keep the hover going
    // 300 + 99 = 399 ms is still too early, and the 1 ms below makes the 400 that the default
    // stands for here. Had the move to 41 started the time again, nothing would come before 700.
    test::AdvanceClock(99);
    test::PumpUntilIdle();
    EXPECT_TRUE(Only(WM_MOUSEHOVER).empty());
    test::AdvanceClock(1);
    test::PumpUntilIdle();
    auto hovers = Only(WM_MOUSEHOVER, a);
    ASSERT_EQ(hovers.size(), 1u);
    // The position is that of the latest move, not the 40 where tracking began.
    EXPECT_EQ(At(hovers[0].lParam).x, 41);
    test::AdvanceClock(1000);
    test::PumpUntilIdle();
    EXPECT_EQ(Only(WM_MOUSEHOVER).size(), 1u) << "hover is reported once per request";
}

TEST_F(Input, NonClientHitsBecomeNonClientMessages) {
    struct {
        LRESULT hit;
        UINT expected;
    } cases[] = {
        {HTCLIENT, WM_LBUTTONDOWN}, {HTCAPTION, WM_NCLBUTTONDOWN}, {HTBOTTOMRIGHT, WM_NCLBUTTONDOWN}};
    for (auto& c : cases) {
        const LRESULT hit = c.hit;
        // Set before the window is created, so that the window answers hit tests this way from the
        // start. The code is captured by value, so the handler does not depend on the loop's
        // variables.
        SetNextHandler([hit](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg == WM_NCHITTEST) {
                r = hit;
                return true;
            }
            return false;
        });
        HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        SetNextHandler(nullptr);
        test::Click(10, 20);
        Log().clear();
        test::PumpUntilIdle();
        auto downs = Only(c.expected, w);
        ASSERT_EQ(downs.size(), 1u) << hit;
        if (c.expected == WM_NCLBUTTONDOWN) {
            // In non-client messages wParam carries the hit-test code, not the key flags.
            EXPECT_EQ(static_cast<LRESULT>(downs[0].wParam), hit);
            EXPECT_EQ(At(downs[0].lParam).y, 20) << "screen coordinates";
        }
        // The next case puts its window in the same place, so this one has to go.
        DestroyWindow(w);
    }
}

TEST_F(Input, TransparentWindowsLetTheMouseThrough) {
    HWND below = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // This window covers the same rectangle and was created later, yet the hit test has to look
    // past it.
    CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, WS_EX_LAYERED | WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), below);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    HWND plain = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND dbl = CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, 0, L"", kRecorderDbl);
    // One condition fails at a time: the class without double clicks, then a pair that counts,
    // then a gap 1 ms too long, then a second click 5 pixels away.
    struct {
        HWND w;
        int x;
        unsigned gapMs;
        int dx;
        size_t doubles;
    } cases[] = {
        {plain, 50, 100, 0, 0},
        {dbl, 250, 100, 0, 1},
        {dbl, 250, GetDoubleClickTime() + 1, 0, 0},
        {dbl, 250, 100, 5, 0},
    };
    for (auto& c : cases) {
        // Five seconds keep the first click of a case from pairing with the last click of the case
        // before.
        test::AdvanceClock(5000);
        test::Click(c.x, 50);
        test::AdvanceClock(c.gapMs);
        test::Click(c.x + c.dx, 50);
        Log().clear();
        test::PumpUntilIdle();
        EXPECT_EQ(Only(WM_LBUTTONDBLCLK, c.w).size(), c.doubles) << c.x << " " << c.gapMs << " " << c.dx;
        // A double click replaces the second press instead of adding to it: 2 - 1 = 1 plain press
        // for the pair that counts, 2 for the others.
        EXPECT_EQ(Only(WM_LBUTTONDOWN, c.w).size(), 2 - c.doubles);
    }
}

TEST_F(Input, WheelGoesToTheWindowUnderTheCursorWithItsDelta) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    // The focus is put on the other window to show that the wheel follows the cursor and not the
    // focus.
    SetFocus(a);
    test::MoveMouse(250, 50);
    test::Wheel(-WHEEL_DELTA);
    Log().clear();
    test::PumpUntilIdle();
    auto wheels = Only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].hwnd, b);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(At(wheels[0].lParam).x, 250) << "wheel positions are on the screen";
}

TEST_F(Input, ADisabledOwnerRefusesInputWhileItsModalPopupRuns) {
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
    HWND modal = CreateRecorder(WS_POPUP | WS_VISIBLE, 500, 0, 100, 100, owner);
    bool ended = false;
    // Only takes note of the release and returns false, so the message is not taken over here.
    SetHandler(modal, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_LBUTTONUP) {
            ended = true;
        }
        return false;
    });
    // A modal run: the owner is disabled, this loop pumps until the popup's own click ends it.
    SetFocus(owner);
    EnableWindow(owner, FALSE);
    Log().clear();
    test::Click(100, 100);  // on the owner: refused
    test::Key('X');         // the keyboard is not the owner's either
    test::Click(550, 50);   // on the modal popup
    MSG msg;
    // ended is tested first, so messages behind the closing click stay in the queue. PeekMessageW
    // returns at once on an empty queue, so a click that never arrives fails the check below
    // instead of hanging the test.
    while (!ended && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(Only(WM_LBUTTONDOWN, owner).empty());
    EXPECT_TRUE(Only(WM_KEYDOWN, owner).empty());
    EXPECT_TRUE(Only(WM_CHAR, owner).empty());
    auto cursor = Only(WM_SETCURSOR, owner);
    ASSERT_FALSE(cursor.empty());
    // HTERROR is -2, while LOWORD gives the unsigned 65534; the cast to SHORT makes them equal.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(cursor[0].lParam)), HTERROR)
        << "the owner hears of the refused click";
    EXPECT_EQ(GetActiveWindow(), modal) << "the refused click brings the modal popup forward";
    // The same click goes through once the owner is enabled, so the refusal came from the disabled
    // state and not from the place.
    EnableWindow(owner, TRUE);
    test::Click(100, 100);
    Log().clear();
    test::PumpUntilIdle();
    EXPECT_EQ(Only(WM_LBUTTONDOWN, owner).size(), 1u);
}

TEST_F(Input, DisabledChildPassesTheMouseToItsParent) {
    HWND parent = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = CreateRecorder(WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 10, 50, 50, parent);
    // The point lies in the child, which covers 10 up to 60 both ways. Being disabled, the child
    // is passed over in hit testing, as WindowFromPoint confirms below.
    test::Click(20, 20);
    Log().clear();
    test::PumpUntilIdle();
    EXPECT_TRUE(Only(WM_LBUTTONDOWN, child).empty());
    EXPECT_EQ(Only(WM_LBUTTONDOWN, parent).size(), 1u);
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), parent);
    EnableWindow(child, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), child);
}

TEST_F(Input, FocusMovesWithKillBeforeSet) {
    HWND top = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND a = CreateRecorder(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    HWND b = CreateRecorder(WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    // Both windows write to one log, so its order shows which of them was told first.
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : Log()) {
        if (r.msg == WM_KILLFOCUS || r.msg == WM_SETFOCUS) {
            order.emplace_back(r.hwnd, r.msg);
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    // wParam of WM_SETFOCUS names the window that lost the focus.
    EXPECT_EQ(reinterpret_cast<HWND>(Only(WM_SETFOCUS, b)[0].wParam), a);
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "disabling the focus window takes the focus away";
    // A disabled window cannot take the focus: the call gives null and the focus stays empty.
    EXPECT_EQ(SetFocus(b), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Input, ActivationTellsBothWindowsAndTheApplication) {
    HWND a = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    // The window shown last took the activation, so the click on a below has something to change.
    EXPECT_EQ(GetActiveWindow(), b);
    Log().clear();
    test::Click(50, 50);
    // Read without a pump: the activation has to be complete when Click returns, although the
    // button message itself still waits in the queue.
    auto deact = Only(WM_ACTIVATE, b);
    ASSERT_EQ(deact.size(), 1u);
    EXPECT_EQ(LOWORD(deact[0].wParam), WA_INACTIVE);
    auto act = Only(WM_ACTIVATE, a);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
    EXPECT_EQ(GetFocus(), a);
    Log().clear();
    test::DeactivateApp();
    auto app = Only(WM_ACTIVATEAPP, a);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(FALSE));
    // Once the application is inactive, none of its windows counts as the active one.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Input, AltF4ClosesTheTopLevelWindowThroughSysCommand) {
    HWND top = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = CreateRecorder(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    // The child has the focus and gets the key message, but the close command has to go to its
    // top-level window.
    SetFocus(child);
    test::Key(VK_F4, {VK_MENU});
    Log().clear();
    test::PumpUntilIdle();
    auto sys = Only(WM_SYSKEYDOWN, child);
    ASSERT_FALSE(sys.empty());
    auto cmd = Only(WM_SYSCOMMAND, top);
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(cmd[0].wParam, SC_CLOSE);
    EXPECT_EQ(cmd[0].lParam, 0) << "a keyboard-chosen close carries no mouse position";
    // Nothing here handles the close, so the command runs through to destroying the window.
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(Input, TypedTextArrivesAsWholeCharacters) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(w);
    test::TypeText(L"图纸😀");
    Log().clear();
    test::PumpUntilIdle();
    std::wstring got;
    for (auto& r : Only(WM_CHAR, w)) {
        // The emoji lies above U+FFFF. Where wchar_t has 32 bits, as on Linux, it has to arrive in
        // a single wParam; cut to 16 bits it would spoil the comparison.
        got.push_back(static_cast<wchar_t>(r.wParam));
    }
    EXPECT_EQ(got, L"图纸😀");
}

TEST_F(Input, KeyStateFollowsRetrievedMessages) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(w);
    test::KeyDown(VK_SHIFT);
    // The high bit of the SHORT means the key is down, so a pressed key reads as negative. The
    // asynchronous state changes as soon as the key goes down, before any message is read.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the queue's state changes when the message is read";
    test::PumpUntilIdle();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    test::KeyUp(VK_SHIFT);
    test::PumpUntilIdle();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Compared with its earlier value, because the toggle may already be on when the test starts.
    const SHORT before = GetKeyState(VK_CAPITAL) & 1;
    test::Key(VK_CAPITAL);
    test::PumpUntilIdle();
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before) << "a press toggles the low bit";
    // A second press puts the toggle back for the tests that follow.
    test::Key(VK_CAPITAL);
    test::PumpUntilIdle();
}

TEST_F(Input, ClipCursorKeepsTheCursorInside) {
    ClipCursor(nullptr);
    RECT clip{100, 100, 200, 200};
    ClipCursor(&clip);
    test::MoveMouse(500, 50);
    POINT pt;
    GetCursorPos(&pt);
    // The right edge is exclusive and the top edge inclusive: x = 500 is held at 200 - 1 = 199,
    // and y = 50 is raised to 100.
    EXPECT_EQ(pt.x, 199);
    EXPECT_EQ(pt.y, 100);
    // The clip holds for the whole screen, not for one window; left in place it would confine the
    // mouse in later tests.
    ClipCursor(nullptr);
    test::MoveMouse(500, 50);
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 500);
}

TEST_F(Input, SetCursorUsesTheClassCursorOverTheClient) {
    CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Starts from another cursor, so that finding the arrow proves the move has set it.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    test::MoveMouse(50, 50);
    EXPECT_EQ(test::CurrentCursorId(), 32512) << "the recorder class has the arrow";
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

TEST_F(Input, WaitingMouseMovesMergeIntoTheLatest) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    test::MoveMouse(10, 10);
    test::MoveMouse(20, 20);
    test::MoveMouse(30, 30);
    // The press ends the first run of moves: 10, 20 and 30 become one move at 30. The move to 40
    // comes after it and has to stay separate, or the press would seem to happen at the wrong
    // place.
    test::Press(test::Button::Left);
    test::MoveMouse(40, 40);
    test::Release(test::Button::Left);
    Log().clear();
    test::PumpUntilIdle();
    std::vector<std::pair<UINT, LONG>> seen;
    for (auto& r : Log()) {
        if (r.hwnd == w && (r.msg == WM_MOUSEMOVE || r.msg == WM_LBUTTONDOWN || r.msg == WM_LBUTTONUP)) {
            seen.emplace_back(r.msg, GET_X_LPARAM(r.lParam));
        }
    }
    std::vector<std::pair<UINT, LONG>> expected = {
        {WM_MOUSEMOVE, 30}, {WM_LBUTTONDOWN, 30}, {WM_MOUSEMOVE, 40}, {WM_LBUTTONUP, 40}};
    EXPECT_EQ(seen, expected) << "moves merge, but never across a button message";
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

// A window whose every point answers the given hit-test code.
HWND WindowHitAs(LRESULT hit, DWORD style, int x, int y, int w, int h) {
    SetNextHandler([hit](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_NCHITTEST) {
            r = hit;
            return true;
        }
        return false;
    });
    HWND hwnd = CreateRecorder(style, x, y, w, h);
    SetNextHandler(nullptr);
    return hwnd;
}

TEST_F(Input, DraggingTheCaptionOrAnEdgeMovesOrSizesTheWindow) {
    struct {
        LRESULT hit;
        // The window starts as 100, 100, 300, 250 and the drag goes from 150,150 to 180,170, so by
        // 30 and 20. The caption shifts all four edges; the other codes shift just the edges they
        // name, as with HTLEFT, where left becomes 130.
        RECT expected;
    } cases[] = {
        {HTCAPTION, {130, 120, 330, 270}},
        {HTBOTTOMRIGHT, {100, 100, 330, 270}},
        {HTLEFT, {130, 100, 300, 250}},
        {HTTOP, {100, 120, 300, 250}},
    };
    for (auto& c : cases) {
        HWND w = WindowHitAs(c.hit, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        test::MoveMouse(150, 150);
        test::Press(test::Button::Left);
        test::MoveMouse(170, 160);
        // The distance counts from the press, not from move to move: adding 20 and 30 would give
        // 50 instead of 30.
        test::MoveMouse(180, 170);
        test::Release(test::Button::Left);
        Log().clear();
        // The whole drag is queued by now, so the release is already waiting when the press starts
        // the move.
        test::PumpUntilIdle();
        RECT rc;
        GetWindowRect(w, &rc);
        EXPECT_EQ(rc.left, c.expected.left) << c.hit;
        EXPECT_EQ(rc.top, c.expected.top) << c.hit;
        EXPECT_EQ(rc.right, c.expected.right) << c.hit;
        EXPECT_EQ(rc.bottom, c.expected.bottom) << c.hit;
        EXPECT_EQ(Kinds(w, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
                  (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(w);
    }
}

TEST_F(Input, EscapePutsADraggedWindowBack) {
    HWND w = WindowHitAs(HTCAPTION, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    SetFocus(w);
    test::MoveMouse(150, 150);
    test::Press(test::Button::Left);
    test::MoveMouse(190, 190);
    // Comes before the release: the window has been dragged by 40 each way and must return to
    // 100,100, and the release after it must not move it again.
    test::Key(VK_ESCAPE);
    test::Release(test::Button::Left);
    test::PumpUntilIdle();
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 100);
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

TEST_F(Input, MouseActivationCanBeDeclinedOrEatTheClick) {
    HWND main = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND tip = CreateRecorder(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, WS_EX_NOACTIVATE);
    SetActiveWindow(main);
    EXPECT_EQ(GetActiveWindow(), main) << "showing a no-activate popup left the activation alone";
    test::Click(250, 50);
    Log().clear();
    test::PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(Only(WM_LBUTTONDOWN, tip).size(), 1u) << "the popup still gets its click";

    // The two effects are independent: whether the window becomes active, and whether its press is
    // kept from it. The four answers cover each combination.
    struct {
        LRESULT answer;
        bool activates;
        bool eaten;
    } cases[] = {
        {MA_ACTIVATE, true, false},
        {MA_ACTIVATEANDEAT, true, true},
        {MA_NOACTIVATE, false, false},
        {MA_NOACTIVATEANDEAT, false, true},
    };
    for (auto& c : cases) {
        const LRESULT answer = c.answer;
        SetNextHandler([answer](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg == WM_MOUSEACTIVATE) {
                r = answer;
                return true;
            }
            return false;
        });
        HWND other = CreateRecorder(WS_POPUP | WS_VISIBLE, 400, 0, 100, 100);
        SetNextHandler(nullptr);
        // Showing a popup can activate it, so main is made active again; otherwise the no-activate
        // answers would find other active before the click.
        SetActiveWindow(main);
        test::AdvanceClock(1000);
        test::Click(450, 50);
        Log().clear();
        test::PumpUntilIdle();
        EXPECT_EQ(GetActiveWindow() == other, c.activates) << answer;
        // An eaten click leaves no WM_LBUTTONDOWN in the log, whichever window is active
        // afterwards.
        EXPECT_EQ(Only(WM_LBUTTONDOWN, other).empty(), c.eaten) << answer;
        DestroyWindow(other);
    }
}

}  // namespace
}  // namespace np::win::testing
