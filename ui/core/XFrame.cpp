#include "ui/core/XFrame.h"

#include <algorithm>

#include "platform/core/Rect.h"
#include "platform/win/WinUser.h"

namespace {

XPtr<CXFrame>& FocusHolder() {
    // Lives until the process ends; the focused frame stays referenced until the focus moves.
    static auto* holder = new XPtr<CXFrame>();
    return *holder;
}

bool IsEmptyBorder(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    if (out.left >= out.right || out.top >= out.bottom) {
        out = RECT{};
        return false;
    }
    return true;
}

RECT Offset(RECT r, POINT by) {
    r.left += by.x;
    r.right += by.x;
    r.top += by.y;
    r.bottom += by.y;
    return r;
}

// The common-controls tooltip the frame talks to: messages and the tool record.
constexpr UINT kTtmActivate = WM_USER + 1;
constexpr UINT kTtmSetDelayTime = WM_USER + 3;
constexpr UINT kTtmRelayEvent = WM_USER + 7;
constexpr UINT kTtmSetMaxTipWidth = WM_USER + 24;
constexpr UINT kTtmAddToolW = WM_USER + 50;
constexpr UINT kTtmUpdateTipTextW = WM_USER + 57;
constexpr UINT kTtfIdIsHwnd = 0x0001;
constexpr DWORD kTtsAlwaysTip = 0x01;
constexpr DWORD kTtsNoPrefix = 0x02;
constexpr WPARAM kTtdtReshow = 1;
constexpr WPARAM kTtdtAutoPop = 2;
constexpr WPARAM kTtdtInitial = 3;

struct ToolInfo {
    UINT cbSize = sizeof(ToolInfo);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    LPWSTR lpszText = nullptr;
    LPARAM lParam = 0;
    void* lpReserved = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawable base

HRESULT CXDraw::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXDraw) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXElement::QueryInterface(iid, object);
}

SIZE CXDraw::GetSize() {
    return SIZE{0, 0};
}

bool CXDraw::HasSize() {
    return false;
}

CXDraw* QueryDrawable(CXElement* object) {
    if (!object) {
        return nullptr;
    }
    void* out = nullptr;
    if (object->QueryInterface(IID_CXDraw, &out) != S_OK) {
        return nullptr;
    }
    return static_cast<CXDraw*>(static_cast<CXElement*>(out));
}

CXFrame* GetFocusedFrame() {
    return FocusHolder().p;
}

// ---------------------------------------------------------------------------------------------
// Frame: identity, tree

CXFrame::CXFrame() = default;

CXFrame::~CXFrame() {
    if (!m_children.empty()) {
        DestroyChildren();
    }
    for (auto& b : m_background) {
        b = nullptr;
    }
    m_parent = nullptr;
    m_host = nullptr;
    if (m_toolTipWnd && IsWindow(m_toolTipWnd)) {
        DestroyWindow(m_toolTipWnd);
    }
}

HRESULT CXFrame::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXFrame) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXElement::QueryInterface(iid, object);
}

HRESULT CXFrame::AddChild(CXElement* child) {
    if (child) {
        if (auto* frame = dynamic_cast<CXFrame*>(child)) {
            AddChild(frame);
        }
    }
    return S_OK;
}

HRESULT CXFrame::RemoveChild(CXElement* child) {
    RemoveChild(dynamic_cast<CXFrame*>(child));
    return S_OK;
}

bool CXFrame::IsSelfOrAncestor(CXFrame* frame) {
    for (CXFrame* f = this; f; f = f->m_parent) {
        if (f == frame) {
            return true;
        }
    }
    return false;
}

HRESULT CXFrame::AddChild(CXFrame* child) {
    if (!child || child == this) {
        return E_FAIL;
    }
    for (auto& c : m_children) {
        if (c == child) {
            return E_FAIL;
        }
    }
    if (IsSelfOrAncestor(child)) {
        return E_INVALIDARG;  // an ancestor below its descendant would make every walk endless
    }
    m_children.emplace_back(child);
    child->SetParentFrame(this);
    child->SetParentVisible(m_visible && m_parentVisible);
    child->SetParentEnable(m_enabled && m_parentEnabled);
    RequestLayout();
    Invalidate();
    return S_OK;
}

