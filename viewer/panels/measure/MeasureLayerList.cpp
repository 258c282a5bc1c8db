/*
 * Draws the measure categories as rows and carries out the edits made in them. CMeasureLayerList
 * owns the records and, in Relayout, builds a CMLayerListItem for the rows that VisibleLayerRows
 * picks. List, id map and rows share the same record objects, so an edit made through a row is
 * seen by the list as well. A row's event goes through the list's OnItemEvent, which brings the
 * other current marks up to date before the manager's callback runs. SetLayout has to come before
 * rows are built, because a row copies the layout.
 */
#include "viewer/panels/measure/MeasureLayerList.h"

#include <algorithm>
#include <cstdlib>

#include "app/windows/NormalMsgBox.h"
#include "controls/CstmComboBoxBase.h"
#include "kithost/KitHelpers.h"
#include "platform/core/CString.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "viewer/panels/layers/LayerList.h"
#include "viewer/panels/measure/MeasureLayerSelClrWnd.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Patterns with a single %s leave the second argument unread.
std::wstring Format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b = {}) {
    CStringW text;
    text.Format(pattern, a.c_str(), b.c_str());
    return std::wstring(text.GetString());
}

// A colour that CmColorToRgb cannot convert is shown as black (0).
COLORREF RgbOf(const OdCmColor& color) {
    std::uint32_t rgb = 0;
    return CmColorToRgb(color, rgb) ? COLORREF(rgb) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// One row

CMLayerListItem::CMLayerListItem() : m_observer(this, &CMLayerListItem::OnControlEvent, nullptr) {}

// The observer is a member of the row, so it must be taken off the elements before the row goes.
// m_observed holds references, which keeps those elements alive until this loop has run; a new
// AddEventObserver call in this class needs its entry there too.
CMLayerListItem::~CMLayerListItem() {
    for (auto& [frame, id] : m_observed) {
        frame->RemoveEventObserver(id, &m_observer);
    }
}

HRESULT STDMETHODCALLTYPE CMLayerListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMLayerListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// False while there is no cache or record. The id is asked from the cache at each call and not
// stored.
bool CMLayerListItem::IsDefault() const {
    return m_layout.layerCache && m_record && m_record->id == m_layout.layerCache->GetDefaultMeasureLayerId();
}

// Cells dock left, so the order of the calls in Build is the order of the columns. A separator
// goes in front of a cell only if the body already has a child: five cells get four lines. Needs
// m_body and the reduced m_layout.rowHeight.
XPtr<CXFrame> CMLayerListItem::AddCell(int width) {
    if (m_body->GetChildCount() > 0) {
        XPtr<CXFrame> line(new CXFrame());
        line->SetDockType(kDockLeft);
        line->SetRect(RECT{0, 0, m_layout.vSeparatorWidth, m_layout.rowHeight}, false);
        line->SetBackground(MakeSolidBrush(m_layout.separatorColor).p);
        line->SetHitTestTransparent();
        m_body->AddChild(line.p);
    }
    XPtr<CXFrame> cell(new CXDockPanel());
    cell->SetDockType(kDockLeft);
    cell->SetRect(RECT{0, 0, width, m_layout.rowHeight}, false);
    m_body->AddChild(cell.p);
    cell->AddEventObserver(kFrameEventClick, &m_observer);
    m_observed.emplace_back(cell, kFrameEventClick);
    return cell;
}

XPtr<CXButton> CMLayerListItem::AddButton(CXFrame* cell) {
    XPtr<CXButton> button(new CXButton());
    button->SetDockType(kDockFill);
    button->SetCursorType(1);
    cell->AddChild(static_cast<CXFrame*>(button.p));
    button->AddEventObserver(kButtonClick, &m_observer);
    m_observed.emplace_back(XPtr<CXFrame>(button.p), kButtonClick);
    return button;
}

// Needs a non-null record. The index is fixed here and never updated, which is why the list drops
// its rows when positions shift.
void CMLayerListItem::Build(CMeasureLayerList* list, const TMLayerListLayout& layout, int index,
                            MeasureLayerRecord record) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_layout = layout;
    m_index = index;
    m_record = std::move(record);
    SetDockType(kDockAbsolute2);
    SetRect(RECT{0, 0, m_layout.rowWidth, m_layout.rowHeight}, false);
    m_layout.rowHeight = std::max(0, m_layout.rowHeight - m_layout.hSeparatorHeight);
    const int height = m_layout.rowHeight;

    m_body = new CXDockPanel();
    m_body->SetDockType(kDockTop);
    m_body->SetRect(RECT{0, 0, m_layout.rowWidth, height}, false);
    AddChild(static_cast<CXFrame*>(m_body.p));
    m_body->AddEventObserver(kFrameEventClick, &m_observer);
    m_observed.emplace_back(XPtr<CXFrame>(m_body.p), kFrameEventClick);
    XPtr<CXFrame> line(new CXFrame());
    line->SetDockType(kDockTop);
    line->SetRect(RECT{0, 0, m_layout.rowWidth, m_layout.hSeparatorHeight}, false);
    line->SetBackground(MakeSolidBrush(m_layout.separatorColor).p);
    AddChild(line.p);

    XPtr<CXFrame> cell = AddCell(m_layout.nameWidth);
    m_name = new CQZEditEx();
    m_name->SetDockType(kDockFill);
    m_name->TextColor = 0x333333;
    m_name->FontHeight = -12;
    const int area = Scaled(24);
    // Centres a text area of 24 and then widens it by 4 above and 2 below. At scale 1 a height of
    // 40 gives top 8 - 4 = 4 and bottom 40 - 8 - 24 - 2 = 6; the usual 27 gives 0 and 0, where the
    // clamp stops the top from becoming -3.
    const int top = std::max(0, (height - area) / 2 - Scaled(4));
    const int bottom = std::max(0, height - (height - area) / 2 - area - Scaled(2));
    m_name->Padding = RECT{Scaled(8), top, 0, bottom};
    m_name->EnterEndsEditing = 1;
    m_name->EditOnDoubleClick = 1;
    m_name->Editable = IsDefault() ? 0 : 1;
    m_name->TextValue = m_record->name;
    m_name->Create(cell.p, CQZEditEx::kText);
    if (CXEdit* edit = m_name->Edit()) {
        edit->LimitTextCount = 255;
        for (const wchar_t* c = kRefusedCategoryChars; *c; ++c) {
            edit->RefusedChars.push_back(UINT(*c));
        }
    }
    for (int id : std::initializer_list<int>{kFrameEventClick, kFrameEventDoubleClick, kEditExCommit}) {
        m_name->AddEventObserver(id, &m_observer);
        m_observed.emplace_back(XPtr<CXFrame>(m_name.p), id);
    }

    cell = AddCell(m_layout.colorWidth);
    {
        // The swatch: a 14 px grey square centred in the cell with the category colour 12 px inside.
        const int outer = Scaled(14);
        // The cast holds because AddCell creates its cells as CXDockPanel, although it returns
        // CXFrame.
        auto* panel = static_cast<CXDockPanel*>(cell.p);
        // Right and bottom are computed as the remainder, so the square keeps its exact size and
        // an odd pixel goes there: a height of 27 with a square of 14 leaves 6 above and 7 below.
        panel->SetGaps(RECT{(m_layout.colorWidth - outer) / 2, (height - outer) / 2,
                            m_layout.colorWidth - (m_layout.colorWidth - outer) / 2 - outer,
                            height - (height - outer) / 2 - outer});
    }
    m_colorButton = AddButton(cell.p);
    {
        XPtr<CXBrush> frame = MakeSolidBrush(0x666666);
        for (int s = 0; s < 4; ++s) {
            m_colorButton->Bkg[s] = frame.p;
        }
        m_colorButton->BkgIconVisible = TRUE;
        m_colorButton->SetBkgIconRect(RECT{1, 1, 13, 13}, true);
    }
    ShowSwatch(RgbOf(m_record->color));

    cell = AddCell(m_layout.offWidth);
    m_eye = AddButton(cell.p);
    XPtr<CSDImage> closed = LoadSkinPicture(L"\\Viewer\\docframe\\ic_eyeclose.png");
    XPtr<CSDImage> open = LoadSkinPicture(L"\\Viewer\\docframe\\ic_eyeon.png");
    // Face 1 (hidden) shows the closed eye, pressing it the open one; Face 2 the other way round.
    m_eye->Ico[0] = closed.p;
    m_eye->Ico[1] = closed.p;
    m_eye->Ico[2] = open.p;
    m_eye->Ico2[0] = open.p;
    m_eye->Ico2[1] = open.p;
    m_eye->Ico2[2] = closed.p;
    ShowEye(m_record->isOff != 0);

    cell = AddCell(m_layout.currentWidth);
    m_current = AddButton(cell.p);
    XPtr<CSDImage> mark = LoadSkinPicture(L"\\common\\icon_right.png");
    // The mark is set for both faces and all three icon states; IconVisible alone decides whether
    // it is seen.
    for (int s = 0; s < 3; ++s) {
        m_current->Ico[s] = mark.p;
        m_current->Ico2[s] = mark.p;
    }
    RefreshCurrentMark();

    cell = AddCell(m_layout.operateWidth);
    m_delete = AddButton(cell.p);
    // The default category keeps a delete button without a picture. A click on it is still
    // reported, and the manager answers with the reason for refusing.
    if (!IsDefault()) {
        XPtr<CSDImage> bin = LoadSkinPicture(L"\\Viewer\\docframe\\ic_del.png");
        for (int s = 0; s < 3; ++s) {
            m_delete->Ico[s] = bin.p;
            m_delete->Ico2[s] = bin.p;
        }
    }
    m_delete->SetToolTip(L"删除");
}

