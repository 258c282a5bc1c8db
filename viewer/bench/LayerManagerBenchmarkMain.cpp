// The layer manager on a drawing with 5,000 layers: opening the window and scrolling its list to the
// end, printed with the rows alive afterwards (the list stays virtual), beside the layer cache's own
// copy of the layer list alone. Runs on the headless display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/PVConfigMgr.h"
#include "app/windows/ShellWindows.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kithost/CadFontMge.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/ODAContext.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "view/CadDrawingLoader.h"
#include "view/CadView.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/mainframe/ViewProject.h"
#include "viewer/panels/layers/LayerMgeWnd.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

constexpr int kLayers = 5000;

// The folder is made on first use and keeps its name for the whole run, so the drawing, the config
// and the data all land in the same place. mkdtemp writes the final name into its argument, which
// is why the pattern is a local array and not a pointer to a literal.
const fs::path& Folder() {
    static fs::path folder = [] {
        char pattern[] = "/tmp/np-layer-bench-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    return folder;
}

const fs::path& Drawing() {
    static fs::path file = [] {
        const fs::path path = Folder() / "layers.dwg";
        odKitInitialize();
        OdDbDatabasePtr db = odDbCreateDatabase();
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        for (int i = 0; i < kLayers; ++i) {
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
            wchar_t name[32];
            // Zero padding gives each layer a distinct name of equal length, from Layer-00000 to
            // Layer-04999, well within the 32 characters of the buffer.
            std::swprintf(name, 32, L"Layer-%05d", i);
            layer->setName(name);
            table->add(layer);
        }
        // Without the file there is nothing to open or measure, so the run ends here with exit
        // code 1.
        if (db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::vAC32) != eOk) {
            std::fprintf(stderr, "the drawing could not be written\n");
            std::exit(1);
        }
        return path;
    }();
    return file;
}

// The viewer is started once and both benchmarks share its view. A null result is kept as well, so
// a failed opening isn't tried again and each caller has to check for it.
CCadView* OpenViewer() {
    static CCadView* view = [] {
        ::setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Folder() / "data").c_str(), 1);
        // The backend and the monitors are set before the first window is created, so the windows
        // come up on the headless display.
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
        // The failure box is replaced by an empty handler, since nobody could answer a message box
        // in an unattended run.
        CCadDrawingLoader::SetFailureBox([](HWND, const std::wstring&) {});
        CPVMainFrame* frame = CPVMainFrame::GetInstance();
        frame->ShowMainFrame(std::make_shared<TProjectCmdLine>());
        td::PumpUntilIdle();
        frame->OpenFiles({Drawing().wstring()}, L"");
        CCadDoc* doc = frame->GetDocFrame()->GetActiveDocument();
        // The wait handles messages until the document reports itself loaded or the limit runs
        // out. With no active document the condition stays false, and the function ends by
        // returning null.
        td::PumpUntil([doc] { return doc && doc->IsLoaded(); }, 600000);
        td::PumpUntilIdle();
        return doc ? doc->GetView() : nullptr;
    }();
    return view;
}

// Opening the manager over the view and scrolling its list to the last row.
void BM_OpenLayerManagerAndScrollToTheEnd(benchmark::State& state) {
    CCadView* view = OpenViewer();
    if (!view) {
        state.SkipWithError("the drawing was not opened");
        return;
    }
    std::size_t rows = 0;
    int records = 0;
    for (auto _ : state) {
        view->ShowLayerMgeWnd();
        td::PumpUntilIdle();
        CLayerMgeWnd* wnd = CLayerMgeWnd::Current();
        if (!wnd) {
            state.SkipWithError("the window was not made");
            break;
        }
        // INT_MAX lies past the end of any list, so the end position comes from the scroll frame's
        // own range and needs no row height or count here.
        wnd->ScrollFrame()->SetVScrollPos(INT_MAX);
        td::PumpUntilIdle();
        // Both figures are read before the window is closed below, because wnd must not be used
        // after that. The printed values are those of the last iteration.
        rows = wnd->List()->Rows().size();
        records = wnd->List()->Count();
        // Closing is kept out of the time. The messages are handled before timing resumes, so the
        // next iteration opens the manager afresh.
        state.PauseTiming();
        CLayerMgeWnd::Close();
        td::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["rows_alive"] = double(rows);
}

// The layer cache's copy of the layer list alone, the floor under the window's own work.
void BM_LayerCacheGetLayerList(benchmark::State& state) {
    CCadView* view = OpenViewer();
    std::shared_ptr<CCadLayerCacheMge> cache = view ? view->GetLayerCacheMge() : nullptr;
    if (!cache) {
        state.SkipWithError("no layer cache");
        return;
    }
    // The cache is loaded ahead of the loop, so the loop times the copying alone.
    cache->LoadLayerCache();
    std::size_t count = 0;
    for (auto _ : state) {
        // A new vector in each iteration makes every copy pay for its own allocation instead of
        // reusing earlier capacity.
        std::vector<std::shared_ptr<TCadLayerCacheData>> records;
        cache->GetLayerList(records);
        count = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = double(count);
}

}  // namespace

// The iteration count is fixed at 5 because each one opens a whole window; the cache benchmark
// below leaves the count to the library.
BENCHMARK(BM_OpenLayerManagerAndScrollToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LayerCacheGetLayerList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
