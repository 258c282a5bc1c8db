#include "ui/controls/XMenuEx.h"

#include <algorithm>

#include "platform/core/Rect.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/windows/HostedTree.h"

namespace {

constexpr UINT kTextFormat = 0x8824;      // single line, vertically centred, no prefix, end ellipsis
constexpr UINT kShortcutFormat = 0x8826;  // the same, right-aligned

bool WindowShown(HWND hwnd) {
    return hwnd && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
}

XPtr<CXStatic> MakeLabel(EDockType dockType, UINT format) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetHitTestTransparent();
    label->SetDockType(dockType);
    label->SetAutoWidth(true);
    if (label->TextDraw) {
        label->TextDraw->Format = format;
    }
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

CXMenuItem2::CXMenuItem2() : CXMenuBase(kMenuKindItem) {
    SetDockType(kDockTop);
}

CXMenuItem2::~CXMenuItem2() {
    if (SubMenu) {
        // Unlinked as they go: an item kept elsewhere must not point at the sub-menu later.
        SubMenu->RemoveAllItems();
        if (SubMenu->ParentMenu == OwnerMenu) {
            SubMenu->ParentMenu = nullptr;
        }
        SubMenu = nullptr;
    }
    if (OwnerMenu && OwnerMenu->HotItem == this) {
        OwnerMenu->HotItem = nullptr;
    }
}

HRESULT CXMenuItem2::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXMenuItem2, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

const std::wstring& CXMenuItem2::GetText() const {
    static const std::wstring kEmpty;
    return TextLabel ? TextLabel->GetText() : kEmpty;
}

void CXMenuItem2::SetTextColor(COLORREF color) {
    if (TextLabel) {
        TextLabel->SetColor(color);
    }
    if (ShortcutLabel) {
        ShortcutLabel->SetColor(color);
    }
}

LRESULT CXMenuItem2::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    if (target != this) {
        return CXMenuBase::HandleMessage(target, msg, wParam, lParam, handled);
    }
    TKeepAlive<CXFrame> keep(this);
    switch (msg) {
        case XM_CLICK:
            // Handled here, so the frame's own click work (focus, 601) does not run.
            *handled = TRUE;
            OnClick();
            return 0;
        case XM_MOUSEENTER:
            // Runs once per enter: the frame's handling is not asked again, as it would call this
            // same slot a second time (two 1602 events and a second popup of the sub-menu).
            *handled = TRUE;
            return OnMouseEnter(msg, wParam, lParam, handled);
        case XM_MOUSELEAVE:
            *handled = TRUE;
            return OnMouseLeave(msg, wParam, lParam, handled);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            *handled = FALSE;
            return CXMenuBase::HandleMessage(target, msg, wParam, lParam, handled);
        default:
            return CXMenuBase::HandleMessage(target, msg, wParam, lParam, handled);
    }
}

LRESULT CXMenuItem2::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL* handled) {
    SetBackground(HoverBkg.p);
    if (CXMenuEx* owner = OwnerMenu) {
        if (owner->HotItem && owner->HotItem != this) {
            XPtr<CXMenuItem2> previous(owner->HotItem);
            previous->SetFocus(false);
            owner->HotItem = this;
            if (owner->m_hWnd && ::IsWindow(owner->m_hWnd)) {
                ::SetFocus(owner->m_hWnd);
            }
        } else {
            owner->HotItem = this;
        }
    } else {
        FireEvent(kMenuItemEnter, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
    }
    if (XPtr<CXMenuEx> sub = SubMenu) {
        const RECT host = GetHostRect();
        POINT p{host.left, host.top};
        HWND menuWindow = GetHwnd();
        if (menuWindow) {
            ::ClientToScreen(menuWindow, &p);
        }
        const int gap = SubMenuOffset == kSubMenuOffsetAuto ? GetMargin().right + 3 : SubMenuOffset;
        const int x = p.x + GetWidth() + gap;
        SIZE size{};
        sub->GetPopupSize(&size);
        const int w = sub->SubMenuWidth != -1 ? sub->SubMenuWidth : size.cx;
        sub->HotItem = nullptr;
        HWND owner = menuWindow ? ::GetWindow(menuWindow, GW_OWNER) : nullptr;
        sub->PopupAt(owner ? owner : menuWindow, RECT{x, p.y, x + w, p.y + size.cy}, false);
    }
    if (handled) {
        *handled = FALSE;
    }
    return 0;
}

LRESULT CXMenuItem2::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL* handled) {
    bool keepLit = false;
    if (SubMenu && WindowShown(SubMenu->m_hWnd)) {
        // Moving into the open sub-menu keeps the item lit.
        POINT cursor{};
        RECT subRect{};
        ::GetCursorPos(&cursor);
        ::GetWindowRect(SubMenu->m_hWnd, &subRect);
        keepLit = PtInRect(&subRect, cursor) != FALSE;
    }
    if (!keepLit) {
        SetBackground(NormalBkg.p);
    }
    FireEvent(kMenuItemLeave, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
    if (handled) {
        *handled = FALSE;
    }
    return 0;
}

LRESULT CXMenuItem2::SetFocus(bool focus) {
    SetBackground(focus ? HoverBkg.p : NormalBkg.p);
    if (!focus && SubMenu) {
        SubMenu->Close();
    }
    return CXMenuBase::SetFocus(focus);
}

HRESULT CXMenuItem2::OnClick() {
    if (SubMenu) {
        return 0;
    }
    if (!OwnerMenu) {
        FireEvent(kMenuItemClick, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(this)));
        return 0;
    }
    XPtr<CXMenuItem2> keep(this);
    OwnerMenu->ChooseItem(this);
    return 0;
}

