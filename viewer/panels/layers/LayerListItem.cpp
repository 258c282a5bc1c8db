/*
 * Builds and drives a single row of the layer list. Init copies the layout and BuildCells fills
 * the row from the layer record. Clicks, commits and box picks then arrive through OnEvent,
 * OnBoxMessage or the boxes' handlers, and each edit follows one path: mute the row with m_follow,
 * call the layer cache, unmute, then either store the new value in the record or show a notice.
 * Changes made elsewhere come in through OnLayerCacheEvent, which updates the same record and
 * controls. Selection and menu requests go up through the callback in the layout parameters.
 */
#include "viewer/panels/layers/LayerListItem.h"

#include "app/PVConfigMgr.h"
#include "app/windows/NormalMsgBox.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "platform/core/CString.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "viewer/panels/layers/ConfirmCloseCurLayerBox.h"
#include "viewer/panels/layers/LayerList.h"

namespace {

// For sizes written as plain numbers here. The column widths and the row height in
// TLayerListItemParam are already in real pixels and must not be passed through this again.
int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// The five state buttons: the icon and tooltip of state 1, then of state 2.
enum StateKind { kMarker = 0, kOnOff, kFreeze, kLock, kPlot };
// One entry per StateKind. A button's Face is 1 or 2 and picks the first or second icon and
// tooltip.
struct TStateLook {
    const wchar_t* icon1;
    const wchar_t* tip1;
    const wchar_t* icon2;
    const wchar_t* tip2;
};
// Indexed by StateKind, so the order must match that enum. What state 1 stands for differs by row:
// not current, off, frozen, locked, but for the plot button it is "plotting on".
constexpr TStateLook kStateLooks[] = {
    {L"\\Viewer\\docframe\\icon_nclayer.png", L"非当前图层", L"\\common\\icon_right.png", L"当前图层"},
    {L"\\Viewer\\docframe\\ic_light_off.png", L"关", L"\\Viewer\\docframe\\ic_light_on.png", L"开"},
    {L"\\Viewer\\docframe\\ic_freeze.png", L"冻结", L"\\Viewer\\docframe\\ic_unfreeze.png", L"解冻"},
    {L"\\Viewer\\docframe\\icon_lock.png", L"锁定", L"\\Viewer\\docframe\\icon_unlock.png", L"解锁"},
    {L"\\Viewer\\docframe\\ic_printer.png", L"开启打印", L"\\Viewer\\docframe\\ic_printer_no.png", L"关闭打印"},
};

// Both strings are handed to the formatter; a pattern with a single %s just leaves the second
// unused. c_str() is needed because a std::wstring cannot go through a variadic call.
std::wstring Format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b = {}) {
    CStringW text;
    text.Format(pattern, a.c_str(), b.c_str());
    return std::wstring(text.GetString());
}

// A state value of the row: 1 shows the first look of its button, 2 the second.
int StateOf(bool first) {
    return first ? 1 : 2;
}

// Shared set-up of the colour, linetype and lineweight boxes, run before their Create. The box
// takes the cell's current size with absolute docking, so the cell must already have its
// rectangle, which AddCell gives it.
template <class Box>
void ApplyBoxLook(Box* box, CXFrame* cell, int listItemWidth) {
    box->SetDockType(kDockAbsolute2);
    box->SetRect(RECT{0, 0, cell->GetWidth(), cell->GetHeight()}, false);
    box->ApplyDefaultLook();
    box->SetNormalBkgnd(nullptr);
    box->SetHotArrowImage(L"\\common\\arrow_drop.png");
    box->SetDroppedArrowImage(L"\\common\\arrow_drop.png");
    box->SetListItemSize(SIZE{listItemWidth, Scaled(24)}, false);
    box->SetListPadding(RECT{4, 4, 4, 4}, true);
    box->SetListBkColor(0xFFFFFF);
    box->SetListHotItemColor(0xEBE9E7);
    box->SetListSelItemColor(0xEBE9E7);
}

}  // namespace

