#include <gtest/gtest.h>

#include "app/ProjectBase.h"
#include "kit/runtime/OdError.h"
#include "kithost/QZDbHostAppServices.h"
#include "ui/services/UITask.h"
#include "viewer/mainframe/ViewProject.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

class TestProject : public CProjectBase {
public:
    TestProject() : CProjectBase(L"", L"", L"") {}
    int Run(const std::wstring&, int) override { return 0; }
};

class ViewProjectTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The fixture keeps the program's classes registered; the work mode registers them itself.
        CQZObjectRactor::rxUninit();
        CQZDatabaseReactor::rxUninit();
        CQZDbHostAppServices::rxUninit();
    }
    void TearDown() override {
        SetViewProjectLoop(nullptr);
        SetViewStartFailureBox(nullptr);
        for (auto reg :
             {&CQZDbHostAppServices::rxInit, &CQZDatabaseReactor::rxInit, &CQZObjectRactor::rxInit}) {
            try {
                reg();
            } catch (const OdError&) {
            }
        }
        ViewerTest::TearDown();
    }
};

TEST_F(ViewProjectTest, StartAndShutDownRunInTheirOrder) {
    SetViewProjectLoop([] {
        td::PumpUntilIdle();
        return 0;
    });
    TestProject project;
    EXPECT_EQ(RunViewProject(project, L"--WorkMode=start"), 0);
    const std::vector<std::wstring> expected = {L"tooltips",
                                                L"viewer settings",
                                                L"compare settings",
                                                L"cursors",
                                                L"kit",
                                                L"record services",
                                                L"register CQZDbHostAppServices",
                                                L"register CQZGiContextForDbDatabase",
                                                L"register CQZDatabaseReactor",
                                                L"register CQZObjectRactor",
                                                L"register CQZBackgroundGrip",
                                                L"register RegisterDraggerBaseClasses",
                                                L"register RegisterViewToolClasses",
                                                L"register RegisterEntityOperationClasses",
                                                L"thumbnail worker",
                                                L"backups",
                                                L"main window",
                                                L"message loop",
                                                L"hide main window",
                                                L"stop backups",
                                                L"clear compare pairs",
                                                L"crash reports off",
                                                L"instance mutex closed",
                                                L"main window destroyed",
                                                L"thumbnail worker stopped",
                                                L"unregister RegisterEntityOperationClasses",
                                                L"unregister RegisterViewToolClasses",
                                                L"unregister RegisterDraggerBaseClasses",
                                                L"unregister CQZBackgroundGrip",
                                                L"unregister CQZObjectRactor",
                                                L"unregister CQZDatabaseReactor",
                                                L"unregister CQZGiContextForDbDatabase",
                                                L"unregister CQZDbHostAppServices",
                                                L"kit closed"};
    EXPECT_EQ(ViewProjectTrace(), expected);
    EXPECT_EQ(CPVMainFrame::PeekInstance(), nullptr);
}

TEST_F(ViewProjectTest, ADuplicateRegistrationEndsTheStartWithABoxAndAFailureCode) {
    CQZDatabaseReactor::rxInit();
    std::wstring boxText;
    SetViewStartFailureBox([&](const std::wstring& text) { boxText = text; });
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
    CQZDatabaseReactor::rxUninit();
}

}  // namespace
}  // namespace np::viewer::testing
