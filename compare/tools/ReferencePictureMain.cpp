// The kit's plain picture of a drawing for the compare mode's tests, in the drawing's own colours on
// black, written as PNG: the active layout at its extents as the program's offline renderings make it,
// or, given a plan view (centre and field size in drawing units), the kit's bitmap device at that view.
//   compare_reference_picture <drawing> <width> <height> <out.png> [<cx> <cy> <field width> <field height>]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/StringHelpers.h"
#include "kit/db/CmColor.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "platform/gdi/ImageCodec.h"

namespace {

std::shared_ptr<CQZImageData> RenderPlanView(OdDbDatabase* db, int width, int height, double cx, double cy,
                                             double fieldWidth, double fieldHeight) {
    if (!db) {
        return nullptr;
    }
    OdGsDevicePtr device = CQZDbHostAppServices::cast(db->appServices())
                               ->gsBitmapDevice(nullptr, db,
                                                CQZDbHostAppServices::kBitmapDeviceForScreen |
                                                    CQZDbHostAppServices::kBitmapDeviceOffscreen);
    if (!device) {
        return nullptr;
    }
    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db);
    device->onSize(OdGsDCRect(0, width, height, 0));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
    context->setPaletteBackground(0);
    device->setBackgroundColor(0);
    device->setLogicalPalette(odcmAcadPalette(0), 256);
    odGsSetProperty(device.get(), L"BitPerPixel", OdVariant(std::int32_t{24}));
    if (!helper || !helper->activeView()) {
        return nullptr;
    }
    helper->activeView()->setView(OdGePoint3d(cx, cy, 1), OdGePoint3d(cx, cy, 0), OdGeVector3d(0, 1, 0), fieldWidth,
                                  fieldHeight);
    device->update();
    OdRxObjectPtr raster = device->properties()->getAt(L"RasterImage");
    if (!raster) {
        return nullptr;
    }
    auto image = std::make_shared<CQZImageData>();
    AssignImageData(*image, OdGiRasterImagePtr(dynamic_cast<OdGiRasterImage*>(
                                OdRxVariantValue(raster)->getRxObjectPtr().get())),
                    1);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 9) {
        std::fprintf(stderr, "usage: compare_reference_picture <drawing> <width> <height> <out.png> "
                             "[<cx> <cy> <field width> <field height>]\n");
        return 64;
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CCadFontMge::GetInstance().Init();
    CQZDbHostAppServices::rxInit();
    CQZGiContextForDbDatabase::rxInit();
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    // The drawing keeps a plain pointer to its services: they live as long as it does.
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->ReadOrRecoverFile(OdString(Utf8ToWide(argv[1]).c_str()));
    std::shared_ptr<CQZImageData> image =
        argc == 9 ? RenderPlanView(db.get(), width, height, std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]),
                                   std::atof(argv[8]))
                  : RenderDatabaseToImage(db.get(), width, height);
    if (!image) {
        std::fprintf(stderr, "no picture of %s\n", argv[1]);
        return 1;
    }
    const int bytes = image->Kind() == CQZImageData::kBgr24 ? 3 : 4;
    std::vector<std::uint32_t> pixels(std::size_t(image->Width()) * image->Height());
    for (int y = 0; y < image->Height(); ++y) {
        for (int x = 0; x < image->Width(); ++x) {
            const std::uint8_t* p = image->Row(y) + std::size_t(x) * bytes;
            pixels[std::size_t(y) * image->Width() + x] =
                0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }
    std::vector<std::uint8_t> png;
    if (!np::gdi::EncodePng(pixels.data(), image->Width(), image->Height(), image->Width(), false, png)) {
        return 1;
    }
    std::ofstream(argv[4], std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return 0;
}