void CMLayerListItem::ShowSwatch(COLORREF color) {
    m_swatch = color;
    if (!m_colorButton) {
        return;
    }
    m_colorButton->SetBkgIcon(MakeSolidBrush(color).p);
    m_colorButton->Invalidate();
}

// Face is also the stored state that ToggleVisible reads back: 1 means off, 2 means on.
void CMLayerListItem::ShowEye(bool off) {
    if (!m_eye) {
        return;
    }
    m_eye->Face = off ? 1 : 2;
    m_eye->SetToolTip(off ? L"关" : L"开");
    m_eye->Invalidate();
}

// Asks the cache which category is current, so the list can call this on a row without knowing
// whether its mark was set before.
void CMLayerListItem::RefreshCurrentMark() {
    if (!m_current || !m_layout.layerCache || !m_record) {
        return;
    }
    m_currentShown = m_record->id == m_layout.layerCache->GetCurrentMeasureLayerId();
    m_current->IconVisible = m_currentShown ? TRUE : FALSE;
    m_current->SetToolTip(m_currentShown ? L"当前分类" : L"非当前分类");
    m_current->Invalidate();
}

void CMLayerListItem::SetSelected(bool selected) {
    if (m_body) {
        m_body->SetBackground(selected ? MakeSolidBrush(0xF4F4E0).p : nullptr);
        m_body->Invalidate();
    }
}

