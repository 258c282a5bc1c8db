// The compare main window and the colour settings window on the headless display, over a real
// comparison of the generated revision pair: the colours a fresh settings file gets, the check boxes and
// the correction button, the placement kept in the settings, the colour choices and their swatches, and
// closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/CompareColorSettings.h"
#include "app/ConverterConfigMgrs.h"
#include "app/QZGpBitmap.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellBox.h"
#include "compare/PCPColorSettingWnd.h"
#include "compare/PCPMainFrame.h"
#include "compare/tests/CompareRenderTestSupport.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kithost/ODAContext.h"
#include "platform/core/FileSystem.h"
#include "platform/win/ColorDialog.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WindowImpl.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CursorManager.h"

namespace {

namespace td = np::win::test;
namespace fs = std::filesystem;

// Drives the real compare window on a display without a screen: tests show it over two generated
// DXF files, pump messages until the workers deliver a picture, then call its handlers directly or
// send it messages. Settings, colour cache, scale and main frame are shared by the whole process,
// so SetUp puts them into a known state and TearDown takes the frame down again. A hook on the
// viewer logs its calls into a vector, from which the tests read what was rendered. Modal windows
// block their caller, so callbacks and scripted colour answers are queued before the call that
// opens them.
class CompareWindowTest : public ::testing::Test {
protected:
    // Runs once per suite, not per test. CompareLoadingPicture inherits it, so for that suite it
    // runs again and replaces s_folder with drawings written anew.
    static void SetUpTestSuite() {
        s_folder = np::test::ScratchFolder("np-compare-window-");
        cmp_test::StartKit();
        for (const char* name : {"compare_a", "compare_b"}) {
            ASSERT_TRUE(odWriteTitleBlockVariant(name, s_folder, true)) << name;
        }
    }
    void SetUp() override {
        // The counter goes up before each use, giving home-1, home-2 and so on, so no test finds
        // settings saved by an earlier one. The environment must point there before the settings
        // are loaded further down.
        const fs::path home = s_folder / ("home-" + std::to_string(++s_run));
        fs::create_directories(home / "config");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("NP_RUNTIME_DIR", home.c_str(), 1);
        td::UseHeadless();
        td::UseTestClock(false);
        // The work area is 40 pixels shorter than the monitor, as with a task bar. The centring
        // test relies on this difference.
        td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
        td::SetSystemDpi(96);
        *GetDpiScale() = TDpiScale{};
        GetSkinFileManager()->Source().Open(std::wstring(NP_COMPARE_SKIN_W));
        cmp_test::StartKit();
        RegisterCompareWindowClasses();
        CPCPConfigMgr::GetInstance()->Load();
        // Loading the settings does not refresh the colour getters, which keep their own cached
        // values. Without the reset a colour from the previous test would live on.
        ResetCompareColorCaches();
        // Answers are taken in the order they were pushed, so one left over would go to this
        // test's first dialog.
        np::win::ClearScriptedColorDialogAnswers();
        // The lambda holds this fixture object, which lives for one test, while the hook stays set
        // until it is replaced. TearDown therefore has to remove it.
        CPCPCompareViewer::SetRenderCallHookForTest([this](const TViewerRenderCall& call) { calls.push_back(call); });
    }
    // The order matters: the hook goes first, then the comparison stops, the frame is destroyed,
    // and the workers are waited for. Pending UI tasks are cleared only after that, when the
    // workers can no longer add one that would run in the next test.
    void TearDown() override {
        CPCPCompareViewer::SetRenderCallHookForTest(nullptr);
        // Peeks because some tests never open the window, and there is then nothing to destroy.
        if (CPCPMainFrame* frame = CPCPMainFrame::PeekInstance()) {
            if (frame->GetViewer()) {
                frame->GetViewer()->StopCompare();
            }
            CPCPMainFrame::DestroyInstance();
        }
        CPCPCadRender::WaitForWorkersToEnd(20000);
        ClearUIAsyncTasks(true);
        *GetDpiScale() = TDpiScale{};
        td::SetSystemDpi(96);
    }
    // The src paths are what the window names to the user and the real paths are the files read.
    // They are equal here; tests change one or the other on their own fresh copy.
    static std::shared_ptr<TCadCompareParam> Pair() {
        auto param = std::make_shared<TCadCompareParam>();
        param->srcCadFile1 = param->realCadFile1 = (s_folder / "compare_a.dxf").wstring();
        param->srcCadFile2 = param->realCadFile2 = (s_folder / "compare_b.dxf").wstring();
        return param;
    }
    // Shows the window and waits for the first combined picture.
    CPCPMainFrame* ShowCompared() {
        ShowCompareMainFrame(Pair());
        CPCPMainFrame* frame = CPCPMainFrame::PeekInstance();
        // ASSERT macros cannot be used in a function that returns a value, so failures are
        // recorded with EXPECT and do not end the test here.
        EXPECT_TRUE(frame && frame->m_hWnd);
        EXPECT_TRUE(td::PumpUntil([&] { return frame->GetViewer() && frame->GetViewer()->GetPicture(); }, 60000));
        return frame;
    }
    // Counts of the colours in the picture the viewer shows.
    static std::map<std::uint32_t, int> Colours(CPCPMainFrame* frame) {
        std::map<std::uint32_t, int> counts;
        Gdiplus::Bitmap* bitmap = frame->GetViewer()->GetPicture()->GetBitmap();
        if (!bitmap) {
            return counts;
        }
        // Looks at every second pixel both ways, about a quarter of the picture. The thresholds in
        // the tests count these samples, and a one pixel wide vertical line at an odd x is missed
        // altogether.
        for (UINT y = 0; y < bitmap->GetHeight(); y += 2) {
            for (UINT x = 0; x < bitmap->GetWidth(); x += 2) {
                Gdiplus::Color c;
                bitmap->GetPixel(int(x), int(y), &c);
                // The mask drops the alpha byte, so opaque yellow 0xFFFFFF00 is counted under
                // 0xFFFF00.
                ++counts[c.GetValue() & 0xFFFFFF];
            }
        }
        return counts;
    }
    // The log holds other operations too, such as Resize, so its size alone does not tell the
    // number of renders. Tests clear the log to start a new count.
    size_t Renders() const {
        size_t n = 0;
        for (const TViewerRenderCall& c : calls) {
            n += c.op == "Render";
        }
        return n;
    }

