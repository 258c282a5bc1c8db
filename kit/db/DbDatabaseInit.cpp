/*
 * Fills an empty database with the objects and header variables a new drawing starts from. The
 * order of steps matters: the named-objects dictionary and the symbol tables come first, then the
 * records that go into those tables, then the layouts that tie to the two space blocks, and last
 * the header variables that hold ids of records made before. The helpers work through ids stored
 * in the database, so a later step can reach what an earlier one registered.
 */
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/db/DbVisualStyle.h"

namespace {

// Besides adding the table, this stores its id under its kind, which is how addRecord finds it
// again. The table is added with a null owner id.
template <class Table>
OdDbObjectId addTable(OdDbDatabase* db, OdDbField::Table kind) {
    OdSmartPtr<Table> table = Table::createObject();
    OdDbObjectId id = db->addOdDbObject(table);
    db->setSymbolTableId(kind, id);
    return id;
}

// Needs addTable for the same kind first, since the table is opened through its registered id. The
// record is named before the table takes it, and is returned so that the caller can set more on
// it.
template <class Record>
OdSmartPtr<Record> addRecord(OdDbDatabase* db, OdDbField::Table kind, const OdString& name) {
    OdSmartPtr<Record> rec = Record::createObject();
    rec->setName(name);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getSymbolTableId(kind).openObject(OdDb::kForWrite));
    table->add(rec);
    return rec;
}

// The owner must already be in a database and open for write, as setAt checks both. setAt adds the
// new dictionary to that database; only its id comes back, so a caller that wants to fill it opens
// it again.
OdDbObjectId addDictionary(OdDbDictionary* owner, const OdString& key) {
    OdDbDictionaryPtr dict = OdDbDictionary::createObject();
    return owner->setAt(key, dict);
}

}  // namespace

