// "布局转模型": the shown paper layout becomes a drawing of its own whose model space holds what the
// layout shows. The work is done on a copy of the drawing, so the open drawing never changes.
#include <string>

#include "app/DebugLog.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/PathHelpers.h"
#include "app/windows/FileDialogs.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitHelpers.h"
#include "output/CadSaveJob.h"
#include "view/CadView.h"

namespace {

// Proxy entities may be copied only when the program that made them allows it.
constexpr int kProxyCloningAllowed = 128;

// The layout's viewports, the overall paper viewport first. A layout read from DXF carries no list of
// its own: its block's viewport entities are taken in their order then.
OdDbObjectIdArray LayoutViewports(const OdDbLayout* layout, const OdDbBlockTableRecord* block) {
    // Callers treat index 0 as the overall paper viewport and the rest as the ones that show the
    // model, so the order of this list matters.
    OdDbObjectIdArray ids = layout->getViewportArray();
    if (!ids.empty() || !block) {
        return ids;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbObjectId id = it->objectId();
        if (OdDbViewport::cast(id.openObject().get())) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The layout of the copy with the same name as the layout the view shows.
OdDbObjectId FindLayoutByName(OdDbDatabase* db, const OdString& name) {
    // A null id is the answer both when the drawing has no layout dictionary and when no name
    // matches; the comparison is exact.
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    if (!layouts) {
        return OdDbObjectId();
    }
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
        if (layout && layout->getLayoutName() == name) {
            return it->objectId();
        }
    }
    return OdDbObjectId();
}

// The written drawing opens showing all of its content.
void ZoomActiveViewportToExtents(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    if (!model || !table) {
        return;
    }
    OdGeExtents3d box;
    for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject());
        OdGeExtents3d one;
        // Entities that cannot give valid extents are passed over, so one bad entity does not
        // spoil the box of the others.
        if (entity && entity->getGeomExtents(one) == eOk && one.isValidExtents()) {
            box.addExt(one);
        }
    }
    // With nothing measurable in model space the viewport record keeps the view it was created
    // with.
    if (!box.isValidExtents()) {
        return;
    }
    OdDbViewportTableRecordPtr active =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    if (!active) {
        return;
    }
    const double dx = box.maxPoint().x - box.minPoint().x;
    const double dy = box.maxPoint().y - box.minPoint().y;
    const double aspect =
        active->height() > 0 && active->width() > 0 ? active->width() / active->height() : 1.0;
    // The height must also be enough for the box's width at the window's proportions, plus a 2%
    // margin. A box 200 by 50 with aspect 2 needs max(50, 100) * 1.02 = 102, and the width becomes
    // 204.
    const double height = std::max(dy, dx / aspect) * 1.02;
    // Looking straight down at the origin without twist, view coordinates equal world x and y, so
    // the middle of the box can serve as the centre point unchanged.
    active->setViewDirection(OdGeVector3d(0, 0, 1));
    active->setTarget(OdGePoint3d(0, 0, 0));
    active->setViewTwist(0);
    active->setCenterPoint(
        OdGePoint2d((box.minPoint().x + box.maxPoint().x) / 2, (box.minPoint().y + box.maxPoint().y) / 2));
    // A box around a single point has no height or width; 1.0 keeps the view from collapsing to
    // zero size.
    active->setHeight(height > 0 ? height : 1.0);
    active->setWidth((height > 0 ? height : 1.0) * aspect);
}

}  // namespace

