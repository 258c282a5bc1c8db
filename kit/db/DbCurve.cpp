/*
 * Holds the base behaviour of curves: most primitive queries answer eNotApplicable until a curve
 * class overrides them. The queries for end points, length, and point or distance conversions are
 * built by chaining two primitives through a parameter, so a class that supplies the primitives
 * gets them as well. The first failing step's result is returned.
 */
#include "kit/db/DbCurve.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbCurve, OdDbEntity, L"AcDbCurve")

OdResult OdDbCurve::getStartParam(double&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getEndParam(double&) const {
    return eNotApplicable;
}

OdResult OdDbCurve::getStartPoint(OdGePoint3d& p) const {
    double t;
    OdResult res = getStartParam(t);
    // t is set only when the first query succeeds, so it must not be used otherwise.
    return res == eOk ? getPointAtParam(t, p) : res;
}

OdResult OdDbCurve::getEndPoint(OdGePoint3d& p) const {
    double t;
    OdResult res = getEndParam(t);
    return res == eOk ? getPointAtParam(t, p) : res;
}

OdResult OdDbCurve::getPointAtParam(double, OdGePoint3d&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getParamAtPoint(const OdGePoint3d&, double&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getDistAtParam(double, double&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getParamAtDist(double, double&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getFirstDeriv(double, OdGeVector3d&) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getClosestPointTo(const OdGePoint3d&, OdGePoint3d&, bool) const {
    return eNotApplicable;
}
OdResult OdDbCurve::getArea(double& area) const {
    // Unlike the other defaults this one succeeds, with an area of zero.
    area = 0;
    return eOk;
}

OdResult OdDbCurve::getDistAtPoint(const OdGePoint3d& p, double& dist) const {
    double t;
    OdResult res = getParamAtPoint(p, t);
    return res == eOk ? getDistAtParam(t, dist) : res;
}

OdResult OdDbCurve::getPointAtDist(double dist, OdGePoint3d& p) const {
    double t;
    OdResult res = getParamAtDist(dist, t);
    return res == eOk ? getPointAtParam(t, p) : res;
}

OdResult OdDbCurve::getLength(double& length) const {
    double t;
    OdResult res = getEndParam(t);
    // The length is the distance at the end parameter, so getDistAtParam has to measure from the
    // curve's start.
    return res == eOk ? getDistAtParam(t, length) : res;
}
