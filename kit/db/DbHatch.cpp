/*
 * Holds a hatch's boundary loops, pattern, gradient and seed points, and carries them through DWG,
 * DXF, edits, transforms and measurement. The whole body is one custom field, so each format has
 * one reader and one writer that must change together. Loops are 2-D in the hatch plane;
 * getLoopPoints flattens one to points and lifts them to world space by elevation and normal, and
 * getGeomExtents builds on that, while getArea works on the flat points directly. transformBy
 * rewrites the stored geometry only after it has accepted the matrix. Loops also carry the ids of
 * their source objects, which copyFrom copies as they are and translateIds remaps.
 */
#include "kit/db/DbHatch.h"

#include <cmath>

#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbOcs.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeNurbCurve2d.h"

ODRX_DEFINE_MEMBERS2(OdDbHatch, OdDbEntity, L"AcDbHatch", L"HATCH", L"ObjectDBX Classes")

namespace {
// The largest count badCount accepts. It is tested before a loop runs on a count from a file, so a
// damaged number ends the read instead of driving the loop.
constexpr std::int32_t kLimit = 10000000;
bool badCount(std::int64_t n) {
    return n < 0 || n > kLimit;
}
// Drops z. In transformBy nothing is lost by this, as all mapped points share one z, which is kept
// once as the elevation.
OdGePoint2d pt2(const OdGePoint3d& p) {
    return OdGePoint2d(p.x, p.y);
}
}  // namespace

struct OdDbHatchIo {
    using Edge = OdDbHatch::Edge;
    using Loop = OdDbHatch::Loop;

    // Tells whether the pixel size is part of the stream. Reader and writer both ask it, the
    // reader once the loops and their flags are in; if the two disagreed, each DWG field after it
    // would be read from the wrong place.
    static bool anyDerived(const OdDbHatch* h) {
        for (const auto& l : h->m_loops) {
            if (l.flags & OdDbHatch::kDerived)
                return true;
        }
        return false;
    }

    // DWG.

    static bool dwgInEdge(OdDbDwgFiler* f, Edge& e) {
        // The raw number picks the branch. An unknown type fails the read, because the length of
        // its data is not known and the next edge could not be found.
        int type = f->rdRC();
        e.type = Edge::Type(type);
        switch (type) {
            case 1:
                e.start = f->rd2RD();
                e.end = f->rd2RD();
                break;
            case 2:
                e.center = f->rd2RD();
                e.radius = f->rdBD();
                e.startAngle = f->rdBD();
                e.endAngle = f->rdBD();
                e.ccw = f->rdB();
                break;
            case 3: {
                e.center = f->rd2RD();
                // Stored as a pair of coordinates but meant relative to the centre, so it is kept
                // as a vector: transforms turn and scale it without moving it.
                OdGePoint2d m = f->rd2RD();
                e.majorAxis = OdGeVector2d(m.x, m.y);
                e.ratio = f->rdBD();
                e.startAngle = f->rdBD();
                e.endAngle = f->rdBD();
                e.ccw = f->rdB();
                break;
            }
            case 4: {
                e.degree = f->rdBL();
                e.rational = f->rdB();
                e.periodic = f->rdB();
                // Declarators are initialised from left to right, so the knot count is read before
                // the control point count, the order in which dwgOutEdge writes them.
                std::int32_t nk = f->rdBL(), nc = f->rdBL();
                if (badCount(nk) || badCount(nc))
                    return false;
                for (std::int32_t i = 0; i < nk && !f->isError(); ++i)
                    e.knots.push_back(f->rdBD());
                for (std::int32_t i = 0; i < nc && !f->isError(); ++i) {
                    e.ctrl.push_back(f->rd2RD());
                    // Weights alternate with the control points instead of following them as a
                    // list, and are in the stream only for a rational spline.
                    if (e.rational)
                        e.weights.push_back(f->rdBD());
                }
                // Fit data is in the stream only from this version on. dwgOutEdge has the same
                // test, and the two must stay equal or the fields after the edge shift.
                if (f->dwgVersion() >= OdDb::vAC24) {
                    std::int32_t nf = f->rdBL();
                    if (badCount(nf))
                        return false;
                    for (std::int32_t i = 0; i < nf && !f->isError(); ++i)
                        e.fit.push_back(f->rd2RD());
                    // The tangents follow only when there are fit points; with a count of 0
                    // nothing more belongs to the edge.
                    if (nf > 0) {
                        OdGePoint2d s = f->rd2RD(), t = f->rd2RD();
                        e.startTangent = OdGeVector2d(s.x, s.y);
                        e.endTangent = OdGeVector2d(t.x, t.y);
                    }
                }
                break;
            }
            default:
                return false;
        }
        // A filer error during the edge counts as failure, so dwgIn does not append an edge that
        // was only partly read.
        return !f->isError();
    }

    static void dwgOutEdge(OdDbDwgFiler* f, const Edge& e) {
        f->wrRC(std::uint8_t(e.type));
        switch (e.type) {
            case Edge::kLine:
                f->wr2RD(e.start);
                f->wr2RD(e.end);
                break;
            case Edge::kCircArc:
                f->wr2RD(e.center);
                f->wrBD(e.radius);
                f->wrBD(e.startAngle);
                f->wrBD(e.endAngle);
                f->wrB(e.ccw);
                break;
            case Edge::kEllipArc:
                f->wr2RD(e.center);
                f->wr2RD(OdGePoint2d(e.majorAxis.x, e.majorAxis.y));
                f->wrBD(e.ratio);
                f->wrBD(e.startAngle);
                f->wrBD(e.endAngle);
                f->wrB(e.ccw);
                break;
            case Edge::kSpline:
                f->wrBL(e.degree);
                f->wrB(e.rational);
                f->wrB(e.periodic);
                f->wrBL(std::int32_t(e.knots.size()));
                f->wrBL(std::int32_t(e.ctrl.size()));
                for (double k : e.knots)
                    f->wrBD(k);
                for (std::size_t i = 0; i < e.ctrl.size(); ++i) {
                    f->wr2RD(e.ctrl[i]);
                    // Fills in 1.0 for a weight that is missing, so a rational spline puts out one
                    // weight per control point, as the reader expects: 5 points with 3 weights end
                    // with two written as 1.0.
                    if (e.rational)
                        f->wrBD(i < e.weights.size() ? e.weights[i] : 1.0);
                }
                if (f->dwgVersion() >= OdDb::vAC24) {
                    f->wrBL(std::int32_t(e.fit.size()));
                    for (const auto& p : e.fit)
                        f->wr2RD(p);
                    if (!e.fit.empty()) {
                        f->wr2RD(OdGePoint2d(e.startTangent.x, e.startTangent.y));
                        f->wr2RD(OdGePoint2d(e.endTangent.x, e.endTangent.y));
                    }
                }
                break;
        }
    }

