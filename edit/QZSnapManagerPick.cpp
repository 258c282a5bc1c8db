// The aperture pick of the snap manager: which one entity (or polyline segment) lies under a point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "app/DebugLog.h"
#include "edit/QZSnapManager.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/gi/GiDrawOrder.h"
#include "kit/gs/GsDevice.h"
#include "kit/render/GsLayoutHelper.h"
#include "view/CadViewWndBase.h"

namespace {

// A square of device pixels with inclusive edges, used as the pick window that shrinks and grows
// around the cursor.
struct TPickBox {
    long x0, y0, x1, y1;
    // Equal boxes cover each other. The growing search relies on this to stop once it is back at
    // the size of the last box that held several records.
    bool Covers(const TPickBox& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
};

// h is the half size, so the box is 2h pixels wide: h = 10 around (100, 50) gives 90..110 by
// 40..60.
TPickBox BoxAround(long cx, long cy, long h) {
    return TPickBox{cx - h, cy - h, cx + h, cy + h};
}

std::int64_t HandleOf(const OdDbEntity* entity) {
    return std::int64_t(entity->objectId().getHandle().value());
}

// The key tells records apart within one pick. A whole entity uses its decimal handle, such as
// "42"; a polyline segment adds its index later, as in "42_3".
std::string KeyOf(std::int64_t handle) {
    return std::to_string(handle);
}

// Gives an empty pointer for a null id and for an object that is not an entity, so callers test
// the result rather than the id.
OdDbEntityPtr OpenEntity(const OdDbObjectId& id) {
    if (id.isNull()) {
        return OdDbEntityPtr();
    }
    return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

// A null or empty list means no filter. The comparison uses the entity's own layer id, so for
// something inside a block the layer of the holding reference plays no part.
bool OnLayers(const OdDbEntity* entity, const OdDbObjectIdArray* layers) {
    if (!layers || layers->empty()) {
        return true;
    }
    const OdDbObjectId layer = entity->layerId();
    for (const OdDbObjectId& id : *layers) {
        if (id == layer) {
            return true;
        }
    }
    return false;
}

// Closed by flag, or by shape when the first and last vertices coincide. Fewer than two vertices
// count as open unless the flag is set.
bool IsClosedPolyline(const OdDbPolyline* pline) {
    if (pline->isClosed()) {
        return true;
    }
    const unsigned n = pline->numVerts();
    if (n < 2) {
        return false;
    }
    OdGePoint3d first, last;
    pline->getPointAt(0, first);
    pline->getPointAt(n - 1, last);
    return first.isEqualTo(last);
}

// Distance in the XY plane; z is ignored because the points are device pixels. Clamping t keeps
// the nearest point on the segment: p (5,4) against (0,0)-(2,0) gives t = 2.5, clamped to 1, and a
// distance of hypot(3,4) = 5. A segment of zero length measures to a.
double PlanarSegmentDistance(const OdGePoint3d& p, const OdGePoint3d& a, const OdGePoint3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

std::shared_ptr<CQZSMSnapEntry> CQZSnapManager::PickNewestEntity(
    const std::vector<std::shared_ptr<CQZSMSnapEntry>>& records) {
    // What the person sees on top is what the click means: of entities of one block the one drawn last
    // (the block's sort table decides), else the larger handle. A text picked inside a block counts as
    // its outermost container, the entity that block's drawing places.
    // The candidates are few; their ranks are looked up once per block, not by ordering the whole block.
    struct TPlace {
        // A null owner marks a record without a rank; such a record is compared by handle.
        OdDbObjectId owner;
        OdGiDrawRank rank;
    };
    std::vector<TPlace> places(records.size());
    std::unordered_map<OdDbObjectId, std::vector<std::size_t>> byOwner;
    // Parallel to records: the id of the entity that stands for each one in its block, null where
    // the record or its entity is empty.
    std::vector<OdDbObjectId> tops(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) {
            continue;
        }
        const OdDbEntityPtr& top = records[i]->containers.empty() ? records[i]->entity : records[i]->containers.front();
        if (top) {
            tops[i] = top->objectId();
            byOwner[top->ownerId()].push_back(i);
        }
    }
    for (const auto& [owner, at] : byOwner) {
        if (at.size() < 2) {
            continue;  // alone in its block: compared by handle with the others either way
        }
        // Found by one pick of the view's cache, they carry where they are drawn: the block (a million
        // entities, perhaps) need not be looked through.
        if (std::all_of(at.begin(), at.end(), [&](std::size_t i) { return records[i]->drawn != 0; })) {
            // Taken only when every record of the block carries a place. One with 0 sends the
            // whole group to the lookup below, because the two kinds of rank can't be compared
            // with each other.
            for (std::size_t i : at) {
                places[i] = TPlace{owner, OdGiDrawRank{true, 0, records[i]->drawn}};
            }
            continue;
        }
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(owner.openObject());
        std::vector<OdDbObjectId> ids;
        for (std::size_t i : at) {
            ids.push_back(tops[i]);
        }
        // The ranks come back in the order of ids, so ranks[k] belongs to the record at[k].
        const std::vector<OdGiDrawRank> ranks = odGiDrawRanks(block.get(), ids);
        for (std::size_t k = 0; k < at.size(); ++k) {
            // An entity that was not found keeps its null owner and so falls back to the handle
            // comparison.
            if (ranks[k].found) {
                places[at[k]] = TPlace{owner, ranks[k]};
            }
        }
    }
    std::shared_ptr<CQZSMSnapEntry> best;
    const TPlace* bestPlace = nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (!r) {
            continue;
        }
        const TPlace& place = places[i];
        bool above = !best;
        if (best) {
            // The same non-null owner on both sides means both were ranked within that block, the
            // only case where ranks are comparable. Otherwise the handle decides: 55 beats 40.
            // Both comparisons are strict, so the earlier record stays on a tie.
            const bool sameBlock = !place.owner.isNull() && place.owner == bestPlace->owner;
            above = sameBlock ? bestPlace->rank < place.rank : r->handle > best->handle;
        }
        if (above) {
            best = r;
            bestPlace = &place;
        }
    }
    return best;
}

// Copies the path without the text itself, keeping the path's order. The front is then the
// outermost container, which PickNewestEntity uses for the draw order. For a text placed directly
// in the space the list stays empty.
void CQZSnapManager::AddTextContainers(CQZSMSnapEntry& record, const OdGsPickPath& path, const OdDbEntity* text) {
    for (const OdDbObjectId& id : path.ids) {
        OdDbEntityPtr e = OpenEntity(id);
        if (e && e.get() != text && id != text->objectId()) {
            record.containers.push_back(e);
        }
    }
}

std::vector<OdGsPickPath> CQZSnapManager::PickPathsInBox(OdGsView* view, const OdGsDCPoint& lo,
                                                         const OdGsDCPoint& hi) {
    std::vector<OdGsPickPath> kept;
    auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_device.get());
    OdGsView* overall = paper ? paper->overallView() : nullptr;
    OdGsView* selectOn = view;
    // Stays null when the paper itself is picked, so the filter below then keeps only paths that
    // belong to no viewport.
    OdDbObjectId viewport;
    if (paper && view != overall) {
        // A viewport's own view draws nothing: the paper's view answers for what the viewport shows.
        OdGsClientViewInfo info;
        view->clientViewInfo(info);
        viewport = info.viewportObjectId;
        selectOn = overall;
    }
    // A paper layout without an overall view, or a null view, simply selects nothing.
    if (!selectOn) {
        return kept;
    }
    try {
        const OdGsDCPoint box[2] = {lo, hi};
        for (const OdGsPickPath& path : selectOn->selectPaths(box, 2, OdGsView::kCrossing)) {
            // The paper's own pick sees the paper only; what lies behind a viewport is searched there.
            if (paper && path.viewport != viewport) {
                continue;
            }
            // PickEntitiesInAperture opens each path's entity again and throws if that fails, so
            // paths that can't be opened are dropped here.
            if (!OpenEntity(path.entity())) {
                continue;
            }
            kept.push_back(path);
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Select entity exception:%s", e.description().c_str());
        // A selection that failed halfway counts as empty; a partial list could make the search
        // settle on the wrong entity.
        kept.clear();
    } catch (...) {
        LogDebugLine(L"Select entity exception:unknown");
        kept.clear();
    }
    return kept;
}

// Turns one path into at most one record. The order of the tests decides the kind when several
// mask bits fit: simple curves, closed polyline, polyline segment, texts, hatch, container, then
// top entity. A polyline with no segment near enough goes on to the later tests.
std::shared_ptr<CQZSMSnapEntry> CQZSnapManager::BuildPickedEntity(const TQZPickRequest& request,
                                                                  const OdDbEntityPtr& entity,
                                                                  const OdGsPickPath& path,
                                                                  const OdGeMatrix3d& matrix) {
    if (!entity || !OnLayers(entity.get(), request.layers)) {
        return nullptr;
    }
    // Left empty when there is nothing to apply. Otherwise the path's matrix acts first and the
    // caller's placement second.
    std::shared_ptr<OdGeMatrix3d> placement;
    if (request.transform || !matrix.isEqualTo(OdGeMatrix3d::kIdentity)) {
        placement = std::make_shared<OdGeMatrix3d>(request.transform ? *request.transform * matrix : matrix);
    }
    const std::uint64_t mask = request.mask;
    // The kind stored in a record is the mask bit that matched, and the handle is that of e, which
    // for containers is not the entity that was hit.
    auto make = [&](const OdDbEntityPtr& e, std::int32_t kind, std::shared_ptr<OdGeMatrix3d> where) {
        auto r = std::make_shared<CQZSMSnapEntry>();
        r->handle = HandleOf(e.get());
        r->key = KeyOf(r->handle);
        r->entity = e;
        r->kind = kind;
        r->transform = std::move(where);
        r->highlightMge = request.highlightMge;
        return r;
    };
    const struct {
        std::uint64_t bit;
        OdRxClass* cls;
    } simple[] = {{kPickLine, OdDbLine::desc()},
                  {kPickArc, OdDbArc::desc()},
                  {kPickCircle, OdDbCircle::desc()},
                  {kPickEllipse, OdDbEllipse::desc()}};
    for (const auto& s : simple) {
        if ((mask & s.bit) && entity->isKindOf(s.cls)) {
            return make(entity, std::int32_t(s.bit), placement);
        }
    }
    const OdDbPolyline* pline = OdDbPolyline::cast(entity.get()).get();
    if ((mask & kPickClosedPolyline) && pline && IsClosedPolyline(pline)) {
        return make(entity, std::int32_t(kPickClosedPolyline), placement);
    }
    if ((mask & (kPickPolylineLineSegment | kPickPolylineArcSegment)) && pline) {
        // Leaves out the caller's placement: the selection view maps its own world straight to the
        // device pixels in which the cursor is given.
        const OdGeMatrix3d toDevice = request.worldToDevice * matrix;
        const OdGeMatrix3d toWorld = placement ? *placement : OdGeMatrix3d::kIdentity;
        const unsigned n = pline->numVerts();
        // Starts at the aperture and shrinks to the nearest segment so far. The test is strict, so
        // a segment exactly at the aperture's distance is refused and the first of two equally
        // near ones wins.
        double best = request.tolerance;
        std::shared_ptr<CQZSMSnapEntry> found;
        for (unsigned i = 0; i < n; ++i) {
            // The closing segment exists only by the closed flag. A polyline whose ends merely
            // coincide has its n - 1 drawn segments; a flagged one with n = 4 also gets segment 3,
            // from vertex 3 back to 0.
            if (i + 1 == n && !pline->isClosed()) {
                break;
            }
            OdGePoint3d a, b;
            pline->getPointAt(i, a);
            pline->getPointAt((i + 1) % n, b);
            const double bulge = pline->getBulgeAt(i);
            // A bulge between coincident points describes no arc, so that segment is handled as a
            // line.
            const bool arc = bulge != 0 && !a.isEqualTo(b);
            if (arc ? !(mask & kPickPolylineArcSegment) : !(mask & kPickPolylineLineSegment)) {
                continue;
            }
            double d = 0;
            OdGeCircArc3d arcSeg;
            if (arc) {
                OdGe::ErrorCondition status = OdGe::kOk;
                arcSeg.setFromBulge(a, b, bulge, pline->normal(), status);
                // The distance is measured on a copy; arcSeg keeps the polyline's own coordinates
                // for the world transform below.
                OdGeCircArc3d dev = arcSeg;
                dev.transformBy(toDevice);
                OdGePoint3d p = request.cursorDevice;
                // Moves the cursor to the depth of the arc's centre, so that view depth does not
                // add to the pixel distance.
                p.z = dev.center().z;
                d = dev.distanceTo(p);
            } else {
                d = PlanarSegmentDistance(request.cursorDevice, toDevice * a, toDevice * b);
            }
            if (!(d < best)) {
                continue;
            }
            best = d;
            // No transform is passed, because the segment's geometry is stored already moved to
            // the world; applying one again would place it twice.
            found = make(entity, arc ? std::int32_t(kPickPolylineArcSegment) : std::int32_t(kPickPolylineLineSegment),
                         nullptr);
            char key[64];
            std::snprintf(key, sizeof key, "%lld_%u", static_cast<long long>(found->handle), i);
            found->key = key;
            if (arc) {
                arcSeg.transformBy(toWorld);
                found->arcSegment = arcSeg;
            } else {
                found->lineSegment.set(toWorld * a, toWorld * b);
            }
        }
        if (found) {
            return found;
        }
    }
    // An attribute is also a text by class, so it has to be tested before the plain text or it
    // would be reported as one.
    const struct {
        std::uint64_t bit;
        OdRxClass* cls;
    } texts[] = {{kPickAttribute, OdDbAttribute::desc()},
                 {kPickText, OdDbText::desc()},
                 {kPickMText, OdDbMText::desc()}};
    for (const auto& t : texts) {
        if ((mask & t.bit) && entity->isKindOf(t.cls)) {
            auto r = make(entity, std::int32_t(t.bit), placement);
            AddTextContainers(*r, path, entity.get());
            return r;
        }
    }
    if ((mask & kPickHatch) && entity->isKindOf(OdDbHatch::desc())) {
        return make(entity, std::int32_t(kPickHatch), placement);
    }
    // Walks the path from the outside in and takes the first entity of a listed class, so a line
    // within a block reference yields the reference.
    if (mask & kPickContainer) {
        OdRxClass* const containerClasses[] = {OdDbDimension::desc(), OdDbBlockReference::desc(), OdDbText::desc(),
                                               OdDbPolyline::desc(),  OdDbEllipse::desc(),        OdDbHatch::desc()};
        for (const OdDbObjectId& id : path.ids) {
            OdDbEntityPtr e = OpenEntity(id);
            if (!e) {
                continue;
            }
            for (OdRxClass* cls : containerClasses) {
                if (e->isKindOf(cls)) {
                    // The path's matrix belongs to the inner entity that was hit, not to its
                    // container, so only the caller's placement is passed on.
                    return make(e, std::int32_t(kPickContainer), request.transform);
                }
            }
        }
    }
    // The last resort: the outermost entity of the path that opens, whatever its class.
    if (mask & kPickTopEntity) {
        for (const OdDbObjectId& id : path.ids) {
            if (OdDbEntityPtr e = OpenEntity(id)) {
                return make(e, std::int32_t(kPickTopEntity), request.transform);
            }
        }
    }
    return nullptr;
}

// Starts with the full aperture and halves the box while several records are hit. When a box is
// empty it grows again pixel by pixel towards the last crowded one. A single hit ends the search
// at once; otherwise the draw order chooses. With an aperture of 10 the half sizes run 10, 5, 2,
// 1; if 5 is empty, 6, 7, 8 and 9 follow.
std::shared_ptr<CQZSMSnapEntry> CQZSnapManager::PickEntitiesInAperture(OdGsViewPtr apertureView,
                                                                       OdGsViewPtr selectionView,
                                                                       std::shared_ptr<OdGeMatrix3d> transform,
                                                                       const OdGePoint3d& point, std::uint64_t mask,
                                                                       const OdDbObjectIdArray* layers) {
    if (apertureView.isNull() || selectionView.isNull()) {
        return nullptr;
    }
    const OdGePoint3d device = apertureView->worldToDeviceMatrix() * point;
    const long a = ReadDrawingAperture(apertureView.get());
    const long cx = std::lround(device.x);
    const long cy = std::lround(device.y);
    TPickBox outer = BoxAround(cx, cy, a);
    TPickBox box = outer;
    long h = a;
    bool grown = false;

    // Built once for all rounds: the tolerance for polyline segments stays at the full aperture
    // while the pick box shrinks.
    TQZPickRequest request;
    request.mask = mask;
    request.tolerance = double(a);
    request.cursorDevice = device;
    request.worldToDevice = selectionView->worldToDeviceMatrix();
    request.transform = transform;
    request.layers = layers;
    request.highlightMge = m_viewWnd ? m_viewWnd->GetHighlightMge() : nullptr;
    // With placement T and a path transform T * M, the product with the inverse leaves M, the part
    // inside the model. BuildPickedEntity multiplies T back in for the record, so T must not be in
    // the matrix already.
    const OdGeMatrix3d undoPlacement = transform ? transform->inverse() : OdGeMatrix3d::kIdentity;
    const bool throughViewport = dynamic_cast<OdGsPaperLayoutHelper*>(m_device.get()) &&
                                 selectionView.get() != static_cast<OdGsPaperLayoutHelper*>(m_device.get())->overallView();

    // The records of the last box that held several, kept as the answer if growing back finds
    // nothing in between.
    std::vector<std::shared_ptr<CQZSMSnapEntry>> larger;
    for (;;) {
        std::vector<std::shared_ptr<CQZSMSnapEntry>> results;
        std::set<const OdDbEntity*> handled;
        std::set<std::string> keys;
        std::vector<OdDbEntityPtr> keepOpen;  // the handled set compares objects that must stay alive
        const std::vector<OdGsPickPath> paths =
            PickPathsInBox(selectionView.get(), OdGsDCPoint(int(box.x0), int(box.y0)),
                           OdGsDCPoint(int(box.x1), int(box.y1)));
        for (const OdGsPickPath& path : paths) {
            OdDbEntityPtr entity = OpenEntity(path.entity());
            if (!entity) {
                throw OdError_NotThatKindOfClass();
            }
            // An entity reached by a second path, as through two references to one block, counts
            // once, with the first path's matrix and containers.
            if (!handled.insert(entity.get()).second) {
                continue;
            }
            keepOpen.push_back(entity);
            // Through a viewport the kit's path already maps the model into the paper; the request's
            // placement is that map, so the path's own part is what remains of it.
            const OdGeMatrix3d matrix = throughViewport ? undoPlacement * path.transform : path.transform;
            std::shared_ptr<CQZSMSnapEntry> record = BuildPickedEntity(request, entity, path, matrix);
            // Different entities can give the same record: two lines of one block reference both
            // yield that reference as container. The key keeps it single, so it can count as a
            // lone hit.
            if (record && keys.insert(record->key).second) {
                // The path's drawing place is the record's when the path's top entity is the record's.
                const OdDbEntityPtr& top = record->containers.empty() ? record->entity : record->containers.front();
                if (top && !path.ids.empty() && top->objectId() == path.ids.front()) {
                    record->drawn = path.drawn;
                }
                results.push_back(record);
            }
        }
        const std::size_t n = results.size();
        if (n == 1) {
            return results.front();
        }
        if (n == 0) {
            // Nothing kept from a larger box means the full aperture itself was empty, so there is
            // no hit.
            if (larger.empty() || box.Covers(outer)) {
                return nullptr;
            }
            box = TPickBox{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
            // Back at the size of the crowded box, whose records are already known, so they are
            // not selected again.
            if (box.Covers(outer)) {
                return PickNewestEntity(larger);
            }
            grown = true;
            continue;
        }
        // A crowded box ends the search if it was reached by growing, since the smaller one was
        // empty, or if it is at most 2 pixels wide and can't usefully be halved.
        if (grown || std::labs(box.x1 - box.x0) <= 2) {
            return PickNewestEntity(results);
        }
        outer = box;
        larger = std::move(results);
        // Never falls below 1, and the width test above stops at that size, so the halving can't
        // loop forever.
        h = std::max(1L, h / 2);
        box = BoxAround(cx, cy, h);
    }
}

// The given view is tried first, so paper entities win over what a viewport shows beneath them.
// Only on a layout, and only if the caller asks, is the viewport under the point searched; the
// aperture is still measured in the given view.
std::shared_ptr<CQZSMSnapEntry> CQZSnapManager::PickEntityAtPoint(OdGsViewPtr view, const OdGePoint3d& point,
                                                                  std::uint64_t mask, std::int32_t searchViewports,
                                                                  const OdDbObjectIdArray* layers) {
    std::shared_ptr<CQZSMSnapEntry> result = PickEntitiesInAperture(view, view, nullptr, point, mask, layers);
    if (!result && !m_modelLayout && searchViewports) {
        std::shared_ptr<OdGeMatrix3d> transform;
        OdGsViewPtr viewport = FindViewportAtPoint(view, point, transform);
        if (viewport) {
            result = PickEntitiesInAperture(view, viewport, transform, point, mask, layers);
        }
    }
    return result;
}

// Returns the first visible view, other than the main one, whose screen rectangle holds the point.
// The transform is filled only together with a result and is empty on every miss.
OdGsViewPtr CQZSnapManager::FindViewportAtPoint(OdGsViewPtr mainView, const OdGePoint3d& point,
                                                std::shared_ptr<OdGeMatrix3d>& transform) {
    transform.reset();
    if (mainView.isNull()) {
        return OdGsViewPtr();
    }
    const OdGePoint3d d = mainView->worldToDeviceMatrix() * point;
    const OdGsDCPoint dc(int(std::lround(d.x)), int(std::lround(d.y)));
    std::vector<OdGsView*> candidates;
    if (auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_device.get())) {
        for (int i = 0; i < paper->numViewportViews(); ++i) {
            candidates.push_back(paper->viewportView(i));
        }
    } else {
        // A layout helper is replaced by the device beneath it, whose views are the ones to
        // search. Without a device the candidate list stays empty.
        OdGsDevice* device = dynamic_cast<OdGsDevice*>(m_device.get());
        if (auto* helper = dynamic_cast<OdGsLayoutHelper*>(m_device.get())) {
            device = helper->underlyingDevice();
        }
        for (int i = 0; device && i < device->numViews(); ++i) {
            candidates.push_back(device->viewAt(i));
        }
    }
    for (OdGsView* v : candidates) {
        if (!v || v == mainView.get() || !v->isVisible()) {
            continue;
        }
        const OdGsDCRect r = v->screenRect();
        // The lower edges belong to the rectangle and the upper ones do not, so two viewports that
        // share an edge at x = 100 don't both claim that pixel.
        if (dc.x >= r.m_min.x && dc.x < r.m_max.x && dc.y >= r.m_min.y && dc.y < r.m_max.y) {
            // Goes from the viewport's world to device pixels and from there back to the main
            // view's world, which places model geometry where it appears on the paper.
            transform = std::make_shared<OdGeMatrix3d>(mainView->worldToDeviceMatrix().inverse() *
                                                       v->worldToDeviceMatrix());
            return OdGsViewPtr(v);
        }
    }
    return OdGsViewPtr();
}
