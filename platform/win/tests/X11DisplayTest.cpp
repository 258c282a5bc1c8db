// The X11 backend end to end: a demo program with two windows runs on its own Xvfb server, takes
// clicks and keys from xdotool, and a screenshot of the server shows what it painted.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "WinTestSupport.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/CodePage.h"
#include "platform/core/GlobalMemory.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/X11Input.h"
#include "platform/win/testing/XvfbSession.h"

namespace np::win::testing {
namespace {

using np::xtest::kXdotool;
using np::xtest::kXvfb;
using np::xtest::RunTool;
using np::xtest::WaitForLine;

class X11Display : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        if (::access(kXvfb, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        if (::access(kXdotool, X_OK) != 0) {
            GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
        }
        if (!m_server.Start()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_display = m_server.DisplayName();
    }

    void TearDown() override {
        // Windows of this process leave the server before it goes, whatever the test left behind.
        std::vector<HWND> mine;
        EnumWindows(
            [](HWND h, LPARAM lp) {
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&mine));
        for (HWND h : mine) {
            DestroyWindow(h);
        }
        SelectBackend(BackendKind::Headless);
        np::xtest::StopChild(m_demo);
        if (m_demoOut >= 0) {
            ::close(m_demoOut);
        }
        m_server.Stop();
        WinTest::TearDown();
    }

    np::xtest::XvfbServer m_server;
    pid_t m_demo = -1;
    int m_demoOut = -1;
    std::string m_display;
};

unsigned long PixelAt(XImage* image, int x, int y) {
    return XGetPixel(image, x, y) & 0xFFFFFF;
}

// The X window of ours that carries the title, seen from another client.
::Window FindByTitle(Display* display, const std::string& title) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    ::Window root;
    ::Window parent;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return 0;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long n;
        unsigned long after;
        unsigned char* name = nullptr;
        if (XGetWindowProperty(display, children[i], netWmName, 0, 256, False, AnyPropertyType, &type,
                               &format, &n, &after, &name) == Success &&
            name) {
            if (std::string(reinterpret_cast<char*>(name), n) == title) {
                found = children[i];
            }
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

// Binds the keysym to a key of its own that has none. xdotool types a character missing from the
// keyboard map by binding it to a spare key for a moment and restoring the map right after; a client
// that fetches the map once it is restored reads another key, so the test gives the character a key
// that stays.
bool GiveKeyTo(const std::string& name, KeySym sym) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) {
        return false;
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    int spare = 0;
    for (int code = last; code >= first && !spare && map; --code) {
        bool empty = true;
        for (int i = 0; i < perKey; ++i) {
            empty = empty && map[(code - first) * perKey + i] == NoSymbol;
        }
        if (empty) {
            spare = code;
        }
    }
    if (map) {
        XFree(map);
    }
    if (spare) {
        XChangeKeyboardMapping(display, spare, 1, &sym, 1);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return spare != 0;
}

TEST_F(X11Display, TwoWindowsTakeClicksAndKeysAndShowWhatTheyDid) {
    m_demo = np::xtest::SpawnReading({NP_WIN_HELPER, "demo"}, m_display, &m_demoOut);
    ASSERT_GT(m_demo, 0);
    std::string out;
    ASSERT_TRUE(WaitForLine(m_demoOut, out, "ready", 20000)) << "the demo did not show its windows";

    // Left window at (20,20), right window at (260,20), both 200 by 150.
    ASSERT_TRUE(np::xtest::ClickAt(m_display, 70, 80));
    ASSERT_TRUE(WaitForLine(m_demoOut, out, "click 0 50 60", 10000));
    ASSERT_TRUE(np::xtest::ClickAt(m_display, 330, 100));
    ASSERT_TRUE(WaitForLine(m_demoOut, out, "click 1 70 80", 10000));
    ASSERT_TRUE(RunTool({kXdotool, "key", "r"}, m_display));
    ASSERT_TRUE(WaitForLine(m_demoOut, out, "char 1 114", 10000)) << "the key reaches the clicked window";
    ASSERT_TRUE(GiveKeyTo(m_display, 0x1000000 + 0x56FE)) << "no spare key for 图";
    ASSERT_TRUE(RunTool({kXdotool, "type", "图"}, m_display));
    ASSERT_TRUE(WaitForLine(m_demoOut, out, "char 1 22270", 10000)) << "Chinese text arrives as one WM_CHAR";

    // What the display shows now: a mark in each window, the right one red.
    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    // The demo reports its input only once its queue is empty and the display shows the result.
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, 640, 480, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(PixelAt(shot, 70, 80), 0x000000u) << "click mark in the left window";
    EXPECT_EQ(PixelAt(shot, 30, 30), 0xFFFFFFu) << "left window background";
    EXPECT_EQ(PixelAt(shot, 330, 100), 0x000000u) << "click mark in the right window";
    EXPECT_EQ(PixelAt(shot, 300, 150), 0xFF0000u) << "R coloured the right window";
    EXPECT_EQ(PixelAt(shot, 150, 150), 0xFFFFFFu) << "the left window kept its colour";
    XDestroyImage(shot);
    // The windows carry their titles for the desktop.
    EXPECT_NE(FindByTitle(display, "左"), 0u);
    EXPECT_NE(FindByTitle(display, "右"), 0u);
    XCloseDisplay(display);

    ASSERT_TRUE(RunTool({kXdotool, "key", "q"}, m_display));
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = ::waitpid(m_demo, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_demoOut, POLLIN, 0};
        ::poll(&p, 1, 100);
        char drain[256];
        if (p.revents & POLLIN) {
            [[maybe_unused]] auto n = ::read(m_demoOut, drain, sizeof drain);
        }
    }
    ASSERT_EQ(done, m_demo) << "Q ends the demo's message loop";
    m_demo = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool UseServer(const std::string& display) {
    const char* previous = std::getenv("DISPLAY");
    std::string saved = previous ? previous : "";
    ::setenv("DISPLAY", display.c_str(), 1);
    const bool switched = SelectBackend(BackendKind::X11);
    if (previous) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    return switched;
}

TEST_F(X11Display, ClipboardTextTravelsToAndFromOtherPrograms) {
    // This process becomes an X client of the test server for the length of the test.
    ASSERT_TRUE(UseServer(m_display));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(w);

    Display* other = XOpenDisplay(m_display.c_str());
    ASSERT_NE(other, nullptr);
    ::Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom property = XInternAtom(other, "TEST_PASTE", False);

    // Ours to theirs.
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    const std::wstring text = L"图纸 copy";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    XConvertSelection(other, clipboard, utf8, property, otherWindow, CurrentTime);
    XFlush(other);
    XEvent notify;
    ASSERT_TRUE(test::PumpUntil(
        [&] { return XCheckTypedWindowEvent(other, otherWindow, SelectionNotify, &notify); }));
    ASSERT_NE(notify.xselection.property, static_cast<Atom>(None));
    Atom type;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, otherWindow, property, 0, 1024, True, AnyPropertyType, &type, &format,
                                 &count, &after, &data),
              Success);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), np::Utf8FromWide(text));
    XFree(data);

