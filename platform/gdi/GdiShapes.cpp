// Rectangles, frames, ellipses, round rectangles, lines and polygons, aliased as GDI draws them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"

using namespace np::gdi;

namespace {

// The pen as the drawing code uses it; the defaults describe an invisible pen.
struct PenInfo {
    bool visible = false;
    COLORREF color = 0;
    int width = 1;
    int style = PS_SOLID;
};

// Resolves the selected pen once, so the shape code need not look at the Pen object. No pen and
// PS_NULL both come back with visible false; a dcPen takes its colour from the DC state, and a
// width below 1 becomes 1. PS_INSIDEFRAME survives on wide pens because the closed shapes use it
// to move their outline inwards.
PenInfo CurrentPen(const Dc* d) {
    PenInfo info;
    const Pen* pen = d->state.pen.get();
    if (!pen || pen->style == PS_NULL) {
        return info;
    }
    info.visible = true;
    info.color = pen->dcPen ? d->state.dcPenColor : pen->color;
    info.width = std::max(pen->width, 1);
    // Wide pens are drawn solid, as GDI draws wide cosmetic styles.
    info.style = info.width > 1 && pen->style != PS_INSIDEFRAME ? PS_SOLID : pen->style;
    return info;
}

// On/off lengths of the dashed cosmetic pen styles.
std::vector<int> DashPattern(int style) {
    // Lengths alternate on and off, starting with on, and each list has an even number of entries,
    // so the pattern repeats in step. An empty list means a solid line, which is also the answer
    // for PS_INSIDEFRAME.
    switch (style) {
        case PS_DASH:
            return {18, 6};
        case PS_DOT:
            return {3, 3};
        case PS_DASHDOT:
            return {9, 6, 3, 6};
        case PS_DASHDOTDOT:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

// One-pixel lines: Bresenham, first point drawn, last point left out; the dash phase carries over from
// one segment to the next.
class ThinLine {
public:
    // Holds the painter by reference, so the painter must outlive the line. The dash phase starts
    // with the first on length.
    ThinLine(Painter& painter, const PenInfo& pen)
        : m_painter(painter), m_pen(pen), m_dash(DashPattern(pen.style)) {}

    // Plots the segment without its last point, so that the next segment can start there without
    // drawing the pixel twice. The differences are taken in 64 bits because the distance between
    // two int coordinates may not fit an int.
    void Segment(int x0, int y0, int x1, int y1) {
        const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
        const long long steps = std::max(std::llabs(dx), std::llabs(dy));
        const RECT c = m_painter.Clip().Bounds();
        // For a clip of 100 by 100 pixels this is 416 steps; anything up to that is simply walked.
        const long long reach = 2LL * ((c.right - c.left) + (c.bottom - c.top)) + 16;
        if (steps <= reach) {
            Draw(x0, y0, x1, y1);
            return;
        }
        // A line far longer than the target: step only through the part near it (Liang-Barsky), and
        // carry the dash phase over what is skipped.
        double t0 = 0, t1 = 1;
        // One entry each for the left, right, top and bottom edge of the clip grown by two pixels.
        // A negative p means the line is entering across that edge, a positive one that it is
        // leaving. From (-1000, 10) to (2000, 10) with a clip of 0 to 100 both ways, t0 is
        // 998/3000 and t1 is 1102/3000, so the part kept runs from x = -2 to x = 102.
        const double p[4] = {-static_cast<double>(dx), static_cast<double>(dx), -static_cast<double>(dy),
                             static_cast<double>(dy)};
        const double q[4] = {static_cast<double>(x0) - (c.left - 2), static_cast<double>(c.right + 2) - x0,
                             static_cast<double>(y0) - (c.top - 2), static_cast<double>(c.bottom + 2) - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) {
                    // Parallel to this edge and outside it: with t0 at least 0, an end of -1
                    // forces the miss branch below.
                    t1 = -1;
                }
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
        if (t0 >= t1) {
            // Nothing is near the clip, but the following segment must still find the phase it
            // would have had.
            AdvanceBy(steps);
            return;
        }
        const int sx = static_cast<int>(std::lround(x0 + t0 * dx)),
                  sy = static_cast<int>(std::lround(y0 + t0 * dy));
        const int ex = static_cast<int>(std::lround(x0 + t1 * dx)),
                  ey = static_cast<int>(std::lround(y0 + t1 * dy));
        // Steps are counted along the longer axis, as Draw counts them, so the larger of the two
        // offsets is the number of pixels skipped. It has to run before Draw, which reads the
        // phase.
        AdvanceBy(std::max(std::llabs(static_cast<long long>(sx) - x0),
                           std::llabs(static_cast<long long>(sy) - y0)));
        Draw(sx, sy, ex, ey);
        // The cut end is not the segment's own last point, so no later segment will plot it and it
        // is drawn here. With t1 at 1 the end is the real one and stays out.
        if (t1 < 1) {
            Plot(ex, ey);
            Advance();
        }
    }

private:
    void Plot(int x, int y) {
        if (On()) {
            m_painter.ForEachPixel(RECT{x, y, x + 1, y + 1}, [&](BYTE* p, int, int) {
                WriteColor(m_painter.Target(), p, m_pen.color, 255);
            });
        }
    }

    // Bresenham from (x0, y0), leaving out (x1, y1).
    void Draw(int x0, int y0, int x1, int y1) {
        // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) this
        // plots (0, 0), (1, 0) and (2, 1). A segment of no length plots nothing.
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            Plot(x0, y0);
            Advance();
            // Both tests must see the error from before this step, hence the copy; when both pass,
            // the step is diagonal.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    // Whole periods leave the phase as it was, so only the remainder is stepped: 998 pixels of
    // PS_DASH, with a period of 24, need 14 steps.
    void AdvanceBy(long long n) {
        if (m_dash.empty() || n <= 0) {
            return;
        }
        long long period = 0;
        for (int d : m_dash) {
            period += d;
        }
        for (n %= period; n > 0; --n) {
            Advance();
        }
    }

    // Even entries of the pattern are the on lengths.
    bool On() const { return m_dash.empty() || m_index % 2 == 0; }
    // Moves the phase by one pixel, drawn or not. The test for an empty pattern also guards the
    // indexing and the modulo below.
    void Advance() {
        if (m_dash.empty()) {
            return;
        }
        if (++m_count >= m_dash[m_index]) {
            m_count = 0;
            m_index = (m_index + 1) % m_dash.size();
        }
    }
    Painter& m_painter;
    PenInfo m_pen;
    std::vector<int> m_dash;
    // Current entry of m_dash.
    size_t m_index = 0;
    // Pixels already used of that entry.
    int m_count = 0;
};

RECT Bounds(const std::vector<std::pair<double, double>>& pts, double grow) {
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const auto& [x, y] : pts) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    return RECT{static_cast<LONG>(std::floor(l - grow)), static_cast<LONG>(std::floor(t - grow)),
                static_cast<LONG>(std::ceil(r + grow)) + 1, static_cast<LONG>(std::ceil(b + grow)) + 1};
}

// Wide lines through pixel centres with round ends and joins.
void WideLines(Painter& painter, const PenInfo& pen, const std::vector<POINT>& pts, bool closed) {
    std::vector<std::pair<double, double>> fp;
    for (const POINT& p : pts) {
        fp.emplace_back(p.x + 0.5, p.y + 0.5);
    }
    // Growing by the full width leaves room for the half width that the stroke, its round ends and
    // its joins reach beyond the points.
    painter.Shape(Bounds(fp, pen.width), false, [&](cairo_t* cr) {
        cairo_set_line_width(cr, pen.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (const auto dash = DashPattern(pen.style); !dash.empty()) {
            std::vector<double> dd(dash.begin(), dash.end());
            cairo_set_dash(cr, dd.data(), static_cast<int>(dd.size()), 0);
            // Round caps would add half the width to both ends of each dash, turning 3 on and 3
            // off at width 1 into 4 on and 2 off. Wide pens have lost their dashes in CurrentPen,
            // so this concerns one-pixel pens on a vector target.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        }
        for (size_t i = 0; i < fp.size(); ++i) {
            (i == 0 ? cairo_move_to : cairo_line_to)(cr, fp[i].first, fp[i].second);
        }
        if (closed) {
            cairo_close_path(cr);
        }
        cairo_stroke(cr);
    }, pen.color);
}

// Takes device pixels, not logical coordinates. An invisible pen or fewer than two points draws
// nothing.
void DrawLines(Painter& painter, const PenInfo& pen, const std::vector<POINT>& pts, bool closed) {
    if (!pen.visible || pts.size() < 2) {
        return;
    }
    // A printer's page gets the lines as one stroked path (a one-pixel pen there is one device pixel
    // wide), not pixel by pixel.
    if (pen.width > 1 || painter.Vector()) {
        WideLines(painter, pen, pts, closed);
        return;
    }
    // One object for all segments, so dashes run on round the corners. An open thin line ends one
    // pixel short of its last point; a closed one plots every vertex as the start of a segment.
    ThinLine line(painter, pen);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        line.Segment(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    }
    if (closed) {
        line.Segment(pts.back().x, pts.back().y, pts.front().x, pts.front().y);
    }
}

std::vector<POINT> ToPixels(const Dc* d, const POINT* points, int count) {
    std::vector<POINT> out(count);
    for (int i = 0; i < count; ++i) {
        out[i] = POINT{d->Px(points[i].x), d->Py(points[i].y)};
    }
    return out;
}

// The corners are ordered in logical units before mapping, so callers may pass them either way
// round.
RECT NormalisedPixels(const Dc* d, int left, int top, int right, int bottom) {
    return RECT{d->Px(std::min(left, right)), d->Py(std::min(top, bottom)), d->Px(std::max(left, right)),
                d->Py(std::max(top, bottom))};
}

// Ellipses and round rectangles: the outline runs through the centres of the outermost pixels, the
// brush fills what lies inside it.
void RoundShape(HDC dc, int left, int top, int right, int bottom, double ew, double eh) {
    Dc* d = LookupDc(dc);
    Painter painter(d);
    if (!painter.Ok()) {
        return;
    }
    const RECT r = NormalisedPixels(d, left, top, right, bottom);
    const PenInfo pen = CurrentPen(d);
    // With a pen the outline runs through pixel centres: a box from 0 to 10 gives 0.5 to 9.5, and
    // a one-pixel stroke then covers exactly 0 to 10. Without a pen the fill stops one pixel short
    // at the right and bottom, at 9.
    const double inset = pen.visible ? 0.5 : 0.0;
    double l = r.left + inset, t = r.top + inset, rr = r.right - (pen.visible ? 0.5 : 1.0);
    double bb = r.bottom - (pen.visible ? 0.5 : 1.0);
    // Moves the centre line in so that the stroke stays within the box: width 5 moves it by 2 to
    // 2.5, and the stroke covers 0 to 5.
    if (pen.visible && pen.style == PS_INSIDEFRAME && pen.width > 1) {
        const double in = (pen.width - 1) / 2.0;
        l += in;
        t += in;
        rr -= in;
        bb -= in;
    }
    if (rr <= l || bb <= t) {
        return;
    }
    // Corner sizes are full diameters, may be negative, and are capped at half the side. Oversized
    // values therefore turn the shape into an ellipse.
    const double rx = std::min(std::abs(ew) / 2.0, (rr - l) / 2.0);
    const double ry = std::min(std::abs(eh) / 2.0, (bb - t) / 2.0);
    auto path = [&](cairo_t* cr) {
        // Square corners need their own path, since scaling by zero would put the Cairo context
        // into an error state.
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, l, t, rr - l, bb - t);
            return;
        }
        cairo_new_sub_path(cr);
        auto corner = [&](double cx, double cy, double a0) {
            // Draws a quarter of a unit circle stretched to rx by ry. The restore drops the scale
            // but keeps the path, so the later stroke has an even width.
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        // Clockwise from the top right; cairo_arc joins each arc to the previous one with a line,
        // which makes the straight sides.
        corner(rr - rx, t + ry, -M_PI / 2);
        corner(rr - rx, bb - ry, 0);
        corner(l + rx, bb - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr);
    };
    const RECT bounds{r.left - pen.width, r.top - pen.width, r.right + pen.width, r.bottom + pen.width};
    // The fill comes first so that the outline lies on top of its edge. No brush colour means no
    // fill.
    if (const auto brush = BrushColor(d, d->state.brush.get())) {
        painter.Shape(bounds, false,
                                     [&](cairo_t* cr) {
                                         path(cr);
                                         cairo_fill(cr);
                                     },
                          *brush);
    }
    if (pen.visible) {
        painter.Shape(bounds, false,
                                     [&](cairo_t* cr) {
                                         path(cr);
                                         cairo_set_line_width(cr, pen.width);
                                         if (const auto dash = DashPattern(pen.style); !dash.empty()) {
                                             std::vector<double> dd(dash.begin(), dash.end());
                                             cairo_set_dash(cr, dd.data(), static_cast<int>(dd.size()), 0);
                                         }
                                         cairo_stroke(cr);
                                     },
                          pen.color);
    }
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Dc* d = LookupDc(dc);
    const auto color = BrushColor(d, brush);
    if (!d || !rect || !color) {
        return 0;
    }
    // A metafile gets the rectangle as a closed polygon without a pen, in logical coordinates, and
    // no Painter is created.
    if (d->metafile) {
        const POINT corners[4] = {{rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom}, {rect->left, rect->bottom}};
        return EmfRecordLines(d, corners, 4, true, color, false, 0, 0) ? 1 : 0;
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return 0;
    }
    painter.FillRect(RECT{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)},
                     *color);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Dc* d = LookupDc(dc);
    const auto color = BrushColor(d, brush);
    if (!d || !rect || !color) {
        return 0;
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return 0;
    }
    const RECT r{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)};
    // An empty frame counts as success, with nothing to draw.
    if (r.right <= r.left || r.bottom <= r.top) {
        return 1;
    }
    painter.FillRect(RECT{r.left, r.top, r.right, r.top + 1}, *color);
    painter.FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, *color);
    // The sides leave out the rows the top and bottom strips have filled: for a height of 10 they
    // cover rows 1 to 8.
    painter.FillRect(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, *color);
    painter.FillRect(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, *color);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    Dc* d = LookupDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const PixelTarget& t = painter.Target();
    // Bytes lie in the order blue, green, red, so p[2] goes into the red argument. A channel of
    // 200 becomes 55, and inverting again brings back 200.
    painter.ForEachPixel(
        RECT{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)},
        [&](BYTE* p, int, int) { WriteColor(t, p, RGB(255 - p[2], 255 - p[1], 255 - p[0]), 255); });
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = LookupDc(dc);
    // Recorded with the corners as given, before any mapping to pixels or ordering.
    if (d && d->metafile) {
        const PenInfo pen = CurrentPen(d);
        const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        return EmfRecordLines(d, corners, 4, true, BrushColor(d, d->state.brush.get()), pen.visible, pen.color, pen.width);
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const RECT r = NormalisedPixels(d, left, top, right, bottom);
    const PenInfo pen = CurrentPen(d);
    const auto brush = BrushColor(d, d->state.brush.get());
    if (!pen.visible) {
        // Without a pen GDI fills one pixel less to the right and bottom.
        if (brush) {
            painter.FillRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, *brush);
        }
        return TRUE;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1) {
        return TRUE;
    }
    // Starts the fill where the outline's inner half ends: at width 5 the stroke covers left - 2
    // to left + 3, and inner is 3.
    const int inner = pen.width > 1 ? pen.width / 2 + 1 : 1;
    if (brush) {
        painter.FillRect(RECT{r.left + inner, r.top + inner, r.right - inner, r.bottom - inner}, *brush);
    }
    // DrawLines takes pixel positions, so the right and bottom edges run through the last pixel
    // inside the box.
    int l = r.left, t = r.top, rr = r.right - 1, bb = r.bottom - 1;
    if (pen.style == PS_INSIDEFRAME && pen.width > 1) {
        const int in = (pen.width - 1) / 2;
        l += in;
        t += in;
        rr -= in;
        bb -= in;
    }
    const PenInfo drawPen = pen.style == PS_INSIDEFRAME ? PenInfo{true, pen.color, pen.width, PS_SOLID} : pen;
    DrawLines(painter, drawPen, {{l, t}, {rr, t}, {rr, bb}, {l, bb}}, true);
    return TRUE;
}

