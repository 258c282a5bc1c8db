#include "viewer/panels/find/FindShapeRecList.h"

#include <algorithm>
#include <cstdlib>

#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "controls/CstmComboBoxBase.h"
#include "output/TableModel.h"
#include "platform/core/CString.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/SDImage.h"
#include "ui/draw/XText.h"
#include "viewer/panels/find/FindShapeList.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

constexpr COLORREF kRowTextColor = RGB(51, 51, 51);
constexpr COLORREF kLineColor = RGB(230, 230, 230);
constexpr COLORREF kHoverColor = RGB(245, 245, 245);
constexpr COLORREF kSelectedColor = RGB(224, 244, 244);

std::map<ICadViewWndBase*, TFindShapeRecordsPtr>& Store() {
    static std::map<ICadViewWndBase*, TFindShapeRecordsPtr> store;
    return store;
}

std::int64_t TotalCount(const TFindShapeRecords& records) {
    std::int64_t total = 0;
    for (const TFindShapeRecordPtr& record : records) {
        total += record ? record->count : 0;
    }
    return total;
}

std::shared_ptr<TQZTable> MakeRecordTable(const TFindShapeRecords& records, int points, const char* bodyFont) {
    if (records.empty()) {
        return nullptr;
    }
    std::shared_ptr<TQZTable> table = MakeTable();
    CQZTableEditor editor(table);
    EL2_excel_cell_format header{};
    InitTableCellFormat(points, 0, 1, header);
    EL2_excel_cell_format body{};
    InitTableCellFormat(points, 0, 0, body);
    SetTableFontName(body, bodyFont);
    const std::uint32_t h = editor.AddCellFormat(header);
    const std::uint32_t b = editor.AddCellFormat(body);
    std::uint32_t row = editor.AddRow(-1, false);
    for (const char* title : {"序号", "名称", "数量(个)"}) {
        editor.AppendStringCell(row, h, title);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        row = editor.AddRow(-1, false);
        editor.AppendIntCell(row, b, std::int64_t(i + 1));
        editor.AppendStringCell(row, b, WideToUtf8(records[i] ? records[i]->name : std::wstring()));
        editor.AppendIntCell(row, b, records[i] ? records[i]->count : 0);
    }
    row = editor.AddRow(-1, false);
    editor.AppendStringCell(row, b, WideToUtf8(RecordKindsText(records)));
    editor.AppendStringCell(row, b, "汇总");
    editor.AppendStringCell(row, b, WideToUtf8(RecordCountText(records)));
    editor.AutoFitRowHeights();
    editor.AutoFitColumnWidths();
    return table;
}

XPtr<CSDImage> GreyPart(int part) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(kDrawStretch);
    image->LoadFile(L"\\common\\btn_grey.png", false, true, true);
    RECT cut{80 * part, 0, 80 * part + 80, 24};
    image->SetCutRect(cut, true);
    return image;
}

}  // namespace

TFindShapeRecordsPtr GetShapeRecordList(ICadViewWndBase* view) {
    TFindShapeRecordsPtr& records = Store()[view];
    if (!records) {
        records = std::make_shared<TFindShapeRecords>();
    }
    return records;
}

void RemoveShapeRecordList(ICadViewWndBase* view) {
    Store().erase(view);
}

std::size_t ShapeRecordStoreSize() {
    return Store().size();
}

std::wstring RecordKindsText(const TFindShapeRecords& records) {
    CStringW text;
    text.Format(L"共%d种", int(records.size()));
    return std::wstring(text.GetString());
}

std::wstring RecordCountText(const TFindShapeRecords& records) {
    CStringW text;
    text.Format(L"共%d个", int(TotalCount(records)));
    return std::wstring(text.GetString());
}

std::shared_ptr<TQZTable> MakeDrawingTable(const TFindShapeRecords& records) {
    return MakeRecordTable(records, 12, "DovOvIvo");
}

std::shared_ptr<TQZTable> MakeSpreadsheetTable(const TFindShapeRecords& records) {
    return MakeRecordTable(records, 10, "宋体");
}

CFShapeRecListItem::CFShapeRecListItem()
    : m_observer(this, &CFShapeRecListItem::OnEvent, &CFShapeRecListItem::OnEvent) {}

