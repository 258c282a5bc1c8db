// Mouse and keyboard: routing of injected input to windows (hit testing, capture, disabled
// windows, double clicks, mouse activation), mouse-leave and hover tracking, key state, focus and
// activation, cursors and the caret.
#include <algorithm>
#include <array>

#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/win/Backend.h"
#include "platform/win/InputInjection.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

constexpr UINT kDoubleClickMs = 500;
constexpr UINT kHoverDefaultMs = 400;
constexpr int kHoverSize = 4;
constexpr WORD kStockCursorBase = 0x7F00;  // IDC_ARROW and friends are 32512 and up

struct Tracking {
    HWND hwnd = nullptr;
    DWORD flags = 0;  // TME_LEAVE, TME_HOVER, TME_NONCLIENT
    DWORD hoverMs = 0;
    std::uint64_t hoverStart = 0;
    POINT hoverPos;
};

struct LastClick {
    HWND hwnd = nullptr;
    UINT button = 0;
    std::uint64_t time = 0;
    POINT pos;
    bool nonClient = false;
};

struct InputState {
    POINT cursor{100, 100};
    HWND capture = nullptr;
    HWND focus = nullptr;
    HWND active = nullptr;
    bool appActive = false;
    std::array<BYTE, 256> syncKeys{};
    std::array<BYTE, 256> asyncKeys{};
    Tracking tracking;
    LastClick lastClick;
    bool clipped = false;
    RECT clip;
    HCURSOR cursorShape = nullptr;
    int cursorShowCount = 0;
    // Caret.
    HWND caretOwner = nullptr;
    int caretWidth = 0;
    int caretHeight = 0;
    POINT caretPos;
    int caretHide = 1;
    UINT caretBlink = 530;
};

InputState& S() {
    static auto* s = new InputState();
    return *s;
}

bool Down(const std::array<BYTE, 256>& keys, int vk) {
    return (keys[static_cast<size_t>(vk) & 0xFF] & 0x80) != 0;
}

void SetKey(std::array<BYTE, 256>& keys, int vk, bool down) {
    BYTE& k = keys[static_cast<size_t>(vk) & 0xFF];
    if (down && !(k & 0x80)) {
        k ^= 0x01;  // toggled on each press, as Caps Lock shows
    }
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

void SetKeyWithSides(std::array<BYTE, 256>& keys, int vk, bool down) {
    SetKey(keys, vk, down);
    auto generic = [&](int left, int right, int both) {
        if (vk == left || vk == right) {
            SetKey(keys, both, Down(keys, left) || Down(keys, right));
        } else if (vk == both) {
            SetKey(keys, left, down);
        }
    };
    generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    generic(VK_LMENU, VK_RMENU, VK_MENU);
}

WPARAM MouseKeyFlags(const std::array<BYTE, 256>& keys) {
    WPARAM mk = 0;
    if (Down(keys, VK_LBUTTON))
        mk |= MK_LBUTTON;
    if (Down(keys, VK_RBUTTON))
        mk |= MK_RBUTTON;
    if (Down(keys, VK_MBUTTON))
        mk |= MK_MBUTTON;
    if (Down(keys, VK_SHIFT))
        mk |= MK_SHIFT;
    if (Down(keys, VK_CONTROL))
        mk |= MK_CONTROL;
    return mk;
}

WPARAM CurrentMouseKeys() {
    Guard g(Lock());
    return MouseKeyFlags(S().asyncKeys);
}

LPARAM PackPoint(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

POINT ToClient(HWND hwnd, POINT screen) {
    ScreenToClient(hwnd, &screen);
    return screen;
}

// The window that gets mouse input at a point, and its hit-test code.
HWND MouseTarget(POINT pt, LRESULT& hit) {
    HWND hwnd = HitTestWindow(pt);
    while (hwnd) {
        hit = Send(hwnd, WM_NCHITTEST, 0, PackPoint(pt));
        if (hit != HTTRANSPARENT) {
            break;
        }
        hwnd = GetParent(hwnd);
        if (hwnd && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) && GetAncestor(hwnd, GA_ROOT) != hwnd) {
            hwnd = nullptr;
        }
    }
    if (!hwnd) {
        return nullptr;
    }
    // A disabled child passes the mouse to its parent; a disabled top-level window takes nothing.
    while (hwnd && !IsWindowEnabled(hwnd)) {
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
            hwnd = GetParent(hwnd);
            if (hwnd) {
                hit = Send(hwnd, WM_NCHITTEST, 0, PackPoint(pt));
            }
        } else {
            hit = HTERROR;
            return hwnd;
        }
    }
    return hwnd;
}

