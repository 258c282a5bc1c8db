/*
 * Shows a popup with tabbed pages of character cells and returns the character the user
 * double-clicks. PickSpecialCharacter drives it: it creates the window, selects the starting page,
 * runs the modal loop and then reads the page and the pick from the window. Loading the skin
 * builds the cells of every page at once and hides all the panels, so changing the page only
 * switches tab states and visibility. The page number is the common index into the page table, the
 * character strings and the control arrays, so their order has to agree.
 */
#include "viewer/panels/SpecialCharactersWnd.h"

#include "app/windows/WindowShadow.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"

namespace {

// The skin names of one page's controls. rowPrefix is completed with a row number starting at 1,
// as in "dpGLRow1".
struct TPage {
    const wchar_t* tab;
    const wchar_t* panel;
    const wchar_t* rowPrefix;
};

// The order must match the strings in BuildPages. A caller also keeps the index to reopen a page,
// so moving an entry changes which page that number opens.
const TPage kPages[kSpecialCharPageCount] = {
    {L"btnGreekLetters", L"dpGreekLetters", L"dpGLRow"},    {L"btnNumericSymbols", L"dpNumericSymbols", L"dpNSRow"},
    {L"btnRomanNumerals", L"dpRomanNumerals", L"dpRNRow"}, {L"btnDigitalOrder", L"dpDigitalOrder", L"dpDORow"},
    {L"btnPunctuation", L"dpPunctuation", L"dpPRow"},      {L"btnOther", L"dpOther", L"dpORow"},
};

constexpr int kCellsPerRow = 12;
// A page holds at most 5 rows of 12, which is 60 characters; anything beyond that gets no cell.
// The numbered-list page, with 20 + 20 + 10 + 10 characters, fills this exactly.
constexpr int kRowsPerPage = 5;

// Both ends are included. last has to stay below 0xFFFF, because a 16-bit wchar_t would wrap to 0
// there and the loop would not end.
std::wstring Range(wchar_t first, wchar_t last) {
    std::wstring s;
    for (wchar_t c = first; c <= last; ++c) {
        s += c;
    }
    return s;
}

// A character's place in its string decides its cell, so inserting one moves all that follow it on
// that page.
std::vector<std::wstring> BuildPages() {
    std::vector<std::wstring> pages(kSpecialCharPageCount);
    // Greek letters: the capitals and small letters without the final sigma gap.
    pages[0] = Range(0x0391, 0x03A1) + Range(0x03A3, 0x03A9) + Range(0x03B1, 0x03C1) + Range(0x03C3, 0x03C9);
    pages[1] = L"\u2248\u2261\uFF1D\u2264\u2265\uFF1C\uFF1E\u226E\u226F\u2237\u00B1\uFF0B"
               L"\uFF0D\u00D7\u00F7\uFF0F\u222B\u222E\u221D\u221E\u2227\u2228\u2211\u220F"
               L"\u222A\u2229\u2208\u2235\u2234\u22A5\u2225\u2220\u2312\u2299\u224C\u223D"
               L"\u221A";
    // Twelve capital numerals fill the first row, and the ten small ones start the second.
    pages[2] = Range(0x2160, 0x216B) + Range(0x2170, 0x2179);
    pages[3] = Range(0x2488, 0x249B) + Range(0x2474, 0x2487) + Range(0x2460, 0x2469) + Range(0x3220, 0x3229);
    pages[4] = L"\u3002\uFF0C\u3001\uFF1B\uFF1A\uFF1F\uFF01\uFF0E\u2236\u2026\u2014\u00B7"
               L"\u02C9\u02C7\u2018\u2019\u201C\u201D\u3005\uFF5E\u2016\uFF02\uFF07\uFF40"
               L"\uFF5C\u3003\u00A8\u3014\u3015\u3008\u3009\u300C\u300D\u300A\u300B\u300E"
               L"\u300F\u3016\u3017\u3010\u3011\uFF08\uFF09\uFF3B\uFF3D\uFF5B\uFF5D";
    pages[5] = L"\u00B0\u2032\u2033\uFF04\uFFE1\uFFE5\u2030\uFF05\u2103\u00A4\uFFE0\u00A7"
               L"\u2116\u2606\u2605\u25CB\u25CF\u25CE\u25C7\u25C6\u25A1\u25A0\u25B3\u25B2"
               L"\u203B\u2192\u2190\u2191\u2193\u3013\uFF03\uFF06\uFF20\uFF3C\uFF3E\uFF3F"
               L"\uFFE3";
    return pages;
}

// The picture is a strip of 20-pixel squares, one for each button state: index 2 cuts out x from
// 40 to 60. The inner rectangle from 4 to 16 leaves a 4-pixel border on every side for nine-grid
// drawing.
XPtr<CSDImage> CellPicture(int index) {
    XPtr<CSDImage> image = LoadSkinPicture(L"\\common\\bg_txzf.png", kDrawNineGrid);
    RECT cut{20 * index, 0, 20 * (index + 1), 20};
    image->SetCutRect(cut, true);
    image->SetTileRect(RECT{4, 4, 16, 16});
    return image;
}

}  // namespace

