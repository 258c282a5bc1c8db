// The print windows on the headless display, driven by clicks and typing: the margin window's fields
// and buttons, the progress window's cancel, close and failure box, and the print dialog's choices,
// counts, scale, area pick and preview; pictures of each at 100 % and 150 %.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>

#include "app/PVConfigMgr.h"
#include "controls/XComboBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "kithost/ODAThreadHelper.h"
#include "output/CadPrintMarginCfgWnd.h"
#include "output/CadPrintProgressWnd.h"
#include "output/CadPrintWnd.h"
#include "output/CadPrinterContext.h"
#include "output/tests/OutputWindowTest.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

// Returns null for a window handle without an object as well as for a window of another class,
// since only the last step checks the real type. Callers assert the result before using it.
template <class T>
T* WindowOf(HWND hwnd) {
    auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
    return base ? dynamic_cast<T*>(static_cast<CXWindow*>(base)) : nullptr;
}

CXFrame* Find(CXWindow& wnd, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (CXFrame* root = wnd.GetRootFrame(); root && SUCCEEDED(root->FindChild(name, &out)) && out) {
        // FindChild hands out a counted reference, which is given back at once. The returned
        // pointer is borrowed: it holds as long as the window keeps the frame, and callers must
        // not release it.
        out->Release();
    }
    return out;
}

// A click in the middle of a control, as a person's.
void ClickOn(CXWindow& wnd, const wchar_t* name) {
    CXFrame* f = Find(wnd, name);
    ASSERT_NE(f, nullptr) << np::Utf8FromWide(name);
    // Never twice on the same spot: that would be a double click.
    static int nudge = 0;
    // The value flips between 0 and 1 and is shared by all callers, so clicks in a row land 6
    // pixels apart even on different controls.
    nudge = 1 - nudge;
    RECT r = f->GetRect();
    POINT p{(r.left + r.right) / 2 + nudge * 6, (r.top + r.bottom) / 2};
    // A frame's rectangle is relative to its parent, so the offsets of all its ancestors are added
    // to get window coordinates before the change to screen coordinates.
    for (CXFrame* parent = f->GetParent(); parent; parent = parent->GetParent()) {
        const RECT pr = parent->GetRect();
        p.x += pr.left;
        p.y += pr.top;
    }
    ::ClientToScreen(wnd.m_hWnd, &p);
    // The test clock moves on before the press, so that two clicks are apart in time as well as in
    // place. Pumping afterwards lets the handlers finish before the caller looks at the result.
    td::AdvanceClock(1000);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
}

// A missing frame, or one that is not a label, gives a text that no label is expected to show, so
// a wrong name turns up as a readable mismatch and not as a crash.
std::wstring Text(CXWindow& wnd, const wchar_t* name) {
    if (auto* label = dynamic_cast<CXStatic*>(Find(wnd, name))) {
        return label->GetText();
    }
    return L"<none>";
}

// A frame that is missing or of another kind counts as unchecked.
bool Checked(CXWindow& wnd, const wchar_t* name) {
    auto* box = dynamic_cast<CXCheckBox*>(Find(wnd, name));
    return box && box->CheckValue == kChecked;
}

// Types into a field as a person: a press on it, the keys, and the focus taken elsewhere.
void TypeInto(CXWindow& wnd, const wchar_t* frame, const wchar_t* edit, const std::wstring& keys, bool clear = true) {
    // A field consists of a frame with a label and an edit that shows only after a press on the
    // frame. The edit is therefore checked for visibility after the click, and keys typed before
    // that would go elsewhere.
    ClickOn(wnd, frame);
    auto* ed = dynamic_cast<CXEdit*>(Find(wnd, edit));
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(ed->IsVisible()) << "the press shows the edit";
    if (clear) {
        ed->SetText(L"");
    }
    td::TypeText(keys);
    td::PumpUntilIdle();
    ::SetFocus(nullptr);
    // Losing the focus is what makes the field take its text over. Only after this pump do the
    // label and the printer hold the new value.
    td::PumpUntilIdle();
}

