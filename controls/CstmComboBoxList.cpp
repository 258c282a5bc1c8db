/*
 * Builds the rows of a combo box's drop-down when its window gets WM_CREATE, and turns a click on
 * a row into a selection. The owner has to set the brushes, Template, Items and row size
 * beforehand, since BuildContent reads them at that moment. Rows paint their own hover and
 * selected states, while the list keeps m_selected and moves the mark between rows. SetCurSel
 * changes the selection silently; a click closes the list first and then reports a new index
 * through SelectionFunction.
 */
#include "controls/CstmComboBoxList.h"

#include "ui/controls/ControlSupport.h"
#include "ui/controls/XScrollBar.h"
#include "ui/core/DpiScale.h"

// Rows.

CCCBListItem::~CCCBListItem() = default;

HRESULT CCCBListItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CCCBListItem, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

LRESULT CCCBListItem::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (target == this && msg == XM_MOUSEENTER) {
        return OnMouseEnter(msg, wParam, lParam, handled);
    }
    if (target == this && msg == XM_MOUSELEAVE) {
        return OnMouseLeave(msg, wParam, lParam, handled);
    }
    return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
}

// Hover replaces the normal background with HotBrush, but a selected row keeps its selected look.
// Without a HotBrush the background stays as it is.
LRESULT CCCBListItem::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL*) {
    if (!GetToolTip().empty()) {
        ShowToolTip(CursorScreenPos(), true, GetHwnd());
    }
    FireEvent(kFrameEventMouseEnter, 0);
    if (!Selected && HotBrush) {
        SetBackground(HotBrush.p);
        Invalidate();
    }
    return 0;
}

LRESULT CCCBListItem::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL*) {
    HideToolTip(GetHwnd());
    FireEvent(kFrameEventMouseLeave, 0);
    if (!Selected) {
        SetBackground(NormalBrush.p);
        Invalidate();
    }
    return 0;
}

// Selected has to follow the painted state, because the hover handlers test it before touching the
// background. A selected row without SelectedBrush falls back to HotBrush, then to NormalBrush.
void CCCBListItem::Mark(bool selected) {
    Selected = selected ? 1 : 0;
    if (selected) {
        SetBackground(SelectedBrush ? SelectedBrush.p : HotBrush ? HotBrush.p : NormalBrush.p);
    } else {
        SetBackground(NormalBrush.p);
    }
    Invalidate();
}

// Scroll pictures.

void ApplyListScrollPictures(CXScrollFrame* frame) {
    CXVScrollBar* bar = frame ? frame->GetVScrollBar() : nullptr;
    if (!bar) {
        return;
    }
    const TDpiScale* scale = GetDpiScale();
    const wchar_t* file = L"\\xui\\scroll.png";
    RECT tile{3, 3, 5, 17};
    // Scales from 200 percent up take the largest picture; other enabled scales except 100 take
    // the middle one, so 125 and 175 both use scroll@150. Each tile rectangle belongs to its
    // picture and has to change with it.
    if (scale->enabled && scale->percent > 199) {
        file = L"\\xui\\scroll@200.png";
        tile = RECT{6, 6, 10, 34};
    } else if (scale->enabled && scale->percent != 100) {
        file = L"\\xui\\scroll@150.png";
        tile = RECT{4, 4, 8, 26};
    }
    XPtr<CSDImage> thumb(new CSDImage());
    thumb->LoadFile(file, false, true, false);
    thumb->SetTileRect(tile);
    thumb->SetDrawType(kDrawNineGrid);
    const int w = thumb->GetSize().cx;
    XPtr<CSDImage> track(new CSDImage());
    track->LoadFile(L"\\xui\\scroll_bkg.png", false, true, false);
    RECT cut{2, 2, w + 2, 10};
    track->SetCutRect(cut, false);
    track->SetDrawType(kDrawStretch);
    bar->SetBackground(track.p);
    for (auto& body : bar->ThumbBody) {
        body = thumb.p;
    }
    if (w > 0) {
        bar->SetWidth(w, false);
    }
}

// The list window.

CCstmComboBoxList::CCstmComboBoxList() : m_observer(this, &CCstmComboBoxList::OnItemClick) {}

// Rows are reference counted and may outlive the list, so m_observer, a member of the list, is
// taken off them before it goes.
CCstmComboBoxList::~CCstmComboBoxList() {
    for (auto& row : m_rows) {
        row->RemoveEventObserver(kFrameEventClick, &m_observer);
    }
}

HRESULT CCstmComboBoxList::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CCstmComboBoxList, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

