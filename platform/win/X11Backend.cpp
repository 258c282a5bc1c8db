// The X11 backend: every visible top-level window is an X window showing the composition of the
// window and its children; X input (keys through the user's input method) becomes Windows input; the
// CLIPBOARD selection carries text and rich text to and from other programs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <set>
#include <string_view>

#include "platform/core/CodePage.h"
#include "platform/core/Rect.h"
#include "platform/win/Backend.h"
#include "platform/win/Compose.h"
#include "platform/win/CursorIcon.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/FileDrop.h"
#include "platform/win/InputInjection.h"
#include "platform/win/UriList.h"
#include "platform/win/X11Clipboard.h"
#include "platform/win/X11Input.h"
#include "platform/win/X11InputMethod.h"

namespace np::win {

namespace {

struct XWin {
    ::Window xid = 0;
    bool overrideRedirect = false;
    std::wstring title;
    bool titled = false;
    ::Window transientFor = 0;  // the owner's X window we told the window manager of
    HICON iconBig = nullptr;    // the icons behind the _NET_WM_ICON we set
    HICON iconSmall = nullptr;
    bool iconSet = false;
    RECT rect;
    bool mapped = false;
    bool dirty = true;
    // The part of the picture changed since it was last shown (window coordinates), unless all of it.
    RECT damage{};
    bool damageWhole = true;
    bool clickThrough = false;  // layered and transparent to the mouse: a shadow or the like
    HWND owner = nullptr;
    bool needed = false;  // another client's window goes into it: it exists even while hidden
};

int VirtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) {
        return static_cast<int>('A' + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z) {
        return static_cast<int>('A' + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9) {
        return static_cast<int>('0' + (sym - XK_0));
    }
    if (sym >= XK_F1 && sym <= XK_F12) {
        return VK_F1 + static_cast<int>(sym - XK_F1);
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9) {
        return VK_NUMPAD0 + static_cast<int>(sym - XK_KP_0);
    }
    switch (sym) {
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_space:
            return VK_SPACE;
        case XK_Left:
            return VK_LEFT;
        case XK_Right:
            return VK_RIGHT;
        case XK_Up:
            return VK_UP;
        case XK_Down:
            return VK_DOWN;
        case XK_Home:
            return VK_HOME;
        case XK_End:
            return VK_END;
        case XK_Prior:
            return VK_PRIOR;
        case XK_Next:
            return VK_NEXT;
        case XK_Insert:
            return VK_INSERT;
        case XK_Delete:
            return VK_DELETE;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
            return VK_MENU;
        case XK_Caps_Lock:
            return VK_CAPITAL;
        case XK_minus:
            return VK_OEM_MINUS;
        case XK_equal:
            return VK_OEM_PLUS;
        case XK_comma:
            return VK_OEM_COMMA;
        case XK_period:
            return VK_OEM_PERIOD;
        case XK_semicolon:
            return VK_OEM_1;
        case XK_slash:
            return VK_OEM_2;
        case XK_grave:
            return VK_OEM_3;
        case XK_bracketleft:
            return VK_OEM_4;
        case XK_backslash:
            return VK_OEM_5;
        case XK_bracketright:
            return VK_OEM_6;
        case XK_apostrophe:
            return VK_OEM_7;
        case XK_KP_Multiply:
            return VK_MULTIPLY;
        case XK_KP_Add:
            return VK_ADD;
        case XK_KP_Subtract:
            return VK_SUBTRACT;
        case XK_KP_Decimal:
            return VK_DECIMAL;
        case XK_KP_Divide:
            return VK_DIVIDE;
        default:
            return 0;
    }
}

std::wstring WideFromLocale(std::string_view bytes) {
    std::wstring out;
    std::mbstate_t state{};
    while (!bytes.empty()) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            break;
        }
        out.push_back(c);
        bytes.remove_prefix(std::max<size_t>(used, 1));
    }
    return out;
}

unsigned FontCursorOf(int id) {
    switch (id) {
        case 32513:
            return XC_xterm;
        case 32514:
            return XC_watch;
        case 32515:
            return XC_crosshair;
        case 32516:
            return XC_center_ptr;
        case 32642:
            return XC_bottom_right_corner;
        case 32643:
            return XC_bottom_left_corner;
        case 32644:
            return XC_sb_h_double_arrow;
        case 32645:
            return XC_sb_v_double_arrow;
        case 32646:
            return XC_fleur;
        case 32648:
            return XC_X_cursor;
        case 32649:
            return XC_hand2;
        case 32650:
            return XC_watch;
        case 32651:
            return XC_question_arrow;
        default:
            return XC_left_ptr;
    }
}

class X11Backend : public Backend {
public:
    explicit X11Backend(Display* display) : m_display(display) {
        m_screen = DefaultScreen(display);
        m_deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        m_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        m_motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        m_utf8 = XInternAtom(display, "UTF8_STRING", False);
        m_netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        m_netWmIconName = XInternAtom(display, "_NET_WM_ICON_NAME", False);
        m_netWmPid = XInternAtom(display, "_NET_WM_PID", False);
        m_netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
        m_netWmType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const char* typeNames[] = {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                                   "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                                   "_NET_WM_WINDOW_TYPE_TOOLTIP"};
        for (size_t i = 0; i < std::size(typeNames); ++i) {
            m_typeAtoms[i] = XInternAtom(display, typeNames[i], False);
        }
        const char* dndNames[] = {"XdndAware",    "XdndEnter",      "XdndPosition",  "XdndStatus",
                                  "XdndLeave",    "XdndDrop",       "XdndFinished",  "XdndSelection",
                                  "XdndTypeList", "XdndActionCopy", "text/uri-list", "NP_XDND_DROP"};
        for (size_t i = 0; i < std::size(dndNames); ++i) {
            m_dndAtoms[i] = XInternAtom(display, dndNames[i], False);
        }
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) {
            m_hostName = host;
        }
        m_helper = XCreateSimpleWindow(display, RootWindow(display, m_screen), -10, -10, 1, 1, 0, 0, 0);
        // The desktop's font DPI (Xft.dpi) stands for the system DPI, to the nearest step Windows has.
        if (const char* resources = XResourceManagerString(display)) {
            const char* at = std::strstr(resources, "Xft.dpi:");
            if (at) {
                SetDetectedSystemDpi(static_cast<UINT>(std::strtoul(at + 8, nullptr, 10)));
            }
        }
        XSelectInput(display, m_helper, PropertyChangeMask);
        m_clipboard = std::make_unique<X11Clipboard>(display, m_helper);
        m_inputMethod = std::make_unique<X11InputMethod>(display);
        XFlush(display);
    }

