/*
 * Keeps the full list of layer records but builds row controls only for the indexes in view.
 * Changes to the list drop the rows or request a layout, and Relayout then asks VisibleLayerRows
 * for the range, reuses the rows it still has and builds the others. Rows are keyed by record
 * index, so whatever shifts the indexes has to drop them. Cache events go to the built row of the
 * layer or, when it has none, straight into the shared record, from which a later row is built.
 */
#include "viewer/panels/layers/LayerList.h"

#include <algorithm>
#include <cstdlib>

TLayerListWindow VisibleLayerRows(int records, int viewHeight, int rowHeight, int scrollPos) {
    TLayerListWindow window;
    if (records <= 0) {
        return window;
    }
    rowHeight = std::max(1, rowHeight);
    viewHeight = std::max(0, viewHeight);
    // Rounded up, plus one for a top row that is partly scrolled out. With a view of 90 and rows
    // of 30 this is 3 + 1 = 4; at scroll position 45 the first row is 1, and rows 1 to 4 cover 30
    // to 150 while the view needs 45 to 135.
    const int visible = (viewHeight + rowHeight - 1) / rowHeight + 1;
    int first = std::max(0, scrollPos) / rowHeight;
    if (first >= records) {
        // Past the end: the last screen of rows rather than nothing.
        first = std::max(0, records - visible);
    }
    window.first = first;
    window.count = std::min(visible, records - first);
    return window;
}

CLayerList::CLayerList() = default;

CLayerList::~CLayerList() {
    // The callback given to the cache captures this list, so it must be withdrawn before the list
    // is gone.
    if (m_observing && m_param.layerCache) {
        m_param.layerCache->RemoveObserver(this);
    }
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CLayerList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLayerList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CLayerList::SetParam(const TLayerListItemParam& param) {
    // Has to happen before m_param is replaced, since the old cache is reachable only through it.
    if (m_observing && m_param.layerCache) {
        m_param.layerCache->RemoveObserver(this);
        m_observing = nullptr;
    }
    m_param = param;
    // Taken from the caller's param, because the copy's callback is redirected to OnItemEvent on
    // the next line. Rows receive the copy, so their events pass through the list and then reach
    // the window.
    m_windowCallback = param.callback;
    m_param.callback = [this](int index, LayerListItemEventType type) { OnItemEvent(index, type); };
    if (m_param.layerCache) {
        m_param.layerCache->AddObserver(this, [this](CadLayerCacheMgeEvent event, OdDbObjectId id,
                                                     std::size_t value) { OnLayerCacheEvent(event, id, value); });
        m_observing = this;
    }
}

void CLayerList::RemoveRows() {
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
}

void CLayerList::DropRows() {
    RemoveRows();
    m_rows.clear();
    RequestLayout();
}

void CLayerList::SetLayers(const Records& records, int selected) {
    m_records = records;
    m_ids.clear();
    for (const auto& record : m_records) {
        // A null record keeps its place in m_records, so indexes still match the caller's, but it
        // has no id to be found by.
        if (record) {
            m_ids[record->id] = record;
        }
    }
    m_selected = selected;
    DropRows();
}

void CLayerList::Clear() {
    m_records.clear();
    m_ids.clear();
    m_selected = -1;
    DropRows();
}

// Existing indexes do not move when a record is added at the end, so the built rows stay and a new
// layout is enough.
void CLayerList::AppendLayer(const std::shared_ptr<TCadLayerCacheData>& record) {
    if (!record) {
        return;
    }
    m_records.push_back(record);
    m_ids[record->id] = record;
    RequestLayout();
}

void CLayerList::RemoveLayer(const OdDbObjectId& id) {
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&id](const auto& record) { return record && record->id == id; }),
                    m_records.end());
    m_ids.erase(id);
    // Records behind the removed one move up by one, which leaves the index keys of the built rows
    // stale.
    DropRows();
}

std::shared_ptr<TCadLayerCacheData> CLayerList::GetLayerData(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    if (CLayerListItem* row = BuiltRow(index)) {
        return row->Record();
    }
    return m_records[std::size_t(index)];
}

