// The old-style polylines and meshes with their vertex entities.
#include <algorithm>
#include <cmath>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFace.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolygonMesh.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSequenceEnd.h"

// The parent classes given here decide what the casts below accept: polygon mesh and polyface
// vertices also pass as 3-D polyline vertices, a face record does not. VERTEX and POLYLINE are
// registered for the 2-D classes alone; the other classes are told apart by the flag bits in
// odDbVertexClassForFlags and odDbPolylineClassForFlags.
ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbVertex, OdDbEntity, L"AcDbVertex")
ODRX_DEFINE_MEMBERS2(OdDb2dVertex, OdDbVertex, L"AcDb2dVertex", L"VERTEX", L"")
ODRX_DEFINE_MEMBERS2(OdDb3dPolylineVertex, OdDbVertex, L"AcDb3dPolylineVertex", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbPolygonMeshVertex, OdDb3dPolylineVertex, L"AcDbPolygonMeshVertex", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbPolyFaceMeshVertex, OdDb3dPolylineVertex, L"AcDbPolyFaceMeshVertex", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbFaceRecord, OdDbVertex, L"AcDbFaceRecord", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDb2dPolyline, OdDbCurve, L"AcDb2dPolyline", L"POLYLINE", L"")
ODRX_DEFINE_MEMBERS2(OdDb3dPolyline, OdDbCurve, L"AcDb3dPolyline", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbPolyFaceMesh, OdDbEntity, L"AcDbPolyFaceMesh", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbPolygonMesh, OdDbEntity, L"AcDbPolygonMesh", L"", L"")

// Vertex list.

void OdDbVertexList::dwgInCount(OdDbDwgFiler* f) {
    // From vAC18 on the number of vertices comes with the data and waits in dwgCount until
    // dwgInHandles reads that many handles. Older versions store just the first and last handle,
    // so there is no count to read.
    dwgCount = f->dwgVersion() >= OdDb::vAC18 ? f->rdBL() : 0;
}

void OdDbVertexList::dwgOutCount(OdDbDwgFiler* f) const {
    // Uses the same version test as dwgInCount. If the two differed, the reader would take the
    // next field for the count.
    if (f->dwgVersion() >= OdDb::vAC18)
        f->wrBL(std::int32_t(vertices.size()));
}

void OdDbVertexList::dwgInHandles(OdDbDwgFiler* f, int) {
    vertices.clear();
    if (f->dwgVersion() < OdDb::vAC18) {
        // The vertices between first and last follow from the entity order; the reader fills them.
        OdDbObjectId first = f->rdH(), last = f->rdH();
        if (!first.isNull())
            vertices.push_back(first);
        // A list of one vertex is written with the same handle as first and last, so the second is
        // added only when it differs.
        if (!last.isNull() && last != first)
            vertices.push_back(last);
    } else {
        // A count below zero or above 50 million ends the read here, with an empty list and seqend
        // left as it was.
        if (dwgCount < 0 || dwgCount > 50000000)
            return;
        // Once the filer reports an error the loop stops, so a large count does not go on filling
        // the list from a failed stream.
        for (std::int32_t i = 0; i < dwgCount && !f->isError(); ++i)
            vertices.push_back(f->rdH());
    }
    seqend = f->rdH();
}

// vertexCode is the reference code of the vertex handles from vAC18 on: the polylines pass 3, the
// two meshes 4. Older versions write 4 for first and last, and an empty list still writes two null
// handles there because dwgInHandles reads two in any case.
void OdDbVertexList::dwgOutHandles(OdDbDwgFiler* f, int vertexCode) const {
    if (f->dwgVersion() < OdDb::vAC18) {
        f->wrH(4, vertices.isEmpty() ? OdDbObjectId() : vertices.first());
        f->wrH(4, vertices.isEmpty() ? OdDbObjectId() : vertices.last());
    } else {
        for (const auto& id : vertices)
            f->wrH(vertexCode, id);
    }
    f->wrH(3, seqend);
}

// Returns the vertices found by id, in list order, followed by the held ones, which have no id in
// this list. Ids that openObject answers with null, such as those of erased vertices, are dropped,
// so a position in the result need not be the same position in vertices. The mode applies to the
// ids alone.
std::vector<OdDbObjectPtr> OdDbVertexList::open(OdDb::OpenMode mode) const {
    std::vector<OdDbObjectPtr> out;
    out.reserve(vertices.size() + held.size());
    for (const auto& id : vertices) {
        if (OdDbObjectPtr obj = id.openObject(mode))
            out.push_back(obj);
    }
    out.insert(out.end(), held.begin(), held.end());
    return out;
}

// Clones the live vertices of source into held and forgets the ids and seqend, which name objects
// belonging to the source. The copies stay outside the list of ids until odDbAppendHeldVertices
// adds them to a database.
void OdDbVertexList::holdCopiesOf(const OdDbVertexList& source) {
    std::vector<OdDbObjectPtr> copies;
    for (const OdDbObjectPtr& obj : source.open()) {
        // open() filters erased vertices reached by id but passes held ones through unchecked,
        // hence the test here.
        if (!obj->isErased())
            copies.push_back(OdDbObject::cast(obj->clone()));
    }
    vertices.clear();
    seqend = OdDbObjectId();
    held = std::move(copies);
}

// Maps the ids in place, including seqend. Held vertices are pointers, not ids, and are left
// alone.
void OdDbVertexList::translate(const OdDbIdMapping& idMap) {
    for (auto& id : vertices) {
        idMap.translate(id);
    }
    idMap.translate(seqend);
}

// The returned pointer leads into the object itself, so it is good only while that object lives.
// Objects that are none of the four owner classes give null.
OdDbVertexList* odDbVertexListOf(OdDbObject* obj) {
    if (auto* p = OdDb2dPolyline::cast(obj).get())
        return &p->vertexList();
    if (auto* p = OdDb3dPolyline::cast(obj).get())
        return &p->vertexList();
    if (auto* p = OdDbPolyFaceMesh::cast(obj).get())
        return &p->vertexList();
    if (auto* p = OdDbPolygonMesh::cast(obj).get())
        return &p->vertexList();
    return nullptr;
}

