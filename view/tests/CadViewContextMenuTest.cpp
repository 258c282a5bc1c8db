// The view's right-click menu (what it offers in each state, picks carried out later on the UI
// queue), the command bodies it starts, the reactions to layer changes and layout to model.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/PVConfigMgr.h"
#include "app/tests/ShellUiTest.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellBox.h"
#include "controls/DimScaleSettingBox.h"
#include "controls/SettingWnd.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/CadSaveJob.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/XStatic.h"
#include "ui/services/SkinFiles.h"
#include "view/CadViewContextMenu.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tests/ViewTestSupport.h"

namespace np::view::testing {
namespace {

namespace fs = std::filesystem;

// A missing item or an item without a label reads as an empty text, so a failed lookup shows up as
// a text mismatch and not as a crash.
std::wstring ShortcutOf(CXMenuItem2* item) {
    return item && item->ShortcutLabel ? item->ShortcutLabel->GetText() : L"";
}

// The check mark is read from the item's icon image. An item that is not in the menu counts as
// unchecked.
bool Checked(CXMenuEx* menu, int command) {
    CXMenuItem2* item = FindMenuItem(menu, command);
    return item && item->IconImage;
}

// Binary mode keeps the bytes as they lie on disk, without line end translation. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drives the real menu of a real view. The skin source, the settings, the measure hooks, the save
// job's move function and the scripted dialog answers outlive a single view, so SetUp and TearDown
// bring them to a known state for the next test.
class CadViewContextMenuTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The program's skin as the build writes it beside the program: menus and boxes are skinned.
        GetSkinFileManager()->Source().Open(
            (fs::path(NP_PROGRAM_DIR) / "Skin" / "NorvoPlanoraQev").wstring());
        // The settings sit in a singleton and some tests leave the choice at 1, so each test
        // starts from many viewports.
        SetSettingsOnlyViewport(0);
    }
    void TearDown() override {
        // An open menu is closed while its view still exists. The view itself may be gone, because
        // one test removes it on purpose, and a view may have no menu yet.
        if (m_view && m_view->GetContextMenu() && m_view->GetContextMenu()->GetMainMenu()) {
            m_view->GetContextMenu()->GetMainMenu()->Close();
        }
        // Hooks and answers left behind would act in the next test; a leftover file answer, for
        // example, would be given to its first dialog.
        SetMeasureHubHooks({});
        SetSaveJobMoveFile(nullptr);
        np::win::ClearScriptedFileDialogAnswers();
        ViewTest::TearDown();
    }
    // Changes one field on a copy of the current settings, or of the defaults if there are none,
    // and installs the copy. Whoever holds the earlier settings object sees no change.
    void SetSettingsOnlyViewport(int on) {
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        auto settings = std::make_shared<TPVSettingData>(config->GetSettingData() ? *config->GetSettingData()
                                                                                  : TPVSettingData{});
        settings->onlyviewportformodel = on;
        config->SetSettingData(settings);
    }
    // Gives -1 when no settings are installed, which cannot be mistaken for the choices 0 and 1.
    int SettingsOnlyViewport() {
        auto settings = CPVConfigMgr::GetInstance()->GetSettingData();
        return settings ? settings->onlyviewportformodel : -1;
    }
    // Shows a drawing and then puts a fake editor in place. The fake is shared with the view, so a
    // test can set its running tool and count the calls the view makes on it. It goes in after the
    // queue has been pumped, so the work queued by showing the drawing does not count.
    std::shared_ptr<FakeEditor> ShowWithEditor(OdDbDatabasePtr db = NewDrawing(),
                                               std::wstring path = L"/tmp/a.dwg") {
        m_view->ShowDrawing(db, path);
        Pump();
        auto editor = std::make_shared<FakeEditor>();
        m_view->SetEditorForTest(editor);
        return editor;
    }
    CXMenuEx* OpenMenu() {
        // One 64-bit value carries 300 in its upper half and 200 in its lower half. The cast comes
        // before the shift because shifting a 32-bit int by 32 is undefined.
        m_view->ShowContextMenu((std::uint64_t(300) << 32) | 200u);
        Pump();
        return m_view->GetContextMenu()->GetMainMenu();
    }
    // Picks an item of the main menu or of one of its sub-menus as a click does.
    void Pick(int command) {
        // The menus are searched in this order and the first match wins, which relies on command
        // numbers being unique across them. The queue is not pumped here, so a test can look at
        // the state between the pick and the command, and has to call Pump itself to see the
        // result.
        CCadViewContextMenu* menus = m_view->GetContextMenu();
        for (CXMenuEx* menu : {menus->GetMainMenu(), menus->GetViewportMenu(), menus->GetViewModeMenu(),
                               menus->GetRotateMenu()}) {
            if (CXMenuItem2* item = FindMenuItem(menu, command)) {
                menu->ChooseItem(item);
                return;
            }
        }
        // This marks the test as failed but lets it run on, so the checks that follow still
        // report.
        ADD_FAILURE() << "no item " << command;
    }
    // Answers the next message box with its close command, keeping its title and text.
    void WatchNextBox(bool* ran) {
        // The answer has to be registered before the call that opens the box, since a modal box
        // does not return until it is closed. The flag is kept as a pointer and must live until
        // the box has run.
        m_boxTitle.clear();
        m_boxText.clear();
        CShellBox::OnNextModalRun([this, ran](HWND hwnd) {
            *ran = true;
            // Any modal window sets the flag, but only a message box fills the title and text.
            // With another kind of window both stay empty.
            if (auto* box = dynamic_cast<CNormalMsgBox*>(np::app::testing::WindowObject(hwnd))) {
                if (auto* title = dynamic_cast<CXStatic*>(box->StTitle.p)) {
                    m_boxTitle = title->GetText();
                }
                if (auto* text = dynamic_cast<CXStatic*>(box->StText.p)) {
                    m_boxText = text->GetText();
                }
            }
            // Posted and not sent, so the close command is handled by the box's own message loop
            // once this callback has returned.
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }

    std::wstring m_boxTitle;
    std::wstring m_boxText;
};

// Each case builds a fresh view, puts it into one state, opens the menu and compares what was
// filled in. The state has to be complete before the right click, because the menu is a picture of
// that moment.
TEST_F(CadViewContextMenuTest, TheMenuShowsTheViewsStateAtEachRightClick) {
    // The first half describes the state to set up, the second half, from the first item's text
    // on, what the menu must show for it.
    struct Case {
        const char* what;
        bool drawing;
        bool fullScreen;
        bool paper;
        bool monochrome;
        int onlyViewport;
        const wchar_t* first;
        std::wstring firstShortcut;
        int displayItem;  // 0: none
        bool viewportsEnabled;
    };
    // The display item offers the mode the view is not in: in the black and white case a colour
    // converter is set, so the colour command is expected and the monochrome one must be missing.
    // The two cases without a drawing expect neither. The blanks in the shortcuts are part of the
    // compared text, 22 without a key and 20 before Esc.
    const Case cases[] = {
        {"still loading", false, false, false, false, 0, L"全屏", std::wstring(22, L' '), 0, true},
        {"full screen", false, true, false, false, 1, L"退出全屏", std::wstring(20, L' ') + L"Esc", 0, true},
        {"model space", true, false, false, false, 0, L"全屏", std::wstring(22, L' '), kCvmMonochrome, true},
        {"black and white", true, false, false, true, 1, L"全屏", std::wstring(22, L' '), kCvmColour, true},
        {"paper layout", true, false, true, false, 0, L"全屏", std::wstring(22, L' '), kCvmMonochrome, false},
    };
    for (const Case& c : cases) {
        MakeView();
        if (c.drawing) {
            ShowWithEditor();
        }
        if (c.paper) {
            m_view->SwitchLayout(L"Layout1");
            Pump();
        }
        if (c.monochrome) {
            m_view->GetRenderDevice()->SetColorConverter();
        }
        if (c.fullScreen) {
            CFullScreenManager::GetInstance()->EnterFullScreen(m_host->m_hWnd);
        }
        // Set after the view was made, so the check marks can match only if the menu reads the
        // setting when it opens.
        SetSettingsOnlyViewport(c.onlyViewport);
        CXMenuEx* menu = OpenMenu();
        // Full screen ends as soon as the menu is filled, since the items keep their texts. Left
        // for later, a failing ASSERT below would return from the test with the manager still in
        // full screen.
        if (c.fullScreen) {
            CFullScreenManager::GetInstance()->LeaveFullScreen(m_host->m_hWnd);
        }
        const auto items = MenuItems(menu);
        ASSERT_FALSE(items.empty()) << c.what;
        EXPECT_EQ(items[0]->GetText(), c.first) << c.what;
        EXPECT_EQ(ShortcutOf(items[0]), c.firstShortcut) << c.what;
        EXPECT_EQ(FindMenuItem(menu, kCvmMonochrome) != nullptr, c.displayItem == kCvmMonochrome) << c.what;
        EXPECT_EQ(FindMenuItem(menu, kCvmColour) != nullptr, c.displayItem == kCvmColour) << c.what;
        CXMenuItem2* viewports = FindMenuItem(menu, kCvmViewports);
        // Stops the test here, because the next lines go through this pointer.
        ASSERT_NE(viewports, nullptr);
        EXPECT_EQ(viewports->IsEnabled(), c.viewportsEnabled) << c.what;
        EXPECT_EQ(viewports->SubMenu.p, m_view->GetContextMenu()->GetViewportMenu());
        // Exactly one of the viewport choices is checked, the one the setting names.
        CXMenuEx* sub = m_view->GetContextMenu()->GetViewportMenu();
        EXPECT_EQ(Checked(sub, kCvmOneViewport), c.onlyViewport == 1) << c.what;
        EXPECT_EQ(Checked(sub, kCvmManyViewports), c.onlyViewport == 0) << c.what;
        // No kit view to ask (no editor or a stand-in): the top view is the checked one.
        CXMenuEx* mode = m_view->GetContextMenu()->GetViewModeMenu();
        EXPECT_TRUE(Checked(mode, kCvmTopView)) << c.what;
        EXPECT_FALSE(Checked(mode, kCvmBottomView)) << c.what;
        // Find and both extractions open their windows or picks.
        EXPECT_TRUE(FindMenuItem(menu, kCvmFindText)->IsEnabled()) << c.what;
        EXPECT_TRUE(FindMenuItem(menu, kCvmExtractTable)->IsEnabled()) << c.what;
        EXPECT_TRUE(FindMenuItem(menu, kCvmExtractText)->IsEnabled()) << c.what;
        // The menu goes before its drawing, and both before the next case makes a new view.
        menu->Close();
        m_view->CloseDrawing();
    }
}

// An item's data is its command number, so the list below pins down order and completeness
// together. The order is that of the display and not numeric: 4 stands before 3.
TEST_F(CadViewContextMenuTest, TheItemsComeInTheirOrderWithTheirShortcuts) {
    MakeView();
    ShowWithEditor();
    CXMenuEx* menu = OpenMenu();
    std::vector<int> ids;
    for (CXMenuItem2* item : MenuItems(menu)) {
        ids.push_back(item->GetData());
    }
    EXPECT_EQ(ids, (std::vector<int>{1,  4,  3,  6,  7,  8,  30, 31, 32, 33,  34, 35,
                                     36, 37, 38, 60, 61, 62, 90, 91, 92, 120, 121}));
    EXPECT_EQ(ShortcutOf(FindMenuItem(menu, kCvmDelete)), L"Delete");
    EXPECT_EQ(ShortcutOf(FindMenuItem(menu, kCvmPaste)), L"Ctrl+V");
    EXPECT_EQ(ShortcutOf(FindMenuItem(menu, kCvmFindText)), L"Ctrl+F");
    std::vector<std::wstring> rotations;
    for (CXMenuItem2* item : MenuItems(m_view->GetContextMenu()->GetRotateMenu())) {
        rotations.push_back(item->GetText());
    }
    EXPECT_EQ(rotations, (std::vector<std::wstring>{L"顺时针旋转90°", L"逆时针旋转90°", L"自定义方向旋转",
                                                    L"恢复到初始视图"}));
    EXPECT_EQ(ShortcutOf(FindMenuItem(m_view->GetContextMenu()->GetRotateMenu(), kCvmRotateCw90)),
              std::wstring(8, L' '));
    // A second right click fills the same menu object again; the sub-menus are new ones.
    CXMenuEx* oldRotate = m_view->GetContextMenu()->GetRotateMenu();
    // Holds the old sub-menu alive over the second right click. If it were freed, the new one
    // could be given the same address and the comparison of pointers would say nothing.
    XPtr<CXMenuEx> keep(oldRotate);
    EXPECT_EQ(OpenMenu(), menu);
    EXPECT_NE(m_view->GetContextMenu()->GetRotateMenu(), oldRotate);
    // The count stays at 23, which shows that the second filling replaced the items; adding to
    // them would give 46.
    EXPECT_EQ(MenuItems(menu).size(), ids.size());
}

// A pick only queues its command. The first half checks when the command runs, the second that it
// checks whether the view still lives.
TEST_F(CadViewContextMenuTest, APickRunsOnTheUiQueueAfterTheMenuClosedAndOnlyForALiveView) {
    MakeView();
    ShowWithEditor();
    OpenMenu();
    // Drops the events that showing the drawing and opening the menu may have raised, so the list
    // holds only what the pick causes.
    m_events.clear();
    Pick(kCvmFullScreen);
    EXPECT_TRUE(m_events.empty()) << "not inside the menu's own event";
    Pump();
    EXPECT_EQ(m_events, std::vector<int>{kDocViewFullScreenEnter});

    // A view closed between the pick and the queued command is left alone.
    OpenMenu();
    m_events.clear();
    Pick(kCvmFullScreen);
    // The command is already queued at this point. The view is closed, taken out of the window
    // tree while the pointer is still there to name it, and only then released by the test.
    // TearDown copes with the null pointer left here.
    m_view->CloseDrawing();
    m_root->RemoveChild(static_cast<CXFrame*>(m_view.p));
    m_view = nullptr;
    // The queued command runs now, without its view, and must raise no event.
    Pump();
    EXPECT_TRUE(m_events.empty());
}

// The picks share one view and one fake editor, so the call counts add up from step to step.
TEST_F(CadViewContextMenuTest, CommandsThatTalkToTheViewAndTheEditor) {
    MakeView();
    auto editor = ShowWithEditor();
    auto device = m_view->GetRenderDevice();
    OpenMenu();

    Pick(kCvmMonochrome);
    Pump();
    EXPECT_NE(device->GetColorConverter(), nullptr);
    // The menu has to be opened again, since it holds only one of the two display commands; the
    // colour item appears once the converter is set.
    OpenMenu();
    Pick(kCvmColour);
    Pump();
    EXPECT_EQ(device->GetColorConverter(), nullptr);

    // The free rotation pick ends a running free rotation.
    editor->toolId = 164;
    OpenMenu();
    Pick(kCvmFreeRotate);
    Pump();
    EXPECT_EQ(editor->Calls("CancelTool"), 1);
    EXPECT_EQ(editor->Calls("FlushWheelZoom"), 1);

    // An edit tool's item ends the same tool when it runs.
    editor->toolId = 132;
    OpenMenu();
    Pick(kCvmDelete);
    Pump();
    EXPECT_EQ(editor->Calls("CancelTool"), 2);
}

// Setting and device are made to disagree first: the setting says many viewports while the device
// already shows one. The pick then has only the setting to bring in line, which is why the model
// must not be invalidated.
TEST_F(CadViewContextMenuTest, SingleViewportWhenTheDeviceHasItAlreadyOnlySavesTheSettingAndRedraws) {
    MakeView();
    auto editor = ShowWithEditor();
    auto device = m_view->GetRenderDevice();
    device->SetOnlyActiveViewport(1);
    SetSettingsOnlyViewport(0);
    OpenMenu();
    Pick(kCvmOneViewport);
    Pump();
    EXPECT_EQ(SettingsOnlyViewport(), 1);
    EXPECT_EQ(device->GetOnlyActiveViewport(), 1);
    EXPECT_EQ(editor->Calls("InvalidateModel"), 0) << "the layout was not made again";
    // Back to many viewports: the device's own copy follows.
    OpenMenu();
    // The mark follows the setting saved by the first pick, as the menu reads it anew at this
    // right click.
    EXPECT_TRUE(Checked(m_view->GetContextMenu()->GetViewportMenu(), kCvmOneViewport));
    Pick(kCvmManyViewports);
    Pump();
    EXPECT_EQ(SettingsOnlyViewport(), 0);
    EXPECT_EQ(device->GetOnlyActiveViewport(), 0);
}

TEST_F(CadViewContextMenuTest, MeasureSettingsWindowsFollowTheToolsMode) {
    // Installed before the drawing is shown, so that the view gets its measure parameters from
    // this factory; the assertion below confirms it has them.
    SetMeasureHubHooks(
        {[](OdGsView* view, double dpi) { return std::make_shared<CMeasureNormalParamMge>(view, dpi); },
         nullptr});
    MakeView();
    ShowWithEditor();
    ASSERT_NE(m_view->GetMeasureParamMge(), nullptr);
    // Counts how often one kind of window was opened since the test began, so the expected numbers
    // grow: a further open for the same kind raises the count by one.
    auto opened = [this](ECadSideWindow kind) {
        return std::count(m_windows.opened.begin(), m_windows.opened.end(), kind);
    };
    // Tool 102 needs the window in mode 1. Starting it twice opens the window once, while tool 105
    // needs mode 2 and so opens it a second time.
    m_view->StartMeasureTool(102);
    EXPECT_EQ(opened(ECadSideWindow::MeasureNormalCfg), 1);
    EXPECT_EQ(m_windows.modes[ECadSideWindow::MeasureNormalCfg], 1);
    m_view->StartMeasureTool(102);
    EXPECT_EQ(opened(ECadSideWindow::MeasureNormalCfg), 1) << "already showing mode 1";
    m_view->StartMeasureTool(105);
    EXPECT_EQ(opened(ECadSideWindow::MeasureNormalCfg), 2);
    EXPECT_EQ(m_windows.modes[ECadSideWindow::MeasureNormalCfg], 2);
    // Tools 106 and 107 share the circle window and its mode, so the second start opens nothing
    // new.
    m_view->StartMeasureTool(106);
    m_view->StartMeasureTool(107);
    EXPECT_EQ(opened(ECadSideWindow::MeasureCircleCfg), 1);
    EXPECT_EQ(m_windows.modes[ECadSideWindow::MeasureCircleCfg], 1) << "the circle window keeps its mode";
    m_view->StartMeasureTool(110);
    EXPECT_EQ(m_windows.modes[ECadSideWindow::MeasureRegionCfg], 0);
    // The total over all kinds is compared, so a window of any kind opened by the layer tool would
    // be noticed.
    const auto before = m_windows.opened.size();
    m_view->StartMeasureTool(167);  // a layer tool: no settings window
    EXPECT_EQ(m_windows.opened.size(), before);
}

// Switches layers directly in the view's layer cache and watches which changes become events of
// the document. The drawing's change counter has to stay where it is for a plain layer.
TEST_F(CadViewContextMenuTest, OnlyMeasureLayersTurnedOffReachTheDocument) {
    MakeView();
    ShowWithEditor();
    auto cache = m_view->GetLayerCacheMge();
    ASSERT_TRUE(cache);
    std::vector<OdDbObjectId> measure;
    cache->GetMeasureLayerIds(measure);
    ASSERT_FALSE(measure.empty());
    const int changesBefore = m_view->GetChanges();
    m_events.clear();
    // Layer zero serves as the layer that is not a measure layer. The second argument is 1 for off
    // and 0 for on.
    ASSERT_TRUE(cache->SetLayerOff(m_view->GetDatabase()->getLayerZeroId(), 1));
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_view->GetChanges(), changesBefore) << "layer edits are not counted as drawing changes";
    ASSERT_TRUE(cache->SetLayerOff(measure.front(), 1));
    EXPECT_EQ(m_events, std::vector<int>{kDocViewMarkupsHidden});
    m_events.clear();
    ASSERT_TRUE(cache->SetLayerOff(measure.front(), 0));
    EXPECT_EQ(m_events, std::vector<int>{kDocViewMarkupsShown});
    m_events.clear();
    // The same measure layer as before, so the missing event is due to the kind of change and not
    // to the layer.
    ASSERT_TRUE(cache->SetLayerLineWeight(measure.front(), 50));
    EXPECT_TRUE(m_events.empty()) << "a line weight is no visibility change";
}

// ---------------------------------------------------------------------------------------------------
// The settings window run from the view

TEST_F(CadViewContextMenuTest, AcceptedSettingsReachTheDeviceOnlyWhenTheViewportChoiceChanged) {
    MakeView();
    ShowWithEditor();
    auto device = m_view->GetRenderDevice();
    struct Case {
        // The setting before and the setting chosen in the window, then the device's value before
        // and after. In the unchanged case the device is deliberately put at 1 while the setting
        // is 0: if the view passed the setting on regardless, the device would read 0 afterwards.
        const char* what;
        int before, chosen;
        int deviceBefore, deviceAfter;
    };
    // The device's own copy tells whether the view touched it.
    const Case cases[] = {
        {"unchanged", 0, 0, 1, 1},
        {"switched on", 0, 1, 0, 1},
        {"switched off", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SetSettingsOnlyViewport(c.before);
        device->SetOnlyActiveViewport(c.deviceBefore);
        // A copy, so the installed settings still hold the old choice while the window works on
        // the new one. With a shared object there would be no difference left to detect.
        auto settings = std::make_shared<TPVSettingData>(*CPVConfigMgr::GetInstance()->GetSettingData());
        settings->onlyviewportformodel = c.chosen;
        // The OK click is registered first, because ShowSettings runs the window modally and
        // returns after it has closed.
        CShellBox::OnNextModalRun([](HWND h) { np::app::testing::ClickElement(h, L"btnOK"); });
        m_view->ShowSettings(settings, 0);
        EXPECT_EQ(SettingsOnlyViewport(), c.chosen) << c.what;
        EXPECT_EQ(device->GetOnlyActiveViewport(), c.deviceAfter) << c.what;
    }
}

TEST_F(CadViewContextMenuTest, AMeasuredLineReopensTheSettingsOnTheScalePageWithTheNewScale) {
    MakeView();
    auto editor = ShowWithEditor();
    struct Case {
        const char* what;
        bool withLine;
        int num, den;
    };
    // The line from (0,0) to (150,200) is 250 long, the root of 22500 + 40000. Entered as 1000, it
    // gives 1000 to 4000, the same 1 to 4 as 250 to 1000. Without a line the 7 and 9 set below
    // must survive.
    const Case cases[] = {{"a line of 250 for 1000", true, 1000, 4000}, {"no line", false, 7, 9}};
    for (const Case& c : cases) {
        auto settings = std::make_shared<TPVSettingData>(*CPVConfigMgr::GetInstance()->GetSettingData());
        settings->measurescalenum = 7;
        settings->measurescaleden = 9;
        int page = -1, num = 0, den = 0;
        // Modal answers are used in the order they are registered: first the box asking for the
        // real length, then the settings window. Without a line only the second is registered, so
        // an unexpected length box would take it and leave the page at -2.
        if (c.withLine) {
            CShellBox::OnNextModalRun([](HWND h) {
                auto* box = dynamic_cast<CDimScaleSettingBox*>(np::app::testing::WindowObject(h));
                // Puts the length straight into the box in place of typing it, before OK is
                // clicked.
                box->EnteredLength = 1000;
                np::app::testing::ClickElement(h, L"btnOK");
            });
        }
        CShellBox::OnNextModalRun([&](HWND h) {
            auto* wnd = dynamic_cast<CSettingWnd*>(np::app::testing::WindowObject(h));
            // The values are taken while the window is open, which shows that the scale was stored
            // before the window appeared. A page of -1 means no window ran, -2 that it was another
            // kind of window.
            page = wnd ? wnd->CurrentPage() : -2;
            num = settings->measurescalenum;
            den = settings->measurescaleden;
            np::app::testing::ClickElement(h, L"btnCancel");
        });
        auto line = c.withLine
                        ? std::make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(150, 200, 0))
                        : nullptr;
        // Both cases use the same editor, so the cancel is measured against the count before the
        // call.
        const int cancels = editor->Calls("CancelTool");
        m_view->ApplySettingsDistance(1, settings, line);
        EXPECT_EQ(editor->Calls("CancelTool"), cancels + 1) << "the pick tool ends first";
        EXPECT_EQ(page, 3) << c.what;
        EXPECT_EQ(num, c.num) << c.what;
        EXPECT_EQ(den, c.den) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------------
// Layout to model

class LayoutToModelTest : public CadViewContextMenuTest {
protected:
    // model: a circle at the origin; Layout1 (renamed): the overall viewport, a line and a text.
    // Drawings of services kept for the whole test: texts ask them for their fonts.
    OdDbDatabasePtr NewOwnDrawing() {
        // Made on first use and then shared by all drawings of the test. A test that reads a file
        // through m_services has to come through here first.
        if (!m_services) {
            m_services = CQZDbHostAppServices::CreateObject();
        }
        return m_services->createDatabase(true);
    }
    // Leaves the paper space block open for writing in m_paper, where AddUserViewport and AddProxy
    // put their entities; both therefore need a drawing built first.
    OdDbDatabasePtr Plan(const wchar_t* layoutName = L"A1") {
        OdDbDatabasePtr db = NewOwnDrawing();
        auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setRadius(3);
        model->appendOdDbEntity(circle);
        // Found under its initial name before the new one is set, since a search for Layout1 would
        // fail after the renaming.
        OdDbLayoutPtr layout = OdDbLayout::cast(LayoutId(db, L"Layout1").openObject(OdDb::kForWrite));
        layout->setLayoutName(layoutName);
        m_paper = OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject(OdDb::kForWrite));
        OdDbObjectIdArray viewports = layout->getViewportArray();
        // Adds an overall viewport only if the new drawing has none. It spans 0 to 200 both ways,
        // so the line, the text and the later user viewport lie within it, and it comes first in
        // the layout's list.
        if (viewports.empty()) {
            OdDbViewportPtr overall = OdDbViewport::createObject();
            overall->setCenterPoint({100, 100, 0});
            overall->setWidth(200);
            overall->setHeight(200);
            overall->setFieldInt(OdDbViewport::kNumber, 1);
            viewports.push_back(m_paper->appendOdDbEntity(overall));
            layout->setViewportArray(viewports);
        }
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint({0, 0, 0});
        line->setEndPoint({50, 20, 0});
        m_paper->appendOdDbEntity(line);
        OdDbTextPtr text = OdDbText::createObject();
        text->setPosition({10, 10, 0});
        text->setTextString(L"标题");
        m_paper->appendOdDbEntity(text);
        return db;
    }
    // Compares the name stored in the layout object and not the dictionary's key. A name that no
    // layout bears gives a null id.
    static OdDbObjectId LayoutId(OdDbDatabasePtr db, const OdString& name) {
        OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
        for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
            OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
            if (layout && layout->getLayoutName() == name) {
                return it->objectId();
            }
        }
        return OdDbObjectId();
    }
    // Shows the model at 1:1, 20 units of view height on a height of 20. The window covers -10 to
    // 10 around the model's origin and so contains the whole circle of radius 3. On the sheet it
    // lies at 140 to 160, clear of the line and the text.
    void AddUserViewport() {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setCenterPoint({150, 150, 0});
        vp->setWidth(20);
        vp->setHeight(20);
        vp->setViewCenter(OdGePoint2d(0, 0));
        vp->setViewHeight(20);
        vp->setFieldInt(OdDbViewport::kNumber, 2);
        const OdDbObjectId id = m_paper->appendOdDbEntity(vp);
        // Reached through the block and not by name, so it works whatever the layout has been
        // renamed to. The viewport joins the end of the list, which leaves the overall one at
        // index 0.
        OdDbLayoutPtr layout =
            OdDbLayout::cast(odDbLayoutOfBlock(m_paper->objectId()).openObject(OdDb::kForWrite));
        OdDbObjectIdArray ids = layout->getViewportArray();
        ids.push_back(id);
        layout->setViewportArray(ids);
    }
    void AddProxy(int flags) {
        OdSmartPtr<OdDbProxyEntity> proxy = OdDbProxyEntity::createObject();
        proxy->proxyData().proxyFlags = flags;
        proxy->proxyData().wasEntity = true;
        m_paper->appendOdDbEntity(proxy);
    }
    // Brings the view to the state an export starts from: drawing shown, layout current, queue
    // empty. The layout name has to be the one the drawing was built with; the defaults of both
    // functions agree. The path need not exist, as the drawing is already in memory.
    void ShowLayout(OdDbDatabasePtr db, const fs::path& path, const wchar_t* layout = L"A1") {
        MakeView();
        ShowWithEditor(db, path.wstring());
        m_view->SwitchLayout(layout);
        Pump();
    }
    // The class names of the model-space entities of a written drawing, read back by the kit.
    static std::vector<std::string> ModelOf(const fs::path& path) {
        // The services are declared before the database, so they are destroyed after it. Reading
        // the file afresh makes sure the names come from disk and not from the open drawing.
        OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
        OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(path.string()));
        std::vector<std::string> names;
        auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
            names.push_back(it->objectId().openObject()->isA()->name().toUtf8());
        }
        // Sorted so that a comparison does not depend on the order of the entities. Duplicates
        // stay in, so a test can count them.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Bare names of one folder level, sorted because a directory iterator promises no order.
    std::vector<fs::path> FilesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder)) {
            files.push_back(e.path().filename());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The paper space block of the drawing built last, open for writing.
    OdDbBlockTableRecordPtr m_paper;
    OdSmartPtr<CQZDbHostAppServices> m_services;
};

