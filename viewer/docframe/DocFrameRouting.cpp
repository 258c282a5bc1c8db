// The frame's side of the bars: tool-bar commands and queries, selector-bar commands and the views'
// notices, each carried out on the active drawing's view or editor.
#include <string>

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/UsageEvents.h"
#include "app/windows/NormalConfirmBox.h"
#include "kithost/ThumnailImageMge.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "viewer/mainframe/ConverterLauncher.h"
#include "viewer/mainframe/PVMainFrame.h"

namespace {

// Measure commands: the usage event's action word and the tool id.
struct TMeasureTool {
    DocToolCmdType command;
    const wchar_t* action;
    int toolId;
};

// OnDocToolCmd searches this table before its switch and before ToolIdOf, so a command listed here
// is carried out by MeasureToolCommand and never reaches those.
constexpr TMeasureTool kMeasureTools[] = {
    {dtc_auto_measure, L"auto_measure", 111},           {dtc_measure_length, L"measure_lenght", 102},
    {dtc_measure_perimeter, L"measure_perimeter", 110}, {dtc_measure_area, L"measure_area", 109},
    {dtc_measure_radius, L"measure_radius", 103},       {dtc_measure_circle, L"measure_circle", 106},
    {dtc_measure_hatch, L"measure_hatch", 107},         {dtc_measure_coordinate, L"measure_coordinate", 108},
    {dtc_measure_arc_length, L"measure_arclen", 104},   {dtc_measure_angle, L"measure_angular", 105},
    {dtc_measure_polyline, L"measure_polyline", 113},
};

// Tool commands that start a tool of the view by id (drawing, edit, markup and layer tools).
int ToolIdOf(DocToolCmdType command) {
    // An id of 0 means that the command starts no tool; OnDocToolCmd relies on that, so no real
    // tool may be mapped to 0. These ids are compared elsewhere too: the 2 of the window zoom is
    // the one the zoom commands look for in the editor.
    switch (command) {
        case dtc_zoom_window:
            return 2;
        case dtc_pan:
            return 1;
        case dtc_delete_markup:
            return 112;
        case dtc_hide_selected_layers:
            return 167;
        case dtc_hide_other_layers:
            return 168;
        case dtc_draw_line:
            return 144;
        case dtc_draw_perp_line:
            return 145;
        case dtc_draw_free_line:
            return 127;
        case dtc_draw_cloud_line:
            return 121;
        case dtc_draw_arrow_line:
            return 146;
        case dtc_draw_double_arrow_line:
            return 147;
        case dtc_draw_polyline:
            return 148;
        case dtc_draw_spline:
            return 149;
        case dtc_draw_arc_3pt:
            return 150;
        case dtc_draw_arc_cse:
            return 151;
        case dtc_draw_circle_radius:
            return 152;
        case dtc_draw_circle_diameter:
            return 153;
        case dtc_draw_circle_2pt:
            return 154;
        case dtc_draw_circle_3pt:
            return 155;
        case dtc_draw_ellipse:
            return 156;
        case dtc_draw_rect:
            return 157;
        case dtc_draw_text:
            return 117;
        case dtc_draw_mtext:
            return 119;
        case dtc_draw_hatch:
            return 158;
        case dtc_delete:
            return 132;
        case dtc_copy:
            return 133;
        case dtc_copy_across_files:
            return 134;
        case dtc_cut:
            return 135;
        case dtc_paste:
            return 138;
        case dtc_modify:
            return 114;
        case dtc_modify_text:
            return 116;
        case dtc_move:
            return 130;
        case dtc_scale:
            return 139;
        case dtc_rotate:
            return 140;
        case dtc_explode:
            return 141;
        case dtc_mirror:
            return 142;
        case dtc_break:
            return 143;
        case dtc_annot_text:
            return 118;
        case dtc_annot_leader:
            return 123;
        case dtc_annot_mleader:
            return 124;
        case dtc_annot_note_leader:
            return 125;
        case dtc_annot_cloud_line:
            return 122;
        case dtc_annot_free_line:
            return 126;
        case dtc_annot_rect:
            return 128;
        case dtc_annot_ellipse:
            return 129;
        case dtc_annot_move:
            return 131;
        case dtc_annot_modify:
            return 115;
        case dtc_split_drawing:
            return 136;
        case dtc_insert_drawing:
            return 137;
        default:
            return 0;
    }
}

}  // namespace

