// The render device: its settings, the kit lock, regeneration only past the largest scale so far,
// viewports in a paper layout, the monochrome converter, the zoom-out limit (never a division by
// zero), changed entities, the log of the kit device, the OLE-frame cache and the background grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/gs/GsDevice.h"
#include "kit/render/GsCairoDevices.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZBackgroundGrip.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/VisualizeDevice.h"
#include "kithost/tests/TiledDrawing.h"
#include "platform/core/DebugOutput.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a database of its own, while the context and the class registration belong to the
// whole process, so this has to work however often it is called. The tests further down expect the
// result to hold a model space and layouts named "Model" and "Layout1".
OdDbDatabasePtr NewDrawing() {
    CODAContext::Initialize(CODAContext::GetInstance());
    // The registration outlasts a single test; the check makes the second and later drawings skip
    // rxInit instead of registering the class again.
    if (!odrxIsClassRegistered(L"CQZDbHostAppServices")) {
        CQZDbHostAppServices::rxInit();
    }
    return CQZDbHostAppServices::CreateObject()->createDatabase(true);
}

// A view interface with a chosen scale.
class ScaledView : public ICadViewDeviceHost {
public:
    // A factor of 1 leaves pixel lengths as they are, so expected values can be worked out from
    // the plain constants; 1.5 turns a length of 150 into 225.
    explicit ScaledView(double f = 1.0) : factor(f) {}
    double ScaleDpiF(double length) override { return length * factor; }
    double factor;
};

// Appends a line to model space and returns its id rather than the object. The pointers to the
// space and the line go out of scope on return, so a caller can open the id again, for writing
// too.
OdDbObjectId AddLine(OdDbDatabase* db, OdGePoint3d a, OdGePoint3d b) {
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(a);
    line->setEndPoint(b);
    return space->appendOdDbEntity(line.get());
}

// Gives each test a fresh drawing and document status. The device is handed the raw pointer
// db.get(), so db has to outlive it: as a fixture member it does, since the devices are locals of
// the test bodies. A test that replaces db must do so before it calls Make.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = NewDrawing();
        status = std::make_shared<CDocStatus>();
    }
    // The device made here has no kit device yet; Create has to follow before anything can be
    // rendered. The final 0 leaves all tiles of the model layout showing, where 1 shows the active
    // tile alone.
    std::unique_ptr<CVisualizeDevice> Make(int w = 200, int h = 100) {
        auto d = std::make_unique<CVisualizeDevice>(nullptr, w, h, db.get(), status, 0);
        return d;
    }
    OdDbDatabasePtr db;
    std::shared_ptr<CDocStatus> status;
    ScaledView view;
};

// The halving rounds down, so 17 processors give 8 threads and a single processor gives 0.
TEST(DeviceSettings, RegenerationThreadsAreHalfTheProcessors) {
    const std::pair<unsigned, unsigned> cases[] = {{1, 0}, {2, 1}, {16, 8}, {17, 8}};
    for (auto [processors, threads] : cases) {
        EXPECT_EQ(MaxRegenThreadsFor(processors), threads) << processors;
    }
}

// A name is passed on only when it is one of the two display modules. Another module's name or a
// path in the setting is replaced by WinOpenGL.txv, so the setting cannot make the device load
// some other library.
TEST(DeviceSettings, OnlyTheTwoDisplayModulesMayBeChosen) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"WinOpenGL.txv", L"WinOpenGL.txv"},
        {L"WinDirectX.txv", L"WinDirectX.txv"},
        {L"", L"WinOpenGL.txv"},
        {L"TD_PdfExport", L"WinOpenGL.txv"},
        {L"../../tmp/evil.so", L"WinOpenGL.txv"},
    };
    for (auto [configured, chosen] : cases) {
        EXPECT_EQ(ChooseRenderModuleName(configured), chosen) << configured;
    }
}

TEST(DeviceSettings, TheColourConverterModes) {
    OdSmartPtr<CQZColorConversionCallback> c = CQZColorConversionCallback::createObject();
    const ODCOLORREF in = 0x12345678;  // top 0x12, B 0x34, G 0x56, R 0x78
    // With these bytes the sum is 0.587 * 86 + 0.2989 * 120 + 0.114 * 52 = 92.278. The conversion
    // to unsigned cuts it to 92 (0x5C), so mode 3 has to answer 0x125C5C5C; a converter that
    // rounded up would fail here.
    const double grey = 0.587 * 0x56 + 0.2989 * 0x78 + 0.114 * 0x34;
    const unsigned g = unsigned(grey);
    // Modes 1 to 4 change the colour but keep the top byte 0x12, while mode 5 replaces the whole
    // value, top byte included. Mode 9 stands for an unlisted mode, which hands the colour back
    // unchanged just as mode 0 does.
    const std::pair<int, ODCOLORREF> cases[] = {
        {0, in},         {1, 0x120000FF}, {2, 0x12FF0000}, {3, 0x12000000u | g | (g << 8) | (g << 16)},
        {4, 0x12000000}, {5, 0x00FFFFFF}, {9, in},
    };
    for (auto [mode, out] : cases) {
        c->m_mode = mode;
        EXPECT_EQ(c->convert(in), out) << mode;
    }
}

