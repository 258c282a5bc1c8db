/*
 * Runs whole-file drawing conversions around the kit. The paths that start from a drawing read and
 * audit it, write it through WriteFileReplacing into a temporary file, and turn kit errors from
 * either step into a log line and the result 0. The two exports share one frame, RunExport, which
 * takes the writing step as a function. The DWF import goes the other way: it fills a database it
 * has created and hands it to the caller only once the import has succeeded. Two atomic flags let
 * tests force a failure in the middle of a run.
 */
#include "kithost/CadFileConvert.h"

#include <atomic>
#include <filesystem>

#include "kit/db/DbLayout.h"
#include "kit/dwf/DwfExport.h"
#include "kit/dwf/DwfImport.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/KitFileOutput.h"
#include "kithost/KitHelpers.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "platform/core/Path.h"

namespace {

// One-shot flags: the code that honours one reads and clears it in a single exchange, so a request
// fails one run, whichever thread gets there first.
std::atomic<bool> g_failNextSvgRendering{false};
std::atomic<bool> g_failNextZoom{false};

OdString KitPath(const std::wstring& path) {
    return OdString(np::WidePath(np::ResolvePath(path)));
}

void BindProgress(CQZDbHostAppServices* services, const KitProgressCallback& progress, float base, float span) {
    // The callback and its range are captured by value, because the services keep this function
    // after BindProgress has returned. Base and span place one stage within the whole: a save
    // reads with 0 and 0.5, then writes with 0.5 and 0.5.
    services->SetProgressCallback([progress, base, span](int phase, int percent) {
        MapKitProgress(progress, base, span, phase, percent);
    });
}

// Reads and audits a drawing; the kit's error is thrown on.
OdDbDatabasePtr ReadAndAudit(CQZDbHostAppServices* services, const std::wstring& path) {
    OdDbDatabasePtr db = services->readFile(KitPath(path));
    auto audit = CreateAuditInfo();
    odThrowIfFailed(db->auditDatabase(audit.get()));
    return db;
}

// Reads the source for a file-to-file conversion and logs a failure with the given prefix.
OdDbDatabasePtr ReadSource(CQZDbHostAppServices* services, const std::wstring& path, const KitProgressCallback& progress,
                           const wchar_t* failurePrefix) {
    BindProgress(services, progress, 0.0f, 0.5f);
    try {
        return ReadAndAudit(services, path);
    } catch (const OdError& error) {
        LogDebug((std::wstring(failurePrefix) + L":%s").c_str(), error.description().c_str());
    } catch (...) {
        LogDebug((std::wstring(failurePrefix) + L": Unknown exception is caught...").c_str());
    }
    // A null database is the sign of failure; callers test for it and need not catch or log
    // anything themselves.
    return OdDbDatabasePtr();
}

// Also false when the current layout id does not open as a layout.
bool ActiveLayoutPlotsLineweights(OdDbDatabase* db) {
    OdDbLayoutPtr layout = OdDbLayout::cast(db->currentLayoutId().openObject());
    return layout && layout->printLineweights();
}

// The SVG of the active layout into path; the kit's error is thrown on.
void WriteSvg(OdDbDatabase* db, OdGsDevice* device, const std::wstring& destination, const std::wstring& path) {
    OdRxDictionary* props = device->properties();
    const std::size_t cut = destination.find_last_of(L"/\\");
    props->putAt(L"Output", OdRxVariantValue(KitPath(path)));
    // The device writes to the temporary path, but the image folder comes from the final
    // destination: D:\out\a.svg gives D:\out, and a bare file name gives an empty folder.
    props->putAt(L"ImageBase", OdRxVariantValue(KitPath(cut == std::wstring::npos ? std::wstring() : destination.substr(0, cut))));
    props->putAt(L"DefaultImageExt", OdRxVariantValue(OdString(L".png")));
    props->putAt(L"LineWeightScale", OdRxVariantValue(1.0));
    props->putAt(L"ImageUrl", OdRxVariantValue(OdString(L"./")));
    props->putAt(L"ColorPolicy", OdRxVariantValue(std::int32_t(0)));
    // Palette, device and drawing context are all given the same white background; change the
    // three together.
    device->setLogicalPalette(odcmAcadPalette(0xFFFFFF), 256);
    device->setBackgroundColor(0xFFFFFF);

    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    ctx->setPlotGeneration(true);
    ctx->setPaletteBackground(0xFFFFFF);
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device, ctx.get());
    if (!helper) {
        throw OdError(eNotApplicable);
    }
    props->putAt(L"MinimalWidth", OdRxVariantValue(0.1));
    props->putAt(L"PlotLineweights", OdRxVariantValue(ActiveLayoutPlotsLineweights(db)));
    // The size comes before the zoom, because fitting the extents depends on the proportions of
    // the view, here 1024 by 768.
    device->onSize(OdGsDCRect(0, 1024, 768, 0));
    if (helper->activeView()) {
        odGsZoomExtents(helper->activeView(), 1.02);
    }
    // Held to the end of the function, so the rendering and the check of its file both run under
    // the kit's shared lock.
    std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
    if (g_failNextSvgRendering.exchange(false)) {
        throw OdError(eNotApplicable, L"rendering failed");
    }
    device->update();
    std::error_code ec;
    // An update that threw nothing is still judged by its file. For a missing file file_size sets
    // ec and returns a value other than 0, so both tests are needed: one catches the empty file,
    // the other the absent one.
    if (std::filesystem::file_size(np::ResolvePath(path), ec) == 0 || ec) {
        throw OdError(eFileWriteError);
    }
}

