// Entity services an editor leans on, on the generated large drawing (1,000,000 lines and 100,000
// texts over 10,000 x 5,000 units) seen at 1920 pixels across: the snap search in a 10-pixel aperture
// at the drawing's extents and zoomed to 1 % of them, and the regeneration of 10,000 dimension
// pictures. The snap search here finds candidates by scanning extents (the view's selection does that
// part in the program); the figures print beside the reference of one search per cursor move (a few
// milliseconds) and a regeneration well under a second. Run by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/testdata/LargeDrawing.h"

namespace {

struct Drawing {
    OdDbDatabasePtr db;
    std::vector<std::pair<OdGeExtents3d, OdDbEntityPtr>> entities;
};

Drawing& drawing() {
    static Drawing d = [] {
        Drawing out;
        out.db = odGenerateLargeDrawing();
        auto model = OdDbBlockTableRecord::cast(out.db->getModelSpaceId().openObject());
        for (const OdDbObjectId& id : model->entityIds()) {
            OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
            OdGeExtents3d ext;
            if (e && e->getGeomExtents(ext) == eOk)
                out.entities.emplace_back(ext, e);
        }
        return out;
    }();
    return d;
}

// One search: the entities under the box, their end, mid, centre, intersection and nearest points,
// the nearest to the cursor within the aperture.
void snapSearch(benchmark::State& state, double viewWidth) {
    Drawing& d = drawing();
    const double pixel = viewWidth / 1920.0, half = 10 * pixel;
    const OdDb::OsnapMode modes[] = {OdDb::kOsModeEnd, OdDb::kOsModeMid, OdDb::kOsModeCen, OdDb::kOsModeIntersec,
                                     OdDb::kOsModeNear};
    unsigned step = 0;
    std::size_t candidates = 0;
    for (auto _ : state) {
        // Cursor positions spread over the drawing, the same in every run.
        OdGePoint3d cursor(std::fmod(step * 3719.0, 10000.0), std::fmod(step * 1871.0, 5000.0), 0);
        ++step;
        double best = half;
        OdGePoint3d snapped;
        for (const auto& [ext, e] : d.entities) {
            if (ext.maxPoint().x < cursor.x - half || ext.minPoint().x > cursor.x + half ||
                ext.maxPoint().y < cursor.y - half || ext.minPoint().y > cursor.y + half)
                continue;
            ++candidates;
            for (OdDb::OsnapMode m : modes) {
                OdGePoint3dArray pts;
                OdDbObjectIdArray ids;
                e->getOsnapPoints(m, 0, cursor, OdGePoint3d(), OdGeMatrix3d::kIdentity, pts, ids);
                for (const auto& p : pts) {
                    if (p.distanceTo(cursor) < best) {
                        best = p.distanceTo(cursor);
                        snapped = p;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(snapped);
    }
    state.counters["candidates per search"] = double(candidates) / double(std::max(1u, step));
}

void BM_SnapSearchAtExtents(benchmark::State& state) {
    snapSearch(state, 10000.0);
}
void BM_SnapSearchZoomedTo1Percent(benchmark::State& state) {
    snapSearch(state, 100.0);
}
BENCHMARK(BM_SnapSearchAtExtents)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SnapSearchZoomedTo1Percent)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RegenerateDimensionPictures(benchmark::State& state) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    std::vector<OdDbRotatedDimensionPtr> dims;
    for (int i = 0; i < 10000; ++i) {
        OdDbRotatedDimensionPtr d = OdDbRotatedDimension::createObject();
        double x = (i % 100) * 50.0, y = (i / 100) * 30.0;
        d->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {x, y, 0});
        d->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {x + 10 + i % 7, y + i % 3, 0});
        d->setFieldPoint(OdDbRotatedDimension::kDefPoint, {x + 10, y + 5, 0});
        d->setDimensionStyle(db->getDimStyleStandardId());
        model->appendOdDbEntity(d);
        dims.push_back(d);
    }
    for (auto _ : state) {
        for (auto& d : dims)
            d->recomputeDimBlock();
    }
}
BENCHMARK(BM_RegenerateDimensionPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
