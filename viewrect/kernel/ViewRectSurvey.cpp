// The survey of frame recognition: one walk of the active layout down through every block reference,
// gathering the extents of what can be a frame's content and the axis-aligned chains of lines and
// polylines, both in view coordinates and per block occurrence.
#include <chrono>
#include <cmath>

#include "kithost/CadLayerCacheMge.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/runtime/OdError.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

// Opened for reading as the class asked; an object of another class is the kit's error.
template <class T>
OdSmartPtr<T> openAs(const OdDbObjectId& id) {
    // Two different failures: an id that opens to nothing gives a null pointer, which the callers
    // test for, while an object of the wrong class throws OdError.
    OdDbObjectPtr obj = id.openObject();
    if (!obj)
        return OdSmartPtr<T>();
    OdSmartPtr<T> typed = T::cast(obj.get());
    if (!typed)
        throw OdError(eNotThatKindOfClass);
    return typed;
}

}  // namespace

// The tolerance is a distance between the two ends, not an angle. With a tolerance of 0.1, a
// segment from (0, 0) to (100, 0.05) counts as horizontal, and one shorter than 0.1 passes
// whatever its direction. The z values are not looked at.
bool CViewRectDiscernKernel::IsAxisAlignedSegment(const OdGeLineSeg3d& s) const {
    if (std::fabs(s.startPoint().x - s.endPoint().x) <= m_tolerance)
        return true;
    return std::fabs(s.startPoint().y - s.endPoint().y) <= m_tolerance;
}

// Joins the decimal handles of the block references from the outermost inwards: handles 0x2A and
// 0x2B give "42->43". An empty path gives the empty key, which stands for the layout itself.
std::wstring CViewRectDiscernKernel::BuildBtrPathKey(const std::vector<OdDbObjectId>& path) {
    std::wstring key;
    for (std::size_t i = 0; i < path.size(); ++i) {
        key += std::to_wstring(std::int64_t(path[i].getHandle().value()));
        if (i + 1 < path.size())
            key += L"->";
    }
    return key;
}

bool CViewRectDiscernKernel::SkipLayer(const OdDbObjectId& layerId) const {
    // The null test comes first so that a drawing without this layer does not match an entity
    // whose layer id is null.
    if (!m_defpoints.isNull() && layerId == m_defpoints)
        return true;
    // A layer the cache does not know counts as off.
    return m_layerCache->IsLayerOff(layerId) || m_layerCache->IsLayerFrozen(layerId);
}

// Returns null when there is no database, layout or view, or when the cancel flag is set before
// the walk. A cancel raised later returns the record as far as it has been filled, so a non-null
// result alone does not mean a complete survey.
std::shared_ptr<TDGlobalViewRect> CViewRectDiscernKernel::BuildGlobalViewRect(const std::atomic<int>* cancel) {
    if (!m_database)
        return nullptr;
    OdDbBlockTableRecordPtr layoutBlock = openAs<OdDbBlockTableRecord>(m_database->getActiveLayoutBTRId());
    if (!layoutBlock)
        return nullptr;
    OdDbLayoutPtr layout = openAs<OdDbLayout>(layoutBlock->getLayoutId());
    if (!layout)
        return nullptr;
    // The view: a paper layout's overall viewport, else the drawing's active viewport record.
    OdDbObjectId skipViewport;
    double twist = 0;
    bool haveView = false;
    if (!layout->getViewportArray().empty()) {
        // The first viewport of the array is taken as the overall one. Its id is kept beyond
        // reading the twist, because the walk must leave that viewport out of the content.
        skipViewport = layout->getViewportArray().front();
        if (OdDbViewportPtr vp = OdDbViewport::cast(skipViewport.openObject())) {
            twist = vp->twistAngle();
            haveView = true;
        }
    }
    if (!haveView) {
        OdDbSymbolTablePtr table = openAs<OdDbSymbolTable>(m_database->getViewportTableId());
        if (table) {
            if (OdDbViewportTableRecordPtr active =
                    OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject())) {
                twist = active->viewTwist();
                haveView = true;
            }
        }
    }
    if (!haveView || (cancel && cancel->load()))
        return nullptr;
    auto global = std::make_shared<TDGlobalViewRect>();
    // Plan views only: the view's up direction is the world's Y axis turned by its twist.
    const OdGeVector3d up(-std::sin(twist), std::cos(twist), 0);
    // Both components have to be tested: a twist of 180 degrees gives up = (0, -1), whose x alone
    // looks untwisted. When the test fails both matrices stay null, and null means "no transform"
    // in the walk below.
    if (std::fabs(up.x) > 1e-10 || std::fabs(up.y - 1) > 1e-10) {
        // The view is turned back by its twist: at 90 degrees up is (-1, 0), and a rotation by -90
        // degrees brings it to (0, 1).
        global->worldToView = std::make_shared<OdGeMatrix3d>(OdGeMatrix3d::rotation(-twist, OdGeVector3d::kZAxis));
        global->viewToWorld = std::make_shared<OdGeMatrix3d>(OdGeMatrix3d::rotation(twist, OdGeVector3d::kZAxis));
    }
    // The list starts with the layout's own record, under the empty key. The walk writes into
    // chains.back(), so the list must never be empty when it is called.
    std::vector<TPolylineInfoForBTRPtr> chains{std::make_shared<TPolylineInfoForBTR>()};
    std::vector<OdDbObjectId> path;
    const auto start = std::chrono::steady_clock::now();
    CollectEntityExtents(layoutBlock.get(), path, global->worldToView, skipViewport, chains, global->btrExtents, cancel);
    m_times.survey += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cancel && cancel->load())
        return global;
    DiscernViewRectFromPolyline(chains, global->viewRects, cancel);
    // The removal works from the frames just found, so with none there is nothing to take out of
    // the extents.
    if (global->viewRects.empty() || (cancel && cancel->load()))
        return global;
    const auto removal = std::chrono::steady_clock::now();
    RemoveFrameEntityExtents(global->viewRects, global->btrExtents, cancel);
    m_times.validation += std::chrono::duration<double>(std::chrono::steady_clock::now() - removal).count();
    return global;
}