TEST_F(DeviceTest, RenderBeforeCreateAnswersWithoutTheKitLock) {
    auto device = Make();
    // Two promises fix the order of events: Render starts only once the other thread surely holds
    // the lock, and the lock is kept until the wait for Render's answer is over.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto result = std::async(std::launch::async, [&] { return device->Render(); });
    // The time limit turns a Render that blocks on the lock into a failed check instead of a test
    // that hangs.
    const bool answered = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The lock is released and the thread joined before the first ASSERT. A fatal assertion
    // returns from the test at once, and destroying a thread that is still joinable would end the
    // process; a Render still waiting for the lock would also keep the future's destructor
    // waiting.
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered) << "Render waited for the kit lock";
    EXPECT_EQ(result.get(), kRenderNoDevice);
    // CreateEditor depends on the kit device as well and answers null without one.
    EXPECT_EQ(device->CreateEditor(&view, nullptr, nullptr), nullptr);
}

TEST_F(DeviceTest, CreateSetsUpTheLayoutAndTheZoomOutLimit) {
    AddLine(db.get(), OdGePoint3d(0, 0, 0), OdGePoint3d(300, 100, 0));
    ScaledView scaled(1.5);
    auto device = Make();
    ASSERT_EQ(device->Create(&scaled), 1);
    EXPECT_TRUE(device->HasKitDevice());
    EXPECT_FALSE(device->GetActiveLayoutId().isNull());
    EXPECT_EQ(device->IsPlanView(), 1);
    // 150 pixels (scaled by 1.5) across the wider side of the extents, 300 units.
    EXPECT_NEAR(*device->GetMinimumZoomScale(), 225.0 / 300.0, 1e-9);
    EXPECT_GT(device->GetRegeneratedScale(), 0);
    EXPECT_EQ(device->Render(), kRenderDone);
    // Destroy takes away the kit device only. The CVisualizeDevice itself stays usable: Render
    // goes back to answering kRenderNoDevice, and the layout tests below call Create on the same
    // object again.
    device->Destroy();
    EXPECT_FALSE(device->HasKitDevice());
    EXPECT_EQ(device->Render(), kRenderNoDevice);
}

// The limit is 150 pixels divided by the longer side of the box: 150 / 300 = 0.5 for the wide box
// and 150 / 150 = 1 for the tall one. A box without a finite, positive longer side gives 0, which
// is a defined value and not the result of a division. No Create is needed for this calculation.
TEST_F(DeviceTest, TheZoomOutLimitNeverDividesByZero) {
    auto device = Make();
    struct Case {
        const char* what;
        OdGeExtents3d box;
        double limit;
    };
    const Case cases[] = {
        {"wide", OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(300, 100, 0)), 0.5},
        {"tall", OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 150, 0)), 1.0},
        {"a point", OdGeExtents3d(OdGePoint3d(5, 5, 0), OdGePoint3d(5, 5, 0)), 0.0},
        {"not a number", OdGeExtents3d(OdGePoint3d(NAN, 0, 0), OdGePoint3d(1, NAN, 0)), 0.0},
        {"infinite", OdGeExtents3d(OdGePoint3d(-INFINITY, 0, 0), OdGePoint3d(INFINITY, 1, 0)), 0.0},
    };
    // All cases run on one device, so the point has to overwrite the 1.0 left by the tall box; an
    // early return that kept the old limit would be caught.
    for (const Case& c : cases) {
        device->UpdateZoomOutLimit(c.box, &view);
        EXPECT_TRUE(std::isfinite(*device->GetMinimumZoomScale())) << c.what;
        EXPECT_NEAR(*device->GetMinimumZoomScale(), c.limit, 1e-12) << c.what;
    }
}

// The device remembers the largest scale it has regenerated for. Zooming out, or back in to below
// that scale, reuses the finer graphics it already has, and only a scale beyond it causes new
// work.
TEST_F(DeviceTest, RegenerationOnlyPastTheLargestScaleSoFar) {
    AddLine(db.get(), OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0));
    auto device = Make(100, 100);
    ASSERT_EQ(device->Create(&view), 1);
    // The property belongs to the kit device, so it can be set only after Create and would have to
    // be set again after a Destroy.
    device->GetGsDevice()->properties()->putAt(L"RegenCoef", OdRxVariantValue(1.0).get());
    OdGsView* v = device->GetActiveView();
    // The window is 100 pixels wide and the field 100 / ppu units, which makes the scale exactly
    // ppu pixels per unit: zoomTo(10) shows 10 units. The assertion inside leaves only the lambda,
    // not the test.
    auto zoomTo = [&](double ppu) {
        v->setView(OdGePoint3d(5, 5, 1), OdGePoint3d(5, 5, 0), OdGeVector3d(0, 1, 0), 100.0 / ppu,
                   100.0 / ppu);
        ASSERT_EQ(device->Render(), kRenderDone);
    };
    zoomTo(1.0);
    const double start = device->GetRegeneratedScale();
    // The first step must count as growth, so the scale reached by now has to lie below 10;
    // otherwise the table would prove nothing.
    ASSERT_LT(start, 10.0);
    // 10 raises the remembered scale, 2 and 8 stay below it and leave it at 10, and 12 passes it
    // and becomes the new maximum.
    const std::pair<double, double> steps[] = {{10, 10}, {2, 10}, {8, 10}, {12, 12}};
    for (auto [scale, regenerated] : steps) {
        zoomTo(scale);
        EXPECT_NEAR(device->GetRegeneratedScale(), regenerated, 1e-9) << scale;
    }
    // Without the coefficient nothing is regenerated however far the view zooms in.
    device->GetGsDevice()->properties()->putAt(L"RegenCoef", OdRxVariantValue(0.5).get());
    zoomTo(50);
    EXPECT_NEAR(device->GetRegeneratedScale(), 12, 1e-9);
}

