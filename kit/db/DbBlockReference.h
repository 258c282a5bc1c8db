#pragma once

#include <functional>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeScale3d.h"

class OdDbAttribute;

// An insert of a block: position, scale, rotation and normal, and the attributes it owns.
class OdDbBlockReference : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbBlockReference);
    ODDB_DECLARE_FIELDS();

    enum {
        kDwgData,
        kBlockRecord,
        kDwgHandles,
        kPosition,
        kScaleX,
        kScaleY,
        kScaleZ,
        kRotation,
        kNormal,
        kFieldCount
    };

    OdDbBlockReference() = default;

    OdDbObjectId blockTableRecord() const { return fieldId(kBlockRecord); }
    void setBlockTableRecord(const OdDbObjectId& id) { setFieldId(kBlockRecord, id); }
    // In world coordinates (the files keep it in the OCS).
    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& p);
    OdGeScale3d scaleFactors() const;
    // Every factor must lie above 1e-15 and below 1e99 in magnitude; others give eInvalidInput (raised).
    void setScaleFactors(const OdGeScale3d& s);
    double rotation() const { return fieldDouble(kRotation); }
    void setRotation(double radians) { setFieldDouble(kRotation, radians); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    // Block coordinates to world: position, normal, rotation and scale about the block's origin.
    OdGeMatrix3d blockTransform() const;
    // Sets position, normal, rotation and scale from a matrix (it must not shear).
    OdResult setBlockTransform(const OdGeMatrix3d& m);

    // Attributes. A reference outside any database holds the ones appended to it (a null id is returned)
    // until it is appended to a block; they join the database with it.
    OdDbObjectId appendAttribute(OdDbAttribute* attribute);
    OdDbObjectIteratorPtr attributeIterator() const;
    const OdDbObjectIdArray& attributeIds() const { return attributesOrNone().ids; }
    void addLoadedAttribute(const OdDbObjectId& id) { attributes().ids.push_back(id); }
    void setLoadedAttributes(const OdDbObjectIdArray& ids) { attributes().ids = ids; }
    OdDbObjectId seqendId() const { return attributesOrNone().seqend; }
    void setSeqendId(const OdDbObjectId& id) { attributes().seqend = id; }
    // A copy made by clone() holds copies of the source's attributes (as it is not in a drawing, it cannot
    // own attribute objects there); they become its attributes when it is appended to a block. Sharing the
    // source's attributes instead would let the transform of a preview or a copy move the original's texts.
    const std::vector<OdDbEntityPtr>& heldAttributes() const { return attributesOrNone().held; }
    // Appends the held attributes to the drawing as this reference's own; the reference must be in one.
    void appendHeldAttributes();
    // Calls fn with each attribute: the drawing's, then the held copies.
    void forEachAttribute(const std::function<void(OdDbEntity*)>& fn, OdDb::OpenMode mode = OdDb::kForRead) const;
    OdRxObjectPtr clone() const override;

    OdString dxfSubclass() const override { return L"AcDbBlockReference"; }
    // The union of the block's entities under the block transform, and of the attributes.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // The block's entities transformed (attribute definitions left out), then the attributes as texts.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;
    OdDbObjectPtr deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const override;

protected:
    friend struct OdDbBlockReferenceIo;
    // What only some references have: their attributes and the SEQEND that ends them, the copies a
    // clone holds, and what a DWG record announces of them until its handles are read. Apart, made on
    // first use: the tens of thousands of plain references of a drawing pay a pointer each for it.
    struct Attributes {
        OdDbObjectIdArray ids;
        OdDbObjectId seqend;
        std::vector<OdDbEntityPtr> held;
        std::int32_t dwgCount = 0;
        bool dwgHas = false;
    };
    Attributes& attributes();
    const Attributes& attributesOrNone() const;

private:
    std::unique_ptr<Attributes> m_attributes;
};
using OdDbBlockReferencePtr = OdSmartPtr<OdDbBlockReference>;

// Marks a block as being measured on this thread while it lives: a block met again inside itself, through
// references or dimensions, is not measured again (entered() is false for it).
class OdDbExtentsChainGuard {
public:
    explicit OdDbExtentsChainGuard(const OdDbObjectId& block);
    ~OdDbExtentsChainGuard();
    OdDbExtentsChainGuard(const OdDbExtentsChainGuard&) = delete;
    OdDbExtentsChainGuard& operator=(const OdDbExtentsChainGuard&) = delete;
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// Extents of entities under a transform, with entities that cannot take the transform exploded first
// (shared by block references, dimensions and other block-based entities).
void odDbAddTransformedExtents(const OdDbObjectIdArray& entityIds, const OdGeMatrix3d& xform,
                               OdGeExtents3d& ext, int depth = 0);
// The entities of a block transformed (copies, not in a database).
OdResult odDbExplodeBlock(const OdDbObjectId& blockId, const OdGeMatrix3d& xform,
                          const OdDbEntity* properties, OdRxObjectPtrArray& entitySet);
