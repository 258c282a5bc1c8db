#include "kit/io/dwgw/DwgModelerData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbModelerSab.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbRegion.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {

namespace {

constexpr uint8_t kHardOwner = 3;

bool isModelerEntity(const OdDbObject* obj) {
    return !OdDb3dSolid::cast(obj).isNull() || !OdDbRegion::cast(obj).isNull() || !OdDbBody::cast(obj).isNull();
}

bool isWholeSab(const OdBinaryData& sab) {
    static constexpr std::string_view kEnd = "\x0D\x04" "data";
    return sab.size() > kEnd.size() &&
           std::equal(kEnd.begin(), kEnd.end(), sab.end() - std::ptrdiff_t(kEnd.size()),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// SAT text in blocks (every character above the space as 159 minus itself) up to one of size 0. The text
// ends its last line as it does the others, which DXF, a line to a group, leaves unsaid.
void appendSatBlocks(DwgBitWriter& data, std::string sat) {
    constexpr std::size_t kBlock = 4096;
    if (!sat.empty() && sat.back() != '\n')
        sat.push_back('\n');
    for (std::size_t at = 0; at < sat.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, sat.size() - at);
        data.writeBL(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned c = static_cast<unsigned char>(sat[at + i]);
            data.writeRC(static_cast<std::uint8_t>(c > 32 && c < 159 ? 159 - c : c));
        }
    }
    data.writeBL(0);
}

// The modeler data: not empty, the flag the CAD program's files set beside SAT text and clear beside
// SAB, the form, the data; or empty.
void appendModelerData(DwgBitWriter& data, const OdDbProxyData& kept, DwgVersion version) {
    // From 2013 on the CAD program's files hold only SAB; SAT text kept from an older file is made into it.
    const OdBinaryData sab = version >= DwgVersion::R2013   ? odDbSabForKept(kept)
                             : version >= DwgVersion::R2004 ? odDbSabOfKept(kept)
                                                            : OdBinaryData();
    if (isWholeSab(sab)) {
        data.writeB(false);
        data.writeB(false);
        data.writeBS(2);
        data.writeBytes(sab.data(), sab.size());
        return;
    }
    const std::string sat = odDbSatTextForRelease(odDbSatTextOfKept(kept), dwgDbVersion(version));
    if (sat.empty()) {
        data.writeB(true);
        return;
    }
    data.writeB(false);
    data.writeB(true);
    data.writeBS(1);
    appendSatBlocks(data, sat);
}

// The wireframe as the CAD program's files hold one without lines: present, no point, the drawing's
// isoline count, isolines present with no wires and no silhouettes, and the flag that closes it.
void appendEmptyWireframe(DwgBitWriter& data, const OdDbObject* obj) {
    std::int64_t isolines = 4;
    if (OdDbDatabase* db = obj->database())
        if (const OdDbFieldValue v = db->getSysVar(L"ISOLINES"); std::holds_alternative<std::int64_t>(v))
            isolines = std::clamp<std::int64_t>(std::get<std::int64_t>(v), 0, 2047);
    data.writeB(true);
    data.writeB(false);
    data.writeBL(static_cast<std::uint32_t>(isolines));
    data.writeB(true);
    data.writeBL(0);
    data.writeBL(0);
    data.writeB(true);
}

void copyBits(DwgBitWriter& data, const OdDbProxyData& kept, std::uint64_t from, std::uint64_t to) {
    DwgBitReader in(kept.dwgData.data(), kept.dwgData.size());
    in.setEnd(static_cast<std::size_t>(kept.dwgDataBits));
    in.setPosition(static_cast<std::size_t>(from));
    for (std::uint64_t i = from; i < to && in.ok(); ++i)
        data.writeB(in.readB());
}

// The history of a 3-D solid (2007 on): the one reference of its DWG record, or group 350 of its DXF
// subclass.
std::uint64_t historyOf(const OdDbProxyData& kept) {
    if (kept.dxfGroups.isNull())
        return kept.dwgVersion >= OdDb::vAC21 && !kept.dwgHandles.empty()
                   ? static_cast<std::uint64_t>(kept.dwgHandles.front().getHandle())
                   : 0;
    bool inSolid = false;
    for (const OdResBuf* p = kept.dxfGroups.get(); p; p = p->next().get()) {
        if (p->restype() == 100)
            inSolid = p->getString() == OdString(L"AcDb3dSolid");
        else if (inSolid && p->restype() == 350)
            return static_cast<std::uint64_t>(p->getObjectId().getHandle());
    }
    return 0;
}

}  // namespace

bool dwgMakesModelerRecord(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    if (!isModelerEntity(obj) || version < DwgVersion::R14)
        return false;
    return kept.dwgVersion == OdDb::kDHL_Unknown || kept.modelerDataApart ||
           kept.dwgVersion != dwgDbVersion(version);
}

void dwgWriteModelerRecord(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version, DwgBitWriter& data,
                           DwgBitWriter& handles) {
    OdDbModelerRecord record;
    const bool decoded = odDbDecodeModelerRecord(kept, record);
    appendModelerData(data, kept, version);
    // The wire colours are shorts before 2004 and longs after: a wireframe with wires crosses no such line.
    const bool longColours = version >= DwgVersion::R2004;
    if (decoded && (!record.wireframeHasWires || (kept.dwgVersion >= OdDb::vAC18) == longColours))
        copyBits(data, kept, record.wireframeBegin, record.wireframeEnd);
    else
        appendEmptyWireframe(data, obj);
    if (version >= DwgVersion::R2007)
        data.writeBL(0);  // no materials by face
    if (version >= DwgVersion::R2013) {
        bool flag = false;
        OdDbModelerRevision revision;
        odDbModelerRevisionOf(kept, flag, revision);
        data.writeB(flag);
        data.writeBL(revision.data1);
        data.writeBS(revision.data2);
        data.writeBS(revision.data3);
        data.writeBytes(revision.data4, sizeof revision.data4);
        // Two bits, 1 and 0, end every such record of the CAD program's 2013 and 2018 files; no DXF group
        // stands for them.
        if (decoded && kept.dwgVersion >= OdDb::vAC27) {
            for (unsigned i = record.trailerBits; i-- > 0;)
                data.writeB(((record.trailer >> i) & 1) != 0);
        } else {
            data.writeB(true);
            data.writeB(false);
        }
    }
    if (version >= DwgVersion::R2007 && !OdDb3dSolid::cast(obj).isNull())
        handles.writeH(kHardOwner, historyOf(kept));
}

}  // namespace kit::dwg
