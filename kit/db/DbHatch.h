#pragma once

#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GeVector2d.h"

// A filled or patterned area bounded by loops in the plane of its normal (loop coordinates are 2-D
// in the hatch's OCS at its elevation).
class OdDbHatch : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbHatch);
    ODDB_DECLARE_FIELDS();

    enum { kHatchData, kFieldCount };
    enum HatchLoopType {
        kDefault = 0,
        kExternal = 1,
        kPolyline = 2,
        kDerived = 4,
        kTextbox = 8,
        kOutermost = 16
    };
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };

    struct Edge {
        enum Type { kLine = 1, kCircArc = 2, kEllipArc = 3, kSpline = 4 } type = kLine;
        OdGePoint2d start, end;  // line
        OdGePoint2d center;      // arcs
        double radius = 0;       // circular arc
        OdGeVector2d majorAxis;  // elliptic arc, relative to the centre
        double ratio = 1;        // elliptic arc
        double startAngle = 0, endAngle = 0;
        bool ccw = true;
        int degree = 3;  // spline
        bool rational = false, periodic = false;
        std::vector<double> knots;
        std::vector<OdGePoint2d> ctrl;
        std::vector<double> weights;
        std::vector<OdGePoint2d> fit;
        OdGeVector2d startTangent, endTangent;
    };
    struct Loop {
        int flags = kExternal;
        std::vector<Edge> edges;            // when not a polyline loop
        std::vector<OdGePoint2d> vertices;  // polyline loop
        std::vector<double> bulges;
        bool closed = true;
        std::vector<OdDbObjectId> sources;
        bool isPolyline() const { return (flags & kPolyline) != 0; }
    };
    struct PatternLine {
        double angle = 0;
        OdGePoint2d base;
        OdGeVector2d offset;
        std::vector<double> dashes;
    };
    struct GradientColor {
        double shift = 0;
        OdCmColor color;
    };

    OdDbHatch() = default;

    double elevation() const { return m_elevation; }
    void setElevation(double e);
    OdGeVector3d normal() const { return m_normal; }
    void setNormal(const OdGeVector3d& n);
    OdString patternName() const { return m_patternName; }
    void setPattern(HatchPatternType type, const OdString& name);
    HatchPatternType patternType() const { return m_patternType; }
    bool isSolidFill() const { return m_solid; }
    bool associative() const { return m_associative; }
    void setAssociative(bool v);
    HatchStyle hatchStyle() const { return m_style; }
    void setHatchStyle(HatchStyle s);
    double patternAngle() const { return m_patternAngle; }
    double patternScale() const { return m_patternScale; }
    void setPatternAngle(double a);
    void setPatternScale(double s);
    bool patternDouble() const { return m_double; }
    const std::vector<PatternLine>& patternLines() const { return m_lines; }
    void setPatternLines(const std::vector<PatternLine>& lines);

    int numLoops() const { return int(m_loops.size()); }
    const Loop& loopAt(int i) const { return m_loops.at(std::size_t(i)); }
    // Polyline loop (vertices with bulges) or edge loop; an empty loop gives eInvalidInput.
    OdResult appendLoop(int loopType, const std::vector<OdGePoint2d>& vertices,
                        const std::vector<double>& bulges);
    OdResult appendLoop(int loopType, const std::vector<Edge>& edges);
    void removeLoopAt(int i);
    // The boundary objects a loop was made from (what keeps an associative hatch on them).
    void setLoopSources(int i, const std::vector<OdDbObjectId>& sources);
    const std::vector<OdGePoint2d>& seedPoints() const { return m_seeds; }

    bool isGradient() const { return m_gradient; }
    OdString gradientName() const { return m_gradientName; }
    double gradientAngle() const { return m_gradientAngle; }
    const std::vector<GradientColor>& gradientColors() const { return m_gradientColors; }
    void setGradient(const OdString& name, const std::vector<GradientColor>& colors, double angle = 0);

    // Area enclosed by the loops (holes by the hatch style's parity), for measuring.
    OdResult getArea(double& area) const;
    // The loops as world polylines (arcs and curves flattened to the given chord deviation).
    void getLoopPoints(int i, OdGePoint3dArray& points, double deviation = 0.01) const;

    OdString dxfSubclass() const override { return L"AcDbHatch"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // Grips: the vertices of polyline loops, the starts of line edges and the centres of arc edges. An
    // associative hatch takes its boundary objects along (their grips on the moved ones move too) and stays
    // associative; where a moved grip has no boundary grip under it, the hatch lets go of its boundary.
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbHatchIo;
    bool m_gradient = false;
    int m_gradientReserved = 0;
    double m_gradientAngle = 0, m_gradientShift = 0, m_gradientTint = 0;
    int m_gradientSingle = 0;
    std::vector<GradientColor> m_gradientColors;
    OdString m_gradientName;
    double m_elevation = 0;
    OdGeVector3d m_normal{0, 0, 1};
    OdString m_patternName = L"SOLID";
    bool m_solid = true;
    bool m_associative = false;
    std::vector<Loop> m_loops;
    HatchStyle m_style = kNormal;
    HatchPatternType m_patternType = kPreDefined;
    double m_patternAngle = 0, m_patternScale = 1;
    bool m_double = false;
    std::vector<PatternLine> m_lines;
    double m_pixelSize = 0;
    std::vector<OdGePoint2d> m_seeds;
};
using OdDbHatchPtr = OdSmartPtr<OdDbHatch>;
