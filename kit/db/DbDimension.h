#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GeScale3d.h"

class OdDbBlockTableRecord;
class OdDbDimStyleTableRecord;
using OdDbDimStyleTableRecordPtr = OdSmartPtr<OdDbDimStyleTableRecord>;

// Base of the dimensions. A dimension shows itself through an anonymous block (*D...) that the program
// that wrote the drawing generated; the kit draws, measures and explodes that block.
class OdDbDimension : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbDimension);
    ODDB_DECLARE_FIELDS();

    enum {
        kClassVersion,
        kNormal,
        kTextPosition,
        kElevation,
        kFlags,
        kUserText,
        kTextRotation,
        kHorizontalRotation,
        kInsScale,
        kInsRotation,
        kAttachment,
        kLineSpacingStyle,
        kLineSpacingFactor,
        kMeasurement,
        kUnknownBit,
        kFlipArrow1,
        kFlipArrow2,
        kClonePoint,
        kDimStyle,
        kBlock,
        kDxfType,
        kFieldCount
    };
    // The dimension kinds of DXF group 70.
    enum Kind {
        kRotated = 0,
        kAligned = 1,
        kAngular2Line = 2,
        kDiameter = 3,
        kRadius = 4,
        kAngular3Point = 5,
        kOrdinate = 6
    };

    OdDbDimension() = default;

    OdDbObjectId dimBlockId() const { return fieldId(kBlock); }
    void setDimBlockId(const OdDbObjectId& id) { setFieldId(kBlock, id); }
    OdDbObjectId dimensionStyle() const { return fieldId(kDimStyle); }
    void setDimensionStyle(const OdDbObjectId& id) { setFieldId(kDimStyle, id); }
    OdString dimensionText() const { return fieldString(kUserText); }
    void setDimensionText(const OdString& s) { setFieldString(kUserText, s); }
    OdGePoint3d textPosition() const;
    void setTextPosition(const OdGePoint3d& p);
    bool isUsingDefaultTextPosition() const { return (fieldInt(kFlags) & 1) != 0; }
    double textRotation() const { return fieldDouble(kTextRotation); }
    void setTextRotation(double radians) { setFieldDouble(kTextRotation, radians); }
    double horizontalRotation() const { return fieldDouble(kHorizontalRotation); }
    double measurement() const { return fieldDouble(kMeasurement); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n) { setFieldVector(kNormal, n); }
    OdGePoint3d dimBlockPosition() const { return fieldPoint(kClonePoint); }
    OdGeScale3d dimBlockScale() const;
    // Where the block's coordinates land: clone point, normal, rotation and scale.
    OdGeMatrix3d dimBlockTransform() const;
    virtual Kind kind() const = 0;
    // The definition point (DXF 10), which the files keep with the kind-specific points.
    virtual unsigned defPointRow() const = 0;
    OdGePoint3d dimLinePoint() const { return fieldPoint(defPointRow()); }
    // The displayed text: the user text with "<>" replaced by the measurement (to dimdec places).
    OdString formatMeasurement(int decimals = 4) const;
    // The displayed text by the dimension style: the measurement times DIMLFAC to DIMDEC places (angles
    // in degrees to DIMADEC places), DIMPOST's prefix and suffix around it, then the user text.
    OdString measurementText() const;

    // The style this dimension draws with: its own style, the drawing's current one when it names none,
    // or the standard style when its own is missing (logged once per call), with the overrides the dimension keeps in its extended data ("ACAD",
    // "DSTYLE", then pairs of group code and value between braces) applied. A copy, not in a database.
    OdDbDimStyleTableRecordPtr effectiveStyle() const;
    // The dimension variables in effect: the dimension's own override, else its style's value.
    OdCmColor dimclrd() const;
    OdCmColor dimclre() const;
    OdCmColor dimclrt() const;
    double dimtxt() const;
    double dimasz() const;
    double dimgap() const;
    double dimexe() const;
    double dimexo() const;
    // Each writes the dimension's own override; its style stays as it is. A text height of 0 or less
    // and a negative arrow size, extension or offset are refused with eInvalidInput, a colour that
    // has no colour index (by RGB, by book) with eNotApplicable.
    void setDimclrd(const OdCmColor& color);
    void setDimclre(const OdCmColor& color);
    void setDimclrt(const OdCmColor& color);
    void setDimtxt(double v);
    void setDimasz(double v);
    void setDimgap(double v);
    void setDimexe(double v);
    void setDimexo(double v);
    // What the definition points measure: a length, or an angle in radians for angular kinds.
    double computedMeasurement() const;
    // The picture from the definition points and the effective style, in world coordinates: extension
    // lines, dimension line or arc, arrowheads, the text and the definition points (layer DEFPOINTS).
    // The entities are not in a database.
    OdResult generatePicture(OdRxObjectPtrArray& entities) const;
    // Replaces the picture block by a freshly generated anonymous block and stores the measurement.
    // The dimension must be in a database.
    OdResult recomputeDimBlock();
    // A picture under a transform (a transformed copy shares its original's block, placed through the
    // insertion fields) becomes a block of its own in world coordinates, the insertion fields cleared.
    // The dimension must be in a database.
    OdResult applyDimBlockTransform();
    // transformBy of a dimension in a drawing: its picture block is changed with it.
    OdResult transformInDrawing(const OdGeMatrix3d& xform);

    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    void composeForLoad(OdDb::SaveType type, OdDb::DwgVersion version) override;
    bool composesForLoad() const override { return true; }
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;

protected:
    // Puts a picture's entities into block, or into a new anonymous block of this dimension's when block
    // is null, and clears the insertion fields. The dimension must be in a database.
    OdResult placePicture(OdDbBlockTableRecord* block, const OdRxObjectPtrArray& pieces);
};
using OdDbDimensionPtr = OdSmartPtr<OdDbDimension>;

// The dimension style an entity (a dimension or a leader) draws with: the style styleId names, the
// current style (DIMSTYLE) when styleId is null, or the standard style when it is missing (traced), with the entity's own overrides from its extended data.
OdDbDimStyleTableRecordPtr odDbEffectiveDimStyle(const OdDbEntity* entity, const OdDbObjectId& styleId);

// The dimension's number as the style shows it: DIMLUNIT/DIMAUNIT units, DIMDEC/DIMADEC places,
// DIMRND rounding, DIMZIN/DIMAZIN zero suppression and DIMDSEP separator (lengths get DIMLFAC first).
OdString odDbFormatDimValue(const OdDbDimStyleTableRecord* style, double value, bool angular);

// Whether a line ending in this arrowhead block stops at the arrow's base (closed, open and box arrows,
// and the default filled arrow a null id stands for) rather than running on to its tip (dots, ticks).
bool odDbArrowTrimsLine(const OdDbObjectId& arrowBlock);

// The dimension class of a DXF DIMENSION by its group 70 (the low three bits).
OdRxClass* odDbDimensionClassForType(int dxfType);

#define ODDB_DECLARE_DIMENSION(ClassName, Subclass, KindValue, DefRow, ...) \
    class ClassName : public OdDbDimension {                                \
        ODRX_DECLARE_MEMBERS(ClassName);                                    \
        ODDB_DECLARE_FIELDS();                                              \
        enum { __VA_ARGS__, kFieldCount };                                  \
        ClassName() = default;                                              \
        Kind kind() const override { return KindValue; }                    \
        unsigned defPointRow() const override { return DefRow; }            \
        OdString dxfSubclass() const override { return Subclass; }          \
    };                                                                      \
    using ClassName##Ptr = OdSmartPtr<ClassName>;