    static inline fs::path s_folder;
    static inline int s_run = 0;
    std::vector<TViewerRenderCall> calls;
};

TEST_F(CompareWindowTest, AFreshSettingsFileDrawsYellowRedAndGreyAndThenHoldsThem) {
    CPCPMainFrame* frame = ShowCompared();
    ASSERT_TRUE(frame->GetViewer()->GetPicture());
    const auto colours = Colours(frame);
    // 0xRRGGBB as the bitmap reads: drawing 1 yellow, drawing 2 red, both grey.
    EXPECT_GT(colours.count(0xFFFF00) ? colours.at(0xFFFF00) : 0, 5);
    EXPECT_GT(colours.count(0xFF0000) ? colours.at(0xFF0000) : 0, 5);
    EXPECT_GT(colours.count(0x808080) ? colours.at(0x808080) : 0, 500);
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    config->Load();
    // Settings and swatches keep red in the lowest byte, the reverse of the bitmap. 65535 is
    // 0x00FFFF, red and green full, which is the yellow read above as 0xFFFF00; 255 is red, and
    // 8421504 is 0x808080.
    EXPECT_EQ(config->cad1color, 65535);
    EXPECT_EQ(config->cad2color, 255);
    EXPECT_EQ(config->samecolor, 8421504);
    EXPECT_TRUE(::IsZoomed(frame->m_hWnd));  // "maxmainwnd" defaults to 1
    EXPECT_EQ(SwatchColorOf(dynamic_cast<CXButton*>(frame->GetElement(L"btnCad1Color"))), 0x00FFFF);
    EXPECT_EQ(SwatchColorOf(dynamic_cast<CXButton*>(frame->GetElement(L"btnCad2Color"))), 0x0000FF);
    EXPECT_TRUE(frame->GetElement(L"dpTool")->IsEnabled());
    EXPECT_FALSE(frame->GetElement(L"dpLoading")->IsVisible());
}

TEST_F(CompareWindowTest, AStoredTopByteIsCleared) {
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    // Only the low three bytes are a colour: 0x7F112233 becomes 0x112233. The -1 below is not cut
    // down to white, 0xFFFFFF, but gives the default instead.
    config->cad1color = static_cast<int>(0x7F112233);
    config->cad2color = -1;
    config->Save();
    config->Load();
    ResetCompareColorCaches();
    EXPECT_EQ(GetCad1ColorSetting(), 0x112233u);
    EXPECT_EQ(GetCad2ColorSetting(), kDefaultCad2Color);
    config->cad1color = 0x445566;  // the cache holds until it is stored anew
    EXPECT_EQ(GetCad1ColorSetting(), 0x112233u);
    SetCad1ColorSetting(0x000000);  // black is a colour like any other
    // Reading the file back shows that the setter stored the colour as well as caching it. The
    // 0x445566 put into the object above is gone.
    config->Load();
    EXPECT_EQ(config->cad1color, 0);
    EXPECT_EQ(GetCad1ColorSetting(), 0u);
}

TEST_F(CompareWindowTest, TheDialogOpensBelowTheButtonOnTheCurrentColour) {
    for (int percent : {100, 150}) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        // The offsets grow with the scale while the button's rectangle is taken as given: at 100 %
        // the point is (94, 80), at 150 % it is (91, 81).
        const POINT p = ColorDialogPointBelow(RECT{100, 50, 128, 78});
        EXPECT_EQ(p.x, 100 - 6 * percent / 100);
        EXPECT_EQ(p.y, 78 + 2 * percent / 100);
    }
    np::win::PushScriptedColorDialogAnswer({true, 0x00AABB});
    np::win::PushScriptedColorDialogAnswer({false, 0});
    auto chosen = PickColorAt(nullptr, POINT{10, 10}, 0x123456);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, 0x00AABBu);
    // The second scripted answer is a cancel, which comes back as a null pointer, so that no
    // colour value has to stand for "nothing chosen".
    EXPECT_EQ(PickColorAt(nullptr, POINT{10, 10}, 0x123456), nullptr);
    const auto asked = np::win::TakeAnsweredColorDialogRequests();
    ASSERT_EQ(asked.size(), 2u);
    // The dialog starts on white; the current colour is offered as the first custom colour, and
    // the second stays empty.
    EXPECT_EQ(asked[0].initial, 0xFFFFFFu);
    EXPECT_EQ(asked[0].flags, 0x113u);
    EXPECT_EQ(asked[0].custom[0], 0x123456u);
    EXPECT_EQ(asked[0].custom[1], 0u);
}

