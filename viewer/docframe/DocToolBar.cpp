/*
 * Drives a toolbar made of several rows of named buttons, with fixed tables saying what each name
 * does. InitLayout looks the names up, binds the buttons and measures the rows, so it must run
 * before rows are shown, fitted or scrolled. A click goes through OnButtonEvent to a table action,
 * which sends a command to the m_command sink, opens a menu or popup, or changes a split button's
 * remembered mode. Menu picks come back through OnMenuEvent to the same sink. In the other
 * direction SetViewState shows the running tool as pushed buttons, and the layer cache keeps the
 * layer lists current.
 */
#include "viewer/docframe/DocToolBar.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/windows/ShellHelpers.h"
#include "controls/LayerComboBox.h"
#include "kit/db/DbDatabase.h"
#include "kithost/CadLayerCacheMge.h"
#include "online/PictoraSDK.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/draw/SDImage.h"
#include "ui/services/UITask.h"
#include "viewer/docframe/ColorChoice.h"
#include "viewer/docframe/SelectBackgroundClrWnd.h"

namespace {

int Scaled(int value) {
    return GetDpiScale()->ScaleValue(value);
}

// Names of the children that make up a row. The frame is the visible window of the row, and the
// buttons strip is shifted inside it through its left margin when the row scrolls. The placeholder
// is the parent for a layer list and is null in rows that have none.
struct TRowNames {
    const wchar_t* panel;
    const wchar_t* forward;
    const wchar_t* frame;
    const wchar_t* buttons;
    const wchar_t* backward;
    const wchar_t* zoom;
    const wchar_t* zoomArrow;
    const wchar_t* pan;
    const wchar_t* placeholder;
};

// The position here is the row number used by ShowRow, FitToolRow and the rest, and InitLayout
// treats the last entry as the help row. The spellings are lookup keys: a name that matches no
// child is skipped without an error, so a changed spelling quietly disables a part of the row.
constexpr TRowNames kRows[CDocToolBar::kRowCount] = {
    {L"dpFristTool", L"btnFTForward", L"dpFTButtonsFrame", L"dpFTButtons", L"btnFTBackward",
     L"btnFTScaleView", L"btnFTSVMenu", L"btnFTPanView", nullptr},
    {L"dpMeasureTool", L"btnMTForward", L"dpMTButtonsFrame", L"dpMTButtons", L"btnMTBackward",
     L"btnMTScaleView", L"btnMTSVMenu", L"btnMTPanView", nullptr},
    {L"dpDimensionTool", L"btnDTForward", L"dpDTButtonsFrame", L"dpDTButtons", L"btnDTBackward",
     L"btnDTScaleView", L"btnDTSVMenu", L"btnDTPanView", nullptr},
    {L"dpLayerTool", L"btnLTForward", L"dpLTButtonsFrame", L"dpLTButtons", L"btnLTBackward",
     L"btnLTScaleView", L"btnLTSVMenu", L"btnLTPanView", L"dpLTCurrentLayer"},
    {L"dpEditTool", L"btnETForward", L"dpETButtonsFrame", L"dpETButtons", L"btnETBackward", L"btnETScaleView",
     L"btnETSVMenu", L"btnETPanView", L"dpETCurrentLayer"},
    {L"dpTextTool", L"btnTTForward", L"dpTTButtonsFrame", L"dpTTButtons", L"btnTTBackward", L"btnTTScaleView",
     L"btnTTSVMenu", L"btnTTPanView", L"dpTTCurrentLayer"},
    {L"dpConvertTool", L"btnCTForward", L"dpCTButtonsFrame", L"dpCTButtons", L"btnCTBackward",
     L"btnCTScaleView", L"btnCTSVMenu", L"btnCTPanView", nullptr},
    {L"dpToolTool", L"btnTlTForward", L"dpTlTButtonsFrame", L"dpTlTButtons", L"btnTlTBackward",
     L"btnTlTScaleView", L"btnTlTSVMenu", L"btnTlTPanView", nullptr},
    {L"dpHelpTool", L"btnHTForward", L"dpHTButtonsFrame", L"dpHTButtons", L"btnHTBackward", L"btnHTScaleView",
     L"btnHTSVMenu", L"btnHTPanView", nullptr},
};

// The kind decides how OnButtonEvent reads the other fields. Split sends the entry remembered in
// the button, Menu opens a list below it, and ModeAndCommand moves a split family to a given mode
// before sending its own command.
enum class EAction {
    Command,
    Split,
    Menu,
    HideMarkups,
    ShowMarkups,
    Background,
    Feedback,
    ModeAndCommand,
    None
};

// Only ModeAndCommand entries use family and mode; the defaults let the other kinds leave them
// out. The param travels with a plain command, which is how several buttons send dtc_frame_output
// with different numbers.
struct TAction {
    const wchar_t* name;
    EAction kind;
    int value;  // command, family or menu
    std::uint64_t param = 0;
    int family = -1;
    int mode = 0;
};

TAction Cmd(const wchar_t* name, DocToolCmdType command, std::uint64_t param = 0) {
    return {name, EAction::Command, command, param};
}
TAction Split(const wchar_t* name, DocToolSplitFamily family) {
    return {name, EAction::Split, family};
}
TAction Menu(const wchar_t* name, DocToolMenu menu) {
    return {name, EAction::Menu, menu};
}

// Built on the first call and unchanged afterwards, which is why ActionOf can hand out pointers
// into it.
const std::vector<TAction>& Actions() {
    static const std::vector<TAction> actions = [] {
        std::vector<TAction> a;
        // The zoom button, its arrow and the pan button exist in every row under different names,
        // so their entries are generated from kRows instead of being written out for each row.
        for (const TRowNames& row : kRows) {
            a.push_back(Split(row.zoom, kFamilyZoom));
            a.push_back(Menu(row.zoomArrow, kMenuZoom));
            a.push_back(Cmd(row.pan, dtc_pan));
        }
        const std::vector<TAction> rest = {
            // Home row.
            Cmd(L"btnFTAutoMeasure", dtc_auto_measure),
            Cmd(L"btnFTMeasureCount", dtc_measure_statistics),
            Cmd(L"btnFTMLength", dtc_measure_length),
            Cmd(L"btnFTMPerimeter", dtc_measure_perimeter),
            Cmd(L"btnFTMArea", dtc_measure_area),
            Menu(L"btnMoreMeasure", kMenuMoreMeasure),
            Cmd(L"btnFTLeader", dtc_annot_leader),
            Cmd(L"btnFTCloudLine", dtc_annot_cloud_line),
            Menu(L"btnMoreDimension", kMenuMoreDimension),
            Split(L"btnFTText", kFamilyText),
            Menu(L"btnFTTextMenu", kMenuText),
            Split(L"btnFTLine", kFamilyLine),
            Menu(L"btnFTLineMenu", kMenuLine),
            Cmd(L"btnFTPolyline", dtc_draw_polyline),
            Split(L"btnFTCircle", kFamilyCircle),
            Menu(L"btnFTCircleMenu", kMenuCircle),
            Cmd(L"btnFTRect", dtc_draw_rect),
            Menu(L"btnMoreDraw", kMenuMoreDraw),
            Cmd(L"btnFTDelete", dtc_delete),
            Split(L"btnFTModify", kFamilyModify),
            Menu(L"btnFTModifyMenu", kMenuModify),
            Menu(L"btnMoreEdit", kMenuMoreEdit),
            Cmd(L"btnFTCadCmp", dtc_compare),
            Cmd(L"btnFTCadSplit", dtc_split_drawing),
            Menu(L"btnMoreCadTool", kMenuMoreCadTool),
            Split(L"btnExtractText", kFamilyExtract),
            Menu(L"btnExtractTextMenu", kMenuExtract),
            Split(L"btnFTToPdf", kFamilyToPdf),
            Menu(L"btnFTToPdfMenu", kMenuToPdf),
            Cmd(L"btnFTToT3", dtc_convert_to_t3),
            Split(L"btnFTToImage", kFamilyToImage),
            Menu(L"btnFTToImageMenu", kMenuToImage),
            Cmd(L"btnFTViewRectDiscern", dtc_frame_output, 1),
            Menu(L"btnMoreConvert", kMenuMoreConvert),
            {L"btnFTBackgound", EAction::Background, 0},
            Split(L"btnFTRotateView", kFamilyRotate),
            Menu(L"btnFTRotateViewMenu", kMenuRotate),
            Cmd(L"btnCadLayer", dtc_layer_manager),
            // Measure row.
            Cmd(L"btnMTAutoMeasure", dtc_auto_measure),
            Cmd(L"btnMTMeasureCount", dtc_measure_statistics),
            Cmd(L"btnMLength", dtc_measure_length),
            Cmd(L"btnMPerimeter", dtc_measure_perimeter),
            Cmd(L"btnMArea", dtc_measure_area),
            Cmd(L"btnMRadius", dtc_measure_radius),
            Cmd(L"btnMCircle", dtc_measure_circle),
            Cmd(L"btnMArcLength", dtc_measure_arc_length),
            Cmd(L"btnMAngle", dtc_measure_angle),
            Cmd(L"btnMHatch", dtc_measure_hatch),
            Cmd(L"btnMCoordinate", dtc_measure_coordinate),
            Cmd(L"btnMPolyline", dtc_measure_polyline),
            Cmd(L"btnMTScale", dtc_measure_scale),
            Cmd(L"btnMTModify", dtc_annot_modify),
            Split(L"btnMTDelete", kFamilyDeleteMarkup),
            Menu(L"btnMTDeleteMenu", kMenuDeleteMarkup),
            {L"btnMTHideDim", EAction::HideMarkups, 0},
            {L"btnMTShowDim", EAction::ShowMarkups, 0},
            // Annotation row.
            Cmd(L"btnDTAutoMeasure", dtc_auto_measure),
            Cmd(L"btnDTText", dtc_annot_text),
            Cmd(L"btnDTLeader", dtc_annot_leader),
            Cmd(L"btnDTMLeader", dtc_annot_mleader),
            Cmd(L"btnDTLTLeader", dtc_annot_note_leader),
            Cmd(L"btnDTCloudLine", dtc_annot_cloud_line),
            Cmd(L"btnDTFeeLine", dtc_annot_free_line),
            Cmd(L"btnDTRect", dtc_annot_rect),
            Cmd(L"btnDTEllipse", dtc_annot_ellipse),
            Cmd(L"btnDTDimSetting", dtc_annot_settings),
            Cmd(L"btnDTMove", dtc_annot_move),
            Cmd(L"btnDTModify", dtc_annot_modify),
            Split(L"btnDTDelete", kFamilyDeleteMarkup),
            Menu(L"btnDTDeleteMenu", kMenuDeleteMarkup),
            {L"btnDTHideDim", EAction::HideMarkups, 0},
            {L"btnDTShowDim", EAction::ShowMarkups, 0},
            // Layer row.
            Cmd(L"btnLTCadLayer", dtc_layer_manager),
            Cmd(L"btnLTSetCurLayer", dtc_set_current_layer),
            Cmd(L"btnLTHideSelLayer", dtc_hide_selected_layers),
            Cmd(L"btnLTHideOtherLayer", dtc_hide_other_layers),
            Cmd(L"btnLTShowLayer", dtc_layer_manager),
            Cmd(L"btnLTShowAllLayer", dtc_show_all_layers),
            Cmd(L"btnLTLockAllLayer", dtc_lock_all_layers),
            Cmd(L"btnLTUnlockAllLayer", dtc_unlock_all_layers),
            Cmd(L"btnLTFrozenAllLayer", dtc_freeze_all_layers),
            Cmd(L"btnLTUnfrozenAllLayer", dtc_thaw_all_layers),
            // Edit row.
            Split(L"btnELine", kFamilyLine),
            Menu(L"btnELineMenu", kMenuLine),
            Cmd(L"btnEPolyline", dtc_draw_polyline),
            Cmd(L"btnESpline", dtc_draw_spline),
            Split(L"btnEArc", kFamilyArc),
            Menu(L"btnEArcMenu", kMenuArc),
            Split(L"btnECircle", kFamilyCircle),
            Menu(L"btnECircleMenu", kMenuCircle),
            Cmd(L"btnEEllipse", dtc_draw_ellipse),
            Cmd(L"btnERect", dtc_draw_rect),
            Cmd(L"btnEHatchClr", dtc_draw_hatch),
            Split(L"btnETText", kFamilyText),
            Menu(L"btnETTextMenu", kMenuText),
            Cmd(L"btnEDelete", dtc_delete),
            Split(L"btnECopy", kFamilyCopy),
            Menu(L"btnECopyMenu", kMenuCopy),
            Cmd(L"btnECut", dtc_cut),
            Cmd(L"btnEPaste", dtc_paste),
            Split(L"btnEModify", kFamilyModify),
            Menu(L"btnEModifyMenu", kMenuModify),
            Cmd(L"btnEMove", dtc_move),
            Cmd(L"btnESacle", dtc_scale),
            Cmd(L"btnERotate", dtc_rotate),
            Cmd(L"btnEExplode", dtc_explode),
            Cmd(L"btnEMirror", dtc_mirror),
            Cmd(L"btnECutOff", dtc_break),
            Cmd(L"btnETCadLayer", dtc_layer_manager),
            Cmd(L"btnETSetCurLayer", dtc_set_current_layer),
            // Text row.
            {L"btnTTSText", EAction::ModeAndCommand, dtc_draw_text, 0, kFamilyText, 1},
            {L"btnTTMText", EAction::ModeAndCommand, dtc_draw_mtext, 0, kFamilyText, 2},
            {L"btnTTModifyText", EAction::ModeAndCommand, dtc_modify_text, 0, kFamilyModify, 2},
            Cmd(L"btnTTFindText", dtc_find_text),
            Split(L"btnTTExtractText", kFamilyTextExtract),
            Menu(L"btnTTExtractTextMenu", kMenuTextExtract),
            Cmd(L"btnTTExtractTable", dtc_extract_table),
            Split(L"btnTTInsertTable", kFamilyTable),
            Menu(L"btnTTInsertTableMenu", kMenuTable),
            Cmd(L"btnTTCadLayer", dtc_layer_manager),
            Cmd(L"btnTTSetCurLayer", dtc_set_current_layer),
            // Convert row.
            Cmd(L"btnCTViewRectDiscern", dtc_frame_output, 2),
            Cmd(L"btnCTToT3", dtc_convert_to_t3),
            Split(L"btnCTToPdf", kFamilyToPdf),
            Menu(L"btnCTToPdfMenu", kMenuToPdf),
            Split(L"btnCTToImage", kFamilyToImage),
            Menu(L"btnCTToImageMenu", kMenuToImage),
            Cmd(L"btnCPdfToCad", dtc_pdf_to_cad),
            Cmd(L"btnCVersion", dtc_convert_version),
            Cmd(L"btnCFormat", dtc_convert_format),
            Cmd(L"btnCDxfToDwg", dtc_dxf_to_dwg),
            // Tools row.
            Cmd(L"btnTlTVRDiscern", dtc_frame_output, 1),
            Cmd(L"btnTlTCadCmp", dtc_compare),
            Cmd(L"btnTlCadSplit", dtc_split_drawing),
            Cmd(L"btnTlCadInsert", dtc_insert_drawing),
            Cmd(L"btnTlFindBlock", dtc_find_block),
            Split(L"btnTlInsertTable", kFamilyTable),
            Menu(L"btnTlInsertTableMenu", kMenuTable),
            Cmd(L"btnTlTInsertImage", dtc_insert_image),
            Cmd(L"btnTlTXRefMge", dtc_xref_manager),
            Cmd(L"btnTlTAddXRef", dtc_attach_xref),
            Cmd(L"btnTlPaperToModel", dtc_layout_to_model),
            // Help row.
            {L"btnHUpdate", EAction::None, 0},
            {L"btnHFeedback", EAction::Feedback, 0},
            Cmd(L"btnHSetting", dtc_settings),
            {L"btnHService", EAction::None, 0},
        };
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }();
    return actions;
}

// Compares the text of the names and returns the first match, or null for a name without an
// action. Callers treat null as nothing to do.
const TAction* ActionOf(const std::wstring& name) {
    for (const TAction& action : Actions()) {
        if (name == action.name) {
            return &action;
        }
    }
    return nullptr;
}

// A group of split buttons that share a menu and a remembered mode. The main buttons can sit in
// different rows, and SetFamilyMode updates them together so they show the same choice.
struct TFamily {
    DocToolMenu menu;
    std::vector<const wchar_t*> mains;
    // Entries after this count can still be picked but are not remembered. The rotate menu has 4
    // entries and 3 modes, so restoring the view does not become what the main button repeats.
    int modes;         // entries of the menu that are modes
    int defaultEntry;  // entry sent for a mode outside 1..modes; 0 sends nothing
};

// Indexed directly by the family number without a range check, so the order of this table must
// follow DocToolSplitFamily, and a new family needs its row at the matching position.
const TFamily& FamilyOf(int family) {
    static const std::vector<TFamily> families = {
        {kMenuZoom,
         {L"btnFTScaleView", L"btnMTScaleView", L"btnDTScaleView", L"btnLTScaleView", L"btnETScaleView",
          L"btnTTScaleView", L"btnCTScaleView", L"btnTlTScaleView", L"btnHTScaleView"},
         4,
         1},
        {kMenuExtract, {L"btnExtractText"}, 3, 1},
        {kMenuTextExtract, {L"btnTTExtractText"}, 2, 0},
        {kMenuRotate, {L"btnFTRotateView"}, 3, 3},
        {kMenuToPdf, {L"btnFTToPdf", L"btnCTToPdf"}, 4, 1},
        {kMenuToImage, {L"btnFTToImage", L"btnCTToImage"}, 4, 1},
        {kMenuDeleteMarkup, {L"btnMTDelete", L"btnDTDelete"}, 2, 1},
        {kMenuLine, {L"btnFTLine", L"btnELine"}, 6, 1},
        {kMenuArc, {L"btnEArc"}, 2, 1},
        {kMenuCircle, {L"btnFTCircle", L"btnECircle"}, 4, 1},
        {kMenuCopy, {L"btnECopy"}, 2, 1},
        {kMenuText, {L"btnFTText", L"btnETText"}, 2, 1},
        {kMenuModify, {L"btnFTModify", L"btnEModify"}, 2, 1},
        {kMenuTable, {L"btnTTInsertTable", L"btnTlInsertTable"}, 2, 1},
    };
    return families[family];
}

// Reverse lookup from a menu to the split family it belongs to. The result is -1 for menus without
// a main button, such as kMenuMoreMeasure, and picks from those change no mode.
int FamilyOfMenu(DocToolMenu menu) {
    for (int f = 0; f < kFamilyCount; ++f) {
        if (FamilyOf(f).menu == menu) {
            return f;
        }
    }
    return -1;
}

// Buttons to show as pushed while the view state lies between from and to, both ends included.
struct TPushed {
    int from, to;
    std::vector<const wchar_t*> names;
};

// The mapping from view state to pushed buttons. A range lets several states light the same split
// button: 28 to 33 all light the two line buttons. Where only some buttons are shared, the states
// have separate rows: 44 and 45 both light the split text buttons, but each lights a different
// button of the text row. A state without a row, such as 14, lights nothing.
const std::vector<TPushed>& PushedTable() {
    static const std::vector<TPushed> table = [] {
        std::vector<TPushed> t;
        TPushed pan{1, 1, {}}, zoom{2, 2, {}};
        for (const TRowNames& row : kRows) {
            pan.names.push_back(row.pan);
            zoom.names.push_back(row.zoom);
        }
        // The arrows are pushed together with the zoom buttons, so both halves of the split button
        // look alike in that state.
        for (const TRowNames& row : kRows) {
            zoom.names.push_back(row.zoomArrow);
        }
        t.push_back(pan);
        t.push_back(zoom);
        const std::vector<TPushed> rest = {
            {3, 3, {L"btnMLength", L"btnFTMLength"}},
            {4, 4, {L"btnMRadius"}},
            {5, 5, {L"btnMArcLength"}},
            {6, 6, {L"btnMAngle"}},
            {7, 7, {L"btnMCircle"}},
            {8, 8, {L"btnMHatch"}},
            {9, 9, {L"btnMCoordinate"}},
            {10, 10, {L"btnMPolyline"}},
            {11, 11, {L"btnMArea", L"btnFTMArea"}},
            {12, 12, {L"btnMPerimeter", L"btnFTMPerimeter"}},
            {13, 13, {L"btnFTAutoMeasure", L"btnMTAutoMeasure", L"btnDTAutoMeasure"}},
            {15, 15, {L"btnDTText"}},
            {16, 16, {L"btnDTLeader", L"btnFTLeader"}},
            {17, 17, {L"btnDTMLeader"}},
            {18, 18, {L"btnDTLTLeader"}},
            {19, 19, {L"btnDTCloudLine", L"btnFTCloudLine"}},
            {20, 20, {L"btnDTFeeLine"}},
            {21, 21, {L"btnDTRect"}},
            {22, 22, {L"btnDTEllipse"}},
            {23, 23, {L"btnDTMove"}},
            {24, 24, {L"btnMTModify", L"btnDTModify"}},
            {25, 25, {L"btnLTSetCurLayer", L"btnETSetCurLayer", L"btnTTSetCurLayer"}},
            {26, 26, {L"btnLTHideSelLayer"}},
            {27, 27, {L"btnLTHideOtherLayer"}},
            {28, 33, {L"btnELine", L"btnFTLine"}},
            {34, 34, {L"btnEPolyline", L"btnFTPolyline"}},
            {35, 35, {L"btnESpline"}},
            {36, 37, {L"btnEArc"}},
            {38, 41, {L"btnECircle", L"btnFTCircle"}},
            {42, 42, {L"btnEEllipse"}},
            {43, 43, {L"btnERect", L"btnFTRect"}},
            {44, 44, {L"btnETText", L"btnFTText", L"btnTTSText"}},
            {45, 45, {L"btnETText", L"btnFTText", L"btnTTMText"}},
            {46, 46, {L"btnEHatchClr"}},
            {47, 47, {L"btnEDelete", L"btnFTDelete"}},
            {48, 49, {L"btnECopy"}},
            {50, 50, {L"btnECut"}},
            {51, 51, {L"btnEPaste"}},
            {52, 52, {L"btnEModify", L"btnFTModify"}},
            {53, 53, {L"btnEModify", L"btnFTModify", L"btnTTModifyText"}},
            {54, 54, {L"btnEMove"}},
            {55, 55, {L"btnESacle"}},
            {56, 56, {L"btnERotate"}},
            {57, 57, {L"btnEExplode"}},
            {58, 58, {L"btnEMirror"}},
            {59, 59, {L"btnTlCadSplit", L"btnFTCadSplit"}},
            {60, 60, {L"btnTlCadInsert"}},
            {61, 61, {L"btnECutOff"}},
            {62, 62, {L"btnFTRotateView"}},
            {63, 63, {L"btnTTInsertTable", L"btnTlInsertTable"}},
            {64, 64, {L"btnTlTInsertImage"}},
            {65, 65, {L"btnTlTAddXRef"}},
        };
        t.insert(t.end(), rest.begin(), rest.end());
        return t;
    }();
    return table;
}

// Holds an optional replacement for the colour dialog. It is empty until SetColorDialogForTest
// fills it, and it is shared by all toolbars in the process, not kept per instance.
CDocToolBar::ColorDialog& ColorDialogFn() {
    static CDocToolBar::ColorDialog dialog;
    return dialog;
}

// Carries the wanted position to the hook procedure, which is a plain function without access to
// the caller's variables. It has to be set before the dialog opens.
POINT g_dialogPoint{};

// Moves the dialog while it is being initialised. The size arguments are 0 but ignored because of
// SWP_NOSIZE. Returning 0 leaves the message to the dialog's own handling.
UINT_PTR BackgroundClrHookProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetWindowPos(dialog, nullptr, g_dialogPoint.x, g_dialogPoint.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    return 0;
}

// Returns false when no colour was chosen, and the caller then sends nothing. A replacement dialog
// is used first if one is set, and its colour is passed back as it is; the mask below applies to
// the system dialog's result.
bool OpenColorDialog(HWND owner, POINT topLeft, COLORREF& color) {
    if (ColorDialogFn()) {
        return ColorDialogFn()(owner, topLeft, color);
    }
    g_dialogPoint = topLeft;
    if (!ChooseColourWithHook(owner, BackgroundClrHookProc, color)) {
        return false;
    }
    color &= 0xFFFFFF;
    return true;
}

// Indexed by background kind; only the slots from kBkgClrBlack to kBkgClrWhite are read. Values
// are COLORREFs with red in the lowest byte, so 0x302821 is red 0x21, green 0x28 and blue 0x30.
// The order must follow the kinds, because the same table serves for sending a colour and for
// recognising the current one.
constexpr COLORREF kBackgroundColours[] = {0, 0x000000, 0x302821, 0x484033, 0xFFFFFF};

}  // namespace

