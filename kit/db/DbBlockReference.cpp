/*
 * Stores, places, measures, explodes and copies block inserts, single or in a grid. Field tables
 * drive the DWG and DXF input and output, with custom DWG codecs for the compact scale and the
 * attribute handles. Geometry goes through one matrix: blockTransform builds it from the fields,
 * setBlockTransform splits a matrix back into them, and extents, transform and explode rely on the
 * pair. Attributes live in a record made on first use, as ids in a database or as held copies
 * outside one, and forEachAttribute visits both kinds. The position is stored in the OCS of the
 * normal, so the normal has to be set before the position.
 */
#include "kit/db/DbBlockReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbMInsertBlock.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbSequenceEnd.h"

ODRX_DEFINE_MEMBERS2(OdDbBlockReference, OdDbEntity, L"AcDbBlockReference", L"INSERT", L"")
ODRX_DEFINE_MEMBERS2(OdDbMInsertBlock, OdDbBlockReference, L"AcDbMInsertBlock", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbSequenceEnd, OdDbEntity, L"AcDbSequenceEnd", L"SEQEND", L"")

struct OdDbBlockReferenceIo {
    // The cast is unchecked: these functions are reached through the field table of
    // OdDbBlockReference, so the object must be one.
    static OdDbBlockReference* self(OdDbObject* o) { return static_cast<OdDbBlockReference*>(o); }
    static const OdDbBlockReference* self(const OdDbObject* o) {
        return static_cast<const OdDbBlockReference*>(o);
    }

