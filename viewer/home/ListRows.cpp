#include "viewer/home/ListRows.h"

#include "app/windows/ShellHelpers.h"
#include "ui/controls/XStatic.h"
#include "ui/draw/SDImage.h"
#include "viewer/home/HomeShell.h"

XPtr<CXDockPanel> AddListCell(CXFrame* parent, int width, int height, int left) {
    XPtr<CXDockPanel> cell(new CXDockPanel());
    cell->SetParent(parent);
    cell->SetRect(RECT{0, 0, HomeScaled(parent, width), height}, false);
    cell->SetDockType(kDockLeft);
    cell->SetMarginType(0);
    cell->SetMargin(RECT{HomeScaled(parent, left), 0, 0, 0}, false);
    return cell;
}

XPtr<CXStatic> AddListLabel(CXFrame* parent, const std::wstring& text, COLORREF color, int maxWidth,
                            int leftMargin) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(parent);
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->SetMargin(RECT{leftMargin, 0, 0, 0}, false);
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
    label->SetText(text);
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(size.cx, std::max(0, maxWidth)), size.cy}, false);
    return label;
}

void BuildTitleRow(CXDockPanel* row, CXFrame* owner, const TListColumn (&columns)[4],
                   const std::vector<std::wstring>& titles, COLORREF color) {
    row->SetParent(owner);
    const int h = HomeScaled(row, 32);
    row->SetRect(RECT{0, 0, HomeScaled(row, 1008), h}, false);
    row->SetDockType(kDockTop);
    row->SetMarginType(0);
    for (int i = 0; i < 4; ++i) {
        XPtr<CXDockPanel> cell = AddListCell(row, columns[i].width, h, columns[i].left);
        const std::wstring text = i < static_cast<int>(titles.size()) ? titles[i] : columns[i].title;
        AddListLabel(cell.p, text, color, cell->GetWidth());
    }
}

