/*
 * Keeps a face's corners and edge mask as rows of a field table and does its geometry and file
 * exchange through them. DWG data passes through one custom row, whose dwgIn and dwgOut handle all
 * corners and the mask together, since from vAC15 on each corner is coded against the one before.
 * The two functions must treat the same items in the same order. The corner loops add an index to
 * kPoint1, so the four point ids must stay consecutive.
 */
#include "kit/db/DbFace.h"

#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbFace, OdDbEntity, L"AcDbFace", L"3DFACE", L"")

namespace {

OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
    auto* face = static_cast<OdDbFace*>(o);
    if (f->dwgVersion() < OdDb::vAC15) {
        for (unsigned i = 0; i < 4; ++i)
            face->setFieldPoint(OdDbFace::kPoint1 + i, f->rd3BD());
        face->setFieldInt(OdDbFace::kInvisibleEdges, f->rdBS());
    } else {
        // Corners after the first default to the one before.
        bool noFlags = f->rdB();
        // When this flag is set, the file holds no z for the first corner, so reading one would
        // shift everything after it.
        bool zIsZero = f->rdB();
        OdGePoint3d p;
        p.x = f->rdRD();
        p.y = f->rdRD();
        p.z = zIsZero ? 0.0 : f->rdRD();
        face->setFieldPoint(OdDbFace::kPoint1, p);
        // Each coordinate defaults to that of the preceding corner: after (0,0,0) and (10,0,0),
        // the third corner's x is read against 10, not 0.
        for (unsigned i = 1; i < 4; ++i) {
            OdGePoint3d q;
            q.x = f->rdDD(p.x);
            q.y = f->rdDD(p.y);
            q.z = f->rdDD(p.z);
            face->setFieldPoint(OdDbFace::kPoint1 + i, q);
            p = q;
        }
        face->setFieldInt(OdDbFace::kInvisibleEdges, noFlags ? 0 : f->rdBS());
    }
    // Single reads are not checked, so the fields may already hold partial data when the error is
    // returned.
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
    auto* face = static_cast<const OdDbFace*>(o);
    int flags = int(face->fieldInt(OdDbFace::kInvisibleEdges));
    if (f->dwgVersion() < OdDb::vAC15) {
        for (unsigned i = 0; i < 4; ++i)
            f->wr3BD(face->fieldPoint(OdDbFace::kPoint1 + i));
        f->wrBS(std::int16_t(flags));
        return;
    }
    OdGePoint3d p = face->fieldPoint(OdDbFace::kPoint1);
    f->wrB(flags == 0);
    // This flag and the later test on p.z must agree exactly, because the reader decides from the
    // flag whether a z follows.
    f->wrB(p.z == 0.0);
    f->wrRD(p.x);
    f->wrRD(p.y);
    if (p.z != 0.0)
        f->wrRD(p.z);
    for (unsigned i = 1; i < 4; ++i) {
        OdGePoint3d q = face->fieldPoint(OdDbFace::kPoint1 + i);
        f->wrDD(q.x, p.x);
        f->wrDD(q.y, p.y);
        f->wrDD(q.z, p.z);
        p = q;
    }
    // The mask follows only if the first flag was written as false.
    if (flags != 0)
        f->wrBS(std::int16_t(flags));
}

constexpr OdDbFieldIo kDwgIo{.dwgIn = &dwgIn, .dwgOut = &dwgOut};

using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbFace::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbFace",
     .io = &kDwgIo},
    {.id = OdDbFace::kPoint1, .name = "point1", .type = kPoint3d, .dxf = 10},
    {.id = OdDbFace::kPoint2, .name = "point2", .type = kPoint3d, .dxf = 11},
    {.id = OdDbFace::kPoint3, .name = "point3", .type = kPoint3d, .dxf = 12},
    {.id = OdDbFace::kPoint4, .name = "point4", .type = kPoint3d, .dxf = 13},
    {.id = OdDbFace::kInvisibleEdges,
     .name = "invisibleEdges",
     .type = kInt16,
     .dxf = 70,
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbFace, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbFace::fields() {
    return kTable;
}

OdResult OdDbFace::getVertexAt(int i, OdGePoint3d& p) const {
    if (i < 0 || i > 3)
        return eInvalidIndex;
    // The range check above keeps the sum within kPoint1 to kPoint4; index 4 would reach the
    // mask's row.
    p = fieldPoint(unsigned(kPoint1 + i));
    return eOk;
}

OdResult OdDbFace::setVertexAt(int i, const OdGePoint3d& p) {
    if (i < 0 || i > 3)
        return eInvalidIndex;
    setFieldPoint(unsigned(kPoint1 + i), p);
    return eOk;
}

// Bit i stands for edge i, so hiding edges 0 and 2 gives 1 | 4 = 5.
void OdDbFace::makeEdgeInvisibleAt(int i) {
    setFieldInt(kInvisibleEdges, fieldInt(kInvisibleEdges) | (1 << i));
}
void OdDbFace::makeEdgeVisibleAt(int i) {
    setFieldInt(kInvisibleEdges, fieldInt(kInvisibleEdges) & ~(1 << i));
}

OdResult OdDbFace::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    for (unsigned i = 0; i < 4; ++i)
        extents.addPoint(fieldPoint(kPoint1 + i));
    return eOk;
}

OdResult OdDbFace::transformBy(const OdGeMatrix3d& xform) {
    for (unsigned i = 0; i < 4; ++i) {
        OdGePoint3d p = fieldPoint(kPoint1 + i);
        // fieldPoint's result is held in a local, so the moved point has to be stored back.
        setFieldPoint(kPoint1 + i, p.transformBy(xform));
    }
    return eOk;
}

OdResult OdDbFace::getGripPoints(OdGePoint3dArray& points) const {
    for (unsigned i = 0; i < 4; ++i)
        points.push_back(fieldPoint(kPoint1 + i));
    return eOk;
}

// Grip indices are the corner numbers in getGripPoints' order; one outside 0 to 3 is skipped and
// the result is still eOk.
OdResult OdDbFace::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        OdGePoint3d p;
        if (getVertexAt(i, p) == eOk)
            setVertexAt(i, p + offset);
    }
    return eOk;
}