    // Reads in exactly the order dwgOut writes: position, scale, rotation, normal, attribute flag
    // and count. The handles come later, in dwgInHandles, which depends on the flag and count left
    // here.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* r = self(o);
        r->setFieldPoint(OdDbBlockReference::kPosition, f->rd3BD());
        double sx = 1, sy = 1, sz = 1;
        if (f->dwgVersion() < OdDb::vAC15) {
            OdGePoint3d s = f->rd3BD();
            sx = s.x;
            sy = s.y;
            sz = s.z;
        } else {
            // The two bits say how the scale is packed: 3 means all ones, 1 means x is 1 and y and
            // z follow with default 1, 2 means one value for all three, and 0 means x in full with
            // y and z defaulting to x.
            switch (f->rdBB()) {
                case 3:
                    break;
                case 1:
                    sy = f->rdDD(1.0);
                    sz = f->rdDD(1.0);
                    break;
                case 2:
                    sx = sy = sz = f->rdRD();
                    break;
                default:
                    sx = f->rdRD();
                    sy = f->rdDD(sx);
                    sz = f->rdDD(sx);
                    break;
            }
        }
        r->setFieldDouble(OdDbBlockReference::kScaleX, sx);
        r->setFieldDouble(OdDbBlockReference::kScaleY, sy);
        r->setFieldDouble(OdDbBlockReference::kScaleZ, sz);
        r->setFieldDouble(OdDbBlockReference::kRotation, f->rdBD());
        r->setFieldVector(OdDbBlockReference::kNormal, f->rd3BD().asVector());
        const bool has = f->rdB();
        // Versions before AC18 store no count, so it stays 0 and dwgInHandles reads a first and
        // last pair instead.
        const std::int32_t count = (has && f->dwgVersion() >= OdDb::vAC18) ? f->rdBL() : 0;
        // A plain reference gets no attribute record, but one that exists is always refreshed.
        // Otherwise an old dwgHas would make dwgInHandles read handles that this data does not
        // hold.
        if (has || r->m_attributes) {
            OdDbBlockReference::Attributes& a = r->attributes();
            a.dwgHas = has;
            a.dwgCount = count;
        }
        // A count outside 0 to 1000000 is taken as a sign of a misread record.
        if (count < 0 || count > 1000000)
            return eDwgObjectImproperlyRead;
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* r = self(o);
        f->wr3BD(r->fieldPoint(OdDbBlockReference::kPosition));
        // The tests below compare exactly, since a factor merely close to 1 must not be rounded
        // away. They run from the shortest form to the longest: (1,1,1) takes code 3, (1,2,1) code
        // 1, (2,2,2) code 2, and (2,2,3) code 0 with 2 in full and the others written against 2.
        double sx = r->fieldDouble(OdDbBlockReference::kScaleX),
               sy = r->fieldDouble(OdDbBlockReference::kScaleY),
               sz = r->fieldDouble(OdDbBlockReference::kScaleZ);
        if (f->dwgVersion() < OdDb::vAC15) {
            f->wr3BD(OdGePoint3d(sx, sy, sz));
        } else if (sx == 1 && sy == 1 && sz == 1) {
            f->wrBB(3);
        } else if (sx == 1) {
            f->wrBB(1);
            f->wrDD(sy, 1.0);
            f->wrDD(sz, 1.0);
        } else if (sy == sx && sz == sx) {
            f->wrBB(2);
            f->wrRD(sx);
        } else {
            f->wrBB(0);
            f->wrRD(sx);
            f->wrDD(sy, sx);
            f->wrDD(sz, sx);
        }
        f->wrBD(r->rotation());
        OdGeVector3d n = r->normal();
        f->wr3BD(OdGePoint3d(n.x, n.y, n.z));
        const OdDbObjectIdArray& ids = r->attributeIds();
        // The flag decides whether dwgOutHandles writes anything, so both must test the same id
        // list. Held copies have no ids and are not counted.
        bool has = !ids.isEmpty();
        f->wrB(has);
        if (has && f->dwgVersion() >= OdDb::vAC18)
            f->wrBL(std::int32_t(ids.size()));
    }

    // After the block record: first and last attribute (to 2000) or all of them (2004 on), and SEQEND.
    static OdResult dwgInHandles(OdDbObject* o, OdDbDwgFiler* f) {
        auto* r = self(o);
        // Relies on dwgIn having run first; without its flag there are no handles to read, not
        // even that of the SEQEND.
        if (!r->m_attributes || !r->m_attributes->dwgHas)
            return eOk;
        OdDbBlockReference::Attributes& a = *r->m_attributes;
        // Reading into an object that already has attributes replaces them instead of adding to
        // them.
        a.ids.clear();
        if (f->dwgVersion() < OdDb::vAC18) {
            // The chain between first and last is resolved by the reader from the entity order.
            OdDbObjectId first = f->rdH(), last = f->rdH();
            if (!first.isNull())
                a.ids.push_back(first);
            // With a single attribute both handles are the same, and it must be listed once.
            if (!last.isNull() && last != first)
                a.ids.push_back(last);
        } else {
            for (std::int32_t i = 0; i < a.dwgCount && !f->isError(); ++i)
                a.ids.push_back(f->rdH());
        }
        a.seqend = f->rdH();
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOutHandles(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* r = self(o);
        const OdDbObjectIdArray& ids = r->attributeIds();
        // Nothing may be written here when dwgOut wrote a false flag, or the handles after it
        // would be read out of step.
        if (ids.isEmpty())
            return;
        if (f->dwgVersion() < OdDb::vAC18) {
            // A lone attribute is written twice, as first and as last; dwgInHandles folds the pair
            // back into one.
            f->wrH(4, ids.first());
            f->wrH(4, ids.last());
        } else {
            for (const auto& id : ids)
                f->wrH(3, id);
        }
        // Written even when the id is null, because the reader takes this handle whenever the flag
        // is set.
        f->wrH(3, r->seqendId());
    }
};

