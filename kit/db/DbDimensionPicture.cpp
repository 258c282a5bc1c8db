// The picture of a dimension, generated from its definition points and its style: what the anonymous
// *D block of a dimension holds. Geometry is worked out in the dimension's plane (its OCS) and moved to
// world coordinates at the end.
#include <algorithm>
#include <cmath>

#include "kit/db/Db2LineAngularDimension.h"
#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbOrdinateDimension.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/runtime/RxSystemServices.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-10;

using P = OdGePoint3d;
using V = OdGeVector3d;

V perp(const V& v) {
    return V(-v.y, v.x, 0);
}
double len(const V& v) {
    return std::hypot(v.x, v.y);
}
V unit(const V& v, const V& fallback = V(1, 0, 0)) {
    double l = len(v);
    return l > kEps ? V(v.x / l, v.y / l, 0) : fallback;
}
V dirOf(double a) {
    return V(std::cos(a), std::sin(a), 0);
}
double angleOf(const V& v) {
    return std::atan2(v.y, v.x);
}
double norm2pi(double a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}
P flat(const P& p) {
    return P(p.x, p.y, 0);
}
// Text reads left to right or bottom to top: directions pointing left are turned round.
double readable(double a) {
    a = norm2pi(a);
    if (a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9)
        a -= kPi;
    return a;
}
// Where the line through a along u meets the line through b along w (a itself when parallel).
P meet(const P& a, const V& u, const P& b, const V& w) {
    double d = u.x * w.y - u.y * w.x;
    if (std::fabs(d) < kEps)
        return a;
    double t = ((b.x - a.x) * w.y - (b.y - a.y) * w.x) / d;
    return a + u * t;
}

// The width the text will take; the kit has no font metrics at this level, so an average figure
// width (six sevenths of the height, as the stock fonts' digits) stands in.
double textWidth(const OdString& s, double h) {
    return double(s.getLength()) * h * 6.0 / 7.0;
}

// The standard arrowheads by name, drawn for size 1 with the tip at the origin pointing along +x.
bool arrowTrimsLine(const OdString& name) {
    OdString n = name.upper();
    return n.isEmpty() || n == L"_CLOSEDFILLED" || n == L"_CLOSEDBLANK" || n == L"_CLOSED" ||
           n == L"_DATUMFILLED" || n == L"_DATUMBLANK" || n == L"_OPEN" || n == L"_OPEN30" ||
           n == L"_OPEN90" || n == L"_BOXFILLED" || n == L"_BOXBLANK";
}

struct Style {
    OdDbDimStyleTableRecordPtr rec;
    double scale = 1, asz = 0, txt = 0, exo = 0, exe = 0, gap = 0, dle = 0, tsz = 0, cen = 0;
    int tad = 0, clrd = 0, clre = 0, clrt = 0, arcsym = 0;
    bool se1 = false, se2 = false, sd1 = false, sd2 = false, sah = false, toh = false, tih = false, tofl = false;
    OdDbObjectId blk, blk1, blk2, txsty;
};

Style readStyle(const OdDbDimension* dim) {
    using R = OdDbDimStyleTableRecord;
    Style s;
    s.rec = dim->effectiveStyle();
    const R* r = s.rec.get();
    s.scale = r->fieldDouble(R::kDIMSCALE);
    if (!(s.scale > 0))
        s.scale = 1;
    auto d = [&](unsigned row) { return r->fieldDouble(row) * s.scale; };
    s.asz = d(R::kDIMASZ);
    s.txt = d(R::kDIMTXT);
    s.exo = d(R::kDIMEXO);
    s.exe = d(R::kDIMEXE);
    s.gap = std::fabs(d(R::kDIMGAP));
    s.dle = d(R::kDIMDLE);
    s.tsz = d(R::kDIMTSZ);
    s.cen = d(R::kDIMCEN);
    s.tad = int(r->fieldInt(R::kDIMTAD));
    s.arcsym = int(r->fieldInt(R::kDIMARCSYM));
    s.clrd = int(r->fieldInt(R::kDIMCLRD));
    s.clre = int(r->fieldInt(R::kDIMCLRE));
    s.clrt = int(r->fieldInt(R::kDIMCLRT));
    s.se1 = r->fieldBool(R::kDIMSE1);
    s.se2 = r->fieldBool(R::kDIMSE2);
    s.sd1 = r->fieldBool(R::kDIMSD1);
    s.sd2 = r->fieldBool(R::kDIMSD2);
    s.sah = r->fieldBool(R::kDIMSAH);
    s.toh = r->fieldBool(R::kDIMTOH);
    s.tih = r->fieldBool(R::kDIMTIH);
    s.tofl = r->fieldBool(R::kDIMTOFL);
    s.blk = r->fieldId(R::kDIMBLK);
    s.blk1 = r->fieldId(R::kDIMBLK1);
    s.blk2 = r->fieldId(R::kDIMBLK2);
    s.txsty = r->fieldId(R::kDIMTXSTY);
    return s;
}

