// The renderer's pictures and navigation, read back as pixels and cameras: the render flags, a camera
// of another size, one draw colour whatever the entities' own, tiled viewports, the device settings, a
// missing display module; the zoom-out limit, the point under the cursor, pans, snapping and the
// base-point correction.
#include <cmath>

#include "compare/PCPCadRenderWork.h"
#include "compare/tests/CompareRenderTestSupport.h"
#include "kit/gs/GsDevice.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/tests/TiledDrawing.h"

namespace {

using namespace cmp_test;

// Pixels that are not black.
int InkIn(const CQZImageData& image, int x0, int y0, int x1, int y1) {
    // A kBgr24 image has three bytes a pixel; any other kind is read as four. The fourth byte is
    // left out of the test, so a black pixel with a non-zero fourth byte still counts as no ink.
    const int bytes = image.Kind() == CQZImageData::kBgr24 ? 3 : 4;
    int ink = 0;
    // The rectangle is half open and clipped to the image, so a caller may name one that hangs
    // over the edge: columns 195 to 205 cover 195 through 204, and a rectangle wholly outside
    // gives 0.
    for (int y = std::max(0, y0); y < std::min(image.Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x) {
            const std::uint8_t* p = image.Row(y) + x * bytes;
            ink += (p[0] | p[1] | p[2]) != 0;
        }
    }
    return ink;
}

// Holds the recorder that the render's callbacks write to. Each test keeps its render in a local
// variable, so the render is destroyed before the fixture and cannot report into a recorder that
// is gone.
class DeviceView : public ::testing::Test {
protected:
    void SetUp() override { StartKit(); }
    // Writes the drawing to a file and waits until a load has been answered. An answer of 0 ends
    // the wait as well, so tests check rec.loads[0] themselves. Since the wait is for a non-empty
    // list, a test that loads twice must clear rec.loads in between. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::unique_ptr<CPCPCadRender> Load(OdDbDatabase* db, const std::string& name, int w = 400, int h = 200) {
        const fs::path path = WriteDrawing(db, name);
        auto render = std::make_unique<CPCPCadRender>(path.wstring(), std::vector<std::wstring>{},
                                                      rec.Camera(), rec.Result(), w, h, 0xFFFFFF);
        render->Load(rec.Done(), 96);
        EXPECT_TRUE(rec.WaitFor([&] { return !rec.loads.empty(); }));
        return render;
    }
    std::shared_ptr<TPCPCadRenderResult> RenderNow(CPCPCadRender& render, std::uint64_t number,
                                                   std::shared_ptr<TPCPViewCameraParam> camera = nullptr,
                                                   std::uint64_t flags = 0) {
        // The count taken before the request tells a fresh result from one left by an earlier
        // render; when nothing new arrives the answer is null, which is how a test sees that
        // kNoResult held the result back.
        const std::size_t before = rec.results.size();
        render.Render(number, camera, flags);
        EXPECT_TRUE(rec.Drain(render));
        return rec.results.size() > before ? rec.results.back() : nullptr;
    }
    // Asks for a render without a result and takes the camera reported along with it. The pointer
    // is shared with the entry in rec.cameras, so a caller that changes the camera changes the
    // record too; copy it first if the old values are still needed.
    std::shared_ptr<TPCPViewCameraParam> CurrentCamera(CPCPCadRender& render) {
        const std::size_t before = rec.cameras.size();
        render.RenderCurrentView(900, CPCPCadRender::kNoResult);
        EXPECT_TRUE(rec.Drain(render));
        return rec.cameras.size() > before ? rec.cameras.back().camera : nullptr;
    }
    // The 3000 x 1500 frame over the whole 400 x 200 view (a margin of 100 units).
    void ShowFrame(CPCPCadRender& render) {
        std::shared_ptr<TPCPViewCameraParam> camera = CurrentCamera(render);
        // A failed ASSERT leaves only this helper; the test that called it goes on with the view
        // as it was.
        ASSERT_TRUE(camera);
        camera->target[0] = 1500;
        camera->target[1] = 750;
        camera->target[2] = 0;
        // 3200 units over 400 pixels is 8 units a pixel, and 1600 over 200 is the same. The frame
        // then spans columns 12.5 to 387.5 and rows 6.25 to 193.75, with (1500, 750) at pixel
        // (200, 100). The pixel checks after ShowFrame rest on these numbers.
        camera->fieldWidth = 3200;
        camera->fieldHeight = 1600;
        RenderNow(render, 800, camera, CPCPCadRender::kNoResult);
    }
    // A plain pointer obtained through the device. Tests keep it across zooms, pans and renders,
    // so they rely on the active view staying the same object; read it only after Drain, when the
    // queued requests are done.
    OdGsView* View(CPCPCadRender& render) {
        return pcp::GetActiveView(render.GetRunningDataForTest()->device.get());
    }
    Recorder rec;
};

