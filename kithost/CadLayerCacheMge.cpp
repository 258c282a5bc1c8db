/*
 * Keeps an in-memory copy of a drawing's layer table and carries layer edits through to the
 * drawing, the copy and the registered observers. LoadLayerCache fills the copy and
 * ReloadLayerCache or RefreshLayerData compare it with the drawing; edits run the other way, first
 * changing the layer record inside a transaction and touching the copy only once that has
 * succeeded. Each record is shared by an ordered list and an index by id, so one change shows in
 * both. Measure layers are ordinary layers with a small JSON mark in their extended data, and the
 * mark is what lets a later load recognise them. Their ids and the custom categories are held in
 * m_measure and rebuilt from the marks while the table is read.
 */
#include "kithost/CadLayerCacheMge.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

// These codes are written into drawings as "mltype" and compared as text on reading, so changing
// one makes the layers already marked with it unrecognised.
const wchar_t* const kMeasureLayerDefaultCode = L"QzDbMeasureLDefault";
const wchar_t* const kMeasureLayerCustomCode = L"QzDbMeasureLCustom";
const wchar_t* const kMeasureLayerNonCountCode = L"QzDbMeasureLNonCount";
const wchar_t* const kMeasureLayerNonPrintCode = L"QzDbMeasureLNonPrint";
const wchar_t* const kMeasureLayerDimensionCode = L"QzDbMeasureLDimension";
const wchar_t* const kDefaultMeasureCategoryName = L"默认分类";

namespace {

// The application name the mark is filed under in a layer's extended data. Reading and writing
// must use the same one, or marks are not found again.
const wchar_t* const kMarkApp = L"QZPLANORA";

// What one kind of measure layer is made from: the code stored as "mltype", the fixed word stored
// as "mlname", and the layer name that CreateMeasureLayer tries first.
struct TMeasureKind {
    const wchar_t* code;
    const wchar_t* word;
    const wchar_t* baseName;
};
const TMeasureKind kDefaultKind{kMeasureLayerDefaultCode, L"default", L"MIREL_MEASURE_DEFAULT"};
// The word is empty because a custom layer stores the category name given by the caller as
// "mlname", not a fixed word.
const TMeasureKind kCustomKind{kMeasureLayerCustomCode, L"", L"MIREL_MEASURE_CUSTOM"};
const TMeasureKind kNonCountKind{kMeasureLayerNonCountCode, L"non_count", L"MIREL_MEASURE_NON_COUNT"};
const TMeasureKind kNonPrintKind{kMeasureLayerNonPrintCode, L"non_print", L"MIREL_MEASURE_NON_PRINT"};
const TMeasureKind kDimensionKind{kMeasureLayerDimensionCode, L"dimension", L"MIREL_DIMENSION"};

// Compares the text, not the pointers, so a code from elsewhere matches too; it must not be null.
// An unknown code gives nullptr, which CreateMeasureLayer answers with a general base name.
const TMeasureKind* KindOfCode(const wchar_t* code) {
    for (const TMeasureKind* kind : {&kDefaultKind, &kCustomKind, &kNonCountKind, &kNonPrintKind, &kDimensionKind}) {
        if (std::wstring(kind->code) == code) {
            return kind;
        }
    }
    return nullptr;
}

// Cached flags may hold whatever non-zero int a setter was given, so they are compared as truth
// values: 2 and 1 both mean on and must not count as a change.
bool AsBool(int v) {
    return v != 0;
}

// Gives a null pointer when the object is not a layer record, so callers test the result before
// using it.
OdDbLayerTableRecordPtr OpenLayer(const OdDbObjectId& id, OdDb::OpenMode mode) {
    return OdDbLayerTableRecord::cast(id.openObject(mode).get());
}

// A kit error or any other exception of a guarded step, logged in the program's words.
void LogStepError(const wchar_t* step, const OdError* error) {
    if (error) {
        LogDebug(L"%s:%s", step, error->description().c_str());
    } else {
        LogDebug(L"%s: Unknown exception is caught...", step);
    }
}

// One change as one undo step of the drawing: recording on only around it, and a failure takes back
// whatever part of the change was made before the error.
template <class Fn>
void RecordedChange(OdDbDatabase* db, bool withUndo, Fn&& change) {
    if (withUndo) {
        db->disableUndoRecording(false);
        db->startUndoRecord();
    }
    // The transaction lies inside the undo record, so that a failed change can be rolled back
    // before recording is switched off again.
    db->startTransaction();
    try {
        change();
    } catch (...) {
        db->abortTransaction();
        if (withUndo) {
            db->disableUndoRecording(true);
        }
        // Passed on so that the surrounding Guarded logs the error and reports the step as failed;
        // recording has already been switched off by then.
        throw;
    }
    db->endTransaction();
    if (withUndo) {
        db->disableUndoRecording(true);
    }
}

// Runs a guarded step; false after a logged failure.
template <class Fn>
bool Guarded(const wchar_t* step, Fn&& fn) {
    // Turns exceptions into a result: what fn throws is logged under the step's name and does not
    // reach the caller. Variables that fn had already set keep their values, so callers rely on
    // the returned bool or on a value set last.
    try {
        fn();
        return true;
    } catch (const OdError& error) {
        LogStepError(step, &error);
    } catch (...) {
        LogStepError(step, nullptr);
    }
    return false;
}

// Takes a snapshot of the record with flags as exactly 0 or 1. The id is passed separately because
// NewLayer calls this before the record belongs to a table and has one.
std::shared_ptr<TCadLayerCacheData> ReadLayerRecord(const OdDbObjectId& id, const OdDbLayerTableRecord* record) {
    auto data = std::make_shared<TCadLayerCacheData>();
    data->id = id;
    data->name = record->getName().str();
    data->isXrefDependent = record->isDependent() ? 1 : 0;
    data->isOff = record->isOff() ? 1 : 0;
    data->isFrozen = record->isFrozen() ? 1 : 0;
    data->isLocked = record->isLocked() ? 1 : 0;
    data->isPlottable = record->isPlottable() ? 1 : 0;
    data->color = record->color();
    data->lineWeight = int(record->lineWeight());
    data->lineTypeId = record->linetypeObjectId();
    return data;
}

void AppendJsonString(std::string& out, const std::string& utf8) {
    static const char* const kHex = "0123456789ABCDEF";
    out += '"';
    // Read as unsigned so that the bytes of multi-byte UTF-8 characters count as 128 or more; as
    // negative values they would pass the test for control characters below.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

}  // namespace

// What is known of the measure layers. A null id means that no such layer has been found or made
// yet, and the getters then create one. currentId normally repeats defaultId or the id of one of
// the custom entries.
struct CCadLayerCacheMge::TMeasureState {
    OdDbObjectId defaultId;
    OdDbObjectId nonCountId;
    OdDbObjectId dimensionId;
    OdDbObjectId nonPrintId;
    OdDbObjectId currentId;
    std::vector<std::shared_ptr<TCadMeasureLayerInfo>> custom;
};

// The mark's text.

std::wstring BuildMeasureLayerJson(const std::wstring& kindCode, const std::wstring& mlname, bool current) {
    // Written by hand in the compact writer's form (keys sorted, nothing escaped beyond JSON's needs,
    // one line feed at the end) so that the text is the same whatever JsonCpp version builds it.
    Json::Value type;
    Json::Value name;
    // The two Json values only convert the wide strings to the UTF-8 that AppendJsonString works
    // on; the object itself is never built. A current custom category "Walls" gives
    // {"mlcurrent":true,"mlname":"Walls","mltype":"QzDbMeasureLCustom"} and a line feed.
    JsonSetWString(kindCode, type);
    JsonSetWString(mlname, name);
    std::string text = "{\"mlcurrent\":";
    text += current ? "true" : "false";
    text += ",\"mlname\":";
    AppendJsonString(text, name.asString());
    text += ",\"mltype\":";
    AppendJsonString(text, type.asString());
    text += "}\n";
    return Utf8ToWide(text);
}

// Reads the text that BuildMeasureLayerJson writes. The three results are set together at the end,
// so on false the caller's variables are as they were.
bool ParseMeasureLayerJson(const std::wstring& text, std::wstring& kindCode, std::wstring& mlname, bool& current) {
    const std::string utf8 = WideToUtf8(text);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // "mltype" and "mlname" are both required. The object test comes before isMember, because
    // JsonCpp accepts that call only on an object or a null value.
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) || !root.isObject() ||
        !root.isMember("mltype") || !root.isMember("mlname")) {
        return false;
    }
    std::wstring type;
    std::wstring name;
    if (!JsonGetWString(root["mltype"], type) || !JsonGetWString(root["mlname"], name)) {
        return false;
    }
    bool isCurrent = false;
    // "mlcurrent" is optional: a mark without it, or with a value that does not read as a bool,
    // counts as not current rather than as broken.
    if (root.isMember("mlcurrent") && !JsonGetBool(root["mlcurrent"], isCurrent)) {
        isCurrent = false;
    }
    kindCode = type;
    mlname = name;
    current = isCurrent;
    return true;
}

