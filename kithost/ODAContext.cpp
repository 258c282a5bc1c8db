/*
 * Starts and stops the CAD kit around one process-wide context. Initialize runs InitializeKit,
 * which installs the hooks, hands over the static module map, starts the kit, registers the
 * built-in modules, loads the rest by name and adds the big fonts. The two PDF modules stay
 * referenced in the context for the importer code, and Uninitialize lets go of them before the kit
 * stops. An exception during the start ends the process; one during the stop is swallowed.
 */
#include "kithost/ODAContext.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "app/PathHelpers.h"
#include "kit/dwf/DwfExport.h"
#include "kit/dwf/DwfImport.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/io/KitStartup.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/pdfimport/PdfToRaster.h"
#include "kit/render/GsModule.h"
#include "kit/render/PdfExport.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/Path.h"
#include "platform/win/MessageBox.h"

namespace {

CODAContext* g_context = nullptr;

OdRxModule* DisplayModule() {
    return new OdGsModule(OdGsModule::kDisplay);
}
OdRxModule* SvgModule() {
    return new OdGsModule(OdGsModule::kSvg);
}
// Modules the program may ask the kit for that our kit does not have: loading them yields no module.
OdRxModule* MissingModule() {
    return nullptr;
}

// The null pair at the end marks where the table stops, so new rows belong above it. Several
// device names share DisplayModule, which makes a new module object on each call.
constexpr OdStaticModuleEntry kModuleMap[] = {
    {L"TD_ColladaExport", &MissingModule},
    {L"AutoSurfServices", &MissingModule},
    {L"ExCustObjs", &MissingModule},
    {L"ExCommands", &MissingModule},
    {L"TD_RasterExport", &MissingModule},
    {L"DbCommands", &MissingModule},
    {L"OdOleItemHandler", &MissingModule},
    {L"WinGDI.txv", &DisplayModule},
    {L"WinOpenGL.txv", &DisplayModule},
    {L"TrGL2.txr", &MissingModule},
    {L"WinGLES2.txv", &DisplayModule},
    {L"WinDirectX.txv", &DisplayModule},
    {L"WinBitmap.txv", &DisplayModule},
    {L"RxRasterServices", &odGiRasterServicesModuleEntry},
    {L"ModelerGeometry", &MissingModule},
    {L"GripPoints", &MissingModule},
    {L"TD_SvgExport", &SvgModule},
    {L"PlotSettingsValidator", &MissingModule},
    {L"TD_Dwf7Import", &odDwfImportModuleEntry},
    {L"PlotStyleServices", &MissingModule},
    {L"TD_DynBlocks", &MissingModule},
    {L"RasterProcessor", &MissingModule},
    {L"ExDynamicBlocks", &MissingModule},
    {L"ExEntityIntersection", &MissingModule},
    {L"RecomputeDimBlock", &MissingModule},
    {L"OdCurveFunctions", &MissingModule},
    {L"TD_Ave", &MissingModule},
    {L"ExFieldEvaluator", &MissingModule},
    {L"AcIdViewObj", &MissingModule},
    {L"ModelerCommands", &MissingModule},
    {L"ThreadPool", &MissingModule},
    {L"TD_PdfExport", &odPdfExportModuleEntry},
    {L"TD_3DSolidHistory", &MissingModule},
    {L"TD_Dwf7Export", &odDwfExportModuleEntry},
    {L"AcDbPointCloudObj", &MissingModule},
    {L"PointCloudHost", &MissingModule},
    {L"DbCryptModule", &MissingModule},
    {L"ExTimeProviderWin", &MissingModule},
    {L"TD_PdfImport", &odPdfImportModuleEntry},
    {L"PDFiumModule", &MissingModule},
    {L"RxPdfToRasterServices", &odPdfToRasterModuleEntry},
    {L"DbConstraints", &MissingModule},
    {L"AcModelDocObj", &MissingModule},
    {L"AcSynergyObjDPW", &MissingModule},
    {L"TD_Tf", &MissingModule},
    {L"RxProperties", &MissingModule},
    {L"DbProperties", &MissingModule},
    {L"TG_Db", &MissingModule},
    {L"TG_Dgn7IO", &MissingModule},
    {L"AcDgnLS", &MissingModule},
    {L"TG_DwgDb", &MissingModule},
    {L"TG_ModelerGeometry", &MissingModule},
    {L"TD_DgnImport", &MissingModule},
    {L"OdGeoData", &MissingModule},
    {L"AcGeolocationObj", &MissingModule},
    {L"OdDbGeoMapPE", &MissingModule},
    {L"GeoCommands", &MissingModule},
    {nullptr, nullptr},
};

void SilentTrace(const wchar_t*) {}
void SilentAssert(const char*, const char*, int) {}
// A null or empty group gives true and any named group gives false.
bool AcceptOnlyUnnamedGroup(const char* group) {
    return !group || !*group;
}

// Releases what was held and takes the newly loaded module when it is one.
OdRxModulePtr LoadOptionalModule(const wchar_t* name, const wchar_t* failureLine) {
    OdRxModulePtr loaded = odrxDynamicLinker()->loadApp(name, true);
    // A missing module is tolerated and comes back as null, while an object of another class
    // throws. InitializeKit does not catch that, so it reaches Initialize and ends the process.
    if (loaded && !loaded->isKindOf(OdRxModule::desc())) {
        throw OdError(eNotThatKindOfClass);
    }
    if (!loaded) {
        LogDebug(failureLine);
    }
    return loaded;
}

// The person sees why the program cannot start; the process then ends without unwinding into a
// half-started kit. The debug log keeps the text for a start without a screen.
[[noreturn]] void FailStartup(const std::wstring& text, HWND owner) {
    // Logged before the box opens, because MessageBoxW does not return until someone closes it.
    LogDebug(L"Teigha Initialization error: %s", text.c_str());
    MessageBoxW(owner, text.c_str(), L"Teigha Initialization error", MB_OK | MB_ICONERROR);
    // _Exit skips static destructors and atexit handlers, which could otherwise call into a kit
    // that is only partly up.
    std::_Exit(-1);
}

}  // namespace

