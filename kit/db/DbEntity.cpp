/*
 * Keeps the properties shared by drawn entities, such as layer, colour, linetype and visibility,
 * and moves them through DXF, copying, id translation and audit. Layers and linetypes are held as
 * ids and turned into names through the database, so name lookups need one. Seldom used values
 * (colour names, plot style, material, a layer name still unresolved) live in a separate rare
 * block that is made only when needed. Geometry calls such as extents, transform, explode and
 * grips refuse by default and are left to derived classes. The grip-data forms are built on the
 * plain point and index forms, so a class that supplies those gets both.
 */
#include "kit/db/DbEntity.h"

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbEntity, OdDbObject, L"AcDbEntity")

OdString OdDbEntity::layer() const {
    OdDbDatabase* db = database();
    return db ? db->symbolName(m_layerId) : OdString();
}

void OdDbEntity::setLayer(const OdDbObjectId& id) {
    assertWriteEnabled();
    m_layerId = id;
}

// A missing database or an unknown name is returned as a result code and leaves the layer
// unchanged. Lack of write access is found only afterwards, in the id form called at the end.
OdResult OdDbEntity::setLayer(const OdString& name) {
    OdDbDatabase* db = database();
    if (!db)
        return eNoDatabase;
    OdDbObjectId id = db->symbolIdByName(OdDbField::kLayerTable, name);
    if (id.isNull())
        return eKeyNotFound;
    setLayer(id);
    return eOk;
}

const OdString& OdDbEntity::pendingLayer() const {
    // The function returns a reference, so the empty answer has to outlive the call.
    static const OdString kNone;
    return entityRare() ? entityRare()->pendingLayer : kNone;
}

void OdDbEntity::setColorNames(const OdString& colorName, const OdString& bookName) {
    // Clearing names that were never set must not create the rare block, which would cost memory
    // for an ordinary entity. This helper does not assert write access itself; setColor() and the
    // other editing callers do so first.
    if (!entityRare() && colorName.isEmpty() && bookName.isEmpty())
        return;
    makeEntityRare().colorName = colorName;
    entityRare()->bookName = bookName;
    dropEntityRare();
}

OdCmColor OdDbEntity::color() const {
    // The stored colour carries no names, so they are joined on again from the rare block if there
    // is one.
    OdCmColor c(m_color);
    if (entityRare())
        c.setNames(entityRare()->colorName, entityRare()->bookName);
    return c;
}

void OdDbEntity::setColor(const OdCmColor& c) {
    assertWriteEnabled();
    m_color = c.entityColor();
    setColorNames(c.colorName(), c.bookName());
}

void OdDbEntity::setColorIndex(std::int16_t aci) {
    // Index 0 and 257 are the outermost values accepted; -1 and 258 throw before anything changes.
    if (aci < 0 || aci > 257)
        throw OdError(eOutOfRange);
    assertWriteEnabled();
    m_color.setColorIndex(aci);
}

OdString OdDbEntity::linetype() const {
    OdDbDatabase* db = database();
    return db ? db->symbolName(m_linetypeId) : OdString();
}

void OdDbEntity::setLinetype(const OdDbObjectId& id) {
    assertWriteEnabled();
    m_linetypeId = id;
}

OdResult OdDbEntity::setLinetype(const OdString& name) {
    OdDbDatabase* db = database();
    if (!db)
        return eNoDatabase;
    OdDbObjectId id = db->symbolIdByName(OdDbField::kLinetypeTable, name);
    if (id.isNull())
        return eKeyNotFound;
    setLinetype(id);
    return eOk;
}

void OdDbEntity::setLinetypeScale(double s) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(s > 0))
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_linetypeScale = s;
}

void OdDbEntity::setLineWeight(OdDb::LineWeight w) {
    if (!OdDb::isValidLineWeight(w))
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_entityLineWeight = std::int16_t(w);
}

void OdDbEntity::setVisibility(OdDb::Visibility v) {
    assertWriteEnabled();
    m_entityInvisible = v == OdDb::kInvisible;
}

void OdDbEntity::setTransparency(const OdCmTransparency& t) {
    assertWriteEnabled();
    m_transparency = t;
}

void OdDbEntity::setPlotStyleName(const OdString& name) {
    // Asserted before the early return, so an entity not open for writing is reported even when
    // there is nothing to change.
    assertWriteEnabled();
    if (!entityRare() && name.isEmpty())
        return;
    makeEntityRare().plotStyleName = name;
    dropEntityRare();
}

void OdDbEntity::setMaterial(const OdDbObjectId& id) {
    assertWriteEnabled();
    if (!entityRare() && id.isNull())
        return;
    makeEntityRare().materialId = id;
    dropEntityRare();
}

