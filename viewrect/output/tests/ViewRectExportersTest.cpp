// The frames written as PDF files and images and printed: names and numbers, one merged PDF, cancel
// between frames, metafiles, previews that fit their box, the printer's copies and a printer without
// an engine to print with (printing itself: ViewRectPrinterTest.cpp).
#include "viewrect/output/ViewRectExporters.h"

#include "app/windows/FakeProgress.h"
#include "output/CadPrintGpBitmap.h"
#include "output/tests/ExportTestSupport.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectOutputs.h"
#include "viewrect/output/ViewRectPrinter.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;

// Width over height of the drawn part of a PDF's first page, as pdftoppm renders it.
double InkAspect(const fs::path& pdf, const fs::path& scratch) {
    // With -singlefile pdftoppm appends ".png" to the name it is given, which is why the extension
    // is missing here and added for the script below.
    const fs::path png = scratch / "ink";
    // The 0 returned here lies far from any sheet's proportions, so a failed rendering fails the
    // caller's comparison.
    if (std::system(("pdftoppm -r 30 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'").c_str()) != 0) {
        return 0;
    }
    // Pixels darker than 200 in greyscale count as ink, and the box around them gives the ratio,
    // so blank margins of the page do not matter. A page without ink prints 0.
    const std::string out = np::test::CommandOutput(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert(\"L\")\n"
        "b = im.point(lambda v: 255 if v < 200 else 0).getbbox()\nprint((b[2]-b[0])/(b[3]-b[1]) if b else 0)' '" +
        png.string() + ".png'");
    return std::atof(out.c_str());
}

class ViewRectExportersTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        home = std::make_unique<ExportTestHome>("viewrect");
        ExportTestKit();
        // Shortens the steps of the simulated progress that runs beside each frame; TearDown puts
        // 100 back because the setting is shared by the whole process.
        CFakeProgressThread::SetStepIntervalForTesting(1);
        sheets = std::make_unique<TSheets>(3);
        // Plot settings come from the drawing's host services, as for a drawing the program opened.
        static OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
        // The database is handed a plain pointer; the static smart pointer keeps the services
        // alive from one test to the next.
        sheets->db->setAppServices(services.get());
        out = home->Dir() / "out";
        fs::create_directories(out);
        // Ends with a separator because GetOutputFolder returns a given folder unchanged and the
        // file name is appended to it.
        folder = out.wstring() + L"/";
        // The tests that go through CViewRectManager need the makers, as CreateOutput fails for a
        // kind without one.
        RegisterViewRectOutputs();
    }
    void TearDown() override {
        // The engine maker and the output makers are process-wide, so they are cleared to keep one
        // test's substitutes out of the next.
        CViewRectPrinter::SetEngineMakerForTesting(nullptr);
        CFakeProgressThread::SetStepIntervalForTesting(100);
        for (ViewRectOutputType t : {vr_print, vr_topdf, vr_toimg}) {
            RegisterViewRectOutputMaker(t, nullptr);
        }
        UiThreadTest::TearDown();
    }
    // A kernel of the sheets that lists the first `frames` of them.
    std::shared_ptr<CViewRectDiscernKernel> Kernel(unsigned frames) {
        auto k = RecognisedKernel(*sheets);
        // Removing from the end leaves the indices and order of the remaining frames alone; 0
        // gives a kernel with an empty list.
        while (k->GetViewRectCount() > frames) {
            k->RemoveViewRect(static_cast<unsigned>(k->GetViewRectCount() - 1));
        }
        return k;
    }
    std::vector<std::string> Names(const std::vector<std::wstring>& files) {
        std::vector<std::string> names;
        for (const std::wstring& f : files) {
            names.push_back(fs::path(f).filename().string());
        }
        return names;
    }

    std::unique_ptr<ExportTestHome> home;
    std::unique_ptr<TSheets> sheets;
    fs::path out;
    std::wstring folder;
};

