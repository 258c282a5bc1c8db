// Views on a bitmap device: zoom to extents, picking, highlighting, overlays and transient drawables,
// paper-space viewports, and the raster image property.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbLayout.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiDrawable.h"
#include "kit/render/GsModule.h"
#include "kit/render/tests/RenderTestDb.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"

using namespace kgfx_test;

namespace {

// Adds a line to model space and returns the id under which tests pick, highlight or edit it.
// Database defaults go in before the colour so that they cannot replace it. The block pointer is a
// temporary, released when the statement ends, so no test keeps model space open while it draws.
OdDbObjectId addLine(OdDbDatabase* db, double x0, double y0, double x1, double y1, std::int16_t aci = 1) {
    OdDbLinePtr l = makeLine(x0, y0, x1, y1);
    l->setDatabaseDefaults(db);
    l->setColorIndex(aci);
    return openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
}

TEST(RenderView, ZoomExtentsIgnoresAbsurdCoordinates) {
    // Coordinates like these come from damaged files; they must not shrink the drawing to a dot.
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    addLine(db.get(), 10, 20, 110, 70);
    // This line starts at the ordinary point (0, 0), yet the expected view is that of the first
    // line alone: 100 units wide, centred at ((10+110)/2, (20+70)/2) = (60, 45). So the whole
    // entity has to drop out of the extents, not just its far end.
    addLine(db.get(), 0, 0, 1e115, 3e21);
    Canvas canvas(db.get(), 400, 200);
    ASSERT_TRUE(odGsZoomExtents(canvas.view()));
    EXPECT_NEAR(100 * 1.02, canvas.view()->fieldWidth(), 1e-9);
    EXPECT_TRUE(canvas.view()->target().isEqualTo(OdGePoint3d(60, 45, 0)));
}

TEST(RenderView, ZoomExtentsLeavesTheKitsMargin) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    addLine(db.get(), 10, 20, 110, 70);
    // The device has the same 2:1 shape as the line's 100 x 50 box, so the factor 1.02 can be
    // checked on both axes. With another shape one of the two field sizes would have to grow
    // beyond it.
    Canvas canvas(db.get(), 400, 200);
    ASSERT_TRUE(odGsZoomExtents(canvas.view()));
    EXPECT_NEAR(100 * 1.02, canvas.view()->fieldWidth(), 1e-9);
    EXPECT_NEAR(50 * 1.02, canvas.view()->fieldHeight(), 1e-9);
    EXPECT_TRUE(canvas.view()->target().isEqualTo(OdGePoint3d(60, 45, 0)));
    // 400 px for 102 units across, 200 px for 51 down: the same scale, and the line's ends land inside
    // by the margin.
    OdGePoint3d a(10, 20, 0);
    a.transformBy(canvas.view()->worldToDeviceMatrix());
    // Of the 102 units across, 2 are margin, 1 on each side: 1 * 400 / 102 = 3.92 pixels. Down it
    // is 0.5 * 200 / 51 = 1.96 pixels, counted from the bottom edge because device y grows
    // downwards.
    EXPECT_NEAR(400 * 0.01 / 1.02, a.x, 1e-6);
    EXPECT_NEAR(200 - 200 * 0.01 / 1.02, a.y, 1e-6);
}

TEST(RenderView, EmptyDrawingHasNoExtentsToZoomTo) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    Canvas canvas(db.get());
    EXPECT_FALSE(odGsZoomExtents(canvas.view()));
}

