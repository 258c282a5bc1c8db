#include "viewer/panels/measure/MCFilterWnd.h"

#include <algorithm>

#include "app/windows/WindowShadow.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/SDImage.h"
#include "viewer/home/HomeShell.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

constexpr COLORREF kRowTextColor = RGB(51, 51, 51);

void PaintLabel(CXStatic* label) {
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = -Scaled(12);
    for (auto set : {&CXStatic::SetColor, &CXStatic::SetNormalColor, &CXStatic::SetOnColor,
                     &CXStatic::SetDownColor, &CXStatic::SetDisableColor}) {
        (label->*set)(kRowTextColor);
    }
}

XPtr<CXFrame> SolidSquare(CXFrame* parent, int size, COLORREF color) {
    // A dock panel, so that the inner square centres in the outer one.
    XPtr<CXFrame> square(new CXDockPanel());
    square->SetParent(parent);
    square->SetDockType(kDockCenter);
    square->SetMarginType(0);
    square->SetRect(RECT{0, 0, size, size}, false);
    square->SetBackground(MakeSolidBrush(color).p);
    square->SetHitTestTransparent();
    return square;
}

}  // namespace

void LoadFilterCheckBoxImages(CXCheckBox* box) {
    if (!box) {
        return;
    }
    // Images: checked normal, hover, pressed, then unchecked normal, hover, pressed.
    const int x[6] = {48, 60, 72, 0, 12, 24};
    for (int i = 0; i < 6; ++i) {
        XPtr<CSDImage> picture(new CSDImage());
        picture->SetDrawType(kDrawStretch);
        picture->LoadFile(L"\\common\\checkbox.png", false, true, true);
        RECT cut{x[i], 0, x[i] + 12, 12};
        picture->SetCutRect(cut, true);
        box->Images[i] = picture.p;
    }
    box->ApplyStateImages();
}

template <class TNode>
CMCFilterWndBase<TNode>::CMCFilterWndBase(std::wstring skinFile, std::string element)
    : CShellBox(std::move(skinFile), std::move(element)) {
    m_rowWidth = Scaled(168);
    m_rowHeight = Scaled(28);
}

template <class TNode>
CMCFilterWndBase<TNode>::~CMCFilterWndBase() = default;

template <class TNode>
void CMCFilterWndBase<TNode>::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    m_selectAll = FindControl(L"btnSelectAllClr");
    m_selectNone = FindControl(L"btnCancelAllClr");
    for (CXFrame* button : {m_close.p, m_ok.p, m_cancel.p, m_selectAll.p, m_selectNone.p}) {
        Observe(button, kButtonClick);
    }
    m_list = FindControlAs<CXScrollFrame>(L"sfList");
    if (!m_list) {
        return;
    }
    if (CXHScrollBar* bar = m_list->GetHScrollBar()) {
        bar->SetVisible(false);
    }
    ApplyScrollBarLook(m_list->GetVScrollBar(), true, GetDpiScale());
    m_list->SetStep(m_rowHeight);
    m_list->SnapToStep = TRUE;
    Observe(m_list.p, kScrollFrameVScrolled);
    m_stack = new CXStackPanelEx();
    m_stack->SetParent(m_list.p);
    m_stack->SetDockType(kDockTop);
    m_stack->SetMarginType(0);
    m_stack->SetMargin(RECT{0, 0, 0, 0}, false);
    m_stack->SetRect(RECT{0, 0, m_list->GetWidth(), m_list->GetHeight()}, false);
    m_stack->UniformRows = TRUE;
    m_list->SetContent(m_stack.p);
}

template <class TNode>
void CMCFilterWndBase<TNode>::AddRow(const std::shared_ptr<TNode>& node, int index) {
    if (!m_stack) {
        return;
    }
    XPtr<CXDockPanel> row(new CXDockPanel());
    row->SetParent(m_stack.p);
    row->SetMarginType(0);
    row->SetMargin(RECT{0, 0, 0, 0}, false);
    row->SetRect(RECT{0, 0, m_rowWidth, m_rowHeight}, false);

    XPtr<CXCheckBox> box(new CXCheckBox());
    box->IconRect = RECT{0, 0, Scaled(12), Scaled(12)};
    box->SetParent(row.p);
    box->SetDockType(kDockLeft);
    box->SetMarginType(2);
    box->SetRect(RECT{0, 0, Scaled(26), Scaled(14)}, false);
    box->Icon->SetRect(box->IconRect, false);
    box->Icon->SetMargin(RECT{0, Scaled(1), 0, Scaled(1)}, false);
    box->CheckValue = node->checked ? kChecked : kUnchecked;
    box->SetData(index);
    LoadFilterCheckBoxImages(box.p);
    Observe(box.p, kAsyncChangeEvent);
    m_boxes.push_back(box.p);

    // The count sits at the right; what lies between belongs to the kind of popup.
    XPtr<CXDockPanel> countCell(new CXDockPanel());
    countCell->SetParent(row.p);
    countCell->SetDockType(kDockRight);
    countCell->SetMarginType(0);
    countCell->SetMargin(RECT{0, 0, Scaled(10), 0}, false);
    countCell->SetRect(RECT{0, 0, Scaled(50), m_rowHeight}, false);
    countCell->SetHitTestTransparent();
    XPtr<CXStatic> count(new CXStatic());
    count->SetParent(countCell.p);
    count->SetDockType(kDockRight);
    count->SetMarginType(2);
    count->SetMargin(RECT{0, 0, 0, 0}, false);
    count->SetAutoWidth(true);
    count->SetAutoHeight(true);
    PaintLabel(count.p);
    count->SetText(std::to_wstring(node->count));
    count->SetHitTestTransparent();
    const SIZE size = count->GetDesiredSize();
    if (size.cx > Scaled(50)) {
        count->SetAutoWidth(false);
        count->SetAutoHeight(false);
        count->SetRect(RECT{0, 0, Scaled(50), size.cy}, false);
    } else {
        count->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    }
    AddKindCells(row.p, box.p, *node);
}

