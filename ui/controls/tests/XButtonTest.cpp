#include "ui/controls/XButton.h"

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/tests/UiTestSupport.h"
#include "ui/windows/UiModule.h"

namespace {

using np::ui::testing::MakeBrush;
using np::ui::testing::MakeFrame;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

TEST(PlaceBoxInArea, FollowsTheNineDockPositions) {
    const RECT area{10, 20, 110, 70};  // 100 x 50
    const SIZE box{20, 10};
    struct Case {
        int dock;
        RECT placed;
    };
    const Case cases[] = {
        {-1, {50, 40, 70, 50}}, {4, {50, 40, 70, 50}},  {5, {50, 40, 70, 50}},  {0, {10, 40, 30, 50}},
        {1, {50, 20, 70, 30}},  {2, {90, 40, 110, 50}}, {3, {50, 60, 70, 70}},  {6, {10, 20, 30, 30}},
        {7, {90, 20, 110, 30}}, {8, {10, 60, 30, 70}},  {9, {90, 60, 110, 70}}, {10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dock);
        const RECT r = PlaceBoxInArea(area, box, EBoxPlace{c.dock});
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.top, c.placed.top);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_EQ(r.bottom, c.placed.bottom);
    }
    // A centred box taller than its area starts at the top and is cut at the bottom.
    const RECT tall = PlaceBoxInArea(RECT{0, 0, 40, 10}, SIZE{10, 30}, EBoxPlace::Centre);
    EXPECT_EQ(tall.top, 0);
    EXPECT_EQ(tall.bottom, 10);
}

class XButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_root = new CXDockPanel();
        m_root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        m_button = new CXButton();
        m_button->SetName(L"btn");
        m_button->SetDockType(kDockAbsolute);
        m_button->SetRect(RECT{0, 0, 80, 30}, false);
        m_button->SetMargin(RECT{20, 20, 0, 0}, false);
        m_root->AddChild(static_cast<CXFrame*>(m_button.p));
        for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 606, 607}) {
            m_button->AddEventObserver(id, &m_observer);
        }
        RECT r{100, 100, 300, 200};
        m_window.Create(nullptr, &r, L"buttons", WS_POPUP | WS_VISIBLE);
        m_window.SetRootFrame(m_root);
        wt::PumpUntilIdle();
    }
    void TearDown() override {
        for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 606, 607}) {
            m_button->RemoveEventObserver(id, &m_observer);
        }
        UiTest::TearDown();
    }
    UINT OnEvent(int id, CXElement*, INT_PTR) {
        m_events.push_back(id);
        return 0;
    }
    void MoveTo(int x, int y) {
        const POINT p = np::ui::testing::ScreenPoint(m_window.m_hWnd, x, y);
        wt::MoveMouse(p.x, p.y);
        wt::PumpUntilIdle();
    }
    void Button(bool down) {
        down ? wt::Press(wt::Button::Left) : wt::Release(wt::Button::Left);
        wt::PumpUntilIdle();
    }

    CXWindow m_window;
    XPtr<CXDockPanel> m_root;
    XPtr<CXButton> m_button;
    std::vector<int> m_events;
    TXEventObserverObj<XButtonTest> m_observer{this, &XButtonTest::OnEvent};
};

TEST_F(XButtonTest, ClickEntersOncePressesReleasesAndClicks) {
    MoveTo(5, 5);
    MoveTo(40, 30);
    EXPECT_EQ(m_events, (std::vector<int>{606, 2}));
    EXPECT_EQ(m_button->State, kStateHover);
    m_events.clear();
    Button(true);
    EXPECT_EQ(m_button->State, kStatePressed);
    Button(false);
    EXPECT_EQ(m_events, (std::vector<int>{4, 7, 0}));
    EXPECT_EQ(m_button->State, kStateHover);
    m_events.clear();
    MoveTo(150, 80);
    EXPECT_EQ(m_events, (std::vector<int>{607, 1}));
    EXPECT_EQ(m_button->State, kStateNormal);
    // A button is a draggable item.
    CDragItem* item = nullptr;
    ASSERT_EQ(m_button->QueryInterface(IID_CDragItem, reinterpret_cast<void**>(&item)), S_OK);
    item->Release();
}

TEST_F(XButtonTest, ReleaseOutsideAfterAPressIsNoClick) {
    MoveTo(40, 30);
    Button(true);
    m_events.clear();
    MoveTo(150, 80);
    Button(false);
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), 0), 0);
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), 7), 1);
    EXPECT_EQ(m_button->State, kStateNormal);
}

TEST_F(XButtonTest, PushedStateSurvivesTheMouseAndALockRefusesChanges) {
    m_button->SetState(kStatePushed);
    MoveTo(40, 30);
    Button(true);
    Button(false);
    MoveTo(150, 80);
    EXPECT_EQ(m_button->State, kStatePushed);
    m_button->StateLocked = TRUE;
    EXPECT_EQ(m_button->SetState(kStateNormal), E_FAIL);
    m_button->StateLocked = FALSE;
    m_button->SetEnable(false);
    EXPECT_EQ(m_button->State, kStateNormal);
}

