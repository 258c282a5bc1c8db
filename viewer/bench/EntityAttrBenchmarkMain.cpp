// The properties panel's managers on 100,000 mixed entities of the generated large drawing (lines,
// texts, polylines, block references, hatches): the modify tool's AddEntities of the whole selection
// and the first display of "全部" (its entries and the values of its common fields, as the panel reads
// them), beside the same selection gathered without the panel.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "edit/select/SelectedEntities.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"

namespace {

struct TDrawing {
    OdDbDatabasePtr db;
    std::vector<OdDbObjectId> ids;
};

const TDrawing& Drawing() {
    static TDrawing drawing = [] {
        odKitInitialize();
        OdLargeDrawingOptions options;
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

void BM_SelectionWithoutPanel(benchmark::State& state) {
    const TDrawing& d = Drawing();
    for (auto _ : state) {
        CDSelectedEntities selection(0, nullptr);
        benchmark::DoNotOptimize(selection.AddAll(d.ids).size());
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_SelectionWithoutPanel)->Unit(benchmark::kMillisecond);

void BM_AddEntities(benchmark::State& state) {
    const TDrawing& d = Drawing();
    for (auto _ : state) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        benchmark::DoNotOptimize(manager->AddEntities(d.ids));
    }
    state.counters["entities"] = double(d.ids.size());
}
BENCHMARK(BM_AddEntities)->Unit(benchmark::kMillisecond);

void BM_FirstDisplayOfAll(benchmark::State& state) {
    const TDrawing& d = Drawing();
    auto manager = std::make_shared<CAllEntityAttrMge>();
    manager->AddEntities(d.ids);
    std::size_t values = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<TEntityAttrData>> entries;
        manager->GetEntityAttrData(entries);
        for (const auto& field : entries.front()->groups.front()->fields) {
            std::vector<OdCmColor> colors;
            std::vector<OdDbObjectId> ids;
            std::vector<OdDb::LineWeight> weights;
            std::vector<double> scales;
            if (field->colorCB) {
                field->colorCB->getter(colors);
            } else if (field->objectIdCB) {
                field->objectIdCB->getter(ids);
            } else if (field->lineWeightCB) {
                field->lineWeightCB->getter(weights);
            } else if (field->doubleCB) {
                field->doubleCB->getter(scales);
            }
            values += colors.size() + ids.size() + weights.size() + scales.size();
        }
        benchmark::DoNotOptimize(values);
    }
    state.counters["entries"] = double(manager->Children().size() + 1);
}
BENCHMARK(BM_FirstDisplayOfAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
