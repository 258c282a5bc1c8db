/*
 * Draws a line between two points that keeps its dashes, guide and dots at a constant pixel size,
 * with a length label and an angle arc on request. Init stores the settings and attaches the band
 * to the view; viewportDraw then works everything out again for each viewport. Layout that depends
 * on the screen is done in eye coordinates and transformed back to world just before drawing,
 * while the length is measured in world coordinates. The angle arc comes last, through DrawAngle.
 */
#include "view/tools/RubberBand.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "kit/ge/GeContext.h"

ODRX_CONS_DEFINE_MEMBERS(CRubberBand, OdRxObject)

void CRubberBand::Init(OdDbDatabasePtr database, const std::shared_ptr<TEntityAddToViewParam>& param,
                       const OdGePoint3d& start, double textHeight, int precision, double lengthFactor,
                       int angle, int dashed, int lengthLabel) {
    // Init may be called on a band already shown, so it leaves its old view before its settings
    // change. Attaching comes last, when the band is complete; both ends are the start until the
    // end is moved.
    EraseFromView();
    m_start = start;
    m_end = start;
    m_textHeight = textHeight;
    m_precision = precision;
    m_lengthFactor = lengthFactor;
    m_angle = angle;
    m_dashed = dashed;
    m_lengthLabel = lengthLabel;
    AttachTo(database, param ? param->view : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
             param ? param->snapManager : IQZSnapManagerPtr());
}

OdString CRubberBand::FormatLength(double length, int precision) {
    char buffer[128];
    // Precision 0 cuts the fraction off, while other values round: 12.9 gives "12" at precision 0,
    // and 12.96 gives "13.0" at precision 1. A negative precision is clamped to 0 decimals but
    // still rounds, so 12.9 gives "13".
    if (precision == 0) {
        std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<std::int64_t>(length));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(precision, 0, 16), length);
    }
    return OdString(buffer);
}

namespace {

// The part [from, to] of the eye segment a..b (parameters in its length) inside the view's rectangle;
// false when none of it is.
bool VisibleStretch(const OdGiViewportDraw* vd, const OdGePoint3d& a, const OdGePoint3d& b, double pixel,
                    double& from, double& to) {
    OdGePoint2d lo;
    OdGePoint2d hi;
    vd->viewport().getViewportDcCorners(lo, hi);
    // The rectangle is taken as centred on the eye origin, half its pixel size to each side. from
    // and to come in as the whole segment and are narrowed by x, then by y: from (-100, 0) to
    // (300, 0) with a half width of 50, the stretch 0 to 400 shrinks to 50 to 150.
    const double half[2] = {std::fabs(hi.x - lo.x) * pixel / 2, std::fabs(hi.y - lo.y) * pixel / 2};
    OdGeVector3d d(b.x - a.x, b.y - a.y, 0);
    const double length = d.length();
    d /= length;
    const double start[2] = {a.x, a.y};
    const double dir[2] = {d.x, d.y};
    for (int i = 0; i < 2; ++i) {
        // A segment parallel to this pair of edges never crosses them: it lies between them along
        // its whole length or is out of sight.
        if (std::fabs(dir[i]) < 1e-15) {
            if (std::fabs(start[i]) > half[i]) {
                return false;
            }
            continue;
        }
        double t1 = (-half[i] - start[i]) / dir[i];
        double t2 = (half[i] - start[i]) / dir[i];
        // A segment running toward smaller coordinates meets the far edge first, so the two
        // crossings are put in order.
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        from = std::max(from, t1);
        to = std::min(to, t2);
    }
    return from <= to;
}

}  // namespace

