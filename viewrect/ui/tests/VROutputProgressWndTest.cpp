// The output progress window: its texts and look, progress from the worker, cancelling by button and by
// Alt+F4 after the current frame, runs that cannot start, and progress that arrives too late.
#include "viewrect/ui/VROutputProgressWnd.h"

#include <condition_variable>
#include <stdexcept>

#include "app/windows/ShellWindows.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinUser.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/windows/UiModule.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;
namespace td = np::win::test;

// An output whose run the test steers: it reports a progress, then holds until let go; frame by frame
// runs hold in the second frame until a cancel was asked for.
class CSteeredOutput : public CViewRectOutput {
public:
    CSteeredOutput(std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring path, std::wstring verb)
        : CViewRectOutput(std::move(kernel), std::move(path)), verb(std::move(verb)) {}
    std::wstring GetOutputName() const override { return verb; }
    // Runs on the worker while the test thread steers it through the fields. One of three paths is
    // taken: throw at once, hold until Release, or write frame by frame until a cancel. The
    // holding path never looks at cancel, so a test that uses it has to call Release or the run
    // does not end.
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override {
        ++runs;
        // Kept before any path is taken, so a test can call the same callback again after the run
        // is over and its window is gone.
        lastProgress = progress;
        if (raises) {
            throw std::runtime_error("disk gone");
        }
        if (!frameByFrame) {
            if (firstReport >= 0) {
                progress(firstReport);
            }
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate lets a Release made before the run count as well: the wait then
            // returns at once instead of missing the notification.
            cv.wait(lock, [this] { return released; });
            return;
        }
        TPerFrameRun run{{}, L"txt", 10, true};
        WriteOneFilePerFrame(
            run,
            [this, cancel](const TDViewRectInfo&, const std::wstring& path) {
                // The first frame passes straight through. The second waits here for the cancel,
                // then still writes its file and returns true, so a cancelled run leaves two files
                // and not one.
                if (++written == 2) {
                    inSecond = true;
                    while (!cancel->load()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
                std::ofstream(fs::path(path)) << "frame";
                return true;
            },
            cancel, failed, files, progress);
    }
    // Lets the holding path return. The flag is set under the mutex so the waiter cannot miss it,
    // and it is never reset, so one call also covers a run that starts later.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }

    std::wstring verb;
    bool frameByFrame = false;
    bool raises = false;
    // Negative means no report at all, which leaves the window with its own starting text; 0 would
    // already count as a report.
    float firstReport = -1;
    std::atomic<int> runs{0};
    std::atomic<int> written{0};
    std::atomic<bool> inSecond{false};
    VRProgressFn lastProgress;
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
};

class VROutputProgressWndTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        SetScale(100);
        // The result is kept so that TearDown removes the loop only if it was really added here.
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterShellWindows();
        RegisterViewRectWindows();
        sheets = std::make_unique<TSheets>(3);
        // Built from the sheets, and declared after them below, so the fixture lets go of the
        // kernel before the sheets are destroyed.
        kernel = RecognisedKernel(*sheets);
    }
    void TearDown() override {
        // The factory is static and would outlive the test that set it; clearing it here keeps a
        // failing worker out of the tests that follow.
        CVROutputProgressWnd::SetWorkerFactory(nullptr);
        np::win::test::PumpUntilIdle();
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        UiThreadTest::TearDown();
    }
    // Sets the scale, the system DPI and the skin source together, so that they agree. Multiplying
    // before dividing keeps the integer arithmetic exact: 150 percent gives 96 * 150 / 100 = 144,
    // while 150 / 100 alone would be cut to 1.
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    }
    std::shared_ptr<CSteeredOutput> Output(const wchar_t* verb) {
        return std::make_shared<CSteeredOutput>(kernel, (m_dir / "plan.dwg").wstring(), verb);
    }
    static std::shared_ptr<TViewRectOutputParam> Param(std::shared_ptr<CViewRectOutput> output) {
        auto p = std::make_shared<TViewRectOutputParam>();
        p->pOutput = std::move(output);
        return p;
    }
    // Runs the window over the output with an action from inside its modal run; the window's result.
    int Run(CVROutputProgressWnd* window, const std::shared_ptr<TViewRectOutputParam>& param,
            std::function<void(HWND)> action) {
        // Has to be set before Start, which returns only when the modal run has ended; the action
        // is the test's one chance to act while the window is up.
        CShellBox::OnNextModalRun(std::move(action));
        const int result = window->Start(nullptr, param);
        // The end of the run does not destroy the window, so its owner does it here. The C++
        // object stays with the caller's XPtr and can still be read.
        if (window->m_hWnd) {
            ::DestroyWindow(window->m_hWnd);
        }
        return result;
    }
    // The element's rectangle is in client coordinates, while the simulated click takes screen
    // coordinates, hence the conversion.
    static POINT Centre(HWND hwnd, CXFrame* element) {
        const RECT r = element->GetHostRect();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }

    CMessageLoop m_loop;
    bool m_loopAdded = false;
    std::unique_ptr<TSheets> sheets;
    std::shared_ptr<CViewRectDiscernKernel> kernel;
};