class PrintWindowsTest : public OutputWindowTest {
protected:
    void SetUp() override {
        OutputWindowTest::SetUp();
        // Only the built-in printer: no CUPS server answers.
        ::setenv("CUPS_SERVER", (m_dir / "no-such.sock").c_str(), 1);
        // The kit has to be running before its render modules are registered and the printers are
        // named as the source of plot devices. This runs before each test, so it also has to bear
        // repetition.
        odKitInitialize();
        odRenderRegisterModules();
        odDbSetPlotDeviceSource(odPlotPrinterSource());
        // Class registration belongs to the process and not to the test, so only the first test
        // does it.
        if (!odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
            CCPContextForDbDatabase::rxInit();
        }
        // The configuration object is shared by all tests and the dialog writes to it, so each
        // test starts from the same values: landscape, black and white, fit to paper, no line
        // weights, image printing. The options test expects exactly these boxes to be checked when
        // the dialog opens.
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        c->lastusedprintname.clear();
        c->lastusedppapersize.clear();
        c->isportraitofpaper = 0;
        c->printcolortype = 4;
        c->isfittopaper = 1;
        c->printenablelw = 0;
        c->isusegdiprint = 1;
        np::win::ClearScriptedFileDialogAnswers();
    }
    // The hooks are process-wide, and several of them hold references to a test's local variables,
    // so they are cleared before another test can reach them.
    void TearDown() override {
        CCadPrinter::SetPageDrawerForTesting(nullptr);
        SetPrintFailureBox(nullptr);
        SetPrintThreadFactoryForTesting(nullptr);
        SetPrintMarginWindowForTesting(nullptr);
        // The printer was built on the layout helper, so it is let go first, and both go before
        // the base class takes down its part.
        m_printer.reset();
        m_helper.release();
        OutputWindowTest::TearDown();
    }
    // Builds a new drawing, screen device and printer on each call and replaces the earlier ones.
    // The six lines use colour indexes 1 to 6, so the colour options make a visible difference in
    // the preview.
    std::shared_ptr<CCadPrinter> Printer() {
        m_db = odDbCreateDatabase(true, OdDb::kMetric);
        m_db->setAppServices(&m_services);
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(m_db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        for (int i = 0; i < 6; ++i) {
            OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(0, i * 30, 0));
            line->setEndPoint(OdGePoint3d(300, 200 - i * 30, 0));
            line->setDatabaseDefaults(m_db.get());
            line->setColorIndex(static_cast<std::uint16_t>(1 + i));
            model->appendOdDbEntity(line.get());
        }
        // The extents have to be brought up to date after the lines are added, because zoomExtents
        // below reads them from the database.
        m_db->updateExt();
        m_screen = OdGsBitmapDevice::createObject();
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(m_db.get());
        m_helper = OdDbGsManager::setupActiveLayoutViews(m_screen.get(), ctx.get());
        // The rectangle is given as left, right, bottom, top, so this is a screen of 800 x 600.
        m_helper->onSize(OdGsDCRect(0, 800, 0, 600));
        m_helper->activeView()->zoomExtents(m_db->getEXTMIN(), m_db->getEXTMAX());
        m_printer = std::make_shared<CCadPrinter>(m_db, m_helper);
        return m_printer;
    }
    // Runs the dialog; the action works in it from inside its modal loop once the first preview is in.
    int RunDialog(std::function<void(CCadPrintWnd&)> action, CCadPrintWnd::PickWindowArea pick = nullptr) {
        CShellBox::OnNextModalRun([action](HWND hwnd) {
            CCadPrintWnd* wnd = WindowOf<CCadPrintWnd>(hwnd);
            ASSERT_NE(wnd, nullptr);
            // The first preview arrives some time after the window opens. Waiting for it gives the
            // actions a settled PreviewCount to compare against.
            td::PumpUntil([&] { return wnd->PreviewCount() > 0; });
            action(*wnd);
        });
        return CCadPrintWnd::ShowModal(nullptr, m_printer, std::move(pick));
    }
    static void Golden(HWND hwnd, const std::string& name) {
        // Pending messages and the outstanding paint are dealt with first, so the picture does not
        // depend on how far the window had got.
        td::PumpUntilIdle();
        UpdateWindow(hwnd);
        np::ui::testing::ExpectWindowGoldenPicture(hwnd, fs::path(NP_SOURCE_DIR) / "output" / "tests" / "golden" /
                                                             (name + ".png"),
                                                   name);
    }