void CRubberBand::viewportDraw(OdGiViewportDraw* vd) const {
    const OdGiViewport& vp = vd->viewport();
    const OdGeMatrix3d toEye = vp.getWorldToEyeTransform();
    const OdGeMatrix3d toWorld = vp.getEyeToWorldTransform();
    OdGePoint3d s = m_start;
    OdGePoint3d e = m_end;
    s.transformBy(toEye);
    e.transformBy(toEye);
    // The label reads left to right on screen whichever way the band was drawn.
    const bool endUpper = e.y >= s.y;
    const OdGePoint3d& upperWorld = endUpper ? m_end : m_start;
    const OdGePoint3d& lowerWorld = endUpper ? m_start : m_end;
    const OdGePoint3d upper = endUpper ? e : s;
    const OdGePoint3d lower = endUpper ? s : e;
    // With equal x the upper point comes first, so a vertical band reads downward.
    const bool fromUpper = !(upper.x > lower.x);
    const OdGePoint3d readFrom = fromUpper ? upper : lower;
    const OdGePoint3d readTo = fromUpper ? lower : upper;

    const double length = upperWorld.distanceTo(lowerWorld);
    const double pixel = PixelSizeAt(vd, upperWorld);
    // A band shorter than a pixel gets a plain line and no label or angle. Past this point length
    // and pixel are both above zero, which the divisions below rely on. The negated test also
    // catches a pixel size that is not a number.
    if (length < pixel || !(pixel > 0)) {
        vd->subEntityTraits().setColor(40);
        DrawSegment(vd, m_start, m_end);
        return;
    }

    if (m_extension) {
        OdGePoint2d lo;
        OdGePoint2d hi;
        vp.getViewportDcCorners(lo, hi);
        const double side = std::max(std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)) * pixel;
        // Twice the number of 6-pixel dash periods that fit the longer side of the view: 1200
        // pixels give 200 periods and a cap of 400. The cap is raised to at least 1 below because
        // 0 would mean no limit.
        const int cap = 2 * int(side / (6 * pixel));
        const OdGePoint3d& from = m_extensionFromEnd ? m_end : m_start;
        DrawDashedGuide(vd, from, from + (m_end - m_start), std::max(cap, 1));
    }

    // Set after the guide, which draws in a colour of its own.
    vd->subEntityTraits().setColor(m_lineColor);
    if (m_dashed) {
        const OdGeVector3d along = (lowerWorld - upperWorld) / length;
        const double dash = 20 * pixel;
        const double step = 30 * pixel;
        // Only the stretch the view shows is dashed: zoomed far in, a band may be millions of dashes
        // long. The dashes keep their places counted from the upper point.
        double from = 0;
        double to = length;
        if (VisibleStretch(vd, upper, lower, pixel, from, to)) {
            // Starts with the dash that begins at or before the visible part. With a pixel of 1
            // and from at 100, k is 3 and the first dash runs from 90 to 110. The counter is a
            // double, so a far-off dash cannot overflow an integer. The last dash is cut at the
            // band's end.
            for (double k = std::floor(from / step); k * step < to; k += 1) {
                const double t = k * step;
                DrawSegment(vd, upperWorld + along * t, upperWorld + along * std::min(t + dash, length));
            }
        }
    } else {
        DrawSegment(vd, m_start, m_end);
    }

    const OdGeVector3d normal = CurrentUcsNormal(m_database.get());
    if (m_lengthLabel) {
        m_label = FormatLength(length * m_lengthFactor, m_precision);
        const double w = LabelTextWidth(m_database.get(), m_label, m_textHeight);
        OdGeVector3d a = readTo - readFrom;
        // The label follows the band as seen on screen, so its depth is dropped before the
        // direction is normalised.
        a.z = 0;
        a.normalize();
        const OdGeVector3d p(-a.y, a.x, 0);
        // Centres the text along the band and lifts it by one text height: a length of 100 and a
        // width of 40 start it 30 along. A label wider than the band gets a negative offset and
        // sticks out equally at both ends. As the reading direction runs left to right, p points
        // to the upper side.
        OdGePoint3d at = readFrom + a * ((length - w) / 2) + p * m_textHeight;
        at.transformBy(toWorld);
        OdGeVector3d dir = a;
        dir.transformBy(toWorld);
        vd->subEntityTraits().setColor(m_lengthTextColor);
        vd->geometry().text(at, normal, dir, m_textHeight, 1.0, 0.0, m_label);
    }
    if (m_angle) {
        DrawAngle(vd);
    }
}

