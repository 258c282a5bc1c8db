// The view rotation window: one per process, placed against the view, its compass turned with the
// view, the quarter-turn buttons, the throttled drag, and the keys it hands on to the view.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/win/WinUser.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/RotateViewWndHost.h"
#include "view/SnapManager.h"
#include "view/tools/RotateViewDragger.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/docframe/RotateViewWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// A rotation engine that records what the window asks of it.
class CRecordingRotation : public CRotateViewBase {
public:
    // In degrees. The window reads it back through GetRotation, so a button click shows up both
    // here and in the drawn compass.
    double angle = 0;
    bool dragging = false;
    std::vector<POINT> begins, drags, ends;
    POINT centre{};
    double GetRotation() override { return angle; }
    // Wraps at a full turn: 270 becomes 0.
    double RotateToNextAxis() override { return angle = std::fmod(angle + 90, 360); }
    // Adds 270 instead of subtracting 90, because fmod keeps the sign of its first operand: 0
    // becomes 270, not -90.
    double RotateToPreviousAxis() override { return angle = std::fmod(angle + 270, 360); }
    // Keeps the centre apart from the pressed point; the drag test expects both in screen
    // coordinates.
    double BeginDrag(int cx, int cy, int x, int y) override {
        dragging = true;
        centre = POINT{cx, cy};
        begins.push_back(POINT{x, y});
        return 1;
    }
    // Records the point but leaves the angle alone, so the drag test measures how often the window
    // calls, not how far it turns.
    double DragTo(int x, int y) override {
        drags.push_back(POINT{x, y});
        return angle;
    }
    // Has its own list, so the position of the release can't be mistaken for one more throttled
    // update.
    double EndDrag(int x, int y) override {
        dragging = false;
        ends.push_back(POINT{x, y});
        return angle;
    }
    bool IsDragging() override { return dragging; }
    double AlignUpToLine(const OdGeLineSeg2d&, const OdGePoint2d&) override { return angle; }
};

// The object snap lives above the viewer's tests: a stand-in that answers the cursor on the view and
// leads the tools to their view.
class CStubSnapManager : public IQZSnapManager {
public:
    // Registered in SetUp under the snap manager's class name, so an object created through that
    // class is this stub.
    static OdRxObjectPtr Create() { return OdRxObjectPtr(new CStubSnapManager()); }
    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    void SetDevice(OdRxObject*) override {}
    void SetViewWnd(ICadViewWndBase* v) override { m_view = v; }
    ICadViewWndBase* GetViewWnd() const override { return m_view; }
    void SetBackgroundGrid(OdGiDrawable*) override {}
    OdGiDrawable* GetBackgroundGrid() const override { return nullptr; }
    void SetModelLayout(bool) override {}
    void SetMarkerHalfSize(int) override {}
    void PushSnapContext(const void*, OdGsViewPtr, OdGsViewPtr, OdGsModelPtr, const TSnapSettings*) override {
    }
    void PushInactiveSnapContext(const void*) override {}
    void PopSnapContext(const void*) override {}
    void ActivateSnapContext(OdGsViewPtr, OdGsViewPtr, OdGsModelPtr, const TSnapSettings*) override {}
    void DeactivateSnapContext() override {}
    TSnapSettings GetSettings() const override { return {}; }
    void ClearSnapPoint() override {}
    void AddSnapListener(const void*, SnapListenerFn) override {}
    void RemoveSnapListener(const void*) override {}
    int UpdateSnap(const OdGePoint3d&) override { return 0; }
    // Reports kind 0 and hands back the bare cursor position, so tools work on unsnapped points.
    OdGePoint3d GetSnapPoint(OdGsViewPtr v, std::int32_t* kind) override {
        if (kind) {
            *kind = 0;
        }
        return GetCursorWorldPoint(v);
    }
    std::shared_ptr<TQZSMSnapPoint> GetSnapResult() override { return nullptr; }
    // Without a graphics view or a view window the result is the origin, so SetViewWnd has to come
    // first for a meaningful point.
    OdGePoint3d GetCursorWorldPoint(OdGsViewPtr v) override {
        if (!v || !m_view) {
            return OdGePoint3d();
        }
        const POINT c = m_view->GetCursorClientPos();
        OdGePoint3d p(c.x, c.y, 0);
        // Cursor pixels are device coordinates; the inverse of the world-to-device matrix takes
        // them back into the drawing.
        p.transformBy(v->worldToDeviceMatrix().inverse());
        return p;
    }
    int IsActive() const override { return 1; }

private:
    // Not owned; the stub never deletes it.
    ICadViewWndBase* m_view = nullptr;
};

