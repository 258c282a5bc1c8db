/*
 * Stores a polyline as plane vertices with a bulge, two widths and an id each, and reads, writes
 * and measures it. OdDbPolylineIo carries the vertices to and from DWG and DXF through custom rows
 * of the field table; widths for the whole, elevation, thickness, normal and flags are fields.
 * Points are in the polyline's own plane, and planeToWorld brings them out. The curve calls share
 * one parameter: whole numbers fall on vertices, fractions run along a segment. Arcs are worked
 * out by bulgeArc, and explode supplies the pieces for extents and closest point.
 */
#include "kit/db/DbPolyline.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbArc.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOcs.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeInterval.h"

ODRX_DEFINE_MEMBERS2(OdDbPolyline, OdDbCurve, L"AcDbPolyline", L"LWPOLYLINE", L"")

struct OdDbPolylineIo {
    // The casts do not check: the functions below may be handed only polylines.
    static OdDbPolyline* self(OdDbObject* o) { return static_cast<OdDbPolyline*>(o); }
    static const OdDbPolyline* self(const OdDbObject* o) { return static_cast<const OdDbPolyline*>(o); }

    // A flag word comes first and tells which values follow. A value whose bit is off is set to
    // its default instead of being left, so nothing old survives a second read into the same
    // object. The order of the reads is the format and has to match dwgOut step by step.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* pl = self(o);
        int flags = f->rdBS();
        pl->setFieldDouble(OdDbPolyline::kConstantWidth, (flags & 4) ? f->rdBD() : 0.0);
        pl->setFieldDouble(OdDbPolyline::kElevation, (flags & 8) ? f->rdBD() : 0.0);
        pl->setFieldDouble(OdDbPolyline::kThickness, (flags & 2) ? f->rdBD() : 0.0);
        pl->setFieldVector(OdDbPolyline::kNormal,
                           (flags & 1) ? f->rd3BD().asVector() : OdGeVector3d(0, 0, 1));
        std::int32_t n = f->rdBL();
        std::int32_t nBulges = (flags & 0x10) ? f->rdBL() : 0;
        // The id count exists only from vAC24 on and stands between the bulge and the width
        // counts. Read for an earlier version, it would shift everything after it.
        std::int32_t nIds = (f->dwgVersion() >= OdDb::vAC24 && (flags & 0x400)) ? f->rdBL() : 0;
        std::int32_t nWidths = (flags & 0x20) ? f->rdBL() : 0;
        const std::int32_t kLimit = 10000000;
        // Checked before the resize, so that a damaged count ends the read here instead of sizing
        // the list.
        if (n < 0 || n > kLimit || nBulges < 0 || nBulges > kLimit || nIds < 0 || nIds > kLimit ||
            nWidths < 0 || nWidths > kLimit || f->isError())
            return eDwgObjectImproperlyRead;
        OdDbPolylineVertices& v = pl->m_vertices;
        v.clear();
        v.resize(static_cast<std::size_t>(n));
        if (f->dwgVersion() < OdDb::vAC15) {
            for (std::size_t i = 0; i < v.size(); ++i)
                v.setPoint(i, f->rd2RD());
        } else if (n > 0) {
            v.setPoint(0, f->rd2RD());
            // From vAC15 on each coordinate is coded against the one before it, so the points have
            // to be read in order, each from the already decoded point i - 1. The first has no
            // predecessor and is stored in full.
            for (std::size_t i = 1; i < v.size(); ++i) {
                const double x = f->rdDD(v.point(i - 1).x);
                const double y = f->rdDD(v.point(i - 1).y);
                v.setPoint(i, OdGePoint2d(x, y));
            }
        }
        // A count may differ from the number of vertices. Surplus values are still read, to keep
        // the stream in step, and then dropped; the id and width loops do the same.
        for (std::int32_t i = 0; i < nBulges; ++i) {
            double b = f->rdBD();
            if (std::size_t(i) < v.size())
                v.setBulge(std::size_t(i), b);
        }
        for (std::int32_t i = 0; i < nIds; ++i) {
            std::int32_t id = f->rdBL();
            if (std::size_t(i) < v.size())
                v.setId(std::size_t(i), id);
        }
        for (std::int32_t i = 0; i < nWidths; ++i) {
            double s = f->rdBD(), e = f->rdBD();
            if (std::size_t(i) < v.size())
                v.setWidths(std::size_t(i), s, e);
        }
        // Moves the DWG bits to the DXF ones that kFlags holds: 0x200 becomes 1 (closed) and 0x100
        // becomes 128 (plinegen), so flags of 0x310 end as 129. dwgOut maps them back.
        int dxfFlags = ((flags & 0x200) ? 1 : 0) | ((flags & 0x100) ? 128 : 0);
        pl->setFieldInt(OdDbPolyline::kFlags, dxfFlags);
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* pl = self(o);
        bool ids = false, widths = false;
        ids = pl->m_vertices.anyId();
        widths = pl->m_vertices.anyWidth();
        // Ids are ruled out for earlier versions before the flag word is built, because the flag,
        // the count and the list have to agree.
        ids = ids && f->dwgVersion() >= OdDb::vAC24;
        OdGeVector3d n = pl->normal();
        int flags = (n != OdGeVector3d(0, 0, 1) ? 1 : 0) | (pl->thickness() != 0 ? 2 : 0) |
                    (pl->getConstantWidth() != 0 ? 4 : 0) | (pl->elevation() != 0 ? 8 : 0) |
                    (pl->hasBulges() ? 0x10 : 0) | (widths ? 0x20 : 0) | (pl->hasPlinegen() ? 0x100 : 0) |
                    (pl->isClosed() ? 0x200 : 0) | (ids ? 0x400 : 0);
        f->wrBS(std::int16_t(flags));
        if (flags & 4)
            f->wrBD(pl->getConstantWidth());
        if (flags & 8)
            f->wrBD(pl->elevation());
        if (flags & 2)
            f->wrBD(pl->thickness());
        if (flags & 1)
            f->wr3BD(OdGePoint3d(n.x, n.y, n.z));
        // One count serves the points and each optional list: a list that is written covers all
        // the vertices, zeros included.
        std::int32_t count = std::int32_t(pl->m_vertices.size());
        f->wrBL(count);
        if (flags & 0x10)
            f->wrBL(count);
        if (flags & 0x400)
            f->wrBL(count);
        if (flags & 0x20)
            f->wrBL(count);
        if (f->dwgVersion() < OdDb::vAC15) {
            for (const auto& v : pl->m_vertices)
                f->wr2RD(v.point);
        } else if (count > 0) {
            f->wr2RD(pl->m_vertices.point(0));
            for (std::size_t i = 1; i < pl->m_vertices.size(); ++i) {
                f->wrDD(pl->m_vertices.point(i).x, pl->m_vertices.point(i - 1).x);
                f->wrDD(pl->m_vertices.point(i).y, pl->m_vertices.point(i - 1).y);
            }
        }
        if (flags & 0x10) {
            for (const auto& v : pl->m_vertices)
                f->wrBD(v.bulge);
        }
        if (flags & 0x400) {
            for (const auto& v : pl->m_vertices)
                f->wrBL(v.id);
        }
        if (flags & 0x20) {
            for (const auto& v : pl->m_vertices) {
                f->wrBD(v.startWidth);
                f->wrBD(v.endWidth);
            }
        }
    }

    // At a vertex's 10: it and the reals after it taken from the filer in runs, each as the cases of
    // dxfIn take them one by one (a 20 sets the last vertex's y; a 30 right after a 10 and its 20 is
    // that point's z, read and dropped), up to the first item they would not take, which dxfIn reads
    // next. False, with nothing read, where the filer has no quicker way.
    static bool readVertexRuns(OdDbPolyline* pl, OdDbDxfFiler* f) {
        constexpr std::size_t kRun = 64;
        OdDbDxfFiler::TRealItem run[kRun];
        std::size_t count = 0;
        if (!f->peekReals(run, kRun, count))
            return false;
        auto& vertices = pl->m_vertices;
        // Consumes the group 10 that led here; y is 0 until a 20 fills it in. From now on the list
        // is not empty, so size() - 1 below is a valid index.
        vertices.appendPoint(OdGePoint2d(f->rdDouble(), 0.0));
        // Kept outside the loop, so that a 10 at the end of one run and its 20 at the start of the
        // next still belong together.
        int chain = 1;  // 1 right after a 10, 2 right after a 10 and its 20
        for (;;) {
            std::size_t used = 0;
            for (; used < count; ++used) {
                const OdDbDxfFiler::TRealItem& item = run[used];
                const std::size_t last = vertices.size() - 1;
                if (item.code == 10) {
                    vertices.appendPoint(OdGePoint2d(item.value, 0.0));
                    chain = 1;
                    continue;
                }
                if (item.code == 20) {
                    vertices.setPoint(last, OdGePoint2d(vertices.point(last).x, item.value));
                    chain = chain == 1 ? 2 : 0;
                    continue;
                }
                // Over a 10, 20, 30 chain goes 1, 2, 0 and the 30 is dropped. A 30 in another
                // place reaches the break below and is left to dxfIn, which ends its loop on it.
                if (item.code == 30 && chain == 2) {
                    chain = 0;
                    continue;
                }
                if (item.code == 40)
                    vertices.setWidths(last, item.value, vertices.back().endWidth);
                else if (item.code == 41)
                    vertices.setWidths(last, vertices.back().startWidth, item.value);
                else if (item.code == 42)
                    vertices.setBulge(last, item.value);
                else
                    break;
                chain = 0;
            }
            // Only the items taken are skipped, so the one that stopped the loop is still there
            // for nextItem. Another run is fetched only when a full one of 64 was used up.
            f->skipItems(used);
            if (used < count || count < kRun || !f->peekReals(run, kRun, count))
                return true;
        }
    }

    // DXF: 90 count, then per vertex 10/20 and optional 40, 41, 42, 91.
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        // Vertices are appended and the list is not cleared, because one polyline takes several
        // calls: dxfOut writes 90 and then 70, where this loop stops, and the first 10 starts it
        // again.
        auto* pl = self(o);
        // Wraps round on an empty list, which is why the cases using it test for vertices first.
        auto last = [pl] { return pl->m_vertices.size() - 1; };
        // The group that led here has already been taken from the filer; it goes back so that the
        // loop meets it like the others.
        f->pushBackItem();
        for (;;) {
            int code = f->nextItem();
            switch (code) {
                case 90:
                    // The count only sets memory aside, held between 0 and 1048576. How many
                    // vertices there are is decided by the groups 10.
                    pl->m_vertices.reserve(std::size_t(std::clamp(f->rdInt32(), 0, 1 << 20)));
                    break;
                case 10:
                    if (!readVertexRuns(pl, f)) {
                        OdDbPolyline::Vertex v;
                        OdGePoint3d p = f->rdPoint3d(10);
                        v.point = OdGePoint2d(p.x, p.y);
                        pl->m_vertices.push_back(v);
                    }
                    break;
                case 20:
                    // A y that does not follow its x (the point read above takes those): the last
                    // vertex's. Handed back, it would come straight back here, and the read would
                    // never end.
                    if (pl->m_vertices.empty())
                        return eBadDxfSequence;
                    pl->m_vertices.setPoint(last(), OdGePoint2d(pl->m_vertices.back().point.x, f->rdDouble()));
                    break;
                case 40:
                    if (pl->m_vertices.empty())
                        return eBadDxfSequence;
                    pl->m_vertices.setWidths(last(), f->rdDouble(), pl->m_vertices.back().endWidth);
                    break;
                case 41:
                    if (pl->m_vertices.empty())
                        return eBadDxfSequence;
                    pl->m_vertices.setWidths(last(), pl->m_vertices.back().startWidth, f->rdDouble());
                    break;
                case 42:
                    if (pl->m_vertices.empty())
                        return eBadDxfSequence;
                    pl->m_vertices.setBulge(last(), f->rdDouble());
                    break;
                case 91:
                    if (pl->m_vertices.empty())
                        return eBadDxfSequence;
                    pl->m_vertices.setId(last(), f->rdInt32());
                    break;
                default:
                    // Not a vertex group: it is handed back for the other field rows.
                    pl->m_vertices.shrinkToFit();
                    f->pushBackItem();
                    return eOk;
            }
        }
    }

    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* pl = self(o);
        f->wrInt32(90, std::int32_t(pl->m_vertices.size()));
        f->wrInt16(70, std::int16_t(pl->fieldInt(OdDbPolyline::kFlags)));
        if (pl->getConstantWidth() != 0.0)
            f->wrDouble(43, pl->getConstantWidth());
        if (pl->elevation() != 0.0)
            f->wrDouble(38, pl->elevation());
        if (pl->thickness() != 0.0)
            f->wrDouble(39, pl->thickness());
        // A constant width stands for the whole polyline, so 40 and 41 are written only where
        // there is none.
        bool widths = pl->hasWidth() && pl->getConstantWidth() == 0.0;
        for (const auto& v : pl->m_vertices) {
            f->wrPoint2d(10, v.point);
            if (widths) {
                f->wrDouble(40, v.startWidth);
                f->wrDouble(41, v.endWidth);
            }
            if (v.bulge != 0.0)
                f->wrDouble(42, v.bulge);
            if (v.id != 0 && f->dwgVersion() >= OdDb::vAC24)
                f->wrInt32(91, v.id);
        }
    }
};