// Indexed by the menu number, so the outer order must follow DocToolMenu. Inside a menu the
// position matters as well: entry n, counted from 1, is the item data in ShowMenu and the mode
// number of a split family. Moving an entry therefore changes what a stored mode sends, and the
// remembered modes must stay at the front.
const std::vector<TDocToolMenuEntry>& DocToolMenuEntries(DocToolMenu menu) {
    static const std::vector<std::vector<TDocToolMenuEntry>> menus = {
        {{L"全图", L"ic_zoom_all", dtc_zoom_all, 0},
         {L"窗口", L"ic_zoom_window", dtc_zoom_window, 0},
         {L"放大", L"ic_zoom_in", dtc_zoom_in, 0},
         {L"缩小", L"ic_zoom_out", dtc_zoom_out, 0}},
        {{L"全图提取", L"ic_extract_text", dtc_extract_text_all, 0},
         {L"截图提取", L"ic_screenshot", dtc_extract_text_region, 0},
         {L"提取表格", L"ic_extract_form", dtc_extract_table, 0}},
        {{L"全图提取", L"ic_extract_text", dtc_extract_text_all, 0},
         {L"截图提取", L"ic_screenshot", dtc_extract_text_region, 0}},
        {{L"顺时针旋转90°", L"ic_rotate_r", dtc_rotate_cw90, 0},
         {L"逆时针旋转90°", L"ic_rotate_l", dtc_rotate_ccw90, 0},
         {L"自定义方向旋转", L"ic_tzxz", dtc_rotate_custom, 0},
         {L"恢复到初始视图", nullptr, dtc_rotate_restore, 0}},
        {{L"图框识别转图片", L"ic_img", dtc_frame_output, 3},
         {L"局部选区转图片", L"ic_part", dtc_image_region, 0},
         {L"全局转图片", L"ic_all", dtc_image_all, 0},
         {L"多文件转换图片", L"ic_batch", dtc_image_batch, 0}},
        {{L"图框识别转PDF", L"ic_topdf", dtc_frame_output, 2},
         {L"局部选区转PDF", L"ic_part", dtc_pdf_region, 0},
         {L"全局转PDF", L"ic_all", dtc_pdf_all, 0},
         {L"多文件转换PDF", L"ic_batch", dtc_pdf_batch, 0}},
        {{L"删除标记", L"ic_eraser", dtc_delete_markup, 0},
         {L"删除所有标记", L"ic_clearall", dtc_delete_all_markups, 0}},
        {{L"直线", L"ic_line", dtc_draw_line, 0},
         {L"垂直线", L"ic_perp", dtc_draw_perp_line, 0},
         {L"手绘线", L"ic_freehand", dtc_draw_free_line, 0},
         {L"云线", L"ic_cloudline", dtc_draw_cloud_line, 0},
         {L"单箭头", L"ic_arrow_dl", dtc_draw_arrow_line, 0},
         {L"双箭头", L"ic_2arrow", dtc_draw_double_arrow_line, 0}},
        {{L"三点", L"ic_arc", dtc_draw_arc_3pt, 0}, {L"圆心,起点,端点", L"ic_arc_cbe", dtc_draw_arc_cse, 0}},
        {{L"半径", L"ic_circle_de", dtc_draw_circle_radius, 0},
         {L"直径", L"ic_circle_diameter", dtc_draw_circle_diameter, 0},
         {L"两点", L"ic_2circle", dtc_draw_circle_2pt, 0},
         {L"三点", L"ic_3circle", dtc_draw_circle_3pt, 0}},
        {{L"复制", L"ic_copy", dtc_copy, 0}, {L"跨文件复制", L"ic_crosscopy", dtc_copy_across_files, 0}},
        {{L"单行文本", L"ic_text", dtc_draw_text, 0}, {L"多行文本", L"ic_mtext", dtc_draw_mtext, 0}},
        {{L"修改图形", L"ic_modify", dtc_modify, 0}, {L"修改文字", L"ic_edittext", dtc_modify_text, 0}},
        {{L"插入表格文件", L"ic_table", dtc_insert_table_file, 0},
         {L"自定义表格", L"ic_tablex", dtc_insert_custom_table, 0}},
        {{L"半径", L"ic_radius", dtc_measure_radius, 0},
         {L"圆", L"ic_circle", dtc_measure_circle, 0},
         {L"弧长", L"ic_arclength", dtc_measure_arc_length, 0},
         {L"角度", L"ic_angle", dtc_measure_angle, 0},
         {L"填充面积", L"ic_fillarea", dtc_measure_hatch, 0},
         {L"测坐标", L"ic_xy", dtc_measure_coordinate, 0},
         {L"连续测量", L"ic_nostop", dtc_measure_polyline, 0}},
        {{L"PDF转CAD", L"ic_tocad", dtc_pdf_to_cad, 0},
         {L"转版本", L"ic_version", dtc_convert_version, 0},
         {L"转格式", L"ic_format", dtc_convert_format, 0},
         {L"DXF转DWG", L"ic_dxftodwg", dtc_dxf_to_dwg, 0}},
        {{L"引出标注", L"ic_leader", dtc_annot_mleader, 0},
         {L"做法标注", L"ic_ltleader", dtc_annot_note_leader, 0},
         {L"手绘线", L"ic_handdrawn", dtc_annot_free_line, 0},
         {L"矩形", L"ic_rectangle", dtc_annot_rect, 0},
         {L"椭圆", L"ic_ellipse", dtc_annot_ellipse, 0}},
        {{L"圆弧(三点)", L"ic_arc", dtc_draw_arc_3pt, 0},
         {L"圆弧(圆心,起点,端点)", L"ic_arc_cbe", dtc_draw_arc_cse, 0},
         {L"椭圆", L"ic_ellipse_de", dtc_draw_ellipse, 0},
         {L"样条线", L"ic_spline", dtc_draw_spline, 0},
         {L"填充颜色", L"ic_fillclr", dtc_draw_hatch, 0}},
        {{L"复制", L"ic_copy", dtc_copy, 0},
         {L"跨文件复制", L"ic_crosscopy", dtc_copy_across_files, 0},
         {L"剪切", L"ic_cut", dtc_cut, 0},
         {L"粘贴", L"ic_paste", dtc_paste, 0},
         {L"移动", L"ic_move", dtc_move, 0},
         {L"缩放", L"icon_zoom", dtc_scale, 0},
         {L"旋转", L"ic_rotate", dtc_rotate, 0},
         {L"打散", L"ic_scatter", dtc_explode, 0},
         {L"镜像", L"ic_mirror", dtc_mirror, 0},
         {L"打断", L"ic_break", dtc_break, 0}},
        {{L"插入图块", L"ic_crtk", dtc_insert_drawing, 0},
         {L"查找图块", L"ic_cztk", dtc_find_block, 0},
         {L"插入表格文件", L"ic_table", dtc_insert_table_file, 0},
         {L"插入自定义表格", L"ic_tablex", dtc_insert_custom_table, 0},
         {L"插入图片", L"ic_img", dtc_insert_image, 0},
         {L"外部参照", L"ic_wbck", dtc_xref_manager, 0},
         {L"添加参照", L"ic_add_wbck", dtc_attach_xref, 0}},
    };
    return menus[menu];
}

