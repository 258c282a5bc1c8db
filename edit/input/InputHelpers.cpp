/*
 * Turns cursor moves into the point an edit operation works with. A move may be aligned to a
 * reference point, then goes through the input popup, whose result replaces it while the popup is
 * shown, and the rubber band is drawn to the outcome. The helpers derived from CInputHelperBase
 * set up popup and band in their constructors, run TrackCursor or FeedPopup on mouse moves, and
 * take over pending typed input in ApplyTypedPoint where they have it. CPreviewCopies keeps
 * transient entities in the helper view and brings them to a given total transform. The shared
 * m_param supplies views, model and snap manager, and code here checks it for null before use.
 */
#include "edit/input/InputHelpers.h"

#include <cmath>
#include <numbers>

#include "edit/input/TransientEntity.h"
#include "edit/select/SelectedEntities.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeContext.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tools/PointAlign.h"

namespace {

constexpr double kAlignTolerance = 5.0;
}  // namespace

bool AlignInputPoint(const OdGeMatrix3d& worldToEye, const OdGePoint3d& ref, OdGePoint3d& p, double tol,
                     bool allowPolar) {
    // A point on the reference has no direction to align, so it is left as it is.
    if (p.isEqualTo(ref)) {
        return false;
    }
    // The axes take precedence: angle snapping is tried only when the ortho alignment did not
    // catch the point. Both work on p in place, and true tells the caller that p was aligned.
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
    // The mode object is bound to the helper view, so it is made only when there is one;
    // m_interactive holds it until the helper is destroyed.
    if (interactive && m_param && m_param->helperView) {
        m_interactive = std::make_unique<CViewInteractivityMode>(
            OdRxVariantValue(true), OdRxVariantValue(3.0), m_param->helperView.get());
    }
}

CInputHelperBase::~CInputHelperBase() {
    // The hub's callback captures this helper as a raw pointer, so it is withdrawn first, before
    // the band and parameters it uses are let go.
    if (m_hub) {
        m_hub->Unsubscribe(this);
    }
    if (m_popup) {
        m_popup->HideWhenCursorLeaves();
        m_popup = nullptr;
    }
    if (m_band) {
        // The band has to leave the view while the helper still holds it; afterwards the reference
        // is dropped.
        m_band->EraseFromView();
        m_band.release();
    }
    m_hub.reset();
    m_param.reset();
    m_interactive.reset();
}

// Null when there are no parameters or no snap manager, so a caller that uses the window itself
// has to check.
ICadViewWndBase* CInputHelperBase::ViewWnd() const {
    return m_param && m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr;
}

OdGePoint3d CInputHelperBase::ResultPoint(const OdGePoint3d& cursor) const {
    // The popup decides the point only while it is shown; a hidden one leaves the cursor's point
    // in force.
    return m_popup && m_popup->IsShown() ? m_popup->GetResultPoint() : cursor;
}

void CInputHelperBase::OpenPopup(XPtr<CDrawParamInputWndBase> popup, POINT screen,
                                 const OdGePoint3d& current) {
    m_popup = popup;
    if (!m_popup->CreatePopup()) {
        LogDebug(L"Input window could not be created");
        return;
    }
    m_popup->ShowAtCursor(screen, current);
}

void CInputHelperBase::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_current = FeedPopup(screen, world);
}

OdGePoint3d CInputHelperBase::FeedPopup(POINT screen, const OdGePoint3d& point) {
    if (!m_popup) {
        return point;
    }
    // A popup that was hidden in the meantime comes back on the next mouse move instead of being
    // updated unseen.
    if (m_popup->IsShown()) {
        m_popup->UpdateAtCursor(screen, point);
    } else {
        m_popup->ShowAtCursor(screen, point);
    }
    // Read after the popup has been given the new position, so a value it holds fixed overrides
    // the cursor in the returned point.
    return ResultPoint(point);
}

void CInputHelperBase::MakeBand(const OdGePoint3d& start, const TRubberBandOption& options) {
    // The label height follows the view unit: a unit of 2 gives 7, and without a hub the height is
    // 3.5. OnMeasureParamChanged uses the same factor, and the two must stay equal or the labels
    // would jump at the first unit change.
    MakeBandWith(start, options, (m_hub ? m_hub->GetViewUnit() : 1.0) * 3.5);
}

