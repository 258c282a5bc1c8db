#include "kit/db/DbSymbolTableRecord.h"

#include "kit/db/DbFiler.h"
#include "kit/db/DbSymbolTable.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbSymbolTableRecord, OdDbObject, L"AcDbSymbolTableRecord")
ODRX_DEFINE_MEMBERS2(OdDbRegAppTableRecord, OdDbSymbolTableRecord, L"AcDbRegAppTableRecord", L"APPID", L"")

namespace {

// DWG: the record prefix (name, referenced bit, xref index, dependent bit) is read by the DWG layer with
// the common data; the rows here carry the DXF side.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbSymbolTableRecord::kName,
     .name = "name",
     .type = OdDbField::kString,
     .dxf = 2,
     .subclass = "AcDbSymbolTableRecord"},
    {.id = OdDbSymbolTableRecord::kFlags, .name = "flags", .type = OdDbField::kInt16, .dxf = 70},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbSymbolTableRecord, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbSymbolTableRecord::fields() {
    return kTable;
}

void OdDbSymbolTableRecord::setName(const OdString& name) {
    if (name == getName())
        return;
    if (!odDbIsValidSymbolName(name))
        throw OdError(eInvalidSymbolTableName, name);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(ownerId().openObject());
    if (table) {
        OdDbObjectId other = table->getAt(name);
        if (!other.isNull() && other != objectId())
            throw OdError(eDuplicateRecordName, name);
    }
    setFieldString(kName, name);
}

OdResult OdDbSymbolTableRecord::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // Dimension styles carry their handle in 105; everything else is in the table.
    return OdDbObject::dxfInGroup(filer, code, subclass);
}

void OdDbSymbolTableRecord::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    if (!r12)
        filer->wrSubclassMarker(L"AcDbSymbolTableRecord");
    if (!r12 && !dxfSubclass().isEmpty())
        filer->wrSubclassMarker(dxfSubclass());
    filer->wrString(2, getName());
    filer->wrInt16(70, std::int16_t(flags()));
    dxfOutRows(filer, kFieldCount, dxfSubclass());
}
