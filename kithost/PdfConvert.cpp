/*
 * Turns PDF pages into drawings by driving the kit's importer page by page. ConvertPdfPageToDwg
 * first reads the page count, clamps the requested range and then either writes one file per page
 * or places all pages in one drawing; ConvertPdfToDwgAllPages hands the drawing back without
 * writing it. Both paths set up importers through CreatePdfImporter and drawings through
 * CreateImportDatabase. Undo recording is off during the import and is switched on again before a
 * drawing is written or handed over. Failures are mostly logged where they occur and passed up as
 * 0, false or null.
 */
#include "kithost/PdfConvert.h"

#include <algorithm>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/KitFileOutput.h"
#include "kithost/KitHelpers.h"
#include "kithost/ODAContext.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

// Importing fills the progress from 0 to 0.85 and writing the DWG the remaining 0.15.
constexpr float kImportShare = 0.85f;
constexpr double kZoomMargin = 1.02;

OdString KitPath(const std::wstring& path) {
    return OdString::fromUtf8(np::ResolvePath(path));
}

void BindProgress(CQZDbHostAppServices* services, const KitProgressCallback& progress, float base, float span) {
    if (!services) {
        return;
    }
    // Everything is captured by value because the callback runs after this function has returned,
    // when the caller's arguments may be gone.
    services->SetProgressCallback([progress, base, span](int phase, int percent) {
        MapKitProgress(progress, base, span, phase, percent);
    });
}

OdPdfImportPtr CreatePdfImporter(const std::wstring& path, int page, double x, double y, OdDbDatabase* database) {
    OdPdfImportModulePtr module = OdPdfImportModule::cast(CODAContext::GetInstance()->m_pdfImportModule.get());
    // The context holds no import module if loading it failed at start-up, and the conversion then
    // ends here with a null importer.
    if (!module) {
        return OdPdfImportPtr();
    }
    OdPdfImportPtr importer = module->create();
    if (!importer || !importer->properties()) {
        return OdPdfImportPtr();
    }
    // The settings have to be in the dictionary before LoadPdfDocument and ImportPdfPage run on
    // this importer.
    OdRxDictionary* props = importer->properties();
    props->putAt(L"PdfPath", OdRxVariantValue(KitPath(path)));
    props->putAt(L"UseClipping", OdRxVariantValue(true));
    props->putAt(L"UsePageBorderClipping", OdRxVariantValue(true));
    props->putAt(L"UseImageClipping", OdRxVariantValue(true));
    props->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(page)));
    props->putAt(L"InsertionPointX", OdRxVariantValue(x));
    props->putAt(L"InsertionPointY", OdRxVariantValue(y));
    // Callers that only want the page count pass no database; they load the document but never
    // import a page.
    if (database) {
        props->putAt(L"Database", database);
    }
    return importer;
}

bool LoadPdfDocument(OdPdfImport* importer) {
    const int code = importer->loadDocument();
    if (code != OdPdfImport::success) {
        LogDebug(L"PdfImport--loadDocument--errcode:%d", code);
        return false;
    }
    return true;
}

bool ImportPdfPage(OdPdfImport* importer) {
    // Needs a document already opened by LoadPdfDocument. The page is loaded first and then
    // imported, and a failure of either step is logged under its own name.
    int code = importer->loadPage();
    if (code != OdPdfImport::success) {
        LogDebug(L"PdfImport--loadPage--errcode:%d", code);
        return false;
    }
    code = importer->import();
    if (code != OdPdfImport::success) {
        LogDebug(L"PdfImport--import--errcode:%d", code);
        return false;
    }
    return true;
}

