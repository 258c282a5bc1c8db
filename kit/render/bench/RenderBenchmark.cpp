// Frame times of the bitmap device on a generated drawing of 1,000,000 lines and 100,000 texts at
// 1920x1080: full regeneration (vectorize and paint), redraw of the unchanged display list, and a
// pan/zoom redraw of the open view. Run by hand; the targets are under 1 s and under 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbText.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"

namespace {

struct Scene {
    OdDbDatabasePtr db;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    OdGiContextForDbDatabasePtr ctx;
};

Scene& scene() {
    static Scene s = [] {
        Scene sc;
        sc.db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(sc.db->getModelSpaceId().openObject(OdDb::kForWrite));
        unsigned seed = 12345;
        auto rnd = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return double((seed >> 8) & 0xFFFF) / 65535.0;
        };
        for (int i = 0; i < 1000000; ++i) {
            double x = rnd() * 10000, y = rnd() * 5000;
            OdDbLinePtr l = OdDbLine::createObject();
            l->setStartPoint(OdGePoint3d(x, y, 0));
            l->setEndPoint(OdGePoint3d(x + rnd() * 40 - 20, y + rnd() * 40 - 20, 0));
            l->setColorIndex(std::int16_t(1 + i % 7));
            ms->appendOdDbEntity(l.get());
        }
        for (int i = 0; i < 100000; ++i) {
            OdDbTextPtr t = OdDbText::createObject();
            t->setPosition(OdGePoint3d(rnd() * 10000, rnd() * 5000, 0));
            t->setHeight(2.5);
            t->setTextString(L"Text 123");
            ms->appendOdDbEntity(t.get());
        }
        sc.ctx = OdGiContextForDbDatabase::createObject();
        sc.ctx->setDatabase(sc.db.get());
        sc.device = OdGsBitmapDevice::createObject();
        sc.device->onSize(OdGsDCRect(0, 1920, 0, 1080));
        sc.helper = OdDbGsManager::setupLayoutViews(sc.db->getModelSpaceId(), sc.device.get(), sc.ctx.get());
        odGsZoomExtents(sc.helper->activeView());
        return sc;
    }();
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

}  // namespace

BENCHMARK_MAIN();
