#include "controls/XComboBox.h"

#include <algorithm>
#include <cwctype>

#include "controls/CstmComboBoxBase.h"
#include "controls/CstmComboBoxList.h"
#include "ui/controls/ControlSupport.h"
#include "ui/core/SkinLoader.h"

namespace {

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

CXFrame* Find(CXFrame* root, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

}  // namespace

// Rows.

CXCBListItem::CXCBListItem() : m_observer(this, &CXCBListItem::OnButtonEvent, &CXCBListItem::OnButtonEvent) {}

CXCBListItem::~CXCBListItem() {
    if (Button) {
        Button->RemoveEventObserver(kButtonClick, &m_observer);
    }
}

HRESULT CXCBListItem::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXCBListItem, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

void CXCBListItem::CreateButton(COLORREF text, COLORREF background, COLORREF hot, COLORREF selected) {
    Button = new CXButton();
    Button->SetDockType(kDockFill);
    Button->SetRect(GetRect(), false);
    for (COLORREF& c : Button->TextColor) {
        c = text;
    }
    Button->Bkg[kStateNormal] = MakeSolidBrush(background).p;
    Button->Bkg[kStateHover] = MakeSolidBrush(hot).p;
    Button->Bkg[kStatePushed] = MakeSolidBrush(selected).p;
    Button->Bkg[kStatePressed] = MakeSolidBrush(selected).p;
    Button->TextDockType = EBoxPlace::Left;
    Button->SetTextMargin(RECT{16, 0, 0, 0}, true);
    AddChild(static_cast<CXFrame*>(Button.p));
    Button->AddEventObserver(kButtonClick, &m_observer);
}

UINT CXCBListItem::OnButtonEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kButtonClick && Button && sender == static_cast<CXElement*>(static_cast<CXFrame*>(Button.p))) {
        Button->SetState(kStatePushed);
        FireEvent(0, reinterpret_cast<INT_PTR>(this));
    }
    return 0;
}

// The list window.

CXComboBoxList::CXComboBoxList() : m_observer(this, &CXComboBoxList::OnItemClick, &CXComboBoxList::OnItemClick) {}

CXComboBoxList::~CXComboBoxList() {
    for (auto& row : m_rows) {
        row->RemoveEventObserver(0, &m_observer);
    }
}

HRESULT CXComboBoxList::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXComboBoxList, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

BOOL CXComboBoxList::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                          DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        RoundRegionEnabled = FALSE;
        ::SetWindowRgn(hWnd, nullptr, FALSE);
        LoadSkinElement(L"\\xui\\comboboxlist.xml", "comboboxlist", this);
        OnCreate();
        result = 0;
        return TRUE;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CXComboBoxList::OnCreate() {
    CXFrame* root = GetRootFrame();
    m_bkg = Find(root, L"dpBkg");
    m_root = Find(root, L"dpRoot");
    m_frame = dynamic_cast<CXScrollFrame*>(Find(root, L"sfFrame"));
    m_stack = Find(root, L"stackPanel");
    if (m_bkg) {
        m_bkg->SetBackground(MakeSolidBrush(BkColor).p);
    }
    if (m_root) {
        m_root->SetBackground(ListBkgnd.p);
    }
    if (m_frame) {
        m_frame->SetMargin(Padding, false);
        ApplyListScrollPictures(m_frame.p);
    }
    auto* stack = dynamic_cast<CXStackPanelEx*>(m_stack.p);
    if (!stack) {
        return;
    }
    stack->HorizontalGap = 0;
    stack->VerticalGap = 0;
    if (m_frame) {
        m_frame->SetContent(stack);
    }
    m_rows.clear();
    for (std::size_t i = 0; i < Strings.size(); ++i) {
        XPtr<CXCBListItem> row(new CXCBListItem());
        stack->AddChild(static_cast<CXFrame*>(row.p));
        row->SetBackground(MakeSolidBrush(BkColor).p);
        row->SetRect(RowRect, false);
        row->Index = int(i);
        row->CreateButton(TextColor, BkColor, HotColor, SelColor);
        if (int(i) == m_selected) {
            m_current = row.p;
            row->Button->SetState(kStatePushed);
        }
        row->Button->SetTextAll(Strings[i]);
        row->AddEventObserver(0, &m_observer);
        m_rows.push_back(row);
    }
}