BOOL CCstmComboBoxList::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                             DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        RoundRegionEnabled = FALSE;
        ::SetWindowRgn(hWnd, nullptr, FALSE);
        BuildContent();
        if (LayeredMode) {
            ::SetWindowLongW(hWnd, GWL_EXSTYLE, ::GetWindowLongW(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        }
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CCstmComboBoxList::BuildContent() {
    m_initialRect = RECT{0, 0, ScaleDpi(447), ScaleDpi(368)};
    m_root = new CXDockPanel();
    m_root->SetDockType(kDockFill);
    m_root->SetMargin(RECT{}, false);
    m_root->SetMarginType(0);
    m_root->SetBackground(ListBkBrush.p);
    SetRootFrame(m_root.p);
    m_inner = new CXDockPanel();
    m_inner->SetDockType(kDockFill);
    m_inner->SetMarginType(0);
    m_inner->SetBackground(ListBkgnd.p);
    m_root->AddChild(static_cast<CXFrame*>(m_inner.p));
    m_scroll = new CXScrollFrame();
    m_scroll->SetDockType(kDockFill);
    m_scroll->SetMarginType(0);
    m_scroll->ScrollBarOverContent = TRUE;
    m_scroll->AutoHide = FALSE;
    m_scroll->SetAutoWidth(true);
    m_scroll->SetMargin(Padding, false);
    m_scroll->SetParent(m_inner.p);
    ApplyListScrollPictures(m_scroll.p);
    // A step is one row high; a RowHeight of 0 or less is replaced by 1.
    m_scroll->SetStep(RowHeight > 0 ? RowHeight : 1);
    m_stack = new CXStackPanelEx();
    m_stack->SetDockType(kDockFill);
    m_stack->SetMargin(RECT{}, false);
    m_stack->HorizontalGap = 0;
    m_stack->VerticalGap = 0;
    m_scroll->SetContent(m_stack.p);
    m_rows.clear();
    const std::size_t count = Items ? Items->size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        XPtr<CCCBListItem> row(new CCCBListItem());
        m_stack->AddChild(static_cast<CXFrame*>(row.p));
        // Index equals the row's position in m_rows and Items, which OnItemClick relies on when it
        // uses it as a subscript.
        row->Index = int(i);
        if (Template) {
            Template->BuildCells(row.p);
        }
        ApplyCCBItemData(row.p, (*Items)[i]);
        row->SetRect(RECT{0, 0, RowWidth, RowHeight}, false);
        row->NormalBrush = ListBkBrush.p;
        row->HotBrush = HotBrush.p;
        row->SelectedBrush = SelBrush.p;
        row->SetBackground(ListBkBrush.p);
        row->AddEventObserver(kFrameEventClick, &m_observer);
        // A SetCurSel made before the rows existed could only store the index; its row is marked
        // here.
        if (int(i) == m_selected) {
            row->Mark(true);
        }
        m_rows.push_back(row);
    }
}

// Selects without calling SelectionFunction. A negative index leaves no row marked, and one past
// the end moves to the last item: with 5 items, 9 becomes 4.
void CCstmComboBoxList::SetCurSel(int index) {
    if (m_selected >= 0 && m_selected < int(m_rows.size())) {
        m_rows[std::size_t(m_selected)]->Mark(false);
    }
    m_selected = index;
    if (index < 0) {
        return;
    }
    const int count = Items ? int(Items->size()) : 0;
    if (count > 0 && index >= count) {
        m_selected = count - 1;
    }
    if (m_selected < int(m_rows.size()) && !m_rows[std::size_t(m_selected)]->Selected) {
        m_rows[std::size_t(m_selected)]->Mark(true);
    }
}

UINT CCstmComboBoxList::OnItemClick(int id, CXElement* sender, INT_PTR) {
    if (id != kFrameEventClick) {
        return 0;
    }
    int index = -1;
    for (const auto& row : m_rows) {
        if (static_cast<CXElement*>(row.p) == sender) {
            index = row->Index;
        }
    }
    // Close or the callback may drop the last outside reference, so the list holds itself until
    // the handler returns.
    TKeepAlive<CXElement> keep(this);
    Close();
    if (m_hWnd && ::IsWindowVisible(m_hWnd)) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    // A click on the row already selected closes the list without a report, as does a sender that
    // matches no row.
    if (index < 0 || index == m_selected) {
        return 0;
    }
    if (m_selected >= 0 && m_selected < int(m_rows.size())) {
        m_rows[std::size_t(m_selected)]->Mark(false);
    }
    m_selected = index;
    m_rows[std::size_t(index)]->Mark(true);
    if (SelectionFunction) {
        // The copy keeps the callable alive if the callback replaces or clears SelectionFunction
        // while it runs.
        auto fn = SelectionFunction;
        fn(index);
    }
    return 0;
}
