#pragma once
// Solids, regions and bodies carry their modeler data in the entity record as SAT text up to DXF 2010,
// and from 2013 on as SAB in the ACDSDATA section, the record keeping only a marker of it. Whatever
// form the drawing was read in, the record and the section get the form of the release written, the text
// in the modeler release that release's files hold.
#include <cstdint>
#include <vector>

#include "kit/db/DbKeptData.h"
#include "kit/io/dxf/DxfFilers.h"

namespace dxf {

// The SAB data the ACDSDATA section carries, by the handle of its entity.
struct TDxfModelerRecord {
    std::uint64_t handle = 0;
    OdBinaryData sab;
};

// A filer that writes the own groups of a solid, region or body in the form of the release written:
// from the first marker of its own part on, the groups it keeps give way to those of the release, up to
// its extended data. The entity itself is left as it is (the drawing may be on screen meanwhile).
class CDxfModelerFiler : public CDxfOutFiler {
public:
    using CDxfOutFiler::CDxfOutFiler;

    // Before `ent` is written: true when it is such an entity with modeler data (its record then goes
    // under its own type, never as a proxy record); the SAB a 2013+ release keeps apart is stored.
    bool BeginEntity(const OdDbEntity* ent);
    void EndEntity();
    const std::vector<TDxfModelerRecord>& Store() const { return m_store; }

    void wrString(int code, const OdString& v) override;
    void wrBool(int code, bool v) override;
    void wrInt8(int code, std::int8_t v) override;
    void wrInt16(int code, std::int16_t v) override;
    void wrInt32(int code, std::int32_t v) override;
    void wrInt64(int code, std::int64_t v) override;
    void wrDouble(int code, double v) override;
    void wrHandle(int code, OdDbHandle h) override;
    void wrBinaryChunk(int code, const OdBinaryData& data) override;

private:
    // Whether a group of the entity goes out as it comes.
    bool Pass(int code);

    enum class EState { kNone, kBefore, kWriting, kReplaced, kAfter };
    EState m_state = EState::kNone;
    const OdDbProxyData* m_kept = nullptr;
    OdResBufPtr m_groups;
    std::vector<TDxfModelerRecord> m_store;
};

// Writes the ACDSDATA section for `store` (nothing when it is empty).
void DxfWriteModelerSection(CDxfGroupWriter& w, const std::vector<TDxfModelerRecord>& store);

}  // namespace dxf
