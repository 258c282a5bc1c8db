// Window classes and windows: creation and destruction in Windows' message order, long values,
// relations, text, finding, geometry, z-order, showing and the default window procedure.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/win/Backend.h"
#include "platform/win/Compose.h"
#include "platform/win/EditControl.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

// Last-error codes that the class functions and CreateWindowExW set below. They are the Win32
// values, so a caller may compare GetLastError() with the usual constants.
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassDoesNotExist = 1411;
constexpr DWORD kErrorClassHasWindows = 1412;
constexpr DWORD kErrorTopLevelWithChildStyle = 1406;
// Added to the frame width at the top of a captioned window: with the sizing frame of 4 the top
// inset becomes 4 + 23 = 27.
constexpr int kCaptionHeight = 23;
constexpr int kSizeFrame = 4;
constexpr int kFixedFrame = 3;
// ShowWindow uses this for both x and y of a minimized window, which parks it far off the screens.
// The place to come back to is kept apart, in normalRect.
constexpr LONG kMinimizedX = -32000;
// The desktop has a handle but no entry in the window map, so a lookup does not find it. Functions
// that accept it must compare against this value before they call FindLocked. It lies below the
// first handle given to a window, 0x10020, so the two cannot meet.
const HWND kDesktopHandle = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010));

// The window state of the process, to be read and changed with the mutex held. The mutex is
// recursive because functions here call one another while holding it, as GetAncestor does with
// TopLevelOf. The map owns the windows; a WindowPtr copied out of it keeps the object alive after
// the window has been removed.
struct Desktop {
    std::recursive_mutex mutex;
    std::unordered_map<HWND, WindowPtr> windows;
    std::map<std::wstring, std::shared_ptr<WndClass>> classes;  // by lower-case name
    // Kept in z-order with the frontmost window first: hit testing and GetTopWindow start at the
    // front, and painting order follows from the same list.
    std::vector<HWND> topLevels;
    // Windows created under HWND_MESSAGE, newest first. Being in a list of their own keeps them
    // out of EnumWindows, hit testing and the z-order.
    std::vector<HWND> messageOnly;
    // Grows by 4 for each window and is not wound back on destruction, so a stale handle does not
    // come to name a newer window.
    ULONG_PTR nextHandle = 0x10020;
    // Counts up per registration. Atoms stay small enough to pass for a pointer below 0x10000,
    // which is how IS_INTRESOURCE tells an atom from a class name.
    ATOM nextClassAtom = 0xC100;
    // Number of windows placed at the default position so far; its remainder by 8 picks the next
    // cascade step.
    int cascade = 0;
};

// Built on first use, so a static initializer elsewhere can already work with windows.
Desktop& D() {
    static auto* d = new Desktop();  // lives until exit: windows may be touched by late destructors
    return *d;
}

// Looks up a window, not a class, and treats one already marked destroyed as absent. A window that
// is only being destroyed is still found, which lets it receive WM_DESTROY and WM_NCDESTROY. The
// caller holds Lock().
WindowPtr FindClassWindow(HWND hwnd) {
    auto it = D().windows.find(hwnd);
    return it == D().windows.end() || it->second->destroyed ? nullptr : it->second;
}

// Takes a class name or an atom disguised as a pointer. The map is keyed by lower-case name, so a
// name is a direct lookup while an atom needs a walk over the classes. Null or an unknown class
// gives an empty pointer. The caller holds Lock().
std::shared_ptr<WndClass> FindClass(LPCWSTR name) {
    // The system's control classes exist before anyone asks for a class (Lock() is held here).
    static bool systemClasses = false;
    if (!systemClasses) {
        // Set before the call, so that a class lookup made during the registration does not start
        // it again.
        systemClasses = true;
        RegisterEditClass();
    }
    if (!name) {
        return nullptr;
    }
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, cls] : D().classes) {
            if (cls->atom == atom) {
                return cls;
            }
        }
        return nullptr;
    }
    auto it = D().classes.find(ClassKey(name));
    return it == D().classes.end() ? nullptr : it->second;
}

// Non-client widths the default procedure gives a window of these styles.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    RECT in{0, 0, 0, 0};
    // The frame kinds exclude one another and the first match wins, a sizing frame before a dialog
    // frame before a thin border; only the client edge is added on top. An overlapped window with
    // caption and sizing frame gets 4 on three sides and 27 at the top. A captioned tool window
    // without sizing frame gets 3, and 3 + 17 = 20 at the top.
    int frame = 0;
    if (style & WS_THICKFRAME) {
        frame = kSizeFrame;
    } else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) ||
               (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = kFixedFrame;
    } else if (style & WS_BORDER) {
        frame = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame += 2;
    }
    in.left = in.right = in.bottom = in.top = frame;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Comparing with the whole mask keeps a
    // window that has just one of the two from getting a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        in.top += (exStyle & WS_EX_TOOLWINDOW) ? 17 : kCaptionHeight;
    }
    return in;
}

// A handle that is not in the list leaves it unchanged, so callers need not check first.
void RemoveFrom(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Places h in its sibling list: among top-level windows the topmost band stays in front.
void PlaceInZOrder(std::vector<HWND>& list, HWND h, HWND after, bool topmost) {
    // Taken out first, so the handle cannot end up in the list twice. The iterators below must be
    // taken after this, since erasing invalidates them.
    RemoveFrom(list, h);
    // Children never count as topmost. In a list of children the topmost band is therefore empty,
    // bandEnd is the beginning, and HWND_TOP means the very front.
    auto isTopmost = [](HWND x) {
        auto w = FindClassWindow(x);
        return w && (w->exStyle & WS_EX_TOPMOST) && !(w->style & WS_CHILD);
    };
    // The first window behind the topmost band. With the list T1, T2, A, B (T topmost) an ordinary
    // window brought to the top lands between T2 and A, while a topmost one goes before T1.
    auto bandEnd = std::find_if(list.begin(), list.end(), [&](HWND x) { return !isTopmost(x); });
    if (after == HWND_BOTTOM) {
        list.push_back(h);
        return;
    }
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
        list.insert(topmost ? list.begin() : bandEnd, h);
        return;
    }
    // Goes directly behind the given sibling. A handle that is not in this list, or the window
    // itself, which was just taken out, is treated like HWND_TOP.
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) {
        list.insert(topmost ? list.begin() : bandEnd, h);
        return;
    }
    list.insert(it + 1, h);
}

// The extra bytes of a class or a window, a pointer's width at a time; an index outside them reads
// and changes nothing and reports ERROR_INVALID_PARAMETER.
template <typename T>
T GetExtra(const std::vector<BYTE>& extra, int index) {
    // With 16 extra bytes and an 8-byte T the valid indexes are 0 to 8. The sign test has to come
    // first: -8 converted to size_t plus 8 wraps round to 0 and would pass the size test. memcpy
    // is used because an index need not be aligned for T.
    T value = 0;
    if (index >= 0 && static_cast<size_t>(index) + sizeof(T) <= extra.size()) {
        std::memcpy(&value, extra.data() + index, sizeof value);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return value;
}

// Stores value and answers what was there before.
template <typename T>
T SetExtra(std::vector<BYTE>& extra, int index, T value) {
    // Same range rule as GetExtra. The 0 returned for a bad index looks like a slot that held 0;
    // the last error is what tells the caller about the bad index.
    T old = 0;
    if (index >= 0 && static_cast<size_t>(index) + sizeof(T) <= extra.size()) {
        std::memcpy(&old, extra.data() + index, sizeof old);
        std::memcpy(extra.data() + index, &value, sizeof value);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return old;
}

void DestroySurfacesOf(Window& w) {
    FreeSurface(w);
}

// The callers here release Lock() before sending, because the window procedure runs program code
// that may wait for other threads, change any window or destroy this one.
LRESULT SendSelf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Send(hwnd, msg, wParam, lParam);
}

// Tells the parent of a child window that it was created or is being destroyed. Nothing is sent
// for a window that is not a child or that has WS_EX_NOPARENTNOTIFY. The low word of wParam is the
// event, the high word the id of the child; lParam stays the handle of the original child on the
// whole way up.
void NotifyParent(HWND hwnd, UINT event) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) {
            return;
        }
        parent = w->parent;
        id = w->id;
    }
    // The notice climbs through the ancestors, as Windows sends it to each of them.
    while (parent) {
        SendSelf(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(id)),
                 reinterpret_cast<LPARAM>(hwnd));
        // The parent is looked up again because its handler may have destroyed it. The climb ends
        // at the first ancestor that is no child or opts out, but that ancestor has already had
        // the message. The guard ends with this round, so the next send runs unlocked.
        Guard g(Lock());
        auto p = FindLocked(parent);
        if (!p || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) {
            break;
        }
        parent = p->parent;
    }
}

// Lists a window before its children and the children front to back. Read backwards, the list has
// descendants before their ancestors, which DestroyWindow needs for WM_NCDESTROY. The handle
// itself is pushed even if no such window exists, so the list is not empty and EnumChildWindows
// can drop its first entry. The caller holds Lock().
void CollectPreOrder(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    auto w = FindLocked(hwnd);
    if (!w) {
        return;
    }
    for (HWND c : w->children) {
        CollectPreOrder(c, out);
    }
}

}  // namespace

// The mutex that each Guard in this code takes. It may be taken again by the thread that holds it,
// but must be free while messages are sent or callbacks run.
std::recursive_mutex& Lock() {
    return D().mutex;
}

// For callers that already hold Lock(). The pointer stays usable after unlocking, but the window
// may have been destroyed by then, so code that sent a message in between looks it up again.
WindowPtr FindLocked(HWND hwnd) {
    return FindClassWindow(hwnd);
}

