/*
 * Keeps a spline as control points with knots and weights, as fit points with end tangents, or as
 * both, and moves these forms through DWG and DXF. The curve queries do no spline mathematics
 * themselves: toGeCurve builds a geometry curve from the lists and each query asks that. In DWG
 * one form is written, chosen from the scenario, splineFlags1 and knotParam, which the setters,
 * dwgIn and dxfInEnd must therefore keep in step with the lists. The lists are plain members
 * outside the field table, so copying and write checks are done by hand.
 */
#include "kit/db/DbSpline.h"

#include <algorithm>

#include "kit/db/DbFiler.h"
#include "kit/ge/GeInterval.h"
#include "kit/ge/GeKnotVector.h"
#include "kit/ge/GeNurbCurve3d.h"

ODRX_DEFINE_MEMBERS2(OdDbSpline, OdDbCurve, L"AcDbSpline", L"SPLINE", L"")

struct OdDbSplineIo {
    static OdDbSpline* self(OdDbObject* o) { return static_cast<OdDbSpline*>(o); }
    static const OdDbSpline* self(const OdDbObject* o) { return static_cast<const OdDbSpline*>(o); }

    // Scenario 1: control points; 2: fit points. From 2013 on the flags and parameterisation decide.
    static int scenario(const OdDbObject* o, OdDb::DwgVersion v) {
        // Before 2013 the stored number decides alone. After that the parameterisation is tested
        // last and wins: flags 1 with knotParam 0 gives 2, but flags 1 with knotParam 15 gives 1.
        int s = self(o)->m_scenario;
        if (v < OdDb::vAC27)
            return s;
        if (o->fieldInt(OdDbSpline::kSplineFlags1) & 1)
            s = 2;
        if (o->fieldInt(OdDbSpline::kKnotParam) == 15)
            s = 1;
        return s;
    }
    // The form the data are written in, for any release: as a 2013 file decides it (the flags and
    // parameterisation of older files are derived from their scenario when read), and the form that
    // has data when the other has none.
    static int dataScenario(const OdDbObject* o) {
        const auto* s = self(o);
        int form = scenario(o, OdDb::vAC27);
        // Only an empty list changes the choice; with both lists filled, as after setFitData, the
        // flags decide.
        if (form == 2 && s->m_fit.empty() && !s->m_ctrl.empty())
            form = 1;
        if (form == 1 && s->m_ctrl.empty() && !s->m_fit.empty())
            form = 2;
        return form;
    }

