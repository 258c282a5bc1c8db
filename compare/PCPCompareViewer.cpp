/*
 * Shows two drawings as one combined picture: two renderers draw them, a comparer joins their
 * pictures, and the result becomes the panel's background. Panning and zooming act on renderer 1;
 * the camera it reports is passed to renderer 2 under the same request number, so both draw the
 * same view. Renderer pictures go straight to the comparer, while work for the viewer itself is
 * posted through OnUi and dropped once the viewer is gone. Base-point correction instead moves
 * drawing 2 against drawing 1 in two clicks. StopCompare ends the renderers before the comparer,
 * then removes the temporary drawing copies.
 */
#include "compare/PCPCompareViewer.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "app/windows/NormalMsgBox.h"
#include "compare/CompareProject.h"
#include "compare/PCPVodUvoComparer.h"
#include "compare/PictureFile.h"
#include "platform/core/CrtString.h"
#include "platform/core/Time.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/CursorManager.h"

namespace {

// Measured from the last handled move or wheel step: a move that comes sooner than this is put
// off, not lost.
constexpr DWORD kMoveThrottleMs = 40;
// The put-off move runs about this long after the last handled input, so the timer gets only the
// remainder.
constexpr DWORD kDeferredMoveMs = 50;
// The limit is inclusive: a wheel step 30 ms after the last accepted one is dropped, one after 31
// ms counts.
constexpr DWORD kWheelDropMs = 30;
constexpr UINT kResizeSettleMs = 100;
constexpr int kWheelStep = 120;

// One hook shared by all viewers, built on first use. It stays empty unless a test sets it.
std::function<void(const TViewerRenderCall&)>& RenderCallHook() {
    static std::function<void(const TViewerRenderCall&)> hook;
    return hook;
}

std::function<DWORD()>& InputClock() {
    static std::function<DWORD()> clock;
    return clock;
}

// Callers only subtract two of these values as DWORD, so a difference stays right when the tick
// count wraps to zero.
DWORD InputNow() {
    return InputClock() ? InputClock()() : GetTickCount();
}

// Describes a renderer call for the hook. The renderer index is left to Call, which fills it in.
TViewerRenderCall Op(const char* op, std::uint64_t number = 0, std::uint64_t flags = 0, bool camera = false) {
    TViewerRenderCall call;
    call.op = op;
    call.number = number;
    call.flags = flags;
    call.withCamera = camera;
    return call;
}

TViewerRenderCall At(const char* op, POINT point, std::uint64_t number = 0, std::uint64_t flags = 0) {
    TViewerRenderCall call = Op(op, number, flags);
    call.point = point;
    return call;
}

// Keeps the trailing separator: "C:\a\b.dwg" gives "C:\a\". A forward slash is looked for only
// when there is no backslash, and a bare file name comes back unchanged.
std::wstring SearchFolderOf(const std::wstring& path) {
    std::size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.rfind(L'/');
    }
    return cut == std::wstring::npos ? path : path.substr(0, cut + 1);
}

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str());
}

// Stops at one character, so a lone separator stays and the result is empty only for an empty
// path.
std::wstring TrimSeparators(std::wstring path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    return path;
}

}  // namespace

// A pan under way; both buttons may share one. The left button's gives the cursor back when it ends.
struct CPCPCompareViewer::TPanContext {
    // While both buttons are down they hold this one object through two shared pointers. The
    // destructor therefore runs when the second button lets go, and that is when the cursor comes
    // back.
    CPCPCompareViewer* viewer = nullptr;
    int restoreCursor = 0;
    HCURSOR savedCursor = nullptr;
    ~TPanContext() {
        if (restoreCursor && viewer) {
            viewer->SetViewerCursor(savedCursor);
        }
    }
};

// A base-point correction under way; releasing it ends the correction for the user.
struct CPCPCompareViewer::TCorrectBasePtContext {
    // Lives as long as m_correction or a running handler holds it; the renderer callbacks keep
    // only weak pointers. Its state goes forward: camera empty (clicks ignored), camera set,
    // firstPick set, secondPick set. Clearing viewer and finished beforehand makes the destructor
    // do nothing.
    CPCPCompareViewer* viewer = nullptr;
    std::function<void()> finished;
    HCURSOR savedCursor = nullptr;
    std::shared_ptr<TPCPViewCameraParam> camera;
    int firstPick = 0;
    int secondPick = 0;
    ~TCorrectBasePtContext() {
        if (viewer) {
            viewer->SetViewerCursor(savedCursor);
        }
        if (finished) {
            finished();
        }
    }
};

// m_alive owns a pointer to this object, not the object itself. Posted tasks and timers hold it
// weakly, so resetting it is enough to turn them into no-ops.
CPCPCompareViewer::CPCPCompareViewer() : m_alive(std::make_shared<CPCPCompareViewer*>(this)) {
    m_cursor = CCursorManager::GetInstance()->hand;
    SetCursorHandle(m_cursor);
    SetCursorType(9);
}