namespace {

using namespace OdDbField;

// Shared pieces of the four owners.
template <class Owner>
OdDbObjectId appendTo(Owner* owner, OdDbVertexList& list, OdDbEntity* vertex) {
    if (!vertex)
        throw OdError(eNullEntityPointer);
    // The vertex gets its id from the owner's database, so an owner outside one can't take
    // vertices. This check and the one for null come before any change to the vertex or the list.
    OdDbDatabase* db = owner->database();
    if (!db)
        throw OdError(eNoDatabase);
    owner->assertWriteEnabled();
    // A layer set by the caller stays; a vertex without one takes the owner's.
    if (vertex->layerId().isNull())
        vertex->setLayer(owner->layerId());
    OdDbObjectId id = db->addOdDbObject(vertex, owner->objectId());
    list.vertices.push_back(id);
    // The first append also creates the sequence end, owned by the polyline or mesh and on its
    // layer. It has a field of its own instead of a place in vertices, so later appends need not
    // move it and loops over the vertices don't meet it.
    if (list.seqend.isNull()) {
        OdDbSequenceEndPtr seqend = OdDbSequenceEnd::createObject();
        seqend->setLayer(owner->layerId());
        list.seqend = db->addOdDbObject(seqend, owner->objectId());
    }
    return id;
}

// Gets an iterator by filling a fresh block table record with the ids. The record takes the ids
// present at the time of the call, so vertices appended later are not visited, and held vertices
// are not either.
OdDbObjectIteratorPtr iterate(const OdDbVertexList& list) {
    OdDbBlockTableRecordPtr holder = OdDbBlockTableRecord::createObject();
    for (const auto& id : list.vertices)
        holder->addLoadedEntity(id);
    return holder->newIterator();
}

void eraseList(const OdDbVertexList& list, bool erasing) {
    for (const auto& id : list.vertices) {
        // Erased objects are opened too, since unerasing has to reach them. The state test skips
        // those already in the wanted state, so erase() is not called on them a second time.
        OdDbObjectPtr v = id.openObject(OdDb::kForWrite, true);
        if (v && v->isErased() != erasing)
            v->erase(erasing);
    }
    OdDbObjectPtr s = list.seqend.openObject(OdDb::kForWrite, true);
    if (s && s->isErased() != erasing)
        s->erase(erasing);
}

// The sequence end is owned like the vertices but is not in their array; without the second step,
// a walk over the owned objects would miss it.
void hardRefs(const OdDbVertexList& list, OdDbObjectIdArray& owned) {
    owned.append(list.vertices);
    if (!list.seqend.isNull())
        owned.push_back(list.seqend);
}

// Clears the target before reading the source, so from and to must be different lists. Clearing
// also makes sure that no id of the source remains in the copy.
void cloneList(const OdDbVertexList& from, OdDbVertexList& to, OdDbIdMapping& idMap, OdDbObject* newOwner) {
    to.vertices.clear();
    to.seqend = OdDbObjectId();
    for (const auto& id : from.vertices) {
        // openObject gives null for an erased vertex, so the new list closes up: of A, erased B
        // and C, the clones of A and C remain.
        if (OdDbObjectPtr v = id.openObject())
            to.vertices.push_back(v->deepClone(idMap, newOwner, false)->objectId());
    }
    if (OdDbObjectPtr s = from.seqend.openObject())
        to.seqend = s->deepClone(idMap, newOwner, false)->objectId();
}

// One cast covers the vertices of 3-D polylines, polygon meshes and polyface meshes, as the latter
// two derive from the first. Face records fail it and stay unchanged, which is right because they
// refer to vertices by index. Held vertices come along through open(), so a clone outside a
// database can be transformed as well.
void transformList(const OdDbVertexList& list, const OdGeMatrix3d& xform) {
    for (const OdDbObjectPtr& obj : list.open(OdDb::kForWrite)) {
        if (auto v = OdDb3dPolylineVertex::cast(obj))
            v->transformBy(xform);
    }
}

// clone() of an owner: its copy holds copies of the vertices rather than the source's vertex objects.
template <class Owner>
OdRxObjectPtr cloneHoldingVertices(const Owner* source, OdRxObjectPtr copy) {
    // Runs after the plain copy has been made, because holdCopiesOf replaces whatever ids that
    // copy brought along from the source.
    static_cast<Owner*>(copy.get())->vertexList().holdCopiesOf(source->vertexList());
    return copy;
}

// The counts a polyface mesh keeps came with the copy, so the vertices go in without counting them again.
template <class Owner>
bool appendHeld(OdDbEntity* entity) {
    // A false result means a different class, which lets odDbAppendHeldVertices go on to the next
    // one.
    auto* owner = dynamic_cast<Owner*>(entity);
    if (!owner)
        return false;
    // The held vertices leave the list before the loop starts. If they stayed, open() would return
    // each appended vertex twice, once by its id and once as held. The clear is needed because a
    // moved-from vector has no guaranteed content.
    std::vector<OdDbObjectPtr> held = std::move(owner->vertexList().held);
    owner->vertexList().held.clear();
    for (const OdDbObjectPtr& obj : held) {
        if (auto* v = dynamic_cast<OdDbEntity*>(obj.get()))
            appendTo(owner, owner->vertexList(), v);
    }
    return true;
}

// The read calls return plain values, so a failed stream shows only in the filer's error flag.
// This reader and the ones below test it once at the end and turn it into a result code.
template <class Owner>
OdResult handlesIn(OdDbObject* o, OdDbDwgFiler* f) {
    static_cast<Owner*>(o)->vertexList().dwgInHandles(f, 3);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
template <class Owner>
void handlesOut(const OdDbObject* o, OdDbDwgFiler* f) {
    // The cast serves just to reach the list; dwgOutHandles is const and changes nothing in the
    // object.
    const_cast<Owner*>(static_cast<const Owner*>(o))->vertexList().dwgOutHandles(f, 3);
}
// Used for both meshes. dwgInHandles ignores its second argument, so the 4 makes a difference only
// on the writing side.
template <class Owner>
OdResult pfaceHandlesIn(OdDbObject* o, OdDbDwgFiler* f) {
    static_cast<Owner*>(o)->vertexList().dwgInHandles(f, 4);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
template <class Owner>
void pfaceHandlesOut(const OdDbObject* o, OdDbDwgFiler* f) {
    const_cast<Owner*>(static_cast<const Owner*>(o))->vertexList().dwgOutHandles(f, 4);
}
template <class Owner>
OdResult countIn(OdDbObject* o, OdDbDwgFiler* f) {
    static_cast<Owner*>(o)->vertexList().dwgInCount(f);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
template <class Owner>
void countOut(const OdDbObject* o, OdDbDwgFiler* f) {
    const_cast<Owner*>(static_cast<const Owner*>(o))->vertexList().dwgOutCount(f);
}

// 2-D vertex: a negative start width stands for both widths.
OdResult vertex2dIn(OdDbObject* o, OdDbDwgFiler* f) {
    auto* v = static_cast<OdDb2dVertex*>(o);
    v->setFieldInt(OdDb2dVertex::kFlags, f->rdRC());
    v->setFieldPoint(OdDb2dVertex::kPosition, f->rd3BD());
    double sw = f->rdBD();
    // A stored start width of -0.5 sets both widths to 0.5 and has no second number after it,
    // while 0.5 is followed by an end width. Reading one in both cases would take the bulge for
    // the end width and shift all that follows.
    double ew = sw < 0 ? -sw : f->rdBD();
    v->setFieldDouble(OdDb2dVertex::kStartWidth, std::fabs(sw));
    v->setFieldDouble(OdDb2dVertex::kEndWidth, ew);
    v->setFieldDouble(OdDb2dVertex::kBulge, f->rdBD());
    // Has to match the test in vertex2dOut, or the tangent would be read from the wrong place.
    if (f->dwgVersion() >= OdDb::vAC24)
        v->setFieldInt(OdDb2dVertex::kVertexId, f->rdBL());
    v->setFieldDouble(OdDb2dVertex::kTangent, f->rdBD());
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void vertex2dOut(const OdDbObject* o, OdDbDwgFiler* f) {
    auto* v = static_cast<const OdDb2dVertex*>(o);
    f->wrRC(std::uint8_t(v->vertexFlags()));
    f->wr3BD(v->position());
    // Equal widths are packed into one negative number: 2 and 2 are written as -2. Zero widths are
    // written as two numbers, because a negated zero is not less than zero and the reader would go
    // on to look for an end width.
    if (v->startWidth() == v->endWidth() && v->startWidth() != 0.0) {
        f->wrBD(-v->startWidth());
    } else {
        f->wrBD(v->startWidth());
        f->wrBD(v->endWidth());
    }
    f->wrBD(v->bulge());
    if (f->dwgVersion() >= OdDb::vAC24)
        f->wrBL(std::int32_t(v->fieldInt(OdDb2dVertex::kVertexId)));
    f->wrBD(v->tangent());
}

constexpr OdDbFieldIo kVertex2dIo{.dwgIn = &vertex2dIn, .dwgOut = &vertex2dOut};
// The first row hands the whole DWG form to vertex2dIn and vertex2dOut, where the widths are
// packed and the vertex id depends on the version. The rows after it carry DXF codes and no DWG
// type, so a new field needs a row here and a change in both functions.
constexpr OdDbFieldDef kVertex2dRows[] = {
    {.id = OdDb2dVertex::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDb2dVertex",
     .io = &kVertex2dIo},
    {.id = OdDb2dVertex::kPosition, .name = "position", .type = kPoint3d, .dxf = 10},
    {.id = OdDb2dVertex::kStartWidth,
     .name = "startWidth",
     .type = kDouble,
     .dxf = 40,
     .flags = kDxfSkipDefault},
    {.id = OdDb2dVertex::kEndWidth, .name = "endWidth", .type = kDouble, .dxf = 41, .flags = kDxfSkipDefault},
    {.id = OdDb2dVertex::kBulge, .name = "bulge", .type = kDouble, .dxf = 42, .flags = kDxfSkipDefault},
    {.id = OdDb2dVertex::kVertexId,
     .name = "vertexId",
     .type = kInt32,
     .dxf = 91,
     .flags = kDxfSkipDefault | kNotInR12},
    {.id = OdDb2dVertex::kTangent, .name = "tangent", .type = kAngle, .dxf = 50, .flags = kDxfSkipDefault},
    {.id = OdDb2dVertex::kFlags, .name = "flags", .type = kInt16, .dxf = 70},
};
ODDB_CHECK_FIELD_ROWS(kVertex2dRows, OdDb2dVertex, 0);
constexpr OdDbFieldTable kVertex2dTable(nullptr, kVertex2dRows);

// The default of 32 for flags is the bit by which odDbVertexClassForFlags recognises a 3-D
// polyline vertex.
constexpr OdDbFieldDef kVertex3dRows[] = {
    {.id = OdDb3dPolylineVertex::kFlags,
     .name = "flags",
     .type = kInt16,
     .dxf = 70,
     .dwg = "RC",
     .def = {32},
     .subclass = "AcDb3dPolylineVertex"},
    {.id = OdDb3dPolylineVertex::kPosition, .name = "position", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
};
ODDB_CHECK_FIELD_ROWS(kVertex3dRows, OdDb3dPolylineVertex, 0);
constexpr OdDbFieldTable kVertex3dTable(nullptr, kVertex3dRows);

// The default of 128 for flags, without 64, is the pattern odDbVertexClassForFlags maps to a face
// record. Flags and position have no DWG type here, so in this table they belong to DXF alone.
constexpr OdDbFieldDef kFaceRows[] = {
    {.id = OdDbFaceRecord::kIndex1,
     .name = "index1",
     .type = kInt16,
     .dxf = 71,
     .dwg = "BS",
     .subclass = "AcDbFaceRecord"},
    {.id = OdDbFaceRecord::kIndex2, .name = "index2", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.id = OdDbFaceRecord::kIndex3, .name = "index3", .type = kInt16, .dxf = 73, .dwg = "BS"},
    {.id = OdDbFaceRecord::kIndex4,
     .name = "index4",
     .type = kInt16,
     .dxf = 74,
     .dwg = "BS",
     .flags = kDxfSkipDefault},
    {.id = OdDbFaceRecord::kFlags, .name = "flags", .type = kInt16, .dxf = 70, .def = {128}},
    {.id = OdDbFaceRecord::kPosition, .name = "position", .type = kPoint3d, .dxf = 10},
};
ODDB_CHECK_FIELD_ROWS(kFaceRows, OdDbFaceRecord, 0);
constexpr OdDbFieldTable kFaceTable(nullptr, kFaceRows);

// 2-D polyline: flags, curve type, default widths, thickness, elevation, extrusion, count; handles.
OdResult poly2dDataIn(OdDbObject* o, OdDbDwgFiler* f) {
    // The order of the reads is the layout of the record and has to follow poly2dDataOut step by
    // step. The count comes last and stays in the vertex list until the handles are read.
    auto* p = static_cast<OdDb2dPolyline*>(o);
    p->setFieldInt(OdDb2dPolyline::kFlags, f->rdBS());
    p->setFieldInt(OdDb2dPolyline::kCurveType, f->rdBS());
    p->setFieldDouble(OdDb2dPolyline::kStartWidth, f->rdBD());
    p->setFieldDouble(OdDb2dPolyline::kEndWidth, f->rdBD());
    p->setFieldDouble(OdDb2dPolyline::kThickness, f->rdBT());
    p->setElevation(f->rdBD());
    p->setFieldVector(OdDb2dPolyline::kNormal, f->rdBE());
    p->vertexList().dwgInCount(f);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void poly2dDataOut(const OdDbObject* o, OdDbDwgFiler* f) {
    auto* p = static_cast<const OdDb2dPolyline*>(o);
    f->wrBS(std::int16_t(p->fieldInt(OdDb2dPolyline::kFlags)));
    f->wrBS(std::int16_t(p->fieldInt(OdDb2dPolyline::kCurveType)));
    f->wrBD(p->defaultStartWidth());
    f->wrBD(p->defaultEndWidth());
    f->wrBT(p->thickness());
    f->wrBD(p->elevation());
    f->wrBE(p->normal());
    p->vertexList().dwgOutCount(f);
}

constexpr OdDbFieldIo kPoly2dDataIo{.dwgIn = &poly2dDataIn, .dwgOut = &poly2dDataOut};
// The handles have a separate row at the end of the table, since dwgInHandles needs the count that
// poly2dDataIn has stored by then.
constexpr OdDbFieldIo kPoly2dHandlesIo{.dwgIn = &handlesIn<OdDb2dPolyline>,
                                       .dwgOut = &handlesOut<OdDb2dPolyline>};
// DWG reads the 2-D polyline's data in one custom row ahead of the rest.
constexpr OdDbFieldDef kPoly2dRows[] = {
    {.id = OdDb2dPolyline::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPoly2dDataIo},
    {.id = OdDb2dPolyline::kFlags, .name = "flags", .type = kInt16, .dxf = 70, .subclass = "AcDb2dPolyline"},
    {.id = OdDb2dPolyline::kCurveType,
     .name = "curveType",
     .type = kInt16,
     .dxf = 75,
     .flags = kDxfSkipDefault},
    {.id = OdDb2dPolyline::kStartWidth,
     .name = "startWidth",
     .type = kDouble,
     .dxf = 40,
     .flags = kDxfSkipDefault},
    {.id = OdDb2dPolyline::kEndWidth,
     .name = "endWidth",
     .type = kDouble,
     .dxf = 41,
     .flags = kDxfSkipDefault},
    {.id = OdDb2dPolyline::kThickness,
     .name = "thickness",
     .type = kDouble,
     .dxf = 39,
     .flags = kDxfSkipDefault},
    {.id = OdDb2dPolyline::kElevationPoint, .name = "elevationPoint", .type = kPoint3d, .dxf = 10},
    {.id = OdDb2dPolyline::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDb2dPolyline::kDwgHandles,
     .name = "dwgHandles",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPoly2dHandlesIo},
};
ODDB_CHECK_FIELD_ROWS(kPoly2dRows, OdDb2dPolyline, 0);
constexpr OdDbFieldTable kPoly2dTable(nullptr, kPoly2dRows);

OdResult poly3dCountIn(OdDbObject* o, OdDbDwgFiler* f) {
    return countIn<OdDb3dPolyline>(o, f);
}
constexpr OdDbFieldIo kPoly3dCountIo{.dwgIn = &poly3dCountIn, .dwgOut = &countOut<OdDb3dPolyline>};
constexpr OdDbFieldIo kPoly3dHandlesIo{.dwgIn = &handlesIn<OdDb3dPolyline>,
                                       .dwgOut = &handlesOut<OdDb3dPolyline>};
// Whether the polyline is closed lives in closedFlags, a value of its own in DWG but merely a bit
// of group 70 in DXF. The flags row for 70 is marked kDxfReadOnly because dxfOutFields composes
// and writes that group itself.
constexpr OdDbFieldDef kPoly3dRows[] = {
    {.id = OdDb3dPolyline::kSplineFlags,
     .name = "splineFlags",
     .type = kInt16,
     .dxf = 75,
     .dwg = "RC",
     .subclass = "AcDb3dPolyline",
     .flags = kDxfSkipDefault},
    {.id = OdDb3dPolyline::kClosedFlags, .name = "closedFlags", .type = kInt16, .dxf = -1, .dwg = "RC"},
    {.id = OdDb3dPolyline::kDwgCount,
     .name = "dwgCount",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPoly3dCountIo},
    {.id = OdDb3dPolyline::kFlags, .name = "flags", .type = kInt16, .dxf = 70, .flags = kDxfReadOnly},
    {.id = OdDb3dPolyline::kElevationPoint, .name = "elevationPoint", .type = kPoint3d, .dxf = 10},
    {.id = OdDb3dPolyline::kDwgHandles,
     .name = "dwgHandles",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPoly3dHandlesIo},
};
ODDB_CHECK_FIELD_ROWS(kPoly3dRows, OdDb3dPolyline, 0);
constexpr OdDbFieldTable kPoly3dTable(nullptr, kPoly3dRows);

constexpr OdDbFieldIo kPfaceCountIo{.dwgIn = &countIn<OdDbPolyFaceMesh>,
                                    .dwgOut = &countOut<OdDbPolyFaceMesh>};
constexpr OdDbFieldIo kPfaceHandlesIo{.dwgIn = &pfaceHandlesIn<OdDbPolyFaceMesh>,
                                      .dwgOut = &pfaceHandlesOut<OdDbPolyFaceMesh>};
// numVertices and numFaces are kept by appendVertex, while dwgCount covers the entire list: a mesh
// with 8 vertices and 6 faces writes 8, 6 and 14. Group 70 is read only here, as dxfOutFields
// writes it as a constant.
constexpr OdDbFieldDef kPfaceRows[] = {
    {.id = OdDbPolyFaceMesh::kNumVertices,
     .name = "numVertices",
     .type = kInt16,
     .dxf = 71,
     .dwg = "BS",
     .subclass = "AcDbPolyFaceMesh"},
    {.id = OdDbPolyFaceMesh::kNumFaces, .name = "numFaces", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.id = OdDbPolyFaceMesh::kDwgCount,
     .name = "dwgCount",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPfaceCountIo},
    {.id = OdDbPolyFaceMesh::kFlags,
     .name = "flags",
     .type = kInt16,
     .dxf = 70,
     .def = {64},
     .flags = kDxfReadOnly},
    {.id = OdDbPolyFaceMesh::kElevationPoint, .name = "elevationPoint", .type = kPoint3d, .dxf = 10},
    {.id = OdDbPolyFaceMesh::kDwgHandles,
     .name = "dwgHandles",
     .type = kCustom,
     .dwg = "custom",
     .io = &kPfaceHandlesIo},
};
ODDB_CHECK_FIELD_ROWS(kPfaceRows, OdDbPolyFaceMesh, 0);

constexpr OdDbFieldIo kMeshCountIo{.dwgIn = &countIn<OdDbPolygonMesh>, .dwgOut = &countOut<OdDbPolygonMesh>};
constexpr OdDbFieldIo kMeshHandlesIo{.dwgIn = &pfaceHandlesIn<OdDbPolygonMesh>,
                                     .dwgOut = &pfaceHandlesOut<OdDbPolygonMesh>};
// The place of flags ahead of curveType matters: dxfOutFields writes group 70 itself and then
// starts the rows at kCurveType. A row put before curveType would be left out of DXF in the same
// way.
constexpr OdDbFieldDef kMeshRows[] = {
    {.id = OdDbPolygonMesh::kFlags,
     .name = "flags",
     .type = kInt16,
     .dxf = 70,
     .dwg = "BS",
     .subclass = "AcDbPolygonMesh"},
    {.id = OdDbPolygonMesh::kCurveType,
     .name = "curveType",
     .type = kInt16,
     .dxf = 75,
     .dwg = "BS",
     .flags = kDxfSkipDefault},
    {.id = OdDbPolygonMesh::kMSize, .name = "mSize", .type = kInt16, .dxf = 71, .dwg = "BS"},
    {.id = OdDbPolygonMesh::kNSize, .name = "nSize", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.id = OdDbPolygonMesh::kMDensity,
     .name = "mDensity",
     .type = kInt16,
     .dxf = 73,
     .dwg = "BS",
     .flags = kDxfSkipDefault},
    {.id = OdDbPolygonMesh::kNDensity,
     .name = "nDensity",
     .type = kInt16,
     .dxf = 74,
     .dwg = "BS",
     .flags = kDxfSkipDefault},
    {.id = OdDbPolygonMesh::kDwgCount,
     .name = "dwgCount",
     .type = kCustom,
     .dwg = "custom",
     .io = &kMeshCountIo},
    {.id = OdDbPolygonMesh::kElevationPoint, .name = "elevationPoint", .type = kPoint3d, .dxf = 10},
    {.id = OdDbPolygonMesh::kDwgHandles,
     .name = "dwgHandles",
     .type = kCustom,
     .dwg = "custom",
     .io = &kMeshHandlesIo},
};
ODDB_CHECK_FIELD_ROWS(kMeshRows, OdDbPolygonMesh, 0);

// Old-style polylines announce their vertices with 66.
void writePolylineHead(OdDbDxfFiler* f, const OdString& subclass) {
    // Versions up to vAC09 get no subclass marker, but 66 goes out for all versions. The four
    // owners call this after the common entity groups and before their own.
    if (f->dwgVersion() > OdDb::vAC09)
        f->wrSubclassMarker(subclass);
    f->wrInt16(66, 1);
}

}  // namespace

const OdDbFieldTable& OdDb2dVertex::fields() {
    return kVertex2dTable;
}
const OdDbFieldTable& OdDb3dPolylineVertex::fields() {
    return kVertex3dTable;
}
const OdDbFieldTable& OdDbFaceRecord::fields() {
    return kFaceTable;
}

const OdDbFieldTable& OdDb2dPolyline::fields() {
    return kPoly2dTable;
}
const OdDbFieldTable& OdDb3dPolyline::fields() {
    return kPoly3dTable;
}
const OdDbFieldTable& OdDbPolyFaceMesh::fields() {
    // Built on the first call; the language makes sure that a local static is initialised once,
    // even with several threads calling.
    static const OdDbFieldTable table(nullptr, kPfaceRows);
    return table;
}
const OdDbFieldTable& OdDbPolygonMesh::fields() {
    static const OdDbFieldTable table(nullptr, kMeshRows);
    return table;
}

// The bits overlap, so the order of the tests matters. 128 alone is a face record, 192 (128 + 64)
// a polyface vertex and 64 alone a polygon mesh vertex. If 64 were tested before 128, a polyface
// vertex would come out as a mesh vertex. Flags with none of 128, 64 and 32, such as 0, 1 or 16,
// give a 2-D vertex.
OdRxClass* odDbVertexClassForFlags(int flags) {
    if ((flags & 128) && !(flags & 64))
        return OdDbFaceRecord::desc();
    if (flags & 128)
        return OdDbPolyFaceMeshVertex::desc();
    if (flags & 64)
        return OdDbPolygonMeshVertex::desc();
    if (flags & 32)
        return OdDb3dPolylineVertex::desc();
    return OdDb2dVertex::desc();
}

// The same bits are set on output: dxfOutFields writes 64 for a polyface mesh, adds 16 for a
// polygon mesh and 8 for a 3-D polyline. Flags 9 thus give a 3-D polyline, and 1, with none of
// these bits, a 2-D one.
OdRxClass* odDbPolylineClassForFlags(int flags) {
    if (flags & 64)
        return OdDbPolyFaceMesh::desc();
    if (flags & 16)
        return OdDbPolygonMesh::desc();
    if (flags & 8)
        return OdDb3dPolyline::desc();
    return OdDb2dPolyline::desc();
}

// Vertices.

OdDb::Vertex2dType OdDb2dVertex::vertexType() const {
    // The first matching bit wins, so flags of 17 mean a control point and not a curve-fit vertex.
    // toPolyline and transformBy rely on this to leave out control points.
    int f = vertexFlags();
    if (f & 16)
        return OdDb::k2dSplineCtlVertex;
    if (f & 8)
        return OdDb::k2dSplineFitVertex;
    if (f & 1)
        return OdDb::k2dCurveFitVertex;
    return OdDb::k2dVertex;
}

OdResult OdDb2dVertex::transformBy(const OdGeMatrix3d& xform) {
    // The point is in the owner's OCS; the owner transforms its vertices in its plane, so a vertex on
    // its own can only follow transforms that keep that plane (the usual case of a Z-normal owner).
    OdGePoint3d p = position();
    setPosition(p.transformBy(xform));
    return eOk;
}

// The matrix applies to the position directly, with no owner's plane in between, so one vertex can
// be moved on its own. transformList uses this for the polylines and meshes with 3-D vertices.
OdResult OdDb3dPolylineVertex::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = position();
    setPosition(p.transformBy(xform));
    return eOk;
}

// 2-D polyline.

OdDbObjectId OdDb2dPolyline::appendVertex(OdDb2dVertex* vertex) {
    return appendTo(this, m_list, vertex);
}
OdDbObjectIteratorPtr OdDb2dPolyline::vertexIterator() const {
    return iterate(m_list);
}

OdDb::Poly2dType OdDb2dPolyline::polyType() const {
    // Bit 2 takes precedence over bit 4. With bit 4, curve type 5 means quadratic and any other
    // value cubic.
    int f = int(fieldInt(kFlags));
    if (f & 2)
        return OdDb::k2dFitCurvePoly;
    if (f & 4)
        return fieldInt(kCurveType) == 5 ? OdDb::k2dQuadSplinePoly : OdDb::k2dCubicSplinePoly;
    return OdDb::k2dSimplePoly;
}

// Rebuilds the curve as an OdDbPolyline, which the geometry methods below use for their answers.
// The z of the vertex positions is dropped and the elevation of this polyline takes its place. The
// counter i advances only for vertices that are added, so their indexes in out have no gaps.
void OdDb2dPolyline::toPolyline(OdDbPolyline* out) const {
    out->reset(false, 0);
    unsigned i = 0;
    for (const OdDbObjectPtr& obj : m_list.open()) {
        OdDb2dVertexPtr v = OdDb2dVertex::cast(obj);
        if (!v || v->isErased() || v->vertexType() == OdDb::k2dSplineCtlVertex)
            continue;
        OdGePoint3d p = v->position();
        out->addVertexAt(i++, OdGePoint2d(p.x, p.y), v->bulge(), v->startWidth(), v->endWidth());
    }
    out->setNormal(normal());
    out->setElevation(elevation());
    out->setThickness(thickness());
    out->setClosed(isClosed());
}

// Declares a local and ends in a return, so it can only stand as the whole body of a method. Each
// call converts the vertices anew, which adds up when a caller samples many points. Parameters
// refer to the converted polyline, in which erased vertices and control points don't count.
// Results come back through the reference arguments, so the temporary polyline may go at the end.
#define OD_VIA_POLYLINE(call)                          \
    OdDbPolylinePtr pl = OdDbPolyline::createObject(); \
    toPolyline(pl);                                    \
    return pl->call

OdResult OdDb2dPolyline::getGeomExtents(OdGeExtents3d& extents) const {
    OD_VIA_POLYLINE(getGeomExtents(extents));
}
OdResult OdDb2dPolyline::getStartParam(double& param) const {
    OD_VIA_POLYLINE(getStartParam(param));
}
OdResult OdDb2dPolyline::getEndParam(double& param) const {
    OD_VIA_POLYLINE(getEndParam(param));
}
OdResult OdDb2dPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
    OD_VIA_POLYLINE(getPointAtParam(param, p));
}
OdResult OdDb2dPolyline::getDistAtParam(double param, double& dist) const {
    OD_VIA_POLYLINE(getDistAtParam(param, dist));
}
OdResult OdDb2dPolyline::getParamAtDist(double dist, double& param) const {
    OD_VIA_POLYLINE(getParamAtDist(dist, param));
}
OdResult OdDb2dPolyline::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OD_VIA_POLYLINE(getParamAtPoint(p, param));
}
OdResult OdDb2dPolyline::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest,
                                           bool extend) const {
    OD_VIA_POLYLINE(getClosestPointTo(given, closest, extend));
}
OdResult OdDb2dPolyline::getArea(double& area) const {
    OD_VIA_POLYLINE(getArea(area));
}

OdResult OdDb2dPolyline::explode(OdRxObjectPtrArray& entitySet) const {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    toPolyline(pl);
    // toPolyline copies geometry alone, so the entity properties are handed over before the
    // polyline makes its pieces.
    pl->setPropertiesFrom(this);
    return pl->explode(entitySet);
}

OdResult OdDb2dPolyline::transformBy(const OdGeMatrix3d& xform) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    toPolyline(pl);
    // The converted polyline works out the new plane, and the normal, elevation and points are
    // then taken back from it. If it refuses the matrix, this object has not been touched yet.
    OdResult res = pl->transformBy(xform);
    if (res != eOk)
        return res;
    setNormal(pl->normal());
    setElevation(pl->elevation());
    // i is an index into the converted polyline, so this loop has to skip exactly the vertices
    // toPolyline skips. For A, a control point and B, the polyline holds A at 0 and B at 1;
    // counting the control point would ask for a vertex 2 when B is reached.
    unsigned i = 0;
    for (const OdDbObjectPtr& obj : m_list.open(OdDb::kForWrite)) {
        OdDb2dVertexPtr v = OdDb2dVertex::cast(obj);
        if (!v || v->isErased() || v->vertexType() == OdDb::k2dSplineCtlVertex)
            continue;
        OdGePoint2d p;
        pl->getPointAt(i++, p);
        v->setPosition(OdGePoint3d(p.x, p.y, pl->elevation()));
    }
    return eOk;
}

// Writes the parts one after another, because group 66 has to come between the subclass marker and
// the rows.
void OdDb2dPolyline::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    writePolylineHead(filer, dxfSubclass());
    dxfOutRows(filer, 0, dxfSubclass());
}

