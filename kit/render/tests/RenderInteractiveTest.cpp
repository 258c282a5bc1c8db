// The device of an interactive view: drawing into a window by its handle, a window destroyed under it,
// the retained picture (pan by moving pixels, zoom preview, overlays over it), the layers of drawing,
// per-view drawables of a fixed pixel size, and the spatial grid of the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kit/db/DbRay.h"
#include "kit/db/DbText.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/render/tests/RenderTestDb.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"

using namespace kgfx_test;

namespace {

class TestLogger : public OdLoggerBase {
public:
    void message(const OdString& t) override { messages.push_back(L"message:" + std::wstring(t.c_str())); }
    void warning(const OdString& t) override { messages.push_back(L"warning:" + std::wstring(t.c_str())); }
    void error(const OdString& t) override { messages.push_back(L"error:" + std::wstring(t.c_str())); }
    std::vector<std::wstring> messages;
};

HWND makeWindow(int w, int h) {
    static bool registered = [] {
        np::win::test::UseHeadless();
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"KitGfxTestView";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"KitGfxTestView", L"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

// A red diagonal and a green horizontal line in model space.
OdDbDatabasePtr twoLines() {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr a = makeLine(10, 10, 90, 90);
    a->setColorIndex(1);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(a.get());
    OdDbLinePtr b = makeLine(10, 50, 90, 50);
    b->setColorIndex(3);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(b.get());
    return db;
}

std::uint32_t framePixel(OdGsBitmapDevice* device, int x, int y) {
    cairo_surface_t* s = device->surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
}

TEST(RenderWindow, DrawsIntoTheWindowGivenByItsHandle) {
    OdDbDatabasePtr db = twoLines();
    HWND hwnd = makeWindow(200, 200);
    ASSERT_NE(nullptr, hwnd);
    Canvas reference(db.get());
    reference.update();

    Canvas onScreen(db.get(), 200, 200, 0, screenDeviceFor(hwnd));
    OdGsBitmapDevice* device = onScreen.device.get();
    device->update();
    np::win::test::Image shot = np::win::test::CaptureWindow(hwnd);
    ASSERT_EQ(200, shot.width);
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            differ += (shot.At(x, y) & 0xFFFFFF) != reference.pixel(x, y);
    EXPECT_EQ(0, differ) << "the window shows the bitmap rendering";
    EXPECT_EQ(0x00FF00u, shot.At(100, 100) & 0xFFFFFF);
    // The window is erased (as before a repaint); an update with nothing new shows the picture again.
    HDC dc = GetDC(hwnd);
    RECT all{0, 0, 200, 200};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(0xFFFFFFu, np::win::test::CaptureWindow(hwnd).At(100, 100) & 0xFFFFFF);
    EXPECT_TRUE(device->isValid());
    device->update();
    EXPECT_EQ(0x00FF00u, np::win::test::CaptureWindow(hwnd).At(100, 100) & 0xFFFFFF);
    DestroyWindow(hwnd);
}

TEST(RenderWindow, AWindowDestroyedUnderTheDeviceFailsClearly) {
    OdDbDatabasePtr db = twoLines();
    HWND hwnd = makeWindow(100, 100);
    TestLogger logger;
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
    odGsSetProperty(device.get(), L"WindowHWND", std::int64_t(reinterpret_cast<std::intptr_t>(hwnd)));
    odGsSetProperty(device.get(), L"Logger", std::int64_t(reinterpret_cast<std::intptr_t>(&logger)));
    device->onSize(OdGsDCRect(0, 100, 0, 100));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
    EXPECT_NO_THROW(device->update());
    EXPECT_TRUE(logger.messages.empty());
    DestroyWindow(hwnd);
    device->invalidate();
    EXPECT_THROW(device->update(), OdError);
    ASSERT_EQ(1u, logger.messages.size());
    EXPECT_EQ(0u, logger.messages[0].find(L"error:"));
    EXPECT_FALSE(device->isValid()) << "nothing was shown, so the device still wants to draw";
}

TEST(RenderDevice, OffersTheViewPropertiesWithThreadsFromTheProcessorCount) {
    struct Case {
        unsigned processors;
        int threads;
    };
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{16, 8}, Case{7, 3}}) {
        static unsigned current;
        current = c.processors;
        odGsSetProcessorCountSource([] { return current; });
        OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
        EXPECT_EQ(c.threads, int(odGsGetDoubleProperty(device.get(), L"MaxRegenThreads", -1))) << c.processors;
        EXPECT_GE(device->regenThreads(), 1u);
        for (const wchar_t* name : {L"WindowHWND", L"DoubleBufferEnabled", L"RegenCoef", L"Logger", L"DrawDragging",
                                    L"BitPerPixel", L"AntiAliasing", L"PlotLineweights"})
            EXPECT_FALSE(device->properties()->getAt(name).isNull()) << OdString(name).toUtf8();
        EXPECT_TRUE(device->properties()->has(L"ColorConverter")) << "held empty until a converter is set";
    }
    odGsSetProcessorCountSource(nullptr);
}

// A square of a colour, filled, in world units; or (pixelSized) a 10-pixel horizontal dash at the
// device point of its centre, drawn per view.
class Marker : public OdGiDrawable {
public:
    static OdSmartPtr<Marker> create(double x, double y, double size, std::uint16_t aci, bool pixelSized = false) {
        OdSmartPtr<Marker> m(new Marker);
        m->m_x = x;
        m->m_y = y;
        m->m_size = size;
        m->m_aci = aci;
        m->m_pixel = pixelSized;
        return m;
    }
    bool worldDraw(OdGiWorldDraw* wd) const override {
        if (m_pixel)
            return false;
        wd->subEntityTraits().setColor(m_aci);
        wd->subEntityTraits().setFillType(kOdGiFillAlways);
        OdGePoint3d p[4] = {{m_x, m_y, 0}, {m_x + m_size, m_y, 0}, {m_x + m_size, m_y + m_size, 0}, {m_x, m_y + m_size, 0}};
        wd->geometry().polygon(4, p);
        return true;
    }
    void viewportDraw(OdGiViewportDraw* vd) const override {
        ++draws;
        if (onDraw)
            onDraw();
        vd->subEntityTraits().setColor(m_aci);
        OdGePoint3d c(m_x, m_y, 0);
        // World -> device through the view: the eye transform and the pixel scale about the centre.
        OdGePoint2d lo, hi, ppu;
        vd->viewport().getViewportDcCorners(lo, hi);
        vd->viewport().getNumPixelsInUnitSquare(c, ppu);
        c.transformBy(vd->viewport().getWorldToEyeTransform());
        double px = (lo.x + hi.x) / 2 + c.x * ppu.x, py = (lo.y + hi.y) / 2 - c.y * ppu.y;
        OdGePoint3d dash[2] = {{std::floor(px) + 0.5, std::floor(py) + 0.5, 0}, {std::floor(px) + 10.5, std::floor(py) + 0.5, 0}};
        vd->geometry().polylineDc(2, dash);
    }
    mutable int draws = 0;
    std::function<void()> onDraw;

private:
    double m_x = 0, m_y = 0, m_size = 1;
    std::uint16_t m_aci = 7;
    bool m_pixel = false;
};

OdGsModelPtr overlayModel(OdGsDevice* device, OdGsModel::RenderType type) {
    OdGsModelPtr m = device->createModel();
    m->setRenderType(type);
    return m;
}

TEST(RenderLayers, BackgroundBeneathTheDrawingAndOverlaysAboveIt) {
    OdDbDatabasePtr db = twoLines();
    struct Case {
        OdGsModel::RenderType type;
        bool lineShows;
    };
    for (Case c : {Case{OdGsModel::kUserBg1, true}, Case{OdGsModel::kUserBg3, true}, Case{OdGsModel::kUserFg1, false},
                   Case{OdGsModel::kDirect, false}}) {
        Canvas canvas(db.get());
        OdGsModelPtr model = overlayModel(canvas.device.get(), c.type);
        canvas.view()->add(Marker::create(40, 40, 20, 5).get(), model.get());
        canvas.update();
        EXPECT_EQ(c.lineShows ? 0x00FF00u : 0x0000FFu, canvas.at(50, 50)) << int(c.type);
        EXPECT_EQ(0x0000FFu, canvas.at(43, 47)) << "the square itself shows";
    }
}

TEST(RenderLayers, AnOverlayChangeRepaintsOverTheRetainedPictureWithoutRegenerating) {
    OdDbDatabasePtr db = twoLines();
    Canvas canvas(db.get());
    OdGsModelPtr overlay = overlayModel(canvas.device.get(), OdGsModel::kUserFg1);
    canvas.update();
    unsigned long regens = canvas.helper->gsModel()->regenerations();
    OdSmartPtr<Marker> m = Marker::create(60, 60, 10, 5);
    canvas.view()->add(m.get(), overlay.get());
    canvas.update();
    EXPECT_EQ(OdGsBitmapDevice::kOverlaysOnly, canvas.device->lastFrameKind());
    EXPECT_EQ(0x0000FFu, canvas.at(62, 68));
    EXPECT_EQ(0x00FF00u, canvas.at(30, 50)) << "the main drawing stays";
    canvas.view()->erase(m.get());
    canvas.update();
    EXPECT_EQ(OdGsBitmapDevice::kOverlaysOnly, canvas.device->lastFrameKind());
    EXPECT_EQ(0u, canvas.at(62, 68)) << "the overlay is gone, the retained picture shows through";
    EXPECT_EQ(regens, canvas.helper->gsModel()->regenerations());
}

// A grid shown or hidden while the view holds still: it lies beneath the drawing, in the retained
// picture, so that picture is painted again (it stayed as it was, the grid never showing until the
// next zoom).
TEST(RenderLayers, ABackgroundAddedOrRemovedLaterShowsAtTheNextUpdate) {
    OdDbDatabasePtr db = twoLines();
    Canvas canvas(db.get());
    OdGsModelPtr background = overlayModel(canvas.device.get(), OdGsModel::kUserBg3);
    canvas.update();
    ASSERT_EQ(0u, canvas.at(43, 47));
    OdSmartPtr<Marker> square = Marker::create(40, 40, 20, 5);
    canvas.view()->add(square.get(), background.get());
    canvas.update();
    EXPECT_EQ(0x0000FFu, canvas.at(43, 47)) << "the square shows";
    EXPECT_EQ(0x00FF00u, canvas.at(50, 50)) << "beneath the line";
    canvas.view()->erase(square.get());
    canvas.update();
    EXPECT_EQ(0u, canvas.at(43, 47)) << "the square is gone";
    EXPECT_EQ(0x00FF00u, canvas.at(50, 50));

    // Changed along with a pan: the moved picture holds it.
    canvas.view()->add(square.get(), background.get());
    canvas.update();
    OdGePoint3d before(43, 47, 0);
    before.transformBy(canvas.view()->worldToDeviceMatrix());
    canvas.view()->dolly(-10 / canvas.view()->pixelsPerUnit(), 0, 0);
    background->onModified(square.get(), nullptr);
    canvas.update();
    OdGePoint3d after(43, 47, 0);
    after.transformBy(canvas.view()->worldToDeviceMatrix());
    ASSERT_GT(std::fabs(after.x - before.x), 5) << "the view moved";
    Canvas fresh(db.get());
    fresh.view()->setView(canvas.view()->position(), canvas.view()->target(), canvas.view()->upVector(),
                          canvas.view()->fieldWidth(), canvas.view()->fieldHeight());
    OdGsModelPtr freshBackground = overlayModel(fresh.device.get(), OdGsModel::kUserBg3);
    fresh.view()->add(square.get(), freshBackground.get());
    fresh.update();
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            differ += canvas.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(0, differ) << "the panned picture equals one painted whole";
}

TEST(RenderLayers, PerViewDrawablesKeepTheirPixelSizeAcrossZooms) {
    OdDbDatabasePtr db = twoLines();
    Canvas canvas(db.get());
    OdGsModelPtr overlay = overlayModel(canvas.device.get(), OdGsModel::kUserFg2);
    OdSmartPtr<Marker> grip = Marker::create(30, 70, 0, 2, true);
    canvas.view()->add(grip.get(), overlay.get());
    auto dashLength = [&] {
        OdGePoint3d p(30, 70, 0);
        p.transformBy(canvas.view()->worldToDeviceMatrix());
        int y = int(std::floor(p.y)), n = 0;
        for (int x = 0; x < 200; ++x)
            n += canvas.pixel(x, y) == 0xFFFF00u;
        return n;
    };
    canvas.update();
    int first = grip->draws;
    EXPECT_EQ(11, dashLength());
    canvas.view()->zoom(2);
    canvas.update();
    EXPECT_EQ(11, dashLength()) << "the same pixels after zooming in";
    EXPECT_GT(grip->draws, first) << "drawn again for the new view";
    int afterZoom = grip->draws;
    canvas.device->invalidate();
    canvas.update();
    EXPECT_EQ(afterZoom, grip->draws) << "an unchanged view reuses its per-view drawing";
}

TEST(RenderLayers, AnOverlayErasedWhilePaintingLeavesNothingDangling) {
    OdDbDatabasePtr db = twoLines();
    Canvas canvas(db.get());
    OdGsModelPtr overlay = overlayModel(canvas.device.get(), OdGsModel::kUserFg1);
    OdSmartPtr<Marker> other = Marker::create(10, 10, 5, 4);
    canvas.view()->add(other.get(), overlay.get());
    {
        OdSmartPtr<Marker> self = Marker::create(30, 30, 0, 2, true);
        Marker* raw = self.get();
        OdGsView* view = canvas.view();
        // Drawing the marker takes it and its neighbour out of the view: the last references go.
        raw->onDraw = [view, raw, &other] {
            view->erase(raw);
            view->erase(other.get());
            other = OdSmartPtr<Marker>();
        };
        view->add(self.get(), overlay.get());
    }
    EXPECT_NO_THROW(canvas.update());
    EXPECT_EQ(1u, canvas.view()->numDrawables()) << "only the main drawing is left";
    canvas.update();
    EXPECT_EQ(0x00FF00u, canvas.at(30, 50));
}

// A view of many short lines over a 1000 x 600 area.
OdDbDatabasePtr scatter(int n) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = openBlock(db->getModelSpaceId());
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(0, 1000), uy(0, 600), ud(-8, 8);
    for (int i = 0; i < n; ++i) {
        double x = ux(rng), y = uy(rng);
        OdDbLinePtr l = makeLine(x, y, x + ud(rng), y + ud(rng));
        l->setColorIndex(std::int16_t(1 + i % 7));
        ms->appendOdDbEntity(l.get());
    }
    return db;
}