    // Theirs to ours: the other program copies and answers the request from its own thread.
    const std::string theirs = np::Utf8FromWide(L"外部文本");
    XSetSelectionOwner(other, clipboard, otherWindow, CurrentTime);
    XFlush(other);
    ASSERT_TRUE(test::PumpUntil([&] { return GetClipboardOwner() == nullptr; })) << "our data gave way";
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            pollfd p{ConnectionNumber(other), POLLIN, 0};
            ::poll(&p, 1, 50);
            while (XPending(other)) {
                XEvent ev;
                XNextEvent(other, &ev);
                if (ev.type != SelectionRequest) {
                    continue;
                }
                XSelectionRequestEvent& req = ev.xselectionrequest;
                XChangeProperty(other, req.requestor, req.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(theirs.data()),
                                static_cast<int>(theirs.size()));
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = req.requestor;
                reply.selection = req.selection;
                reply.target = req.target;
                reply.property = req.property;
                reply.time = req.time;
                XSendEvent(other, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(other);
            }
        }
    });
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE pasted = GetClipboardData(CF_UNICODETEXT);
    std::wstring got = pasted ? static_cast<const wchar_t*>(GlobalLock(pasted)) : L"";
    if (pasted) {
        GlobalUnlock(pasted);
    }
    CloseClipboard();
    stop = true;
    server.join();
    EXPECT_EQ(got, L"外部文本");

    XDestroyWindow(other, otherWindow);
    XCloseDisplay(other);
    // Back to the headless display before the server goes away.
    DestroyWindow(w);
    test::PumpUntilIdle();
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

