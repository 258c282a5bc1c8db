#include "ui/windows/AnimateMgr.h"

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::UiTest;
namespace wt = np::win::test;

struct Counter : IAnimateObject {
    LRESULT OnAnimate() override {
        ++ticks;
        return 0;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    int ticks = 0;
    ULONG refs = 0;
};

using AnimateMgrTest = UiTest;

TEST_F(AnimateMgrTest, ThreadLivesOnlyWhileSomethingAnimates) {
    CAnimateMgr* mgr = GetAnimateMgr();
    ASSERT_TRUE(wt::PumpUntil([&] { return mgr->LiveThreads() == 0; }));
    const int started = mgr->ThreadsStarted();
    Counter a;
    mgr->AddObject(&a);
    mgr->AddObject(&a);
    EXPECT_EQ(mgr->ObjectCount(), 1u);
    EXPECT_EQ(a.refs, 2u);
    EXPECT_EQ(mgr->LiveThreads(), 1);
    EXPECT_TRUE(wt::PumpUntil([&] { return a.ticks >= 3; }));

    mgr->RemoveObject(&a);
    EXPECT_EQ(mgr->ObjectCount(), 0u);
    EXPECT_TRUE(wt::PumpUntil([&] { return mgr->LiveThreads() == 0; }));
    EXPECT_EQ(mgr->ThreadsStarted(), started + 1);
    wt::PumpUntilIdle();
    const int ticksAfter = a.ticks;
    Counter b;
    mgr->AddObject(&b);
    EXPECT_TRUE(wt::PumpUntil([&] { return b.ticks >= 1; }));
    EXPECT_EQ(a.ticks, ticksAfter);
    EXPECT_EQ(mgr->ThreadsStarted(), started + 2);
    mgr->RemoveObject(&b);
    EXPECT_TRUE(wt::PumpUntil([&] { return mgr->LiveThreads() == 0; }));
}

TEST_F(AnimateMgrTest, QuickRemoveAndAddKeepsASingleTickingThread) {
    CAnimateMgr* mgr = GetAnimateMgr();
    ASSERT_TRUE(wt::PumpUntil([&] { return mgr->LiveThreads() == 0; }));
    Counter a;
    for (int i = 0; i < 50; ++i) {
        mgr->AddObject(&a);
        mgr->RemoveObject(&a);
        mgr->AddObject(&a);
        EXPECT_EQ(mgr->LiveThreads(), 1);
        mgr->RemoveObject(&a);
    }
    EXPECT_EQ(a.refs, 0u);
    EXPECT_TRUE(wt::PumpUntil([&] { return mgr->LiveThreads() == 0; }));
}

}  // namespace