TEST_F(LayoutToModelTest, TheLayoutsOwnEntitiesAndWhatItsViewportsShowBecomeTheModel) {
    struct Case {
        const char* what;
        bool userViewport;
        std::vector<std::string> model;
    };
    // The expected names stand in sorted order, as ModelOf returns them. Line and text come from
    // the layout itself in both cases; the circle lies in the model and gets in only through a
    // viewport that shows it.
    const Case cases[] = {
        {"only the overall viewport", false, {"AcDbLine", "AcDbText"}},
        {"a viewport onto the circle", true, {"AcDbCircle", "AcDbLine", "AcDbText"}},
    };
    for (const Case& c : cases) {
        // A folder for each case, so the file listing further down sees the output of this case
        // alone.
        const fs::path folder = m_dir / (c.userViewport ? "b" : "a");
        fs::create_directories(folder);
        OdDbDatabasePtr db = Plan();
        if (c.userViewport) {
            AddUserViewport();
        }
        ShowLayout(db, folder / "plan.dxf");
        const fs::path out = folder / "plan_A1.dwg";
        // The result is 0 when the whole layout was written. The proxy test shows the other
        // values: 1 when something was left out, -1 when no file came about.
        EXPECT_EQ(m_view->WriteLayoutAsModel(out.wstring()), 0) << c.what;
        EXPECT_EQ(ModelOf(out), c.model) << c.what;
        EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"plan_A1.dwg"}) << "no temporary file stays";
        // The open drawing is untouched: its layout still has its viewports and the model its circle.
        OdDbLayoutPtr layout = OdDbLayout::cast(LayoutId(db, L"A1").openObject());
        EXPECT_FALSE(OdDbViewport::cast(layout->getViewportArray()[0].openObject()).isNull());
        m_view->CloseDrawing();
    }
}

