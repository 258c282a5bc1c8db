// Screen and world coordinates of a kit view, and panning by pixels.
#include <gtest/gtest.h>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/KitViewHelpers.h"

namespace {

struct TCanvas {
    TCanvas() {
        db = odDbCreateDatabase(true);
        context = OdGiContextForDbDatabase::createObject();
        context->setDatabase(db.get());
        device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, 200, 0, 100));
        helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
        view = GetActiveGsView(helper.get());
        if (view) {
            view->zoomExtents(OdGePoint3d(0, 0, 0), OdGePoint3d(100, 50, 0));
        }
    }
    OdDbDatabasePtr db;
    OdGiContextForDbDatabasePtr context;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    OdGsView* view = nullptr;
};

TEST(KitView, ActiveViewOfHelperOrDevice) {
    TCanvas canvas;
    ASSERT_NE(canvas.view, nullptr);
    EXPECT_EQ(GetActiveGsView(canvas.device.get()), canvas.device->viewAt(0));
    EXPECT_EQ(GetActiveGsView(canvas.db.get()), nullptr);
}

TEST(KitView, DeviceAndWorldPointsRoundTrip) {
    TCanvas canvas;
    ASSERT_NE(canvas.view, nullptr);
    for (const OdGePoint3d world : {OdGePoint3d(0, 0, 0), OdGePoint3d(50, 25, 0), OdGePoint3d(100, 50, 0)}) {
        const OdGePoint3d screen = WorldToDevice(canvas.view, world);
        EXPECT_GE(screen.x, -1);
        EXPECT_LE(screen.x, 201);
        const OdGePoint3d back = DeviceToWorld(canvas.view, OdGePoint3d(screen.x, screen.y, 0));
        EXPECT_NEAR(back.x, world.x, 1e-6);
        EXPECT_NEAR(back.y, world.y, 1e-6);
        EXPECT_NEAR(back.z, 0, 1e-6);
    }
    // Higher world y is higher on the screen: smaller device y.
    EXPECT_LT(WorldToDevice(canvas.view, OdGePoint3d(50, 50, 0)).y,
              WorldToDevice(canvas.view, OdGePoint3d(50, 0, 0)).y);
}

TEST(KitView, PanMovesTheDrawingWithTheMouse) {
    TCanvas canvas;
    ASSERT_NE(canvas.view, nullptr);
    const OdGePoint3d world(30, 20, 0);
    const OdGePoint3d before = WorldToDevice(canvas.view, world);
    PanViewByPixels(canvas.view, 15, -7);
    const OdGePoint3d after = WorldToDevice(canvas.view, world);
    EXPECT_NEAR(after.x - before.x, 15, 1e-6);
    EXPECT_NEAR(after.y - before.y, -7, 1e-6);
}

TEST(KitView, MillimetresOnScreenInDrawingUnits) {
    TCanvas canvas;
    ASSERT_NE(canvas.view, nullptr);
    const double ppu = canvas.view->pixelsPerUnit();
    ASSERT_GT(ppu, 0);
    EXPECT_NEAR(MillimetersToDrawingUnits(canvas.view, 25.4), 1 / ppu, 1e-12);
    EXPECT_EQ(MillimetersToDrawingUnits(nullptr, 25.4), 0);
}

}  // namespace