TEST_F(ViewRectExportersTest, PdfRunsWriteOneFilePerFrameOrOneFileOfAllFrames) {
    struct TCase {
        const char* name;
        unsigned frames;
        int merge;
        std::vector<std::string> files;
        std::vector<std::string> pages;
    };
    // A single frame and a merged run both give an unnumbered name, and the page count tells them
    // apart from a run that wrote just the first frame. The merged case must stay last, because
    // the check after the loop reads the setting it leaves behind.
    const std::vector<TCase> cases = {
        {"one frame", 1, 0, {"sheets.pdf"}, {"1"}},
        {"three frames", 3, 0, {"sheets(1).pdf", "sheets(2).pdf", "sheets(3).pdf"}, {"1", "1", "1"}},
        {"three frames merged", 3, 1, {"sheets.pdf"}, {"3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Output paths avoid names that already exist, so a sheets.pdf left by an earlier case
        // would change the names expected here.
        fs::remove_all(out);
        fs::create_directories(out);
        // The device is empty, so frames are mapped through the current layout of the drawing, and
        // no window is needed.
        CViewRectToPdfExporter pdf(sheets->db, OdGsLayoutHelperPtr(), Kernel(c.frames), L"/plans/sheets.dwg", folder);
        pdf.SetMergeToOneFile(c.merge);
        TViewRectOutputParam param;
        TProgressLog log;
        pdf.Output(&param.cancel, &param.failed, &param.files, log.Fn());
        EXPECT_EQ(param.failed, 0);
        // An assertion that ends the test, since the loop below indexes the expected pages by the
        // position of the written file.
        ASSERT_EQ(Names(param.files), c.files);
        for (std::size_t i = 0; i < param.files.size(); ++i) {
            const std::string info = PdfInfo(fs::path(param.files[i]));
            EXPECT_EQ(PdfInfoField(info, "Pages"), c.pages[i]) << info;
            EXPECT_FALSE(PdfInfoField(info, "Page size").empty());
        }
        // A page per frame shows that one sheet (an A3 of 420 x 297), not the whole row of them.
        if (!c.merge) {
            for (const std::wstring& f : param.files) {
                // An A3 sheet gives 420 / 297 = 1.414. Three sheets side by side would be about
                // three times as wide, far outside the tolerance of 0.1.
                EXPECT_NEAR(InkAspect(fs::path(f), out), 420.0 / 297.0, 0.1) << fs::path(f);
            }
        }
        // Values can also come from a simulated-progress thread, so the log is read under its
        // mutex.
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_FALSE(log.values.empty());
        EXPECT_FLOAT_EQ(log.values.back(), 1.0f);
    }
    // The setting is the viewer configuration's.
    CViewRectToPdfExporter again(sheets->db, OdGsLayoutHelperPtr(), Kernel(1), L"/plans/sheets.dwg", folder);
    // A new exporter already reads 1, left by the last case through another object, which shows
    // that the setting is not kept per exporter. It is set back to 0 so later tests start
    // unmerged.
    EXPECT_EQ(again.GetMergeToOneFile(), 1);
    again.SetMergeToOneFile(0);
}

TEST_F(ViewRectExportersTest, ACancelAfterTheSecondOfThreeFramesKeepsTwoFilesAndIsNoFailure) {
    struct TCase {
        ViewRectOutputType type;
        const char* extension;
    };
    for (const TCase& c : {TCase{vr_topdf, "pdf"}, TCase{vr_toimg, "png"}}) {
        SCOPED_TRACE(c.extension);
        fs::remove_all(out);
        fs::create_directories(out);
        CViewRectManager manager(sheets->db, OdGsLayoutHelperPtr(), sheets->extents, L"/plans/sheets.dwg", folder,
                                 folder);
        manager.StartDiscern({});
        // Completion is posted to the UI thread, which is this one: without pumping messages the
        // state would stay at running.
        ASSERT_TRUE(np::win::test::PumpUntil([&] { return manager.GetDiscernState() == vrds_finished; }, 60000));
        ASSERT_TRUE(manager.CreateOutput(c.type));
        std::shared_ptr<CViewRectOutput> output = manager.GetOutput(c.type);
        if (auto* image = dynamic_cast<CViewRectToImageExporter*>(output.get())) {
            image->GetImgParam()->m_fileExt = L"png";
        }
        if (auto* pdf = dynamic_cast<CViewRectToPdfExporter*>(output.get())) {
            // Merging would put all frames into one file and leave no second file to stop after.
            pdf->SetMergeToOneFile(0);
        }
        TViewRectOutputParam param;
        // The user presses cancel once the second frame is through.
        output->Output(&param.cancel, &param.failed, &param.files, [&param](float v) {
            // The end of frame 2 of 3 is reported as (1 + 2 - 1) / 3 = 0.667; the 1e-4 absorbs
            // float rounding. The flag is read before frame 3 starts, so two files remain.
            if (v >= 2.0f / 3.0f - 1e-4f) {
                param.cancel.store(1);
            }
        });
        EXPECT_EQ(param.failed, 0);
        const std::string ext = c.extension;
        EXPECT_EQ(Names(param.files), (std::vector<std::string>{"sheets(1)." + ext, "sheets(2)." + ext}));
        // Counts what is really on disk, so a third file that was written but not listed would be
        // noticed.
        EXPECT_EQ(FolderNames(out).size(), 2u);
    }
}

TEST_F(ViewRectExportersTest, ImagesAreNumberedByFrameInTheFormatOfTheirExtension) {
    CViewRectToImageExporter images(sheets->db, OdGsLayoutHelperPtr(), Kernel(3), L"/plans/sheets.dwg", folder);
    images.GetImgParam()->m_fileExt = L"png";
    TViewRectOutputParam param;
    TProgressLog log;
    images.Output(&param.cancel, &param.failed, &param.files, log.Fn());
    EXPECT_EQ(param.failed, 0);
    ASSERT_EQ(Names(param.files), (std::vector<std::string>{"sheets(1).png", "sheets(2).png", "sheets(3).png"}));
    for (const std::wstring& f : param.files) {
        // Each picture is its own frame: an A3 sheet of 420 x 297, not the row of sheets.
        int w = 0, h = 0;
        char format[16] = {};
        // The width 15 leaves room for the terminating zero in format. If nothing could be parsed,
        // h stays 0 and the assertion below stops the test before the division.
        std::sscanf(PilFormatAndSize(fs::path(f)).c_str(), "%15s %d %d", format, &w, &h);
        EXPECT_STREQ(format, "PNG");
        ASSERT_GT(h, 0);
        EXPECT_NEAR(double(w) / h, 420.0 / 297.0, 0.05) << fs::path(f);
    }
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_FALSE(log.values.empty());
        EXPECT_FLOAT_EQ(log.values.back(), 1.0f);
    }

    // Metafiles: emf2svg reads them back and the SVG renders to a picture of the frame's proportions.
    if (std::system("command -v emf2svg-conv >/dev/null && command -v rsvg-convert >/dev/null") != 0) {
        // The PNG checks above have run by now, so a machine without the converters loses just the
        // metafile part.
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    }
    // The same exporter goes on with another format, so this also checks that the extension is
    // read at each run. The PNG files still in the folder do not clash, and numbering starts at 1
    // again.
    images.GetImgParam()->m_fileExt = L"emf";
    // A run appends to the list it is given, so the second one gets its own; the PNG list is still
    // needed for comparison.
    TViewRectOutputParam emf;
    images.Output(&emf.cancel, &emf.failed, &emf.files, {});
    EXPECT_EQ(emf.failed, 0);
    ASSERT_EQ(Names(emf.files), (std::vector<std::string>{"sheets(1).emf", "sheets(2).emf", "sheets(3).emf"}));
    for (std::size_t i = 0; i < emf.files.size(); ++i) {
        const fs::path metafile(emf.files[i]);
        const fs::path svg = out / ("frame" + std::to_string(i) + ".svg");
        const fs::path png = out / ("frame" + std::to_string(i) + "-svg.png");
        ASSERT_EQ(std::system(("emf2svg-conv -i '" + metafile.string() + "' -o '" + svg.string() + "' >/dev/null 2>&1").c_str()), 0);
        ASSERT_EQ(std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()), 0);
        int w = 0, h = 0, rw = 0, rh = 0;
        char format[16] = {};
        std::sscanf(PilFormatAndSize(png).c_str(), "%15s %d %d", format, &w, &h);
        std::sscanf(PilFormatAndSize(fs::path(param.files[i])).c_str(), "%15s %d %d", format, &rw, &rh);
        ASSERT_GT(h, 0);
        ASSERT_GT(rh, 0);
        // The PNG of the same frame is the reference, and the tolerance is 5 percent of its ratio,
        // about 0.07 for 1.41.
        EXPECT_NEAR(double(w) / h, double(rw) / rh, 0.05 * double(rw) / rh) << i;
    }
}