template <class TNode>
int CMCFilterWndBase<TNode>::RunModal(HWND owner, const Nodes& input) {
    int index = 0;
    for (const auto& node : input) {
        auto copy = std::make_shared<TNode>(*node);
        m_copies.push_back(copy);
        AddRow(copy, index++);
    }
    if (m_stack) {
        m_stack->SetRect(RECT{0, 0, m_list->GetWidth(), index * m_rowHeight}, false);
    }
    if (m_list) {
        m_list->Relayout();
        m_list->Invalidate();
    }
    PlaceOverOwner();
    return DoModal(owner, TRUE, SW_SHOW);
}

template <class TNode>
void CMCFilterWndBase<TNode>::SetAll(int checked) {
    const std::size_t n = std::min(m_copies.size(), m_boxes.size());
    for (std::size_t i = 0; i < n; ++i) {
        m_copies[i]->checked = checked;
        const int state = checked ? kChecked : kUnchecked;
        if (m_boxes[i]->CheckValue != state) {
            m_boxes[i]->CheckValue = state;
            m_boxes[i]->ApplyStateImages();
        }
    }
}

template <class TNode>
UINT CMCFilterWndBase<TNode>::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    auto is = [sender](const auto& f) { return f && sender == static_cast<CXElement*>(f.p); };
    if (id == kButtonClick) {
        if (is(m_ok)) {
            Finish(kModalOk);
        } else if (is(m_close) || is(m_cancel)) {
            Finish(kModalCancel);
        } else if (is(m_selectAll)) {
            SetAll(1);
        } else if (is(m_selectNone)) {
            SetAll(0);
        }
    } else if (id == kScrollFrameVScrolled && is(m_list)) {
        if (m_stack) {
            m_stack->Relayout();
        }
    } else if (id == kAsyncChangeEvent) {
        for (CXCheckBox* box : m_boxes) {
            if (sender == static_cast<CXElement*>(box)) {
                const int row = box->GetData();
                if (row >= 0 && std::size_t(row) < m_boxes.size() && std::size_t(row) < m_copies.size()) {
                    m_copies[std::size_t(row)]->checked = box->CheckValue == kChecked ? 1 : 0;
                }
                break;
            }
        }
    }
    return 0;
}

template <class TNode>
BOOL CMCFilterWndBase<TNode>::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                   LRESULT& result, DWORD mapId) {
    if (mapId == 0 && msg == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            Finish(kModalCancel);
        }
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

template class CMCFilterWndBase<TMCColorNode>;
template class CMCFilterWndBase<TMCLayerNode>;

namespace {

template <class TWnd, class TNodes>
int ShowFilterPopup(HWND owner, const TNodes& input, TNodes& out) {
    XPtr<TWnd> popup(new TWnd());
    ApplyWindowShadow(popup.p);
    const RECT r = popup->GetInitialRect();
    popup->Create(owner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    if (!popup->m_hWnd) {
        return kModalCancel;
    }
    const int result = popup->RunModal(BoxOwner(owner), input);
    if (result == kModalOk) {
        out = popup->Copies();
    }
    if (popup->m_hWnd && ::IsWindow(popup->m_hWnd)) {
        ::DestroyWindow(popup->m_hWnd);
    }
    return result == kModalOk ? kModalOk : kModalCancel;
}

}  // namespace

CMCColorFilterWnd::CMCColorFilterWnd()
    : CMCFilterWndBase(L"\\Viewer\\docframe\\mccolorfilterwnd.xml", "MCColorFilterWnd") {}

HRESULT STDMETHODCALLTYPE CMCColorFilterWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCColorFilterWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CMCColorFilterWnd::AddKindCells(CXFrame* row, CXCheckBox*, const TMCColorNode& node) {
    XPtr<CXDockPanel> cell(new CXDockPanel());
    cell->SetParent(row);
    cell->SetDockType(kDockLeft);
    cell->SetMarginType(0);
    cell->SetRect(RECT{0, 0, Scaled(14), m_rowHeight}, false);
    cell->SetHitTestTransparent();
    XPtr<CXFrame> frame = SolidSquare(cell.p, Scaled(14), RGB(102, 102, 102));
    SolidSquare(frame.p, Scaled(12), COLORREF(node.color));
}

int CMCColorFilterWnd::Show(HWND owner, const MCColorNodes& input, MCColorNodes& out) {
    return ShowFilterPopup<CMCColorFilterWnd>(owner, input, out);
}

CMCLayerFilterWnd::CMCLayerFilterWnd()
    : CMCFilterWndBase(L"\\Viewer\\docframe\\mclayerfilterwnd.xml", "MCLayerFilterWnd") {}

HRESULT STDMETHODCALLTYPE CMCLayerFilterWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMCLayerFilterWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CMCLayerFilterWnd::AddKindCells(CXFrame*, CXCheckBox* box, const TMCLayerNode& node) {
    // The category's name is the check box's own text, cut at the box's edge.
    box->SetRect(RECT{0, 0, Scaled(96), Scaled(14)}, false);
    if (box->Label) {
        PaintLabel(box->Label.p);
        box->Label->SetMargin(RECT{Scaled(8), 0, 0, Scaled(1)}, false);
        box->Label->SetText(node.name);
    }
}

int CMCLayerFilterWnd::Show(HWND owner, const MCLayerNodes& input, MCLayerNodes& out) {
    return ShowFilterPopup<CMCLayerFilterWnd>(owner, input, out);
}