// Holds the lock for the lookup alone. The result is a snapshot: it keeps the object alive, not
// the window.
WindowPtr Find(HWND hwnd) {
    Guard g(Lock());
    return FindClassWindow(hwnd);
}

// Hands out the live list, not a copy: hold Lock() as long as the reference is in use, and copy
// the list before calling out to program code.
std::vector<HWND>& TopLevels() {
    return D().topLevels;
}

std::vector<HWND>& MessageOnlyWindows() {
    return D().messageOnly;
}

// Picks the z-order list the window belongs in. If the parent can no longer be found, the choice
// falls to the shared lists. DestroyWindow meets this case, since it unregisters a parent before
// its children; removing the child from a list it is not in then does nothing. The reference is
// good while Lock() is held.
std::vector<HWND>& SiblingsOf(const Window& w) {
    if (w.parent) {
        auto p = FindLocked(w.parent);
        if (p) {
            return p->children;
        }
    }
    return w.messageOnly ? D().messageOnly : D().topLevels;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// Lower-case form of a name, used as the key for classes and for window properties, so both ignore
// case. Null gives an empty key.
std::wstring ClassKey(LPCWSTR name) {
    std::wstring key = name ? name : L"";
    for (auto& c : key) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return key;
}

// A window's rect is relative to its parent's client area, and its client rect is relative to its
// own corner, so the origin is the sum of both over the chain of parents. A child at 10 without a
// frame, in a top-level window at 100 with a frame of 4, starts at 10 + 0 + 100 + 4 = 114.
POINT ClientOriginOnScreen(const Window& w) {
    POINT pt{w.rect.left + w.client.left, w.rect.top + w.client.top};
    HWND p = w.parent;
    while (p) {
        auto pw = FindLocked(p);
        if (!pw) {
            break;
        }
        pt.x += pw->rect.left + pw->client.left;
        pt.y += pw->rect.top + pw->client.top;
        p = pw->parent;
    }
    return pt;
}

// The rect of a window without parent is in screen coordinates already; a child's rect is shifted
// by the client origin of its parent.
RECT WindowRectOnScreen(const Window& w) {
    RECT r = w.rect;
    if (w.parent) {
        auto p = FindLocked(w.parent);
        if (p) {
            POINT o = ClientOriginOnScreen(*p);
            OffsetRect(&r, o.x, o.y);
        }
    }
    return r;
}

// A window counts as visible when it and all its ancestors have WS_VISIBLE. A parent that cannot
// be found makes it invisible. Being minimized or covered plays no part.
bool IsVisibleLocked(const Window& w) {
    if (!(w.style & WS_VISIBLE) || w.messageOnly) {
        return false;
    }
    HWND p = w.parent;
    while (p) {
        auto pw = FindLocked(p);
        if (!pw || !(pw->style & WS_VISIBLE)) {
            return false;
        }
        p = pw->parent;
    }
    return true;
}

// Looks at the window's own style alone; a disabled ancestor does not make it disabled here.
bool IsEnabledLocked(const Window& w) {
    return !(w.style & WS_DISABLED);
}

// Follows parents, not owners, so an owned popup is its own top level. An unknown handle gives
// null.
HWND TopLevelOf(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    while (w && w->parent) {
        auto p = FindLocked(w->parent);
        if (!p) {
            break;
        }
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

namespace {

// Finds the deepest child at a screen point. Children are tried front to back and the first whose
// shape contains the point wins, together with its own children; siblings behind it are not tried.
// Hidden and WS_EX_TRANSPARENT children are skipped with everything inside them. Disabled ones are
// returned, and WindowFromPoint deals with them.
HWND ChildAt(const Window& parent, POINT screen) {
    for (HWND c : parent.children) {
        auto cw = FindLocked(c);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT)) {
            continue;
        }
        if (!PointInWindowShape(*cw, screen)) {
            continue;
        }
        HWND deeper = ChildAt(*cw, screen);
        return deeper ? deeper : c;
    }
    return nullptr;
}

}  // namespace

// Walks the top-level windows from the front. A transparent window lets the point through to
// whatever lies behind it. When no child is hit the top-level window itself is the answer; null
// means the point is over none of this process's windows.
HWND HitTestWindow(POINT screen) {
    Guard g(Lock());
    for (HWND h : D().topLevels) {
        auto w = FindLocked(h);
        if (!w || !(w->style & WS_VISIBLE) || w->minimized || (w->exStyle & WS_EX_TRANSPARENT)) {
            continue;
        }
        if (!PointInWindowShape(*w, screen)) {
            continue;
        }
        HWND child = ChildAt(*w, screen);
        return child ? child : h;
    }
    return nullptr;
}

}  // namespace np::win

using namespace np::win;

// ---------------------------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // An atom cannot stand in for the name here, because the text becomes the key of the new
    // class. The structure size must match exactly.
    if (!wc || !wc->lpszClassName || wc->cbSize != sizeof(WNDCLASSEXW) || IS_INTRESOURCE(wc->lpszClassName) ||
        !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(Lock());
    std::wstring key = ClassKey(wc->lpszClassName);
    // The key ignores case, so a name that differs from an existing one in case alone is refused
    // as well, and the existing class stays as it is.
    if (D().classes.count(key)) {
        SetLastError(kErrorClassAlreadyExists);
        return 0;
    }
    auto cls = std::make_shared<WndClass>();
    cls->name = wc->lpszClassName;
    cls->atom = D().nextClassAtom++;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    // A negative count is taken as 0. These numbers become vector sizes, and -1 converted to
    // size_t would ask for an enormous block.
    cls->clsExtra = std::max(0, wc->cbClsExtra);
    cls->wndExtra = std::max(0, wc->cbWndExtra);
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->iconSmall = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    // A menu given by resource number is not kept; just a textual name is copied.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        cls->menuName = wc->lpszMenuName;
    }
    // These bytes exist once per class and are shared by its windows. The per-window bytes are
    // allocated when a window is created.
    cls->extra.assign(static_cast<size_t>(cls->clsExtra), 0);
    D().classes[key] = cls;
    return cls->atom;
}