// Compares ids, not the record's name, so a rename cannot change the answer. With no database or a
// null id the answer is false.
bool IsPredefinedLayer(const CCadLayerCacheMge& cache, const OdDbObjectId& id) {
    OdDbDatabase* db = cache.database();
    if (!db || id.isNull()) {
        return false;
    }
    // The id of layer "0" is known to the database, so the layer table is opened only for the
    // other layers.
    if (id == db->getLayerZeroId()) {
        return true;
    }
    // Opening the table can throw. The failure is answered with false, and the layer is then
    // treated like an ordinary one.
    try {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLayerTableId().safeOpenObject().get());
        // A failed name lookup giving a null id cannot match here, because a null id was turned
        // away above.
        return table && table->getAt(L"Defpoints") == id;
    } catch (const OdError&) {
        return false;
    }
}

// Read from the drawing at each call and not cached, so it is right even while a row or the window
// has its event following switched off.
OdDbObjectId CurrentLayerOf(const CCadLayerCacheMge& cache) {
    OdDbDatabase* db = cache.database();
    return db ? db->getCLAYER() : OdDbObjectId();
}

// The owner is enabled again as soon as the message box call returns. Other messages can be
// handled while the box shows, which is why the row and window methods that lead here hold a
// TKeepAlive on themselves.
void ShowLayerNotice(HWND parent, HWND owner, const std::wstring& title, const std::wstring& text) {
    if (owner) {
        ::EnableWindow(owner, FALSE);
    }
    ShowNormalMsgBox(parent, CStringW(title.c_str()), CStringW(text.c_str()), 2);
    if (owner) {
        ::EnableWindow(owner, TRUE);
    }
}

// Used by a built row with its own m_follow and by the window, for a row that is not built, with
// the list's flag. The frozen test reads the record, so the record has to be kept in step with the
// drawing.
bool MakeLayerCurrent(HWND parent, const std::shared_ptr<TCadLayerCacheData>& record,
                      const TLayerListItemParam& param, int& follow) {
    if (!record || !param.layerCache) {
        return false;
    }
    if (record->isFrozen) {
        ShowLayerNotice(parent, param.owner, L"设置当前图层失败",
                        Format(L"图层\"%s\"已被冻结，无法置为当前图层，请先解冻。", record->name));
        return false;
    }
    // The flag goes back to 1, not to its earlier value, so these muted stretches must not be
    // nested. It is restored before the failure notice so that changes made while the box is open
    // are followed.
    follow = 0;
    const int done = param.layerCache->SetCurrentLayer(record->id);
    follow = 1;
    if (!done) {
        ShowLayerNotice(parent, param.owner, L"设置当前图层失败", Format(L"图层\"%s\"置为当前图层失败", record->name));
        return false;
    }
    return true;
}

// The event observer can take a second handler, which the window uses for menu events; a row has
// no menu of its own and passes null.
CLayerListItem::CLayerListItem()
    : m_observer(this, &CLayerListItem::OnEvent, nullptr), m_boxObserver(this, &CLayerListItem::OnBoxMessage) {}

// The controls hold pointers to m_observer and m_boxObserver, which die with the row, while a
// control can live on if something else still references it. m_observed and m_boxes hold
// references, so the controls still exist at this point.
CLayerListItem::~CLayerListItem() {
    for (const XPtr<CXFrame>& box : m_boxes) {
        box->RemoveMessageObserver(&m_boxObserver);
    }
    for (const XPtr<CXFrame>& frame : m_observed) {
        // The union of the ids registered in AddCell, AddStateButton and BuildCells. An id newly
        // registered there has to be added here too.
        for (int id : std::initializer_list<int>{kButtonClick, kButtonRightClick, kFrameEventClick, kFrameEventRightClick,
                       kFrameEventDoubleClick, kEditExCommit}) {
            frame->RemoveEventObserver(id, &m_observer);
        }
    }
}