void CMLayerListItem::Report(MLListItemEventType type) {
    if (m_layout.onItemEvent) {
        m_layout.onItemEvent(m_index, type);
    }
}

void CMLayerListItem::Notice(const std::wstring& title, const std::wstring& text) {
    ShowNormalMsgBox(m_layout.owner, CStringW(title.c_str()), CStringW(text.c_str()), 0);
}

// The row is held for the whole call, since a handler can open a modal box or lead the list to let
// the row go. Clicks on the body, a cell or the name field all end as kMLItemClicked, while button
// clicks return earlier and do not select the row.
UINT CMLayerListItem::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    TKeepAlive<CXFrame> keep(this);
    auto* frame = dynamic_cast<CXFrame*>(sender);
    if (id == kButtonClick) {
        if (frame == m_current.p) {
            MakeCurrent();
        } else if (frame == m_eye.p) {
            ToggleVisible();
        } else if (frame == m_colorButton.p) {
            ChooseColor();
        } else if (frame == m_delete.p) {
            // The row only asks. Deleting removes this very element, so the manager does it later
            // from a posted task.
            Report(kMLItemDeleteAsked);
        }
        return 0;
    }
    if (frame == m_name.p && id == kFrameEventDoubleClick) {
        OnNameDoubleClick();
    } else if (frame == m_name.p && id == kEditExCommit) {
        CommitRename();
    } else if (id == kFrameEventClick) {
        Report(kMLItemClicked);
    }
    return 0;
}

