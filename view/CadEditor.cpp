/*
 * Turns the input of one drawing view into tool work and camera changes. A mouse message first
 * flushes the collected wheel steps and drops a pending replayed move, then goes to the temporary
 * pan if one runs, otherwise to the active tool, and its handled flag tells the view whether to
 * redraw. Tools are made by class name from a table of ids or by a Start method of their own, and
 * share the overlay model, snap manager and layer cache through a draw parameter. Zooms, rotations
 * and flips end in one common step that stores the view, refreshes overlay and grid and tells the
 * listener. Init must run before tools can draw, and Detach lets go of the kit objects in
 * dependency order.
 */
#include "view/CadEditor.h"

#include <cmath>
#include <map>
#include <numbers>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbViewport.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/QZBackgroundGrip.h"
#include "platform/core/Time.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "view/tools/PanDragger.h"
#include "view/tools/ProportionLineDragger.h"
#include "view/tools/SelWindowRectDragger.h"
#include "view/tools/ViewRecord.h"
#include "view/tools/ZoomWindowDragger.h"

namespace {

// What the tool switch makes for an id: the class, whether the start may refuse (then no tool),
// whether the start takes the measure settings, and the layer argument.
struct TToolDef {
    // Looked up in the kit's class registry when the tool is made, so it has to match the
    // registered name exactly.
    const wchar_t* className;
    // When true, a start that returns false yields no tool and the caller falls back to the
    // default one. When false, the start's result is ignored and the tool stays installed.
    bool startDecides;
    TQZDraggerStartArgs::LayerArg layerArg;
};

using LA = TQZDraggerStartArgs::LayerArg;

// Holds just the tools that can be made from an id alone. Ids such as 101, 159 to 163, 165, 170
// and 1001 need extra arguments and have their own Start methods, so CreateDragger returns an
// empty pointer for them. Two ids may share a class, as 146 and 147 do; the tool then tells them
// apart by the toolId in its arguments.
const std::map<int, TToolDef>& ToolTable() {
    static const std::map<int, TToolDef> table = {
        {1, {L"CPanDragger", false, LA::kNoLayer}},
        {2, {L"CZoomWindowDragger", false, LA::kNoLayer}},
        {102, {L"CMeasureLengthDragger", false, LA::kNoLayer}},
        {103, {L"CMeasureRadiusDragger", false, LA::kNoLayer}},
        {104, {L"CMeasureArcLengthDragger", false, LA::kNoLayer}},
        {105, {L"CMeasureAngularDragger", false, LA::kNoLayer}},
        {106, {L"CMeasureCircleDragger", false, LA::kNoLayer}},
        {107, {L"CMeasureHatchDragger", false, LA::kNoLayer}},
        {108, {L"CMeasureCoordinateDragger", false, LA::kNoLayer}},
        {109, {L"CMeasureAreaDragger", false, LA::kNoLayer}},
        {110, {L"CMeasurePerimeterDragger", false, LA::kNoLayer}},
        {111, {L"CAutoMeasureDragger", false, LA::kNoLayer}},
        {112, {L"CDeleteMeasureDragger", false, LA::kNoLayer}},
        {113, {L"CMeasurePolylineDragger", false, LA::kNoLayer}},
        {114, {L"CDEntityAttrModify", true, LA::kEmptyLayerList}},
        {115, {L"CDEntityAttrModify", true, LA::kAllMeasureLayers}},
        {116, {L"CDTextModify", false, LA::kNoLayer}},
        {117, {L"CDSingleTextDraw", true, LA::kNoLayer}},
        {118, {L"CDSingleTextDraw", true, LA::kDimensionLayer}},
        {119, {L"CDMulLineTextDraw", true, LA::kNoLayer}},
        {121, {L"CDCloudLineDraw", false, LA::kNoLayer}},
        {122, {L"CDCloudLineDraw", false, LA::kDimensionLayer}},
        {123, {L"CDrawCstmLeaderDimDragger", false, LA::kNoLayer}},
        {124, {L"CDrawCstmMLeaderDimDragger", false, LA::kNoLayer}},
        {125, {L"CDrawCstmLTLeaderDimDragger", false, LA::kNoLayer}},
        {126, {L"CDFreeLineDraw", false, LA::kDimensionLayer}},
        {127, {L"CDFreeLineDraw", false, LA::kNoLayer}},
        {128, {L"CDDimensionRectDraw", false, LA::kNoLayer}},
        {129, {L"CDDimensionEllipseDraw", false, LA::kNoLayer}},
        {130, {L"CDEntityMove", false, LA::kEmptyLayerList}},
        {131, {L"CDEntityMove", false, LA::kAllMeasureLayers}},
        {132, {L"CDEntityDelete", false, LA::kNoLayer}},
        {133, {L"CDEntityCopy", false, LA::kNoLayer}},
        {134, {L"CDEntityCopyToCB", false, LA::kNoLayer}},
        {135, {L"CDEntityCut", false, LA::kNoLayer}},
        {136, {L"CDDatabaseSplit", false, LA::kNoLayer}},
        {137, {L"CDDatabaseInsert", true, LA::kNoLayer}},
        {138, {L"CDEntityPaste", true, LA::kNoLayer}},
        {139, {L"CDEntityScale", false, LA::kNoLayer}},
        {140, {L"CDEntityRotate", false, LA::kNoLayer}},
        {141, {L"CDEntityExplode", false, LA::kNoLayer}},
        {142, {L"CDEntityMirror", false, LA::kNoLayer}},
        {143, {L"CDEntityCutOff", false, LA::kNoLayer}},
        {144, {L"CDLineDraw", false, LA::kNoLayer}},
        {145, {L"CDPerpLineDraw", false, LA::kNoLayer}},
        {146, {L"CDArrowheadLineDraw", false, LA::kNoLayer}},
        {147, {L"CDArrowheadLineDraw", false, LA::kNoLayer}},
        {148, {L"CDPolylineDraw", false, LA::kNoLayer}},
        {149, {L"CDSplineDraw", false, LA::kNoLayer}},
        {150, {L"CDArc3PtDraw", false, LA::kNoLayer}},
        {151, {L"CDArcCBEDraw", false, LA::kNoLayer}},
        {152, {L"CDCircleRadiusDraw", false, LA::kNoLayer}},
        {153, {L"CDCircleDiameterDraw", false, LA::kNoLayer}},
        {154, {L"CDCircle2PtDraw", false, LA::kNoLayer}},
        {155, {L"CDCircle3PtDraw", false, LA::kNoLayer}},
        {156, {L"CDEllipseDraw", false, LA::kNoLayer}},
        {157, {L"CDRectDraw", false, LA::kNoLayer}},
        {158, {L"CDHatchClrDraw", false, LA::kNoLayer}},
        {164, {L"CRotateViewDragger", false, LA::kNoLayer}},
        {166, {L"CSetCurLayerDragger", true, LA::kNoLayer}},
        {167, {L"CHideSelLayerDragger", true, LA::kNoLayer}},
        {168, {L"CHideOtherLayerDragger", true, LA::kNoLayer}},
    };
    return table;
}

// A tool id missing here, such as 158, 160 or 163, is reported as 0, the same code as no tool at
// all. Codes are independent of ids: 109 gives 11, while 113 gives 10.
const std::map<int, int>& UiCodes() {
    // Mirror, break and view rotation report the codes of their tool buttons, so that the buttons
    // show the running tool.
    static const std::map<int, int> codes = {
        {1, 1},    {2, 2},    {102, 3},  {103, 4},  {104, 5},  {105, 6},  {106, 7},  {107, 8},
        {108, 9},  {109, 11}, {110, 12}, {111, 13}, {112, 14}, {113, 10}, {114, 52}, {115, 24},
        {116, 53}, {117, 44}, {118, 15}, {119, 45}, {121, 31}, {122, 19}, {123, 16}, {124, 17},
        {125, 18}, {126, 20}, {127, 30}, {128, 21}, {129, 22}, {130, 54}, {131, 23}, {132, 47},
        {133, 48}, {134, 49}, {135, 50}, {136, 59}, {137, 60}, {138, 51}, {139, 55}, {140, 56},
        {141, 57}, {142, 58}, {143, 61}, {144, 28}, {145, 29}, {146, 32}, {147, 33}, {148, 34},
        {149, 35}, {150, 36}, {151, 37}, {152, 38}, {153, 39}, {154, 40}, {155, 41}, {156, 42},
        {157, 43}, {159, 63}, {161, 64}, {162, 65}, {164, 62}, {166, 25}, {167, 26}, {168, 27},
    };
    return codes;
}

// The view's eye axes in the world, about the world origin: a sheet or stored extents given in the
// view's own directions are turned with the view, but not moved by wherever the view looks now.
OdGeMatrix3d EyeAxesToWorld(const OdGsView* view) {
    OdGeMatrix3d m = view->viewingMatrix().inverse();
    m(0, 3) = 0;
    m(1, 3) = 0;
    m(2, 3) = 0;
    return m;
}

// Packs a client point the way mouse messages carry it. The cast through short keeps negative
// coordinates, which occur when the cursor is left of or above the client area: x = -5 is stored
// as 0xFFFB, so a reader has to sign-extend each half.
LPARAM PointParam(POINT p) {
    return MAKELPARAM(WORD(short(p.x)), WORD(short(p.y)));
}

// A function-local static, created on first use, so it does not depend on the initialisation order
// of other globals. An empty function means that no override is set.
std::function<DWORD()>& ClockOverride() {
    static std::function<DWORD()> clock;
    return clock;
}

}  // namespace