void CInputHelperBase::MakeBandWith(const OdGePoint3d& start, const TRubberBandOption& options,
                                    double labelHeight) {
    m_band = CreateRubberBand();
    m_band->SetColors(options.dashLineColor, options.angleArcColor, options.lengthTextColor,
                      options.angleTextColor);
    // Without parameters the band is still created, with this target left at its defaults and a
    // null database.
    auto where = std::make_shared<TEntityAddToViewParam>();
    if (m_param) {
        where->view = m_param->helperView;
        where->model = m_param->model;
        where->snapManager = m_param->snapManager;
    }
    m_band->Init(m_param ? m_param->database : OdDbDatabasePtr(), where, start, labelHeight, 2, 1.0,
                 options.showAngle, options.showDashLine, options.showLength);
}

void CInputHelperBase::Subscribe() {
    if (m_hub) {
        // The lambda holds a bare pointer to this helper, which is valid only because the
        // destructor unsubscribes. A helper without a hub gets no unit changes.
        m_hub->Subscribe(this, [this](int id) { OnMeasureParamChanged(id); });
        m_subscribed = true;
    }
}

void CInputHelperBase::OnMeasureParamChanged(int id) {
    // Only a changed view unit matters here, and only once a band exists whose text can be
    // resized.
    if (id != kMNPViewUnit || !m_band || !m_hub) {
        return;
    }
    m_band->SetTextHeight(m_hub->GetViewUnit() * 3.5);
    m_band->Refresh();
    if (m_param && m_param->snapManager) {
        // The background grid is reported to the model as modified so that it is drawn anew for
        // the changed unit rather than from cached graphics.
        if (OdGiDrawable* grid = m_param->snapManager->GetBackgroundGrid(); grid && m_param->model) {
            m_param->model->onModified(grid, nullptr);
        }
    }
    if (ICadViewWndBase* view = ViewWnd()) {
        view->InvalidateModel(false);
        view->Invalidate(true);
    }
}

// The order matters: the point is aligned first, the popup then sees the aligned point and may
// replace it, and the band ends at the final one. The return value is what the helper should keep.
OdGePoint3d CInputHelperBase::TrackCursor(POINT screen, const OdGePoint3d& world,
                                          const OdGePoint3d& reference, bool align, bool allowPolar) {
    OdGePoint3d p = world;
    bool aligned = false;
    if (align) {
        // Without a view the eye frame is the world's (a plain top view).
        const TEyeFrame eye = EyeFrameOf(m_param ? m_param->view.get() : nullptr);
        aligned = AlignInputPoint(eye.worldToEye, reference, p, kAlignTolerance, allowPolar);
    }
    if (m_popup) {
        const OdGePoint3d remembered = p;
        p = FeedPopup(screen, p);
        // If alignment gave (10, 0) and the popup answers (7, 0), the point counts as typed and
        // the band loses its extension. If the popup hands the aligned point back, the extension
        // stays.
        if (aligned && !p.isEqualTo(remembered)) {
            aligned = false;  // the user typed a value: the point is no longer the pulled one
        }
    }
    if (m_band) {
        m_band->SetEndPoint(p);
        // The first argument is 1 only while the final point is still the aligned one, so it has
        // to be set again on every move.
        m_band->SetExtension(aligned ? 1 : 0, 0);
        m_band->Refresh();
    }
    return p;
}

CCoordinateSelHelper::CCoordinateSelHelper(POINT screen, const OdGePoint3d& world, ICadViewWndBase* view,
                                           const std::wstring& label,
                                           std::shared_ptr<TQZDraggerDrawParam> param)
    : CInputHelperBase(std::move(param), nullptr, false) {
    // This helper has no hub, band or interactive mode. The starting point is stored first, so
    // there is an answer even if the popup never shows.
    m_current = world;
    XPtr<CDPICoordinateWnd> popup(new CDPICoordinateWnd());
    popup->Init(view, label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, world);
}

OdGePoint3d CCoordinateSelHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        // The edit in progress is accepted before the result is read, otherwise text still being
        // typed would be missing from the point. With no shown popup the last stored point is
        // returned.
        m_popup->AcceptCurrentEdit();
        m_current = m_popup->GetResultPoint();
    }
    return m_current;
}

