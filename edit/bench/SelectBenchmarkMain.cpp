// A window selection and an aperture pick on the generated large drawing (1,000,000 lines and 100,000
// texts) in a 1920 x 1080 view: our window selection (the kit's window plus the opening of every
// entity found) beside the kit's own selection of the same window in the same run, and the aperture
// pick that a hover makes. Run by hand; nothing here is asserted.
#include <benchmark/benchmark.h>

#include "edit/QZSnapManager.h"
#include "edit/select/EntitySelector.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/KitViewHelpers.h"
#include "view/tools/WindowPickContext.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Scene {
    OdDbDatabasePtr db;
    OdSmartPtr<OdGsBitmapDevice> bitmap;
    OdGsLayoutHelperPtr helper;
    CQZSnapManagerPtr mgr;
    OdGsView* view = nullptr;
    // A window of a tenth of the view's width and height in its middle.
    OdGsDCPoint box[2] = {OdGsDCPoint(864, 486), OdGsDCPoint(1056, 594)};
};

Scene& scene() {
    static Scene s = [] {
        Scene sc;
        sc.db = odGenerateLargeDrawing();
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(sc.db.get());
        sc.bitmap = OdGsBitmapDevice::createObject();
        sc.bitmap->onSize(OdGsDCRect(0, kWidth, 0, kHeight));
        sc.helper = OdDbGsManager::setupActiveLayoutViews(sc.bitmap.get(), ctx.get());
        sc.view = sc.helper->activeView();
        odGsZoomExtents(sc.view);
        sc.helper->update();  // the display lists exist, as in a shown drawing
        CQZSnapManager::RegisterClass();
        sc.mgr = odrxCreateObjectAs<CQZSnapManager>(kSnapManagerClassName);
        sc.mgr->SetDevice(sc.helper.get());
        return sc;
    }();
    return s;
}

void BM_KitWindowSelection(benchmark::State& state) {
    Scene& s = scene();
    std::size_t n = 0;
    for (auto _ : state) {
        OdDbObjectIdArray ids = s.view->select(s.box, 2, OdGsView::kWindow);
        n = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["entities"] = double(n);
}

void BM_SelectorWindowSelection(benchmark::State& state) {
    Scene& s = scene();
    const OdGePoint3d a = DeviceToWorld(s.view, OdGePoint3d(s.box[0].x, s.box[0].y, 0));
    const OdGePoint3d b = DeviceToWorld(s.view, OdGePoint3d(s.box[1].x, s.box[1].y, 0));
    std::size_t n = 0;
    for (auto _ : state) {
        std::vector<OdDbObjectId> ids = SelectEntitiesInWindow(s.view, b, a, false, nullptr);
        n = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["entities"] = double(n);
}

void BM_AperturePick(benchmark::State& state) {
    Scene& s = scene();
    const OdGePoint3d p = DeviceToWorld(s.view, OdGePoint3d(kWidth / 2, kHeight / 2, 0));
    int found = 0;
    for (auto _ : state) {
        auto r = s.mgr->PickEntitiesInAperture(OdGsViewPtr(s.view), OdGsViewPtr(s.view), nullptr, p,
                                               kPickTopEntity, nullptr);
        found = r ? 1 : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["found"] = found;
}

BENCHMARK(BM_KitWindowSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectorWindowSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AperturePick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
