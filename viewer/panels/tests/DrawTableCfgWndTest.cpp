// The table size window: the start values from the view's zoom, the values typed and clamped, the
// table built on OK (with a merged title row), and nothing on cancel.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/DrawTableCfgWnd.h"
#include "viewer/panels/tests/PanelsTestSupport.h"

namespace np::viewer::panels::testing {
namespace {

constexpr const wchar_t* kTableClass = L"QZQJ_DrawTableCfgWnd_Cls";

// Fixture for the dialog tests. A test calls Hub first to set up a view of a chosen width, then
// Show, which hands that view's hub to the window and returns the table it built.
class DrawTableCfgWndTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        MakeHost();
    }
    void TearDown() override {
        // The view is released before the base fixture takes down what it set up, the reverse of
        // the order in SetUp.
        m_view.Release();
        PanelsTest::TearDown();
    }
    std::shared_ptr<CMeasureNormalParamMge> Hub(double width) { return m_view.Make(width); }
    // Replaces a field's value through real input: click the panel, select the old text, delete
    // it, type, then press Return. Callers read the field's value right afterwards, so it has to
    // be taken over by the time the last pump ends.
    static void TypeValue(HWND h, const wchar_t* panel, const std::wstring& text) {
        ClickElement(h, panel);
        // The focus has to have moved into the field before GetFocus is read below, or the
        // selection goes to another window.
        td::PumpUntilIdle();
        ::SendMessageW(::GetFocus(), EM_SETSEL, 0, -1);
        td::Key(VK_BACK);
        td::TypeText(text);
        td::Key(VK_RETURN);
        td::PumpUntilIdle();
    }
    // The callback is registered before the window opens because Show blocks until it closes. So
    // fn has to close the window itself, or the test hangs. The result is null when the window was
    // left without OK.
    std::shared_ptr<TQZTable> Show(std::function<void(HWND, CDrawTableCfgWnd*)> fn) {
        WhenShown(kTableClass, [fn](HWND h) { fn(h, dynamic_cast<CDrawTableCfgWnd*>(WindowObject(h))); });
        return CDrawTableCfgWnd::Show(m_host->m_hWnd, m_view.hub);
    }

    TViewWithHub m_view;
};

TEST_F(DrawTableCfgWndTest, OkWithTheStartValuesGivesFourByFourEmptyCells) {
    const double u = Hub(400)->GetViewUnit();
    ASSERT_GT(u, 0.0);
    const std::shared_ptr<TQZTable> table = Show([u](HWND h, CDrawTableCfgWnd* w) {
        EXPECT_EQ(*w->GetField(CDrawTableCfgWnd::kColumnCount)->IntValue, 4);
        EXPECT_EQ(*w->GetField(CDrawTableCfgWnd::kRowCount)->IntValue, 4);
        EXPECT_NEAR(*w->GetField(CDrawTableCfgWnd::kColumnWidth)->RealValue, 30 * u, 1e-9);
        EXPECT_NEAR(*w->GetField(CDrawTableCfgWnd::kRowHeight)->RealValue, 7 * u, 1e-9);
        EXPECT_EQ(w->GetField(CDrawTableCfgWnd::kTitle)->Label()->GetText(), L"请输入表格标题");
        ClickElement(h, L"btnOK");
    });
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 4u);
    for (const auto& row : table->rows) {
        // The table holds a tenth of the size shown in the window: a field at 7 * u gives a row of
        // 0.7 * u.
        EXPECT_NEAR(row->height, 7 * u / 10, 1e-9);
        ASSERT_EQ(row->cells.size(), 4u);
        for (const auto& cell : row->cells) {
            EXPECT_EQ(cell->type, kCellEmpty);
        }
    }
    ASSERT_EQ(table->columnWidths.size(), 4u);
    EXPECT_NEAR(table->columnWidths[3], 30 * u / 10, 1e-9);
    // The prompt in the title field does not count as a title, so there is neither a fifth row nor
    // a merge.
    EXPECT_TRUE(table->mergedRegions.empty());
}

