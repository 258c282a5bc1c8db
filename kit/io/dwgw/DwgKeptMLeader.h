#pragma once
// A multileader's own data in the one form its DWG record (of any release) and its DXF groups both
// decode to, so that a multileader kept in either goes into any release as a multileader. The fields
// are those of the newest layout in its stream order: the class version, the context data (its leader
// roots with their lines, then the content and the base plane), then the entity's own properties; a
// list's count stands before its items, and fields a release does not store take the values the CAD
// program's newer files give them.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbDatabase;

namespace kit::dwg {

class DwgBitWriter;

// The fields from the record's data of `version` (R14 to 2007 store the older layout, 2010 on the
// newer one); texts before 2007 are in `codePage`. False when the data are not that layout to the bit.
bool dwgMLeaderFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, int codePage,
                             std::vector<DwgKeptValue>& out);

// The fields from the DXF groups (subclass marker on); false when they are not a multileader's.
bool dwgMLeaderFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out);

// Writes the record's data and references for `version`; false when the fields are not that form.
bool dwgWriteMLeaderFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data,
                           DwgBitWriter& handles);

// The fields as a record of `version` keeps them: what it does not store has its default; false when
// the fields are not that form.
bool dwgMLeaderFieldsAsStoredIn(const std::vector<DwgKeptValue>& fields, DwgVersion version,
                                std::vector<DwgKeptValue>& out);

// The DXF groups (subclass marker on) of the fields as the CAD program writes them for data of
// `version`: the groups of newer releases are left out for older ones; references name objects of `db`.
OdResBufPtr dwgMLeaderFieldsAsDxf(const std::vector<DwgKeptValue>& fields, DwgVersion version, OdDbDatabase* db);

}  // namespace kit::dwg
