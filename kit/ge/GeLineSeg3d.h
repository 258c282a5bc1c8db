#pragma once

#include "kit/ge/GeLinearEnt3d.h"

// A bounded segment; parameter 0 at the start point, 1 at the end point.
class OdGeLineSeg3d : public OdGeLinearEnt3d {
public:
    OdGeLineSeg3d() : OdGeLinearEnt3d(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis) {}
    OdGeLineSeg3d(const OdGePoint3d& start, const OdGePoint3d& end) : OdGeLinearEnt3d(start, end - start) {}
    OdGeLineSeg3d(const OdGePoint3d& start, const OdGeVector3d& vec) : OdGeLinearEnt3d(start, vec) {}

    OdGeLineSeg3d& set(const OdGePoint3d& start, const OdGePoint3d& end);
    OdGeLineSeg3d& set(const OdGePoint3d& start, const OdGeVector3d& vec);

    OdGePoint3d startPoint() const { return m_point; }
    OdGePoint3d endPoint() const { return m_point + m_vec; }
    OdGePoint3d midPoint() const { return m_point + m_vec * 0.5; }
    // The plane perpendicular to the segment through its middle.
    void getBisector(OdGePlane& plane) const;

    OdGe::EntityId type() const override { return OdGe::kLineSeg3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLineSeg3d || OdGeLinearEnt3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeLineSeg3d>(*this); }
    OdGeInterval getInterval() const override { return OdGeInterval(0.0, 1.0); }
    OdGeCurve3d& reverseParam() override;
    // The segment between the points at the interval's ends (which may lie outside [0, 1]).
    bool setInterval(const OdGeInterval& interval) override;
};
