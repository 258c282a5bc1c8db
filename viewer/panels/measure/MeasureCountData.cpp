/*
 * Turns the measure entities of a drawing into rows, filter entries, totals, texts and tables.
 * GatherMeasureEntities reads the records in slices and takes turns with the thread that lends the
 * drawing through CMeasureDrawingBaton. BuildMeasureRows makes length and area rows from the
 * records and enters them in the colour and category filters; the totals and the table builders
 * then work on such rows. Areas stay in square millimetres until they are formatted or written to
 * a cell, where they are divided by 1000000. An area of -1 means there is none, and sums and cells
 * leave it out.
 */
#include "viewer/panels/measure/MeasureCountData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/StringHelpers.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/ResBuf.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitHelpers.h"
#include "measure/CustomEntityType.h"
#include "output/TableModel.h"

namespace {

std::wstring Printf(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    // Each char is widened by itself, which is enough for the digits, signs and points these
    // patterns print.
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

bool IsZeroTotal(double total) {
    // Written as a negated comparison so that a NaN total counts as zero too.
    return !(std::fabs(total) > 1e-10);
}

}  // namespace

// Values that two decimals would round away switch to exponent form: 12.5 gives "12.50", while
// 0.004 first gives "0.00" and then "4.00e-03". An exact zero becomes "0.00e+00", so the total
// formatters test for zero before they call this.
std::wstring FormatMeasureValue(double value) {
    std::wstring text = Printf("%0.2f", value);
    if (text == L"0.00") {
        text = Printf("%0.2e", value);
    }
    return text;
}

std::wstring FormatMeasureValueExp(double value) {
    return Printf("%0.2e", value);
}

std::wstring FormatTotalLength(double total) {
    return IsZeroTotal(total) ? L"0.0" : FormatMeasureValue(total);
}

// 2500000 mm² is 2.5 m² and gives "2.50m²"; 3000 mm² is 0.003 m² and gives "3.00e-03m²".
std::wstring FormatTotalArea(double totalSquareMm) {
    return IsZeroTotal(totalSquareMm) ? L"0.00m²" : FormatMeasureValue(totalSquareMm / 1000000.0) + L"m²";
}

std::wstring FormatTotalPerimeter(double total) {
    return IsZeroTotal(total) ? L"0.00mm" : FormatMeasureValue(total) + L"mm";
}

std::wstring FormatCountResultText(const std::wstring& length, const std::wstring& area,
                                   const std::wstring& perimeter) {
    return L"总长度：" + length + L"\r\n总面积：" + area + L" 总周长：" + perimeter;
}

// ---------------------------------------------------------------------------------------------------
// Filters

CMCColorFilter::CMCColorFilter(std::shared_ptr<CCadLayerCacheMge> layerCache) : CMCFilterBase(std::move(layerCache)) {}

// Resolves the row's colour to RGB and files the row under it. On false the row has not been
// attached, and the caller has to leave it out.
bool CMCColorFilter::AddItem(const OdCmColor& color, const OdDbObjectId& layerId,
                             const std::shared_ptr<TMCListItemData>& row) {
    if (!row) {
        return false;
    }
    // A measure drawn ByBlock, with ACI 0 or with no colour shows in its category's colour, as a
    // ByLayer one does: leaving it out would make the totals wrong without a word.
    OdCmColor effective = color;
    if (effective.isByLayer() || effective.isByBlock() || effective.isNone() ||
        (effective.isByACI() && effective.colorIndex() == OdCmColor::kACInone)) {
        // Without a layer cache a default colour stands in, and the RGB conversion below decides
        // whether the row is accepted.
        effective = m_layerCache ? m_layerCache->GetLayerColor(layerId) : OdCmColor();
    }
    // This test comes after the layer lookup because a layer's colour can itself be the foreground
    // colour. It is turned into the matching index colour before the conversion.
    if (effective.colorMethod() == OdCmColor::kForeground) {
        effective.setColorIndex(OdCmColor::kACIforeground);
    }
    std::uint32_t rgb = 0;
    if (!CmColorToRgb(effective, rgb)) {
        return false;
    }
    // RemoveItem finds the entry again by this value, so it must not change while the row is
    // attached.
    row->color = rgb;
    std::shared_ptr<TColorData> entry = Attach(m_colorIndex, rgb, row);
    entry->color = rgb;
    row->colorVisible = entry->visible;
    return true;
}

// Takes back what AddItem did. A row whose colour has no entry is left untouched.
void CMCColorFilter::RemoveItem(const std::shared_ptr<TMCListItemData>& row) {
    if (!row) {
        return;
    }
    auto found = m_colorIndex.find(row->color);
    if (found == m_colorIndex.end()) {
        return;
    }
    auto& items = found->second->items;
    // Rows are compared by pointer, so another row with equal values stays.
    items.erase(std::remove(items.begin(), items.end(), row), items.end());
    if (items.empty()) {
        // A colour without rows vanishes from the list and the index. The list goes first, because
        // it is searched with found->second, which is gone once the index entry is erased.
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), found->second), m_entries.end());
        m_colorIndex.erase(found);
    }
    row->colorVisible.reset();
}