CPCPCompareViewer::~CPCPCompareViewer() {
    // Comes first, so that a task or timer still waiting finds the weak pointer expired and does
    // not touch a half-destroyed viewer.
    m_alive.reset();
    KillMoveTimer();
    if (m_resizeTimer) {
        KillUITimer(m_resizeTimer);
        m_resizeTimer = 0;
    }
    if (m_comparer && m_comparer->IsRunning()) {
        StopCompare();
    }
    m_leftPan.reset();
    m_middlePan.reset();
    if (m_correction) {
        // Both are cleared before the release, or the context's destructor would set a cursor and
        // call finished in the middle of the teardown.
        m_correction->viewer = nullptr;
        m_correction->finished = nullptr;
        m_correction.reset();
    }
    m_picture.reset();
    m_comparer.reset();
    m_render1.reset();
    m_render2.reset();
    m_param.reset();
    m_progress = nullptr;
}

HRESULT CPCPCompareViewer::QueryInterface(REFIID iid, void** object) {
    // The caller receives its own reference and must release it. A null object pointer or another
    // interface id goes on to the base class.
    if (object && iid == IID_CPCPCompareViewer) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CPCPCompareViewer::SetRenderCallHookForTest(std::function<void(const TViewerRenderCall&)> hook) {
    RenderCallHook() = std::move(hook);
}

void CPCPCompareViewer::SetInputClockForTest(std::function<DWORD()> clock) {
    InputClock() = std::move(clock);
}

void CPCPCompareViewer::UseStandInRenderersForTest() {
    m_standIns = true;
}

bool CPCPCompareViewer::HasRenderers() const {
    return m_standIns || (m_render1 && m_render2);
}

// The hook is told first and whether or not a renderer exists; fn runs only with a real one. fn is
// called before this returns, so it may capture locals by reference, but a callback it hands to
// the renderer runs later and must capture by value.
void CPCPCompareViewer::Call(int renderer, TViewerRenderCall call, const RenderFn& fn) {
    call.renderer = renderer;
    if (RenderCallHook()) {
        RenderCallHook()(call);
    }
    const std::shared_ptr<CPCPCadRender>& render = renderer == 1 ? m_render1 : m_render2;
    if (render) {
        fn(*render);
    }
}

// The returned function can be copied into callbacks that outlive the viewer. The weak pointer is
// locked only when the task runs, not when it is posted, so a viewer destroyed in between is
// noticed.
std::function<void(std::function<void(CPCPCompareViewer&)>)> CPCPCompareViewer::OnUi() {
    std::weak_ptr<CPCPCompareViewer*> weak = m_alive;
    return [weak](std::function<void(CPCPCompareViewer&)> work) {
        PostUITask([weak, work = std::move(work)] {
            if (auto alive = weak.lock()) {
                work(**alive);
            }
        });
    };
}

void CPCPCompareViewer::StartCompare(COLORREF cad1Color, COLORREF cad2Color, COLORREF sameColor, int show1,
                                     int show2) {
    showCad1 = show1;
    showCad2 = show2;
    auto onUi = OnUi();
    // Made before the renderers because their result callbacks deliver to it.
    m_comparer = std::make_shared<CPCPVodUvoComparer>([onUi](std::shared_ptr<CQZImageData> picture) {
        onUi([picture](CPCPCompareViewer& self) { self.OnCompareImage(picture); });
    });
    // A failed start is only logged: the drawings are still loaded, and a load error can still be
    // reported.
    try {
        m_comparer->Start(sameColor);
    } catch (const std::system_error& error) {
        LogDebugLine(L"Compare: the comparer could not start: %s", Utf8ToWide(error.what()).c_str());
    }
    if (!m_param) {
        return;
    }
    const RECT r = GetRect();
    // At least 1 x 1, since the panel may not have been laid out yet and would give an empty
    // rectangle.
    const int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
    // Shared by the two load callbacks of this start. A new start makes a new counter, so late
    // answers from an earlier one cannot add to it.
    auto counter = std::make_shared<unsigned>(0);
    std::weak_ptr<CPCPVodUvoComparer> comparer = m_comparer;
    for (int i = 1; i <= 2; ++i) {
        const std::wstring& src = i == 1 ? m_param->srcCadFile1 : m_param->srcCadFile2;
        const std::wstring& real = i == 1 ? m_param->realCadFile1 : m_param->realCadFile2;
        CPCPCadRender::CameraCallback camera = [onUi, i](std::uint64_t number,
                                                         std::shared_ptr<TPCPViewCameraParam> view, int superseded) {
            onUi([i, number, view, superseded](CPCPCompareViewer& self) {
                i == 1 ? self.OnCamera1Changed(number, view, superseded)
                       : self.OnCamera2Changed(number, view, superseded);
            });
        };
        // The comparer may be gone while a renderer still finishes its last picture.
        const bool tap = !PictureDirForTest().empty();
        // The picture goes to the comparer directly, not through the UI queue; only the test tap
        // is posted. The tap is decided once here, so changing the environment variable later does
        // not switch it on for these renderers.
        CPCPCadRender::ResultCallback result = [comparer, i, onUi, tap](std::shared_ptr<TPCPCadRenderResult> picture) {
            if (tap && picture) {
                onUi([i, picture](CPCPCompareViewer& self) { self.OnRendererPictureForTest(i, picture); });
            }
            if (auto target = comparer.lock()) {
                i == 1 ? target->OnRenderResult1(picture) : target->OnRenderResult2(picture);
            }
        };
        // The real file is opened, but the search folder is that of the source file, because the
        // real one may be a copy in the temp folder.
        auto render = std::make_shared<CPCPCadRender>(real, std::vector<std::wstring>{SearchFolderOf(src)},
                                                      camera, result, width, height,
                                                      i == 1 ? cad1Color : cad2Color);
        (i == 1 ? m_render1 : m_render2) = render;
    }
    // A second loop, so that both renderers are in place before either starts loading.
    for (int i = 1; i <= 2; ++i) {
        (i == 1 ? m_render1 : m_render2)
            ->Load(
                [onUi, i, counter](int loaded) {
                    onUi([i, counter, loaded](CPCPCompareViewer& self) { self.OnLoadResult(i, counter, loaded); });
                },
                static_cast<int>(GetSystemDpi()));
    }
}

// Runs once for each load answer. With two successes the counter goes 1, then 2, and only the
// second answer starts the first picture. It is asked of renderer 1 alone; renderer 2 follows when
// the camera of that request arrives in OnCamera1Changed. A result of 0 shows the message, names
// the source file rather than its copy, and never starts a picture.
void CPCPCompareViewer::OnLoadResult(int index, std::shared_ptr<unsigned> counter, int result) {
    if (result == 1) {
        ++*counter;
    } else if (result == 0) {
        const std::wstring path = m_param ? (index == 1 ? m_param->srcCadFile1 : m_param->srcCadFile2) : L"";
        std::wstring text = L"加载[" + path + L"]失败！";
        HWND owner = GetHwnd();
        // The message box is owned by the top-level window when there is one, otherwise by the
        // viewer's own window.
        HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
        ShowNormalMsgBox(top ? top : owner, L"加载错误", text.c_str(), 1);
        return;
    }
    if (*counter > 1) {
        if (m_progress) {
            m_progress(kCompareComparing);
        }
        const std::uint64_t number = NextNumber();
        Call(1, Op("RenderCurrentView", number, Flags(1)),
             [&](CPCPCadRender& r) { r.RenderCurrentView(number, Flags(1)); });
    }
}

// Renderer 2 is asked under the number it was given here, not a new one, so both pictures belong
// to one request. A superseded request still passes its camera on, but with kNoResult, so that
// renderer 2 keeps up with the view without delivering a picture nobody waits for. Superseded
// without a camera, nothing is sent.
void CPCPCompareViewer::OnCamera1Changed(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera,
                                         int superseded) {
    if (!superseded && camera) {
        // The first view is kept for good and the last one replaced each time; both are only read
        // for the log lines of the picture tap.
        if (!m_firstCamera) {
            m_firstCamera = camera;
        }
        m_lastCamera = camera;
    }
    if (!superseded) {
        const std::uint64_t flags = Flags(2);
        Call(2, Op("Render", number, flags, camera != nullptr), [&](CPCPCadRender& r) { r.Render(number, camera, flags); });
    } else if (camera) {
        Call(2, Op("Render", number, CPCPCadRender::kNoResult, true),
             [&](CPCPCadRender& r) { r.Render(number, camera, CPCPCadRender::kNoResult); });
    }
}

void CPCPCompareViewer::OnCamera2Changed(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera,
                                         int superseded) {
    // During a correction drawing 2 moves against drawing 1: renderer 1 keeps its own view.
    if (m_correction) {
        // A superseded request has only its camera to pass on, and that is withheld here, so
        // nothing is left to send. One that is not superseded still asks renderer 1 for a picture,
        // with a null camera.
        if (superseded) {
            return;
        }
        camera = nullptr;
    }
    if (!superseded) {
        const std::uint64_t flags = Flags(1);
        Call(1, Op("Render", number, flags, camera != nullptr), [&](CPCPCadRender& r) { r.Render(number, camera, flags); });
    } else if (camera) {
        Call(1, Op("Render", number, CPCPCadRender::kNoResult, true),
             [&](CPCPCadRender& r) { r.Render(number, camera, CPCPCadRender::kNoResult); });
    }
}

void CPCPCompareViewer::OnCompareImage(std::shared_ptr<CQZImageData> picture) {
    if (m_progress) {
        // Moved out and cleared before the call, so the finish is reported once, however many
        // pictures follow, and the callback may set a new one without it being wiped afterwards.
        ProgressCallback progress = std::move(m_progress);
        m_progress = nullptr;
        progress(kCompareFinished);
    }
    if (picture && !PictureDirForTest().empty()) {
        if (!WriteImageDataPng(*picture, PictureDirForTest() + "/compare-combined.png")) {
            LogDebugLine(L"Compare: cannot write the combined picture");
        }
        const TPCPViewCameraParam view = m_lastCamera ? *m_lastCamera : TPCPViewCameraParam();
        LogDebugLine(L"Compare: combined picture %d x %d shown, view at (%.6f, %.6f), %.6f x %.6f", picture->Width(),
                     picture->Height(), view.target[0], view.target[1], view.fieldWidth, view.fieldHeight);
    }
    if (picture) {
        auto bitmap = std::make_shared<CQZGpBitmap>(picture);
        // The background is switched before m_picture lets go of the previous bitmap, so that
        // bitmap lives until it is no longer shown. The empty case below keeps the same order.
        SetBackground(bitmap->GetElement());
        m_picture = bitmap;
    } else {
        SetBackground(nullptr);
        m_picture.reset();
    }
    Invalidate();
}

// Both renderers get the same number, which marks their pictures as one pair. A null camera is
// handed on as null: no new view is asked for.
void CPCPCompareViewer::RenderWith(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera,
                                   std::uint64_t flags1, std::uint64_t flags2) {
    const bool withCamera = camera != nullptr;
    Call(1, Op("Render", number, flags1, withCamera), [&](CPCPCadRender& r) { r.Render(number, camera, flags1); });
    Call(2, Op("Render", number, flags2, withCamera), [&](CPCPCadRender& r) { r.Render(number, camera, flags2); });
}

void CPCPCompareViewer::RenderBoth() {
    RenderWith(NextNumber(), nullptr, Flags(1), Flags(2));
}

void CPCPCompareViewer::SetCad1Color(COLORREF color) {
    if (!HasRenderers()) {
        return;
    }
    // The colour is set before the render request, or the new picture would still be asked for in
    // the old colour. Both drawings are rendered again, not just the one that changed.
    Call(1, Op("SetDrawColor", color), [&](CPCPCadRender& r) { r.SetDrawColor(color); });
    RenderBoth();
}

void CPCPCompareViewer::SetCad2Color(COLORREF color) {
    if (!HasRenderers()) {
        return;
    }
    Call(2, Op("SetDrawColor", color), [&](CPCPCadRender& r) { r.SetDrawColor(color); });
    RenderBoth();
}

void CPCPCompareViewer::SetSameColor(COLORREF color) {
    // The comparer takes the colour even when no renderers exist; only the new pictures depend on
    // them.
    if (m_comparer) {
        m_comparer->SetSameColor(color);
    }
    if (HasRenderers()) {
        RenderBoth();
    }
}

// Gives the cursor's place now, relative to the viewer, not the one stored in a message. With the
// client area at (100, 50) on screen and the viewer at (20, 30) in it, the origin is (120, 80),
// and a cursor at (500, 300) gives (380, 220). A replayed move therefore uses the newest position.
POINT CPCPCompareViewer::CursorPoint() {
    POINT p{};
    ::GetCursorPos(&p);
    POINT origin{0, 0};
    const RECT host = GetHostRect();
    origin = POINT{host.left, host.top};
    if (HWND hwnd = GetHwnd()) {
        ::ClientToScreen(hwnd, &origin);
    }
    return POINT{p.x - origin.x, p.y - origin.y};
}

// Also records the cursor in m_cursor, which pans and corrections save before changing it. Code
// that wants the old cursor back must read m_cursor before calling this.
void CPCPCompareViewer::SetViewerCursor(HCURSOR cursor) {
    m_cursor = cursor;
    SetCursorHandle(cursor);
    SetCursorType(9);
    // Shown at once while the mouse is over the viewer, not only at the next move.
    POINT p = CursorPoint();
    const RECT host = GetHostRect();
    if (p.x >= 0 && p.y >= 0 && p.x < host.right - host.left && p.y < host.bottom - host.top) {
        ::SetCursor(cursor);
    }
}

void CPCPCompareViewer::KillMoveTimer() {
    // Zero means no timer is pending, so this may be called at any time.
    if (m_moveTimer) {
        KillUITimer(m_moveTimer);
        m_moveTimer = 0;
    }
}

LRESULT CPCPCompareViewer::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    switch (msg) {
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && m_correction) {
                CancelCorrectBasePoint();
                if (m_middlePan) {
                    const POINT p = CursorPoint();
                    // The pan goes on after the correction is cancelled, so it is anchored anew at
                    // the cursor.
                    Call(1, At("RestartPan", p), [&](CPCPCadRender& r) { r.RestartPan(p); });
                }
                if (handled) {
                    *handled = TRUE;
                }
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(msg, wParam, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            // A button press or release discards a put-off move, which would otherwise be replayed
            // after it in the new state.
            KillMoveTimer();
            OnLButtonDown();
            return 0;
        case WM_LBUTTONUP:
            KillMoveTimer();
            if (m_leftPan) {
                m_leftPan.reset();
                Call(1, Op("EndPan"), [](CPCPCadRender& r) { r.EndPan(); });
            }
            return 0;
        case WM_MBUTTONDOWN:
            KillMoveTimer();
            if (!m_middlePan) {
                if (m_leftPan) {
                    // Joins the pan the left button has begun, so no second BeginPan is sent.
                    m_middlePan = m_leftPan;
                } else {
                    m_middlePan = std::make_shared<TPanContext>();
                    m_middlePan->viewer = this;
                    m_middlePan->restoreCursor = 0;
                    m_middlePan->savedCursor = m_cursor;
                    const POINT p = CursorPoint();
                    Call(1, At("BeginPan", p), [&](CPCPCadRender& r) { r.BeginPan(p); });
                }
            }
            return 0;
        case WM_MBUTTONUP:
            KillMoveTimer();
            if (m_middlePan) {
                m_middlePan.reset();
                // While the left button is still down the pan goes on, and neither the last step
                // nor the end is sent.
                if (!m_leftPan) {
                    const POINT p = CursorPoint();
                    const std::uint64_t number = NextNumber();
                    // The release discarded any put-off move, so the final position is sent
                    // explicitly before the pan ends.
                    Call(1, At("PanTo", p, number, Flags(1)), [&](CPCPCadRender& r) { r.PanTo(p, number, Flags(1)); });
                    Call(1, Op("EndPan"), [](CPCPCadRender& r) { r.EndPan(); });
                }
            }
            return 0;
        case WM_MOUSEWHEEL:
            OnMouseWheel(wParam);
            if (handled) {
                *handled = TRUE;
            }
            return 0;
        default:
            break;
    }
    return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
}

void CPCPCompareViewer::OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The display sends a move at the cursor's place with every button and wheel event: it moves
    // nothing, and counted as input it would make the wheel step right after it be dropped.
    const POINT at = CursorPoint();
    // A replayed move passes even at an unchanged place.
    if (m_hasLastMove && at.x == m_lastMove.x && at.y == m_lastMove.y && !m_inDeferredMove) {
        return;
    }
    KillMoveTimer();
    const DWORD now = InputNow();
    if (now - m_lastInputTime < kMoveThrottleMs && !m_inDeferredMove) {
        // The last position of a burst is always handled: replayed once the throttle has passed.
        const DWORD wait = kDeferredMoveMs - std::min<DWORD>(kDeferredMoveMs, now - m_lastInputTime);
        std::weak_ptr<CPCPCompareViewer*> weak = m_alive;
        m_moveTimer = SetUITimer(std::max<DWORD>(1, wait), [weak, msg, wParam, lParam] {
            if (auto alive = weak.lock()) {
                CPCPCompareViewer& self = **alive;
                // The timer is ended before the replay, and the flag set around it lets the nested
                // call past both the same-place check and the throttle, so it cannot put itself
                // off again.
                self.KillMoveTimer();
                self.m_inDeferredMove = 1;
                self.OnMouseMove(msg, wParam, lParam);
                self.m_inDeferredMove = 0;
            }
        });
        return;
    }
    m_lastInputTime = now;
    const POINT p = CursorPoint();
    m_lastMove = p;
    m_hasLastMove = true;
    if (m_middlePan) {
        const std::uint64_t number = NextNumber();
        Call(1, At("PanTo", p, number, Flags(1)), [&](CPCPCadRender& r) { r.PanTo(p, number, Flags(1)); });
    }
    if (m_correction) {
        std::shared_ptr<TCorrectBasePtContext> context = m_correction;
        // Before the camera has arrived there is nothing to pick against, and after the second
        // click the point is settled, so moves are ignored in both states.
        if (!context->camera || context->secondPick) {
            return;
        }
        if (!context->firstPick) {
            Call(2, At("UpdateSnap", p), [&](CPCPCadRender& r) { r.UpdateSnap(p); });
            // Only drawing 2 has a new snap to show, so renderer 1 gets the same number with
            // kNoImage.
            RenderWith(NextNumber(), nullptr, CPCPCadRender::kNoImage, Flags(2));
        } else {
            auto onUi = OnUi();
            // Held weakly: if the correction ends before the renderer answers, the point is
            // dropped. While it lasts, each answer lets drawing 2 follow the cursor over drawing
            // 1.
            std::weak_ptr<TCorrectBasePtContext> weak = context;
            Call(1, At("PickPoint", p), [&](CPCPCadRender& r) {
                r.PickPoint(p, [onUi, weak](double x, double y, double z) {
                    onUi([weak, x, y, z](CPCPCompareViewer& self) {
                        if (auto c = weak.lock()) {
                            self.OnCorrectPoint(c, x, y, z);
                        }
                    });
                });
            });
        }
    } else if (m_leftPan && m_leftPan != m_middlePan) {
        // Reached only when the left button pans alone; a pan shared with the middle button has
        // already been moved above and would otherwise be sent twice.
        const std::uint64_t number = NextNumber();
        Call(1, At("PanTo", p, number, Flags(1)), [&](CPCPCadRender& r) { r.PanTo(p, number, Flags(1)); });
    }
}

