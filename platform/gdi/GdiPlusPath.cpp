// GDI+ matrices, pens and paths: the geometry that Graphics draws through Cairo.
#include <algorithm>
#include <cmath>

#include "platform/gdi/GdiPlus.h"

namespace Gdiplus {
namespace {

constexpr double kPi = 3.14159265358979323846;

// a then b, in the row-vector convention of GDI+ (p * a * b).
void Product(const double a[6], const double b[6], double out[6]) {
    // The product goes into a local array first because callers pass m_m as both input and output;
    // writing straight to out would overwrite terms still to be read.
    const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                         a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                         a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
    std::copy(r, r + 6, out);
}

bool Finite(double v) {
    return std::isfinite(v);
}

}  // namespace

// ---- Matrix ----------------------------------------------------------------------------------------

void Matrix::Combine(const double op[6], MatrixOrder order) {
    // Append applies op after the existing transform, while any other order applies it before.
    // With a scale of 2 in place, translating x by 10 gives 2x + 10 when appended and 2(x + 10) =
    // 2x + 20 when prepended.
    if (order == MatrixOrderAppend) {
        Product(m_m, op, m_m);
    } else {
        Product(op, m_m, m_m);
    }
}

Status Matrix::Reset() {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m_m);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) {
    const double op[6] = {1, 0, 0, 1, dx, dy};
    Combine(op, order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) {
    const double op[6] = {sx, 0, 0, sy, 0, 0};
    Combine(op, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
    const double r = angle * kPi / 180.0;
    // Neither value comes out as an exact zero at every right angle: the cosine of 90 degrees is
    // about 6e-17. After the snapping below, a 90 degree turn is {0, 1, -1, 0, 0, 0}, which takes
    // (1, 0) to (0, 1).
    double c = std::cos(r);
    double s = std::sin(r);
    // Right angles exactly, so that a quarter turn keeps pixels on pixels.
    if (std::fabs(c) < 1e-12) {
        c = 0;
    }
    if (std::fabs(s) < 1e-12) {
        s = 0;
    }
    const double op[6] = {c, s, -s, c, 0, 0};
    Combine(op, order);
    return Ok;
}

// Builds the whole turn in a separate matrix, always appending, and only then applies the caller's
// order once, so the three parts stay together. For 90 degrees about (10, 0), the point (11, 0)
// goes to (1, 0), then (0, 1), then (10, 1).
Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
    Matrix op;
    op.Translate(-center.X, -center.Y, MatrixOrderAppend);
    op.Rotate(angle, MatrixOrderAppend);
    op.Translate(center.X, center.Y, MatrixOrderAppend);
    Combine(op.m_m, order);
    return Ok;
}

Status Matrix::Multiply(const Matrix* other, MatrixOrder order) {
    if (!other) {
        return InvalidParameter;
    }
    Combine(other->m_m, order);
    return Ok;
}

Status Matrix::Invert() {
    const double det = m_m[0] * m_m[3] - m_m[1] * m_m[2];
    // A refused matrix is left unchanged. IsInvertible uses the same limit, so the two must be
    // changed together.
    if (!Finite(det) || std::fabs(det) < 1e-12) {
        return InvalidParameter;
    }
    // All six results are held in locals because each formula reads the old elements. The
    // translation terms use the inverted a to d with the old offsets: a scale of 2 with an x
    // offset of 10 inverts to 0.5 and -5, so 30 goes back to 10.
    const double a = m_m[3] / det;
    const double b = -m_m[1] / det;
    const double c = -m_m[2] / det;
    const double d = m_m[0] / det;
    const double e = -(m_m[4] * a + m_m[5] * c);
    const double f = -(m_m[4] * b + m_m[5] * d);
    m_m[0] = a;
    m_m[1] = b;
    m_m[2] = c;
    m_m[3] = d;
    m_m[4] = e;
    m_m[5] = f;
    return Ok;
}

Status Matrix::GetElements(REAL* m) const {
    if (!m) {
        return InvalidParameter;
    }
    for (int i = 0; i < 6; ++i) {
        // Elements are kept as doubles and narrowed only here, so repeated operations do not round
        // to REAL at each step. The caller's array must have room for six values.
        m[i] = static_cast<REAL>(m_m[i]);
    }
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    const double values[6] = {m11, m12, m21, m22, dx, dy};
    std::copy(values, values + 6, m_m);
    return Ok;
}

Status Matrix::TransformPoints(PointF* points, INT count) const {
    if (!points || count < 0) {
        return InvalidParameter;
    }
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, since the new Y also depends on the
        // old X. A count of zero is accepted and does nothing.
        const double x = points[i].X;
        const double y = points[i].Y;
        points[i].X = static_cast<REAL>(x * m_m[0] + y * m_m[2] + m_m[4]);
        points[i].Y = static_cast<REAL>(x * m_m[1] + y * m_m[3] + m_m[5]);
    }
    return Ok;
}