    static OdResult dwgInScenario(OdDbObject* o, OdDbDwgFiler* f) {
        self(o)->m_scenario = f->rdBL();
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    // From 2013 on the scenario goes as the file had it, the flags saying the form; before 2013 it
    // says the form itself.
    static void dwgOutScenario(const OdDbObject* o, OdDbDwgFiler* f) {
        f->wrBL(f->dwgVersion() >= OdDb::vAC27 ? self(o)->m_scenario : dataScenario(o));
    }

    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* s = self(o);
        const std::int32_t kLimit = 10000000;
        // The form is settled before the fields are filled in below, because for older files those
        // fields are derived from it.
        const int form = scenario(o, f->dwgVersion());
        if (f->dwgVersion() < OdDb::vAC27) {
            // Older files have no method flag or parameterisation: a fit-point spline's are those a
            // 2013 file gives it (chord), a control-point spline's custom.
            s->setFieldInt(OdDbSpline::kSplineFlags1, form == 2 ? 1 : 0);
            s->setFieldInt(OdDbSpline::kKnotParam, form == 2 ? 0 : 15);
        }
        const int flags1 = int(s->fieldInt(OdDbSpline::kSplineFlags1));
        // DWG has no field for the DXF flags, so they are put together again here. The planar bit
        // is kept as it stands, bit 1 of splineFlags1 becomes kMethodFit and bit 8 becomes
        // kDwgFlag8; a value of 9 sets both.
        int flags = (int(s->fieldInt(OdDbSpline::kFlags)) & OdDbSpline::kPlanar) |
                    ((flags1 & 1) ? OdDbSpline::kMethodFit : 0) | ((flags1 & 8) ? OdDbSpline::kDwgFlag8 : 0);
        if (form == 2) {
            s->m_fitTol = f->rdBD();
            s->m_startTangent = f->rd3BD().asVector();
            s->m_endTangent = f->rd3BD().asVector();
            std::int32_t n = f->rdBL();
            // A negative or huge count is refused before it can drive the loop.
            if (n < 0 || n > kLimit)
                return eDwgObjectImproperlyRead;
            s->m_fit.clear();
            for (std::int32_t i = 0; i < n && !f->isError(); ++i)
                s->m_fit.push_back(f->rd3BD());
            // Old control data must go, since toGeCurve prefers control points and would still
            // show the previous curve.
            s->m_ctrl.clear();
            s->m_knots.clear();
            s->m_weights.clear();
        } else {
            // These three bits stand in this order before the tolerances and exist only in the
            // control-point form.
            if (f->rdB())
                flags |= OdDbSpline::kRational;
            if (f->rdB())
                flags |= OdDbSpline::kClosed;
            if (f->rdB())
                flags |= OdDbSpline::kPeriodic;
            s->m_knotTol = f->rdBD();
            s->m_ctrlTol = f->rdBD();
            // The declarators are evaluated from left to right, so the knot count is read before
            // the control-point count, as dwgOut writes them.
            std::int32_t nk = f->rdBL(), nc = f->rdBL();
            bool weighted = f->rdB();
            if (nk < 0 || nk > kLimit || nc < 0 || nc > kLimit)
                return eDwgObjectImproperlyRead;
            s->m_knots.clear();
            for (std::int32_t i = 0; i < nk && !f->isError(); ++i)
                s->m_knots.push_back(f->rdBD());
            s->m_ctrl.clear();
            s->m_weights.clear();
            for (std::int32_t i = 0; i < nc && !f->isError(); ++i) {
                s->m_ctrl.push_back(f->rd3BD());
                // A weight follows directly after its point. Without the weight bit m_weights
                // stays empty, which dwgOut takes as unweighted.
                if (weighted)
                    s->m_weights.push_back(f->rdBD());
            }
            // Left-over fit points would otherwise be offered as grips and written to DXF.
            s->m_fit.clear();
        }
        // Stored last, because the control-point branch adds the rational, closed and periodic
        // bits.
        s->setFieldInt(OdDbSpline::kFlags, flags);
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* s = self(o);
        // The body must have the form a reader will expect. From 2013 on that follows from the
        // flags and parameterisation; for older releases it follows from the scenario number, so
        // this uses the same dataScenario as dwgOutScenario.
        if (f->dwgVersion() >= OdDb::vAC27 ? scenario(o, f->dwgVersion()) == 2 : dataScenario(o) == 2) {
            f->wrBD(s->m_fitTol);
            f->wr3BD(OdGePoint3d(s->m_startTangent.x, s->m_startTangent.y, s->m_startTangent.z));
            f->wr3BD(OdGePoint3d(s->m_endTangent.x, s->m_endTangent.y, s->m_endTangent.z));
            f->wrBL(std::int32_t(s->m_fit.size()));
            for (const auto& p : s->m_fit)
                f->wr3BD(p);
            return;
        }
        f->wrB(s->isRational());
        f->wrB(s->isClosed());
        f->wrB(s->isPeriodic());
        f->wrBD(s->m_knotTol);
        f->wrBD(s->m_ctrlTol);
        f->wrBL(std::int32_t(s->m_knots.size()));
        f->wrBL(std::int32_t(s->m_ctrl.size()));
        // The weight bit follows the list and not the rational flag, as it tells the reader
        // whether a number comes after each point.
        bool weighted = !s->m_weights.empty();
        f->wrB(weighted);
        for (double k : s->m_knots)
            f->wrBD(k);
        for (std::size_t i = 0; i < s->m_ctrl.size(); ++i) {
            f->wr3BD(s->m_ctrl[i]);
            // A weight list shorter than the points is filled up with 1.0, so the record keeps the
            // layout its weight bit promises.
            if (weighted)
                f->wrBD(i < s->m_weights.size() ? s->m_weights[i] : 1.0);
        }
    }

    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* s = self(o);
        // The group that brought the reader here is pushed back, so that the loop handles it too.
        f->pushBackItem();
        for (;;) {
            int code = f->nextItem();
            switch (code) {
                case 72:
                case 73:
                case 74:
                    f->rdInt32();
                    break;  // counts: the lists say it
                case 42:
                    s->m_knotTol = f->rdDouble();
                    break;
                case 43:
                    s->m_ctrlTol = f->rdDouble();
                    break;
                case 44:
                    s->m_fitTol = f->rdDouble();
                    break;
                case 12:
                    s->m_startTangent = f->rdPoint3d(12).asVector();
                    break;
                case 13:
                    s->m_endTangent = f->rdPoint3d(13).asVector();
                    break;
                case 40:
                    // The repeated groups 40, 41, 10 and 11 each add to their own list, so only
                    // the order within one group matters.
                    s->m_knots.push_back(f->rdDouble());
                    break;
                case 41:
                    s->m_weights.push_back(f->rdDouble());
                    break;
                case 10:
                    s->m_ctrl.push_back(f->rdPoint3d(10));
                    break;
                case 11:
                    s->m_fit.push_back(f->rdPoint3d(11));
                    break;
                default:
                    // The first group not handled here ends the block and is left for the next
                    // field.
                    f->pushBackItem();
                    return eOk;
            }
        }
    }

    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* s = self(o);
        f->wrInt16(72, std::int16_t(s->m_knots.size()));
        f->wrInt16(73, std::int16_t(s->m_ctrl.size()));
        f->wrInt16(74, std::int16_t(s->m_fit.size()));
        f->wrDouble(42, s->m_knotTol);
        f->wrDouble(43, s->m_ctrlTol);
        // Fit tolerance and tangents mean something only beside fit points. A zero tangent stands
        // for one that was not given, so it is left out.
        if (!s->m_fit.empty()) {
            f->wrDouble(44, s->m_fitTol);
            if (!s->m_startTangent.isZeroLength())
                f->wrVector3d(12, s->m_startTangent);
            if (!s->m_endTangent.isZeroLength())
                f->wrVector3d(13, s->m_endTangent);
        }
        for (double k : s->m_knots)
            f->wrDouble(40, k);
        // Weights go out only when the rational flag is set, even if the list holds some.
        if (s->isRational()) {
            for (double w : s->m_weights)
                f->wrDouble(41, w);
        }
        for (const auto& p : s->m_ctrl)
            f->wrPoint3d(10, p);
        for (const auto& p : s->m_fit)
            f->wrPoint3d(11, p);
    }
};

