// The special-character picker: six pages of characters the keyboard does not offer (Greek letters,
// mathematical signs, Roman numerals, numbered-list marks, full-width punctuation, other symbols).
// A double click on a cell picks its character and closes the picker; the caller keeps the page that
// was shown last and opens the next picker on it.
#pragma once

#include <string>
#include <vector>

#include "app/windows/ShellBox.h"
#include "ui/controls/XButton.h"

inline constexpr IID IID_CSpecialCharactersWnd = np::MakeGuid("4C1E7A52-93B0-4F6D-A8E2-5D0B7C3F9A14");

inline constexpr int kSpecialCharPageCount = 6;
// The Data value that marks a character cell.
inline constexpr int kSpecialCharCellData = 101;

class CSpecialCharactersWnd : public CShellBox {
public:
    CSpecialCharactersWnd();
    ~CSpecialCharactersWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_SpecialCharactersWnd_Cls"; }

    // The picked character, or empty; page: in the page to open (0 to 5, else 0), out the page shown
    // last. position is the screen point of the picker's top-left corner.
    static std::wstring PickSpecialCharacter(HWND parent, POINT position, int& page);
    // The characters of a page in cell order (empty for no such page).
    static const std::wstring& PageCharacters(int page);

    void SelectPage(int page);
    int CurrentPage() const { return m_page; }
    const std::wstring& PickedText() const { return m_picked; }
    CXFrame* PagePanel(int page) const { return page >= 0 && page < kSpecialCharPageCount ? m_pages[page].p : nullptr; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void FillPage(int page);

    XPtr<CXFrame> m_close;
    XPtr<CXButton> m_tabs[kSpecialCharPageCount];
    XPtr<CXFrame> m_pages[kSpecialCharPageCount];
    std::vector<XPtr<CXFrame>> m_rows[kSpecialCharPageCount];
    std::vector<XPtr<CXButton>> m_cells;
    int m_current = -1;
    int m_page = 0;
    std::wstring m_picked;
};