HRESULT CXFrame::RemoveChild(CXFrame* child) {
    if (!child) {
        return E_FAIL;
    }
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (*it == child) {
            XPtr<CXFrame> keep(child);
            child->SetParentFrame(nullptr);
            child->SetHost(nullptr);
            child->SetParentVisible(false);
            m_children.erase(it);
            RequestLayout();
            Invalidate();
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CXFrame::RemoveChildAt(int index) {
    if (index >= 0 && index < static_cast<int>(m_children.size())) {
        RemoveChild(m_children[static_cast<size_t>(index)].p);
    }
    return S_OK;
}

HRESULT CXFrame::SwapChildren(int i, int j) {
    const int n = static_cast<int>(m_children.size());
    if (i < 0 || j < 0 || i >= n || j >= n) {
        return S_FALSE;
    }
    std::swap(m_children[static_cast<size_t>(i)], m_children[static_cast<size_t>(j)]);
    return S_OK;
}

HRESULT CXFrame::InsertChild(CXFrame* child, int index) {
    if (!child) {
        return E_FAIL;
    }
    for (auto& c : m_children) {
        if (c == child) {
            return E_FAIL;
        }
    }
    if (IsSelfOrAncestor(child)) {
        return E_INVALIDARG;
    }
    const int n = static_cast<int>(m_children.size());
    index = std::clamp(index, 0, n);
    m_children.insert(m_children.begin() + index, XPtr<CXFrame>(child));
    child->SetParentFrame(this);
    child->SetParentVisible(IsVisible());
    RequestLayout();
    Invalidate();
    return S_OK;
}

HRESULT CXFrame::MoveChild(CXFrame* child, int index) {
    XPtr<CXFrame> keep(child);
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& c) { return c == child; });
    if (it != m_children.end()) {
        m_children.erase(it);
    }
    InsertChild(child, index);
    return S_OK;
}

HRESULT CXFrame::RemoveAllChildren() {
    for (auto& c : m_children) {
        c->SetParentFrame(nullptr);
        c->SetHost(nullptr);
    }
    m_children.clear();
    RequestLayout();
    Invalidate();
    return S_OK;
}

int CXFrame::GetChildCount() {
    return static_cast<int>(m_children.size());
}

CXFrame* CXFrame::GetChild(int index) {
    if (index < 0 || index >= static_cast<int>(m_children.size())) {
        return nullptr;
    }
    return m_children[static_cast<size_t>(index)].p;
}

CXFrame* CXFrame::GetChildByZOrder(int index) {
    std::vector<XPtr<CXFrame>> sorted = m_children;
    std::sort(sorted.begin(), sorted.end(), [](const XPtr<CXFrame>& a, const XPtr<CXFrame>& b) {
        return a && b && a->m_zOrder < b->m_zOrder;
    });
    if (index < 0 || index >= static_cast<int>(sorted.size())) {
        return nullptr;
    }
    return sorted[static_cast<size_t>(index)].p;
}