// Checks that a paper layout with viewports is shown, asks for the target file, and turns the
// result of WriteLayoutAsModel into a message. Nothing is copied until the user has chosen a path,
// so cancelling costs nothing.
void CCadView::LayoutToModel() {
    if (!IsRegistered(this) || !m_database || !m_device) {
        return;
    }
    OdString layoutName;
    try {
        if (GetActiveLayoutBlockId() == m_database->getModelSpaceId()) {
            ShowMessageBox(L"当前选中的不是布局标签",
                           L"请先点击底部的\u201C模型/布局\u201D页签，切换到目标布局后使用此功能。", true);
            return;
        }
        OdDbLayoutPtr layout = OdDbLayout::cast(m_device->GetActiveLayoutId().openObject());
        OdDbBlockTableRecordPtr block =
            layout ? OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject()) : nullptr;
        // A layout counts as empty when it has no viewport at all, not even the overall one;
        // WriteLayoutAsModel makes the same test on the copy.
        if (!layout || LayoutViewports(layout.get(), block.get()).empty()) {
            ShowMessageBox(L"布局无图形", L"此布局无任何图形，无需转模型", false);
            return;
        }
        layoutName = layout->getLayoutName();
    } catch (const OdError& e) {
        LogDebugLine(L"Paper space to model space error:%ls", e.description().c_str());
        return;
    }
    // The layout's name is part of a file name here: characters a name cannot hold (a separator would
    // lead out of the drawing's folder) are left out.
    const std::wstring path = GetFilePath();
    const std::wstring proposed = GetDirectoryFromPath(path, true) + GetFileNameFromPath(path, false) + L"_" +
                                  RemoveFileNameChars(layoutName.c_str()) + GetFileExtension(path, true);
    // Starts as cancelled, so an empty path stays silent unless the dialog explicitly reports 0;
    // only then is the path blamed.
    int cancelled = 1;
    const std::wstring target =
        ShowSaveFileDialog(GetHostHwnd(), proposed, L"", {L"dwg"}, L"选择图纸保存位置", true, &cancelled);
    if (target.empty()) {
        if (!cancelled) {
            ShowMessageBox(L"输出路径无权限", L"所选择的输出路径没有写入权限，请修改输出路径。", false);
        }
        return;
    }
    // 0 means everything was carried over, 1 that some entities were left out, and any other value
    // that no drawing was produced.
    switch (WriteLayoutAsModel(target)) {
        case 0:
            ShowExportSuccessBox(3, target, L"布局转模型", L"布局转模型成功！", false);
            break;
        case 1:
            ShowExportSuccessBox(3, target, L"布局转模型",
                                 L"布局转模型部分成功，图纸可能存在三方软件自有版权的自定义图形或者对象",
                                 false);
            break;
        default:
            ShowMessageBox(L"转模型失败",
                           L"布局转模型失败，该图纸可能存在三方软件自有版权的自定义图形或者对象。", false);
            break;
    }
}

