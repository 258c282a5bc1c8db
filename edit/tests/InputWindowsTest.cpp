// The input windows on the headless display: a view window of 800 x 600 at the screen's origin, the
// cursor and the keys given as a person would, the test clock for the hide timer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edit/input/DrawParamInputWnd.h"
#include "ui/draw/SDImage.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "view/tests/TestCadView.h"

namespace td = np::win::test;

namespace {

// The view's window: records the keys and private messages the input windows post to it.
class CRecordingWnd : public CXWindow {
public:
    // messages and keys grow together, so entry i of one belongs to entry i of the other. Moves
    // are kept apart.
    std::vector<UINT> messages;
    std::vector<WPARAM> keys;
    std::vector<POINT> moves;  // where each move handed on was, in the view's client coordinates
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override {
        // Recorded messages end here with result 0 and are not passed to the base class. The
        // coordinates are read as signed values, since a position left of or above the view is
        // negative.
        if (msg == kDpiMouseMoveMessage) {
            moves.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            result = 0;
            return TRUE;
        }
        if (msg == WM_KEYDOWN || msg == kDpiToolOnlyKeyMessage) {
            messages.push_back(msg);
            keys.push_back(wParam);
            result = 0;
            return TRUE;
        }
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
};

class CInputTestView : public editor_test::CTestView {
public:
    HWND hwnd = nullptr;
    HWND GetHwnd() override { return hwnd; }
    HWND GetHostHwnd() override { return hwnd; }
    // The clamp limits in the tests come from this box: centre (5, 5) and 10 units wide, so a
    // hundred times as large it runs from -495 to 505 on both axes.
    OdGeExtents3d GetViewExtents() override { return OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0)); }
};

class InputWindowsTest : public testing::Test {
protected:
    // The mouse is put over the view because the input windows show only there, and the queue is
    // emptied so that a test starts with no message waiting.
    void SetUp() override {
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        CreateUIAsyncWindow();
        m_viewWnd = XPtr<CRecordingWnd>(new CRecordingWnd());
        const RECT r{0, 0, 800, 600};
        m_view.hwnd = m_viewWnd->Create(nullptr, &r, L"view", WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(m_view.hwnd);
        td::MoveMouse(100, 100);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        // The input windows go before the view's window they are attached to. A test may have
        // destroyed one already; its m_hWnd is then null and it is skipped.
        for (CDrawParamInputWndBase* w : m_windows) {
            if (w->m_hWnd) {
                ::DestroyWindow(w->m_hWnd);
            }
        }
        m_windows.clear();
        m_keep.clear();
        ::DestroyWindow(m_view.hwnd);
        m_viewWnd = nullptr;
        ClearUIAsyncTasks(true);
        td::PumpUntilIdle();
    }
    template <class T>
    T* Make() {
        // The entry in m_keep holds the window after this local pointer is gone. The raw pointer
        // returned is valid until m_keep is cleared.
        XPtr<T> w(new T());
        m_windows.push_back(w.p);
        m_keep.push_back(XPtr<CDrawParamInputWndBase>(w.p));
        return w.p;
    }
    template <class T>
    void Create(T* w) {
        // A failure here ends only this helper and not the calling test, which then runs on with a
        // window that was not created.
        ASSERT_TRUE(w->CreatePopup());
    }
    RECT WindowRect(CDrawParamInputWndBase* w) {
        RECT r{};
        ::GetWindowRect(w->m_hWnd, &r);
        return r;
    }
    // One key after another, each handled before the next, as a person types.
    void Type(const std::wstring& keys) {
        for (wchar_t c : keys) {
            // Letter keys have the code of their capital, so 'd' is sent as 'D' without Shift,
            // which is the small letter. Tab, Enter and the digits already equal their key codes.
            td::Key(c >= L'a' && c <= L'z' ? c - 32 : c);
            td::PumpUntilIdle();
        }
    }
    static std::shared_ptr<TEditWidget> Field(CDrawParamInputWndBase* w, std::size_t group, std::size_t i) {
        return w->GetGroups()[group]->fields[i];
    }
    // What the user typed into the current field, as the edit box reports it, then committed.
    static void TypeAndAccept(CDrawParamInputWndBase* w, const std::wstring& text) {
        std::shared_ptr<TEditWidget> f = w->CurrentField();
        // Setting the text alone does not count as typing, so m_typed is set by hand; without it
        // the commit would take the field as unedited. No keys are sent, and the field stays the
        // current one.
        f->edit->SetEditText(text);
        f->edit->m_typed = 1;
        w->AcceptCurrentEdit();
    }

    CInputTestView m_view;
    XPtr<CRecordingWnd> m_viewWnd;
    std::vector<CDrawParamInputWndBase*> m_windows;
    std::vector<XPtr<CDrawParamInputWndBase>> m_keep;
};

TEST_F(InputWindowsTest, AWindowWithoutGroupsNeverShows) {
    CDrawParamInputWndBase* w = Make<CDrawParamInputWndBase>();
    w->AttachView(&m_view);
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    EXPECT_FALSE(w->IsShown());
}

TEST_F(InputWindowsTest, TheWindowShowsBesideTheCursorOnlyOverTheView) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    // Both the real cursor and the point handed in are moved off the 800 x 600 view.
    td::MoveMouse(900, 700);  // off the view
    w->ShowAtCursor(POINT{900, 700}, OdGePoint3d(1, 2, 0));
    EXPECT_FALSE(w->IsShown());
    td::MoveMouse(100, 100);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    ASSERT_TRUE(w->IsShown());
    EXPECT_EQ(WindowRect(w).left, 120);
    EXPECT_EQ(WindowRect(w).top, 120);
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"1");
    EXPECT_EQ(Field(w, 0, 1)->edit->GetDisplayText(), L"2");
    // The clamp box: the view's extents about their centre, a hundred times as large.
    EXPECT_DOUBLE_EQ(w->GetClampMin().x, -495);
    EXPECT_DOUBLE_EQ(w->GetClampMax().y, 505);
}

