// The frame printer on a private CUPS server with an IPP Everywhere queue: the preview of a portrait
// page in a wide box, and a run that prints every frame as a page of one job named after the drawing.
#include "viewrect/output/ViewRectPrinter.h"

#include "app/PVConfigMgr.h"
#include "app/QZImageData.h"
#include "app/windows/FakeProgress.h"
#include "output/CadPrintGpBitmap.h"
#include "platform/print/tests/PrintTestUtil.h"
#include "viewrect/output/tests/ViewRectPrintTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;
using np::print::testing::CupsServer;

// Holds what the frame printer's tests need. One print server serves the whole suite, while the
// kit setup, the configuration and the screen of three sheets are set up again before each test.
class ViewRectPrinterTest : public UiThreadTest {
protected:
    static void SetUpTestSuite() { s_server = StartPrintServer(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        // A null server means a tool was missing when the suite started. The check comes before
        // the other steps, so a skipped test builds no screen and leaves the configuration as it
        // was.
        if (!s_server) {
            GTEST_SKIP() << "cupsd, ippeveprinter, pdfinfo or pdftoppm is not installed";
        }
        UiThreadTest::SetUp();
        home = std::make_unique<ExportTestHome>("viewrect-print");
        PrepareKitForPrinting();
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        // The engine is steered through the shared configuration: the queue the server offers, no
        // remembered paper, landscape and fitted to the paper. The ink checks below rely on the
        // fit, and the portrait test has to turn the page itself.
        c->lastusedprintname = L"Office";
        c->lastusedppapersize.clear();
        c->isportraitofpaper = 0;
        c->isfittopaper = 1;
        // The interval is a static setting that outlives the test, so TearDown sets it to 100
        // again.
        CFakeProgressThread::SetStepIntervalForTesting(1);
        screen = std::make_unique<TSheetScreen>(3);
        // Points into the screen object, so it is valid only while `screen` lives.
        sheets = &screen->sheets;
        m_helper = screen->helper;
    }
    void TearDown() override {
        CFakeProgressThread::SetStepIntervalForTesting(100);
        UiThreadTest::TearDown();
    }

    static CupsServer* s_server;
    std::unique_ptr<ExportTestHome> home;
    std::unique_ptr<TSheetScreen> screen;
    TSheets* sheets = nullptr;
    // Declared after `screen`, so this reference to the helper is let go before the screen and its
    // drawing are destroyed.
    OdGsLayoutHelperPtr m_helper;
};
CupsServer* ViewRectPrinterTest::s_server = nullptr;

TEST_F(ViewRectPrinterTest, APortraitPageFitsAWideBoxByItsHeight) {
    CViewRectPrinter printer(sheets->db, m_helper, RecognisedKernel(*sheets), L"/plans/sheets.dwg");
    ASSERT_TRUE(printer.Activate());
    std::shared_ptr<CCadPrinter> engine = printer.GetCadPrinter();
    ASSERT_FALSE(engine->CurrentDevice().empty());
    ASSERT_FALSE(engine->CurrentMedia().empty());
    engine->SetPortrait(true);
    const VRPreviewImagePtr page = printer.GetPreview(900, 300);
    ASSERT_TRUE(page);
    // The box is three times as wide as it is high, so the height is the limit. A page of 210 x
    // 297, for example, would come out 300 high and about 212 wide.
    EXPECT_NEAR(page->pageSize.cy, 300, 1);
    EXPECT_LT(page->pageSize.cx, 900);
}

TEST_F(ViewRectPrinterTest, EveryFrameIsAPageOfOneJobNamedAfterTheDrawing) {
    CViewRectPrinter printer(sheets->db, m_helper, RecognisedKernel(*sheets), L"/plans/sheets.dwg");
    // The server is shared by the suite, so documents of earlier tests may be there already. Only
    // the growth over this count belongs to the run.
    const std::size_t before = s_server->KeptDocuments().size();
    TViewRectOutputParam param;
    TProgressLog log;
    printer.Output(&param.cancel, &param.failed, &param.files, log.Fn());
    EXPECT_EQ(param.failed, 0);
    // The pages go to a queue, so the run has no file to report.
    EXPECT_TRUE(param.files.empty());
    std::vector<std::string> kept;
    ASSERT_TRUE(np::win::test::PumpUntil([&] {
        kept = s_server->KeptDocuments();
        return kept.size() > before;
    }, 60000)) << "no job reached the queue";
    // Three frames add one document, because they are pages of the same job.
    ASSERT_EQ(kept.size(), before + 1);
    // Ordered by write time, the newest document comes last and `back()` is this run's, whatever
    // order the server lists them in.
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    // The printer writes the document while the job is processed: its pages once it is whole.
    std::string pages;
    np::win::test::PumpUntil([&] {
        pages = PdfInfoField(PdfInfo(kept.back()), "Pages");
        return !pages.empty();
    }, 60000);
    EXPECT_EQ(pages, "3") << kept.back();
    // The printer keeps each document under its job's number and name.
    EXPECT_NE(fs::path(kept.back()).filename().string().find("sheets"), std::string::npos) << kept.back();
}

// Each page is its frame, whole: the engine's window lies along the printed view's axes from its
// target, not in the viewport's offset display coordinates.
TEST_F(ViewRectPrinterTest, EveryPageHoldsItsWholeFrame) {
    CViewRectPrinter printer(sheets->db, m_helper, RecognisedKernel(*sheets), L"/plans/whole.dwg");
    const std::size_t before = s_server->KeptDocuments().size();
    TViewRectOutputParam param;
    printer.Output(&param.cancel, &param.failed, &param.files, nullptr);
    ASSERT_EQ(param.failed, 0);
    std::vector<std::string> kept;
    ASSERT_TRUE(np::win::test::PumpUntil([&] {
        kept = s_server->KeptDocuments();
        return kept.size() > before;
    }, 60000)) << "no job reached the queue";
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    // All three pages must be readable first, since the loop below renders each of them by number.
    np::win::test::PumpUntil([&] { return PdfInfoField(PdfInfo(kept.back()), "Pages") == "3"; }, 60000);
    for (int page = 1; page <= 3; ++page) {
        const auto grey = np::print::testing::RenderPage(kept.back(), page, 30, (m_dir / "page").string());
        ASSERT_GT(grey.width, 0) << page;
        // The ink box starts inside out, so the first dark pixel sets all four sides. On a blank
        // page `right` stays -1, which the check after the scan catches.
        int left = grey.width, right = -1, top = grey.height, bottom = -1;
        for (int y = 0; y < grey.height; ++y) {
            for (int x = 0; x < grey.width; ++x) {
                // Grey values below 200 count as ink, lighter ones as paper.
                if (grey.At(x, y) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0) << "page " << page << " is blank";
        // Fitted to the paper, the frame's border reaches across the page one way or the other.
        EXPECT_TRUE(right - left > grey.width * 8 / 10 || bottom - top > grey.height * 8 / 10)
            << "page " << page << ": ink " << left << "," << top << " to " << right << "," << bottom << " of "
            << grey.width << " x " << grey.height;
    }
}

// The preview shows the frame the page prints, whole.
TEST_F(ViewRectPrinterTest, ThePreviewHoldsItsWholeFrame) {
    CViewRectPrinter printer(sheets->db, m_helper, RecognisedKernel(*sheets), L"/plans/whole.dwg");
    const VRPreviewImagePtr page = printer.GetPreview(600, 600);
    ASSERT_TRUE(page && page->data);
    const int w = page->Width(), h = page->Height();
    ASSERT_GT(w, 0);
    const CQZImageData* image = page->data->image.get();
    // The pixels come either from an image object or from a plain buffer of four bytes a pixel.
    // For an image the step follows from its row size: 1272 bytes for 424 pixels give 3.
    const int step = image ? static_cast<int>(image->ScanlineSize()) / w : 4;
    ASSERT_GE(step, 3);
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image ? image->Row(y) : page->data->buffer.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + static_cast<std::size_t>(x) * step;
            // Only pixels dark in all three channels count, so coloured lines do not widen the
            // box.
            if (p[0] < 128 && p[1] < 128 && p[2] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "the preview is blank";
    // One direction is enough, because frame and paper may differ in shape. At 600 pixels wide the
    // ink has to span more than 480.
    EXPECT_TRUE(right - left > w * 8 / 10 || bottom - top > h * 8 / 10)
        << "ink " << left << "," << top << " to " << right << "," << bottom << " of " << w << " x " << h;
}

}  // namespace
