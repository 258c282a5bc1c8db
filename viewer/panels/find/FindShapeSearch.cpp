/*
 * Finds the references of one picked block and reduces each to an id and four box corners.
 * RunShapeSearchOver puts the picked reference first and lets CollectBlockReferences append the
 * others that are shown. Boxes are measured in eye coordinates and their corners carried back to
 * world, so they line up with the screen of the view at search time. The remaining functions work
 * on finished results: row labels, the region test, the index after a removal and generated names.
 */
#include "viewer/panels/find/FindShapeSearch.h"

#include <algorithm>
#include <atomic>

#include "app/DebugLog.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/core/CString.h"
#include "viewer/panels/find/FindTextSearch.h"

namespace {

// The box of the entity in eye coordinates: of a transformed copy where the entity gives one (tight in
// a rotated view), else of its world box transformed.
bool EyeExtents(const OdDbEntity* entity, const OdGeMatrix3d& w, OdGeExtents3d& box) {
    // A copy is turned because a box cannot be turned without growing. Seen in a view turned by 45
    // degrees, a line from (0,0) to (10,10) measures 14.14 by 0 this way, while its turned world
    // box would measure 14.14 by 14.14.
    OdDbEntityPtr copy;
    try {
        copy = OdDbEntity::cast(entity->clone());
    } catch (...) {
        copy = nullptr;
    }
    if (copy && copy->transformBy(w) == eOk) {
        OdGeExtents3d e;
        if (copy->getGeomExtents(e) == eOk && e.isValidExtents()) {
            box = e;
            return true;
        }
    }
    OdGeExtents3d e;
    if (entity->getGeomExtents(e) != eOk || !e.isValidExtents()) {
        return false;
    }
    e.transformBy(w);
    box = e;
    return true;
}

bool IsShownLayer(const OdDbEntity* entity, const OdDbObjectId& defpoints,
                  const std::shared_ptr<CCadLayerCacheMge>& layers) {
    if (!layers) {
        return true;
    }
    const OdDbObjectId layer = entity->layerId();
    // A null id means the drawing has no such layer; without the test, an entity with a null layer
    // id would match it and be hidden.
    if (!defpoints.isNull() && layer == defpoints) {
        return false;
    }
    // A layer the cache does not hold counts as off.
    return !layers->IsLayerOff(layer) && !layers->IsLayerFrozen(layer);
}

OdDbObjectId DefpointsLayer(OdDbDatabase* db) {
    if (!db) {
        return OdDbObjectId();
    }
    // A table that cannot be opened gives a null id, which IsShownLayer reads as "no such layer".
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForRead).get());
    return table ? table->getAt(L"Defpoints") : OdDbObjectId();
}

// One counter for the program run, shared by all windows; being atomic, it gives no number twice
// even to callers on different threads.
std::atomic<std::int64_t>& NameCounter() {
    static std::atomic<std::int64_t> counter{0};
    return counter;
}

}  // namespace

void AppendViewAlignedCorners(const std::vector<const OdDbEntity*>& entities, const OdGeMatrix3d& w,
                              const OdGeMatrix3d& e, OdGePoint3dArray& corners) {
    OdGeExtents3d box;
    bool any = false;
    for (const OdDbEntity* entity : entities) {
        OdGeExtents3d one;
        if (entity && EyeExtents(entity, w, one)) {
            box.addExt(one);
            any = true;
        }
    }
    if (!any) {
        // Nothing the kit can measure: no corners, so the result is listed without a place.
        return;
    }
    // Corners are chosen while the box is still square to the screen, then carried to world. The
    // loop's order makes the result's order: an eye box from (0,0) to (4,2) yields (0,2), (4,2),
    // (0,0), (4,0) under an identity matrix.
    const OdGePoint3d lo = box.minPoint(), hi = box.maxPoint();
    OdGePoint3d p1(lo.x, lo.y, lo.z), p2(hi.x, lo.y, 0), p3(hi.x, hi.y, hi.z), p4(lo.x, hi.y, 0);
    for (OdGePoint3d* p : {&p4, &p3, &p1, &p2}) {
        p->transformBy(e);
        p->z = 0;
        corners.push_back(*p);
    }
}

void AppendEntityCorners(const OdDbEntity* entity, const OdGeMatrix3d& w, const OdGeMatrix3d& e,
                         OdGePoint3dArray& corners) {
    AppendViewAlignedCorners({entity}, w, e, corners);
}