// Hands out a CLayerListItem pointer, so the caller must cast the result back to exactly that
// type, and must release the reference added here.
HRESULT STDMETHODCALLTYPE CLayerListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLayerListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The record must not be null, because BuildCells dereferences it. Meant to run once per row:
// BuildCells only adds controls and observers and does not remove earlier ones.
void CLayerListItem::Init(CLayerList* list, const TLayerListItemParam& param, int index,
                          std::shared_ptr<TCadLayerCacheData> record) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_param = param;
    m_index = index;
    m_record = std::move(record);
    SetDockType(kDockAbsolute2);
    SetRect(RECT{0, 0, m_param.rowWidth, m_param.rowHeight}, false);
    // Done after SetRect on purpose: the row keeps its full height while the stored value becomes
    // the height left for the cells. With a row of 28 and a line of 1, the row is 28 high and the
    // cells are 27. m_param is this row's copy, so the list's layout is untouched.
    m_param.rowHeight = std::max(0, m_param.rowHeight - m_param.lineHeight);
    BuildCells();
}

// Cells dock left, so the order of the calls is the order of the columns. Every cell except the
// first gets a separator line in front of it.
XPtr<CXFrame> CLayerListItem::AddCell(int width) {
    if (m_body->GetChildCount() > 0) {
        XPtr<CXFrame> line(new CXFrame());
        line->SetDockType(kDockLeft);
        line->SetRect(RECT{0, 0, m_param.separatorWidth, m_param.rowHeight}, false);
        line->SetBackground(MakeSolidBrush(m_param.separatorColor).p);
        // Lets a click on the thin line fall through to the body behind it, which observes clicks
        // and so still selects the row.
        line->SetHitTestTransparent();
        m_body->AddChild(line.p);
    }
    XPtr<CXFrame> cell(new CXDockPanel());
    cell->SetDockType(kDockLeft);
    cell->SetRect(RECT{0, 0, width, m_param.rowHeight}, false);
    m_body->AddChild(cell.p);
    cell->AddEventObserver(kFrameEventClick, &m_observer);
    cell->AddEventObserver(kFrameEventRightClick, &m_observer);
    m_observed.push_back(cell);
    return cell;
}

// The cell must already be in the tree of the body; the button fills it. ShowState at the end sets
// the first Face and tooltip, so the button never starts without a state.
XPtr<CXButton> CLayerListItem::AddStateButton(CXFrame* cell, int kind, int state) {
    XPtr<CXButton> button(new CXButton());
    button->SetDockType(kDockFill);
    const TStateLook& look = kStateLooks[kind];
    XPtr<CSDImage> first = LoadSkinPicture(look.icon1);
    XPtr<CSDImage> second = LoadSkinPicture(look.icon2);
    // Pressing shows the state the click leads to.
    button->Ico[0] = first.p;
    button->Ico[1] = first.p;
    button->Ico[2] = second.p;
    button->Ico2[0] = second.p;
    button->Ico2[1] = second.p;
    button->Ico2[2] = first.p;
    button->SetCursorType(1);
    cell->AddChild(static_cast<CXFrame*>(button.p));
    button->AddEventObserver(kButtonClick, &m_observer);
    button->AddEventObserver(kButtonRightClick, &m_observer);
    m_observed.push_back(XPtr<CXFrame>(button.p));
    ShowState(button.p, kind, state);
    return button;
}

// Face is not only looks: the toggle handlers read it back to decide what the next click does, so
// it must change together with the record. A null button is skipped.
void CLayerListItem::ShowState(CXButton* button, int kind, int state) {
    if (!button) {
        return;
    }
    const TStateLook& look = kStateLooks[kind];
    button->Face = state;
    button->SetToolTip(state == 1 ? look.tip1 : look.tip2);
    button->Invalidate();
}

