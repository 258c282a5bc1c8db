// The frame page inside its window: the recognition states and commands, the tabs, the output with its
// failures and cancels, and the preview with its paging, typed page numbers and removal of frames.
#include "viewrect/ui/PVRMainPage.h"

#include "app/PVConfigMgr.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "output/CadPrinterContext.h"
#include "output/tests/ExportTestSupport.h"
#include "platform/print/tests/CupsFixture.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/ui/tests/PVRFrameTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;

// These tests hold the manager themselves, so its state can be checked after the window has
// closed. They reach the page in two ways: ClickOn acts as the user would, while a direct OnEvent
// call runs the handler at once, even for a disabled button, and lets a test look at the state in
// between.
class PVRMainPageTest : public FrameWindowTest {
protected:
    // Runs a frame window over the manager (with a rectangle when given); the action sees its page.
    int RunPage(const std::shared_ptr<CViewRectManager>& manager, ViewRectOutputType type,
                const std::function<void(CPVRMainPage*)>& action, std::shared_ptr<TSelectedWindowRect> rect = nullptr) {
        // The hook is set first, since ShowForWindowRect below returns only when the window is
        // done.
        CPVRMainFrame::OnNextModalRun([action](CPVRMainFrame* frame) {
            action(frame->Page());
            // An action that has already ended the run, as the rectangle button does, keeps its
            // own result. Otherwise the window is closed here, also after a failed ASSERT has left
            // the action early, or the modal call would never return.
            if (frame->EndModal == 0) {
                ClickOn(frame->CloseButton());
            }
        });
        return CPVRMainFrame::ShowForWindowRect(nullptr, L"Pictora", manager, std::move(rect), onView, type);
    }
    // Recognises the whole drawing with a click and waits for the first preview.
    static void RecogniseAll(CPVRMainPage* page) {
        ClickOn(page->btnGlobalDiscern.p);
        ASSERT_TRUE(WaitForRecognition(page));
        ASSERT_TRUE(WaitForPreview(page));
    }
    // The window around frames first..last (0-based) of a recognition of the same sheets.
    static std::shared_ptr<TSelectedWindowRect> Around(const TSheets& s, unsigned first, unsigned last) {
        // A separate kernel finds the frames, so the list and the survey count of the manager
        // under test are not touched. It works because the same drawing gives the frames in the
        // same order.
        CViewRectDiscernKernel kernel(s.db, s.extents);
        kernel.DiscernGlobal(nullptr);
        auto rect = std::make_shared<TSelectedWindowRect>();
        // The limits start inside out, so the first frame replaces all four of them.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (unsigned i = first; i <= last; ++i) {
            const auto f = kernel.GetViewRectInfo(i);
            // Both corners are compared for each limit, so a frame whose corners are swapped is
            // still measured correctly.
            x0 = std::min(x0, std::min(f->minPoint.x, f->maxPoint.x));
            y0 = std::min(y0, std::min(f->minPoint.y, f->maxPoint.y));
            x1 = std::max(x1, std::max(f->minPoint.x, f->maxPoint.x));
            y1 = std::max(y1, std::max(f->minPoint.y, f->maxPoint.y));
        }
        // The window reaches ten units beyond the frames: frames from x 0 to 420 would give -10 to
        // 430.
        rect->first = OdGePoint3d(x0 - 10, y0 - 10, 0);
        rect->second = OdGePoint3d(x1 + 10, y1 + 10, 0);
        return rect;
    }
    // A control that is null counts as not shown.
    static bool Shown(CXFrame* frame) { return frame && frame->IsVisible(); }
    static bool Enabled(CXFrame* frame) { return frame && frame->IsEnabled(); }
    // Which recognition state the region shows: "start", "running", "empty", "preview" or a mix.
    static std::string RegionState(CPVRMainPage* page) {
        // The names are joined, so two states shown at once give a text such as "startrunning"
        // that matches no expected state. The three inner panels count only while the panel
        // holding them is shown.
        std::string s;
        if (Shown(page->dpPRDiscern.p)) {
            s += Shown(page->dpPRDStart.p) ? "start" : "";
            s += Shown(page->dpPRDRunning.p) ? "running" : "";
            s += Shown(page->dpPRDEmpty.p) ? "empty" : "";
        }
        s += Shown(page->dpPRPreviewFrame.p) ? "preview" : "";
        return s;
    }
    // Paging state as "first prior next last" enabled flags, e.g. "0011".
    static std::string Paging(CPVRMainPage* page) {
        // On the first of several pages the result is "0011", on the last "1100", and on one
        // between them "1111".
        std::string s;
        for (CXFrame* b : {page->btnFirstPage.p, page->btnPriorPage.p, page->btnNextPage.p, page->btnLastPage.p}) {
            s += Enabled(b) ? '1' : '0';
        }
        return s;
    }

    int viewCalls = 0;
    ViewRectWindowCallback onView = [this](std::shared_ptr<CViewRectManager>, ViewRectOutputType) { ++viewCalls; };
};