OdResult OdDb2dPolyline::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // The value is read although it isn't used, so that the filer moves on to the next group. A 66
    // in the AcDbEntity section goes to the base class.
    if (code == 66 && subclass != L"AcDbEntity") {
        filer->rdInt32();
        return eOk;
    }
    return OdDbCurve::dxfInGroup(filer, code, subclass);
}

void OdDb2dPolyline::copyFrom(const OdRxObject* source) {
    OdDbCurve::copyFrom(source);
    // Source must be a 2-D polyline. The list is copied as it stands, ids and held pointers alike,
    // so both objects then refer to the same vertices; clone() goes on to replace them with
    // copies.
    m_list = static_cast<const OdDb2dPolyline*>(source)->m_list;
}

OdRxObjectPtr OdDb2dPolyline::clone() const {
    return cloneHoldingVertices(this, OdDbEntity::clone());
}

void OdDb2dPolyline::translateIds(const OdDbIdMapping& idMap) {
    OdDbCurve::translateIds(idMap);
    // The base class does not know m_list. Without this line a copy would go on naming the
    // vertices of the source.
    m_list.translate(idMap);
}

void OdDb2dPolyline::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbCurve::getHardReferences(owned, pointers);
    hardRefs(m_list, owned);
}

void OdDb2dPolyline::subErase(bool erasing) {
    // The vertices and the sequence end follow their owner in both directions, erase and unerase.
    eraseList(m_list, erasing);
}