class RotateViewWndTest : public ViewerTest {
protected:
    // The class registrations and the editor factory come before the main window and the drawing,
    // so both are in place when the view and its editor are made. TearDown unregisters the classes
    // in reverse order.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        newOdRxClass(kSnapManagerClassName, IQZSnapManager::desc(), &CStubSnapManager::Create);
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        CRotateViewWnd::SetClockForTest([this] { return m_now; });
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        // A fatal failure in SetUp skips the test body, so the tests use the document, view and
        // editor without checking them again.
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
        ASSERT_NE(m_editor, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the frame it is attached to and its clock still exist.
        CRotateViewWnd::Close();
        // The installed clock captures this fixture; left in place, it would read a destroyed
        // object in a later test.
        CRotateViewWnd::SetClockForTest(nullptr);
        ViewerTest::TearDown();
        odrxUnregisterClass(odrxGetClass(kSnapManagerClassName));
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // The placement test expects the last argument, 40, as the window's distance from the owner's
    // top edge. The pump lets posted work finish before a test looks at the window.
    CRotateViewWnd* ShowWith(std::shared_ptr<CRotateViewBase> rotation) {
        CRotateViewWnd* wnd =
            CRotateViewWnd::Show(m_frame->m_hWnd, m_view, 0x302821, std::move(rotation), 40);
        td::PumpUntilIdle();
        return wnd;
    }
    // The screen point of an element's centre, offset by dx, dy.
    static POINT ScreenPoint(CRotateViewWnd* wnd, CXFrame* frame, int dx = 0, int dy = 0) {
        // The rectangle is relative to the window's client area, while the simulated mouse needs
        // screen positions.
        const RECT r = frame->GetHostRect();
        POINT p{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
        ClientToScreen(wnd->m_hWnd, &p);
        return p;
    }
    // Where the compass's accent-blue needle lies from the turntable's centre, in window pixels.
    static POINT NeedleOffset(CRotateViewWnd* wnd) {
        // The picture is read with the same coordinates as the turntable's rectangle, so both must
        // share one origin.
        const td::Image shot = td::CaptureWindow(wnd->m_hWnd);
        const RECT r = wnd->GetTurntable()->GetHostRect();
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        long sx = 0;
        long sy = 0;
        long n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = shot.At(x, y);
                const int red = (p >> 16) & 0xFF;
                const int green = (p >> 8) & 0xFF;
                const int blue = p & 0xFF;
                // The ranges leave room for blended edge pixels: 30, 120, 255 counts as needle,
                // while white fails on red and grey on blue.
                if (blue > 200 && red < 60 && green > 90 && green < 150) {
                    sx += x - cx;
                    sy += y - cy;
                    ++n;
                }
            }
        }
        // The mean of the matching pixels. With no match it is 0, 0, which fails each caller's
        // demand for more than 10 pixels, so a missing needle can't pass.
        return n ? POINT{LONG(sx / n), LONG(sy / n)} : POINT{0, 0};
    }

    // Milliseconds for the rotation window's own clock. Tests move it by hand, independently of
    // td::AdvanceClock.
    DWORD m_now = 1000;
    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    CCadEditor* m_editor = nullptr;
};

}  // namespace