CFShapeRecListItem::~CFShapeRecListItem() {
    for (CXButton* button : {m_bodyButton.p, m_deleteButton.p}) {
        if (button) {
            for (int id : {kButtonClick, kButtonLeave, kButtonEnter}) {
                button->RemoveEventObserver(id, &m_observer);
            }
        }
    }
}

HRESULT STDMETHODCALLTYPE CFShapeRecListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFShapeRecListItem) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CFShapeRecListItem::Setup(CFShapeRecList* list, int index, TFindShapeRecordPtr record, FSRListItemEventFn fn) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    SetDockType(kDockAbsolute2);
    SetRect(RECT{0, 0, Scaled(374), Scaled(80)}, false);
    m_index = index;
    m_record = std::move(record);
    m_fn = std::move(fn);
    BuildContent();
}

void CFShapeRecListItem::BuildContent() {
    const COLORREF line = kLineColor;
    const int width = Scaled(374);
    const int body = Scaled(79);
    const int one = Scaled(1);
    m_bodyPanel = new CXDockPanel();
    m_bodyPanel->SetParent(this);
    m_bodyPanel->SetDockType(kDockTop);
    m_bodyPanel->SetMargin(RECT{0, 0, 0, 0}, false);
    m_bodyPanel->SetRect(RECT{0, 0, width, body}, false);

    XPtr<CXDockPanel> previewColumn = AddRowColumn(m_bodyPanel.p, Scaled(92), body);
    if (m_record && m_record->preview && m_record->preview->GetElement()) {
        CGpImage* image = m_record->preview->GetElement();
        XPtr<CXDockPanel> picture(new CXDockPanel());
        picture->SetParent(previewColumn.p);
        picture->SetDockType(kDockCenter);
        picture->SetMargin(RECT{0, 0, 0, 0}, false);
        const SIZE size = image->GetSize();
        picture->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        picture->SetHitTestTransparent();
        picture->SetBackground(image);
    }
    AddRowColumn(m_bodyPanel.p, one, body, &line);
    XPtr<CXDockPanel> name = AddRowColumn(m_bodyPanel.p, Scaled(93), body);
    AddCentredRowLabel(name.p, m_record ? m_record->name : std::wstring(), Scaled(93));
    AddRowColumn(m_bodyPanel.p, one, body, &line);
    XPtr<CXDockPanel> count = AddRowColumn(m_bodyPanel.p, Scaled(93), body);
    AddCentredRowLabel(count.p, std::to_wstring(m_record ? m_record->count : 0), Scaled(93));
    AddRowColumn(m_bodyPanel.p, one, body, &line);

    m_bodyButton = new CXButton();
    m_bodyButton->SetParent(m_bodyPanel.p);
    m_bodyButton->SetDockType(kDockAbsolute2);
    m_bodyButton->SetMargin(RECT{0, 0, 0, 0}, false);
    m_bodyButton->SetRect(RECT{0, 0, width, body}, false);

    const int bw = Scaled(72), bh = Scaled(24);
    const int x = width - bw - (Scaled(93) - bw) / 2;
    const int y = (body - bh) / 2;
    m_deleteButton = new CXButton();
    m_deleteButton->SetParent(m_bodyPanel.p);
    m_deleteButton->SetDockType(kDockAbsolute2);
    // An absolute child stands at its left and top margins.
    m_deleteButton->SetMargin(RECT{x, y, 0, 0}, false);
    m_deleteButton->SetRect(RECT{0, 0, bw, bh}, false);
    m_deleteButton->Bkg[kStateNormal] = GreyPart(0).p;
    m_deleteButton->Bkg[kStateHover] = GreyPart(1).p;
    m_deleteButton->Bkg[kStatePressed] = GreyPart(2).p;
    m_deleteButton->SetTextAll(L"删记录");
    m_deleteButton->SetTextSize(-12);
    m_deleteButton->SetTextColorAll(kRowTextColor);
    for (CXButton* button : {m_bodyButton.p, m_deleteButton.p}) {
        for (int id : {kButtonClick, kButtonEnter, kButtonLeave}) {
            button->AddEventObserver(id, &m_observer);
        }
    }
    XPtr<CXFrame> bottom(new CXFrame());
    bottom->SetParent(this);
    bottom->SetDockType(kDockTop);
    bottom->SetMargin(RECT{0, 0, 0, 0}, false);
    bottom->SetRect(RECT{0, 0, width, one}, false);
    bottom->SetBackground(MakeSolidBrush(kLineColor).p);
}