    // Reads in a fixed order: gradient, plane, pattern name and flags, loops, pattern details,
    // pixel size, seeds and last the source handles. Later parts depend on earlier ones, such as
    // the pattern lines on m_solid and the pixel size on the loop flags. On failure the members
    // read so far keep their new values.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* h = static_cast<OdDbHatch*>(o);
        h->assertWriteEnabled();
        if (f->dwgVersion() >= OdDb::vAC18) {
            h->m_gradient = f->rdBL() != 0;
            h->m_gradientReserved = f->rdBL();
            h->m_gradientAngle = f->rdBD();
            h->m_gradientShift = f->rdBD();
            h->m_gradientSingle = f->rdBL();
            h->m_gradientTint = f->rdBD();
            std::int32_t g = f->rdBL();
            if (badCount(g))
                return eDwgObjectImproperlyRead;
            h->m_gradientColors.clear();
            for (std::int32_t i = 0; i < g && !f->isError(); ++i) {
                OdDbHatch::GradientColor c;
                c.shift = f->rdBD();
                f->rdCMC(c.color);
                h->m_gradientColors.push_back(c);
            }
            h->m_gradientName = f->rdT();
        }
        h->m_elevation = f->rdBD();
        h->m_normal = f->rd3BD().asVector();
        h->m_patternName = f->rdT();
        h->m_solid = f->rdB();
        h->m_associative = f->rdB();
        std::int32_t np = f->rdBL();
        if (badCount(np))
            return eDwgObjectImproperlyRead;
        h->m_loops.clear();
        // Each loop states how many sources it has, but the handles come after the seeds. The
        // counts wait here, one entry per loop in m_loops: with counts 2 and 1, the first two
        // handles go to loop 0 and the third to loop 1.
        std::vector<std::int32_t> sourceCounts;
        for (std::int32_t i = 0; i < np && !f->isError(); ++i) {
            Loop l;
            l.flags = f->rdBL();
            if (l.isPolyline()) {
                // One flag covers the loop. When it is false no bulges are in the stream, and
                // zeros are stored so that bulges keeps one entry per vertex.
                bool bulges = f->rdB();
                l.closed = f->rdB();
                std::int32_t nv = f->rdBL();
                if (badCount(nv))
                    return eDwgObjectImproperlyRead;
                for (std::int32_t v = 0; v < nv && !f->isError(); ++v) {
                    l.vertices.push_back(f->rd2RD());
                    l.bulges.push_back(bulges ? f->rdBD() : 0.0);
                }
            } else {
                std::int32_t ne = f->rdBL();
                if (badCount(ne))
                    return eDwgObjectImproperlyRead;
                for (std::int32_t k = 0; k < ne; ++k) {
                    Edge e;
                    if (!dwgInEdge(f, e))
                        return eDwgObjectImproperlyRead;
                    l.edges.push_back(e);
                }
            }
            std::int32_t nb = f->rdBL();
            if (badCount(nb))
                return eDwgObjectImproperlyRead;
            sourceCounts.push_back(nb);
            h->m_loops.push_back(std::move(l));
        }
        h->m_style = OdDbHatch::HatchStyle(f->rdBS());
        h->m_patternType = OdDbHatch::HatchPatternType(f->rdBS());
        // Cleared for a solid fill as well, which has no pattern data in the stream, so no lines
        // from before the read remain.
        h->m_lines.clear();
        if (!h->m_solid) {
            h->m_patternAngle = f->rdBD();
            h->m_patternScale = f->rdBD();
            h->m_double = f->rdB();
            int nl = f->rdBS();
            for (int i = 0; i < nl && !f->isError(); ++i) {
                OdDbHatch::PatternLine pl;
                pl.angle = f->rdBD();
                pl.base = f->rd2BD();
                OdGePoint2d off = f->rd2BD();
                pl.offset = OdGeVector2d(off.x, off.y);
                int nd = f->rdBS();
                for (int d = 0; d < nd && !f->isError(); ++d)
                    pl.dashes.push_back(f->rdBD());
                h->m_lines.push_back(pl);
            }
        }
        if (anyDerived(h))
            h->m_pixelSize = f->rdBD();
        std::int32_t ns = f->rdBL();
        if (badCount(ns))
            return eDwgObjectImproperlyRead;
        h->m_seeds.clear();
        for (std::int32_t i = 0; i < ns && !f->isError(); ++i)
            h->m_seeds.push_back(f->rd2RD());
        for (std::size_t i = 0; i < h->m_loops.size() && !f->isError(); ++i) {
            for (std::int32_t k = 0; k < sourceCounts[i]; ++k)
                h->m_loops[i].sources.push_back(f->rdH());
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* h = static_cast<const OdDbHatch*>(o);
        if (f->dwgVersion() >= OdDb::vAC18) {
            // From this version on the gradient block is written for a hatch without a gradient
            // too, because dwgIn reads it by version alone. dxfOut differs and leaves it out.
            f->wrBL(h->m_gradient ? 1 : 0);
            f->wrBL(h->m_gradientReserved);
            f->wrBD(h->m_gradientAngle);
            f->wrBD(h->m_gradientShift);
            f->wrBL(h->m_gradientSingle);
            f->wrBD(h->m_gradientTint);
            f->wrBL(std::int32_t(h->m_gradientColors.size()));
            for (const auto& c : h->m_gradientColors) {
                f->wrBD(c.shift);
                f->wrCMC(c.color);
            }
            f->wrT(h->m_gradientName);
        }
        f->wrBD(h->m_elevation);
        f->wr3BD(OdGePoint3d(h->m_normal.x, h->m_normal.y, h->m_normal.z));
        f->wrT(h->m_patternName);
        f->wrB(h->m_solid);
        f->wrB(h->m_associative);
        f->wrBL(std::int32_t(h->m_loops.size()));
        for (const auto& l : h->m_loops) {
            f->wrBL(l.flags);
            if (l.isPolyline()) {
                // A single non-zero bulge makes the loop write one for each vertex: 0, 0, 1 puts
                // out all three, while 0, 0, 0 puts out none and is filled in again by the reader.
                bool bulges = false;
                for (double b : l.bulges)
                    bulges = bulges || b != 0.0;
                f->wrB(bulges);
                f->wrB(l.closed);
                f->wrBL(std::int32_t(l.vertices.size()));
                for (std::size_t v = 0; v < l.vertices.size(); ++v) {
                    f->wr2RD(l.vertices[v]);
                    if (bulges)
                        f->wrBD(v < l.bulges.size() ? l.bulges[v] : 0.0);
                }
            } else {
                f->wrBL(std::int32_t(l.edges.size()));
                for (const auto& e : l.edges)
                    dwgOutEdge(f, e);
            }
            // Only the number goes here; the ids follow in the last loop of this function, in the
            // same loop order, which is how dwgIn deals them out again.
            f->wrBL(std::int32_t(l.sources.size()));
        }
        f->wrBS(std::int16_t(h->m_style));
        f->wrBS(std::int16_t(h->m_patternType));
        if (!h->m_solid) {
            f->wrBD(h->m_patternAngle);
            f->wrBD(h->m_patternScale);
            f->wrB(h->m_double);
            f->wrBS(std::int16_t(h->m_lines.size()));
            for (const auto& pl : h->m_lines) {
                f->wrBD(pl.angle);
                f->wr2BD(pl.base);
                f->wr2BD(OdGePoint2d(pl.offset.x, pl.offset.y));
                f->wrBS(std::int16_t(pl.dashes.size()));
                for (double d : pl.dashes)
                    f->wrBD(d);
            }
        }
        if (anyDerived(h))
            f->wrBD(h->m_pixelSize);
        f->wrBL(std::int32_t(h->m_seeds.size()));
        for (const auto& s : h->m_seeds)
            f->wr2RD(s);
        for (const auto& l : h->m_loops) {
            for (const auto& id : l.sources)
                f->wrH(4, id);
        }
    }

