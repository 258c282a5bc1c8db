#include "kit/render/GsLayoutHelper.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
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

// The camera saved in a tiled viewport record (its width field is the view's aspect ratio).
bool applyViewport(const OdDbViewportTableRecord* vp, OdGsView* view) {
    if (!vp || !(vp->height() > 0))
        return false;
    double aspect = vp->width() > 0 ? vp->width() : 1;
    OdGePoint2d c = vp->centerPoint();
    OdGePoint3d target(c.x, c.y, 0);
    view->setView(target + OdGeVector3d(0, 0, 1), target, OdGeVector3d(0, 1, 0), vp->height() * aspect,
                  vp->height());
    return true;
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

int OdGsLayoutHelper::writeViewsToDatabase() const {
    int written = 0;
    for (int i = 0; m_device && i < m_device->numViews(); ++i) {
        OdGsView* view = m_device->viewAt(i);
        OdGsClientViewInfo info;
        view->clientViewInfo(info);
        OdDbObjectPtr obj = info.viewportObjectId.openObject(OdDb::kForWrite);
        OdGePoint3d t = view->target();
        if (OdDbViewportTableRecordPtr rec = OdDbViewportTableRecord::cast(obj.get())) {
            rec->setCenterPoint(OdGePoint2d(t.x, t.y));
            rec->setHeight(view->fieldHeight());
            rec->setWidth(view->fieldWidth() / view->fieldHeight());
            ++written;
        } else if (OdDbViewportPtr vp = OdDbViewport::cast(obj.get())) {
            vp->setViewCenter(OdGePoint2d(t.x, t.y));
            vp->setViewHeight(view->fieldHeight());
            ++written;
        }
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
            view->setView(target + OdGeVector3d(0, 0, 1), target, OdGeVector3d(0, 1, 0),
                          h * overall->width() / overall->height(), h);
        } else {
            odGsZoomExtents(view.get());
        }
    }
    return helper;
}