// One call handles one block occurrence and calls itself for each reference inside it. The caller
// must have appended that occurrence's chain record and pushed its reference on the path
// beforehand; both the key and the target record are taken from there.
void CViewRectDiscernKernel::CollectEntityExtents(const OdDbBlockTableRecord* block, std::vector<OdDbObjectId>& path,
                                                  const std::shared_ptr<OdGeMatrix3d>& transform,
                                                  const OdDbObjectId& skipViewport,
                                                  std::vector<TPolylineInfoForBTRPtr>& chains,
                                                  TBtrExtentsMap& btrExtents, const std::atomic<int>* cancel) {
    OdDbObjectIteratorPtr it = block->newIterator();
    if (!it)
        return;
    const std::wstring key = BuildBtrPathKey(path);
    TEntityExtentsForBTRPtr& r = btrExtents[key];
    if (!r) {
        r = std::make_shared<TEntityExtentsForBTR>();
        r->btrKey = key;
    }
    const TEntityExtentsForBTRPtr rec = r;
    // Held by its own pointer because the recursion appends to the list: after the first nested
    // block, chains.back() belongs to another occurrence, and later lines of this block would land
    // there.
    const TPolylineInfoForBTRPtr chainRec = chains.back();
    for (; !it->done(); it->step()) {
        // After a cancel the iterator is only stepped to its end, without opening further
        // entities.
        if (cancel && cancel->load())
            continue;
        OdDbEntityPtr e = it->entity();
        if (!e || e->visibility() == OdDb::kInvisible || OdDbAttributeDefinition::cast(e.get()))
            continue;
        const OdDbObjectId layerId = e->layerId();
        // This comes before the branch for block references, so a reference on a hidden layer
        // drops everything inside it. Entities within a visible block are judged, and filed, by
        // their own layer.
        if (SkipLayer(layerId))
            continue;
        if (OdDbLinePtr line = OdDbLine::cast(e.get())) {
            if (TEntityExtentsPtr ext = CreateEntityExtents(e.get(), 0, transform))
                AddEntityExtents(ext, layerId, *rec);
            OdGeLineSeg3d seg(line->startPoint(), line->endPoint());
            if (transform)
                seg.transformBy(*transform);
            // Tested after the transform, since frames are sought along the view's axes: in a view
            // twisted by 30 degrees, a line at 30 degrees in the world is a horizontal one. A
            // slanting line still counts as content through the extents added above.
            if (IsAxisAlignedSegment(seg)) {
                auto chain = std::make_shared<TPolylineInfo>();
                chain->entityId = e->objectId();
                chain->layerId = layerId;
                chain->segments = {seg};
                chain->startPoint = seg.startPoint();
                chain->endPoint = seg.endPoint();
                AddPolylineInfo(*chainRec, chain);
            }
        } else if (OdDbPolylinePtr pl = OdDbPolyline::cast(e.get())) {
            // Such a polyline gives neither content nor a chain: one of 40 vertices is still
            // taken, one of 41 is passed over completely.
            if (pl->numVerts() == 0 || pl->numVerts() > 40)
                continue;
            if (TEntityExtentsPtr ext = CreateEntityExtents(e.get(), 0, transform))
                AddEntityExtents(ext, layerId, *rec);
            AddPolylineChain(e.get(), transform, *chainRec);
        } else if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(e.get())) {
            OdDbBlockTableRecordPtr inner = openAs<OdDbBlockTableRecord>(ref->blockTableRecord());
            if (!inner)
                continue;
            // The reference goes on the path before the key is built, so that this chain record
            // and the extents record made in the nested call get the same key. The pop after the
            // call restores the path for the next sibling.
            path.push_back(e->objectId());
            auto grown = std::make_shared<TPolylineInfoForBTR>();
            grown->btrKey = BuildBtrPathKey(path);
            chains.push_back(grown);
            const OdGeMatrix3d blockXform = ref->blockTransform();
            // The block's own transform acts first, then the outer one: with an insert at (10, 0)
            // inside a block inserted at (500, 0), the inner origin lands at (510, 0).
            auto innerTransform = std::make_shared<OdGeMatrix3d>(transform ? *transform * blockXform : blockXform);
            CollectEntityExtents(inner.get(), path, innerTransform, skipViewport, chains, btrExtents, cancel);
            path.pop_back();
        } else {
            if (OdDbViewport::cast(e.get()) && e->objectId() == skipViewport)
                continue;
            const int isText = (OdDbMText::cast(e.get()) || OdDbText::cast(e.get())) ? 1 : 0;
            if (TEntityExtentsPtr ext = CreateEntityExtents(e.get(), isText, transform))
                AddEntityExtents(ext, layerId, *rec);
        }
    }
}

