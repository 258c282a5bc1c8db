// The frame outputs in a small window of their own on an X display, for trying the output progress
// window as a person would until the frame window hosts it. A click on "输出" recognises the frames of
// the drawing through the recognition manager and runs the output behind the progress window; the
// output stands in for the writers: each frame becomes a text file with its corners, after a pause.
//
//   viewrect_output_demo [--scale 100|150] [--pdf [--reference <folder>]] [--frame-ms <ms>] [--hold <file>]
//                        (--sheets <n> | <drawing>) <out folder>
//
// --pdf runs the program's own PDF output (one file per frame) in place of the stand-in; --reference
// then first writes the kit's own picture of each frame's window there as "frame<k>.png" (k from 1).
// --sheets makes a drawing of n A3 sheets (named as if it lay in the out folder); --hold keeps the first
// frame until that file exists (or the run is cancelled). The program prints, in screen pixels,
// "at <control> <x> <y>" for btnStart once the window shows and for btnCancel once the progress window
// shows, "frames <n>" after the recognition, and at the end "result <r> cancel <c> failed <f> files <n>"
// followed by one "file <path>" line per written file; then it ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/windows/ShellBox.h"
#include "app/windows/ShellWindows.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kithost/ODAContext.h"
#include "output/C2IContextForDbDatabase.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/CodePage.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/output/ViewRectExporters.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace {

namespace fs = std::filesystem;

const char* const kHostSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="VROutputHost" Rect="0,0,360,120"><Children>
  <CXDockPanel Name="root" Gaps="20,20,20,20">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children>
      <CXButton Name="btnStart" DockType="0" Rect="0,0,100,32" Text="输出" TextColor="31,35,41">
        <Properties>
          <BkgNormal><CSDImage File="\common\btn_default_normal.png" DrawType="2" TileRect="4,4,16,24"/></BkgNormal>
          <BkgOn><CSDImage File="\common\btn_default_hover.png" DrawType="2" TileRect="4,4,16,24"/></BkgOn>
          <BkgDown><CSDImage File="\common\btn_default_down.png" DrawType="2" TileRect="4,4,16,24"/></BkgDown>
        </Properties>
      </CXButton>
    </Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";

// Writes each frame's corners into a text file of its own, each after a pause.
class CFrameListOutput : public CViewRectOutput {
public:
    CFrameListOutput(const TViewRectOutputSource& source, int frameMs, std::string hold)
        : CViewRectOutput(source.kernel, source.drawingPath),
          m_folder(source.folder),
          m_frameMs(frameMs),
          m_hold(std::move(hold)) {}
    std::wstring GetOutputName() const override { return L"转换"; }
    bool Activate() override { return true; }
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override {
        bool first = true;
        WriteOneFilePerFrame(
            TPerFrameRun{m_folder, L"txt", 500, false, true},
            [&](const TDViewRectInfo& frame, const std::wstring& path) {
                while (first && !m_hold.empty() && !fs::exists(m_hold) && !cancel->load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                first = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(m_frameMs));
                std::ofstream out{fs::path(np::Utf8FromWide(path))};
                out.precision(17);
                out << frame.minPoint.x << ' ' << frame.minPoint.y << ' ' << frame.maxPoint.x << ' '
                    << frame.maxPoint.y << '\n';
                return static_cast<bool>(out);
            },
            cancel, failed, files, std::move(progress));
    }

private:
    std::wstring m_folder;
    int m_frameMs;
    std::string m_hold;
};

void PrintAt(const char* name, HWND hwnd, CXFrame* frame) {
    if (!frame) {
        return;
    }
    const RECT r = frame->GetHostRect();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &p);
    std::printf("at %s %ld %ld\n", name, static_cast<long>(p.x), static_cast<long>(p.y));
    std::fflush(stdout);
}

CXFrame* Find(CXWindow* window, const wchar_t* name) {
    CXFrame* found = nullptr;
    if (FAILED(window->GetRootFrame()->FindChild(name, &found)) || !found) {
        return nullptr;
    }
    found->Release();
    return found;
}

struct TDemo {
    XPtr<CXWindow> window;
    std::shared_ptr<CViewRectManager> manager;
    TXEventObserverObj<TDemo> observer{this, &TDemo::OnClick};
    bool started = false;
    std::string reference;
    OdDbDatabasePtr db;

    // The kit's own picture of each frame's window, at the normal quality, for comparing with the output.
    void WriteReferences() {
        if (reference.empty()) {
            return;
        }
        const CVRFrameMapper mapper(nullptr, db.get());
        auto params = std::make_shared<TCad2ImgExportParam>();
        params->m_colorMode = 2;
        params->m_bkgColor = 0xFFFFFF;
        params->m_fileExt = L"png";
        for (unsigned i = 0; i < manager->GetKernel()->GetViewRectCount(); ++i) {
            auto rect = std::make_shared<OdGsDCRectDouble>();
            const std::shared_ptr<TDViewRectInfo> frame = manager->GetKernel()->GetViewRectInfo(i);
            if (!frame || !mapper.ToDeviceRect(*frame, *rect)) {
                continue;
            }
            const std::string path = (fs::path(reference) / ("frame" + std::to_string(i + 1) + ".png")).string();
            std::shared_ptr<CCadToImgExporter> exporter = CCadToImgExporter::Create(db.get(), nullptr, rect, params);
            if (exporter && exporter->ExportToFile(np::WidePath(path), -1.0, -1)) {
                std::printf("reference %s\n", path.c_str());
            }
        }
        std::fflush(stdout);
    }

