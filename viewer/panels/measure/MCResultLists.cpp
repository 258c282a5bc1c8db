#include "viewer/panels/measure/MCResultLists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/CstmComboBoxBase.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

constexpr COLORREF kCellTextColor = RGB(51, 51, 51);
constexpr COLORREF kSwatchFrameColor = RGB(102, 102, 102);

XPtr<CXFrame> SolidBox(CXFrame* parent, EDockType dock, int width, int height, COLORREF color) {
    // A dock panel, so that a swatch's inner square centres in it.
    XPtr<CXFrame> box(new CXDockPanel());
    box->SetParent(parent);
    box->SetDockType(dock);
    box->SetMarginType(0);
    box->SetMargin(RECT{0, 0, 0, 0}, false);
    box->SetRect(RECT{0, 0, width, height}, false);
    box->SetBackground(MakeSolidBrush(color).p);
    box->SetHitTestTransparent();
    return box;
}

XPtr<CXDockPanel> Cell(CXFrame* parent, int width, int height) {
    XPtr<CXDockPanel> cell(new CXDockPanel());
    cell->SetParent(parent);
    cell->SetDockType(kDockLeft);
    cell->SetMarginType(0);
    cell->SetMargin(RECT{0, 0, 0, 0}, false);
    cell->SetRect(RECT{0, 0, width, height}, false);
    cell->SetHitTestTransparent();
    return cell;
}

int DesiredWidth(CXStatic* label) {
    return label->GetDesiredSize().cx;
}

