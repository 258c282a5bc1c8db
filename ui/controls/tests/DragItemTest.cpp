#include "ui/controls/DragItem.h"

#include <vector>

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::MakeBrush;
using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

class DragItemTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_root = new CXDockPanel();
        m_root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        m_item = new CDragItem();
        m_item->SetDockType(kDockAbsolute);
        m_item->SetRect(RECT{0, 0, 60, 30}, false);
        m_item->SetMargin(RECT{20, 20, 0, 0}, false);
        m_item->SetBackground(MakeBrush(RGB(0, 0, 255)).p);
        m_item->SetEnableDrag(true);
        m_root->AddChild(static_cast<CXFrame*>(m_item.p));
        for (int id : {kDragBegin, kDragMove, kDragEnd}) {
            m_item->AddEventObserver(id, &m_observer);
        }
        RECT r{100, 100, 400, 300};
        m_window.Create(nullptr, &r, L"drag", WS_POPUP | WS_VISIBLE);
        m_window.SetRootFrame(m_root);
        m_window.FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    void TearDown() override {
        if (m_item) {
            for (int id : {kDragBegin, kDragMove, kDragEnd}) {
                m_item->RemoveEventObserver(id, &m_observer);
            }
        }
        UiTest::TearDown();
    }
    UINT OnEvent(int id, CXElement*, INT_PTR) {
        m_events.push_back(id);
        return 0;
    }
    void StartDrag() {
        const POINT p = ScreenPoint(m_window.m_hWnd, 40, 30);
        wt::MoveMouse(p.x, p.y);
        wt::Press(wt::Button::Left);
        wt::PumpUntilIdle();
        wt::MoveMouse(p.x + 10, p.y + 5);
        wt::PumpUntilIdle();
        wt::MoveMouse(p.x + 20, p.y + 8);
        wt::PumpUntilIdle();
    }

    CXWindow m_window;
    XPtr<CXDockPanel> m_root;
    XPtr<CDragItem> m_item;
    std::vector<int> m_events;
    TXEventObserverObj<DragItemTest> m_observer{this, &DragItemTest::OnEvent};
};

TEST_F(DragItemTest, DragShowsAGhostAndHidesTheItemUntilTheRelease) {
    StartDrag();
    EXPECT_EQ(m_events, (std::vector<int>{kDragBegin, kDragMove}));
    ASSERT_NE(m_item->GhostWnd, nullptr);
    HWND ghost = m_item->GhostWnd->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(ghost));
    EXPECT_TRUE(m_item->IsNoPaint());
    // The cursor stood 10, 5 from the press when the drag began.
    const POINT start = ScreenPoint(m_window.m_hWnd, 50, 35);
    const POINT corner = ScreenPoint(m_window.m_hWnd, 20, 20);
    EXPECT_EQ(m_item->DragOffset.x, corner.x - start.x);
    EXPECT_EQ(m_item->DragOffset.y, corner.y - start.y);
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_events.back(), kDragEnd);
    EXPECT_EQ(m_item->GhostWnd, nullptr);
    EXPECT_FALSE(IsWindow(ghost));
    EXPECT_FALSE(m_item->IsNoPaint());
}

TEST_F(DragItemTest, LosingTheCaptureEndsTheDrag) {
    StartDrag();
    ASSERT_TRUE(m_item->Dragging);
    ReleaseCapture();
    wt::PumpUntilIdle();
    EXPECT_FALSE(m_item->Dragging);
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), kDragEnd), 1);
    EXPECT_EQ(m_item->GhostWnd, nullptr);
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), kDragEnd), 1) << "a drag ends once";
}

TEST_F(DragItemTest, SimpleDragHasNoGhostAndKeepsPainting) {
    m_item->SimpleDrag = TRUE;
    StartDrag();
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_events, (std::vector<int>{kDragBegin, kDragMove, kDragEnd}));
    EXPECT_EQ(m_item->GhostWnd, nullptr);
    EXPECT_FALSE(m_item->IsNoPaint());
    EXPECT_EQ(m_item->DragOffset.x, 0);
}

TEST_F(DragItemTest, ADestroyedItemTakesItsGhostWithIt) {
    XPtr<CDragItem> item(new CDragItem());
    item->SetRect(RECT{0, 0, 40, 20}, false);
    item->SetBackground(MakeBrush(RGB(0, 128, 0)).p);
    item->BeginItemDrag(XM_DRAGBEGIN, 0, 0, nullptr);
    ASSERT_TRUE(item->Dragging);
    ASSERT_NE(item->GhostWnd, nullptr);
    HWND ghost = item->GhostWnd->m_hWnd;
    ASSERT_TRUE(IsWindow(ghost));
    item = nullptr;
    EXPECT_FALSE(IsWindow(ghost));
}

}  // namespace
