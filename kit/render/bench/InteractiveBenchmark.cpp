// What a person feels in a drawing view, on the generated large drawing (1,000,000 lines and 100,000
// texts; one figure on its variant with blocks and hatches) in a 1920 x 1080 screen device: open to
// the first picture, full regeneration at extents, a
// 50-pixel pan and a wheel-zoom step (at extents and zoomed to 1 % of the drawing's width), one entity
// modified and repainted, a selection window holding 100,000 entities. After the table, ezdxf's time
// for a full picture of the same drawing (`python3 -m ezdxf draw`) is printed for reference.
// Run by hand: no figure here is asserted.
//   NP_BENCH_EZDXF=0   skip the ezdxf reference
//   NP_BENCH_EZDXF_SHARE=n  both draw a drawing of 1/n of the lines and texts (default 10: ezdxf takes
//                           about three minutes for that share, half an hour for the whole drawing)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/testdata/LargeDrawing.h"

namespace {

constexpr long kWidth = 1920, kHeight = 1080;

struct Scene {
    OdDbDatabasePtr db;
    OdGiContextForDbDatabasePtr ctx;
    OdGsScreenDevicePtr device;
    OdGsLayoutHelperPtr helper;
    OdGePoint3d lo, hi;  // the drawing's extents
    OdGsView* view() const { return helper->activeView(); }
    void open() {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
        device = OdGsScreenDevice::createObject();
        device->onSize(OdGsDCRect(0, kWidth, 0, kHeight));
        helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
        odGsZoomExtents(view());
        device->update();
    }
    void atExtents() {
        view()->zoomExtents(lo, hi);
        view()->zoom(1 / 1.02);
        device->update();
    }
    // A hundredth of the drawing's width, around its middle.
    void zoomedIn() {
        double w = (hi.x - lo.x) / 100, h = w * kHeight / kWidth;
        OdGePoint3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
        view()->setView(c + OdGeVector3d(0, 0, 1), c, OdGeVector3d(0, 1, 0), w, h);
        device->update();
    }
};

Scene& scene() {
    static Scene s = [] {
        Scene sc;
        sc.db = odGenerateLargeDrawing();
        sc.open();
        sc.view()->drawingExtents(sc.lo, sc.hi);
        return sc;
    }();
    return s;
}

void BM_OpenToFirstPicture(benchmark::State& state) {
    OdDbDatabasePtr db = scene().db;
    for (auto _ : state) {
        Scene s;
        s.db = db;
        s.open();
        benchmark::DoNotOptimize(s.device->surface());
    }
}
BENCHMARK(BM_OpenToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(2);

// The variant with blocks and hatches: 200,000 lines, 20,000 texts, 50,000 references of a small
// block (lines and a circle) and 20,000 solid hatches.
void BM_OpenToFirstPictureWithBlocksAndHatches(benchmark::State& state) {
    static OdDbDatabasePtr db = [] {
        OdLargeDrawingOptions o;
        o.lines = 200000;
        o.texts = 20000;
        o.blockReferences = 50000;
        o.hatches = 20000;
        return odGenerateLargeDrawing(o);
    }();
    for (auto _ : state) {
        Scene s;
        s.db = db;
        s.open();
        benchmark::DoNotOptimize(s.device->surface());
    }
}
BENCHMARK(BM_OpenToFirstPictureWithBlocksAndHatches)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FullRegenerationAtExtents(benchmark::State& state) {
    Scene& s = scene();
    s.atExtents();
    for (auto _ : state) {
        s.helper->gsModel()->invalidate(OdGsModel::kInvalidateAll);
        s.device->update();
    }
}
BENCHMARK(BM_FullRegenerationAtExtents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedrawUnchangedAtExtents(benchmark::State& state) {
    Scene& s = scene();
    s.atExtents();
    for (auto _ : state) {
        s.device->invalidate();
        s.device->update();
    }
}
BENCHMARK(BM_RedrawUnchangedAtExtents)->Unit(benchmark::kMillisecond)->Iterations(5);

void pan(benchmark::State& state, bool zoomed) {
    Scene& s = scene();
    zoomed ? s.zoomedIn() : s.atExtents();
    int step = 0;
    for (auto _ : state) {
        double ppu = s.view()->pixelsPerUnit();
        s.view()->dolly((step++ % 2 ? -50.0 : 50.0) / ppu, 0, 0);
        s.device->update();
    }
    state.counters["scrolled"] = s.device->lastFrameKind() == OdGsBitmapDevice::kScrolled;
}
void BM_Pan50PixelsAtExtents(benchmark::State& state) {
    pan(state, false);
}
void BM_Pan50PixelsZoomedTo1Percent(benchmark::State& state) {
    pan(state, true);
}
BENCHMARK(BM_Pan50PixelsAtExtents)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Pan50PixelsZoomedTo1Percent)->Unit(benchmark::kMillisecond)->Iterations(20);

// One wheel notch (in, then out, alternately). Interactive: the picture shown at once from the
// retained one scaled; complete: the full picture of the new scale.
void wheel(benchmark::State& state, bool zoomed, bool interactive) {
    Scene& s = scene();
    zoomed ? s.zoomedIn() : s.atExtents();
    if (interactive)
        s.view()->beginInteractivity(60);
    int step = 0;
    for (auto _ : state) {
        s.view()->zoom(step++ % 2 ? 1 / 1.25 : 1.25);
        s.device->update();
        if (interactive) {
            state.PauseTiming();
            s.device->update();  // completes the picture outside the measured step
            state.ResumeTiming();
        }
    }
    if (interactive)
        s.view()->endInteractivity();
    s.device->update();
}
void BM_WheelZoomStepAtExtents(benchmark::State& state) {
    wheel(state, false, false);
}
void BM_WheelZoomStepAtExtentsShownScaled(benchmark::State& state) {
    wheel(state, false, true);
}
void BM_WheelZoomStepZoomedTo1Percent(benchmark::State& state) {
    wheel(state, true, false);
}
BENCHMARK(BM_WheelZoomStepAtExtents)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WheelZoomStepAtExtentsShownScaled)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WheelZoomStepZoomedTo1Percent)->Unit(benchmark::kMillisecond)->Iterations(10);