// All or nothing: an arc, a gap or a slanting side returns before anything is added, and the
// polyline then remains only as content. The cast is unchecked, because the caller has already
// established that the entity is a polyline.
void CViewRectDiscernKernel::AddPolylineChain(const OdDbEntity* entity, const std::shared_ptr<OdGeMatrix3d>& transform,
                                              TPolylineInfoForBTR& btr) const {
    const OdDbPolyline* pl = static_cast<const OdDbPolyline*>(entity);
    std::vector<OdGeLineSeg3d> segments;
    for (unsigned v = 0; v < pl->numVerts(); ++v) {
        const OdDbPolyline::SegType type = pl->segType(v);
        // The last vertex of an open polyline starts no segment: it is passed over like a point.
        if (type == OdDbPolyline::kCoincident || type == OdDbPolyline::kPoint || type == OdDbPolyline::kEmpty)
            continue;
        if (type != OdDbPolyline::kLine)
            return;  // an arc (or anything else) makes no chain
        OdGeLineSeg3d seg;
        if (pl->getLineSegAt(v, seg) != eOk)
            return;
        if (transform)
            seg.transformBy(*transform);
        if (!segments.empty() && !Equal(seg.startPoint(), segments.back().endPoint()))
            return;
        if (!IsAxisAlignedSegment(seg))
            return;
        segments.push_back(seg);
    }
    if (segments.empty())
        return;
    // A closing side can be left out above when the last vertex coincides with the first, so the
    // last side may end a hair off. Setting its end to the first point makes the chain's two ends
    // exactly equal.
    if (pl->isClosed() && segments.size() >= 3) {
        segments.back().set(segments.back().startPoint(), segments.front().startPoint());
    } else if (segments.size() >= 4 && !Equal(segments.front().startPoint(), segments.back().endPoint())) {
        // A last segment that points at the first vertex and covers more than 80 % of the way to it is
        // stretched to it: the border drawn open by a hand that stopped short.
        const OdGePoint3d ls = segments.back().startPoint();
        OdGeVector3d a = segments.back().endPoint() - ls, b = segments.front().startPoint() - ls;
        double la = a.length(), lb = b.length();
        if (la <= 1e-300)
            la = 0;
        else
            a /= la;
        if (lb <= 1e-300)
            lb = 0;
        else
            b /= lb;
        const bool same = std::fabs(a.x - b.x) <= 1e-10 && std::fabs(a.y - b.y) <= 1e-10 && std::fabs(a.z - b.z) <= 1e-10;
        // With a last side starting at (0, 50) and a first vertex at (0, 0), an end at (0, 5)
        // gives 45 > 40 and is stretched; an end at (0, 15) gives 35 and stays. An overshoot to
        // (0, -5) has la = 55 > lb = 50 and is left alone, and a side of no length fails as well.
        if (la <= lb && same && la > 0.8 * lb)
            segments.back().set(ls, segments.front().startPoint());
    }
    auto chain = std::make_shared<TPolylineInfo>();
    chain->entityId = entity->objectId();
    chain->layerId = entity->layerId();
    // The ends are read after any stretching and before the move below empties the vector.
    chain->startPoint = segments.front().startPoint();
    chain->endPoint = segments.back().endPoint();
    chain->segments = std::move(segments);
    AddPolylineInfo(btr, chain);
}

