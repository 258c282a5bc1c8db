/*
 * Shared conversions for the filers, built on their virtual reads and writes: DXF angles, points
 * and references, and a one-byte-per-character default for DWG text.
 */
#include "kit/db/DbFiler.h"

#include "kit/db/DbDatabase.h"

void OdDbDxfFiler::wrAngle(int code, double radians) {
    wrDouble(code, radians * 180.0 / 3.14159265358979323846);
}

// Starts with the x item current. For xCode 10 it expects 20, then 30; a 10 followed directly by
// 30 returns with only x read.
OdGePoint3d OdDbDxfFiler::rdPoint3d(int xCode) {
    OdGePoint3d p;
    p.x = rdDouble();
    int code = nextItem();
    if (code != xCode + 10) {
        // The item belongs to the caller, whose next nextItem must see it; looking one item ahead
        // keeps within the single level of push-back.
        pushBackItem();
        return p;
    }
    p.y = rdDouble();
    code = nextItem();
    if (code != xCode + 20) {
        pushBackItem();
        return p;
    }
    p.z = rdDouble();
    return p;
}

OdDbObjectId OdDbDxfFiler::rdSymbolId(OdDbField::Table table, OdString& name) {
    name = rdString();
    OdDbDatabase* db = database();
    return db && !name.isEmpty() ? db->symbolIdByName(table, name) : OdDbObjectId();
}

OdDbObjectId OdDbDxfFiler::rdObjectId() {
    OdDbHandle h = rdHandle();
    OdDbDatabase* db = database();
    if (h.isNull() || !db)
        return OdDbObjectId();
    return db->getOdDbObjectId(h, true);
}

OdString OdDbDwgFiler::decodeAnsi(const OdBinaryData& bytes) const {
    std::wstring out;
    for (auto b : bytes)
        out += wchar_t(b);
    return OdString(out);
}

OdBinaryData OdDbDwgFiler::encodeAnsi(const OdString& text) const {
    OdBinaryData out;
    // Characters from 256 up have no single-byte form here and become '?', so they do not survive
    // a round trip through decodeAnsi.
    for (wchar_t c : text.str())
        out.push_back(std::uint8_t(c < 256 ? c : '?'));
    return out;
}