// The tick count wraps to 0 after about 49.7 days. Callers therefore subtract two readings as
// DWORD and never compare them directly.
DWORD EditorClockMs() {
    return ClockOverride() ? ClockOverride()() : GetTickCount();
}

// The override is shared by all editors of the process; passing an empty function brings the
// system clock back.
void SetEditorClockForTest(std::function<DWORD()> clock) {
    ClockOverride() = std::move(clock);
}

int ToolUiCode(int toolId) {
    auto it = UiCodes().find(toolId);
    return it == UiCodes().end() ? 0 : it->second;
}

// Only stores what it is given and looks up the layer cache; grid, snap manager, overlay model and
// default tool are made later in Init. The view may be null, and later uses test for that.
CCadEditor::CCadEditor(std::function<void(int)> toolStateCallback, ICadViewWndBase* view,
                       OdDbDatabase* database, OdGsLayoutHelper* device,
                       std::shared_ptr<double> minimumZoomScale,
                       std::function<void(CadViewEventType)> viewChanged)
    : m_toolStateCallback(std::move(toolStateCallback)),
      m_view(view),
      m_database(database),
      m_device(device),
      m_minimumZoomScale(std::move(minimumZoomScale)),
      m_viewChanged(std::move(viewChanged)),
      m_wheelZoom(this, view) {
    if (m_view) {
        m_layerCache = m_view->GetLayerCacheMge();
    }
    // Fixed for the editor's lifetime. Without a device the cast gives null, so the editor counts
    // as not being on the Model layout.
    m_modelLayout = dynamic_cast<OdGsModelLayoutHelper*>(device) != nullptr;
}

CCadEditor::~CCadEditor() {
    // Queued steps go to the view while every member is still here (the wheel zoom outlives some).
    m_wheelZoom.Flush();
    // Detach releases the overlay model last, so after an explicit Detach this test keeps the
    // tear-down from running a second time.
    if (m_toolModel) {
        Detach();
    }
}

// Runs one step and turns a throw into a log line. Whatever the step changed before the throw
// stays changed, and since nothing is returned, callers read their result from variables the
// lambda captured by reference.
template <class Fn>
void CCadEditor::Guarded(const wchar_t* step, Fn&& fn) {
    try {
        fn();
    } catch (const OdError& e) {
        LogDebug(L"%ls error:%ls", step, e.description().c_str());
    } catch (...) {
        LogDebug(L"%ls Unknown exception is caught...", step);
    }
}

// The order matters: the overlay model comes first because tools receive it in their draw
// parameter, the grid precedes the snap manager that is pointed at it, and the default tool starts
// last, when all of these exist. A null status leaves grid and grid snap off.
void CCadEditor::Init(const std::shared_ptr<CDocStatus>& status) {
    OdGsDevice* gsDevice = m_device ? m_device->underlyingDevice() : nullptr;
    if (gsDevice) {
        // Tools draw above the drawing, on their own, never forcing the drawing to regenerate.
        m_toolModel = gsDevice->createModel();
        m_toolModel->setRenderType(OdGsModel::kUserFg1);
    }
    // Without a grid or a snap manager the view still works; their makers' errors are logged.
    Guarded(L"Create background grid", [&] {
        m_grid = odrxCreateObjectAs<CQZBackgroundGrip>(L"CQZBackgroundGrip");
        // Bounds for the size of a grid cell on screen, scaled with the display resolution;
        // without a view the plain 20 and 60 are used.
        const double minCell = m_view ? m_view->ScaleDpiF(20) : 20;
        const double maxCell = m_view ? m_view->ScaleDpiF(60) : 60;
        m_grid->Init(m_database.get(), gsDevice, minCell, maxCell);
        if (status && status->gridShown) {
            m_grid->Attach(GetHelperView());
        }
        if (status && status->gridSnap) {
            m_grid->m_gridSnap = 1;
        }
    });
    Guarded(L"Create snap manager", [&] {
        m_snapManager = odrxCreateObjectAs<IQZSnapManager>(kSnapManagerClassName);
        m_snapManager->SetDevice(m_device.get());
        m_snapManager->SetViewWnd(m_view);
        // Null when the grid step above failed; snapping is then set up without a grid.
        m_snapManager->SetBackgroundGrid(m_grid.get());
        m_snapManager->SetModelLayout(m_modelLayout);
        int size = 6;
        const double dpi = m_view ? m_view->GetSystemDpi() : 96.0;
        // At 96 dpi the marker keeps its half size of 6. Other resolutions scale and truncate: 144
        // dpi gives 9, 120 dpi gives 7 (from 7.5).
        if (std::fabs(dpi - 96.0) > 1e-10) {
            size = int(6 * dpi / 96.0);
        }
        m_snapManager->SetMarkerHalfSize(size);
    });
    if (OdGsView* view = GetActiveView()) {
        // Remembered for RestoreInitialView, so it has to be read before anything rolls the view.
        m_initialUp = view->upVector();
    }
    Guarded(L"Create default tool", [&] { Install(CreateDragger(m_defaultToolId)); });
    // Also runs when the default tool could not be made; the callback then gets 0.
    NotifyToolState();
}

