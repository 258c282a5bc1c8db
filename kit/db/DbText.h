#pragma once

#include "kit/db/DbEntity.h"

// Single-line text. The files keep the position and alignment point in the text's OCS; the accessors
// answer world coordinates.
class OdDbText : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbText);
    ODDB_DECLARE_FIELDS();

    enum {
        kDwgData,  // DWG layout of the text data (version dependent)
        kThickness,
        kPosition,
        kHeight,
        kTextString,
        kRotation,
        kWidthFactor,
        kOblique,
        kTextStyle,
        kGeneration,
        kHorzMode,
        kAlignment,
        kNormal,
        kVertMode,
        kFieldCount
    };

    OdDbText() = default;

    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& p);
    OdGePoint3d alignmentPoint() const;
    void setAlignmentPoint(const OdGePoint3d& p);
    const OdString& textString() const { return fieldString(kTextString); }
    void setTextString(const OdString& s) { setFieldString(kTextString, s); }
    double height() const { return fieldDouble(kHeight); }
    void setHeight(double h);
    double rotation() const { return fieldDouble(kRotation); }
    void setRotation(double radians) { setFieldDouble(kRotation, radians); }
    double widthFactor() const { return fieldDouble(kWidthFactor); }
    void setWidthFactor(double w) { setFieldDouble(kWidthFactor, w); }
    double oblique() const { return fieldDouble(kOblique); }
    void setOblique(double radians) { setFieldDouble(kOblique, radians); }
    OdDbObjectId textStyle() const { return fieldId(kTextStyle); }
    void setTextStyle(const OdDbObjectId& id) { setFieldId(kTextStyle, id); }
    bool isMirroredInX() const { return (fieldInt(kGeneration) & 2) != 0; }
    bool isMirroredInY() const { return (fieldInt(kGeneration) & 4) != 0; }
    void mirrorInX(bool v);
    void mirrorInY(bool v);
    OdDb::TextHorzMode horizontalMode() const { return OdDb::TextHorzMode(fieldInt(kHorzMode)); }
    void setHorizontalMode(OdDb::TextHorzMode m) { setFieldInt(kHorzMode, m); }
    OdDb::TextVertMode verticalMode() const { return OdDb::TextVertMode(fieldInt(kVertMode)); }
    void setVerticalMode(OdDb::TextVertMode m) { setFieldInt(kVertMode, m); }
    bool isDefaultAlignment() const {
        return horizontalMode() == OdDb::kTextLeft && verticalMode() == OdDb::kTextBase;
    }
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);

    OdString dxfSubclass() const override { return L"AcDbText"; }
    // An estimate of the text box (width from the character count and width factor) until a font
    // engine measures it: characters are taken as wide as they are high, narrow ones half that.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    // Corners of the estimated box in world coordinates, counter-clockwise from the lower left.
    void getBoundingPoints(OdGePoint3dArray& points) const;

    // Fills the alignment point for left/baseline text, which the files leave out.
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;

    // Copies the text rows of another text (attribute from definition).
    void copyTextFrom(const OdDbText* other);

protected:
    // The point that anchors the text: the position for left/baseline, else the alignment point.
    OdGePoint3d anchor() const;

private:
    // getBoundingPoints' corners, into a caller's room (the extents of a hundred thousand texts ask).
    void boxCorners(OdGePoint3d corners[4]) const;
};
using OdDbTextPtr = OdSmartPtr<OdDbText>;

// What an attribute's DXF record gave its text part for generation, alignment and alignment point,
// kept while the record is read (a multi-line attribute's own part repeats those codes with other
// meanings).
struct OdDbTextDxfPlacement {
    bool kept = false;
    std::int64_t generation = 0;
    std::int64_t horzMode = 0;
    OdGePoint3d alignment;
};

// Reads the TEXT part of the DWG data (both version layouts); attributes and definitions share it.
OdResult odDbDwgInTextData(OdDbText* text, OdDbDwgFiler* filer);
void odDbDwgOutTextData(const OdDbText* text, OdDbDwgFiler* filer);
