/*
 * Builds boxes and list rows from cell templates and runs the drop-down around them. A template
 * creates child panels tagged with cell ids, and ApplyCCBItemData puts a row's values on the
 * panels with matching ids, so the same data serves face and list. A click opens the list, which
 * shares m_items with the box; a picked row returns through OnListSelect, which paints the face
 * and asks OnItemSelected whether to keep it. m_lookState (0 normal, 1 hover, 2 dropped) chooses
 * background and arrow. Pictures and sizes belong before CreateFace, list settings before the
 * first opening.
 */
#include "controls/CstmComboBoxBase.h"

#include <algorithm>

#include "controls/CstmComboBoxList.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"

namespace {

const wchar_t* const kCellTextName = L"CCB_Text";

CXStatic* CellLabel(CXFrame* cell) {
    for (int i = 0; i < cell->GetChildCount(); ++i) {
        CXFrame* child = cell->GetChild(i);
        if (child && child->GetName() == kCellTextName) {
            return dynamic_cast<CXStatic*>(child);
        }
    }
    return nullptr;
}

}  // namespace

// Acts on left presses, in the client area or outside it, and only when the focus is in a
// descendant of the window. Focus held by the window itself or by an unrelated window stays where
// it is.
void EndEditOnPress(HWND window, UINT msg) {
    if ((msg != WM_LBUTTONDOWN && msg != WM_NCLBUTTONDOWN) || !window) {
        return;
    }
    HWND focus = ::GetFocus();
    if (focus && focus != window && ::IsChild(window, focus)) {
        ::SetFocus(window);
    }
}

// At a scale of 150%, 9 becomes 14 (13.5 rounded) and a font height of -12 becomes -18.
int ScaleDpi(int n) {
    return GetDpiScale()->ScaleValue(n);
}

// Each call makes a new brush, so recolouring one later does not affect cells that use another of
// the same colour.
XPtr<CXBrush> MakeSolidBrush(COLORREF color) {
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(color);
    return brush;
}

XPtr<CSDImage> FrameCellPicture(int index) {
    XPtr<CSDImage> image = LoadSkinPicture(L"\\common\\frame.png");
    // The strip holds cells of 24 by 24: index 1 cuts x from 24 to 48. The tile rectangle leaves 4
    // on each side, so the border keeps its thickness while the middle stretches.
    RECT cut{24 * index, 0, 24 * (index + 1), 24};
    image->SetCutRect(cut, true);
    image->SetTileRect(RECT{4, 4, 20, 20});
    image->SetDrawType(kDrawNineGrid);
    return image;
}

XPtr<CSDImage> LoadSkinPicture(const std::wstring& path, int drawType) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(drawType);
    image->LoadFile(path, false, true, true);
    return image;
}

std::shared_ptr<TCCBDockPanelData> CellData(unsigned long id, CXDraw* element, const std::wstring& text) {
    auto data = std::make_shared<TCCBDockPanelData>();
    data->id = id;
    data->element = element;
    data->text = text;
    return data;
}

// Finds the child that BuildCells tagged with this id, or null when the panel is null or has no
// such cell.
CXFrame* CellPanel(CXFrame* panel, unsigned long cellId) {
    for (int i = 0; panel && i < panel->GetChildCount(); ++i) {
        CXFrame* child = panel->GetChild(i);
        if (child && child->GetData() == int(cellId)) {
            return child;
        }
    }
    return nullptr;
}

std::wstring CellText(CXFrame* panel, unsigned long cellId) {
    CXFrame* cell = CellPanel(panel, cellId);
    for (int i = 0; cell && i < cell->GetChildCount(); ++i) {
        if (auto* label = dynamic_cast<CXStatic*>(cell->GetChild(i))) {
            return label->GetText();
        }
    }
    return {};
}