BOOL Matrix::IsIdentity() const {
    // The comparison is exact, so a matrix brought back near identity by rounding operations may
    // not count as one.
    return m_m[0] == 1 && m_m[1] == 0 && m_m[2] == 0 && m_m[3] == 1 && m_m[4] == 0 && m_m[5] == 0;
}

BOOL Matrix::IsInvertible() const {
    const double det = m_m[0] * m_m[3] - m_m[1] * m_m[2];
    return Finite(det) && std::fabs(det) >= 1e-12;
}

// ---- Pen -------------------------------------------------------------------------------------------

Pen::Pen(const Brush* brush, REAL width)
    : m_color(brush ? brush->ArgbValue() : 0xFF000000u), m_width(width) {}

Status Pen::SetColor(const Color& color) {
    m_color = color;
    return Ok;
}

Status Pen::GetColor(Color* color) const {
    if (!color) {
        return InvalidParameter;
    }
    *color = m_color;
    return Ok;
}

Status Pen::SetWidth(REAL width) {
    // Written as a negated comparison so that NaN is refused along with negative widths. Zero is
    // accepted.
    if (!(width >= 0) || !Finite(width)) {
        return InvalidParameter;
    }
    m_width = width;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap) {
    m_startCap = startCap;
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetStartCap(LineCap cap) {
    m_startCap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap) {
    m_endCap = cap;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin join) {
    m_join = join;
    return Ok;
}

Status Pen::SetMiterLimit(REAL limit) {
    // Limits below 1 are raised, not refused: 0.5 is stored as 1. NaN also becomes 1, because
    // std::max keeps its first argument when the comparison is false.
    m_miterLimit = std::max<REAL>(1, limit);
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style) {
    // The range test relies on DashStyleSolid and DashStyleCustom being the lowest and highest
    // enumerators.
    if (style < DashStyleSolid || style > DashStyleCustom) {
        return InvalidParameter;
    }
    m_dashStyle = style;
    return Ok;
}

Status Pen::SetDashPattern(const REAL* lengths, INT count) {
    if (!lengths || count <= 0 || count % 2 != 0) {
        return InvalidParameter;
    }
    // Every length is checked before anything is stored, so a refused pattern leaves the previous
    // pattern and style in place. The test also catches NaN.
    for (INT i = 0; i < count; ++i) {
        if (!(lengths[i] > 0) || !Finite(lengths[i])) {
            return InvalidParameter;
        }
    }
    m_custom.assign(lengths, lengths + count);
    // Setting a pattern selects the custom style too, as DashLengths reads m_custom only under
    // that style.
    m_dashStyle = DashStyleCustom;
    return Ok;
}

Status Pen::SetDashOffset(REAL offset) {
    m_dashOffset = offset;
    return Ok;
}

// Returns alternating dash and gap lengths, not scaled by the pen width here. An empty list stands
// for a solid line.
std::vector<REAL> Pen::DashLengths() const {
    switch (m_dashStyle) {
        case DashStyleDash:
            return {3, 1};
        case DashStyleDot:
            return {1, 1};
        case DashStyleDashDot:
            return {3, 1, 1, 1};
        case DashStyleDashDotDot:
            return {3, 1, 1, 1, 1, 1};
        case DashStyleCustom:
            return m_custom;
        default:
            return {};
    }
}

// ---- GraphicsPath ------------------------------------------------------------------------------------

void GraphicsPath::JoinTo(const PointF& p) {
    if (m_open) {
        // Reading back() depends on m_open being true only after a step has been added. A curve
        // ends at its third point, the other kinds at their first.
        const PointF& last = m_steps.back().kind == Step::Curve ? m_steps.back().p[2] : m_steps.back().p[0];
        if (last.X != p.X || last.Y != p.Y) {
            m_steps.push_back(Step{Step::Line, {p, {}, {}}});
        }
        return;
    }
    m_steps.push_back(Step{Step::Move, {p, {}, {}}});
    m_open = true;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
    JoinTo(PointF(x1, y1));
    m_steps.push_back(Step{Step::Line, {PointF(x2, y2), {}, {}}});
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
    if (!points || count < 1) {
        return InvalidParameter;
    }
    // With a count of 1 this is the only effect: a new figure's start, or a line to that point.
    JoinTo(points[0]);
    for (INT i = 1; i < count; ++i) {
        m_steps.push_back(Step{Step::Line, {points[i], {}, {}}});
    }
    return Ok;
}

// An elliptic arc as cubic curves of at most a quarter turn each. GDI+ angles are angles on the
// screen from the centre, not the ellipse's parameter: each is turned into the parameter first.
void GraphicsPath::ArcSteps(double x, double y, double w, double h, double start, double sweep) {
    const double rx = w / 2;
    const double ry = h / 2;
    const double cx = x + rx;
    const double cy = y + ry;
    sweep = std::clamp(sweep, -360.0, 360.0);
    // For radii 2 and 1, an angle of 45 degrees becomes a parameter of about 63.4 degrees, whose
    // point (0.894, 0.894) does lie on the 45 degree ray. Since atan2 drops whole turns, remainder
    // restores them: at 270 degrees it yields -90, the difference of -360 reduces to 0, and the
    // result stays 270.
    auto parameter = [rx, ry](double degrees) {
        const double a = degrees * kPi / 180;
        double diff = std::atan2(rx * std::sin(a), ry * std::cos(a)) - a;
        diff = std::remainder(diff, 2 * kPi);
        return a + diff;
    };
    auto at = [&](double t) {
        return PointF(static_cast<REAL>(cx + rx * std::cos(t)), static_cast<REAL>(cy + ry * std::sin(t)));
    };
    // The small subtraction stops rounding from adding a piece at exact multiples of 90. A sweep
    // of 360 gives 4 pieces and 100 gives 2; a zero sweep still gives one curve, collapsed to a
    // point.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    double t0 = parameter(start);
    JoinTo(at(t0));
    for (int i = 1; i <= pieces; ++i) {
        // Computed from the start angle each time, so rounding does not build up and the last
        // piece ends at start + sweep.
        const double geometric = start + sweep * i / pieces;
        double t1 = parameter(geometric);
        // Keep turning the way the sweep goes.
        while (sweep > 0 && t1 < t0) {
            t1 += 2 * kPi;
        }
        while (sweep < 0 && t1 > t0) {
            t1 -= 2 * kPi;
        }
        // The handle length that makes a cubic follow the arc closely, about 0.5523 for a quarter
        // turn. On a circle of radius 100 centred at the origin, the piece from (100, 0) has its
        // first control point near (100, 55.2). The factor takes the sign of the turn, so negative
        // sweeps need no separate case.
        const double k = 4.0 / 3.0 * std::tan((t1 - t0) / 4);
        const PointF p0 = at(t0);
        const PointF p3 = at(t1);
        const PointF p1(static_cast<REAL>(p0.X - k * rx * std::sin(t0)),
                        static_cast<REAL>(p0.Y + k * ry * std::cos(t0)));
        const PointF p2(static_cast<REAL>(p3.X + k * rx * std::sin(t1)),
                        static_cast<REAL>(p3.Y - k * ry * std::cos(t1)));
        m_steps.push_back(Step{Step::Curve, {p1, p2, p3}});
        t0 = t1;
    }
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
    if (!(width > 0) || !(height > 0)) {
        return InvalidParameter;
    }
    // No new figure is started, so an arc added to an open figure is connected to it by a line.
    ArcSteps(x, y, width, height, startAngle, sweepAngle);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
    JoinTo(p1);
    m_steps.push_back(Step{Step::Curve, {p2, p3, p4}});
    return Ok;
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
    // One start point plus three per curve: 4, 7, 10 and so on.
    if (!points || count < 4 || (count - 1) % 3 != 0) {
        return InvalidParameter;
    }
    JoinTo(points[0]);
    for (INT i = 1; i + 2 < count; i += 3) {
        m_steps.push_back(Step{Step::Curve, {points[i], points[i + 1], points[i + 2]}});
    }
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r) {
    const PointF corners[4] = {PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y),
                               PointF(r.X + r.Width, r.Y + r.Height), PointF(r.X, r.Y + r.Height)};
    return AddPolygon(corners, 4);
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height) {
    if (!(width > 0) || !(height > 0)) {
        return InvalidParameter;
    }
    // Without this, JoinTo would connect the ellipse to an open figure. The ellipse becomes one
    // Move, four curves and a Close, which GetPointCount reports as 13 points.
    StartFigure();
    ArcSteps(x, y, width, height, 0, 360);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
    if (!points || count < 3) {
        return InvalidParameter;
    }
    // Ends the current figure without closing it, so the polygon begins with its own Move.
    StartFigure();
    AddLines(points, count);
    return CloseFigure();
}

