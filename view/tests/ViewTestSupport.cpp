/*
 * Builds and takes down the surroundings of a drawing-view test. The kit is initialised once per
 * program, while each test gets its own temporary folder, a headless display with a test clock, a
 * message loop and recording hosts. MakeView stacks window, panel and view; TearDown releases them
 * in reverse order while the hosts are still set.
 */
#include "view/tests/ViewTestSupport.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/DebugOutput.h"
#include "platform/win/Display.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace np::view::testing {

namespace {

class KitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
    }
};
// Registered during static initialisation, so the kit is up before the first test runs; the test
// framework owns and deletes the object.
const auto* const g_kit = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

OdDbDatabasePtr NewDrawing() {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    return services->createDatabase(true);
}

std::filesystem::path DrawingsFolder() {
    return std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
}

void RegisterFrameWindowClasses() {
    // A local static runs its initialiser on the first call alone, so later calls register nothing
    // again.
    static const bool registered = [] {
        RegisterViewRectWindows();
        return true;
    }();
    (void)registered;
}

void ViewTest::SetUp() {
    // Kept as a mutable string because mkdtemp writes the chosen name over the trailing X
    // characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "np-view-test-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    ::setenv("NP_RUNTIME_DIR", m_dir.c_str(), 1);
    ::setenv("HOME", m_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    td::UseTestClock(true);
    td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    td::SetSystemDpi(96);
    *GetDpiScale() = TDpiScale{};
    ASSERT_TRUE(CreateUIAsyncWindow());
    // The program's loop, whose filters see the messages first (popups, modal windows).
    m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
    SetKitDebugLogOn(true);
    np::SetDebugOutputSink(np::DebugSink::File, (m_dir / "debug.log").string());
    SetCadViewWindowHost(&m_windows);
    SetCadDocBackupHost(&m_backup);
}

void ViewTest::TearDown() {
    if (m_view) {
        // Closed while the window and hosts still exist, since closing may call on them.
        m_view->CloseDrawing();
    }
    m_view = nullptr;
    m_root = nullptr;
    if (m_host && m_host->m_hWnd) {
        ::DestroyWindow(m_host->m_hWnd);
    }
    m_host = nullptr;
    td::PumpUntilIdle();
    ClearUIAsyncTasks(true);
    if (m_loopAdded) {
        GetUiModule().RemoveMessageLoop();
    }
    SetCadViewWindowHost(nullptr);
    SetCadDocBackupHost(nullptr);
    // The log lies inside m_dir, so logging stops before the folder is removed.
    np::SetDebugOutputSink(np::DebugSink::None);
    SetKitDebugLogOn(false);
    *GetDpiScale() = TDpiScale{};
    std::error_code ec;
    // The error_code form does not throw, so a failed removal does not fail the test.
    std::filesystem::remove_all(m_dir, ec);
}

void ViewTest::MakeView(int width, int height, bool layOut) {
    m_host = XPtr<HostWindow>(new HostWindow());
    RECT r{100, 100, 100 + width, 100 + height};
    ASSERT_NE(m_host->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE), nullptr);
    m_root = XPtr<CXDockPanel>(new CXDockPanel());
    m_host->SetRootFrame(m_root.p);
    m_view = XPtr<CCadView>(new CCadView());
    m_view->SetDockType(layOut ? kDockFill : kDockAbsolute2);
    m_root->AddChild(static_cast<CXFrame*>(m_view.p));
    // Without layout the view starts at 0 x 0 and is not docked to fill, so the Relayout below
    // leaves it unsized until LayOut is called.
    const SIZE size = layOut ? SIZE{width, height} : SIZE{0, 0};
    m_view->Create(nullptr, size, [this](int state) { m_events.push_back(state); });
    m_root->SetRect(RECT{0, 0, width, height}, false);
    m_root->Relayout();
    td::PumpUntilIdle();
}

void ViewTest::LayOut(int width, int height) {
    m_view->ResizeOverlays(SIZE{width, height});
    m_root->Relayout();
    td::PumpUntilIdle();
}

std::string ViewTest::LogText() const {
    std::ifstream in(m_dir / "debug.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace np::view::testing
