/*
 * Each way of turning works out a new up vector and passes it to SetUpVector, which sets the view,
 * stores it and repaints; the angle answered is then read back from the view. A drag spans several
 * calls: BeginDrag records the starting up vector and pointer direction, DragTo turns from that
 * record, and EndDrag makes a last step and discards it. Without a view nothing is turned.
 */
#include "view/tools/RotateViewImpl.h"

#include <cmath>
#include <numbers>

#include "kit/ge/GeContext.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/tools/ViewRecord.h"

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Compares within the library's tolerance, so an up vector with small rounding errors still counts
// as lying on the axis. Length counts too, not just direction.
bool SameAxis(const OdGeVector3d& u, double x, double y) {
    return u.isEqualTo(OdGeVector3d(x, y, 0));
}

}  // namespace

CRotateViewImpl::CRotateViewImpl(std::shared_ptr<TQZDraggerNormalParam> param) : m_param(std::move(param)) {}

CRotateViewImpl::~CRotateViewImpl() = default;

OdGsView* CRotateViewImpl::View() const {
    return m_param ? m_param->view.get() : nullptr;
}

double CRotateViewImpl::RotationOf(const OdGeVector3d& up) {
    const OdGeVector3d u(up.x, up.y, 0);
    if (u.isEqualTo(OdGeVector3d(0, 1, 0)) || u.length() <= 0) {
        return 0;
    }
    // angleTo gives 0 to 180 without a side, so the sign of x decides: up (-1, 0) reads 90, while
    // up (1, 0) also measures 90 and becomes 360 - 90 = 270.
    const double angle = OdGeVector3d(0, 1, 0).angleTo(u) * kDegrees;
    return u.x > 0 ? 360.0 - angle : angle;
}

double CRotateViewImpl::GetRotation() {
    OdGsView* view = View();
    return view ? RotationOf(view->upVector()) : 0;
}

