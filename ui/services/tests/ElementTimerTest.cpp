/*
 * Drives the shared element timers and CxTimer on a simulated clock: time moves only when a test
 * advances it, and due timers run only while messages are pumped, so a test decides exactly when a
 * tick arrives. Owner objects append "name:id" to a log that is compared whole, which checks the
 * order and the number of calls together. The test hooks show whether the shared driver is running
 * and how many entries it holds.
 */
#include "ui/services/ElementTimer.h"

#include <string>
#include <vector>

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::UiTest;
namespace wt = np::win::test;

// Records its ticks; may kill another owner's timer or its own while it runs.
struct Owner {
    // The callback is given this Owner's address, so an Owner has to stay where it was made while
    // a timer may call it.
    explicit Owner(std::string name) : name(std::move(name)), callback(this, &Owner::Tick) {}
    LONG Tick(int id) {
        log->push_back(name + ":" + std::to_string(id));
        if (killOther) {
            // Id 0 removes every timer of that callback, whatever ids they were set with.
            KillElementTimer(killOther->callback, 0);
        }
        return 0;
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
    Owner* killOther = nullptr;
    TTimerCallbackPtr<Owner> callback;
};

class ElementTimerTest : public UiTest {
protected:
    // The clock has to move before the pump, or the pump would still see the old time and find
    // nothing due.
    void Step(unsigned ms = kElementTimerPeriodMs) {
        wt::AdvanceClock(ms);
        wt::PumpUntilIdle();
    }
    std::vector<std::string> log;
};

TEST_F(ElementTimerTest, IntervalsRoundUpToTheFiftyMillisecondTick) {
    Owner a("a");
    Owner b("b");
    a.log = b.log = &log;
    // Intervals are rounded up to whole 50 ms ticks: 10 becomes 50 and 51 becomes 100. So nothing
    // has run after 40 ms, a runs at 50 ms, and a and b both run at 100 ms.
    ASSERT_EQ(SetElementTimer(10, a.callback, 1), 1);
    ASSERT_EQ(SetElementTimer(51, b.callback, 2), 1);
    wchar_t title[32] = {};
    GetWindowTextW(np::ui::test::ElementTimerWindow(), title, 32);
    EXPECT_STREQ(title, L"TimerWin1");
    // rfind with start 0 is a prefix test; whatever follows the prefix is left open.
    EXPECT_EQ(np::ui::test::ElementTimerClassName().rfind(L"x_timer", 0), 0u);
    EXPECT_EQ(np::ui::test::ElementTimerWindowState(), 1);
    Step(40);
    EXPECT_TRUE(log.empty());
    Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:1", "b:2"}));
    EXPECT_EQ(KillElementTimer(a.callback, 0), S_OK);
    EXPECT_EQ(KillElementTimer(b.callback, 2), S_OK);
    // Removing the last timer stops the driver, and a further kill finds nothing and fails.
    EXPECT_EQ(np::ui::test::ElementTimerWindowState(), 0);
    EXPECT_EQ(KillElementTimer(b.callback, 2), E_FAIL);
}

TEST_F(ElementTimerTest, DuplicateIdsAndIdZeroAreRefused) {
    Owner a("a");
    Owner b("b");
    struct Case {
        int first;
        int second;
        int added;
    };
    // For one callback an id is refused when it is already set, or when either the old or the new
    // id is 0. Only 5 followed by 6 adds a second timer.
    for (const Case& c : {Case{5, 5, 0}, Case{5, 6, 1}, Case{0, 6, 0}, Case{5, 0, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        ASSERT_EQ(SetElementTimer(100, a.callback, c.first), 1);
        EXPECT_EQ(SetElementTimer(100, a.callback, c.second), c.added);
        // Another callback is never in the way.
        EXPECT_EQ(SetElementTimer(100, b.callback, c.first), 1);
        EXPECT_EQ(KillElementTimer(a.callback, 0), S_OK);
        EXPECT_EQ(KillElementTimer(b.callback, 0), S_OK);
        EXPECT_EQ(np::ui::test::ElementTimerCount(), 0u);
    }
    EXPECT_EQ(SetElementTimer(100, nullptr, 3), 0);
}

TEST_F(ElementTimerTest, KillDuringATickStopsADueTimerInTheSameTick) {
    Owner a("a");
    Owner b("b");
    a.log = b.log = &log;
    // a is set first and ticks first. Both are due at 50 ms, so b is removed after the pass has
    // begun but before its own turn.
    a.killOther = &b;
    ASSERT_EQ(SetElementTimer(50, a.callback, 7), 1);
    ASSERT_EQ(SetElementTimer(50, b.callback, 8), 1);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:7"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "a:7"}));
    KillElementTimer(a.callback, 0);
}

TEST_F(ElementTimerTest, OneShotEntryFiresOnceAndTheDriverRunsUntilTheNextKill) {
    Owner a("a");
    a.log = &log;
    TTimerEntry entry;
    entry.oneShot = true;
    entry.callback = a.callback;
    entry.id = 10001;
    entry.interval = 100;
    // The interval is counted from lastFire, so the entry is due 100 ms from now. Four steps cover
    // 200 ms, enough to show a second run if there were one.
    entry.lastFire = ElementTimerNow();
    ASSERT_EQ(AddTimerEntry(entry), 1);
    for (int i = 0; i < 4; ++i) {
        Step();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a:10001"}));
    EXPECT_EQ(np::ui::test::ElementTimerCount(), 0u);
    // The one-shot removed its own entry, but that does not stop the driver. The next kill does,
    // even though it finds no timer and returns E_FAIL.
    EXPECT_EQ(np::ui::test::ElementTimerWindowState(), 1);
    EXPECT_EQ(KillElementTimer(a.callback, 0), E_FAIL);
    EXPECT_EQ(np::ui::test::ElementTimerWindowState(), 0);
}

TEST_F(ElementTimerTest, ReleasedOwnerIsNotCalledByAnEntryStillHoldingItsCallback) {
    std::vector<std::string> local;
    ITimerCallback* held = nullptr;
    {
        Owner a("a");
        a.log = &local;
        held = a.callback;
        // The extra reference keeps the callback object alive after the Owner is gone; it is given
        // back at the end of the test.
        held->AddRef();
        ASSERT_EQ(SetElementTimer(50, a.callback, 1), 1);
    }
    Step();
    EXPECT_TRUE(local.empty());
    // With its owner gone, the callback answers -1 and does not enter Tick.
    EXPECT_EQ(held->OnTimer(1), -1);
    EXPECT_EQ(KillElementTimer(held, 0), S_OK);
    held->Release();
}

struct CxOwner {
    void Fire(UINT id, void* user) {
        // Packs id and user value into one number: id 1 with user value 3 is recorded as 13.
        fired.push_back(static_cast<int>(id) * 10 + static_cast<int>(reinterpret_cast<INT_PTR>(user)));
        if (restart) {
            // Cleared before the restart, so the timer restarts itself once only.
            restart = false;
            timer->StartTimer(id, 50, &CxOwner::Fire, false, user);
        }
    }
    std::vector<int> fired;
    bool restart = false;
    CxTimer<CxOwner>* timer = nullptr;
};

TEST_F(ElementTimerTest, CxTimerOneShotMayRestartItselfAndRepeatingKeepsGoing) {
    CxOwner owner;
    CxTimer<CxOwner> timer(&owner);
    owner.timer = &timer;
    wchar_t name[32] = {};
    GetClassNameW(timer.Window(), name, 32);
    EXPECT_STREQ(name, L"QZSTMgeTmWnd");
    owner.restart = true;
    ASSERT_TRUE(timer.StartTimer(1, 0, &CxOwner::Fire, false, reinterpret_cast<void*>(3)));
    ASSERT_TRUE(timer.StartTimer(2, 100, &CxOwner::Fire, true, reinterpret_cast<void*>(4)));
    // Interval 0 is already due in this first 10 ms step. The callback sets timer 1 again for 50
    // ms, which is why HasTimer still finds it afterwards.
    Step(10);
    EXPECT_EQ(owner.fired, (std::vector<int>{13}));
    EXPECT_TRUE(timer.HasTimer(1));
    // The clock reaches 60, 110 and 210 ms. The restarted timer 1 ends at 60; timer 2 comes due at
    // 100 and again by 210.
    Step(50);
    Step(50);
    Step(100);
    EXPECT_FALSE(timer.HasTimer(1));
    int ones = 0;
    int twos = 0;
    for (int f : owner.fired) {
        ones += f == 13;
        twos += f == 24;
    }
    EXPECT_EQ(ones, 2);
    EXPECT_GE(twos, 2);
    timer.KillAllTimers();
    const size_t before = owner.fired.size();
    Step(500);
    EXPECT_EQ(owner.fired.size(), before);
}

}  // namespace
