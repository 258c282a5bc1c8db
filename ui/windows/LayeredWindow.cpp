#include "ui/windows/LayeredWindow.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/Rect.h"
#include "platform/core/Thread.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/SDImage.h"
#include "ui/windows/ChildWnd.h"
#include "ui/windows/HostedTree.h"
#include "ui/windows/UiModule.h"

CAppModule& GetUiModule() {
    static CAppModule* module = new CAppModule();
    return *module;
}

namespace {

// Answers the class's own id and the window ids; anything else (also the ids of other window
// classes) is refused.
HRESULT AnswerWindowIds(CXWindow* self, REFIID own, REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == own) {
        *object = static_cast<CXElement*>(self);
        self->AddRef();
        return S_OK;
    }
    if (iid == IID_CXWindow || iid == IID_XElementObject) {
        return self->CXWindow::QueryInterface(iid, object);
    }
    *object = nullptr;
    return E_FAIL;
}

RECT WorkAreaNear(const RECT& rect) {
    MONITORINFO mi;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &mi)) {
        return mi.rcWork;
    }
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CLayerdWindow::CLayerdWindow() = default;

HRESULT CLayerdWindow::QueryInterface(REFIID iid, void** object) {
    return AnswerWindowIds(this, IID_CLayerdWindow, iid, object);
}

void CLayerdWindow::InvalidateRect(const RECT* rect) {
    if (!LayeredMode) {
        CXWindow::InvalidateRect(rect);
        return;
    }
    if (!LayeredUpdatePending && m_hWnd && ::IsWindow(m_hWnd)) {
        LayeredUpdatePending = TRUE;
        ::PostMessageW(m_hWnd, XM_LAYEREDUPDATE, 0, 0);
    }
}

HRESULT CLayerdWindow::SetAlpha(int alpha) {
    const BYTE a = static_cast<BYTE>(alpha & 0xFF);
    if (a == m_alpha) {
        return S_OK;
    }
    if (!LayeredMode) {
        return CXWindow::SetAlpha(alpha);
    }
    m_alpha = a;
    RECT client{};
    if (m_hWnd) {
        ::GetClientRect(m_hWnd, &client);
    }
    InvalidateRect(&client);
    return S_OK;
}

HRESULT CLayerdWindow::SetLayeredStyle(bool on) {
    if (static_cast<bool>(LayeredMode) == on) {
        return S_OK;
    }
    LayeredMode = on;
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        const LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE,
                            on ? (ex | WS_EX_LAYERED) : (ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED)));
    }
    return S_OK;
}

void CLayerdWindow::PaintAlphaReference(HDC dc) {
    if (!m_rootFrame) {
        return;
    }
    RECT r = m_rootFrame->GetHostRect();
    PaintElement(m_rootFrame.p, dc, r, r);
}

bool CLayerdWindow::IsBackgroundOpaque() {
    if (!m_rootFrame) {
        return false;
    }
    CXDraw* background = m_rootFrame->GetBackground();
    if (!background) {
        return false;
    }
    CSDImage* image = nullptr;
    if (FAILED(background->QueryInterface(IID_CSDImage, reinterpret_cast<void**>(&image))) || !image) {
        return false;
    }
    XPtr<CSDImage> hold;
    hold.Attach(image);
    HBITMAP bitmap = image->GetBitmap();
    BITMAP info;
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) && info.bmBitsPixel == 24;
}

void CLayerdWindow::PresentLayered(HDC screen, const RECT& window, HDC source, BYTE alpha) {
    POINT dst{window.left, window.top};
    SIZE size{window.right - window.left, window.bottom - window.top};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(m_hWnd, screen, &dst, &size, source, &src, 0, &blend, ULW_ALPHA);
    ++LayeredPaintCount;
}

