#include "ui/windows/QZChildWindow.h"

#include <algorithm>

#include "platform/core/Rect.h"
#include "platform/win/WinUser.h"
#include "ui/core/PropertyMap.h"
#include "ui/windows/HostedTree.h"
#include "ui/windows/NativeChild.h"
#include "ui/windows/XWindow.h"

namespace {

// The native window's procedure: the object stays alive until the message is fully handled.
LRESULT ChildWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* base = static_cast<CQZChildWindow::WindowBase*>(np::win::WindowObjectOf(hWnd));
    auto* self = base ? static_cast<CQZChildWindow*>(base) : nullptr;
    TKeepAlive<CXElement> keep(self);
    return CQZChildWindow::WindowBase::WindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

CQZChildWindow::CQZChildWindow() : m_aliveToken(std::make_shared<bool>(true)) {
    m_resizeBorder = RECT{0, 0, 0, 0};
}

CQZChildWindow::~CQZChildWindow() {
    if (NativeWindowExists()) {
        DestroyChildren();
    }
    if (HWND hwnd = m_hWnd; hwnd && ::IsWindow(hwnd)) {
        UnsubclassWindow();
        ::DestroyWindow(hwnd);
    }
    *m_aliveToken = false;
    m_layoutQueue.clear();
    m_router.Forget();
    if (m_hostedRoot) {
        m_hostedRoot->SetHost(nullptr);
    }
    m_hostedRoot = nullptr;
}

CWndClassInfo& CQZChildWindow::GetWndClassInfo() {
    static CWndClassInfo info = [] {
        CWndClassInfo i;
        i.m_wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        i.m_wc.lpfnWndProc = WindowBase::StartWindowProc;
        i.m_wc.hbrBackground = nullptr;
        i.m_wc.hCursor = nullptr;
        i.m_lpszCursorID = nullptr;
        i.m_wc.lpszClassName = L"CXChildrenHostWnd";
        return i;
    }();
    return info;
}

WNDPROC CQZChildWindow::GetWindowProc() {
    return ChildWindowProc;
}

HRESULT CQZChildWindow::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CQZChildWindow) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_CXFrame || iid == IID_XElementObject) {
        return CXFrame::QueryInterface(iid, object);
    }
    *object = nullptr;
    return E_FAIL;
}

HRESULT CQZChildWindow::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (const PropertyValue* v = np::ui::FindProperty(*map, "Gaps")) {
        SetGaps(np::ui::ParseRect(v->Text), true);
    }
    return CXFrame::SetProperties(map);
}

HRESULT CQZChildWindow::AddChild(CXElement* child) {
    return SetRootFrame(dynamic_cast<CXFrame*>(child));
}

HRESULT CQZChildWindow::RemoveChild(CXElement* child) {
    if (child && m_hostedRoot && static_cast<CXElement*>(m_hostedRoot.p) == child) {
        m_hostedRoot = nullptr;
    }
    return S_OK;
}

bool CQZChildWindow::NativeWindowExists() const {
    return m_hWnd && ::IsWindow(m_hWnd);
}

HRESULT CQZChildWindow::CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) {
    m_parentWindow = parentWindow;
    if (parentFrame) {
        parentFrame->AddChild(static_cast<CXElement*>(this));
    }
    if (NativeWindowExists()) {
        return S_OK;
    }
    if (!*m_aliveToken) {
        m_aliveToken = std::make_shared<bool>(true);  // made again after its children were destroyed
    }
    CWndClassInfo& info = GetWndClassInfo();
    if (!info.Register(&m_pfnSuperWindowProc)) {
        return E_FAIL;
    }
    m_placedRect = RECT{};
    if (!WindowBase::Create(m_parentWindow, nullptr, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0)) {
        return E_FAIL;
    }
    ApplyVisibility();
    ApplyEnabled();
    return S_OK;
}

void CQZChildWindow::SetGaps(RECT gaps, bool scale) {
    if (scale) {
        m_scale->ScaleRect(gaps);
    }
    m_childGaps = gaps;
}

RECT CQZChildWindow::GetGaps() {
    return m_childGaps;
}

void CQZChildWindow::InvalidateRect(const RECT* rect) {
    if (NativeWindowExists()) {
        ::InvalidateRect(m_hWnd, rect, FALSE);
    }
}

LRESULT CQZChildWindow::OnMouseEnterWindow() {
    return 0;
}
LRESULT CQZChildWindow::OnMouseLeaveWindow() {
    return 0;
}
LRESULT CQZChildWindow::OnAfterWindowPosChanged() {
    return 0;
}
LRESULT CQZChildWindow::OnWindowPosChanging(WINDOWPOS*) {
    return 0;
}
void CQZChildWindow::PaintUnderTree(HDC) {}
void CQZChildWindow::PaintBackground(HDC) {}
void CQZChildWindow::PaintOverTree(HDC) {}

HRESULT CQZChildWindow::SetRootFrame(CXFrame* frame) {
    if (frame != m_hostedRoot.p) {
        m_hostedRoot = frame;
    }
    if (m_hostedRoot) {
        m_hostedRoot->SetHost(&m_innerHost);
        m_hostedRoot->SetParentVisible(true);
        FlushPendingLayouts();
    }
    return S_OK;
}

HRESULT CQZChildWindow::InnerHost::RequestLayout(CXFrame* frame) {
    m_owner->m_layoutQueue.emplace_back(frame);
    if (m_owner->NativeWindowExists()) {
        ::PostMessageW(m_owner->m_hWnd, XM_FLUSHLAYOUT, 0, 0);
    }
    return S_OK;
}