void CPCPCompareViewer::OnMouseWheel(WPARAM wParam) {
    KillMoveTimer();
    const DWORD now = InputNow();
    // A burst of wheel steps is thinned, but a move does not hold the wheel back: the display delivers
    // the last motion together with the wheel event, so the first step after any move would be lost.
    if (m_hasLastWheel && now - m_lastWheelTime <= kWheelDropMs) {
        return;
    }
    // Set for accepted steps only. A dropped step does not extend the pause, so a steady stream
    // still gets a step through every so often.
    m_lastWheelTime = now;
    m_hasLastWheel = true;
    // Makes a move that follows closely be put off, just as after another move.
    m_lastInputTime = now;
    // The high word is signed: 0xFF88 becomes -120, one step out. Without the cast it would read
    // as a large step in.
    const int delta = static_cast<short>(HIWORD(wParam));
    const POINT p = CursorPoint();
    // Whole notches only: 240 gives two zooms, 60 gives none. Each zoom is a request with its own
    // number.
    const int steps = (delta < 0 ? -delta : delta) / kWheelStep;
    const double factor = delta > 0 ? kZoomInFactor : kZoomOutFactor;
    for (int i = 0; i < steps; ++i) {
        const std::uint64_t number = NextNumber();
        TViewerRenderCall call = At("ZoomAt", p, number, Flags(1));
        call.factor = factor;
        Call(1, call, [&](CPCPCadRender& r) { r.ZoomAt(p, factor, number, Flags(1)); });
    }
    if (m_leftPan || m_middlePan) {
        // The zoom has changed the view under the cursor, so a running pan takes this point as its
        // new start.
        Call(1, At("RestartPan", p), [&](CPCPCadRender& r) { r.RestartPan(p); });
    }
}