COLORREF CellBrushColor(CXFrame* panel, unsigned long cellId, bool* isBrush) {
    CXFrame* cell = CellPanel(panel, cellId);
    auto* brush = cell ? dynamic_cast<CXBrush*>(cell->GetBackground()) : nullptr;
    if (isBrush) {
        *isBrush = brush != nullptr;
    }
    // A COLORREF leaves its top byte at zero, so 0xFFFFFFFF cannot be a real colour. It stands for
    // a missing cell or a background that is a picture rather than a brush.
    return brush ? brush->GetColor() : 0xFFFFFFFF;
}

// Templates.

unsigned long CCCBItemTemplate::AddCell(POINT pos, SIZE size, std::shared_ptr<TCCBTextAttr> text, unsigned long id) {
    auto cell = std::make_shared<TCCBDockPanelAttr>();
    // A kept id does not advance m_nextId. In a fresh template, a cell added with id 100 is
    // followed by an automatic 100, so kept and automatic ids must not be mixed carelessly.
    cell->id = id < 100 ? m_nextId++ : id;
    cell->x = pos.x;
    cell->y = pos.y;
    cell->width = size.cx;
    cell->height = size.cy;
    cell->text = std::move(text);
    m_cells.push_back(cell);
    return cell->id;
}

void CCCBItemTemplate::BuildCells(CXFrame* panel) const {
    if (!panel) {
        return;
    }
    for (const auto& cell : m_cells) {
        XPtr<CXDockPanel> child(new CXDockPanel());
        // The margin carries the cell's position and the rectangle only its size.
        child->SetDockType(kDockAbsolute2);
        child->SetRect(RECT{0, 0, cell->width, cell->height}, false);
        child->SetMargin(RECT{cell->x, cell->y, 0, 0}, false);
        PropertyMap data;
        // The id travels as the "Data" property; CellPanel and ApplyCCBItemData read it back with
        // GetData.
        data["Data"].Text = std::to_wstring(cell->id);
        child->CXFrame::SetProperties(&data);
        // Presses pass through the cells to the panel itself, which HandleMessage relies on when
        // it compares the target with this.
        child->SetHitTestTransparent();
        panel->AddChild(static_cast<CXFrame*>(child.p));
        if (!cell->text) {
            continue;
        }
        const TCCBTextAttr& attr = *cell->text;
        XPtr<CXStatic> label(new CXStatic());
        label->SetName(kCellTextName);
        // Without fixed text the label is filled later by ApplyCCBItemData. It sizes itself to its
        // text only when docked left without fixedSize; otherwise it takes the whole cell. Fixed
        // text is centred and measured once below.
        if (attr.fixedText.empty()) {
            const bool autoSize = attr.dockLeft && !attr.fixedSize;
            label->SetAutoWidth(autoSize);
            label->SetAutoHeight(autoSize);
            label->SetDockType(attr.dockLeft ? kDockLeft : kDockRight);
            label->SetMarginType(2);
            if (!autoSize) {
                label->SetRect(RECT{0, 0, cell->width, cell->height}, false);
            }
        } else {
            label->SetDockType(kDockCenter);
            label->SetMarginType(0);
        }
        label->SetMargin(RECT{0, 0, 0, 0}, true);
        label->TextDraw->Font = new CXFont();
        // Cell positions arrive already scaled but the font height does not, so it is scaled here.
        // The font must be in place before GetDesiredSize measures a fixed text.
        label->TextDraw->Font->Size = ScaleDpi(attr.fontHeight);
        label->TextDraw->Font->Bold = attr.bold ? TRUE : FALSE;
        label->SetColor(attr.textColor);
        label->SetHitTestTransparent();
        if (!attr.fixedText.empty()) {
            label->SetText(attr.fixedText);
            const SIZE desired = label->GetDesiredSize();
            label->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
        }
        child->AddChild(static_cast<CXFrame*>(label.p));
    }
}