// The frame of the exports: without the kit's exporter nothing happens; the source is read (its
// failure logged as "Open cad file fail"), switched to model space and written by write into a
// temporary file that replaces the destination when complete (failures logged under failureLine).
// The progress gets 1.0 at the end in every case.
int RunExport(const OdRxObject* exporter, const std::wstring& source, const std::wstring& destination,
              const KitProgressCallback& progress, const wchar_t* failureLine,
              const std::function<void(OdDbDatabase*, const std::wstring&)>& write) {
    int result = 0;
    if (exporter) {
        CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
        OdDbDatabasePtr db = ReadSource(services.get(), source, progress, L"Open cad file fail");
        // The read's callback is detached, so the writing step does not move the caller's progress
        // through the services.
        services->SetProgressCallback(nullptr);
        if (db) {
            try {
                db->setTILEMODE(true);
                WriteFileReplacing(destination, [&](const std::wstring& temp) { write(db.get(), temp); });
                // Reached only when write and the replacement of the destination have both
                // returned without throwing.
                result = 1;
            } catch (const OdError& error) {
                LogDebug((std::wstring(failureLine) + L":%s").c_str(), error.description().c_str());
            } catch (...) {
                LogDebug((std::wstring(failureLine) + L": Unknown exception is caught...").c_str());
            }
        }
    }
    if (progress) {
        progress(1.0f);
    }
    return result;
}

}  // namespace

namespace np_test {
void FailNextSvgRendering() {
    g_failNextSvgRendering = true;
}
void FailNextImportZoom() {
    g_failNextZoom = true;
}
}  // namespace np_test

// Failures to create the services, read the source or write the result are logged where they
// happen and give 0; they all fall through to the closing progress call.
int SaveCadFileAs(const std::wstring& source, const std::wstring& destination, int version, int saveType,
                  KitProgressCallback progress) {
    int result = 0;
    CQZDbHostAppServicesPtr services;
    try {
        services = CQZDbHostAppServices::CreateObject();
    } catch (const OdError& error) {
        LogDebug(L"Open file fail:%s", error.description().c_str());
    }
    OdDbDatabasePtr db = services ? ReadSource(services.get(), source, progress, L"Open file fail") : OdDbDatabasePtr();
    if (db) {
        BindProgress(services.get(), progress, 0.5f, 0.5f);
        try {
            // The pre-R13 DWG format has no public description to write it from: refused by name, never
            // written as another release under the R12 entry.
            if (version == kR12DwgVersionCode && saveType == 0) {
                LogDebug(L"Save cad file fail:%s", L"R12 DWG is not written by this build");
                // This return bypasses the progress call at the end of the function, so it has to
                // send 1.0 itself.
                if (progress) {
                    progress(1.0f);
                }
                return 0;
            }
            // The source's own release is passed along with the requested code. A code with no
            // known release becomes an error that the catch below logs like a failed write.
            const OdDb::DwgVersion kitVersion = OdDb::versionOfCode(version, db->originalFileVersion());
            if (kitVersion == OdDb::kDHL_Unknown) {
                throw OdError(eInvalidInput, L"unknown drawing version");
            }
            const OdDb::SaveType type = saveType == 1 ? OdDb::kDxf : saveType == 2 ? OdDb::kDxb : OdDb::kDwg;
            WriteFileReplacing(destination, [&](const std::wstring& temp) {
                // writeFile reports through a result code. It has to become an exception here,
                // because a plain return would let the temporary file pass as complete and replace
                // the destination.
                odThrowIfFailed(db->writeFile(KitPath(temp), type, kitVersion));
            });
            result = 1;
        } catch (const OdError& error) {
            LogDebug(L"Save cad file fail:%s", error.description().c_str());
        } catch (...) {
            LogDebug(L"Save cad file fail: Unknown exception is caught...");
        }
    }
    if (progress) {
        progress(1.0f);
    }
    return result;
}