namespace {

// The groups that lead to dxfIn. Each code its switch handles belongs here, or a read stopped by
// another group could not take up again at that code.
constexpr short kVertexCodes[] = {90, 10, 20, 40, 41, 42, 91};
constexpr OdDbFieldIo kDwgIo{.dwgIn = &OdDbPolylineIo::dwgIn, .dwgOut = &OdDbPolylineIo::dwgOut};
constexpr OdDbFieldIo kVerticesIo{
    .dxfIn = &OdDbPolylineIo::dxfIn, .dxfOut = &OdDbPolylineIo::dxfOut, .dxfCodes = kVertexCodes};

using namespace OdDbField;
// The vertex row writes 90, 70, 43, 38 and 39 in the order readers expect; the flag and value rows
// take those groups when reading.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbPolyline::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbPolyline",
     .io = &kDwgIo},
    {.id = OdDbPolyline::kVertices, .name = "vertices", .type = kCustom, .dxf = 90, .io = &kVerticesIo},
    {.id = OdDbPolyline::kFlags, .name = "flags", .type = kInt16, .dxf = 70, .flags = kDxfReadOnly},
    {.id = OdDbPolyline::kConstantWidth,
     .name = "constantWidth",
     .type = kDouble,
     .dxf = 43,
     .flags = kDxfReadOnly},
    {.id = OdDbPolyline::kElevation, .name = "elevation", .type = kDouble, .dxf = 38, .flags = kDxfReadOnly},
    {.id = OdDbPolyline::kThickness, .name = "thickness", .type = kDouble, .dxf = 39, .flags = kDxfReadOnly},
    {.id = OdDbPolyline::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbPolyline, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

struct Arc2d {
    double cx, cy, r, start, sweep;  // sweep signed: positive counter-clockwise
};

// The bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. The centre
// lies on the perpendicular through the middle of the chord, k chord lengths from it. From (1, 0)
// to (0, 1) with bulge 0.41421, k is 0.5, the centre (0, 0), the radius 1, the start 0 and the
// sweep a quarter turn. The bulge must not be 0, as it is a divisor; the callers handle straight
// segments before they come here.
Arc2d bulgeArc(const OdGePoint2d& a, const OdGePoint2d& b, double bulge) {
    double vx = b.x - a.x, vy = b.y - a.y;
    double chord = std::hypot(vx, vy);
    double k = (1.0 - bulge * bulge) / (4.0 * bulge);
    Arc2d arc{};
    arc.cx = a.x + vx / 2 - vy * k;
    arc.cy = a.y + vy / 2 + vx * k;
    arc.r = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
    arc.start = std::atan2(a.y - arc.cy, a.x - arc.cx);
    arc.sweep = 4.0 * std::atan(bulge);
    return arc;
}

}  // namespace

