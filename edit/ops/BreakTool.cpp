#include "edit/ops/BreakTool.h"

#include <cmath>

#include "app/DebugLog.h"
#include "edit/input/TransformHelpers.h"
#include "edit/ops/BreakGeometry.h"
#include "edit/ops/EntityTransform.h"
#include "edit/select/EntitySelector.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GeMatrix3d.h"
#include "view/CadViewWndBase.h"
#include "view/tools/ToolPrompt.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntityCutOff, CQZDraggerBase)

namespace {

const wchar_t kFirstPrompt[] = L"打断：点击左键选择一个要打断的图形（直线、弧线、多段线），右键或Esc退出";
const wchar_t kSecondPrompt[] = L"打断：点击左键指定第二个打断点或输入断开长度，右键取消，ESC退出";
const wchar_t kCannotBreak[] = L"无法操作";
constexpr double kTwoPi = 6.28318530717958647692;

double WorldAngle(const OdGePoint3d& centre, const OdGePoint3d& p) {
    double a = std::atan2(p.y - centre.y, p.x - centre.x);
    return a < 0 ? a + kTwoPi : a;
}

// An arc piece from its world ends as the popup measures it: counter-clockwise about +Z, reversed when
// the entity runs it clockwise as seen from above.
TChainCurve ArcPiece(const OdGePoint3d& centre, double radius, const OdGePoint3d& from, const OdGePoint3d& to,
                     bool clockwise) {
    TChainCurve c;
    c.kind = TChainCurve::kArc;
    c.centre = OdGePoint3d(centre.x, centre.y, 0);
    c.radius = radius;
    c.reversed = clockwise;
    c.startAngle = WorldAngle(centre, clockwise ? to : from);
    c.endAngle = WorldAngle(centre, clockwise ? from : to);
    return c;
}

TChainCurve LinePiece(const OdGePoint3d& a, const OdGePoint3d& b) {
    TChainCurve c;
    c.kind = TChainCurve::kLine;
    c.start = OdGePoint3d(a.x, a.y, 0);
    c.end = OdGePoint3d(b.x, b.y, 0);
    return c;
}

}  // namespace

CDEntityCutOff::CDEntityCutOff() = default;

CDEntityCutOff::~CDEntityCutOff() {
    m_helper.reset();
    m_candidate.reset();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    ClearToolTip();
    HideToolPrompt(ViewWnd());
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetFocus();
    }
}

bool CDEntityCutOff::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDEntityCutOff::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    InitWithParam(143, param);
    m_drawParam = std::move(param);
    m_measureParam = std::move(measure);
    if (m_snapManager && m_drawParam) {
        // Only lines, arcs and lightweight polylines snap, each snap naming its entity; no snap, no pick.
        TSnapSettings settings;
        settings.viewportSearch = 0;
        settings.keepEntity = 1;
        settings.centreMarks = 0;
        settings.typeFilter = 7;
        m_snapManager->PushSnapContext(this, m_drawParam->view, m_drawParam->helperView, m_drawParam->model,
                                       &settings);
    }
    ShowCursor(CrossCursor());
    FirstPrompt();
}

void CDEntityCutOff::FirstPrompt() { ShowToolPrompt(kFirstPrompt); }

void CDEntityCutOff::ClearToolTip() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ClearToolTip();
    }
}

