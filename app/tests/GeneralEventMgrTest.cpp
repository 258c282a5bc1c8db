#include "app/GeneralEventMgr.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win/TestDisplay.h"

namespace {

struct Recorder : IGeneralEventObserver {
    std::vector<std::pair<std::wstring, void*>> seen;
    std::function<void()> onEvent;
    void OnGeneralEvent(const std::wstring& name, void* data) override {
        seen.emplace_back(name, data);
        if (onEvent)
            onEvent();
    }
};

class GeneralEvents : public ::testing::Test {
protected:
    void SetUp() override {
        np::win::test::UseHeadless();
        ASSERT_TRUE(Mgr().CreateMsgWindow());
    }
    void TearDown() override {
        for (auto* r : {&a, &b}) {
            Mgr().RemoveObserver(L"open", r);
            Mgr().RemoveObserver(L"close", r);
        }
        np::win::test::PumpUntilIdle();
    }
    static CGeneralEventMgr& Mgr() { return CGeneralEventMgr::Instance(); }
    Recorder a, b;
};

TEST_F(GeneralEvents, EveryObserverOfTheNameGetsEachEventOnceOnTheMainThread) {
    Mgr().AddObserver(L"open", &a);
    Mgr().AddObserver(L"open", &b);
    Mgr().AddObserver(L"close", &a);
    int payload = 7;
    // Posted from another thread, delivered when the main thread pumps.
    std::thread([&] { Mgr().PostEvent(L"open", &payload); }).join();
    Mgr().PostEvent(L"nobody", nullptr);  // dropped silently
    Mgr().PostEvent(L"close", nullptr);
    EXPECT_TRUE(a.seen.empty());
    np::win::test::PumpUntilIdle();
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[0], (std::pair<std::wstring, void*>{L"open", &payload}));
    EXPECT_EQ(a.seen[1].first, L"close");
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].second, &payload);
}

TEST_F(GeneralEvents, EventsPostedDuringDispatchWaitForTheNextRound) {
    Mgr().AddObserver(L"open", &a);
    a.onEvent = [&] {
        if (a.seen.size() == 1) {
            Mgr().PostEvent(L"open", nullptr);
            EXPECT_EQ(Mgr().DispatchPending(), 0);  // the new event is not part of this round...
            EXPECT_EQ(a.seen.size(), 2u);           // ...but a fresh dispatch delivers it
        }
    };
    Mgr().PostEvent(L"open", nullptr);
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(SendMessageW(Mgr().GetMsgWindow(), CGeneralEventMgr::kDispatchMessage, 0, 0), 0);
}

}  // namespace
