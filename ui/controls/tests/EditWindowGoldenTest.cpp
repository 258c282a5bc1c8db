// A window built from a skin file by the skin loader, driven like a person would (clicks, typed Chinese
// text) on the headless display, and compared with committed pictures at 100 % and 150 %.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace fs = std::filesystem;
namespace wt = np::win::test;

// The test's own folder, with its skin and golden pictures.
const fs::path kHere = fs::path(NP_SOURCE_DIR) / "ui" / "controls" / "tests";

// The window of the test: its skin names the controls, the window binds them like the program's
// windows do.
class CEditTestWnd : public CXWindow {
public:
    CEditTestWnd() : m_observer(this, &CEditTestWnd::OnControlEvent) {}
    ~CEditTestWnd() override { Unbind(); }

    bool Bind() {
        CXFrame* root = GetRootFrame();
        if (!root) {
            return false;
        }
        Edit = Find<CXEdit>(root, L"edName");
        Check = Find<CXCheckBox>(root, L"chkVisible");
        Result = Find<CXStatic>(root, L"stResult");
        Ok = Find<CXButton>(root, L"btnOk");
        Clear = Find<CXButton>(root, L"btnClear");
        if (!Edit || !Check || !Result || !Ok || !Clear) {
            return false;
        }
        Ok->AddEventObserver(kButtonClick, &m_observer);
        Clear->AddEventObserver(kButtonClick, &m_observer);
        return true;
    }
    void Unbind() {
        if (Ok) {
            Ok->RemoveEventObserver(kButtonClick, &m_observer);
        }
        if (Clear) {
            Clear->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
    UINT OnControlEvent(int, CXElement* sender, INT_PTR) {
        if (sender == static_cast<CXElement*>(Ok.p)) {
            const bool shown = Check->CheckValue == kChecked;
            Result->SetText(L"已保存：" + Edit->GetText() + (shown ? L"（显示）" : L"（隐藏）"));
        } else if (sender == static_cast<CXElement*>(Clear.p)) {
            Edit->SetText(L"");
            Result->SetText(L"");
        }
        return 0;
    }

    XPtr<CXEdit> Edit;
    XPtr<CXCheckBox> Check;
    XPtr<CXStatic> Result;
    XPtr<CXButton> Ok;
    XPtr<CXButton> Clear;

private:
    template <class T>
    static XPtr<T> Find(CXFrame* root, const wchar_t* name) {
        CXFrame* found = nullptr;
        root->FindChild(name, &found);
        XPtr<T> typed(dynamic_cast<T*>(found));
        if (found) {
            found->Release();
        }
        return typed;
    }

    TXEventObserverObj<CEditTestWnd> m_observer;
};

class EditWindowGoldenTest : public UiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetSkinFileManager()->Source().Open((kHere / "skins").wstring());
    }
    void TearDown() override {
        if (m_window) {
            m_window->Unbind();
            m_window->DestroyWindow();
        }
        m_window = nullptr;
        UiTest::TearDown();
    }

    // Loads the skin before the window exists, as the program's windows do, then shows the window.
    void Open(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        m_window = new CEditTestWnd();
        ASSERT_EQ(LoadSkinElement(L"\\test\\editwindow.xml", "EditTestWnd", m_window.p), S_OK);
        ASSERT_TRUE(m_window->Bind());
        RECT r = m_window->GetInitialRect();
        OffsetRect(&r, 100, 100);
        ASSERT_TRUE(m_window->Create(nullptr, &r, L"图层属性", WS_POPUP | WS_VISIBLE));
        SetActiveWindow(m_window->m_hWnd);
        wt::PumpUntilIdle();
    }
    POINT CentreOf(CXFrame* frame) {
        const RECT r = frame->GetHostRect();
        return ScreenPoint(m_window->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ClickOn(CXFrame* frame) {
        const POINT p = CentreOf(frame);
        wt::Click(p.x, p.y);
        wt::PumpUntilIdle();
    }
    void ClickOnControl(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        wt::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        wt::PumpUntilIdle();
    }

    // Compares the window's picture with the committed one (or writes it with NP_UPDATE_GOLDEN set).
    void ExpectGolden(const std::string& name) {
        wt::PumpUntilIdle();
        np::ui::testing::ExpectWindowGoldenPicture(m_window->m_hWnd, kHere / "golden" / (name + ".png"),
                                                   name);
    }

    XPtr<CEditTestWnd> m_window;
};

TEST_P(EditWindowGoldenTest, TypedChineseTextAndClicksGiveTheExpectedWindow) {
    const int percent = GetParam();
    Open(percent);
    CEditTestWnd& w = *m_window;
    RECT client{};
    GetClientRect(w.m_hWnd, &client);
    EXPECT_EQ(client.right, 360 * percent / 100);
    EXPECT_EQ(client.bottom, 216 * percent / 100);
    HWND control = w.Edit->GetChildHwnd();
    ASSERT_TRUE(control) << "the edit made its control once the window existed";
    EXPECT_TRUE(w.Edit->IsPlaceholderShown());
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), w.Edit->Font->GetHFont())
        << "the skin's FontSize reached the control made later";
    ExpectGolden("editwindow-empty-" + std::to_string(percent));

    ClickOnControl(control);
    EXPECT_EQ(GetFocus(), control);
    EXPECT_FALSE(w.Edit->IsPlaceholderShown());
    wt::TypeText(L"墙体-新建");
    wt::PumpUntilIdle();
    ClickOn(w.Check->Label.p);
    ClickOn(w.Ok.p);
    const POINT away = ScreenPoint(w.m_hWnd, 5, client.bottom - 5);
    wt::MoveMouse(away.x, away.y);
    wt::PumpUntilIdle();

    EXPECT_EQ(w.Edit->GetText(), L"墙体-新建");
    EXPECT_EQ(w.Check->CheckValue, kChecked);
    EXPECT_EQ(w.Result->GetText(), L"已保存：墙体-新建（显示）");
    EXPECT_NE(GetFocus(), control) << "the click on the button took the focus from the edit";
    ExpectGolden("editwindow-filled-" + std::to_string(percent));

    // Focused again with everything selected: the field takes its focus colour, the selection and
    // the caret show.
    ClickOnControl(control);
    wt::Key('A', {VK_CONTROL});
    wt::MoveMouse(away.x, away.y);
    wt::PumpUntilIdle();
    EXPECT_EQ(w.Edit->GetCurrentColor(), RGB(240, 246, 255));
    ExpectGolden("editwindow-selected-" + std::to_string(percent));

    ClickOn(w.Clear.p);
    EXPECT_EQ(w.Edit->GetText(), L"");
    EXPECT_TRUE(w.Edit->IsPlaceholderShown());
}

INSTANTIATE_TEST_SUITE_P(Scales, EditWindowGoldenTest, ::testing::Values(100, 150));

}  // namespace