// Copies the older structure into the extended one and registers that, so the name checks and the
// duplicate test are those of RegisterClassExW.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// Refused while windows of the class exist. The count goes up in CreateWindowExW and down at the
// end of DestroyWindow, so a class cannot be removed from within the WM_DESTROY handler of its
// last window.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Guard g(Lock());
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(kErrorClassDoesNotExist);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(kErrorClassHasWindows);
        return FALSE;
    }
    // The key is made from the stored name, since className may have been an atom.
    D().classes.erase(ClassKey(cls->name.c_str()));
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    Guard g(Lock());
    auto cls = FindClass(className);
    if (!cls || !wc) {
        SetLastError(kErrorClassDoesNotExist);
        return FALSE;
    }
    wc->cbSize = sizeof(WNDCLASSEXW);
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->clsExtra;
    wc->cbWndExtra = cls->wndExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    wc->lpszMenuName = nullptr;
    // Points into the class object, not to a copy. A caller that wants the name beyond
    // UnregisterClassW has to copy it.
    wc->lpszClassName = cls->name.c_str();
    wc->hIconSm = cls->iconSmall;
    // Windows answers the class atom through the BOOL result.
    return cls->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !buffer || maxCount <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // One place is kept for the terminator, and the result does not count it. For the class
    // NpAtlWindow and a buffer of 5 the caller gets NpAt and the answer 4.
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), maxCount - 1);
    std::copy_n(w->cls->name.c_str(), n, buffer);
    buffer[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The predefined indexes are negative and so cannot clash with offsets into the extra bytes. A
    // negative index not handled here ends in GetExtra, which rejects it.
    auto& c = *w->cls;
    switch (index) {
        case GCL_STYLE:
            return c.style;
        case GCLP_WNDPROC:
            return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCLP_HCURSOR:
            return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON:
            return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_HBRBACKGROUND:
            return reinterpret_cast<ULONG_PTR>(c.background);
        case GCW_ATOM:
            return c.atom;
        default:
            break;
    }
    return GetExtra<ULONG_PTR>(c.extra, index);
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The class object is shared, so a new style, cursor, icon or background is seen by all its
    // windows. The procedure is different: CreateWindowExW copies it into each window, so a new
    // one applies to windows created later. The atom is not among the cases and cannot be changed.
    auto& c = *w->cls;
    ULONG_PTR old = 0;
    switch (index) {
        case GCL_STYLE:
            old = c.style;
            c.style = static_cast<UINT>(value);
            return old;
        case GCLP_WNDPROC:
            old = reinterpret_cast<ULONG_PTR>(c.proc);
            c.proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GCLP_HCURSOR:
            old = reinterpret_cast<ULONG_PTR>(c.cursor);
            c.cursor = reinterpret_cast<HCURSOR>(value);
            return old;
        case GCLP_HICON:
            old = reinterpret_cast<ULONG_PTR>(c.icon);
            c.icon = reinterpret_cast<HICON>(value);
            return old;
        case GCLP_HBRBACKGROUND:
            old = reinterpret_cast<ULONG_PTR>(c.background);
            c.background = reinterpret_cast<HBRUSH>(value);
            return old;
        default:
            break;
    }
    return SetExtra<ULONG_PTR>(c.extra, index, static_cast<ULONG_PTR>(value));
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------------
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Registers the window first, then sends its opening messages in order: WM_GETMINMAXINFO (not
    // for children), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, the notice to the
    // parent, and last the showing. Messages are sent with the lock released and a handler may
    // destroy the window, hence the repeated checks. This pointer keeps the object usable even
    // then.
    auto w = std::make_shared<Window>();
    // Asked before taking our lock: the display may take its own lock to answer.
    const auto screens = Monitors();
    {
        Guard g(Lock());
        auto cls = FindClass(className);
        if (!cls) {
            SetLastError(kErrorCannotFindClass);
            return nullptr;
        }
        // HWND_MESSAGE is a marker and not a window, so it is turned into a flag before the parent
        // is looked up; otherwise the check below would refuse it.
        const bool messageOnly = parent == HWND_MESSAGE;
        if (messageOnly) {
            parent = nullptr;
        }
        if (parent && parent != kDesktopHandle && !FindLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (parent == kDesktopHandle) {
            parent = nullptr;
        }
        // A child needs a real parent. The desktop was turned into null just above, so a child of
        // the desktop is refused too; a message-only window may carry WS_CHILD.
        if ((style & WS_CHILD) && !parent && !messageOnly) {
            SetLastError(kErrorTopLevelWithChildStyle);
            return nullptr;
        }
        w->hwnd = reinterpret_cast<HWND>(D().nextHandle);
        D().nextHandle += 4;
        w->cls = cls;
        w->proc = cls->proc;
        // The window starts hidden whatever the caller asked for. ShowWindow sets the bit at the
        // end, so the window is not hit or activated half built and gets its show messages in the
        // regular way.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->messageOnly = messageOnly;
        w->tid = ThreadId();
        w->instance = instance;
        w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
        // The menu argument has two meanings. For a child it is the control id, which GetDlgItem
        // searches for; for other windows it is passed on in the CREATESTRUCT.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else if (parent) {
            // Owners are top-level windows. If the caller names a child, say a button in a dialog,
            // the climb through the parents makes the dialog's top-level window the owner.
            HWND root = parent;
            auto pw = FindLocked(root);
            while (pw && pw->parent) {
                root = pw->parent;
                pw = FindLocked(root);
            }
            w->owner = root;
        }
        // Default placement: overlapped windows cascade inside the primary work area; popups and
        // children start empty at their origin.
        const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
        const RECT work = screens.front().work;
        if (x == CW_USEDEFAULT) {
            if (overlapped) {
                // The offsets run 0, 26, 52 up to 182 and then start again at 0. A default x
                // decides y as well, so the y passed in is ignored in that case.
                int step = 26 * (D().cascade++ % 8);
                x = work.left + step;
                y = work.top + step;
            } else {
                x = 0;
                y = 0;
            }
        }
        if (width == CW_USEDEFAULT) {
            if (overlapped) {
                // Three quarters of the work area: 1440 by 780 on one of 1920 by 1040. As with the
                // position, a default width settles the height too.
                width = (work.right - work.left) * 3 / 4;
                height = (work.bottom - work.top) * 3 / 4;
            } else {
                width = 0;
                height = 0;
            }
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        w->normalRect = w->rect;
        RECT in = FrameInsets(style, exStyle);
        // A provisional client area from the standard frame, so that handlers of the first
        // messages that ask for it get a sensible answer. WM_NCCALCSIZE replaces it below. The
        // limits keep right and bottom from falling before left and top in a window smaller than
        // its frame.
        w->client = RECT{in.left, in.top, std::max<LONG>(in.left, (w->rect.right - w->rect.left) - in.right),
                         std::max<LONG>(in.top, (w->rect.bottom - w->rect.top) - in.bottom)};
        // The window must be in the map and in a sibling list before the first message, because
        // sending looks it up by handle.
        D().windows[w->hwnd] = w;
        if (w->parent) {
            auto pw = FindLocked(w->parent);
            PlaceInZOrder(pw->children, w->hwnd, HWND_TOP, false);
        } else if (messageOnly) {
            D().messageOnly.insert(D().messageOnly.begin(), w->hwnd);
        } else {
            PlaceInZOrder(D().topLevels, w->hwnd, HWND_TOP, (exStyle & WS_EX_TOPMOST) != 0);
        }
        // Counted before any message goes out, so the failure paths below can simply call
        // DestroyWindow, which takes it back.
        cls->windows++;
    }
    CurrentQueue();
    HWND hwnd = w->hwnd;
    if (!w->parent && !w->messageOnly) {
        // Top-level windows can be found and reached from the user's other programs.
        StartIpcServer();
    }

    CREATESTRUCTW cs;
    // The same structure goes to WM_NCCREATE and WM_CREATE. It carries the caller's full style,
    // including WS_VISIBLE, which the window itself does not have yet, and the position and size
    // after the defaults were filled in.
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = w->parent ? w->parent : w->owner;
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.cx = w->rect.right - w->rect.left;
    cs.cy = w->rect.bottom - w->rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!(style & WS_CHILD)) {
        MINMAXINFO mmi;
        RECT in = FrameInsets(style, exStyle);
        const RECT& work = screens.front().work;
        // The frame is added to the size and taken off the position, so the client area alone
        // fills the work area. With insets of 4 and 27 at the top, 1920 by 1040 becomes 1928 by
        // 1071 at (-4, -27).
        mmi.ptMaxSize =
            POINT{work.right - work.left + in.left + in.right, work.bottom - work.top + in.top + in.bottom};
        mmi.ptMaxPosition = POINT{-in.left, -in.top};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendSelf(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // Only windows with a sizing frame are held to the limits the handler left; for others the
        // message is sent and the answer not used. The upper bound is raised to the minimum
        // because std::clamp needs low <= high: with a minimum of 200 and a maximum of 100 the
        // width becomes 200.
        if (style & WS_THICKFRAME) {
            cs.cx = std::clamp<int>(cs.cx, mmi.ptMinTrackSize.x,
                                    std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            cs.cy = std::clamp<int>(cs.cy, mmi.ptMinTrackSize.y,
                                    std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            Guard g(Lock());
            w->rect.right = w->rect.left + cs.cx;
            w->rect.bottom = w->rect.top + cs.cy;
        }
    }
    // A result of 0 refuses the window. A procedure that handles this message without passing it
    // on has to return nonzero itself, and then also goes without the title, which DefNcCreate
    // stores.
    if (!SendSelf(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT rc;
    {
        Guard g(Lock());
        rc = w->rect;
    }
    // With wParam FALSE, lParam is a plain rectangle: the window rect goes in and the client rect
    // comes out, both in the parent's coordinates. It is a copy, so the handler cannot move the
    // window this way.
    SendSelf(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    {
        Guard g(Lock());
        if (w->destroyed) {
            return nullptr;
        }
        // Turns the answer into coordinates relative to the window's corner: a window at 100 whose
        // client area starts at 104 stores 4. An inverted answer is made empty just below.
        w->client = RECT{rc.left - w->rect.left, rc.top - w->rect.top, rc.right - w->rect.left,
                         rc.bottom - w->rect.top};
        if (w->client.right < w->client.left) {
            w->client.right = w->client.left;
        }
        if (w->client.bottom < w->client.top) {
            w->client.bottom = w->client.top;
        }
        EnsureSurface(*w);
    }
    // -1 refuses the window at this later point. The error code is set after DestroyWindow,
    // because the messages sent there could overwrite it.
    if (SendSelf(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // A handler can destroy its window during WM_CREATE and still return 0.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    // Sent although nothing was resized, so that a program can lay out its children in one place.
    // The client rect starts at (0, 0), which makes right and bottom the width and height.
    SendSelf(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    POINT origin;
    {
        Guard g(Lock());
        // WM_MOVE reports the corner of the client area, not of the window, in the parent's
        // coordinates or, for a window without parent, on the screen.
        origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    }
    SendSelf(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    NotifyParent(hwnd, WM_CREATE);
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        // The maximize and minimize bits of the style choose how the window is first shown.
        // Children ignore them and use SW_SHOWNA, so that creating a child does not activate
        // anything.
        int cmd = (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                  : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                          : SW_SHOW;
        if (style & WS_CHILD) {
            cmd = SW_SHOWNA;
        }
        ShowWindow(hwnd, cmd);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Must be called on the thread that created the window. The window is hidden and loses activation
// while it still works as a window; then its owned windows go, then the messages are sent, and
// last the whole tree leaves the map. Until that last step the handle remains valid for handlers.
BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->tid != ThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        Guard g(Lock());
        // A second call from one of the handlers below, for example in WM_DESTROY, ends here and
        // reports success without starting over.
        if (w->destroying) {
            return TRUE;
        }
        w->destroying = true;
    }
    NotifyParent(hwnd, WM_DESTROY);
    // Goes through SetWindowPos so that the window still gets its position messages. The second
    // test catches a window with its own visible bit set inside a hidden parent.
    if (IsWindowVisible(hwnd) || (w->style & WS_VISIBLE)) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Activation passes to the owner if there is one, else to the frontmost window that is
    // visible, enabled, not being destroyed and willing to be activated. If there is none, null
    // leaves no window active.
    if (GetActiveWindow() == hwnd) {
        HWND next = nullptr;
        {
            Guard g(Lock());
            if (w->owner && FindLocked(w->owner)) {
                next = w->owner;
            } else {
                for (HWND h : D().topLevels) {
                    auto o = FindLocked(h);
                    if (h != hwnd && o && (o->style & WS_VISIBLE) && !o->destroying &&
                        !(o->style & WS_DISABLED) && !(o->exStyle & WS_EX_NOACTIVATE)) {
                        next = h;
                        break;
                    }
                }
            }
        }
        ActivateWindow(next, WA_ACTIVE);
    }
    // Owned windows go first, as on Windows.
    std::vector<HWND> owned;
    {
        // Collected first and destroyed afterwards, because each DestroyWindow changes the list
        // being walked.
        Guard g(Lock());
        for (HWND h : D().topLevels) {
            auto o = FindLocked(h);
            if (o && o->owner == hwnd) {
                owned.push_back(h);
            }
        }
    }
    for (HWND h : owned) {
        WindowPtr o = Find(h);
        // A window of another thread cannot be destroyed from here. It stays and merely loses its
        // owner.
        if (o && o->tid == ThreadId()) {
            DestroyWindow(h);
        } else if (o) {
            Guard g(Lock());
            o->owner = nullptr;
        }
    }
    std::vector<HWND> tree;
    {
        Guard g(Lock());
        // Marking the whole tree makes DestroyWindow on any of its members return at once. A
        // handler that destroys its own children in WM_DESTROY therefore does not take away
        // windows this loop still has to visit.
        CollectPreOrder(hwnd, tree);
        for (HWND h : tree) {
            if (auto x = FindLocked(h)) {
                x->destroying = true;
            }
        }
    }
    // WM_DESTROY from the window down, WM_NCDESTROY from the leaves up.
    for (HWND h : tree) {
        if (Find(h)) {
            Send(h, WM_DESTROY, 0, 0);
        }
    }
    for (HWND h : tree) {
        ForgetWindowInput(h);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (Find(*it)) {
            Send(*it, WM_NCDESTROY, 0, 0);
        }
    }
    std::vector<std::pair<HWND, DWORD>> gone;
    bool topLevel;
    {
        Guard g(Lock());
        topLevel = !w->parent && !w->messageOnly;
        for (HWND h : tree) {
            auto x = FindLocked(h);
            if (!x) {
                continue;
            }
            // Set for those who still hold a WindowPtr: the object outlives its place in the map,
            // and CreateWindowExW reads this flag to notice that its window is gone.
            x->destroyed = true;
            RemoveFrom(SiblingsOf(*x), h);
            x->cls->windows--;
            DestroySurfacesOf(*x);
            gone.emplace_back(h, x->tid);
            D().windows.erase(h);
        }
    }
    // The thread ids were noted with the handles, as the windows can no longer be looked up. This
    // runs after the lock is released.
    for (auto& [h, tid] : gone) {
        ForgetWindowQueue(h, tid);
    }
    if (topLevel) {
        CurrentBackend().TopLevelDestroyed(hwnd);
    }
    return TRUE;
}

namespace np::win {

// Has to run on the thread given by tid, since DestroyWindow refuses windows of other threads. The
// handles are copied first because destruction erases from the map.
void DestroyThreadWindows(DWORD tid) {
    std::vector<HWND> mine;
    {
        Guard g(Lock());
        for (auto& [h, w] : D().windows) {
            // Top-level ones only: their children go with them.
            if (w->tid == tid && !w->parent && !w->destroying) {
                mine.push_back(h);
            }
        }
    }
    for (HWND h : mine) {
        // An owned window may have gone together with its owner earlier in this loop.
        if (IsWindow(h)) {
            DestroyWindow(h);
        }
    }
}

}  // namespace np::win

// True for the desktop without a lookup; handles of other programs are answered through the remote
// call. One of our own stays a window through WM_DESTROY and WM_NCDESTROY, until DestroyWindow
// removes it from the map.
BOOL IsWindow(HWND hwnd) {
    if (!hwnd) {
        return FALSE;
    }
    if (hwnd == kDesktopHandle) {
        return TRUE;
    }
    if (IsRemote(hwnd)) {
        return RemoteIsWindow(hwnd) ? TRUE : FALSE;
    }
    return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w && IsVisibleLocked(*w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w && IsEnabledLocked(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    if (IsRemote(hwnd)) {
        return RemoteIsIconic(hwnd) ? TRUE : FALSE;
    }
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

// True for descendants at any depth. The climb stops at the first window without WS_CHILD, so an
// owned popup is not a child of its owner, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = FindLocked(w->parent);
    }
    return FALSE;
}

// The result says whether the window was disabled before, not whether the call worked. The style
// changes first and the messages follow with the lock released, so their handlers already see the
// new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // The window is already in the wanted state, so no messages are sent. Disabling a disabled
        // window compares true with true and answers TRUE.
        if (wasDisabled == !enable) {
            return wasDisabled ? TRUE : FALSE;
        }
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
        }
    }
    if (!enable) {
        // A disabled window keeps neither the keyboard nor the mouse.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
            SetFocus(nullptr);
        }
        HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture))) {
            ReleaseCapture();
        }
        Send(hwnd, WM_CANCELMODE, 0, 0);
    }
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Indexes not listed are offsets into the window's own extra bytes; the predefined ones are
// negative and cannot clash with them. GWLP_HWNDPARENT gives the parent, or the owner when there
// is no parent.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            break;
    }
    return GetExtra<LONG_PTR>(w->extra, index);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    // Styles take a longer way than the other values. WM_STYLECHANGING shows the handler the new
    // style and lets it edit it; what it leaves in styleNew is stored, and WM_STYLECHANGED then
    // reports it. The lock is free during the sends, so the window is looked up again before the
    // change.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss;
        {
            Guard g(Lock());
            auto w = FindLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        }
        ss.styleNew = static_cast<DWORD>(value);
        Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            Guard g(Lock());
            auto w = FindLocked(hwnd);
            if (!w) {
                return 0;
            }
            if (index == GWL_STYLE) {
                w->style = ss.styleNew;
            } else {
                const bool wasLayered = (w->exStyle & WS_EX_LAYERED) != 0;
                w->exStyle = ss.styleNew;
                if (wasLayered && !(w->exStyle & WS_EX_LAYERED)) {
                    // Leaving layered mode forgets both ways of feeding a layered window.
                    w->layeredAttributes = false;
                    w->layeredUpdated = false;
                    w->layeredAlpha = 255;
                    w->layeredFlags = 0;
                }
                // WS_EX_TOPMOST may have changed, so the window is placed again, at the front of
                // the band it now belongs to.
                if (!w->parent && !w->messageOnly) {
                    PlaceInZOrder(D().topLevels, hwnd, HWND_TOP, (w->exStyle & WS_EX_TOPMOST) != 0);
                }
            }
        }
        Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        WindowContentChanged(hwnd);
        return static_cast<LONG_PTR>(ss.styleOld);
    }
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            // Changes the procedure of this one window. The old one is returned so that the new
            // one can pass messages on to it with CallWindowProcW, which is how SubclassWindow
            // works.
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_HWNDPARENT:
            // Sets the owner, and just for a window without parent. Moving a child to another
            // parent is the job of SetParent.
            old = reinterpret_cast<LONG_PTR>(w->owner);
            if (!w->parent) {
                w->owner = reinterpret_cast<HWND>(value);
            }
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        default:
            break;
    }
    return SetExtra<LONG_PTR>(w->extra, index, value);
}

// Cuts the value down to a LONG. That suits styles and ids; a pointer needs the Ptr form.
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    // Widened through DWORD, so that a style with the top bit set, such as WS_POPUP, is not
    // sign-extended into the upper half of the larger value.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        return static_cast<LONG>(
            SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------------------------
// Relations
// ---------------------------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
    // An overlapped window gives null even if it has an owner; GetWindow with GW_OWNER finds that
    // one.
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // As on Windows: the parent of a child window, else the owner of a popup.
    if (w->style & WS_CHILD) {
        return w->parent;
    }
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Keeps the window where it is on the screen and moves it to the front of its new siblings. The
// style is left alone, so a caller that turns a top-level window into a child has to set WS_CHILD
// itself. The result is the former parent, or the desktop for a window that had none.
HWND SetParent(HWND child, HWND newParent) {
    Guard g(Lock());
    auto w = FindLocked(child);
    if (!w || (newParent && newParent != HWND_MESSAGE && !FindLocked(newParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = w->parent ? w->parent : kDesktopHandle;
    // This and the next line work with the old parent and must come before it is replaced: the
    // sibling list is chosen by it, and the screen position is measured from it.
    RemoveFrom(SiblingsOf(*w), child);
    RECT screen = WindowRectOnScreen(*w);
    w->messageOnly = newParent == HWND_MESSAGE;
    w->parent = (newParent == HWND_MESSAGE) ? nullptr : newParent;
    if (w->parent) {
        auto p = FindLocked(w->parent);
        POINT o = ClientOriginOnScreen(*p);
        // From screen to the new parent's client coordinates: a window at 300 on the screen, under
        // a parent whose client area starts at 200, gets 100.
        w->rect = screen;
        OffsetRect(&w->rect, -o.x, -o.y);
        PlaceInZOrder(p->children, child, HWND_TOP, false);
    } else {
        w->rect = screen;
        if (w->messageOnly) {
            D().messageOnly.insert(D().messageOnly.begin(), child);
        } else {
            PlaceInZOrder(D().topLevels, child, HWND_TOP, (w->exStyle & WS_EX_TOPMOST) != 0);
        }
    }
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The siblings are ordered front to back, so GW_HWNDNEXT is the window behind and GW_HWNDPREV
    // the one in front. The ends are tested because stepping past them would leave the list.
    auto& sib = SiblingsOf(*w);
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST:
            return sib.empty() ? nullptr : sib.front();
        case GW_HWNDLAST:
            return sib.empty() ? nullptr : sib.back();
        case GW_HWNDNEXT:
            return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == sib.end() || it == sib.begin()) ? nullptr : *(it - 1);
        case GW_OWNER:
            return w->owner;
        case GW_CHILD:
            return w->children.empty() ? nullptr : w->children.front();
        // The frontmost owned window that is visible and enabled, or null if there is none.
        case GW_ENABLEDPOPUP:
            for (HWND h : D().topLevels) {
                auto o = FindLocked(h);
                if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) {
                    return h;
                }
            }
            return nullptr;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return nullptr;
    }
    switch (flags) {
        case GA_PARENT:
            return w->parent ? w->parent : kDesktopHandle;
        case GA_ROOT:
            return TopLevelOf(hwnd);
        case GA_ROOTOWNER: {
            HWND h = TopLevelOf(hwnd);
            auto x = FindLocked(h);
            // Goes on from owner to owner. Each owner is looked up because the stored handle may
            // name a window that no longer exists; the climb then stops at the last one found.
            while (x && x->owner && FindLocked(x->owner)) {
                h = x->owner;
                x = FindLocked(h);
            }
            return h;
        }
        default:
            return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    Guard g(Lock());
    if (!hwnd || hwnd == kDesktopHandle) {
        return D().topLevels.empty() ? nullptr : D().topLevels.front();
    }
    auto w = FindLocked(hwnd);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetDesktopWindow() {
    return kDesktopHandle;
}

HWND GetDlgItem(HWND dialog, int id) {
    Guard g(Lock());
    auto w = FindLocked(dialog);
    if (!w) {
        return nullptr;
    }
    // Searches direct children only, from the front, so with a repeated id the frontmost child is
    // returned.
    for (HWND c : w->children) {
        auto cw = FindLocked(c);
        if (cw && cw->id == id) {
            return c;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

// Works on a copy, because the callback runs without the lock and may create or destroy windows.
// Those destroyed meanwhile are skipped and new ones are not visited. A callback that returns
// FALSE ends the walk.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Guard g(Lock());
        list = D().topLevels;
    }
    for (HWND h : list) {
        if (IsWindow(h) && !proc(h, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Guard g(Lock());
        if (!parent || parent == kDesktopHandle) {
            list = D().topLevels;
        } else {
            // The list begins with the parent itself, which is not one of its children and is
            // dropped. For an unknown parent nothing remains and the call succeeds without a
            // callback.
            CollectPreOrder(parent, list);
            list.erase(list.begin());
        }
    }
    for (HWND h : list) {
        if (IsWindow(h) && !proc(h, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

// For a window of another program the process id is filled in, but the thread id is given as 0.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (IsRemote(hwnd)) {
        if (processId) {
            *processId = RemoteProcessId(hwnd);
        }
        return 0;
    }
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) {
        *processId = static_cast<DWORD>(::getpid());
    }
    return w->tid;
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !name) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A name given as an atom becomes # and its number, so 42 is stored as #42; a textual name
    // ignores case. GetPropW and RemovePropW must build the key in the same way. The handle is
    // stored as it is, and DestroyWindow does not release what it refers to.
    w->props[IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                  : ClassKey(name)] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto it = w->props.find(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                                 : ClassKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

// Returns the stored handle, so the caller can release what it refers to. Null means there was no
// such property, or that null was stored.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto key =
        IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : ClassKey(name);
    auto it = w->props.find(key);
    if (it == w->props.end()) {
        return nullptr;
    }
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Text and finding
// ---------------------------------------------------------------------------------------------
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // The text is not written here but sent, so that a control can react to it. It is stored when
    // the message reaches DefSetText. Null is sent as an empty text.
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

// maxCount includes the terminator, so at most maxCount - 1 characters are copied, and the result
// does not count the terminator. For an unknown window the buffer is set to an empty text.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) {
        return 0;
    }
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            buffer[0] = 0;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        tid = w->tid;
        if (tid != ThreadId()) {
            // Another thread's window answers from its stored text, so a hung thread cannot block us.
            int n = std::min<int>(static_cast<int>(w->text.size()), maxCount - 1);
            std::copy_n(w->text.c_str(), n, buffer);
            buffer[n] = 0;
            return n;
        }
    }
    return static_cast<int>(
        Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The same split as in GetWindowTextW, so that length and text come from the same source.
        // A window of another thread is not asked, even if its procedure has its own answer to
        // WM_GETTEXTLENGTH.
        if (w->tid != ThreadId()) {
            return static_cast<int>(w->text.size());
        }
    }
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    std::shared_ptr<WndClass> cls;
    {
        // Searches one list front to back: the top-level windows, the message-only windows or the
        // direct children of the parent. Null for a class or a title accepts any.
        Guard g(Lock());
        std::vector<HWND>* list = nullptr;
        if (!parent || parent == kDesktopHandle) {
            list = &D().topLevels;
        } else if (parent == HWND_MESSAGE) {
            list = &D().messageOnly;
        } else {
            auto p = FindLocked(parent);
            if (!p) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            list = &p->children;
        }
        // The search begins behind childAfter: with A, B, C and childAfter B just C is looked at.
        // A childAfter that is not in the list matches nothing.
        bool started = childAfter == nullptr;
        for (HWND h : *list) {
            if (!started) {
                started = h == childAfter;
                continue;
            }
            auto w = FindLocked(h);
            if (!w || w->destroying) {
                continue;
            }
            if (className) {
                if (IS_INTRESOURCE(className)) {
                    if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) {
                        continue;
                    }
                } else if (!EqualNoCase(w->cls->name, className)) {
                    continue;
                }
            }
            // Titles must match exactly, including case, unlike class names.
            if (windowName && w->text != windowName) {
                continue;
            }
            return h;
        }
    }
    // Other programs are asked when the search covers the desktop from its start and found nothing
    // here. With childAfter the caller is stepping through this process's list. An atom is left
    // out because it has a meaning just in the process that registered the class.
    if ((!parent || parent == kDesktopHandle) && !childAfter && (!className || !IS_INTRESOURCE(className))) {
        return FindRemoteWindow(className, windowName);
    }
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) {
        return FALSE;
    }
    // Answered from the first monitor and before the lock is taken, since the display may use a
    // lock of its own.
    if (hwnd == kDesktopHandle) {
        *rect = Monitors().front().rect;
        return TRUE;
    }
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = WindowRectOnScreen(*w);
    return TRUE;
}

// Gives the size of the client area with the corner at (0, 0); use ClientToScreen to learn where
// it lies.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) {
        return FALSE;
    }
    if (hwnd == kDesktopHandle) {
        RECT r = Monitors().front().rect;
        *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        return TRUE;
    }
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !pt) {
        return FALSE;
    }
    // With the client area at (104, 127) the screen point (110, 130) becomes (6, 3).
    // ClientToScreen adds the same origin.
    POINT o = ClientOriginOnScreen(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !pt) {
        return FALSE;
    }
    POINT o = ClientOriginOnScreen(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // Null and the desktop stand for the screen, with origin (0, 0). The points are shifted by the
    // difference of the two origins: from a window at (100, 50) to one at (30, 20) that is (+70,
    // +30). A rectangle can be passed as two points. The shift is also the result, dx in the low
    // word and dy in the high one, so 0 may mean a failure or no shift.
    Guard g(Lock());
    POINT a{0, 0};
    POINT b{0, 0};
    if (from && from != kDesktopHandle) {
        auto w = FindLocked(from);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        a = ClientOriginOnScreen(*w);
    }
    if (to && to != kDesktopHandle) {
        auto w = FindLocked(to);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        b = ClientOriginOnScreen(*w);
    }
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND WindowFromPoint(POINT pt) {
    // Disabled child windows are passed over for their parent, as Windows documents.
    HWND h = HitTestWindow(pt);
    // The climb is limited to children, so a disabled top-level window is returned as it is.
    while (h && !IsWindowEnabled(h) && (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) {
        h = GetParent(h);
    }
    return h;
}

// The point is in the parent's client coordinates. Direct children are tested by their rectangles
// alone, hidden and disabled ones included. Outside the parent's window rect the answer is null;
// inside, but over no child, it is the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Guard g(Lock());
    auto w = FindLocked(parent);
    if (!w) {
        return nullptr;
    }
    POINT o = ClientOriginOnScreen(*w);
    POINT screen{pt.x + o.x, pt.y + o.y};
    RECT wr = WindowRectOnScreen(*w);
    if (!PtInRect(&wr, screen)) {
        return nullptr;
    }
    for (HWND c : w->children) {
        auto cw = FindLocked(c);
        if (!cw) {
            continue;
        }
        RECT r = WindowRectOnScreen(*cw);
        if (PtInRect(&r, screen)) {
            return c;
        }
    }
    return parent;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) {
        return FALSE;
    }
    // The counterpart of DefNcCalcSize: both use FrameInsets, so a window of the resulting size
    // has the client area asked for. A client rect of (0, 0, 400, 300) with caption and sizing
    // frame becomes (-4, -27, 404, 304). The menu argument has no effect.
    RECT in = FrameInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Position, z-order and show state
// ---------------------------------------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The other position and show functions end up here. The steps are: WM_WINDOWPOSCHANGING,
    // which may edit the request, WM_NCCALCSIZE if size or frame changes, the change itself under
    // the lock, WM_WINDOWPOSCHANGED, and then activation. After the first message the code works
    // from wp, not from the arguments, or the handler's edits would be lost.
    WINDOWPOS wp;
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        Guard g(Lock());
        wp.hwnd = hwnd;
        wp.hwndInsertAfter = insertAfter;
        // Fields the caller leaves out are filled with the current values, so a handler sees a
        // complete position and size.
        wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
        wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
        wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(0, cx);
        wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(0, cy);
        wp.flags = flags;
        // Showing a visible window or hiding a hidden one is no change. Dropping the flag keeps
        // the steps below, such as the invalidation, from running for it.
        if ((w->style & WS_VISIBLE) && (flags & SWP_SHOWWINDOW)) {
            wp.flags &= ~SWP_SHOWWINDOW;
        }
        if (!(w->style & WS_VISIBLE) && (flags & SWP_HIDEWINDOW)) {
            wp.flags &= ~SWP_HIDEWINDOW;
        }
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    }
    RECT oldRect;
    RECT oldClient;
    RECT newRect;
    bool sizeChanged;
    bool topLevel;
    {
        Guard g(Lock());
        // The handler may have destroyed the window. The same test follows the WM_NCCALCSIZE
        // below.
        if (!FindLocked(hwnd)) {
            return FALSE;
        }
        oldRect = w->rect;
        oldClient = w->client;
        // Limited again, since the handler may have written a negative size.
        newRect = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
        sizeChanged = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                      (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
        topLevel = !w->parent && !w->messageOnly;
    }
    // The client rect is relative to the window's corner, so a mere move leaves it valid and needs
    // no WM_NCCALCSIZE.
    RECT newClient = oldClient;
    if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p;
        // In order: the new window rect, the old window rect and the old client rect, all in the
        // parent's coordinates. The handler replaces the first with the new client rect, which is
        // made relative to the window again below.
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top,
                         oldRect.left + oldClient.right, oldRect.top + oldClient.bottom};
        p.lppos = &wp;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        newClient = RECT{p.rgrc[0].left - newRect.left, p.rgrc[0].top - newRect.top,
                         p.rgrc[0].right - newRect.left, p.rgrc[0].bottom - newRect.top};
        newClient.right = std::max(newClient.right, newClient.left);
        newClient.bottom = std::max(newClient.bottom, newClient.top);
    }
    bool activate = false;
    {
        Guard g(Lock());
        if (!FindLocked(hwnd)) {
            return FALSE;
        }
        w->rect = newRect;
        w->client = newClient;
        if (!(wp.flags & SWP_NOZORDER)) {
            bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
            // Topmost is a matter of top-level windows. The style bit is changed before the
            // placing because PlaceInZOrder reads it to find the bands.
            if (topLevel) {
                if (wp.hwndInsertAfter == HWND_TOPMOST) {
                    w->exStyle |= WS_EX_TOPMOST;
                    topmost = true;
                } else if (wp.hwndInsertAfter == HWND_NOTOPMOST) {
                    w->exStyle &= ~WS_EX_TOPMOST;
                    topmost = false;
                }
            }
            PlaceInZOrder(SiblingsOf(*w), hwnd, wp.hwndInsertAfter, topmost && topLevel);
            if (topLevel && !(wp.flags & SWP_NOOWNERZORDER)) {
                // Owned windows stay in front of their owner.
                std::vector<HWND> owned;
                for (HWND h : D().topLevels) {
                    auto o = FindLocked(h);
                    if (o && o->owner == hwnd) {
                        owned.push_back(h);
                    }
                }
                for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
                    auto o = FindLocked(*it);
                    RemoveFrom(D().topLevels, *it);
                    // Looked up anew for each owned window, because removing it has invalidated
                    // earlier iterators.
                    auto self = std::find(D().topLevels.begin(), D().topLevels.end(), hwnd);
                    if ((o->exStyle & WS_EX_TOPMOST) || !topmost) {
                        D().topLevels.insert(self, *it);
                    } else {
                        D().topLevels.insert(D().topLevels.begin(), *it);
                    }
                }
            }
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
        }
        if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
        }
        if (sizeChanged) {
            EnsureSurface(*w);
        }
        // A move alone repaints nothing. A new size, a new frame or becoming visible invalidates
        // the window and all its descendants, unless the caller asked for no redraw.
        if (sizeChanged || (wp.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED))) {
            if (!(wp.flags & SWP_NOREDRAW)) {
                InvalidateLocked(*w, nullptr, true);
                std::vector<HWND> tree;
                CollectPreOrder(hwnd, tree);
                for (HWND h : tree) {
                    if (h == hwnd) {
                        continue;
                    }
                    if (auto c = FindLocked(h)) {
                        InvalidateLocked(*c, nullptr, true);
                    }
                }
            }
        }
        // Decided here, with the visible bit already updated, but carried out after the lock is
        // released. So showing a top-level window activates it unless SWP_NOACTIVATE,
        // WS_EX_NOACTIVATE or WS_DISABLED prevents it.
        activate = topLevel && !(wp.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && (w->style & WS_VISIBLE) &&
                   !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & WS_DISABLED);
    }
    // The flags sent with WM_WINDOWPOSCHANGED tell what really changed, not what was asked.
    // DefWindowPosChanged derives WM_MOVE and WM_SIZE from them: for a window moved by 10 the
    // client size flag is set and the client move flag is not, so just WM_MOVE follows.
    UINT changed = wp.flags;
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top) {
        changed |= SWP_NOCLIENTSIZE;
    }
    if (newRect.left + newClient.left == oldRect.left + oldClient.left &&
        newRect.top + newClient.top == oldRect.top + oldClient.top) {
        changed |= SWP_NOCLIENTMOVE;
    }
    if (!sizeChanged) {
        changed |= SWP_NOSIZE;
    }
    if (newRect.left == oldRect.left && newRect.top == oldRect.top) {
        changed |= SWP_NOMOVE;
    }
    WINDOWPOS done = wp;
    done.flags = changed;
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    if (activate) {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    WindowContentChanged(hwnd);
    return TRUE;
}

