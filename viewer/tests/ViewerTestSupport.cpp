/*
 * Runs the viewer's real windows inside one test process, on a headless display and in a temporary
 * folder made for each test. SetUp points the environment at that folder before the display, skin,
 * kit and hosts start, and TearDown takes the windows, tasks, loop and folder away again, while
 * the kit's registrations stay for the whole process. A test calls ShowMainWindow before
 * OpenAndWait, which only looks for a main window that exists. The box helpers arm a hook, so they
 * are called before the action that opens the box.
 */
#include "viewer/tests/ViewerTestSupport.h"

#include <stdlib.h>
#include <filesystem>
#include <fstream>

#include "app/CadFileMge.h"
#include "app/windows/ShellBox.h"
#include "app/windows/ShellWindows.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/win/Display.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "view/CadDocHosts.h"
#include "view/CadView.h"
#include "viewer/docframe/DocTab.h"
#include "viewer/docframe/NormalProgressWnd.h"
#include "viewer/mainframe/ViewProject.h"

namespace np::viewer::testing {

namespace {

void InitKitOnce() {
    // SetUp runs for each test, but these registrations are made once per process and TearDown
    // does not undo them. The flag is set before the calls, so a second entry never repeats them.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CQZDatabaseReactor::rxInit();
    CQZObjectRactor::rxInit();
    CCadFontMge::GetInstance().Init();
    RegisterCadViewElementClass();
}

}  // namespace

void ViewerTest::SetUp() {
    // mkdtemp writes the final name over the six X's, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "np-viewer-test-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    ::setenv("NP_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    ::setenv("NP_REGISTRY_DIR", (m_dir / "registry").c_str(), 1);
    std::filesystem::create_directories(m_dir / "run");
    // Documents of the test's own: drawings the viewer places there (restored backups, new drawings)
    // must not meet files an earlier run left in the real folder.
    std::filesystem::create_directories(m_dir / "config");
    std::filesystem::create_directories(m_dir / "Documents");
    std::ofstream(m_dir / "config" / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << (m_dir / "Documents").string() << "\"\n";
    // A failed assertion leaves SetUp at once. The test body is then skipped but TearDown still
    // runs, which is why m_loopAdded records how far this got.
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    td::UseTestClock(true);
    td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    td::SetSystemDpi(96);
    *GetDpiScale() = TDpiScale{};
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWER_SKIN_W));
    ASSERT_TRUE(CreateUIAsyncWindow());
    m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
    RegisterShellWindows();
    InitKitOnce();
    InstallViewerHosts();
}

void ViewerTest::SetScale(int percent) {
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    // 96 is the DPI of 100 percent: 150 gives 144, and 110 gives 105 because the division drops
    // the fraction. The skin is opened again afterwards, in the same order as in SetUp.
    td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWER_SKIN_W));
}

void ViewerTest::TearDown() {
    CPVMainFrame::DestroyInstance();
    // The home page made the program's record store in this test's data folder, which goes below.
    CCadFileMge::DestroyInstance();
    // A test whose main window decided to quit leaves WM_QUIT behind; the next test's modal loops would
    // end on it.
    MSG quit;
    // Each call removes one message at most, hence the loop. The filter leaves other messages to
    // the pump below.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    td::PumpUntilIdle();
    ClearUIAsyncTasks(true);
    InstallCadDocHosts({});
    std::vector<HWND> all;
    // Handles are gathered first and destroyed afterwards, so the set of windows does not change
    // while it is being walked. The callback captures nothing, so the list travels in LPARAM.
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) {
        // The UI task window is spared because tasks are still pumped and cleared below.
        if (h != np::ui::test::UIAsyncWindow()) {
            DestroyWindow(h);
        }
    }
    td::PumpUntilIdle();
    ClearUIAsyncTasks(true);
    // m_loop dies with the fixture, so it must not stay registered with the module.
    if (m_loopAdded) {
        GetUiModule().RemoveMessageLoop();
    }
    *GetDpiScale() = TDpiScale{};
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

CPVMainFrame* ViewerTest::ShowMainWindow() {
    CPVMainFrame* frame = CPVMainFrame::GetInstance();
    frame->ShowMainFrame(std::make_shared<TProjectCmdLine>());
    td::PumpUntilIdle();
    return frame;
}

CCadDoc* ViewerTest::OpenAndWait(const std::wstring& path) {
    CPVMainFrame* frame = CPVMainFrame::PeekInstance();
    // Null also comes back when the call did not add exactly one tab, or when the document is gone
    // after the wait.
    if (!frame || !frame->GetDocFrame()) {
        return nullptr;
    }
    const size_t before = frame->GetDocFrame()->GetTabs().size();
    frame->OpenFiles({path}, L"");
    if (frame->GetDocFrame()->GetTabs().size() != before + 1) {
        return nullptr;
    }
    // The key is kept instead of a pointer, because the document may go away while messages are
    // pumped; it is looked up anew each time. The wait is bounded, so a slow document can come
    // back not yet loaded.
    const std::uint64_t id = frame->GetDocFrame()->GetTabs().back()->GetDocumentKey();
    td::PumpUntil(
        [&] {
            CCadDoc* doc = frame->GetDocFrame()->FindDocument(id);
            return !doc || doc->IsLoaded();
        },
        20000);
    td::PumpUntilIdle();
    return frame->GetDocFrame()->FindDocument(id);
}

std::filesystem::path ViewerTest::Sample() const {
    return std::filesystem::path(NP_SAMPLES_DIR) / "office_plan.dwg";
}

std::filesystem::path ViewerTest::CopyOfSample(const std::string& name) const {
    const std::filesystem::path copy = m_dir / name;
    std::filesystem::copy_file(Sample(), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

CXFrame* FindElement(HWND hwnd, const wchar_t* name) {
    // None of these casts checks the type, so a window object found here has to be a CXWindow.
    auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
    CXWindow* window = base ? static_cast<CXWindow*>(base) : nullptr;
    CXFrame* root = window ? window->GetRootFrame() : nullptr;
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

void ClickFrame(HWND hwnd, CXFrame* frame) {
    // A null frame gives an empty rectangle, so the click still happens, at the client area's top
    // left corner.
    const RECT r = frame ? frame->GetHostRect() : RECT{};
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &p);
    td::Click(p.x, p.y);
}

void CancelNextBox() {
    // Posted, not sent: the hook returns first and the box's own loop then handles the command.
    CShellBox::OnNextModalRun([](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void ClickInNextBox(const wchar_t* button) {
    // The hook runs after this function has returned, so it carries its own copy of the name.
    std::wstring name = button;
    CShellBox::OnNextModalRun([name](HWND box) {
        // The button's own click: a box whose layout is still pending would take a click at a point.
        if (auto* button = dynamic_cast<CXButton*>(FindElement(box, name.c_str()))) {
            button->OnClick();
        } else {
            // With no such button the box is closed instead, so the test does not hang in the
            // modal loop.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    });
}

}  // namespace np::viewer::testing