// The timer goes first because its callback holds this editor. Wheel steps are flushed while the
// overlay model and grid are still here for the view change they cause. The tools go before the
// snap manager they were given, and the snap manager before the grid it was pointed at.
void CCadEditor::Detach() {
    KillDeferredMoveTimer();
    m_wheelZoom.Flush();
    m_temporary.release();
    m_active.release();
    if (m_snapManager) {
        // The kit view holds the active manager and its marker: let go of them before the editor does.
        m_snapManager->DeactivateSnapContext();
        m_snapManager.release();
    }
    if (m_grid) {
        m_grid->Detach();
        m_grid.release();
    }
    m_toolModel.release();
}

void CCadEditor::InvalidateModel() {
    // Null before Init, after Detach, or when there is no underlying device; there is then no
    // overlay to refresh.
    if (!m_toolModel) {
        return;
    }
    // The model tells every view that shows its drawables (the helper view and, when it differs, the
    // active view); being an overlay, it is redrawn on its own over the retained picture.
    m_toolModel->invalidate(OdGsModel::kInvalidateAll);
}

// The pointer is not owned and may change when a viewport is chosen, so it is fetched anew for
// each use instead of being stored.
OdGsView* CCadEditor::GetActiveView() {
    return m_device ? GetActiveGsView(m_device.get()) : nullptr;
}

// Picks the view that overlay drawings are attached to. On a paper layout this is the last view of
// the device, provided there are several and the last is not the overall view; otherwise it is the
// overall view. With three views and the overall one at index 0, index 2 is returned. On other
// layouts it is the active view.
OdGsView* CCadEditor::GetHelperView() {
    if (!m_device) {
        return nullptr;
    }
    if (auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_device.get())) {
        OdGsView* overall = paper->overallView();
        const int n = paper->numViews();
        if (n > 1 && paper->viewAt(n - 1) != overall) {
            return paper->viewAt(n - 1);
        }
        return overall;
    }
    return m_device->activeView();
}

void CCadEditor::Redraw() {
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

// The assignment drops the reference to the former tool without calling its Cancel. An empty
// pointer leaves the editor without a tool, so callers check m_active or notify afterwards.
void CCadEditor::Install(CQZDraggerBasePtr dragger) {
    m_active = dragger;
}

void CCadEditor::KillDeferredMoveTimer() {
    if (m_deferredMoveTimer) {
        const UINT_PTR id = m_deferredMoveTimer;
        // The id is cleared before the kill, so a nested call finds no timer and does not kill the
        // same id twice.
        m_deferredMoveTimer = 0;
        KillUITimer(id);
    }
}

// Moves the snap to the cursor's present position, asked from the snap manager and not taken from
// the message. A non-zero result counts as a need to redraw; with no active snapping it is 0.
int CCadEditor::SnapAtCursor() {
    if (!m_snapManager || !m_snapManager->IsActive()) {
        return 0;
    }
    const OdGePoint3d world = m_snapManager->GetCursorWorldPoint(OdGsViewPtr(GetActiveView()));
    return m_snapManager->UpdateSnap(world);
}

// Sets one timer that delivers the move about 50 ms after the last fully handled one: with 15 ms
// elapsed it waits 35 ms more. An earlier pending move is replaced, so just the newest position is
// replayed. The lambda holds this editor, which is why the timer must be killed before the editor
// goes.
void CCadEditor::ScheduleReplay(UINT msg, WPARAM wParam, LPARAM lParam, DWORD elapsed) {
    KillDeferredMoveTimer();
    const UINT delay = elapsed < 50 ? UINT(50 - elapsed) : 0;
    m_deferredMoveTimer =
        SetUITimer(delay, [this, msg, wParam, lParam] { OnDeferredMouseMove(msg, wParam, lParam); });
}

// Limits full move handling, snap included, to once per 40 ms. An earlier move does not update
// m_lastMoveTime, so in a steady stream of moves the full handling still comes round instead of
// being pushed back for ever.
void CCadEditor::OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    const DWORD now = EditorClockMs();
    // Unsigned subtraction stays right across the wrap of the clock: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    const DWORD elapsed = now - m_lastMoveTime;
    // The replay flag lets a postponed move through even if its timer fires early; otherwise it
    // would be postponed again.
    if (elapsed >= 40 || m_replaying) {
        m_lastMoveTime = now;
        const int snapRedraw = SnapAtCursor();
        int toolHandled = 0;
        if (m_temporary) {
            m_temporary->OnMouseMove(msg, wParam, lParam, toolHandled);
        } else if (m_active) {
            m_active->OnMouseMove(msg, wParam, lParam, toolHandled);
        }
        h = (toolHandled || snapRedraw) ? 1 : 0;
        return;
    }
    // Too soon for full handling. An idle tool simply misses this move, while a busy one gets it
    // later through the timer, so that its drawing ends at the place where the cursor stopped.
    h = 0;
    if (m_temporary) {
        if (m_temporary->IsBusy()) {
            ScheduleReplay(msg, wParam, lParam, elapsed);
        }
    } else if (m_active) {
        // Such a tool gets the move at once, but without a snap update. The scheduled replay
        // delivers the position again with snapping.
        if (m_active->WantsEveryMouseMove()) {
            int toolHandled = 0;
            m_active->OnMouseMove(msg, wParam, lParam, toolHandled);
            h = toolHandled;
            ScheduleReplay(msg, wParam, lParam, elapsed);
        } else if (m_active->IsBusy()) {
            ScheduleReplay(msg, wParam, lParam, elapsed);
        }
    }
}

// Runs from the timer, not from a message of the view. No caller reads the handled flag here, so
// the redraw is asked for directly.
void CCadEditor::OnDeferredMouseMove(UINT msg, WPARAM wParam, LPARAM lParam) {
    KillDeferredMoveTimer();
    m_replaying = 1;
    int handled = 0;
    OnMouseMove(msg, wParam, lParam, &handled);
    m_replaying = 0;
    if (handled) {
        Redraw();
    }
}