struct Screen {
    OdGiContextForDbDatabasePtr ctx;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    Screen(OdDbDatabase* db, long w, long h) {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, w, 0, h));
        helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
        odGsZoomExtents(helper->activeView());
    }
    OdGsView* view() const { return helper->activeView(); }
};

int differing(OdGsBitmapDevice* a, OdGsBitmapDevice* b) {
    int n = 0;
    long w = a->width(), h = a->height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += framePixel(a, x, y) != framePixel(b, x, y);
    return n;
}

TEST(RenderRetained, APanMovesThePictureAndPaintsOnlyTheUncoveredStrip) {
    OdDbDatabasePtr db = scatter(5000);
    Screen s(db.get(), 400, 300);
    s.device->update();
    struct Case {
        double dx, dy;  // pixels
    };
    for (Case c : {Case{50, 0}, Case{-37, 0}, Case{0, 21}, Case{12, -9}}) {
        double ppu = s.view()->pixelsPerUnit();
        s.view()->dolly(-c.dx / ppu, c.dy / ppu, 0);
        OdGsDCRect painted;
        s.device->update(&painted);
        EXPECT_EQ(OdGsBitmapDevice::kScrolled, s.device->lastFrameKind()) << c.dx << "," << c.dy;
        Screen fresh(db.get(), 400, 300);
        OdGsView* v = s.view();
        fresh.view()->setView(v->position(), v->target(), v->upVector(), v->fieldWidth(), v->fieldHeight());
        fresh.device->update();
        // The moved pixels equal a fresh painting but for lines cut at the strip's edge.
        EXPECT_LT(differing(s.device.get(), fresh.device.get()), 400 * 300 / 1000) << c.dx << "," << c.dy;
    }
}