void EndLeaveTracking(HWND hwnd, LRESULT hit) {
    Tracking t;
    {
        Guard g(Lock());
        t = S().tracking;
        if (!t.hwnd || !(t.flags & TME_LEAVE)) {
            return;
        }
        const bool nonClientTracking = (t.flags & TME_NONCLIENT) != 0;
        const bool stillInside =
            t.hwnd == hwnd && (nonClientTracking ? hit != HTCLIENT : hit == HTCLIENT) && hit != HTERROR;
        if (stillInside) {
            return;
        }
        S().tracking = Tracking{};
    }
    PostInput(t.hwnd, (t.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

HWND EnabledPopupOf(HWND top) {
    HWND popup = GetWindow(top, GW_ENABLEDPOPUP);
    return popup;
}

}  // namespace

void InputMessageRetrieved(const MSG& msg) {
    Guard g(Lock());
    auto& keys = S().syncKeys;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            SetKeyWithSides(keys, static_cast<int>(msg.wParam), true);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            SetKeyWithSides(keys, static_cast<int>(msg.wParam), false);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            SetKey(keys, VK_LBUTTON, true);
            break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            SetKey(keys, VK_LBUTTON, false);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
            SetKey(keys, VK_RBUTTON, true);
            break;
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            SetKey(keys, VK_RBUTTON, false);
            break;
        case WM_MBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            SetKey(keys, VK_MBUTTON, true);
            break;
        case WM_MBUTTONUP:
        case WM_NCMBUTTONUP:
            SetKey(keys, VK_MBUTTON, false);
            break;
        default:
            break;
    }
}

void CheckHover(ThreadQueue& q) {
    Tracking t;
    POINT cursor;
    {
        Guard g(Lock());
        t = S().tracking;
        cursor = S().cursor;
        if (!t.hwnd || !(t.flags & TME_HOVER)) {
            return;
        }
        auto w = FindLocked(t.hwnd);
        if (!w || w->tid != q.tid || NowMs() < t.hoverStart + t.hoverMs) {
            return;
        }
        // Hover fires once per request.
        S().tracking.flags &= ~TME_HOVER;
        if (!S().tracking.flags) {
            S().tracking = Tracking{};
        }
    }
    if (t.flags & TME_NONCLIENT) {
        LRESULT hit = Send(t.hwnd, WM_NCHITTEST, 0, PackPoint(cursor));
        PostInput(t.hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), PackPoint(cursor));
    } else {
        PostInput(t.hwnd, WM_MOUSEHOVER, CurrentMouseKeys(), PackPoint(ToClient(t.hwnd, cursor)));
    }
}

int LastTimerOrHoverDue() {
    Guard g(Lock());
    const Tracking& t = S().tracking;
    if (!t.hwnd || !(t.flags & TME_HOVER)) {
        return -1;
    }
    const std::uint64_t due = t.hoverStart + t.hoverMs;
    const std::uint64_t now = NowMs();
    return due <= now ? 0 : static_cast<int>(due - now);
}

void ForgetWindowInput(HWND hwnd) {
    Guard g(Lock());
    auto& s = S();
    if (s.capture == hwnd) {
        s.capture = nullptr;
    }
    if (s.focus == hwnd) {
        s.focus = nullptr;
    }
    if (s.active == hwnd) {
        s.active = nullptr;
    }
    if (s.tracking.hwnd == hwnd) {
        s.tracking = Tracking{};
    }
    if (s.lastClick.hwnd == hwnd) {
        s.lastClick = LastClick{};
    }
    if (s.caretOwner == hwnd) {
        s.caretOwner = nullptr;
    }
}

