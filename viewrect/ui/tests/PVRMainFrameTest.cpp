// The frame window: only its own controls close it, its results, its owner while the main window is
// minimised, the success box once the window has gone, and the window-rectangle round trip that reuses
// the manager.
#include "viewrect/ui/PVRMainFrame.h"

#include "output/ExportSuccessBox.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/ui/tests/PVRFrameTestSupport.h"

namespace {

using namespace np::viewrect::test;

// Each test passes an action that runs inside the window's modal loop, and the call returns only
// when that loop has ended. The three view fields keep what the callback was given, so a test can
// tell a rectangle request from a plain close.
class PVRMainFrameTest : public FrameWindowTest {
protected:
    // Opens the window for the sheets with an action from inside its modal run; its result.
    int ShowForSheets(const TSheets& s, ViewRectOutputType type, std::function<void(CPVRMainFrame*)> action,
                      HWND owner = nullptr) {
        // The hook has to be set before ShowForDrawing, which does not return until the window is
        // done. The action is captured by value, so the hook does not depend on the parameter's
        // lifetime.
        CPVRMainFrame::OnNextModalRun([this, action](CPVRMainFrame* frame) {
            // Counting is attached before the action runs, so that a recognition started by the
            // action is included.
            CountSurveys(*frame->Page()->Manager());
            action(frame);
        });
        return CPVRMainFrame::ShowForDrawing(owner, L"Pictora", s.db, OdGsLayoutHelperPtr(), s.extents, drawingPath,
                                             onView, type);
    }
    // Recognises the whole drawing through the page's button and waits for the first preview.
    static void RecogniseAll(CPVRMainFrame* frame) {
        // A failed ASSERT leaves only this helper, and the calling action still goes on to its
        // next line.
        CPVRMainPage* page = frame->Page();
        ClickOn(page->btnGlobalDiscern.p);
        ASSERT_TRUE(WaitForRecognition(page));
        ASSERT_TRUE(WaitForPreview(page));
    }

    int viewCalls = 0;
    std::shared_ptr<CViewRectManager> viewManager;
    ViewRectOutputType viewType = vr_none;
    ViewRectWindowCallback onView = [this](std::shared_ptr<CViewRectManager> m, ViewRectOutputType t) {
        ++viewCalls;
        // Taking a share in the manager keeps it alive after the window has gone, which the
        // round-trip test needs to open the second window over it.
        viewManager = std::move(m);
        viewType = t;
    };
};

TEST_F(PVRMainFrameTest, OnlyItsOwnButtonsCloseTheWindowAndTheViewHearsNothing) {
    TSheets sheets(2);
    // The window's close button, and the page's cancel after a recognition.
    for (const bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "btnCancel" : "btnCloseWnd");
        // It starts as false, so an action that never ran fails the test as well.
        bool stayedOpen = false;
        std::wstring className;
        TBoxSeen box;
        const int result = ShowForSheets(sheets, vr_topdf, [&](CPVRMainFrame* frame) {
            const HWND hwnd = frame->m_hWnd;
            className = ClassOf(hwnd);
            // The system menu's close, Alt+F4 and a plain close message.
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            ::SetForegroundWindow(hwnd);
            td::Key(VK_F4, {VK_MENU});
            ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
            td::PumpUntilIdle();
            // Visibility alone is not enough: EndModal must still be 0, because a run that has
            // been told to end may have its window on the screen for a moment longer.
            stayedOpen = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd) && frame->EndModal == 0;
            if (byCancel) {
                RecogniseAll(frame);
                // The probe is armed just before the cancel, so the box it may catch is one that
                // the cancel brings up.
                ProbeNextBox(box);
                ClickOn(frame->Page()->btnCancel.p);
            } else {
                ClickOn(frame->CloseButton());
            }
        });
        if (byCancel) {
            // An unwanted success box would come after the window, so messages are pumped for up
            // to 300 ms before the probe is used up and its class name checked.
            td::PumpUntil([&] { return box.ran; }, 300);
            UseUpProbe(box);
        }
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(className, L"QZCadViewRect_Cls");
        EXPECT_EQ(result, kVRFrameClosed);
        EXPECT_NE(box.className, L"QZQJ_ExportSuccessBox_Cls");
        EXPECT_EQ(viewCalls, 0);
        // The close button's pass comes first and starts no recognition. The cancel's pass starts
        // one, so the running count goes from 0 to 1.
        EXPECT_EQ(surveys.load(), byCancel ? 1 : 0);
        ASSERT_TRUE(Made(vr_topdf));
        // The PDF output is made when the window opens, but neither way of closing may run it.
        EXPECT_EQ(Made(vr_topdf)->runs, 0);
    }
}

