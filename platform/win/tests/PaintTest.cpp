#include <utility>

#include "WinTestSupport.h"
#include "platform/core/Module.h"
#include "platform/core/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Compose.h"
#include "platform/win/WinInternal.h"

namespace np::win::testing {
namespace {

using Painting = WinTest;

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

TEST_F(Painting, InvalidationsCoalesceIntoOnePaint) {
    int paints = 0;
    SetNextHandler(Filler(RGB(255, 0, 0), &paints));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    paints = 0;
    RECT a{0, 0, 10, 10};
    RECT b{50, 50, 60, 70};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 70);
    test::PumpUntilIdle();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(test::CaptureWindow(w).At(99, 99), Argb(RGB(255, 0, 0)));
}

TEST_F(Painting, EraseComesFromBeginPaintAndUsesTheClassBrush) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    test::PumpUntilIdle();
    Log().clear();
    InvalidateRect(w, nullptr, TRUE);
    test::PumpUntilIdle();
    EXPECT_EQ(Kinds(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(test::CaptureWindow(w).At(5, 5), Argb(GetSysColor(COLOR_WINDOW)));
    Log().clear();
    InvalidateRect(w, nullptr, FALSE);
    test::PumpUntilIdle();
    EXPECT_TRUE(Only(WM_ERASEBKGND).empty());
}

TEST_F(Painting, UpdateWindowPaintsAtOnceOnlyWhenNeeded) {
    int paints = 0;
    SetNextHandler(Filler(RGB(0, 0, 255), &paints));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    SetNextHandler(nullptr);
    UpdateWindow(w);
    EXPECT_EQ(paints, 1);
    UpdateWindow(w);
    EXPECT_EQ(paints, 1);
}

TEST_F(Painting, ChildrenAreComposedOverTheirParent) {
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND parent = CreateRecorder(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 100, 100);
    SetNextHandler(Filler(RGB(0, 255, 0)));
    HWND child = CreateRecorder(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    auto img = test::CaptureWindow(parent);
    ASSERT_EQ(img.width, 100);
    EXPECT_EQ(img.At(1 + 5, 1 + 5), Argb(RGB(255, 0, 0)));
    EXPECT_EQ(img.At(1 + 15, 1 + 15), Argb(RGB(0, 255, 0)))
        << "the child sits inside the parent's client area";
    EXPECT_EQ(test::CaptureScreen().At(1 + 15, 1 + 15), Argb(RGB(0, 255, 0))) << "and so on the screen";
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(test::CaptureWindow(parent).At(1 + 15, 1 + 15), Argb(RGB(255, 0, 0)));
    auto screen = test::CaptureScreen();
    EXPECT_EQ(screen.width, 1920);
    EXPECT_EQ(screen.At(50, 50), Argb(RGB(255, 0, 0)));
}

TEST_F(Painting, NestedAndLeafChildrenComposeAsPaintedAndTheirClearPixelsShowWhatLiesBelow) {
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND parent = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetNextHandler(Filler(RGB(0, 255, 0)));
    HWND middle = CreateRecorder(WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, parent);
    SetNextHandler(Filler(RGB(0, 0, 255)));
    HWND grandchild = CreateRecorder(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, middle);
    // Past its parent's edge: only the part inside the parent shows.
    SetNextHandler(Filler(RGB(255, 0, 255)));
    CreateRecorder(WS_CHILD | WS_VISIBLE, 35, 35, 10, 10, middle);
    // A child with a border: its children sit in its client area.
    SetNextHandler(Filler(RGB(0, 255, 0)));
    HWND framed = CreateRecorder(WS_CHILD | WS_VISIBLE | WS_BORDER, 55, 5, 40, 40, parent);
    SetNextHandler(Filler(RGB(0, 255, 255)));
    CreateRecorder(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, framed);
    SetNextHandler(Filler(RGB(255, 255, 0)));
    HWND leaf = CreateRecorder(WS_CHILD | WS_VISIBLE, 60, 60, 20, 20, parent);
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    // One clear pixel in the leaf's own picture, at (2, 2), and in the grandchild's, at (4, 4).
    for (auto [clear, at] : {std::pair{leaf, 2}, std::pair{grandchild, 4}}) {
        Guard g(Lock());
        auto w = FindLocked(clear);
        ASSERT_TRUE(w && w->surface);
        cairo_surface_flush(w->surface);
        auto* data = cairo_image_surface_get_data(w->surface);
        const int stride = cairo_image_surface_get_stride(w->surface);
        reinterpret_cast<std::uint32_t*>(data + at * stride)[at] = 0;
        cairo_surface_mark_dirty(w->surface);
    }
    const auto img = test::CaptureWindow(parent);
    struct Case {
        int x, y;
        COLORREF colour;
        const char* what;
    } cases[] = {
        {5, 5, RGB(255, 0, 0), "the parent"},
        {11, 11, RGB(0, 255, 0), "the child with a child"},
        {17, 17, RGB(0, 0, 255), "the grandchild"},
        {65, 65, RGB(255, 255, 0), "the leaf"},
        {62, 62, RGB(255, 0, 0), "the parent through the leaf's clear pixel"},
        {19, 19, RGB(0, 255, 0), "the child through the grandchild's clear pixel"},
        {47, 47, RGB(255, 0, 255), "the grandchild past the edge, inside its parent"},
        {52, 52, RGB(255, 0, 0), "the parent beside the child, where the grandchild would be past its edge"},
        {70, 15, RGB(0, 255, 255), "the bordered child's child, inside the border"},
        {60, 15, RGB(0, 255, 0), "the bordered child left of its child"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(img.At(c.x, c.y), Argb(c.colour)) << c.what;
    }
}

TEST_F(Painting, AWindowsPictureStillHeldIsNeverTheNextOnesAndAPictureGivenBackIsRedrawnWhole) {
    SetNextHandler(Filler(RGB(255, 0, 0)));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    auto pixel = [](cairo_surface_t* s, int x, int y) {
        cairo_surface_flush(s);
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s))[x];
    };
    auto paint = [w](COLORREF colour) {
        HDC dc = GetDC(w);
        RECT all{0, 0, 50, 50};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(w, dc);
    };
    cairo_surface_t* first = ComposeWindow(w);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pixel(first, 25, 25), Argb(RGB(255, 0, 0)));
    paint(RGB(0, 0, 255));
    cairo_surface_t* second = ComposeWindow(w);
    EXPECT_NE(second, first) << "the first picture is still held";
    EXPECT_EQ(pixel(first, 25, 25), Argb(RGB(255, 0, 0)));
    EXPECT_EQ(pixel(second, 25, 25), Argb(RGB(0, 0, 255)));
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    paint(RGB(0, 255, 0));
    cairo_surface_t* third = ComposeWindow(w);
    EXPECT_EQ(pixel(third, 0, 0), Argb(RGB(0, 255, 0)));
    EXPECT_EQ(pixel(third, 49, 49), Argb(RGB(0, 255, 0)));
    cairo_surface_destroy(third);
}

TEST_F(Painting, GetDcDrawsOnTheClientArea) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 30, 30);
    test::PumpUntilIdle();
    HDC dc = GetDC(w);
    ASSERT_TRUE(dc);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    auto img = test::CaptureWindow(w);
    EXPECT_EQ(img.At(1, 1), Argb(RGB(1, 2, 3))) << "client (0,0) is inside the border";
    EXPECT_NE(img.At(0, 0), Argb(RGB(1, 2, 3)));
}