OdDbObjectPtr OdDb2dPolyline::deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    // The owner is cloned first because the clones of its vertices need it as their owner.
    // cloneList then replaces the whole list of the copy.
    OdDbObjectPtr copy = OdDbCurve::deepClone(idMap, owner, isPrimary);
    auto* pl = static_cast<OdDb2dPolyline*>(copy.get());
    cloneList(m_list, pl->m_list, idMap, pl);
    return copy;
}

// 3-D polyline.

OdDbObjectId OdDb3dPolyline::appendVertex(OdDb3dPolylineVertex* vertex) {
    return appendTo(this, m_list, vertex);
}
OdDbObjectIteratorPtr OdDb3dPolyline::vertexIterator() const {
    return iterate(m_list);
}
bool OdDb3dPolyline::isClosed() const {
    // Looks at closedFlags and not at kFlags, so code that changes the state has to go through
    // that field, as makeClosed, makeOpen and dxfInGroup do.
    return (fieldInt(kClosedFlags) & 1) != 0;
}
void OdDb3dPolyline::makeClosed() {
    setFieldInt(kClosedFlags, fieldInt(kClosedFlags) | 1);
}
void OdDb3dPolyline::makeOpen() {
    setFieldInt(kClosedFlags, fieldInt(kClosedFlags) & ~1);
}

