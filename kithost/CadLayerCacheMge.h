// The layer records of one open drawing as windows show them, and the one road by which the program
// changes layers: every edit goes through the kit as one undo step, updates the copy and tells the
// observers. The same class keeps the program's measure layers (layers carrying our XData mark).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"

class OdDbLayerTableRecord;

struct TCadLayerCacheData {
    OdDbObjectId id;
    std::wstring name;
    int isXrefDependent = 0;
    int isOff = 0;
    int isFrozen = 0;
    int isLocked = 0;
    int isPlottable = 0;
    OdCmColor color;
    int lineWeight = 0;
    OdDbObjectId lineTypeId;
};

enum CadLayerCacheMgeEvent : int {
    kLayerCurrent = 0,
    kLayerName = 1,
    kLayerOff = 2,
    kLayerFrozen = 3,
    kLayerLocked = 4,
    kLayerColor = 5,
    kLayerLineType = 6,
    kLayerLineWeight = 7,
    kLayerPlottable = 8,
    kLayerDeleted = 9,
    kLayerAdded = 10,
    kMeasureLayerData = 11,
};

// A measure category: the layer and the name the user gave it.
struct TCadMeasureLayerInfo {
    virtual ~TCadMeasureLayerInfo() = default;
    OdDbObjectId id;
    std::wstring name;
};

struct TCadMeasureLayerInfoEx : TCadMeasureLayerInfo {
    OdCmColor color;
    int isOff = 0;
};

// Kind codes of the measure-layer mark.
extern const wchar_t* const kMeasureLayerDefaultCode;
extern const wchar_t* const kMeasureLayerCustomCode;
extern const wchar_t* const kMeasureLayerNonCountCode;
extern const wchar_t* const kMeasureLayerNonPrintCode;
extern const wchar_t* const kMeasureLayerDimensionCode;
// The display name of the default category.
extern const wchar_t* const kDefaultMeasureCategoryName;

class CCadLayerCacheMge {
public:
    using Observer = std::function<void(CadLayerCacheMgeEvent, OdDbObjectId, std::size_t)>;

    CCadLayerCacheMge(OdDbDatabasePtr db, std::function<void()> refresh);
    ~CCadLayerCacheMge();
    CCadLayerCacheMge(const CCadLayerCacheMge&) = delete;
    CCadLayerCacheMge& operator=(const CCadLayerCacheMge&) = delete;

    void AddObserver(const void* key, Observer callback);
    void RemoveObserver(const void* key);

    int LoadLayerCache();
    void ReloadLayerCache();
    void RefreshLayerData(const OdDbObjectId& id);

    void GetLayerList(std::vector<std::shared_ptr<TCadLayerCacheData>>& out) const;
    std::shared_ptr<TCadLayerCacheData> GetLayerData(const OdDbObjectId& id) const;
    std::wstring GetLayerName(const OdDbObjectId& id) const;
    int IsLayerOff(const OdDbObjectId& id) const;
    int IsLayerFrozen(const OdDbObjectId& id) const;
    OdCmColor GetLayerColor(const OdDbObjectId& id) const;
    int GetLayerLineWeight(const OdDbObjectId& id) const;
    OdDbObjectId GetLayerLineType(const OdDbObjectId& id) const;

    void GenerateLayerUsageData();
    int IsLayerInUse(const OdDbObjectId& id) const;

    int SetCurrentLayer(const OdDbObjectId& id);
    int SetLayerName(const OdDbObjectId& id, const std::wstring& name);
    int SetLayerOff(const OdDbObjectId& id, int off);
    int SetLayerFrozen(const OdDbObjectId& id, int frozen);
    int SetLayerLocked(const OdDbObjectId& id, int locked);
    int SetLayerPlottable(const OdDbObjectId& id, int plottable);
    int SetLayerColor(const OdDbObjectId& id, const OdCmColor& color);
    int SetLayerLineWeight(const OdDbObjectId& id, int lineWeight);
    int SetLayerLineType(const OdDbObjectId& id, const OdDbObjectId& lineTypeId);
    OdDbObjectId NewLayer(const std::wstring& name);
    // Refuses (0, one log line, nothing raised) layer "0", the current layer, layers of attached
    // references and layers that entities still use: erasing them would leave a broken drawing.
    int DeleteLayer(const OdDbObjectId& id);

    int SetLayersOff(const std::vector<OdDbObjectId>& ids);
    int SetLayerSetOffOrOn(const std::vector<OdDbObjectId>& ids, int off);
    int SetLayersLocked(const std::vector<OdDbObjectId>& ids, int locked);
    int TurnOffOtherLayer(const OdDbObjectId& id);
    int TurnOffOtherLayers(const std::vector<OdDbObjectId>& ids);
    int SetAllLayersOn();
    int SetAllLayersFrozen(int frozen);
    int SetAllLayersLocked(int locked);

