/*
 * Runs the document frame inside a real main window with copies of a sample drawing. The tests
 * open drawings, then send tab events or call the status bar and layout methods directly, and
 * compare the frame's state, the stored settings and the drawing's own objects. Settings and scale
 * are shared by the whole program, so what a test needs is set before the window is shown. Boxes
 * and colour dialogs are answered by steps queued before the call that opens them.
 */
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "kithost/QZBackgroundGrip.h"
#include "platform/win/ColorDialog.h"
#include "ui/core/DpiScale.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

using DocFrameTest = ViewerTest;

TEST_F(DocFrameTest, TheSameDrawingOpensAgainReadOnly) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::wstring path = CopyOfSample("plan.dwg").wstring();
    CCadDoc* first = OpenAndWait(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsReadOnly(), 0);
    std::wstring upper = path;
    // plan.dwg becomes plan.DWG: a path that differs only in case must still be recognised as the
    // drawing already open.
    upper.replace(upper.size() - 3, 3, L"DWG");
    CCadDoc* second = OpenAndWait(upper);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->IsReadOnly(), 1);
    auto* tab = dynamic_cast<CDocTab*>(second->GetDocTab().get());
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->HasReadOnlyMark());
    EXPECT_EQ(frame->GetDocFrame()->GetActiveDocument(), second);
}

TEST_F(DocFrameTest, ClosingTheActiveMiddleTabActivatesItsRightNeighbour) {
    CPVMainFrame* frame = ShowMainWindow();
    CMDIDocFrame* docs = frame->GetDocFrame();
    CCadDoc* a = OpenAndWait(CopyOfSample("a.dwg").wstring());
    CCadDoc* b = OpenAndWait(CopyOfSample("b.dwg").wstring());
    CCadDoc* c = OpenAndWait(CopyOfSample("c.dwg").wstring());
    ASSERT_TRUE(a && b && c);
    // The ids are taken now, because b must not be used any more once its tab has been closed.
    const std::uint64_t idB = b->GetDocId(), idC = c->GetDocId();
    docs->OnDocTabEvent(DocTabActivate, idB);
    EXPECT_EQ(docs->GetActiveDocument(), b);
    docs->OnDocTabEvent(DocTabClose, idB);
    ASSERT_EQ(docs->GetTabs().size(), 2u);
    // c, to the right of the closed tab, is chosen and not a, to its left.
    EXPECT_EQ(docs->GetActiveDocument()->GetDocId(), idC);
    EXPECT_TRUE(dynamic_cast<CDocTab*>(docs->GetActiveDocument()->GetDocTab().get())->IsSelected());
    // A late event for the closed document is ignored.
    docs->OnDocTabEvent(DocTabActivate, idB);
    EXPECT_EQ(docs->GetActiveDocument()->GetDocId(), idC);
}

