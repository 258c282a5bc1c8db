#include "edit/input/InputHelpers.h"

#include <cmath>
#include <numbers>

#include "kit/ge/GeContext.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/StringFormat.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"

namespace {

constexpr double kAlignTolerance = 5.0;
constexpr int kPolarTable[] = {30, 45, 60, 90, 120, 135, 150, 180};

bool AlignOrtho(const OdGeMatrix3d& m, const OdGePoint3d& ref, OdGePoint3d& p, double tol) {
    OdGePoint3d pe = m * p;
    const OdGePoint3d re = m * ref;
    if (std::fabs(pe.y - re.y) <= tol) {
        pe.y = re.y;
    } else if (std::fabs(pe.x - re.x) <= tol) {
        pe.x = re.x;
    } else {
        return false;
    }
    p = m.inverse() * pe;
    return true;
}

bool AlignPolar(const OdGeMatrix3d& m, const OdGePoint3d& ref, OdGePoint3d& p, double tol) {
    const OdGePoint3d pe = m * p;
    const OdGePoint3d re = m * ref;
    const OdGeVector3d v = pe - re;
    const double d = v.length();
    if (d <= 0) {
        return false;
    }
    const int a = int(std::atan2(std::fabs(v.y), v.x) * 180.0 / std::numbers::pi);
    int chosen = 30;
    if (a >= 180) {
        chosen = 180;
    } else if (a > 30) {
        for (size_t i = 1; i < std::size(kPolarTable); ++i) {
            const int e = kPolarTable[i];
            if (e >= a) {
                const int f = kPolarTable[i - 1];
                chosen = (e - a < a - f) ? e : f;
                break;
            }
        }
    }
    const double turn = (v.y >= 0 ? chosen : 360 - chosen) * std::numbers::pi / 180.0;
    const OdGePoint3d c(re.x + d * std::cos(turn), re.y + d * std::sin(turn), re.z);
    if ((c - pe).length() >= tol) {
        return false;
    }
    p = m.inverse() * c;
    return true;
}

}  // namespace

bool AlignInputPoint(const OdGeMatrix3d& worldToEye, const OdGePoint3d& ref, OdGePoint3d& p, double tol,
                     bool allowPolar) {
    if (p.isEqualTo(ref)) {
        return false;
    }
    if (AlignOrtho(worldToEye, ref, p, tol)) {
        return true;
    }
    return allowPolar && AlignPolar(worldToEye, ref, p, tol);
}

// --- the band ---

ODRX_CONS_DEFINE_MEMBERS(CInputBand, OdGiDrawable)

CInputBand::~CInputBand() {
    m_model.release();
    m_view.release();
}

void CInputBand::Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager, const OdGePoint3d& start,
                      double labelHeight, const TRubberBandOption& options) {
    Erase();
    m_view = view;
    m_model = model;
    m_snapManager = snapManager;
    m_start = start;
    m_end = start;
    m_labelHeight = labelHeight > 0 ? labelHeight : 1.0;
    m_options = options;
    if (m_snapManager) {
        m_snapManager->AddExcludedDrawable(this);
    }
    if (m_view) {
        m_view->add(this, m_model.get());
    }
}

void CInputBand::SetEnd(const OdGePoint3d& end, bool aligned) {
    m_end = end;
    m_aligned = aligned;
    Redraw();
}

void CInputBand::SetLabelHeight(double height) {
    if (height > 0) {
        m_labelHeight = height;
    }
    Redraw();
}

void CInputBand::Redraw() {
    if (m_model && m_view) {
        m_model->onModified(this, nullptr);
    }
}

void CInputBand::Erase() {
    if (!m_view) {
        return;
    }
    // The view holds a reference to the band; keep it alive while the view lets go.
    OdSmartPtr<CInputBand> self(this);
    if (m_snapManager) {
        m_snapManager->RemoveExcludedDrawable(this);
    }
    m_view->erase(this);
    m_view.release();
    m_model.release();
    m_snapManager.release();
}

std::wstring CInputBand::LengthText() const {
    return np::FormatWide(L"%.2f", (m_end - m_start).length());
}

void CInputBand::viewportDraw(OdGiViewportDraw* vd) const {
    if (m_start.isEqualTo(m_end)) {
        return;
    }
    OdGiViewportGeometry& g = vd->geometry();
    OdGiSubEntityTraits& traits = vd->subEntityTraits();
    OdGePoint2d pixels;
    vd->viewport().getNumPixelsInUnitSquare(m_start, pixels);
    const double unitsPerPixel = pixels.x > 0 ? 1.0 / pixels.x : 1.0;
    const OdGeVector3d along = m_end - m_start;
    const double length = along.length();
    traits.setColor(m_options.dashLineColor);
    if (m_options.showDashLine) {
        // Dashes of 20 pixels with gaps of 10, laid out from the fixed end.
        const double dash = 20 * unitsPerPixel;
        const double gap = 10 * unitsPerPixel;
        const OdGeVector3d dir = along / length;
        for (double s = 0; s < length; s += dash + gap) {
            OdGePoint3d seg[2] = {m_start + dir * s, m_start + dir * std::min(length, s + dash)};
            g.polyline(2, seg);
        }
    } else {
        OdGePoint3d seg[2] = {m_start, m_end};
        g.polyline(2, seg);
    }
    const OdGeMatrix3d eyeToWorld = vd->viewport().getEyeToWorldTransform();
    if (m_aligned) {
        // A small square around the moving end marks the pulled point.
        const double h = 4 * unitsPerPixel;
        const OdGeVector3d x = eyeToWorld * OdGeVector3d(1, 0, 0) * h;
        const OdGeVector3d y = eyeToWorld * OdGeVector3d(0, 1, 0) * h;
        OdGePoint3d square[5] = {m_end - x - y, m_end + x - y, m_end + x + y, m_end - x + y, m_end - x - y};
        g.polyline(5, square);
    }
    if (m_options.showLength) {
        traits.setColor(m_options.lengthTextColor);
        const OdGeVector3d dirX = (eyeToWorld * OdGeVector3d(1, 0, 0)).normal();
        const OdGeVector3d dirY = (eyeToWorld * OdGeVector3d(0, 1, 0)).normal();
        const OdGeVector3d normal = (eyeToWorld * OdGeVector3d(0, 0, 1)).normal();
        const std::wstring text = LengthText();
        const double height = m_labelHeight;
        const OdGePoint3d mid = m_start + along * 0.5;
        // Centred over the band's middle, a little above it.
        const OdGePoint3d at = mid - dirX * (height * 0.35 * double(text.size())) + dirY * (height * 0.5);
        g.text(at, normal, dirX, height, 1.0, 0.0, OdString(text.c_str()));
    }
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
        m_band->Erase();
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
    m_band = CInputBand::createObject();
    const double unit = m_hub ? m_hub->GetViewUnit() : 1.0;
    m_band->Init(m_param ? m_param->helperView : OdGsViewPtr(), m_param ? m_param->model : OdGsModelPtr(),
                 m_param ? m_param->snapManager : IQZSnapManagerPtr(), start, unit * 3.5, options);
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
    m_band->SetLabelHeight(m_hub->GetViewUnit() * 3.5);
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
        m_band->SetEnd(p, aligned);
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
