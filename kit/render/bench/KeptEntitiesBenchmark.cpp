// Regeneration time of drawings made of one kind of entity the kit keeps as read (multilines, tables,
// multileaders, proxies with graphics, regions), beside the same count of plain lines, at 1920x1080.
// The entities are copies of those in the shared drawings. Run by hand; no targets, only the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"

namespace {

// Builds a drawing dominated by one class of entity and times how long it takes to redraw from
// nothing. Each row of the table gives two benchmarks, one over copies of a real entity and one
// over plain lines. The library calls regenerate for each, which has makeDrawing build the
// database, sets up device and view, and only then enters the timed loop. A null database from
// makeDrawing ends the benchmark as skipped.
struct Kind {
    const char* name;
    const char* drawing;  // in the shared drawings
    const wchar_t* className;
    int count;
};

const Kind kKinds[] = {
    {"Multilines", "example_2018.dxf", L"AcDbMline", 10000},
    {"Tables", "example_2018.dxf", L"AcDbTable", 1000},
    {"Multileaders", "example_2018.dxf", L"AcDbMLeader", 10000},
    {"ProxyEntities", "example_r14.dxf", L"AcDbProxyEntity", 10000},
    {"Regions", "example_2007.dxf", L"AcDbRegion", 1000},
};

// A drawing of count copies of the first entity of the class, or of count lines as long as its extents.
OdDbDatabasePtr makeDrawing(const Kind& kind, bool lines) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::filesystem::path path = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / kind.drawing;
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbEntityPtr source;
    // The ids are copied out first because the loop below erases entities from the block it walks.
    const std::vector<OdDbObjectId> ids(ms->entityIds().begin(), ms->entityIds().end());
    for (const auto& id : ids) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite));
        if (!e)
            continue;
        // Only the first exact match is kept; once source is set, later entities of the same class
        // are erased too.
        if (!source && e->isA()->name() == OdString(kind.className))
            source = e;
        else
            e->erase();
    }
    if (!source)
        return OdDbDatabasePtr();
    OdGeExtents3d box;
    source->getGeomExtents(box);
    // Starts at 1 because source stands as the first copy: a count of 1000 clones it 999 times.
    for (int i = 1; i < kind.count; ++i) {
        if (lines) {
            OdDbLinePtr l = OdDbLine::createObject();
            l->setDatabaseDefaults(db.get());
            // Without valid extents the line ends at (1, 1, 0), so it still has a length to draw.
            l->setStartPoint(box.isValidExtents() ? box.minPoint() : OdGePoint3d());
            l->setEndPoint(box.isValidExtents() ? box.maxPoint() : OdGePoint3d(1, 1, 0));
            ms->appendOdDbEntity(l.get());
        } else {
            // A clone keeps its source's coordinates, so the copies lie stacked in one place.
            OdDbEntityPtr copy = OdDbEntity::cast(source->clone());
            ms->appendOdDbEntity(copy.get());
        }
    }
    // Here source served only to measure the lines, so it must not be drawn among them.
    if (lines)
        source->erase();
    return db;
}

void regenerate(benchmark::State& state, const Kind& kind, bool lines) {
    OdDbDatabasePtr db = makeDrawing(kind, lines);
    if (!db) {
        state.SkipWithError("shared drawings not found");
        return;
    }
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    device->onSize(OdGsDCRect(0, 1920, 0, 1080));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
    odGsZoomExtents(helper->activeView());
    for (auto _ : state) {
        // Invalidating the whole model makes update rebuild the geometry; otherwise later passes
        // could redraw from what the first one cached.
        helper->gsModel()->invalidate(OdGsModel::kInvalidateAll);
        device->invalidate();
        device->update();
    }
    state.counters["entities"] = kind.count;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Kind& kind : kKinds) {
        // The lambda may hold kind by reference because kKinds is static and outlives the run
        // below.
        benchmark::RegisterBenchmark((std::string("BM_Regenerate/") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { regenerate(s, kind, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_Regenerate/LinesFor") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { regenerate(s, kind, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    // Flags are read before the run, so --benchmark_filter=Tables picks both Tables and
    // LinesForTables.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
