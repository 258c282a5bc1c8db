// Pieces the home page's tables share: cells and labels of a row, the hover mask, star and more
// buttons of a drawing row, and the virtualised placement of rows that keeps only the visible ones.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"

XPtr<CXDockPanel> AddListCell(CXFrame* parent, int width, int height, int left);
// Docked left and centred vertically, as wide as its text but at most maxWidth.
XPtr<CXStatic> AddListLabel(CXFrame* parent, const std::wstring& text, COLORREF color, int maxWidth,
                            int leftMargin = 0);

// One column of a table: width and left margin at 100 %, and its default title.
struct TListColumn {
    int width;
    int left;
    const wchar_t* title;
};
// Fills a table's title row (32 high, a row wide) with its four column titles; a missing title takes
// the column's default.
void BuildTitleRow(CXDockPanel* row, CXFrame* owner, const TListColumn (&columns)[4],
                   const std::vector<std::wstring>& titles, COLORREF color);

struct TRowButtons {
    XPtr<CXButton> overlay;  // covers the row; its pushed look is the hover mask
    XPtr<CXButton> star;     // look 1 plain star, look 2 filled
    XPtr<CXButton> more;
};
// The three buttons of a drawing row (sizes at 100 %: row 1008 x 48, star at 889, more at 929),
// observed for their click.
TRowButtons AddRowButtons(CXFrame* row, bool collected, bool starShown, IEventObserver* observer);
// The pointer over a row reaches the buttons covering it: their enter and leave events (also
// observed by AddRowButtons) stand for the row's own. True for a leave that really leaves the row
// (not one from the mask onto the star).
bool RowHoverEvent(CXFrame* row, int id, bool* enter);
// Flips the star between its looks; true when it now shows a favourite.
bool ToggleRowStar(CXButton* star);
// The pointer over a row (entering or leaving): the mask, and the star and more button of a drawing.
void HoverRow(const TRowButtons& buttons, bool enter, bool drawing);

// Lays out the rows of a virtualised list: the rows in view plus one, taken from the cache when they
// exist already, made by make otherwise; the rows that left the view are released.
template <class Item>
void PlaceVisibleRows(CXFrame* list, int count, int rowHeight, std::map<int, XPtr<Item>>& cache,
                      const std::function<XPtr<Item>(int index)>& make) {
    rowHeight = std::max(1, rowHeight);
    const int viewHeight = list->GetParent() ? list->GetParent()->GetHeight() : list->GetHeight();
    const int visible = (viewHeight + rowHeight - 1) / rowHeight + 1;
    const int first = std::abs(static_cast<int>(list->GetRect().top)) / rowHeight;
    int y = first * rowHeight;
    list->RemoveAllChildren();
    std::map<int, XPtr<Item>> kept;
    for (int i = first; i < count && i < first + visible; ++i) {
        XPtr<Item> row;
        auto it = cache.find(i);
        if (it != cache.end()) {
            row = it->second;
            cache.erase(it);
            list->AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = make(i);
        }
        kept[i] = row;
        const int w = row->GetWidth();
        const int h = row->GetHeight();
        row->SetRect(RECT{0, y, w, y + h}, false);
        y += rowHeight;
    }
    cache.swap(kept);
}

// What the two tables of the home page share: a title row over a scroll area whose content is the
// virtualised list. The frame is never narrower than a row (1008 at 100 %): a narrower panel scrolls it
// sideways, and the vertical bar is kept inside the part the panel shows.
class CTableFrameBase : public CXDockPanel {
public:
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;
    // A new size of the panel's scroll area.
    void SetSize(SIZE size);
    UINT OnScrollEvent(int id, CXElement* sender, INT_PTR param);
    CXScrollFrame* ScrollArea() const { return m_scroll.p; }

protected:
    CTableFrameBase();
    // Adds the frame to the parent and builds the scroll area around the list; the title row is
    // already a child of the frame.
    void BuildTable(CXFrame* title, CXFrame* list, SIZE size);

    TXEventObserverObj<CTableFrameBase> m_scrollObserver;
    SIZE m_created{0, 0};
    XPtr<CXFrame> m_titleRow;
    XPtr<CXScrollFrame> m_scroll;
    XPtr<CXFrame> m_table;
};