TEST(RenderRetained, AZoomStepWhileInteractiveShowsTheScaledPictureThenCompletes) {
    OdDbDatabasePtr db = scatter(3000);
    Screen s(db.get(), 400, 300);
    s.device->update();
    s.view()->beginInteractivity(30);
    // Complete frames miss a frame at 60 Hz but keep to the view's 30 frames a second: no drafts.
    s.device->setLastPaintTime(20);
    s.view()->zoom(1.25);
    s.device->update();
    EXPECT_EQ(OdGsBitmapDevice::kScaledPreview, s.device->lastFrameKind());
    EXPECT_FALSE(s.device->isValid()) << "the preview asks for the complete picture";
    // The wheel turns on before the picture was completed: scaled again from the retained picture.
    s.view()->zoom(1.1);
    s.device->update();
    EXPECT_EQ(OdGsBitmapDevice::kScaledPreview, s.device->lastFrameKind());
    // The hand holds still: the next update completes the picture.
    s.device->update();
    EXPECT_EQ(OdGsBitmapDevice::kRepainted, s.device->lastFrameKind());
    EXPECT_TRUE(s.device->isValid());
    Screen fresh(db.get(), 400, 300);
    OdGsView* v = s.view();
    fresh.view()->setView(v->position(), v->target(), v->upVector(), v->fieldWidth(), v->fieldHeight());
    fresh.device->update();
    EXPECT_EQ(0, differing(s.device.get(), fresh.device.get()));
    s.view()->endInteractivity();
    // Outside interactivity a zoom step paints the whole picture at once.
    s.view()->zoom(1.25);
    s.device->update();
    EXPECT_EQ(OdGsBitmapDevice::kRepainted, s.device->lastFrameKind());
}

