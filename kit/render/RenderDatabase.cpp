#include "kit/render/RenderDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"

OdGsLayoutHelperPtr odRenderSetupDevice(OdDbDatabase* db, OdGsDevice* device, long w, long h,
                                        const OdRenderOptions& o) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    ctx->setPaletteBackground(o.background);
    ctx->setLineWeightDisplay(o.lineWeights);
    ctx->setPlotGeneration(o.plotGeneration);
    ctx->setBlockInstancing(o.blockInstancing);
    device->setBackgroundColor(o.background);
    device->setLogicalPalette(odcmAcadPalette(o.background), 256);
    odGsSetProperty(device, L"AntiAliasing", o.antiAliasing);
    // A picture for a file is the one thing its caller waits for: every processor draws it (a view's
    // device keeps half of them for the rest of the program).
    odGsSetProperty(device, L"MaxRegenThreads", OdVariant(std::int16_t(std::min(odGsProcessorCount(), 64u))));
    device->onSize(OdGsDCRect(0, w, 0, h));
    OdGsLayoutHelperPtr helper = o.block.isNull()
                                     ? OdDbGsManager::setupActiveLayoutViews(device, ctx.get())
                                     : OdDbGsManager::setupLayoutViews(o.block, device, ctx.get());
    if (helper && helper->activeView()) {
        // A picture of the whole drawing: the current view alone over the whole device.
        while (device->numViews() > 1)
            device->eraseView(device->viewAt(device->numViews() - 1));
        helper->activeView()->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
        odGsZoomExtents(helper->activeView(), o.zoomFactor);
    }
    return helper;
}

namespace {

// Drawing a large drawing can run out of memory after the load succeeded: that is the kit's
// out-of-memory error for the caller, not an exception out of the kit.
template <class TDraw>
OdResult drawWithin(TDraw&& draw) {
    try {
        return draw();
    } catch (const std::bad_alloc&) {
        return eOutOfMemory;
    }
}

}  // namespace

OdGiRasterImagePtr odRenderDatabaseToImage(OdDbDatabase* db, int width, int height,
                                           const OdRenderOptions& options) {
    if (!db || width <= 0 || height <= 0)
        return OdGiRasterImagePtr();
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    odGsSetProperty(device.get(), L"DrawnOnce", true);
    OdGsLayoutHelperPtr helper = odRenderSetupDevice(db, device.get(), width, height, options);
    if (!helper)
        return OdGiRasterImagePtr();
    device->update();
    return device->rasterImage();
}

OdResult odRenderDatabaseToPng(OdDbDatabase* db, const std::string& path, int width, int height,
                               const OdRenderOptions& options) {
    if (!db || width <= 0 || height <= 0)
        return eInvalidInput;
    return drawWithin([&] {
        OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
        odGsSetProperty(device.get(), L"DrawnOnce", true);
        if (!odRenderSetupDevice(db, device.get(), width, height, options))
            return eNotApplicable;
        device->update();
        return device->writePng(path) ? eOk : eFileWriteError;
    });
}

OdResult odRenderDatabaseToPdf(OdDbDatabase* db, const std::string& path, double widthPt, double heightPt,
                               const OdRenderOptions& options) {
    if (!db || !(widthPt >= 1) || !(heightPt >= 1))
        return eInvalidInput;
    return drawWithin([&] {
        OdGsPdfDevicePtr device = OdGsPdfDevice::createObject();
        odGsSetProperty(device.get(), L"Output", OdString::fromUtf8(path));
        if (!odRenderSetupDevice(db, device.get(), long(widthPt), long(heightPt), options))
            return eNotApplicable;
        device->update();
        return device->finish() ? eOk : eFileWriteError;
    });
}

OdResult odRenderDatabaseToSvg(OdDbDatabase* db, const std::string& path, double widthPt, double heightPt,
                               const OdRenderOptions& options) {
    if (!db || !(widthPt >= 1) || !(heightPt >= 1))
        return eInvalidInput;
    return drawWithin([&] {
        OdGsSvgDevicePtr device = OdGsSvgDevice::createObject();
        odGsSetProperty(device.get(), L"Output", OdString::fromUtf8(path));
        std::filesystem::path p(path);
        odGsSetProperty(device.get(), L"ImageBase", OdString::fromUtf8(p.parent_path().string()));
        if (!odRenderSetupDevice(db, device.get(), long(widthPt), long(heightPt), options))
            return eNotApplicable;
        device->update();
        return device->lastFileWritten() ? eOk : eFileWriteError;
    });
}

void odRenderEndProcess(int status) {
    // What could not be handed over to standard output or error is a failure of the process.
    if (std::fflush(nullptr) != 0 && status == 0)
        status = 1;
    std::_Exit(status);
}
