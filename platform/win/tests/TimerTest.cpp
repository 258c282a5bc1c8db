/*
 * Checks SetTimer and KillTimer against a clock that moves only when a test advances it. The
 * window tests share one pattern: create a recorder window, set a timer, advance the clock, pump
 * the queue, then look at what was recorded. Advancing alone delivers nothing, so each expected
 * tick needs a pump after it. Thread timers have no window to record them and report through their
 * callback instead.
 */
#include "WinTestSupport.h"

#include <atomic>
#include <thread>

namespace np::win::testing {
namespace {

using Timers = WinTest;

// The count is cumulative, since reading does not clear the log: a test that expects one more tick
// compares with the previous total plus one.
size_t Ticks(HWND w, UINT_PTR id) {
    size_t n = 0;
    for (auto& r : Only(WM_TIMER, w)) {
        n += r.wParam == id;
    }
    return n;
}

TEST_F(Timers, FireOnTheTestClockAndCoalesce) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 10, 10);
    ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 5), 0u);
    test::AdvanceClock(99);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 5), 0u);
    test::AdvanceClock(1);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 5), 1u);
    // Ten periods without a look at the queue still make one WM_TIMER.
    test::AdvanceClock(1000);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 5), 2u);
    ASSERT_TRUE(KillTimer(w, 5));
    test::AdvanceClock(1000);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 5), 2u);
    EXPECT_FALSE(KillTimer(w, 5));
}

TEST_F(Timers, SettingAnExistingIdRestartsIt) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 1, 100, nullptr);
    test::AdvanceClock(80);
    // Setting the same id at 80 moves the due time from 100 to 180, so the pump at 160 finds
    // nothing and the one at 180 finds one tick.
    SetTimer(w, 1, 100, nullptr);
    test::AdvanceClock(80);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 1), 0u);
    test::AdvanceClock(20);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 1), 1u);
}

TEST_F(Timers, IntervalsBelowTheMinimumAreRaised) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 2, 1, nullptr);
    test::AdvanceClock(USER_TIMER_MINIMUM - 1);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 2), 0u);
    test::AdvanceClock(1);
    test::PumpUntilIdle();
    EXPECT_EQ(Ticks(w, 2), 1u);
}

// Global because a lambda must capture nothing to convert to TIMERPROC.
std::vector<UINT_PTR> g_procTicks;

TEST_F(Timers, ThreadTimersRunTheirProcedureAndGetFreshIds) {
    g_procTicks.clear();
    TIMERPROC proc = [](HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
        EXPECT_EQ(hwnd, nullptr);
        EXPECT_EQ(msg, WM_TIMER);
        g_procTicks.push_back(id);
    };
    UINT_PTR a = SetTimer(nullptr, 0, 50, proc);
    UINT_PTR b = SetTimer(nullptr, 0, 70, proc);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Pumping at 50 and again at 70 fixes the order as a, then b; a is not due again until 100.
    test::AdvanceClock(50);
    test::PumpUntilIdle();
    test::AdvanceClock(20);
    test::PumpUntilIdle();
    EXPECT_EQ(g_procTicks, (std::vector<UINT_PTR>{a, b}));
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
}

TEST_F(Timers, DestroyingTheWindowEndsItsTimers) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 9, 10, nullptr);
    DestroyWindow(w);
    test::AdvanceClock(100);
    EXPECT_EQ(test::PumpUntilIdle(), 0);
    EXPECT_EQ(SetTimer(w, 9, 10, nullptr), 0u) << "no timers on a window that is gone";
}

TEST_F(Timers, TimersComeAfterPostedMessagesAndPaint) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    test::PumpUntilIdle();
    SetTimer(w, 3, 10, nullptr);
    test::AdvanceClock(10);
    // The timer is already due before the paint and the post are requested, the reverse of the
    // expected delivery order, so arrival order cannot explain a pass.
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_APP, 0, 0);
    Log().clear();
    test::PumpUntilIdle();
    EXPECT_EQ(Kinds(w, {WM_APP, WM_PAINT, WM_TIMER}), (std::vector<UINT>{WM_APP, WM_PAINT, WM_TIMER}));
}

// Made on a thread before its message queue, so destroyed after it when the thread ends, as a window
// held in a static is destroyed after the main thread's queue at process exit.
struct TLateTimerKiller {
    UINT_PTR id = 0;
    std::atomic<int>* killed = nullptr;
    ~TLateTimerKiller() {
        if (id && killed) {
            killed->store(KillTimer(nullptr, id) ? 1 : 0);
        }
    }
};
thread_local TLateTimerKiller t_lateKiller;

TEST_F(Timers, ATimerKilledAfterItsThreadsQueueIsGoneIsNoLongerThere) {
    for (int round = 0; round < 20; ++round) {
        // Starts at -1 so that a destructor that never stored a result is told apart from a failed
        // kill, which stores 0.
        std::atomic<int> killed{-1};
        std::thread([&killed] {
            // This first use constructs the thread's object, so it must stay ahead of SetTimer:
            // thread_local objects are destroyed in reverse order of construction. The join keeps
            // the atomic alive until that destructor has written to it.
            t_lateKiller.killed = &killed;
            t_lateKiller.id = SetTimer(nullptr, 0, 1000, [](HWND, UINT, UINT_PTR, DWORD) {});
        }).join();
        EXPECT_EQ(killed.load(), 0) << "the timer went with the queue; killing it finds nothing";
    }
}

}  // namespace
}  // namespace np::win::testing