// Nodes are appended in the order of m_entries and out is not cleared, so a caller wanting a fresh
// list passes an empty one.
void CMCColorFilter::GetNodes(MCColorNodes& out) const {
    for (const auto& entry : m_entries) {
        auto node = std::make_shared<TMCColorNode>();
        node->color = entry->color;
        node->count = int(entry->items.size());
        node->checked = entry->checked;
        out.push_back(node);
    }
}

void CMCColorFilter::SetChecked(std::uint32_t color, int checked) {
    // A colour that has no entry is ignored.
    if (auto found = m_colorIndex.find(color); found != m_colorIndex.end()) {
        Check(*found->second, checked);
    }
}

CMCLayerFilter::CMCLayerFilter(std::shared_ptr<CCadLayerCacheMge> layerCache) : CMCFilterBase(std::move(layerCache)) {}

bool CMCLayerFilter::AddItem(const OdDbObjectId& layerId, const std::shared_ptr<TMCListItemData>& row) {
    if (!row || !m_layerCache) {
        return false;
    }
    const std::wstring name = m_layerCache->GetMeasureLayerName(layerId);
    // An empty name means the layer gives no category to show, and the row is refused before
    // anything is attached.
    if (name.empty()) {
        return false;
    }
    // The name is kept in the row as well, since the tables print the category from there.
    row->categoryName = name;
    std::shared_ptr<TLayerData> entry = Attach(m_layerIndex, layerId, row);
    entry->name = name;
    entry->layerId = layerId;
    row->categoryVisible = entry->visible;
    return true;
}

void CMCLayerFilter::GetNodes(MCLayerNodes& out) const {
    for (const auto& entry : m_entries) {
        auto node = std::make_shared<TMCLayerNode>();
        node->name = entry->name;
        node->layerId = entry->layerId;
        node->count = int(entry->items.size());
        node->checked = entry->checked;
        out.push_back(node);
    }
}

void CMCLayerFilter::SetChecked(const OdDbObjectId& layerId, int checked) {
    if (auto found = m_layerIndex.find(layerId); found != m_layerIndex.end()) {
        Check(*found->second, checked);
    }
}

// ---------------------------------------------------------------------------------------------------
// Gathering