TEST_F(PVRMainPageTest, ANewPageShowsTheStartAndRecognisesNothingUntilAsked) {
    TSheets sheets(3);
    auto manager = Manager(sheets);
    // The states are gathered while the window is open and compared after it has closed.
    std::string before, running, after;
    bool animating = false, outputOffWhileRunning = false, outputOnAfter = false;
    std::wstring counter, outputText;
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        // A condition that is never true makes the pump run for its full 200 ms, time enough for
        // an unasked recognition to show itself.
        td::PumpUntil([] { return false; }, 200);
        before = RegionState(page);
        EXPECT_FALSE(Enabled(page->btnOutput.p));
        EXPECT_EQ(surveys.load(), 0);
        // The start button; the state is looked at before the completion can arrive.
        page->OnEvent(0, page->btnDiscern.p, 0);
        // These three reads follow the direct call with no pumping in between, so they see the
        // running state even if the recognition is very quick.
        running = RegionState(page);
        animating = page->aniPRDRunning && page->aniPRDRunning->IsRunning();
        outputOffWhileRunning = !Enabled(page->btnOutput.p);
        ASSERT_TRUE(WaitForRecognition(page));
        ASSERT_TRUE(WaitForPreview(page));
        after = RegionState(page);
        counter = page->stPageNum->GetText();
        outputOnAfter = Enabled(page->btnOutput.p);
        outputText = page->btnOutput->StateText(kStateNormal);
        EXPECT_FALSE(page->aniPRDRunning->IsRunning());
        EXPECT_EQ(page->btnGlobalDiscern->State, kStatePushed);
    });
    EXPECT_EQ(before, "start");
    EXPECT_EQ(running, "running");
    EXPECT_TRUE(animating);
    EXPECT_TRUE(outputOffWhileRunning);
    EXPECT_EQ(after, "preview");
    EXPECT_EQ(counter, L"1/3");
    EXPECT_TRUE(outputOnAfter);
    EXPECT_EQ(outputText, L"打印");
    // One survey in total: opening the page added none, and the button added one.
    EXPECT_EQ(surveys.load(), 1);
}

TEST_F(PVRMainPageTest, EachTabShowsItsTextsAndPaneAndTheSelectedTabAgainDoesNothing) {
    struct TTab {
        ViewRectOutputType type;
        const wchar_t* button;
        const wchar_t* pane;
        const wchar_t* hint;
        const wchar_t* empty;
        const wchar_t* verb;
    };
    // The tabs are visited in this order, twice over. The window opens on PDF, so the very first
    // click already changes the tab, and the PDF output exists before its first visit here.
    const TTab tabs[] = {
        {vr_print, L"btnCTPrint", L"dpCPPrint", L"预览（以实际打印效果为准）", L"没有识别到图框，请选择普通打印", L"打印"},
        {vr_topdf, L"btnCTToPdf", L"dpCPToPdf", L"预览（以实际转出效果为准）", L"没有识别到图框，请选择普通转PDF", L"转换"},
        {vr_toimg, L"btnCTToImage", L"dpCPToImage", L"预览（以实际转出效果为准）", L"没有识别到图框，请选择普通转图片",
         L"转换"},
    };
    TSheets sheets(2);
    auto manager = Manager(sheets);
    RunPage(manager, vr_topdf, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        // Visits in the order print, images, PDF, print: the first visit makes the output, later ones
        // only make it current again.
        for (int pass = 0; pass < 2; ++pass) {
            // Both passes expect the same texts and panes, so returning to a tab must look just
            // like reaching it for the first time.
            for (const TTab& t : tabs) {
                SCOPED_TRACE(std::wstring(t.button) + (pass ? L" again" : L""));
                ClickOn(page->Control(t.button));
                ASSERT_TRUE(WaitForPreview(page));
                EXPECT_EQ(page->stBTHint->GetText(), t.hint);
                EXPECT_EQ(page->stPRDEmpty->GetText(), t.empty);
                EXPECT_EQ(page->btnOutput->StateText(kStateNormal), t.verb);
                EXPECT_EQ(manager->GetOutputType(), t.type);
                // The manager must hold the very object that was made for this type, not another
                // one of the same kind.
                EXPECT_EQ(manager->GetCurrentOutput().get(), Made(t.type));
                ASSERT_TRUE(page->PreviewContext());
                // The preview has to belong to the new tab's output. A context left over from the
                // tab before would be caught here.
                EXPECT_EQ(page->PreviewContext()->output.get(), Made(t.type));
                // All three tabs are looked at on every visit, so exactly one pane may be shown
                // and one button pushed.
                for (const TTab& o : tabs) {
                    // This compares pointers, not texts. It works because both sides come from the
                    // same table.
                    EXPECT_EQ(Shown(page->Control(o.pane)), o.pane == t.pane) << o.pane;
                    EXPECT_EQ(static_cast<CXButton*>(page->Control(o.button))->State,
                              o.button == t.button ? kStatePushed : kStateNormal)
                        << o.button;
                }
                // The selected tab clicked again changes nothing: no activation, no new preview.
                const int activations = Made(t.type)->activations;
                // A new preview brings a new context object, so the same pointer after the click
                // shows that none was started.
                const auto context = page->PreviewContext();
                ClickOn(page->Control(t.button));
                EXPECT_EQ(Made(t.type)->activations, activations);
                EXPECT_EQ(page->PreviewContext(), context);
            }
        }
        // Only the previewed output carries the page's callback: a change elsewhere redraws nothing.
        const int renders = Made(vr_toimg)->renders;
        Made(vr_topdf)->NotifyParamChanged();
        td::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(Made(vr_toimg)->renders, renders);
    });
    // Six visits and the opening made only three outputs, one for each type.
    EXPECT_EQ(made.size(), 3u);
}