// Real drawings, read as the viewer reads them: the sample's sheet (its frame, a note and the plan at
// 1:100 in a viewport) and a layout of example_2018 that holds its overall viewport and nothing else.
TEST_F(LayoutToModelTest, RealSheetsAsTheirOwnDrawings) {
    const fs::path data = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    struct Case {
        fs::path source;
        const wchar_t* layout;
        int expected;
    };
    // The second layout has nothing of its own and no viewport that shows the model, so there is
    // nothing to write and -1 is expected.
    const Case cases[] = {{fs::path(NP_SAMPLES_DIR) / "office_plan.dwg", L"Layout1", 0},
                          {data, L"Layout1", -1}};
    for (const Case& c : cases) {
        // A drawing that is not on this machine is passed over, so the test runs without it.
        if (!fs::exists(c.source)) {
            continue;
        }
        const fs::path folder = m_dir / c.source.stem();
        fs::create_directories(folder);
        const fs::path drawing = folder / c.source.filename();
        // Works on a copy, which keeps the source drawing out of the export's folder.
        fs::copy_file(c.source, drawing);
        NewOwnDrawing();  // the services the drawing is read with
        OdDbDatabasePtr db = m_services->readFile(OdString::fromUtf8(drawing.string()));
        ShowLayout(db, drawing, c.layout);
        const fs::path out = folder / "sheet.dwg";
        ASSERT_EQ(m_view->WriteLayoutAsModel(out.wstring()), c.expected) << drawing;
        EXPECT_EQ(fs::exists(out), c.expected >= 0) << drawing;
        m_view->CloseDrawing();
        if (c.expected < 0) {
            continue;
        }
        OdDbDatabasePtr back = m_services->readFile(OdString::fromUtf8(out.string()));
        const std::vector<std::string> model = ModelOf(out);
        EXPECT_EQ(std::count(model.begin(), model.end(), "AcDbLine"), 8) << "six walls and two door leaves";
        // The dimension draws its block as it stands: the 12 m plan is 120 mm wide on the sheet.
        OdDbDimensionPtr dim;
        OdDbBlockReferencePtr title;
        auto modelSpace = OdDbBlockTableRecord::cast(back->getModelSpaceId().openObject());
        for (OdDbObjectIteratorPtr it = modelSpace->newIterator(); !it->done(); it->step()) {
            OdDbObjectPtr e = it->objectId().openObject();
            // Keeps the first dimension and the first block reference. The cast gives null for
            // other classes, so the search goes on until one is found.
            dim = dim ? dim : OdDbDimension::cast(e);
            title = title ? title : OdDbBlockReference::cast(e);
        }
        ASSERT_TRUE(dim && title);
        // Adds up the extents of the entities in the dimension's block; those that cannot give
        // extents are left out. At 1:100 the width of 12000 becomes 120 on the sheet, so a picture
        // taken over without scaling would miss by far.
        OdGeExtents3d picture;
        auto block = OdDbBlockTableRecord::cast(dim->dimBlockId().openObject());
        ASSERT_TRUE(block);
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
            OdGeExtents3d one;
            if (OdDbEntity::cast(it->objectId().openObject())->getGeomExtents(one) == eOk) {
                picture.addExt(one);
            }
        }
        EXPECT_NEAR(picture.maxPoint().x - picture.minPoint().x, 120, 1) << "not the model's 12000";
        // The size is asserted first because the next line reads element 0.
        ASSERT_EQ(title->attributeIds().size(), 1u);
        EXPECT_EQ(OdDbAttribute::cast(title->attributeIds()[0].openObject())->textString(),
                  OdString(L"办公室平面图"));
    }
}