// Updates only what the item provides. Applying a row without a value for some cell leaves that
// cell showing the previous row's picture or text, so rows that replace each other should cover
// the same cells.
void ApplyCCBItemData(CXFrame* panel, const TCCBItem& item) {
    if (!panel) {
        return;
    }
    for (int i = 0; i < panel->GetChildCount(); ++i) {
        CXFrame* child = panel->GetChild(i);
        // Template ids start at 100; children with a lower value are not template cells and are
        // left alone.
        if (!child || child->GetData() < 100) {
            continue;
        }
        auto it = item.find(static_cast<unsigned long>(child->GetData()));
        if (it == item.end() || !it->second) {
            continue;
        }
        if (it->second->element) {
            child->SetBackground(it->second->element.p);
            child->Invalidate();
        }
        if (!it->second->text.empty()) {
            if (CXStatic* label = CellLabel(child)) {
                // The new text must be set before it is measured, and the cell laid out again
                // afterwards so that the label is docked with its new size.
                label->SetText(it->second->text);
                SIZE desired = label->GetDesiredSize();
                if (!label->IsAutoWidth()) {
                    // A label that keeps the layout's size keeps its cell's width.
                    desired.cx = child->GetWidth();
                    desired.cy = child->GetHeight();
                }
                label->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
                child->Relayout();
                child->Invalidate();
            }
        }
    }
}

// The box.

CCstmComboBoxBase::CCstmComboBoxBase() : m_items(std::make_shared<std::vector<TCCBItem>>()) {}

CCstmComboBoxBase::~CCstmComboBoxBase() {
    if (m_list) {
        // The list's callback captures this, so it is cut before the window is destroyed; nothing
        // that happens while the list closes can then call into a box being torn down.
        m_list->SelectionFunction = nullptr;
        if (m_list->m_hWnd && ::IsWindow(m_list->m_hWnd)) {
            ::DestroyWindow(m_list->m_hWnd);
        }
    }
    m_list = nullptr;
}

HRESULT CCstmComboBoxBase::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CCstmComboBoxBase, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

LRESULT CCstmComboBoxBase::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (target == this) {
        switch (msg) {
            case XM_CLICK:
                ShowDropDown();
                if (handled) {
                    *handled = TRUE;
                }
                return 0;
            case XM_MOUSEENTER:
                return OnMouseEnter(msg, wParam, lParam, handled);
            case XM_MOUSELEAVE:
                return OnMouseLeave(msg, wParam, lParam, handled);
            default:
                break;
        }
    }
    return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
}

// Hover replaces only the normal look. While the list is open the state is 2, and neither entering
// nor leaving the face disturbs it.
LRESULT CCstmComboBoxBase::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL*) {
    if (m_lookState == 0) {
        m_lookState = 1;
        ApplyLook();
    }
    return 0;
}

LRESULT CCstmComboBoxBase::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL*) {
    if (m_lookState == 1) {
        m_lookState = 0;
        ApplyLook();
    }
    return 0;
}

bool CCstmComboBoxBase::OnItemSelected(int) {
    return true;
}

void CCstmComboBoxBase::ApplyLook() {
    XPtr<CXDraw> backgrounds[3] = {m_normalBkgnd, m_hotBkgnd, m_droppedBkgnd};
    XPtr<CSDImage> arrows[3] = {m_normalArrow, m_hotArrow, m_droppedArrow};
    // The state doubles as the index into both arrays. The arrow panel is null until CreateFace,
    // so looks can be set before the face exists.
    const int s = std::clamp(m_lookState, 0, 2);
    SetBackground(backgrounds[s].p);
    if (m_arrowPanel) {
        m_arrowPanel->SetBackground(arrows[s].p);
    }
    Invalidate();
}

