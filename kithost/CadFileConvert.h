// The file conversions of the converter and the view other than PDF import: a DWF file into a new
// drawing, a drawing written again as another DWG version or as DXF, and a drawing exported to DWF
// and to SVG. Every file is written beside its destination and replaces it only when complete.
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"
#include "kithost/PdfConvert.h"
#include "kithost/QZDbHostAppServices.h"

// A DWF or DWFx file into a new drawing of services; true when database received it.
bool ConvertDwfToDwg(const std::wstring& dwfPath, KitProgressCallback progress, CQZDbHostAppServicesPtr services,
                     OdDbDatabasePtr& database);
// The version converter's "R12" entry: a DWG of that release is refused ("Save cad file fail:R12 DWG is
// not written by this build") and nothing is written.
inline constexpr int kR12DwgVersionCode = 16;
// version: the kit's version code (33 2018 ... 23 2000, 21 R14, 19 R13); saveType 0 DWG, 1 DXF, 2 binary
// DXF. 1 or 0.
int SaveCadFileAs(const std::wstring& source, const std::wstring& destination, int version, int saveType,
                  KitProgressCallback progress);
int ExportDatabaseToDwf(const std::wstring& source, const std::wstring& destination, KitProgressCallback progress);
int ExportDatabaseToSvg(const std::wstring& source, const std::wstring& destination, KitProgressCallback progress);

namespace np_test {
// Makes the next SVG device update throw, as a failing rendering would.
void FailNextSvgRendering();
// Makes the zoom to extents after the next DWF import fail.
void FailNextImportZoom();
}  // namespace np_test
