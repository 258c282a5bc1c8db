// One wheel-zoom step of the editor (zoom about the cursor, written back to the viewport record, and
// the redraw in the kit's interactivity mode) on the generated large drawing in a 1920 x 1080 view,
// beside the kit-level zoom and redraw of the same view. Run by hand; nothing is asserted.
#include <benchmark/benchmark.h>

#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/LargeDrawing.h"
#include "view/CadEditor.h"
#include "view/tests/TestCadView.h"

namespace {

struct Scene {
    OdDbDatabasePtr db;
    OdGsBitmapDevicePtr device;
    OdGiContextForDbDatabasePtr ctx;
    editor_test::CTestView view;
    std::shared_ptr<CCadEditor> editor;
    DWORD now = 10000;
};

Scene& scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->db = odGenerateLargeDrawing();
        sc->ctx = OdGiContextForDbDatabase::createObject();
        sc->ctx->setDatabase(sc->db.get());
        sc->device = OdGsBitmapDevice::createObject();
        sc->device->onSize(OdGsDCRect(0, 1920, 0, 1080));
        sc->view.database = sc->db;
        sc->view.device =
            OdDbGsManager::setupLayoutViews(sc->db->getModelSpaceId(), sc->device.get(), sc->ctx.get());
        odGsZoomExtents(sc->view.device->activeView());
        sc->view.hub = std::make_shared<CMeasureNormalParamMge>(sc->view.device->activeView(), 96.0);
        SetEditorClockForTest([sc] { return sc->now; });
        sc->editor = std::make_shared<CCadEditor>([](int) {}, &sc->view, sc->db.get(), sc->view.device.get(),
                                                  std::make_shared<double>(0.0), [](CadViewEventType) {});
        sc->editor->Init(std::make_shared<CDocStatus>());
        sc->device->update();
        return sc;
    }();
    return *s;
}

// state.range(0): 1 at the drawing's extents, 100 zoomed in a hundredfold.
void Prepare(Scene& s, int zoomIn) {
    OdGsView* view = s.view.device->activeView();
    odGsZoomExtents(view);
    view->zoom(zoomIn);
    s.device->update();
}

void BM_EditorWheelStep(benchmark::State& state) {
    Scene& s = scene();
    Prepare(s, int(state.range(0)));
    s.view.cursor = POINT{700, 400};
    int step = 0;
    for (auto _ : state) {
        s.now += 100;
        // Alternate in and out so every step starts from the same scale.
        s.editor->OnMouseWheel(MAKEWPARAM(0, WORD(short(step % 2 ? -120 : 120))), 0);
        s.device->update();
        state.PauseTiming();
        s.editor->FlushWheelZoom();
        s.device->update();
        state.ResumeTiming();
        ++step;
    }
}
BENCHMARK(BM_EditorWheelStep)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KitZoomRedraw(benchmark::State& state) {
    Scene& s = scene();
    Prepare(s, int(state.range(0)));
    OdGsView* view = s.view.device->activeView();
    int step = 0;
    for (auto _ : state) {
        view->beginInteractivity(3.0);
        view->zoom(step % 2 ? 0.7 : 1 / 0.7);
        s.device->update();
        state.PauseTiming();
        view->endInteractivity();
        s.device->invalidate();
        s.device->update();
        state.ResumeTiming();
        ++step;
    }
}
BENCHMARK(BM_KitZoomRedraw)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
