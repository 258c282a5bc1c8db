/*
 * Collects the texts a drawing shows, keeps them per block and tests them against a search string.
 * SearchText first reads changed texts again, then takes the collected records of the current
 * space from the block cache, collecting them on first use, and runs one of four matchers over
 * them. Collecting walks a block recursively and hands down a placement matrix and a chain of
 * layers through references and dimension blocks; on a paper sheet it also brings in model texts
 * through the viewports. Text, upper-case form and search stamp sit in a base info that viewport
 * copies share with the model record, while points, placement and visibility belong to each
 * record. A database reactor only notes changed ids, and points marked stale are computed again
 * when GetHitBoundingPoints asks for them.
 */
#include "viewer/panels/find/FindTextSearch.h"

#include <algorithm>
#include <vector>

#include "app/DebugLog.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/core/CrtString.h"
#include "viewer/panels/find/FindTextReplace.h"

namespace {

// The inner matrix acts on a point first and the outer one after it, so the order of the product
// matters. A null outer means that nothing has been placed yet, and the result is then a copy of
// inner alone.
std::shared_ptr<OdGeMatrix3d> Compose(const std::shared_ptr<OdGeMatrix3d>& outer, const OdGeMatrix3d& inner) {
    return std::make_shared<OdGeMatrix3d>(outer ? *outer * inner : inner);
}

// A null placement stands for no change: the points already are in the coordinates of the block
// being searched.
void Place(OdGePoint3dArray& points, const std::shared_ptr<OdGeMatrix3d>& placement) {
    if (!placement) {
        return;
    }
    for (OdGePoint3d& p : points) {
        p.transformBy(*placement);
    }
}

// The record starts with pointsReady at 1 although it has no points yet, so the caller has to fill
// them straight away. Visibility -1 means not worked out yet; IsMatchHidden replaces it with 0 or
// 1 on first need. An index of -1 is given for texts that are entities of their own, while texts
// exploded from a dimension are counted from 0.
TTextMatchPtr NewMatch(std::int32_t kind, const OdDbObjectId& id, std::int32_t index,
                       std::vector<OdDbObjectId> layerIds, std::wstring text,
                       const std::shared_ptr<OdGeMatrix3d>& placement,
                       const std::shared_ptr<OdDbObjectIdArray>& frozen) {
    auto base = std::make_shared<TTextTypeEntityBaseInfo>();
    base->kind = kind;
    base->objectId = id;
    base->index = index;
    base->layerIds = std::move(layerIds);
    base->text = std::move(text);
    auto match = std::make_shared<TTextTypeEntityInfo>();
    match->baseInfo = std::move(base);
    // Without this mark GetHitBoundingPoints would open the entity and compute the box a second
    // time.
    match->pointsReady = 1;
    match->placement = placement;
    match->frozenLayers = frozen;
    match->visibility = -1;
    return match;
}

// The kit gives a text's box counter-clockwise from the lower left; the matches keep it as upper left,
// upper right, lower left, lower right, the order the outline measures and centres by.
template <class TextEntity>
void ReadTextBox(const TextEntity& text, OdGePoint3dArray& points) {
    OdGePoint3dArray box;
    text.getBoundingPoints(box);
    // A box with another number of points cannot be put in corner order, so it is handed on as it
    // came.
    if (box.size() != 4) {
        points = box;
        return;
    }
    points.clear();
    for (int i : {3, 2, 0, 1}) {
        points.push_back(box[i]);
    }
}

OdGeExtents3d EmptyExtents() {
    // The minimum lies above the maximum on each axis, so the first real point added to such a box
    // sets both ends.
    return OdGeExtents3d(OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20));
}

// The chain is taken by value, so the caller's list stays as it is and the next entity of the same
// block does not inherit this entity's layer.
std::vector<OdDbObjectId> With(std::vector<OdDbObjectId> chain, const OdDbObjectId& id) {
    chain.push_back(id);
    return chain;
}

// The corners of an entity's geometric extents (the empty box when it has none), as kinds 4 and 5 take
// them.
void AppendEntityExtentsCorners(TTextTypeEntityInfo& match, const OdDbEntity& entity, OdGsView* view) {
    OdGeExtents3d extents = EmptyExtents();
    entity.getGeomExtents(extents);
    AppendExtentsCorners(match, extents, view);
}

