// Popup menus: building and changing them, and TrackPopupMenu driven by keys and the mouse as a
// person would, with the owner's notifications; under Xvfb a real menu driven by xdotool keys.
#include "GoldenWindow.h"
#include "X11TestFixture.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalHook.h"
#include "platform/win/X11Input.h"

namespace np::win::testing {
namespace {

// Exercises the menu functions in two ways: directly, by building and altering item lists, and
// through the modal tracking loop of TrackPopupMenu. That call does not return until the menu
// ends, so the tests install a callback with SetModalShownHook; it runs while the menu is up and
// sends keys or clicks, inspects windows or ends the menu. Sample supplies one two-level menu to
// all the tests but the one whose owner fills its menu on opening. The fixture's TrackWith
// installs the hook, tracks and removes the hook again. The last test needs a real X display,
// because its keys come from a separate process.
enum : UINT { kOpen = 1, kSave = 2, kQuit = 3, kZoomIn = 10, kZoomOut = 11 };

// 打开 / 保存 (grey) / ---- / 视图 > (放大, 缩小 checked) / 退出
struct Sample {
    HMENU menu = CreatePopupMenu();
    HMENU view = CreatePopupMenu();
    Sample() {
        AppendMenuW(menu, MF_STRING, kOpen, L"打开(&O)\tCtrl+O");
        AppendMenuW(menu, MF_STRING | MF_GRAYED, kSave, L"保存(&S)");
        // The separator takes a position of its own: it is 2, so the sub-menu item is at 3 and
        // kQuit at 4. The tests below rely on these positions.
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(view, MF_STRING, kZoomIn, L"放大(&I)");
        AppendMenuW(view, MF_STRING | MF_CHECKED, kZoomOut, L"缩小(&U)");
        // With MF_POPUP the id parameter carries the sub-menu's handle. From here on `view`
        // belongs to `menu`.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"视图(&V)");
        AppendMenuW(menu, MF_STRING, kQuit, L"退出(&X)");
    }
    // Destroying the root takes the attached `view` with it. A test that detaches `view` must
    // attach it again or destroy it itself.
    ~Sample() { DestroyMenu(menu); }
};

class Menus : public WinTest {
protected:
    void TearDown() override {
        // Repeated here because an ASSERT leaves a test early, past its own reset. A hook left
        // behind would hold references to locals that are gone.
        SetModalShownHook(nullptr);
        WinTest::TearDown();
    }

    // Runs `drive` on the first menu window and hands back what TrackPopupMenu returned: the
    // chosen id, or 0 for none, with TPM_RETURNCMD, otherwise a BOOL. The hook captures by
    // reference, which holds only because it is removed before this method returns.
    UINT TrackWith(HMENU menu, UINT flags, POINT at, HWND owner, const std::function<void(HWND)>& drive) {
        SetModalShownHook([&](HWND first, const std::wstring& kind) {
            EXPECT_EQ(kind, L"PopupMenu");
            m_first = first;
            drive(first);
        });
        const auto result = static_cast<UINT>(TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr));
        SetModalShownHook(nullptr);
        return result;
    }

