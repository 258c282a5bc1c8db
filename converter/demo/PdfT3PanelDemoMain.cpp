// The PDF panel (or with --t3 the T3 panel) in a window of its own on an X display, for trying it as a
// person would until the converter's main window hosts it. The files on the command line are its
// start-up files.
//
//   frompdf_panel_demo [--t3] [--scale 100|150] <file>...   the window "PDF转DWG" (or "转T3")
//   frompdf_panel_demo --texts <drawing>                    prints "text <string>" for each text of its
//                                                           model space, read by our reader
//   frompdf_panel_demo --dxf <drawing> <out.dxf>            writes the drawing as DXF
//
// The window prints, in client pixels: "at <control> <x> <y>" for the middle of the controls a person
// clicks (the first row's page boxes "from0" and "to0", "split", "merge", "convert"), "files <n>" when
// the number of listed files changes, "row <i> <state> <output>" when a row's state changes, and
// "finished <n>" once every file has ended and no worker runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/StringHelpers.h"
#include "app/windows/ShellWindows.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "converter/panels/PdfToCadPanel.h"
#include "converter/panels/TZCadToT3Panel.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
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

std::string HostSkin(const char* panelClass) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="PanelHost" Rect="0,0,800,560"><Children>
  <CXDockPanel Name="root">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children><)") + panelClass + R"( Name="panel" DockType="4"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

void InitKit() {
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
}

int Texts(const char* path) {
    InitKit();
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db;
    try {
        db = services->readFile(OdString::fromUtf8(path));
    } catch (const OdError& error) {
        std::printf("error %s\n", error.description().toUtf8().c_str());
        return 1;
    }
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        OdDbObjectPtr e = id.openObject();
        if (OdDbTextPtr text = OdDbText::cast(e)) {
            std::printf("text %s\n", text->textString().toUtf8().c_str());
        } else if (OdDbMTextPtr mtext = OdDbMText::cast(e)) {
            std::printf("text %s\n", mtext->contents().toUtf8().c_str());
        }
    }
    return 0;
}

struct TDemo {
    XPtr<CXWindow> window;
    CPdfToCadPanel* pdf = nullptr;
    CTZCadToT3Panel* t3 = nullptr;
    std::vector<int> shownStates;
    size_t shownCount = 0;
    std::map<std::string, bool> announced;
    bool finished = false;
};

void Announce(TDemo& demo, const char* key, CXFrame* frame) {
    if (!frame || !frame->IsVisible()) {
        return;
    }
    const RECT r = frame->GetHostRect();
    if (r.right <= r.left) {
        return;
    }
    const std::string line = std::string(key) + " " + std::to_string((r.left + r.right) / 2) + " " +
                             std::to_string((r.top + r.bottom) / 2);
    if (demo.announced[line]) {
        return;
    }
    demo.announced[line] = true;
    std::printf("at %s\n", line.c_str());
}

void Report(TDemo& demo, size_t i, int state, const std::wstring& output) {
    if (state != demo.shownStates[i]) {
        demo.shownStates[i] = state;
        std::printf("row %zu %d %s\n", i, state, WideToUtf8(output).c_str());
    }
}

void Watch(TDemo& demo) {
    bool ended = false;
    size_t count = 0;
    if (demo.pdf) {
        CPdfToCadPanel* panel = demo.pdf;
        Announce(demo, "convert", panel->Control(L"btnConvert"));
        Announce(demo, "split", panel->Control(L"ckSplit"));
        Announce(demo, "merge", panel->Control(L"ckMerge"));
        if (CPCPdfListItem* row = panel->PdfList()->GetVisibleItem(0)) {
            Announce(demo, "from0", row->m_dpFromPage.p);
            Announce(demo, "to0", row->m_dpToPage.p);
        }
        const auto& files = panel->Files();
        count = files.size();
        if (count != demo.shownCount) {
            std::printf("files %zu\n", count);
            demo.shownCount = count;
        }
        demo.shownStates.resize(count, -9);
        for (size_t i = 0; i < count; ++i) {
            Report(demo, i, files[i]->status, files[i]->extra);
        }
        ended = count > 0 && panel->Workers().empty() &&
                std::all_of(files.begin(), files.end(), [](const TPDFFileInfoPtr& f) { return f->status >= 2; });
    } else {
        CTZCadToT3Panel* panel = demo.t3;
        Announce(demo, "convert", panel->Control(L"btnConvert"));
        const auto& files = panel->Files();
        count = files.size();
        demo.shownStates.resize(count, -9);
        for (size_t i = 0; i < count; ++i) {
            Report(demo, i, files[i]->nState, files[i]->strOutputPath);
        }
        ended = count > 0 && panel->Threaders().empty() &&
                std::all_of(files.begin(), files.end(), [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    }
    if (ended && !demo.finished) {
        std::printf("finished %zu\n", count);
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
    if (argc == 3 && std::strcmp(argv[1], "--texts") == 0) {
        return Texts(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--dxf") == 0) {
        InitKit();
        return SaveCadFileAs(np::WidePath(argv[2]), np::WidePath(argv[3]), 33, 1, nullptr) ? 0 : 1;
    }
    int percent = 100;
    bool t3 = false;
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            percent = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--t3") == 0) {
            t3 = true;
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
    CPDFInfoHelper::GetInstance()->Start();
    TDemo demo;
    demo.window = new CXWindow();
    if (FAILED(LoadSkinElementFromText(HostSkin(t3 ? "CTZCadToT3Panel" : "CPdfToCadPanel"), "PanelHost",
                                       demo.window.p))) {
        return 1;
    }
    CXFrame* found = nullptr;
    if (FAILED(demo.window->GetRootFrame()->FindChild(L"panel", &found)) || !found) {
        return 1;
    }
    found->Release();
    demo.pdf = dynamic_cast<CPdfToCadPanel*>(found);
    demo.t3 = dynamic_cast<CTZCadToT3Panel*>(found);
    // Hidden until the window shows, then shown with the start-up files, as the converter's start page
    // hands them on.
    found->SetVisible(false);
    if (demo.pdf) {
        demo.pdf->m_pendingFiles = files;
    } else {
        demo.t3->m_pendingFiles = files;
    }
    RECT r = demo.window->GetInitialRect();
    OffsetRect(&r, 20, 20);
    if (!demo.window->Create(nullptr, &r, t3 ? L"转T3" : L"PDF转DWG", WS_POPUP | WS_VISIBLE)) {
        return 1;
    }
    found->SetVisible(true);
    demo.window->FlushPendingLayouts();
    UpdateWindow(demo.window->m_hWnd);
    WatchLater(demo);
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    CPDFInfoHelper::GetInstance()->Stop();
    return 0;
}