// The null given for the z-order equals HWND_TOP and would raise the window; SWP_NOZORDER keeps it
// from being used.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // SWP_NOACTIVATE is left out, so a visible and enabled top-level window is also activated.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Computes where a maximized window goes on the monitor it is nearest to, and lets the window
// correct it through WM_GETMINMAXINFO. It sends a message, so the lock must be free.
RECT MaximizedRect(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    auto screens = Monitors();
    int index = MonitorIndexForRect(rc, MONITOR_DEFAULTTONEAREST);
    const RECT mon = screens[static_cast<size_t>(std::max(0, index))].rect;
    const RECT work = screens[static_cast<size_t>(std::max(0, index))].work;
    RECT in = FrameInsets(w->style, w->exStyle);
    MINMAXINFO mmi;
    mmi.ptMaxSize =
        POINT{work.right - work.left + in.left + in.right, work.bottom - work.top + in.top + in.bottom};
    // Relative to the monitor and not to the whole desktop; the monitor's corner is added at the
    // end. On a monitor starting at 1920 a position of -4 becomes 1916.
    mmi.ptMaxPosition = POINT{work.left - mon.left - in.left, work.top - mon.top - in.top};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return RECT{mon.left + mmi.ptMaxPosition.x, mon.top + mmi.ptMaxPosition.y,
                mon.left + mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mon.top + mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

}  // namespace

namespace {

// Sent as lParam of WM_SHOWWINDOW, so that a popup can tell being hidden or shown along with its
// owner from a call made for itself, where lParam is 0.
constexpr LPARAM kParentClosing = 1;
constexpr LPARAM kParentOpening = 3;

// A minimized window takes the popups it owns off the screen and brings them back with it.
void ShowOwnedPopupsWith(HWND owner, bool show) {
    std::vector<HWND> owned;
    {
        Guard g(Lock());
        for (HWND h : D().topLevels) {
            auto o = FindLocked(h);
            if (!o || o->owner != owner) {
                continue;
            }
            // On hiding, just the popups visible at that moment are marked; on showing, just the
            // marked ones come back. A popup the program had hidden itself therefore stays hidden
            // when the owner returns.
            if (show ? o->hiddenWithOwner : (o->style & WS_VISIBLE) != 0) {
                o->hiddenWithOwner = !show;
                owned.push_back(h);
            }
        }
    }
    for (HWND h : owned) {
        Send(h, WM_SHOWWINDOW, show ? TRUE : FALSE, show ? kParentOpening : kParentClosing);
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                         SWP_NOACTIVATE);
    }
}

}  // namespace