// An entity in the middle of the drawing gets another colour; the device repaints.
void modify(benchmark::State& state, bool zoomed) {
    Scene& s = scene();
    zoomed ? s.zoomedIn() : s.atExtents();
    // The line nearest the middle, so it is in view zoomed in too.
    OdGePoint3d c((s.lo.x + s.hi.x) / 2, (s.lo.y + s.hi.y) / 2, 0);
    OdDbObjectId target;
    double best = 1e300;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(s.db->getModelSpaceId().openObject());
    for (const OdDbObjectId& id : ms->entityIds())
        if (OdDbLinePtr l = OdDbLine::cast(id.openObject())) {
            double d = l->startPoint().distanceTo(c);
            if (d < best) {
                best = d;
                target = id;
            }
        }
    ms = OdDbBlockTableRecordPtr();
    int step = 0;
    for (auto _ : state) {
        OdDbLine::cast(target.openObject(OdDb::kForWrite))->setColorIndex(std::int16_t(1 + step++ % 7));
        s.device->update();
    }
}
void BM_ModifyOneEntityAndRepaintAtExtents(benchmark::State& state) {
    modify(state, false);
}
void BM_ModifyOneEntityAndRepaintZoomedTo1Percent(benchmark::State& state) {
    modify(state, true);
}
BENCHMARK(BM_ModifyOneEntityAndRepaintAtExtents)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ModifyOneEntityAndRepaintZoomedTo1Percent)->Unit(benchmark::kMillisecond)->Iterations(10);

