/*
 * Holds a page setup as numbered fields and gives typed access to them. The inline getters and
 * setters pass through the base's field functions, using the indices of the first enum. Several
 * yes/no settings share one integer field, which hasFlag reads and setFlag changes. The inline
 * setters store what they are given; range checks and the matching of paper to device are done by
 * OdDbPlotSettingsValidator, which ends in these same setters.
 */
#pragma once

#include "kit/db/DbObject.h"
#include "kit/ge/GePoint2d.h"

// A page setup: device, paper, margins, plot area, scale and style sheet.
class OdDbPlotSettings : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbPlotSettings);
    ODDB_DECLARE_FIELDS();

    // Indices of the fields, counted from 0. An entry put in the middle shifts each one after it,
    // so whatever is keyed by these numbers has to shift along. kFieldCount must stay last, since
    // its value is the number of entries before it.
    enum {
        kPageSetupName,
        kPlotCfgName,
        kPlotFlags,
        kLeftMargin,
        kBottomMargin,
        kRightMargin,
        kTopMargin,
        kPaperWidth,
        kPaperHeight,
        kCanonicalMediaName,
        kPlotOriginDwg,
        kPlotOriginX,
        kPlotOriginY,
        kPaperUnits,
        kPlotRotation,
        kPlotType,
        kWindowMinDwg,
        kWindowMinX,
        kWindowMinY,
        kWindowMaxDwg,
        kWindowMaxX,
        kWindowMaxY,
        kPlotViewName,
        kNumerator,
        kDenominator,
        kStyleSheet,
        kStdScaleType,
        kStdScale,
        kImageOriginDwg,
        kImageOriginX,
        kImageOriginY,
        kShadePlotMode,
        kShadePlotResLevel,
        kShadePlotDpi,
        kPlotViewId,
        kShadePlotId,
        kFieldCount
    };
    // The fields hold these numbers: the setters store an enumerator as an integer and the getters
    // cast it back, so renumbering changes what stored values mean. The validator compares with
    // the first and last enumerator, so this enum and the two below must stay without gaps.
    enum PlotPaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
    enum PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
    enum PlotType { kDisplay = 0, kExtents = 1, kLimits = 2, kView = 3, kWindow = 4, kLayout = 5 };
    // Bits of the plot flags.
    enum Flags {
        // Each value is a single bit, so flags combine by OR: 4 and 16 give 20, centered with the
        // standard scale. The step from 128 to 512 leaves 256 unnamed.
        kPlotViewportBorders = 1,
        kShowPlotStyles = 2,
        kPlotCentered = 4,
        kPlotHidden = 8,
        kUseStandardScale = 16,
        kPlotPlotStyles = 32,
        kScaleLineweights = 64,
        kPrintLineweights = 128,
        kDrawViewportsFirst = 512,
        kModelType = 1024
    };

    OdDbPlotSettings() = default;

    OdString getPlotSettingsName() const { return fieldString(kPageSetupName); }
    void setPlotSettingsName(const OdString& s) { setFieldString(kPageSetupName, s); }
    OdString getPlotCfgName() const { return fieldString(kPlotCfgName); }
    void setPlotCfgName(const OdString& s) { setFieldString(kPlotCfgName, s); }
    OdString getCanonicalMediaName() const { return fieldString(kCanonicalMediaName); }
    void setCanonicalMediaName(const OdString& s) { setFieldString(kCanonicalMediaName, s); }
    void getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const;
    void setPlotPaperMargins(double left, double bottom, double right, double top);
    void getPlotPaperSize(double& width, double& height) const;
    void setPlotPaperSize(double width, double height);
    OdGePoint2d getPlotOrigin() const;
    void setPlotOrigin(const OdGePoint2d& p);
    // The cast does not check: a stored number outside the enum comes back as it is.
    PlotPaperUnits plotPaperUnits() const { return PlotPaperUnits(fieldInt(kPaperUnits)); }
    void setPlotPaperUnits(PlotPaperUnits u) { setFieldInt(kPaperUnits, u); }
    PlotRotation plotRotation() const { return PlotRotation(fieldInt(kPlotRotation)); }
    void setPlotRotation(PlotRotation r) { setFieldInt(kPlotRotation, r); }
    PlotType plotType() const { return PlotType(fieldInt(kPlotType)); }
    void setPlotType(PlotType t) { setFieldInt(kPlotType, t); }
    void getPlotWindowArea(double& xmin, double& ymin, double& xmax, double& ymax) const;
    void setPlotWindowArea(double xmin, double ymin, double xmax, double ymax);
    OdString getPlotViewName() const { return fieldString(kPlotViewName); }
    void getCustomPrintScale(double& numerator, double& denominator) const;
    void setCustomPrintScale(double numerator, double denominator);
    OdString getCurrentStyleSheet() const { return fieldString(kStyleSheet); }
    void setCurrentStyleSheet(const OdString& s) { setFieldString(kStyleSheet, s); }
    int stdScaleType() const { return int(fieldInt(kStdScaleType)); }
    void setStdScaleType(int type) { setFieldInt(kStdScaleType, type); }
    // Where the paper's printable area starts, in the paper units.
    OdGePoint2d getPaperImageOrigin() const { return OdGePoint2d(fieldDouble(kImageOriginX), fieldDouble(kImageOriginY)); }
    void setPaperImageOrigin(const OdGePoint2d& p) {
        setFieldDouble(kImageOriginX, p.x);
        setFieldDouble(kImageOriginY, p.y);
    }
    double getStdScale() const { return fieldDouble(kStdScale); }
    int plotFlags() const { return int(fieldInt(kPlotFlags)); }
    // Looks at one bit whatever the others hold: with flags 20, kPlotCentered (4) gives true and
    // kPlotHidden (8) false.
    bool hasFlag(Flags f) const { return (plotFlags() & f) != 0; }
    void setFlag(Flags f, bool on);
    bool plotCentered() const { return hasFlag(kPlotCentered); }
    bool useStandardScale() const { return hasFlag(kUseStandardScale); }
    bool printLineweights() const { return hasFlag(kPrintLineweights); }
    bool modelType() const { return hasFlag(kModelType); }
};
using OdDbPlotSettingsPtr = OdSmartPtr<OdDbPlotSettings>;
