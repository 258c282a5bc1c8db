/*
 * Keeps the two corners and the visible rectangle of a window being drawn, and turns such a window
 * into a list of entity ids. The selection works in device pixels: both corners are projected, the
 * kit selects in the box they span, and the result is then filtered by validity or by layer.
 */
#include "view/tools/WindowPickContext.h"

#include <algorithm>
#include <cmath>

#include "app/DebugLog.h"

TWindowPickContext::TWindowPickContext(IQZSnapManagerPtr mgr, OdGsViewPtr helperView, OdGsModelPtr model,
                                       const OdGePoint3d& firstPoint)
    : snapManager(std::move(mgr)), firstCorner(firstPoint), movingCorner(firstPoint) {
    frame = odrxCreateObjectAs<CRectFrame>(L"CRectFrame");
    frame->Init(helperView, model, firstPoint);
}

TWindowPickContext::~TWindowPickContext() {
    // The frame may have been detached before the context ends, so that is checked first.
    if (frame && frame->IsAttached()) {
        frame->Detach();
    }
}

void TWindowPickContext::MoveTo(const OdGePoint3d& p) {
    movingCorner = p;
    frame->MoveCornerTo(p);
}

OdDbEntityPtr OpenEntityLogged(const OdDbObjectId& id, OdDb::OpenMode mode) {
    try {
        // An object that is not an entity also comes back as null, without a log line.
        return OdDbEntity::cast(id.openObject(mode).get());
    } catch (const OdError& e) {
        LogDebugLine(L"Open selected entity exception:%s", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Open selected entity exception: Unknown exception is caught...");
    }
    return OdDbEntityPtr();
}

std::vector<OdDbObjectId> SelectEntitiesInWindow(OdGsView* view, const OdGePoint3d& a, const OdGePoint3d& b,
                                                 bool crossing, const OdDbObjectIdArray* layers) {
    std::vector<OdDbObjectId> kept;
    if (!view) {
        return kept;
    }
    const OdGeMatrix3d toDevice = view->worldToDeviceMatrix();
    const OdGePoint3d da = toDevice * a;
    const OdGePoint3d db = toDevice * b;
    // The corners are sorted for each axis by itself, since the user may draw in either direction:
    // device points (120.6, 40) and (20.2, 300) give the box (20, 40) to (121, 300).
    const OdGsDCPoint box[2] = {
        OdGsDCPoint(int(std::lround(std::min(da.x, db.x))), int(std::lround(std::min(da.y, db.y)))),
        OdGsDCPoint(int(std::lround(std::max(da.x, db.x))), int(std::lround(std::max(da.y, db.y))))};
    OdDbObjectIdArray ids;
    try {
        ids = view->select(box, 2, crossing ? OdGsView::kCrossing : OdGsView::kWindow);
    } catch (const OdError& e) {
        LogDebugLine(L"Select entity exception:%s", e.description().c_str());
        // A failed selection reads as an empty window.
        return kept;
    }
    kept.reserve(ids.size());
    // A null list and an empty one both mean that no layer is filtered out.
    const bool filtered = layers && !layers->empty();
    for (const OdDbObjectId& id : ids) {
        // Without a layer filter nothing of the entity is read here: a large window's entities are
        // opened once, by whoever takes them.
        if (!filtered) {
            if (id.isValid() && !id.isErased()) {
                kept.push_back(id);
            }
            continue;
        }
        // The layer can be read only from the opened entity, which is released again at the end of
        // each pass.
        OdDbEntityPtr entity = OpenEntityLogged(id);
        if (entity && std::find(layers->begin(), layers->end(), entity->layerId()) != layers->end()) {
            kept.push_back(id);
        }
    }
    return kept;
}
