// Figures of the PDF to DWG conversion, printed beside their reference (nothing is asserted): copies
// of a ten-page PDF written by our test PDF writer, converted one drawing per page and all pages into
// one, by one and by five workers, beside one direct import of the same file (ConvertPdfPageToDwg)
// timed in the same run.
//
//   converter_pdf_benchmark [copies]     (50 by default)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "converter/worker/PdfToCadThreader.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kithost/ODAContext.h"
#include "kithost/PdfConvert.h"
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

// A page of a few hundred short lines, a different pattern on each page.
std::string Page(int page) {
    // PDF operators: black fill and a line width of 0.5, set once for the whole page.
    std::string content = "0 g 0.5 w\n";
    for (int i = 0; i < 300; ++i) {
        // The remainders keep starting points within 10 to 389 across and 10 to 489 up. On page 1
        // the first line runs from (21, 17) to (36, 17); on page 2 it starts at (32, 24).
        const int x = (i * 37 + page * 11) % 380 + 10;
        const int y = (i * 53 + page * 7) % 480 + 10;
        content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 15) + " " +
                   std::to_string(y + (i % 9)) + " l S\n";
    }
    return content;
}

// Returns the wall time for the whole batch, not a sum over workers, so main can divide it by the
// number of copies to get throughput.
double ConvertAll(const std::vector<fs::path>& files, int workers, int merge, const fs::path& out) {
    fs::create_directories(out);
    // Declared before the workers and therefore destroyed after them, as their callbacks count
    // into it by reference.
    std::atomic<size_t> done{0};
    std::vector<std::shared_ptr<CPdfToCadThreader>> threaders;
    for (int w = 0; w < workers; ++w) {
        // The callback ignores the output path, so a failed file counts as done too and the wait
        // below still ends.
        threaders.push_back(std::make_shared<CPdfToCadThreader>(
            w + 1, nullptr, [&](const TPDFFileInfoPtr&, int, const std::wstring&) { ++done; }, nullptr));
    }
    // One record serves every task of the batch, so it must be complete before the first AddTask.
    auto param = std::make_shared<TPdfToCadOutputParam>();
    param->strDstDir = np::WidePath(out.string()) + L"/";
    param->nMerge = merge;
    const auto start = Clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
        auto info = std::make_shared<TPDFFileInfo>();
        info->path = np::WidePath(files[i].string());
        info->name = np::WidePath(files[i].filename().string());
        // The range must match the ten pages main generates.
        info->firstPage = 1;
        info->lastPage = 10;
        // With five workers, file 7 goes to the worker at index 2. The queues are filled before
        // any worker starts, yet the filling is timed.
        threaders[i % threaders.size()]->AddTask(info, static_cast<int>(i), param);
    }
    for (auto& t : threaders) {
        t->Start();
    }
    while (done.load() < files.size()) {
        np::win::test::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taken before the workers are stopped, so their shutdown is not measured.
    const double seconds = Seconds(start);
    for (auto& t : threaders) {
        t->Stop();
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    np::win::SelectBackend(np::win::BackendKind::Headless);
    CreateUIAsyncWindow();
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    const fs::path dir = fs::temp_directory_path() / ("np-pdf-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "src");
    std::vector<std::string> pages;
    for (int p = 1; p <= 10; ++p) {
        pages.push_back(Page(p));
    }
    const std::string bytes = np_test::MakePdf(pages);
    std::vector<fs::path> files;
    for (int i = 0; i < copies; ++i) {
        files.push_back(dir / "src" / ("copy" + std::to_string(i) + ".pdf"));
        // Binary mode keeps the bytes unchanged, which matters because a PDF locates its objects
        // by byte offset. The temporary stream closes at the end of the statement, so the file is
        // complete before it is read.
        std::ofstream(files.back(), std::ios::binary) << bytes;
    }
    for (int merge : {0, 1}) {
        // The reference: one direct import of the same file, a few times, the best kept.
        double single = 1e9;
        // Each repeat gets its own folder, created before the clock starts, so no run meets the
        // output of an earlier one.
        for (int i = 0; i < 3; ++i) {
            TPdf2DwgParam param;
            param.outputFolder = np::WidePath((dir / ("direct" + std::to_string(merge) + "_" + std::to_string(i))).string()) + L"/";
            fs::create_directories(dir / ("direct" + std::to_string(merge) + "_" + std::to_string(i)));
            param.baseName = L"direct";
            param.firstPage = 1;
            param.lastPage = 10;
            param.merge = merge;
            std::vector<std::wstring> outputs;
            const auto start = Clock::now();
            ConvertPdfPageToDwg(np::WidePath(files[0].string()), param, nullptr, outputs);
            single = std::min(single, Seconds(start));
        }
        const char* mode = merge ? "merged" : "split";
        std::printf("reference (%s): one ten-page PDF imported directly: %.1f ms\n", mode, single * 1000);
        // The reference is a single import, so the ratio shows the gain from parallel work: 50
        // files in 2 s are 40 ms each, which against a 200 ms reference prints as 0.20.
        for (int workers : {1, 5}) {
            const double seconds =
                ConvertAll(files, workers, merge, dir / ("out" + std::to_string(merge) + std::to_string(workers)));
            std::printf("%d ten-page PDFs %s with %d worker(s): %.2f s, %.1f ms per file (%.2f x the reference; %u "
                        "processors)\n",
                        copies, mode, workers, seconds, seconds * 1000 / copies, seconds / copies / single,
                        std::thread::hardware_concurrency());
        }
    }
    // A failed cleanup is ignored and the exit code stays 0.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