TEST(RenderView, PickingByPointWindowAndCrossing) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId inside = addLine(db.get(), 20, 20, 40, 20);
    OdDbObjectId crossing = addLine(db.get(), 30, 30, 80, 30);
    OdDbObjectId far = addLine(db.get(), 80, 80, 90, 90);
    Canvas canvas(db.get());
    // Turns drawing units into the whole device pixels that select() takes, rounding to the
    // nearest one.
    auto dev = [&](double x, double y) {
        OdGePoint3d p(x, y, 0);
        p.transformBy(canvas.view()->worldToDeviceMatrix());
        return OdGsDCPoint(long(std::lround(p.x)), long(std::lround(p.y)));
    };
    // A point two pixels (one unit) off the first line, with a 3-pixel aperture.
    OdGsDCPoint at = dev(30, 21);
    OdDbObjectIdArray hit = canvas.view()->select(&at, 1, OdGsView::kPoint, 3);
    ASSERT_EQ(1u, hit.size());
    EXPECT_EQ(inside, hit[0]);
    // Five units, or ten pixels, from both the line at y = 20 and the one at y = 30, so the
    // 3-pixel aperture reaches neither.
    OdGsDCPoint miss = dev(30, 25);
    EXPECT_TRUE(canvas.view()->select(&miss, 1, OdGsView::kPoint, 3).empty());
    // The box spans x 10 to 50 and y 10 to 40. The first line lies wholly in it; the second runs
    // from x = 30 to 80 and leaves through the right side, so only the crossing mode may return
    // it. The third line is clear of the box and must appear in neither result.
    OdGsDCPoint box[2] = {dev(10, 10), dev(50, 40)};
    OdDbObjectIdArray window = canvas.view()->select(box, 2, OdGsView::kWindow);
    ASSERT_EQ(1u, window.size());
    EXPECT_EQ(inside, window[0]);
    OdDbObjectIdArray cross = canvas.view()->select(box, 2, OdGsView::kCrossing);
    ASSERT_EQ(2u, cross.size());
    EXPECT_EQ(inside, cross[0]);
    // The checks by index also fix the order of the result: the line appended first comes first.
    EXPECT_EQ(crossing, cross[1]);
    (void)far;
}

TEST(RenderView, HighlightTracesTheEntityWithoutRegenerating) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId id = addLine(db.get(), 10, 50, 90, 50, 1);
    Canvas canvas(db.get());
    canvas.update();
    // The baseline is taken after the first update, so that the regeneration needed to draw the
    // line at all is not counted against the highlight.
    unsigned long regens = canvas.helper->gsModel()->regenerations();
    EXPECT_EQ(0xFF0000u, canvas.at(11, 50));
    canvas.view()->highlight(id);
    // Highlighting by itself has to mark the device as out of date, otherwise the next update
    // could leave the old picture standing.
    EXPECT_FALSE(canvas.device->isValid());
    canvas.update();
    // Dashes of 4 pixels then gaps of 3 in the highlight colour over the red line.
    int highlighted = 0, red = 0;
    // Row 100 holds the line, which covers about x = 20 to 180. With a period of 7, these 160
    // pixels split into roughly 91 highlighted and 69 red ones; the limits of 60 and 30 leave room
    // for where the pattern starts.
    for (int x = 20; x < 180; ++x) {
        std::uint32_t c = canvas.pixel(x, 100);
        highlighted += c == 0xFFFF00;
        red += c == 0xFF0000;
    }
    EXPECT_GT(highlighted, 60);
    EXPECT_GT(red, 30);
    EXPECT_EQ(regens, canvas.helper->gsModel()->regenerations());
    canvas.view()->highlight(id, false);
    canvas.update();
    EXPECT_EQ(0xFF0000u, canvas.pixel(21, 100));
}

// A cross drawn by a tool above the drawing.
class Marker : public OdGiDrawable {
public:
    // Draws one vertical line at x = 50 in colour 3 (green). The cross arises only together with
    // the test's horizontal line at y = 50, which it meets at (50, 50).
    bool worldDraw(OdGiWorldDraw* wd) const override {
        wd->subEntityTraits().setColor(3);
        OdGePoint3d a[2] = {OdGePoint3d(50, 10, 0), OdGePoint3d(50, 90, 0)};
        wd->geometry().polyline(2, a);
        return true;
    }
};

TEST(RenderView, OverlaysDrawAboveWithoutRegeneratingTheDrawing) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    addLine(db.get(), 10, 50, 90, 50, 1);
    Canvas canvas(db.get());
    canvas.update();
    OdGsModel* main = canvas.helper->gsModel();
    unsigned long regens = main->regenerations();
    // The marker gets a model of its own, so adding and erasing it leaves the regeneration count
    // of the drawing's model untouched.
    OdGsModelPtr overlay = canvas.device->createModel();
    overlay->setRenderType(OdGsModel::kDirect);
    OdSmartPtr<Marker> marker(new Marker);
    canvas.view()->add(marker.get(), overlay.get());
    canvas.update();
    EXPECT_EQ(0x00FF00u, canvas.at(50, 50)) << "the overlay covers the drawing where they cross";
    EXPECT_EQ(0x00FF00u, canvas.at(50, 80));
    EXPECT_EQ(0xFF0000u, canvas.at(30, 50));
    EXPECT_EQ(regens, main->regenerations());
    canvas.view()->erase(marker.get());
    canvas.update();
    // The crossing point must turn red again and the rest of the marker go back to the background,
    // so erasing restores what lay beneath and does not just stop drawing the marker.
    EXPECT_EQ(0xFF0000u, canvas.at(50, 50));
    EXPECT_EQ(0u, canvas.at(50, 80));
}

