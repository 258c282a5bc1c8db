#include "kit/io/dwg/db/DwgInFiler.h"

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"

namespace kit::dwg {

OdDb::DwgVersion dwgDbVersion(DwgVersion v) {
    switch (v) {
        case DwgVersion::R13:
            return OdDb::vAC12;
        case DwgVersion::R14:
            return OdDb::vAC14;
        case DwgVersion::R2000:
            return OdDb::vAC15;
        case DwgVersion::R2004:
            return OdDb::vAC18;
        case DwgVersion::R2007:
            return OdDb::vAC21;
        case DwgVersion::R2010:
            return OdDb::vAC24;
        case DwgVersion::R2013:
            return OdDb::vAC27;
        case DwgVersion::R2018:
            return OdDb::vAC32;
    }
    return OdDb::kDHL_Unknown;
}

OdCmColor dwgToCmColor(const DwgColor& c) {
    OdCmColor color;
    const uint8_t method = static_cast<uint8_t>(c.rgb >> 24);
    if (method == OdCmEntityColor::kByColor) {
        color.setRGB(static_cast<uint8_t>(c.rgb >> 16), static_cast<uint8_t>(c.rgb >> 8),
                     static_cast<uint8_t>(c.rgb));
    } else if (method == OdCmEntityColor::kByLayer) {
        color.setColorMethod(OdCmEntityColor::kByLayer);
    } else if (method == OdCmEntityColor::kByBlock) {
        color.setColorMethod(OdCmEntityColor::kByBlock);
    } else if (method == OdCmEntityColor::kByACI) {
        color.setColorIndex(static_cast<int16_t>(c.rgb & 0xFF));
    } else if (method == OdCmEntityColor::kNone) {
        color.setColorMethod(OdCmEntityColor::kNone);
    } else {
        color.setColorIndex(c.index);
    }
    return color;
}

OdGePoint2d DwgInFiler::rd2RD() {
    DwgPoint2 p = d().read2RD();
    return OdGePoint2d(p.x, p.y);
}

OdGePoint2d DwgInFiler::rd2BD() {
    DwgPoint2 p = d().read2BD();
    return OdGePoint2d(p.x, p.y);
}

OdGePoint3d DwgInFiler::rd3BD() {
    DwgPoint3 p = d().read3BD();
    return OdGePoint3d(p.x, p.y, p.z);
}

OdGePoint3d DwgInFiler::rd3RD() {
    DwgPoint3 p = d().read3RD();
    return OdGePoint3d(p.x, p.y, p.z);
}

OdGeVector3d DwgInFiler::rdBE() {
    DwgPoint3 p = d().readBE();
    return OdGeVector3d(p.x, p.y, p.z);
}

OdDbObjectId DwgInFiler::idOf(uint64_t handle) const {
    if (handle == 0 || !m_db)
        return OdDbObjectId();
    return m_db->getOdDbObjectId(OdDbHandle(handle), true);
}

OdDbObjectId DwgInFiler::rdH() {
    return idOf(m_record.readHandle());
}

void DwgInFiler::rdCMC(OdCmColor& color) {
    color = dwgToCmColor(d().readCMC());
}

void DwgInFiler::rdENC(OdCmColor& color, std::uint32_t& transparency) {
    DwgColor c = d().readENC();
    color = dwgToCmColor(c);
    transparency = c.hasTransparency ? c.transparency : 0;
}

OdBinaryData DwgInFiler::rdBytes(std::uint32_t count) {
    OdBinaryData out;
    if (count > d().remainingBits() / 8) {
        d().setFailed();
        return out;
    }
    out.resize(count);
    d().readBytes(out.data(), count);
    return out;
}

}  // namespace kit::dwg