void CPCPCompareViewer::OnLButtonDown() {
    const POINT p = CursorPoint();
    if (m_correction) {
        std::shared_ptr<TCorrectBasePtContext> context = m_correction;
        if (!context->camera || context->secondPick) {
            return;
        }
        if (!context->firstPick) {
            // The first click fixes the point on drawing 2. The snap is brought to the click
            // position first, because the last move may have been put off. Snapping then passes
            // from renderer 2 to renderer 1, where the second point is picked.
            context->firstPick = 1;
            Call(2, At("UpdateSnap", p), [&](CPCPCadRender& r) { r.UpdateSnap(p); });
            Call(2, At("SetCorrectBasePoint", p), [&](CPCPCadRender& r) { r.SetCorrectBasePoint(p); });
            Call(2, Op("EndSnap"), [](CPCPCadRender& r) { r.EndSnap(); });
            Call(1, Op("BeginSnap"), [](CPCPCadRender& r) { r.BeginSnap(); });
        } else {
            // Set before the point is asked for: it stops further moves, and OnCorrectPoint reads
            // it to tell that the correction is complete.
            context->secondPick = 1;
            auto onUi = OnUi();
            std::weak_ptr<TCorrectBasePtContext> weak = context;
            Call(1, At("PickPoint", p), [&](CPCPCadRender& r) {
                r.PickPoint(p, [onUi, weak](double x, double y, double z) {
                    onUi([weak, x, y, z](CPCPCompareViewer& self) {
                        if (auto c = weak.lock()) {
                            self.OnCorrectPoint(c, x, y, z);
                        }
                    });
                });
            });
            Call(1, Op("EndSnap"), [](CPCPCadRender& r) { r.EndSnap(); });
        }
        return;
    }
    if (m_leftPan) {
        return;
    }
    if (m_middlePan) {
        // Shares the middle button's context, whose restoreCursor is 0, so the cursor does not
        // change for this pan and no second BeginPan is sent.
        m_leftPan = m_middlePan;
        return;
    }
    m_leftPan = std::make_shared<TPanContext>();
    m_leftPan->viewer = this;
    m_leftPan->restoreCursor = 1;
    // Taken before SetViewerCursor below, which overwrites m_cursor.
    m_leftPan->savedCursor = m_cursor;
    SetViewerCursor(CCursorManager::GetInstance()->hold);
    Call(1, At("BeginPan", p), [&](CPCPCadRender& r) { r.BeginPan(p); });
}