namespace {

constexpr OdDbFieldIo kDwgIo{.dwgIn = &OdDbBlockReferenceIo::dwgIn, .dwgOut = &OdDbBlockReferenceIo::dwgOut};
constexpr OdDbFieldIo kHandlesIo{.dwgIn = &OdDbBlockReferenceIo::dwgInHandles,
                                 .dwgOut = &OdDbBlockReferenceIo::dwgOutHandles};

using namespace OdDbField;
// The DWG side is carried by the two custom rows and the block record between them, so the rows
// from position on have DXF codes but no DWG type. The scale defaults of 1 matter for DXF: a
// factor equal to its default is left out.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbBlockReference::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbBlockReference",
     .io = &kDwgIo},
    {.id = OdDbBlockReference::kBlockRecord,
     .name = "blockRecord",
     .type = kSymbolRef,
     .dxf = 2,
     .dwg = "H",
     .table = kBlockTable},
    {.id = OdDbBlockReference::kDwgHandles,
     .name = "dwgHandles",
     .type = kCustom,
     .dwg = "custom",
     .io = &kHandlesIo},
    {.id = OdDbBlockReference::kPosition, .name = "position", .type = kPoint3d, .dxf = 10},
    {.id = OdDbBlockReference::kScaleX,
     .name = "scaleX",
     .type = kDouble,
     .dxf = 41,
     .def = {1},
     .flags = kDxfSkipDefault},
    {.id = OdDbBlockReference::kScaleY,
     .name = "scaleY",
     .type = kDouble,
     .dxf = 42,
     .def = {1},
     .flags = kDxfSkipDefault},
    {.id = OdDbBlockReference::kScaleZ,
     .name = "scaleZ",
     .type = kDouble,
     .dxf = 43,
     .def = {1},
     .flags = kDxfSkipDefault},
    {.id = OdDbBlockReference::kRotation,
     .name = "rotation",
     .type = kAngle,
     .dxf = 50,
     .flags = kDxfSkipDefault},
    {.id = OdDbBlockReference::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbBlockReference, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

constexpr OdDbFieldDef kMInsertRows[] = {
    {.id = OdDbMInsertBlock::kColumns, .name = "columns", .type = kInt16, .dxf = 70, .dwg = "BS", .def = {1}},
    {.id = OdDbMInsertBlock::kRows, .name = "rows", .type = kInt16, .dxf = 71, .dwg = "BS", .def = {1}},
    {.id = OdDbMInsertBlock::kColumnSpacing,
     .name = "columnSpacing",
     .type = kDouble,
     .dxf = 44,
     .dwg = "BD"},
    {.id = OdDbMInsertBlock::kRowSpacing, .name = "rowSpacing", .type = kDouble, .dxf = 45, .dwg = "BD"},
};
// The ids of these rows continue after those of the base class, hence the offset of kFieldCount.
ODDB_CHECK_FIELD_ROWS(kMInsertRows, OdDbMInsertBlock, OdDbBlockReference::kFieldCount);

// The OCS of a +Z normal is the world system, so callers can skip the matrix. The length does not
// matter: (0,0,2) passes, while (0,0,-1) does not.
bool isZ(const OdGeVector3d& n) {
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

}  // namespace

const OdDbFieldTable& OdDbBlockReference::fields() {
    return kTable;
}

// Built on the first call, as it chains to the table that the base class returns.
const OdDbFieldTable& OdDbMInsertBlock::fields() {
    static const OdDbFieldTable table(&OdDbBlockReference::fields(), kMInsertRows);
    return table;
}

OdGePoint3d OdDbBlockReference::position() const {
    OdGePoint3d p = fieldPoint(kPosition);
    return isZ(normal()) ? p : p.transformBy(odDbOcsToWcs(normal()));
}

// Converts with the normal in force now. A caller that changes both must set the normal first, or
// the point is stored for the wrong OCS.
void OdDbBlockReference::setPosition(const OdGePoint3d& p) {
    OdGePoint3d q = p;
    setFieldPoint(kPosition, isZ(normal()) ? q : q.transformBy(odDbWcsToOcs(normal())));
}

// Keeps the insert where it is in the world: the position is read under the old normal and stored
// again under the new one. With the DXF arbitrary axis rule, world (1,2,3) is stored as (-1,2,-3)
// once the normal becomes (0,0,-1).
void OdDbBlockReference::setNormal(const OdGeVector3d& n) {
    OdGePoint3d p = position();
    setFieldVector(kNormal, odDbSafeNormal(n));
    setPosition(p);
}

OdGeScale3d OdDbBlockReference::scaleFactors() const {
    return OdGeScale3d(fieldDouble(kScaleX), fieldDouble(kScaleY), fieldDouble(kScaleZ));
}

void OdDbBlockReference::setScaleFactors(const OdGeScale3d& s) {
    // A factor too small or too large to invert (or not a number) would make the insert unusable.
    auto usable = [](double f) { return std::fabs(f) > 1e-15 && std::fabs(f) < 1e99; };
    // All three are checked before the first is stored, so a throw leaves the old scale whole.
    if (!usable(s.sx) || !usable(s.sy) || !usable(s.sz))
        throw OdError(eInvalidInput);
    setFieldDouble(kScaleX, s.sx);
    setFieldDouble(kScaleY, s.sy);
    setFieldDouble(kScaleZ, s.sz);
}

// Without a block that opens, the origin is taken as zero.
OdGeMatrix3d OdDbBlockReference::blockTransform() const {
    OdGePoint3d origin;
    if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockTableRecord().openObject()))
        origin = block->origin();
    OdGeMatrix3d rot;
    rot.setToRotation(rotation(), OdGeVector3d(0, 0, 1));
    // Applied from right to left: the block origin moves to zero, then come scale, rotation about
    // Z, the turn into the OCS and the move to the position. With origin (1,0,0), scale 2, no
    // rotation and position (10,0,0), block point (2,0,0) goes to (1,0,0), (2,0,0) and finally
    // (12,0,0).
    return OdGeMatrix3d::translation(position().asVector()) * odDbOcsToWcs(normal()) * rot *
           OdGeMatrix3d::scaling(scaleFactors()) * OdGeMatrix3d::translation(-origin.asVector());
}

