// The scrolled list of the layer manager: every record the window wants shown, in its order, with rows
// built only for the part the scroll frame shows (a drawing with thousands of layers keeps a screen of
// rows). It follows the layer cache so that rows and the records of rows scrolled away stay true to
// the drawing, whoever changed it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "viewer/panels/layers/LayerListItem.h"

inline constexpr IID IID_CLayerList = np::MakeGuid("B4D29E07-61C3-4A8B-9F15-2E7A0C93D5B8");

// Which rows a list shows at a scroll position: the first index and how many.
struct TLayerListWindow {
    int first = 0;
    int count = 0;
};
TLayerListWindow VisibleLayerRows(int records, int viewHeight, int rowHeight, int scrollPos);

class CLayerList : public CXFrame {
public:
    using Records = std::vector<std::shared_ptr<TCadLayerCacheData>>;

    CLayerList();
    ~CLayerList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    // Takes a copy of the window's parameters, routes the rows' events through the list and starts
    // following the layer cache.
    void SetParam(const TLayerListItemParam& param);
    void SetLayers(const Records& records, int selected);
    void Clear();
    std::shared_ptr<TCadLayerCacheData> GetLayerData(int index) const;
    void BeginRename(int index);
    void OnItemEvent(int index, LayerListItemEventType type);
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);

    // The window's own edits of the records: a new layer at the end, a deleted one gone.
    void AppendLayer(const std::shared_ptr<TCadLayerCacheData>& record);
    void RemoveLayer(const OdDbObjectId& id);
    // Every built row goes; the next layout builds them again (after the column widths changed).
    void DropRows();
    // The selection: the old row loses its highlight, the new one gets it (where built).
    void Select(int index);

    CLayerListItem* BuiltRow(int index) const;
    const std::map<int, XPtr<CLayerListItem>>& Rows() const { return m_rows; }
    const Records& Layers() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    int SelectedIndex() const { return m_selected; }
    TLayerListItemParam& Param() { return m_param; }

    int FollowCache = 1;

private:
    void RemoveRows();

    TLayerListItemParam m_param;
    std::function<void(int, LayerListItemEventType)> m_windowCallback;
    Records m_records;
    std::map<OdDbObjectId, std::shared_ptr<TCadLayerCacheData>> m_ids;
    int m_selected = -1;
    std::map<int, XPtr<CLayerListItem>> m_rows;
    int m_rowsPerLine = 1;
    const void* m_observing = nullptr;
};