// Creates the cells in the order of the window's column headers; the widths in m_param are matched
// to them by that order alone. The body goes in first and the horizontal line docks below it.
void CLayerListItem::BuildCells() {
    const int bodyHeight = m_param.rowHeight;
    m_body = new CXDockPanel();
    m_body->SetDockType(kDockTop);
    m_body->SetRect(RECT{0, 0, m_param.rowWidth, bodyHeight}, false);
    AddChild(static_cast<CXFrame*>(m_body.p));
    m_body->AddEventObserver(kFrameEventClick, &m_observer);
    m_body->AddEventObserver(kFrameEventRightClick, &m_observer);
    m_observed.push_back(XPtr<CXFrame>(m_body.p));
    XPtr<CXFrame> line(new CXFrame());
    line->SetDockType(kDockTop);
    line->SetRect(RECT{0, 0, m_param.rowWidth, m_param.lineHeight}, false);
    line->SetBackground(MakeSolidBrush(m_param.separatorColor).p);
    AddChild(line.p);

    CCadLayerCacheMge* cache = m_param.layerCache.get();
    const TCadLayerCacheData& r = *m_record;

    XPtr<CXFrame> cell = AddCell(m_param.curLayerWidth);
    // Negated because state 1 of the marker means "not current".
    m_marker = AddStateButton(cell.p, kMarker, StateOf(!IsCurrentLayer()));

    cell = AddCell(m_param.nameWidth);
    m_name = new CQZEditEx();
    m_name->SetDockType(kDockFill);
    m_name->TextColor = 0x333333;
    m_name->FontHeight = -12;
    // A 24-pixel text area in the middle of the row (the field adds its own 4 above and 2 below).
    const int area = Scaled(24);
    // At 100% scale with a body of 40: (40 - 24) / 2 is 8, so the top padding is 8 - 4 = 4 and the
    // bottom 40 - 8 - 24 - 2 = 6. With the field's own 4 and 2 this gives 8 on both sides of the
    // text. In a body of 27 both results would be negative and become 0.
    const int top = std::max(0, (bodyHeight - area) / 2 - Scaled(4));
    const int bottom = std::max(0, bodyHeight - (bodyHeight - area) / 2 - area - Scaled(2));
    m_name->Padding = RECT{Scaled(8), top, 0, bottom};
    m_name->EnterEndsEditing = 1;
    m_name->EditOnDoubleClick = 1;
    // Layer "0" and "Defpoints" cannot be edited; OnNameDoubleClick explains that to the user.
    // Without a cache the field is editable, but RenameLayer ignores the commit.
    m_name->Editable = cache && IsPredefinedLayer(*cache, r.id) ? 0 : 1;
    m_name->TextValue = r.name;
    m_name->Create(cell.p, CQZEditEx::kText);
    // The inner edit is asked for only after Create and may be null, in which case no limit or
    // refused characters are set.
    if (CXEdit* edit = m_name->Edit()) {
        edit->LimitTextCount = kMaxLayerNameLength;
        for (const wchar_t* c = kRefusedLayerNameChars; *c; ++c) {
            edit->RefusedChars.push_back(UINT(*c));
        }
    }
    for (int id : std::initializer_list<int>{kFrameEventClick, kFrameEventRightClick, kFrameEventDoubleClick, kEditExCommit}) {
        m_name->AddEventObserver(id, &m_observer);
    }
    m_observed.push_back(XPtr<CXFrame>(m_name.p));

    cell = AddCell(m_param.offWidth);
    m_off = AddStateButton(cell.p, kOnOff, StateOf(r.isOff));
    cell = AddCell(m_param.frozenWidth);
    m_frozen = AddStateButton(cell.p, kFreeze, StateOf(r.isFrozen));
    cell = AddCell(m_param.lockedWidth);
    m_locked = AddStateButton(cell.p, kLock, StateOf(r.isLocked));

    // Boxes get two observers: frame events like any other cell, and raw mouse messages for
    // OnBoxMessage. m_boxes lists them apart so that the destructor takes the message observer off
    // these frames only.
    auto observeBox = [this](CXFrame* box) {
        box->AddEventObserver(kFrameEventClick, &m_observer);
        box->AddEventObserver(kFrameEventRightClick, &m_observer);
        m_observed.push_back(XPtr<CXFrame>(box));
        box->AddMessageObserver(&m_boxObserver);
        m_boxes.push_back(XPtr<CXFrame>(box));
    };
    cell = AddCell(m_param.colorWidth);
    m_color = new CColorComboBox();
    ApplyBoxLook(m_color.p, cell.p, m_param.colorWidth - Scaled(8));
    m_color->SetLeftPadding(8);
    m_color->SetSwatchSize(14, 14);
    m_color->SetTextGap(8);
    m_color->TextColor = 0x333333;
    m_color->SetColor(r.color);
    // Set after SetColor, so filling in the starting colour cannot be mistaken for a choice by the
    // user. The other two boxes keep the same order.
    m_color->SetSelChangedHandler([this](const OdCmColor& c) { OnColorChanged(c); });
    m_color->Create(cell.p, false, false);
    observeBox(m_color.p);

    cell = AddCell(m_param.lineTypeWidth);
    m_lineType = new CLineStyleComboBox();
    ApplyBoxLook(m_lineType.p, cell.p, m_param.lineTypeWidth - Scaled(8));
    m_lineType->SetLeftPadding(8);
    m_lineType->SetSampleWidth(40);
    m_lineType->SetSampleGap(4);
    m_lineType->NameColor = 0x333333;
    m_lineType->SetLinetype(r.lineTypeId);
    m_lineType->SetSelChangedHandler([this](OdDbObjectId id) { OnLineTypeChanged(id); });
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
    std::vector<OdDbObjectId> special;
    // Without a linetype cache both lists stay empty and the box is still created.
    if (m_param.lineStyleCache) {
        m_param.lineStyleCache->GetLineStyles(styles, 0);
        special = m_param.lineStyleCache->GetSpecialLinetypeIds();
    }
    m_lineType->Create(cell.p, styles, special);
    observeBox(m_lineType.p);

    cell = AddCell(m_param.lineWeightWidth);
    m_lineWeight = new CLineWeightComboBox();
    // This drop list is a little wider than its cell: a column of 100 gives 100 + 10 - 8 = 102 at
    // 100% scale, where the other two boxes would give 92.
    ApplyBoxLook(m_lineWeight.p, cell.p, m_param.lineWeightWidth + Scaled(10) - Scaled(8));
    m_lineWeight->SetLeftPadding(8);
    m_lineWeight->SetSampleWidth(14);
    m_lineWeight->SetSampleGap(4);
    m_lineWeight->TextColor = 0x333333;
    m_lineWeight->SetLineWeight(r.lineWeight);
    m_lineWeight->SetSelChangedHandler([this](int w) { OnLineWeightChanged(w); });
    m_lineWeight->Create(cell.p);
    observeBox(m_lineWeight.p);

    cell = AddCell(m_param.plotWidth);
    m_plot = AddStateButton(cell.p, kPlot, StateOf(r.isPlottable));
}