// The reverse of blockTransform. The scale factors are the lengths of the three axes, and both
// error returns come before any field is changed.
OdResult OdDbBlockReference::setBlockTransform(const OdGeMatrix3d& m) {
    OdGePoint3d origin;
    if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockTableRecord().openObject()))
        origin = block->origin();
    OdGeVector3d x = m.getCsXAxis(), y = m.getCsYAxis(), z = m.getCsZAxis();
    double sx = x.length(), sy = y.length(), sz = z.length();
    // An axis with almost no length has no usable direction, so no normal or rotation could be
    // derived from it.
    if (sx < 1e-14 || sy < 1e-14 || sz < 1e-14)
        return eInvalidInput;
    // The axes must be square to each other, as position, normal, rotation and scale cannot
    // express shear. The tolerance is multiplied by the lengths, so it limits the angle and not
    // the size.
    if (std::fabs(x.dotProduct(y)) > 1e-9 * sx * sy || std::fabs(x.dotProduct(z)) > 1e-9 * sx * sz ||
        std::fabs(y.dotProduct(z)) > 1e-9 * sy * sz)
        return eCannotScaleNonUniformly;
    // A mirrored frame keeps the normal of x cross y and puts the reflection into a negative z scale.
    OdGeVector3d n = x.crossProduct(y).normal();
    // Mirroring in X gives axes (-1,0,0), (0,1,0), (0,0,1): n becomes (0,0,-1), its dot product
    // with z is -1, and the scale ends as (1,1,-1). The transform is the same as with scale
    // (-1,1,1), but the signs of the fields are not preserved.
    if (n.dotProduct(z) < 0)
        sz = -sz;
    // The rotation is measured from the OCS X axis of n, the same axis from which blockTransform
    // turns.
    OdGeVector3d refX = odDbOcsXAxis(n);
    double rot = refX.angleTo(x, n);
    // blockTransform takes the block origin to the position, so the new position is the image of
    // the origin under m.
    OdGePoint3d pos = origin;
    pos.transformBy(m);
    // Stored directly and before the position: setNormal would first carry the old position over,
    // only for it to be replaced on the next line.
    setFieldVector(kNormal, n);
    setPosition(pos);
    setRotation(rot);
    setScaleFactors(OdGeScale3d(sx, sy, sz));
    return eOk;
}

// Creates the record, so it is meant for writing. Readers use attributesOrNone, which costs a
// plain reference no allocation.
OdDbBlockReference::Attributes& OdDbBlockReference::attributes() {
    if (!m_attributes)
        m_attributes = std::make_unique<Attributes>();
    return *m_attributes;
}

const OdDbBlockReference::Attributes& OdDbBlockReference::attributesOrNone() const {
    // One shared empty record lets the accessors return references even when there are no
    // attributes.
    static const Attributes kNone;
    return m_attributes ? *m_attributes : kNone;
}