    // DXF. The whole hatch body is one ordered run of groups.

    struct Reader {
        // Walks the DXF groups with one step of look-ahead. next() makes a group current and keeps
        // its code; back() returns it to the filer for the next read.
        OdDbDxfFiler* f;
        int code = 0;
        // Stops on code 0, which starts the next entity in DXF, and on negative codes.
        bool next() {
            code = f->nextItem();
            return code > 0;
        }
        void back() { f->pushBackItem(); }
        // Reads a 2-D point whose x item is current.
        OdGePoint2d point() { return pt2(f->rdPoint3d(code)); }
        // Tests for one given group and gives back any other. A caller can thus probe for an
        // optional group and lose nothing if it is absent; on success the code stays current for
        // point().
        bool expect(int c) {
            if (!next() || code != c) {
                back();
                return false;
            }
            return true;
        }
    };

    // Reads one edge, which must open with 72. The groups after it have no fixed count or order:
    // each is stored by its code and the edge type read first, until a group comes that does not
    // belong to the edge.
    static bool dxfInEdge(Reader& r, Edge& e) {
        if (!r.expect(72))
            return false;
        e.type = Edge::Type(r.f->rdInt32());
        bool fitCountSeen = false;
        for (;;) {
            if (!r.next())
                return true;
            switch (r.code) {
                // Code 10 depends on the type: a start point, the next control point or a centre.
                // Only the spline collects several; for the others a repeat overwrites.
                case 10:
                    if (e.type == Edge::kLine)
                        e.start = r.point();
                    else if (e.type == Edge::kSpline)
                        e.ctrl.push_back(r.point());
                    else
                        e.center = r.point();
                    break;
                case 11:
                    if (e.type == Edge::kLine) {
                        e.end = r.point();
                    } else if (e.type == Edge::kEllipArc) {
                        OdGePoint2d m = r.point();
                        e.majorAxis = OdGeVector2d(m.x, m.y);
                    } else {
                        e.fit.push_back(r.point());
                    }
                    break;
                case 12: {
                    OdGePoint2d t = r.point();
                    e.startTangent = OdGeVector2d(t.x, t.y);
                    break;
                }
                case 13: {
                    OdGePoint2d t = r.point();
                    e.endTangent = OdGeVector2d(t.x, t.y);
                    break;
                }
                case 40:
                    if (e.type == Edge::kCircArc)
                        e.radius = r.f->rdDouble();
                    else if (e.type == Edge::kEllipArc)
                        e.ratio = r.f->rdDouble();
                    else
                        e.knots.push_back(r.f->rdDouble());
                    break;
                case 42:
                    e.weights.push_back(r.f->rdDouble());
                    break;
                // rdAngle is used because edge angles are held in radians, which addArc hands to
                // cos and sin; dxfOutEdge uses the matching wrAngle.
                case 50:
                    e.startAngle = r.f->rdAngle();
                    break;
                case 51:
                    e.endAngle = r.f->rdAngle();
                    break;
                // The code is shared: rational for a spline, the direction for an arc. So the type
                // has to be known before the flag is read.
                case 73:
                    if (e.type == Edge::kSpline)
                        e.rational = r.f->rdInt32() != 0;
                    else
                        e.ccw = r.f->rdInt32() != 0;
                    break;
                case 74:
                    e.periodic = r.f->rdInt32() != 0;
                    break;
                case 94:
                    e.degree = r.f->rdInt32();
                    break;
                // Knot and control point counts are read and dropped, since the lists grow by one
                // with each 40 and 10 that arrives.
                case 95:
                case 96:
                    r.f->rdInt32();
                    break;
                case 97:
                    // A spline edge's first 97 is its fit point count; any other 97 starts the loop's
                    // source list.
                    if (e.type == Edge::kSpline && !fitCountSeen) {
                        fitCountSeen = true;
                        r.f->rdInt32();
                        break;
                    }
                    r.back();
                    return true;
                // The 72 that opens the next edge ends up here too. It goes back to the filer, so
                // the next call finds it with expect.
                default:
                    r.back();
                    return true;
            }
        }
    }

    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* h = static_cast<OdDbHatch*>(o);
        h->assertWriteEnabled();
        Reader r{f};
        // Gives back the group that is current on entry, so the first next() of the loop meets it
        // and the switch handles it like the others.
        r.back();
        while (r.next()) {
            switch (r.code) {
                // Only z is kept, as the elevation; dxfOut writes 0 for x and y. Vertices and
                // seeds use code 10 as well, but are consumed inside cases 91 and 98.
                case 10: {
                    OdGePoint3d p = f->rdPoint3d(10);
                    h->m_elevation = p.z;
                    break;
                }
                case 210:
                    h->m_normal = f->rdPoint3d(210).asVector();
                    break;
                case 2:
                    h->m_patternName = f->rdString();
                    break;
                case 70:
                    h->m_solid = f->rdInt32() != 0;
                    break;
                case 71:
                    h->m_associative = f->rdInt32() != 0;
                    break;
                case 91: {
                    int n = f->rdInt32();
                    if (badCount(n))
                        return eDxfReadError;
                    h->m_loops.clear();
                    for (int i = 0; i < n; ++i) {
                        Loop l;
                        if (!r.expect(92))
                            return eDxfReadError;
                        l.flags = f->rdInt32();
                        if (l.isPolyline()) {
                            // The bulge and closed flags may be absent: expect then leaves the
                            // group for the next probe and the loop keeps its default. The vertex
                            // count in 93 is required.
                            bool bulges = r.expect(72) && f->rdInt32() != 0;
                            if (r.expect(73))
                                l.closed = f->rdInt32() != 0;
                            if (!r.expect(93))
                                return eDxfReadError;
                            int nv = f->rdInt32();
                            if (badCount(nv))
                                return eDxfReadError;
                            for (int v = 0; v < nv; ++v) {
                                if (!r.expect(10))
                                    return eDxfReadError;
                                l.vertices.push_back(r.point());
                                // A vertex without its 42 gets 0.0 and the group found instead is
                                // given back, so bulges stays as long as vertices.
                                l.bulges.push_back(bulges && r.expect(42) ? f->rdDouble() : 0.0);
                            }
                        } else {
                            if (!r.expect(93))
                                return eDxfReadError;
                            int ne = f->rdInt32();
                            if (badCount(ne))
                                return eDxfReadError;
                            for (int k = 0; k < ne; ++k) {
                                Edge e;
                                if (!dxfInEdge(r, e))
                                    return eDxfReadError;
                                l.edges.push_back(e);
                            }
                        }
                        // The source list is optional. Reading ends at the count or at the first
                        // group that is not 330, so a count of 5 with two ids stores two.
                        if (r.expect(97)) {
                            int nb = f->rdInt32();
                            for (int k = 0; k < nb && r.expect(330); ++k)
                                l.sources.push_back(f->rdObjectId());
                        }
                        h->m_loops.push_back(std::move(l));
                    }
                    break;
                }
                case 75:
                    h->m_style = OdDbHatch::HatchStyle(f->rdInt32());
                    break;
                case 76:
                    h->m_patternType = OdDbHatch::HatchPatternType(f->rdInt32());
                    break;
                case 52:
                    h->m_patternAngle = f->rdAngle();
                    break;
                case 41:
                    h->m_patternScale = f->rdDouble();
                    break;
                case 77:
                    h->m_double = f->rdInt32() != 0;
                    break;
                case 78: {
                    int n = f->rdInt32();
                    h->m_lines.clear();
                    for (int i = 0; i < n; ++i) {
                        // Each part of a line is probed on its own, in the order dxfOut writes
                        // them; a missing one leaves the default of PatternLine.
                        OdDbHatch::PatternLine pl;
                        if (r.expect(53))
                            pl.angle = f->rdAngle();
                        if (r.expect(43))
                            pl.base.x = f->rdDouble();
                        if (r.expect(44))
                            pl.base.y = f->rdDouble();
                        if (r.expect(45))
                            pl.offset.x = f->rdDouble();
                        if (r.expect(46))
                            pl.offset.y = f->rdDouble();
                        int nd = r.expect(79) ? f->rdInt32() : 0;
                        for (int d = 0; d < nd && r.expect(49); ++d)
                            pl.dashes.push_back(f->rdDouble());
                        h->m_lines.push_back(pl);
                    }
                    break;
                }
                case 47:
                    h->m_pixelSize = f->rdDouble();
                    break;
                case 98: {
                    int n = f->rdInt32();
                    h->m_seeds.clear();
                    // The index is tested before expect, so once n seeds are in, no further group
                    // is taken from the filer.
                    for (int i = 0; i < n && r.expect(10); ++i)
                        h->m_seeds.push_back(r.point());
                    break;
                }
                case 450:
                    h->m_gradient = f->rdInt32() != 0;
                    break;
                case 451:
                    h->m_gradientReserved = f->rdInt32();
                    break;
                case 452:
                    h->m_gradientSingle = f->rdInt32();
                    break;
                case 453: {
                    int n = f->rdInt32();
                    h->m_gradientColors.clear();
                    for (int i = 0; i < n; ++i) {
                        OdDbHatch::GradientColor c;
                        if (r.expect(463))
                            c.shift = f->rdDouble();
                        if (r.expect(63))
                            c.color.setColorIndex(std::int16_t(f->rdInt32()));
                        // The true colour is applied after the index, so it has the last word when
                        // both are present. It is unpacked by bytes: 16744448 is 0xFF8000, which
                        // gives red 255, green 128 and blue 0, each cast keeping the low eight
                        // bits.
                        if (r.expect(421)) {
                            std::uint32_t rgb = std::uint32_t(f->rdInt32());
                            c.color.setRGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8),
                                           std::uint8_t(rgb));
                        }
                        h->m_gradientColors.push_back(c);
                    }
                    break;
                }
                case 460:
                    // A plain double, unlike the pattern angle in 52, which goes through rdAngle.
                    // dxfOut writes it with wrDouble, and the two have to stay alike.
                    h->m_gradientAngle = f->rdDouble();
                    break;
                case 461:
                    h->m_gradientShift = f->rdDouble();
                    break;
                case 462:
                    h->m_gradientTint = f->rdDouble();
                    break;
                case 470:
                    h->m_gradientName = f->rdString();
                    break;
                // The first code without a case ends the hatch body. It is given back for whatever
                // reads next, and this counts as success.
                default:
                    r.back();
                    return eOk;
            }
        }
        r.back();
        return eOk;
    }

    static void dxfOutEdge(OdDbDxfFiler* f, const Edge& e) {
        // The type goes first, because dxfInEdge needs it to know what the shared codes 10, 11, 40
        // and 73 mean.
        f->wrInt16(72, std::int16_t(e.type));
        switch (e.type) {
            case Edge::kLine:
                f->wrPoint2d(10, e.start);
                f->wrPoint2d(11, e.end);
                break;
            case Edge::kCircArc:
                f->wrPoint2d(10, e.center);
                f->wrDouble(40, e.radius);
                f->wrAngle(50, e.startAngle);
                f->wrAngle(51, e.endAngle);
                f->wrInt16(73, e.ccw ? 1 : 0);
                break;
            case Edge::kEllipArc:
                f->wrPoint2d(10, e.center);
                f->wrPoint2d(11, OdGePoint2d(e.majorAxis.x, e.majorAxis.y));
                f->wrDouble(40, e.ratio);
                f->wrAngle(50, e.startAngle);
                f->wrAngle(51, e.endAngle);
                f->wrInt16(73, e.ccw ? 1 : 0);
                break;
            case Edge::kSpline:
                f->wrInt32(94, e.degree);
                f->wrInt16(73, e.rational ? 1 : 0);
                f->wrInt16(74, e.periodic ? 1 : 0);
                f->wrInt32(95, std::int32_t(e.knots.size()));
                f->wrInt32(96, std::int32_t(e.ctrl.size()));
                for (double k : e.knots)
                    f->wrDouble(40, k);
                for (std::size_t i = 0; i < e.ctrl.size(); ++i) {
                    f->wrPoint2d(10, e.ctrl[i]);
                    // As in DWG, a missing weight becomes 1.0, so the reader collects as many
                    // weights as control points.
                    if (e.rational)
                        f->wrDouble(42, i < e.weights.size() ? e.weights[i] : 1.0);
                }
                if (f->dwgVersion() >= OdDb::vAC24) {
                    f->wrInt32(97, std::int32_t(e.fit.size()));
                    for (const auto& p : e.fit)
                        f->wrPoint2d(11, p);
                    if (!e.fit.empty()) {
                        f->wrPoint2d(12, OdGePoint2d(e.startTangent.x, e.startTangent.y));
                        f->wrPoint2d(13, OdGePoint2d(e.endTangent.x, e.endTangent.y));
                    }
                }
                break;
        }
    }

    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* h = static_cast<const OdDbHatch*>(o);
        // Carries the elevation alone; the place of the hatch within its plane is in the loops.
        f->wrPoint3d(10, OdGePoint3d(0, 0, h->m_elevation));
        f->wrVector3d(210, h->m_normal);
        f->wrString(2, h->m_patternName);
        f->wrInt16(70, h->m_solid ? 1 : 0);
        f->wrInt16(71, h->m_associative ? 1 : 0);
        f->wrInt32(91, std::int32_t(h->m_loops.size()));
        for (const auto& l : h->m_loops) {
            f->wrInt32(92, l.flags);
            if (l.isPolyline()) {
                bool bulges = false;
                for (double b : l.bulges)
                    bulges = bulges || b != 0.0;
                f->wrInt16(72, bulges ? 1 : 0);
                f->wrInt16(73, l.closed ? 1 : 0);
                f->wrInt32(93, std::int32_t(l.vertices.size()));
                for (std::size_t v = 0; v < l.vertices.size(); ++v) {
                    f->wrPoint2d(10, l.vertices[v]);
                    if (bulges)
                        f->wrDouble(42, v < l.bulges.size() ? l.bulges[v] : 0.0);
                }
            } else {
                f->wrInt32(93, std::int32_t(l.edges.size()));
                for (const auto& e : l.edges)
                    dxfOutEdge(f, e);
            }
            // Written even when it is 0, which marks the end of the loop's edges or vertices.
            f->wrInt32(97, std::int32_t(l.sources.size()));
            for (const auto& id : l.sources)
                f->wrObjectId(330, id);
        }
        f->wrInt16(75, std::int16_t(h->m_style));
        f->wrInt16(76, std::int16_t(h->m_patternType));
        if (!h->m_solid) {
            f->wrAngle(52, h->m_patternAngle);
            f->wrDouble(41, h->m_patternScale);
            f->wrInt16(77, h->m_double ? 1 : 0);
            f->wrInt16(78, std::int16_t(h->m_lines.size()));
            for (const auto& pl : h->m_lines) {
                f->wrAngle(53, pl.angle);
                f->wrDouble(43, pl.base.x);
                f->wrDouble(44, pl.base.y);
                f->wrDouble(45, pl.offset.x);
                f->wrDouble(46, pl.offset.y);
                f->wrInt16(79, std::int16_t(pl.dashes.size()));
                for (double d : pl.dashes)
                    f->wrDouble(49, d);
            }
        }
        if (anyDerived(h))
            f->wrDouble(47, h->m_pixelSize);
        f->wrInt32(98, std::int32_t(h->m_seeds.size()));
        for (const auto& s : h->m_seeds)
            f->wrPoint2d(10, s);
        // Without a gradient the whole block is left out, and reading it back then leaves the
        // gradient members untouched.
        if (f->dwgVersion() >= OdDb::vAC18 && h->m_gradient) {
            f->wrInt32(450, 1);
            f->wrInt32(451, h->m_gradientReserved);
            f->wrInt32(452, h->m_gradientSingle);
            f->wrInt32(453, std::int32_t(h->m_gradientColors.size()));
            for (const auto& c : h->m_gradientColors) {
                f->wrDouble(463, c.shift);
                int aci = c.color.colorIndex();
                // An index outside 1 to 255 is replaced by 5, so 256 is written as 5; the 421
                // after it still holds the colour's own red, green and blue.
                f->wrInt16(63, std::int16_t(aci > 0 && aci < 256 ? aci : 5));
                // Packs the channels as the reader takes them apart: 255, 128, 0 becomes 255 *
                // 65536 + 128 * 256 + 0 = 16744448.
                f->wrInt32(421, std::int32_t((std::uint32_t(c.color.red()) << 16) |
                                             (std::uint32_t(c.color.green()) << 8) | c.color.blue()));
            }
            f->wrDouble(460, h->m_gradientAngle);
            f->wrDouble(461, h->m_gradientShift);
            f->wrDouble(462, h->m_gradientTint);
            f->wrString(470, h->m_gradientName);
        }
    }
};