const OdDbFieldTable& OdDbPolyline::fields() {
    return kTable;
}

void OdDbPolyline::checkIndex(unsigned index) const {
    if (index >= m_vertices.size())
        throw OdError(eInvalidIndex);
}

// Lenient about its input: an index past the end appends, and a negative width counts as 0, where
// setWidthsAt throws.
void OdDbPolyline::addVertexAt(unsigned index, const OdGePoint2d& pt, double bulge, double startWidth,
                               double endWidth) {
    assertWriteEnabled();
    Vertex v;
    v.point = pt;
    v.bulge = bulge;
    v.startWidth = startWidth < 0 ? 0 : startWidth;
    v.endWidth = endWidth < 0 ? 0 : endWidth;
    if (index > m_vertices.size())
        index = unsigned(m_vertices.size());
    m_vertices.insert(index, v);
}

void OdDbPolyline::removeVertexAt(unsigned index) {
    checkIndex(index);
    assertWriteEnabled();
    m_vertices.erase(index);
}

// With reuse the first numVerts vertices stay and the rest are cut off; a larger number adds none.
// Of 5 vertices, reset(true, 3) leaves 3 and reset(true, 8) leaves 5.
void OdDbPolyline::reset(bool reuse, unsigned numVerts) {
    assertWriteEnabled();
    if (!reuse)
        m_vertices.clear();
    else if (numVerts < m_vertices.size())
        m_vertices.resize(numVerts);
}

