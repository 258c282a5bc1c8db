#include "kit/render/GsLayoutHelper.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/db/DbViewportTableRecord.h"

namespace {

// The tiled viewports of model space: every "*Active" record, the current one first.
std::vector<OdDbViewportTableRecordPtr> activeViewports(OdDbDatabase* db) {
    std::vector<OdDbViewportTableRecordPtr> out;
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    if (!table)
        return out;
    for (const OdDbObjectId& id : table->recordIds())
        if (OdDbViewportTableRecordPtr vp = OdDbViewportTableRecord::cast(id.openObject()))
            if (vp->getName().iCompare(L"*Active") == 0)
                out.push_back(vp);
    return out;
}

// The up vector of a view turned by a twist angle (counter-clockwise, radians) about the z axis.
OdGeVector3d twistedUp(double twist) {
    return OdGeVector3d(-std::sin(twist), std::cos(twist), 0);
}

// The camera saved in a tiled viewport record (width and height of the view in drawing units; a record
// without a width shows a square field).
bool applyViewport(const OdDbViewportTableRecord* vp, OdGsView* view) {
    if (!vp || !(vp->height() > 0))
        return false;
    double width = vp->width() > 0 ? vp->width() : vp->height();
    OdGePoint2d c = vp->centerPoint();
    OdGePoint3d target(c.x, c.y, 0);
    view->setView(target + OdGeVector3d(0, 0, 1), target, twistedUp(vp->viewTwist()), width, vp->height());
    return true;
}

// Whether a view's field, turned by its up vector, overlaps the box lo..hi (both in the XY plane):
// two rectangles overlap unless one of their four axes separates them.
bool fieldOverlaps(const OdGsView* view, const OdGePoint3d& lo, const OdGePoint3d& hi) {
    OdGeVector3d up = view->upVector();
    double len = std::hypot(up.x, up.y);
    if (!(len > 0))
        return true;
    double ux = up.x / len, uy = up.y / len;
    double rx = uy, ry = -ux;
    OdGePoint3d t = view->target();
    double hw = view->fieldWidth() / 2, hh = view->fieldHeight() / 2;
    double fieldX[4], fieldY[4], boxR[4], boxU[4];
    const double cornersX[4] = {lo.x, hi.x, hi.x, lo.x}, cornersY[4] = {lo.y, lo.y, hi.y, hi.y};
    for (int i = 0; i < 4; ++i) {
        double sr = (i == 0 || i == 3) ? -hw : hw, su = i < 2 ? -hh : hh;
        fieldX[i] = t.x + sr * rx + su * ux;
        fieldY[i] = t.y + sr * ry + su * uy;
        double dx = cornersX[i] - t.x, dy = cornersY[i] - t.y;
        boxR[i] = dx * rx + dy * ry;
        boxU[i] = dx * ux + dy * uy;
    }
    auto apart = [](const double* v, double from, double to) {
        return *std::max_element(v, v + 4) < from || *std::min_element(v, v + 4) > to;
    };
    return !(apart(fieldX, lo.x, hi.x) || apart(fieldY, lo.y, hi.y) || apart(boxR, -hw, hw) ||
             apart(boxU, -hh, hh));
}

bool saneExtents(const OdGePoint3d& lo, const OdGePoint3d& hi) {
    return lo.x <= hi.x && lo.y <= hi.y && std::fabs(lo.x) < 1e19 && std::fabs(lo.y) < 1e19 &&
           std::fabs(hi.x) < 1e19 && std::fabs(hi.y) < 1e19;
}

// A saved view that shows none of the drawing (left far away, or never set by the writing program)
// would open on an empty screen: such a view is zoomed to the extents. The saved extents answer
// cheaply; only when they are missing or say the view is off the drawing is the drawing measured.
void showSomethingOfTheDrawing(OdDbDatabase* db, OdGsView* view) {
    OdGePoint3d lo = db->getEXTMIN(), hi = db->getEXTMAX();
    if (saneExtents(lo, hi) && fieldOverlaps(view, lo, hi))
        return;
    if (view->drawingExtents(lo, hi) && !fieldOverlaps(view, lo, hi))
        odGsZoomExtents(view);
}

// The layout's own viewport: the first of its viewport list, else the block's first viewport (as the
// vectorizer takes it).
OdDbViewportPtr overallViewport(const OdDbBlockTableRecord* block) {
    OdDbLayoutPtr layout = OdDbLayout::cast(block->getLayoutId().openObject());
    if (layout && !layout->getViewportArray().empty())
        return OdDbViewport::cast(layout->getViewportArray().front().openObject());
    for (const OdDbObjectId& id : block->entityIds())
        if (OdDbViewportPtr vp = OdDbViewport::cast(id.openObject()))
            return vp;
    return OdDbViewportPtr();
}

}  // namespace

