/*
 * Drives the document tool bar and its frame window through simulated clicks, menu picks and keys,
 * then checks what comes out. DocToolBarTest replaces the bar's command sink with a recorder, so
 * its tests see the commands without carrying them out. DocRoutingTest builds on it with a drawing
 * opened from disk and mostly calls the frame directly, checking the editor's tool, the layer
 * table, the status bar and the buttons. Control events may post window messages, so the tests
 * pump the queue before they read results. Some hooks and lists are process-wide and are reset in
 * set-up or tear-down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/ProjectCmdLine.h"
#include "app/UsageEvents.h"
#include "app/windows/OperateHintBox.h"
#include "controls/CstmComboBoxList.h"
#include "controls/LayerComboBox.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/tests/TiledDrawing.h"
#include "measure/MeasureClasses.h"
#include "platform/core/Path.h"
#include "ui/controls/XEdit.h"
#include "ui/core/DpiScale.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/docframe/DocMainMenu.h"
#include "viewer/docframe/SelectBackgroundClrWnd.h"
#include "viewer/mainframe/ConverterLauncher.h"
#include "viewer/mainframe/EntityOperationClasses.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

// One command as the recorder saw it. Of the object id only its nullness is kept, so a test can
// tell that no object was passed but not which one was.
struct TSent {
    DocToolCmdType command;
    std::uint64_t param;
    bool nullId;
};

// Base fixture: shows the main window, finds its tool bar and records what the bar sends in
// m_sent. While the recorder is installed, a click changes no drawing; tests that need the real
// routing call the frame or put its binding back.
class DocToolBarTest : public ViewerTest {
protected:
    // The base set-up runs first because the window is built on it. If the bar is missing, the
    // ASSERT leaves before Record, which would dereference the null pointer.
    void SetUp() override {
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        m_bar = m_frame->GetDocFrame()->GetToolBar();
        ASSERT_NE(m_bar, nullptr);
        Record();
    }
    void TearDown() override {
        // The colour dialog hook is static and outlives the bar. Tests install lambdas that hold
        // references to their own locals, so it has to be cleared before another test could call
        // it.
        CDocToolBar::SetColorDialogForTest(nullptr);
        ViewerTest::TearDown();
    }
    // Installs the recorder as the bar's command sink. The lambda holds this and appends to
    // m_sent, so a test that wants one action's commands clears m_sent just before that action.
    void Record() {
        m_bar->SetCommandSink([this](DocToolCmdType command, std::uint64_t param, OdDbObjectId id) {
            m_sent.push_back({command, param, id.isNull()});
        });
    }
    // Sends a plain click on the named button straight to the bar's event handler, with no mouse
    // message. An ASSERT in here only leaves this helper; the test goes on, which is why callers
    // go on to check the size of m_sent.
    void Click(const wchar_t* name) {
        CXButton* button = m_bar->FindButton(name);
        // The iterator constructor narrows each wchar_t to a char, which keeps the text intact
        // because the button names are plain ASCII.
        ASSERT_NE(button, nullptr) << "no button " << std::string(name, name + wcslen(name));
        m_bar->OnButtonEvent(kButtonClick, button, 0);
    }
    // Names of the pushed buttons in the order the bar returns them. Tests compare the whole
    // vector, so that order is part of what they pin down. Each button must also have the pushed
    // state itself, so the bar's list and the buttons cannot drift apart.
    std::vector<std::wstring> Pushed() const {
        std::vector<std::wstring> names;
        for (CXButton* b : m_bar->GetPushedButtons()) {
            EXPECT_EQ(b->State, kStatePushed);
            names.push_back(b->GetName());
        }
        return names;
    }
    // Picks an entry of a menu as the user's click does (the menu fires its chosen event).
    void Choose(DocToolMenu menu, int entry) {
        // Entries are numbered from 1: the item data is matched against entry, so the first entry
        // of DocToolMenuEntries, index 0, is picked with 1. The menu is looked up here, so callers
        // show it first.
        CXMenuEx* m = m_bar->GetMenu(menu);
        ASSERT_NE(m, nullptr);
        CXMenuItem2* found = nullptr;
        CXDockPanel* items = m->GetItemsPanel();
        for (int i = 0; i < items->GetChildCount(); ++i) {
            // The cast skips children of the panel that are no menu items; they have no data to
            // compare.
            auto* item = dynamic_cast<CXMenuItem2*>(items->GetChild(i));
            if (item && item->GetData() == entry) {
                found = item;
            }
        }
        ASSERT_NE(found, nullptr);
        m->ChooseItem(found);
        // Lets posted messages run, so that the command has reached m_sent before the caller
        // looks.
        td::PumpUntilIdle();
    }

    // Raw pointers that this fixture does not delete. They are set in SetUp and used only while
    // the window shown there exists.
    CPVMainFrame* m_frame = nullptr;
    CDocToolBar* m_bar = nullptr;
    std::vector<TSent> m_sent;
};

// Every bound name with a fixed command, as the catalogue of rows lists it.
struct TBound {
    const wchar_t* name;
    DocToolCmdType command;
    // Tells apart buttons that share a command: dtc_frame_output goes out with 1, 2 or 3 depending
    // on the button.
    std::uint64_t param;
};

// The parameter can't be worked out from a button's name: btnFTViewRectDiscern and btnTlTVRDiscern
// send 1, while btnCTViewRectDiscern sends 2 like btnCTToPdf. Several names may share one command,
// as the nine pan buttons do, one per row. A button whose command depends on a chosen mode is
// listed with the command it sends before any choice.
const TBound kBound[] = {
    {L"btnFTPanView", dtc_pan, 0},
    {L"btnMTPanView", dtc_pan, 0},
    {L"btnDTPanView", dtc_pan, 0},
    {L"btnLTPanView", dtc_pan, 0},
    {L"btnETPanView", dtc_pan, 0},
    {L"btnTTPanView", dtc_pan, 0},
    {L"btnCTPanView", dtc_pan, 0},
    {L"btnTlTPanView", dtc_pan, 0},
    {L"btnHTPanView", dtc_pan, 0},
    {L"btnFTScaleView", dtc_zoom_all, 0},
    {L"btnHTScaleView", dtc_zoom_all, 0},
    {L"btnFTAutoMeasure", dtc_auto_measure, 0},
    {L"btnFTMeasureCount", dtc_measure_statistics, 0},
    {L"btnFTMLength", dtc_measure_length, 0},
    {L"btnFTMPerimeter", dtc_measure_perimeter, 0},
    {L"btnFTMArea", dtc_measure_area, 0},
    {L"btnFTLeader", dtc_annot_leader, 0},
    {L"btnFTCloudLine", dtc_annot_cloud_line, 0},
    {L"btnFTText", dtc_draw_text, 0},
    {L"btnFTLine", dtc_draw_line, 0},
    {L"btnFTPolyline", dtc_draw_polyline, 0},
    {L"btnFTCircle", dtc_draw_circle_radius, 0},
    {L"btnFTRect", dtc_draw_rect, 0},
    {L"btnFTDelete", dtc_delete, 0},
    {L"btnFTModify", dtc_modify, 0},
    {L"btnFTCadCmp", dtc_compare, 0},
    {L"btnFTCadSplit", dtc_split_drawing, 0},
    {L"btnExtractText", dtc_extract_text_all, 0},
    {L"btnFTToPdf", dtc_frame_output, 2},
    {L"btnFTToT3", dtc_convert_to_t3, 0},
    {L"btnFTToImage", dtc_frame_output, 3},
    {L"btnFTViewRectDiscern", dtc_frame_output, 1},
    {L"btnFTRotateView", dtc_rotate_custom, 0},
    {L"btnCadLayer", dtc_layer_manager, 0},
    {L"btnMTAutoMeasure", dtc_auto_measure, 0},
    {L"btnMTMeasureCount", dtc_measure_statistics, 0},
    {L"btnMLength", dtc_measure_length, 0},
    {L"btnMPerimeter", dtc_measure_perimeter, 0},
    {L"btnMArea", dtc_measure_area, 0},
    {L"btnMRadius", dtc_measure_radius, 0},
    {L"btnMCircle", dtc_measure_circle, 0},
    {L"btnMArcLength", dtc_measure_arc_length, 0},
    {L"btnMAngle", dtc_measure_angle, 0},
    {L"btnMHatch", dtc_measure_hatch, 0},
    {L"btnMCoordinate", dtc_measure_coordinate, 0},
    {L"btnMPolyline", dtc_measure_polyline, 0},
    {L"btnMTScale", dtc_measure_scale, 0},
    {L"btnMTModify", dtc_annot_modify, 0},
    {L"btnMTDelete", dtc_delete_markup, 0},
    {L"btnMTHideDim", dtc_hide_markups, 0},
    {L"btnDTAutoMeasure", dtc_auto_measure, 0},
    {L"btnDTText", dtc_annot_text, 0},
    {L"btnDTLeader", dtc_annot_leader, 0},
    {L"btnDTMLeader", dtc_annot_mleader, 0},
    {L"btnDTLTLeader", dtc_annot_note_leader, 0},
    {L"btnDTCloudLine", dtc_annot_cloud_line, 0},
    {L"btnDTFeeLine", dtc_annot_free_line, 0},
    {L"btnDTRect", dtc_annot_rect, 0},
    {L"btnDTEllipse", dtc_annot_ellipse, 0},
    {L"btnDTDimSetting", dtc_annot_settings, 0},
    {L"btnDTMove", dtc_annot_move, 0},
    {L"btnDTModify", dtc_annot_modify, 0},
    {L"btnDTDelete", dtc_delete_markup, 0},
    {L"btnDTHideDim", dtc_hide_markups, 0},
    {L"btnLTCadLayer", dtc_layer_manager, 0},
    {L"btnLTSetCurLayer", dtc_set_current_layer, 0},
    {L"btnLTHideSelLayer", dtc_hide_selected_layers, 0},
    {L"btnLTHideOtherLayer", dtc_hide_other_layers, 0},
    {L"btnLTShowLayer", dtc_layer_manager, 0},
    {L"btnLTShowAllLayer", dtc_show_all_layers, 0},
    {L"btnLTLockAllLayer", dtc_lock_all_layers, 0},
    {L"btnLTUnlockAllLayer", dtc_unlock_all_layers, 0},
    {L"btnLTFrozenAllLayer", dtc_freeze_all_layers, 0},
    {L"btnLTUnfrozenAllLayer", dtc_thaw_all_layers, 0},
    {L"btnELine", dtc_draw_line, 0},
    {L"btnEPolyline", dtc_draw_polyline, 0},
    {L"btnESpline", dtc_draw_spline, 0},
    {L"btnEArc", dtc_draw_arc_3pt, 0},
    {L"btnECircle", dtc_draw_circle_radius, 0},
    {L"btnEEllipse", dtc_draw_ellipse, 0},
    {L"btnERect", dtc_draw_rect, 0},
    {L"btnEHatchClr", dtc_draw_hatch, 0},
    {L"btnETText", dtc_draw_text, 0},
    {L"btnEDelete", dtc_delete, 0},
    {L"btnECopy", dtc_copy, 0},
    {L"btnECut", dtc_cut, 0},
    {L"btnEPaste", dtc_paste, 0},
    {L"btnEModify", dtc_modify, 0},
    {L"btnEMove", dtc_move, 0},
    {L"btnESacle", dtc_scale, 0},
    {L"btnERotate", dtc_rotate, 0},
    {L"btnEExplode", dtc_explode, 0},
    {L"btnEMirror", dtc_mirror, 0},
    {L"btnECutOff", dtc_break, 0},
    {L"btnETCadLayer", dtc_layer_manager, 0},
    {L"btnETSetCurLayer", dtc_set_current_layer, 0},
    {L"btnTTSText", dtc_draw_text, 0},
    {L"btnTTMText", dtc_draw_mtext, 0},
    {L"btnTTModifyText", dtc_modify_text, 0},
    {L"btnTTFindText", dtc_find_text, 0},
    {L"btnTTExtractText", dtc_extract_text_all, 0},
    {L"btnTTExtractTable", dtc_extract_table, 0},
    {L"btnTTInsertTable", dtc_insert_table_file, 0},
    {L"btnTTCadLayer", dtc_layer_manager, 0},
    {L"btnTTSetCurLayer", dtc_set_current_layer, 0},
    {L"btnCTViewRectDiscern", dtc_frame_output, 2},
    {L"btnCTToT3", dtc_convert_to_t3, 0},
    {L"btnCTToPdf", dtc_frame_output, 2},
    {L"btnCTToImage", dtc_frame_output, 3},
    {L"btnCPdfToCad", dtc_pdf_to_cad, 0},
    {L"btnCVersion", dtc_convert_version, 0},
    {L"btnCFormat", dtc_convert_format, 0},
    {L"btnCDxfToDwg", dtc_dxf_to_dwg, 0},
    {L"btnTlTVRDiscern", dtc_frame_output, 1},
    {L"btnTlTCadCmp", dtc_compare, 0},
    {L"btnTlCadSplit", dtc_split_drawing, 0},
    {L"btnTlCadInsert", dtc_insert_drawing, 0},
    {L"btnTlFindBlock", dtc_find_block, 0},
    {L"btnTlInsertTable", dtc_insert_table_file, 0},
    {L"btnTlTInsertImage", dtc_insert_image, 0},
    {L"btnTlTXRefMge", dtc_xref_manager, 0},
    {L"btnTlTAddXRef", dtc_attach_xref, 0},
    {L"btnTlPaperToModel", dtc_layout_to_model, 0},
    {L"btnHSetting", dtc_settings, 0},
};

// Clicks each name in the table on a bar that nothing else has touched, so split buttons are still
// in their starting mode. Clearing before each click and asking for exactly one entry catches both
// a dead button and one that sends twice.
TEST_F(DocToolBarTest, EveryBoundNameSendsItsCommandAndParameter) {
    for (const TBound& bound : kBound) {
        m_sent.clear();
        Click(bound.name);
        // An ASSERT and not an EXPECT, since the next lines index m_sent[0].
        ASSERT_EQ(m_sent.size(), 1u) << std::string(bound.name, bound.name + wcslen(bound.name));
        EXPECT_EQ(m_sent[0].command, bound.command)
            << std::string(bound.name, bound.name + wcslen(bound.name));
        EXPECT_EQ(m_sent[0].param, bound.param) << std::string(bound.name, bound.name + wcslen(bound.name));
        // Buttons have no object to pass on; a layer picked in the current layer list is what
        // brings an id.
        EXPECT_TRUE(m_sent[0].nullId);
    }
    // Commands whose work has not landed are shown disabled; a landed one is enabled.
    EXPECT_FALSE(m_bar->FindButton(L"btnDTDimSetting")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnFTToT3")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnTTExtractTable")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnTTFindText")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnCadLayer")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnLTFrozenAllLayer")->OwnEnabled());
    EXPECT_TRUE(m_bar->FindButton(L"btnFTPanView")->OwnEnabled());
    // The frame window has landed: its three entries are enabled.
    EXPECT_TRUE(IsDocToolCommandAvailable(dtc_frame_output));
    // The availability of a command and the enabled state of its buttons are checked separately,
    // because a button could miss the update even when the command is available.
    for (const wchar_t* frame : {L"btnFTViewRectDiscern", L"btnCTViewRectDiscern", L"btnTlTVRDiscern"}) {
        EXPECT_TRUE(m_bar->FindButton(frame)->OwnEnabled()) << std::string(frame, frame + wcslen(frame));
    }
}

// Walks every menu by the same table the bar publishes through DocToolMenuEntries. This checks
// that entry i + 1 of the menu on screen really sends row i of the table; the fixed values after
// the loop guard the table itself.
TEST_F(DocToolBarTest, EveryMenuEntrySendsItsCommandAndParameter) {
    const RECT anchor{10, 10, 40, 38};
    for (int menu = 0; menu < kMenuCount; ++menu) {
        const auto& entries = DocToolMenuEntries(static_cast<DocToolMenu>(menu));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            m_bar->ShowMenu(static_cast<DocToolMenu>(menu), anchor);
            // Cleared after the menu is shown and before the pick, so only what the pick sends is
            // counted.
            m_sent.clear();
            Choose(static_cast<DocToolMenu>(menu), static_cast<int>(i) + 1);
            ASSERT_EQ(m_sent.size(), 1u) << "menu " << menu << " entry " << i + 1;
            EXPECT_EQ(m_sent[0].command, entries[i].command);
            EXPECT_EQ(m_sent[0].param, entries[i].param);
        }
    }
    // The first entries of the PDF and image menus carry the output kind.
    EXPECT_EQ(DocToolMenuEntries(kMenuToPdf)[0].param, 2u);
    EXPECT_EQ(DocToolMenuEntries(kMenuToImage)[0].param, 3u);
    // Index 1 here is the entry picked as 2 in the test of the nine rows.
    EXPECT_EQ(DocToolMenuEntries(kMenuZoom)[1].command, dtc_zoom_window);
}

// Four events that must send nothing: a right click and a double click on a bound button, a click
// with no sender, and a click from a button the bar does not know. The null sender also shows that
// the handler copes without a button.
TEST_F(DocToolBarTest, ClicksWithAnotherEventIdOrFromUnboundElementsDoNothing) {
    CXButton* pan = m_bar->FindButton(L"btnFTPanView");
    m_bar->OnButtonEvent(kButtonRightClick, pan, 0);
    m_bar->OnButtonEvent(kButtonDoubleClick, pan, 0);
    m_bar->OnButtonEvent(kButtonClick, nullptr, 0);
    XPtr<CXButton> stranger(new CXButton());
    m_bar->OnButtonEvent(kButtonClick, stranger.p, 0);
    EXPECT_TRUE(m_sent.empty());
}

// The data of a split button is its mode. Here it is set to a value the menu would not give, or to
// one where two similar buttons differ, and the click must fall back or stay silent as the table
// says. With 3, btnExtractText sends dtc_extract_table while btnTTExtractText sends nothing.
TEST_F(DocToolBarTest, SplitButtonsOutsideTheirModesSendTheFamilyDefault) {
    struct {
        const wchar_t* name;
        int data;
        bool sends;
        // Filler where sends is false; it is compared only when a command is expected.
        DocToolCmdType command;
    } cases[] = {
        {L"btnFTLine", 7, true, dtc_draw_line},          {L"btnTTExtractText", 3, false, dtc_zoom_all},
        {L"btnExtractText", 3, true, dtc_extract_table}, {L"btnFTRotateView", 9, true, dtc_rotate_custom},
        {L"btnFTScaleView", 0, true, dtc_zoom_all},
    };
    for (const auto& c : cases) {
        m_sent.clear();
        // Sets the mode directly on the one button, without the menu, so the other buttons of its
        // family keep theirs.
        m_bar->FindButton(c.name)->SetData(c.data);
        Click(c.name);
        ASSERT_EQ(m_sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(m_sent[0].command, c.command);
        }
    }
}

// A choice belongs to the whole family of buttons, not to the row it was made in. The menu is
// opened once, and afterwards the main button and the arrow of all nine rows must carry it.
TEST_F(DocToolBarTest, ZoomWindowChosenFromAnyRowChangesAllNineRows) {
    m_bar->ShowMenu(kMenuZoom, RECT{0, 0, 50, 28});
    Choose(kMenuZoom, 2);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].command, dtc_zoom_window);
    // The row prefixes build the names: TlT gives btnTlTScaleView for the main button and
    // btnTlTSVMenu for its arrow.
    for (const wchar_t* p : {L"FT", L"MT", L"DT", L"LT", L"ET", L"TT", L"CT", L"TlT", L"HT"}) {
        const std::wstring main = std::wstring(L"btn") + p + L"ScaleView";
        const std::wstring arrow = std::wstring(L"btn") + p + L"SVMenu";
        // The main button's data is the 1-based number of the chosen entry, here 2, and the
        // arrow's text changes to that entry's label.
        EXPECT_EQ(m_bar->FindButton(main.c_str())->GetData(), 2);
        EXPECT_EQ(m_bar->FindButton(arrow.c_str())->StateText(0), L"窗口");
    }
    m_sent.clear();
    // The main button now repeats the chosen mode: the help row's button, which sends dtc_zoom_all
    // at the start, sends the zoom window.
    Click(L"btnHTScaleView");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].command, dtc_zoom_window);
    // A line chosen from the edit row's menu changes the home row's line button too.
    m_bar->ShowMenu(kMenuLine, RECT{0, 0, 50, 28});
    Choose(kMenuLine, 4);
    EXPECT_EQ(m_bar->FindButton(L"btnFTLine")->GetData(), 4);
    // The rotation menu's last entry changes no mode.
    m_bar->ShowMenu(kMenuRotate, RECT{0, 0, 50, 28});
    Choose(kMenuRotate, 4);
    // No rotation was chosen earlier in this test, so 3 is the mode the button started with. Entry
    // 4 still sends a command like every other entry, but the button must not take it over.
    EXPECT_EQ(m_bar->FindButton(L"btnFTRotateView")->GetData(), 3);
}

// SetViewState takes the id of the running tool and pushes the buttons that start it. A new tool
// state replaces the earlier pushes, and some states, such as 66 and 67, act on other buttons and
// leave the pushes alone.
TEST_F(DocToolBarTest, ViewStatesPushTheRunningToolsButtons) {
    m_bar->SetViewState(2);
    // The nine main buttons come first and then the nine arrows, 18 names in all. Two loops are
    // needed because the comparison includes the order.
    std::vector<std::wstring> expected;
    for (const wchar_t* p : {L"FT", L"MT", L"DT", L"LT", L"ET", L"TT", L"CT", L"TlT", L"HT"}) {
        expected.push_back(std::wstring(L"btn") + p + L"ScaleView");
    }
    for (const wchar_t* p : {L"FT", L"MT", L"DT", L"LT", L"ET", L"TT", L"CT", L"TlT", L"HT"}) {
        expected.push_back(std::wstring(L"btn") + p + L"SVMenu");
    }
    EXPECT_EQ(Pushed(), expected);
    // The state also sets the mode: with the zoom window running, the main buttons offer entry 2
    // from then on.
    EXPECT_EQ(m_bar->FindButton(L"btnLTScaleView")->GetData(), 2);

    // Another tool's state comes first, so finding exactly two names for 11 proves that a new
    // state replaces the old pushes and does not add to them.
    m_bar->SetViewState(3);
    m_bar->SetViewState(11);
    EXPECT_EQ(Pushed(), (std::vector<std::wstring>{L"btnMArea", L"btnFTMArea"}));
    // Both the previous tool's button and those of the first state in this test must be back to
    // normal.
    EXPECT_EQ(m_bar->FindButton(L"btnMLength")->State, kStateNormal);
    EXPECT_EQ(m_bar->FindButton(L"btnFTScaleView")->State, kStateNormal);

    m_bar->SetViewState(44);
    EXPECT_EQ(Pushed(), (std::vector<std::wstring>{L"btnETText", L"btnFTText", L"btnTTSText"}));
    // State 44 belongs to single text only; the neighbouring button of the same family must stay
    // up.
    EXPECT_NE(m_bar->FindButton(L"btnTTMText")->State, kStatePushed);

    // 66 swaps the markup buttons and keeps the pushed ones.
    m_bar->SetViewState(66);
    // These are still the three text buttons pushed by state 44.
    EXPECT_EQ(Pushed().size(), 3u);
    // The hide and show buttons are a pair of which one is visible. One button of the pair is
    // looked at in each of the two rows, so a swap done in one row only would fail.
    EXPECT_FALSE(m_bar->FindButton(L"btnMTHideDim")->OwnVisible());
    EXPECT_TRUE(m_bar->FindButton(L"btnDTShowDim")->OwnVisible());
    m_bar->SetViewState(67);
    EXPECT_TRUE(m_bar->FindButton(L"btnDTHideDim")->OwnVisible());
    EXPECT_FALSE(m_bar->FindButton(L"btnMTShowDim")->OwnVisible());

    // Values that belong to no button must leave nothing pushed. Each follows another state, so
    // the empty list has to come from the bar letting go of that state.
    for (int none : {0, 14, 68, 9999}) {
        m_bar->SetViewState(19);
        m_bar->SetViewState(none);
        EXPECT_TRUE(Pushed().empty()) << none;
    }
}

// The bar asks the query sink for the colour in use and turns it into a kind to preselect. Four
// colours match the presets 1 to 4, and any other, here 0x123456, gives 0 for no preset. It comes
// straight after a match, so a kind left over from the click before would be noticed.
TEST_F(DocToolBarTest, TheBackgroundChooserPreselectsTheCurrentColour) {
    std::uint64_t current = 0;
    // Queries have their own sink, apart from the commands, and answer through the reference. That
    // is why opening the chooser leaves m_sent empty.
    m_bar->SetQuerySink([&](DocToolCmdType, std::uint64_t& result) { result = current; });
    for (auto [colour, kind] : {std::pair<std::uint64_t, int>{0x302821, 2},
                                {0x123456, 0},
                                {0xFFFFFF, 4},
                                {0x000000, 1},
                                {0x484033, 3}}) {
        current = colour;
        Click(L"btnFTBackgound");
        EXPECT_EQ(m_bar->GetLastPreselectedBackground(), kind);
    }
    EXPECT_TRUE(m_sent.empty());
    // The way back from kind to colour: kind 2 must send the same 0x302821 that was recognised as
    // 2 above.
    m_bar->ApplyBackgroundClr(2);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].command, dtc_background_color);
    EXPECT_EQ(m_sent[0].param, 0x302821u);
}

// Goes through the popup itself. Picking the kind that is already current closes the matter
// without a command, while another kind is sent as its colour.
TEST_F(DocToolBarTest, TheBackgroundPopupShowsTheCurrentKindAndReportsOthers) {
    std::uint64_t current = 0x302821;
    m_bar->SetQuerySink([&](DocToolCmdType, std::uint64_t& result) { result = current; });
    Click(L"btnFTBackgound");
    // The pointer is fetched again after every click on the button, since each click makes a new
    // popup and the earlier one must not be used any more.
    CSelectBackgroundClrWnd* popup = m_bar->GetBackgroundPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetButton(2), nullptr);
    EXPECT_EQ(popup->GetButton(2)->State, kStatePushed);
    popup->OnControlEvent(kButtonClick, popup->GetButton(2), 0);
    td::PumpUntilIdle();
    EXPECT_TRUE(m_sent.empty());
    // Every click makes a new popup showing the current kind.
    Click(L"btnFTBackgound");
    popup = m_bar->GetBackgroundPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetButton(2)->State, kStatePushed);
    popup->OnControlEvent(kButtonClick, popup->GetButton(3), 0);
    td::PumpUntilIdle();
    ASSERT_EQ(m_sent.size(), 1u);
    // Kind 3 arrives as its colour. The query sink still answers 0x302821, because it reads the
    // local variable and nobody carries the command out.
    EXPECT_EQ(m_sent[0].param, 0x484033u);
    // More colours is reported every time; a cancelled dialog sends nothing.
    int asked = 0;
    // Takes the place of the system's colour dialog, which would block the test waiting for a
    // user. Returning false means the user cancelled.
    CDocToolBar::SetColorDialogForTest([&](HWND, POINT, COLORREF&) {
        ++asked;
        return false;
    });
    // Two rounds, because the rule that an unchanged kind is not reported must not apply to this
    // entry: the dialog has to open the second time as well.
    for (int i = 0; i < 2; ++i) {
        Click(L"btnFTBackgound");
        popup = m_bar->GetBackgroundPopup();
        popup->OnControlEvent(kButtonClick, popup->GetButton(5), 0);
        td::PumpUntilIdle();
    }
    EXPECT_EQ(asked, 2);
    // The one entry is still the earlier pick of kind 3; the two cancelled dialogs added none.
    EXPECT_EQ(m_sent.size(), 1u);
}

// Checks where the dialog is placed and what becomes of its colour, at two scales. The hook notes
// the position it was given and answers with whatever confirm holds at that moment, so one lambda
// serves both the cancelled and the confirmed call.
TEST_F(DocToolBarTest, TheColourDialogOpensUnderTheButtonAndACancelSendsNothing) {
    for (int percent : {100, 150}) {
        SetScale(percent);
        POINT at{};
        bool confirm = false;
        CDocToolBar::SetColorDialogForTest([&](HWND, POINT topLeft, COLORREF& colour) {
            at = topLeft;
            // Written even when the answer is a cancel, so the bar must go by the return value and
            // not by a changed colour. The top byte is there to be dropped: 0xAB123456 has to be
            // sent as 0x123456.
            colour = 0xAB123456;
            return confirm;
        });
        CXButton* button = m_bar->FindButton(L"btnFTBackgound");
        // The button's rectangle is relative to its host window, while the dialog is placed on the
        // screen, so the lower left corner has to be converted before the two are compared.
        RECT r = button->GetHostRect();
        POINT p{r.left, r.bottom};
        ClientToScreen(button->GetHwnd(), &p);
        m_sent.clear();
        m_bar->ApplyBackgroundClr(kBkgClrMore);
        // The offset is 2 to the left and 4 down at 100 percent and grows with the scale: 2 * 1.5
        // = 3 and 4 * 1.5 = 6 at 150.
        const int dx = percent == 100 ? 2 : 3, dy = percent == 100 ? 4 : 6;
        EXPECT_EQ(at.x, p.x - dx);
        EXPECT_EQ(at.y, p.y + dy);
        EXPECT_TRUE(m_sent.empty());
        confirm = true;
        m_bar->ApplyBackgroundClr(kBkgClrMore);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].param, 0x123456u);
    }
}

// In the text row each mode has its own button. A click there also sets the mode of the family's
// split buttons in other rows: btnTTMText leaves 2 on the text buttons of the home and edit rows.
TEST_F(DocToolBarTest, ModeButtonsOfTheTextRowSetTheirFamilyFirst) {
    Click(L"btnTTMText");
    EXPECT_EQ(m_bar->FindButton(L"btnFTText")->GetData(), 2);
    EXPECT_EQ(m_bar->FindButton(L"btnETText")->GetData(), 2);
    Click(L"btnTTModifyText");
    EXPECT_EQ(m_bar->FindButton(L"btnEModify")->GetData(), 2);
    m_sent.clear();
    // Clicking the split button in yet another row proves the mode is used and not only stored:
    // the same button sends dtc_modify while its family is in the starting mode.
    Click(L"btnFTModify");
    EXPECT_EQ(m_sent[0].command, dtc_modify_text);
}

// A hidden button must take no room. The panel's width has to equal the margins and widths of the
// five visible buttons; a hidden one that was still counted would make it wider.
TEST_F(DocToolBarTest, TheHelpRowLeavesOutItsHiddenButtons) {
    // Rows are numbered from 0 in the order FT, MT, DT, LT, ET, TT, CT, TlT, HT, so the help row
    // is 8.
    CXFrame* help = m_bar->GetRowPanel(8);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(m_bar->FindButton(L"btnHService")->OwnVisible());
    EXPECT_FALSE(m_bar->FindButton(L"btnHUpdate")->OwnVisible());
    int visible = 0;
    for (const wchar_t* name :
         {L"btnHTScaleView", L"btnHTSVMenu", L"btnHTPanView", L"btnHFeedback", L"btnHSetting"}) {
        CXButton* b = m_bar->FindButton(name);
        visible += b->GetMargin().left + b->GetWidth() + b->GetMargin().right;
    }
    EXPECT_EQ(help->GetWidth(), visible);
}

// What the usage-event reporter was asked to queue, from every reporter the program made.
std::vector<std::wstring>& QueuedActions() {
    // A function-local static, because the factory makes a new reporter on every request and the
    // test has no hold on them. It lasts for the whole process, so SetUp empties it.
    static std::vector<std::wstring> actions;
    return actions;
}

// Keeps the action name alone, drops the status and the text, and reports success every time, so
// the program goes on as if the event had been accepted. Both ways of reporting end in the same
// list, in call order.
class CRecordingReporter : public IUsageEventReporter {
public:
    bool QueueEvent(const std::wstring& action, const std::wstring&, const std::wstring&) override {
        QueuedActions().push_back(action);
        return true;
    }
    bool SendEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        return QueueEvent(action, status, text);
    }
};

// The frame's routing on a real drawing, with the program's own tool classes as start-up registers them.
class DocRoutingTest : public DocToolBarTest {
protected:
    // Everything is registered before the base class shows the main window, so the tool classes,
    // the editor factory and the reporter are in place when the window or a later document asks
    // for them.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEntityOperationClasses();
        RegisterMeasureClasses();
        InstallCadEditorFactory();
        SetUsageEventReporterFactory([] { return std::make_unique<CRecordingReporter>(); });
        QueuedActions().clear();
        DocToolBarTest::SetUp();
    }
    // The window goes first, while the tool classes it may still use are registered. The classes
    // then follow in the reverse order of their registration.
    void TearDown() override {
        DocToolBarTest::TearDown();
        SetUsageEventReporterFactory({});
        UnregisterMeasureClasses();
        UnregisterEntityOperationClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Opens a private copy of a sample, so a test may change the drawing freely. An ASSERT leaves
    // only this helper, so after a failure the pointers set later are still null.
    void Open() {
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        // Tests read the active tool and view from the CAD editor, which the factory installed in
        // SetUp supplies; any other kind of editor fails here and not later at some odd place.
        m_editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
        ASSERT_NE(m_editor, nullptr);
        m_docs = m_frame->GetDocFrame();
    }
    // All null until Open. A test that loads a drawing of its own, as the one with the single
    // layer does, has to fill in those it uses.
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    CCadEditor* m_editor = nullptr;
    CMDIDocFrame* m_docs = nullptr;
};

// Zoom in is a command of one step, but a running zoom window tool would stay in its way. The
// command has to end tool 2 and still do its own work in the same call.
TEST_F(DocRoutingTest, ZoomInDuringTheZoomWindowToolEndsItAndZoomsByTwo) {
    Open();
    m_docs->OnDocToolCmd(dtc_zoom_window, 0, {});
    ASSERT_EQ(m_editor->GetActiveToolId(), 2);
    const double before = m_editor->GetActiveView()->fieldHeight();
    m_docs->OnDocToolCmd(dtc_zoom_in, 0, {});
    EXPECT_NE(m_editor->GetActiveToolId(), 2);
    // Zooming in by two halves the height of the field of view. The tolerance is a share of the
    // start height, so it suits drawings of any size.
    EXPECT_NEAR(m_editor->GetActiveView()->fieldHeight(), before / 2, before * 1e-9);
}

// The command is a switch: the first call starts tool 102, the second ends it and brings back pan,
// tool 1. The usage event is queued on both calls, not only on the start, and its name is compared
// letter for letter.
TEST_F(DocRoutingTest, MeasureCommandsQueueTheirUsageEventEachTimeAndTheSecondEndsTheTool) {
    Open();
    m_docs->OnDocToolCmd(dtc_measure_length, 0, {});
    EXPECT_EQ(m_editor->GetActiveToolId(), 102);
    m_docs->OnDocToolCmd(dtc_measure_length, 0, {});
    EXPECT_EQ(m_editor->GetActiveToolId(), 1) << "pan is back";
    EXPECT_EQ(QueuedActions(), (std::vector<std::wstring>{L"measure_lenght", L"measure_lenght"}));
}

TEST_F(DocRoutingTest, AnUnchangedBackgroundColourWritesNothing) {
    Open();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // The colour in use is read from the status bar, not assumed, so the first command is certain
    // to ask for no change.
    const unsigned current = m_docs->GetStatusBar()->GetStatus()->backgroundColor;
    config->bkgclr = 0x010203;  // a value the frame would overwrite if it wrote
    m_docs->OnDocToolCmd(dtc_background_color, current, {});
    // The marker survived, so nothing was stored. The next command brings a different colour and
    // must reach both the configuration and the status.
    EXPECT_EQ(config->bkgclr, 0x010203);
    m_docs->OnDocToolCmd(dtc_background_color, 0x302821, {});
    EXPECT_EQ(config->bkgclr, 0x302821);
    EXPECT_EQ(m_docs->GetStatusBar()->GetStatus()->backgroundColor, 0x302821u);
}

// With a document active a notice concerns that one. Here none is active, so the frame has no
// single target and must update its own status bar and both open documents.
TEST_F(DocRoutingTest, LineweightNoticeWithoutAnActiveDocumentReachesEveryDocument) {
    Open();
    CCadDoc* second = OpenAndWait(CopyOfSample("plan2.dwg").wstring());
    ASSERT_NE(second, nullptr);
    m_docs->DeactivateActive();
    // Makes sure the case under test really exists: with a document still active the loop below
    // would check something else.
    ASSERT_EQ(m_docs->GetActiveDocument(), nullptr);
    m_docs->OnDocViewState(kDocViewEnableLineweight);
    EXPECT_EQ(m_docs->GetStatusBar()->GetStatus()->lineweightShown, 1);
    for (CCadDoc* doc : {m_doc, second}) {
        EXPECT_EQ(doc->GetView()->GetDocStatus()->lineweightShown, 1);
    }
}

// One flag per layer, in the order of the layer table. Two results can be compared as whole
// vectors as long as no layer was added or removed between them; where one was, the caller has to
// cut the result first.
std::vector<bool> FrozenStates(OdDbDatabase* db) {
    std::vector<bool> states;
    OdDbSymbolTablePtr table = db->getLayerTableId().safeOpenObject();
    for (auto it = table->newIterator(); !it->done(); it->step()) {
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(it->getRecordId().safeOpenObject().get());
        states.push_back(layer->isFrozen());
    }
    return states;
}

// Freezes every layer but the current one from the selector bar: the states before and after.
std::pair<std::vector<bool>, std::vector<bool>> FreezeAll(CMDIDocFrame* docs, OdDbDatabase* db) {
    std::pair<std::vector<bool>, std::vector<bool>> states;
    states.first = FrozenStates(db);
    // Sent through the frame as the bar would send it, and not set on the layers directly, so that
    // the command leaves the undo step that the callers go on to undo.
    docs->OnDocToolCmd(dtc_freeze_all_layers, 0, {});
    states.second = FrozenStates(db);
    return states;
}

// Undo and redo are compared over the whole layer table. One undo has to bring back every layer,
// so the command must have been recorded as a single step however many layers it froze.
TEST_F(DocRoutingTest, FreezeAllThenUndoAndRedoFromTheSelectorBar) {
    Open();
    OdDbDatabase* db = m_view->GetDatabase().get();
    const auto [before, frozen] = FreezeAll(m_docs, db);
    // Without a visible change the undo check below would pass even if undo did nothing.
    ASSERT_NE(frozen, before);
    // Undo with pan running undoes the one step of the command.
    ASSERT_EQ(m_editor->GetActiveToolId(), 1);
    m_docs->OnDocMenuCmd(DocMenuUndo);
    EXPECT_EQ(FrozenStates(db), before);
    m_docs->OnDocMenuCmd(DocMenuRedo);
    EXPECT_EQ(FrozenStates(db), frozen);
}

// With only layer "0", the current one, there is nothing to freeze: the command has done what it
// says, and says so.
TEST_F(DocRoutingTest, FreezeAllOnADrawingWithOnlyLayerZeroGivesTheSuccessText) {
    const std::filesystem::path lone = m_dir / "lone.dwg";
    {
        // The block releases the database before the program opens the file it has just written.
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(lone.string()), OdDb::kDwg, OdDb::vAC32), eOk);
    }
    m_doc = OpenAndWait(lone.wstring());
    ASSERT_NE(m_doc, nullptr);
    m_view = m_doc->GetView();
    std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
    ASSERT_TRUE(m_view->GetLayerCacheMge());
    m_view->GetLayerCacheMge()->GetLayerList(layers);
    ASSERT_EQ(layers.size(), 1u);
    // A box left from opening the drawing is closed first, so the one found after the command can
    // only come from that command.
    COperateHintBox::CloseCurrent();
    m_docs = m_frame->GetDocFrame();
    m_docs->OnDocToolCmd(dtc_freeze_all_layers, 0, {});
    ASSERT_NE(COperateHintBox::Current(), nullptr);
    EXPECT_EQ(COperateHintBox::Current()->Text, L"除当前图层外所有图层均已冻结");
    // The only layer is the current one and has to stay thawed, although the text reports success.
    EXPECT_EQ(FrozenStates(m_view->GetDatabase().get()), std::vector<bool>{false});
}

// Undo means two things while a tool runs. With a tool from the drawing range it only ends the
// tool, so a user leaving a half-made measurement does not lose the last edit; with other tools it
// ends the tool and takes the step back as well.
TEST_F(DocRoutingTest, UndoDuringAToolOfTheDrawingRangeOnlyEndsIt) {
    Open();
    OdDbDatabase* db = m_view->GetDatabase().get();
    const auto [before, frozen] = FreezeAll(m_docs, db);
    // The length tool (102) is one of the drawing's tools: undo only ends it.
    m_docs->OnDocToolCmd(dtc_measure_length, 0, {});
    ASSERT_EQ(m_editor->GetActiveToolId(), 102);
    m_docs->OnDocMenuCmd(DocMenuUndo);
    EXPECT_EQ(m_editor->GetActiveToolId(), 1);
    // The tool's measure window made the default measure category, a layer after the drawing's own.
    auto own = [&db, n = before.size()] {
        std::vector<bool> states = FrozenStates(db);
        // Cuts off layers added after the snapshot. With 5 layers before and 6 now, the first 5
        // are kept and can be compared. The min keeps a shorter table short; a plain resize would
        // pad it with false and could hide a lost layer.
        states.resize(std::min(states.size(), n));
        return states;
    };
    // The freeze is still there, so the first undo was used up by ending the tool.
    EXPECT_EQ(own(), frozen);
    m_docs->OnDocToolCmd(dtc_zoom_window, 0, {});
    ASSERT_EQ(m_editor->GetActiveToolId(), 2);
    // The zoom window (2) is outside the drawing tools: undo cancels it and undoes.
    m_docs->OnDocMenuCmd(DocMenuUndo);
    // This undo took back the freeze itself, which shows that the first one left the step on the
    // stack.
    EXPECT_EQ(own(), before);
}

// Ctrl+Z and Ctrl+Y typed in the drawing reach the main window (the view passes them on) and undo and
// redo as the selector bar's buttons do.
TEST_F(DocRoutingTest, CtrlZAndCtrlYTypedInTheDrawingUndoAndRedo) {
    Open();
    OdDbDatabase* db = m_view->GetDatabase().get();
    const auto [before, frozen] = FreezeAll(m_docs, db);
    ASSERT_NE(frozen, before);
    ::SetFocus(m_view->GetHwnd());
    // Typed keys go to the window with the focus; without it the checks below would fail for a
    // reason that has nothing to do with the shortcuts.
    ASSERT_EQ(::GetFocus(), m_view->GetHwnd());
    td::Key('Z', {VK_CONTROL});
    td::PumpUntilIdle();
    EXPECT_EQ(FrozenStates(db), before);
    td::Key('Y', {VK_CONTROL});
    td::PumpUntilIdle();
    EXPECT_EQ(FrozenStates(db), frozen);
    // Z and Y alone are no shortcuts.
    td::Key('Z');
    td::PumpUntilIdle();
    // After the redo there is a step to undo again, so a plain Z that acted as undo would show up
    // here as the thawed states.
    EXPECT_EQ(FrozenStates(db), frozen);
}

// Ctrl+Tab typed in the drawing shows the next drawing's tab, Ctrl+Shift+Tab the one before, round
// the ends.
TEST_F(DocRoutingTest, CtrlTabGoesThroughTheOpenDrawingsInTabOrder) {
    Open();
    CCadDoc* second = OpenAndWait(CopyOfSample("second.dwg").wstring());
    ASSERT_NE(second, nullptr);
    const std::vector<CCadDoc*> order = m_docs->GetDocumentsInTabOrder();
    ASSERT_EQ(order.size(), 2u);
    ASSERT_EQ(m_docs->GetActiveDocument(), second);
    // The tab order may put the second drawing at either end, so the other one is found by
    // comparison.
    CCadDoc* first = order[0] == second ? order[1] : order[0];
    // With two drawings the next and the previous are the same one. Starting from second, the four
    // steps show first, second, first and second, so each direction is used twice and has to go
    // round an end on the way.
    const struct {
        bool back;
        CCadDoc* shown;
    } steps[] = {{false, first}, {false, second}, {true, first}, {true, second}};
    // Every step puts the focus back into the drawing now shown, because the one before it has
    // been switched away from and the keys have to come from the active view.
    for (const auto& step : steps) {
        ::SetFocus(m_docs->GetActiveDocument()->GetView()->GetHwnd());
        if (step.back) {
            td::Key(VK_TAB, {VK_CONTROL, VK_SHIFT});
        } else {
            td::Key(VK_TAB, {VK_CONTROL});
        }
        td::PumpUntilIdle();
        EXPECT_EQ(m_docs->GetActiveDocument(), step.shown);
    }
}

// A text field that passes its keys on to the window it lives in (as the dynamic input does) keeps
// Ctrl+Z for its own text: the drawing's last step stays.
TEST_F(DocRoutingTest, CtrlZInAFocusedTextFieldUndoesTheTextNotTheDrawing) {
    Open();
    OdDbDatabase* db = m_view->GetDatabase().get();
    const auto frozen = FreezeAll(m_docs, db).second;
    XPtr<CXEdit> field(new CXEdit());
    // Passing keys on is what makes this case hard: Ctrl+Z could reach the main window as well,
    // and then both the text and the drawing would be undone.
    field->ForwardKeys = TRUE;
    CXFrame* root = m_frame->GetRootFrame();
    ASSERT_EQ(root->AddChild(static_cast<CXFrame*>(field.p)), S_OK);
    // The edit needs a window of its own, as the focus is set on its m_hWnd and typed characters
    // go there.
    ASSERT_NE(field->CreateChildWindow(), nullptr);
    ::SetFocus(field->m_hWnd);
    td::TypeText(L"12");
    td::PumpUntilIdle();
    ASSERT_EQ(field->GetText(), L"12");
    td::Key('Z', {VK_CONTROL});
    td::PumpUntilIdle();
    // A single Ctrl+Z takes away both typed characters, while the layers stay frozen.
    EXPECT_EQ(field->GetText(), L"");
    EXPECT_EQ(FrozenStates(db), frozen);
    // Takes the field out of the window's tree before the local pointer that holds it goes out of
    // scope.
    root->RemoveChild(static_cast<CXFrame*>(field.p));
}

// The hide and show buttons follow the view's answer, not the command that was sent. Hidden
// markups bring up the show button, shown ones the hide button, and a show command that cannot be
// carried out in full leaves the show button in place.
TEST_F(DocRoutingTest, MarkupButtonsFollowWhatTheDrawingHolds) {
    Open();
    auto cache = m_view->GetLayerCacheMge();
    ASSERT_TRUE(cache);
    std::vector<OdDbObjectId> ids;
    cache->GetMeasureLayerIds(ids);
    // One measure layer is erased further down, and at least one other has to remain.
    ASSERT_GE(ids.size(), 2u);
    m_docs->OnDocToolCmd(dtc_hide_markups, 0, {});
    EXPECT_FALSE(m_view->AreMarkupsVisible());
    EXPECT_TRUE(m_bar->FindButton(L"btnMTShowDim")->OwnVisible());
    EXPECT_FALSE(m_bar->FindButton(L"btnDTHideDim")->OwnVisible());
    m_docs->OnDocToolCmd(dtc_show_markups, 0, {});
    EXPECT_TRUE(m_view->AreMarkupsVisible());
    EXPECT_TRUE(m_bar->FindButton(L"btnMTHideDim")->OwnVisible());
    EXPECT_FALSE(m_bar->FindButton(L"btnDTShowDim")->OwnVisible());
    // A measure layer that is gone cannot be shown: the view reports what the drawing holds, so the
    // buttons keep offering to show the markups instead of claiming they are shown.
    {
        // The layer is open for writing only inside this block; it is let go at the closing brace,
        // before the command goes over the layers again.
        OdDbObjectPtr layer = ids.back().openObject(OdDb::kForWrite);
        ASSERT_FALSE(layer.isNull());
        layer->erase();
    }
    m_docs->OnDocToolCmd(dtc_show_markups, 0, {});
    EXPECT_FALSE(m_view->AreMarkupsVisible());
    EXPECT_TRUE(m_bar->FindButton(L"btnMTShowDim")->OwnVisible());
    EXPECT_FALSE(m_bar->FindButton(L"btnMTHideDim")->OwnVisible());
}

// Two ways in which the command leaves the current layer as it is: the layer is current already,
// which gives a notice only, or it is frozen and the user turns down the question about thawing
// it.
TEST_F(DocRoutingTest, MakingTheCurrentLayerCurrentAsksNothingAndADeclinedThawChangesNothing) {
    Open();
    OdDbDatabase* db = m_view->GetDatabase().get();
    auto cache = m_view->GetLayerCacheMge();
    ASSERT_TRUE(cache);
    const OdDbObjectId current = db->getCLAYER();
    m_docs->OnDocToolCmd(dtc_set_current_layer, 0, current);
    ASSERT_NE(COperateHintBox::Current(), nullptr);
    EXPECT_EQ(COperateHintBox::Current()->Text,
              L"图层\u201C" + cache->GetLayerName(current) + L"\u201D已被置为当前图层");
    // A frozen layer: the user declines to thaw it, nothing changes.
    std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
    cache->GetLayerList(layers);
    OdDbObjectId other;
    // Any layer but the current one will do; the loop ends up with the last of them.
    for (const auto& layer : layers) {
        if (layer->id != current) {
            other = layer->id;
        }
    }
    ASSERT_FALSE(other.isNull());
    ASSERT_TRUE(cache->SetLayerFrozen(other, 1));
    // The answer has to be arranged before the command, because the question comes up while the
    // command is running.
    CancelNextBox();
    m_docs->OnDocToolCmd(dtc_set_current_layer, 0, other);
    EXPECT_EQ(db->getCLAYER(), current);
    // Declining must leave the layer frozen too, not just keep it from becoming current.
    EXPECT_EQ(cache->IsLayerFrozen(other), 1);
}

// Clicked as a person would: the face drops a list with a row per layer, and clicking a row makes that
// layer the drawing's current layer and shows it on the face.
TEST_F(DocRoutingTest, TheCurrentLayerListDropsItsRowsAndAClickedRowBecomesCurrent) {
    Open();
    // The frame's own binding of the bar's commands, which the fixture replaced by a recorder.
    m_bar->SetCommandSink([this](DocToolCmdType command, std::uint64_t param, OdDbObjectId id) {
        // From here on the commands do their work and m_sent records none.
        m_docs->OnDocToolCmd(command, param, id);
    });
    // The row has to be the one shown, since the click below is aimed at the list's place in the
    // window.
    m_docs->GetMenuBar()->ShowToolRow(3);
    td::PumpUntilIdle();
    OdDbDatabase* db = m_view->GetDatabase().get();
    CLayerComboBoxTB* list = m_bar->GetLayerList(3);
    ASSERT_NE(list, nullptr);
    ClickFrame(m_frame->m_hWnd, list);
    td::PumpUntilIdle();
    CCstmComboBoxList* drop = list->DropList();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(::IsWindowVisible(drop->m_hWnd));
    // The drop list shows at most 12 rows, however many layers there are.
    const int rows = std::min<int>(int(list->Items().size()), 12);
    ASSERT_GE(rows, 2);
    RECT r{};
    ::GetWindowRect(drop->m_hWnd, &r);
    // Each row is 24 units at the current scale, and the 8 pixels around them are not scaled. At
    // 100 percent 5 layers give 5 * 24 + 8 = 128 and 20 layers stop at 12 * 24 + 8 = 296.
    EXPECT_EQ(r.bottom - r.top, rows * ScaleDpi(24) + 8);
    EXPECT_GE(r.right - r.left, ScaleDpi(232) + 8);
    // The rows are the layer cache's records in its order.
    std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
    m_view->GetLayerCacheMge()->GetLayerList(layers);
    ASSERT_EQ(list->Items().size(), layers.size());
    int pick = -1;
    // Looks only at rows that are in view, so the click needs no scrolling, and skips the current
    // layer, whose choice would change nothing to check.
    for (int i = 0; i < rows; ++i) {
        if (layers[std::size_t(i)]->id != db->getCLAYER()) {
            pick = i;
        }
    }
    ASSERT_GE(pick, 0);
    const std::wstring name = layers[std::size_t(pick)]->name;
    ClickFrame(drop->m_hWnd, drop->Rows()[std::size_t(pick)].p);
    td::PumpUntilIdle();
    // The clicked row and the cache record are matched by index, which is why the sizes were
    // compared first.
    EXPECT_EQ(db->getCLAYER(), layers[std::size_t(pick)]->id);
    EXPECT_EQ(list->FaceText(), name);
}

// The lists stand in their placeholders at every UI scale: a face sized twice over would stick out of
// the bar and show its text and icon below the middle.
class DocToolBarScaleTest : public ViewerTest, public ::testing::WithParamInterface<int> {};

// The scale is set before the window is shown, so the lists are built at that scale and not
// resized to it afterwards. Rows 3, 4 and 5 are the layer, edit and text rows, each with a current
// layer list.
TEST_P(DocToolBarScaleTest, TheCurrentLayerListsFillTheirPlaceholders) {
    SetScale(GetParam());
    CPVMainFrame* frame = ShowMainWindow();
    CDocToolBar* bar = frame->GetDocFrame()->GetToolBar();
    ASSERT_NE(bar, nullptr);
    for (int row : {3, 4, 5}) {
        CLayerComboBoxTB* list = bar->GetLayerList(row);
        ASSERT_NE(list, nullptr) << "row " << row;
        CXFrame* placeholder = list->GetParent();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(list->GetWidth(), placeholder->GetWidth()) << "row " << row;
        EXPECT_EQ(list->GetHeight(), placeholder->GetHeight()) << "row " << row;
    }
}

// A size scaled twice can't be seen at 100 percent, where the factor is 1; 150 is the value that
// shows it.
INSTANTIATE_TEST_SUITE_P(Scales, DocToolBarScaleTest, ::testing::Values(100, 150));

// Refilling a list costs work on every layer event, so it happens only for a change the list
// displays and only in the row on view. The other rows' lists are left as they are.
TEST_F(DocRoutingTest, LayerEventsRebuildTheVisibleCurrentLayerListsOnlyWhenTheyShowTheChange) {
    Open();
    m_docs->GetMenuBar()->ShowToolRow(3);
    auto cache = m_view->GetLayerCacheMge();
    CLayerComboBoxTB* list = m_bar->GetLayerList(3);
    ASSERT_TRUE(cache && list);
    std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
    cache->GetLayerList(layers);
    ASSERT_EQ(list->Items().size(), layers.size());
    const OdDbObjectId added = cache->NewLayer(L"新图层");
    ASSERT_FALSE(added.isNull());
    // Creating the layer was enough; nobody asked the list to refresh.
    EXPECT_EQ(list->Items().size(), layers.size() + 1);
    // Lineweight, linetype and plot changes leave the list alone; a name change rebuilds it.
    list->ClearLayers();
    // The list was emptied by hand, so it serves as a probe: if it is still empty after these
    // changes nothing rebuilt it, and the rename then has to fill it with all layers, the new one
    // included.
    ASSERT_TRUE(cache->SetLayerLineWeight(added, 30));
    ASSERT_TRUE(cache->SetLayerPlottable(added, 0));
    EXPECT_TRUE(list->Items().empty());
    ASSERT_TRUE(cache->SetLayerName(added, L"改名图层"));
    EXPECT_EQ(list->Items().size(), layers.size() + 1);
    // The edit row's list is not visible and stays as it was.
    EXPECT_TRUE(m_bar->GetLayerList(4)->Items().empty());
}

// Two copies of one drawing must not share a name, or the second would overwrite the first while
// something still uses it.
TEST_F(DocRoutingTest, SaveTempCopyWritesANewDwgInTheTemporaryFolderThatReadsBack) {
    Open();
    const std::wstring first = m_view->SaveTempCopy();
    const std::wstring second = m_view->SaveTempCopy();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with the temporary folder.
    EXPECT_EQ(first.rfind(GetTempDirPath(), 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 4), L".dwg");
    OdDbDatabasePtr copy = odDbCreateDatabase(false);
    ASSERT_EQ(copy->readFile(OdString::fromUtf8(np::ResolvePath(first))), eOk);
    // Compares the number of layers, a quick sign that the file holds the drawing and not an empty
    // database.
    EXPECT_EQ(FrozenStates(copy.get()).size(), FrozenStates(m_view->GetDatabase().get()).size());
    for (const std::wstring& path : {first, second}) {
        std::filesystem::remove(np::ResolvePath(path));
    }
}

// A tiled model shown with its active tile alone: the copy keeps the tile's own rectangle and camera,
// and the view shows the tile alone again afterwards.
TEST_F(DocRoutingTest, SaveTempCopyWritesTheTileShownAloneWithItsOwnRectangleAndShowsItAloneAgain) {
    // The sample has to be split and saved in advance, because the tiles must be in the file when
    // the program opens it. The block lets go of the database before that.
    const std::filesystem::path tiles = m_dir / "tiles.dwg";
    {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        ASSERT_EQ(db->readFile(OdString::fromUtf8(CopyOfSample("plan.dwg").string())), eOk);
        SplitIntoTwoTiles(db.get());
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(tiles.string()), OdDb::kDwg, OdDb::vAC32), eOk);
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // The settings are shared by the whole process. A destructor puts them back on every way out,
    // also when an ASSERT leaves the test early.
    struct TRestore {
        CPVConfigMgr* config;
        std::shared_ptr<TPVSettingData> settings;
        ~TRestore() { config->SetSettingData(settings); }
    } restore{config, config->GetSettingData()};
    // A copy is changed, not the object held by restore; altering that one would leave nothing to
    // go back to.
    auto settings = std::make_shared<TPVSettingData>(*restore.settings);
    settings->onlyviewportformodel = 1;
    // Set before the drawing is opened, so its view is set up with the active tile alone from the
    // start.
    config->SetSettingData(settings);
    m_doc = OpenAndWait(tiles.wstring());
    ASSERT_NE(m_doc, nullptr);
    m_view = m_doc->GetView();
    ASSERT_TRUE(m_view->GetRenderDevice());
    OdGsLayoutHelper* layout = m_view->GetRenderDevice()->GetLayoutDevice();
    ASSERT_NE(layout, nullptr);
    // Both tiles exist in the layout even though only one is shown; the other is merely invisible.
    ASSERT_EQ(layout->numViews(), 2);
    OdGsView* active = layout->activeView();
    // Shown alone means that the active tile covers the whole view, from (0, 0) to (1, 1), and
    // that the second one is hidden. The same test is used before and after the copy is made.
    auto shownAlone = [&] {
        OdGePoint2d lo, hi;
        active->getViewport(lo, hi);
        return lo == OdGePoint2d(0, 0) && hi == OdGePoint2d(1, 1) && !layout->viewAt(1)->isVisible();
    };
    ASSERT_TRUE(shownAlone());
    const double height = active->fieldHeight();

    const std::wstring copy = m_view->SaveTempCopy();
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(shownAlone());
    // The camera must come back as well: a restored rectangle with another field height would show
    // the drawing at a different zoom.
    EXPECT_DOUBLE_EQ(active->fieldHeight(), height);
    OdDbDatabasePtr written = odDbCreateDatabase(false);
    ASSERT_EQ(written->readFile(OdString::fromUtf8(np::ResolvePath(copy))), eOk);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(written->getViewportTableId().openObject().get());
    OdDbViewportTableRecordPtr tile =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject().get());
    ASSERT_FALSE(tile.isNull());
    EXPECT_EQ(tile->lowerLeftCorner(), OdGePoint2d(0, 0));
    // On screen the tile is stretched to (1, 1), but in the file it is the left half and must end
    // at (0.5, 1). Writing the screen's rectangle would lose the split.
    EXPECT_EQ(tile->upperRightCorner(), OdGePoint2d(0.5, 1)) << "the tile's own rectangle, not the whole view";
    std::filesystem::remove(np::ResolvePath(copy));
}

TEST_F(DocRoutingTest, ViewNoticesReachTheToolBarOnlyFromTheActiveDrawing) {
    Open();
    m_docs->OnDocViewState(3);
    EXPECT_EQ(m_bar->GetPushedButtons().size(), 2u);
    // The pushed buttons stay, whereas an unknown state such as 9999 given straight to the bar
    // clears them. The frame must therefore not treat every notice as a change of tool.
    m_docs->OnDocViewState(10000);
    EXPECT_EQ(m_bar->GetPushedButtons().size(), 2u);
    m_docs->OnDocToolCmd(dtc_pan, 0, {});
    EXPECT_EQ(m_editor->GetActiveToolId(), 1);
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

// A row wider than the bar is shifted by a negative left offset. It runs from 0 down to the bar's
// width minus the row's width, here 600 - 800 = -200. The backward arrow moves towards that end,
// the forward arrow back to 0, and an arrow with nowhere left to go is hidden.
TEST_F(DocToolBarTest, AWideRowScrollsByStepsWithItsArrows) {
    const int row = 1;
    CXFrame* panel = m_bar->GetRowPanel(row);
    ASSERT_NE(panel, nullptr);
    CXFrame* buttons = nullptr;
    ASSERT_TRUE(SUCCEEDED(panel->FindChild(L"dpMTButtons", &buttons)) && buttons);
    XPtr<CXFrame> hold;
    // Attach adopts the pointer that FindChild handed out, so it is released when the test ends.
    hold.Attach(buttons);
    // A fixed width makes the numbers below independent of the real buttons and their texts.
    buttons->SetWidth(800, false);
    m_bar->FitToolRow(600, row);
    CXFrame* forward = m_bar->GetRowArrow(row, true);
    CXFrame* backward = m_bar->GetRowArrow(row, false);
    EXPECT_FALSE(forward->OwnVisible());
    EXPECT_TRUE(backward->OwnVisible());
    // The backward arrow stands at the right edge of the bar, so its left margin is the bar's
    // width less its own.
    EXPECT_EQ(backward->GetMargin().left, 600 - backward->GetWidth());
    for (int i = 0; i < 5; ++i) {
        m_bar->OnButtonEvent(kButtonClick, backward, 0);
    }
    // One step is 40, so five clicks lead through -40, -80, -120 and -160 to -200, exactly the
    // end.
    EXPECT_EQ(m_bar->GetRowOffset(row), -200);
    EXPECT_FALSE(backward->OwnVisible());
    EXPECT_TRUE(forward->OwnVisible());
    m_bar->OnButtonEvent(kButtonClick, forward, 0);
    EXPECT_EQ(m_bar->GetRowOffset(row), -160);
    EXPECT_TRUE(backward->OwnVisible());
    // Widening the bar first uncovers buttons on the left.
    buttons->SetMargin(RECT{-150, 0, 0, 0}, false);
    m_bar->FitToolRow(700, row);
    // The bar grew from 600 to 700, and the 100 gained go to the left side first: -150 + 100 =
    // -50.
    EXPECT_EQ(m_bar->GetRowOffset(row), -50);
    // A row that fits stands centred with offset 0 and no arrows.
    m_bar->FitToolRow(900, row);
    // At 900 the 800 wide row fits, so the offset left from scrolling has to be dropped; otherwise
    // the centred row would stand off the middle.
    EXPECT_EQ(m_bar->GetRowOffset(row), 0);
    EXPECT_EQ(panel->GetDockType(), kDockCenter);
    EXPECT_FALSE(forward->OwnVisible());
    EXPECT_FALSE(backward->OwnVisible());
}

TEST_F(DocToolBarTest, ScrollStepsFollowTheUiScale) {
    SetScale(150);
    const int row = 2;
    CXFrame* buttons = nullptr;
    ASSERT_TRUE(SUCCEEDED(m_bar->GetRowPanel(row)->FindChild(L"dpDTButtons", &buttons)) && buttons);
    XPtr<CXFrame> hold;
    hold.Attach(buttons);
    buttons->SetWidth(800, false);
    m_bar->FitToolRow(600, row);
    m_bar->ScrollRowBackward(row);
    // The step of 40 grows with the scale: 40 * 1.5 = 60. The end at -200 is far enough away not
    // to cut it short.
    EXPECT_EQ(m_bar->GetRowOffset(row), -60);
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

TEST_F(DocToolBarTest, TheMainMenuListsTenRecentDrawingsHidesAboutUsAndStaysOpenOnCreate) {
    CDocMenuBar* bar = m_frame->GetDocFrame()->GetMenuBar();
    std::vector<std::wstring> recent;
    // Two more than the menu lists, so that the limit of ten is what decides.
    for (int i = 0; i < 12; ++i) {
        recent.push_back(L"/drawings/plan" + std::to_wstring(i) + L".dwg");
    }
    // The list is supplied through a callback, so the test does not depend on the files opened on
    // this machine.
    bar->recentDrawings = [&] { return recent; };
    std::vector<int> commands;
    bar->SetFileCallback([&](int command) { commands.push_back(command); });
    // The main menu is fetched only after this click and the pump that follows, since the click is
    // what opens it.
    bar->OnControlEvent(kButtonClick, bar->FindButton(L"btnMenu"), 0);
    td::PumpUntilIdle();
    CDocMainMenu* menu = bar->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetRecentButtons().size(), 10u);
    // The newest entry comes first and shows only the file name: /drawings/plan0.dwg becomes
    // plan0.dwg.
    EXPECT_EQ(menu->GetRecentButtons()[0]->StateText(0), L"plan0.dwg");
    ASSERT_NE(menu->GetPanel(L"btnAboutUs"), nullptr);
    EXPECT_FALSE(menu->GetPanel(L"btnAboutUs")->OwnVisible());
    // Hovering create shows its panel; hovering open brings the recent list back.
    menu->OnControlEvent(kButtonEnter, menu->FindButton(L"btnCreate"), 0);
    EXPECT_TRUE(menu->GetPanel(L"dpCreateDWG")->OwnVisible());
    EXPECT_FALSE(menu->GetPanel(L"dpBrowseRecord")->OwnVisible());
    menu->OnControlEvent(kButtonEnter, menu->FindButton(L"btnOpen"), 0);
    EXPECT_TRUE(menu->GetPanel(L"dpBrowseRecord")->OwnVisible());
    EXPECT_FALSE(menu->GetPanel(L"dpCreateDWG")->OwnVisible());
    // Create keeps the menu open; open closes it and goes to the main window.
    menu->OnControlEvent(kButtonClick, menu->FindButton(L"btnCreate"), 0);
    EXPECT_TRUE(::IsWindowVisible(menu->m_hWnd));
    // A click on create must not reach the main window; it has no file command of its own, only
    // the panel.
    EXPECT_TRUE(commands.empty());
    menu->OnControlEvent(kButtonClick, menu->FindButton(L"btnOpen"), 0);
    td::PumpUntilIdle();
    EXPECT_FALSE(::IsWindowVisible(menu->m_hWnd));
    EXPECT_EQ(commands, (std::vector<int>{1}));
}

// The create panel's entries are there to be used: each closes the menu and asks the main window to
// import PDF or DWF files.
TEST_F(DocToolBarTest, TheCreatePanelImportsPdfAndDwfFiles) {
    CDocMenuBar* bar = m_frame->GetDocFrame()->GetMenuBar();
    std::vector<int> commands;
    bar->SetFileCallback([&](int command) { commands.push_back(command); });
    const struct {
        const wchar_t* entry;
        int command;
    } cases[] = {{L"btnCreateDWGFromPDF", DocFileImportPdf}, {L"btnCreateDWGFromDWF", DocFileImportDwf}};
    for (const auto& c : cases) {
        // Each case opens the menu again because the entry clicked in the case before has closed
        // it, and the pointer is fetched anew for the same reason.
        bar->OnControlEvent(kButtonClick, bar->FindButton(L"btnMenu"), 0);
        td::PumpUntilIdle();
        CDocMainMenu* menu = bar->GetMainMenu();
        ASSERT_NE(menu, nullptr);
        CXButton* entry = menu->FindButton(c.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->IsEnabled());
        menu->OnControlEvent(kButtonClick, entry, 0);
        td::PumpUntilIdle();
        EXPECT_FALSE(::IsWindowVisible(menu->m_hWnd));
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), c.command);
    }
    // One command per click: checking back() alone would miss an entry that sent two.
    EXPECT_EQ(commands.size(), 2u);
}

// Each converter entry of the tool bar starts our program's converter on its page with the drawing
// (PDF to CAD with none); a stand-in program writes down the arguments it was given.
TEST_F(DocRoutingTest, ConverterEntriesStartTheConverterOnTheirPageWithTheDrawing) {
    Open();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/np-doc-convert-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::filesystem::path program = dir / "NorvoPlanora";
    {
        // The block closes the script before it is run; Linux refuses to start a file that is
        // still open for writing.
        std::ofstream script(program);
        // The shell expression ${3#--Sub=} cuts the prefix off the third argument, so --Sub=chgver
        // gives the name chgver. The arguments go one per line into chgver.tmp, which is then
        // renamed to chgver.args. A rename inside one folder happens at once, so the test can't
        // find a half-written file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir.string() << "/${3#--Sub=}.tmp\"\n"
               << "mv \"" << dir.string() << "/${3#--Sub=}.tmp\" \"" << dir.string() << "/${3#--Sub=}.args\"\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    SetOwnProgramPathForTest(np::WidePath(program.string()));
    const struct {
        DocToolCmdType command;
        const char* page;
        bool withDrawing;
    } cases[] = {{dtc_convert_version, "chgver", true},
                 {dtc_convert_format, "cvtfmt", true},
                 {dtc_dxf_to_dwg, "fromdxf", true},
                 {dtc_pdf_to_cad, "frompdf", false},
                 {dtc_convert_to_t3, "tot3", true},
                 {dtc_pdf_batch, "topdf", true},
                 {dtc_image_batch, "toimage", true}};
    for (const auto& c : cases) {
        EXPECT_TRUE(IsDocToolCommandAvailable(c.command)) << c.page;
        m_docs->OnDocToolCmd(c.command, 0, {});
        const std::filesystem::path written = dir / (std::string(c.page) + ".args");
        // The converter runs as a process of its own and the command does not wait for it. A start
        // that fails shows up after 60 seconds as an empty list, reported with the name of the
        // page.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(written) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(written);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) {
            args.push_back(line);
        }
        ASSERT_EQ(args.size(), 4u) << c.page;
        EXPECT_EQ(args[1], "--Project=Convert");
        EXPECT_EQ(args[2], std::string("--Sub=") + c.page);
        TProjectCmdLine record;
        // The fourth argument carries the encoded record behind a prefix of seven characters,
        // which is cut off before decoding. The check for four lines above keeps this index valid.
        DecodeCmdLineData(np::WidePath(args[3].substr(7)), record);
        const std::wstring input = record.inputFiles.empty() ? std::wstring() : record.inputFiles[0];
        // PDF to CAD is started without the drawing, so there the record must hold no input file
        // even though one is open.
        EXPECT_EQ(input, c.withDrawing ? m_doc->GetPath() : std::wstring()) << c.page;
    }
    SetOwnProgramPathForTest(L"");
    std::error_code ec;
    // With an error code, a folder that can't be removed does not throw and so does not fail a
    // test that has done its checks.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace np::viewer::testing