TRowButtons AddRowButtons(CXFrame* row, bool collected, bool starShown, IEventObserver* observer) {
    TRowButtons b;
    const int h = HomeScaled(row, 48);
    b.overlay = new CXButton();
    b.overlay->SetParent(row);
    b.overlay->SetRect(RECT{0, 0, HomeScaled(row, 1008), h}, false);
    b.overlay->SetDockType(kDockAbsolute2);
    b.overlay->SetMarginType(0);
    b.overlay->Bkg[kStatePushed] =
        SkinImage(L"\\common\\listitemhovermask.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p;
    b.overlay->AddEventObserver(kButtonClick, observer);
    b.overlay->AddEventObserver(kButtonEnter, observer);
    b.overlay->AddEventObserver(kButtonLeave, observer);
    const int size = HomeScaled(row, 24);
    const int top = (h - size) / 2;
    XPtr<CSDImage> hover = SkinImage(L"\\common\\bg_ic_hover.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    XPtr<CSDImage> pressed = SkinImage(L"\\common\\bg_ic_selected.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    XPtr<CSDImage> plain = SkinImage(L"\\Viewer\\docframe\\ic_star.png");
    XPtr<CSDImage> filled = SkinImage(L"\\Viewer\\docframe\\ic_star_filled.png");
    auto button = [&](int left) {
        XPtr<CXButton> btn(new CXButton());
        btn->SetParent(row);
        btn->SetRect(RECT{0, 0, size, size}, false);
        btn->SetDockType(kDockAbsolute2);
        btn->SetMarginType(0);
        btn->SetMargin(RECT{HomeScaled(row, left), top, 0, 0}, false);
        for (auto* bkg : {btn->Bkg, btn->Bkg2}) {
            bkg[1] = hover.p;
            bkg[2] = pressed.p;
        }
        btn->AddEventObserver(kButtonClick, observer);
        btn->AddEventObserver(kButtonEnter, observer);
        btn->AddEventObserver(kButtonLeave, observer);
        return btn;
    };
    b.star = button(889);
    b.star->Ico[0] = plain.p;
    b.star->Ico[1] = plain.p;
    b.star->Ico[2] = filled.p;
    b.star->Ico2[0] = filled.p;
    b.star->Ico2[1] = filled.p;
    b.star->Ico2[2] = plain.p;
    b.star->Face = collected ? 2 : 1;
    b.star->SetToolTip(collected ? L"取消收藏" : L"收藏");
    b.star->SetVisible(starShown);
    b.more = button(929);
    XPtr<CSDImage> more = SkinImage(L"\\Viewer\\home\\ic_more.png");
    for (int i = 0; i < 3; ++i) {
        b.more->Ico[i] = more.p;
    }
    b.more->SetToolTip(L"更多");
    b.more->SetVisible(false);
    return b;
}

bool ToggleRowStar(CXButton* star) {
    const bool nowCollected = star->Face != 2;
    star->Face = nowCollected ? 2 : 1;
    star->Invalidate();
    return nowCollected;
}

void HoverRow(const TRowButtons& buttons, bool enter, bool drawing) {
    if (buttons.overlay) {
        buttons.overlay->SetState(enter ? kStatePushed : kStateNormal);
    }
    if (!drawing || !buttons.star || !buttons.more) {
        return;
    }
    buttons.more->SetVisible(enter);
    buttons.star->SetVisible(enter || buttons.star->Face == 2);
}

bool RowHoverEvent(CXFrame* row, int id, bool* enter) {
    if (id == kButtonEnter) {
        *enter = true;
        return true;
    }
    if (id == kButtonLeave && !IsCursorOverFrame(row)) {
        *enter = false;
        return true;
    }
    return false;
}

CTableFrameBase::CTableFrameBase() : m_scrollObserver(this, &CTableFrameBase::OnScrollEvent) {}

void CTableFrameBase::BuildTable(CXFrame* title, CXFrame* list, SIZE size) {
    m_titleRow = title;
    m_table = list;
    m_scroll = new CXScrollFrame();
    m_scroll->SetParent(this);
    m_scroll->SetDockType(kDockTop);
    m_scroll->SetMarginType(0);
    m_scroll->ScrollBarOverContent = TRUE;
    m_scroll->HScrollAllowed = FALSE;
    ApplyScrollBarLook(m_scroll->GetVScrollBar(), true, Scale());
    m_scroll->AddEventObserver(kScrollFrameVScrolled, &m_scrollObserver);
    list->SetDockType(kDockTop);
    list->SetMarginType(0);
    list->SetMargin(RECT{0, 0, HomeScaled(this, 24), 0}, false);
    SetSize(size);
    m_scroll->SetContent(list);
}

void CTableFrameBase::SetSize(SIZE size) {
    m_created = size;
    const int width = std::max<int>(size.cx, HomeScaled(this, 1008));
    SetRect(RECT{0, 0, width, size.cy}, false);
    const int scrollHeight =
        std::max(0, static_cast<int>(size.cy) - (m_titleRow ? m_titleRow->GetHeight() : 0));
    m_scroll->SetRect(RECT{0, 0, width, scrollHeight}, false);
    m_table->SetRect(RECT{0, 0, std::max(0, width - HomeScaled(this, 24)), scrollHeight}, false);
    RequestLayout();
}

HRESULT CTableFrameBase::Relayout() {
    const HRESULT hr = CXDockPanel::Relayout();
    const int extra = GetWidth() - m_created.cx;
    if (extra > 0 && m_scroll) {
        if (CXVScrollBar* bar = m_scroll->GetVScrollBar(); bar && bar->IsVisible()) {
            RECT r = bar->GetRect();
            OffsetRect(&r, -extra, 0);
            bar->SetRect(r, false);
            bar->Relayout();
        }
    }
    return hr;
}

SIZE CTableFrameBase::GetDesiredSize() {
    return SIZE{GetWidth(), GetHeight()};
}

UINT CTableFrameBase::OnScrollEvent(int id, CXElement*, INT_PTR) {
    if (id == kScrollFrameVScrolled && m_table) {
        m_table->Relayout();
        m_table->Invalidate();
    }
    return 0;
}
