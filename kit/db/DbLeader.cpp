/*
 * Stores a leader as a table of fields plus a separate vertex list, and turns it into simpler
 * entities on request. The field table drives reading and writing, with one custom row handing the
 * vertices to OdDbLeaderIo. The origin field is kept in step with the first vertex by the editing
 * methods and rebuilt after a DXF read, as its row has no DXF code. Grip edits go through
 * setVertexAt for that reason. Exploding yields an arrowhead followed by a spline or separate
 * lines, and the curve parameter simply counts vertices.
 */
#include "kit/db/DbLeader.h"

#include <cmath>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/ge/GeNurbCurve3d.h"

ODRX_DEFINE_MEMBERS2(OdDbLeader, OdDbCurve, L"AcDbLeader", L"LEADER", L"")

struct OdDbLeaderIo {
    // The count is checked before the loop, so a negative or absurdly large value from a damaged
    // record is rejected instead of driving the reads. Old vertices are dropped first, and a filer
    // error ends the loop early and fails the read.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = static_cast<OdDbLeader*>(o);
        std::int32_t n = f->rdBL();
        if (n < 0 || n > 1000000)
            return eDwgObjectImproperlyRead;
        l->m_vertices.clear();
        for (std::int32_t i = 0; i < n && !f->isError(); ++i)
            l->m_vertices.push_back(f->rd3BD());
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = static_cast<const OdDbLeader*>(o);
        f->wrBL(std::int32_t(l->m_vertices.size()));
        for (const auto& p : l->m_vertices)
            f->wr3BD(p);
    }
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* l = static_cast<OdDbLeader*>(o);
        // The group that led here has already been taken from the filer, so it is put back for the
        // loop to see it as its first item.
        f->pushBackItem();
        for (;;) {
            int code = f->nextItem();
            if (code == 76) {
                // The stored count is read only to move past it; the number of vertices follows
                // from the 10 groups actually met.
                f->rdInt32();
            } else if (code == 10) {
                l->m_vertices.push_back(f->rdPoint3d(10));
            } else {
                // The first group of another code belongs to a later field, so it goes back to the
                // filer before returning.
                f->pushBackItem();
                return eOk;
            }
        }
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* l = static_cast<const OdDbLeader*>(o);
        f->wrInt16(76, std::int16_t(l->m_vertices.size()));
        for (const auto& p : l->m_vertices)
            f->wrPoint3d(10, p);
    }
};

