// The cloud T3 conversion task: its simulated progress length from the source's size, its progress
// window over the view, the result reaching the owner once, and a cancel (or the task's end) that makes
// the worker's late result count for nothing.
#include "view/ConvertT3Task.h"

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "ui/services/UITask.h"
#include "view/tests/TaskWindowTest.h"

namespace np::app::testing {
namespace {

namespace fs = std::filesystem;

// A conversion that runs until the test lets it end, with the answer the test chose. Shared with the
// worker, which may outlive the test's task.
struct TGate {
    // Guards every field below; the worker and the test thread both read and write them, and each
    // change is followed by a notify on changed.
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    std::wstring answer;
    // Stays -1 until the conversion is let go, and also if it was given no flag, so neither can be
    // mistaken for 0, not cancelled.
    int cancelSeen = -1;  // the cancel flag as the conversion saw it when let go
    bool done = false;
};

class ConvertT3TaskTest : public TaskWindowTest {
protected:
    void SetUp() override {
        TaskWindowTest::SetUp();
        char pattern[] = "/tmp/np-t3task-XXXXXX";
        // mkdtemp writes the final name into its argument, which is why the pattern is a writable
        // array and not a literal.
        m_dir = ::mkdtemp(pattern);
        m_source = (m_dir / "plan.dwg").wstring();
        std::ofstream(m_dir / "plan.dwg") << "a T3 drawing";
        m_gate = std::make_shared<TGate>();
        // The conversion captures this copy and not the fixture, so a worker that is still running
        // keeps the gate alive by itself.
        std::shared_ptr<TGate> gate = m_gate;
        CAFConvertT3::SetConversion([gate](const std::wstring&, const std::wstring&, const std::string&,
                                           const std::atomic<int>* cancel) {
            std::unique_lock lock(gate->lock);
            gate->started = true;
            gate->changed.notify_all();
            // Waiting gives up the lock, so Release can get in. The condition also covers an
            // answer given before the worker arrives here, which then does not wait at all.
            gate->changed.wait(lock, [&] { return gate->released; });
            gate->cancelSeen = cancel ? cancel->load() : -1;
            gate->done = true;
            gate->changed.notify_all();
            return gate->answer;
        });
        TT3ConversionBoxes boxes;
        // The answer 1 confirms the cancel and 2 lets the conversion go on. The default is 2, so a
        // question the test did not expect cancels nothing and still shows in the count.
        boxes.cancelQuestion = [this](HWND) {
            ++m_questions;
            return m_cancelAnswer;
        };
        SetT3ConversionBoxes(boxes);
    }
    void TearDown() override {
        // A worker still waiting ends now; its posted result finds no task.
        Release(L"");
        // The order matters: the worker ends, its posted result is pumped away, and only then are
        // the conversion and the boxes taken back and the folder removed.
        WaitDone();
        td::PumpUntilIdle();
        CAFConvertT3::SetConversion(nullptr);
        SetT3ConversionBoxes({});
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        TaskWindowTest::TearDown();
    }
    // Making the task starts the worker at once, so the source file must already have the content
    // and size the test wants.
    std::shared_ptr<CAFConvertT3> Start() {
        return std::make_shared<CAFConvertT3>([this](AsyncFunctionExecType how) { m_told.push_back(how); }, m_source,
                                              m_view->GetRootFrame(), m_view->m_hWnd, m_view->m_hWnd);
    }
    void Release(const std::wstring& answer) {
        std::lock_guard lock(m_gate->lock);
        m_gate->answer = answer;
        m_gate->released = true;
        m_gate->changed.notify_all();
    }
    bool WaitStarted() {
        std::unique_lock lock(m_gate->lock);
        return m_gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_gate->started; });
    }
    bool WaitDone() {
        std::unique_lock lock(m_gate->lock);
        // A conversion that never started counts as done; otherwise the teardown of such a test
        // would wait the full ten seconds.
        return m_gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_gate->done || !m_gate->started; });
    }
    // Lets the worker's posted answer arrive.
    void PumpAnswer() {
        ASSERT_TRUE(WaitDone());
        // The conversion marks itself done before it returns, so the result is posted a little
        // later. Up to 20 rounds of 5 ms give it time to arrive.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            td::PumpUntilIdle();
        }
    }

    fs::path m_dir;
    std::wstring m_source;
    std::shared_ptr<TGate> m_gate;
    std::vector<AsyncFunctionExecType> m_told;
    int m_questions = 0;
    int m_cancelAnswer = 2;
};

// The total is 100 times the whole mebibytes plus one: 1048575 bytes give 100, 1048576 give 200,
// and 5767168, which is 5.5 MiB, give 600. A missing file counts like an empty one.
TEST_F(ConvertT3TaskTest, ProgressLengthIsAHundredStepsPerStartedMebibyte) {
    const struct {
        const char* what;
        std::int64_t size;  // -1: no file
        double total;
    } cases[] = {
        {"no file", -1, 100},
        {"empty", 0, 100},
        {"just under 1 MiB", 1048575, 100},
        {"exactly 1 MiB", 1048576, 200},
        {"5.5 MiB", 5767168, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_dir / "plan.dwg");
        if (c.size >= 0) {
            std::ofstream(m_dir / "plan.dwg").close();
            // Resizing sets the length without writing any content, which is enough since only the
            // size matters here.
            fs::resize_file(m_dir / "plan.dwg", static_cast<std::uintmax_t>(c.size));
        }
        EXPECT_EQ(CAFConvertT3::ProgressTotalForSize(c.size), c.total);
        std::shared_ptr<CAFConvertT3> task = Start();
        EXPECT_EQ(task->GetProgressTotal(), c.total) << "read from the file on disk";
        task.reset();
    }
}