void CCstmComboBoxBase::CreateFace(CXFrame* parent, std::shared_ptr<CCCBItemTemplate> face,
                                   std::shared_ptr<CCCBItemTemplate> list) {
    if (parent) {
        parent->AddChild(static_cast<CXFrame*>(this));
    }
    m_lookState = 0;
    SetBackground(m_normalBkgnd.p);
    if (face) {
        face->BuildCells(this);
    }
    m_listTemplate = std::move(list);
    m_arrowPanel = new CXDockPanel();
    m_arrowPanel->SetDockType(kDockAbsolute2);
    m_arrowPanel->SetMarginType(0);
    m_arrowPanel->SetHitTestTransparent();
    // The arrow panel is added after the cells. It gets its place once: in a box 120 wide with a
    // margin of 4 and an arrow 8 wide, its left edge is at 108.
    AddChild(static_cast<CXFrame*>(m_arrowPanel.p));
    // The hot arrow serves for measuring when there is no normal one. The space is then reserved,
    // but the panel gets no normal picture and the arrow appears on hover.
    CSDImage* arrow = m_normalArrow ? m_normalArrow.p : m_hotArrow.p;
    if (arrow) {
        const SIZE size = arrow->GetSize();
        m_arrowPanel->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        m_arrowPanel->SetMargin(RECT{GetWidth() - ArrowRightMargin - size.cx, (GetHeight() - size.cy) / 2, 0, 0}, false);
        Relayout();
        Invalidate();
        m_arrowPanel->SetBackground(m_normalArrow.p);
    }
}

int CCstmComboBoxBase::ArrowWidth() {
    if (m_normalArrow) {
        return m_normalArrow->GetSize().cx;
    }
    return m_hotArrow ? m_hotArrow->GetSize().cx : 0;
}

// Each background setter stores its picture and redraws only if that state is the one showing;
// otherwise the next state change brings it in.
void CCstmComboBoxBase::SetNormalBkgnd(CXDraw* draw) {
    m_normalBkgnd = draw;
    if (m_lookState == 0) {
        ApplyLook();
    }
}

void CCstmComboBoxBase::SetHotBkgnd(CXDraw* draw) {
    m_hotBkgnd = draw;
    if (m_lookState == 1) {
        ApplyLook();
    }
}

void CCstmComboBoxBase::SetDroppedBkgnd(CXDraw* draw) {
    m_droppedBkgnd = draw;
    if (m_lookState == 2) {
        ApplyLook();
    }
}

void CCstmComboBoxBase::SetNormalBkColor(COLORREF color) {
    SetNormalBkgnd(MakeSolidBrush(color).p);
}

void CCstmComboBoxBase::SetHotBkColor(COLORREF color) {
    SetHotBkgnd(MakeSolidBrush(color).p);
}

void CCstmComboBoxBase::SetDroppedBkColor(COLORREF color) {
    SetDroppedBkgnd(MakeSolidBrush(color).p);
}

XPtr<CSDImage> CCstmComboBoxBase::LoadArrowFrame(const std::wstring& path, int frameIndex, const RECT* tile) {
    XPtr<CSDImage> image(new CSDImage());
    image->LoadFile(path, false, true, true);
    if (!image->GetBitmap()) {
        return image;
    }
    BITMAP bm{};
    GetObjectW(image->GetBitmap(), sizeof(bm), &bm);
    // The picture holds three frames side by side: in one of 48 by 16, frame 1 covers x from 16 to
    // 32. A picture that did not load is returned uncut above, so callers get an image object
    // either way.
    const int frameWidth = bm.bmWidth / 3;
    const int height = std::abs(bm.bmHeight);
    RECT cut{frameIndex * frameWidth, 0, (frameIndex + 1) * frameWidth, height};
    image->SetCutRect(cut, false);
    if (tile) {
        image->SetTileRect(*tile);
        image->SetDrawType(kDrawNineGrid);
    } else {
        image->SetDrawType(kDrawNatural);
    }
    return image;
}

void CCstmComboBoxBase::SetNormalArrowImage(const std::wstring& path, const RECT* tile) {
    m_normalArrow = LoadArrowFrame(path, 0, tile);
    if (m_lookState == 0 && m_arrowPanel) {
        ApplyLook();
    }
}

void CCstmComboBoxBase::SetHotArrowImage(const std::wstring& path, const RECT* tile) {
    m_hotArrow = LoadArrowFrame(path, 1, tile);
    if (m_lookState == 1 && m_arrowPanel) {
        ApplyLook();
    }
}

void CCstmComboBoxBase::SetDroppedArrowImage(const std::wstring& path, const RECT* tile) {
    m_droppedArrow = LoadArrowFrame(path, 2, tile);
    if (m_lookState == 2 && m_arrowPanel) {
        ApplyLook();
    }
}