void ActivateWindow(HWND hwnd, WORD how) {
    HWND old;
    bool appWasActive;
    {
        Guard g(Lock());
        if (hwnd) {
            auto w = FindLocked(hwnd);
            if (!w || w->destroyed) {
                return;
            }
        }
        old = S().active;
        if (old == hwnd) {
            return;
        }
        appWasActive = S().appActive;
    }
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
             reinterpret_cast<LPARAM>(hwnd));
    }
    {
        Guard g(Lock());
        S().active = hwnd;
        S().appActive = hwnd != nullptr;
    }
    if (!hwnd) {
        HWND focus = GetFocus();
        if (focus) {
            {
                Guard g(Lock());
                S().focus = nullptr;
            }
            Send(focus, WM_KILLFOCUS, 0, 0);
        }
        if (appWasActive && old && IsWindow(old)) {
            Send(old, WM_ACTIVATEAPP, FALSE, 0);
        }
        return;
    }
    if (!appWasActive) {
        Send(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    }
    Send(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    CurrentBackend().TopLevelChanged(hwnd);
    CurrentBackend().Activated(hwnd);
}

// -------------------------------------------------------------------------------------------
// Injection: the entry points of the test driver and of the display backends.
// -------------------------------------------------------------------------------------------
void InjectMouseMove(POINT screen) {
    LRESULT hit = HTNOWHERE;
    HWND capture;
    {
        Guard g(Lock());
        if (S().clipped) {
            screen.x = std::clamp(screen.x, S().clip.left, S().clip.right - 1);
            screen.y = std::clamp(screen.y, S().clip.top, S().clip.bottom - 1);
        }
        S().cursor = screen;
        Tracking& t = S().tracking;
        if (t.hwnd && (t.flags & TME_HOVER) &&
            (std::abs(screen.x - t.hoverPos.x) > kHoverSize / 2 ||
             std::abs(screen.y - t.hoverPos.y) > kHoverSize / 2)) {
            t.hoverStart = NowMs();
            t.hoverPos = screen;
        }
        capture = S().capture;
    }
    CurrentBackend().CursorMoved(screen);
    HWND under = MouseTarget(screen, hit);
    EndLeaveTracking(under, hit);
    const WPARAM mk = CurrentMouseKeys();
    if (capture) {
        PostInput(capture, WM_MOUSEMOVE, mk, PackPoint(ToClient(capture, screen)));
        return;
    }
    if (!under) {
        return;
    }
    Send(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
         MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    if (hit == HTERROR) {
        return;
    }
    if (hit == HTCLIENT) {
        PostInput(under, WM_MOUSEMOVE, mk, PackPoint(ToClient(under, screen)));
    } else {
        PostInput(under, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackPoint(screen));
    }
}

void InjectMouseButton(MouseButton button, bool down) {
    static const UINT clientDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT clientUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT clientDbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static const UINT ncDown[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
    static const UINT ncUp[] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
    static const UINT ncDbl[] = {WM_NCLBUTTONDBLCLK, WM_NCRBUTTONDBLCLK, WM_NCMBUTTONDBLCLK};
    static const int vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const auto b = static_cast<size_t>(button);
    POINT screen;
    HWND capture;
    {
        Guard g(Lock());
        SetKey(S().asyncKeys, vks[b], down);
        screen = S().cursor;
        capture = S().capture;
    }
    const WPARAM mk = CurrentMouseKeys();
    if (capture) {
        PostInput(capture, down ? clientDown[b] : clientUp[b], mk, PackPoint(ToClient(capture, screen)));
        return;
    }
    LRESULT hit = HTNOWHERE;
    HWND target = MouseTarget(screen, hit);
    if (!target) {
        return;
    }
    const UINT rawMsg = down ? clientDown[b] : clientUp[b];
    if (hit == HTERROR) {
        // A click on a window that a modal popup disabled brings that popup forward instead.
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
             MAKELPARAM(static_cast<WORD>(HTERROR), rawMsg));
        if (down) {
            HWND popup = EnabledPopupOf(GetAncestor(target, GA_ROOT));
            if (popup) {
                SetForegroundWindow(popup);
            }
        }
        return;
    }
    if (down) {
        HWND top = GetAncestor(target, GA_ROOT);
        if (top && top != GetActiveWindow() && !(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
            LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(rawMsg)));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
                ActivateWindow(top, WA_CLICKACTIVE);
            }
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) {
                return;
            }
        }
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
             MAKELPARAM(static_cast<WORD>(hit), rawMsg));
    }
    const bool client = hit == HTCLIENT;
    UINT msg = down ? (client ? clientDown[b] : ncDown[b]) : (client ? clientUp[b] : ncUp[b]);
    if (down) {
        Guard g(Lock());
        LastClick& last = S().lastClick;
        const std::uint64_t now = NowMs();
        const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        const int cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        const bool sameSpot = std::abs(screen.x - last.pos.x) <= cx && std::abs(screen.y - last.pos.y) <= cy;
        auto w = FindLocked(target);
        const bool classWantsDbl = w && (w->cls->style & CS_DBLCLKS);
        if (last.hwnd == target && last.button == b && last.nonClient == !client &&
            now - last.time <= kDoubleClickMs && sameSpot && (!client || classWantsDbl)) {
            msg = client ? clientDbl[b] : ncDbl[b];
            last = LastClick{};
        } else {
            last = LastClick{target, static_cast<UINT>(b), now, screen, !client};
        }
    }
    if (client) {
        PostInput(target, msg, mk, PackPoint(ToClient(target, screen)));
    } else {
        PostInput(target, msg, static_cast<WPARAM>(hit), PackPoint(screen));
    }
}

