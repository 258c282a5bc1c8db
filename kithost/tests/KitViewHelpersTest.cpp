// Screen and world coordinates of a kit view, and panning by pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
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

// Display coordinates of a viewport entity agree with the way the viewport maps model space to
// paper: the same view plane, twist and centre, whatever the view direction.
TEST(KitView, DisplayCoordinatesOfAViewportFollowItsView) {
    struct TCase {
        OdGeVector3d direction;
        double twist;
    };
    const TCase cases[] = {
        {OdGeVector3d(0, 0, 1), 0},        {OdGeVector3d(0, 0, 1), 0.5},  {OdGeVector3d(1, 1, 1), 0},
        {OdGeVector3d(-1, 0.2, 0.7), 1.2}, {OdGeVector3d(1, 0, 0), -0.3}, {OdGeVector3d(0, 0, -1), 2.0},
    };
    for (const TCase& c : cases) {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setCenterPoint(OdGePoint3d(200, 150, 0));
        vp->setViewTarget(OdGePoint3d(10, -4, 3));
        vp->setViewDirection(c.direction);
        vp->setTwistAngle(c.twist);
        vp->setViewCenter(OdGePoint2d(7, -2));
        vp->setWidth(120);
        vp->setHeight(80);
        vp->setCustomScale(0.5);
        const OdAbstractViewPE* pe = OdAbstractViewPE::cast(vp.get());
        ASSERT_NE(pe, nullptr);
        const OdGeMatrix3d toPaper = vp->modelToPaper();
        for (const OdGePoint3d world :
             {OdGePoint3d(10, -4, 3), OdGePoint3d(25, 3, -1), OdGePoint3d(-40, 8, 12)}) {
            OdGePoint3d paper = world;
            paper.transformBy(toPaper);
            const OdGePoint3d dcs = WorldToDcs(pe, vp.get(), world);
            // Measured from the target on the twisted view plane, then shifted by the view centre;
            // paper measures from the view centre instead, scaled about the viewport's middle.
            EXPECT_NEAR(dcs.x - 7, (paper.x - 200) / 0.5 + 7, 1e-9);
            EXPECT_NEAR(dcs.y + 2, (paper.y - 150) / 0.5 - 2, 1e-9);
            EXPECT_EQ(dcs.z, 0);
        }
    }
    EXPECT_EQ(OdAbstractViewPE::cast(OdDbLine::createObject().get()), nullptr);
    EXPECT_EQ(WorldToDcs(nullptr, nullptr, OdGePoint3d(1, 2, 3)), OdGePoint3d::kOrigin);
}

// A model view's display coordinates come from the viewport record it shows: target, twist and centre.
TEST(KitView, ViewDisplayCoordinatesComeFromItsViewportRecord) {
    TCanvas canvas;
    ASSERT_NE(canvas.view, nullptr);
    OdGsClientViewInfo info;
    canvas.view->clientViewInfo(info);
    OdDbViewportTableRecordPtr record =
        OdDbViewportTableRecord::cast(info.viewportObjectId.openObject(OdDb::kForWrite));
    ASSERT_TRUE(record);
    record->setTarget(OdGePoint3d(10, 0, 0));
    record->setViewDirection(OdGeVector3d(0, 0, 1));
    record->setCenterPoint(OdGePoint2d(5, 5));
    record->setViewTwist(0);
    record.release();
    EXPECT_TRUE(WorldToViewDcs(canvas.view, OdGePoint3d(12, 3, 9)).isEqualTo(OdGePoint3d(7, 8, 0)));

    record = OdDbViewportTableRecord::cast(info.viewportObjectId.openObject(OdDb::kForWrite));
    record->setViewTwist(std::acos(-1.0) / 2);
    record.release();
    // Turned a quarter to the left: world +y is the screen's +x, world +x its -y.
    EXPECT_TRUE(WorldToViewDcs(canvas.view, OdGePoint3d(12, 3, 0)).isEqualTo(OdGePoint3d(8, 3, 0)));
    EXPECT_EQ(WorldToViewDcs(nullptr, OdGePoint3d(12, 3, 0)), OdGePoint3d::kOrigin);
}

}  // namespace
