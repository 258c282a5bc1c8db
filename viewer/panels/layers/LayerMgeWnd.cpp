/*
 * Runs the layer manager window. At most one is registered as live: Show closes the previous one,
 * creates the window from its skin in OnCreate and ties it to a view in Attach, and Close takes it
 * down. Attach measures the column headers into the layout shared with the list and its rows,
 * whose callback brings selections and menu requests back to OnItemEvent. Buttons and menu items
 * lead to the same command methods, which work on m_selected, an index into the list as currently
 * shown. The position is kept across windows, and the size is stored in the configuration.
 */
#include "viewer/panels/layers/LayerMgeWnd.h"

#include <climits>
#include <vector>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "platform/core/CString.h"
#include "platform/core/CrtString.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/panels/layers/ConfirmCloseCurLayerBox.h"

namespace {

// The reference held here keeps the window object alive between Show and Close.
XPtr<CLayerMgeWnd>& LiveWindow() {
    static XPtr<CLayerMgeWnd> live;
    return live;
}

// Where the next window opens, kept for the life of the process once the first window opened, and the
// owner's top-left it was last measured against.
std::shared_ptr<POINT>& LayerWindowPlace() {
    // A null pointer means that no position has been remembered, which Attach takes as the sign to
    // centre the window over the view.
    static std::shared_ptr<POINT> place;
    return place;
}

// The remembered place has meaning only together with this corner: whoever updates one for a moved
// owner must update the other in the same step.
POINT& OwnerCorner() {
    static POINT corner{0, 0};
    return corner;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Gives null both for a control the skin lacks and for one of another type, so callers test one
// pointer for both cases.
template <class T>
T* As(const XPtr<CXFrame>& frame) {
    return dynamic_cast<T*>(frame.p);
}

// The null test keeps a missing control from matching a null sender. Both sides are compared as
// CXElement pointers, since the same object can have another address as another base.
bool Is(CXElement* sender, CXFrame* frame) {
    return frame && sender == static_cast<CXElement*>(frame);
}

std::wstring Format(const wchar_t* pattern, const std::wstring& a) {
    CStringW text;
    text.Format(pattern, a.c_str());
    return std::wstring(text.GetString());
}

}  // namespace

// Takes the lowest free number: with 图层1 and 图层3 present the result is 图层2. The loop ends, since n
// records can take at most n of the candidates.
std::wstring FirstFreeLayerName(const CLayerList::Records& records) {
    for (int n = 1;; ++n) {
        CStringW name;
        name.Format(L"图层%d", n);
        const std::wstring candidate(name.GetString());
        bool taken = false;
        for (const auto& record : records) {
            if (record && record->name == candidate) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return candidate;
        }
    }
}

// Upper-cases the text so that search ignores case. The buffer gets a terminating null because
// _wcsupr_s needs one inside the given size; it also marks the end when the result string is made.
std::wstring LayerSearchKey(const std::wstring& text) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    _wcsupr_s(buffer.data(), buffer.size());
    return std::wstring(buffer.data());
}

// Keeps each record whose name contains the text anywhere, in the original order: "wall" finds
// "A-Wall-1". An empty text keeps every non-null record, because an empty key is found at position
// 0.
CLayerList::Records FilterLayers(const CLayerList::Records& records, const std::wstring& text) {
    const std::wstring key = LayerSearchKey(text);
    CLayerList::Records kept;
    for (const auto& record : records) {
        if (record && LayerSearchKey(record->name).find(key) != std::wstring::npos) {
            kept.push_back(record);
        }
    }
    return kept;
}

// The first handler takes events from controls, the second those from the context menu.
CLayerMgeWnd::CLayerMgeWnd() : m_observer(this, &CLayerMgeWnd::OnControlEvent, &CLayerMgeWnd::OnMenuEvent) {}