// Near the view's right or bottom edge the window flips to the other side of the cursor; a view too
// small for either side keeps it below and to the right.
TEST_F(InputWindowsTest, NearTheViewsEdgeTheWindowGoesToTheOtherSideOfTheCursor) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    td::MoveMouse(100, 100);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    ASSERT_TRUE(w->IsShown());
    // The size depends on the label's text, so it is measured once in a place with enough room and
    // the expected positions are worked out from it.
    const RECT first = WindowRect(w);
    const int width = first.right - first.left;
    const int height = first.bottom - first.top;
    // Keeps the table honest: with the cursor at (400, 300) there must be room to the right and
    // below, otherwise the last case would flip as well.
    ASSERT_LT(width + 40, 400);
    ASSERT_LT(height + 40, 300);
    struct TCase {
        POINT cursor;
        int left, top;
    } cases[] = {
        {{790, 100}, 790 - 20 - width, 120},
        {{100, 590}, 120, 590 - 20 - height},
        {{790, 590}, 790 - 20 - width, 590 - 20 - height},
        {{400, 300}, 420, 320},
    };
    // The normal place is 20 to the right of and below the cursor. At x 790 that would pass the
    // edge at 800, so the window's right side goes to 790 - 20 instead. Each axis flips on its
    // own, and the width stays the same.
    for (const TCase& c : cases) {
        td::MoveMouse(c.cursor.x, c.cursor.y);
        w->UpdateAtCursor(c.cursor, OdGePoint3d(1, 2, 0));
        const RECT r = WindowRect(w);
        EXPECT_EQ(r.left, c.left) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(r.top, c.top) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(r.right - r.left, width);
    }
}

// At 150 % the gap to the cursor and the window's size grow with the UI scale.
TEST_F(InputWindowsTest, AtOneHundredFiftyPercentTheWindowKeepsItsProportions) {
    TDpiScale* scale = GetDpiScale();
    // The scale object is shared by the whole program. It is put back before the first assertion
    // that could end the test, so a failure cannot leave 150 % to the tests that follow.
    const TDpiScale saved = *scale;
    scale->enabled = true;
    scale->percent = 150;
    CDPICRectSizeWnd* w = Make<CDPICRectSizeWnd>();
    w->Init(OdGePoint3d(0, 0, 0), &m_view, TEyeFrame{});
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(-5, 3, 0));
    const RECT r = WindowRect(w);
    *scale = saved;
    ASSERT_TRUE(w->IsShown());
    // The gap of 20 becomes 30. The sizes are rounded and not cut: 307 * 1.5 = 460.5 gives 461,
    // and 57 * 1.5 = 85.5 gives 86.
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 461);  // 307 at 100 %
    EXPECT_EQ(r.bottom - r.top, 86);   // 57 at 100 %
}