namespace {

// These are the groups of the switch in dxfIn; the two lists have to change together.
constexpr short kDxfCodes[] = {72, 73, 74, 42, 43, 44, 12, 13, 40, 41, 10, 11};
constexpr OdDbFieldIo kScenarioIo{.dwgIn = &OdDbSplineIo::dwgInScenario,
                                  .dwgOut = &OdDbSplineIo::dwgOutScenario};
constexpr OdDbFieldIo kDwgIo{.dwgIn = &OdDbSplineIo::dwgIn, .dwgOut = &OdDbSplineIo::dwgOut};
constexpr OdDbFieldIo kDxfIo{
    .dxfIn = &OdDbSplineIo::dxfIn, .dxfOut = &OdDbSplineIo::dxfOut, .dxfCodes = kDxfCodes};

using namespace OdDbField;
// The scenario, splineFlags1 and knotParam rows stand before dwgData because dwgIn picks its
// branch from their values. The flags row has no DWG type and is rebuilt by dwgIn, while dxfInEnd
// works out the scenario, splineFlags1 and knotParam after a DXF read.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbSpline::kScenario,
     .name = "scenario",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbSpline",
     .io = &kScenarioIo},
    {.id = OdDbSpline::kSplineFlags1,
     .name = "splineFlags1",
     .type = kInt32,
     .dxf = -1,
     .dwg = "BL",
     .dwgFrom = OdDb::vAC27},
    {.id = OdDbSpline::kKnotParam,
     .name = "knotParam",
     .type = kInt32,
     .dxf = -1,
     .dwg = "BL",
     .dwgFrom = OdDb::vAC27,
     .def = {15}},
    {.id = OdDbSpline::kDegree, .name = "degree", .type = kInt32, .dxf = 71, .dwg = "BL", .def = {3}},
    {.id = OdDbSpline::kDwgData, .name = "dwgData", .type = kCustom, .dwg = "custom", .io = &kDwgIo},
    {.id = OdDbSpline::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbSpline::kFlags, .name = "flags", .type = kInt16, .dxf = 70, .def = {8}},
    {.id = OdDbSpline::kDxfData, .name = "dxfData", .type = kCustom, .dxf = 72, .io = &kDxfIo},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbSpline, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbSpline::fields() {
    return kTable;
}

