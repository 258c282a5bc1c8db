/*
 * Exports layouts of a database as the pages of one PDF document. The request is checked in full
 * first: database, output, each layout name and each page size. Then a single PDF device and
 * drawing context serve all the pages: for each one the device is resized, the layout's views are
 * set up anew, the camera is placed by the plot settings, and one update writes the page. Results
 * come back as error codes, and an optional reactor follows the pages and can stop the run.
 */
#include "kit/render/PdfExport.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kit/db/DbAbstractViewPE.h"
#include "kit/db/DbLayout.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 210 mm come to about 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Sizes and margins are in millimetres. The margins must leave some paper between them: on a 210
// wide sheet, 100 left and 110 right are refused. The negated comparisons also turn down a NaN
// size.
bool validPage(const OdGsPageParams& p) {
    const double tol = 1e-10;
    double w = p.getPaperWidth(), h = p.getPaperHeight();
    if (!(w > tol) || !(h > tol))
        return false;
    double l = p.getLeftMargin(), r = p.getRightMargin(), t = p.getTopMargin(), b = p.getBottomMargin();
    if (l < -tol || r < -tol || t < -tol || b < -tol)
        return false;
    return l + r < w - tol && t + b < h - tol;
}

// Sets the page's one view to what the layout's plot settings ask for, inside the margins.
void placeView(OdGsLayoutHelper* helper, const OdDbLayout* layout, const OdGsPageParams& page, bool toExtents) {
    OdGsDevice* device = helper->underlyingDevice();
    // A model layout may bring one view per tile; view 0, the current one, is kept. Erasing from
    // the end leaves its index alone.
    while (device->numViews() > 1)
        device->eraseView(device->viewAt(device->numViews() - 1));
    OdGsView* view = helper->activeView();
    if (!view)
        return;
    double w = page.getPaperWidth(), h = page.getPaperHeight();
    // The viewport is given as fractions of the page counted from the lower left corner, so the
    // bottom margin goes with the first point. On a 210 wide page, margins of 10 left and 20 right
    // give about 0.048 to 0.905.
    view->setViewport(OdGePoint2d(page.getLeftMargin() / w, page.getBottomMargin() / h),
                      OdGePoint2d(1 - page.getRightMargin() / w, 1 - page.getTopMargin() / h));
    OdDbPlotSettings::PlotType type = layout ? layout->plotType() : OdDbPlotSettings::kExtents;
    if (type == OdDbPlotSettings::kWindow) {
        double x0, y0, x1, y1;
        layout->getPlotWindowArea(x0, y0, x1, y1);
        // A window without width or height is passed over and ends at the extents below. A usable
        // one returns early, so it wins over toExtents as well.
        if (x1 != x0 && y1 != y0) {
            // The window is in the display coordinates of the view's viewport: from its target on the
            // view plane, shifted by its offset. Its corners back in the world are what the page shows.
            OdGsClientViewInfo info;
            view->clientViewInfo(info);
            const OdDbObjectPtr viewport = info.viewportObjectId.openObject();
            if (const OdAbstractViewPE* pe = OdAbstractViewPE::cast(viewport.get())) {
                const OdGePoint3d target = pe->target(viewport.get());
                const OdGeVector3d up = pe->upVector(viewport.get());
                // Up crossed with the view direction points right on the view plane: (0,1,0) and
                // (0,0,1) give (1,0,0). With an offset of 5, a window x of 15 then lies 10 to the
                // right of the target.
                const OdGeVector3d across = up.crossProduct(pe->direction(viewport.get())).normal();
                const OdGePoint2d offset = pe->viewOffset(viewport.get());
                const OdGePoint3d a = target + across * (x0 - offset.x) + up * (y0 - offset.y);
                const OdGePoint3d b = target + across * (x1 - offset.x) + up * (y1 - offset.y);
                // The corners are sorted on each axis again, since a turned view can swap which of
                // them is the lower.
                view->zoomExtents(OdGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                                  OdGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
                return;
            }
            // With no view interface for the viewport object, the window's numbers are taken as
            // world coordinates at z 0.
            view->zoomExtents(OdGePoint3d(std::min(x0, x1), std::min(y0, y1), 0),
                              OdGePoint3d(std::max(x0, x1), std::max(y0, y1), 0));
            return;
        }
    }
    // Other plot types keep the camera that setupLayoutViews gave the view, unless the caller
    // asked for the extents.
    if (toExtents || type == OdDbPlotSettings::kExtents || type == OdDbPlotSettings::kWindow)
        odGsZoomExtents(view, 1.0);
}

}  // namespace

