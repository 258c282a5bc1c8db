/*
 * Runs the modal window that lists, searches, creates, deletes, hides and recolours the measure
 * categories. Show creates it and keeps it in Live() during the modal loop, while RunModal
 * measures the skin, connects the layer cache through Init and applies the stored size. Controls
 * report to OnBoxEvent and rows to OnItemEvent. The window sets m_refresh to 0 around its own
 * cache calls, so OnLayerCacheEvent rebuilds the list only for additions and deletions that come
 * from elsewhere. Work posted for later first checks that Live() is still this window.
 */
#include "viewer/panels/measure/MeasureLayerMgeWnd.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "kithost/KitHelpers.h"
#include "measure/MeasureDimensions.h"
#include "platform/core/CString.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"

namespace {

// Holds a reference to the open window and is null when none is open. Show sets and clears it;
// posted tasks and the category commands compare against it.
XPtr<CMeasureLayerMgeWnd>& Live() {
    static XPtr<CMeasureLayerMgeWnd> live;
    return live;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

std::wstring Format(const wchar_t* pattern, const std::wstring& a) {
    CStringW text;
    text.Format(pattern, a.c_str());
    return std::wstring(text.GetString());
}

// Only a to z are changed; other characters compare as they are.
std::wstring Upper(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z') {
            c = wchar_t(c - L'a' + L'A');
        }
    }
    return out;
}

// A control missing from the skin matches no sender, not even a null one.
bool Is(CXElement* sender, const XPtr<CXFrame>& frame) {
    return frame && sender == static_cast<CXElement*>(frame.p);
}

}  // namespace

// Returns the lowest free number: with 分类1 and 分类3 present the result is 分类2. Pass the full set of
// categories, since a filtered one could yield a name that is already used.
std::wstring FirstFreeCategoryName(const CMeasureLayerList::Records& records) {
    for (int n = 1;; ++n) {
        const std::wstring candidate = L"分类" + std::to_wstring(n);
        const bool taken = std::any_of(records.begin(), records.end(),
                                       [&](const MeasureLayerRecord& r) { return r && r->name == candidate; });
        if (!taken) {
            return candidate;
        }
    }
}

// Keeps the records whose name contains the text, ignoring the case of a to z: "ab" finds "xAB1".
// An empty text keeps every non-null record. Order is preserved and the records are shared, not
// copied.
CMeasureLayerList::Records FilterCategories(const CMeasureLayerList::Records& records, const std::wstring& text) {
    const std::wstring key = Upper(text);
    CMeasureLayerList::Records kept;
    for (const auto& r : records) {
        if (r && Upper(r->name).find(key) != std::wstring::npos) {
            kept.push_back(r);
        }
    }
    return kept;
}

CMeasureLayerMgeWnd::CMeasureLayerMgeWnd()
    : CShellBox(L"\\Viewer\\docframe\\measurelayermgewnd.xml", "MeasureLayerMgeWnd") {}

// The cache's callback captures this window and has to be removed before the window goes.
CMeasureLayerMgeWnd::~CMeasureLayerMgeWnd() {
    if (m_layerCache) {
        m_layerCache->RemoveObserver(this);
    }
    if (m_list) {
        m_list->Clear();
    }
}

HRESULT STDMETHODCALLTYPE CMeasureLayerMgeWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMeasureLayerMgeWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// The pointer is borrowed: no reference is added for the caller, and it is null when no window is
// open.
CMeasureLayerMgeWnd* CMeasureLayerMgeWnd::Current() {
    return Live().p;
}