// The result tells whether the window was visible before, not whether the call worked. The state
// is read once at the start; the flags and style bits are then changed before SetWindowPos,
// because the default handlers for the position messages read them.
BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible, minimized, maximized, child;
    {
        Guard g(Lock());
        wasVisible = (w->style & WS_VISIBLE) != 0;
        minimized = w->minimized;
        maximized = w->maximized;
        child = (w->style & WS_CHILD) != 0;
    }
    const UINT noActivate = child ? SWP_NOACTIVATE : 0;
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) {
                return FALSE;
            }
            Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // If the hidden window was active or one of its children had the focus, activation
            // goes to a visible owner, else to no window.
            if (GetActiveWindow() == hwnd || IsChild(hwnd, GetFocus())) {
                HWND owner = GetWindow(hwnd, GW_OWNER);
                ActivateWindow(owner && IsWindowVisible(owner) ? owner : nullptr, WA_ACTIVE);
            }
            return TRUE;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE: {
            if (!wasVisible) {
                Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            {
                Guard g(Lock());
                // Saved from the normal state alone. A window that goes from normal to maximized
                // to minimized keeps its first rect, and SW_RESTORE brings it back to that one,
                // not to the maximized state.
                if (!minimized && !maximized) {
                    w->normalRect = w->rect;
                }
                // Must come before SetWindowPos: DefWindowPosChanging applies no size limits to a
                // minimized window, while otherwise the small size below would be raised to the
                // minimum. The flag also makes the resulting WM_SIZE say SIZE_MINIMIZED.
                w->minimized = true;
                w->maximized = false;
                w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            }
            // SWP_FRAMECHANGED makes DefWindowPosChanged send WM_SIZE even if the client size
            // happens to stay the same, so the new state is reported in any case.
            SetWindowPos(hwnd, nullptr, kMinimizedX, kMinimizedX, 160, 28,
                         SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            if (!minimized) {
                ShowOwnedPopupsWith(hwnd, false);
            }
            if (GetActiveWindow() == hwnd) {
                ActivateWindow(nullptr, WA_ACTIVE);
            }
            return wasVisible ? TRUE : FALSE;
        }
        case SW_SHOWMAXIMIZED: {
            if (!wasVisible) {
                Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            {
                Guard g(Lock());
                if (!minimized && !maximized) {
                    w->normalRect = w->rect;
                }
                w->minimized = false;
                w->maximized = true;
                w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            }
            RECT r = MaximizedRect(hwnd);
            // The maximized flag is already set, so the sizing limits do not cut this rect down
            // and WM_SIZE reports SIZE_MAXIMIZED.
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | noActivate);
            if (minimized) {
                ShowOwnedPopupsWith(hwnd, true);
            }
            return wasVisible ? TRUE : FALSE;
        }
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
        case SW_SHOWNOACTIVATE:
        case SW_SHOW:
        case SW_SHOWNA: {
            // SW_SHOW and SW_SHOWNA are left out on purpose of the condition: they show a
            // minimized or maximized window without changing that state.
            const bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                                  cmd == SW_SHOWNOACTIVATE) &&
                                 (minimized || maximized);
            const bool activate = !child && (cmd == SW_SHOW || cmd == SW_RESTORE || cmd == SW_SHOWNORMAL ||
                                             cmd == SW_SHOWDEFAULT);
            if (!wasVisible) {
                Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            if (restore) {
                RECT r;
                {
                    Guard g(Lock());
                    // The flags are cleared before the window is moved back, so that the size
                    // limits hold again and WM_SIZE reports SIZE_RESTORED.
                    r = w->normalRect;
                    w->minimized = false;
                    w->maximized = false;
                    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                }
                SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_SHOWWINDOW | SWP_FRAMECHANGED | (activate ? 0u : SWP_NOACTIVATE));
                if (minimized) {
                    ShowOwnedPopupsWith(hwnd, true);
                }
            } else {
                // Position and size stay. Activating also raises the window, since SWP_NOZORDER is
                // then left out and the null before the coordinates means HWND_TOP; without
                // activation the z-order stays as well.
                SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0u : SWP_NOACTIVATE) |
                                 (activate ? 0u : SWP_NOZORDER));
            }
            return wasVisible ? TRUE : FALSE;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !placement) {
        return FALSE;
    }
    placement->flags = 0;
    placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // The normal position is the place the window would return to: the saved rect while it is
    // minimized or maximized, else the current one.
    placement->rcNormalPosition = (w->minimized || w->maximized) ? w->normalRect : w->rect;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The default window procedure