// Appends to the array without clearing it, so callers pass an empty one. Vertices with bit 16,
// the control point bit in the 2-D vertexType(), are left out. The index of a point in the result
// is its curve parameter: point 2 lies at parameter 2.
void OdDb3dPolyline::getPoints(OdGePoint3dArray& points) const {
    for (const OdDbObjectPtr& obj : m_list.open()) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::cast(obj);
        if (v && !(v->vertexFlags() & 16))
            points.push_back(v->position());
    }
}

OdResult OdDb3dPolyline::getGeomExtents(OdGeExtents3d& extents) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    extents = OdGeExtents3d();
    for (const auto& p : pts)
        extents.addPoint(p);
    return pts.empty() ? eInvalidExtents : eOk;
}

OdResult OdDb3dPolyline::transformBy(const OdGeMatrix3d& xform) {
    transformList(m_list, xform);
    return eOk;
}

OdResult OdDb3dPolyline::explode(OdRxObjectPtrArray& entitySet) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    std::size_t n = pts.size();
    // Four points make 3 segments when open and 4 when closed. The test for fewer than two also
    // keeps n - 1 from wrapping round to a huge value on an empty list.
    std::size_t segs = n < 2 ? 0 : (isClosed() ? n : n - 1);
    for (std::size_t i = 0; i < segs; ++i) {
        // The remainder leads from the last point back to the first: with 4 points, index 3 is
        // followed by 0. Segments with coinciding ends give no line.
        if (pts[i].isEqualTo(pts[(i + 1) % n]))
            continue;
        OdDbLinePtr line = OdDbLine::createObject();
        line->setPropertiesFrom(this);
        line->setStartPoint(pts[i]);
        line->setEndPoint(pts[(i + 1) % n]);
        entitySet.push_back(line);
    }
    return eOk;
}