// A pane that keeps a log of what the page asks of it; its frame holds one button of its own.
class CRecordingPane : public CPVRPane {
public:
    // The log belongs to the test and is only borrowed, so it must outlive the pane. All three
    // panes write to the same one, which is what makes their order visible.
    CRecordingPane(ViewRectOutputType type, std::vector<std::string>* log) : type(type), log(log) {}
    // Loads a small skin with one button into the given frame, finds the button and attaches the
    // page's observer to it. The result tells whether the button was found.
    bool Bind(CXElement* paneFrame, IEventObserver* observer) override {
        // The cast gives null for an element that is not a frame, and the search below is then
        // skipped.
        frame = dynamic_cast<CXFrame*>(paneFrame);
        LoadSkinElementFromText(
            "<Skin><CXDockPanel Name=\"pane\" DockType=\"4\"><Children><CXButton Name=\"btnPaneOwn\" DockType=\"1\" "
            "Rect=\"0,0,0,28\" Text=\"x\"/></Children></CXDockPanel></Skin>",
            "pane", paneFrame);
        CXFrame* out = nullptr;
        if (frame && SUCCEEDED(frame->FindChild(L"btnPaneOwn", &out)) && out) {
            button.Attach(out);
            // The observer is added under id 0, the same id that OnEvent looks for.
            button->AddEventObserver(0, observer);
        }
        Log("bind");
        return button;
    }
    // True only for a click on the pane's own button. The page stops asking further panes once one
    // returns true.
    bool OnEvent(int id, CXElement* sender, INT_PTR) override {
        const bool mine = id == 0 && button && sender == static_cast<CXElement*>(button.p);
        Log(mine ? "own click" : "other event");
        return mine;
    }
    void Fill(const std::shared_ptr<CViewRectOutput>& output) override {
        // Only the address is kept, to be compared later. It does not keep the output alive.
        filledWith = output.get();
        Log("fill");
    }
    void Reapply(const std::shared_ptr<CViewRectOutput>& output) override {
        reappliedWith = output.get();
        Log("reapply");
    }
    // An entry is the type's number and the event, so filling the PDF pane is logged as "2 fill".
    void Log(const char* what) { log->push_back(std::to_string(type) + " " + what); }

    ViewRectOutputType type;
    std::vector<std::string>* log;
    CXFrame* frame = nullptr;
    XPtr<CXFrame> button;
    CViewRectOutput* filledWith = nullptr;
    CViewRectOutput* reappliedWith = nullptr;
};

TEST_F(PVRMainPageTest, EachPaneIsBoundToItsFrameFilledOnItsFirstVisitAndReappliedLater) {
    std::vector<std::string> log;
    // The panes are owned by the page, so these pointers may be used only while the window is
    // open.
    std::map<ViewRectOutputType, CRecordingPane*> panes;
    // The factory is static and has to be set before the window is made. It refers to this test's
    // locals, so it is taken out again after the run.
    CPVRMainPage::SetPaneFactoryForTesting([&](IPVRPaneHost*, ViewRectOutputType type) {
        auto pane = std::make_unique<CRecordingPane>(type, &log);
        // The address is noted before ownership moves on with the return value.
        panes[type] = pane.get();
        return std::unique_ptr<CPVRPane>(std::move(pane));
    });
    TSheets sheets(2);
    auto manager = Manager(sheets);
    std::vector<std::string> afterStart, afterVisits, afterOwnClick;
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        ASSERT_EQ(panes.size(), 3u);
        EXPECT_EQ(panes[vr_print]->frame, page->dpCPPrint.p);
        EXPECT_EQ(panes[vr_topdf]->frame, page->dpCPToPdf.p);
        EXPECT_EQ(panes[vr_toimg]->frame, page->dpCPToImage.p);
        // The log is copied and cleared between the phases, so that the opening, the tab visits
        // and the button click are judged apart.
        afterStart = log;
        log.clear();
        RecogniseAll(page);
        // PDF is new and gets filled, print was filled on opening and is reapplied, images are
        // filled, and the second visit to PDF is a reapply.
        for (const wchar_t* tab : {L"btnCTToPdf", L"btnCTPrint", L"btnCTToImage", L"btnCTToPdf"}) {
            ClickOn(page->Control(tab));
        }
        afterVisits = log;
        log.clear();
        EXPECT_EQ(panes[vr_print]->reappliedWith, Made(vr_print));
        EXPECT_EQ(panes[vr_topdf]->filledWith, Made(vr_topdf));
        EXPECT_EQ(panes[vr_topdf]->reappliedWith, Made(vr_topdf));
        EXPECT_EQ(panes[vr_toimg]->filledWith, Made(vr_toimg));
        // A control of the shown pane: the panes are asked in order until one takes it.
        ClickOn(panes[vr_topdf]->button.p);
        afterOwnClick = log;
    });
    // Later tests must get the usual panes again, and the log and map used by the factory end with
    // this test.
    CPVRMainPage::SetPaneFactoryForTesting(nullptr);
    // All three panes are bound on opening, but only the one for the opening tab is filled.
    EXPECT_EQ(afterStart, (std::vector<std::string>{"1 bind", "2 bind", "3 bind", "1 fill"}));
    // The page's own controls never reach a pane.
    EXPECT_EQ(afterVisits, (std::vector<std::string>{"2 fill", "1 reapply", "3 fill", "2 reapply"}));
    // The print pane is asked first and declines, then the PDF pane takes the click, so the image
    // pane is not asked at all.
    EXPECT_EQ(afterOwnClick, (std::vector<std::string>{"1 other event", "2 own click"}));
}

TEST_F(PVRMainPageTest, ATabWhoseOutputCannotBeMadeStillSwitchesAndKeepsTheCurrentOutput) {
    TSheets sheets(2);
    auto manager = Manager(sheets);
    // The refusal is set before the window opens. It applies to PDF alone, so the print output is
    // still made.
    refused[vr_topdf] = true;
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        ClickOn(page->btnCTToPdf.p);
        // The button and the pane follow the click, while the output type, the current output and
        // the verb on the output button stay with print.
        EXPECT_EQ(page->btnCTToPdf->State, kStatePushed);
        EXPECT_TRUE(Shown(page->dpCPToPdf.p));
        EXPECT_FALSE(Shown(page->dpCPPrint.p));
        EXPECT_EQ(manager->GetOutputType(), vr_print);
        EXPECT_EQ(manager->GetCurrentOutput().get(), Made(vr_print));
        EXPECT_EQ(page->btnOutput->StateText(kStateNormal), L"打印");
    });
}