// A text too wide for its cell starts at the cell's left edge and is cut at its right one.
void ClipLeftAligned(CXStatic* label, int cellWidth) {
    const int height = label->GetDesiredSize().cy;
    label->SetAutoWidth(false);
    label->SetAutoHeight(false);
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->SetRect(RECT{0, 0, cellWidth, height}, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Row elements

CMCListItemBase::CMCListItemBase() : m_observer(this, &CMCListItemBase::OnContentEvent, nullptr) {}

CMCListItemBase::~CMCListItemBase() {
    if (m_content) {
        m_content->RemoveEventObserver(kFrameEventClick, &m_observer);
        m_content->RemoveEventObserver(kFrameEventRightClick, &m_observer);
    }
}

void CMCListItemBase::BuildFrame(CXFrame* list, const TMCListLayoutBase& layout, int index) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_index = index;
    m_onItemEvent = layout.onItemEvent;
    m_vSeparatorWidth = layout.vSeparatorWidth;
    m_separatorColor = layout.separatorColor;
    SetDockType(kDockAbsolute2);
    SetRect(RECT{0, 0, layout.rowWidth, layout.rowHeight}, false);
    m_contentHeight = std::max(0, layout.rowHeight - layout.hSeparatorHeight);
    m_content = new CXDockPanel();
    m_content->SetParent(this);
    m_content->SetDockType(kDockTop);
    m_content->SetMarginType(0);
    m_content->SetMargin(RECT{0, 0, 0, 0}, false);
    m_content->SetRect(RECT{0, 0, layout.rowWidth, m_contentHeight}, false);
    m_content->AddEventObserver(kFrameEventClick, &m_observer);
    m_content->AddEventObserver(kFrameEventRightClick, &m_observer);
    SolidBox(this, kDockTop, layout.rowWidth, layout.hSeparatorHeight, layout.separatorColor);
}

void CMCListItemBase::AddSeparator() {
    SolidBox(m_content.p, kDockLeft, m_vSeparatorWidth, m_contentHeight, m_separatorColor);
}

void CMCListItemBase::AddTextCell(int width, const std::wstring& text, const std::wstring& expText,
                                  bool valueCell) {
    XPtr<CXDockPanel> cell = Cell(m_content.p, width, m_contentHeight);
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(cell.p);
    label->SetDockType(kDockCenter);
    label->SetMarginType(0);
    label->SetMargin(RECT{0, 0, 0, 0}, false);
    label->SetAutoWidth(true);
    label->SetAutoHeight(true);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = -Scaled(12);
    for (auto set : {&CXStatic::SetColor, &CXStatic::SetNormalColor, &CXStatic::SetOnColor,
                     &CXStatic::SetDownColor, &CXStatic::SetDisableColor}) {
        (label.p->*set)(kCellTextColor);
    }
    label->SetHitTestTransparent();
    label->SetText(text);
    if (DesiredWidth(label.p) > width) {
        if (valueCell && !expText.empty()) {
            label->SetText(expText);
        }
        if (!valueCell || DesiredWidth(label.p) > width) {
            ClipLeftAligned(label.p, width);
        }
    }
    if (label->IsAutoWidth()) {
        const SIZE size = label->GetDesiredSize();
        label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    }
    m_labels.push_back(label);
}

void CMCListItemBase::SetSelected(bool selected) {
    m_selected = selected;
    if (m_content) {
        m_content->SetBackground(selected ? MakeSolidBrush(kMCSelectedRowColor).p : nullptr);
        m_content->Invalidate();
    }
}

UINT CMCListItemBase::OnContentEvent(int id, CXElement*, INT_PTR) {
    if (id == kFrameEventClick && m_onItemEvent) {
        TKeepAlive<CXFrame> keep(this);
        m_onItemEvent(m_index, kMCItemClicked);
    }
    return 0;
}

namespace {

// The colour cell: a 14 px grey square centred in the cell with the row's colour 12 px inside it.
void BuildSwatch(CXDockPanel* content, int cellWidth, int height, std::uint32_t color) {
    XPtr<CXDockPanel> cell = Cell(content, cellWidth, height);
    const int outer = Scaled(14);
    const int inner = Scaled(12);
    XPtr<CXFrame> frame = SolidBox(cell.p, kDockCenter, outer, outer, kSwatchFrameColor);
    XPtr<CXFrame> fill(new CXFrame());
    fill->SetParent(frame.p);
    fill->SetDockType(kDockCenter);
    fill->SetMarginType(0);
    fill->SetRect(RECT{0, 0, inner, inner}, false);
    fill->SetBackground(MakeSolidBrush(COLORREF(color)).p);
    fill->SetHitTestTransparent();
}

}  // namespace

HRESULT STDMETHODCALLTYPE CMCLenListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCLenListItem) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CMCLenListItem::Init(CXFrame* list, const TMCLenListLayout& layout, int index, MCLenRow data) {
    m_layout = layout;
    m_data = std::move(data);
    BuildFrame(list, layout, index);
    m_layout.rowHeight = m_contentHeight;
    AddTextCell(layout.orderWidth, std::to_wstring(index + 1), {}, false);
    AddSeparator();
    BuildSwatch(m_content.p, layout.colorWidth, m_contentHeight, m_data ? m_data->color : 0);
    AddSeparator();
    const double length = m_data ? m_data->length : 0;
    AddTextCell(layout.lengthWidth, FormatMeasureValue(length), FormatMeasureValueExp(length), true);
    AddSeparator();
    AddTextCell(layout.categoryWidth, m_data ? m_data->categoryName : std::wstring(), {}, false);
}

HRESULT STDMETHODCALLTYPE CMCAPListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCAPListItem) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CMCAPListItem::Init(CXFrame* list, const TMCAPListLayout& layout, int index, MCAPRow data) {
    m_layout = layout;
    m_data = std::move(data);
    BuildFrame(list, layout, index);
    m_layout.rowHeight = m_contentHeight;
    AddTextCell(layout.orderWidth, std::to_wstring(index + 1), {}, false);
    AddSeparator();
    BuildSwatch(m_content.p, layout.colorWidth, m_contentHeight, m_data ? m_data->color : 0);
    AddSeparator();
    // Areas show in square metres; an area of a perimeter measure (or none at all) leaves the cell empty.
    const double area = m_data ? m_data->area : 0;
    if (area > 0) {
        const double m2 = area / 1000000.0;
        AddTextCell(layout.areaWidth, FormatMeasureValue(m2), FormatMeasureValueExp(m2), true);
    } else {
        AddTextCell(layout.areaWidth, std::wstring(), {}, true);
    }
    AddSeparator();
    const double perimeter = m_data ? m_data->perimeter : 0;
    AddTextCell(layout.perimeterWidth, FormatMeasureValue(perimeter), FormatMeasureValueExp(perimeter), true);
    AddSeparator();
    AddTextCell(layout.categoryWidth, m_data ? m_data->categoryName : std::wstring(), {}, false);
}