// ---------------------------------------------------------------------------------------------
namespace {

// Tells which part of the window a screen point is on. The order of the tests matters: client area
// first, then the sizing edges, then the caption, and what is left is border. A minimized window
// is all caption.
LRESULT DefaultHitTest(HWND hwnd, POINT screen) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return HTNOWHERE;
    }
    RECT wr = WindowRectOnScreen(*w);
    if (!PtInRect(&wr, screen)) {
        return HTNOWHERE;
    }
    if (w->minimized) {
        return HTCAPTION;
    }
    POINT o = ClientOriginOnScreen(*w);
    RECT client{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
    if (PtInRect(&client, screen)) {
        return HTCLIENT;
    }
    if (w->style & WS_THICKFRAME) {
        const int f = kSizeFrame;
        // Right and bottom of a rect are exclusive, hence the >= on those sides. A window from 100
        // to 500 has its left edge at 100 to 103 and its right edge at 496 to 499.
        const bool left = screen.x < wr.left + f;
        const bool right = screen.x >= wr.right - f;
        const bool top = screen.y < wr.top + f;
        const bool bottom = screen.y >= wr.bottom - f;
        // Corners are tested before sides, because a point in a corner meets the conditions of two
        // sides.
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Comes after the edges, so the topmost pixels of a sizable window resize it and do not drag
    // it.
    if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < o.y) {
        return HTCAPTION;
    }
    return HTBORDER;
}