TEST_F(PVRMainPageTest, GlobalRecognitionRestoresAfterRemovalsOrAWindowAndOtherwiseChangesNothing) {
    // The second field is the number of frames listed before the click, and the third tells
    // whether the click has to bring frames back and so make a new preview.
    struct TCase {
        const char* before;
        std::size_t shownBefore;
        bool restored;
    };
    // Of four frames, removing the shown one leaves 3 and a window around two leaves 2. In each
    // case the click must end with all 4.
    for (const TCase& c : {TCase{"nothing", 4, false}, TCase{"removal", 3, true}, TCase{"window", 2, true}}) {
        SCOPED_TRACE(c.before);
        TSheets sheets(4);
        auto manager = Manager(sheets);
        RunPage(manager, vr_print, [&](CPVRMainPage* page) {
            RecogniseAll(page);
            const std::string what = c.before;
            if (what == "removal") {
                ClickOn(page->btnDelPage.p);
            } else if (what == "window") {
                // The kernel is narrowed directly, without going through the page. The inner
                // function is called on the spot to turn the two 3D corners into the flat
                // rectangle the kernel takes.
                manager->GetKernel()->DiscernInRect([&] {
                    const auto r = Around(sheets, 1, 2);
                    OdGsDCRectDouble d;
                    d.m_min = OdGePoint2d(r->first.x, r->first.y);
                    d.m_max = OdGePoint2d(r->second.x, r->second.y);
                    return d;
                }());
                // The page has not heard of the change made in the kernel, so it is told to
                // refresh.
                page->UpdatePreviewRegion();
            }
            ASSERT_TRUE(WaitForPreview(page));
            ASSERT_EQ(manager->GetKernel()->GetViewRectCount(), c.shownBefore);
            // The context and the render count are noted before the click, to show afterwards
            // whether a new preview was made.
            const auto context = page->PreviewContext();
            const int renders = Made(vr_print)->renders;
            ClickOn(page->btnGlobalDiscern.p);
            ASSERT_TRUE(WaitForPreview(page));
            EXPECT_EQ(manager->GetKernel()->GetViewRectCount(), 4u);
            EXPECT_EQ(page->stPageNum->GetText(), L"1/4");
            // Nothing to restore: the preview is left as it was.
            EXPECT_EQ(page->PreviewContext() != context, c.restored);
            EXPECT_EQ(Made(vr_print)->renders > renders, c.restored);
            EXPECT_EQ(page->btnGlobalDiscern->State, kStatePushed);
            EXPECT_EQ(page->btnRectDiscern->State, kStateNormal);
        });
        // One survey for each pass, although the button was clicked twice: the second click brings
        // back frames that are already known.
        EXPECT_EQ(surveys.load(), 1);
        // All the passes share one fixture, so the count is reset by hand.
        surveys = 0;
    }
}

TEST_F(PVRMainPageTest, AWindowRequestRestrictsItsResultUnlessGlobalRecognitionIsAskedWhileItRuns) {
    // The last field is the number of frames left at the end: the two inside the window, or all
    // five when the whole drawing is asked for during the run.
    struct TCase {
        const char* name;
        bool globalWhileRunning;
        std::size_t frames;
    };
    for (const TCase& c : {TCase{"window", false, 2}, TCase{"whole drawing", true, 5}}) {
        SCOPED_TRACE(c.name);
        TSheets sheets(5);
        auto manager = Manager(sheets);
        std::wstring counter;
        RunPage(
            manager, vr_toimg,
            [&](CPVRMainPage* page) {
                // Reopened with a window before any recognition: it starts at once.
                EXPECT_EQ(manager->GetDiscernState(), vrds_running);
                EXPECT_EQ(RegionState(page), "running");
                EXPECT_EQ(page->btnRectDiscern->State, kStatePushed);
                if (c.globalWhileRunning) {
                    // The direct call reaches the handler while the recognition is still running.
                    // It lifts the restriction to the window and starts no second survey, as the
                    // count below shows.
                    page->OnEvent(0, page->btnGlobalDiscern.p, 0);
                    EXPECT_EQ(page->btnRectDiscern->State, kStateNormal);
                }
                ASSERT_TRUE(WaitForRecognition(page));
                ASSERT_TRUE(WaitForPreview(page));
                counter = page->stPageNum->GetText();
            },
            Around(sheets, 1, 2));
        // The window has closed by now. The restricted list is kept in the manager, not in the
        // page.
        EXPECT_EQ(manager->GetKernel()->GetViewRectCount(), c.frames);
        EXPECT_EQ(counter, L"1/" + std::to_wstring(c.frames));
        EXPECT_EQ(surveys.load(), 1);
        surveys = 0;
    }
}

TEST_F(PVRMainPageTest, AWindowAfterAFinishedRecognitionRestrictsAtOnce) {
    TSheets sheets(5);
    auto manager = Manager(sheets);
    // The first window does the recognition and closes. The manager carries the result over to the
    // second one.
    RunPage(manager, vr_print, [&](CPVRMainPage* page) { RecogniseAll(page); });
    std::wstring counter;
    RunPage(
        manager, vr_print,
        [&](CPVRMainPage* page) {
            // The preview region is there from the start, with no running state before it. Frames
            // 2 to 4, counted from 0, are three, hence the counter "1/3".
            EXPECT_EQ(RegionState(page), "preview");
            ASSERT_TRUE(WaitForPreview(page));
            counter = page->stPageNum->GetText();
        },
        Around(sheets, 2, 4));
    EXPECT_EQ(counter, L"1/3");
    EXPECT_EQ(surveys.load(), 1);
}

