// The version change panel in a window of its own on an X display, for trying it as a person would
// until the converter's main window hosts it. The files on the command line are its start-up files.
//
//   chgver_panel_demo [--scale 100|150] [--panel convertfmt|fromdxf] <drawing>...
//                                                        the window "版本转换" (or the format panel's
//                                                        "格式转换", the DXF to DWG panel's "DXF转DWG")
//   chgver_panel_demo --census <drawing>                 prints "version <AC10xx>" and "<class> <count>"
//                                                        lines of its model space, read by our reader
//   chgver_panel_demo --dxf <drawing> <out.dxf>          writes the drawing as DXF
//   chgver_panel_demo --extents <drawing>                prints "extents <x0> <y0> <x1> <y1>" of its model space
//   chgver_panel_demo --dwf <file.dwf> [<out.dwg>]       reads a DWF back through our DWF importer,
//                                                        prints "entities <n>" and "extents <x0> <y0> <x1> <y1>"
//                                                        and writes what it read as a DWG
//
// The window prints, in client pixels: "at <control> <x> <y>" for the middle of the controls a person
// clicks (the version or format box, the convert button, each visible row's open-folder button once it shows),
// "list <index> <x> <y>" (screen pixels) for each item of an open version or format list, "row <i> <state>
// <output>" when a row's state changes, "finished <n>" once every file has ended and no worker runs, and
// "box <text>" when the version or format box's text changes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/StringHelpers.h"
#include "app/windows/ShellWindows.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "converter/panels/CadConvertFmtPanel.h"
#include "kit/db/DbDatabase.h"
#include "kit/dwf/DwfImport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kithost/CadFileConvert.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"

namespace {

std::string HostSkin(const std::string& panelClass) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="ChgVerHost" Rect="0,0,800,560"><Children>
  <CXDockPanel Name="root">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children><)" + panelClass + R"( Name="chgver" DockType="4"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

void InitKit() {
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
}

int Census(const char* path) {
    InitKit();
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db;
    try {
        db = services->readFile(OdString::fromUtf8(path));
    } catch (const OdError& error) {
        std::printf("error %s\n", error.description().toUtf8().c_str());
        return 1;
    }
    std::printf("version %s\n", OdDb::acadVerString(db->originalFileVersion()));
    std::map<std::string, int> counts;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        if (OdDbObjectPtr e = id.openObject()) {
            ++counts[e->isA()->name().toUtf8()];
        }
    }
    for (const auto& [cls, n] : counts) {
        std::printf("%s %d\n", cls.c_str(), n);
    }
    return 0;
}

void PrintExtents(OdDbDatabase* db) {
    db->updateExt();
    const OdGePoint3d lo = db->getEXTMIN(), hi = db->getEXTMAX();
    std::printf("extents %g %g %g %g\n", lo.x, lo.y, hi.x, hi.y);
}

int Extents(const char* path) {
    InitKit();
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    try {
        OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(path));
        PrintExtents(db.get());
    } catch (const OdError& error) {
        std::printf("error %s\n", error.description().toUtf8().c_str());
        return 1;
    }
    return 0;
}

int DwfCensus(const char* path, const char* dwg) {
    InitKit();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDwfImportPtr importer = OdDwfImport::createObject();
    OdRxDictionary* props = importer->properties();
    props->putAt(L"Database", db.get());
    props->putAt(L"DwfPath", OdRxVariantValue(OdString::fromUtf8(path)));
    props->putAt(L"LayoutNumber", OdRxVariantValue(std::int32_t(-1)));
    props->putAt(L"ImportW3d", OdRxVariantValue(false));
    const int code = importer->import();
    if (code != OdDwfImport::success) {
        std::printf("error %d\n", code);
        return 1;
    }
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    std::printf("entities %zu\n", ms->entityIds().size());
    PrintExtents(db.get());
    if (dwg && db->writeFile(OdString::fromUtf8(dwg), OdDb::kDwg, OdDb::vAC32) != eOk) {
        return 1;
    }
    return 0;
}

struct TDemo {
    XPtr<CXWindow> window;
    CCadConvertPanelBase* panel = nullptr;
    CXComboBox* box = nullptr;  // the version or format box; none on the DXF to DWG panel
    std::vector<int> shownStates;
    std::map<std::wstring, bool> announced;
    bool listShown = false;
    std::wstring boxText = L"\n";
    bool finished = false;
};

void Announce(TDemo& demo, const std::wstring& key, CXFrame* frame) {
    if (!frame || !frame->IsVisible()) {
        return;
    }
    const RECT r = frame->GetHostRect();
    if (r.right <= r.left) {
        return;
    }
    const std::wstring line = key + L" " + std::to_wstring((r.left + r.right) / 2) + L" " +
                              std::to_wstring((r.top + r.bottom) / 2);
    if (demo.announced[line]) {
        return;
    }
    demo.announced[line] = true;
    std::printf("at %s\n", WideToUtf8(line).c_str());
}