TEST_F(ConvertT3TaskTest, TheConvertedFileReachesTheOwnerOnceAndTheWindowGoes) {
    std::shared_ptr<CAFConvertT3> task = Start();
    td::PumpUntilIdle();
    ASSERT_TRUE(WaitStarted());
    CAsyncFunExecProgressWnd* window = task->GetProgressWindow();
    ASSERT_NE(window, nullptr);
    // The handle is kept because the window object is gone by the end, when only the handle can
    // still be asked about.
    HWND hwnd = window->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(window->HintText->GetText(), L"天正转换中...");
    // Centred over the view.
    RECT view{}, shown{};
    GetWindowRect(m_view->m_hWnd, &view);
    GetWindowRect(hwnd, &shown);
    // The tolerance of one pixel allows for halving odd sums in integers.
    EXPECT_NEAR((shown.left + shown.right) / 2, (view.left + view.right) / 2, 1);
    EXPECT_NEAR((shown.top + shown.bottom) / 2, (view.top + view.bottom) / 2, 1);
    for (int i = 0; i < 5; ++i) {
        td::AdvanceClock(100);
        td::PumpUntilIdle();
    }
    EXPECT_GT(window->ProgressBar->GetProgress(), 0.f) << "the simulated progress moves the bar";
    EXPECT_TRUE(m_told.empty());

    const std::wstring converted = (m_dir / "converted.dwg").wstring();
    Release(converted);
    PumpAnswer();
    EXPECT_EQ(m_told, std::vector<AsyncFunctionExecType>{kAsyncFinished});
    EXPECT_EQ(task->GetOutputPath(), converted);
    EXPECT_EQ(m_gate->cancelSeen, 0);
    EXPECT_EQ(task->GetProgressWindow(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd) && IsWindowVisible(hwnd));
}

TEST_F(ConvertT3TaskTest, AnEmptyResultIsAFailure) {
    std::shared_ptr<CAFConvertT3> task = Start();
    // Nothing is pumped before this, so the conversion must start on its own thread without help
    // from the message loop.
    ASSERT_TRUE(WaitStarted());
    Release(L"");
    PumpAnswer();
    EXPECT_EQ(m_told, std::vector<AsyncFunctionExecType>{kAsyncFailed});
    EXPECT_TRUE(task->GetOutputPath().empty());
}

TEST_F(ConvertT3TaskTest, CancelAnsweredNoGoesOnAndOkIgnoresTheLateResult) {
    std::shared_ptr<CAFConvertT3> task = Start();
    td::PumpUntilIdle();
    ASSERT_TRUE(WaitStarted());
    HWND hwnd = task->GetProgressWindow()->m_hWnd;

    m_cancelAnswer = 2;
    ClickCancel(task->GetProgressWindow());
    EXPECT_EQ(m_questions, 1);
    EXPECT_TRUE(m_told.empty()) << "the conversion goes on";
    ASSERT_NE(task->GetProgressWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd));

    m_cancelAnswer = 1;
    td::AdvanceClock(1000);  // a second press, not a double click
    ClickCancel(task->GetProgressWindow());
    EXPECT_EQ(m_questions, 2);
    // The worker is still held at the gate here, so the owner hears of the cancel at once and not
    // when the conversion ends.
    EXPECT_EQ(m_told, std::vector<AsyncFunctionExecType>{kAsyncCancelled});
    EXPECT_EQ(task->GetProgressWindow(), nullptr) << "the window closes at once";
    EXPECT_FALSE(IsWindow(hwnd) && IsWindowVisible(hwnd));

    // The worker ends later with a converted file: nobody hears of it.
    Release((m_dir / "late.dwg").wstring());
    PumpAnswer();
    // The flag is read only after the release, so it shows the confirmed cancel; the question
    // answered with 2 is covered by the first half, where nothing was told.
    EXPECT_EQ(m_gate->cancelSeen, 1) << "the conversion was told to stop";
    EXPECT_EQ(m_told, std::vector<AsyncFunctionExecType>{kAsyncCancelled});
    EXPECT_TRUE(task->GetOutputPath().empty());
}

TEST_F(ConvertT3TaskTest, ATaskGoneDuringTheConversionHearsNothing) {
    std::shared_ptr<CAFConvertT3> task = Start();
    ASSERT_TRUE(WaitStarted());
    // Dropping the last reference ends the task while its worker still waits. The worker reads the
    // cancel flag after this, so the flag has to outlive the task.
    task.reset();
    Release((m_dir / "late.dwg").wstring());
    PumpAnswer();
    EXPECT_EQ(m_gate->cancelSeen, 1);
    EXPECT_TRUE(m_told.empty());
}

}  // namespace
}  // namespace np::app::testing