bool ReadMeasureLayerXData(const OdDbLayerTableRecord* record, std::wstring& kindCode, std::wstring& mlname,
                           bool& current) {
    if (!record) {
        return false;
    }
    // The mark is a chain of two items, the application name followed by one string holding the
    // JSON. A chain of another shape means the layer is not a measure layer, which is a normal
    // answer and is not logged.
    OdResBufPtr rb = record->xData(kMarkApp);
    if (!rb || rb->restype() != OdResBuf::kDxfRegAppName) {
        return false;
    }
    OdResBufPtr text = rb->next();
    if (!text || text->restype() != OdResBuf::kDxfXdAsciiString) {
        return false;
    }
    return ParseMeasureLayerJson(text->getString().str(), kindCode, mlname, current);
}

bool WriteMeasureLayerXData(OdDbLayerTableRecord* record, const std::wstring& kindCode, const std::wstring& mlname,
                            bool current) {
    // Builds the chain in the order ReadMeasureLayerXData expects it, name first and JSON text
    // second.
    OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(kMarkApp));
    head->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(BuildMeasureLayerJson(kindCode, mlname, current))));
    // A refused mark is thrown, not returned, so the call belongs inside RecordedChange and
    // Guarded, as in UpdateMeasureLayerXData, which then roll the change back.
    odThrowIfFailed(record->setXData(head.get()));
    return true;
}

// Life and observers.

CCadLayerCacheMge::CCadLayerCacheMge(OdDbDatabasePtr db, std::function<void()> refresh)
    : m_db(std::move(db)), m_refresh(std::move(refresh)), m_measure(std::make_unique<TMeasureState>()) {}

// Defined here because destroying m_measure needs the complete TMeasureState. The cached data and
// the callbacks go before the reference to the database.
CCadLayerCacheMge::~CCadLayerCacheMge() {
    m_measure.reset();
    m_layers.clear();
    m_index.clear();
    m_observers.clear();
    m_refresh = nullptr;
    m_db.release();
}

// The key identifies the observer: adding under a key already in use replaces the earlier
// callback. RemoveObserver needs the same key and ignores an unknown one.
void CCadLayerCacheMge::AddObserver(const void* key, Observer callback) {
    m_observers[key] = std::move(callback);
}

void CCadLayerCacheMge::RemoveObserver(const void* key) {
    m_observers.erase(key);
}

// Calls the observers one after the other on the calling thread, before the edit that led here
// returns. Note that the callback takes the event first and the id second, the reverse of this
// method.
void CCadLayerCacheMge::NotifyObservers(const OdDbObjectId& id, CadLayerCacheMgeEvent event, std::size_t value) {
    for (const auto& [key, callback] : m_observers) {
        // The copy keeps the function object alive while it runs, even when the callback registers
        // a new one under its own key.
        Observer copy = callback;
        if (copy) {
            copy(event, id, value);
        }
    }
}

// Hands out the cache's own record, so a change made through the result changes the cache. The
// public getters return clones or single values instead.
std::shared_ptr<TCadLayerCacheData> CCadLayerCacheMge::FindLayerData(const OdDbObjectId& id) const {
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
}

std::shared_ptr<TCadLayerCacheData> CCadLayerCacheMge::CloneLayerData(const TCadLayerCacheData& record) {
    return std::make_shared<TCadLayerCacheData>(record);
}

// Loading.

bool CCadLayerCacheMge::ReadLayerTable(LayerList& list, LayerIndex& index) {
    return Guarded(L"Enum layer record error", [&] {
        // safeOpenObject throws when the object cannot be opened, so one bad record ends the whole
        // read and Guarded returns false. The list and index belong to the caller, which keeps a
        // partial read out of m_layers and m_index.
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getLayerTableId().safeOpenObject(OdDb::kForRead).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            const OdDbObjectId id = it->getRecordId();
            OdDbLayerTableRecordPtr record = OdDbLayerTableRecord::cast(id.safeOpenObject(OdDb::kForRead).get());
            if (!record) {
                throw OdError(eNotThatKindOfClass);
            }
            auto data = ReadLayerRecord(id, record.get());
            // The same shared record goes into the list, which keeps the table's order, and into
            // the index; later edits through either are seen in both.
            list.push_back(data);
            index[id] = data;
            // Unlike the list and index, this writes straight into m_measure, so a caller has to
            // deal with the measure state itself before or after a read.
            ClassifyMeasureLayer(record.get());
        }
    });
}