// Pages side by side along X from the origin: each next page a tenth of the first zoomed width further.
bool ImportPdfPages(const std::wstring& path, std::uint32_t first, std::uint32_t last, const KitProgressCallback& progress,
                    CQZDbHostAppServices* services, OdDbDatabase* database) {
    // An empty range is a success with nothing imported, as for a PDF that reports 0 pages. It
    // also protects the unsigned sum below: with first 1 and last 0, last - first + 1 wraps to 0
    // and would be a divisor.
    if (last < first) {
        return true;
    }
    // Four pages get 0.2125 each, so the third one starts at 0.425.
    const float share = kImportShare / float(last - first + 1);
    double x = 0;
    // A negative gap means it has not been measured yet; the first successful zoom sets it once
    // for all later pages.
    double gap = -1;
    bool lastZoomed = false;
    for (std::uint32_t page = first; page <= last; ++page) {
        BindProgress(services, progress, float(page - first) * share, share);
        // Each page gets a fresh importer, because the page number and insertion point are fixed
        // when the importer is set up.
        OdPdfImportPtr importer = CreatePdfImporter(path, int(page), x, 0, database);
        if (!importer) {
            LogDebug(L"PdfConvertToDwgForMerge--Create pdf importer fail!");
            return false;
        }
        if (!LoadPdfDocument(importer.get()) || !ImportPdfPage(importer.get())) {
            return false;
        }
        // Reset for each page, so after the loop it tells whether the last page was zoomed.
        lastZoomed = false;
        try {
            double width = 0;
            if (ZoomActiveViewportToExtents(database, kZoomMargin, &width)) {
                if (gap < 0) {
                    gap = width * 10 / 100;
                }
                // Assigned rather than added, since width is taken to span everything imported so
                // far. A first width of 200 gives a gap of 20 and puts page two at 220; if the
                // next width is 420, page three goes to 440.
                x = width + gap;
                lastZoomed = true;
            } else {
                // Without a measured width the page's own width is used: a page 100 wide moves the
                // next one on by 110.
                x += importer->pageWidth() * 1.1;
            }
        } catch (const OdError& error) {
            LogDebug(L"PdfConvertToDwgForMerge--zoom extents:%s", error.description().c_str());
            return false;
        } catch (...) {
            LogDebug(L"PdfConvertToDwgForMerge--zoom extents: Unknown exception is caught...");
            return false;
        }
    }
    // Skipped when the last page was already zoomed, as nothing has been added to the drawing
    // since.
    if (!lastZoomed) {
        ZoomActiveViewportToExtents(database, kZoomMargin);
    }
    return true;
}

std::wstring OutputFolder(const std::wstring& pdfPath, const TPdf2DwgParam& param) {
    if (!param.outputFolder.empty()) {
        return param.outputFolder;
    }
    // The separator stays in the result so that a file name can follow directly: C:\docs\a.pdf
    // gives C:\docs\. A bare file name gives an empty folder. The forward slash is tried only when
    // there is no backslash at all.
    std::size_t cut = pdfPath.find_last_of(L'\\');
    if (cut == std::wstring::npos) {
        cut = pdfPath.find_last_of(L'/');
    }
    return cut == std::wstring::npos ? std::wstring() : pdfPath.substr(0, cut + 1);
}

// Writes the drawing as DWG (version 33 of the kit, the newest it writes) and records the file.
void WriteDwg(OdDbDatabase* database, CQZDbHostAppServices* services, const KitProgressCallback& progress,
              const std::wstring& path, std::vector<std::wstring>& outputs) {
    BindProgress(services, progress, kImportShare, 1.0f - kImportShare);
    // CreateImportDatabase switched undo recording off for the import; it is switched on again
    // before the drawing is written.
    database->disableUndoRecording(false);
    WriteFileReplacing(path, [database](const std::wstring& temp) {
        const OdResult result = database->writeFile(KitPath(temp), OdDb::kDwg, OdDb::versionOfCode(33));
        if (result != eOk) {
            // The error code becomes an exception so that a failed write leaves WriteDwg before
            // the path is added to outputs.
            throw OdError(result);
        }
    });
    outputs.push_back(path);
}

// New host services and a new import drawing of them; null (logged under step) when either fails.
OdDbDatabasePtr NewServicesAndDatabase(CQZDbHostAppServicesPtr& services, const wchar_t* step) {
    OdDbDatabasePtr database;
    try {
        // The services go back through the reference parameter, because the caller needs them for
        // progress as long as it works on the drawing.
        services = CQZDbHostAppServices::CreateObject();
        database = CreateImportDatabase(services.get());
    } catch (const OdError&) {
        database.release();
    }
    if (!database) {
        LogDebug((std::wstring(step) + L"--Create empty database fail!").c_str());
    }
    return database;
}

