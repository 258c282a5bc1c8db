#pragma once
// The kit's DWF writer ("TD_Dwf7Export"): the active layout of a drawing as a DWF 6.0 package, a zip
// archive behind the "(DWF V06.00)" header with a manifest, one ePlot section with its descriptor and
// the sheet's 2-D graphics stream. Lines, polylines and curves go out as polylines, filled areas as
// polygons (contours for areas with holes), TrueType text as text; SHX text as its strokes. The sheet is
// the drawing's extents: rays and construction lines are cut to it.
#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/runtime/RxModule.h"

struct DwExportParams {
    enum Format { kCompressedBinary = 0, kUncompressedBinary = 1, kAscii = 2 };
    OdDbDatabase* database = nullptr;
    OdString dwfFileName;
    ODCOLORREF background = 0xFFFFFF;
    const ODCOLORREF* palette = nullptr;  // 256 entries; null: the light-background palette
    int format = kCompressedBinary;
    int version = 600;
    bool embedAllFonts = true;
};

class OdDwfExport : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDwfExport);

public:
    OdDwfExport() = default;
    // Writes the file; failures raise the kit's error (eNotImplementedYet for versions other than 6.0,
    // eFileWriteError when the file cannot be written) and leave whatever was at the path.
    void exportDwf(const DwExportParams& params);
};
using OdDwfExportPtr = OdSmartPtr<OdDwfExport>;

class OdDwfExportModule : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdDwfExportModule);

public:
    OdDwfExportModule() = default;
    virtual OdDwfExportPtr create();
};
using OdDwfExportModulePtr = OdSmartPtr<OdDwfExportModule>;

OdRxModule* odDwfExportModuleEntry();
// Offers "TD_Dwf7Import" and "TD_Dwf7Export" to the dynamic linker.
void odDwfRegisterModules();