TEST_F(RotateViewWndTest, OneWindowAtATimeWithOneFollowRegistrationPlacedAgainstTheTopRight) {
    const std::size_t follows = m_frame->GetFollowWndCount();
    auto rotation = std::make_shared<CRecordingRotation>();
    CRotateViewWnd* first = ShowWith(rotation);
    ASSERT_NE(first, nullptr);
    // Saved as a handle, because the object behind first may be gone once the second window is
    // shown.
    HWND firstWindow = first->m_hWnd;
    CRotateViewWnd* second = ShowWith(rotation);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CRotateViewWnd::Current(), second);
    EXPECT_FALSE(IsWindow(firstWindow)) << "the first window closed";
    // One more than at the start, not two: the first window's registration went when it closed.
    EXPECT_EQ(m_frame->GetFollowWndCount(), follows + 1);
    EXPECT_STREQ(second->GetWndClassName(), L"QZQJ_RotateViewWnd_Cls");
    RECT own{};
    RECT owner{};
    GetWindowRect(second->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &owner);
    EXPECT_EQ(owner.right - own.right, 8);
    EXPECT_EQ(own.top - owner.top, 40);
    EXPECT_TRUE(IsWindowVisible(second->m_hWnd));

    // The main window moves: the rotation window keeps its distance from the top and right edges.
    MoveWindow(m_frame->m_hWnd, owner.left + 30, owner.top + 20, owner.right - owner.left - 100,
               owner.bottom - owner.top, TRUE);
    // The owner moved 30 right and 20 down but lost 100 in width, so its right edge went 70 to the
    // left. The window must follow that edge, not the left one.
    m_frame->MoveFollowWnds();
    td::PumpUntilIdle();
    GetWindowRect(second->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &owner);
    EXPECT_EQ(owner.right - own.right, 8);
    EXPECT_EQ(own.top - owner.top, 40);

    CRotateViewWnd::Close();
    EXPECT_EQ(CRotateViewWnd::Current(), nullptr);
    EXPECT_EQ(m_frame->GetFollowWndCount(), follows);
}

TEST_F(RotateViewWndTest, CompassIsDrawnUnturnedAtZeroAndAQuarterClockwiseAtNinety) {
    auto rotation = std::make_shared<CRecordingRotation>();
    CRotateViewWnd* wnd = ShowWith(rotation);
    ASSERT_NE(wnd, nullptr);
    const POINT up = NeedleOffset(wnd);
    // Window y grows downwards, so a needle pointing up has a negative offset.
    EXPECT_LT(up.y, -10) << "the needle points up";
    EXPECT_LE(std::abs(up.x), 1);
    ClickFrame(wnd->m_hWnd, wnd->GetRightButton());
    td::PumpUntilIdle();
    EXPECT_DOUBLE_EQ(wnd->GetAngle(), 90);
    const POINT right = NeedleOffset(wnd);
    EXPECT_GT(right.x, 10) << "turned a quarter clockwise";
    EXPECT_LE(std::abs(right.y), 1);
    for (int i = 0; i < 2; ++i) {
        td::AdvanceClock(1000);  // two clicks, not a double click
        ClickFrame(wnd->m_hWnd, wnd->GetLeftButton());
        td::PumpUntilIdle();
    }
    // From 90, two left clicks go through 0 to 270, which puts the needle on the left.
    EXPECT_DOUBLE_EQ(wnd->GetAngle(), 270);
    EXPECT_LT(NeedleOffset(wnd).x, -10);
}

