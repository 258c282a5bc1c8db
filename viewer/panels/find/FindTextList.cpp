/*
 * Shows a long list of texts through a small set of row elements that exist for the rows in view.
 * SetItems stores the texts and drops the old rows; Relayout then works out from the list's
 * scrolled position which rows are needed, reuses those it still has and builds the rest. A click
 * travels from a row's overlay button through OnEvent to OnItemChosen, which moves the current
 * index and calls the window's callback. SetCurrent moves the same index from the window's side
 * without that callback. Both leave a new current row that has no element to be highlighted when
 * Relayout builds it.
 */
#include "viewer/panels/find/FindTextList.h"

#include <algorithm>
#include <cstdlib>

#include "controls/CstmComboBoxBase.h"
#include "ui/core/DpiScale.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

constexpr COLORREF kRowTextColor = RGB(51, 51, 51);
constexpr COLORREF kLineColor = RGB(230, 230, 230);
constexpr COLORREF kHoverColor = RGB(245, 245, 245);
constexpr COLORREF kCurrentColor = RGB(224, 244, 244);

XPtr<CXStatic> CentredLabel(CXFrame* column, const std::wstring& text, int maxWidth) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(column);
    label->SetDockType(kDockCenter);
    label->SetMargin(RECT{0, 0, 0, 0}, false);
    for (auto set : {&CXStatic::SetColor, &CXStatic::SetNormalColor, &CXStatic::SetOnColor, &CXStatic::SetDownColor,
                     &CXStatic::SetDisableColor}) {
        (label.p->*set)(kRowTextColor);
    }
    // The text must be set before the size is measured. A text wider than maxWidth gets a label
    // cut to that width, so it stays inside its column.
    label->SetText(text);
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(size.cx, maxWidth), size.cy}, false);
    label->SetHitTestTransparent();
    return label;
}

XPtr<CXDockPanel> Column(CXFrame* parent, int width, int height) {
    XPtr<CXDockPanel> column(new CXDockPanel());
    column->SetParent(parent);
    column->SetDockType(kDockLeft);
    column->SetMargin(RECT{0, 0, 0, 0}, false);
    column->SetRect(RECT{0, 0, width, height}, false);
    column->SetHitTestTransparent();
    return column;
}

}  // namespace

CFindTextListItem::CFindTextListItem() : m_observer(this, &CFindTextListItem::OnEvent, &CFindTextListItem::OnEvent) {}