// The cache is shared and can outlive the window, so its observer goes first and no more layer
// events arrive. The list is then cleared while the members its row callback uses still exist.
CLayerMgeWnd::~CLayerMgeWnd() {
    if (m_layerCache) {
        m_layerCache->RemoveObserver(this);
    }
    if (m_list) {
        m_list->Clear();
    }
    if (m_menu) {
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    // These are the controls that OnCreate registers for events, and the inner list is the union
    // of their ids. A new entry with events in the bindings table needs its counterpart here.
    for (CXFrame* control : {m_btnClose.p, m_dpSearchLayer.p, m_edSearchLayer.p, m_btnCancelSearch.p,
                             m_btnNewLayer.p, m_btnSetCurLayer.p, m_btnDelLayer.p, m_btnHideOtherLayer.p,
                             m_btnShowAllLayer.p, static_cast<CXFrame*>(m_sfList.p)}) {
        if (control) {
            for (int id : std::initializer_list<int>{kButtonClick, kFrameEventLButtonDown, kEditEventChange,
                                                     kEditEventKillFocus, kScrollFrameVScrolled}) {
                control->RemoveEventObserver(id, &m_observer);
            }
        }
    }
}

// Hands the window out as a CXElement pointer, so the caller has to cast from that type, and must
// release the reference added here.
HRESULT STDMETHODCALLTYPE CLayerMgeWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLayerMgeWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// A borrowed pointer, or null when no window is open. The commands compare it with this, so a
// window that has been closed or replaced no longer acts.
CLayerMgeWnd* CLayerMgeWnd::Current() {
    return LiveWindow().p;
}

// The point is written only when true is returned.
bool CLayerMgeWnd::RememberedPosition(POINT& point) {
    if (!LayerWindowPlace()) {
        return false;
    }
    point = *LayerWindowPlace();
    return true;
}

// Both values are reset together, so the next Attach places the window afresh over its view.
void CLayerMgeWnd::ForgetPosition() {
    LayerWindowPlace().reset();
    OwnerCorner() = POINT{0, 0};
}

// Returns a borrowed pointer; ownership stays with LiveWindow until Close. The 1 by 1 rectangle is
// only a start, as OnCreate sets the size.
CLayerMgeWnd* CLayerMgeWnd::Show(HWND owner, ICadViewWndBase* view,
                                 std::shared_ptr<CVisualizeDevice> device) {
    Close();
    XPtr<CLayerMgeWnd> window(new CLayerMgeWnd());
    // Registered before Create, so the failure branch below can clean up through the ordinary
    // Close.
    LiveWindow() = window;
    ApplyWindowShadow(window.p);
    RECT rect{0, 0, 1, 1};
    window->Create(owner, &rect, L"", WS_POPUP | WS_THICKFRAME);
    // m_list is missing when the skin has no scroll frame for it. Attach uses the list without
    // testing it, so this check has to come first.
    if (!window->m_hWnd || !window->GetRootFrame() || !window->m_list) {
        LogDebugLine(L"LayerMgeWnd: the window could not be made");
        Close();
        return nullptr;
    }
    window->Attach(owner, view, std::move(device));
    CLayerMgeWnd* raw = window.p;
    // The callback holds a plain pointer to the window. That works because Close ends the
    // following before it gives up the reference.
    FollowMainWindow(raw, [raw](RECT r) { raw->OnFollowMainFrame(r); });
    return raw;
}

// Does nothing when no window is live, so it may be called at any time. The local reference keeps
// the object until the end of this function.
void CLayerMgeWnd::Close() {
    XPtr<CLayerMgeWnd> window = LiveWindow();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    // Cleared before the window is destroyed: code that runs during the destruction sees no
    // current window, and a nested Close returns at once.
    LiveWindow() = nullptr;
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
}

// Returns a borrowed pointer, or null if there is no such control. It must not be released by the
// caller nor kept longer than the window.
CXFrame* CLayerMgeWnd::Control(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();  // the window's tree keeps it
    return out;
}

// Binds the skin's controls, creates the list and gives the window a first size and place. It does
// not know the view yet; the data, the saved size and the remembered position come with Attach.
HRESULT CLayerMgeWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\layermgewnd.xml", "LayerMgeWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    // One value serves as the height of a row and as the scroll step, so one step moves the list
    // by exactly one row.
    m_rowHeight = Scaled(28);
    // slot is the member to fill, name the control's name in the skin, and -1 marks an unused
    // event place.
    struct TBinding {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        int events[2];
    };
    const TBinding bindings[] = {
        {&m_btnClose, L"BtnClose", {kButtonClick, -1}},
        {&m_stCurLayerName, L"stCurLayerName", {-1, -1}},
        {&m_dpSearchLayerFrame, L"dpSearchLayerFrame", {-1, -1}},
        {&m_dpSearchLayer, L"dpSearchLayer", {kFrameEventLButtonDown, -1}},
        {&m_stSearchLayer, L"stSearchLayer", {-1, -1}},
        {&m_edSearchLayer, L"edSearchLayer", {kEditEventChange, kEditEventKillFocus}},
        {&m_btnCancelSearch, L"btnCancelSearch", {kButtonClick, -1}},
        {&m_btnNewLayer, L"btnNewLayer", {kButtonClick, -1}},
        {&m_btnSetCurLayer, L"btnSetCurLayer", {kButtonClick, -1}},
        {&m_btnDelLayer, L"btnDelLayer", {kButtonClick, -1}},
        {&m_btnHideOtherLayer, L"btnHideOtherLayer", {kButtonClick, -1}},
        {&m_btnShowAllLayer, L"btnShowAllLayer", {kButtonClick, -1}},
        {&m_dpListRegion, L"dpListRegion", {-1, -1}},
        {&m_dpLTCurLayer, L"dpLTCurLayer", {-1, -1}},
        {&m_dpLTName, L"dpLTName", {-1, -1}},
        {&m_dpLTOff, L"dpLTOff", {-1, -1}},
        {&m_dpLTFrozen, L"dpLTFrozen", {-1, -1}},
        {&m_dpLTLocked, L"dpLTLocked", {-1, -1}},
        {&m_dpLTColor, L"dpLTColor", {-1, -1}},
        {&m_dpLTLineStyle, L"dpLTLineStyle", {-1, -1}},
        {&m_dpLTLineWeight, L"dpLTLineWeight", {-1, -1}},
        {&m_dpLTPlottable, L"dpLTPlottable", {-1, -1}},
        {&m_dpVSeparator, L"dpVSeparator", {-1, -1}},
        {&m_dpHSeparator, L"dpHSeparator", {-1, -1}},
        {&m_dpList, L"dpList", {-1, -1}},
        {&m_dpSearchEmpty, L"dpSearchEmpty", {-1, -1}},
    };
    // A control the skin lacks leaves its member null and gets no observer, which is why the other
    // methods test these members before use.
    for (const TBinding& b : bindings) {
        *b.slot = FindNamedFrame(*this, b.name);
        for (int id : b.events) {
            if (id >= 0 && *b.slot) {
                (*b.slot)->AddEventObserver(id, &m_observer);
            }
        }
    }
    // Bound apart from the table because it is needed as a scroll frame; any other type under this
    // name gives null, and then no list is made.
    m_sfList = XPtr<CXScrollFrame>(dynamic_cast<CXScrollFrame*>(FindNamedFrame(*this, L"sfList").get()));
    if (auto* label = As<CXStatic>(m_stSearchLayer)) {
        // A press on the label must reach the search area behind it, whose handler swaps the label
        // for the edit.
        label->SetHitTestTransparent();
        // Remembered now because UpdateSearchLabel overwrites the label's colours when it shows
        // typed text.
        m_placeholderColor = label->NormalColor;
    }
    if (m_sfList) {
        m_sfList->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        ApplyScrollBarLook(m_sfList->GetVScrollBar(), true, GetDpiScale());
        m_sfList->SetStep(m_rowHeight);
        m_list = new CLayerList();
        m_list->SetDockType(kDockTop);
        m_list->SetMarginType(0);
        m_list->SetMargin(RECT{0, 0, 0, 0}, false);
        m_list->SetRect(RECT{0, 0, m_sfList->GetWidth(), m_sfList->GetHeight()}, false);
        m_sfList->SetContent(m_list.p);
    }
    // Starting state of the search: the label stands in for the edit, and the list is shown
    // instead of the "nothing found" panel.
    for (CXFrame* hidden : {m_edSearchLayer.p, m_btnCancelSearch.p, m_dpSearchEmpty.p}) {
        if (hidden) {
            hidden->SetVisible(false);
        }
    }
    for (CXFrame* shown : {m_stSearchLayer.p, m_dpListRegion.p}) {
        if (shown) {
            shown->SetVisible(true);
        }
    }
    EnableRowButtons(false, false, false);
    // The skin's size, centred over the parent inside its monitor's work area.
    const RECT skin = GetInitialRect();
    const int w = skin.right - skin.left;
    const int h = skin.bottom - skin.top;
    // Asked from the system, because m_owner is not set until Attach.
    HWND parent = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO mi{};
    // GetMonitorInfoW needs the size filled in and fails without it. After a failure the area
    // stays the window's own size at the origin.
    mi.cbSize = sizeof(mi);
    RECT area{0, 0, w, h};
    if (::GetMonitorInfoW(::MonitorFromWindow(parent ? parent : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi)) {
        area = mi.rcWork;
    }
    RECT around = area;
    if (parent) {
        ::GetWindowRect(parent, &around);
    }
    // With a parent from 1200 to 2000 and a width of 600 the centre gives 1600 - 300 = 1300. In a
    // work area from 0 to 1800 the largest x is 1800 - 600 = 1200, so the window moves to 1200.
    int x = (around.left + around.right) / 2 - w / 2;
    int y = (around.top + around.bottom) / 2 - h / 2;
    // The left and top limits are applied last, so a window larger than the work area keeps its
    // top-left corner in view.
    x = std::max(int(area.left), std::min(x, int(area.right) - w));
    y = std::max(int(area.top), std::min(y, int(area.bottom) - h));
    ::MoveWindow(m_hWnd, x, y, w, h, FALSE);
    return S_OK;
}

// The order matters: the caches come first, then the measuring of the skin's layout, then the
// rows, and only then the saved size, since ResizeLayout works from what was measured. Needs a
// valid m_list, which Show has checked.
void CLayerMgeWnd::Attach(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device) {
    m_owner = owner;
    m_view = view;
    m_device = std::move(device);
    m_layerCache = view ? view->GetLayerCacheMge() : nullptr;
    m_lineStyleCache = view ? view->GetLineStyleCacheMge() : nullptr;
    if (m_lineStyleCache) {
        m_lineStyleCache->Build();  // read once: every row's linetype box lists the drawing's linetypes
    }
    if (m_layerCache) {
        // The window's address is the key under which the destructor removes this observer.
        m_layerCache->AddObserver(this, [this](CadLayerCacheMgeEvent event, OdDbObjectId id,
                                               std::size_t value) { OnLayerCacheEvent(event, id, value); });
    }
    TLayerListItemParam param;
    param.owner = owner;
    // This array and the next one run in parallel, and their order is also the order in which a
    // row builds its cells. A new column has to be added to both arrays, to the loop count and to
    // CLayerListItem::BuildCells.
    CXFrame* headers[] = {m_dpLTCurLayer.p,  m_dpLTName.p,       m_dpLTOff.p,
                          m_dpLTFrozen.p,    m_dpLTLocked.p,     m_dpLTColor.p,
                          m_dpLTLineStyle.p, m_dpLTLineWeight.p, m_dpLTPlottable.p};
    int* widths[] = {&param.curLayerWidth, &param.nameWidth,       &param.offWidth,
                     &param.frozenWidth,   &param.lockedWidth,     &param.colorWidth,
                     &param.lineTypeWidth, &param.lineWeightWidth, &param.plotWidth};
    for (int i = 0; i < 9; ++i) {
        *widths[i] = headers[i] ? headers[i]->GetWidth() : 0;
    }
    param.separatorWidth = m_dpVSeparator ? m_dpVSeparator->GetWidth() : 0;
    param.lineHeight = m_dpHSeparator ? m_dpHSeparator->GetHeight() : 0;
    // The rows draw their lines in the colour of the skin's separator; if that has no CXBrush
    // background, the default grey is used.
    auto* brush = m_dpVSeparator ? dynamic_cast<CXBrush*>(m_dpVSeparator->GetBackground()) : nullptr;
    param.separatorColor = brush ? brush->GetColor() : 0xE6E6E6;
    param.rowWidth = m_sfList ? m_sfList->GetWidth() : 0;
    param.rowHeight = m_rowHeight;
    param.layerCache = m_layerCache;
    param.lineStyleCache = m_lineStyleCache;
    param.callback = [this](int index, LayerListItemEventType type) { OnItemEvent(index, type); };
    // The sizes as the skin gives them are the base for each later resize, so they must be taken
    // before the window gets its saved size.
    m_listHeightAtSkin = m_sfList ? m_sfList->GetHeight() : m_listHeightAtSkin;
    m_nameWidthAtSkin = param.nameWidth;
    m_list->SetParam(param);

    if (CXFrame* root = GetRootFrame()) {
        // The skin's size is also the smallest size accepted from the configuration.
        m_minWidth = root->GetWidth();
        m_minHeight = root->GetHeight();
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    int width = config->layerwndwidth;
    int height = config->layerwndheight;
    // If either measure is too small, both are replaced: with a minimum of 800 by 400, a saved 900
    // by 300 becomes 800 by 400. The corrected size is written back at once.
    if (width < m_minWidth || height < m_minHeight) {
        width = m_minWidth;
        height = m_minHeight;
        SaveSize(width, height);
    }
    if (m_layerCache) {
        std::vector<std::shared_ptr<TCadLayerCacheData>> records;
        m_layerCache->GetLayerList(records);
        // The cache is loaded only if it has no layers yet. ResetLayerList reads the list again,
        // so the records fetched here serve just for this test.
        if (!records.empty() || m_layerCache->LoadLayerCache()) {
            UpdateCurLayerName();
            ResetLayerList();
        }
    }

    RECT ownerRect{};
    if (owner) {
        ::GetWindowRect(owner, &ownerRect);
    }
    std::shared_ptr<POINT>& place = LayerWindowPlace();
    POINT& corner = OwnerCorner();
    if (place) {
        // The remembered place moves along with the owner. Place (300, 200) stored for an owner at
        // (100, 100) becomes (350, 220) when the owner is now at (150, 120).
        if (ownerRect.left != corner.x || ownerRect.top != corner.y) {
            place->x += ownerRect.left - corner.x;
            place->y += ownerRect.top - corner.y;
            corner = POINT{ownerRect.left, ownerRect.top};
        }
    } else {
        // First opening: the window is centred over the view's window, or goes to (0, 0) if there
        // is none.
        corner = POINT{ownerRect.left, ownerRect.top};
        place = std::make_shared<POINT>(POINT{0, 0});
        if (HWND viewWindow = view ? view->GetHwnd() : nullptr) {
            RECT v{};
            ::GetWindowRect(viewWindow, &v);
            place->x = v.left + ((v.right - v.left) - width) / 2;
            place->y = v.top + ((v.bottom - v.top) - height) / 2;
        }
    }
    const POINT target = *place;
    // Set only while the window is moved and shown; the layout for the new size is then made by
    // the direct call to ResizeLayout.
    m_applyingSize = 1;
    ::MoveWindow(m_hWnd, target.x, target.y, width, height, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_applyingSize = 0;
    ResizeLayout(width, height);
    if (CXFrame* root = GetRootFrame()) {
        root->Relayout();
        root->Invalidate();
    }
}

// Writes the configuration at once; the next Attach reads these two values.
void CLayerMgeWnd::SaveSize(int width, int height) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->layerwndwidth = width;
    config->layerwndheight = height;
    config->Save();
}

// Extra width goes wholly to the name column and extra height to the list. Both are worked out
// from the skin's sizes and not from the last ones, so repeated calls do not drift: a name column
// of 150 at a minimum width of 800 is 250 at a width of 900.
void CLayerMgeWnd::ResizeLayout(int width, int height) {
    if (!m_list || !m_sfList) {
        return;
    }
    bool changed = false;
    const int nameWidth = m_nameWidthAtSkin + (width - m_minWidth);
    if (m_dpLTName && nameWidth != m_dpLTName->GetWidth()) {
        m_dpLTName->SetWidth(nameWidth, false);
        if (CXFrame* header = m_dpLTName->GetParent()) {
            header->Relayout();
        }
        m_list->SetWidth(m_sfList->GetWidth(), false);
        TLayerListItemParam& param = m_list->Param();
        if (param.nameWidth != nameWidth) {
            // The row grows by the same difference as the column, so this must run before
            // param.nameWidth is overwritten.
            param.rowWidth += nameWidth - param.nameWidth;
            param.nameWidth = nameWidth;
            // Rows copied the layout in Init and would keep the old width, so the built ones are
            // dropped.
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

// Covers only the buttons that act on a selected row. The buttons for a new layer and for showing
// all layers need none and are left alone.
void CLayerMgeWnd::EnableRowButtons(bool setCurrent, bool remove, bool hideOthers) {
    if (m_btnSetCurLayer) {
        m_btnSetCurLayer->SetEnable(setCurrent);
    }
    if (m_btnDelLayer) {
        m_btnDelLayer->SetEnable(remove);
    }
    if (m_btnHideOtherLayer) {
        m_btnHideOtherLayer->SetEnable(hideOthers);
    }
}

void CLayerMgeWnd::Notice(const std::wstring& title, const std::wstring& text) {
    ShowLayerNotice(m_hWnd, m_owner, title, text);
}

// Mutes only the window's own handler, so adding or deleting a layer from here does not rebuild
// the whole list. Rows have their own flag and still follow the change. The flag is back at 1
// before the caller shows any notice.
int CLayerMgeWnd::OwnEdit(const std::function<int()>& call) {
    m_followCache = 0;
    const int result = call();
    m_followCache = 1;
    return result;
}

void CLayerMgeWnd::UpdateCurLayerName() {
    auto* label = As<CXStatic>(m_stCurLayerName);
    if (!label || !m_layerCache) {
        return;
    }
    label->SetText(m_layerCache->GetLayerName(CurrentLayerOf(*m_layerCache)));
    // Measured after the new text is set; the label is then cut to that size, so its parent has to
    // lay out its children again.
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (CXFrame* parent = label->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
}

// Puts the label back in place of the edit, with the typed text in the edit's colour or the prompt
// in its own. While the edit has the focus nothing happens, so a caller that wants the label must
// take the focus away first.
void CLayerMgeWnd::UpdateSearchLabel() {
    auto* edit = As<CXEdit>(m_edSearchLayer);
    auto* label = As<CXStatic>(m_stSearchLayer);
    if (!edit || !label || edit->HasFocus()) {
        return;
    }
    const std::wstring text = edit->GetText();
    const COLORREF color = text.empty() ? m_placeholderColor : edit->NormalColor;
    label->SetText(text.empty() ? std::wstring(L"搜索图层") : text);
    // All four colours are set alike so that the text keeps its colour in each state of the label.
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
    label->SetVisible(true);
    edit->SetVisible(false);
}

// Shows either the list or the "nothing found" panel. The visibility tests leave things as they
// are when the right one is already showing.
void CLayerMgeWnd::SetSearchFound(bool found) {
    if (!m_dpListRegion || !m_dpSearchEmpty) {
        return;
    }
    if (found && !m_dpListRegion->OwnVisible()) {
        m_dpSearchEmpty->SetVisible(false);
        m_dpListRegion->SetVisible(true);
    } else if (!found && !m_dpSearchEmpty->OwnVisible()) {
        m_dpListRegion->SetVisible(false);
        m_dpSearchEmpty->SetVisible(true);
    }
}

// The text is stored first, because the edit's change handler compares the next text with it. An
// empty text is no search and brings the full list back.
void CLayerMgeWnd::SearchLayers(const std::wstring& text) {
    m_searchText = text;
    if (text.empty()) {
        ResetLayerList();
        SetSearchFound(true);
        return;
    }
    // The selection is an index into the shown rows, so it means another layer once the list is
    // filtered and has to be dropped.
    m_selected = -1;
    EnableRowButtons(false, false, false);
    m_list->Clear();
    std::vector<std::shared_ptr<TCadLayerCacheData>> records;
    if (m_layerCache) {
        m_layerCache->GetLayerList(records);
    }
    const CLayerList::Records kept = FilterLayers(records, text);
    m_list->SetLayers(kept, -1);
    if (m_sfList) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
    SetSearchFound(!kept.empty());
}

// Reads the layers from the cache again and drops search text and selection. It does not touch the
// "nothing found" panel; callers that end a search use SetSearchFound as well.
void CLayerMgeWnd::ResetLayerList() {
    m_searchText.clear();
    m_list->Clear();
    m_selected = -1;
    EnableRowButtons(false, false, false);
    std::vector<std::shared_ptr<TCadLayerCacheData>> records;
    if (m_layerCache) {
        m_layerCache->GetLayerList(records);
    }
    m_list->SetLayers(records, -1);
    if (m_sfList) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
}

// Called by rows through the layout's callback, and directly by NewLayer. A menu request relies on
// the select event the row sends just before it.
void CLayerMgeWnd::OnItemEvent(int index, LayerListItemEventType type) {
    if (type == LayerItemContextMenu) {
        ShowContextMenu(CursorScreenPos());
        return;
    }
    if (type != LayerItemSelect) {
        return;
    }
    m_selected = index;
    m_list->Select(index);
    std::shared_ptr<TCadLayerCacheData> record = m_list->GetLayerData(index);
    if (!record || !m_layerCache) {
        return;
    }
    // The current layer can be neither made current again nor deleted; a predefined one can be
    // made current but not deleted. Turning off the others is open for each row.
    if (record->id == CurrentLayerOf(*m_layerCache)) {
        EnableRowButtons(false, false, true);
    } else if (IsPredefinedLayer(*m_layerCache, record->id)) {
        EnableRowButtons(true, false, true);
    } else {
        EnableRowButtons(true, true, true);
    }
}

// Shows nothing without a selected row. The menu is created once and kept, and its observer is
// removed in the destructor.
void CLayerMgeWnd::ShowContextMenu(POINT screenPoint) {
    std::shared_ptr<TCadLayerCacheData> record = m_list ? m_list->GetLayerData(m_selected) : nullptr;
    if (!record || !m_layerCache) {
        return;
    }
    if (!m_menu) {
        m_menu = new CXMenuEx();
        CreateSkinMenu(m_menu, 1);
        m_menu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    // Filled anew each time, because which items are disabled depends on the row and on the
    // current layer.
    m_menu->RemoveAllItems();
    const bool current = record->id == CurrentLayerOf(*m_layerCache);
    const bool predefined = IsPredefinedLayer(*m_layerCache, record->id);
    struct TItem {
        int command;
        const wchar_t* text;
        bool disabled;
    };
    const TItem items[] = {
        {kLayerMenuNew, L"新建图层", false},
        {kLayerMenuSetCurrent, L"设为当前", current},
        {kLayerMenuDelete, L"删除图层", current || predefined},
        {kLayerMenuHideOthers, L"关闭其他", false},
        {kLayerMenuShowAll, L"全部打开", false},
        {kLayerMenuFreezeAll, L"全部冻结", false},
        {kLayerMenuThawAll, L"全部解冻", false},
        {kLayerMenuLockAll, L"全部锁定", false},
        {kLayerMenuUnlockAll, L"全部解锁", false},
    };
    for (const TItem& item : items) {
        const bool first = item.command == kLayerMenuNew;
        CXMenuItem2* added = AddSkinMenuItem(m_menu.p, first ? RECT{4, 6, 4, 0} : RECT{4, 0, 4, 0}, item.text,
                                             item.command, L"", 0, first ? L"          " : L"    ");
        if (added && item.disabled) {
            added->SetEnable(false);
        }
    }
    SIZE size{};
    m_menu->GetPopupSize(&size);
    // Clears the choice left from the previous time the menu was open.
    m_menu->ChosenItem = nullptr;
    RECT popup{screenPoint.x, screenPoint.y, screenPoint.x + size.cx, screenPoint.y + size.cy};
    m_menu->PopupAtPoint(m_hWnd, &popup, false);
}

// Turns a menu command into an action to be run later. The actions read m_selected when they run,
// not when the item was chosen, and an unknown command posts nothing.
void CLayerMgeWnd::OnMenuCommand(int command) {
    using Action = void (*)(CLayerMgeWnd*);
    Action action = nullptr;
    switch (command) {
        case kLayerMenuNew:
            action = [](CLayerMgeWnd* w) { w->NewLayer(); };
            break;
        case kLayerMenuSetCurrent:
            action = [](CLayerMgeWnd* w) { w->SetCurLayer(w->m_selected); };
            break;
        case kLayerMenuDelete:
            action = [](CLayerMgeWnd* w) { w->DeleteLayer(w->m_selected); };
            break;
        case kLayerMenuHideOthers:
            action = [](CLayerMgeWnd* w) { w->HideOtherLayers(w->m_selected); };
            break;
        case kLayerMenuShowAll:
            action = [](CLayerMgeWnd* w) { w->ShowAllLayers(); };
            break;
        case kLayerMenuFreezeAll:
            action = [](CLayerMgeWnd* w) { w->FreezeAllLayers(); };
            break;
        case kLayerMenuThawAll:
            action = [](CLayerMgeWnd* w) { w->ThawAllLayers(); };
            break;
        case kLayerMenuLockAll:
            action = [](CLayerMgeWnd* w) { w->LockAllLayers(); };
            break;
        case kLayerMenuUnlockAll:
            action = [](CLayerMgeWnd* w) { w->UnlockAllLayers(); };
            break;
        default:
            return;
    }
    // Run once the menu's own handling is over, and only while this window is still the live one; the
    // reference keeps that comparison safe after the window was replaced.
    XPtr<CLayerMgeWnd> self(this);
    PostUITask([self, action] {
        if (CLayerMgeWnd::Current() == self.p) {
            action(self.p);
        }
    });
}

// Creates the layer, adds its row, scrolls to it, selects it and opens its name for editing.
void CLayerMgeWnd::NewLayer() {
    if (Current() != this || !m_layerCache) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    std::vector<std::shared_ptr<TCadLayerCacheData>> records;
    m_layerCache->GetLayerList(records);
    const std::wstring name = FirstFreeLayerName(records);
    OdDbObjectId id;
    // The new layer's event is muted here, because the row is appended below and a rebuild would
    // undo the selection. The id is passed out through the captured variable, so the returned 1
    // has no meaning.
    OwnEdit([&] {
        id = m_layerCache->NewLayer(name);
        return 1;
    });
    if (id.isNull()) {
        Notice(L"新建失败", L"新建图层失败");
        return;
    }
    // The usage data was made without this layer, so the next delete has to generate it again.
    m_usageReady = 0;
    std::shared_ptr<TCadLayerCacheData> record = m_layerCache->GetLayerData(id);
    if (!record) {
        return;
    }
    // Appended to whatever is shown, without testing the name against a running search, so the new
    // row is there to be renamed.
    m_list->AppendLayer(record);
    if (m_sfList) {
        m_sfList->Relayout();
        // Asks for the largest position to reach the end. The layout before it is needed so that
        // the scroll range already includes the new row.
        m_sfList->SetVScrollPos(INT_MAX);
        m_sfList->Invalidate();
    }
    const int last = m_list->Count() - 1;
    OnItemEvent(last, LayerItemSelect);
    m_list->BeginRename(last);
}

// An index of -1, for no selection, is turned away here. A built row does the work itself because
// it must also update its marker; otherwise the shared function is called with the list's flag.
// The window's handler is not muted, so the current layer's name at the top follows through the
// cache event.
void CLayerMgeWnd::SetCurLayer(int index) {
    if (Current() != this || !m_list || index < 0 || index >= m_list->Count()) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    if (CLayerListItem* row = m_list->BuiltRow(index)) {
        row->MakeCurrent();
        return;
    }
    MakeLayerCurrent(m_hWnd, m_list->GetLayerData(index), m_list->Param(), m_list->FollowCache);
}

// The refusals run from cheap to costly: current layer, predefined, from an external reference,
// and only then whether anything uses the layer.
void CLayerMgeWnd::DeleteLayer(int index) {
    if (Current() != this || !m_list || !m_layerCache || index < 0 || index >= m_list->Count()) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    std::shared_ptr<TCadLayerCacheData> record = m_list->GetLayerData(index);
    if (!record) {
        return;
    }
    if (record->id == CurrentLayerOf(*m_layerCache)) {
        Notice(L"删除失败", L"不能删除当前图层！");
        return;
    }
    if (IsPredefinedLayer(*m_layerCache, record->id)) {
        Notice(L"删除失败", L"不能删除“0”和“Defpoints”预定义图层！");
        return;
    }
    if (record->isXrefDependent) {
        Notice(L"删除失败", L"不能删除依赖外部参照的图层！");
        return;
    }
    // Generated at the first delete that gets this far and reused by later ones until NewLayer
    // marks it as out of date.
    if (!m_usageReady) {
        m_layerCache->GenerateLayerUsageData();
        m_usageReady = 1;
    }
    if (m_layerCache->IsLayerInUse(record->id)) {
        Notice(L"删除失败", Format(L"图层“%s”包含有图型，不允许删除！", record->name));
        return;
    }
    // Copied before the deletion, since the id is needed afterwards to find the row.
    const OdDbObjectId id = record->id;
    if (!OwnEdit([&] { return m_layerCache->DeleteLayer(id); })) {
        Notice(L"删除失败", Format(L"删除图层“%s”失败！", record->name));
        return;
    }
    m_list->RemoveLayer(id);
    if (m_sfList) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
    // The rows behind the deleted one move up, so the old index would now point at the next layer.
    // The selection is cleared in the window, the list and the buttons alike.
    m_selected = -1;
    m_list->Select(-1);
    EnableRowButtons(false, false, false);
}

// Only the window is muted during the call; the rows take their new on/off state from the cache
// events.
void CLayerMgeWnd::HideOtherLayers(int index) {
    if (Current() != this || !m_list || !m_layerCache || index < 0 || index >= m_list->Count()) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    std::shared_ptr<TCadLayerCacheData> record = m_list->GetLayerData(index);
    if (record && !OwnEdit([&] { return m_layerCache->TurnOffOtherLayer(record->id); })) {
        Notice(L"关闭图层失败", L"关闭除选中图层外的其它图层失败！");
    }
}

// Common frame of the commands for all layers. The call runs only after the cache has been
// checked, so the lambdas passed in can use m_layerCache without a test.
void CLayerMgeWnd::RunAllLayerCommand(const std::function<int()>& call, const wchar_t* title,
                                      const wchar_t* text) {
    if (Current() != this || !m_layerCache) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    if (!OwnEdit(call)) {
        Notice(title, text);
    }
}

void CLayerMgeWnd::ShowAllLayers() {
    RunAllLayerCommand([this] { return m_layerCache->SetAllLayersOn(); }, L"打开失败", L"打开所有图层失败！");
}

// The argument is the state wanted: 1 freezes and 0 thaws. The lock pair below works the same way.
void CLayerMgeWnd::FreezeAllLayers() {
    RunAllLayerCommand([this] { return m_layerCache->SetAllLayersFrozen(1); }, L"冻结失败",
                       L"冻结所有图层失败！");
}

void CLayerMgeWnd::ThawAllLayers() {
    RunAllLayerCommand([this] { return m_layerCache->SetAllLayersFrozen(0); }, L"解冻失败",
                       L"解冻所有图层失败！");
}

void CLayerMgeWnd::LockAllLayers() {
    RunAllLayerCommand([this] { return m_layerCache->SetAllLayersLocked(1); }, L"锁定失败",
                       L"锁定所有图层失败！");
}

void CLayerMgeWnd::UnlockAllLayers() {
    RunAllLayerCommand([this] { return m_layerCache->SetAllLayersLocked(0); }, L"解锁失败",
                       L"解锁所有图层失败！");
}

// Handles only what concerns the whole window; changes to a single layer are left to its row. On
// an added or deleted layer a running search is repeated, so the list stays filtered.
void CLayerMgeWnd::OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId&, std::size_t) {
    if (!m_followCache) {
        return;
    }
    if (event == kLayerCurrent) {
        UpdateCurLayerName();
    } else if (event == kLayerDeleted || event == kLayerAdded) {
        auto* edit = As<CXEdit>(m_edSearchLayer);
        const std::wstring text = edit ? edit->GetText() : std::wstring();
        if (!text.empty()) {
            SearchLayers(text);
        } else {
            ResetLayerList();
        }
    }
}

// Moves the window by the distance the main window moved since the stored corner and keeps its
// size. From corner (100, 100) to (130, 90), a place of (400, 300) becomes (430, 290). While the
// window is minimised nothing is stored, so the next call makes up the whole distance.
void CLayerMgeWnd::OnFollowMainFrame(RECT mainRect) {
    std::shared_ptr<POINT>& place = LayerWindowPlace();
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd) || !place) {
        return;
    }
    POINT& corner = OwnerCorner();
    const POINT target{place->x + mainRect.left - corner.x, place->y + mainRect.top - corner.y};
    corner = POINT{mainRect.left, mainRect.top};
    *place = target;
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, target.x, target.y, own.right - own.left, own.bottom - own.top, TRUE);
}

// Some commands show message boxes or rebuild the list, during which the window could be closed;
// the reference keeps the object until the handler returns.
UINT CLayerMgeWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    TKeepAlive<CXElement> keep(this);
    auto* edit = As<CXEdit>(m_edSearchLayer);
    if (id == kButtonClick) {
        if (Is(sender, m_btnClose.p)) {
            // Hidden at once; the window goes once the click's handling is over.
            ::ShowWindow(m_hWnd, SW_HIDE);
            PostUITask([] { CLayerMgeWnd::Close(); });
        } else if (Is(sender, m_btnCancelSearch.p)) {
            if (m_stSearchLayer) {
                m_stSearchLayer->SetVisible(false);
            }
            m_btnCancelSearch->SetVisible(false);
            if (edit) {
                edit->SetVisible(false);
                // The focus must go before UpdateSearchLabel, which does nothing while the edit
                // has it.
                edit->SetFocus(false);
                edit->SetText(L"");
            }
            UpdateSearchLabel();
            // Done directly, so the full list returns whether or not clearing the text raised a
            // change event.
            ResetLayerList();
            SetSearchFound(true);
        } else if (Is(sender, m_btnNewLayer.p)) {
            NewLayer();
        } else if (Is(sender, m_btnSetCurLayer.p)) {
            SetCurLayer(m_selected);
        } else if (Is(sender, m_btnDelLayer.p)) {
            DeleteLayer(m_selected);
        } else if (Is(sender, m_btnHideOtherLayer.p)) {
            HideOtherLayers(m_selected);
        } else if (Is(sender, m_btnShowAllLayer.p)) {
            ShowAllLayers();
        }
        return 0;
    }
    if (id == kFrameEventLButtonDown && Is(sender, m_dpSearchLayer.p)) {
        // The search area shows a label until it is pressed. The press then swaps in the edit and
        // is passed on to its child window, with the point converted to that window's coordinates.
        if (m_stSearchLayer && edit) {
            m_stSearchLayer->SetVisible(false);
            edit->SetVisible(true);
            edit->SetFocus(true);
            if (HWND hwnd = edit->GetChildHwnd()) {
                POINT p = CursorScreenPos();
                ::ScreenToClient(hwnd, &p);
                // With its release: the user's own release may come before the posted press, and a
                // press without one would leave the edit holding the mouse.
                ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            }
        }
        return 0;
    }
    if (edit && Is(sender, m_edSearchLayer.p)) {
        if (id == kEditEventChange) {
            const std::wstring text = edit->GetText();
            // A change of case only finds the same layers: no new search.
            if (LayerSearchKey(text) != LayerSearchKey(m_searchText)) {
                if (m_btnCancelSearch) {
                    // The cancel button is there only while there is text to clear. SearchLayers
                    // then stores the text for the next comparison.
                    m_btnCancelSearch->SetVisible(!text.empty());
                }
                SearchLayers(text);
            }
        } else if (id == kEditEventKillFocus) {
            UpdateSearchLabel();
        }
        return 0;
    }
    // The list is laid out again for the new scroll position.
    if (id == kScrollFrameVScrolled && Is(sender, m_sfList.p) && m_list) {
        m_list->Relayout();
        m_list->Invalidate();
    }
    return 0;
}

// The command number given to each item in ShowContextMenu comes back here as the item's data.
UINT CLayerMgeWnd::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kMenuItemChosen && m_menu && sender == static_cast<CXElement*>(m_menu.p)) {
        if (CXMenuItem2* item = m_menu->GetChosenItem()) {
            OnMenuCommand(item->GetData());
        }
    }
    return 0;
}

