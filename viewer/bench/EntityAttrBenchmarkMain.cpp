// The properties panel's managers on 100,000 mixed entities of the generated large drawing (lines,
// texts, polylines, block references, hatches): the modify tool's AddEntities of the whole selection
// and the first display of "全部" (its entries and the values of its common fields, as the panel reads
// them), beside the same selection gathered without the panel. Then 10,000 hatches of several edge
// loops each taken by the hatch entry (their boundary lengths measured), and 10,000 circles each
// stretched by a grip with the change reported through the circle entry's reactor, both beside
// 10,000 plain lines taken by the line entry.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "edit/select/SelectedEntities.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/QZDatabaseReactor.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"

namespace {

// The kit, and the object reactor the curve entries watch their entities with.
void InitKit() {
    // The lambda runs on the first call and its result is kept, so Drawing and Made can both call
    // InitKit and the kit is still initialised once per process.
    static const bool done = [] {
        odKitInitialize();
        CQZObjectRactor::rxInit();
        return true;
    }();
    (void)done;
}

// The ids refer to objects inside db, so the two travel together: whoever holds a TDrawing also
// keeps the database alive for as long as the ids are used.
struct TDrawing {
    OdDbDatabasePtr db;
    std::vector<OdDbObjectId> ids;
};

// The drawing is generated on the first call and then shared by three benchmarks. Each of them
// fetches it before its timing loop, so the cost of generating it stays out of the figures.
const TDrawing& Drawing() {
    static TDrawing drawing = [] {
        InitKit();
        OdLargeDrawingOptions options;
        // The five counts add up to the selection size: 60,000 + 20,000 + 10,000 + 5,000 + 5,000 =
        // 100,000.
        options.lines = 60000;
        options.texts = 20000;
        options.polylines = 10000;
        options.blockReferences = 5000;
        options.hatches = 5000;
        TDrawing d;
        d.db = odGenerateLargeDrawing(options);
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(d.db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
            d.ids.push_back(it->objectId());
        }
        return d;
    }();
    return drawing;
}

// The baseline for BM_AddEntities: the same ids go into a selection made anew in each iteration,
// so nothing gathered earlier shortens a later pass. DoNotOptimize keeps the result in use so the
// work can't be dropped.
void BM_SelectionWithoutPanel(benchmark::State& state) {
    const TDrawing& d = Drawing();
    for (auto _ : state) {
        CDSelectedEntities selection(0, nullptr);
        benchmark::DoNotOptimize(selection.AddAll(d.ids).size());
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_SelectionWithoutPanel)->Unit(benchmark::kMillisecond);

// The manager is created and destroyed inside the loop, so the figure covers both besides
// AddEntities, and no iteration starts with entities from the one before.
void BM_AddEntities(benchmark::State& state) {
    const TDrawing& d = Drawing();
    for (auto _ : state) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        benchmark::DoNotOptimize(manager->AddEntities(d.ids));
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_AddEntities)->Unit(benchmark::kMillisecond);

// The manager is filled once, ahead of the loop, so the time covers building the entries and
// calling the getters but not AddEntities.
void BM_FirstDisplayOfAll(benchmark::State& state) {
    const TDrawing& d = Drawing();
    auto manager = std::make_shared<CAllEntityAttrMge>();
    manager->AddEntities(d.ids);
    std::size_t values = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<TEntityAttrData>> entries;
        manager->GetEntityAttrData(entries);
        // Calling front() on an empty vector is undefined, so this relies on the filled manager
        // returning at least one entry, and on that entry having at least one group.
        for (const auto& field : entries.front()->groups.front()->fields) {
            std::vector<OdCmColor> colors;
            std::vector<OdDbObjectId> ids;
            std::vector<OdDb::LineWeight> weights;
            std::vector<double> scales;
            // The callbacks are tried in this order and the first one set is called, so at most
            // one of the four vectors is filled for a field. A field with none of them adds
            // nothing.
            if (field->colorCB) {
                field->colorCB->getter(colors);
            } else if (field->objectIdCB) {
                field->objectIdCB->getter(ids);
            } else if (field->lineWeightCB) {
                field->lineWeightCB->getter(weights);
            } else if (field->doubleCB) {
                field->doubleCB->getter(scales);
            }
            // Summing all four sizes avoids a second case split: a field whose colour getter
            // returns one colour adds 1 + 0 + 0 + 0.
            values += colors.size() + ids.size() + weights.size() + scales.size();
        }
        benchmark::DoNotOptimize(values);
    }
    // The manager itself is counted beside its children, so five children are printed as 6.
    state.counters["entries"] = double(manager->Children().size() + 1);
}
BENCHMARK(BM_FirstDisplayOfAll)->Unit(benchmark::kMillisecond);

// 10,000 entities of one kind in a drawing of their own.
template <class Make>
TDrawing Made(Make make) {
    InitKit();
    TDrawing d;
    d.db = odDbCreateDatabase(true);
    // Model space is opened for writing because the loop below appends to it.
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(d.db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    for (int i = 0; i < 10000; ++i) {
        // Places the entities on a grid of 100 columns and 100 rows, 30 units apart. The integer
        // division picks the row: i = 250 gives column 50 and row 2, so x = 1500 and y = 60. The
        // shapes made below are at most 20 units wide and high, so neighbours don't overlap.
        OdDbEntityPtr e = make(d.db.get(), double(i % 100) * 30.0, double(i / 100) * 30.0);
        d.ids.push_back(space->appendOdDbEntity(e.get()));
    }
    return d;
}

const TDrawing& Lines() {
    static TDrawing d = Made([](OdDbDatabase* db, double x, double y) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setDatabaseDefaults(db);
        line->setStartPoint({x, y, 0});
        line->setEndPoint({x + 20, y + 10, 0});
        return OdDbEntityPtr(line.get());
    });
    return d;
}

// Each hatch has three loops with 4 + 1 + 2 = 7 edges, so the 10,000 hatches bring 70,000 edges to
// the hatch entry.
const TDrawing& Hatches() {
    static TDrawing d = Made([](OdDbDatabase* db, double x, double y) {
        OdDbHatchPtr hatch = OdDbHatch::createObject();
        hatch->setDatabaseDefaults(db);
        hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
        // An outer square of four line edges, a round hole and a hole of two arcs.
        std::vector<OdDbHatch::Edge> square;
        const OdGePoint2d corners[] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        for (int k = 0; k < 4; ++k) {
            OdDbHatch::Edge edge;
            edge.start = corners[k];
            // The modulo closes the square: for k = 3 the edge runs from the last corner back to
            // corner 0.
            edge.end = corners[(k + 1) % 4];
            square.push_back(edge);
        }
        hatch->appendLoop(OdDbHatch::kExternal, square);
        OdDbHatch::Edge circle;
        circle.type = OdDbHatch::Edge::kCircArc;
        circle.center = {x + 5, y + 5};
        circle.radius = 2;
        circle.endAngle = 6.283185307179586;
        hatch->appendLoop(OdDbHatch::kDefault, {circle});
        // Both arcs start as copies of the round hole, so they keep its edge type and radius 2.
        // They get a common centre and split the turn at pi, so each ends where the other begins
        // and together they form one closed loop. This hole spans x + 12 to x + 16, clear of the
        // first one at x + 3 to x + 7.
        OdDbHatch::Edge upper = circle, lower = circle;
        upper.center = lower.center = {x + 14, y + 14};
        upper.endAngle = lower.startAngle = 3.141592653589793;
        lower.endAngle = 6.283185307179586;
        hatch->appendLoop(OdDbHatch::kDefault, {upper, lower});
        return OdDbEntityPtr(hatch.get());
    });
    return d;
}

const TDrawing& Circles() {
    static TDrawing d = Made([](OdDbDatabase* db, double x, double y) {
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setDatabaseDefaults(db);
        circle->setCenter({x, y, 0});
        circle->setRadius(10);
        return OdDbEntityPtr(circle.get());
    });
    return d;
}

// Takes the same path through AddEntities as the hatch benchmark, with the same number of
// entities, so the difference between the two figures comes from the kind of entity.
void BM_AddPlainLines(benchmark::State& state) {
    const TDrawing& d = Lines();
    for (auto _ : state) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        benchmark::DoNotOptimize(manager->AddEntities(d.ids));
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_AddPlainLines)->Unit(benchmark::kMillisecond);

void BM_AddHatchesWithEdgeLoops(benchmark::State& state) {
    const TDrawing& d = Hatches();
    for (auto _ : state) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        benchmark::DoNotOptimize(manager->AddEntities(d.ids));
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_AddHatchesWithEdgeLoops)->Unit(benchmark::kMillisecond);

void BM_CircleGripStretchesReported(benchmark::State& state) {
    const TDrawing& d = Circles();
    auto manager = std::make_shared<CAllEntityAttrMge>();
    std::size_t reported = 0;
    manager->SetAttrEventCallback([&reported](EntityAttrEvent event, OdDbEntityPtr, std::shared_ptr<CEntAttrEventBaseParam>) {
        // Other events reach this callback too; they add 0, so the counter holds change reports
        // alone.
        reported += event == EntReactorChanged ? 1 : 0;
    });
    manager->AddEntities(d.ids);
    OdIntArray quadrant;
    quadrant.push_back(1);
    double step = 1.0;
    for (auto _ : state) {
        for (const OdDbObjectId& id : d.ids) {
            OdDbEntityPtr circle = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
            circle->moveGripPointsAt(quadrant, OdGeVector3d(step, 0, 0));
        }
        // Reversing the step moves the grips back on the next pass. The offsets alternate between
        // +1 and -1, so the shared circles don't drift however many iterations the library
        // chooses.
        step = -step;
    }
    state.counters["entities"] = double(d.ids.size());
    // This total runs over all iterations, while "entities" is the size of one pass: with one
    // report per stretch, four passes would print 40,000 beside 10,000.
    state.counters["reported"] = double(reported);
}
BENCHMARK(BM_CircleGripStretchesReported)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