OdResult OdDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                  const std::vector<OdGePoint3d>& ctrl, const std::vector<double>& knots,
                                  const std::vector<double>& weights, double ctrlTol, double knotTol) {
    // A spline of degree d needs at least d + 1 control points and exactly d + 1 more knots than
    // points: a cubic with 7 points takes 11 knots. Weights are checked only for a rational
    // spline, one for each point.
    if (degree < 1 || ctrl.size() < std::size_t(degree) + 1 ||
        knots.size() != ctrl.size() + std::size_t(degree) + 1 || (rational && weights.size() != ctrl.size()))
        return eInvalidInput;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        // Knots may repeat but not fall.
        if (knots[i] < knots[i - 1])
            return eInvalidInput;
    }
    // Write access is asked for after the checks, so refused input changes nothing.
    assertWriteEnabled();
    setFieldInt(kDegree, degree);
    // Scenario 1, parameterisation 15 and cleared flags all say control points, so each release
    // picks that form when writing.
    m_scenario = 1;
    setFieldInt(kKnotParam, 15);
    setFieldInt(kSplineFlags1, 0);
    setFieldInt(kFlags,
                kPlanar | (rational ? kRational : 0) | (closed ? kClosed : 0) | (periodic ? kPeriodic : 0));
    m_ctrl = ctrl;
    m_knots = knots;
    // Weights passed with a spline that is not rational are dropped, since a filled list would be
    // written as weighted.
    m_weights = rational ? weights : std::vector<double>();
    // Fit points of an earlier shape no longer belong to this curve.
    m_fit.clear();
    m_ctrlTol = ctrlTol;
    m_knotTol = knotTol;
    return eOk;
}

OdResult OdDbSpline::setFitData(const std::vector<OdGePoint3d>& fit, const OdGeVector3d& startTangent,
                                const OdGeVector3d& endTangent, double fitTol, bool closed) {
    // Two points are the least that make a curve. A closed one must repeat its first point at the
    // end and have three more besides, so A, B, C, A is the shortest accepted.
    if (fit.size() < 2 || (closed && (fit.size() < 4 || !fit.front().isEqualTo(fit.back()))))
        return eInvalidInput;
    // The curve is built before any field changes. A zero tangent is passed on as not given, which
    // leaves that end free.
    OdGeNurbCurve3d curve(OdGePoint3dArray(fit.begin(), fit.end()), startTangent, endTangent,
                          !startTangent.isZeroLength(), !endTangent.isZeroLength());
    assertWriteEnabled();
    setFieldInt(kDegree, 3);
    // Scenario 2, flag 1 and parameterisation 0 agree on the fit-point form, both for older
    // releases and from 2013 on.
    m_scenario = 2;
    setFieldInt(kSplineFlags1, 1);
    setFieldInt(kKnotParam, 0);
    setFieldInt(kFlags, kPlanar | (closed ? kClosed : 0));
    m_fit = fit;
    m_startTangent = startTangent;
    m_endTangent = endTangent;
    m_fitTol = fitTol;
    // Keep the interpolating control points too, as files written by CAD programs do.
    m_ctrl.clear();
    for (int i = 0; i < curve.numControlPoints(); ++i)
        m_ctrl.push_back(curve.controlPointAt(i));
    // Control points and knots come from the same curve, so toGeCurve finds matching sizes and
    // uses them, while DWG output writes the fit points.
    m_knots = curve.knots().asArray();
    m_weights.clear();
    return eOk;
}

