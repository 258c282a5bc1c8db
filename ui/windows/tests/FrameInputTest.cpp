// What a frame does with the host's messages: cursors by type and by resize zone, resizing along
// the border with its minimum size, mouse-move notification, tooltips only with a text.
#include <algorithm>

#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace td = np::win::test;

class FrameInputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = new CXWindow();
        PropertyMap props;
        props["Border"].Text = L"0,0,0,0";
        window->SetProperties(&props);
        root = new CRecordingFrame(L"root");
        frame = new CRecordingFrame(L"f");
        frame->SetRect(RECT{300, 100, 500, 200}, false);
        frame->SetMargin(RECT{300, 100, 0, 0}, false);
        frame->SetDockType(kDockAbsolute);
        root->AddChild(frame.p);
        window->SetRootFrame(root.p);
        RECT r{0, 0, 800, 600};
        ASSERT_NE(window->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE), nullptr);
        td::PumpUntilIdle();
        Journal().clear();
    }
    void TearDown() override {
        frame = nullptr;
        root = nullptr;
        window = nullptr;
        UiTest::TearDown();
    }
    void MoveTo(int x, int y) {
        POINT p = ScreenPoint(window->m_hWnd, x, y);
        td::MoveMouse(p.x, p.y);
        td::PumpUntilIdle();
    }
    XPtr<CXWindow> window;
    XPtr<CRecordingFrame> root, frame;
};

TEST_F(FrameInputTest, CursorFollowsTheTypeAndTheResizeZones) {
    PropertyMap props;
    props["CursorType"].Text = L"1";
    frame->SetProperties(&props);
    MoveTo(400, 150);
    EXPECT_EQ(td::CurrentCursorId(), 32649) << "hand";
    props["Border"].Text = L"4,4,4,4";
    frame->SetProperties(&props);
    struct Case {
        int x, y, cursor;
    };
    const Case cases[] = {
        {301, 101, 32642},  // top-left corner: north-west to south-east, over the hand
        {498, 101, 32643},  // top-right
        {301, 198, 32643},  // bottom-left
        {498, 198, 32642},  // bottom-right
        {400, 101, 32645},  // top edge
        {400, 198, 32645},  // bottom edge
        {301, 150, 32644},  // left edge
        {498, 150, 32644},  // right edge
        {400, 150, 32649},  // inside: the type's cursor
    };
    for (const Case& c : cases) {
        MoveTo(c.x, c.y);
        EXPECT_EQ(td::CurrentCursorId(), c.cursor) << c.x << "," << c.y;
    }
}

TEST_F(FrameInputTest, BorderDragResizesDownToTheMinimumSize) {
    PropertyMap props;
    props["Border"].Text = L"4,4,4,4";
    props["EnableDrag"].Text = L"true";
    frame->SetProperties(&props);
    MoveTo(498, 198);
    td::Press(td::Button::Left);
    td::PumpUntilIdle();
    MoveTo(494, 194);  // begins the drag; the moves after it resize
    MoveTo(150, 150);  // 150 pixels left of the frame's left edge
    EXPECT_EQ(frame->GetWidth(), 80);
    EXPECT_EQ(frame->GetHeight(), 80);
    MoveTo(600, 260);
    EXPECT_EQ(frame->GetRect().right, 600);
    EXPECT_EQ(frame->GetRect().bottom, 260);
    td::Release(td::Button::Left);
    td::PumpUntilIdle();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "f:600"), 1) << "resize ended";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "f:click"), 0);

    // The left edge keeps the right edge and the minimum width.
    td::AdvanceClock(2000);
    MoveTo(301, 150);
    td::Press(td::Button::Left);
    td::PumpUntilIdle();
    MoveTo(305, 150);
    MoveTo(700, 150);
    EXPECT_EQ(frame->GetRect().right, 600);
    EXPECT_EQ(frame->GetWidth(), 80);
    td::Release(td::Button::Left);
    td::PumpUntilIdle();
}

TEST_F(FrameInputTest, MouseMovesNotifyOnlyWhenAskedAndDoNotBubble) {
    MoveTo(400, 150);
    MoveTo(410, 150);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "f:608"), 0);
    EXPECT_TRUE(std::none_of(Journal().begin(), Journal().end(), [](const std::string& s) {
        return s.rfind("root:", 0) == 0 && s != "root:enter<f";
    }));
    frame->notifyMouseMove = true;
    MoveTo(420, 150);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "f:608"), 1);
}

TEST_F(FrameInputTest, NoTooltipWindowWithoutText) {
    HWND before = GetForegroundWindow();
    MoveTo(400, 150);
    MoveTo(10, 10);
    EXPECT_EQ(GetForegroundWindow(), before);
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(all.size(), 1u) << "only the host";
    // With a text a hover asks for the system tooltip; leaving takes it down again.
    frame->SetToolTip(L"提示");
    MoveTo(400, 150);
    MoveTo(10, 10);
    all.clear();
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(all.size(), 1u);
}

}  // namespace
}  // namespace np::ui::testing
