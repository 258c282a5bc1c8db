// The strip of tool buttons under the row selector: nine rows, one shown at a time. Every click ends,
// directly or through a drop-down menu, in one DocToolCmdType command handed to the document frame,
// which carries it out on the active drawing. The bar also draws the running tool's buttons pushed
// and follows the markup visibility the view reports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XMenuEx.h"
#include "ui/core/XDockPanel.h"

class CCadLayerCacheMge;
class CLayerComboBoxTB;
class CSelectBackgroundClrWnd;

enum DocToolCmdType : int {
    dtc_zoom_all = 0,
    dtc_zoom_window,
    dtc_zoom_in,
    dtc_zoom_out,
    dtc_pan,
    dtc_auto_measure,
    dtc_extract_text_all,
    dtc_extract_text_region,
    dtc_extract_table,
    dtc_convert_to_t3,
    dtc_pdf_region,
    dtc_pdf_all,
    dtc_pdf_batch,
    dtc_image_region,
    dtc_image_all,
    dtc_image_batch,
    dtc_frame_output,
    dtc_background_color,
    dtc_layer_manager,
    dtc_measure_length,
    dtc_measure_perimeter,
    dtc_measure_area,
    dtc_measure_radius,
    dtc_measure_circle,
    dtc_measure_hatch,
    dtc_measure_coordinate,
    dtc_measure_arc_length,
    dtc_measure_angle,
    dtc_measure_polyline,
    dtc_measure_scale,
    dtc_delete_markup,
    dtc_delete_all_markups,
    dtc_show_markups,
    dtc_hide_markups,
    dtc_set_current_layer,
    dtc_hide_selected_layers,
    dtc_hide_other_layers,
    dtc_show_all_layers,
    dtc_lock_all_layers,
    dtc_unlock_all_layers,
    dtc_freeze_all_layers,
    dtc_thaw_all_layers,
    dtc_draw_line,
    dtc_draw_perp_line,
    dtc_draw_free_line,
    dtc_draw_cloud_line,
    dtc_draw_arrow_line,
    dtc_draw_double_arrow_line,
    dtc_draw_polyline,
    dtc_draw_spline,
    dtc_draw_arc_3pt,
    dtc_draw_arc_cse,
    dtc_draw_circle_radius,
    dtc_draw_circle_diameter,
    dtc_draw_circle_2pt,
    dtc_draw_circle_3pt,
    dtc_draw_ellipse,
    dtc_draw_rect,
    dtc_draw_text,
    dtc_draw_mtext,
    dtc_draw_hatch,
    dtc_delete,
    dtc_copy,
    dtc_copy_across_files,
    dtc_cut,
    dtc_paste,
    dtc_modify,
    dtc_modify_text,
    dtc_move,
    dtc_scale,
    dtc_rotate,
    dtc_explode,
    dtc_mirror,
    dtc_break,
    dtc_find_text,
    dtc_annot_text,
    dtc_annot_leader,
    dtc_annot_mleader,
    dtc_annot_note_leader,
    dtc_annot_cloud_line,
    dtc_annot_free_line,
    dtc_annot_rect,
    dtc_annot_ellipse,
    dtc_annot_settings,
    dtc_annot_move,
    dtc_annot_modify,
    dtc_pdf_to_cad,
    dtc_convert_version,
    dtc_convert_format,
    dtc_dxf_to_dwg,
    dtc_settings,
    dtc_compare,
    dtc_split_drawing,
    dtc_insert_drawing,
    dtc_find_block,
    dtc_rotate_cw90,
    dtc_rotate_ccw90,
    dtc_rotate_custom,
    dtc_rotate_restore,
    dtc_measure_statistics,
    dtc_layout_to_model,
    dtc_insert_table_file,
    dtc_insert_custom_table,
    dtc_insert_image,
    dtc_xref_manager,
    dtc_attach_xref,
};
inline constexpr int kDocToolCmdCount = dtc_attach_xref + 1;

// The choices of the background-colour chooser; 0 preselects nothing, 5 asks with the colour dialog.
enum SelectBackgroundClrType : int {
    kBkgClrNone = 0,
    kBkgClrBlack = 1,
    kBkgClrDark = 2,
    kBkgClrGrey = 3,
    kBkgClrWhite = 4,
    kBkgClrMore = 5,
};

// Families of split buttons: the buttons of one family share one mode (the entry of its menu chosen last).
enum DocToolSplitFamily : int {
    kFamilyZoom,
    kFamilyExtract,
    kFamilyTextExtract,
    kFamilyRotate,
    kFamilyToPdf,
    kFamilyToImage,
    kFamilyDeleteMarkup,
    kFamilyLine,
    kFamilyArc,
    kFamilyCircle,
    kFamilyCopy,
    kFamilyText,
    kFamilyModify,
    kFamilyTable,
    kFamilyCount,
};

enum DocToolMenu : int {
    kMenuZoom,
    kMenuExtract,
    kMenuTextExtract,
    kMenuRotate,
    kMenuToImage,
    kMenuToPdf,
    kMenuDeleteMarkup,
    kMenuLine,
    kMenuArc,
    kMenuCircle,
    kMenuCopy,
    kMenuText,
    kMenuModify,
    kMenuTable,
    kMenuMoreMeasure,
    kMenuMoreConvert,
    kMenuMoreDimension,
    kMenuMoreDraw,
    kMenuMoreEdit,
    kMenuMoreCadTool,
    kMenuCount,
};