// A window over a tenth of the drawing's area from its lower left: about 110,000 entities, of which
// those wholly inside are selected.
void BM_SelectByWindowOf100000Entities(benchmark::State& state) {
    Scene& s = scene();
    s.atExtents();
    OdGeMatrix3d m = s.view()->worldToDeviceMatrix();
    double fx = std::sqrt(0.1);
    OdGePoint3d a = s.lo, b(s.lo.x + (s.hi.x - s.lo.x) * fx, s.lo.y + (s.hi.y - s.lo.y) * fx, 0);
    a.transformBy(m);
    b.transformBy(m);
    OdGsDCPoint pts[2] = {OdGsDCPoint(long(a.x), long(a.y)), OdGsDCPoint(long(b.x), long(b.y))};
    std::size_t n = 0;
    for (auto _ : state)
        n = s.view()->select(pts, 2, OdGsView::kWindow).size();
    state.counters["selected"] = double(n);
}
BENCHMARK(BM_SelectByWindowOf100000Entities)->Unit(benchmark::kMillisecond)->Iterations(3);

// What lies under the pointer, as an entity pick asks while the pointer moves: the paths crossing a
// 10-pixel box in the middle of the view, at extents (a tool's hover highlight starts with this).
void BM_PickUnderPointerAtExtents(benchmark::State& state) {
    Scene& s = scene();
    s.atExtents();
    OdGsDCPoint pts[2] = {OdGsDCPoint(kWidth / 2 - 5, kHeight / 2 - 5), OdGsDCPoint(kWidth / 2 + 5, kHeight / 2 + 5)};
    std::size_t n = 0;
    for (auto _ : state)
        n = s.view()->selectPaths(pts, 2, OdGsView::kCrossing).size();
    state.counters["picked"] = double(n);
}
BENCHMARK(BM_PickUnderPointerAtExtents)->Unit(benchmark::kMillisecond)->Iterations(20);

// ezdxf's full picture of the same drawing, written as DXF first (R12 DXF: ezdxf does not load the
// visual-style objects our later DXF versions carry).
void ezdxfReference() {
    const char* skip = std::getenv("NP_BENCH_EZDXF");
    if (skip && std::string(skip) == "0")
        return;
    int share = 10;
    if (const char* s = std::getenv("NP_BENCH_EZDXF_SHARE"))
        share = std::max(1, std::atoi(s));
    OdLargeDrawingOptions o;
    o.lines /= share;
    o.texts /= share;
    odKitInitialize();
    OdDbDatabasePtr db = odGenerateLargeDrawing(o);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "np_bench_ezdxf";
    std::filesystem::create_directories(dir);
    std::string dxf = (dir / "large.dxf").string(), png = (dir / "large.png").string();
    if (db->writeFile(OdString::fromUtf8(dxf), OdDb::kDxf, OdDb::vAC09) != eOk) {
        std::printf("ezdxf reference: the DXF could not be written\n");
        return;
    }
    // Our own full picture of the same drawing, first picture from a new device.
    auto k0 = std::chrono::steady_clock::now();
    {
        Scene ours;
        ours.db = db;
        ours.open();
    }
    double kit = std::chrono::duration<double>(std::chrono::steady_clock::now() - k0).count();
    std::string cmd = "/usr/bin/python3 -m ezdxf draw --dpi 100 -o '" + png + "' '" + dxf + "' > /dev/null 2>&1";
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("\nFull picture of the same drawing (%d lines, %d texts), seconds:\n", o.lines, o.texts);
    std::printf("%-44s %10.3f\n", "this kit (new screen device, 1920 x 1080)", kit);
    if (rc != 0)
        std::printf("%-44s %10s\n", "python3 -m ezdxf draw --dpi 100", "failed");
    else
        std::printf("%-44s %10.3f\n", "python3 -m ezdxf draw --dpi 100", seconds);
    if (share > 1)
        std::printf("(1/%d of the benchmark drawing; ezdxf times grow about linearly with it)\n", share);
}

}  // namespace

int main(int argc, char** argv) {
    odKitInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ezdxfReference();
    return 0;
}