TEST_F(LayoutToModelTest, ProxiesThatForbidCopiesAreSkipped) {
    struct Case {
        const char* what;
        bool withLine;
        int expected;
    };
    // Both drawings hold two proxies that may not be copied. Alone they leave nothing to write;
    // with a line beside them the file is written and the result is 1, although two entities were
    // skipped, so it is no count of them.
    const Case cases[] = {{"only forbidding proxies", false, -1}, {"one clonable among them", true, 1}};
    for (const Case& c : cases) {
        OdDbDatabasePtr db = NewOwnDrawing();
        OdDbLayoutPtr layout = OdDbLayout::cast(LayoutId(db, L"Layout1").openObject(OdDb::kForWrite));
        m_paper = OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject(OdDb::kForWrite));
        // Built without Plan, because its line and text could be copied and would spoil the first
        // case. Only the overall viewport is supplied if the drawing has none.
        if (layout->getViewportArray().empty()) {
            OdDbViewportPtr overall = OdDbViewport::createObject();
            overall->setFieldInt(OdDbViewport::kNumber, 1);
            layout->setViewportArray(OdDbObjectIdArray{m_paper->appendOdDbEntity(overall)});
        }
        AddProxy(0);
        AddProxy(1 | 2);
        if (c.withLine) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setEndPoint({5, 5, 0});
            m_paper->appendOdDbEntity(line);
        }
        ShowLayout(db, m_dir / "p.dwg", L"Layout1");
        // Two different file names, so the check for existence cannot find the output of the other
        // case.
        const fs::path out = m_dir / (std::string(c.withLine ? "one" : "none") + ".dwg");
        EXPECT_EQ(m_view->WriteLayoutAsModel(out.wstring()), c.expected) << c.what;
        EXPECT_EQ(fs::exists(out), c.expected >= 0) << c.what;
        m_view->CloseDrawing();
    }
}

