// The recognition manager: one run at a time, stopping, destruction mid-run, failed runs, and the
// outputs it creates and makes current.
#include "viewrect/output/ViewRectManager.h"

#include <condition_variable>
#include <system_error>

#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace td = np::win::test;

// Holds the recognition thread before it starts recognising until the test lets it go.
struct TGate {
    // Guards both flags below. The recognition thread and the test thread share one condition
    // variable but wait for different flags.
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    // Never set back to false, so a later thread from the same gate passes straight through.
    bool open = false;
    // The thread it returns keeps a pointer to this gate, so the gate must outlive each run
    // started with it.
    CViewRectManager::ThreadFactory Factory() {
        return [this](std::function<void()> body) {
            return std::thread([this, body] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    entered = true;
                    // notify_all, because waiters with different conditions share this variable
                    // and waking just one could wake the wrong one.
                    cv.notify_all();
                    // Waiting gives up the mutex, which lets WaitEntered and Open take it. The
                    // condition is checked first, so an Open that came before the thread got here
                    // is not lost.
                    cv.wait(lock, [this] { return open; });
                }
                // Runs after the inner block has released the mutex, so a long recognition does
                // not hold up the test's calls on the gate.
                body();
            });
        };
    }
    // Returns once the thread stands at the gate, or has already passed it, since entered stays
    // true.
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

class ViewRectManagerTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        sheets = std::make_unique<TSheets>(4);
        // The count comes from a kernel recognised apart from any manager, so the tests compare
        // the manager's runs with an independent result.
        expected = RecognisedKernel(*sheets)->GetViewRectCount();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a wrong frame count.
        ASSERT_EQ(expected, 4u);
    }
    void TearDown() override {
        // Makers are registered outside the fixture and outlast a test. One that captured a test's
        // local by reference would dangle, and AKindWithoutItsOutputInTheProgramIsNotCreated needs
        // none to be left.
        for (ViewRectOutputType t : {vr_print, vr_topdf, vr_toimg}) {
            RegisterViewRectOutputMaker(t, nullptr);
        }
        UiThreadTest::TearDown();
    }
    std::unique_ptr<CViewRectManager> Manager() {
        return std::make_unique<CViewRectManager>(sheets->db, OdGsLayoutHelperPtr(), sheets->extents,
                                                  L"/plans/sheets.dwg", L"/out/pdf/", L"/out/img/");
    }
    static bool Settled(const CViewRectManager& m) { return m.GetDiscernState() != vrds_running; }

    std::unique_ptr<TSheets> sheets;
    std::size_t expected = 0;
};

TEST_F(ViewRectManagerTest, ASecondStartWhileRunningIsIgnoredAndTheFirstCallbackRunsOnce) {
    auto m = Manager();
    TGate gate;
    // The gate holds the first run, so the second start is certain to meet a run still in
    // progress, however fast recognition is.
    m->SetThreadFactory(gate.Factory());
    int first = 0, second = 0;
    m->StartDiscern([&] { ++first; });
    m->StartDiscern([&] { ++second; });
    EXPECT_EQ(m->GetDiscernState(), vrds_running);
    gate.Open();
    ASSERT_TRUE(td::PumpUntil([&] { return first > 0; }, 60000));
    // Handles whatever is still queued, so a repeated first callback or a late second one would
    // show in the counts.
    td::PumpUntilIdle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(m->GetDiscernState(), vrds_finished);
    EXPECT_EQ(m->GetKernel()->GetViewRectCount(), expected);
    EXPECT_FALSE(m->LastDiscernFailed());

    // A stop after the finish keeps the frames; a new start after the finish runs again.
    m->StopDiscern();
    EXPECT_EQ(m->GetDiscernState(), vrds_finished);
    EXPECT_EQ(m->GetKernel()->GetViewRectCount(), expected);
    // A null factory takes the gate away, and the manager starts its thread in its own way again.
    m->SetThreadFactory(nullptr);
    // second is still 0 here: the callback of the ignored start was dropped, not kept for later.
    m->StartDiscern([&] { ++second; });
    ASSERT_TRUE(td::PumpUntil([&] { return second > 0; }, 60000));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m->GetKernel()->GetViewRectCount(), expected);
}