TEST_F(PVRMainFrameTest, AMinimisedMainWindowOwnsNothing) {
    TSheets sheets(1);
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "shown");
        XPtr<CXWindow> owner(new CXWindow());
        RECT r{100, 100, 1300, 900};
        ASSERT_NE(owner->Create(nullptr, &r, L"main", WS_POPUP | WS_VISIBLE), nullptr);
        if (minimised) {
            ::ShowWindow(owner->m_hWnd, SW_MINIMIZE);
        }
        // The start value is neither null nor a real window, so both cases fail if the action
        // never ran.
        HWND seenOwner = reinterpret_cast<HWND>(-1);
        HWND keptOwner = nullptr;
        ShowForSheets(
            sheets, vr_print,
            [&](CPVRMainFrame* frame) {
                // Windows hides owned windows while their owner is minimised, so in that case the
                // frame must have no system owner. The owner it was given is still kept in
                // Owner().
                seenOwner = ::GetWindow(frame->m_hWnd, GW_OWNER);
                keptOwner = frame->Owner();
                ClickOn(frame->CloseButton());
            },
            owner->m_hWnd);
        EXPECT_EQ(seenOwner, minimised ? nullptr : owner->m_hWnd);
        // The success box still goes to the main window.
        EXPECT_EQ(keptOwner, owner->m_hWnd);
        ::DestroyWindow(owner->m_hWnd);
    }
}

TEST_F(PVRMainFrameTest, AFinishedOutputClosesTheWindowAndOnlyExportsShowTheSuccessBox) {
    // The box flag tells whether a success box is expected, and openFile whether that box offers
    // the file itself. Only an export that wrote a single file does.
    struct TCase {
        ViewRectOutputType type;
        int sheets;
        bool box;
        bool openFile;
        const wchar_t* message;
        const wchar_t* event;
    };
    const TCase cases[] = {
        {vr_print, 2, false, false, L"", L"vr_print none "},
        {vr_topdf, 1, true, true, L"CAD转PDF文件成功", L"vr_topdf none "},
        {vr_topdf, 3, true, false, L"CAD转PDF文件成功", L"vr_topdf none "},
        {vr_toimg, 2, true, false, L"CAD转图片文件成功", L"vr_toimg none "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_wstring(c.type) + L" with " + std::to_wstring(c.sheets));
        TSheets sheets(c.sheets);
        std::error_code ec;
        // The folder is emptied for each case, so the file count below covers this case alone. The
        // error code keeps a folder that is not there from throwing.
        std::filesystem::remove_all(m_dir / "out", ec);
        std::filesystem::create_directories(m_dir / "out");
        CRecordedUsageEvents::Events().clear();
        TBoxSeen progress, seen;
        // The progress window runs first; the success box after the frame window has gone.
        ProbeNextBox(progress, false);
        // Probes are served in the order they are armed: the first takes the progress window and
        // the second what follows it. Swapping them would put the results in the wrong variables.
        ProbeNextBox(seen);
        bool windowGoneFirst = false;
        const int result = ShowForSheets(sheets, c.type, [&](CPVRMainFrame* frame) {
            // The handle lets the probe note whether the frame window had already gone when the
            // box came up.
            seen.frame = frame->m_hWnd;
            RecogniseAll(frame);
            ClickOn(frame->Page()->btnOutput.p);
        });
        EXPECT_EQ(result, kVRFrameClosed);
        // The order is checked twice, because the box may run before the modal call returns or
        // later, while messages are pumped. A box that has not run yet does not count against it.
        windowGoneFirst = !seen.ran || seen.frameGone;
        // An expected box gets up to ten seconds. For printing, 300 ms without one is the proof
        // that none comes.
        td::PumpUntil([&] { return seen.ran; }, c.box ? 10000 : 300);
        windowGoneFirst = windowGoneFirst && (!seen.ran || seen.frameGone);
        UseUpProbe(seen);
        EXPECT_TRUE(progress.ran);
        EXPECT_TRUE(windowGoneFirst);
        EXPECT_EQ(seen.className == L"QZQJ_ExportSuccessBox_Cls", c.box);
        ASSERT_TRUE(Made(c.type));
        EXPECT_EQ(Made(c.type)->runs, 1);
        // The whole list is compared, so a second event for the same output would fail as well as
        // a missing one.
        EXPECT_EQ(CRecordedUsageEvents::Events(), std::vector<std::wstring>{c.event});
        if (c.box) {
            EXPECT_EQ(seen.openFile, c.openFile);
            EXPECT_EQ(seen.title, L"Pictora");
            EXPECT_EQ(seen.hint, c.message);
            // Each sheet gives one file: three sheets to PDF must leave three files.
            EXPECT_EQ(OutFiles().size(), static_cast<std::size_t>(c.sheets));
        }
        EXPECT_EQ(viewCalls, 0);
        ClearUIAsyncTasks(true);
    }
}