TEST_F(CompareWindowTest, CheckBoxesAndTheCorrectionButton) {
    CPCPMainFrame* frame = ShowCompared();
    auto* ck1 = dynamic_cast<CXCheckBox*>(frame->GetElement(L"ckCadFile1"));
    auto* ck2 = dynamic_cast<CXCheckBox*>(frame->GetElement(L"ckCadFile2"));
    ASSERT_TRUE(ck1 && ck2);
    // Drops the calls made for the first picture, so that the indices below start at the check box
    // change.
    calls.clear();
    ck1->CheckValue = kUnchecked;
    // The handler gets only the drawing's number and reads the state from the box, so the value
    // has to be set before the call.
    frame->OnCheckChanged(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].flags, 1u);  // drawing 2 alone
    EXPECT_EQ(calls[1].flags, 0u);
    frame->OnCheckChanged(1);  // no change, no render
    EXPECT_EQ(calls.size(), 2u);
    ck1->CheckValue = kChecked;
    frame->OnCheckChanged(1);
    EXPECT_EQ(calls.back().flags, 0u);
    ck2->CheckValue = kUnchecked;
    frame->OnCheckChanged(2);
    // Correcting works on drawing 2, which has just been switched off. Starting it must therefore
    // turn the drawing on again, in the box as well as in the viewer.
    frame->OnCorrectBasePtClicked();
    EXPECT_EQ(ck2->CheckValue, kChecked);
    EXPECT_EQ(frame->GetViewer()->showCad2, 1);
    EXPECT_TRUE(frame->GetViewer()->IsCorrecting());
    EXPECT_FALSE(frame->GetElement(L"dpCadFileSwitch")->IsEnabled());
    ::SendMessageW(frame->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(frame->GetViewer()->IsCorrecting());
    EXPECT_TRUE(frame->GetElement(L"dpCadFileSwitch")->IsEnabled());
}