namespace {
// These are the first three groups dxfOut writes. dxfIn reads on by itself from there, so the
// other codes in its switch are not listed.
constexpr short kCodes[] = {10, 210, 2};
constexpr OdDbFieldIo kIo{.dwgIn = &OdDbHatchIo::dwgIn,
                          .dwgOut = &OdDbHatchIo::dwgOut,
                          .dxfIn = &OdDbHatchIo::dxfIn,
                          .dxfOut = &OdDbHatchIo::dxfOut,
                          .dxfCodes = kCodes};
using namespace OdDbField;
// One row stands for the whole body, so a new member needs no row here but a place in the four
// functions of OdDbHatchIo and in copyFrom.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbHatch::kHatchData,
     .name = "hatchData",
     .type = kCustom,
     .dxf = 10,
     .dwg = "custom",
     .subclass = "AcDbHatch",
     .io = &kIo},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbHatch, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbHatch::fields() {
    return kTable;
}

// Slides the hatch along its normal. The loops are 2-D and stay as they are; getLoopPoints takes
// this value as their z.
void OdDbHatch::setElevation(double e) {
    assertWriteEnabled();
    m_elevation = e;
}

// The loops keep their plane coordinates, so a new normal swings the hatch in space; transformBy
// is the way to turn it with its coordinates recomputed.
void OdDbHatch::setNormal(const OdGeVector3d& n) {
    assertWriteEnabled();
    m_normal = odDbSafeNormal(n);
}

