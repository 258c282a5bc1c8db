#include "kit/render/GsLayoutHelper.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"

namespace {

// The saved view of model space: the "*Active" viewport record.
bool applyActiveViewport(OdDbDatabase* db, OdGsView* view) {
    OdDbObjectId id = db->symbolIdByName(OdDbField::kViewportTable, L"*Active");
    OdDbViewportTableRecordPtr vp = OdDbViewportTableRecord::cast(id.openObject());
    if (!vp || !(vp->height() > 0))
        return false;
    double aspect = vp->width() > 0 ? vp->width() : 1;
    OdGePoint2d c = vp->centerPoint();
    OdGePoint3d target(c.x, c.y, 0);
    view->setView(target + OdGeVector3d(0, 0, 1), target, OdGeVector3d(0, 1, 0), vp->height() * aspect,
                  vp->height());
    return true;
}

}  // namespace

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
    OdGsViewPtr view = device->createView();
    view->add(OdGiDbObjectDrawable::create(blockId).get(), helper->m_model.get());
    device->addView(view.get());
    if (!model || !applyActiveViewport(db, view.get()))
        odGsZoomExtents(view.get());
    return helper;
}
