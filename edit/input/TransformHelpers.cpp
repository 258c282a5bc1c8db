/*
 * Runs the steps that copy, insert, scale, rotate, mirror or break entities under the cursor. Each
 * constructor opens its input window first, then the band if it has one, then the preview copies.
 * On a mouse move the base class feeds the window and then moves the copies by NewTransform, which
 * each derived helper supplies. Scaling and rotating read their value from the window and not from
 * the point, so the window has to be fed before NewTransform is called. The break helper has no
 * copies and shows a proportion line instead.
 */
#include "edit/input/TransformHelpers.h"

#include <cmath>

#include "kit/ge/GeContext.h"
#include "kit/ge/GePlane.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tools/QZTransientDrawable.h"

namespace {

constexpr double kAlignTolerance = 5.0;

}  // namespace

// The mirror plane goes through base and is spanned by the drawn line and the normal. With base
// (0, 0), p (10, 0) and normal Z, the point (3, 4) goes to (3, -4). p must differ from base and
// not lie along the normal, or the two directions span no plane.
OdGeMatrix3d MirrorAcrossLine(const OdGePoint3d& base, const OdGePoint3d& p, const OdGeVector3d& normal) {
    return OdGeMatrix3d::mirroring(OdGePlane(base, p - base, normal));
}

CTransformHelperBase::CTransformHelperBase(const OdGePoint3d& base,
                                           std::shared_ptr<TQZDraggerDrawParam> param,
                                           std::shared_ptr<CMeasureNormalParamMge> hub, bool align)
    : CInputHelperBase(std::move(param), std::move(hub), true), m_base(base), m_align(align) {}

// A given entity wins over the ids. With neither, the copies stay empty and the later moves skip
// them.
void CTransformHelperBase::MakePreviews(const std::shared_ptr<std::vector<OdDbObjectId>>& ids,
                                        OdDbEntityPtr entity) {
    m_ids = ids;
    if (entity) {
        m_previews.Show({entity}, m_param);
    } else if (ids) {
        m_previews.Make(*ids, m_param);
    }
}

void CTransformHelperBase::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_current = TrackCursor(screen, world, m_base, m_align, true);
    // On the base point there is no direction to mirror or turn by, so the copies stay where the
    // last move left them.
    if (m_previews.IsEmpty() || m_current.isEqualTo(m_base)) {
        return;
    }
    m_previews.MoveTo(NewTransform(m_current));
}

void CTransformHelperBase::ApplyTyped() {
    if (!m_popup) {
        return;
    }
    // The window's point is read before and after the edit is accepted, and only a difference
    // counts as typed input. Otherwise m_current keeps the point of the last move. A typed point
    // on the base is ignored for the same reason as in OnMouseMove.
    const OdGePoint3d before = m_popup->GetResultPoint();
    m_popup->AcceptCurrentEdit();
    const OdGePoint3d after = m_popup->GetResultPoint();
    if (after.isEqualTo(before) || after.isEqualTo(m_base)) {
        return;
    }
    m_current = after;
    if (!m_previews.IsEmpty()) {
        m_previews.MoveQuietly(NewTransform(after));
    }
}

// --- copy and insert ---

CCopyEntityHelper::CCopyEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                     const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                                     std::shared_ptr<std::vector<OdDbObjectId>> ids)
    : CTransformHelperBase(base, std::move(param), nullptr, false) {
    m_current = current;
    XPtr<CDPICoordinateWnd> popup(new CDPICoordinateWnd());
    popup->Init(ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakePreviews(ids, OdDbEntityPtr());
}

CCopyEntityHelper::CCopyEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                     const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                                     OdDbEntityPtr entity)
    : CTransformHelperBase(base, std::move(param), nullptr, false) {
    m_current = current;
    XPtr<CDPICoordinateWnd> popup(new CDPICoordinateWnd());
    popup->Init(ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakePreviews(nullptr, std::move(entity));
}

OdGeMatrix3d CCopyEntityHelper::NewTransform(const OdGePoint3d& p) {
    return OdGeMatrix3d::translation(p - m_base);
}

CInsertEntityHelper::CInsertEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                         const std::wstring& label,
                                         std::shared_ptr<TQZDraggerDrawParam> param,
                                         const std::vector<OdDbEntityPtr>& entities)
    : CTransformHelperBase(base, std::move(param), nullptr, false) {
    m_current = current;
    XPtr<CDPICoordinateWnd> popup(new CDPICoordinateWnd());
    popup->Init(ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    // Goes to the copies directly because MakePreviews takes a single entity; m_ids is not set on
    // this path.
    m_previews.Show(entities, m_param);
}

OdGeMatrix3d CInsertEntityHelper::NewTransform(const OdGePoint3d& p) {
    return OdGeMatrix3d::translation(p - m_base);
}

// --- scale ---

CScaleEntityHelper::CScaleEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                       std::shared_ptr<TQZDraggerDrawParam> param, double width,
                                       double height, std::shared_ptr<std::vector<OdDbObjectId>> ids)
    : CTransformHelperBase(base, std::move(param), nullptr, false) {
    m_current = current;
    XPtr<CDPIScaleRatioWnd> popup(new CDPIScaleRatioWnd());
    // param was moved into the base class by the initializer, so the body must read m_param. It
    // may be null, in which case the eye frame is asked for without a view.
    popup->Init(base, width, height, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr));
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    TRubberBandOption plain;
    plain.showDashLine = 1;
    plain.showAngle = 0;
    plain.showLength = 0;
    MakeBandWith(base, plain, 1.0);
    MakePreviews(ids, OdDbEntityPtr());
}

