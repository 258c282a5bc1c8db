// The output base: the preview cache and the reactions to the frame list, frames in device
// coordinates, output names, and runs that write one file per frame.
#include "viewrect/output/ViewRectOutput.h"

#include <cmath>

#include "app/windows/FakeProgress.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;

class ViewRectOutputTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        // Shortens the fake progress steps to keep the runs quick. The setting is static, so
        // TearDown has to put it back or it would carry over into other tests.
        CFakeProgressThread::SetStepIntervalForTesting(1);
        sheets = std::make_unique<TSheets>(3);
        kernel = RecognisedKernel(*sheets);
        ASSERT_EQ(kernel->GetViewRectCount(), 3u);
        // Ends in a slash because the tests join folder and file name by plain concatenation.
        folder = m_dir.wstring() + L"/";
    }
    void TearDown() override {
        CFakeProgressThread::SetStepIntervalForTesting(100);
        UiThreadTest::TearDown();
    }
    // Outputs made here share the fixture's kernel, so a change to its frame list reaches each of
    // them that is alive.
    std::shared_ptr<CFakeFrameOutput> Output() {
        return std::make_shared<CFakeFrameOutput>(kernel, folder + L"plan.dwg");
    }
    std::wstring Id(unsigned i) const { return kernel->GetViewRectInfo(i)->id; }

    std::unique_ptr<TSheets> sheets;
    std::shared_ptr<CViewRectDiscernKernel> kernel;
    std::wstring folder;
};

TEST_F(ViewRectOutputTest, APreviewIsRenderedOncePerFrameSizeAndParameterVersion) {
    auto out = Output();
    int changed = 0;
    out->SetPreviewChangedCallback([&] { ++changed; });
    const VRPreviewImagePtr a = out->GetPreview(300, 200);
    ASSERT_TRUE(a);
    // Comparing pointers shows that the stored image itself came back, not an equal one drawn
    // again.
    EXPECT_EQ(out->GetPreview(300, 200), a);
    EXPECT_EQ(out->renders, 1);
    // Another size renders again and replaces the entry.
    const VRPreviewImagePtr b = out->GetPreview(400, 200);
    // a is still held, so its address cannot be reused and a different pointer really means a new
    // image.
    EXPECT_NE(b, a);
    EXPECT_EQ(out->renders, 2);
    // Still one entry: the cache keeps one image per frame, and size and parameter version only
    // decide whether it is still good.
    EXPECT_EQ(out->GetPreviewCacheSize(), 1u);
    // A parameter change tells the page and renders again at the same size.
    out->NotifyParamChanged();
    EXPECT_EQ(changed, 1);
    EXPECT_NE(out->GetPreview(400, 200), b);
    EXPECT_EQ(out->renders, 3);
    // Each frame has its own entry.
    out->SetCurIndex(1);
    out->GetPreview(400, 200);
    // Frame 0 was last drawn at this size and version, so coming back to it costs nothing: the
    // count goes from 3 to 4 for frame 1 alone.
    out->SetCurIndex(0);
    out->GetPreview(400, 200);
    EXPECT_EQ(out->renders, 4);
    EXPECT_EQ(out->GetPreviewCacheSize(), 2u);
}

TEST_F(ViewRectOutputTest, APreviewThatCannotBeMadeIsEmptyAndNotCached) {
    auto out = Output();
    out->failPreview = true;
    EXPECT_FALSE(out->GetPreview(300, 200));
    // The second request tries again, hence two renders. A remembered failure would keep the
    // preview empty even after its cause had gone.
    EXPECT_FALSE(out->GetPreview(300, 200));
    EXPECT_EQ(out->renders, 2);
    EXPECT_EQ(out->GetPreviewCacheSize(), 0u);
}

TEST_F(ViewRectOutputTest, AnIndexBeyondTheListIsClampedByTheNextPreview) {
    auto out = Output();
    // With three frames the last index is 2, so 7 becomes 2 when the preview is asked for.
    out->SetCurIndex(7);
    ASSERT_TRUE(out->GetPreview(100, 100));
    EXPECT_EQ(out->GetCurIndex(), 2);
    EXPECT_EQ(out->renderedIds.back(), Id(2));
}

