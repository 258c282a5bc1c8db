/*
 * Renders a drawing, or one rectangle of it, on an off-screen device and returns the picture or
 * writes it to a file. ExportToFile and RenderImage both go through RenderCore, which gets a
 * device from CreateExportDevice, aims its view at the field, lets ComputePictureSize choose the
 * pixels and then draws under the kit's lock. An exporter either reads its drawing from a file
 * with services of its own or borrows an open one, whose changes the destructor rolls back.
 */
#include "output/CadToImgExporter.h"

#include <array>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <mutex>

#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "kit/db/DbAbstractViewPE.h"
#include "kit/db/DbLayout.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/RenderToImage.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/ExportDrawingUndo.h"
#include "platform/gdi/EnhMetaFile.h"

namespace {

// Indexed by the quality level. Only the area is fixed: a square field at level 0 becomes 1440 x
// 1440 pixels.
constexpr double kQualityBudgets[] = {2073600.0, 4096.0 * 2160.0, 33177600.0};

// A metafile's rendering has no pixels of its own: its size stands for success.
class CMetafilePicture : public OdGiRasterImage {
public:
    // Only the sizes carry meaning. There are no scan lines behind them, so this image must not
    // reach code that reads pixels; ExportToFile just tests it for null.
    CMetafilePicture(std::uint32_t w, std::uint32_t h) : m_w(w), m_h(h) {}
    std::uint32_t pixelWidth() const override { return m_w; }
    std::uint32_t pixelHeight() const override { return m_h; }
    std::uint32_t colorDepth() const override { return 24; }
    std::uint32_t scanLineSize() const override { return 0; }
    PixelFormatInfo pixelFormat() const override { return OdGiRasterImageBuffer::bgr24(); }
    const std::uint8_t* scanLines() const override { return nullptr; }
    void scanLines(std::uint8_t*, std::uint32_t, std::uint32_t) const override {}

private:
    std::uint32_t m_w, m_h;
};

// Properties the device does not list are skipped, so one list of settings serves both the
// metafile and the bitmap device.
void SetIfPresent(OdGsDevice* device, const wchar_t* name, const OdVariant& value) {
    if (device->properties() && device->properties()->has(name))
        odGsSetProperty(device, name, value);
}

// Null when the device has no property table, no such property, or a value in it that is not a
// raster image.
OdGiRasterImagePtr RasterImageOf(OdGsDevice* device) {
    OdRxObjectPtr value = device->properties() ? device->properties()->getAt(L"RasterImage") : OdRxObjectPtr();
    if (!value)
        return OdGiRasterImagePtr();
    OdRxVariantValue variant(value);
    return OdGiRasterImagePtr(dynamic_cast<OdGiRasterImage*>(variant->getRxObjectPtr().get()));
}

long RoundHalfAway(double v) {
    return std::lround(v);
}

// The plot style table the layout names, found through the drawing's host services.
void LoadLayoutPlotStyles(CC2IContextForDbDatabase* context, OdDbDatabase* db, const OdDbLayout* layout) {
    // A table the context already has is kept, and then its two plot style flags stay as they are
    // too.
    if (context->getPlotStyleTable() || !layout)
        return;
    // The flags are copied before the sheet is looked for, so they hold even when no table is
    // found or loaded.
    context->m_plotPlotStyles = layout->hasFlag(OdDbPlotSettings::kPlotPlotStyles) ? 1 : 0;
    context->m_showPlotStyles = layout->hasFlag(OdDbPlotSettings::kShowPlotStyles) ? 1 : 0;
    const OdString sheet = layout->getCurrentStyleSheet();
    if (!context->m_plotPlotStyles || sheet.isEmpty() || !db->appServices())
        return;
    const OdString path = db->appServices()->findFile(sheet, db);
    if (path.isEmpty())
        return;
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    if (table->loadFile(path) == eOk)
        context->loadPlotStyleTable(table.get());
}

}  // namespace

double ImageQualityPixelBudget(int quality) {
    return quality >= 0 && quality <= 2 ? kQualityBudgets[quality] : kQualityBudgets[0];
}

std::shared_ptr<TCad2ImgExportParam> LoadImageExportParam() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    auto params = std::make_shared<TCad2ImgExportParam>();
    if (config->lineclrfortoimg >= 0 && config->lineclrfortoimg <= 2)
        params->m_colorMode = config->lineclrfortoimg;
    else
        config->lineclrfortoimg = 0;
    // Background and lineweight are taken over without a range check; only the colour mode and the
    // quality are limited to 0..2.
    params->m_bkgColor = ODCOLORREF(config->bkgclrfortoimg);
    params->m_lineWeight = double(config->lineweightfortoimg);
    if (config->qualityfortoimg >= 0 && config->qualityfortoimg <= 2)
        params->m_quality = config->qualityfortoimg;
    else
        config->qualityfortoimg = 0;
    // An empty extension in the configuration leaves the default of the settings structure, jpg.
    if (!config->imgfileextfortoimg.empty())
        params->m_fileExt = config->imgfileextfortoimg;
    return params;
}