bool OdDbEntity::isInPaperSpace() const {
    OdDbDatabase* db = database();
    // The owning block decides whenever it can be reached. The stored flag, filled from DXF group
    // 67 or by copying, answers only while the entity has no database or no owner.
    if (!db || ownerId().isNull())
        return m_entityInPaperSpace;
    OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(ownerId().openObject());
    return owner && owner->isPaperSpace();
}

// Falls back on the entity's own database when none is passed, and does nothing if there is
// neither. A null current layer becomes layer 0 and a null current linetype becomes ByLayer.
// Linetype scale, visibility and transparency are left alone.
void OdDbEntity::setDatabaseDefaults(OdDbDatabase* db) {
    if (!db)
        db = database();
    if (!db)
        return;
    assertWriteEnabled();
    OdDbObjectId layer = db->getCLAYER();
    m_layerId = layer.isNull() ? db->getLayerZeroId() : layer;
    OdDbObjectId ltype = db->getCELTYPE();
    m_linetypeId = ltype.isNull() ? db->getLinetypeByLayerId() : ltype;
    m_color = OdCmEntityColor(OdCmEntityColor::kByLayer);
    setColorNames(OdString(), OdString());
    m_entityLineWeight = OdDb::kLnWtByLayer;
}

// Ids are taken over without translation, so they go on naming records of the other entity's
// database. The paper space flag and a pending layer name are not copied, as they belong to where
// that entity sits and how it was read.
void OdDbEntity::setPropertiesFrom(const OdDbEntity* other) {
    if (!other)
        return;
    assertWriteEnabled();
    m_layerId = other->m_layerId;
    m_linetypeId = other->m_linetypeId;
    m_color = other->m_color;
    setColorNames(other->entityRare() ? other->entityRare()->colorName : OdString(),
                  other->entityRare() ? other->entityRare()->bookName : OdString());
    m_linetypeScale = other->m_linetypeScale;
    m_entityLineWeight = other->m_entityLineWeight;
    m_entityInvisible = other->m_entityInvisible;
    m_transparency = other->m_transparency;
    setPlotStyleName(other->plotStyleName());
    setMaterial(other->materialId());
}

OdResult OdDbEntity::getGeomExtents(OdGeExtents3d&) const {
    return eInvalidExtents;
}

OdResult OdDbEntity::transformBy(const OdGeMatrix3d&) {
    return eNotApplicable;
}

OdResult OdDbEntity::getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const {
    // clone(), not a state copy: entities that own others (attributes) must not transform the originals.
    OdDbEntityPtr ent = OdDbEntity::cast(clone());
    if (!ent)
        return eNotApplicable;
    // The copy is transformed before it is handed out, so on failure the caller's pointer keeps
    // its old value.
    OdResult res = ent->transformBy(xform);
    if (res != eOk)
        return res;
    copy = ent;
    return eOk;
}

OdResult OdDbEntity::explode(OdRxObjectPtrArray&) const {
    return eCannotExplodeEntity;
}

// Replaces the entity by its pieces in the given block. If explode() fails, nothing has been
// appended and the entity stays. Pieces that are not entities are skipped. New ids are added
// behind those already in the array, and the final result is that of erasing this entity.
OdResult OdDbEntity::explodeToBlock(OdDbBlockTableRecord* block, OdDbObjectIdArray* ids) {
    if (!block)
        return eNullObjectPointer;
    OdRxObjectPtrArray pieces;
    OdResult res = explode(pieces);
    if (res != eOk)
        return res;
    for (auto& piece : pieces) {
        OdDbEntityPtr ent = OdDbEntity::cast(piece);
        if (!ent)
            continue;
        OdDbObjectId id = block->appendOdDbEntity(ent);
        if (ids)
            ids->push_back(id);
    }
    return erase();
}

OdResult OdDbEntity::getGripPoints(OdGePoint3dArray&) const {
    return eNotApplicable;
}

// A degenerate entity succeeds with no grips, which differs from the error of a class without grip
// points. Each grip carries its position in the point list, and moveGripPointsAt() hands that
// number back to the index form.
OdResult OdDbEntity::getGripData(OdDbGripDataPtrArray& grips) const {
    if (odDbIsDegenerate(this))
        return eOk;
    OdGePoint3dArray points;
    OdResult res = getGripPoints(points);
    if (res != eOk)
        return res;
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto grip = std::make_shared<OdDbGripData>(points[i]);
        grip->setIndex(int(i));
        grips.push_back(grip);
    }
    return eOk;
}

OdResult OdDbEntity::moveGripPointsAt(const OdIntArray&, const OdGeVector3d&) {
    return eNotApplicable;
}

