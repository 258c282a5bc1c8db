#pragma once

#include <functional>
#include <vector>

#include "kit/db/DbEntity.h"

// A geometric tolerance (feature control frame): its text of control codes placed at a point.
class OdDbFcf : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbFcf);
    ODDB_DECLARE_FIELDS();

    enum { kUnknown, kHeight, kDimGap, kLocation, kDirection, kNormal, kText, kDimStyle, kFieldCount };

    OdDbFcf() = default;
    OdString text() const { return fieldString(kText); }
    void setText(const OdString& s) { setFieldString(kText, s); }
    OdGePoint3d location() const { return fieldPoint(kLocation); }
    void setLocation(const OdGePoint3d& p) { setFieldPoint(kLocation, p); }
    OdGeVector3d direction() const { return fieldVector(kDirection); }
    OdDbObjectId dimensionStyle() const { return fieldId(kDimStyle); }

    // A piece of a compartment: a run of text, or one symbol of the tolerance font (symbol != 0).
    struct Run {
        OdString text;
        wchar_t symbol = 0;
    };
    // One compartment laid out in frame units (x along the direction from the location, y up across
    // it): its box and where each run starts on the baseline.
    struct Box {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0, baseline = 0;
        std::vector<Run> runs;
        std::vector<double> runX;
    };
    // Width of a text run at text height 1.
    using TextWidth = std::function<double(const OdString&)>;

    // The text's lines (split at line feeds) and their compartments (split at "%%v").
    static std::vector<std::vector<std::vector<Run>>> parse(const OdString& s);
    // The entity's own text height and gap, else the dimension style's, else the drawing defaults.
    double textHeight() const;
    double frameGap() const;
    // The frame's text style and line colour (an ACI; 0 or 256 leave the entity's colour).
    OdDbObjectId frameTextStyle() const;
    int frameLineColor() const;
    // Frame units to world: origin at the location, x along the direction, in the normal's plane.
    OdGeMatrix3d frameToWorld() const;
    // Every compartment's box, rows stacked downwards from the first, which is centred on the location.
    std::vector<Box> layout(const TextWidth& width) const;

    OdString dxfSubclass() const override { return L"AcDbFcf"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // One grip at its location, which carries the frame.
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
using OdDbFcfPtr = OdSmartPtr<OdDbFcf>;