CCadToImgExporter::CCadToImgExporter(const std::wstring& drawingPath, std::shared_ptr<TCad2ImgExportParam> params,
                                     const std::function<void(float)>& progress)
    : m_params(std::move(params)) {
    try {
        m_services = CQZDbHostAppServices::CreateObject();
    } catch (const OdError& error) {
        LogDebug(L"Open file fail:%s", error.description().c_str());
        return;
    }
    // m_services stays set from here on, which also tells the destructor that this drawing was
    // read by the exporter itself.
    m_db = ReadExportDrawing(m_services.get(), drawingPath, progress, L"Open file fail");
}

CCadToImgExporter::CCadToImgExporter(OdDbDatabase* db, OdGsLayoutHelper* helper,
                                     std::shared_ptr<OdGsDCRectDouble> area,
                                     std::shared_ptr<TCad2ImgExportParam> params)
    : m_db(db), m_helper(helper), m_area(std::move(area)), m_params(std::move(params)) {
    // The earlier undo state is remembered here because EndExportUndo needs it to put the drawing
    // back as it was.
    if (m_db)
        m_undoWasDisabled = BeginExportUndo(m_db.get());
}

CCadToImgExporter::~CCadToImgExporter() {
    // Only a borrowed drawing is rolled back: the constructor that takes an open database never
    // sets m_services.
    if (m_db && !m_services)
        EndExportUndo(m_db.get(), m_undoWasDisabled);
}

std::shared_ptr<CCadToImgExporter> CCadToImgExporter::Create(OdDbDatabase* db, OdRxObject* device,
                                                             std::shared_ptr<OdGsDCRectDouble> area,
                                                             std::shared_ptr<TCad2ImgExportParam> params) {
    // A device of another class gives a null helper. The exporter still works then, but RenderCore
    // has no screen views to write back first.
    OdGsLayoutHelper* helper = dynamic_cast<OdGsLayoutHelper*>(device);
    return std::make_shared<CCadToImgExporter>(db, helper, std::move(area), std::move(params));
}

std::shared_ptr<CCadToImgExporter> CreateImgExporterForFile(const std::wstring& drawingPath,
                                                            std::shared_ptr<TCad2ImgExportParam> params,
                                                            const std::function<void(float)>& progress) {
    return std::make_shared<CCadToImgExporter>(drawingPath, std::move(params), progress);
}

// A positive scale wins over everything else; otherwise the quality's budget sets the size, and a
// requested box, when given, replaces it. The field's proportions are kept throughout, up to
// rounding. fw and fh must be above zero, because the budget is divided by their product;
// RenderCore checks this before the call.
CCadToImgExporter::TPictureSize CCadToImgExporter::ComputePictureSize(double fw, double fh, double scale,
                                                                      int quality, const int* requested,
                                                                      int longestSide) {
    TPictureSize size;
    double w = 0, h = 0;
    bool limit = true;
    if (scale > 0) {
        w = fw * scale;
        h = fh * scale;
    } else {
        // A field of 400 x 100 at quality 0 gives k = sqrt(2073600 / 40000) = 7.2, so the full
        // picture is 2880 x 720.
        const double k = std::sqrt(ImageQualityPixelBudget(quality) / (fw * fh));
        const double w0 = k * fw, h0 = k * fh;
        if (!requested) {
            w = w0;
            h = h0;
        } else {
            const double rw = requested[0], rh = requested[1];
            // The box's width is tried first. For the 400 x 100 field in a 300 x 200 box the
            // height becomes 75, which fits; otherwise the height is filled and the width follows
            // from it.
            const double fitted = rw / fw * fh;
            if (fitted <= rh) {
                w = rw;
                h = fitted;
            } else {
                w = rh / fh * fw;
                h = rh;
            }
            // A preview's lineweights keep the proportions they have in the file.
            size.lineWeightDpi = 96.0 * w / w0;
            limit = false;
        }
    }
    if (limit && longestSide > 0) {
        // Both sides are shrunk by the same factor: 2880 x 720 with a longest side of 1000 becomes
        // 1000 x 250. The second test sees the height left by the first, so a tall picture is
        // still brought under the limit.
        if (w > longestSide) {
            h = h * longestSide / w;
            w = longestSide;
        }
        if (h > longestSide) {
            w = w * longestSide / h;
            h = longestSide;
        }
    }
    // A very thin field can round to 0 pixels on one side; RenderCore gives no picture then.
    size.width = int(RoundHalfAway(w));
    size.height = int(RoundHalfAway(h));
    return size;
}