TEST_F(X11Display, TheDesktopMovesWindowsAndTakesTheKeyboardAway) {
    ASSERT_TRUE(UseServer(m_display));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 120, 80, nullptr, 0, L"移动我");
    ASSERT_TRUE(w);
    test::PumpUntilIdle();
    Display* other = XOpenDisplay(m_display.c_str());
    ASSERT_NE(other, nullptr);
    ::Window ours = FindByTitle(other, "移动我");
    ASSERT_NE(ours, 0u);

    // Another client (a window manager would) moves and sizes our window.
    XMoveResizeWindow(other, ours, 200, 150, 160, 90);
    XSync(other, False);
    RECT rc{};
    ASSERT_TRUE(test::PumpUntil([&] {
        GetWindowRect(w, &rc);
        return rc.left == 200;
    }));
    EXPECT_EQ(rc.top, 150);
    EXPECT_EQ(rc.right - rc.left, 160);
    EXPECT_EQ(Only(WM_SIZE, w).back().lParam, MAKELPARAM(160, 90));

    // Activating a window gives it the display's keyboard focus.
    HWND second = CreateRecorder(WS_POPUP | WS_VISIBLE, 300, 20, 50, 50, nullptr, 0, L"第二");
    test::PumpUntilIdle();
    ::Window secondX = FindByTitle(other, "第二");
    auto xFocus = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(other, &focus, &revert);
        return focus;
    };
    EXPECT_EQ(xFocus(), secondX) << "a newly shown window takes the keyboard";
    SetForegroundWindow(w);
    test::PumpUntilIdle();
    EXPECT_EQ(xFocus(), ours);
    DestroyWindow(second);

    // The keyboard goes to another program: our application is deactivated.
    XSetInputFocus(other, ours, RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(test::PumpUntil([&] { return GetActiveWindow() == w; }));
    ::Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 300, 300, 20, 20, 0, 0, 0);
    XMapWindow(other, theirs);
    XSync(other, False);
    Log().clear();
    XSetInputFocus(other, theirs, RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(test::PumpUntil([&] { return GetActiveWindow() == nullptr; }));
    auto app = Only(WM_ACTIVATEAPP, w);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(FALSE));

    XDestroyWindow(other, theirs);
    XCloseDisplay(other);
    DestroyWindow(w);
    test::PumpUntilIdle();
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

TEST_F(X11Display, TranslucentWindowsShowTheWindowsBelowThem) {
    ASSERT_TRUE(UseServer(m_display));
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND below = CreateRecorder(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, 0, L"下");
    SetNextHandler(Filler(RGB(0, 0, 255)));
    HWND above = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, nullptr, WS_EX_LAYERED, L"上");
    SetNextHandler(nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(above, 0, 128, LWA_ALPHA));
    test::PumpUntilIdle();  // an idle queue presents everything

    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, 300, 300, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(PixelAt(shot, 75, 75), 0xFF0000u) << "the window below, uncovered";
    const unsigned long overlap = PixelAt(shot, 125, 125);
    EXPECT_NEAR(static_cast<int>((overlap >> 16) & 0xFF), 127, 2) << "half of the red below shows through";
    EXPECT_NEAR(static_cast<int>(overlap & 0xFF), 128, 2) << "half of the blue above";
    XDestroyImage(shot);
    XCloseDisplay(display);

    DestroyWindow(above);
    DestroyWindow(below);
    test::PumpUntilIdle();
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

// Where an X window stands among the root's children, bottom first (-1 when it is not there).
int StackIndex(Display* display, ::Window xid) {
    ::Window root;
    ::Window parent;
    ::Window* children = nullptr;
    unsigned count = 0;
    int found = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            found = children[i] == xid ? static_cast<int>(i) : found;
        }
        XFree(children);
    }
    return found;
}

