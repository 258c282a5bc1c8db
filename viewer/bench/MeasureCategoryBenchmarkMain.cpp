// The measure category manager on a drawing with 2,000 categories: opening it, one search keystroke and
// scrolling its list to the end, printed beside the same on 20 categories, with the rows alive afterwards
// (the list stays virtual). Runs on the headless display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/windows/ShellWindows.h"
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
#include "viewer/panels/measure/MeasureLayerMgeWnd.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

const fs::path& Folder() {
    static fs::path folder = [] {
        char pattern[] = "/tmp/np-mlayer-bench-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    return folder;
}

CCadView* OpenViewer() {
    static CCadView* view = [] {
        ::setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Folder() / "data").c_str(), 1);
        // The drawing is saved without custom categories. EnsureCategories adds them later through
        // the layer cache, so one open drawing serves both sizes of the benchmark.
        const fs::path drawing = Folder() / "categories.dwg";
        odKitInitialize();
        OdDbDatabasePtr db = odDbCreateDatabase();
        if (db->writeFile(OdString::fromUtf8(drawing.string()), OdDb::kDwg, OdDb::vAC32) != eOk) {
            std::fprintf(stderr, "the drawing could not be written\n");
            std::exit(1);
        }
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
        // An empty handler takes the place of the failure box, which would otherwise wait for an
        // answer in an unattended run.
        CCadDrawingLoader::SetFailureBox([](HWND, const std::wstring&) {});
        CPVMainFrame* frame = CPVMainFrame::GetInstance();
        frame->ShowMainFrame(std::make_shared<TProjectCmdLine>());
        td::PumpUntilIdle();
        frame->OpenFiles({drawing.wstring()}, L"");
        CCadDoc* doc = frame->GetDocFrame()->GetActiveDocument();
        // Loading finishes while messages are handled, so the document is waited for by pumping
        // and not by sleeping.
        td::PumpUntil([doc] { return doc && doc->IsLoaded(); }, 600000);
        td::PumpUntilIdle();
        return doc ? doc->GetView() : nullptr;
    }();
    return view;
}

// Brings the drawing's custom categories up to count (the default one comes on top).
void EnsureCategories(CCadLayerCacheMge& cache, int count) {
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> all;
    cache.GetMeasureLayerInfos(all);
    // Numbering goes on from the number of categories present, which keeps the new names distinct.
    // With just the default one there, a count of 20 adds 1 to 20, making 21 in all; a later count
    // of 2,000 adds 21 to 2,000, making 2,001. Nothing is removed, so a smaller count after a
    // larger one changes nothing.
    for (int i = int(all.size()); i <= count; ++i) {
        cache.AddCustomMeasureLayer(L"分类" + std::to_wstring(i), OdCmColor::fromACI(3));
    }
}

void BM_ManagerOpenSearchAndScrollToTheEnd(benchmark::State& state) {
    CCadView* view = OpenViewer();
    std::shared_ptr<CCadLayerCacheMge> cache = view ? view->GetLayerCacheMge() : nullptr;
    if (!cache) {
        state.SkipWithError("the drawing was not opened");
        return;
    }
    EnsureCategories(*cache, int(state.range(0)));
    HWND host = CPVMainFrame::GetInstance()->m_hWnd;
    std::size_t rows = 0;
    int records = 0;
    int found = 0;
    for (auto _ : state) {
        // Show runs the manager as a modal window and returns after it is closed, so the work
        // inside it has to be handed over beforehand. The handler serves the next modal run, hence
        // it is set again in each iteration. It may capture locals by reference because Show
        // returns before they go out of scope.
        CShellBox::OnNextModalRun([&](HWND) {
            CMeasureLayerMgeWnd* wnd = CMeasureLayerMgeWnd::Current();
            if (!wnd) {
                return;
            }
            records = wnd->List()->Count();
            wnd->ApplySearch(L"1");
            found = wnd->List()->Count();
            // The search is cleared so that the scrolling below covers the full list and not just
            // the hits.
            wnd->ApplySearch(L"");
            wnd->ScrollFrame()->SetVScrollPos(INT_MAX);
            td::PumpUntilIdle();
            // The list is laid out at its new position before its rows are counted, so the count
            // belongs to the end of the list.
            wnd->List()->Relayout();
            rows = wnd->List()->Rows().size();
            // The close command is posted, not sent: it is handled after this handler has
            // returned, and wnd isn't destroyed while still in use here.
            PostMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CMeasureLayerMgeWnd::Show(host, view, nullptr);
    }
    state.counters["records"] = records;
    state.counters["search_hits"] = found;
    state.counters["rows_alive"] = double(rows);
}

}  // namespace

// The sizes run in this order on the same drawing. It has to be ascending, since categories are
// added but not taken away between the runs.
BENCHMARK(BM_ManagerOpenSearchAndScrollToTheEnd)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
