/*
 * Prepares what the panel tests work on: a drawing view, a host window and default settings, and
 * it compares captured pictures with golden ones. The dialogs are modal, so a test first queues
 * its actions with WhenShown and then calls the function that opens the window; that call returns
 * once the queued actions have closed it. The settings and the font list are reloaded in SetUp
 * because they live in singletons that outlast a single test.
 */
#include "viewer/panels/tests/PanelsTestSupport.h"

#include <stdlib.h>

#include "app/PVConfigMgr.h"
#include "controls/ControlClasses.h"
#include "kithost/CadFontMge.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/io/KitStartup.h"
#include "view/MeasureNormalParamMge.h"
#include "ui/controls/tests/ControlPictures.h"
#include "platform/win/WinUser.h"
#include "ui/core/XBrush.h"

namespace np::viewer::panels::testing {

// The bitmap is 400 by 300 pixels, so the view height is 0.75 of its width and drawing units stay
// square on screen. A width of 100 gives a height of 75.
std::shared_ptr<CMeasureNormalParamMge> TViewWithHub::Make(double width) {
    odKitInitialize();
    database = odDbCreateDatabase(true);
    bitmap = OdGsBitmapDevice::createObject();
    bitmap->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(database.get());
    device = OdDbGsManager::setupActiveLayoutViews(bitmap.get(), ctx.get());
    device->activeView()->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0), width,
                                  width * 0.75);
    hub = std::make_shared<CMeasureNormalParamMge>(device->activeView(), 96.0);
    return hub;
}

// The order is the reverse of Make: the hub was built on the device's active view, and the device
// on the bitmap and the database, so the users go before what they use.
void TViewWithHub::Release() {
    hub.reset();
    device.release();
    bitmap.release();
    database.release();
}

void PanelsTest::SetUp() {
    ShellUiTest::SetUp();
    // The windows save their settings: into this test's own folders, never the user's.
    ::setenv("HOME", m_runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_runtime / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_runtime / "data").c_str(), 1);
    // Every test starts from the default settings and the same font list, whatever ran before it.
    CPVConfigMgr::GetInstance()->Load();
    CCadFontMge::GetInstance().InitFromFolders(L"", {}, {L"/usr/share/fonts/truetype/dejavu/",
                                                        L"/usr/share/fonts/truetype/liberation2/"},
                                               L"");
    RegisterControlClasses();
}

void PanelsTest::TearDown() {
    if (m_host && m_host->m_hWnd) {
        ::DestroyWindow(m_host->m_hWnd);
    }
    m_host = nullptr;
    ShellUiTest::TearDown();
}

// The rectangle holds edges, not sizes: the defaults give 100, 60, 1100, 760. A test that makes a
// second host destroys the first window itself.
void PanelsTest::MakeHost(int width, int height, int x, int y) {
    m_host = XPtr<CXWindow>(new CXWindow());
    RECT r{x, y, x + width, y + height};
    m_host->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE, 0);
    td::PumpUntilIdle();
}

void PanelsTest::WhenShown(const wchar_t* cls, std::function<void(HWND)> fn) {
    // fn is moved into the task because the task runs after this function has returned.
    RunInLoop([cls, fn = std::move(fn)] {
        td::PumpUntilIdle();
        HWND wnd = FindShellWindow(cls);
        if (!wnd) {
            ADD_FAILURE() << "the window is not showing";
            // A window that exists but is hidden would keep its modal loop running and the test
            // would hang, so it is asked to close.
            if (HWND hidden = ::FindWindowW(cls, nullptr)) {
                ::PostMessageW(hidden, WM_CLOSE, 0, 0);
            }
            return;
        }
        fn(wnd);
    });
}

void PanelsTest::DoubleClick(POINT p) {
    // The test clock is not advanced between the two clicks, which is what makes them a double
    // click.
    td::Click(p.x, p.y);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
}

void PanelsTest::ExpectShownGolden(int scale, const wchar_t* cls, const wchar_t* closeButton, const std::string& name,
                                   const std::function<void(HWND host)>& show) {
    SetScale(scale);
    MakeHost();
    td::Image picture;
    // picture is captured by reference and filled while show() is still running, so it can be read
    // only after show() returns.
    WhenShown(cls, [&picture, closeButton](HWND h) {
        td::PumpUntilIdle();
        picture = np::app::testing::CaptureWithShadow(h, 0);
        if (closeButton) {
            ClickElement(h, closeButton);
        } else {
            td::Key(VK_ESCAPE);
        }
    });
    show(m_host->m_hWnd);
    ExpectPanelsGolden(picture, name + "_" + std::to_string(scale));
}

std::wstring FirstTrueTypeFace() {
    for (const auto& font : CCadFontMge::GetInstance().GetFontList()) {
        if (font && font->kind == 1) {
            return font->name;
        }
    }
    return {};
}

void ExpectPanelsGolden(const td::Image& image, const std::string& name) {
    std::vector<std::uint32_t> pixels(image.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Premultiplied pixels over white.
        const std::uint32_t p = image.pixels[i];
        const std::uint32_t a = p >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const std::uint32_t c = (p >> shift) & 0xFF;
            // Over white, each channel gains 255 minus alpha: black at alpha 128 becomes 127, and
            // an empty pixel becomes 255. The cap keeps a channel larger than its alpha from
            // carrying into the next one.
            out |= std::min<std::uint32_t>(255, c + (255 - a)) << shift;
        }
        pixels[i] = out;
    }
    const std::filesystem::path golden =
        std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "panels" / "tests" / "golden" / (name + ".png");
    np::ui::testing::ExpectGoldenPicture(pixels, image.width, image.height, golden, name);
}

}  // namespace np::viewer::panels::testing