OdResult OdDbEntity::getGripPoints(OdDbGripDataPtrArray& grips, double, int, const OdGeVector3d&, int) const {
    return getGripData(grips);
}

OdResult OdDbEntity::moveGripPointsAt(const OdDbGripDataPtrArray& grips, const OdGeVector3d& offset, int) {
    OdIntArray indices;
    for (const auto& g : grips) {
        if (g)
            indices.push_back(g->index());
    }
    // With no usable grip the call ends here, before the stretch is announced through
    // gripStatus().
    if (indices.empty())
        return eOk;
    gripStatus(OdDbGripOperations::kStretch);
    return moveGripPointsAt(indices, offset);
}

// Returns true when the group is dealt with, including those deliberately passed over, and false
// to let the caller offer it to the object level.
bool OdDbEntity::dxfInEntityGroup(OdDbDxfFiler* filer, int code) {
    switch (code) {
        case 8: {
            OdString name;
            m_layerId = filer->rdSymbolId(OdDbField::kLayerTable, name);
            // An entity on a layer the file does not define keeps the name until audit creates it.
            if (m_layerId.isNull() && !name.isEmpty())
                makeEntityRare().pendingLayer = name;
            return true;
        }
        case 6: {
            OdString name;
            m_linetypeId = filer->rdSymbolId(OdDbField::kLinetypeTable, name);
            return true;
        }
        case 62: {
            int aci = filer->rdInt32();
            // A true colour already read from group 420 wins over the index, and one read later
            // overwrites it, so the order of the two groups does not matter. A negative index also
            // hides the entity: -3 gives colour 3 and invisible.
            if (!m_color.isByColor())
                m_color.setColorIndex(std::int16_t(aci < 0 ? -aci : aci));
            if (aci < 0)
                m_entityInvisible = true;
            return true;
        }
        case 420: {
            std::uint32_t rgb = std::uint32_t(filer->rdInt32());
            // The casts keep the low byte of each shift: 0xFF8000 becomes red 255, green 128, blue
            // 0.
            m_color.setRGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
            return true;
        }
        case 430: {
            OdString name = filer->rdString();
            // The book name stands before the dollar sign and the colour name after it, so
            // "Book$Red" is split into "Book" and "Red". Without the sign the whole text is the
            // colour name.
            int bar = name.find(L'$');
            if (bar >= 0)
                setColorNames(name.mid(bar + 1), name.left(bar));
            else
                setColorNames(name, OdString());
            return true;
        }
        case 48:
            m_linetypeScale = filer->rdDouble();
            return true;
        case 60:
            m_entityInvisible = filer->rdInt32() != 0;
            return true;
        case 67:
            m_entityInPaperSpace = filer->rdInt32() != 0;
            return true;
        case 370: {
            int w = filer->rdInt32();
            // A weight outside the valid list is read as ByLayer, so a bad value in the file does
            // not stop the reading as setLineWeight() would.
            m_entityLineWeight = std::int16_t(OdDb::isValidLineWeight(w) ? w : int(OdDb::kLnWtByLayer));
            return true;
        }
        case 440:
            m_transparency.serializeIn(std::uint32_t(filer->rdInt32()));
            return true;
        case 347:
            // A null material is stored only if a rare block is already there; otherwise it would
            // create one just to hold the default.
            if (OdDbObjectId material = filer->rdObjectId(); !material.isNull() || entityRare())
                makeEntityRare().materialId = material;
            return true;
        case 390:
            filer->rdObjectId();
            return true;
        case 284:  // shadow mode
        case 92:   // proxy graphics size
        case 160:
        case 310:  // proxy graphics data: regenerated from the entity
            return true;
        default:
            return false;
    }
}

OdResult OdDbEntity::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // Asked for every group of every entity: the marker is compared without measuring a literal.
    static const OdString kEntityMarker(L"AcDbEntity");
    // Group codes are reused by derived classes, for example 92 in a hatch, so they are taken here
    // only under this marker or under none at all.
    if ((subclass.isEmpty() || subclass == kEntityMarker) && dxfInEntityGroup(filer, code))
        return eOk;
    return OdDbObject::dxfInGroup(filer, code, subclass);
}