void CPCPCompareViewer::ScheduleResize(int width, int height) {
    if (!HasRenderers()) {
        return;
    }
    // Each new size replaces the waiting one, so dragging a border leads to one Resize, 100 ms
    // after the last change.
    if (m_resizeTimer) {
        KillUITimer(m_resizeTimer);
    }
    std::weak_ptr<CPCPCompareViewer*> weak = m_alive;
    m_resizeTimer = SetUITimer(kResizeSettleMs, [weak, width, height] {
        auto alive = weak.lock();
        if (!alive) {
            return;
        }
        CPCPCompareViewer& self = **alive;
        KillUITimer(self.m_resizeTimer);
        self.m_resizeTimer = 0;
        // Checked again because the comparison may have been stopped while the timer was waiting.
        if (!self.HasRenderers()) {
            return;
        }
        auto number = std::make_shared<std::uint64_t>(self.NextNumber());
        TViewerRenderCall call = Op("Resize", *number, self.Flags(1));
        call.point = POINT{width, height};
        self.Call(1, call, [&](CPCPCadRender& r) { r.Resize(width, height, number, self.Flags(1)); });
    });
}

// Decides whether StopCompare may delete a file, and says no in every doubtful case: an empty
// path, the source itself, another extension, or a folder other than the temp folder, subfolders
// included. For a source D:\x\a.dwg, C:\Temp\a.dwg passes with C:\Temp as the temp folder if it is
// a regular file.
bool CPCPCompareViewer::IsCompareTempCopy(const std::wstring& real, const std::wstring& src,
                                          const std::wstring& tempDir) {
    if (real.empty() || CompareNoCase(real, src) == 0) {
        return false;
    }
    if (CompareNoCase(GetFileExtension(real, true), L".dwg") != 0) {
        return false;
    }
    if (!IsSamePath(TrimSeparators(GetDirectoryFromPath(real, false)), TrimSeparators(tempDir))) {
        return false;
    }
    std::error_code error;
    // symlink_status looks at the entry itself, so a link is not taken for the file it points to.
    const std::filesystem::file_status status = std::filesystem::symlink_status(ToNativePath(real), error);
    return !error && std::filesystem::is_regular_file(status);
}