class Picture {
public:
    Picture(const OdDbDimension* dim, OdRxObjectPtrArray& out) : m_dim(dim), m_out(out), m_s(readStyle(dim)) {
        OdGeVector3d n = dim->normal();
        m_plain = n.x == 0 && n.y == 0 && n.z > 0;
        if (!m_plain) {
            m_toWcs = odDbOcsToWcs(n);
            m_toOcs = odDbWcsToOcs(n);
        }
        m_text = dim->measurementText();
        m_h = m_s.txt;
        m_tw = textWidth(m_text, m_h);
    }

    // A definition point in the plane.
    P pt(unsigned row) const {
        P p = m_dim->fieldPoint(row);
        if (!m_plain)
            p.transformBy(m_toOcs);
        m_elev = p.z;
        return flat(p);
    }
    P textPos() const {
        P p = m_dim->textPosition();
        if (!m_plain)
            p.transformBy(m_toOcs);
        return flat(p);
    }
    bool defaultText() const { return m_dim->isUsingDefaultTextPosition(); }
    const Style& style() const { return m_s; }
    double h() const { return m_h; }
    double tw() const { return m_tw; }
    bool hasText() const { return !m_text.isEmpty(); }
    // The offset of the text's middle above a line it sits on: the gap, then half the text's box
    // (its height and a descent of a sixth of it).
    double aboveLine() const { return m_s.gap + m_h * 7.0 / 12.0; }

    void line(const P& a, const P& b, int color) {
        if (a.distanceTo(b) < kEps)
            return;
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(lift(a));
        l->setEndPoint(lift(b));
        add(l, color);
    }
    void arc(const P& c, double r, double a0, double a1, int color) {
        if (r < kEps || std::fabs(a1 - a0) < kEps)
            return;
        OdDbArcPtr a = OdDbArc::createObject();
        a->setCenter(lift(c));
        a->setRadius(r);
        a->setStartAngle(norm2pi(a0));
        a->setEndAngle(norm2pi(a1));
        add(a, color);
    }
    // An arrowhead with its tip at tip and its body reaching back to base; which is 1 or 2.
    void arrow(const P& tip, const P& base, int which) {
        const Style& s = m_s;
        if ((which == 1 && s.sd1) || (which == 2 && s.sd2))
            return;
        V back = base - tip;
        if (len(back) < kEps)
            return;
        V along = unit(-back);
        if (s.tsz > 0) {
            // Ticks: a stroke across the line at 45 degrees.
            V slant = unit(along + perp(along)) * (s.tsz * 0.5 * std::sqrt(2.0));
            line(tip - slant, tip + slant, s.clrd);
            return;
        }
        OdDbObjectId block = s.sah ? (which == 1 ? s.blk1 : s.blk2) : s.blk;
        if (!block.isNull()) {
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            ref->setBlockTableRecord(block);
            ref->setPosition(lift(tip));
            ref->setScaleFactors(OdGeScale3d(s.asz, s.asz, s.asz));
            ref->setRotation(angleOf(along));
            add(ref, s.clrd);
            return;
        }
        V side = perp(unit(back)) * (s.asz / 6.0);
        OdDbSolidPtr solid = OdDbSolid::createObject();
        solid->setPointAt(0, lift(base + side));
        solid->setPointAt(1, lift(base - side));
        solid->setPointAt(2, lift(tip));
        solid->setPointAt(3, lift(tip));
        add(solid, s.clrd);
    }
    // How far a dimension line stops short of an arrow's tip.
    double trim(int which) const {
        if (m_s.tsz > 0)
            return -m_s.dle;
        OdDbObjectId block = m_s.sah ? (which == 1 ? m_s.blk1 : m_s.blk2) : m_s.blk;
        if (block.isNull())
            return m_s.asz;
        return odDbArrowTrimsLine(block) ? m_s.asz : 0.0;
    }
    void text(const P& at, double angle) {
        if (!hasText())
            return;
        OdDbMTextPtr t = OdDbMText::createObject();
        t->setLocation(lift(at));
        t->setTextHeight(m_h > 0 ? m_h : 1.0);
        t->setAttachment(OdDbMText::kMiddleCenter);
        t->setRotation(angle);
        t->setContents(m_text);
        if (!m_s.txsty.isNull())
            t->setTextStyle(m_s.txsty);
        add(t, m_s.clrt);
    }
    void defPoint(const P& p) { m_defPoints.push_back(lift(p)); }

    // Puts the definition points on DEFPOINTS (when the drawing has that layer) and moves everything
    // out of the plane.
    void finish() {
        OdDbObjectId defLayer;
        if (OdDbDatabase* db = m_dim->database()) {
            OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject());
            if (layers)
                defLayer = layers->getAt(L"DEFPOINTS");
        }
        if (!defLayer.isNull()) {
            for (const P& p : m_defPoints) {
                OdDbPointPtr pt = OdDbPoint::createObject();
                pt->setPosition(p);
                pt->setLayer(defLayer);
                pt->setColorIndex(0);
                m_out.push_back(pt);
            }
        }
        if (!m_plain) {
            for (auto& o : m_out)
                OdDbEntity::cast(o)->transformBy(m_toWcs);
        }
    }