// Decides whether buttons and menu items are enabled. Apart from the one command ruled out here,
// every number from 0 up to but not including kDocToolCmdCount is available. Send does not ask
// this again, so the greyed controls are what holds a command back.
bool IsDocToolCommandAvailable(DocToolCmdType command) {
    switch (command) {
        case dtc_annot_settings:
            return false;
        default:
            return command >= 0 && command < kDocToolCmdCount;
    }
}

// Gives null for a row number outside the table.
const wchar_t* DocToolRowPanelName(int row) {
    return row >= 0 && row < CDocToolBar::kRowCount ? kRows[row].panel : nullptr;
}

CDocToolBar::CDocToolBar() : m_observer(this, &CDocToolBar::OnButtonEvent, &CDocToolBar::OnMenuEvent) {}

CDocToolBar::~CDocToolBar() {
    // The observer registered in SetLayerCache captures this toolbar, and the cache is shared and
    // may live on, so the registration has to end here.
    if (m_layerCache) {
        m_layerCache->RemoveObserver(this);
    }
    for (auto& [name, button] : m_buttons) {
        button->RemoveEventObserver(kButtonClick, &m_observer);
    }
    for (auto& menu : m_menus) {
        if (menu) {
            menu->RemoveEventObserver(kMenuItemChosen, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CDocToolBar::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CDocToolBar) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// Searches the buttons that InitLayout bound, so it finds nothing before that. The scroll arrows
// are not in this list. The returned pointer is borrowed; m_buttons keeps the button.
CXButton* CDocToolBar::FindButton(const wchar_t* name) const {
    for (const auto& [n, button] : m_buttons) {
        if (n == name) {
            return button.p;
        }
    }
    return nullptr;
}

// Null for a row number out of range and for a row without a layer list, so callers need one test
// for both.
CLayerComboBoxTB* CDocToolBar::GetLayerList(int row) const {
    return row >= 0 && row < kRowCount ? m_rows[row].layers.p : nullptr;
}

// Works in stages that depend on each other: find the row parts, bind the buttons, create the
// layer lists, set the first modes, then measure and hide the rows. Missing children are tolerated
// and skipped. Meant to run once, since a second run would add the observers and the m_buttons
// entries again.
bool CDocToolBar::InitLayout() {
    // A null name, as in a row without a placeholder, and a name that is not found both give an
    // empty pointer, which the later stages test for.
    auto find = [this](const wchar_t* name) {
        CXFrame* out = nullptr;
        XPtr<CXFrame> found;
        if (name && SUCCEEDED(FindChild(name, &out)) && out) {
            found.Attach(out);
        }
        return found;
    };
    // A child that has the right name but is not a button is left out, so each entry of m_buttons
    // can be used as a CXButton without another check.
    auto bindButton = [&](const wchar_t* name) {
        XPtr<CXFrame> frame = find(name);
        if (auto* button = dynamic_cast<CXButton*>(frame.p)) {
            button->AddEventObserver(kButtonClick, &m_observer);
            m_buttons.emplace_back(name, button);
        }
    };
    for (int r = 0; r < kRowCount; ++r) {
        TRow& row = m_rows[r];
        row.panel = find(kRows[r].panel);
        row.forward = find(kRows[r].forward);
        row.frame = find(kRows[r].frame);
        row.buttons = find(kRows[r].buttons);
        row.backward = find(kRows[r].backward);
        row.placeholder = find(kRows[r].placeholder);
        // The arrows have no entry in the action table. OnButtonEvent recognises them by comparing
        // the sender with the row's own pointers.
        for (CXFrame* arrow : {row.forward.p, row.backward.p}) {
            if (arrow) {
                arrow->AddEventObserver(kButtonClick, &m_observer);
            }
        }
    }
    for (const TAction& action : Actions()) {
        bindButton(action.name);
    }
    // The hide and show buttons take turns: at the start the hide button is visible, and
    // SwapMarkupButtons exchanges them.
    for (const wchar_t* name : {L"btnMTShowDim", L"btnDTShowDim"}) {
        if (CXButton* button = FindButton(name)) {
            button->SetVisible(false);
        }
    }
    for (TRow& row : m_rows) {
        if (!row.placeholder) {
            continue;
        }
        row.layers = new CLayerComboBoxTB();
        row.layers->SetDockType(kDockLeft);
        row.layers->SetMarginType(0);
        // The placeholder's size is already in device pixels.
        row.layers->SetRect(RECT{0, 0, row.placeholder->GetWidth(), row.placeholder->GetHeight()}, false);
        // The list's rows are laid out from the row size when the face is made: without it the list
        // drops down as an empty strip.
        row.layers->SetListItemSize(SIZE{232, 24}, true);
        row.layers->SetNormalBkgnd(FrameCellPicture(0).p);
        row.layers->SetHotBkgnd(FrameCellPicture(1).p);
        row.layers->SetDroppedBkgnd(FrameCellPicture(2).p);
        row.layers->SetNormalArrowImage(L"\\common\\arrow_drop.png");
        row.layers->SetHotArrowImage(L"\\common\\arrow_drop.png");
        row.layers->SetDroppedArrowImage(L"\\common\\arrow_drop.png");
        row.layers->SetListPadding(RECT{4, 4, 4, 4}, false);
        row.layers->SetListBkgnd(FrameCellPicture(0).p);
        row.layers->SetListBkColor(0xFFFFFF);
        row.layers->SetListHotItemColor(0xEBE9E7);
        row.layers->SetListSelItemColor(0xEBE9E7);
        row.layers->SetIconGap(4);
        row.layers->SetTextGap(8);
        row.layers->SetTextColor(RGB(0x33, 0x33, 0x33));
        row.layers->SetFontHeight(-12);
        // Picking a layer in the list is sent as a command with the layer's id; the toolbar does
        // not change the database itself.
        row.layers->SetSelChangedHandler([this](OdDbObjectId id) { Send(dtc_set_current_layer, 0, id); });
        row.layers->SetParent(row.placeholder.p);
    }
    // Gives every split button its first icon and stored mode. The buttons must be bound by now,
    // because SetFamilyMode finds them by name. Rotation starts at 3, the custom angle, and the
    // other families at their first entry.
    for (int f = 0; f < kFamilyCount; ++f) {
        SetFamilyMode(static_cast<DocToolSplitFamily>(f), f == kFamilyRotate ? 3 : 1);
    }
    for (int r = 0; r < kRowCount; ++r) {
        TRow& row = m_rows[r];
        if (!row.panel || !row.buttons) {
            continue;
        }
        for (CXFrame* arrow : {row.forward.p, row.backward.p}) {
            if (arrow) {
                arrow->SetVisible(false);
            }
        }
        if (r == kRowCount - 1) {
            for (const wchar_t* name : {L"btnHService", L"btnHUpdate"}) {
                if (CXButton* button = FindButton(name)) {
                    button->SetVisible(false);
                }
            }
        }
        // The sum includes hidden children, which is why the help row needs the correction that
        // follows.
        int width = GetRowContentWidth(row.buttons.p);
        if (r == kRowCount - 1) {
            // The help row leaves its two hidden buttons out of its width.
            for (const wchar_t* name : {L"btnHService", L"btnHUpdate"}) {
                if (CXButton* button = FindButton(name)) {
                    // Takes off exactly what the sum added for the button: with margins of 4 on
                    // both sides and a width of 60 that is 68.
                    width -= button->GetMargin().left + button->GetWidth() + button->GetMargin().right;
                }
            }
        }
        // Strip, frame and panel begin equally wide, with nothing cut off. The strip keeps this
        // full width from here on, and FitToolRow compares it with the available space.
        row.buttons->SetWidth(width, false);
        if (row.frame) {
            row.frame->SetWidth(width, false);
        }
        row.panel->SetWidth(width, false);
        row.panel->SetVisible(false);
    }
    // Every prepared row is hidden at this point, so there is no current row until ShowRow picks
    // one.
    m_currentRow = nullptr;
    UpdateAvailability();
    return true;
}

// Only buttons that carry a fixed command are tested. Split and menu buttons stay enabled, because
// their entries can differ in availability; ShowMenu greys those one by one.
void CDocToolBar::UpdateAvailability() {
    for (auto& [name, button] : m_buttons) {
        const TAction* action = ActionOf(name);
        if (!action) {
            continue;
        }
        bool available = true;
        if (action->kind == EAction::Command || action->kind == EAction::ModeAndCommand) {
            available = IsDocToolCommandAvailable(static_cast<DocToolCmdType>(action->value));
        }
        button->SetEnable(available);
    }
}

// A bad row number or a row without a panel is ignored and the current row stays. The layer list
// is filled before the panel appears, since hidden rows are not kept up to date by cache events.
void CDocToolBar::ShowRow(int row) {
    if (row < 0 || row >= kRowCount || !m_rows[row].panel) {
        return;
    }
    if (m_currentRow) {
        m_currentRow->SetVisible(false);
    }
    RefreshLayerList(row);
    m_currentRow = m_rows[row].panel.p;
    m_currentRow->SetVisible(true);
    Invalidate();
}

// Rebuilds the list from the cache and selects the database's current layer. Without a cache or a
// database the list is emptied, so layers of a drawing that is gone do not remain on offer. Rows
// without a list are skipped.
void CDocToolBar::RefreshLayerList(int row) {
    CLayerComboBoxTB* list = GetLayerList(row);
    if (!list) {
        return;
    }
    if (!m_layerCache || !m_layerCache->database()) {
        list->ClearLayers();
        return;
    }
    LayerEntries entries;
    m_layerCache->GetLayerList(entries);
    list->Create(entries, m_layerCache->database()->getCLAYER());
}

// Switches the toolbar to another layer cache, or to none when the pointer is null. Setting the
// same cache again returns early, which avoids a second registration. The old cache loses its
// observer before the pointer is replaced, because afterwards it could no longer be reached from
// here.
void CDocToolBar::SetLayerCache(std::shared_ptr<CCadLayerCacheMge> cache) {
    if (cache == m_layerCache) {
        return;
    }
    if (m_layerCache) {
        m_layerCache->RemoveObserver(this);
    }
    m_layerCache = std::move(cache);
    if (m_layerCache) {
        m_layerCache->AddObserver(this, [this](CadLayerCacheMgeEvent event, OdDbObjectId, std::size_t) {
            OnLayerCacheEvent(event);
        });
    }
    for (int r = 0; r < kRowCount; ++r) {
        // Only a row on screen needs new contents now; the others are filled when ShowRow brings
        // them up.
        if (m_rows[r].layers && m_rows[r].panel && m_rows[r].panel->IsVisible()) {
            RefreshLayerList(r);
        }
    }
}

void CDocToolBar::OnLayerCacheEvent(int event) {
    // Changes to what a list displays need a rebuild, while a change of the current layer only
    // moves the selection below. The range test relies on the event values between kLayerName and
    // kLayerColor being contiguous and all of this sort.
    const bool rebuild =
        (event >= kLayerName && event <= kLayerColor) || event == kLayerDeleted || event == kLayerAdded;
    for (int r = 0; r < kRowCount; ++r) {
        CLayerComboBoxTB* list = m_rows[r].layers.p;
        if (!list || !m_rows[r].panel || !m_rows[r].panel->IsVisible()) {
            continue;
        }
        if (rebuild) {
            RefreshLayerList(r);
        } else if (event == kLayerCurrent && m_layerCache && m_layerCache->database()) {
            list->SelectLayer(m_layerCache->database()->getCLAYER());
        }
    }
}

// The single way out for commands, whether they come from buttons, menus, layer lists or the
// colour popup. Without a sink the command is logged and dropped.
void CDocToolBar::Send(DocToolCmdType command, std::uint64_t param, OdDbObjectId id) {
    if (m_command) {
        m_command(command, param, id);
    } else {
        LogDebugLine(L"DocToolBar: command %d without a command sink", static_cast<int>(command));
    }
}

// Repeats the entry stored in the button. For the zoom family, data 3 lies within its 4 modes and
// picks entries[2], which is zooming in. Data outside the modes falls back to the family's
// default, and a default of 0 sends nothing.
void CDocToolBar::SendFamily(DocToolSplitFamily family, CXButton* button) {
    const TFamily& f = FamilyOf(family);
    const auto& entries = DocToolMenuEntries(f.menu);
    int entry = button->GetData();
    if (entry < 1 || entry > f.modes) {
        entry = f.defaultEntry;
    }
    if (entry == 0) {
        return;
    }
    // Entries count from 1 while the vector counts from 0. The checks above make sure entry is at
    // least 1 here, so the index cannot go below 0.
    const TDocToolMenuEntry& e = entries[entry - 1];
    Send(e.command, e.param);
}

// Only the top left corner is converted to screen coordinates, and the size is then added back. A
// frame 50 by 20 whose corner maps to (300, 100) gives 300, 100, 350, 120. Without a window the
// host coordinates are returned unchanged.
RECT CDocToolBar::ScreenRectOf(CXFrame* frame) {
    RECT r = frame->GetHostRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT p{r.left, r.top};
    if (HWND host = frame->GetHwnd()) {
        ClientToScreen(host, &p);
    }
    return RECT{p.x, p.y, p.x + w, p.y + h};
}

// Sorts a click by its sender: scroll arrows first, then the bound buttons through their names and
// the action table. A sender found in neither is ignored.
UINT CDocToolBar::OnButtonEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    for (int r = 0; r < kRowCount; ++r) {
        if (m_rows[r].forward && sender == static_cast<CXElement*>(m_rows[r].forward.p)) {
            ScrollRowForward(r);
            return 0;
        }
        if (m_rows[r].backward && sender == static_cast<CXElement*>(m_rows[r].backward.p)) {
            ScrollRowBackward(r);
            return 0;
        }
    }
    CXButton* button = nullptr;
    const TAction* action = nullptr;
    for (auto& [name, b] : m_buttons) {
        if (sender == static_cast<CXElement*>(b.p)) {
            button = b.p;
            action = ActionOf(name);
            break;
        }
    }
    if (!button || !action) {
        return 0;
    }
    switch (action->kind) {
        case EAction::Command:
            Send(static_cast<DocToolCmdType>(action->value), action->param);
            break;
        case EAction::Split:
            SendFamily(static_cast<DocToolSplitFamily>(action->value), button);
            break;
        case EAction::Menu:
            ShowMenu(static_cast<DocToolMenu>(action->value), ScreenRectOf(button));
            break;
        case EAction::HideMarkups:
            // The buttons are swapped right after sending, without waiting for an answer.
            // SetViewState can set the pair again when the view reports its state.
            Send(dtc_hide_markups);
            SwapMarkupButtons(true);
            break;
        case EAction::ShowMarkups:
            Send(dtc_show_markups);
            SwapMarkupButtons(false);
            break;
        case EAction::Background: {
            // If no query sink is set, the colour stays 0 and the popup opens with black
            // preselected.
            std::uint64_t colour = 0;
            if (m_query) {
                m_query(dtc_background_color, colour);
            }
            // A current colour that is not in the table, for example one from the colour dialog,
            // leaves the kind at kBkgClrNone, so no fixed colour is marked.
            int kind = kBkgClrNone;
            for (int k = kBkgClrBlack; k <= kBkgClrWhite; ++k) {
                if ((colour & 0xFFFFFF) == kBackgroundColours[k]) {
                    kind = k;
                }
            }
            ShowBackgroundColorPopup(ScreenRectOf(button), kind);
            break;
        }
        case EAction::Feedback:
            CPictoraSDK::GetInstance()->RequestLaunchFeedback();
            break;
        case EAction::ModeAndCommand:
            // A text row button also moves the split buttons elsewhere. After btnTTMText, which
            // sets mode 2 of kFamilyText, the main text buttons of the home and edit rows show and
            // repeat multiline text.
            SetFamilyMode(static_cast<DocToolSplitFamily>(action->family), action->mode);
            Send(static_cast<DocToolCmdType>(action->value));
            break;
        case EAction::None:
            break;
    }
    return 0;
}

// Exchanges the pair in both the measure row and the annotation row, so the two rows agree
// whichever one was clicked. The argument tells whether the markups are now hidden, in which case
// the show buttons appear.
void CDocToolBar::SwapMarkupButtons(bool hidden) {
    for (const wchar_t* name : {L"btnMTHideDim", L"btnDTHideDim"}) {
        if (CXButton* b = FindButton(name)) {
            b->SetVisible(!hidden);
        }
    }
    for (const wchar_t* name : {L"btnMTShowDim", L"btnDTShowDim"}) {
        if (CXButton* b = FindButton(name)) {
            b->SetVisible(hidden);
        }
    }
}

// Makes a mode the current one for a family: its main buttons get the entry's icon and keep the
// mode as their data, which SendFamily reads on the next click. It sends no command itself. The
// mode state lives in the buttons alone, so buttons that were not bound are simply passed over.
void CDocToolBar::SetFamilyMode(DocToolSplitFamily family, int mode) {
    const TFamily& f = FamilyOf(family);
    const auto& entries = DocToolMenuEntries(f.menu);
    // A mode outside the family's range still needs a picture, so the first entry is taken, or the
    // third for rotation. The data below stores the mode as given, and SendFamily applies its own
    // default then.
    const int entry = mode >= 1 && mode <= f.modes ? mode : (family == kFamilyRotate ? 3 : 1);
    const TDocToolMenuEntry& e = entries[entry - 1];
    for (const wchar_t* name : f.mains) {
        CXButton* button = FindButton(name);
        if (!button) {
            continue;
        }
        if (e.icon) {
            const std::wstring path = std::wstring(L"\\Viewer\\docframe\\") + e.icon + L".png";
            XPtr<CSDImage> image = SkinImage(path.c_str());
            // The same picture serves for the three button states.
            for (int state = 0; state < 3; ++state) {
                button->Ico[state] = image.p;
            }
        }
        button->SetData(mode);
        button->Invalidate();
    }
    // The zoom arrow carries a caption that names the chosen mode, so it is updated in every row
    // and not only in the one being used.
    if (family == kFamilyZoom) {
        for (const TRowNames& row : kRows) {
            if (CXButton* arrow = FindButton(row.zoomArrow)) {
                arrow->SetTextAll(e.text);
            }
        }
    }
}

// Opens a menu under the given screen rectangle. The menu object is created on first use and kept,
// with its observer added once, while the items are filled in anew on each opening.
void CDocToolBar::ShowMenu(DocToolMenu menu, RECT anchor) {
    XPtr<CXMenuEx>& m = m_menus[menu];
    if (!m) {
        m = new CXMenuEx();
        CreateSkinMenu(m, 0);
        m->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    m->HotItem = nullptr;
    m->RemoveAllItems();
    const auto& entries = DocToolMenuEntries(menu);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Index 3 is the entry that restores the original view; the line sets it apart from the
        // three rotations above it.
        if (menu == kMenuRotate && i == 3) {
            XPtr<CXBrush> line(new CXBrush());
            line->SetColor(RGB(230, 230, 230));
            m->AddSeparator(line.p, RECT{4, 4, 4, 4});
        }
        const RECT margin = i == 0 ? RECT{4, 6, 4, 0} : RECT{4, 0, 4, 0};
        const std::wstring icon =
            entries[i].icon ? std::wstring(L"\\Viewer\\docframe\\") + entries[i].icon + L".png" : L"";
        // The item data is the entry number counted from 1, which OnMenuEvent turns back into an
        // index.
        CXMenuItem2* item =
            AddSkinMenuItem(m.p, margin, entries[i].text, static_cast<int>(i) + 1,
                            icon.empty() ? L"" : icon.c_str(), 0, menu == kMenuZoom ? L"    " : L"  ");
        if (item && !IsDocToolCommandAvailable(entries[i].command)) {
            item->SetEnable(false);
        }
    }
    SIZE size{};
    m->GetPopupSize(&size);
    const int gap = Scaled(menu == kMenuZoom ? 4 : 3);
    // Left edges line up and the menu starts just below the button. An anchor with left 100 and
    // bottom 60, a gap of 3 and a menu of 120 by 90 give 100, 63, 220, 153.
    RECT r{anchor.left, anchor.bottom + gap, anchor.left + size.cx, anchor.bottom + gap + size.cy};
    m->ChosenItem = nullptr;
    m->PopupAtPoint(GetHwnd(), &r, false);
}

// Makes a new popup for every opening and lets go of the previous one first. The kind it reports
// goes to OnBackgroundClrChosen, which handles it later and not inside the popup's callback.
void CDocToolBar::ShowBackgroundColorPopup(RECT anchor, int preselected) {
    m_lastPreselected = preselected;
    m_bkgPopup = nullptr;
    m_bkgPopup = new CSelectBackgroundClrWnd();
    m_bkgPopup->SetCallback([this](int kind) { OnBackgroundClrChosen(kind); });
    m_bkgPopup->SetCurrentKind(preselected);
    SIZE size{};
    m_bkgPopup->GetPopupSize(&size);
    const int left = anchor.left + Scaled(2), top = anchor.bottom + Scaled(4);
    m_bkgPopup->PopupAt(GetHwnd(), RECT{left, top, left + size.cx, top + size.cy}, true);
}

// Finds the menu by its sender, then the entry by the item's data, and ignores data outside the
// list. The mode is stored before the command is sent, so the main button already shows the new
// choice when the sink runs.
UINT CDocToolBar::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen || !sender) {
        return 0;
    }
    for (int menu = 0; menu < kMenuCount; ++menu) {
        if (!m_menus[menu] || sender != static_cast<CXElement*>(m_menus[menu].p)) {
            continue;
        }
        XPtr<CXMenuItem2> item(m_menus[menu]->GetChosenItem());
        if (!item) {
            return 0;
        }
        const auto& entries = DocToolMenuEntries(static_cast<DocToolMenu>(menu));
        const int entry = item->GetData();
        if (entry < 1 || entry > static_cast<int>(entries.size())) {
            return 0;
        }
        const int family = FamilyOfMenu(static_cast<DocToolMenu>(menu));
        // Picking entry 2 of the rotate menu changes the main button, while entry 4 lies beyond
        // its 3 modes and is only sent. Menus without a family skip this step.
        if (family >= 0 && entry <= FamilyOf(family).modes) {
            SetFamilyMode(static_cast<DocToolSplitFamily>(family), entry);
        }
        Send(entries[entry - 1].command, entries[entry - 1].param);
        return 0;
    }
    return 0;
}