HRESULT CXFrame::FindChild(const std::wstring& name, CXFrame** out) {
    if (!out) {
        return E_FAIL;
    }
    if (m_name == name) {
        AddRef();
        *out = this;
        return S_OK;
    }
    for (auto& c : m_children) {
        if (c->FindChild(name, out) == S_OK) {
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CXFrame::OnWindowMoved() {
    for (int i = 0, n = GetChildCount(); i < n; ++i) {
        if (CXFrame* c = GetChild(i)) {
            c->OnWindowMoved();
        }
    }
    return S_OK;
}

UINT CXFrame::FireEvent(int id, INT_PTR param) {
    return FireToObservers(id, param, true);
}

HRESULT CXFrame::DestroyChildren() {
    for (auto& c : m_children) {
        c->DestroyChildren();
    }
    std::vector<XPtr<CXFrame>> released;
    released.swap(m_children);
    for (auto& c : released) {
        c->m_parent = nullptr;
    }
    released.clear();
    m_parent = nullptr;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Rectangles and layout

HRESULT CXFrame::Relayout() {
    UpdateHostRect();
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        if (c->IsVisible()) {
            c->Relayout();
        }
    }
    m_layoutPending = false;
    return S_OK;
}

void CXFrame::RelayoutTree() {
    UpdateHostRect();
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        if (c->IsVisible()) {
            c->RelayoutTree();
        }
    }
    m_layoutPending = false;
}

HRESULT CXFrame::SetRect(RECT rect, bool scale) {
    if (scale) {
        m_scale->ScaleRect(rect);
    }
    if (EqualRect(&rect, &m_rect)) {
        return S_OK;
    }
    m_rect = rect;
    OnSizeChanged(rect.right - rect.left, rect.bottom - rect.top);
    return S_OK;
}

RECT CXFrame::GetRect() {
    return m_rect;
}

HRESULT CXFrame::SetPos(POINT pos, bool scale) {
    if (scale) {
        pos.x = m_scale->ScaleValue(pos.x);
        pos.y = m_scale->ScaleValue(pos.y);
    }
    const int w = m_rect.right - m_rect.left;
    const int h = m_rect.bottom - m_rect.top;
    m_rect = RECT{pos.x, pos.y, pos.x + w, pos.y + h};
    return S_OK;
}

POINT CXFrame::GetPos() {
    return POINT{m_rect.left, m_rect.top};
}

HRESULT CXFrame::SetWidth(int width, bool scale) {
    if (scale) {
        width = m_scale->ScaleValue(width);
    }
    m_rect.right = m_rect.left + width;
    OnSizeChanged(width, GetHeight());
    return S_OK;
}

int CXFrame::GetWidth() {
    return m_rect.right - m_rect.left;
}

HRESULT CXFrame::SetHeight(int height, bool scale) {
    if (scale) {
        height = m_scale->ScaleValue(height);
    }
    m_rect.bottom = m_rect.top + height;
    OnSizeChanged(GetWidth(), height);
    return S_OK;
}

int CXFrame::GetHeight() {
    return m_rect.bottom - m_rect.top;
}

HRESULT CXFrame::OnSizeChanged(int, int) {
    Invalidate();
    return S_OK;
}

HRESULT CXFrame::SetMargin(RECT margin, bool scale) {
    if (scale) {
        m_scale->ScaleRect(margin);
    }
    m_margin = margin;
    return S_OK;
}

RECT CXFrame::GetMargin() {
    return m_margin;
}

HRESULT CXFrame::SetZOrder(int z) {
    m_zOrder = z;
    return S_OK;
}

int CXFrame::GetZOrder() {
    return m_zOrder;
}

HRESULT CXFrame::SetParentFrame(CXFrame* parent) {
    if (parent != m_parent) {
        m_parent = parent;
        if (parent) {
            m_host = parent->GetHost();
        }
    }
    return S_OK;
}

CXFrame* CXFrame::GetParent() {
    return m_parent;
}

HRESULT CXFrame::SetHost(IXWindowBase* host) {
    m_host = host;
    return S_OK;
}

IXWindowBase* CXFrame::GetHost() {
    if (!m_host && m_parent) {
        m_host = m_parent->GetHost();
    }
    return m_host;
}

RECT CXFrame::GetHostRect() {
    return m_hostRect;
}

void CXFrame::UpdateHostRect() {
    m_hostRect = m_rect;
    if (m_parent) {
        OffsetRect(&m_hostRect, m_parent->m_hostRect.left, m_parent->m_hostRect.top);
    }
}

HRESULT CXFrame::Invalidate() {
    if (!IsVisible()) {
        return E_FAIL;
    }
    if (IXWindowBase* host = GetHost()) {
        host->InvalidateRect(m_hostRect);
    }
    return S_OK;
}

void CXFrame::RequestLayout() {
    if (m_layoutPending) {
        return;
    }
    if (IXWindowBase* host = GetHost()) {
        host->RequestLayout(this);
    }
    m_layoutPending = true;
}

// ---------------------------------------------------------------------------------------------
// Backgrounds, visibility, enable state

HRESULT CXFrame::SetBackgroundAt(int index, CXDraw* draw) {
    m_background[index] = draw;
    Invalidate();
    return S_OK;
}

HRESULT CXFrame::SetBackground(CXDraw* draw) {
    return SetBackgroundAt(0, draw);
}
CXDraw* CXFrame::GetBackground() {
    return m_background[0].p;
}
HRESULT CXFrame::SetBackground2(CXDraw* draw) {
    return SetBackgroundAt(1, draw);
}
CXDraw* CXFrame::GetBackground2() {
    return m_background[1].p;
}
HRESULT CXFrame::SetBackground3(CXDraw* draw) {
    return SetBackgroundAt(2, draw);
}
CXDraw* CXFrame::GetBackground3() {
    return m_background[2].p;
}

HRESULT CXFrame::BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (handled) {
        *handled = FALSE;
    }
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        if (c->IsVisible()) {
            c->BroadcastMessage(msg, wParam, lParam, handled);
        }
    }
    return S_OK;
}

