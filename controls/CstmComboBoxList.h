// The drop-down list of the custom combo boxes: a layered float window with a scroll frame over a stack
// of rows, each row built from the box's list template and filled from the box's shared items.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_CCCBListItem = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B02");
inline constexpr IID IID_CCstmComboBoxList = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B03");

class CCCBListItem : public CXDockPanel {
public:
    ~CCCBListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void Mark(bool selected);

    int Index = -1;
    XPtr<CXDraw> NormalBrush, HotBrush, SelectedBrush;
    int Selected = 0;
};

// The scroll pictures of the program's drop lists, chosen by the UI scale, given to a scroll frame.
void ApplyListScrollPictures(CXScrollFrame* frame);

class CCstmComboBoxList : public CXFloatWnd {
public:
    CCstmComboBoxList();
    ~CCstmComboBoxList() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    UINT OnItemClick(int id, CXElement* sender, INT_PTR param);
    const std::vector<XPtr<CCCBListItem>>& Rows() const { return m_rows; }
    CXScrollFrame* ScrollFrame() const { return m_scroll.p; }

    std::function<void(int)> SelectionFunction;
    XPtr<CXDraw> ListBkgnd;
    XPtr<CXBrush> ListBkBrush, HotBrush, SelBrush;
    RECT Padding{};
    std::shared_ptr<CCCBItemTemplate> Template;
    int RowWidth = 0;
    int RowHeight = 0;
    std::shared_ptr<std::vector<TCCBItem>> Items;

private:
    void BuildContent();

    TXEventObserverObj<CCstmComboBoxList> m_observer;
    int m_selected = -1;
    XPtr<CXDockPanel> m_root, m_inner;
    XPtr<CXScrollFrame> m_scroll;
    XPtr<CXStackPanelEx> m_stack;
    std::vector<XPtr<CCCBListItem>> m_rows;
};
