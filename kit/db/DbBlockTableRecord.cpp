#include "kit/db/DbBlockTableRecord.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDimension.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbVertexList.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbObjectIterator, OdRxObject)
ODRX_DEFINE_MEMBERS2(OdDbBlockBegin, OdDbEntity, L"AcDbBlockBegin", L"BLOCK", L"")
ODRX_DEFINE_MEMBERS2(OdDbBlockEnd, OdDbEntity, L"AcDbBlockEnd", L"ENDBLK", L"")
ODRX_DEFINE_MEMBERS2(OdDbBlockTableRecord, OdDbSymbolTableRecord, L"AcDbBlockTableRecord", L"BLOCK_RECORD",
                     L"")

namespace {

using namespace OdDbField;
// The block's entity list, BLOCK/ENDBLK handles, insert handles and preview are filed by the DWG layer
// (their layout depends on the entity list); these rows are the plain values.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbBlockTableRecord::kOrigin,
     .name = "origin",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbBlockTableRecord",
     .flags = kDxfReadOnly},
    {.id = OdDbBlockTableRecord::kPathName,
     .name = "pathName",
     .type = kString,
     .dxf = 1,
     .dwg = "T",
     .flags = kDxfReadOnly},
    {.id = OdDbBlockTableRecord::kDescription,
     .name = "description",
     .type = kString,
     .dxf = 4,
     .dwg = "T",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfReadOnly},
    {.id = OdDbBlockTableRecord::kLayout,
     .name = "layout",
     .type = kObjectId,
     .dxf = 340,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.id = OdDbBlockTableRecord::kInsertUnits,
     .name = "insertUnits",
     .type = kInt16,
     .dxf = 70,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfReadOnly},
    {.id = OdDbBlockTableRecord::kExplodable,
     .name = "explodable",
     .type = kBool,
     .dxf = 280,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .def = {1},
     .flags = kNotInR12},
    {.id = OdDbBlockTableRecord::kBlockScaling,
     .name = "blockScaling",
     .type = kInt8,
     .dxf = 281,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbBlockTableRecord, OdDbSymbolTableRecord::kFieldCount);

}  // namespace

const OdDbFieldTable& OdDbBlockTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

// Iterator.

void OdDbObjectIterator::skip(bool forward, bool skipErased) {
    if (!skipErased)
        return;
    while (!done() && m_ids[std::size_t(m_pos)].isErased())
        m_pos += forward ? 1 : -1;
}

void OdDbObjectIterator::start(bool atBeginning, bool skipErased) {
    m_pos = atBeginning ? 0 : long(m_ids.size()) - 1;
    skip(atBeginning, skipErased);
}

bool OdDbObjectIterator::done() const {
    return m_pos < 0 || m_pos >= long(m_ids.size());
}

void OdDbObjectIterator::step(bool forward, bool skipErased) {
    if (done())
        return;
    m_pos += forward ? 1 : -1;
    skip(forward, skipErased);
}

OdDbObjectId OdDbObjectIterator::objectId() const {
    return done() ? OdDbObjectId() : m_ids[std::size_t(m_pos)];
}

OdDbEntityPtr OdDbObjectIterator::entity(OdDb::OpenMode mode, bool openErased) const {
    return OdDbEntity::cast(objectId().openObject(mode, openErased));
}

// Block.

OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(OdDbEntity* entity) {
    if (!entity)
        throw OdError(eNullEntityPointer);
    OdDbDatabase* db = database();
    if (!db)
        throw OdError(eNoDatabase);
    if (!entity->objectId().isNull())
        throw OdError(eAlreadyInDb);
    assertWriteEnabled();
    if (entity->layerId().isNull()) {
        OdDbObjectId layer = db->getCLAYER();
        entity->setLayer(layer.isNull() ? db->getLayerZeroId() : layer);
    }
    if (entity->linetypeId().isNull()) {
        OdDbObjectId lt = db->getCELTYPE();
        entity->setLinetype(lt.isNull() ? db->getLinetypeByLayerId() : lt);
    }
    OdDbObjectId id = db->addOdDbObject(entity, objectId());
    m_entities.push_back(id);
    // A dimension made in code comes without a picture: it gets one as it enters the drawing. A
    // transformed copy brings its original's picture under a transform, which goes into a block of its
    // own: drawers and files take a dimension's block as world coordinates.
    if (auto* dim = dynamic_cast<OdDbDimension*>(entity)) {
        if (dim->dimBlockId().isNull())
            dim->recomputeDimBlock();
        else
            dim->applyDimBlockTransform();
    }
    // A copy made by clone() brings its attributes or vertices along as copies: they become its own here.
    if (auto* ref = dynamic_cast<OdDbBlockReference*>(entity); ref && !ref->heldAttributes().empty())
        ref->appendHeldAttributes();
    if (OdDbVertexList* vertices = odDbVertexListOf(entity); vertices && !vertices->held.empty())
        odDbAppendHeldVertices(entity);
    return id;
}

