#include "kit/io/dwgw/DwgModelerData.h"

#include <cstdint>
#include <vector>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBody.h"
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

}  // namespace

void dwgAppendKeptData(DwgBitWriter& data, const OdDbProxyData& kept) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bits = 0;
    if (withModelerData(kept, bytes, bits))
        data.appendBits(bytes, static_cast<std::size_t>(bits));
    else
        data.appendBits(std::vector<std::uint8_t>(kept.dwgData.begin(), kept.dwgData.end()),
                        static_cast<std::size_t>(kept.dwgDataBits));
}

bool dwgKeptModelerDataFits(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    return isModelerEntity(obj) && kept.dxfGroups.isNull() && kept.dwgVersion >= OdDb::vAC27 &&
           version >= DwgVersion::R2013;
}

}  // namespace kit::dwg