HRESULT CXFrame::Paint(HDC dc, RECT rect) {
    if (m_noPaint) {
        return S_OK;
    }
    for (auto& b : m_background) {
        if (b) {
            b->Draw(dc, rect);
        }
    }
    return S_OK;
}

HWND CXFrame::GetHwnd() {
    IXWindowBase* host = GetHost();
    return host ? host->GetHwnd() : nullptr;
}

HRESULT CXFrame::SetVisible(bool visible) {
    if (visible == m_visible) {
        return S_OK;
    }
    m_visible = visible;
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        c->SetParentVisible(m_visible && m_parentVisible);
    }
    if (m_parent) {
        m_parent->RequestLayout();
        m_parent->Invalidate();
    }
    OnVisibilityChanged();
    return S_OK;
}

bool CXFrame::IsVisible() {
    return m_visible && m_parentVisible;
}

HRESULT CXFrame::SetParentVisible(bool visible) {
    if (visible == m_parentVisible) {
        return S_OK;
    }
    m_parentVisible = visible;
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        c->SetParentVisible(m_visible && m_parentVisible);
    }
    OnVisibilityChanged();
    return S_OK;
}

HRESULT CXFrame::SetEnableDrag(bool enable) {
    m_enableDrag = enable;
    return S_OK;
}

bool CXFrame::IsDragEnabled() {
    return m_enableDrag;
}

HRESULT CXFrame::SetAlpha(int alpha) {
    m_alpha = static_cast<BYTE>(alpha & 0xFF);
    return S_OK;
}

SIZE CXFrame::GetDesiredSize() {
    if (m_desiredSize.cx > 0 || m_desiredSize.cy > 0) {
        return m_desiredSize;
    }
    return SIZE{GetWidth(), GetHeight()};
}

HRESULT CXFrame::SetCursorHandle(HCURSOR cursor) {
    m_cursorHandle = cursor;
    return S_OK;
}

HRESULT CXFrame::SetCursorType(int type) {
    m_cursorType = type;
    return S_OK;
}

HRESULT CXFrame::SetEnable(bool enable) {
    m_enabled = enable;
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        c->SetParentEnable(m_enabled && m_parentEnabled);
    }
    if (IsVisible()) {
        if (IXWindowBase* host = GetHost()) {
            host->InvalidateRect(m_hostRect);
        }
    }
    return S_OK;
}

bool CXFrame::IsEnabled() {
    return m_enabled && m_parentEnabled;
}

HRESULT CXFrame::SetParentEnable(bool enable) {
    m_parentEnabled = enable;
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        c->SetParentEnable(m_enabled && m_parentEnabled);
    }
    return S_OK;
}

HRESULT CXFrame::OnShowWindow(bool show) {
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        c->OnShowWindow(show);
    }
    return S_OK;
}

bool CXFrame::CompareFrames(CXFrame* a, CXFrame* b) {
    return a ? a->IsAfter(b) : false;
}

bool CXFrame::IsAfter(CXFrame* other) {
    return std::less<const void*>()(other, this);
}

HRESULT CXFrame::ReceiveText(std::wstring) {
    return S_OK;
}

HRESULT CXFrame::SetDesiredSize(SIZE size) {
    m_desiredSize = SIZE{m_scale->ScaleValue(size.cx), m_scale->ScaleValue(size.cy)};
    return S_OK;
}

HRESULT CXFrame::DispatchAtPoint(int code, POINT screenPoint) {
    HWND hwnd = GetHwnd();
    for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
        if (!c->IsVisible()) {
            continue;
        }
        RECT r = c->GetHostRect();
        POINT origin{0, 0};
        if (hwnd) {
            ClientToScreen(hwnd, &origin);
        }
        OffsetRect(&r, origin.x, origin.y);
        if (PtInRect(&r, screenPoint)) {
            c->DispatchAtPoint(code, screenPoint);
        }
    }
    return S_OK;
}

HRESULT CXFrame::OnVisibilityChanged() {
    return S_OK;
}

HRESULT CXFrame::AddMessageObserver(IMessageObserver* observer) {
    if (std::find(m_messageObservers.begin(), m_messageObservers.end(), observer) !=
        m_messageObservers.end()) {
        return E_FAIL;
    }
    if (observer) {
        m_messageObservers.push_back(observer);
    }
    return S_OK;
}

void CXFrame::RemoveMessageObserver(IMessageObserver* observer) {
    auto it = std::find(m_messageObservers.begin(), m_messageObservers.end(), observer);
    if (it != m_messageObservers.end()) {
        m_messageObservers.erase(it);
    }
}