void CRotateViewImpl::SetUpVector(const OdGeVector3d& up) {
    OdGsView* view = View();
    if (!view) {
        return;
    }
    // Position, target, field size and projection are passed back as they are, so just the turn
    // changes. The record is written after this, as it takes its values from the view.
    view->setView(view->position(), view->target(), up, view->fieldWidth(), view->fieldHeight(),
                  view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
    WriteViewToViewportRecord(view);
    if (ICadViewWndBase* wnd = m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr) {
        wnd->InvalidateModel(false);
        wnd->Invalidate(true);
    }
}

double CRotateViewImpl::RotateToNextAxis() {
    OdGsView* view = View();
    if (!view) {
        return 0;
    }
    const OdGeVector3d old = view->upVector();
    // The exact axes are tested before the quadrants because the quadrants include their edges:
    // (0, 1) would fall into the first one and be answered with (0, 1), so the view would not
    // move.
    const OdGeVector3d u(old.x, old.y, 0);
    OdGeVector3d next;
    // A quarter turn counter-clockwise of the up vector: the drawing turns clockwise on screen.
    if (SameAxis(u, 0, 1)) {
        next = OdGeVector3d(-1, 0, 0);
    } else if (SameAxis(u, -1, 0)) {
        next = OdGeVector3d(0, -1, 0);
    } else if (SameAxis(u, 0, -1)) {
        next = OdGeVector3d(1, 0, 0);
    } else if (SameAxis(u, 1, 0)) {
        next = OdGeVector3d(0, 1, 0);
    } else if (u.x >= 0 && u.y >= 0) {
        // From between two axes the turn goes to the nearest axis counter-clockwise, less than a
        // quarter: up (0.6, 0.8), reading about 323.13, becomes (0, 1), reading 0.
        next = OdGeVector3d(0, 1, 0);
    } else if (u.x < 0 && u.y >= 0) {
        next = OdGeVector3d(-1, 0, 0);
    } else if (u.x < 0) {
        next = OdGeVector3d(0, -1, 0);
    } else {
        next = OdGeVector3d(1, 0, 0);
    }
    next.z = old.z;
    SetUpVector(next);
    return GetRotation();
}

double CRotateViewImpl::RotateToPreviousAxis() {
    OdGsView* view = View();
    if (!view) {
        return 0;
    }
    const OdGeVector3d old = view->upVector();
    const OdGeVector3d u(old.x, old.y, 0);
    OdGeVector3d next;
    if (SameAxis(u, 0, 1)) {
        next = OdGeVector3d(1, 0, 0);
    } else if (SameAxis(u, 1, 0)) {
        next = OdGeVector3d(0, -1, 0);
    } else if (SameAxis(u, 0, -1)) {
        next = OdGeVector3d(-1, 0, 0);
    } else if (SameAxis(u, -1, 0)) {
        next = OdGeVector3d(0, 1, 0);
    } else if (u.x >= 0 && u.y >= 0) {
        // The mirror of RotateToNextAxis: up (0.6, 0.8) goes clockwise to (1, 0), and the reading
        // falls from about 323.13 to 270.
        next = OdGeVector3d(1, 0, 0);
    } else if (u.x < 0 && u.y >= 0) {
        next = OdGeVector3d(0, 1, 0);
    } else if (u.x < 0) {
        next = OdGeVector3d(-1, 0, 0);
    } else {
        next = OdGeVector3d(0, -1, 0);
    }
    next.z = old.z;
    SetUpVector(next);
    return GetRotation();
}

double CRotateViewImpl::BeginDrag(int centreX, int centreY, int x, int y) {
    OdGsView* view = View();
    auto drag = std::make_shared<TDraggingData>();
    // Later steps turn from this vector and not from the last step, so rounding does not build up
    // during a long drag.
    drag->startUp = view ? view->upVector() : OdGeVector3d(0, 1, 0);
    drag->centre = OdGePoint2d(centreX, centreY);
    const OdGeVector2d d(double(x - centreX), double(y - centreY));
    const double length = d.length();
    // A press right on the centre has no direction; the zero vector is kept rather than divided by
    // its length.
    drag->startDirection = length > 1e-300 ? d / length : d;
    m_drag = drag;
    return length;
}

double CRotateViewImpl::DragTo(int x, int y) {
    OdGsView* view = View();
    if (!m_drag || !view) {
        return GetRotation();
    }
    const OdGePoint2d p(x, y);
    // At the centre the pointer gives no direction, so the view stays as the last step left it.
    if (p.isEqualTo(m_drag->centre)) {
        return GetRotation();
    }
    const OdGeVector2d d = (p - m_drag->centre).normal();
    const OdGeVector2d& s = m_drag->startDirection;
    if (d.isEqualTo(s)) {
        // Back on the start direction: the view is as it was when the drag began, not as the last
        // step left it.
        if (!view->upVector().isEqualTo(m_drag->startUp)) {
            SetUpVector(m_drag->startUp);
        }
        return GetRotation();
    }
    // Window rows grow downward; turning about the direction toward the viewer by minus the angle
    // when the point lies clockwise (on screen) of the start makes the drawing follow the pointer.
    OdGeVector3d axis = view->position() - view->target();
    // With position and target in one point there is no viewing direction to normalise, so the z
    // axis stands in.
    if (axis.length() <= 0) {
        axis = OdGeVector3d(0, 0, 1);
    }
    // e is the size of the turn and f tells its side, measured against the start direction turned
    // a quarter. Seen from +z, a pointer going from right of the centre, s = (1, 0), to straight
    // below it, d = (0, 1), gives e = 90 degrees and f = 0, so up (0, 1) turns by +90 to (-1, 0)
    // and the reading is 90.
    const double e = s.angleTo(d);
    const double f = OdGeVector2d(-s.y, s.x).angleTo(d);
    OdGeVector3d up = m_drag->startUp;
    up.rotateBy(f > std::numbers::pi / 2 ? -e : e, axis.normal());
    SetUpVector(up);
    return GetRotation();
}

double CRotateViewImpl::EndDrag(int x, int y) {
    if (!m_drag) {
        return GetRotation();
    }
    // The release point counts as a last step, so it must be applied before the drag data goes.
    const double angle = DragTo(x, y);
    m_drag.reset();
    return angle;
}

double CRotateViewImpl::AlignUpToLine(const OdGeLineSeg2d& line, const OdGePoint2d& point) {
    OdGsView* view = View();
    if (!view) {
        return 0;
    }
    OdGePoint2d a = line.startPoint();
    OdGePoint2d b = line.endPoint();
    if (a.isEqualTo(b)) {
        return GetRotation();
    }
    if (b.x < a.x) {
        std::swap(a, b);
    }
    const OdGeVector2d l = (b - a).normal();
    const OdGeVector2d toPoint = point - a;
    if (toPoint.length() <= 0) {
        return GetRotation();
    }
    const OdGeVector2d s = toPoint.normal();
    // A point on the line's own direction names no side, so the view is left alone.
    if (s.isParallelTo(l)) {
        return GetRotation();
    }
    OdGeVector2d n(-l.y, l.x);
    // The normal is flipped when it points away from the clicked side. For the line (0, 0) to (10,
    // 0) and the point (3, -4), s is (0.6, -0.8) and n is (0, 1), about 143 degrees apart, so up
    // becomes (0, -1) and the reading 180.
    if (!n.isEqualTo(s) && (n.isEqualTo(-s) || n.angleTo(s) > std::numbers::pi / 2)) {
        n = -n;
    }
    SetUpVector(OdGeVector3d(n.x, n.y, view->upVector().z));
    return GetRotation();
}
