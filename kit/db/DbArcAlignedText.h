#pragma once

#include <functional>

#include "kit/db/DbEntity.h"

// Text set character by character along an arc: the arc's centre (in the text's OCS), radius and start
// and end angles (where the reading begins and ends: clockwise for tops that point outward, counter-
// clockwise for tops that point inward; degrees in the file), the character size, width factor and
// the spacing added between characters, the distance of the text from the arc and the distances kept
// free at the arc's left and right ends, the alignment along the arc, the side of the arc the text
// stands on and which way its tops point, and whether the characters run in reverse order. The font
// groups (font names, bold, italic, character set, ...) are kept as read; the text style draws it.
class OdDbArcAlignedText : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbArcAlignedText);
    ODDB_DECLARE_FIELDS();

    enum {
        kTextString,
        kFontName,
        kBigFontName,
        kTextStyle,
        kCenterPoint,
        kRadius,
        kWidthFactor,
        kTextSize,
        kCharSpacing,
        kOffsetFromArc,
        kRightOffset,
        kLeftOffset,
        kStartAngle,
        kEndAngle,
        kReversed,
        kDirection,
        kAlignment,
        kSide,
        kBold,
        kItalic,
        kUnderline,
        kCharset,
        kPitchAndFamily,
        kFontType,
        kColorIndex,
        kNormal,
        kWizard,
        kArcId,
        kFieldCount
    };

    enum Alignment : int { kFit = 1, kLeft = 2, kRight = 3, kCenter = 4 };
    // Which way the tops of the characters point.
    enum Direction : int { kOutwardFromCenter = 1, kInwardToCenter = 2 };
    // The side of the arc the text stands on.
    enum Side : int { kConvexSide = 1, kConcaveSide = 2 };

    OdDbArcAlignedText() = default;

    OdString textString() const { return fieldString(kTextString); }
    void setTextString(const OdString& s) { setFieldString(kTextString, s); }
    OdDbObjectId textStyle() const { return fieldId(kTextStyle); }
    void setTextStyle(const OdDbObjectId& id) { setFieldId(kTextStyle, id); }
    OdGePoint3d center() const;  // world coordinates
    void setCenter(const OdGePoint3d& p);
    double radius() const { return fieldDouble(kRadius); }
    void setRadius(double r) { setFieldDouble(kRadius, r); }
    double startAngle() const { return fieldDouble(kStartAngle); }
    void setStartAngle(double a) { setFieldDouble(kStartAngle, a); }
    double endAngle() const { return fieldDouble(kEndAngle); }
    void setEndAngle(double a) { setFieldDouble(kEndAngle, a); }
    double textSize() const { return fieldDouble(kTextSize); }
    void setTextSize(double h) { setFieldDouble(kTextSize, h); }
    double widthFactor() const { return fieldDouble(kWidthFactor); }
    void setWidthFactor(double w) { setFieldDouble(kWidthFactor, w); }
    double charSpacing() const { return fieldDouble(kCharSpacing); }
    void setCharSpacing(double s) { setFieldDouble(kCharSpacing, s); }
    double offsetFromArc() const { return fieldDouble(kOffsetFromArc); }
    void setOffsetFromArc(double d) { setFieldDouble(kOffsetFromArc, d); }
    double leftOffset() const { return fieldDouble(kLeftOffset); }
    void setLeftOffset(double d) { setFieldDouble(kLeftOffset, d); }
    double rightOffset() const { return fieldDouble(kRightOffset); }
    void setRightOffset(double d) { setFieldDouble(kRightOffset, d); }
    Alignment alignment() const { return Alignment(fieldInt(kAlignment)); }
    void setAlignment(Alignment a) { setFieldInt(kAlignment, a); }
    Direction textDirection() const { return Direction(fieldInt(kDirection)); }
    void setTextDirection(Direction d) { setFieldInt(kDirection, d); }
    Side side() const { return Side(fieldInt(kSide)); }
    void setSide(Side s) { setFieldInt(kSide, s); }
    bool isReversedCharOrder() const { return fieldInt(kReversed) != 0; }
    void setReversedCharOrder(bool v) { setFieldInt(kReversed, v ? 1 : 0); }
    bool isUnderlined() const { return fieldInt(kUnderline) != 0; }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    OdDbObjectId arcId() const { return fieldId(kArcId); }
    void setArcId(const OdDbObjectId& id) { setFieldId(kArcId, id); }

    OdString dxfSubclass() const override { return L"AcDbArcAlignedText"; }
    // No DWG layout of the class is known: the DWG reader keeps such records as proxies.
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    // The box of the characters as placed; eInvalidExtents when no character can be placed.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    // One single-line text a character (blanks left out), each standing on the arc's tangent at its place,
    // spaced by the kit's estimate of a character's width (as a text's box is).
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    // The same texts spaced by the widths `width` gives (in drawing units, at this text's size and width
    // factor): a drawing that measures the glyphs of its fonts places them by those.
    void characterTexts(const std::function<double(wchar_t)>& width, OdRxObjectPtrArray& texts) const;

    // The radius of the characters' baseline: the arc moved by the offset to the side the text stands on.
    double baselineRadius() const;
};
using OdDbArcAlignedTextPtr = OdSmartPtr<OdDbArcAlignedText>;
