// The length measure: two points, then where the dimension line goes; an aligned dimension.
#pragma once

#include "measure/MeasurePointsDragger.h"

class CMeasureLengthDragger : public CMeasurePointsDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureLengthDragger);
    CMeasureLengthDragger() = default;

protected:
    const TSteps& Steps() const override;
    OdDbDimensionPtr MakeDimension(const std::vector<OdGePoint3d>& points) const override;
    void Place(OdDbDimension* dimension, const std::vector<OdGePoint3d>& points,
               const OdGePoint3d& cursor) const override;
};

// The angle measure: the vertex, a point on each arm, then where the arc goes; a three-point angular
// dimension.
class CMeasureAngularDragger : public CMeasurePointsDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureAngularDragger);
    CMeasureAngularDragger() = default;

protected:
    const TSteps& Steps() const override;
    OdDbDimensionPtr MakeDimension(const std::vector<OdGePoint3d>& points) const override;
    void Place(OdDbDimension* dimension, const std::vector<OdGePoint3d>& points,
               const OdGePoint3d& cursor) const override;
};