HRESULT CXFrame::NotifyMessageObservers(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam,
                                        BOOL* handled) {
    for (IMessageObserver* o : std::vector<IMessageObserver*>(m_messageObservers)) {
        if (o) {
            o->OnMessage(sender, msg, wParam, lParam, handled);
        }
    }
    return S_OK;
}

void CXFrame::SetNoPaint(bool noPaint) {
    m_noPaint = noPaint;
    for (int i = 0, n = GetChildCount(); i < n; ++i) {
        if (CXFrame* c = GetChild(i)) {
            c->SetNoPaint(noPaint);
        }
    }
}

void CXFrame::SetHitTestTransparent() {
    m_hitTestTransparent = true;
}

// ---------------------------------------------------------------------------------------------
// Properties

HRESULT CXFrame::SetProperties(PropertyMap* map) {
    using namespace np::ui;
    if (!map) {
        return E_FAIL;
    }
    const PropertyMap& m = *map;
    auto drawable = [](const PropertyValue& v) {
        CXDraw* d = QueryDrawable(v.Object.p);
        XPtr<CXDraw> held;
        held.Attach(d);
        return held;
    };
    if (auto* v = FindProperty(m, "Background")) {
        SetBackground(drawable(*v).p);
    }
    if (auto* v = FindProperty(m, "Background2")) {
        SetBackground2(drawable(*v).p);
    }
    if (auto* v = FindProperty(m, "Background3")) {
        SetBackground3(drawable(*v).p);
    }
    if (auto* v = FindProperty(m, "Rect")) {
        SetRect(ParseRect(v->Text), true);
    }
    if (auto* v = FindProperty(m, "Margin")) {
        SetMargin(ParseRect(v->Text), true);
    }
    if (auto* v = FindProperty(m, "Border")) {
        RECT r = ParseRect(v->Text);
        m_scale->ScaleRect(r);
        m_resizeBorder = r;
    }
    if (auto* v = FindProperty(m, "Visible")) {
        SetVisible(ParseBool(v->Text));
    }
    if (auto* v = FindProperty(m, "EnableDrag")) {
        SetEnableDrag(ParseBool(v->Text));
    }
    if (auto* v = FindProperty(m, "AutoHeight")) {
        m_autoHeight = ParseBool(v->Text);
    }
    if (auto* v = FindProperty(m, "AutoWidth")) {
        m_autoWidth = ParseBool(v->Text);
    }
    if (auto* v = FindProperty(m, "SensitiveChildSize")) {
        m_sensitiveChildSize = ParseBool(v->Text);
    }
    if (auto* v = FindProperty(m, "NCHittest")) {
        m_ncHitTest = ParseInt(v->Text);
    }
    if (auto* v = FindProperty(m, "MarginType")) {
        m_marginType = ParseInt(v->Text);
    }
    if (auto* v = FindProperty(m, "DockType")) {
        m_dockType = static_cast<EDockType>(ParseInt(v->Text));
    }
    if (auto* v = FindProperty(m, "CursorType")) {
        SetCursorType(ParseInt(v->Text));
    }
    if (auto* v = FindProperty(m, "MinSize")) {
        int s[2];
        ParseIntList(v->Text, s, 2);
        m_minSize = SIZE{s[0], s[1]};
    }
    if (auto* v = FindProperty(m, "ToolTip")) {
        m_toolTip = v->Text;
    }
    if (auto* v = FindProperty(m, "Alpha")) {
        SetAlpha(ParseInt(v->Text));
    }
    if (auto* v = FindProperty(m, "Enable")) {
        SetEnable(ParseBool(v->Text));
    }
    if (auto* v = FindProperty(m, "BorderClr")) {
        m_borderColor = ParseColor(v->Text);
    }
    if (auto* v = FindProperty(m, "BorderStyle")) {
        m_borderStyle = ParseInt(v->Text);
    }
    if (auto* v = FindProperty(m, "Data")) {
        m_data = ParseInt(v->Text);
    }
    if (auto* v = FindProperty(m, "ToolTipLength")) {
        m_toolTipWidth = m_scale->ScaleValue(ParseInt(v->Text));
    }
    return CXElement::SetProperties(map);
}

// ---------------------------------------------------------------------------------------------
// Input