// One entry of a drop-down menu: id = index + 1.
struct TDocToolMenuEntry {
    const wchar_t* text;
    const wchar_t* icon;  // file under \Viewer\docframe\, null for none
    DocToolCmdType command;
    std::uint64_t param;
};
const std::vector<TDocToolMenuEntry>& DocToolMenuEntries(DocToolMenu menu);

// The commands whose work has landed; the others are shown disabled and log one line when reached.
bool IsDocToolCommandAvailable(DocToolCmdType command);
// The converter page a tool-bar entry starts the converter on; null for the other entries.
const wchar_t* ConverterPageOfCommand(DocToolCmdType command);

inline constexpr IID IID_CDocToolBar = np::MakeGuid("9C1E4B7A-2D35-4F68-A0B9-3E7D5C2F8A41");

class CDocToolBar : public CXDockPanel {
public:
    using CommandSink = std::function<void(DocToolCmdType, std::uint64_t, OdDbObjectId)>;
    using QuerySink = std::function<void(DocToolCmdType, std::uint64_t&)>;
    // Opens the colour dialog owned by a window with the hook placing it at a screen point; false
    // when cancelled. Tests replace it.
    using ColorDialog = std::function<bool(HWND owner, POINT topLeft, COLORREF& color)>;

    static constexpr int kRowCount = 9;

    CDocToolBar();
    ~CDocToolBar() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void SetCommandSink(CommandSink sink) { m_command = std::move(sink); }
    void SetQuerySink(QuerySink sink) { m_query = std::move(sink); }
    bool InitLayout();
    void SetLayerCache(std::shared_ptr<CCadLayerCacheMge> cache);
    void SetViewState(int state);
    void OnBackgroundClrChosen(int kind);
    void ApplyBackgroundClr(int kind);
    UINT OnButtonEvent(int id, CXElement* sender, INT_PTR data);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR data);

    // Mode setters: every main button of the family takes the entry's icon and the mode; the zoom
    // family also writes the entry's text on the nine zoom arrows.
    void SetFamilyMode(DocToolSplitFamily family, int mode);
    void ShowMenu(DocToolMenu menu, RECT anchor);
    // The background chooser popup under the button, the current kind shown pushed.
    void ShowBackgroundColorPopup(RECT anchor, int preselected);
    void RefreshLayerList(int row);

    // Row fitting and scrolling: a row narrower than the bar stands centred; a wider one fills the
    // bar and scrolls by a step with its two arrows. The offset is the buttons panel's left margin.
    static int GetRowContentWidth(CXFrame* panel);
    void FitToolRow(int availableWidth, int row);
    void FitAllRows(int availableWidth);
    void ScrollRowForward(int row);
    void ScrollRowBackward(int row);
    int GetRowOffset(int row) const;
    CXFrame* GetRowArrow(int row, bool forward) const {
        return forward ? m_rows[row].forward.p : m_rows[row].backward.p;
    }

    // Rows: 0 home ... 8 help, in the order of the selector.
    CXFrame* GetRowPanel(int row) const { return m_rows[row].panel.p; }
    CXFrame* GetCurrentRow() const { return m_currentRow; }
    void ShowRow(int row);
    CXButton* FindButton(const wchar_t* name) const;
    CXMenuEx* GetMenu(DocToolMenu menu) const { return m_menus[menu].p; }
    CLayerComboBoxTB* GetLayerList(int row) const;
    const std::vector<CXButton*>& GetPushedButtons() const { return m_pushed; }
    int GetLastPreselectedBackground() const { return m_lastPreselected; }
    CSelectBackgroundClrWnd* GetBackgroundPopup() const { return m_bkgPopup.p; }
    // The top-left corner the colour dialog was placed at the last time it opened.
    POINT GetLastColorDialogPoint() const { return m_lastDialogPoint; }
    static void SetColorDialogForTest(ColorDialog dialog);

private:
    struct TRow {
        XPtr<CXFrame> panel, forward, frame, buttons, backward, placeholder;
        XPtr<CLayerComboBoxTB> layers;
    };
    RECT ScreenRectOf(CXFrame* frame);
    void Send(DocToolCmdType command, std::uint64_t param = 0, OdDbObjectId id = {});
    void SendFamily(DocToolSplitFamily family, CXButton* button);
    void SwapMarkupButtons(bool hidden);
    void UpdateAvailability();
    void OnLayerCacheEvent(int event);
    void UpdateRowArrows(int row, int content, int visible);
    void SetRowOffset(int row, int offset);

    TXEventObserverObj<CDocToolBar> m_observer;
    CommandSink m_command;
    QuerySink m_query;
    std::array<TRow, kRowCount> m_rows;
    std::vector<std::pair<std::wstring, XPtr<CXButton>>> m_buttons;
    std::array<XPtr<CXMenuEx>, kMenuCount> m_menus;
    XPtr<CSelectBackgroundClrWnd> m_bkgPopup;
    CXFrame* m_currentRow = nullptr;
    std::vector<CXButton*> m_pushed;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    int m_lastPreselected = -1;
    POINT m_lastDialogPoint{};
};

// Row panel name of a row, for the selector.
const wchar_t* DocToolRowPanelName(int row);
