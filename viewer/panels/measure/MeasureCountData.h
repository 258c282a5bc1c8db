// The data of the measure statistics: the rows of the two result lists, the number texts, the colour and
// category filters whose shared flags hide rows, the gathering of the measure objects of a drawing's
// active space (run on a worker thread), the totals, the clipboard text and the table layouts of the
// spreadsheet and drawing-table outputs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint3dArray.h"
#include "platform/core/WinTypes.h"

class CCadLayerCacheMge;
struct TQZTable;

// One row of the statistics; the window makes it, the filters complete it, the lists read it.
struct TMCListItemData {
    virtual ~TMCListItemData() = default;
    OdDbObjectId entityId;
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::wstring categoryName;
    OdGePoint3dArray outline;
    std::shared_ptr<int> colorVisible;
    std::shared_ptr<int> categoryVisible;

    bool IsShown() const { return colorVisible && *colorVisible && categoryVisible && *categoryVisible; }
};
struct TMCLenListItemData : TMCListItemData {
    double length = 0;
};
struct TMCAPListItemData : TMCListItemData {
    double area = 0;
    double perimeter = 0;
};
using MCLenRow = std::shared_ptr<TMCLenListItemData>;
using MCAPRow = std::shared_ptr<TMCAPListItemData>;

// "%0.2f", or "%0.2e" when that reads "0.00"; the second always "%0.2e".
std::wstring FormatMeasureValue(double value);
std::wstring FormatMeasureValueExp(double value);

// The totals as the window's labels show them.
std::wstring FormatTotalLength(double total);
std::wstring FormatTotalArea(double totalSquareMm);
std::wstring FormatTotalPerimeter(double total);
// The clipboard text of the three label texts.
std::wstring FormatCountResultText(const std::wstring& length, const std::wstring& area,
                                   const std::wstring& perimeter);

struct TMCColorNode {
    std::uint32_t color = 0;
    int count = 0;
    int checked = 1;
};
struct TMCLayerNode {
    std::wstring name;
    OdDbObjectId layerId;
    int count = 0;
    int checked = 1;
};
using MCColorNodes = std::vector<std::shared_ptr<TMCColorNode>>;
using MCLayerNodes = std::vector<std::shared_ptr<TMCLayerNode>>;

// What both filters share: entries in the order of first appearance, each with the user's choice and
// the visibility flag its rows hold. Invariant: while the filter is off every flag is 1, while it is on
// every flag equals its entry's choice.
template <class TEntry>
class CMCFilterBase {
public:
    void SetEnabled(int on) {
        if ((on != 0) == (m_enabled != 0)) {
            return;
        }
        m_enabled = on;
        for (const auto& entry : m_entries) {
            *entry->visible = on ? entry->checked : 1;
        }
    }
    std::wstring GetCountText() const {
        int checked = 0;
        for (const auto& entry : m_entries) {
            checked += entry->checked != 0;
        }
        return std::to_wstring(checked) + L"/" + std::to_wstring(m_entries.size());
    }
    int IsEnabled() const { return m_enabled; }

protected:
    explicit CMCFilterBase(std::shared_ptr<CCadLayerCacheMge> layerCache) : m_layerCache(std::move(layerCache)) {}
    // The entry of key (made at the end when new) takes the row.
    template <class TKey>
    std::shared_ptr<TEntry> Attach(std::map<TKey, std::shared_ptr<TEntry>>& index, const TKey& key,
                                   const std::shared_ptr<TMCListItemData>& row) {
        auto found = index.find(key);
        if (found != index.end()) {
            found->second->items.push_back(row);
            return found->second;
        }
        auto entry = std::make_shared<TEntry>();
        entry->visible = std::make_shared<int>(1);
        entry->items.push_back(row);
        m_entries.push_back(entry);
        index[key] = entry;
        return entry;
    }
    void Check(TEntry& entry, int checked) {
        entry.checked = checked;
        *entry.visible = m_enabled ? checked : 1;
    }

    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::vector<std::shared_ptr<TEntry>> m_entries;
    int m_enabled = 0;
};

struct TMCColorData {
    std::uint32_t color = 0;
    int checked = 1;
    std::shared_ptr<int> visible;
    std::vector<std::shared_ptr<TMCListItemData>> items;
};
struct TMCLayerData {
    std::wstring name;
    OdDbObjectId layerId;
    int checked = 1;
    std::shared_ptr<int> visible;
    std::vector<std::shared_ptr<TMCListItemData>> items;
};

// The colours of the gathered rows; each colour's rows share one visibility flag.
class CMCColorFilter : public CMCFilterBase<TMCColorData> {
public:
    using TColorData = TMCColorData;

    explicit CMCColorFilter(std::shared_ptr<CCadLayerCacheMge> layerCache);