void InjectWheel(int delta, bool horizontal) {
    POINT screen;
    {
        Guard g(Lock());
        screen = S().cursor;
    }
    LRESULT hit = HTNOWHERE;
    HWND target = GetCapture();
    if (!target) {
        target = MouseTarget(screen, hit);
        if (hit == HTERROR) {
            return;
        }
    }
    if (!target) {
        target = GetFocus();
    }
    if (!target) {
        return;
    }
    const WPARAM wp =
        MAKEWPARAM(static_cast<WORD>(CurrentMouseKeys()), static_cast<WORD>(static_cast<SHORT>(delta)));
    PostInput(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wp, PackPoint(screen));
}

void InjectKey(int vk, bool down) {
    bool wasDown;
    bool alt;
    bool ctrl;
    HWND target;
    {
        Guard g(Lock());
        wasDown = Down(S().asyncKeys, vk);
        SetKeyWithSides(S().asyncKeys, vk, down);
        alt = Down(S().asyncKeys, VK_MENU) || (vk == VK_MENU && !down && wasDown);
        ctrl = Down(S().asyncKeys, VK_CONTROL);
        target = S().focus ? S().focus : S().active;
    }
    // A disabled window (an owner under a modal popup) takes no keys.
    if (!target || !IsWindowEnabled(target)) {
        return;
    }
    const bool sys = (alt && !ctrl) || vk == VK_F10 || !GetFocus();
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (alt && !ctrl) {
        lp |= 1 << 29;
    }
    if (wasDown) {
        lp |= 1 << 30;
    }
    if (!down) {
        lp |= static_cast<LPARAM>(1u << 31) | (1 << 30);
    }
    PostInput(target, msg, static_cast<WPARAM>(vk), lp);
}

void InjectText(const std::wstring& text) {
    HWND target = GetFocus();
    if (!target) {
        return;
    }
    for (wchar_t ch : text) {
        PostInput(target, WM_CHAR, static_cast<WPARAM>(static_cast<std::uint32_t>(ch)), 1);
    }
}

void InjectAppDeactivation() {
    ActivateWindow(nullptr, WA_INACTIVE);
}

HCURSOR CurrentCursor() {
    Guard g(Lock());
    return S().cursorShape;
}

}  // namespace np::win