// Opposite edges and corners share a cursor, as they resize along the same line. Caption, border
// and anything else get the arrow.
HCURSOR CursorForHit(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return LoadCursorW(nullptr, IDC_SIZEWE);
        case HTTOP:
        case HTBOTTOM:
            return LoadCursorW(nullptr, IDC_SIZENS);
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return LoadCursorW(nullptr, IDC_SIZENWSE);
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return LoadCursorW(nullptr, IDC_SIZENESW);
        default:
            return LoadCursorW(nullptr, IDC_ARROW);
    }
}

}  // namespace

namespace {

// Dragging a window by its caption or one of its sizing edges, as the system's move and size loop
// does: the window takes the capture and follows the mouse until the button comes up, Escape is
// pressed or the capture goes elsewhere. edge: 0 to move, else 1..8 (left, right, top, top-left,
// top-right, bottom, bottom-left, bottom-right). origin: where the button went down, on the screen.
void MoveSizeLoop(HWND hwnd, int edge, POINT origin) {
    RECT start;
    GetWindowRect(hwnd, &start);
    // SetWindowPos expects a child's position in its parent's client coordinates, so the screen
    // rect is converted, as two points.
    if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<LPPOINT>(&start), 2);
    }
    SetCapture(hwnd);
    Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    const bool left = edge == 1 || edge == 4 || edge == 7;
    const bool right = edge == 2 || edge == 5 || edge == 8;
    const bool top = edge == 3 || edge == 4 || edge == 5;
    const bool bottom = edge == 6 || edge == 7 || edge == 8;
    MSG msg;
    // Ends when the capture is lost or GetMessageW returns 0. The loop fetches the messages of the
    // whole thread and dispatches what is not its own, so the program's other windows stay alive
    // during the drag.
    while (GetCapture() == hwnd && GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            // Escape puts back the rect from before the drag.
            SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left,
                         start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        const bool move = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
        const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
        if (!move && !up) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        // Measured from the point of the press and applied to the starting rect, not to the last
        // one. Corrections made by limits or handlers thus do not add up: a press at 500 and a
        // mouse now at 530 always means 30 from the start.
        const LONG dx = msg.pt.x - origin.x;
        const LONG dy = msg.pt.y - origin.y;
        RECT r = start;
        if (edge == 0) {
            OffsetRect(&r, dx, dy);
            // The handler may edit the rect, for instance to snap it, and SetWindowPos below uses
            // what it leaves. The same holds for WM_SIZING.
            Send(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            r.left += left ? dx : 0;
            r.right += right ? dx : 0;
            r.top += top ? dy : 0;
            r.bottom += bottom ? dy : 0;
            Send(hwnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
        }
        // Also done for the button coming up, so the place of the release counts.
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (edge == 0 ? SWP_NOSIZE : 0u));
        if (up) {
            break;
        }
    }
    // Released just if it is still ours; if it went elsewhere, the new holder keeps it.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// The window a child passes the messages it does not take itself on to: its parent; none for a
// top-level window (whose GetParent would be its owner).
HWND ForwardingParent(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    return parent && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? parent : nullptr;
}

}  // namespace

namespace {

// ---- The default window procedure: one small handler per message --------------------------------

struct DefaultCall {
    HWND hwnd;
    // Kept alive by the pointer DefWindowProcW holds during the call. Handlers must still take
    // Lock() to read or change it, release it before sending anything, and not keep the reference.
    Window& w;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Stores the title given at creation without a WM_SETTEXT. A name that is a resource number is no
// text and is skipped. TRUE lets the creation go on.
LRESULT DefNcCreate(const DefaultCall& c) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(c.lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        Guard g(Lock());
        c.w.text = cs->lpszName;
    }
    return TRUE;
}

LRESULT DefNcCalcSize(const DefaultCall& c) {
    DWORD style, exStyle;
    {
        Guard g(Lock());
        style = c.w.style;
        exStyle = c.w.exStyle;
    }
    RECT in = FrameInsets(style, exStyle);
    // wParam tells what lParam points to: CreateWindowExW passes a plain rect, SetWindowPos the
    // larger structure, whose first rect is the one to change.
    RECT* r = c.wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)->rgrc[0]
                       : reinterpret_cast<RECT*>(c.lParam);
    if (r) {
        r->left += in.left;
        r->top += in.top;
        // Keeps a window narrower than its frame from getting an inverted client area: from 100 to
        // 105 with insets of 4, left becomes 104 and right the larger of 104 and 101, thus 104.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
    }
    return 0;
}

LRESULT DefNcHitTest(const DefaultCall& c) {
    // The coordinates are taken as signed, since a monitor left of or above the primary one has
    // negative positions.
    return DefaultHitTest(c.hwnd, POINT{GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)});
}

LRESULT DefSetText(const DefaultCall& c) {
    bool topLevel;
    {
        Guard g(Lock());
        c.w.text = c.lParam ? reinterpret_cast<LPCWSTR>(c.lParam) : L"";
        topLevel = !c.w.parent;
    }
    // A top-level window's text is its title on the desktop.
    if (topLevel) {
        WindowContentChanged(c.hwnd);
    }
    return TRUE;
}

LRESULT DefGetText(const DefaultCall& c) {
    auto* buffer = reinterpret_cast<LPWSTR>(c.lParam);
    int max = static_cast<int>(c.wParam);
    if (!buffer || max <= 0) {
        return 0;
    }
    Guard g(Lock());
    // The count in wParam includes the terminator: with room for 4, the text Hello gives Hel and
    // the result 3.
    int n = std::min<int>(static_cast<int>(c.w.text.size()), max - 1);
    std::copy_n(c.w.text.c_str(), n, buffer);
    buffer[n] = 0;
    return n;
}

LRESULT DefGetTextLength(const DefaultCall& c) {
    Guard g(Lock());
    return static_cast<LRESULT>(c.w.text.size());
}

// BeginPaint and EndPaint mark the window as painted. Without them the invalid area would remain
// and WM_PAINT would keep coming.
LRESULT DefPaint(const DefaultCall& c) {
    PAINTSTRUCT ps;
    BeginPaint(c.hwnd, &ps);
    EndPaint(c.hwnd, &ps);
    return 0;
}

LRESULT DefEraseBackground(const DefaultCall& c) {
    DefaultErase(c.hwnd, reinterpret_cast<HDC>(c.wParam));
    return 1;
}

LRESULT DefClose(const DefaultCall& c) {
    DestroyWindow(c.hwnd);
    return 0;
}