// A shadow as the UI framework makes one: an owned layered window that lets the mouse through, a
// little larger than its window. It covers the whole window here (no hole cut in it), so only the
// X stacking keeps it from veiling the window: beneath its owner through show, move and activation.
TEST_F(X11Display, AShadowStaysBeneathItsWindowAndLetsClicksThrough) {
    ASSERT_TRUE(UseServer(m_display));
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND under = CreateRecorder(WS_POPUP | WS_VISIBLE, 20, 20, 300, 300, nullptr, 0, L"下面");
    SetNextHandler(Filler(RGB(0, 160, 0)));
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, nullptr, 0, L"窗口");
    SetNextHandler(Filler(RGB(0, 0, 0)));
    HWND shadow = CreateRecorder(WS_POPUP, 90, 90, 120, 120, owner,
                                 WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW, L"");
    SetNextHandler(nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(shadow, 0, 128, LWA_ALPHA));
    ShowWindow(shadow, SW_SHOWNOACTIVATE);
    test::PumpUntilIdle();

    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    const ::Window ownerX = X11WindowOf(owner);
    const ::Window shadowX = X11WindowOf(shadow);
    ASSERT_NE(ownerX, 0u);
    ASSERT_NE(shadowX, 0u);
    auto expectBeneath = [&](const char* what, RECT o) {
        const int midX = (o.left + o.right) / 2;
        const int midY = (o.top + o.bottom) / 2;
        // What a move uncovers is drawn again once the server's exposures come back.
        test::PumpUntil(
            [&] {
                XSync(display, False);
                XImage* peek =
                    XGetImage(display, DefaultRootWindow(display), 0, 0, 400, 400, AllPlanes, ZPixmap);
                const bool settled = peek && PixelAt(peek, o.left - 20, midY) == 0xFF0000u;
                if (peek) {
                    XDestroyImage(peek);
                }
                return settled;
            },
            5000);
        test::PumpUntilIdle();
        XSync(display, False);
        EXPECT_EQ(StackIndex(display, shadowX) + 1, StackIndex(display, ownerX))
            << what << ": the shadow right beneath its window";
        XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, 400, 400, AllPlanes, ZPixmap);
        ASSERT_NE(shot, nullptr);
        for (POINT p : {POINT{o.left, o.top}, POINT{midX, midY}, POINT{o.right - 1, o.bottom - 1}}) {
            EXPECT_EQ(PixelAt(shot, p.x, p.y), 0x00A000u)
                << what << ": the window's own pixel at " << p.x << "," << p.y;
        }
        const unsigned long rim = PixelAt(shot, o.left - 5, midY);
        EXPECT_NEAR(static_cast<int>((rim >> 16) & 0xFF), 127, 2) << what << ": the shadow darkens the rim";
        EXPECT_EQ(PixelAt(shot, o.left - 20, midY), 0xFF0000u) << what << ": beyond the shadow";
        XDestroyImage(shot);
        // The pointer over the rim is over the window below: the shadow takes no input.
        ASSERT_TRUE(
            RunTool({kXdotool, "mousemove", std::to_string(o.left - 5), std::to_string(midY)}, m_display));
        ::Window rootOut;
        ::Window child = 0;
        int rx;
        int ry;
        int wx;
        int wy;
        unsigned mask;
        ASSERT_TRUE(
            XQueryPointer(display, DefaultRootWindow(display), &rootOut, &child, &rx, &ry, &wx, &wy, &mask));
        EXPECT_EQ(child, X11WindowOf(under)) << what << ": the pointer on the rim is not the shadow's";
    };
    expectBeneath("shown", RECT{100, 100, 200, 200});

    // Moved and sized as the framework does it: the window first, its shadow after.
    SetWindowPos(owner, nullptr, 140, 120, 120, 110, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(shadow, nullptr, 130, 110, 140, 130, SWP_NOZORDER | SWP_NOACTIVATE);
    expectBeneath("moved and sized", RECT{140, 120, 260, 230});

    // Another window comes to the front, then the window again.
    SetForegroundWindow(under);
    test::PumpUntilIdle();
    SetForegroundWindow(owner);
    expectBeneath("activated again", RECT{140, 120, 260, 230});

    // The mouse goes through the shadow: on the window to the window, on the rim to what lies below.
    ASSERT_TRUE(RunTool({kXdotool, "mousemove", "135", "175", "click", "1"}, m_display));
    ASSERT_TRUE(test::PumpUntil([&] { return !Only(WM_LBUTTONDOWN, under).empty(); }))
        << "a click on the rim reaches the window below";
    ASSERT_TRUE(RunTool({kXdotool, "mousemove", "200", "175", "click", "1"}, m_display));
    EXPECT_TRUE(test::PumpUntil([&] { return !Only(WM_LBUTTONDOWN, owner).empty(); }))
        << "a click on the window reaches the window";
    EXPECT_TRUE(Only(WM_LBUTTONDOWN, shadow).empty());
    XCloseDisplay(display);

    DestroyWindow(shadow);
    DestroyWindow(owner);
    DestroyWindow(under);
    test::PumpUntilIdle();
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

// A box owned by a window (through a child of it, as a dialog of a drawing view is) stays above that
// window when the window comes to the front: activated, or clicked while the box is open. With no
// window manager on the server, nothing but the program keeps the box in sight.
TEST_F(X11Display, AnOwnedBoxStaysAboveItsOwnerWhenTheOwnerComesToTheFront) {
    ASSERT_TRUE(UseServer(m_display));
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND main = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0, L"主窗口");
    SetNextHandler(nullptr);
    HWND view = CreateRecorder(WS_CHILD | WS_VISIBLE, 0, 50, 400, 250, main);
    SetNextHandler(Filler(RGB(0, 0, 255)));
    HWND box = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 150, 100, view, 0, L"对话框");
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    const ::Window mainX = X11WindowOf(main);
    const ::Window boxX = X11WindowOf(box);
    ASSERT_NE(mainX, 0u);
    ASSERT_NE(boxX, 0u);
    auto expectAbove = [&](const char* what) {
        test::PumpUntilIdle();
        XSync(display, False);
        EXPECT_GT(StackIndex(display, boxX), StackIndex(display, mainX)) << what;
    };
    expectAbove("shown");
    SetForegroundWindow(main);
    expectAbove("the owner activated");
    ASSERT_TRUE(RunTool({kXdotool, "mousemove", "20", "280", "click", "1"}, m_display));
    ASSERT_TRUE(test::PumpUntil([&] { return !Only(WM_LBUTTONDOWN, view).empty(); }));
    expectAbove("the owner's child clicked");
    XCloseDisplay(display);
    DestroyWindow(box);
    DestroyWindow(main);
    test::PumpUntilIdle();
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