    // Measure layers.
    OdDbObjectId GetDefaultMeasureLayerId(const std::shared_ptr<OdCmColor>& color = {});
    OdDbObjectId GetNonCountMeasureLayerId();
    OdDbObjectId GetDimensionLayerId();
    OdDbObjectId GetNonPrintMeasureLayerId();
    OdDbObjectId FindOrCreateDimensionLayer();
    OdDbObjectId FindOrCreateNonPrintLayer();
    OdDbObjectId GetCurrentMeasureLayerId();
    std::wstring GetCurrentMeasureLayerName();
    // 0 when a mark could not be written; the marks, the current id and the names stay as they were.
    int SetCurrentMeasureLayer(const OdDbObjectId& id);
    std::shared_ptr<TCadMeasureLayerInfoEx> AddCustomMeasureLayer(const std::wstring& name,
                                                                 const OdCmColor& color);
    int RenameMeasureLayer(const OdDbObjectId& id, const std::wstring& name);
    std::wstring GetMeasureLayerName(const OdDbObjectId& id) const;
    void GetMeasureLayerInfos(std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>>& out);
    void GetMeasureLayerIds(std::vector<OdDbObjectId>& out);
    std::shared_ptr<TCadMeasureLayerInfo> FindCustomMeasureLayer(const OdDbObjectId& id) const;

    OdDbDatabase* database() const { return m_db.get(); }

private:
    using LayerList = std::vector<std::shared_ptr<TCadLayerCacheData>>;
    using LayerIndex = std::map<OdDbObjectId, std::shared_ptr<TCadLayerCacheData>>;
    struct TMeasureState;
    // The id kept in `slot`, else the layer `findOrCreate` gives (kept once it exists).
    OdDbObjectId CachedMeasureLayer(OdDbObjectId& slot, OdDbObjectId (CCadLayerCacheMge::*findOrCreate)());

    std::shared_ptr<TCadLayerCacheData> FindLayerData(const OdDbObjectId& id) const;
    static std::shared_ptr<TCadLayerCacheData> CloneLayerData(const TCadLayerCacheData& record);
    void NotifyObservers(const OdDbObjectId& id, CadLayerCacheMgeEvent event, std::size_t value);
    bool ReadLayerTable(LayerList& list, LayerIndex& index);
    void ClearMeasureState();
    void ClassifyMeasureLayer(const OdDbLayerTableRecord* record);

    // One layer edit as one undo step; the setter returns the value to cache and raise.
    int EditOneLayer(const OdDbObjectId& id, const wchar_t* step,
                     const std::function<void(OdDbLayerTableRecord*)>& apply,
                     const std::function<void(TCadLayerCacheData&)>& store, bool refresh,
                     CadLayerCacheMgeEvent event, std::size_t value);
    // The edits over several layers: one transaction, one refresh, one event per chosen record.
    int EditLayers(const LayerList& chosen, const std::vector<OdDbObjectId>& toOpen, const wchar_t* step,
                   bool withUndo, const std::function<bool(const OdDbLayerTableRecord*)>& differs,
                   const std::function<void(OdDbLayerTableRecord*)>& apply,
                   const std::function<void(TCadLayerCacheData&)>& store, CadLayerCacheMgeEvent event,
                   std::size_t value, int* opened = nullptr);

    OdDbObjectId CreateMeasureLayer(const wchar_t* kindCode, const std::wstring& mlname, bool current);
    int UpdateMeasureLayerXData(const OdDbObjectId& id, const wchar_t* kindCode, const std::wstring& mlname,
                                bool current);
    // The mark a layer should carry as the current measure layer (or not); false for other layers.
    bool MarkForCurrent(const OdDbObjectId& id, bool current);
    OdDbObjectId FindOrCreateSpecialLayer(const wchar_t* name1, const wchar_t* name2, const wchar_t* kindCode,
                                          const wchar_t* mlname);

    OdDbDatabasePtr m_db;
    std::function<void()> m_refresh;
    std::map<const void*, Observer> m_observers;
    LayerList m_layers;
    LayerIndex m_index;
    std::unique_ptr<TMeasureState> m_measure;
    // Off while the default measure category is made on first use: a read is no step the user undoes.
    bool m_recordUndo = true;
};

// The measure-layer mark's text and its reading (also used by the tests and the viewer's checks).
std::wstring BuildMeasureLayerJson(const std::wstring& kindCode, const std::wstring& mlname, bool current);
bool ParseMeasureLayerJson(const std::wstring& text, std::wstring& kindCode, std::wstring& mlname,
                           bool& current);
bool ReadMeasureLayerXData(const OdDbLayerTableRecord* record, std::wstring& kindCode, std::wstring& mlname,
                           bool& current);
// Sets the mark on a record open for writing; throws the kit's error when the kit refuses it.
bool WriteMeasureLayerXData(OdDbLayerTableRecord* record, const std::wstring& kindCode,
                            const std::wstring& mlname, bool current);
