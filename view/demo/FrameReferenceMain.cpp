// The pictures the frame window's desktop try compares the screen and the written files with, made
// without any window: the frames of a drawing as the recognition finds them, the print engine's own
// preview of each frame and the kit's own picture of each frame's window.
//
//   view_frame_reference <drawing> <out folder> [<preview width> <preview height>]
//
// Prints "frames <n>", then for each frame k (from 1) "frame <k> <x0> <y0> <x1> <y1>" and writes
// "preview<k>.png" (the print engine's preview of the frame's window as the print dialog makes it, on
// the configured printer and paper, fitted into the size given, 800 x 600 by default) and
// "frame<k>.png" (the kit's picture of the frame's window, black on white) into the out folder.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "kit/runtime/OdError.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/CadPrintGpBitmap.h"
#include "output/CadPrinterContext.h"
#include "output/CadToImgExporter.h"
#include "platform/core/CodePage.h"
#include "platform/core/Path.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/win/Display.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectOutputs.h"
#include "output/CadPrinter.h"

namespace {

namespace fs = std::filesystem;

bool WritePreview(const CCadPrintGpBitmap& preview, const fs::path& path) {
    Gdiplus::Bitmap* bitmap = preview.bitmap();
    if (!bitmap || preview.Width() <= 0 || preview.Height() <= 0) {
        return false;
    }
    const int w = preview.Width(), h = preview.Height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Gdiplus::Color c;
            bitmap->GetPixel(x, y, &c);
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | (std::uint32_t(c.GetR()) << 16) |
                                                          (std::uint32_t(c.GetG()) << 8) | c.GetB();
        }
    }
    std::vector<std::uint8_t> png;
    if (!np::gdi::EncodePng(pixels.data(), w, h, w, false, png)) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// The print engine's preview of a frame as the print dialog makes it for a picked window: the frame's
// corners along the view's own x and up axes from its target, fitted into width x height.
VRPreviewImagePtr EnginePreview(CCadPrinter& engine, OdGsLayoutHelper* helper, const TDViewRectInfo& frame, int width,
                                int height) {
    OdGsView* view = helper ? helper->activeView() : nullptr;
    if (!view) {
        return {};
    }
    const OdGeVector3d up = view->upVector().normal();
    const OdGeVector3d across = up.crossProduct((view->position() - view->target()).normal()).normal();
    auto dcs = [&](double x, double y) {
        const OdGeVector3d v = OdGePoint3d(x, y, 0) - view->target();
        return OdGePoint2d(v.dotProduct(across), v.dotProduct(up));
    };
    const OdGePoint2d a = dcs(frame.minPoint.x, frame.minPoint.y), b = dcs(frame.maxPoint.x, frame.maxPoint.y);
    engine.SetPlotWindow(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    const std::pair<int, int> paper = engine.GetPaperSizeOfPixel();
    double scale = static_cast<double>(width) / paper.first;
    if (paper.second * scale > height) {
        scale = static_cast<double>(height) / paper.second;
    }
    return engine.MakePrintData(static_cast<int>(scale * 100000));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: view_frame_reference <drawing> <out folder> [<width> <height>]\n");
        return 64;
    }
    const std::string drawing = argv[1];
    const fs::path out = argv[2];
    const int width = argc == 5 ? std::atoi(argv[3]) : 800;
    const int height = argc == 5 ? std::atoi(argv[4]) : 600;
    fs::create_directories(out);
    // The print engine asks the display for nothing, but the framework's bitmaps want a backend.
    np::win::SelectBackend(np::win::BackendKind::Headless);
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    CCPContextForDbDatabase::rxInit();
    odRenderRegisterModules();
    RegisterViewRectOutputs();
    // The print engine's papers come from the printers the program sees (CUPS_SERVER's queues).
    odDbSetPlotDeviceSource(odPlotPrinterSource());
    static OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db;
    try {
        db = services->readFile(OdString::fromUtf8(drawing.c_str()));
    } catch (const OdError& e) {
        std::fprintf(stderr, "cannot read %s: %s\n", drawing.c_str(), e.description().toUtf8().c_str());
        return 1;
    }
    OdGeExtents3d extents;
    db->computeExtents(extents, false);
    // The print engine prints what a view shows: a screen of the drawing zoomed to its extents, as the
    // viewer shows a drawing once it is loaded.
    OdGsDevicePtr screen = OdGsBitmapDevice::createObject();
    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db.get());
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(screen.get(), context.get());
    helper->onSize(OdGsDCRect(0, 1600, 0, 856));
    if (OdGsView* view = helper->activeView()) {
        view->zoomExtents(extents.minPoint(), extents.maxPoint());
    }
    CViewRectManager manager(db, helper, extents, np::WidePath(drawing), L"", L"");
    const std::shared_ptr<CViewRectDiscernKernel>& kernel = manager.GetKernel();
    std::atomic<int> cancel{0};
    if (!kernel->DiscernGlobal(&cancel)) {
        std::fprintf(stderr, "no layout to recognise\n");
        return 1;
    }
    CCadPrinter engine(db, helper);
    if (engine.CurrentDevice().empty()) {
        std::fprintf(stderr, "no printer\n");
    }
    const CVRFrameMapper mapper(nullptr, db.get());
    auto params = std::make_shared<TCad2ImgExportParam>();
    params->m_colorMode = 2;
    params->m_bkgColor = 0xFFFFFF;
    params->m_fileExt = L"png";
    const std::size_t count = kernel->GetViewRectCount();
    std::printf("frames %zu\n", count);
    int failed = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::shared_ptr<TDViewRectInfo> frame = kernel->GetViewRectInfo(i);
        std::printf("frame %u %.4f %.4f %.4f %.4f\n", i + 1, frame->minPoint.x, frame->minPoint.y, frame->maxPoint.x,
                    frame->maxPoint.y);
        VRPreviewImagePtr preview = EnginePreview(engine, helper.get(), *frame, width, height);
        if (!preview || !WritePreview(*preview, out / ("preview" + std::to_string(i + 1) + ".png"))) {
            std::fprintf(stderr, "no preview of frame %u\n", i + 1);
            ++failed;
        }
        auto rect = std::make_shared<OdGsDCRectDouble>();
        const std::string picture = (out / ("frame" + std::to_string(i + 1) + ".png")).string();
        std::shared_ptr<CCadToImgExporter> exporter =
            mapper.ToDeviceRect(*frame, *rect) ? CCadToImgExporter::Create(db.get(), nullptr, rect, params) : nullptr;
        if (!exporter || !exporter->ExportToFile(np::WidePath(picture), -1.0, -1)) {
            std::fprintf(stderr, "no picture of frame %u\n", i + 1);
            ++failed;
        }
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
}