OdResult OdDb3dPolyline::getStartParam(double& param) const {
    param = 0;
    return eOk;
}

OdResult OdDb3dPolyline::getEndParam(double& param) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    if (pts.empty())
        return eDegenerateGeometry;
    // Parameters count segments: with 4 points the end is 3 when open and 4 when closed, where 4
    // is the start point again. An empty list has returned above, as size() - 1 would wrap round.
    param = double(isClosed() ? pts.size() : pts.size() - 1);
    return eOk;
}

OdResult OdDb3dPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    double end;
    // The slack of 1e-10 accepts parameters that rounding has pushed just outside the range.
    if (getEndParam(end) != eOk || param < -1e-10 || param > end + 1e-10)
        return eInvalidInput;
    // For 4 points, 2.25 gives segment 2 and t 0.25. On a closed polyline 4.0 is limited to
    // segment 3 with t 1, the end of the closing segment and so the first point. On an open one
    // 3.0 gives the last point with t 0, and the wrapped next point has no weight. The max keeps a
    // slightly negative parameter from being converted to an unsigned number.
    std::size_t i = std::min(std::size_t(std::max(0.0, std::floor(param))), pts.size() - 1);
    double t = param - double(i);
    const OdGePoint3d& a = pts[i];
    const OdGePoint3d& b = pts[(i + 1) % pts.size()];
    p = a + (b - a) * t;
    return eOk;
}

