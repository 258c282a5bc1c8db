// A small floating list of strings that pops up beside a control, marks the selected row with an icon
// and reports the row the user clicks (the layout list of a document panel).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_CQZListBoxFWnd = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B11");
inline constexpr IID IID_CQZListBoxItem = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B12");

class CQZListBoxItem : public CXDockPanel {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    struct TMetrics {
        int rowWidth, rowHeight, iconLeft, textLeft, textRight, fontHeight;
        COLORREF textColor;
    };
    void Create(CXFrame* stack, const TMetrics& m, int index, const std::wstring& text, CXDraw* icon);
    void Mark(bool selected);

    int Index = -1;
    XPtr<CXDraw> NormalBkgnd, HotBkgnd, SelectedBkgnd, Icon;
    int Selected = 0;
    XPtr<CXDockPanel> IconPanel;
    XPtr<CXFrame> Label;
};

class CQZListBoxFWnd : public CXFloatWnd {
public:
    CQZListBoxFWnd();
    ~CQZListBoxFWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    SIZE GetDesiredSize();
    void SetCurSel(int index);
    int GetCurSel() const { return SelectedIndex; }
    void EnsureSelectionVisible();
    UINT OnItemClick(int id, CXElement* sender, INT_PTR param);
    const std::vector<XPtr<CQZListBoxItem>>& Rows() const { return m_rows; }
    CXScrollFrame* ScrollFrame() const { return m_scroll.p; }

    int RowWidth;
    int RowHeight;
    int IconLeftMargin;
    int TextLeftMargin;
    int TextRightMargin;
    int FontHeight = -12;
    COLORREF TextColor = 0x4D433D;
    int MaxVisibleItems = 10;
    std::function<void(int)> SelectionFunction;
    RECT Padding;
    XPtr<CXDraw> WindowBkgnd, NormalBkgnd, HotBkgnd, SelectedBkgnd, Icon;
    std::vector<std::wstring> Strings;
    int SelectedIndex = -1;

private:
    void OnCreate();

    TXEventObserverObj<CQZListBoxFWnd> m_observer;
    XPtr<CXDockPanel> m_root;
    XPtr<CXScrollFrame> m_scroll;
    XPtr<CXStackPanelEx> m_stack;
    std::vector<XPtr<CQZListBoxItem>> m_rows;
};