TEST_F(X11Display, PaintsReachTheScreenWhileTheQueueNeverRunsDry) {
    ASSERT_TRUE(UseServer(m_display));
    // A window that keeps posting to itself, as an animation does, painting each step at once
    // (posted messages come before WM_PAINT, so it paints through UpdateWindow).
    SetNextHandler([](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_APP) {
            InvalidateRect(h, nullptr, FALSE);
            UpdateWindow(h);
            PostMessageW(h, WM_APP, 0, 0);
            r = 0;
            return true;
        }
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT client;
            GetClientRect(h, &client);
            HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            r = 0;
            return true;
        }
        return false;
    });
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 10, 10, 60, 60, nullptr, 0, L"忙");
    SetNextHandler(nullptr);
    PostMessageW(w, WM_APP, 0, 0);
    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    bool green = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    for (int i = 0; !green && std::chrono::steady_clock::now() < deadline; ++i) {
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        DispatchMessageW(&msg);
        if (i % 200 == 0) {
            XImage* px = XGetImage(display, DefaultRootWindow(display), 40, 40, 1, 1, AllPlanes, ZPixmap);
            green = px && (XGetPixel(px, 0, 0) & 0xFFFFFF) == 0x00C800u;
            if (px) {
                XDestroyImage(px);
            }
        }
    }
    XCloseDisplay(display);
    EXPECT_TRUE(green) << "the paint was shown although the queue never emptied";
    DestroyWindow(w);
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
}

}  // namespace
}  // namespace np::win::testing
