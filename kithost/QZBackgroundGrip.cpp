/*
 * Picks a grid spacing for the current zoom, draws the grid in eye coordinates and keeps a record
 * of what was drawn. Init makes the model and must run before Attach, which hands this drawable
 * and that model to a view. viewportDraw then gets a world spacing from GridSpacingFor, converts
 * it to eye units, widens the visible rectangle to grid lines with GridSnapDown and GridSnapUp,
 * and draws minor lines before major ones. The finished record is swapped in under m_dataMutex,
 * where GetGridData reads it; Detach clears it.
 */
#include "kithost/QZBackgroundGrip.h"

#include <cmath>

#include "kit/db/CmColor.h"
#include "kit/gs/GsDevice.h"
#include "kit/runtime/OdError.h"

namespace {

constexpr int kMaxSpacingSteps = 64;

bool Finite(double v) {
    return std::isfinite(v);
}

// Cuts towards zero to a 64-bit integer.
double Trunc(double v) {
    return double(static_cast<long long>(v));
}

}  // namespace

// The first measured size e fixes the direction of the search and is not updated; f is the size at
// the current spacing. With limits 20 and 60 and a start of 1000 that measures 500 pixels, the
// sizes run 500, 100, 20 and the result is 40. A start that measures 3 grows through 15 to 75 and
// gives 25000, so the result may lie outside the limits.
double GridSpacingFor(const OdGeMatrix3d& d, double startSpacing, double minimumCell, double maximumCell) {
    const OdGePoint3d o = d * OdGePoint3d(0, 0, 0);
    double c = startSpacing;
    double e = -1;
    // The search takes one step per factor of 5; a matrix that makes every cell look alike (zero,
    // infinite or not-a-number sizes) would never end it, so the steps are bounded and such a view
    // gets no grid.
    for (int step = 0; step < kMaxSpacingSteps; ++step) {
        const OdGePoint3d p = d * OdGePoint3d(c, c, 0);
        const double f = (p - o).length();
        if (!Finite(f) || f <= 0 || !Finite(c) || c <= 0) {
            return 0;
        }
        if (e <= 0) {
            e = f;
        }
        if (e < minimumCell) {
            if (f >= minimumCell) {
                return c;
            }
            c *= 5;
        } else {
            if (e <= maximumCell || f <= maximumCell) {
                return c;
            }
            c /= 5;
        }
    }
    return 0;
}

// The margin turns truncation into rounding outwards below g. With g 0, s 10 and margin 9, v = 27
// gives 20 and v = -12 gives -20. An edge less than a tenth of a step past a line stays on it:
// -20.5 also gives -20.
double GridSnapDown(double v, double g, double s, double margin) {
    if (v >= g) {
        return g + Trunc((v - g) / s) * s;
    }
    return g - Trunc((g - v + margin) / s) * s;
}

// Mirror of GridSnapDown: the margin applies above g. With g 0, s 10 and margin 9, 12 gives 20 and
// -27 gives -20.
double GridSnapUp(double v, double g, double s, double margin) {
    if (v >= g) {
        return g + Trunc((v - g + margin) / s) * s;
    }
    return g - Trunc((g - v) / s) * s;
}

ODRX_DEFINE_MEMBERS2(CQZBackgroundGrip, OdRxObject, L"CQZBackgroundGrip", L"", L"")

void CQZBackgroundGrip::RegisterClass() {
    if (!odrxIsClassRegistered(L"CQZBackgroundGrip")) {
        rxInit();
    }
}

CQZBackgroundGrip::~CQZBackgroundGrip() {
    if (m_attached) {
        Detach();
    }
    m_model.release();
    m_view.release();
}

void CQZBackgroundGrip::Init(OdDbDatabase*, OdGsDevice* device, double minimumCell, double maximumCell) {
    m_minimumCell = minimumCell;
    m_maximumCell = maximumCell;
    m_model = device ? device->createModel() : OdGsModelPtr();
    if (m_model) {
        // The third background layer, painted beneath the drawing.
        m_model->setRenderType(OdGsModel::kUserBg3);
    }
}

// A second Attach leaves the earlier view first, so the drawable is in one view at a time. A null
// view therefore acts as a plain Detach.
void CQZBackgroundGrip::Attach(OdGsView* view) {
    if (m_attached) {
        Detach();
    }
    if (!view) {
        return;
    }
    m_view = view;
    m_view->add(this, m_model.get());
    m_attached = 1;
}

void CQZBackgroundGrip::Detach() {
    if (!m_attached) {
        return;
    }
    m_attached = 0;
    {
        // The lock covers the record only and is released before the view is called. A caller that
        // already holds the record from GetGridData keeps it alive through its own shared pointer.
        std::lock_guard lock(m_dataMutex);
        m_data.reset();
    }
    if (m_view) {
        m_view->erase(this);
    }
    m_view.release();
}

std::shared_ptr<TGripData> CQZBackgroundGrip::GetGridData() const {
    std::lock_guard lock(m_dataMutex);
    return m_data;
}