int ExportDatabaseToSvg(const std::wstring& source, const std::wstring& destination, KitProgressCallback progress) {
    OdGsModulePtr module = OdGsModule::cast(odrxDynamicLinker()->loadModule(L"TD_SvgExport", true).get());
    // Without the module the device stays null, and RunExport then reads nothing and answers 0.
    OdGsDevicePtr device = module ? module->createDevice() : OdGsDevicePtr();
    return RunExport(device.get(), source, destination, progress, L"Export SVG file fail",
                     [&](OdDbDatabase* db, const std::wstring& temp) {
                         try {
                             WriteSvg(db, device.get(), destination, temp);
                         } catch (const OdError& error) {
                             // A failed rendering leaves no picture: the export fails rather than pass
                             // off a partial file.
                             LogDebug(L"Rendering err:%s", error.description().c_str());
                             // The rethrown error passes through WriteFileReplacing to RunExport,
                             // which logs it again under the export's own line and answers 0.
                             throw;
                         }
                     });
}

// Answers false, with database left as it was, when the importer, its properties, the services or
// the new drawing are missing or the import returns an error code. A loaded object that is not a
// module throws instead. A failed zoom is only logged and still gives true.
bool ConvertDwfToDwg(const std::wstring& dwfPath, KitProgressCallback progress, CQZDbHostAppServicesPtr services,
                     OdDbDatabasePtr& database) {
    OdRxModulePtr loaded = odrxDynamicLinker()->loadApp(L"TD_Dwf7Import", true);
    if (loaded && !loaded->isKindOf(OdRxModule::desc())) {
        throw OdError(eNotThatKindOfClass);
    }
    OdDwfImportModulePtr module = OdDwfImportModule::cast(loaded.get());
    OdDwfImportPtr importer = module ? module->create() : OdDwfImportPtr();
    if (!importer || !importer->properties() || !services) {
        return false;
    }
    OdDbDatabasePtr db;
    try {
        db = services->createDatabase(true, OdDb::kEnglish);
    } catch (const OdError&) {
        // A kit error on creation is folded into the null case below, which logs it and returns.
        db.release();
    }
    if (!db) {
        LogDebug(L"DwfConvertToDwg--Create empty database fail!");
        return false;
    }
    db->setTILEMODE(true);
    // Undo recording is off while the importer fills the drawing, so the import does not become
    // something to undo; it goes on again just before the drawing is handed over.
    db->disableUndoRecording(true);
    RenameLayoutsToChinese(db);
    BindProgress(services.get(), progress, 0.0f, 1.0f);
    OdRxDictionary* props = importer->properties();
    props->putAt(L"Database", db.get());
    props->putAt(L"DwfPath", OdRxVariantValue(KitPath(dwfPath)));
    props->putAt(L"PreserveColorIndices", OdRxVariantValue(true));
    // The palette travels as an integer holding its address, so the table has to stay valid until
    // import() returns.
    props->putAt(L"DwgPalette", OdRxVariantValue(std::int64_t(reinterpret_cast<std::intptr_t>(odcmAcadPalette(0)))));
    props->putAt(L"LayoutNumber", OdRxVariantValue(std::int32_t(-1)));
    props->putAt(L"ImportW3d", OdRxVariantValue(false));
    const int code = importer->import();
    if (code != OdDwfImport::success) {
        LogDebug(L"DwfImport--import--errcode:%d", code);
        return false;
    }
    // The content is already imported at this point, so trouble with framing the view must not
    // cost the caller the drawing.
    try {
        db->setXCLIPFRAME(0);
        if (g_failNextZoom.exchange(false)) {
            throw OdError(eInvalidExtents);
        }
        ZoomActiveViewportToExtents(db.get(), 1.02);
    } catch (const OdError& error) {
        LogDebug(L"DwfConvertToDwg--zoom extents:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"DwfConvertToDwg--zoom extents: Unknown exception is caught...");
    }
    // The drawing is handed over as one the person can edit and undo in, like an imported PDF.
    db->disableUndoRecording(false);
    database = db;
    return true;
}

int ExportDatabaseToDwf(const std::wstring& source, const std::wstring& destination, KitProgressCallback progress) {
    OdRxModulePtr loaded = odrxDynamicLinker()->loadApp(L"TD_Dwf7Export", true);
    OdDwfExportModulePtr module = OdDwfExportModule::cast(loaded.get());
    OdDwfExportPtr exporter = module ? module->create() : OdDwfExportPtr();
    // The function below captures the exporter by reference. That holds because RunExport calls it
    // before returning, and calls it only when the exporter is not null.
    return RunExport(exporter.get(), source, destination, progress, L"Export dwg file fail",
                     [&](OdDbDatabase* db, const std::wstring& temp) {
                         // The zoom belongs to the writing step because RunExport has by then
                         // switched to model space; an error from it ends the export as a write
                         // error would.
                         ZoomActiveViewportToExtents(db, 1.02);
                         DwExportParams params;
                         params.database = db;
                         params.dwfFileName = KitPath(temp);
                         params.background = 0xFFFFFF;
                         params.palette = odcmAcadPalette(0xFFFFFF);
                         params.format = DwExportParams::kUncompressedBinary;
                         params.version = 600;
                         params.embedAllFonts = true;
                         exporter->exportDwf(params);
                     });
}