// Only changes how the row looks; telling the window about a selection is the job of Report.
// Controls that do not exist yet are skipped.
void CLayerListItem::SetSelected(bool selected) {
    m_selected = selected;
    if (m_body) {
        m_body->SetBackground(selected ? MakeSolidBrush(0xF4F4E0).p : nullptr);
        m_body->Invalidate();
    }
    for (CCstmComboBoxBase* box : {static_cast<CCstmComboBoxBase*>(m_color.p),
                                   static_cast<CCstmComboBoxBase*>(m_lineType.p),
                                   static_cast<CCstmComboBoxBase*>(m_lineWeight.p)}) {
        if (box) {
            box->SetDropped(selected);
        }
    }
}

// Asks the drawing and not the marker, whose Face is updated only after a change has gone through.
bool CLayerListItem::IsCurrentLayer() const {
    return m_param.layerCache && m_record && m_record->id == CurrentLayerOf(*m_param.layerCache);
}

// m_index is set only in Init, so a row reports the position it was built with.
void CLayerListItem::Report(LayerListItemEventType type) {
    if (m_param.callback) {
        m_param.callback(m_index, type);
    }
}

// The selection must be reported first, because the window builds its menu for the row it has
// stored as selected.
void CLayerListItem::RequestContextMenu() {
    Report(LayerItemSelect);
    Report(LayerItemContextMenu);
}

