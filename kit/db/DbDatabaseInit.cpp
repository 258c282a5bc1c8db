#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"

namespace {

template <class Table>
OdDbObjectId addTable(OdDbDatabase* db, OdDbField::Table kind) {
    OdSmartPtr<Table> table = Table::createObject();
    OdDbObjectId id = db->addOdDbObject(table);
    db->setSymbolTableId(kind, id);
    return id;
}

template <class Record>
OdSmartPtr<Record> addRecord(OdDbDatabase* db, OdDbField::Table kind, const OdString& name) {
    OdSmartPtr<Record> rec = Record::createObject();
    rec->setName(name);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getSymbolTableId(kind).openObject(OdDb::kForWrite));
    table->add(rec);
    return rec;
}

OdDbObjectId addDictionary(OdDbDictionary* owner, const OdString& key) {
    OdDbDictionaryPtr dict = OdDbDictionary::createObject();
    return owner->setAt(key, dict);
}

}  // namespace

void OdDbDatabase::initialize(OdDb::MeasurementValue measurement) {
    if (!getBlockTableId().isNull())
        throw OdError(eAlreadyInDb, L"database already initialised");
    bool undo = isUndoRecording();
    disableUndoRecording(true);

    // The named-objects dictionary gets a low handle like in files written by the CAD programs.
    OdDbDictionaryPtr nod = OdDbDictionary::createObject();
    nod->setTreatElementsAsHard(true);
    m_namedObjectsDict = addOdDbObject(nod);

    addTable<OdDbBlockTable>(this, OdDbField::kBlockTable);
    addTable<OdDbLayerTable>(this, OdDbField::kLayerTable);
    addTable<OdDbTextStyleTable>(this, OdDbField::kTextStyleTable);
    addTable<OdDbLinetypeTable>(this, OdDbField::kLinetypeTable);
    addTable<OdDbViewTable>(this, OdDbField::kViewTable);
    addTable<OdDbUCSTable>(this, OdDbField::kUCSTable);
    addTable<OdDbViewportTable>(this, OdDbField::kViewportTable);
    addTable<OdDbRegAppTable>(this, OdDbField::kRegAppTable);
    addTable<OdDbDimStyleTable>(this, OdDbField::kDimStyleTable);

    addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"ByBlock");
    addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"ByLayer");
    auto continuous = addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"Continuous");
    continuous->setComments(L"Solid line");

    auto layer0 = addRecord<OdDbLayerTableRecord>(this, OdDbField::kLayerTable, L"0");
    layer0->setLinetypeObjectId(getLinetypeContinuousId());

    auto standard = addRecord<OdDbTextStyleTableRecord>(this, OdDbField::kTextStyleTable, L"Standard");
    standard->setFileName(L"txt");

    addRecord<OdDbRegAppTableRecord>(this, OdDbField::kRegAppTable, L"ACAD");

    addRecord<OdDbBlockTableRecord>(this, OdDbField::kBlockTable, odDbModelSpaceName());
    addRecord<OdDbBlockTableRecord>(this, OdDbField::kBlockTable, odDbPaperSpaceName());

    addDictionary(nod, L"ACAD_GROUP");
    addDictionary(nod, L"ACAD_LAYOUT");
    addDictionary(nod, L"ACAD_MLINESTYLE");
    addDictionary(nod, L"ACAD_PLOTSETTINGS");
    OdDbDictionaryWithDefaultPtr plotStyles = OdDbDictionaryWithDefault::createObject();
    nod->setAt(L"ACAD_PLOTSTYLENAME", plotStyles);

    setCLAYER(getLayerZeroId());
    setSysVar(L"TEXTSTYLE", getTextStyleStandardId());
    setSysVar(L"CELTYPE", getLinetypeByLayerId());
    setMEASUREMENT(measurement);
    if (measurement == OdDb::kMetric) {
        setSysVar(L"LIMMAX", OdGePoint3d(420, 297, 0));
        setSysVar(L"TEXTSIZE", 2.5);
        setINSUNITS(OdDb::kUnitsMillimeters);
    }
    setHandseed(m_handseed);
    disableUndoRecording(false);
    (void)undo;
}