namespace {

bool IsLengthDimension(const OdDbEntity* entity) {
    return entity->isKindOf(OdDbAlignedDimension::desc()) || entity->isKindOf(OdDbRotatedDimension::desc()) ||
           entity->isKindOf(OdDbArcDimension::desc());
}

// The record the block of a measure reference carries: application name first, then its text.
std::shared_ptr<CCustomEntityTypeBase> MeasureRecordOf(const OdDbBlockReference* reference) {
    // The record lies on the block definition, not on the reference, so the definition is opened
    // first. An OdError thrown on the way is caught per entity in GatherMeasureEntities.
    OdDbObjectPtr block = reference->blockTableRecord().openObject();
    if (!block) {
        return nullptr;
    }
    OdResBufPtr head = block->xData(L"QZPLANORA");
    if (!head || head->restype() != OdResBuf::kDxfRegAppName) {
        return nullptr;
    }
    OdResBufPtr text = head->next();
    if (!text || text->restype() != OdResBuf::kDxfXdAsciiString) {
        return nullptr;
    }
    return ParseCustomEntityType(std::wstring(text->getString().c_str()));
}

std::shared_ptr<TMeasureEntAPValue> ApValue(double area, double perimeter) {
    auto value = std::make_shared<TMeasureEntAPValue>();
    value->area = area;
    value->perimeter = perimeter;
    return value;
}

// Fills the record's value from the entity; false for an entity that is no measure.
bool ReadMeasureValue(const OdDbEntity* entity, TMeasureEntInfo& info) {
    if (IsLengthDimension(entity)) {
        // The cast holds because the three classes accepted above all derive from OdDbDimension.
        info.length = std::make_shared<double>(static_cast<const OdDbDimension*>(entity)->measurement());
        return true;
    }
    const auto* reference = OdDbBlockReference::cast(entity).get();
    if (!reference) {
        return false;
    }
    std::shared_ptr<CCustomEntityTypeBase> record = MeasureRecordOf(reference);
    if (!record) {
        return false;
    }
    // The type name picks the branch and Cast must then agree. An unknown name or a failed cast
    // leaves both values empty, which the last line reports as no measure.
    const std::wstring& type = record->GetType();
    if (type == L"QzDbMeasureArea") {
        if (auto r = CCEMeasureAreaType::Cast(record)) {
            info.apValue = ApValue(r->area, r->perimeter);
        }
    } else if (type == L"QzDbMeasurePerimeter") {
        if (auto r = CCEMeasurePerimeterType::Cast(record)) {
            // A perimeter measure has no area. The -1 fails the "> 0" tests later, giving an empty
            // cell and adding nothing to the sum.
            info.apValue = ApValue(-1, r->perimeter);
        }
    } else if (type == L"QzDbMeasureHatch") {
        if (auto r = CCEMeasureHatchType::Cast(record)) {
            info.apValue = ApValue(r->area, r->perimeter);
        }
    } else if (type == L"QzDbMeasureCircle") {
        if (auto r = CCEMeasureCircleType::Cast(record)) {
            info.apValue = ApValue(r->area, r->perimeter);
        }
    } else if (type == L"QzDbMeasurePolyline") {
        if (auto r = CCEMeasurePolylineType::Cast(record)) {
            // A measured polyline yields a length, so it is listed with the dimensions and not
            // with the areas.
            info.length = std::make_shared<double>(r->length);
        }
    }
    return info.length || info.apValue;
}

}  // namespace

// Lends the drawing to the reading thread for ms milliseconds, or for one slice when ms is
// negative, and tells whether the reading has finished. When it returns, no slice is running and
// the caller has the drawing to itself again.
bool CMeasureDrawingBaton::Lend(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_finished) {
        return true;
    }
    m_lent = true;
    m_oneSlice = ms < 0;
    // The new number lets Enter tell this loan from a one-slice loan that is already used up.
    ++m_loan;
    m_changed.notify_all();
    if (ms < 0) {
        // Read while the mutex is still held, so a slice that ends before the wait begins to sleep
        // is not missed.
        const std::uint64_t slices = m_slices;
        // No time limit applies here: only Leave or Finish ends the wait, so a reader that gives
        // up has to call Finish.
        m_changed.wait(lock, [&] { return m_finished || m_slices != slices; });
    } else {
        // The reader may take many slices in this time; only Finish ends the loan early.
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
    }
    // Withdrawn first, so no further slice can start while the running one is waited for. The call
    // can therefore last longer than ms by the rest of that slice.
    m_lent = false;
    // Back only between two slices.
    m_changed.wait(lock, [this] { return !m_reading; });
    return m_finished;
}

// Blocks the reader until the drawing is lent or stop is set; on true a Leave must follow.
bool CMeasureDrawingBaton::Enter(const std::atomic<int>& stop) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A loan for one slice is used up by that slice.
    m_changed.wait(lock, [&] { return (m_lent && !(m_oneSlice && m_usedLoan == m_loan)) || stop.load(); });
    // A stop wins even when a loan is open.
    if (stop.load()) {
        return false;
    }
    m_usedLoan = m_loan;
    m_reading = true;
    return true;
}

void CMeasureDrawingBaton::Leave() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = false;
        // The count is what a one-slice Lend waits for; m_reading alone could have gone up and
        // down again unseen.
        ++m_slices;
    }
    m_changed.notify_all();
}

void CMeasureDrawingBaton::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        // Cleared here too, so that Lend, which waits for no slice to be running, cannot be held
        // up after the end.
        m_reading = false;
    }
    m_changed.notify_all();
}

// The stop flag lies outside the mutex, so it has to be set before this call. Taking the lock
// keeps the wake-up from falling between a waiter's test of the flag and its sleep.
void CMeasureDrawingBaton::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

bool CMeasureDrawingBaton::IsFinished() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

