/*
 * Exercises the UI task service with the test's own thread as the UI thread, which it becomes by
 * creating the window. Queued work then waits until the test pumps messages or clears the queue,
 * so a test can fill the queue, look at its length and only then let it run. Timers follow the
 * simulated clock, which is advanced before each pump. The service is shared by the whole process,
 * so the fixture takes the window down after each test.
 */
#include "ui/services/UITask.h"

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Thread.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::UiTest;
namespace wt = np::win::test;

class UITaskTest : public UiTest {
protected:
    // Runs after a failed test as well, so the next one starts without a window; the first test
    // below asserts exactly that.
    void TearDown() override {
        DestroyUIAsyncWindow();
        UiTest::TearDown();
    }
};

TEST_F(UITaskTest, TaskPostedBeforeTheWindowExistsIsDroppedUnrun) {
    ASSERT_EQ(np::ui::test::UIAsyncWindow(), nullptr);
    bool ran = false;
    EXPECT_EQ(PostUITask([&] { ran = true; }), 0u);
    EXPECT_EQ(SetUITimer(50, [&] { ran = true; }), 0u);
    // Creating the window only now shows that the earlier task and timer were not kept for later:
    // pumping past the timer's interval runs neither.
    ASSERT_TRUE(CreateUIAsyncWindow());
    wt::AdvanceClock(100);
    wt::PumpUntilIdle();
    EXPECT_FALSE(ran);
}

TEST_F(UITaskTest, WindowIsMessageOnlyWithItsClassAndTitle) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    HWND window = np::ui::test::UIAsyncWindow();
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    EXPECT_STREQ(name, L"QZIS_UIAsync_Wnd_Class");
    GetWindowTextW(window, name, 64);
    EXPECT_STREQ(name, L"UIAsync caller Window");
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(np::ui::test::UIThreadId(), GetCurrentThreadId());
    // A second creation keeps the window.
    EXPECT_TRUE(CreateUIAsyncWindow());
    EXPECT_EQ(np::ui::test::UIAsyncWindow(), window);
}

TEST_F(UITaskTest, TasksRunInOrderOnePerMessageAndReportQueueLength) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    std::vector<int> order;
    EXPECT_EQ(PostUITask([&] { order.push_back(1); }), 1u);
    EXPECT_EQ(PostUITask([&] { order.push_back(2); }), 2u);
    // Posting from inside a running task must work. The new task joins the end of the queue and
    // runs in the same pump, after the one that posted it.
    EXPECT_EQ(PostUITask([&] {
                  order.push_back(3);
                  PostUITask([&] { order.push_back(4); });
              }),
              3u);
    wt::PumpUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(np::ui::test::UITaskQueueLength(), 0u);
}

TEST_F(UITaskTest, OffThreadTasksRunOnTheUiThread) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    const DWORD ui = GetCurrentThreadId();
    std::atomic<int> ranOnUi{0};
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) {
            // The thread id is copied into the task while the counter is captured by reference, so
            // the counter has to outlive the pump below.
            PostUITask([&, ui] { ranOnUi += GetCurrentThreadId() == ui ? 1 : 0; });
        }
    });
    // Joining before pumping works because ten tasks are far below the limit: the worker only
    // queues them and waits for nothing on this thread.
    worker.join();
    EXPECT_TRUE(wt::PumpUntil([&] { return ranOnUi == 10; }));
}

TEST_F(UITaskTest, UiThreadAppendsBeyondTheLimitAtOnce) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    int ran = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < kUITaskQueueSoftLimit + 5; ++i) {
        last = PostUITask([&] { ++ran; });
    }
    // This thread is the one that drains the queue, so it is not made to wait: 2005 posts in a row
    // give a length of 2005.
    EXPECT_EQ(last, kUITaskQueueSoftLimit + 5);
    wt::PumpUntilIdle();
    EXPECT_EQ(ran, static_cast<int>(kUITaskQueueSoftLimit + 5));
}

TEST_F(UITaskTest, OffThreadCallerIsSlowedButNeverRefusedByAFullQueue) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    int ran = 0;
    // The <= posts 2001 tasks, one more than the limit.
    for (std::size_t i = 0; i <= kUITaskQueueSoftLimit; ++i) {
        PostUITask([&] { ++ran; });
    }
    // The queue holds more than the limit and nobody drains it: the worker retries, then appends.
    std::size_t length = 0;
    std::thread worker([&] { length = PostUITask([&] { ++ran; }); });
    // This thread is blocked in join and cannot drain the queue, so join returns only because the
    // worker stops waiting and appends. Its task is number 2002, the limit plus 2.
    worker.join();
    EXPECT_EQ(length, kUITaskQueueSoftLimit + 2);
    wt::PumpUntilIdle();
    EXPECT_EQ(ran, static_cast<int>(kUITaskQueueSoftLimit + 2));
}

TEST_F(UITaskTest, ClearRunsPostedTasksUnlessDiscarding) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    int ran = 0;
    PostUITask([&] { ++ran; });
    PostUITask([&] {
        ++ran;
        PostUITask([&] { ++ran; });
    });
    ClearUIAsyncTasks(false);
    // Two tasks were posted directly and the second posted a third while the queue was being
    // emptied; all three have run without a pump.
    EXPECT_EQ(ran, 3);

    PostUITask([&] { ran += 100; });
    ClearUIAsyncTasks(true);
    // A message for the discarded task may still be waiting; handling it with an empty queue must
    // do nothing.
    wt::PumpUntilIdle();
    EXPECT_EQ(ran, 3);
}

TEST_F(UITaskTest, TimersRepeatTimeoutsRunOnceAndFlushRunsAtOnce) {
    ASSERT_TRUE(CreateUIAsyncWindow());
    int repeats = 0;
    int timeouts = 0;
    int flushed = 0;
    UINT_PTR repeating = SetUITimer(100, [&] { ++repeats; });
    UINT_PTR timeout = SetUITimeout(100, [&] { ++timeouts; });
    UINT_PTR pending = SetUITimeout(1000, [&] { ++flushed; });
    ASSERT_NE(repeating, 0u);
    // Repeating timers and timeouts draw their ids from one sequence that goes up by one.
    EXPECT_EQ(timeout, repeating + 1);
    EXPECT_EQ(pending, repeating + 2);
    for (int i = 0; i < 3; ++i) {
        wt::AdvanceClock(100);
        wt::PumpUntilIdle();
    }
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(timeouts, 1);
    // A timeout's entry is gone once it has run, so there is nothing left to remove.
    EXPECT_FALSE(RemoveUITimerEntry(timeout));

    // Only 300 of the 1000 ms have passed, so the run comes from the flush. The clock then goes
    // beyond the original due time to show that it does not run again.
    FlushUITimer(pending);
    EXPECT_EQ(flushed, 1);
    wt::AdvanceClock(1000);
    wt::PumpUntilIdle();
    EXPECT_EQ(flushed, 1);

    const int beforeKill = repeats;
    // No exact number is expected, because one jump of 1000 ms need not give one tick for each 100
    // ms interval.
    EXPECT_GT(beforeKill, 3);
    KillUITimer(repeating);
    wt::AdvanceClock(300);
    wt::PumpUntilIdle();
    EXPECT_EQ(repeats, beforeKill);
    // Ids are never reused.
    EXPECT_EQ(SetUITimeout(10, [] {}), repeating + 3);
}

}  // namespace