std::vector<TChainCurve> CDEntityCutOff::CollectEntityCurves(const OdDbEntity* entity) {
    std::vector<TChainCurve> curves;
    if (const auto* line = dynamic_cast<const OdDbLine*>(entity)) {
        if (!line->startPoint().isEqualTo(line->endPoint())) {
            curves.push_back(LinePiece(line->startPoint(), line->endPoint()));
        }
    } else if (const auto* arc = dynamic_cast<const OdDbArc*>(entity)) {
        if (arc->radius() > 1e-10) {
            OdGePoint3d s, e;
            double p0 = 0, p1 = 0;
            if (arc->getStartParam(p0) == eOk && arc->getEndParam(p1) == eOk && arc->getPointAtParam(p0, s) == eOk &&
                arc->getPointAtParam(p1, e) == eOk) {
                curves.push_back(ArcPiece(arc->center(), arc->radius(), s, e, arc->normal().z < 0));
            }
        }
    } else if (const auto* pline = dynamic_cast<const OdDbPolyline*>(entity)) {
        const OdGeMatrix3d toWorld =
            OdGeMatrix3d::planeToWorld(pline->normal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, pline->elevation()));
        auto world = [&](const OdGePoint2d& p) { return toWorld * OdGePoint3d(p.x, p.y, 0); };
        for (const TPolySegment& s : CollectPolySegments(pline)) {
            if (std::fabs(s.bulge) < 1e-12) {
                curves.push_back(LinePiece(world(s.start), world(s.end)));
                continue;
            }
            const TPolyArc a = PolySegmentArc(s);
            // Seen from above, the turn flips when the polyline's plane faces down.
            const bool clockwise = (a.sweep < 0) != (pline->normal().z < 0);
            curves.push_back(ArcPiece(world(a.centre), a.radius, world(s.start), world(s.end), clockwise));
        }
    }
    return curves;
}

std::shared_ptr<CDEntityCutOff::TSnapEntity> CDEntityCutOff::FindSnapEntity(
    const std::shared_ptr<TQZSMSnapPoint>& snap) {
    if (!snap || snap->entity.isNull()) {
        ClearToolTip();
        return nullptr;
    }
    if (m_candidate && m_candidate->snap && m_candidate->snap->entity == snap->entity) {
        // Along the same entity the first break point follows the snap.
        if (!m_candidate->snap->point.isEqualTo(snap->point, OdGeTol(1e-10))) {
            m_candidate->snap = snap;
        }
        return m_candidate;
    }
    ICadViewWndBase* wnd = ViewWnd();
    OdDbObjectPtr object;
    try {
        object = snap->entity.openObject();
    } catch (const OdError& e) {
        LogDebugLine(L"Break: the snapped object cannot be opened:[%ls]", e.description().c_str());
    }
    OdDbEntityPtr entity = OdDbEntity::cast(object.get());
    if (object && !entity) {
        // Something that is no entity gave the snap: say that it cannot be broken.
        if (wnd) {
            wnd->SetToolTipText(kCannotBreak);
        }
        return nullptr;
    }
    if (!entity || !(entity->isKindOf(OdDbLine::desc()) || entity->isKindOf(OdDbArc::desc()) ||
                     entity->isKindOf(OdDbPolyline::desc()))) {
        ClearToolTip();
        return nullptr;
    }
    if (entity->ownerId() != CurrentSpaceId(m_drawParam ? m_drawParam->database.get() : nullptr)) {
        // Inside a block or another space: breaking it here would change what the user does not see.
        if (wnd) {
            wnd->SetToolTipText(kCannotBreak);
        }
        return nullptr;
    }
    ClearToolTip();
    auto made = std::make_shared<TSnapEntity>();
    made->snap = snap;
    made->highlight = MakeEntityHighlightAuto(snap->entity, wnd ? wnd->GetHighlightMge() : nullptr);
    return made;
}

void CDEntityCutOff::Hover(int& handled) {
    std::shared_ptr<TSnapEntity> next = FindSnapEntity(m_snapManager ? m_snapManager->GetSnapResult() : nullptr);
    if (!next && !m_candidate) {
        return;
    }
    if (!next) {
        m_candidate.reset();
        ChangeCursor(CrossCursor());
    } else if (m_candidate) {
        m_candidate = next;
    } else {
        m_candidate = next;
        ChangeCursor(SelectCursor());
    }
    RefreshBackgroundGrid();
    handled = 1;
}