TEST_F(DeviceTest, APaperLayoutMaximizesNoViewport) {
    ASSERT_EQ(db->setCurrentLayout(L"Layout1"), eOk);
    auto device = Make();
    ASSERT_EQ(device->Create(&view), 1);
    EXPECT_EQ(device->SetViewportRect(1), 0);
    // The odd starting value shows that SaveCamera really writes its answer: a call that left the
    // variable alone would leave 7 behind.
    int changed = 7;
    device->SaveCamera(&changed);
    EXPECT_EQ(changed, 0);
}

TEST_F(DeviceTest, TheMonochromeConverterIsInstalledOnce) {
    status->backgroundColor = 0x202020;
    auto device = Make();
    ASSERT_EQ(device->Create(&view), 1);
    // The second call below must find the converter of the first and keep it. Replacing it would
    // show up as a different pointer.
    device->SetColorConverter();
    CQZColorConversionCallback* first = device->GetColorConverter();
    device->SetColorConverter();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->GetColorConverter(), first) << "one converter";
    // Mode 4 turns each colour black (see the converter test), which is why the kit device has to
    // draw against white while the converter is in place.
    EXPECT_EQ(first->m_mode, 4);
    EXPECT_EQ(device->GetGsDevice()->getBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(status->backgroundColor, 0x202020u) << "the document keeps its own colour";
    // It survives a layout switch: the new kit device draws against white again.
    device->Destroy();
    ASSERT_EQ(device->Create(&view), 1);
    EXPECT_EQ(device->GetGsDevice()->getBackgroundColor(), 0xFFFFFFu);
    device->ClearColorConverter();
    // Clearing without a converter must do no harm. Afterwards the kit device is back on the
    // document's colour, which could be restored because the status object was never overwritten.
    device->ClearColorConverter();
    EXPECT_EQ(device->GetColorConverter(), nullptr);
    EXPECT_EQ(device->GetGsDevice()->getBackgroundColor(), 0x202020u);
}

TEST_F(DeviceTest, AChangedEntityGrowsTheExtentsWhereItReachesBeyond) {
    AddLine(db.get(), OdGePoint3d(0, 0, 0), OdGePoint3d(100, 100, 0));
    auto device = Make();
    ASSERT_EQ(device->Create(&view), 1);
    // A copy, not a reference: the device's own extents change below and are compared with this
    // state.
    const OdGeExtents3d before = device->GetViewExtents();
    const double limit = *device->GetMinimumZoomScale();
    OdDbLinePtr none = OdDbLine::createObject();  // zero length, no extents change
    none->setStartPoint(OdGePoint3d(50, 50, 0));
    none->setEndPoint(OdGePoint3d(50, 50, 0));
    device->OnEntityChanged(none.get(), &view);
    EXPECT_EQ(device->GetViewExtents().minPoint(), before.minPoint());
    EXPECT_EQ(device->GetViewExtents().maxPoint(), before.maxPoint());
    // Only x = 400 lies beyond the drawing's 0 to 100, since y runs from 50 to 60, so one
    // coordinate of one corner moves. The longer side grows from 100 to 400 and the zoom-out limit
    // falls from 150 / 100 = 1.5 to 150 / 400 = 0.375.
    OdDbLinePtr far = OdDbLine::createObject();
    far->setStartPoint(OdGePoint3d(50, 50, 0));
    far->setEndPoint(OdGePoint3d(400, 60, 0));
    device->OnEntityChanged(far.get(), &view);
    EXPECT_DOUBLE_EQ(device->GetViewExtents().maxPoint().x, 400);
    EXPECT_DOUBLE_EQ(device->GetViewExtents().maxPoint().y, before.maxPoint().y) << "y stays";
    EXPECT_DOUBLE_EQ(device->GetViewExtents().minPoint().x, before.minPoint().x);
    EXPECT_LT(*device->GetMinimumZoomScale(), limit) << "recomputed for the wider drawing";
}

// The device's frame as pixels.
std::vector<std::uint32_t> FramePixels(CVisualizeDevice& device) {
    // The result is empty when the device is not a bitmap device or has no surface yet. Callers
    // must check for that before comparing, because two empty frames would count as equal
    // pictures.
    auto* bitmap = dynamic_cast<OdGsBitmapDevice*>(device.GetGsDevice());
    if (!bitmap || !bitmap->surface()) {
        return {};
    }
    cairo_surface_t* s = bitmap->surface();
    // Cairo may still hold drawing back; the flush completes it, which is required before the
    // pixel memory is read directly.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and can be larger than four times the width. Stepping by it and
        // copying just w pixels keeps the padding at the end of a row out of the comparison.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        out.insert(out.end(), row, row + w);
    }
    return out;
}

