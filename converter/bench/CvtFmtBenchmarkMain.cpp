// Figures of the format conversion, DXF to DWG, drawing-to-image and drawing-to-PDF workers, printed
// beside their references (nothing is asserted): every drawing of the shared data written by the format
// worker as text DXF, binary DXF, DWF and SVG, by the image worker as PNG at normal and 8K quality and by
// the PDF worker, and every DXF by the DXF to DWG worker, each file's time beside the kit host's or the
// exporter's own single export of the same file to the same format timed in the same run (the best of a
// few of each).
//
//   converter_cvtfmt_benchmark [rounds]     (3 by default)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "converter/panels/CadConvertFmtPanel.h"
#include "converter/panels/CadExportPanels.h"
#include "kithost/CadFileConvert.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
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

// One row of the benchmark table: the same conversion described twice, once for the worker and
// once for the direct export it is measured against. Both halves must ask for the same kind of
// output, or the printed ratio compares two different jobs.
struct TTarget {
    const char* name;
    const wchar_t* extension;
    // Goes to the worker as nVersion. The reference doesn't read it and carries its own version
    // and format arguments, so a change here needs a matching change in the lambda.
    std::int64_t packed;
    bool dxfOnly;  // the DXF to DWG worker, which takes DXF files alone
    // Takes the source path, then the target path. A result of 0 counts as a failed export.
    std::function<int(const std::wstring&, const std::wstring&)> reference;
    // The export workers: their worker and batch record (empty: the format or DXF worker above).
    std::function<std::shared_ptr<CCadCvtNormalThreader>(CvtResultCallback)> makeWorker = {};
    // Called afresh for each run, because ThroughWorker writes the output folder, extension and
    // version into the record it gets back.
    std::function<TCadCvtOutputNormalParamPtr()> makeParam = {};
};

// Builds the settings for both sides of a PNG row, so worker and reference export at the same
// quality.
std::shared_ptr<TCadToImgOutputParam> PngParam(int quality) {
    auto param = std::make_shared<TCadToImgOutputParam>();
    param->spExportParam = std::make_shared<TCad2ImgExportParam>();
    param->spExportParam->m_quality = quality;
    param->spExportParam->m_fileExt = L"png";
    return param;
}

// A file for which no exporter can be created returns 0, which main reports as failed instead of
// dereferencing null.
int PngReference(const std::wstring& source, const std::wstring& target, int quality) {
    auto exporter = CreateImgExporterForFile(source, PngParam(quality)->spExportParam, nullptr);
    return exporter ? exporter->ExportToFile(target, -1.0, -1) : 0;
}