TEST_F(XButtonTest, PushedFallsBackToThePressedBackground) {
    XPtr<CXBrush> down = MakeBrush(RGB(0, 0, 255));
    PropertyMap map;
    map["BkgDown"].Object = down.p;
    m_button->SetProperties(&map);
    auto colourAt = [&](int state) {
        m_button->SetState(state);
        wt::PumpUntilIdle();
        const auto image = wt::CaptureWindow(m_window.m_hWnd);
        return image.At(50, 35) & 0xFFFFFF;
    };
    EXPECT_EQ(colourAt(kStateNormal), 0xFFFFFFu) << "no normal background: the root shows";
    EXPECT_EQ(colourAt(kStatePressed), 0x0000FFu);
    EXPECT_EQ(colourAt(kStatePushed), 0x0000FFu);
}

TEST_F(XButtonTest, ImagePropertiesTakeDrawablesAndAnythingElseClearsThem) {
    XPtr<CXBrush> brush = MakeBrush(RGB(0, 0, 255));
    XPtr<CXFrame> notADrawable = MakeFrame(RECT{0, 0, 10, 10}, RGB(255, 0, 0));
    PropertyMap map;
    map["Icon"].Object = brush.p;
    map["BkgOn"].Object = brush.p;
    map["BkgIcon"].Object = brush.p;
    m_button->SetProperties(&map);
    for (const auto& icon : m_button->Ico) {
        EXPECT_EQ(icon.p, static_cast<CXDraw*>(brush.p)) << "Icon sets every state's icon";
    }
    EXPECT_EQ(m_button->Bkg[1].p, static_cast<CXDraw*>(brush.p));
    EXPECT_EQ(m_button->BkgIcon.p, static_cast<CXDraw*>(brush.p));
    EXPECT_EQ(m_button->Bkg[0], nullptr) << "a property the map does not hold is left alone";

    PropertyMap clear;
    clear["IcoOn"].Object = notADrawable.p;
    clear["BkgOn"].Object = nullptr;
    m_button->SetProperties(&clear);
    EXPECT_EQ(m_button->Ico[1], nullptr) << "a frame is no image";
    EXPECT_EQ(m_button->Ico[0].p, static_cast<CXDraw*>(brush.p));
    EXPECT_EQ(m_button->Bkg[1], nullptr);
    EXPECT_EQ(m_button->BkgIcon.p, static_cast<CXDraw*>(brush.p));
}

TEST_F(XButtonTest, TextAlignAndMarginsPlaceTheText) {
    struct Case {
        const wchar_t* align;
        int dock;
    };
    for (const Case& c : {Case{L"0", -1}, Case{L"1", 0}, Case{L"5", 6}, Case{L"8", 9}, Case{L"9", 9}}) {
        PropertyMap map;
        map["TextAlign"].Text = c.align;
        m_button->SetProperties(&map);
        EXPECT_EQ(m_button->TextDockType, EBoxPlace{c.dock}) << c.align;
    }
    PropertyMap map;
    map["Text"].Text = L"确定";
    map["TextAlign"].Text = L"5";
    map["TextMargin"].Text = L"4,3,6,0";
    m_button->SetProperties(&map);
    m_button->Relayout();
    EXPECT_EQ(m_button->TextPlace.left, 4);
    EXPECT_EQ(m_button->TextPlace.top, 3);
    EXPECT_EQ(m_button->TextPlace.right, 80 - 6) << "the main text reaches the right edge of its area";
    EXPECT_GT(m_button->TextPlace.bottom, 3);
}

TEST_F(XButtonTest, HoverShowsTheBalloonUnlessStandardTooltipsAreOn) {
    CMessageLoop loop;
    ASSERT_TRUE(GetUiModule().AddMessageLoop(&loop));
    m_button->SetToolTip(L"打开图纸");
    MoveTo(40, 30);
    ASSERT_TRUE(m_button->ToolTipWnd);
    HWND balloon = m_button->ToolTipWnd->m_hWnd;
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(IsWindowVisible(balloon));
    RECT r{};
    GetWindowRect(balloon, &r);
    const POINT cursor = np::ui::testing::ScreenPoint(m_window.m_hWnd, 40, 30);
    EXPECT_EQ(r.left, cursor.x + 2);
    MoveTo(150, 80);
    EXPECT_FALSE(IsWindowVisible(balloon));

    ButtonStandardToolTips = true;
    MoveTo(40, 30);
    EXPECT_FALSE(IsWindowVisible(balloon));
    ButtonStandardToolTips = false;
    MoveTo(150, 80);
    GetUiModule().RemoveMessageLoop();
}

}  // namespace