// ---------------------------------------------------------------------------------------------------
// Lists

template <class TItem, class TData, class TLayout>
void CMCResultList<TItem, TData, TLayout>::SetItems(const Rows& rows) {
    m_rows = rows;
    m_selected = -1;
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    m_cache.clear();
    RequestLayout();
}

template <class TItem, class TData, class TLayout>
void CMCResultList<TItem, TData, TLayout>::SetSelectedIndex(int index) {
    if (index == m_selected) {
        return;
    }
    if (TItem* old = m_selected >= 0 ? BuiltRow(m_selected) : nullptr) {
        old->SetSelected(false);
    }
    m_selected = index;
    if (TItem* row = index >= 0 ? BuiltRow(index) : nullptr) {
        row->SetSelected(true);
    }
}

template <class TItem, class TData, class TLayout>
HRESULT CMCResultList<TItem, TData, TLayout>::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_rows.empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_cache.clear();
        return CXFrame::Relayout();
    }
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    const int rowHeight = std::max(1, m_layout.rowHeight);
    const int gap = 0;
    const int perLine = std::max(1, m_itemsPerLine);
    const int wanted = ((viewHeight + rowHeight - 1) / rowHeight + 1) * perLine;
    const int top = std::abs(int(GetRect().top));
    const int firstLine = top / (rowHeight + gap);
    int y = top - top % (rowHeight + gap);
    int x = 0;
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    std::map<int, XPtr<TItem>> kept;
    int placed = 0;
    for (int i = firstLine * perLine; i < int(m_rows.size()) && placed < wanted; ++i) {
        XPtr<TItem> row;
        auto it = m_cache.find(i);
        if (it != m_cache.end()) {
            row = it->second;
            m_cache.erase(it);
            AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = new TItem();
            row->Init(this, m_layout, i, m_rows[std::size_t(i)]);
            if (i == m_selected) {
                row->SetSelected(true);
            }
        }
        kept[i] = row;
        const int w = row->GetWidth();
        const int h = row->GetHeight();
        if (placed > 0 && x + w > GetWidth()) {
            y += h + gap;
            x = 0;
        }
        row->SetRect(RECT{x, y, x + w, y + h}, false);
        x += w + gap;
        ++placed;
    }
    m_cache.swap(kept);
    kept.clear();
    Invalidate();
    return CXFrame::Relayout();
}

template <class TItem, class TData, class TLayout>
SIZE CMCResultList<TItem, TData, TLayout>::GetDesiredSize() {
    const int perLine = std::max(1, m_itemsPerLine);
    const int lines = (int(m_rows.size()) + perLine - 1) / perLine;
    return SIZE{GetWidth(), lines == 0 ? 0 : lines * m_layout.rowHeight};
}

template class CMCResultList<CMCLenListItem, MCLenRow, TMCLenListLayout>;
template class CMCResultList<CMCAPListItem, MCAPRow, TMCAPListLayout>;

HRESULT STDMETHODCALLTYPE CMCLenList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCLenList) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CMCAPList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCAPList) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void RegisterMCResultListClasses() {
    RegisterElementClass("CMCLenList", []() -> CXElement* { return static_cast<CXElement*>(new CMCLenList()); });
    RegisterElementClass("CMCAPList", []() -> CXElement* { return static_cast<CXElement*>(new CMCAPList()); });
    RegisterElementClass("CMCLenListItem",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMCLenListItem()); });
    RegisterElementClass("CMCAPListItem", []() -> CXElement* { return static_cast<CXElement*>(new CMCAPListItem()); });
}