// An edited entity of the drawing is painted again where it was and where it is now, not the whole
// view (a million entities at extents), and the picture is the one a fresh device draws.
TEST_F(DeviceTest, AnEditedEntityRepaintsWhereItChangedOnly) {
    // The lines stand 5 units apart from x = 0 to 198, so the edited line crosses some of them
    // both at its old and at its new place. A partial repaint therefore has to restore its
    // neighbours too, not merely erase and draw one line.
    for (int i = 0; i < 40; ++i) {
        AddLine(db.get(), OdGePoint3d(i * 5, 0, 0), OdGePoint3d(i * 5 + 3, 100, 0));
    }
    const OdDbObjectId moved = AddLine(db.get(), OdGePoint3d(10, 40, 0), OdGePoint3d(30, 60, 0));
    auto device = Make(400, 200);
    ASSERT_EQ(device->Create(&view), 1);
    // The lines fill the view.
    device->GetActiveView()->setView(OdGePoint3d(100, 50, 1), OdGePoint3d(100, 50, 0), OdGeVector3d(0, 1, 0), 220, 110);
    ASSERT_EQ(device->Render(), kRenderDone);
    const std::vector<std::uint32_t> before = FramePixels(*device);
    ASSERT_FALSE(before.empty());
    // The view reaches from -10 to 210 and from -5 to 105, a little past the lines, so the corner
    // pixel before[0] is background. Requiring more than 1000 other pixels rules out comparing
    // blank pictures.
    ASSERT_GT(std::count_if(before.begin(), before.end(), [&](std::uint32_t p) { return p != before[0]; }), 1000)
        << "the lines are in view";
    {
        // The block closes the line before the device is told of the change; the entity is opened
        // again below, for reading.
        OdDbLinePtr line = OdDbLine::cast(moved.openObject(OdDb::kForWrite));
        line->setStartPoint(OdGePoint3d(150, 40, 0));
        line->setEndPoint(OdGePoint3d(170, 60, 0));
    }
    // Changing the database object alone is not enough for this test: the device is told which
    // entity changed and its model is invalidated, both before Render, which then has to report a
    // partial frame.
    device->UpdateEntityDisplay(OdDbEntity::cast(moved.openObject()).get());
    device->InvalidateModel(false);
    ASSERT_EQ(device->Render(), kRenderDone);
    auto* bitmap = dynamic_cast<OdGsBitmapDevice*>(device->GetGsDevice());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->lastFrameKind(), OdGsBitmapDevice::kPartial) << "the whole view was painted again";

    auto fresh = Make(400, 200);
    ASSERT_EQ(fresh->Create(&view), 1);
    // The camera is copied from the first device, so a differing pixel can come only from the way
    // the picture was painted and not from another view.
    fresh->GetActiveView()->setView(device->GetActiveView()->position(), device->GetActiveView()->target(),
                                    device->GetActiveView()->upVector(), device->GetActiveView()->fieldWidth(),
                                    device->GetActiveView()->fieldHeight());
    ASSERT_EQ(fresh->Render(), kRenderDone);
    const std::vector<std::uint32_t> edited = FramePixels(*device), drawn = FramePixels(*fresh);
    ASSERT_FALSE(edited.empty());
    // Without this check an edit that never reached the screen could be mistaken for a good
    // repaint in the first picture.
    EXPECT_NE(edited, before) << "the line moved on the screen";
    // This form of std::mismatch reads the second range as far as the first one goes, so the sizes
    // must agree before it runs. On failure its result shows the index of the first differing
    // pixel.
    ASSERT_EQ(edited.size(), drawn.size());
    EXPECT_EQ(std::mismatch(edited.begin(), edited.end(), drawn.begin()).first - edited.begin(),
              std::ptrdiff_t(edited.size()))
        << "the edited picture differs from a fresh one";
}

TEST_F(DeviceTest, TheKitDevicesMessagesGoToTheDebugLog) {
    // The process id keeps test programs running at the same time from sharing a file. Removing
    // the file first stops text left by an earlier run from satisfying the searches below.
    const fs::path log = fs::temp_directory_path() / ("np-vdlog-" + std::to_string(::getpid()) + ".log");
    fs::remove(log);
    SetKitDebugLogOn(true);
    np::SetDebugOutputSink(np::DebugSink::File, log.string());
    CVDLogger logger;
    // One message arrives as a narrow string and one as wide characters outside ASCII; both have
    // to end up in the file as the same bytes as the narrow literals searched for.
    logger.Error(OdString("narrow only"));
    logger.Warning(L"宽字");
    logger.Message(L"m");
    // The sink and the log switch are global, so they are put back for the tests that follow, and
    // the sink is turned away from the file before it is read.
    np::SetDebugOutputSink(np::DebugSink::None);
    SetKitDebugLogOn(false);
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("Planora--VisualizeDevice--Error:narrow only"), std::string::npos) << s.str();
    EXPECT_NE(s.str().find("VisualizeDevice--Warning:宽字"), std::string::npos);
    EXPECT_NE(s.str().find("VisualizeDevice--Message:m"), std::string::npos);
    fs::remove(log);
}

// ---------------------------------------------------------------------------------------------------
// OLE-frame cache