void CXComboBoxList::SetCurSel(int index) {
    m_selected = index;
    if (!m_stack) {
        return;
    }
    if (m_current && m_current->Button) {
        m_current->Button->SetState(kStateNormal);
    }
    m_current = nullptr;
    if (index >= 0 && index < int(m_rows.size())) {
        m_current = m_rows[std::size_t(index)].p;
        m_current->Button->SetState(kStatePushed);
    }
}

UINT CXComboBoxList::OnItemClick(int id, CXElement* sender, INT_PTR) {
    if (id != 0) {
        return 0;
    }
    auto* row = dynamic_cast<CXCBListItem*>(static_cast<CXFrame*>(sender));
    if (!row || row == m_current) {
        return 0;
    }
    if (m_current && m_current->Button) {
        m_current->Button->SetState(kStateNormal);
    }
    m_current = row;
    m_selected = row->Index;
    FireEvent(0, reinterpret_cast<INT_PTR>(row));
    return 0;
}

// The box.

CXComboBox::CXComboBox()
    : m_listObserver(this, &CXComboBox::OnListEvent, &CXComboBox::OnListEvent), m_rowHeight(ScaleDpi(24)) {
    TextDockType = EBoxPlace::Left;
    SetTextMargin(RECT{5, 0, 0, 0}, true);
}

CXComboBox::~CXComboBox() {
    if (m_list) {
        m_list->RemoveEventObserver(0, &m_listObserver);
        if (m_list->m_hWnd && ::IsWindow(m_list->m_hWnd)) {
            ::DestroyWindow(m_list->m_hWnd);
        }
    }
}

HRESULT CXComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXComboBox, iid, object) ? S_OK : CXButton::QueryInterface(iid, object);
}

void CXComboBox::SetListPadding(RECT p) {
    m_listPadding = RECT{ScaleDpi(p.left), ScaleDpi(p.top), ScaleDpi(p.right), ScaleDpi(p.bottom)};
}

void CXComboBox::AddString(const std::wstring& text) {
    for (const auto& s : m_strings) {
        if (EqualNoCase(s, text)) {
            return;
        }
    }
    m_strings.push_back(text);
}

void CXComboBox::ResetContent() {
    m_strings.clear();
    if (m_list) {
        m_list->RemoveEventObserver(0, &m_listObserver);
        if (m_list->m_hWnd && ::IsWindow(m_list->m_hWnd)) {
            ::DestroyWindow(m_list->m_hWnd);
        }
        m_list = nullptr;
    }
    m_picked = 0;
}