// WriteDwg (zoomed to the extents first when asked) with its failure logged under step.
bool WriteDwgLogged(OdDbDatabase* database, CQZDbHostAppServices* services, const KitProgressCallback& progress,
                    const std::wstring& path, std::vector<std::wstring>& outputs, const wchar_t* step, bool zoom) {
    try {
        // The zoom sits inside the try block, so a zoom that throws counts as a failed write and
        // no file is recorded.
        if (zoom) {
            ZoomActiveViewportToExtents(database, kZoomMargin);
        }
        WriteDwg(database, services, progress, path, outputs);
        return true;
    } catch (const OdError& error) {
        // The step name becomes part of the format string, so it must not contain a percent sign.
        LogDebug((std::wstring(step) + L"--Write file fail of database:%s").c_str(), error.description().c_str());
    } catch (...) {
        LogDebug((std::wstring(step) + L"--Write file fail of database: Unknown exception is caught...").c_str());
    }
    return false;
}

int ConvertPdfToDwgForSplit(const std::wstring& path, const TPdf2DwgParam& param, const KitProgressCallback& progress,
                            std::vector<std::wstring>& outputs) {
    // Relies on the caller having clamped the range so that lastPage is not below firstPage; pages
    // 3 to 5 give 3.
    const std::uint32_t count = param.lastPage - param.firstPage + 1;
    const float share = kImportShare / float(count);
    const std::wstring folder = OutputFolder(path, param);
    for (std::uint32_t page = param.firstPage; page <= param.lastPage; ++page) {
        // Declared before the database so that it is destroyed after it; each page gets a new pair
        // of both.
        CQZDbHostAppServicesPtr services;
        OdDbDatabasePtr database = NewServicesAndDatabase(services, L"PdfConvertToDwgForSplit");
        if (!database) {
            return 0;
        }
        BindProgress(services.get(), progress, float(page - param.firstPage) * share, share);
        OdPdfImportPtr importer = CreatePdfImporter(path, int(page), 0, 0, database.get());
        if (!importer) {
            LogDebug(L"PdfConvertToDwgForSplit--Create pdf importer fail!");
            return 0;
        }
        if (!LoadPdfDocument(importer.get()) || !ImportPdfPage(importer.get())) {
            return 0;
        }
        // Only the range 1 to 1 keeps the plain base name. Page 3 of "plan" becomes "plan(第3页)",
        // even when it is the only page asked for.
        const bool alone = param.firstPage == 1 && param.lastPage == 1;
        const std::wstring stem = alone ? param.baseName : FormatW(L"%s(第%d页)", param.baseName.c_str(), int(page));
        const std::wstring output = MakeNumberedFileName(folder, stem, L"dwg", 0);
        if (!WriteDwgLogged(database.get(), services.get(), progress, output, outputs, L"PdfConvertToDwgForSplit", true)) {
            // Files of earlier pages stay in outputs here; ConvertPdfPageToDwg deletes them when
            // it sees the 0.
            return 0;
        }
    }
    return 1;
}

int ConvertPdfToDwgForMerge(const std::wstring& path, const TPdf2DwgParam& param, const KitProgressCallback& progress,
                            std::vector<std::wstring>& outputs) {
    CQZDbHostAppServicesPtr services;
    OdDbDatabasePtr database = NewServicesAndDatabase(services, L"PdfConvertToDwgForMerge");
    if (!database) {
        return 0;
    }
    if (!ImportPdfPages(path, param.firstPage, param.lastPage, progress, services.get(), database.get())) {
        return 0;
    }
    const std::wstring output = MakeNumberedFileName(OutputFolder(path, param), param.baseName, L"dwg", 0);
    // No zoom is asked for, because ImportPdfPages has already left the drawing zoomed to its
    // extents.
    return WriteDwgLogged(database.get(), services.get(), progress, output, outputs, L"PdfConvertToDwgForMerge", false)
               ? 1
               : 0;
}

}  // namespace

