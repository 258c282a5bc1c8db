// ATL's CWindowImpl: a C++ object that is the window procedure of its window. The object's
// message map (ProcessWindowMessage) sees every message first; what it leaves goes to the super
// window procedure (DefWindowProc, or the original class's procedure of a superclass).
#pragma once

#include "platform/win/Window.h"

// Anything that has a message map.
class CMessageMap {
public:
    virtual ~CMessageMap() = default;
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;
};

template <DWORD Style = 0, DWORD ExStyle = 0>
struct CWinTraits {
    static DWORD GetWndStyle(DWORD style) { return style == 0 ? Style : style; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle == 0 ? ExStyle : exStyle; }
};
using CControlWinTraits = CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0>;
using CFrameWinTraits =
    CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>;
using CNullTraits = CWinTraits<0, 0>;

// Registration data of a window class declared with DECLARE_WND_CLASS*/DECLARE_WND_SUPERCLASS.
struct CWndClassInfo {
    WNDCLASSEXW m_wc;
    LPCWSTR m_lpszOrigName = nullptr;
    WNDPROC pWndProc = nullptr;
    LPCWSTR m_lpszCursorID = IDC_ARROW;
    BOOL m_bSystemCursor = TRUE;
    ATOM m_atom = 0;

    // Registers the class once; registering a class that exists already yields the existing one.
    // superProc receives the procedure that unhandled messages go to.
    ATOM Register(WNDPROC* superProc);
};

namespace np::win {
// The object a window of this thread is being created for (bound at its first message).
void SetCreatingWindowObject(void* object);
void* TakeCreatingWindowObject();
void BindWindowObject(HWND hwnd, void* object);
void* WindowObjectOf(HWND hwnd);
void UnbindWindowObject(HWND hwnd);
}  // namespace np::win

class CWindowImplRoot : public CWindow, public CMessageMap {
public:
    // The message being handled now, as ATL's GetCurrentMessage gives it.
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    // Sends a notification of a child control back to that control as OCM__BASE + message.
    LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    static BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         LRESULT& lResult);

protected:
    const MSG* m_pCurrentMsg = nullptr;
};

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public CWindowImplRoot {
public:
    WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;

    static DWORD GetWndStyle(DWORD style) { return TWinTraits::GetWndStyle(style); }
    static DWORD GetWndExStyle(DWORD exStyle) { return TWinTraits::GetWndExStyle(exStyle); }

    virtual WNDPROC GetWindowProc() { return WindowProc; }
    // Called after WM_NCDESTROY, when the object no longer has a window.
    virtual void OnFinalMessage(HWND) {}

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
        return ::CallWindowProcW(m_pfnSuperWindowProc, m_hWnd, uMsg, wParam, lParam);
    }
    LRESULT DefWindowProc() {
        const MSG* m = m_pCurrentMsg;
        return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
    }

    // Makes this object the procedure of an existing window.
    BOOL SubclassWindow(HWND hwnd) {
        if (m_hWnd || !::IsWindow(hwnd)) {
            return FALSE;
        }
        m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetWindowProc())));
        np::win::BindWindowObject(hwnd, static_cast<CWindowImplBaseT*>(this));
        m_hWnd = hwnd;
        return TRUE;
    }
    HWND UnsubclassWindow() {
        HWND hwnd = m_hWnd;
        if (!hwnd) {
            return nullptr;
        }
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
        np::win::UnbindWindowObject(hwnd);
        m_pfnSuperWindowProc = ::DefWindowProcW;
        m_hWnd = nullptr;
        return hwnd;
    }

    static LRESULT StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<CWindowImplBaseT*>(np::win::TakeCreatingWindowObject());
        if (!self) {
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        }
        self->m_hWnd = hWnd;
        np::win::BindWindowObject(hWnd, self);
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->GetWindowProc()));
        return self->GetWindowProc()(hWnd, uMsg, wParam, lParam);
    }

    static LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<CWindowImplBaseT*>(np::win::WindowObjectOf(hWnd));
        if (!self) {
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        }
        MSG msg;
        msg.hwnd = hWnd;
        msg.message = uMsg;
        msg.wParam = wParam;
        msg.lParam = lParam;
        const MSG* previous = self->m_pCurrentMsg;
        self->m_pCurrentMsg = &msg;
        LRESULT result = 0;
        BOOL handled = self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0);
        self->m_pCurrentMsg = previous;
        if (uMsg == WM_NCDESTROY) {
            if (!handled) {
                result = self->DefWindowProc(uMsg, wParam, lParam);
            }
            // The window is gone: the object lets go of it and may delete itself.
            np::win::UnbindWindowObject(hWnd);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
            return result;
        }
        if (!handled) {
            result = self->DefWindowProc(uMsg, wParam, lParam);
        }
        return result;
    }
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits> {
public:
    using Base = CWindowImplBaseT<TBase, TWinTraits>;

    static CWndClassInfo& GetWndClassInfo() {
        static CWndClassInfo info = [] {
            CWndClassInfo i;
            i.m_wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            i.m_wc.lpfnWndProc = Base::StartWindowProc;
            i.m_wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
            i.m_wc.lpszClassName = L"NpAtlWindow";
            return i;
        }();
        return info;
    }

    // rect null: the default position and size. style 0: the traits' style. A child window without
    // an id gets the object's address as its id.
    HWND Create(HWND parent, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0,
                DWORD exStyle = 0, HMENU menuOrId = nullptr, LPVOID param = nullptr) {
        if (this->m_hWnd) {
            return nullptr;
        }
        CWndClassInfo& info = T::GetWndClassInfo();
        ATOM atom = info.Register(&this->m_pfnSuperWindowProc);
        if (!atom) {
            return nullptr;
        }
        style = T::GetWndStyle(style);
        exStyle = T::GetWndExStyle(exStyle);
        if (!menuOrId && (style & WS_CHILD)) {
            menuOrId = reinterpret_cast<HMENU>(static_cast<CWindowImplRoot*>(this));
        }
        np::win::SetCreatingWindowObject(static_cast<Base*>(this));
        RECT r = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        HWND hwnd =
            ::CreateWindowExW(exStyle, MAKEINTRESOURCEW(atom), name, style, r.left, r.top,
                              rect ? r.right - r.left : CW_USEDEFAULT,
                              rect ? r.bottom - r.top : CW_USEDEFAULT, parent, menuOrId, nullptr, param);
        np::win::TakeCreatingWindowObject();
        return hwnd;
    }
};

#define DECLARE_WND_CLASS_EX(WndClassName, wcStyle, bkgnd)                                        \
    static CWndClassInfo& GetWndClassInfo() {                                                     \
        static CWndClassInfo info = [] {                                                          \
            CWndClassInfo i;                                                                      \
            i.m_wc.style = (wcStyle);                                                             \
            i.m_wc.lpfnWndProc = StartWindowProc;                                                 \
            i.m_wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>((bkgnd) + 1)); \
            i.m_wc.lpszClassName = (WndClassName);                                                \
            return i;                                                                             \
        }();                                                                                      \
        return info;                                                                              \
    }

#define DECLARE_WND_CLASS(WndClassName) \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName) \
    static CWndClassInfo& GetWndClassInfo() {                  \
        static CWndClassInfo info = [] {                       \
            CWndClassInfo i;                                   \
            i.m_wc.lpfnWndProc = StartWindowProc;              \
            i.m_wc.lpszClassName = (WndClassName);             \
            i.m_lpszOrigName = (OrigWndClassName);             \
            return i;                                          \
        }();                                                   \
        return info;                                           \
    }