void OdDbPolyline::getPointAt(unsigned index, OdGePoint2d& pt) const {
    checkIndex(index);
    pt = m_vertices.point(index);
}

void OdDbPolyline::getPointAt(unsigned index, OdGePoint3d& pt) const {
    checkIndex(index);
    // z is 0 here because planeToWorld already adds the elevation; set here as well, it would
    // count twice.
    pt = OdGePoint3d(m_vertices.point(index).x, m_vertices.point(index).y, 0.0);
    pt.transformBy(planeToWorld());
}

void OdDbPolyline::setPointAt(unsigned index, const OdGePoint2d& pt) {
    checkIndex(index);
    assertWriteEnabled();
    m_vertices.setPoint(index, pt);
}

double OdDbPolyline::getBulgeAt(unsigned index) const {
    checkIndex(index);
    return m_vertices.bulge(index);
}

void OdDbPolyline::setBulgeAt(unsigned index, double bulge) {
    checkIndex(index);
    assertWriteEnabled();
    m_vertices.setBulge(index, bulge);
}

void OdDbPolyline::getWidthsAt(unsigned index, double& startWidth, double& endWidth) const {
    checkIndex(index);
    const Vertex v = m_vertices[index];
    startWidth = v.startWidth;
    endWidth = v.endWidth;
}

void OdDbPolyline::setWidthsAt(unsigned index, double startWidth, double endWidth) {
    checkIndex(index);
    if (startWidth < 0 || endWidth < 0)
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_vertices.setWidths(index, startWidth, endWidth);
}

void OdDbPolyline::setClosed(bool v) {
    std::int64_t f = fieldInt(kFlags);
    // Touches bit 1 alone, so the plinegen bit survives: 129 becomes 128 when the polyline is
    // opened.
    setFieldInt(kFlags, v ? (f | 1) : (f & ~1));
}

void OdDbPolyline::setPlinegen(bool v) {
    std::int64_t f = fieldInt(kFlags);
    setFieldInt(kFlags, v ? (f | 128) : (f & ~128));
}

bool OdDbPolyline::hasWidth() const {
    return getConstantWidth() != 0.0 || m_vertices.anyWidth();
}

bool OdDbPolyline::hasBulges() const {
    return m_vertices.anyBulge();
}

// The widths of the vertices are cleared, even when w is 0. Code that has to keep them writes the
// kConstantWidth field directly, as transformBy does.
void OdDbPolyline::setConstantWidth(double w) {
    if (w < 0)
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    setFieldDouble(kConstantWidth, w);
    m_vertices.clearWidths();
}

void OdDbPolyline::setNormal(const OdGeVector3d& n) {
    setFieldVector(kNormal, odDbSafeNormal(n));
}

// The product applies from right to left: first up by the elevation along the plane's own z, then
// out to the world. Swapped, the elevation would run along the world's z.
OdGeMatrix3d OdDbPolyline::planeToWorld() const {
    return odDbOcsToWcs(normal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, elevation()));
}

// Closing adds the segment from the last vertex to the first: 4 vertices make 3 segments when open
// and 4 when closed, and 2 closed vertices make 2.
unsigned OdDbPolyline::numSegments() const {
    if (m_vertices.size() < 2)
        return 0;
    return unsigned(isClosed() ? m_vertices.size() : m_vertices.size() - 1);
}

OdDbPolyline::SegType OdDbPolyline::segType(unsigned index) const {
    if (m_vertices.empty())
        return kEmpty;
    if (m_vertices.size() == 1)
        return kPoint;
    // On an open polyline the last vertex starts no segment, so its index ends here.
    if (index >= numSegments())
        return kEmpty;
    const Vertex& a = m_vertices[index];
    const Vertex& b = m_vertices[(index + 1) % m_vertices.size()];
    // Tested ahead of the bulge, because with equal ends a bulge describes no arc.
    if (a.point.isEqualTo(b.point))
        return kCoincident;
    return a.bulge == 0.0 ? kLine : kArc;
}

OdResult OdDbPolyline::getLineSegAt(unsigned index, OdGeLineSeg3d& seg) const {
    SegType t = segType(index);
    // A coincident segment passes as well and gives a line of next to no length.
    if (t != kLine && t != kCoincident)
        return eInvalidInput;
    OdGePoint3d a, b;
    getPointAt(index, a);
    getPointAt((index + 1) % unsigned(m_vertices.size()), b);
    seg.set(a, b);
    return eOk;
}