private:
    P lift(const P& p) const { return P(p.x, p.y, m_elev); }
    void add(const OdDbEntityPtr& e, int color) {
        // Colour 0 is by block: the dimension's own colour shows through.
        e->setColorIndex(std::int16_t(color));
        if (OdDbDatabase* db = m_dim->database())
            e->setLayer(db->getLayerZeroId());
        m_out.push_back(e);
    }

    const OdDbDimension* m_dim;
    OdRxObjectPtrArray& m_out;
    Style m_s;
    bool m_plain = true;
    OdGeMatrix3d m_toWcs, m_toOcs;
    mutable double m_elev = 0;
    OdString m_text;
    double m_h = 0, m_tw = 0;
    std::vector<P> m_defPoints;
};

// Extension line from a measured point p towards the dimension line point a.
void extensionLine(Picture& pic, const P& p, const P& a, const V& fallback, bool suppressed) {
    if (suppressed)
        return;
    const Style& s = pic.style();
    V d = unit(a - p, fallback);
    pic.line(p + d * s.exo, a + d * s.exe, s.clre);
}

// The dimension line between a1 and a2 with its arrows and text; u is the measured direction.
void dimensionLine(Picture& pic, const P& a1, const P& a2, const V& u, bool textAligned) {
    const Style& s = pic.style();
    double L = a1.distanceTo(a2);
    V w = L > kEps ? unit(a2 - a1) : u;
    double angle = readable(angleOf(textAligned ? w : V(1, 0, 0)));
    V up = perp(dirOf(angle));
    P mid = a1 + (a2 - a1) * 0.5;
    P at = pic.defaultText() ? (s.tad != 0 ? mid + up * pic.aboveLine() : mid) : pic.textPos();
    // Text that sits on the line breaks it.
    bool breaks = pic.hasText() && s.tad == 0 && at.distanceTo(mid) < pic.h() * 0.5;
    double t1 = pic.trim(1), t2 = pic.trim(2);
    bool inside = L >= 2 * s.asz + (breaks ? pic.tw() + 2 * s.gap : 0.0) + s.asz;
    if (L > kEps) {
        if (inside) {
            P b1 = a1 + w * t1, b2 = a2 - w * t2;
            if (breaks) {
                double half = pic.tw() / 2 + s.gap;
                pic.line(b1, mid - w * half, s.clrd);
                pic.line(mid + w * half, b2, s.clrd);
            } else {
                pic.line(b1, b2, s.clrd);
            }
            pic.arrow(a1, a1 + w * s.asz, 1);
            pic.arrow(a2, a2 - w * s.asz, 2);
        } else {
            // No room: the arrows point in from outside, the line runs on past them.
            if (!breaks)
                pic.line(a1, a2, s.clrd);
            pic.line(a1 - w * (2 * s.asz), a1 - w * t1, s.clrd);
            pic.line(a2 + w * t2, a2 + w * (2 * s.asz), s.clrd);
            pic.arrow(a1, a1 - w * s.asz, 1);
            pic.arrow(a2, a2 + w * s.asz, 2);
        }
    }
    pic.text(at, angle);
}

void linear(Picture& pic, unsigned x1Row, unsigned x2Row, unsigned dimRow, const V* rotation, double oblique) {
    P p1 = pic.pt(x1Row), p2 = pic.pt(x2Row), d = pic.pt(dimRow);
    V u = rotation ? *rotation : unit(p2 - p1);
    V e = oblique != 0.0 ? dirOf(oblique) : perp(u);
    if (std::fabs(u.x * e.y - u.y * e.x) < 1e-9)
        e = perp(u);
    P a1 = meet(d, u, p1, e), a2 = meet(d, u, p2, e);
    const Style& s = pic.style();
    extensionLine(pic, p1, a1, e, s.se1);
    extensionLine(pic, p2, a2, e, s.se2);
    dimensionLine(pic, a1, a2, u, !s.tih);
    pic.defPoint(p1);
    pic.defPoint(p2);
    pic.defPoint(d);
}

// An angle: the arc of radius r round c from a0 counter-clockwise to a1, with arrows, text and the
// extension lines from the nearest ends of the measured legs (spans along each ray, as distances
// from c) to the arc.
void angular(Picture& pic, const P& c, double r, double a0, double a1, const double span0[2],
             const double span1[2], bool arcLengthText = false) {
    const Style& s = pic.style();
    if (a1 < a0)
        a1 += 2 * kPi;
    auto ext = [&](double a, const double* span, bool suppressed) {
        if (suppressed || span == nullptr)
            return;
        double lo = std::min(span[0], span[1]), hi = std::max(span[0], span[1]);
        if (r >= lo - kEps && r <= hi + kEps)
            return;
        double from = r > hi ? hi : lo;
        double sign = r > hi ? 1.0 : -1.0;
        V d = dirOf(a);
        pic.line(c + d * (from + sign * s.exo), c + d * (r + sign * s.exe), s.clre);
    };
    ext(a0, span0, s.se1);
    ext(a1, span1, s.se2);
    double sweep = a1 - a0;
    double t1 = r > kEps ? pic.trim(1) / r : 0, t2 = r > kEps ? pic.trim(2) / r : 0;
    double arrowSweep = r > kEps ? s.asz / r : 0;
    bool inside = sweep * r >= 3 * s.asz;
    P e0 = c + dirOf(a0) * r, e1 = c + dirOf(a1) * r;
    if (inside) {
        pic.arc(c, r, a0 + t1, a1 - t2, s.clrd);
        pic.arrow(e0, c + dirOf(a0 + arrowSweep) * r, 1);
        pic.arrow(e1, c + dirOf(a1 - arrowSweep) * r, 2);
    } else {
        pic.arc(c, r, a0, a1, s.clrd);
        pic.arrow(e0, c + dirOf(a0 - arrowSweep) * r, 1);
        pic.arrow(e1, c + dirOf(a1 + arrowSweep) * r, 2);
    }
    double mid = a0 + sweep / 2;
    double angle = readable(mid + kPi / 2);
    V up = perp(dirOf(angle));
    // Angles sit their text's middle half a height off the arc, lengths along an arc as on a line.
    double above = arcLengthText ? pic.aboveLine() : s.gap + pic.h() / 2;
    P at = pic.defaultText() ? c + dirOf(mid) * r + up * (s.tad != 0 ? above : 0.0) : pic.textPos();
    pic.text(at, angle);
    if (arcLengthText && s.arcsym == 0 && pic.hasText()) {
        // The arc symbol before the text: a half circle bulging to the text's top.
        double rs = pic.h() * 14.0 / 15.0;
        V along = dirOf(angle);
        P sc = at - along * (pic.tw() / 2 + s.gap + rs) - up * (pic.h() / 2);
        pic.arc(sc, rs, angle, angle + kPi, s.clrt);
    }
}