    // Declared first and so destroyed last: the database refers to these services until it is gone
    // itself.
    OdDbHostAppServices m_services;
    OdDbDatabasePtr m_db;
    OdGsBitmapDevicePtr m_screen;
    OdGsLayoutHelperPtr m_helper;
    std::shared_ptr<CCadPrinter> m_printer;
};

TEST_F(PrintWindowsTest, MarginFieldsTakeDigitsAndShowTwoDecimals) {
    const CRectDB printer{3.18, 4.5, 3.18, 4.5};
    // Called on the spot, so the hook is in place before ShowModal blocks and the outcome can be a
    // constant.
    auto result = [&] {
        CShellBox::OnNextModalRun([](HWND hwnd) {
            auto* wnd = WindowOf<CCadPrintMarginCfgWnd>(hwnd);
            ASSERT_NE(wnd, nullptr);
            EXPECT_EQ(Text(*wnd, L"stLeftMargin"), L"1.00");
            TypeInto(*wnd, L"dpLeftMargin", L"edLeftMargin", L"12");
            EXPECT_EQ(Text(*wnd, L"stLeftMargin"), L"12.00");
            // The minus, the letters and the point are all refused, which leaves 75 and not 7.5.
            TypeInto(*wnd, L"dpTopMargin", L"edTopMargin", L"-7a.5x");  // only the digits get in
            EXPECT_EQ(Text(*wnd, L"stTopMargin"), L"75.00");
            // A paste brings any text; the field keeps two decimals of it.
            ClickOn(*wnd, L"dpRightMargin");
            // SetText goes round the filter on typed keys, so the rounding has to happen when the
            // field is left: 3.456 becomes 3.46.
            dynamic_cast<CXEdit*>(Find(*wnd, L"edRightMargin"))->SetText(L"3.456");
            ::SetFocus(nullptr);
            td::PumpUntilIdle();
            EXPECT_EQ(Text(*wnd, L"stRightMargin"), L"3.46");
            TypeInto(*wnd, L"dpBottomMargin", L"edBottomMargin", L"");
            EXPECT_EQ(Text(*wnd, L"stBottomMargin"), L"0.00");
            ClickOn(*wnd, L"btnOK");
        });
        return CCadPrintMarginCfgWnd::ShowModal(nullptr, CRectDB{1, 2, 3, 4}, printer);
    }();
    ASSERT_NE(result, nullptr);
    EXPECT_DOUBLE_EQ(result->left, 12);
    EXPECT_DOUBLE_EQ(result->top, 75);
    // The margin handed back is the rounded value that the field shows, not the 3.456 that was
    // pasted in.
    EXPECT_DOUBLE_EQ(result->right, 3.46);
    EXPECT_DOUBLE_EQ(result->bottom, 0);

    // The printer's margins, then cancel: nothing comes back.
    CShellBox::OnNextModalRun([](HWND hwnd) {
        auto* wnd = WindowOf<CCadPrintMarginCfgWnd>(hwnd);
        ASSERT_NE(wnd, nullptr);
        ClickOn(*wnd, L"btnUsePrinterMargin");
        EXPECT_EQ(Text(*wnd, L"stLeftMargin"), L"3.18");
        EXPECT_EQ(Text(*wnd, L"stBottomMargin"), L"4.50");
        ClickOn(*wnd, L"btnCancel");
    });
    // The fields had already changed to the printer's margins, yet cancel gives null, so the
    // caller keeps the margins it passed in.
    EXPECT_EQ(CCadPrintMarginCfgWnd::ShowModal(nullptr, CRectDB{1, 2, 3, 4}, printer), nullptr);
    // Closing by the system's command is a cancel too.
    CShellBox::OnNextModalRun([](HWND hwnd) { SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(CCadPrintMarginCfgWnd::ShowModal(nullptr, CRectDB{1, 2, 3, 4}, printer), nullptr);
}

TEST_F(PrintWindowsTest, MarginWindowLooksAsKept) {
    for (int percent : {100, 150}) {
        // The scale is set before the window is made, so the whole window is laid out at it.
        SetScale(percent);
        CShellBox::OnNextModalRun([percent](HWND hwnd) {
            Golden(hwnd, "print-margin-window-" + std::to_string(percent));
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CCadPrintMarginCfgWnd::ShowModal(nullptr, CRectDB{10, 10, 10, 10}, CRectDB{});
    }
}

// The progress window over a page that waits until it is told to end.
TEST_F(PrintWindowsTest, ProgressWindowCancelsByButtonOrCloseAndShowsNoBox) {
    Printer();
    int boxes = 0;
    // Stands in for the message box, which would wait for a person, and counts how often a failure
    // is reported.
    SetPrintFailureBox([&](HWND) { ++boxes; });
    for (bool byClose : {false, true}) {
        std::atomic<bool> drawing{false};
        CCadPrinter::SetPageDrawerForTesting(
            [&](CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>* cancel, TPrintProgress progress) {
                drawing = true;
                progress(0.5f);
                while (!*cancel) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                return true;
            });
        // The built-in printer writes to a file and asks for its name. One answer is queued for
        // each start in this loop, and the name also tells the test which file must not exist
        // afterwards.
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = m_dir.wstring();
        answer.names = {L"cancelled.pdf"};
        np::win::PushScriptedFileDialogAnswer(answer);
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            auto* wnd = WindowOf<CCadPrintProgressWnd>(hwnd);
            ASSERT_NE(wnd, nullptr);
            // Cancelling waits until the page drawer is really running; otherwise the job might be
            // stopped before it began and the test would show nothing about a running page.
            td::PumpUntil([&] { return drawing.load(); });
            if (byClose) {
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                ClickOn(*wnd, L"btnCancel");
            }
        });
        EXPECT_EQ(CCadPrintProgressWnd::Start(nullptr, L"plan", m_printer), 2);
        td::PumpUntilIdle();
        // The finished window no longer counts as the current one, so the next round can open its
        // own.
        EXPECT_EQ(CCadPrintProgressWnd::Current(), nullptr);
        EXPECT_FALSE(fs::exists(m_dir / "cancelled.pdf")) << "a cancelled job leaves no output";
    }
    EXPECT_EQ(boxes, 0);
}

TEST_F(PrintWindowsTest, ProgressWindowReportsAFailedJobAndAThreadThatCannotStart) {
    Printer();
    int boxes = 0;
    SetPrintFailureBox([&](HWND) { ++boxes; });
    // The error is thrown inside the job and has to be turned into a failure box and a result.
    // Start gives 2 just as for a cancel, so the box is what tells the two apart.
    CCadPrinter::SetPageDrawerForTesting(
        [](CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>*, TPrintProgress) -> bool { throw OdError(eNotApplicable); });
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = m_dir.wstring();
    answer.names = {L"failed.pdf"};
    np::win::PushScriptedFileDialogAnswer(answer);
    EXPECT_EQ(CCadPrintProgressWnd::Start(nullptr, L"plan", m_printer), 2);
    EXPECT_EQ(boxes, 1);

    // An empty thread pointer stands for a thread that could not be created. Start must report
    // that and return, since no job will ever signal its end.
    SetPrintThreadFactoryForTesting([](std::function<void()>, int) { return std::shared_ptr<CODAThreadHelper>(); });
    EXPECT_EQ(CCadPrintProgressWnd::Start(nullptr, L"plan", m_printer), 2) << "no waiting for a job that never ran";
    EXPECT_EQ(boxes, 2);
}

TEST_F(PrintWindowsTest, ProgressWindowLooksAsKept) {
    Printer();
    for (int percent : {100, 150}) {
        SetScale(percent);
        std::atomic<bool> drawing{false};
        CCadPrinter::SetPageDrawerForTesting(
            [&](CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>* cancel, TPrintProgress progress) {
                // The progress goes out before the flag is raised, so that the window has been
                // told 40 % by the time the picture is taken. The other order could catch the bar
                // still empty.
                progress(0.4f);
                drawing = true;
                while (!*cancel) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                return true;
            });
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = m_dir.wstring();
        answer.names = {L"look.pdf"};
        np::win::PushScriptedFileDialogAnswer(answer);
        CShellBox::OnNextModalRun([&, percent](HWND hwnd) {
            td::PumpUntil([&] { return drawing.load(); });
            // The flag only says that the progress was sent; this pump lets the window take it in
            // and draw it.
            td::PumpUntilIdle();
            Golden(hwnd, "print-progress-window-" + std::to_string(percent));
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CCadPrintProgressWnd::Start(nullptr, L"plan", m_printer);
    }
}

TEST_F(PrintWindowsTest, CopiesStayWithinOneToAThousand) {
    Printer();
    RunDialog([&](CCadPrintWnd& wnd) {
        EXPECT_EQ(Text(wnd, L"stPrintCount"), L"1");
        // One copy is the lower limit, so the minus button has no effect here.
        ClickOn(wnd, L"btnDecPrintCount");
        EXPECT_EQ(m_printer->copies, 1);
        ClickOn(wnd, L"btnAddPrintCount");
        EXPECT_EQ(m_printer->copies, 2);
        // A number above the range is cut to 1000, an empty field or nought becomes 1, and letters
        // do not get in, so 7x counts as 7. The label and the printer have to agree in each case.
        struct Case {
            const wchar_t* typed;
            const wchar_t* shown;
            int copies;
        } cases[] = {{L"5000", L"1000", 1000}, {L"", L"1", 1}, {L"0", L"1", 1}, {L"7x", L"7", 7}};
        for (const Case& c : cases) {
            TypeInto(wnd, L"dpPrintCount", L"edPrintCount", c.typed);
            EXPECT_EQ(Text(wnd, L"stPrintCount"), c.shown) << np::Utf8FromWide(c.typed);
            EXPECT_EQ(m_printer->copies, c.copies) << np::Utf8FromWide(c.typed);
        }
        // Starts at the upper limit to show that the plus button stops there, like the typed
        // value.
        TypeInto(wnd, L"dpPrintCount", L"edPrintCount", L"1000");
        ClickOn(wnd, L"btnAddPrintCount");
        EXPECT_EQ(m_printer->copies, 1000);
        EXPECT_EQ(Text(wnd, L"stPrintCount"), L"1000");
        ClickOn(wnd, L"BtnClose");
    });
}

TEST_F(PrintWindowsTest, OptionsActAsRadioGroupsAndReachThePrinter) {
    Printer();
    const int result = RunDialog([&](CCadPrintWnd& wnd) {
        EXPECT_TRUE(Checked(wnd, L"ckPrintCBlackWhite"));
        EXPECT_TRUE(Checked(wnd, L"ckHorizontal"));
        EXPECT_TRUE(Checked(wnd, L"ckPLWDisable"));
        EXPECT_TRUE(Checked(wnd, L"ckPQImage"));
        // Clicking a checked option changes nothing, not even the preview.
        const int previews = wnd.PreviewCount();
        for (const wchar_t* name : {L"ckPrintCBlackWhite", L"ckHorizontal", L"ckPLWDisable", L"ckPQImage"}) {
            ClickOn(wnd, name);
            EXPECT_TRUE(Checked(wnd, name)) << np::Utf8FromWide(name);
        }
        EXPECT_EQ(wnd.PreviewCount(), previews);
        // The rows run in order and build on each other: grey replaces black and white, then true
        // colour replaces grey. Each choice that alters the page brings a new preview, while speed
        // against image only changes how the job is printed, so the count must stand still.
        struct Case {
            const wchar_t* box;
            const wchar_t* cleared;
            std::function<bool()> applied;
            bool refreshes;
        } cases[] = {
            {L"ckPrintCGray", L"ckPrintCBlackWhite", [&] { return m_printer->ColorType() == 3; }, true},
            {L"ckPrintCTrueClr", L"ckPrintCGray", [&] { return m_printer->ColorType() == 0; }, true},
            {L"ckVertical", L"ckHorizontal", [&] { return m_printer->IsPortrait(); }, true},
            {L"ckPLWEnable", L"ckPLWDisable", [&] { return m_printer->PrintsLineweights(); }, true},
            {L"ckPQSpeed", L"ckPQImage", [&] { return !m_printer->UsesGdiPrint(); }, false},
        };
        for (const Case& c : cases) {
            const int before = wnd.PreviewCount();
            ClickOn(wnd, c.box);
            EXPECT_TRUE(Checked(wnd, c.box)) << np::Utf8FromWide(c.box);
            EXPECT_FALSE(Checked(wnd, c.cleared)) << np::Utf8FromWide(c.box);
            EXPECT_TRUE(c.applied()) << np::Utf8FromWide(c.box);
            EXPECT_EQ(wnd.PreviewCount() > before, c.refreshes) << np::Utf8FromWide(c.box);
        }
        // The choices reach the shared configuration as soon as they are clicked, before the print
        // button. What remains is the last one of each group: true colour (0) and upright paper
        // (1).
        EXPECT_EQ(CPVConfigMgr::GetInstance()->printcolortype, 0);
        EXPECT_EQ(CPVConfigMgr::GetInstance()->isportraitofpaper, 1);
        ClickOn(wnd, L"btnPrint");
    });
    EXPECT_EQ(result, 1);
}

TEST_F(PrintWindowsTest, FitOffShowsOneToThreeHundredAndTheScaleFieldsApply) {
    Printer();
    RunDialog([&](CCadPrintWnd& wnd) {
        // The scale fields show only while fit to paper is off, so this checks that they are
        // hidden before the click and again after it is switched back on.
        EXPECT_TRUE(Checked(wnd, L"ckFitToPaper"));
        EXPECT_FALSE(Find(wnd, L"dpPSCNumerator")->IsVisible());
        ClickOn(wnd, L"ckFitToPaper");
        EXPECT_FALSE(m_printer->IsScaleForFitToPaper());
        EXPECT_EQ(Text(wnd, L"stPSCNumerator"), L"1");
        EXPECT_EQ(Text(wnd, L"stPSCDenominator"), L"300");
        EXPECT_TRUE(Find(wnd, L"dpPSCNumerator")->IsVisible());
        // Only the denominator is typed, so the scale becomes 1:50 with the numerator left at 1.
        TypeInto(wnd, L"dpPSCDenominator", L"edPSCDenominator", L"50");
        int mm = 0;
        double n = 0, d = 0;
        m_printer->GetCustomPrintScaleParam(mm, n, d);
        EXPECT_DOUBLE_EQ(d, 50);
        // Nought is no scale: it counts as an empty field.
        TypeInto(wnd, L"dpPSCNumerator", L"edPSCNumerator", L"0");
        m_printer->GetCustomPrintScaleParam(mm, n, d);
        EXPECT_DOUBLE_EQ(n, 1);
        EXPECT_EQ(Text(wnd, L"stPSCNumerator"), L"1");
        ClickOn(wnd, L"ckFitToPaper");
        EXPECT_TRUE(m_printer->IsScaleForFitToPaper());
        EXPECT_FALSE(Find(wnd, L"dpPSCNumerator")->IsVisible());
        // This button takes the place of the close button here: the dialog has to end somehow for
        // RunDialog to return.
        ClickOn(wnd, L"btnDiscernViewRect");
    });
}

TEST_F(PrintWindowsTest, PickingAWindowEndsTheDialogAndItComesBackWithTheWindow) {
    Printer();
    // Limits is an area type the dialog does not offer. It has to be changed to the current view
    // on opening, so that the box does not show a choice that is missing from the list.
    m_printer->SetPlotType(OdDbPlotSettings::kLimits);
    std::shared_ptr<CCadPrinter> picked;
    const int result = RunDialog(
        [&](CCadPrintWnd& wnd) {
            EXPECT_TRUE(m_printer->IsPlotAreaTypeForDisplay()) << "an area of another kind opens as the view";
            EXPECT_EQ(wnd.areaBox->GetText(), L"当前视图");
            EXPECT_FALSE(Find(wnd, L"btnSelWindowArea")->IsVisible());
            // The list exists only once the box has been opened. The size check before the pick
            // protects the index: the third row is the picked window.
            wnd.areaBox->OnClick();
            td::PumpUntilIdle();
            ASSERT_NE(wnd.areaBox->DropList(), nullptr);
            ASSERT_GE(wnd.areaBox->DropList()->Rows().size(), 3u);
            wnd.areaBox->OnListItemPicked(wnd.areaBox->DropList()->Rows()[2].p);
            td::PumpUntilIdle();
        },
        [&](std::shared_ptr<CCadPrinter> p) { picked = p; });
    // Choosing the window ends the dialog with 2, as closing does. The caller learns that an area
    // is wanted from the callback, which receives the same printer with the settings made so far.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(picked, m_printer);
    // The view sets the picked window and opens the dialog again.
    m_printer->SetPlotWindow(0, 0, 100, 100);
    RunDialog([&](CCadPrintWnd& wnd) {
        EXPECT_EQ(wnd.areaBox->GetText(), L"窗口(手动选区)");
        EXPECT_TRUE(Find(wnd, L"btnSelWindowArea")->IsVisible());
        ClickOn(wnd, L"BtnClose");
    });
}

TEST_F(PrintWindowsTest, ConfirmedMarginsRefreshThePreviewAndCancelledOnesChangeNothing) {
    Printer();
    std::shared_ptr<CRectDB> answer;
    // Replaces the margin window by one that answers at once. The answer is captured by reference,
    // so the null pointer plays a cancel first, and filling it in later plays a confirmation.
    SetPrintMarginWindowForTesting([&](HWND, const CRectDB&, const CRectDB&) { return answer; });
    RunDialog([&](CCadPrintWnd& wnd) {
        int before = wnd.PreviewCount();
        ClickOn(wnd, L"btnSetPrintMargin");
        EXPECT_EQ(wnd.PreviewCount(), before);
        EXPECT_DOUBLE_EQ(m_printer->userMargins.left, 0);
        answer = std::make_shared<CRectDB>(CRectDB{20, 20, 20, 20});
        ClickOn(wnd, L"btnSetPrintMargin");
        // The earlier count was taken before the cancelled attempt, which left it alone, so any
        // rise comes from the confirmed margins.
        EXPECT_GT(wnd.PreviewCount(), before);
        EXPECT_DOUBLE_EQ(m_printer->userMargins.left, 20);
        ClickOn(wnd, L"BtnClose");
    });
}

TEST_F(PrintWindowsTest, DialogWithItsPreviewLooksAsKept) {
    for (int percent : {100, 150}) {
        SetScale(percent);
        // A fresh drawing and printer for each scale keep the second picture free of anything the
        // first dialog changed.
        Printer();
        const int result = RunDialog([percent](CCadPrintWnd& wnd) {
            ASSERT_NE(wnd.Preview(), nullptr);
            EXPECT_TRUE(Find(wnd, L"dpPaper")->IsVisible());
            // The paper and the waiting hint take turns: once a preview is in, the paper shows and
            // the hint has to be gone, or the picture would hold both.
            EXPECT_FALSE(Find(wnd, L"stMakePreviewHint")->IsVisible());
            Golden(wnd.m_hWnd, "print-window-" + std::to_string(percent));
            SendMessageW(wnd.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 2);
    }
}

}  // namespace
