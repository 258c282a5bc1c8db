#include "viewer/panels/find/FindShapeRecWnd.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "output/ExportExcelCfgWnd.h"
#include "output/TableFiles.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/CadViewWndBase.h"
#include "viewer/home/HomeShell.h"
#include "viewer/panels/find/FindShapeSearch.h"

namespace {

CFindShapeRecWnd*& CurrentWindow() {
    static CFindShapeRecWnd* current = nullptr;
    return current;
}

FindShapeExcelAsk& ExcelAsk() {
    static FindShapeExcelAsk ask;
    return ask;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

bool Is(CXElement* sender, const XPtr<CXFrame>& frame) {
    return frame && sender == static_cast<CXElement*>(frame.p);
}

std::wstring LabelText(const XPtr<CXFrame>& frame) {
    auto* label = dynamic_cast<CXStatic*>(frame.p);
    return label ? label->GetText() : std::wstring();
}

}  // namespace

void SetFindShapeExcelAsk(FindShapeExcelAsk ask) {
    ExcelAsk() = std::move(ask);
}

bool WriteShapeRecordWorkbook(const std::shared_ptr<TQZTable>& table, const TExportExcelParam& request) {
    if (!table || request.path.empty()) {
        return false;
    }
    if (!request.newFile || !PathFileExistsW(request.path.c_str())) {
        return SaveTableToXlsx(table, request);
    }
    // A new workbook over an existing file: the old one stays until the new one is whole beside it.
    TExportExcelParam fresh = request;
    fresh.path = CombinePath(GetDirectoryFromPath(request.path, true), L".np-shapes-" + MakeRandomGuidString() + L".xlsx");
    if (!SaveTableToXlsx(table, fresh)) {
        DeleteFileW(fresh.path.c_str());
        return false;
    }
    if (!MoveFileExW(fresh.path.c_str(), request.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        LogDebugLine(L"Find shape: %s could not be replaced", request.path.c_str());
        DeleteFileW(fresh.path.c_str());
        return false;
    }
    return true;
}

CFindShapeRecWnd::CFindShapeRecWnd() : CShellBox(L"\\Viewer\\docframe\\findshaperecwnd.xml", "FindShapeRecWnd") {
    CurrentWindow() = this;
}

CFindShapeRecWnd::~CFindShapeRecWnd() {
    if (CurrentWindow() == this) {
        CurrentWindow() = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CFindShapeRecWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindShapeRecWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CShellBox::QueryInterface(iid, object);
}

CFindShapeRecWnd* CFindShapeRecWnd::Current() {
    return CurrentWindow();
}

void CFindShapeRecWnd::OnSkinLoaded() {
    m_btnClose = FindControl(L"BtnClose");
    m_btnExportCadTable = FindControl(L"btnExportCadTable");
    m_btnExportExcel = FindControl(L"btnExportExcel");
    m_btnClearRec = FindControl(L"btnClearRec");
    m_dpList = FindControl(L"dpFShapeRecList");
    m_stTotal = FindControl(L"stTotalFSRec");
    m_stCount = FindControl(L"stFShapeCount");
    m_scroll = FindControlAs<CXScrollFrame>(L"sfFShapeRecList");
    for (const XPtr<CXFrame>* button : {&m_btnClose, &m_btnExportCadTable, &m_btnExportExcel, &m_btnClearRec}) {
        Observe(button->p, kButtonClick);
    }
    if (!m_scroll) {
        return;
    }
    Observe(m_scroll.p, kScrollFrameVScrolled);
    ApplyScrollBarLook(m_scroll->GetVScrollBar(), true, GetDpiScale());
    m_scroll->HScrollAllowed = FALSE;
    m_list = new CFShapeRecList();
    m_list->SetCallback([this](int index, FSRListItemEventType event) { OnListItemEvent(index, event); });
    m_list->SetItemSize(SIZE{Scaled(374), Scaled(80)});
    m_list->SetDockType(kDockTop);
    m_list->SetMarginType(0);
    m_list->SetMargin(RECT{0, 0, 0, 0}, false);
    m_list->SetRect(RECT{0, 0, m_scroll->GetWidth(), m_scroll->GetHeight()}, false);
    m_scroll->SetContent(m_list.p);
}

BOOL CFindShapeRecWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                            DWORD mapId) {
    if (mapId == 0 && msg == WM_KEYDOWN) {
        OnKeyDown(wParam);
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

int CFindShapeRecWnd::ShowModal(HWND owner, ICadViewWndBase* view, std::shared_ptr<ICadViewEditor> editor,
                                TFindShapeRecordsPtr records) {
    RegisterFindShapeRecClasses();
    XPtr<CFindShapeRecWnd> wnd(new CFindShapeRecWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    HWND parent = BoxOwner(owner);
    wnd->Create(parent, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    return wnd->RunModal(parent, view, std::move(editor), std::move(records));
}

int CFindShapeRecWnd::RunModal(HWND owner, ICadViewWndBase* view, std::shared_ptr<ICadViewEditor> editor,
                               TFindShapeRecordsPtr records) {
    m_owner = owner;
    m_view = view;
    m_editor = std::move(editor);
    m_records = records ? std::move(records) : std::make_shared<TFindShapeRecords>();
    m_selected = m_records->empty() ? -1 : 0;
    if (!m_hWnd) {
        return kModalCancel;
    }
    Refresh();
    LayOutAndRepaint();
    PlaceOverOwner();
    const int result = DoModal(owner, owner ? TRUE : FALSE, SW_SHOWNORMAL);
    m_editor.reset();
    return result;
}

std::wstring CFindShapeRecWnd::KindsLabel() const {
    return LabelText(m_stTotal);
}

std::wstring CFindShapeRecWnd::CountLabel() const {
    return LabelText(m_stCount);
}

void CFindShapeRecWnd::Refresh() {
    if (m_list) {
        m_list->SetRecords(m_records);
        m_list->SetSelectedIndex(m_selected);
        m_list->DropRows();
    }
    if (m_scroll) {
        m_scroll->RequestLayout();
        m_scroll->Invalidate();
    }
    const TFindShapeRecords& records = *m_records;
    for (auto [frame, text] : {std::pair{&m_stTotal, RecordKindsText(records)},
                               std::pair{&m_stCount, RecordCountText(records)}}) {
        if (auto* label = dynamic_cast<CXStatic*>(frame->p)) {
            label->SetText(text);
            const SIZE size = label->GetDesiredSize();
            const RECT r = label->GetRect();
            label->SetRect(RECT{r.left, r.top, r.left + size.cx, r.top + size.cy}, false);
            if (CXFrame* parent = label->GetParent()) {
                parent->RequestLayout();
                parent->Invalidate();
            }
        }
    }
    if (m_btnClearRec) {
        m_btnClearRec->SetEnable(!records.empty());
        m_btnClearRec->Invalidate();
    }
}

void CFindShapeRecWnd::ScrollTo(int index) {
    const int n = Count();
    if (!m_scroll || n <= 0 || index < 0) {
        return;
    }
    CXVScrollBar* bar = m_scroll->GetVScrollBar();
    const std::uint64_t range = bar ? std::uint64_t(std::max(0, int(bar->Range))) : 0;
    m_scroll->SetVScrollPos(int(std::uint64_t(index) * range / std::uint64_t(n)));
}

void CFindShapeRecWnd::SelectRecord(int index, bool scroll) {
    const int n = Count();
    if (index < 0 || index >= n) {
        return;
    }
    m_selected = index;
    if (m_list && m_list->SelectedIndex() != index) {
        if (CFShapeRecListItem* old = m_list->Row(m_list->SelectedIndex())) {
            old->SetHighlight(false);
        }
        m_list->SetSelectedIndex(index);
        if (CFShapeRecListItem* row = m_list->Row(index)) {
            row->SetHighlight(true);
        }
    }
    if (scroll && m_list && m_scroll) {
        CXVScrollBar* bar = m_scroll->GetVScrollBar();
        if (!m_list->IsItemFullyVisible(index, bar ? bar->Position : 0)) {
            ScrollTo(index);
        }
    }
}

void CFindShapeRecWnd::OnKeyDown(WPARAM key) {
    const int n = Count();
    const int s = m_selected;
    auto stepDown = [this]() {
        SelectRecord(m_selected + 1, false);
        if (!m_list || !m_scroll) {
            return;
        }
        CXVScrollBar* bar = m_scroll->GetVScrollBar();
        if (!m_list->IsItemFullyVisible(m_selected, bar ? bar->Position : 0)) {
            const int v = m_scroll->GetHeight() / std::max<int>(1, m_list->ItemSize().cy);
            ScrollTo(std::max(0, m_selected - v));
        }
    };
    switch (key) {
        case VK_UP:
            if (n > 0 && s > 0) {
                SelectRecord(s - 1, true);
            }
            break;
        case VK_DOWN:
            if (n > 0 && s < n - 1) {
                stepDown();
            }
            break;
        case VK_RETURN:
            if (n > 0) {
                if (s < n - 1) {
                    stepDown();
                } else {
                    SelectRecord(0, true);
                }
            }
            break;
        case VK_ESCAPE:
            Finish(kModalCancel);
            break;
        case VK_DELETE:
            if (s >= 0) {
                DeleteRecord(s);
            }
            break;
        default:
            break;
    }
}

void CFindShapeRecWnd::DeleteRecord(int index) {
    if (CurrentWindow() != this || index < 0 || index >= Count()) {
        return;
    }
    const int before = Count();
    m_records->erase(m_records->begin() + index);
    m_selected = CurrentIndexAfterDelete(m_selected, index, before);
    Refresh();
}

void CFindShapeRecWnd::ClearRecords() {
    if (Count() == 0) {
        return;
    }
    m_records->clear();
    if (m_list) {
        m_list->Reset();
    }
    Refresh();
}

void CFindShapeRecWnd::OnListItemEvent(int index, FSRListItemEventType event) {
    if (event != FSRItemDelete) {
        return;
    }
    CFindShapeRecWnd* self = this;
    PostUITask([self, index]() {
        if (CurrentWindow() == self) {
            self->DeleteRecord(index);
        }
    });
}

void CFindShapeRecWnd::ShowNoRecordsMessage() {
    ShowNormalMsgBox(m_hWnd, L"无统计记录", L"当前还没有统计记录，请先查找图形并添加记录", 0);
}

void CFindShapeRecWnd::ExportToDrawing() {
    if (Count() == 0) {
        ShowNoRecordsMessage();
    } else if (std::shared_ptr<TQZTable> table = MakeDrawingTable(*m_records)) {
        if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
            editor->StartInsertTable({table}, 0, [] {});
        } else {
            LogDebugLine(L"Find shape: no editor to place the records table");
        }
    }
    Finish(1);
}

void CFindShapeRecWnd::ExportToSpreadsheet() {
    if (Count() == 0) {
        ShowNoRecordsMessage();
        Finish(1);
        return;
    }
    std::shared_ptr<TQZTable> table = MakeSpreadsheetTable(*m_records);
    if (!table) {
        Finish(1);
        return;
    }
    const std::wstring drawing = m_view ? m_view->GetFilePath() : std::wstring();
    std::shared_ptr<TExportExcelParam> request = ExcelAsk() ? ExcelAsk()(m_hWnd, drawing, L"图形统计")
                                                            : CExportExcelCfgWnd::ShowModal(m_hWnd, drawing, L"图形统计");
    if (!request) {
        Finish(1);
        return;
    }
    if (WriteShapeRecordWorkbook(table, *request)) {
        LogDebugLine(L"Find shape: records written to %s", request->path.c_str());
        if (m_view) {
            m_view->ShowOperateHintBox(L"导出excel表格成功", 0);
        }
        if (request->autoOpen) {
            ::ShellExecuteW(nullptr, L"open", request->path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    } else {
        ShowNormalMsgBox(m_hWnd, L"导出失败", L"导出表格到excel文件失败，请更换保存路径再试。", 1);
    }
    Finish(1);
}

UINT CFindShapeRecWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kScrollFrameVScrolled && m_scroll && sender == static_cast<CXElement*>(m_scroll.p)) {
        if (m_list) {
            m_list->Relayout();
        }
        return 0;
    }
    if (id != kButtonClick) {
        return 0;
    }
    if (Is(sender, m_btnClose)) {
        Finish(kModalCancel);
    } else if (Is(sender, m_btnExportCadTable)) {
        ExportToDrawing();
    } else if (Is(sender, m_btnExportExcel)) {
        ExportToSpreadsheet();
    } else if (Is(sender, m_btnClearRec)) {
        ClearRecords();
    }
    return 0;
}

void RegisterFindShapeRecClasses() {
    static const bool registered = [] {
        RegisterElementClass("CFindShapeRecWnd",
                             []() -> CXElement* { return static_cast<CXElement*>(new CFindShapeRecWnd()); });
        RegisterElementClass("CFShapeRecList",
                             []() -> CXElement* { return static_cast<CXElement*>(new CFShapeRecList()); });
        RegisterElementClass("CFShapeRecListItem",
                             []() -> CXElement* { return static_cast<CXFrame*>(new CFShapeRecListItem()); });
        return true;
    }();
    (void)registered;
}
