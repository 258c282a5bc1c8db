#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/io/dwg/DwgVersion.h"

class OdDbDatabase;
class OdDbObject;

namespace kit::dwg {

// The neighbours of an entity in its block's chain (0 at the ends).
struct DwgEntityLinks {
    uint64_t prev = 0;
    uint64_t next = 0;
};

// Handles for the begin and end markers (BLOCK, ENDBLK) of a block record that has none, as blocks
// made in the program rather than read from a file may; 0 where the record has its own.
struct DwgBlockMarkers {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Writes one object record of a 2000-or-later file: the size (and from 2010 on the handle stream's
// size), the record body (type, data size before 2010, handle, extended data, the common object or
// entity data, the class's own rows through its field table, from 2007 on the string stream, then the
// handle stream) and the CRC. Proxies and objects kept as read go back with their data verbatim when
// they were read from the same release, and into a proxy record that carries them otherwise.
class DwgObjectWriter {
public:
    explicit DwgObjectWriter(DwgVersion version = DwgVersion::R2000, int codePage = 30)
        : m_version(version), m_codePage(codePage) {}

    // Appends the record of `obj` under object type `type` to `out`; false (with `error`) when the
    // object cannot be written in this release. An entity with `links` names its neighbours; one
    // without says it has none (it then must follow its predecessor in handle order). With
    // `proxyClassId` the object's kept data go into a proxy record (type 498 or 499) that names that
    // class (see dwgKeptGoesAsProxy()).
    bool write(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out, std::string& error,
               const DwgEntityLinks* links = nullptr, uint32_t proxyClassId = 0) const;

    // Appends the record of an object of a class the kit models from DXF alone: a proxy record naming
    // `proxyClassId` under the object's handle and owner, its data the object's DXF groups.
    bool writeThroughDxfForm(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out,
                             std::string& error, const DwgEntityLinks* links, uint32_t proxyClassId) const;

    // Finds once the records of `db` that every entity's record names (model and paper space, the
    // standing linetypes): entities of that drawing are then written without looking them up by name.
    void setDatabase(OdDbDatabase* db);

    // The markers to name for block records without their own, by the block record's handle.
    void setBlockMarkers(const std::map<uint64_t, DwgBlockMarkers>* markers) { m_markers = markers; }
    // Appends the record of a begin (BLOCK) or end (ENDBLK) marker for `block` under `handle`, for a
    // block record the database holds none for: every block record of a file has both.
    bool writeBlockMarker(const OdDbObject* block, uint64_t handle, bool begin, std::vector<uint8_t>& out,
                          std::string& error) const;

    // Appends the record of a VX control with no records under `handle`, for a drawing that holds no VX
    // table (one read from DXF or from a release of 2004 on): files of R13 to 2000 name one in their
    // header.
    bool writeEmptyVxControl(OdDbDatabase* db, uint64_t handle, std::vector<uint8_t>& out,
                             std::string& error) const;

private:
    bool writeAs(const OdDbObject* obj, uint64_t own, const OdDbObjectId& owner, OdDbDatabase* db,
                 uint16_t type, std::vector<uint8_t>& out, std::string& error, const DwgEntityLinks* links,
                 uint32_t proxyClassId = 0) const;

    struct Standing {
        OdDbDatabase* db = nullptr;
        OdDbObjectId modelSpace, paperSpace, byLayer, byBlock, continuous;
    };
    static Standing standingOf(OdDbDatabase* db);

    DwgVersion m_version;
    int m_codePage;
    const std::map<uint64_t, DwgBlockMarkers>* m_markers = nullptr;
    Standing m_standing;
};

// The file's lineweight index (0-31) of a DXF lineweight value (-1 BYLAYER, -2 BYBLOCK, -3 default).
uint8_t dwgLineweightIndex(int lineweight);

}  // namespace kit::dwg
