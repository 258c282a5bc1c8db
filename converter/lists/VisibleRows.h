// The rows a virtual file list keeps: only those in view plus one exist. A row still in view is kept as
// it is; the others are dropped and new ones made for the indexes that came into view.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>

#include "ui/core/XFrame.h"

// Lays the list's rows out for its scroll position. make(index) gives a new row for an index (built and
// observed); drop(rows) lets go of the rows that left the view. rowWidth and rowHeight are the rows' own.
template <class Row, class Make, class Drop>
void LayOutVisibleRows(CXFrame* list, std::map<int, XPtr<Row>>& kept, int count, int rowWidth, int rowHeight,
                       Make make, Drop drop) {
    const int step = std::max(1, rowHeight);
    const int viewHeight = list->GetParent() ? list->GetParent()->GetHeight() : list->GetHeight();
    const int wanted = (viewHeight + step - 1) / step + 1;
    const int first = std::abs(static_cast<int>(list->GetRect().top)) / step;
    int y = first * step;
    list->RemoveAllChildren();
    std::map<int, XPtr<Row>> rows;
    for (int i = first; i < count && static_cast<int>(rows.size()) < wanted; ++i) {
        XPtr<Row> row;
        auto it = kept.find(i);
        if (it != kept.end()) {
            row = it->second;
            kept.erase(it);
            list->AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = make(i);
        }
        row->SetRect(RECT{0, y, rowWidth, y + rowHeight}, false);
        y += step;
        rows[i] = row;
    }
    drop(kept);
    kept.swap(rows);
}