// With a device context the picture is recorded through the GDI module, without one it goes into a
// bitmap of the OpenGL module. A module, device or context that cannot be had gives a null helper,
// which the caller must check.
OdGsLayoutHelperPtr CCadToImgExporter::CreateExportDevice(C2IColorConversionCallback* callback, HDC dc,
                                                          ODCOLORREF background) {
    OdGsDevicePtr device;
    CC2IContextForDbDatabasePtr context;
    try {
        OdSmartPtr<OdGsModule> module =
            OdGsModule::cast(odrxDynamicLinker()->loadModule(dc ? L"WinGDI.txv" : L"WinOpenGL.txv", true).get());
        if (!module)
            return OdGsLayoutHelperPtr();
        device = dc ? module->createDevice() : module->createBitmapDevice();
        if (!device)
            return OdGsLayoutHelperPtr();
        context = CC2IContextForDbDatabase::createObject();
    } catch (const OdError& error) {
        LogDebug(L"create render device fail:%s", error.description().c_str());
        return OdGsLayoutHelperPtr();
    } catch (...) {
        LogDebug(L"create render device fail: Unknown exception is caught...");
        return OdGsLayoutHelperPtr();
    }
    OdGsDevice* d = device.get();
    SetIfPresent(d, L"DoubleBufferEnabled", OdVariant(false));
    SetIfPresent(d, L"EnableSoftwareHLR", OdVariant(true));
    SetIfPresent(d, L"UseTextOut", OdVariant(true));
    SetIfPresent(d, L"UseTTFCache", OdVariant(false));
    SetIfPresent(d, L"GradientsAsPolys", OdVariant(true));
    SetIfPresent(d, L"GDITransparencyMode", OdVariant(std::int32_t{2}));
    SetIfPresent(d, L"BlocksCache", OdVariant(false));
    SetIfPresent(d, L"EnableMultithread", OdVariant(true));
    // Half the processors, but at least one thread: on a single processor the integer division
    // gives 0 and max raises it to 1.
    SetIfPresent(d, L"MaxRegenThreads", OdVariant(std::int16_t(std::max(1u, odGsProcessorCount() / 2))));
    SetIfPresent(d, L"BitPerPixel", OdVariant(std::int32_t{24}));
    // The property takes a number, so the handle is passed as a 64-bit integer.
    if (dc)
        SetIfPresent(d, L"WindowHDC", OdVariant(std::int64_t(reinterpret_cast<std::intptr_t>(dc))));

    // Drawing, colour converter and plot mode go into the context before the views are set up,
    // since the setup is given that context.
    context->setDatabase(m_db.get());
    context->setColorConverter(callback);
    context->setPlotGeneration(true);
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(d, context.get());
    if (!helper)
        return helper;
    // The layout is known only from the finished helper, so its plot styles are loaded after the
    // views exist but before anything is drawn.
    OdDbLayoutPtr layout = OdDbLayout::cast(helper->layoutId().openObject());
    LoadLayoutPlotStyles(context.get(), m_db.get(), layout.get());

    // The kit hands out its palette as constant data, so it is copied before entry 0 is replaced
    // by the background.
    std::array<ODCOLORREF, 256> palette{};
    const ODCOLORREF* kit = odcmAcadPalette(background);
    std::copy(kit, kit + 256, palette.begin());
    palette[0] = background;
    d->setLogicalPalette(palette.data(), 256);
    d->setBackgroundColor(background);
    // Device and context get the same background, so that both work from one colour.
    context->setPaletteBackground(background);
    return helper;
}