// FindChild hands out a reference, which is given back at once. The result is therefore borrowed
// from the skin's tree and must not be released by the caller.
CXFrame* CMeasureLayerMgeWnd::Control(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

void CMeasureLayerMgeWnd::Notice(const std::wstring& title, const std::wstring& text) {
    ShowNormalMsgBox(m_hWnd, CStringW(title.c_str()), CStringW(text.c_str()), 0);
}

// Ties the skin's named controls to the members and creates the list inside the scroll frame. The
// minimum sizes set here are also the base that LayoutForSize calculates from.
void CMeasureLayerMgeWnd::OnSkinLoaded() {
    m_rowHeight = Scaled(28);
    m_minWidth = Scaled(380);
    m_minHeight = Scaled(414);
    struct TBinding {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        // An entry of -1 means no event in that place.
        int events[2];
    };
    const TBinding bindings[] = {
        {&m_close, L"BtnClose", {kButtonClick, -1}},
        {&m_curName, L"stCurMLayerName", {-1, -1}},
        {&m_searchFrame, L"dpSearchMLayerFrame", {-1, -1}},
        {&m_search, L"dpSearchMLayer", {kFrameEventLButtonDown, -1}},
        {&m_searchHint, L"stSearchMLayer", {-1, -1}},
        {&m_searchEdit, L"edSearchMLayer", {kEditEventChange, kEditEventKillFocus}},
        {&m_cancelSearch, L"btnCancelSearch", {kButtonClick, -1}},
        {&m_new, L"btnNewMLayer", {kButtonClick, -1}},
        {&m_hideAll, L"btnHideAllMLayer", {kButtonClick, -1}},
        {&m_showAll, L"btnShowAllMLayer", {kButtonClick, -1}},
        {&m_listRegion, L"dpListRegion", {-1, -1}},
        {&m_ltName, L"dpLTName", {-1, -1}},
        {&m_ltColor, L"dpLTColor", {-1, -1}},
        {&m_ltOff, L"dpLTOff", {-1, -1}},
        {&m_ltCurrent, L"dpLTCurMLayer", {-1, -1}},
        {&m_ltOperate, L"dpLTOperate", {-1, -1}},
        {&m_vSeparator, L"dpVSeparator", {-1, -1}},
        {&m_hSeparator, L"dpHSeparator", {-1, -1}},
        {&m_dpList, L"dpList", {-1, -1}},
        {&m_searchEmpty, L"dpSearchEmpty", {-1, -1}},
    };
    for (const TBinding& b : bindings) {
        *b.slot = FindControl(b.name);
        for (int id : b.events) {
            if (id >= 0) {
                Observe(b.slot->p, id);
            }
        }
    }
    // The list exists only if the scroll frame does. Otherwise m_list stays null, and the methods
    // that need it return early or skip that part.
    m_sfList = FindControlAs<CXScrollFrame>(L"sfList");
    if (m_sfList) {
        Observe(m_sfList.p, kScrollFrameVScrolled);
        ApplyScrollBarLook(m_sfList->GetVScrollBar(), true, GetDpiScale());
        // One scroll step moves the list by one row.
        m_sfList->SetStep(m_rowHeight);
        m_list = new CMeasureLayerList();
        m_list->SetDockType(kDockTop);
        m_list->SetMarginType(0);
        m_list->SetMargin(RECT{0, 0, 0, 0}, false);
        m_list->SetRect(RECT{0, 0, m_sfList->GetWidth(), m_sfList->GetHeight()}, false);
        m_sfList->SetContent(m_list.p);
    } else {
        LogDebugLine(L"MeasureLayerMgeWnd: the skin has no sfList; no list is shown");
    }
    if (auto* hint = dynamic_cast<CXStatic*>(m_searchHint.p)) {
        // Lets a press on the hint text reach the search panel beneath, whose LButtonDown opens
        // the edit.
        hint->SetHitTestTransparent();
        // Remembered because UpdateSearchHint recolours the same label when it shows typed text.
        m_placeholderColor = hint->NormalColor;
    }
    for (CXFrame* hidden : {m_searchEdit.p, m_cancelSearch.p, m_searchEmpty.p}) {
        if (hidden) {
            hidden->SetVisible(false);
        }
    }
    for (CXFrame* shown : {m_searchHint.p, m_dpList.p}) {
        if (shown) {
            shown->SetVisible(true);
        }
    }
}

// Creates the window, runs it modally and returns the modal result, or kModalCancel if no window
// could be created. The local reference keeps the object alive until the end, even after Live()
// has let it go.
int CMeasureLayerMgeWnd::Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device) {
    XPtr<CMeasureLayerMgeWnd> window(new CMeasureLayerMgeWnd());
    ApplyWindowShadow(window.p);
    // Size messages that arrive during creation are not the user's and must not be stored in the
    // configuration.
    window->m_positioning = true;
    const RECT r = window->GetInitialRect();
    window->Create(host, &r, nullptr, WS_POPUP | WS_THICKFRAME, 0);
    window->m_positioning = false;
    if (!window->m_hWnd) {
        return kModalCancel;
    }
    Live() = window;
    const int result = window->RunModal(host, view, std::move(device));
    // Cleared only if it still names this window, and before the window is destroyed, so tasks
    // that run afterwards find it closed.
    if (Live().p == window.p) {
        Live() = nullptr;
    }
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
    return result;
}

