// Asynchronous tasks with their progress window: the simulated progress table, a task run to its end
// and one cancelled from its window, with the owner told once and nothing reaching a gone task.
#include <future>
#include <thread>

#include "app/tests/ShellUiTest.h"
#include "app/windows/AsyncFunExecProgressWnd.h"
#include "app/windows/FakeProgress.h"
#include "ui/services/UITask.h"

namespace np::app::testing {
namespace {

// A ratio on an edge still takes the step of the band below it: 0.5 gives 10 and 0.5001 gives 5.
// The last edge is the other way round: 0.9899 still moves, while 0.99 already gives 0, so
// simulated progress cannot reach the end by itself.
TEST(FakeProgressStep, FollowsTheTableAtItsEdges) {
    const std::pair<double, double> cases[] = {
        {0.0, 10},  {0.5, 10},        {0.5001, 5},    {0.75, 5},         {0.7501, 2.5},
        {0.9, 2.5}, {0.9001, 0.3125}, {0.95, 0.3125}, {0.9501, 0.15625}, {0.9899, 0.15625},
        {0.99, 0},  {1.0, 0},         {3.0, 0},
    };
    for (const auto& [r, step] : cases) {
        EXPECT_EQ(FakeProgressStep(r), step) << r;
    }
}

// Gives each test a visible white popup as the parent for progress windows, and a clock that the
// test moves by hand, so the number of timer steps is exact.
class AsyncTaskTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        RECT r{100, 100, 900, 700};
        view = new CXWindow();
        ASSERT_NE(view->Create(nullptr, &r, L"view", WS_POPUP | WS_VISIBLE), nullptr);
        view->GetRootFrame()->SetBackground(MakeWhite().p);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        // The view is released before the base class takes down what it set up.
        view = nullptr;
        ShellUiTest::TearDown();
    }
    static XPtr<CXDraw> MakeWhite();
    // Pumps after each 100 ms, so that a timer that has come due is handled before the clock moves
    // on.
    void Tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            td::AdvanceClock(100);
            td::PumpUntilIdle();
        }
    }
    XPtr<CXWindow> view;
};

}  // namespace
}  // namespace np::app::testing

#include "ui/core/XBrush.h"