LRESULT DefSysCommand(const DefaultCall& c) {
    // The low four bits of the command are not part of it. For SC_SIZE they hold the edge: 0xF008
    // is SC_SIZE with edge 8, bottom right. The mask must therefore be applied before comparing.
    switch (c.wParam & 0xFFF0) {
        case SC_CLOSE:
            Send(c.hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(c.hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(c.hwnd, SW_MAXIMIZE);
            break;
        case SC_MOVE:
        case SC_SIZE: {
            // The press that started it, not where the mouse is by the time we look.
            DWORD pos = c.lParam ? static_cast<DWORD>(c.lParam) : GetMessagePos();
            // Each half is cast to SHORT so that negative screen coordinates survive.
            POINT origin{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
            // A maximized window is neither dragged nor sized.
            if (!IsZoomed(c.hwnd)) {
                MoveSizeLoop(c.hwnd, (c.wParam & 0xFFF0) == SC_MOVE ? 0 : static_cast<int>(c.wParam & 0x0F),
                             origin);
            }
            break;
        }
        case SC_RESTORE:
            ShowWindow(c.hwnd, SW_RESTORE);
            break;
        default:
            break;
    }
    return 0;
}

LRESULT DefNcLButtonDown(const DefaultCall& c) {
    // A press on the caption moves the window, one on a sizing edge resizes it.
    if (c.wParam == HTCAPTION) {
        Send(c.hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, c.lParam);
    } else if (c.wParam >= HTLEFT && c.wParam <= HTBOTTOMRIGHT) {
        // The hit codes HTLEFT to HTBOTTOMRIGHT, 10 to 17, follow the same order as the edges of
        // MoveSizeLoop, so subtracting 10 and adding 1 gives 1 to 8. lParam carries the point of
        // the press along.
        Send(c.hwnd, WM_SYSCOMMAND, SC_SIZE | (c.wParam - HTLEFT + 1), c.lParam);
    }
    return 0;
}

LRESULT DefNcLButtonDoubleClick(const DefaultCall& c) {
    // Toggles between maximized and restored, but just for a window that has a maximize box.
    if (c.wParam == HTCAPTION && (GetWindowLongPtrW(c.hwnd, GWL_STYLE) & WS_MAXIMIZEBOX)) {
        Send(c.hwnd, WM_SYSCOMMAND, IsZoomed(c.hwnd) ? SC_RESTORE : SC_MAXIMIZE, c.lParam);
    }
    return 0;
}

LRESULT DefSysKeyDown(const DefaultCall& c) {
    // Alt+F4 closes the top-level window, delivered like a keyboard-chosen Close.
    if (c.wParam == VK_F4 && (c.lParam & (1 << 29))) {
        HWND root = GetAncestor(c.hwnd, GA_ROOT);
        PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
}

// Holds a window with a sizing frame to its smallest and largest size, after WM_GETMINMAXINFO gave
// the window a chance to set them. Minimized and maximized windows are exempt, since their sizes
// lie outside these limits by design. A procedure that keeps this message to itself goes without
// the limits.
LRESULT DefWindowPosChanging(const DefaultCall& c) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(c.lParam);
    bool track;
    {
        Guard g(Lock());
        track = (c.w.style & WS_THICKFRAME) && !c.w.minimized && !c.w.maximized;
    }
    if (wp && track && !(wp->flags & SWP_NOSIZE)) {
        MINMAXINFO mmi;
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        Send(c.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x,
                                 std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y,
                                 std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    }
    return 0;
}

// WM_MOVE and WM_SIZE come from here. A procedure that handles WM_WINDOWPOSCHANGED without passing
// it on does not get them after a SetWindowPos.
LRESULT DefWindowPosChanged(const DefaultCall& c) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(c.lParam);
    if (!wp) {
        return 0;
    }
    RECT client;
    POINT origin;
    WPARAM state;
    {
        Guard g(Lock());
        client = c.w.client;
        origin = POINT{c.w.rect.left + client.left, c.w.rect.top + client.top};
        state = c.w.minimized ? SIZE_MINIMIZED : c.w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }
    if (!(wp->flags & SWP_NOCLIENTMOVE)) {
        Send(c.hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
    // A changed frame sends WM_SIZE even with an unchanged client size, which is how a change
    // between restored, maximized and minimized is reported.
    if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
        Send(c.hwnd, WM_SIZE, state,
             MAKELPARAM(static_cast<WORD>(client.right - client.left),
                        static_cast<WORD>(client.bottom - client.top)));
    }
    return 0;
}

LRESULT DefSetCursor(const DefaultCall& c) {
    // The parent is asked first, and its default handler asks its own parent in turn, so the
    // outermost ancestor gets the first say. A nonzero answer means the cursor is set and ends the
    // matter.
    if (HWND parent = ForwardingParent(c.hwnd); parent && Send(parent, WM_SETCURSOR, c.wParam, c.lParam)) {
        return TRUE;
    }
    const LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(c.lParam)));
    if (hit == HTCLIENT) {
        HCURSOR cursor;
        {
            Guard g(Lock());
            cursor = c.w.cls->cursor;
        }
        // A class without a cursor leaves the current one as it is; the program sets it itself.
        if (cursor) {
            SetCursor(cursor);
        }
        return cursor ? TRUE : FALSE;
    }
    SetCursor(CursorForHit(hit));
    return FALSE;
}

// The parent's answer is taken if it is not 0, so a container can keep a click on one of its
// children from activating the window. Without an answer the click activates.
LRESULT DefMouseActivate(const DefaultCall& c) {
    if (HWND parent = ForwardingParent(c.hwnd)) {
        if (LRESULT r = Send(parent, WM_MOUSEACTIVATE, c.wParam, c.lParam)) {
            return r;
        }
    }
    return MA_ACTIVATE;
}

// Wheels and context menus a child leaves go to its parent.
LRESULT DefToParent(const DefaultCall& c) {
    HWND parent = ForwardingParent(c.hwnd);
    return parent ? Send(parent, c.msg, c.wParam, c.lParam) : 0;
}

LRESULT DefActivate(const DefaultCall& c) {
    // An activated window takes the keyboard focus, except while it is minimized.
    if (LOWORD(c.wParam) != WA_INACTIVE && !IsIconic(c.hwnd)) {
        SetFocus(c.hwnd);
    }
    return 0;
}

LRESULT DefTrue(const DefaultCall&) {
    return TRUE;
}

LRESULT DefSetIcon(const DefaultCall& c) {
    HICON previous;
    {
        Guard g(Lock());
        // Anything other than ICON_BIG goes into the small slot. The former icon is returned and
        // not destroyed, so it remains the caller's to release.
        HICON& slot = c.wParam == ICON_BIG ? c.w.iconBig : c.w.iconSmall;
        previous = slot;
        slot = reinterpret_cast<HICON>(c.lParam);
    }
    // The desktop shows it in the task bar and the window list.
    WindowContentChanged(c.hwnd);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT DefGetIcon(const DefaultCall& c) {
    Guard g(Lock());
    if (c.wParam == ICON_BIG) {
        return reinterpret_cast<LRESULT>(c.w.iconBig);
    }
    // ICON_SMALL2 falls back to the big one, as Windows makes a small one from it.
    HICON small = c.w.iconSmall;
    return reinterpret_cast<LRESULT>(small || c.wParam != ICON_SMALL2 ? small : c.w.iconBig);
}

using DefaultHandler = LRESULT (*)(const DefaultCall&);

struct DefaultEntry {
    UINT msg;
    DefaultHandler handler;
};

// Every message DefWindowProcW does something with; all others answer 0.
constexpr DefaultEntry kDefaultHandlers[] = {
    {WM_NCCREATE, DefNcCreate},
    {WM_NCCALCSIZE, DefNcCalcSize},
    {WM_NCHITTEST, DefNcHitTest},
    {WM_SETTEXT, DefSetText},
    {WM_GETTEXT, DefGetText},
    {WM_GETTEXTLENGTH, DefGetTextLength},
    {WM_PAINT, DefPaint},
    {WM_ERASEBKGND, DefEraseBackground},
    {WM_CLOSE, DefClose},
    {WM_SYSCOMMAND, DefSysCommand},
    {WM_NCLBUTTONDOWN, DefNcLButtonDown},
    {WM_NCLBUTTONDBLCLK, DefNcLButtonDoubleClick},
    {WM_SYSKEYDOWN, DefSysKeyDown},
    {WM_WINDOWPOSCHANGING, DefWindowPosChanging},
    {WM_WINDOWPOSCHANGED, DefWindowPosChanged},
    {WM_SETCURSOR, DefSetCursor},
    {WM_MOUSEACTIVATE, DefMouseActivate},
    {WM_MOUSEWHEEL, DefToParent},
    {WM_MOUSEHWHEEL, DefToParent},
    {WM_CONTEXTMENU, DefToParent},
    {WM_ACTIVATE, DefActivate},
    {WM_NCACTIVATE, DefTrue},
    {WM_QUERYENDSESSION, DefTrue},
    {WM_SETICON, DefSetIcon},
    {WM_GETICON, DefGetIcon},
};

// A plain search through the table, where the first entry for a message counts. Null tells
// DefWindowProcW that there is nothing to do. To handle another message by default, add an entry
// to the table.
DefaultHandler DefaultHandlerOf(UINT msg) {
    for (const DefaultEntry& e : kDefaultHandlers) {
        if (e.msg == msg) {
            return e.handler;
        }
    }
    return nullptr;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const DefaultHandler handler = DefaultHandlerOf(msg);
    // The window is looked up just when the message has a handler. This pointer keeps the object
    // alive until the handler returns, even when the handler destroys the window, as DefClose
    // does. An unknown window gives 0.
    WindowPtr w = handler ? Find(hwnd) : nullptr;
    return w ? handler(DefaultCall{hwnd, *w, msg, wParam, lParam}) : 0;
}