HRESULT CLayerdWindow::UpdateLayered() {
    if (!m_rootFrame) {
        return E_FAIL;
    }
    FlushPendingLayouts();
    RECT window{};
    if (!m_hWnd || !::GetWindowRect(m_hWnd, &window)) {
        return E_FAIL;
    }
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    HDC screen = ::GetDC(nullptr);
    if (!screen) {
        return E_FAIL;
    }
    HDC dcA = CreateCompatibleDC(screen);
    HBITMAP bmA = dcA ? CreateArgbBitmap(screen, w, h) : nullptr;
    if (!bmA) {
        if (dcA) {
            DeleteDC(dcA);
        }
        ::ReleaseDC(nullptr, screen);
        return E_FAIL;
    }
    HGDIOBJ oldA = SelectObject(dcA, bmA);
    HDC dcB = CreateCompatibleDC(screen);
    HBITMAP bmB = dcB ? CreateArgbBitmap(screen, w, h) : nullptr;
    if (bmB) {
        HGDIOBJ oldB = SelectObject(dcB, bmB);
        PaintAlphaReference(dcB);
        PaintBackground(dcA);
        PaintElementTree(m_rootFrame.p, dcA, POINT{0, 0}, RECT{0, 0, w, h});
        GdiFlush();
        BITMAP infoA;
        BITMAP infoB;
        GetObjectW(bmA, sizeof(infoA), &infoA);
        GetObjectW(bmB, sizeof(infoB), &infoB);
        auto* a = static_cast<std::uint32_t*>(infoA.bmBits);
        auto* b = static_cast<std::uint32_t*>(infoB.bmBits);
        const bool opaque = IsBackgroundOpaque();
        if (a && b) {
            const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
            for (size_t i = 0; i < count; ++i) {
                std::uint32_t alpha = a[i] >> 24;
                const std::uint32_t reference = b[i] >> 24;
                if (opaque) {
                    alpha = 255;
                } else {
                    if (alpha < reference) {
                        alpha = alpha == 0 ? 255 : reference;
                    }
                    if (alpha > 0 && alpha < static_cast<std::uint32_t>(std::max(0, MinimumAlpha))) {
                        alpha = static_cast<std::uint32_t>(std::min(255, MinimumAlpha));
                    }
                }
                a[i] = (a[i] & 0x00FFFFFFu) | (alpha << 24);
            }
        }
        PresentLayered(screen, window, dcA, m_alpha);
        SelectObject(dcB, oldB);
        DeleteObject(bmB);
    }
    if (dcB) {
        DeleteDC(dcB);
    }
    SelectObject(dcA, oldA);
    DeleteObject(bmA);
    DeleteDC(dcA);
    ::ReleaseDC(nullptr, screen);
    return S_OK;
}

BOOL CLayerdWindow::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         DWORD mapId) {
    if (mapId != 0) {
        return FALSE;
    }
    switch (msg) {
        case WM_SIZE: {
            result = 0;
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            if (m_rootFrame) {
                const RECT current = m_rootFrame->GetRect();
                if (!EqualRect(&current, &client)) {
                    m_rootFrame->SetRect(client, false);
                    m_rootFrame->Relayout();
                    InvalidateRect(&client);
                }
            }
            return TRUE;
        }
        case XM_LAYEREDUPDATE:
        case XM_LAYEREDUPDATEALWAYS: {
            LayeredUpdatePending = FALSE;
            result = 0;
            if (m_hWnd && (msg == XM_LAYEREDUPDATEALWAYS || ::IsWindowVisible(m_hWnd))) {
                if (FAILED(UpdateLayered())) {
                    result = static_cast<LRESULT>(E_FAIL);
                }
            }
            return TRUE;
        }
        case WM_CREATE:
            if (LayeredMode) {
                const LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
                ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
            }
            break;
        case WM_DESTROY:
            LayeredUpdatePending = FALSE;
            break;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// ---------------------------------------------------------------------------------------------

HRESULT CShadeWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CShadeWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CLayerdWindow::QueryInterface(iid, object);
}

HRESULT CShadeWnd::UpdateLayered() {
    if (!ShadeImage) {
        return CLayerdWindow::UpdateLayered();
    }
    if (!m_rootFrame) {
        return E_FAIL;
    }
    RECT window{};
    if (!m_hWnd || !::GetWindowRect(m_hWnd, &window)) {
        return S_OK;
    }
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    HDC screen = ::GetDC(nullptr);
    HDC dcA = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bmA = dcA ? CreateArgbBitmap(screen, w, h) : nullptr;
    if (!bmA) {
        if (dcA) {
            DeleteDC(dcA);
        }
        if (screen) {
            ::ReleaseDC(nullptr, screen);
        }
        return S_OK;
    }
    HGDIOBJ oldA = SelectObject(dcA, bmA);
    PaintBackground(dcA);
    PaintElementTree(m_rootFrame.p, dcA, POINT{0, 0}, RECT{0, 0, w, h});
    HDC dcB = CreateCompatibleDC(screen);
    HBITMAP bmB = dcB ? CreateArgbBitmap(screen, w, h) : nullptr;
    if (bmB) {
        const RECT inner{ShadeMargins.left, ShadeMargins.top, w - ShadeMargins.right,
                         h - ShadeMargins.bottom};
        const int saved = SaveDC(dcA);
        ExcludeClipRect(dcA, inner.left, inner.top, inner.right, inner.bottom);
        HBRUSH black = CreateSolidBrush(0);
        RECT all{0, 0, w, h};
        FillRect(dcA, &all, black);
        DeleteObject(black);
        RestoreDC(dcA, saved);
        // The fill cleared the ring's alpha; zero it outright so the ring is transparent black.
        GdiFlush();
        BITMAP info;
        GetObjectW(bmA, sizeof(info), &info);
        if (auto* px = static_cast<std::uint32_t*>(info.bmBits)) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (x < inner.left || x >= inner.right || y < inner.top || y >= inner.bottom) {
                        px[static_cast<size_t>(h - 1 - y) * w + x] = 0;
                    }
                }
            }
        }
        HGDIOBJ oldB = SelectObject(dcB, bmB);
        ShadeImage->Draw(dcB, all);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dcA, 0, 0, w, h, dcB, 0, 0, w, h, blend);
        SelectObject(dcB, oldB);
        DeleteObject(bmB);
    }
    if (dcB) {
        DeleteDC(dcB);
    }
    PresentLayered(screen, window, dcA, 255);
    SelectObject(dcA, oldA);
    DeleteObject(bmA);
    DeleteDC(dcA);
    ::ReleaseDC(nullptr, screen);
    return S_OK;
}