void RenameLayoutsToChinese(OdDbDatabasePtr database) {
    if (!database) {
        return;
    }
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(database->getLayoutDictionaryId().openObject());
    if (!layouts) {
        return;
    }
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        // Opened for writing because setLayoutName may follow. Entries that are not layouts are
        // passed over.
        OdDbLayoutPtr layout = OdDbLayout::cast(it->getObject(OdDb::kForWrite).get());
        if (!layout) {
            continue;
        }
        std::wstring name = layout->getLayoutName().c_str();
        // The match is case-sensitive, and a name without the word is never set again.
        if (name.find(L"Layout") == std::wstring::npos) {
            continue;
        }
        for (std::size_t at = name.find(L"Layout"); at != std::wstring::npos; at = name.find(L"Layout", at)) {
            name.replace(at, 6, L"布局");
            // Steps over the two characters just inserted in place of six, so the search moves on:
            // "Layout1" becomes "布局1".
            at += 2;
        }
        layout->setLayoutName(OdString(name.c_str()));
    }
}

OdDbDatabasePtr CreateImportDatabase(CQZDbHostAppServices* services) {
    // Null services give a null drawing, which callers handle like any other failed creation.
    if (!services) {
        return OdDbDatabasePtr();
    }
    OdDbDatabasePtr database = services->createDatabase(true, OdDb::kEnglish);
    if (!database) {
        return database;
    }
    database->setTILEMODE(true);
    database->disableUndoRecording(true);
    RenameLayoutsToChinese(database);
    return database;
}

int ConvertPdfToDwgAllPages(const std::wstring& pdfPath, KitProgressCallback progress, CQZDbHostAppServicesPtr services,
                            OdDbDatabasePtr& database) {
    // The work is done on a local pointer, so the caller's database stays as it was unless every
    // page succeeds.
    OdDbDatabasePtr created;
    try {
        created = CreateImportDatabase(services.get());
    } catch (const OdError&) {
        created.release();
    }
    if (!created) {
        LogDebug(L"PdfConvertToDwgOfAllPage--Create empty database fail!");
        return 0;
    }
    // This importer serves only to read the page count. It is released before ImportPdfPages opens
    // the same file with importers of its own.
    OdPdfImportPtr reader = CreatePdfImporter(pdfPath, 1, 0, 0, nullptr);
    if (!reader) {
        LogDebug(L"PdfConvertToDwgOfAllPage--Create pdf importer fail!");
        return 0;
    }
    if (!LoadPdfDocument(reader.get())) {
        return 0;
    }
    const int pages = reader->pageCount();
    reader.release();
    if (!ImportPdfPages(pdfPath, 1, std::uint32_t(pages), progress, services.get(), created.get())) {
        return 0;
    }
    // No DWG is written on this path, so undo recording has to be switched on here instead of in
    // WriteDwg.
    created->disableUndoRecording(false);
    database = created;
    return 1;
}

int ConvertPdfPageToDwg(const std::wstring& pdfPath, TPdf2DwgParam param, KitProgressCallback progress,
                        std::vector<std::wstring>& outputs) {
    // param is a copy, so these corrections do not reach the caller.
    if (param.firstPage == 0) {
        param.firstPage = 1;
    }
    OdPdfImportPtr reader = CreatePdfImporter(pdfPath, 1, 0, 0, nullptr);
    if (!reader) {
        LogDebug(L"PdfConvertToDwg--Create pdf importer fail!");
        return 0;
    }
    if (!LoadPdfDocument(reader.get())) {
        return 0;
    }
    // At least 1, so that the clamping below cannot bring a page number down to 0.
    const std::uint32_t count = std::uint32_t(std::max(reader->pageCount(), 1));
    reader.release();
    // With 10 pages, a request for 12 to 20 becomes 10 to 10, and one for 5 to 3 becomes 5 to 5.
    // The last test must come after both clamps, since they can change which end is larger.
    if (param.lastPage > count) {
        param.lastPage = count;
    }
    if (param.firstPage > count) {
        param.firstPage = count;
    }
    if (param.lastPage < param.firstPage) {
        param.lastPage = param.firstPage;
    }
    // Only what this call wrote is taken back on failure: files listed before it belong to the caller.
    const std::size_t before = outputs.size();
    const int result = param.merge ? ConvertPdfToDwgForMerge(pdfPath, param, progress, outputs)
                                   : ConvertPdfToDwgForSplit(pdfPath, param, progress, outputs);
    if (!result) {
        // If a split fails on its third page, the files of the first two are deleted here and
        // their entries removed.
        for (std::size_t i = before; i < outputs.size(); ++i) {
            DeleteFileW(outputs[i].c_str());
        }
        outputs.resize(before);
    }
    return result;
}
