#!/usr/bin/env python3
"""Writes the document tool bar's skin (Viewer/docframe/doctoolbar.xml) and the 20 px line icons its
buttons and drop-down menus use. Run it again after changing a row; icons already drawn by hand are
kept."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Viewer", "docframe")
INK = "#1F2329"

# Icon drawings on a 20 px grid: path data stroked with 1.5 px, one colour.
ICONS = {
    "ic_zoom_all": "M3 7 V3 H7 M13 3 H17 V7 M17 13 V17 H13 M7 17 H3 V13 M7 7 H13 V13 H7 Z",
    "ic_zoom_window": "M3 3 H12 V12 H3 Z M10 10 L17 17 M14 17 H17 V14",
    "ic_zoom_in": "M8.5 3 A5.5 5.5 0 1 0 8.5 14 A5.5 5.5 0 1 0 8.5 3 M12.5 12.5 L17 17 M6 8.5 H11 M8.5 6 V11",
    "ic_zoom_out": "M8.5 3 A5.5 5.5 0 1 0 8.5 14 A5.5 5.5 0 1 0 8.5 3 M12.5 12.5 L17 17 M6 8.5 H11",
    "ic_pan": "M10 2 V18 M2 10 H18 M8 4 L10 2 L12 4 M8 16 L10 18 L12 16 M4 8 L2 10 L4 12 M16 8 L18 10 L16 12",
    "ic_auto_measure": "M3 15 L15 3 L17 5 L5 17 Z M7 11 L9 13 M10 8 L12 10 M13 5 L15 7",
    "ic_measure_count": "M3 17 V9 M8 17 V5 M13 17 V11 M18 17 H2",
    "ic_length": "M2 10 H18 M2 6 V14 M18 6 V14 M5 8 L2 10 L5 12 M15 8 L18 10 L15 12",
    "ic_perimeter": "M4 4 H16 V16 H4 Z M2 2 H6 M14 18 H18",
    "ic_area": "M3 3 H17 V17 H3 Z M3 9 L9 3 M3 15 L15 3 M9 17 L17 9",
    "ic_more": "M5 10 H5.5 M10 10 H10.5 M15 10 H15.5",
    "ic_leader": "M3 17 L11 9 H17 M3 17 L4 13 M3 17 L7 16",
    "ic_cloud_annot": "M4 14 A3 3 0 0 1 4 8 A4 4 0 0 1 11 5 A4 4 0 0 1 16 9 A3 3 0 0 1 15 15 Z",
    "ic_text": "M4 4 H16 M10 4 V17 M7 17 H13",
    "ic_mtext": "M3 4 H17 M3 8 H17 M3 12 H17 M3 16 H11",
    "ic_line": "M3 17 L17 3",
    "ic_perp": "M4 17 H17 M8 17 V3 M8 13 H12 V17",
    "ic_freehand": "M2 14 C5 4 8 18 11 9 S16 6 18 10",
    "ic_cloudline": "M3 13 A2.5 2.5 0 0 1 8 13 A2.5 2.5 0 0 1 13 13 A2.5 2.5 0 0 1 18 13",
    "ic_arrow_dl": "M3 17 L17 3 M11 3 H17 V9",
    "ic_2arrow": "M3 17 L17 3 M11 3 H17 V9 M3 11 V17 H9",
    "ic_polyline": "M2 16 L7 5 L12 13 L18 4",
    "ic_circle_de": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 M10 10 L15 5",
    "ic_circle_diameter": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 M5 15 L15 5",
    "ic_2circle": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 M3 10 H3.5 M16.5 10 H17",
    "ic_3circle": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 M10 3 H10.5 M4 14 H4.5 M16 14 H16.5",
    "ic_circle": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3",
    "ic_rectangle": "M3 5 H17 V15 H3 Z",
    "ic_delete": "M4 6 H16 M8 6 V3 H12 V6 M5 6 L6 17 H14 L15 6 M9 9 V14 M11 9 V14",
    "ic_modify": "M3 17 L4 13 L13 4 L16 7 L7 16 Z M11 6 L14 9",
    "ic_edittext": "M3 4 H11 M7 4 V15 M10 17 L11 14 L16 9 L18 11 L13 16 Z",
    "ic_compare": "M3 3 H9 V17 H3 Z M11 3 H17 V17 H11 Z M5 7 H7 M13 10 H15",
    "ic_split": "M3 3 H17 V17 H3 Z M10 3 V17 M3 10 H17",
    "ic_extract_text": "M3 3 H13 L17 7 V17 H3 Z M6 9 H14 M6 12 H14 M6 15 H11",
    "ic_screenshot": "M2 6 V2 H6 M14 2 H18 V6 M18 14 V18 H14 M6 18 H2 V14 M7 8 H13 M10 8 V14",
    "ic_extract_form": "M3 4 H17 V16 H3 Z M3 8 H17 M3 12 H17 M8 4 V16 M13 4 V16",
    "ic_topdf": "M4 2 H12 L16 6 V18 H4 Z M7 11 H9 A1.5 1.5 0 0 0 9 8 H7 V14",
    "ic_t3": "M3 4 H17 M10 4 V17 M13 9 H17 L15 12 A2.5 2.5 0 1 1 13 16",
    "ic_img": "M2 4 H18 V16 H2 Z M2 13 L7 8 L12 13 L14 11 L18 15 M14 7 H14.5",
    "ic_part": "M3 3 H9 M11 3 H17 V9 M17 11 V17 H11 M9 17 H3 V11 M3 9 V3",
    "ic_all": "M3 3 H17 V17 H3 Z M7 7 H13 V13 H7 Z",
    "ic_batch": "M6 2 H16 V14 M4 4 H14 V16 M2 6 H12 V18 H2 Z",
    "ic_frame_discern": "M2 2 H18 V18 H2 Z M5 5 H15 V15 H5 Z M11 12 H15 V15",
    "ic_bkgclr": "M10 2 C6 8 4 10 4 13 A6 6 0 0 0 16 13 C16 10 14 8 10 2 Z",
    "ic_rotate_r": "M15 5 A7 7 0 1 0 17 10 M15 1 V5 H11",
    "ic_rotate_l": "M5 5 A7 7 0 1 1 3 10 M5 1 V5 H9",
    "ic_tzxz": "M10 3 A7 7 0 1 1 3 10 M3 10 H17 M14 7 L17 10 L14 13",
    "ic_layer": "M10 3 L18 7 L10 11 L2 7 Z M2 10.5 L10 14.5 L18 10.5 M2 14 L10 18 L18 14",
    "ic_set_cur_layer": "M10 3 L18 7 L10 11 L2 7 Z M2 12 L10 16 L18 12 M14 15 L16 17 L19 13",
    "ic_hide_sel_layer": "M2 10 C5 5 15 5 18 10 C15 15 5 15 2 10 Z M3 17 L17 3",
    "ic_hide_other_layer": "M2 10 C5 5 15 5 18 10 C15 15 5 15 2 10 Z M10 8 A2 2 0 1 0 10 12 A2 2 0 1 0 10 8",
    "ic_show_layer": "M2 10 C5 5 15 5 18 10 C15 15 5 15 2 10 Z M10 7 A3 3 0 1 0 10 13 A3 3 0 1 0 10 7",
    "ic_light_all": "M10 2 A5 5 0 0 0 7 11 V14 H13 V11 A5 5 0 0 0 10 2 M8 17 H12",
    "ic_lock_all": "M4 9 H16 V18 H4 Z M6 9 V6 A4 4 0 0 1 14 6 V9 M10 12 V15",
    "ic_unlock_all": "M4 9 H16 V18 H4 Z M6 9 V6 A4 4 0 0 1 13.5 4 M10 12 V15",
    "ic_freeze_all": "M10 2 V18 M3 6 L17 14 M3 14 L17 6 M8 3 L10 5 L12 3 M8 17 L10 15 L12 17",
    "ic_thaw_all": "M10 2 V18 M3 6 L17 14 M3 14 L17 6 M2 18 L18 2",
    "ic_spline": "M2 15 C6 2 12 18 18 5",
    "ic_arc": "M3 15 A8 8 0 0 1 17 15",
    "ic_arc_cbe": "M3 15 A8 8 0 0 1 17 15 M10 15 H10.5 M10 15 L3 15",
    "ic_ellipse_de": "M10 5 A8 5 0 1 0 10 15 A8 5 0 1 0 10 5",
    "ic_ellipse": "M10 5 A8 5 0 1 0 10 15 A8 5 0 1 0 10 5",
    "ic_fillclr": "M3 3 H17 V17 H3 Z M3 8 L8 3 M3 13 L13 3 M3 18 L18 3 M8 17 L17 8 M13 17 L17 13",
    "ic_copy": "M7 7 H17 V17 H7 Z M13 7 V3 H3 V13 H7",
    "ic_crosscopy": "M7 7 H17 V17 H7 Z M13 7 V3 H3 V13 H7 M10 12 H14 M12 10 L14 12 L12 14",
    "ic_cut": "M6 14 A2.5 2.5 0 1 0 6 19 A2.5 2.5 0 1 0 6 14 M14 14 A2.5 2.5 0 1 0 14 19 A2.5 2.5 0 1 0 14 14 M7 14 L15 2 M13 14 L5 2",
    "ic_paste": "M5 4 H3 V18 H17 V4 H15 M7 2 H13 V6 H7 Z",
    "ic_move": "M10 2 V18 M2 10 H18 M8 4 L10 2 L12 4 M8 16 L10 18 L12 16 M4 8 L2 10 L4 12 M16 8 L18 10 L16 12",
    "icon_zoom": "M3 17 L17 3 M11 3 H17 V9 M3 11 V17 H9",
    "ic_rotate": "M16 6 A7 7 0 1 0 17 12 M16 2 V6 H12",
    "ic_scatter": "M3 3 H8 V8 H3 Z M12 3 H17 V8 H12 Z M3 12 H8 V17 H3 Z M12 12 H17 V17 H12 Z",
    "ic_mirror": "M10 2 V18 M8 5 L3 15 H8 Z M12 5 L17 15 H12 Z",
    "ic_break": "M2 10 H8 M12 10 H18 M9 6 L11 14",
    "ic_find_text": "M8.5 3 A5.5 5.5 0 1 0 8.5 14 A5.5 5.5 0 1 0 8.5 3 M12.5 12.5 L17 17 M6 7 H11 M8.5 7 V11",
    "ic_table": "M3 4 H17 V16 H3 Z M3 8 H17 M3 12 H17 M8 4 V16",
    "ic_tablex": "M3 4 H17 V16 H3 Z M3 8 H17 M8 4 V16 M11 11 L15 15 M15 11 L11 15",
    "ic_eraser": "M3 14 L10 3 L17 8 L11 17 H6 Z M7 8 L14 13 M11 17 H18",
    "ic_clearall": "M4 6 H16 M8 6 V3 H12 V6 M5 6 L6 17 H14 L15 6 M8 9 L12 14 M12 9 L8 14",
    "ic_hide_markup": "M2 10 C5 5 15 5 18 10 C15 15 5 15 2 10 Z M3 17 L17 3",
    "ic_show_markup": "M2 10 C5 5 15 5 18 10 C15 15 5 15 2 10 Z M10 7 A3 3 0 1 0 10 13 A3 3 0 1 0 10 7",
    "ic_dim_setting": "M10 6.5 A3.5 3.5 0 1 0 10 13.5 A3.5 3.5 0 1 0 10 6.5 M10 2 V4 M10 16 V18 M2 10 H4 M16 10 H18 M4.3 4.3 L5.7 5.7 M14.3 14.3 L15.7 15.7 M4.3 15.7 L5.7 14.3 M14.3 5.7 L15.7 4.3",
    "ic_ltleader": "M3 17 L10 10 H17 M10 6 H17 M10 14 H17",
    "ic_handdrawn": "M2 14 C5 4 8 18 11 9 S16 6 18 10",
    "ic_radius": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 M10 10 H17",
    "ic_arclength": "M3 15 A8 8 0 0 1 17 15 M3 18 H17",
    "ic_angle": "M3 17 H17 M3 17 L14 4 M10 17 A7 7 0 0 0 8 12",
    "ic_fillarea": "M3 3 H17 V17 H3 Z M3 8 L8 3 M3 13 L13 3 M8 17 L17 8",
    "ic_xy": "M4 2 V16 H18 M10 8 H10.5 M4 8 H10 V16",
    "ic_nostop": "M2 16 L7 5 L12 13 L18 4 M2 16 H2.5 M7 5 H7.5 M12 13 H12.5",
    "ic_scale_line": "M2 14 H18 M2 11 V17 M18 11 V17 M6 13 V15 M10 12 V16 M14 13 V15",
    "ic_tocad": "M4 2 H12 L16 6 V18 H4 Z M7 10 H13 M10 10 V15",
    "ic_version": "M4 14 L10 4 L16 14 M7 11 H13",
    "ic_format": "M3 4 H10 V11 H3 Z M10 9 H17 V16 H10 Z",
    "ic_dxftodwg": "M2 10 H14 M11 6 L15 10 L11 14 M17 4 V16",
    "ic_crtk": "M3 3 H13 V13 H3 Z M10 13 V17 H17 V10 H13",
    "ic_cztk": "M3 3 H10 V10 H3 Z M12.5 9 A3.5 3.5 0 1 0 12.5 16 A3.5 3.5 0 1 0 12.5 9 M15 15 L18 18",
    "ic_wbck": "M3 3 H12 V12 H3 Z M8 8 H17 V17 H8 Z",
    "ic_add_wbck": "M3 3 H12 V12 H3 Z M14 10 V18 M10 14 H18",
    "ic_paper_to_model": "M3 3 H11 V13 H3 Z M13 7 H17 V17 H9 V15 M7 16 L9 15 L7 14",
    "ic_setting": "M10 6.5 A3.5 3.5 0 1 0 10 13.5 A3.5 3.5 0 1 0 10 6.5 M10 2 V4 M10 16 V18 M2 10 H4 M16 10 H18 M4.3 4.3 L5.7 5.7 M14.3 14.3 L15.7 15.7 M4.3 15.7 L5.7 14.3 M14.3 5.7 L15.7 4.3",
    "ic_feedback": "M3 4 H17 V14 H8 L4 17 V14 H3 Z M7 9 H13",
    "ic_update": "M16 6 A7 7 0 1 0 17 12 M16 2 V6 H12",
    "ic_service": "M4 11 V9 A6 6 0 0 1 16 9 V11 M3 11 H6 V16 H3 Z M14 11 H17 V16 H14 Z",
    "ic_move_annot": "M10 2 V18 M2 10 H18 M8 4 L10 2 L12 4 M8 16 L10 18 L12 16",
    "ic_row_forward": "M12 5 L7 10 L12 15",
    "ic_row_backward": "M8 5 L13 10 L8 15",
    "ic_menu_arrow": "M6 8 L10 12 L14 8",
}


def svg(path):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">'
            f'<path d="{path}" fill="none" stroke="{INK}" stroke-width="1.5" stroke-linecap="round" '
            'stroke-linejoin="round"/></svg>\n')


# (name, text, icon, kind): kind "b" a button, "m" a split main part, "a" its arrow, "z" the zoom arrow,
# "l" a current-layer placeholder, "h" hidden help button.
def common(p):
    return [(f"btn{p}ScaleView", "", "ic_zoom_all", "m"), (f"btn{p}SVMenu", "全图", None, "z"),
            (f"btn{p}PanView", "平移", "ic_pan", "b")]


ROWS = [
    ("dpFristTool", "FT", [
        ("btnFTAutoMeasure", "智能测量", "ic_auto_measure", "b"), ("btnFTMeasureCount", "测量统计", "ic_measure_count", "b"),
        ("btnFTMLength", "长度", "ic_length", "b"), ("btnFTMPerimeter", "周长", "ic_perimeter", "b"),
        ("btnFTMArea", "面积", "ic_area", "b"), ("btnMoreMeasure", "更多", "ic_more", "b"),
        ("btnFTLeader", "引线", "ic_leader", "b"), ("btnFTCloudLine", "云线", "ic_cloud_annot", "b"),
        ("btnMoreDimension", "更多", "ic_more", "b"),
        ("btnFTText", "文字", "ic_text", "m"), ("btnFTTextMenu", "", None, "a"),
        ("btnFTLine", "直线", "ic_line", "m"), ("btnFTLineMenu", "", None, "a"),
        ("btnFTPolyline", "多段线", "ic_polyline", "b"),
        ("btnFTCircle", "圆", "ic_circle_de", "m"), ("btnFTCircleMenu", "", None, "a"),
        ("btnFTRect", "矩形", "ic_rectangle", "b"), ("btnMoreDraw", "更多", "ic_more", "b"),
        ("btnFTDelete", "删除", "ic_delete", "b"),
        ("btnFTModify", "修改", "ic_modify", "m"), ("btnFTModifyMenu", "", None, "a"),
        ("btnMoreEdit", "更多", "ic_more", "b"), ("btnFTCadCmp", "图纸对比", "ic_compare", "b"),
        ("btnFTCadSplit", "图纸分割", "ic_split", "b"), ("btnMoreCadTool", "更多", "ic_more", "b"),
        ("btnExtractText", "提取文字", "ic_extract_text", "m"), ("btnExtractTextMenu", "", None, "a"),
        ("btnFTToPdf", "转PDF", "ic_topdf", "m"), ("btnFTToPdfMenu", "", None, "a"),
        ("btnFTToT3", "转T3", "ic_t3", "b"),
        ("btnFTToImage", "转图片", "ic_img", "m"), ("btnFTToImageMenu", "", None, "a"),
        ("btnFTViewRectDiscern", "图框识别", "ic_frame_discern", "b"), ("btnMoreConvert", "更多", "ic_more", "b"),
        ("btnFTBackgound", "背景色", "ic_bkgclr", "b"),
        ("btnFTRotateView", "旋转", "ic_tzxz", "m"), ("btnFTRotateViewMenu", "", None, "a"),
        ("btnCadLayer", "图层", "ic_layer", "b")]),
    ("dpMeasureTool", "MT", [
        ("btnMTAutoMeasure", "智能测量", "ic_auto_measure", "b"), ("btnMTMeasureCount", "测量统计", "ic_measure_count", "b"),
        ("btnMLength", "长度", "ic_length", "b"), ("btnMPerimeter", "周长", "ic_perimeter", "b"),
        ("btnMArea", "面积", "ic_area", "b"), ("btnMRadius", "半径", "ic_radius", "b"),
        ("btnMCircle", "圆", "ic_circle", "b"), ("btnMArcLength", "弧长", "ic_arclength", "b"),
        ("btnMAngle", "角度", "ic_angle", "b"), ("btnMHatch", "填充面积", "ic_fillarea", "b"),
        ("btnMCoordinate", "坐标", "ic_xy", "b"), ("btnMPolyline", "连续测量", "ic_nostop", "b"),
        ("btnMTScale", "比例线", "ic_scale_line", "b"), ("btnMTModify", "修改标注", "ic_modify", "b"),
        ("btnMTDelete", "删除标记", "ic_eraser", "m"), ("btnMTDeleteMenu", "", None, "a"),
        ("btnMTHideDim", "隐藏标记", "ic_hide_markup", "b"), ("btnMTShowDim", "显示标记", "ic_show_markup", "b")]),
    ("dpDimensionTool", "DT", [
        ("btnDTAutoMeasure", "智能测量", "ic_auto_measure", "b"), ("btnDTText", "文字", "ic_text", "b"),
        ("btnDTLeader", "箭头引线", "ic_leader", "b"), ("btnDTMLeader", "引出标注", "ic_leader", "b"),
        ("btnDTLTLeader", "做法标注", "ic_ltleader", "b"), ("btnDTCloudLine", "云线", "ic_cloud_annot", "b"),
        ("btnDTFeeLine", "手绘线", "ic_handdrawn", "b"), ("btnDTRect", "矩形", "ic_rectangle", "b"),
        ("btnDTEllipse", "椭圆", "ic_ellipse", "b"), ("btnDTDimSetting", "标注设置", "ic_dim_setting", "b"),
        ("btnDTMove", "移动", "ic_move_annot", "b"), ("btnDTModify", "修改", "ic_modify", "b"),
        ("btnDTDelete", "删除标记", "ic_eraser", "m"), ("btnDTDeleteMenu", "", None, "a"),
        ("btnDTHideDim", "隐藏标记", "ic_hide_markup", "b"), ("btnDTShowDim", "显示标记", "ic_show_markup", "b")]),
    ("dpLayerTool", "LT", [
        ("btnLTCadLayer", "图层管理", "ic_layer", "b"), ("dpLTCurrentLayer", "", None, "l"),
        ("btnLTSetCurLayer", "置为当前", "ic_set_cur_layer", "b"), ("btnLTHideSelLayer", "隐藏选中", "ic_hide_sel_layer", "b"),
        ("btnLTHideOtherLayer", "隐藏其他", "ic_hide_other_layer", "b"), ("btnLTShowLayer", "显示图层", "ic_show_layer", "b"),
        ("btnLTShowAllLayer", "全部打开", "ic_light_all", "b"), ("btnLTLockAllLayer", "全部锁定", "ic_lock_all", "b"),
        ("btnLTUnlockAllLayer", "全部解锁", "ic_unlock_all", "b"), ("btnLTFrozenAllLayer", "全部冻结", "ic_freeze_all", "b"),
        ("btnLTUnfrozenAllLayer", "全部解冻", "ic_thaw_all", "b")]),
    ("dpEditTool", "ET", [
        ("btnELine", "直线", "ic_line", "m"), ("btnELineMenu", "", None, "a"),
        ("btnEPolyline", "多段线", "ic_polyline", "b"), ("btnESpline", "样条线", "ic_spline", "b"),
        ("btnEArc", "圆弧", "ic_arc", "m"), ("btnEArcMenu", "", None, "a"),
        ("btnECircle", "圆", "ic_circle_de", "m"), ("btnECircleMenu", "", None, "a"),
        ("btnEEllipse", "椭圆", "ic_ellipse_de", "b"), ("btnERect", "矩形", "ic_rectangle", "b"),
        ("btnEHatchClr", "填充", "ic_fillclr", "b"),
        ("btnETText", "文字", "ic_text", "m"), ("btnETTextMenu", "", None, "a"),
        ("btnEDelete", "删除", "ic_delete", "b"),
        ("btnECopy", "复制", "ic_copy", "m"), ("btnECopyMenu", "", None, "a"),
        ("btnECut", "剪切", "ic_cut", "b"), ("btnEPaste", "粘贴", "ic_paste", "b"),
        ("btnEModify", "修改", "ic_modify", "m"), ("btnEModifyMenu", "", None, "a"),
        ("btnEMove", "移动", "ic_move", "b"), ("btnESacle", "缩放", "icon_zoom", "b"),
        ("btnERotate", "旋转", "ic_rotate", "b"), ("btnEExplode", "打散", "ic_scatter", "b"),
        ("btnEMirror", "镜像", "ic_mirror", "b"), ("btnECutOff", "打断", "ic_break", "b"),
        ("btnETCadLayer", "图层", "ic_layer", "b"), ("dpETCurrentLayer", "", None, "l"),
        ("btnETSetCurLayer", "置为当前", "ic_set_cur_layer", "b")]),
    ("dpTextTool", "TT", [
        ("btnTTSText", "单行文字", "ic_text", "b"), ("btnTTMText", "多行文字", "ic_mtext", "b"),
        ("btnTTModifyText", "修改文字", "ic_edittext", "b"), ("btnTTFindText", "查找文字", "ic_find_text", "b"),
        ("btnTTExtractText", "提取文字", "ic_extract_text", "m"), ("btnTTExtractTextMenu", "", None, "a"),
        ("btnTTExtractTable", "提取表格", "ic_extract_form", "b"),
        ("btnTTInsertTable", "插入表格", "ic_table", "m"), ("btnTTInsertTableMenu", "", None, "a"),
        ("btnTTCadLayer", "图层", "ic_layer", "b"), ("dpTTCurrentLayer", "", None, "l"),
        ("btnTTSetCurLayer", "置为当前", "ic_set_cur_layer", "b")]),
    ("dpConvertTool", "CT", [
        ("btnCTViewRectDiscern", "图框识别", "ic_frame_discern", "b"), ("btnCTToT3", "转T3", "ic_t3", "b"),
        ("btnCTToPdf", "转PDF", "ic_topdf", "m"), ("btnCTToPdfMenu", "", None, "a"),
        ("btnCTToImage", "转图片", "ic_img", "m"), ("btnCTToImageMenu", "", None, "a"),
        ("btnCPdfToCad", "PDF转CAD", "ic_tocad", "b"), ("btnCVersion", "转版本", "ic_version", "b"),
        ("btnCFormat", "转格式", "ic_format", "b"), ("btnCDxfToDwg", "DXF转DWG", "ic_dxftodwg", "b")]),
    ("dpToolTool", "TlT", [
        ("btnTlTVRDiscern", "图框识别", "ic_frame_discern", "b"), ("btnTlTCadCmp", "图纸对比", "ic_compare", "b"),
        ("btnTlCadSplit", "图纸分割", "ic_split", "b"), ("btnTlCadInsert", "插入图块", "ic_crtk", "b"),
        ("btnTlFindBlock", "查找图块", "ic_cztk", "b"),
        ("btnTlInsertTable", "插入表格", "ic_table", "m"), ("btnTlInsertTableMenu", "", None, "a"),
        ("btnTlTInsertImage", "插入图片", "ic_img", "b"), ("btnTlTXRefMge", "外部参照", "ic_wbck", "b"),
        ("btnTlTAddXRef", "添加参照", "ic_add_wbck", "b"), ("btnTlPaperToModel", "布局转模型", "ic_paper_to_model", "b")]),
    ("dpHelpTool", "HT", [
        ("btnHUpdate", "检查更新", "ic_update", "h"), ("btnHFeedback", "意见反馈", "ic_feedback", "b"),
        ("btnHSetting", "设置", "ic_setting", "b"), ("btnHService", "客服", "ic_service", "h")]),
]

HOVER = ('<BkgOn><CSDImage File="\\common\\bg_ic_hover.png" DrawType="2" TileRect="4,4,16,16"/></BkgOn>'
         '<BkgDown><CSDImage File="\\common\\bg_ic_selected.png" DrawType="2" TileRect="4,4,16,16"/></BkgDown>'
         '<BkgPushed><CSDImage File="\\common\\bg_ic_selected.png" DrawType="2" TileRect="4,4,16,16"/></BkgPushed>')


def text_width(text):
    return sum(7 if ord(c) < 128 else 13 for c in text)


def button(name, text, icon, kind):
    if kind == "l":
        return f'<CXDockPanel Name="{name}" DockType="0" Rect="0,0,180,28" Margin="4,6,4,6"/>'
    if kind == "a":
        return (f'<CXButton Name="{name}" DockType="0" Rect="0,0,14,28" Margin="0,6,4,6" IconDockType="-1">'
                f'<Properties><Icon><CSDImage File="\\Viewer\\docframe\\ic_menu_arrow.png"/></Icon>{HOVER}'
                '</Properties></CXButton>')
    if kind == "z":
        return (f'<CXButton Name="{name}" DockType="0" Rect="0,0,50,28" Margin="0,6,4,6" Text="{text}" '
                'TextColor="31,35,41" IconDockType="2" IconMargin="0,0,2,0" TextMargin="4,0,16,0">'
                f'<Properties><Icon><CSDImage File="\\Viewer\\docframe\\ic_menu_arrow.png"/></Icon>{HOVER}'
                '</Properties></CXButton>')
    width = 32 if not text else 34 + text_width(text) + 8
    margin = "4,6,0,6" if kind == "m" else "4,6,4,6"
    hidden = ' Visible="0"' if kind == "h" else ""
    label = f' Text="{text}" TextColor="31,35,41" TextMargin="32,0,8,0"' if text else ""
    return (f'<CXButton Name="{name}" DockType="0" Rect="0,0,{width},28" Margin="{margin}"{label}{hidden} '
            f'IconDockType="0" IconMargin="8,0,0,0" ToolTip="{text}">'
            f'<Properties><Icon><CSDImage File="\\Viewer\\docframe\\{icon}.png"/></Icon>{HOVER}'
            '</Properties></CXButton>')


def arrow(name, icon):
    # Placed over the ends of the buttons frame; the tool bar moves the backward one to the row's end.
    return (f'<CXButton Name="{name}" DockType="6" Rect="0,0,20,40" IconDockType="-1">'
            f'<Properties><Background><CXBrush Color="255,255,255"/></Background>'
            f'<Icon><CSDImage File="\\Viewer\\docframe\\{icon}.png"/></Icon>{HOVER}'
            '</Properties></CXButton>')


def main():
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- The tool bar under the row selector: nine rows of tool buttons, one shown at a time.',
             '     Written by skins/tools/make_doctoolbar.py. -->',
             '<Skin>',
             '  <CXDockPanel Name="DocToolBar" Rect="0,0,0,40">',
             '    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>',
             '    <Children>']
    for panel, p, buttons in ROWS:
        lines.append(f'      <CXDockPanel Name="{panel}" DockType="0" Rect="0,0,0,40" Visible="0">')
        lines.append('        <Children>')
        lines.append(f'          <CXDockPanel Name="dp{p}ButtonsFrame" DockType="0" Rect="0,0,0,40">')
        lines.append('            <Children>')
        lines.append(f'              <CXDockPanel Name="dp{p}Buttons" DockType="0" Rect="0,0,0,40">')
        lines.append('                <Children>')
        for b in common(p) + buttons:
            lines.append('                  ' + button(*b))
        lines.append('                </Children>')
        lines.append('              </CXDockPanel>')
        lines.append('            </Children>')
        lines.append('          </CXDockPanel>')
        lines.append('          ' + arrow(f"btn{p}Forward", "ic_row_forward"))
        lines.append('          ' + arrow(f"btn{p}Backward", "ic_row_backward"))
        lines.append('        </Children>')
        lines.append('      </CXDockPanel>')
    lines += ['    </Children>', '  </CXDockPanel>', '</Skin>', '']
    with open(os.path.join(OUT, "doctoolbar.xml"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    for name, path in ICONS.items():
        target = os.path.join(OUT, name + ".svg")
        if not os.path.exists(target):
            with open(target, "w") as f:
                f.write(svg(path))


if __name__ == "__main__":
    main()
