// Cursors loaded from .cur and .ani files: handles, SetCursor and DestroyCursor on the headless
// display, and the real X cursor with its picture and hot spot under Xvfb, read back with XFixes.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "X11TestFixture.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
// clang-format on

#include <fstream>

#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/gdi/IconFile.h"
#include "platform/win/CursorIcon.h"
#include "platform/win/X11Input.h"

namespace np::win::testing {
namespace {

// A 32 x 32 cursor: a red square with a clear border of 4 pixels, hot spot (hotX, hotY).
std::wstring WriteCursor(const std::filesystem::path& folder, const char* name, int hotX, int hotY) {
    // The square covers 4 to 27 on both axes, 24 x 24 pixels of opaque red, and everything around
    // it has alpha 0. The tests rely on the centre being red and on the width of 32.
    np::gdi::IconPicture picture;
    picture.width = 32;
    picture.height = 32;
    picture.cursor = true;
    picture.hotX = hotX;
    picture.hotY = hotY;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 28 && y >= 4 && y < 28;
            picture.pixels.push_back(inside ? 0xFFFF0000u : 0);
        }
    }
    const auto bytes = np::gdi::WriteCursorFile(picture);
    const auto path = folder / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is therefore complete before a caller loads it by the returned path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

using CursorFiles = WinTest;

TEST_F(CursorFiles, LoadedCursorIsSetShownAndDestroyedOnce) {
    const std::wstring path = WriteCursor(m_runtime, "hand.cur", 16, 16);
    HCURSOR hand = LoadCursorFromFileW(path.c_str());
    ASSERT_TRUE(hand);
    HCURSOR other = LoadCursorFromFileW(path.c_str());
    EXPECT_NE(hand, other) << "each load is a cursor of its own";
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // SetCursor returns the cursor it replaces. Setting the arrow first gives the next call a
    // known previous cursor to compare with.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(test::CurrentCursorId(), 0) << "a cursor from a file has no system shape";
    EXPECT_TRUE(DestroyCursor(hand));
    // The first destroy ends the handle's life, so a second one on the same handle must report
    // failure. The other cursor came from the same file but is still alive.
    EXPECT_FALSE(DestroyCursor(hand));
    EXPECT_TRUE(DestroyCursor(other));
    // The system's shared cursors outlive any destroy.
    EXPECT_TRUE(DestroyCursor(arrow));
    // Loading a system cursor twice gives the same handle, unlike the file loads above, which give
    // a new handle each time.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZEALL), LoadCursorW(nullptr, IDC_SIZEALL));
    SetCursor(arrow);
}

TEST_F(CursorFiles, MissingOrDamagedFilesGiveNoCursor) {
    // The last error is cleared first, so the code read below comes from the load and not from an
    // earlier call. A missing file and a file with unusable content must stay distinguishable by
    // that code.
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileW((m_runtime / "pen.cur").wstring().c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const auto bad = m_runtime / "bad.cur";
    std::ofstream(bad, std::ios::binary) << "not a cursor at all";
    EXPECT_EQ(LoadCursorFromFileW(bad.wstring().c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(LoadCursorFromFileW(nullptr), nullptr);
}

TEST_F(CursorFiles, ClassCursorFromAFileShowsOverTheClientArea) {
    // The hot spot has no part in this test. What matters is that the handle stored in the window
    // class becomes the current cursor once the mouse moves over the window, without a call to
    // SetCursor here.
    HCURSOR cross = LoadCursorFromFileW(WriteCursor(m_runtime, "cross.cur", 15, 15).c_str());
    ASSERT_TRUE(cross);
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = cross;
    wc.lpszClassName = L"NpCursorFileView";
    ASSERT_TRUE(RegisterClassExW(&wc));
    HWND view = CreateWindowExW(0, L"NpCursorFileView", L"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(view);
    // The window spans 10 to 210 on both axes, so (50, 50) lies over its client area.
    test::MoveMouse(50, 50);
    test::PumpUntilIdle();
    EXPECT_EQ(GetCursor(), cross);
    // The window goes first, then the class, then the cursor, because the class holds the cursor's
    // handle for as long as it is registered.
    DestroyWindow(view);
    UnregisterClassW(L"NpCursorFileView", nullptr);
    DestroyCursor(cross);
}

#ifdef NP_CURSOR_DIR
// Compiled only when the build defines NP_CURSOR_DIR, the folder of the built cursors. The table
// repeats the hot spots those files must carry, so moving one in a cursor's source means changing
// it here too.
TEST_F(CursorFiles, ProgramCursorsAreBuiltBesideTheExecutableWithTheirHotSpots) {
    const struct {
        const char* name;
        int hotX;
        int hotY;
    } cursors[] = {{"hand.cur", 16, 16},      {"hold.cur", 16, 16}, {"cross.cur", 16, 16},
                   {"zoom_window.cur", 6, 6}, {"sel.cur", 16, 16},  {"pen.cur", 2, 29}};
    for (const auto& c : cursors) {
        SCOPED_TRACE(c.name);
        const std::wstring path = (std::filesystem::path(NP_CURSOR_DIR) / c.name).wstring();
        HCURSOR cursor = LoadCursorFromFileW(path.c_str());
        ASSERT_TRUE(cursor);
        auto picture = IconPictureOf(cursor);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 32);
        EXPECT_EQ(picture->hotX, c.hotX);
        EXPECT_EQ(picture->hotY, c.hotY);
        // A drawing: neither an empty picture nor a filled square.
        int opaque = 0;
        for (std::uint32_t px : picture->pixels) {
            // The top byte of a pixel is its alpha, and a pixel counts as drawn when it is more
            // than about half opaque. More than 20 such pixels rule out an empty picture, and
            // fewer than 512 of the 1024 rule out a filled square.
            opaque += (px >> 24) > 0x80;
        }
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 32 * 32 / 2);
        EXPECT_TRUE(DestroyCursor(cursor));
    }
}
#endif

#ifdef NP_ICON_DIR
TEST_F(CursorFiles, ProgramIconsAreResourcesBesideTheExecutable) {
    // The built icons hold every size; a load takes the one asked for.
    const std::wstring big = (std::filesystem::path(NP_ICON_DIR) / "101.ico").wstring();
    // The requested size must come back exactly. A loader that took the first picture in the file,
    // or always the same one, would fail for at least three of these four sizes.
    for (int size : {16, 32, 48, 256}) {
        auto icon =
            static_cast<HICON>(LoadImageW(nullptr, big.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
        ASSERT_TRUE(icon) << size;
        EXPECT_EQ(IconPictureOf(icon)->width, size);
        DestroyIcon(icon);
    }
    // A resource of the executable is the file of its number in "res" beside it.
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const auto res = std::filesystem::path(exe).parent_path() / "res";
    std::filesystem::create_directories(res);
    // The file is copied under the number 777, so loading resource 777 can only succeed by way of
    // the "res" folder. The overwrite option lets the test run again after a run that left the
    // file behind.
    std::filesystem::copy_file(std::filesystem::path(NP_ICON_DIR) / "102.ico", res / "777.ico",
                               std::filesystem::copy_options::overwrite_existing);
    HINSTANCE self = GetModuleHandleW(nullptr);
    HICON small = LoadIconW(self, MAKEINTRESOURCEW(777));
    // The copy is removed before the icon is asserted, because a failing ASSERT leaves the test at
    // once and would leave the file in place. The icon must therefore keep its picture without the
    // file.
    std::filesystem::remove(res / "777.ico");
    std::error_code ignored;
    std::filesystem::remove(res, ignored);  // only when nothing else is in it
    ASSERT_TRUE(small);
    EXPECT_EQ(IconPictureOf(small)->width, 32) << "LoadIconW asks for the large icon size";
    SetLastError(0);
    // No 778.ico was put in the folder by this test, so this load shows the failing path and its
    // error code.
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(778)), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), nullptr) << "no system icons";
    DestroyIcon(small);
}
#endif

// Reads the cursor back from the X server instead of from the library under test, so a handle that
// was set but never reached the server is noticed.
class X11CursorFiles : public X11Fixture {
protected:
    // What the X server shows as the pointer's cursor now.
    struct Shown {
        int width = 0;
        int height = 0;
        int hotX = 0;
        int hotY = 0;
        unsigned long centre = 0;
    };
    // Uses a connection of its own, opened and closed on every call, so it can be polled. It
    // returns false and leaves shown as it was when the display cannot be opened or no image is
    // given.
    bool ReadShown(Shown& shown) {
        Display* display = XOpenDisplay(m_display.c_str());
        if (!display) {
            return false;
        }
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (image) {
            shown.width = image->width;
            shown.height = image->height;
            shown.hotX = image->xhot;
            shown.hotY = image->yhot;
            // XFixes stores each 32-bit pixel in an unsigned long, which may be 64 bits wide, so
            // the upper half is masked off. For a 32 x 32 image the index is 16 * 32 + 16 = 528, a
            // pixel inside the red square.
            shown.centre =
                image->pixels[(image->height / 2) * image->width + image->width / 2] & 0xFFFFFFFFul;
            XFree(image);
        }
        XCloseDisplay(display);
        // Only the pointer's value is compared here. The image it pointed to has already been
        // freed.
        return image != nullptr;
    }
};

TEST_F(X11CursorFiles, CursorFromAFileIsTheRealXCursorWithItsHotSpot) {
    HWND window = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 300, 200);
    test::PumpUntilIdle();
    ASSERT_NE(X11WindowOf(window), 0u);
    // The real pointer must be over the window, since the server shows the cursor of the window
    // below it. The window spans 40 to 340 across and 40 to 240 down, so (120, 120) is inside.
    ASSERT_TRUE(Output({np::xtest::kXdotool, "mousemove", "120", "120"}));
    HCURSOR pen = LoadCursorFromFileW(WriteCursor(m_runtime, "pen.cur", 2, 29).c_str());
    ASSERT_TRUE(pen);
    SetCursor(pen);
    test::PumpUntilIdle();
    Shown shown;
    // The server takes up the change in its own time, so the picture is polled. The width of 32 is
    // the sign that the file's cursor has arrived, and a different width below is the sign that it
    // has gone.
    ASSERT_TRUE(np::xtest::PollUntil([&] { return ReadShown(shown) && shown.width == 32; }));
    EXPECT_EQ(shown.height, 32);
    EXPECT_EQ(shown.hotX, 2);
    EXPECT_EQ(shown.hotY, 29);
    EXPECT_EQ(shown.centre, 0xFFFF0000ul);

    // Back to a system cursor, then the file's cursor is destroyed without harm.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    test::PumpUntilIdle();
    ASSERT_TRUE(np::xtest::PollUntil([&] { return ReadShown(shown) && shown.width != 32; }));
    // The pen is destroyed only after the server is seen showing another cursor, so the test
    // covers a cursor no longer in use.
    EXPECT_TRUE(DestroyCursor(pen));
    test::PumpUntilIdle();
}

TEST_F(X11CursorFiles, AWindowMadeLaterShowsTheCursorAlreadySet) {
    HCURSOR cross = LoadCursorFromFileW(WriteCursor(m_runtime, "cross.cur", 16, 16).c_str());
    ASSERT_TRUE(cross);
    // The cursor is set before the window exists. The window's creation has to pick up the current
    // cursor, because no later SetCursor call would bring it over.
    SetCursor(cross);
    // A class without a cursor of its own leaves the cursor as it is set.
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"NpNoCursorOfItsOwn";
    RegisterClassExW(&wc);
    HWND later = CreateWindowExW(0, L"NpNoCursorOfItsOwn", L"", WS_POPUP | WS_VISIBLE, 300, 200, 200, 150,
                                 nullptr, nullptr, nullptr, nullptr);
    test::PumpUntilIdle();
    ASSERT_NE(X11WindowOf(later), 0u);
    // The window spans 300 to 500 across and 200 to 350 down, so the pointer at (400, 270) is well
    // inside it.
    ASSERT_TRUE(Output({np::xtest::kXdotool, "mousemove", "400", "270"}));
    Shown shown;
    ASSERT_TRUE(np::xtest::PollUntil([&] { return ReadShown(shown) && shown.width == 32; }));
    EXPECT_EQ(shown.hotX, 16);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    test::PumpUntilIdle();
    DestroyCursor(cross);
}

}  // namespace
}  // namespace np::win::testing
