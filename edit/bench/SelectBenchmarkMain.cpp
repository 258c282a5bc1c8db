// A window selection and an aperture pick on the generated large drawing (1,000,000 lines and 100,000
// texts) in a 1920 x 1080 view: our window selection (the kit's window plus the opening of every
// entity found) beside the kit's own selection of the same window in the same run, and the aperture
// pick that a hover makes. Then the steps of a large selection as the delete tool takes them, each for
// a window over 1 % of the drawing (the size our budgets were first met on) beside one over 20 %
// (about 220,000 entities): the window selection with its highlight, the repaint at extents showing
// that highlight (and, for reference, that repaint with nothing lit), letting the selection go, the
// delete of a selection with its repaint, the delete tool's window (gathered unlit and erased), and
// undo and redo with their repaints. work_ms and paint_ms split each step's time. Run by hand; nothing here is asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "edit/QZSnapManager.h"
#include "edit/ops/EntityTransform.h"
#include "edit/select/EntitySelector.h"
#include "kithost/CadEntityHighlightMge.h"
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

// ---- a large selection: select, show, delete, undo, redo ----

// The world corners of a window over `percent` of the drawing's area, centred on it.
void WindowOver(Scene& s, int percent, OdGePoint3d& a, OdGePoint3d& b) {
    OdGePoint3d lo, hi;
    s.view->drawingExtents(lo, hi);
    const double f = std::sqrt(percent / 100.0);
    const OdGePoint3d mid = lo + (hi - lo) * 0.5;
    const OdGeVector3d half = (hi - lo) * (f / 2);
    a = mid - half;
    b = mid + half;
}

struct BigSelection {
    Scene& s;
    std::shared_ptr<CCadEntityHighlightMge> highlights;
    std::shared_ptr<CDSelectedEntities> selection;
    std::size_t count = 0;

    explicit BigSelection(Scene& scene) : s(scene), highlights(std::make_shared<CCadEntityHighlightMge>(s.view)) {}
    ~BigSelection() { selection.reset(); }

    // What the free selector does with a closed window: the entities inside, added (and highlighted,
    // unless the tool erases them at once).
    void Select(int percent, bool lit = true) {
        OdGePoint3d a, b;
        WindowOver(s, percent, a, b);
        selection = std::make_shared<CDSelectedEntities>(0, lit ? highlights : nullptr);
        selection->AddAll(SelectEntitiesInWindow(s.view, a, b, false, nullptr));
        count = selection->Size();
    }
    // The delete tool's commit of what was added: the selection goes, the entities are erased as one
    // recorded change.
    void Delete() {
        const std::vector<OdDbObjectId> ids = selection->GetIds();
        selection->Clear();
        RunRecordedChange(
            s.db.get(), [&] { EraseEntities(ids); }, L"%s", L"delete failed");
    }
    // The view's undo and redo: the kit's step, then the picture of what changed and the overlays.
    void UndoOrRedo(bool redo) {
        s.db->disableUndoRecording(false);
        redo ? s.db->redo() : s.db->undo();
        s.bitmap->invalidateModelChanges();
        s.bitmap->invalidateOverlays();
    }
    void Paint() { s.helper->update(); }
    // Selected (lit) and shown; the last change undone and shown.
    void SelectShown(int percent) {
        Select(percent);
        Paint();
    }
    void UndoShown() {
        UndoOrRedo(false);
        Paint();
    }
};

// The time of each part of a step, averaged over the iterations into counters beside the total.
struct StepClock {
    double workMs = 0;
    double paintMs = 0;
    int runs = 0;
    template <class F>
    static double Time(F&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    void Report(benchmark::State& state, std::size_t entities) const {
        state.counters["entities"] = double(entities);
        state.counters["work_ms"] = runs ? workMs / runs : 0;
        state.counters["paint_ms"] = runs ? paintMs / runs : 0;
    }
};

// Each iteration: setup (not timed), the step's work and the repaint after it (timed apart), then
// restore (not timed), which puts the drawing back for the next one.
template <class Setup, class Work, class Restore>
void RunStep(benchmark::State& state, BigSelection& big, Setup setup, Work work, Restore restore) {
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        clock.workMs += StepClock::Time(work);
        clock.paintMs += StepClock::Time([&] { big.Paint(); });
        ++clock.runs;
        state.PauseTiming();
        restore();
        state.ResumeTiming();
    }
    clock.Report(state, big.count);
}

// The window selection with its highlight, then the repaint that shows it.
void BM_BigWindowSelect(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big, [] {}, [&] { big.Select(percent); },
        [&] {
            big.selection.reset();
            big.Paint();
        });
}

// The repaint of an unchanged drawing at extents with the selection highlighted.
void BM_BigHighlightRepaint(benchmark::State& state) {
    BigSelection big(scene());
    big.Select(int(state.range(0)));
    big.Paint();
    RunStep(
        state, big, [] {}, [&] { big.s.bitmap->invalidateOverlays(); }, [] {});
    big.selection.reset();
    big.Paint();
}

// Letting the selection go (Esc), then the repaint without its highlight.
void BM_BigClearSelection(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big,
        [&] { big.SelectShown(percent); },
        [&] { big.selection->Clear(); }, [] {});
}

// The delete of a selection gathered (and lit) before, undone afterwards.
void BM_BigDeleteAndRepaint(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big,
        [&] { big.SelectShown(percent); },
        [&] { big.Delete(); },
        [&] { big.UndoShown(); });
}

// The delete tool's window: the entities inside gathered without highlight and erased at once.
void BM_BigDeleteToolWindow(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big, [] {},
        [&] {
            big.Select(percent, false);
            big.Delete();
        },
        [&] { big.UndoShown(); });
}

void BM_BigUndoAndRepaint(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big,
        [&] {
            big.Select(percent);
            big.Delete();
            big.Paint();
        },
        [&] { big.UndoOrRedo(false); }, [] {});
}

void BM_BigRedoAndRepaint(benchmark::State& state) {
    BigSelection big(scene());
    const int percent = int(state.range(0));
    RunStep(
        state, big,
        [&] {
            big.Select(percent);
            big.Delete();
            big.UndoOrRedo(false);
            big.Paint();
        },
        [&] { big.UndoOrRedo(true); },
        [&] { big.UndoShown(); });
}

BENCHMARK(BM_KitWindowSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectorWindowSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AperturePick)->Unit(benchmark::kMillisecond);
// Each step for the small window, then the large one, side by side.
BENCHMARK(BM_BigWindowSelect)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigHighlightRepaint)->Arg(0)->Arg(1)->Arg(20)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigClearSelection)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigDeleteAndRepaint)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigDeleteToolWindow)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigUndoAndRepaint)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigRedoAndRepaint)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