TEST_F(PVRMainPageTest, TheRectangleButtonStopsARunningRecognitionBeforeAskingForTheWindow) {
    TSheets sheets(3);
    auto manager = Manager(sheets);
    // It starts at -1 so that the expected state cannot be met unless the action ran to its last
    // line.
    int state = -1;
    const int result = RunPage(manager, vr_topdf, [&](CPVRMainPage* page) {
        // Direct calls keep the recognition from finishing between the two buttons. The assertion
        // makes sure that there is a run to stop.
        page->OnEvent(0, page->btnDiscern.p, 0);
        ASSERT_EQ(manager->GetDiscernState(), vrds_running);
        page->OnEvent(0, page->btnRectDiscern.p, 0);
        // The state is read before the window closes, so it shows what the button did and not what
        // the closing did.
        state = manager->GetDiscernState();
    });
    // The rectangle button has already ended the run, so RunPage does not click the close button
    // and this result comes through unchanged.
    EXPECT_EQ(result, kVRFrameRectRequest);
    EXPECT_EQ(viewCalls, 1);
    EXPECT_EQ(state, vrds_none);
    // The stopped run never finishes later.
    td::PumpUntil([] { return false; }, 200);
    // A late completion would show here as a finished state or as frames in the list.
    EXPECT_EQ(manager->GetDiscernState(), vrds_none);
    EXPECT_EQ(manager->GetKernel()->GetViewRectCount(), 0u);
}

TEST_F(PVRMainPageTest, TheOutputButtonDoesNothingWithoutAPreview) {
    TSheets sheets(2);
    auto manager = Manager(sheets);
    RunPage(manager, vr_topdf, [&](CPVRMainPage* page) {
        EXPECT_FALSE(Enabled(page->btnOutput.p));
        // The direct call passes by the disabled button, so the handler itself has to refuse. The
        // click after it tries the way a user would.
        page->OnEvent(0, page->btnOutput.p, 0);
        ClickOn(page->btnOutput.p);
        ASSERT_TRUE(Made(vr_topdf));
        EXPECT_EQ(Made(vr_topdf)->runs, 0);
    });
    EXPECT_TRUE(OutFiles().empty());
    // An output that did not run must not be counted as used either.
    EXPECT_TRUE(CRecordedUsageEvents::Events().empty());
}

TEST_F(PVRMainPageTest, AFailedOrCancelledOutputDeletesEveryFileAndOnlyAFailureSaysSo) {
    // A 0 in failAt or cancelAfter leaves that behaviour off, so each case has only one of the
    // two. A null title means that no message box is expected.
    struct TCase {
        ViewRectOutputType type;
        int failAt;
        int cancelAfter;
        const wchar_t* title;
        const wchar_t* text;
    };
    // The first three cases fail, the last two are cancelled after two or three of the four
    // sheets. The failure text differs between converting and printing.
    const TCase cases[] = {
        {vr_topdf, 3, 0, L"转换错误", L"转换错误，请稍后重试，如还报错请联系我司客服。"},
        {vr_toimg, 2, 0, L"转换错误", L"转换错误，请稍后重试，如还报错请联系我司客服。"},
        {vr_print, 1, 0, L"打印错误", L"打印错误，请稍后重试，如还报错请联系我司客服。"},
        {vr_topdf, 0, 2, nullptr, nullptr},
        {vr_toimg, 0, 3, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_wstring(c.type) + L" fail " + std::to_wstring(c.failAt) + L" cancel " +
                     std::to_wstring(c.cancelAfter));
        // Outputs of the previous case are dropped, so that Made finds the one belonging to this
        // pass.
        made.clear();
        TSheets sheets(4);
        auto manager = Manager(sheets);
        TBoxSeen progress, box;
        bool stayed = false;
        std::size_t written = 0;
        HWND frameWnd = nullptr;
        RunPage(manager, c.type, [&](CPVRMainPage* page) {
            RecogniseAll(page);
            // The output exists since the window opened, so it can be told how to misbehave after
            // the recognition and before it is started.
            Made(c.type)->failAt = c.failAt;
            Made(c.type)->cancelAfter = c.cancelAfter;
            // The handle is kept because the owner of the box is compared after the window has
            // gone.
            frameWnd = page->GetPaneHostWindow();
            // The first probe takes the progress window and the second the error box, if one
            // comes.
            ProbeNextBox(progress, false);
            ProbeNextBox(box);
            ClickOn(page->btnOutput.p);
            // Waiting for the run as well as the progress window makes sure that the count and the
            // visibility are read after the output has done its work.
            td::PumpUntil([&] { return Made(c.type)->runs == 1 && progress.ran; }, 10000);
            td::PumpUntilIdle();
            written = Made(c.type)->written;
            stayed = page->GetPaneHostWindow() && ::IsWindowVisible(page->GetPaneHostWindow());
        });
        // Read before the probe is used up, so that nothing done by that call can pass for a box
        // shown during the run.
        const bool boxDuringRun = box.ran;
        UseUpProbe(box);
        EXPECT_EQ(Made(c.type)->runs, 1);
        // At least one sheet must have been written. Otherwise the empty folder checked below
        // would not show that anything was deleted.
        EXPECT_GE(written, 1u);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(OutFiles().empty()) << OutFiles().size() << " files left";
        EXPECT_EQ(boxDuringRun, c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(box.title, c.title);
            EXPECT_EQ(box.text, c.text);
            // The box has to belong to the frame window, which stays open after a failure.
            EXPECT_EQ(box.owner, frameWnd);
        }
    }
}

