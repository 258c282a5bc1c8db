#include "controls/QZListBoxFWnd.h"

#include <algorithm>

#include "controls/CstmComboBoxBase.h"
#include "controls/CstmComboBoxList.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XScrollBar.h"
#include "ui/controls/XStatic.h"

// Rows.

HRESULT CQZListBoxItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CQZListBoxItem, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

LRESULT CQZListBoxItem::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (target == this && msg == XM_MOUSEENTER) {
        return OnMouseEnter(msg, wParam, lParam, handled);
    }
    if (target == this && msg == XM_MOUSELEAVE) {
        return OnMouseLeave(msg, wParam, lParam, handled);
    }
    return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
}

LRESULT CQZListBoxItem::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL*) {
    FireEvent(kFrameEventMouseEnter, 0);
    if (!Selected && HotBkgnd) {
        SetBackground(HotBkgnd.p);
        Invalidate();
    }
    return 0;
}

LRESULT CQZListBoxItem::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL*) {
    FireEvent(kFrameEventMouseLeave, 0);
    if (!Selected) {
        SetBackground(NormalBkgnd.p);
        Invalidate();
    }
    return 0;
}

void CQZListBoxItem::Create(CXFrame* stack, const TMetrics& m, int index, const std::wstring& text, CXDraw* icon) {
    stack->AddChild(static_cast<CXFrame*>(this));
    SetRect(RECT{0, 0, m.rowWidth, m.rowHeight}, false);
    Index = index;
    Icon = icon;
    int free = m.rowWidth;
    if (icon) {
        const SIZE s = icon->GetSize();
        IconPanel = new CXDockPanel();
        IconPanel->SetRect(RECT{0, 0, s.cx, s.cy}, false);
        IconPanel->SetDockType(kDockLeft);
        IconPanel->SetMarginType(0);
        IconPanel->SetMargin(RECT{m.iconLeft, (m.rowHeight - s.cy) / 2, 0, 0}, false);
        IconPanel->SetHitTestTransparent();
        AddChild(static_cast<CXFrame*>(IconPanel.p));
        free -= m.iconLeft + s.cx;
    }
    XPtr<CXDockPanel> textPanel(new CXDockPanel());
    textPanel->SetRect(RECT{0, 0, free - m.textLeft - m.textRight, m.rowHeight}, false);
    textPanel->SetDockType(kDockLeft);
    textPanel->SetMarginType(0);
    textPanel->SetMargin(RECT{m.textLeft, 0, 0, 0}, false);
    textPanel->SetHitTestTransparent();
    AddChild(static_cast<CXFrame*>(textPanel.p));
    XPtr<CXStatic> label(new CXStatic());
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->SetMargin(RECT{}, false);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = ScaleDpi(m.fontHeight);
    label->SetColor(m.textColor);
    label->SetText(text);
    label->SetHitTestTransparent();
    const SIZE d = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(d.cx, free), d.cy}, false);
    textPanel->AddChild(static_cast<CXFrame*>(label.p));
    Label = label.p;
}

void CQZListBoxItem::Mark(bool selected) {
    Selected = selected ? 1 : 0;
    if (selected) {
        SetBackground(SelectedBkgnd ? SelectedBkgnd.p : HotBkgnd ? HotBkgnd.p : NormalBkgnd.p);
    } else {
        SetBackground(NormalBkgnd.p);
    }
    if (IconPanel) {
        IconPanel->SetBackground(selected ? Icon.p : nullptr);
    }
    Invalidate();
}

// The window.

CQZListBoxFWnd::CQZListBoxFWnd()
    : RowWidth(ScaleDpi(86)), RowHeight(ScaleDpi(24)), IconLeftMargin(ScaleDpi(4)), TextLeftMargin(ScaleDpi(2)),
      TextRightMargin(ScaleDpi(4)), Padding{ScaleDpi(4), ScaleDpi(4), ScaleDpi(4), ScaleDpi(4)},
      m_observer(this, &CQZListBoxFWnd::OnItemClick) {}

CQZListBoxFWnd::~CQZListBoxFWnd() {
    for (auto& row : m_rows) {
        row->RemoveEventObserver(kFrameEventClick, &m_observer);
    }
}

HRESULT CQZListBoxFWnd::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CQZListBoxFWnd, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

SIZE CQZListBoxFWnd::GetDesiredSize() {
    const int count = int(Strings.size());
    const int rows = count > 0 && count < MaxVisibleItems ? count : MaxVisibleItems;
    return SIZE{Padding.left + Padding.right + RowWidth, rows * RowHeight + Padding.top + Padding.bottom};
}