OdResult OdDb3dPolyline::getDistAtParam(double param, double& dist) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    double end;
    if (getEndParam(end) != eOk || param < -1e-10 || param > end + 1e-10)
        return eInvalidInput;
    dist = 0;
    // Adds the whole segments first, then the fraction of the one param falls in. With segments 3,
    // 4 and 5 long, 1.5 gives 3 + 0.5 * 4 = 5.
    std::size_t whole = std::size_t(std::max(0.0, std::floor(param)));
    for (std::size_t i = 0; i < whole && i < std::size_t(end); ++i)
        dist += pts[i].distanceTo(pts[(i + 1) % pts.size()]);
    // At the end parameter no segment is left, and on a closed polyline pts[whole] would lie past
    // the array.
    if (whole < std::size_t(end))
        dist += pts[whole].distanceTo(pts[(whole + 1) % pts.size()]) * (param - double(whole));
    return eOk;
}

OdResult OdDb3dPolyline::getParamAtDist(double dist, double& param) const {
    OdGePoint3dArray pts;
    getPoints(pts);
    double end;
    if (getEndParam(end) != eOk || dist < -1e-10)
        return eInvalidInput;
    double run = 0;
    for (std::size_t i = 0; i < std::size_t(end); ++i) {
        const double l = pts[i].distanceTo(pts[(i + 1) % pts.size()]);
        // run is the length ahead of segment i. With segments 3, 4 and 5 long and dist 5, the
        // second one matches because 5 <= 7, and param is 1 + 2 / 4 = 1.5, the inverse of
        // getDistAtParam. The clamp takes out the effect of the slack, and a segment of zero
        // length answers with its start instead of dividing by zero.
        if (dist <= run + l + 1e-10) {
            param = double(i) + (l > 0 ? std::clamp((dist - run) / l, 0.0, 1.0) : 0.0);
            return eOk;
        }
        run += l;
    }
    // Reached when dist is greater than the total length, and also for a single open point, which
    // has no segment.
    return eInvalidInput;
}

namespace {

// The nearest point of the segments and its parameter; false without a segment.
bool nearestOn3dPolyline(const OdDb3dPolyline* pl, const OdGePoint3d& given, OdGePoint3d& at, double& param) {
    OdGePoint3dArray pts;
    pl->getPoints(pts);
    double end;
    if (pl->getEndParam(end) != eOk)
        return false;
    double best = -1;
    // A single open point has an end parameter of 0. The second condition still lets the loop run
    // once: b wraps round to a, the length is zero, and the point itself is the answer at
    // parameter 0.
    for (std::size_t i = 0; i < std::size_t(end) || (end == 0 && i == 0); ++i) {
        const OdGePoint3d& a = pts[i];
        const OdGePoint3d& b = pts[(i + 1) % pts.size()];
        const OdGeVector3d d = b - a;
        const double len2 = d.dotProduct(d);
        // Projects the given point onto the line through a and b and limits the result to the
        // segment. With a at (0, 0, 0), b at (10, 0, 0) and given at (4, 3, 0), t is 40 / 100 =
        // 0.4 and q is (4, 0, 0).
        const double t = len2 > 0 ? std::clamp((given - a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
        const OdGePoint3d q = a + d * t;
        // A negative best means that nothing has been found yet. The strict comparison keeps the
        // earlier of two equally near segments, so the start point of a closed polyline gets
        // parameter 0 rather than the end parameter.
        if (best < 0 || q.distanceTo(given) < best) {
            best = q.distanceTo(given);
            at = q;
            param = double(i) + t;
        }
    }
    return best >= 0;
}

}  // namespace

OdResult OdDb3dPolyline::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGePoint3d at;
    if (!nearestOn3dPolyline(this, p, at, param))
        return eDegenerateGeometry;
    // The tolerance grows with the distance from the origin, as rounding errors do: 1e-6 up to a
    // length of 1, 1e-3 at 1000. param is set to the nearest place even when the point is off the
    // curve and the result is eInvalidInput.
    return at.distanceTo(p) <= 1e-6 * std::max(1.0, p.asVector().length()) ? eOk : eInvalidInput;
}

// The unnamed argument has no effect: the end segments are not prolonged, so the result lies on
// the polyline itself.
OdResult OdDb3dPolyline::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    double param = 0;
    return nearestOn3dPolyline(this, given, closest, param) ? eOk : eDegenerateGeometry;
}

void OdDb3dPolyline::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    writePolylineHead(filer, dxfSubclass());
    // Composes group 70 from the separate fields: 8 marks a 3-D polyline for
    // odDbPolylineClassForFlags, 1 a closed one, and 4 stands for any nonzero splineFlags. A
    // closed polyline without a spline writes 9.
    filer->wrInt16(70, std::int16_t(8 | (isClosed() ? 1 : 0) | (fieldInt(kSplineFlags) ? 4 : 0)));
    dxfOutRows(filer, 0, dxfSubclass());
}

OdResult OdDb3dPolyline::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (subclass != L"AcDbEntity") {
        if (code == 66) {
            filer->rdInt32();
            return eOk;
        }
        // The counterpart of dxfOutFields: 9 is kept whole in kFlags, and its bit 1 goes to
        // closedFlags, where isClosed() looks for it.
        if (code == 70) {
            int f = filer->rdInt32();
            setFieldInt(kFlags, f);
            setFieldInt(kClosedFlags, f & 1);
            return eOk;
        }
    }
    return OdDbCurve::dxfInGroup(filer, code, subclass);
}

void OdDb3dPolyline::copyFrom(const OdRxObject* source) {
    OdDbCurve::copyFrom(source);
    m_list = static_cast<const OdDb3dPolyline*>(source)->m_list;
}

OdRxObjectPtr OdDb3dPolyline::clone() const {
    return cloneHoldingVertices(this, OdDbEntity::clone());
}

void OdDb3dPolyline::translateIds(const OdDbIdMapping& idMap) {
    OdDbCurve::translateIds(idMap);
    m_list.translate(idMap);
}

void OdDb3dPolyline::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbCurve::getHardReferences(owned, pointers);
    hardRefs(m_list, owned);
}

void OdDb3dPolyline::subErase(bool erasing) {
    eraseList(m_list, erasing);
}

OdDbObjectPtr OdDb3dPolyline::deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    OdDbObjectPtr copy = OdDbCurve::deepClone(idMap, owner, isPrimary);
    auto* pl = static_cast<OdDb3dPolyline*>(copy.get());
    cloneList(m_list, pl->m_list, idMap, pl);
    return copy;
}

// Polyface mesh.

OdDbObjectId OdDbPolyFaceMesh::appendVertex(OdDbVertex* vertexOrFace) {
    OdDbObjectId id = appendTo(this, m_list, vertexOrFace);
    // Reached only when appendTo has not thrown, so the pointer is not null here and the counts
    // rise only for entries that are in the list.
    if (vertexOrFace->isKindOf(OdDbFaceRecord::desc()))
        setFieldInt(kNumFaces, numFaces() + 1);
    else
        setFieldInt(kNumVertices, numVertices() + 1);
    return id;
}