void CCadLayerCacheMge::ClearMeasureState() {
    *m_measure = TMeasureState();
}

int CCadLayerCacheMge::LoadLayerCache() {
    // Loading happens once; with layers already cached the call succeeds without looking at the
    // drawing. ReloadLayerCache is the way to read it again.
    if (!m_layers.empty()) {
        return 1;
    }
    LayerList list;
    LayerIndex index;
    if (!ReadLayerTable(list, index)) {
        m_layers.clear();
        m_index.clear();
        // A read that fails half-way may already have classified some measure layers, and these
        // must not outlive the layers they belong to.
        ClearMeasureState();
        return 0;
    }
    m_layers = std::move(list);
    m_index = std::move(index);
    return 1;
}

void CCadLayerCacheMge::ReloadLayerCache() {
    // Must come before the read, because ClassifyMeasureLayer appends custom categories: without
    // clearing, each reload would list them once more.
    ClearMeasureState();
    LayerList list;
    LayerIndex index;
    if (!ReadLayerTable(list, index)) {
        // After a failed read the cached layers stay as they were and no observer is called.
        return;
    }
    // Swapped before the comparison so that observers asking the cache already get the new values.
    // The local containers now hold the previous state, hence the name "old" below.
    m_layers.swap(list);
    m_index.swap(index);
    LayerIndex& old = index;
    for (const auto& record : m_layers) {
        auto it = old.find(record->id);
        // With A and B cached and B and C in the drawing, B is compared field by field, C is
        // reported as added, and A is left in "old" to be reported as deleted.
        if (it == old.end()) {
            NotifyObservers(record->id, kLayerAdded, 0);
            continue;
        }
        const std::shared_ptr<TCadLayerCacheData> before = it->second;
        // Matched layers are taken out, so what remains after the loop is exactly the layers that
        // have gone. "before" holds its own reference, so the old record survives the erase.
        old.erase(it);
        if (before->name != record->name) {
            NotifyObservers(record->id, kLayerName, 0);
        }
        if (AsBool(before->isOff) != AsBool(record->isOff)) {
            NotifyObservers(record->id, kLayerOff, std::size_t(record->isOff));
        }
        if (AsBool(before->isFrozen) != AsBool(record->isFrozen)) {
            NotifyObservers(record->id, kLayerFrozen, std::size_t(record->isFrozen));
        }
        if (AsBool(before->isLocked) != AsBool(record->isLocked)) {
            NotifyObservers(record->id, kLayerLocked, std::size_t(record->isLocked));
        }
        if (AsBool(before->isPlottable) != AsBool(record->isPlottable)) {
            NotifyObservers(record->id, kLayerPlottable, std::size_t(record->isPlottable));
        }
        if (!(before->color == record->color)) {
            NotifyObservers(record->id, kLayerColor, 0);
        }
        if (before->lineTypeId != record->lineTypeId) {
            NotifyObservers(record->id, kLayerLineType, 0);
        }
        if (before->lineWeight != record->lineWeight) {
            NotifyObservers(record->id, kLayerLineWeight, 0);
        }
    }
    for (const auto& [id, record] : old) {
        NotifyObservers(id, kLayerDeleted, 0);
    }
}

void CCadLayerCacheMge::RefreshLayerData(const OdDbObjectId& id) {
    // Brings one cached layer up to date after a change made elsewhere. It edits the shared record
    // in place, and a layer that cannot be opened leaves the cache alone.
    OdDbLayerTableRecordPtr record = OpenLayer(id, OdDb::kForRead);
    if (!record) {
        return;
    }
    std::shared_ptr<TCadLayerCacheData> data = FindLayerData(id);
    if (!data) {
        // A layer the cache does not know is most likely new, and the full reload both adds it and
        // tells the observers so.
        ReloadLayerCache();
        return;
    }
    auto fresh = ReadLayerRecord(id, record.get());
    if (data->name != fresh->name) {
        // Stored before the notification, so a callback that asks the cache for this field gets
        // the new value. Fields further down may still hold their old ones at that moment.
        data->name = fresh->name;
        NotifyObservers(id, kLayerName, 0);
    }
    // Copied without an event; ReloadLayerCache does not report a change of this field either.
    data->isXrefDependent = fresh->isXrefDependent;
    // Pointers to members let one loop do the compare, store and notify for the four flags. The
    // observers receive the new flag, 0 or 1, as the value.
    const std::pair<int TCadLayerCacheData::*, CadLayerCacheMgeEvent> flags[] = {
        {&TCadLayerCacheData::isOff, kLayerOff},
        {&TCadLayerCacheData::isFrozen, kLayerFrozen},
        {&TCadLayerCacheData::isLocked, kLayerLocked},
        {&TCadLayerCacheData::isPlottable, kLayerPlottable},
    };
    for (const auto& [field, event] : flags) {
        if (AsBool((*data).*field) != AsBool((*fresh).*field)) {
            (*data).*field = (*fresh).*field;
            NotifyObservers(id, event, std::size_t((*fresh).*field));
        }
    }
    if (!(data->color == fresh->color)) {
        data->color = fresh->color;
        NotifyObservers(id, kLayerColor, 0);
    }
    if (data->lineTypeId != fresh->lineTypeId) {
        data->lineTypeId = fresh->lineTypeId;
        NotifyObservers(id, kLayerLineType, 0);
    }
    if (data->lineWeight != fresh->lineWeight) {
        data->lineWeight = fresh->lineWeight;
        NotifyObservers(id, kLayerLineWeight, 0);
    }
}

// Queries.

void CCadLayerCacheMge::GetLayerList(std::vector<std::shared_ptr<TCadLayerCacheData>>& out) const {
    // Appends to the caller's vector without clearing it. The entries are clones, so changing them
    // affects neither the cache nor the drawing.
    for (const auto& record : m_layers) {
        out.push_back(CloneLayerData(*record));
    }
}

std::shared_ptr<TCadLayerCacheData> CCadLayerCacheMge::GetLayerData(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? CloneLayerData(*data) : nullptr;
}

std::wstring CCadLayerCacheMge::GetLayerName(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? data->name : std::wstring();
}

// A layer that is not cached counts as off, and IsLayerFrozen likewise answers 1, so a caller does
// not treat an unknown layer as visible.
int CCadLayerCacheMge::IsLayerOff(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? data->isOff : 1;
}