namespace {
constexpr short kVertexCodes[] = {76, 10};
constexpr OdDbFieldIo kVerticesIo{.dwgIn = &OdDbLeaderIo::dwgIn,
                                  .dwgOut = &OdDbLeaderIo::dwgOut,
                                  .dxfIn = &OdDbLeaderIo::dxfIn,
                                  .dxfOut = &OdDbLeaderIo::dxfOut,
                                  .dxfCodes = kVertexCodes};
using namespace OdDbField;
constexpr auto v13 = OdDb::vAC12;
constexpr auto v14 = OdDb::vAC14;
// The rows stand in the same order as the enum in OdDbLeader, so a new field needs the same place
// in both. The dwgFrom and dwgTo entries limit a row to certain DWG versions, and a row without
// dxf, such as origin, has no group code of its own.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbLeader::kUnknown1, .name = "unknown1", .type = kBool, .dwg = "B", .subclass = "AcDbLeader"},
    {.id = OdDbLeader::kAnnotationType,
     .name = "annotationType",
     .type = kInt16,
     .dxf = 73,
     .dwg = "BS",
     .def = {3}},
    {.id = OdDbLeader::kPathType, .name = "pathType", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.id = OdDbLeader::kVertices,
     .name = "vertices",
     .type = kCustom,
     .dxf = 76,
     .dwg = "custom",
     .io = &kVerticesIo},
    {.id = OdDbLeader::kOrigin, .name = "origin", .type = kPoint3d, .dwg = "3BD"},
    {.id = OdDbLeader::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kHorizontalDir,
     .name = "horizontalDir",
     .type = kVector3d,
     .dxf = 211,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbLeader::kBlockOffset,
     .name = "blockOffset",
     .type = kVector3d,
     .dxf = 212,
     .dwg = "3BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kEndPointProjection,
     .name = "endPointProjection",
     .type = kVector3d,
     .dxf = 213,
     .dwg = "3BD",
     .dwgFrom = v14,
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kDimGap, .name = "dimGap", .type = kDouble, .dwg = "BD", .dwgFrom = v13, .dwgTo = v14},
    {.id = OdDbLeader::kBoxHeight,
     .name = "boxHeight",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .dwgTo = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kBoxWidth,
     .name = "boxWidth",
     .type = kDouble,
     .dxf = 41,
     .dwg = "BD",
     .dwgTo = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kHookLineOnX, .name = "hookLineOnX", .type = kBool, .dxf = 74, .dwg = "B"},
    {.id = OdDbLeader::kArrowOn, .name = "arrowOn", .type = kBool, .dxf = 71, .dwg = "B", .def = {1}},
    {.id = OdDbLeader::kArrowType, .name = "arrowType", .type = kInt16, .dwg = "BS", .def = {8}},
    {.id = OdDbLeader::kArrowSize, .name = "arrowSize", .type = kDouble, .dwg = "BD", .dwgTo = v14},
    {.id = OdDbLeader::kUnknown2, .name = "unknown2", .type = kBool, .dwg = "B", .dwgTo = v14},
    {.id = OdDbLeader::kUnknown3, .name = "unknown3", .type = kBool, .dwg = "B", .dwgTo = v14},
    {.id = OdDbLeader::kUnknown4, .name = "unknown4", .type = kInt16, .dwg = "BS", .dwgTo = v14},
    {.id = OdDbLeader::kByBlockColor,
     .name = "byBlockColor",
     .type = kInt16,
     .dxf = 77,
     .dwg = "BS",
     .dwgTo = v14,
     .flags = kDxfSkipDefault},
    {.id = OdDbLeader::kUnknown5, .name = "unknown5", .type = kBool, .dwg = "B"},
    {.id = OdDbLeader::kUnknown6, .name = "unknown6", .type = kBool, .dwg = "B"},
    {.id = OdDbLeader::kAnnotation,
     .name = "annotation",
     .type = kObjectId,
     .dxf = 340,
     .dwg = "H",
     .flags = kDxfSkipDefault,
     .handleCode = 2},
    {.id = OdDbLeader::kDimStyle,
     .name = "dimStyle",
     .type = kSymbolRef,
     .dxf = 3,
     .dwg = "H",
     .table = kDimStyleTable},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbLeader, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbLeader::fields() {
    return kTable;
}

// The DWG record's origin is the leader's first vertex (the arrow's tip), which DXF gives only as that
// vertex: it follows the vertex where it stood on it.
void OdDbLeader::appendVertex(const OdGePoint3d& p) {
    assertWriteEnabled();
    // The first vertex also sets the origin, so a leader built by appending starts with the two
    // equal. Later vertices leave it alone.
    if (m_vertices.empty())
        setFieldPoint(kOrigin, p);
    m_vertices.push_back(p);
}

void OdDbLeader::setVertexAt(int i, const OdGePoint3d& p) {
    if (i < 0 || std::size_t(i) >= m_vertices.size())
        throw OdError(eInvalidIndex);
    assertWriteEnabled();
    // This must be tested before the vertex is overwritten. With origin and vertex 0 both at
    // (0,0,0), a move to (5,0,0) takes both along; an origin at (1,0,0) would stay there.
    if (i == 0 && fieldPoint(kOrigin) == m_vertices[0])
        setFieldPoint(kOrigin, p);
    m_vertices[std::size_t(i)] = p;
}

// Vertices are complete by now, so the origin can be taken from the first one; an empty leader
// gets the default point.
OdResult OdDbLeader::dxfInEnd(OdDbDxfFiler*) {
    setFieldPoint(kOrigin, m_vertices.empty() ? OdGePoint3d() : m_vertices[0]);
    return eOk;
}

OdResult OdDbLeader::getGeomExtents(OdGeExtents3d& extents) const {
    // Whatever box the caller passed in is discarded first, so the result covers these vertices
    // alone. With no vertices the box stays empty and the result is eInvalidExtents.
    extents = OdGeExtents3d();
    for (const auto& p : m_vertices)
        extents.addPoint(p);
    return m_vertices.empty() ? eInvalidExtents : eOk;
}

OdResult OdDbLeader::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    for (auto& p : m_vertices)
        p.transformBy(xform);
    // The origin is transformed by itself rather than copied from vertex 0, so one that stood
    // apart from the vertex keeps its relation to it.
    OdGePoint3d origin = fieldPoint(kOrigin);
    setFieldPoint(kOrigin, origin.transformBy(xform));
    for (unsigned row : {unsigned(kNormal), unsigned(kHorizontalDir), unsigned(kBlockOffset),
                         unsigned(kEndPointProjection)}) {
        OdGeVector3d v = fieldVector(row);
        v.transformBy(xform);
        // The normal and horizontal direction are brought back to unit length, as a scale by 2
        // would leave them 2 long. The two offsets are real distances and keep the scaled length.
        // A vector squashed to nearly zero can't be normalized and is stored as it is.
        if (row == kNormal || row == kHorizontalDir) {
            if (v.length() > 1e-12)
                v = v.normal();
        }
        setFieldVector(row, v);
    }
    return eOk;
}