// List settings are only stored here. The list takes them when ShowDropDown creates it, so a later
// change shows after ClearItems has dropped the old list.
void CCstmComboBoxBase::SetListBkgnd(CXDraw* draw) {
    m_listBkgnd = draw;
}

void CCstmComboBoxBase::SetListBkColor(COLORREF color) {
    m_listBkBrush = MakeSolidBrush(color);
}

void CCstmComboBoxBase::SetListHotItemColor(COLORREF color) {
    m_hotItemBrush = MakeSolidBrush(color);
}

void CCstmComboBoxBase::SetListSelItemColor(COLORREF color) {
    m_selItemBrush = MakeSolidBrush(color);
}

// Belongs before CreateFace, which places the arrow from the images and margin set here. Colours
// have blue in the high byte: 0xFFEDE6 is red 230, green 237, blue 255, a pale blue.
void CCstmComboBoxBase::ApplyDefaultLook() {
    SetNormalBkgnd(FrameCellPicture(0).p);
    SetHotBkgnd(FrameCellPicture(1).p);
    SetDroppedBkgnd(FrameCellPicture(2).p);
    SetNormalArrowImage(L"\\common\\arrow_drop.png");
    SetHotArrowImage(L"\\common\\arrow_drop.png");
    SetDroppedArrowImage(L"\\common\\arrow_drop.png");
    ArrowRightMargin = ScaleDpi(4);
    XPtr<CSDImage> frame = FrameCellPicture(0);
    SetListBkgnd(frame.p);
    SetListBkColor(0xFFFFFF);
    SetListHotItemColor(0xF8F6F5);
    SetListSelItemColor(0xFFEDE6);
    SetListPadding(RECT{4, 4, 4, 4}, true);
}

// Pass scale as false for sizes that are already in scaled pixels, or they are enlarged twice.
void CCstmComboBoxBase::SetListItemSize(SIZE size, bool scale) {
    m_listItemWidth = scale ? ScaleDpi(size.cx) : size.cx;
    m_listItemHeight = scale ? ScaleDpi(size.cy) : size.cy;
}

void CCstmComboBoxBase::SetListPadding(RECT padding, bool scale) {
    if (scale) {
        padding = RECT{ScaleDpi(padding.left), ScaleDpi(padding.top), ScaleDpi(padding.right), ScaleDpi(padding.bottom)};
    }
    m_listPadding = padding;
}

// Selects a row from code: the face is updated but OnItemSelected is not called. A negative index
// is raised to 0, so it cannot clear a selection; that is what ClearSelection is for.
void CCstmComboBoxBase::SetCurSel(int index) {
    if (index == m_curSel) {
        return;
    }
    m_curSel = std::max(index, 0);
    if (m_list) {
        m_list->SetCurSel(m_curSel);
        // The list may settle on another index than the one asked for, so its answer is read back
        // before the face is painted.
        m_curSel = m_list->GetCurSel();
        if (m_curSel >= 0 && m_curSel < int(m_items->size())) {
            ApplyCCBItemData(this, (*m_items)[std::size_t(m_curSel)]);
        }
        return;
    }
    if (m_items->empty()) {
        return;
    }
    // Without a list the index is limited here: 20 in a box of 12 rows selects row 11.
    m_curSel = std::min(m_curSel, int(m_items->size()) - 1);
    ApplyCCBItemData(this, (*m_items)[std::size_t(m_curSel)]);
}

// The face keeps its old cell values, so callers write the new ones afterwards with ShowOnFace or
// SetCurSel.
void CCstmComboBoxBase::ClearSelection() {
    m_curSel = -1;
    if (m_list) {
        m_list->SetCurSel(-1);
    }
}

// The result suits OnItemSelected. For index 7 of 5 entries, SetCurSel(0) has already chosen the
// row, and returning false keeps OnListSelect from storing 7 over it.
bool CCstmComboBoxBase::PickEntry(int index, int count, const std::function<void(int)>& report) {
    if (index >= 0 && index < count) {
        report(index);
        return true;
    }
    if (count <= 0) {
        return false;
    }
    SetCurSel(0);
    report(0);
    return false;
}