int CCadLayerCacheMge::IsLayerFrozen(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? data->isFrozen : 1;
}

OdCmColor CCadLayerCacheMge::GetLayerColor(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? data->color : OdCmColor(OdCmEntityColor::kByLayer);
}

int CCadLayerCacheMge::GetLayerLineWeight(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    // An unknown layer gets -3, the same line weight that NewLayer gives a new layer.
    return data ? data->lineWeight : -3;
}

OdDbObjectId CCadLayerCacheMge::GetLayerLineType(const OdDbObjectId& id) const {
    auto data = FindLayerData(id);
    return data ? data->lineTypeId : OdDbObjectId();
}

// Usage.

void CCadLayerCacheMge::GenerateLayerUsageData() {
    // Marks each layer record as used or not by walking the entities of all blocks, so the cost
    // grows with the size of the drawing. The answer is kept on the records for IsLayerInUse and
    // is not updated by later edits.
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject(OdDb::kForRead).get());
    if (!layers) {
        return;
    }
    // A layer is in use when a live entity of any block sits on it; the current layer and "0" always are.
    std::set<OdDbObjectId> used;
    used.insert(m_db->getCLAYER());
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject(OdDb::kForRead).get());
    // Without a block table only the current layer and "0" would be marked as used.
    if (blocks) {
        for (auto it = blocks->newIterator(); !it->done(); it->step()) {
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(it->getRecordId().openObject(OdDb::kForRead).get());
            if (!block) {
                continue;
            }
            for (auto ent = block->newIterator(); !ent->done(); ent->step()) {
                OdDbEntityPtr entity = OdDbEntity::cast(ent->objectId().openObject(OdDb::kForRead).get());
                if (entity) {
                    used.insert(entity->layerId());
                }
            }
        }
    }
    for (auto it = layers->newIterator(); !it->done(); it->step()) {
        OdDbLayerTableRecordPtr record = OpenLayer(it->getRecordId(), OdDb::kForRead);
        if (record) {
            record->setInUse(used.count(it->getRecordId()) != 0 || record->getName().iCompare(L"0") == 0);
        }
    }
}

int CCadLayerCacheMge::IsLayerInUse(const OdDbObjectId& id) const {
    // Only reads the flag that GenerateLayerUsageData left on the record, so call that first. A
    // layer that cannot be opened is reported as not in use.
    OdDbLayerTableRecordPtr record = OpenLayer(id, OdDb::kForRead);
    return record && record->isInUse() ? 1 : 0;
}

// Edits of one layer.

int CCadLayerCacheMge::EditOneLayer(const OdDbObjectId& id, const wchar_t* step,
                                    const std::function<void(OdDbLayerTableRecord*)>& apply,
                                    const std::function<void(TCadLayerCacheData&)>& store, bool refresh,
                                    CadLayerCacheMgeEvent event, std::size_t value) {
    // The common path of the single-layer setters: "apply" changes the drawing's record inside a
    // transaction, then "store" makes the same change in the cache, then the view is refreshed if
    // asked, and observers come last. On failure it returns 0 with the cache untouched and nobody
    // told.
    OdDbLayerTableRecordPtr record = OpenLayer(id, OdDb::kForWrite);
    if (!record) {
        return 0;
    }
    const bool done = Guarded(step, [&] { RecordedChange(m_db.get(), m_recordUndo, [&] { apply(record.get()); }); });
    // The record opened for writing is let go before the refresh and the observers run, as both
    // may want to open the layer themselves.
    record.release();
    if (!done) {
        return 0;
    }
    // A layer missing from the cache is still edited and announced; only the cached copy is
    // skipped.
    if (auto data = FindLayerData(id)) {
        store(*data);
    }
    if (refresh && m_refresh) {
        m_refresh();
    }
    NotifyObservers(id, event, value);
    return 1;
}

// Passes false for the refresh, as SetLayerPlottable does: only the observers hear of the change.
int CCadLayerCacheMge::SetLayerName(const OdDbObjectId& id, const std::wstring& name) {
    return EditOneLayer(
        id, L"Set layer name error", [&](OdDbLayerTableRecord* r) { r->setName(name); },
        [&](TCadLayerCacheData& d) { d.name = name; }, false, kLayerName, 0);
}

// The record gets a plain bool, but the cache and the observers get the caller's int: off = 2
// switches the layer off, stores 2 and reports 2. The frozen, locked and plottable setters do the
// same, so test these values against zero, not against 1.
int CCadLayerCacheMge::SetLayerOff(const OdDbObjectId& id, int off) {
    return EditOneLayer(
        id, L"Switch layer error", [&](OdDbLayerTableRecord* r) { r->setIsOff(off != 0); },
        [&](TCadLayerCacheData& d) { d.isOff = off; }, true, kLayerOff, std::size_t(off));
}

int CCadLayerCacheMge::SetLayerFrozen(const OdDbObjectId& id, int frozen) {
    return EditOneLayer(
        id, L"Set layer frozen error", [&](OdDbLayerTableRecord* r) { r->setIsFrozen(frozen != 0); },
        [&](TCadLayerCacheData& d) { d.isFrozen = frozen; }, true, kLayerFrozen, std::size_t(frozen));
}

int CCadLayerCacheMge::SetLayerLocked(const OdDbObjectId& id, int locked) {
    return EditOneLayer(
        id, L"Set layer locked error", [&](OdDbLayerTableRecord* r) { r->setIsLocked(locked != 0); },
        [&](TCadLayerCacheData& d) { d.isLocked = locked; }, true, kLayerLocked, std::size_t(locked));
}

int CCadLayerCacheMge::SetLayerPlottable(const OdDbObjectId& id, int plottable) {
    return EditOneLayer(
        id, L"Set layer plottable error", [&](OdDbLayerTableRecord* r) { r->setIsPlottable(plottable != 0); },
        [&](TCadLayerCacheData& d) { d.isPlottable = plottable; }, false, kLayerPlottable, std::size_t(plottable));
}

int CCadLayerCacheMge::SetLayerColor(const OdDbObjectId& id, const OdCmColor& color) {
    return EditOneLayer(
        id, L"Set layer color error", [&](OdDbLayerTableRecord* r) { r->setColor(color); },
        [&](TCadLayerCacheData& d) { d.color = color; }, true, kLayerColor, 0);
}

int CCadLayerCacheMge::SetLayerLineWeight(const OdDbObjectId& id, int lineWeight) {
    return EditOneLayer(
        id, L"Set layer line weight error",
        [&](OdDbLayerTableRecord* r) { r->setLineWeight(OdDb::LineWeight(lineWeight)); },
        [&](TCadLayerCacheData& d) { d.lineWeight = lineWeight; }, true, kLayerLineWeight, 0);
}