TEST_F(ViewRectManagerTest, AStopDuringARunClearsEverythingAndALaterStartRunsAfresh) {
    auto m = Manager();
    TGate gate;
    m->SetThreadFactory(gate.Factory());
    int called = 0;
    m->StartDiscern([&] { ++called; });
    gate.WaitEntered();
    // The gate opens before the stop. If the stop waits for the thread, a closed gate would block
    // both for good.
    gate.Open();
    // No messages are pumped between the start and this call, so the completion cannot have been
    // handled yet, even if recognition is already over.
    m->StopDiscern();
    EXPECT_EQ(m->GetDiscernState(), vrds_none);
    EXPECT_EQ(m->GetKernel()->GetViewRectCount(), 0u);
    EXPECT_EQ(m->GetKernel()->GetDiscernCount(), 0u);
    EXPECT_EQ(m->GetKernel()->GlobalViewRect(), nullptr);
    // The abandoned run's completion arrives and does nothing.
    td::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(m->GetDiscernState(), vrds_none);

    m->SetThreadFactory(nullptr);
    // Adding 10 tells the runs apart: 10 means only this callback ran, 11 would mean the abandoned
    // one ran too.
    m->StartDiscern([&] { called += 10; });
    ASSERT_TRUE(td::PumpUntil([&] { return called > 0; }, 60000));
    EXPECT_EQ(called, 10);
    EXPECT_EQ(m->GetDiscernState(), vrds_finished);
    EXPECT_EQ(m->GetKernel()->GetViewRectCount(), expected);
}

TEST_F(ViewRectManagerTest, DestroyingTheManagerMidRunWaitsAndTheLateCompletionDoesNothing) {
    auto m = Manager();
    TGate gate;
    m->SetThreadFactory(gate.Factory());
    int called = 0;
    // A weak pointer, because a shared one would keep the kernel alive and the expiry check below
    // could never succeed.
    std::weak_ptr<CViewRectDiscernKernel> kernel = m->GetKernel();
    m->StartDiscern([&] { ++called; });
    gate.WaitEntered();
    // Must come before the reset: the destructor waits for the thread, which cannot end while the
    // gate is closed.
    gate.Open();
    m.reset();
    // The thread has ended (the kernel went with the manager); what it posted is harmless.
    EXPECT_TRUE(kernel.expired());
    td::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(called, 0);
}