CEndPointHelper::CEndPointHelper(const OdGePoint3d& start, POINT screen, const OdGePoint3d& current,
                                 const std::wstring& polarLabel, const std::wstring& coordinateLabel,
                                 std::shared_ptr<TQZDraggerDrawParam> param,
                                 std::shared_ptr<CMeasureNormalParamMge> hub,
                                 const TRubberBandOption& options)
    : CInputHelperBase(std::move(param), std::move(hub), true), m_start(start) {
    // The param and hub arguments have been moved into the base by now and are empty; the body has
    // to use m_param and m_hub, as ViewWnd does.
    m_current = current;
    XPtr<CDPIEndPointWnd> popup(new CDPIEndPointWnd());
    popup->Init(start, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr), polarLabel,
                coordinateLabel, 0);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(start, options);
    Subscribe();
}

void CEndPointHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    // The start point is the reference, so the cursor is pulled to the axes through it or, failing
    // that, to a snap angle.
    m_current = TrackCursor(screen, world, m_start, true, true);
}

void CEndPointHelper::ApplyTypedPoint() {
    // A hidden popup has no say: m_current then keeps the point of the last mouse move.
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
    // m_current keeps this initial point; mouse moves and typed lengths go to m_result, so that is
    // the field to read for the outcome.
    m_current = current;
    XPtr<CDPILengthWnd> popup(new CDPILengthWnd());
    popup->Init(start, ViewWnd(), label);
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    MakeBand(start, options);
    Subscribe();
}

void CLengthHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    // Without alignToAxes angle snapping is off as well, although true is passed for it, because
    // TrackCursor skips alignment altogether when align is false.
    m_result = TrackCursor(screen, world, m_start, m_alignToAxes != 0, true);
}

void CLengthHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        m_popup->AcceptCurrentEdit();
        m_result = m_popup->GetResultPoint();
    }
}

CRectSizeHelper::CRectSizeHelper(const OdGePoint3d& firstCorner, POINT screen, const OdGePoint3d& current,
                                 std::shared_ptr<TQZDraggerDrawParam> param,
                                 std::shared_ptr<CMeasureNormalParamMge> hub)
    : CInputHelperBase(std::move(param), std::move(hub), true) {
    // No band is made and nothing is subscribed, so a change of the view unit does not reach this
    // helper. The hub is only kept for the base.
    m_current = current;
    XPtr<CDPICRectSizeWnd> popup(new CDPICRectSizeWnd());
    popup->Init(firstCorner, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr));
    OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
}

void CRectSizeHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    // No alignment takes place; the cursor's point goes to the popup as it is, and the popup's
    // result becomes the opposite corner.
    m_current = FeedPopup(screen, world);
}

OdGePoint3d CRectSizeHelper::ApplyTypedPoint() {
    if (m_popup && m_popup->IsShown()) {
        m_popup->AcceptCurrentEdit();
        m_current = m_popup->GetResultPoint();
    }
    return m_current;
}

CPreviewCopies::~CPreviewCopies() {
    // Undoes AddToView for both places a copy was registered. It must run before m_copies is
    // cleared, since the snap manager and the view are addressed through these very objects.
    for (const auto& copy : m_copies) {
        if (m_param && m_param->snapManager) {
            m_param->snapManager->RemoveTransientDrawable(copy.get());
        }
        if (m_param && m_param->helperView) {
            m_param->helperView->erase(copy.get());
        }
    }
    m_copies.clear();
    m_applied.reset();
}

// The drawing's entities are opened for reading only and cloned, so moving the preview does not
// change them. An id that is not an entity throws before AddToView, so this call then puts nothing
// on screen.
void CPreviewCopies::Make(const std::vector<OdDbObjectId>& ids,
                          const std::shared_ptr<TQZDraggerDrawParam>& param) {
    m_param = param;
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject(OdDb::kForRead).get());
        if (!entity) {
            throw OdError(eNotThatKindOfClass);
        }
        OdDbEntityPtr clone = OdDbEntity::cast(entity->clone().get());
        if (!clone) {
            throw OdError(eNotThatKindOfClass);
        }
        m_copies.push_back(CTransientEntity::Make(clone));
    }
    AddToView();
}