namespace np::app::testing {
namespace {

XPtr<CXDraw> AsyncTaskTest::MakeWhite() {
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(RGB(255, 255, 255));
    return XPtr<CXDraw>(brush.p);
}

TEST_F(AsyncTaskTest, GeneratorAdvancesItemsByTheTableAndReportsTheirShare) {
    std::vector<float> reports;
    CFakeProgressGenerator generator([&](float f) { reports.push_back(f); });
    generator.AddItem(7, 0);
    ASSERT_NE(generator.Item(7), nullptr);
    EXPECT_EQ(generator.Item(7)->total, 100) << "a total of 0 counts as 100";
    EXPECT_TRUE(generator.TimerRunning());
    Tick(5);
    EXPECT_FLOAT_EQ(reports.back(), 0.5f) << "50 % after five ticks";
    // Traced for a total of 100: tick 6 gives 60, tick 10 gives 80, tick 15 gives 92.5, tick 24
    // gives 95.3125, and 24 more steps of 0.15625 end at 99.0625. That is past 0.99, where the
    // step is 0.
    Tick(43);
    EXPECT_FLOAT_EQ(reports.back(), 0.990625f) << "99.0625 % after 48 ticks";
    Tick(10);
    EXPECT_FLOAT_EQ(reports.back(), 0.990625f) << "and it stays there";

    // Two items with totals 100 and 300 at 50 and 30 report 80 / 400.
    CFakeProgressGenerator two([&](float f) { reports.push_back(f); });
    two.AddItem(1, 100);
    two.AddItem(2, 300);
    // Set directly, so the sums do not depend on timer steps.
    two.Item(1)->current = 50;
    two.Item(2)->current = 30;
    // The first generator still writes to the same vector, but the clock does not move from here
    // on, so the reports that follow come from the second one.
    reports.clear();
    two.RemoveItem(99);
    EXPECT_TRUE(reports.empty()) << "an id not present reports nothing";
    two.AddItem(3, 100);
    two.RemoveItem(3);
    // Adding an item reports nothing; removing it reports once, after it has left the sum: 80 /
    // 400 is 0.2, where counting item 3 as well would give 0.16.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(reports.back(), 0.2f);
    two.RemoveItem(1);
    two.RemoveItem(2);
    EXPECT_EQ(reports.back(), 100.0f) << "no items left: 100";
    EXPECT_FALSE(two.TimerRunning());
}

TEST(FakeProgressThreadTest, EndsWithOneCallOfOneAfterTheLastSimulatedValue) {
    // The interval is shared by all objects of the class, so it is put back to 100 below for later
    // tests.
    CFakeProgressThread::SetStepIntervalForTesting(1);
    std::mutex m;
    std::vector<float> values;
    std::promise<void> stepped;
    bool signalled = false;
    {
        CFakeProgressThread progress(100, [&](float f) {
            // This runs on the worker while the test thread waits, so the vector needs the lock.
            // The third value ends that wait.
            std::lock_guard<std::mutex> lock(m);
            values.push_back(f);
            if (values.size() == 3 && !signalled) {
                signalled = true;
                stepped.set_value();
            }
        });
        ASSERT_EQ(stepped.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    CFakeProgressThread::SetStepIntervalForTesting(100);
    // Three simulated values were waited for and the end adds its 1, which makes at least four.
    ASSERT_GE(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0], 0.1f);
    EXPECT_FLOAT_EQ(values[1], 0.2f);
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0f), 1);
}

// A run of many short pieces (a file per drawing frame) must not wait out a step at each end: with a
// pause of an hour the end still comes at once, having reported only the final 1.
TEST(FakeProgressThreadTest, AnEndWakesTheWorkerFromItsPause) {
    CFakeProgressThread::SetStepIntervalForTesting(3600 * 1000);
    std::vector<float> values;
    {
        CFakeProgressThread progress(100, [&](float f) { values.push_back(f); });
    }
    CFakeProgressThread::SetStepIntervalForTesting(100);
    EXPECT_EQ(values, std::vector<float>{1.0f});
}

// A task as the drawing views run them: its window over the view, simulated progress, the work on a
// thread that posts its result back, and the teardown the protocol asks for.
class CTestTask : public CAsyncFunctionBase {
public:
    CTestTask(HWND view, AsyncOwnerCallback owner, bool compact)
        : CAsyncFunctionBase(std::move(owner)),
          m_view(view),
          m_compact(compact),
          m_generator([this](float f) { ReportProgress(f); }) {}
    // A test that stops early leaves the worker waiting, and joining it without the release would
    // never return. After FinishWork the thread is no longer joinable, so the promise is not set a
    // second time, which would throw.
    ~CTestTask() override {
        if (m_worker.joinable()) {
            m_release.set_value();
            m_worker.join();
        }
        TearDownWindow();
    }
    // May run only once for each task, because a promise gives out its future a single time. The
    // window is made before the generator gets its item, so there is a bar to receive the first
    // report.
    void Start() override {
        window = new CAsyncFunExecProgressWnd();
        window->Create(nullptr, m_view, m_compact);
        window->CenterInParent();
        window->ShowForTask(L"正在转换…", this);
        m_generator.AddItem(1, 0);
        std::shared_future<void> go = m_release.get_future().share();
        // Only an address to look up: the task may be gone when the posted result runs, so it is
        // not used as an object until the check has passed.
        const void* self = this;
        m_worker = std::thread([go, self] {
            go.wait();
            PostUITask([self] {
                // The check and the call both run on the UI thread, where the tests also destroy
                // their tasks, so the task cannot disappear between them.
                if (!IsAsyncFunctionAlive(self)) {
                    ++resultsForGoneTasks;
                    return;
                }
                static_cast<CTestTask*>(const_cast<void*>(self))->OnResult();
            });
        });
    }
    // A refusal leaves the window, the generator and the flag as they were. When it agrees, the
    // worker still waits for its release; the flag makes OnResult drop what it posts later. The
    // owner is not notified from here.
    bool QueryCancel() override {
        if (!agreeToCancel) {
            return false;
        }
        m_cancelled = true;
        m_generator.RemoveItem(1);
        TearDownWindow();
        return true;
    }
    // Returns once the result is posted, not when it has run: the caller has to pump messages
    // before it looks at the outcome.
    void FinishWork() {
        m_release.set_value();
        m_worker.join();
    }
    void OnResult() {
        if (m_cancelled) {
            ++lateResultsDropped;
            return;
        }
        // The generator's item goes first and the owner is told last, when the window is already
        // gone.
        m_generator.RemoveItem(1);
        TearDownWindow();
        NotifyOwner(kAsyncFinished);
    }
    // Can be called repeatedly, since the pointer is cleared the first time. Detaching comes
    // before the release, so the window no longer refers to the task when it goes.
    void TearDownWindow() {
        if (window) {
            window->DetachTask();
            window = nullptr;
        }
    }