CXMenuItem2* CreateMenuItem(const wchar_t* text, const wchar_t* shortcut, const wchar_t* icon,
                            bool withoutIcons) {
    if (!text) {
        return nullptr;
    }
    auto* item = new CXMenuItem2();
    TDpiScale* scale = GetDpiScale();
    if (!withoutIcons) {
        item->IconPanel = new CXDockPanel();
        item->IconPanel->SetDockType(kDockLeft);
        item->IconPanel->SetHitTestTransparent();
        item->IconPanel->SetWidth(36, true);
        item->AddChild(static_cast<CXFrame*>(item->IconPanel.p));
        if (icon && *icon) {
            item->IconImage = new CSDImage();
            // Loaded before it is made centred: only a natural-size image takes the file made for the
            // UI scale, and an icon drawn from the 100 % file would be small at 150 and 200 %.
            item->IconImage->LoadFile(icon, false, true, true);
            item->IconImage->SetDrawType(kDrawCenter);
            item->IconPanel->SetBackground(item->IconImage.p);
        }
    }
    item->ArrowPanel = new CXDockPanel();
    item->ArrowPanel->SetDockType(kDockRight);
    item->ArrowPanel->SetHitTestTransparent();
    item->ArrowPanel->SetWidth(10, true);
    item->AddChild(static_cast<CXFrame*>(item->ArrowPanel.p));

    item->TextLabel = MakeLabel(kDockLeft, kTextFormat);
    item->TextPanel = new CXDockPanel();
    item->TextPanel->SetDockType(kDockFill);
    item->TextPanel->SetHitTestTransparent();
    item->AddChild(static_cast<CXFrame*>(item->TextPanel.p));
    item->TextPanel->AddChild(static_cast<CXFrame*>(item->TextLabel.p));
    item->TextLabel->SetText(text);
    const SIZE desired = item->TextLabel->GetDesiredSize();
    item->TextLabel->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);

    if (shortcut && *shortcut) {
        item->ShortcutLabel = MakeLabel(kDockRight, kShortcutFormat);
        item->ShortcutLabel->SetMargin(RECT{scale->ScaleValue(10), 0, 0, 0}, false);
        item->TextPanel->AddChild(static_cast<CXFrame*>(item->ShortcutLabel.p));
        item->ShortcutLabel->SetText(shortcut);
        const SIZE s = item->ShortcutLabel->GetDesiredSize();
        item->ShortcutLabel->SetRect(RECT{0, 0, s.cx, s.cy}, false);
    }
    return item;
}

void AttachSubMenu(CXMenuEx* parent, CXMenuItem2* item, CXMenuEx* subMenu) {
    if (!item || !subMenu) {
        return;
    }
    item->SubMenu = subMenu;
    if (!item->ArrowPanel && !item->ArrowImage) {
        item->ArrowPanel = new CXDockPanel();
        item->ArrowPanel->SetDockType(kDockRight);
        item->ArrowPanel->SetHitTestTransparent();
        item->ArrowPanel->SetWidth(10, true);
        // Docked before the text panel, which fills what the side columns leave.
        int at = item->GetChildCount();
        for (int i = 0; i < item->GetChildCount(); ++i) {
            if (item->GetChild(i) == item->TextPanel.p) {
                at = i;
                break;
            }
        }
        item->InsertChild(item->ArrowPanel.p, at);
    }
    if (item->ArrowPanel && item->ArrowImage) {
        item->ArrowPanel->SetBackground(item->ArrowImage.p);
    }
    subMenu->ParentMenu = parent;
}