TEST(RenderView, ChangedEntitiesShowAfterTheModelIsTold) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId id = addLine(db.get(), 10, 50, 90, 50, 1);
    Canvas canvas(db.get());
    canvas.update();
    // The pointer opened for writing is a temporary and is gone by the end of this statement,
    // before the model is told of the change and the device redraws.
    OdDbLine::cast(id.openObject(OdDb::kForWrite))->setColorIndex(5);
    canvas.helper->gsModel()->onModified(id, db->getModelSpaceId());
    canvas.device->invalidate();
    canvas.update();
    EXPECT_EQ(0x0000FFu, canvas.at(50, 50));
}

TEST(RenderView, BitmapRasterImageHasTheRequestedLayout) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    addLine(db.get(), 0, 50, 100, 50, 1);
    Canvas canvas(db.get(), 30, 20);
    odGsSetProperty(canvas.device.get(), L"BitPerPixel", std::int32_t(24));
    canvas.update();
    OdRxObjectPtr prop = canvas.device->properties()->getAt(L"RasterImage");
    ASSERT_FALSE(prop.isNull());
    OdGiRasterImagePtr img =
        OdGiRasterImagePtr(static_cast<OdGiRasterImage*>(OdRxVariantValue(prop)->getRxObjectPtr().get()));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(30u, img->pixelWidth());
    EXPECT_EQ(20u, img->pixelHeight());
    EXPECT_EQ(24u, img->colorDepth());
    // A row of 30 pixels takes 90 bytes, and the next multiple of 4 is 92. A width whose rows were
    // already a multiple of 4 would not show the padding.
    EXPECT_EQ(92u, img->scanLineSize()) << "3 bytes a pixel, rows padded to 4";
    EXPECT_TRUE(img->pixelFormat().isBGR());
}

TEST(RenderPaper, ViewportsShowModelSpaceScaledAndClipped) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId hidden = addLayer(db.get(), L"HiddenHere", 3);
    addLine(db.get(), 0, 0, 1000, 0, 1);           // along the viewport's middle, runs past its frame
    OdDbLinePtr other = makeLine(0, 50, 100, 50);  // frozen in the viewport
    other->setDatabaseDefaults(db.get());
    other->setLayer(hidden);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(other.get());
    OdDbBlockTableRecordPtr paper = openBlock(db->getPaperSpaceId());
    // The overall viewport first, then one window: centre (50,50) on paper, 40 x 40, showing model
    // (0,0) at its centre, 200 model units high: scale 0.2.
    for (int i = 0; i < 2; ++i) {
        // Both viewports look straight down at model (0, 0); only the second freezes the layer.
        // Its frame covers paper x and y from 30 to 70.
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setDatabaseDefaults(db.get());
        vp->setCenterPoint(i == 0 ? OdGePoint3d(50, 50, 0) : OdGePoint3d(50, 50, 0));
        vp->setWidth(i == 0 ? 100 : 40);
        vp->setHeight(i == 0 ? 100 : 40);
        vp->setViewCenter(OdGePoint2d(0, 0));
        vp->setViewHeight(i == 0 ? 100 : 200);
        vp->setViewDirection(OdGeVector3d(0, 0, 1));
        if (i == 1)
            vp->freezeLayersInViewport(OdDbObjectIdArray{hidden});
        paper->appendOdDbEntity(vp.get());
    }
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    // The checks compare exact colours, which blended edge pixels would not match.
    odGsSetProperty(device.get(), L"AntiAliasing", false);
    device->onSize(OdGsDCRect(0, 200, 0, 200));
    OdGsLayoutHelperPtr helper =
        OdDbGsManager::setupLayoutViews(db->getPaperSpaceId(), device.get(), ctx.get());
    ASSERT_FALSE(helper.isNull());
    EXPECT_FALSE(helper->isModelLayout());
    // At 2 pixels a unit the quarter-unit offsets put whole paper units on pixel centres: x = 55
    // gives (55 - 49.75) * 2 + 100 = 110.5, which truncates to pixel 110 without sitting on a
    // border between two pixels.
    helper->activeView()->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0),
                                  OdGeVector3d(0, 1, 0), 100, 100);
    device->update();
    cairo_surface_t* s = device->surface();
    // Reads the pixel at a paper position. The stride counts bytes, so the row is found before the
    // cast to 32-bit pixels, and the mask drops the top byte, which holds no colour.
    auto px = [&](double x, double y) {
        OdGePoint3d p(x, y, 0);
        p.transformBy(helper->activeView()->worldToDeviceMatrix());
        const unsigned char* data = cairo_image_surface_get_data(s);
        return reinterpret_cast<const std::uint32_t*>(
                   data + int(p.y) * cairo_image_surface_get_stride(s))[int(p.x)] &
               0xFFFFFF;
    };
    EXPECT_EQ(0xFF0000u, px(55, 50)) << "model (25,0) lands at paper (55,50)";
    // Paper x = 80 corresponds to model x = (80 - 50) / 0.2 = 150, where the red line does run.
    // Only the clip at paper x = 70 keeps it out.
    EXPECT_EQ(0u, px(80, 50)) << "outside the viewport's frame nothing of the model shows";
    // This point is inside the frame, so clipping cannot explain the empty pixel; the frozen layer
    // has to.
    EXPECT_EQ(0u, px(55, 60)) << "model (25,50) is on a layer frozen in this viewport";
}

}  // namespace