TEST_F(LayoutToModelTest, AFailedWriteLeavesTheChosenFileAsItWas) {
    ShowLayout(Plan(), m_dir / "plan.dxf");
    const fs::path out = m_dir / "plan_A1.dwg";
    { std::ofstream(out, std::ios::binary) << "an earlier drawing, byte for byte"; }
    const std::string before = ReadBytes(out);
    // Makes the last step fail, the one that moves the finished drawing onto the chosen path. The
    // old bytes can survive only if the new drawing was first written somewhere else.
    SetSaveJobMoveFile([](const std::wstring&, const std::wstring&) { return false; });
    EXPECT_EQ(m_view->WriteLayoutAsModel(out.wstring()), -1);
    EXPECT_EQ(ReadBytes(out), before);
    std::vector<fs::path> drawings;
    for (const fs::path& name : FilesIn(m_dir)) {
        if (name.extension() == ".dwg") {
            drawings.push_back(name);
        }
    }
    EXPECT_EQ(drawings, std::vector<fs::path>{"plan_A1.dwg"}) << "no partial file behind";
    // Null puts the normal move back. The same view then exports successfully, so a failed attempt
    // leaves nothing behind that blocks the next one.
    SetSaveJobMoveFile(nullptr);
    EXPECT_EQ(m_view->WriteLayoutAsModel(out.wstring()), 0);
    EXPECT_NE(ReadBytes(out), before);
}