const wchar_t* ConverterPageOfCommand(DocToolCmdType command) {
    // A null result is how OnDocToolCmd recognises that a command doesn't belong to the converter,
    // so each page returned here must be non-null.
    switch (command) {
        case dtc_convert_version:
            return kConvertVersion;
        case dtc_convert_format:
            return kConvertFormat;
        case dtc_dxf_to_dwg:
            return kConvertFromDxf;
        case dtc_pdf_to_cad:
            return kConvertFromPdf;
        case dtc_convert_to_t3:
            return kConvertToT3;
        case dtc_pdf_batch:
            return kConvertToPdf;
        case dtc_image_batch:
            return kConvertToImage;
        default:
            return nullptr;
    }
}

// Works through the command in stages, and the first that matches ends it: background colour,
// availability, converter pages, measure tools, the switch, and last the plain tool ids. The order
// matters, because the early stages do without a view while the later ones use it unchecked.
void CMDIDocFrame::OnDocToolCmd(DocToolCmdType command, std::uint64_t param, OdDbObjectId id) {
    if (command < 0 || command >= kDocToolCmdCount || !m_active) {
        return;
    }
    if (command == dtc_background_color) {
        // Keeps the low 24 bits, the red, green and blue of a COLORREF: 0xFF112233 becomes
        // 0x112233. Without the mask, stray high bits would make an equal colour look changed
        // below.
        const COLORREF colour = static_cast<COLORREF>(param & 0xFFFFFF);
        auto status = m_statusBar->GetStatus();
        // Picking the current colour again ends here, which spares a write of the configuration
        // and a round of notices.
        if (status->backgroundColor == colour) {
            return;
        }
        // The new colour goes into the status first, then into the saved configuration, and the
        // changed status is then passed on to OnDocStatusChange.
        status->backgroundColor = colour;
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        config->bkgclr = static_cast<int>(colour);
        config->Save();
        OnDocStatusChange(DocStatusBackground, status);
        return;
    }
    if (!IsDocToolCommandAvailable(command)) {
        LogDebugLine(L"DocFrame: tool command %d is not built yet", static_cast<int>(command));
        return;
    }
    if (const wchar_t* page = ConverterPageOfCommand(command)) {
        // The converter starts on its page with this drawing; a drawing without a file of its own
        // gives none, and PDF to CAD never takes a drawing.
        CCadView* shown = m_active->GetView();
        // A document without a view counts as having its own file as long as its path isn't empty.
        const bool ownFile = !m_active->GetPath().empty() && !(shown && shown->HasNoOwnFile());
        const std::wstring input = command == dtc_pdf_to_cad || !ownFile ? std::wstring() : m_active->GetPath();
        if (CPVMainFrame* frame = CPVMainFrame::PeekInstance()) {
            frame->StartConvert(page, input);
        } else {
            StartConverter(nullptr, page, input);
        }
        return;
    }
    // From here on the view is needed, so a document without one ends the command; the converter
    // commands above still work for it.
    CCadView* view = m_active->GetView();
    if (!view) {
        return;
    }
    // Null when the view has no editor or one of another class. That is no reason to stop here,
    // since many commands need just the view; the cases that use the editor test it themselves.
    auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
    for (const TMeasureTool& tool : kMeasureTools) {
        if (tool.command == command) {
            ReportEvent(tool.action, L"none", L"");
            view->MeasureToolCommand(tool.toolId);
            return;
        }
    }
    // Shared by the zoom and rotate cases, which change the editor's view directly and must then
    // ask for the repaint themselves.
    auto repaint = [view] {
        view->InvalidateModel(false);
        view->Invalidate(true);
    };
    // Each listed case returns, so the code after the switch is reached through default alone.
    switch (command) {
        case dtc_extract_text_all:
        case dtc_extract_text_region:
            view->StartTextExtraction(command == dtc_extract_text_all);
            return;
        case dtc_extract_table:
            view->ExtractTableCommand();
            return;
        case dtc_pdf_region:
        case dtc_pdf_all:
            view->ExportPdfCommand(command == dtc_pdf_all ? 1 : 0, 0);
            return;
        case dtc_image_region:
        case dtc_image_all:
            view->ExportImageCommand(command == dtc_image_all ? 1 : 0, 0);
            return;
        case dtc_zoom_all:
        case dtc_zoom_in:
        case dtc_zoom_out:
            if (!editor) {
                return;
            }
            // Tool 2 is the window zoom. It is ended before another zoom is applied, with the
            // pending wheel zoom flushed first; a different running tool, such as a measurement,
            // is left active.
            if (editor->GetActiveToolId() == 2) {
                editor->FlushWheelZoom();
                editor->CancelTool();
            }
            if (command == dtc_zoom_all) {
                editor->ZoomExtents();
            } else if (command == dtc_zoom_in) {
                editor->ZoomIn();
            } else {
                editor->ZoomOut();
            }
            repaint();
            return;
        case dtc_rotate_cw90:
        case dtc_rotate_ccw90:
        case dtc_rotate_restore:
            if (!editor) {
                return;
            }
            if (command == dtc_rotate_cw90) {
                editor->RotateClockwise90();
            } else if (command == dtc_rotate_ccw90) {
                editor->RotateCounterClockwise90();
            } else {
                editor->RestoreInitialView();
            }
            repaint();
            return;
        case dtc_rotate_custom:
            if (!editor) {
                return;
            }
            view->AdvanceOperationStamp();
            view->CloseToolWindows(true);
            // Works as a toggle: the command given while tool 164 runs ends that tool, otherwise
            // it starts it. Tool windows are closed in both cases.
            if (editor->GetActiveToolId() == 164) {
                editor->FlushWheelZoom();
                editor->CancelTool();
            } else {
                editor->StartTool(164);
            }
            return;
        case dtc_measure_scale:
            view->ToolCommand(169);
            return;
        case dtc_compare:
            StartCompare();
            return;
        case dtc_layout_to_model:
            view->LayoutToModel();
            return;
        case dtc_frame_output:
            view->FrameRecognitionCommand(static_cast<int>(param));
            return;
        case dtc_settings:
            view->ShowSettingWnd();
            return;
        case dtc_show_markups:
            view->ShowMarkups(false, true);
            return;
        case dtc_hide_markups:
            view->HideMarkups(true);
            return;
        case dtc_set_current_layer:
            // A given layer is made current directly. Without an id, tool 166 is started instead.
            if (id.isNull()) {
                view->ToolCommand(166);
            } else {
                view->SetCurrentLayer(id);
            }
            return;
        case dtc_show_all_layers:
            view->SetAllLayersOn();
            return;
        case dtc_delete_all_markups:
            view->DeleteAllMarkups();
            return;
        case dtc_lock_all_layers:
            view->LockAllLayers();
            return;
        case dtc_unlock_all_layers:
            view->UnlockAllLayers();
            return;
        case dtc_freeze_all_layers:
            view->FreezeAllLayers();
            return;
        case dtc_thaw_all_layers:
            view->ThawAllLayers();
            return;
        case dtc_layer_manager:
            view->ShowLayerMgeWnd();
            return;
        case dtc_xref_manager:
            view->ShowXRefMgeWnd();
            return;
        case dtc_attach_xref:
            view->AttachXRef(nullptr);
            return;
        case dtc_find_text:
            view->ShowFindTextWnd();
            return;
        case dtc_measure_statistics:
            view->ShowMeasureCountWnd();
            return;
        case dtc_find_block:
            view->ToggleSelectShape(nullptr, true);
            return;
        case dtc_insert_custom_table:
            // The running tool ends (a pending wheel zoom applied first) before the size window asks.
            if (!editor || !view->GetMeasureParamMge()) {
                return;
            }
            // The checks come before this step, so a refused command leaves the running tool
            // alone.
            editor->FlushWheelZoom();
            editor->CancelTool();
            view->RequestInsertTable();
            return;
        case dtc_insert_table_file:
            if (!editor) {
                return;
            }
            // Same order as for the custom table: flush, cancel, then insert, so that no earlier
            // tool is still active when the insertion begins.
            editor->FlushWheelZoom();
            editor->CancelTool();
            view->InsertTableFromFile();
            return;
        case dtc_insert_image:
            if (!editor) {
                return;
            }
            editor->FlushWheelZoom();
            editor->CancelTool();
            view->InsertImageFromFile();
            return;
        default:
            break;
    }
    // Commands left over from the switch start their tool here; for example dtc_draw_line gives
    // 144. An id of 0 falls through and nothing happens.
    if (const int toolId = ToolIdOf(command)) {
        view->ToolCommand(toolId);
    }
}