void OdDbDatabase::initialize(OdDb::MeasurementValue measurement) {
    // A block table id marks a database as filled. A second run would register new tables over
    // those in use.
    if (!getBlockTableId().isNull())
        throw OdError(eAlreadyInDb, L"database already initialised");
    // Keeps the default objects out of undo. The disabling is counted, so it must be matched by
    // the call at the end, and an outer disable stays in force after it.
    disableUndoRecording(true);

    // The named-objects dictionary gets a low handle like in files written by the CAD programs.
    OdDbDictionaryPtr nod = OdDbDictionary::createObject();
    // With hard ownership the dictionary erases an object whose key is given to another one, and
    // passes its own erasure on to its entries.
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

    // Linetypes come before the layers because layer 0 below takes the id of Continuous, which
    // must exist by then.
    addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"ByBlock");
    addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"ByLayer");
    auto continuous = addRecord<OdDbLinetypeTableRecord>(this, OdDbField::kLinetypeTable, L"Continuous");
    continuous->setComments(L"Solid line");

    auto layer0 = addRecord<OdDbLayerTableRecord>(this, OdDbField::kLayerTable, L"0");
    layer0->setLinetypeObjectId(getLinetypeContinuousId());

    auto standard = addRecord<OdDbTextStyleTableRecord>(this, OdDbField::kTextStyleTable, L"Standard");
    standard->setFileName(L"txt");

    addRecord<OdDbRegAppTableRecord>(this, OdDbField::kRegAppTable, L"ACAD");
    auto dimStandard = addRecord<OdDbDimStyleTableRecord>(this, OdDbField::kDimStyleTable, L"Standard");
    auto active = addRecord<OdDbViewportTableRecord>(this, OdDbField::kViewportTable, L"*Active");
    active->setCenterPoint(OdGePoint2d(6, 4.5));

    auto model = addRecord<OdDbBlockTableRecord>(this, OdDbField::kBlockTable, odDbModelSpaceName());
    auto paper = addRecord<OdDbBlockTableRecord>(this, OdDbField::kBlockTable, odDbPaperSpaceName());

    addDictionary(nod, L"ACAD_GROUP");
    OdDbObjectId layoutsId = addDictionary(nod, L"ACAD_LAYOUT");
    {
        // setAt needs the dictionary open for write; the inner block ends that use once both
        // layouts are in.
        OdDbDictionaryPtr layouts = OdDbDictionary::cast(layoutsId.openObject(OdDb::kForWrite));
        const struct {
            const wchar_t* name;
            OdDbBlockTableRecord* block;
            int tab;
        } kLayouts[] = {{L"Model", model, 0}, {L"Layout1", paper, 1}};
        // Layout and block point at each other: the layout gets the block's id, and the block gets
        // the id that setAt returns after adding the layout. "Model" with tab 0 gets the model
        // flag, "Layout1" with tab 1 does not.
        for (const auto& l : kLayouts) {
            OdDbLayoutPtr layout = OdDbLayout::createObject();
            layout->setLayoutName(l.name);
            layout->setTabOrder(l.tab);
            layout->setBlockTableRecordId(l.block->objectId());
            layout->setFlag(OdDbPlotSettings::kModelType, l.tab == 0);
            l.block->setLayoutId(layouts->setAt(l.name, layout));
        }
    }
    addDictionary(nod, L"ACAD_MLINESTYLE");
    addDictionary(nod, L"ACAD_PLOTSETTINGS");
    {
        // The display styles views ask for by name; the kit draws 2-D wireframe.
        OdDbDictionaryPtr styles =
            OdDbDictionary::cast(addDictionary(nod, L"ACAD_VISUALSTYLE").openObject(OdDb::kForWrite));
        OdDbVisualStylePtr wire = OdDbVisualStyle::createObject();
        // The style is described as a chain of raw DXF groups kept with the object, and groups
        // stays on its first item, the subclass marker.
        OdResBufPtr groups = OdResBuf::newRb(100, OdString(L"AcDbVisualStyle"));
        // The record as drawings carry it: name, type, the record's version (177) and the internal-use
        // flag (291), which other readers look for before the style's properties.
        groups->setNext(OdResBuf::newRb(2, OdString(L"2dWireframe")))
            ->setNext(OdResBuf::newRb(70, std::int64_t(4)))
            ->setNext(OdResBuf::newRb(177, std::int64_t(3)))
            ->setNext(OdResBuf::newRb(291, std::int64_t(0)));
        wire->keptData().dxfGroups = groups;
        wire->keptData().originalDxfName = L"VISUALSTYLE";
        styles->setAt(L"2dWireframe", wire);
    }
    // Made by hand because addDictionary creates the plain class, which has no default entry id.
    OdDbDictionaryWithDefaultPtr plotStyles = OdDbDictionaryWithDefault::createObject();
    nod->setAt(L"ACAD_PLOTSTYLENAME", plotStyles);

    // These variables hold object ids, so they can be set only now that the records exist.
    setCLAYER(getLayerZeroId());
    setSysVar(L"TEXTSTYLE", getTextStyleStandardId());
    setSysVar(L"CELTYPE", getLinetypeByLayerId());
    setSysVar(L"DIMSTYLE", dimStandard->objectId());
    setMEASUREMENT(measurement);
    // Other measurement values keep the sizes and units the database already has.
    if (measurement == OdDb::kMetric) {
        setSysVar(L"LIMMAX", OdGePoint3d(420, 297, 0));
        setSysVar(L"TEXTSIZE", 2.5);
        setINSUNITS(OdDb::kUnitsMillimeters);
        // Metric drawings get the metric dimension sizes.
        const struct {
            const char* var;
            double value;
        } kMetric[] = {{"DIMASZ", 2.5}, {"DIMEXO", 0.625}, {"DIMDLI", 3.75}, {"DIMEXE", 1.25},
                       {"DIMTXT", 2.5}, {"DIMCEN", 2.5},   {"DIMGAP", 0.625}};
        for (const auto& m : kMetric)
            dimStandard->setVar(OdString(m.var), m.value);
        // The cast makes this an integer value, not a floating one. Two decimals show a length of
        // 3.14159 as 3.14; the next three settings turn the text along the dimension line and put
        // it above.
        dimStandard->setVar(L"DIMDEC", std::int64_t(2));
        dimStandard->setVar(L"DIMTIH", false);
        dimStandard->setVar(L"DIMTOH", false);
        dimStandard->setVar(L"DIMTAD", std::int64_t(1));
    }
    setHandseed(m_handseed);
    disableUndoRecording(false);
}
