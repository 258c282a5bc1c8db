// The title-bar panel keeps the plug-in window over itself: once per change of its place, never before
// the plug-in announced a window, and again after a move that failed.
#include <gtest/gtest.h>

#include "online/NorvoQevWndPanel.h"
#include "online/tests/PluginHostFixture.h"
#include "ui/windows/XWindow.h"

namespace {

namespace td = np::win::test;

int g_moves = 0;

bool Empty(RECT rect) {
    return IsRectEmpty(&rect) != FALSE;
}

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_WINDOWPOSCHANGED) {
        ++g_moves;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PluginPanel : public PluginHostTest {
protected:
    void SetUp() override {
        td::UseHeadless();
        ASSERT_TRUE(CreateUIAsyncWindow());
        PluginHostTest::SetUp();
        m_window = new CXWindow();
        XPtr<CXDockPanel> root(new CXDockPanel());
        m_frame = new CXDockPanel();
        m_frame->SetDockType(kDockRight);
        m_frame->SetRect(RECT{0, 0, 60, 30}, false);
        root->AddChild(m_frame.p);
        m_panel = new CNorvoQevWndPanel();
        m_panel->SetPluginHost(m_sdk.get());
        m_panel->SetDockType(kDockFill);
        m_frame->AddChild(m_panel.p);
        m_window->SetRootFrame(root.p);
        RECT r{0, 0, 400, 200};
        ASSERT_TRUE(m_window->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = L"NpPanelTestPlugin";
        RegisterClassExW(&wc);
        m_plugin = CreateWindowExW(0, L"NpPanelTestPlugin", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   m_window->m_hWnd, nullptr, nullptr, nullptr);
        g_moves = 0;
    }
    void TearDown() override {
        m_sdk->SetPluginWindowForTests(nullptr);
        if (m_window && m_window->m_hWnd) {
            DestroyWindow(m_window->m_hWnd);
        }
        m_panel = nullptr;
        m_frame = nullptr;
        m_window = nullptr;
        PluginHostTest::TearDown();
    }
    RECT PluginRect() {
        RECT r{};
        GetWindowRect(m_plugin, &r);
        return r;
    }

    XPtr<CXWindow> m_window;
    XPtr<CXDockPanel> m_frame;
    XPtr<CNorvoQevWndPanel> m_panel;
    HWND m_plugin = nullptr;
};

TEST_F(PluginPanel, MovesThePluginWindowOncePerChangeAndOnlyOnceAnnounced) {
    LoadGood();
    // Loaded, but no window announced yet: nothing moves and nothing counts as placed.
    m_panel->Relayout();
    EXPECT_EQ(g_moves, 0);
    EXPECT_TRUE(Empty(m_panel->GetLastPlacedRect()));

    m_sdk->SetPluginWindowForTests(m_plugin);
    m_panel->Relayout();
    EXPECT_EQ(g_moves, 1);
    const RECT placed = m_panel->GetLastPlacedRect();
    EXPECT_EQ(placed.left, 400 - 60);
    EXPECT_EQ(placed.right - placed.left, 60);
    EXPECT_EQ(placed.bottom - placed.top, 200);
    const RECT host = m_panel->GetHostRect();
    EXPECT_TRUE(EqualRect(&placed, &host));
    const RECT shown = PluginRect();
    EXPECT_EQ(shown.left, placed.left);
    EXPECT_EQ(shown.right - shown.left, 60);

    // The same place again: the window is left alone.
    m_panel->Relayout();
    m_panel->Relayout();
    EXPECT_EQ(g_moves, 1);

    // A new place: moved once more.
    m_frame->SetRect(RECT{0, 0, 80, 30}, false);
    m_window->GetRootFrame()->Relayout();
    EXPECT_EQ(g_moves, 2);
    EXPECT_EQ(PluginRect().right - PluginRect().left, 80);

    // A move that fails empties the placed rectangle, so the next pass tries again.
    DestroyWindow(m_plugin);
    m_frame->SetRect(RECT{0, 0, 90, 30}, false);
    m_window->GetRootFrame()->Relayout();
    EXPECT_TRUE(Empty(m_panel->GetLastPlacedRect()));
}

TEST_F(PluginPanel, NothingHappensWithoutALoadedPlugin) {
    m_sdk->SetPluginWindowForTests(m_plugin);
    m_panel->Relayout();
    EXPECT_EQ(g_moves, 0);
    EXPECT_TRUE(Empty(m_panel->GetLastPlacedRect()));
}

}  // namespace