    // The top-level menu window of the last TrackWith. It is kept after the window is destroyed,
    // so that a test can check with IsWindow that it is gone.
    HWND m_first = nullptr;
};

TEST_F(Menus, ItemsAreBuiltFoundAndChanged) {
    Sample s;
    EXPECT_EQ(GetMenuItemCount(s.menu), 5);
    EXPECT_EQ(GetMenuItemID(s.menu, 0), kOpen);
    EXPECT_EQ(GetMenuItemID(s.menu, 3), static_cast<UINT>(-1)) << "a sub-menu item has no command";
    EXPECT_EQ(GetSubMenu(s.menu, 3), s.view);
    EXPECT_EQ(GetMenuState(s.menu, kSave, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // For a sub-menu item the state carries the number of entries in its second byte: two entries
    // give 0x200, plus MF_POPUP (0x10) makes 0x210. The comparison is unmasked, so any further
    // flag would fail it.
    EXPECT_EQ(GetMenuState(s.menu, 3, MF_BYPOSITION), MF_POPUP | (2u << 8));
    // By command reaches into sub-menus; the answers are the states before.
    EXPECT_EQ(CheckMenuItem(s.menu, kZoomOut, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(s.menu, kZoomIn, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(s.view, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(s.menu, kSave, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // An unknown id must be told apart from a previous state of 0 (enabled, unchecked), hence -1.
    EXPECT_EQ(EnableMenuItem(s.menu, 99, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(s.menu, 99, MF_CHECKED), static_cast<DWORD>(-1));

    MENUITEMINFOW info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
    info.wID = 20;
    info.fState = MFS_DEFAULT;
    info.dwItemData = 77;
    wchar_t text[] = L"属性(&P)";
    info.dwTypeData = text;
    // FALSE makes kQuit a command id, not a position. It stood at 4, so the new item takes 4 and
    // kQuit moves to 5.
    ASSERT_TRUE(InsertMenuItemW(s.menu, kQuit, FALSE, &info)) << "inserted before the command";
    EXPECT_EQ(GetMenuItemID(s.menu, 4), 20u);
    MENUITEMINFOW back;
    back.fMask = MIIM_STRING | MIIM_DATA | MIIM_STATE;
    wchar_t buffer[4];
    back.dwTypeData = buffer;
    // The capacity includes the terminator, so a buffer of 4 receives three characters. The call
    // then overwrites cch with the full length, 6 for 属性(&P).
    back.cch = 4;
    ASSERT_TRUE(GetMenuItemInfoW(s.menu, 4, TRUE, &back));
    EXPECT_STREQ(buffer, L"属性(");
    EXPECT_EQ(back.cch, 6u) << "the whole text's length";
    EXPECT_EQ(back.dwItemData, 77u);
    EXPECT_EQ(back.fState, MFS_DEFAULT);
    wchar_t name[32];
    EXPECT_EQ(GetMenuStringW(s.menu, kZoomIn, name, 32, MF_BYCOMMAND), 6);
    EXPECT_STREQ(name, L"放大(&I)");

    // The range is positions 0 to 1 and the mark goes to 1. Position 0 was checked by the calls
    // above, so this shows that the others in the range are cleared.
    ASSERT_TRUE(CheckMenuRadioItem(s.view, 0, 1, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(s.view, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(s.view, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    ASSERT_TRUE(ModifyMenuW(s.menu, 0, MF_BYPOSITION | MF_STRING, 5, L"新建"));
    EXPECT_EQ(GetMenuItemID(s.menu, 0), 5u);

    // RemoveMenu keeps a sub-menu alive, DeleteMenu and DestroyMenu take it with them.
    ASSERT_TRUE(RemoveMenu(s.menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(s.view));
    ASSERT_TRUE(
        InsertMenuW(s.menu, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(s.view), L"视图"));
    EXPECT_EQ(GetSubMenu(s.menu, 3), s.view);
    // The sub-menu was attached again just above, so deleting its item must destroy it, unlike the
    // RemoveMenu before.
    ASSERT_TRUE(DeleteMenu(s.menu, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(s.view));
    EXPECT_FALSE(DeleteMenu(s.menu, 40, MF_BYPOSITION));
    HMENU inner = CreatePopupMenu();
    AppendMenuW(s.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"更多");
    ASSERT_TRUE(DestroyMenu(s.menu));
    EXPECT_FALSE(IsMenu(inner));
    EXPECT_FALSE(DestroyMenu(s.menu));
    EXPECT_EQ(GetMenuItemCount(s.menu), -1);
    // The menu is already destroyed, so the destructor must not be handed the old handle.
    s.menu = nullptr;
}

TEST_F(Menus, KeyboardChoosesAsTheKeysSay) {
    Sample s;
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetActiveWindow(owner);
    struct Case {
        const char* what;
        std::vector<int> keys;  // virtual keys; negative: that character typed
        UINT chosen;
    };
    // Down stops on grey items but skips separators, and a sub-menu opened by key starts on its
    // first item. For example, Down three times goes 打开, 保存, 视图; Right opens it on 放大, Down moves
    // to 缩小 and Enter returns kZoomOut. Choosing a grey item or typing an unknown key leaves the
    // menu open, so those rows need a closing Esc and expect 0.
    const std::vector<Case> cases = {
        {"first item", {VK_DOWN, VK_RETURN}, kOpen},
        {"up from nothing is the last", {VK_UP, VK_RETURN}, kQuit},
        {"grey item does nothing", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"into the sub-menu past the separator",
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN},
         kZoomOut},
        {"Enter opens a sub-menu", {VK_END, VK_UP, VK_RETURN, VK_RETURN}, kZoomIn},
        {"left closes the sub-menu only",
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN},
         kOpen},
        {"Esc closes one level at a time", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0},
        {"access keys through the levels", {-'v', -'u'}, kZoomOut},
        {"access key in upper case", {-'X'}, kQuit},
        {"access key of a grey item", {-'s', VK_ESCAPE}, 0},
        {"unknown key", {-'q', VK_ESCAPE}, 0},
        {"wrapping down", {VK_END, VK_DOWN, VK_RETURN}, kOpen},
    };
    for (const Case& c : cases) {
        const UINT chosen =
            TrackWith(s.menu, TPM_RETURNCMD | TPM_NONOTIFY, POINT{300, 300}, owner, [&](HWND) {
                for (int key : c.keys) {
                    if (key < 0) {
                        // Negating gives the character back: -'v' is -118, and 118 is 'v'. Virtual
                        // keys are positive, so the two kinds cannot clash in one list.
                        test::TypeText(std::wstring(1, static_cast<wchar_t>(-key)));
                    } else {
                        test::Key(key);
                    }
                }
            });
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_FALSE(IsWindow(m_first)) << c.what;
    }
    // Checked once after the loop, so it covers all the rows.
    EXPECT_TRUE(Only(WM_COMMAND, owner).empty()) << "TPM_RETURNCMD sends no command";
}

TEST_F(Menus, ChoiceReachesTheOwnerAsCommandWithNotificationsOnTheWay) {
    Sample s;
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetActiveWindow(owner);
    // Drops what creating and activating the owner logged, so the checks below see only the
    // tracking.
    Log().clear();
    // Without TPM_RETURNCMD the result only says that the call succeeded; the choice itself
    // travels as WM_COMMAND. The letter opens 视图 on its first item, which Enter then picks.
    const BOOL result = TrackWith(s.menu, 0, POINT{300, 300}, owner, [](HWND) {
        test::TypeText(L"v");
        test::Key(VK_RETURN);
    });
    EXPECT_EQ(result, TRUE);
    // Lets a command still waiting in the queue reach the owner before the log is read.
    test::PumpUntilIdle();
    const auto commands = Only(WM_COMMAND, owner);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kZoomIn, 0));
    // One message for each menu opened, the outer one first, with its handle in wParam.
    const auto inits = Only(WM_INITMENUPOPUP, owner);
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(reinterpret_cast<HMENU>(inits[0].wParam), s.menu);
    EXPECT_EQ(reinterpret_cast<HMENU>(inits[1].wParam), s.view);
    // Only these three kinds are compared, so other messages may come between them. The command
    // must follow the end of the menu loop.
    EXPECT_EQ(Kinds(owner, {WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND}),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND}));
    const auto selects = Only(WM_MENUSELECT, owner);
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(LOWORD(selects.back().wParam), kZoomIn);
}

TEST_F(Menus, OwnerMayFillTheMenuWhenItOpens) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"旧");
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetHandler(owner, [menu](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == menu) {
            CheckMenuItem(menu, 1, MF_CHECKED);
            AppendMenuW(menu, MF_STRING, 2, L"新");
        }
        return false;
    });
    // Up from no selection goes to the last item. That is id 2 only if the item the owner added is
    // already part of the open menu; otherwise the result would be 1. TPM_NONOTIFY is left out
    // because the test depends on the notification.
    const UINT chosen = TrackWith(menu, TPM_RETURNCMD, POINT{300, 300}, owner, [](HWND) {
        test::Key(VK_UP);
        test::Key(VK_RETURN);
    });
    EXPECT_EQ(chosen, 2u);
    DestroyMenu(menu);
}

TEST_F(Menus, MouseHoversIntoSubMenusAndClicksChoose) {
    Sample s;
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetActiveWindow(owner);
    // Rows of 28 pixels after 4 of padding: 打开 4-32, 保存 32-60, separator 60-69, 视图 69-97, 退出 97-125.
    UINT chosen = TrackWith(s.menu, TPM_RETURNCMD, POINT{300, 300}, owner, [](HWND first) {
        RECT r;
        GetWindowRect(first, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 300);
        // 80 falls in the 视图 row (69-97), and the pointer only moves: hovering must be enough to
        // open the sub-menu.
        test::MoveMouse(r.left + 30, r.top + 80);
        test::PumpUntilIdle();
        // The sub-menu opened beside its item; its second row is 缩小.
        std::vector<HWND> menus;
        // The callback is a plain function pointer and cannot capture, so the vector travels
        // through LPARAM.
        EnumWindows(
            [](HWND h, LPARAM lp) {
                wchar_t cls[32];
                GetClassNameW(h, cls, 32);
                if (std::wstring(cls) == L"NpPopupMenu" && IsWindowVisible(h)) {
                    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&menus));
        // Both levels share one window class; taking out the first leaves just the sub-menu.
        std::erase(menus, first);
        ASSERT_EQ(menus.size(), 1u);
        HWND sub = menus[0];
        RECT sr;
        ASSERT_TRUE(GetWindowRect(sub, &sr));
        // The sub-menu may overlap its parent by up to 8 pixels.
        EXPECT_GE(sr.left, r.right - 8);
        // 4 of padding, 28 for the first row and 10 more give 42, inside the second row (32-60).
        test::MoveMouse(sr.left + 20, sr.top + 4 + 28 + 10);
        test::Click(sr.left + 20, sr.top + 4 + 28 + 10);
    });
    EXPECT_EQ(chosen, kZoomOut);

    // A click on a grey item keeps the menu; one outside it dismisses.
    chosen = TrackWith(s.menu, TPM_RETURNCMD, POINT{300, 300}, owner, [](HWND first) {
        RECT r;
        GetWindowRect(first, &r);
        // 40 lies in the grey 保存 row (32-60).
        test::Click(r.left + 30, r.top + 40);
        test::PumpUntilIdle();
        EXPECT_TRUE(IsWindowVisible(first));
        test::Click(r.right + 100, r.bottom + 100);
    });
    EXPECT_EQ(chosen, 0u);
}

TEST_F(Menus, MenuStaysOnTheScreenAndEndsOnEndMenu) {
    Sample s;
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetActiveWindow(owner);
    RECT placed{};
    // The rows reach 125 pixels down, so opening downwards from 1030 would end at 1155 or beyond.
    // The menu must flip rather than slide: its right and bottom edges land exactly on the point.
    const UINT chosen = TrackWith(s.menu, TPM_RETURNCMD, POINT{1910, 1030}, owner, [&](HWND first) {
        // Read before EndMenu, since the window does not outlast the tracking.
        GetWindowRect(first, &placed);
        EndMenu();
    });
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(placed.right, 1910) << "flipped to the left of the point";
    EXPECT_EQ(placed.bottom, 1030) << "and above it";
    const RECT bottomRight = placed;

    TPMPARAMS params;
    // The rectangle contains the point (300, 300), so the menu cannot open there. Its bottom edge
    // is exclusive, so a menu starting at 320 does not cover it.
    params.rcExclude = RECT{250, 250, 450, 320};
    // TrackWith calls TrackPopupMenu, which takes no TPMPARAMS, so the hook is set and removed by
    // hand here.
    SetModalShownHook([&](HWND first, const std::wstring&) {
        GetWindowRect(first, &placed);
        EndMenu();
    });
    TrackPopupMenuEx(s.menu, TPM_RETURNCMD, 300, 300, owner, &params);
    SetModalShownHook(nullptr);
    EXPECT_EQ(placed.top, 320) << "below the rectangle it must not cover";
    EXPECT_NE(bottomRight.left, placed.left);
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x1234), TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
}

TEST_F(Menus, LooksAsDesigned) {
    Sample s;
    SetMenuDefaultItem(s.menu, kOpen, FALSE);
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    SetActiveWindow(owner);
    // Null until the menu is shown; the handler below tests it before taking a picture.
    HWND first = nullptr;
    // Once the keys are handled the menu waits, and tells its owner so: the picture is taken then.
    SetHandler(owner, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_ENTERIDLE && first) {
            RECT r;
            GetWindowRect(first, &r);
            const test::Image screen = test::CaptureScreen();
            test::Image both;
            // The crop starts 5 pixels left of and above the menu and is wide enough to take in
            // the sub-menu beside it. Pixels are appended row by row, so y must stay the outer
            // loop.
            both.width = 330;
            both.height = 140;
            for (int y = 0; y < both.height; ++y) {
                for (int x = 0; x < both.width; ++x) {
                    both.pixels.push_back(screen.At(r.left - 5 + x, r.top - 5 + y));
                }
            }
            ExpectMatchesGolden(both, "popupmenu-100");
            // The keys below only open the sub-menu, so this call is what ends the tracking.
            EndMenu();
        }
        return false;
    });
    TrackWith(s.menu, TPM_RETURNCMD, POINT{300, 300}, owner, [&](HWND menu) {
        first = menu;
        for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) {
            test::Key(key);
        }
    });
}

using X11Menus = X11Fixture;

TEST_F(X11Menus, RealMenuIsDrivenByXdotoolKeys) {
    Sample s;
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 400, 300);
    SetActiveWindow(owner);
    test::PumpUntilIdle();
    // The owner must really hold the focus before the menu opens, and on a real display that
    // arrives some time after the request.
    ASSERT_TRUE(test::PumpUntil([&] { return GetForegroundWindow() == owner; }));
    pid_t keys = -1;
    std::string type;
    SetModalShownHook([&](HWND first, const std::wstring&) {
        test::PumpUntilIdle();  // on the screen first
        // Read while the menu is up; after tracking there is no window left to ask.
        type = Property(first, "_NET_WM_WINDOW_TYPE");
        // The keys come from another program while the menu waits.
        keys = np::xtest::Spawn(
            {np::xtest::kXdotool, "key", "--delay", "30", "Down", "Down", "Down", "Right", "Down", "Return"},
            m_display);
    });
    // Blocks here and handles the keys as they arrive from the other process. They are the same
    // sequence as the sub-menu row in the keyboard table, so the answer is the same.
    const auto chosen = static_cast<UINT>(TrackPopupMenu(s.menu, TPM_RETURNCMD, 100, 100, 0, owner, nullptr));
    SetModalShownHook(nullptr);
    np::xtest::StopChild(keys);
    EXPECT_EQ(chosen, kZoomOut);
    EXPECT_EQ(type, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_POPUP_MENU\n");
}

}  // namespace
}  // namespace np::win::testing