namespace {

// Enters the baton for the scope (when there is one); false when stopped before.
class CSliceTurn {
public:
    // Without a baton the turn is granted at once and nothing is handed back, so the same loops
    // serve a caller that needs no turns.
    CSliceTurn(CMeasureDrawingBaton* baton, const std::atomic<int>& stop)
        : m_baton(baton), m_entered(!baton || baton->Enter(stop)) {}
    ~CSliceTurn() {
        // Running in the destructor, this gives the drawing back on every way out of the scope,
        // early returns and exceptions included; a refused turn has nothing to give back.
        if (m_baton && m_entered) {
            m_baton->Leave();
        }
    }
    bool Entered() const { return m_entered; }

private:
    CMeasureDrawingBaton* m_baton;
    bool m_entered;
};

}  // namespace

// Null means the pass was stopped, while an empty list means there was no database, no space or no
// measure. Callers must keep the two apart.
std::shared_ptr<MeasureEntInfos> GatherMeasureEntities(OdDbDatabase* database,
                                                       const std::vector<OdDbObjectId>& measureLayerIds,
                                                       const std::atomic<int>& stop, CMeasureDrawingBaton* baton) {
    auto result = std::make_shared<MeasureEntInfos>();
    if (!database) {
        return result;
    }
    OdDbObjectIdArray ids;
    {
        CSliceTurn turn(baton, stop);
        if (!turn.Entered()) {
            return nullptr;
        }
        // TILEMODE is set while the model tab is current; otherwise the block of the active layout
        // is read.
        const OdDbObjectId spaceId = database->getTILEMODE() ? database->getModelSpaceId()
                                                             : database->getActiveLayoutBTRId();
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(spaceId.openObject());
        if (!space) {
            return result;
        }
        // The ids are taken once: entities added while the pass runs are not the window's to show.
        ids = space->entityIds();
    }
    // Each pass is one slice and one turn. With a slice size of 100, 250 ids would be read as
    // 0-99, 100-199 and 200-249, and the lender can take the drawing back in between.
    for (std::size_t start = 0; start < ids.size(); start += kMeasureGatherSlice) {
        CSliceTurn turn(baton, stop);
        if (!turn.Entered()) {
            return nullptr;
        }
        const std::size_t end = std::min<std::size_t>(ids.size(), start + kMeasureGatherSlice);
        for (std::size_t i = start; i < end; ++i) {
            if (stop.load()) {
                return nullptr;
            }
            const OdDbObjectId& id = ids[i];
            // Declared inside the loop so that the entity is released before the turn ends and the
            // drawing goes back.
            OdDbEntityPtr entity;
            try {
                entity = OdDbEntity::cast(id.openObject());
            } catch (const OdError&) {
                // One entity that cannot be opened is passed over and the rest is still counted.
                continue;
            }
            if (!entity) {
                continue;
            }
            const OdDbObjectId layer = entity->layerId();
            // The cheap layer test comes before the value is read, which for a block means opening
            // its definition and parsing the record.
            if (std::find(measureLayerIds.begin(), measureLayerIds.end(), layer) == measureLayerIds.end()) {
                continue;
            }
            auto info = std::make_shared<TMeasureEntInfo>();
            try {
                if (!ReadMeasureValue(entity.get(), *info)) {
                    continue;
                }
            } catch (const OdError&) {
                continue;
            }
            info->entityId = id;
            info->layerId = layer;
            // Kept as stored, ByLayer included; the colour filter resolves it later with the layer
            // id.
            info->color = entity->color();
            result->push_back(std::move(info));
        }
    }
    // A stop that arrives after the last entity still discards the result.
    return stop.load() ? nullptr : result;
}

// Makes one row per usable record and enters it in both filters. A record that either filter
// refuses appears neither in the lists nor in the filter counts.
TMCGatheredRows BuildMeasureRows(const MeasureEntInfos& records, CMCColorFilter& colors, CMCLayerFilter& layers) {
    TMCGatheredRows rows;
    for (const auto& record : records) {
        if (!record) {
            continue;
        }
        std::shared_ptr<TMCListItemData> row;
        MCLenRow lengthRow;
        MCAPRow areaRow;
        if (record->length) {
            lengthRow = std::make_shared<TMCLenListItemData>();
            lengthRow->length = *record->length;
            // Both pointers share one object, so the filters hold the very row that goes into the
            // list.
            row = lengthRow;
        } else if (record->apValue) {
            areaRow = std::make_shared<TMCAPListItemData>();
            areaRow->area = record->apValue->area;
            areaRow->perimeter = record->apValue->perimeter;
            row = areaRow;
        } else {
            continue;
        }
        if (!colors.AddItem(record->color, record->layerId, row)) {
            continue;
        }
        if (!layers.AddItem(record->layerId, row)) {
            // The colour entry was made just above and has to be undone, or its count would
            // include a row that is not listed.
            colors.RemoveItem(row);
            continue;
        }
        row->entityId = record->entityId;
        rows.listed[record->entityId] = 1;
        if (lengthRow) {
            rows.lengths.push_back(lengthRow);
        } else {
            rows.areas.push_back(areaRow);
        }
    }
    return rows;
}