int CCadLayerCacheMge::SetLayerLineType(const OdDbObjectId& id, const OdDbObjectId& lineTypeId) {
    return EditOneLayer(
        id, L"Set layer line style error", [&](OdDbLayerTableRecord* r) { r->setLinetypeObjectId(lineTypeId); },
        [&](TCadLayerCacheData& d) { d.lineTypeId = lineTypeId; }, true, kLayerLineType, 0);
}

int CCadLayerCacheMge::SetCurrentLayer(const OdDbObjectId& id) {
    auto data = FindLayerData(id);
    // The frozen test uses the cached flag. A layer the cache does not know goes on to setCLAYER,
    // and an error thrown there becomes 0.
    if (data && data->isFrozen) {
        return 0;
    }
    if (!Guarded(L"Set current layer error", [&] { m_db->setCLAYER(id); })) {
        return 0;
    }
    NotifyObservers(id, kLayerCurrent, 0);
    return 1;
}

OdDbObjectId CCadLayerCacheMge::NewLayer(const std::wstring& name) {
    // Assigned only when the table has accepted the record, so a null id after the guarded step
    // means that creation failed, and then nothing is cached or announced.
    OdDbObjectId id;
    std::shared_ptr<TCadLayerCacheData> data;
    Guarded(L"New layer error", [&] {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getLayerTableId().safeOpenObject(OdDb::kForWrite).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        OdDbLayerTableRecordPtr record = OdDbLayerTableRecord::createObject();
        record->setName(name);
        record->setIsOff(false);
        record->setIsLocked(false);
        record->setIsFrozen(false);
        record->setIsPlottable(true);
        record->setIsHidden(false);
        record->setLinetypeObjectId(m_db->getLinetypeContinuousId());
        record->setLineWeight(OdDb::LineWeight(-3));
        // The cached copy is read before the record joins the table, so it starts with a null id,
        // which is filled in after the add. Name and dependency are set explicitly instead of
        // being taken from a record that is not yet in the table.
        data = ReadLayerRecord(OdDbObjectId(), record.get());
        data->name = name;
        data->isXrefDependent = 0;
        RecordedChange(m_db.get(), m_recordUndo, [&] { id = table->add(record.get()); });
        data->id = id;
    });
    if (id.isNull()) {
        return id;
    }
    m_layers.push_back(data);
    m_index[id] = data;
    NotifyObservers(id, kLayerAdded, 0);
    return id;
}

int CCadLayerCacheMge::DeleteLayer(const OdDbObjectId& id) {
    OdDbLayerTableRecordPtr record = OpenLayer(id, OdDb::kForWrite);
    if (!record) {
        return 0;
    }
    // Stays null when the layer may be erased; otherwise it holds the reason for the log. The
    // cheap tests come first, so the walk through all entities happens only for a layer that
    // passes them.
    const wchar_t* refusal = nullptr;
    if (record->getName().iCompare(L"0") == 0) {
        refusal = L"layer 0";
    } else if (id == m_db->getCLAYER()) {
        refusal = L"the current layer";
    } else if (record->isDependent()) {
        refusal = L"a layer of an attached reference";
    } else {
        GenerateLayerUsageData();
        if (record->isInUse()) {
            refusal = L"a layer that entities use";
        }
    }
    if (refusal) {
        LogDebug(L"Delete layer refused: %s cannot be erased", refusal);
        return 0;
    }
    const bool done = Guarded(L"Delete layer error", [&] {
        // Recorded as an undo step whatever m_recordUndo says, unlike the other single-layer
        // edits.
        RecordedChange(m_db.get(), true, [&] { odThrowIfFailed(record->erase()); });
    });
    record.release();
    if (!done) {
        return 0;
    }
    auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& d) { return d->id == id; });
    if (it != m_layers.end()) {
        m_layers.erase(it);
    }
    m_index.erase(id);
    // A remembered id of the erased layer must be forgotten, or the getters would go on returning
    // it. With the slot null they find or make a layer at the next request.
    for (OdDbObjectId* kept : {&m_measure->currentId, &m_measure->defaultId, &m_measure->nonCountId,
                               &m_measure->nonPrintId, &m_measure->dimensionId}) {
        if (*kept == id) {
            *kept = OdDbObjectId();
        }
    }
    auto& custom = m_measure->custom;
    auto category = std::find_if(custom.begin(), custom.end(), [&](const auto& c) { return c->id == id; });
    if (category != custom.end()) {
        custom.erase(category);
    }
    NotifyObservers(id, kLayerDeleted, 0);
    return 1;
}

// Edits of several layers.

int CCadLayerCacheMge::EditLayers(const LayerList& chosen, const std::vector<OdDbObjectId>& toOpen,
                                  const wchar_t* step, bool withUndo,
                                  const std::function<bool(const OdDbLayerTableRecord*)>& differs,
                                  const std::function<void(OdDbLayerTableRecord*)>& apply,
                                  const std::function<void(TCadLayerCacheData&)>& store,
                                  CadLayerCacheMgeEvent event, std::size_t value, int* opened) {
    // The common path of the edits that cover several layers. The whole set shares one
    // transaction, so an error at one layer takes back the others too, and the cache is then left
    // alone. A layer that cannot be opened is skipped and does not count as an error.
    int openedCount = 0;
    const bool done = Guarded(step, [&] {
        RecordedChange(m_db.get(), withUndo, [&] {
            for (const OdDbObjectId& id : toOpen) {
                OdDbLayerTableRecordPtr record = OpenLayer(id, OdDb::kForWrite);
                if (!record) {
                    continue;
                }
                ++openedCount;
                // Only records that really differ are written, so layers already in the wanted
                // state are not touched.
                if (differs(record.get())) {
                    apply(record.get());
                }
            }
        });
    });
    if (opened) {
        *opened = openedCount;
    }
    if (!done) {
        return 0;
    }
    // The cached copies of all chosen layers are set, also those whose record already had the
    // value. One refresh then serves the whole set, followed by one notification for each layer.
    for (const auto& record : chosen) {
        store(*record);
    }
    if (m_refresh) {
        m_refresh();
    }
    for (const auto& record : chosen) {
        NotifyObservers(record->id, event, value);
    }
    return 1;
}