OdDbObjectId OdDbBlockReference::appendAttribute(OdDbAttribute* attribute) {
    // A null pointer throws before anything is changed.
    if (!attribute)
        throw OdError(eNullEntityPointer);
    OdDbDatabase* db = database();
    if (!db) {
        // Held until the reference is appended to a block (see heldAttributes()).
        attributes().held.push_back(OdDbEntityPtr(attribute));
        return OdDbObjectId();
    }
    assertWriteEnabled();
    if (attribute->layerId().isNull())
        attribute->setLayer(layerId());
    // The reference becomes the owner of the attribute, and the id is listed in order of
    // appending.
    OdDbObjectId id = db->addOdDbObject(attribute, objectId());
    Attributes& a = attributes();
    a.ids.push_back(id);
    // The SEQEND is made along with the first attribute and then kept for the later ones.
    if (a.seqend.isNull()) {
        OdDbSequenceEndPtr seqend = OdDbSequenceEnd::createObject();
        seqend->setLayer(layerId());
        a.seqend = db->addOdDbObject(seqend, objectId());
    }
    return id;
}

// Visits attributes in the database only; held copies have no ids and are left out. The holder
// serves as an id list and is not added to a database.
OdDbObjectIteratorPtr OdDbBlockReference::attributeIterator() const {
    // The block iterator walks any id list.
    OdDbBlockTableRecordPtr holder = OdDbBlockTableRecord::createObject();
    for (const auto& id : attributeIds())
        holder->addLoadedEntity(id);
    return holder->newIterator();
}

namespace {
// The blocks whose extents are being summed on this thread, outermost first: a block met again
// inside itself is counted once (a cycle of two references each would otherwise double per level).
thread_local std::vector<OdDbObjectId> t_extentsChain;

}  // namespace

OdDbExtentsChainGuard::OdDbExtentsChainGuard(const OdDbObjectId& block) {
    // A block already in the chain is not pushed again, and m_entered stays false so that the
    // destructor does not pop an entry belonging to an outer guard. If A contains B and B contains
    // A, the second guard for A reports false.
    if (std::find(t_extentsChain.begin(), t_extentsChain.end(), block) != t_extentsChain.end())
        return;
    t_extentsChain.push_back(block);
    m_entered = true;
}

// Pops the last entry without comparing it, so guards must end in the reverse order of their
// making, as local variables do.
OdDbExtentsChainGuard::~OdDbExtentsChainGuard() {
    if (m_entered)
        t_extentsChain.pop_back();
}

// Grows ext and does not reset it, so calls can be added up. Nested references are followed
// recursively; other entities are measured on a transformed copy, leaving the originals untouched.
void odDbAddTransformedExtents(const OdDbObjectIdArray& entityIds, const OdGeMatrix3d& xform,
                               OdGeExtents3d& ext, int depth) {
    if (depth > 32)
        return;  // a last guard; cycles end at the chain check below
    for (const auto& id : entityIds) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        if (!ent || ent->visibility() == OdDb::kInvisible)
            continue;
        // Of the attribute definitions only the constant ones show in a reference (as their text).
        if (auto def = OdDbAttributeDefinition::cast(ent); def && (!def->isConstant() || def->isInvisible()))
            continue;
        if (auto ref = OdDbBlockReference::cast(ent)) {
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject());
            // Lives to the end of this loop pass, so the block counts as entered during the whole
            // recursion below.
            const OdDbExtentsChainGuard entry(ref->blockTableRecord());
            // The nested transform stands on the right because it applies first: from the inner
            // block to the outer one, then on through xform.
            if (block && entry.entered())
                odDbAddTransformedExtents(block->entityIds(), xform * ref->blockTransform(), ext, depth + 1);
            // Attributes already have the coordinates of the block that holds the reference, so
            // they take xform alone, without blockTransform. They are counted even if the block
            // itself was skipped as a cycle.
            for (const auto& attId : ref->attributeIds()) {
                OdDbEntityPtr att = OdDbEntity::cast(attId.openObject());
                OdDbEntityPtr copy;
                OdGeExtents3d e;
                if (att && att->visibility() == OdDb::kVisible &&
                    att->getTransformedCopy(xform, copy) == eOk && copy->getGeomExtents(e) == eOk)
                    ext.addExt(e);
            }
            continue;
        }
        OdDbEntityPtr copy;
        OdGeExtents3d e;
        if (ent->getTransformedCopy(xform, copy) == eOk) {
            if (copy->getGeomExtents(e) == eOk && e.isValidExtents())
                ext.addExt(e);
            continue;
        }
        // Reached when the entity refuses the transform, as a circle may under uneven scaling. Its
        // pieces are measured instead, and an entity that cannot be exploded adds nothing.
        OdRxObjectPtrArray pieces;
        if (ent->explode(pieces) != eOk)
            continue;
        for (auto& piece : pieces) {
            OdDbEntityPtr part = OdDbEntity::cast(piece);
            if (part && part->getTransformedCopy(xform, copy) == eOk && copy->getGeomExtents(e) == eOk &&
                e.isValidExtents())
                ext.addExt(e);
        }
    }
}