namespace {

// Writes a view's camera into the viewport or viewport record it stands for; false when it stands for
// none or the record already holds that camera.
bool writeView(OdGsView* view) {
    OdGsClientViewInfo info;
    view->clientViewInfo(info);
    OdGePoint3d t = view->target();
    double h = view->fieldHeight();
    if (OdDbViewportTableRecordPtr rec = OdDbViewportTableRecord::cast(info.viewportObjectId.openObject())) {
        double w = view->fieldWidth();
        if (rec->centerPoint().isEqualTo(OdGePoint2d(t.x, t.y)) && rec->height() == h && rec->width() == w)
            return false;
        rec = OdDbViewportTableRecord::cast(info.viewportObjectId.openObject(OdDb::kForWrite));
        rec->setCenterPoint(OdGePoint2d(t.x, t.y));
        rec->setHeight(h);
        rec->setWidth(w);
        return true;
    }
    if (OdDbViewportPtr vp = OdDbViewport::cast(info.viewportObjectId.openObject())) {
        // Unchanged cameras are not written: writing would draw the viewport's content again.
        if (vp->viewCenter().isEqualTo(OdGePoint2d(t.x, t.y)) && vp->viewHeight() == h)
            return false;
        vp = OdDbViewport::cast(info.viewportObjectId.openObject(OdDb::kForWrite));
        vp->setViewCenter(OdGePoint2d(t.x, t.y));
        vp->setViewHeight(h);
        return true;
    }
    return false;
}

// The camera and device part of a viewport's own view.
void syncViewportView(OdGsView* view, OdGsView* overall, const OdDbViewport* vp, bool camera) {
    OdGsDevice* device = overall->device();
    if (!device || device->width() <= 0 || device->height() <= 0)
        return;
    OdGeMatrix3d m = overall->worldToDeviceMatrix();
    OdGePoint3d c = vp->centerPoint();
    OdGePoint3d a(c.x - vp->width() / 2, c.y - vp->height() / 2, 0), b(c.x + vp->width() / 2, c.y + vp->height() / 2, 0);
    a.transformBy(m);
    b.transformBy(m);
    double w = double(device->width()), h = double(device->height());
    view->setViewport(OdGePoint2d(std::min(a.x, b.x) / w, 1 - std::max(a.y, b.y) / h),
                      OdGePoint2d(std::max(a.x, b.x) / w, 1 - std::min(a.y, b.y) / h));
    if (camera && vp->viewHeight() > 0 && vp->height() > 0) {
        OdGePoint2d vc = vp->viewCenter();
        OdGePoint3d target(vc.x, vc.y, 0);
        view->setView(target + OdGeVector3d(0, 0, 1), target, twistedUp(vp->twistAngle()),
                      vp->viewHeight() * vp->width() / vp->height(), vp->viewHeight());
    }
}

}  // namespace

OdGsView* OdGsPaperLayoutHelper::viewportView(int i) const {
    if (i < 0 || i >= int(m_viewportViews.size()))
        return nullptr;
    OdGsView* view = m_viewportViews[std::size_t(i)].get();
    OdGsClientViewInfo info;
    view->clientViewInfo(info);
    if (OdDbViewportPtr vp = OdDbViewport::cast(info.viewportObjectId.openObject()))
        if (OdGsView* overall = overallView())
            syncViewportView(view, overall, vp.get(), false);
    return view;
}

OdGsView* OdGsPaperLayoutHelper::viewportViewAt(const OdGsDCPoint& point) const {
    for (int i = 0; i < numViewportViews(); ++i) {
        OdGsView* v = viewportView(i);
        OdGsDCRect r = v->screenRect();
        if (point.x >= r.m_min.x && point.x < r.m_max.x && point.y >= r.m_min.y && point.y < r.m_max.y)
            return v;
    }
    return nullptr;
}