// Returns the look state from before the call. Closing changes only the dropped state, so a hover
// look survives a redundant false.
int CCstmComboBoxBase::SetDropped(bool dropped) {
    const int previous = m_lookState;
    if (dropped) {
        if (m_lookState != 2) {
            m_lookState = 2;
            ApplyLook();
        }
    } else if (m_lookState == 2) {
        m_lookState = 0;
        ApplyLook();
    }
    return previous;
}

void CCstmComboBoxBase::ClearItems() {
    // The vector is emptied in place because the list holds the same one. The list is then
    // dropped, and the next opening builds a new one from the current settings.
    m_items->clear();
    m_curSel = -1;
    if (m_list) {
        m_list->SelectionFunction = nullptr;
        if (m_list->m_hWnd && ::IsWindow(m_list->m_hWnd)) {
            ::DestroyWindow(m_list->m_hWnd);
        }
        m_list = nullptr;
    }
}

void CCstmComboBoxBase::ShowDropDown() {
    SetFocus(true);
    // The event goes out before the items are checked, so a handler that fills the box on the
    // click still gets its list opened.
    FireEvent(kFrameEventClick, 0);
    if (m_items->empty()) {
        return;
    }
    IXWindowBase* host = GetHost();
    HWND hostWnd = host ? host->GetHwnd() : nullptr;
    const RECT face = GetHostRect();
    POINT topLeft{face.left, face.top};
    if (hostWnd) {
        ::ClientToScreen(hostWnd, &topLeft);
    }
    const int faceWidth = face.right - face.left;
    const int faceHeight = face.bottom - face.top;
    // The list is at least as wide as the face: for a face of 120, rows of 150 and paddings of 4
    // and 4, it is 158.
    const int width = std::max(faceWidth, m_listItemWidth + m_listPadding.left + m_listPadding.right);
    const int count = int(m_items->size());
    // A limit below 1 means no limit. With a limit of 8, 12 items give 8 visible rows; at a height
    // of 24 and paddings of 4 and 4 the list is 200 high.
    const int rows = m_maxVisibleItems >= 1 ? std::min(count, m_maxVisibleItems) : count;
    RECT rect;
    rect.left = topLeft.x;
    rect.right = topLeft.x + width;
    rect.top = topLeft.y + faceHeight + ScaleDpi(2);
    rect.bottom = rect.top + rows * m_listItemHeight + m_listPadding.top + m_listPadding.bottom;
    if (!m_list) {
        m_list = new CCstmComboBoxList();
        m_list->SelectionFunction = [this](int index) { OnListSelect(index); };
        m_list->ListBkgnd = m_listBkgnd;
        m_list->ListBkBrush = m_listBkBrush;
        m_list->HotBrush = m_hotItemBrush;
        m_list->SelBrush = m_selItemBrush;
        m_list->Padding = m_listPadding;
        m_list->Template = m_listTemplate;
        m_list->RowWidth = m_listItemWidth;
        m_list->RowHeight = m_listItemHeight;
        // This is the box's own vector, not a copy, whereas the sizes above are taken over once.
        m_list->Items = m_items;
        m_list->SetCurSel(m_curSel);
    }
    m_list->PopupAt(hostWnd, rect, false);
}

void CCstmComboBoxBase::OnListSelect(int index) {
    if (index < 0) {
        return;
    }
    // OnItemSelected may run owner code that releases this box; the guard keeps it alive until
    // m_curSel has been written.
    TKeepAlive<CXFrame> keep(this);
    // The face is painted before the box is asked, so an override that refuses the row must
    // restore the face itself. An index past the end is not painted but still passed on, which
    // PickEntry handles.
    if (index < int(m_items->size())) {
        ApplyCCBItemData(this, (*m_items)[std::size_t(index)]);
    }
    // m_curSel changes only after the answer. During OnItemSelected it still names the previous
    // row, and a true answer overwrites any selection made meanwhile.
    if (OnItemSelected(index)) {
        m_curSel = index;
    }
}
