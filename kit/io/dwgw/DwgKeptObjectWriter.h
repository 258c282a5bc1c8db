#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kit/db/DbKeptData.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgVersion.h"

class OdDbObject;
struct OdDbProxyData;

namespace kit::dwg {

class DwgBitWriter;

// One field of an object the kit keeps as read, decoded: a number, a text, a colour or a handle
// (a linetype reference, whatever form the source gave it in).
using DwgKeptValue = std::variant<int64_t, double, std::wstring, DwgColor, uint64_t>;

// Whether the own data of objects of this class (the kit's class name) can be decoded from any
// release's DWG data or from DXF and written into any release: MLINESTYLE, DICTIONARYVAR, SCALE,
// WIPEOUTVARIABLES, MLINE, MULTILEADER, CELLSTYLEMAP and FIELDLIST, whose layouts are known;
// TABLEGEOMETRY and ACAD_TABLE kept from DXF or a file up to 2007; MLEADERSTYLE, RASTERVARIABLES, and
// TABLESTYLE and VISUALSTYLE kept from DXF or a release up to 2007 (into later releases they go as
// proxies); SORTENTSTABLE; PDF, DWF and DGN underlays and their definitions, meshes and helixes.
bool dwgKeptClassIsConvertible(const OdDbObject* obj);

// The fields of such an object from the form it was kept in (DWG data of its release, or its DXF
// groups); false when the class is not convertible or the kept data does not decode.
bool dwgDecodeKeptFields(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);

// The DXF groups of such an object (its subclass marker on) from its kept DWG data, as DXF of
// `dxfRelease` gives them (kDHL_Unknown: of the data's own release); null when they do not decode.
// Installed as the database's translator, so DXF files carry these objects' data.
OdResBufPtr dwgKeptFieldsAsDxf(const OdDbObject* obj, const OdDbProxyData& kept,
                               OdDb::DwgVersion dxfRelease = OdDb::kDHL_Unknown);

// Writes the own data of such an object for `version`: into `data` (its texts go to the string
// stream attached to it from 2007 on) and its references into `handles`.
bool dwgWriteKeptFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields, DwgVersion version,
                        DwgBitWriter& data, DwgBitWriter& handles, std::string& error);

// Whether the kept DWG data are the same in every release we write: data of 2000 or later of a class
// whose layout no release changed (multilines: numbers and one reference, no texts), which go into
// any of them bit for bit.
bool dwgKeptDataFitsEveryRelease(const OdDbObject* obj, const OdDbProxyData& kept);

// Whether `obj` is of the VX table kept from R13 to 2000 (odDbKeptIsVxTable()) and `version` is one of
// those releases: the control's and the records' data have the one layout in all three (verified on
// the R13, R14 and 2000 samples), so they go in bit for bit.
bool dwgKeptVxGoesInto(const OdDbObject* obj, DwgVersion version);

// Whether `obj` keeps data that a file of `version` can only carry as a proxy: DWG data of another
// release, or DXF groups, of a class whose layout the kit does not know (placeholders, which have no
// data of their own, never are).
bool dwgKeptGoesAsProxy(const OdDbObject* obj, DwgVersion version);

// Readers of an object's kept DWG data of `version`: its data, whose texts from 2007 on come from the
// string stream read by `strings`, and before 2007 are in `codePage`. Neither copied nor moved, as
// the one refers to the other.
struct DwgKeptStreams {
    DwgKeptStreams(const OdDbProxyData& kept, DwgVersion version, int codePage);
    DwgKeptStreams(const DwgKeptStreams&) = delete;
    DwgKeptStreams& operator=(const DwgKeptStreams&) = delete;
    // Whether the reading accounted for all of the data (up to the byte padding files before 2007
    // may leave) and of the texts.
    bool exact() const;

    DwgBitReader data, strings;
};

// The release of kept DWG data (R13 and R14 data as those releases); false for data from DXF.
bool dwgKeptReleaseOf(const OdDbProxyData& kept, DwgVersion& version);

// The name of the symbol table record under `handle` in `db`, or `fallback`.
OdString dwgKeptRecordName(OdDbDatabase* db, uint64_t handle, const OdString& fallback);

// A colour in the form of `version`: an index alone before 2004, with its method word from 2004 on.
DwgColor dwgKeptColorFor(const DwgColor& c, DwgVersion version);

// Writes a proxy's own part (the form is described beside the reader, DwgProxyData.h) for the kept
// data of `obj` under `classId`: the header fields and data into `data`, 2007-or-later strings of
// the data into `strings` (files from 2007 on), the references into `handles`.
bool dwgWriteProxyData(const OdDbObject* obj, std::uint32_t classId, DwgVersion version, DwgBitWriter& data,
                       DwgBitWriter& strings, DwgBitWriter& handles, std::string& error);

}  // namespace kit::dwg