TEST(RenderRetained, AZoomStepWhoseCompletePictureIsQuickPaintsItAtOnce) {
    OdDbDatabasePtr db = scatter(3000);
    Screen s(db.get(), 400, 300);
    s.device->update();
    s.view()->beginInteractivity(30);
    s.device->setLastPaintTime(5);  // well within a frame at 60 Hz
    s.view()->zoom(1.25);
    s.device->update();
    EXPECT_NE(OdGsBitmapDevice::kScaledPreview, s.device->lastFrameKind());
    EXPECT_TRUE(s.device->isValid()) << "nothing is left to complete";
    Screen fresh(db.get(), 400, 300);
    OdGsView* v = s.view();
    fresh.view()->setView(v->position(), v->target(), v->upVector(), v->fieldWidth(), v->fieldHeight());
    fresh.device->update();
    EXPECT_EQ(0, differing(s.device.get(), fresh.device.get()));
}

TEST(RenderCache, TheGridAnswersEveryPrimitiveThatMeetsAWindow) {
    OdDbDatabasePtr db = scatter(3000);
    Screen s(db.get(), 400, 300);
    s.device->update();
    const OdGsBlockCache* cache = s.helper->gsModel()->peekBlockCache(s.view()->items()[0].drawable.get());
    ASSERT_NE(nullptr, cache);
    ASSERT_GT(cache->chunks.size(), 1u) << "a drawing of this size is kept in several chunks";
    struct Window {
        double x0, y0, x1, y1;
    };
    std::vector<std::uint32_t> found;
    for (Window w : {Window{100, 100, 130, 120}, Window{0, 0, 5, 5}, Window{990, 590, 1200, 700}, Window{500, 300, 500.5, 300.5}}) {
        std::size_t tested = 0;
        for (const auto& c : cache->chunks) {
            bool used = c->query(w.x0, w.y0, w.x1, w.y1, found);
            ASSERT_TRUE(used) << "a small window uses the grid";
            tested += found.size();
            for (std::size_t i = 0; i < c->list.prims.size(); ++i) {
                double b[4];
                // A primitive without a box is a candidate everywhere.
                bool meets = !c->list.primBox(i, b) || (b[2] >= w.x0 && b[0] <= w.x1 && b[3] >= w.y0 && b[1] <= w.y1);
                if (meets) {
                    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), std::uint32_t(i)));
                }
            }
        }
        EXPECT_LT(tested, 3000u / 10) << "a small window looks at few primitives";
    }
}