LRESULT CXFrame::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    TKeepAlive<CXFrame> keepSelf(this);
    TKeepAlive<CXFrame> keepTarget(target);
    if (target != this) {
        return 0;
    }
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    switch (msg) {
        case WM_SETCURSOR:
            UpdateCursor(handled);
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
            *handled = FALSE;
            for (auto& c : std::vector<XPtr<CXFrame>>(m_children)) {
                if (c->IsVisible()) {
                    c->HandleMessage(c.p, msg, wParam, lParam, handled);
                }
            }
            break;
        case WM_MOUSEMOVE:
            if (notifyMouseMove) {
                FireEvent(kFrameEventMouseMove, reinterpret_cast<INT_PTR>(this));
            }
            *handled = TRUE;
            break;
        case WM_LBUTTONDOWN:
            FireEvent(kFrameEventLButtonDown, reinterpret_cast<INT_PTR>(this));
            *handled = TRUE;
            break;
        case WM_LBUTTONUP:
            FireEvent(kFrameEventLButtonUp, reinterpret_cast<INT_PTR>(this));
            *handled = TRUE;
            break;
        case WM_LBUTTONDBLCLK:
            FireEvent(kFrameEventDoubleClick, 0);
            *handled = TRUE;
            break;
        case XM_CLICK:
            SetFocus(true);
            FireEvent(kFrameEventClick, 0);
            *handled = FALSE;
            break;
        case XM_MOUSEENTER:
            OnMouseEnter(msg, wParam, lParam, handled);
            break;
        case XM_MOUSELEAVE:
            OnMouseLeave(msg, wParam, lParam, handled);
            break;
        case XM_DRAGBEGIN:
            OnDragBegin(msg, wParam, lParam, handled);
            *handled = TRUE;
            break;
        case XM_DRAGMOVE:
            OnDragMove(msg, wParam, lParam, handled);
            *handled = TRUE;
            break;
        case XM_DRAGEND:
            OnDragEnd(msg, wParam, lParam, handled);
            *handled = TRUE;
            break;
        case XM_RCLICK:
            FireEvent(kFrameEventRightClick, 0);
            *handled = TRUE;
            break;
        default:
            break;
    }
    return 0;
}

void CXFrame::UpdateCursor(BOOL* handled) {
    static const LPCWSTR kCursors[] = {nullptr,    IDC_HAND,     IDC_SIZEALL, IDC_IBEAM,   IDC_CROSS,
                                       IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE,  IDC_SIZENESW};
    BOOL scratch = FALSE;
    if (!handled) {
        handled = &scratch;
    }
    if (m_cursorType >= 1 && m_cursorType <= 8) {
        SetCursor(LoadCursorW(nullptr, kCursors[m_cursorType]));
        *handled = TRUE;
    } else if (m_cursorType == 9) {
        SetCursor(m_cursorHandle);
        *handled = TRUE;
    } else {
        *handled = FALSE;
    }
    if (IsEmptyBorder(m_resizeBorder)) {
        return;
    }
    m_borderZone = HitTestBorder();
    static const LPCWSTR kZoneCursors[] = {nullptr,      IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,  IDC_SIZENS,
                                           IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW};
    if (m_borderZone >= 1 && m_borderZone <= 8) {
        SetCursor(LoadCursorW(nullptr, kZoneCursors[m_borderZone]));
        *handled = TRUE;
    }
}

int CXFrame::HitTestBorder() {
    POINT pt{};
    GetCursorPos(&pt);
    if (HWND hwnd = GetHwnd()) {
        ScreenToClient(hwnd, &pt);
    }
    pt.x -= m_hostRect.left;
    pt.y -= m_hostRect.top;
    const int L = m_resizeBorder.left, T = m_resizeBorder.top, R = m_resizeBorder.right,
              B = m_resizeBorder.bottom;
    const int W = m_hostRect.right - m_hostRect.left, H = m_hostRect.bottom - m_hostRect.top;
    struct Zone {
        int zone;
        RECT r;
    };
    const Zone zones[] = {
        {2, {L, 0, W - R, T}}, {4, {L, H - B, W - R, H}}, {1, {0, T, L, H - B}}, {3, {W - R, T, W, H - B}},
        {5, {0, 0, L, T}},     {6, {W - R, 0, W, T}},     {8, {0, H - B, L, H}}, {7, {W - R, H - B, W, H}},
    };
    for (const Zone& z : zones) {
        if (PtInRect(&z.r, pt)) {
            return z.zone;
        }
    }
    return 0;
}