TEST_F(DeviceView, TheFlagsChooseWhatARenderDelivers) {
    auto render = Load(FrameDrawing().get(), "flags.dxf");
    ASSERT_EQ(rec.loads[0], 1);
    std::shared_ptr<TPCPViewCameraParam> camera = CurrentCamera(*render);
    ASSERT_TRUE(camera);
    auto plain = RenderNow(*render, 1);
    ASSERT_TRUE(plain && plain->image);
    EXPECT_EQ(plain->image->Kind(), CQZImageData::kBgr24);
    EXPECT_EQ(plain->image->Width(), 400);
    EXPECT_EQ(plain->image->Height(), 200);
    EXPECT_GT(InkIn(*plain->image, 0, 0, 400, 200), 400);

    struct TCase {
        std::uint64_t flags;
        bool result;
        double shift;
    };
    for (const TCase& c :
         {TCase{CPCPCadRender::kNoImage, true, 100}, TCase{CPCPCadRender::kNoResult, false, 200}}) {
        // A copy, so that the camera read at the start stays the reference for both cases. The
        // shifts are 100 and 200 from that same start: if the second render ignored its camera,
        // the target would still be at +100 and the check would fail.
        auto moved = std::make_shared<TPCPViewCameraParam>(*camera);
        moved->target[0] += c.shift;
        auto result = RenderNow(*render, 2, moved, c.flags);
        if (c.result) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->flags, c.flags);
            EXPECT_EQ(result->requestNumber, 2u);
            EXPECT_FALSE(result->image);
        } else {
            EXPECT_FALSE(result) << "a render with flags 2 delivered a result";
        }
        // Either way the camera was applied.
        auto now = CurrentCamera(*render);
        ASSERT_TRUE(now);
        EXPECT_NEAR(now->target[0], camera->target[0] + c.shift, 1e-6);
    }
}

TEST_F(DeviceView, ACameraOfAnotherSizeResizesThePicture) {
    auto render = Load(FrameDrawing().get(), "size.dxf");
    std::shared_ptr<TPCPViewCameraParam> camera = CurrentCamera(*render);
    ASSERT_TRUE(camera);
    // Only the view size changes, from the 400 x 200 given at construction. The picture has to
    // take its size from the camera of the request, here 320 x 240.
    camera->viewSize[0] = 320;
    camera->viewSize[1] = 240;
    auto result = RenderNow(*render, 3, camera);
    ASSERT_TRUE(result && result->image);
    EXPECT_EQ(result->image->Width(), 320);
    EXPECT_EQ(result->image->Height(), 240);
    EXPECT_GT(InkIn(*result->image, 0, 0, 320, 240), 200);
}

TEST_F(DeviceView, EveryEntityIsDrawnInTheDrawColour) {
    OdDbDatabasePtr db = FrameDrawing();
    OdDbEntityPtr red = OdDbEntity::cast(
        AddLine(db.get(), OdGePoint3d(100, 750, 0), OdGePoint3d(2900, 750, 0)).openObject(OdDb::kForWrite));
    red->setColorIndex(1);
    // Lets go of the line, which is open for writing, before Load writes the drawing to its file.
    red.release();
    auto render = Load(db.get(), "colour.dxf");
    ShowFrame(*render);
    render->SetDrawColor(0xFF0000);  // pure blue: the third byte of a COLORREF
    auto result = RenderNow(*render, 4);
    ASSERT_TRUE(result && result->image);
    const CQZImageData& image = *result->image;
    // Black pixels are background and are skipped. The picture is kBgr24, so byte 0 is blue; a
    // pixel counts as blue only with green and red both zero, and one pixel in an entity's own
    // colour is enough to make other non-zero.
    int blue = 0, other = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = image.Row(y) + x * 3;
            if ((p[0] | p[1] | p[2]) == 0) {
                continue;
            }
            (p[0] > 0 && p[1] == 0 && p[2] == 0) ? ++blue : ++other;
        }
    }
    EXPECT_GT(blue, 800);
    EXPECT_EQ(other, 0);
    // The red line across the middle row is blue too.
    EXPECT_GT(InkIn(image, 20, 95, 380, 105), 300);
}

