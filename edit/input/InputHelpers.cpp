#include "edit/input/InputHelpers.h"

#include <cmath>
#include <numbers>

#include "kit/ge/GeContext.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "view/tools/PointAlign.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"

namespace {

constexpr double kAlignTolerance = 5.0;
}  // namespace

bool AlignInputPoint(const OdGeMatrix3d& worldToEye, const OdGePoint3d& ref, OdGePoint3d& p, double tol,
                     bool allowPolar) {
    if (p.isEqualTo(ref)) {
        return false;
    }
    if (AlignPointOrtho(worldToEye, ref, p, tol)) {
        return true;
    }
    return allowPolar && SnapPointToAngle(worldToEye, ref, p, tol);
}

CRubberBandPtr CreateRubberBand() {
    return odrxCreateObjectAs<CRubberBand>(L"CRubberBand");
}

// --- the helpers ---

CInputHelperBase::CInputHelperBase(std::shared_ptr<TQZDraggerDrawParam> param,
                                   std::shared_ptr<CMeasureNormalParamMge> hub, bool interactive)
    : m_param(std::move(param)), m_hub(std::move(hub)) {
    if (interactive && m_param && m_param->helperView) {
        m_interactive = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                                 m_param->helperView.get());
    }
}

CInputHelperBase::~CInputHelperBase() {
    if (m_hub) {
        m_hub->Unsubscribe(this);
    }
    if (m_popup) {
        m_popup->HideWhenCursorLeaves();
        m_popup = nullptr;
    }
    if (m_band) {
        m_band->EraseFromView();
        m_band.release();
    }
    m_hub.reset();
    m_param.reset();
    m_interactive.reset();
}

ICadViewWndBase* CInputHelperBase::ViewWnd() const {
    return m_param && m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr;
}

OdGePoint3d CInputHelperBase::ResultPoint(const OdGePoint3d& cursor) const {
    return m_popup && m_popup->IsShown() ? m_popup->GetResultPoint() : cursor;
}

void CInputHelperBase::OpenPopup(XPtr<CDrawParamInputWndBase> popup, POINT screen, const OdGePoint3d& current) {
    m_popup = popup;
    if (!m_popup->CreatePopup()) {
        LogDebug(L"Input window could not be created");
        return;
    }
    m_popup->ShowAtCursor(screen, current);
}

OdGePoint3d CInputHelperBase::FeedPopup(POINT screen, const OdGePoint3d& point) {
    if (!m_popup) {
        return point;
    }
    if (m_popup->IsShown()) {
        m_popup->UpdateAtCursor(screen, point);
    } else {
        m_popup->ShowAtCursor(screen, point);
    }
    return ResultPoint(point);
}

void CInputHelperBase::MakeBand(const OdGePoint3d& start, const TRubberBandOption& options) {
    m_band = CreateRubberBand();
    m_band->SetColors(options.dashLineColor, options.angleArcColor, options.lengthTextColor, options.angleTextColor);
    const double unit = m_hub ? m_hub->GetViewUnit() : 1.0;
    auto where = std::make_shared<TEntityAddToViewParam>();
    if (m_param) {
        where->view = m_param->helperView;
        where->model = m_param->model;
        where->snapManager = m_param->snapManager;
    }
    m_band->Init(m_param ? m_param->database : OdDbDatabasePtr(), where, start, unit * 3.5, 2, 1.0, options.showAngle,
                 options.showDashLine, options.showLength);
}

void CInputHelperBase::Subscribe() {
    if (m_hub) {
        m_hub->Subscribe(this, [this](int id) { OnMeasureParamChanged(id); });
        m_subscribed = true;
    }
}

void CInputHelperBase::OnMeasureParamChanged(int id) {
    if (id != kMNPViewUnit || !m_band || !m_hub) {
        return;
    }
    m_band->SetTextHeight(m_hub->GetViewUnit() * 3.5);
    m_band->Refresh();
    if (m_param && m_param->snapManager) {
        if (OdGiDrawable* grid = m_param->snapManager->GetBackgroundGrid(); grid && m_param->model) {
            m_param->model->onModified(grid, nullptr);
        }
    }
    if (ICadViewWndBase* view = ViewWnd()) {
        view->InvalidateModel(false);
        view->Invalidate(true);
    }
}

OdGePoint3d CInputHelperBase::TrackCursor(POINT screen, const OdGePoint3d& world, const OdGePoint3d& reference,
                                          bool align, bool allowPolar) {
    OdGePoint3d p = world;
    bool aligned = false;
    if (align && m_param && m_param->view) {
        aligned = AlignInputPoint(m_param->view->viewingMatrix(), reference, p, kAlignTolerance, allowPolar);
    }
    if (m_popup) {
        const OdGePoint3d remembered = p;
        p = FeedPopup(screen, p);
        if (aligned && !p.isEqualTo(remembered)) {
            aligned = false;  // the user typed a value: the point is no longer the pulled one
        }
    }
    if (m_band) {
        m_band->SetEndPoint(p);
        m_band->SetExtension(aligned ? 1 : 0, 0);
        m_band->Refresh();
    }
    return p;
}

CCoordinateSelHelper::CCoordinateSelHelper(POINT screen, const OdGePoint3d& world, ICadViewWndBase* view,
                                           const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param)
    : CInputHelperBase(std::move(param), nullptr, false) {
    m_current = world;
    XPtr<CDPICoordinateWnd> popup(new CDPICoordinateWnd());
    popup->Init(view, label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, world);
}

void CCoordinateSelHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_current = FeedPopup(screen, world);
}

OdGePoint3d CCoordinateSelHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        m_popup->AcceptCurrentEdit();
        m_current = m_popup->GetResultPoint();
    }
    return m_current;
}

CEndPointHelper::CEndPointHelper(const OdGePoint3d& start, POINT screen, const OdGePoint3d& current,
                                 const std::wstring& polarLabel, const std::wstring& coordinateLabel,
                                 std::shared_ptr<TQZDraggerDrawParam> param,
                                 std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options)
    : CInputHelperBase(std::move(param), std::move(hub), true), m_start(start) {
    m_current = current;
    XPtr<CDPIEndPointWnd> popup(new CDPIEndPointWnd());
    popup->Init(start, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr), polarLabel, coordinateLabel, 0);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(start, options);
    Subscribe();
}

void CEndPointHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_current = TrackCursor(screen, world, m_start, true, true);
}

void CEndPointHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        m_popup->AcceptCurrentEdit();
        m_current = m_popup->GetResultPoint();
    }
}

CLengthHelper::CLengthHelper(const OdGePoint3d& start, POINT screen, const OdGePoint3d& current,
                             const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                             std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options)
    : CInputHelperBase(std::move(param), std::move(hub), true),
      m_start(start),
      m_result(current),
      m_alignToAxes(options.alignToAxes) {
    m_current = current;
    XPtr<CDPILengthWnd> popup(new CDPILengthWnd());
    popup->Init(start, ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(start, options);
    Subscribe();
}

void CLengthHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_result = TrackCursor(screen, world, m_start, m_alignToAxes != 0, true);
}

void CLengthHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        m_popup->AcceptCurrentEdit();
        m_result = m_popup->GetResultPoint();
    }
}
