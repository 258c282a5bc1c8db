// The plain string picker: a skinned button whose text is the current choice and which, on a click,
// opens a floating list of strings below itself ("\xui\comboboxlist.xml"). A pick puts its string on the
// button and fires 20300 (or 20301 when it equals the text ignoring case).
#pragma once

#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_CXComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0D");
inline constexpr IID IID_CXComboBoxList = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0E");
inline constexpr IID IID_CXCBListItem = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0F");

inline constexpr int kComboTextChanged = 20300;
inline constexpr int kComboSameText = 20301;

class CXCBListItem : public CXDockPanel {
public:
    CXCBListItem();
    ~CXCBListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void CreateButton(COLORREF text, COLORREF background, COLORREF hot, COLORREF selected);
    UINT OnButtonEvent(int id, CXElement* sender, INT_PTR param);

    XPtr<CXButton> Button;
    int Index = -1;

private:
    TXEventObserverObj<CXCBListItem> m_observer;
};

class CXComboBoxList : public CXFloatWnd {
public:
    CXComboBoxList();
    ~CXComboBoxList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    void OnCreate();
    void SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    UINT OnItemClick(int id, CXElement* sender, INT_PTR param);
    const std::vector<XPtr<CXCBListItem>>& Rows() const { return m_rows; }
    CXScrollFrame* ScrollFrame() const { return m_frame.p; }

    XPtr<CXDraw> ListBkgnd;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    COLORREF HotColor = 0xFFFFFF;
    COLORREF SelColor = 0xFFFFFF;
    RECT Padding{};
    std::vector<std::wstring> Strings;
    RECT RowRect{};

private:
    TXEventObserverObj<CXComboBoxList> m_observer;
    XPtr<CXFrame> m_bkg, m_root, m_stack;
    XPtr<CXScrollFrame> m_frame;
    CXCBListItem* m_current = nullptr;
    int m_selected = -1;
    std::vector<XPtr<CXCBListItem>> m_rows;
};

class CXComboBox : public CXButton {
public:
    CXComboBox();
    ~CXComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT OnClick() override;

    void SetListBkgnd(CXDraw* draw) { m_listBkgnd = draw; }
    void SetListTextColor(COLORREF c) { m_listTextColor = c; }
    void SetListBkColor(COLORREF c) { m_listBkColor = c; }
    void SetListHotColor(COLORREF c) { m_listHotColor = c; }
    void SetListSelColor(COLORREF c) { m_listSelColor = c; }
    void SetListPadding(RECT padding);
    void SetItemHeight(int height) { m_rowHeight = height; }
    void SetMaxVisibleItems(int count) { m_maxVisible = count; }
    void SetAutoListWidth(int on) { m_autoWidth = on; }
    void AddString(const std::wstring& text);
    void ResetContent();
    std::wstring GetText() const { return StateText(kStateNormal); }
    void SetText(const std::wstring& text) { SetTextAll(text); }
    UINT OnListEvent(int id, CXElement* sender, INT_PTR param);
    void OnListItemPicked(CXCBListItem* row);

    const std::vector<std::wstring>& Strings() const { return m_strings; }
    int PickedIndex() const { return m_picked; }
    CXComboBoxList* DropList() const { return m_list.p; }

private:
    std::vector<std::wstring> m_strings;
    XPtr<CXDraw> m_listBkgnd;
    COLORREF m_listTextColor = 0;
    COLORREF m_listBkColor = 0xFFFFFF;
    COLORREF m_listHotColor = 0xFFFFFF;
    COLORREF m_listSelColor = 0xFFFFFF;
    RECT m_listPadding{};
    XPtr<CXComboBoxList> m_list;
    TXEventObserverObj<CXComboBox> m_listObserver;
    int m_picked = 0;
    int m_rowHeight;
    int m_maxVisible = -1;
    int m_autoWidth = 0;
};

// The usual look of the program's string combo boxes (frame cells, drop arrow, list colours), as the
// settings window gives them.
void ApplyComboBoxLook(CXComboBox* box);