// Kinds 1, 3, 4 and 5: true for those, also for a remote text that holds an expression and so gives no
// match (what it shows is only known once evaluated).
bool CollectEntityText(OdDbEntity* entity, const std::shared_ptr<OdGeMatrix3d>& placement,
                       const std::vector<OdDbObjectId>& layerIds, OdGsView* view, TTextMatches& matches) {
    // Attributes and attribute definitions also cast to OdDbText, so they are ruled out here by
    // name. Attributes are gathered from their block reference instead, and letting them through
    // would give them the wrong kind.
    if (OdDbTextPtr text = OdDbText::cast(entity); text && !OdDbAttribute::cast(entity) &&
                                                    !OdDbAttributeDefinition::cast(entity)) {
        TTextMatchPtr match = NewMatch(kTextKindText, entity->objectId(), -1, With(layerIds, entity->layerId()),
                                       text->textString().str(), placement, nullptr);
        ReadTextBox(*text, match->points);
        Place(match->points, placement);
        matches.push_back(std::move(match));
        return true;
    }
    if (OdDbMTextPtr mtext = OdDbMText::cast(entity)) {
        TTextMatchPtr match = NewMatch(kTextKindMText, entity->objectId(), -1, With(layerIds, entity->layerId()),
                                       MTextSearchText(mtext->text().str()), placement, nullptr);
        ReadTextBox(*mtext, match->points);
        Place(match->points, placement);
        matches.push_back(std::move(match));
        return true;
    }
    std::int32_t kind = 0;
    std::wstring shown;
    if (OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::cast(entity)) {
        kind = kTextKindArcAlignedText;
        shown = arc->textString().str();
    } else if (RTextPtr remote = RText::cast(entity)) {
        if (remote->isStringExpression()) {
            // True tells CollectTexts that the entity is dealt with, so it is not tried as a
            // dimension, block reference or viewport.
            return true;
        }
        kind = kTextKindRText;
        shown = remote->contents().str();
    } else {
        return false;
    }
    TTextMatchPtr match = NewMatch(kind, entity->objectId(), -1, With(layerIds, entity->layerId()),
                                   std::move(shown), placement, nullptr);
    AppendEntityExtentsCorners(*match, *entity, view);
    Place(match->points, placement);
    matches.push_back(std::move(match));
    return true;
}

// Gives back the reference so that the caller can go on into its block, or null when the entity is
// no block reference. The attributes get the placement of the space the reference stands in,
// without the reference's own transform, because their coordinates are already in that space.
OdDbBlockReferencePtr CollectAttributeTexts(OdDbEntity* entity, const std::shared_ptr<OdGeMatrix3d>& placement,
                                            const std::vector<OdDbObjectId>& layerIds, TTextMatches& matches) {
    OdDbBlockReferencePtr reference = OdDbBlockReference::cast(entity);
    if (!reference) {
        return reference;
    }
    for (OdDbObjectIteratorPtr it = reference->attributeIterator(); it && !it->done(); it->step()) {
        OdDbAttributePtr attribute = OdDbAttribute::cast(it->entity().get());
        if (!attribute || attribute->isInvisible()) {
            continue;
        }
        // A multi-line attribute shows its inner multi-line text, so both the string and the box
        // are taken from that when it exists.
        const OdDbMText* lines = attribute->mtextAttribute();
        TTextMatchPtr match = NewMatch(kTextKindAttribute, attribute->objectId(), -1,
                                       With(layerIds, reference->layerId()),
                                       lines ? MTextSearchText(lines->text().str()) : attribute->textString().str(),
                                       placement, nullptr);
        if (lines) {
            ReadTextBox(*lines, match->points);
        } else {
            ReadTextBox(*attribute, match->points);
        }
        Place(match->points, placement);
        matches.push_back(std::move(match));
    }
    return reference;
}