    // Gives the row its colour and its colour's flag. A colour that names no colour of its own (ByBlock,
    // ACI 0, None) takes its category layer's, as ByLayer does; false only when no colour comes out.
    bool AddItem(const OdCmColor& color, const OdDbObjectId& layerId, const std::shared_ptr<TMCListItemData>& row);
    // Takes a row that the category filter refused out of its colour again, so that counts stay true.
    void RemoveItem(const std::shared_ptr<TMCListItemData>& row);
    void GetNodes(MCColorNodes& out) const;
    void SetChecked(std::uint32_t color, int checked);
    const std::vector<std::shared_ptr<TColorData>>& Colors() const { return m_entries; }

private:
    std::map<std::uint32_t, std::shared_ptr<TColorData>> m_colorIndex;
};

// The measure categories of the gathered rows; each category's rows share one visibility flag.
class CMCLayerFilter : public CMCFilterBase<TMCLayerData> {
public:
    using TLayerData = TMCLayerData;

    explicit CMCLayerFilter(std::shared_ptr<CCadLayerCacheMge> layerCache);

    bool AddItem(const OdDbObjectId& layerId, const std::shared_ptr<TMCListItemData>& row);
    void GetNodes(MCLayerNodes& out) const;
    void SetChecked(const OdDbObjectId& layerId, int checked);
    const std::vector<std::shared_ptr<TLayerData>>& Layers() const { return m_entries; }

private:
    std::map<OdDbObjectId, std::shared_ptr<TLayerData>> m_layerIndex;
};

// One measure object the gathering found.
struct TMeasureEntAPValue {
    double area = -1;  // -1 for a perimeter measure
    double perimeter = 0;
};
struct TMeasureEntInfo {
    OdDbObjectId entityId;
    OdDbObjectId layerId;
    OdCmColor color;
    std::shared_ptr<double> length;
    std::shared_ptr<TMeasureEntAPValue> apValue;
};
using MeasureEntInfos = std::vector<std::shared_ptr<TMeasureEntInfo>>;

// The entities read in one turn of the drawing.
inline constexpr int kMeasureGatherSlice = 256;

// The drawing lent to a worker: the user-interface thread lends it while it waits in Lend, and the
// worker reads only between Enter and Leave, one slice at a time. Kit objects are never touched by
// both threads at once (opening an object for read changes it too), and a change of the drawing waits
// at most one slice.
class CMeasureDrawingBaton {
public:
    // UI thread: lends the drawing for up to ms milliseconds (a negative ms: for one slice), or until
    // the worker has finished; takes it back only between two slices. True once the worker has finished.
    bool Lend(int ms);
    // Worker: waits for a loan (false when stopped meanwhile), then reads until Leave.
    bool Enter(const std::atomic<int>& stop);
    void Leave();
    // Worker: done (also when stopped).
    void Finish();
    // UI thread: wakes a waiting worker to see its stop flag.
    void Wake();
    bool IsFinished();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_lent = false;
    bool m_reading = false;
    bool m_finished = false;
    std::uint64_t m_slices = 0;
    bool m_oneSlice = false;
    std::uint64_t m_loan = 0;
    std::uint64_t m_usedLoan = 0;
};

// One pass over the active space of the drawing (model space with TILEMODE on, else the active
// layout's block): the length and area measures on the given layers, in drawing order. Null when the
// stop flag was raised on the way. With a baton every slice is read inside a loan.
std::shared_ptr<MeasureEntInfos> GatherMeasureEntities(OdDbDatabase* database,
                                                       const std::vector<OdDbObjectId>& measureLayerIds,
                                                       const std::atomic<int>& stop,
                                                       CMeasureDrawingBaton* baton = nullptr);

// The rows the filters accepted from one gathering.
struct TMCGatheredRows {
    std::vector<MCLenRow> lengths;
    std::vector<MCAPRow> areas;
    std::map<OdDbObjectId, int> listed;
};
// Makes the rows of the records; a row either filter refuses is dropped (and counts for no colour).
TMCGatheredRows BuildMeasureRows(const MeasureEntInfos& records, CMCColorFilter& colors, CMCLayerFilter& layers);

// The sums of the shown rows: lengths, positive areas and positive perimeters.
struct TMCTotals {
    double length = 0;
    double area = 0;
    double perimeter = 0;
};
TMCTotals SumMeasureRows(const std::vector<MCLenRow>& lengths, const std::vector<MCAPRow>& areas);

// The spreadsheet table of the shown rows (the length block, a gap column and the area block); null
// when both are empty.
std::shared_ptr<TQZTable> BuildMeasureExcelTable(const std::vector<MCLenRow>& lengths,
                                                 const std::vector<MCAPRow>& areas);
// The drawing tables: the length table, then the area table, each only when it has rows.
std::vector<std::shared_ptr<TQZTable>> BuildMeasureCadTables(const std::vector<MCLenRow>& lengths,
                                                             const std::vector<MCAPRow>& areas);