void CPCPCompareViewer::StopCompare() {
    // The renderers stop first because they feed the comparer, and the files are dealt with last
    // because the renderers were opened on them.
    if (m_render1) {
        m_render1->Stop();
        m_render1.reset();
    }
    if (m_render2) {
        m_render2->Stop();
        m_render2.reset();
    }
    if (m_comparer) {
        m_comparer->Stop();
        m_comparer.reset();
    }
    if (!m_param || m_copiesHandled) {
        return;
    }
    // The copies are dealt with once per viewer; a second stop neither deletes nor logs again.
    m_copiesHandled = true;
    const std::wstring temp = GetTempDirPath();
    for (int i = 1; i <= 2; ++i) {
        const std::wstring& real = i == 1 ? m_param->realCadFile1 : m_param->realCadFile2;
        const std::wstring& src = i == 1 ? m_param->srcCadFile1 : m_param->srcCadFile2;
        // The same path means the source was opened directly without a copy, so it must stay.
        if (CompareNoCase(real, src) == 0) {
            continue;
        }
        if (IsCompareTempCopy(real, src, temp)) {
            // A copy that cannot be removed is left behind without a message.
            std::error_code ignored;
            std::filesystem::remove(ToNativePath(real), ignored);
        } else {
            LogDebugLine(L"Compare: [%s] is not one of the viewer's temporary copies and is kept", real.c_str());
        }
    }
}