CFindTextListItem::~CFindTextListItem() {
    // The button was given the address of m_observer, a member of this row, so it is unregistered
    // before the row goes, in case the button outlives it.
    if (m_overlay) {
        for (int id : {kButtonClick, kButtonLeave, kButtonEnter}) {
            m_overlay->RemoveEventObserver(id, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CFindTextListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindTextListItem) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// Builds the row's elements for one index. With a separator the row is 29 units high (28 of body
// and 1 of line), without it 28. The separator lies outside m_content, so hover and current
// colours do not reach it.
void CFindTextListItem::Setup(CFindTextList* list, int index, const std::wstring& text, bool separator,
                              std::function<void(int)> callback) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_rowIndex = index;
    m_rowText = text;
    m_callback = std::move(callback);
    // The row width is the sum of its columns: 39 for the number, 1 for the line between and 302
    // for the text. Change these together.
    const int width = Scaled(342);
    const int body = Scaled(28);
    const int line = Scaled(1);
    SetDockType(kDockAbsolute2);
    SetRect(RECT{0, 0, width, separator ? body + line : body}, false);

    m_content = new CXDockPanel();
    m_content->SetParent(this);
    m_content->SetDockType(kDockTop);
    m_content->SetMargin(RECT{0, 0, 0, 0}, false);
    m_content->SetRect(RECT{0, 0, width, body}, false);

    XPtr<CXDockPanel> number = Column(m_content.p, Scaled(39), body);
    // Indexes count from 0 and shown numbers from 1. A filler row with empty text gets no number
    // either.
    CentredLabel(number.p, text.empty() ? std::wstring() : std::to_wstring(index + 1), Scaled(39));
    XPtr<CXDockPanel> between = Column(m_content.p, line, body);
    between->SetBackground(MakeSolidBrush(kLineColor).p);
    XPtr<CXDockPanel> textColumn = Column(m_content.p, Scaled(302), body);
    CentredLabel(textColumn.p, text, Scaled(302));

    // The overlay covers the whole body and takes the mouse for the row; the columns and labels
    // are hit-test transparent so that they don't intercept it.
    m_overlay = new CXButton();
    m_overlay->SetParent(m_content.p);
    m_overlay->SetDockType(kDockAbsolute2);
    m_overlay->SetMargin(RECT{0, 0, 0, 0}, false);
    m_overlay->SetRect(RECT{0, 0, width, body}, false);
    for (int id : {kButtonClick, kButtonLeave, kButtonEnter}) {
        m_overlay->AddEventObserver(id, &m_observer);
    }
    if (separator) {
        m_separator = new CXFrame();
        m_separator->SetParent(this);
        m_separator->SetDockType(kDockTop);
        m_separator->SetMargin(RECT{0, 0, 0, 0}, false);
        m_separator->SetRect(RECT{0, 0, width, line}, false);
        m_separator->SetBackground(MakeSolidBrush(kLineColor).p);
    }
}

// The overlay's pushed state is also the row's "is current" flag, which OnEvent reads, so state
// and background have to change together.
void CFindTextListItem::SetHighlight(bool on) {
    if (m_overlay) {
        m_overlay->SetState(on ? kStatePushed : kStateNormal);
    }
    if (m_content) {
        m_content->SetBackground(on ? MakeSolidBrush(kCurrentColor).p : nullptr);
    }
    Invalidate();
}

UINT CFindTextListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    // A current row ignores the mouse: a leave event would otherwise wipe its current colour, and
    // a second click would report the same choice again.
    if (!m_overlay || sender != static_cast<CXElement*>(m_overlay.p) || m_overlay->State == kStatePushed ||
        m_rowText.empty()) {
        return 0;
    }
    // The callback may make the list rebuild its rows and release this one, so a reference is held
    // until the handler returns.
    TKeepAlive<CXElement> keep(this);
    if (id == kButtonClick) {
        SetHighlight(true);
        if (m_callback) {
            m_callback(m_rowIndex);
        }
    } else if (id == kButtonEnter) {
        m_content->SetBackground(MakeSolidBrush(kHoverColor).p);
        Invalidate();
    } else if (id == kButtonLeave) {
        m_content->SetBackground(nullptr);
        Invalidate();
    }
    return 0;
}

CFindTextList::CFindTextList() = default;

CFindTextList::~CFindTextList() {
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CFindTextList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindTextList) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CFindTextList::SetItems(const std::vector<std::wstring>& texts, int currentIndex) {
    m_texts = texts;
    m_current = currentIndex;
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    // Relayout reuses rows by index alone, so a row left here would show its old text under the
    // new list.
    m_rows.clear();
    RequestLayout();
}

CFindTextListItem* CFindTextList::Row(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

void CFindTextList::SetCurrent(int index) {
    if (index == m_current) {
        return;
    }
    if (CFindTextListItem* old = Row(m_current)) {
        old->SetHighlight(false);
    }
    // The index is stored even when no row element exists for it; Relayout highlights the row when
    // it scrolls into view and is built.
    m_current = index;
    if (CFindTextListItem* row = Row(index)) {
        row->SetHighlight(true);
    }
}

// Clears the previous row's look; the clicked row has already highlighted itself in OnEvent. The
// index is set before the callback, so a SetCurrent with the same index made from there returns at
// once.
void CFindTextList::OnItemChosen(int index) {
    if (CFindTextListItem* old = Row(m_current)) {
        if (old->Overlay()) {
            old->Overlay()->SetState(kStateNormal);
        }
        if (old->Content()) {
            old->Content()->SetBackground(nullptr);
        }
        old->Invalidate();
    }
    m_current = index;
    if (m_callback) {
        m_callback(index);
    }
}

// True for a row that fits wholly in the parent's height. With height 290, row height 29 and
// scrollPos 40, ten rows fit, less one because 40 is not a multiple of 29; the first whole row is
// 1 + 1 = 2, so rows 2 to 10 count. An index without a row element gives false, even inside that
// range.
bool CFindTextList::IsRowVisible(int index, int scrollPos) {
    if (!Row(index)) {
        return false;
    }
    const int rowHeight = std::max<int>(1, m_rowSize.cy);
    const int parentHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    int n = parentHeight / rowHeight;
    const int r = scrollPos % rowHeight;
    if (r != 0) {
        --n;
    }
    int f = m_columns * (scrollPos / rowHeight);
    if (r != 0) {
        f += m_columns;
    }
    return f <= index && index <= f + m_columns * n - 1;
}

HRESULT CFindTextList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_texts.empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_rows.clear();
        return CXFrame::Relayout();
    }
    const int rowHeight = std::max<int>(1, m_rowSize.cy);
    const int parentHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    // Rounds the height up to whole rows and adds one, since a scrolled view can show part of a
    // row at both ends. For height 290 and row height 29 that is 10 + 1 = 11.
    const int wanted = ((parentHeight + rowHeight - 1) / rowHeight + 1) * m_columns;
    // Scrolling moves the list up, so the distance is read from its negative top. At 40 with rows
    // of 29, building starts with row 1 at y = 29, slightly above the visible edge.
    const int t = std::abs(int(GetRect().top));
    const int firstIndex = t / rowHeight;
    const int top = t - t % rowHeight;
    // Children are detached first and added again in order below. The references in m_rows keep
    // the detached rows alive until then.
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    std::map<int, XPtr<CFindTextListItem>> kept;
    int x = 0;
    int y = top;
    int placed = 0;
    const int count = int(m_texts.size());
    for (int i = firstIndex * m_columns; i < count && placed < wanted; ++i, ++placed) {
        XPtr<CFindTextListItem> row;
        auto it = m_rows.find(i);
        if (it != m_rows.end()) {
            row = it->second;
            m_rows.erase(it);
            AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = new CFindTextListItem();
            row->Setup(this, i, m_texts[std::size_t(i)], i != count - 1, [this](int index) { OnItemChosen(index); });
            // A reused row still has its look, so just a new one needs the highlight.
            if (i == m_current) {
                row->SetHighlight(true);
            }
        }
        const int w = row->GetWidth();
        const int h = row->GetHeight();
        if (x + w > GetWidth() && placed > 0) {
            x = 0;
            y += h;
        }
        row->SetRect(RECT{x, y, x + w, y + h}, false);
        x += w;
        // With one column, y advances by the fixed row height and not the row's own, which keeps
        // positions in step with the index.
        if (m_columns == 1) {
            x = 0;
            y += rowHeight;
        }
        kept[i] = row;
    }
    // After the swap, kept holds the rows that were not reused, and clearing it releases them.
    m_rows.swap(kept);
    kept.clear();
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CFindTextList::GetDesiredSize() {
    if (m_texts.empty()) {
        return SIZE{GetWidth(), 0};
    }
    // Rounds up to whole rows, then takes off one line because the last row has no separator: 5
    // rows of 29 give 144 at a scale of 1.
    const int rows = (int(m_texts.size()) + m_columns - 1) / m_columns;
    return SIZE{GetWidth(), rows * m_rowSize.cy - Scaled(1)};
}
