#pragma once
// Solids, regions and bodies carry their shape as modeler data: the SAT text form in the entity record
// (releases before 2013), or the binary SAB form (in a 2013+ drawing's data store). These give the text
// form of each, for the files that carry only that form and for drawing the edges.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/db/Db.h"
#include "kit/db/ResBuf.h"

// The SAT text of the modeler groups of an entity (the lines of groups 1, continued by groups 3), with
// the character shift the files store it in undone; empty when there are none.
std::string odDbSatTextOfGroups(const OdResBuf* groups);

// The SAT text of an entity's modeler data as a DWG file stores it (bit-coded, in blocks, shifted as in
// DXF, or as SAB bytes); empty when the data holds none.
std::string odDbSatTextOfDwgData(const unsigned char* bits, std::size_t bytes, std::uint64_t bitCount);

// The SAB bytes ("ACIS BinaryFile" or "ASM BinaryFile4"/"8" and tagged values) as the SAT text of the same
// records; empty when the bytes are not SAB. A damaged or cut stream gives the records before the damage.
std::string odDbSatTextOfSab(const unsigned char* data, std::size_t size);

struct OdDbProxyData;
class OdDbEntity;

// The revision of a solid's modeler data (2013 on), a GUID: DXF gives it as text in group 2.
struct OdDbModelerRevision {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    unsigned char data4[8] = {};
    bool operator==(const OdDbModelerRevision&) const = default;
};
// "{7cf5f000-46fc-4a48-beef-14b47a01fb47}", as the files write it.
std::string odDbModelerRevisionText(const OdDbModelerRevision& revision);
bool odDbParseModelerRevision(const std::string& text, OdDbModelerRevision& revision);

// The parts of a solid's, region's or body's DWG record (of the release it was read from) beside its
// modeler data: the wireframe drawn from them (a range of bits of the data), and what follows it (2007
// on an empty list of materials; 2013 on the revision and its flag, DXF groups 290 and 2, and the two
// bits that end the record).
struct OdDbModelerRecord {
    bool ok = false;
    unsigned form = 0;  // 1 SAT text, 2 SAB, 0 none in the record
    std::uint64_t wireframeBegin = 0, wireframeEnd = 0;
    bool wireframeHasWires = false;  // lines, whose colours DWG gives as shorts before 2004 and longs after
    bool revisionFlag = false;
    OdDbModelerRevision revision;
    std::uint64_t trailer = 0;
    unsigned trailerBits = 0;
};
// False when the kept data are no such record of a DWG file, or do not decode exactly to their end.
bool odDbDecodeModelerRecord(const OdDbProxyData& kept, OdDbModelerRecord& out);
// The revision of a solid's modeler data and its flag: those of its DWG record, or of the DXF groups it
// was read with; a null revision and a clear flag where neither gives them.
void odDbModelerRevisionOf(const OdDbProxyData& kept, bool& flag, OdDbModelerRevision& revision);

// The SAT text of a solid, region or body from whatever form it keeps: the groups of a DXF record, the
// data of a DWG record, or the SAB kept apart; empty when it holds none.
std::string odDbSatTextOfKept(const OdDbProxyData& kept);

// The SAB of a solid, region or body: the data kept apart, or the binary form its DWG record holds (up to
// its end record); empty when it keeps SAT text or nothing.
OdBinaryData odDbSabOfKept(const OdDbProxyData& kept);

// The own groups of a solid's, region's or body's DXF record for a release that keeps modeler data in
// the record (`sabApart` false: SAT text in groups 1 and 3) or apart, as SAB (`sabApart` true: the record
// keeps only a marker of it); then its other groups (the subclass of 3-D solids and its history) as it
// keeps them. Null when `ent` is no such entity, or holds no modeler data in a form the release carries.
// `sab` (when given) receives the SAB that goes apart, empty when none does. `release` (when given): the
// SAT text goes in the layout of that release's files where it is of a newer one.
OdResBufPtr odDbModelerGroups(const OdDbEntity* ent, const OdDbProxyData& kept, bool sabApart,
                              OdBinaryData* sab = nullptr, OdDb::DwgVersion release = OdDb::kDHL_Unknown);
