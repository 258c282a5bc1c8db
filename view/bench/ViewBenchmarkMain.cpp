// The drawing view's redraw on the generated large drawing (1,000,000 lines and 100,000 texts) in a
// 1920 x 1080 view on the headless display: a redraw with the display lists unchanged (the picture
// painted again from them: what a paint after an overlay or a hint costs) and a full regeneration
// (display lists made again), each through the view's own road (invalidate, WM_PAINT, the posted
// render pass, the device's update). The kit-level figures of the same drawing on a bare screen
// device are measured in the same run, beside them. Target of the view redraw: under 50 ms. Run by
// hand; nothing here is asserted.
#include <benchmark/benchmark.h>

#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "ui/windows/XWindow.h"
#include "view/CadView.h"

namespace {

namespace td = np::win::test;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Scene {
    OdDbDatabasePtr db;
    XPtr<CXWindow> host;
    XPtr<CCadView> view;
    // The kit alone on the same drawing.
    OdGiContextForDbDatabasePtr ctx;
    OdGsScreenDevicePtr device;
    OdGsLayoutHelperPtr helper;
};

Scene& scene() {
    static Scene s = [] {
        Scene sc;
        np::win::SelectBackend(np::win::BackendKind::Headless);
        td::SetMonitors({{RECT{0, 0, kWidth, kHeight + 40}, RECT{0, 0, kWidth, kHeight + 40}}});
        CreateUIAsyncWindow();
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
        sc.db = odGenerateLargeDrawing();

        sc.host = XPtr<CXWindow>(new CXWindow());
        RECT r{0, 0, kWidth, kHeight};
        sc.host->Create(nullptr, &r, L"bench", WS_POPUP | WS_VISIBLE);
        XPtr<CXDockPanel> root(new CXDockPanel());
        sc.host->SetRootFrame(root.p);
        sc.view = XPtr<CCadView>(new CCadView());
        root->AddChild(static_cast<CXFrame*>(sc.view.p));
        sc.view->Create(nullptr, SIZE{kWidth, kHeight}, nullptr);
        root->SetRect(RECT{0, 0, kWidth, kHeight}, false);
        root->Relayout();
        sc.view->ShowDrawing(sc.db, L"large.dwg");
        td::PumpUntilIdle();
        odGsZoomExtents(sc.view->GetRenderDevice()->GetActiveView());
        sc.view->InvalidateModel(false);
        sc.view->Invalidate(true);
        td::PumpUntilIdle();

        sc.ctx = OdGiContextForDbDatabase::createObject();
        sc.ctx->setDatabase(sc.db.get());
        sc.device = OdGsScreenDevice::createObject();
        sc.device->onSize(OdGsDCRect(0, kWidth, 0, kHeight));
        sc.helper = OdDbGsManager::setupLayoutViews(sc.db->getModelSpaceId(), sc.device.get(), sc.ctx.get());
        odGsZoomExtents(sc.helper->activeView());
        sc.device->update();
        return sc;
    }();
    return s;
}

enum class Pass { Paint, Redraw, Regenerate };

// The view's road: what is invalid (nothing, the whole picture, or the model too), then the window's
// repaint and the posted render pass.
void ViewPass(Pass pass) {
    Scene& s = scene();
    if (pass == Pass::Redraw) {
        s.view->GetRenderDevice()->GetGsDevice()->invalidate();
    } else {
        s.view->InvalidateModel(pass == Pass::Regenerate);
    }
    s.view->Invalidate(true);
    td::PumpUntilIdle();
}

void BM_ViewRedrawUnchangedDisplayList(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        ViewPass(Pass::Redraw);
    }
    state.counters["failed_passes"] = scene().view->GetFailedRenderPasses();
}
BENCHMARK(BM_ViewRedrawUnchangedDisplayList)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a tool's redraw or a paint costs when nothing changed: the retained picture stays.
void BM_ViewPassWithNothingChanged(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        ViewPass(Pass::Paint);
    }
}
BENCHMARK(BM_ViewPassWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ViewFullRegeneration(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        ViewPass(Pass::Regenerate);
    }
}
BENCHMARK(BM_ViewFullRegeneration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KitRedrawUnchangedDisplayList(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_KitRedrawUnchangedDisplayList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KitFullRegeneration(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.helper->gsModel()->invalidate(OdGsModel::kInvalidateAll);
        s.device->update();
    }
}
BENCHMARK(BM_KitFullRegeneration)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
