/*
 * Checks how a font download task counts answers and reports progress and completion. Start
 * returns before any answer is handled; the answers arrive while PumpUntilIdle runs the messages.
 * What a test does between those two calls, such as destroying or stopping the task, is therefore
 * what it examines.
 */
#include "view/ViewTasks.h"

#include <gtest/gtest.h>

#include "kithost/CadFontMge.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

namespace {

namespace td = np::win::test;

class ViewTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        ASSERT_TRUE(CreateUIAsyncWindow());
    }
    void TearDown() override {
        // Waiting messages run first, then leftover tasks are dropped, so no answer reaches the
        // next test.
        td::PumpUntilIdle();
        ClearUIAsyncTasks(true);
    }
};

TEST_F(ViewTasksTest, AFontTaskReportsEachAnswerAndFinishesOnce) {
    // None of these is on a font server: every request is answered as failed, and failures count.
    std::vector<float> progress;
    int finished = 0;
    CAFDownloadFont task({L"one.shx", L"two.shx", L"three.ttf"}, [&](AsyncFunctionExecType how) {
        EXPECT_EQ(how, kAsyncFinished);
        ++finished;
    });
    task.SetProgressCallback([&](float f) { progress.push_back(f); });
    task.Start();
    td::PumpUntilIdle();
    // Compared exactly: the task must report answered / total as a float.
    EXPECT_EQ(progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(task.GetAnswered(), 3u);
}

TEST_F(ViewTasksTest, AnswersForADestroyedTaskAreIgnored) {
    int finished = 0;
    {
        CAFDownloadFont task({L"one.shx"}, [&](AsyncFunctionExecType) { ++finished; });
        task.Start();
    }
    // A new task may take the old one's address; the old answer must not reach it.
    CAFDownloadFont later({L"a.shx", L"b.shx"}, [&](AsyncFunctionExecType) { ++finished; });
    td::PumpUntilIdle();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(later.GetAnswered(), 0u);
}

TEST_F(ViewTasksTest, AStoppedTaskReportsNoProgressButStillFinishes) {
    std::vector<float> progress;
    int finished = 0;
    CAFDownloadFont task({L"one.shx", L"two.shx"}, [&](AsyncFunctionExecType) { ++finished; });
    task.SetProgressCallback([&](float f) { progress.push_back(f); });
    task.Start();
    task.Stop();
    td::PumpUntilIdle();
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(finished, 1);
}

}  // namespace