void OdDbHatch::setPattern(HatchPatternType type, const OdString& name) {
    assertWriteEnabled();
    m_patternType = type;
    m_patternName = name;
    // The name alone decides, whatever the case of its letters: solid and SOLID both set the flag,
    // and any other name clears it. Pattern lines are not derived from the name but come through
    // setPatternLines.
    m_solid = name.iCompare(L"SOLID") == 0;
}

void OdDbHatch::setLoopSources(int i, const std::vector<OdDbObjectId>& sources) {
    assertWriteEnabled();
    // Replaces the list. An index out of range makes at() throw std::out_of_range, and so does -1,
    // which becomes a huge size_t.
    m_loops.at(std::size_t(i)).sources = sources;
}

void OdDbHatch::setAssociative(bool v) {
    assertWriteEnabled();
    // Sets the flag only; the loops keep their source ids, so it can be turned on again without
    // listing them anew.
    m_associative = v;
}

void OdDbHatch::setHatchStyle(HatchStyle s) {
    assertWriteEnabled();
    m_style = s;
}

void OdDbHatch::setPatternAngle(double a) {
    assertWriteEnabled();
    m_patternAngle = a;
}

void OdDbHatch::setPatternScale(double s) {
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(s > 0))
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_patternScale = s;
}

void OdDbHatch::setPatternLines(const std::vector<PatternLine>& lines) {
    assertWriteEnabled();
    m_lines = lines;
}

