/*
 * Runs the viewer's whole work mode through RunViewProject and checks the order of its steps, what
 * is alive while it runs and what is gone once it returns. A hook set with SetViewProjectLoop
 * takes the place of the message loop, so a test's lambda acts between start and shutdown, notes
 * handles and flags in the test's locals, and returns to let shutdown begin. The checks after
 * RunViewProject then compare those notes with the state left behind. The fixture first takes
 * three classes out of the registry, because the run registers them itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CadFileMge.h"
#include "app/ProjectBase.h"
#include "app/StringHelpers.h"
#include "app/windows/OperateHintBox.h"
#include "kit/runtime/OdError.h"
#include "kithost/QZDbHostAppServices.h"
#include "online/CrashHelper.h"
#include "platform/core/ChildProcess.h"
#include "ui/services/UITask.h"
#include "view/CursorManager.h"
#include "viewer/mainframe/ViewProject.h"
#include "viewer/panels/toolcfg/CloudLineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLTLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawSingleLineCfgWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

// The least project that RunViewProject can be given: Run does nothing and returns 0, so what the
// tests observe comes from the work mode and the loop hook.
class TestProject : public CProjectBase {
public:
    TestProject() : CProjectBase(L"", L"", L"") {}
    int Run(const std::wstring&, int) override { return 0; }
};

// Wraps ViewerTest so that each test starts with three classes unregistered and ends with them
// registered again, which is the state the base fixture left and gets back in its own TearDown.
class ViewProjectTest : public ViewerTest {
protected:
    void SetUp() override {
        // The base must go first: it leaves the classes registered, and the calls below remove
        // them.
        ViewerTest::SetUp();
        // The fixture keeps the program's classes registered; the work mode registers them itself.
        CQZObjectRactor::rxUninit();
        CQZDatabaseReactor::rxUninit();
        // Last out of the three because the work mode registers it first; the removals here follow
        // the reverse of the start order, as the shutdown does.
        CQZDbHostAppServices::rxUninit();
    }
    void TearDown() override {
        // Both hooks hold lambdas that capture a test's locals by reference, and those locals are
        // gone by now, so the hooks are cleared before anything else runs.
        SetViewProjectLoop(nullptr);
        SetViewStartFailureBox(nullptr);
        for (auto reg :
             {&CQZDbHostAppServices::rxInit, &CQZDatabaseReactor::rxInit, &CQZObjectRactor::rxInit}) {
            // Each registration has its own try, so a class that a failed test left registered
            // raises its OdError without keeping the remaining ones from being registered.
            try {
                reg();
            } catch (const OdError&) {
            }
        }
        ViewerTest::TearDown();
    }
};

TEST_F(ViewProjectTest, StartAndShutDownRunInTheirOrder) {
    // While the viewer runs its cursors are loaded and a crash writes a dump and starts the report;
    // after the loop no crash report starts, and the cursors go last.
    GetCrashHelper().SetWriteDumpFlag(true);
    // Both crash flags are turned on before the run, so that finding them off afterwards shows
    // that the shutdown turned them off.
    GetCrashHelper().SetLaunchFlag(true);
    // These are sampled inside the loop because the same queries give the opposite answer once the
    // run has returned.
    bool cursorsWhileRunning = false, dumpsWhileRunning = false, reportsWhileRunning = false;
    SetViewProjectLoop([&] {
        td::PumpUntilIdle();
        cursorsWhileRunning = CCursorManager::GetInstance()->loaded != 0;
        dumpsWhileRunning = GetCrashHelper().WritesDumpOnCrash();
        reportsWhileRunning = GetCrashHelper().StartsReportAfterDump();
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), 0);
    // The unregister entries mirror the register entries exactly: RegisterMeasureClasses is
    // registered last and leaves first, CQZDbHostAppServices is registered first and leaves last.
    // The kit opens before the first registration and closes after the last removal, and the
    // cursors enclose both. A class added to the start needs an entry at the mirrored place in
    // both halves.
    const std::vector<std::wstring> expected = {L"tooltips",
                                                L"viewer settings",
                                                L"compare settings",
                                                L"cursors",
                                                L"kit",
                                                L"record services",
                                                L"register CQZDbHostAppServices",
                                                L"register CQZGiContextForDbDatabase",
                                                L"register CCPContextForDbDatabase",
                                                L"register CQZDatabaseReactor",
                                                L"register CQZObjectRactor",
                                                L"register CC2IContextForDbDatabase",
                                                L"register CQZBackgroundGrip",
                                                L"register RegisterDraggerBaseClasses",
                                                L"register RegisterViewToolClasses",
                                                L"register RegisterEntityOperationClasses",
                                                L"register RegisterMeasureClasses",
                                                L"thumbnail worker",
                                                L"backups",
                                                L"main window",
                                                L"message loop",
                                                L"hide main window",
                                                L"floating windows closed",
                                                L"stop backups",
                                                L"purge T3 records",
                                                L"clear compare pairs",
                                                L"crash reports off",
                                                L"instance mutex closed",
                                                L"main window destroyed",
                                                L"thumbnail worker stopped",
                                                L"backup manager destroyed",
                                                L"record store closed",
                                                L"unregister RegisterMeasureClasses",
                                                L"unregister RegisterEntityOperationClasses",
                                                L"unregister RegisterViewToolClasses",
                                                L"unregister RegisterDraggerBaseClasses",
                                                L"unregister CQZBackgroundGrip",
                                                L"unregister CC2IContextForDbDatabase",
                                                L"unregister CQZObjectRactor",
                                                L"unregister CQZDatabaseReactor",
                                                L"unregister CCPContextForDbDatabase",
                                                L"unregister CQZGiContextForDbDatabase",
                                                L"unregister CQZDbHostAppServices",
                                                L"kit closed",
                                                L"cursors released"};
    // The vectors must match in length as well as order, so an extra, missing or moved step fails
    // here.
    EXPECT_EQ(ViewProjectTrace(), expected);
    EXPECT_EQ(CPVMainFrame::PeekInstance(), nullptr);
    EXPECT_TRUE(cursorsWhileRunning);
    EXPECT_TRUE(dumpsWhileRunning);
    EXPECT_TRUE(reportsWhileRunning);
    EXPECT_EQ(CCursorManager::GetInstance()->loaded, 0);
    EXPECT_FALSE(GetCrashHelper().WritesDumpOnCrash());
    EXPECT_FALSE(GetCrashHelper().StartsReportAfterDump());
}

// A hint still showing when the viewer ends (a "saved" hint, Alt+F4 at once) goes with the windows,
// not at the process's exit after the window system.
TEST_F(ViewProjectTest, AHintStillShowingAtTheEndGoesWithTheWindows) {
    // Stays null if no hint ever appears, which the ASSERT after the run tells apart from a hint
    // that was shown and destroyed.
    HWND hint = nullptr;
    SetViewProjectLoop([&] {
        CPVMainFrame* frame = CPVMainFrame::PeekInstance();
        COperateHintBox::Show(frame ? frame->m_hWnd : nullptr, L"保存成功", PackHintPoint(200, 200), 0);
        if (COperateHintBox* box = COperateHintBox::Current()) {
            // Only the window handle is kept, since the box itself is expected to be gone after
            // the run, while IsWindow can still be asked about a handle.
            hint = box->m_hWnd;
        }
        td::PumpUntilIdle();
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), 0);
    // Needed before the IsWindow check: IsWindow(nullptr) is also false, so without it the test
    // would pass with no hint shown at all.
    ASSERT_NE(hint, nullptr) << "the hint was shown";
    EXPECT_EQ(COperateHintBox::Current(), nullptr);
    EXPECT_FALSE(::IsWindow(hint)) << "the hint's window is gone before the exit";
}

// Tool settings windows still open when the loop ends (their tools never ended) go before the exit too.
TEST_F(ViewProjectTest, ToolSettingsWindowsStillOpenAtTheEndGoWithTheWindows) {
    std::vector<HWND> shown;
    SetViewProjectLoop([&] {
        CPVMainFrame* frame = CPVMainFrame::PeekInstance();
        HWND host = frame ? frame->m_hWnd : nullptr;
        // The braced list is evaluated in full before the first pass, so all three windows are
        // open together. The casts give its elements one type, which the range-for needs to deduce
        // the list.
        for (CXWindow* window :
             {static_cast<CXWindow*>(CCloudLineCfgWnd::Show(host, nullptr, nullptr, nullptr, 40, nullptr, 1)),
              static_cast<CXWindow*>(CDrawSingleLineCfgWnd::Show(host, nullptr, nullptr, nullptr, 40, nullptr,
                                                                 nullptr, L"直线")),
              static_cast<CXWindow*>(
                  CDrawLTLeaderDimCfgWnd::Show(host, nullptr, nullptr, nullptr, 40, nullptr, nullptr))}) {
            // A Show that returns null adds no handle, so the count of three checked after the run
            // catches it.
            if (window) {
                shown.push_back(window->m_hWnd);
            }
        }
        td::PumpUntilIdle();
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), 0);
    ASSERT_EQ(shown.size(), 3u) << "the three windows were shown";
    EXPECT_EQ(CCloudLineCfgWnd::Current(), nullptr);
    EXPECT_EQ(CDrawSingleLineCfgWnd::Current(), nullptr);
    EXPECT_EQ(CDrawLTLeaderDimCfgWnd::Current(), nullptr);
    for (HWND window : shown) {
        EXPECT_FALSE(::IsWindow(window)) << "a settings window is gone before the exit";
    }
}

// The viewer makes the record store at its start and closes it at its end; on the way out the
// converted drawings whose records are past their 31 days go, and those still fresh stay.
TEST_F(ViewProjectTest, TheRecordStoreLivesForTheRunAndOldConvertedDrawingsGoAtExit) {
    namespace fs = std::filesystem;
    const fs::path oldSource = m_dir / "old.dwg", freshSource = m_dir / "fresh.dwg";
    const fs::path oldT3 = m_dir / "old.t3", freshT3 = m_dir / "fresh.t3";
    // Each temporary stream closes at the end of its statement, so the four files are complete on
    // disk before the viewer starts.
    std::ofstream(oldSource) << "old drawing";
    std::ofstream(freshSource) << "fresh drawing";
    std::ofstream(oldT3) << "t3";
    std::ofstream(freshT3) << "t3";
    bool storeDuringRun = false;
    SetViewProjectLoop([&] {
        CCadFileMge* store = CCadFileMge::Existing();
        // Noted during the run because Existing() is expected to return null afterwards; the null
        // check below also keeps a missing store from crashing the loop, leaving the failure to
        // the EXPECT.
        storeDuringRun = store != nullptr;
        if (store) {
            store->AddT3Record(Utf8ToWide(oldSource.string()), Utf8ToWide(oldT3.string()));
            store->AddT3Record(Utf8ToWide(freshSource.string()), Utf8ToWide(freshT3.string()));
            // One day past the record's life, written as another program would.
            const std::string sql =
                "UPDATE rec SET timestamp = timestamp - 2678400001 WHERE file = '" + oldT3.string() + "';";
            // The update takes 2678400001 from the timestamp: 31 days of 86400000 milliseconds
            // make 2678400000, and one more puts the record past the limit. The WHERE clause
            // matches oldT3 alone, so the fresh record keeps its time. If the tool could not run,
            // the old record would still be fresh and the check that oldT3 is gone would fail.
            RunProgram({"/usr/bin/sqlite3", store->T3DbPath(), sql});
        }
        td::PumpUntilIdle();
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), 0);
    EXPECT_TRUE(storeDuringRun);
    EXPECT_EQ(CCadFileMge::Existing(), nullptr);
    // The pair proves both sides of the limit: a purge that removed nothing fails here, and one
    // that removed everything fails on freshT3. The purge comes after the loop and before the
    // record store closes, so the aged timestamp is in place when it looks.
    EXPECT_FALSE(fs::exists(oldT3));
    EXPECT_TRUE(fs::exists(freshT3));
}

// Registers one class ahead of the run so that the start meets it a second time. In the start
// order CQZDbHostAppServices and the two context classes come before CQZDatabaseReactor, so the
// failure falls midway, with some classes already registered that have to be taken back.
TEST_F(ViewProjectTest, ADuplicateRegistrationEndsTheStartWithABoxAndAFailureCode) {
    CQZDatabaseReactor::rxInit();
    std::wstring boxText;
    // The hook receives the text in place of a real box, so the test can check that a message was
    // given without waiting for someone to close it.
    SetViewStartFailureBox([&](const std::wstring& text) { boxText = text; });
    // Must still be false after the run, which shows that a failed start returns before it reaches
    // the message loop.
    bool loopRan = false;
    SetViewProjectLoop([&] {
        loopRan = true;
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), kWorkModeStartFailed);
    EXPECT_FALSE(boxText.empty());
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(CPVMainFrame::PeekInstance(), nullptr);
    // The classes registered before the failing one are gone again: a new start can register them.
    EXPECT_NO_THROW(CQZDbHostAppServices::rxInit());
    CQZDbHostAppServices::rxUninit();
    // Takes back the registration made at the top of this test, as the line above does for the one
    // made by the check, so TearDown finds both classes free to register.
    CQZDatabaseReactor::rxUninit();
}

}  // namespace
}  // namespace np::viewer::testing
