#include "kit/io/dwgw/DwgOutFiler.h"

#include "kit/db/CmColor.h"
#include "kit/db/DbCodePages.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/DwgCodePage.h"

namespace kit::dwg {

DwgColor dwgFromCmColor(const OdCmColor& color) {
    DwgColor c;
    c.index = color.colorIndex();
    c.rgb = color.color();
    return c;
}

bool dwgVersionOfDb(OdDb::DwgVersion v, DwgVersion& out) {
    switch (v) {
        case OdDb::vAC12:
            out = DwgVersion::R13;
            return true;
        case OdDb::vAC14:
            out = DwgVersion::R14;
            return true;
        case OdDb::vAC15:
            out = DwgVersion::R2000;
            return true;
        case OdDb::vAC18:
            out = DwgVersion::R2004;
            return true;
        case OdDb::vAC21:
            out = DwgVersion::R2007;
            return true;
        case OdDb::vAC24:
            out = DwgVersion::R2010;
            return true;
        case OdDb::vAC27:
            out = DwgVersion::R2013;
            return true;
        case OdDb::vAC32:
            out = DwgVersion::R2018;
            return true;
        default:
            return false;
    }
}

int dwgCodePageOfDb(OdDbDatabase* db) {
    const std::string name = db->getDWGCODEPAGE().toUtf8();
    return kit::dwgNumberOfDxfCodePage(name);
}

void DwgOutFiler::wrT(const OdString& v) {
    m_data.writeT(std::wstring(v.c_str()));
}

void DwgOutFiler::wrTV(const OdString& v) {
    m_data.writeTV(std::wstring(v.c_str()));
}

void DwgOutFiler::wrH(int code, const OdDbObjectId& id) {
    uint64_t handle = id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
    m_handles.writeH(static_cast<uint8_t>(code), handle);
}

void DwgOutFiler::wrCMC(const OdCmColor& color) {
    m_data.writeCMC(dwgFromCmColor(color));
}

void DwgOutFiler::wrENC(const OdCmColor& color, std::uint32_t transparency) {
    DwgColor c = dwgFromCmColor(color);
    if (transparency != 0) {
        c.transparency = transparency;
        c.hasTransparency = true;
    }
    m_data.writeENC(c);
}

void DwgOutFiler::wrBytes(const OdBinaryData& bytes) {
    if (!bytes.empty())
        m_data.writeBytes(bytes.data(), bytes.size());
}

OdBinaryData DwgOutFiler::encodeAnsi(const OdString& text) const {
    std::string s = dwgEncodeText(std::wstring(text.c_str()), m_data.codePage());
    OdBinaryData out;
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

}  // namespace kit::dwg