OdResult OdDbBlockReference::getGeomExtents(OdGeExtents3d& extents) const {
    // The caller's extents are replaced, not extended.
    extents = OdGeExtents3d();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockTableRecord().openObject());
    // Entering its own block here keeps a reference to the same block, found deeper inside, from
    // being measured again.
    const OdDbExtentsChainGuard entry(blockTableRecord());
    if (block && entry.entered())
        odDbAddTransformedExtents(block->entityIds(), blockTransform(), extents);
    forEachAttribute([&](OdDbEntity* att) {
        OdGeExtents3d e;
        if (att->visibility() == OdDb::kVisible && att->getGeomExtents(e) == eOk)
            extents.addExt(e);
    });
    // An empty block without visible attributes leaves the extents invalid, which callers receive
    // as an error.
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbBlockReference::transformBy(const OdGeMatrix3d& xform) {
    // The new matrix goes on the left, as it acts on world coordinates after the block has been
    // placed. If it cannot be split, the attributes stay unmoved too, so they keep in step with
    // the insert.
    OdResult res = setBlockTransform(xform * blockTransform());
    if (res != eOk)
        return res;
    forEachAttribute([&](OdDbEntity* att) { att->transformBy(xform); }, OdDb::kForWrite);
    return eOk;
}

// Goes down one level: a nested reference that accepts xform comes out as a reference. When
// eExplodeBeforeTransform is returned, copies added earlier remain in entitySet.
OdResult odDbExplodeBlock(const OdDbObjectId& blockId, const OdGeMatrix3d& xform,
                          const OdDbEntity* properties, OdRxObjectPtrArray& entitySet) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block)
        return eInvalidInput;
    OdDbDatabase* db = block->database();
    OdDbObjectId layer0 = db ? db->getLayerZeroId() : OdDbObjectId();
    for (const auto& id : block->entityIds()) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        // Definitions are only the patterns for attributes; OdDbBlockReference::explode adds the
        // actual values as texts.
        if (!ent || ent->isKindOf(OdDbAttributeDefinition::desc()))
            continue;
        OdDbEntityPtr copy;
        if (ent->getTransformedCopy(xform, copy) != eOk) {
            // Non-uniform scaling of curves that cannot take it: explode them first.
            OdRxObjectPtrArray pieces;
            if (ent->explode(pieces) != eOk)
                return eExplodeBeforeTransform;
            for (auto& piece : pieces) {
                OdDbEntityPtr part = OdDbEntity::cast(piece);
                if (part && part->getTransformedCopy(xform, copy) == eOk)
                    entitySet.push_back(copy);
            }
            continue;
        }
        // Entities on layer 0 and with ByBlock properties take those of the reference.
        if (properties) {
            if (copy->layerId() == layer0)
                copy->setLayer(properties->layerId());
            if (copy->color().isByBlock())
                copy->setColor(properties->color());
            if (copy->lineWeight() == OdDb::kLnWtByBlock)
                copy->setLineWeight(properties->lineWeight());
        }
        entitySet.push_back(copy);
    }
    return eOk;
}

OdResult OdDbBlockReference::explode(OdRxObjectPtrArray& entitySet) const {
    OdResult res = odDbExplodeBlock(blockTableRecord(), blockTransform(), this, entitySet);
    if (res != eOk)
        return res;
    // Loose attributes would have no reference to belong to, so they become texts with the same
    // properties.
    forEachAttribute([&](OdDbEntity* ent) {
        auto* att = dynamic_cast<OdDbAttribute*>(ent);
        if (!att || att->isInvisible())
            return;
        // A multi-line attribute leaves its lines as the multi-line text they are.
        if (OdDbMTextPtr lines = att->getMTextAttribute()) {
            lines->setPropertiesFrom(att);
            entitySet.push_back(lines);
            return;
        }
        OdDbTextPtr text = OdDbText::createObject();
        text->setPropertiesFrom(att);
        text->copyTextFrom(att);
        entitySet.push_back(text);
    });
    return eOk;
}