TEST_F(PVRMainPageTest, OneFrameShowsOneOfOneWithPagingOff) {
    TSheets sheets(1);
    auto manager = Manager(sheets);
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        EXPECT_EQ(page->stPageNum->GetText(), L"1/1");
        EXPECT_EQ(Paging(page), "0000");
        // With a single page there is nothing to type either, so the page number cannot be
        // clicked.
        EXPECT_FALSE(Enabled(page->dpPageNum.p));
        EXPECT_TRUE(Enabled(page->btnOutput.p));
    });
}

TEST_F(PVRMainPageTest, PagingButtonsMoveWithinTheListAndPagingBackUsesTheCache) {
    struct TStep {
        const wchar_t* button;
        const wchar_t* counter;
        const char* paging;
        int renders;  // previews rendered so far
    };
    // The opening renders page 1, next renders page 2 and last renders page 3. From then on the
    // count stays at 3: next has nowhere to go, and pages 2 and 1 have been seen before.
    const TStep steps[] = {
        {L"btnFirstPage", L"1/3", "0011", 1},  // already there: nothing happens
        {L"btnNextPage", L"2/3", "1111", 2},
        {L"btnLastPage", L"3/3", "1100", 3},
        {L"btnNextPage", L"3/3", "1100", 3},
        {L"btnPriorPage", L"2/3", "1111", 3},  // seen before: from the cache
        {L"btnFirstPage", L"1/3", "0011", 3},
    };
    TSheets sheets(3);
    auto manager = Manager(sheets);
    RunPage(manager, vr_topdf, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        EXPECT_EQ(Paging(page), "0011");
        for (const TStep& s : steps) {
            SCOPED_TRACE(s.button);
            // The direct call reaches the handler even when the button is off, as in the first and
            // fourth steps, so the limits are tested in the handler too.
            page->OnEvent(0, page->Control(s.button), 0);
            ASSERT_TRUE(WaitForPreview(page));
            // Anything still queued is handled first, so that an extra render would already be in
            // the count.
            td::PumpUntilIdle();
            EXPECT_EQ(page->stPageNum->GetText(), s.counter);
            EXPECT_EQ(Paging(page), s.paging);
            EXPECT_EQ(Made(vr_topdf)->renders, s.renders);
            EXPECT_TRUE(Shown(page->dpPRPPaper.p));
        }
    });
}

TEST_F(PVRMainPageTest, TheTypedPageNumberIsClampedIntoTheList) {
    struct TCase {
        const wchar_t* typed;  // placed in the edit as a paste would
        const wchar_t* edit;   // what the edit shows after the commit
        // Pages are counted from 1 here, while the output's index starts at 0.
        int page;
        const char* paging;
    };
    // Zero, a negative number and an empty edit give page 1, and 9 gives the last page, 5. The
    // twenty digits exceed even a 64-bit integer and must end at 5 as well, not wrap around to
    // some other page.
    const TCase cases[] = {
        {L"3", L"3", 3, "1111"},   {L"0", L"1", 1, "0011"},  {L"-4", L"1", 1, "0011"},
        {L"", L"1", 1, "0011"},    {L"9", L"5", 5, "1100"},  {L"5", L"5", 5, "1100"},
        {L"99999999999999999999", L"5", 5, "1100"},
    };
    TSheets sheets(5);
    auto manager = Manager(sheets);
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.typed);
            // Start from page 2 so every case moves.
            manager->GetCurrentOutput()->SetCurIndex(1);
            // The index was set in the output directly, so the page is told to bring its counter
            // up to date.
            page->UpdatePageNum();
            // The click swaps the counter for the edit, and only one of the two is visible at a
            // time.
            ClickOn(page->dpPageNum.p);
            ASSERT_TRUE(Shown(page->edPageNum.p));
            EXPECT_FALSE(Shown(page->stPageNum.p));
            // The text is set directly, past the filter for typed characters. That is how a minus
            // sign can reach the commit.
            page->edPageNum->SetText(c.typed);
            td::Key(VK_RETURN);
            td::PumpUntilIdle();
            ASSERT_TRUE(WaitForPreview(page));
            EXPECT_EQ(page->edPageNum->GetText(), c.edit);
            EXPECT_EQ(page->stPageNum->GetText(), std::to_wstring(c.page) + L"/5");
            // Typing 3 must give index 2.
            EXPECT_EQ(manager->GetCurrentOutput()->GetCurIndex(), c.page - 1);
            EXPECT_EQ(Paging(page), c.paging);
            // Leaving the edit shows the counter again.
            ::SetFocus(nullptr);
            td::PumpUntilIdle();
            EXPECT_TRUE(Shown(page->stPageNum.p));
            EXPECT_FALSE(Shown(page->edPageNum.p));
        }
    });
}

TEST_F(PVRMainPageTest, OnlyDigitsEnterThePageNumberAndCtrlEnterCommitsNothing) {
    TSheets sheets(5);
    auto manager = Manager(sheets);
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        ClickOn(page->dpPageNum.p);
        // The keys that follow go to the focused window, so the test cannot go on without the
        // focus in the edit.
        ASSERT_TRUE(page->edPageNum->HasFocus());
        // The edit is emptied, so what it holds afterwards comes from the typing alone.
        page->edPageNum->SetText(L"");
        td::TypeText(L"a4b-");
        td::PumpUntilIdle();
        // The letters and the minus sign are dropped one by one, and the digit between them is
        // kept.
        EXPECT_EQ(page->edPageNum->GetText(), L"4");
        td::Key(VK_RETURN, {VK_CONTROL});
        td::PumpUntilIdle();
        // The edit holds 4, but the counter and the index are still on the first page.
        EXPECT_EQ(page->stPageNum->GetText(), L"1/5");
        EXPECT_EQ(manager->GetCurrentOutput()->GetCurIndex(), 0);
        // Plain Enter then commits the same text, which shows that only the Ctrl key held it back.
        td::Key(VK_RETURN);
        td::PumpUntilIdle();
        EXPECT_EQ(page->stPageNum->GetText(), L"4/5");
        EXPECT_EQ(manager->GetCurrentOutput()->GetCurIndex(), 3);
    });
}