const std::wstring& CSpecialCharactersWnd::PageCharacters(int page) {
    // The pages are built on the first call and kept, so the returned reference stays valid. The
    // empty string gives an invalid page number something lasting to refer to.
    static const std::vector<std::wstring> pages = BuildPages();
    static const std::wstring none;
    return page >= 0 && page < kSpecialCharPageCount ? pages[size_t(page)] : none;
}

CSpecialCharactersWnd::CSpecialCharactersWnd()
    : CShellBox(L"\\Viewer\\docframe\\specialcharacterswnd.xml", "SpecialCharactersWnd") {}

CSpecialCharactersWnd::~CSpecialCharactersWnd() = default;

HRESULT CSpecialCharactersWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CSpecialCharactersWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CSpecialCharactersWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                                 DWORD mapId) {
    // Every key stays with the picker; Esc closes it without a pick.
    if (mapId == 0 && msg == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            Finish(kModalCancel);
        }
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CSpecialCharactersWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    Observe(m_close, kButtonClick);
    for (int p = 0; p < kSpecialCharPageCount; ++p) {
        m_tabs[p] = FindControlAs<CXButton>(kPages[p].tab);
        Observe(m_tabs[p].p, kButtonClick);
        m_pages[p] = FindControl(kPages[p].panel);
        for (int r = 1; r <= kRowsPerPage; ++r) {
            const std::wstring name = kPages[p].rowPrefix + std::to_wstring(r);
            // Rows the skin lacks are skipped, so m_rows has no gaps and FillPage counts the rows
            // found, not the numbers in their names.
            if (XPtr<CXFrame> row = FindControl(name.c_str())) {
                m_rows[p].push_back(row);
            }
        }
        FillPage(p);
    }
    // All panels start hidden, because SelectPage hides only the page it leaves.
    for (auto& page : m_pages) {
        if (page) {
            page->SetVisible(false);
        }
    }
}

// Gives row k the characters from k * 12 on. With the 22 Roman numerals, row 0 takes 0 to 11, row
// 1 takes 12 to 21, and the remaining rows are hidden.
void CSpecialCharactersWnd::FillPage(int page) {
    const std::wstring& chars = PageCharacters(page);
    // One picture for each state is shared by all the cells of the page.
    XPtr<CSDImage> normal = CellPicture(0);
    XPtr<CSDImage> hover = CellPicture(1);
    XPtr<CSDImage> down = CellPicture(2);
    for (size_t k = 0; k < m_rows[page].size(); ++k) {
        CXFrame* row = m_rows[page][k].p;
        const size_t first = k * kCellsPerRow;
        if (first >= chars.size()) {
            row->SetVisible(false);
            continue;
        }
        for (size_t i = first; i < std::min(chars.size(), first + kCellsPerRow); ++i) {
            XPtr<CXButton> cell(new CXButton());
            cell->SetRect(RECT{0, 0, 40, 40}, true);
            cell->SetDockType(kDockLeft);
            cell->SetMarginType(0);
            // A gap of 4 stands before every cell but the first, so the row starts flush at its
            // left edge.
            cell->SetMargin(RECT{i == first ? 0 : 4, 0, 0, 0}, true);
            cell->Bkg[kStateNormal] = normal.p;
            cell->Bkg[kStateHover] = hover.p;
            cell->Bkg[kStatePressed] = down.p;
            cell->TextDraw->Font->FontName = L"黑体";
            cell->TextDraw->Font->Size = -ScaleDpi(20);
            cell->TextDraw->Font->DropHandle();
            cell->SetTextColorAll(0);
            cell->TextDockType = EBoxPlace::Centre;
            cell->SetTextAll(std::wstring(1, chars[i]));
            // The mark lets OnBoxEvent recognise a cell from the sender alone, without searching
            // m_cells.
            cell->SetData(kSpecialCharCellData);
            row->AddChild(static_cast<CXFrame*>(cell.p));
            Observe(cell.p, kButtonDoubleClick);
            m_cells.push_back(cell);
        }
    }
}