// What a person sees changing, told on standard output for the try that drives the window.
void Watch(TDemo& demo) {
    CCadConvertPanelBase* panel = demo.panel;
    Announce(demo, L"version", demo.box);
    Announce(demo, L"convert", panel->Control(L"btnConvert"));
    const auto& files = panel->Files();
    demo.shownStates.resize(files.size(), -1);
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->nState != demo.shownStates[i]) {
            demo.shownStates[i] = files[i]->nState;
            std::printf("row %zu %d %s\n", i, files[i]->nState, WideToUtf8(files[i]->strOutputPath).c_str());
        }
        if (CPCDocListItem* row = panel->DocList()->GetVisibleItem(static_cast<int>(i))) {
            Announce(demo, L"folder" + std::to_wstring(i), row->m_btnOpenFolder.p);
        }
    }
    if (demo.box && demo.box->GetText() != demo.boxText) {
        demo.boxText = demo.box->GetText();
        std::printf("box %s\n", WideToUtf8(demo.boxText).c_str());
    }
    CXComboBoxList* list = demo.box ? demo.box->DropList() : nullptr;
    const bool shown = list && list->m_hWnd && IsWindowVisible(list->m_hWnd);
    if (shown && !demo.listShown) {
        for (size_t i = 0; i < list->Rows().size(); ++i) {
            const RECT r = list->Rows()[i]->GetHostRect();
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(list->m_hWnd, &p);
            std::printf("list %zu %d %d\n", i, static_cast<int>(p.x), static_cast<int>(p.y));
        }
    }
    demo.listShown = shown;
    const bool ended = !files.empty() && panel->Threaders().empty() &&
                       std::all_of(files.begin(), files.end(), [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    if (ended && !demo.finished) {
        std::printf("finished %zu\n", files.size());
    }
    demo.finished = ended;
    std::fflush(stdout);
}

void WatchLater(TDemo& demo) {
    SetUITimeout(100, [&demo]() {
        Watch(demo);
        WatchLater(demo);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--census") == 0) {
        return Census(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--extents") == 0) {
        return Extents(argv[2]);
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--dwf") == 0) {
        return DwfCensus(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    if (argc == 4 && std::strcmp(argv[1], "--dxf") == 0) {
        InitKit();
        return SaveCadFileAs(np::WidePath(argv[2]), np::WidePath(argv[3]), 33, 1, nullptr) ? 0 : 1;
    }
    int percent = 100;
    std::string panelName = "chgver";
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            percent = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--panel") == 0 && i + 1 < argc) {
            panelName = argv[++i];
        } else {
            files.push_back(np::WidePath(argv[i]));
        }
    }
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    GetSkinFileManager()->Source().Open(std::wstring(NP_CONVERTER_SKIN_W));
    InitKit();
    if (!CreateUIAsyncWindow()) {
        return 1;
    }
    RegisterShellWindows();
    RegisterConverterClasses();
    TDemo demo;
    demo.window = new CXWindow();
    const char* panelClass = panelName == "convertfmt" ? "CCadConvertFmtPanel"
                             : panelName == "fromdxf"  ? "CCadFromDxfPanel"
                                                       : "CCadChgVersionPanel";
    const wchar_t* title = panelName == "convertfmt" ? L"格式转换" : panelName == "fromdxf" ? L"DXF转DWG" : L"版本转换";
    if (FAILED(LoadSkinElementFromText(HostSkin(panelClass), "ChgVerHost", demo.window.p))) {
        return 1;
    }
    CXFrame* found = nullptr;
    if (FAILED(demo.window->GetRootFrame()->FindChild(L"chgver", &found)) || !found) {
        return 1;
    }
    found->Release();
    demo.panel = dynamic_cast<CCadConvertPanelBase*>(found);
    if (auto* chgver = dynamic_cast<CCadChgVersionPanel*>(found)) {
        demo.box = chgver->VersionBox();
    } else if (auto* fmt = dynamic_cast<CCadConvertFmtPanel*>(found)) {
        demo.box = fmt->FormatBox();
    }
    // Hidden until the window shows, then shown with the start-up files, as the converter's start page
    // hands them on.
    demo.panel->SetVisible(false);
    demo.panel->m_pendingFiles = files;
    RECT r = demo.window->GetInitialRect();
    OffsetRect(&r, 20, 20);
    if (!demo.window->Create(nullptr, &r, title, WS_POPUP | WS_VISIBLE)) {
        return 1;
    }
    demo.panel->SetVisible(true);
    demo.window->FlushPendingLayouts();
    UpdateWindow(demo.window->m_hWnd);
    WatchLater(demo);
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    return 0;
}