TEST_F(VROutputProgressWndTest, TheWindowStartsAtZeroWithTheOutputsVerbAndLooksAsKept) {
    struct TCase {
        const wchar_t* verb;
        int percent;
        const wchar_t* expected;
        bool golden;
    };
    for (const TCase& c : {TCase{L"打印", 100, L"正在打印，请稍候... (0%)", false},
                           TCase{L"转换", 100, L"正在转换，请稍候... (0%)", true},
                           TCase{L"转换", 150, L"正在转换，请稍候... (0%)", true}}) {
        SCOPED_TRACE(c.percent);
        SetScale(c.percent);
        auto output = Output(c.verb);
        auto param = Param(output);
        XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
        std::wstring shown;
        const int result = Run(window.p, param, [&](HWND box) {
            // No progress is reported in this test, so the text is the one the window starts with.
            // A missing label gives an empty string and a failed comparison instead of a crash.
            shown = window->StHint ? window->StHint->GetText() : L"";
            EXPECT_TRUE(IsWindowVisible(box));
            if (c.golden) {
                // Pending messages and the paint are worked off first, so that the picture shows a
                // finished window.
                td::PumpUntilIdle();
                UpdateWindow(box);
                const std::string name = "output-progress-window-" + std::to_string(c.percent);
                np::ui::testing::ExpectWindowGoldenPicture(
                    box, fs::path(NP_SOURCE_DIR) / "viewrect" / "ui" / "tests" / "golden" / (name + ".png"), name);
            }
            // Comes last because the output holds until now, which keeps the run from ending while
            // the window is being looked at.
            output->Release();
        });
        EXPECT_EQ(shown, c.expected);
        // The result is 2 for finished, cancelled and failed runs alike; only cancel and failed in
        // the parameter tell them apart.
        EXPECT_EQ(result, 2);
        EXPECT_EQ(param->cancel.load(), 0);
        EXPECT_EQ(param->failed, 0);
        EXPECT_EQ(output->runs.load(), 1);
    }
}

TEST_F(VROutputProgressWndTest, ProgressFromTheWorkerShowsCutPercentsAndOnlyTheEndShowsAHundred) {
    auto output = Output(L"转换");
    output->firstReport = 0.42f;
    auto param = Param(output);
    XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
    std::vector<std::pair<float, std::wstring>> seen;
    bool reached = false;
    Run(window.p, param, [&](HWND) {
        // The report is made on the worker and shows up only once this thread has pumped messages,
        // so the text is waited for and not read straight away.
        reached = td::PumpUntil([&] { return window->StHint->GetText() == L"正在转换，请稍候... (42%)"; }, 30000);
        // 0.999 must show 99, where rounding would give 100. The step down to 0.5 shows that the
        // window follows a smaller value too and does not hold the highest one.
        for (float f : {0.999f, 0.5f, 0.0049f, 1.0f}) {
            window->SetProgress(f);
            // Read without pumping: a call on the window's own thread has to take effect before it
            // returns. The bar keeps the uncut fraction, while the text has whole percents.
            seen.emplace_back(window->PcProgress->GetProgress(), window->StHint->GetText());
        }
        output->Release();
    });
    EXPECT_TRUE(reached);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, L"正在转换，请稍候... (99%)");
    EXPECT_FLOAT_EQ(seen[0].first, 0.999f);
    EXPECT_EQ(seen[1].second, L"正在转换，请稍候... (50%)");
    EXPECT_EQ(seen[2].second, L"正在转换，请稍候... (0%)");
    EXPECT_EQ(seen[3].second, L"正在转换，请稍候... (100%)");
    EXPECT_FLOAT_EQ(seen[3].first, 1.0f);
}