// Builds a new curve at each call, owned by the caller, so a loop over many parameters pays for it
// each time. Null means that the lists make no curve, and the queries below turn that into an
// error.
std::unique_ptr<OdGeNurbCurve3d> OdDbSpline::toGeCurve() const {
    int d = degree();
    // Control points come first, but only if the knot count fits the degree: 4 points of degree 3
    // need 8 knots. Otherwise the fit points are tried.
    if (!m_ctrl.empty() && d >= 1 && m_knots.size() == m_ctrl.size() + std::size_t(d) + 1) {
        OdGePoint3dArray pts(m_ctrl.begin(), m_ctrl.end());
        // A rational flag without a weight for each point falls through to the unweighted curve.
        if (isRational() && m_weights.size() == m_ctrl.size())
            return std::make_unique<OdGeNurbCurve3d>(d, OdGeKnotVector(m_knots), pts,
                                                     OdGeDoubleArray(m_weights), isPeriodic());
        return std::make_unique<OdGeNurbCurve3d>(d, OdGeKnotVector(m_knots), pts, isPeriodic());
    }
    if (m_fit.size() >= 2) {
        return std::make_unique<OdGeNurbCurve3d>(OdGePoint3dArray(m_fit.begin(), m_fit.end()), m_startTangent,
                                                 m_endTangent, !m_startTangent.isZeroLength(),
                                                 !m_endTangent.isZeroLength());
    }
    return nullptr;
}

OdResult OdDbSpline::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    auto curve = toGeCurve();
    if (!curve)
        return eInvalidExtents;
    OdGeInterval iv = curve->getInterval();
    // The box is made from samples, 64 steps for each control point: 4 points give 256 steps and
    // 257 samples. The lower bound of 1 keeps n from being zero, and so from dividing by zero,
    // when only fit points are held.
    const int n = 64 * std::max(1, int(m_ctrl.size()));
    for (int i = 0; i <= n; ++i)
        extents.addPoint(curve->evaluate(iv.lowerBound() + iv.length() * i / n, 0, nullptr));
    return eOk;
}

OdResult OdDbSpline::transformBy(const OdGeMatrix3d& xform) {
    // The lists are changed directly, without the field setters, so write access is asserted
    // first.
    assertWriteEnabled();
    // Moving the control points moves the whole curve, so knots and weights stay. The fit points
    // and tangents get the same matrix to go on describing the same curve.
    for (auto& p : m_ctrl)
        p.transformBy(xform);
    for (auto& p : m_fit)
        p.transformBy(xform);
    m_startTangent.transformBy(xform);
    m_endTangent.transformBy(xform);
    OdGeVector3d n = fieldVector(kNormal);
    n.transformBy(xform);
    // A matrix that flattens the normal leaves the old one in place.
    if (n.length() > 1e-12)
        setFieldVector(kNormal, n.normal());
    return eOk;
}

OdResult OdDbSpline::getGripPoints(OdGePoint3dArray& points) const {
    // Fit points are preferred when there are any; the control points kept beside them are then
    // not offered.
    for (const auto& p : (m_fit.empty() ? m_ctrl : m_fit))
        points.push_back(p);
    return eOk;
}

OdResult OdDbSpline::getStartParam(double& param) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    // The range comes from the knots and need not start at zero.
    param = c->getInterval().lowerBound();
    return eOk;
}

OdResult OdDbSpline::getEndParam(double& param) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    param = c->getInterval().upperBound();
    return eOk;
}

OdResult OdDbSpline::getPointAtParam(double param, OdGePoint3d& p) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    OdGeInterval iv = c->getInterval();
    // The small slack accepts an end parameter that rounding pushed just outside: over 0 to 1, a
    // value of 1 + 5e-11 passes and 1 + 5e-10 does not.
    if (param < iv.lowerBound() - 1e-10 || param > iv.upperBound() + 1e-10)
        return eInvalidInput;
    p = c->evaluate(param, 0, nullptr);
    return eOk;
}

