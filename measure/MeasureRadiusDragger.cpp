/*
 * Measures a radius in two clicks: the first looks for a circle or arc near the point, the second
 * fixes where on the round the chord point lies. FindRound fills m_centre and m_radius, and Place
 * reads both, so it may run only after a successful search and once m_preview exists. A miss asks
 * for the first point again. A commit that fails keeps the preview for another click, while any
 * other outcome starts the next measurement.
 */
#include "measure/MeasureRadiusDragger.h"

#include <cmath>

#include "edit/ops/EntityTransform.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"

ODRX_CONS_DEFINE_MEMBERS(CMeasureRadiusDragger, CDimensionDraggerBase)

namespace {

constexpr const wchar_t* kPickPrompt = L"测量半径：点击左键选择圆或圆弧，Esc退出";
constexpr const wchar_t* kPlacePrompt = L"测量半径：点击左键指定尺寸位置，右键取消，Esc退出";
// How far from the curve a click still picks it, in pixels.
constexpr double kPickPixels = 5.0;

}  // namespace

CMeasureRadiusDragger::~CMeasureRadiusDragger() {
    Drop();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

bool CMeasureRadiusDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    // The arguments are copied because the caller's are const and the tool id must be this tool's
    // own.
    TQZDraggerStartArgs own = args;
    own.toolId = 103;
    StartCommon(own, nullptr, L"选择圆或圆弧:", kPickPrompt);
    return true;
}

// Scans the whole current space and compares each curve's distance with the best so far. The
// outputs are written only when something is found, so on false the caller's values stay as they
// were.
bool CMeasureRadiusDragger::FindRound(OdDbDatabase* db, const OdGePoint3d& point, double tolerance,
                                      OdGePoint3d& centre, double& radius) {
    if (!db) {
        return false;
    }
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).openObject().get());
    if (!space) {
        return false;
    }
    // Starting from the tolerance makes one comparison serve both as the limit and as the search
    // for the nearest.
    double best = tolerance;
    bool found = false;
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
        OdDbObjectPtr o = it->objectId().openObject();
        OdGePoint3d c;
        double r = 0.0;
        // The raw pointer outlives the temporary smart pointer because o keeps the object open for
        // the whole pass.
        if (OdDbCircle* circle = OdDbCircle::cast(o.get()).get()) {
            c = circle->center();
            r = circle->radius();
        } else if (OdDbArc* arc = OdDbArc::cast(o.get()).get()) {
            c = arc->center();
            r = arc->radius();
            // Only the arc's own sweep picks it.
            double a = std::atan2(point.y - c.y, point.x - c.x) - arc->startAngle();
            double sweep = arc->endAngle() - arc->startAngle();
            const double turn = 2.0 * M_PI;
            // The double fmod brings both angles into the range from 0 to one turn, so arcs that
            // cross angle 0 work. For an arc from 350 to 10 degrees the sweep is -340, which
            // becomes 20; a point at 5 degrees gives 15 and is accepted, one at 30 gives 40 and is
            // skipped.
            a = std::fmod(std::fmod(a, turn) + turn, turn);
            sweep = std::fmod(std::fmod(sweep, turn) + turn, turn);
            if (a > sweep) {
                continue;
            }
        } else {
            continue;
        }
        // The distance to the curve, not to the centre: a click at the centre of a circle of
        // radius 5 is 5 away from it.
        const double d = std::fabs(point.distanceTo(c) - r);
        // A curve exactly at the tolerance still counts, and of two equally near curves the later
        // one in the space wins.
        if (d <= best) {
            best = d;
            centre = c;
            radius = r;
            found = true;
        }
    }
    return found;
}

void CMeasureRadiusDragger::Drop() {
    if (m_preview) {
        m_preview->HidePreview();
        m_preview.reset();
    }
}

void CMeasureRadiusDragger::Place(const OdGePoint3d& cursor) {
    OdGeVector3d dir = cursor - m_centre;
    // A cursor on the centre has no direction, so the X axis is used instead of dividing by zero.
    dir = dir.length() > 1e-12 ? dir / dir.length() : OdGeVector3d(1, 0, 0);
    // The chord point is always on the curve: with centre (0,0), radius 5 and the cursor at (6,8),
    // the direction is (0.6,0.8) and the point (3,4).
    m_preview->GetDimension()->setFieldPoint(OdDbRadialDimension::kChordPoint, m_centre + dir * m_radius);
    m_preview->ShowPreview();
}

void CMeasureRadiusDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    } else if (m_preview) {
        Place(SnappedPoint());
        Redraw();
        handled = 1;
    }
}

void CMeasureRadiusDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        const OdGePoint3d p = TakeFirstPoint(lParam);
        double pixelsPerUnit = 1.0;
        if (m_view) {
            // The length of the transformed X axis is the number of pixels per drawing unit. At 20
            // pixels per unit the 5 pixel reach becomes 0.25 units; without a view one pixel
            // counts as one unit.
            pixelsPerUnit = m_view->worldToDeviceMatrix().getCsXAxis().length();
        }
        OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
        if (!FindRound(db, p, kPickPixels / std::max(pixelsPerUnit, 1e-300), m_centre, m_radius)) {
            RestartFirstPoint();
            return;
        }
        OdDbRadialDimensionPtr dimension = OdDbRadialDimension::createObject();
        PrepareDimension(dimension.get());
        dimension->setFieldPoint(OdDbRadialDimension::kDefPoint, m_centre);
        m_preview = std::make_shared<CDimensionEntityHelper>(m_drawParam, OdDbDimensionPtr(dimension.get()));
        // Needs m_preview, which is why it follows the creation of the helper; the dimension first
        // appears towards the picked point.
        Place(p);
        SetPrompt(kPlacePrompt);
        return;
    }
    if (m_preview) {
        Place(SnappedPoint());
        if (m_preview->Commit() == kCommitFailed) {
            return;
        }
        m_preview.reset();
        RestartFirstPoint();
        Redraw();
    }
}

void CMeasureRadiusDragger::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    Cancel(handled);
}

void CMeasureRadiusDragger::Cancel(int& handled) {
    Drop();
    RestartFirstPoint();
    Redraw();
    handled = 1;
}
