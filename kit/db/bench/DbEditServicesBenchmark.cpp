// Entity services an editor leans on, on the generated large drawing (1,000,000 lines and 100,000
// texts over 10,000 x 5,000 units) seen at 1920 pixels across: the snap search in a 10-pixel aperture
// at the drawing's extents and zoomed to 1 % of them, and the regeneration of 10,000 dimension
// pictures. The snap search here finds candidates by scanning extents (the view's selection does that
// part in the program); the figures print beside the reference of one search per cursor move (a few
// milliseconds) and a regeneration well under a second, with ezdxf's rate of rendering dimension
// pictures beside ours. Run by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbRadialDimension.h"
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

// Ten thousand dimensions, a mix of rotated, aligned, radius, diameter and 3-point angular ones, as a
// drawing's annotation would have them.
void BM_RegenerateDimensionPictures(benchmark::State& state) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    std::vector<OdDbDimensionPtr> dims;
    for (int i = 0; i < 10000; ++i) {
        double x = (i % 100) * 50.0, y = (i / 100) * 30.0;
        OdDbDimensionPtr d;
        switch (i % 5) {
            case 0: {
                using D = OdDbRotatedDimension;
                d = D::createObject();
                d->setFieldPoint(D::kXLine1Point, {x, y, 0});
                d->setFieldPoint(D::kXLine2Point, {x + 10 + i % 7, y + i % 3, 0});
                d->setFieldPoint(D::kDefPoint, {x + 10, y + 5, 0});
                break;
            }
            case 1: {
                using D = OdDbAlignedDimension;
                d = D::createObject();
                d->setFieldPoint(D::kXLine1Point, {x, y, 0});
                d->setFieldPoint(D::kXLine2Point, {x + 12, y + 9, 0});
                d->setFieldPoint(D::kDefPoint, {x + 10, y + 12, 0});
                break;
            }
            case 2: {
                using D = OdDbRadialDimension;
                d = D::createObject();
                d->setFieldPoint(D::kDefPoint, {x, y, 0});
                d->setFieldPoint(D::kChordPoint, {x + 6, y + 8, 0});
                break;
            }
            case 3: {
                using D = OdDbDiametricDimension;
                d = D::createObject();
                d->setFieldPoint(D::kDefPoint, {x - 6, y - 8, 0});
                d->setFieldPoint(D::kChordPoint, {x + 6, y + 8, 0});
                break;
            }
            default: {
                using D = OdDb3PointAngularDimension;
                d = D::createObject();
                d->setFieldPoint(D::kCenterPoint, {x, y, 0});
                d->setFieldPoint(D::kXLine1Point, {x + 10, y, 0});
                d->setFieldPoint(D::kXLine2Point, {x + 5, y + 8, 0});
                d->setFieldPoint(D::kDefPoint, {x + 9, y + 5, 0});
                break;
            }
        }
        d->setDimensionStyle(db->getDimStyleStandardId());
        model->appendOdDbEntity(d);
        dims.push_back(d);
    }
    for (auto _ : state) {
        for (auto& d : dims)
            d->recomputeDimBlock();
    }
    state.counters["pictures/s"] =
        benchmark::Counter(double(dims.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegenerateDimensionPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference beside it: ezdxf rendering 1,000 linear dimensions (python3-ezdxf), in pictures per
// second; nothing when ezdxf is missing.
void BM_EzdxfRendersDimensionPictures(benchmark::State& state) {
    const char* script =
        "import time, ezdxf\n"
        "doc = ezdxf.new('R2010')\n"
        "msp = doc.modelspace()\n"
        "t = time.perf_counter()\n"
        "for i in range(1000):\n"
        "    x, y = (i % 100) * 50.0, (i // 100) * 30.0\n"
        "    msp.add_linear_dim(base=(x + 10, y + 5), p1=(x, y), p2=(x + 10 + i % 7, y + i % 3)).render()\n"
        "print(1000 / (time.perf_counter() - t))\n";
    double rate = 0;
    for (auto _ : state) {
        if (FILE* p = ::popen(("/usr/bin/python3 -c \"" + std::string(script) + "\" 2>/dev/null").c_str(), "r")) {
            if (std::fscanf(p, "%lf", &rate) != 1)
                rate = 0;
            ::pclose(p);
        }
    }
    if (rate > 0)
        state.counters["pictures/s"] = rate;
    else
        state.SkipWithError("python3-ezdxf is not available");
}
BENCHMARK(BM_EzdxfRendersDimensionPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The audit of a drawing as the viewer runs it after each read (fixing on), on the generated large
// drawing, which has nothing to mend.
void BM_AuditLargeDrawing(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state) {
        OdDbAuditInfo info;
        info.setFixErrors(true);
        d.db->auditDatabase(&info);
        benchmark::DoNotOptimize(info.numErrors());
    }
}
BENCHMARK(BM_AuditLargeDrawing)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: every object of the same drawing opened once, one after the other.
void BM_OpenEveryObjectOnce(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state) {
        std::size_t opened = 0;
        d.db->forEachObject([&](const OdDbObjectId& id) { opened += id.openObject().isNull() ? 0 : 1; });
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_OpenEveryObjectOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