Status GraphicsPath::AddPath(const GraphicsPath* other, BOOL connect) {
    if (!other) {
        return InvalidParameter;
    }
    bool first = true;
    for (const Step& s : other->m_steps) {
        // Only the first Move can be turned into a connection; later figures of the other path
        // remain separate. If this path has no open figure, JoinTo records a Move anyway.
        if (s.kind == Step::Move && first && connect) {
            JoinTo(s.p[0]);
        } else {
            if (s.kind == Step::Move) {
                StartFigure();
                JoinTo(s.p[0]);
            } else {
                m_steps.push_back(s);
                // Keeps m_open in step with the copied data, so later segments continue the last
                // figure unless it was closed.
                m_open = s.kind != Step::Close;
            }
        }
        first = false;
    }
    return Ok;
}

Status GraphicsPath::StartFigure() {
    m_open = false;
    return Ok;
}

Status GraphicsPath::CloseFigure() {
    // Repeated calls add only one Close. A figure already left through StartFigure is not reached
    // from here; CloseAllFigures handles those.
    if (m_open) {
        m_steps.push_back(Step{Step::Close, {}});
        m_open = false;
    }
    return Ok;
}

Status GraphicsPath::CloseAllFigures() {
    std::vector<Step> closed;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        closed.push_back(m_steps[i]);
        // A figure ends at the last step or just before a Move. Move, Line, Move, Line, Close
        // becomes Move, Line, Close, Move, Line, Close: the figure that was already closed gets no
        // second Close.
        const bool figureEnds = i + 1 == m_steps.size() || m_steps[i + 1].kind == Step::Move;
        if (figureEnds && m_steps[i].kind != Step::Close) {
            closed.push_back(Step{Step::Close, {}});
        }
    }
    m_steps = std::move(closed);
    m_open = false;
    return Ok;
}

