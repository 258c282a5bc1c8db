#include "ui/windows/XWindow.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/Rect.h"
#include "platform/core/Time.h"
#include "platform/core/WinError.h"
#include "platform/win/WinUser.h"
#include "ui/windows/HostedTree.h"
#include "ui/windows/LayeredWindow.h"

namespace {

bool Bubbles(UINT msg) {
    switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case XM_CLICK:
        case XM_MOUSEENTER:
        case XM_MOUSELEAVE:
        case XM_RCLICK:
            return true;
        default:
            return false;
    }
}

// Modal runs of the process: the windows whose loops run (innermost last) and how many runs keep
// each owner disabled.
std::deque<HWND>& ModalStack() {
    static auto* stack = new std::deque<HWND>();
    return *stack;
}

std::map<HWND, int>& OwnerDisableCounts() {
    static auto* counts = new std::map<HWND, int>();
    return *counts;
}

}  // namespace

HRESULT DispatchElementMessage(CXFrame* element, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    *handled = FALSE;
    if (!element) {
        return S_OK;
    }
    TKeepAlive<CXFrame> keep(element);
    if (!element->IsEnabled() && msg != WM_MOUSEWHEEL) {
        return E_FAIL;
    }
    element->NotifyMessageObservers(element, msg, wParam, lParam, handled);
    element->HandleMessage(element, msg, wParam, lParam, handled);
    if (!*handled && Bubbles(msg)) {
        XPtr<CXFrame> ancestor(element->GetParent());
        while (ancestor) {
            ancestor->HandleMessage(element, msg, wParam, lParam, handled);
            if (*handled) {
                break;
            }
            ancestor = ancestor->GetParent();
        }
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CXWindow::CXWindow() : m_aliveToken(std::make_shared<bool>(true)) {}

CXWindow::~CXWindow() {
    *m_aliveToken = false;
    if (m_shadowWindow && m_shadowWindow->m_hWnd && ::IsWindow(m_shadowWindow->m_hWnd)) {
        ::DestroyWindow(m_shadowWindow->m_hWnd);
    }
    if (m_rootFrame) {
        m_rootFrame->DestroyChildren();
        m_rootFrame = nullptr;
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
    ShadowImage = nullptr;
    m_shadowWindow = nullptr;
    m_layoutQueue.clear();
    m_router.Forget();
}

namespace {

constexpr wchar_t kHostClassName[] = L"SDWnd";

void DescribeHostClass(CWndClassInfo& info, const wchar_t* name) {
    info.m_wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    info.m_wc.lpfnWndProc = CXWindow::WindowBase::StartWindowProc;
    info.m_wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    info.m_wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    info.m_wc.lpszClassName = name;
}

// Registers the host class of that name (once; later calls yield the same class). A window whose
// GetWndClassName answers a name of its own gets a class of that name, so it can be found by it.
ATOM RegisterHostClass(const wchar_t* name, WNDPROC* superProc) {
    static std::mutex lock;
    static std::map<std::wstring, CWndClassInfo, std::less<>> named;
    const std::lock_guard<std::mutex> guard(lock);
    if (!name || !*name || std::wstring_view(name) == kHostClassName) {
        return CXWindow::GetWndClassInfo().Register(superProc);
    }
    auto [it, added] = named.try_emplace(std::wstring(name));
    if (added) {
        // The map's key outlives the record, so the class keeps a name to register under.
        DescribeHostClass(it->second, it->first.c_str());
    }
    return it->second.Register(superProc);
}

}  // namespace

CWndClassInfo& CXWindow::GetWndClassInfo() {
    static CWndClassInfo info = [] {
        CWndClassInfo i;
        DescribeHostClass(i, kHostClassName);
        return i;
    }();
    return info;
}

LRESULT CXWindow::HostWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A handler may release the owner's last reference to the window: the object stays until the
    // message is fully handled, the platform's own bookkeeping included.
    auto* base = static_cast<WindowBase*>(np::win::WindowObjectOf(hWnd));
    auto* self = base ? static_cast<CXWindow*>(base) : nullptr;
    TKeepAlive<CXElement> keep(self);
    return WindowProc(hWnd, msg, wParam, lParam);
}

HRESULT CXWindow::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXWindow) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXElement::QueryInterface(iid, object);
}

