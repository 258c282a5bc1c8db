// Figures of the version change, printed beside their references (nothing is asserted):
//   - copies of example_2018.dwg converted to R2000 by one and by five workers, beside the kit's plain
//     read and write of one copy (SaveCadFileAs) timed in the same run;
//   - the drawing list of as many rows scrolled from top to end in a 400-pixel view, per step.
//
//   converter_chgver_benchmark [copies]     (1000 by default)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "converter/lists/PCDocList.h"
#include "converter/panels/CadChgVerThreader.h"
#include "kithost/CadFileConvert.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Converts every file into its own output folder with that many workers, the files dealt one per
// worker in turn as the panel deals them; the seconds it took.
double ConvertAll(const std::vector<fs::path>& files, int workers, const fs::path& out) {
    fs::create_directories(out);
    std::atomic<size_t> done{0};
    std::vector<std::shared_ptr<CCadChgVerThreader>> threaders;
    for (int w = 0; w < workers; ++w) {
        threaders.push_back(std::make_shared<CCadChgVerThreader>(
            w + 1, nullptr, [&](const TPCDocFileInfoPtr&, int, const std::wstring&) { ++done; }, nullptr));
    }
    auto param = std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = np::WidePath(out.string()) + L"/";
    param->strExt = L"dwg";
    param->nVersion = 23;
    const auto start = Clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
        auto record = std::make_shared<TPCDocFileInfo>();
        record->strFilePath = np::WidePath(files[i].string());
        record->strFileName = np::WidePath(files[i].filename().string());
        threaders[i % threaders.size()]->AddTask(record, static_cast<int>(i), param);
    }
    for (auto& t : threaders) {
        t->Start();
    }
    while (done.load() < files.size()) {
        np::win::test::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = Seconds(start);
    for (auto& t : threaders) {
        t->Stop();
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const fs::path source = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(source)) {
        std::printf("shared drawings not found: skipped\n");
        return 0;
    }
    np::win::SelectBackend(np::win::BackendKind::Headless);
    CreateUIAsyncWindow();
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    const fs::path dir = fs::temp_directory_path() / ("np-chgver-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "src");
    std::vector<fs::path> files;
    for (int i = 0; i < copies; ++i) {
        files.push_back(dir / "src" / ("copy" + std::to_string(i) + ".dwg"));
        fs::copy_file(source, files.back());
    }

    // The reference: the kit's own read and write of one copy, a few times, the best kept.
    double single = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        SaveCadFileAs(np::WidePath(files[0].string()), np::WidePath((dir / ("plain" + std::to_string(i) + ".dwg")).string()),
                      23, 0, nullptr);
        single = std::min(single, Seconds(start));
    }
    std::printf("reference: one copy read and written as R2000 by the kit: %.1f ms\n", single * 1000);
    for (int workers : {1, 5}) {
        const double seconds = ConvertAll(files, workers, dir / ("out" + std::to_string(workers)));
        std::printf("%d copies to R2000 with %d worker(s): %.2f s, %.1f ms per file (%.2f x the reference; %u "
                    "processors)\n",
                    copies, workers, seconds, seconds * 1000 / copies, seconds / copies / single,
                    std::thread::hardware_concurrency());
    }

    // The list: every scroll step of a 400-pixel view over as many rows, top to end.
    XPtr<CXFrame> parent(new CXFrame());
    parent->SetRect(RECT{0, 0, 800, 400}, false);
    XPtr<CXScrollFrame> scroll(new CXScrollFrame());
    scroll->SetParent(parent.p);
    scroll->SetRect(RECT{0, 0, 800, 400}, false);
    XPtr<CPCDocList> list(new CPCDocList());
    list->Create(scroll.p, L"转换");
    list->SetDockType(kDockTop);
    scroll->SetContent(list.p);
    parent->SetParentVisible(true);
    TPCDocFileVector records;
    for (int i = 0; i < copies; ++i) {
        auto r = std::make_shared<TPCDocFileInfo>();
        r->strFileName = L"copy" + std::to_wstring(i) + L".dwg";
        r->strFilePath = L"C:\\d\\" + r->strFileName;
        records.push_back(r);
    }
    list->SetFiles(records, std::make_shared<TPCDocSelection>());
    scroll->Relayout();
    list->Relayout();
    const int step = 40;
    const int end = copies * 40 - 400;
    int steps = 0;
    double worst = 0;
    const auto start = Clock::now();
    for (int offset = 0; offset <= end; offset += step, ++steps) {
        const auto one = Clock::now();
        scroll->SetVScrollPos(offset);
        scroll->Relayout();
        list->Relayout();
        worst = std::max(worst, Seconds(one));
    }
    const double total = Seconds(start);
    std::printf("list of %d rows scrolled top to end in %d steps of one row: %.3f ms per step, %.3f ms at most "
                "(a frame is 16 ms)\n",
                copies, steps, total * 1000 / std::max(1, steps), worst * 1000);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