// The shadow picture and its nine-part tile follow the UI scale.
TEST_F(InputWindowsTest, TheShadowPictureFollowsTheUiScale) {
    TDpiScale* scale = GetDpiScale();
    const TDpiScale saved = *scale;
    const struct {
        bool enabled;
        int percent;
        const wchar_t* file;
        RECT tile;
    } cases[] = {
        {false, 150, L"\\common\\window_shadow.png", RECT{20, 20, 190, 123}},
        {true, 100, L"\\common\\window_shadow.png", RECT{20, 20, 190, 123}},
        {true, 150, L"\\common\\window_shadow@150.png", RECT{30, 30, 285, 185}},
        {true, 199, L"\\common\\window_shadow@150.png", RECT{30, 30, 285, 185}},
        {true, 200, L"\\common\\window_shadow@200.png", RECT{40, 40, 380, 246}},
    };
    // A switched-off scale ignores its percentage. Between the picture sizes the smaller one is
    // used, so 199 still takes the one for 150. The tile grows with the picture: 123 * 1.5 = 184.5
    // becomes 185.
    for (const auto& c : cases) {
        scale->enabled = c.enabled;
        scale->percent = c.percent;
        // The picture is chosen in Init, which is why the scale can be restored straight after it,
        // before anything is checked.
        CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
        w->Init(&m_view, L"指定点:");
        *scale = saved;
        EXPECT_TRUE(w->ShadowEnabled) << c.percent;
        auto* image = dynamic_cast<CSDImage*>(w->ShadowImage.p);
        ASSERT_NE(image, nullptr) << c.percent;
        EXPECT_EQ(image->GetFile(), c.file) << c.percent;
        const RECT tile = image->GetTileRect();
        EXPECT_EQ(tile.left, c.tile.left) << c.percent;
        EXPECT_EQ(tile.right, c.tile.right) << c.percent;
        EXPECT_EQ(tile.bottom, c.tile.bottom) << c.percent;
    }
}

// While text is being typed the whole window stands still: position, the other field and the
// result keep their last values. The commit locks X at 7, after which the window follows again and
// only Y takes the cursor's value.
TEST_F(InputWindowsTest, ATypedDigitStopsTheFollowingUntilTheCommitLocksTheField) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(1, 2, 0));
    Type(L"7");
    ASSERT_EQ(Field(w, 0, 0)->edit->m_typed, 1);
    w->UpdateAtCursor(POINT{300, 200}, OdGePoint3d(30, 40, 0));
    EXPECT_EQ(WindowRect(w).left, 120);
    EXPECT_EQ(Field(w, 0, 1)->edit->GetDisplayText(), L"2");
    // The typed 7 is not part of the result before it is committed.
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(1, 2, 0));
    Type(L"\r");
    EXPECT_EQ(w->m_x->locked, 1);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(7, 2, 0));
    w->UpdateAtCursor(POINT{300, 200}, OdGePoint3d(30, 40, 0));
    EXPECT_EQ(WindowRect(w).left, 320);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(7, 40, 0));
}

TEST_F(InputWindowsTest, TypingXTabYEnterGivesThatPoint) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    // Tab commits X and goes on to Y, Enter commits Y. The Tab further down wraps from Y, the last
    // field, back to X.
    Type(L"100\t200\r");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(100, 200, 0));
    EXPECT_TRUE(Field(w, 0, 0)->edit->IsLockShown());
    EXPECT_TRUE(Field(w, 0, 1)->edit->IsLockShown());
    // A typed number beyond the clamp box is held at its edge.
    Type(L"\t99999\r");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(505, 200, 0));
}

TEST_F(InputWindowsTest, AClickOnAnotherFieldOrOnALabelCommitsTheCurrentField) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    Type(L"5");
    const RECT r = WindowRect(w);
    const int yField = w->m_labelWidth + 6 + 21 + 80 + 4 + 21;  // the Y field's left edge
    // The click itself must commit the 5 in X before the Y field becomes the current one and opens
    // for editing.
    td::Click(r.left + yField + 30, r.top + 14);
    td::PumpUntilIdle();
    EXPECT_EQ(w->m_x->locked, 1);
    EXPECT_DOUBLE_EQ(w->m_x->value, 5);
    ASSERT_EQ(w->CurrentField()->value, w->m_y);
    EXPECT_TRUE(w->CurrentField()->edit->IsEditing());
    Type(L"7");
    // The label holds no field, yet clicking it commits what was typed into Y.
    td::Click(r.left + 10, r.top + 14);  // the row's label
    td::PumpUntilIdle();
    EXPECT_EQ(w->m_y->locked, 1);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(5, 7, 0));
}

// An empty text counts as an entry only if the user emptied the field. Enter on an untouched field
// keeps the lock, while Backspace and then Enter removes it and X follows the cursor again.
TEST_F(InputWindowsTest, EnterOnAnEmptiedFieldUnlocksItAndTheCursorShowsAgain) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    Type(L"5\r");
    ASSERT_EQ(w->m_x->locked, 1);
    // Enter without typing changes nothing.
    Type(L"\r");
    EXPECT_EQ(w->m_x->locked, 1);
    td::Key(VK_BACK);
    Type(L"\r");
    EXPECT_EQ(w->m_x->locked, 0);
    EXPECT_FALSE(Field(w, 0, 0)->edit->IsLockShown());
    w->UpdateAtCursor(POINT{110, 110}, OdGePoint3d(8, 9, 0));
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"8");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(8, 9, 0));
}