LRESULT CXFrame::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL* handled) {
    if (handled) {
        *handled = FALSE;
    }
    if (toolTipOnHover) {
        POINT pt{};
        GetCursorPos(&pt);
        ShowToolTip(pt, true, nullptr);
    }
    FireEvent(kFrameEventMouseEnter, reinterpret_cast<INT_PTR>(this));
    return 0;
}

LRESULT CXFrame::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL* handled) {
    if (handled) {
        *handled = FALSE;
    }
    if (toolTipOnHover) {
        HideToolTip(nullptr);
    }
    FireEvent(kFrameEventMouseLeave, reinterpret_cast<INT_PTR>(this));
    return 0;
}

LRESULT CXFrame::OnDragBegin(UINT, WPARAM, LPARAM, BOOL*) {
    return 0;
}

LRESULT CXFrame::OnDragMove(UINT, WPARAM, LPARAM, BOOL*) {
    if (IsEmptyBorder(m_resizeBorder) || m_borderZone == 0) {
        return 0;
    }
    POINT pt{};
    GetCursorPos(&pt);
    POINT origin{0, 0};
    if (HWND hwnd = GetHwnd()) {
        ClientToScreen(hwnd, &origin);
    }
    RECT r = m_hostRect;
    OffsetRect(&r, origin.x, origin.y);
    const int mw = m_minSize.cx, mh = m_minSize.cy;
    const int z = m_borderZone;
    if (z == 1 || z == 5 || z == 8) {
        r.left = pt.x + mw > r.right ? r.right - mw : pt.x;
    }
    if (z == 3 || z == 6 || z == 7) {
        r.right = std::max(pt.x, r.left + mw);
    }
    if (z == 2 || z == 5 || z == 6) {
        r.top = pt.y + mh > r.bottom ? r.bottom - mh : pt.y;
    }
    if (z == 4 || z == 7 || z == 8) {
        r.bottom = std::max(pt.y, r.top + mh);
    }
    if (m_parent) {
        POINT parentOrigin{m_parent->m_hostRect.left, m_parent->m_hostRect.top};
        if (HWND hwnd = m_parent->GetHwnd()) {
            ClientToScreen(hwnd, &parentOrigin);
        }
        OffsetRect(&r, -parentOrigin.x, -parentOrigin.y);
        SetRect(r, false);
    }
    RequestLayout();
    Invalidate();
    return 0;
}

LRESULT CXFrame::OnDragEnd(UINT, WPARAM, LPARAM, BOOL*) {
    if (!IsEmptyBorder(m_resizeBorder) && m_borderZone != 0) {
        FireEvent(kFrameEventResized, 0);
    }
    return 0;
}

LRESULT CXFrame::SetFocus(bool focus) {
    if (focus == IsFocused()) {
        return 0;
    }
    if (focus) {
        FocusHolder() = this;
    } else {
        FocusHolder() = nullptr;
    }
    return 0;
}

bool CXFrame::IsFocused() {
    return FocusHolder().p == this;
}