// Whether angle a lies on the counter-clockwise sweep from a0 to a1.
bool within(double a, double a0, double a1) {
    return norm2pi(a - a0) <= norm2pi(a1 - a0) + 1e-12;
}

void twoLineAngular(Picture& pic) {
    using D = OdDb2LineAngularDimension;
    P s1 = pic.pt(D::kXLine1Start), e1 = pic.pt(D::kXLine1End), s2 = pic.pt(D::kXLine2Start),
      e2 = pic.pt(D::kDefPoint), arcPt = pic.pt(D::kArcPoint);
    V d1 = unit(e1 - s1, V()), d2 = unit(e2 - s2, V());
    if (len(d1) < kEps || len(d2) < kEps || std::fabs(d1.x * d2.y - d1.y * d2.x) < 1e-12)
        return;  // parallel or empty legs: no angle to draw
    P c = meet(s1, d1, s2, d2);
    double r = c.distanceTo(arcPt), aPick = angleOf(arcPt - c);
    // Of the four sectors the lines make, the one holding the arc point.
    double a0 = 0, a1 = 0;
    V r0, r1;
    for (double k1 : {1.0, -1.0}) {
        for (double k2 : {1.0, -1.0}) {
            double b0 = angleOf(d1 * k1), b1 = angleOf(d2 * k2);
            if (norm2pi(b1 - b0) <= kPi && within(aPick, b0, b1)) {
                a0 = b0, a1 = b1, r0 = d1 * k1, r1 = d2 * k2;
            } else if (norm2pi(b0 - b1) <= kPi && within(aPick, b1, b0)) {
                a0 = b1, a1 = b0, r0 = d2 * k2, r1 = d1 * k1;
            }
        }
    }
    auto span = [&](const V& ray, const P& p, const P& q, double* out) {
        out[0] = (p - c).dotProduct(ray);
        out[1] = (q - c).dotProduct(ray);
    };
    double sp0[2], sp1[2];
    bool firstIsLine1 = std::fabs(r0.x * d1.y - r0.y * d1.x) < 1e-9;
    span(r0, firstIsLine1 ? s1 : s2, firstIsLine1 ? e1 : e2, sp0);
    span(r1, firstIsLine1 ? s2 : s1, firstIsLine1 ? e2 : e1, sp1);
    angular(pic, c, r, a0, a1, sp0, sp1);
    for (const P& p : {arcPt, s1, e1, s2, e2})
        pic.defPoint(p);
}

// An angle or arc length from a centre and two measured points, with its arc through a third point;
// extension lines run from the measured points themselves to the arc.
void pointsAngular(Picture& pic, unsigned centerRow, unsigned x1Row, unsigned x2Row, unsigned arcRow,
                   bool arcLengthText) {
    P c = pic.pt(centerRow), p1 = pic.pt(x1Row), p2 = pic.pt(x2Row), arcPt = pic.pt(arcRow);
    if (c.distanceTo(p1) < kEps || c.distanceTo(p2) < kEps)
        return;
    double b0 = angleOf(p1 - c), b1 = angleOf(p2 - c);
    double sp0[2] = {c.distanceTo(p1), c.distanceTo(p1)}, sp1[2] = {c.distanceTo(p2), c.distanceTo(p2)};
    double r = c.distanceTo(arcPt);
    if (within(angleOf(arcPt - c), b0, b1))
        angular(pic, c, r, b0, b1, sp0, sp1, arcLengthText);
    else
        angular(pic, c, r, b1, b0, sp1, sp0, arcLengthText);
    for (const P& p : {arcPt, p1, p2, c})
        pic.defPoint(p);
}