OdResult OdDbLeader::explode(OdRxObjectPtrArray& entitySet) const {
    // The arrowhead (a filled arrow of the style's size, scaled) at the first vertex; the line starts
    // at its base.
    OdGePoint3d lineStart = m_vertices.empty() ? OdGePoint3d() : m_vertices[0];
    // Finds the first vertex that differs from the start, since coinciding points give the arrow
    // no direction. For vertices A, A, B it stops at 2; if all coincide it reaches the end and no
    // arrow is made.
    std::size_t next = 1;
    while (next < m_vertices.size() && m_vertices[next].isEqualTo(m_vertices[0]))
        ++next;
    if (hasArrowHead() && next < m_vertices.size()) {
        OdDbDimStyleTableRecordPtr style = odDbEffectiveDimStyle(this, fieldId(kDimStyle));
        // A DIMSCALE of zero or less counts as 1, so the arrow keeps its DIMASZ size. With DIMASZ
        // 0.18 and DIMSCALE 2 the size is 0.36.
        double scale = style->dimscale() > 0 ? style->dimscale() : 1.0;
        double size = style->dimasz() * scale;
        OdGeVector3d along = m_vertices[next] - m_vertices[0];
        double len = along.length();
        OdDbObjectId block = style->fieldId(OdDbDimStyleTableRecord::kDIMLDRBLK);
        // No room for the arrow on the first segment: the leader goes without it.
        if (size > 0 && len > size && !block.isNull()) {
            // The style's arrow block, its tip on the first vertex and pointing there.
            OdGeVector3d n = odDbSafeNormal(fieldVector(kNormal));
            // The segment runs away from the tip, so its reverse is where the arrow points. An
            // insert's rotation is measured in the plane of its normal, hence the conversion
            // unless the normal is +Z, where both systems agree. A segment along (0,-2,0) points
            // to (0,2,0), a rotation of 90 degrees.
            OdGeVector3d pointing = -along;
            if (!(n.x == 0 && n.y == 0 && n.z > 0))
                pointing.transformBy(odDbWcsToOcs(n));
            OdDbBlockReferencePtr arrow = OdDbBlockReference::createObject();
            arrow->setPropertiesFrom(this);
            arrow->setBlockTableRecord(block);
            arrow->setNormal(n);
            arrow->setPosition(m_vertices[0]);
            arrow->setScaleFactors(OdGeScale3d(size, size, size));
            arrow->setRotation(std::atan2(pointing.y, pointing.x));
            entitySet.push_back(arrow);
            // Some arrow blocks let the line run on to the tip; for the others it starts one arrow
            // size along the first segment.
            if (odDbArrowTrimsLine(block))
                lineStart = m_vertices[0] + along / len * size;
        } else if (size > 0 && len > size) {
            // Without an arrow block a solid is drawn, as long as the size and a third as wide.
            // With the tip at (0,0), size 3, direction +X and normal +Z, the base corners are
            // (3,0.5) and (3,-0.5).
            OdGeVector3d u = along / len;
            OdGeVector3d side = odDbSafeNormal(fieldVector(kNormal)).crossProduct(u) * (size / 6);
            OdGePoint3d base = m_vertices[0] + u * size;
            OdDbSolidPtr arrow = OdDbSolid::createObject();
            arrow->setPropertiesFrom(this);
            arrow->setPointAt(0, base + side);
            arrow->setPointAt(1, base - side);
            // The last two corners share the tip, which makes the four-cornered solid a triangle.
            arrow->setPointAt(2, m_vertices[0]);
            arrow->setPointAt(3, m_vertices[0]);
            entitySet.push_back(arrow);
            lineStart = base;
        }
    }
    // A splined path is one curve through the vertices (from the arrow's base), not a run of lines.
    if (isSplined()) {
        // Starts from the trimmed line start and drops repeated points, so neighbouring fit points
        // differ.
        std::vector<OdGePoint3d> fit{lineStart};
        for (std::size_t i = next; i < m_vertices.size(); ++i)
            if (!m_vertices[i].isEqualTo(fit.back()))
                fit.push_back(m_vertices[i]);
        OdDbSplinePtr path = OdDbSpline::createObject();
        // Fewer than three distinct points, or a failed fit, falls through to the straight
        // segments below, so a splined leader of two vertices still yields a line.
        if (fit.size() >= 3 && path->setFitData(fit, OdGeVector3d(), OdGeVector3d()) == eOk && path->toGeCurve()) {
            path->setPropertiesFrom(this);
            entitySet.push_back(path);
            return eOk;
        }
    }
    for (std::size_t i = 1; i < m_vertices.size(); ++i) {
        if (m_vertices[i].isEqualTo(m_vertices[i - 1]))
            continue;
        OdDbLinePtr line = OdDbLine::createObject();
        line->setPropertiesFrom(this);
        // Only the first real segment begins at the trimmed start. For A, A, B, C, index 1 is
        // skipped, index 2 runs from the arrow's base to B, and index 3 from B to C.
        line->setStartPoint(i == next ? lineStart : m_vertices[i - 1]);
        line->setEndPoint(m_vertices[i]);
        entitySet.push_back(line);
    }
    return eOk;
}

