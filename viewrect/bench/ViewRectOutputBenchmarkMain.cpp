// The frame outputs timed on the generated drawing of many A3 sheets: every frame into one merged PDF,
// a PDF per frame, a PNG per frame, and the previews of 20 frames by the PDF and the image output,
// printed beside the single export of the same drawing to one PDF page and one picture in the same run:
//   viewrect_output_benchmark [--sheets N] [--entities M] [--out <folder>]
// (500 sheets of 80 entities; the files go to a temporary folder that is removed). A program, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/io/KitStartup.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "platform/core/Path.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/output/ViewRectExporters.h"

namespace {

namespace fs = std::filesystem;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Row(const char* what, double seconds, double reference, const char* referenceName) {
    std::printf("%-34s %9.3f s   (%s %.3f s, ratio %.1f)\n", what, seconds, referenceName, reference,
                reference > 0 ? seconds / reference : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    int sheets = 500, entities = 80;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sheets"))
            sheets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--entities"))
            entities = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--out"))
            out = argv[i + 1];
    }
    const bool ownFolder = out.empty();
    if (ownFolder) {
        std::string pattern = (fs::temp_directory_path() / "np-vrbench-XXXXXX").string();
        out = ::mkdtemp(pattern.data());
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = odGenerateManySheets(sheets, entities);
    db->setAppServices(services.get());
    OdGeExtents3d extents;
    db->computeExtents(extents, false);
    auto kernel = std::make_shared<CViewRectDiscernKernel>(db, extents);
    const double recognise = Seconds([&] { kernel->DiscernGlobal(nullptr); });
    std::printf("%d sheets of %d entities: %zu frames recognised in %.3f s\n", sheets, entities,
                kernel->GetViewRectCount(), recognise);

    // The export item's own single export of the same drawing: its layout as one page, as one picture.
    const std::wstring layout = OdDbLayout::cast(db->currentLayoutId().openObject())->getLayoutName().c_str();
    auto pdfParam = std::make_shared<TCad2PdfExportParam>();
    int written = 0;
    const double onePdf = Seconds([&] {
        CCadToPdfExporter whole(db.get(), nullptr, {layout}, {}, pdfParam);
        written = whole.ExportToFile(np::WidePath((fs::path(out) / "whole.pdf").string()), nullptr, {});
    });
    if (!written)
        std::printf("  (the single PDF export failed)\n");
    auto imgParam = std::make_shared<TCad2ImgExportParam>();
    imgParam->m_fileExt = L"png";
    const double oneImage = Seconds([&] {
        std::shared_ptr<CCadToImgExporter> whole = CCadToImgExporter::Create(db.get(), nullptr, nullptr, imgParam);
        if (whole)
            whole->ExportToFile(np::WidePath((fs::path(out) / "whole.png").string()), -1.0, -1);
    });

    const std::wstring folder = np::WidePath(out) + L"/";
    const std::wstring drawing = folder + L"sheets.dwg";
    auto run = [&](CViewRectOutput& output) {
        TViewRectOutputParam param;
        const double s = Seconds([&] { output.Output(&param.cancel, &param.failed, &param.files, {}); });
        if (param.failed)
            std::printf("  (the run failed after %zu files)\n", param.files.size());
        return s;
    };
    CViewRectToPdfExporter pdf(db, OdGsLayoutHelperPtr(), kernel, drawing, folder);
    const int merged = pdf.GetMergeToOneFile();
    pdf.SetMergeToOneFile(1);
    Row("all frames into one PDF", run(pdf), onePdf, "one drawing's PDF");
    pdf.SetMergeToOneFile(0);
    Row("a PDF per frame", run(pdf), onePdf, "one drawing's PDF");
    pdf.SetMergeToOneFile(merged);
    CViewRectToImageExporter images(db, OdGsLayoutHelperPtr(), kernel, drawing, folder);
    images.GetImgParam()->m_fileExt = L"png";
    Row("a PNG per frame", run(images), oneImage, "one drawing's PNG");
    for (CViewRectOutput* output : {static_cast<CViewRectOutput*>(&pdf), static_cast<CViewRectOutput*>(&images)}) {
        const double s = Seconds([&] {
            for (int i = 0; i < 20; ++i) {
                output->SetCurIndex(i);
                output->GetPreview(800, 600);
            }
        });
        Row(output == &pdf ? "20 PDF previews (800 x 600)" : "20 image previews (800 x 600)", s,
            output == &pdf ? onePdf : oneImage, output == &pdf ? "one drawing's PDF" : "one drawing's PNG");
    }
    if (ownFolder) {
        std::error_code ec;
        fs::remove_all(out, ec);
    }
    return 0;
}
