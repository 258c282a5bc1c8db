#include "kit/io/dwgw/DwgModelerData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbRegion.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {

namespace {

bool isModelerEntity(const OdDbObject* obj) {
    return !OdDb3dSolid::cast(obj).isNull() || !OdDbRegion::cast(obj).isNull() || !OdDbBody::cast(obj).isNull();
}

// The kept own data of such an entity with its modeler data put in: false (nothing changed) when they
// need none, holding them already or having none kept apart.
bool withModelerData(const OdDbProxyData& kept, std::vector<std::uint8_t>& bytes, std::uint64_t& bits) {
    if (kept.modelerData.empty() || kept.dwgVersion < OdDb::vAC27 || kept.dwgDataBits < 2 ||
        kept.dwgData.size() * 8 < kept.dwgDataBits)
        return false;
    DwgBitReader in(kept.dwgData.data(), kept.dwgData.size());
    in.setEnd(static_cast<std::size_t>(kept.dwgDataBits));
    if (!in.readB())
        return false;  // not empty: the record holds its modeler data itself
    const bool second = in.readB();
    // Not empty, the flag that follows as it was, format 2 (SAB), the SAB (which ends with its own end
    // record); then the rest of the record (its wireframe, materials, revision) as it was.
    DwgBitWriter out;
    out.writeB(false);
    out.writeB(second);
    out.writeBS(2);
    out.writeBytes(kept.modelerData.data(), kept.modelerData.size());
    for (std::uint64_t i = 2; i < kept.dwgDataBits; ++i)
        out.writeB(in.readB());
    if (!in.ok())
        return false;
    bits = out.position();
    bytes = out.take();
    return true;
}

// The record of a solid, region or body whose modeler data are SAT text, as R14 and 2000 files have
// it: not empty, the flag their files set, format 1, the text in blocks (every character above the
// space as 159 minus itself) up to one of size 0, and no wireframe, which DXF does not carry. The text
// ends its last line as it does the others, which DXF, a line to a group, leaves unsaid.
void appendSatRecord(DwgBitWriter& data, std::string sat) {
    constexpr std::size_t kBlock = 4096;
    if (!sat.empty() && sat.back() != '\n')
        sat.push_back('\n');
    data.writeB(false);
    data.writeB(true);
    data.writeBS(1);
    for (std::size_t at = 0; at < sat.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, sat.size() - at);
        data.writeBL(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned c = static_cast<unsigned char>(sat[at + i]);
            data.writeRC(static_cast<std::uint8_t>(c > 32 && c < 159 ? 159 - c : c));
        }
    }
    data.writeBL(0);
    data.writeB(false);
}

}  // namespace

void dwgAppendKeptData(DwgBitWriter& data, const OdDbProxyData& kept) {
    // Data kept as DXF groups come here only as a solid's, for a release that carries SAT text.
    if (kept.dwgVersion == OdDb::kDHL_Unknown) {
        appendSatRecord(data, odDbSatTextOfKept(kept));
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::uint64_t bits = 0;
    if (withModelerData(kept, bytes, bits))
        data.appendBits(bytes, static_cast<std::size_t>(bits));
    else
        data.appendBits(std::vector<std::uint8_t>(kept.dwgData.begin(), kept.dwgData.end()),
                        static_cast<std::size_t>(kept.dwgDataBits));
}

bool dwgKeptModelerDataFits(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    if (!isModelerEntity(obj))
        return false;
    // Read from DXF: R14 and 2000 records hold SAT text, which any form of the data gives.
    if (kept.dwgVersion == OdDb::kDHL_Unknown)
        return version <= DwgVersion::R2000 && !odDbSatTextOfKept(kept).empty();
    return kept.dxfGroups.isNull() && kept.dwgVersion >= OdDb::vAC27 && version >= DwgVersion::R2013;
}

}  // namespace kit::dwg
