// What the measures that become block references share: the geometry of a measured path (lengths and
// areas of straight and arc segments), the texts of their results in the chosen unit, the parts of the
// block (outline, fill, result texts), the preview of those parts and the commit of the block with the
// record that marks it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/EntityHelperBase.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GePoint3d.h"

class CCustomEntityTypeBase;
class CMeasureNormalParamMge;
class ICadViewWndBase;
struct TQZDraggerDrawParam;

// A path of vertices; bulges[i] is the bulge of the segment from vertex i to the next (0 straight).
struct TMeasurePath {
    std::vector<OdGePoint3d> points;
    std::vector<double> bulges;
    bool closed = false;

    // The length of every segment, in order (the closing one last when closed).
    std::vector<double> SegmentLengths() const;
    double Length() const;
    // The enclosed area (closed or not, the path is taken as closed), never negative.
    double Area() const;
    // The middle of a segment, on the arc for an arc segment.
    OdGePoint3d SegmentMiddle(size_t i) const;
    // The mean of the vertices: where the result text of a region goes.
    OdGePoint3d Centre() const;
};

// How the results of the current view read: the scale ratio, the precision and the unit (metres unless
// the settings ask for millimetres; the drawing unit is the millimetre).
struct TMeasureUnits {
    double ratio = 1.0;
    int precision = 2;
    bool millimetres = false;

    static TMeasureUnits FromSettings(const CMeasureNormalParamMge* hub);
    // A measured length or area of the drawing as the user reads it (scale ratio applied).
    double Length(double drawingLength) const { return drawingLength * ratio; }
    double Area(double drawingArea) const { return drawingArea * ratio * ratio; }
    // "12.35m" / "12345.00mm" and "3.20m²" / "3200000.00mm²" for a measured value.
    std::wstring LengthText(double measured) const;
    std::wstring AreaText(double measured) const;
};

// A number with that many decimals.
std::wstring FormatMeasureNumber(double value, int precision);

// The size of result texts: the measure text size of the hub, else a size that reads at this zoom.
double ResultTextHeight(const CMeasureNormalParamMge* hub);
// Whether measured regions are filled (the settings' switch).
bool IsRegionFillOn();

// The parts of a measure block, in the measure colours.
OdDbEntityPtr MakeResultText(OdDbDatabase* db, const OdGePoint3d& at, const std::wstring& text,
                             double height);
OdDbEntityPtr MakeOutline(OdDbDatabase* db, const TMeasurePath& path);
// A solid, see-through fill of the closed path.
OdDbEntityPtr MakeRegionFill(OdDbDatabase* db, const TMeasurePath& path);
OdDbEntityPtr MakeLine(OdDbDatabase* db, const OdGePoint3d& from, const OdGePoint3d& to);

// Shows the parts a builder makes as the tool's preview; each Update builds them anew.
class CMeasureFigure : public CEntityHelperBase {
public:
    CMeasureFigure(const std::shared_ptr<TQZDraggerDrawParam>& param,
                   std::function<std::vector<OdDbEntityPtr>()> build);
    ~CMeasureFigure() override;
    void Update();
    void Hide();

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override { return m_build(); }

private:
    std::function<std::vector<OdDbEntityPtr>()> m_build;
};

// One recorded change: a block named after the class and a new GUID ("<class>_<GUID>") holding the
// parts, the record as the program's XData on the block, and a reference to it in the current space on
// the layer; the view is told. Answers the reference's id, null after a kit error (logged; nothing of it
// stays) or with no parts.
OdDbObjectId CommitMeasureBlock(OdDbDatabase* db, const std::wstring& className,
                                const CCustomEntityTypeBase& record, const std::vector<OdDbEntityPtr>& parts,
                                const OdDbObjectId& layer, ICadViewWndBase* view);