OdResult OdDbSpline::getFirstDeriv(double param, OdGeVector3d& d) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    OdGeVector3d derivs[2];
    c->evaluate(param, 1, derivs);
    // The first derivative is in slot 0, as the point itself is the return value of evaluate.
    d = derivs[0];
    return eOk;
}

OdResult OdDbSpline::getDistAtParam(double param, double& dist) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    OdGeInterval iv = c->getInterval();
    if (param < iv.lowerBound() - 1e-10 || param > iv.upperBound() + 1e-10)
        return eInvalidInput;
    // The distance is measured along the curve from the start of the range, not from parameter
    // zero.
    dist = c->length(iv.lowerBound(), param);
    return eOk;
}

OdResult OdDbSpline::getParamAtDist(double dist, double& param) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    OdGeInterval iv = c->getInterval();
    // The total length is measured first, so a distance beyond the end is refused, apart from a
    // slack of 1e-9 for rounding.
    if (dist < 0 || dist > c->length(iv.lowerBound(), iv.upperBound()) + 1e-9)
        return eInvalidInput;
    param = c->paramAtLength(iv.lowerBound(), dist);
    return eOk;
}

OdResult OdDbSpline::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    // On the spline within a millionth of its size.
    OdGeExtents3d ext = c->getGeomExtents();
    // The diagonal of the box serves as the size. A diagonal of 5000 allows 0.005; anything below
    // 1 is treated as 1, so the tolerance never falls under 1e-6.
    const double size = ext.isValidExtents() ? ext.minPoint().distanceTo(ext.maxPoint()) : 0;
    // The parameter is set even when the point then proves too far away, so callers must look at
    // the result first.
    param = c->paramOf(p);
    return c->evalPoint(param).distanceTo(p) <= 1e-6 * std::max(1.0, size) ? eOk : eInvalidInput;
}

OdResult OdDbSpline::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    auto c = toGeCurve();
    if (!c)
        return eDegenerateGeometry;
    // The extend argument has no name because it is not used: the answer is the same with or
    // without it.
    closest = c->closestPointTo(given);
    return eOk;
}

void OdDbSpline::copyFrom(const OdRxObject* source) {
    OdDbCurve::copyFrom(source);
    auto* s = static_cast<const OdDbSpline*>(source);
    // None of these members is known to the base class, so each needs its line here, and so does
    // any member added later. The source must be an OdDbSpline.
    m_ctrl = s->m_ctrl;
    m_weights = s->m_weights;
    m_knots = s->m_knots;
    m_fit = s->m_fit;
    m_startTangent = s->m_startTangent;
    m_endTangent = s->m_endTangent;
    m_knotTol = s->m_knotTol;
    m_ctrlTol = s->m_ctrlTol;
    m_fitTol = s->m_fitTol;
    m_scenario = s->m_scenario;
}

OdResult OdDbSpline::dxfInEnd(OdDbDxfFiler*) {
    // DWG writers need the scenario, method and parameterisation DXF leaves implicit. A file that gives
    // the fit-point method (the CAD program's of 2013 on) is one whose DWG keeps scenario 1 beside it.
    const int flags = int(fieldInt(kFlags));
    // Fit points alone count as the fit-point method even if the flag is missing.
    const bool fitOnly = m_ctrl.empty() && !m_fit.empty();
    const bool methodFit = ((flags & kMethodFit) && !m_fit.empty()) || fitOnly;
    // Three cases: fit points alone without the flag give scenario 2, flag bit 1 and
    // parameterisation 0; the method flag with fit points gives 1, 1 and 0; control points without
    // the flag give 1, 0 and 15, whether or not fit points stand beside them.
    m_scenario = (flags & kMethodFit) || !fitOnly ? 1 : 2;
    setFieldInt(kSplineFlags1, (methodFit ? 1 : 0) | ((flags & kDwgFlag8) ? 8 : 0));
    setFieldInt(kKnotParam, methodFit ? 0 : 15);
    return eOk;
}
