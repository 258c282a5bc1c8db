// The table extraction task: requests on workers of their own, one progress window at the view's
// bottom right, one result box at a time in the order the answers came (answers that arrive while a
// box is open wait), a cancel that only closes the window, and a stop after which answers are ignored.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "ui/services/UITask.h"
#include "view/tests/TaskWindowTest.h"
#include "view/ViewTasks.h"

namespace np::app::testing {
namespace {

// The recognition stand-in: each picture's request runs until the test lets it answer.
struct TRecognition {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::wstring, int> answers;  // picture -> 1 written, 0 failed, once released
    int running = 0;
    int finished = 0;
};

class ExtractTableTaskTest : public TaskWindowTest {
protected:
    void SetUp() override {
        TaskWindowTest::SetUp();
        m_ocr = std::make_shared<TRecognition>();
        std::shared_ptr<TRecognition> ocr = m_ocr;
        SetTableOcrHook([ocr](const std::wstring& image, const std::wstring&) {
            std::unique_lock lock(ocr->lock);
            ++ocr->running;
            ocr->changed.notify_all();
            ocr->changed.wait(lock, [&] { return ocr->answers.count(image) != 0; });
            ++ocr->finished;
            ocr->changed.notify_all();
            return ocr->answers[image];
        });
        CAFExtractTable::SetResultBox([this](HWND host, const CAFExtractTable::TReqItemData& result) {
            EXPECT_EQ(host, m_view->m_hWnd);
            ++m_boxesOpen;
            EXPECT_EQ(m_boxesOpen, 1) << "one box at a time";
            m_boxes.push_back(result.outputPath + (result.written ? L" written" : L" failed"));
            if (m_duringBox) {
                auto during = std::move(m_duringBox);
                during();
            }
            --m_boxesOpen;
        });
    }
    void TearDown() override {
        {
            std::lock_guard lock(m_ocr->lock);
            for (const wchar_t* image : {L"a.png", L"b.png", L"c.png"}) {
                m_ocr->answers.emplace(image, 0);
            }
            m_ocr->changed.notify_all();
        }
        WaitFinished(m_ocr->running);
        td::PumpUntilIdle();
        SetTableOcrHook(nullptr);
        CAFExtractTable::SetResultBox(nullptr);
        TaskWindowTest::TearDown();
    }
    std::unique_ptr<CAFExtractTable> Start() {
        return std::make_unique<CAFExtractTable>([this](AsyncFunctionExecType how) { m_told.push_back(how); },
                                                 m_view->GetRootFrame(), m_view->m_hWnd);
    }
    bool WaitRunning(int count) {
        std::unique_lock lock(m_ocr->lock);
        return m_ocr->changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_ocr->running >= count; });
    }
    bool WaitFinished(int count) {
        std::unique_lock lock(m_ocr->lock);
        return m_ocr->changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_ocr->finished >= count; });
    }
    // Lets one picture's recognition answer and its posted answer arrive.
    void Answer(const std::wstring& image, int written) {
        int before = 0;
        {
            std::lock_guard lock(m_ocr->lock);
            before = m_ocr->finished;
            m_ocr->answers[image] = written;
            m_ocr->changed.notify_all();
        }
        ASSERT_TRUE(WaitFinished(before + 1));
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            td::PumpUntilIdle();
        }
    }

    std::shared_ptr<TRecognition> m_ocr;
    std::vector<AsyncFunctionExecType> m_told;
    std::vector<std::wstring> m_boxes;
    int m_boxesOpen = 0;
    std::function<void()> m_duringBox;
};

TEST_F(ExtractTableTaskTest, ThreeRequestsShowOneWindowAndTheirBoxesInAnswerOrder) {
    std::unique_ptr<CAFExtractTable> task = Start();
    task->AddRequest(L"a.png", L"/out/a.xlsx");
    CAsyncFunExecProgressWnd* window = task->GetProgressWindow();
    ASSERT_NE(window, nullptr);
    task->AddRequest(L"b.png", L"/out/b.xlsx");
    task->AddRequest(L"c.png", L"/out/c.xlsx");
    td::PumpUntilIdle();
    ASSERT_TRUE(WaitRunning(3)) << "the three requests run at the same time";
    EXPECT_EQ(task->GetProgressWindow(), window) << "one progress window for all";
    HWND hwnd = window->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(window->HintText->GetText(), L"表格提取中...");
    // At the bottom right corner of the view, 8 pixels in.
    RECT view{}, shown{};
    GetWindowRect(m_view->m_hWnd, &view);
    GetWindowRect(hwnd, &shown);
    EXPECT_EQ(shown.right, view.right - 8);
    EXPECT_EQ(shown.bottom, view.bottom - 8);

    // b answers first; while its box is open c answers too and must wait for it.
    m_duringBox = [this] { Answer(L"c.png", 0); };
    Answer(L"b.png", 1);
    EXPECT_EQ(task->GetPendingCount(), 1u);
    EXPECT_TRUE(m_told.empty());
    ASSERT_NE(task->GetProgressWindow(), nullptr) << "a request still runs";
    Answer(L"a.png", 1);
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"/out/b.xlsx written", L"/out/c.xlsx failed",
                                                   L"/out/a.xlsx written"}));
    EXPECT_EQ(m_told, std::vector<AsyncFunctionExecType>{kAsyncFinished});
    EXPECT_EQ(task->GetProgressWindow(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd) && IsWindowVisible(hwnd));
}

TEST_F(ExtractTableTaskTest, CancelOnlyClosesTheWindowAndAStopIgnoresLaterAnswers) {
    std::unique_ptr<CAFExtractTable> task = Start();
    task->AddRequest(L"a.png", L"/out/a.xlsx");
    task->AddRequest(L"b.png", L"/out/b.xlsx");
    td::PumpUntilIdle();
    ASSERT_TRUE(WaitRunning(2));
    ClickCancel(task->GetProgressWindow());
    EXPECT_EQ(task->GetProgressWindow(), nullptr) << "the window closes";
    EXPECT_TRUE(m_told.empty()) << "no cancellation is reported";
    Answer(L"a.png", 1);
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"/out/a.xlsx written"}) << "results still show";

    task->Stop();
    Answer(L"b.png", 1);
    EXPECT_EQ(m_boxes.size(), 1u) << "a stopped task shows no more boxes";
    EXPECT_TRUE(m_told.empty());
}

}  // namespace
}  // namespace np::app::testing