void CLayerListItem::Notice(const std::wstring& title, const std::wstring& text) {
    ShowLayerNotice(GetHwnd(), m_param.owner, title, text);
}

// The callback can make the window rebuild its list, so the row keeps itself alive until the
// handler ends. State buttons are dealt with first: a left click on one changes the layer without
// selecting the row, while a click on the body, a cell, the name or a box selects it.
UINT CLayerListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    TKeepAlive<CXFrame> keep(this);
    auto* frame = dynamic_cast<CXFrame*>(sender);
    const bool isButton = frame && (frame == m_marker.p || frame == m_off.p || frame == m_frozen.p ||
                                    frame == m_locked.p || frame == m_plot.p);
    if (isButton && id == kButtonRightClick) {
        RequestContextMenu();
        return 0;
    }
    if (isButton && id == kButtonClick) {
        if (frame == m_marker.p) {
            // A click on the marker of the current layer does nothing: a layer stops being current
            // only when another one takes its place.
            if (m_marker->Face == 1) {
                MakeCurrent();
            }
        } else if (frame == m_off.p) {
            ToggleOff();
        } else if (frame == m_frozen.p) {
            ToggleFrozen();
        } else if (frame == m_locked.p) {
            ToggleLocked();
        } else {
            // Only the plot button is left here, since isButton admits just the five state
            // buttons.
            TogglePlottable();
        }
        return 0;
    }
    if (isButton) {
        return 0;
    }
    if (frame == m_name.p && id == kFrameEventDoubleClick) {
        OnNameDoubleClick();
    } else if (frame == m_name.p && id == kEditExCommit) {
        RenameLayer();
    } else if (id == kFrameEventClick) {
        Report(LayerItemSelect);
    } else if (id == kFrameEventRightClick) {
        RequestContextMenu();
    }
    return 0;
}

// Only watches: the handled flag is not set. The left button acts on the press, the right one on
// the release.
LRESULT CLayerListItem::OnBoxMessage(CXFrame*, UINT msg, WPARAM, LPARAM, BOOL*) {
    if (msg == WM_LBUTTONDOWN) {
        TKeepAlive<CXFrame> keep(this);
        Report(LayerItemSelect);
    } else if (msg == WM_RBUTTONUP) {
        TKeepAlive<CXFrame> keep(this);
        RequestContextMenu();
    }
    return 0;
}

// The row's own event is muted, so it sets its marker itself. The row that was current hears of
// the change through OnLayerCacheEvent and clears its marker there.
void CLayerListItem::MakeCurrent() {
    TKeepAlive<CXFrame> keep(this);
    if (MakeLayerCurrent(GetHwnd(), m_record, m_param, m_follow)) {
        ShowState(m_marker.p, kMarker, 2);
    }
}

// Runs when the name field commits. An empty text puts the old name back, an unchanged one ends
// without a cache call, and only a name that differs reaches the drawing.
void CLayerListItem::RenameLayer() {
    if (!m_name || !m_name->ChangedByUser || !m_param.layerCache || m_renaming) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    m_renaming = true;
    // Clears m_renaming on each way out, including the early returns below; a flag left set would
    // block every later rename in this row.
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
    m_follow = 0;
    const int renamed = m_param.layerCache->SetLayerName(m_record->id, typed);
    m_follow = 1;
    if (renamed) {
        m_record->name = typed;
        return;
    }
    const std::wstring old = m_record->name;
    Notice(L"更名失败", Format(L"图层\"%s\"更名为\"%s\"失败", old, typed));
    // The drawing kept the old name: so does the cell, as after every other refused change.
    m_name->SetStringValue(m_record->name);
}

// The name field is not editable for a predefined layer, so the double click would otherwise pass
// without any answer.
void CLayerListItem::OnNameDoubleClick() {
    TKeepAlive<CXFrame> keep(this);
    Report(LayerItemSelect);
    if (m_param.layerCache && IsPredefinedLayer(*m_param.layerCache, m_record->id)) {
        Notice(L"修改图层名称失败", L"不允许修改预定义图层的名称。");
    }
}

