/*
 * Copies kit rasters into the program's image buffer and draws databases off screen. Both render
 * functions take the same road: a bitmap device gets its views from the active layout, is sized,
 * coloured and zoomed to the extents, then updated, after which its RasterImage property holds the
 * picture. RenderDatabaseToImage hands that raster to AssignImageData, which sends unfamiliar
 * pixel formats through ConvertToBgra32 first; InitMultiThreadRender only checks that there is
 * one. Kit errors in the two render functions end as a debug log line and an empty result, while
 * AssignImageData lets them pass to its caller.
 */
#include "kithost/RenderToImage.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"

namespace {

using Format = OdGiRasterImage::PixelFormatInfo;

// Offsets count from the lowest bit, so on a little-endian machine the bytes lie blue, green, red,
// alpha. The scanline must hold the whole row: 10 pixels need at least 40 bytes, and padding
// beyond that is accepted.
bool IsBgra32(const Format& f, std::uint32_t width, std::uint32_t scanline) {
    return f.bitsPerPixel == 32 && f.redOffset == 16 && f.greenOffset == 8 && f.blueOffset == 0 &&
           f.alphaOffset == 24 && f.numRedBits == 8 && f.numGreenBits == 8 && f.numBlueBits == 8 &&
           f.numAlphaBits == 8 && scanline >= 4 * width;
}

// Alpha is not looked at, since three 8-bit channels already fill the 24 bits. A row of 5 pixels
// needs 15 bytes, and one padded to 16 passes too.
bool IsBgr24(const Format& f, std::uint32_t width, std::uint32_t scanline) {
    return f.bitsPerPixel == 24 && f.redOffset == 16 && f.greenOffset == 8 && f.blueOffset == 0 &&
           f.numRedBits == 8 && f.numGreenBits == 8 && f.numBlueBits == 8 && scanline >= 3 * width;
}

// One channel of a pixel as 8 bits; a channel without bits reads as full.
std::uint8_t Channel(std::uint64_t pixel, std::uint8_t offset, std::uint8_t bits) {
    // Makes formats without alpha opaque, and keeps a zero divisor out of the scaling below.
    if (bits == 0) {
        return 0xFF;
    }
    const std::uint64_t value = (pixel >> offset) & ((std::uint64_t{1} << bits) - 1);
    // Wide channels drop their low bits, narrow ones are stretched to reach 255: 10-bit 1023
    // becomes 1023 >> 2 = 255, 5-bit 16 becomes 16 * 255 / 31 = 131.
    return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1));
}

// The raster in 32-bit blue-green-red-alpha with rows aligned to 4 bytes.
OdGiRasterImagePtr ConvertToBgra32(const OdGiRasterImage& raster) {
    const std::uint32_t w = raster.pixelWidth();
    const std::uint32_t h = raster.pixelHeight();
    const Format f = raster.pixelFormat();
    const std::uint32_t bytesPerPixel = (f.bitsPerPixel + 7) / 8;
    // The size is rounded up to whole bytes, so 15 bits take 2. More than 8 bytes would not fit
    // the 64-bit value a pixel is gathered in.
    if (bytesPerPixel == 0 || bytesPerPixel > 8) {
        throw OdError(eInvalidInput);
    }
    auto* out = new OdGiRasterImageBuffer(w, h, OdGiRasterImageBuffer::bgra32());
    // The smart pointer owns the buffer from here on, also when reading a row throws; out stays
    // only for access to the rows.
    OdGiRasterImagePtr result(out);
    std::vector<std::uint8_t> row(raster.scanLineSize());
    for (std::uint32_t y = 0; y < h; ++y) {
        raster.scanLines(row.data(), y, 1);
        std::uint8_t* dst = out->row(y);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint64_t pixel = 0;
            std::memcpy(&pixel, row.data() + std::size_t(x) * bytesPerPixel, bytesPerPixel);
            dst[4 * x + 0] = Channel(pixel, f.blueOffset, f.numBlueBits);
            dst[4 * x + 1] = Channel(pixel, f.greenOffset, f.numGreenBits);
            dst[4 * x + 2] = Channel(pixel, f.redOffset, f.numRedBits);
            dst[4 * x + 3] = Channel(pixel, f.alphaOffset, f.numAlphaBits);
        }
    }
    return result;
}

OdGiRasterImagePtr RasterProperty(OdGsDevice* device) {
    OdRxObjectPtr value = device->properties()->getAt(L"RasterImage");
    if (!value) {
        throw OdError(eNotThatKindOfClass);
    }
    OdRxVariantValue variant(value);
    // Null when the property holds something other than a raster; a missing property has already
    // thrown above.
    return OdGiRasterImagePtr(dynamic_cast<OdGiRasterImage*>(variant->getRxObjectPtr().get()));
}

}  // namespace