OdResult OdDbHatch::appendLoop(int loopType, const std::vector<OdGePoint2d>& vertices,
                               const std::vector<double>& bulges) {
    // Bulges are given for all vertices or not at all: 3 vertices go with 0 or 3 bulges, and 2
    // bulges are refused. The test comes first, so bad input changes nothing.
    if (vertices.size() < 2 || (!bulges.empty() && bulges.size() != vertices.size()))
        return eInvalidInput;
    assertWriteEnabled();
    Loop l;
    // The flag is forced on, since it decides that readers of the loop use vertices and bulges
    // rather than edges.
    l.flags = loopType | kPolyline;
    l.vertices = vertices;
    l.bulges = bulges.empty() ? std::vector<double>(vertices.size(), 0.0) : bulges;
    m_loops.push_back(std::move(l));
    return eOk;
}

OdResult OdDbHatch::appendLoop(int loopType, const std::vector<Edge>& edges) {
    if (edges.empty())
        return eInvalidInput;
    assertWriteEnabled();
    Loop l;
    // The polyline flag is masked out even if the caller passes it, or the edges would be ignored
    // in favour of an empty vertex list. Whether the edges join up is not checked.
    l.flags = loopType & ~kPolyline;
    l.edges = edges;
    m_loops.push_back(std::move(l));
    return eOk;
}

void OdDbHatch::removeLoopAt(int i) {
    if (i < 0 || std::size_t(i) >= m_loops.size())
        throw OdError(eInvalidIndex);
    assertWriteEnabled();
    // Later loops move down by one: after removing loop 1 of three, the old loop 2 is loop 1.
    // Removing several works best from the highest index down.
    m_loops.erase(m_loops.begin() + i);
}

void OdDbHatch::setGradient(const OdString& name, const std::vector<GradientColor>& colors, double angle) {
    assertWriteEnabled();
    m_gradient = true;
    // A gradient is stored as a solid fill named SOLID, so both writers leave the pattern data
    // out.
    m_solid = true;
    m_patternName = L"SOLID";
    m_gradientName = name;
    m_gradientColors = colors;
    m_gradientAngle = angle;
}

