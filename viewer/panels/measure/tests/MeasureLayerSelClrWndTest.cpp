// The category colour chooser on the headless display: the latched preset of the present colour, the
// latch moving with clicks, and which ways of ending it give a colour back.
#include <gtest/gtest.h>

#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/XBrush.h"
#include "viewer/panels/measure/MeasureLayerSelClrWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// Each test hands OnNextModalRun a callback before it opens the chooser, since Show and RunModal
// return only once the modal run is over. The callback gets the chooser's window and has to end it
// with a click, a key or a posted close.
class MeasureLayerSelClrWndTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
    }
    // The colours of the eight preset buttons, read from a chooser's skin.
    std::vector<COLORREF> Presets() {
        // The callback fills this list by reference while Show runs, so it is complete when Show
        // returns. Reading the colours from the skin keeps the tests free of fixed preset values.
        std::vector<COLORREF> out;
        CShellBox::OnNextModalRun([&](HWND box) {
            for (int i = 1; i <= 8; ++i) {
                COLORREF c = 0;
                EXPECT_TRUE(PresetButtonColor(FindElement(box, (L"btnColor" + std::to_wstring(i)).c_str()), c));
                out.push_back(c);
            }
            // The close is posted rather than sent, so the callback returns before the chooser
            // handles it.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, 0x123456);
        return out;
    }
    static void Click(HWND box, const wchar_t* name) {
        // The test clock moves on by a second before each click, so two clicks on the same button
        // do not fall on the same instant.
        td::AdvanceClock(1000);
        ClickFrame(box, FindElement(box, name));
        td::PumpUntilIdle();
    }
    // Gives the number of the latched button counted from 1, or 0 when none is latched. A second
    // latched button fails the expectation inside the loop.
    static int Latched(HWND box) {
        int latched = 0;
        for (int i = 1; i <= 8; ++i) {
            auto* b = dynamic_cast<CXButton*>(FindElement(box, (L"btnColor" + std::to_wstring(i)).c_str()));
            if (b && b->State == kStatePushed) {
                EXPECT_EQ(latched, 0) << "one latched button at most";
                latched = i;
            }
        }
        return latched;
    }

    CPVMainFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(MeasureLayerSelClrWndTest, APresetPresentColourOpensLatchedAndOkAloneGivesNothing) {
    const std::vector<COLORREF> presets = Presets();
    ASSERT_EQ(presets.size(), 8u);
    // Latched cannot return -1, so this start value shows up if the callback does not run.
    int latched = -1;
    CShellBox::OnNextModalRun([&](HWND box) {
        latched = Latched(box);
        Click(box, L"btnOK");
    });
    // The list counts from 0 and the buttons from 1, so presets[2] is the colour of btnColor3. A
    // latch that comes from the present colour is not a pick, hence the null result.
    EXPECT_EQ(CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, presets[2]), nullptr);
    EXPECT_EQ(latched, 3);

    // No preset: nothing latched, and OK without a click gives nothing either.
    CShellBox::OnNextModalRun([&](HWND box) {
        latched = Latched(box);
        Click(box, L"btnOK");
    });
    EXPECT_EQ(CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, 0x123456), nullptr);
    EXPECT_EQ(latched, 0);
}

TEST_F(MeasureLayerSelClrWndTest, APickConfirmedWithOkComesBackOtherEndingsGiveNothing) {
    const std::vector<COLORREF> presets = Presets();
    ASSERT_EQ(presets.size(), 8u);
    int latchedAfter = 0;
    CShellBox::OnNextModalRun([&](HWND box) {
        Click(box, L"btnColor5");
        Click(box, L"btnColor5");  // the latched one again changes nothing
        latchedAfter = Latched(box);
        Click(box, L"btnOK");
    });
    std::shared_ptr<COLORREF> picked = CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, presets[0]);
    ASSERT_NE(picked, nullptr);
    // btnColor5 stands at index 4 of the list.
    EXPECT_EQ(*picked, presets[4]);
    EXPECT_EQ(latchedAfter, 5) << "the latch moved from the first button";

    struct Ending {
        const wchar_t* button;  // null: Esc; L"": Alt+F4
    } endings[] = {{L"btnCancel"}, {L"BtnClose"}, {nullptr}, {L""}};
    for (const Ending& e : endings) {
        CShellBox::OnNextModalRun([&](HWND box) {
            // Each ending starts with a fresh pick, so the null result shows that the pick was
            // dropped and not that there was none.
            Click(box, L"btnColor7");
            if (!e.button) {
                ::SetFocus(box);
                td::Key(VK_ESCAPE);
            } else if (!*e.button) {
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                Click(box, e.button);
            }
        });
        EXPECT_EQ(CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, presets[0]), nullptr)
            << (e.button ? std::string(e.button, e.button + std::wcslen(e.button)) : std::string("Esc"));
    }
}

TEST_F(MeasureLayerSelClrWndTest, TwoEqualPresetsLatchTheFirst) {
    // A skin of the test's own whose third and sixth buttons carry the same colour.
    const std::vector<COLORREF> presets = Presets();
    ASSERT_EQ(presets.size(), 8u);
    // The chooser is built by hand instead of through Show, because the sixth button has to be
    // recoloured between Create and RunModal.
    XPtr<CMeasureLayerSelClrWnd> box(new CMeasureLayerSelClrWnd());
    const RECT r = box->GetInitialRect();
    box->Create(m_frame->m_hWnd, &r, nullptr, WS_POPUP, 0);
    ASSERT_TRUE(box->m_hWnd);
    auto* sixth = dynamic_cast<CXButton*>(box->ColorButton(6));
    ASSERT_NE(sixth, nullptr);
    XPtr<CXBrush> same(new CXBrush());
    same->SetColor(presets[2]);
    sixth->SetBkgIcon(same.p);
    int latched = 0;
    CShellBox::OnNextModalRun([&](HWND h) {
        latched = Latched(h);
        PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // The present colour now matches buttons 3 and 6, and the lower number must win.
    EXPECT_EQ(box->RunModal(m_frame->m_hWnd, presets[2]), kModalCancel);
    EXPECT_EQ(latched, 3);
    box->DestroyWindow();
}

TEST_F(MeasureLayerSelClrWndTest, GoldenPictures) {
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    for (int scale : {100, 150}) {
        SetScale(scale);
        const std::string name = "measurelayerselclrwnd_" + std::to_string(scale);
        CShellBox::OnNextModalRun([&](HWND box) {
            // Pending work is run first so that the picture shows the finished window.
            td::PumpUntilIdle();
            np::ui::testing::ExpectWindowGoldenPicture(box, golden / (name + ".png"), name);
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CMeasureLayerSelClrWnd::Show(m_frame->m_hWnd, RGB(22, 119, 255));
    }
}
