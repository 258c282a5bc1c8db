#pragma once

#include "kit/db/DbEntity.h"

// Remote text: one line of text whose contents are either the name of a text file to show or an
// expression that the CAD program evaluates when it draws (flag bit 0). The kit keeps and shows the
// contents as stored: it neither opens the named file (a path from the drawing is outside input) nor
// evaluates the expression. The insertion point is in world coordinates; the rotation is kept in radians
// in the file as well.
class RText : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(RText);
    ODDB_DECLARE_FIELDS();

    enum { kPoint, kNormal, kRotation, kHeight, kTextStyle, kFlags, kContents, kFieldCount };

    // Flag bits of group 70.
    enum Flags : int { kDieselExpression = 1, kFormatCodes = 2 };

    RText() = default;

    OdGePoint3d point() const { return fieldPoint(kPoint); }
    void setPoint(const OdGePoint3d& p) { setFieldPoint(kPoint, p); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    double rotation() const { return fieldDouble(kRotation); }
    void setRotation(double radians) { setFieldDouble(kRotation, radians); }
    double height() const { return fieldDouble(kHeight); }
    void setHeight(double h);
    OdDbObjectId textStyle() const { return fieldId(kTextStyle); }
    void setTextStyle(const OdDbObjectId& id) { setFieldId(kTextStyle, id); }
    OdString contents() const { return fieldString(kContents); }
    void setContents(const OdString& s) { setFieldString(kContents, s); }
    int flags() const { return int(fieldInt(kFlags)); }
    void setFlags(int f) { setFieldInt(kFlags, f); }
    // Bit 0 set: the contents are an expression; clear: they name the file whose text is shown.
    bool isStringExpression() const { return (flags() & kDieselExpression) != 0; }
    void setToExpression(bool expression);
    bool contentsNameAFile() const { return !isStringExpression(); }
    // Whether the shown text takes multi-line text format codes.
    bool enabledMTextSequences() const { return (flags() & kFormatCodes) != 0; }

    OdString dxfSubclass() const override { return L"RText"; }
    // No DWG layout of the class is known: the DWG reader keeps such records as proxies.
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    // The box of the text as shown (the contents as stored, the kit's estimate of a text's width).
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    // One single-line text with the contents as stored, in this entity's style, height and place (none
    // for empty contents).
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
};
using RTextPtr = OdSmartPtr<RText>;
