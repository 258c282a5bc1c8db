// PDF pages into drawings through the kit's PDF importer: page ranges into DWG files for the converter
// (one file per page, or all pages side by side in one), and every page into a new drawing for the view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kithost/QZDbHostAppServices.h"

struct TPdf2DwgParam {
    std::wstring outputFolder;  // ends with a separator; empty: the PDF's folder
    std::wstring baseName;      // stem of the output names
    std::uint32_t firstPage = 1;  // from 1; 0 is taken as 1
    std::uint32_t lastPage = 1;   // inclusive
    int merge = 0;                // non-zero: one DWG with every page
};

using KitProgressCallback = std::function<void(float)>;

// Writes the pages as DWG files and appends each file written to outputs; 1 on success, 0 on failure
// (the files this call wrote are then deleted again).
int ConvertPdfPageToDwg(const std::wstring& pdfPath, TPdf2DwgParam param, KitProgressCallback progress,
                        std::vector<std::wstring>& outputs);
// Every page into a new drawing of services, handed over in database (undo recording on); 1 or 0.
int ConvertPdfToDwgAllPages(const std::wstring& pdfPath, KitProgressCallback progress,
                            CQZDbHostAppServicesPtr services, OdDbDatabasePtr& database);
// Every "Layout" in a layout's name becomes "布局".
void RenameLayoutsToChinese(OdDbDatabasePtr database);
// A new drawing of services for an import: model space current, undo recording off, layouts renamed.
OdDbDatabasePtr CreateImportDatabase(CQZDbHostAppServices* services);