// The size is saved at once, so the next window opens with it.
void CLayerMgeWnd::OnUserSized(int width, int height) {
    ResizeLayout(width, height);
    SaveSize(width, height);
}

// Gives access to the pointer shared by all windows of this kind: a change made through it also
// decides where the next window opens.
std::shared_ptr<POINT>& CLayerMgeWnd::RememberedPlace() const {
    return LayerWindowPlace();
}

// --- the view's window host for the layer manager ---

namespace {

// The view holds the window's root frame as its handle of the open layer manager.
class CLayerMgeWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    // Answers for the layer manager only and passes every other kind to the next host in the
    // chain, as the other methods do. The returned frame belongs to the window.
    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind != ECadSideWindow::LayerManager) {
            return m_next->CurrentInstance(kind);
        }
        return CLayerMgeWnd::Current() ? CLayerMgeWnd::Current()->GetRootFrame() : nullptr;
    }
    // An open layer manager is closed and replaced, not reused; ShowAgain is the way to bring back
    // the existing one.
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::LayerManager) {
            return m_next->Open(kind, args);
        }
        CLayerMgeWnd* window = CLayerMgeWnd::Show(args.host, args.view, args.device);
        return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
    }
    // Moves the window to the remembered place, keeping its size, before it becomes visible.
    // Without an open window nothing happens.
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::LayerManager) {
            m_next->ShowAgain(kind, host);
            return;
        }
        CLayerMgeWnd* window = CLayerMgeWnd::Current();
        if (!window || !window->m_hWnd) {
            return;
        }
        POINT place{};
        if (CLayerMgeWnd::RememberedPosition(place)) {
            RECT own{};
            ::GetWindowRect(window->m_hWnd, &own);
            ::MoveWindow(window->m_hWnd, place.x, place.y, own.right - own.left, own.bottom - own.top, TRUE);
        }
        ::ShowWindow(window->m_hWnd, SW_SHOW);
        ::SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::LayerManager) {
            CLayerMgeWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
};

}  // namespace

// Registers the factories under class names and puts the layer manager's host in front of the
// current one.
void InstallLayerMgeWndHost() {
    RegisterElementClass("CLayerMgeWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CLayerMgeWnd()); });
    RegisterElementClass("CLayerListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CLayerListItem()); });
    RegisterElementClass("CConfirmCloseCurLayerBox", []() -> CXElement* {
        return static_cast<CXElement*>(new CConfirmCloseCurLayerBox());
    });
    // Built once, at the first call, around the host in use at that moment. A second call does not
    // rebuild it, so the host cannot become its own successor in the chain.
    static CLayerMgeWndHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