    XPtr<CAsyncFunExecProgressWnd> window;
    bool agreeToCancel = true;
    int lateResultsDropped = 0;
    // Static, because the task it counts for no longer exists.
    static inline int resultsForGoneTasks = 0;

private:
    HWND m_view;
    bool m_compact;
    CFakeProgressGenerator m_generator;
    std::promise<void> m_release;
    std::thread m_worker;
    bool m_cancelled = false;
};

TEST_F(AsyncTaskTest, ATaskRunsToItsEndWithItsProgressWindow) {
    for (bool compact : {true, false}) {
        std::vector<AsyncFunctionExecType> told;
        CTestTask task(
            view->m_hWnd, [&](AsyncFunctionExecType how) { told.push_back(how); }, compact);
        task.Start();
        td::PumpUntilIdle();
        // Kept as a handle because the task clears its window pointer at the end, and the test
        // then asks whether that window still exists.
        HWND window = task.window->m_hWnd;
        ASSERT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(GetParent(window), view->m_hWnd);
        RECT r{};
        GetClientRect(window, &r);
        EXPECT_EQ(r.right, compact ? 232 : 280);
        EXPECT_EQ(r.bottom, compact ? 56 : 100);
        Tick(5);
        EXPECT_FLOAT_EQ(task.window->ProgressBar->GetProgress(), 0.5f) << "the bar follows the generator";
        EXPECT_EQ(task.window->HintText->GetText(), L"正在转换…");
        task.FinishWork();
        td::PumpUntilIdle();
        EXPECT_EQ(told, std::vector<AsyncFunctionExecType>{kAsyncFinished});
        EXPECT_FALSE(IsWindow(window)) << "the window is gone at the end";
        Tick(20);
        EXPECT_EQ(told.size(), 1u) << "nothing after the end";
    }
}

TEST_F(AsyncTaskTest, CancelTellsTheOwnerOnceAndDropsTheLateResult) {
    std::vector<AsyncFunctionExecType> told;
    CTestTask task(
        view->m_hWnd, [&](AsyncFunctionExecType how) { told.push_back(how); }, false);
    task.Start();
    td::PumpUntilIdle();
    Tick(3);
    HWND window = task.window->m_hWnd;
    // Cancels with a real click on the window's button, so the path from the button to QueryCancel
    // is tested as well.
    const POINT cancel = ElementCentreOf(window, task.window->Button.p);
    td::Click(cancel.x, cancel.y);
    td::PumpUntilIdle();
    EXPECT_EQ(told, std::vector<AsyncFunctionExecType>{kAsyncCancelled});
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_FALSE(IsWindow(window)) << "the task's cancel tore its window down";
    // The worker finishes only now, after the cancel. The task is still alive, so its result gets
    // past the alive check and is stopped by the cancelled flag.
    task.FinishWork();
    td::PumpUntilIdle();
    Tick(20);
    EXPECT_EQ(task.lateResultsDropped, 1);
    EXPECT_EQ(told.size(), 1u) << "no callback after the window is gone";
}

TEST_F(AsyncTaskTest, ACancelTheTaskRefusesChangesNothing) {
    std::vector<AsyncFunctionExecType> told;
    CTestTask task(
        view->m_hWnd, [&](AsyncFunctionExecType how) { told.push_back(how); }, true);
    // Has to be set before the click, since QueryCancel reads it at that moment.
    task.agreeToCancel = false;
    task.Start();
    td::PumpUntilIdle();
    HWND window = task.window->m_hWnd;
    const POINT close = ElementCentreOf(window, task.window->Button.p);
    td::Click(close.x, close.y);
    td::PumpUntilIdle();
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(task.IsCancelled());
    EXPECT_TRUE(IsWindowVisible(window)) << "the task keeps running";
    task.FinishWork();
    td::PumpUntilIdle();
    EXPECT_EQ(told, std::vector<AsyncFunctionExecType>{kAsyncFinished});
}

TEST_F(AsyncTaskTest, AResultForADestroyedTaskDoesNothing) {
    // The counter lasts for the whole process, so the test compares with its value at the start.
    const int before = CTestTask::resultsForGoneTasks;
    {
        CTestTask task(view->m_hWnd, nullptr, true);
        task.Start();
        td::PumpUntilIdle();
        task.FinishWork();  // the result is queued, not yet run
    }
    // The task was destroyed at the end of the block with its result still queued; this pump runs
    // that result.
    td::PumpUntilIdle();
    EXPECT_EQ(CTestTask::resultsForGoneTasks, before + 1);
}

TEST_F(AsyncTaskTest, DestroyingTheWindowCutsTheTaskOff) {
    CTestTask task(view->m_hWnd, nullptr, true);
    task.Start();
    td::PumpUntilIdle();
    // Holds the bar beyond its window, so that its value can still be read.
    XPtr<CXProgressCtrl> bar = task.window->ProgressBar;
    task.window = nullptr;  // the window goes without a detach: its destructor cuts the task off
    // If the task were still connected, the bar would show 0.7 instead of 0.
    task.ReportProgress(0.7f);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 0.0f);
    task.FinishWork();
    td::PumpUntilIdle();
}