TEST_F(PVRMainPageTest, RemovingFramesMovesToTheNewLastPageAndTheLastRemovalShowsTheStart) {
    TSheets sheets(2);
    auto manager = Manager(sheets);
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        // Starting on the last page makes the first removal take away the page the index points
        // to, so the index has to move back to the one left.
        page->OnEvent(0, page->btnLastPage.p, 0);
        ASSERT_TRUE(WaitForPreview(page));
        ClickOn(page->btnDelPage.p);
        ASSERT_TRUE(WaitForPreview(page));
        EXPECT_EQ(page->stPageNum->GetText(), L"1/1");
        EXPECT_EQ(Paging(page), "0000");
        ClickOn(page->btnDelPage.p);
        // An emptied list leads back to the start state and not to "empty", which stands for a
        // recognition that found nothing.
        EXPECT_EQ(RegionState(page), "start");
        // Neither way of recognising is in force any more, so both buttons are released.
        EXPECT_EQ(page->btnGlobalDiscern->State, kStateNormal);
        EXPECT_EQ(page->btnRectDiscern->State, kStateNormal);
        EXPECT_FALSE(Enabled(page->btnOutput.p));
        // The whole list comes back without a new recognition.
        ClickOn(page->btnGlobalDiscern.p);
        ASSERT_TRUE(WaitForPreview(page));
        EXPECT_EQ(RegionState(page), "preview");
        EXPECT_EQ(page->stPageNum->GetText(), L"1/2");
    });
    // Even after every frame was removed, the full list came back without a second survey.
    EXPECT_EQ(surveys.load(), 1);
}

TEST_F(PVRMainPageTest, NothingFoundShowsTheTabsEmptyText) {
    // A drawing of lines without any closed border.
    TSheets sheets(0);
    auto manager = Manager(sheets);
    RunPage(manager, vr_topdf, [&](CPVRMainPage* page) {
        ClickOn(page->btnDiscern.p);
        ASSERT_TRUE(WaitForRecognition(page));
        // The recognition counts as finished although its list is empty. The region has to tell
        // this from a drawing that was not looked at yet.
        EXPECT_EQ(manager->GetDiscernState(), vrds_finished);
        EXPECT_EQ(RegionState(page), "empty");
        EXPECT_EQ(page->stPRDEmpty->GetText(), L"没有识别到图框，请选择普通转PDF");
        EXPECT_FALSE(Enabled(page->btnOutput.p));
    });
}

TEST_F(PVRMainPageTest, APreviewIsRenderedForTheFreeAreaAndCentredOrSaysItFailed) {
    for (const int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        SetScale(percent);
        made.clear();
        TSheets sheets(2);
        auto manager = Manager(sheets);
        RunPage(manager, vr_toimg, [&](CPVRMainPage* page) {
            RecogniseAll(page);
            CPagedOutput* output = Made(vr_toimg);
            ASSERT_FALSE(output->askedSizes.empty());
            // The margin grows with the scale: 8 pixels at 100 percent become 12 at 150.
            const int m = percent == 100 ? 8 : 12;
            CXFrame* area = page->dpPRPreview->GetParent();
            // The margin is taken off on both sides: an area 600 wide asks for 584 at 100 percent
            // and 576 at 150.
            EXPECT_EQ(output->askedSizes.back().cx, area->GetWidth() - 2 * m);
            EXPECT_EQ(output->askedSizes.back().cy, area->GetHeight() - 2 * m);
            // The paper stands in the middle of the preview, the drawing at its offset on the paper.
            const RECT paper = page->dpPRPPaper->GetRect();
            // Only the size of this rectangle is used, since the paper's position is relative to
            // it. A paper 300 wide in a preview 500 wide starts at 100.
            const RECT own = page->dpPRPreview->GetRect();
            const int w = paper.right - paper.left, h = paper.bottom - paper.top;
            EXPECT_EQ(w, page->PreviewImage()->pageSize.cx);
            EXPECT_EQ(paper.left, ((own.right - own.left) - w) / 2);
            EXPECT_EQ(paper.top, ((own.bottom - own.top) - h) / 2);
            const RECT image = page->dpPRPImage->GetRect();
            // The image covers only part of the paper, so its place comes from the preview's own
            // origin and its width from the bitmap.
            EXPECT_EQ(image.left, page->PreviewImage()->origin.x);
            EXPECT_EQ(image.right - image.left, page->PreviewImage()->Width());
            // A preview that cannot be made says so; paging stays usable and tries again.
            output->failPreview = true;
            // Reporting a changed parameter makes the page render again, this time with the
            // failure switched on.
            output->NotifyParamChanged();
            ASSERT_TRUE(WaitForPreview(page));
            EXPECT_EQ(page->stMakePreviewHint->GetText(), L"生成预览图失败！");
            EXPECT_TRUE(Shown(page->stMakePreviewHint.p));
            EXPECT_FALSE(Shown(page->dpPRPPaper.p));
            output->failPreview = false;
            // Moving on asks for a preview of another page. With the failure off it must replace
            // the message with the paper.
            ClickOn(page->btnNextPage.p);
            ASSERT_TRUE(WaitForPreview(page));
            EXPECT_TRUE(Shown(page->dpPRPPaper.p));
            EXPECT_EQ(page->stPageNum->GetText(), L"2/2");
        });
    }
}

