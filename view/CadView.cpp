/*
 * Hosts one drawing in a native child window: mouse and key messages go to the current editor, and
 * when it reports a changed picture the view redraws. With a kit device, painting does not draw;
 * it posts one RenderFrame, which repeats failed passes up to a limit. Opening builds the device
 * from the database, then the measure hub and the editor; closing lets the editor go first and the
 * database last. Posted work that touches the view carries its pointer and serial and checks both
 * first. Side windows sit in a host shared by the views, so the view remembers which ones it
 * opened.
 */
#include "view/CadView.h"

#include "kithost/CadEntityHighlightMge.h"

#include <unordered_map>

#include "app/PVConfigMgr.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/OperateHintBox.h"
#include "controls/SettingWnd.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/QZBackgroundGrip.h"
#include "platform/core/CrtString.h"
#include "platform/core/Rect.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/PropertyMap.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "ui/windows/NativeChild.h"
#include "view/CadEditor.h"
#include "view/MeasureNormalParamMge.h"
#include "view/RotateViewWndHost.h"
#include "view/SelectEntityHint.h"
#include "view/PictureInsert.h"
#include "view/TableInsert.h"
#include "view/ViewOperateHint.h"

namespace {

// FNV-1a over the pointer's eight bytes, least significant first.
struct ViewPointerHash {
    std::size_t operator()(const CCadView* view) const {
        std::uint64_t value = reinterpret_cast<std::uintptr_t>(view);
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

// Live views and the serial each was given; the UI thread's alone.
std::unordered_map<const CCadView*, std::uint64_t, ViewPointerHash>& LiveViews() {
    // A function-local static is built on first use, so a view created early does not depend on
    // the order in which the program's globals are set up.
    static std::unordered_map<const CCadView*, std::uint64_t, ViewPointerHash> views;
    return views;
}

// Numbers start at 1 and are not reused, so 0 can stand for no view.
std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

const wchar_t kDeviceFailedTitle[] = L"图纸显示异常";
const wchar_t kDeviceFailedText[] = L"实体在渲染过程中发生错误，请联系我司客户协助解决。";
const wchar_t kCannotDrawText[] = L"图纸无法显示，请调整窗口或切换布局后重试";

}  // namespace

void RegisterCadViewElementClass() {
    // The element pointer is reached through the CXFrame base, the same path QueryInterface takes,
    // so both hand out the same address for one view.
    RegisterElementClass("CCadView", []() -> CXElement* { return static_cast<CXFrame*>(new CCadView()); });
}

// ---------------------------------------------------------------------------------------------------
// Registry

bool CCadView::IsLive(const CCadView* view, std::uint64_t serial) {
    // The pointer is only looked up, not followed, so it may be stale. The serial covers an
    // address used twice: if view 3 dies and view 4 is built in the same memory, work that
    // captured view 3 finds the address but reads serial 4 and is refused.
    auto it = LiveViews().find(view);
    return it != LiveViews().end() && it->second == serial;
}

bool CCadView::IsRegistered(const CCadView* view) {
    // Weaker than IsLive: it tells that some view lives at this address, not that it is the same
    // one. Work that waits across the message loop needs the serial as well.
    return LiveViews().count(view) != 0;
}

void CCadView::PostToView(std::function<void(CCadView*)> fn) {
    // The serial is copied now, while the view surely exists; inside the task it could not be read
    // from a view that has gone. If the view died in between, the task ends without a trace, so
    // nothing may rely on fn having run.
    const std::uint64_t serial = m_serial;
    PostUITask([this, serial, fn = std::move(fn)] {
        if (IsLive(this, serial)) {
            fn(this);
        }
    });
}

void CCadView::TimeoutToView(UINT ms, std::function<void(CCadView*)> fn) {
    // The same check as in PostToView, made when the timer fires. There is no handle to cancel the
    // wait, so a function passed here must look at the view's state again, as RenderFrame does
    // with the device.
    const std::uint64_t serial = m_serial;
    SetUITimeout(ms, [this, serial, fn = std::move(fn)] {
        if (IsLive(this, serial)) {
            fn(this);
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Life

CCadView::CCadView() {
    m_serial = NextSerial();
    // Registered at the start of the constructor, so tasks posted from here on find the view; the
    // destructor takes the entry out again.
    LiveViews()[this] = m_serial;
    m_track.cbSize = 24;
    m_track.dwFlags = TME_LEAVE;
    // Starts at 0, the value that is kept if the system call fails.
    UINT hover = 0;
    ::SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hover, 0);
    m_track.dwHoverTime = hover;
}

CCadView::~CCadView() {
    // Comes first: from here IsLive and IsRegistered refuse this view, so waiting tasks, editor
    // callbacks and Invalidate do nothing while the rest is taken apart.
    LiveViews().erase(this);
    m_contextMenu.reset();
    GetCadViewWindowHost()->ForgetFindShapeResults(this);
    // The poll timer is stopped before the load record it belongs with is dropped.
    if (m_loadPollTimer) {
        KillUITimer(m_loadPollTimer);
        m_loadPollTimer = 0;
    }
    if (m_currentLoad) {
        // The flag sits in a shared record: another holder can still read the cancel request after
        // the view has given up its own share.
        m_currentLoad->cancel = 1;
        m_currentLoad.reset();
    }
    if (m_database) {
        CloseDrawing();
    }
    // Each window lets go of its object before the object goes: a window destroyed together with
    // its parent (the host closing) still gets its messages after this destructor has run.
    if (m_selectHint) {
        m_selectHint->m_selector = nullptr;
    }
    // The two hint windows come before the view's own window, because destroying a parent window
    // destroys its children too. The pointers are null when Create was never called, hence the
    // check in the loop.
    for (CWindowImplBaseT<CWindow, CControlWinTraits>* window :
         {static_cast<CWindowImplBaseT<CWindow, CControlWinTraits>*>(m_operateHint.p),
          static_cast<CWindowImplBaseT<CWindow, CControlWinTraits>*>(m_selectHint.p),
          static_cast<CWindowImplBaseT<CWindow, CControlWinTraits>*>(this)}) {
        if (window && window->m_hWnd) {
            // The handle is copied first because unsubclassing clears m_hWnd. After that, messages
            // sent during DestroyWindow go to the former window procedure and no longer reach this
            // half-destroyed object.
            HWND hwnd = window->m_hWnd;
            window->UnsubclassWindow();
            if (::IsWindow(hwnd)) {
                ::DestroyWindow(hwnd);
            }
        }
    }
    // The base version is named on purpose: the view's own DestroyChildren would deal with the
    // native window again, and that is already done above.
    CXDockPanel::DestroyChildren();
    // The editor goes before the device it works on and the hub after both, as in CloseDrawing.
    // When a drawing was open these are null by now and the calls do nothing.
    m_editor.reset();
    m_device.reset();
    m_hub.reset();
    m_operateHint = nullptr;
    m_selectHint = nullptr;
    m_viewEvent = nullptr;
}

CWndClassInfo& CCadView::GetWndClassInfo() {
    // Shared with the framework's child host windows: the same class, registered by whoever comes first.
    static CWndClassInfo info = [] {
        CWndClassInfo i;
        // CS_DBLCLKS is what makes Windows send double-click messages at all; without it the left
        // double click and the middle-button zoom to extents would arrive as plain button presses.
        i.m_wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        i.m_wc.lpfnWndProc = WindowBase::StartWindowProc;
        // No background brush: Windows does not erase the window before a paint, so the last frame
        // stays on screen until the posted one replaces it.
        i.m_wc.hbrBackground = nullptr;
        // No class cursor either, so the system does not put one back on each mouse move; the
        // WM_SETCURSOR case sets the tool's cursor.
        i.m_wc.hCursor = nullptr;
        i.m_lpszCursorID = nullptr;
        i.m_wc.lpszClassName = L"CXChildrenHostWnd";
        return i;
    }();
    return info;
}

HRESULT CCadView::Create(CXFrame* parent, SIZE size, ViewEventCallback callback) {
    // The order matters: the callback is stored before anything can report an event, the view
    // joins its parent before GetHostHwnd is asked for, and the hint windows come after
    // WindowBase::Create because they need m_hWnd as their parent.
    m_viewEvent = std::move(callback);
    if (parent) {
        parent->AddChild(static_cast<CXFrame*>(this));
    }
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    HWND host = GetHostHwnd();
    // The window starts with an empty rectangle. Its real place comes with the first Relayout that
    // finds a host rectangle different from the last one.
    RECT none{0, 0, 0, 0};
    WindowBase::Create(host, &none, nullptr, 0x56000000);
    ApplyNativeVisibility(IsVisible());

    m_operateHint = XPtr<CViewOperateHint>(new CViewOperateHint());
    m_operateHint->CreateHostWindow(nullptr, m_hWnd);
    m_selectHint = XPtr<CSelectEntityHint>(new CSelectEntityHint());
    m_selectHint->CreateHostWindow(nullptr, m_hWnd);
    // The hint starts tied to no selector; the destructor clears the same pointer again before the
    // window goes.
    m_selectHint->m_selector = nullptr;
    m_selectHint->m_kind = 0;
    for (CQZChildWindow* overlay :
         {static_cast<CQZChildWindow*>(m_operateHint.p), static_cast<CQZChildWindow*>(m_selectHint.p)}) {
        overlay->SetDockType(kDockAbsolute2);
        overlay->SetMarginType(0);
        overlay->SetParentVisible(true);
        overlay->SetVisible(false);
    }
    ResizeOverlays(size);
    return S_OK;
}

// Showing also takes the keyboard focus, so that keys reach the view and its tool. Callers that
// hide the window for a moment, such as MakeKitDevice and SwitchLayout, therefore end with the
// focus in the view.
void CCadView::ApplyNativeVisibility(bool visible) {
    if (!m_hWnd) {
        return;
    }
    if (visible) {
        ::ShowWindow(m_hWnd, SW_SHOW);
        ::SetFocus(m_hWnd);
    } else {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

void CCadView::ResizeOverlays(SIZE size) {
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    for (CQZChildWindow* overlay :
         {static_cast<CQZChildWindow*>(m_operateHint.p), static_cast<CQZChildWindow*>(m_selectHint.p)}) {
        if (!overlay) {
            continue;
        }
        // The overlays live in the view's own window: their places start at its corner.
        const RECT r = overlay->GetRect();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        const int top = ScaleDpi(3);
        // Centres the hint across the view: in a view 800 wide, a hint 200 wide starts at 300. A
        // hint wider than the view gets a negative left and sticks out equally on both sides.
        const int left = (size.cx - w) / 2;
        overlay->SetMargin(RECT{left, top, 0, 0}, false);
        overlay->SetRect(RECT{left, top, left + w, top + h}, false);
        overlay->Relayout();
    }
}

HRESULT STDMETHODCALLTYPE CCadView::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CCadView) {
        *object = static_cast<CXElement*>(static_cast<CXFrame*>(this));
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

HRESULT CCadView::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    // Only this property is the view's own; the whole map still goes to the base class, which
    // reads the rest. The text holds unscaled lengths, so SetGaps is asked to scale them.
    if (const PropertyValue* v = np::ui::FindProperty(*map, "Gaps")) {
        SetGaps(np::ui::ParseRect(v->Text), true);
    }
    return CXDockPanel::SetProperties(map);
}

void CCadView::SetGaps(RECT gaps, bool scaled) {
    // Scaling changes the local copy, so m_viewGaps holds device pixels in either case. Passing
    // lengths that are already scaled with scaled set to true would enlarge them twice.
    if (scaled) {
        GetDpiScale()->ScaleRect(gaps);
    }
    m_viewGaps = gaps;
}

RECT CCadView::GetGaps() {
    return m_viewGaps;
}

HRESULT CCadView::Relayout() {
    // The host rectangle is refreshed first; the comparison below and CreateRenderDevice, through
    // m_lastHostRect, rely on it being current.
    UpdateHostRect();
    const RECT host = m_hostRect;
    // Layout passes that leave the rectangle as it was skip the move, the device resize and the
    // repaint. m_lastHostRect also tells CreateRenderDevice whether the view has been laid out at
    // all.
    if (m_hWnd && !EqualRect(&host, &m_lastHostRect)) {
        const int w = host.right - host.left;
        const int h = host.bottom - host.top;
        ::MoveWindow(m_hWnd, host.left + m_viewGaps.left, host.top + m_viewGaps.top,
                     w - m_viewGaps.left - m_viewGaps.right, h - m_viewGaps.top - m_viewGaps.bottom, FALSE);
        m_lastHostRect = host;
        if (m_device) {
            // The size is handed over even when no kit device exists yet; the resize itself is for
            // one that does.
            m_device->SetClientSize(w, h);
            if (m_device->HasKitDevice()) {
                m_device->ResizeKitDevice();
            }
        }
        // A new size is one of the events that give a view that stopped drawing another run of
        // attempts.
        ResumeRendering();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return CXDockPanel::Relayout();
}

HRESULT CCadView::DestroyChildren() {
    // A handle whose window is already gone, for instance destroyed together with its parent, is
    // just forgotten.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    } else {
        m_hWnd = nullptr;
    }
    return CXDockPanel::DestroyChildren();
}

LRESULT CCadView::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    // The key the view's window passed on to the host comes back through the host's element tree:
    // it was the view's already, so it goes on to the host's own handling.
    if (m_passedKey && msg == m_passedKey->message && wParam == m_passedKey->wParam &&
        lParam == m_passedKey->lParam) {
        // Cleared at the first match, so one passed key lets one returning message through.
        // Without this check the key would enter OnKeyDown again, be refused again, and the tool
        // would see each unused key twice.
        m_passedKey.reset();
        return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
    }
    // Keys that reach the host first are offered to the view while it is visible. When nothing
    // uses them they continue through the element tree.
    if (msg == WM_KEYDOWN && IsVisible()) {
        BOOL keyHandled = TRUE;
        OnKeyDown(msg, wParam, lParam, keyHandled);
        if (keyHandled) {
            if (handled) {
                *handled = TRUE;
            }
            return 0;
        }
    }
    return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
}

// Runs after the base class has stored the new state, so IsVisible already gives the combined
// answer for the view and its parents. Both setters end here, because either one can change that
// answer.
void CCadView::FollowVisibility() {
    if (!m_hWnd) {
        return;
    }
    if (!IsVisible()) {
        // A hidden view runs no tool: queued zoom steps land and the tool ends first.
        FlushAndCancel();
    }
    ApplyNativeVisibility(IsVisible());
}

HRESULT CCadView::SetVisible(bool visible) {
    HRESULT hr = CXDockPanel::SetVisible(visible);
    FollowVisibility();
    return hr;
}

HRESULT CCadView::SetParentVisible(bool visible) {
    HRESULT hr = CXDockPanel::SetParentVisible(visible);
    FollowVisibility();
    return hr;
}

HRESULT CCadView::SetEnable(bool enable) {
    HRESULT hr = CXDockPanel::SetEnable(enable);
    // The native window follows IsEnabled rather than the argument: enabling the view under a
    // disabled parent must leave its window disabled.
    EnableNativeChild(m_hWnd, IsEnabled());
    return hr;
}

HRESULT CCadView::SetParentEnable(bool enable) {
    HRESULT hr = CXDockPanel::SetParentEnable(enable);
    EnableNativeChild(m_hWnd, IsEnabled());
    return hr;
}

LRESULT CCadView::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL* handled) {
    // Windows ends leave tracking when it reports the leave, so the next mouse move has to arm it
    // again.
    m_trackingArmed = 0;
    if (m_editor) {
        // A throttled move may still be waiting for its timer; replayed now, it would put the tool
        // back at a point the pointer has already left.
        m_editor->KillDeferredMoveTimer();
        if (m_editor->OnMouseLeave()) {
            Redraw();
        }
    }
    if (handled) {
        *handled = TRUE;
    }
    return 0;
}

void CCadView::FlushAndCancel() {
    if (m_editor) {
        // The flush comes first so that wheel steps already made take effect while the editor is
        // still in the state they were made in.
        m_editor->FlushWheelZoom();
        m_editor->CancelTool();
    }
}

// Marks the model as changed and asks for a paint. The high word of GetQueueStatus tells which
// kinds of message wait in the queue now; when it is zero the paint runs at once, otherwise it
// waits for its normal turn as WM_PAINT.
void CCadView::Redraw() {
    InvalidateModel(false);
    // A click or key already waiting changes the picture again: one paint, once it is handled, shows
    // both. The display's button press comes with a move to its place first, and a tool that follows
    // the pointer would otherwise paint twice for one click. Moves alone never hold a paint back.
    Invalidate(HIWORD(::GetQueueStatus(QS_MOUSEBUTTON | QS_KEY)) == 0);
}

// ---------------------------------------------------------------------------------------------------
// Messages

BOOL CCadView::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) {
    // Only the main message map is served; other map ids are left to whoever defines them.
    if (mapId != 0) {
        return FALSE;
    }
    // Meaningful only for messages whose lParam carries client coordinates. The wheel message
    // gives screen coordinates, so its case passes the raw lParam on and does not use pt.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const UINT flags = static_cast<UINT>(wParam);
    result = 0;
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_SETCURSOR:
            if (m_editor) {
                // Answering TRUE keeps the system from choosing another cursor. With no editor, or
                // a tool without a cursor of its own, the default handling goes on.
                if (HCURSOR cursor = m_editor->GetToolCursor()) {
                    ::SetCursor(cursor);
                    result = TRUE;
                    return TRUE;
                }
            }
            return FALSE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // A key passed on earlier that never came back is forgotten with the next one.
            m_passedKey.reset();
            BOOL handled = TRUE;
            OnKeyDown(msg, wParam, lParam, handled);
            if (!handled) {
                // Recorded before the post, so that HandleMessage can recognise the key by its
                // message, wParam and lParam when it comes back.
                m_passedKey = MSG{nullptr, msg, wParam, lParam, 0, {}};
                ::PostMessageW(GetHostHwnd(), msg, wParam, lParam);
            }
            return TRUE;
        }
        case WM_MOUSEMOVE: {
            // Tracking is armed once per visit of the pointer; the leave message clears the flag.
            if (!m_trackingArmed) {
                m_track.hwndTrack = m_hWnd;
                ::TrackMouseEvent(&m_track);
                m_trackingArmed = 1;
            }
            // While a tip text is set, each move shows the tip again at the pointer, which is what
            // makes it follow the mouse.
            if (!m_toolTip.empty()) {
                POINT screen = pt;
                ::ClientToScreen(m_hWnd, &screen);
                SetToolTip(m_toolTip);
                ShowToolTip(screen, false, m_hWnd);
            }
            if (!m_editor) {
                return FALSE;
            }
            if (m_editor->OnMouseMove(flags, pt)) {
                Redraw();
            }
            return TRUE;
        }
        // The key is handled like a normal key press, but the outcome is dropped: an unused key is
        // not passed on to the host here, as it would be in the WM_KEYDOWN case.
        case kViewToolOnlyKey: {
            BOOL handled = TRUE;
            OnKeyDown(WM_KEYDOWN, wParam, lParam, handled);
            return TRUE;
        }
        // Unlike a real move, this one neither arms leave tracking nor moves the tip; only the
        // editor sees it.
        case kViewForwardedMouseMove:
            if (m_editor && m_editor->OnMouseMove(flags, pt)) {
                Redraw();
            }
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: {
            if (!m_editor) {
                return FALSE;
            }
            // The editor's answer decides about the repaint only; the message counts as processed
            // either way.
            bool handled = false;
            switch (msg) {
                case WM_LBUTTONDOWN:
                    handled = m_editor->OnLButtonDown(flags, pt);
                    break;
                case WM_LBUTTONUP:
                    handled = m_editor->OnLButtonUp(flags, pt);
                    break;
                case WM_LBUTTONDBLCLK:
                    handled = m_editor->OnLButtonDblClk(flags, pt);
                    break;
                case WM_MBUTTONDOWN:
                    handled = m_editor->OnMButtonDown(flags, pt);
                    break;
                default:
                    handled = m_editor->OnMButtonUp(flags, pt);
                    break;
            }
            if (handled) {
                Redraw();
            }
            return TRUE;
        }
        case WM_RBUTTONDOWN:
            if (!m_editor) {
                return FALSE;
            }
            // A click the tool uses stops here, so the context menu opens only when the editor has
            // no use for the right button.
            if (m_editor->OnRButtonDown(flags, pt)) {
                Redraw();
                return TRUE;
            }
            // Nothing to use the click on: the view's context menu at the cursor, then the default.
            {
                POINT screen = pt;
                ::ClientToScreen(m_hWnd, &screen);
                // Packs the point into 64 bits, x in the low half and y in the high half: x 100
                // and y 200 give 0x000000C800000064. The casts to 32 unsigned bits matter on a
                // monitor left of or above the main one, where a negative x would otherwise fill
                // the y half with ones.
                ShowContextMenu(static_cast<std::uint32_t>(screen.x) |
                                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(screen.y)) << 32));
            }
            return FALSE;
        case WM_MBUTTONDBLCLK:
            if (!m_editor) {
                return FALSE;
            }
            // Zooms without asking which tool is active, and repaints without waiting for an
            // answer from the editor.
            m_editor->ZoomExtents();
            Redraw();
            return TRUE;
        case WM_MOUSEWHEEL:
            if (!m_toolTip.empty()) {
                HideToolTip(m_hWnd);
            }
            if (!m_editor) {
                return FALSE;
            }
            // No Redraw here: the editor gathers wheel steps, which FlushWheelZoom can force out
            // early. Returning FALSE leaves the message to the default handling as well.
            m_editor->OnMouseWheel(wParam, lParam);
            return FALSE;
        case WM_NCMOUSELEAVE:
        case WM_MOUSELEAVE: {
            // Without an editor there is no tool to tell, but the flag must still be cleared, or
            // leave tracking would not be armed again.
            if (!m_editor) {
                m_trackingArmed = 0;
                return FALSE;
            }
            BOOL handled = FALSE;
            OnMouseLeave(msg, wParam, lParam, &handled);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

LRESULT CCadView::OnKeyDown(UINT msg, WPARAM key, LPARAM data, BOOL& handled) {
    // Reports unused until something takes the key. Without an editor even Escape stays unused
    // outside full screen, although it has closed the tool windows by then.
    handled = FALSE;
    if (key == VK_ESCAPE) {
        // In full screen the first Escape is only reported to the owner. The tool and its windows
        // are left alone, so ending a tool takes another Escape once full screen is over.
        if (CFullScreenManager::GetInstance()->IsFullScreen(GetHostHwnd())) {
            if (m_viewEvent) {
                m_viewEvent(kDocViewFullScreenEscape);
            }
            handled = TRUE;
            return 0;
        }
        CloseToolWindows(true);
    }
    if (!m_editor) {
        return 0;
    }
    // The tool sees Escape before it is cancelled, so it can react to the key itself; the cancel
    // follows whatever it answers. Other keys count as used only when the tool says so.
    const bool toolHandled = m_editor->OnKeyDown(msg, key, data);
    if (key == VK_ESCAPE) {
        m_editor->CancelTool();
        handled = TRUE;
    } else if (!toolHandled) {
        return 0;
    } else {
        handled = TRUE;
    }
    Redraw();
    return 0;
}

void CCadView::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // The paint is closed right away, which marks the area as valid. Otherwise Windows would keep
    // sending WM_PAINT until the posted frame had run.
    if (m_device && m_device->HasKitDevice()) {
        ::EndPaint(m_hWnd, &ps);
        std::shared_ptr<CFullScreenManager::TFSWndData> fs =
            CFullScreenManager::GetInstance()->Find(GetHostHwnd());
        // While the host changes to or from full screen no frame is posted.
        if (fs && fs->switching) {
            return;
        }
        // A paint is a new chance for a view that gave up drawing.
        ResumeRendering();
        // Several paints that arrive before the task runs share one frame.
        if (!m_renderPosted) {
            m_renderPosted = true;
            PostToView([](CCadView* view) {
                // Cleared before the frame is drawn, so a paint that comes in during RenderFrame
                // can post the next one.
                view->m_renderPosted = false;
                view->RenderFrame();
            });
        }
        return;
    }
    // Without a kit device the window is filled with the background colour. GDI colours use the
    // low 24 bits, so the top byte is masked off.
    if (m_status && dc) {
        HBRUSH brush = ::CreateSolidBrush(m_status->backgroundColor & 0xFFFFFF);
        ::FillRect(dc, &ps.rcPaint, brush);
        ::DeleteObject(brush);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CCadView::ResumeRendering() {
    // The counter is cleared only when the view had given up. Clearing it on each paint would
    // break up a run of failures, and a drawing repainted often might never reach the limit.
    if (m_renderRetryStopped) {
        m_renderRetryStopped = false;
        m_failedRenderPasses = 0;
    }
}

void CCadView::RenderFrame() {
    // The frame comes from a task or a timer, and the drawing may have been closed in the
    // meantime.
    if (!IsLive(this, m_serial) || !m_device) {
        return;
    }
    if (m_renderRetryStopped) {
        return;
    }
    const int result = m_device->Render();
    // The notice is tied to the first pass after the flag was set, whatever its result, and is
    // shown once.
    if (m_t3NoticePending) {
        m_t3NoticePending = 0;
        TimeoutToView(300, [](CCadView* view) {
            view->ShowOperateHintBox(L"为了显示完整，当前直接打开的是转T3后的图纸", 1);
        });
    }
    // A positive result is a failed pass, zero a complete one. A negative result falls between the
    // two: it ends the run of failures, but neither re-arms the failure message nor counts as the
    // first render.
    if (result > 0) {
        // A pass that keeps failing is not retried for ever: after a run of failures the view says
        // once that it cannot draw, and waits for a paint, a resize or a layout switch.
        if (++m_failedRenderPasses >= kMaxFailedRenderPasses) {
            m_renderRetryStopped = true;
            // Said once until a pass succeeds again: the hint's own closing repaints the view, and
            // a drawing that still fails must not bring the hint back every few seconds.
            if (!m_cannotDrawReported) {
                m_cannotDrawReported = true;
                LogDebug(L"CadView: %d render passes failed in a row, the view stops retrying",
                         m_failedRenderPasses);
                ShowOperateHintBox(kCannotDrawText, 2);
            }
            return;
        }
        // One more attempt after 100 ms; the paints in between may post frames of their own, and
        // those count towards the same limit.
        TimeoutToView(100, [](CCadView* view) { view->RenderFrame(); });
        return;
    }
    m_failedRenderPasses = 0;
    if (result == 0) {
        m_cannotDrawReported = false;
    }
    // Happens once per drawing: SetLoadedDrawing sets the flag, and only a pass that returned zero
    // clears it.
    if (m_firstRenderPending && result == 0) {
        m_firstRenderPending = 0;
        ShowXRefLoadFailHint();
        if (m_viewEvent) {
            m_viewEvent(kDocViewFirstRender);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Drawing, device, layouts

std::shared_ptr<CCadView::TLoadCADThreadData> CCadView::BeginLoad() {
    // Starting a new load asks the earlier one to stop. The new record also serves as its
    // identity: CreateRenderDevice compares it with m_currentLoad, so a late result of the old
    // load is dropped.
    if (m_currentLoad) {
        m_currentLoad->cancel = 1;
    }
    m_currentLoad = std::make_shared<TLoadCADThreadData>();
    return m_currentLoad;
}

// Only records the drawing and its paths; CreateRenderDevice brings it to the screen. The change
// counters start again because they count edits to this drawing.
void CCadView::SetLoadedDrawing(OdDbDatabasePtr database, const std::wstring& sourcePath,
                                const std::wstring& realPath) {
    m_database = std::move(database);
    m_sourcePath = sourcePath;
    m_realPath = realPath;
    m_firstRenderPending = 1;
    ResetChangeCounters();
}

void CCadView::ShowDrawing(OdDbDatabasePtr database, const std::wstring& path) {
    // The old drawing is closed before the new one is stored, since CloseDrawing clears the
    // database pointer and both paths.
    if (m_database) {
        CloseDrawing();
    }
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    std::shared_ptr<TLoadCADThreadData> load = BeginLoad();
    SetLoadedDrawing(std::move(database), path, path);
    CreateRenderDevice(load);
}

void CCadView::CloseDrawing() {
    // The backup registration ends first, so the backup host no longer holds a drawing that is
    // being taken apart.
    if (m_backupRegistered) {
        GetCadDocBackupHost()->RemoveDoc(this);
        m_backupRegistered = false;
    }
    CloseToolWindows(true);
    CloseMeasureCfgWindows();
    if (m_editor) {
        // The editor detaches while the device and its views still exist. As the device made the
        // editor in MakeEditorAndHub, it is told to release it as well.
        m_editor->Detach();
        m_editor.reset();
    }
    if (m_device) {
        m_device->ReleaseEditor();
    }
    m_device.reset();
    m_hub.reset();
    // The database goes after the editor, the device and the hub, because the device was built on
    // a plain pointer to it.
    m_database.release();
    m_services.release();
    m_sourcePath.clear();
    m_realPath.clear();
    m_noOwnFile = 0;
    // A new drawing must not inherit the failure run of the last one.
    m_failedRenderPasses = 0;
    m_renderRetryStopped = false;
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

bool CCadView::MakeKitDevice() {
    const bool visible = IsVisible();
    // The window is hidden while the kit device is made and shown again whatever the result. The
    // visible state is read beforehand, so a hidden view stays hidden.
    if (visible && m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    // An existing kit device is kept; Create runs only when there is none, and zero from it means
    // failure.
    bool ok = m_device->HasKitDevice() || m_device->Create(this) != 0;
    if (visible) {
        ApplyNativeVisibility(true);
    }
    return ok;
}

void CCadView::MakeEditorAndHub(bool updateExistingHub) {
    // Remembers whether the hub is older than this call. A hub made just below already starts from
    // the current view, so only an older one needs the update at the end.
    const bool hadHub = m_hub != nullptr;
    const TMeasureHubHooks& hooks = GetMeasureHubHooks();
    if (!m_hub && hooks.make) {
        m_hub = hooks.make(m_device->GetActiveView(), GetSystemDpi());
    }
    const std::uint64_t serial = m_serial;
    std::shared_ptr<ICadEditorBase> editor = m_device->CreateEditor(
        this,
        [this, serial](CadViewEventType type) {
            if (IsLive(this, serial)) {
                OnEditorEvent(type);
            }
        },
        m_viewEvent);
    // Null when the device gives no editor, or one that is no view editor; that is why other
    // methods test m_editor before using it.
    m_editor = std::dynamic_pointer_cast<ICadViewEditor>(editor);
    if (updateExistingHub && hadHub && m_hub && hooks.updateForView) {
        hooks.updateForView(m_hub, 0, m_device->GetActiveView(), GetSystemDpi());
    }
}

void CCadView::ShowDeviceFailedBox() {
    ShowNormalMsgBox(GetHostHwnd(), CStringW(kDeviceFailedTitle), CStringW(kDeviceFailedText), 1);
}

void CCadView::CreateRenderDevice(std::shared_ptr<TLoadCADThreadData> load) {
    // The loads must match by identity: a call for a load that has been replaced, or one already
    // finished and cleared below, does nothing. The call may also arrive again through the zero
    // timeout, so the state is tested each time.
    if (!IsLive(this, m_serial) || m_currentLoad != load || !load || !m_database) {
        return;
    }
    if (IsRectEmpty(&m_lastHostRect)) {
        // Not laid out yet: the device needs the view's size, so it is made right after the first layout.
        TimeoutToView(0, [load](CCadView* view) { view->CreateRenderDevice(load); });
        return;
    }
    try {
        // Only the first text style the table's iterator yields is looked at. If it names no big
        // font it is given one, in the open database. This is a help for display, so a kit error
        // is logged and the drawing is opened all the same.
        OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(m_database->getTextStyleTableId().openObject());
        if (styles) {
            OdDbSymbolTableIteratorPtr it = styles->newIterator();
            if (!it->done()) {
                OdDbTextStyleTableRecordPtr style =
                    OdDbTextStyleTableRecord::cast(it->getRecordId().openObject(OdDb::kForWrite));
                if (style && style->bigFontFileName().isEmpty()) {
                    style->setBigFontFileName(L"gbcbig.shx");
                }
            }
        }
    } catch (const OdError& error) {
        LogDebug(L"CreateRenderDevice big font error:%s", error.description().c_str());
    }
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    std::shared_ptr<TPVSettingData> settings = CPVConfigMgr::GetInstance()->GetSettingData();
    // The old editor is dropped before the device is replaced, so it does not outlive the views it
    // works on.
    m_editor.reset();
    // The size comes from the last layout, which is known not to be empty by now. Without stored
    // settings the viewport option falls back to 0.
    m_device = std::make_shared<CVisualizeDevice>(
        m_hWnd, m_lastHostRect.right - m_lastHostRect.left, m_lastHostRect.bottom - m_lastHostRect.top,
        m_database.get(), m_status, settings ? settings->onlyviewportformodel : 0);
    m_failedRenderPasses = 0;
    m_renderRetryStopped = false;
    const bool ok = MakeKitDevice();
    if (ok) {
        MakeEditorAndHub(false);
    }
    Invalidate(true);
    // The load is finished: with no current record, a second call for the same one fails the test
    // at the top.
    m_currentLoad.reset();
    if (m_loadPollTimer) {
        KillUITimer(m_loadPollTimer);
        m_loadPollTimer = 0;
    }
    if (!ok) {
        // The message comes last, when the load record and the timer are already cleared, so
        // whatever runs while the box is open meets a finished state.
        ShowDeviceFailedBox();
    }
}

void CCadView::OnEditorEvent(CadViewEventType type) {
    const TMeasureHubHooks& hooks = GetMeasureHubHooks();
    // The hub takes values from the view's scale, so it is refreshed after each zoom. Other editor
    // events need nothing here.
    if (type == kCadViewZoomed && m_hub && hooks.updateForView && m_editor) {
        hooks.updateForView(m_hub, 0, m_editor->GetActiveView(), GetSystemDpi());
    }
}

void CCadView::SwitchLayout(const std::wstring& name) {
    if (!m_device) {
        return;
    }
    // All windows that may hold the old device or editor, the measure settings included, are
    // closed before either of them changes.
    CloseToolWindows(true);
    CloseMeasureCfgWindows();
    if (m_editor) {
        // The editor works in the views of the kit device, so it must detach before Destroy
        // removes them. The hub and the database stay.
        m_editor->Detach();
        m_device->ReleaseEditor();
        m_editor.reset();
    }
    const bool visible = IsVisible();
    if (visible && m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    bool ok = false;
    try {
        // The order is fixed: the old kit device goes, the layout becomes current in the database,
        // and only then is a device created, so that it is built for the new layout.
        if (m_device->HasKitDevice()) {
            m_device->Destroy();
        }
        if (m_database) {
            m_database->setCurrentLayout(OdString(name));
        }
        ok = m_device->Create(this) != 0;
    } catch (const OdError& error) {
        LogDebug(L"Switch layout error:%s", error.description().c_str());
    }
    if (visible) {
        ApplyNativeVisibility(true);
    }
    m_failedRenderPasses = 0;
    m_renderRetryStopped = false;
    // On failure the view is left without an editor until a later switch or load succeeds; mouse
    // messages then find no editor and do nothing.
    if (ok) {
        MakeEditorAndHub(true);
    }
    Invalidate(true);
    if (!ok) {
        ShowDeviceFailedBox();
    }
}

// Lists the model layout first and the others in dictionary order, and returns the position of the
// active one, or -1 without a drawing or a match. Names are appended, so pass an empty vector.
// With Layout1, Model and Layout2 stored in that order and Layout2 active, the list is Model,
// Layout1, Layout2 and the result is 2.
int CCadView::GetLayoutNames(std::vector<std::wstring>& names) {
    int index = -1;
    if (!m_database) {
        return index;
    }
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(m_database->getLayoutDictionaryId().openObject());
    if (!layouts) {
        return index;
    }
    const OdDbObjectId current = m_database->getActiveLayoutBTRId();
    auto isModel = [](const OdString& name) { return _wcsicmp(name.c_str(), L"model") == 0; };
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
        // The model layout is recognised by the layout's own name, ignoring case, while the text
        // added to the list is the dictionary key.
        if (layout && isModel(layout->getLayoutName())) {
            names.push_back(it->name().c_str());
            if (!current.isNull() && layout->getBlockTableRecordId() == current) {
                index = 0;
            }
            break;
        }
    }
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
        if (!layout || isModel(layout->getLayoutName())) {
            continue;
        }
        names.push_back(it->name().c_str());
        // A layout is the active one when it points to the active block record. A null id would
        // match nothing useful, so it is tested first.
        if (!current.isNull() && layout->getBlockTableRecordId() == current) {
            index = int(names.size()) - 1;
        }
    }
    return index;
}

void CCadView::SetBackgroundColor(ODCOLORREF color) {
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    // Kept in the view's status even without a device, so a device made later is created with it.
    m_status->backgroundColor = color;
    if (m_device) {
        // The device's status record is written as well, as nothing here guarantees that it is the
        // same object as the view's.
        if (m_device->GetDocStatus()) {
            m_device->GetDocStatus()->backgroundColor = color;
        }
        if (m_device->HasKitDevice()) {
            m_device->SetBackgroundColor(color);
            // The whole device is invalidated and the editor's model too, since a new background
            // can change how everything above it must be drawn.
            m_device->GetGsDevice()->invalidate();
            if (m_editor) {
                m_editor->InvalidateModel();
            }
            Invalidate(true);
        }
    }
    if (m_rotateWindow) {
        GetRotateViewWndHost()->SetBackgroundColor(m_rotateWindow, color);
    }
}

void CCadView::ShowBackgroundGrid(bool on) {
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    // The wish is stored before the editor is looked for, so it is not lost when no drawing is
    // open yet.
    m_status->gridShown = on ? 1 : 0;
    if (!m_editor) {
        return;
    }
    // Waiting zoom steps land first, so the grid is attached to a view that has its final scale.
    m_editor->FlushWheelZoom();
    CQZBackgroundGrip* grid = m_editor->GetBackgroundGrid();
    bool changed = false;
    if (grid) {
        // Attach and Detach run only on a real change; asking twice for the same state neither
        // attaches twice nor repaints.
        if (on && !grid->IsAttached()) {
            grid->Attach(m_editor->GetHelperView());
            changed = true;
        } else if (!on && grid->IsAttached()) {
            grid->Detach();
            changed = true;
        }
    }
    if (changed) {
        Redraw();
    }
}

void CCadView::SetGridSnap(bool on) {
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    // Stored in the status and, when there is a grid, copied into it. No repaint is asked for,
    // because only later picks are affected.
    m_status->gridSnap = on ? 1 : 0;
    if (!m_editor) {
        return;
    }
    m_editor->FlushWheelZoom();
    if (CQZBackgroundGrip* grid = m_editor->GetBackgroundGrid()) {
        grid->m_gridSnap = on ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// Automatic backup

void CCadView::RegisterAutoBackup() {
    const std::uint64_t serial = m_serial;
    // The view pointer is the key under which RemoveDoc and BackupDoc find the entry again. A
    // drawing without a file of its own passes an empty source path.
    GetCadDocBackupHost()->AddDoc(this, GetFilePath(), m_noOwnFile ? std::wstring() : m_sourcePath,
                                  [serial](void* key, int event) {
                                      // The cast does not touch the object, so it is harmless on
                                      // any thread even for a view that has died; the view is
                                      // first used after IsLive on the UI thread.
                                      auto* view = static_cast<CCadView*>(key);
                                      // May come from another thread: only posts, and the posted
                                      // work checks the view on the UI thread.
                                      PostUITask([view, serial, event] {
                                          if (IsLive(view, serial)) {
                                              view->OnBackupEvent(event);
                                          }
                                      });
                                  });
    m_backupRegistered = true;
}

void CCadView::OnBackupEvent(int event) {
    // Event 0 asks for a backup and 1 reports a failed one; other values are ignored.
    if (event == 0) {
        PostToView([](CCadView* view) { view->RunAutoBackup(0); });
    } else if (event == 1) {
        PostToView([](CCadView* view) { view->ShowAutoBackupFailed(); });
    }
}

void CCadView::RunAutoBackup(int phase) {
    if (!IsRegistered(this)) {
        return;
    }
    // No backup in the middle of an operation. Tested in both phases, since the user may have
    // started one between them.
    if (m_editor && m_editor->HasPendingOperation()) {
        return;
    }
    // The backup blocks the UI thread, so the first phase only shows the hint and posts the
    // second; returning to the message loop gives the hint a chance to appear before the work
    // begins.
    if (phase == 0) {
        ShowOperateHintBox(L"正在自动备份中...", 1);
        PostToView([](CCadView* view) { view->RunAutoBackup(1); });
        return;
    }
    int saved = 0;
    int restored = 0;
    if (m_device) {
        m_device->SaveCamera(&saved);
    }
    // A reference of its own keeps the database alive until the backup is done, whatever happens
    // to m_database meanwhile.
    OdDbDatabasePtr db = m_database;
    GetCadDocBackupHost()->BackupDoc(this, db.get());
    if (m_device) {
        m_device->RestoreCamera(&restored);
    }
    // When either camera step reports a non-zero result, the device and the editor's model are
    // invalidated and the view is painted again; otherwise the picture is left as it is.
    if ((saved || restored) && m_device) {
        if (m_device->GetGsDevice()) {
            m_device->GetGsDevice()->invalidate();
        }
        if (m_editor) {
            m_editor->InvalidateModel();
        }
        Invalidate(true);
    }
    COperateHintBox::CloseCurrent();
}

void CCadView::ShowAutoBackupFailed() {
    if (IsRegistered(this)) {
        ShowOperateHintBox(L"自动备份失败", 2);
    }
}

// ---------------------------------------------------------------------------------------------------
// Side windows

CadSideWindowPtr CCadView::OpenSideWindow(ECadSideWindow kind, TCadSideWindowArgs args) {
    // Fills in what each side window needs from the view, so callers set only their own fields.
    args.host = GetHostHwnd();
    args.view = this;
    args.device = m_device;
    args.editor = m_editor;
    CadSideWindowPtr window = GetCadViewWindowHost()->Open(kind, args);
    // A plain pointer kept as a mark that this view opened the window. Before reuse it is compared
    // with the host's current instance, because another view may have replaced the window since.
    m_sideWindows[int(kind)] = window.p;
    return window;
}

void CCadView::CloseSideWindow(ECadSideWindow kind) {
    if (kind == ECadSideWindow::RotateView) {
        // Only the window this view opened: another view's tool may have opened its own since.
        if (m_rotateWindow) {
            GetRotateViewWndHost()->Close(m_rotateWindow);
        }
        m_rotateWindow = nullptr;
        return;
    }
    // A kind this view did not open is left alone. The mark is cleared as well, so a second close
    // does nothing.
    if (m_sideWindows[int(kind)]) {
        GetCadViewWindowHost()->CloseInstance(kind);
        m_sideWindows[int(kind)] = nullptr;
    }
}

void CCadView::CloseToolWindows(bool includeFindEntity) {
    // Goes through all kinds, so a new kind is closed here unless it is excluded. The three
    // measure settings windows are excluded because CloseMeasureCfgWindows deals with them; the
    // entity search stays open when the caller asks for it.
    for (int i = 0; i < int(ECadSideWindow::Count); ++i) {
        const auto kind = ECadSideWindow(i);
        if (kind == ECadSideWindow::MeasureNormalCfg || kind == ECadSideWindow::MeasureCircleCfg ||
            kind == ECadSideWindow::MeasureRegionCfg) {
            continue;
        }
        if (kind == ECadSideWindow::FindEntity && !includeFindEntity) {
            continue;
        }
        CloseSideWindow(kind);
    }
}

void CCadView::CloseMeasureCfgWindows() {
    CloseSideWindow(ECadSideWindow::MeasureNormalCfg);
    CloseSideWindow(ECadSideWindow::MeasureCircleCfg);
    CloseSideWindow(ECadSideWindow::MeasureRegionCfg);
}

int CCadView::SideOffset(int k) {
    RECT view{};
    RECT host{};
    if (m_hWnd) {
        ::GetWindowRect(m_hWnd, &view);
    }
    if (HWND h = GetHostHwnd()) {
        ::GetWindowRect(h, &host);
    }
    // Turns a distance below the view's top edge into one below the host's top edge. At 150
    // percent scaling, with the view at screen row 180 and the host at 100, a k of 20 gives 30 +
    // 80 = 110. A missing window leaves its rectangle at zero.
    return ScaleDpi(k) + (view.top - host.top);
}

// ---------------------------------------------------------------------------------------------------
// The tools' interface

OdDbDatabasePtr CCadView::GetDatabase() {
    return m_database;
}

std::wstring CCadView::GetFilePath() {
    // The path really opened wins; the source path is used only when no other is known.
    return m_realPath.empty() ? m_sourcePath : m_realPath;
}

OdDbObjectId CCadView::GetActiveLayoutId() {
    return m_device ? m_device->GetActiveLayoutId() : OdDbObjectId();
}

OdDbObjectId CCadView::GetActiveLayoutBlockId() {
    if (!m_device) {
        return OdDbObjectId();
    }
    OdDbLayoutPtr layout = OdDbLayout::cast(m_device->GetActiveLayoutId().openObject());
    // A layout that cannot be opened is an error here, not a null id, so callers must be ready for
    // an OdError; only a missing device gives a null id.
    if (!layout) {
        throw OdError(eNotThatKindOfClass);
    }
    return layout->getBlockTableRecordId();
}

OdGsDevicePtr CCadView::GetGsDevice() {
    return m_device ? OdGsDevicePtr(m_device->GetGsDevice()) : OdGsDevicePtr();
}

OdGsViewPtr CCadView::GetActiveGsView() {
    return m_device ? OdGsViewPtr(m_device->GetActiveView()) : OdGsViewPtr();
}

std::shared_ptr<CCadEntityHighlightMge> CCadView::GetHighlightMge() {
    // One manager per drawing view: a new layout or drawing brings a new view, and with it a new one
    // (holders of the old one let go of their highlights on the old view).
    OdGsView* view = m_device ? m_device->GetActiveView() : nullptr;
    // Without an active view nothing new is made, and the last manager is returned, which may be
    // null.
    if (view && (!m_highlight || m_highlightView != view)) {
        m_highlight = std::make_shared<CCadEntityHighlightMge>(view);
        m_highlightView = view;
    }
    return m_highlight;
}

std::shared_ptr<CCadLayerCacheMge> CCadView::GetLayerCacheMge() {
    // Made on first use for the shown drawing; a layer edit repaints the view through it.
    if (m_database && (!m_layerCache || m_layerCache->database() != m_database.get())) {
        // The callbacks are held by the cache, which others may share and keep longer than the
        // view; hence the serial check in both.
        const std::uint64_t serial = m_serial;
        m_layerCache = std::make_shared<CCadLayerCacheMge>(m_database, [this, serial] {
            if (IsLive(this, serial)) {
                InvalidateModel(false);
                Invalidate(true);
            }
        });
        // The observer is added after the first load, so it hears only what changes later.
        m_layerCache->LoadLayerCache();
        m_layerCache->AddObserver(this, [this, serial](CadLayerCacheMgeEvent event, OdDbObjectId id,
                                                       std::size_t value) {
            if (IsLive(this, serial)) {
                OnLayerCacheEvent(event, id, value);
            }
        });
    }
    return m_layerCache;
}

std::shared_ptr<CCadLineStyleCacheMge> CCadView::GetLineStyleCacheMge() {
    // Made on first use: only the linetype boxes of the settings windows list the drawing's linetypes.
    if (!m_lineStyles && m_database) {
        m_lineStyles = std::make_shared<CCadLineStyleCacheMge>(m_database);
        m_lineStyles->Build();
    }
    return m_lineStyles;
}

std::shared_ptr<CCadTextStyleCacheMge> CCadView::GetTextStyleCacheMge() {
    return m_textStyles;
}

OdGeExtents3d CCadView::GetViewExtents() {
    // Without a device the answer is a unit square rather than an empty box, so the caller gets
    // extents with a real width and height.
    return m_device ? m_device->GetViewExtents() : OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
}

POINT CCadView::GetCursorScreenPos() {
    POINT pt{};
    ::GetCursorPos(&pt);
    return pt;
}

POINT CCadView::GetCursorClientPos() {
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    return pt;
}

HWND CCadView::CaptureMouse() {
    // Returns the window that held the capture before, which may be null.
    return ::SetCapture(m_hWnd);
}

BOOL CCadView::ReleaseMouse() {
    return ::ReleaseCapture();
}

BOOL CCadView::ClipCursorToView(bool on) {
    if (!on) {
        return ::ClipCursor(nullptr);
    }
    // The host rectangle is in the host window's client coordinates, while ClipCursor wants screen
    // coordinates, so both corners are converted.
    RECT r = GetHostRect();
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ::ClientToScreen(GetHostHwnd(), &tl);
    ::ClientToScreen(GetHostHwnd(), &br);
    RECT screen{tl.x, tl.y, br.x, br.y};
    return ::ClipCursor(&screen);
}

HCURSOR CCadView::SetViewCursor(HCURSOR cursor) {
    POINT pt{};
    ::GetCursorPos(&pt);
    RECT r = GetHostRect();
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ::ClientToScreen(GetHostHwnd(), &tl);
    ::ClientToScreen(GetHostHwnd(), &br);
    RECT screen{tl.x, tl.y, br.x, br.y};
    // The cursor is changed only while the pointer is over the view, so a tool cannot alter it
    // above other parts of the window. The right and bottom edges count as outside, and null is
    // returned there.
    if (!::PtInRect(&screen, pt)) {
        return nullptr;
    }
    return ::SetCursor(cursor);
}

void CCadView::Invalidate(bool updateNow) {
    // Tools may ask for a paint while the view is being destroyed; an unregistered view ignores
    // it.
    if (!IsRegistered(this) || !m_hWnd) {
        return;
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // UpdateWindow runs OnPaint before returning, yet with a kit device the frame itself is still
    // only posted, so the new picture is not on screen when this method returns.
    if (updateNow) {
        ::UpdateWindow(m_hWnd);
    }
}

void CCadView::InvalidateModel(bool flag) {
    if (m_device) {
        m_device->InvalidateModel(flag);
    }
}

void CCadView::UpdateEntityDisplay(OdDbEntityPtr entity) {
    if (m_device && entity) {
        m_device->UpdateEntityDisplay(entity.get());
    }
}

HWND CCadView::SetFocus() {
    return ::SetFocus(m_hWnd);
}

HWND CCadView::GetHwnd() {
    return m_hWnd;
}

HWND CCadView::GetHostHwnd() {
    IXWindowBase* host = GetHost();
    return host ? host->GetHwnd() : nullptr;
}

double CCadView::ScaleDpiF(double length) {
    const TDpiScale* scale = GetDpiScale();
    if (scale->enabled && scale->percent != 100) {
        // Keeps the fraction, unlike ScaleDpi, which returns an int: 10 at 125 percent gives 12.5.
        return length * scale->percent / 100.0;
    }
    return length;
}

int CCadView::ScaleDpi(int value) {
    return GetDpiScale()->ScaleValue(value);
}

double CCadView::GetSystemDpi() {
    // The global function is named with its scope because the method has the same name. A zero
    // answer falls back to 96, the value for 100 percent.
    const UINT dpi = ::GetSystemDpi();
    return dpi ? double(dpi) : 96.0;
}

void CCadView::ShowFindTextWnd() {
    if (!m_device) {
        return;
    }
    // A new stamp marks the start of another user command; a follow-up still waiting with an older
    // stamp, as in AttachXRef, then no longer opens its window.
    AdvanceOperationStamp();
    FlushAndCancel();
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* mine = m_sideWindows[int(ECadSideWindow::FindText)];
    // The window is reused only when this view opened it and it is still the host's current one.
    // If another view's window has taken its place, a new one is opened for this view.
    if (mine && mine == host->CurrentInstance(ECadSideWindow::FindText)) {
        host->ShowAgain(ECadSideWindow::FindText, GetHostHwnd());
        return;
    }
    // The entity search may stay open beside the text search.
    CloseToolWindows(false);
    TCadSideWindowArgs args;
    args.offset = SideOffset(20);
    OpenSideWindow(ECadSideWindow::FindText, args);
}

void CCadView::ShowFindEntityWnd() {
    if (!m_device) {
        return;
    }
    AdvanceOperationStamp();
    FlushAndCancel();
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* mine = m_sideWindows[int(ECadSideWindow::FindEntity)];
    if (mine && mine == host->CurrentInstance(ECadSideWindow::FindEntity)) {
        host->ShowAgain(ECadSideWindow::FindEntity, GetHostHwnd());
        return;
    }
    // Opens without closing other tool windows, unlike the text search and the managers.
    TCadSideWindowArgs args;
    args.offset = SideOffset(4);
    OpenSideWindow(ECadSideWindow::FindEntity, args);
}

void CCadView::ToggleSelectShape(std::shared_ptr<CEntityInfoCacheMge> cache, bool checkRegistered) {
    // For callers that held the pointer for a while: the lookup compares the address without
    // reading the view.
    if (checkRegistered && !IsRegistered(this)) {
        return;
    }
    if (!m_device || !m_editor) {
        return;
    }
    AdvanceOperationStamp();
    // Makes the command a toggle: calling it while this tool is active ends the tool and opens
    // nothing.
    if (m_editor->GetActiveToolId() == 165) {
        m_editor->CancelTool();
        Redraw();
        return;
    }
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* mine = m_sideWindows[int(ECadSideWindow::FindShape)];
    if (mine && mine == host->CurrentInstance(ECadSideWindow::FindShape)) {
        host->ShowAgain(ECadSideWindow::FindShape, GetHostHwnd());
        return;
    }
    CloseToolWindows(false);
    const std::uint64_t serial = m_serial;
    // The window opens only when the pick is done, perhaps much later, so the view is checked
    // again. TakePickedShape moves the shape out of the editor, so it can be taken once.
    m_editor->StartSelectShape([this, serial, cache] {
        if (!IsLive(this, serial)) {
            return;
        }
        TCadSideWindowArgs args;
        args.cache = cache;
        args.offset = SideOffset(20);
        args.record = m_editor->TakePickedShape();
        OpenSideWindow(ECadSideWindow::FindShape, args);
    });
}

std::uint64_t CCadView::StartSelectWindowRect(SelectWindowRectCallback callback) {
    if (!m_editor) {
        // Zero means that no pick was started, and CancelSelectWindowRect ignores it.
        return 0;
    }
    return m_editor->StartSelectWindowRect(std::move(callback));
}

void CCadView::CancelSelectWindowRect(std::uint64_t serial) {
    // Cancels only the very pick the caller started. If that one has ended and another runs with a
    // different serial, the newer pick is left alone.
    if (m_editor && serial != 0 && m_editor->GetActiveToolId() == 170 &&
        m_editor->GetActiveSelectWindowRectSerial() == serial) {
        FlushAndCancel();
    }
}

void CCadView::ShowXRefMgeWnd() {
    if (!IsRegistered(this) || !m_device) {
        return;
    }
    AdvanceOperationStamp();
    FlushAndCancel();
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* mine = m_sideWindows[int(ECadSideWindow::XRefManager)];
    if (mine && mine == host->CurrentInstance(ECadSideWindow::XRefManager)) {
        host->ShowAgain(ECadSideWindow::XRefManager, GetHostHwnd());
        return;
    }
    // The managers close the entity search too, unlike the text search.
    CloseToolWindows(true);
    OpenSideWindow(ECadSideWindow::XRefManager, TCadSideWindowArgs());
}

void CCadView::ShowXRefLoadFailHint() {
    // Shown once as long as the view still has a mark for an earlier hint; closing the tool
    // windows clears the mark.
    if (!m_database || !m_device || m_sideWindows[int(ECadSideWindow::XRefLoadFailHint)]) {
        return;
    }
    int missing = 0;
    try {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(m_database->getBlockTableId().openObject());
        for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(it->getRecordId().openObject());
            // Counts the references whose file was not found; those with another status do not
            // count. A kit error ends the check without a hint.
            if (block && block->isFromExternalReference() && block->xrefStatus() == OdDb::kXrfFileNotFound) {
                ++missing;
            }
        }
    } catch (const OdError& error) {
        LogDebug(L"CadView: references not counted:%s", error.description().c_str());
        return;
    }
    if (missing > 0) {
        TCadSideWindowArgs args;
        args.offset = SideOffset(8);
        OpenSideWindow(ECadSideWindow::XRefLoadFailHint, args);
    }
}

void CCadView::ShowLayerMgeWnd() {
    if (!m_device) {
        return;
    }
    AdvanceOperationStamp();
    FlushAndCancel();
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* mine = m_sideWindows[int(ECadSideWindow::LayerManager)];
    if (mine && mine == host->CurrentInstance(ECadSideWindow::LayerManager)) {
        host->ShowAgain(ECadSideWindow::LayerManager, GetHostHwnd());
        return;
    }
    CloseToolWindows(true);
    OpenSideWindow(ECadSideWindow::LayerManager, TCadSideWindowArgs());
}

void CCadView::AttachXRef(std::shared_ptr<TQZAddCadXRefParam> record) {
    if (!IsRegistered(this) || !m_editor) {
        return;
    }
    if (record) {
        const std::uint64_t stamp = AdvanceOperationStamp();
        CloseToolWindows(true);
        const std::uint64_t serial = m_serial;
        // After the reference is placed, the manager window opens again only if the view lives, is
        // visible and no other command has started. If this attach has stamp 7 and the user opens
        // the layer manager meanwhile, the stamp moves on and the window stays closed. The post
        // lets the tool finish first.
        m_editor->StartAttachXRef(record, [this, serial, stamp] {
            PostUITask([this, serial, stamp] {
                if (IsLive(this, serial) && m_operationStamp == stamp && IsVisible()) {
                    ShowXRefMgeWnd();
                }
            });
        });
        return;
    }
    // Without a record the user is asked for one. Here there is no follow-up, so the manager
    // window does not open afterwards.
    std::shared_ptr<TQZAddCadXRefParam> chosen = GetCadViewWindowHost()->AskXRefToAttach(GetHostHwnd(), this);
    if (chosen && m_editor) {
        AdvanceOperationStamp();
        m_editor->StartAttachXRef(chosen, nullptr);
    }
}

CViewOperateHint* CCadView::GetOperateHint() {
    return m_operateHint.p;
}

CSelectEntityHint* CCadView::GetSelectEntityHint() {
    return m_selectHint.p;
}

std::shared_ptr<CMeasureNormalParamMge> CCadView::GetMeasureParamMge() {
    return m_hub;
}

void CCadView::CloseMeasureNormalCfgWnd() {
    CloseSideWindow(ECadSideWindow::MeasureNormalCfg);
}

void CCadView::CloseMeasureCircleCfgWnd() {
    CloseSideWindow(ECadSideWindow::MeasureCircleCfg);
}

void CCadView::CloseMeasureRegionCfgWnd() {
    CloseSideWindow(ECadSideWindow::MeasureRegionCfg);
}

CadSideWindowPtr CCadView::ShowEntityAttrWnd(std::shared_ptr<void> record) {
    TCadSideWindowArgs args;
    args.record = std::move(record);
    args.offset = SideOffset(4);
    return OpenSideWindow(ECadSideWindow::EntityAttr, args);
}

CadSideWindowPtr CCadView::ShowCloudLineCfgWnd(int mode) {
    TCadSideWindowArgs args;
    args.offset = SideOffset(4);
    args.hub = m_hub;
    args.mode = mode;
    return OpenSideWindow(ECadSideWindow::CloudLineCfg, args);
}

namespace {
// Gathers what the tool settings windows have in common: the tool's record, the distance from the
// top, the hub and, where used, a title and a flag.
TCadSideWindowArgs ToolArgs(std::shared_ptr<TQZDrawToolParam> record, int offset,
                            std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& title = {},
                            int flag = 0) {
    TCadSideWindowArgs args;
    args.toolRecord = std::move(record);
    args.offset = offset;
    args.hub = std::move(hub);
    args.title = title;
    args.flag = flag;
    return args;
}
}  // namespace

CadSideWindowPtr CCadView::ShowLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) {
    const RECT hint = m_operateHint ? m_operateHint->GetRect() : RECT{};
    // The window goes below the operate hint, so the hint's height is added to the normal
    // distance: a hint 30 high moves it 30 down. The other two leader windows use the same sum.
    const int offset = SideOffset(5) + (hint.bottom - hint.top);
    return OpenSideWindow(ECadSideWindow::LeaderDimCfg, ToolArgs(std::move(record), offset, m_hub));
}

CadSideWindowPtr CCadView::ShowMLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) {
    const RECT hint = m_operateHint ? m_operateHint->GetRect() : RECT{};
    const int offset = SideOffset(5) + (hint.bottom - hint.top);
    return OpenSideWindow(ECadSideWindow::MLeaderDimCfg, ToolArgs(std::move(record), offset, m_hub));
}

CadSideWindowPtr CCadView::ShowLTLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) {
    const RECT hint = m_operateHint ? m_operateHint->GetRect() : RECT{};
    const int offset = SideOffset(5) + (hint.bottom - hint.top);
    return OpenSideWindow(ECadSideWindow::LTLeaderDimCfg, ToolArgs(std::move(record), offset, m_hub));
}

CadSideWindowPtr CCadView::ShowLineNormalCfgWnd(std::shared_ptr<TQZDrawToolParam> record, const std::wstring& title,
                                                int flag) {
    return OpenSideWindow(ECadSideWindow::LineNormalCfg,
                          ToolArgs(std::move(record), SideOffset(4), m_hub, title, flag));
}

CadSideWindowPtr CCadView::ShowSingleLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                                const std::wstring& title) {
    return OpenSideWindow(ECadSideWindow::SingleLineCfg, ToolArgs(std::move(record), SideOffset(4), m_hub, title));
}

CadSideWindowPtr CCadView::ShowArrowheadLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                                   const std::wstring& title, int flag) {
    return OpenSideWindow(ECadSideWindow::ArrowheadLineCfg,
                          ToolArgs(std::move(record), SideOffset(4), m_hub, title, flag));
}

CadSideWindowPtr CCadView::ShowPolylineCfgWnd(std::shared_ptr<TQZDrawToolParam> record) {
    return OpenSideWindow(ECadSideWindow::PolylineCfg, ToolArgs(std::move(record), SideOffset(4), m_hub));
}

XPtr<CXElement> CCadView::ShowRotateViewWnd(std::shared_ptr<CRotateViewBase> rotation) {
    const ODCOLORREF color = m_status ? m_status->backgroundColor : 0;
    XPtr<CXElement> window =
        GetRotateViewWndHost()->Show(GetHostHwnd(), this, color, std::move(rotation), SideOffset(8));
    // Kept apart from m_sideWindows because this window has a host of its own; CloseSideWindow
    // treats its kind separately for the same reason.
    m_rotateWindow = window.p;
    return window;
}

CadSideWindowPtr CCadView::ShowHatchClrCfgWnd(std::shared_ptr<void> record) {
    TCadSideWindowArgs args;
    args.record = std::move(record);
    args.offset = SideOffset(8);
    return OpenSideWindow(ECadSideWindow::HatchClrCfg, args);
}

void CCadView::ShowSettingWnd() {
    std::shared_ptr<TPVSettingData> current = CPVConfigMgr::GetInstance()->GetSettingData();
    // The window works on a copy, so changes do not reach the live settings unless the user
    // accepts them.
    ShowSettings(std::make_shared<TPVSettingData>(current ? *current : TPVSettingData{}), 3);
}

void CCadView::ShowSettings(std::shared_ptr<TPVSettingData> settings, int page) {
    if (!settings) {
        return;
    }
    HWND host = GetHostHwnd();
    // The distance pick for the drawing scale: the window closes, the user draws a line, and the
    // window comes back on the scale page.
    const std::uint64_t serial = m_serial;
    const int result = ::ShowSettingWnd(host, settings, page, [this, serial](std::shared_ptr<TPVSettingData> edited) {
        // Posted, so the pick starts after the callback has returned to the window that called it.
        PostUITask([this, serial, edited] {
            if (IsLive(this, serial)) {
                StartSettingsDistancePick(1, edited);
            }
        });
    });
    ::SetFocus(host);
    // Any other result leaves configuration, device and backup as they were; only the focus is put
    // back.
    if (result == 1) {
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        std::shared_ptr<TPVSettingData> before = config->GetSettingData();
        // Read before SetSettingData replaces the data, because the old value is needed to see
        // whether the device must change.
        const int oldOnlyViewport = before ? before->onlyviewportformodel : 0;
        config->SetSettingData(settings);
        config->Save();
        const int onlyViewport = settings->onlyviewportformodel;
        if (m_device && oldOnlyViewport != onlyViewport) {
            // Applied only on a real change, which spares the view a redraw for settings that do
            // not concern the device.
            ApplyOnlyViewportToDevice(onlyViewport);
            Redraw();
        }
        GetCadDocBackupHost()->ApplySettings(*settings);
        // Measure sizes and precision follow the new settings in this view at once.
        if (m_hub && m_editor) {
            m_hub->UpdateFromSettings(this, m_editor->GetActiveView(), GetSystemDpi());
        }
    }
    if (m_hWnd) {
        ::SetFocus(m_hWnd);
    }
}

void CCadView::PostHintText(const std::wstring& text) {
    HWND host = GetHostHwnd();
    // The task takes the window handle and the text, not the view, so it needs no check that the
    // view still lives.
    PostUITask([host, text] { GetCadViewWindowHost()->ShowMeasureResult(host, text); });
}

HWND CCadView::ShowMessageBox(const std::wstring& title, const std::wstring& text, bool notice) {
    HWND host = GetHostHwnd();
    ShowNormalMsgBox(host, CStringW(title.c_str()), CStringW(text.c_str()), notice ? 0 : 1);
    // Gives the focus back to the host; the result is the window that had it before.
    return ::SetFocus(host);
}

bool CCadView::ShowConfirmBox(const std::wstring& title, const std::wstring& hint, bool notice) {
    HWND host = GetHostHwnd();
    const int choice =
        ShowNormalConfirmBox(host, CStringW(title.c_str()), CStringW(hint.c_str()), notice ? 0 : 1);
    ::SetFocus(host);
    // Only the confirming button gives true; every other way of closing the box counts as no.
    return choice == 1;
}

void CCadView::ShowExportSuccessBox(int kind, const std::wstring& path, const std::wstring& title,
                                    const std::wstring& hint, bool defer) {
    if (!IsRegistered(this)) {
        return;
    }
    // Gets the view as its argument instead of capturing it, so the deferred run uses the pointer
    // TimeoutToView has just checked.
    auto run = [kind, path, title, hint](CCadView* view) {
        GetCadViewWindowHost()->ShowExportSuccess(view->GetHostHwnd(), kind, path, title, hint);
    };
    if (defer) {
        TimeoutToView(10, run);
    } else {
        run(this);
    }
}

void CCadView::PromptEnableLineweight(HWND owner) {
    // Asks only while lineweights are off. Without a status nothing is known, and nothing is
    // asked.
    if (!m_status || m_status->lineweightShown != 0) {
        return;
    }
    HWND host = GetHostHwnd();
    // The owner is disabled while the question is open, so it cannot be used behind the box, and
    // enabled again before the focus moves.
    if (owner) {
        ::EnableWindow(owner, FALSE);
    }
    const int choice = ShowNormalConfirmBox(
        host, CStringW(L"图纸线宽"), CStringW(L"当前线宽功能未开启，如需显示线宽，请先开启线宽功能"), 0,
        std::make_shared<CStringW>(L"开启线宽"), std::make_shared<CStringW>(L"暂不开启"));
    if (owner) {
        ::EnableWindow(owner, TRUE);
    }
    ::SetFocus(host);
    if (choice == 1 && m_viewEvent) {
        // The view only reports the wish; the status is not changed here.
        m_viewEvent(kDocViewEnableLineweight);
    }
}

void CCadView::ShowOperateHintBox(const std::wstring& text, int kind) {
    RECT r{};
    if (m_hWnd) {
        ::GetWindowRect(m_hWnd, &r);
    }
    const SIZE box = COperateHintBox::MeasureSize(text, 12, 12);
    // The point is the middle of the box, hence the halves. At 100 percent, with the view's right
    // edge at 1200, its top at 100 and a box of 200 by 40, x is 1200 - 10 - 100 = 1090 and y is
    // 100 + 3 + 20 = 123: the box sits 10 from the right and 3 from the top.
    const int x = r.right - ScaleDpi(10) - box.cx / 2;
    const int y = r.top + ScaleDpi(3) + box.cy / 2;
    COperateHintBox::Show(GetHostHwnd(), text, PackHintPoint(x, y), kind);
}

void CCadView::SetToolTipText(const std::wstring& text) {
    // The text is kept because each mouse move sets and shows the tip again from it; an empty text
    // means no tip.
    m_toolTip = text;
    SetToolTip(text);
}

void CCadView::ClearToolTip() {
    if (!m_toolTip.empty()) {
        HideToolTip(m_hWnd);
        m_toolTip.clear();
        SetToolTip(L"");
    }
}

std::wstring CCadView::BrowseCadFiles() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::vector<std::wstring> paths;
    std::wstring folder;
    // Pairs of label and pattern, each ended by a null character, with an empty entry closing the
    // list.
    static const wchar_t kFilter[] = L"所有支持的CAD文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0\0";
    ShowOpenFileDialog(GetHostHwnd(), config->openifinitialdir, kFilter, paths, folder, false);
    // After a cancel the remembered folder stays as it was.
    if (paths.empty()) {
        return std::wstring();
    }
    config->openifinitialdir = folder;
    config->Save();
    return paths.front();
}

void CCadView::RequestInsertTable() {
    PostToView([](CCadView* view) {
        std::shared_ptr<CMeasureNormalParamMge> hub = view->GetMeasureParamMge();
        // Tested before the dialog so that the user does not choose a table that could not be
        // placed.
        if (!hub || !std::dynamic_pointer_cast<CCadEditor>(view->m_editor)) {
            return;
        }
        const std::uint64_t serial = view->m_serial;
        std::shared_ptr<TQZTable> table = GetCadViewDialogHost()->AskTableToInsert(view->GetHostHwnd(), hub);
        // The dialog ran its own loop: the view may have closed, or its editor changed, meanwhile.
        if (!table || !IsLive(view, serial)) {
            return;
        }
        // The editor is fetched again because a layout switch during the dialog may have replaced
        // it.
        if (auto editor = std::dynamic_pointer_cast<CCadEditor>(view->m_editor)) {
            editor->StartInsertTable({table}, kTableAtOwnSize, nullptr);
        }
    });
}

void CCadView::InsertTableFromFile() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(GetHostHwnd(), config->openifinitialdir, kSpreadsheetFilter, paths, folder, false);
    if (paths.empty()) {
        return;
    }
    // The folder is kept even when the file then cannot be read.
    config->openifinitialdir = folder;
    config->Save();
    // A spreadsheet needs the concrete editor class, since StartInsertTable is not part of the
    // view editor interface. Only the first chosen file is used.
    InsertTableFromSpreadsheet(this, dynamic_cast<CCadEditor*>(m_editor.get()), paths.front());
}

void CCadView::InsertImageFromFile() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(GetHostHwnd(), config->openifinitialdir, kPictureFilter, paths, folder, false);
    if (paths.empty()) {
        return;
    }
    // The folder is kept even when the picture then cannot be read.
    config->openifinitialdir = folder;
    config->Save();
    InsertPictureFromFile(this, dynamic_cast<CCadEditor*>(m_editor.get()), paths.front());
}

// The tool's record and options are the tools' business: the windows start from the text and the hub.
std::shared_ptr<TQZTextCfgResult> CCadView::ShowTextCfgWnd(bool multiLine, bool forEdit, OdDbEntityPtr text,
                                                           std::shared_ptr<TQZDrawToolParam>, int) {
    std::shared_ptr<CMeasureNormalParamMge> hub = GetMeasureParamMge();
    // The dialog needs both the hub and a layer cache that already exists; without either, null is
    // returned and nothing is shown.
    if (!hub || !m_layerCache) {
        return nullptr;
    }
    std::shared_ptr<TQZTextCfgResult> result =
        GetCadViewDialogHost()->ShowTextCfg(multiLine, forEdit, GetHwnd(), std::move(text), hub, m_layerCache);
    // The keyboard goes back to the view and its tool.
    SetFocus();
    return result;
}

std::shared_ptr<TQZTextCfgResult> CCadView::ShowSingleTextCfgWndForEdit(
    OdDbEntityPtr text, std::shared_ptr<TQZDrawToolParam> record, int options) {
    return ShowTextCfgWnd(false, true, std::move(text), std::move(record), options);
}

std::shared_ptr<TQZTextCfgResult> CCadView::ShowSingleTextCfgWnd(OdDbEntityPtr entity,
                                                                 std::shared_ptr<TQZDrawToolParam> record) {
    return ShowTextCfgWnd(false, false, std::move(entity), std::move(record), 0);
}

std::shared_ptr<TQZTextCfgResult> CCadView::ShowMulLineTextCfgWndForEdit(
    OdDbEntityPtr text, std::shared_ptr<TQZDrawToolParam> record, int options) {
    return ShowTextCfgWnd(true, true, std::move(text), std::move(record), options);
}

std::shared_ptr<TQZTextCfgResult> CCadView::ShowMulLineTextCfgWnd(OdDbEntityPtr entity,
                                                                  std::shared_ptr<TQZDrawToolParam> record) {
    return ShowTextCfgWnd(true, false, std::move(entity), std::move(record), 0);
}

void CCadView::NotifyChanged(int added, int changes, int edits) {
    // The backup host hears of each change first, then the three counters grow. An added entity
    // counts as one addition and one change, an edit as one change and one edit; a whole list of
    // entities counts as a single change.
    GetCadDocBackupHost()->OnDocModified(this);
    m_entitiesAdded += added;
    m_changes += changes;
    m_edits += edits;
}

void CCadView::OnEntityAdded(OdDbEntityPtr entity) {
    NotifyChanged(1, 1, 0);
    if (m_device && entity) {
        // The picture is refreshed before the device passes the change on.
        m_device->UpdateEntityDisplay(entity.get());
        m_device->OnEntityChanged(entity.get(), this);
    }
}

void CCadView::OnEntitiesChangedById(std::vector<OdDbObjectId> ids) {
    NotifyChanged(0, 1, 0);
    if (!m_device) {
        return;
    }
    for (const OdDbObjectId& id : ids) {
        // The list may be older than the drawing's state: ids that are null or erased since then
        // are skipped, and so are objects that are not entities.
        if (id.isNull() || id.isErased()) {
            continue;
        }
        if (OdDbEntityPtr entity = OdDbEntity::cast(id.openObject())) {
            m_device->UpdateEntityDisplay(entity.get());
            m_device->OnEntityChanged(entity.get(), this);
        }
    }
}

void CCadView::OnEntitiesChanged(std::vector<OdDbEntityPtr>& entities) {
    NotifyChanged(0, 1, 0);
    if (m_device) {
        for (const OdDbEntityPtr& entity : entities) {
            if (entity) {
                m_device->UpdateEntityDisplay(entity.get());
                m_device->OnEntityChanged(entity.get(), this);
            }
        }
    }
    // The list is the caller's own and comes back empty, which lets go of the entities it held.
    // This happens without a device as well.
    entities.clear();
}

void CCadView::OnEntitiesEdited(std::vector<OdDbEntityPtr>& entities) {
    // Differs from OnEntitiesChanged only in that it also counts as an edit.
    NotifyChanged(0, 1, 1);
    if (m_device) {
        for (const OdDbEntityPtr& entity : entities) {
            if (entity) {
                m_device->UpdateEntityDisplay(entity.get());
                m_device->OnEntityChanged(entity.get(), this);
            }
        }
    }
    entities.clear();
}

bool CCadView::CanAddEntities() {
    return true;
}

void CCadView::OnLayoutChanged() {
    if (m_device) {
        m_device->UpdateLayout();
    }
    const TMeasureHubHooks& hooks = GetMeasureHubHooks();
    if (m_hub && m_editor && hooks.updateForView) {
        // Runs after UpdateLayout, so the hub reads the view as it is after the change.
        hooks.updateForView(m_hub, 3, m_editor->GetActiveView(), GetSystemDpi());
    }
    if (m_editor) {
        // The shape pick does not survive a layout change; other tools go on.
        if (m_editor->GetActiveToolId() == 165) {
            FlushAndCancel();
        }
    }
    ICadViewWindowHost* host = GetCadViewWindowHost();
    CXFrame* find = m_sideWindows[int(ECadSideWindow::FindText)];
    // The text search is refreshed in place, but only if the current window is the one this view
    // opened.
    if (find && find == host->CurrentInstance(ECadSideWindow::FindText)) {
        host->RefreshFindText();
    }
    // These two are closed rather than refreshed, again only when the current window belongs to
    // this view.
    for (ECadSideWindow kind : {ECadSideWindow::FindShape, ECadSideWindow::MeasureStatistics}) {
        CXFrame* mine = m_sideWindows[int(kind)];
        if (mine && mine == host->CurrentInstance(kind)) {
            CloseSideWindow(kind);
        }
    }
}