// Used for a dimension that has no block to walk: the dimension is exploded and its multi-line
// texts are taken from the parts. The parts are temporary, so each record carries the dimension's
// id and an index. The caller has already put the dimension's layer in the chain.
void CollectDimensionTexts(OdDbDimension* dimension, const std::shared_ptr<OdGeMatrix3d>& placement,
                           const std::vector<OdDbObjectId>& layerIds, TTextMatches& matches) {
    try {
        OdRxObjectPtrArray parts;
        dimension->explode(parts);
        int index = 0;
        for (const OdRxObjectPtr& part : parts) {
            OdDbMTextPtr mtext = OdDbMText::cast(part.get());
            if (!mtext) {
                continue;
            }
            // The index counts only the multi-line texts among the parts: with parts line, text,
            // line, text the two records get 0 and 1.
            TTextMatchPtr match = NewMatch(kTextKindDimensionMText, dimension->objectId(), index++, layerIds,
                                           mtext->text().str(), placement, nullptr);
            ReadTextBox(*mtext, match->points);
            Place(match->points, placement);
            matches.push_back(std::move(match));
        }
    } catch (...) {
        // A dimension that fails to explode is logged and passed over, and collecting goes on with
        // the next entity. Records added before the failure stay.
        LogCaughtError(L"Find text error");
    }
}

}  // namespace

// Has to be called from inside a catch block. The bare throw raises the current exception again to
// sort it by type, and with no exception in flight it would end the program.
void LogCaughtError(const wchar_t* step) {
    try {
        throw;
    } catch (const OdError& e) {
        LogDebugLine(L"%ls:%ls", step, e.description().c_str());
    } catch (...) {
        LogDebugLine(L"%ls: Unknown exception is caught...", step);
    }
}

// Works character by character, so the result is as long as the text and a position found in one
// is the same position in the other.
std::wstring FindTextUpper(const std::wstring& text) {
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        c = NpToUpperWide(c);
    }
    return upper;
}

// The line breaks of a multi-line attribute stay in this string, unlike the text collected for
// searching, which has passed through MTextSearchText.
std::wstring AttributeShownText(const OdDbAttribute& attribute) {
    if (const OdDbMText* lines = attribute.mtextAttribute()) {
        return lines->text().str();
    }
    return attribute.textString().str();
}

// The corners come in the kit's own order here; they are not rearranged as ReadTextBox does for
// the matches.
void AttributeShownBox(const OdDbAttribute& attribute, OdGePoint3dArray& corners) {
    if (const OdDbMText* lines = attribute.mtextAttribute()) {
        lines->getBoundingPoints(corners);
    } else {
        attribute.getBoundingPoints(corners);
    }
}

// Turns each line break into one space, so that a phrase running over two lines can be found.
// "A\r\nB" has four characters and becomes "A B" with three, so positions after a "\r\n" pair no
// longer agree with the plain text.
std::wstring MTextSearchText(const std::wstring& plain) {
    std::wstring out;
    out.reserve(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == L'\r' && i + 1 < plain.size() && plain[i + 1] == L'\n') {
            out += L' ';
            // Steps over the "\n" of the pair; otherwise it would add a second space.
            ++i;
        } else if (plain[i] == L'\n' || plain[i] == L'\r') {
            out += L' ';
        } else {
            out += plain[i];
        }
    }
    return out;
}

// Adds four corners to the points already there, so a caller that computes a match again has to
// clear them first, as GetHitBoundingPoints does. With a view the box is laid along the view's
// axes and its corners are turned back to world coordinates; without one it follows the world
// axes.
void AppendExtentsCorners(TTextTypeEntityInfo& match, const OdGeExtents3d& extents, OdGsView* view) {
    match.pointsReady = 1;
    OdGePoint3d lo = extents.minPoint();
    OdGePoint3d hi = extents.maxPoint();
    OdGeMatrix3d toWorld;
    if (view) {
        const OdGeMatrix3d toEye = view->viewingMatrix();
        toWorld = toEye.inverse();
        OdGePoint3d a = lo, b = hi;
        a.transformBy(toEye);
        b.transformBy(toEye);
        // After the turn into view coordinates either corner may have the smaller value on an
        // axis, so minimum and maximum are sorted out again one axis at a time.
        lo = OdGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        hi = OdGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    }
    // Same order as the text boxes: upper left, upper right, lower left, lower right. A box from
    // (0,0,0) to (4,2,0) gives (0,2,0), (4,2,0), (0,0,0), (4,0,0).
    OdGePoint3d corners[4] = {OdGePoint3d(lo.x, hi.y, lo.z), hi, lo, OdGePoint3d(hi.x, lo.y, lo.z)};
    for (OdGePoint3d& p : corners) {
        if (view) {
            p.transformBy(toWorld);
        }
        match.points.push_back(p);
    }
}

