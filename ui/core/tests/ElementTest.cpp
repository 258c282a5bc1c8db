// Scale record, property value rules, element identity, events and delayed events, named
// notifications.
#include "ui/core/XElement.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

using ScaleTest = UiTest;

TEST_F(ScaleTest, ValuesAndRectsFollowMulDivRounding) {
    TDpiScale s;
    s.percent = 150;
    EXPECT_EQ(s.ScaleValue(7), 7) << "disabled: unchanged";
    s.enabled = true;
    const std::pair<int, int> values[] = {{1, 2}, {3, 5}, {-1, -2}, {7, 11}, {0, 0}, {100, 150}};
    for (auto [in, out] : values) {
        EXPECT_EQ(s.ScaleValue(in), out) << in;
    }
    RECT r{1, 1, 2, 2};
    s.ScaleRect(r);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 4) << "scaled size added to the scaled origin";
    EXPECT_EQ(r.bottom, 4);
    s.percent = 100;
    RECT same{1, 1, 2, 2};
    s.ScaleRect(same);
    EXPECT_EQ(same.right, 2);
    RECT forced{10, 10, 20, 30};
    TDpiScale::ScaleRectBy(forced, 200);
    EXPECT_EQ(forced.left, 20);
    EXPECT_EQ(forced.right, 40);
    EXPECT_EQ(forced.bottom, 60);
}

TEST_F(ScaleTest, StartupStepTakesThePercentOfTheSystemDpi) {
    const std::pair<UINT, int> steps[] = {{96, 100}, {120, 150}, {144, 150}, {168, 150}, {192, 200}};
    for (auto [dpi, percent] : steps) {
        ASSERT_TRUE(np::win::test::SetSystemDpi(dpi));
        *GetDpiScale() = TDpiScale{};
        EXPECT_EQ(GetSystemDpi(), dpi);
        ApplyStartupUiScale();
        EXPECT_TRUE(GetDpiScale()->enabled) << dpi;
        EXPECT_EQ(GetDpiScale()->percent, percent) << dpi;
    }
    // Once enabled, the step leaves the record alone.
    ASSERT_TRUE(np::win::test::SetSystemDpi(96));
    ApplyStartupUiScale();
    EXPECT_EQ(GetDpiScale()->percent, 200);
    EXPECT_EQ(UiScalePercentForDpi(72), 100);
    EXPECT_TRUE(IsWindows6xOrLater(2));
}

TEST(PropertyValues, ParseByTheSharedRules) {
    EXPECT_TRUE(ParseBool(L"true"));
    for (const wchar_t* no : {L"True", L"1", L"TRUE", L"", L"true "}) {
        EXPECT_FALSE(ParseBool(no)) << "only exactly \"true\" is true";
    }
    const std::pair<const wchar_t*, int> ints[] = {{L"42", 42}, {L"  -7px", -7}, {L"+3", 3},
                                                   {L"abc", 0}, {L"", 0},        {L"12,5", 12}};
    for (auto [text, value] : ints) {
        EXPECT_EQ(ParseInt(text), value);
    }
    RECT r = ParseRect(L"10,20");
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    r = ParseRect(L" 1, 2, -3, 4");
    EXPECT_EQ(r.right, -3);
    EXPECT_EQ(r.bottom, 4);
    r = ParseRect(L"1;2,3,4");
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 0) << "reading stops at the first mismatch";
    EXPECT_EQ(ParseColor(L"255,0,0"), 0x000000FFu);
    EXPECT_EQ(ParseColor(L"256,1,2"), 0x00020100u) << "each number modulo 256";
    EXPECT_EQ(ParseColor(L"0,0,511"), 0x00FF0000u);
}

// An observer that records its calls in a shared log, optionally acting on its element.
struct Probe {
    std::vector<std::pair<Probe*, int>>* log;
    UINT answer;
    std::function<void()> action;
    UINT On(int id, CXElement*, INT_PTR) {
        log->push_back({this, id});
        if (action) {
            action();
        }
        return answer;
    }
};

using ElementTest = UiTest;