void CMDIDocFrame::OnDocToolQuery(DocToolCmdType command, std::uint64_t& result) {
    // Other commands leave result untouched, so a caller must set it beforehand if it wants a
    // defined value. No active drawing is needed for the query.
    if (command == dtc_background_color) {
        result = m_statusBar->GetStatus()->backgroundColor;
    }
}

void CMDIDocFrame::AddActiveToFavourites() {
    // May be null, which is why each use below tests it; the favourite is then not recorded.
    CCadFileMge* store = CCadFileMge::Existing();
    // Looks at m_active afresh on each call, so the same test serves before and after saving. No
    // active document, an empty path, or a view that reports no file of its own all count as new.
    auto isNew = [this] {
        CCadView* view = m_active ? m_active->GetView() : nullptr;
        return !m_active || m_active->GetPath().empty() || (view && view->HasNoOwnFile());
    };
    if (!isNew()) {
        if (store) {
            store->AddCollectionRecord(m_active->GetPath());
        }
        return;
    }
    // Holds a reference while the question and the save run, so the document stays valid for the
    // comparison with m_active afterwards.
    XPtr<CCadDoc> doc(m_active.p);
    // A result of 1 is the consent to save. saveDocumentAs is tested before it is called, as the
    // hook may be unset.
    if (ShowNormalConfirmBox(GetHwnd(), L"收藏图纸", L"新建CAD还未保存，无法加收藏，是否现在保存？", 0) ==
            1 &&
        saveDocumentAs) {
        saveDocumentAs(doc.p);
        // The save reports nothing back, so success is read from the state: the same document must
        // still be active and must now have its own file. After a cancelled save isNew still
        // holds, and the button is reset below.
        if (m_active == doc && !isNew()) {
            if (store) {
                store->AddCollectionRecord(m_active->GetPath());
            }
            return;
        }
    }
    // Not saved: no favourite, and the button offers it again.
    if (m_menuBar) {
        m_menuBar->SetCollected(false);
    }
}

