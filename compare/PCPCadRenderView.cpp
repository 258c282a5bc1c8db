// Navigation of a compared drawing: zoom about the cursor down to the zoom-out limit, resize, pan by a
// grabbed point, the snap marker and picked points, and the base-point correction that shifts this
// drawing against the other one.
#include <cmath>

#include "compare/PCPCadRenderWork.h"
#include "kithost/KitViewHelpers.h"

namespace pcp {

namespace {

// A device alone is not enough, as the navigation below also writes the views back to the
// database.
bool Loaded(const State& state) {
    return state->device && state->database;
}

OdGsView* ActiveView(const State& state) {
    return GetActiveView(state->device.get());
}

// The drawing's viewport record follows the view, as the kit's views write their cameras back.
void SyncViewport(const State& state) {
    state->device->writeViewsToDatabase();
}

// Gives the origin when there is no snap manager or no active view, so callers need no null test.
// The snap marker does not have to be active.
OdGePoint3d SnapPointAt(const State& state, POINT cursor) {
    OdGsView* view = ActiveView(state);
    if (!state->snapManager || !view) {
        return OdGePoint3d(0, 0, 0);
    }
    return state->snapManager->GetSnapPoint(cursor, OdGsViewPtr(view));
}

// Halves go towards positive infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A
// plain cast would cut towards zero instead.
int RoundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

// The const is cast away only to suit the helper's parameter.
OdGsView* GetActiveView(const OdGsLayoutHelper* device) {
    if (!device) {
        return nullptr;
    }
    return GetActiveGsView(const_cast<OdGsLayoutHelper*>(device));
}

// Picks the view in which snapping looks for geometry. On a paper layout this is the last view if
// it belongs to another viewport than the overall one, otherwise the overall view; on a model
// layout it is the active view.
OdGsView* GetSnapView(const State& state) {
    OdGsLayoutHelper* device = state->device.get();
    if (!device) {
        return nullptr;
    }
    if (auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(device)) {
        OdGsView* overall = paper->overallView();
        const int views = device->numViews();
        if (views > 1 && overall) {
            OdGsView* last = device->viewAt(views - 1);
            OdGsClientViewInfo a, b;
            last->clientViewInfo(a);
            overall->clientViewInfo(b);
            // The last view can be the overall view itself, so the two are told apart by the
            // viewport record behind them.
            if (a.viewportObjectId != b.viewportObjectId) {
                return last;
            }
        }
        return overall;
    }
    return device->activeView();
}

// A picture 800 pixels wide showing 400 drawing units gives 2. The result is -1 without a view or
// a positive field width; the negated test also catches a field width that is not a number.
double GetViewPixelsPerUnit(const OdGsView* view) {
    if (!view || !(view->fieldWidth() > 0)) {
        return -1;
    }
    const OdGsDCRect rect = view->screenRect();
    // The absolute value keeps the scale positive when the screen rectangle has its left and right
    // sides swapped.
    return std::fabs(double(rect.m_max.x - rect.m_min.x)) / view->fieldWidth();
}

// Takes a copy of the active view's camera that stays valid after the view moves on, or null
// without a view. The picture size comes from the shared state, not from the view.
std::shared_ptr<TPCPViewCameraParam> GetCameraParam(const State& state) {
    OdGsView* view = ActiveView(state);
    if (!view) {
        return nullptr;
    }
    auto camera = std::make_shared<TPCPViewCameraParam>();
    const OdGePoint3d target = view->target();
    // The direction runs from the target to the eye and keeps its length, so SetViewCamera can
    // rebuild the eye position by adding it to the target.
    const OdGeVector3d direction = view->position() - target;
    const OdGeVector3d up = view->upVector();
    camera->target[0] = target.x;
    camera->target[1] = target.y;
    camera->target[2] = target.z;
    camera->direction[0] = direction.x;
    camera->direction[1] = direction.y;
    camera->direction[2] = direction.z;
    camera->upVector[0] = up.x;
    camera->upVector[1] = up.y;
    camera->upVector[2] = up.z;
    camera->fieldWidth = view->fieldWidth();
    camera->fieldHeight = view->fieldHeight();
    camera->perspective = view->isPerspective();
    camera->viewSize[0] = state->viewSize[0];
    camera->viewSize[1] = state->viewSize[1];
    return camera;
}

void SetViewCamera(OdGsView* view, const OdGePoint3d& target, const double direction[3], const double up[3],
                   double fieldWidth, double fieldHeight, bool perspective) {
    if (!view) {
        return;
    }
    const OdGePoint3d position = target + OdGeVector3d(direction[0], direction[1], direction[2]);
    view->setView(position, target, OdGeVector3d(up[0], up[1], up[2]), fieldWidth, fieldHeight,
                  perspective ? OdGsView::kPerspective : OdGsView::kParallel);
}

// The last step of a view change. In modes 1 and 2 the camera is reported with 0 and a render
// follows; in the other modes it is only reported, with 1. RenderHandler gets no camera because
// the view already stands where it should.
void FollowOn(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags,
              std::shared_ptr<TPCPViewCameraParam> camera) {
    if (call->mode == 1 || call->mode == 2) {
        if (state->cameraCallback) {
            state->cameraCallback(number, camera, 0);
        }
        RenderHandler(number, nullptr, flags, state, call);
    } else if (state->cameraCallback) {
        state->cameraCallback(number, camera, 1);
    }
}

void RenderCurrentView(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags) {
    if (!Loaded(state)) {
        return;
    }
    FollowOn(state, call, number, flags, GetCameraParam(state));
}

// Zooms so that the drawing point under the cursor stays there. A factor below 1 zooms out and is
// held at the limit found when the drawing was loaded.
void ZoomAt(const State& state, const Call& call, POINT cursor, double factor, std::uint64_t number,
            std::uint64_t flags) {
    if (!Loaded(state)) {
        return;
    }
    OdGsView* view = ActiveView(state);
    if (!view) {
        return;
    }
    if (factor < 1 && state->minPixelsPerUnit > 0) {
        const double f = GetViewPixelsPerUnit(view);
        const double g = state->minPixelsPerUnit;
        // Already at the limit or beyond it. A view without a usable scale reports -1 and stops
        // here too.
        if (g >= f) {
            return;
        }
        if (factor * f < g) {
            // Lands a thousandth above the limit rather than on it. With a limit of 0.5 and a
            // scale of 1, a factor of 0.25 becomes 0.5005. Another zoom out from there works out
            // at a factor of about 1, so the picture stays put.
            factor = g / f + (g / f) * 0.001;
        }
    }
    // The eye projects to the middle of the picture, the point about which the view itself zooms.
    OdGePoint3d centre = view->worldToDeviceMatrix() * view->position();
    // For a perspective view in the optimised 2D mode the middle is taken from the screen
    // rectangle instead of the projected eye.
    if (view->isPerspective() && view->mode() == OdGsView::k2DOptimized) {
        const OdGsDCRect rect = view->screenRect();
        centre = OdGePoint3d((rect.m_min.x + rect.m_max.x) * 0.5, (rect.m_min.y + rect.m_max.y) * 0.5, 0);
    }
    const int cx = RoundHalfUp(centre.x);
    const int cy = RoundHalfUp(centre.y);
    // The point under the cursor is brought to the centre, zoomed there and taken back. With the
    // centre at (400, 300) and the cursor at (500, 300) the pans are -100 and +100 pixels. Both
    // use the same rounded centre, so they cancel exactly.
    PanViewByPixels(view, cx - cursor.x, cy - cursor.y);
    view->zoom(factor);
    PanViewByPixels(view, cursor.x - cx, cursor.y - cy);
    SyncViewport(state);
    InvalidateView(state, false);
    FollowOn(state, call, number, flags, GetCameraParam(state));
}

// Without a number the device is resized and marked for redrawing, but no camera is reported and
// no render is started.
void Resize(const State& state, const Call& call, int width, int height,
            std::shared_ptr<std::uint64_t> number, std::uint64_t flags) {
    if (!Loaded(state)) {
        return;
    }
    state->viewSize[0] = width;
    state->viewSize[1] = height;
    // The arguments are the x pair and then the y pair; giving height before 0 puts the origin at
    // the top left, as in window coordinates.
    state->device->onSize(OdGsDCRect(0, width, height, 0));
    InvalidateView(state, false);
    if (number) {
        FollowOn(state, call, *number, flags, GetCameraParam(state));
    }
}

void BeginSnap(const State& state) {
    if (!Loaded(state) || !state->snapManager) {
        return;
    }
    // The marker is tied to the active view, while geometry is sought in the snap view; on a paper
    // layout the two may differ.
    state->snapManager->Attach(OdGsViewPtr(ActiveView(state)), OdGsViewPtr(GetSnapView(state)),
                               state->overlayModel);
    InvalidateView(state, false);
}

namespace {

// Moves the marker to the cursor; true when the view needs redrawing.
bool MoveSnapMarker(const State& state, POINT cursor) {
    OdGePoint3d world = DeviceToWorld(ActiveView(state), OdGePoint3d(cursor.x, cursor.y, 0));
    // The depth that comes out of the unprojection means nothing for a flat drawing, so the marker
    // is placed at zero height.
    world.z = 0;
    return state->snapManager->UpdateSnap(world) != 0;
}

// True only between BeginSnap and EndSnap, as the manager itself exists for as long as the drawing
// is loaded.
bool SnapAttached(const State& state) {
    return Loaded(state) && state->snapManager && state->snapManager->IsActive();
}

}  // namespace

void UpdateSnap(const State& state, POINT cursor) {
    if (!SnapAttached(state)) {
        return;
    }
    if (MoveSnapMarker(state, cursor)) {
        InvalidateView(state, false);
    }
}

// The callback is called even when snapping is not active, and then receives the origin.
void PickPoint(const State& state, POINT cursor, const CPCPCadRender::PointCallback& callback) {
    OdGePoint3d point(0, 0, 0);
    if (SnapAttached(state)) {
        // The marker is updated before the point is read, so the point reported belongs to this
        // cursor position and not to the last mouse move.
        const bool redraw = MoveSnapMarker(state, cursor);
        point = SnapPointAt(state, cursor);
        if (redraw) {
            InvalidateView(state, false);
        }
    }
    if (callback) {
        callback(point.x, point.y, point.z);
    }
}

void EndSnap(const State& state) {
    if (!Loaded(state) || !state->snapManager) {
        return;
    }
    // Detached but kept, so snapping can begin again and panning can still ask for points.
    state->snapManager->Detach();
    InvalidateView(state, false);
}

void BeginPan(const State& state, POINT cursor) {
    if (!Loaded(state)) {
        return;
    }
    // Dropped before the view is looked up, so a failed start leaves no older pan for PanTo to
    // continue.
    state->panState.reset();
    OdGsView* view = ActiveView(state);
    if (!view) {
        return;
    }
    const OdGePoint3d grab = SnapPointAt(state, cursor);
    auto pan = std::make_shared<CPCPCadRender::TPanContext>();
    // The context stores the eye-to-grab vector as a point, hence the detour over the origin;
    // PanTo undoes it the same way.
    pan->offset = OdGePoint3d(0, 0, 0) + (grab - view->position());
    pan->cameraPosition = view->position();
    state->panState = pan;
}

// Moves the camera so that the grabbed point follows the cursor. With the eye at x 10 and the grab
// at 14 the offset is 4. A cursor now over 16 gives 6, so the eye moves by -2 to 8, and the cursor
// is over 14 again.
void PanTo(const State& state, const Call& call, POINT cursor, std::uint64_t number, std::uint64_t flags) {
    if (!Loaded(state) || !state->panState) {
        return;
    }
    OdGsView* view = ActiveView(state);
    if (!view) {
        return;
    }
    CPCPCadRender::TPanContext& pan = *state->panState;
    const OdGePoint3d world = SnapPointAt(state, cursor);
    const OdGeVector3d offsetNow = world - pan.cameraPosition;
    const OdGeVector3d delta = (pan.offset - OdGePoint3d(0, 0, 0)) - offsetNow;
    // The new offset becomes the base for the next move. In that example it is 6, matching 14 - 8,
    // so a cursor at rest causes no further movement.
    pan.offset = OdGePoint3d(0, 0, 0) + offsetNow;
    OdGeVector3d eye = delta;
    // The difference is in world axes, while dolly expects the axes of the view.
    eye.transformBy(view->viewingMatrix());
    view->dolly(eye);
    // Read back after the dolly, as the next offset must be measured from where the eye really is.
    pan.cameraPosition = view->position();
    SyncViewport(state);
    InvalidateView(state, false);
    FollowOn(state, call, number, flags, GetCameraParam(state));
}

void EndPan(const State& state) {
    state->panState.reset();
}

// Grabs afresh at the cursor, for use when the view changed during a pan and the stored offset no
// longer fits. Does nothing if no pan is under way.
void RestartPan(const State& state, POINT cursor) {
    if (!state->device || !state->panState) {
        return;
    }
    EndPan(state);
    BeginPan(state, cursor);
}

// Keeps basePointTranslation, so the shift reached so far stays in force; CancelCorrectBasePoint
// is the one that drops it.
void EndCorrectBasePoint(const State& state) {
    state->correctState.reset();
}

// Starts from no shift and remembers the present camera, from which later moves are worked out and
// to which a cancel returns. The callback gets that same camera, null without an active view.
void BeginCorrectBasePoint(const State& state, const CPCPCadRender::ViewCameraCallback& callback) {
    if (state->correctState) {
        EndCorrectBasePoint(state);
    }
    state->basePointTranslation.reset();
    std::shared_ptr<TPCPViewCameraParam> camera = GetCameraParam(state);
    auto correct = std::make_shared<CPCPCadRender::TCorrectBasePtCtx>();
    correct->currentPoint = OdGePoint3d(0, 0, 0);
    correct->camera = camera;
    state->correctState = correct;
    if (callback) {
        callback(camera);
    }
}

// Sets the point to be matched. Until this has been called, MoveCorrectBasePoint produces no
// shift.
void SetCorrectBasePoint(const State& state, POINT cursor) {
    if (!state->device || !state->correctState) {
        return;
    }
    const OdGePoint3d p = SnapPointAt(state, cursor);
    state->correctState->basePoint = std::make_shared<OdGePoint3d>(p);
    state->correctState->currentPoint = p;
}

// Shifts the view so that the base point appears where the given point was. With the base at (10,
// 0) and the point at (12, 0) the translation is (-2, 0), and the camera target moves by that
// much.
void MoveCorrectBasePoint(const State& state, const Call& call, const OdGePoint3d& point,
                          std::uint64_t number, std::uint64_t flags) {
    if (!state->device || !state->correctState) {
        return;
    }
    CPCPCadRender::TCorrectBasePtCtx& correct = *state->correctState;
    correct.currentPoint = point;
    if (correct.basePoint && !correct.basePoint->isEqualTo(correct.currentPoint)) {
        state->basePointTranslation = std::make_shared<OdGeMatrix3d>(
            OdGeMatrix3d::translation(*correct.basePoint - correct.currentPoint));
    } else {
        state->basePointTranslation.reset();
    }
    // Worked out from the saved camera each time, not from the current view, so repeated moves
    // replace one another instead of adding up.
    if (const std::shared_ptr<TPCPViewCameraParam>& saved = correct.camera) {
        OdGePoint3d target(saved->target[0], saved->target[1], saved->target[2]);
        if (state->basePointTranslation) {
            target = *state->basePointTranslation * target;
        }
        SetViewCamera(ActiveView(state), target, saved->direction, saved->upVector, saved->fieldWidth,
                      saved->fieldHeight, saved->perspective);
    }
    InvalidateView(state, false);
    FollowOn(state, call, number, flags, nullptr);
}

void CancelCorrectBasePoint(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags) {
    if (!state->device || !state->correctState) {
        return;
    }
    // Held in a local pointer because the reset below drops the context that owns it.
    std::shared_ptr<TPCPViewCameraParam> saved = state->correctState->camera;
    state->basePointTranslation.reset();
    state->correctState.reset();
    if (saved) {
        SetViewCamera(ActiveView(state), OdGePoint3d(saved->target[0], saved->target[1], saved->target[2]),
                      saved->direction, saved->upVector, saved->fieldWidth, saved->fieldHeight,
                      saved->perspective);
    }
    InvalidateView(state, false);
    FollowOn(state, call, number, flags, GetCameraParam(state));
}

// Drops the shift for good. The callback gets a camera only if there was a shift to drop,
// otherwise null. The view itself is not moved here.
void RestoreBasePoint(const State& state, const CPCPCadRender::ViewCameraCallback& callback) {
    if (state->correctState) {
        EndCorrectBasePoint(state);
    }
    std::shared_ptr<TPCPViewCameraParam> camera;
    if (state->basePointTranslation) {
        state->basePointTranslation.reset();
        camera = GetCameraParam(state);
    }
    if (callback) {
        callback(camera);
    }
}

}  // namespace pcp