TEST_F(DeviceTest, CacheKeysCountEveryEntryEverMade) {
    OdDbObjectId a = AddLine(db.get(), OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
    OdDbObjectId b = AddLine(db.get(), OdGePoint3d(5, 5, 0), OdGePoint3d(6, 6, 0));
    CGsModelByDeviation cache;
    cache.AddEntity(OdDbEntity::cast(a.openObject()).get(), nullptr);
    cache.AddEntity(OdDbEntity::cast(b.openObject()).get(), nullptr);
    // The first line has key 0 and the second key 1. Removal sets slot 0 to null but keeps it, so
    // the map still counts 2 and the next entry gets key 2. If the slot were erased, a key taken
    // from the count would be 1 and collide with the second line.
    cache.RemoveEntity(OdDbEntity::cast(a.openObject()).get());
    EXPECT_EQ(cache.entries.size(), 2u) << "an entry is emptied, never erased";
    EXPECT_EQ(cache.entries[0], nullptr);
    cache.AddEntity(OdDbEntity::cast(a.openObject()).get(), nullptr);
    // The count is checked first because operator[] on a map inserts a null entry for an absent
    // key, which the next line would then dereference.
    ASSERT_TRUE(cache.entries.count(2));
    EXPECT_EQ(cache.entries[2]->key, 2u);
}

TEST_F(DeviceTest, OnlyWhatComesIntoViewIsRefreshedAndOwnersAreMarkedOncePerPass) {
    OdDbObjectId near = AddLine(db.get(), OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
    OdDbObjectId far = AddLine(db.get(), OdGePoint3d(100, 100, 0), OdGePoint3d(101, 101, 0));
    CGsModelByDeviation cache;
    std::vector<OdDbObjectId> marked;
    // The recorder takes the place of the callback that marks owners, so the test sees which
    // owners are marked, how often and in what order.
    cache.markModified = [&marked](const OdDbObjectId& id) { marked.push_back(id); };
    cache.AddEntity(OdDbEntity::cast(near.openObject()).get(), nullptr);
    cache.AddEntity(OdDbEntity::cast(far.openObject()).get(), nullptr);
    cache.AddEntity(OdDbEntity::cast(near.openObject()).get(), nullptr);  // seen twice, one owner
    cache.MarkAllPending();
    // Keys 0 and 2 belong to the near line and key 1 to the far one. This box reaches only the
    // near line, so both of its entries leave the pending set, yet their common owner is marked
    // once.
    cache.RefreshVisible(OdGeExtents3d(OdGePoint3d(-10, -10, 0), OdGePoint3d(10, 10, 0)));
    EXPECT_EQ(marked, std::vector<OdDbObjectId>{near});
    EXPECT_EQ(cache.pendingKeys.size(), 1u) << "the far line waits";
    EXPECT_EQ(cache.entries[0]->baseInfo->graphicsOwner, near) << "found once, remembered";
    // A later pan brings it into view without a new zoom.
    cache.RefreshVisible(OdGeExtents3d(OdGePoint3d(90, 90, 0), OdGePoint3d(110, 110, 0)));
    // The near line is not marked a second time: its keys left the pending set in the first pass,
    // and a refresh looks only at pending keys.
    EXPECT_EQ(marked, (std::vector<OdDbObjectId>{near, far}));
    EXPECT_TRUE(cache.pendingKeys.empty());
    // An owner erased meanwhile is passed by without being touched.
    cache.MarkAllPending();
    OdDbEntityPtr gone = OdDbEntity::cast(far.openObject(OdDb::kForWrite));
    gone->erase();
    // Releasing the pointer closes the erased entity, so the refresh meets it as erased and not as
    // still open for writing.
    gone.release();
    marked.clear();
    cache.RefreshVisible(OdGeExtents3d(OdGePoint3d(-200, -200, 0), OdGePoint3d(200, 200, 0)));
    EXPECT_EQ(marked, std::vector<OdDbObjectId>{near});
}

// A gap of 1e-11 still counts as touching and one of 0.001 does not. The test covers all three
// axes: the last box overlaps in x and y, but lies at z = 1 to 2 while the other box is flat at z
// = 0.
TEST(OleBoxTest, BoxesMeetWithinThePointTolerance) {
    const OdGeExtents3d b(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0));
    struct Case {
        OdGeExtents3d e;
        bool meets;
    };
    const Case cases[] = {
        {OdGeExtents3d(OdGePoint3d(5, 5, 0), OdGePoint3d(6, 6, 0)), true},
        {OdGeExtents3d(OdGePoint3d(10 + 1e-11, 0, 0), OdGePoint3d(12, 1, 0)), true},
        {OdGeExtents3d(OdGePoint3d(10.001, 0, 0), OdGePoint3d(12, 1, 0)), false},
        {OdGeExtents3d(OdGePoint3d(1, 1, 1), OdGePoint3d(2, 2, 2)), false},  // never reaches z = 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtentsMeet(c.e, b), c.meets);
    }
}

// ---------------------------------------------------------------------------------------------------
// Background grid

// A world-to-device matrix under which a c x c cell at the origin is `diagonal` pixels across.
OdGeMatrix3d CellDiagonal(double diagonal, double cell = 1000.0) {
    // The diagonal of a square cell is its side times the square root of 2. For 30 pixels and a
    // side of 1000 the scale is 30 / 1414.2, about 0.0212, so the cell's side measures about 21.2
    // pixels.
    return OdGeMatrix3d::scaling(diagonal / (cell * std::sqrt(2.0)));
}

TEST(GridTest, SpacingFollowsTheZoom) {
    // The diagonal may lie between 20 and 60 pixels, both ends included. A diagonal of 200 shrinks
    // by 5 to 40, giving a spacing of 200. One of 3 grows to 15, still too small, and then to 75,
    // giving 25000; that is past 60 but is not shrunk again, which would go back and forth
    // forever.
    const std::pair<double, double> cases[] = {{30, 1000}, {3, 25000}, {200, 200}, {20, 1000}, {60, 1000}};
    for (auto [diagonal, spacing] : cases) {
        EXPECT_DOUBLE_EQ(GridSpacingFor(CellDiagonal(diagonal), 1000, 20, 60), spacing) << diagonal;
    }
}

// A zero diagonal stays zero however often the spacing grows, an infinite one never shrinks into
// the range, and NaN fails every comparison. The answer 0 means no grid. The scale of 1e-300 is
// finite and above zero, yet it is refused in the same way.
TEST(GridTest, ADegenerateMatrixDrawsNoGridAndNeverLoops) {
    OdGeMatrix3d zero = OdGeMatrix3d::scaling(0.0);
    OdGeMatrix3d nan = OdGeMatrix3d::scaling(NAN);
    OdGeMatrix3d inf = OdGeMatrix3d::scaling(INFINITY);
    OdGeMatrix3d tiny = OdGeMatrix3d::scaling(1e-300);
    for (const OdGeMatrix3d& m : {zero, nan, inf, tiny}) {
        EXPECT_EQ(GridSpacingFor(m, 1000, 20, 60), 0.0);
    }
}

TEST(GridTest, LinesPassThroughTheOrigin) {
    const double s = 200;
    const double m = s - s / 10;
    EXPECT_DOUBLE_EQ(GridSnapDown(130, 0, s, m), 0);
    EXPECT_DOUBLE_EQ(GridSnapUp(950, 0, s, m), 1000);
    // Below zero, down must mean toward minus infinity. Cutting off the fraction would take -30 to
    // 0 in both directions and leave the strip left of the origin without its line.
    EXPECT_DOUBLE_EQ(GridSnapDown(-30, 0, s, m), -200);
    EXPECT_DOUBLE_EQ(GridSnapUp(-30, 0, s, m), 0);
    // A value already on a line stays there; it must not fall back a whole step to 200.
    EXPECT_DOUBLE_EQ(GridSnapDown(400, 0, s, m), 400);
}

TEST(GridTest, AttachedTheGridDrawsAndLeavesItsDataDetachedNone) {
    CQZBackgroundGrip::RegisterClass();
    // Registering again has to be harmless, and the object can then be made by its class name.
    CQZBackgroundGrip::RegisterClass();
    OdRxObjectPtr made = odrxCreateObject(L"CQZBackgroundGrip");
    CQZBackgroundGripPtr grid = CQZBackgroundGrip::cast(made.get());
    ASSERT_TRUE(grid);
    OdSmartPtr<OdGsBitmapDevice> device = OdGsBitmapDevice::createObject();
    device->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGsViewPtr view = device->createView();
    device->addView(view.get());
    // 1 pixel per unit: a 1000-unit cell is far too large, the spacing shrinks to 40.
    view->setView(OdGePoint3d(130, 40, 1), OdGePoint3d(130, 40, 0), OdGeVector3d(0, 1, 0), 400, 300);
    grid->Init(nullptr, device.get(), 20, 60);
    grid->Attach(view.get());
    EXPECT_TRUE(grid->IsAttached());
    EXPECT_EQ(grid->GetGridData(), nullptr) << "nothing drawn yet";
    // The grid works out its data while it is being drawn, which is why there was none after
    // Attach. The spacing goes 1000, 200, 40: a cell of 40 has a diagonal of about 56.6 pixels and
    // is the first to fit below 60. The major lines lie five minor ones apart.
    device->update();
    std::shared_ptr<TGripData> data = grid->GetGridData();
    ASSERT_NE(data, nullptr);
    EXPECT_DOUBLE_EQ(data->minorSpacing, 40);
    EXPECT_DOUBLE_EQ(data->majorSpacing, 200);
    EXPECT_DOUBLE_EQ(data->unitsPerPixel, 1.0);
    // The visible area runs from x = -70 to 330 around the target; lines lie on multiples of 40.
    EXPECT_DOUBLE_EQ(std::fmod(data->minorFirst.x - data->worldToEye(0, 3), 40.0), 0.0);
    // The data is in eye coordinates, measured from the target at x = 130, so the visible edges
    // are -200 and 200. The lines must cover them: the nearest multiples of 40 outside are the
    // world positions -80 and 360. The 1e-9 allows for rounding.
    EXPECT_LE(data->minorFirst.x, -70 - 130 + 1e-9);
    EXPECT_GE(data->minorSecond.x, 330 - 130 - 1e-9);
    // Detach takes the drawable out of the view and drops the grid's hold on its data; the shared
    // pointer kept in this test still owns what was drawn.
    grid->Detach();
    EXPECT_FALSE(grid->IsAttached());
    EXPECT_EQ(grid->GetGridData(), nullptr);
    EXPECT_EQ(view->numDrawables(), 0u);
}

}  // namespace