// Takes ready entities and makes no clones here. Null entries are skipped, where Make would throw.
void CPreviewCopies::Show(const std::vector<OdDbEntityPtr>& entities,
                          const std::shared_ptr<TQZDraggerDrawParam>& param) {
    m_param = param;
    for (const auto& entity : entities) {
        if (entity) {
            m_copies.push_back(CTransientEntity::Make(entity));
        }
    }
    AddToView();
}

// Each target is optional: without a snap manager the copies are still drawn, and without a helper
// view they are still registered with the snap manager.
void CPreviewCopies::AddToView() {
    for (const auto& copy : m_copies) {
        if (m_param && m_param->snapManager) {
            m_param->snapManager->AddTransientDrawable(copy.get());
        }
        if (m_param && m_param->helperView) {
            m_param->helperView->add(copy.get(), m_param->model.get());
        }
    }
}

void CPreviewCopies::MoveTo(const OdGeMatrix3d& t) {
    Apply(t, true);
}

void CPreviewCopies::MoveQuietly(const OdGeMatrix3d& t) {
    // The entities move as in MoveTo, but the model is not told, so this call by itself asks for
    // no redraw.
    Apply(t, false);
}

void CPreviewCopies::Apply(const OdGeMatrix3d& t, bool redraw) {
    // t is the total transform from the original position, while the entities already carry the
    // previous one. The step takes that back and applies the new one: after a shift of 5, a call
    // with a shift of 8 moves them by 3. Passing increments instead of totals would give wrong
    // positions.
    const OdGeMatrix3d step = m_applied ? t * m_applied->inverse() : t;
    if (m_applied) {
        *m_applied = t;
    } else {
        m_applied = std::make_shared<OdGeMatrix3d>(t);
    }
    for (auto it = m_copies.rbegin(); it != m_copies.rend(); ++it) {
        (*it)->GetEntity()->transformBy(step);
        // The model caches graphics per drawable, so each moved copy has to be reported to show at
        // its new place.
        if (redraw && m_param && m_param->model) {
            m_param->model->onModified(it->get(), nullptr);
        }
    }
}

CCoordinateOffsetCalcHelper::CCoordinateOffsetCalcHelper(
    const OdGePoint3d& base, POINT screen, const OdGePoint3d& current, const std::wstring& label,
    std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
    std::shared_ptr<CDSelectedEntities> selected, int noPolar)
    : CInputHelperBase(std::move(param), std::move(hub), true),
      m_base(base),
      m_noPolar(noPolar),
      m_selected(std::move(selected)) {
    m_current = current;
    // An empty label means no popup; FeedPopup then returns the aligned cursor point unchanged.
    if (!label.empty()) {
        XPtr<CDPICoordinateOffsetWnd> popup(new CDPICoordinateOffsetWnd());
        popup->Init(base, ViewWnd(), EyeFrameOf(m_param ? m_param->view.get() : nullptr), label);
        OpenPopup(XPtr<CDrawParamInputWndBase>(popup.p), screen, current);
    }
    TRubberBandOption options;
    options.showDashLine = 1;
    // noPolar hides the angle and length labels here and also switches off angle snapping in
    // OnMouseMove; alignment to the axes remains.
    options.showAngle = noPolar ? 0 : 1;
    options.showLength = noPolar ? 0 : 1;
    MakeBand(base, options);
    Subscribe();
    // Make can throw on a selected id that is not an entity. The base is complete by then, so its
    // destructor still runs and withdraws the subscription made above.
    if (m_selected) {
        m_previews.Make(m_selected->GetIds(), m_param);
    }
}

void CCoordinateOffsetCalcHelper::OnMouseMove(POINT screen, const OdGePoint3d& world) {
    m_current = TrackCursor(screen, world, m_base, true, m_noPolar == 0);
    if (m_previews.IsEmpty() || m_current.isEqualTo(m_base)) {
        return;
    }
    // The offset is measured from the base point, not from the previous cursor position, as MoveTo
    // expects: base (10, 0) and cursor (13, 4) give a shift of (3, 4).
    m_previews.MoveTo(OdGeMatrix3d::translation(m_current - m_base));
}