// A committed text with no number in it leaves the field as it was and selects its text again.
TEST_F(InputWindowsTest, ATextWithoutANumberKeepsTheFieldAsItWas) {
    struct Case {
        const wchar_t* before;  // typed and committed first, or empty for an unlocked field
        const wchar_t* typed;
        int locked;
        double value;
    };
    // An unlocked X keeps the cursor's 1, a locked one keeps its 6. The last case does hold a
    // number: 1.2.3 is read as far as it makes sense, so 1.2 is committed.
    const std::vector<Case> cases = {
        {L"", L"-", 0, 1}, {L"", L".", 0, 1}, {L"6", L"-", 1, 6}, {L"6", L"-.", 1, 6}, {L"6", L"1.2.3", 1, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before '" << std::string(c.before, c.before + wcslen(c.before))
                                        << "' typed '" << std::string(c.typed, c.typed + wcslen(c.typed)) << "'");
        CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
        w->Init(&m_view, L"指定点:");
        Create(w);
        w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
        // An empty first text skips the earlier commit, which leaves X unlocked and following the
        // cursor.
        if (*c.before) {
            TypeAndAccept(w, c.before);
        }
        TypeAndAccept(w, c.typed);
        EXPECT_EQ(w->m_x->locked, c.locked);
        EXPECT_DOUBLE_EQ(w->m_x->value, c.value);
        const HWND edit = ::GetFocus();
        // Started with values that cannot pass the checks, so a query that fills in nothing makes
        // the test fail. The whole text must be selected, so that the next key replaces it.
        DWORD from = 1, to = 0;
        ::SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, DWORD(Field(w, 0, 0)->edit->GetEditText().size()));
        ::DestroyWindow(w->m_hWnd);
    }
}

TEST_F(InputWindowsTest, DeleteAndTheClipboardKeysReachOnlyTheTool) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    struct Case {
        int vk;
        bool ctrl;
        UINT message;
    };
    // Delete and Ctrl with C, X or V arrive as the private message. Escape, Enter, Ctrl+Z and a
    // plain C arrive as ordinary key messages.
    const std::vector<Case> cases = {
        {VK_DELETE, false, kDpiToolOnlyKeyMessage}, {'C', true, kDpiToolOnlyKeyMessage},
        {'X', true, kDpiToolOnlyKeyMessage},       {'V', true, kDpiToolOnlyKeyMessage},
        {VK_ESCAPE, false, WM_KEYDOWN},            {VK_RETURN, false, WM_KEYDOWN},
        {'Z', true, WM_KEYDOWN},                   {'C', false, WM_KEYDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        m_viewWnd->messages.clear();
        m_viewWnd->keys.clear();
        if (c.ctrl) {
            // Ctrl is pressed and handled first, so it is already down when the letter is looked
            // at. It is released after the letter has been handled.
            td::KeyDown(VK_CONTROL);
            td::PumpUntilIdle();
        }
        td::Key(c.vk);
        td::PumpUntilIdle();
        if (c.ctrl) {
            td::KeyUp(VK_CONTROL);
        }
        td::PumpUntilIdle();
        // The view gets the key once, by the route that decides how far it may go.
        std::vector<UINT> got;
        // Picks out the key under test, because a held Ctrl may reach the view as well. Comparing
        // the whole list also catches a key that is delivered twice.
        for (std::size_t i = 0; i < m_viewWnd->keys.size(); ++i) {
            if (m_viewWnd->keys[i] == WPARAM(c.vk)) {
                got.push_back(m_viewWnd->messages[i]);
            }
        }
        EXPECT_EQ(got, std::vector<UINT>{c.message});
    }
}