namespace {

bool Listed(const std::vector<OdDbObjectId>& ids, const OdDbObjectId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<OdDbObjectId> IdsOf(const std::vector<std::shared_ptr<TCadLayerCacheData>>& records) {
    std::vector<OdDbObjectId> ids;
    for (const auto& r : records) {
        ids.push_back(r->id);
    }
    return ids;
}

}  // namespace

// Opens the ids as the caller gave them, while the cache update and the notifications cover only
// those that are cached. It also asks how many could be opened and returns 0 when none could.
int CCadLayerCacheMge::SetLayersOff(const std::vector<OdDbObjectId>& ids) {
    LayerList chosen;
    for (const auto& r : m_layers) {
        if (Listed(ids, r->id)) {
            chosen.push_back(r);
        }
    }
    // With no cached layer among the ids there is nothing to change, and that counts as success;
    // the other set edits answer the same way.
    if (chosen.empty()) {
        return 1;
    }
    int opened = 0;
    const int ok = EditLayers(
        chosen, ids, L"Switch layer error", true, [](const OdDbLayerTableRecord* r) { return !r->isOff(); },
        [](OdDbLayerTableRecord* r) { r->setIsOff(true); }, [](TCadLayerCacheData& d) { d.isOff = 1; }, kLayerOff,
        1, &opened);
    return ok && opened > 0 ? 1 : 0;
}

// Works like SetLayersOff in both directions, but opens only the cached layers among the ids and
// does not check how many could be opened.
int CCadLayerCacheMge::SetLayerSetOffOrOn(const std::vector<OdDbObjectId>& ids, int off) {
    LayerList chosen;
    for (const auto& r : m_layers) {
        if (Listed(ids, r->id)) {
            chosen.push_back(r);
        }
    }
    if (chosen.empty()) {
        return 1;
    }
    return EditLayers(
        chosen, IdsOf(chosen), L"Set layers off or on error", true,
        [off](const OdDbLayerTableRecord* r) { return r->isOff() != (off != 0); },
        [off](OdDbLayerTableRecord* r) { r->setIsOff(off != 0); }, [off](TCadLayerCacheData& d) { d.isOff = off; },
        kLayerOff, std::size_t(off));
}

int CCadLayerCacheMge::SetLayersLocked(const std::vector<OdDbObjectId>& ids, int locked) {
    LayerList chosen;
    for (const auto& r : m_layers) {
        if (Listed(ids, r->id)) {
            chosen.push_back(r);
        }
    }
    if (chosen.empty()) {
        return 1;
    }
    return EditLayers(
        chosen, IdsOf(chosen), L"Set layers locked error", false,
        [locked](const OdDbLayerTableRecord* r) { return r->isLocked() != (locked != 0); },
        [locked](OdDbLayerTableRecord* r) { r->setIsLocked(locked != 0); },
        [locked](TCadLayerCacheData& d) { d.isLocked = locked; }, kLayerLocked, std::size_t(locked));
}

int CCadLayerCacheMge::TurnOffOtherLayer(const OdDbObjectId& id) {
    return TurnOffOtherLayers({id});
}

// Switches off the cached layers that are not in ids. The current layer gets no exception, and an
// empty ids switches off all of them.
int CCadLayerCacheMge::TurnOffOtherLayers(const std::vector<OdDbObjectId>& ids) {
    LayerList chosen;
    for (const auto& r : m_layers) {
        if (!Listed(ids, r->id)) {
            chosen.push_back(r);
        }
    }
    if (chosen.empty()) {
        return 1;
    }
    return EditLayers(
        chosen, IdsOf(chosen), L"Set part layer off error", true,
        [](const OdDbLayerTableRecord* r) { return !r->isOff(); }, [](OdDbLayerTableRecord* r) { r->setIsOff(true); },
        [](TCadLayerCacheData& d) { d.isOff = 1; }, kLayerOff, 1);
}

int CCadLayerCacheMge::SetAllLayersOn() {
    if (m_layers.empty()) {
        return 1;
    }
    return EditLayers(
        m_layers, IdsOf(m_layers), L"Set all layer on error", true,
        [](const OdDbLayerTableRecord* r) { return r->isOff(); }, [](OdDbLayerTableRecord* r) { r->setIsOff(false); },
        [](TCadLayerCacheData& d) { d.isOff = 0; }, kLayerOff, 0);
}

int CCadLayerCacheMge::SetAllLayersFrozen(int frozen) {
    // The current layer is left out both when freezing and when thawing, which matches
    // SetCurrentLayer refusing a frozen layer.
    const OdDbObjectId current = m_db->getCLAYER();
    LayerList chosen;
    for (const auto& r : m_layers) {
        if (r->id != current) {
            chosen.push_back(r);
        }
    }
    if (chosen.empty()) {
        return 1;
    }
    return EditLayers(
        chosen, IdsOf(chosen), L"Set all layer frozen error", true,
        [frozen](const OdDbLayerTableRecord* r) { return r->isFrozen() != (frozen != 0); },
        [frozen](OdDbLayerTableRecord* r) { r->setIsFrozen(frozen != 0); },
        [frozen](TCadLayerCacheData& d) { d.isFrozen = frozen; }, kLayerFrozen, std::size_t(frozen));
}

int CCadLayerCacheMge::SetAllLayersLocked(int locked) {
    if (m_layers.empty()) {
        return 1;
    }
    return EditLayers(
        m_layers, IdsOf(m_layers), L"Set all layer locked error", true,
        [locked](const OdDbLayerTableRecord* r) { return r->isLocked() != (locked != 0); },
        [locked](OdDbLayerTableRecord* r) { r->setIsLocked(locked != 0); },
        [locked](TCadLayerCacheData& d) { d.isLocked = locked; }, kLayerLocked, std::size_t(locked));
}

// Measure layers.

void CCadLayerCacheMge::ClassifyMeasureLayer(const OdDbLayerTableRecord* record) {
    std::wstring code;
    std::wstring name;
    bool current = false;
    // Layers without a readable mark are passed over, which is the usual case for the layers of a
    // drawing.
    if (!ReadMeasureLayerXData(record, code, name, current)) {
        return;
    }
    const OdDbObjectId id = record->objectId();
    TMeasureState& m = *m_measure;
    // If two layers carry the same fixed kind, the later one in table order takes the slot; custom
    // categories are collected instead. The current flag counts only for the default and custom
    // kinds, and an unknown code is ignored.
    if (code == kMeasureLayerDefaultCode) {
        m.defaultId = id;
        if (current) {
            m.currentId = id;
        }
    } else if (code == kMeasureLayerNonCountCode) {
        m.nonCountId = id;
    } else if (code == kMeasureLayerNonPrintCode) {
        m.nonPrintId = id;
    } else if (code == kMeasureLayerDimensionCode) {
        m.dimensionId = id;
    } else if (code == kMeasureLayerCustomCode) {
        auto info = std::make_shared<TCadMeasureLayerInfo>();
        info->id = id;
        info->name = name;
        m.custom.push_back(info);
        if (current) {
            m.currentId = id;
        }
    }
}

// Replaces the layer's whole mark, so callers must pass the name and the current flag even when
// only one of them changes. It does not touch m_measure; callers update that themselves once this
// has returned 1.
int CCadLayerCacheMge::UpdateMeasureLayerXData(const OdDbObjectId& id, const wchar_t* kindCode,
                                               const std::wstring& mlname, bool current) {
    OdDbLayerTableRecordPtr record;
    // Opening is guarded separately from writing, so a failure there is logged under its own step
    // and ends the call before a transaction is started.
    if (!Guarded(L"Open layer error", [&] { record = OpenLayer(id, OdDb::kForWrite); }) || !record) {
        return 0;
    }
    const bool done = Guarded(L"Set measure layer xdata error", [&] {
        RecordedChange(m_db.get(), m_recordUndo, [&] { WriteMeasureLayerXData(record.get(), kindCode, mlname, current); });
    });
    record.release();
    if (!done) {
        return 0;
    }
    NotifyObservers(id, kMeasureLayerData, 0);
    return 1;
}

OdDbObjectId CCadLayerCacheMge::CreateMeasureLayer(const wchar_t* kindCode, const std::wstring& mlname,
                                                   bool current) {
    const TMeasureKind* kind = KindOfCode(kindCode);
    const std::wstring base = kind ? kind->baseName : L"MIREL_MEASURE";
    std::wstring candidate = base;
    // Looks for a free layer name among the cached ones. If MIREL_MEASURE_CUSTOM is taken it tries
    // MIREL_MEASURE_CUSTOM1, then MIREL_MEASURE_CUSTOM2; the number always follows the base, not
    // the last candidate.
    for (int counter = 0;;) {
        const bool taken = std::any_of(m_layers.begin(), m_layers.end(),
                                       [&](const auto& d) { return d->name == candidate; });
        if (!taken) {
            break;
        }
        candidate = base + std::to_wstring(++counter);
    }
    const OdDbObjectId id = NewLayer(candidate);
    if (!id.isNull()) {
        // The mark can only be written once the layer has an id, so creating a measure layer is
        // two separate changes: first the layer, then its mark.
        UpdateMeasureLayerXData(id, kindCode, mlname, current);
    }
    return id;
}

// The colour matters only when the layer has to be made; an existing default layer keeps its own.
// If creation fails the result is null, and unlike the other getters this one does not fall back
// to the drawing's current layer.
OdDbObjectId CCadLayerCacheMge::GetDefaultMeasureLayerId(const std::shared_ptr<OdCmColor>& color) {
    TMeasureState& m = *m_measure;
    if (!m.defaultId.isNull()) {
        return m.defaultId;
    }
    const bool recordUndo = m_recordUndo;
    // Switched off for the new layer, its mark and its colour, so that a layer made as a
    // by-product of a query adds no undo steps. The earlier setting must be put back at the end,
    // as all later edits use it.
    m_recordUndo = false;
    m.defaultId = CreateMeasureLayer(kDefaultKind.code, kDefaultKind.word, true);
    if (!m.defaultId.isNull()) {
        SetLayerColor(m.defaultId, color ? *color : OdCmColor::fromACI(3));
    }
    m_recordUndo = recordUndo;
    return m.defaultId;
}

OdDbObjectId CCadLayerCacheMge::GetNonCountMeasureLayerId() {
    TMeasureState& m = *m_measure;
    if (!m.nonCountId.isNull()) {
        return m.nonCountId;
    }
    const OdDbObjectId id = CreateMeasureLayer(kNonCountKind.code, kNonCountKind.word, false);
    if (id.isNull()) {
        // The slot stays null in this case, so the next request tries again to make the layer.
        return m_db->getCLAYER();
    }
    m.nonCountId = id;
    return id;
}

OdDbObjectId CCadLayerCacheMge::FindOrCreateSpecialLayer(const wchar_t* name1, const wchar_t* name2,
                                                         const wchar_t* kindCode, const wchar_t* mlname) {
    for (const auto& d : m_layers) {
        // The first cached layer with either name is taken over: it keeps its name and properties
        // and gets the mark of this kind. Only when there is none is a new layer created.
        if (d->name == name1 || d->name == name2) {
            UpdateMeasureLayerXData(d->id, kindCode, mlname, false);
            return d->id;
        }
    }
    return CreateMeasureLayer(kindCode, mlname, false);
}

OdDbObjectId CCadLayerCacheMge::FindOrCreateDimensionLayer() {
    return FindOrCreateSpecialLayer(L"MIREL_DIMENSION", L"MIREL_MEASURE", kDimensionKind.code, kDimensionKind.word);
}

OdDbObjectId CCadLayerCacheMge::FindOrCreateNonPrintLayer() {
    // Compared with the count afterwards to tell a new layer from a taken-over one, since the id
    // alone does not show which it was.
    const std::size_t before = m_layers.size();
    const OdDbObjectId id = FindOrCreateSpecialLayer(L"MIREL_DIMENSION_NP", L"MIREL_CUSTOM_MEASURE",
                                                     kNonPrintKind.code, kNonPrintKind.word);
    // A layer whose measurements must not print is itself created not plotted; a taken-over layer
    // keeps what its owner chose.
    if (!id.isNull() && m_layers.size() > before) {
        SetLayerPlottable(id, 0);
    }
    return id;
}

// The slot is a reference into m_measure, so a found or created id is remembered for the next
// call. The search is passed as a member function and runs only while the slot is null.
OdDbObjectId CCadLayerCacheMge::CachedMeasureLayer(OdDbObjectId& slot,
                                                   OdDbObjectId (CCadLayerCacheMge::*findOrCreate)()) {
    if (!slot.isNull()) {
        return slot;
    }
    const OdDbObjectId id = (this->*findOrCreate)();
    if (id.isNull()) {
        // A layer that could not be made: the measure goes on the current layer and is asked again.
        return m_db->getCLAYER();
    }
    slot = id;
    return id;
}

OdDbObjectId CCadLayerCacheMge::GetDimensionLayerId() {
    return CachedMeasureLayer(m_measure->dimensionId, &CCadLayerCacheMge::FindOrCreateDimensionLayer);
}

OdDbObjectId CCadLayerCacheMge::GetNonPrintMeasureLayerId() {
    return CachedMeasureLayer(m_measure->nonPrintId, &CCadLayerCacheMge::FindOrCreateNonPrintLayer);
}

OdDbObjectId CCadLayerCacheMge::GetCurrentMeasureLayerId() {
    TMeasureState& m = *m_measure;
    // Tries in turn the remembered current layer, the known default layer, a newly made default
    // layer, and last the drawing's own current layer. That last choice is not remembered, so a
    // later call tries again.
    if (!m.currentId.isNull()) {
        return m.currentId;
    }
    if (!m.defaultId.isNull()) {
        m.currentId = m.defaultId;
        return m.currentId;
    }
    const OdDbObjectId id = GetDefaultMeasureLayerId();
    if (id.isNull()) {
        return m_db->getCLAYER();
    }
    m.currentId = id;
    return id;
}

std::wstring CCadLayerCacheMge::GetCurrentMeasureLayerName() {
    auto category = FindCustomMeasureLayer(GetCurrentMeasureLayerId());
    // A layer that is not a custom category gets the default category's name, also when the
    // drawing's current layer had to stand in.
    return category ? category->name : std::wstring(kDefaultMeasureCategoryName);
}

// Rewrites only the current flag in a layer's mark, repeating its kind and name. A null id, or a
// layer that is neither the default nor a custom one, has no flag to keep, so true is returned
// without writing.
bool CCadLayerCacheMge::MarkForCurrent(const OdDbObjectId& id, bool current) {
    if (id.isNull()) {
        return true;
    }
    if (id == m_measure->defaultId) {
        return UpdateMeasureLayerXData(id, kDefaultKind.code, kDefaultKind.word, current) != 0;
    }
    if (auto category = FindCustomMeasureLayer(id)) {
        return UpdateMeasureLayerXData(id, kCustomKind.code, category->name, current) != 0;
    }
    return true;
}

int CCadLayerCacheMge::SetCurrentMeasureLayer(const OdDbObjectId& id) {
    TMeasureState& m = *m_measure;
    if (id == m.currentId) {
        return 1;
    }
    const OdDbObjectId old = m.currentId;
    // The old mark is cleared before the new one is set, so that two layers are not marked current
    // at once. m.currentId changes only after both writes have succeeded.
    if (!MarkForCurrent(old, false)) {
        return 0;
    }
    if (!MarkForCurrent(id, true)) {
        // The old layer keeps its place as the current one, in the drawing as in the cache.
        MarkForCurrent(old, true);
        return 0;
    }
    m.currentId = id;
    return 1;
}

// Creates the layer as not current; SetCurrentMeasureLayer makes it so. Category names are not
// checked for duplicates: two of the same name get different layer names and are told apart by id.
std::shared_ptr<TCadMeasureLayerInfoEx> CCadLayerCacheMge::AddCustomMeasureLayer(const std::wstring& name,
                                                                                 const OdCmColor& color) {
    const OdDbObjectId id = CreateMeasureLayer(kCustomKind.code, name, false);
    if (id.isNull()) {
        return nullptr;
    }
    SetLayerColor(id, color);
    auto info = std::make_shared<TCadMeasureLayerInfoEx>();
    info->id = id;
    info->name = name;
    info->color = color;
    info->isOff = 0;
    // The caller and the cache share this object, so a later RenameMeasureLayer shows in it. Its
    // colour and off state are those of creation; GetMeasureLayerInfos takes them fresh from the
    // layer cache.
    m_measure->custom.push_back(info);
    return info;
}

int CCadLayerCacheMge::RenameMeasureLayer(const OdDbObjectId& id, const std::wstring& name) {
    auto category = FindCustomMeasureLayer(id);
    // Returns 0 both for a layer that is not a custom category, which includes the default one,
    // and for a name that is already set.
    if (!category || category->name == name) {
        return 0;
    }
    // Only the name in the mark changes; the layer in the drawing keeps its own. The current flag
    // is worked out again here because the mark is replaced as a whole.
    if (!UpdateMeasureLayerXData(id, kCustomKind.code, name, id == m_measure->currentId)) {
        return 0;
    }
    category->name = name;
    return 1;
}

std::wstring CCadLayerCacheMge::GetMeasureLayerName(const OdDbObjectId& id) const {
    // The null test matters: as long as no default layer is known its slot is null too, and a null
    // id would otherwise be given the default category's name.
    if (!id.isNull() && id == m_measure->defaultId) {
        return kDefaultMeasureCategoryName;
    }
    auto category = FindCustomMeasureLayer(id);
    return category ? category->name : std::wstring();
}

// Returns the cache's own entry, which RenameMeasureLayer relies on to change the name in place.
std::shared_ptr<TCadMeasureLayerInfo> CCadLayerCacheMge::FindCustomMeasureLayer(const OdDbObjectId& id) const {
    for (const auto& category : m_measure->custom) {
        if (category->id == id) {
            return category;
        }
    }
    return nullptr;
}

void CCadLayerCacheMge::GetMeasureLayerInfos(std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>>& out) {
    auto entry = [&](const OdDbObjectId& id, const std::wstring& name) {
        auto info = std::make_shared<TCadMeasureLayerInfoEx>();
        info->id = id;
        info->name = name;
        info->color = GetLayerColor(id);
        info->isOff = IsLayerOff(id);
        out.push_back(info);
    };
    // The default category always comes first, and asking for the list may create its layer. If
    // that fails, the drawing's current layer stands in, so the list is never without a first
    // entry.
    OdDbObjectId defaultId = GetDefaultMeasureLayerId();
    if (defaultId.isNull()) {
        defaultId = m_db->getCLAYER();
    }
    entry(defaultId, kDefaultMeasureCategoryName);
    for (const auto& category : m_measure->custom) {
        entry(category->id, category->name);
    }
}

void CCadLayerCacheMge::GetMeasureLayerIds(std::vector<OdDbObjectId>& out) {
    // May create the default and dimension layers, but lists the non-count and non-print ones only
    // if they are already known. Ids are appended to what the vector holds.
    const OdDbObjectId defaultId = GetDefaultMeasureLayerId();
    if (!defaultId.isNull()) {
        out.push_back(defaultId);
    }
    TMeasureState& m = *m_measure;
    if (m.dimensionId.isNull()) {
        // Called directly and not through GetDimensionLayerId, which would answer a failure with
        // the drawing's current layer. Here a failure leaves the slot null and the id out of the
        // list, so an ordinary layer is not taken for a measure layer.
        m.dimensionId = FindOrCreateDimensionLayer();
    }
    if (!m.dimensionId.isNull()) {
        out.push_back(m.dimensionId);
    }
    for (const auto& category : m.custom) {
        out.push_back(category->id);
    }
    if (!m.nonCountId.isNull()) {
        out.push_back(m.nonCountId);
    }
    if (!m.nonPrintId.isNull()) {
        out.push_back(m.nonPrintId);
    }
}