TEST_F(CompareWindowTest, ThePlacementIsKeptInTheSettings) {
    CPCPMainFrame* frame = ShowCompared();
    HWND hwnd = frame->m_hWnd;
    ASSERT_TRUE(::IsZoomed(hwnd));
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    ::ShowWindow(hwnd, SW_RESTORE);
    ::SetWindowPos(hwnd, nullptr, 40, 30, 900, 700, SWP_NOZORDER);
    // The new placement reaches the settings object only after messages have been pumped. Loading
    // at once would read the old values; after the wait, Load shows that the file has them too.
    ASSERT_TRUE(td::PumpUntil([&] { return config->mainwndwidth == 900; }, 5000));
    config->Load();
    EXPECT_EQ(config->maxmainwnd, 0);
    EXPECT_EQ(config->mainwndwidth, 900);
    EXPECT_EQ(config->mainwndheight, 700);
    ::ShowWindow(hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(td::PumpUntil([&] { return config->maxmainwnd == 1; }, 5000));
    config->Load();
    EXPECT_EQ(config->maxmainwnd, 1);
    EXPECT_EQ(config->mainwndwidth, 900);  // the restored size stays
    EXPECT_EQ(config->mainwndheight, 700);
    // The resize reaches renderer 1 once the size has settled.
    EXPECT_TRUE(td::PumpUntil([&] {
        for (const TViewerRenderCall& c : calls) {
            if (c.op == "Resize") {
                return true;
            }
        }
        return false;
    }, 5000));
}

TEST_F(CompareWindowTest, WithoutAStoredSizeTheSkinsSizeIsCentredAndAt150TheMinimumGrows) {
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    // Zero width and height stand for no stored size. The maximised flag has to be off as well,
    // since it defaults to 1 and the window would then fill the screen.
    config->maxmainwnd = 0;
    config->mainwndwidth = 0;
    config->mainwndheight = 0;
    config->Save();
    CPCPMainFrame* frame = ShowCompared();
    RECT r{};
    ::GetWindowRect(frame->m_hWnd, &r);
    const RECT skin = frame->GetInitialRect();
    EXPECT_EQ(r.right - r.left, skin.right - skin.left);
    EXPECT_EQ(r.left, (1920 - (skin.right - skin.left)) / 2);
    // Centred in the work area, hence 1040 and not the monitor's 1080.
    EXPECT_EQ(r.top, (1040 - (skin.bottom - skin.top)) / 2);
    for (int percent : {100, 150}) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        MINMAXINFO info{};
        ::SendMessageW(frame->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 700 * percent / 100);
        EXPECT_EQ(info.ptMinTrackSize.y, 400 * percent / 100);
    }
}

