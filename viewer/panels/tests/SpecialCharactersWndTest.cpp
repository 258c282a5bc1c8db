// The special-character picker: its fixed pages, the page kept between calls, picks by double click
// only, and every way of closing it without a pick.
#include <gtest/gtest.h>

#include "platform/win/WinUser.h"
#include "viewer/panels/SpecialCharactersWnd.h"
#include "viewer/panels/tests/PanelsTestSupport.h"

namespace np::viewer::panels::testing {
namespace {

inline constexpr const wchar_t* kPickerClass = L"QZQJ_SpecialCharactersWnd_Cls";

// There is no SetUp here, so each test calls MakeHost before its first Pick, which needs the
// host's handle.
class SpecialCharactersTest : public PanelsTest {
protected:
    // page goes in as the page to open and comes back as the page shown last. The result is the
    // picked character, or an empty string when the window is closed without a pick.
    std::wstring Pick(int& page, std::function<void(HWND, CSpecialCharactersWnd*)> fn) {
        WhenShown(kPickerClass, [fn](HWND h) {
            fn(h, dynamic_cast<CSpecialCharactersWnd*>(WindowObject(h)));
        });
        return CSpecialCharactersWnd::PickSpecialCharacter(m_host->m_hWnd, POINT{300, 120}, page);
    }
    // The cell holding the character on the page shown.
    static CXFrame* Cell(CSpecialCharactersWnd* w, wchar_t c) {
        // Only the current page is searched, so a test switches the tab first; a character on
        // another page gives null.
        CXFrame* page = w->PagePanel(w->CurrentPage());
        for (int r = 0; r < page->GetChildCount(); ++r) {
            CXFrame* row = page->GetChild(r);
            for (int i = 0; i < row->GetChildCount(); ++i) {
                auto* cell = dynamic_cast<CXButton*>(row->GetChild(i));
                // The cast gives null for a child that is not a button, and such children are
                // passed over.
                if (cell && cell->StateText(kStateNormal) == std::wstring(1, c)) {
                    return cell;
                }
            }
        }
        return nullptr;
    }
};

TEST(SpecialCharacterPages, HoldTheirFixedCodePoints) {
    // These counts also fix the row layout checked further down, at 12 cells to a full row.
    const int counts[kSpecialCharPageCount] = {48, 37, 22, 60, 47, 37};
    for (int p = 0; p < kSpecialCharPageCount; ++p) {
        EXPECT_EQ(CSpecialCharactersWnd::PageCharacters(p).size(), size_t(counts[p])) << p;
    }
    const std::wstring& greek = CSpecialCharactersWnd::PageCharacters(0);
    // The capitals U+0391 to U+03A9 span 25 code points. Without the unassigned U+03A2 there are
    // 24, which puts the omega at index 23; the small letters leave out the final sigma U+03C2 in
    // the same way.
    EXPECT_EQ(greek[23], L'\u03A9');
    EXPECT_EQ(greek.find(L'\u03A2'), std::wstring::npos);
    EXPECT_EQ(greek.find(L'\u03C2'), std::wstring::npos);
    EXPECT_EQ(CSpecialCharactersWnd::PageCharacters(1)[2], L'\uFF1D');
    EXPECT_EQ(CSpecialCharactersWnd::PageCharacters(1).back(), L'\u221A');
    const std::wstring& order = CSpecialCharactersWnd::PageCharacters(3);
    EXPECT_EQ(order[20], L'\u2474');
    // U+2467 minus 7 is U+2460, the circled one. The circled nine and ten then stand at 48 and 49,
    // eight and nine places further on.
    EXPECT_EQ(order[40], L'\u2467' - 7);
    EXPECT_EQ(order.substr(48, 2), L"\u2468\u2469");
    EXPECT_EQ(order.back(), L'\u3229');
    EXPECT_EQ(CSpecialCharactersWnd::PageCharacters(5).back(), L'\uFFE3');
    // The pages run from 0 to 5, and an index past them gives an empty string.
    EXPECT_TRUE(CSpecialCharactersWnd::PageCharacters(6).empty());
}

TEST_F(SpecialCharactersTest, PagesOutOfRangeOpenTheFirstAndComeBackAsIt) {
    MakeHost();
    // 6 is the first index past the end and -1 the last before the start, so both edges of the
    // range are tried.
    for (int start : {6, -1}) {
        int page = start;
        const std::wstring picked = Pick(page, [](HWND, CSpecialCharactersWnd* w) {
            EXPECT_EQ(w->CurrentPage(), 0);
            EXPECT_TRUE(w->PagePanel(0)->IsVisible());
            for (int p = 1; p < kSpecialCharPageCount; ++p) {
                EXPECT_FALSE(w->PagePanel(p)->IsVisible()) << p;
            }
            td::Key(VK_ESCAPE);
        });
        EXPECT_EQ(picked, L"");
        // The caller's variable is corrected even though the window was cancelled.
        EXPECT_EQ(page, 0);
    }
}

TEST_F(SpecialCharactersTest, ThePageShownLastIsKeptForTheNextCall) {
    MakeHost();
    int page = 0;
    // Esc returns no character, yet the page reached inside the window is handed back through
    // page.
    EXPECT_EQ(Pick(page, [](HWND h, CSpecialCharactersWnd* w) {
                  ClickElement(h, L"btnPunctuation");
                  td::PumpUntilIdle();
                  EXPECT_TRUE(w->PagePanel(4)->IsVisible());
                  EXPECT_FALSE(w->PagePanel(0)->IsVisible());
                  // The tab already shown changes nothing.
                  ClickElement(h, L"btnPunctuation");
                  EXPECT_EQ(w->CurrentPage(), 4);
                  td::Key(VK_ESCAPE);
              }),
              L"");
    EXPECT_EQ(page, 4);
    // The picker opens on that page again and sits where the caller asked.
    Pick(page, [](HWND h, CSpecialCharactersWnd* w) {
        EXPECT_EQ(w->CurrentPage(), 4);
        RECT r{};
        ::GetWindowRect(h, &r);
        // These are the screen coordinates that Pick passes as its point, so the window is neither
        // centred nor moved.
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 120);
        // Closing with Alt+F4 must keep the page just as Esc did above.
        np::app::testing::PressAltF4(h);
    });
    EXPECT_EQ(page, 4);
}

TEST_F(SpecialCharactersTest, RowsShowWhatTheirPageHolds) {
    MakeHost();
    int page = 0;
    Pick(page, [](HWND h, CSpecialCharactersWnd*) {
        struct Case {
            const wchar_t* row;
            bool shown;
            int cells;
        };
        // A full row has 12 cells and the rest go into the last one used: 48 characters fill four
        // rows and leave the fifth empty, 22 give 12 + 10, 37 give three rows and 1, and 47 give
        // three rows and 11.
        const Case cases[] = {
            {L"dpGLRow4", true, 12}, {L"dpGLRow5", false, 0}, {L"dpRNRow2", true, 10}, {L"dpRNRow3", false, 0},
            {L"dpRNRow5", false, 0}, {L"dpDORow5", true, 12}, {L"dpNSRow4", true, 1},  {L"dpORow4", true, 1},
            {L"dpPRow4", true, 11},
        };
        for (const Case& c : cases) {
            // No tab is clicked, so rows of pages not on show are checked too; they must be filled
            // before their page is first opened.
            CXFrame* row = FindElement(h, c.row);
            ASSERT_TRUE(row) << c.row;
            EXPECT_EQ(row->GetChildCount() > 0, c.shown) << c.row;
            EXPECT_EQ(row->GetChildCount(), c.cells) << c.row;
        }
        ClickElement(h, L"BtnClose");
    });
}

TEST_F(SpecialCharactersTest, ADoubleClickPicksTheCellsCharacterAndASingleClickNothing) {
    MakeHost();
    struct Case {
        const wchar_t* tab;
        wchar_t character;
    };
    // The second case lies on another page, so the pick is also tested after a change of tab.
    for (const Case& c : {Case{L"btnGreekLetters", L'\u03A9'}, Case{L"btnNumericSymbols", L'\uFF1D'}}) {
        int page = 0;
        const std::wstring picked = Pick(page, [c, this](HWND h, CSpecialCharactersWnd* w) {
            ClickElement(h, c.tab);
            td::PumpUntilIdle();
            CXFrame* cell = Cell(w, c.character);
            ASSERT_TRUE(cell);
            // The point is worked out once and used for the single and the double click, so both
            // hit the same cell.
            const POINT p = np::app::testing::ElementCentreOf(h, cell);
            td::Click(p.x, p.y);
            // The clock moves on before the window is checked, so that a pick delayed by the
            // double-click time would have happened by then.
            td::AdvanceClock(2000);
            td::PumpUntilIdle();
            EXPECT_TRUE(::IsWindowVisible(h)) << "a single click picks nothing";
            // A second pause keeps the earlier single click from counting as the first half of the
            // double click.
            td::AdvanceClock(2000);
            DoubleClick(p);
        });
        EXPECT_EQ(picked, std::wstring(1, c.character));
    }
}

TEST_F(SpecialCharactersTest, CellsGrowWithTheUiScale) {
    for (int scale : {100, 150}) {
        SetScale(scale);
        // The host is made anew after each change of scale, so nothing built at the old scale is
        // reused.
        MakeHost();
        int page = 0;
        Pick(page, [scale](HWND h, CSpecialCharactersWnd*) {
            CXFrame* row = FindElement(h, L"dpGLRow1");
            ASSERT_EQ(row->GetChildCount(), 12);
            const RECT a = row->GetChild(0)->GetRect();
            const RECT b = row->GetChild(1)->GetRect();
            // At 150 percent the cell is 40 * 150 / 100 = 60 pixels wide, the gap grows from 4 to
            // 6 and the font size from -20 to -30.
            EXPECT_EQ(a.right - a.left, 40 * scale / 100);
            EXPECT_EQ(a.bottom - a.top, 40 * scale / 100);
            EXPECT_EQ(b.left - a.right, 4 * scale / 100);
            auto* cell = dynamic_cast<CXButton*>(row->GetChild(0));
            EXPECT_EQ(cell->TextDraw->Font->Size, -20 * scale / 100);
            EXPECT_EQ(cell->GetData(), kSpecialCharCellData);
            td::Key(VK_ESCAPE);
        });
        ::DestroyWindow(m_host->m_hWnd);
    }
}

}  // namespace
}  // namespace np::viewer::panels::testing

namespace np::viewer::panels::testing {
namespace {

class SpecialCharactersPictureTest : public PanelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpecialCharactersPictureTest, LooksAsDesigned) {
    // With no close button named, the helper closes the picker with Esc.
    ExpectShownGolden(GetParam(), kPickerClass, nullptr, "specialcharacterswnd", [](HWND host) {
        // Page 3 holds 60 characters, the most of the six pages, so the picture shows five full
        // rows.
        int page = 3;
        CSpecialCharactersWnd::PickSpecialCharacter(host, POINT{200, 100}, page);
    });
}

INSTANTIATE_TEST_SUITE_P(Scales, SpecialCharactersPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::viewer::panels::testing