    ~X11Backend() override {
        for (auto& [h, xw] : m_windows) {
            if (xw.xid) {
                m_inputMethod->WindowDestroyed(xw.xid);
                XDestroyWindow(m_display, xw.xid);
            }
        }
        m_inputMethod.reset();
        for (auto& [shape, cursor] : m_cursors) {
            XFreeCursor(m_display, cursor);
        }
        for (auto& [handle, cursor] : m_pictureCursors) {
            XFreeCursor(m_display, cursor);
        }
        DropSharedPicture();
        XDestroyWindow(m_display, m_helper);
        XCloseDisplay(m_display);
    }

    BackendKind Kind() const override { return BackendKind::X11; }

    int EventFd() const override { return ConnectionNumber(m_display); }

    DWORD EventThread() const override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_eventThread;
    }

    std::vector<MonitorRecord> Screens() const override {
        // No lock of ours: callers may hold the window manager's lock, and Xlib guards itself.
        RECT r{0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
        return {MonitorRecord{r, r}};
    }

    void TopLevelChanged(HWND hwnd, const RECT* area) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_eventThread) {
            // The display's events are read by the thread of the first window it shows.
            m_eventThread = GetWindowThreadProcessId(hwnd, nullptr);
        }
        XWin& changed = m_windows[hwnd];
        if (!area) {
            changed.damageWhole = true;
        } else if (!changed.damageWhole) {
            if (IsRectEmpty(&changed.damage)) {
                changed.damage = *area;
            } else {
                UnionRect(&changed.damage, &changed.damage, area);
            }
        }
        changed.dirty = true;
        m_pending = true;
        if (auto q = QueueOf(m_eventThread)) {
            q->Wake();
        }
    }

    void TopLevelDestroyed(HWND hwnd) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) {
            return;
        }
        if (it->second.xid) {
            m_inputMethod->WindowDestroyed(it->second.xid);
            XDestroyWindow(m_display, it->second.xid);
        }
        m_windows.erase(it);
        XFlush(m_display);
    }

    void Flush() override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_pending) {
            return;
        }
        m_pending = false;
        std::vector<HWND> gone;
        // Layered windows show what lies below them, so they follow any change.
        for (auto& [hwnd, xw] : m_windows) {
            if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) {
                xw.dirty = true;
                xw.damageWhole = true;
            }
        }
        for (auto& [hwnd, xw] : m_windows) {
            if (!xw.dirty) {
                continue;
            }
            xw.dirty = false;
            if (!Sync(hwnd, xw)) {
                gone.push_back(hwnd);
            }
            xw.damage = RECT{};
            xw.damageWhole = false;
        }
        for (HWND h : gone) {
            m_windows.erase(h);
        }
        KeepClickThroughBeneathOwners();
        // Wait until the server has it all, so what a driver sees next is what we showed.
        XSync(m_display, False);
    }

    void ProcessEvents() override {
        std::vector<XEvent> events;
        std::vector<KeyInput> keys;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            while (XPending(m_display)) {
                XEvent ev;
                XNextEvent(m_display, &ev);
                // The input method sees every event first: keys it composes and its own traffic
                // are its alone.
                if (m_inputMethod->Filter(ev)) {
                    continue;
                }
                if ((ev.type == CreateNotify && m_nativeChildren.count(ev.xcreatewindow.parent)) ||
                    (ev.type == ReparentNotify && m_nativeChildren.count(ev.xreparent.parent))) {
                    Embed(ev.type == CreateNotify ? ev.xcreatewindow.parent : ev.xreparent.parent,
                          ev.type == CreateNotify ? ev.xcreatewindow.window : ev.xreparent.window);
                    continue;
                }
                if (ev.type == ClientMessage && m_nativeChildren.count(ev.xclient.window) &&
                    ev.xclient.message_type == XInternAtom(m_display, "_XEMBED", False)) {
                    if (ev.xclient.data.l[1] == 3) {  // the embedded client asks for the keyboard
                        FocusEmbedded(ev.xclient.window);
                    }
                    continue;
                }
                if (ev.type == MappingNotify) {
                    // Keys are read as they arrive; they must be read with the map of now.
                    XRefreshKeyboardMapping(&ev.xmapping);
                    continue;
                }
                if (ev.type == PropertyNotify && m_clipboard->PropertyChanged(ev.xproperty)) {
                    continue;
                }
                if (ev.type == SelectionRequest) {
                    m_clipboard->Serve(ev.xselectionrequest);
                    continue;
                }
                if (ev.type == SelectionClear && !m_clipboard->Cleared(ev.xselectionclear)) {
                    continue;
                }
                if ((ev.type == FocusIn || ev.type == FocusOut) && ev.xfocus.detail != NotifyPointer &&
                    ev.xfocus.detail != NotifyInferior) {
                    m_inputMethod->Focus(ev.xfocus.window, ev.type == FocusIn);
                }
                if (ev.type == KeyPress || ev.type == KeyRelease) {
                    // Read the key now: the keyboard map is the one of this moment, and a program
                    // that remaps keys to type text may restore the map right after.
                    keys.push_back(ReadKey(ev.xkey));
                }
                events.push_back(ev);
            }
        }
        size_t nextKey = 0;
        for (auto& ev : events) {
            if (ev.type == KeyPress || ev.type == KeyRelease) {
                const KeyInput& k = keys[nextKey++];
                if (k.vk) {
                    InjectKey(k.vk, ev.type == KeyPress);
                } else if (ev.type == KeyPress && !k.text.empty()) {
                    InjectText(k.text);
                }
                continue;
            }
            Handle(ev);
        }
        bool focusChanged = false;
        for (auto& ev : events) {
            focusChanged =
                focusChanged || ((ev.type == FocusIn || ev.type == FocusOut) &&
                                 ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyInferior);
        }
        if (focusChanged) {
            // Only where the keyboard is now counts: focus events of our own requests may still be
            // on their way and must not undo a later activation.
            ::Window focus = None;
            int revert = 0;
            HWND asked;
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                XGetInputFocus(m_display, &focus, &revert);
                asked = m_focusAsked;
            }
            HWND h = WindowOf(focus);
            if (h && h != GetActiveWindow() && h != asked && IsWindowEnabled(h)) {
                ActivateWindow(h, WA_ACTIVE);
            } else if (!h && focus != PointerRoot && GetActiveWindow()) {
                // The keyboard went to another program: the application is deactivated, as on Windows.
                {
                    std::lock_guard<std::recursive_mutex> lock(m_mutex);
                    m_focusAsked = nullptr;
                }
                InjectAppDeactivation();
            }
        }
    }

    void Activated(HWND hwnd) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_windows.find(hwnd);
        if (it != m_windows.end() && it->second.mapped) {
            GiveFocus(it->second);
        } else {
            // Not on the screen yet: it gets the keyboard once it is mapped.
            m_focusWanted = hwnd;
        }
    }

    void CursorChanged(HCURSOR cursor) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const Cursor shown = XCursorOf(cursor);
        for (auto& [h, xw] : m_windows) {
            if (xw.xid) {
                XDefineCursor(m_display, xw.xid, shown);
            }
        }
        XFlush(m_display);
    }

    void CursorDestroyed(HCURSOR cursor) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_pictureCursors.find(cursor);
        if (it != m_pictureCursors.end()) {
            // The server keeps a cursor that a window still shows until the window shows another.
            XFreeCursor(m_display, it->second);
            m_pictureCursors.erase(it);
        }
    }

    bool PublishClipboardText(const std::wstring& text, const std::string& rtf,
                              const ClipboardExtras& extras) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_clipboard->Publish(text, rtf, extras);
    }

    bool ReadClipboardFormat(const std::string& name, std::string& out) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_clipboard->ReadFormat(name, out);
    }

    bool ReadClipboardText(std::wstring& out) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_clipboard->ReadText(out);
    }

    bool ReadClipboardRtf(std::string& out) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_clipboard->ReadRtf(out);
    }

    unsigned long XidOf(HWND hwnd) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_windows.find(hwnd);
        return it == m_windows.end() ? 0 : it->second.xid;
    }

    std::uint64_t NativeIdOf(HWND hwnd) override {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            auto it = m_windows.find(hwnd);
            if (it != m_windows.end() && it->second.xid) {
                return it->second.xid;
            }
        }
        // A window not shown or not drawn yet gets its X window now.
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            XWin& xw = m_windows[hwnd];
            xw.needed = true;
            xw.dirty = true;
            m_pending = true;
        }
        Flush();
        return XidOf(hwnd);
    }

    HWND NativeHolderOf(std::uint64_t id, RECT* rect) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const ::Window root = RootWindow(m_display, m_screen);
        auto own = [&](::Window x) {
            if (x == root || x == m_helper || m_nativeChildren.count(x)) {
                return true;
            }
            for (auto& [h, xw] : m_windows) {
                if (xw.xid == x) {
                    return true;
                }
            }
            return false;
        };
        if (id == 0 || own(static_cast<::Window>(id))) {
            return nullptr;
        }
        ::Window at = static_cast<::Window>(id);
        for (int depth = 0; depth < 32; ++depth) {
            ::Window rootOut = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, at, &rootOut, &parent, &children, &count)) {
                return nullptr;
            }
            if (children) {
                XFree(children);
            }
            if (parent == 0 || parent == root) {
                return nullptr;
            }
            for (auto& [h, xw] : m_windows) {
                if (xw.xid != parent) {
                    continue;
                }
                XWindowAttributes attributes{};
                int x = 0;
                int y = 0;
                ::Window child = 0;
                if (!XGetWindowAttributes(m_display, static_cast<::Window>(id), &attributes) ||
                    !XTranslateCoordinates(m_display, static_cast<::Window>(id), xw.xid, 0, 0, &x, &y, &child)) {
                    return nullptr;
                }
                *rect = RECT{x, y, x + attributes.width, y + attributes.height};
                return h;
            }
            at = parent;
        }
        return nullptr;
    }

    std::uint64_t CreateNativeChild(HWND topLevel) override {
        const std::uint64_t top = NativeIdOf(topLevel);
        if (!top) {
            return 0;
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        XSetWindowAttributes attrs{};
        attrs.background_pixel = WhitePixel(m_display, m_screen);
        attrs.event_mask = StructureNotifyMask | SubstructureNotifyMask;
        const ::Window x = XCreateWindow(m_display, static_cast<::Window>(top), 0, 0, 1, 1, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
        m_nativeChildren.insert(x);
        XSync(m_display, False);
        return x;
    }

    void DestroyNativeChild(std::uint64_t id) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_nativeChildren.erase(static_cast<::Window>(id))) {
            XDestroyWindow(m_display, static_cast<::Window>(id));
            XSync(m_display, False);
        }
    }

    bool PlaceNativeChild(std::uint64_t id, const RECT& rect, bool visible, bool own) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto x = static_cast<::Window>(id);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, x, &attributes)) {
            return false;
        }
        const auto width = static_cast<unsigned>(std::max<LONG>(1, rect.right - rect.left));
        const auto height = static_cast<unsigned>(std::max<LONG>(1, rect.bottom - rect.top));
        XMoveResizeWindow(m_display, x, rect.left, rect.top, width, height);
        if (own) {
            // The embedded client's window fills the holder.
            ForEachEmbedded(x, [&](::Window client) { XMoveResizeWindow(m_display, client, 0, 0, width, height); });
            if (visible) {
                XMapRaised(m_display, x);
            } else {
                XUnmapWindow(m_display, x);
            }
        }
        XSync(m_display, False);
        return true;
    }

    template <class F>
    void ForEachEmbedded(::Window holder, F f) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, holder, &root, &parent, &children, &count)) {
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            f(children[i]);
        }
        if (children) {
            XFree(children);
        }
    }

    // Another client put its window into one of our holders (XEmbed): we size it to the holder, tell it
    // that it is embedded, and show it, as an embedder does.
    void Embed(::Window holder, ::Window client) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, holder, &attributes)) {
            return;
        }
        XMoveResizeWindow(m_display, client, 0, 0, static_cast<unsigned>(std::max(1, attributes.width)),
                          static_cast<unsigned>(std::max(1, attributes.height)));
        XEvent note{};
        note.xclient.type = ClientMessage;
        note.xclient.window = client;
        note.xclient.message_type = XInternAtom(m_display, "_XEMBED", False);
        note.xclient.format = 32;
        note.xclient.data.l[0] = CurrentTime;
        note.xclient.data.l[1] = 0;  // embedded notify
        note.xclient.data.l[3] = static_cast<long>(holder);
        XSendEvent(m_display, client, False, NoEventMask, &note);
        XMapWindow(m_display, client);
        XFlush(m_display);
    }

    // Gives the keyboard to the client embedded in a holder: X input focus, then activation and focus-in.
    void FocusEmbedded(::Window holder) {
        const Atom xembed = XInternAtom(m_display, "_XEMBED", False);
        ForEachEmbedded(holder, [&](::Window client) {
            XSetInputFocus(m_display, client, RevertToParent, CurrentTime);
            for (long message : {1L, 4L}) {  // window activate, focus in (the current element)
                XEvent note{};
                note.xclient.type = ClientMessage;
                note.xclient.window = client;
                note.xclient.message_type = xembed;
                note.xclient.format = 32;
                note.xclient.data.l[0] = CurrentTime;
                note.xclient.data.l[1] = message;
                XSendEvent(m_display, client, False, NoEventMask, &note);
            }
        });
        XFlush(m_display);
    }

    bool NativeWindowAlive(std::uint64_t id) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, static_cast<::Window>(id), &attributes) != 0;
    }

    bool InputMethodOpen() const {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_inputMethod->Open();
    }

