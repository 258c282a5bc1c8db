#include "viewer/docframe/RotateViewWnd.h"

#include <cmath>

#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/draw/GpImage.h"
#include "view/RotateViewWndHost.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

XPtr<CRotateViewWnd>& CurrentWindow() {
    static XPtr<CRotateViewWnd> current;
    return current;
}

std::function<DWORD()>& ClockOverride() {
    static std::function<DWORD()> clock;
    return clock;
}

DWORD NowMs() {
    return ClockOverride() ? ClockOverride()() : ::GetTickCount();
}

int ScaledGap() {
    return GetDpiScale()->ScaleValue(8);
}

}  // namespace

CRotateViewWnd::CRotateViewWnd() : m_observer(this, &CRotateViewWnd::OnControlEvent, nullptr) {}

CRotateViewWnd::~CRotateViewWnd() {
    if (m_turntable) {
        for (int id : {kFrameEventLButtonDown, kFrameEventLButtonUp, kFrameEventMouseEnter,
                       kFrameEventMouseLeave, kFrameEventMouseMove}) {
            m_turntable->RemoveEventObserver(id, &m_observer);
        }
    }
    for (CXButton* button : {m_btnLeft.p, m_btnRight.p}) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CRotateViewWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CRotateViewWnd || iid == IID_IRotateViewWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CRotateViewWnd::SetClockForTest(std::function<DWORD()> clock) {
    ClockOverride() = std::move(clock);
}

CRotateViewWnd* CRotateViewWnd::Current() {
    return CurrentWindow().p;
}

CRotateViewWnd* CRotateViewWnd::Show(HWND owner, ICadViewWndBase* view, ODCOLORREF background,
                                     std::shared_ptr<CRotateViewBase> rotation, int topOffset) {
    Close();
    XPtr<CRotateViewWnd> window(new CRotateViewWnd());
    CurrentWindow() = window;
    window->m_view = view;
    window->m_rotation = std::move(rotation);
    window->m_angle = window->m_rotation ? window->m_rotation->GetRotation() : 0;
    // It floats over the drawing: no shadow, square corners.
    window->ShadowEnabled = FALSE;
    window->RoundRegionEnabled = FALSE;
    if (window->m_hWnd) {
        ::SetWindowRgn(window->m_hWnd, nullptr, TRUE);
    } else {
        RECT rect{0, 0, 1, 1};
        window->Create(owner, &rect, L"", WS_POPUP);
    }
    window->PlaceAndShow(owner, background, topOffset);
    CRotateViewWnd* raw = window.p;
    FollowMainWindow(raw, [raw](RECT r) { raw->OnFollowMainFrame(r); });
    return window.p;
}

void CRotateViewWnd::Close() {
    XPtr<CRotateViewWnd> window = CurrentWindow();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    CurrentWindow() = nullptr;
    if (window->m_hWnd) {
        window->DestroyWindow();
    }
    window->m_rotation.reset();
    window->m_view = nullptr;
}

BOOL CRotateViewWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                          DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    // Keys belong to the view's running tool (Esc ends it); the tool closes the window, not Alt+F4.
    if (HandleToolWindowMessage(*this, m_view, msg, wParam, lParam, result)) {
        return TRUE;
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            LoadSkinElement(L"\\Viewer\\docframe\\rotateviewwnd.xml", "RotateViewWnd", this);
            BindControls();
            result = 0;
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (m_owner && ::IsWindow(m_owner) && !::IsIconic(m_owner) && !::IsIconic(hWnd)) {
                RECT own{};
                RECT owner{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_owner, &owner);
                m_topOffset = own.top - owner.top;
                m_rightGap = owner.right - own.right;
            }
            return done;
        }
        case WM_MOUSEACTIVATE:
            // A palette over the view: clicks on it leave the keyboard with the main window, so the
            // running tool's keys and the frame's shortcuts work as before the click.
            result = MA_NOACTIVATE;
            return TRUE;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

XPtr<CXFrame> CRotateViewWnd::Bind(const wchar_t* name) {
    return FindNamedFrame(*this, name);
}

HRESULT CRotateViewWnd::BindControls() {
    m_root = Bind(L"dpRoot");
    m_turntable = Bind(L"dpTurntable");
    if (m_turntable) {
        m_turntable->notifyMouseMove = true;
        for (int id : {kFrameEventLButtonDown, kFrameEventLButtonUp, kFrameEventMouseEnter,
                       kFrameEventMouseLeave, kFrameEventMouseMove}) {
            m_turntable->AddEventObserver(id, &m_observer);
        }
    }
    m_turntableImg = Bind(L"dpTurntableImg");
    if (m_turntableImg) {
        // The turntable under the picture gets the mouse.
        m_turntableImg->SetHitTestTransparent();
    }
    m_btnLeft = XPtr<CXButton>(dynamic_cast<CXButton*>(Bind(L"btnRotateLeft90").get()));
    m_btnRight = XPtr<CXButton>(dynamic_cast<CXButton*>(Bind(L"btnRotateRight90").get()));
    for (CXButton* button : {m_btnLeft.p, m_btnRight.p}) {
        if (button) {
            button->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    return m_root && m_turntable && m_turntableImg ? S_OK : E_FAIL;
}

void CRotateViewWnd::SetBackgroundColor(ODCOLORREF background) {
    if (!m_root) {
        return;
    }
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(background & 0xFFFFFF);
    m_root->SetBackground(brush.p);
    m_root->Invalidate();
}

void CRotateViewWnd::PlaceAndShow(HWND owner, ODCOLORREF background, int topOffset) {
    m_owner = owner;
    m_topOffset = topOffset;
    m_rightGap = ScaledGap();
    SetBackgroundColor(background);
    if (!m_hWnd) {
        UpdateCompass();
        return;
    }
    const RECT skin = GetInitialRect();
    const int width = skin.right - skin.left;
    const int height = skin.bottom - skin.top;
    RECT ownerRect{};
    if (owner) {
        ::GetWindowRect(owner, &ownerRect);
    }
    // Placed first, so that the move's own measurement finds the offsets as given.
    const int left = ownerRect.right - ScaledGap() - width;
    const int top = ownerRect.top + topOffset;
    ::MoveWindow(m_hWnd, left, top, width, height, TRUE);
    // The compass is centred in the turntable, so the turntable is laid out first.
    FlushPendingLayouts();
    if (m_root) {
        m_root->Relayout();
    }
    UpdateCompass();
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CRotateViewWnd::OnFollowMainFrame(RECT mainWindow) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int top = mainWindow.top + m_topOffset;
    const int left = mainWindow.right - m_rightGap - width;
    ::MoveWindow(m_hWnd, left, top, width, height, TRUE);
}

POINT CRotateViewWnd::TurntableCentre() {
    RECT r = m_turntable ? m_turntable->GetHostRect() : RECT{};
    POINT centre{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    ::ClientToScreen(m_hWnd, &centre);
    return centre;
}

UINT CRotateViewWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (!sender || !m_rotation) {
        return 0;
    }
    TKeepAlive<CXElement> keep(this);
    if (sender == static_cast<CXElement*>(m_btnLeft.p) && id == kButtonClick) {
        m_angle = m_rotation->RotateToPreviousAxis();
        UpdateCompass();
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_btnRight.p) && id == kButtonClick) {
        m_angle = m_rotation->RotateToNextAxis();
        UpdateCompass();
        return 0;
    }
    if (sender != static_cast<CXElement*>(m_turntable.p)) {
        return 0;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    switch (id) {
        case kFrameEventLButtonDown:
            if (!m_rotation->IsDragging()) {
                const POINT centre = TurntableCentre();
                m_rotation->BeginDrag(centre.x, centre.y, cursor.x, cursor.y);
                m_moveTimed = false;
            }
            break;
        case kFrameEventLButtonUp:
            if (m_rotation->IsDragging()) {
                m_angle = m_rotation->EndDrag(cursor.x, cursor.y);
                UpdateCompass();
            }
            break;
        case kFrameEventMouseMove:
            if (m_rotation->IsDragging()) {
                const DWORD now = NowMs();
                if (!m_moveTimed || now - m_lastMoveTime >= 40) {
                    m_moveTimed = true;
                    m_lastMoveTime = now;
                    m_angle = m_rotation->DragTo(cursor.x, cursor.y);
                    UpdateCompass();
                }
            }
            break;
        case kFrameEventMouseEnter:
            if (!m_hovered) {
                m_hovered = 1;
                UpdateCompass();
            }
            break;
        case kFrameEventMouseLeave:
            if (m_hovered) {
                m_hovered = 0;
                UpdateCompass();
            }
            break;
        default:
            break;
    }
    return 0;
}

void CRotateViewWnd::UpdateCompass() {
    const TDpiScale* scale = GetDpiScale();
    const int percent = scale->enabled ? scale->percent : 100;
    Gdiplus::Bitmap* bitmap = LoadSkinBitmap(
        m_hovered ? L"\\Viewer\\docframe\\compass-hover.png" : L"\\Viewer\\docframe\\compass-normal.png",
        percent);
    if (!bitmap) {
        return;
    }
    if (std::fabs(m_angle) > 1e-10) {
        Gdiplus::Bitmap* turned = RotateBitmap(bitmap, static_cast<float>(m_angle));
        delete bitmap;
        if (!turned) {
            return;
        }
        bitmap = turned;
    }
    if (!m_turntableImg || !m_turntable) {
        delete bitmap;
        return;
    }
    const int w = int(bitmap->GetWidth());
    const int h = int(bitmap->GetHeight());
    const RECT area = m_turntable->GetRect();
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    m_turntableImg->SetRect(RECT{0, 0, w, h}, false);
    m_turntableImg->SetMargin(RECT{(areaW - w) / 2, (areaH - h) / 2, 0, 0}, false);
    XPtr<CGpImage> image(new CGpImage());
    image->drawMode = 0;
    image->SetBitmap(bitmap);
    m_turntableImg->SetBackground(image.p);
    m_turntable->Relayout();
    m_turntable->Invalidate();
}

Gdiplus::Bitmap* RotateBitmap(Gdiplus::Bitmap* bitmap, float angle) {
    if (!bitmap) {
        return nullptr;
    }
    const INT w = INT(bitmap->GetWidth());
    const INT h = INT(bitmap->GetHeight());
    auto* turned = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(turned);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    g.Clear(Gdiplus::Color(0, 255, 255, 255));
    g.TranslateTransform(Gdiplus::REAL(w) / 2, Gdiplus::REAL(h) / 2);
    g.RotateTransform(angle);
    g.TranslateTransform(-Gdiplus::REAL(w) / 2, -Gdiplus::REAL(h) / 2);
    g.DrawImage(bitmap, 0, 0);
    return turned;
}

namespace {

class CRotateViewWndHost : public IRotateViewWndHost {
public:
    XPtr<CXElement> Show(HWND owner, ICadViewWndBase* view, ODCOLORREF background,
                         std::shared_ptr<CRotateViewBase> rotation, int topOffset) override {
        return XPtr<CXElement>(CRotateViewWnd::Show(owner, view, background, std::move(rotation), topOffset));
    }
    void Close(CXElement* window) override {
        if (window && window == static_cast<CXElement*>(CRotateViewWnd::Current())) {
            CRotateViewWnd::Close();
        }
    }
    CXElement* Current() override { return CRotateViewWnd::Current(); }
    void SetBackgroundColor(CXElement* window, ODCOLORREF background) override {
        CRotateViewWnd* current = CRotateViewWnd::Current();
        if (current && window == static_cast<CXElement*>(current)) {
            current->SetBackgroundColor(background);
        }
    }
};

}  // namespace

void InstallRotateViewWndHost() {
    static CRotateViewWndHost host;
    SetRotateViewWndHost(&host);
}