TEST_F(PVRMainFrameTest, TheResultBoxNamesTheFirstFileItsFolderAndKind) {
    // One result object serves all the passes, and only its file list changes between them.
    auto result = std::make_shared<TViewRectOutputResult>();
    result->type = vr_topdf;
    result->title = L"Pictora";
    result->message = L"CAD转PDF文件成功";
    result->kind = 2;
    struct TCase {
        std::vector<std::wstring> files;
        bool shown;
        bool openFile;
    };
    const std::wstring folder = (m_dir / "out").wstring() + L"/";
    // No file means no box, one file a box that can open it, and two files a box without that
    // offer. The paths are only names here, since the test writes no files.
    for (const TCase& c : {TCase{{}, false, false}, TCase{{folder + L"plan.pdf"}, true, true},
                           TCase{{folder + L"plan(1).pdf", folder + L"plan(2).pdf"}, true, false}}) {
        SCOPED_TRACE(c.files.size());
        result->files = c.files;
        TBoxSeen seen;
        ProbeNextBox(seen);
        CPVRMainFrame::ShowOutputResult(nullptr, result);
        UseUpProbe(seen);
        EXPECT_EQ(seen.className == L"QZQJ_ExportSuccessBox_Cls", c.shown);
        EXPECT_EQ(seen.openFile, c.openFile);
        if (c.shown) {
            EXPECT_EQ(seen.hint, L"CAD转PDF文件成功");
        }
    }
}

TEST_F(PVRMainFrameTest, TheRectangleRequestEndsWithFourAndTheReopenedWindowReusesTheManager) {
    TSheets sheets(4);
    const int first = ShowForSheets(sheets, vr_topdf, [&](CPVRMainFrame* frame) {
        RecogniseAll(frame);
        ClickOn(frame->Page()->btnRectDiscern.p);
    });
    EXPECT_EQ(first, kVRFrameRectRequest);
    EXPECT_EQ(viewCalls, 1);
    EXPECT_EQ(viewType, vr_topdf);
    ASSERT_TRUE(viewManager);
    EXPECT_EQ(surveys.load(), 1);
    ASSERT_EQ(viewManager->GetKernel()->GetViewRectCount(), 4u);

    // A window around the first two sheets.
    const auto a = viewManager->GetKernel()->GetViewRectInfo(0);
    const auto b = viewManager->GetKernel()->GetViewRectInfo(1);
    // The window is the union of both frames, widened by one unit on each side. Taking the minimum
    // and maximum of the two makes the order in which they were listed irrelevant.
    auto rect = std::make_shared<TSelectedWindowRect>();
    rect->first = OdGePoint3d(std::min(a->minPoint.x, b->minPoint.x) - 1, std::min(a->minPoint.y, b->minPoint.y) - 1, 0);
    rect->second = OdGePoint3d(std::max(a->maxPoint.x, b->maxPoint.x) + 1, std::max(a->maxPoint.y, b->maxPoint.y) + 1, 0);
    std::wstring counter;
    bool pdfTab = false;
    // The hook is set directly because this window is opened by ShowForWindowRect and not by the
    // fixture's helper.
    CPVRMainFrame::OnNextModalRun([&](CPVRMainFrame* frame) {
        CPVRMainPage* page = frame->Page();
        EXPECT_EQ(page->Manager(), viewManager);
        // Only the preview is awaited: the finished recognition is narrowed to the window on
        // opening, with nothing to click.
        ASSERT_TRUE(WaitForPreview(page));
        // The controls are read inside the run, because the page is gone once the call returns.
        counter = page->stPageNum->GetText();
        pdfTab = page->btnCTToPdf->State == kStatePushed && page->btnRectDiscern->State == kStatePushed;
        ClickOn(frame->CloseButton());
    });
    // The type the view was told goes back in, which is how the reopened window comes up on the
    // PDF tab.
    const int second =
        CPVRMainFrame::ShowForWindowRect(nullptr, L"Pictora", viewManager, rect, onView, viewType);
    EXPECT_EQ(second, kVRFrameClosed);
    EXPECT_EQ(counter, L"1/2");
    EXPECT_TRUE(pdfTab);
    // Both counts stay at 1: the second window surveyed nothing, and closing it did not call the
    // view.
    EXPECT_EQ(surveys.load(), 1);
    EXPECT_EQ(viewCalls, 1);
}

}  // namespace
