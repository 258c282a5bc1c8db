#pragma once

#include "kit/db/DbObject.h"

// A named record of a symbol table. The name and the common flags are its first rows; classes add
// theirs after them.
class OdDbSymbolTableRecord : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbSymbolTableRecord);
    ODDB_DECLARE_FIELDS();

    enum { kName, kFlags, kFieldCount };

    OdDbSymbolTableRecord() = default;

    OdString getName() const { return fieldString(kName); }
    // Renames; an invalid name or one another live record of the table has raises the kit's error.
    void setName(const OdString& name);
    // Bit 16: from an external reference; 32: resolved xref dependency; 64: referenced (R12 files).
    int flags() const { return int(fieldInt(kFlags)); }
    void setFlags(int f) { setFieldInt(kFlags, f); }
    bool isDependent() const { return (flags() & 16) != 0; }
    bool isResolved() const { return (flags() & 32) != 0; }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    // DXF subclass marker of the record's own data ("AcDbLayerTableRecord").
    virtual OdString dxfSubclass() const { return OdString(); }
};
using OdDbSymbolTableRecordPtr = OdSmartPtr<OdDbSymbolTableRecord>;

// A registered application: the name XData is filed under.
class OdDbRegAppTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbRegAppTableRecord);
    OdDbRegAppTableRecord() = default;
    OdString dxfSubclass() const override { return L"AcDbRegAppTableRecord"; }
};
using OdDbRegAppTableRecordPtr = OdSmartPtr<OdDbRegAppTableRecord>;
