#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"

// Multi-line text with formatting codes (\P paragraphs, \f fonts, \H heights, stacks, ...).
class OdDbMText : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbMText);
    ODDB_DECLARE_FIELDS();

    enum {
        kLocation,
        kNormal,
        kDirection,
        kWidth,
        kRectHeight,
        kTextHeight,
        kAttachment,
        kFlowDirection,
        kActualHeight,
        kActualWidth,
        kContents,
        kLineSpacingStyle,
        kLineSpacingFactor,
        kUnknownBit,
        kBackground,
        kColumns,
        kTextStyle,
        kFieldCount
    };
    enum AttachmentPoint {
        kTopLeft = 1,
        kTopCenter,
        kTopRight,
        kMiddleLeft,
        kMiddleCenter,
        kMiddleRight,
        kBottomLeft,
        kBottomCenter,
        kBottomRight
    };
    enum FlowDirection { kLtoR = 1, kTtoB = 3, kByStyle = 5 };

    OdDbMText() = default;

    OdGePoint3d location() const { return fieldPoint(kLocation); }
    void setLocation(const OdGePoint3d& p) { setFieldPoint(kLocation, p); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    OdGeVector3d direction() const;
    void setDirection(const OdGeVector3d& d);
    double rotation() const;
    void setRotation(double radians);
    double width() const { return fieldDouble(kWidth); }
    void setWidth(double w) { setFieldDouble(kWidth, w); }
    double textHeight() const { return fieldDouble(kTextHeight); }
    void setTextHeight(double h);
    AttachmentPoint attachment() const { return AttachmentPoint(fieldInt(kAttachment)); }
    void setAttachment(AttachmentPoint a);
    FlowDirection flowDirection() const { return FlowDirection(fieldInt(kFlowDirection)); }
    void setFlowDirection(FlowDirection d) { setFieldInt(kFlowDirection, d); }
    double actualHeight() const { return fieldDouble(kActualHeight); }
    double actualWidth() const { return fieldDouble(kActualWidth); }
    OdString contents() const { return m_contents; }
    void setContents(const OdString& s);
    // The contents without formatting codes; paragraphs become line feeds, stacks "a/b".
    OdString text() const;
    int lineSpacingStyle() const { return int(fieldInt(kLineSpacingStyle)); }
    // 1 at least (taller text moves lines apart), 2 exactly.
    void setLineSpacingStyle(int style) { setFieldInt(kLineSpacingStyle, style); }
    double lineSpacingFactor() const { return fieldDouble(kLineSpacingFactor); }
    void setLineSpacingFactor(double f) { setFieldDouble(kLineSpacingFactor, f); }
    OdDbObjectId textStyle() const { return fieldId(kTextStyle); }
    void setTextStyle(const OdDbObjectId& id) { setFieldId(kTextStyle, id); }

    // The columns the text flows in, as read: type 0 none, 1 static (all of the text's height, the
    // contents broken into them by \N), 2 dynamic (flowing on, each of the text's height when auto
    // height is on, else of its own height); count, each column's width and the gutter between them.
    struct ColumnLayout {
        int type = 0;
        int count = 0;
        double width = 0, gutter = 0;
        bool autoHeight = false;
        std::vector<double> heights;
    };
    ColumnLayout columnLayout() const;
    double definedHeight() const { return fieldDouble(kRectHeight); }

    // Background mask.
    bool backgroundFillOn() const { return (m_bgFlags & 1) != 0; }
    void setBackgroundFill(bool on);
    bool useBackgroundColorOn() const { return (m_bgFlags & 2) != 0; }
    // The mask takes the drawing window's colour instead of its fill colour.
    void setUseBackgroundColor(bool on) {
        assertWriteEnabled();
        m_bgFlags = on ? (m_bgFlags | 2) : (m_bgFlags & ~2);
    }
    OdCmColor getBackgroundFillColor() const { return m_bgColor; }
    void setBackgroundFillColor(const OdCmColor& c);
    double getBackgroundScaleFactor() const { return m_bgScale; }
    void setBackgroundScaleFactor(double s);

    OdString dxfSubclass() const override { return L"AcDbMText"; }
    // The box of the reference rectangle (or of the measured extents when known), placed by the
    // attachment point.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    void getBoundingPoints(OdGePoint3dArray& points) const;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;

    // The text as a multi-line attribute holds it in a DWG record (2018 on): the text's own data, the
    // extents' width before their height, and no column block.
    OdResult dwgInEmbedded(OdDbDwgFiler* filer);
    void dwgOutEmbedded(OdDbDwgFiler* filer) const;
    // The text's groups as a multi-line attribute writes them after its "Embedded Object" marker, under
    // the attribute's own subclass; they are read back through dxfInGroup.
    void dxfOutEmbedded(OdDbDxfFiler* filer) const;

private:
    friend struct OdDbMTextIo;
    OdString m_contents;
    int m_bgFlags = 0;
    double m_bgScale = 1.5;
    OdCmColor m_bgColor;
    std::uint32_t m_bgTransparency = 0;
    // A DXF of 2007 to 2013 gives a text's columns as plain groups (75 type, 76 count, 78, 79, 48, 49)
    // and then a 50 for each column's height: once they have begun, 50 is no longer the rotation.
    bool m_dxfColumnGroupsBegun = false;
    // The 2018 annotation and column block of DWG records, kept as read.
    struct Columns {
        bool present = false;
        int version = 0;
        bool isDefault = false;
        OdDbObjectId app;
        int attachment = 0;
        OdGeVector3d xDir;
        OdGePoint3d insertion;
        double rectWidth = 0, rectHeight = 0, extWidth = 0, extHeight = 0;
        int type = 0;
        int count = 0;
        double columnWidth = 0, gutter = 0;
        bool autoHeight = false, flowReversed = false;
        std::vector<double> heights;
    } m_columns;
};
using OdDbMTextPtr = OdSmartPtr<OdDbMText>;

// The plain text of MText contents.
OdString odDbMTextPlainText(const OdString& contents);
