// The text search of the find-and-replace text window: which texts of the active layout are found
// (texts, attributes, multi-line texts, the texts inside block references and dimensions, and in a
// paper layout the model texts seen through its viewports), the match records, the per-window cache of
// collected texts, the four match modes and the filter that drops texts on hidden layers. Plain code
// over the kit's entities with no window in it; the window holds one search object for its life.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3dArray.h"
#include "kit/gs/GsView.h"

class CCadLayerCacheMge;
class OdDbBlockTableRecord;
class OdDbViewport;

// What carries a found text.
enum TextEntityKind : std::int32_t {
    kTextKindText = 1,
    kTextKindAttribute = 2,
    kTextKindMText = 3,
    kTextKindArcAlignedText = 4,
    kTextKindRText = 5,
    kTextKindDimensionMText = 6,
};

// One found text, shared by every match of it (a model text seen through several viewports).
struct TTextTypeEntityBaseInfo {
    std::int32_t kind = 0;
    OdDbObjectId objectId;
    std::int32_t index = -1;
    std::vector<OdDbObjectId> layerIds;
    std::wstring text;
    std::shared_ptr<std::wstring> upperText;
    std::uint64_t searchStamp = 0;
};

// One match as it is listed.
struct TTextTypeEntityInfo {
    std::shared_ptr<TTextTypeEntityBaseInfo> baseInfo;
    OdGePoint3dArray points;
    std::int32_t pointsReady = 0;
    std::shared_ptr<OdGeMatrix3d> placement;
    std::shared_ptr<OdDbObjectIdArray> frozenLayers;
    std::int32_t visibility = -1;
};
using TTextMatchPtr = std::shared_ptr<TTextTypeEntityInfo>;
using TTextMatches = std::vector<TTextMatchPtr>;

// The matches collected from one block record.
struct TTextTypeEntityInfos {
    OdDbObjectId blockId;
    TTextMatches infos;
};

// The upper-case form the case-insensitive modes compare: the platform's fixed table, whatever the
// process locale, so that every backend folds alike.
std::wstring FindTextUpper(const std::wstring& text);
// The text a multi-line text is found by: its plain text with each line break as one blank.
std::wstring MTextSearchText(const std::wstring& plain);

class OdDbAttribute;
// What an attribute shows: the plain text of its multi-line text where it has one (lines kept), else
// its single-line value; and the corners of that text.
std::wstring AttributeShownText(const OdDbAttribute& attribute);
void AttributeShownBox(const OdDbAttribute& attribute, OdGePoint3dArray& corners);

// Appends the four corners of the extents (upper-left, upper-right, lower-left, lower-right), taken in
// the view's eye coordinates when there is a view.
void AppendExtentsCorners(TTextTypeEntityInfo& match, const OdGeExtents3d& extents, OdGsView* view);
// The match's bounding points, computed again from its entity when they are stale. The entity is only
// read: outlining a text never marks the drawing modified.
OdGePoint3dArray& GetHitBoundingPoints(const TTextMatchPtr& match, OdGsView* view);

class CFindTextSearch {
public:
    CFindTextSearch();
    virtual ~CFindTextSearch();
    CFindTextSearch(const CFindTextSearch&) = delete;
    CFindTextSearch& operator=(const CFindTextSearch&) = delete;
    // The database searched, the active kit view of the editor (eye coordinates of the region rule,
    // the view of the extents corners) and the view's layer cache; each may be absent.
    void Attach(OdDbDatabasePtr database, std::function<OdGsView*()> activeView,
                std::shared_ptr<CCadLayerCacheMge> layerCache);
    OdDbDatabase* Database() const { return m_database.get(); }
    OdGsView* ActiveView() const { return m_activeView ? m_activeView() : nullptr; }

    // Appends the matches of the text over the active layout.
    void SearchText(const std::wstring& text, bool wholeText, bool matchCase, TTextMatches& matches);
    std::shared_ptr<TTextTypeEntityInfos> GetBlockTextInfos(const OdDbObjectId& blockId, OdGsView* view);

    void MatchContainsNoCase(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                             TTextMatches& matches);
    void MatchWholeNoCase(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                          TTextMatches& matches);
    void MatchContains(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                       TTextMatches& matches);
    void MatchWhole(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                    TTextMatches& matches);

    bool IsLayerHidden(const OdDbObjectId& layerId);
    bool IsMatchHidden(TTextTypeEntityInfo& match);

    // A layout change: the layer answers go, the collected texts stay.
    void ForgetLayerStates() { m_hiddenLayers.clear(); }
    std::uint64_t SearchCounter() const { return m_searchCounter; }
    const std::map<OdDbObjectId, std::shared_ptr<TTextTypeEntityInfos>>& BlockCache() const { return m_blockCache; }

    // Collection steps (used by the search and by nothing else).
    virtual void CollectTexts(OdDbBlockTableRecord* block, const std::shared_ptr<OdGeMatrix3d>& placement,
                      std::vector<OdDbObjectId> layerIds, OdGsView* view, TTextMatches& matches,
                      bool withViewports);
    void AddViewportMatches(const OdDbViewport* viewport, TTextMatches& matches);

    // Replaces the found text in the match's entity (see FindTextReplace.h); the window's replace flows
    // call it for every match they edit.
    virtual bool ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText,
                                const std::wstring& replacement, bool matchCase, bool refreshOnly,
                                OdDbEntityPtr& entity, bool wholeText);

    // Texts changed in the drawing since they were collected (an undo, a redo, an edit elsewhere) are
    // read again before the next search.
    void RefreshChangedTexts();
    void NoteChanged(const OdDbObjectId& id) { m_changed.push_back(id); }

private:
    template <class Test>
    void RunMatcher(std::uint64_t stamp, const TTextTypeEntityInfos& infos, TTextMatches& matches, Test test);

    OdDbDatabasePtr m_database;
    std::function<OdGsView*()> m_activeView;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::map<OdDbObjectId, std::shared_ptr<TTextTypeEntityInfos>> m_blockCache;
    std::uint64_t m_searchCounter = 0;
    std::map<OdDbObjectId, int> m_hiddenLayers;
    bool m_viewportSeen = false;
    OdSmartPtr<OdRxObject> m_reactor;
    std::vector<OdDbObjectId> m_changed;
};

// Logs a caught error of a step as the step's text plus the kit error's description (or the unknown
// exception line). Call inside a catch block.
void LogCaughtError(const wchar_t* step);