// One file through a fresh worker as the panel queues it; the seconds until its result arrived, and
// whether it wrote a file.
double ThroughWorker(const TTarget& target, const fs::path& file, const fs::path& out, bool& written) {
    // The callback holds this flag and the caller's written by reference, so the function must not
    // return before the result has arrived.
    std::atomic<bool> done{false};
    auto onResult = [&](const TPCDocFileInfoPtr&, int, const std::wstring& path) {
        // An empty output path means the conversion failed. The result is stored before done is
        // set, so the waiting loop can't leave with a stale value.
        written = !path.empty();
        done = true;
    };
    std::shared_ptr<CCadCvtNormalThreader> worker;
    // An explicit factory wins over dxfOnly; a row with neither gets the format worker.
    if (target.makeWorker) {
        worker = target.makeWorker(onResult);
    } else if (target.dxfOnly) {
        worker = std::make_shared<CCadFromDxfThreader>(1, nullptr, onResult, nullptr);
    } else {
        worker = std::make_shared<CCadCvtFmtThreader>(1, nullptr, onResult, nullptr);
    }
    TCadCvtOutputNormalParamPtr param =
        target.makeParam ? target.makeParam() : std::make_shared<TCadCvtOutputNormalParam>();
    param->strDstDir = np::WidePath(out.string()) + L"/";
    param->strExt = target.extension;
    param->nVersion = target.packed;
    auto record = std::make_shared<TPCDocFileInfo>();
    record->strFilePath = np::WidePath(file.string());
    record->strFileName = np::WidePath(file.filename().string());
    // Queueing, thread start and delivery of the result are counted, while building the worker and
    // its record is not. The wait below sleeps 1 ms between looks, so very short conversions read
    // slightly long.
    const auto start = Clock::now();
    worker->AddTask(record, 0, param);
    worker->Start();
    while (!done.load()) {
        np::win::test::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read before Stop, so that shutting the worker down doesn't add to the figure.
    const double seconds = Seconds(start);
    worker->Stop();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number parses as 0 and is raised to 1, as are negative counts. With no
    // rounds the starting value of 1e9 would be printed as a time.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path drawings = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(drawings)) {
        std::printf("shared drawings not found: skipped\n");
        return 0;
    }
    np::win::SelectBackend(np::win::BackendKind::Headless);
    CreateUIAsyncWindow();
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(drawings)) {
        // The comparison is case-sensitive and subfolders are not entered, so "PLAN.DWG" would be
        // left out.
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps the rows of two runs comparable.
    std::sort(files.begin(), files.end());
    const fs::path dir = fs::temp_directory_path() / ("np-cvtfmt-bench-" + std::to_string(::getpid()));
    // Rows that stop after the reference leave both factories empty and so take the default worker
    // and a plain record.
    const TTarget targets[] = {
        {"text DXF", L"dxf", kCvtFormatEntries[0].packed, false,
         [](const std::wstring& s, const std::wstring& d) { return SaveCadFileAs(s, d, 33, 1, nullptr); }},
        {"binary DXF", L"dxf", kCvtFormatEntries[1].packed, false,
         [](const std::wstring& s, const std::wstring& d) { return SaveCadFileAs(s, d, 33, 2, nullptr); }},
        {"DWF", L"dwf", 0, false,
         [](const std::wstring& s, const std::wstring& d) { return ExportDatabaseToDwf(s, d, nullptr); }},
        {"SVG", L"svg", 0, false,
         [](const std::wstring& s, const std::wstring& d) { return ExportDatabaseToSvg(s, d, nullptr); }},
        {"DWG from DXF", L"dwg", 33, true,
         [](const std::wstring& s, const std::wstring& d) { return SaveCadFileAs(s, d, 33, 0, nullptr); }},
        {"PNG normal", L"png", 0, false,
         [](const std::wstring& s, const std::wstring& d) { return PngReference(s, d, 0); },
         [](CvtResultCallback r) { return std::make_shared<CCadToImgThreader>(1, nullptr, r, nullptr); },
         [] { return PngParam(0); }},
        {"PNG 8K", L"png", 0, false,
         [](const std::wstring& s, const std::wstring& d) { return PngReference(s, d, 2); },
         [](CvtResultCallback r) { return std::make_shared<CCadToImgThreader>(1, nullptr, r, nullptr); },
         [] { return PngParam(2); }},
        {"PDF", L"pdf", 0, false,
         [](const std::wstring& s, const std::wstring& d) {
             // The exporter is created inside the timed call, so opening the drawing through it
             // counts towards the reference.
             auto exporter = CreatePdfExporterForFile(s, std::make_shared<TCad2PdfExportParam>(), nullptr);
             return exporter ? exporter->ExportToFile(d, nullptr, nullptr) : 0;
         },
         [](CvtResultCallback r) { return std::make_shared<CCadToPdfThreader>(1, nullptr, r, nullptr); },
         [] {
             auto param = std::make_shared<TCadToPdfOutputParam>();
             param->spExportParam = std::make_shared<TCad2PdfExportParam>();
             return param;
         }},
    };
    std::printf("%-22s %-13s %12s %14s %8s\n", "drawing", "to", "worker ms", "reference ms", "ratio");
    for (const TTarget& target : targets) {
        double workerTotal = 0, referenceTotal = 0;
        int counted = 0;
        for (const fs::path& file : files) {
            if (target.dxfOnly && file.extension() != ".dxf") {
                continue;
            }
            // Each side keeps its own best round, and the two may come from different rounds.
            // Worker times of 12, 10 and 11 ms against references of 8, 9 and 7 ms give 10 / 7,
            // printed as 1.43.
            double worker = 1e9, reference = 1e9;
            bool written = true;
            for (int r = 0; r < rounds; ++r) {
                // The target name and round number keep outputs apart: text and binary DXF share
                // an extension and would otherwise write to the same names.
                const fs::path out = dir / (std::string(target.name) + std::to_string(r));
                fs::create_directories(out / "worker");
                bool once = false;
                worker = std::min(worker, ThroughWorker(target, file, out / "worker", once));
                // One failed round is enough to mark the row, even if later rounds succeed.
                written = written && once;
                // The source extension stays in the name, so a.dwg and a.dxf become
                // plain-a.dwg.dxf and plain-a.dxf.dxf and don't overwrite each other.
                const std::wstring plain = np::WidePath((out / ("plain-" + file.filename().string())).string()) +
                                           L"." + target.extension;
                const auto start = Clock::now();
                // The export stands left of && on purpose: with written first, an earlier failure
                // would skip the call and time nothing.
                written = target.reference(np::WidePath(file.string()), plain) != 0 && written;
                reference = std::min(reference, Seconds(start));
            }
            workerTotal += worker;
            referenceTotal += reference;
            // Counts the files really converted, since a DXF-only target passes over the DWG
            // files; the means divide by this.
            ++counted;
            std::printf("%-22s %-13s %12.1f %14.1f %8.2f%s\n", file.filename().string().c_str(), target.name,
                        worker * 1000, reference * 1000, worker / reference, written ? "" : "   (failed)");
        }
        // Without a matching file there is no mean, and the division by zero is avoided. The ratio
        // is that of the totals, so slow drawings weigh more: 10 against 5 ms and 100 against 100
        // ms give 110 / 105, or 1.05, not the average 1.50.
        if (counted) {
            std::printf("%-22s %-13s %12.1f %14.1f %8.2f   (mean per file of %d)\n", "all", target.name,
                        workerTotal * 1000 / counted, referenceTotal * 1000 / counted, workerTotal / referenceTotal,
                        counted);
        }
    }
    // With an error code the removal doesn't throw, so leftover files can't turn a finished run
    // into a failure.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