OdResult OdDbPolyline::getArcSegAt(unsigned index, OdGeCircArc3d& arc) const {
    if (segType(index) != kArc)
        return eInvalidInput;
    OdGePoint3d a, b;
    getPointAt(index, a);
    getPointAt((index + 1) % unsigned(m_vertices.size()), b);
    OdGe::ErrorCondition status = OdGe::kOk;
    // The bulge's sign is relative to the polyline's normal, so that normal goes along with it;
    // with the opposite one the arc would bend the other way.
    arc.setFromBulge(a, b, m_vertices[index].bulge, odDbSafeNormal(normal()), status);
    return status == OdGe::kOk ? eOk : eDegenerateGeometry;
}

// An arc's length is its radius times its sweep: a chord of 2 with bulge 1 has radius 1 and half a
// turn, so about 3.1416. The index is not checked and has to be below numSegments; the modulo
// leads the closing segment back to vertex 0.
double OdDbPolyline::segmentLength(unsigned i) const {
    const Vertex& a = m_vertices[i];
    const Vertex& b = m_vertices[(i + 1) % m_vertices.size()];
    double chord = a.point.distanceTo(b.point);
    if (a.bulge == 0.0 || chord < 1e-15)
        return chord;
    Arc2d arc = bulgeArc(a.point, b.point, a.bulge);
    return arc.r * std::fabs(arc.sweep);
}

// Makes new line and arc entities in world coordinates with this polyline's properties and
// thickness. Coincident segments give none, so a place in entitySet is no segment number. With
// fewer than two vertices nothing is added and the answer is still eOk.
OdResult OdDbPolyline::explode(OdRxObjectPtrArray& entitySet) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    for (unsigned i = 0; i < numSegments(); ++i) {
        SegType t = segType(i);
        if (t == kCoincident)
            continue;
        OdGePoint3d a, b;
        getPointAt(i, a);
        getPointAt((i + 1) % unsigned(m_vertices.size()), b);
        if (t == kLine) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setPropertiesFrom(this);
            line->setStartPoint(a);
            line->setEndPoint(b);
            line->setNormal(n);
            line->setThickness(thickness());
            entitySet.push_back(line);
        } else {
            OdDbArcPtr arc = OdDbArc::createObject();
            arc->setPropertiesFrom(this);
            arc->setFromBulge(a, b, m_vertices[i].bulge, n);
            arc->setThickness(thickness());
            entitySet.push_back(arc);
        }
    }
    return eOk;
}

OdResult OdDbPolyline::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    if (m_vertices.empty())
        return eInvalidExtents;
    // The vertices alone cover a polyline of one vertex, which has no pieces. The pieces then add
    // what arcs reach beyond their ends.
    for (unsigned i = 0; i < m_vertices.size(); ++i) {
        OdGePoint3d p;
        getPointAt(i, p);
        extents.addPoint(p);
    }
    OdRxObjectPtrArray pieces;
    explode(pieces);
    for (auto& piece : pieces) {
        OdGeExtents3d e;
        if (OdDbEntity::cast(piece)->getGeomExtents(e) == eOk)
            extents.addExt(e);
    }
    // Widths widen the outline by half the widest width at most.
    double w = getConstantWidth();
    for (const auto& v : m_vertices)
        w = std::max({w, v.startWidth, v.endWidth});
    if (w > 0) {
        OdGeVector3d half(w / 2, w / 2, 0);
        OdGePoint3d lo = extents.minPoint() - half, hi = extents.maxPoint() + half;
        extents.addPoint(lo);
        extents.addPoint(hi);
    }
    return eOk;
}

// The new vertices are built in a copy and the fields written last, so a refused matrix leaves the
// polyline as it was. Scaling by 2 takes the point (1, 0) to (2, 0) and a width of 0.5 to 1; the
// bulges stay, since they describe angles.
OdResult OdDbPolyline::transformBy(const OdGeMatrix3d& xform) {
    // Transform the plane frame; the result must stay a plane frame scaled the same in both directions.
    OdGeMatrix3d m = xform * planeToWorld();
    OdGeVector3d x = m.getCsXAxis(), y = m.getCsYAxis();
    double sx = x.length(), sy = y.length();
    if (sx < 1e-14 || std::fabs(sx - sy) > 1e-9 * std::max(1.0, sx) ||
        std::fabs(x.dotProduct(y)) > 1e-9 * sx * sy)
        return eCannotScaleNonUniformly;
    // Taken from the transformed axes, so a mirror turns the normal over: x (-1, 0, 0) and y (0,
    // 1, 0) give (0, 0, -1). Seen against that normal the arcs keep their sense, which is why no
    // bulge changes sign.
    OdGeVector3d newN = odDbSafeNormal(x.crossProduct(y));
    OdGeMatrix3d toNewPlane = odDbWcsToOcs(newN);
    OdDbPolylineVertices v = m_vertices;
    double elev = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vertex before = v[i];
        OdGePoint3d p(before.point.x, before.point.y, 0);
        p.transformBy(m);
        p.transformBy(toNewPlane);
        v.setPoint(i, OdGePoint2d(p.x, p.y));
        // The plane is carried over as a whole, so the vertices share one z, give or take
        // rounding, and the last one serves as the elevation.
        elev = p.z;
        v.setWidths(i, before.startWidth * sx, before.endWidth * sx);
    }
    // Without vertices the elevation comes from the origin of the transformed plane.
    if (v.empty()) {
        OdGePoint3d p = m.getCsOrigin();
        elev = p.transformBy(toNewPlane).z;
    }
    assertWriteEnabled();
    m_vertices = std::move(v);
    setFieldVector(kNormal, newN);
    setElevation(elev);
    // Written to the field directly, because setConstantWidth would clear the vertex widths stored
    // just above.
    setFieldDouble(kConstantWidth, getConstantWidth() * sx);
    setThickness(thickness() * sx);
    return eOk;
}