void CDEntityCutOff::Pick(int& handled) {
    if (!m_candidate) {
        return;
    }
    std::vector<TChainCurve> curves;
    if (OdDbEntityPtr entity = OdDbEntity::cast(m_candidate->snap->entity.openObject().get())) {
        curves = CollectEntityCurves(entity.get());
    }
    handled = 1;
    if (curves.empty()) {
        m_candidate.reset();
        return;
    }
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    const OdGePoint3d pick = m_candidate->snap->point;
    m_helper = std::make_unique<CEntCutOffHelper>(pick, screen, pick, L"断开长度", m_drawParam,
                                                  std::make_shared<std::vector<TChainCurve>>(std::move(curves)));
    ShowToolPrompt(kSecondPrompt);
    ChangeCursor(CrossCursor());
}

void CDEntityCutOff::PreviewGap(int& handled) {
    ICadViewWndBase* wnd = ViewWnd();
    std::int32_t kind = 0;
    const OdGePoint3d p = m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d();
    const POINT s = wnd ? wnd->GetCursorScreenPos() : POINT{};
    CDrawParamInputWndBase* popup = m_helper->GetPopup();
    OdGePoint3d q = p;
    if (popup) {
        if (popup->IsShown()) {
            popup->UpdateAtCursor(s, p);
        } else {
            popup->ShowAtCursor(s, p);
            if (!popup->IsShown()) {
                // Hidden while the cursor is off the view: the length still follows it.
                popup->UpdateAtCursor(s, p);
            }
        }
        q = popup->GetResultPoint();
    }
    if (CProportionLine* line = m_helper->GetProportionLine()) {
        line->SetEndPoint(OdGePoint3d(q.x, q.y, 0));
        line->SetExtension(0);
        line->Refresh();
    }
    handled = 1;
}

void CDEntityCutOff::Break(int& handled) {
    double x = 0;
    if (auto* popup = dynamic_cast<CDPIEntCutOffWnd*>(m_helper->GetPopup())) {
        popup->AcceptCurrentEdit();
        x = popup->GetSignedLength();
    }
    const OdGePoint3d p = m_candidate->snap->point;
    const OdDbObjectId id = m_candidate->snap->entity;
    m_helper.reset();
    m_candidate.reset();
    ICadViewWndBase* wnd = ViewWnd();
    bool ok = false;
    try {
        OdDbObjectPtr obj = id.openObject();
        if (auto* line = dynamic_cast<OdDbLine*>(obj.get())) {
            ok = BreakLine(line, p, x, wnd);
        } else if (auto* arc = dynamic_cast<OdDbArc*>(obj.get())) {
            ok = BreakArc(arc, p, x, wnd);
        } else if (auto* pline = dynamic_cast<OdDbPolyline*>(obj.get())) {
            ok = BreakPolyline(pline, p, x, wnd);
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Cut off entities exception:%ls", e.description().c_str());
        ok = false;
    }
    if (!ok && wnd) {
        wnd->ShowMessageBox(L"打断失败", L"图形打断失败，请重新打开图纸再试，如还失败请联系我司客服协助解决。", false);
    }
    ChangeCursor(CrossCursor());
    FirstPrompt();
    handled = 1;
}

void CDEntityCutOff::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_helper) {
        PreviewGap(handled);
    } else {
        Hover(handled);
    }
}

void CDEntityCutOff::OnMouseLeave(UINT, WPARAM, LPARAM, int&) {
    if (m_helper && m_helper->GetPopup()) {
        m_helper->GetPopup()->HideWhenCursorLeaves();
    }
}

void CDEntityCutOff::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_helper) {
        Break(handled);
    } else {
        Pick(handled);
    }
}

void CDEntityCutOff::OnKeyDown(UINT msg, WPARAM key, LPARAM lParam, int& handled) {
    if (m_helper && key == VK_RETURN) {
        OnLButtonDown(msg, 0, lParam, handled);
        handled = 1;
    }
}

int CDEntityCutOff::IsBusy() { return m_helper ? 1 : 0; }

void CDEntityCutOff::Cancel(int& handled) {
    handled = 0;
    if (m_helper) {
        m_helper.reset();
        handled = 1;
    } else if (m_candidate) {
        m_candidate.reset();
        handled = 1;
    }
    ChangeCursor(CrossCursor());
    FirstPrompt();
}
