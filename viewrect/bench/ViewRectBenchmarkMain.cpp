// Frame recognition timed step by step (survey, closed chains, merge, validation) with one worker and
// with every processor, beside the kit's plain walk over the same entities' extents:
//   viewrect_benchmark [--sheets N] [--entities M] [--runs R]
// on a model space of N A3 sheets (500) of M entities each (2,000), and on the large drawing of
// 1,000,000 lines and 100,000 texts. Medians of R runs (3). A program, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The kit's plain walk: every model-space entity's extents.
double extentsWalk(OdDbDatabase* db) {
    const auto start = std::chrono::steady_clock::now();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    OdGeExtents3d all;
    long n = 0;
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdGeExtents3d e;
        if (it->entity()->getGeomExtents(e) == eOk) {
            all.addExt(e);
            ++n;
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (n == 0)
        std::printf("(no extents)\n");
    return s;
}

void measure(const char* name, OdDbDatabase* db, int runs) {
    OdGeExtents3d ext;
    db->computeExtents(ext);
    std::vector<double> walk;
    for (int r = 0; r < runs; ++r)
        walk.push_back(extentsWalk(db));
    std::printf("\n%s: the kit's extents walk %.3f s\n", name, median(walk));
    std::printf("%-16s %8s %8s %8s %8s %8s %7s\n", "workers", "survey", "chains", "merge", "valid", "total", "frames");
    for (unsigned workers : {1u, 0u}) {
        std::vector<double> survey, chains, merge, valid, total;
        std::size_t frames = 0;
        for (int r = 0; r < runs; ++r) {
            CViewRectDiscernKernel k(db, ext);
            k.SetProcessorCount(workers);
            const auto start = std::chrono::steady_clock::now();
            k.DiscernGlobal(nullptr);
            total.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            survey.push_back(k.StepTimes().survey);
            chains.push_back(k.StepTimes().chains);
            merge.push_back(k.StepTimes().merge);
            valid.push_back(k.StepTimes().validation);
            frames = k.GetViewRectCount();
        }
        std::printf("%-16s %8.3f %8.3f %8.3f %8.3f %8.3f %7zu\n", workers ? "one" : "every processor", median(survey),
                    median(chains), median(merge), median(valid), median(total), frames);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int sheets = 500, entities = 2000, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sheets"))
            sheets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--entities"))
            entities = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    odKitInitialize();
    {
        OdDbDatabasePtr db = odGenerateManySheets(sheets, entities);
        const std::string name = std::to_string(sheets) + " A3 sheets of " + std::to_string(entities) + " entities";
        measure(name.c_str(), db.get(), runs);
    }
    {
        OdDbDatabasePtr db = odGenerateLargeDrawing();
        measure("1,000,000 lines and 100,000 texts", db.get(), runs);
    }
    return 0;
}
