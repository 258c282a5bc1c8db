/*
 * Keeps a process-wide table of menus behind the Win32 menu calls and shows a menu as a stack of
 * popup windows driven by its own message loop. The exported functions take the table's lock, find
 * an item through Locate or by position, and read or change it in place. Track works differently:
 * it puts a Tracker on its stack, publishes it through the thread-local t_tracker, and runs until
 * a command is chosen or the menu is dismissed. Each open level works on a copy of its menu's
 * items, so the lock isn't held while messages go to the owner. Keys and mouse events change the
 * selection, open or close levels, or set done, and Track then cleans up and reports the result.
 */
#include "platform/win/Menu.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/DialogLook.h"
#include "platform/win/ModalHook.h"

namespace np::win {
namespace {

constexpr const wchar_t* kMenuClass = L"NpPopupMenu";
// Menu handles, far from every other kind of handle of ours.
constexpr ULONG_PTR kFirstMenuHandle = 0x500000;
constexpr DWORD kErrorInvalidMenuHandle = 1401;
constexpr DWORD kErrorMenuItemNotFound = 1456;
constexpr WPARAM kMsgfMenu = 2;

// One entry of a menu. A non-null sub makes it a sub-menu entry, and Locate then matches it by the
// handle's value instead of by id.
struct Item {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    std::wstring text;
    ULONG_PTR data = 0;

    bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool Grey() const { return (state & MFS_GRAYED) != 0; }
};

struct MenuData {
    std::vector<Item> items;
};

// Shared by all threads, unlike the Tracker, which belongs to one thread. The helpers DataOf,
// Locate and DestroyTree take no lock themselves, so their callers must hold m for as long as they
// use the result.
struct MenuTable {
    std::recursive_mutex m;
    std::map<HMENU, MenuData> menus;
    ULONG_PTR next = kFirstMenuHandle;
};

MenuTable& Menus() {
    static MenuTable table;
    return table;
}

using TableLock = std::lock_guard<std::recursive_mutex>;

// The pointer leads into a std::map node, so it stays valid while other menus are added or erased,
// and ends with the erasure of this menu. An unknown or destroyed handle gives null.
MenuData* DataOf(HMENU menu) {
    auto& t = Menus();
    auto it = t.menus.find(menu);
    return it == t.menus.end() ? nullptr : &it->second;
}

// Names an item by its menu's data and its index rather than by pointer, because growing the item
// vector would move the items. The index holds only until that vector is changed. After a search
// by command, data may be that of a sub-menu and not of the menu asked for.
struct Where {
    MenuData* data = nullptr;
    HMENU menu = nullptr;
    size_t index = 0;
};

// The item by position, or by command anywhere in the menu and its sub-menus (depth first).
std::optional<Where> Locate(HMENU menu, UINT item, bool byPosition, int depth = 0) {
    MenuData* data = DataOf(menu);
    // The depth limit ends the search when a menu contains itself, directly or through a sub-menu.
    // A handle no longer in the table is treated as having no items.
    if (!data || depth > 16) {
        return std::nullopt;
    }
    // A position counts only in the menu given; sub-menus aren't entered. In a menu of 3 items,
    // positions 0 to 2 are found and 3 is not.
    if (byPosition) {
        if (item >= data->items.size()) {
            return std::nullopt;
        }
        return Where{data, menu, item};
    }
    for (size_t i = 0; i < data->items.size(); ++i) {
        const Item& it = data->items[i];
        if (it.sub) {
            // The contents of a sub-menu are searched before the entry that opens it, and before
            // the entries after it, so with duplicate ids the first one in this order wins.
            if (auto inner = Locate(it.sub, item, false, depth + 1)) {
                return inner;
            }
            // A sub-menu entry is named by its handle: the entry that opens menu 0x500004 is found
            // by passing 0x500004 as the command.
            if (reinterpret_cast<UINT_PTR>(it.sub) == item) {
                return Where{data, menu, i};
            }
        } else if (!it.Separator() && it.id == item) {
            return Where{data, menu, i};
        }
    }
    return std::nullopt;
}

// An item from the flags and argument of AppendMenu/InsertMenu/ModifyMenu.
Item ItemFromFlags(UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
    Item item;
    if (flags & MF_SEPARATOR) {
        item.type = MFT_SEPARATOR;
    } else {
        item.text = text ? text : L"";
    }
    // Grey and disabled become one state here, so an item added with MF_DISABLED alone is also
    // drawn grey and can't be chosen.
    item.state = (flags & (MF_GRAYED | MF_DISABLED) ? MFS_GRAYED : 0) |
                 (flags & MF_CHECKED ? MFS_CHECKED : 0) | (flags & MF_DEFAULT ? MFS_DEFAULT : 0) |
                 (flags & MF_HILITE ? MFS_HILITE : 0);
    // The same argument carries either a sub-menu handle or a command id. A sub-menu entry keeps
    // id 0.
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(idOrSub);
    } else {
        item.id = static_cast<UINT>(idOrSub);
    }
    return item;
}

// Removes a menu and the menus below it. The caller holds the table's lock.
void DestroyTree(HMENU menu, int depth = 0) {
    MenuData* data = DataOf(menu);
    if (!data || depth > 16) {
        return;
    }
    // The sub-menu handles are copied first, because erasing the menu destroys the item vector
    // they are read from.
    std::vector<HMENU> subs;
    for (const Item& it : data->items) {
        if (it.sub) {
            subs.push_back(it.sub);
        }
    }
    // Erased before the recursion, so a menu that is reached again through a cycle is no longer
    // found and the recursion stops there.
    Menus().menus.erase(menu);
    for (HMENU sub : subs) {
        DestroyTree(sub, depth + 1);
    }
}

// The fields the record's mask names, into the item.
void ApplyInfo(Item& it, const MENUITEMINFOW& info) {
    // The type must be set before the text below, which looks at the new type to decide whether
    // MIIM_TYPE also brings a string.
    if (info.fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        it.type = info.fType;
    }
    if (info.fMask & MIIM_STATE) {
        it.state = info.fState;
    }
    if (info.fMask & MIIM_ID) {
        it.id = info.wID;
    }
    if (info.fMask & MIIM_SUBMENU) {
        it.sub = info.hSubMenu;
    }
    if (info.fMask & MIIM_DATA) {
        it.data = info.dwItemData;
    }
    // MIIM_STRING sets the text whatever the type is, while the older MIIM_TYPE does so only for
    // an item that isn't a separator. A null string clears the text.
    if ((info.fMask & MIIM_STRING) || ((info.fMask & MIIM_TYPE) && !(it.type & MFT_SEPARATOR))) {
        it.text = info.dwTypeData ? info.dwTypeData : L"";
    }
}

// Returns false so that a caller can set the error and leave in one statement; as a BOOL it
// becomes FALSE.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Puts the item before the one named (-1 or a position past the end: at the end).
BOOL InsertItem(HMENU menu, UINT position, bool byPosition, Item item) {
    TableLock lock(Menus().m);
    MenuData* data = DataOf(menu);
    if (!data) {
        return Fail(kErrorInvalidMenuHandle);
    }
    // A position of -1 skips the search and goes straight to the append below, which is how
    // AppendMenuW gets its item to the end.
    auto where = position == static_cast<UINT>(-1) ? std::nullopt : Locate(menu, position, byPosition);
    // Not found means different things: position 5 in a menu of 3 items appends, while an unknown
    // command id is an error and leaves the menu unchanged.
    if (!where) {
        if (position != static_cast<UINT>(-1) && !byPosition) {
            return Fail(kErrorMenuItemNotFound);
        }
        data->items.push_back(std::move(item));
        return TRUE;
    }
    where->data->items.insert(where->data->items.begin() + static_cast<std::ptrdiff_t>(where->index),
                              std::move(item));
    return TRUE;
}

// Translates the stored MFS_ and MFT_ bits into the MF_ flags that GetMenuState returns and
// WM_MENUSELECT carries. Sub-menu entries get MF_POPUP from their handle, since no state bit
// records it.
UINT FlagsOf(const Item& it) {
    UINT flags = (it.state & MFS_GRAYED ? MF_GRAYED : 0) | (it.state & MFS_CHECKED ? MF_CHECKED : 0) |
                 (it.state & MFS_HILITE ? MF_HILITE : 0) | (it.state & MFS_DEFAULT ? MF_DEFAULT : 0) |
                 (it.Separator() ? MF_SEPARATOR : 0) | (it.sub ? MF_POPUP : 0);
    return flags;
}

// ---- Tracking --------------------------------------------------------------------------------------

struct Level {
    HMENU menu = nullptr;
    std::vector<Item> items;
    std::vector<RECT> rects;  // client coordinates
    HWND hwnd = nullptr;
    int selected = -1;
};

// The state of one menu session, living on Track's stack. levels runs from the first menu to the
// deepest sub-menu; the keyboard acts on the last one, while the mouse may act on any.
struct Tracker {
    UINT flags = 0;
    HWND owner = nullptr;
    std::vector<Level> levels;
    look::Scale s;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    bool done = false;
    UINT chosen = 0;
    bool mouseOnItem = false;  // the pointer has been on an item: a button let go there chooses it
    std::optional<RECT> exclude;
};

// Lets the window procedure and EndMenu reach the running session. It is null outside Track and is
// set for one session at a time per thread.
thread_local Tracker* t_tracker = nullptr;

bool Notifying(const Tracker& t) {
    return t.owner && !(t.flags & TPM_NONOTIFY);
}

// Gives null for a window that isn't in the stack: one still being created, since OpenLevel adds
// the level afterwards, or one being destroyed, since CloseLevelsAfter removes the level first.
const Level* LevelOf(HWND hwnd) {
    if (!t_tracker) {
        return nullptr;
    }
    for (const Level& l : t_tracker->levels) {
        if (l.hwnd == hwnd) {
            return &l;
        }
    }
    return nullptr;
}

// Draws one mark centred in the rectangle: a chevron if asked for, otherwise a dot for a radio
// item or a tick. Its size follows the scale unit u and not the rectangle.
void DrawMark(HDC dc, const RECT& r, bool radio, bool chevron, COLORREF color, const look::Scale& s) {
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double u = s(1);
    look::SetSource(cr, color);
    cairo_set_line_width(cr, 1.5 * u);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (chevron) {
        cairo_move_to(cr, cx - 2 * u, cy - 4 * u);
        cairo_line_to(cr, cx + 2 * u, cy);
        cairo_line_to(cr, cx - 2 * u, cy + 4 * u);
        cairo_stroke(cr);
    } else if (radio) {
        cairo_arc(cr, cx, cy, 3 * u, 0, 2 * 3.14159265358979);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, cx - 4.5 * u, cy);
        cairo_line_to(cr, cx - 1.5 * u, cy + 3 * u);
        cairo_line_to(cr, cx + 4.5 * u, cy - 3.5 * u);
        cairo_stroke(cr);
    }
    GdiEndCairo(dc, cr);
}