TEST_F(ViewRectManagerTest, ARunThatCannotStartOrRaisesEndsFailedWithNoFramesAndTheNextStartWorks) {
    struct TCase {
        const char* name;
        bool managerThreadFails;  // else the recognition itself raises
    };
    for (const TCase& c : {TCase{"thread start fails", true}, TCase{"recognition raises", false}}) {
        SCOPED_TRACE(c.name);
        StartLogCapture();
        auto m = Manager();
        // Fails as std::thread does when the system has no thread to give. The return type is
        // spelled out because a body that only throws would be deduced as void.
        const auto refuse = [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        if (c.managerThreadFails) {
            m->SetThreadFactory(refuse);
        } else {
            // With several processors the kernel asks its own factory for threads, so the refusal
            // is raised inside recognition while the manager's thread starts normally.
            m->GetKernel()->SetProcessorCount(4);
            m->GetKernel()->SetThreadFactory(refuse);
        }
        int called = 0;
        m->StartDiscern([&] { ++called; });
        // A failed run still calls its callback, so a page waiting for the end is not left
        // hanging.
        ASSERT_TRUE(td::PumpUntil([&] { return called > 0; }, 60000));
        td::PumpUntilIdle();
        EXPECT_EQ(called, 1);
        EXPECT_TRUE(m->LastDiscernFailed());
        EXPECT_EQ(m->GetDiscernState(), vrds_none);
        EXPECT_EQ(m->GetKernel()->GetViewRectCount(), 0u);
        // Capture ends before the retry, so the count below covers the failed run alone.
        StopLogCapture();
        EXPECT_EQ(LogLinesWith("ViewRect discern"), 1);

        m->SetThreadFactory(nullptr);
        m->GetKernel()->SetThreadFactory(nullptr);
        m->StartDiscern([&] { called += 10; });
        // called is already 1 from the failed run, so the wait is for more than 1, and 1 + 10
        // gives 11.
        ASSERT_TRUE(td::PumpUntil([&] { return called > 1; }, 60000));
        EXPECT_EQ(called, 11);
        EXPECT_FALSE(m->LastDiscernFailed());
        EXPECT_EQ(m->GetDiscernState(), vrds_finished);
        EXPECT_EQ(m->GetKernel()->GetViewRectCount(), expected);
        // Removes the log so that the second case counts only its own line.
        std::filesystem::remove(m_log);
    }
}

// The three kinds, each made by its maker with the kernel, the drawing path and its own folder.
TEST_F(ViewRectManagerTest, OutputsAreMadeOnceByKindWithTheirFoldersAndOnlyTheCurrentIsActive) {
    std::vector<TViewRectOutputSource> made;
    for (ViewRectOutputType t : {vr_print, vr_topdf, vr_toimg}) {
        // Keeps a reference to made, which is valid only within this test. TearDown unregisters
        // the makers afterwards.
        RegisterViewRectOutputMaker(t, [&made](const TViewRectOutputSource& s) {
            made.push_back(s);
            return std::make_shared<CFakeFrameOutput>(s.kernel, s.drawingPath, s.folder);
        });
    }
    auto m = Manager();
    // Current before creation: the kind is taken, no output.
    m->SetCurrentOutput(vr_topdf);
    EXPECT_EQ(m->GetOutputType(), vr_topdf);
    EXPECT_EQ(m->GetCurrentOutput(), nullptr);

    struct TCase {
        ViewRectOutputType type;
        const wchar_t* folder;
    };
    for (const TCase& c : {TCase{vr_print, L""}, TCase{vr_topdf, L"/out/pdf/"}, TCase{vr_toimg, L"/out/img/"}}) {
        SCOPED_TRACE(c.type);
        made.clear();
        ASSERT_TRUE(m->CreateOutput(c.type));
        auto first = m->GetOutput(c.type);
        // The index and the parameter version mark this object, so a second CreateOutput that
        // replaced or reset it would be noticed. No recognition has run, yet index 2 stays:
        // setting it does not clamp.
        first->SetCurIndex(2);
        first->NotifyParamChanged();
        EXPECT_TRUE(m->CreateOutput(c.type));
        EXPECT_EQ(m->GetOutput(c.type), first);
        EXPECT_EQ(first->GetCurIndex(), 2);
        EXPECT_EQ(first->GetParamVersion(), 1);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].kernel, m->GetKernel());
        EXPECT_EQ(made[0].drawingPath, L"/plans/sheets.dwg");
        EXPECT_EQ(made[0].folder, c.folder);
    }
    // The casts hold because the makers above build nothing but CFakeFrameOutput. The raw pointers
    // own nothing and rely on the manager keeping its outputs.
    auto* print = static_cast<CFakeFrameOutput*>(m->GetOutput(vr_print).get());
    auto* pdf = static_cast<CFakeFrameOutput*>(m->GetOutput(vr_topdf).get());
    m->SetCurrentOutput(vr_print);
    m->SetCurrentOutput(vr_topdf);
    EXPECT_EQ(print->activations, 1);
    EXPECT_EQ(print->deactivations, 1);
    // The pdf kind was already current when its output was made, and that did not count as an
    // activation. The single one comes from the switch just above.
    EXPECT_EQ(pdf->activations, 1);
    EXPECT_EQ(m->GetCurrentOutput().get(), pdf);
    EXPECT_EQ(m->GetImageOutput(), m->GetOutput(vr_toimg));

    // Any other kind creates nothing and leaves no current output.
    for (int other : {0, 4, -1}) {
        EXPECT_FALSE(m->CreateOutput(static_cast<ViewRectOutputType>(other)));
        EXPECT_EQ(m->GetOutput(static_cast<ViewRectOutputType>(other)), nullptr);
    }
    // An unknown kind is stored as vr_none, not as the number given, and the pdf output is
    // deactivated on the way.
    m->SetCurrentOutput(static_cast<ViewRectOutputType>(4));
    EXPECT_EQ(m->GetOutputType(), vr_none);
    EXPECT_EQ(m->GetCurrentOutput(), nullptr);
    EXPECT_EQ(pdf->deactivations, 1);

    // The manager's end deactivates the current output.
    m->SetCurrentOutput(vr_print);
    // Holds the output beyond the manager, so that print can still be read after the reset.
    std::shared_ptr<CViewRectOutput> keep = m->GetOutput(vr_print);
    m.reset();
    // One deactivation came from the switch to pdf, the second from the manager's destruction.
    EXPECT_EQ(print->deactivations, 2);
}

TEST_F(ViewRectManagerTest, AKindWithoutItsOutputInTheProgramIsNotCreated) {
    auto m = Manager();
    // No maker is registered at this point, so creation reports false and the lookups give null.
    EXPECT_FALSE(m->CreateOutput(vr_print));
    EXPECT_EQ(m->GetOutput(vr_print), nullptr);
    EXPECT_EQ(m->GetImageOutput(), nullptr);
}

}  // namespace
