/*
 * Draws a feature control frame in two passes over the boxes that the entity's layout yields:
 * first the box outlines, which may have a colour of their own, then the contents in the entity's
 * colour. A run of text goes to the vectorizer as styled text, while a symbol run is drawn with
 * strokes by a small pen. The pen works in units of one cell around its centre and maps each point
 * through the frame's plane into the world. Box layout and text drawing use the same style.
 */
#include "kit/gi/GiFcf.h"

#include <cmath>
#include <cwctype>

#include "kit/db/DbFcf.h"
#include "kit/gi/GiVectorizer.h"

namespace {

// Draws in one symbol cell, coordinates in cell units from its centre (the cell is 1 wide and high).
class SymbolPen {
public:
    // The cell is a square with the text height as its side, standing on the baseline with its
    // left edge at x. For x = 10, baseline 0 and height 2 the centre is (11, 1).
    SymbolPen(OdGiDbVectorizer* v, const OdGeMatrix3d& frameToWorld, double x, double baseline, double h)
        : m_v(v), m_toWorld(frameToWorld), m_cx(x + h / 2), m_cy(baseline + h / 2), m_h(h) {}

    OdGePoint3d at(double x, double y) const {
        return m_toWorld * OdGePoint3d(m_cx + x * m_h, m_cy + y * m_h, 0);
    }
    void line(std::initializer_list<OdGePoint2d> pts) const {
        std::vector<OdGePoint3d> w;
        for (const OdGePoint2d& p : pts)
            w.push_back(at(p.x, p.y));
        m_v->polyline(std::int32_t(w.size()), w.data());
    }
    void circle(double r) const {
        // Taken through the frame's matrix as a direction and brought back to length 1, so the
        // circle lies in the frame's plane.
        OdGeVector3d normal = OdGeVector3d(0, 0, 1);
        normal.transformBy(m_toWorld);
        m_v->circle(at(0, 0), r * m_h, normal.normal());
    }
    // An arc of the circle of radius r about the centre, as a polyline from angle a0 to a1.
    void arc(double r, double a0, double a1, bool closed) const {
        // Sixteen equal steps make 17 points, both ends included. Closing adds the first point
        // again, which draws the straight chord between the ends.
        std::vector<OdGePoint3d> w;
        constexpr int kSteps = 16;
        for (int i = 0; i <= kSteps; ++i) {
            double a = a0 + (a1 - a0) * i / kSteps;
            w.push_back(at(r * std::cos(a), r * std::sin(a)));
        }
        if (closed)
            w.push_back(w.front());
        m_v->polyline(std::int32_t(w.size()), w.data());
    }
    // A letter of the given height (cell units) centred in the cell.
    void letter(const OdDbObjectId& style, wchar_t c, double size) const {
        OdString s(std::wstring(1, c));
        // The width at height 1 times the letter's size is its width in cells. A letter 0.8 wide
        // at size 0.5 takes 0.4 of the cell and starts 0.2 left of the centre.
        double w = m_v->textWidth(style, s) * size;
        OdGePoint3d o(m_cx + (-w / 2) * m_h, m_cy - size / 2 * m_h, 0);
        OdGeMatrix3d m =
            m_toWorld * OdGeMatrix3d().setCoordSystem(o, OdGeVector3d(size * m_h, 0, 0),
                                                      OdGeVector3d(0, size * m_h, 0), OdGeVector3d(0, 0, 1));
        m_v->styledText(m, style, s);
    }

private:
    OdGiDbVectorizer* m_v;
    OdGeMatrix3d m_toWorld;
    double m_cx, m_cy, m_h;
};

constexpr double kPi = 3.14159265358979323846;

// The common symbols of the tolerance font as strokes; the rest as their letter in the cell.
void drawSymbol(const SymbolPen& pen, const OdDbObjectId& style, wchar_t symbol) {
    // Lower-cased first, so either case of a letter selects the same symbol.
    switch (std::towlower(symbol)) {
        case L'j':  // position
            pen.circle(0.3);
            pen.line({{-0.45, 0}, {0.45, 0}});
            pen.line({{0, -0.45}, {0, 0.45}});
            break;
        case L'n':  // diameter
            pen.circle(0.35);
            pen.line({{-0.45, -0.45}, {0.45, 0.45}});
            break;
        case L'e':  // circularity
            pen.circle(0.4);
            break;
        case L'r':  // concentricity
            pen.circle(0.4);
            pen.circle(0.2);
            break;
        case L'g':  // cylindricity
            pen.circle(0.3);
            pen.line({{-0.45, -0.4}, {-0.1, 0.4}});
            pen.line({{0.1, -0.4}, {0.45, 0.4}});
            break;
        case L'u':  // straightness
            pen.line({{-0.45, 0}, {0.45, 0}});
            break;
        case L'c':  // flatness
            // The first corner is repeated at the end because line() leaves its path open.
            pen.line({{-0.45, -0.25}, {0.25, -0.25}, {0.45, 0.25}, {-0.25, 0.25}, {-0.45, -0.25}});
            break;
        case L'f':  // parallelism
            pen.line({{-0.4, -0.4}, {0, 0.4}});
            pen.line({{0, -0.4}, {0.4, 0.4}});
            break;
        case L'b':  // perpendicularity
            pen.line({{-0.45, -0.4}, {0.45, -0.4}});
            pen.line({{0, -0.4}, {0, 0.45}});
            break;
        case L'a':  // angularity
            pen.line({{0.45, 0.35}, {-0.45, -0.4}, {0.45, -0.4}});
            break;
        case L'i':  // symmetry
            pen.line({{-0.3, 0.25}, {0.3, 0.25}});
            pen.line({{-0.45, 0}, {0.45, 0}});
            pen.line({{-0.3, -0.25}, {0.3, -0.25}});
            break;
        case L'k':  // profile of a line
            pen.arc(0.4, 0, kPi, false);
            break;
        case L'd':  // profile of a surface
            pen.arc(0.4, 0, kPi, true);
            break;
        case L'm':  // maximum material condition
        case L'l':  // least material condition
        case L's':  // regardless of feature size
            pen.circle(0.45);
            // The letter is smaller here than in the default case, so that it fits inside the
            // circle.
            pen.letter(style, wchar_t(std::towupper(symbol)), 0.5);
            break;
        default:
            pen.letter(style, wchar_t(std::towupper(symbol)), 0.8);
            break;
    }
}

}  // namespace