using namespace np::win;

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w || w->tid != ThreadId()) {
            return nullptr;
        }
        old = S().capture;
        S().capture = hwnd;
    }
    if (old && old != hwnd) {
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Guard g(Lock());
        old = S().capture;
        S().capture = nullptr;
    }
    if (old) {
        Send(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    Guard g(Lock());
    return S().capture;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (tme->dwFlags & TME_QUERY) {
        Guard g(Lock());
        const Tracking& t = S().tracking;
        tme->dwFlags = t.flags;
        tme->hwndTrack = t.hwnd;
        tme->dwHoverTime = t.hoverMs;
        return TRUE;
    }
    if (!IsWindow(tme->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tme->dwFlags & TME_CANCEL) {
        Guard g(Lock());
        Tracking& t = S().tracking;
        if (t.hwnd == tme->hwndTrack) {
            t.flags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
            if (!(t.flags & (TME_HOVER | TME_LEAVE))) {
                t = Tracking{};
            }
        }
        return TRUE;
    }
    POINT cursor;
    {
        Guard g(Lock());
        cursor = S().cursor;
    }
    LRESULT hit = HTNOWHERE;
    HWND under = MouseTarget(cursor, hit);
    const bool nonClient = (tme->dwFlags & TME_NONCLIENT) != 0;
    const bool inside = under == tme->hwndTrack && (nonClient ? hit != HTCLIENT : hit == HTCLIENT);
    if ((tme->dwFlags & TME_LEAVE) && !inside) {
        // Asking to hear about a leave that already happened gets the message at once.
        PostInput(tme->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    Guard g(Lock());
    Tracking& t = S().tracking;
    if (t.hwnd != tme->hwndTrack) {
        t = Tracking{};
    }
    t.hwnd = tme->hwndTrack;
    t.flags |= tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (tme->dwFlags & TME_HOVER) {
        t.hoverMs = tme->dwHoverTime == HOVER_DEFAULT ? kHoverDefaultMs : tme->dwHoverTime;
        t.hoverStart = NowMs();
        t.hoverPos = cursor;
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) {
        return FALSE;
    }
    Guard g(Lock());
    *pt = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    InjectMouseMove(POINT{x, y});
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    POINT cursor;
    {
        Guard g(Lock());
        if (!rect) {
            S().clipped = false;
            return TRUE;
        }
        S().clipped = true;
        S().clip = *rect;
        cursor = S().cursor;
    }
    if (!PtInRect(rect, cursor)) {
        InjectMouseMove(cursor);
    }
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect) {
        return FALSE;
    }
    Guard g(Lock());
    if (S().clipped) {
        *rect = S().clip;
    } else {
        RECT all{0, 0, 0, 0};
        for (auto& m : Monitors()) {
            UnionRect(&all, &all, &m.rect);
        }
        *rect = all;
    }
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // Only the system cursors exist; the program ships no cursor resources.
    if (instance || !IS_INTRESOURCE(name)) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (id < kStockCursorBase || id > 32651) {
        SetLastError(1814);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x30000u + id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        Guard g(Lock());
        old = S().cursorShape;
        S().cursorShape = cursor;
    }
    if (old != cursor) {
        CurrentBackend().CursorChanged(cursor);
    }
    return old;
}

HCURSOR GetCursor() {
    Guard g(Lock());
    return S().cursorShape;
}

int ShowCursor(BOOL show) {
    Guard g(Lock());
    S().cursorShowCount += show ? 1 : -1;
    return S().cursorShowCount;
}

SHORT GetKeyState(int vk) {
    Guard g(Lock());
    BYTE k = S().syncKeys[static_cast<size_t>(vk) & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    Guard g(Lock());
    BYTE k = S().asyncKeys[static_cast<size_t>(vk) & 0xFF];
    return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState) {
        return FALSE;
    }
    Guard g(Lock());
    std::copy(S().syncKeys.begin(), S().syncKeys.end(), keyState);
    return TRUE;
}

UINT GetDoubleClickTime() {
    return kDoubleClickMs;
}

HWND SetFocus(HWND hwnd) {
    if (!hwnd) {
        HWND old;
        {
            Guard g(Lock());
            old = S().focus;
            S().focus = nullptr;
        }
        if (old) {
            Send(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->tid != ThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Neither a disabled window nor a child of one takes the keyboard.
        auto x = w;
        while (x) {
            if (x->style & WS_DISABLED) {
                return nullptr;
            }
            x = x->parent ? FindLocked(x->parent) : nullptr;
        }
    }
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top != GetActiveWindow()) {
        ActivateWindow(top, WA_ACTIVE);
    }
    HWND old;
    {
        Guard g(Lock());
        old = S().focus;
        if (old == hwnd || !FindLocked(hwnd)) {
            return old;
        }
        S().focus = hwnd;
    }
    if (old && IsWindow(old)) {
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (GetFocus() == hwnd) {
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    Guard g(Lock());
    return S().focus;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    if (hwnd && (!IsWindow(hwnd) || !IsWindowEnabled(hwnd))) {
        return nullptr;
    }
    ActivateWindow(hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    Guard g(Lock());
    return S().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!top) {
        return FALSE;
    }
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (IsWindowEnabled(top)) {
        ActivateWindow(top, WA_ACTIVE);
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

BOOL AllowSetForegroundWindow(DWORD) {
    return TRUE;
}

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    Guard g(Lock());
    auto& s = S();
    s.caretOwner = hwnd;
    s.caretWidth = width ? width : GetSystemMetrics(SM_CXBORDER);
    s.caretHeight = height ? height : GetSystemMetrics(SM_CYBORDER);
    s.caretPos = POINT{0, 0};
    s.caretHide = 1;
    return TRUE;
}

BOOL DestroyCaret() {
    Guard g(Lock());
    if (!S().caretOwner) {
        return FALSE;
    }
    S().caretOwner = nullptr;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    Guard g(Lock());
    auto& s = S();
    if (!s.caretOwner || (hwnd && hwnd != s.caretOwner) || s.caretHide == 0) {
        return FALSE;
    }
    --s.caretHide;
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    Guard g(Lock());
    auto& s = S();
    if (!s.caretOwner || (hwnd && hwnd != s.caretOwner)) {
        return FALSE;
    }
    ++s.caretHide;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Guard g(Lock());
    if (!S().caretOwner) {
        return FALSE;
    }
    S().caretPos = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
    Guard g(Lock());
    if (!pt || !S().caretOwner) {
        return FALSE;
    }
    *pt = S().caretPos;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    Guard g(Lock());
    return S().caretBlink;
}

BOOL SetCaretBlinkTime(UINT ms) {
    Guard g(Lock());
    S().caretBlink = ms;
    return TRUE;
}
