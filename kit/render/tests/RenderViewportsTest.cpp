// Tiled viewports of model space: a view for each "*Active" record in its part of the device, the
// first one current; views written back to their records survive a save and a reopen, for the tiles
// and for a layout's paper alike.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "kit/db/DbLayout.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderTestDb.h"
#include "platform/core/Process.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace kgfx_test;

namespace {

// Two tiles side by side: the left one shows the red line at x 0..100, the right one the green line
// at x 1000..1100; the left one is current.
OdDbDatabasePtr twoTiles() {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr red = makeLine(0, 50, 100, 50);
    red->setColorIndex(1);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(red.get());
    OdDbLinePtr green = makeLine(1000, 50, 1100, 50);
    green->setColorIndex(3);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(green.get());
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject(OdDb::kForWrite));
    // The default "*Active" record becomes the left tile; a second one is loaded beside it as a
    // drawing file brings it.
    OdDbViewportTableRecordPtr left = OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    if (!left) {
        left = OdDbViewportTableRecord::createObject();
        left->setName(L"*Active");
        table->add(left.get());
    }
    OdDbViewportTableRecordPtr right = OdDbViewportTableRecord::createObject();
    right->setName(L"*Active");
    OdDbObjectId rightId = db->addOdDbObject(right.get(), table->objectId());
    table->addLoadedRecord(rightId);
    struct Tile {
        OdDbViewportTableRecord* rec;
        double lo, hi, cx;
    };
    for (Tile t : {Tile{left.get(), 0, 0.5, 50}, Tile{right.get(), 0.5, 1, 1050}}) {
        t.rec->setFieldPoint(OdDbViewportTableRecord::kLowerLeft, OdGePoint3d(t.lo, 0, 0));
        t.rec->setFieldPoint(OdDbViewportTableRecord::kUpperRight, OdGePoint3d(t.hi, 1, 0));
        t.rec->setCenterPoint(OdGePoint2d(t.cx, 50));
        t.rec->setHeight(200);
        t.rec->setWidth(200);
    }
    return db;
}

struct Shown {
    OdGiContextForDbDatabasePtr ctx;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    Shown(OdDbDatabase* db, const OdDbObjectId& block) {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, 400, 0, 200));
        helper = OdDbGsManager::setupLayoutViews(block, device.get(), ctx.get());
        device->update();
    }
    std::uint32_t pixel(int x, int y) const {
        cairo_surface_t* s = device->surface();
        cairo_surface_flush(s);
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
    }
    // Colours met along the row through the lines' height in the device columns [x0, x1).
    std::set<std::uint32_t> colours(int x0, int x1) const {
        std::set<std::uint32_t> out;
        OdGePoint3d p(0, 50, 0);
        p.transformBy(helper->activeView()->worldToDeviceMatrix());
        for (int x = x0; x < x1; ++x)
            if (std::uint32_t c = pixel(x, int(p.y)))
                out.insert(c);
        return out;
    }
};

OdDbDatabasePtr saveAndReopen(OdDbDatabase* db, const char* name, OdDb::SaveType type) {
    const fs::path dir = np::test::ScratchFolder("kgfx_vp_");
    fs::path file = dir / name;
    EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(file.string()), type, OdDb::vAC32));
    OdDbDatabasePtr again = odDbCreateDatabase(false);
    EXPECT_EQ(eOk, again->readFile(OdString::fromUtf8(file.string())));
    return again;
}