BOOL CShadeWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                     DWORD mapId) {
    if (mapId == 0 && msg == WM_SIZE) {
        result = 0;
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        if (m_rootFrame) {
            const RECT current = m_rootFrame->GetRect();
            if (!EqualRect(&current, &client)) {
                m_rootFrame->SetRect(client, false);
                m_rootFrame->Relayout();
                UpdateLayered();
            }
        }
        return TRUE;
    }
    return CLayerdWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// ---------------------------------------------------------------------------------------------

RECT KeepRectInArea(RECT r, const RECT& area) {
    if (r.right > area.right) {
        OffsetRect(&r, area.right - r.right, 0);
    }
    if (r.left < area.left) {
        OffsetRect(&r, area.left - r.left, 0);
    }
    if (r.bottom > area.bottom) {
        OffsetRect(&r, 0, area.bottom - r.bottom);
    }
    if (r.top < area.top) {
        OffsetRect(&r, 0, area.top - r.top);
    }
    return r;
}

CXFloatWnd::CXFloatWnd()
    : m_generalObserver(this, &CXFloatWnd::OnGeneralNotify), m_timerCallback(this, &CXFloatWnd::OnTimer) {
    SetLayeredStyle(false);
    AddGeneralObserver(kCloseFloatWndNotify, &m_generalObserver);
}

CXFloatWnd::~CXFloatWnd() {
    m_timerCallback->Bind(nullptr, nullptr);
    // Unlike a bare unbind, the entry is taken out too: nothing is left ticking for a gone popup.
    KillElementTimer(m_timerCallback, kFloatCloseTimerId);
    if (CMessageLoop* loop = GetUiModule().GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
    }
    FilterInstalled = FALSE;
    RemoveGeneralObserver(kCloseFloatWndNotify, &m_generalObserver);
}

HRESULT CXFloatWnd::QueryInterface(REFIID iid, void** object) {
    return AnswerWindowIds(this, IID_CXFloatWnd, iid, object);
}

void CXFloatWnd::GetPopupSize(SIZE* size) {
    if (size) {
        *size = SIZE{0, 0};
    }
}

void CXFloatWnd::CancelPendingClose() {
    if (ClosePending) {
        ClosePending = FALSE;
        KillElementTimer(m_timerCallback, kFloatCloseTimerId);
    }
}

void CXFloatWnd::EnsureWindow(HWND owner) {
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        Create(owner, nullptr, nullptr, WS_POPUP, 0);
    }
}

void CXFloatWnd::InstallFilter() {
    if (ClosePending) {
        CancelPendingClose();
        return;
    }
    CMessageLoop* loop = GetUiModule().GetMessageLoop();
    if (!loop) {
        return;
    }
    if (FilterInstalled) {
        loop->RemoveMessageFilter(this);
    }
    loop->AddMessageFilter(this);
    FilterInstalled = TRUE;
}

HRESULT CXFloatWnd::PopupAt(HWND owner, RECT rect, bool scale) {
    RECT r = rect;
    if (scale) {
        const int width = m_scale->ScaleValue(r.right - r.left);
        const int height = m_scale->ScaleValue(r.bottom - r.top);
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    r = KeepRectInArea(r, WorkAreaNear(r));
    EnsureWindow(owner);
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    OnPopup();
    ::SetFocus(m_hWnd);
    InstallFilter();
    return S_OK;
}

HRESULT CXFloatWnd::PopupAtPoint(HWND owner, RECT* rect, bool scale) {
    EnsureWindow(owner);
    RECT r = rect ? *rect : RECT{};
    if (scale && rect) {
        m_scale->ScaleRect(*rect);
        r = *rect;
    }
    SIZE size{};
    GetPopupSize(&size);
    // A drop-down under a button near the screen's edge moves in, as menus do; a rect gives the width,
    // a point the popup's own size.
    RECT placed{r.left, r.top, r.right != 0 ? r.right : r.left + size.cx, r.top + size.cy};
    if (r.right != 0) {
        placed = KeepRectInArea(placed, WorkAreaNear(placed));
    } else {
        MONITORINFO mi;
        RECT area{};
        if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi)) {
            area = mi.rcWork;
        } else {
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        }
        placed = KeepRectInArea(placed, area);
    }
    ::MoveWindow(m_hWnd, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    OnPopup();
    InstallFilter();
    return S_OK;
}