// Returns the match's own array, computing it first if it was marked stale. The entity is opened
// and its box read as when it was collected, and the stored placement is applied afterwards. An
// entity that no longer has the expected class raises an error. The reference stays good only as
// long as the match lives.
OdGePoint3dArray& GetHitBoundingPoints(const TTextMatchPtr& match, OdGsView* view) {
    if (match->pointsReady == 1 || !match->baseInfo) {
        return match->points;
    }
    const TTextTypeEntityBaseInfo& base = *match->baseInfo;
    OdDbObjectPtr object = base.objectId.safeOpenObject(OdDb::kForRead);
    switch (base.kind) {
        case kTextKindText:
        case kTextKindAttribute: {
            OdDbTextPtr text = OdDbText::cast(object.get());
            if (!text) {
                throw OdError_NotThatKindOfClass();
            }
            match->pointsReady = 1;
            match->points.clear();
            // The bare pointer stays usable because object keeps holding the same entity. It is
            // null for a plain text, which then goes to the single-line branch.
            const OdDbAttribute* attribute = OdDbAttribute::cast(object.get()).get();
            if (const OdDbMText* lines = attribute ? attribute->mtextAttribute() : nullptr) {
                ReadTextBox(*lines, match->points);
            } else {
                ReadTextBox(*text, match->points);
            }
            break;
        }
        case kTextKindMText: {
            OdDbMTextPtr mtext = OdDbMText::cast(object.get());
            if (!mtext) {
                throw OdError_NotThatKindOfClass();
            }
            match->pointsReady = 1;
            match->points.clear();
            ReadTextBox(*mtext, match->points);
            break;
        }
        case kTextKindArcAlignedText:
        case kTextKindRText: {
            OdDbEntityPtr entity = OdDbEntity::cast(object.get());
            if (!entity) {
                throw OdError_NotThatKindOfClass();
            }
            match->points.clear();
            // This also sets pointsReady back to 1, which the other cases do themselves.
            AppendEntityExtentsCorners(*match, *entity, view);
            break;
        }
        default:
            // Other kinds, such as texts exploded from a dimension, keep the points they have.
            // Returning here also skips Place, which would otherwise apply the placement to them a
            // second time.
            return match->points;
    }
    Place(match->points, match->placement);
    return match->points;
}

namespace {

// Notes the objects of the searched drawing that change, so that their collected texts are read again.
class CFindTextDbReactor : public OdDbDatabaseReactor {
public:
    explicit CFindTextDbReactor(CFindTextSearch* search) : m_search(search) {}
    // Only the id is noted while the object is being changed; the text is read at the next search.
    // An object changed many times is therefore read just once for it.
    void objectModified(const OdDbDatabase*, const OdDbObject* object) override {
        if (m_search && object) {
            m_search->NoteChanged(object->objectId());
        }
    }
    // A plain back pointer that owns nothing. The search sets it to null in its destructor, and
    // objectModified tests it before each use.
    CFindTextSearch* m_search;
};

}  // namespace

CFindTextSearch::CFindTextSearch() = default;

CFindTextSearch::~CFindTextSearch() {
    if (m_database && m_reactor) {
        // The back pointer is cleared before the reactor is removed, so a notice that still
        // reaches the reactor does not touch a destroyed search.
        static_cast<CFindTextDbReactor*>(m_reactor.get())->m_search = nullptr;
        m_database->removeReactor(static_cast<CFindTextDbReactor*>(m_reactor.get()));
    }
}

bool CFindTextSearch::ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText,
                                     const std::wstring& replacement, bool matchCase, bool refreshOnly,
                                     OdDbEntityPtr& entity, bool wholeText) {
    // The leading :: picks the free function. Without it the name would find this member again,
    // and the call would never end.
    return ::ReplaceInMatch(match, findText, replacement, matchCase, refreshOnly, entity, wholeText);
}