TEST(RenderViewports, TwoTiledViewportsPaintBothAndKeepTheirViewsAfterSaveAndReopen) {
    odKitInitialize();
    OdDbDatabasePtr db = twoTiles();
    Shown shown(db.get(), db->getModelSpaceId());
    ASSERT_EQ(2, shown.helper->numViews());
    EXPECT_EQ(std::set<std::uint32_t>{0xFF0000u}, shown.colours(0, 200)) << "the left tile shows the red line";
    EXPECT_EQ(std::set<std::uint32_t>{0x00FF00u}, shown.colours(200, 400)) << "the right tile shows the green line";
    // The tiles share one cache: closing one keeps the other's picture without regenerating it.
    {
        Shown other(db.get(), db->getModelSpaceId());
        unsigned long regens = other.helper->gsModel()->regenerations();
        OdGsViewPtr gone(other.helper->viewAt(1));
        other.device->eraseView(gone.get());
        gone = OdGsViewPtr();
        other.device->update();
        EXPECT_EQ(regens, other.helper->gsModel()->regenerations());
        EXPECT_EQ(std::set<std::uint32_t>{0xFF0000u}, other.colours(0, 200));
    }
    // The hand moves the right tile's view; it is written back and the drawing saved.
    OdGsView* right = shown.helper->viewAt(1);
    right->dolly(30, 10, 0);
    right->zoom(1.5);
    OdGePoint3d target = right->target();
    double height = right->fieldHeight(), width = right->fieldWidth();
    EXPECT_EQ(1, shown.helper->writeViewsToDatabase()) << "only the moved tile changed";
    EXPECT_EQ(0, shown.helper->writeViewsToDatabase());
    for (auto [name, type] : {std::pair{"tiles.dxf", OdDb::kDxf}, std::pair{"tiles.dwg", OdDb::kDwg}}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr again = saveAndReopen(db.get(), name, type);
        Shown reopened(again.get(), again->getModelSpaceId());
        ASSERT_EQ(2, reopened.helper->numViews());
        OdGsView* v = reopened.helper->viewAt(1);
        EXPECT_NEAR(target.x, v->target().x, 1e-6);
        EXPECT_NEAR(target.y, v->target().y, 1e-6);
        EXPECT_NEAR(height, v->fieldHeight(), 1e-6);
        EXPECT_NEAR(width, v->fieldWidth(), 1e-6);
        EXPECT_NEAR(50, reopened.helper->viewAt(0)->target().x, 1e-6) << "the current tile stays first";
        OdGePoint2d lo, hi;
        v->getViewport(lo, hi);
        EXPECT_NEAR(0.5, lo.x, 1e-9);
    }
}

// The record keeps the view's width in drawing units (as DWG stores it and the DXF reader makes it
// from the aspect ratio): a wide, flat view shows a 100-unit line across the whole device, not as a
// short dash in a field a hundred times too wide.
TEST(RenderViewports, ATileRecordsWidthIsTheViewsWidthInDrawingUnits) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr red = makeLine(0, 50, 100, 50);
    red->setColorIndex(1);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(red.get());
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    OdDbViewportTableRecordPtr active =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    ASSERT_TRUE(active);
    active->setCenterPoint(OdGePoint2d(50, 50));
    active->setHeight(50);
    active->setWidth(100);
    for (auto [name, type] : {std::pair{"", OdDb::kDwg}, std::pair{"wide.dxf", OdDb::kDxf}, std::pair{"wide.dwg", OdDb::kDwg}}) {
        SCOPED_TRACE(*name ? name : "in memory");
        OdDbDatabasePtr shownDb = *name ? saveAndReopen(db.get(), name, type) : db;
        Shown shown(shownDb.get(), shownDb->getModelSpaceId());
        OdGsView* v = shown.helper->activeView();
        EXPECT_NEAR(100, v->fieldWidth(), 1e-6);
        EXPECT_NEAR(50, v->fieldHeight(), 1e-6);
        std::set<std::uint32_t> ends = shown.colours(2, 6);
        ends.merge(shown.colours(394, 398));
        EXPECT_EQ(std::set<std::uint32_t>{0xFF0000u}, ends) << "the line reaches both edges of the device";
        EXPECT_EQ(0, shown.helper->writeViewsToDatabase()) << "an unmoved view writes nothing back";
    }
}

TEST(RenderViewports, APictureOfTheDrawingShowsTheCurrentTileAlone) {
    OdDbDatabasePtr db = twoTiles();
    OdGiRasterImagePtr img = odRenderDatabaseToImage(db.get(), 200, 100);
    ASSERT_FALSE(img.isNull());
    int red = 0, green = 0;
    for (std::uint32_t y = 0; y < img->pixelHeight(); ++y)
        for (std::uint32_t x = 0; x < img->pixelWidth(); ++x) {
            const std::uint8_t* px = img->scanLines() + y * img->scanLineSize() + x * 4;
            red += px[2] > 200 && px[1] < 50;
            green += px[1] > 200 && px[2] < 50;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0) << "zoomed to the extents of the whole drawing over the whole picture";
}