void centerMark(Picture& pic, const P& c, double r) {
    const Style& s = pic.style();
    double m = std::fabs(s.cen);
    if (m < kEps)
        return;
    pic.line(c - V(m, 0, 0), c + V(m, 0, 0), s.clrd);
    pic.line(c - V(0, m, 0), c + V(0, m, 0), s.clrd);
    if (s.cen < 0) {
        // Centre lines: past the circle by the mark size, after a gap of the mark size.
        for (const V& d : {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0)})
            pic.line(c + d * (2 * m), c + d * (r + m), s.clrd);
    }
}

// Radius and diameter: from a chord point on the circle towards the text.
void radial(Picture& pic, const P& c, const P& chord, const P* farChord) {
    const Style& s = pic.style();
    double r = c.distanceTo(chord);
    if (r < kEps)
        return;
    V d = unit(chord - c);
    // Text above the line (DIMTAD) stands over the leader, which runs on under it; text in the line
    // follows the leader after a gap.
    bool above = s.tad != 0 && !s.toh;
    double angle = readable(angleOf(d));
    P at = pic.textPos();
    if (pic.defaultText()) {
        at = above ? chord + d * (s.asz + s.gap + pic.tw() / 2) + perp(dirOf(angle)) * pic.aboveLine()
                   : chord + d * (2 * s.asz + s.gap + pic.tw() / 2);
    }
    double tDist = (at - c).dotProduct(d);
    bool outside = tDist > r;
    if (s.toh && outside)
        angle = 0;
    if (outside) {
        // The arrow points in from outside, a leader runs from it to the text.
        double leaderEnd = above ? tDist + pic.tw() / 2 : tDist - pic.tw() / 2 - s.gap;
        pic.line(chord + d * pic.trim(1), c + d * std::max(r + s.asz, leaderEnd), s.clrd);
        pic.arrow(chord, chord + d * s.asz, 1);
        if (s.tofl) {
            // The dimension line inside as well: from the centre, or from the far side's arrow.
            if (farChord) {
                pic.line(*farChord + d * pic.trim(2), chord, s.clrd);
                pic.arrow(*farChord, *farChord + d * s.asz, 2);
            } else {
                pic.line(c, chord, s.clrd);
            }
        } else {
            // Nothing inside: the centre mark shows the centre.
            centerMark(pic, c, r);
        }
    } else {
        // Inside: from the centre (or the far side of a diameter) to the chord point.
        P from = farChord ? *farChord + d * pic.trim(2) : c;
        pic.line(from, chord - d * pic.trim(1), s.clrd);
        pic.arrow(chord, chord - d * s.asz, 1);
        if (farChord)
            pic.arrow(*farChord, *farChord + d * s.asz, 2);
    }
    pic.text(at, angle);
}

void ordinate(Picture& pic, const OdDbOrdinateDimension* dim) {
    using D = OdDbOrdinateDimension;
    const Style& s = pic.style();
    P origin = pic.pt(D::kDefPoint), f = pic.pt(D::kDefiningPoint), e = pic.pt(D::kLeaderEndPoint);
    bool xType = (dim->fieldInt(D::kOrdinateFlags) & 1) != 0;
    // The leader runs across the measured axis: vertical for an X ordinate, horizontal for a Y one.
    V along = xType ? V(0, 1, 0) : V(1, 0, 0);
    double k = (e - f).dotProduct(along) < 0 ? -1.0 : 1.0;
    V dir = along * k;
    P a = f + dir * s.exo;
    P endOfJog = e - dir * (2 * s.asz);
    double side = (e - f).dotProduct(perp(along));
    if (std::fabs(side) > kEps) {
        P jog = endOfJog - perp(along) * side - dir * (2 * s.asz);
        pic.line(a, jog, s.clre);
        pic.line(jog, endOfJog, s.clre);
        a = endOfJog;
    }
    pic.line(a, e + dir * (s.gap + pic.tw()), s.clre);
    double angle = readable(angleOf(dir));
    P at = pic.defaultText() ? e + dir * (s.gap + pic.tw() / 2) +
                                   perp(dirOf(angle)) * (s.tad != 0 ? pic.aboveLine() : 0.0)
                             : pic.textPos();
    pic.text(at, angle);
    pic.defPoint(f);
    pic.defPoint(e);
    pic.defPoint(origin);
}

// The DXF group code of each style variable row, to read the overrides kept in extended data.
int rowOfDxfCode(const OdDbDimStyleTableRecord* r, int code) {
    for (unsigned i = OdDbDimStyleTableRecord::kR13Data + 1; i < r->numFields(); ++i) {
        if (r->fieldDef(i).dxf == code)
            return int(i);
    }
    return -1;
}

}  // namespace

bool odDbArrowTrimsLine(const OdDbObjectId& arrowBlock) {
    if (arrowBlock.isNull())
        return true;
    OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(arrowBlock.openObject());
    return rec && arrowTrimsLine(rec->getName());
}

OdDbDimStyleTableRecordPtr OdDbDimension::effectiveStyle() const {
    return odDbEffectiveDimStyle(this, dimensionStyle());
}