// The task owns a reference to the toolbar, so the toolbar stays alive until the choice has been
// applied, even if it is released elsewhere in the meantime.
void CDocToolBar::OnBackgroundClrChosen(int kind) {
    XPtr<CDocToolBar> self(this);
    PostUITask([self, kind] { self->ApplyBackgroundClr(kind); });
}

// A fixed kind sends its table colour at once. The "more" kind opens the colour dialog below the
// background button, and any other kind is ignored.
void CDocToolBar::ApplyBackgroundClr(int kind) {
    if (kind >= kBkgClrBlack && kind <= kBkgClrWhite) {
        Send(dtc_background_color, kBackgroundColours[kind]);
        return;
    }
    if (kind != kBkgClrMore) {
        return;
    }
    CXButton* button = FindButton(L"btnFTBackgound");
    if (!button) {
        return;
    }
    const RECT r = ScreenRectOf(button);
    m_lastDialogPoint = POINT{r.left - Scaled(2), r.bottom + Scaled(4)};
    COLORREF colour = 0;
    if (OpenColorDialog(GetHwnd(), m_lastDialogPoint, colour)) {
        // Only the 24 colour bits are sent. This mask is needed here too, since a replacement
        // dialog returns its value unmasked.
        Send(dtc_background_color, colour & 0xFFFFFF);
    }
}

