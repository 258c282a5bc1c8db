/*
 * Swaps the own groups of a modeler entity for others while the entity is being written, and
 * writes the SAB data that is kept outside the record. BeginEntity prepares the replacement, the
 * wr overrides then let groups through or drop them according to m_state, and EndEntity clears
 * what belongs to the entity. The records in m_store stay across entities, in the form
 * DxfWriteModelerSection takes.
 */
#include "kit/io/dxf/DxfModelerData.h"

#include <algorithm>
#include <cstdio>

#include "kit/db/DbModelerText.h"

namespace dxf {

// The state is cleared first, so after a false return the filer passes every group through
// unchanged.
bool CDxfModelerFiler::BeginEntity(const OdDbEntity* ent) {
    EndEntity();
    const OdDbProxyData* kept = ent ? odDbKeptDataOf(ent) : nullptr;
    if (!kept)
        return false;
    OdBinaryData sab;
    m_groups = odDbModelerGroups(ent, *kept, dwgVersion() >= OdDb::vAC27, &sab, dwgVersion());
    if (m_groups.isNull())
        return false;
    // sab stays empty when nothing is to be kept apart, and then no record is stored, so the
    // section gets no entry without data.
    if (!sab.empty())
        m_store.push_back(TDxfModelerRecord{ent->getDbHandle().value(), std::move(sab)});
    // This pointer is borrowed and used again in wrString, so the kept data has to stay alive
    // until EndEntity.
    m_kept = kept;
    m_state = EState::kBefore;
    return true;
}

void CDxfModelerFiler::EndEntity() {
    m_state = EState::kNone;
    m_kept = nullptr;
    m_groups = OdResBufPtr();
}

// Groups are dropped only in kReplaced. The 1001 that opens the extended data changes the state
// before the test, so it goes out itself, as do the groups after it.
bool CDxfModelerFiler::Pass(int code) {
    if (m_state == EState::kReplaced && code == 1001)
        m_state = EState::kAfter;  // its extended data
    return m_state != EState::kReplaced;
}

void CDxfModelerFiler::wrString(int code, const OdString& v) {
    static const OdString kModeler(L"AcDbModelerGeometry"), kProxy(L"AcDbProxyEntity");
    // The marker that starts the replacement is not passed on; the new groups take its place.
    // Later markers no longer find the state kBefore.
    if (m_state == EState::kBefore && code == 100 && (v == kModeler || v == kProxy)) {
        // The calls below write through this same filer. In kWriting their groups pass, and a 100
        // marker among them does not start a second replacement.
        m_state = EState::kWriting;
        // The graphics a proxy record would have carried go in the entity's part.
        if (v == kProxy)
            odDbWriteDxfGraphics(this, *m_kept);
        odDbWriteDxfGroups(this, m_groups.get());
        m_state = EState::kReplaced;
        return;
    }
    if (Pass(code))
        CDxfOutFiler::wrString(code, v);
}

// Like the overrides below, this one has to ask Pass, or an old value would slip in behind the
// replacement groups.
void CDxfModelerFiler::wrBool(int code, bool v) {
    if (Pass(code))
        CDxfOutFiler::wrBool(code, v);
}

void CDxfModelerFiler::wrInt8(int code, std::int8_t v) {
    if (Pass(code))
        CDxfOutFiler::wrInt8(code, v);
}

void CDxfModelerFiler::wrInt16(int code, std::int16_t v) {
    if (Pass(code))
        CDxfOutFiler::wrInt16(code, v);
}

void CDxfModelerFiler::wrInt32(int code, std::int32_t v) {
    if (Pass(code))
        CDxfOutFiler::wrInt32(code, v);
}

void CDxfModelerFiler::wrInt64(int code, std::int64_t v) {
    if (Pass(code))
        CDxfOutFiler::wrInt64(code, v);
}

void CDxfModelerFiler::wrDouble(int code, double v) {
    if (Pass(code))
        CDxfOutFiler::wrDouble(code, v);
}

void CDxfModelerFiler::wrHandle(int code, OdDbHandle h) {
    if (Pass(code))
        CDxfOutFiler::wrHandle(code, h);
}

void CDxfModelerFiler::wrBinaryChunk(int code, const OdBinaryData& data) {
    if (Pass(code))
        CDxfOutFiler::wrBinaryChunk(code, data);
}

void DxfWriteModelerSection(CDxfGroupWriter& w, const std::vector<TDxfModelerRecord>& store) {
    if (store.empty())
        return;
    w.String(0, "SECTION");
    w.String(2, "ACDSDATA");
    w.Integer(70, 2);
    w.Integer(71, 8);
    // The schema of the modeler data (0), and the four attribute schemas its fields name (1 to 4).
    w.String(0, "ACDSSCHEMA");
    w.Integer(90, 0);
    w.String(1, "AcDb3DSolid_ASM_Data");
    w.String(2, "AcDbDs::ID");
    w.Integer(280, 10);
    w.Integer(91, 8);
    w.String(2, "ASM_Data");
    w.Integer(280, 15);
    w.Integer(91, 0);
    struct Attribute {
        const char* name;
        const char* schema;
        int type;
        bool onId;
    };
    static const Attribute kAttributes[] = {
        {"AcDbDs::TreatedAsObjectData", "AcDbDs::TreatedAsObjectDataSchema", 1, false},
        {"AcDbDs::Legacy", "AcDbDs::LegacySchema", 1, false},
        {"AcDs:Indexable", "AcDbDs::IndexedPropertySchema", 1, true},
        {"AcDbDs::HandleAttribute", "AcDbDs::HandleAttributeSchema", 7, true},
    };
    int number = 1;
    // The numbers follow the order of the array, and the loop over the schemas counts the same
    // way. Both loops have to share the array so that number 3 means the same attribute in each.
    for (const Attribute& a : kAttributes) {
        w.String(101, "ACDSRECORD");
        if (a.onId)
            w.String(1, "AcDbDs::ID");
        else
            w.Integer(95, 0);
        w.Integer(90, number++);
        w.String(2, a.name);
        w.Integer(280, a.type);
        w.Integer(a.type == 7 ? 282 : 291, 1);
    }
    number = 1;
    for (const Attribute& a : kAttributes) {
        w.String(0, "ACDSSCHEMA");
        w.Integer(90, number++);
        w.String(1, a.schema);
        w.String(2, a.name);
        w.Integer(280, a.type);
        w.Integer(91, a.type == 7 ? 1 : 0);
        if (a.type == 7)
            w.Integer(284, 1);
    }
    for (const TDxfModelerRecord& r : store) {
        w.String(0, "ACDSRECORD");
        w.Integer(90, 0);
        w.String(2, "AcDbDs::ID");
        w.Integer(280, 10);
        char handle[20];
        // Capital hexadecimal digits without leading zeros: 16 at most for 64 bits, which fit in
        // the buffer with the NUL.
        std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(r.handle));
        w.String(320, handle);
        w.String(2, "ASM_Data");
        w.Integer(280, 15);
        // The total size comes before the pieces: 300 bytes are announced as 300 and follow in 310
        // groups of 127, 127 and 46. A piece stays below the 255 bytes at which the binary writer
        // would split it again.
        w.Integer(94, std::int64_t(r.sab.size()));
        for (std::size_t i = 0; i < r.sab.size(); i += 127) {
            TDxfGroup g;
            g.code = 310;
            g.type = EDxfValueType::kBinary;
            g.text.assign(r.sab.begin() + std::ptrdiff_t(i), r.sab.begin() + std::ptrdiff_t(std::min(r.sab.size(), i + 127)));
            w.Write(g);
        }
    }
    w.String(0, "ENDSEC");
}

}  // namespace dxf
