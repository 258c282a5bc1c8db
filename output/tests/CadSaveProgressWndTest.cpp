/*
 * Runs CCadSaveProgressWnd::Start on a one-line drawing and checks its result: 1 after a save, 2
 * after a failure. Start blocks until the save is over, so the tests register callbacks beforehand
 * to look at the open window, hold up the job's file move or catch the failure text. The window
 * test depends on the job and the window's callback running at the same time, with an atomic flag
 * between them. The last test checks the progress arithmetic alone.
 */
#include "output/CadSaveProgressWnd.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/windows/ShellBox.h"
#include "app/windows/ShellWindows.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "output/tests/OutputWindowTest.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

class SaveWindowTest : public OutputWindowTest {
protected:
    void SetUp() override {
        odKitInitialize();
        OutputWindowTest::SetUp();
    }
    void TearDown() override {
        // Both hooks may hold references to local variables of the test that has just ended, so
        // they are cleared before the base class takes its own things down.
        SetSaveJobMoveFile(nullptr);
        SetSaveFailureBox(nullptr);
        OutputWindowTest::TearDown();
    }
    static OdDbDatabasePtr Drawing() {
        OdDbDatabasePtr db = odDbCreateDatabase(true, OdDb::kMetric);
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(10, 10, 0));
        model->appendOdDbEntity(line.get());
        return db;
    }
};

TEST_F(SaveWindowTest, TheWindowStaysWhileTheJobRunsIgnoresClosingAndLooksAsKept) {
    for (int percent : {100, 150}) {
        SetScale(percent);
        // The job waits in its last step until the window was looked at.
        std::atomic<bool> seen{false};
        // Holds the finished file back from its target until the callback below sets the flag, so
        // the save cannot complete while the window is being examined.
        SetSaveJobMoveFile([&](const std::wstring& from, const std::wstring& to) {
            while (!seen) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return ::rename(fs::path(from).c_str(), fs::path(to).c_str()) == 0;
        });
        // Declared out here because the callback runs inside Start, and the value is checked once
        // Start has returned.
        bool stayed = false;
        CShellBox::OnNextModalRun([&](HWND box) {
            // The job goes on however this look ends, also when a check returns early.
            struct TRelease {
                std::atomic<bool>& flag;
                // Without this the move hook would wait forever and Start would not return.
                ~TRelease() { flag = true; }
            } release{seen};
            // Closing while the job runs is ignored.
            SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            // SendMessageW returns only after the window has handled the close command, so a
            // window that obeyed it would already show here.
            stayed = IsWindow(box) && IsWindowVisible(box);
            // Waiting messages are handled first and the window is then painted at once, so the
            // picture shows its current state.
            td::PumpUntilIdle();
            UpdateWindow(box);
            np::ui::testing::ExpectWindowGoldenPicture(
                box,
                fs::path(NP_SOURCE_DIR) / "output" / "tests" / "golden" /
                    ("save-window-" + std::to_string(percent) + ".png"),
                "save-window-" + std::to_string(percent));
        });
        const fs::path target = m_dir / ("plan" + std::to_string(percent) + ".dwg");
        const int result = CCadSaveProgressWnd::Start(nullptr, Drawing(), OdSmartPtr<CQZDbHostAppServices>(),
                                                      target.wstring(), -1, 33);
        EXPECT_TRUE(stayed) << percent;
        EXPECT_EQ(result, 1) << percent;
        EXPECT_TRUE(fs::exists(target)) << percent;
    }
}

TEST_F(SaveWindowTest, AFailedSaveShowsItsTextAndReturnsTwo) {
    std::wstring shown;
    // Takes the place of the failure box, so no one has to dismiss it and its text can be checked.
    SetSaveFailureBox([&](HWND, const std::wstring& text) { shown = text; });
    const int result = CCadSaveProgressWnd::Start(nullptr, Drawing(), OdSmartPtr<CQZDbHostAppServices>(),
                                                  (m_dir / "gone" / "plan.dwg").wstring(), -1, 33);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(shown.empty());
}

// Half of step 3 gives 0.15, so that step spans 0 to 0.3. Step 4 covers what is left above its
// start value: from 0.3, 0 percent gives 0.3 and 100 percent gives 1.0. Step 1 ignores its 80
// percent and keeps the 0.42 passed in.
TEST(SaveWindowProgress, ConversionTakesAThirdAndWritingTheRest) {
    EXPECT_DOUBLE_EQ(CCadSaveProgressWnd::ProgressOf(3, 50, 0), 0.15);
    EXPECT_DOUBLE_EQ(CCadSaveProgressWnd::ProgressOf(4, 0, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(CCadSaveProgressWnd::ProgressOf(4, 100, 0.3), 1.0);
    EXPECT_DOUBLE_EQ(CCadSaveProgressWnd::ProgressOf(1, 80, 0.42), 0.42);
}

}  // namespace