namespace {

// Two tiled viewports side by side in the model layout, the left one current.
OdDbDatabasePtr TwoTiles() {
    OdDbDatabasePtr db = NewDrawing();
    // The line runs through (50, 50), the point both tiles look at, so each tile has something to
    // show.
    AddLine(db.get(), OdGePoint3d(0, 50, 0), OdGePoint3d(100, 50, 0));
    SplitIntoTwoTiles(db.get());
    return db;
}

TEST_F(DeviceTest, TwoTilesFrameTheActiveOneWithEntry150AtWidth4) {
    // The fixture's drawing is replaced before Make, because the device keeps working with the
    // database it is given there.
    db = TwoTiles();
    auto device = Make(400, 200);
    ASSERT_EQ(device->Create(&view), 1);
    OdGsLayoutHelper* layout = device->GetLayoutDevice();
    ASSERT_EQ(layout->numViews(), 2);
    OdGsView* active = layout->activeView();
    EXPECT_TRUE(active->isViewportBorderVisible());
    ODCOLORREF colour = 0;
    int width = 0;
    active->getViewportBorderProperties(colour, width);
    EXPECT_EQ(colour, odcmAcadPalette(0)[150]);
    EXPECT_EQ(width, 4);
    EXPECT_FALSE(layout->viewAt(1)->isViewportBorderVisible());
}

TEST_F(DeviceTest, TheActiveTileShownAloneAndBack) {
    db = TwoTiles();
    auto device = Make(400, 200);
    ASSERT_EQ(device->Create(&view), 1);
    OdGsLayoutHelper* layout = device->GetLayoutDevice();
    OdGsView* active = layout->activeView();
    // The answer 1 means that something changed. The active tile grows from the left half to the
    // whole window and the other one is hidden rather than removed, so that it can be brought
    // back.
    ASSERT_EQ(device->SetViewportRect(1), 1);
    OdGePoint2d lo, hi;
    active->getViewport(lo, hi);
    EXPECT_EQ(lo, OdGePoint2d(0, 0));
    EXPECT_EQ(hi, OdGePoint2d(1, 1));
    EXPECT_FALSE(layout->viewAt(1)->isVisible());
    // Updating the layout is where the frame could come back by mistake, because the layout still
    // has two views although only one is visible.
    device->UpdateLayout();
    EXPECT_FALSE(active->isViewportBorderVisible()) << "no frame while shown alone";
    ASSERT_EQ(device->SetViewportRect(0), 1);
    active->getViewport(lo, hi);
    EXPECT_EQ(hi, OdGePoint2d(0.5, 1));
    EXPECT_TRUE(layout->viewAt(1)->isVisible());
    EXPECT_EQ(device->SetViewportRect(0), 0) << "nothing to put back";
}

TEST_F(DeviceTest, ALayoutSwitchKeepsTheCameraOfTheTileShownAlone) {
    db = TwoTiles();
    // Built directly instead of through Make because the last argument has to be 1 here, which
    // makes Create show the active tile alone from the start.
    auto device = std::make_unique<CVisualizeDevice>(nullptr, 400, 200, db.get(), status, 1);
    ASSERT_EQ(device->Create(&view), 1);
    OdGsView* active = device->GetLayoutDevice()->activeView();
    ASSERT_FALSE(device->GetLayoutDevice()->viewAt(1)->isVisible()) << "the setting shows the tile alone";
    active->zoom(4.0);
    const double field = active->fieldWidth();
    // The camera has to be kept at this point, before the current layout changes: the zoomed view
    // goes away with the kit device, and each later Create builds new views.
    device->Destroy();
    ASSERT_EQ(db->setCurrentLayout(L"Layout1"), eOk);
    ASSERT_EQ(device->Create(&view), 1);
    device->Destroy();
    ASSERT_EQ(db->setCurrentLayout(L"Model"), eOk);
    ASSERT_EQ(device->Create(&view), 1);
    // The view is fetched again because the earlier pointer belonged to the kit device that was
    // destroyed.
    active = device->GetLayoutDevice()->activeView();
    EXPECT_NEAR(active->fieldWidth(), field, 1e-9) << "the camera came back";
    OdGePoint2d lo, hi;
    active->getViewport(lo, hi);
    EXPECT_EQ(hi, OdGePoint2d(1, 1)) << "still alone";
}

}  // namespace

