/*
 * Recognises T3 drawings by their proxy objects and draws pictures of chosen entities. The check
 * optionally looks for the configuration entry, then walks the current layout's block and those of
 * the other layouts, following block references, until the first matching proxy. The preview
 * borrows the caller's database: it switches undo recording on, sets a mark, opens a transaction,
 * hides the other entities, renders, and then undoes these steps in reverse order. That order
 * matters, because the changes can only be taken back while recording is still on.
 */
#include "kithost/T3Drawing.h"

#include <cwctype>
#include <mutex>
#include <set>

#include "kit/db/CmColor.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"

namespace {

// Case is ignored, so "TDbWall" and "tdbwall" both match. The length test comes first because
// shorter names have no third character to read.
bool StartsWithTDb(const OdString& name) {
    const std::wstring& s = name.str();
    return s.size() >= 3 && std::towlower(s[0]) == L't' && std::towlower(s[1]) == L'd' && std::towlower(s[2]) == L'b';
}

// Walks one block; a block reference is walked into, again for every reference to it.
int FindT3EntityInBlock(const OdDbObjectId& blockId, int depth = 0) {
    // A block that (through a broken drawing) contains a reference to itself must not recurse for ever.
    if (depth > 64) {
        // The starting block has depth 0, so blocks down to depth 64 are searched. Anything deeper
        // counts as holding no match; it is not an error, and the search goes on with the next
        // entity.
        return 0;
    }
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForRead).get());
    if (!block) {
        return 0;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbObjectPtr object = it->objectId().openObject(OdDb::kForRead);
        // The name tested is that of the class the object had before it became a proxy. Entities
        // that are neither proxies nor block references are passed over.
        if (OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(object.get())) {
            if (StartsWithTDb(proxy->originalClassName())) {
                return 1;
            }
        } else if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(object.get())) {
            if (FindT3EntityInBlock(ref->blockTableRecord(), depth + 1)) {
                return 1;
            }
        }
    }
    return 0;
}

bool HasT3ConfigEntry(OdDbDatabase* db) {
    OdDbDictionaryPtr nod = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForRead).get());
    if (!nod) {
        return false;
    }
    OdDbProxyObjectPtr config = OdDbProxyObject::cast(nod->getAt(L"TCH_DBCONFIG").openObject(OdDb::kForRead).get());
    // The entry counts only when it is itself a proxy and its whole original class name matches,
    // ignoring case; an ordinary object under the same key does not.
    return config && config->originalClassName().iCompare(L"TDbConfig") == 0;
}

}  // namespace

int IsTangentT3Drawing(OdDbDatabasePtr db, int flag) {
    if (!db) {
        return 0;
    }
    // With flag 0 a missing entry settles the answer without walking any block. A present entry is
    // not enough for a 1: a matching proxy entity must still be found below.
    if (flag == 0 && !HasT3ConfigEntry(db.get())) {
        return 0;
    }
    // TILEMODE on means that model space is the current layout, otherwise it is the active paper
    // space.
    const OdDbObjectId current = db->getTILEMODE() ? db->getModelSpaceId() : db->getPaperSpaceId();
    if (FindT3EntityInBlock(current)) {
        return 1;
    }
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject(OdDb::kForRead).get());
    if (!layouts) {
        return 0;
    }
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->getObject().get());
        // The current block was searched above, so it is skipped here. Only blocks reached from a
        // layout are searched; a definition that is never inserted does not count.
        if (layout && layout->getBlockTableRecordId() != current && FindT3EntityInBlock(layout->getBlockTableRecordId())) {
            return 1;
        }
    }
    return 0;
}

int CheckT3DrawingFile(const std::wstring& path) {
    OdDbDatabasePtr db;
    try {
        OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
        if (!services) {
            throw OdError(eNullObjectPointer);
        }
        db = services->readFile(OdString(path));
        auto audit = CreateAuditInfo();
        // The audit reports failure by its return code; throwing it sends a failed audit down the
        // same path as a failed read, to 255.
        odThrowIfFailed(db->auditDatabase(audit.get()));
    } catch (const OdError& error) {
        LogDebug(L"Open file fail:%s", error.description().c_str());
        return 255;
    } catch (...) {
        LogDebug(L"Open file fail: Unknown exception is caught...");
        return 255;
    }
    return IsTangentT3Drawing(db, 1);
}