TEST_F(CompareWindowTest, TheSettingsWindowChangesColoursAtOnce) {
    CPCPMainFrame* frame = ShowCompared();
    auto* mainSwatch2 = dynamic_cast<CXButton*>(frame->GetElement(L"btnCad2Color"));
    size_t rendersAtDefaults = 0, rendersAfterRestore = 0, rendersAfterChoice = 0;
    // This body runs inside OnSetColorClicked further down, which returns only when the settings
    // window has closed. The counts are kept in locals outside and checked afterwards.
    CShellBox::OnNextModalRun([&](HWND hwnd) {
        auto* wnd = dynamic_cast<CPCPColorSettingWnd*>(
            static_cast<CXWindow*>(static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd))));
        ASSERT_NE(wnd, nullptr);
        // Button 3 is the colour of what both drawings share; 1 and 2 are the drawings' own.
        EXPECT_EQ(SwatchColorOf(wnd->GetColorButton(3)), 0x808080);
        calls.clear();
        wnd->OnRestoreDefaults();  // everything at its default: nothing at all
        rendersAtDefaults = Renders();
        np::win::PushScriptedColorDialogAnswer({true, 0x00FF00});
        wnd->OnColorButton(2);
        rendersAfterChoice = Renders();
        EXPECT_EQ(SwatchColorOf(wnd->GetColorButton(2)), 0x00FF00);
        np::win::PushScriptedColorDialogAnswer({false, 0});
        wnd->OnColorButton(1);  // cancelled: nothing changes
        // Cleared again so that the restore is counted apart from the choice of green before it.
        calls.clear();
        wnd->OnRestoreDefaults();
        rendersAfterRestore = Renders();
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    std::vector<long long> seenOnMain;
    frame->OnSetColorClicked();
    EXPECT_EQ(rendersAtDefaults, 0u);
    EXPECT_EQ(rendersAfterChoice, 2u);
    EXPECT_EQ(rendersAfterRestore, 2u);  // drawing 2 only went back
    // The main window's swatch has followed changes made in the other window, without being asked
    // to refresh here.
    EXPECT_EQ(SwatchColorOf(mainSwatch2), 0x0000FF);
    EXPECT_EQ(GetCad2ColorSetting(), kDefaultCad2Color);
    // A choice on the main window's own button.
    np::win::PushScriptedColorDialogAnswer({true, 0x00FF00});
    frame->OnCadColorClicked(2);
    EXPECT_EQ(SwatchColorOf(mainSwatch2), 0x00FF00);
    CPCPConfigMgr::GetInstance()->Load();
    EXPECT_EQ(CPCPConfigMgr::GetInstance()->cad2color, 0x00FF00);
}

TEST_F(CompareWindowTest, AFailingDrawingTwoNamesItsSourceAndDrawingOneNeverShowsAlone) {
    auto param = Pair();
    param->srcCadFile2 = L"/home/user/drawings/revision-b.dwg";
    // The file that is read does not exist, so loading fails, while the message must name the
    // source path. That path is only shown.
    param->realCadFile2 = (s_folder / "missing-copy.dwg").wstring();
    std::wstring title, text;
    CShellBox::OnNextModalRun([&](HWND hwnd) {
        auto* box = dynamic_cast<CNormalMsgBox*>(
            static_cast<CXWindow*>(static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd))));
        if (box) {
            title = dynamic_cast<CXStatic*>(box->StTitle.p)->GetText();
            text = dynamic_cast<CXStatic*>(box->StText.p)->GetText();
        }
        ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    ShowCompareMainFrame(param);
    CPCPMainFrame* frame = CPCPMainFrame::PeekInstance();
    ASSERT_TRUE(td::PumpUntil([&] { return !text.empty(); }, 60000));
    EXPECT_EQ(title, L"加载错误");
    EXPECT_EQ(text, L"加载[/home/user/drawings/revision-b.dwg]失败！");
    // The condition is never true, so this pumps for the full 1500 ms. Drawing 1 gets time to
    // finish loading, and still no picture may appear.
    td::PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(frame->GetViewer()->GetPicture(), nullptr);
    EXPECT_TRUE(frame->GetElement(L"dpLoading")->IsVisible());
    EXPECT_FALSE(frame->GetElement(L"dpTool")->IsEnabled());
}

TEST_F(CompareWindowTest, TwoCloseClicksEndTheLoopOnce) {
    CPCPMainFrame* frame = ShowCompared();
    frame->OnCloseClicked();
    frame->OnCloseClicked();
    ::SendMessageW(frame->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(frame->GetViewer()->HasRenderers());
    int quits = 0;
    MSG msg;
    // Empties the queue and counts the quit messages. The others are dispatched, since handling
    // one of them could post a further quit that has to be counted too.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        quits += msg.message == WM_QUIT;
        if (msg.message != WM_QUIT) {
            ::DispatchMessageW(&msg);
        }
    }
    EXPECT_EQ(quits, 1);
}