// Works in two stages. In a full copy of the drawing, the viewports are exploded into the paper
// block and the model space is emptied; then the paper block's entities are cloned one by one into
// the model space of a fresh database, which is zoomed and saved. Answers 0 when complete, 1 when
// some entities were skipped, and -1 on failure.
int CCadView::WriteLayoutAsModel(const std::wstring& path) {
    if (!m_database || !m_device) {
        return -1;
    }
    try {
        OdDbLayoutPtr shown = OdDbLayout::cast(m_device->GetActiveLayoutId().openObject());
        if (!shown) {
            return -1;
        }
        OdDbDatabasePtr copy = m_database->wblock();
        if (!copy) {
            return -1;
        }
        // Object ids belong to one database, so the shown layout's id is of no use in the copy;
        // the name links the two.
        OdDbLayoutPtr layout =
            OdDbLayout::cast(FindLayoutByName(copy.get(), shown->getLayoutName()).openObject());
        if (!layout) {
            return -1;
        }
        OdDbBlockTableRecordPtr paper =
            OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject(OdDb::kForWrite));
        if (!paper) {
            return -1;
        }
        const OdDbObjectIdArray viewports = LayoutViewports(layout.get(), paper.get());
        if (viewports.empty()) {
            return -1;
        }
        // What each viewport shows becomes paper-space geometry; the overall viewport only goes.
        for (std::size_t i = 1; i < viewports.size(); ++i) {
            OdDbViewportPtr viewport = OdDbViewport::cast(viewports[i].openObject(OdDb::kForWrite));
            if (!viewport || viewport->isErased()) {
                continue;
            }
            // The viewport ids were collected beforehand, so entities added to the paper block
            // here do not disturb the loop.
            viewport->explodeToBlock(paper.get());
            // The explode may already have erased the viewport. If not, its clip entity is
            // detached before the viewport goes, so the erase no longer involves the boundary.
            if (!viewport->isErased()) {
                viewport->setNonRectClipEntityId(OdDbObjectId());
                viewport->erase();
            }
        }
        // Index 0 exists because an empty list was turned away above.
        if (OdDbViewportPtr overall = OdDbViewport::cast(viewports[0].openObject(OdDb::kForWrite))) {
            if (!overall->isErased()) {
                overall->erase();
            }
        }
        if (!paper->extensionDictionary().isNull()) {
            if (OdDbObjectPtr dictionary = paper->extensionDictionary().openObject(OdDb::kForWrite)) {
                dictionary->erase();
            }
        }
        // The model space may be emptied only now: the viewports needed its entities while they
        // were being exploded.
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(copy->getModelSpaceId().openObject(OdDb::kForRead));
        if (model) {
            // The ids are gathered first so that no entity is erased under a running iterator.
            OdDbObjectIdArray doomed;
            for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
                doomed.push_back(it->objectId());
            }
            for (const OdDbObjectId& id : doomed) {
                if (OdDbObjectPtr entity = id.openObject(OdDb::kForRead)) {
                    entity->upgradeOpen();
                    entity->erase();
                }
            }
        }

        // The new database takes over the copy's measurement system, so a metric drawing stays
        // metric.
        OdDbHostAppServices* services = copy->appServices();
        OdDbDatabasePtr target =
            services ? services->createDatabase(true, copy->getMEASUREMENT()) : OdDbDatabasePtr();
        if (!target) {
            return -1;
        }
        int count = 0;
        int skipped = 0;
        for (OdDbObjectIteratorPtr it = paper->newIterator(); !it->done(); it->step()) {
            OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject());
            // Viewports still in the block and objects that are no entities are not content, so
            // they count neither as found nor as skipped.
            if (!entity || OdDbViewport::cast(entity.get())) {
                continue;
            }
            ++count;
            if (auto* proxy = dynamic_cast<OdDbProxyEntity*>(entity.get())) {
                // One bit of the flags decides: 129 & 128 is 128, so that proxy is cloned, while
                // 127 & 128 is 0 and the proxy is counted as skipped.
                if ((proxy->proxyData().proxyFlags & kProxyCloningAllowed) == 0) {
                    ++skipped;
                    continue;
                }
            }
            // Each entity is cloned in a call and try block of its own, so a failure costs that
            // entity alone and the result drops to partial instead of failed.
            try {
                OdDbObjectIdArray one;
                one.push_back(it->objectId());
                OdDbIdMapping mapping;
                copy->wblockCloneObjects(one, target->getModelSpaceId(), mapping, OdDb::kDrcReplace, false);
            } catch (const OdError& e) {
                LogDebugLine(L"Split database--Write file fail of database:%ls", e.description().c_str());
                ++skipped;
            } catch (...) {
                LogDebugLine(L"Split database--Write file fail of database: Unknown exception is caught...");
                ++skipped;
            }
        }
        // Also covers a layout without content, as 0 >= 0. With three entities, three skipped is a
        // failure, while two skipped still writes a file and answers 1.
        if (skipped >= count) {
            return -1;
        }
        ZoomActiveViewportToExtents(target.get());
        // The save job writes a temporary file beside the target and swaps it in only when complete:
        // a failed write leaves a chosen existing file as it was.
        CFileMonitorCfgMgr::GetInstance()->AddIgnoredFile(path);
        TSaveJob job;
        job.database = target;
        job.path = path;
        job.saveType = 0;
        job.version = 33;
        RunSaveJob(job);
        // The save job reports failure through its fields, so they must be read here; the handlers
        // below see exceptions only.
        if (job.failed) {
            LogDebugLine(L"Paper space to model space error:%ls", job.failureText.c_str());
            return -1;
        }
        return skipped ? 1 : 0;
    } catch (const OdError& e) {
        LogDebugLine(L"Paper space to model space error:%ls", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Paper space to model space error: Unknown exception is caught...");
    }
    // Reached only after one of the handlers above; the other paths return from inside the try
    // block.
    return -1;
}
