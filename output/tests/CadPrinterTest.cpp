// The print engine against a private CUPS server (an IPP Everywhere queue "Office", the default, and a
// queue "LetterOnly" that offers US Letter alone) and the built-in PDF printer: the first choice of
// printer and paper, the settings it keeps, the drawing left as it was, the printer's page in pixels and
// margins, and print jobs whose pages a stand-in draws (one that throws, one that fails, one cancelled).
#include "output/CadPrinter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "app/PVConfigMgr.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "kithost/VisualizeDevice.h"
#include "output/CadPrinterContext.h"
#include "platform/core/Utf8.h"
#include "platform/gdi/Gdi.h"
#include "platform/print/tests/CupsFixture.h"
#include "platform/print/tests/PrintTestUtil.h"
#include "platform/win/CommonDialogs.h"

namespace {

namespace fs = std::filesystem;
using np::print::testing::Capture;
using np::print::testing::CupsServer;

// All three programs must be there: two run the server and its queue, and pdfinfo is what Pages()
// uses to count the pages of a written file.
bool CupsInstalled() {
    return fs::exists("/usr/sbin/cupsd") && fs::exists("/usr/sbin/ippeveprinter") && fs::exists("/usr/bin/pdfinfo");
}

// One print server is shared by a whole suite, while every test gets its own temporary folder,
// configuration values and drawing. Tests put their choices into the configuration first and then
// call Printer(), because the engine reads the saved choices when it is made.
class CadPrinterTest : public ::testing::Test {
protected:
    // GoogleTest calls this for CadPrinterJobTest as well, since that fixture inherits it. One
    // suite is torn down before the next begins, so a single static pointer is enough.
    static void SetUpTestSuite() {
        if (!CupsInstalled()) {
            // The pointer stays null here, and SetUp takes that as the reason to skip each test.
            return;
        }
        s_server = new CupsServer();
        s_server->AddEverywhereQueue();
        s_server->AddLetterOnlyQueue();
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (!s_server) {
            // GTEST_SKIP returns from SetUp at once, so m_dir is still empty when TearDown runs.
            GTEST_SKIP() << "cupsd, ippeveprinter or pdfinfo is not installed";
        }
        // mkdtemp replaces the six X characters in place, so it needs a writable string that ends
        // with them.
        std::string pattern = (fs::temp_directory_path() / "np-cadprinter-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        odKitInitialize();
        odRenderRegisterModules();
        odDbSetPlotDeviceSource(odPlotPrinterSource());
        // The registry outlives a test, so only the first test to get here registers the class.
        if (!odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
            CCPContextForDbDatabase::rxInit();
        }
        // An answer left in the queue by an earlier test would be handed to this test's first save
        // dialog.
        np::win::ClearScriptedFileDialogAnswers();
        ResetConfig();
    }
    void TearDown() override {
        // The page drawer is static and the lambdas of several tests capture local variables by
        // reference. It has to be cleared before another test prints, or it would use variables
        // that no longer exist.
        CCadPrinter::SetPageDrawerForTesting(nullptr);
        std::error_code ec;
        // The overload with an error code keeps a failed deletion from throwing out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    // The configuration manager is a single shared object, so what one test or engine writes is
    // still there for the next. The starting point is landscape, colour type 4, fit to paper, no
    // lineweights and GDI printing, with no printer or paper saved.
    static void ResetConfig() {
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        c->lastusedprintname.clear();
        c->lastusedppapersize.clear();
        c->isportraitofpaper = 0;
        c->printcolortype = 4;
        c->isfittopaper = 1;
        c->printenablelw = 0;
        c->isusegdiprint = 1;
        c->ismmunitforcstmscale = 1;
        c->numeratorforcstmscale = 1;
        c->denominatorforcstmscale = 300;
    }

    // A drawing of a few lines and the layout helper a view on the screen would have.
    void MakeDrawing() {
        m_db = odDbCreateDatabase(true, OdDb::kMetric);
        m_db->setAppServices(&m_services);
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(m_db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        // The five slanted lines run from (0, 20i) to (200, 20i + 50) in colours 1 to 5. Together
        // they cover x from 0 to 200 and y from 0 to 130, which the window test relies on when it
        // picks a corner with ink and a place without.
        for (int i = 0; i < 5; ++i) {
            OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(0, i * 20, 0));
            line->setEndPoint(OdGePoint3d(200, i * 20 + 50, 0));
            line->setDatabaseDefaults(m_db.get());
            line->setColorIndex(static_cast<std::uint16_t>(1 + i));
            model->appendOdDbEntity(line.get());
        }
        // The extents must include the new lines before MakeScreen zooms to them.
        m_db->updateExt();
        MakeScreen();
    }
    // Replaces both m_screen and m_helper, so an engine that should use the new helper has to be
    // made afterwards.
    void MakeScreen() {
        m_screen = OdGsBitmapDevice::createObject();
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(m_db.get());
        m_helper = OdDbGsManager::setupActiveLayoutViews(m_screen.get(), ctx.get());
        m_helper->onSize(OdGsDCRect(0, 800, 0, 600));
        if (OdGsView* v = m_helper->activeView()) {
            v->zoomExtents(m_db->getEXTMIN(), m_db->getEXTMAX());
        }
    }
    std::shared_ptr<CCadPrinter> Printer() { return std::make_shared<CCadPrinter>(m_db, m_helper); }

    static CupsServer* s_server;
    fs::path m_dir;
    // Members are destroyed in reverse order: helper, screen, drawing and then these services, so
    // the services outlive the drawing that was given their address.
    OdDbHostAppServices m_services;
    OdDbDatabasePtr m_db;
    OdGsBitmapDevicePtr m_screen;
    OdGsLayoutHelperPtr m_helper;
};
CupsServer* CadPrinterTest::s_server = nullptr;

TEST_F(CadPrinterTest, FirstPrinterAndPaperFollowTheSavedChoiceOrTheDefault) {
    struct Case {
        const wchar_t* savedPrinter;
        const wchar_t* expectedPrinter;
    } cases[] = {
        {L"", L"Office"},              // nothing saved: the system's default
        {L"Gone", L"Office"},          // a printer removed since: the default
        {L"Print to PDF", L"Print to PDF"},
    };
    MakeDrawing();
    for (const Case& c : cases) {
        ResetConfig();
        // The saved name goes in after the reset and before the engine is made, the only moment at
        // which it counts as the first choice.
        CPVConfigMgr::GetInstance()->lastusedprintname = c.savedPrinter;
        auto printer = Printer();
        EXPECT_EQ(printer->CurrentDevice(), c.expectedPrinter) << "saved " << np::Utf8FromWide(c.savedPrinter);
        // The search is for A4 anywhere in the name, so the printers may word the rest of their
        // paper names differently.
        EXPECT_NE(printer->CurrentMedia().find(L"A4"), std::wstring::npos)
            << np::Utf8FromWide(printer->CurrentMedia());
        ASSERT_FALSE(printer->DeviceNames().empty());
        EXPECT_EQ(printer->DeviceNames().front(), L"None") << "the kit's own no-device comes first";
    }
}

// Every saved value set here differs from its default. Reading back landscape, type 4, GDI
// printing and no lineweights therefore shows that the saved values were not taken over once no A4
// paper was found.
TEST_F(CadPrinterTest, PrinterWithoutA4StopsAfterThePapersWithTheDefaults) {
    MakeDrawing();
    CPVConfigMgr* c = CPVConfigMgr::GetInstance();
    c->lastusedprintname = L"LetterOnly";
    c->isportraitofpaper = 1;
    c->printcolortype = 2;
    c->isusegdiprint = 0;
    c->printenablelw = 1;
    auto printer = Printer();
    EXPECT_EQ(printer->CurrentDevice(), L"LetterOnly");
    EXPECT_TRUE(printer->CurrentMedia().empty());
    EXPECT_FALSE(printer->MediaNames().empty());
    EXPECT_FALSE(printer->IsPortrait());
    EXPECT_EQ(printer->ColorType(), 4);
    EXPECT_TRUE(printer->UsesGdiPrint());
    EXPECT_FALSE(printer->PrintsLineweights());
    // Without a paper nothing can be measured or previewed.
    EXPECT_EQ(printer->GetPaperSizeOfPixel(), std::make_pair(2480, 3508));
    EXPECT_EQ(printer->MakePrintData(20000), nullptr);
    int failed = 0;
    std::atomic<int> cancel{0};
    // No page is drawn and no progress callback is given; the job reports through the failure flag
    // alone.
    printer->Print(L"plan", &cancel, &failed, nullptr);
    EXPECT_EQ(failed, 1) << "nothing to print on is a failure the user is told of";
}

TEST_F(CadPrinterTest, SavedColourTypeAndKeysWrittenAtEachChange) {
    MakeDrawing();
    CPVConfigMgr* c = CPVConfigMgr::GetInstance();
    // The range check applies when the value is loaded: a saved 7 becomes 0. SetColorType below
    // does no such check, so 7 is kept and written back as it is.
    c->printcolortype = 7;
    c->lastusedprintname = L"Print to PDF";
    auto printer = Printer();
    EXPECT_EQ(printer->ColorType(), 0) << "5 or more reads as true colour";
    printer->SetColorType(7);
    EXPECT_EQ(printer->ColorType(), 7);
    EXPECT_EQ(c->printcolortype, 7) << "stored unchanged";
    printer->SetPortrait(true);
    EXPECT_EQ(c->isportraitofpaper, 1);
    // Orientation is held as the plot rotation: portrait is 0 degrees and landscape is 90.
    EXPECT_EQ(printer->PlotSettings()->plotRotation(), OdDbPlotSettings::k0degrees);
    printer->SetPortrait(false);
    EXPECT_EQ(printer->PlotSettings()->plotRotation(), OdDbPlotSettings::k90degrees);
    printer->SetLineweightEnabled(true);
    EXPECT_EQ(c->printenablelw, 1);
    printer->SetUseGdiPrint(false);
    EXPECT_EQ(c->isusegdiprint, 0);
    printer->SetPrinter(L"Office");
    EXPECT_EQ(c->lastusedprintname, L"Office");
    // Changing the printer also chooses a paper for it, again the A4 one.
    EXPECT_NE(printer->CurrentMedia().find(L"A4"), std::wstring::npos);
    // A name that is not in the device list is ignored and the previous printer stays selected.
    printer->SetPrinter(L"Not listed");
    EXPECT_EQ(printer->CurrentDevice(), L"Office");
    const std::wstring other = printer->MediaNames().back();
    printer->SetPaper(other);
    EXPECT_EQ(c->lastusedppapersize, other);
    EXPECT_EQ(printer->CurrentMedia(), other);
    // The arguments are millimetres or inches, then numerator and denominator, here 1:50 in
    // millimetres. A custom scale switches fit to paper off, both in the engine and in the
    // configuration, and SetFitToPaper switches it on again.
    printer->SetCustomScale(true, 1, 50);
    EXPECT_FALSE(printer->IsScaleForFitToPaper());
    EXPECT_EQ(c->isfittopaper, 0);
    EXPECT_FLOAT_EQ(c->denominatorforcstmscale, 50.0f);
    int mm = 0;
    double n = 0, d = 0;
    printer->GetCustomPrintScaleParam(mm, n, d);
    EXPECT_EQ(mm, 1);
    EXPECT_DOUBLE_EQ(n, 1);
    EXPECT_DOUBLE_EQ(d, 50);
    printer->SetFitToPaper();
    EXPECT_TRUE(printer->IsScaleForFitToPaper());
    EXPECT_EQ(c->isfittopaper, 1);
}

TEST_F(CadPrinterTest, PaperImageOriginFollowsTheUnitsOfTheCustomScale) {
    MakeDrawing();
    auto printer = Printer();
    OdDbPlotSettings* ps = printer->PlotSettings();
    // The settings have to be in millimetres before the origin is written, or 10 and 20 would be
    // taken in another unit. The change to inches divides by 25.4, so 10 becomes about 0.3937 and
    // 20 about 0.7874; the change back multiplies and must give 10 and 20 again.
    printer->SetCustomScale(true, 1, 100);
    ps->setPaperImageOrigin(OdGePoint2d(10, 20));
    printer->SetCustomScale(false, 1, 100);
    EXPECT_NEAR(ps->getPaperImageOrigin().x, 10 / 25.4, 1e-12);
    EXPECT_NEAR(ps->getPaperImageOrigin().y, 20 / 25.4, 1e-12);
    EXPECT_EQ(ps->plotPaperUnits(), OdDbPlotSettings::kInches);
    printer->SetCustomScale(true, 1, 100);
    EXPECT_NEAR(ps->getPaperImageOrigin().x, 10, 1e-12);
    EXPECT_NEAR(ps->getPaperImageOrigin().y, 20, 1e-12);
}

TEST_F(CadPrinterTest, DrawingIsAsBeforeOnceTheEngineGoes) {
    MakeDrawing();
    OdSmartPtr<OdDbLayout> layout = OdDbLayout::cast(m_helper->layoutId().openObject().get());
    // These values are copied out before the engine exists, because making one may already change
    // the layout.
    const OdString device = layout->getPlotCfgName(), media = layout->getCanonicalMediaName();
    const int type = layout->plotType(), flags = layout->plotFlags(), rotation = layout->plotRotation();
    {
        // The end of this block drops the test's reference and so destroys the engine, and that is
        // when the layout gets its old values back.
        auto printer = Printer();
        printer->SetPortrait(!printer->IsPortrait());
        printer->SetCustomScale(false, 2, 7);
        printer->SetPlotWindow(1, 2, 3, 4);
        printer->SetPrinter(L"Print to PDF");
        printer->MakePrintData(10000);
        // Shows that the engine really changed the layout; without this the comparisons below
        // would also pass if nothing had ever been touched.
        EXPECT_NE(layout->plotType(), type);
    }
    // The layout is opened again so that the comparison reads what the drawing holds now.
    layout = OdDbLayout::cast(m_helper->layoutId().openObject().get());
    EXPECT_EQ(layout->getPlotCfgName(), device);
    EXPECT_EQ(layout->getCanonicalMediaName(), media);
    EXPECT_EQ(layout->plotType(), type);
    EXPECT_EQ(layout->plotFlags(), flags);
    EXPECT_EQ(layout->plotRotation(), rotation);
}

// The conversion is pixels * 25.4 / dpi, rounded up to two decimals: 100 px at 600 dpi is 4.233 mm
// and gives 4.24. An exact 6.35 must not creep up to 6.36, 1 px at 300 dpi is 0.085 and gives
// 0.09, and a negative count gives 0.
TEST_F(CadPrinterTest, UnprintableMarginsRoundUpToHundredthsOfAMillimetre) {
    struct Case {
        int pixels, dpi;
        double mm;
    } cases[] = {{100, 600, 4.24}, {150, 600, 6.35}, {0, 600, 0}, {1, 300, 0.09}, {-5, 300, 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CCadPrinter::MarginToMm(c.pixels, c.dpi), c.mm) << c.pixels << " px at " << c.dpi;
    }
    MakeDrawing();
    CPVConfigMgr::GetInstance()->lastusedprintname = L"LetterOnly";
    auto printer = Printer();
    // This queue has no A4, so the engine starts without a paper and one must be set before
    // margins or page size can be asked for.
    printer->SetPaper(printer->MediaNames().front());
    // The queue's page keeps 18 pt left and right and 36 pt top and bottom unprinted; a landscape page
    // is the portrait one turned.
    for (bool portrait : {true, false}) {
        printer->SetPortrait(portrait);
        const CRectDB m = printer->GetPrinterMargins();
        // 18 pt is 18 / 72 * 25.4 = 6.35 mm and 36 pt is 12.7 mm; turning the page swaps the two
        // pairs.
        const double side = portrait ? 6.35 : 12.7, end = portrait ? 12.7 : 6.35;
        // The tolerance leaves room for one hundredth of a millimetre gained by rounding up.
        EXPECT_NEAR(m.left, side, 0.011) << portrait;
        EXPECT_NEAR(m.right, side, 0.011) << portrait;
        EXPECT_NEAR(m.top, end, 0.011) << portrait;
        EXPECT_NEAR(m.bottom, end, 0.011) << portrait;
        const auto size = printer->GetPaperSizeOfPixel();
        // The portrait page is 612 by 792 pt, a ratio of about 0.773, and the turned one about
        // 1.294.
        const double aspect = portrait ? 612.0 / 792.0 : 792.0 / 612.0;
        EXPECT_NEAR(static_cast<double>(size.first) / size.second, aspect, 0.01) << portrait;
    }
}

// Sizes are in whole millimetres. One millimetre too wide gives the user-defined paper, and so
// does A4 with its sides swapped: the lookup does not try the turned size.
TEST_F(CadPrinterTest, DriverPaperMatchesOnlyAtItsExactSize) {
    struct Case {
        int width, height;
        short paper;
    } cases[] = {{210, 297, DMPAPER_A4}, {211, 297, DMPAPER_USER}, {297, 210, DMPAPER_USER}};
    for (const Case& c : cases) {
        TCadPrintDCInfo record;
        record.device = L"Office";
        record.paperWidth = c.width;
        record.paperHeight = c.height;
        ASSERT_TRUE(record.LoadDevMode());
        EXPECT_EQ(record.FindPaperId(), c.paper) << c.width << " x " << c.height;
    }
    TCadPrintDCInfo missing;
    missing.device = L"Gone";
    EXPECT_FALSE(missing.Open());
    // After a failed Open there is no device context to draw on or to delete.
    EXPECT_EQ(missing.dc, nullptr);
}

// Jobs on the built-in printer, whose save dialog the test answers; the page is a stand-in's.
class CadPrinterJobTest : public CadPrinterTest {
protected:
    void SetUp() override {
        CadPrinterTest::SetUp();
        // The skip in the base SetUp returns only from that function, so it has to be asked for
        // again here; otherwise the engine would be made without a server.
        if (IsSkipped()) {
            return;
        }
        MakeDrawing();
        CPVConfigMgr::GetInstance()->lastusedprintname = L"Print to PDF";
        m_printer = Printer();
        ASSERT_EQ(m_printer->CurrentDevice(), L"Print to PDF");
    }
    // Queues one answer that accepts the given file name in the test's folder. Each job on this
    // printer asks once, so call it before every Print or PrintMoreRect.
    void AnswerSaveDialog(const std::string& name) {
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = np::WideFromUtf8(m_dir.string());
        answer.names = {np::WideFromUtf8(name)};
        np::win::PushScriptedFileDialogAnswer(answer);
    }
    // Reads the number after "Pages:", whose six characters are skipped; stoi passes over the
    // blanks that follow. A missing or unreadable file has no such line and counts as 0 pages.
    int Pages(const std::string& name) {
        const std::string info = Capture("pdfinfo '" + (m_dir / name).string() + "' 2>/dev/null");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
    }
    std::shared_ptr<CCadPrinter> m_printer;
};

// A one-page job succeeds only if the drawer returns true and the cancel flag is still 0. The
// cancelled case returns true and is a failure all the same, unlike a cancelled job of several
// rectangles, which leaves the flag at 0.
TEST_F(CadPrinterJobTest, OnePageJobFlagsEveryPageThatDidNotComeOut) {
    enum Outcome { kDrawn, kFalse, kThrows, kCancelled };
    struct Case {
        Outcome outcome;
        int failed;
        bool written;
    } cases[] = {{kDrawn, 0, true}, {kFalse, 1, false}, {kThrows, 1, false}, {kCancelled, 1, false}};
    int n = 0;
    for (const Case& c : cases) {
        CCadPrinter::SetPageDrawerForTesting(
            [&c](CCadPrinter&, TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress) {
                // The box is drawn before the outcome is decided, so the failing cases also have
                // something on the page and must still leave no file.
                RECT box{10, 10, 200, 200};
                HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
                FillRect(record.dc, &box, black);
                DeleteObject(black);
                if (progress) {
                    // Progress is reported before the drawer fails or throws, which is why the
                    // last value is 1 for each outcome.
                    progress(1.0f);
                }
                switch (c.outcome) {
                    case kFalse:
                        return false;
                    case kThrows:
                        // Nothing in the test catches this, so Print itself has to turn the
                        // exception into a failed page.
                        throw std::runtime_error("the kit gave up");
                    case kCancelled:
                        *cancel = 1;
                        return true;
                    default:
                        return true;
                }
            });
        // Every case gets its own file name, or the file of the first, successful case would
        // satisfy the existence check of a later one.
        const std::string name = "job" + std::to_string(n++) + ".pdf";
        AnswerSaveDialog(name);
        std::atomic<int> cancel{0};
        int failed = 0;
        float last = 0;
        m_printer->Print(L"plan", &cancel, &failed, [&](float f) { last = f; });
        EXPECT_EQ(failed, c.failed) << "outcome " << c.outcome;
        EXPECT_EQ(fs::exists(m_dir / name), c.written) << "outcome " << c.outcome;
        EXPECT_FLOAT_EQ(last, 1.0f);
        if (c.written) {
            EXPECT_EQ(Pages(name), 1);
        }
    }
}

TEST_F(CadPrinterJobTest, CancelledSaveDialogIsNoFailureAndAClosedPrinterIsOne) {
    CCadPrinter::SetPageDrawerForTesting([](CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>*, TPrintProgress) {
        return true;
    });
    // A default-made answer stands for a user who closed the dialog without choosing a file.
    np::win::PushScriptedFileDialogAnswer(np::win::TFileDialogAnswer{});
    std::atomic<int> cancel{0};
    int failed = 0;
    m_printer->Print(L"plan", &cancel, &failed, nullptr);
    EXPECT_EQ(failed, 0);
    for (const auto& e : fs::directory_iterator(m_dir)) {
        EXPECT_NE(e.path().extension(), ".pdf") << "nothing is written: " << e.path();
    }

    // A queue removed after the engine chose it: its device context cannot be opened.
    ASSERT_EQ(s_server->Lpadmin({"-p", "Doomed", "-E", "-v", "file:///dev/null", "-P",
                                 s_server->Dir() + "/ppd/letter.ppd"}),
              0);
    CPVConfigMgr::GetInstance()->lastusedprintname = L"Doomed";
    m_helper.release();
    // The old engine has to go before the new one is made. Both work on the same layout, and an
    // engine puts the layout back when it is destroyed, so a later end would overwrite the new
    // engine's settings.
    m_printer.reset();
    MakeScreen();
    auto doomed = Printer();
    ASSERT_EQ(doomed->CurrentDevice(), L"Doomed");
    // With a paper set, the failure below comes from the removed queue and not from a missing
    // paper.
    doomed->SetPaper(doomed->MediaNames().front());
    ASSERT_EQ(s_server->Lpadmin({"-x", "Doomed"}), 0);
    doomed->Print(L"plan", &cancel, &failed, nullptr);
    EXPECT_EQ(failed, 1);
}

TEST_F(CadPrinterJobTest, RectanglesPrintOnePageEachAndAMissingOneFailsTheJob) {
    struct Case {
        int rects;
        int failAt;     // 1-based rectangle whose page fails; 0 none
        int cancelAt;   // 1-based rectangle during which the user cancels; 0 none
        int failed;
        int pages;      // pages in the file; 0 none written
    } cases[] = {
        {3, 0, 0, 0, 3},
        {3, 2, 0, 1, 3},  // the others still come out (the failed page with what it drew), no success
        {0, 0, 0, 1, 0},  // nothing to print
        {3, 0, 2, 0, 0},  // cancelled: aborted without a failure
        {1, 1, 0, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        int drawn = 0;
        std::vector<std::array<double, 4>> seen;
        CCadPrinter::SetPageDrawerForTesting([&](CCadPrinter& p, TCadPrintDCInfo& record, std::atomic<int>* cancel,
                                                 TPrintProgress) {
            ++drawn;
            std::array<double, 4> w{};
            p.PlotSettings()->getPlotWindowArea(w[0], w[1], w[2], w[3]);
            seen.push_back(w);
            EXPECT_TRUE(p.IsPlotAreaTypeForWindow());
            RECT box{10, 10, 100, 100};
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(record.dc, &box, black);
            DeleteObject(black);
            // drawn counts from 1, so a 0 in cancelAt or failAt never matches.
            if (drawn == c.cancelAt) {
                *cancel = 1;
            }
            return drawn != c.failAt;
        });
        std::vector<std::array<double, 4>> rects;
        for (int i = 0; i < c.rects; ++i) {
            // The left edge, 10 times the index, identifies each rectangle when the recorded
            // windows are compared.
            rects.push_back({double(i * 10), 0, double(i * 10 + 5), 5});
        }
        const std::string name = "rects" + std::to_string(n++) + ".pdf";
        AnswerSaveDialog(name);
        std::atomic<int> cancel{0};
        int failed = 0;
        m_printer->PrintMoreRect(L"frames", rects, &cancel, &failed, nullptr);
        // n has already been raised for the file name, so the first case is reported as case 1.
        EXPECT_EQ(failed, c.failed) << "case " << n;
        EXPECT_EQ(c.pages ? Pages(name) : 0, c.pages) << "case " << n;
        EXPECT_EQ(fs::exists(m_dir / name), c.pages > 0) << "case " << n;
        // A cancel during page 2 of 3 ends the job with two pages drawn, whereas a failure on page
        // 2 still leads to all three.
        const int expectedDrawn = c.cancelAt ? c.cancelAt : c.rects;
        ASSERT_EQ(drawn, expectedDrawn) << "case " << n;
        for (int i = 0; i < drawn; ++i) {
            EXPECT_DOUBLE_EQ(seen[std::size_t(i)][0], i * 10.0);
        }
    }
}

// Each page's own progress is scaled to its share of the job, (page index + fraction) / pages.
// With two pages, 0.5 on the second gives (1 + 0.5) / 2 = 0.75. The exact comparison also rules
// out extra reports at the start or end.
TEST_F(CadPrinterJobTest, ProgressOfRectanglesRunsAcrossThePages) {
    CCadPrinter::SetPageDrawerForTesting([](CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>*, TPrintProgress p) {
        p(0.5f);
        p(1.0f);
        return true;
    });
    AnswerSaveDialog("progress.pdf");
    std::vector<float> reports;
    std::atomic<int> cancel{0};
    int failed = 0;
    m_printer->PrintMoreRect(L"frames", {{0, 0, 1, 1}, {1, 1, 2, 2}}, &cancel, &failed,
                             [&](float f) { reports.push_back(f); });
    EXPECT_EQ(reports, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

}  // namespace

namespace {

// Tiles are laid from the left edge to the right and from the bottom edge upwards. A page with its
// bottom at 2510 gets rows at 1510, 510 and -490, the last reaching above the page. The overlap is
// added only along a direction with more than one tile, where 1000 becomes 8 + 1000 + 8 = 1016.
TEST(CadPrinterTiles, PagesAreCutIntoOverlappingTilesOfAThousandPixels) {
    struct Case {
        RECT rect;
        std::vector<std::pair<int, int>> at;   // where each tile lands, in the order made
        long requestWidth, requestHeight;      // of the first tile
    } cases[] = {
        // One row of a page 500 high is the bottom of its tile: it lands 500 above and is clipped.
        {{50, 40, 1050, 540}, {{50, -460}}, 1000, 1000},                     // one tile, no overlap
        {{50, 40, 1051, 540}, {{50, -460}, {1050, -460}}, 1016, 1000},       // two columns, 8 px each side
        {{0, 10, 500, 2510}, {{0, 1510}, {0, 510}, {0, -490}}, 1000, 1016},  // three rows from the bottom
        {{0, 0, 0, 700}, {}, 0, 0},                                          // nothing wide: no tile
    };
    for (const Case& c : cases) {
        const auto tiles = CCadPrinter::PlanTiles(c.rect);
        // A wrong count must stop the test here, since the loop reads c.at with the index of the
        // tile.
        ASSERT_EQ(tiles.size(), c.at.size()) << c.rect.right - c.rect.left << " x " << c.rect.bottom - c.rect.top;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(std::make_pair(tiles[i].x, tiles[i].y), c.at[i]) << "tile " << i;
        }
        if (!tiles.empty()) {
            EXPECT_EQ(tiles[0].request.m_max.x - tiles[0].request.m_min.x, c.requestWidth);
            EXPECT_EQ(tiles[0].request.m_max.y - tiles[0].request.m_min.y, c.requestHeight);
        }
    }
    // The second column is asked from 8 px before its left edge.
    const auto two = CCadPrinter::PlanTiles(RECT{0, 0, 1001, 100});
    EXPECT_EQ(two[1].request.m_min.x, 992);
    // The null arguments are allowed here because the empty plan leaves nothing to render or copy.
    EXPECT_TRUE(CCadPrinter::GenerateTiles(nullptr, RECT{5, 5, 5, 900}, nullptr, nullptr, nullptr))
        << "a page of no width succeeds without tiles";
}

TEST_F(CadPrinterTest, UserMarginsWiderThanThePaperLoseATenth) {
    MakeDrawing();
    CPVConfigMgr::GetInstance()->lastusedprintname = L"Print to PDF";
    auto printer = Printer();
    printer->SetPortrait(true);
    printer->PlotSettings()->setFlag(OdDbPlotSettings::kPlotCentered, false);
    // The left margin of 150 and the right one of 100 add up to 250 mm on a paper of 210. Each
    // then loses a tenth, which gives 135 and 90.
    printer->userMargins = CRectDB{150, 10, 100, 10};
    // A portrait A4 page at 100 dpi without unprintable margins.
    TCadPrintDCInfo record;
    record.paperWidth = 210;
    record.paperHeight = 297;
    record.portrait = 1;
    // 210 mm at 100 dpi is 826.8 pixels and 297 mm is 1169.3, rounded to whole pixels.
    record.physicalWidth = 827;
    record.physicalHeight = 1169;
    CQZColorConversionCallbackPtr colors = CQZColorConversionCallback::createObject();
    std::atomic<int> cancel{0};
    // The helper is declared after the colour callback and the cancel flag whose addresses go into
    // this call, so it is destroyed before them.
    OdGsLayoutHelperPtr helper = printer->CreateBitmapDevice(colors.get(), 100, 100, false, &cancel);
    ASSERT_FALSE(helper.isNull());
    const auto setup = printer->SetupPrintView(record, helper.get(), 100000, 100, 100);
    // 135 mm at 100 dpi is 531.5 and is cut to 531, not rounded. The right edge lies 90 mm in from
    // 210, at 120 mm or 472 pixels, with one pixel allowed on top.
    EXPECT_EQ(setup.drawing.left, static_cast<LONG>(135 * 100 / 25.4));
    EXPECT_LE(setup.drawing.right, static_cast<LONG>((210 - 90) * 100 / 25.4) + 1);
    EXPECT_GE(setup.clip.left, setup.drawing.left);
}

// Real pages of the kit's drawing into the built-in printer's PDF.
TEST_F(CadPrinterJobTest, VectorAndRasterPagesHoldTheDrawing) {
    struct Case {
        bool vector;
        bool imagesOnly;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        m_printer->SetUseGdiPrint(c.vector);
        m_printer->SetColorType(4);
        const std::string name = c.vector ? "vector.pdf" : "raster.pdf";
        AnswerSaveDialog(name);
        std::atomic<int> cancel{0};
        int failed = 0;
        m_printer->Print(L"plan", &cancel, &failed, nullptr);
        ASSERT_EQ(failed, 0) << name;
        ASSERT_EQ(Pages(name), 1) << name;
        // Thin lines at 600 dpi: any pixel darker than the paper is ink.
        const auto page = np::print::testing::RenderPage((m_dir / name).string(), 1, 100, (m_dir / "page").string());
        long ink = 0;
        for (unsigned char v : page.pixels) {
            ink += v < 230;
        }
        EXPECT_GT(ink, 200) << name;
        // pdfimages prints two heading lines before its list; tail drops them, so the line count
        // is the number of images.
        const std::string images = Capture("pdfimages -list '" + (m_dir / name).string() + "' | tail -n +3 | wc -l");
        EXPECT_EQ(std::stoi(images) > 0, c.imagesOnly) << name << ": " << images;
    }
}

TEST_F(CadPrinterJobTest, PreviewRendersAtTheRatioInTheChosenColours) {
    // The page size at the printer's own resolution is the measure for the preview: a ratio of
    // 20000 gives a fifth of it, in whole pixels.
    const auto physical = m_printer->GetPaperSizeOfPixel();
    struct Case {
        int colorType;
        bool coloured;
    } cases[] = {{0, true}, {4, false}, {3, false}};
    for (const Case& c : cases) {
        m_printer->SetColorType(c.colorType);
        auto preview = m_printer->MakePrintData(20000);
        ASSERT_NE(preview, nullptr) << c.colorType;
        EXPECT_EQ(preview->pageSize.cx, physical.first / 5);
        EXPECT_EQ(preview->pageSize.cy, physical.second / 5);
        ASSERT_NE(preview->element(), nullptr);
        const auto& img = *preview->data->image;
        bool coloured = false, ink = false;
        for (int y = 0; y < img.Height(); ++y) {
            const std::uint8_t* row = img.Row(y);
            // Pixels take four bytes in the kBgra32 kind and three otherwise; the loop reads just
            // the first three, so alpha plays no part.
            const int step = img.Kind() == CQZImageData::kBgra32 ? 4 : 3;
            for (int x = 0; x < img.Width(); ++x) {
                const std::uint8_t* p = row + x * step;
                // Grey has three equal channels, so one pixel with a difference is enough to call
                // the preview coloured. The drawing's lines have colours of their own, so types 3
                // and 4 must have converted them.
                coloured = coloured || p[0] != p[1] || p[1] != p[2];
                ink = ink || p[0] < 200;
            }
        }
        EXPECT_TRUE(ink) << c.colorType;
        EXPECT_EQ(coloured, c.coloured) << c.colorType;
    }
    // An unknown render module gives way to the default one.
    auto settings = CPVConfigMgr::GetInstance()->GetSettingData();
    // ResetConfig does not touch this name, so the test has to remember it and put it back for the
    // tests that follow.
    const std::wstring before = settings->odavdname;
    settings->odavdname = L"NoSuchModule.txv";
    CPVConfigMgr::GetInstance()->SetSettingData(settings);
    // EXPECT lets the test run on after a failure, so the old name is restored in either case.
    EXPECT_NE(m_printer->MakePrintData(20000), nullptr);
    settings->odavdname = before;
    CPVConfigMgr::GetInstance()->SetSettingData(settings);
}

}  // namespace

namespace {

// A window in the screen view's display coordinates prints that part of the drawing: here the corner
// where the lines start, so ink fills the page's left while a window beside the drawing prints nothing.
TEST_F(CadPrinterJobTest, WindowAreaPrintsThatPartOfTheDrawing) {
    OdGsView* screen = m_helper->activeView();
    const OdGePoint3d t = screen->target();
    struct Case {
        double x0, y0, x1, y1;  // world
        bool ink;
    } cases[] = {{0, 0, 60, 100, true}, {1000, 1000, 1100, 1100, false}};
    for (const Case& c : cases) {
        // The window is given relative to the view's target, so the target is subtracted from the
        // world coordinates. With a target of (100, 65), the corner from (0, 0) to (60, 100)
        // becomes (-100, -65) to (-40, 35).
        m_printer->SetPlotWindow(c.x0 - t.x, c.y0 - t.y, c.x1 - t.x, c.y1 - t.y);
        auto preview = m_printer->MakePrintData(20000);
        ASSERT_NE(preview, nullptr);
        const auto& img = *preview->data->image;
        long dark = 0;
        const int step = img.Kind() == CQZImageData::kBgra32 ? 4 : 3;
        for (int y = 0; y < img.Height(); ++y) {
            for (int x = 0; x < img.Width(); ++x) {
                // One channel is enough: the colour type is 4 from ResetConfig, and the preview
                // test finds that type's pixels to be grey.
                dark += img.Row(y)[x * step] < 128;
            }
        }
        EXPECT_EQ(dark > 100, c.ink) << c.x0 << ", " << c.y0 << ": " << dark << " dark pixels";
    }
}

}  // namespace

namespace {

// The printer's own properties dialog: what the user chose there becomes the engine's, and a printer
// that cannot be opened answers false.
TEST_F(CadPrinterTest, PrinterPropertiesChosenThereBecomeThePrintersChoices) {
    MakeDrawing();
    CPVConfigMgr::GetInstance()->lastusedprintname = L"Office";
    auto printer = Printer();
    // The engine must start in landscape, or finding portrait after the dialog would prove
    // nothing.
    ASSERT_FALSE(printer->IsPortrait());
    // SetUp clears only the scripted file dialogs, so the answers for this dialog are cleared
    // here.
    np::print::ClearScriptedPrinterProperties();
    np::print::TPrinterPropertiesAnswer answer;
    answer.ok = true;
    // In a DEVMODE, dmFields names the members that hold valid values; here these are the
    // orientation and the number of copies.
    answer.devMode.dmFields = DM_ORIENTATION | DM_COPIES;
    answer.devMode.dmOrientation = DMORIENT_PORTRAIT;
    answer.devMode.dmCopies = 3;
    np::print::PushScriptedPrinterPropertiesAnswer(answer);
    EXPECT_TRUE(printer->ShowPrinterProperties(nullptr));
    EXPECT_EQ(np::print::TakeAskedPrinterProperties().size(), 1u) << "the dialog was shown once";
    EXPECT_TRUE(printer->IsPortrait());
    EXPECT_EQ(printer->copies, 3);
    // A choice made in the dialog is saved just as SetPortrait would save it.
    EXPECT_EQ(CPVConfigMgr::GetInstance()->isportraitofpaper, 1);

    // Cancelled: the choices stay.
    np::print::PushScriptedPrinterPropertiesAnswer(np::print::TPrinterPropertiesAnswer{});
    // True means that the dialog could be shown, not that the user accepted it.
    EXPECT_TRUE(printer->ShowPrinterProperties(nullptr));
    EXPECT_TRUE(printer->IsPortrait());
    EXPECT_EQ(printer->copies, 3);
    np::print::ClearScriptedPrinterProperties();
}

}  // namespace