// A class of its own because TEST_P needs the parameter interface, which the plain tests do
// without.
class CompareLoadingPicture : public CompareWindowTest, public ::testing::WithParamInterface<int> {};

// The window as it first shows, loading both drawings, at 100 % and 150 %: the loaders are held at the
// kit's lock (taken here, on the UI thread, which the lock admits again), so the picture is always the
// loading state. The names shown are the sources' paths, fixed here; the files read are the pair's.
TEST_P(CompareLoadingPicture, WhileLoading) {
    const int percent = GetParam();
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    // Gives 96 or 144. It is set before the window is created, so the window is laid out at this
    // scale from the start.
    td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
    auto param = Pair();
    param->srcCadFile1 = L"/home/user/图纸/一层平面图.dwg";
    param->srcCadFile2 = L"/home/user/图纸/一层平面图-修改.dwg";
    CPCPMainFrame* frame = nullptr;
    {
        // The lock must be let go at the end of this block, or the loaders could never finish and
        // the wait after it would run out.
        std::lock_guard<std::recursive_mutex> hold(CODAContext::GetInstance()->m_kitLock);
        ShowCompareMainFrame(param);
        frame = CPCPMainFrame::PeekInstance();
        ASSERT_TRUE(frame && frame->m_hWnd);
        ASSERT_TRUE(td::PumpUntil([&] { return frame->GetElement(L"dpLoading")->IsVisible(); }, 20000));
        td::PumpUntilIdle();
        // Pending layouts are carried out between two rounds of pumping, so that the repaints they
        // cause are done before the picture is compared.
        frame->FlushPendingLayouts();
        td::PumpUntilIdle();
        EXPECT_EQ(frame->GetViewer()->GetPicture(), nullptr);
        // The turning loading mark is a few hundred pixels of the window: within the tolerance.
        np::ui::testing::ExpectWindowGoldenPicture(
            frame->m_hWnd,
            fs::path(NP_SOURCE_DIR) / "compare" / "tests" / "golden" / ("compare-loading-" + std::to_string(percent) + ".png"),
            "compare-loading-" + std::to_string(percent));
    }
    // Let go, the comparison finishes as ever.
    EXPECT_TRUE(td::PumpUntil([&] { return frame->GetViewer()->GetPicture() != nullptr; }, 60000));
}

// A further scale needs its own golden picture, named after the percentage, such as
// compare-loading-150.png.
INSTANTIATE_TEST_SUITE_P(Scales, CompareLoadingPicture, ::testing::Values(100, 150));

// The window correcting the base point at 150 %: drawing 2 alone, in its colour, the switches disabled
// (the desktop try keeps the same state at 100 %).
TEST_F(CompareWindowTest, CorrectingLooksAsKeptAt150) {
    *GetDpiScale() = TDpiScale{150, true};
    td::SetSystemDpi(144);
    auto param = Pair();
    param->srcCadFile1 = L"/home/user/图纸/一层平面图.dwg";
    param->srcCadFile2 = L"/home/user/图纸/一层平面图-修改.dwg";
    ShowCompareMainFrame(param);
    CPCPMainFrame* frame = CPCPMainFrame::PeekInstance();
    ASSERT_TRUE(frame && frame->m_hWnd);
    ASSERT_TRUE(td::PumpUntil([&] { return frame->GetViewer() && frame->GetViewer()->GetPicture(); }, 60000));
    // Kept only to compare addresses: the wait below ends when the viewer shows another bitmap
    // object, which is the correction's own picture.
    const CQZGpBitmap* compared = frame->GetViewer()->GetPicture();
    frame->OnCorrectBasePtClicked();
    ASSERT_TRUE(frame->GetViewer()->IsCorrecting());
    ASSERT_TRUE(td::PumpUntil([&] { return frame->GetViewer()->GetPicture() != compared; }, 60000));
    td::PumpUntilIdle();
    frame->FlushPendingLayouts();
    td::PumpUntilIdle();
    np::ui::testing::ExpectWindowGoldenPicture(
        frame->m_hWnd, fs::path(NP_SOURCE_DIR) / "compare" / "tests" / "golden" / "compare-correcting-150.png",
        "compare-correcting-150");
}

}  // namespace