TEST(RenderCache, ZoomedInPaintingFollowsWhatIsVisible) {
    OdDbDatabasePtr db = scatter(20000);
    Screen s(db.get(), 400, 300);
    s.device->update();
    // One corner, a hundredth of the drawing's width: the painting reads a small share of the cache.
    s.view()->setView(OdGePoint3d(5, 3, 1), OdGePoint3d(5, 3, 0), OdGeVector3d(0, 1, 0), 10, 7.5);
    s.device->update();
    Screen fresh(db.get(), 400, 300);
    fresh.view()->setView(OdGePoint3d(5, 3, 1), OdGePoint3d(5, 3, 0), OdGeVector3d(0, 1, 0), 10, 7.5);
    fresh.device->update();
    EXPECT_EQ(0, differing(s.device.get(), fresh.device.get()));
}

}  // namespace

#include "kit/testdata/LargeDrawing.h"

namespace {

// Lineweights shown, or anti-aliasing: the lines are stroked by Cairo rather than drawn into the pixels.
void checkPicturesOnOneAndEightThreads(bool lineWeights, bool smooth) {
    OdLargeDrawingOptions o;
    o.lines = 20000;
    o.texts = 3000;
    o.blockReferences = 300;
    o.hatches = 200;
    o.width = 1000;
    o.height = 600;
    OdDbDatabasePtr db = odGenerateLargeDrawing(o);
    if (lineWeights)
        for (const OdDbObjectId& id : OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds())
            OdDbEntity::cast(id.openObject(OdDb::kForWrite))->setLineWeight(OdDb::kLnWt050);
    auto picture = [&](int threads, OdGsBitmapDevicePtr& device) {
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
        device = OdGsBitmapDevice::createObject();
        odGsSetProperty(device.get(), L"MaxRegenThreads", std::int16_t(threads));
        odGsSetProperty(device.get(), L"PlotLineweights", lineWeights);
        odGsSetProperty(device.get(), L"AntiAliasing", smooth);
        device->onSize(OdGsDCRect(0, 640, 0, 400));
        OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
        helper->activeView()->setView(OdGePoint3d(500, 300, 1), OdGePoint3d(500, 300, 0), OdGeVector3d(0, 1, 0),
                                      1000, 625);
        device->update();
        return helper;
    };
    OdGsBitmapDevicePtr one, many;
    OdGsLayoutHelperPtr a = picture(1, one);
    OdGsLayoutHelperPtr b = picture(8, many);
    EXPECT_EQ(0, differing(one.get(), many.get()));
    EXPECT_EQ(a->gsModel()->entitiesVectorized(), b->gsModel()->entitiesVectorized());
    // Edits find their entities in the map of which chunk holds what (made on several threads at the
    // first edit): each edited entity is vectorised once again, in either picture.
    const unsigned long before = b->gsModel()->entitiesVectorized();
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    const OdDbObjectIdArray& ids = model->entityIds();
    std::vector<OdDbObjectId> edited;  // enough to meet every part of the map
    for (std::size_t i = 0; i < ids.size(); i += ids.size() / 64)
        edited.push_back(ids[i]);
    edited.push_back(ids.back());
    for (const OdDbObjectId& id : edited) {
        OdDbEntityPtr entity = OdDbEntity::cast(id.openObject(OdDb::kForWrite));
        ASSERT_FALSE(entity.isNull());
        entity->setColorIndex(3);
    }
    one->update();
    many->update();
    EXPECT_EQ(before + edited.size(), b->gsModel()->entitiesVectorized());
    // The edited pictures (partly repainted, in bands on the many) are the picture of the edited
    // drawing: the same as each other and as one made afresh.
    EXPECT_EQ(0, differing(one.get(), many.get()));
    OdGsBitmapDevicePtr fresh;
    OdGsLayoutHelperPtr f = picture(1, fresh);
    EXPECT_EQ(0, differing(fresh.get(), one.get()));
    EXPECT_EQ(0, differing(fresh.get(), many.get()));
    // Each entity still once in the cache: an edit the map misses would place its entity a second time.
    for (const OdGsLayoutHelperPtr& helper : {a, b}) {
        const OdGsBlockCache* cache = helper->gsModel()->peekBlockCache(helper->activeView()->items()[0].drawable.get());
        ASSERT_NE(nullptr, cache);
        std::size_t held = 0;
        for (const auto& chunk : cache->chunks)
            held += chunk->ids.size();
        EXPECT_EQ(ids.size(), held);
    }
    EXPECT_EQ(a->gsModel()->entitiesVectorized(), b->gsModel()->entitiesVectorized());
}

TEST(RenderCache, APictureMadeOnSeveralThreadsEqualsOneMadeOnOne) {
    struct Case {
        const char* name;
        bool lineWeights, smooth;
    };
    for (const Case& c : {Case{"thin lines", false, false}, Case{"lineweights shown", true, false},
                          Case{"anti-aliased", false, true}}) {
        SCOPED_TRACE(c.name);
        checkPicturesOnOneAndEightThreads(c.lineWeights, c.smooth);
    }
}

}  // namespace