// A press in another tiled viewport first makes that viewport active and is then still passed to
// the tool, so one click both switches and acts. A busy tool blocks the switch, since its
// unfinished work belongs to the current viewport.
void CCadEditor::OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    bool switched = false;
    if (m_modelLayout && m_device && m_device->numViews() > 1 && (!m_active || !m_active->IsBusy()) &&
        m_view) {
        const POINT cursor = m_view->GetCursorClientPos();
        OdGsView* active = GetActiveView();
        auto contains = [&](OdGsView* v) {
            // The corners of the screen rectangle may come in either order, hence the min and max.
            // Right and bottom edges are excluded so that a shared border belongs to one viewport:
            // with 0 to 400 and 400 to 800, x = 400 falls in the second.
            const OdGsDCRect r = v->screenRect();
            const long x0 = std::min(r.m_min.x, r.m_max.x), x1 = std::max(r.m_min.x, r.m_max.x);
            const long y0 = std::min(r.m_min.y, r.m_max.y), y1 = std::max(r.m_min.y, r.m_max.y);
            return cursor.x >= x0 && cursor.x < x1 && cursor.y >= y0 && cursor.y < y1;
        };
        if (!active || !contains(active)) {
            for (int i = 0; i < m_device->numViews(); ++i) {
                OdGsView* v = m_device->viewAt(i);
                if (v != active && contains(v)) {
                    // This reorders the device's views, so index i no longer matches afterwards
                    // and the loop has to end here.
                    SetActiveViewport(v);
                    m_view->OnLayoutChanged();
                    switched = true;
                    break;
                }
            }
        }
    }
    int snapRedraw = 0;
    // After a switch the snap update is skipped for this press; the next handled move brings it
    // back.
    if (!switched) {
        snapRedraw = SnapAtCursor();
    }
    int toolHandled = 0;
    if (m_temporary) {
        m_temporary->OnLButtonDown(msg, wParam, lParam, toolHandled);
    } else if (m_active) {
        m_active->OnLButtonDown(msg, wParam, lParam, toolHandled);
        // A tool that ended itself with this press is replaced by the default tool at once, and
        // the press counts as handled whatever the tool reported.
        if (m_active->IsFinished()) {
            CancelTool(handled);
            h = 1;
            return;
        }
    }
    h = (toolHandled || switched || snapRedraw) ? 1 : 0;
}

// Shared path of release and double click. The temporary pan, while it runs, receives the message
// in place of the active tool, not in addition to it.
void CCadEditor::ReleaseOrDoubleClick(bool doubleClick, UINT msg, WPARAM wParam, LPARAM lParam,
                                      int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    const int snapRedraw = SnapAtCursor();
    int toolHandled = 0;
    if (CQZDraggerBase* target = m_temporary ? m_temporary.get() : m_active.get()) {
        if (doubleClick) {
            target->OnLButtonDblClk(msg, wParam, lParam, toolHandled);
        } else {
            target->OnLButtonUp(msg, wParam, lParam, toolHandled);
        }
    }
    h = (toolHandled || snapRedraw) ? 1 : 0;
}

void CCadEditor::OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    ReleaseOrDoubleClick(false, msg, wParam, lParam, handled);
}

void CCadEditor::OnLButtonDblClk(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    ReleaseOrDoubleClick(true, msg, wParam, lParam, handled);
}

void CCadEditor::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    if (m_active) {
        m_active->OnRButtonDown(msg, wParam, lParam, h);
    }
    // With a tool other than the default running, this goes back to the default tool and sets h to
    // 1. With the default tool running, its own Cancel decides h, and an h that stays 0 lets the
    // context menu come.
    if (!h) {
        CancelTool(&h);
    }
    // Still unhandled: the view shows its context menu.
    if (h) {
        Redraw();
    }
}

// Lays a pan over the running tool for as long as the button is held. The active tool stays in
// m_active with its state and takes over again after the release.
void CCadEditor::OnMButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    if (!m_temporary) {
        // When panning is already the chosen tool, the same object serves as the temporary one and
        // no second pan is started.
        if (m_active && m_active->GetToolId() == 1) {
            m_temporary = m_active;
        } else {
            // Made directly and not through CreateDragger, so panning with the middle button does
            // not need the measure settings hub.
            CPanDraggerPtr pan = odrxCreateObjectAs<CPanDragger>(L"CPanDragger");
            pan->Start(m_database, OdGsViewPtr(GetActiveView()), OdGsViewPtr(GetHelperView()), m_snapManager,
                       0, ViewChangedForTools());
            m_temporary = pan;
        }
    }
    m_temporary->OnMButtonDown(msg, wParam, lParam, h);
}

void CCadEditor::OnMButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    if (m_temporary) {
        m_temporary->OnMButtonUp(msg, wParam, lParam, h);
        // Drops the temporary reference alone; if it was the active pan tool itself, m_active
        // still holds it.
        m_temporary.release();
    }
    if (h) {
        Redraw();
    }
}

// Turns a wheel message into a zoom factor and hands it to the collector, which other input
// flushes before acting. Messages up to 30 ms after the last accepted one are dropped, and a
// dropped one does not extend that interval.
void CCadEditor::OnMouseWheel(WPARAM wParam) {
    KillDeferredMoveTimer();
    const DWORD now = EditorClockMs();
    if (DWORD(now - m_lastWheelTime) <= 30) {
        return;
    }
    m_lastWheelTime = now;
    const POINT cursor = m_view ? m_view->GetCursorClientPos() : POINT{};
    const int delta = short(HIWORD(wParam));
    if (delta == 0) {
        return;
    }
    // Whole notches of 120, but at least one: a delta of 40 counts as one notch, 240 as two. Two
    // notches forward give 1/0.7 squared, about 2.04, and two back give 0.49.
    int notches = std::abs(delta) / 120;
    if (notches <= 1) {
        notches = 1;
    }
    const double step = delta > 0 ? 1 / 0.7 : 0.7;
    double factor = 1.0;
    for (int i = 0; i < notches; ++i) {
        factor *= step;
    }
    m_wheelZoom.AddStep(cursor, factor);
}

// Cancels the temporary pan first but leaves it installed until the middle button is released. If
// the default tool is active it is cancelled in place and its own answer stays in h; any other
// tool is released and replaced by a new default tool, and h becomes 1.
void CCadEditor::CancelTool(int* handled) {
    int local = 0;
    int& h = handled ? *handled : local;
    if (m_temporary) {
        m_temporary->Cancel(h);
    }
    if (m_active && m_active->GetToolId() == m_defaultToolId) {
        m_active->Cancel(h);
        return;
    }
    m_active.release();
    Install(CreateDragger(m_defaultToolId));
    if (m_device) {
        m_device->invalidate();
    }
    NotifyToolState();
    h = 1;
}