namespace {

// Stand-ins registered under the reference line's name: one of that class, one of another class.
class TestReferenceLine : public OdRxObject {
public:
    static OdRxObjectPtr Make() { return OdRxObjectPtr(new TestReferenceLine); }
    // The class is looked up at the time of the call, since it exists only while the test below
    // has it registered.
    OdRxClass* isA() const override { return odrxGetClass(L"CReferenceLine"); }
};
class NotAReferenceLine : public OdRxObject {
public:
    // Without an isA of its own this object reports the base class, so it fails the kind check
    // even when it was made under the right class name.
    static OdRxObjectPtr Make() { return OdRxObjectPtr(new NotAReferenceLine); }
};

TEST(ReferenceLineTest, MadeByItsRegisteredClassName) {
    try {
        CreateReferenceLineObject();
        ADD_FAILURE() << "made without a registered class";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotInitializedYet) << "error 255";
    }
    OdRxClass* cls = newOdRxClass(L"CReferenceLine", OdRxObject::desc(), &TestReferenceLine::Make);
    EXPECT_TRUE(CreateReferenceLineObject());
    // The registered name stays and only the constructor is exchanged, which shows that the object
    // made is checked as well as the name.
    cls->setConstructor(&NotAReferenceLine::Make);
    EXPECT_THROW(CreateReferenceLineObject(), OdError_NotThatKindOfClass);
    // The class table is shared by the whole process, so the name is removed again; a repeated run
    // of this test depends on finding it unregistered.
    deleteOdRxClass(cls);
}

}  // namespace

namespace {

// An OLE frame of model space (10..20 both ways) seen through two viewports of "Layout1", each at
// twice its size: the left one centred at (50, 50) on the paper, the right one at (150, 50).
OdDbDatabasePtr OleThroughTwoViewports(OdDbObjectId& frameId) {
    // Each viewport shows 20 model units on 40 paper units, hence the factor of 2. Its view centre
    // (15, 15) is the middle of the frame, so the frame lands in the middle of the viewport, 20
    // units wide: from 40 to 60 in the left one and from 140 to 160 in the right one.
    OdDbDatabasePtr db = NewDrawing();
    OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
    frame->setPosition(OdGePoint3d(10, 20, 0), OdGePoint3d(20, 10, 0));
    frameId = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))
                  ->appendOdDbEntity(frame.get());
    OdDbLayoutPtr layout = OdDbLayout::cast(db->findLayoutNamed(L"Layout1").openObject());
    OdDbBlockTableRecordPtr paper =
        OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject(OdDb::kForWrite));
    for (double x : {50.0, 150.0}) {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        paper->appendOdDbEntity(vp.get());
        vp->setCenterPoint(OdGePoint3d(x, 50, 0));
        vp->setWidth(40);
        vp->setHeight(40);
        vp->setViewCenter(OdGePoint2d(15, 15));
        vp->setViewHeight(20);
        vp->setOn();
    }
    return db;
}