void CollectBlockReferences(const OdDbBlockReference* picked, const OdGeMatrix3d& w, const OdGeMatrix3d& e,
                            const std::shared_ptr<CCadLayerCacheMge>& layers, TFShapeResults& out) {
    if (!picked) {
        return;
    }
    OdDbBlockTableRecordPtr block =
        OdDbBlockTableRecord::cast(picked->blockTableRecord().openObject(OdDb::kForRead).get());
    if (!block) {
        return;
    }
    OdDbObjectIdArray ids;
    // The first flag asks for direct references; one that shows up through the nesting of another
    // block is not listed separately.
    block->getBlockReferenceIds(ids, true, false);
    const OdDbObjectId defpoints = layers ? DefpointsLayer(picked->database()) : OdDbObjectId();
    const OdDbObjectId pickedId = picked->objectId();
    // The picked id is skipped because RunShapeSearchOver has already added it. Opening is guarded
    // per reference, so one that throws is logged and the others are still collected.
    for (const OdDbObjectId& id : ids) {
        OdDbBlockReferencePtr reference;
        try {
            reference = OdDbBlockReference::cast(id.openObject(OdDb::kForRead).get());
        } catch (...) {
            LogCaughtError(L"Find shape error");
            continue;
        }
        if (!reference || id == pickedId || reference->visibility() == OdDb::kInvisible ||
            !IsShownLayer(reference.get(), defpoints, layers)) {
            continue;
        }
        auto result = std::make_shared<TFShapeResultData>();
        AppendEntityCorners(reference.get(), w, e, result->corners);
        result->ids.push_back(id);
        out.push_back(result);
    }
}

TShapeSearchOutcome RunShapeSearchOver(const std::vector<OdDbObjectId>& picked, const OdGeMatrix3d& w,
                                       const std::shared_ptr<CCadLayerCacheMge>& layers) {
    TShapeSearchOutcome outcome;
    if (picked.size() != 1) {
        return outcome;
    }
    OdGeMatrix3d e;
    // A matrix without an inverse leaves the identity for the way back, so the references are
    // still found and counted.
    if (!w.inverse(e, 1e-12)) {
        e = OdGeMatrix3d();
    }
    try {
        OdDbBlockReferencePtr reference = OdDbBlockReference::cast(picked[0].openObject(OdDb::kForRead).get());
        if (!reference) {
            return outcome;
        }
        if (OdDbBlockTableRecordPtr block =
                OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject(OdDb::kForRead).get())) {
            outcome.blockName = std::wstring(block->getName().c_str());
        }
        // The picked reference counts whatever its layer and visibility.
        auto first = std::make_shared<TFShapeResultData>();
        AppendEntityCorners(reference.get(), w, e, first->corners);
        first->ids.push_back(picked[0]);
        outcome.results.push_back(first);
        // Runs after the picked reference was stored: if it throws, the outcome still carries the
        // name and the results gathered so far.
        CollectBlockReferences(reference.get(), w, e, layers, outcome.results);
    } catch (...) {
        LogCaughtError(L"Find shape error");
    }
    return outcome;
}

std::vector<std::wstring> BuildShapeResultLabels(const TFShapeResults& results) {
    std::vector<std::wstring> labels;
    labels.reserve(results.size());
    for (const TFShapeResultPtr& result : results) {
        if (!result || result->corners.empty()) {
            // The blank label keeps one label per result, so a row number stays a valid result
            // index.
            labels.emplace_back(L" ");
            continue;
        }
        CStringW text;
        text.Format(L"%0.2f %0.2f", result->corners[0].x, result->corners[0].y);
        labels.emplace_back(text.GetString());
    }
    return labels;
}

bool ShapeResultInRegion(const TFShapeResultData& result, const OdGeMatrix3d& w, const OdGeExtents3d& region) {
    // With a quarter turn that maps (x,y) to (-y,x), a region from (0,0) to (4,2) becomes (0,0)
    // and (-2,4), hence x from -2 to 0 and y from 0 to 4.
    OdGePoint3d lo = region.minPoint(), hi = region.maxPoint();
    lo.transformBy(w);
    hi.transformBy(w);
    // Ordered again after the transform: in a turned view the picked corners swap their axes.
    const double x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
    const double y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    for (const OdGePoint3d& corner : result.corners) {
        OdGePoint3d p = corner;
        p.transformBy(w);
        if (x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1) {
            return true;
        }
    }
    return false;
}

int CurrentIndexAfterDelete(int current, int removed, int countBefore) {
    const int count = countBefore - 1;
    if (count <= 0) {
        return -1;
    }
    // Removing row 1 of 5 moves current 2 to 1. Removing the current row 3 selects row 2 before
    // it. Removing current row 0 of 3 gives -1, which the next test turns into the new last row,
    // 1.
    if (current >= removed) {
        --current;
    }
    if (current < 0 || current >= count) {
        current = count - 1;
    }
    return current;
}

std::wstring NextGeneratedShapeName() {
    CStringW text;
    text.Format(L"图形%I64d", static_cast<long long>(++NameCounter()));
    return std::wstring(text.GetString());
}