void CMLayerListItem::MakeCurrent() {
    if (m_currentShown || !m_layout.layerCache) {
        return;
    }
    // While this is 0, OnLayerCacheEvent ignores what the cache announces about the row's own
    // change. It is set back before the result is looked at, so a failed call cannot leave the row
    // deaf.
    m_rowOperation = 0;
    const int done = m_layout.layerCache->SetCurrentMeasureLayer(m_record->id);
    m_rowOperation = 1;
    if (!done) {
        return;
    }
    m_currentShown = true;
    m_current->IconVisible = TRUE;
    m_current->SetToolTip(L"当前分类");
    m_current->Invalidate();
    Report(kMLItemMadeCurrent);
}

void CMLayerListItem::OnNameDoubleClick() {
    Report(kMLItemClicked);
    if (IsDefault()) {
        Notice(L"修改分类名称失败", L"不允许修改默认分类的名称。");
    }
}

// Takes the typed name over, or puts the old one back when it is empty, already used or refused by
// the cache. m_renaming stays set while a message box is open, so a second commit arriving then
// returns at once.
void CMLayerListItem::CommitRename() {
    if (!m_name || !m_name->ChangedByUser || !m_layout.layerCache || m_renaming) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    m_renaming = true;
    // Clears the flag on every return path. It is declared after keep and therefore destroyed
    // before it, while the row that owns the flag is still held.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{m_renaming};
    const std::wstring typed = m_name->TextValue;
    if (typed.empty()) {
        m_name->SetStringValue(m_record->name);
        return;
    }
    if (typed == m_record->name) {
        return;
    }
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> all;
    m_layout.layerCache->GetMeasureLayerInfos(all);
    for (const auto& other : all) {
        // The comparison is exact: names that differ only in case do not count as duplicates here.
        if (other && other->name == typed) {
            m_name->SetStringValue(m_record->name);
            Notice(L"分类名重复", Format(L"分类名称“%s”已经被使用了，请重新输入", typed));
            return;
        }
    }
    m_rowOperation = 0;
    const int renamed = m_layout.layerCache->RenameMeasureLayer(m_record->id, typed);
    m_rowOperation = 1;
    if (renamed) {
        // The record is shared with the list, so its copy of the name changes as well.
        m_record->name = typed;
        return;
    }
    // The category kept its name: so does the field.
    m_name->SetStringValue(m_record->name);
    Notice(L"更名失败", Format(L"分类\"%s\"更名为\"%s\"失败", m_record->name, typed));
}

void CMLayerListItem::ToggleVisible() {
    if (!m_layout.layerCache) {
        return;
    }
    // The wanted state is the opposite of the one shown: Face 2 (on) asks for off, Face 1 for on.
    // Face changes only after the cache has agreed, so a failure needs nothing undone.
    const bool off = m_eye->Face == 2;
    m_rowOperation = 0;
    const int done = m_layout.layerCache->SetLayerOff(m_record->id, off ? 1 : 0);
    m_rowOperation = 1;
    if (!done) {
        Notice(off ? L"关闭分类失败" : L"打开分类失败",
               Format(off ? L"分类\"%s\"关闭失败" : L"分类\"%s\"打开失败", m_record->name));
        return;
    }
    m_record->isOff = off ? 1 : 0;
    ShowEye(off);
}