void MakeEntitiesPreview(std::shared_ptr<CQZImageData>& result, OdDbDatabasePtr db, OdRxObjectPtr caller,
                         const std::vector<OdDbObjectId>& ids, std::uint64_t size) {
    // Cleared first, so that no early return or failure leaves an earlier picture in the caller's
    // hands.
    result.reset();
    if (!db) {
        return;
    }
    // Recording is switched fully on for the picture's changes and later back to exactly the count it had.
    int lowered = 0;
    // Disabling is counted: a database disabled twice takes two rounds here, lowered becomes 2,
    // and the loop at the end disables it twice again.
    while (db->isUndoRecordingDisabled()) {
        db->disableUndoRecording(false);
        ++lowered;
    }
    // The mark must lie before the first change, as undoBack at the end returns to it.
    db->setUndoMark();
    // The picture's changes run in a transaction that is aborted at the end: that takes them back
    // like the undo to the mark, without leaving them on the redo list of the view.
    db->startTransaction();
    CQZPreviewSourcePtr source = CQZPreviewSource::cast(caller.get());
    if (!ids.empty()) {
        try {
            // For example, a size of 0x000000C800000140 gives a width of 0x140 = 320 and a height
            // of 0xC8 = 200.
            const long width = long(size & 0xFFFFFFFFu);
            const long height = long(size >> 32);
            // The block the caller names wins; without a source, or when it names none, the active
            // layout is shown.
            const OdDbObjectId layoutBlock = source && !source->PreviewLayoutBlockId().isNull()
                                                 ? source->PreviewLayoutBlockId()
                                                 : (db->getTILEMODE() ? db->getModelSpaceId() : db->getPaperSpaceId());
            // Only the chosen entities are drawn: the others of the layout are hidden for the picture
            // and shown again by the undo below.
            const std::set<OdDbObjectId> chosen(ids.begin(), ids.end());
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(layoutBlock.openObject(OdDb::kForRead).get());
            if (block) {
                for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
                    // Ids that are not directly in this block have no effect: entities inside a
                    // block definition are hidden or shown with their reference.
                    if (chosen.count(it->objectId())) {
                        continue;
                    }
                    OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject(OdDb::kForWrite).get());
                    // Entities that are already invisible are not changed. A chosen entity that is
                    // invisible is not made visible either.
                    if (entity && entity->visibility() == OdDb::kVisible) {
                        entity->setVisibility(OdDb::kInvisible);
                    }
                }
            }
            OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"WinOpenGL.txv", false);
            OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
            if (!gs) {
                throw OdError(eNotThatKindOfClass);
            }
            OdGsDevicePtr device = gs->createBitmapDevice();
            if (device) {
                OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
                context->setDatabase(db.get());
                context->setPlotGeneration(false);
                OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(layoutBlock, device.get(), context.get());
                ODCOLORREF palette[256];
                const ODCOLORREF* standard = odcmAcadPalette(0);
                for (int i = 0; i < 256; ++i) {
                    // The kit's table is read-only, so the two changed colours go into a copy.
                    palette[i] = standard[i];
                }
                palette[7] = ODRGB(0, 0, 0);
                palette[9] = ODRGB(0xDC, 0xDC, 0xDC);
                device->setLogicalPalette(palette, 256);
                device->setBackgroundColor(0);
                context->setPaletteBackground(0);
                device->onSize(OdGsDCRect(0, width, height, 0));
                // Without a view there is nothing to zoom or draw, and viewAt(0) would have no
                // view to return; the result stays empty.
                if (device->numViews() > 0) {
                    odGsZoomExtents(device->viewAt(0), 1.02);
                    {
                        std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
                        // An error here leaves through the handlers below, so a half-drawn picture
                        // is dropped, where RenderDatabaseToImage would keep it.
                        device->update();
                    }
                    OdRxObjectPtr value = device->properties()->getAt(L"RasterImage");
                    OdGiRasterImagePtr raster;
                    // A missing property just leaves the result empty here; nothing is thrown as
                    // in RasterProperty.
                    if (value) {
                        OdRxVariantValue variant(value);
                        raster = OdGiRasterImagePtr(dynamic_cast<OdGiRasterImage*>(variant->getRxObjectPtr().get()));
                    }
                    if (raster) {
                        auto image = std::make_shared<CQZImageData>();
                        AssignImageData(*image, raster, 1);
                        // Handed over only after the copy has succeeded, so the caller never sees
                        // a partly filled image.
                        result = image;
                    }
                }
            }
        } catch (const OdError& error) {
            LogDebug(L"MakeEntitiesPreview err:%s", error.description().c_str());
            result.reset();
        } catch (...) {
            LogDebug(L"MakeEntitiesPreview err: Unknown exception is caught...");
            result.reset();
        }
    }
    // Reached after success, after a caught failure and for an empty id list alike, so the source
    // hears of the end in each case. The hidden entities are not yet restored at this point.
    if (source) {
        source->ClosePreview();
    }
    db->abortTransaction();
    // A kit error from the undo is only logged, so that the loop below still gives the database
    // back its disable count.
    try {
        db->undoBack();
    } catch (const OdError& error) {
        LogDebug(L"MakeEntitiesPreview err:%s", error.description().c_str());
    }
    for (int i = 0; i < lowered; ++i) {
        db->disableUndoRecording(true);
    }
}