// Grips are appended in vertex order, so for an array passed in empty, grip i is vertex i, the
// numbering moveGripPointsAt expects.
OdResult OdDbLeader::getGripPoints(OdGePoint3dArray& points) const {
    points.insert(points.end(), m_vertices.begin(), m_vertices.end());
    return eOk;
}

OdResult OdDbLeader::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        // Checked here so that a bad index comes back as a result code instead of the error
        // setVertexAt raises.
        if (i < 0 || std::size_t(i) >= m_vertices.size())
            return eInvalidIndex;
        setVertexAt(i, m_vertices[std::size_t(i)] + offset);
    }
    return eOk;
}

OdResult OdDbLeader::getStartParam(double& param) const {
    param = 0;
    return m_vertices.empty() ? eDegenerateGeometry : eOk;
}

OdResult OdDbLeader::getEndParam(double& param) const {
    if (m_vertices.empty())
        return eDegenerateGeometry;
    // Vertex i lies at parameter i, so four vertices end at 3, and a single vertex has both start
    // and end at 0.
    param = double(m_vertices.size() - 1);
    return eOk;
}

OdResult OdDbLeader::getPointAtParam(double param, OdGePoint3d& p) const {
    if (m_vertices.empty() || param < -1e-10 || param > double(m_vertices.size() - 1) + 1e-10)
        return eInvalidInput;
    // The limits above allow 1e-10 of rounding at either end, so the segment index is clamped to
    // the list. Parameter 2.25 gives vertex 2 plus a quarter of the way to vertex 3; the last
    // vertex has no segment after it and is returned directly.
    std::size_t i = std::min(std::size_t(std::max(0.0, std::floor(param))), m_vertices.size() - 1);
    if (i + 1 >= m_vertices.size()) {
        p = m_vertices.back();
        return eOk;
    }
    p = m_vertices[i] + (m_vertices[i + 1] - m_vertices[i]) * (param - double(i));
    return eOk;
}

void OdDbLeader::copyFrom(const OdRxObject* source) {
    OdDbCurve::copyFrom(source);
    // The vertices live outside the field table, so they are copied here on their own. The cast is
    // unchecked, so the source has to be an OdDbLeader.
    m_vertices = static_cast<const OdDbLeader*>(source)->m_vertices;
}
