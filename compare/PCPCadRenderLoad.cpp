// Loading a drawing for comparison: read as it is on disk, audited, its text styles on the program's own
// SHX fonts, font switches out of its multiline texts, no line weights; then the device. Changes stay in
// memory, the file is never written.
#include <map>

#include "compare/PCPCadRenderWork.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"

namespace pcp {

namespace {

// Every text style is given this pair in ReplaceTextStyleFonts, whatever fonts the drawing named.
const wchar_t kFontFile[] = L"DovOvIvoUni.shx";
const wchar_t kBigFontFile[] = L"DovOvIvoBig.shx";

using WalkedBlocks = std::map<OdDbObjectId, int>;

// Declared ahead because the two walkers call each other: a block leads to its entities, and an
// entity may lead to another block.
void ClearMTextFontsInBlock(const OdDbBlockTableRecord* block, WalkedBlocks& walked);

// Opens one block record and walks it unless its id is null or already in the map. An object that
// is not a block record is still marked as walked, but nothing in it is read.
void WalkBlockOnce(const OdDbObjectId& id, WalkedBlocks& walked) {
    if (id.isNull() || walked.count(id)) {
        return;
    }
    // Marked before the descent, not after, so a block that leads back to itself through its
    // references ends the recursion instead of repeating it.
    walked[id] = 1;
    OdDbObjectPtr object = id.openObject(OdDb::kForRead);
    if (const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(object.get())) {
        ClearMTextFontsInBlock(block, walked);
    }
}

// Strips the font codes from the multiline texts of one block and descends into the blocks its
// dimensions and block references point to. Entities that cannot be opened are passed over.
void ClearMTextFontsInBlock(const OdDbBlockTableRecord* block, WalkedBlocks& walked) {
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity(OdDb::kForRead);
        if (!entity) {
            continue;
        }
        // The try block covers one text only, so a text that throws is logged and the walk goes on
        // with the next entity.
        if (auto* mtext = dynamic_cast<OdDbMText*>(entity.get())) {
            try {
                OdString contents = mtext->contents();
                if (CPCPCadRender::StripMTextFontCodes(contents)) {
                    // Entities are opened for reading; write access is taken just for a text whose
                    // contents really changed and given back straight after.
                    mtext->upgradeOpen();
                    mtext->setContents(contents);
                    mtext->downgradeOpen();
                }
            } catch (const OdError& error) {
                LogDebug(L"Change mtext contents error:%s", error.description().c_str());
            } catch (...) {
                LogDebug(L"Change mtext contents error:Unknown");
            }
        } else if (auto* dimension = dynamic_cast<OdDbDimension*>(entity.get())) {
            // A dimension keeps its drawn picture, its text included, in a block of its own, so
            // that block has to be walked as well.
            WalkBlockOnce(dimension->dimBlockId(), walked);
        } else if (auto* reference = dynamic_cast<OdDbBlockReference*>(entity.get())) {
            WalkBlockOnce(reference->blockTableRecord(), walked);
        }
    }
}

}  // namespace

// Failure is not returned or thrown: it is logged, and state->database stays unset, which is what
// LoadDrawing tests.
void ReadDrawingFile(const State& state) {
    try {
        // The kit reads the whole file and lets go of it at once: other programs may go on writing it.
        OdDbDatabasePtr db = state->hostServices->readFile(OdString(state->drawingPath.c_str()));
        if (db) {
            state->database = db;
        }
    } catch (const OdError& error) {
        LogDebug(L"Load cad error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Load cad error:Unknown");
    }
}

// Needs an open database. An exception in the middle ends the loop, so styles already visited keep
// the new fonts and the later ones keep their old ones.
void ReplaceTextStyleFonts(OdDbDatabase* db) {
    try {
        OdDbObjectPtr tableObject = db->getTextStyleTableId().safeOpenObject(OdDb::kForRead);
        auto* table = dynamic_cast<OdDbSymbolTable*>(tableObject.get());
        if (!table) {
            // Caught by the handler below, so a wrong table object ends up as a log line like any
            // kit error.
            throw OdError(eNotThatKindOfClass);
        }
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            OdDbSymbolTableRecordPtr record = it->getRecord(OdDb::kForWrite);
            auto* style = dynamic_cast<OdDbTextStyleTableRecord*>(record.get());
            if (!style) {
                continue;
            }
            style->setFileName(kFontFile);
            style->setBigFontFileName(kBigFontFile);
            LogDebug(L"New font: [%s][%s]", style->fileName().c_str(), style->bigFontFileName().c_str());
        }
    } catch (const OdError& error) {
        LogDebug(L"Replace font error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Replace font error:Unknown");
    }
}

