/*
 * Adds to the shared linear entity what is particular to an unbounded line: its type, its copy,
 * its interval and its reversal. The point and vector live in the base class, which evaluates them
 * and consults getInterval for the limits.
 */
#pragma once

#include "kit/ge/GeLinearEnt3d.h"

// An unbounded line: point + t·vector for every t.
class OdGeLine3d : public OdGeLinearEnt3d {
public:
    static const OdGeLine3d kXAxis;
    static const OdGeLine3d kYAxis;
    static const OdGeLine3d kZAxis;

    OdGeLine3d() = default;  // the X axis
    OdGeLine3d(const OdGePoint3d& point, const OdGeVector3d& vec) : OdGeLinearEnt3d(point, vec) {}
    OdGeLine3d(const OdGePoint3d& p1, const OdGePoint3d& p2) : OdGeLinearEnt3d(p1, p2 - p1) {}

    OdGeLine3d& set(const OdGePoint3d& point, const OdGeVector3d& vec);
    OdGeLine3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2);

    OdGe::EntityId type() const override { return OdGe::kLine3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLine3d || OdGeLinearEnt3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeLine3d>(*this); }
    // No bounds are given, so base methods that check the interval accept every parameter.
    OdGeInterval getInterval() const override { return OdGeInterval(); }
    OdGeCurve3d& reverseParam() override;
};