TEST_F(PVRMainPageTest, APreviewTimerOfAGonePageOrAReplacedContextDoesNothing) {
    TSheets sheets(2);
    auto manager = Manager(sheets);
    int rendersAtClose = 0;
    RunPage(manager, vr_print, [&](CPVRMainPage* page) {
        RecogniseAll(page);
        // A preview scheduled just before the window goes.
        page->MakePreviewImage();
        // The count is taken right after the preview was requested, so a render that comes once
        // the window is closing or gone would show as a difference.
        rendersAtClose = Made(vr_print)->renders;
    });
    // The pump gives a timer that is still pending 100 ms to fire with its page gone.
    td::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(Made(vr_print)->renders, rendersAtClose);
    // The output outlives the page and calls nobody.
    Made(vr_print)->NotifyParamChanged();
    td::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Made(vr_print)->renders, rendersAtClose);
}

}  // namespace

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;

// The window with the program's own outputs over the view of the sheets, printing to a private CUPS
// queue, so that every pane shows what it was filled with.
class PVRMainPageLookTest : public PVRMainPageTest {
protected:
    // One print server serves the whole suite. Without the two programs the pointer stays null,
    // and SetUp then skips each test.
    static void SetUpTestSuite() {
        if (fs::exists("/usr/sbin/cupsd") && fs::exists("/usr/sbin/ippeveprinter")) {
            s_server = new np::print::testing::CupsServer();
            s_server->AddEverywhereQueue();
        }
    }
    static void TearDownTestSuite() {
        delete s_server;
        // Clearing the pointer leaves no dangling address if the suite is set up again.
        s_server = nullptr;
    }
    void SetUp() override {
        // The check comes before everything else, so a skipped test registers nothing and leaves
        // the settings alone.
        if (!s_server) {
            GTEST_SKIP() << "cupsd or ippeveprinter is not installed";
        }
        PVRMainPageTest::SetUp();
        RegisterViewRectOutputs();
        ExportTestKit();
        odRenderRegisterModules();
        odDbSetPlotDeviceSource(odPlotPrinterSource());
        // The registration lasts beyond one test, so it is done only if the class is not known
        // yet.
        if (!odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
            CCPContextForDbDatabase::rxInit();
        }
        // The settings object is shared by the whole program. The printer, paper and orientation
        // are set here because the panes show them and the pictures must not depend on earlier
        // tests.
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        config->lastusedprintname = L"Office";
        config->lastusedppapersize.clear();
        config->isportraitofpaper = 0;
        config->isfittopaper = 1;
    }
    // The screen of a drawing view over the sheets: what the outputs print and export.
    OdGsLayoutHelperPtr ViewOf(const TSheets& s) {
        // The services are a member of the fixture, so they outlive the sheets, which are local to
        // the test.
        s.db->setAppServices(&m_services);
        // The device is kept in the fixture so that it lives as long as the helper drawing on it.
        // The next call replaces it.
        m_screen = OdGsBitmapDevice::createObject();
        OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
        context->setDatabase(s.db.get());
        OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(m_screen.get(), context.get());
        // The size is set before the zoom, because fitting the extents depends on the shape of the
        // view, here 1280 by 800.
        helper->onSize(OdGsDCRect(0, 1280, 0, 800));
        if (OdGsView* view = helper->activeView()) {
            view->zoomExtents(s.extents.minPoint(), s.extents.maxPoint());
        }
        return helper;
    }

    static np::print::testing::CupsServer* s_server;
    OdDbHostAppServices m_services;
    OdGsBitmapDevicePtr m_screen;
};
np::print::testing::CupsServer* PVRMainPageLookTest::s_server = nullptr;

TEST_F(PVRMainPageLookTest, TheWindowsThreeTabsLookAsKeptAtEachScale) {
    const std::pair<const wchar_t*, const char*> tabs[] = {
        {L"btnCTPrint", "print"}, {L"btnCTToPdf", "pdf"}, {L"btnCTToImage", "image"}};
    for (const int percent : {100, 150}) {
        SetScale(percent);
        TSheets sheets(3);
        // The manager is built here instead of through the fixture, because the program's own
        // outputs need a real view to print and export from.
        auto manager = std::make_shared<CViewRectManager>(sheets.db, ViewOf(sheets), sheets.extents, drawingPath,
                                                          std::wstring(), std::wstring());
        RunPage(manager, vr_print, [&](CPVRMainPage* page) {
            // Brings the window to rest and compares it with the kept picture of the given name.
            const auto keep = [&](const std::string& picture) {
                // Nothing under the mouse: no hover look in the picture.
                td::MoveMouse(0, 0);
                // The mouse has only just been moved away, so its messages must be handled before
                // a hover look disappears.
                td::PumpUntilIdle();
                const HWND hwnd = page->GetPaneHostWindow();
                ::UpdateWindow(hwnd);
                np::ui::testing::ExpectWindowGoldenPicture(
                    hwnd, fs::path(NP_SOURCE_DIR) / "viewrect" / "ui" / "tests" / "golden" / (picture + ".png"),
                    picture);
            };
            // The start state is kept before the recognition, since it is gone afterwards. With
            // the three tabs this makes four pictures for each scale, eight in all.
            keep("frame-window-start-" + std::to_string(percent));
            RecogniseAll(page);
            for (const auto& [button, name] : tabs) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(percent));
                ClickOn(page->Control(button));
                // The new tab makes its own preview, and the picture would be unsettled if it were
                // taken before that is ready.
                ASSERT_TRUE(WaitForPreview(page));
                // The name holds the tab and the scale, for example "frame-window-pdf-150".
                keep("frame-window-" + std::string(name) + "-" + std::to_string(percent));
            }
        });
    }
}

}  // namespace