TEST_F(ElementTest, ReferencesStartAtZeroAndTheObjectIdIsBorrowed) {
    auto* element = new CXElement();
    EXPECT_EQ(element->Release(), 0u) << "a count of 0 is left alone";
    element->AddRef();
    void* out = nullptr;
    EXPECT_EQ(element->QueryInterface(IID_XElementObject, &out), S_OK);
    EXPECT_EQ(out, element);
    EXPECT_EQ(element->RefCount(), 1u);
    out = nullptr;
    EXPECT_EQ(element->QueryInterface(IID_CXFrame, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    auto* frame = new CXFrame();
    frame->AddRef();
    EXPECT_EQ(frame->QueryInterface(IID_CXFrame, &out), S_OK);
    EXPECT_EQ(frame->RefCount(), 2u) << "the class's own identifier adds a reference";
    frame->Release();
    EXPECT_EQ(frame->Release(), 0u);
    EXPECT_EQ(element->Release(), 0u);
}

TEST_F(ElementTest, ObserversRunInAddressOrderOnceEachAndTheLastAnswers) {
    std::vector<std::pair<Probe*, int>> log;
    Probe probes[2] = {{&log, 11, nullptr}, {&log, 22, nullptr}};
    TXEventObserverObj<Probe> a(&probes[0], nullptr, &Probe::On);
    TXEventObserverObj<Probe> b(&probes[1], nullptr, &Probe::On);
    XPtr<CXElement> element(new CXElement());
    EXPECT_EQ(element->FireEvent(5, 0), 0u) << "no observers";
    EXPECT_EQ(element->AddEventObserver(5, nullptr), E_FAIL);
    ASSERT_EQ(element->AddEventObserver(5, &a), S_OK);
    ASSERT_EQ(element->AddEventObserver(5, &a), S_OK);
    ASSERT_EQ(element->AddEventObserver(5, &b), S_OK);
    const UINT result = element->FireEvent(5, 0);
    ASSERT_EQ(log.size(), 2u) << "registered twice, called once";
    IEventObserver* first = &a < &b ? static_cast<IEventObserver*>(&a) : &b;
    Probe* firstProbe = first == &a ? &probes[0] : &probes[1];
    Probe* secondProbe = first == &a ? &probes[1] : &probes[0];
    EXPECT_EQ(log[0].first, firstProbe);
    EXPECT_EQ(result, secondProbe->answer);
    // Unbound slot answers 0xFFFFFFFF; a frame fires through OnEvent, which a is not bound to.
    XPtr<CXFrame> frame(new CXFrame());
    frame->AddEventObserver(1, &a);
    EXPECT_EQ(frame->FireEvent(1, 0), 0xFFFFFFFFu);
    frame->RemoveEventObserver(1, &a);
    element->RemoveEventObserver(5, &a);
    element->RemoveEventObserver(5, &b);
}

TEST_F(ElementTest, ChangesDuringADispatchTakeEffectFromTheNextEvent) {
    std::vector<std::pair<Probe*, int>> log;
    XPtr<CXElement> element(new CXElement());
    Probe late{&log, 0, nullptr};
    TXEventObserverObj<Probe> lateObserver(&late, nullptr, &Probe::On);
    Probe self{&log, 0, nullptr};
    TXEventObserverObj<Probe> selfObserver(&self, nullptr, &Probe::On);
    self.action = [&] {
        element->RemoveEventObserver(1, &selfObserver);
        element->AddEventObserver(1, &lateObserver);
    };
    element->AddEventObserver(1, &selfObserver);
    element->FireEvent(1, 0);
    ASSERT_EQ(log.size(), 1u);
    element->FireEvent(1, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].first, &late);
    element->RemoveEventObserver(1, &lateObserver);
}

TEST_F(ElementTest, DelayedEventsArriveTogetherAfterTheCurrentMessage) {
    std::vector<std::pair<Probe*, int>> log;
    Probe probe{&log, 0, nullptr};
    TXEventObserverObj<Probe> observer(&probe, nullptr, &Probe::On);
    XPtr<CXElement> element(new CXElement());
    element->AddEventObserver(kAsyncChangeEvent, &observer);
    element->PostAsyncEvent();
    element->PostAsyncEvent();
    EXPECT_TRUE(log.empty()) << "nothing fires synchronously";
    np::win::test::PumpUntilIdle();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].second, kAsyncChangeEvent);
    EXPECT_EQ(test::GeneralObserverCount(L"AsyncEvent"), 0u) << "the element unregistered itself";
    element->RemoveEventObserver(kAsyncChangeEvent, &observer);

    // An element destroyed with a queued event is never called, and no stale registration remains.
    auto* doomed = new CXElement();
    doomed->AddRef();
    doomed->AddEventObserver(kAsyncChangeEvent, &observer);
    doomed->PostAsyncEvent();
    doomed->Release();
    EXPECT_EQ(test::GeneralObserverCount(L"AsyncEvent"), 0u);
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(log.size(), 2u);
}

