// Opening the generated large drawing (1,000,000 lines, 100,000 texts) written as DWG: the time from
// the viewer's open to the first frame of the drawing view, beside the kit's plain read of the same
// file and ezdxf's load of its DXF twin. Runs on the headless display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/windows/ShellWindows.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "view/CadDrawingLoader.h"
#include "view/CadView.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/mainframe/ViewProject.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

struct TFiles {
    fs::path folder;
    fs::path dwg;
    fs::path dxf;
};

const TFiles& Files() {
    static TFiles files = [] {
        TFiles f;
        char pattern[] = "/tmp/np-open-bench-XXXXXX";
        f.folder = ::mkdtemp(pattern);
        f.dwg = f.folder / "large.dwg";
        f.dxf = f.folder / "large.dxf";
        odKitInitialize();
        OdDbDatabasePtr db = odGenerateLargeDrawing();
        if (db->writeFile(OdString::fromUtf8(f.dwg.string()), OdDb::kDwg, OdDb::vAC32) != eOk ||
            // R12: the newer DXF of a new database carries visual styles that ezdxf cannot read.
            db->writeFile(OdString::fromUtf8(f.dxf.string()), OdDb::kDxf, OdDb::vAC09) != eOk) {
            std::fprintf(stderr, "the large drawing could not be written\n");
            std::exit(1);
        }
        return f;
    }();
    return files;
}

void StartViewer() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    ::setenv("XDG_CONFIG_HOME", (Files().folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Files().folder / "data").c_str(), 1);
    np::win::SelectBackend(np::win::BackendKind::Headless);
    td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1080}}});
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWER_SKIN_W));
    CreateUIAsyncWindow();
    RegisterShellWindows();
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CQZDatabaseReactor::rxInit();
    CQZObjectRactor::rxInit();
    CCadFontMge::GetInstance().Init();
    RegisterCadViewElementClass();
    InstallViewerHosts();
    // A failed read must end the measurement, not wait for a click on its box.
    CCadDrawingLoader::SetFailureBox([](HWND, const std::wstring&) {});
    CPVMainFrame::GetInstance()->ShowMainFrame(std::make_shared<TProjectCmdLine>());
    td::PumpUntilIdle();
}

// The viewer's open of the DWG until the view reports its first complete frame.
void BM_ViewerOpenToFirstFrame(benchmark::State& state) {
    const TFiles& files = Files();
    StartViewer();
    CPVMainFrame* frame = CPVMainFrame::PeekInstance();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame->OpenFiles({files.dwg.wstring()}, L"");
        CCadDoc* doc = frame->GetDocFrame()->GetActiveDocument();
        const std::uint64_t id = doc ? doc->GetDocId() : 0;
        const bool shown = doc && td::PumpUntil(
                                      [&] {
                                          // A document whose load failed is closed again; then there is
                                          // nothing to wait for.
                                          CCadDoc* open = frame->GetDocFrame()->FindDocument(id);
                                          return !open || (open->GetView()->GetRenderDevice() &&
                                                           !open->GetView()->IsFirstRenderPending());
                                      },
                                      600000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!shown || !frame->GetDocFrame()->FindDocument(id)) {
            state.SkipWithError("the drawing was not shown");
            break;
        }
        state.PauseTiming();
        int refused = 0;
        frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
        state.ResumeTiming();
    }
}

// The kit's plain read of the same file, without any window.
void BM_KitPlainRead(benchmark::State& state) {
    const TFiles& files = Files();
    for (auto _ : state) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        if (db->readFile(OdString::fromUtf8(files.dwg.string())) != eOk) {
            state.SkipWithError("the kit could not read the file");
            break;
        }
        benchmark::DoNotOptimize(db.get());
    }
}

// ezdxf (an independent reader) loading the DXF twin, timed around the whole process.
void BM_EzdxfLoadOfTheDxfTwin(benchmark::State& state) {
    const TFiles& files = Files();
    const std::string command =
        "/usr/bin/python3 -c \"import ezdxf,sys; ezdxf.readfile(sys.argv[1])\" '" + files.dxf.string() + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rc != 0) {
            state.SkipWithError("ezdxf could not load the DXF twin");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_ViewerOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KitPlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EzdxfLoadOfTheDxfTwin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