// Passing an empty function brings the system dialog back.
void CDocToolBar::SetColorDialogForTest(ColorDialog dialog) {
    ColorDialogFn() = std::move(dialog);
}

// Shows the state of the view on the buttons. States 66 and 67 only concern the markup pair and
// return before the pushed buttons are touched, so the running tool keeps its mark. Any other
// state first releases the buttons of the previous one; a state missing from the table therefore
// leaves none pushed.
void CDocToolBar::SetViewState(int state) {
    if (state == 66 || state == 67) {
        SwapMarkupButtons(state == 66);
        return;
    }
    for (CXButton* button : m_pushed) {
        button->SetState(kStateNormal);
    }
    m_pushed.clear();
    // State 2 also switches the zoom family to its second mode, the window zoom, so the button
    // that gets pushed shows the icon of that tool.
    if (state == 2) {
        SetFamilyMode(kFamilyZoom, 2);
    }
    for (const TPushed& entry : PushedTable()) {
        if (state < entry.from || state > entry.to) {
            continue;
        }
        for (const wchar_t* name : entry.names) {
            if (CXButton* button = FindButton(name)) {
                m_pushed.push_back(button);
            }
        }
    }
    for (CXButton* button : m_pushed) {
        button->SetState(kStatePushed);
    }
}

