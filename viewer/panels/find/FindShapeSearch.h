// The shape search of the find-shape window: every reference of the picked reference's block
// definition, wherever it is owned (any layout, inside other definitions), as one result each with the
// corners of its box aligned to the view's screen axes at search time. Plain code over the kit's
// entities; the window keeps the results and steps through them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3dArray.h"

class CCadLayerCacheMge;
class OdDbBlockReference;

// One found reference: its box's corners in world coordinates (z = 0) in the order upper left, upper
// right, lower left, lower right as the view showed them; empty when the kit gave the reference no
// extents.
struct TFShapeResultData {
    OdGePoint3dArray corners;
    std::vector<OdDbObjectId> ids;
};
using TFShapeResultPtr = std::shared_ptr<TFShapeResultData>;
using TFShapeResults = std::vector<TFShapeResultPtr>;

// What a search found: the block's name (empty without a usable pick) and the results, the picked
// reference first.
struct TShapeSearchOutcome {
    std::wstring blockName;
    TFShapeResults results;
};

// Appends the four corners of the entity's box in eye coordinates (w: world to eye, e: eye to world);
// nothing when the kit can compute no extents for it.
void AppendEntityCorners(const OdDbEntity* entity, const OdGeMatrix3d& w, const OdGeMatrix3d& e,
                         OdGePoint3dArray& corners);
// The same for the common box of several entities.
void AppendViewAlignedCorners(const std::vector<const OdDbEntity*>& entities, const OdGeMatrix3d& w,
                              const OdGeMatrix3d& e, OdGePoint3dArray& corners);
// The other direct references of the picked one's block that are shown: not invisible and, with a layer
// cache, not on "Defpoints" nor on a layer that is off, frozen or unknown to the cache.
void CollectBlockReferences(const OdDbBlockReference* picked, const OdGeMatrix3d& w, const OdGeMatrix3d& e,
                            const std::shared_ptr<CCadLayerCacheMge>& layers, TFShapeResults& out);
// The whole search for the picked ids: results only for exactly one picked block reference.
TShapeSearchOutcome RunShapeSearchOver(const std::vector<OdDbObjectId>& picked, const OdGeMatrix3d& w,
                                       const std::shared_ptr<CCadLayerCacheMge>& layers);

// "%0.2f %0.2f" of each result's upper-left corner; " " for a result without corners.
std::vector<std::wstring> BuildShapeResultLabels(const TFShapeResults& results);
// Whether one of the result's corners lies in the region (world), compared in eye coordinates of w,
// edges included. A result without corners is never inside.
bool ShapeResultInRegion(const TFShapeResultData& result, const OdGeMatrix3d& w, const OdGeExtents3d& region);
// The current index after shown result i of count (before the removal) went: it moves down with the
// results behind it; outside the rest it becomes the last one; -1 when none is left.
int CurrentIndexAfterDelete(int current, int removed, int countBefore);

// The next generated shape name of the program run: "图形1", "图形2", ...
std::wstring NextGeneratedShapeName();
