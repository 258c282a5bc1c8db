/*
 * Shows a long list of results through a small set of row elements. SetItems stores the texts and
 * asks for a layout; Relayout then makes or reuses the rows in view, and GetDesiredSize reports
 * the height of the full list so that it can scroll. A row turns its buttons' events into a click
 * or delete call, which passes through the list's OnItemEvent to the owner's function. The current
 * index belongs to the list, because the row that shows it may not exist at the moment.
 */
#include "viewer/panels/find/FindShapeList.h"

#include <algorithm>
#include <cstdlib>

#include "controls/CstmComboBoxBase.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/SDImage.h"
#include "ui/draw/XText.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

constexpr COLORREF kRowTextColor = RGB(51, 51, 51);
constexpr COLORREF kLineColor = RGB(230, 230, 230);
constexpr COLORREF kHoverColor = RGB(245, 245, 245);
constexpr COLORREF kCurrentColor = RGB(224, 244, 244);

XPtr<CSDImage> Image(const wchar_t* file, int drawType, bool tiled) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(drawType);
    image->LoadFile(file, false, true, !tiled);
    if (tiled) {
        image->SetTileRect(RECT{4, 4, 16, 16});
    }
    return image;
}

}  // namespace

// Columns dock left, so the order of the calls is their order from left to right.
XPtr<CXDockPanel> AddRowColumn(CXFrame* parent, int width, int height, const COLORREF* background) {
    XPtr<CXDockPanel> column(new CXDockPanel());
    column->SetParent(parent);
    column->SetDockType(kDockLeft);
    column->SetMargin(RECT{0, 0, 0, 0}, false);
    column->SetRect(RECT{0, 0, width, height}, false);
    column->SetHitTestTransparent();
    if (background) {
        column->SetBackground(MakeSolidBrush(*background).p);
    }
    return column;
}

void AddCentredRowLabel(CXFrame* column, const std::wstring& text, int maxWidth) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(column);
    label->SetDockType(kDockCenter);
    label->SetMargin(RECT{0, 0, 0, 0}, false);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = -Scaled(12);
    for (auto set : {&CXStatic::SetColor, &CXStatic::SetNormalColor, &CXStatic::SetOnColor, &CXStatic::SetDownColor,
                     &CXStatic::SetDisableColor}) {
        (label.p->*set)(kRowTextColor);
    }
    // The text and font must be set before the size is asked for, as the label is measured with
    // them.
    label->SetText(text);
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(size.cx, maxWidth), size.cy}, false);
    label->SetHitTestTransparent();
}

// The offset is the list's top, negative when scrolled, so its absolute value is used. With 100
// rows of 28, a viewport of 280 and offset -70, first is 2, top is 56 and count is 10 + 1 = 11;
// the extra line covers the row cut off at the edge. Near the end, count shrinks to the rows left
// and never falls below 0.
TVirtualRows VirtualRowsInView(int total, int rowHeight, int viewportHeight, int offset, int columns) {
    TVirtualRows rows;
    rowHeight = std::max(1, rowHeight);
    columns = std::max(1, columns);
    const int s = std::abs(offset);
    const int wanted = ((viewportHeight + rowHeight - 1) / rowHeight + 1) * columns;
    rows.first = (s / rowHeight) * columns;
    rows.top = s - s % rowHeight;
    rows.count = std::max(0, std::min(wanted, total - rows.first));
    return rows;
}

// A row cut off at the top moves the first full row down by one and takes one from the number that
// fit. With rows of 28, a viewport of 280 and pos 70, the remainder is 14, so rows 3 to 11 count
// as wholly visible.
bool VirtualRowFullyVisible(int index, int pos, int rowHeight, int viewportHeight, int columns) {
    rowHeight = std::max(1, rowHeight);
    int n = viewportHeight / rowHeight;
    const int r = pos % rowHeight;
    int first = columns * (pos / rowHeight);
    if (r != 0) {
        first += columns;
        --n;
    }
    return first <= index && index <= first + columns * n - 1;
}

CFindShapeListItem::CFindShapeListItem()
    : m_observer(this, &CFindShapeListItem::OnEvent, &CFindShapeListItem::OnEvent) {}

// Mirrors the registration in BuildContent: both buttons, all three events. The observer is a
// member and must not stay registered beyond the row.
CFindShapeListItem::~CFindShapeListItem() {
    for (CXButton* button : {m_rowButton.p, m_deleteButton.p}) {
        if (button) {
            for (int id : {kButtonClick, kButtonLeave, kButtonEnter}) {
                button->RemoveEventObserver(id, &m_observer);
            }
        }
    }
}