TEST_F(Painting, RegionsClipPixelsAndHits) {
    SetNextHandler(Filler(RGB(10, 20, 30)));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetNextHandler(nullptr);
    test::PumpUntilIdle();
    ASSERT_EQ(SetWindowRgn(w, CreateRoundRectRgn(0, 0, 101, 101, 40, 40), TRUE), 1);
    test::PumpUntilIdle();
    auto img = test::CaptureWindow(w);
    EXPECT_EQ(img.At(0, 0), 0u) << "the corner lies outside the rounded region";
    EXPECT_EQ(img.At(50, 50), Argb(RGB(10, 20, 30)));
    EXPECT_EQ(WindowFromPoint(POINT{1, 1}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), w);
    SetWindowRgn(w, nullptr, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{1, 1}), w);
}

TEST_F(Painting, LayeredAttributesApplyAlphaAndColourKey) {
    SetNextHandler(Filler(RGB(255, 0, 255)));
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_LAYERED);
    SetNextHandler(nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA));
    test::PumpUntilIdle();
    EXPECT_EQ(test::CaptureWindow(w).At(5, 5) >> 24, 128u);
    ASSERT_TRUE(SetLayeredWindowAttributes(w, RGB(255, 0, 255), 0, LWA_COLORKEY));
    EXPECT_EQ(test::CaptureWindow(w).At(5, 5), 0u);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr) << "keyed-out pixels let the mouse through";
    HWND plain = CreateRecorder(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 10, LWA_ALPHA));
}