OdDbDimStyleTableRecordPtr odDbEffectiveDimStyle(const OdDbEntity* entity, const OdDbObjectId& styleId) {
    OdDbDimStyleTableRecordPtr base = OdDbDimStyleTableRecord::cast(styleId.openObject());
    OdDbDatabase* db = entity->database();
    // A dimension that names no style at all (R12 files leave it out) draws with the drawing's current
    // style, as it was made with it; one whose style is gone says so and takes the standard style.
    if (base.isNull() && styleId.isNull() && db)
        base = OdDbDimStyleTableRecord::cast(db->getDIMSTYLE().openObject());
    if (base.isNull()) {
        if (db)
            base = OdDbDimStyleTableRecord::cast(db->getDimStyleStandardId().openObject());
        if (!styleId.isNull() || db) {
            odTrace(L"dimension: its dimension style is missing; drawn with the standard style\n");
        }
    }
    OdDbDimStyleTableRecordPtr style = OdDbDimStyleTableRecord::createObject();
    if (base)
        style->copyFrom(base.get());
    OdResBufPtr rb = entity->xData(L"ACAD");
    bool inList = false;
    for (; rb; rb = rb->next()) {
        if (rb->restype() == OdResBuf::kDxfXdAsciiString && rb->getString() == L"DSTYLE")
            continue;
        if (rb->restype() == OdResBuf::kDxfXdControlString) {
            inList = rb->getString() == L"{";
            continue;
        }
        if (!inList || rb->restype() != OdResBuf::kDxfXdInteger16)
            continue;
        int row = rowOfDxfCode(style.get(), rb->getInt16());
        OdResBufPtr value = rb->next();
        if (value.isNull())
            break;
        rb = value;
        if (row < 0)
            continue;
        switch (value->restype()) {
            case OdResBuf::kDxfXdReal:
            case OdResBuf::kDxfXdDist:
            case OdResBuf::kDxfXdScale:
                style->setField(unsigned(row), value->getDouble());
                break;
            case OdResBuf::kDxfXdInteger16:
            case OdResBuf::kDxfXdInteger32:
                if (style->fieldDef(unsigned(row)).type == OdDbField::kDouble)
                    style->setField(unsigned(row), double(value->getInt64()));
                else
                    style->setField(unsigned(row), value->getInt64());
                break;
            case OdResBuf::kDxfXdAsciiString:
                style->setField(unsigned(row), value->getString());
                break;
            case OdResBuf::kDxfXdHandle:
                if (db)
                    style->setField(unsigned(row), db->getOdDbObjectId(value->getHandle()));
                break;
            default:
                break;
        }
    }
    return style;
}

double OdDbDimension::computedMeasurement() const {
    auto p = [&](unsigned row) { return fieldPoint(row); };
    if (dynamic_cast<const OdDbArcDimension*>(this)) {
        using D = OdDbArcDimension;
        P c = p(D::kArcCenter);
        double r = c.distanceTo(p(D::kXLine1Point));
        double b0 = angleOf(p(D::kXLine1Point) - c), b1 = angleOf(p(D::kXLine2Point) - c);
        double a = angleOf(p(D::kDefPoint) - c);
        double sweep = within(a, b0, b1) ? norm2pi(b1 - b0) : norm2pi(b0 - b1);
        return r * sweep;
    }
    switch (kind()) {
        case kRotated: {
            using D = OdDbRotatedDimension;
            V u = dirOf(fieldDouble(D::kRotation));
            return std::fabs((p(D::kXLine2Point) - p(D::kXLine1Point)).dotProduct(u));
        }
        case kAligned:
            return p(OdDbAlignedDimension::kXLine1Point).distanceTo(p(OdDbAlignedDimension::kXLine2Point));
        case kAngular2Line: {
            using D = OdDb2LineAngularDimension;
            V d1 = p(D::kXLine1End) - p(D::kXLine1Start), d2 = p(D::kDefPoint) - p(D::kXLine2Start);
            if (len(d1) < kEps || len(d2) < kEps)
                return 0;
            // The arc point as a mix of the two directions: the signs pick the sector it is in.
            V u1 = unit(d1), u2 = unit(d2);
            double det = u1.x * u2.y - u1.y * u2.x;
            if (std::fabs(det) < 1e-12)
                return 0;
            P c = meet(p(D::kXLine1Start), u1, p(D::kXLine2Start), u2);
            V toArc = p(D::kArcPoint) - c;
            double alpha = (toArc.x * u2.y - toArc.y * u2.x) / det;
            double beta = (u1.x * toArc.y - u1.y * toArc.x) / det;
            double a = std::acos(std::clamp(u1.dotProduct(u2), -1.0, 1.0));
            return (alpha >= 0) == (beta >= 0) ? a : kPi - a;
        }
        case kAngular3Point: {
            using D = OdDb3PointAngularDimension;
            P c = p(D::kCenterPoint);
            double b0 = angleOf(p(D::kXLine1Point) - c), b1 = angleOf(p(D::kXLine2Point) - c);
            double a = angleOf(p(D::kDefPoint) - c);
            return within(a, b0, b1) ? norm2pi(b1 - b0) : norm2pi(b0 - b1);
        }
        case kRadius:
            return p(OdDbRadialDimension::kDefPoint).distanceTo(p(OdDbRadialDimension::kChordPoint));
        case kDiameter:
            return p(OdDbDiametricDimension::kDefPoint).distanceTo(p(OdDbDiametricDimension::kChordPoint));
        case kOrdinate: {
            using D = OdDbOrdinateDimension;
            V d = p(D::kDefiningPoint) - p(D::kDefPoint);
            OdGeVector3d n = normal();
            if (!(n.x == 0 && n.y == 0 && n.z > 0))
                d.transformBy(odDbWcsToOcs(normal()));
            return std::fabs((fieldInt(D::kOrdinateFlags) & 1) ? d.x : d.y);
        }
    }
    return 0;
}