HRESULT CXWindow::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (auto* v = np::ui::FindProperty(*map, "Rect")) {
        RECT r = np::ui::ParseRect(v->Text);
        m_scale->ScaleRect(r);
        m_initialRect = r;
    }
    if (auto* v = np::ui::FindProperty(*map, "Border")) {
        m_borderWidths = np::ui::ParseRect(v->Text);
    }
    return CXElement::SetProperties(map);
}

HRESULT CXWindow::AddChild(CXElement* child) {
    SetRootFrame(dynamic_cast<CXFrame*>(child));
    return S_OK;
}

HRESULT CXWindow::RemoveChild(CXElement* child) {
    if (child && m_rootFrame && static_cast<CXElement*>(m_rootFrame.p) == child) {
        m_rootFrame = nullptr;
    }
    return S_OK;
}

const wchar_t* CXWindow::GetWndClassName() {
    return kHostClassName;
}

void CXWindow::InvalidateRect(const RECT* rect) {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::InvalidateRect(m_hWnd, rect, FALSE);
    }
}

void CXWindow::InvalidateRect(RECT rect) {
    InvalidateRect(&rect);
}

HRESULT CXWindow::SetAlpha(int alpha) {
    const BYTE a = static_cast<BYTE>(alpha & 0xFF);
    if (a == m_alpha) {
        return S_OK;
    }
    m_alpha = a;
    if (!m_hWnd) {
        return S_OK;
    }
    const LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    if (a == 255) {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    } else {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        ::SetLayeredWindowAttributes(m_hWnd, 0, a, LWA_ALPHA);
    }
    return S_OK;
}

BYTE CXWindow::GetAlpha() {
    return m_alpha;
}

HRESULT CXWindow::SetTag(int tag) {
    m_tag = tag;
    return S_OK;
}

int CXWindow::GetTag() {
    return m_tag;
}

LRESULT CXWindow::OnMouseEnterWindow() {
    return 0;
}
LRESULT CXWindow::OnMouseLeaveWindow() {
    return 0;
}
LRESULT CXWindow::OnAfterWindowPosChanged() {
    return 0;
}
LRESULT CXWindow::OnWindowPosChanging(WINDOWPOS*) {
    return 0;
}
BOOL CXWindow::PreTranslateModalMessage(MSG*) {
    return FALSE;
}
void CXWindow::PaintUnderTree(HDC) {}
void CXWindow::PaintBackground(HDC) {}
void CXWindow::PaintOverTree(HDC) {}

