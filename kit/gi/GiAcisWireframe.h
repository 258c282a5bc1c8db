#pragma once
// Solids, regions and bodies carry their shape as modeler data, in the SAT text form or (newer releases)
// the binary SAB form. A viewer without the modeler can still show their edges: lines, circular and
// elliptic arcs and B-splines between the edges' vertices, placed by the body's transform.
#include <cstddef>
#include <cstdint>
#include <string>

class OdGiDbVectorizer;
class OdResBuf;

// The SAT text of the modeler groups of an entity (the lines of groups 1, continued by groups 3), with
// the character shift the files store it in undone; empty when there are none.
std::string odGiSatTextOfGroups(const OdResBuf* groups);

// The SAT text of an entity's modeler data as a DWG file stores it (bit-coded, in blocks, shifted as in
// DXF, or as SAB bytes); empty when the data holds none.
std::string odGiSatTextOfDwgData(const unsigned char* bits, std::size_t bytes, std::uint64_t bitCount);

// The SAB bytes ("ACIS BinaryFile" or "ASM BinaryFile4"/"8" and tagged values) as the SAT text of the same
// records, so that one reader draws both forms; empty when the bytes are not SAB. A damaged or cut
// stream gives the records before the damage.
std::string odGiSatTextOfSab(const unsigned char* data, std::size_t size);

// Draws the edges of the SAT text; false when the text is not SAT or holds no edge we can draw. Damaged
// records are skipped, never read past.
bool odGiDrawAcisWireframe(OdGiDbVectorizer* v, const std::string& sat);