bool CRubberBand::DrawAngle(OdGiViewportDraw* vd) const {
    const OdGiViewport& vp = vd->viewport();
    const OdGeMatrix3d toEye = vp.getWorldToEyeTransform();
    const OdGeMatrix3d toWorld = vp.getEyeToWorldTransform();
    OdGePoint3d s = m_start;
    OdGePoint3d e = m_end;
    s.transformBy(toEye);
    e.transformBy(toEye);
    const double tol = OdGeContext::gTol.equalVector();
    // A band pointing straight right has no angle to show.
    if (e.x > s.x && std::fabs(e.y - s.y) <= tol) {
        return false;
    }
    const double r = 10 * PixelSizeAt(vd, m_start);
    OdGeVector3d v(e.x - s.x, e.y - s.y, 0);
    const double c = v.length();
    if (!(r > 0) || !(c > 0)) {
        return false;
    }
    v /= c;
    // Rounding can push v.x slightly past 1, where acos would give no number, hence the clamp. The
    // sweep is 0 to pi, without a side.
    const double sweep = std::acos(std::clamp(v.x, -1.0, 1.0));
    // Above (or level with) the start the arc runs counter-clockwise from the horizontal to the band;
    // below it runs from the band up to the horizontal. Either way the dots go from the horizontal out.
    const double sense = e.y >= s.y ? 1.0 : -1.0;
    std::vector<OdGePoint3d> dots;
    dots.push_back(s);
    for (double d = r; d < c; d += r) {
        dots.emplace_back(s.x + d, s.y, s.z);
    }
    // The last dot of the horizontal sits exactly at the radius, where the arc begins, even if the
    // 10-pixel steps do not end there.
    dots.emplace_back(s.x + c, s.y, s.z);
    // Arc length over dot spacing, at least 1: a radius of 100, a quarter turn and a spacing of 10
    // give 15 samples. The last one falls on the band's end.
    const int samples = std::max(1, int(c * sweep / r));
    for (int k = 1; k <= samples; ++k) {
        const double t = sense * sweep * k / samples;
        dots.emplace_back(s.x + c * std::cos(t), s.y + c * std::sin(t), s.z);
    }
    vd->subEntityTraits().setColor(m_markerColor);
    for (OdGePoint3d& dot : dots) {
        dot.transformBy(toWorld);
        // A dot is a polyline whose two points coincide.
        const OdGePoint3d one[2] = {dot, dot};
        vd->geometry().polyline(2, one);
    }

    // The sweep in whole degrees (a hair added so that 90 computed as 89.999... still reads 90).
    const int degrees = int(sweep * 180.0 / std::numbers::pi + 1e-9);
    wchar_t text[32];
    std::swprintf(text, 32, L"%d\u00B0", degrees);
    const OdString label(text);
    const double w = LabelTextWidth(m_database.get(), label, m_textHeight);
    const double mid = sense * sweep / 2;
    // Text is placed by its lower left corner, so half its width and height are taken off to
    // centre it on the middle of the arc. For a band 100 long going straight up from the origin,
    // the middle is about (70.7, 70.7); a text 12 wide and 8 high then starts at (64.7, 66.7).
    OdGePoint3d at(s.x + c * std::cos(mid) - w / 2, s.y + c * std::sin(mid) - m_textHeight / 2, s.z);
    at.transformBy(toWorld);
    OdGeVector3d dir(1, 0, 0);
    dir.transformBy(toWorld);
    vd->subEntityTraits().setColor(m_angleTextColor);
    vd->geometry().text(at, CurrentUcsNormal(m_database.get()), dir, m_textHeight, 1.0, 0.0, label);
    return true;
}
