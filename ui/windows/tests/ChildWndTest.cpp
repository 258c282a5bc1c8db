#include "ui/windows/ChildWnd.h"

#include <vector>

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::MakeBrush;
using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

struct Recorder {
    UINT OnEvent(int id, CXElement*, INT_PTR param) {
        events.push_back({id, param});
        return 0;
    }
    std::vector<std::pair<int, INT_PTR>> events;
};

class ChildWndTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_root = new CXDockPanel();
        m_root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        m_panel = new CXDockPanel();
        m_panel->SetDockType(kDockFill);
        m_root->AddChild(static_cast<CXFrame*>(m_panel.p));
        m_host = new CXChildrenHostWnd();
        m_host->SetDockType(kDockAbsolute);
        m_host->SetRect(RECT{0, 0, 100, 30}, false);
        m_host->SetMargin(RECT{10, 10, 0, 0}, false);
        PropertyMap map;
        map["Gaps"].Text = L"2,2,2,2";
        m_host->SetProperties(&map);
        m_panel->AddChild(static_cast<CXFrame*>(m_host.p));
        RECT r{100, 100, 400, 300};
        m_window.Create(nullptr, &r, L"children", WS_POPUP | WS_VISIBLE);
        m_window.SetRootFrame(m_root);
        m_window.FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    CXWindow m_window;
    XPtr<CXDockPanel> m_root;
    XPtr<CXDockPanel> m_panel;
    XPtr<CXChildrenHostWnd> m_host;
};

TEST_F(ChildWndTest, ContainerSitsInsideItsGapsAndFollowsVisibilityAndEnable) {
    HWND container = m_host->GetChildHwnd();
    ASSERT_NE(container, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(container, name, 64);
    EXPECT_STREQ(name, L"CXChildrenHostWnd");
    EXPECT_EQ(GetParent(container), m_window.m_hWnd);
    RECT r{};
    GetWindowRect(container, &r);
    const POINT origin = ScreenPoint(m_window.m_hWnd, 12, 12);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, 96);
    EXPECT_EQ(r.bottom - r.top, 26);

    m_panel->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(container)) << "hiding the parent hides the native window";
    m_panel->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(container));
    m_host->SetEnable(false);
    EXPECT_FALSE(IsWindowEnabled(container));
    m_host->SetEnable(true);
    EXPECT_TRUE(IsWindowEnabled(container));

    m_root->DestroyChildren();
    EXPECT_FALSE(IsWindow(container));
    EXPECT_EQ(m_host->GetChildHwnd(), nullptr);
}

TEST_F(ChildWndTest, MouseInTheContainerIsReportedInItsClientCoordinates) {
    Recorder recorder;
    TXEventObserverObj<Recorder> observer(&recorder, &Recorder::OnEvent);
    m_host->AddEventObserver(kChildHostMouseMove, &observer);
    m_host->AddEventObserver(kChildHostLButtonDown, &observer);
    const POINT p = ScreenPoint(m_window.m_hWnd, 12 + 30, 12 + 5);
    wt::MoveMouse(p.x, p.y);
    wt::PumpUntilIdle();
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events.front().first, kChildHostMouseMove);
    EXPECT_EQ(recorder.events.front().second, MAKELPARAM(30, 5));
    EXPECT_EQ(recorder.events.back().first, kChildHostLButtonDown);
    EXPECT_EQ(recorder.events.back().second, MAKELPARAM(30, 5));
    m_host->RemoveEventObserver(kChildHostMouseMove, &observer);
    m_host->RemoveEventObserver(kChildHostLButtonDown, &observer);
}

}  // namespace
