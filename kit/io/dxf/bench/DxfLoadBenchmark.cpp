// Load throughput of the DXF reader on the shared real drawings, beside ezdxf's load time of the same
// files measured in the same run (the middle of three /usr/bin/python3 runs per file). Not a test: run
// it by hand,
//   build-kdxf/bin/kit_dxf_benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/DxfSummary.h"

namespace {

struct TFile {
    std::string name;
    std::string path;
    std::string data;
    int entities = 0;
};

std::vector<TFile>& Files() {
    static std::vector<TFile> files;
    return files;
}

// The first half of a load: the file's groups read into the flat tables the database is built from.
void BM_ReadDxf(benchmark::State& state, const TFile* file) {
    for (auto _ : state) {
        dxf::CDxfFlatDocument doc;
        dxf::TDxfError error;
        if (!doc.Read(file->data, error)) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.GroupCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file->data.size()));
    state.counters["entities/s"] = benchmark::Counter(static_cast<double>(file->entities),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

// The whole load, what reading a drawing file does: groups and the drawing database built from them.
// Freeing the drawing afterwards is no part of loading it (nor of ezdxf's time) and is left out.
void LoadDatabase(benchmark::State& state, const TFile* file, dxf::EDxfReadThreads threads) {
    for (auto _ : state) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        if (dxf::DxfReadDatabase(db.get(), file->data, message, threads) != eOk) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(db.get());
        state.PauseTiming();
        db = OdDbDatabasePtr();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file->data.size()));
    state.counters["entities/s"] = benchmark::Counter(static_cast<double>(file->entities),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadDatabase(benchmark::State& state, const TFile* file) {
    LoadDatabase(state, file, dxf::EDxfReadThreads::kAuto);
}

// The same on the loading thread alone, for what the worker threads add.
void BM_LoadDatabaseInOrder(benchmark::State& state, const TFile* file) {
    LoadDatabase(state, file, dxf::EDxfReadThreads::kInOrder);
}

// Keeps the time per read of every benchmark for the comparison table: the median of its
// repetitions (a busy machine slows single runs by half and more), or its one run.
class CTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[name] = seconds;
                m_fromMedian.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian.count(name)) {
                m_seconds[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_seconds;
    std::set<std::string> m_fromMedian;
};

double EzdxfSecondsOnce(const std::string& path) {
    std::string cmd = std::string("/usr/bin/python3 '") + NP_SOURCE_DIR +
                      "/kit/io/dxf/tests/ezdxf_summary.py' '" + path + "' --time 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char line[256] = {0};
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe)) {
        std::sscanf(line, "seconds\t%lf", &seconds);
    }
    return pclose(pipe) == 0 ? seconds : -1;
}

// ezdxf's load time of a file varies from run to run by a quarter and more; the middle of three runs
// is steadier than one.
double EzdxfSeconds(const std::string& path) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        double s = EzdxfSecondsOnce(path);
        if (s < 0) {
            return -1;
        }
        runs.push_back(s);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".dxf") {
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        TFile f{e.path().filename().string(), e.path().string(),
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
        dxf::CDxfDocument doc;
        dxf::TDxfError error;
        if (doc.Read(f.data, error)) {
            f.entities = dxf::DxfSummarize(doc).entities;
        }
        Files().push_back(std::move(f));
    }
    if (Files().empty()) {
        std::fprintf(stderr, "no DXF drawings in %s\n", dir.c_str());
        return 1;
    }
    std::sort(Files().begin(), Files().end(), [](const TFile& a, const TFile& b) { return a.name < b.name; });
    odDbInitializeClasses();
    for (const auto& f : Files()) {
        benchmark::RegisterBenchmark(("ReadDxf/" + f.name).c_str(), BM_ReadDxf, &f)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
        benchmark::RegisterBenchmark(("LoadDatabase/" + f.name).c_str(), BM_LoadDatabase, &f)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
        benchmark::RegisterBenchmark(("LoadDatabaseInOrder/" + f.name).c_str(), BM_LoadDatabaseInOrder, &f)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    CTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Side by side: our document read and our whole database load (medians of five repetitions) against
    // ezdxf's load of the file (the middle of three runs).
    std::printf("\n%-20s %7s %9s %9s %9s %10s %10s %9s\n", "file", "MB", "groups ms", "db ms", "ezdxf ms",
                "db MB/s", "db ent/s", "speed-up");
    for (const auto& f : Files()) {
        auto doc = reporter.m_seconds.find("ReadDxf/" + f.name);
        auto db = reporter.m_seconds.find("LoadDatabase/" + f.name);
        auto inOrder = reporter.m_seconds.find("LoadDatabaseInOrder/" + f.name);
        if (doc == reporter.m_seconds.end() || db == reporter.m_seconds.end()) {
            continue;
        }
        double ref = EzdxfSeconds(f.path);
        double mb = static_cast<double>(f.data.size()) / 1e6;
        double inOrderMs = inOrder == reporter.m_seconds.end() ? 0.0 : inOrder->second * 1e3;
        std::printf("%-20s %7.2f %10.2f %9.2f %11.2f %9.1f %10.1f %10.0f %8.1fx\n", f.name.c_str(), mb,
                    doc->second * 1e3, db->second * 1e3, inOrderMs, ref * 1e3, mb / db->second,
                    f.entities / db->second, ref > 0 ? ref / db->second : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