TMCTotals SumMeasureRows(const std::vector<MCLenRow>& lengths, const std::vector<MCAPRow>& areas) {
    TMCTotals totals;
    for (const auto& row : lengths) {
        // Only positive values count. Areas of 4000000 and -1 sum to 4000000, not 3999999.
        if (row->length > 0) {
            totals.length += row->length;
        }
    }
    for (const auto& row : areas) {
        if (row->area > 0) {
            totals.area += row->area;
        }
        if (row->perimeter > 0) {
            totals.perimeter += row->perimeter;
        }
    }
    return totals;
}

// ---------------------------------------------------------------------------------------------------
// Tables

namespace {

struct TTableFormats {
    std::uint32_t header = 0;
    std::uint32_t data = 0;
};

// Registers a header and a data format in this editor and returns their ids, which are to be used
// with the same editor. A null dataFont leaves the font that InitTableCellFormat set.
TTableFormats AddFormats(CQZTableEditor& editor, std::int32_t size, const char* dataFont) {
    EL2_excel_cell_format header;
    InitTableCellFormat(size, 0, 1, header);
    EL2_excel_cell_format data;
    InitTableCellFormat(size, 0, 0, data);
    if (dataFont) {
        SetTableFontName(data, dataFont);
    }
    return TTableFormats{editor.AddCellFormat(header), editor.AddCellFormat(data)};
}

void AppendHeaders(CQZTableEditor& editor, std::uint32_t row, std::uint32_t format,
                   std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* text : texts) {
        editor.AppendStringCell(row, format, WideToUtf8(text));
    }
}

void AppendAreaCell(CQZTableEditor& editor, std::uint32_t row, std::uint32_t format, double area) {
    if (area > 0) {
        editor.AppendFloatCell(row, format, area / 1000000.0);
    } else {
        // Cells are appended from left to right, so a missing area still needs its cell or the
        // perimeter would slip into its column.
        editor.AppendEmptyCell(row);
    }
}

void FitTable(CQZTableEditor& editor) {
    editor.AutoFitRowHeights();
    editor.AutoFitColumnWidths();
}

}  // namespace

// Puts both lists side by side in one table: lengths in columns 1 to 3, an empty column, then
// areas in columns 5 to 8. With only one list its columns start at the left; with none the result
// is null.
std::shared_ptr<TQZTable> BuildMeasureExcelTable(const std::vector<MCLenRow>& lengths,
                                                 const std::vector<MCAPRow>& areas) {
    const std::size_t n = lengths.size();
    const std::size_t m = areas.size();
    if (n == 0 && m == 0) {
        return nullptr;
    }
    CQZTableEditor editor(nullptr);
    const TTableFormats f = AddFormats(editor, 10, nullptr);
    const std::uint32_t head = editor.AddRow(-1, false);
    if (n > 0) {
        AppendHeaders(editor, head, f.header, {L"序号", L"长度(mm)", L"分类"});
        if (m > 0) {
            editor.AppendEmptyCell(head);
        }
    }
    if (m > 0) {
        AppendHeaders(editor, head, f.header, {L"序号", L"面积(m²)", L"周长(mm)", L"分类"});
    }
    double lengthSum = 0;
    double areaSum = 0;
    double perimeterSum = 0;
    const std::size_t count = std::max(n, m);
    // The bound is inclusive because the longer list needs one more row for its total. With 2
    // lengths and 4 areas, i runs from 0 to 4: the length total stands at i = 2 and the area total
    // at i = 4.
    for (std::size_t i = 0; i <= count; ++i) {
        const std::uint32_t row = editor.AddRow(-1, false);
        if (n > 0) {
            if (i < n) {
                editor.AppendIntCell(row, f.data, std::int64_t(i + 1));
                editor.AppendFloatCell(row, f.data, lengths[i]->length);
                editor.AppendStringCell(row, f.data, WideToUtf8(lengths[i]->categoryName));
                lengthSum += lengths[i]->length;
            } else if (i == n) {
                editor.AppendStringCell(row, f.data, WideToUtf8(L"总计"));
                editor.AppendFloatCell(row, f.data, lengthSum);
                // A blank text instead of an empty cell, because AppendEmptyCell takes no format
                // and this one keeps the data format.
                editor.AppendStringCell(row, f.data, " ");
            } else {
                // The length list has ended but areas follow, so three empty cells hold the area
                // columns in place.
                for (int c = 0; c < 3; ++c) {
                    editor.AppendEmptyCell(row);
                }
            }
            // The gap column is needed only while the area side still writes to this row, its
            // total at i == m included.
            if (m > 0 && i <= m) {
                editor.AppendEmptyCell(row);
            }
        }
        if (m > 0) {
            if (i < m) {
                editor.AppendIntCell(row, f.data, std::int64_t(i + 1));
                AppendAreaCell(editor, row, f.data, areas[i]->area);
                if (areas[i]->area > 0) {
                    areaSum += areas[i]->area;
                }
                editor.AppendFloatCell(row, f.data, areas[i]->perimeter);
                perimeterSum += areas[i]->perimeter;
                editor.AppendStringCell(row, f.data, WideToUtf8(areas[i]->categoryName));
            } else if (i == m) {
                editor.AppendStringCell(row, f.data, WideToUtf8(L"总计"));
                // The sum is kept in square millimetres and converted once here.
                editor.AppendFloatCell(row, f.data, areaSum / 1000000.0);
                editor.AppendFloatCell(row, f.data, perimeterSum);
                editor.AppendStringCell(row, f.data, " ");
            }
        }
    }
    FitTable(editor);
    return editor.GetTable();
}