HRESULT CQZChildWindow::FlushPendingLayouts() {
    return FlushLayoutQueue(m_layoutQueue, m_inLayoutFlush, m_aliveToken);
}

HRESULT CQZChildWindow::Relayout() {
    if (m_inLayoutFlush) {
        return E_FAIL;
    }
    UpdateHostRect();
    const RECT host = GetHostRect();
    if (NativeWindowExists() && !EqualRect(&host, &m_placedRect)) {
        PlaceNativeChild(m_hWnd, host, m_childGaps);
        m_placedRect = host;
    }
    CXFrame::Relayout();
    m_inLayoutFlush = true;
    std::shared_ptr<bool> alive = m_aliveToken;
    if (XPtr<CXFrame> root = m_hostedRoot) {
        RelayoutFromFrame(root.p);
    }
    if (*alive) {
        m_inLayoutFlush = false;
    }
    return S_OK;
}

HRESULT CQZChildWindow::DestroyChildren() {
    *m_aliveToken = false;
    if (NativeWindowExists()) {
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
    if (XPtr<CXFrame> root = m_hostedRoot) {
        m_hostedRoot = nullptr;
        root->DestroyChildren();
    }
    return CXFrame::DestroyChildren();
}

void CQZChildWindow::ApplyVisibility() {
    ShowNativeChild(m_hWnd, IsVisible());
}

void CQZChildWindow::ApplyEnabled() {
    EnableNativeChild(m_hWnd, IsEnabled());
}

HRESULT CQZChildWindow::SetVisible(bool visible) {
    HRESULT hr = CXFrame::SetVisible(visible);
    ApplyVisibility();
    return hr;
}

HRESULT CQZChildWindow::SetParentVisible(bool visible) {
    HRESULT hr = CXFrame::SetParentVisible(visible);
    ApplyVisibility();
    return hr;
}

HRESULT CQZChildWindow::SetEnable(bool enable) {
    HRESULT hr = CXFrame::SetEnable(enable);
    ApplyEnabled();
    return hr;
}

HRESULT CQZChildWindow::SetParentEnable(bool enable) {
    HRESULT hr = CXFrame::SetParentEnable(enable);
    ApplyEnabled();
    return hr;
}

LRESULT CQZChildWindow::OnMouseLeave(UINT, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    return m_router.LeaveWindow(wParam, lParam, handled);
}

// ---------------------------------------------------------------------------------------------
// Painting

HRESULT CQZChildWindow::PaintWindow(HDC dc, RECT paintRect) {
    if (!m_hostedRoot || m_inLayoutFlush) {
        return E_FAIL;
    }
    FlushPendingLayouts();
    XPtr<CXFrame> root = m_hostedRoot;
    if (!root || !NativeWindowExists()) {
        return E_FAIL;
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

// ---------------------------------------------------------------------------------------------
// Mouse routing of the inner tree

HRESULT CQZChildWindow::HitTest(POINT pt, CXFrame** out) {
    return HitTestFrameTree(m_hostedRoot.p, pt, out);
}

XPtr<CXFrame> CQZChildWindow::HitTestCursor() {
    XPtr<CXFrame> hit;
    POINT pt{};
    ::GetCursorPos(&pt);
    CXFrame* raw = nullptr;
    if (HitTest(pt, &raw) == S_OK && raw) {
        hit.Attach(raw);
    }
    return hit;
}

LRESULT CQZChildWindow::OnNcHitTest(BOOL& handled) {
    handled = FALSE;
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    POINT pt{};
    ::GetCursorPos(&pt);
    return HitTestHostNonClient(m_innerHost, wr, pt, m_resizeBorder, handled);
}

void CQZChildWindow::OnDestroyWindow() {
    m_router.Forget();
    if (m_hostedRoot) {
        XPtr<CXFrame> root;
        root.Attach(m_hostedRoot.Detach());
        root->DestroyChildren();
    }
}

BOOL CQZChildWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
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
            PaintWindow(dc, ps.rcPaint);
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
            if (m_hostedRoot && NativeWindowExists() && !::IsIconic(m_hWnd)) {
                RECT client;
                FitRootToClient(m_hWnd, m_hostedRoot.p, &client);
            }
            return TRUE;
        case WM_NCACTIVATE:
            result = 0;
            return TRUE;
        case WM_CREATE:
            if (!m_hostedRoot) {
                SetRootFrame(new CXFrame());
            }
            return FALSE;
        case WM_DESTROY:
            OnDestroyWindow();
            return FALSE;
        case XM_FLUSHLAYOUT:
            FlushPendingLayouts();
            return TRUE;
        case WM_MOUSELEAVE:
        case WM_NCMOUSELEAVE:
            OnMouseLeave(msg, wParam, lParam, &handled);
            return TRUE;
        case WM_CAPTURECHANGED:
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_MOUSEWHEEL:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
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
        case WM_SYSKEYDOWN: {
            if (!m_hostedRoot) {
                return TRUE;
            }
            XPtr<CXFrame> root = m_hostedRoot;
            result = DispatchElementMessage(root.p, msg, wParam, lParam, &handled);
            return handled;
        }
        case WM_SHOWWINDOW:
            if (m_hostedRoot) {
                m_hostedRoot->OnShowWindow(wParam != 0);
            }
            return FALSE;
        case WM_WINDOWPOSCHANGED:
            if (m_hostedRoot) {
                m_hostedRoot->OnWindowMoved();
            }
            OnAfterWindowPosChanged();
            return FALSE;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (pos && !::IsZoomed(m_hWnd)) {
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