OdResult OdDbPolyline::getGripPoints(OdGePoint3dArray& points) const {
    for (unsigned i = 0; i < m_vertices.size(); ++i) {
        OdGePoint3d p;
        getPointAt(i, p);
        points.push_back(p);
    }
    return eOk;
}

OdResult OdDbPolyline::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    OdGeVector3d local = offset;
    // The offset is turned into the plane's axes and its z is not used below, so grips slide
    // within the plane and the elevation holds.
    local.transformBy(odDbWcsToOcs(normal()));
    for (int i : indices) {
        if (i < 0 || unsigned(i) >= m_vertices.size())
            return eInvalidIndex;
        OdGePoint2d p = m_vertices.point(std::size_t(i));
        setPointAt(unsigned(i), OdGePoint2d(p.x + local.x, p.y + local.y));
    }
    return eOk;
}

OdResult OdDbPolyline::getStartParam(double& param) const {
    if (m_vertices.empty())
        return eDegenerateGeometry;
    param = 0;
    return eOk;
}

OdResult OdDbPolyline::getEndParam(double& param) const {
    if (m_vertices.empty())
        return eDegenerateGeometry;
    // One unit for each segment; a single vertex gives 0, the same as the start.
    param = numSegments();
    return eOk;
}

OdResult OdDbPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
    unsigned n = numSegments();
    if (m_vertices.empty() || param < -1e-10 || param > n + 1e-10)
        return eInvalidInput;
    if (n == 0) {
        getPointAt(0, p);
        return eOk;
    }
    // Held to the last segment, so that the end parameter is its t = 1: with 3 segments, 3 gives i
    // 2 and t 1, which on a closed polyline is the first vertex again. A parameter of 1.25 is a
    // quarter of the way along the second segment.
    unsigned i = std::min(unsigned(std::floor(std::max(0.0, param))), n - 1);
    double t = param - i;
    const Vertex& a = m_vertices[i];
    const Vertex& b = m_vertices[(i + 1) % m_vertices.size()];
    OdGePoint3d local;
    if (a.bulge == 0.0 || a.point.isEqualTo(b.point)) {
        local =
            OdGePoint3d(a.point.x + (b.point.x - a.point.x) * t, a.point.y + (b.point.y - a.point.y) * t, 0);
    } else {
        Arc2d arc = bulgeArc(a.point, b.point, a.bulge);
        // The angle grows evenly with t, so t is also the share of the arc's length covered.
        // getDistAtParam and getParamAtDist rely on that.
        double ang = arc.start + arc.sweep * t;
        local = OdGePoint3d(arc.cx + arc.r * std::cos(ang), arc.cy + arc.r * std::sin(ang), 0);
    }
    p = local.transformBy(planeToWorld());
    return eOk;
}

// The derivative is by the parameter, so its length is that of the segment and not 1. At an inner
// vertex it belongs to the segment that starts there, at the end parameter to the last segment.
// Without segments there is no direction and the call fails.
OdResult OdDbPolyline::getFirstDeriv(double param, OdGeVector3d& d) const {
    unsigned n = numSegments();
    if (n == 0 || param < -1e-10 || param > n + 1e-10)
        return eInvalidInput;
    unsigned i = std::min(unsigned(std::floor(std::max(0.0, param))), n - 1);
    double t = param - i;
    const Vertex& a = m_vertices[i];
    const Vertex& b = m_vertices[(i + 1) % m_vertices.size()];
    OdGeVector3d local;
    if (a.bulge == 0.0 || a.point.isEqualTo(b.point)) {
        local = OdGeVector3d(b.point.x - a.point.x, b.point.y - a.point.y, 0);
    } else {
        Arc2d arc = bulgeArc(a.point, b.point, a.bulge);
        double ang = arc.start + arc.sweep * t;
        // The sweep keeps its sign here, which turns the tangent round for clockwise arcs.
        local = OdGeVector3d(-std::sin(ang), std::cos(ang), 0) * (arc.r * arc.sweep);
    }
    d = local.transformBy(planeToWorld());
    return eOk;
}

OdResult OdDbPolyline::getDistAtParam(double param, double& dist) const {
    unsigned n = numSegments();
    if (m_vertices.empty() || param < -1e-10 || param > n + 1e-10)
        return eInvalidInput;
    dist = 0;
    // Whole segments are summed first, then the share of the one the parameter falls in. At the
    // end parameter whole equals n and nothing is left to add.
    unsigned whole = unsigned(std::floor(std::max(0.0, param)));
    for (unsigned i = 0; i < whole && i < n; ++i)
        dist += segmentLength(i);
    if (whole < n)
        dist += segmentLength(whole) * (param - whole);
    return eOk;
}

// Walks the segments with acc as the length already passed. For lengths 3 and 4 and a dist of 5,
// the first ends at 3, so param is 1 + (5 - 3) / 4 = 1.5. A distance beyond the total, or a
// polyline without segments, gives eInvalidInput.
OdResult OdDbPolyline::getParamAtDist(double dist, double& param) const {
    unsigned n = numSegments();
    if (dist < -1e-10)
        return eInvalidInput;
    double acc = 0;
    for (unsigned i = 0; i < n; ++i) {
        double len = segmentLength(i);
        if (dist <= acc + len + 1e-10) {
            // The clamp absorbs the tolerance of the test above; a segment without length answers
            // its start and so avoids the division.
            param = i + (len > 0 ? std::clamp((dist - acc) / len, 0.0, 1.0) : 0.0);
            return eOk;
        }
        acc += len;
    }
    return eInvalidInput;
}