namespace {

// Points along an arc from a to b (angles in radians, counter-clockwise when ccw) about c.
void addArc(std::vector<OdGePoint2d>& out, const OdGePoint2d& c, double rx, const OdGeVector2d& major,
            double ratio, double a, double b, bool ccw, double deviation) {
    if (!ccw) {
        // Clockwise edges store their angles as seen counter-clockwise; walk them backwards.
        a = -a;
        b = -b;
    }
    double sweep = b - a;
    // Brings the sweep above zero. From 3π/2 to π/2 it is -π, and one turn makes it π, the way
    // through angle 0. Equal angles give 0 and so a full turn.
    while (sweep <= 0)
        sweep += Oda2PI;
    // Keeps the division by r below finite for a radius of zero.
    double r = std::max(rx, 1e-12);
    // The angle whose chord strays from the arc by the deviation. With r = 1 and deviation 0.01 it
    // is 2 * acos(0.99), about 0.283, so a full circle takes 6.283 / 0.283 = 22.2, rounded up to
    // 23 pieces. The bounds keep acos in its domain and the count between 4 and 512, even for a
    // deviation of zero.
    double step = 2 * std::acos(std::max(-1.0, 1 - deviation / r));
    int n = std::clamp(int(std::ceil(sweep / std::max(step, 1e-3))), 4, 512);
    // v is the major axis turned a quarter left and shortened by the ratio: (2, 0) with 0.5 gives
    // (0, 1). A circle arrives as (radius, 0) with ratio 1, so one formula serves both.
    OdGeVector2d u = major, v(-major.y * ratio, major.x * ratio);
    // Both ends are included, n + 1 points in all. A corner shared with the next edge thus appears
    // twice, which adds nothing to the sum in getArea.
    for (int i = 0; i <= n; ++i) {
        double t = a + sweep * i / n;
        if (!ccw)
            t = -t;
        out.emplace_back(c.x + u.x * std::cos(t) + v.x * std::sin(t),
                         c.y + u.y * std::cos(t) + v.y * std::sin(t));
    }
}

// The curve of a spline edge in points within deviation of it: from its control points and knots, or
// through its fit points when it names no control points. An edge that makes no curve gives the points
// it has.
void addSpline(std::vector<OdGePoint2d>& out, const OdDbHatch::Edge& e, double deviation) {
    OdGeNurbCurve2d curve;
    bool made = false;
    // A curve needs more control points than its degree and exactly points + degree + 1 knots: a
    // cubic with 4 points needs 8. Other sizes skip the construction and end in the fallback
    // below.
    if (e.degree >= 1 && e.ctrl.size() > std::size_t(e.degree) &&
        e.knots.size() == e.ctrl.size() + std::size_t(e.degree) + 1) {
        OdGeDoubleArray weights;
        // Weights count only when there is one per control point; otherwise the list stays empty.
        if (e.rational && e.weights.size() == e.ctrl.size())
            weights = e.weights;
        curve.set(e.degree, OdGeKnotVector(e.knots), e.ctrl, weights, e.periodic);
        made = curve.isValid();
    } else if (e.ctrl.empty() && e.fit.size() >= 2) {
        // A tangent of length zero means that none was given, and the flags tell the curve so.
        const bool startTangent = e.startTangent.length() > 0, endTangent = e.endTangent.length() > 0;
        curve = OdGeNurbCurve2d(e.fit, e.startTangent, e.endTangent, startTangent, endTangent);
        made = curve.isValid();
    }
    if (!made) {
        for (const auto& p : (e.fit.empty() ? e.ctrl : e.fit))
            out.push_back(p);
        return;
    }
    const OdGeInterval range = curve.getInterval();
    OdGePoint2dArray points;
    // A deviation of zero or less is replaced, so sampling has a positive tolerance to work with.
    curve.getSamplePoints(range.lowerBound(), range.upperBound(), deviation > 0 ? deviation : 1e-4, points);
    out.insert(out.end(), points.begin(), points.end());
}

// Flattens a loop to points in the hatch plane. A polyline gives each vertex once and does not
// repeat the first at the end, while edges give both their ends, so callers have to close the ring
// themselves and accept repeated points.
std::vector<OdGePoint2d> loopOutline(const OdDbHatch::Loop& l, double deviation) {
    std::vector<OdGePoint2d> out;
    if (l.isPolyline()) {
        std::size_t n = l.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const OdGePoint2d& a = l.vertices[i];
            out.push_back(a);
            double b = i < l.bulges.size() ? l.bulges[i] : 0.0;
            // The last vertex's bulge belongs to the segment back to the first, so it is used only
            // when the loop is closed.
            if (b == 0.0 || (i + 1 == n && !l.closed))
                continue;
            const OdGePoint2d& e = l.vertices[(i + 1) % n];
            double vx = e.x - a.x, vy = e.y - a.y, chord = std::hypot(vx, vy);
            // An arc that leaves its chord by less than a hundred-millionth of it is drawn as the chord:
            // its centre would lie so far off that the points on it lose all precision.
            if (chord < 1e-12 || std::fabs(b) < 1e-8)
                continue;
            // The bulge is the tangent of a quarter of the sweep. The centre lies k chord lengths
            // to the left of the chord's middle. From (0, 0) to (2, 0) with bulge 1: k = 0, centre
            // (1, 0), r = 2 * 2 / 4 = 1, start angle π and sweep π, so the arc passes through (1,
            // -1).
            double k = (1 - b * b) / (4 * b);
            OdGePoint2d c(a.x + vx / 2 - vy * k, a.y + vy / 2 + vx * k);
            double r = chord * (1 + b * b) / (4 * std::fabs(b));
            // The sweep takes the sign of the bulge, so a negative one walks clockwise with no
            // further test.
            double sa = std::atan2(a.y - c.y, a.x - c.x), sweep = 4 * std::atan(b);
            // Clamped before it becomes an int: a tiny step (a huge radius, a bulge near 0) gives infinity.
            const double steps = std::ceil(std::fabs(sweep) / (2 * std::acos(std::max(-1.0, 1 - deviation / r))));
            const int m = std::isnan(steps) ? 2 : int(std::clamp(steps, 2.0, 256.0));
            // Starts at 1 and stops before m, since both ends are vertices the outer loop adds. A
            // half circle with r = 1 and deviation 0.01 gives 3.142 / 0.283 = 11.1, so 12 pieces
            // and 11 points between.
            for (int j = 1; j < m; ++j) {
                double t = sa + sweep * j / m;
                out.emplace_back(c.x + r * std::cos(t), c.y + r * std::sin(t));
            }
        }
        return out;
    }
    for (const auto& e : l.edges) {
        switch (e.type) {
            case OdDbHatch::Edge::kLine:
                out.push_back(e.start);
                out.push_back(e.end);
                break;
            case OdDbHatch::Edge::kCircArc:
                addArc(out, e.center, e.radius, OdGeVector2d(e.radius, 0), 1.0, e.startAngle, e.endAngle,
                       e.ccw, deviation);
                break;
            case OdDbHatch::Edge::kEllipArc:
                addArc(out, e.center, e.majorAxis.length(), e.majorAxis, e.ratio, e.startAngle, e.endAngle,
                       e.ccw, deviation);
                break;
            case OdDbHatch::Edge::kSpline:
                addSpline(out, e, deviation);
                break;
        }
    }
    return out;
}

}  // namespace

// Adds to points without clearing it, so several loops can be gathered into one array;
// getGeomExtents takes a fresh one for each loop.
void OdDbHatch::getLoopPoints(int i, OdGePoint3dArray& points, double deviation) const {
    std::vector<OdGePoint2d> outline = loopOutline(loopAt(i), deviation);
    OdGeMatrix3d toWorld = odDbOcsToWcs(m_normal);
    for (const auto& p : outline) {
        OdGePoint3d q(p.x, p.y, m_elevation);
        points.push_back(q.transformBy(toWorld));
    }
}