void CFShapeRecListItem::SetHighlight(bool on) {
    if (m_bodyButton) {
        m_bodyButton->SetState(on ? kStatePushed : kStateNormal);
    }
    if (m_bodyPanel) {
        m_bodyPanel->SetBackground(on ? MakeSolidBrush(kSelectedColor).p : nullptr);
    }
    Invalidate();
}

void CFShapeRecListItem::UpdateHover() {
    if (!m_bodyPanel || (m_bodyButton && m_bodyButton->State == kStatePushed)) {
        return;
    }
    m_bodyPanel->SetBackground(m_bodyHover || m_buttonHover ? MakeSolidBrush(kHoverColor).p : nullptr);
    Invalidate();
}

UINT CFShapeRecListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    TKeepAlive<CXElement> keep(this);
    const bool body = m_bodyButton && sender == static_cast<CXElement*>(m_bodyButton.p);
    const bool del = m_deleteButton && sender == static_cast<CXElement*>(m_deleteButton.p);
    if (!body && !del) {
        return 0;
    }
    if (id == kButtonClick) {
        if (del) {
            FSRListItemEventFn fn = m_fn;
            if (fn) {
                fn(m_index, FSRItemDelete);
            }
        } else if (m_bodyButton->State != kStatePushed) {
            SetHighlight(true);
            if (m_fn) {
                m_fn(m_index, FSRItemSelect);
            }
        }
    } else if (id == kButtonEnter || id == kButtonLeave) {
        (body ? m_bodyHover : m_buttonHover) = id == kButtonEnter;
        UpdateHover();
    }
    return 0;
}

CFShapeRecList::CFShapeRecList() = default;

CFShapeRecList::~CFShapeRecList() {
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CFShapeRecList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFShapeRecList) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

CFShapeRecListItem* CFShapeRecList::Row(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

void CFShapeRecList::OnItemEvent(int index, FSRListItemEventType event) {
    if (event == FSRItemSelect) {
        if (m_selected >= 0) {
            if (CFShapeRecListItem* old = Row(m_selected)) {
                old->SetHighlight(false);
            }
        }
        m_selected = index;
    }
    if (m_fn) {
        m_fn(index, event);
    }
}

void CFShapeRecList::DropRows() {
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    m_rows.clear();
    RequestLayout();
}

void CFShapeRecList::Reset() {
    m_records = std::make_shared<TFindShapeRecords>();
    DropRows();
}

bool CFShapeRecList::IsItemFullyVisible(int index, int scrollPos) {
    if (!Row(index)) {
        return false;
    }
    const int parentHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    return VirtualRowFullyVisible(index, scrollPos, m_itemSize.cy, parentHeight, m_perLine);
}

HRESULT CFShapeRecList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    const int n = m_records ? int(m_records->size()) : 0;
    if (n == 0) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_rows.clear();
        return CXFrame::Relayout();
    }
    LayOutVirtualRows(*this, m_rows, n, std::max<int>(1, m_itemSize.cy), m_perLine, [&](int i) {
        XPtr<CFShapeRecListItem> row(new CFShapeRecListItem());
        row->Setup(this, i, (*m_records)[std::size_t(i)],
                   [this](int index, FSRListItemEventType event) { OnItemEvent(index, event); });
        if (i == m_selected) {
            row->SetHighlight(true);
        }
        return row;
    });
    return CXFrame::Relayout();
}

SIZE CFShapeRecList::GetDesiredSize() {
    const int n = m_records ? int(m_records->size()) : 0;
    if (n == 0) {
        return SIZE{GetWidth(), 0};
    }
    const int lines = (n + m_perLine - 1) / m_perLine;
    return SIZE{GetWidth(), lines * m_itemSize.cy};
}