TEST_F(LayoutToModelTest, TheProposedNameIsTheDrawingsNameAndTheCleanedLayoutNameInItsFolder) {
    struct Case {
        const wchar_t* layout;
        bool existing;
        std::wstring proposed;
    };
    // The name is the drawing's stem, an underscore and the layout's name, without an extension. A
    // name already taken gets a number, as in plan_A1(1), and the slash and colon of a/b:c are
    // dropped, which leaves plan_abc.
    const Case cases[] = {
        {L"A1", false, L"plan_A1"},
        {L"A1", true, L"plan_A1(1)"},
        {L"a/b:c", false, L"plan_abc"},
    };
    for (const Case& c : cases) {
        const fs::path folder = m_dir / "drawings";
        // The cases share one folder, so it is emptied first; plan_A1.dwg must be there in the
        // second case only.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.existing) {
            std::ofstream(folder / "plan_A1.dwg") << "x";
        }
        ShowLayout(Plan(c.layout), folder / "plan.dxf", c.layout);
        // The cancel is queued before the call that opens the dialog. The request is recorded all
        // the same, so name, folder and title can be checked without exporting anything.
        np::win::TFileDialogAnswer cancel;
        cancel.ok = false;
        np::win::PushScriptedFileDialogAnswer(cancel);
        m_view->LayoutToModel();
        const auto asked = np::win::TakeAnsweredFileDialogRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fileName, c.proposed);
        // Asks the file system whether both paths lead to the same folder, so a different spelling
        // of the path does not matter.
        EXPECT_TRUE(fs::equivalent(fs::path(asked[0].initialFolder), folder)) << asked[0].initialFolder;
        EXPECT_EQ(asked[0].title, L"选择图纸保存位置");
        m_view->CloseDrawing();
    }
}

