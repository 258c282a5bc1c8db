/*
 * Keeps a group's member ids in one array and carries that array through DWG, DXF, copying and id
 * translation. append and remove pair a change of the array with one to the entity's persistent
 * reactors, while reading, copyFrom and translateIds touch the array alone. Erased members stay in
 * the array; allEntityIds and dxfOut leave them out as they walk it.
 */
#include "kit/db/DbGroup.h"

#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_DEFINE_MEMBERS2(OdDbGroup, OdDbObject, L"AcDbGroup", L"GROUP", L"")

struct OdDbGroupIo {
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* g = static_cast<OdDbGroup*>(o);
        // The count is checked before the old members are cleared, so a negative or oversized one
        // leaves the group as it was.
        std::int32_t n = f->rdBL();
        if (n < 0 || n > 10000000)
            return eDwgObjectImproperlyRead;
        g->m_entities.clear();
        for (std::int32_t i = 0; i < n && !f->isError(); ++i)
            g->m_entities.push_back(f->rdH());
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* g = static_cast<const OdDbGroup*>(o);
        // Erased members are counted and written too, so the number in front matches the handles
        // that follow, which dwgIn relies on.
        f->wrBL(std::int32_t(g->m_entities.size()));
        for (const auto& id : g->m_entities)
            f->wrH(5, id);
    }
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        // Takes a single id per call and adds it to the end, so three 340 groups need three calls.
        static_cast<OdDbGroup*>(o)->m_entities.push_back(f->rdObjectId());
        return eOk;
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        for (const auto& id : static_cast<const OdDbGroup*>(o)->m_entities) {
            if (!id.isErased())
                f->wrObjectId(340, id);
        }
    }
};

namespace {
constexpr short kEntityCodes[] = {340};
constexpr OdDbFieldIo kEntitiesIo{.dwgIn = &OdDbGroupIo::dwgIn,
                                  .dwgOut = &OdDbGroupIo::dwgOut,
                                  .dxfIn = &OdDbGroupIo::dxfIn,
                                  .dxfOut = &OdDbGroupIo::dxfOut,
                                  .dxfCodes = kEntityCodes};
using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbGroup::kDescription,
     .name = "description",
     .type = kString,
     .dxf = 300,
     .dwg = "T",
     .subclass = "AcDbGroup"},
    {.id = OdDbGroup::kUnnamed, .name = "unnamed", .type = kInt16, .dxf = 70, .dwg = "BS"},
    {.id = OdDbGroup::kSelectable, .name = "selectable", .type = kInt16, .dxf = 71, .dwg = "BS", .def = {1}},
    {.id = OdDbGroup::kEntities,
     .name = "entities",
     .type = kCustom,
     .dxf = 340,
     .dwg = "custom",
     .io = &kEntitiesIo},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbGroup, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbGroup::fields() {
    return kTable;
}

void OdDbGroup::allEntityIds(OdDbObjectIdArray& ids) const {
    for (const auto& id : m_entities) {
        if (!id.isEffectivelyErased())
            ids.push_back(id);
    }
}

void OdDbGroup::append(const OdDbObjectId& id) {
    if (id.isNull())
        throw OdError(eNullObjectId);
    // A duplicate returns before assertWriteEnabled, so adding a member again needs no write
    // access and adds no second reactor.
    if (m_entities.contains(id))
        return;
    assertWriteEnabled();
    m_entities.push_back(id);
    // The id stays listed even when the entity does not open; then just the reactor is skipped.
    if (OdDbObjectPtr ent = id.openObject(OdDb::kForWrite))
        ent->addPersistentReactor(objectId());
}

void OdDbGroup::remove(const OdDbObjectId& id) {
    if (!m_entities.contains(id))
        return;
    assertWriteEnabled();
    m_entities.remove(id);
    if (OdDbObjectPtr ent = id.openObject(OdDb::kForWrite))
        ent->removePersistentReactor(objectId());
}

void OdDbGroup::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_entities = static_cast<const OdDbGroup*>(source)->m_entities;
}

void OdDbGroup::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    for (auto& id : m_entities) {
        idMap.translate(id);
    }
}