void CMDIDocFrame::OnDocMenuCmd(DocMenuCmdType command) {
    if (!m_active) {
        return;
    }
    CCadView* view = m_active->GetView();
    // Commands without a case here are ignored.
    switch (command) {
        case DocMenuUndo:
        case DocMenuRedo:
            if (view) {
                command == DocMenuUndo ? view->Undo() : view->Redo();
            }
            if (m_menuBar) {
                // Runs after the undo or redo, and also when there was no view to carry it out.
                m_menuBar->SetUndoRedoEnabled(true);
            }
            return;
        case DocMenuAddFavorite:
            AddActiveToFavourites();
            return;
        case DocMenuRemoveFavorite:
            if (CCadFileMge* store = CCadFileMge::Existing()) {
                // One copy of the path serves all three steps, so the record removed, the recent
                // list asked and the pictures deleted concern the same drawing.
                const std::wstring path = m_active->GetPath();
                store->RemoveCollectionRecordByPath(path);
                // A drawing still among the recent ones keeps its pictures for the recent list.
                if (!store->IsInBrowseRecords(path)) {
                    CThumnailImageMge::GetInstance()->RemoveThumbnails(path);
                }
            }
            return;
        case DocMenuFind:
            if (CCadView* view = m_active ? m_active->GetView() : nullptr) {
                view->ShowFindEntityWnd();
            }
            return;
    }
}

void CMDIDocFrame::OnDocViewState(int state) {
    // Splits one number range in two: 0 to 9999 is a view state handed to the tool bar, and
    // anything else is matched against the notices below. So 9999 goes to the bar, while 10000 or
    // -1 goes to the switch.
    if (state >= 0 && state <= 9999) {
        if (m_toolBar) {
            m_toolBar->SetViewState(state);
        }
        return;
    }
    switch (state) {
        case kDocViewEnableLineweight:
            m_statusBar->ShowLineWeight();
            // Goes to all the frame's documents and not just the active one, so that the tabs in
            // the background follow too.
            for (const auto& [key, doc] : m_docs) {
                doc->SetDocStatus(1);
            }
            return;
        case kDocViewLoadFinished:
            // The layer cache is taken from the active document's view; the notice itself doesn't
            // say which document finished loading.
            if (m_active && m_active->GetView() && m_toolBar) {
                m_toolBar->SetLayerCache(m_active->GetView()->GetLayerCacheMge());
            }
            return;
        case kDocViewFullScreenEnter:
        case kDocViewFullScreenEscape:
            // Posted: the notice comes from inside the view's own handlers, which the switch relays out.
            if (fullScreen) {
                // The task carries its own copy of the hook and the flag, so it doesn't touch the
                // frame when it runs later. Enter passes true, escape false.
                PostUITask([hook = fullScreen, on = state == kDocViewFullScreenEnter] { hook(on); });
            }
            return;
        default:
            return;
    }
}