// Builds a separate table for each list that has rows, lengths first. With no lengths the area
// table is at index 0, so the position alone does not tell which table it is.
std::vector<std::shared_ptr<TQZTable>> BuildMeasureCadTables(const std::vector<MCLenRow>& lengths,
                                                             const std::vector<MCAPRow>& areas) {
    std::vector<std::shared_ptr<TQZTable>> tables;
    if (!lengths.empty()) {
        // Each table has its own editor, so the format ids of one block are not valid in the
        // other.
        CQZTableEditor editor(nullptr);
        const TTableFormats f = AddFormats(editor, 12, "DovOvIvo");
        AppendHeaders(editor, editor.AddRow(-1, false), f.header, {L"序号", L"长度(mm)", L"分类"});
        double sum = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const std::uint32_t row = editor.AddRow(-1, false);
            editor.AppendIntCell(row, f.data, std::int64_t(i + 1));
            editor.AppendFloatCell(row, f.data, lengths[i]->length);
            editor.AppendStringCell(row, f.data, WideToUtf8(lengths[i]->categoryName));
            sum += lengths[i]->length;
        }
        // The total row is added after the loop, when the sum is complete.
        const std::uint32_t last = editor.AddRow(-1, false);
        editor.AppendStringCell(last, f.data, WideToUtf8(L"总计"));
        editor.AppendFloatCell(last, f.data, sum);
        editor.AppendStringCell(last, f.data, " ");
        // Fitting comes last because it has to see the contents of all the cells.
        FitTable(editor);
        tables.push_back(editor.GetTable());
    }
    if (!areas.empty()) {
        CQZTableEditor editor(nullptr);
        const TTableFormats f = AddFormats(editor, 12, "DovOvIvo");
        AppendHeaders(editor, editor.AddRow(-1, false), f.header, {L"序号", L"面积(m²)", L"周长(mm)", L"分类"});
        double areaSum = 0;
        double perimeterSum = 0;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const std::uint32_t row = editor.AddRow(-1, false);
            editor.AppendIntCell(row, f.data, std::int64_t(i + 1));
            AppendAreaCell(editor, row, f.data, areas[i]->area);
            // The test matches AppendAreaCell, so the total covers just the areas that are shown.
            if (areas[i]->area > 0) {
                areaSum += areas[i]->area;
            }
            editor.AppendFloatCell(row, f.data, areas[i]->perimeter);
            perimeterSum += areas[i]->perimeter;
            editor.AppendStringCell(row, f.data, WideToUtf8(areas[i]->categoryName));
        }
        const std::uint32_t last = editor.AddRow(-1, false);
        editor.AppendStringCell(last, f.data, WideToUtf8(L"总计"));
        editor.AppendFloatCell(last, f.data, areaSum / 1000000.0);
        editor.AppendFloatCell(last, f.data, perimeterSum);
        editor.AppendStringCell(last, f.data, " ");
        FitTable(editor);
        tables.push_back(editor.GetTable());
    }
    return tables;
}