// Adds up widths and horizontal margins of all children, hidden ones included. A null panel gives
// 0.
int CDocToolBar::GetRowContentWidth(CXFrame* panel) {
    int width = 0;
    for (int i = 0; panel && i < panel->GetChildCount(); ++i) {
        CXFrame* child = panel->GetChild(i);
        const RECT m = child->GetMargin();
        width += m.left + child->GetWidth() + m.right;
    }
    return width;
}

// The scroll position is kept as the left margin of the strip: 0 shows the start of the row, and
// -80 means that 80 pixels are hidden on the left. No other copy of it exists.
int CDocToolBar::GetRowOffset(int row) const {
    return m_rows[row].buttons ? m_rows[row].buttons->GetMargin().left : 0;
}

// The row must have its buttons strip; callers check that first. Limits are also the callers'
// task, and they keep the value between 0 and minus the hidden width.
void CDocToolBar::SetRowOffset(int row, int offset) {
    RECT m = m_rows[row].buttons->GetMargin();
    m.left = offset;
    m_rows[row].buttons->SetMargin(m, false);
}

void CDocToolBar::FitAllRows(int availableWidth) {
    for (int r = 0; r < kRowCount; ++r) {
        FitToolRow(availableWidth, r);
    }
}

// Fits a row to the space it is given. If the full strip fits, the row is centred, unscrolled and
// without arrows; otherwise it fills the space from the left and scrolls. Called again with enough
// room and nothing to change, it returns early and requests no layout.
void CDocToolBar::FitToolRow(int availableWidth, int row) {
    TRow& r = m_rows[row];
    if (!r.panel || !r.frame || !r.buttons) {
        return;
    }
    const int content = r.buttons->GetWidth();
    if (content <= availableWidth) {
        if (r.panel->GetWidth() == content && r.panel->GetDockType() == kDockCenter) {
            return;
        }
        for (CXFrame* arrow : {r.forward.p, r.backward.p}) {
            if (arrow) {
                arrow->SetVisible(false);
            }
        }
        r.buttons->SetMargin(RECT{0, 0, 0, 0}, false);
        r.frame->SetWidth(content, false);
        r.panel->SetWidth(content, false);
        r.panel->SetDockType(kDockCenter);
    } else {
        r.panel->SetDockType(kDockLeft);
        r.panel->SetWidth(availableWidth, false);
        if (r.backward) {
            RECT m = r.backward->GetMargin();
            // Puts the arrow at the right end: in a space of 600 an arrow 20 wide gets a left
            // margin of 580.
            m.left = availableWidth - r.backward->GetWidth();
            r.backward->SetMargin(m, false);
        }
        // The old width has to be read before it is overwritten, since the step below needs the
        // difference.
        const int old = r.frame->GetWidth();
        r.frame->SetWidth(availableWidth, false);
        const int offset = GetRowOffset(row);
        if (old < availableWidth && offset < 0) {
            // Extra room first uncovers buttons hidden on the left. With a strip of 900 scrolled
            // by -300, widening from 600 to 700 gives -300 + 100 = -200, so the right end still
            // meets the edge and no empty gap opens there. The limit of 0 stops at the start of
            // the row.
            SetRowOffset(row, std::min(0, offset + availableWidth - old));
        }
        UpdateRowArrows(row, content, availableWidth);
    }
    r.panel->RequestLayout();
}

