#pragma once

#include "kit/db/DbObjectId.h"

class OdDbDwgFiler;
class OdDbIdMapping;

// The owned vertex list of an old-style polyline (its VERTEX entities and the SEQEND after them), with
// the DWG handle layout they share: first and last vertex before 2004, all of them after, then SEQEND.
struct OdDbVertexList {
    OdDbObjectIdArray vertices;
    OdDbObjectId seqend;
    std::int32_t dwgCount = 0;

    void dwgInCount(OdDbDwgFiler* f);
    void dwgOutCount(OdDbDwgFiler* f) const;
    void dwgInHandles(OdDbDwgFiler* f, int vertexCode);
    void dwgOutHandles(OdDbDwgFiler* f, int vertexCode) const;
    void translate(const OdDbIdMapping& idMap);
};

class OdDbObject;
// The vertex list of an old-style polyline or mesh (2-D, 3-D, polyface, polygon mesh), or null.
OdDbVertexList* odDbVertexListOf(OdDbObject* obj);
