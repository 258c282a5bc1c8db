// The PDF and 8K picture exports of the large drawing in figures, beside the kit's own render tool
// writing the same drawing as PDF and PNG. Run by hand: output_export_benchmark [lines texts].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/testdata/LargeDrawing.h"
#include "kit/testdata/TestFiles.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/CadToImgExporter.h"
#include "output/CadToPdfExporter.h"

namespace {

namespace fs = std::filesystem;

// The steady clock is not moved by changes of the system time, so a measured span cannot come out
// negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The error_code overload does not throw: a file that was never written shows as 0.00 MB in the
// table.
double MegaBytes(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0.0 : double(size) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    OdLargeDrawingOptions options;
    // Both counts are needed; a single argument is ignored and the defaults stay. atoi turns text
    // that is not a number into 0.
    if (argc >= 3) {
        options.lines = std::atoi(argv[1]);
        options.texts = std::atoi(argv[2]);
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    const fs::path dir = fs::temp_directory_path() / "np-export-benchmark";
    fs::create_directories(dir);
    std::printf("large drawing: %d lines, %d texts\n", options.lines, options.texts);
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr generated = odGenerateLargeDrawing(options);
    const fs::path drawing = dir / "large.dxf";
    generated->writeFile(OdString::fromUtf8(drawing.string()), OdDb::kDxf, OdDb::vAC24);
    // Drops this reference to the generated database before timing starts. Both exporters are
    // given the path of the written DXF, not this object.
    generated.release();

    auto pdfParams = std::make_shared<TCad2PdfExportParam>();
    pdfParams->m_paperSizeType = 1;
    pdfParams->m_colorMode = 0;
    auto start = std::chrono::steady_clock::now();
    // Creating the exporter is timed apart from ExportToFile, so reading and exporting get
    // separate rows in the table.
    auto pdf = CreatePdfExporterForFile(drawing.wstring(), pdfParams, nullptr);
    const double pdfRead = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    const int pdfOk = pdf->ExportToFile((dir / "export.pdf").wstring(), nullptr, nullptr);
    const double pdfTime = SecondsSince(start);

    auto imgParams = std::make_shared<TCad2ImgExportParam>();
    imgParams->m_quality = 2;
    imgParams->m_bkgColor = 0xFFFFFF;
    start = std::chrono::steady_clock::now();
    auto img = CreateImgExporterForFile(drawing.wstring(), imgParams, nullptr);
    const double imgRead = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    const int imgOk = img->ExportToFile((dir / "export.png").wstring(), -1, -1);
    const double imgTime = SecondsSince(start);
    // Feeds both the label of the PNG row and the pixel size passed to the render tool below, so
    // the reference picture is asked for at the size printed here.
    const auto size = CCadToImgExporter::ComputePictureSize(options.width, options.height, -1, 2, nullptr, -1);

    // The column widths 34, 8, 10 and 8 are repeated in the rows below; the read rows pass empty
    // strings for the last two columns to stay aligned.
    std::printf("%-34s %8s %10s %8s\n", "", "seconds", "MB", "ok");
    std::printf("%-34s %8.2f %10s %8s\n", "read (PDF exporter)", pdfRead, "", "");
    std::printf("%-34s %8.2f %10.2f %8d\n", "PDF export (automatic paper)", pdfTime, MegaBytes(dir / "export.pdf"), pdfOk);
    std::printf("%-34s %8.2f %10s %8s\n", "read (image exporter)", imgRead, "", "");
    std::printf("%-34s %8.2f %10.2f %8d\n", ("8K PNG export " + std::to_string(size.width) + "x" +
                                             std::to_string(size.height)).c_str(),
                imgTime, MegaBytes(dir / "export.png"), imgOk);

    // The reference: the kit's render tool on the same file, read included.
    for (const char* ext : {"pdf", "png"}) {
        const fs::path out = dir / (std::string("tool.") + ext);
        // The single quotes keep a path with spaces together as one shell argument. Only the PNG
        // run gets a size and a background option; the PDF run gets just the two paths.
        std::string command = std::string("'") + NP_RENDER_TOOL + "' '" + drawing.string() + "' '" + out.string() + "'";
        if (std::string(ext) == "png")
            command += " " + std::to_string(size.width) + " " + std::to_string(size.height) + " --white";
        start = std::chrono::steady_clock::now();
        // The tool's own output is discarded so that it cannot break up the table. The time covers
        // starting the process as well as reading and rendering.
        np::test::CommandOutput(command + " > /dev/null 2>&1");
        // Here ok means only that the output file exists; the tool's exit status is not looked at.
        std::printf("%-34s %8.2f %10.2f %8d\n", (std::string("kit_render_tool ") + ext + " (read included)").c_str(),
                    SecondsSince(start), MegaBytes(out), fs::exists(out) ? 1 : 0);
    }
    // With the error_code overload a failed cleanup neither throws nor changes the exit code.
    std::error_code ec;
    fs::remove_all(dir, ec);
    CODAContext::GetInstance()->Uninitialize();
    // The exit code depends on the two exporters alone; a failed reference run shows up just in
    // its table row.
    return pdfOk && imgOk ? 0 : 1;
}