OdResult OdDbPolyline::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    if (m_vertices.empty())
        return eDegenerateGeometry;
    OdRxObjectPtrArray pieces;
    explode(pieces);
    // Starting from the first vertex gives an answer even when explode yields no piece.
    getPointAt(0, closest);
    double best = closest.distanceTo(given);
    for (auto& piece : pieces) {
        OdGePoint3d p;
        if (OdDbCurve::cast(piece)->getClosestPointTo(given, p, false) == eOk && p.distanceTo(given) < best) {
            best = p.distanceTo(given);
            closest = p;
        }
    }
    return eOk;
}

// Tries the segments in order and answers with the first that passes within 1e-6 of the point.
// Where the polyline crosses itself, the earlier segment therefore wins.
OdResult OdDbPolyline::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    unsigned n = numSegments();
    OdGePoint3d local = p;
    local.transformBy(odDbWcsToOcs(normal()));
    for (unsigned i = 0; i < n; ++i) {
        const Vertex& a = m_vertices[i];
        const Vertex& b = m_vertices[(i + 1) % m_vertices.size()];
        if (a.bulge == 0.0) {
            double vx = b.point.x - a.point.x, vy = b.point.y - a.point.y, len2 = vx * vx + vy * vy;
            // t is where the point falls on the segment's line, 0 at a and 1 at b. With equal ends
            // len2 is 0 and t stays 0 instead of dividing by it.
            double t = len2 > 0 ? ((local.x - a.point.x) * vx + (local.y - a.point.y) * vy) / len2 : 0;
            if (t < -1e-9 || t > 1 + 1e-9)
                continue;
            if (std::hypot(a.point.x + vx * t - local.x, a.point.y + vy * t - local.y) < 1e-6) {
                param = i + std::clamp(t, 0.0, 1.0);
                return eOk;
            }
        } else {
            Arc2d arc = bulgeArc(a.point, b.point, a.bulge);
            if (std::fabs(std::hypot(local.x - arc.cx, local.y - arc.cy) - arc.r) > 1e-6)
                continue;
            double ang = std::atan2(local.y - arc.cy, local.x - arc.cx) - arc.start;
            // Brings the angle from the arc's start into one turn, counted in the arc's own
            // direction. The difference of the two angles can be negative, and the added two turns
            // keep fmod's input positive. For a sweep of -pi and an angle of -pi/2, rel is -pi/2
            // and t is 0.5.
            double rel =
                arc.sweep > 0 ? std::fmod(ang + 4 * OdaPI, Oda2PI) : -std::fmod(-ang + 4 * OdaPI, Oda2PI);
            double t = rel / arc.sweep;
            if (t >= -1e-9 && t <= 1 + 1e-9) {
                param = i + std::clamp(t, 0.0, 1.0);
                return eOk;
            }
        }
    }
    return eInvalidInput;
}

// The cross products run round to the first vertex, so an open polyline is measured as if closed
// by a straight line. Take (0, 0) and (2, 0), closed, both with bulge 1: the products sum to 0,
// each arc adds pi/2, and the area is pi, that of a circle of radius 1. The sign only tells the
// direction of travel and is dropped at the end. No vertices give 0.
OdResult OdDbPolyline::getArea(double& area) const {
    double sum = 0;
    std::size_t n = m_vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = m_vertices[i];
        const Vertex& b = m_vertices[(i + 1) % n];
        sum += a.point.x * b.point.y - b.point.x * a.point.y;
    }
    sum /= 2;
    // Arcs add (or take away) the segment between chord and arc; a positive bulge bulges to the right
    // of the direction of travel.
    for (unsigned i = 0; i < n; ++i) {
        // The closing side of an open polyline is that straight line, whatever bulge its last
        // vertex holds.
        if (i == n - 1 && !isClosed())
            break;
        const Vertex& a = m_vertices[i];
        const Vertex& b = m_vertices[(i + 1) % n];
        if (a.bulge == 0.0 || a.point.isEqualTo(b.point))
            continue;
        Arc2d arc = bulgeArc(a.point, b.point, a.bulge);
        double s = std::fabs(arc.sweep);
        double seg = 0.5 * arc.r * arc.r * (s - std::sin(s));
        sum += a.bulge > 0 ? seg : -seg;
    }
    area = std::fabs(sum);
    return eOk;
}

// The vertices are kept outside the fields, so they are copied here besides what the base copies.
// The cast does not check: source has to be a polyline.
void OdDbPolyline::copyFrom(const OdRxObject* source) {
    OdDbCurve::copyFrom(source);
    m_vertices = static_cast<const OdDbPolyline*>(source)->m_vertices;
}