TEST(RenderViewports, ThePaperViewIsWrittenToTheLayoutsOwnViewport) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr paper = openBlock(db->getPaperSpaceId());
    OdDbViewportPtr overall = OdDbViewport::createObject();
    overall->setDatabaseDefaults(db.get());
    overall->setCenterPoint(OdGePoint3d(150, 100, 0));
    overall->setWidth(300);
    overall->setHeight(200);
    overall->setViewCenter(OdGePoint2d(150, 100));
    overall->setViewHeight(200);
    OdDbObjectId overallId = paper->appendOdDbEntity(overall.get());
    paper->appendOdDbEntity(makeLine(0, 0, 300, 200).get());
    paper = OdDbBlockTableRecordPtr();
    overall = OdDbViewportPtr();
    Shown shown(db.get(), db->getPaperSpaceId());
    OdGsClientViewInfo info;
    shown.helper->activeView()->clientViewInfo(info);
    EXPECT_EQ(overallId, info.viewportObjectId);
    shown.helper->activeView()->dolly(20, -5, 0);
    shown.helper->activeView()->zoom(2);
    OdGePoint3d target = shown.helper->activeView()->target();
    EXPECT_EQ(1, shown.helper->writeViewsToDatabase());
    OdDbDatabasePtr again = saveAndReopen(db.get(), "paper.dxf", OdDb::kDxf);
    Shown reopened(again.get(), again->getPaperSpaceId());
    EXPECT_NEAR(target.x, reopened.helper->activeView()->target().x, 1e-6);
    EXPECT_NEAR(target.y, reopened.helper->activeView()->target().y, 1e-6);
    EXPECT_NEAR(100, reopened.helper->activeView()->fieldHeight(), 1e-6);
}

}  // namespace

namespace {

// A drawing of a red model line along y 0 from x -halfLength to halfLength, and a paper of 200 by 100
// with its own viewport.
OdDbDatabasePtr redLineOnPaper(double halfLength) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr l = makeLine(-halfLength, 0, halfLength, 0);
    l->setColorIndex(1);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
    addPaperViewport(db.get(), OdGePoint3d(100, 50, 0), 200, 100, OdGePoint2d(100, 50), 100);
    return db;
}

TEST(RenderViewports, EachPaperViewportHasAViewWhoseCameraShowsOnThePaper) {
    OdDbDatabasePtr db = redLineOnPaper(50);
    OdDbObjectId window = addPaperViewport(db.get(), OdGePoint3d(150, 50, 0), 60, 60, OdGePoint2d(0, 0), 300);
    Shown shown(db.get(), db->getPaperSpaceId());
    auto* layout = dynamic_cast<OdGsPaperLayoutHelper*>(shown.helper.get());
    ASSERT_NE(nullptr, layout);
    ASSERT_EQ(1, layout->numViewportViews());
    OdGsView* inside = layout->viewportView(0);
    OdGsClientViewInfo info;
    inside->clientViewInfo(info);
    EXPECT_EQ(window, info.viewportObjectId);
    // Its part of the device is the viewport's frame as the overall view shows it.
    OdGePoint3d corner(120, 20, 0);
    corner.transformBy(layout->overallView()->worldToDeviceMatrix());
    OdGsDCRect r = inside->screenRect();
    EXPECT_NEAR(corner.x, double(r.m_min.x), 1.0);
    EXPECT_NEAR(corner.y, double(r.m_max.y), 1.0);
    EXPECT_EQ(inside, layout->viewportViewAt(OdGsDCPoint(long(corner.x) + 5, long(corner.y) - 5)));
    EXPECT_EQ(nullptr, layout->viewportViewAt(OdGsDCPoint(2, 2)));
    // Model (40, 0) at the viewport's scale of 0.2 lands at paper (158, 50); zoomed in twice, at (166, 50).
    auto redAt = [&](double x, double y) {
        OdGePoint3d p(x, y, 0);
        p.transformBy(layout->overallView()->worldToDeviceMatrix());
        return shown.pixel(int(p.x), int(p.y)) == 0xFF0000u;
    };
    EXPECT_TRUE(redAt(158, 50));
    inside->zoom(2);
    EXPECT_EQ(1, shown.helper->writeViewsToDatabase());
    EXPECT_NEAR(150, OdDbViewport::cast(window.openObject())->viewHeight(), 1e-9);
    shown.device->update();
    EXPECT_TRUE(redAt(166, 50)) << "the paper shows the viewport's new camera";
    EXPECT_FALSE(redAt(179.5, 50)) << "the viewport's frame still clips the model";
}