TEST_F(DeviceView, OfTwoTiledViewportsTheActiveOneFillsThePicture) {
    OdDbDatabasePtr db = NewDrawing();
    // A vertical line through the point both tiles look at.
    AddLine(db.get(), OdGePoint3d(50, -500, 0), OdGePoint3d(50, 500, 0));
    SplitIntoTwoTiles(db.get());
    auto render = Load(db.get(), "tiles.dxf");
    ASSERT_EQ(rec.loads[0], 1);
    auto result = RenderNow(*render, 5);
    ASSERT_TRUE(result && result->image);
    // One line in the middle of the picture, none in the middle of either half.
    EXPECT_GT(InkIn(*result->image, 195, 0, 205, 200), 150);
    EXPECT_EQ(InkIn(*result->image, 90, 0, 110, 200), 0);
    EXPECT_EQ(InkIn(*result->image, 290, 0, 310, 200), 0);
}

TEST_F(DeviceView, TheDeviceRegeneratesWithHalfTheProcessors) {
    // Half is a whole-number division: 8 processors give 4 threads, and 1 gives 0.
    const std::pair<unsigned, int> cases[] = {{1, 0}, {8, 4}};
    for (auto [processors, threads] : cases) {
        // Static, so that the lambda can read it without a capture.
        static unsigned s_processors;
        s_processors = processors;
        odGsSetProcessorCountSource([] { return s_processors; });
        // Without this the second round's Load would find the first round's answer and return
        // before its own drawing was loaded.
        rec.loads.clear();
        auto render = Load(FrameDrawing().get(), "threads.dxf");
        // Taken out before the first ASSERT, so that a failed check cannot leave the false count
        // in place for later tests. The load has finished by then, and the device already has its
        // thread count.
        odGsSetProcessorCountSource(nullptr);
        ASSERT_EQ(rec.loads[0], 1);
        OdRxDictionary* props = render->GetRunningDataForTest()->device->properties();
        EXPECT_EQ(OdRxVariantValue(props->getAt(L"MaxRegenThreads"))->getInt16(), threads);
        EXPECT_EQ(OdRxVariantValue(props->getAt(L"BitPerPixel"))->getInt32(), 24);
    }
}

TEST_F(DeviceView, AMissingDisplayModuleFailsTheLoad) {
    // The name belongs to the class, not to one render, so it has to be set before Load and
    // replaced before the checks, or later tests would load with it too.
    CPCPCadRender::SetDeviceModuleNameForTest(L"NoSuchModule.txv");
    auto render = Load(FrameDrawing().get(), "module.dxf");
    CPCPCadRender::SetDeviceModuleNameForTest(L"");
    EXPECT_EQ(rec.loads[0], 0);
    const auto state = render->GetRunningDataForTest();
    // The drawing itself can be read, yet a load that fails at the device keeps nothing: the
    // database is empty as well, not only the device and the converter.
    EXPECT_FALSE(state->database);
    EXPECT_FALSE(state->device);
    EXPECT_FALSE(state->colorConverter);
}