// Each piece gives its start point and bulge; the last end point becomes a vertex only if the
// curve does not close within tol. The pieces are taken to follow one another in one plane. The
// vertices are gathered on the side, so a piece that is neither line nor arc ends the call with
// this polyline unchanged.
OdResult OdDbPolyline::setFromOdGeCurve(const OdGeCurve3d& curve, const OdGeVector3d* normal, double tol) {
    // The pieces in order.
    std::vector<const OdGeCurve3d*> pieces;
    // Owns the pieces of a composite curve: the vector above holds plain pointers to them, so list
    // has to live as long as they are used.
    OdGeCurve3dPtrArray list;
    if (curve.type() == OdGe::kCompositeCrv3d) {
        static_cast<const OdGeCompositeCurve3d&>(curve).getCurveList(list);
        for (const auto& c : list)
            pieces.push_back(c.get());
    } else {
        pieces.push_back(&curve);
    }
    if (pieces.empty())
        return eInvalidInput;
    // The plane: the given normal, else an arc's normal, else the one spanned by the points.
    OdGeVector3d n = normal ? *normal : OdGeVector3d(0, 0, 0);
    OdGePoint3dArray points;
    for (const OdGeCurve3d* c : pieces) {
        OdGeInterval iv = c->getInterval();
        points.push_back(c->evaluate(iv.lowerBound(), 0, nullptr));
        points.push_back(c->evaluate(iv.upperBound(), 0, nullptr));
        if (n.isZeroLength() && c->type() == OdGe::kCircArc3d)
            n = static_cast<const OdGeCircArc3d*>(c)->normal();
    }
    // The first two points give a direction, and the first later point off that line fixes the
    // plane. Pieces all on one line find none and fall back to (0, 0, 1).
    for (std::size_t i = 2; n.isZeroLength() && i < points.size(); ++i) {
        OdGeVector3d cross = (points[1] - points[0]).crossProduct(points[i] - points[0]);
        if (cross.length() > tol)
            n = cross;
    }
    if (n.isZeroLength())
        n = OdGeVector3d(0, 0, 1);
    n = odDbSafeNormal(n);
    OdGeMatrix3d toPlane = odDbWcsToOcs(n);
    OdDbPolylineVertices verts;
    double elevation = 0;
    for (const OdGeCurve3d* c : pieces) {
        OdGeInterval iv = c->getInterval();
        OdGePoint3d a = c->evaluate(iv.lowerBound(), 0, nullptr);
        double bulge = 0;
        if (c->type() == OdGe::kCircArc3d) {
            auto* arc = static_cast<const OdGeCircArc3d*>(c);
            // The sign of a bulge depends on the side the plane is seen from, so it is asked for
            // against the chosen normal.
            bulge = arc->bulge(n);
        } else if (c->type() != OdGe::kLineSeg3d) {
            return eNotApplicable;  // only lines and arcs fit a polyline
        }
        OdGePoint3d local = a;
        local.transformBy(toPlane);
        elevation = local.z;
        Vertex v;
        v.point = OdGePoint2d(local.x, local.y);
        v.bulge = bulge;
        verts.push_back(v);
    }
    OdGeInterval lastIv = pieces.back()->getInterval();
    OdGePoint3d end = pieces.back()->evaluate(lastIv.upperBound(), 0, nullptr);
    OdGePoint3d start = pieces.front()->evaluate(pieces.front()->getInterval().lowerBound(), 0, nullptr);
    bool closed = end.distanceTo(start) <= std::max(tol, 1e-12);
    if (!closed) {
        OdGePoint3d local = end;
        local.transformBy(toPlane);
        Vertex v;
        v.point = OdGePoint2d(local.x, local.y);
        verts.push_back(v);
    }
    assertWriteEnabled();
    // A piece of itself keeps its widths: every new vertex lies on the polyline as it was.
    OdDbPolylinePtr before;
    // Copied before the vertices are replaced, since both the test below and takeWidthsFrom need
    // the old shape.
    if (getConstantWidth() > 0 || hasWidth()) {
        before = OdDbPolyline::createObject();
        before->copyFrom(this);
    }
    m_vertices = std::move(verts);
    setFieldVector(kNormal, n);
    setFieldDouble(kElevation, elevation);
    setFieldDouble(kConstantWidth, 0.0);
    setClosed(closed);
    if (before) {
        OdGeExtents3d ext;
        before->getGeomExtents(ext);
        // The tolerance grows with the size of the drawing's part: for a diagonal of 5000 it is
        // 0.000005.
        const double near = 1e-9 * std::max(1.0, ext.minPoint().distanceTo(ext.maxPoint()));
        bool along = true;
        for (unsigned i = 0; along && i < numVerts(); ++i) {
            OdGePoint3d p, foot;
            getPointAtParam(i, p);
            // One vertex off the old shape ends the test, and then no width is carried over.
            along = before->getClosestPointTo(p, foot, false) == eOk && foot.distanceTo(p) <= near;
        }
        if (along)
            takeWidthsFrom(*before);
    }
    return eOk;
}

void OdDbPolyline::takeWidthsFrom(const OdDbPolyline& source) {
    if (source.getConstantWidth() > 0) {
        setConstantWidth(source.getConstantWidth());
        return;
    }
    const unsigned n = source.numSegments();
    if (!source.hasWidth() || n == 0)
        return;
    // The width at p of source segment seg, by the parameter of the point across from p.
    auto widthAt = [&](unsigned seg, const OdGePoint3d& p) {
        OdGePoint3d foot;
        double t = seg;
        if (source.getClosestPointTo(p, foot, false) != eOk || source.getParamAtPoint(foot, t) != eOk)
            t = seg;
        if (source.isClosed() && seg == n - 1 && t < 0.5)
            t += n;  // the first vertex, as the end of the closing segment
        const Vertex& v = source.m_vertices[seg];
        return v.startWidth + (v.endWidth - v.startWidth) * std::clamp(t - seg, 0.0, 1.0);
    };
    for (unsigned k = 0; k < numSegments(); ++k) {
        OdGePoint3d a, b, mid, foot;
        double t = 0;
        getPointAtParam(k, a);
        getPointAtParam(k + 1.0, b);
        getPointAtParam(k + 0.5, mid);
        // The middle decides which source segment to use, since an end may be a vertex that two of
        // them share. A segment without a match keeps the widths it has.
        if (source.getClosestPointTo(mid, foot, false) != eOk || source.getParamAtPoint(foot, t) != eOk)
            continue;
        // The 1e-9 lifts a parameter that fell just short of a vertex to the segment starting
        // there; the minimum holds the end parameter to the last segment.
        const unsigned seg = std::min(unsigned(std::max(0.0, std::floor(t + 1e-9))), n - 1);
        setWidthsAt(k, widthAt(seg, a), widthAt(seg, b));
    }
}
