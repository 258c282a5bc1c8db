// The input windows on the headless display: a view window of 800 x 600 at the screen's origin, the
// cursor and the keys given as a person would, the test clock for the hide timer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edit/input/DrawParamInputWnd.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "view/tests/TestCadView.h"

namespace td = np::win::test;

namespace {

// The view's window: records the keys and private messages the input windows post to it.
class CRecordingWnd : public CXWindow {
public:
    std::vector<UINT> messages;
    std::vector<WPARAM> keys;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override {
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
    OdGeExtents3d GetViewExtents() override { return OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0)); }
};

class InputWindowsTest : public testing::Test {
protected:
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
        XPtr<T> w(new T());
        m_windows.push_back(w.p);
        m_keep.push_back(XPtr<CDrawParamInputWndBase>(w.p));
        return w.p;
    }
    template <class T>
    void Create(T* w) {
        ASSERT_TRUE(w->CreatePopup());
    }
    RECT WindowRect(CDrawParamInputWndBase* w) {
        RECT r{};
        ::GetWindowRect(w->m_hWnd, &r);
        return r;
    }
    void Type(const std::wstring& keys) {
        for (wchar_t c : keys) {
            td::Key(c >= L'a' && c <= L'z' ? c - 32 : c);
        }
        td::PumpUntilIdle();
    }
    static std::shared_ptr<TEditWidget> Field(CDrawParamInputWndBase* w, std::size_t group, std::size_t i) {
        return w->GetGroups()[group]->fields[i];
    }
    // What the user typed into the current field, as the edit box reports it, then committed.
    static void TypeAndAccept(CDrawParamInputWndBase* w, const std::wstring& text) {
        std::shared_ptr<TEditWidget> f = w->CurrentField();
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
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(1, 2, 0));
    Type(L"\r");
    EXPECT_EQ(w->m_x->locked, 1);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(7, 2, 0));
    w->UpdateAtCursor(POINT{300, 200}, OdGePoint3d(30, 40, 0));
    EXPECT_EQ(WindowRect(w).left, 320);
    EXPECT_EQ(w->GetResultPoint(), OdGePoint3d(7, 40, 0));
}

}  // namespace