// The Face shown decides the direction. Face 2 means the layer is on, so off becomes true, the
// cache gets 1, the record's isOff becomes 1 and the button shows state 1. On failure neither
// record nor button was touched, so nothing has to be put back.
void CLayerListItem::ToggleOff() {
    if (!m_param.layerCache) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    const bool off = m_off->Face == 2;
    // The question is asked only when switching off the current layer, and not at all once the
    // configuration flag suppresses it.
    if (off && IsCurrentLayer() && !CPVConfigMgr::GetInstance()->nohintforclosecurlayer) {
        if (m_param.owner) {
            ::EnableWindow(m_param.owner, FALSE);
        }
        const int answer = ShowConfirmCloseCurLayerBox(GetHwnd());
        if (m_param.owner) {
            ::EnableWindow(m_param.owner, TRUE);
        }
        // The owner window has been enabled again before this test, so giving up here does not
        // leave it disabled.
        if (answer != 1) {
            return;
        }
    }
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerOff(m_record->id, off ? 1 : 0);
    m_follow = 1;
    if (!done) {
        Notice(off ? L"关闭图层失败" : L"打开图层失败",
               Format(off ? L"图层\"%s\"关闭失败" : L"图层\"%s\"打开失败", m_record->name));
        return;
    }
    m_record->isOff = off ? 1 : 0;
    ShowState(m_off.p, kOnOff, StateOf(off));
}

void CLayerListItem::ToggleFrozen() {
    if (!m_param.layerCache) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    const bool freeze = m_frozen->Face == 2;
    // Only freezing is refused for the current layer, and before the cache is called; thawing goes
    // straight through.
    if (freeze && IsCurrentLayer()) {
        Notice(L"冻结图层失败", L"不能冻结当前图层");
        return;
    }
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerFrozen(m_record->id, freeze ? 1 : 0);
    m_follow = 1;
    if (!done) {
        Notice(freeze ? L"冻结图层失败" : L"解冻图层失败",
               Format(freeze ? L"图层\"%s\"冻结失败" : L"图层\"%s\"解冻失败", m_record->name));
        return;
    }
    m_record->isFrozen = freeze ? 1 : 0;
    ShowState(m_frozen.p, kFreeze, StateOf(freeze));
}

// Same path as the other toggles, but with no check for the current layer: it may be locked.
void CLayerListItem::ToggleLocked() {
    if (!m_param.layerCache) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    const bool lock = m_locked->Face == 2;
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerLocked(m_record->id, lock ? 1 : 0);
    m_follow = 1;
    if (!done) {
        Notice(lock ? L"锁定图层失败" : L"解锁图层失败",
               Format(lock ? L"图层\"%s\"锁定失败" : L"图层\"%s\"解锁失败", m_record->name));
        return;
    }
    m_record->isLocked = lock ? 1 : 0;
    ShowState(m_locked.p, kLock, StateOf(lock));
}

void CLayerListItem::TogglePlottable() {
    if (!m_param.layerCache) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    // Reversed against the other buttons, where Face 2 means the flag is clear and a click gives
    // the restricted state. Here Face 2 means "not plotted", so a click makes the layer plottable
    // and shows state 1.
    const bool plottable = m_plot->Face == 2;
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerPlottable(m_record->id, plottable ? 1 : 0);
    m_follow = 1;
    if (!done) {
        Notice(plottable ? L"开启图层打印失败" : L"关闭图层打印失败",
               Format(plottable ? L"图层\"%s\"开启打印失败" : L"图层\"%s\"关闭打印失败", m_record->name));
        return;
    }
    m_record->isPlottable = plottable ? 1 : 0;
    ShowState(m_plot.p, kPlot, StateOf(plottable));
}

// A pick equal to the stored colour ends here without a cache call. That also stops a loop should
// resetting the box after a failure call this handler again.
void CLayerListItem::OnColorChanged(const OdCmColor& color) {
    if (!m_param.layerCache || color == m_record->color) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerColor(m_record->id, color);
    m_follow = 1;
    if (done) {
        m_record->color = color;
        return;
    }
    Notice(L"修改图层颜色失败", Format(L"图层\"%s\"修改颜色失败", m_record->name));
    m_color->SetColor(m_record->color);
}