TEST_F(ViewRectOutputTest, RemovingFramesClampsTheIndexAndDropsTheirPreviews) {
    auto out = Output();
    out->SetCurIndex(2);
    out->GetPreview(100, 100);
    const std::wstring last = Id(2);
    // The current frame is the one removed: the index moves from 2 to 1, and the only cached
    // preview goes with its frame.
    kernel->RemoveViewRect(2);
    EXPECT_EQ(out->GetCurIndex(), 1);
    EXPECT_EQ(out->GetPreviewCacheSize(), 0u);
    // Two frames are left, and removing the first one twice empties the list. The index then rests
    // at 0, not at -1.
    kernel->RemoveViewRect(0);
    kernel->RemoveViewRect(0);
    EXPECT_EQ(out->GetCurIndex(), 0);
    EXPECT_FALSE(out->GetPreview(100, 100));
    // The count is still the 1 from the start: with no frames nothing is even tried.
    EXPECT_EQ(out->renders, 1);
}

TEST_F(ViewRectOutputTest, ARecognitionInAWindowKeepsThePreviewsOfFramesStillListed) {
    auto out = Output();
    for (int i = 0; i < 3; ++i) {
        out->SetCurIndex(i);
        out->GetPreview(100, 100);
    }
    out->SetCurIndex(1);
    // A window around the first two frames only.
    const auto f0 = kernel->GetViewRectInfo(0), f1 = kernel->GetViewRectInfo(1), f2 = kernel->GetViewRectInfo(2);
    OdGsDCRectDouble window;
    // A margin of 10 on each side puts both frames wholly inside the window. The count check below
    // confirms that the third stays out.
    window.m_min = OdGePoint2d(std::min(f0->minPoint.x, f1->minPoint.x) - 10, std::min(f0->minPoint.y, f1->minPoint.y) - 10);
    window.m_max = OdGePoint2d(std::max(f0->maxPoint.x, f1->maxPoint.x) + 10, std::max(f0->maxPoint.y, f1->maxPoint.y) + 10);
    kernel->DiscernInRect(window);
    ASSERT_EQ(kernel->GetViewRectCount(), 2u);
    // The index was 1, which would still be valid among two frames, but a new recognition starts
    // again at the first.
    EXPECT_EQ(out->GetCurIndex(), 0);
    EXPECT_EQ(out->GetPreviewCacheSize(), 2u);
    out->GetPreview(100, 100);
    out->SetCurIndex(1);
    out->GetPreview(100, 100);
    // The three renders are those of the loop above; both remaining frames came from the cache.
    EXPECT_EQ(out->renders, 3);
    // Back to every frame: the third was dropped and renders again.
    kernel->ResetViewRects();
    out->SetCurIndex(2);
    out->GetPreview(100, 100);
    EXPECT_EQ(out->renders, 4);
    EXPECT_EQ(out->renderedIds.back(), f2->id);
}

TEST_F(ViewRectOutputTest, AnOutputLeavesTheKernelsObserversWhenItGoes) {
    auto stays = Output();
    {
        auto goes = Output();
        goes->SetCurIndex(2);
    }
    // Had the destroyed output stayed registered, the removal below would call into a dead object.
    // The surviving one must still react and go from 2 to 1.
    stays->SetCurIndex(2);
    kernel->RemoveViewRect(2);
    EXPECT_EQ(stays->GetCurIndex(), 1);
}

// ---------------------------------------------------------------------------------------------------
// Frames in device coordinates.