// Brings collected records up to date with the changes noted since the last search. Records stay
// in place in the block cache and only their text is replaced, so viewport copies that share the
// base info see the new text too.
void CFindTextSearch::RefreshChangedTexts() {
    if (m_changed.empty()) {
        return;
    }
    std::vector<OdDbObjectId> changed;
    // Swapping empties the member list at once, so a change noted while the texts are being read
    // is kept for the next search and does not disturb this loop.
    changed.swap(m_changed);
    // The same id may have been noted several times, and the binary search below needs sorted
    // order: 7, 3, 7 becomes 3, 7.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    auto isChanged = [&changed](const OdDbObjectId& id) {
        return std::binary_search(changed.begin(), changed.end(), id);
    };
    for (const auto& [blockId, infos] : m_blockCache) {
        for (const TTextMatchPtr& match : infos->infos) {
            TTextTypeEntityBaseInfo& b = *match->baseInfo;
            // The id of such a record names the dimension, not the text, so there is no text
            // entity to read from.
            if (b.kind == kTextKindDimensionMText || !isChanged(b.objectId)) {
                continue;
            }
            try {
                OdDbObjectPtr object = b.objectId.openObject(OdDb::kForRead);
                const OdDbAttribute* attribute = OdDbAttribute::cast(object.get()).get();
                if (OdDbMTextPtr mtext = OdDbMText::cast(object.get())) {
                    b.text = MTextSearchText(mtext->text().str());
                } else if (const OdDbMText* lines = attribute ? attribute->mtextAttribute() : nullptr) {
                    b.text = MTextSearchText(lines->text().str());
                } else if (OdDbTextPtr text = OdDbText::cast(object.get())) {
                    b.text = text->textString().str();
                } else if (OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::cast(object.get())) {
                    b.text = arc->textString().str();
                } else if (RTextPtr remote = RText::cast(object.get())) {
                    b.text = remote->contents().str();
                } else {
                    continue;
                }
                // The upper-case form was made from the old text, so it is dropped and Upper makes
                // it again when needed. The box may have changed with the text, so the points are
                // marked stale as well.
                b.upperText.reset();
                match->pointsReady = 0;
            } catch (...) {
                // An entity that cannot be opened or read is logged, and the other changed texts
                // are still refreshed.
                LogCaughtError(L"Find text error");
            }
        }
    }
}

// Moves the search to another drawing; a null database leaves it without one, and SearchText then
// returns at once.
void CFindTextSearch::Attach(OdDbDatabasePtr database, std::function<OdGsView*()> activeView,
                             std::shared_ptr<CCadLayerCacheMge> layerCache) {
    if (m_database && m_reactor) {
        // The old reactor has to be taken off before m_database is overwritten, since it is
        // registered with the old drawing.
        m_database->removeReactor(static_cast<CFindTextDbReactor*>(m_reactor.get()));
    }
    m_reactor = nullptr;
    m_database = std::move(database);
    if (m_database) {
        auto* reactor = new CFindTextDbReactor(this);
        // m_reactor holds the reactor while the database gets the bare pointer, which is the same
        // pointer later passed to removeReactor.
        m_reactor = OdSmartPtr<OdRxObject>(reactor);
        m_database->addReactor(reactor);
    }
    m_activeView = std::move(activeView);
    m_layerCache = std::move(layerCache);
}

// Adds the hits to matches and does not clear it first. An empty search string returns early,
// because a search for it would find it in every text.
void CFindTextSearch::SearchText(const std::wstring& text, bool wholeText, bool matchCase, TTextMatches& matches) {
    if (!m_database || text.empty()) {
        return;
    }
    // With TILEMODE on the model space is searched, otherwise the paper space.
    const OdDbObjectId block = m_database->getTILEMODE() ? m_database->getModelSpaceId() : m_database->getPaperSpaceId();
    // This has to come before the matchers, which compare the stored strings and do not open the
    // entities.
    RefreshChangedTexts();
    std::shared_ptr<TTextTypeEntityInfos> infos = GetBlockTextInfos(block, ActiveView());
    if (!infos) {
        return;
    }
    // Each search gets a new number, so stamps left on the base infos by earlier searches stop
    // counting without being reset.
    const std::uint64_t stamp = ++m_searchCounter;
    if (wholeText && matchCase) {
        MatchWhole(stamp, text, *infos, matches);
    } else if (matchCase) {
        MatchContains(stamp, text, *infos, matches);
    } else if (wholeText) {
        MatchWholeNoCase(stamp, text, *infos, matches);
    } else {
        MatchContainsNoCase(stamp, text, *infos, matches);
    }
}