struct NotifyProbe {
    std::vector<std::pair<NotifyProbe*, std::wstring>>* log;
    std::function<void()> action;
    UINT On(std::wstring name, INT_PTR) {
        log->push_back({this, name});
        if (action) {
            action();
        }
        return 0;
    }
};

using GeneralNotifyTest = UiTest;

TEST_F(GeneralNotifyTest, RegistrationOrderSnapshotsAndRepeatedPosts) {
    std::vector<std::pair<NotifyProbe*, std::wstring>> log;
    NotifyProbe p1{&log, nullptr}, p2{&log, nullptr};
    TGeneralObserverObj<NotifyProbe> o1(&p1, &NotifyProbe::On), o2(&p2, &NotifyProbe::On);
    EXPECT_EQ(AddGeneralObserver(L"Ping", &o1), S_OK);
    EXPECT_EQ(AddGeneralObserver(L"Ping", &o1), E_FAIL);
    EXPECT_EQ(AddGeneralObserver(L"Ping", &o2), S_OK);
    ASSERT_NE(test::GeneralNotifyWindow(), nullptr);
    wchar_t title[64] = {};
    GetWindowTextW(test::GeneralNotifyWindow(), title, 64);
    EXPECT_EQ(std::wstring(title), L"CGeneralObserverMgrWnd");
    EXPECT_EQ(test::GeneralNotifyClassName().rfind(L"x_GeneralNotify", 0), 0u);

    // The first removes the second during the delivery: both are still called this time.
    p1.action = [&] { RemoveGeneralObserver(L"Ping", &o2); };
    PostGeneralNotify(L"Ping");
    PostGeneralNotify(L"Other");
    np::win::test::PumpUntilIdle();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, &p1);
    EXPECT_EQ(log[1].first, &p2);
    p1.action = nullptr;
    log.clear();
    PostGeneralNotify(L"Ping");
    PostGeneralNotify(L"Ping");
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(log.size(), 2u) << "two posts, two calls of the one remaining observer";
    EXPECT_EQ(RemoveGeneralObserver(L"Ping", &o2), E_FAIL);
    EXPECT_EQ(RemoveGeneralObserver(L"Ping", &o1), S_OK);
}

TEST_F(GeneralNotifyTest, AnObserverDestroyedDuringADeliveryIsNotCalled) {
    std::vector<std::pair<NotifyProbe*, std::wstring>> log;
    NotifyProbe killer{&log, nullptr}, victim{&log, nullptr};
    auto* victimObserver = new TGeneralObserverObj<NotifyProbe>(&victim, &NotifyProbe::On);
    TGeneralObserverObj<NotifyProbe> killerObserver(&killer, &NotifyProbe::On);
    killer.action = [&] { delete victimObserver; };
    AddGeneralObserver(L"Kill", &killerObserver);
    AddGeneralObserver(L"Kill", victimObserver);
    EXPECT_EQ(DispatchGeneralNotify(L"Kill", 0), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, &killer);
    EXPECT_EQ(test::GeneralObserverCount(L"Kill"), 1u);
    RemoveGeneralObserver(L"Kill", &killerObserver);
}

}  // namespace
}  // namespace np::ui::testing