private:
    bool Sync(HWND hwnd, XWin& xw) {
        WindowPtr w = Find(hwnd);
        if (!w) {
            if (xw.xid) {
                m_inputMethod->WindowDestroyed(xw.xid);
                XDestroyWindow(m_display, xw.xid);
            }
            return false;
        }
        RECT rect;
        bool visible;
        DWORD style;
        DWORD exStyle;
        std::wstring title;
        std::wstring className;
        HWND owner;
        HICON iconBig;
        HICON iconSmall;
        {
            Guard g(Lock());
            rect = w->rect;
            title = w->text;
            className = w->cls ? w->cls->name : std::wstring();
            owner = w->owner;
            // The window's own icons, else its class's, as the task bar of Windows picks them.
            iconBig = w->iconBig ? w->iconBig : w->cls ? w->cls->icon : nullptr;
            iconSmall = w->iconSmall ? w->iconSmall : w->cls ? w->cls->iconSmall : nullptr;
            visible = (w->style & WS_VISIBLE) && !w->minimized && !w->messageOnly && !w->parent;
            style = w->style;
            exStyle = w->exStyle;
        }
        const int width = std::max<LONG>(1, rect.right - rect.left);
        const int height = std::max<LONG>(1, rect.bottom - rect.top);
        if (!xw.xid) {
            if (!visible && !xw.needed) {
                return true;
            }
            XSetWindowAttributes attrs{};
            attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
            xw.clickThrough = (exStyle & WS_EX_LAYERED) && (exStyle & WS_EX_TRANSPARENT);
            // A click-through window (a shadow) is never the window manager's to frame or focus.
            attrs.override_redirect =
                (exStyle & WS_EX_TOOLWINDOW) || (exStyle & WS_EX_NOACTIVATE) || xw.clickThrough ? True
                                                                                                : False;
            attrs.background_pixel = WhitePixel(m_display, m_screen);
            xw.xid = XCreateWindow(m_display, RootWindow(m_display, m_screen), rect.left, rect.top,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWEventMask | CWOverrideRedirect | CWBackPixel, &attrs);
            XSetWMProtocols(m_display, xw.xid, &m_deleteWindow, 1);
            if (xw.clickThrough) {
                // An empty input shape: X hands the clicks to whatever lies below.
                XShapeCombineRectangles(m_display, xw.xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
            }
            if ((style & WS_CAPTION) != WS_CAPTION) {
                // Skinned windows draw their own frame.
                long hints[5] = {2, 0, 0, 0, 0};
                XChangeProperty(m_display, xw.xid, m_motifHints, m_motifHints, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(hints), 5);
            }
            XSizeHints size{};
            size.flags = PPosition | USPosition;
            size.x = rect.left;
            size.y = rect.top;
            XSetWMNormalHints(m_display, xw.xid, &size);
            SetIdentity(xw, className, DesktopWindowTypeOf(hwnd));
            // A window made after the cursor was set shows it too.
            XDefineCursor(m_display, xw.xid, XCursorOf(CurrentCursor()));
            m_inputMethod->WindowCreated(xw.xid);
            xw.rect = rect;
            xw.damageWhole = true;
        }
        if (!xw.titled || xw.title != title) {
            SetTitle(xw, title);
        }
        SetTransientFor(xw, owner);
        xw.owner = owner;
        if (!xw.iconSet || xw.iconBig != iconBig || xw.iconSmall != iconSmall) {
            SetIcon(xw, iconBig, iconSmall);
        }
        if (std::memcmp(&xw.rect, &rect, sizeof rect) != 0) {
            XMoveResizeWindow(m_display, xw.xid, rect.left, rect.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
            xw.rect = rect;
            xw.damageWhole = true;
        }
        if (visible && !xw.mapped) {
            XMapRaised(m_display, xw.xid);
            xw.mapped = true;
            xw.damageWhole = true;
            if (m_focusWanted == hwnd) {
                GiveFocus(xw);
            }
        } else if (!visible && xw.mapped) {
            XUnmapWindow(m_display, xw.xid);
            xw.mapped = false;
        }
        if (visible) {
            Present(hwnd, xw);
        }
        return true;
    }

    // Owned windows stay above their owner, as on Windows: with no window manager to read the
    // transient-for hint, raising the owner (a click on it while its box is open) would bury the box
    // beneath it, out of sight while it still holds the owner disabled.
    void RaiseOwnedAbove(HWND owner, int depth) {
        if (!owner || depth > 8) {
            return;
        }
        for (auto& [hwnd, xw] : m_windows) {
            if (hwnd == owner || !xw.mapped || !xw.xid || xw.clickThrough || !xw.owner ||
                TopLevelOf(xw.owner) != owner) {
                continue;
            }
            XRaiseWindow(m_display, xw.xid);
            RaiseOwnedAbove(hwnd, depth + 1);
        }
    }

    // A shadow belongs beneath its window: its owner is raised, mapped and activated on its own
    // time, so after every round the shadow goes right below the owner's (framed) X window again.
    void KeepClickThroughBeneathOwners() {
        for (auto& [hwnd, xw] : m_windows) {
            if (!xw.clickThrough || !xw.mapped || !xw.owner) {
                continue;
            }
            // The owner may have got its X window later in the same round.
            auto owner = m_windows.find(TopLevelOf(xw.owner));
            if (owner == m_windows.end() || !owner->second.xid || !owner->second.mapped) {
                continue;
            }
            XWindowChanges below{};
            below.sibling = FrameOf(owner->second.xid);
            below.stack_mode = Below;
            XConfigureWindow(m_display, xw.xid, CWSibling | CWStackMode, &below);
        }
    }

    // The child of the root that holds an X window: the window itself, or the frame a window
    // manager put it in.
    ::Window FrameOf(::Window xid) {
        const ::Window root = RootWindow(m_display, m_screen);
        for (int depth = 0; depth < 8; ++depth) {
            ::Window rootOut = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, xid, &rootOut, &parent, &children, &count)) {
                break;
            }
            if (children) {
                XFree(children);
            }
            if (parent == root || parent == 0) {
                break;
            }
            xid = parent;
        }
        return xid;
    }

    // Who the window is, for window managers, task bars and scripts that look for it by class: the
    // window class as WM_CLASS, this process and machine, and what kind of window it is.
    void SetIdentity(const XWin& xw, const std::wstring& className, DesktopWindowType type) {
        std::string cls = Utf8FromWide(className);
        XClassHint hint;
        hint.res_name = cls.data();
        hint.res_class = cls.data();
        XSetClassHint(m_display, xw.xid, &hint);
        const long pid = static_cast<long>(::getpid());
        XChangeProperty(m_display, xw.xid, m_netWmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        if (!m_hostName.empty()) {
            XChangeProperty(m_display, xw.xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_hostName.data()),
                            static_cast<int>(m_hostName.size()));
        }
        const size_t index = type == DesktopWindowType::Dialog      ? 1
                             : type == DesktopWindowType::PopupMenu ? 2
                             : type == DesktopWindowType::DropDown  ? 3
                             : type == DesktopWindowType::Tooltip   ? 4
                                                                    : 0;
        const long atom = static_cast<long>(m_typeAtoms[index]);
        XChangeProperty(m_display, xw.xid, m_netWmType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&atom), 1);
        // File managers may drop files on any of our windows; which window takes them is decided
        // where the pointer is.
        const long version = kXdndVersion;
        XChangeProperty(m_display, xw.xid, Dnd(DndAtom::Aware), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    }

    // The title in UTF-8 for today's desktops, and in the old text properties (Latin-1 where it
    // fits, compound text otherwise) for older window managers.
    void SetTitle(XWin& xw, const std::wstring& title) {
        std::string utf8 = Utf8FromWide(title);
        for (Atom property : {m_netWmName, m_netWmIconName}) {
            XChangeProperty(m_display, xw.xid, property, m_utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(utf8.data()),
                            static_cast<int>(utf8.size()));
        }
        char* list[] = {utf8.data()};
        XTextProperty text{};
        if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &text) >= Success) {
            XSetWMName(m_display, xw.xid, &text);
            XSetWMIconName(m_display, xw.xid, &text);
            XFree(text.value);
        }
        xw.title = title;
        xw.titled = true;
    }

    // An owned window stays over its owner and moves with it in the window manager's stacking.
    void SetTransientFor(XWin& xw, HWND owner) {
        ::Window ownerXid = 0;
        if (owner) {
            auto it = m_windows.find(TopLevelOf(owner));
            ownerXid = it != m_windows.end() ? it->second.xid : 0;
        }
        if (ownerXid == xw.transientFor) {
            return;
        }
        if (ownerXid) {
            XSetTransientForHint(m_display, xw.xid, ownerXid);
        } else {
            XDeleteProperty(m_display, xw.xid, XA_WM_TRANSIENT_FOR);
        }
        xw.transientFor = ownerXid;
    }

    // _NET_WM_ICON: each picture as width, height and straight ARGB pixels, one 32-bit item per
    // long as Xlib hands format-32 data over.
    void SetIcon(XWin& xw, HICON big, HICON small) {
        std::vector<long> data;
        for (HICON icon : {big, small}) {
            auto picture = icon ? IconPictureOf(icon) : nullptr;
            if (!picture || (icon == small && small == big)) {
                continue;
            }
            data.push_back(picture->width);
            data.push_back(picture->height);
            for (std::uint32_t px : picture->pixels) {
                data.push_back(static_cast<long>(px));
            }
        }
        if (data.empty()) {
            XDeleteProperty(m_display, xw.xid, m_netWmIcon);
        } else {
            XChangeProperty(m_display, xw.xid, m_netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
        }
        xw.iconBig = big;
        xw.iconSmall = small;
        xw.iconSet = true;
    }

    // ---- Files dropped by other programs (XDND, as the target) -----------------------------------

    enum class DndAtom {
        Aware,
        Enter,
        Position,
        StatusMessage,
        Leave,
        Drop,
        Finished,
        Selection,
        TypeList,
        ActionCopy,
        UriList,
        Property
    };
    static constexpr long kXdndVersion = 5;

    Atom Dnd(DndAtom a) const { return m_dndAtoms[static_cast<size_t>(a)]; }

    struct DndState {
        ::Window source = 0;
        ::Window target = 0;  // our X window the drag is over
        int version = 0;
        bool offersUris = false;
        bool accepted = false;
        bool converting = false;
        POINT pt{};
    };

    void SendDnd(::Window to, DndAtom type, long l1, long l2, long l3, long l4, ::Window from) {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = m_display;
        reply.xclient.window = to;
        reply.xclient.message_type = Dnd(type);
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(from);
        reply.xclient.data.l[1] = l1;
        reply.xclient.data.l[2] = l2;
        reply.xclient.data.l[3] = l3;
        reply.xclient.data.l[4] = l4;
        XSendEvent(m_display, to, False, NoEventMask, &reply);
        XFlush(m_display);
    }

    // The source offers its data types in the message, or in a list property when there are more
    // than three.
    bool SourceOffersUris(const XClientMessageEvent& m) {
        if (m.data.l[1] & 1) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            bool found = false;
            if (XGetWindowProperty(m_display, static_cast<::Window>(m.data.l[0]), Dnd(DndAtom::TypeList), 0,
                                   64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
                data && format == 32) {
                const auto* atoms = reinterpret_cast<const long*>(data);
                for (unsigned long i = 0; i < count && !found; ++i) {
                    found = static_cast<Atom>(atoms[i]) == Dnd(DndAtom::UriList);
                }
            }
            if (data) {
                XFree(data);
            }
            return found;
        }
        for (int i = 2; i <= 4; ++i) {
            if (static_cast<Atom>(m.data.l[i]) == Dnd(DndAtom::UriList)) {
                return true;
            }
        }
        return false;
    }

    bool HandleDnd(const XClientMessageEvent& m) {
        const Atom type = m.message_type;
        if (type != Dnd(DndAtom::Enter) && type != Dnd(DndAtom::Position) && type != Dnd(DndAtom::Leave) &&
            type != Dnd(DndAtom::Drop)) {
            return false;
        }
        const auto source = static_cast<::Window>(m.data.l[0]);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (type == Dnd(DndAtom::Enter)) {
            m_dnd = DndState{};
            m_dnd.source = source;
            m_dnd.target = m.window;
            m_dnd.version = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
            m_dnd.offersUris = SourceOffersUris(m);
            return true;
        }
        if (source != m_dnd.source || !source) {
            return true;  // a message of a drag we never entered
        }
        if (type == Dnd(DndAtom::Position)) {
            const auto xy = static_cast<unsigned long>(m.data.l[2]);
            m_dnd.pt = POINT{static_cast<LONG>((xy >> 16) & 0xFFFF), static_cast<LONG>(xy & 0xFFFF)};
            // Only a list of files, and only where a window takes files.
            m_dnd.accepted = m_dnd.offersUris && FileDropTargetAt(m_dnd.pt) != nullptr;
            SendDnd(source, DndAtom::StatusMessage, m_dnd.accepted ? 3 : 2, 0, 0,
                    m_dnd.accepted ? static_cast<long>(Dnd(DndAtom::ActionCopy)) : 0, m_dnd.target);
        } else if (type == Dnd(DndAtom::Leave)) {
            m_dnd = DndState{};
        } else if (!m_dnd.accepted) {
            SendDnd(source, DndAtom::Finished, 0, 0, 0, 0, m_dnd.target);
            m_dnd = DndState{};
        } else {
            // The list comes through the XDND selection; the drop ends when it has arrived.
            m_dnd.converting = true;
            XConvertSelection(m_display, Dnd(DndAtom::Selection), Dnd(DndAtom::UriList),
                              Dnd(DndAtom::Property), m_dnd.target, static_cast<Time>(m.data.l[2]));
            XFlush(m_display);
        }
        return true;
    }

    void FinishDrop(const XSelectionEvent& e) {
        std::string list;
        DndState dnd;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (!m_dnd.converting || e.requestor != m_dnd.target) {
                return;
            }
            dnd = m_dnd;
            m_dnd = DndState{};
            if (e.property != None) {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                // A file list of 4 MB is thousands of files; beyond that it is not a list we take.
                if (XGetWindowProperty(m_display, e.requestor, e.property, 0, (4 << 20) / 4, True,
                                       AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                    data && format == 8) {
                    list.assign(reinterpret_cast<const char*>(data), count);
                }
                if (data) {
                    XFree(data);
                }
            }
        }
        const std::vector<std::wstring> paths = LocalPathsFromUriList(list, m_hostName);
        const bool dropped = InjectFileDrop(dnd.pt, paths);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        SendDnd(dnd.source, DndAtom::Finished, dropped ? 1 : 0,
                dropped ? static_cast<long>(Dnd(DndAtom::ActionCopy)) : 0, 0, 0, dnd.target);
    }

    // The X cursor for a cursor handle: a font cursor for the system's shapes, an ARGB cursor with its
    // hot spot for one made from a picture (made once, freed with the handle).
    Cursor XCursorOf(HCURSOR cursor) {
        if (auto picture = cursor && !IsSystemCursor(cursor) ? IconPictureOf(cursor) : nullptr) {
            auto it = m_pictureCursors.find(cursor);
            if (it == m_pictureCursors.end()) {
                const Cursor made = MakePictureCursor(*picture);
                if (!made) {
                    return FontCursor(XC_left_ptr);
                }
                it = m_pictureCursors.emplace(cursor, made).first;
            }
            return it->second;
        }
        auto v = reinterpret_cast<ULONG_PTR>(cursor);
        int id = IsSystemCursor(cursor) ? static_cast<int>(v - 0x30000) : 32512;
        return FontCursor(FontCursorOf(id));
    }

    Cursor FontCursor(unsigned shape) {
        auto it = m_cursors.find(shape);
        if (it == m_cursors.end()) {
            it = m_cursors.emplace(shape, XCreateFontCursor(m_display, shape)).first;
        }
        return it->second;
    }

    Cursor MakePictureCursor(const np::gdi::IconPicture& picture) {
        XRenderPictFormat* format = XRenderFindStandardFormat(m_display, PictStandardARGB32);
        if (!format || picture.width <= 0 || picture.height <= 0) {
            return 0;
        }
        const auto w = static_cast<unsigned>(picture.width);
        const auto h = static_cast<unsigned>(picture.height);
        // XRender wants premultiplied pixels.
        std::vector<std::uint32_t> pixels(picture.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t p = picture.pixels[i];
            const std::uint32_t a = p >> 24;
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            pixels[i] =
                (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
        const ::Window root = RootWindow(m_display, m_screen);
        Pixmap pixmap = XCreatePixmap(m_display, root, w, h, 32);
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, m_screen), 32, ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), w, h, 32, 0);
        if (!image) {
            XFreePixmap(m_display, pixmap);
            return 0;
        }
        GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
        XPutImage(m_display, pixmap, gc, image, 0, 0, 0, 0, w, h);
        image->data = nullptr;  // the pixels belong to the vector
        XDestroyImage(image);
        XFreeGC(m_display, gc);
        Picture source = XRenderCreatePicture(m_display, pixmap, format, 0, nullptr);
        const Cursor cursor = XRenderCreateCursor(m_display, source, static_cast<unsigned>(picture.hotX),
                                                  static_cast<unsigned>(picture.hotY));
        XRenderFreePicture(m_display, source);
        XFreePixmap(m_display, pixmap);
        return cursor;
    }

    // A click on our own window, outside the other clients' windows embedded in ours: those windows hear
    // that they lost the focus and their activation (XEmbed), and the keyboard comes back to us when one
    // of them held it.
    void TakeFocusFromEmbedded(::Window clicked) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_nativeChildren.empty()) {
            return;
        }
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        const Atom xembed = XInternAtom(m_display, "_XEMBED", False);
        bool focusInside = false;
        for (::Window holder : m_nativeChildren) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, holder, &root, &parent, &children, &count)) {
                continue;
            }
            for (unsigned i = 0; i < count; ++i) {
                focusInside = focusInside || children[i] == focus;
                for (long message : {5L, 2L}) {  // focus out, window deactivate
                    XEvent note{};
                    note.xclient.type = ClientMessage;
                    note.xclient.window = children[i];
                    note.xclient.message_type = xembed;
                    note.xclient.format = 32;
                    note.xclient.data.l[0] = CurrentTime;
                    note.xclient.data.l[1] = message;
                    XSendEvent(m_display, children[i], False, NoEventMask, &note);
                }
            }
            if (children) {
                XFree(children);
            }
        }
        if (focusInside) {
            XSetInputFocus(m_display, clicked, RevertToParent, CurrentTime);
        }
        XFlush(m_display);
    }

    void GiveFocus(const XWin& xw) {
        m_focusWanted = nullptr;
        if (xw.overrideRedirect || xw.clickThrough) {
            return;
        }
        m_focusAsked = WindowOf(xw.xid);
        XRaiseWindow(m_display, xw.xid);
        RaiseOwnedAbove(m_focusAsked, 0);
        KeepClickThroughBeneathOwners();
        // A window that is mapped but not yet viewable refuses (BadMatch); the error handler takes it.
        XSetInputFocus(m_display, xw.xid, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    void Present(HWND hwnd, const XWin& xw) {
        // X keeps no alpha: a layered window (shadows, soft-edged popups) is shown blended over our
        // windows below it, which is what it looks like on Windows.
        const bool layered = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        if (!layered && PresentShared(hwnd, xw, xw.damageWhole ? nullptr : &xw.damage)) {
            return;
        }
        cairo_surface_t* s = layered ? ComposeOverScreen(hwnd) : ComposeWindow(hwnd);
        if (!s) {
            return;
        }
        cairo_surface_flush(s);
        const int width = cairo_image_surface_get_width(s);
        const int height = cairo_image_surface_get_height(s);
        Visual* visual = DefaultVisual(m_display, m_screen);
        const int depth = DefaultDepth(m_display, m_screen);
        // The composed picture is ours alone: X reads its rows in place, with their stride, instead of
        // from a copy (two passes over a full window on every frame).
        auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(s));
        const int stride = cairo_image_surface_get_stride(s);
        XImage* image = data ? XCreateImage(m_display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride)
                             : nullptr;
        if (!image) {
            cairo_surface_destroy(s);
            return;
        }
        GC gc = DefaultGC(m_display, m_screen);
        XPutImage(m_display, xw.xid, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        image->data = nullptr;  // the pixels belong to the surface
        XDestroyImage(image);
        cairo_surface_destroy(s);
    }

    // A full window's picture through the socket is eight megabytes that the kernel copies in and
    // the server copies out again on every frame; on a local display the window is composed straight
    // into memory the server shares and reads from. False when it cannot (a remote display, no shared
    // memory): then the caller composes and sends the picture itself.
    // area: only that part changed (window coordinates); null for all of it.
    bool PresentShared(HWND hwnd, const XWin& xw, const RECT* area) {
        int width = 0, height = 0;
        if (!WindowPictureSize(hwnd, width, height) || !EnsureSharedPicture(width, height)) {
            return false;
        }
        RECT part{0, 0, width, height};
        if (area && !IntersectRect(&part, &part, area)) {
            return true;  // nothing of the picture changed
        }
        if (m_shmBusy) {
            // The server reads the segment while it handles the request: once a round trip is back,
            // the last picture is on the screen and the segment may be written again.
            XSync(m_display, False);
            m_shmBusy = false;
        }
        if (!ComposeWindowInto(hwnd, reinterpret_cast<unsigned char*>(m_shmImage->data), m_shmImage->bytes_per_line,
                               width, height, &part)) {
            return false;
        }
        XShmPutImage(m_display, xw.xid, DefaultGC(m_display, m_screen), m_shmImage, part.left, part.top, part.left,
                     part.top, static_cast<unsigned>(part.right - part.left),
                     static_cast<unsigned>(part.bottom - part.top), False);
        m_shmBusy = true;
        return true;
    }

    // A shared picture at least width x height, made on first use and grown as windows grow.
    bool EnsureSharedPicture(int width, int height) {
        if (m_shmImage && m_shmImage->width >= width && m_shmImage->height >= height) {
            return true;
        }
        if (m_shmUnusable) {
            return false;
        }
        if (!m_shmImage && !XShmQueryExtension(m_display)) {
            m_shmUnusable = true;
            return false;
        }
        const int w = std::max(width, m_shmImage ? m_shmImage->width : 0);
        const int h = std::max(height, m_shmImage ? m_shmImage->height : 0);
        DropSharedPicture();
        XImage* image = XShmCreateImage(m_display, DefaultVisual(m_display, m_screen),
                                        static_cast<unsigned>(DefaultDepth(m_display, m_screen)), ZPixmap, nullptr,
                                        &m_shmInfo, static_cast<unsigned>(w), static_cast<unsigned>(h));
        // The composed pictures are 32-bit pixels in the server's order: anything else goes through
        // the socket, converted by Xlib.
        if (!image || image->bits_per_pixel != 32) {
            if (image) {
                XDestroyImage(image);
            }
            m_shmUnusable = true;
            return false;
        }
        m_shmInfo.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                                 IPC_CREAT | 0600);
        void* at = m_shmInfo.shmid >= 0 ? shmat(m_shmInfo.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (at == reinterpret_cast<void*>(-1)) {
            if (m_shmInfo.shmid >= 0) {
                shmctl(m_shmInfo.shmid, IPC_RMID, nullptr);
            }
            XDestroyImage(image);
            m_shmUnusable = true;
            return false;
        }
        m_shmInfo.shmaddr = image->data = static_cast<char*>(at);
        m_shmInfo.readOnly = False;
        XSync(m_display, False);
        g_shmAttachFailed = false;
        XErrorHandler before = XSetErrorHandler(NoteShmAttachError);
        const bool attached = XShmAttach(m_display, &m_shmInfo) && (XSync(m_display, False), !g_shmAttachFailed);
        XSetErrorHandler(before);
        // Marked for removal at once: the segment goes with the last process that holds it, even one
        // that ends without a word.
        shmctl(m_shmInfo.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(at);
            image->data = nullptr;
            XDestroyImage(image);
            m_shmUnusable = true;
            return false;
        }
        m_shmImage = image;
        return true;
    }

    void DropSharedPicture() {
        if (!m_shmImage) {
            return;
        }
        XShmDetach(m_display, &m_shmInfo);
        XSync(m_display, False);
        shmdt(m_shmInfo.shmaddr);
        m_shmImage->data = nullptr;
        XDestroyImage(m_shmImage);
        m_shmImage = nullptr;
        m_shmBusy = false;
    }

    static int NoteShmAttachError(Display*, XErrorEvent*) {
        g_shmAttachFailed = true;
        return 0;
    }
    static inline bool g_shmAttachFailed = false;

    struct KeyInput {
        int vk = 0;
        std::wstring text;  // for keys without a Windows key code
    };

    KeyInput ReadKey(XKeyEvent& key) {
        KeyInput k;
        // Text an input method commits comes as a key press without a key (code 0).
        if (key.keycode != 0) {
            k.vk = VirtualKeyOf(XLookupKeysym(&key, 0));
        }
        if (k.vk || key.type != KeyPress) {
            return k;
        }
        std::string utf8;
        KeySym sym = NoSymbol;
        if (m_inputMethod->LookUp(key, utf8, sym)) {
            k.text = WideFromUtf8(utf8);
        } else {
            char buf[64];
            const int n = XLookupString(&key, buf, sizeof buf, &sym, nullptr);
            // Without an input method the text is in the locale's own encoding.
            k.text = WideFromLocale(std::string_view(buf, static_cast<size_t>(std::max(n, 0))));
        }
        if (sym >= 0x01000100 && sym <= 0x0110FFFF && (k.text.empty() || k.text.size() == 1)) {
            // Remapped keys carry any Unicode character in their keysym.
            k.text.assign(1, static_cast<wchar_t>(sym - 0x01000000));
        } else if (k.text.empty() && sym >= 0x20 && sym <= 0xFF) {
            k.text.push_back(static_cast<wchar_t>(sym));
        }
        // Control characters of keys without a Windows key code are not typed text.
        std::erase_if(k.text, [](wchar_t c) { return c < 0x20 || c == 0x7F; });
        return k;
    }

    HWND WindowOf(::Window xid) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& [h, xw] : m_windows) {
            if (xw.xid == xid) {
                return h;
            }
        }
        return nullptr;
    }

    void Handle(XEvent& ev) {
        switch (ev.type) {
            case Expose: {
                HWND h = WindowOf(ev.xexpose.window);
                if (h && ev.xexpose.count == 0) {
                    TopLevelChanged(h, nullptr);
                }
                break;
            }
            case MotionNotify:
                InjectMouseMove(POINT{ev.xmotion.x_root, ev.xmotion.y_root});
                break;
            case ButtonPress:
            case ButtonRelease: {
                const bool down = ev.type == ButtonPress;
                if (down) {
                    TakeFocusFromEmbedded(ev.xbutton.window);
                }
                InjectMouseMove(POINT{ev.xbutton.x_root, ev.xbutton.y_root});
                switch (ev.xbutton.button) {
                    case Button1:
                        InjectMouseButton(MouseButton::Left, down);
                        break;
                    case Button2:
                        InjectMouseButton(MouseButton::Middle, down);
                        break;
                    case Button3:
                        InjectMouseButton(MouseButton::Right, down);
                        break;
                    case Button4:
                    case Button5:
                        if (down) {
                            InjectWheel(ev.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA, false);
                        }
                        break;
                    case 6:
                    case 7:
                        if (down) {
                            InjectWheel(ev.xbutton.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA, true);
                        }
                        break;
                    default:
                        break;
                }
                break;
            }
            case SelectionClear:
                // Another program copied: what we had on the clipboard is gone, as on Windows.
                ClipboardTakenElsewhere();
                break;
            case ConfigureNotify: {
                // A window manager placed or sized the window: the window follows what the screen shows.
                HWND h = WindowOf(ev.xconfigure.window);
                if (!h) {
                    break;
                }
                int x = 0;
                int y = 0;
                ::Window child;
                RECT now;
                bool moved;
                {
                    std::lock_guard<std::recursive_mutex> lock(m_mutex);
                    XTranslateCoordinates(m_display, ev.xconfigure.window, RootWindow(m_display, m_screen), 0,
                                          0, &x, &y, &child);
                    now = RECT{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
                    auto& xw = m_windows[h];
                    moved = std::memcmp(&xw.rect, &now, sizeof now) != 0;
                    xw.rect = now;
                }
                RECT ours;
                GetWindowRect(h, &ours);
                if (moved && std::memcmp(&ours, &now, sizeof now) != 0 && !IsIconic(h)) {
                    SetWindowPos(h, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                }
                break;
            }
            case SelectionNotify:
                if (ev.xselection.selection == Dnd(DndAtom::Selection)) {
                    FinishDrop(ev.xselection);
                }
                break;
            case ClientMessage: {
                if (HandleDnd(ev.xclient)) {
                    break;
                }
                HWND h = WindowOf(ev.xclient.window);
                if (h && ev.xclient.message_type == m_protocols &&
                    static_cast<Atom>(ev.xclient.data.l[0]) == m_deleteWindow) {
                    POINT pt;
                    GetCursorPos(&pt);
                    PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE,
                                 MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
                }
                break;
            }
            default:
                break;
        }
    }

    Display* m_display;
    int m_screen = 0;
    mutable std::recursive_mutex m_mutex;
    DWORD m_eventThread = 0;
    HWND m_focusWanted = nullptr;
    HWND m_focusAsked = nullptr;  // the window we last gave the keyboard to
    bool m_pending = false;
    std::map<HWND, XWin> m_windows;
    std::set<::Window> m_nativeChildren;  // X windows made to hold another client's window
    std::map<unsigned, Cursor> m_cursors;
    std::map<HCURSOR, Cursor> m_pictureCursors;
    Atom m_deleteWindow;
    Atom m_protocols;
    Atom m_motifHints;
    Atom m_netWmName;
    Atom m_netWmIconName;
    Atom m_netWmPid;
    Atom m_netWmIcon;
    Atom m_netWmType;
    Atom m_typeAtoms[5] = {};
    std::string m_hostName;
    Atom m_dndAtoms[12] = {};
    DndState m_dnd;
    Atom m_utf8;
    ::Window m_helper;
    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<X11InputMethod> m_inputMethod;
    // The picture shared with the server (see PutShared).
    XShmSegmentInfo m_shmInfo{};
    XImage* m_shmImage = nullptr;
    bool m_shmBusy = false;
    bool m_shmUnusable = false;
};

}  // namespace

// Xlib's default handler ends the process on any protocol error; a request that races the desktop
// (focus to a window a window manager has not shown yet) must not take the program down.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::unique_ptr<Backend> MakeX11Backend() {
    XInitThreads();
    PrepareInputLocale();
    XSetErrorHandler(IgnoreXError);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return nullptr;
    }
    return std::make_unique<X11Backend>(display);
}

}  // namespace np::win

namespace np::win {

bool X11InputMethodOpen() {
    Backend& backend = CurrentBackend();
    return backend.Kind() == BackendKind::X11 && static_cast<X11Backend&>(backend).InputMethodOpen();
}

unsigned long X11WindowOf(HWND hwnd) {
    Backend& backend = CurrentBackend();
    return backend.Kind() == BackendKind::X11 ? static_cast<X11Backend&>(backend).XidOf(hwnd) : 0;
}

}  // namespace np::win