OdResult OdDbHatch::getArea(double& area) const {
    // Outer loops add, inner loops (by nesting parity under the normal style) take away; loops are
    // treated as simple polygons.
    area = 0;
    for (const auto& l : m_loops) {
        std::vector<OdGePoint2d> pts = loopOutline(l, 1e-4);
        double s = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const OdGePoint2d& a = pts[i];
            const OdGePoint2d& b = pts[(i + 1) % pts.size()];
            // The sum of cross products round the ring is twice the signed area, with the modulo
            // closing the ring. The square (0,0), (2,0), (2,2), (0,2) gives 0 + 4 + 4 + 0 = 8, so
            // 4. The absolute value below makes the direction of the loop irrelevant.
            s += a.x * b.y - b.x * a.y;
        }
        s = std::fabs(s) / 2;
        // The sign comes from the loop's flags alone; how loops lie inside each other is not
        // examined. An external square of 4 and an unflagged one of 1 give 3.
        area += (l.flags & kExternal) || (l.flags & kOutermost) ? s : -s;
    }
    // When the subtracted loops outweigh the added ones, or none is flagged, the total is negative
    // and its size is returned.
    area = std::fabs(area);
    return eOk;
}

OdResult OdDbHatch::getGeomExtents(OdGeExtents3d& extents) const {
    // Starts from fresh extents, so what the caller passed in is not merged. With no loops nothing
    // is added and the result is eInvalidExtents. As curves enter by sampled points, the box can
    // fall short of a bulging arc by about the deviation.
    extents = OdGeExtents3d();
    for (int i = 0; i < numLoops(); ++i) {
        OdGePoint3dArray pts;
        getLoopPoints(i, pts);
        for (const auto& p : pts)
            extents.addPoint(p);
    }
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbHatch::transformBy(const OdGeMatrix3d& xform) {
    // In the hatch plane the transform must be a similarity (arcs stay arcs).
    OdGeMatrix3d full =
        xform * odDbOcsToWcs(m_normal) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, m_elevation));
    // Images of the plane's two axes. Only these are tested, so for a hatch in the XY plane a
    // scale of (2, 2, 5) is accepted, while (2, 3, 1) is refused with the hatch unchanged.
    OdGeVector3d x = full.getCsXAxis(), y = full.getCsYAxis();
    double sx = x.length(), sy = y.length();
    if (sx < 1e-14 || std::fabs(sx - sy) > 1e-9 * sx || std::fabs(x.dotProduct(y)) > 1e-9 * sx * sy)
        return eCannotScaleNonUniformly;
    // Taken from the mapped axes, so a mirror flips the normal rather than the 2-D shape: x to -x
    // turns (0, 0, 1) into (0, 0, -1). Within the new plane nothing is reflected, and bulges and
    // arc directions keep their sign.
    OdGeVector3d newN = odDbSafeNormal(x.crossProduct(y));
    OdGeMatrix3d toNew = odDbWcsToOcs(newN) * full;
    auto map = [&](const OdGePoint2d& p) {
        // z is 0 because full already adds the old elevation; adding it here would count it twice.
        OdGePoint3d q(p.x, p.y, 0);
        q.transformBy(toNew);
        return q;
    };
    auto mapVec = [&](const OdGeVector2d& v) {
        OdGeVector3d q(v.x, v.y, 0);
        q.transformBy(toNew);
        return OdGeVector2d(q.x, q.y);
    };
    // The angle by which the plane's x axis turns from the old plane coordinates to the new: if
    // (1, 0) maps to (0, 1), it is atan2(1, 0) = π/2.
    double rot = std::atan2(mapVec(OdGeVector2d(1, 0)).y, mapVec(OdGeVector2d(1, 0)).x);
    assertWriteEnabled();
    // All points of the plane map to the same z, so the origin is enough to find the new
    // elevation.
    double elevation = map(OdGePoint2d(0, 0)).z;
    for (auto& l : m_loops) {
        // Bulges are left alone: they describe an arc relative to its chord, which a similarity
        // without reflection does not change.
        for (auto& v : l.vertices)
            v = pt2(map(v));
        for (auto& e : l.edges) {
            e.start = pt2(map(e.start));
            e.end = pt2(map(e.end));
            e.center = pt2(map(e.center));
            e.radius *= sx;
            e.majorAxis = mapVec(e.majorAxis);
            e.startAngle += rot;
            e.endAngle += rot;
            for (auto& p : e.ctrl)
                p = pt2(map(p));
            for (auto& p : e.fit)
                p = pt2(map(p));
            e.startTangent = mapVec(e.startTangent);
            e.endTangent = mapVec(e.endTangent);
        }
    }
    for (auto& s : m_seeds)
        s = pt2(map(s));
    m_normal = newN;
    m_elevation = elevation;
    m_patternAngle += rot;
    // A user-defined pattern keeps its scale value, and for a solid fill it has no use; the lines
    // below are scaled in each case.
    if (!m_solid && m_patternType != kUserDefined)
        m_patternScale *= sx;
    for (auto& pl : m_lines) {
        pl.angle += rot;
        pl.base = pt2(map(pl.base));
        // The offset is a direction with a length, so it turns and scales without the shift that
        // the base point gets.
        pl.offset = mapVec(pl.offset);
        // sx is a length and positive, so the dashes keep their signs.
        for (auto& d : pl.dashes)
            d *= sx;
    }
    return eOk;
}

// Members are copied one by one, so one added to the class has to be added here too. The source
// must be a hatch, as the cast does not check it. The loops' ids still name the original's
// boundary objects until translateIds runs.
void OdDbHatch::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    auto* h = static_cast<const OdDbHatch*>(source);
    m_gradient = h->m_gradient;
    m_gradientReserved = h->m_gradientReserved;
    m_gradientAngle = h->m_gradientAngle;
    m_gradientShift = h->m_gradientShift;
    m_gradientTint = h->m_gradientTint;
    m_gradientSingle = h->m_gradientSingle;
    m_gradientColors = h->m_gradientColors;
    m_gradientName = h->m_gradientName;
    m_elevation = h->m_elevation;
    m_normal = h->m_normal;
    m_patternName = h->m_patternName;
    m_solid = h->m_solid;
    m_associative = h->m_associative;
    m_loops = h->m_loops;
    m_style = h->m_style;
    m_patternType = h->m_patternType;
    m_patternAngle = h->m_patternAngle;
    m_patternScale = h->m_patternScale;
    m_double = h->m_double;
    m_lines = h->m_lines;
    m_pixelSize = h->m_pixelSize;
    m_seeds = h->m_seeds;
}

void OdDbHatch::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    for (auto& l : m_loops) {
        for (auto& id : l.sources) {
            // id is a reference into the loop, so the mapping replaces the stored id in place and
            // keeps the order of the sources.
            idMap.translate(id);
        }
    }
}