// Connects the window to the view's layer cache. Without a view or cache it stops early and the
// list stays empty. The layout has to be set before the list is filled, as the rows are built from
// it.
void CMeasureLayerMgeWnd::Init(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device) {
    m_host = host;
    m_view = view;
    m_device = std::move(device);
    m_layerCache = view ? view->GetLayerCacheMge() : nullptr;
    if (!m_layerCache) {
        return;
    }
    m_layerCache->AddObserver(this, [this](CadLayerCacheMgeEvent e, OdDbObjectId id, std::size_t v) {
        OnLayerCacheEvent(e, id, v);
    });
    if (m_list) {
        TMLayerListLayout layout;
        // Widths come from the header's cells, so the columns line up with their titles. A missing
        // cell counts as 0, except the name column, which keeps the layout's default.
        layout.nameWidth = m_ltName ? m_ltName->GetWidth() : layout.nameWidth;
        layout.colorWidth = m_ltColor ? m_ltColor->GetWidth() : 0;
        layout.offWidth = m_ltOff ? m_ltOff->GetWidth() : 0;
        layout.currentWidth = m_ltCurrent ? m_ltCurrent->GetWidth() : 0;
        layout.operateWidth = m_ltOperate ? m_ltOperate->GetWidth() : 0;
        layout.vSeparatorWidth = m_vSeparator ? m_vSeparator->GetWidth() : 0;
        layout.hSeparatorHeight = m_hSeparator ? m_hSeparator->GetHeight() : 0;
        auto* brush = m_vSeparator ? dynamic_cast<CXBrush*>(m_vSeparator->GetBackground()) : nullptr;
        layout.separatorColor = brush ? brush->GetColor() : 0xE6E6E6;
        // The scroll frame's width; never less than the cells need (a layout still pending at a
        // larger UI scale reports the unscaled width).
        const int cells = layout.nameWidth + layout.colorWidth + layout.offWidth + layout.currentWidth +
                          layout.operateWidth + 4 * layout.vSeparatorWidth;
        layout.rowWidth = std::max(m_sfList ? m_sfList->GetWidth() : 0, cells);
        layout.rowHeight = m_rowHeight;
        layout.layerCache = m_layerCache;
        layout.owner = m_hWnd;
        layout.onItemEvent = [this](int index, MLListItemEventType type) { OnItemEvent(index, type); };
        // Base values for LayoutForSize. They are valid only because RunModal has put the window
        // at the skin's size and laid it out just before.
        m_nameWidthAtSkin = layout.nameWidth;
        m_listHeightAtSkin = m_sfList ? m_sfList->GetHeight() : m_listHeightAtSkin;
        m_list->SetLayout(layout);
        m_list->SetWidth(layout.rowWidth, false);
    }
    // The categories are read from the cache, which loads the drawing's layers on first use.
    RefreshCurrentName();
    ReloadList();
}

// The order matters: skin size first, then Init, which measures the controls, then the stored
// size. Measuring after the stored size was applied would make LayoutForSize add the growth twice.
int CMeasureLayerMgeWnd::RunModal(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device) {
    // The column widths and the list height are read at the skin's size.
    const RECT skin = GetInitialRect();
    int width = skin.right - skin.left;
    int height = skin.bottom - skin.top;
    m_positioning = true;
    ::MoveWindow(m_hWnd, 0, 0, width, height, FALSE);
    m_positioning = false;
    if (CXFrame* root = GetRootFrame()) {
        root->Relayout();
    }
    Init(host, view, std::move(device));
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // One side that is too small resets both: at scale 1 a stored 500 x 300 becomes 380 x 414.
    if (config->measurelayerwndwidth < m_minWidth || config->measurelayerwndheight < m_minHeight) {
        // A stored size below the smallest one is replaced by it; the window keeps its skin size.
        config->measurelayerwndwidth = m_minWidth;
        config->measurelayerwndheight = m_minHeight;
        config->Save();
    } else {
        width = config->measurelayerwndwidth;
        height = config->measurelayerwndheight;
    }
    m_positioning = true;
    ::MoveWindow(m_hWnd, 0, 0, width, height, FALSE);
    StoredRect() = RECT{0, 0, width, height};
    PlaceOverOwner();
    m_positioning = false;
    // WM_SIZE skips its layout while m_positioning is set, so the columns and the list height are
    // adjusted here by hand.
    LayoutForSize(width, height);
    LayOutAndRepaint();
    return DoModal(host, TRUE, SW_SHOW);
}