OdResult OdDbBlockReference::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(position());
    return eOk;
}

// There is a single grip, so any index means the whole insert. Going through transformBy carries
// the attributes along.
OdResult OdDbBlockReference::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    if (indices.empty())
        return eOk;
    return transformBy(OdGeMatrix3d::translation(offset));
}

OdResult OdDbBlockReference::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // The value must still be read to move past the group. The same code in the AcDbEntity part is
    // left to the base class.
    if (code == 66 && subclass != L"AcDbEntity") {
        filer->rdInt32();  // attributes follow: the reader attaches them
        return eOk;
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

void OdDbBlockReference::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    if (filer->dwgVersion() > OdDb::vAC09)
        filer->wrSubclassMarker(dxfSubclass());
    // Tells a DXF reader that attribute entities follow, so it is written only when there are some
    // in the database.
    if (!attributeIds().isEmpty())
        filer->wrInt16(66, 1);
    dxfOutRows(filer, 0, dxfSubclass());
}

void OdDbBlockReference::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    // A state copy (undo snapshots, deep clones before their ids are mapped): the same attribute objects.
    auto* src = static_cast<const OdDbBlockReference*>(source);
    // Copies the record but not the entities: ids and held pointers refer to the same objects as
    // in the source. A source without a record also clears that of the target.
    m_attributes = src->m_attributes ? std::make_unique<Attributes>(*src->m_attributes) : nullptr;
}

OdRxObjectPtr OdDbBlockReference::clone() const {
    OdRxObjectPtr copy = OdDbEntity::clone();
    auto* ref = static_cast<OdDbBlockReference*>(copy.get());
    // Drops any ids taken over from the source, so that changes to the clone cannot reach its
    // attributes. The SEQEND is dropped too; appendAttribute makes a new one.
    ref->m_attributes.reset();
    forEachAttribute([&](OdDbEntity* att) {
        if (OdDbEntityPtr held = OdDbEntity::cast(att->clone()))
            ref->attributes().held.push_back(held);
    });
    return copy;
}

// Attributes that do not open are skipped. The mode applies to the database ones; held copies are
// passed directly.
void OdDbBlockReference::forEachAttribute(const std::function<void(OdDbEntity*)>& fn, OdDb::OpenMode mode) const {
    if (!m_attributes)
        return;
    for (const auto& id : m_attributes->ids) {
        if (OdDbEntityPtr att = OdDbEntity::cast(id.openObject(mode)))
            fn(att.get());
    }
    for (const auto& att : m_attributes->held)
        fn(att.get());
}

void OdDbBlockReference::appendHeldAttributes() {
    if (!m_attributes)
        return;
    // The list is emptied before the loop because appendAttribute, when there is no database,
    // pushes into held again and would change the vector being walked.
    std::vector<OdDbEntityPtr> held = std::move(m_attributes->held);
    m_attributes->held.clear();
    for (const auto& ent : held) {
        if (auto* att = dynamic_cast<OdDbAttribute*>(ent.get()))
            appendAttribute(att);
    }
}

void OdDbBlockReference::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    if (!m_attributes)
        return;
    for (auto& id : m_attributes->ids) {
        idMap.translate(id);
    }
    idMap.translate(m_attributes->seqend);
}

// Reports attributes and SEQEND as owned, so that whatever follows hard ownership takes them along
// with the reference.
void OdDbBlockReference::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbEntity::getHardReferences(owned, pointers);
    owned.append(attributeIds());
    if (!seqendId().isNull())
        owned.push_back(seqendId());
}

