#pragma once

// Enumerations shared by the geometry classes.
namespace OdGe {

// Outcome of operations that can meet degenerate input; kOk means the result is meaningful.
enum ErrorCondition {
    kOk = 0,
    k0This,
    k0Arg1,
    k0Arg2,
    kPerpendicularArg1Arg2,
    kEqualArg1Arg2,
    kEqualArg1Arg3,
    kEqualArg2Arg3,
    kLinearlyDependentArg1Arg2Arg3,
    kArg1TooBig,
    kArg1OnThis,
    kArg1InsideThis,
    kNonCoplanarGeometry,
    kDegenerateGeometry,
    kSingularPoint
};

// Concrete kinds of geometric entities, answered by OdGeEntity2d/3d::type().
enum EntityId {
    kEntity2d,
    kEntity3d,
    kCurve2d,
    kCurve3d,
    kLinearEnt2d,
    kLinearEnt3d,
    kLine2d,
    kLine3d,
    kLineSeg2d,
    kLineSeg3d,
    kRay2d,
    kRay3d,
    kCircArc2d,
    kCircArc3d,
    kEllipArc2d,
    kEllipArc3d,
    kSplineEnt2d,
    kSplineEnt3d,
    kNurbCurve2d,
    kNurbCurve3d,
    kPolyline2d,
    kPolyline3d,
    kCompositeCrv2d,
    kCompositeCrv3d
};

// How the parameters of fit points are spaced when a spline is fitted through them.
enum OdGeKnotParameterization {
    kChord = 0,      // by the distance between neighbouring points
    kSqrtChord = 1,  // by the square root of that distance
    kUniform = 2,    // one unit per point
    kCustomParameterization = 15,
    kNotDefinedKnotParam = 16
};

// How the offset pieces of a curve are joined where the curve has a corner on the offset's outer side.
enum OffsetCrvExtType {
    kFillet,   // an arc about the corner
    kChamfer,  // a straight connector
    kExtend    // both pieces extended until they meet
};

// Relative position of two extents boxes.
enum IntersectionStatus { kIntersectUnknown, kIntersectOk, kIntersectNot, kIntersectAbove, kIntersectBelow };

}  // namespace OdGe

// Circle constants used throughout the kit.
constexpr double OdaPI = 3.14159265358979323846;
constexpr double Oda2PI = 2.0 * OdaPI;
constexpr double OdaPI2 = OdaPI / 2.0;