// RoundShape reports nothing back, so TRUE means that the DC exists, even if the shape was too
// small to draw.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (!LookupDc(dc)) {
        return FALSE;
    }
    RoundShape(dc, left, top, right, bottom, ellipseWidth, ellipseHeight);
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (!LookupDc(dc)) {
        return FALSE;
    }
    // Diameters far beyond any box are cut down to half the sides, leaving no straight edges.
    RoundShape(dc, left, top, right, bottom, 1e9, 1e9);
    return TRUE;
}

// Leaves the current position alone, unlike LineTo.
BOOL Polyline(HDC dc, const POINT* points, int count) {
    Dc* d = LookupDc(dc);
    if (!d || !points || count < 2) {
        return FALSE;
    }
    if (d->metafile) {
        const PenInfo pen = CurrentPen(d);
        return EmfRecordLines(d, points, count, false, std::nullopt, pen.visible, pen.color, pen.width);
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    DrawLines(painter, CurrentPen(d), ToPixels(d, points, count), false);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return FALSE;
    }
    const POINT from = d->state.position;
    // The position moves in logical units before anything is drawn, so it has changed even when
    // the painter refuses. The old value must be read first.
    d->state.position = POINT{x, y};
    if (d->metafile) {
        const PenInfo pen = CurrentPen(d);
        const POINT pts[2] = {from, POINT{x, y}};
        return EmfRecordLines(d, pts, 2, false, std::nullopt, pen.visible, pen.color, pen.width);
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const POINT pts[2] = {from, POINT{x, y}};
    // A thin pen leaves out the end pixel, which a following LineTo plots as its start. Each call
    // begins a new dash phase.
    DrawLines(painter, CurrentPen(d), ToPixels(d, pts, 2), false);
    return TRUE;
}

// Fills first and then draws the closed outline over it. Two points are accepted: they enclose no
// area, but the outline still runs there and back.
BOOL Polygon(HDC dc, const POINT* points, int count) {
    Dc* d = LookupDc(dc);
    if (!d || !points || count < 2) {
        return FALSE;
    }
    if (d->metafile) {
        const PenInfo pen = CurrentPen(d);
        return EmfRecordLines(d, points, count, true, BrushColor(d, d->state.brush.get()), pen.visible, pen.color, pen.width);
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const std::vector<POINT> pts = ToPixels(d, points, count);
    if (const auto brush = BrushColor(d, d->state.brush.get())) {
        std::vector<std::pair<double, double>> fp;
        for (const POINT& p : pts) {
            fp.emplace_back(p.x, p.y);
        }
        // Vertices on pixel corners: a pixel is filled when its centre is inside, which leaves out the
        // right and bottom edges as GDI does.
        painter.Shape(Bounds(fp, 1), false,
                                     [&](cairo_t* cr) {
                                         for (size_t i = 0; i < fp.size(); ++i) {
                                             (i == 0 ? cairo_move_to : cairo_line_to)(cr, fp[i].first,
                                                                                      fp[i].second);
                                         }
                                         cairo_close_path(cr);
                                         cairo_set_fill_rule(cr, d->state.polyFillMode == WINDING
                                                                     ? CAIRO_FILL_RULE_WINDING
                                                                     : CAIRO_FILL_RULE_EVEN_ODD);
                                         cairo_fill(cr);
                                     },
                          *brush);
    }
    // The outline goes through the vertex pixels themselves: a square from 0 to 4 fills columns 0
    // to 3, and a thin pen also draws column 4.
    DrawLines(painter, CurrentPen(d), pts, true);
    return TRUE;
}