#include "kit/db/DbHatch.h"

namespace {

TEST(RenderRetained, AFrameThatWouldMissItsBudgetIsADraftCompletedWhenTheHandStops) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setDatabaseDefaults(db.get());
    h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    h->setColorIndex(5);
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(20, 20), OdGePoint2d(80, 20), OdGePoint2d(80, 80), OdGePoint2d(20, 80)}, {});
    openBlock(db->getModelSpaceId())->appendOdDbEntity(h.get());
    Canvas canvas(db.get());
    canvas.update();
    EXPECT_EQ(0x0000FFu, canvas.at(50, 50));
    struct Case {
        double lastPaintMs;
        bool draft;
    };
    for (Case c : {Case{5, false}, Case{40, true}}) {
        canvas.view()->beginInteractivity(60);  // about 16 ms a frame
        canvas.device->setLastPaintTime(c.lastPaintMs);
        canvas.device->invalidate();  // a whole repaint, as after a palette change
        canvas.update();
        EXPECT_EQ(c.draft, canvas.device->lastFrameWasDraft()) << c.lastPaintMs;
        EXPECT_EQ(c.draft ? 0u : 0x0000FFu, canvas.at(50, 50)) << "a draft leaves areas unfilled";
        EXPECT_EQ(0x0000FFu, canvas.at(20, 50)) << "their outlines show";
        canvas.view()->endInteractivity();
        canvas.update();
        EXPECT_FALSE(canvas.device->lastFrameWasDraft());
        EXPECT_EQ(0x0000FFu, canvas.at(50, 50)) << "complete once the hand stops";
    }
}

// A block of three lines, placed by references (the cache keeps them as placed pictures).
OdDbObjectId threeLines(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(L"THREE");
    OdDbObjectId id = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(block.get());
    for (int i = 0; i < 3; ++i)
        block->appendOdDbEntity(makeLine(i * 3.0, 0, i * 3.0 + 2, 6).get());
    return id;
}

