// The kit's plain picture of a drawing for the compare mode's tests, in the drawing's own colours on
// black, written as PNG: the active layout at its extents as the program's offline renderings make it,
// or, given a plan view (centre and field size in drawing units), the kit's bitmap device at that view.
//   compare_reference_picture <drawing> <width> <height> <out.png> [<cx> <cy> <field width> <field height>]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/StringHelpers.h"
#include "compare/PictureFile.h"
#include "kit/db/CmColor.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"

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
    helper->activeView()->setView(OdGePoint3d(cx, cy, 1), OdGePoint3d(cx, cy, 0), OdGeVector3d(0, 1, 0),
                                  fieldWidth, fieldHeight);
    device->update();
    OdRxObjectPtr raster = device->properties()->getAt(L"RasterImage");
    if (!raster) {
        return nullptr;
    }
    auto image = std::make_shared<CQZImageData>();
    AssignImageData(
        *image,
        OdGiRasterImagePtr(dynamic_cast<OdGiRasterImage*>(OdRxVariantValue(raster)->getRxObjectPtr().get())),
        1);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 9) {
        std::fprintf(stderr,
                     "usage: compare_reference_picture <drawing> <width> <height> <out.png> "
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
        argc == 9 ? RenderPlanView(db.get(), width, height, std::atof(argv[5]), std::atof(argv[6]),
                                   std::atof(argv[7]), std::atof(argv[8]))
                  : RenderDatabaseToImage(db.get(), width, height);
    if (!image) {
        std::fprintf(stderr, "no picture of %s\n", argv[1]);
        return 1;
    }
    if (!WriteImageDataPng(*image, argv[4])) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