// ---------------------------------------------------------------------------------------------
// Menu

CXMenuEx::CXMenuEx()
    : ItemHeight(GetDpiScale()->ScaleValue(30)),
      RootPanel(new CXDockPanel()),
      ItemsPanel(new CXDockPanel()),
      m_closeTimer(this) {
    ItemsPanel->SetDockType(kDockFill);
    ItemsPanel->SetMargin(RECT{0, 0, 0, 0}, false);
    RootPanel->AddChild(static_cast<CXFrame*>(ItemsPanel.p));
    SetRootFrame(RootPanel.p);
}

CXMenuEx::~CXMenuEx() {
    m_closeTimer.KillAllTimers();
    HotItem = nullptr;
    // The window's routing holds items too; they go while the menu is whole.
    m_router.Forget();
    UnlinkItems();
    ChosenItem = nullptr;
    ItemsPanel = nullptr;
    RootPanel = nullptr;
    ItemHoverBkg = nullptr;
    MenuBkg = nullptr;
    ArrowImage = nullptr;
    MenuShadowImage = nullptr;
    ParentMenu = nullptr;
}

HRESULT CXMenuEx::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXMenuEx, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

HRESULT CXMenuEx::Close() {
    TKeepAlive<CXElement> keep(this);
    // A sub-menu left open would stay on screen with nothing above it: the deepest go first.
    if (ItemsPanel) {
        for (int i = 0, n = ItemsPanel->GetChildCount(); i < n; ++i) {
            if (auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i))) {
                if (item->SubMenu && WindowShown(item->SubMenu->m_hWnd)) {
                    item->SubMenu->Close();
                }
            }
        }
    }
    CXFloatWnd::Close();
    return S_OK;
}

int CXMenuEx::CalcItemWidth() {
    int maxText = 0;
    int maxShortcut = 0;
    for (int i = 0, n = ItemsPanel->GetChildCount(); i < n; ++i) {
        auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i));
        if (!item) {
            continue;
        }
        const int t = item->TextLabel ? static_cast<int>(item->TextLabel->GetDesiredSize().cx) : 0;
        const int s = item->ShortcutLabel ? static_cast<int>(item->ShortcutLabel->GetDesiredSize().cx) : 0;
        maxText = std::max(maxText, t);
        maxShortcut = std::max(maxShortcut, s);
    }
    int content = 0;
    if (maxText != 0 || maxShortcut != 0) {
        content = maxShortcut + maxText + m_scale->ScaleValue(10);
        if (!WithoutIcons) {
            content += m_scale->ScaleValue(46);
        }
    }
    const RECT m = ItemsPanel->GetMargin();
    return m.left + m.right + content;
}

void CXMenuEx::GetPopupSize(SIZE* size) {
    if (!size) {
        return;
    }
    int height = 0;
    for (int i = 0, n = ItemsPanel->GetChildCount(); i < n; ++i) {
        CXFrame* child = ItemsPanel->GetChild(i);
        if (!child || !child->OwnVisible()) {
            continue;
        }
        const RECT m = child->GetMargin();
        height += child->GetDesiredSize().cy + m.top + m.bottom;
    }
    const RECT m = ItemsPanel->GetMargin();
    height += m_scale->ScaleValue(5) + m.top + m.bottom;
    *size = SIZE{CalcItemWidth(), height};
}

CXMenuItem2* CXMenuEx::AppendItem(const std::wstring& text, int command, const std::wstring& shortcut,
                                  const std::wstring& icon) {
    XPtr<CXMenuItem2> item(
        CreateMenuItem(text.c_str(), shortcut.c_str(), icon.c_str(), WithoutIcons != FALSE));
    if (!item) {
        return nullptr;
    }
    item->SetData(command);
    item->SetEnable(true);
    item->OwnerMenu = this;
    item->SetHeight(ItemHeight, false);
    item->HoverBkg = ItemHoverBkg;
    item->ArrowImage = ArrowImage;
    item->SetTextColor(ItemTextColor);
    ItemsPanel->AddChild(static_cast<CXFrame*>(item.p));
    return item.p;
}

int CXMenuEx::AddSeparator(CXDraw* line, RECT margin) {
    XPtr<CXMenuBase> separator(new CXMenuBase(kMenuKindSeparator));
    separator->SetParent(ItemsPanel.p);
    separator->SetDockType(kDockTop);
    separator->SetHeight(1, true);
    separator->SetMargin(margin, true);
    separator->SetBackground(line);
    return 1;
}