// Lines with, every so often, a construction line (drawn, not counted in the extents), a reference
// and a text.
void appendMixed(OdDbBlockTableRecord* ms, OdDbObjectId block, int n, int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(0, 1000), uy(0, 600), ud(-8, 8);
    for (int i = 0; i < n; ++i) {
        double x = ux(rng), y = uy(rng);
        if (i % 97 == 40) {
            OdDbXlinePtr xl = OdDbXline::createObject();
            xl->setBasePoint(OdGePoint3d(x, y, 0));
            xl->setUnitDir(OdGeVector3d(1, 1, 0).normal());
            ms->appendOdDbEntity(xl.get());
        } else if (i % 31 == 7) {
            OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
            r->setBlockTableRecord(block);
            r->setPosition(OdGePoint3d(x, y, 0));
            ms->appendOdDbEntity(r.get());
        } else if (i % 13 == 5) {
            OdDbTextPtr t = OdDbText::createObject();
            t->setPosition(OdGePoint3d(x, y, 0));
            t->setHeight(4);
            t->setTextString(L"Box 12");
            ms->appendOdDbEntity(t.get());
        } else {
            ms->appendOdDbEntity(makeLine(x, y, x + ud(rng), y + ud(rng)).get());
        }
    }
}

// The cache keeps an entity's box only where it is not the box of its points; every box it answers
// must still be the extents of the entity drawn alone, after entities added one by one until the last
// chunk splits, an edit that moves one, and an erasure.
TEST(RenderCache, EachEntitysBoxIsThatOfItsOwnPictureThroughAddsEditsAndSplits) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId block = threeLines(db.get());
    appendMixed(openBlock(db->getModelSpaceId()).get(), block, 1500, 3);
    Screen s(db.get(), 400, 240);
    s.device->update();
    auto check = [&](const std::string& when) {
        const OdGsBlockCache* cache = s.helper->gsModel()->peekBlockCache(s.view()->items()[0].drawable.get());
        ASSERT_NE(nullptr, cache);
        std::size_t kept = 0, held = 0;
        for (const auto& c : cache->chunks) {
            OdGiDbVectorizer v(s.ctx.get());
            v.setDeviation(c->deviation);
            v.setInstanceRecords(true);
            kept += c->ownBoxes.size();
            held += c->ids.size();
            for (std::size_t slot = 0; slot < c->ids.size(); ++slot) {
                OdGiDisplayList alone;
                if (OdDbEntityPtr e = OdDbEntity::cast(c->ids[slot].openObject()))
                    v.drawEntity(e.get(), alone);
                const OdGsBox got = c->extentsOf(slot);
                if (!alone.hasExtents()) {
                    EXPECT_TRUE(got.isEmpty()) << when << ": slot " << slot;
                    continue;
                }
                EXPECT_EQ(alone.xmin, got.xmin) << when << ": slot " << slot;
                EXPECT_EQ(alone.ymin, got.ymin) << when << ": slot " << slot;
                EXPECT_EQ(alone.xmax, got.xmax) << when << ": slot " << slot;
                EXPECT_EQ(alone.ymax, got.ymax) << when << ": slot " << slot;
            }
        }
        EXPECT_GT(kept, 0u) << when << ": references and construction lines keep boxes of their own";
        EXPECT_EQ(openBlock(db->getModelSpaceId())->entityIds().size(), held) << when << ": each entity once";
    };
    check("first picture");
    OdDbBlockTableRecordPtr ms = openBlock(db->getModelSpaceId());
    for (int i = 0; i < 4; ++i) {
        appendMixed(ms.get(), block, 300, 10 + i);
        s.device->update();
    }
    std::size_t chunks = s.helper->gsModel()->peekBlockCache(s.view()->items()[0].drawable.get())->chunks.size();
    EXPECT_GE(chunks, 4u) << "the last chunk split";
    check("after the adds");
    const OdDbObjectIdArray& ids = ms->entityIds();
    OdDbLinePtr moved;
    for (std::size_t i = ids.size() - 1; !moved; --i)
        moved = OdDbLine::cast(ids[i].openObject(OdDb::kForWrite));
    moved->setEndPoint(OdGePoint3d(-500, -300, 0));
    moved = OdDbLinePtr();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (OdDbBlockReferencePtr r = OdDbBlockReference::cast(ids[i].openObject(OdDb::kForWrite))) {
            r->erase();
            break;
        }
    s.device->update();
    check("after an edit and an erasure");
}