void CMeasureLayerMgeWnd::RefreshCurrentName() {
    auto* label = dynamic_cast<CXStatic*>(m_curName.p);
    if (!label || !m_layerCache) {
        return;
    }
    // Reading may make the default category; that addition is not news to this window.
    const int refresh = m_refresh;
    m_refresh = 0;
    label->SetText(m_layerCache->GetCurrentMeasureLayerName());
    // The earlier value is put back rather than 1, so a caller that has already silenced the
    // notifications stays silenced.
    m_refresh = refresh;
    // The label's width follows the new name, so its parent has to place its children again.
    SizeToContent(label);
    if (CXFrame* parent = label->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
}

// Fills the list with all categories and forgets both the search text and the selection, whose
// index would no longer fit. The search edit itself is not touched.
void CMeasureLayerMgeWnd::ReloadList() {
    m_lastSearch.clear();
    if (!m_list || !m_layerCache) {
        return;
    }
    m_list->Clear();
    m_selected = -1;
    CMeasureLayerList::Records all;
    const int refresh = m_refresh;
    m_refresh = 0;
    m_layerCache->GetMeasureLayerInfos(all);
    m_refresh = refresh;
    m_list->SetItems(all, -1);
    if (m_sfList) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
}

std::wstring CMeasureLayerMgeWnd::SearchText() const {
    auto* edit = dynamic_cast<CXEdit*>(m_searchEdit.p);
    return edit ? edit->GetText() : std::wstring();
}

// An empty text shows all categories again. Otherwise the records are read afresh from the cache
// and filtered, so the result does not depend on what the list held before.
void CMeasureLayerMgeWnd::ApplySearch(const std::wstring& text) {
    m_lastSearch = text;
    // Shows either the list or the panel for no matches, and does nothing when the right one is
    // already visible or either is missing.
    auto swap = [this](bool showList) {
        if (!m_dpList || !m_searchEmpty || m_dpList->IsVisible() == showList) {
            return;
        }
        m_dpList->SetVisible(showList);
        m_searchEmpty->SetVisible(!showList);
        if (m_listRegion) {
            m_listRegion->Relayout();
            m_listRegion->Invalidate();
        }
    };
    if (text.empty()) {
        ReloadList();
        swap(true);
        return;
    }
    if (!m_list || !m_layerCache) {
        return;
    }
    m_selected = -1;
    m_list->Clear();
    CMeasureLayerList::Records all;
    const int refresh = m_refresh;
    m_refresh = 0;
    m_layerCache->GetMeasureLayerInfos(all);
    m_refresh = refresh;
    const CMeasureLayerList::Records kept = FilterCategories(all, text);
    m_list->SetItems(kept, -1);
    m_lastSearch = text;
    if (m_sfList) {
        m_sfList->Relayout();
    }
    swap(!kept.empty());
}

// Replaces the hint with the real edit control. It is laid out before it gets the focus, so that
// its native window is in place.
void CMeasureLayerMgeWnd::OpenSearchEdit() {
    auto* edit = dynamic_cast<CXEdit*>(m_searchEdit.p);
    if (!edit) {
        return;
    }
    if (m_searchHint) {
        m_searchHint->SetVisible(false);
    }
    edit->SetVisible(true);
    edit->CXChildWnd::Relayout();
    edit->SetFocus(true);
    // The press that opened the edit went to the panel. Posting it again at the cursor's position,
    // in the edit's own coordinates, sets the caret where the user clicked.
    if (HWND hwnd = edit->GetChildHwnd()) {
        POINT p = CursorScreenPos();
        ::ScreenToClient(hwnd, &p);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
    }
}

// Puts the label back in place of the edit once the edit has lost the focus. Typed text is shown
// in the dark colour, otherwise the placeholder in the colour remembered from the skin. While the
// edit has the focus nothing happens.
void CMeasureLayerMgeWnd::UpdateSearchHint() {
    auto* edit = dynamic_cast<CXEdit*>(m_searchEdit.p);
    auto* hint = dynamic_cast<CXStatic*>(m_searchHint.p);
    if (!edit || !hint || (edit->GetChildHwnd() && ::GetFocus() == edit->GetChildHwnd())) {
        return;
    }
    const std::wstring text = edit->GetText();
    if (!text.empty()) {
        hint->SetText(text);
        hint->SetNormalColor(0x291F1F);
    } else {
        hint->SetText(L"请输入要查找的分类名称");
        hint->SetNormalColor(m_placeholderColor);
    }
    hint->SetVisible(true);
    edit->SetVisible(false);
}

void CMeasureLayerMgeWnd::CancelSearch() {
    for (CXFrame* f : {m_searchHint.p, m_cancelSearch.p, m_searchEdit.p}) {
        if (f) {
            f->SetVisible(false);
        }
    }
    if (auto* edit = dynamic_cast<CXEdit*>(m_searchEdit.p)) {
        edit->SetText(L"");
    }
    ::SetFocus(m_hWnd);
    // Works only after the focus has been moved to the window, because UpdateSearchHint returns
    // while the edit still has it.
    UpdateSearchHint();
    ReloadList();
    // A search without matches leaves the list hidden, and ReloadList does not change that.
    if (m_dpList && !m_dpList->IsVisible() && m_searchEmpty) {
        m_searchEmpty->SetVisible(false);
        m_dpList->SetVisible(true);
        if (m_listRegion) {
            m_listRegion->Relayout();
        }
    }
}

// Receives what the list passes on from its rows. Selecting and refreshing the name happen at
// once; the colour question and deleting are posted.
void CMeasureLayerMgeWnd::OnItemEvent(int index, MLListItemEventType type) {
    XPtr<CMeasureLayerMgeWnd> self(this);
    switch (type) {
        case kMLItemClicked:
            m_selected = index;
            if (m_list) {
                m_list->Select(index);
            }
            break;
        case kMLItemMadeCurrent:
            RefreshCurrentName();
            break;
        case kMLItemColorChanged:
            // Runs after the row's own handler has returned, as the work opens a modal box. The
            // captured reference keeps the object valid but not the window open, hence the Live()
            // test. The delete case below needs the same, since it also removes the row.
            PostUITask([self, index] {
                if (Live().p == self.p) {
                    self->OnCategoryColorChanged(index);
                }
            });
            break;
        case kMLItemDeleteAsked:
            PostUITask([self, index] {
                if (Live().p == self.p) {
                    self->DeleteCategory(index);
                }
            });
            break;
    }
}

void CMeasureLayerMgeWnd::NewCategory() {
    if (Live().p != this || !m_layerCache || !m_list) {
        return;
    }
    CMeasureLayerList::Records all;
    // Covers both the reading and the adding, since the new row is appended by hand below and a
    // rebuild would lose it as the row to rename.
    m_refresh = 0;
    m_layerCache->GetMeasureLayerInfos(all);
    // The name is checked against the cache's full set, not against the list, which may be
    // filtered.
    const std::wstring name = FirstFreeCategoryName(all);
    auto made = m_layerCache->AddCustomMeasureLayer(name, MakeMeasureLineColor());
    m_refresh = 1;
    if (!made) {
        Notice(L"新建失败", L"新建分类失败");
        return;
    }
    // Makes the next deletion generate the usage data again, now with the new category in the
    // drawing.
    m_usage = 0;
    m_list->Append(made);
    if (m_sfList) {
        // The first layout takes in the added row so that the scroll range reaches it. INT_MAX
        // asks for the end, and the second layout places the rows for that position.
        m_sfList->Relayout();
        m_sfList->SetVScrollPos(INT_MAX);
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
    const int last = m_list->Count() - 1;
    OnItemEvent(last, kMLItemClicked);
    m_list->BeginRename(last);
}

// Refuses in a fixed order: current, default, then in use. A category that is both current and
// default therefore gets the message about the current one. The index is checked again because the
// request was posted and the list may have become shorter since.
void CMeasureLayerMgeWnd::DeleteCategory(int index) {
    if (Live().p != this || !m_list || !m_layerCache || index < 0 || index >= m_list->Count()) {
        return;
    }
    const MeasureLayerRecord record = m_list->GetItemData(index);
    if (!record) {
        return;
    }
    if (record->id == m_layerCache->GetCurrentMeasureLayerId()) {
        Notice(L"当前分类不能删除", L"此分类为当前分类，不能删除您可以设置一个新的当前分类后，再删除此分类。");
        return;
    }
    if (record->id == m_layerCache->GetDefaultMeasureLayerId()) {
        Notice(L"默认分类不能删除", L"不能删除预定义的默认分类");
        return;
    }
    // The usage data is generated only when a deletion gets this far with m_usage at 0, and is
    // then reused for the following ones.
    if (!m_usage) {
        m_layerCache->GenerateLayerUsageData();
        m_usage = 1;
    }
    if (m_layerCache->IsLayerInUse(record->id)) {
        Notice(L"此分类不能删除",
               Format(L"分类“%s”还有测量图型存在，不能删除您可以先删除这些测量图形后，再删除此分类。", record->name));
        return;
    }
    m_refresh = 0;
    const int done = m_layerCache->DeleteLayer(record->id);
    m_refresh = 1;
    if (!done) {
        Notice(L"删除失败", Format(L"删除分类“%s”失败！", record->name));
        return;
    }
    // With m_refresh at 0 the deletion did not rebuild the list, so the row is taken out here.
    // This also keeps a search result in place.
    m_list->RemoveAt(index);
    if (m_sfList) {
        m_sfList->Relayout();
    }
    m_selected = -1;
}

// Acts on all measure categories of the cache, including those a search has left out. The eyes in
// the rows follow through the list's own observer, which m_refresh does not silence.
void CMeasureLayerMgeWnd::SetAllOff(bool off) {
    if (Live().p != this || !m_layerCache) {
        return;
    }
    m_refresh = 0;
    std::vector<OdDbObjectId> ids;
    m_layerCache->GetMeasureLayerIds(ids);
    const int done = m_layerCache->SetLayerSetOffOrOn(ids, off ? 1 : 0);
    m_refresh = 1;
    if (done) {
        if (m_view) {
            m_view->ShowOperateHintBox(off ? L"全部隐藏成功" : L"全部显示成功", 0);
        }
        return;
    }
    if (off) {
        Notice(L"关闭失败", L"关闭所有分类失败！");
    } else {
        Notice(L"打开失败", L"打开所有分类失败！");
    }
}

void CMeasureLayerMgeWnd::OnCategoryColorChanged(int index) {
    if (Live().p != this || !m_list || !m_layerCache) {
        return;
    }
    const MeasureLayerRecord record = m_list->GetItemData(index);
    if (!record) {
        return;
    }
    // Copied, so that the answer below applies this colour even if the record changes while the
    // box is open.
    const OdCmColor color = record->color;
    // For the current category the line and text colours of the view's measure settings change
    // too, whatever the answer to the question below.
    if (record->id == m_layerCache->GetCurrentMeasureLayerId() && m_view) {
        if (std::shared_ptr<CMeasureNormalParamMge> hub = m_view->GetMeasureParamMge()) {
            hub->SetMeasureLineColor(this, color);
            hub->SetMeasureTextColor(this, color);
        }
    }
    const std::wstring title = L"[" + record->name + L"] 颜色修改成功";
    const int answer = ShowNormalConfirmBox(m_hWnd, CStringW(title.c_str()),
                                            CStringW(L"是否将此分类里所有标注的颜色，一起修改为新颜色？"), 1,
                                            std::make_shared<CStringW>(L"一起修改"));
    if (answer != 1 || !m_view) {
        return;
    }
    OdDbDatabasePtr db = m_view->GetDatabase();
    // The result is the number of changed dimensions, 0 if the category has none, or negative on
    // failure. The view is redrawn only when something has changed.
    const int n = SetMeasureDimensionsColor(db.get(), record->id, color);
    if (n >= 1) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
        m_view->ShowOperateHintBox(L"共[" + std::to_wstring(n) + L"]测量图形已修改为新颜色", 0);
    } else if (n < 0) {
        m_view->ShowOperateHintBox(L"修改分类[" + record->name + L"]里所有测量图形颜色失败", 2);
    } else {
        m_view->ShowOperateHintBox(L"分类[" + record->name + L"]里无测量图形", 1);
    }
}

// Reacts to added and deleted layers only; changes of colour and visibility are the list's
// concern. With a search text present the filter is applied again, so the list does not fall back
// to all categories.
void CMeasureLayerMgeWnd::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId&, std::size_t) {
    if (!m_refresh || (event != kLayerDeleted && event != kLayerAdded)) {
        return;
    }
    const std::wstring text = SearchText();
    if (!text.empty()) {
        ApplySearch(text);
    } else {
        ReloadList();
    }
}