class ProgressPictureTest : public AsyncTaskTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgressPictureTest, ProgressWindowLooksFinished) {
    SetScale(GetParam());
    for (bool compact : {true, false}) {
        CTestTask task(view->m_hWnd, nullptr, compact);
        task.Start();
        // Seven ticks put the bar at 65 %: six steps of 10, then one of 5.
        Tick(7);
        const HWND window = task.window->m_hWnd;
        RECT r{};
        GetWindowRect(window, &r);
        const int margin = GetDpiScale()->ScaleValue(12);
        // Captures the parent view, so the picture includes a margin of the white surroundings as
        // well as the window.
        const td::Image all = td::CaptureWindow(view->m_hWnd);
        RECT v{};
        GetWindowRect(view->m_hWnd, &v);
        td::Image picture;
        picture.width = r.right - r.left + 2 * margin;
        picture.height = r.bottom - r.top + 2 * margin;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Both rectangles are in screen coordinates; subtracting the view's corner turns
                // them into positions in the capture.
                picture.pixels.push_back(all.At(r.left - v.left - margin + x, r.top - v.top - margin + y));
            }
        }
        // At scale 150 the compact window is compared with "progress_compact_150".
        ExpectMatchesGolden(picture, std::string("progress_") + (compact ? "compact_" : "normal_") +
                                         std::to_string(GetParam()));
        task.FinishWork();
        td::PumpUntilIdle();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ProgressPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::app::testing
