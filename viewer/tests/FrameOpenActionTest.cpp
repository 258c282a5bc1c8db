// A drawing opened with the open action "viewrect" (the command line's --func and the home page's frame
// button) shows the frame window over the main window once the drawing has loaded, on its print tab.
#include "viewer/tests/ViewerTestSupport.h"
#include "view/CadEditor.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/PVRMainPage.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace np::viewer::testing {
namespace {

using FrameOpenActionTest = ViewerTest;

TEST_F(FrameOpenActionTest, TheFrameWindowComesOnceTheDrawingHasLoaded) {
    static const bool registered = [] {
        RegisterViewRectWindows();
        return true;
    }();
    (void)registered;
    // The frame command is the view's with an editor, as in the program.
    InstallCadEditorFactory();
    CPVMainFrame* main = ShowMainWindow();
    ASSERT_NE(main, nullptr);
    CMDIDocFrame* docs = main->GetDocFrame();
    const std::wstring drawing = CopyOfSample("plan.dwg").wstring();

    struct TSeen {
        bool shown = false;
        bool loaded = false;
        HWND owner = nullptr;
        ViewRectOutputType type = vr_none;
    } seen;
    CPVRMainFrame::OnNextModalRun([&](CPVRMainFrame* window) {
        seen.shown = true;
        seen.owner = window->Owner();
        CCadDoc* doc = docs->GetTabs().empty() ? nullptr : docs->FindDocument(docs->GetTabs().back()->GetDocumentKey());
        seen.loaded = doc && doc->IsLoaded();
        if (window->Page() && window->Page()->Manager()) {
            seen.type = window->Page()->Manager()->GetOutputType();
        }
        if (window->CloseButton()) {
            window->CloseButton()->FireEvent(0, 0);
        } else {
            window->EndModal = 1;
        }
    });
    main->OpenFiles({drawing}, L"viewrect");
    // The load runs on its own thread; the open action waits for the document on timers of the test
    // clock, which moves on here while the load goes on.
    for (int i = 0; i < 600 && !seen.shown; ++i) {
        td::AdvanceClock(100);
        td::PumpUntil([&] { return seen.shown; }, 50);
    }
    td::PumpUntilIdle();
    ASSERT_TRUE(seen.shown) << "no frame window after the load";
    EXPECT_TRUE(seen.loaded);
    EXPECT_EQ(seen.owner, main->m_hWnd);
    EXPECT_EQ(seen.type, vr_print);
}

}  // namespace
}  // namespace np::viewer::testing