// A cursor that jumps onto the window (over a label, a gap or a field) keeps the tool following it:
// every part of the window is client area and hands the move on to the view, at the place in the view
// the cursor is over (the view is at the screen's origin: its client coordinates are the screen's).
TEST_F(InputWindowsTest, AMoveOverAnyPartOfTheWindowGoesOnToTheView) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    td::PumpUntilIdle();
    const RECT r = WindowRect(w);
    // The four points are the upper left corner, the label, the middle and the lower right corner.
    const POINT places[] = {{r.left + 4, r.top + 4},
                            {r.left + 10, (r.top + r.bottom) / 2},
                            {(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                            {r.right - 3, r.bottom - 3}};
    for (const POINT& p : places) {
        SCOPED_TRACE(p.x - r.left);
        m_viewWnd->moves.clear();
        td::MoveMouse(p.x, p.y);
        td::PumpUntilIdle();
        // One cursor move has to give exactly one message; a move passed on by both a child and
        // its window would count twice.
        ASSERT_EQ(m_viewWnd->moves.size(), 1u);
        EXPECT_EQ(m_viewWnd->moves[0].x, p.x);
        EXPECT_EQ(m_viewWnd->moves[0].y, p.y);
    }
}

// A queued event finds its window by serial number and not by address, since a new window may get
// the memory of the old one. Serials only grow, so the Enter meant for the first window cannot
// lock a field of the second.
TEST_F(InputWindowsTest, AnEventQueuedForADestroyedWindowIsDropped) {
    CDPICoordinateWnd* first = Make<CDPICoordinateWnd>();
    first->Init(&m_view, L"指定点:");
    Create(first);
    const std::uint64_t serial = first->GetSerial();
    first->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    Field(first, 0, 0)->edit->SetEditText(L"3");
    Field(first, 0, 0)->edit->m_typed = 1;
    Field(first, 0, 0)->edit->OnEditChar(13);  // queued, not yet handled
    ::DestroyWindow(first->m_hWnd);
    // With the lists cleared no reference is left, and TearDown will not touch the destroyed
    // window.
    m_windows.clear();
    m_keep.clear();  // the window is gone
    EXPECT_FALSE(CDrawParamInputWndBase::IsLive(serial));
    CDPICoordinateWnd* second = Make<CDPICoordinateWnd>();
    second->Init(&m_view, L"指定点:");
    Create(second);
    EXPECT_GT(second->GetSerial(), serial);
    td::PumpUntilIdle();
    EXPECT_EQ(second->m_x->locked, 0);
}

// A tick is 50 ms, and ten in a row with the cursor outside hide the window. One tick with the
// cursor inside sets the count back to zero.
TEST_F(InputWindowsTest, TheWindowHidesOnTheTenthTickWithTheCursorOutside) {
    CDPICoordinateWnd* w = Make<CDPICoordinateWnd>();
    w->Init(&m_view, L"指定点:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 2, 0));
    const RECT r = WindowRect(w);
    td::MoveMouse(r.left + 5, r.top + 5);
    td::PumpUntilIdle();
    w->HideWhenCursorLeaves();
    // Four ticks pass with the cursor on the window, and none of them may count.
    td::AdvanceClock(200);
    td::PumpUntilIdle();
    EXPECT_TRUE(w->IsShown());
    td::MoveMouse(r.right + 50, r.bottom + 50);
    td::PumpUntilIdle();
    // Five ticks outside, then one inside that resets the count. Ticks 6 to 9 of this loop are
    // then the first four of a new count.
    for (int tick = 1; tick <= 9; ++tick) {
        td::AdvanceClock(50);
        td::PumpUntilIdle();
        ASSERT_TRUE(w->IsShown()) << "tick " << tick;
        if (tick == 5) {
            // Back on the window: the count starts again.
            td::MoveMouse(r.left + 5, r.top + 5);
            td::AdvanceClock(50);
            td::PumpUntilIdle();
            td::MoveMouse(r.right + 50, r.bottom + 50);
            td::PumpUntilIdle();
        }
    }
    // Five more ticks bring the new count to nine, with the window still shown. The single tick
    // after this loop is the tenth.
    for (int tick = 5; tick <= 9; ++tick) {
        td::AdvanceClock(50);
        td::PumpUntilIdle();
        ASSERT_TRUE(w->IsShown()) << "tick " << tick << " after the restart";
    }
    td::AdvanceClock(50);
    td::PumpUntilIdle();
    EXPECT_FALSE(w->IsShown());
    // With the cursor elsewhere from the start it hides at once.
    w->ShowAtCursor(POINT{101, 101}, OdGePoint3d(1, 2, 0));
    // No clock step follows: with the cursor already outside, the call itself hides the window.
    td::MoveMouse(700, 500);
    w->HideWhenCursorLeaves();
    EXPECT_FALSE(w->IsShown());
}

// The fields hold lengths without a sign, and the cursor's side of the base point supplies it.
// With the cursor at (-5, 3), a typed 10 gives x = -10 and a typed 4 gives y = 4.
TEST_F(InputWindowsTest, TheRectangleGrowsTowardTheCursorsQuadrant) {
    CDPICRectSizeWnd* w = Make<CDPICRectSizeWnd>();
    w->Init(OdGePoint3d(0, 0, 0), &m_view, TEyeFrame{});
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(-5, 3, 0));
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(-5, 3, 0));
    TypeAndAccept(w, L"10");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(-10, 3, 0));
    Type(L"\t");
    TypeAndAccept(w, L"4");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(-10, 4, 0));
    // A length beyond the clamp box on either side is cut to the nearer side.
    Type(L"\t");
    TypeAndAccept(w, L"100000");
    // From the base at 0 the clamp box reaches 495 to the left and 505 to the right. The smaller
    // distance is the limit, whichever side the cursor is on.
    EXPECT_DOUBLE_EQ(w->m_length->value, 495);
    // 'd' in size mode does nothing; 'c' switches to X and Y with the cursor's coordinates.
    Type(L"d");
    EXPECT_TRUE(w->IsSizeMode());
    Type(L"c");
    ASSERT_FALSE(w->IsSizeMode());
    // Changing the mode drops the locks, so the result is the cursor's last point again.
    EXPECT_EQ(w->m_length->locked, 0);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(-5, 3, 0));
}

