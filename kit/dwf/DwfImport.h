#pragma once
// The kit's DWF importer ("TD_Dwf7Import"): the 2-D sheets of a DWF file (a DWF 6 package, an older
// single-stream DWF) or of a DWFx file (fixed pages of an XPS package) become entities of model space.
//
// Properties, set by name on properties(): "Database" (the target), "DwfPath" (string),
// "PreserveColorIndices" (bool: colours set by palette index keep that index), "DwgPalette" (the
// address of a 256-entry palette as a 64-bit integer, to match colours to indexes), "LayoutNumber"
// (-1 every sheet side by side, else the sheet from 0), "ImportW3d" (3-D streams; not read).
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxModule.h"

class OdDwfImport : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDwfImport);

public:
    enum ImportResult { success = 0, fail = 1, bad_password = 2, bad_file = 3, bad_database = 4, no_sheets = 5 };

    OdDwfImport();
    OdRxDictionary* properties() const { return m_props.get(); }
    ImportResult import();
    // Entities the last import added.
    int importedCount() const { return m_imported; }

private:
    ImportResult importFile();
    OdRxDictionaryPtr m_props;
    int m_imported = 0;
};
using OdDwfImportPtr = OdSmartPtr<OdDwfImport>;

class OdDwfImportModule : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdDwfImportModule);

public:
    OdDwfImportModule() = default;
    virtual OdDwfImportPtr create();
};
using OdDwfImportModulePtr = OdSmartPtr<OdDwfImportModule>;

OdRxModule* odDwfImportModuleEntry();