// A negative or nearly zero factor would flip or collapse the copies, so it counts as 1: 0.5 stays
// 0.5, while -2 and 0 both give 1. Without a window the factor is 1 too.
double CScaleEntityHelper::Factor() const {
    const double s = m_popup ? static_cast<CDPIScaleRatioWnd*>(m_popup.p)->GetFactor() : 1.0;
    return s < 0 || std::fabs(s) <= OdGeContext::gTol.equalPoint() ? 1.0 : s;
}

// The point is not used: the factor already reflects the cursor or the typed value, and base is
// the point that stays fixed.
OdGeMatrix3d CScaleEntityHelper::NewTransform(const OdGePoint3d&) {
    return OdGeMatrix3d::scaling(Factor(), m_base);
}

// --- rotate ---

CRotateEntityHelper::CRotateEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                         const std::wstring& label,
                                         std::shared_ptr<TQZDraggerDrawParam> param,
                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                         const TRubberBandOption& options,
                                         std::shared_ptr<std::vector<OdDbObjectId>> ids)
    : CTransformHelperBase(base, std::move(param), std::move(hub), true) {
    Open(screen, current, label, options);
    MakePreviews(ids, OdDbEntityPtr());
}

CRotateEntityHelper::CRotateEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                         const std::wstring& label,
                                         std::shared_ptr<TQZDraggerDrawParam> param,
                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                         const TRubberBandOption& options, OdDbEntityPtr entity)
    : CTransformHelperBase(base, std::move(param), std::move(hub), true) {
    Open(screen, current, label, options);
    MakePreviews(nullptr, std::move(entity));
}

// Shared by both constructors. It must run before the first NewTransform, which takes the angle
// and the axis from this window.
void CRotateEntityHelper::Open(POINT screen, const OdGePoint3d& current, const std::wstring& label,
                               const TRubberBandOption& options) {
    m_current = current;
    XPtr<CDPIAngleWnd> popup(new CDPIAngleWnd());
    popup->Init(m_base, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(m_base, options);
    Subscribe();
}

OdGeMatrix3d CRotateEntityHelper::NewTransform(const OdGePoint3d&) {
    auto* popup = static_cast<CDPIAngleWnd*>(m_popup.p);
    // Without a window there is no angle, and the default matrix, the identity, leaves the copies
    // in place.
    if (!popup) {
        return OdGeMatrix3d();
    }
    return OdGeMatrix3d::rotation(popup->GetAngleRadians(), popup->GetRotationAxis(), m_base);
}

// --- mirror ---

CMirrorEntityHelper::CMirrorEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                         const std::wstring& polarLabel, const std::wstring& coordinateLabel,
                                         std::shared_ptr<TQZDraggerDrawParam> param,
                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                         const TRubberBandOption& options,
                                         std::shared_ptr<std::vector<OdDbObjectId>> ids)
    : CTransformHelperBase(base, std::move(param), std::move(hub), true) {
    m_current = current;
    XPtr<CDPIEndPointWnd> popup(new CDPIEndPointWnd());
    popup->Init(base, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr), polarLabel,
                coordinateLabel, 1);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(base, options);
    Subscribe();
    MakePreviews(ids, OdDbEntityPtr());
}

OdGeMatrix3d CMirrorEntityHelper::NewTransform(const OdGePoint3d& p) {
    // Taking the normal of the current UCS keeps the mirror plane upright on the user's working
    // plane, also when that is tilted in the world.
    return MirrorAcrossLine(m_base, p, CurrentUcsNormal(m_param ? m_param->database.get() : nullptr));
}

// --- break ---

CEntCutOffHelper::CEntCutOffHelper(const OdGePoint3d& pick, POINT screen, const OdGePoint3d& current,
                                   const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                                   std::shared_ptr<std::vector<TChainCurve>> curves)
    : CInputHelperBase(std::move(param), nullptr, true) {
    m_current = current;
    XPtr<CDPIEntCutOffWnd> popup(new CDPIEntCutOffWnd());
    popup->Init(pick, std::move(curves), ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    m_line = odrxCreateObjectAs<CProportionLine>(L"CProportionLine");
    // The line starts at the pick point with its height set to 0. Without draw parameters it gets
    // null view, model and snap manager pointers.
    m_line->Init(m_param ? m_param->helperView : OdGsViewPtr(), m_param ? m_param->model : OdGsModelPtr(),
                 m_param ? m_param->snapManager : IQZSnapManagerPtr(), OdGePoint3d(pick.x, pick.y, 0));
}

// This body runs before the base class destructor, so the line leaves the view while the window
// and the view's interactivity mode still exist. The line has to be erased before the reference is
// released, since the pointer is needed for the call.
CEntCutOffHelper::~CEntCutOffHelper() {
    if (m_line) {
        m_line->EraseFromView();
        m_line.release();
    }
}
