/*
 * Presents a bounded segment in the plane on top of an OdGeLineSeg3d member. Construction goes
 * through set, which fills that member, and the point getters read it back with z dropped. The
 * inherited queries reach the same member through curve3d, so there is no second copy of the
 * geometry to keep in step.
 */
#pragma once

#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeLinearEnt2d.h"

// A bounded 2-D segment; parameter 0 at the start, 1 at the end.
class OdGeLineSeg2d : public OdGeLinearEnt2d {
public:
    OdGeLineSeg2d() = default;
    OdGeLineSeg2d(const OdGePoint2d& start, const OdGePoint2d& end) { set(start, end); }
    // The vector is an offset to the end point, so its length sets the segment's length.
    OdGeLineSeg2d(const OdGePoint2d& start, const OdGeVector2d& vec) { set(start, start + vec); }

    OdGeLineSeg2d& set(const OdGePoint2d& start, const OdGePoint2d& end);
    OdGePoint2d startPoint() const { return m_seg.startPoint().convert2d(); }
    OdGePoint2d endPoint() const { return m_seg.endPoint().convert2d(); }
    OdGePoint2d midPoint() const { return m_seg.midPoint().convert2d(); }
    // The perpendicular bisector.
    void getBisector(OdGeLine2d& line) const;

    OdGe::EntityId type() const override { return OdGe::kLineSeg2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLineSeg2d || OdGeLinearEnt2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeLineSeg2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_seg; }

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_seg; }

private:
    OdGeLineSeg3d m_seg;
};