TEST_F(LayoutToModelTest, TheUserIsToldWhatCameOfIt) {
    // The model tab is no layout.
    MakeView();
    // No layout is chosen after the drawing is shown, so the model tab is current and the command
    // must stop with a message box.
    ShowWithEditor(Plan(), (m_dir / "plan.dxf").wstring());
    bool ran = false;
    WatchNextBox(&ran);
    m_view->LayoutToModel();
    EXPECT_TRUE(ran) << LogText();
    EXPECT_EQ(m_boxTitle, L"当前选中的不是布局标签");
    m_view->CloseDrawing();

    // Written: the export box of a drawing.
    ShowLayout(Plan(), m_dir / "plan.dxf");
    // This time the dialog is answered with a folder and a file name, so the command goes through
    // to the written file.
    np::win::TFileDialogAnswer chosen;
    chosen.ok = true;
    chosen.folder = m_dir.wstring();
    chosen.names = {L"plan_A1.dwg"};
    np::win::PushScriptedFileDialogAnswer(chosen);
    m_view->LayoutToModel();
    // Exactly one export box over the whole test, which also shows that the refused attempt on the
    // model tab opened none.
    ASSERT_EQ(m_windows.exportBoxes.size(), 1u);
    EXPECT_EQ(m_windows.exportBoxes[0].kind, 3);
    EXPECT_EQ(m_windows.exportBoxes[0].title, L"布局转模型");
    EXPECT_EQ(m_windows.exportBoxes[0].hint, L"布局转模型成功！");
    EXPECT_TRUE(fs::exists(m_dir / "plan_A1.dwg"));
}

}  // namespace
}  // namespace np::view::testing