// The cursor is brought to the nearest point of the chain, and the length from the start point to
// it is measured along the curves: positive in the chain's direction, negative against it. The
// index names the curve the start point lies on.
TEST(BreakLength, SignedLengthsAlongAChain) {
    auto line = [](double x0, double y0, double x1, double y1) {
        TChainCurve c;
        c.start = OdGePoint3d(x0, y0, 0);
        c.end = OdGePoint3d(x1, y1, 0);
        return c;
    };
    const std::vector<TChainCurve> one = {line(0, 0, 10, 0)};
    struct Case {
        OdGePoint3d cursor;
        double signedLength;
    };
    // From x = 4 on a line from 0 to 10: cursor x 7 gives 3, and 1 gives -3. Cursor x 20 stops at
    // the chain's end and gives 6. The distance across the line plays no part.
    for (const Case& c : std::vector<Case>{{{7, 2, 0}, 3}, {{1, -5, 0}, -3}, {{20, 0, 0}, 6}, {{4, 0, 0}, 0}, {{4, 9, 0}, 0}}) {
        EXPECT_NEAR(SignedChainLength(one, 0, OdGePoint3d(4, 0, 0), c.cursor), c.signedLength, 1e-12)
            << c.cursor.x << "," << c.cursor.y;
    }
    const std::vector<TChainCurve> three = {line(0, 0, 5, 0), line(5, 0, 5, 5), line(5, 5, 10, 5)};
    // 2.5 left on the first line, 5 on the second and 2.5 on the third make 10. Swapping start and
    // cursor gives the same length with a minus sign.
    EXPECT_NEAR(SignedChainLength(three, 0, OdGePoint3d(2.5, 0, 0), OdGePoint3d(7.5, 5, 0)), 10, 1e-12);
    EXPECT_NEAR(SignedChainLength(three, 2, OdGePoint3d(7.5, 5, 0), OdGePoint3d(2.5, 0, 0)), -10, 1e-12);
    // A quarter arc of radius 2 from 0 to 90 degrees.
    TChainCurve arc;
    arc.kind = TChainCurve::kArc;
    arc.radius = 2;
    arc.startAngle = 0;
    arc.endAngle = M_PI / 2;
    const std::vector<TChainCurve> bend = {arc};
    EXPECT_NEAR(SignedChainLength(bend, 0, OdGePoint3d(2, 0, 0), OdGePoint3d(0, 5, 0)), M_PI, 1e-12);
    // The cursor at (3, -1) lies outside the arc's angles, so the nearer end (2, 0) is taken. The
    // way there from (0, 2) runs against the arc, the full quarter of length pi.
    EXPECT_NEAR(SignedChainLength(bend, 0, OdGePoint3d(0, 2, 0), OdGePoint3d(3, -1, 0)), -M_PI, 1e-12);
}

// The chain is 10 + 2 = 12 long. The cursor at x = 1 is 3 back from the break point at x = 4, so
// the signed length is -3 while the field shows 3.
TEST_F(InputWindowsTest, TheBreakWindowShowsTheLengthAndClampsATypedOneToTheChain) {
    auto chain = std::make_shared<std::vector<TChainCurve>>();
    TChainCurve a;
    a.start = OdGePoint3d(0, 0, 0);
    a.end = OdGePoint3d(10, 0, 0);
    TChainCurve b;
    b.start = OdGePoint3d(10, 0, 0);
    b.end = OdGePoint3d(10, 2, 0);
    chain->push_back(a);
    chain->push_back(b);
    CDPIEntCutOffWnd* w = Make<CDPIEntCutOffWnd>();
    w->Init(OdGePoint3d(4, 0, 0), chain, &m_view);
    Create(w);
    EXPECT_DOUBLE_EQ(w->m_totalLength, 12);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, -5, 0));
    EXPECT_DOUBLE_EQ(w->GetSignedLength(), -3);
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"3");
    TypeAndAccept(w, L"100");
    EXPECT_DOUBLE_EQ(w->m_length->value, 12);
    // A typed length gets its sign from the cursor's side. 100 is cut to the chain's whole length
    // 12 and stays negative.
    EXPECT_DOUBLE_EQ(w->GetSignedLength(), -12);
    // Typing changes only the length; the result point stays the cursor's.
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(1, -5, 0));
}