int OdGsLayoutHelper::writeViewsToDatabase() const {
    int written = 0;
    if (const auto* paper = dynamic_cast<const OdGsPaperLayoutHelper*>(this))
        for (const auto& v : paper->m_viewportViews)
            written += writeView(v.get()) ? 1 : 0;
    for (int i = 0; m_device && i < m_device->numViews(); ++i) {
        OdGsView* view = m_device->viewAt(i);
        written += writeView(view) ? 1 : 0;
    }
    return written;
}

OdGsLayoutHelperPtr OdDbGsManager::setupActiveLayoutViews(OdGsDevice* device, OdGiContextForDbDatabase* ctx) {
    OdDbDatabase* db = ctx ? ctx->getDatabase() : nullptr;
    if (!db)
        return OdGsLayoutHelperPtr();
    OdDbObjectId block = db->getTILEMODE() ? db->getModelSpaceId() : db->getPaperSpaceId();
    if (block.isNull())
        block = db->getModelSpaceId();
    return setupLayoutViews(block, device, ctx);
}

OdGsLayoutHelperPtr OdDbGsManager::setupLayoutViews(const OdDbObjectId& blockId, OdGsDevice* device,
                                                    OdGiContextForDbDatabase* ctx) {
    OdDbDatabase* db = ctx ? ctx->getDatabase() : nullptr;
    if (!device || !db || blockId.isNull())
        return OdGsLayoutHelperPtr();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block)
        return OdGsLayoutHelperPtr();
    bool model = block->isModelSpace();
    OdGsLayoutHelperPtr helper(model ? static_cast<OdGsLayoutHelper*>(new OdGsModelLayoutHelper)
                                     : static_cast<OdGsLayoutHelper*>(new OdGsPaperLayoutHelper));
    helper->m_device = device;
    helper->m_blockId = blockId;
    helper->m_layoutId = block->getLayoutId();
    helper->m_model = device->createModel();
    // The picture follows the database: edits, undo and redo redraw just what they changed.
    helper->m_model->attachDatabase(db);
    device->setUserGiContext(ctx);
    device->eraseAllViews();
    // One drawable for every view: the views share one cache of the block.
    OdGiDbObjectDrawablePtr drawable = OdGiDbObjectDrawable::create(blockId);
    auto makeView = [&](const OdDbObjectId& client) {
        OdGsViewPtr view = device->createView();
        view->add(drawable.get(), helper->m_model.get());
        view->setClientViewInfo(OdGsClientViewInfo{client});
        device->addView(view.get());
        return view;
    };
    if (model) {
        std::vector<OdDbViewportTableRecordPtr> tiles = activeViewports(db);
        for (const auto& rec : tiles) {
            OdGsViewPtr view = makeView(rec->objectId());
            OdGePoint2d lo = rec->lowerLeftCorner(), hi = rec->upperRightCorner();
            if (tiles.size() > 1 && hi.x > lo.x && hi.y > lo.y)
                view->setViewport(lo, hi);
            if (!applyViewport(rec.get(), view.get()))
                odGsZoomExtents(view.get());
            else
                showSomethingOfTheDrawing(db, view.get());
        }
        if (tiles.empty())
            odGsZoomExtents(makeView(OdDbObjectId()).get());
    } else {
        OdDbViewportPtr overall = overallViewport(block.get());
        OdGsViewPtr view = makeView(overall ? overall->objectId() : OdDbObjectId());
        // The paper as it was left: the camera of the layout's own viewport.
        if (overall && overall->viewHeight() > 0 && overall->width() > 0 && overall->height() > 0) {
            OdGePoint2d c = overall->viewCenter();
            OdGePoint3d target(c.x, c.y, 0);
            double h = overall->viewHeight();
            view->setView(target + OdGeVector3d(0, 0, 1), target, twistedUp(overall->twistAngle()),
                          h * overall->width() / overall->height(), h);
        } else {
            odGsZoomExtents(view.get());
        }
        // A view of its own for each viewport of the paper (the layout's own viewport aside).
        auto* paper = static_cast<OdGsPaperLayoutHelper*>(helper.get());
        for (const OdDbObjectId& id : OdGiDbVectorizer::drawnEntities(blockId))
            if (OdDbViewportPtr vp = OdDbViewport::cast(id.openObject())) {
                OdGsViewPtr vv = device->createView();
                vv->setClientViewInfo(OdGsClientViewInfo{id});
                syncViewportView(vv.get(), view.get(), vp.get(), true);
                paper->m_viewportViews.push_back(vv);
            }
    }
    return helper;
}