// Starting the tool that already runs does nothing. Otherwise code 0 is reported first and the new
// code after the start, so the buttons pass through a state without a tool. Errors reach the
// caller, unlike in the other Start methods.
void CCadEditor::StartTool(int toolId) {
    m_wheelZoom.Flush();
    if (m_active && m_active->GetToolId() == toolId) {
        return;
    }
    m_active.release();
    NotifyToolState();
    try {
        Install(CreateDragger(toolId));
    } catch (...) {
        // The tool could not be made: the default tool comes back and its code is reported before the
        // error goes on to the caller.
        int handled = 0;
        Guarded(L"Restore default tool", [&] { CancelTool(&handled); });
        Redraw();
        throw;
    }
    if (m_active) {
        NotifyToolState();
    } else {
        // The start was refused, or the id has no table entry; the default tool comes back.
        m_wheelZoom.Flush();
        int handled = 0;
        CancelTool(&handled);
    }
    Redraw();
}

// The returned function holds this editor by plain pointer, so a tool that keeps it must not be
// called after the editor is gone. The listener is looked up at each call and may be empty.
CadViewChangedFn CCadEditor::ViewChangedForTools() {
    return [this](int kind) {
        if (m_viewChanged) {
            m_viewChanged(CadViewEventType(kind));
        }
    };
}

// Takes the views as they are at this moment. A tool made before a viewport change therefore still
// has the old views and must be rebound or made anew, as SetActiveViewport does.
std::shared_ptr<TQZDraggerDrawParam> CCadEditor::MakeDrawParam() {
    auto param = std::make_shared<TQZDraggerDrawParam>();
    param->view = GetActiveView();
    param->helperView = GetHelperView();
    param->snapManager = m_snapManager;
    param->database = m_database;
    param->model = m_toolModel;
    param->layerCache = m_layerCache;
    return param;
}

// Creates a tool by class name and starts it, without installing it. With startDecides false a
// failed start is not visible to the caller, who still receives the tool.
CQZDraggerBasePtr CCadEditor::StartWithArgs(const wchar_t* className, TQZDraggerStartArgs& args,
                                            bool startDecides) {
    CQZDraggerBasePtr dragger = odrxCreateObjectAs<CQZDraggerBase>(className);
    const bool started = dragger->StartFromEditor(args);
    if (startDecides && !started) {
        return CQZDraggerBasePtr();
    }
    return dragger;
}

// Makes and starts a table tool but leaves installing and notifying to the caller. An empty result
// has three possible causes: no settings hub, an unknown id, or a refused start.
CQZDraggerBasePtr CCadEditor::CreateDragger(int toolId) {
    // No tool at all runs in a view without its settings hub.
    std::shared_ptr<CMeasureNormalParamMge> measure = m_view ? m_view->GetMeasureParamMge() : nullptr;
    if (!measure) {
        return CQZDraggerBasePtr();
    }
    auto it = ToolTable().find(toolId);
    if (it == ToolTable().end()) {
        return CQZDraggerBasePtr();
    }
    TQZDraggerStartArgs args;
    args.toolId = toolId;
    args.param = MakeDrawParam();
    args.measureParam = measure;
    // Mode 1 goes to the pan tool alone; the other table tools get 0.
    args.mode = toolId == 1 ? 1 : 0;
    args.layerArg = it->second.layerArg;
    // The modify and move tools restricted to markups get every measure layer; the text, cloud and
    // free-hand markup tools draw on the dimension measure layer.
    if (m_layerCache && args.layerArg == TQZDraggerStartArgs::kAllMeasureLayers) {
        m_layerCache->GetMeasureLayerIds(args.layerIds);
    } else if (m_layerCache && args.layerArg == TQZDraggerStartArgs::kDimensionLayer) {
        args.layerId = m_layerCache->FindOrCreateDimensionLayer();
    }
    args.viewChanged = ViewChangedForTools();
    return StartWithArgs(it->second.className, args, it->second.startDecides);
}

// Must follow each change of m_active, since nothing else keeps the tool buttons in step with the
// running tool.
void CCadEditor::NotifyToolState() {
    if (m_toolStateCallback) {
        m_toolStateCallback(m_active ? ToolUiCode(m_active->GetToolId()) : 0);
    }
}

// The frame goes to the caller and is not installed as a tool, so the message routes here do not
// feed it.
OdSmartPtr<CSelectRectFrame> CCadEditor::StartSelectRect() {
    m_wheelZoom.Flush();
    auto frame = odrxCreateObjectAs<CSelectRectFrame>(L"CSelectRectFrame");
    frame->Init(m_database, OdGsViewPtr(GetActiveView()), OdGsViewPtr(GetHelperView()), m_toolModel,
                ViewChangedForTools());
    return frame;
}

// Common end of the camera changes made in this editor. The view is written to its viewport record
// first, so the stored state is already current when the listener is called last.
void CCadEditor::FinishViewChange(OdGsView* view, CadViewEventType kind) {
    WriteViewToViewportRecord(view);
    InvalidateModel();
    if (m_grid && m_grid->IsAttached() && m_grid->GetModel()) {
        // The grid depends on the visible area, so its model is told that it changed; otherwise
        // the grid drawn for the former view would stay.
        m_grid->GetModel()->onModified(m_grid.get(), nullptr);
    }
    if (m_viewChanged) {
        m_viewChanged(kind);
    }
}

// Zooms while keeping the drawing point under the given pixel in place. The minimum scale limits
// zooming out only; a factor of 1 or more is never limited.
void CCadEditor::ZoomAt(POINT point, double factor) {
    OdGsView* view = GetActiveView();
    if (!m_device || !view) {
        return;
    }
    const double minimum = m_minimumZoomScale ? *m_minimumZoomScale : 0;
    if (factor < 1 && minimum > 0) {
        // Scale in pixels per drawing unit: 1000 pixels showing 500 units give 2. With a minimum
        // of 1.5, a factor of 0.5 would end at 1, so the factor becomes 1.5 / 2 * 1.001 = 0.75075
        // and the scale ends at 1.5015, just above the limit.
        const double scale = double(view->screenRect().width()) / view->fieldWidth();
        if (minimum >= scale) {
            return;
        }
        if (minimum > factor * scale) {
            factor = minimum / scale * 1.001;
        }
    }
    OdGePoint3d centre = WorldToDevice(view, view->target());
    // Rounds halves upwards for negative values as well, so 399.5 becomes 400 and -0.5 becomes 0,
    // unlike a plain int cast.
    auto roundHalfUp = [](double v) { return v - std::floor(v) >= 0.5 ? std::floor(v) + 1 : std::floor(v); };
    const int cx = int(roundHalfUp(centre.x));
    const int cy = int(roundHalfUp(centre.y));
    const int dx = point.x - cx;
    const int dy = point.y - cy;
    // The kit zooms about the view's centre. The point is therefore panned to the centre, the view
    // is zoomed, and the same pixel distance is panned back.
    PanViewByPixels(view, -dx, -dy);
    view->zoom(factor);
    PanViewByPixels(view, dx, dy);
    FinishViewChange(view, kCadViewZoomed);
}