const OdStaticModuleEntry* GetStaticModuleMap() {
    return kModuleMap;
}

CODAContext* CODAContext::GetInstance() {
    // The test takes no lock, so it relies on the first call being over before a second thread
    // asks.
    if (!g_context) {
        g_context = new CODAContext();
        // The marker file is looked for just once, when the instance is made. Adding or removing
        // it later changes nothing until the next start.
        SetKitDebugLogOn(PathFileExistsW(CombinePath(GetExeDirPath(nullptr), L"debug.data").c_str()) !=
                         FALSE);
    }
    return g_context;
}

void CODAContext::InitializeKit() {
    // The hooks go in before odrxInitialize so that traces and asserts raised during the start
    // already meet them.
    odSetTraceFunc(&SilentTrace);
    odSetAssertFunc(&SilentAssert);
    odSetCheckAssertGroupFunc(&AcceptOnlyUnnamedGroup);
    // The map has to be known before the loads further down ask for modules by name.
    odrxInitStaticModuleMap(kModuleMap);
    odrxInitialize(this);
    // The database classes, both drawing formats and the devices are part of the kit itself rather than
    // separate module files.
    odKitInitialize();
    odRenderRegisterModules();
    odPdfImportRegisterModule();
    odDwfRegisterModules();
    odGiRegisterRasterServices();
    // The results are not looked at, so a name that yields no module does not stop the start. Most
    // of these names lead to MissingModule in the map.
    for (const wchar_t* name :
         {L"ThreadPool", L"GripPoints", L"OdCurveFunctions", L"ExEntityIntersection", L"ExDimAssoc",
          L"DbCommands", L"TD_DynBlocks", L"ExDynamicBlocks", L"TD_Ave", L"ExFieldEvaluator",
          L"PlotSettingsValidator", L"AutoSurfServices", L"TD_Tf", L"AcModelDocObj", L"AcTrace",
          L"ExDwgCompare", L"AcSynergyObjDPW", L"OdOleItemHandler", L"DbCryptModule"}) {
        odrxDynamicLinker()->loadModule(name, true);
    }
    // The old reference is dropped before the load, so a load that throws leaves the member empty
    // rather than holding the earlier module. CreatePdfImporter reads this member and makes no
    // importer while it is null.
    m_pdfImportModule.release();
    m_pdfImportModule = LoadOptionalModule(L"TD_PdfImport", L"Load pdf import module fail!");
    m_pdfToRasterModule.release();
    m_pdfToRasterModule = LoadOptionalModule(L"RxPdfToRasterServices", L"Load pdf to raster services fail!");
    odrxRegisterBigFont(L"gbcbig.shx", 5);
    odrxRegisterBigFont(L"chineset.shx", 2);
    odrxRegisterBigFont(L"bigfont.shx", 1);
    odrxRegisterBigFont(L"whgtxt.shx", 3);
}

void CODAContext::Initialize(CODAContext* context) {
    try {
        context->InitializeKit();
    } catch (const OdError& error) {
        // Kit errors carry their own description, while any other exception gets a fixed text. A
        // null owner window is allowed and gives a box without an owner.
        FailStartup(error.description().str(), context->m_ownerWindow);
    } catch (...) {
        FailStartup(L"Not handled", context->m_ownerWindow);
    }
}

void CODAContext::Uninitialize() {
    try {
        // Both modules are released while the kit is still running; after odrxUninitialize these
        // pointers would refer to modules of a stopped kit.
        m_pdfImportModule.release();
        m_pdfToRasterModule.release();
        odrxUninitialize();
    } catch (...) {
        // Shutting down: nothing left to report to.
    }
}