    UINT OnClick(int id, CXElement*, INT_PTR) {
        if (id != 0 || started) {
            return 0;
        }
        started = true;
        manager->StartDiscern([this] { SetUITimeout(0, [this] { RunOutput(); }); });
        return 0;
    }

    void RunOutput() {
        std::printf("frames %zu\n", manager->GetKernel()->GetViewRectCount());
        std::fflush(stdout);
        WriteReferences();
        auto param = std::make_shared<TViewRectOutputParam>();
        param->pOutput = manager->GetCurrentOutput();
        CShellBox::OnNextModalRun([](HWND box) {
            if (CVROutputProgressWnd* live = CVROutputProgressWnd::Live()) {
                PrintAt("btnCancel", box, live->BtnCancel.p);
            }
        });
        const int result = CVROutputProgressWnd::RunOutput(window->m_hWnd, param);
        std::printf("result %d cancel %d failed %d files %zu\n", result, param->cancel.load(), param->failed,
                    param->files.size());
        for (const std::wstring& f : param->files) {
            std::printf("file %s\n", np::Utf8FromWide(f).c_str());
        }
        std::fflush(stdout);
        PostQuitMessage(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int percent = 100, frameMs = 0, sheets = 0;
    bool pdf = false;
    std::string hold, drawing, outFolder, reference;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            percent = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frame-ms") == 0 && i + 1 < argc) {
            frameMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            hold = argv[++i];
        } else if (std::strcmp(argv[i], "--pdf") == 0) {
            pdf = true;
        } else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) {
            reference = argv[++i];
        } else if (std::strcmp(argv[i], "--sheets") == 0 && i + 1 < argc) {
            sheets = std::atoi(argv[++i]);
        } else if (drawing.empty() && sheets == 0) {
            drawing = argv[i];
        } else {
            outFolder = argv[i];
        }
    }
    if (outFolder.empty() || (drawing.empty() && sheets <= 0)) {
        std::fprintf(stderr, "usage: viewrect_output_demo [--scale p] [--frame-ms ms] [--hold file] "
                             "(--sheets n | drawing) outfolder\n");
        return 64;
    }
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    if (!CreateUIAsyncWindow()) {
        return 1;
    }
    RegisterShellWindows();
    RegisterViewRectWindows();

    OdDbDatabasePtr db;
    // The drawings keep a plain pointer to their host services (plot settings, fonts): one for the run.
    static OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    if (sheets > 0) {
        db = odGenerateManySheets(sheets, 80);
        db->setAppServices(services.get());
        drawing = (fs::path(outFolder) / ("sheets" + std::to_string(sheets) + ".dwg")).string();
    } else {
        try {
            db = services->readFile(OdString::fromUtf8(drawing.c_str()));
        } catch (const OdError& e) {
            std::fprintf(stderr, "cannot read %s: %s\n", drawing.c_str(), e.description().toUtf8().c_str());
            return 1;
        }
    }
    OdGeExtents3d extents;
    db->computeExtents(extents, false);
    std::wstring folder = np::WidePath(outFolder);
    if (!folder.empty() && folder.back() != L'/') {
        folder += L'/';
    }
    if (!pdf) {
        RegisterViewRectOutputMaker(vr_topdf, [frameMs, hold](const TViewRectOutputSource& source) {
            return std::make_shared<CFrameListOutput>(source, frameMs, hold);
        });
    }

    TDemo demo;
    demo.manager = std::make_shared<CViewRectManager>(db, OdGsLayoutHelperPtr(), extents, np::WidePath(drawing),
                                                      folder, folder);
    demo.manager->CreateOutput(vr_topdf);
    demo.manager->SetCurrentOutput(vr_topdf);
    if (auto* pdfOutput = dynamic_cast<CViewRectToPdfExporter*>(demo.manager->GetCurrentOutput().get())) {
        pdfOutput->SetMergeToOneFile(0);
    }
    demo.reference = reference;
    demo.db = db;
    demo.window = new CXWindow();
    if (FAILED(LoadSkinElementFromText(kHostSkin, "VROutputHost", demo.window.p))) {
        return 1;
    }
    CXFrame* start = Find(demo.window.p, L"btnStart");
    if (!start) {
        return 1;
    }
    start->AddEventObserver(0, &demo.observer);
    RECT r = demo.window->GetInitialRect();
    OffsetRect(&r, 40, 40);
    if (!demo.window->Create(nullptr, &r, L"图框输出测试", WS_POPUP | WS_VISIBLE)) {
        return 1;
    }
    demo.window->FlushPendingLayouts();
    UpdateWindow(demo.window->m_hWnd);
    PrintAt("btnStart", demo.window->m_hWnd, start);
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    start->RemoveEventObserver(0, &demo.observer);
    demo.manager.reset();
    return 0;
}