// ---- Base-point correction ----

void CPCPCompareViewer::StartCorrectBasePoint(std::function<void()> finished) {
    // With a correction already under way the new finished callback is dropped without being
    // called.
    if (!HasRenderers() || m_correction) {
        return;
    }
    if (m_leftPan || m_middlePan) {
        Call(1, Op("EndPan"), [](CPCPCadRender& r) { r.EndPan(); });
        // Letting go of the pans gives back the cursor they replaced, so the one saved below is
        // the normal cursor and not the pan's.
        m_leftPan.reset();
        m_middlePan.reset();
    }
    // Both drawings are switched on, since a point must be picked on each. They stay on after the
    // correction.
    if (!showCad1 || !showCad2) {
        showCad1 = 1;
        showCad2 = 1;
    }
    auto context = std::make_shared<TCorrectBasePtContext>();
    context->viewer = this;
    context->finished = std::move(finished);
    context->savedCursor = m_cursor;
    SetViewerCursor(CCursorManager::GetInstance()->cross);
    m_correction = context;
    auto onUi = OnUi();
    std::weak_ptr<TCorrectBasePtContext> weak = context;
    Call(2, Op("BeginCorrectBasePoint"), [&](CPCPCadRender& r) {
        r.BeginCorrectBasePoint([onUi, weak](std::shared_ptr<TPCPViewCameraParam> camera) {
            onUi([weak, camera](CPCPCompareViewer& self) {
                if (auto c = weak.lock()) {
                    self.OnCorrectCamera(c, camera);
                }
            });
        });
    });
}

void CPCPCompareViewer::OnCorrectCamera(const std::shared_ptr<TCorrectBasePtContext>& context,
                                        std::shared_ptr<TPCPViewCameraParam> camera) {
    // The answer may belong to a correction that has since ended or been replaced; the comparison
    // with the current one filters it out.
    if (context != m_correction) {
        return;
    }
    // From here on moves and clicks count. Both renderers are given this camera under one number,
    // and snapping starts on drawing 2, where the first point is picked.
    context->camera = camera;
    const std::uint64_t number = NextNumber();
    Call(1, Op("Render", number, CPCPCadRender::kNoImage, true),
         [&](CPCPCadRender& r) { r.Render(number, camera, CPCPCadRender::kNoImage); });
    Call(2, Op("Render", number, 0, true), [&](CPCPCadRender& r) { r.Render(number, camera, 0); });
    Call(2, Op("BeginSnap"), [](CPCPCadRender& r) { r.BeginSnap(); });
}

void CPCPCompareViewer::OnCorrectCameraForTest(std::shared_ptr<TPCPViewCameraParam> camera) {
    if (m_correction) {
        OnCorrectCamera(m_correction, std::move(camera));
    }
}