TEST_F(ViewRectOutputTest, FramesMapThroughTheDevicesViewOrTheCurrentLayoutsViewport) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    ASSERT_TRUE(table);
    OdDbViewportTableRecordPtr record = OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    ASSERT_TRUE(record);
    // Target and centre are set to different points, so a mapper that mixed them up or left one
    // out would give other numbers.
    record->setTarget(OdGePoint3d(10, 0, 0));
    record->setViewDirection(OdGeVector3d(0, 0, 1));
    record->setCenterPoint(OdGePoint2d(5, 5));
    record->setViewTwist(0);
    // Closes the record, which was open for writing, before the layout views below are built from
    // it.
    record.release();

    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db.get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    device->onSize(OdGsDCRect(0, 200, 0, 100));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());

    TDViewRectInfo frame{L"f", OdGePoint2d(12, 3), OdGePoint2d(20, 9)};
    // With no object the mapper falls back on the database's active viewport, with the helper it
    // uses the device's view. Both must agree.
    for (OdRxObject* through : {static_cast<OdRxObject*>(nullptr), static_cast<OdRxObject*>(helper.get())}) {
        SCOPED_TRACE(through ? "device" : "layout viewport");
        CVRFrameMapper mapper(through, db.get());
        ASSERT_TRUE(mapper.IsValid());
        OdGsDCRectDouble rect;
        ASSERT_TRUE(mapper.ToDeviceRect(frame, rect));
        // The target is taken off and the centre added: x is 12 - 10 + 5 = 7 and y is 3 - 0 + 5 =
        // 8. The 8 by 6 frame keeps its size, so these are drawing units, not pixels.
        EXPECT_NEAR(rect.m_min.x, 7, 1e-9);
        EXPECT_NEAR(rect.m_min.y, 8, 1e-9);
        EXPECT_NEAR(rect.m_max.x, 15, 1e-9);
        EXPECT_NEAR(rect.m_max.y, 14, 1e-9);
    }
    // With neither a view nor a database there is nothing to map through, and each conversion must
    // refuse by returning false.
    CVRFrameMapper none(nullptr, nullptr);
    OdGsDCRectDouble rect;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.ToDeviceRect(frame, rect));
    EXPECT_FALSE(none.ToPlotWindow(frame, rect));

    // The print engine plots around the shown view's target with no view offset (as the print dialog's
    // picked window): the frame as a plot window is the frame seen from that target, wherever the
    // view's centre lies, and so not the device rectangle of a view whose centre is off its target.
    OdGsView* view = helper->activeView();
    ASSERT_NE(view, nullptr);
    view->setView(OdGePoint3d(30, -4, 1), OdGePoint3d(30, -4, 0), OdGeVector3d::kYAxis, 50, 50);
    // Made after setView, so that the mapper sees the moved view.
    CVRFrameMapper shown(helper.get(), db.get());
    OdGsDCRectDouble window;
    ASSERT_TRUE(shown.ToPlotWindow(frame, window));
    // Only the target is taken off: x is 12 - 30 = -18 and 20 - 30 = -10, y is 3 + 4 = 7 and 9 + 4
    // = 13.
    EXPECT_NEAR(window.m_min.x, -18, 1e-9);
    EXPECT_NEAR(window.m_min.y, 7, 1e-9);
    EXPECT_NEAR(window.m_max.x, -10, 1e-9);
    EXPECT_NEAR(window.m_max.y, 13, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// Names and runs of one file per frame.

TEST_F(ViewRectOutputTest, OutputNamesComeFromTheDrawingAndNeverReplaceAFile) {
    // The names already taken: the plain and the first numbered pdf, and a numbered png with a gap
    // before it.
    std::ofstream(m_dir / "plan.pdf") << "x";
    std::ofstream(m_dir / "plan(1).pdf") << "x";
    std::ofstream(m_dir / "plan(4).png") << "x";
    struct TCase {
        std::wstring drawing;
        std::wstring outFolder;
        std::wstring extension;
        // -1 asks for the plain name; another value is the number to try first.
        int number;
        std::wstring expected;
    };
    const std::wstring d = folder;
    // A taken name moves on to the next free number: plan.pdf and plan(1).pdf exist, so
    // plan(2).pdf is given, and number 4 for png becomes 5. Number 2 for png is free and is kept.
    // Only the last extension is cut, so plan.v2.dwg gives plan.v2, and backslashes separate
    // folders on any platform.
    const std::vector<TCase> cases = {
        {d + L"plan.dwg", L"", L"pdf", -1, d + L"plan(2).pdf"},
        {d + L"plan.dwg", L"", L"png", -1, d + L"plan.png"},
        {d + L"plan.dwg", L"", L"png", 4, d + L"plan(5).png"},
        {d + L"plan.dwg", L"", L"png", 2, d + L"plan(2).png"},
        {L"plan.dwg", d, L"pdf", 1, d + L"plan(2).pdf"},
        {L"C:\\far\\away\\plan.v2.dwg", d, L"jpg", -1, d + L"plan.v2.jpg"},
    };
    for (const TCase& c : cases) {
        CFakeFrameOutput out(kernel, c.drawing);
        // Only a name is worked out and no file is made, which is why two of the cases can both be
        // given plan(2).pdf.
        EXPECT_EQ(out.MakeOutputPath(c.outFolder, c.extension, c.number), c.expected) << fs::path(c.expected);
    }
    // Without an own folder, the drawing's: up to its last backslash, else its last slash.
    EXPECT_EQ(CFakeFrameOutput(kernel, L"C:\\a\\b/c\\plan.dwg").GetOutputFolder(L""), L"C:\\a\\b/c\\");
    EXPECT_EQ(CFakeFrameOutput(kernel, L"/a/b/plan.dwg").GetOutputFolder(L""), L"/a/b/");
    EXPECT_EQ(CFakeFrameOutput(kernel, L"/a/b/plan.dwg").GetOutputFolder(L"/x/"), L"/x/");
}

TEST_F(ViewRectOutputTest, TheFrameRelayReportsTheRunsShareOfEachFrame) {
    TProgressLog log;
    // The third frame of four, counted from 1. Two frames are done, so half of this one gives (2 +
    // 0.5) / 4 = 0.625, and all of it gives 3 / 4 = 0.75.
    TMoreRectCvtProgressContext context{log.Fn(), 4, 3};
    CViewRectOutput::OnFrameProgress(context, 0.5f);
    CViewRectOutput::OnFrameProgress(context, 1.0f);
    // A total of zero must report nothing instead of dividing by it, so the log stays at two
    // values.
    context.total = 0;
    CViewRectOutput::OnFrameProgress(context, 1.0f);
    ASSERT_EQ(log.values.size(), 2u);
    EXPECT_FLOAT_EQ(log.values[0], 0.625f);
    EXPECT_FLOAT_EQ(log.values[1], 0.75f);
}

TEST_F(ViewRectOutputTest, RunsOfOneFilePerFrameNameCountStopAndFailAsTheyShould) {
    struct TCase {
        const char* name;
        unsigned frames;
        std::vector<std::string> existing;
        // Counts frames from 1, and 0 means no cancel. failAt is read the same way.
        int cancelAfter;
        int failAt;
        // The names expected in the result, in the order the frames were written.
        std::vector<std::string> files;
        int failed;
        // Whether the fake output sends a closing report of 1 itself. Without it the last value
        // comes from the frames alone.
        bool oneAtEnd = true;
        float lastProgress = 1.0f;
    };
    // A single frame takes the plain name, while several are numbered from 1 and skip taken
    // numbers. A failure ends the run: when the second of three fails, the third is not written
    // and only the first file is listed. Without a closing report a full run still ends at 3/3,
    // and one cancelled after two frames ends at 2/3.
    const std::vector<TCase> cases = {
        {"one frame", 1, {}, 0, 0, {"plan.txt"}, 0},
        {"one frame, name taken", 1, {"plan.txt"}, 0, 0, {"plan(1).txt"}, 0},
        {"three frames", 3, {}, 0, 0, {"plan(1).txt", "plan(2).txt", "plan(3).txt"}, 0},
        {"two frames beside a first", 2, {"plan(1).txt"}, 0, 0, {"plan(2).txt", "plan(3).txt"}, 0},
        {"cancel after the second of three", 3, {}, 2, 0, {"plan(1).txt", "plan(2).txt"}, 0},
        {"second of three fails", 3, {}, 0, 2, {"plan(1).txt"}, 1},
        {"no frames", 0, {}, 0, 0, {}, 0},
        {"three frames, no closing report", 3, {}, 0, 0, {"plan(1).txt", "plan(2).txt", "plan(3).txt"}, 0, false, 1.0f},
        {"cancel after two of three, no closing report", 3, {}, 2, 0, {"plan(1).txt", "plan(2).txt"}, 0, false,
         2.0f / 3.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that files from one do not take names from the next.
        const fs::path dir = m_dir / c.name;
        fs::create_directories(dir);
        for (const std::string& e : c.existing) {
            std::ofstream(dir / e) << "old";
        }
        // A fresh kernel each time, because the loop below removes frames for good to reach the
        // wanted count.
        auto k = RecognisedKernel(*sheets);
        while (k->GetViewRectCount() > c.frames) {
            k->RemoveViewRect(0);
        }
        CFakeFrameOutput out(k, (dir / "plan.dwg").wstring());
        out.cancelAfter = c.cancelAfter;
        out.failAt = c.failAt;
        out.oneAtEnd = c.oneAtEnd;
        TViewRectOutputParam param;
        TProgressLog log;
        // The results are read straight after this call, so the run has to be complete when it
        // returns.
        out.Output(&param.cancel, &param.failed, &param.files, log.Fn());
        std::vector<std::string> names;
        for (const std::wstring& f : param.files) {
            names.push_back(fs::path(f).filename().string());
            EXPECT_TRUE(fs::exists(fs::path(f)));
        }
        EXPECT_EQ(names, c.files);
        EXPECT_EQ(param.failed, c.failed);
        // A taken name must lead to a new file; the old one keeps its content.
        for (const std::string& e : c.existing) {
            std::ifstream in(dir / e);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << e;
        }
        // Held to the end of the pass, because the log's values are shared under this mutex.
        std::lock_guard<std::mutex> lock(log.mutex);
        // A run without frames sends no progress at all, not even a closing 1, and leaves its
        // folder empty.
        if (c.frames == 0) {
            EXPECT_TRUE(log.values.empty());
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
            continue;
        }
        ASSERT_FALSE(log.values.empty());
        EXPECT_FLOAT_EQ(log.values.back(), c.lastProgress);
        for (float v : log.values) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
}

}  // namespace
