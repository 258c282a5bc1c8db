// The balloon tooltip with the program's own skin ("\other\tooltipwnd.xml").
#include <filesystem>

#include "platform/win/DesktopWindow.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"
#include "ui/windows/UiModule.h"

namespace {

using np::ui::testing::UiTest;
namespace fs = std::filesystem;
namespace wt = np::win::test;

// Bands of rows that hold text ink (dark pixels) inside the card, top to bottom.
int InkBands(const wt::Image& image) {
    int bands = 0;
    bool inBand = false;
    for (int y = 1; y < image.height - 1; ++y) {
        bool ink = false;
        for (int x = 1; x < image.width - 1 && !ink; ++x) {
            ink = (image.At(x, y) >> 24) == 0xFF && (image.At(x, y) & 0xFF) < 0x80;
        }
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

class ToolTipSkinTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
#ifndef NP_UI_SKIN_DIR
        GTEST_SKIP() << "the build did not make the skin (rsvg-convert or python3 missing)";
#else
        if (!fs::exists(fs::path(NP_UI_SKIN_DIR) / "other" / "tooltipwnd.xml")) {
            GTEST_SKIP() << "the skin was not built: " << NP_UI_SKIN_DIR;
        }
        GetSkinFileManager()->Source().Open(fs::path(NP_UI_SKIN_DIR).wstring());
#endif
        ASSERT_TRUE(GetUiModule().AddMessageLoop(&m_loop));
        RECT r{0, 0, 400, 300};
        m_owner.Create(nullptr, &r, L"owner", WS_POPUP | WS_VISIBLE);
    }
    void TearDown() override {
        GetUiModule().RemoveMessageLoop();
        UiTest::TearDown();
    }

    CMessageLoop m_loop;
    CXWindow m_owner;
};

TEST_F(ToolTipSkinTest, TheSkinGivesTheLabelAndACardSizedToTheText) {
    CToolTipWnd tip;
    tip.Show(L"测量长度", m_owner.m_hWnd, RECT{300, 200, 0, 0});
    wt::PumpUntilIdle();
    ASSERT_TRUE(tip.TextLabel) << "the skin names the label TipText";
    EXPECT_EQ(tip.TextLabel->GetText(), L"测量长度") << "the text given before the window existed";
    EXPECT_TRUE(tip.TextLabel->TextDraw->FixAlpha);
    const SIZE text = tip.TextLabel->GetDesiredSize();
    RECT r{};
    GetWindowRect(tip.m_hWnd, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, text.cx + 16);
    EXPECT_EQ(r.bottom - r.top, 28);
    EXPECT_EQ(np::win::DesktopWindowTypeOf(tip.m_hWnd), np::win::DesktopWindowType::Tooltip);
    // A white card with a light border and rounded corners; the text is opaque on it.
    const auto image = wt::CaptureWindow(tip.m_hWnd);
    EXPECT_LT(image.At(0, 0) >> 24, 0x80u) << "a rounded corner";
    EXPECT_EQ(image.At(image.width / 2, 0), 0xFFE3E5E8u);
    EXPECT_EQ(image.At(3, image.height / 2 - 6), 0xFFFFFFFFu);
    int dark = 0;
    for (int y = 2; y < image.height - 2; ++y) {
        for (int x = 2; x < image.width - 2; ++x) {
            EXPECT_EQ(image.At(x, y) >> 24, 0xFFu) << x << "," << y;
            dark += (image.At(x, y) & 0xFF) < 0x80;
        }
    }
    EXPECT_GT(dark, 20) << "the text shows";
}

TEST_F(ToolTipSkinTest, TwoLinesMakeATallerCard) {
    CToolTipWnd tip;
    tip.Show(L"第一行\\n第二行较长的说明", m_owner.m_hWnd, RECT{10, 10, 0, 0});
    wt::PumpUntilIdle();
    ASSERT_TRUE(tip.TextLabel);
    EXPECT_TRUE(tip.TextLabel->Multiline);
    RECT r{};
    GetWindowRect(tip.m_hWnd, &r);
    EXPECT_GT(r.bottom - r.top, 28 + 10);
    // Both lines are inside the card: dark pixels in its upper and lower half.
    const auto image = wt::CaptureWindow(tip.m_hWnd);
    int upper = 0;
    int lower = 0;
    for (int y = 1; y < image.height - 1; ++y) {
        for (int x = 1; x < image.width - 1; ++x) {
            if ((image.At(x, y) & 0xFF) < 0x80) {
                (y < image.height / 2 ? upper : lower)++;
            }
        }
    }
    EXPECT_GT(upper, 10);
    EXPECT_GT(lower, 10);
}

// Eight lines: the card is as tall as the rows the multi-line label lays out with their gaps, so the
// last line is drawn too; the same balloon shown again keeps every line.
TEST_F(ToolTipSkinTest, EveryLineOfATallTipIsDrawn) {
    const std::wstring text = L"第一行\\n第二行\\n第三行\\n第四行\\n第五行\\n第六行\\n第七行\\n第八行";
    for (int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        CToolTipWnd tip;
        SIZE firstSize{};
        for (int show = 0; show < 3; ++show) {
            SCOPED_TRACE(show);
            tip.Show(text, m_owner.m_hWnd, RECT{10, 10, 0, 0});
            wt::PumpUntilIdle();
            ASSERT_TRUE(tip.TextLabel);
            EXPECT_TRUE(tip.TextLabel->Multiline);
            EXPECT_EQ(InkBands(wt::CaptureWindow(tip.m_hWnd)), 8);
            RECT r{};
            GetWindowRect(tip.m_hWnd, &r);
            if (show == 0) {
                firstSize = SIZE{r.right - r.left, r.bottom - r.top};
            }
            EXPECT_EQ(r.right - r.left, firstSize.cx) << "the balloon keeps its size for the same text";
            EXPECT_EQ(r.bottom - r.top, firstSize.cy);
            tip.Close();
            wt::PumpUntilIdle();
        }
        // Later texts of the same balloon: wider, narrower, Latin, and one line on the multi-line label.
        struct Later {
            const wchar_t* text;
            int lines;
        };
        const Later later[] = {
            {L"第一行较长的说明文字\\n第二行", 2},
            {L"Snap: endpoint, midpoint\\nPress F3 to toggle", 2},
            {L"提示", 1},
        };
        for (const Later& l : later) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(l.text)));
            tip.Show(l.text, m_owner.m_hWnd, RECT{10, 10, 0, 0});
            wt::PumpUntilIdle();
            EXPECT_EQ(InkBands(wt::CaptureWindow(tip.m_hWnd)), l.lines);
            RECT r{};
            GetWindowRect(tip.m_hWnd, &r);
            const RECT label = tip.TextLabel->GetRect();
            EXPECT_GT(label.right - label.left, 0);
            EXPECT_EQ(r.right - r.left, label.right - label.left + GetDpiScale()->ScaleValue(16))
                << "8 px beside the label";
            if (l.lines == 1) {
                EXPECT_EQ(r.bottom - r.top, GetDpiScale()->ScaleValue(28));
            }
            tip.Close();
            wt::PumpUntilIdle();
        }
    }
}

}  // namespace