CLayerListItem* CLayerList::BuiltRow(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

// An index without a built row, -1 included, only changes m_selected; Relayout sets the highlight
// when it builds the selected row.
void CLayerList::Select(int index) {
    if (index == m_selected) {
        return;
    }
    if (CLayerListItem* old = BuiltRow(m_selected)) {
        old->SetSelected(false);
    }
    m_selected = index;
    if (CLayerListItem* row = BuiltRow(index)) {
        row->SetSelected(true);
    }
}

void CLayerList::BeginRename(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    CLayerListItem* row = BuiltRow(index);
    // A layer outside the view has no row yet, so one is built here at its place in the list.
    // Storing it in m_rows lets the next Relayout reuse it if its index is in the visible range;
    // otherwise it is released there.
    if (!row) {
        XPtr<CLayerListItem> made(new CLayerListItem());
        made->Init(this, m_param, index, m_records[std::size_t(index)]);
        const int y = index * m_param.rowHeight;
        made->SetRect(RECT{0, y, m_param.rowWidth, y + m_param.rowHeight}, false);
        made->SetSelected(index == m_selected);
        m_rows[index] = made;
        row = made.p;
    }
    if (CQZEditEx* name = row->NameField()) {
        name->BeginEdit();
    }
}

void CLayerList::OnItemEvent(int index, LayerListItemEventType type) {
    if (m_windowCallback) {
        m_windowCallback(index, type);
    }
}

HRESULT CLayerList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_records.empty()) {
        RemoveRows();
        m_rows.clear();
        return CXFrame::Relayout();
    }
    // The parent's height is the visible part, as the list itself is as tall as all its records.
    // The list's top edge serves as the scroll offset: a top of -45 gives scroll position 45.
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    const int rowHeight = std::max(1, m_param.rowHeight);
    const TLayerListWindow window =
        VisibleLayerRows(Count(), viewHeight, rowHeight, std::abs(int(GetRect().top)));
    // This only detaches the rows from the frame; m_rows still holds them, so those in range can
    // be added again below with their state intact.
    RemoveRows();
    std::map<int, XPtr<CLayerListItem>> kept;
    for (int i = window.first; i < window.first + window.count; ++i) {
        XPtr<CLayerListItem> row;
        auto it = m_rows.find(i);
        if (it != m_rows.end()) {
            row = it->second;
            m_rows.erase(it);
            AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = new CLayerListItem();
            row->Init(this, m_param, i, m_records[std::size_t(i)]);
            if (i == m_selected) {
                row->SetSelected(true);
            }
        }
        const int y = i * rowHeight;
        row->SetRect(RECT{0, y, row->GetWidth(), y + row->GetHeight()}, false);
        kept[i] = row;
    }
    m_rows.swap(kept);
    // After the swap, kept holds the rows that fell out of range, and clearing it releases them.
    kept.clear();
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CLayerList::GetDesiredSize() {
    // Division rounded up, so a partly filled last line still gets its full height: 7 records at 2
    // per line would take 4 lines.
    const int n = (Count() + m_rowsPerLine - 1) / m_rowsPerLine;
    return SIZE{GetWidth(), n * m_param.rowHeight};
}

void CLayerList::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value) {
    if (!FollowCache) {
        return;
    }
    auto found = m_ids.find(id);
    if (found == m_ids.end()) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    // A change of the current layer concerns the row that loses the mark as well as the one that
    // gains it, so all built rows are told, not just the one with this id.
    if (event == kLayerCurrent) {
        for (auto& [index, row] : m_rows) {
            row->OnLayerCacheEvent(event, id, value);
        }
        return;
    }
    const std::shared_ptr<TCadLayerCacheData>& record = found->second;
    for (auto& [index, row] : m_rows) {
        // The built row handles the event itself, so the record is not written a second time
        // below.
        if (row->Record() == record) {
            row->OnLayerCacheEvent(event, id, value);
            return;
        }
    }
    if (!m_param.layerCache) {
        return;
    }
    CCadLayerCacheMge& cache = *m_param.layerCache;
    // Only layers without a built row get here. Flags come from the event's value, nonzero meaning
    // set, while the name, color, line type and line weight are read back from the cache by id. No
    // repaint is requested, as nothing on screen shows this record.
    switch (event) {
        case kLayerName:
            record->name = cache.GetLayerName(id);
            break;
        case kLayerOff:
            record->isOff = value != 0;
            break;
        case kLayerFrozen:
            record->isFrozen = value != 0;
            break;
        case kLayerLocked:
            record->isLocked = value != 0;
            break;
        case kLayerColor:
            record->color = cache.GetLayerColor(id);
            break;
        case kLayerLineType:
            record->lineTypeId = cache.GetLayerLineType(id);
            break;
        case kLayerLineWeight:
            record->lineWeight = cache.GetLayerLineWeight(id);
            break;
        case kLayerPlottable:
            record->isPlottable = value != 0;
            break;
        default:
            break;
    }
}