// Shared path of exports and previews. A non-null dc makes a metafile picture, requested points to
// a width and height to fit into, and preview accepts a picture whose drawing broke off. Steps
// that cannot go on return null, which callers take as no picture.
OdGiRasterImagePtr CCadToImgExporter::RenderCore(HDC dc, double scale, const int* requested, bool preview,
                                                 int longestSide) {
    if (!m_params)
        return OdGiRasterImagePtr();
    // Declared ahead of exportHelper and so destroyed after it; the context is given the converter
    // as a plain pointer.
    OdSmartPtr<C2IColorConversionCallback> callback(
        new C2IColorConversionCallback(m_params->m_colorMode, m_params->m_bkgColor == 0xFFFFFF ? 1 : 0));
    if (!m_db)
        return OdGiRasterImagePtr();
    // The export device builds its views from the database, so what the screen shows has to be
    // written there first.
    if (m_helper)
        m_helper->writeViewsToDatabase();
    OdGsLayoutHelperPtr exportHelper = CreateExportDevice(callback.get(), dc, m_params->m_bkgColor);
    if (!exportHelper || !exportHelper->activeView())
        return OdGiRasterImagePtr();
    OdGsDevice* device = exportHelper->underlyingDevice();
    OdGsView* view = exportHelper->activeView();
    view->setMode(OdGsView::k2DOptimized);
    // Unit vector from the target towards the viewer. It is read here, before setView replaces the
    // camera further down.
    const OdGeVector3d dir = (view->position() - view->target()).normal();
    const OdGeVector3d up = view->upVector();

    OdGePoint3d centre;
    double fw = 0, fh = 0;
    OdGsClientViewInfo info;
    view->clientViewInfo(info);
    const OdDbObjectPtr viewport = info.viewportObjectId.openObject();
    const OdAbstractViewPE* pe = OdAbstractViewPE::cast(viewport.get());
    // Without a screen the area is in the display coordinates of the layout's own viewport, which the
    // export view shows.
    if (m_area) {
        // An area from (10, 20) to (30, 60) has its centre at (20, 40) and a field of 20 x 40.
        // With a view offset of (5, 5) the centre lies 15 across and 35 up from the target.
        const OdGsDCRectDouble& a = *m_area;
        // Display coordinates are the view plane's, measured from the target and shifted by the
        // view's offset.
        const double cx = (a.m_min.x + a.m_max.x) / 2, cy = (a.m_min.y + a.m_max.y) / 2;
        OdGePoint3d target = view->target();
        // The cross product of up and view direction points to the right on screen: with up along
        // Y and the direction along Z it is X.
        OdGeVector3d vUp = up, across = up.crossProduct(dir).normal();
        OdGePoint2d offset(0, 0);
        // The viewport's own target, directions and offset are preferred, as the area is measured
        // in them; the export view's values serve only when the viewport offers no such access.
        if (pe) {
            target = pe->target(viewport.get());
            vUp = pe->upVector(viewport.get());
            across = vUp.crossProduct(pe->direction(viewport.get())).normal();
            offset = pe->viewOffset(viewport.get());
        }
        centre = target + across * (cx - offset.x) + vUp * (cy - offset.y);
        // Absolute differences, so the area's corners may come in either order.
        fw = std::fabs(a.m_max.x - a.m_min.x);
        fh = std::fabs(a.m_max.y - a.m_min.y);
    } else {
        // A provisional size for working out the extents; the real one is set once the pixels are
        // known.
        device->onSize(OdGsDCRect(0, 200, 0, 200));
        OdGeExtents3d ext;
        if (!m_db->computeExtents(ext, !exportHelper->isModelLayout()))
            return OdGiRasterImagePtr();  // nothing to show: no picture rather than an arbitrary field
        const OdGeMatrix3d toEye = view->viewingMatrix();
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        // The bits of i pick the corner: 5 takes the largest x, the smallest y and the largest z.
        // All eight are taken into eye coordinates because in a turned view the box of the
        // drawing's axes does not give the width and height seen on screen.
        for (int i = 0; i < 8; ++i) {
            OdGePoint3d p((i & 1) ? ext.maxPoint().x : ext.minPoint().x, (i & 2) ? ext.maxPoint().y : ext.minPoint().y,
                          (i & 4) ? ext.maxPoint().z : ext.minPoint().z);
            p.transformBy(toEye);
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
        }
        fw = hi[0] - lo[0];
        fh = hi[1] - lo[1];
        // The middle is taken at depth 0 in eye coordinates and brought back to the drawing's own.
        centre = OdGePoint3d((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0).transformBy(toEye.inverse());
    }
    // Written as negated comparisons so that a NaN is turned away too. A field without width or
    // height, such as a single horizontal line seen from above, gives no picture, and the division
    // by the area stays possible.
    if (!(fw > 0) || !(fh > 0) || !std::isfinite(fw * fh))
        return OdGiRasterImagePtr();
    // Onto the view's plane through its target.
    centre = centre - dir * (centre - view->target()).dotProduct(dir);
    view->setView(centre + dir, centre, up, fw, fh,
                  view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
    view->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));

    const TPictureSize size = ComputePictureSize(fw, fh, scale, m_params->m_quality, requested, longestSide);
    if (size.width < 1 || size.height < 1)
        return OdGiRasterImagePtr();
    device->onSize(OdGsDCRect(0, size.width, 0, size.height));
    const double lineWeight = m_params->m_lineWeight;
    // The cast relies on CreateExportDevice having set up the views with a context of this class.
    CC2IContextForDbDatabase* context = static_cast<CC2IContextForDbDatabase*>(device->userGiContext());
    if (lineWeight >= 0.1) {
        // A preview passes its reduced resolution here; pictures sized by scale or by quality
        // alone keep 96.
        SetIfPresent(device, L"DPI", OdVariant(size.lineWeightDpi));
        odGsSetProperty(device, L"PlotLineweights", OdVariant(true));
        odGsSetProperty(device, L"LineWeightScale", OdVariant(lineWeight));
        if (context)
            context->setLineWeightDisplay(1);
    } else if (context) {
        context->setLineWeightDisplay(0);
    }

    // Errors are only noted inside the locked block and judged after it: a preview still returns
    // what was drawn up to the error.
    bool failed = false;
    {
        std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
        try {
            device->invalidate();
            device->update();
        } catch (const OdError& error) {
            LogDebug(L"Rendering err:%s", error.description().c_str());
            failed = true;
        } catch (...) {
            LogDebug(L"Rendering err: Unknown exception is caught...");
            failed = true;
        }
    }
    // A file is never written from a picture whose drawing failed half-way.
    if (failed && !preview)
        return OdGiRasterImagePtr();
    if (dc)
        return OdGiRasterImagePtr(new CMetafilePicture(std::uint32_t(size.width), std::uint32_t(size.height)));
    return RasterImageOf(device);
}