TEST_F(DocFrameTest, CloseAllStopsAtTheFirstRefusal) {
    CPVMainFrame* frame = ShowMainWindow();
    CMDIDocFrame* docs = frame->GetDocFrame();
    CCadDoc* a = OpenAndWait(CopyOfSample("a.dwg").wstring());
    CCadDoc* b = OpenAndWait(CopyOfSample("b.dwg").wstring());
    CCadDoc* c = OpenAndWait(CopyOfSample("c.dwg").wstring());
    ASSERT_TRUE(a && b && c);
    for (CCadDoc* doc : {a, b, c}) {
        // A change count above zero makes closing ask whether to save.
        doc->SetChangeCount(1);
    }
    const std::uint64_t idB = b->GetDocId(), idC = c->GetDocId();
    int asked = 0;
    // The boxes use up the queued steps in order: a is answered with No and closes, then b's box
    // is cancelled, which counts as the refusal. The counter covers only the second step, so it
    // would stay at 0 if b were not asked.
    ClickInNextBox(L"btnNo");
    CShellBox::OnNextModalRun([&](HWND box) {
        ++asked;
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    int refused = 0;
    docs->CloseAllDocuments(refused);
    td::PumpUntilIdle();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(asked, 1) << "the third drawing is never asked";
    const std::vector<CCadDoc*> left = docs->GetDocumentsInTabOrder();
    ASSERT_EQ(left.size(), 2u);
    // b, which refused, and c, which was not reached, both stay, in their old order.
    EXPECT_EQ(left[0]->GetDocId(), idB);
    EXPECT_EQ(left[1]->GetDocId(), idC);
    ASSERT_NE(docs->GetActiveDocument(), nullptr);
}

TEST_F(DocFrameTest, TabsAndGapsFollowTheScale) {
    SetScale(150);
    CPVMainFrame* frame = ShowMainWindow();
    CMDIDocFrame* docs = frame->GetDocFrame();
    // At 150 percent the 240, 36 and 6 correspond to 160, 24 and 4 at 100 percent.
    EXPECT_EQ(docs->GetTabSize().cx, 240);
    EXPECT_EQ(docs->GetTabSize().cy, 36);
    EXPECT_EQ(docs->GetGap(), 6);
    EXPECT_EQ(docs->GetNewDrawingButton()->GetWidth(), 36);
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    auto* tab = dynamic_cast<CDocTab*>(doc->GetDocTab().get());
    EXPECT_EQ(tab->GetWidth(), 240);
    EXPECT_EQ(tab->GetHeight(), 36);
}

TEST_F(DocFrameTest, GridOffWithSnapOnShowsSnapOffAndKeepsItWanted) {
    CPVMainFrame* frame = ShowMainWindow();
    CDocStatusBar* bar = frame->GetDocFrame()->GetStatusBar();
    ASSERT_TRUE(bar->BtnGrid && bar->BtnGridSnap);
    std::vector<DocStatusChangeEvent> events;
    bar->SetStatusCallback([&](DocStatusChangeEvent e, std::shared_ptr<CDocStatus>) { events.push_back(e); });
    bar->ToggleGridSnap();
    EXPECT_EQ(bar->BtnGrid->State, kStatePushed) << "snap switched the grid on";
    // The grid's event comes first, since snap needs the grid and switches it on before itself.
    EXPECT_EQ(events, (std::vector<DocStatusChangeEvent>{DocStatusGrid, DocStatusGridSnap}));
    bar->ToggleGrid();
    // The button and the setting part here: snap shows as off without the grid, but
    // isenablegripsnap stays 1, so the wish isn't lost.
    EXPECT_EQ(bar->BtnGridSnap->State, kStateNormal);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->isenablegripsnap, 1);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->isshowgrip, 0);
    events.clear();
    bar->ToggleGrid();
    EXPECT_EQ(bar->BtnGridSnap->State, kStatePushed) << "snap shows on again with the grid";
    // No snap event this time, because the snap setting itself hasn't changed.
    EXPECT_EQ(events, (std::vector<DocStatusChangeEvent>{DocStatusGrid}));
}

// With the real editor, which owns the drawing's grid.
class DocFrameGridTest : public ViewerTest {
protected:
    void SetUp() override {
        // Registered before the base setup and, in TearDown, unregistered after the base teardown,
        // when the drawings that use these classes have been closed.
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        CQZBackgroundGrip::RegisterClass();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
};

TEST_F(DocFrameGridTest, TheGridButtonsReachTheOpenDrawingsGrid) {
    // Both settings start at 0, so each toggle below has a known direction.
    CPVConfigMgr::GetInstance()->isshowgrip = 0;
    CPVConfigMgr::GetInstance()->isenablegripsnap = 0;
    CPVMainFrame* frame = ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetView() && doc->GetView()->GetEditor());
    CQZBackgroundGrip* grid = doc->GetView()->GetEditor()->GetBackgroundGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(grid->IsAttached());
    CDocStatusBar* bar = frame->GetDocFrame()->GetStatusBar();
    bar->ToggleGrid();
    EXPECT_TRUE(grid->IsAttached()) << "the grid shows";
    EXPECT_EQ(grid->m_gridSnap, 0);
    bar->ToggleGridSnap();
    EXPECT_EQ(grid->m_gridSnap, 1) << "points snap to it";
    EXPECT_EQ(doc->GetView()->GetDocStatus()->gridSnap, 1);
    bar->ToggleGrid();
    EXPECT_FALSE(grid->IsAttached()) << "the grid is hidden";
    // Snap was on when the grid was hidden and its button now shows off. The toggle goes by what
    // is shown, so it switches snap on, and the grid with it, instead of switching off the
    // remembered setting.
    bar->ToggleGridSnap();
    EXPECT_TRUE(grid->IsAttached()) << "switching snap on shows the grid again";
    EXPECT_EQ(grid->m_gridSnap, 1);
    bar->ToggleGridSnap();
    EXPECT_EQ(grid->m_gridSnap, 0);
    EXPECT_TRUE(grid->IsAttached()) << "snap off leaves the grid";
}