// The starting space counts too: a model space holding three references to one plain block gives
// 2. After an exception the count covers the blocks reached until then.
int ClearMTextFonts(OdDbDatabase* db) {
    WalkedBlocks walked;
    try {
        // TILEMODE is true when the model tab is current, so the walk starts in the space that is
        // on show and reaches other blocks only through it.
        const OdDbObjectId space = db->getTILEMODE() ? db->getModelSpaceId() : db->getPaperSpaceId();
        WalkBlockOnce(space, walked);
    } catch (const OdError& error) {
        LogDebug(L"Clear mtext more font error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Clear mtext more font error:Unknown");
    }
    return int(walked.size());
}

// Returns 1 when the drawing and its device are ready, and 0 after undoing whatever was set up.
// Font and text problems do not fail the load, as those steps handle their own exceptions.
int LoadDrawing(const State& state, int dpi) {
    state->hostServices = CQZDbHostAppServices::CreateObject();
    state->hostServices->AddSearchFolders(state->searchFolders);
    ReadDrawingFile(state);
    if (!state->database) {
        UnloadDrawing(state);
        return 0;
    }
    state->auditInfo = CreateAuditInfo();
    // Must be set before the audit runs, otherwise errors would only be reported.
    state->auditInfo->setFixErrors(true);
    state->database->auditDatabase(state->auditInfo.get());
    state->database->setLWDISPLAY(false);
    // Styles and texts are changed before the device is created, so the first picture is already
    // built from the new fonts.
    ReplaceTextStyleFonts(state->database.get());
    ClearMTextFonts(state->database.get());

    if (!CreateRenderDevice(state)) {
        UnloadDrawing(state);
        return 0;
    }
    // The snap marker draws above the drawing in a model of its own.
    state->overlayModel = state->device->underlyingDevice()->createModel();
    state->overlayModel->setRenderType(OdGsModel::kUserFg3);

    // The manager is configured here but not attached to a view; BeginSnap does that. Panning asks
    // it for points even without a marker.
    state->snapManager = odrxCreateObjectAs<CQZSimpleSnapMge>(L"CQZSimpleSnapMge");
    state->snapManager->SetDevice(state->device.get());
    state->snapManager->SetDpi(dpi);
    state->snapManager->SetModelLayout(state->device->isModelLayout());
    state->snapManager->SetMarkerHalfSize(CQZSimpleSnapMge::MarkerHalfSizeForDpi(dpi));

    {
        // The extents computation is shared by every kit thread of the process.
        std::lock_guard<std::recursive_mutex> hold(CODAContext::GetInstance()->m_kitLock);
        if (OdGsView* view = GetActiveView(state->device.get())) {
            OdGePoint3d lo, hi;
            if (view->drawingExtents(lo, hi)) {
                state->viewExtents = OdGeExtents3d(lo, hi);
            }
            // This is the zoom-out limit that ZoomAt enforces.
            state->minPixelsPerUnit = CPCPCadRender::MinPixelsPerUnit(state->viewExtents);
            state->regenScale = GetViewPixelsPerUnit(view);
        }
    }
    return 1;
}

// Also serves a load that stopped halfway, so parts that were never created are skipped. The snap
// manager is detached and the overlay dropped while the device still exists, and the device goes
// before the database whose contents it draws.
void UnloadDrawing(const State& state) {
    state->panState.reset();
    if (state->snapManager) {
        state->snapManager->Detach();
    }
    state->snapManager.release();
    state->overlayModel.release();
    if (state->device) {
        DestroyRenderDevice(state);
    }
    state->database.release();
    state->auditInfo.reset();
    state->hostServices.release();
}

}  // namespace pcp