TEST_F(RotateViewWndTest, DragTurnsAtMostOncePer40MsAndTheReleaseAlwaysApplies) {
    auto rotation = std::make_shared<CRecordingRotation>();
    CRotateViewWnd* wnd = ShowWith(rotation);
    ASSERT_NE(wnd, nullptr);
    // Pressing 30 pixels off the centre keeps the start point distinct from the centre that
    // BeginDrag also receives.
    const POINT start = ScreenPoint(wnd, wnd->GetTurntable(), 30, 0);
    td::MoveMouse(start.x, start.y);
    td::PumpUntilIdle();
    EXPECT_TRUE(wnd->IsHovered());
    td::Press(td::Button::Left);
    td::PumpUntilIdle();
    ASSERT_EQ(rotation->begins.size(), 1u);
    const POINT centre = ScreenPoint(wnd, wnd->GetTurntable());
    EXPECT_EQ(rotation->centre.x, centre.x);
    EXPECT_EQ(rotation->centre.y, centre.y);
    // Ten moves 10 ms apart: 100 ms, so at most three updates (0, 40, 80).
    for (int i = 1; i <= 10; ++i) {
        // Moves the window's clock, on which the limit depends; pumping alone would leave the time
        // unchanged.
        m_now += 10;
        td::MoveMouse(start.x, start.y - 3 * i);
        td::PumpUntilIdle();
    }
    // Counted from the first move, updates fall at 10, 50 and 90 ms; counted from the press, at 40
    // and 80. Both are accepted, while no updates at all would fail.
    EXPECT_GE(rotation->drags.size(), 2u);
    EXPECT_LE(rotation->drags.size(), 3u);
    const POINT last{start.x, start.y - 30};
    td::Release(td::Button::Left);
    td::PumpUntilIdle();
    ASSERT_EQ(rotation->ends.size(), 1u);
    EXPECT_EQ(rotation->ends[0].x, last.x);
    EXPECT_EQ(rotation->ends[0].y, last.y) << "the release applies the final position";
    // Moves without a drag turn nothing.
    const std::size_t drags = rotation->drags.size();
    // Goes well past the 40 ms limit, so only the ended drag can explain why the count stays the
    // same.
    m_now += 100;
    td::MoveMouse(start.x + 5, start.y);
    td::PumpUntilIdle();
    EXPECT_EQ(rotation->drags.size(), drags);
}

TEST_F(RotateViewWndTest, AltF4DoesNotCloseItAndEscReachesTheRunningTool) {
    // Started through the editor instead of ShowWith, so the real tool opens the window and
    // supplies the rotation.
    m_editor->StartTool(164);
    td::PumpUntilIdle();
    ASSERT_EQ(m_editor->GetActiveToolId(), 164);
    CRotateViewWnd* wnd = CRotateViewWnd::Current();
    ASSERT_NE(wnd, nullptr) << "the tool opened the window";
    auto* tool = dynamic_cast<CRotateViewDragger*>(m_editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    // Both sides are compared as the base class, the type in which the tool hands out its window.
    EXPECT_EQ(static_cast<CXElement*>(wnd), tool->RotationWindow());
    // SC_CLOSE is the system command that Alt+F4 produces.
    SendMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CRotateViewWnd::Current(), wnd);
    EXPECT_TRUE(IsWindow(wnd->m_hWnd));

    // The window's right-90 button turns the view the tool works on.
    ClickFrame(wnd->m_hWnd, wnd->GetRightButton());
    td::PumpUntilIdle();
    EXPECT_DOUBLE_EQ(tool->Rotation()->GetRotation(), 90);

    // Sent to the rotation window, not the view, so the tool ends only if the key is handed on.
    // Afterwards the checks go through the editor and Current(), because the tool and wnd pointers
    // may no longer be valid.
    SendMessageW(wnd->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(m_editor->GetActiveToolId(), 1) << "Esc ended the tool";
    EXPECT_EQ(CRotateViewWnd::Current(), nullptr) << "and the window went with it";
    // Up was +Y; after the clockwise quarter turn the drawing's -X side is at the top and its +Y
    // side points right.
    EXPECT_TRUE(m_editor->GetActiveView()->upVector().isEqualTo(OdGeVector3d(-1, 0, 0))) << "the turn stays";
}