// Tries three sources in turn: the extents of what is drawn, the extents stored in the layout, and
// a default sheet whose size depends on the drawing's units. The minimum zoom scale is not applied
// here.
void CCadEditor::ZoomExtents() {
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    OdGePoint3d lo, hi;
    bool ok = view->drawingExtents(lo, hi);
    const bool paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_device.get()) != nullptr;
    // A sheet's own view needs a box with area; an empty sheet falls back to its stored extents.
    if (ok && paper && !(hi.x - lo.x > 0 && hi.y - lo.y > 0)) {
        ok = false;
    }
    if (!ok) {
        OdGeExtents3d stored;
        OdDbObjectId block = m_device ? m_device->blockId() : OdDbObjectId();
        if (GetLayoutStoredExtents(block, view, stored)) {
            lo = stored.minPoint();
            hi = stored.maxPoint();
        } else {
            const bool metric = m_database && m_database->getMEASUREMENT() == OdDb::kMetric;
            const OdGeMatrix3d eyeToWorld = EyeAxesToWorld(view);
            OdGeExtents3d sheet;
            // The sheet is laid out in the view's own directions, 297 by 210 for metric drawings
            // and 11 by 8.5 otherwise, then turned into the world. Adding both corners to an
            // extents box sorts minimum and maximum again after the turn.
            OdGePoint3d a(0, 0, 0), b(metric ? 297 : 11, metric ? 210 : 8.5, 0);
            a.transformBy(eyeToWorld);
            b.transformBy(eyeToWorld);
            sheet.addPoint(a);
            sheet.addPoint(b);
            lo = sheet.minPoint();
            hi = sheet.maxPoint();
        }
    }
    view->zoomExtents(lo, hi);
    // Leaves a narrow margin: a box 100 units wide that fills the view is shown in a field of 102
    // units.
    view->zoom(1 / 1.02);
    FinishViewChange(view, kCadViewZoomed);
}

void CCadEditor::ZoomIn() {
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    view->zoom(2.0);
    FinishViewChange(view, kCadViewZoomed);
}

// Halves the scale about the view's centre, held at the minimum in the same way as in ZoomAt. With
// scale 2 and minimum 1.5 the factor becomes 0.75075 instead of 0.5.
void CCadEditor::ZoomOut() {
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    double factor = 0.5;
    const double minimum = m_minimumZoomScale ? *m_minimumZoomScale : 0;
    if (minimum > 0) {
        const double scale = double(view->screenRect().width()) / view->fieldWidth();
        if (minimum >= scale) {
            // At the limit nothing moves, yet the listener is still told, whereas ZoomAt returns
            // silently in the same case.
            if (m_viewChanged) {
                m_viewChanged(kCadViewZoomed);
            }
            return;
        }
        if (minimum > factor * scale) {
            factor = minimum / scale * 1.001;
        }
    }
    view->zoom(factor);
    FinishViewChange(view, kCadViewZoomed);
}

