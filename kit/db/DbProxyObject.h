#pragma once

#include <cstdint>
#include <vector>

#include "kit/db/DbKeptGroups.h"
#include "kit/db/DbObject.h"

// What a reader keeps of an object of an unknown class: the DXF groups after the common ones, and/or
// the DWG record's data, strings and handle references, with the class record it was filed under.
struct OdDbProxyData {
    OdString originalDxfName;    // "ACAD_EVALUATION_GRAPH", ...
    OdString originalClassName;  // C++ class name of the class record ("AcDbEvalGraph")
    OdString applicationName;
    int proxyFlags = 0;
    bool wasEntity = false;
    // DXF: every group from the first subclass marker on (markers included), in file order.
    OdDbKeptGroups dxfGroups;
    // DWG: the version it was read from, the object's data stream after the common data (and its
    // size in bits), the string stream (R2007+), and the handle references in order with their codes.
    OdDb::DwgVersion dwgVersion = OdDb::kDHL_Unknown;
    OdBinaryData dwgData;
    std::uint64_t dwgDataBits = 0;
    OdBinaryData dwgStrings;
    std::uint64_t dwgStringBits = 0;
    OdDbObjectIdArray dwgHandles;
    std::vector<int> dwgHandleCodes;
    // The graphics the file carries for the entity (DWG entity data, DXF groups 310 of the entity part):
    // how the program that made it drew it, for readers without that program's code.
    OdBinaryData graphics;
    // The modeler data (SAB) files of 2013 and later keep apart from a solid, region or body, in the
    // drawing's data store under the entity's handle; empty otherwise.
    OdBinaryData modelerData;
    // The DWG record (2013 and later) says its modeler data are in the data store: the record then
    // holds none of them, not even the empty flag and form that lead them otherwise.
    bool modelerDataApart = false;
    // DWG class record fields.
    int classVersion = 0;
    int maintenanceVersion = 0;
    int dwgClassNumber = 0;
};

// A non-graphical object of a class the kit does not model, kept intact.
class OdDbProxyObject : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbProxyObject);

    OdDbProxyObject() = default;
    OdDbProxyData& proxyData() { return m_data; }
    const OdDbProxyData& proxyData() const { return m_data; }
    OdString originalClassName() const { return m_data.originalClassName; }
    OdString originalDxfName() const { return m_data.originalDxfName; }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbProxyData m_data;
};
using OdDbProxyObjectPtr = OdSmartPtr<OdDbProxyObject>;

// Reads the remaining groups of an unknown object into a chain (shared by both proxy classes):
// object references become ids of the filer's database.
// The filer's current item (code) as one group; references stay ids so they survive handle translation
// when the drawing is copied.
OdResBufPtr odDbReadDxfItem(OdDbDxfFiler* filer, int code);
// Appends the filer's current binary chunk (a group 310 of an entity's common part) to the entity's
// graphics.
void odDbAppendGraphicsChunk(OdDbProxyData& data, OdDbDxfFiler* filer);
// The graphics of an entity kept as read: those of its common part, or those of the proxy record it was
// read with.
OdBinaryData odDbEntityGraphics(const OdDbProxyData& data);
// Writes an entity's graphics as the groups of its common part (nothing when it has none).
void odDbWriteDxfGraphics(OdDbDxfFiler* filer, const OdDbProxyData& data);
OdResBufPtr odDbReadDxfGroups(OdDbDxfFiler* filer, OdResBufPtr head = OdResBufPtr());
void odDbWriteDxfGroups(OdDbDxfFiler* filer, const OdResBuf* groups);
