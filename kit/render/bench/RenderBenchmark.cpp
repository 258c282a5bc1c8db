// Frame times of the bitmap device on a generated drawing of 1,000,000 lines and 100,000 texts at
// 1920x1080: full regeneration (vectorize and paint), redraw of the unchanged display list, and a
// pan/zoom redraw of the open view. Run by hand; the targets are under 1 s and under 50 ms.
// The drawing of 50,000 references of a 50-entity block and 2,000 hatches is regenerated with block
// instancing (/1) beside every reference drawing its block itself (/0), the path it replaced.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/LargeDrawing.h"

namespace {

struct Scene {
    OdDbDatabasePtr db;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    OdGiContextForDbDatabasePtr ctx;
};

Scene makeScene(OdDbDatabasePtr db) {
    Scene sc;
    sc.db = db;
    sc.ctx = OdGiContextForDbDatabase::createObject();
    sc.ctx->setDatabase(sc.db.get());
    sc.device = OdGsBitmapDevice::createObject();
    sc.device->onSize(OdGsDCRect(0, 1920, 0, 1080));
    sc.helper = OdDbGsManager::setupLayoutViews(sc.db->getModelSpaceId(), sc.device.get(), sc.ctx.get());
    odGsZoomExtents(sc.helper->activeView());
    return sc;
}

Scene& blocksScene() {
    static Scene s = [] {
        OdLargeDrawingOptions o;
        o.lines = o.texts = 0;
        o.blockReferences = 50000;
        o.blockEntities = 50;
        o.hatches = 2000;
        o.hatchPattern = L"ANSI31";
        return makeScene(odGenerateLargeDrawing(o));
    }();
    return s;
}

Scene& scene() {
    static Scene s = makeScene(odGenerateLargeDrawing());
    return s;
}

void BM_FullRegeneration(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.helper->gsModel()->invalidate(OdGsModel::kInvalidateAll);
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_FullRegeneration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedrawUnchanged(benchmark::State& state) {
    Scene& s = scene();
    s.device->update();
    for (auto _ : state) {
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_RedrawUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PanZoomRedraw(benchmark::State& state) {
    Scene& s = scene();
    OdGsView* view = s.helper->activeView();
    s.device->update();
    int step = 0;
    for (auto _ : state) {
        view->dolly((step % 2 ? -1 : 1) * 50.0, 0, 0);
        view->zoom(step % 2 ? 1 / 1.1 : 1.1);
        s.device->update();
        ++step;
    }
}
BENCHMARK(BM_PanZoomRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BlocksFullRegeneration(benchmark::State& state) {
    Scene& s = blocksScene();
    s.ctx->setBlockInstancing(state.range(0) != 0);
    for (auto _ : state) {
        s.helper->gsModel()->invalidate(OdGsModel::kInvalidateAll);
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_BlocksFullRegeneration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BlocksRedrawUnchanged(benchmark::State& state) {
    Scene& s = blocksScene();
    s.device->update();
    for (auto _ : state) {
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_BlocksRedrawUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