// The box already shows the picked linetype when this runs, so a refused change has to be undone
// in the box from the record.
void CLayerListItem::OnLineTypeChanged(OdDbObjectId lineType) {
    if (!m_param.layerCache || lineType == m_record->lineTypeId) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerLineType(m_record->id, lineType);
    m_follow = 1;
    if (done) {
        m_record->lineTypeId = lineType;
        return;
    }
    Notice(L"修改图层线型失败", Format(L"图层\"%s\"修改线型失败", m_record->name));
    m_lineType->SetLinetype(m_record->lineTypeId);
}

// Works as the linetype handler does: the record changes only on success, and on failure it is the
// source for resetting the box.
void CLayerListItem::OnLineWeightChanged(int lineWeight) {
    if (!m_param.layerCache || lineWeight == m_record->lineWeight) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    m_follow = 0;
    const int done = m_param.layerCache->SetLayerLineWeight(m_record->id, lineWeight);
    m_follow = 1;
    if (done) {
        m_record->lineWeight = lineWeight;
        return;
    }
    Notice(L"修改图层线宽失败", Format(L"图层\"%s\"修改线宽失败", m_record->name));
    m_lineWeight->SetLineWeight(m_record->lineWeight);
}

// Skipped while m_follow is 0, that is, during this row's own cache call. For the on/off kinds
// value carries the new state; name, colour, linetype and lineweight are read back from the cache
// by id.
void CLayerListItem::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value) {
    if (!m_follow || !m_record || !m_param.layerCache) {
        return;
    }
    CCadLayerCacheMge& cache = *m_param.layerCache;
    if (id != m_record->id) {
        // Of the events for other layers only a change of the current layer matters here. When it
        // moves from A to B, row A sees a foreign id with Face 2 and goes to 1, and row B sees its
        // own id and goes from 1 to 2.
        if (event == kLayerCurrent && m_marker && m_marker->Face == 2) {
            ShowState(m_marker.p, kMarker, 1);
        }
        return;
    }
    const bool on = value != 0;
    switch (event) {
        case kLayerCurrent:
            if (m_marker && m_marker->Face == 1) {
                ShowState(m_marker.p, kMarker, 2);
            }
            break;
        case kLayerName:
            m_record->name = cache.GetLayerName(id);
            if (m_name) {
                m_name->SetStringValue(m_record->name);
            }
            break;
        case kLayerOff:
            m_record->isOff = on;
            ShowState(m_off.p, kOnOff, StateOf(on));
            break;
        case kLayerFrozen:
            m_record->isFrozen = on;
            ShowState(m_frozen.p, kFreeze, StateOf(on));
            break;
        case kLayerLocked:
            m_record->isLocked = on;
            ShowState(m_locked.p, kLock, StateOf(on));
            break;
        case kLayerColor: {
            const OdCmColor color = cache.GetLayerColor(id);
            // The box is touched only when the value really differs, so a repeated event does not
            // disturb it.
            if (!(color == m_record->color)) {
                m_record->color = color;
                m_color->SetColor(color);
            }
            break;
        }
        case kLayerLineType: {
            const OdDbObjectId lineType = cache.GetLayerLineType(id);
            if (lineType != m_record->lineTypeId) {
                m_record->lineTypeId = lineType;
                m_lineType->SetLinetype(lineType);
            }
            break;
        }
        case kLayerLineWeight: {
            const int lineWeight = cache.GetLayerLineWeight(id);
            if (lineWeight != m_record->lineWeight) {
                m_record->lineWeight = lineWeight;
                m_lineWeight->SetLineWeight(lineWeight);
            }
            break;
        }
        case kLayerPlottable:
            m_record->isPlottable = on;
            ShowState(m_plot.p, kPlot, StateOf(on));
            break;
        // Added and deleted layers land here; the window rebuilds the list for those.
        default:
            break;
    }
}