// Shows an arrow only while there is something to reach on its side. With 900 pixels of content
// and 600 visible, offset 0 shows only the backward arrow, -300 shows only the forward one, and
// -100 shows both.
void CDocToolBar::UpdateRowArrows(int row, int content, int visible) {
    const int offset = GetRowOffset(row);
    CXFrame* panel = m_rows[row].panel.p;
    auto show = [panel](CXFrame* arrow, bool on) {
        // Compares with the arrow's own flag, so that a layout is requested only on a real change
        // and not on every scroll step.
        if (arrow && arrow->OwnVisible() != on) {
            arrow->SetVisible(on);
            // A shown arrow gets its place in the row's next layout.
            panel->RequestLayout();
            panel->Invalidate();
        }
    };
    show(m_rows[row].forward.p, offset < 0);
    show(m_rows[row].backward.p, -offset < content - visible);
}

// Moves the view towards the start of the row by 40 scaled pixels. The last step is shortened:
// without scaling, -25 + 40 would be 15 and is held at 0. At the start already, it does nothing.
void CDocToolBar::ScrollRowForward(int row) {
    TRow& r = m_rows[row];
    if (!r.frame || !r.buttons) {
        return;
    }
    const int offset = GetRowOffset(row);
    if (offset >= 0) {
        return;
    }
    SetRowOffset(row, std::min(0, offset + Scaled(40)));
    r.frame->RequestLayout();
    r.frame->Invalidate();
    UpdateRowArrows(row, r.buttons->GetWidth(), r.frame->GetWidth());
}

// The opposite direction, limited by the width that does not fit. With 300 hidden pixels and
// offset -280, a full step would reach -320 and is held at -300. If nothing is hidden further
// right it returns unchanged.
void CDocToolBar::ScrollRowBackward(int row) {
    TRow& r = m_rows[row];
    if (!r.frame || !r.buttons) {
        return;
    }
    const int hidden = r.buttons->GetWidth() - r.frame->GetWidth();
    const int offset = GetRowOffset(row);
    if (-offset >= hidden) {
        return;
    }
    SetRowOffset(row, std::max(-hidden, offset - Scaled(40)));
    r.frame->RequestLayout();
    r.frame->Invalidate();
    // Comes after the new offset is set, because the arrows are decided from it; reaching the end
    // hides the arrow that was just clicked.
    UpdateRowArrows(row, r.buttons->GetWidth(), r.frame->GetWidth());
}