// Writes values that differ from their defaults and holds back groups the target version does not
// know: line weight from vAC15, true colour from vAC18, transparency from vAC24. The subclass
// marker is left out up to vAC09.
void OdDbEntity::dxfOutEntityGroups(OdDbDxfFiler* filer) const {
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    if (!r12)
        filer->wrSubclassMarker(L"AcDbEntity");
    if (isInPaperSpace())
        filer->wrInt16(67, 1);
    OdDbDatabase* db = database() ? database() : filer->database();
    OdString layerName = db ? db->symbolName(m_layerId) : OdString();
    // The layer group is always written. The resolved name comes first, then the name kept from
    // reading, so an undefined layer survives being written out again, and last "0".
    filer->wrString(
        8, layerName.isEmpty() ? (pendingLayer().isEmpty() ? OdString(L"0") : pendingLayer()) : layerName);
    if (!m_linetypeId.isNull() && db) {
        OdString lt = db->symbolName(m_linetypeId);
        if (!lt.isEmpty() && lt.iCompare(L"ByLayer") != 0)
            filer->wrString(6, lt);
    }
    if (!m_color.isByLayer()) {
        int aci = m_color.colorIndex();
        // An index outside 0 to 256 is written as 256. A true colour is additionally given in full
        // by group 420 below.
        if (aci < 0 || aci > 256)
            aci = 256;
        filer->wrInt16(62, std::int16_t(aci));
    }
    if (!r12 && m_color.isByColor() && filer->dwgVersion() >= OdDb::vAC18) {
        filer->wrInt32(420, std::int32_t(m_color.color() & 0xFFFFFF));
    }
    if (!r12 && m_entityLineWeight != OdDb::kLnWtByLayer && filer->dwgVersion() >= OdDb::vAC15)
        filer->wrInt16(370, m_entityLineWeight);
    if (m_linetypeScale != 1.0)
        filer->wrDouble(48, m_linetypeScale);
    if (m_entityInvisible)
        filer->wrInt16(60, 1);
    if (!r12 && !m_transparency.isByLayer() && filer->dwgVersion() >= OdDb::vAC24)
        filer->wrInt32(440, std::int32_t(m_transparency.serializeOut()));
}

void OdDbEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    dxfOutRows(filer, 0, L"AcDbEntity");
}

void OdDbEntity::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    // The cast is unchecked, so the source must itself be an entity.
    auto* src = static_cast<const OdDbEntity*>(source);
    m_layerId = src->m_layerId;
    m_linetypeId = src->m_linetypeId;
    m_color = src->m_color;
    m_linetypeScale = src->m_linetypeScale;
    m_entityLineWeight = src->m_entityLineWeight;
    m_entityInvisible = src->m_entityInvisible;
    m_transparency = src->m_transparency;
    m_entityInPaperSpace = src->m_entityInPaperSpace;
    // The object part gave up its rare block; the source's rare properties come back into it.
    if (const OdDbEntityRare* rare = src->entityRare())
        makeEntityRare() = *rare;
}

void OdDbEntity::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    // Pointers to the members are used so that each id is rewritten in place. The material needs
    // its own step because it exists only with a rare block.
    for (OdDbObjectId* id : {&m_layerId, &m_linetypeId}) {
        idMap.translate(*id);
    }
    if (OdDbEntityRare* rare = entityRare())
        idMap.translate(rare->materialId);
}

void OdDbEntity::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbObject::getHardReferences(owned, pointers);
    // All three are references and not possessions, so they go to pointers and leave owned alone.
    // Null ids, such as an unset material, are left out.
    for (const OdDbObjectId& id : {m_layerId, m_linetypeId, materialId()}) {
        if (!id.isNull())
            pointers.push_back(id);
    }
}

// The object level is audited first, and its result is what gets returned. Without an audit report
// or a database the checks here are skipped. Errors are counted whether or not fixing is on; ids
// are replaced, and fixes counted, only when it is.
OdResult OdDbEntity::audit(OdDbAuditInfo* info) {
    OdResult res = OdDbObject::audit(info);
    if (!info)
        return res;
    OdDbDatabase* db = database();
    if (!db)
        return res;
    if (m_layerId.isNull() || !m_layerId.isValid() || m_layerId.isErased()) {
        info->errorsFound(1);
        // The name kept from reading is shown if there is one, as a null id would only print an
        // empty handle.
        info->printError(
            this, L"Layer " + (pendingLayer().isEmpty() ? m_layerId.getHandle().ascii() : pendingLayer()),
            L"existing layer", L"0");
        if (info->fixErrors()) {
            m_layerId = db->getLayerZeroId();
            info->errorsFixed(1);
        }
    }
    // Unlike the layer, a null linetype is accepted here. Only an id that is set but invalid or
    // erased counts as an error.
    if (!m_linetypeId.isNull() && (!m_linetypeId.isValid() || m_linetypeId.isErased())) {
        info->errorsFound(1);
        info->printError(this, L"Linetype " + m_linetypeId.getHandle().ascii(), L"existing linetype",
                         L"ByLayer");
        if (info->fixErrors()) {
            m_linetypeId = db->getLinetypeByLayerId();
            info->errorsFixed(1);
        }
    }
    return res;
}