// The first call for a block walks it and stores the records; later calls return the same shared
// list. The id is checked on each call, so one that names no block raises an error even before the
// cache is asked.
std::shared_ptr<TTextTypeEntityInfos> CFindTextSearch::GetBlockTextInfos(const OdDbObjectId& blockId, OdGsView* view) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.safeOpenObject(OdDb::kForRead).get());
    if (!block) {
        throw OdError_NotThatKindOfClass();
    }
    auto cached = m_blockCache.find(blockId);
    if (cached != m_blockCache.end()) {
        return cached->second;
    }
    if (!m_database) {
        return nullptr;
    }
    auto infos = std::make_shared<TTextTypeEntityInfos>();
    infos->blockId = blockId;
    const bool model = blockId == m_database->getModelSpaceId();
    // Collecting a paper space comes back into this function for the model space as soon as a
    // viewport is met. The flag is saved and restored around the walk, so the inner one does not
    // make the sheet's second viewport look like its first.
    const bool seen = m_viewportSeen;
    m_viewportSeen = false;
    // Viewports are followed only when the block is not the model space. The model walk started by
    // a viewport therefore starts no further one, and the recursion ends there.
    CollectTexts(block.get(), nullptr, {}, view, infos->infos, !model);
    m_viewportSeen = seen;
    // Stored only after the walk is complete, so an error on the way leaves no half-filled list in
    // the cache.
    m_blockCache[blockId] = infos;
    return infos;
}

// Walks one block and calls itself for the blocks inside it. The placement maps this block's
// coordinates to those of the searched space, and layerIds holds the layers of the references and
// dimensions passed on the way in, outermost first. Invisible entities are skipped together with
// all they contain.
void CFindTextSearch::CollectTexts(OdDbBlockTableRecord* block, const std::shared_ptr<OdGeMatrix3d>& placement,
                                   std::vector<OdDbObjectId> layerIds, OdGsView* view, TTextMatches& matches,
                                   bool withViewports) {
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity(OdDb::kForRead);
        if (!entity || entity->visibility() == OdDb::kInvisible) {
            continue;
        }
        if (OdDbAttributeDefinition::cast(entity.get())) {
            continue;
        }
        if (CollectEntityText(entity.get(), placement, layerIds, view, matches)) {
            continue;
        }
        if (OdDbDimensionPtr dimension = OdDbDimension::cast(entity.get())) {
            const std::vector<OdDbObjectId> chain = With(layerIds, dimension->layerId());
            OdDbBlockTableRecordPtr dimBlock;
            if (!dimension->dimBlockId().isNull()) {
                dimBlock = OdDbBlockTableRecord::cast(dimension->dimBlockId().openObject(OdDb::kForRead).get());
            }
            if (dimBlock) {
                // Texts found in the dimension's block are entities of their own, so they get the
                // ordinary text kinds and can be read again later. Only the branch without a block
                // makes records of the dimension kind.
                CollectTexts(dimBlock.get(), Compose(placement, dimension->dimBlockTransform()), chain, view, matches,
                             false);
            } else {
                CollectDimensionTexts(dimension.get(), placement, chain, matches);
            }
            continue;
        }
        if (OdDbBlockReferencePtr reference = CollectAttributeTexts(entity.get(), placement, layerIds, matches)) {
            OdDbBlockTableRecordPtr inner =
                OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject(OdDb::kForRead).get());
            if (inner) {
                // For a reference placed by B inside one placed by A the placement is A * B: a
                // point goes through B first and through A after it.
                CollectTexts(inner.get(), Compose(placement, reference->blockTransform()),
                             With(layerIds, reference->layerId()), view, matches, false);
            }
            continue;
        }
        if (withViewports) {
            if (OdDbViewportPtr viewport = OdDbViewport::cast(entity.get())) {
                AddViewportMatches(viewport.get(), matches);
            }
        }
    }
}