OdResult OdDbDimension::generatePicture(OdRxObjectPtrArray& entities) const {
    Picture pic(this, entities);
    if (dynamic_cast<const OdDbArcDimension*>(this)) {
        pointsAngular(pic, OdDbArcDimension::kArcCenter, OdDbArcDimension::kXLine1Point,
                      OdDbArcDimension::kXLine2Point, OdDbArcDimension::kDefPoint, true);
    } else {
        switch (kind()) {
            case kRotated: {
                V u = dirOf(fieldDouble(OdDbRotatedDimension::kRotation));
                linear(pic, OdDbRotatedDimension::kXLine1Point, OdDbRotatedDimension::kXLine2Point,
                       OdDbRotatedDimension::kDefPoint, &u, fieldDouble(OdDbRotatedDimension::kOblique));
                break;
            }
            case kAligned:
                linear(pic, OdDbAlignedDimension::kXLine1Point, OdDbAlignedDimension::kXLine2Point,
                       OdDbAlignedDimension::kDefPoint, nullptr, fieldDouble(OdDbAlignedDimension::kOblique));
                break;
            case kAngular2Line:
                twoLineAngular(pic);
                break;
            case kAngular3Point:
                pointsAngular(pic, OdDb3PointAngularDimension::kCenterPoint, OdDb3PointAngularDimension::kXLine1Point,
                              OdDb3PointAngularDimension::kXLine2Point, OdDb3PointAngularDimension::kDefPoint, false);
                break;
            case kRadius: {
                P c = pic.pt(OdDbRadialDimension::kDefPoint), chord = pic.pt(OdDbRadialDimension::kChordPoint);
                radial(pic, c, chord, nullptr);
                pic.defPoint(c);
                pic.defPoint(chord);
                break;
            }
            case kDiameter: {
                P far = pic.pt(OdDbDiametricDimension::kDefPoint),
                  chord = pic.pt(OdDbDiametricDimension::kChordPoint);
                radial(pic, far + (chord - far) * 0.5, chord, &far);
                pic.defPoint(far);
                pic.defPoint(chord);
                break;
            }
            case kOrdinate:
                ordinate(pic, static_cast<const OdDbOrdinateDimension*>(this));
                break;
        }
    }
    pic.finish();
    return eOk;
}

OdResult OdDbDimension::recomputeDimBlock() {
    OdDbDatabase* db = database();
    if (!db)
        return eNoDatabase;
    // The non-plotting layer that keeps the definition points visible but off paper.
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    if (layers && !layers->has(L"DEFPOINTS")) {
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
        layer->setName(L"DEFPOINTS");
        layer->setIsPlottable(false);
        layers->add(layer);
    }
    OdRxObjectPtrArray pieces;
    OdResult res = generatePicture(pieces);
    if (res != eOk)
        return res;
    assertWriteEnabled();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dimBlockId().openObject(OdDb::kForWrite));
    if (block && block->getName().left(2).upper() == L"*D") {
        // The old picture's entities go; the block (and its name) stays.
        for (const OdDbObjectId& id : OdDbObjectIdArray(block->entityIds())) {
            if (OdDbObjectPtr o = id.openObject(OdDb::kForWrite))
                o->erase();
            block->removeEntityId(id);
        }
    } else {
        block = nullptr;
    }
    if (OdResult placed = placePicture(block.get(), pieces); placed != eOk)
        return placed;
    double value = computedMeasurement();
    setFieldDouble(kMeasurement, value);
    return eOk;
}