void CPCPCompareViewer::OnCorrectPointForTest(double x, double y, double z) {
    if (m_correction) {
        OnCorrectPoint(m_correction, x, y, z);
    }
}

void CPCPCompareViewer::OnCorrectPoint(const std::shared_ptr<TCorrectBasePtContext>& context, double x, double y,
                                       double z) {
    if (context != m_correction) {
        return;
    }
    // Before the second click each point only previews the shift of drawing 2. With the flag set,
    // this move is the final one: correction mode ends and the context is let go, which restores
    // the cursor and calls finished.
    const bool last = context->secondPick != 0;
    const std::uint64_t number = NextNumber();
    TViewerRenderCall call = Op("MoveCorrectBasePoint", number, Flags(2));
    call.factor = x;
    Call(2, call, [&](CPCPCadRender& r) { r.MoveCorrectBasePoint(x, y, z, number, Flags(2)); });
    if (last) {
        Call(2, Op("EndCorrectBasePoint"), [](CPCPCadRender& r) { r.EndCorrectBasePoint(); });
        m_correction.reset();
    }
}

void CPCPCompareViewer::CancelCorrectBasePoint() {
    std::shared_ptr<TCorrectBasePtContext> context = m_correction;
    if (!context) {
        return;
    }
    // What is undone depends on how far the user got. After the first click renderer 1 is
    // snapping, after the second its snap has already ended; in both cases renderer 2 takes its
    // shift back under a new number. With only the camera there, drawing 2 has not moved, so its
    // snap and correction mode end and both are drawn again.
    if (context->secondPick || context->firstPick) {
        if (!context->secondPick) {
            Call(1, Op("EndSnap"), [](CPCPCadRender& r) { r.EndSnap(); });
        }
        const std::uint64_t number = NextNumber();
        Call(2, Op("CancelCorrectBasePoint", number, Flags(2)),
             [&](CPCPCadRender& r) { r.CancelCorrectBasePoint(number, Flags(2)); });
    } else if (context->camera) {
        Call(2, Op("EndSnap"), [](CPCPCadRender& r) { r.EndSnap(); });
        Call(2, Op("EndCorrectBasePoint"), [](CPCPCadRender& r) { r.EndCorrectBasePoint(); });
        RenderBoth();
    }
    // The local reference goes first, so that the reset of m_correction is what runs the
    // destructor. m_correction is then already empty when finished is called, and a new correction
    // may be started from it.
    context.reset();
    m_correction.reset();
}

void CPCPCompareViewer::RestoreBasePoint() {
    if (!HasRenderers()) {
        return;
    }
    // While a correction runs, this only cancels it; a shift from an earlier correction needs a
    // second call to be undone.
    if (m_correction) {
        CancelCorrectBasePoint();
        return;
    }
    auto onUi = OnUi();
    Call(2, Op("RestoreBasePoint"), [&](CPCPCadRender& r) {
        r.RestoreBasePoint([onUi](std::shared_ptr<TPCPViewCameraParam> camera) {
            onUi([camera](CPCPCompareViewer& self) { self.OnBasePointRestored(camera); });
        });
    });
}

void CPCPCompareViewer::OnBasePointRestored(std::shared_ptr<TPCPViewCameraParam> camera) {
    // A null camera means there is no view to apply, and the picture stays as it is.
    if (camera) {
        RenderWith(NextNumber(), camera, Flags(1), Flags(2));
    }
}

// An empty result turns off all picture files and their log lines.
std::string CPCPCompareViewer::PictureDirForTest() {
    const char* folder = std::getenv(kComparePictureDirVariable);
    return folder ? std::string(folder) : std::string();
}

// Needs a non-null result and an index of 1 or 2. Only the first picture of each drawing that
// carries an image is written in a viewer's life.
void CPCPCompareViewer::OnRendererPictureForTest(int index, const std::shared_ptr<TPCPCadRenderResult>& result) {
    if (!result->image || m_pictureWritten[index - 1]) {
        return;
    }
    // Set before writing, so a failed write is logged once and not tried again with the next
    // picture.
    m_pictureWritten[index - 1] = true;
    const TPCPViewCameraParam view = m_firstCamera ? *m_firstCamera : TPCPViewCameraParam();
    LogDebugLine(L"Compare: picture %d of request %llu, %d x %d, view at (%.6f, %.6f), %.6f x %.6f", index,
                 static_cast<unsigned long long>(result->requestNumber), result->image->Width(),
                 result->image->Height(), view.target[0], view.target[1], view.fieldWidth, view.fieldHeight);
    const std::string path = PictureDirForTest() + "/compare-" + std::to_string(index) + ".png";
    if (!WriteImageDataPng(*result->image, path)) {
        LogDebugLine(L"Compare: cannot write %s", Utf8ToWide(path).c_str());
    }
}

void RegisterCompareViewerClass() {
    // The factory makes a new viewer on each call and hands it out as the CXElement pointer.
    RegisterElementClass("CPCPCompareViewer",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CPCPCompareViewer()); });
}
