/*
 * Moves the view to one item, scales it to a readable size and draws an outline round it in the
 * helper view. Show runs the steps in order: remove the old outline, centre, zoom, then build a
 * polyline and wrap it in a drawable. The frame and the drawable share that polyline, which is
 * read again at each draw, so SetWidth can change it in place. With four points the outline is a
 * closed rectangle; with another number it is an open line through them.
 */
#include "view/tools/SelectRectFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/ge/GeContext.h"
#include "view/tools/ViewRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CSelectRectFrame, OdRxObject)

namespace {

// Draws the outline polyline (not in any database) with its colour; wide segments as filled bands.
class COutlineDrawable : public OdGiDrawable {
public:
    explicit COutlineDrawable(OdDbPolylinePtr outline) : m_outline(std::move(outline)) {}
    bool worldDraw(OdGiWorldDraw* wd) const override {
        const unsigned n = m_outline->numVerts();
        if (n == 0) {
            return false;
        }
        wd->subEntityTraits().setTrueColor(m_outline->color());
        std::vector<OdGePoint3d> pts;
        for (unsigned i = 0; i < n; ++i) {
            OdGePoint3d p;
            m_outline->getPointAt(i, p);
            pts.push_back(p);
        }
        // The first point is repeated so that the closing segment is drawn like the others.
        if (m_outline->isClosed()) {
            pts.push_back(pts.front());
        }
        const double half = m_outline->getConstantWidth() / 2;
        if (half > 0) {
            wd->subEntityTraits().setFillType(kOdGiFillAlways);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                OdGeVector3d d = pts[i + 1] - pts[i];
                // Two equal neighbours give no direction to normalise, so that segment is skipped.
                if (d.length() <= 0) {
                    continue;
                }
                d.normalize();
                // The direction turned a quarter counter-clockwise, half a width long: direction
                // (1, 0) with width 10 gives (0, 5), so the band reaches 5 to either side of the
                // segment.
                const OdGeVector3d side(-d.y * half, d.x * half, 0);
                const OdGePoint3d band[4] = {pts[i] + side, pts[i + 1] + side, pts[i + 1] - side,
                                             pts[i] - side};
                wd->geometry().polygon(4, band);
            }
            return true;
        }
        wd->geometry().polyline(std::int32_t(pts.size()), pts.data());
        return true;
    }

private:
    OdDbPolylinePtr m_outline;
};

}  // namespace

CSelectRectFrame::CSelectRectFrame() {
    m_color.setColorIndex(40);
}

CSelectRectFrame::~CSelectRectFrame() {
    // Otherwise the helper view would go on holding an outline whose frame is gone.
    Hide();
}

void CSelectRectFrame::Init(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView,
                            OdGsModelPtr model, CadViewChangedFn viewChanged) {
    m_database = database;
    m_view = view;
    m_helperView = helperView;
    m_model = model;
    m_viewChanged = std::move(viewChanged);
}

void CSelectRectFrame::Hide() {
    if (!m_shown) {
        return;
    }
    m_shown = 0;
    if (m_helperView && m_outlineDrawable) {
        // The view is given a raw pointer, so the drawable is erased before its reference is
        // released.
        m_helperView->erase(m_outlineDrawable.get());
    }
    m_outlineDrawable.release();
    m_outline.release();
}

// Limits the width to half the shorter side: sides of 100 and 40 with 30 requested give 20. It
// reads points 0 to 2, so callers check for four points first.
double CSelectRectFrame::OutlineWidth(double requested) const {
    const double a = (m_points[1] - m_points[0]).length();
    const double b = (m_points[2] - m_points[0]).length();
    return std::min(std::min(a, b) / 2, requested);
}

// The rectangle's vertices in drawing order, scaled about its centre so the band lies outside the
// item.
void CSelectRectFrame::FillRectangle(double width) {
    // Lower left, upper left, upper right, lower right: this order walks round the edge, while 0,
    // 1, 2, 3 would cross the middle.
    for (int idx : {0, 2, 3, 1}) {
        m_outline->addVertexAt(m_outline->numVerts(), OdGePoint2d(m_points[idx].x, m_points[idx].y), 0, -1,
                               -1);
    }
    m_outline->setClosed(true);
    if (width > 0) {
        const double l = (m_points[1] - m_points[0]).length();
        if (l > 0) {
            // Points 0 and 3 are opposite corners, so this is the centre. The factor comes from
            // the first side: length 100 and width 10 give 120 / 100 = 1.2, which moves each end
            // of that side out by 10. The other side grows by the same factor, not by the same
            // distance.
            const OdGePoint3d mid((m_points[0].x + m_points[3].x) / 2, (m_points[0].y + m_points[3].y) / 2,
                                  (m_points[0].z + m_points[3].z) / 2);
            m_outline->transformBy(OdGeMatrix3d().setToScaling((2 * width + l) / l, mid));
        }
    }
}