HRESULT CXFloatWnd::Close() {
    OnBeforeClose();
    CMessageLoop* loop = GetUiModule().GetMessageLoop();
    if (!loop) {
        return E_FAIL;
    }
    if (loop->RemoveMessageFilter(this) && m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    FilterInstalled = FALSE;
    return S_OK;
}

LONG CXFloatWnd::OnTimer(int id) {
    if (id != kFloatCloseTimerId) {
        return 0;
    }
    KillElementTimer(m_timerCallback, kFloatCloseTimerId);
    if (ClosePending) {
        ClosePending = FALSE;
        Close();
    }
    return 0;
}

BOOL CXFloatWnd::PreTranslateMessage(MSG* msg) {
    if (!msg || !IsMousePress(msg->message) || ClosePending || !m_hWnd) {
        return FALSE;
    }
    POINT pt = msg->pt;
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN) {
        // Client presses carry client coordinates; the message's own point is where the press was.
        pt = POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ::ClientToScreen(msg->hwnd, &pt);
    } else {
        pt = POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    }
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    if (!PtInRect(&window, pt)) {
        ClosePending = TRUE;
        SetElementTimer(10, m_timerCallback, kFloatCloseTimerId);
    }
    return FALSE;
}

bool CXFloatWnd::ContainsChildWindow(HWND hwnd) {
    if (!hwnd || !m_rootFrame) {
        return false;
    }
    std::vector<CXFrame*> stack{m_rootFrame.p};
    while (!stack.empty()) {
        CXFrame* frame = stack.back();
        stack.pop_back();
        if (auto* child = dynamic_cast<CXChildWnd*>(frame); child && child->GetChildHwnd() == hwnd) {
            return true;
        }
        for (int i = frame->GetChildCount() - 1; i >= 0; --i) {
            if (CXFrame* c = frame->GetChild(i)) {
                stack.push_back(c);
            }
        }
    }
    return false;
}

LRESULT CXFloatWnd::OnKillFocus(UINT, HWND gaining, LPARAM, BOOL*) {
    if (gaining && (gaining == m_hWnd || ContainsChildWindow(gaining))) {
        return 0;
    }
    POINT cursor{};
    RECT window{};
    if (::GetCursorPos(&cursor) && m_hWnd && ::GetWindowRect(m_hWnd, &window) && PtInRect(&window, cursor)) {
        return 0;
    }
    CancelPendingClose();
    Close();
    return 0;
}

UINT CXFloatWnd::OnGeneralNotify(std::wstring name, INT_PTR) {
    if (name == kCloseFloatWndNotify && m_hWnd && ::IsWindow(m_hWnd)) {
        CancelPendingClose();
        Close();
    }
    return 0;
}

BOOL CXFloatWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) {
    if (mapId != 0) {
        return FALSE;
    }
    if (msg == WM_ACTIVATEAPP) {
        result = 0;
        if (wParam == 0 && static_cast<DWORD>(lParam) != ::GetCurrentThreadId()) {
            CancelPendingClose();
            Close();
        }
        return TRUE;
    }
    if (msg == WM_KILLFOCUS) {
        BOOL handled = TRUE;
        result = OnKillFocus(msg, reinterpret_cast<HWND>(wParam), lParam, &handled);
        return TRUE;
    }
    return CLayerdWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// ---------------------------------------------------------------------------------------------

HRESULT CXAltF4Wnd::QueryInterface(REFIID iid, void** object) {
    return AnswerWindowIds(this, IID_CXAltF4Wnd, iid, object);
}

BOOL CXAltF4Wnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) {
    if (mapId == 0 && msg == WM_SYSCOMMAND && wParam == SC_CLOSE && lParam == 0) {
        result = 0;
        return TRUE;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

#include "ui/core/SkinLoader.h"

namespace {

const bool kLayeredRegistered = [] {
    RegisterElementClass("CLayerdWindow", []() -> CXElement* { return new CLayerdWindow(); });
    RegisterElementClass("CShadeWnd", []() -> CXElement* { return new CShadeWnd(); });
    return true;
}();

}  // namespace