// A changed overlay or highlight repaints where it was and where it is now, not the whole device, and
// the picture is the one a device painting everything at once shows: a marker moved step by step
// leaves nothing behind, a highlight moved from one entity to another and then taken off too. A
// highlight too large to box paints the whole device.
TEST(RenderRetained, AChangedOverlayRepaintsOnlyWhereItWasAndIs) {
    OdDbDatabasePtr db = scatter(3000);
    const OdDbObjectIdArray ids = openBlock(db->getModelSpaceId())->entityIds();
    Screen kept(db.get(), 320, 200);
    OdGsModelPtr overlay = overlayModel(kept.device.get(), OdGsModel::kUserFg1);
    kept.device->update();
    const long whole = kept.device->width() * kept.device->height();
    OdSmartPtr<Marker> marker;
    std::vector<OdDbObjectId> lit;
    // The state now, painted at once by a fresh device, against the kept one.
    auto check = [&](const char* step, bool small) {
        SCOPED_TRACE(step);
        OdGsDCRect painted;
        kept.device->update(&painted);
        if (small) {
            EXPECT_EQ(OdGsBitmapDevice::kOverlaysOnly, kept.device->lastFrameKind());
            EXPECT_LT(painted.width() * painted.height(), whole / 4) << "the whole device was painted again";
        }
        Screen fresh(db.get(), 320, 200);
        OdGsModelPtr freshOverlay = overlayModel(fresh.device.get(), OdGsModel::kUserFg1);
        OdGsView* v = kept.view();
        fresh.view()->setView(v->position(), v->target(), v->upVector(), v->fieldWidth(), v->fieldHeight());
        if (marker)
            fresh.view()->add(marker.get(), freshOverlay.get());
        for (const OdDbObjectId& id : lit)
            fresh.view()->highlight(id);
        fresh.device->update();
        EXPECT_EQ(0, differing(kept.device.get(), fresh.device.get()));
    };
    for (double x : {100.0, 140.0, 600.0}) {
        if (marker)
            kept.view()->erase(marker.get());
        marker = Marker::create(x, 250, 30, 5);
        kept.view()->add(marker.get(), overlay.get());
        check("the marker moved", true);
    }
    kept.view()->erase(marker.get());
    // A grip: drawn in device pixels, for the view it is in.
    for (double x : {300.0, 320.0}) {
        kept.view()->erase(marker.get());
        marker = Marker::create(x, 300, 0, 2, true);
        kept.view()->add(marker.get(), overlay.get());
        check("a grip moved", true);
    }
    kept.view()->erase(marker.get());
    marker.release();
    check("the marker gone", true);
    for (const OdDbObjectId& id : {ids[10], ids[20]}) {
        for (const OdDbObjectId& was : lit)
            kept.view()->highlight(was, false);
        lit.assign(1, id);
        kept.view()->highlight(id);
        check("a highlight moved", true);
    }
    kept.view()->highlight(lit[0], false);
    lit.clear();
    check("the highlight off", true);
    for (int i = 0; i < 40; ++i) {
        lit.push_back(ids[i]);
        kept.view()->highlight(ids[i]);
    }
    check("many highlighted", false);
    for (const OdDbObjectId& id : lit)
        kept.view()->highlight(id, false);
    lit.clear();
    check("many taken off", false);
}

// An export's device paints its frame in place: the same pixels as a device that keeps its retained
// picture, with an overlay, a highlighted entity and the viewport border, at the first update and at
// the next after an edit.
TEST(RenderRetained, ADeviceDrawnOnceShowsWhatARetainingDeviceShows) {
    OdDbDatabasePtr db = scatter(3000);
    Screen kept(db.get(), 320, 200), once(db.get(), 320, 200);
    odGsSetProperty(once.device.get(), L"DrawnOnce", true);
    OdDbObjectId first = openBlock(db->getModelSpaceId())->entityIds()[0];
    std::vector<OdGsModelPtr> overlays;
    for (Screen* s : {&kept, &once}) {
        overlays.push_back(overlayModel(s->device.get(), OdGsModel::kUserFg1));
        s->view()->add(Marker::create(400, 250, 120, 5).get(), overlays.back().get());
        s->view()->highlight(first);
        s->view()->setViewportBorderVisibility(true);
        s->device->update();
    }
    EXPECT_EQ(0, differing(kept.device.get(), once.device.get()));
    EXPECT_TRUE(once.device->properties()->getAt(L"RasterImage").isNull()) << "no copy of the frame kept";
    EXPECT_FALSE(kept.device->properties()->getAt(L"RasterImage").isNull());
    OdDbLinePtr(OdDbLine::cast(first.openObject(OdDb::kForWrite)))->setEndPoint(OdGePoint3d(900, 500, 0));
    kept.device->update();
    once.device->update();
    EXPECT_EQ(0, differing(kept.device.get(), once.device.get())) << "after the edit";
}

}  // namespace