BOOL CQZListBoxFWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                          DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        OnCreate();
        result = 0;
        return TRUE;
    }
    if (mapId == 0 && msg == WM_SHOWWINDOW) {
        const BOOL r = CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        EnsureSelectionVisible();
        return r;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CQZListBoxFWnd::OnCreate() {
    RoundRegionEnabled = FALSE;
    ::SetWindowRgn(m_hWnd, nullptr, FALSE);
    const SIZE size = GetDesiredSize();
    m_root = new CXDockPanel();
    m_root->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    m_root->SetDockType(kDockFill);
    m_root->SetMarginType(0);
    m_root->SetBackground(WindowBkgnd.p);
    SetRootFrame(m_root.p);
    m_scroll = new CXScrollFrame();
    m_scroll->SetDockType(kDockFill);
    m_scroll->SetMarginType(0);
    m_scroll->SetMargin(Padding, false);
    m_scroll->ScrollBarOverContent = TRUE;
    m_scroll->AutoHide = FALSE;
    m_scroll->SnapToStep = TRUE;
    m_scroll->SetParent(m_root.p);
    ApplyListScrollPictures(m_scroll.p);
    m_scroll->SetStep(RowHeight);
    m_stack = new CXStackPanelEx();
    m_stack->SetDockType(kDockFill);
    m_scroll->SetContent(m_stack.p);
    const CQZListBoxItem::TMetrics metrics{RowWidth, RowHeight, IconLeftMargin, TextLeftMargin, TextRightMargin,
                                           FontHeight, TextColor};
    m_rows.clear();
    for (std::size_t i = 0; i < Strings.size(); ++i) {
        XPtr<CQZListBoxItem> row(new CQZListBoxItem());
        row->Create(m_stack.p, metrics, int(i), Strings[i], Icon.p);
        row->NormalBkgnd = NormalBkgnd;
        row->HotBkgnd = HotBkgnd;
        row->SelectedBkgnd = SelectedBkgnd;
        row->SetBackground(NormalBkgnd.p);
        row->AddEventObserver(kFrameEventClick, &m_observer);
        if (int(i) == SelectedIndex) {
            row->Mark(true);
        }
        m_rows.push_back(row);
    }
    if (LayeredMode) {
        ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    }
}

void CQZListBoxFWnd::SetCurSel(int index) {
    if (SelectedIndex >= 0 && SelectedIndex < int(m_rows.size())) {
        m_rows[std::size_t(SelectedIndex)]->Mark(false);
    }
    SelectedIndex = index;
    if (index < 0) {
        return;
    }
    if (!Strings.empty() && index >= int(Strings.size())) {
        SelectedIndex = int(Strings.size()) - 1;
    }
    if (SelectedIndex < int(m_rows.size()) && !m_rows[std::size_t(SelectedIndex)]->Selected) {
        m_rows[std::size_t(SelectedIndex)]->Mark(true);
    }
    if (m_scroll) {
        EnsureSelectionVisible();
    }
}

void CQZListBoxFWnd::EnsureSelectionVisible() {
    if (!m_scroll || SelectedIndex < 0 || SelectedIndex >= int(m_rows.size())) {
        return;
    }
    m_root->RelayoutTree();
    const int top = SelectedIndex * RowHeight;
    CXVScrollBar* bar = m_scroll->GetVScrollBar();
    const int position = bar ? bar->Position : 0;
    const int view = m_scroll->GetHeight();
    if (position < top && top + RowHeight < position + view) {
        return;
    }
    const int maximum = bar ? bar->Range : 0;
    m_scroll->SetVScrollPos(std::min(maximum, std::max(0, top)));
    m_scroll->RelayoutTree();
    m_scroll->Invalidate();
}

UINT CQZListBoxFWnd::OnItemClick(int id, CXElement* sender, INT_PTR) {
    if (id != kFrameEventClick) {
        return 0;
    }
    auto* row = dynamic_cast<CQZListBoxItem*>(static_cast<CXFrame*>(sender));
    const int index = row ? row->Index : -1;
    TKeepAlive<CXElement> keep(this);
    Close();
    if (m_hWnd && ::IsWindowVisible(m_hWnd)) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    if (index < 0 || index == SelectedIndex) {
        return 0;
    }
    if (SelectedIndex >= 0 && SelectedIndex < int(m_rows.size())) {
        m_rows[std::size_t(SelectedIndex)]->Mark(false);
    }
    m_rows[std::size_t(index)]->Mark(true);
    SelectedIndex = index;
    if (SelectionFunction) {
        auto fn = SelectionFunction;
        fn(index);
    }
    return 0;
}