OdString odDbFormatDimValue(const OdDbDimStyleTableRecord* style, double value, bool angular) {
    using R = OdDbDimStyleTableRecord;
    OdDbDimStyleTableRecordPtr fallback;
    if (!style) {
        fallback = R::createObject();
        style = fallback.get();
    }
    int zin = int(style->fieldInt(angular ? R::kDIMAZIN : R::kDIMZIN));
    int sepCode = int(style->fieldInt(R::kDIMDSEP));
    wchar_t sep = sepCode > 0 ? wchar_t(sepCode) : L'.';
    auto decimal = [&](double v, int places, bool trailing, bool leading) {
        places = std::clamp(places, 0, 8);
        // Halves round away from zero (12.25 to one place is 12.3, as people round), and a figure a
        // hair under a half from binary arithmetic (12.345 kept as 12.34499...) rounds up as well.
        double scale = std::pow(10.0, places), scaled = v * scale;
        if (std::fabs(scaled) < 1e15)
            v = std::round(scaled + std::copysign(1e-9 * std::max(1.0, std::fabs(scaled)), scaled)) / scale;
        OdString n;
        n.format(L"%.*f", places, v);
        std::wstring w = n.str();
        if (trailing && w.find(L'.') != std::wstring::npos) {
            while (!w.empty() && w.back() == L'0')
                w.pop_back();
            if (!w.empty() && w.back() == L'.')
                w.pop_back();
        }
        if (leading) {
            if (w.rfind(L"0.", 0) == 0)
                w.erase(0, 1);
            else if (w.rfind(L"-0.", 0) == 0)
                w.erase(1, 1);
        }
        if (w == L"-0")
            w = L"0";
        for (auto& c : w) {
            if (c == L'.')
                c = sep;
        }
        return OdString(w);
    };
    if (angular) {
        int places = int(style->fieldInt(R::kDIMADEC));
        if (places < 0)
            places = int(style->fieldInt(R::kDIMDEC));
        // DIMAZIN: 1 drops leading zeros, 2 trailing ones.
        bool trailing = (zin & 2) != 0, leading = (zin & 1) != 0;
        switch (style->fieldInt(R::kDIMAUNIT)) {
            case 1: {  // degrees, minutes, seconds
                double deg = value * 180.0 / kPi;
                int d = int(std::floor(deg + 1e-9));
                double minutes = (deg - d) * 60.0;
                OdString out;
                if (places <= 0) {
                    out.format(L"%d°", int(std::lround(deg)));
                } else if (places <= 2) {
                    out.format(L"%d°%d'", d, int(std::lround(minutes)));
                } else {
                    int m = int(std::floor(minutes + 1e-9));
                    OdString secs = decimal((minutes - m) * 60.0, places - 4, trailing, false);
                    out.format(L"%d°%d'%ls\"", d, m, secs.c_str());
                }
                return out;
            }
            case 2:
                return decimal(value * 200.0 / kPi, places, trailing, leading) + L"g";
            case 3:
                return decimal(value, places, trailing, leading) + L"r";
            default:
                return decimal(value * 180.0 / kPi, places, trailing, leading) + L"°";
        }
    }
    value *= style->fieldDouble(R::kDIMLFAC);
    double rnd = style->fieldDouble(R::kDIMRND);
    if (rnd > 0)
        value = std::round(value / rnd) * rnd;
    int places = int(style->fieldInt(R::kDIMDEC));
    // DIMZIN: 4 drops leading zeros, 8 trailing ones (decimal units).
    bool trailing = (zin & 8) != 0, leading = (zin & 4) != 0;
    switch (style->fieldInt(R::kDIMLUNIT)) {
        case 1: {
            OdString n;
            n.format(L"%.*E", std::clamp(places, 0, 8), value);
            return n;
        }
        case 3: {  // engineering: feet and decimal inches
            double feet = std::floor(std::fabs(value) / 12.0);
            double inches = std::fabs(value) - feet * 12.0;
            OdString n;
            n.format(L"%ls%d'-%ls\"", value < 0 ? L"-" : L"", int(feet), decimal(inches, places, trailing, false).c_str());
            return n;
        }
        case 4:
        case 5: {  // architectural and fractional: whole units and a fraction to 1/2^places
            int denom = 1 << std::clamp(places, 0, 8);
            double a = std::fabs(value);
            long total = std::lround(a * denom);
            long whole = total / denom, num = total % denom;
            int den = denom;
            while (num != 0 && num % 2 == 0) {
                num /= 2;
                den /= 2;
            }
            OdString frac;
            if (num != 0)
                frac.format(L"%ld/%d", num, den);
            OdString n;
            if (style->fieldInt(R::kDIMLUNIT) == 4) {
                long feet = whole / 12, inch = whole % 12;
                n.format(L"%ls%ld'-%ld%ls%ls\"", value < 0 ? L"-" : L"", feet, inch, num ? L" " : L"",
                         frac.c_str());
            } else if (whole == 0 && num != 0) {
                n.format(L"%ls%ls", value < 0 ? L"-" : L"", frac.c_str());
            } else {
                n.format(L"%ls%ld%ls%ls", value < 0 ? L"-" : L"", whole, num ? L" " : L"", frac.c_str());
            }
            return n;
        }
        default:
            return decimal(value, places, trailing, leading);
    }
}

OdResult OdDbDimension::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // The grips are the kind's definition points in row order, then the text position.
    std::vector<unsigned> rows;
    for (unsigned i = kFieldCount; i < numFields(); ++i) {
        if (fieldDef(i).type == OdDbField::kPoint3d)
            rows.push_back(i);
    }
    assertWriteEnabled();
    bool moved = false;
    for (int index : indices) {
        if (index < 0)
            continue;
        if (std::size_t(index) < rows.size()) {
            setFieldPoint(rows[std::size_t(index)], fieldPoint(rows[std::size_t(index)]) + offset);
            moved = true;
        } else if (std::size_t(index) == rows.size()) {
            setTextPosition(textPosition() + offset);
            moved = true;
        }
    }
    if (moved && database() && !objectId().isNull())
        recomputeDimBlock();
    return eOk;
}

void OdDbDimension::composeForLoad(OdDb::SaveType type, OdDb::DwgVersion) {
    // A drawing may carry a dimension without its picture (writers that leave that to the reader):
    // give it one. DWG readers walk the database while composing, so only text files are done here.
    if (type != OdDb::kDxf || !database())
        return;
    if (OdDbBlockTableRecord::cast(dimBlockId().openObject()).isNull())
        recomputeDimBlock();
}