void PaintLevel(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even for a window without a level, because they validate the
    // update region; without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd, &ps);
    const Level* level = LevelOf(hwnd);
    if (!level || !t_tracker) {
        EndPaint(hwnd, &ps);
        return;
    }
    const Tracker& t = *t_tracker;
    const look::Scale& s = t.s;
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH white = CreateSolidBrush(look::kWindow);
    FillRect(dc, &client, white);
    DeleteObject(white);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size(); ++i) {
        const Item& it = level->items[i];
        const RECT& r = level->rects[i];
        if (it.Separator()) {
            HBRUSH line = CreateSolidBrush(look::kBorder);
            // The line lies in the middle of the separator's row and is one pixel high at every
            // scale.
            RECT l{r.left + s(8), (r.top + r.bottom) / 2, r.right - s(8), (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &l, line);
            DeleteObject(line);
            continue;
        }
        // With selected at -1 no index matches and nothing is highlighted. Grey items are
        // highlighted too, since they can be selected though not chosen.
        if (static_cast<int>(i) == level->selected) {
            RECT hot{r.left + s(4), r.top, r.right - s(4), r.bottom};
            look::FillRounded(dc, hot, 4, look::kHoverFill, CLR_INVALID, s);
        }
        const COLORREF ink = it.Grey() ? look::kDisabledText : look::kText;
        if (it.state & MFS_CHECKED) {
            RECT mark{r.left + s(4), r.top, r.left + s(28), r.bottom};
            DrawMark(dc, mark, (it.type & MFT_RADIOCHECK) != 0, false, it.Grey() ? ink : look::kAccent, s);
        }
        // The first tab divides the label from the shortcut: "Copy\tCtrl+C" gives "Copy" on the
        // left and "Ctrl+C" on the right. Without a tab, find gives npos and substr takes the
        // whole text as the label.
        const size_t tab = it.text.find(L'\t');
        const std::wstring label = it.text.substr(0, tab);
        HGDIOBJ old = SelectObject(dc, (it.state & MFS_DEFAULT) ? t.bold : t.font);
        SetTextColor(dc, ink);
        // The margins of s(28) must match those LayOut adds to the width, or a text that was
        // measured to fit would be cut. The left margin holds the check mark, the right one the
        // sub-menu arrow.
        RECT text{r.left + s(28), r.top, r.right - s(28), r.bottom};
        DrawTextW(dc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (tab != std::wstring::npos) {
            SetTextColor(dc, it.Grey() ? ink : look::kSecondaryText);
            const std::wstring shortcut = it.text.substr(tab + 1);
            // DT_NOPREFIX makes an ampersand in the shortcut print as it is. The label is drawn
            // without it, so there an ampersand marks the access key.
            DrawTextW(dc, shortcut.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // The earlier font goes back into the context, so neither menu font is still selected when
        // Track deletes them.
        SelectObject(dc, old);
        if (it.sub) {
            RECT arrow{r.right - s(24), r.top, r.right - s(8), r.bottom};
            DrawMark(dc, arrow, false, true, look::kSecondaryText, s);
        }
    }
    HBRUSH edge = CreateSolidBrush(look::kBorder);
    FrameRect(dc, &client, edge);
    DeleteObject(edge);
    EndPaint(hwnd, &ps);
}

void OnMouse(Tracker& t, const MSG& msg);
bool IsMouseMessage(UINT m);

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The mouse reaches the menu even when someone else's loop dispatches it.
    if (t_tracker && IsMouseMessage(msg)) {
        MSG m{hwnd, msg, wParam, lParam, 0, POINT{}, 0};
        const DWORD pos = GetMessagePos();
        // GetMessagePos packs two signed 16-bit screen coordinates. The cast to SHORT keeps the
        // sign on a monitor left of or above the primary one: 0xFFF6 becomes -10, not 65526.
        m.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
        OnMouse(*t_tracker, m);
        return 0;
    }
    switch (msg) {
        case WM_PAINT:
            PaintLevel(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, since PaintLevel fills the whole client area
            // itself; erasing first would only add flicker.
            return 1;
        case WM_MOUSEACTIVATE:
            // A click must not activate the menu window, because Track's loop ends as soon as the
            // active window changes.
            return MA_NOACTIVATE;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

RECT WorkAreaAt(POINT pt) {
    MONITORINFO info;
    RECT r{0, 0, 1920, 1080};
    HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
    if (GetMonitorInfoW(monitor, &info)) {
        r = info.rcWork;
    }
    return r;
}

// Lays the items out; the level's window size.
SIZE LayOut(Tracker& t, Level& level) {
    const look::Scale& s = t.s;
    HDC dc = CreateCompatibleDC(nullptr);
    int labelWidth = 0;
    int shortcutWidth = 0;
    for (const Item& it : level.items) {
        if (it.Separator()) {
            continue;
        }
        const size_t tab = it.text.find(L'\t');
        // Measured without the access-key marker, which takes no room when drawn. A default item
        // is measured in bold, as it will be painted.
        std::wstring label = look::StripAccess(it.text.substr(0, tab));
        labelWidth =
            std::max(labelWidth, look::TextWidth(dc, (it.state & MFS_DEFAULT) ? t.bold : t.font, label));
        if (tab != std::wstring::npos) {
            shortcutWidth = std::max(shortcutWidth, look::TextWidth(dc, t.font, it.text.substr(tab + 1)));
        }
    }
    DeleteDC(dc);
    // Labels and shortcuts form two columns, each as wide as its widest entry. If s(n) is n, a
    // widest label of 60 and shortcut of 40 give 28 + 60 + 24 + 40 + 28 = 180; the gap of 24 is
    // left out when no item has a shortcut.
    const int width =
        std::max(s(120), s(28) + labelWidth + (shortcutWidth ? s(24) + shortcutWidth : 0) + s(28));
    // Rows stack from a top margin of s(4), with the same margin added at the bottom. If s(n) is
    // n, two items around a separator take 4 + 28 + 9 + 28 + 4 = 73.
    int y = s(4);
    level.rects.clear();
    for (const Item& it : level.items) {
        const int h = it.Separator() ? s(9) : s(28);
        level.rects.push_back(RECT{0, y, width, y + h});
        y += h;
    }
    return SIZE{width, y + s(4)};
}

POINT PlaceTop(const Tracker& t, POINT at, SIZE size) {
    const RECT work = WorkAreaAt(at);
    LONG x = (t.flags & TPM_RIGHTALIGN)    ? at.x - size.cx
             : (t.flags & TPM_CENTERALIGN) ? at.x - size.cx / 2
                                           : at.x;
    LONG y = (t.flags & TPM_BOTTOMALIGN)    ? at.y - size.cy
             : (t.flags & TPM_VCENTERALIGN) ? at.y - size.cy / 2
                                            : at.y;
    // Kept on the screen: flipped to the other side of the point where it would leave it.
    if (x + size.cx > work.right) {
        x = at.x - size.cx;
    }
    if (y + size.cy > work.bottom) {
        y = at.y - size.cy;
    }
    if (t.exclude) {
        RECT menu{x, y, x + size.cx, y + size.cy};
        RECT overlap;
        if (IntersectRect(&overlap, &menu, &*t.exclude)) {
            // The excluded rectangle is avoided vertically only: the menu goes directly below it
            // if it fits in the work area, otherwise directly above.
            y = t.exclude->bottom + size.cy <= work.bottom ? t.exclude->bottom : t.exclude->top - size.cy;
        }
    }
    // The clamp comes last and wins over alignment and exclusion. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp doesn't allow, when the menu is
    // larger than the work area; it then starts at the left or top edge.
    x = std::clamp<LONG>(x, work.left, std::max(work.left, work.right - size.cx));
    y = std::clamp<LONG>(y, work.top, std::max(work.top, work.bottom - size.cy));
    return POINT{x, y};
}

void SendMenuSelect(Tracker& t, const Level& level) {
    if (!Notifying(t)) {
        return;
    }
    if (level.selected < 0) {
        return;
    }
    const Item& it = level.items[static_cast<size_t>(level.selected)];
    // WM_MENUSELECT carries the position for a sub-menu entry and the command id for other items.
    // MF_POPUP in the flags tells the owner which of the two it got.
    const WORD id = it.sub ? static_cast<WORD>(level.selected) : static_cast<WORD>(it.id);
    const WORD flags = static_cast<WORD>(FlagsOf(it) | MF_HILITE);
    SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(level.menu));
}

// Opens a menu as the next level: below-right of the point for the first, beside its item for a
// sub-menu.
bool OpenLevel(Tracker& t, HMENU menu, POINT at, int parentIndex) {
    // Sent before the items are copied, so what the owner adds or changes in its handler appears
    // in the menu. The lock isn't held during the call.
    if (Notifying(t)) {
        SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(static_cast<WORD>(std::max(parentIndex, 0)), FALSE));
    }
    Level level;
    level.menu = menu;
    {
        TableLock lock(Menus().m);
        MenuData* data = DataOf(menu);
        if (!data) {
            return false;
        }
        // Copied under the lock, after which the level no longer depends on the table: the owner
        // or another thread may change or destroy the menu while it is shown.
        level.items = data->items;
    }
    // A menu without items gets no window and counts as not opened, even though WM_INITMENUPOPUP
    // has been sent.
    if (level.items.empty()) {
        return false;
    }
    const SIZE size = LayOut(t, level);
    POINT pos;
    if (t.levels.empty()) {
        pos = PlaceTop(t, at, size);
    } else {
        const Level& parent = t.levels.back();
        RECT parentWindow;
        GetWindowRect(parent.hwnd, &parentWindow);
        const RECT& item = parent.rects[static_cast<size_t>(parent.selected)];
        const RECT work = WorkAreaAt(at);
        // The sub-menu overlaps its parent by s(4), and goes to the left side when the right one
        // has no room. If s(4) is 4, a parent from 320 to 500 puts it at 496; a menu 180 wide in a
        // work area ending at 600 would then reach 676, so it moves to 320 - 180 + 4 = 144.
        pos.x = parentWindow.right - t.s(4);
        if (pos.x + size.cx > work.right) {
            pos.x = parentWindow.left - size.cx + t.s(4);
        }
        // Raised by the top margin LayOut leaves above the first row, so that row lines up with
        // the parent's item.
        pos.y = parentWindow.top + item.top - t.s(4);
        pos.y = std::clamp<LONG>(pos.y, work.top, std::max(work.top, work.bottom - size.cy));
    }
    HWND owner = t.owner ? GetAncestor(t.owner, GA_ROOT) : nullptr;
    // WS_EX_NOACTIVATE and SW_SHOWNOACTIVATE below leave the program's window active, which
    // Track's loop relies on.
    level.hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, L"",
                                 WS_POPUP, pos.x, pos.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!level.hwnd) {
        return false;
    }
    SetDesktopWindowType(level.hwnd, DesktopWindowType::PopupMenu);
    // The level joins the stack before its window is shown, because UpdateWindow paints at once
    // and PaintLevel must find the level by its window.
    t.levels.push_back(std::move(level));
    ShowWindow(t.levels.back().hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(t.levels.back().hwnd);
    return true;
}

// Closes the deepest levels first until keep of them are left; 0 closes the whole menu.
void CloseLevelsAfter(Tracker& t, size_t keep) {
    while (t.levels.size() > keep) {
        Level& last = t.levels.back();
        HWND hwnd = last.hwnd;
        HMENU menu = last.menu;
        // The handles are copied above because the reference ends here. Removing the level before
        // destroying its window means that messages sent during the destruction find no level.
        t.levels.pop_back();
        DestroyWindow(hwnd);
        if (Notifying(t)) {
            SendMessageW(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        }
    }
}

void Select(Tracker& t, size_t levelIndex, int item) {
    Level& level = t.levels[levelIndex];
    // Selecting the same item again does nothing, so a pointer moving within one row causes
    // neither repainting nor repeated WM_MENUSELECT messages.
    if (level.selected == item) {
        return;
    }
    level.selected = item;
    InvalidateRect(level.hwnd, nullptr, FALSE);
    SendMenuSelect(t, level);
}

bool Selectable(const Item& it) {
    return !it.Separator();
}

// The next selectable item from `from` in the direction (wrapping); -1 when none.
int Step(const Level& level, int from, int direction) {
    const int n = static_cast<int>(level.items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        // A negative from starts at the first item going down or at the last going up. Adding n
        // keeps the remainder from going negative: with 5 items, going up from 0 gives (0 - 1 + 5)
        // % 5 = 4. After n steps the search is back at from, so a lone selectable item is followed
        // by itself.
        i = from < 0 && k == 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (Selectable(level.items[static_cast<size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

// Needs a selected item in the deepest level. The references taken from it must not be used after
// OpenLevel, which may reallocate the level vector; the handle and index are passed by value.
void OpenSubMenuOfSelected(Tracker& t, bool selectFirst) {
    Level& level = t.levels.back();
    const Item& it = level.items[static_cast<size_t>(level.selected)];
    if (!it.sub || it.Grey()) {
        return;
    }
    RECT window;
    GetWindowRect(level.hwnd, &window);
    const POINT at{window.right, window.top + level.rects[static_cast<size_t>(level.selected)].top};
    if (OpenLevel(t, it.sub, at, level.selected) && selectFirst) {
        Select(t, t.levels.size() - 1, Step(t.levels.back(), -1, 1));
    }
}

// Enter, or an access key, on the selected item of the deepest level.
void Activate(Tracker& t, bool fromKeyboard) {
    Level& level = t.levels.back();
    if (level.selected < 0) {
        return;
    }
    const Item& it = level.items[static_cast<size_t>(level.selected)];
    if (it.Grey() || it.Separator()) {
        return;
    }
    if (it.sub) {
        OpenSubMenuOfSelected(t, fromKeyboard);
        return;
    }
    t.chosen = it.id;
    t.done = true;
}

void OnKey(Tracker& t, WPARAM vk) {
    // At least one level must be open, or the subtraction would wrap around. Track's loop tests
    // this before it waits for a message.
    const size_t deepest = t.levels.size() - 1;
    Level& level = t.levels[deepest];
    switch (vk) {
        case VK_DOWN:
            Select(t, deepest, Step(level, level.selected, 1));
            break;
        case VK_UP:
            Select(t, deepest, Step(level, level.selected, -1));
            break;
        case VK_HOME:
            Select(t, deepest, Step(level, -1, 1));
            break;
        case VK_END:
            Select(t, deepest, Step(level, -1, -1));
            break;
        case VK_RIGHT:
            if (level.selected >= 0 && level.items[static_cast<size_t>(level.selected)].sub) {
                OpenSubMenuOfSelected(t, true);
            }
            break;
        case VK_LEFT:
            if (deepest > 0) {
                // deepest is both the index of the last level and the number of levels before it,
                // so keeping that many closes just the last one.
                CloseLevelsAfter(t, deepest);
            }
            break;
        case VK_ESCAPE:
            if (deepest > 0) {
                CloseLevelsAfter(t, deepest);
            } else {
                t.done = true;
            }
            break;
        case VK_RETURN:
        case VK_SPACE:
            Activate(t, true);
            break;
        case VK_MENU:
        case VK_F10:
            // The menu key leaves the menu, as it leaves a menu bar.
            t.done = true;
            break;
        default:
            break;
    }
}

void OnChar(Tracker& t, wchar_t c) {
    // Enter, Escape and other control keys also arrive as characters after OnKey has handled them,
    // and are dropped here. This also keeps 0, the value access starts with below, from being
    // taken for a key.
    if (c < 0x20) {
        return;
    }
    // Only a to z are folded to upper case: 'f' (0x66) becomes 'F' (0x46). Other letters must
    // match as typed.
    const wchar_t key = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
    const size_t deepest = t.levels.size() - 1;
    Level& level = t.levels[deepest];
    std::vector<int> matches;
    for (size_t i = 0; i < level.items.size(); ++i) {
        wchar_t access = 0;
        look::StripAccess(level.items[i].text.substr(0, level.items[i].text.find(L'\t')), &access);
        if (!level.items[i].Separator() && access == key) {
            matches.push_back(static_cast<int>(i));
        }
    }
    if (matches.empty()) {
        return;
    }
    if (matches.size() == 1) {
        Select(t, deepest, matches[0]);
        Activate(t, true);
        return;
    }
    // Several items share the key: each press moves to the next of them.
    auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
    Select(t, deepest, next == matches.end() ? matches.front() : *next);
}

// The level and item under a screen point; level -1 outside every level.
std::pair<int, int> HitTest(const Tracker& t, POINT pt) {
    // Deepest level first, since a sub-menu lies over the edge of its parent and must win where
    // they overlap.
    for (int l = static_cast<int>(t.levels.size()) - 1; l >= 0; --l) {
        const Level& level = t.levels[static_cast<size_t>(l)];
        RECT window;
        GetWindowRect(level.hwnd, &window);
        if (!PtInRect(&window, pt)) {
            continue;
        }
        // The rects are in client coordinates. The popup has no border or caption, so subtracting
        // the window's corner is enough.
        POINT local{pt.x - window.left, pt.y - window.top};
        for (size_t i = 0; i < level.rects.size(); ++i) {
            if (PtInRect(&level.rects[i], local)) {
                return {l, static_cast<int>(i)};
            }
        }
        return {l, -1};
    }
    return {-1, -1};
}

void OnMouse(Tracker& t, const MSG& msg) {
    const auto [levelIndex, item] = HitTest(t, msg.pt);
    const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                      msg.message == WM_MBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
                      msg.message == WM_NCRBUTTONDOWN;
    // Letting go of the right button chooses an item only if the caller asked for it with
    // TPM_RIGHTBUTTON.
    const bool up =
        msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
    if (levelIndex < 0) {
        // A press outside the menu dismisses it.
        if (down) {
            t.done = true;
        }
        return;
    }
    const auto l = static_cast<size_t>(levelIndex);
    // The margin of a menu belongs to the menu: a press there neither dismisses it nor chooses
    // anything.
    if (item < 0) {
        return;
    }
    const Item& it = t.levels[l].items[static_cast<size_t>(item)];
    if (msg.message == WM_MOUSEMOVE) {
        if (it.Separator()) {
            return;
        }
        t.mouseOnItem = true;
        const bool changed = t.levels[l].selected != item;
        if (changed) {
            // Sub-menus of the item being left are closed before the selection moves, so each open
            // sub-menu belongs to the selected item of the level before it.
            CloseLevelsAfter(t, l + 1);
            Select(t, l, item);
        }
        // Opens the sub-menu only if this level is the deepest. When the pointer comes back from
        // an open sub-menu to its entry, that sub-menu stays as it is.
        if (it.sub && t.levels.size() == l + 1) {
            OpenSubMenuOfSelected(t, false);
        }
        return;
    }
    if (down) {
        t.mouseOnItem = true;
        return;
    }
    if (up && t.mouseOnItem && !it.Separator() && !it.Grey() && !it.sub) {
        t.chosen = it.id;
        t.done = true;
    }
}

bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT m) {
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

// Runs a menu from opening to result. With TPM_RETURNCMD it returns the chosen id, or 0 if the
// menu was dismissed; otherwise it returns TRUE in both cases and posts the choice to the owner as
// WM_COMMAND.
BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
    {
        TableLock lock(Menus().m);
        if (!DataOf(menu)) {
            Fail(kErrorInvalidMenuHandle);
            return FALSE;
        }
    }
    if (t_tracker) {
        // One menu at a time per thread, as on Windows.
        return FALSE;
    }
    look::EnsureWindowClass(kMenuClass, MenuProc);
    Tracker t;
    t.flags = flags;
    t.owner = owner && IsWindow(owner) ? owner : nullptr;
    t.s = look::Scale{GetDpiForSystem()};
    t.font = look::MakeFont(t.s, 12);
    t.bold = look::MakeFont(t.s, 12, true);
    if (exclude) {
        t.exclude = *exclude;
    }
    t_tracker = &t;
    if (Notifying(t)) {
        SendMessageW(t.owner, WM_ENTERMENULOOP, TRUE, 0);
    }
    const HWND activeBefore = GetActiveWindow();
    bool quit = false;
    WPARAM quitCode = 0;
    if (OpenLevel(t, menu, POINT{x, y}, -1)) {
        HWND first = t.levels.front().hwnd;
        // With the capture on the first level, presses outside the menu also come to this thread's
        // queue, and OnMouse can dismiss the menu. HitTest works on screen coordinates, so it
        // doesn't matter which level's window receives the message.
        SetCapture(first);
        NotifyModalShown(first, L"PopupMenu");
        MSG msg;
        while (!t.done && !t.levels.empty()) {
            if (GetCapture() != first || GetActiveWindow() != activeBefore) {
                break;  // another window took the mouse, or the program lost the keyboard
            }
            // Looks without removing, so WM_ENTERIDLE is sent only when the loop is about to wait.
            if (Notifying(t) && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                // The owner may do idle work while the menu waits for the user.
                SendMessageW(t.owner, WM_ENTERIDLE, kMsgfMenu,
                             reinterpret_cast<LPARAM>(t.levels.back().hwnd));
                // The owner may have ended the menu while handling WM_ENTERIDLE, so this is tested
                // again before GetMessageW blocks.
                if (t.done || t.levels.empty()) {
                    break;
                }
            }
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            if (IsKeyMessage(msg.message)) {
                if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                    // Puts the matching WM_CHAR into the queue, which a later round hands to
                    // OnChar; without it access keys wouldn't work.
                    TranslateMessage(&msg);
                    OnKey(t, msg.wParam);
                } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                    OnChar(t, static_cast<wchar_t>(msg.wParam));
                }
                // Keys aren't dispatched, so the window with the focus doesn't see what is typed
                // into the menu.
                continue;
            }
            if (IsMouseMessage(msg.message)) {
                OnMouse(t, msg);
                continue;
            }
            if (msg.message == WM_CANCELMODE) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The windows are closed while t_tracker is still set and the fonts still exist, since
    // painting uses both.
    CloseLevelsAfter(t, 0);
    if (GetCapture() && !IsWindow(GetCapture())) {
        ReleaseCapture();
    }
    t_tracker = nullptr;
    DeleteObject(t.font);
    DeleteObject(t.bold);
    if (Notifying(t)) {
        SendMessageW(t.owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (quit) {
        // This loop has taken WM_QUIT out of the queue, so it is posted again with its exit code
        // for the program's own loop.
        PostQuitMessage(static_cast<int>(quitCode));
    }
    const UINT chosen = t.done ? t.chosen : 0;
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen && t.owner) {
        // Posted rather than sent, so the owner handles the command after this call has cleaned up
        // and may open another menu from it. The id is cut to 16 bits to fit the low word.
        PostMessageW(t.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    }
    return TRUE;
}

}  // namespace
}  // namespace np::win

using namespace np::win;

HMENU CreatePopupMenu() {
    MenuTable& t = Menus();
    TableLock lock(t.m);
    auto menu = reinterpret_cast<HMENU>(t.next);
    // The counter only goes up, 0x500000, 0x500004 and so on, so the handle of a destroyed menu
    // isn't given to a new one.
    t.next += 4;
    t.menus.emplace(menu, MenuData{});
    return menu;
}

HMENU CreateMenu() {
    return CreatePopupMenu();
}

BOOL DestroyMenu(HMENU menu) {
    TableLock lock(Menus().m);
    if (!DataOf(menu)) {
        return Fail(kErrorInvalidMenuHandle);
    }
    DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    TableLock lock(Menus().m);
    return DataOf(menu) ? TRUE : FALSE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, ItemFromFlags(flags, idOrSubMenu, text));
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    // MF_BYPOSITION is removed so that the flags agree with the -1, which InsertItem takes as the
    // end of the menu.
    return InsertMenuW(menu, static_cast<UINT>(-1), flags & ~MF_BYPOSITION, idOrSubMenu, text);
}

// Replaces the whole item rather than merging: state bits absent from flags are cleared, and the
// item's data goes back to 0. SetMenuItemInfoW is the call that changes single fields.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return Fail(kErrorMenuItemNotFound);
    }
    where->data->items[where->index] = ItemFromFlags(flags, idOrSubMenu, text);
    return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    Item it;
    ApplyInfo(it, *info);
    return InsertItem(menu, item, byPosition != FALSE, std::move(it));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (!info) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, byPosition != FALSE);
    if (!where) {
        return Fail(kErrorMenuItemNotFound);
    }
    const Item& it = where->data->items[where->index];
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        info->fType = it.type;
    }
    if (info->fMask & MIIM_STATE) {
        info->fState = it.state;
    }
    if (info->fMask & MIIM_ID) {
        info->wID = it.id;
    }
    if (info->fMask & MIIM_SUBMENU) {
        info->hSubMenu = it.sub;
    }
    if (info->fMask & MIIM_DATA) {
        info->dwItemData = it.data;
    }
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // On entry cch is the room in the buffer including the terminator; on return it is the
        // full length without it. For "Paste" and cch 4 the buffer gets "Pas" and cch becomes 5. A
        // null buffer just asks for the length.
        if (info->dwTypeData && info->cch > 0) {
            const size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
            std::copy_n(it.text.c_str(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
        }
        info->cch = static_cast<UINT>(it.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, byPosition != FALSE);
    if (!where) {
        return Fail(kErrorMenuItemNotFound);
    }
    ApplyInfo(where->data->items[where->index], *info);
    return TRUE;
}

// Takes the entry out but leaves its sub-menu in the table, so the caller can go on using that
// handle. DeleteMenu destroys the sub-menu as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return Fail(kErrorMenuItemNotFound);
    }
    where->data->items.erase(where->data->items.begin() + static_cast<std::ptrdiff_t>(where->index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return Fail(kErrorMenuItemNotFound);
    }
    // Read before the erase, which ends the item.
    HMENU sub = where->data->items[where->index].sub;
    where->data->items.erase(where->data->items.begin() + static_cast<std::ptrdiff_t>(where->index));
    if (sub) {
        DestroyTree(sub);
    }
    return TRUE;
}

// Returns the earlier check flag, or -1 if there is no such item; MF_UNCHECKED is 0, so 0 is not a
// failure.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return static_cast<DWORD>(-1);
    }
    Item& it = where->data->items[where->index];
    const DWORD previous = (it.state & MFS_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    it.state = (flags & MF_CHECKED) ? (it.state | MFS_CHECKED) : (it.state & ~MFS_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    TableLock lock(Menus().m);
    const bool byPosition = (flags & MF_BYPOSITION) != 0;
    auto a = Locate(menu, first, byPosition);
    auto b = Locate(menu, last, byPosition);
    auto c = Locate(menu, check, byPosition);
    // A search by command may end in different sub-menus. The indexes can be compared only if all
    // three items lie in the same menu.
    if (!a || !b || !c || a->data != b->data || c->data != a->data) {
        return Fail(kErrorMenuItemNotFound);
    }
    // The ends may come in either order. With ids 10, 11 and 12 at indexes 2 to 4 and 11 to be
    // checked, index 3 gets the mark and 2 and 4 lose theirs. If the item to check lies outside
    // the range, the range ends up with no mark.
    for (size_t i = std::min(a->index, b->index); i <= std::max(a->index, b->index); ++i) {
        Item& it = a->data->items[i];
        if (i == c->index) {
            it.state |= MFS_CHECKED;
            it.type |= MFT_RADIOCHECK;
        } else {
            it.state &= ~MFS_CHECKED;
        }
    }
    return TRUE;
}

// The result is the earlier state as a flag, MF_GRAYED or MF_ENABLED (0), with -1 for an item not
// found. Testing it as a plain success value would misread it.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
    if (!where) {
        return -1;
    }
    Item& it = where->data->items[where->index];
    const BOOL previous = (it.state & MFS_GRAYED) ? MF_GRAYED : MF_ENABLED;
    it.state = (enable & (MF_GRAYED | MF_DISABLED)) ? (it.state | MFS_GRAYED) : (it.state & ~MFS_GRAYED);
    return previous;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    TableLock lock(Menus().m);
    MenuData* data = DataOf(menu);
    if (!data) {
        return Fail(kErrorInvalidMenuHandle);
    }
    // Clearing all items first keeps at most one default in the menu, and makes -1 mean no default
    // at all.
    for (Item& it : data->items) {
        it.state &= ~MFS_DEFAULT;
    }
    if (item == static_cast<UINT>(-1)) {
        return TRUE;
    }
    auto where = Locate(menu, item, byPosition != 0);
    // A command may be found in a sub-menu, but the default item must belong to this menu itself.
    if (!where || where->data != data) {
        return Fail(kErrorMenuItemNotFound);
    }
    data->items[where->index].state |= MFS_DEFAULT;
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return static_cast<UINT>(-1);
    }
    const Item& it = where->data->items[where->index];
    UINT state = FlagsOf(it);
    if (it.sub) {
        const MenuData* sub = DataOf(it.sub);
        // The number of items in the sub-menu goes into bits 8 to 15, capped at 255 to fit: an
        // ordinary entry whose sub-menu has 3 items gives 0x300 | MF_POPUP = 0x310.
        state |= static_cast<UINT>(sub ? std::min<size_t>(sub->items.size(), 0xFF) : 0) << 8;
    }
    return state;
}

int GetMenuItemCount(HMENU menu) {
    TableLock lock(Menus().m);
    MenuData* data = DataOf(menu);
    if (!data) {
        Fail(kErrorInvalidMenuHandle);
        return -1;
    }
    return static_cast<int>(data->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    TableLock lock(Menus().m);
    MenuData* data = DataOf(menu);
    // A sub-menu entry has no command id and gives -1, the same as a position out of range.
    if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size() ||
        data->items[static_cast<size_t>(position)].sub) {
        return static_cast<UINT>(-1);
    }
    return data->items[static_cast<size_t>(position)].id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    TableLock lock(Menus().m);
    MenuData* data = DataOf(menu);
    if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size()) {
        return nullptr;
    }
    return data->items[static_cast<size_t>(position)].sub;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags) {
    TableLock lock(Menus().m);
    auto where = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!where) {
        return 0;
    }
    const std::wstring& s = where->data->items[where->index].text;
    // Without a buffer the full length is returned. With one, the result is the number of
    // characters copied: "Paste" and max 4 give "Pas" and 3.
    if (!text || max <= 0) {
        return static_cast<int>(s.size());
    }
    const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(max - 1));
    std::copy_n(s.c_str(), n, text);
    text[n] = 0;
    return static_cast<int>(n);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return Track(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    return Track(menu, flags, x, y, owner, params ? &params->rcExclude : nullptr);
}

// Ends only a menu running on the calling thread, since t_tracker is thread-local. Clearing chosen
// makes Track report a dismissal.
BOOL EndMenu() {
    if (!t_tracker) {
        return FALSE;
    }
    t_tracker->done = true;
    t_tracker->chosen = 0;
    // Wakes the menu's loop so it sees the end.
    if (!t_tracker->levels.empty()) {
        // With no level open yet, as when the owner calls this during the first WM_INITMENUPOPUP,
        // no message is needed: Track tests done before its first wait.
        PostMessageW(t_tracker->levels.front().hwnd, WM_NULL, 0, 0);
    }
    return TRUE;
}