namespace {

TEST(RenderScreen, CopiesFramesAndInvalidatedPartsOntoTheWindowDc) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId id = addLine(db.get(), 10, 50, 90, 50, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 200);
    // The memory DC draws into whichever bitmap is selected, so this one stands in for the window.
    // The previous object is kept to be put back at the end.
    HGDIOBJ old = SelectObject(dc, bmp);
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
    odGsSetProperty(device.get(), L"WindowHDC", std::int64_t(reinterpret_cast<std::intptr_t>(dc)));
    device->onSize(OdGsDCRect(0, 200, 0, 200));
    OdGsLayoutHelperPtr helper =
        OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
    helper->activeView()->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0),
                                  OdGeVector3d(0, 1, 0), 100, 100);
    device->update();
    GdiPixels px;
    ASSERT_TRUE(GdiGetBitmapPixels(bmp, &px));
    // Captures px by reference, so after the pixels are fetched again below it reads the new ones.
    auto at = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(px.firstRow + std::ptrdiff_t(y) * px.stride)[x] &
               0xFFFFFF;
    };
    EXPECT_EQ(0xFF0000u, at(100, 100));
    // Parts invalidated by the caller: only what covers them is painted and copied.
    device->invalidate(OdGsDCRect(90, 100, 90, 110));
    device->invalidate(OdGsDCRect(100, 110, 110, 90));  // given bottom-up; joins the first
    OdGsDCRect updated;
    device->update(&updated);
    // The two parts, x 90 to 100 and x 100 to 110, come back as one rectangle with the reversed y
    // range put in order.
    EXPECT_EQ(OdGsDCRect(90, 110, 90, 110), updated);
    // An edit: the device learns it through the database and repaints the line's own area only.
    OdDbLine::cast(id.openObject(OdDb::kForWrite))->setColorIndex(3);
    // Neither invalidate() nor onModified() is called here; the edit alone must make the device
    // invalid.
    EXPECT_FALSE(device->isValid());
    device->update(&updated);
    EXPECT_LT(updated.height(), 20) << "a thin band around the line, not the whole device";
    ASSERT_TRUE(GdiGetBitmapPixels(bmp, &px));
    EXPECT_EQ(0x00FF00u, at(100, 100));
    // Pixel x = 40 is outside the rectangle updated before, so its green shows that the repaint
    // follows the line's extent and not the earlier area.
    EXPECT_EQ(0x00FF00u, at(40, 100));
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old object goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}  // namespace

namespace {

TEST(RenderModules, LoadByTheNamesTheProgramUses) {
    // Registration has to come first, since the loader is then asked for the modules by name.
    odRenderRegisterModules();
    struct Case {
        const wchar_t* name;
        bool bitmap;
    };
    for (Case c :
         {Case{L"WinOpenGL.txv", true}, Case{L"WinDirectX.txv", true}, Case{L"TD_SvgExport", false}}) {
        OdGsModulePtr module = OdGsModule::cast(odrxDynamicLinker()->loadModule(c.name).get());
        ASSERT_FALSE(module.isNull()) << OdString(c.name).toUtf8();
        // The flag tells whether the module offers a bitmap device: the SVG export must return
        // null here, while all three must still create an ordinary device.
        EXPECT_EQ(c.bitmap, !module->createBitmapDevice().isNull());
        EXPECT_FALSE(module->createDevice().isNull());
    }
    // An unknown name yields a null pointer, which callers can test for.
    EXPECT_TRUE(odrxDynamicLinker()->loadModule(L"NoSuchModule.txv").isNull());
}

}  // namespace