Status GraphicsPath::Reset() {
    m_steps.clear();
    m_open = false;
    m_fillMode = FillModeAlternate;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode) {
    m_fillMode = mode;
    return Ok;
}

INT GraphicsPath::GetPointCount() const {
    INT n = 0;
    for (const Step& s : m_steps) {
        // A curve stores its two control points and its end; its start belongs to the step before.
        // Close adds no point.
        n += s.kind == Step::Curve ? 3 : s.kind == Step::Close ? 0 : 1;
    }
    return n;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
    if (!bounds) {
        return InvalidParameter;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const Step& s : m_steps) {
        // Control points are measured as well, so the box encloses each curve but can be larger
        // than it.
        const int n = s.kind == Step::Curve ? 3 : s.kind == Step::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            PointF p = s.p[i];
            if (matrix) {
                matrix->TransformPoints(&p, 1);
            }
            // The first point seeds the box; starting from the zeros would stretch it to the
            // origin. A path without points keeps those zeros.
            x0 = any ? std::min<double>(x0, p.X) : p.X;
            y0 = any ? std::min<double>(y0, p.Y) : p.Y;
            x1 = any ? std::max<double>(x1, p.X) : p.X;
            y1 = any ? std::max<double>(y1, p.Y) : p.Y;
            any = true;
        }
    }
    // Half the width is added on every side, after the matrix has been applied to the points. A
    // width of 4 turns a box at (10, 10) sized 20 by 20 into one at (8, 8) sized 24 by 24.
    const double half = pen ? pen->GetWidth() / 2.0 : 0;
    *bounds = RectF(static_cast<REAL>(x0 - half), static_cast<REAL>(y0 - half),
                    static_cast<REAL>(x1 - x0 + 2 * half), static_cast<REAL>(y1 - y0 + 2 * half));
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
    if (!matrix) {
        return InvalidParameter;
    }
    for (Step& s : m_steps) {
        // Control points move with the end points: an affine map of a cubic's points gives the
        // mapped curve, so arcs need no rebuilding.
        matrix->TransformPoints(s.p, s.kind == Step::Curve ? 3 : 1);
    }
    return Ok;
}

}  // namespace Gdiplus