namespace {

// Moves the camera around its target. Up vector, field size and projection are passed back
// unchanged because setView replaces them all.
void SetDirection(OdGsView* view, const OdGeVector3d& direction) {
    const OdGePoint3d target = view->target();
    view->setView(target + direction, target, view->upVector(), view->fieldWidth(), view->fieldHeight(),
                  view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
}

}  // namespace

// Mirrors the viewing direction in the XY plane instead of forcing a straight view from above: a
// direction of (1, 1, -1) becomes (1, 1, 1). A view already from above is left alone and no change
// is reported.
void CCadEditor::SetTopView() {
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    OdGeVector3d direction = view->position() - view->target();
    if (direction.z > 0) {
        return;
    }
    direction.z = -direction.z;
    SetDirection(view, direction);
    FinishViewChange(view, kCadViewTopBottomSwitched);
}

void CCadEditor::SetBottomView() {
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    OdGeVector3d direction = view->position() - view->target();
    if (direction.z < 0) {
        return;
    }
    direction.z = -direction.z;
    SetDirection(view, direction);
    FinishViewChange(view, kCadViewTopBottomSwitched);
}

// Turns the camera about its line of sight, so position, target and zoom stay as they are.
void CCadEditor::RotateClockwise90() {
    if (OdGsView* view = GetActiveView()) {
        view->roll(std::numbers::pi / 2);
        FinishViewChange(view, kCadViewRotated);
    }
}

void CCadEditor::RotateCounterClockwise90() {
    if (OdGsView* view = GetActiveView()) {
        view->roll(-std::numbers::pi / 2);
        FinishViewChange(view, kCadViewRotated);
    }
}

// Brings back only the up vector read in Init. Position, target and field size are the present
// ones, so rotations are undone but not pans, zooms or a flip between top and bottom.
void CCadEditor::RestoreInitialView() {
    if (OdGsView* view = GetActiveView()) {
        view->setView(view->position(), view->target(), m_initialUp, view->fieldWidth(), view->fieldHeight(),
                      view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
        FinishViewChange(view, kCadViewRotated);
    }
}

// Makes a tiled viewport the active one by moving it to the front of the device, then carries the
// snap context, grid and running tool over to it. Without a Model layout it does nothing.
void CCadEditor::SetActiveViewport(OdGsView* view) {
    if (!view || !m_device) {
        return;
    }
    // The Model layout's active viewport is its device's first view; tiled viewports do not overlap,
    // so moving the chosen one first changes nothing on screen.
    OdGsDevice* device = m_device->underlyingDevice();
    if (!device || !m_device->isModelLayout()) {
        return;
    }
    // Erasing takes the view off the device; this reference keeps it alive until it is inserted
    // again.
    OdGsViewPtr keep(view);
    if (!device->eraseView(view)) {
        return;
    }
    device->insertView(0, view);
    if (m_snapManager && m_snapManager->IsActive()) {
        // Copied before the deactivation, because the context is rebuilt for the new view with the
        // same settings. The last snap point belongs to the old viewport and is cleared.
        const TSnapSettings settings = m_snapManager->GetSettings();
        m_snapManager->DeactivateSnapContext();
        m_snapManager->ActivateSnapContext(OdGsViewPtr(view), OdGsViewPtr(view), m_toolModel, &settings);
        m_snapManager->ClearSnapPoint();
    }
    if (m_grid && m_grid->IsAttached()) {
        m_grid->Detach();
        m_grid->Attach(view);
    }
    m_temporary.release();
    if (!m_active) {
        return;
    }
    // Tools that can change views in the middle of their work are rebound and keep their state.
    // Both class and id are checked before the rebinding.
    auto* zoomWindow = dynamic_cast<CZoomWindowDragger*>(m_active.get());
    if (zoomWindow && m_active->GetToolId() == 2) {
        zoomWindow->RebindViews(OdGsViewPtr(view), OdGsViewPtr(GetHelperView()), m_toolModel);
        return;
    }
    // The picks made for other parts of the program go on in the new viewport.
    auto* regionPick = dynamic_cast<CSelWindowRectDragger*>(m_active.get());
    if (regionPick && m_active->GetToolId() == 170) {
        regionPick->RebindViews(OdGsViewPtr(view), OdGsViewPtr(GetHelperView()), m_toolModel);
        return;
    }
    auto* proportionLine = dynamic_cast<CProportionLineDragger*>(m_active.get());
    if (proportionLine && m_active->GetToolId() == 101) {
        proportionLine->RebindViews(OdGsViewPtr(view), OdGsViewPtr(GetHelperView()), m_toolModel);
        return;
    }
    // Other tools hold the old views in their draw parameter, so a new one is made from the same
    // id. The id is read before the release, as the tool may be gone afterwards.
    const int id = m_active->GetToolId();
    m_active.release();
    Install(CreateDragger(id));
}

// The view's interface: the message routes as the view calls them, never letting a kit error out.
bool CCadEditor::Route(const wchar_t* step, void (CCadEditor::*route)(UINT, WPARAM, LPARAM, int*), UINT msg,
                       UINT flags, POINT point) {
    // Starts at 0, so a route that throws before setting it reports the message as not handled.
    int handled = 0;
    Guarded(step, [&] { (this->*route)(msg, flags, PointParam(point), &handled); });
    return handled != 0;
}

bool CCadEditor::OnMouseMove(UINT flags, POINT point) {
    return Route(L"Mouse move", &CCadEditor::OnMouseMove, WM_MOUSEMOVE, flags, point);
}

bool CCadEditor::OnLButtonDown(UINT flags, POINT point) {
    return Route(L"Left button down", &CCadEditor::OnLButtonDown, WM_LBUTTONDOWN, flags, point);
}

bool CCadEditor::OnLButtonUp(UINT flags, POINT point) {
    return Route(L"Left button up", &CCadEditor::OnLButtonUp, WM_LBUTTONUP, flags, point);
}

bool CCadEditor::OnLButtonDblClk(UINT flags, POINT point) {
    return Route(L"Left double click", &CCadEditor::OnLButtonDblClk, WM_LBUTTONDBLCLK, flags, point);
}

bool CCadEditor::OnRButtonDown(UINT flags, POINT point) {
    return Route(L"Right button down", &CCadEditor::OnRButtonDown, WM_RBUTTONDOWN, flags, point);
}

bool CCadEditor::OnMButtonDown(UINT flags, POINT point) {
    return Route(L"Middle button down", &CCadEditor::OnMButtonDown, WM_MBUTTONDOWN, flags, point);
}

bool CCadEditor::OnMButtonUp(UINT flags, POINT point) {
    return Route(L"Middle button up", &CCadEditor::OnMButtonUp, WM_MBUTTONUP, flags, point);
}

// The position in the second parameter is not used; the wheel handler asks the view for the cursor
// in client coordinates.
void CCadEditor::OnMouseWheel(WPARAM wParam, LPARAM) {
    Guarded(L"Mouse wheel", [&] { OnMouseWheel(wParam); });
}

bool CCadEditor::OnMouseLeave() {
    // Without this a postponed move could still be replayed after the cursor has left the view.
    KillDeferredMoveTimer();
    int handled = 0;
    CQZDraggerBase* target = m_temporary ? m_temporary.get() : m_active.get();
    if (target) {
        Guarded(L"Mouse leave", [&] { target->OnMouseLeave(WM_MOUSELEAVE, 0, 0, handled); });
    }
    return handled != 0;
}

bool CCadEditor::OnKeyDown(UINT msg, WPARAM key, LPARAM data) {
    m_wheelZoom.Flush();
    KillDeferredMoveTimer();
    int handled = 0;
    // Keys go to the active tool even while the temporary pan runs.
    if (m_active) {
        Guarded(L"Key down", [&] { m_active->OnKeyDown(msg, key, data, handled); });
    }
    return handled != 0;
}

// Guarded form for callers outside the message routes; errors are logged and whether anything was
// cancelled is not reported.
void CCadEditor::CancelTool() {
    int handled = 0;
    Guarded(L"Cancel tool", [&] { CancelTool(&handled); });
}

HCURSOR CCadEditor::GetToolCursor() {
    return m_active ? m_active->GetCursor() : nullptr;
}

int CCadEditor::GetActiveToolId() {
    return m_active ? m_active->GetToolId() : 0;
}

// Gives 0 when no window pick is running, so a caller can compare the number it got at the start
// with the present one to learn whether its own pick is still active.
std::uint64_t CCadEditor::GetActiveSelectWindowRectSerial() {
    auto* pick = m_active && m_active->GetToolId() == 170 ? dynamic_cast<CSelWindowRectDragger*>(m_active.get())
                                                          : nullptr;
    return pick ? pick->GetSerialNumber() : 0;
}

bool CCadEditor::HasPendingOperation() {
    // Just the active tool is asked; a temporary pan does not count as a pending operation.
    return m_active && m_active->BlocksAutoBackup();
}

std::uint64_t CCadEditor::StartSelectWindowRect(SelectWindowRectCallback callback) {
    TQZDraggerStartArgs args;
    args.toolId = 170;
    args.windowRectCallback = std::move(callback);
    StartPickTool(L"Start window rectangle", L"CSelWindowRectDragger", args);
    // StartPickTool returns nothing and swallows errors, so the serial is read back from the tool
    // that is now active.
    return GetActiveSelectWindowRectSerial();
}

// Common start of the picks that need no settings hub. The new tool replaces the active one
// whatever its start returned, but a throw on the way leaves the previous tool in place.
void CCadEditor::StartPickTool(const wchar_t* step, const wchar_t* className, TQZDraggerStartArgs& args) {
    Guarded(step, [&] {
        m_wheelZoom.Flush();
        args.param = MakeDrawParam();
        Install(StartWithArgs(className, args, false));
        NotifyToolState();
        Redraw();
    });
}

void CCadEditor::StartInsertTable(std::vector<std::shared_ptr<TQZTable>> tables, int placementMode,
                                  std::function<void()> onDone) {
    Guarded(L"Start table insertion", [&] {
        m_wheelZoom.Flush();
        std::shared_ptr<CMeasureNormalParamMge> measure = m_view ? m_view->GetMeasureParamMge() : nullptr;
        // Without the hub the request is dropped silently: the running tool stays and onDone is
        // not called.
        if (!measure) {
            return;
        }
        TQZDraggerStartArgs args;
        // Has to be decided before onDone is moved into the arguments below. Id 159 shows button
        // code 63, while 160 has no code and is reported as 0.
        args.toolId = onDone ? 160 : 159;
        args.param = MakeDrawParam();
        args.measureParam = measure;
        args.tables = std::move(tables);
        args.placementMode = placementMode;
        args.onDone = std::move(onDone);
        Install(StartWithArgs(L"CDTableDraw", args, false));
        NotifyToolState();
        Redraw();
    });
}

void CCadEditor::StartInsertImage(OdRxObjectPtr image) {
    Guarded(L"Start image insertion", [&] {
        m_wheelZoom.Flush();
        std::shared_ptr<CMeasureNormalParamMge> measure = m_view ? m_view->GetMeasureParamMge() : nullptr;
        if (!measure) {
            return;
        }
        TQZDraggerStartArgs args;
        args.toolId = 161;
        args.param = MakeDrawParam();
        args.measureParam = measure;
        args.image = std::move(image);
        CQZDraggerBasePtr dragger = StartWithArgs(L"CDImageInsert", args, true);
        // Installed even when empty: a refused start thus removes the former tool, and the test
        // below brings the default one in.
        Install(dragger);
        if (!m_active) {
            // Nothing to place: the default tool comes back.
            m_wheelZoom.Flush();
            int handled = 0;
            CancelTool(&handled);
        } else {
            NotifyToolState();
        }
        Redraw();
    });
}

void CCadEditor::StartSelectShape(std::function<void()> onPicked) {
    TQZDraggerStartArgs args;
    args.toolId = 165;
    args.onDone = std::move(onPicked);
    // Clears the result of an earlier pick, so that it cannot be taken for the new one.
    m_pickedShape.reset();
    // onPicked carries no argument, so the picked entities wait in the editor. The lambda holds
    // this editor by plain pointer.
    args.selectedCallback = [this](std::shared_ptr<CDSelectedEntities> picked) { m_pickedShape = std::move(picked); };
    StartPickTool(L"Start select shape", L"CSelShapeDragger", args);
}

void CCadEditor::StartProportionLine(std::function<void(std::shared_ptr<OdGeLineSeg3d>)> callback) {
    TQZDraggerStartArgs args;
    args.toolId = 101;
    args.lineCallback = std::move(callback);
    StartPickTool(L"Start proportion line", L"CProportionLineDragger", args);
}

void CCadEditor::StartSimpleSelect(std::shared_ptr<TDESimpleSelectorParam> param) {
    TQZDraggerStartArgs args;
    args.toolId = 1001;
    args.simpleSelectParam = std::move(param);
    StartPickTool(L"Start simple selection", L"CDESimpleSelector", args);
}

// Checks both id and class, so a call that comes after another tool has taken over does not cancel
// that tool.
void CCadEditor::StopSimpleSelect() {
    OdRxClass* selector = odrxGetClass(L"CDESimpleSelector");
    if (m_active && m_active->GetToolId() == 1001 && selector && m_active->isKindOf(selector)) {
        m_wheelZoom.Flush();
        CancelTool();
    }
}

void CCadEditor::StartAttachXRef(std::shared_ptr<TQZAddCadXRefParam> record, std::function<void()> followUp) {
    Guarded(L"Start attach reference", [&] {
        m_wheelZoom.Flush();
        std::shared_ptr<CMeasureNormalParamMge> measure = m_view ? m_view->GetMeasureParamMge() : nullptr;
        if (!measure) {
            return;
        }
        TQZDraggerStartArgs args;
        // Chosen before followUp is moved away. Id 162 shows button code 65, while 163 is reported
        // as 0.
        args.toolId = followUp ? 163 : 162;
        args.param = MakeDrawParam();
        args.measureParam = measure;
        args.xrefParam = std::move(record);
        args.onDone = std::move(followUp);
        args.viewChanged = ViewChangedForTools();
        CQZDraggerBasePtr dragger = StartWithArgs(L"CDDatabaseAddXRef", args, true);
        // A refused start leaves the previous tool installed, unlike image insertion; its code is
        // then reported again below.
        if (dragger) {
            Install(dragger);
        }
        // A tool that already reports itself finished after its start needs no clicks, so the
        // default tool follows at once.
        if (!m_active || m_active->IsFinished()) {
            m_wheelZoom.Flush();
            int handled = 0;
            CancelTool(&handled);
        } else {
            NotifyToolState();
        }
        Redraw();
    });
}

// Reads the extents saved in a layout and turns them from the sheet's directions into the world
// for the given view. On false the caller must not rely on out: the last test may fail after it
// was filled.
bool GetLayoutStoredExtents(const OdDbObjectId& layoutBlockId, OdGsView* view, OdGeExtents3d& out) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(layoutBlockId.openObject());
    if (!block || !view) {
        return false;
    }
    OdDbLayoutPtr layout = OdDbLayout::cast(block->getLayoutId().openObject());
    if (!layout) {
        return false;
    }
    const OdGePoint3d lo = layout->getExtMin();
    const OdGePoint3d hi = layout->getExtMax();
    // Extents that were never computed have their minimum above their maximum. The negated form
    // also refuses values that are not numbers.
    if (!(lo.x <= hi.x && lo.y <= hi.y)) {
        return false;
    }
    const OdGeMatrix3d eyeToWorld = EyeAxesToWorld(view);
    OdGePoint3d a = lo, b = hi;
    a.transformBy(eyeToWorld);
    b.transformBy(eyeToWorld);
    out = OdGeExtents3d();
    // A turned view can swap the order of the corners, so the box is built point by point. With a
    // quarter turn, (0, 0) and (10, 5) become (0, 0) and (-5, 10), which gives the box from (-5,
    // 0) to (0, 10).
    out.addPoint(a);
    out.addPoint(b);
    // Extents shrunk to a single point are refused, since a view cannot be fitted to them; a box
    // without height or width still passes.
    return !out.minPoint().isEqualTo(out.maxPoint(), OdGeTol(1e-10));
}

// Registers how the settings hub and the editor are made, so the view code can create both through
// hooks without naming these classes. It has to run before the first view asks for an editor.
void InstallCadEditorFactory() {
    TMeasureHubHooks hooks;
    hooks.make = [](OdGsView* view, double dpi) {
        return std::make_shared<CMeasureNormalParamMge>(view, dpi);
    };
    hooks.updateForView = [](const std::shared_ptr<CMeasureNormalParamMge>& hub, int reason, OdGsView* view,
                             double dpi) {
        if (hub) {
            hub->UpdateForView(reason, view, dpi);
        }
    };
    SetMeasureHubHooks(std::move(hooks));
    SetCadEditorFactory([](const TCadEditorCreateParam& p) -> std::shared_ptr<ICadEditorBase> {
        // Null when the given view has another type; the editor is still made, but without a view
        // there is no settings hub and so no table tool.
        auto* view = dynamic_cast<ICadViewWndBase*>(p.view);
        // The editor is only constructed here; Init is a separate step, and no tool runs before
        // it.
        return std::make_shared<CCadEditor>(p.toolStateCallback, view, p.database, p.layoutDevice,
                                            p.minimumZoomScale, p.viewChanged);
    });
}
