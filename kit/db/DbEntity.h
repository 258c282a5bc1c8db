#pragma once

#include <cstdint>

#include "kit/db/CmColor.h"
#include "kit/db/DbGripData.h"
#include "kit/db/DbObject.h"
#include "kit/db/DbSubentId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3dArray.h"
#include "kit/ge/GeVector3d.h"

class OdDbEntity;
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;
using OdRxObjectPtrArray = OdArray<OdRxObjectPtr>;
class OdDbBlockTableRecord;

// Properties few entities set, kept with the object's other rare data when one is: a plain line pays
// nothing for them.
struct OdDbEntityRare {
    OdDbObjectId materialId;
    OdString plotStyleName;
    OdString pendingLayer;  // layer name read from a file that does not define it
    OdString colorName;     // the colour's name in its colour book
    OdString bookName;
    bool isEmpty() const {
        return materialId.isNull() && plotStyleName.isEmpty() && pendingLayer.isEmpty() && colorName.isEmpty() &&
               bookName.isEmpty();
    }
};

// A drawable object of a block: the properties every entity has, and the geometric operations.
class OdDbEntity : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbEntity);

    OdDbEntity() = default;

    // The block that owns the entity (its owner id).
    OdDbObjectId blockId() const { return ownerId(); }

    OdDbObjectId layerId() const { return m_layerId; }
    OdString layer() const;
    void setLayer(const OdDbObjectId& id);
    // By name in the entity's database; a missing layer gives eKeyNotFound.
    OdResult setLayer(const OdString& name);

    OdCmColor color() const;
    void setColor(const OdCmColor& c);
    std::int16_t colorIndex() const { return m_color.colorIndex(); }
    void setColorIndex(std::int16_t aci);

    OdDbObjectId linetypeId() const { return m_linetypeId; }
    OdString linetype() const;
    void setLinetype(const OdDbObjectId& id);
    OdResult setLinetype(const OdString& name);
    double linetypeScale() const { return m_linetypeScale; }
    void setLinetypeScale(double s);

    OdDb::LineWeight lineWeight() const { return OdDb::LineWeight(m_entityLineWeight); }
    void setLineWeight(OdDb::LineWeight w);
    OdDb::Visibility visibility() const { return m_entityInvisible ? OdDb::kInvisible : OdDb::kVisible; }
    void setVisibility(OdDb::Visibility v);
    OdCmTransparency transparency() const { return m_transparency; }
    void setTransparency(const OdCmTransparency& t);
    OdString plotStyleName() const { return entityRare() ? entityRare()->plotStyleName : OdString(); }
    void setPlotStyleName(const OdString& name);
    OdDbObjectId materialId() const { return entityRare() ? entityRare()->materialId : OdDbObjectId(); }
    void setMaterial(const OdDbObjectId& id);
    // DWG entity mode of paper-space entities; kept for round trips.
    bool isInPaperSpace() const;

    // Layer "0", ByLayer colour, linetype and lineweight of a new entity, or the current ones of db.
    void setDatabaseDefaults(OdDbDatabase* db = nullptr);
    // Takes layer, colour, linetype (and scale), lineweight, visibility and transparency of another entity.
    void setPropertiesFrom(const OdDbEntity* other);

    // Geometry. Classes without geometry give eInvalidExtents / eNotApplicable.
    virtual OdResult getGeomExtents(OdGeExtents3d& extents) const;
    virtual OdResult transformBy(const OdGeMatrix3d& xform);
    // A transformed copy; classes that cannot take a matrix (non-uniform scaling of a circle, say)
    // give the exploded-and-transformed form or eCannotScaleNonUniformly.
    virtual OdResult getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const;
    // Simpler entities that draw the same; not in any database.
    virtual OdResult explode(OdRxObjectPtrArray& entitySet) const;
    // Explodes into the owner block: the pieces are appended there and this entity is erased.
    OdResult explodeToBlock(OdDbBlockTableRecord* block, OdDbObjectIdArray* ids = nullptr);
    virtual OdResult getGripPoints(OdGePoint3dArray& gripPoints) const;
    // The grips as grip data, one per grip point, numbered in order.
    OdResult getGripData(OdDbGripDataPtrArray& grips) const;
    virtual OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset);
    // The grip protocol of editors: grips as data for a view (unit size, grip size in pixels, view
    // direction), moved by their data; the entity hears when a grip edit and its drag start, end or
    // are abandoned, and says whether editors drag a copy of it (true) or itself.
    virtual OdResult getGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                                   const OdGeVector3d& curViewDir, int bitFlags) const;
    virtual OdResult moveGripPointsAt(const OdDbGripDataPtrArray& grips, const OdGeVector3d& offset,
                                      int bitFlags);
    virtual void gripStatus(OdDbGripOperations::GripStatus status) { (void)status; }
    virtual void dragStatus(OdDbGripOperations::DragStat status) { (void)status; }
    virtual bool cloneMeForDragging() { return true; }
    virtual OdResult getStretchPoints(OdGePoint3dArray& points) const { return getGripPoints(points); }
    virtual OdResult moveStretchPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
        return moveGripPointsAt(indices, offset);
    }
    // Snap points of one kind near pickPoint (lastPoint is the point the user came from, for
    // perpendicular and tangent snaps). The base class answers from the grips for end points only.
    virtual OdResult getOsnapPoints(OdDb::OsnapMode mode, const OdGePoint3d& pickPoint,
                                    const OdGePoint3d& lastPoint, OdGePoint3dArray& snapPoints) const;
    // The full form: the selection marker (0 for the whole entity) and the view's world-to-eye matrix,
    // which apparent intersections and nearest points inside block references are seen through.
    // geomIds receives the ids of nested entities a snap point came from (block references).
    OdResult getOsnapPoints(OdDb::OsnapMode mode, OdGsMarker gsSelectionMark, const OdGePoint3d& pickPoint,
                            const OdGePoint3d& lastPoint, const OdGeMatrix3d& viewXform,
                            OdGePoint3dArray& snapPoints, OdDbObjectIdArray& geomIds) const;
    // The same for an entity seen inside a block reference: insertionMat takes the entity's coordinates
    // to the world's; pick and snap points stay in the entity's coordinates.
    OdResult getOsnapPoints(OdDb::OsnapMode mode, OdGsMarker gsSelectionMark, const OdGePoint3d& pickPoint,
                            const OdGePoint3d& lastPoint, const OdGeMatrix3d& viewXform,
                            OdGePoint3dArray& snapPoints, OdDbObjectIdArray& geomIds,
                            const OdGeMatrix3d& insertionMat) const;
    // Where this entity meets another (curves, polylines, and the entities of block references). The
    // pieces' extents are compared before any exact intersection, so two long polylines cost about
    // their segments that overlap, not every pair.
    OdResult intersectWith(const OdDbEntity* other, OdDb::Intersect type, OdGePoint3dArray& points,
                           OdGsMarker thisGsMarker = 0, OdGsMarker otherGsMarker = 0) const;

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    OdResult audit(OdDbAuditInfo* info) override;

    // DXF subclass marker of the entity's own data ("AcDbLine", ...); empty for R12-only entities.
    virtual OdString dxfSubclass() const { return OdString(); }

protected:
    // Groups of the AcDbEntity part (8, 6, 62, 370, ...); answers whether the code was one of them.
    bool dxfInEntityGroup(OdDbDxfFiler* filer, int code);
    void dxfOutEntityGroups(OdDbDxfFiler* filer) const;

private:
    void setColorNames(const OdString& colorName, const OdString& bookName);
    const OdString& pendingLayer() const;

    // Four words; the line weight, visibility and paper-space flag sit in the object part's first word.
    OdCmEntityColor m_color;
    OdCmTransparency m_transparency;
    OdDbObjectId m_layerId;
    OdDbObjectId m_linetypeId;
    double m_linetypeScale = 1.0;

public:
    // Readers set what the file says before the entity has an owner.
    void setInPaperSpaceFlag(bool v) { m_entityInPaperSpace = v; }
};

// Geometry of no size (a zero-length line, a circle or arc of no radius, an ellipse without an axis,
// a spline on one point) or a block reference to a missing block: snaps and grips answer nothing.
bool odDbIsDegenerate(const OdDbEntity* entity);