void CXMenuEx::UnlinkItems() {
    if (!ItemsPanel) {
        return;
    }
    for (int i = 0, n = ItemsPanel->GetChildCount(); i < n; ++i) {
        if (auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i))) {
            if (item->OwnerMenu == this) {
                item->OwnerMenu = nullptr;
            }
            if (item->SubMenu && item->SubMenu->ParentMenu == this) {
                item->SubMenu->ParentMenu = nullptr;
            }
        }
    }
}

void CXMenuEx::RemoveAllItems() {
    HotItem = nullptr;
    if (!ItemsPanel) {
        return;
    }
    UnlinkItems();
    ItemsPanel->RemoveAllChildren();
}

HRESULT CXMenuEx::ChooseItem(CXMenuItem2* item) {
    TKeepAlive<CXElement> keepMenu(this);
    XPtr<CXMenuItem2> keepItem(item);
    if (ClosePending) {
        ClosePending = FALSE;
        m_closeTimer.KillAllTimers();
    }
    Close();
    if (CXMenuEx* parent = ParentMenu) {
        return parent->ChooseItem(item);
    }
    ChosenItem = item;
    FireEvent(kMenuItemChosen, reinterpret_cast<INT_PTR>(static_cast<CXElement*>(item)));
    return 0;
}

bool CXMenuEx::ContainsPoint(POINT pt) {
    RECT window{};
    if (m_hWnd && ::GetWindowRect(m_hWnd, &window) && PtInRect(&window, pt)) {
        return true;
    }
    if (!ItemsPanel) {
        return false;
    }
    for (int i = 0, n = ItemsPanel->GetChildCount(); i < n; ++i) {
        auto* entry = dynamic_cast<CXMenuBase*>(ItemsPanel->GetChild(i));
        if (!entry || entry->Kind != kMenuKindItem) {
            continue;
        }
        auto* item = dynamic_cast<CXMenuItem2*>(entry);
        if (item && item->SubMenu && WindowShown(item->SubMenu->m_hWnd) && item->SubMenu->ContainsPoint(pt)) {
            return true;
        }
    }
    return false;
}

bool CXMenuEx::OwnsSubMenuWindow(HWND hwnd) {
    for (int i = 0, n = hwnd && ItemsPanel ? ItemsPanel->GetChildCount() : 0; i < n; ++i) {
        auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i));
        if (item && item->SubMenu &&
            (item->SubMenu->m_hWnd == hwnd || item->SubMenu->OwnsSubMenuWindow(hwnd))) {
            return true;
        }
    }
    return false;
}

std::vector<CXMenuItem2*> CXMenuEx::LightableItems() {
    std::vector<CXMenuItem2*> items;
    for (int i = 0, n = ItemsPanel ? ItemsPanel->GetChildCount() : 0; i < n; ++i) {
        auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i));
        if (item && item->Kind == kMenuKindItem && item->OwnVisible() && item->IsEnabled()) {
            items.push_back(item);
        }
    }
    return items;
}

void CXMenuEx::LightItem(CXMenuItem2* item) {
    if (!item || item == HotItem) {
        return;
    }
    if (XPtr<CXMenuItem2> previous = HotItem) {
        previous->SetFocus(false);  // unlit, and its sub-menu closed
    }
    HotItem = item;
    item->SetBackground(item->HoverBkg.p);
}

void CXMenuEx::OpenSubMenuOfHotItem() {
    XPtr<CXMenuItem2> item = HotItem;
    if (!item || !item->SubMenu) {
        return;
    }
    // As the mouse opens it, then with its first item lit.
    item->OnMouseEnter(XM_MOUSEENTER, 0, 0, nullptr);
    XPtr<CXMenuEx> sub = item->SubMenu;
    const auto items = sub->LightableItems();
    if (!items.empty()) {
        sub->LightItem(items.front());
    }
}

namespace {

// The key of an item's text: a letter or digit in brackets at its end ("打开(O)"), else its first
// character; ASCII letters in upper case.
wchar_t KeyOfText(const std::wstring& text) {
    wchar_t key = 0;
    if (text.size() >= 3 && text.back() == L')' && text[text.size() - 3] == L'(') {
        key = text[text.size() - 2];
    } else if (!text.empty()) {
        key = text.front();
    }
    return key >= L'a' && key <= L'z' ? static_cast<wchar_t>(key - 32) : key;
}

}  // namespace