// A null raster leaves data untouched. The pointer is taken by value, so swapping in a converted
// raster does not change the caller's.
void AssignImageData(CQZImageData& data, OdGiRasterImagePtr raster, int rowOrder) {
    if (!raster) {
        return;
    }
    std::uint32_t width = raster->pixelWidth();
    std::uint32_t height = raster->pixelHeight();
    std::uint32_t scanline = raster->scanLineSize();
    const Format format = raster->pixelFormat();
    int kind = CQZImageData::kBgra32;
    if (IsBgr24(format, width, scanline)) {
        kind = CQZImageData::kBgr24;
    } else if (!IsBgra32(format, width, scanline)) {
        raster = ConvertToBgra32(*raster);
        scanline = raster->scanLineSize();
    }
    // The buffer takes the raster's own scanline size, padding included, which lets the block copy
    // below move all rows at once. After a conversion this has to be the new raster's size.
    data.Allocate(static_cast<int>(width), static_cast<int>(height), kind, scanline);
    if (rowOrder == 0) {
        for (std::uint32_t y = 0; y < height; ++y) {
            // With a height of 3, raster row 0 lands in row 2 and raster row 2 in row 0.
            raster->scanLines(data.Row(static_cast<int>(height - 1 - y)), y, 1);
        }
    } else if (const std::uint8_t* block = raster->scanLines()) {
        std::memcpy(data.Pixels(), block, std::size_t(scanline) * height);
    } else {
        // The raster offers no block of memory to copy from, so it writes its rows out itself.
        raster->scanLines(data.Pixels(), 0, height);
    }
}

std::shared_ptr<CQZImageData> RenderDatabaseToImage(OdDbDatabase* db, int width, int height) {
    try {
        if (!db) {
            return nullptr;
        }
        // A database that runs on other host services gets no device here, and the result is null.
        OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::cast(db->appServices());
        OdGsDevicePtr device;
        if (services) {
            device = services->gsBitmapDevice(
                nullptr, db,
                CQZDbHostAppServices::kBitmapDeviceForScreen | CQZDbHostAppServices::kBitmapDeviceOffscreen);
        }
        if (!device) {
            return nullptr;
        }
        OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
        context->setDatabase(db);
        // The output size comes first: the layout's views fit their saved view to the device's shape.
        device->onSize(OdGsDCRect(0, width, 0, height));
        OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
        context->setPaletteBackground(0);
        device->setBackgroundColor(0);
        device->setLogicalPalette(odcmAcadPalette(0), 256);
        // A picture of the whole drawing: the saved view of a drawing may show a far corner of it or
        // a speck in the middle, which makes a useless thumbnail.
        if (helper && helper->activeView()) {
            odGsZoomExtents(helper->activeView(), 1.02);
        }
        odGsSetProperty(device.get(), L"BitPerPixel", OdVariant(std::int32_t{24}));
        {
            // MakeEntitiesPreview takes the same lock, so the two never update their devices at
            // the same time.
            std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
            // A failed update does not end the job: the raster the device holds afterwards is
            // still copied and returned.
            try {
                device->update();
            } catch (const OdError& error) {
                LogDebug(L"Rendering err:%s", error.description().c_str());
            } catch (...) {
                LogDebug(L"Rendering err: Unknown exception is caught...");
            }
        }
        OdGiRasterImagePtr raster = RasterProperty(device.get());
        if (!raster) {
            return nullptr;
        }
        auto image = std::make_shared<CQZImageData>();
        AssignImageData(*image, raster, 1);
        return image;
    } catch (const OdError& error) {
        LogDebug(L"CreateThumnailImage error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"CreateThumnailImage error:Unknown");
    }
    return nullptr;
}

int InitMultiThreadRender(const std::wstring& moduleName) {
    try {
        OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
        OdDbDatabasePtr db = services->createDatabase(true, OdDb::kMetric);
        OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(moduleName), true);
        OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
        // A module that is not a graphics module gives an empty device, which the next check turns
        // into 0.
        OdGsDevicePtr device = gs ? gs->createBitmapDevice() : OdGsDevicePtr();
        if (!db || !context || !device) {
            return 0;
        }
        context->setDatabase(db.get());
        OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
        device->setLogicalPalette(odcmAcadPalette(0), 256);
        device->setBackgroundColor(0);
        context->setPaletteBackground(0);
        device->onSize(OdGsDCRect(0, 64, 64, 0));
        if (helper && helper->activeView()) {
            odGsZoomExtents(helper->activeView(), 1.02);
        }
        // Unlike in RenderDatabaseToImage, an error here goes to the outer handlers and the answer
        // is 0.
        device->update();
        return RasterProperty(device.get()) ? 1 : 0;
    } catch (const OdError& error) {
        LogDebug(L"InitODAMulThreadRender error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"InitODAMulThreadRender error:Unknown");
    }
    return 0;
}