// Switches the tab and the panel but does no layout, so callers run LayOutAndRepaint afterwards. A
// number out of range selects page 0.
void CSpecialCharactersWnd::SelectPage(int page) {
    if (page < 0 || page >= kSpecialCharPageCount) {
        page = 0;
    }
    // m_current starts at -1, so the first call gets past this test even for page 0 and has no
    // earlier page to hide. m_page starts at 0 instead, so CurrentPage gives a valid number before
    // any selection.
    if (page == m_current) {
        return;
    }
    if (m_current >= 0) {
        if (m_tabs[m_current]) {
            m_tabs[m_current]->SetState(kStateNormal);
        }
        if (m_pages[m_current]) {
            m_pages[m_current]->SetVisible(false);
        }
    }
    if (m_tabs[page]) {
        m_tabs[page]->SetState(kStatePushed);
    }
    if (m_pages[page]) {
        m_pages[page]->SetVisible(true);
    }
    m_current = page;
    m_page = page;
}

UINT CSpecialCharactersWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (id == kButtonClick) {
        if (from == m_close.p) {
            Finish(kModalCancel);
            return 0;
        }
        // The layout runs after any click on a tab, also when SelectPage returned early because
        // that page was already showing.
        for (int p = 0; p < kSpecialCharPageCount; ++p) {
            if (m_tabs[p] && from == static_cast<CXFrame*>(m_tabs[p].p)) {
                SelectPage(p);
                LayOutAndRepaint();
            }
        }
        return 0;
    }
    if (id == kButtonDoubleClick && from && from->GetData() == kSpecialCharCellData) {
        if (auto* cell = dynamic_cast<CXButton*>(from)) {
            // The pick is stored in the window, where PickSpecialCharacter reads it after the
            // modal loop has ended.
            m_picked = cell->StateText(kStateNormal);
            Finish(kModalOk);
        }
    }
    return 0;
}

// Returns an empty string after a cancel and also when the window or its skin could not be made.
// In the second case page keeps the value the caller passed in.
std::wstring CSpecialCharactersWnd::PickSpecialCharacter(HWND parent, POINT position, int& page) {
    XPtr<CSpecialCharactersWnd> picker(new CSpecialCharactersWnd());
    ApplyWindowShadow(picker.p);
    const RECT r = picker->GetInitialRect();
    picker->Create(parent, &r, nullptr, WS_POPUP, 0);
    // A window may exist although its skin failed to load, so it is destroyed here before giving
    // up.
    if (!picker->HasSkin() || !picker->m_hWnd) {
        if (picker->m_hWnd) {
            ::DestroyWindow(picker->m_hWnd);
        }
        return {};
    }
    picker->SelectPage(page >= 1 && page < kSpecialCharPageCount ? page : 0);
    // The skin's rectangle is known once the window was created.
    const RECT size = picker->GetInitialRect();
    ::MoveWindow(picker->m_hWnd, position.x, position.y, size.right - size.left, size.bottom - size.top, TRUE);
    picker->LayOutAndRepaint();
    const int result = picker->DoModal(BoxOwner(parent), FALSE, SW_SHOW);
    // Read before the result is tested, so the page is remembered after a cancel as well.
    page = picker->CurrentPage();
    return result == kModalOk ? picker->PickedText() : std::wstring();
}