void CSelectRectFrame::Show(const OdGePoint3dArray& points, const OdCmColor& color, int minSizePixels,
                            double width) {
    // Nothing to centre on: refuse before the shown state changes, so a later hide or destruction
    // never looks for an outline that was never made.
    if (points.empty()) {
        throw OdError(eInvalidIndex);
    }
    // The old outline leaves the view before the state that describes it is replaced.
    Hide();
    m_shown = 1;
    m_points = points;
    m_color = color;
    m_minSize = minSizePixels;
    m_width = width;
    // Centring comes before zooming, so the item is already in the middle when the scale changes.
    // A minimum size of zero or less keeps the present scale.
    CentreView();
    if (m_minSize > 0) {
        ZoomToFit();
    }
    m_outline = OdDbPolyline::createObject();
    m_outline->setDatabaseDefaults(m_database.get());
    m_outline->setNormal(OdGeVector3d(0, 0, 1));
    m_outline->setColor(m_color);
    if (m_points.size() == 4) {
        // The limited width goes to the polyline alone; the member keeps the requested one, which
        // SetWidth compares against.
        const double w = OutlineWidth(m_width);
        if (w > 0) {
            m_outline->setConstantWidth(w);
        }
        FillRectangle(w);
    } else {
        if (m_width > 0) {
            m_outline->setConstantWidth(m_width);
        }
        for (const auto& p : m_points) {
            m_outline->addVertexAt(m_outline->numVerts(), OdGePoint2d(p.x, p.y), 0, -1, -1);
        }
    }
    m_outlineDrawable = OdGiDrawablePtr(new COutlineDrawable(m_outline));
    if (m_helperView) {
        m_helperView->add(m_outlineDrawable.get(), m_model.get());
    }
}

void CSelectRectFrame::CentreView() {
    OdGePoint3d centre;
    const size_t n = m_points.size();
    if (n == 2) {
        // Two points give their midpoint, (0, 0) and (10, 4) giving (5, 2); four give the middle
        // of the diagonal from 0 to 3; another number gives the first point.
        centre = m_points[0] + (m_points[1] - m_points[0]) * 0.5;
    } else if (n == 4) {
        centre = m_points[0] + (m_points[3] - m_points[0]) * 0.5;
    } else {
        centre = m_points[0];
    }
    if (!m_view) {
        return;
    }
    OdGeVector3d move = centre - m_view->target();
    // The move is measured in world axes but dolly takes it along the view's own axes, so it is
    // turned first.
    move.transformBy(m_view->viewingMatrix());
    m_view->dolly(move);
    WriteViewToViewportRecord(m_view.get());
    if (m_viewChanged) {
        m_viewChanged(1);
    }
}

void CSelectRectFrame::ZoomToFit() {
    if (!m_view || m_points.size() < 3) {
        return;
    }
    const OdGsDCRect rect = m_view->screenRect();
    const long b = m_minSize;
    const long fifthW = std::labs(rect.m_max.x - rect.m_min.x) / 5;
    const long fifthH = std::labs(rect.m_min.y - rect.m_max.y) / 5;
    // The largest size in pixels allowed for each side: a fifth of the window, at most 400, but
    // not below the minimum. A window of 1000 by 800 with minimum 50 gives 200 and 160.
    const double l = b > fifthW ? double(b) : double(std::min(fifthW, 400L));
    const double m = b > fifthH ? double(b) : double(std::min(fifthH, 400L));
    const OdGeMatrix3d toDevice = m_view->worldToDeviceMatrix();
    OdGePoint3d p0 = m_points[0], p1 = m_points[1], p2 = m_points[2];
    p0.transformBy(toDevice);
    p1.transformBy(toDevice);
    p2.transformBy(toDevice);
    // A side without length on screen would lead to a division by zero below.
    if (p1.isEqualTo(p0) || p2.isEqualTo(p0)) {
        return;
    }
    const double a = std::hypot(p1.x - p0.x, p1.y - p0.y);
    const double bb = std::hypot(p2.x - p0.x, p2.y - p0.y);
    double factor;
    // Too small: the shorter side is brought up to the minimum unless the longer one would pass
    // its limit. Sides of 20 and 100 with minimum 50 ask for 2.5, but 250 is over a limit of 160,
    // so the factor is 1.6.
    if (b > a || b > bb) {
        if (a < bb) {
            factor = b / a;
            if (bb * factor > m) {
                factor = m / bb;
            }
        } else {
            factor = b / bb;
            if (a * factor > l) {
                factor = l / a;
            }
        }
    } else if (a <= l && bb <= m) {
        return;
    } else {
        // Too large: the longer side is brought down to its limit, so 400 against a limit of 200
        // gives 0.5.
        factor = a > bb ? l / a : m / bb;
    }
    m_view->zoom(factor);
    WriteViewToViewportRecord(m_view.get());
    if (m_viewChanged) {
        m_viewChanged(0);
    }
}

bool CSelectRectFrame::SetWidth(double width) {
    if (std::fabs(m_width - width) <= OdGeContext::gTol.equalVector()) {
        return false;
    }
    m_width = width;
    if (!m_outline) {
        return true;
    }
    if (m_points.size() != 4) {
        m_outline->setConstantWidth(std::max(width, 0.0));
        return true;
    }
    // A negative width counts as zero here, which leaves a thin line on the item's own edge.
    const double w = std::max(OutlineWidth(width), 0.0);
    m_outline->setConstantWidth(w);
    // FillRectangle appends vertices and scales all of them, so the old ones are dropped first and
    // the rectangle is built again from the unscaled points.
    m_outline->reset(false, 0);
    FillRectangle(w);
    if (m_model && m_outlineDrawable) {
        // The polyline is in no database, so the model is told directly that its drawable changed.
        m_model->onModified(m_outlineDrawable.get(), nullptr);
    }
    return true;
}