void odGiDrawFcf(OdGiDbVectorizer* v, const OdDbFcf* fcf) {
    const OdDbObjectId style = fcf->frameTextStyle();
    // The layout measures with the vectorizer's own text widths in the frame's style, so the boxes
    // fit the text as it is drawn later.
    const std::vector<OdDbFcf::Box> boxes =
        fcf->layout([&](const OdString& s) { return v->textWidth(style, s); });
    if (boxes.empty())
        return;
    const OdGeMatrix3d toWorld = fcf->frameToWorld();
    const double h = fcf->textHeight();
    const OdCmEntityColor own = v->trueColor();
    const int frameColor = fcf->frameLineColor();
    // Only 1 to 255 name a colour of their own; 0 and 256 stand for by block and by layer, and the
    // outlines then keep the entity's colour.
    if (frameColor > 0 && frameColor < 256)
        v->setColor(std::uint16_t(frameColor));
    for (const OdDbFcf::Box& b : boxes) {
        OdGePoint3d ring[5] = {OdGePoint3d(b.x0, b.y0, 0), OdGePoint3d(b.x1, b.y0, 0),
                               OdGePoint3d(b.x1, b.y1, 0), OdGePoint3d(b.x0, b.y1, 0),
                               OdGePoint3d(b.x0, b.y0, 0)};
        for (OdGePoint3d& p : ring)
            p.transformBy(toWorld);
        v->polyline(5, ring);
    }
    // All outlines are drawn before this point, so one restore is enough to keep their colour off
    // the contents, and off whatever is drawn after the frame.
    v->setTrueColor(own);
    for (const OdDbFcf::Box& b : boxes) {
        for (std::size_t i = 0; i < b.runs.size(); ++i) {
            // Runs and their x positions are parallel lists, so the same index must be used for
            // both.
            const OdDbFcf::Run& r = b.runs[i];
            if (r.symbol) {
                drawSymbol(SymbolPen(v, toWorld, b.runX[i], b.baseline, h), style, r.symbol);
                continue;
            }
            // Scales text of height 1 to the frame's text height and sets its start on the box's
            // baseline at the run's x.
            OdGeMatrix3d m = toWorld * OdGeMatrix3d().setCoordSystem(
                                           OdGePoint3d(b.runX[i], b.baseline, 0), OdGeVector3d(h, 0, 0),
                                           OdGeVector3d(0, h, 0), OdGeVector3d(0, 0, 1));
            v->styledText(m, style, r.text);
        }
    }
}