OdResult OdDbPolyFaceMesh::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    for (const OdDbObjectPtr& obj : m_list.open()) {
        // A face record has a position field too, but it is no corner of the mesh; the cast keeps
        // it out of the box.
        OdDbPolyFaceMeshVertexPtr v = OdDbPolyFaceMeshVertex::cast(obj);
        if (v)
            extents.addPoint(v->position());
    }
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbPolyFaceMesh::transformBy(const OdGeMatrix3d& xform) {
    transformList(m_list, xform);
    return eOk;
}

OdResult OdDbPolyFaceMesh::explode(OdRxObjectPtrArray& entitySet) const {
    OdGePoint3dArray pts;
    std::vector<OdDbFaceRecordPtr> faces;
    // Vertices and faces share one list, while the indexes in a face count vertices alone.
    // Collecting them separately makes index 1 the first entry of pts, wherever the faces stand in
    // the list.
    for (const OdDbObjectPtr& obj : m_list.open()) {
        if (auto v = OdDbPolyFaceMeshVertex::cast(obj))
            pts.push_back(v->position());
        if (auto f = OdDbFaceRecord::cast(obj))
            faces.push_back(f);
    }
    for (const auto& f : faces) {
        OdDbFacePtr face = OdDbFace::createObject();
        face->setPropertiesFrom(this);
        int last = 0;
        for (int i = 0; i < 4; ++i) {
            int idx = f->getVertexAt(i);
            // A zero index repeats the corner before it, so the triangle 1, 2, 3, 0 becomes a face
            // with corners 1, 2, 3, 3. The sign is kept in last, so the repeat of a hidden corner
            // is hidden as well.
            if (idx == 0)
                idx = last;
            last = idx;
            int a = std::abs(idx);
            // Also catches a face whose first index is 0, as there is no corner to repeat. The
            // error ends the whole call, and faces finished before it remain in entitySet.
            if (a < 1 || std::size_t(a) > pts.size())
                return eInvalidIndex;
            face->setVertexAt(i, pts[std::size_t(a - 1)]);
            // The sign carries visibility only: -2 takes vertex 2 and hides the edge of this
            // corner.
            if (idx < 0)
                face->makeEdgeInvisibleAt(i);
        }
        entitySet.push_back(face);
    }
    return eOk;
}

void OdDbPolyFaceMesh::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    writePolylineHead(filer, dxfSubclass());
    // 64 is the bit by which odDbPolylineClassForFlags picks this class when the drawing is read.
    filer->wrInt16(70, 64);
    dxfOutRows(filer, 0, dxfSubclass());
}

OdResult OdDbPolyFaceMesh::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (code == 66 && subclass != L"AcDbEntity") {
        filer->rdInt32();
        return eOk;
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

void OdDbPolyFaceMesh::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    m_list = static_cast<const OdDbPolyFaceMesh*>(source)->m_list;
}

OdRxObjectPtr OdDbPolyFaceMesh::clone() const {
    return cloneHoldingVertices(this, OdDbEntity::clone());
}

void OdDbPolyFaceMesh::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    m_list.translate(idMap);
}

void OdDbPolyFaceMesh::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbEntity::getHardReferences(owned, pointers);
    hardRefs(m_list, owned);
}

void OdDbPolyFaceMesh::subErase(bool erasing) {
    eraseList(m_list, erasing);
}

// Polygon mesh.

OdDbObjectId OdDbPolygonMesh::appendVertex(OdDbPolygonMeshVertex* vertex) {
    return appendTo(this, m_list, vertex);
}

OdResult OdDbPolygonMesh::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    for (const OdDbObjectPtr& obj : m_list.open()) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::cast(obj);
        if (v)
            extents.addPoint(v->position());
    }
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbPolygonMesh::transformBy(const OdGeMatrix3d& xform) {
    transformList(m_list, xform);
    return eOk;
}

OdResult OdDbPolygonMesh::explode(OdRxObjectPtrArray& entitySet) const {
    OdGePoint3dArray pts;
    for (const OdDbObjectPtr& obj : m_list.open()) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::cast(obj);
        if (v)
            pts.push_back(v->position());
    }
    int m = mSize(), n = nSize();
    // The grid needs m * n points; any beyond that are ignored. The product is formed in size_t,
    // which is wide enough where int might overflow.
    if (m <= 0 || n <= 0 || std::size_t(m) * std::size_t(n) > pts.size())
        return eInvalidInput;
    // The points lie row by row, n to a row: with n 4, point (2, 1) is entry 2 * 4 + 1 = 9.
    auto at = [&](int i, int j) { return pts[std::size_t(i) * std::size_t(n) + std::size_t(j)]; };
    auto addLine = [&](const OdGePoint3d& a, const OdGePoint3d& b) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setPropertiesFrom(this);
        line->setStartPoint(a);
        line->setEndPoint(b);
        entitySet.push_back(line);
    };
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            // Every point starts at most one line in each direction, so no edge is drawn from both
            // its ends. At the border a line back to the start is added only if that direction is
            // closed. An open 3 by 4 mesh gives 3 * 3 + 2 * 4 = 17 lines, one closed both ways 24.
            if (j + 1 < n || isNClosed())
                addLine(at(i, j), at(i, (j + 1) % n));
            if (i + 1 < m || isMClosed())
                addLine(at(i, j), at((i + 1) % m, j));
        }
    }
    return eOk;
}

void OdDbPolygonMesh::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    writePolylineHead(filer, dxfSubclass());
    // 70 carries the mesh bit the reader uses to pick the class.
    filer->wrInt16(70, std::int16_t(fieldInt(kFlags) | 16));
    // Starts at kCurveType because the flags row before it has just gone out as 70; starting at 0
    // would write that group twice.
    dxfOutRows(filer, kCurveType, dxfSubclass());
}

OdResult OdDbPolygonMesh::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (subclass != L"AcDbEntity") {
        if (code == 66) {
            filer->rdInt32();
            return eOk;
        }
        if (code == 70) {
            // Removes the mesh bit that dxfOutFields adds, so 17 in a drawing is stored as 1 and
            // written as 17 again.
            setFieldInt(kFlags, filer->rdInt32() & ~16);
            return eOk;
        }
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

void OdDbPolygonMesh::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    m_list = static_cast<const OdDbPolygonMesh*>(source)->m_list;
}

OdRxObjectPtr OdDbPolygonMesh::clone() const {
    return cloneHoldingVertices(this, OdDbEntity::clone());
}

void OdDbPolygonMesh::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    m_list.translate(idMap);
}

void OdDbPolygonMesh::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbEntity::getHardReferences(owned, pointers);
    hardRefs(m_list, owned);
}

void OdDbPolygonMesh::subErase(bool erasing) {
    eraseList(m_list, erasing);
}

// Gives the held vertices of a cloned owner their ids. The owner must be in a database by then,
// because appendTo throws eNoDatabase for the first held vertex otherwise. With nothing held the
// call changes nothing.
void odDbAppendHeldVertices(OdDbEntity* owner) {
    // The chain ends at the first class that matches; an entity of another class fails all four
    // tests and is left as it is.
    appendHeld<OdDb2dPolyline>(owner) || appendHeld<OdDb3dPolyline>(owner) || appendHeld<OdDbPolyFaceMesh>(owner) ||
        appendHeld<OdDbPolygonMesh>(owner);
}
