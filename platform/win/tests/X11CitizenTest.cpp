// Top-level windows on an X desktop tell the window manager and other programs who they are: class,
// UTF-8 title, process, machine, window type, owner and icon, read back with xprop and xdotool.
#include "X11TestFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/gdi/IconFile.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/X11Input.h"

namespace np::win::testing {
namespace {

constexpr const wchar_t* kMainClass = L"NorvoPlanoraQev_Cls";

void RegisterPlainClass(const wchar_t* name) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

HWND MakeWindow(const wchar_t* cls, const wchar_t* title, DWORD style, HWND owner = nullptr, DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, cls, title, style | WS_VISIBLE, 20, 20, 200, 120, owner, nullptr, nullptr,
                           nullptr);
}

// A 16 x 16 icon file of one colour, written where the test can load it.
std::wstring IconFile(const std::filesystem::path& folder, std::uint32_t argb) {
    np::gdi::IconPicture picture;
    picture.width = 16;
    picture.height = 16;
    picture.pixels.assign(256, argb);
    const auto bytes = np::gdi::WriteCursorFile(picture);
    const auto path = folder / "program.ico";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

using X11Citizen = X11Fixture;

TEST_F(X11Citizen, MainWindowIsFoundByClassAndCarriesItsIdentity) {
    RegisterPlainClass(kMainClass);
    HWND main = MakeWindow(kMainClass, L"图纸 - 快速看图", WS_POPUP);
    ASSERT_TRUE(main);
    test::PumpUntilIdle();
    const unsigned long xid = X11WindowOf(main);
    ASSERT_NE(xid, 0u);

    auto found = Output({np::xtest::kXdotool, "search", "--class", "NorvoPlanoraQev_Cls"});
    ASSERT_TRUE(found);
    EXPECT_EQ(std::stoul(*found), xid) << *found;

    EXPECT_EQ(Property(main, "WM_CLASS"), "WM_CLASS(STRING) = \"NorvoPlanoraQev_Cls\", \"NorvoPlanoraQev_Cls\"\n");
    EXPECT_EQ(Property(main, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"图纸 - 快速看图\"\n");
    // Old window managers get the title as compound text, which keeps the Chinese too.
    EXPECT_NE(Property(main, "WM_NAME").find("COMPOUND_TEXT"), std::string::npos);
    EXPECT_EQ(Property(main, "_NET_WM_PID"), "_NET_WM_PID(CARDINAL) = " + std::to_string(::getpid()) + "\n");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(Property(main, "WM_CLIENT_MACHINE"), std::string("WM_CLIENT_MACHINE(STRING) = \"") + host + "\"\n");
    EXPECT_EQ(Property(main, "_NET_WM_WINDOW_TYPE"),
              "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL\n");
    EXPECT_NE(Property(main, "WM_TRANSIENT_FOR").find("not found"), std::string::npos);

    // A new title reaches the desktop as it changes.
    SetWindowTextW(main, L"另一张图");
    test::PumpUntilIdle();
    EXPECT_EQ(Property(main, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"另一张图\"\n");
}

TEST_F(X11Citizen, OwnedWindowsAreTransientForTheirOwnerWithTheirKind) {
    RegisterPlainClass(kMainClass);
    RegisterPlainClass(L"NpCitizenPopup");
    HWND main = MakeWindow(kMainClass, L"main", WS_OVERLAPPEDWINDOW);
    HWND dialog = MakeWindow(L"NpCitizenPopup", L"错误", WS_POPUP | WS_CAPTION, main);
    HWND list = MakeWindow(L"NpCitizenPopup", L"", WS_POPUP, main, WS_EX_NOACTIVATE);
    HWND menu = MakeWindow(L"NpCitizenPopup", L"", WS_POPUP, main, WS_EX_TOOLWINDOW);
    HWND tip = MakeWindow(L"NpCitizenPopup", L"", WS_POPUP, main, WS_EX_TOOLWINDOW);
    ASSERT_TRUE(SetDesktopWindowType(menu, DesktopWindowType::PopupMenu));
    ASSERT_TRUE(SetDesktopWindowType(tip, DesktopWindowType::Tooltip));
    test::PumpUntilIdle();

    char owner[64];
    std::snprintf(owner, sizeof owner, "WM_TRANSIENT_FOR(WINDOW): window id # 0x%lx\n", X11WindowOf(main));
    const struct {
        HWND hwnd;
        const char* type;
    } cases[] = {
        {dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {list, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
        {menu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
        {tip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Property(c.hwnd, "WM_TRANSIENT_FOR"), owner);
        EXPECT_EQ(Property(c.hwnd, "_NET_WM_WINDOW_TYPE"), std::string("_NET_WM_WINDOW_TYPE(ATOM) = ") + c.type + "\n");
        EXPECT_EQ(Property(c.hwnd, "WM_CLASS"), "WM_CLASS(STRING) = \"NpCitizenPopup\", \"NpCitizenPopup\"\n");
    }
}

TEST_F(X11Citizen, IconSetByTheProgramBecomesTheWindowManagersIcon) {
    RegisterPlainClass(kMainClass);
    HWND main = MakeWindow(kMainClass, L"main", WS_OVERLAPPEDWINDOW);
    test::PumpUntilIdle();
    EXPECT_NE(Property(main, "_NET_WM_ICON").find("not found"), std::string::npos);

    const std::wstring path = IconFile(m_runtime, 0xFF1677FFu);
    auto icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_TRUE(icon);
    EXPECT_EQ(SendMessageW(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, ICON_SMALL2, 0)), icon);
    test::PumpUntilIdle();
    // Width, height, then the straight ARGB pixels.
    auto numbers = Output({"/usr/bin/xprop", "-id", std::to_string(X11WindowOf(main)), "-f", "_NET_WM_ICON", "32c",
                           " = $0, $1, $2, $257\n", "_NET_WM_ICON"});
    ASSERT_TRUE(numbers);
    const std::string pixel = std::to_string(0xFF1677FFu);
    EXPECT_EQ(*numbers, "_NET_WM_ICON(CARDINAL) = 16, 16, " + pixel + ", " + pixel + "\n");

    SendMessageW(main, WM_SETICON, ICON_BIG, 0);
    test::PumpUntilIdle();
    EXPECT_NE(Property(main, "_NET_WM_ICON").find("not found"), std::string::npos);
    EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
}  // namespace np::win::testing