void OdDbBlockReference::subErase(bool erasing) {
    // The attributes and the SEQEND that ends them go and come back with the reference.
    OdDbObjectIdArray owned = attributeIds();
    if (!seqendId().isNull())
        owned.push_back(seqendId());
    for (const auto& id : owned) {
        // Erased objects must be opened as well, or bringing the reference back could not bring
        // back its attributes.
        OdDbObjectPtr obj = id.openObject(OdDb::kForWrite, true);
        // Skips objects already in the wanted state, such as an attribute erased earlier on its
        // own.
        if (obj && obj->isErased() != erasing)
            obj->erase(erasing);
    }
}

OdDbObjectPtr OdDbBlockReference::deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    OdDbObjectPtr copy = OdDbEntity::deepClone(idMap, owner, isPrimary);
    auto* ref = static_cast<OdDbBlockReference*>(copy.get());
    // The attributes and the SEQEND belong to the copy.
    OdDbObjectIdArray atts;
    for (const auto& id : attributeIds()) {
        OdDbObjectPtr att = id.openObject();
        // Cloned with the new reference as owner and not as primary, since they come along only as
        // its parts.
        if (att)
            atts.push_back(att->deepClone(idMap, ref, false)->objectId());
    }
    OdDbObjectId seqendCopy;
    if (OdDbObjectPtr seqend = seqendId().openObject())
        seqendCopy = seqend->deepClone(idMap, ref, false)->objectId();
    // The last condition matters when the copy took over the source's record: its ids must be
    // replaced even by empty ones, or both references would list the same attributes.
    if (!atts.isEmpty() || !seqendCopy.isNull() || ref->m_attributes) {
        ref->attributes().ids = atts;
        ref->attributes().seqend = seqendCopy;
    }
    return copy;
}

// Multiple inserts.

void OdDbMInsertBlock::setColumns(int n) {
    // The upper limit is the largest value of the 16-bit field; zero is refused because a grid has
    // at least one cell.
    if (n < 1 || n > 32767)
        throw OdError(eInvalidInput);
    setFieldInt(kColumns, n);
}

void OdDbMInsertBlock::setRows(int n) {
    if (n < 1 || n > 32767)
        throw OdError(eInvalidInput);
    setFieldInt(kRows, n);
}

OdResult OdDbMInsertBlock::getGeomExtents(OdGeExtents3d& extents) const {
    OdGeExtents3d one;
    OdResult res = OdDbBlockReference::getGeomExtents(one);
    if (res != eOk)
        return res;
    // The grid runs along the rotated X and Y of the reference.
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n);
    x.rotateBy(rotation(), n);
    OdGeVector3d y = n.crossProduct(x);
    extents = one;
    // The four corner cells bound the whole grid, since all others lie between them. With 3
    // columns 10 apart and 2 rows 5 apart, unrotated, the shifts are (20,5), (20,0) and (0,5).
    OdGeVector3d far = x * (columnSpacing() * (columns() - 1)) + y * (rowSpacing() * (rows() - 1));
    OdGeExtents3d shifted = one;
    shifted.translate(far);
    extents.addExt(shifted);
    // The two side corners are needed once the grid is rotated: at 45 degrees they stick out past
    // the box around the first and the far cell.
    OdGeExtents3d cx = one, cy = one;
    cx.translate(x * (columnSpacing() * (columns() - 1)));
    cy.translate(y * (rowSpacing() * (rows() - 1)));
    extents.addExt(cx);
    extents.addExt(cy);
    return eOk;
}

OdResult OdDbMInsertBlock::explode(OdRxObjectPtrArray& entitySet) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n);
    x.rotateBy(rotation(), n);
    OdGeVector3d y = n.crossProduct(x);
    // Each cell is a block reference of its own.
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < columns(); ++c) {
            OdDbBlockReferencePtr cell = OdDbBlockReference::createObject();
            cell->setPropertiesFrom(this);
            cell->setBlockTableRecord(blockTableRecord());
            // Must come before setPosition, which converts the world point with the cell's normal.
            cell->setNormal(n);
            // The first cell sits on the position itself. With a rotation of 90 degrees about +Z
            // and a column spacing of 10, column 1 lands at the position plus (0,10,0).
            cell->setPosition(position() + x * (columnSpacing() * c) + y * (rowSpacing() * r));
            cell->setRotation(rotation());
            cell->setScaleFactors(scaleFactors());
            entitySet.push_back(cell);
        }
    }
    return eOk;
}
