// Load throughput of the DXF reader on the shared real drawings: the group read, the database load from
// memory and readFile from the file on disk, beside ezdxf's warm readfile of the same files measured in
// the same run (five /usr/bin/python3 runs per file). Not a test: run
// it by hand,
//   build-kdxf/bin/kit_dxf_benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfFileFormat.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/DxfSummary.h"
#include "kit/io/dxf/DxfTokenizer.h"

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

// The tokeniser alone: every group of the file split and its value converted, nothing kept; in runs,
// as the reads take them, and one at a time where a run stops.
void BM_Tokenize(benchmark::State& state, const TFile* file) {
    constexpr std::size_t kRun = 256;
    std::vector<dxf::TDxfGroupView> run(kRun);
    std::vector<dxf::TDxfRunNote> notes(kRun);
    for (auto _ : state) {
        dxf::CDxfTokenizer tokens(file->data);
        dxf::TDxfGroupView group;
        std::size_t groups = 0;
        for (;;) {
            std::size_t noted = 0;
            if (const std::size_t n = tokens.NextRun(run.data(), kRun, notes.data(), noted); n > 0) {
                groups += n;
                continue;
            }
            if (!tokens.Next(group)) {
                break;
            }
            ++groups;
        }
        if (tokens.Error()) {
            state.SkipWithError(tokens.Error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(groups);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file->data.size()));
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

// Builds a database the way a benchmark measures: load gives eOk or fills the message.
using TLoad = std::function<OdResult(OdDbDatabase*, const TFile*, std::string&)>;

// Freeing the drawing afterwards is no part of loading it (nor of ezdxf's time) and is left out.
void TimeLoads(benchmark::State& state, const TFile* file, const TLoad& load) {
    for (auto _ : state) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        if (load(db.get(), file, message) != eOk) {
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

// The whole load from memory, what reading a drawing file does: groups and the drawing database.
void LoadDatabase(benchmark::State& state, const TFile* file, dxf::EDxfReadThreads threads) {
    TimeLoads(state, file, [threads](OdDbDatabase* db, const TFile* f, std::string& message) {
        return dxf::DxfReadDatabase(db, f->data, message, threads);
    });
}

// What a program's open of the drawing costs: the file read from the disk (the page cache, as ezdxf's
// read of it) and the database built, through the database's own readFile.
void BM_ReadFile(benchmark::State& state, const TFile* file) {
    TimeLoads(state, file, [](OdDbDatabase* db, const TFile* f, std::string& message) {
        const OdResult res = db->readFile(OdString::fromUtf8(f->path));
        if (res != eOk) {
            message = "readFile failed";
        }
        return res;
    });
}

void BM_LoadDatabase(benchmark::State& state, const TFile* file) {
    LoadDatabase(state, file, dxf::EDxfReadThreads::kAuto);
}

// The same on the loading thread alone, for what the worker threads add.
void BM_LoadDatabaseInOrder(benchmark::State& state, const TFile* file) {
    LoadDatabase(state, file, dxf::EDxfReadThreads::kInOrder);
}

// The middle and the least of a set of times.
struct TTimes {
    double median = -1;
    double best = -1;
};

TTimes TimesOf(std::vector<double> seconds) {
    if (seconds.empty()) {
        return {};
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2], seconds.front()};
}

// Keeps the time per read of every benchmark for the comparison table: the median of its repetitions
// and the best of them. A busy machine slows single runs by half and more; the best run is the one
// least disturbed, the median what a load takes on such a machine.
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
                m_times[name].median = seconds;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "best") {
                m_times[name].best = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, TTimes> m_times;
};

double EzdxfSecondsOnce(const std::string& path) {
    std::string cmd = std::string("/usr/bin/python3 '") + NP_SOURCE_DIR +
                      "/kit/io/dxf/tests/ezdxf_summary.py' '" + path + "' --time --warm 2>/dev/null";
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

// ezdxf's load time of a file, like ours, from several runs: it varies from run to run by a quarter
// and more.
TTimes EzdxfTimes(const std::string& path) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        double s = EzdxfSecondsOnce(path);
        if (s < 0) {
            return {};
        }
        runs.push_back(s);
    }
    return TimesOf(runs);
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
    odRegisterDxfFormat();
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    for (const auto& f : Files()) {
        using TBench = void (*)(benchmark::State&, const TFile*);
        const std::pair<std::string, TBench> kinds[] = {{"Tokenize/", BM_Tokenize},
                                                        {"ReadDxf/", BM_ReadDxf},
                                                        {"ReadFile/", BM_ReadFile},
                                                        {"LoadDatabase/", BM_LoadDatabase},
                                                        {"LoadDatabaseInOrder/", BM_LoadDatabaseInOrder}};
        for (const auto& [kind, run] : kinds) {
            benchmark::RegisterBenchmark((kind + f.name).c_str(), run, &f)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(7)
                ->ComputeStatistics("best", best)
                ->DisplayAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    CTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Side by side: our group read, our whole database load from memory (on the worker threads and in
    // order) and readFile from the file on disk, against ezdxf's warm readfile of the file, as the median
    // and the best of their runs (seven of ours, five of ezdxf's); the speed-ups compare readFile with
    // readfile, medians with medians and best with best.
    std::printf("\n%-18s %5s %8s %9s %8s %9s %9s %8s %9s %9s %8s %9s %8s %7s\n", "file", "MB", "tok MB/s", "groups ms", "db ms",
                "in order", "readFile", "best ms", "ezdxf ms", "best ms", "file MB/s", "file ent/s", "speed-up",
                "best");
    for (const auto& f : Files()) {
        auto at = [&](const std::string& name) {
            auto it = reporter.m_times.find(name);
            return it == reporter.m_times.end() ? TTimes() : it->second;
        };
        TTimes tok = at("Tokenize/" + f.name);
        TTimes doc = at("ReadDxf/" + f.name);
        TTimes db = at("LoadDatabase/" + f.name);
        TTimes inOrder = at("LoadDatabaseInOrder/" + f.name);
        TTimes file = at("ReadFile/" + f.name);
        if (doc.median <= 0 || db.median <= 0 || file.median <= 0 || file.best <= 0) {
            continue;
        }
        TTimes ref = EzdxfTimes(f.path);
        double mb = static_cast<double>(f.data.size()) / 1e6;
        std::printf("%-18s %5.2f %8.0f %9.2f %8.2f %9.2f %9.2f %8.2f %9.1f %9.1f %8.1f %9.0f %7.1fx %6.1fx\n",
                    f.name.c_str(), mb, tok.median > 0 ? mb / tok.median : 0.0, doc.median * 1e3, db.median * 1e3, inOrder.median * 1e3,
                    file.median * 1e3, file.best * 1e3, ref.median * 1e3, ref.best * 1e3, mb / file.median,
                    f.entities / file.median, ref.median > 0 ? ref.median / file.median : 0.0,
                    ref.best > 0 ? ref.best / file.best : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