// The viewport's own model-to-paper map stands for the chain of the views' matrices: it is what the
// viewport shows where, and it does not depend on whether a device has made the viewport's view yet.
void CFindTextSearch::AddViewportMatches(const OdDbViewport* viewport, TTextMatches& matches) {
    if (!m_database) {
        return;
    }
    OdDbLayoutPtr layout = OdDbLayout::cast(m_database->currentLayoutId().safeOpenObject(OdDb::kForRead).get());
    if (!layout) {
        throw OdError_NotThatKindOfClass();
    }
    // The layout's own sheet viewport shows no model texts. A layout read from DXF may carry no list
    // of its viewports: then, as the drawing shows it, the first viewport met or number 1 is the sheet's.
    const OdDbObjectIdArray& viewports = layout->getViewportArray();
    // The flag is read and then set before any return, so a viewport that is switched off still
    // counts as the first one met.
    const bool first = !m_viewportSeen;
    m_viewportSeen = true;
    const bool own = viewports.isEmpty() ? first || viewport->number() == 1 : viewports.first() == viewport->objectId();
    if (own || !viewport->isOn()) {
        return;
    }
    // The model texts are collected once and shared by the viewports of the sheet; each viewport
    // only adds its own placed copies.
    std::shared_ptr<TTextTypeEntityInfos> model = GetBlockTextInfos(m_database->getModelSpaceId(), nullptr);
    if (!model || model->infos.empty()) {
        return;
    }
    const OdGeMatrix3d m = viewport->modelToPaper();
    const OdGePoint3d c = viewport->centerPoint();
    const double hw = viewport->width() / 2, hh = viewport->height() / 2;
    std::shared_ptr<OdDbObjectIdArray> frozen;
    if (!viewport->frozenLayers().isEmpty()) {
        // One copy of the list serves all records of this viewport. When no layer is frozen the
        // pointer stays null and IsMatchHidden skips that test.
        frozen = std::make_shared<OdDbObjectIdArray>(viewport->frozenLayers());
    }
    for (const TTextMatchPtr& h : model->infos) {
        if (h->points.empty()) {
            continue;
        }
        if (h->pointsReady == 0) {
            // The window test below needs current points, so a record whose text has changed is
            // computed again first.
            GetHitBoundingPoints(h, nullptr);
        }
        for (const OdGePoint3d& p : h->points) {
            OdGePoint3d q = p;
            q.transformBy(m);
            // One point inside the window is enough to take the text. With centre (10,5), width 4
            // and height 2 the window runs from 8 to 12 in x and from 4 to 6 in y, edges included.
            if (q.x < c.x - hw || q.x > c.x + hw || q.y < c.y - hh || q.y > c.y + hh) {
                continue;
            }
            auto seen = std::make_shared<TTextTypeEntityInfo>();
            // The base info is shared, not copied, so a model text seen through several viewports
            // keeps one string and one upper-case form. Points, placement and frozen layers differ
            // by viewport and are set on the new record.
            seen->baseInfo = h->baseInfo;
            seen->points = h->points;
            Place(seen->points, std::make_shared<OdGeMatrix3d>(m));
            // A dimension's own text cannot be read again from its entity: its points stay as made.
            seen->pointsReady = h->baseInfo->kind == kTextKindDimensionMText ? 1 : 0;
            // The record's placement inside the model acts first and the viewport's map second, so
            // points read again from the entity land on the sheet.
            seen->placement = Compose(std::make_shared<OdGeMatrix3d>(m), h->placement ? *h->placement : OdGeMatrix3d::kIdentity);
            seen->frozenLayers = frozen;
            seen->visibility = -1;
            matches.push_back(std::move(seen));
            // Leaves the loop over the points, so a text with several corners in the window gives
            // one record for this viewport.
            break;
        }
    }
}