bool CXMenuEx::HandleKey(const MSG& msg) {
    TKeepAlive<CXElement> keep(this);
    const auto items = LightableItems();
    if (msg.message == WM_CHAR) {
        const wchar_t c = static_cast<wchar_t>(msg.wParam);
        const wchar_t key = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
        if (key < 0x20) {
            return false;
        }
        std::vector<CXMenuItem2*> matches;
        for (CXMenuItem2* item : items) {
            if (KeyOfText(item->GetText()) == key) {
                matches.push_back(item);
            }
        }
        if (matches.empty()) {
            return false;
        }
        auto next = std::find(matches.begin(), matches.end(), HotItem);
        next = next == matches.end() || next + 1 == matches.end() ? matches.begin() : next + 1;
        LightItem(*next);
        if (matches.size() == 1) {
            if (HotItem->SubMenu) {
                OpenSubMenuOfHotItem();
            } else {
                XPtr<CXMenuItem2>(HotItem)->OnClick();
            }
        }
        return true;
    }
    const auto at = std::find(items.begin(), items.end(), HotItem);
    switch (msg.wParam) {
        case VK_DOWN:
        case VK_UP: {
            if (items.empty()) {
                return true;
            }
            const bool down = msg.wParam == VK_DOWN;
            if (at == items.end()) {
                LightItem(down ? items.front() : items.back());
            } else {
                const auto index = static_cast<size_t>(at - items.begin());
                LightItem(items[(index + (down ? 1 : items.size() - 1)) % items.size()]);
            }
            return true;
        }
        case VK_RIGHT:
            OpenSubMenuOfHotItem();
            return true;
        case VK_LEFT:
            if (ParentMenu) {
                Close();
            }
            return true;
        case VK_ESCAPE:
            Close();
            return true;
        case VK_RETURN:
        case VK_SPACE:
            if (at != items.end()) {
                if ((*at)->SubMenu) {
                    OpenSubMenuOfHotItem();
                } else {
                    XPtr<CXMenuItem2>(*at)->OnClick();
                }
            }
            return true;
        default:
            return false;
    }
}

BOOL CXMenuEx::PreTranslateMessage(MSG* msg) {
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && WindowShown(m_hWnd)) {
        // Only the deepest open menu takes keys; the sub-menu below ours has had them first.
        for (int i = 0, n = ItemsPanel ? ItemsPanel->GetChildCount() : 0; i < n; ++i) {
            auto* item = dynamic_cast<CXMenuItem2*>(ItemsPanel->GetChild(i));
            if (item && item->SubMenu && WindowShown(item->SubMenu->m_hWnd)) {
                return FALSE;
            }
        }
        return HandleKey(*msg) ? TRUE : FALSE;
    }
    if (!msg || !IsMousePress(msg->message)) {
        return FALSE;
    }
    CXMenuEx* tested = this;
    if (ParentMenu && ParentMenu->ParentMenu) {
        tested = ParentMenu;
    }
    POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN) {
        // Client presses carry client coordinates.
        ::ClientToScreen(msg->hwnd, &pt);
    }
    if (!tested->ContainsPoint(pt) && !ClosePending) {
        ClosePending = TRUE;
        m_closeTimer.StartTimer(0, 0, &CXMenuEx::OnCloseTimer, false, nullptr);
    }
    return FALSE;
}

void CXMenuEx::OnCloseTimer(UINT, void*) {
    if (ClosePending) {
        ClosePending = FALSE;
        Close();
    }
}

HRESULT CXMenuEx::PopupMenuAt(HWND owner, POINT pt) {
    SIZE size{};
    GetPopupSize(&size);
    ChosenItem = nullptr;
    return PopupAt(owner, RECT{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy}, false);
}

BOOL CXMenuEx::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        // Stacked and placed by a window manager as a menu, not as a dialog of its owner.
        np::win::SetDesktopWindowType(hWnd, np::win::DesktopWindowType::PopupMenu);
        m_borderWidths = RECT{0, 0, 0, 0};
        RootPanel->SetBackground(MenuBkg.p);
        if (MenuShadowImage) {
            ShadowEnabled = TRUE;
            ShadowImage = MenuShadowImage;
        }
        RoundRegionEnabled = FALSE;
        ::SetWindowRgn(hWnd, nullptr, FALSE);
        result = 0;
    } else if (mapId == 0 && msg == WM_DESTROY) {
        result = 0;
    } else if (mapId == 0 && msg == WM_KILLFOCUS && OwnsSubMenuWindow(reinterpret_cast<HWND>(wParam))) {
        // A sub-menu opened from the keyboard takes the keyboard; the menu above it stays open.
        result = 0;
        return TRUE;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
