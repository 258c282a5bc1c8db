// The screen device draws through WindowHWND into a real X11 window: under an Xvfb server of the test's
// own, what the X server shows equals the device's bitmap rendering of the same drawing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/render/tests/RenderTestDb.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"
#include "platform/win/testing/XvfbSession.h"

using namespace kgfx_test;

namespace {

TEST(RenderX11, TheScreenDeviceDrawsIntoAnX11WindowAsTheBitmapRenderingShows) {
    if (!np::xtest::ProgramInstalled(np::xtest::kXvfb))
        GTEST_SKIP() << "Xvfb is not installed";
    np::xtest::XvfbServer server;
    if (!server.Start())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.DisplayName();
    const char* previous = std::getenv("DISPLAY");
    std::string saved = previous ? previous : "";
    ::setenv("DISPLAY", display.c_str(), 1);
    bool x11 = np::win::SelectBackend(np::win::BackendKind::X11);
    previous ? ::setenv("DISPLAY", saved.c_str(), 1) : ::unsetenv("DISPLAY");
    ASSERT_TRUE(x11);

    WNDCLASSEXW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"KitGfxX11View";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"KitGfxX11View", L"kit view", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    np::win::test::PumpUntilIdle();

    OdDbDatabasePtr db = odDbCreateDatabase(true);
    for (int i = 0; i < 12; ++i) {
        OdDbLinePtr l = makeLine(5 + i * 7, 5, 95 - i * 3, 95);
        l->setColorIndex(std::int16_t(1 + i % 6));
        openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
    }
    Canvas reference(db.get());
    reference.update();

    Canvas onScreen(db.get(), 200, 200, 0, screenDeviceFor(hwnd));
    OdGsBitmapDevice* device = onScreen.device.get();
    OdGsLayoutHelper* helper = onScreen.helper.get();
    device->update();
    np::win::test::PumpUntilIdle();

    // The first line's middle, once the server shows it.
    OdGePoint3d mid(5 + (95 - 5) / 2.0, 50, 0);
    mid.transformBy(helper->activeView()->worldToDeviceMatrix());
    int mx = int(mid.x), my = int(mid.y);
    std::uint32_t expected = reference.pixel(mx, my);
    ASSERT_NE(0u, expected);
    EXPECT_TRUE(np::xtest::PollUntil([&] {
        np::win::test::PumpUntilIdle();
        return np::xtest::ScreenPixel(display, mx, my) == expected;
    })) << "the window shows the picture";
    // A grid of samples and every pixel of one row equal the bitmap rendering.
    int differ = 0, samples = 0;
    for (int y = 3; y < 200; y += 13)
        for (int x = 2; x < 200; x += 11, ++samples)
            differ += np::xtest::ScreenPixel(display, x, y) != reference.pixel(x, y);
    for (int x = 0; x < 200; ++x, ++samples)
        differ += np::xtest::ScreenPixel(display, x, my) != reference.pixel(x, my);
    EXPECT_EQ(0, differ) << "of " << samples << " pixels";
    if (const char* shot = std::getenv("NP_KIT_X11_SHOT")) {
        std::string cmd = std::string("/usr/bin/import -display ") + display + " -window root -crop 200x200+0+0 '" +
                          shot + "' > /dev/null 2>&1";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
        device->writePng(std::string(shot) + ".bitmap.png");
    }

    // The window goes: the device says so instead of drawing.
    DestroyWindow(hwnd);
    device->invalidate();
    EXPECT_THROW(device->update(), OdError);
    np::win::test::PumpUntilIdle();
    EXPECT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
}

}  // namespace