TEST(OleLayoutTest, AModelFrameSeenThroughTwoViewportsHasTwoEntriesSharingOneRecord) {
    OdDbObjectId frameId;
    OdDbDatabasePtr db = OleThroughTwoViewports(frameId);
    ASSERT_EQ(db->setCurrentLayout(L"Layout1"), eOk);
    ScaledView view;
    CVisualizeDevice device(nullptr, 400, 200, db.get(), std::make_shared<CDocStatus>(), 0);
    ASSERT_EQ(device.Create(&view), 1);
    std::shared_ptr<CGsModelByDeviation> cache = device.GetCurrentOleCache();
    ASSERT_NE(cache, nullptr);
    std::vector<std::shared_ptr<CEntityByDeviation>> entries;
    for (const auto& [key, entry] : cache->entries) {
        // Removed entries stay in the map as null, so a walk over it has to skip them.
        if (entry) {
            entries.push_back(entry);
        }
    }
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->baseInfo, entries[1]->baseInfo) << "one record for both";
    EXPECT_EQ(entries[0]->baseInfo->entity, frameId);
    std::vector<double> centres;
    for (const auto& e : entries) {
        centres.push_back((e->extents.minPoint().x + e->extents.maxPoint().x) / 2);
        EXPECT_NEAR(e->extents.maxPoint().x - e->extents.minPoint().x, 20, 1e-9) << "twice the frame's 10";
    }
    // The order of the two viewports' entries is not part of what is tested, so the centres are
    // sorted before they are compared.
    std::sort(centres.begin(), centres.end());
    EXPECT_NEAR(centres[0], 50, 1e-9);
    EXPECT_NEAR(centres[1], 150, 1e-9);
    // Nothing is pending until the first zoom; the zoom makes every entry pending and refreshes what
    // the paper view shows (the new layout's paper view shows only its corner).
    EXPECT_TRUE(cache->pendingKeys.empty());
    int zooms = 0;
    device.OnViewEvent([&zooms](CadViewEventType) { ++zooms; }, kCadViewZoomed);
    EXPECT_EQ(zooms, 1) << "the view hears every event";
    EXPECT_EQ(cache->pendingKeys.size(), 2u) << "the paper view shows neither viewport yet";
    EXPECT_TRUE(cache->refreshedObjects.empty());
    // A pan that brings the paper from 0 to 200 into view refreshes the frame once for both entries.
    OdGsView* paper = device.GetActiveView();
    // The new view covers x from 0 to 200 and y from 0 to 100, which takes in both viewports, at
    // 30 to 70 and at 130 to 170.
    paper->setView(OdGePoint3d(100, 50, 1), OdGePoint3d(100, 50, 0), OdGeVector3d(0, 1, 0), 200, 100);
    // A pan makes nothing pending by itself; it works through what the zoom left waiting. The null
    // callback shows that a listener is optional.
    device.OnViewEvent(nullptr, kCadViewPanStep);
    EXPECT_TRUE(cache->pendingKeys.empty());
    EXPECT_EQ(cache->refreshedObjects.size(), 1u);
    EXPECT_EQ(cache->refreshedObjects.count(frameId), 1u);
}

}  // namespace

namespace {

TEST(OleBlockTest, AFrameInABlockInsertedThreeTimesHasThreeOwnersMarkedOncePerPass) {
    OdDbDatabasePtr db = NewDrawing();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(L"OLEBLOCK");
    OdDbObjectId blockId =
        OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(block.get());
    OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
    frame->setPosition(OdGePoint3d(0, 10, 0), OdGePoint3d(10, 0, 0));
    block->appendOdDbEntity(frame.get());
    std::vector<OdDbObjectId> refs;
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    for (double x : {0.0, 100.0, 200.0}) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(blockId);
        ref->setPosition(OdGePoint3d(x, 0, 0));
        refs.push_back(space->appendOdDbEntity(ref.get()));
    }
    // Both records were opened for writing and are closed here, before the device opens the
    // drawing to build its views and its cache.
    space.release();
    block.release();

    ScaledView view;
    CVisualizeDevice device(nullptr, 400, 200, db.get(), std::make_shared<CDocStatus>(), 0);
    ASSERT_EQ(device.Create(&view), 1);
    std::shared_ptr<CGsModelByDeviation> cache = device.GetCurrentOleCache();
    ASSERT_EQ(cache->entries.size(), 3u) << "one entry per insertion, placed by its reference";
    std::vector<OdDbObjectId> marked;
    cache->markModified = [&marked](const OdDbObjectId& id) { marked.push_back(id); };
    cache->MarkAllPending();
    cache->RefreshVisible(OdGeExtents3d(OdGePoint3d(-1000, -1000, 0), OdGePoint3d(1000, 1000, 0)));
    // Only the set of references and the number of marks matter, not the order, so both lists are
    // sorted. A reference marked twice would still show up as an extra element.
    std::sort(marked.begin(), marked.end());
    std::sort(refs.begin(), refs.end());
    EXPECT_EQ(marked, refs) << "each reference marked once, though three entries walk to all three";
    for (const auto& [key, entry] : cache->entries) {
        // An owner is remembered only when it is the single one, as with the plain lines above.
        // Keeping one of three here would leave the other two insertions without a refresh on
        // later passes.
        EXPECT_TRUE(entry->baseInfo->graphicsOwner.isNull()) << "three owners: none remembered";
    }
}

}  // namespace