TEST_F(DrawTableCfgWndTest, ATitleBecomesAMergedRowOnTop) {
    Hub(400);
    struct Case {
        const wchar_t* columns;
        int expectedColumns;
    };
    // The single column is the edge case: the merge is still recorded although it spans one cell.
    for (const Case& c : {Case{L"3", 3}, Case{L"1", 1}}) {
        const std::shared_ptr<TQZTable> table = Show([c](HWND h, CDrawTableCfgWnd*) {
            TypeValue(h, L"dpColumnCount", c.columns);
            TypeValue(h, L"dpRowHeight", L"10");
            TypeValue(h, L"dpTableTitle", L"材料表");
            ClickElement(h, L"btnOK");
        });
        ASSERT_TRUE(table);
        // The row count stays at its start value of 4, and the title row comes on top of it.
        ASSERT_EQ(table->rows.size(), 5u);
        const TQZTableRow& title = *table->rows[0];
        EXPECT_DOUBLE_EQ(title.height, 1.0);
        ASSERT_EQ(title.cells.size(), size_t(c.expectedColumns));
        ASSERT_EQ(title.cells[0]->type, kCellString);
        EXPECT_EQ(*title.cells[0]->stringValue, "材料表");
        // The font size follows the typed height 10, not the stored 1.0: 10 * 36 / 25.4 = 14.17,
        // cut to 14.
        EXPECT_EQ(title.cells[0]->format->fontSize, int(std::trunc(10 * 36 / 25.4)));
        EXPECT_STREQ(title.cells[0]->format->fontName, "宋体");
        for (size_t i = 1; i < title.cells.size(); ++i) {
            EXPECT_EQ(title.cells[i]->type, kCellBlank);
        }
        ASSERT_EQ(table->mergedRegions.size(), 1u);
        const EL2_excel_cell_merge& m = *table->mergedRegions.at(TableRegionKey(0, 0));
        EXPECT_EQ(m.lastRow, 0);
        // The last row and column are inclusive, so three columns give lastCol 2.
        EXPECT_EQ(m.lastCol, c.expectedColumns - 1);
    }
}

TEST_F(DrawTableCfgWndTest, TypedValuesAreClampedToTheirRanges) {
    Hub(400);
    const std::shared_ptr<TQZTable> table = Show([](HWND h, CDrawTableCfgWnd* w) {
        TypeValue(h, L"dpColumnCount", L"301");
        TypeValue(h, L"dpRowCount", L"201");
        TypeValue(h, L"dpColumnWidth", L"0.001");
        TypeValue(h, L"dpRowHeight", L"99999999");
        // Read while the window is still open: the counts are clamped on entry, not first on OK.
        EXPECT_EQ(*w->GetField(CDrawTableCfgWnd::kColumnCount)->IntValue, 300);
        EXPECT_EQ(*w->GetField(CDrawTableCfgWnd::kRowCount)->IntValue, 200);
        ClickElement(h, L"btnOK");
    });
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.size(), 200u);
    EXPECT_EQ(table->rows[0]->cells.size(), 300u);
    // A tenth of the typed 0.001 would be 0.0001, but the table's sizes stay within 0.001 to
    // 1000000.
    EXPECT_DOUBLE_EQ(table->columnWidths[0], 0.001);
    EXPECT_DOUBLE_EQ(table->rows[0]->height, 1000000.0);
}

TEST_F(DrawTableCfgWndTest, AtATinyZoomTheSizesStartAtTheirMinimum) {
    Hub(1e-6);
    const std::shared_ptr<TQZTable> table = Show([](HWND h, CDrawTableCfgWnd*) { ClickElement(h, L"btnOK"); });
    ASSERT_TRUE(table);
    EXPECT_DOUBLE_EQ(table->columnWidths[0], 0.001);
    EXPECT_DOUBLE_EQ(table->rows[0]->height, 0.001);
}

TEST_F(DrawTableCfgWndTest, CancelCloseAndAltF4GiveNoTable) {
    Hub(400);
    for (int way = 0; way < 3; ++way) {
        const std::shared_ptr<TQZTable> table = Show([way](HWND h, CDrawTableCfgWnd*) {
            if (way == 0) {
                ClickElement(h, L"btnCancel");
            } else if (way == 1) {
                ClickElement(h, L"BtnClose");
            } else {
                np::app::testing::PressAltF4(h);
            }
        });
        EXPECT_FALSE(table) << way;
    }
}

// A modal dialog disables its owner while open, so the host's enabled state tells whether it was
// made the owner. The second half repeats the check with the host restored.
TEST_F(DrawTableCfgWndTest, AMinimisedHostLeavesTheDialogWithoutAnOwner) {
    Hub(400);
    ::ShowWindow(m_host->m_hWnd, SW_MINIMIZE);
    td::PumpUntilIdle();
    HWND host = m_host->m_hWnd;
    Show([host](HWND h, CDrawTableCfgWnd*) {
        EXPECT_TRUE(::IsWindowEnabled(host));
        ClickElement(h, L"btnCancel");
    });
    ::ShowWindow(m_host->m_hWnd, SW_RESTORE);
    td::PumpUntilIdle();
    Show([host](HWND h, CDrawTableCfgWnd*) {
        EXPECT_FALSE(::IsWindowEnabled(host));
        ClickElement(h, L"btnCancel");
    });
}

class DrawTablePictureTest : public PanelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrawTablePictureTest, LooksAsDesigned) {
    // No hub is passed here, so the window also has to open without a view to take its start sizes
    // from.
    ExpectShownGolden(GetParam(), kTableClass, L"btnCancel", "drawtablecfgwnd",
                      [](HWND host) { CDrawTableCfgWnd::Show(host, nullptr); });
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawTablePictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::viewer::panels::testing