void CMLayerListItem::ChooseColor() {
    if (!m_layout.layerCache) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    const COLORREF present = RgbOf(m_record->color);
    // A null result means no colour was chosen, and nothing changes.
    std::shared_ptr<COLORREF> chosen = CMeasureLayerSelClrWnd::Show(m_layout.owner, present);
    if (!chosen) {
        return;
    }
    const OdCmColor color = RgbToCmColor(*chosen);
    m_rowOperation = 0;
    const int done = m_layout.layerCache->SetLayerColor(m_record->id, color);
    m_rowOperation = 1;
    if (!done) {
        Notice(L"修改分类颜色失败", Format(L"分类\"%s\"修改颜色失败", m_record->name));
        return;
    }
    // Set before the report, because the manager takes the new colour from the record.
    m_record->color = color;
    ShowSwatch(*chosen);
    Report(kMLItemColorChanged);
}

// Follows changes made outside this row. For kLayerOff a non-zero value means hidden; for
// kLayerColor the new colour is fetched from the cache by id.
void CMLayerListItem::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value) {
    if (!m_rowOperation || !m_layout.layerCache) {
        return;
    }
    if (event == kLayerOff) {
        m_record->isOff = value ? 1 : 0;
        ShowEye(value != 0);
    } else if (event == kLayerColor) {
        const OdCmColor now = m_layout.layerCache->GetLayerColor(id);
        if (!(now == m_record->color)) {
            m_record->color = now;
            ShowSwatch(RgbOf(now));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The list

CMeasureLayerList::CMeasureLayerList() = default;

// The cache's callback captures this list, so it is removed before anything else is torn down.
CMeasureLayerList::~CMeasureLayerList() {
    if (m_observing && m_layout.layerCache) {
        m_layout.layerCache->RemoveObserver(this);
    }
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CMeasureLayerList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMeasureLayerList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

// Rows already built keep their copy of the former layout until DropRows. Do not pass the list's
// own Layout() back in: its onItemEvent is the lambda set below, and as m_windowCallback it would
// make OnItemEvent call itself without end.
void CMeasureLayerList::SetLayout(const TMLayerListLayout& layout) {
    if (m_observing && m_layout.layerCache) {
        m_layout.layerCache->RemoveObserver(this);
        m_observing = false;
    }
    m_layout = layout;
    m_windowCallback = layout.onItemEvent;
    m_layout.onItemEvent = [this](int index, MLListItemEventType type) { OnItemEvent(index, type); };
    if (m_layout.layerCache) {
        m_layout.layerCache->AddObserver(this, [this](CadLayerCacheMgeEvent e, OdDbObjectId id, std::size_t v) {
            OnLayerCacheEvent(e, id, v);
        });
        m_observing = true;
    }
}

// Needed whenever indexes or the layout change, because rows hold copies of both. The layout
// requested here builds the visible ones again.
void CMeasureLayerList::DropRows() {
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    m_rows.clear();
    RequestLayout();
}

void CMeasureLayerList::SetItems(const Records& records, int selected) {
    m_records = records;
    m_ids.clear();
    for (const auto& r : m_records) {
        if (r) {
            m_ids[r->id] = r;
        }
    }
    m_selected = selected;
    DropRows();
}

void CMeasureLayerList::Clear() {
    m_records.clear();
    m_ids.clear();
    m_selected = -1;
    DropRows();
}

void CMeasureLayerList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    m_ids.erase(m_records[std::size_t(index)]->id);
    m_records.erase(m_records.begin() + index);
    DropRows();
}

// Positions of the existing rows do not move, so they stay built and a new layout is enough.
void CMeasureLayerList::Append(const MeasureLayerRecord& record) {
    if (!record) {
        return;
    }
    m_records.push_back(record);
    m_ids[record->id] = record;
    RequestLayout();
}

MeasureLayerRecord CMeasureLayerList::GetItemData(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    if (CMLayerListItem* row = BuiltRow(index)) {
        return row->Record();
    }
    return m_records[std::size_t(index)];
}

// Null means that no element exists for the index at the moment; the record itself may well be
// there.
CMLayerListItem* CMeasureLayerList::BuiltRow(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

// Only built rows can be repainted. A row built later takes its highlight from m_selected in
// MakeRow.
void CMeasureLayerList::Select(int index) {
    if (index == m_selected) {
        return;
    }
    if (CMLayerListItem* old = BuiltRow(m_selected)) {
        old->SetSelected(false);
    }
    m_selected = index;
    if (CMLayerListItem* row = BuiltRow(index)) {
        row->SetSelected(true);
    }
}

// Build already adds the row to the list as a child. The caller still has to place it and enter it
// in m_rows, and must pass a valid index.
XPtr<CMLayerListItem> CMeasureLayerList::MakeRow(int index) {
    XPtr<CMLayerListItem> row(new CMLayerListItem());
    row->Build(this, m_layout, index, m_records[std::size_t(index)]);
    row->SetSelected(index == m_selected);
    return row;
}

// A category just appended may have no element yet, so one is made at its final place: index 5
// with rows of 28 starts at 140. Relayout later finds it in m_rows and reuses it if it is in view.
// A name that is not editable is left closed.
void CMeasureLayerList::BeginRename(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    CMLayerListItem* row = BuiltRow(index);
    if (!row) {
        XPtr<CMLayerListItem> made = MakeRow(index);
        const int y = index * m_layout.rowHeight;
        made->SetRect(RECT{0, y, m_layout.rowWidth, y + m_layout.rowHeight}, false);
        m_rows[index] = made;
        row = made.p;
    }
    if (CQZEditEx* name = row->NameField(); name && name->Editable) {
        name->BeginEdit();
    }
}

void CMeasureLayerList::OnItemEvent(int index, MLListItemEventType type) {
    if (type == kMLItemMadeCurrent) {
        for (auto& [i, row] : m_rows) {
            if (i != index) {
                row->RefreshCurrentMark();
            }
        }
    }
    if (m_windowCallback) {
        m_windowCallback(index, type);
    }
}

HRESULT CMeasureLayerList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_records.empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_rows.clear();
        return CXFrame::Relayout();
    }
    // The parent's height is the visible part; the list itself wants the height of all its rows
    // (see GetDesiredSize). Its own top serves as the scroll offset, so a top of -280 counts as
    // 280, ten rows of 28.
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    const int rowHeight = std::max(1, m_layout.rowHeight);
    const TLayerListWindow window = VisibleLayerRows(Count(), viewHeight, rowHeight, std::abs(int(GetRect().top)));
    // Detaching does not destroy the rows, as m_rows still holds references to them.
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    std::map<int, XPtr<CMLayerListItem>> kept;
    for (int i = window.first; i < window.first + window.count; ++i) {
        XPtr<CMLayerListItem> row;
        auto it = m_rows.find(i);
        // A reused row has to be added again here, whereas MakeRow has already added a new one.
        if (it != m_rows.end()) {
            row = it->second;
            m_rows.erase(it);
            AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = MakeRow(i);
        }
        const int y = i * rowHeight;
        row->SetRect(RECT{0, y, row->GetWidth(), y + row->GetHeight()}, false);
        kept[i] = row;
    }
    // After the swap, kept holds the rows that left the view; clearing it lets them go.
    m_rows.swap(kept);
    kept.clear();
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CMeasureLayerList::GetDesiredSize() {
    return SIZE{GetWidth(), Count() * m_layout.rowHeight};
}

// Ids without an entry, such as categories left out by a search, are ignored. kLayerCurrent is
// skipped because the marks are refreshed through OnItemEvent.
void CMeasureLayerList::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value) {
    auto found = m_ids.find(id);
    if (found == m_ids.end() || event == kLayerCurrent) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    const MeasureLayerRecord& record = found->second;
    // A built row updates the shared record along with its controls, so nothing is left to do
    // after it. Without a row the record is updated below, and a row built later shows the right
    // state.
    for (auto& [index, row] : m_rows) {
        if (row->Record() == record) {
            row->OnLayerCacheEvent(event, id, value);
            return;
        }
    }
    if (event == kLayerOff) {
        record->isOff = value ? 1 : 0;
    } else if (event == kLayerColor && m_layout.layerCache) {
        const OdCmColor now = m_layout.layerCache->GetLayerColor(id);
        if (!(now == record->color)) {
            record->color = now;
        }
    }
}
