// Load time and entities per second of the DWG reader on every shared real drawing, beside our DXF
// reader on the drawing's DXF twin, in one run (both into a database when the database layer is built). Not a
// test: run it by hand,
//   build-kdwg/bin/kit_dwg_benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dxf/DxfDocument.h"

#ifdef NP_KIT_DWG_WITH_DB
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dxf/DxfFileFormat.h"
#endif

namespace {

struct BenchFile {
    std::string name;
    std::vector<uint8_t> dwg;
    std::string dxf;  // empty when there is no twin
    int entities = 0;
};

std::vector<BenchFile>& files() {
    static std::vector<BenchFile> list;
    return list;
}

// Everything a load does with the file: into a database when the database layer is built, else the
// sections, header, classes, map and every record. Answers the number of entities, or -1.
int loadDwg(const std::vector<uint8_t>& bytes, bool countEntities) {
    int entities = 0;
#ifdef NP_KIT_DWG_WITH_DB
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr) != eOk)
        return -1;
    if (countEntities) {
        db->forEachObject([&](const OdDbObjectId& id) {
            if (!OdDbEntity::cast(id.openObject().get()).isNull())
                ++entities;
        });
    }
#else
    kit::dwg::DwgFile file;
    if (!file.read(bytes.data(), bytes.size()).ok())
        return -1;
    for (const auto& loc : file.objectMap()) {
        kit::dwg::DwgObjectRecord record;
        if (file.openRecord(loc, record).ok() && countEntities && record.isEntity())
            ++entities;
    }
#endif
    return entities;
}

void readDwg(benchmark::State& state, const BenchFile* f) {
    for (auto _ : state) {
        int n = loadDwg(f->dwg, false);
        if (n < 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f->dwg.size()));
    state.counters["entities/s"] =
        benchmark::Counter(static_cast<double>(f->entities), benchmark::Counter::kIsIterationInvariantRate);
}

// The twin through our DXF reader: into a database as well when the database layer is built.
void readDxfTwin(benchmark::State& state, const BenchFile* f) {
#ifdef NP_KIT_DWG_WITH_DB
    const OdBinaryData bytes(f->dxf.begin(), f->dxf.end());
#endif
    for (auto _ : state) {
#ifdef NP_KIT_DWG_WITH_DB
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        if (odDbReadDrawingBuffer(db.get(), bytes, OdString(L"twin.dxf")) != eOk) {
            state.SkipWithError("DXF read failed");
            break;
        }
        benchmark::DoNotOptimize(db->numObjects());
#else
        dxf::CDxfDocument doc;
        dxf::TDxfError error;
        if (!doc.Read(f->dxf, error)) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.GroupCount());
#endif
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f->dxf.size()));
    state.counters["entities/s"] =
        benchmark::Counter(static_cast<double>(f->entities), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef NP_KIT_DWG_WITH_DB
    odDbInitializeClasses();
    odRegisterDxfFormat();
#endif
    const std::filesystem::path dir = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".dwg")
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        BenchFile f;
        f.name = std::filesystem::relative(p, dir).replace_extension().string();
        std::ifstream in(p, std::ios::binary);
        f.dwg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::path twin = p;
        twin.replace_extension(".dxf");
        if (std::filesystem::exists(twin)) {
            std::ifstream t(twin, std::ios::binary);
            f.dxf.assign(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
        }
        f.entities = loadDwg(f.dwg, true);
        files().push_back(std::move(f));
    }
    for (const BenchFile& f : files()) {
        benchmark::RegisterBenchmark(("dwg/" + f.name).c_str(), readDwg, &f)->Unit(benchmark::kMillisecond);
        if (!f.dxf.empty()) {
            benchmark::RegisterBenchmark(("dxf-twin/" + f.name).c_str(), readDxfTwin, &f)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