void CXFrame::ShowToolTip(POINT screenPoint, bool delays, HWND owner) {
    if (m_toolTip.empty()) {
        return;
    }
    if (!owner) {
        owner = GetHwnd();
    }
    ToolInfo tool;
    tool.uFlags = kTtfIdIsHwnd;
    tool.hwnd = owner ? ::GetParent(owner) : nullptr;
    tool.uId = reinterpret_cast<UINT_PTR>(owner);
    if (!m_toolTipWnd || !IsWindow(m_toolTipWnd)) {
        m_toolTipWnd =
            CreateWindowExW(WS_EX_TOPMOST, L"tooltips_class32", nullptr, kTtsAlwaysTip | kTtsNoPrefix, 0, 0,
                            0, 0, nullptr, nullptr, nullptr, nullptr);
        if (!m_toolTipWnd) {
            return;
        }
        SendMessageW(m_toolTipWnd, kTtmSetMaxTipWidth, 0, m_toolTipWidth);
        wchar_t empty[1] = {0};
        tool.lpszText = empty;
        SendMessageW(m_toolTipWnd, kTtmAddToolW, 0, reinterpret_cast<LPARAM>(&tool));
        const LPARAM d = static_cast<LPARAM>(static_cast<WORD>(GetDoubleClickTime() * 10));
        if (delays) {
            SendMessageW(m_toolTipWnd, kTtmSetDelayTime, kTtdtAutoPop, d);
            SendMessageW(m_toolTipWnd, kTtmSetDelayTime, kTtdtReshow, d);
        } else {
            SendMessageW(m_toolTipWnd, kTtmSetDelayTime, kTtdtInitial, 0);
            SendMessageW(m_toolTipWnd, kTtmSetDelayTime, kTtdtAutoPop, d);
            SendMessageW(m_toolTipWnd, kTtmSetDelayTime, kTtdtReshow, 0);
        }
        SendMessageW(m_toolTipWnd, kTtmActivate, TRUE, 0);
    }
    MSG relay{};
    relay.hwnd = owner;
    relay.message = WM_MOUSEMOVE;
    relay.lParam = MAKELPARAM(static_cast<WORD>(screenPoint.x), static_cast<WORD>(screenPoint.y));
    SendMessageW(m_toolTipWnd, kTtmRelayEvent, 0, reinterpret_cast<LPARAM>(&relay));
    tool.lpszText = m_toolTip.data();
    SendMessageW(m_toolTipWnd, kTtmUpdateTipTextW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CXFrame::HideToolTip(HWND owner) {
    if (m_toolTip.empty() || !m_toolTipWnd || !IsWindow(m_toolTipWnd)) {
        return;
    }
    if (!owner) {
        owner = GetHwnd();
    }
    ToolInfo tool;
    tool.uFlags = kTtfIdIsHwnd;
    tool.hwnd = owner ? ::GetParent(owner) : nullptr;
    tool.uId = reinterpret_cast<UINT_PTR>(owner);
    wchar_t empty[1] = {0};
    tool.lpszText = empty;
    SendMessageW(m_toolTipWnd, kTtmUpdateTipTextW, 0, reinterpret_cast<LPARAM>(&tool));
    DestroyWindow(m_toolTipWnd);
    m_toolTipWnd = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Painting

HBITMAP CreateArgbBitmap(HDC dc, int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        std::fill_n(static_cast<std::uint32_t*>(bits),
                    static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    }
    return bitmap;
}

HRESULT PaintElement(CXFrame* frame, HDC dc, RECT elementRect, RECT clip) {
    if (!frame) {
        return E_FAIL;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    int a = frame->GetAlpha();
    if (!frame->IsEnabled()) {
        a >>= 1;
    }
    if (a == 255) {
        frame->Paint(dc, elementRect);
        if (frame->GetBorderColor() != 0) {
            HPEN pen = CreatePen(frame->GetBorderStyle(), 1, frame->GetBorderColor());
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, elementRect.left, elementRect.top, elementRect.right, elementRect.bottom);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    } else {
        const int w = elementRect.right - elementRect.left;
        const int h = elementRect.bottom - elementRect.top;
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bitmap = mem ? CreateArgbBitmap(dc, w, h) : nullptr;
        if (mem && bitmap) {
            HGDIOBJ old = SelectObject(mem, bitmap);
            BitBlt(mem, 0, 0, w, h, dc, elementRect.left, elementRect.top, SRCCOPY);
            frame->Paint(mem, RECT{0, 0, w, h});
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(a), 0};
            AlphaBlend(dc, elementRect.left, elementRect.top, w, h, mem, 0, 0, w, h, blend);
            SelectObject(mem, old);
        }
        if (bitmap) {
            DeleteObject(bitmap);
        }
        if (mem) {
            DeleteDC(mem);
        }
    }
    RestoreDC(dc, saved);
    return S_OK;
}

HRESULT PaintElementTree(CXFrame* root, HDC dc, POINT offset, RECT clip) {
    if (!root) {
        return E_FAIL;
    }
    struct Record {
        int index;
        CXFrame* frame;
        RECT clip;
    };
    std::deque<Record> stack;
    const RECT r = Offset(root->GetHostRect(), offset);
    RECT visible{};
    if (root->IsVisible() && !root->IsNoPaint() && Intersect(r, clip, visible)) {
        stack.push_back(Record{-1, root, visible});
        PaintElement(root, dc, r, visible);
    }
    while (!stack.empty()) {
        Record& top = stack.back();
        ++top.index;
        if (top.index >= top.frame->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        CXFrame* child = top.frame->GetChild(top.index);
        if (!child) {
            continue;
        }
        const RECT c = Offset(child->GetHostRect(), offset);
        const RECT parentClip = top.clip;
        RECT inner{};
        if (child->IsVisible() && !child->IsNoPaint() && Intersect(c, parentClip, inner)) {
            stack.push_back(Record{-1, child, inner});
            PaintElement(child, dc, c, parentClip);
        }
    }
    return S_OK;
}