// Extra width goes to the name column and extra height to the list, both counted from the minimum
// size. A name column of 127 in a window of 500, with a minimum of 380, becomes 127 + 120 = 247.
void CMeasureLayerMgeWnd::LayoutForSize(int width, int height) {
    if (!m_list || !m_sfList) {
        return;
    }
    bool changed = false;
    const int nameWidth = m_nameWidthAtSkin + (width - m_minWidth);
    if (m_ltName && nameWidth != m_ltName->GetWidth()) {
        m_ltName->SetWidth(nameWidth, false);
        if (CXFrame* header = m_ltName->GetParent()) {
            header->Relayout();
            header->Invalidate();
        }
        m_list->SetWidth(m_sfList->GetWidth(), false);
        // Changed in place through the reference; going through SetLayout would replace the
        // callbacks and the cache observer.
        TMLayerListLayout& layout = m_list->Layout();
        if (nameWidth != layout.nameWidth) {
            // The row grows by the same amount as the name column. This has to be done before
            // nameWidth is overwritten, as the difference is taken from its former value.
            layout.rowWidth += nameWidth - layout.nameWidth;
            layout.nameWidth = nameWidth;
            // Built rows hold the former widths in their own copy of the layout, so they have to
            // be made again.
            m_list->DropRows();
        }
        changed = true;
    }
    const int listHeight = m_listHeightAtSkin + (height - m_minHeight);
    if (listHeight != m_sfList->GetHeight()) {
        m_sfList->SetHeight(listHeight, false);
        m_list->SetHeight(listHeight, false);
        changed = true;
    }
    if (changed) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
}

