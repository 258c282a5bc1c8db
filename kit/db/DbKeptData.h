#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbProxyObject.h"

// Entities and objects whose own data the kit keeps as read rather than models (3-D solids, regions,
// multileaders, tables, styles of those, ...): the DXF groups after the common part, and the DWG data
// the DWG layer stores in keptData(), go back out unchanged. Their common properties are modelled.
class OdDbKeptDataEntity : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbKeptDataEntity);

    OdDbKeptDataEntity() = default;
    OdDbProxyData& keptData() { return m_kept; }
    const OdDbProxyData& keptData() const { return m_kept; }
    // The first value of a kept DXF group, or null.
    const OdResBuf* keptGroup(int code) const;

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    // The kept DXF groups in the form of the DXF version `filer` writes (as kept, unless a class's
    // groups differ by version).
    virtual OdResBufPtr keptDxfGroupsFor(const OdDbDxfFiler* filer) const;
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbProxyData m_kept;
};

class OdDbKeptDataObject : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbKeptDataObject);

    OdDbKeptDataObject() = default;
    OdDbProxyData& keptData() { return m_kept; }
    const OdDbProxyData& keptData() const { return m_kept; }
    const OdResBuf* keptGroup(int code) const;

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbProxyData m_kept;
};

// DXF groups for kept DWG data of a class whose layout is known (installed by the DWG layer, which
// knows the layouts), as DXF of `dxfRelease` gives them (kDHL_Unknown: DXF of the data's own release);
// null when it cannot translate them.
using OdDbKeptDxfTranslator = OdResBufPtr (*)(const OdDbObject* obj, const OdDbProxyData& kept,
                                              OdDb::DwgVersion dxfRelease);
void odDbSetKeptDxfTranslator(OdDbKeptDxfTranslator translator);

// The DXF groups a kept object or proxy goes out with: those it was read with, else its DWG data
// translated for DXF of `dxfRelease` (kDHL_Unknown: of the data's own release); null when there are none.
OdResBufPtr odDbKeptDxfGroups(const OdDbObject* obj, const OdDbProxyData& kept,
                              OdDb::DwgVersion dxfRelease = OdDb::kDHL_Unknown);

// Whether a kept object or proxy read from DWG holds data that DXF can only carry in the proxy record
// (ACAD_PROXY_ENTITY / ACAD_PROXY_OBJECT): data that no DXF groups stand for.
bool odDbKeptGoesAsDxfProxy(const OdDbObject* obj);

// The own part of that proxy record: class ids, the DWG data and its references, the data format.
void odDbWriteDxfProxyRecord(OdDbDxfFiler* filer, const OdDbProxyData& kept, bool entity);

// Whether DXF of `version` gives the sizes of a proxy record's graphics, data and texts as 64-bit groups
// (160, 161, 162: 2013 on) rather than as 32-bit ones (92, 93, 96); the common graphics of an entity too.
bool odDbDxfSizesAre64Bit(OdDb::DwgVersion version);
// A proxy record's groups as read (from its subclass marker on) with its sizes in the form of DXF of
// `version`; null when they are in that form already, or are no proxy record.
OdResBufPtr odDbProxyRecordGroupsFor(const OdResBuf* groups, OdDb::DwgVersion version);
// The other way: the DWG data, strings, references, graphics and release such a record carries, taken
// from the DXF groups a proxy kept of it into `data` (its DXF groups dropped), with the class number
// the record names. False, and `data` untouched, when the groups are not a record of DWG data.
// `fileVersion` is the release of the DXF file the record came from: R13 and R14 records (zombies)
// name no release or format of their own, their data is DWG data of the file's release.
bool odDbTakeDxfProxyRecord(OdDbProxyData& data, int& classNumber,
                            OdDb::DwgVersion fileVersion = OdDb::kDHL_Unknown);
// The class number such a record names (its last group 91, -1 for none), without taking anything:
// false when the groups do not start as a proxy record does. Where odDbTakeDxfProxyRecord takes the
// record, the number is the one it gives.
bool odDbDxfProxyRecordNumber(const OdDbProxyData& data, int& classNumber);

// Whether `obj` keeps its shape as modeler data that either form of a DXF record carries: solids,
// regions and bodies, and surfaces read from DXF. A surface read from DWG keeps, after its modeler data,
// fields whose layout we do not know, so it stays whole in a proxy record.
bool odDbKeepsModelerData(const OdDbObject* obj);

// Gives the entity under `handle` (one that keeps modeler data, as above) the modeler data a 2013+ file
// keeps for it in its data store; false, and nothing changed, when the handle names no such entity.
bool odDbAttachModelerData(OdDbDatabase* db, const OdDbHandle& handle, const OdBinaryData& data);

// Whether `obj` is the VX table's control or one of its records, kept from a DWG file of R13 to 2000:
// a table those releases derive from the paper-space viewports. DXF and the releases from 2004 on have
// no such table, so neither goes into them.
bool odDbKeptIsVxTable(const OdDbObject* obj);

// The data an object keeps as read (a proxy's, or a kept object's), or null for a modelled object.
OdDbProxyData* odDbKeptDataOf(OdDbObject* obj);
const OdDbProxyData* odDbKeptDataOf(const OdDbObject* obj);

#define ODDB_DECLARE_KEPT(ClassName, Base) \
    class ClassName : public Base {        \
        ODRX_DECLARE_MEMBERS(ClassName);   \
        ClassName() = default;             \
    };                                     \
    using ClassName##Ptr = OdSmartPtr<ClassName>;