OdDbObjectIteratorPtr OdDbBlockTableRecord::newIterator(bool atBeginning, bool skipErased) const {
    OdDbObjectIteratorPtr it = OdDbObjectIterator::createObject();
    it->m_ids = m_entities;
    it->start(atBeginning, skipErased);
    return it;
}

void OdDbBlockTableRecord::addLoadedEntity(const OdDbObjectId& id) {
    if (!id.isNull() && !m_entities.contains(id))
        m_entities.push_back(id);
}

void OdDbBlockTableRecord::removeEntityId(const OdDbObjectId& id) {
    assertWriteEnabled();
    m_entities.remove(id);
}

bool OdDbBlockTableRecord::hasEntities() const {
    for (const auto& id : m_entities) {
        if (!id.isErased())
            return true;
    }
    return false;
}

void OdDbBlockTableRecord::setPathName(const OdString& path) {
    setFieldString(kPathName, path);
    if (!path.isEmpty() && !isFromExternalReference())
        setFlags(flags() | 4);
}

bool OdDbBlockTableRecord::isLayout() const {
    return !getLayoutId().isNull() || isModelSpace() || isPaperSpace();
}

bool OdDbBlockTableRecord::isModelSpace() const {
    return getName().iCompare(odDbModelSpaceName()) == 0;
}

bool OdDbBlockTableRecord::isPaperSpace() const {
    OdString n = getName();
    return n.left(12).iCompare(odDbPaperSpaceName()) == 0;
}

bool OdDbBlockTableRecord::hasAttributeDefinitions() const {
    for (const auto& id : m_entities) {
        OdDbObjectPtr obj = id.openObject();
        if (obj && obj->isA()->name() == L"AcDbAttributeDefinition")
            return true;
    }
    return false;
}

void OdDbBlockTableRecord::setIsUnloaded(bool v) {
    assertWriteEnabled();
    m_unloaded = v;
}

OdDb::XrefStatus OdDbBlockTableRecord::xrefStatus() const {
    if (!isFromExternalReference())
        return OdDb::kXrfNotAnXref;
    if (m_unloaded)
        return OdDb::kXrfUnloaded;
    return m_xrefStatus == OdDb::kXrfNotAnXref ? OdDb::kXrfUnresolved : m_xrefStatus;
}

void OdDbBlockTableRecord::getBlockReferenceIds(OdDbObjectIdArray& ids, bool, bool) const {
    OdDbDatabase* db = database();
    if (!db)
        return;
    OdDbObjectId self = objectId();
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj)
            return;
        // Block references name their block in the "blockRecord" row; dimensions use theirs differently.
        OdString cls = obj->isA()->name();
        if (cls != L"AcDbBlockReference" && cls != L"AcDbMInsertBlock")
            return;
        int row = obj->findField("blockRecord");
        if (row >= 0 && obj->fieldId(unsigned(row)) == self)
            ids.push_back(id);
    });
}

void OdDbBlockTableRecord::dxfOutFields(OdDbDxfFiler* filer) const {
    // The block's flags, origin and path go with its BLOCK entity; the record has the rest.
    dxfOutObjectHeader(filer);
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    if (!r12) {
        filer->wrSubclassMarker(L"AcDbSymbolTableRecord");
        filer->wrSubclassMarker(L"AcDbBlockTableRecord");
    }
    filer->wrString(2, getName());
    dxfOutRows(filer, OdDbSymbolTableRecord::kFieldCount, L"AcDbBlockTableRecord");
    if (!r12 && !m_preview.isEmpty())
        filer->wrBinaryChunk(310, m_preview);
}

void OdDbBlockTableRecord::copyFrom(const OdRxObject* source) {
    OdDbSymbolTableRecord::copyFrom(source);
    auto* src = static_cast<const OdDbBlockTableRecord*>(source);
    m_entities = src->m_entities;
    m_begin = src->m_begin;
    m_end = src->m_end;
    m_preview = src->m_preview;
    m_unloaded = src->m_unloaded;
    m_xrefStatus = src->m_xrefStatus;
    m_xrefFoundPath = src->m_xrefFoundPath;
}

void OdDbBlockTableRecord::translateIds(const OdDbIdMapping& idMap) {
    OdDbSymbolTableRecord::translateIds(idMap);
    for (auto& id : m_entities) {
        idMap.translate(id);
    }
    for (OdDbObjectId* id : {&m_begin, &m_end}) {
        idMap.translate(*id);
    }
}

void OdDbBlockTableRecord::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbSymbolTableRecord::getHardReferences(owned, pointers);
    owned.append(m_entities);
    if (!m_begin.isNull())
        owned.push_back(m_begin);
    if (!m_end.isNull())
        owned.push_back(m_end);
}

void OdDbBlockTableRecord::subErase(bool erasing) {
    // The entities go and come back with their block.
    for (const auto& id : m_entities) {
        OdDbObjectPtr ent = id.openObject(OdDb::kForWrite, true);
        if (ent && ent->isErased() != erasing)
            ent->erase(erasing);
    }
}