// The window is held for the whole call, because a handler may close it.
UINT CMeasureLayerMgeWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    XPtr<CMeasureLayerMgeWnd> keep(this);
    if (id == kButtonClick) {
        if (Is(sender, m_close)) {
            Finish(kModalCancel);
        } else if (Is(sender, m_new)) {
            NewCategory();
        } else if (Is(sender, m_hideAll)) {
            HideAllCategories();
        } else if (Is(sender, m_showAll)) {
            ShowAllCategories();
        } else if (Is(sender, m_cancelSearch)) {
            CancelSearch();
        }
    } else if (id == kFrameEventLButtonDown && Is(sender, m_search)) {
        OpenSearchEdit();
    } else if (id == kEditEventChange && Is(sender, m_searchEdit)) {
        const std::wstring text = SearchText();
        // The filter ignores case, so going from "ab" to "AB" would give the same rows and the
        // list is left alone.
        if (Upper(text) == Upper(m_lastSearch)) {
            return 0;
        }
        if (m_cancelSearch) {
            m_cancelSearch->SetVisible(!text.empty());
        }
        ApplySearch(text);
    } else if (id == kEditEventKillFocus && Is(sender, m_searchEdit)) {
        UpdateSearchHint();
    } else if (id == kScrollFrameVScrolled && m_list) {
        // Scrolling brings other rows into view, and Relayout is what builds them.
        m_list->Relayout();
    }
    return 0;
}

BOOL CMeasureLayerMgeWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                               DWORD mapId) {
    if (mapId == 0) {
        switch (msg) {
            case WM_SIZE: {
                const BOOL done = CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                // Sizes set by the code itself are not stored. A minimised window reports no
                // usable size, which would otherwise end up in the configuration.
                if (!m_positioning && wParam != SIZE_MINIMIZED) {
                    const int width = LOWORD(lParam);
                    const int height = HIWORD(lParam);
                    LayoutForSize(width, height);
                    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
                    config->measurelayerwndwidth = width;
                    config->measurelayerwndheight = height;
                    config->Save();
                    LayOutAndRepaint();
                }
                return done;
            }
            case WM_GETMINMAXINFO:
                // The base class goes first, so that the minimum size written afterwards is the
                // one that counts.
                CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                    info->ptMinTrackSize = POINT{m_minWidth, m_minHeight};
                }
                result = 0;
                return TRUE;
            // Key messages sent to this window end here. Escape closes it on key down, and the
            // others have no effect.
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_CHAR:
                if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
                    Finish(kModalCancel);
                }
                result = 0;
                return TRUE;
            default:
                break;
        }
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