// Gives null when the kit has no extents for the entity; the callers then simply record nothing
// for it.
TEntityExtentsPtr CViewRectDiscernKernel::CreateEntityExtents(const OdDbEntity* entity, int isText,
                                                              const std::shared_ptr<OdGeMatrix3d>& transform) const {
    auto rec = std::make_shared<TEntityExtents>();
    rec->entityId = entity->objectId();
    rec->isText = isText;
    OdGeExtents3d ext;
    // Contents of blocks take this path in an untwisted view too, since the walk always passes a
    // matrix down into a block.
    if (transform) {
        // A twisted view: the extents of a turned copy, as the view sees the entity.
        OdDbEntityPtr copy;
        bool done = false;
        try {
            done = entity->getTransformedCopy(*transform, copy) == eOk && copy && copy->getGeomExtents(ext) == eOk;
        } catch (const OdError&) {
            done = false;
        }
        if (!done) {
            if (entity->getGeomExtents(ext) != eOk)
                return nullptr;
            // The fallback turns the finished box instead of the entity, which can only be looser:
            // a diagonal line in a 10 by 10 box turned by 45 degrees is flat, but its turned box
            // spans about 14.1 both ways.
            ext.transformBy(*transform);
        }
    } else if (entity->getGeomExtents(ext) != eOk) {
        return nullptr;
    }
    rec->extents = ext;
    return rec;
}

void CViewRectDiscernKernel::AddEntityExtents(const TEntityExtentsPtr& extents, const OdDbObjectId& layerId,
                                              TEntityExtentsForBTR& btr) {
    std::shared_ptr<TEntityExtentsForLayer>& layer = btr.layers[layerId];
    if (!layer) {
        layer = std::make_shared<TEntityExtentsForLayer>();
        layer->layerId = layerId;
    }
    layer->entities.push_back(extents);
    // Overall extents are kept for block occurrences only; the layout's stay null, as its key is
    // empty.
    if (btr.btrKey.empty())
        return;
    if (!btr.extents) {
        btr.extents = std::make_shared<OdGeExtents3d>(extents->extents);
        return;
    }
    // The box grows in x and y only. Its z range remains that of the occurrence's first entity.
    const OdGePoint3d lo = btr.extents->minPoint(), hi = btr.extents->maxPoint();
    const OdGePoint3d qlo = extents->extents.minPoint(), qhi = extents->extents.maxPoint();
    *btr.extents = OdGeExtents3d(OdGePoint3d(std::min(lo.x, qlo.x), std::min(lo.y, qlo.y), lo.z),
                                 OdGePoint3d(std::max(hi.x, qhi.x), std::max(hi.y, qhi.y), hi.z));
}

// The index is the chain's position in this occurrence's list. The box covers the chains' two
// ends, not their inner corners: a closed border starting at (0, 0) adds that one point, however
// large it is.
void CViewRectDiscernKernel::AddPolylineInfo(TPolylineInfoForBTR& btr, const TPolylineInfoPtr& chain) {
    btr.polylines.push_back(chain);
    chain->index = int(btr.polylines.size()) - 1;
    const OdGePoint3d s = chain->startPoint, e = chain->endPoint;
    if (btr.polylines.size() == 1) {
        btr.extents = OdGeExtents3d(OdGePoint3d(std::min(s.x, e.x), std::min(s.y, e.y), 0),
                                    OdGePoint3d(std::max(s.x, e.x), std::max(s.y, e.y), 0));
        return;
    }
    const OdGePoint3d lo = btr.extents.minPoint(), hi = btr.extents.maxPoint();
    btr.extents = OdGeExtents3d(OdGePoint3d(std::min({lo.x, s.x, e.x}), std::min({lo.y, s.y, e.y}), 0),
                                OdGePoint3d(std::max({hi.x, s.x, e.x}), std::max({hi.y, s.y, e.y}), 0));
}