TEST_F(DocFrameTest, TheColourDialogOpensOnWhiteAndItsChoiceReachesEveryDrawing) {
    CPVMainFrame* frame = ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    CDocStatusBar* bar = frame->GetDocFrame()->GetStatusBar();
    // The first value says whether the dialog was confirmed; with false the colour beside it isn't
    // used.
    np::win::PushScriptedColorDialogAnswer({false, 0});
    bar->ChooseBackgroundColor();
    EXPECT_EQ(bar->GetStatus()->backgroundColor, 0u) << "a cancel changes nothing";
    np::win::PushScriptedColorDialogAnswer({true, RGB(33, 66, 99)});
    bar->ChooseBackgroundColor();
    const auto asked = np::win::TakeAnsweredColorDialogRequests();
    ASSERT_FALSE(asked.empty());
    // The dialog starts on white although the current background is 0, which is black.
    EXPECT_EQ(asked.back().initial, RGB(255, 255, 255));
    EXPECT_EQ(bar->GetStatus()->backgroundColor, RGB(33, 66, 99));
    EXPECT_EQ(CPVConfigMgr::GetInstance()->bkgclr, static_cast<int>(RGB(33, 66, 99)));
    ASSERT_TRUE(doc->GetView()->GetDocStatus());
}

TEST_F(DocFrameTest, ModelOnlyAndPaperLayoutsGiveTheirTabs) {
    ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    // The sample has its model and one paper layout, the model current.
    EXPECT_EQ(doc->GetLayoutNames().size(), 1u);
    // -1 stands for the model; paper layouts count from 0.
    EXPECT_EQ(doc->GetCurrentTab(), -1);
    EXPECT_EQ(doc->GetModelTab()->State, kStatePushed);
    doc->SelectLayoutTab(0);
    EXPECT_EQ(doc->GetCurrentTab(), 0);
    EXPECT_EQ(doc->GetModelTab()->State, kStateNormal);
    EXPECT_EQ(doc->GetLayoutTab(0)->State, kStatePushed);
    doc->SelectModelTab();
    EXPECT_EQ(doc->GetCurrentTab(), -1);
}

TEST_F(DocFrameTest, TheLayoutListShowsEveryLayoutAndAPickSelectsIt) {
    ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    doc->ShowLayoutList();
    td::PumpUntilIdle();
    CQZListBoxFWnd* list = doc->GetLayoutList();
    ASSERT_NE(list, nullptr);
    // The list has the model as entry 0 and the paper layouts after it, so entry n belongs to
    // layout tab n - 1.
    ASSERT_EQ(list->Strings.size(), 2u);
    EXPECT_EQ(list->Strings[1], L"Layout1");
    EXPECT_EQ(list->GetCurSel(), 0) << "the model is current";
    EXPECT_TRUE(IsWindowVisible(list->m_hWnd));
    // The list sits above its button.
    RECT listRect{};
    GetWindowRect(list->m_hWnd, &listRect);
    RECT button = doc->GetListButton()->GetHostRect();
    // With no target window the points are converted to screen coordinates, to match
    // GetWindowRect. The 2 makes the call treat the rectangle as its two corner points.
    MapWindowPoints(doc->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(listRect.bottom, button.top - 4);
    EXPECT_EQ(listRect.left, button.left + 2);
    // Calls the function that the list runs on a pick. Entry 1 leads to tab 0, Layout1.
    list->SelectionFunction(1);
    td::PumpUntilIdle();
    EXPECT_EQ(doc->GetCurrentTab(), 0);
    doc->ApplyLayoutListPick(0);
    EXPECT_EQ(doc->GetCurrentTab(), -1);
    // An item past the tabs selects the first one.
    doc->ApplyLayoutListPick(7);
    EXPECT_EQ(doc->GetCurrentTab(), 0);
}

}  // namespace
}  // namespace np::viewer::testing
