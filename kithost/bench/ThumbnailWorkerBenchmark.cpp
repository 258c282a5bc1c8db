// Wall time of one thumbnail worker per drawing, from process start to exit, as the thumbnail manager
// experiences it (no result block: the time is the same and the manager's flag plays no part).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "platform/core/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Times a full child process run for each .dwg and .dxf file in the drawings folder, from the call
// that starts it to its exit. The loop in main registers one benchmark per file before the library
// parses its arguments and runs what was registered. Each iteration goes through RunWorker, which
// hands the drawing over as encoded command-line data and returns the exit code, or -1 if the
// process did not exit on its own.
int RunWorker(const fs::path& drawing, const fs::path& png, int width, int height) {
    const std::string data = WideToUtf8(EncodeCmdLineData(Utf8ToWide(drawing.string().c_str()), L"", L""));
    std::vector<std::string> args = {NP_PROGRAM_PATH,
                                     "--WorkMode=start",
                                     "--Project=ThumImg",
                                     "--Data=" + data,
                                     "--img=" + png.string(),
                                     "--width=" + std::to_string(width),
                                     "--height=" + std::to_string(height)};
    const np::TChildExit end = np::RunProgram(args).exit;
    return end.exited ? end.code : -1;
}

void BM_ThumbnailWorker(benchmark::State& state, fs::path drawing) {
    const fs::path png = fs::temp_directory_path() / "kithost_bench_thumb.png";
    for (auto _ : state) {
        if (RunWorker(drawing, png, 256, 192) != 0) {
            state.SkipWithError("the worker did not end normally");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    // With the error code, a picture that was never written does not throw here.
    std::error_code ec;
    fs::remove(png, ec);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::path(NP_TEST_DATA_DIR) / "drawings";
    std::error_code ec;
    // A missing folder gives an empty iteration instead of an exception, and so no benchmarks.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            // Real time is reported because the work happens in the child, outside the benchmark
            // thread's CPU time.
            benchmark::RegisterBenchmark(("ThumbnailWorker/" + entry.path().filename().string()).c_str(),
                                         BM_ThumbnailWorker, entry.path())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
