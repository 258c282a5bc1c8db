// The tools' interface and the view's flows around it: tool windows opened once and shown again,
// select shape and attach reference, the lineweight prompt, tooltips, background colour and grid, the
// layout switch and what it closes, and the automatic backup.
#include "app/PVConfigMgr.h"
#include "app/tests/ShellUiTest.h"
#include "app/windows/OperateHintBox.h"
#include "controls/SettingWnd.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/QZBackgroundGrip.h"
#include "kithost/tests/TiledDrawing.h"
#include "ui/services/SkinFiles.h"
#include "view/CadEditor.h"
#include "view/tests/EditorTestSupport.h"
#include "view/tests/ViewTestSupport.h"
#include "view/tools/ViewToolClasses.h"

namespace np::view::testing {
namespace {

// Calls the view's tool commands with a fake editor and recording window and backup services, then
// checks which calls and windows resulted. ShowWithEditor gives the usual start: a shown drawing
// whose editor only counts calls and reports the tool state a test sets. The records keep growing
// during a test, so they are often cleared just before the step of interest. The grid test
// installs the real editor instead, and a second fixture further down runs the settings window on
// a drawing with two tiles.
class CadViewSlotsTest : public ViewTest {
protected:
    std::shared_ptr<FakeEditor> ShowWithEditor() {
        MakeView();
        m_view->ShowDrawing(NewDrawing(), L"/tmp/slots.dwg");
        Pump();
        // Put in after the drawing has been shown and the queue is empty, so the counts start with
        // the test's own calls. The test and the view share the object, which lets a test change
        // the tool state while the view uses it.
        auto editor = std::make_shared<FakeEditor>();
        m_view->SetEditorForTest(editor);
        return editor;
    }
};

TEST_F(CadViewSlotsTest, FindTextTwiceShowsTheSameWindowAgainWithoutClosingOthers) {
    auto editor = ShowWithEditor();
    m_view->ShowEntityAttrWnd(nullptr);
    // Taken after the attribute window has opened, so only what follows is measured.
    const std::uint64_t stamp = m_view->GetOperationStamp();
    m_view->ShowFindTextWnd();
    EXPECT_EQ(m_windows.opened.back(), ECadSideWindow::FindText);
    EXPECT_EQ(m_windows.closed, std::vector<ECadSideWindow>{ECadSideWindow::EntityAttr})
        << "the first time the other tool windows close";
    CXFrame* first = m_view->GetOpenedWindow(ECadSideWindow::FindText);
    // Cleared so that the check below sees only what the second call closes.
    m_windows.closed.clear();
    m_view->ShowEntityAttrWnd(nullptr);
    m_view->ShowFindTextWnd();
    EXPECT_EQ(m_view->GetOpenedWindow(ECadSideWindow::FindText), first) << "the same instance";
    EXPECT_EQ(m_windows.shownAgain, std::vector<ECadSideWindow>{ECadSideWindow::FindText});
    EXPECT_TRUE(m_windows.closed.empty()) << "nothing else closes the second time";
    // Two find-text calls give plus two. The attribute window opened between them adds nothing,
    // and it does not settle the editor either, as the counts below show.
    EXPECT_EQ(m_view->GetOperationStamp(), stamp + 2);
    EXPECT_EQ(editor->Calls("CancelTool"), 2) << "each call settles the view first";
    EXPECT_EQ(editor->Calls("FlushWheelZoom"), 2);
}

TEST_F(CadViewSlotsTest, SelectShapeTogglesTheTool) {
    auto editor = ShowWithEditor();
    m_view->ToggleSelectShape(nullptr, true);
    EXPECT_EQ(editor->Calls("StartSelectShape"), 1);
    // The fake now reports tool 165 as running, which the toggle answers with a cancel and not
    // with another start.
    editor->toolId = 165;
    m_view->ToggleSelectShape(nullptr, true);
    EXPECT_EQ(editor->Calls("CancelTool"), 1) << "running: cancelled";
    EXPECT_EQ(editor->Calls("StartSelectShape"), 1);
    // Reset by hand, because the fake keeps reporting the tool id it was given.
    editor->toolId = 0;
    m_view->ToggleSelectShape(nullptr, false);
    EXPECT_EQ(editor->Calls("StartSelectShape"), 2) << "called again, it starts";
}

TEST_F(CadViewSlotsTest, AttachWithoutADrawingAndTheWindowCancelledStartsNothing) {
    auto editor = ShowWithEditor();
    const std::uint64_t stamp = m_view->GetOperationStamp();
    m_view->AttachXRef(nullptr);
    EXPECT_EQ(editor->Calls("StartAttachXRef"), 0);
    // The stamp is unchanged too: a call that starts nothing does not count as an operation.
    EXPECT_EQ(m_view->GetOperationStamp(), stamp);
}

TEST_F(CadViewSlotsTest, WindowRectangleSelectionIsCancelledOnlyForItsOwner) {
    auto editor = ShowWithEditor();
    const std::uint64_t mine = 8;
    const std::uint64_t other = 7;
    editor->toolId = 170;
    // The tool id tells that a rectangle pick is running and the serial tells whose it is. Both
    // have to match before the pick is cancelled.
    editor->toolSerial = mine;
    m_view->CancelSelectWindowRect(other);
    EXPECT_EQ(editor->Calls("CancelTool"), 0);
    m_view->CancelSelectWindowRect(0);
    EXPECT_EQ(editor->Calls("CancelTool"), 0) << "no pick has serial 0";
    m_view->CancelSelectWindowRect(mine);
    EXPECT_EQ(editor->Calls("CancelTool"), 1);
    // The serial still matches here; only the tool id has changed, and that alone is enough to
    // refuse.
    editor->toolId = 0;
    m_view->CancelSelectWindowRect(mine);
    EXPECT_EQ(editor->Calls("CancelTool"), 1) << "another tool runs";
}

TEST_F(CadViewSlotsTest, TheLineweightPromptOnlyWhileLineweightsAreOff) {
    ShowWithEditor();
    m_view->GetDocStatus()->lineweightShown = 1;
    // Showing the drawing may have left events behind; from here on only the prompt could add one.
    m_events.clear();
    m_view->PromptEnableLineweight(nullptr);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(CadViewSlotsTest, TooltipTextIsKeptUntilCleared) {
    ShowWithEditor();
    m_view->SetToolTipText(L"长度：12.5");
    EXPECT_EQ(m_view->GetToolTipText(), L"长度：12.5");
    RECT r{};
    ::GetWindowRect(m_view->GetHwnd(), &r);
    // Screen coordinates, 30 pixels in from the window's corner. The pointer passes over the view
    // while the text is set, so the clearing is tested after a mouse move.
    td::MoveMouse(r.left + 30, r.top + 30);
    Pump();
    m_view->ClearToolTip();
    EXPECT_TRUE(m_view->GetToolTipText().empty());
    EXPECT_TRUE(m_view->GetToolTip().empty());
}

TEST_F(CadViewSlotsTest, TheLayoutSwitchClosesToolAndMeasureWindowsAndMakesTheDeviceAgain) {
    auto editor = ShowWithEditor();
    m_view->ShowFindTextWnd();
    m_windows.opened.clear();
    m_windows.closed.clear();
    // A plain pointer is enough: it is only compared after the switch and used as the device that
    // survived it.
    CVisualizeDevice* device = m_view->GetRenderDevice().get();
    // Has to be read before the switch, because the same device reports the new layout afterwards.
    const OdDbObjectId modelLayout = device->GetActiveLayoutId();
    m_view->SwitchLayout(L"Layout1");
    Pump();
    EXPECT_EQ(m_windows.closed, std::vector<ECadSideWindow>{ECadSideWindow::FindText});
    EXPECT_EQ(editor->Calls("Detach"), 1) << "the old editor lets go of the old kit device";
    EXPECT_EQ(m_view->GetRenderDevice().get(), device) << "the same render device";
    EXPECT_TRUE(device->HasKitDevice());
    EXPECT_NE(device->GetActiveLayoutId(), modelLayout);
    // The test still holds the old editor, so a new one cannot take its address and the comparison
    // is reliable.
    EXPECT_NE(m_view->GetEditor(), editor);
}

TEST_F(CadViewSlotsTest, ALayoutChangeLeavesWindowsOtherViewsOpened) {
    ShowWithEditor();
    for (ECadSideWindow kind : {ECadSideWindow::FindShape, ECadSideWindow::MeasureStatistics}) {
        TCadSideWindowArgs args;
        // Both windows are entered straight into the test's window table and not through the view,
        // so the view does not count as their opener.
        m_windows.current[kind] = m_windows.Open(kind, args);
    }
    // The view opened only the statistics window; the find-shape window is another view's.
    m_view->ShowEntityAttrWnd(nullptr);
    // Opening the attribute window may itself close others, so the record starts afresh before the
    // layout change.
    m_windows.closed.clear();
    m_view->OnLayoutChanged();
    EXPECT_TRUE(m_windows.closed.empty()) << "windows this view did not open stay";
}

TEST_F(CadViewSlotsTest, BackgroundColourReachesTheStatusAndTheDevice) {
    ShowWithEditor();
    m_view->SetBackgroundColor(0x00FFFFFF);
    EXPECT_EQ(m_view->GetDocStatus()->backgroundColor, 0x00FFFFFFu);
    EXPECT_EQ(m_view->GetRenderDevice()->GetGsDevice()->getBackgroundColor(), 0x00FFFFFFu);
    // Without a drawing the status is made and keeps the colour for the next one.
    MakeView();
    m_view->SetBackgroundColor(0x00202020);
    // Fatal when null, because the next line reads through it.
    ASSERT_NE(m_view->GetDocStatus(), nullptr);
    EXPECT_EQ(m_view->GetDocStatus()->backgroundColor, 0x00202020u);
}

TEST_F(CadViewSlotsTest, TheGridFollowsTheSwitchWithTheRealEditor) {
    // The tool classes are registered once per program, as the editor's tests do it.
    editor_test::RegisterClassesOnce();
    // Installed before the drawing is shown, since the view gets its editor while showing it.
    InstallCadEditorFactory();
    MakeView();
    m_view->ShowDrawing(NewDrawing(), L"/tmp/grid.dwg");
    Pump();
    ASSERT_NE(m_view->GetEditor(), nullptr);
    CQZBackgroundGrip* grid = m_view->GetEditor()->GetBackgroundGrid();
    ASSERT_NE(grid, nullptr);
    // The grid object exists from the start; the switch only attaches and detaches it.
    EXPECT_FALSE(grid->IsAttached());
    m_view->ShowBackgroundGrid(true);
    Pump();
    EXPECT_TRUE(grid->IsAttached());
    EXPECT_EQ(m_view->GetDocStatus()->gridShown, 1);
    EXPECT_NE(grid->GetGridData(), nullptr) << "drawn in the pass the switch asked for";
    m_view->ShowBackgroundGrid(false);
    // No pump is needed here: the grid is detached within the call, whereas its data above was
    // only checked after one.
    EXPECT_FALSE(grid->IsAttached());
    EXPECT_EQ(m_view->GetDocStatus()->gridShown, 0);
    // The factory and the measure hooks are shared by the process; left in place, they would give
    // later tests the real editor.
    SetCadEditorFactory(nullptr);
    SetMeasureHubHooks({});
}

TEST_F(CadViewSlotsTest, AutomaticBackupShowsItsHintThenBacksUpAndIsSkippedDuringAnOperation) {
    auto editor = ShowWithEditor();
    m_view->RegisterAutoBackup();
    EXPECT_EQ(m_backup.added, 1);
    m_view->OnBackupEvent(0);
    // The event only starts the backup. The hint, the backup and the closing of the hint are
    // complete once the queue has been pumped.
    Pump();
    EXPECT_EQ(m_backup.backups, 1);
    EXPECT_EQ(COperateHintBox::Current(), nullptr) << "closed after the backup";
    // The drawing is in the middle of an operation now, so the same event neither backs up nor
    // leaves a hint.
    editor->pending = true;
    m_view->OnBackupEvent(0);
    Pump();
    EXPECT_EQ(m_backup.backups, 1) << "skipped while pasting or inserting";
    EXPECT_EQ(COperateHintBox::Current(), nullptr);
    editor->pending = false;
    // Event 0 asked for a backup; event 1 reports a failed one and only shows the hint.
    m_view->OnBackupEvent(1);
    Pump();
    ASSERT_NE(COperateHintBox::Current(), nullptr);
    EXPECT_EQ(COperateHintBox::Current()->Text, L"自动备份失败");
    // The failure hint stays open by itself, so it is closed here and does not reach the next
    // test.
    COperateHintBox::CloseCurrent();
    Pump();
}

}  // namespace
}  // namespace np::view::testing

namespace np::view::testing {
namespace {

// Two tiled viewports side by side in the model layout, the left one current.
OdDbDatabasePtr TwoTiles() {
    OdDbDatabasePtr db = NewDrawing();
    SplitIntoTwoTiles(db.get());
    return db;
}

// Shows a drawing with two tiles and runs the real settings window on it, clicking its elements by
// name. The setup fixes the one option under test at 0, because the settings belong to a singleton
// that outlives each test.
class SettingsTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        const std::filesystem::path skin = std::filesystem::path(NP_PROGRAM_DIR) / "Skin" / "NorvoPlanoraQev";
        // The skin may be a packed .skn file or a plain folder; without either, the window's
        // elements could not be found by name.
        ASSERT_TRUE(std::filesystem::exists(skin.string() + ".skn") || std::filesystem::is_directory(skin));
        GetSkinFileManager()->Source().Open(skin.wstring());
        // A copy is changed and then set as a whole, so nobody holding the present settings object
        // sees it change.
        auto settings = std::make_shared<TPVSettingData>(*CPVConfigMgr::GetInstance()->GetSettingData());
        settings->onlyviewportformodel = 0;
        // Stored before the view is made, so the device starts with both tiles visible.
        CPVConfigMgr::GetInstance()->SetSettingData(settings);
        MakeView();
        m_view->ShowDrawing(TwoTiles(), L"/tmp/tiles.dwg");
        Pump();
    }
    // Runs the settings window with the given clicks, then its OK (or Cancel).
    void RunSettings(std::vector<const wchar_t*> clicks, const wchar_t* close = L"btnOK") {
        // The clicks are captured by value. The names themselves are string literals, so the
        // copied pointers stay valid until the window runs.
        CShellBox::OnNextModalRun([clicks, close](HWND h) {
            td::PumpUntilIdle();  // shown and laid out first
            for (const wchar_t* name : clicks) {
                np::app::testing::ClickElement(h, name);
                td::PumpUntilIdle();  // each click handled before the next
            }
            // The closing button comes last; it ends the modal run and with it the chance to click
            // anything else.
            np::app::testing::ClickElement(h, close);
        });
        // The model page; the view's own slot opens the window on its page 3.
        m_view->ShowSettings(std::make_shared<TPVSettingData>(*CPVConfigMgr::GetInstance()->GetSettingData()),
                             2);
        Pump();
    }
    // Index 1 is the tile that is not current, so its visibility tells whether the active one is
    // shown alone. It is looked up on each call and not kept.
    OdGsView* SecondTile() { return m_view->GetRenderDevice()->GetLayoutDevice()->viewAt(1); }
};

TEST_F(SettingsTest, AcceptingOnlyViewportForModelShowsTheActiveTileAloneAtOnce) {
    ASSERT_EQ(m_view->GetRenderDevice()->GetLayoutDevice()->numViews(), 2);
    // Without this start the hidden tile below could have been hidden all along.
    ASSERT_TRUE(SecondTile()->isVisible());
    RunSettings({L"ckOnlyViewportForModel"});
    EXPECT_EQ(CPVConfigMgr::GetInstance()->GetSettingData()->onlyviewportformodel, 1) << "stored";
    EXPECT_EQ(m_view->GetRenderDevice()->GetOnlyActiveViewport(), 1);
    EXPECT_FALSE(SecondTile()->isVisible()) << "the active tile alone, at once";
    EXPECT_EQ(m_backup.settingsApplied, 1);

    // Accepted without a change: the device is not touched.
    SecondTile()->show();
    RunSettings({});
    // The tile was shown by hand while the stored option is still 1. Applying the option again
    // would have hidden it.
    EXPECT_TRUE(SecondTile()->isVisible());
    // The count rises on each OK, even when no setting was changed.
    EXPECT_EQ(m_backup.settingsApplied, 2);

    // Cancelled: nothing stored, nothing applied.
    RunSettings({L"ckOnlyViewportForModel"}, L"btnCancel");
    // The click would have turned the option from 1 to 0, so the 1 shows that Cancel dropped the
    // change.
    EXPECT_EQ(CPVConfigMgr::GetInstance()->GetSettingData()->onlyviewportformodel, 1);
    EXPECT_EQ(m_backup.settingsApplied, 2);
}

}  // namespace
}  // namespace np::view::testing