HRESULT STDMETHODCALLTYPE CFindShapeListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindShapeListItem) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CFindShapeListItem::Setup(CFindShapeList* list, int index, const std::wstring& label, bool notLast,
                               FSListItemEventFn fn) {
    // A new row attaches itself here, since LayOutVirtualRows adds only the rows it reuses.
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_index = index;
    m_label = label;
    m_fn = std::move(fn);
    SetDockType(kDockAbsolute2);
    // The last row is one unit lower because it has no separator line beneath it.
    SetRect(RECT{0, 0, Scaled(374), notLast ? Scaled(28) : Scaled(27)}, false);
    BuildContent(notLast);
}

void CFindShapeListItem::BuildContent(bool notLast) {
    COLORREF line = kLineColor;
    const int width = Scaled(374);
    const int body = Scaled(27);
    const int one = Scaled(1);
    m_rowPanel = new CXDockPanel();
    m_rowPanel->SetParent(this);
    m_rowPanel->SetDockType(kDockTop);
    m_rowPanel->SetMargin(RECT{0, 0, 0, 0}, false);
    m_rowPanel->SetRect(RECT{0, 0, width, body}, false);
    // An empty label marks a filler row: it gets no number, and both its buttons are hidden below.
    const bool blank = m_label.empty();
    XPtr<CXDockPanel> number = AddRowColumn(m_rowPanel.p, Scaled(55), body);
    AddCentredRowLabel(number.p, blank ? std::wstring() : std::to_wstring(m_index + 1), Scaled(55));
    AddRowColumn(m_rowPanel.p, one, body, &line);
    XPtr<CXDockPanel> text = AddRowColumn(m_rowPanel.p, Scaled(262), body);
    AddCentredRowLabel(text.p, m_label, Scaled(262));
    AddRowColumn(m_rowPanel.p, one, body, &line);

    // Covers the whole row, the delete button's area included; the columns let the mouse through
    // to it.
    m_rowButton = new CXButton();
    m_rowButton->SetParent(m_rowPanel.p);
    m_rowButton->SetDockType(kDockAbsolute2);
    m_rowButton->SetMargin(RECT{0, 0, 0, 0}, false);
    m_rowButton->SetRect(RECT{0, 0, width, body}, false);
    const int size = Scaled(20);
    // Centres the button in the 55 left over after the columns (55 + 1 + 262 + 1 = 319 of 374).
    // Unscaled, x is 374 - 17 - 20 = 337 and y is 3.
    const int x = width - (Scaled(55) - size) / 2 - size;
    const int y = (body - size) / 2;
    m_deleteButton = new CXButton();
    m_deleteButton->SetParent(m_rowPanel.p);
    m_deleteButton->SetDockType(kDockAbsolute2);
    // An absolute child stands at its left and top margins.
    m_deleteButton->SetMargin(RECT{x, y, 0, 0}, false);
    m_deleteButton->SetRect(RECT{0, 0, size, size}, false);
    XPtr<CSDImage> icon = Image(L"\\Viewer\\home\\ic_delete.png", kDrawCenter, false);
    for (int state : {kStateNormal, kStateHover, kStatePressed, kStatePushed}) {
        m_deleteButton->Ico[state] = icon.p;
    }
    m_deleteButton->Bkg[kStateHover] = Image(L"\\common\\bg_ic_hover.png", kDrawNineGrid, true).p;
    m_deleteButton->Bkg[kStatePressed] = Image(L"\\common\\bg_ic_selected.png", kDrawNineGrid, true).p;
    for (CXButton* button : {m_rowButton.p, m_deleteButton.p}) {
        for (int id : {kButtonClick, kButtonEnter, kButtonLeave}) {
            button->AddEventObserver(id, &m_observer);
        }
        button->SetVisible(!blank);
    }
    if (notLast) {
        XPtr<CXFrame> bottom(new CXFrame());
        bottom->SetParent(this);
        bottom->SetDockType(kDockTop);
        bottom->SetMargin(RECT{0, 0, 0, 0}, false);
        bottom->SetRect(RECT{0, 0, width, one}, false);
        bottom->SetBackground(MakeSolidBrush(kLineColor).p);
    }
}

// The pushed state is more than a look: UpdateHover and OnEvent read it to tell whether this row
// is the current one.
void CFindShapeListItem::SetHighlight(bool on) {
    if (m_rowButton) {
        m_rowButton->SetState(on ? kStatePushed : kStateNormal);
    }
    if (m_rowPanel) {
        m_rowPanel->SetBackground(on ? MakeSolidBrush(kCurrentColor).p : nullptr);
    }
    Invalidate();
}