// Returns one of the ex... codes. Running out of memory during the export is reported as
// exWriteError; other exceptions pass through to the caller.
unsigned OdPdfExport::exportPdf(PDFExportParams& params, OdPdfExportPageReactor* reactor) {
    OdDbDatabase* db = params.database();
    if (!db)
        return exNullDatabase;
    if (!params.outputBuffer() && params.output().isEmpty())
        return exNoOutput;
    const OdArray<OdString>& names = params.layouts();
    std::vector<OdGsPageParams> pages;
    std::vector<OdDbObjectId> layoutIds;
    for (unsigned i = 0; i < names.size(); ++i) {
        OdDbObjectId id = db->findLayoutNamed(names[i]);
        if (id.isNull())
            return exLayoutNotFound;
        layoutIds.push_back(id);
        // Page parameters pair with layouts by index. A layout beyond the end of that list gets
        // default ones, which must pass the same check.
        OdGsPageParams page = i < params.pageParams().size() ? params.pageParams()[i] : OdGsPageParams();
        if (!validPage(page))
            return exInvalidPageParams;
        pages.push_back(page);
    }
    if (layoutIds.empty())
        return exLayoutNotFound;
    // Every page is announced before the device exists, thus ahead of the first beginPage.
    if (reactor)
        for (int i = 0; i < int(layoutIds.size()); ++i)
            reactor->preparePage(i);

    try {
        OdGsPdfDevicePtr device = OdGsPdfDevice::createObject();
        // A buffer takes precedence over a file name when both are given.
        if (params.outputBuffer())
            device->setOutputBuffer(params.outputBuffer());
        else
            odGsSetProperty(device.get(), L"Output", params.output());
        device->setDocumentInfo(params.title().toUtf8(), params.author().toUtf8(), params.creator().toUtf8());
        std::uint32_t flags = params.exportFlags();
        device->setTextAsGeometry((flags & PDFExportParams::kTTFTextAsGeometry) != 0);
        odGsSetProperty(device.get(), L"ColorPolicy", OdVariant(std::int32_t(params.colorPolicy())));
        double lwScale = params.lineWeightScale();
        // A scale of zero or less switches lineweights off, and the device then gets a neutral
        // 1.0: 0 gives off and 1.0, 0.5 gives on and 0.5.
        odGsSetProperty(device.get(), L"PlotLineweights", lwScale > 0);
        odGsSetProperty(device.get(), L"LineWeightScale", lwScale > 0 ? lwScale : 1.0);
        ODCOLORREF bg = params.background();
        device->setBackgroundColor(bg);
        // Without a palette from the caller, the default one is chosen to suit the background.
        device->setLogicalPalette(params.palette() ? params.palette() : odcmAcadPalette(bg), 256);
        odGsSetProperty(device.get(), L"MaxRegenThreads", OdVariant(std::int16_t(std::min(odGsProcessorCount(), 64u))));

        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        // setupLayoutViews takes its database from this context and returns null without one.
        ctx->setDatabase(db);
        ctx->setPaletteBackground(bg);
        ctx->setPlotGeneration(true);
        ctx->setLineWeightDisplay(lwScale > 0 ? 1 : 0);
        device->setUserGiContext(ctx.get());

        bool anyPage = false;
        for (int i = 0; i < int(layoutIds.size()); ++i) {
            const OdGsPageParams& page = pages[std::size_t(i)];
            // The last argument tells the reactor that this is the final page. When it declines,
            // finish() closes the document with the pages written so far.
            if (reactor && !reactor->beginPage(i, page, i + 1 == int(layoutIds.size()))) {
                device->finish();
                return exCancelled;
            }
            OdDbLayoutPtr layout = OdDbLayout::cast(layoutIds[std::size_t(i)].openObject());
            if (!layout)
                return exLayoutNotFound;
            device->eraseAllViews();
            const double wPt = page.getPaperWidth() * kPointsPerMm, hPt = page.getPaperHeight() * kPointsPerMm;
            // The device works in whole points, rounded up so that the page fits, while
            // setPageSize keeps the exact size: 210 x 297 mm is a 596 x 842 device with a page of
            // about 595.28 x 841.89. The size has to be set before the views are made, because
            // paper viewports work out their frames from it.
            device->onSize(OdGsDCRect(0, long(std::ceil(wPt)), 0, long(std::ceil(hPt))));
            device->setPageSize(wPt, hPt);
            OdGsLayoutHelperPtr helper =
                OdDbGsManager::setupLayoutViews(layout->getBlockTableRecordId(), device.get(), ctx.get());
            if (!helper)
                return exLayoutNotFound;
            // Must follow the setup, whose camera it may replace, and come before the update that
            // paints the page.
            placeView(helper.get(), layout.get(), page, (flags & PDFExportParams::kZoomToExtentsMode) != 0);
            device->invalidate();
            device->update();
            // Tested after the update, and before the reactor hears that the page has ended.
            if (!device->isWriting())
                return exCannotOpenOutput;
            anyPage = true;
            if (reactor)
                reactor->endPage(i);
        }
        if (!anyPage)
            return exLayoutNotFound;
        // finish() completes the document, so a failure there means the export failed even though
        // each page was painted.
        return device->finish() ? exOk : exWriteError;
    } catch (const std::bad_alloc&) {
        return exWriteError;
    }
}

OdString OdPdfExport::exportErrorToString(unsigned code) const {
    switch (code) {
        case exOk:
            return L"No error";
        case exNullDatabase:
            return L"No database to export";
        case exNoOutput:
            return L"No output given";
        case exCannotOpenOutput:
            return L"Cannot open the output";
        case exLayoutNotFound:
            return L"Layout not found";
        case exInvalidPageParams:
            return L"Invalid paper size or margins";
        case exCancelled:
            return L"Export cancelled";
        case exWriteError:
            return L"The PDF could not be written";
    }
    // Reached by codes outside the list, as the switch has no default.
    return L"Unknown error";
}

OdPdfExportPtr OdPdfExportModule::create() {
    return OdPdfExportPtr(new OdPdfExport);
}

// The factory registered with the dynamic linker for the PDF export module; each call makes a new
// one.
OdRxModule* odPdfExportModuleEntry() {
    return new OdPdfExportModule;
}