// The step must be positive or the loops would not end; viewportDraw returns early unless its
// spacing is above zero.
void CQZBackgroundGrip::DrawLines(OdGiViewportGeometry& geometry, const OdGePoint3d& first,
                                  const OdGePoint3d& second, double step) const {
    OdGePoint3d pts[2];
    for (double x = first.x; x <= second.x; x += step) {
        pts[0] = OdGePoint3d(x, first.y, -0.0);
        pts[1] = OdGePoint3d(x, second.y, -0.0);
        geometry.polylineEye(2, pts);
    }
    for (double y = first.y; y <= second.y; y += step) {
        pts[0] = OdGePoint3d(first.x, y, -0.0);
        pts[1] = OdGePoint3d(second.x, y, -0.0);
        geometry.polylineEye(2, pts);
    }
}

bool CQZBackgroundGrip::worldDraw(OdGiWorldDraw*) const {
    // Drawn per view: its cells keep their size on the screen.
    return false;
}

void CQZBackgroundGrip::viewportDraw(OdGiViewportDraw* vd) const {
    OdGsView* view = m_view.get();
    if (!view || !vd) {
        return;
    }
    const OdGiViewport& viewport = vd->viewport();
    const OdGeMatrix3d e = viewport.getWorldToEyeTransform();
    OdGePoint2d pixels;
    viewport.getNumPixelsInUnitSquare(view->target(), pixels);
    // Written as a negated comparison so that a not-a-number value is refused too.
    if (!(pixels.x > 0) || !Finite(pixels.x)) {
        return;
    }
    const double u = 1.0 / pixels.x;
    const OdGeMatrix3d d = view->worldToDeviceMatrix();
    const double c = GridSpacingFor(d, m_startSpacing, m_minimumCell, m_maximumCell);
    if (c <= 0) {
        return;
    }
    const OdGePoint3d o = d * OdGePoint3d(0, 0, 0);
    const OdGePoint3d p = d * OdGePoint3d(c, c, 0);
    // Cell width in pixels times eye units per pixel: 40 pixels at 0.5 units each give a spacing
    // of 20.
    const double s = std::fabs(p.x - o.x) * u;
    if (!(s > 0) || !Finite(s)) {
        return;
    }
    // The world origin in eye coordinates anchors both grids, so the lines stay with the drawing
    // when the view pans.
    const OdGePoint3d g = e * OdGePoint3d(0, 0, 0);

    // The visible area in eye coordinates.
    const OdGsDCRect r = view->screenRect();
    const OdGeMatrix3d deviceToEye = e * d.inverse();
    OdGePoint3d a = deviceToEye * OdGePoint3d(double(r.m_min.x), double(r.m_max.y), 0);
    OdGePoint3d b = deviceToEye * OdGePoint3d(double(r.m_max.x), double(r.m_min.y), 0);
    // The device axes may run against the eye axes; the snapping and the line loops need a to be
    // the lower corner.
    if (a.x > b.x) {
        std::swap(a.x, b.x);
    }
    if (a.y > b.y) {
        std::swap(a.y, b.y);
    }
    // A pathological zoom that would make millions of lines draws none.
    if ((b.x - a.x) / s > 4096 || (b.y - a.y) / s > 4096) {
        return;
    }

    auto data = std::make_shared<TGripData>();
    data->unitsPerPixel = u;
    data->worldToEye = e;
    data->eyeToWorld = viewport.getEyeToWorldTransform();
    const double m = s - s / 10;
    data->minorFirst = OdGePoint3d(GridSnapDown(a.x, g.x, s, m), GridSnapDown(a.y, g.y, s, m), a.z);
    data->minorSecond = OdGePoint3d(GridSnapUp(b.x, g.x, s, m), GridSnapUp(b.y, g.y, s, m), b.z);
    data->minorSpacing = s;
    const double big = 5 * s;
    // Both margins stop a tenth of a minor step short of a full step: for s = 10 they are 9 and
    // 49.
    const double bm = big - s / 10;
    data->majorFirst = OdGePoint3d(GridSnapDown(a.x, g.x, big, bm), GridSnapDown(a.y, g.y, big, bm), a.z);
    data->majorSecond = OdGePoint3d(GridSnapUp(b.x, g.x, big, bm), GridSnapUp(b.y, g.y, big, bm), b.z);
    data->majorSpacing = big;

    vd->subEntityTraits().setTrueColor(OdCmEntityColor(25, 28, 36));
    DrawLines(vd->geometry(), data->minorFirst, data->minorSecond, s);
    vd->subEntityTraits().setTrueColor(OdCmEntityColor(73, 79, 105));
    DrawLines(vd->geometry(), data->majorFirst, data->majorSecond, big);
    {
        std::lock_guard lock(m_dataMutex);
        m_data = data;
    }
}

OdRxObjectPtr CreateReferenceLineObject() {
    OdRxObjectPtr made = odrxCreateObject(L"CReferenceLine");
    OdRxClass* cls = odrxGetClass(L"CReferenceLine");
    if (!made || !cls || !made->isKindOf(cls)) {
        throw OdError_NotThatKindOfClass();
    }
    return made;
}