TEST_F(DeviceView, ZoomingOutStopsAtTheLimit) {
    auto render = Load(FrameDrawing().get(), "limit.dxf");
    OdGsView* view = View(*render);
    const double limit = render->GetRunningDataForTest()->minPixelsPerUnit;
    ASSERT_NEAR(limit, 0.05, 1e-9);
    struct TCase {
        const char* name;
        double scale;   // pixels per unit before, as a multiple of the limit
        double factor;  // asked for
        bool changes;
        double zoomed;  // the factor applied
    };
    // With the limit at 0.05, the second case starts at 0.075 pixels per unit and asks for 0.0375.
    // It is stopped at 0.05005, just above the limit, which is a factor of 1.001 / 1.5, about
    // 0.667. At the limit itself a zoom out is dropped, while zooming in is never held back, even
    // from 0.025.
    const TCase cases[] = {
        {"at the limit", 1.0, 0.5, false, 1.0},
        {"above it", 1.5, 0.5, true, (1 / 1.5) * 1.001},
        {"zooming in at the limit", 1.0, 2.0, true, 2.0},
        {"zooming in below it", 0.5, 3.0, true, 3.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set the scale through the camera: the field width that many pixels per unit give.
        std::shared_ptr<TPCPViewCameraParam> camera = CurrentCamera(*render);
        ASSERT_TRUE(camera);
        // For the scale 1.5 this is 400 / 0.075, about 5333 units across 400 pixels. Width and
        // height use the same scale, so the field keeps the 2:1 shape of the view.
        camera->fieldWidth = 400 / (limit * c.scale);
        camera->fieldHeight = 200 / (limit * c.scale);
        RenderNow(*render, 6, camera, CPCPCadRender::kNoResult);
        const double before = pcp::GetViewPixelsPerUnit(view);
        // Counted after the camera has been set, so that only a report from ZoomAt can raise it. A
        // zoom that changes nothing must not report.
        const std::size_t reports = rec.cameras.size();
        render->ZoomAt(POINT{200, 100}, c.factor, 7, CPCPCadRender::kNoImage);
        ASSERT_TRUE(rec.Drain(*render));
        EXPECT_EQ(rec.cameras.size() > reports, c.changes);
        EXPECT_NEAR(pcp::GetViewPixelsPerUnit(view) / before, c.zoomed, 1e-9);
    }
}

TEST_F(DeviceView, ThePointUnderTheCursorStaysThere) {
    auto render = Load(FrameDrawing().get(), "anchor.dxf");
    OdGsView* view = View(*render);
    // The centre alone would prove little, since a zoom about the middle passes there too. For
    // (37, 151) such a zoom by 1.25 would carry the point to about (-4, 164), far beyond the one
    // pixel allowed.
    const POINT cursors[] = {{37, 151}, {200, 100}, {399, 0}};
    for (const POINT& cursor : cursors) {
        for (double factor : {1.25, 0.8}) {
            // The world point has to be read before the zoom; afterwards it is mapped back through
            // the changed view and compared with the cursor.
            const OdGePoint3d world = DeviceToWorld(view, OdGePoint3d(cursor.x, cursor.y, 0));
            render->ZoomAt(cursor, factor, 8, CPCPCadRender::kNoImage);
            ASSERT_TRUE(rec.Drain(*render));
            const OdGePoint3d screen = WorldToDevice(view, world);
            EXPECT_NEAR(screen.x, cursor.x, 1.0);
            EXPECT_NEAR(screen.y, cursor.y, 1.0);
        }
    }
}

TEST_F(DeviceView, APanKeepsTheGrabbedPointUnderTheCursor) {
    auto render = Load(FrameDrawing().get(), "pan.dxf");
    OdGsView* view = View(*render);
    // Without a grab a pan does nothing.
    const OdGePoint3d start = view->position();
    render->PanTo(POINT{300, 150}, 9, 0);
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_TRUE(view->position().isEqualTo(start));
    EXPECT_TRUE(rec.cameras.empty());

    const OdGePoint3d grabbed = DeviceToWorld(view, OdGePoint3d(100, 50, 0));
    render->BeginPan(POINT{100, 50});
    render->PanTo(POINT{180, 90}, 10, CPCPCadRender::kNoImage);
    // Takes the grab anew at the cursor's present place. The two pans of (80, 40) and (70, 30)
    // must add up to (150, 70), bringing the point from (100, 50) to (250, 120); a grab taken
    // before the first pan was applied would spoil the sum.
    render->RestartPan(POINT{180, 90});
    render->PanTo(POINT{250, 120}, 11, CPCPCadRender::kNoImage);
    ASSERT_TRUE(rec.Drain(*render));
    const OdGePoint3d screen = WorldToDevice(view, OdGePoint3d(grabbed.x, grabbed.y, 0));
    EXPECT_NEAR(screen.x, 250, 1.0);
    EXPECT_NEAR(screen.y, 120, 1.0);
    // Both pans were queued with no drain between them, and each still reports its own camera.
    ASSERT_EQ(rec.cameras.size(), 2u);
    EXPECT_EQ(rec.cameras[1].superseded, 0);
    render->EndPan();
    // Once the pan has ended, a further PanTo is dropped as it was before the grab, so the count
    // of reports stays at two.
    render->PanTo(POINT{10, 10}, 12, 0);
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_EQ(rec.cameras.size(), 2u);
}

TEST_F(DeviceView, APickBeforeTheSnapBeginsIsTheOrigin) {
    auto render = Load(FrameDrawing().get(), "pick.dxf");
    ShowFrame(*render);
    // Points are compared from this index on, so earlier entries in the recorder do not matter.
    const std::size_t first = rec.points.size();
    render->PickPoint(POINT{200, 100}, rec.Point());
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_TRUE(rec.points[first].isEqualTo(OdGePoint3d(0, 0, 0)));
    // Once snapping, the pick is a world point of the drawing (the frame's centre lies under the view's).
    render->BeginSnap();
    render->PickPoint(POINT{200, 100}, rec.Point());
    // Queued behind the pick and before the drain. The pick must still be answered as a snapping
    // one, so the requests have to run in the order they were made.
    render->EndSnap();
    ASSERT_TRUE(rec.Drain(*render));
    ASSERT_EQ(rec.points.size(), first + 2);
    // 20 units are 2.5 pixels at the scale set by ShowFrame.
    EXPECT_NEAR(rec.points[first + 1].x, 1500, 20);
    EXPECT_NEAR(rec.points[first + 1].y, 750, 20);
}

TEST_F(DeviceView, TheBasePointCorrectionShiftsTheView) {
    auto render = Load(FrameDrawing().get(), "correct.dxf");
    OdGsView* view = View(*render);
    const OdGePoint3d target = view->target();
    render->RestoreBasePoint(rec.ViewCamera());
    render->BeginCorrectBasePoint(rec.ViewCamera());
    render->SetCorrectBasePoint(POINT{200, 100});
    ASSERT_TRUE(rec.Drain(*render));
    ASSERT_EQ(rec.viewCameras.size(), 2u);
    EXPECT_FALSE(rec.viewCameras[0]) << "no translation: restoring reports no camera";
    ASSERT_TRUE(rec.viewCameras[1]);
    const OdGePoint3d base = DeviceToWorld(view, OdGePoint3d(200, 100, 0));

    // To the base point itself: no shift, the saved camera.
    render->MoveCorrectBasePoint(base.x, base.y, 0, 13, CPCPCadRender::kNoImage);
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_FALSE(render->GetRunningDataForTest()->basePointTranslation);
    EXPECT_TRUE(view->target().isEqualTo(target));

    // Elsewhere: the base point is shown where the point is.
    render->MoveCorrectBasePoint(base.x - 100, base.y + 50, 0, 14, CPCPCadRender::kNoImage);
    render->EndCorrectBasePoint();
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_TRUE(view->target().isEqualTo(target + OdGeVector3d(100, -50, 0)));
    ASSERT_TRUE(render->GetRunningDataForTest()->basePointTranslation);

    // Every later camera is shifted the same way.
    auto camera = std::make_shared<TPCPViewCameraParam>(*rec.viewCameras[1]);
    RenderNow(*render, 15, camera, CPCPCadRender::kNoResult);
    EXPECT_TRUE(view->target().isEqualTo(target + OdGeVector3d(100, -50, 0)));

    // A second correction starts from no shift and the view as shown.
    const OdGePoint3d shown = view->target();
    render->BeginCorrectBasePoint(rec.ViewCamera());
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_FALSE(render->GetRunningDataForTest()->basePointTranslation);
    ASSERT_EQ(rec.viewCameras.size(), 3u);
    EXPECT_NEAR(rec.viewCameras[2]->target[0], shown.x, 1e-9);
    // Cancelling returns to the view the second correction began with, which already includes the
    // first shift, and clears the correction state.
    render->CancelCorrectBasePoint(16, CPCPCadRender::kNoImage);
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_TRUE(view->target().isEqualTo(shown));
    EXPECT_FALSE(render->GetRunningDataForTest()->correctState);
}

}  // namespace