TEST_F(VROutputProgressWndTest, CancellingByButtonOrAltF4EndsAfterTheCurrentFrameWithoutAFailure) {
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "Alt+F4");
        auto output = Output(L"转换");
        output->frameByFrame = true;
        auto param = Param(output);
        XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
        bool stayed = false;
        const int result = Run(window.p, param, [&](HWND box) {
            // The cancel must fall inside a frame: by now the first file is written and the second
            // frame is waiting for it.
            ASSERT_TRUE(td::PumpUntil([&] { return output->inSecond.load(); }, 30000));
            if (byButton) {
                const POINT p = Centre(box, window->BtnCancel.p);
                td::Click(p.x, p.y);
            } else {
                // The key press goes to the window with the focus, so the box has to have it
                // before Alt+F4 is sent.
                SetForegroundWindow(box);
                SetFocus(box);
                td::Key(VK_F4, {VK_MENU});
            }
            td::PumpUntilIdle();
            // The close command only cancels: the window is still there until its owner destroys it.
            stayed = IsWindow(box);
        });
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(param->cancel.load(), 1);
        EXPECT_EQ(param->failed, 0);
        // Two files with no failure: the frame that was under way is completed and listed, and no
        // third one is begun.
        ASSERT_EQ(param->files.size(), 2u);
        EXPECT_EQ(output->written.load(), 2);
        for (const std::wstring& f : param->files) {
            EXPECT_TRUE(fs::exists(fs::path(f)));
        }
        std::error_code ec;
        // Both passes write beside the same drawing path, so the files go before the next pass.
        // The error code overload keeps a failed removal from throwing.
        for (const std::wstring& f : param->files) {
            fs::remove(fs::path(f), ec);
        }
    }
}

TEST_F(VROutputProgressWndTest, AWindowWithoutItsSkinOrWorkerFailsTheRunAtOnce) {
    struct TCase {
        const char* name;
        const wchar_t* skin;
        bool workerFails;
        const char* logged;
    };
    for (const TCase& c : {TCase{"no skin", L"\\ViewRect\\missing.xml", false, "skin outputprogresswnd"},
                           TCase{"no worker", L"\\ViewRect\\outputprogresswnd.xml", true, "output thread"}}) {
        SCOPED_TRACE(c.name);
        StartLogCapture();
        // An empty factory brings back the normal worker, and one that returns a null helper
        // stands for a thread that could not be started.
        CVROutputProgressWnd::SetWorkerFactory(
            c.workerFails ? CVROutputProgressWnd::WorkerFactory(
                                [](std::function<void()>, std::int32_t) { return std::shared_ptr<CODAThreadHelper>(); })
                          : nullptr);
        auto output = Output(L"打印");
        // Released beforehand so that, should the output run against expectation, it returns at
        // once and the test fails on the run count instead of hanging.
        output->Release();
        auto param = Param(output);
        XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd(c.skin));
        const int result = window->Start(nullptr, param);
        if (window->m_hWnd) {
            ::DestroyWindow(window->m_hWnd);
        }
        StopLogCapture();
        EXPECT_EQ(result, 2);
        EXPECT_EQ(param->failed, 1);
        EXPECT_EQ(output->runs.load(), 0);
        EXPECT_EQ(LogLinesWith("VROutputProgressWnd"), 1);
        EXPECT_EQ(LogLinesWith(c.logged), 1);
        // The next case expects exactly one matching line again, so it must not find those of this
        // one.
        std::filesystem::remove(m_log);
    }
}

TEST_F(VROutputProgressWndTest, AnOutputThatRaisesEndsTheRunAsFailed) {
    StartLogCapture();
    auto output = Output(L"转换");
    output->raises = true;
    auto param = Param(output);
    XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
    // The finish ends the modal run by itself.
    const int result = Run(window.p, param, [](HWND) {});
    StopLogCapture();
    EXPECT_EQ(result, 2);
    // The exception ends up as a failure with its text in the log, and is not mistaken for a
    // cancel.
    EXPECT_EQ(param->failed, 1);
    EXPECT_EQ(param->cancel.load(), 0);
    EXPECT_EQ(LogLinesWith("output err: disk gone"), 1);
}

TEST_F(VROutputProgressWndTest, ProgressThatArrivesAfterItsWindowWentReachesNoWindow) {
    auto first = Output(L"转换");
    // Released before the start, so the run finishes by itself and the action can stay empty.
    first->Release();
    VRProgressFn stale;
    {
        XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
        Run(window.p, Param(first), [](HWND) {});
        // The copy outlives the window, which is destroyed at the end of this block.
        stale = first->lastProgress;
    }
    ASSERT_TRUE(stale);
    EXPECT_EQ(CVROutputProgressWnd::Live(), nullptr);
    stale(0.5f);
    td::PumpUntilIdle();

    // Nor a window made afterwards, wherever it lies.
    auto second = Output(L"转换");
    // The new object may get the very address of the old one, so a comparison of pointers alone
    // could not tell a late report from a current one.
    XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
    std::wstring shown;
    Run(window.p, Param(second), [&](HWND) {
        // The second output reports nothing itself, so a text of 50% could come only from the
        // stale callback. Pumping first gives a queued report the chance to arrive before the text
        // is read.
        stale(0.5f);
        td::PumpUntilIdle();
        shown = window->StHint->GetText();
        second->Release();
    });
    EXPECT_EQ(shown, L"正在转换，请稍候... (0%)");
}

}  // namespace