TEST_F(ViewRectExportersTest, PreviewsOfBothExportersFitTheirBox) {
    // Both exporters observe one kernel, each under its own address, so they can share it without
    // replacing each other's registration.
    auto kernel = Kernel(2);
    CViewRectToPdfExporter pdf(sheets->db, OdGsLayoutHelperPtr(), kernel, L"/plans/sheets.dwg", folder);
    CViewRectToImageExporter image(sheets->db, OdGsLayoutHelperPtr(), kernel, L"/plans/sheets.dwg", folder);
    for (CViewRectOutput* output : {static_cast<CViewRectOutput*>(&pdf), static_cast<CViewRectOutput*>(&image)}) {
        // No index was set, so this is the first frame, and the empty cache forces a real
        // rendering.
        const VRPreviewImagePtr preview = output->GetPreview(400, 300);
        ASSERT_TRUE(preview);
        EXPECT_GT(preview->Width(), 0);
        EXPECT_LE(preview->Width(), 400);
        EXPECT_LE(preview->Height(), 300);
        // A clip as wide as the bitmap and an origin of 0 mean that the picture fills it from the
        // left edge, without a margin inside.
        EXPECT_EQ(preview->clip.right, preview->Width());
        EXPECT_EQ(preview->origin.x, 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// The printer.

TEST_F(ViewRectExportersTest, APrinterWithoutAnEngineToPrintWithFailsTheRunButNoFramesIsNoRun) {
    struct TCase {
        const char* name;
        bool noEngine;  // else the real engine, which finds no printer without a view to print from
    };
    for (const TCase& c : {TCase{"no engine", true}, TCase{"engine without printer", false}}) {
        SCOPED_TRACE(c.name);
        StartLogCapture();
        // A maker that returns null leaves the printer without an engine after Activate, while an
        // empty maker selects the real one. The two cases thus reach different parts of the same
        // condition in Output.
        CViewRectPrinter::SetEngineMakerForTesting(
            c.noEngine ? CViewRectPrinter::EngineMaker([](OdDbDatabasePtr, OdGsLayoutHelperPtr) {
                return std::shared_ptr<CCadPrinter>();
            })
                       : nullptr);
        // The empty run goes first within the same log capture: it returns before the engine is
        // looked at and logs nothing, so the single line counted below belongs to the run with
        // three frames.
        CViewRectPrinter none(sheets->db, OdGsLayoutHelperPtr(), Kernel(0), L"/plans/sheets.dwg");
        TViewRectOutputParam empty;
        none.Output(&empty.cancel, &empty.failed, &empty.files, {});
        EXPECT_EQ(empty.failed, 0);

        CViewRectPrinter printer(sheets->db, OdGsLayoutHelperPtr(), Kernel(3), L"/plans/sheets.dwg");
        TViewRectOutputParam param;
        printer.Output(&param.cancel, &param.failed, &param.files, {});
        StopLogCapture();
        EXPECT_EQ(param.failed, 1);
        EXPECT_TRUE(param.files.empty());
        EXPECT_EQ(LogLinesWith("ViewRect print: no printer, paper or plot settings"), 1);
        // Removes this case's log so that the next one counts its own line and not both.
        fs::remove(m_log);
    }
}

TEST_F(ViewRectExportersTest, TheCopiesOfThePrinterSurviveAnotherTab) {
    CViewRectManager manager(sheets->db, OdGsLayoutHelperPtr(), sheets->extents, L"/plans/sheets.dwg", folder, folder);
    manager.StartDiscern({});
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return manager.GetDiscernState() == vrds_finished; }, 60000));
    ASSERT_TRUE(manager.CreateOutput(vr_print));
    ASSERT_TRUE(manager.CreateOutput(vr_topdf));
    manager.SetCurrentOutput(vr_print);
    // A plain pointer is enough, since the manager keeps the output while another one is current.
    auto* printer = dynamic_cast<CViewRectPrinter*>(manager.GetCurrentOutput().get());
    ASSERT_NE(printer, nullptr);
    // Holding the first engine keeps its address taken after the printer lets go of it, so the
    // comparison below cannot be fooled by a new engine at the same place.
    const std::shared_ptr<CCadPrinter> first = printer->GetCadPrinter();
    ASSERT_TRUE(first);
    printer->SetCopies(3);
    EXPECT_EQ(first->copies, 3);
    // Leaving the printer drops its engine and coming back builds another, which gets the 3 copies
    // from the printer and not from the old engine.
    manager.SetCurrentOutput(vr_topdf);
    manager.SetCurrentOutput(vr_print);
    ASSERT_TRUE(printer->GetCadPrinter());
    EXPECT_NE(printer->GetCadPrinter(), first) << "another tab and back makes a new engine";
    EXPECT_EQ(printer->GetCadPrinter()->copies, 3);
}

}  // namespace