// A viewport clipped by an entity of the paper (a triangle here) shows the model inside that entity
// only, and not its own rectangle: the entity is the frame the paper draws.
TEST(RenderViewports, AViewportClippedByAnEntityShowsTheModelInsideItOnly) {
    OdDbDatabasePtr db = redLineOnPaper(1000);
    // The window: paper 50..150 by 20..80 showing model -50..50 by -30..30 (model y 0 at paper y 50).
    OdDbObjectId window = addPaperViewport(db.get(), OdGePoint3d(100, 50, 0), 100, 60, OdGePoint2d(0, 0), 60);
    OdDbPolylinePtr triangle = OdDbPolyline::createObject();
    triangle->setDatabaseDefaults(db.get());
    triangle->addVertexAt(0, OdGePoint2d(50, 20));
    triangle->addVertexAt(1, OdGePoint2d(150, 20));
    triangle->addVertexAt(2, OdGePoint2d(100, 80));
    triangle->setClosed(true);
    triangle->setColorIndex(3);
    OdDbObjectId clipId = openBlock(db->getPaperSpaceId())->appendOdDbEntity(triangle.get());
    {
        OdDbViewportPtr vp = OdDbViewport::cast(window.openObject(OdDb::kForWrite));
        ASSERT_TRUE(vp);
        vp->setFieldInt(OdDbViewport::kStatus, vp->status() | OdDbViewport::kNonRectClip);
        vp->setNonRectClipEntityId(clipId);
    }
    Shown shown(db.get(), db->getPaperSpaceId());
    auto* layout = dynamic_cast<OdGsPaperLayoutHelper*>(shown.helper.get());
    ASSERT_NE(nullptr, layout);
    // The colours within two pixels up or down of a point of the paper (a one-pixel line falls on
    // either side of a row).
    auto coloursNear = [&](double x, double y) {
        OdGePoint3d p(x, y, 0);
        p.transformBy(layout->overallView()->worldToDeviceMatrix());
        std::set<std::uint32_t> out;
        for (int dy = -2; dy <= 2; ++dy)
            out.insert(shown.pixel(int(p.x), int(p.y) + dy));
        return out;
    };
    // At paper y 50 the triangle runs from x 75 to 125.
    EXPECT_TRUE(coloursNear(100, 50).count(0xFF0000u)) << "the model inside the triangle";
    EXPECT_TRUE(coloursNear(85, 50).count(0xFF0000u));
    EXPECT_FALSE(coloursNear(60, 50).count(0xFF0000u)) << "the model in the rectangle, outside the triangle";
    EXPECT_FALSE(coloursNear(140, 50).count(0xFF0000u));
    EXPECT_EQ(std::set<std::uint32_t>{0u}, coloursNear(60, 80)) << "the rectangle's frame is not drawn";
}

}  // namespace

// A saved view that shows none of the drawing opens on the drawing, not on an empty screen; a view
// that shows some of it is kept as it was saved, however little it shows.
TEST(RenderViewports, ASavedViewOffTheDrawingOpensOnTheDrawing) {
    odKitInitialize();
    const double far = 1e6;
    struct Case {
        const char* name;
        OdGePoint2d centre;
        double height;
        double twist;
        bool savedExtents;
        bool kept;
    } cases[] = {
        {"far away, saved extents", {0, 0}, 10, 0, true, false},
        {"far away, no saved extents", {0, 0}, 10, 0, false, false},
        {"on one end of the line", {far, far}, 10, 0, true, true},
        {"on the line, no saved extents", {far + 50, far}, 4, 0, false, true},
        // Turned by 45 degrees its field's bounding box touches the line's end, the field itself does not.
        {"turned beside the line's end", {far - 6, far - 6}, 10, std::atan(1.0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(makeLine(far, far, far + 100, far).get());
        if (c.savedExtents) {
            db->setEXTMIN(OdGePoint3d(far, far, 0));
            db->setEXTMAX(OdGePoint3d(far + 100, far, 0));
        } else {
            db->setEXTMIN(OdGePoint3d(1e20, 1e20, 1e20));
            db->setEXTMAX(OdGePoint3d(-1e20, -1e20, -1e20));
        }
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
        OdDbViewportTableRecordPtr active =
            OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
        ASSERT_TRUE(active);
        active->setCenterPoint(c.centre);
        active->setHeight(c.height);
        active->setWidth(c.height);
        active->setViewTwist(c.twist);
        Shown shown(db.get(), db->getModelSpaceId());
        OdGsView* v = shown.helper->activeView();
        if (c.kept) {
            EXPECT_NEAR(c.centre.x, v->target().x, 1e-6);
            EXPECT_NEAR(c.height, v->fieldHeight(), 1e-6);
        } else {
            for (double x : {far, far + 100}) {
                OdGePoint3d end(x, far, 0);
                end.transformBy(v->worldToDeviceMatrix());
                EXPECT_TRUE(end.x >= 0 && end.x <= 400 && end.y >= 0 && end.y <= 200)
                    << "the line's end at " << x << " is on the device: " << end.x << ", " << end.y;
            }
        }
    }
}