// The base is (5, 5) and the cursor (8, 9), so the distance is 5 and the direction (0.6, 0.8). A
// typed length is laid off along that direction, without its sign.
TEST_F(InputWindowsTest, LengthWindowTakesTheAbsoluteValueInsideTheBox) {
    CDPILengthWnd* w = Make<CDPILengthWnd>();
    w->Init(OdGePoint3d(5, 5, 0), &m_view);
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(8, 9, 0));
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"5");
    TypeAndAccept(w, L"-3");
    EXPECT_DOUBLE_EQ(w->m_length->value, 3);
    const OdGePoint3d p = w->GetResultPoint();
    EXPECT_NEAR(p.x, 5 + 3 * 0.6, 1e-12);
    EXPECT_NEAR(p.y, 5 + 3 * 0.8, 1e-12);
    TypeAndAccept(w, L"1e9");
    EXPECT_DOUBLE_EQ(w->m_length->value, 500);  // the nearest side of the box (-495 .. 505) from 5
    // On the base point the cursor gives no direction, so the locked length of 500 cannot be
    // applied and the base point itself is returned.
    w->UpdateAtCursor(POINT{101, 101}, OdGePoint3d(5, 5, 0));
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(5, 5, 0));
}

// The field shows the smaller angle from the X axis without a sign, while GetAngleRadians gives
// the full turn counter-clockwise. Straight below the base that is 90 in the field and 270 degrees
// in the result.
TEST_F(InputWindowsTest, AngleWindowMeasuresClockwiseBelowTheBasePoint) {
    CDPIAngleWnd* w = Make<CDPIAngleWnd>();
    w->Init(OdGePoint3d(0, 0, 0), &m_view, TEyeFrame{});
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(0, -4, 0));
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"90°");
    EXPECT_NEAR(w->GetAngleRadians(), 3 * M_PI / 2, 1e-12);
    // With the cursor still below the base, a typed 90 is taken clockwise and gives the same 270
    // degrees. The point keeps the cursor's distance of 4.
    TypeAndAccept(w, L"90");
    EXPECT_NEAR(w->GetAngleRadians(), 3 * M_PI / 2, 1e-12);
    const OdGePoint3d p = w->GetResultPoint();
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, -4, 1e-12);
    TypeAndAccept(w, L"-45");
    EXPECT_DOUBLE_EQ(w->m_angle->value, 45);
    EXPECT_EQ(w->GetRotationAxis(), OdGeVector3d(0, 0, 1));
}

// Unlike in the angle window, the sign of a typed angle counts here: -30 turns clockwise although
// the cursor is above the base. The length in the other field still loses its sign.
TEST_F(InputWindowsTest, OffsetWindowUsesANegativeAngleAsTyped) {
    CDPICoordinateOffsetWnd* w = Make<CDPICoordinateOffsetWnd>();
    w->Init(OdGePoint3d(0, 0, 0), &m_view, TEyeFrame{}, L"指定偏移:");
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(0, 0, 0));
    EXPECT_EQ(Field(w, 0, 1)->edit->GetDisplayText(), L"0°");  // on the base point: the screen's X axis
    w->UpdateAtCursor(POINT{110, 100}, OdGePoint3d(3, 4, 0));
    Type(L"\t");
    TypeAndAccept(w, L"-30");
    const OdGePoint3d p = w->GetResultPoint();  // 30 degrees clockwise, at the cursor's distance 5
    EXPECT_NEAR(p.x, 5 * std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(p.y, -5 * std::sin(M_PI / 6), 1e-12);
    Type(L"\t");
    TypeAndAccept(w, L"-2");
    EXPECT_DOUBLE_EQ(w->m_length->value, 2);
}

