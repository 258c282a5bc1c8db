// The result list of the find-shape window: one row per shown result with its number, its position
// text and a delete button; a hover look, a current-row look, and the row's two events (clicked, delete
// clicked). Virtual: it keeps every row's text but makes row elements only for the rows in view (plus
// one line), reusing those that stay in view. Blank filler rows show nothing and ignore the mouse.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"
#include "ui/core/XFrame.h"

inline constexpr IID IID_CFindShapeList = np::MakeGuid("4B7E2C91-0D35-4A68-9F1B-6C28E05D7A43");
inline constexpr IID IID_CFindShapeListItem = np::MakeGuid("A9D3615F-7E42-4C0B-8B57-2F94C1E06D38");

enum FSListItemEventType : int {
    FSItemClick = 0,
    FSItemDelete = 1,
};
using FSListItemEventFn = std::function<void(int index, FSListItemEventType event)>;

class CFindShapeList;

class CFindShapeListItem : public CXDockPanel {
public:
    CFindShapeListItem();
    ~CFindShapeListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Setup(CFindShapeList* list, int index, const std::wstring& label, bool notLast, FSListItemEventFn fn);
    void SetHighlight(bool on);
    void UpdateHover();
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    int RowIndex() const { return m_index; }
    const std::wstring& Label() const { return m_label; }
    CXButton* RowButton() const { return m_rowButton.p; }
    CXButton* DeleteButton() const { return m_deleteButton.p; }
    CXDockPanel* RowPanel() const { return m_rowPanel.p; }

private:
    void BuildContent(bool notLast);

    TXEventObserverObj<CFindShapeListItem> m_observer;
    int m_index = -1;
    std::wstring m_label;
    FSListItemEventFn m_fn;
    XPtr<CXDockPanel> m_rowPanel;
    XPtr<CXButton> m_rowButton;
    XPtr<CXButton> m_deleteButton;
    bool m_rowHover = false;
    bool m_deleteHover = false;
};

class CFindShapeList : public CXFrame {
public:
    CFindShapeList();
    ~CFindShapeList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetRowSize(SIZE size) { m_rowSize = size; }
    SIZE RowSize() const { return m_rowSize; }
    void SetEventFn(FSListItemEventFn fn) { m_fn = std::move(fn); }
    void SetItems(const std::vector<std::wstring>& labels, int currentRow);
    // The window's selection: the old row plain, the new one current (where they exist).
    void SetCurrent(int index);
    int CurrentRow() const { return m_current; }
    void OnItemEvent(int index, FSListItemEventType event);
    bool IsRowVisible(int index, int scrollPos);

    const std::vector<std::wstring>& Labels() const { return m_labels; }
    const std::map<int, XPtr<CFindShapeListItem>>& Rows() const { return m_rows; }
    CFindShapeListItem* Row(int index) const;

private:
    FSListItemEventFn m_fn;
    SIZE m_rowSize{374, 28};
    std::vector<std::wstring> m_labels;
    int m_current = -1;
    std::map<int, XPtr<CFindShapeListItem>> m_rows;
    int m_columns = 1;
};

// The rows a virtual list of rows of height rowHeight builds for a viewport of viewportHeight scrolled
// by offset: the first index and how many (at most count - first), and the first row's top.
struct TVirtualRows {
    int first = 0;
    int count = 0;
    int top = 0;
};
TVirtualRows VirtualRowsInView(int total, int rowHeight, int viewportHeight, int offset, int columns = 1);
// Whether row index is wholly in view at scroll position pos (rows of rowHeight, viewportHeight high).
bool VirtualRowFullyVisible(int index, int pos, int rowHeight, int viewportHeight, int columns = 1);

// A column of a list row: docked left, without margins, the mouse passing through; with a background
// colour when one is given.
XPtr<CXDockPanel> AddRowColumn(CXFrame* parent, int width, int height, const COLORREF* background = nullptr);
// A label centred in a row's column: 12 px (scaled), the row text colour, at most maxWidth wide.
void AddCentredRowLabel(CXFrame* column, const std::wstring& text, int maxWidth);

// The layout of a virtual list of count rows of rowHeight: the rows in the viewport (its parent) plus
// one line are attached again where they exist and made by make(index) where not; the rows that left
// the view are released.
template <class Row, class Make>
void LayOutVirtualRows(CXFrame& list, std::map<int, XPtr<Row>>& rows, int count, int rowHeight, int perLine,
                       Make make) {
    const int viewport = list.GetParent() ? list.GetParent()->GetHeight() : list.GetHeight();
    const TVirtualRows view = VirtualRowsInView(count, rowHeight, viewport, int(list.GetRect().top), perLine);
    if (list.GetChildCount() > 0) {
        list.RemoveAllChildren();
    }
    std::map<int, XPtr<Row>> kept;
    int x = 0;
    int y = view.top;
    for (int i = view.first, placed = 0; placed < view.count; ++i, ++placed) {
        XPtr<Row> row;
        auto it = rows.find(i);
        if (it != rows.end()) {
            row = it->second;
            rows.erase(it);
            list.AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = make(i);
        }
        const int w = row->GetWidth();
        if (x + w > list.GetWidth() && placed > 0) {
            x = 0;
            y += rowHeight;
        }
        row->SetRect(RECT{x, y, x + w, y + row->GetHeight()}, false);
        x += w;
        if (perLine == 1) {
            x = 0;
            y += rowHeight;
        }
        kept[i] = row;
    }
    rows.swap(kept);
    kept.clear();
    list.Invalidate();
}