int CCadToImgExporter::ExportToFile(const std::wstring& path, double scale, int longestSide) {
    const std::wstring ext = GetFileExtension(path, false);
    // The extension comes without its dot, so three letters are compared, each in lower case.
    if (ext.size() == 3 && std::towlower(ext[0]) == L'e' && std::towlower(ext[1]) == L'm' &&
        std::towlower(ext[2]) == L'f') {
        // Recorded under another name and moved over the target only when complete.
        const std::wstring temp = path + L".part";
        HDC dc = CreateEnhMetaFileW(nullptr, temp.c_str(), nullptr, L"Metafile");
        if (!dc)
            return 0;
        // RenderCore has let go of its export device by the time it returns, so the recording is
        // finished before the metafile is closed.
        const bool drawn = !RenderCore(dc, scale, nullptr, false, longestSide).isNull();
        // Closed after a failed drawing as well, because the file has to be released before it can
        // be removed. For a metafile kept on disk DeleteEnhMetaFile frees just the handle and
        // leaves the file.
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        if (metafile)
            DeleteEnhMetaFile(metafile);
        std::error_code ec;
        const std::filesystem::path nativeTemp = OdString(temp.c_str()).toUtf8();
        if (!drawn || !metafile) {
            std::filesystem::remove(nativeTemp, ec);
            return 0;
        }
        // The temporary file lies in the target's folder, so this is a plain rename that replaces
        // an earlier target. Failure comes back in ec rather than as an exception, and the
        // temporary file is then removed.
        std::filesystem::rename(nativeTemp, std::filesystem::path(OdString(path.c_str()).toUtf8()), ec);
        if (ec) {
            std::filesystem::remove(nativeTemp, ec);
            return 0;
        }
        return 1;
    }
    // Loaded before rendering, so that a missing raster module is noticed before the drawing is
    // worked through.
    OdRxRasterServicesPtr services =
        OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName, true).get());
    if (!services)
        return 0;
    OdGiRasterImagePtr image = RenderCore(nullptr, scale, nullptr, false, longestSide);
    if (!image)
        return 0;
    try {
        return services->saveRasterImage(image.get(), OdString(path.c_str())) ? 1 : 0;
    } catch (const OdError& error) {
        LogDebug(L"Open file fail:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Open file fail: Unknown exception is caught...");
    }
    return 0;
}

std::shared_ptr<CQZImageData> CCadToImgExporter::RenderImage(int width, int height) {
    const int requested[2] = {width, height};
    // The scale of -1 leaves the size to the requested box, and the longest side of -1 sets no
    // further limit. The quality setting still counts, as the reference for the lineweights.
    OdGiRasterImagePtr image = RenderCore(nullptr, -1, requested, true, -1);
    if (!image)
        return nullptr;
    auto data = std::make_shared<CQZImageData>();
    AssignImageData(*data, image, 1);
    return data;
}