TEST_F(Painting, UpdateLayeredWindowTakesPerPixelAlpha) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 4, 2, nullptr, WS_EX_LAYERED);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bmp);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 8; ++i) {
        px[i] = i < 4 ? 0x80400000u : 0x00000000u;  // top row half-transparent red, bottom row empty
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    POINT dst{300, 200};
    SIZE size{4, 2};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA));
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 300);
    auto img = test::CaptureWindow(w);
    EXPECT_EQ(img.At(1, 0), 0x80400000u);
    EXPECT_EQ(img.At(1, 1), 0u);
    EXPECT_EQ(WindowFromPoint(POINT{301, 200}), w);
    EXPECT_EQ(WindowFromPoint(POINT{301, 201}), nullptr) << "fully transparent pixels are not hit";
    test::PumpUntilIdle();
    EXPECT_TRUE(Only(WM_PAINT, w).empty()) << "a window fed by UpdateLayeredWindow is not asked to paint";
    // After SetLayeredWindowAttributes the window refuses UpdateLayeredWindow until it leaves layering.
    SetLayeredWindowAttributes(w, 0, 200, LWA_ALPHA);
    EXPECT_FALSE(UpdateLayeredWindow(w, nullptr, nullptr, nullptr, mem, &src, 0, &blend, ULW_ALPHA));
    SetWindowLongPtrW(w, GWL_EXSTYLE, 0);
    SetWindowLongPtrW(w, GWL_EXSTYLE, WS_EX_LAYERED);
    EXPECT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, nullptr, mem, &src, 0, &blend, ULW_ALPHA));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

TEST_F(Painting, NewWindowsStartWhite) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 3, 3);
    EXPECT_EQ(test::CaptureWindow(w).At(1, 1), kOpaqueWhite);
}

using Monitors = WinTest;

TEST_F(Monitors, PointsRectsAndWindowsFindTheirMonitor) {
    test::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                       {RECT{1920, 0, 3200, 1024}, RECT{1920, 30, 3200, 1024}}});
    HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(second);
    EXPECT_NE(primary, second);
    EXPECT_EQ(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTOPRIMARY), primary);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONEAREST), second);
    RECT mostlySecond{1800, 0, 2400, 100};
    EXPECT_EQ(MonitorFromRect(&mostlySecond, MONITOR_DEFAULTTONULL), second);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(second, &info));
    EXPECT_EQ(info.rcWork.top, 30);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoW(primary, &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 1040);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920) << "GDI's screen is the primary monitor";
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    HWND w = CreateRecorder(WS_POPUP, 2000, 100, 50, 50);
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), second);
    info.cbSize = 3;
    EXPECT_FALSE(GetMonitorInfoW(second, &info));
}

TEST_F(Monitors, SystemDpiTakesTheSupportedSteps) {
    for (UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
        EXPECT_TRUE(test::SetSystemDpi(dpi));
        EXPECT_EQ(GetDpiForSystem(), dpi);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), static_cast<int>(dpi)) << "GDI's screen agrees";
        ReleaseDC(nullptr, screen);
    }
    EXPECT_FALSE(test::SetSystemDpi(100));
    EXPECT_EQ(GetDpiForSystem(), 192u);
    // A display's own DPI is taken to the nearest step.
    const std::pair<UINT, UINT> detected[] = {{100, 96},  {110, 120}, {144, 144},
                                              {160, 168}, {300, 192}, {0, 96}};
    for (auto [given, expected] : detected) {
        SetDetectedSystemDpi(given);
        EXPECT_EQ(GetDpiForSystem(), expected) << given;
    }
    test::SetSystemDpi(96);
    UINT hover = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hover, 0));
    EXPECT_EQ(hover, 400u);
}

TEST_F(Monitors, User32DpiEntriesAreFoundByName) {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    ASSERT_NE(user32, nullptr);
    using GetDpiFn = BOOL (*)(HMONITOR, UINT, UINT*, UINT*);
    auto getDpi = reinterpret_cast<GetDpiFn>(GetProcAddress(user32, "GetDpiForMonitorInternal"));
    ASSERT_NE(getDpi, nullptr);
    ASSERT_NE(GetProcAddress(user32, "SetProcessDpiAwarenessInternal"), nullptr);
    ASSERT_NE(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
    HMONITOR primary = MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTOPRIMARY);
    for (UINT dpi : {120u, 192u, 96u}) {
        ASSERT_TRUE(test::SetSystemDpi(dpi));
        UINT x = 0, y = 0;
        EXPECT_TRUE(getDpi(primary, 0, &x, &y));
        EXPECT_EQ(x, dpi);
        EXPECT_EQ(y, dpi);
    }
    UINT x = 0, y = 0;
    EXPECT_FALSE(getDpi(nullptr, 0, &x, &y)) << "no monitor, no DPI";
}

}  // namespace
}  // namespace np::win::testing
