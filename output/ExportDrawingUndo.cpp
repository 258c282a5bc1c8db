#include "output/ExportDrawingUndo.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

bool BeginExportUndo(OdDbDatabase* db) {
    const bool wasDisabled = db->isUndoRecordingDisabled();
    if (wasDisabled)
        db->disableUndoRecording(false);
    db->setUndoMark();
    return wasDisabled;
}

void EndExportUndo(OdDbDatabase* db, bool wasDisabled) {
    try {
        if (db->hasUndoMark())
            db->undoBack();
    } catch (const OdError& error) {
        LogDebug(L"Export undo fail:%s", error.description().c_str());
    }
    // Only what the exporter switched on is switched off again: a drawing that recorded its undo
    // before keeps recording it.
    if (wasDisabled)
        db->disableUndoRecording(true);
}

void ForwardLoadProgress(const std::function<void(float)>& callback, int phase, int percent) {
    if (!callback)
        return;
    const float p = float(percent) / 100.0f;
    if (phase == 1)
        callback(p * 0.2f);
    else if (phase == 2)
        callback(0.2f + p * 0.8f);
}

namespace {

// Drawings from before 2000 (R12 to R14 DXF) carry no layouts, and an export goes through the model's
// layout: the exporter's own copy of the drawing gets one, as a new drawing has it.
void GiveModelSpaceALayout(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    if (!model || OdDbLayout::cast(model->getLayoutId().openObject()))
        return;
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject(OdDb::kForWrite));
    if (!layouts) {
        OdDbDictionaryPtr nod = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
        if (!nod) {
            nod = OdDbDictionary::createObject();
            nod->setTreatElementsAsHard(true);
            db->setNamedObjectsDictionaryId(db->addOdDbObject(nod.get()));
        }
        OdDbDictionaryPtr fresh = OdDbDictionary::createObject();
        nod->setAt(L"ACAD_LAYOUT", fresh);
        layouts = fresh;
    }
    // A model layout left unlinked (its drawing's model space was read anew) is linked again.
    if (OdDbLayoutPtr kept = OdDbLayout::cast(layouts->getAt(L"Model").openObject(OdDb::kForWrite))) {
        kept->setBlockTableRecordId(model->objectId());
        model->setLayoutId(kept->objectId());
        return;
    }
    OdDbLayoutPtr layout = OdDbLayout::createObject();
    layout->setLayoutName(L"Model");
    layout->setTabOrder(0);
    layout->setBlockTableRecordId(model->objectId());
    layout->setFlag(OdDbPlotSettings::kModelType, true);
    model->setLayoutId(layouts->setAt(L"Model", layout));
}

}  // namespace

OdDbDatabasePtr ReadExportDrawing(CQZDbHostAppServices* services, const std::wstring& path,
                                  const std::function<void(float)>& progress, const wchar_t* failText) {
    const std::wstring kitFail = std::wstring(failText) + L":%s";
    const std::wstring otherFail = std::wstring(failText) + L": Unknown exception is caught...";
    OdDbDatabasePtr db;
    services->SetProgressCallback([progress](int phase, int percent) { ForwardLoadProgress(progress, phase, percent); });
    try {
        db = services->ReadOrRecoverFile(OdString(path.c_str()));
        if (db) {
            db->setTILEMODE(true);
            GiveModelSpaceALayout(db.get());
        }
    } catch (const OdError& error) {
        LogDebug(kitFail.c_str(), error.description().c_str());
        db.release();
    } catch (...) {
        LogDebug(otherFail.c_str());
        db.release();
    }
    services->SetProgressCallback(nullptr);
    return db;
}