// The two flags are kept apart so that the hover colour stays while the mouse is over either
// button. The current row is left out, as its highlight would be overwritten.
void CFindShapeListItem::UpdateHover() {
    if (m_label.empty() || !m_rowPanel || (m_rowButton && m_rowButton->State == kStatePushed)) {
        return;
    }
    m_rowPanel->SetBackground(m_rowHover || m_deleteHover ? MakeSolidBrush(kHoverColor).p : nullptr);
    Invalidate();
}

UINT CFindShapeListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    if (m_label.empty()) {
        return 0;
    }
    // The handler may give the list new items, which releases this row while it is still running.
    TKeepAlive<CXElement> keep(this);
    const bool row = m_rowButton && sender == static_cast<CXElement*>(m_rowButton.p);
    const bool del = m_deleteButton && sender == static_cast<CXElement*>(m_deleteButton.p);
    if (!row && !del) {
        return 0;
    }
    if (id == kButtonClick) {
        if (del) {
            FSListItemEventFn fn = m_fn;
            if (fn) {
                fn(m_index, FSItemDelete);
            }
        } else if (m_rowButton->State != kStatePushed) {
            // The row lights itself before reporting; the list then clears the previous one. A
            // click on a row already pushed reports nothing.
            SetHighlight(true);
            if (m_fn) {
                m_fn(m_index, FSItemClick);
            }
        }
    } else if (id == kButtonEnter || id == kButtonLeave) {
        (row ? m_rowHover : m_deleteHover) = id == kButtonEnter;
        UpdateHover();
    }
    return 0;
}

CFindShapeList::CFindShapeList() = default;

CFindShapeList::~CFindShapeList() {
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CFindShapeList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindShapeList) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CFindShapeList::SetItems(const std::vector<std::wstring>& labels, int currentRow) {
    m_labels = labels;
    m_current = currentRow;
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    // Rows keep the label given in Setup and Relayout reuses them by index, so old ones left here
    // would show the former texts.
    m_rows.clear();
    RequestLayout();
}

// Null also for a valid index whose row is out of view and has no element.
CFindShapeListItem* CFindShapeList::Row(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

// Unlike a click, this does not call the owner's function. An index without an element is still
// remembered, and Relayout highlights its row when it is made.
void CFindShapeList::SetCurrent(int index) {
    if (index == m_current) {
        return;
    }
    if (CFindShapeListItem* old = Row(m_current)) {
        old->SetHighlight(false);
    }
    m_current = index;
    if (CFindShapeListItem* row = Row(index)) {
        row->SetHighlight(true);
    }
}

void CFindShapeList::OnItemEvent(int index, FSListItemEventType event) {
    if (event == FSItemClick) {
        if (m_current >= 0) {
            if (CFindShapeListItem* old = Row(m_current)) {
                if (old->RowButton()) {
                    old->RowButton()->SetState(kStateNormal);
                }
                if (old->RowPanel()) {
                    old->RowPanel()->SetBackground(nullptr);
                }
                old->Invalidate();
            }
        }
        // Updated before the owner is called, so that CurrentRow already gives the clicked row
        // there. A delete leaves it as it was.
        m_current = index;
    }
    if (m_fn) {
        m_fn(index, event);
    }
}

bool CFindShapeList::IsRowVisible(int index, int scrollPos) {
    if (!Row(index)) {
        return false;
    }
    // The parent serves as the viewport, as in LayOutVirtualRows; the list itself is as high as
    // all its rows.
    const int parentHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    return VirtualRowFullyVisible(index, scrollPos, m_rowSize.cy, parentHeight, m_columns);
}

HRESULT CFindShapeList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_labels.empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_rows.clear();
        return CXFrame::Relayout();
    }
    const int count = int(m_labels.size());
    LayOutVirtualRows(*this, m_rows, count, std::max<int>(1, m_rowSize.cy), m_columns, [&](int i) {
        XPtr<CFindShapeListItem> row(new CFindShapeListItem());
        row->Setup(this, i, m_labels[std::size_t(i)], i < count - 1,
                   [this](int index, FSListItemEventType event) { OnItemEvent(index, event); });
        // A row that left the view was released along with its highlight, so it is given back when
        // the row is made again.
        if (i == m_current) {
            row->SetHighlight(true);
        }
        return row;
    });
    return CXFrame::Relayout();
}

SIZE CFindShapeList::GetDesiredSize() {
    if (m_labels.empty()) {
        return SIZE{GetWidth(), 0};
    }
    // Rounds up, so a partly filled line counts in full. The last row's missing separator is then
    // taken off: 10 rows of 28 at scale 1 give 279.
    const int lines = (int(m_labels.size()) + m_columns - 1) / m_columns;
    return SIZE{GetWidth(), lines * m_rowSize.cy - Scaled(1)};
}