HRESULT CXWindow::SetRoundRegion(int width, int height) {
    HRGN region = CreateRoundRectRgn(0, 0, width + 1, height + 1, 7, 7);
    const POINT corners[] = {{1, 1}, {width - 2, 1}, {1, height - 2}, {width - 2, height - 2}};
    for (const POINT& p : corners) {
        HRGN dot = CreateRectRgn(p.x, p.y, p.x + 1, p.y + 1);
        CombineRgn(region, region, dot, RGN_DIFF);
        DeleteObject(dot);
    }
    if (!m_hWnd || !::SetWindowRgn(m_hWnd, region, TRUE)) {
        DeleteObject(region);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Creation, root frame, layout, painting

HWND CXWindow::Create(HWND parent, const RECT* rect, LPCWSTR title, DWORD style, DWORD exStyle,
                      HMENU menuOrId) {
    if (m_hWnd) {
        return nullptr;
    }
    SetLastError(0);
    const wchar_t* className = GetWndClassName();
    ATOM atom = RegisterHostClass(className, &m_pfnSuperWindowProc);
    for (int retry = 0; !atom && retry < 3; ++retry) {
        Sleep(1);
        atom = RegisterHostClass(className, &m_pfnSuperWindowProc);
    }
    if (!atom) {
        return nullptr;
    }
    // The window implementation's own creation, with this window's class in place of a per-type one.
    style = GetWndStyle(style);
    exStyle = GetWndExStyle(exStyle);
    if (!menuOrId && (style & WS_CHILD)) {
        menuOrId = reinterpret_cast<HMENU>(static_cast<CWindowImplRoot*>(this));
    }
    np::win::SetCreatingWindowObject(static_cast<WindowBase::Base*>(this));
    HWND hwnd = ::CreateWindowExW(
        exStyle, MAKEINTRESOURCEW(atom), title, style, rect ? rect->left : CW_USEDEFAULT,
        rect ? rect->top : CW_USEDEFAULT, rect ? rect->right - rect->left : CW_USEDEFAULT,
        rect ? rect->bottom - rect->top : CW_USEDEFAULT, parent, menuOrId, nullptr, nullptr);
    np::win::TakeCreatingWindowObject();
    if (!hwnd || !ShadowEnabled) {
        return hwnd;
    }
    // Layered, so the shadow picture's alpha shows the owner's surroundings through it.
    m_shadowWindow = new CLayerdWindow();
    const bool topmost = (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    const DWORD shadowEx = topmost ? (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST)
                                   : (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    m_shadowWindow->Create(hwnd, nullptr, nullptr, WS_POPUP | WS_BORDER | WS_SYSMENU, shadowEx);
    m_shadowWindow->m_borderWidths = RECT{0, 0, 0, 0};
    if (m_shadowWindow->m_rootFrame) {
        m_shadowWindow->m_rootFrame->SetBackground(ShadowImage.p);
    }
    m_shadowWindow->RoundRegionEnabled = FALSE;
    if (m_shadowWindow->m_hWnd) {
        ::SetWindowRgn(m_shadowWindow->m_hWnd, nullptr, FALSE);
    }
    return hwnd;
}

void CXWindow::OnCreateRoot() {
    if (!m_rootFrame) {
        SetRootFrame(new CXFrame());
    }
    m_rootFrame->SetHost(this);
    m_rootFrame->SetParentVisible(true);
    FlushPendingLayouts();
}

HRESULT CXWindow::SetRootFrame(CXFrame* frame) {
    if (frame != m_rootFrame.p) {
        m_rootFrame = frame;
    }
    if (m_rootFrame) {
        m_rootFrame->SetHost(this);
        m_rootFrame->SetParentVisible(true);
        FlushPendingLayouts();
    }
    return S_OK;
}

HRESULT CXWindow::RequestLayout(CXFrame* frame) {
    m_layoutQueue.emplace_back(frame);
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::PostMessageW(m_hWnd, XM_FLUSHLAYOUT, 0, 0);
    }
    return S_OK;
}

HRESULT CXWindow::FlushPendingLayouts() {
    return FlushLayoutQueue(m_layoutQueue, m_inLayoutFlush, m_aliveToken);
}

HRESULT CXWindow::Paint(HDC dc, RECT paintRect) {
    if (!m_rootFrame || m_inLayoutFlush) {
        return E_FAIL;
    }
    FlushPendingLayouts();
    XPtr<CXFrame> root = m_rootFrame;
    if (!root) {
        return E_FAIL;
    }
    if (::IsIconic(m_hWnd)) {
        return S_OK;  // a minimized window shows nothing of its tree and keeps the tree's size
    }
    RECT client;
    if (FitRootToClient(m_hWnd, root.p, &client)) {
        paintRect = client;
    }
    PaintDoubleBuffered(dc, client.right - client.left, client.bottom - client.top, paintRect, [&](HDC mem) {
        PaintBackground(mem);
        PaintUnderTree(mem);
        PaintElementTree(root.p, mem, POINT{0, 0}, paintRect);
        PaintOverTree(mem);
    });
    return S_OK;
}

LRESULT CXWindow::OnSize(WPARAM wParam, LPARAM lParam) {
    if (m_rootFrame && m_hWnd && !::IsIconic(m_hWnd)) {
        RECT client;
        FitRootToClient(m_hWnd, m_rootFrame.p, &client);
    }
    if (RoundRegionEnabled && wParam != SIZE_MINIMIZED) {
        SetRoundRegion(LOWORD(lParam), HIWORD(lParam));
    }
    return 0;
}

LRESULT CXWindow::OnShowWindow(WPARAM shown, BOOL& handled) {
    if (m_rootFrame) {
        m_rootFrame->OnShowWindow(shown != 0);
    }
    handled = FALSE;
    if (ShadowEnabled && m_shadowWindow && m_shadowWindow->m_hWnd) {
        if (shown) {
            // The shadow never takes the activation from the window it belongs to.
            ::ShowWindow(m_shadowWindow->m_hWnd, SW_SHOWNOACTIVATE);
        } else {
            ::ShowWindow(m_shadowWindow->m_hWnd, SW_HIDE);
            if (HWND up = ::GetParent(m_hWnd)) {
                ::SetFocus(up);
            }
        }
    }
    return 0;
}

LRESULT CXWindow::OnWindowPosChanged(BOOL& handled) {
    if (m_rootFrame) {
        m_rootFrame->OnWindowMoved();
    }
    if (ShadowEnabled && m_shadowWindow && m_shadowWindow->m_hWnd) {
        HWND shadow = m_shadowWindow->m_hWnd;
        if (::IsIconic(m_hWnd) || !::IsWindowVisible(m_hWnd)) {
            ::ShowWindow(shadow, SW_HIDE);
        } else {
            RECT r{};
            ::GetWindowRect(m_hWnd, &r);
            const RECT own = r;
            r.left -= m_scale->ScaleValue(5);
            r.top -= m_scale->ScaleValue(3);
            r.right += m_scale->ScaleValue(5);
            r.bottom += m_scale->ScaleValue(7);
            ::ShowWindow(shadow, SW_SHOWNOACTIVATE);
            ::MoveWindow(shadow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            // The shadow is an owned window, so it stands in front of this one: it shows only the
            // ring around the window, never a veil over it, however the two are stacked.
            HRGN ring = ::CreateRectRgn(0, 0, r.right - r.left, r.bottom - r.top);
            HRGN hole =
                ::CreateRectRgn(own.left - r.left, own.top - r.top, own.right - r.left, own.bottom - r.top);
            ::CombineRgn(ring, ring, hole, RGN_DIFF);
            ::DeleteObject(hole);
            ::SetWindowRgn(shadow, ring, TRUE);
        }
    }
    OnAfterWindowPosChanged();
    handled = FALSE;
    return 0;
}

LRESULT CXWindow::OnDestroy(BOOL& handled) {
    if (ShadowEnabled && m_shadowWindow && m_shadowWindow->m_hWnd && ::IsWindow(m_shadowWindow->m_hWnd)) {
        ::ShowWindow(m_shadowWindow->m_hWnd, SW_HIDE);
        if (HWND up = ::GetParent(m_hWnd)) {
            ::SetFocus(up);
        }
    }
    m_shadowWindow = nullptr;
    handled = FALSE;
    m_router.Forget();
    if (m_rootFrame) {
        XPtr<CXFrame> root;
        root.Attach(m_rootFrame.Detach());
        root->DestroyChildren();
    }
    if (m_inModalRun) {
        m_closedDuringModal = true;
        EndModal = 1;
    }
    return 0;
}

LRESULT CXWindow::OnNcHitTest(BOOL& handled) {
    handled = FALSE;
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    POINT pt{};
    ::GetCursorPos(&pt);
    if (!RoundRegionEnabled) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        POINT origin{0, 0};
        ::ClientToScreen(m_hWnd, &origin);
        OffsetRect(&client, origin.x, origin.y);
        if (!PtInRect(&client, pt)) {
            return 0;
        }
    }
    return HitTestHostNonClient(*this, wr, pt, m_borderWidths, handled);
}

// ---------------------------------------------------------------------------------------------
// Mouse routing

HRESULT CXWindow::HitTest(POINT pt, CXFrame** out) {
    return HitTestFrameTree(m_rootFrame.p, pt, out);
}

XPtr<CXFrame> CXWindow::HitTestCursor() {
    XPtr<CXFrame> hit;
    if (!m_rootFrame) {
        return hit;
    }
    POINT pt{};
    ::GetCursorPos(&pt);
    CXFrame* raw = nullptr;
    if (HitTest(pt, &raw) == S_OK && raw) {
        hit.Attach(raw);
    }
    return hit;
}

BOOL CXWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) {
    if (mapId != 0) {
        return FALSE;
    }
    result = 0;
    BOOL handled = TRUE;
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            Paint(dc, ps.rcPaint);
            ::EndPaint(m_hWnd, &ps);
            return TRUE;
        }
        case WM_NCPAINT:
        case WM_ERASEBKGND:
        case WM_NOTIFY:
        case WM_NCCALCSIZE:
        case WM_DPICHANGED:
            return TRUE;
        case WM_SIZE:
            OnSize(wParam, lParam);
            return TRUE;
        case WM_NCACTIVATE:
            result = 1;
            return TRUE;
        case WM_CREATE:
            OnCreateRoot();
            return FALSE;
        case WM_DESTROY:
            OnDestroy(handled);
            return FALSE;
        case XM_FLUSHLAYOUT:
            FlushPendingLayouts();
            return TRUE;
        case WM_CAPTURECHANGED:
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_NCMOUSELEAVE:
        case WM_MOUSEWHEEL:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_SETCURSOR:
            result = m_router.Route(msg, wParam, lParam, handled);
            return handled;
        case WM_NCHITTEST:
            result = OnNcHitTest(handled);
            return handled;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_NULL: {
            if (!m_rootFrame) {
                return TRUE;
            }
            XPtr<CXFrame> root = m_rootFrame;
            result = DispatchElementMessage(root.p, msg, wParam, lParam, &handled);
            return handled;
        }
        case WM_SHOWWINDOW:
            OnShowWindow(wParam, handled);
            return FALSE;
        case WM_WINDOWPOSCHANGED:
            OnWindowPosChanged(handled);
            return FALSE;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!pos) {
                return FALSE;
            }
            if (::IsZoomed(m_hWnd)) {
                RECT r{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
                MONITORINFO mi;
                if (::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi) &&
                    !EqualRect(&r, &mi.rcMonitor)) {
                    pos->cx = std::min(pos->cx, static_cast<int>(mi.rcWork.right - mi.rcWork.left));
                    pos->cy = std::min(pos->cy, static_cast<int>(mi.rcWork.bottom - mi.rcWork.top));
                }
            } else {
                OnWindowPosChanging(pos);
            }
            return FALSE;
        }
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                LimitMaximizedToWorkArea(m_hWnd, info);
            }
            return FALSE;
        case XM_ELEMENTMESSAGE:
            result = DeliverPostedElementMessage(wParam, lParam, &handled);
            return TRUE;
        case WM_CLOSE:
            if (m_inModalRun) {
                // Closing a modal window ends its run; the loop destroys it after enabling the owner.
                m_closedDuringModal = true;
                EndModal = 1;
                return TRUE;
            }
            return FALSE;
        default:
            break;
    }
    if (IsReflectedNotification(msg)) {
        // Sent back to the child control it came from (OCM__BASE + msg); passed on without one.
        BOOL reflected = TRUE;
        result = ReflectNotifications(msg, wParam, lParam, reflected);
        return reflected;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Modal loop

int CXWindow::DoModal(HWND owner, BOOL center, int showCommand) {
    if (!m_hWnd) {
        Create(owner, nullptr, nullptr, WS_POPUP, 0, nullptr);
    }
    if (!m_hWnd) {
        return ModalResult;  // nothing could end a loop over a window that does not exist
    }
    HWND self = m_hWnd;
    std::shared_ptr<bool> alive = m_aliveToken;
    TKeepAlive<CXElement> keep(this);
    if (center) {
        if (owner) {
            RECT o{}, w{};
            ::GetWindowRect(owner, &o);
            ::GetWindowRect(self, &w);
            const int dx = (o.left + o.right) / 2 - (w.left + w.right) / 2;
            const int dy = (o.top + o.bottom) / 2 - (w.top + w.bottom) / 2;
            OffsetRect(&w, dx, dy);
            MONITORINFO mi;
            if (::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi)) {
                const RECT& a = mi.rcWork;
                if (w.left < a.left) {
                    OffsetRect(&w, a.left - w.left, 0);
                }
                if (w.top < a.top) {
                    OffsetRect(&w, 0, a.top - w.top);
                }
                if (w.right > a.right) {
                    OffsetRect(&w, a.right - w.right, 0);
                }
                if (w.bottom > a.bottom) {
                    OffsetRect(&w, 0, a.bottom - w.bottom);
                }
            }
            ::MoveWindow(self, w.left, w.top, w.right - w.left, w.bottom - w.top, TRUE);
        } else {
            CenterWindow();
        }
    }
    ::ShowWindow(self, showCommand);

    std::deque<HWND>& stack = ModalStack();
    if (!stack.empty()) {
        ::EnableWindow(stack.back(), FALSE);
    }
    stack.push_back(self);
    std::map<HWND, LONG_PTR> ownerRecord;
    if (owner) {
        ownerRecord[owner] = ::GetWindowLongPtrW(owner, GWL_EXSTYLE);
        ++OwnerDisableCounts()[owner];
        for (auto& [w, ex] : ownerRecord) {
            if (ex & WS_EX_TOPMOST) {
                ::SetWindowPos(self, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
            ::EnableWindow(w, FALSE);
        }
    }

    const int resultAtStart = ModalResult;
    m_inModalRun = true;
    m_closedDuringModal = false;
    enum class End { NotRun, Quit, Undispatched, AfterDispatch } end = End::NotRun;
    MSG msg{};
    WPARAM quitCode = 0;
    if (!EndModal) {
        for (;;) {
            if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
                if (msg.message == WM_QUIT) {
                    quitCode = msg.wParam;
                    end = End::Quit;
                    break;
                }
                end = End::Quit;
                break;
            }
            HWND foreground = ::GetForegroundWindow();
            if (foreground && ownerRecord.count(foreground)) {
                ::SetForegroundWindow(self);
                ::ShowWindow(self, SW_RESTORE);
            }
            if (msg.hwnd == self && (msg.message == WM_CLOSE || msg.message == WM_DESTROY ||
                                     (msg.message == WM_SYSCOMMAND && msg.wParam == SC_CLOSE))) {
                if (*alive) {
                    EndModal = 1;
                    m_closedDuringModal = true;
                }
                end = End::Undispatched;
                break;
            }
            if (!*alive || EndModal) {
                end = End::Undispatched;
                break;
            }
            if (!PreTranslateModalMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (!*alive || EndModal) {
                end = End::AfterDispatch;
                break;
            }
        }
    }

    if (!stack.empty() && stack.back() == self) {
        stack.pop_back();
    } else {
        auto it = std::find(stack.begin(), stack.end(), self);
        if (it != stack.end()) {
            stack.erase(it);
        }
    }
    if (!stack.empty()) {
        ::EnableWindow(stack.back(), TRUE);
    }
    auto& counts = OwnerDisableCounts();
    for (auto& [w, ex] : ownerRecord) {
        --counts[w];
    }
    for (auto it = counts.begin(); it != counts.end();) {
        if (it->second <= 0) {
            if (ownerRecord.count(it->first)) {
                ::EnableWindow(it->first, TRUE);
            }
            it = counts.erase(it);
        } else {
            ++it;
        }
    }
    if (end == End::Quit) {
        // The caller's own loop must end too, with the code the quit request carried.
        ::PostQuitMessage(static_cast<int>(quitCode));
    } else if (end == End::Undispatched) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (!*alive) {
        return kModalCancel;
    }
    m_inModalRun = false;
    // A run ended by closing the window is a cancel unless a handler chose a result.
    if (m_closedDuringModal && ModalResult == resultAtStart) {
        ModalResult = kModalCancel;
    }
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    return ModalResult;
}
