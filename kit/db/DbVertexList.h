#pragma once

#include <vector>

#include "kit/db/DbObject.h"
#include "kit/db/DbObjectId.h"

class OdDbDwgFiler;
class OdDbIdMapping;

// The owned vertex list of an old-style polyline (its VERTEX entities and the SEQEND after them), with
// the DWG handle layout they share: first and last vertex before 2004, all of them after, then SEQEND.
struct OdDbVertexList {
    OdDbObjectIdArray vertices;
    OdDbObjectId seqend;
    std::int32_t dwgCount = 0;
    // Copies of the vertices held by a polyline made by clone(), which is in no drawing and so cannot own
    // vertex objects there; they become its vertices when it is appended to a block. Sharing the source's
    // vertices instead would let the transform of a preview or a copy move the original.
    std::vector<OdDbObjectPtr> held;

    // The drawing's vertices (those that open), then the held copies.
    std::vector<OdDbObjectPtr> open(OdDb::OpenMode mode = OdDb::kForRead) const;
    // Makes this list hold copies of source's vertices (its own ids and SEQEND cleared).
    void holdCopiesOf(const OdDbVertexList& source);

    void dwgInCount(OdDbDwgFiler* f);
    void dwgOutCount(OdDbDwgFiler* f) const;
    void dwgInHandles(OdDbDwgFiler* f, int vertexCode);
    void dwgOutHandles(OdDbDwgFiler* f, int vertexCode) const;
    void translate(const OdDbIdMapping& idMap);
};

class OdDbObject;
// The vertex list of an old-style polyline or mesh (2-D, 3-D, polyface, polygon mesh), or null.
OdDbVertexList* odDbVertexListOf(OdDbObject* obj);
class OdDbEntity;
// Appends the held vertices of an old-style polyline or mesh that was just appended to a block.
void odDbAppendHeldVertices(OdDbEntity* owner);