// The factor is the cursor's distance measured in reference frames. For a 10 x 10 box the frame
// reaches 5 + 0.1 = 5.1 from the base, so x = 10.2 gives 2. A box without width or height would
// mean dividing by nothing and gives 1.
TEST_F(InputWindowsTest, ScaleFactorAgainstTheReferenceFrame) {
    struct Case {
        double width, height;
        OdGePoint3d cursor;
        double factor;
    };
    // The frame is the reference box and a hundredth more on every side; a flat box gives 1.
    const std::vector<Case> cases = {
        {10, 10, {5.1, 0, 0}, 1}, {10, 10, {10.2, 0, 0}, 2}, {10, 10, {0, 0, 0}, 0},
        {0, 10, {7, 0, 0}, 1},    {10, 0, {3, 3, 0}, 1},     {0, 0, {2, 9, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.cursor.x << "," << c.cursor.y);
        CDPIScaleRatioWnd* w = Make<CDPIScaleRatioWnd>();
        w->Init(OdGePoint3d(0, 0, 0), c.width, c.height, &m_view, TEyeFrame{});
        Create(w);
        w->ShowAtCursor(POINT{100, 100}, c.cursor);
        EXPECT_NEAR(w->GetFactor(), c.factor, 1e-12);
        EXPECT_TRUE(std::isfinite(w->GetFactor()));
        ::DestroyWindow(w->m_hWnd);
    }
    CDPIScaleRatioWnd* w = Make<CDPIScaleRatioWnd>();
    w->Init(OdGePoint3d(0, 0, 0), 10, 10, &m_view, TEyeFrame{});
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(1, 0, 0));
    TypeAndAccept(w, L"-2");
    EXPECT_DOUBLE_EQ(w->GetFactor(), 2);
    // A typed factor of -2 counts as 2 and is turned back into a point: 2 * 5.1 along the cursor's
    // direction. Zero is accepted and ends on the base point.
    EXPECT_NEAR(w->GetResultPoint().x, 10.2, 1e-12);
    TypeAndAccept(w, L"0");
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(0, 0, 0));
}

// Group 0 holds length and angle, group 1 holds X and Y. A switch of mode removes the locks and
// opens the first field of the other group.
TEST_F(InputWindowsTest, EndPointWindowSwitchesModesByLetterAndButton) {
    CDPIEndPointWnd* w = Make<CDPIEndPointWnd>();
    w->Init(OdGePoint3d(0, 0, 0), &m_view, TEyeFrame{}, L"指定下一点:", L"指定点:", 0);
    Create(w);
    w->ShowAtCursor(POINT{100, 100}, OdGePoint3d(3, 4, 0));
    ASSERT_TRUE(w->IsPolarMode());
    EXPECT_EQ(Field(w, 0, 0)->edit->GetDisplayText(), L"5");
    // 200 typed with the cursor above the start point: 200 degrees counter-clockwise, shown as 160.
    Type(L"\t200\r");
    // 200 degrees is the same direction as 160 the other way round, since 360 - 200 = 160. The
    // field keeps the smaller angle, and the point still lies at 200 degrees.
    EXPECT_DOUBLE_EQ(w->m_angle->value, 160);
    const OdGePoint3d p = w->GetResultPoint();
    EXPECT_NEAR(p.x, 5 * std::cos(200 * M_PI / 180), 1e-9);
    EXPECT_NEAR(p.y, 5 * std::sin(200 * M_PI / 180), 1e-9);
    // Sent directly because Type presses no Shift.
    td::Key('C', {VK_SHIFT});  // a capital does nothing
    td::PumpUntilIdle();
    EXPECT_TRUE(w->IsPolarMode());
    Type(L"c");
    ASSERT_FALSE(w->IsPolarMode());
    EXPECT_EQ(w->m_angle->locked, 0);
    EXPECT_EQ(Field(w, 1, 0)->edit->GetDisplayText(), L"3");
    EXPECT_TRUE(Field(w, 1, 0)->edit->IsEditing());
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(3, 4, 0));
    Type(L"p");
    EXPECT_TRUE(w->IsPolarMode());
    Type(L"\t-30\r");
    // The field drops the sign of -30, as it did not show more than a half turn for 200.
    EXPECT_DOUBLE_EQ(w->m_angle->value, 30);
    // The option buttons do what their letters do.
    const RECT r = WindowRect(w);
    td::Click(r.left + 54 + 26, r.top + 43);
    td::PumpUntilIdle();
    EXPECT_FALSE(w->IsPolarMode());
    td::Click(r.left + 26, r.top + 43);
    td::PumpUntilIdle();
    EXPECT_TRUE(w->IsPolarMode());
}

// Precision 0 cuts, so -2.7 gives -2, while precision 1 rounds 45.26 to 45.3. Trailing zeros go,
// so 0.04 at one place is plain 0. A precision of -1 gives six significant digits and an exponent
// for large numbers.
TEST(DpiValueFormat, PrecisionsAsTheFieldsShowThem) {
    struct Case {
        double value;
        int precision;
        const wchar_t* text;
    };
    for (const Case& c : std::vector<Case>{{2.5, 2, L"2.5"}, {-2.7, 0, L"-2"}, {1234567, -1, L"1.23457e+06"},
                                            {3, 1, L"3"}, {0.04, 1, L"0"}, {45.26, 1, L"45.3"}}) {
        EXPECT_EQ(FormatDpiValue(c.value, c.precision), c.text) << c.value << " at " << c.precision;
    }
}

}  // namespace