HRESULT CXComboBox::OnClick() {
    FireEvent(kButtonClick, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
    if (m_strings.empty()) {
        return 0;
    }
    HWND host = GetHost() ? GetHost()->GetHwnd() : nullptr;
    const RECT face = GetHostRect();
    POINT topLeft{face.left, face.top};
    if (host) {
        ::ClientToScreen(host, &topLeft);
    }
    const int boxWidth = face.right - face.left;
    const int bottom = topLeft.y + (face.bottom - face.top);
    int width = boxWidth;
    if (m_autoWidth) {
        for (const auto& s : m_strings) {
            XPtr<CXText> measure(new CXText());
            measure->Text = s;
            const int w = measure->CalcTextSize().cx + m_listPadding.left + m_listPadding.right + 2 * ScaleDpi(16);
            width = std::max(width, w);
        }
        width = std::min(width, 3 * boxWidth);
    }
    const int count = int(m_strings.size());
    const int rows = m_maxVisible >= 1 ? std::min(count, m_maxVisible) : count;
    RECT rect{topLeft.x, bottom + 2, topLeft.x + width, 0};
    rect.bottom = rect.top + rows * m_rowHeight + m_listPadding.top + m_listPadding.bottom;
    const std::wstring text = GetText();
    if (m_list) {
        m_picked = -1;
        for (std::size_t i = 0; i < m_strings.size(); ++i) {
            if (m_strings[i] == text) {
                m_picked = int(i);
            }
        }
        m_list->SetCurSel(m_picked);
    } else {
        m_list = new CXComboBoxList();
        m_list->ListBkgnd = m_listBkgnd;
        m_list->TextColor = m_listTextColor;
        m_list->BkColor = m_listBkColor;
        m_list->HotColor = m_listHotColor;
        m_list->SelColor = m_listSelColor;
        m_list->Padding = m_listPadding;
        m_list->RowRect = RECT{0, 0, width - m_listPadding.left - m_listPadding.right, m_rowHeight};
        m_picked = -1;
        for (std::size_t i = 0; i < m_strings.size(); ++i) {
            m_list->Strings.push_back(m_strings[i]);
            if (m_strings[i] == text) {
                m_picked = int(i);
                m_list->SetCurSel(m_picked);
            }
        }
        m_list->AddEventObserver(0, &m_listObserver);
    }
    m_list->PopupAt(host, rect, false);
    return 0;
}

UINT CXComboBox::OnListEvent(int id, CXElement* sender, INT_PTR param) {
    if (id == 0 && m_list && sender == static_cast<CXElement*>(m_list.p)) {
        OnListItemPicked(reinterpret_cast<CXCBListItem*>(param));
    }
    return 0;
}

void CXComboBox::OnListItemPicked(CXCBListItem* row) {
    TKeepAlive<CXElement> keep(this);
    if (row && row->Index >= 0 && row->Index < int(m_strings.size())) {
        m_picked = row->Index;
        const std::wstring& picked = m_strings[std::size_t(row->Index)];
        if (!EqualNoCase(picked, GetText())) {
            SetTextAll(picked);
            Invalidate();
            FireEvent(kComboTextChanged, 0);
        } else {
            FireEvent(kComboSameText, 0);
        }
    }
    if (m_list) {
        m_list->Close();
        if (m_list->m_hWnd && ::IsWindowVisible(m_list->m_hWnd)) {
            ::ShowWindow(m_list->m_hWnd, SW_HIDE);
        }
    }
}

void ApplyComboBoxLook(CXComboBox* box) {
    if (!box) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        box->Bkg[i] = FrameCellPicture(i).p;
    }
    box->Bkg[kStatePushed] = box->Bkg[kStatePressed];
    XPtr<CSDImage> arrow = CCstmComboBoxBase::LoadArrowFrame(L"\\common\\arrow_drop.png", 0, nullptr);
    for (auto& icon : box->Ico) {
        icon = arrow.p;
    }
    box->IconDockType = EBoxPlace::Right;
    box->SetIconMargin(RECT{0, 0, 4, 0}, true);
    for (COLORREF& c : box->TextColor) {
        c = 0x4D433D;
    }
    const int arrowWidth = arrow->GetSize().cx;
    box->SetTextMargin(RECT{8, 0, 4, 0}, true);
    box->TextMargin.right += arrowWidth;
    box->SetItemHeight(ScaleDpi(24));
    box->SetMaxVisibleItems(10);
    box->SetListPadding(RECT{1, 4, 1, 4});
    box->SetListTextColor(0x3E3E3E);
    box->SetListBkColor(0xFFFFFF);
    box->SetListHotColor(0xEBE9E7);
    box->SetListSelColor(0xEBE9E7);
    XPtr<CSDImage> frame = FrameCellPicture(0);
    box->SetListBkgnd(frame.p);
}