template <class Test>
void CFindTextSearch::RunMatcher(std::uint64_t stamp, const TTextTypeEntityInfos& infos, TTextMatches& matches,
                                 Test test) {
    for (const TTextMatchPtr& h : infos.infos) {
        TTextTypeEntityBaseInfo& b = *h->baseInfo;
        if (b.searchStamp == stamp) {
            matches.push_back(h);
            continue;
        }
        // The text is tested first, so layers are looked up only for records whose text fits.
        if (test(b) && !IsMatchHidden(*h)) {
            b.searchStamp = stamp;
            matches.push_back(h);
        }
    }
}

namespace {
// Made on first need and kept with the text, so later searches without case do not convert it
// again. RefreshChangedTexts drops it when the text changes.
const std::wstring& Upper(TTextTypeEntityBaseInfo& b) {
    if (!b.upperText) {
        b.upperText = std::make_shared<std::wstring>(FindTextUpper(b.text));
    }
    return *b.upperText;
}
}  // namespace

void CFindTextSearch::MatchContainsNoCase(std::uint64_t stamp, const std::wstring& text,
                                          const TTextTypeEntityInfos& infos, TTextMatches& matches) {
    // Both sides are compared in upper case, and the search string is converted once for the whole
    // run: "wall" becomes "WALL" and is found in "NORTH WALL".
    const std::wstring t = FindTextUpper(text);
    RunMatcher(stamp, infos, matches, [&t](TTextTypeEntityBaseInfo& b) { return Upper(b).find(t) != std::wstring::npos; });
}

void CFindTextSearch::MatchWholeNoCase(std::uint64_t stamp, const std::wstring& text,
                                       const TTextTypeEntityInfos& infos, TTextMatches& matches) {
    const std::wstring t = FindTextUpper(text);
    // The whole string has to agree, blanks included: "wall" fits "Wall" but not "Wall 2".
    RunMatcher(stamp, infos, matches, [&t](TTextTypeEntityBaseInfo& b) { return Upper(b) == t; });
}

void CFindTextSearch::MatchContains(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                                    TTextMatches& matches) {
    RunMatcher(stamp, infos, matches,
               [&text](TTextTypeEntityBaseInfo& b) { return b.text.find(text) != std::wstring::npos; });
}

void CFindTextSearch::MatchWhole(std::uint64_t stamp, const std::wstring& text, const TTextTypeEntityInfos& infos,
                                 TTextMatches& matches) {
    RunMatcher(stamp, infos, matches, [&text](TTextTypeEntityBaseInfo& b) { return b.text == text; });
}

// A layer counts as hidden when it is off or frozen. The answer is kept per layer as 1 or 0, so a
// layer shared by many texts is looked up once. The layer cache is asked when there is one,
// otherwise the layer record is opened; an id that gives no layer record counts as shown.
bool CFindTextSearch::IsLayerHidden(const OdDbObjectId& layerId) {
    auto found = m_hiddenLayers.find(layerId);
    if (found != m_hiddenLayers.end()) {
        return found->second != 0;
    }
    bool hidden = false;
    if (m_layerCache) {
        hidden = m_layerCache->IsLayerOff(layerId) != 0 || m_layerCache->IsLayerFrozen(layerId) != 0;
    } else if (OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(layerId.openObject(OdDb::kForRead).get())) {
        hidden = layer->isOff() || layer->isFrozen();
    }
    m_hiddenLayers[layerId] = hidden ? 1 : 0;
    return hidden;
}

// Works out once whether the match is hidden and keeps the answer in visibility, 0 for hidden and
// 1 for shown. One hidden layer anywhere in the chain is enough: a text on a visible layer is
// hidden when the reference around it is on a layer that is off.
bool CFindTextSearch::IsMatchHidden(TTextTypeEntityInfo& match) {
    if (match.visibility != -1) {
        return match.visibility == 0;
    }
    const TTextTypeEntityBaseInfo& b = *match.baseInfo;
    // Layers frozen only in this viewport are tested on their own, because the layer's general
    // state, which IsLayerHidden answers for, does not tell of them.
    if (match.frozenLayers) {
        for (const OdDbObjectId& id : b.layerIds) {
            if (match.frozenLayers->contains(id)) {
                match.visibility = 0;
                return true;
            }
        }
    }
    match.visibility = 1;
    for (const OdDbObjectId& id : b.layerIds) {
        if (IsLayerHidden(id)) {
            match.visibility = 0;
            return true;
        }
    }
    return false;
}
