/*
 * Fills areas with coloured hatches, by one of two helpers that the tool picks from the region
 * mode. In mode 0 clicks build a boundary of lines and arcs, held as a chain of segments with
 * bulges, and closing it or pressing the right button commits it. In mode 1 the circle, ellipse or
 * polyline under the cursor is converted to a loop and filled at once. Both end in Commit, which
 * makes the hatch and reads colour and opacity at that moment. The tool itself passes input on,
 * sets the cursor and replaces the helper when the mode changes.
 */
#include "draw/HatchClrDraw.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "draw/ToolParamsForCfg.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbPolyline.h"
#include "kithost/QZBackgroundGrip.h"
#include "platform/win/WinUser.h"
#include "view/CursorManager.h"
#include "view/ToolCfgWindows.h"
#include "view/ViewOperateHint.h"

ODRX_CONS_DEFINE_MEMBERS(CDHatchClrDraw, CQZDraggerBase)

void RegisterHatchToolClasses() {
    CDHatchClrDraw::rxInit();
}

void UnregisterHatchToolClasses() {
    CDHatchClrDraw::rxUninit();
}

namespace {

constexpr double kTol = 1e-10;
constexpr double kPi = std::numbers::pi;

// Compares in plan only; z is ignored, as the boundary lies at z 0.
bool Same(const OdGePoint3d& a, const OdGePoint3d& b) {
    return std::hypot(a.x - b.x, a.y - b.y) <= kTol;
}

OdGePoint3d Flat(OdGePoint3d p) {
    p.z = 0;
    return p;
}

double Angle(const OdGePoint3d& c, const OdGePoint3d& p) {
    return std::atan2(p.y - c.y, p.x - c.x);
}

// The bulge is the tangent of a quarter of the swept angle, so a part of an arc gets its own from
// its share of the sweep. On a half circle, 0 to 0.5 gives tan(π/8), about 0.414; with t0 above t1
// the sign turns and the piece runs backwards.
THatchSegment SubArc(const THatchArc& arc, double t0, double t1) {
    return THatchSegment{arc.PointAt(t0), arc.PointAt(t1), std::tan((t1 - t0) * arc.sweep / 4)};
}

}  // namespace

// --- geometry ---

std::optional<THatchArc> THatchArc::Of(const THatchSegment& s) {
    if (std::fabs(s.bulge) <= kTol) {
        return std::nullopt;
    }
    const double chord = std::hypot(s.end.x - s.start.x, s.end.y - s.start.y);
    if (chord <= kTol) {
        return std::nullopt;
    }
    THatchArc arc;
    // Inverts the bulge definition. From (0,0) to (2,0) with bulge 1 the sweep is π, the radius 2
    // / (2 · 1) = 1 and the centre (1,0); the arc passes through (1,-1), on the right of its
    // chord.
    arc.sweep = 4 * std::atan(s.bulge);
    arc.radius = chord / (2 * std::fabs(std::sin(arc.sweep / 2)));
    // The centre lies off the chord's midpoint, to the left for a counter-clockwise arc.
    const double mx = (s.start.x + s.end.x) / 2, my = (s.start.y + s.end.y) / 2;
    const double ux = (s.end.x - s.start.x) / chord, uy = (s.end.y - s.start.y) / chord;
    // The sign carries the side: the tangent is negative for a clockwise arc up to a half turn and
    // for a counter-clockwise one beyond it, and the centre then moves to the right of the chord.
    const double offset = (chord / 2) / std::tan(arc.sweep / 2);
    arc.centre = OdGePoint3d(mx - uy * offset, my + ux * offset, 0);
    arc.startAngle = Angle(arc.centre, s.start);
    return arc;
}

OdGePoint3d THatchArc::PointAt(double t) const {
    const double a = startAngle + t * sweep;
    return OdGePoint3d(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0);
}

// The result is 0 at the start, 1 at the end and above 1 on the rest of the circle. For a half
// circle, a point three quarters of a turn past the start gives 1.5.
double THatchArc::ParamOf(const OdGePoint3d& p) const {
    double d = Angle(centre, p) - startAngle;
    // Measured along the sweep's direction, in [0, 2π).
    if (sweep < 0) {
        d = -d;
    }
    d = std::fmod(d, 2 * kPi);
    if (d < 0) {
        d += 2 * kPi;
    }
    // A point at the start can come out just below a full turn through rounding; it has to count
    // as 0 and not as far past the end.
    if (2 * kPi - d <= 1e-12) {
        d = 0;
    }
    return d / std::fabs(sweep);
}

bool THatchArc::Contains(const OdGePoint3d& p) const {
    // The tolerance grows with radii above 1: a radius of 1000 allows 1e-5.
    if (std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) > 1e-8 * std::max(1.0, radius)) {
        return false;
    }
    const double t = ParamOf(p);
    return t <= 1 + 1e-10 || Same(p, PointAt(0));
}

THatchSegment SegmentThrough(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e) {
    const double ax = m.x - s.x, ay = m.y - s.y, bx = e.x - s.x, by = e.y - s.y;
    // Twice the signed area of the triangle s, m, e. Near zero the points are in line or coincide,
    // no circle is defined, and the result is a straight segment with bulge 0.
    const double cross = ax * by - ay * bx;
    if (std::fabs(cross) <= kTol) {
        return THatchSegment{Flat(s), Flat(e), 0};
    }
    // The inscribed angle at m is half the arc's sweep away from a half turn.
    const double angleAtM = std::atan2(std::fabs((s.x - m.x) * (e.y - m.y) - (s.y - m.y) * (e.x - m.x)),
                                       (s.x - m.x) * (e.x - m.x) + (s.y - m.y) * (e.y - m.y));
    // For s (0,0), m (1,-1), e (2,0) the angle at m is π/2, so the sweep is π; cross is 2, and the
    // bulge comes out as +1.
    const double sweep = 2 * (kPi - angleAtM);
    // m right of the chord s→e: the arc runs counter-clockwise.
    return THatchSegment{Flat(s), Flat(e), std::tan(sweep / 4) * (cross > 0 ? 1 : -1)};
}

std::uint32_t HatchTransparencyFor(int opacityPercent) {
    const double v = std::min(unsigned(opacityPercent), 100u) / 100.0;
    // The low byte grows with opacity: 50 gives 127 after truncation, 100 gives 255, and larger
    // percentages are capped at 100.
    const std::uint32_t alpha = v < 0 ? 0 : v > 1 ? 255 : std::uint32_t(v * 255);
    return 0x02000000u | alpha;
}

// --- the commit ---

CDrawHatchClrHelperBase::CDrawHatchClrHelperBase(std::shared_ptr<TQZDraggerDrawParam> param,
                                                 std::shared_ptr<CDEHatchClrParam> settings)
    : m_param(std::move(param)), m_settings(std::move(settings)) {}

ICadViewWndBase* CDrawHatchClrHelperBase::ViewWnd() const {
    return m_param && m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr;
}

void CDrawHatchClrHelperBase::SetPrompt(const wchar_t* text) const {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetHintText(text);
            hint->SetVisible(true);
        }
        wnd->SetFocus();
    }
}

// Shared path of both CommitHatch overloads, which differ in how they append the loop. The entity
// helper lives for this one call and is never shown. Without settings the hatch keeps its default
// colour and takes 100 percent opacity.
int CDrawHatchClrHelperBase::Commit(const std::function<void(OdDbHatch&)>& addLoop) {
    auto hatch = std::make_shared<CHatchEntityHelper>(m_param, OdDbObjectId(), 1, 0);
    hatch->Rebuild();
    if (m_settings) {
        hatch->SetColor(m_settings->m_fillColor);
    }
    if (!hatch->m_entity) {
        return kCommitNothing;
    }
    OdCmTransparency transparency;
    transparency.serializeIn(HatchTransparencyFor(m_settings ? m_settings->m_opacity : 100));
    hatch->m_entity->setTransparency(transparency);
    // The loop has to be in the hatch before the commit puts the entity into the drawing.
    addLoop(*hatch->m_entity);
    return hatch->CommitToDatabase();
}

// Just the start points and bulges are passed on, so each segment must begin where the one before
// it ends, and the last must end at the first start. Finish and FillPickedEntity take care of that
// chain.
int CDrawHatchClrHelperBase::CommitHatch(const std::vector<THatchSegment>& loop) {
    return Commit([&](OdDbHatch& hatch) {
        std::vector<OdGePoint2d> vertices;
        std::vector<double> bulges;
        for (const THatchSegment& s : loop) {
            vertices.emplace_back(s.start.x, s.start.y);
            bulges.push_back(s.bulge);
        }
        hatch.appendLoop(OdDbHatch::kDefault, vertices, bulges);
    });
}

int CDrawHatchClrHelperBase::CommitHatch(const std::vector<OdDbHatch::Edge>& edges) {
    return Commit([&](OdDbHatch& hatch) { hatch.appendLoop(OdDbHatch::kDefault, edges); });
}

// --- mode 0 ---

CDHatchCPolygonIncArcHelper::CDHatchCPolygonIncArcHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                                         std::shared_ptr<CDEHatchClrParam> settings)
    : CDrawHatchClrHelperBase(std::move(param), std::move(settings)) {
    if (m_param && m_param->snapManager) {
        const TSnapSettings snap{1, 0, 1, 0};
        // The context and the listener are registered under this pointer, and the destructor
        // removes both.
        m_param->snapManager->PushSnapContext(this, m_param->view, m_param->helperView, m_param->model,
                                              &snap);
        // The boundary's points are offered like end points, so that it can be closed on its start.
        m_param->snapManager->AddSnapListener(
            this, [this](std::vector<OdGePoint3d>& points, std::vector<OdDbObjectId>&) {
                for (const THatchSegment& s : m_segments) {
                    points.push_back(s.start);
                }
            });
    }
    SetPrompt(L"填颜色：点击选择直线的端点或弧线，空格键退回上一点，右键完成，Esc退出");
}

CDHatchCPolygonIncArcHelper::~CDHatchCPolygonIncArcHelper() {
    int removed = 0;
    // The preview and the rubber band go first, while the snap context they were used with is
    // still there.
    Reset(removed);
    if (m_param && m_param->snapManager) {
        m_param->snapManager->RemoveSnapListener(this);
        m_param->snapManager->PopSnapContext(this);
    }
}

// Brings the preview in line with m_segments by writing the whole polyline anew, so callers just
// change the list and call this. An empty list drops the preview.
void CDHatchCPolygonIncArcHelper::ShowSegments() {
    if (m_segments.empty()) {
        DropHelper(m_preview);
        return;
    }
    if (!m_preview) {
        m_preview = std::make_shared<CPolylineEntityHelper>(m_param, OdDbObjectId(), 1, 0);
        m_preview->Rebuild();
        if (m_settings) {
            m_preview->SetColor(m_settings->m_fillColor);
        }
    }
    OdDbPolyline* pl = m_preview->m_polyline.get();
    pl->reset(false, 0);
    // Vertex i carries the bulge of the segment that starts there; the final end point is added
    // after the loop, so two segments give three vertices.
    unsigned i = 0;
    for (const THatchSegment& s : m_segments) {
        pl->addVertexAt(i++, OdGePoint2d(s.start.x, s.start.y), s.bulge, -1, -1);
    }
    pl->addVertexAt(i, OdGePoint2d(m_segments.back().end.x, m_segments.back().end.y), 0, -1, -1);
    if (m_preview->IsShown()) {
        m_preview->RefreshView(m_preview->GetEntities());
    } else {
        m_preview->ShowInView();
    }
}

void CDHatchCPolygonIncArcHelper::AddSegment(const THatchSegment& s) {
    m_segments.push_back(s);
    ShowSegments();
}

void CDHatchCPolygonIncArcHelper::RemoveLastSegment() {
    if (!m_segments.empty()) {
        m_segments.pop_back();
    }
    ShowSegments();
}

// The band's start is the current end of the boundary. Its existence also marks a boundary as
// begun: Click treats a missing band as the first click.
void CDHatchCPolygonIncArcHelper::NewRubber(const OdGePoint3d& at) {
    DropRubber();
    m_rubber = CProportionLine::createObject();
    if (m_param) {
        m_rubber->Init(m_param->helperView, m_param->model, m_param->snapManager, at);
    }
}

void CDHatchCPolygonIncArcHelper::DropRubber() {
    if (!m_rubber.isNull()) {
        m_rubber->EraseFromView();
        m_rubber.release();
    }
}

// Updates the band first and then looks for an arc under the cursor. The pick is kept for the next
// click, and fillable is raised so that the tool can show the other cursor.
void CDHatchCPolygonIncArcHelper::OnMouseMove(int& fillable, int& handled) {
    IQZSnapManager* snap = m_param ? m_param->snapManager.get() : nullptr;
    if (!snap) {
        return;
    }
    if (!m_rubber.isNull()) {
        OdGePoint3d p = snap->GetSnapPoint(m_param->helperView, nullptr);
        bool aligned = false;
        if (OdGsView* view = m_param->helperView.get()) {
            // Within 5 pixels of the last point's horizontal or vertical, the band runs along it.
            const OdGeMatrix3d toDevice = view->worldToDeviceMatrix();
            OdGePoint3d pd = toDevice * p;
            const OdGePoint3d sd = toDevice * m_rubber->StartPoint();
            // Horizontal is tested first and wins when both are near. With the last point at
            // device (100,100), a cursor at (180,103) gives (180,100). The comparison runs in
            // device units so that the 5 pixels do not depend on the zoom.
            if (std::fabs(pd.y - sd.y) <= 5) {
                pd.y = sd.y;
                aligned = true;
            } else if (std::fabs(pd.x - sd.x) <= 5) {
                pd.x = sd.x;
                aligned = true;
            }
            if (aligned) {
                // The band works in world coordinates, so the adjusted point is taken back through
                // the inverse matrix.
                p = toDevice.inverse() * pd;
            }
        }
        m_rubber->SetEndPoint(p);
        m_rubber->SetExtension(aligned ? 1 : 0);
        m_rubber->Refresh();
        handled = 1;
    }
    const OdGePoint3d cursor = snap->GetCursorWorldPoint(m_param->helperView);
    m_pick = snap->PickEntityAtPoint(m_param->view, cursor, 0x22, 1, nullptr);
    if (m_pick) {
        fillable = 1;
    }
}

// Reduces a picked arc to a segment through its start, middle and end. Using three points lets the
// placement transform act on plain coordinates; a mirrored arc then gets its direction from
// SegmentThrough, without angles to correct.
std::optional<THatchSegment> CDHatchCPolygonIncArcHelper::ArcOfPickedEntry(const CQZSMSnapEntry& entry) {
    if (entry.kind == 2) {
        OdDbArcPtr arc = OdDbArc::cast(entry.entity.get());
        if (!arc) {
            return std::nullopt;
        }
        OdGePoint3d s, e, m;
        double ps = 0, pe = 0;
        if (arc->getStartPoint(s) != eOk || arc->getEndPoint(e) != eOk || arc->getStartParam(ps) != eOk ||
            arc->getEndParam(pe) != eOk || arc->getPointAtParam((ps + pe) / 2, m) != eOk) {
            return std::nullopt;
        }
        if (entry.transform) {
            s = *entry.transform * s;
            e = *entry.transform * e;
            m = *entry.transform * m;
        }
        return SegmentThrough(s, m, e);
    }
    const OdGeCircArc3d& a = entry.arcSegment;
    // Half the interval's length is added to the start angle, which gives a point in the middle of
    // the arc.
    const double mid = a.startAng() + (a.getInterval().upperBound() - a.getInterval().lowerBound()) / 2;
    return SegmentThrough(a.startPoint(), a.evalPoint(mid), a.endPoint());
}

// Arc entities are the same when they are the same object; other picks carry no such identity here
// and are compared by centre, radius and both ends.
bool CDHatchCPolygonIncArcHelper::SamePick(const CQZSMSnapEntry& a, const CQZSMSnapEntry& b) {
    if (a.kind != b.kind) {
        return false;
    }
    if (a.kind == 2) {
        return a.entity.get() == b.entity.get();
    }
    return a.arcSegment.center().isEqualTo(b.arcSegment.center()) &&
           std::fabs(a.arcSegment.radius() - b.arcSegment.radius()) <= kTol &&
           a.arcSegment.startPoint().isEqualTo(b.arcSegment.startPoint()) &&
           a.arcSegment.endPoint().isEqualTo(b.arcSegment.endPoint());
}

// Continues the boundary along arc a from q, its current end. On entry p is the click, on a true
// return the new end of the boundary. If q is not on the arc the user is told, and nothing
// changes.
bool CDHatchCPolygonIncArcHelper::ConnectArc(const THatchSegment& a, const OdGePoint3d& q, OdGePoint3d& p,
                                             bool& closing) {
    const auto arc = THatchArc::Of(a);
    if (!arc || !arc->Contains(q)) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ShowMessageBox(L"选点无效", L"请选择连续的线段", true);
            wnd->SetFocus();
        }
        return false;
    }
    if (Same(q, a.start)) {
        AddSegment(a);
        p = a.end;
    } else if (Same(q, a.end)) {
        // Walked from its end, the same arc needs the opposite bulge.
        AddSegment(THatchSegment{a.end, a.start, -a.bulge});
        p = a.start;
    } else {
        const double tq = arc->ParamOf(q);
        const double dx = p.x - arc->centre.x, dy = p.y - arc->centre.y;
        const double len = std::hypot(dx, dy);
        // The click may lie beside the arc, so it is moved radially onto the circle before its
        // parameter is taken. A click exactly at the centre has no direction and counts as one at
        // the arc's end.
        const OdGePoint3d onCircle = len > 0 ? OdGePoint3d(arc->centre.x + dx / len * arc->radius,
                                                           arc->centre.y + dy / len * arc->radius, 0)
                                             : a.end;
        // The part of the arc on the side of the click.
        if (arc->ParamOf(onCircle) < tq) {
            // With q at 0.25 on a half circle, a click at 0.8 takes the part from 0.25 to 1, with
            // bulge tan(0.75π/4), about 0.67; a click at 0.1 takes the part from 0.25 back to 0.
            AddSegment(SubArc(*arc, tq, 0));
            p = a.start;
        } else {
            AddSegment(SubArc(*arc, tq, 1));
            p = a.end;
        }
    }
    m_previousPick = m_pick;
    closing = Same(p, m_start);
    return true;
}

void CDHatchCPolygonIncArcHelper::OnLButtonDown(int& reset, int& handled) {
    IQZSnapManager* snap = m_param ? m_param->snapManager.get() : nullptr;
    std::int32_t kind = 0;
    const OdGePoint3d p = snap ? snap->GetSnapPoint(m_param->view, &kind) : OdGePoint3d();
    // The remembered arc counts just for these two snap kinds; with another kind the snapped point
    // itself is what the user chose.
    Click(Flat(p), (kind == 0 || kind == 10) ? m_pick : nullptr, reset);
    handled = 1;
}

// Decides what a click adds. A picked arc is joined through ConnectArc, any other click adds a
// line or shortens the last arc. p then holds the new end of the boundary, where the next band
// starts.
void CDHatchCPolygonIncArcHelper::Click(const OdGePoint3d& clicked,
                                        const std::shared_ptr<CQZSMSnapEntry>& arcPick, int& reset) {
    reset = 0;
    bool closing = false;
    OdGePoint3d p = clicked;
    m_pick = arcPick;
    const std::optional<THatchSegment> picked = arcPick ? ArcOfPickedEntry(*arcPick) : std::nullopt;
    if (m_rubber.isNull()) {
        m_start = p;
        // An arc on the first click is taken whole: the boundary starts at its start and goes on
        // from its end, wherever on the arc the click fell.
        if (picked) {
            m_segments.clear();
            AddSegment(*picked);
            m_previousPick = arcPick;
            m_start = picked->start;
            p = picked->end;
        }
        NewRubber(p);
        return;
    }
    bool added = false;
    if (picked) {
        if (m_segments.empty()) {
            added = ConnectArc(*picked, m_rubber->StartPoint(), p, closing);
        } else if (std::fabs(m_segments.back().bulge) > kTol) {
            // A second click on the arc just added is ignored; joining it again would run the
            // boundary back over itself.
            if (!(m_previousPick && SamePick(*m_previousPick, *arcPick))) {
                added = ConnectArc(*picked, m_segments.back().end, p, closing);
            }
        } else {
            added = ConnectArc(*picked, m_segments.back().end, p, closing);
        }
    } else {
        bool straight = false;
        if (m_segments.empty()) {
            straight = true;
        } else if (std::fabs(m_segments.back().bulge) > kTol) {
            const THatchSegment last = m_segments.back();
            const auto arc = THatchArc::Of(last);
            if (arc && arc->Contains(p)) {
                if (!Same(p, last.start) && !Same(p, last.end)) {
                    // The arc is cut back to end at the click.
                    m_segments.pop_back();
                    // Clicking the middle of a half circle just added leaves its first quarter
                    // turn, and the next segment starts there.
                    AddSegment(SubArc(*arc, 0, arc->ParamOf(p)));
                    m_previousPick = m_pick;
                    added = true;
                }
            } else {
                straight = true;
            }
        } else {
            // A line straight back to the last line's start would enclose nothing, so that click
            // is dropped.
            straight = !Same(p, m_segments.back().start);
        }
        // Also refuses a line of no length, as from a repeated click on the same point.
        if (straight && !Same(p, m_rubber->StartPoint())) {
            AddSegment(THatchSegment{Flat(m_rubber->StartPoint()), p, 0});
            closing = Same(p, m_start);
            // The last segment is no longer an arc, so there is no pick left to compare with.
            m_previousPick.reset();
            added = true;
        }
    }
    if (added) {
        NewRubber(p);
    }
    // Comes after the new band, which Finish removes again through Reset.
    if (closing) {
        Finish(reset);
    }
}

bool CDHatchCPolygonIncArcHelper::CanFinish() const {
    // A single line encloses no area, while a single arc does together with its chord.
    return m_segments.size() > 1 || (m_segments.size() == 1 && std::fabs(m_segments.front().bulge) > kTol);
}

void CDHatchCPolygonIncArcHelper::Finish(int& reset) {
    int removed = 0;
    if (!CanFinish()) {
        Reset(removed);
        return;
    }
    std::vector<THatchSegment> loop = m_segments;
    // An open boundary is closed by a straight line: (0,0), (4,0), (4,3) gets the segment from
    // (4,3) back to (0,0). When the end already meets the start, a segment of no length is
    // avoided.
    if (!Same(loop.back().end, m_start)) {
        loop.push_back(THatchSegment{loop.back().end, m_start, 0});
    }
    CommitHatch(loop);
    reset = 1;
    Reset(removed);
}

void CDHatchCPolygonIncArcHelper::OnRButtonDown(int& reset, int& handled) {
    reset = 0;
    if (CanFinish()) {
        Finish(reset);
        handled = 1;
    } else {
        // With too little to fill, the right button discards what there is; handled is raised only
        // when something was removed.
        Reset(handled);
    }
}

void CDHatchCPolygonIncArcHelper::OnKeyDown(WPARAM key, LPARAM, int& handled) {
    if (key != VK_SPACE || m_segments.empty()) {
        return;
    }
    OdGePoint3d from = m_start;
    // Taking back the sole segment keeps m_start, so the band returns to the start and the
    // boundary counts as begun.
    if (m_segments.size() < 2) {
        m_segments.clear();
        ShowSegments();
    } else {
        RemoveLastSegment();
        from = m_segments.back().end;
    }
    NewRubber(from);
    handled = 1;
}

// Raises removed when there was something to discard and never clears it, so callers set it to 0
// beforehand.
void CDHatchCPolygonIncArcHelper::Reset(int& removed) {
    m_start = OdGePoint3d();
    if (!m_segments.empty() || m_preview || !m_rubber.isNull() || m_pick || m_previousPick) {
        removed = 1;
    }
    m_segments.clear();
    // With the list now empty, this call is what drops the preview.
    ShowSegments();
    DropRubber();
    m_pick.reset();
    m_previousPick.reset();
}

// --- mode 1 ---

CDHatchCClosedEntHelper::CDHatchCClosedEntHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                                 std::shared_ptr<CDEHatchClrParam> settings)
    : CDrawHatchClrHelperBase(std::move(param), std::move(settings)) {
    if (m_param && m_param->snapManager) {
        m_param->snapManager->PushInactiveSnapContext(this);
    }
    SetPrompt(L"填颜色：点击选择圆形、椭圆或封闭多段线，图形封闭区域将填色，Esc退出");
}

CDHatchCClosedEntHelper::~CDHatchCClosedEntHelper() {
    if (m_param && m_param->snapManager) {
        m_param->snapManager->PopSnapContext(this);
    }
}

void CDHatchCClosedEntHelper::OnMouseMove(int& fillable, int&) {
    // The pick follows the cursor: leaving the entity clears it, and a click there does nothing.
    m_pick.reset();
    IQZSnapManager* snap = m_param ? m_param->snapManager.get() : nullptr;
    if (!snap) {
        return;
    }
    const OdGePoint3d cursor = snap->GetCursorWorldPoint(m_param->view);
    // 0x20C is 4, 8 and 0x200 combined, the three kinds FillPickedEntity can turn into a loop.
    m_pick = snap->PickEntityAtPoint(m_param->view, cursor, 0x20C, 1, nullptr);
    if (m_pick) {
        fillable = 1;
    }
}

void CDHatchCClosedEntHelper::OnClick(int& reset, int& handled) {
    reset = 0;
    if (m_pick) {
        FillPickedEntity(reset);
        handled = 1;
    }
}

// Fills loop or edges according to the entity's kind, never both. If neither gets content, no
// hatch is made and reset stays as it was; the pick is dropped in both cases.
void CDHatchCClosedEntHelper::FillPickedEntity(int& reset) {
    if (!m_pick) {
        return;
    }
    const OdGeMatrix3d t = m_pick->transform ? *m_pick->transform : OdGeMatrix3d();
    // A mirrored placement turns every arc the other way.
    const double flip = t.det() < 0 ? -1 : 1;
    std::vector<THatchSegment> loop;
    std::vector<OdDbHatch::Edge> edges;
    if (m_pick->kind == 4) {
        if (OdDbCirclePtr circle = OdDbCircle::cast(m_pick->entity.get())) {
            const OdGePoint3d c = t * circle->center();
            const OdGePoint3d on = t * (circle->center() + OdGeVector3d(circle->radius(), 0, 0));
            const OdGeVector3d r(on.x - c.x, on.y - c.y, 0);
            // A bulge cannot express a full turn, so a circle becomes two half circles of bulge 1.
            // Centre (5,5) and radius 2 give (7,5) to (3,5) and back. The mirror sign is not
            // needed, since either direction bounds the same disc.
            loop.push_back(THatchSegment{Flat(c + r), Flat(c - r), 1});
            loop.push_back(THatchSegment{Flat(c - r), Flat(c + r), 1});
        }
    } else if (m_pick->kind == 8) {
        if (OdDbEllipsePtr ellipse = OdDbEllipse::cast(m_pick->entity.get())) {
            // Bulges describe circular arcs only, so the ellipse goes as an edge and through the
            // other overload.
            OdDbHatch::Edge e;
            e.type = OdDbHatch::Edge::kEllipArc;
            const OdGePoint3d c = t * ellipse->center();
            const OdGeVector3d major = t * ellipse->majorAxis();
            e.center = OdGePoint2d(c.x, c.y);
            e.majorAxis = OdGeVector2d(major.x, major.y);
            e.ratio = ellipse->radiusRatio();
            e.startAngle = 0;
            e.endAngle = 2 * kPi;
            e.ccw = true;
            edges.push_back(e);
        }
    } else if (m_pick->kind == 0x200) {
        if (OdDbPolylinePtr pl = OdDbPolyline::cast(m_pick->entity.get())) {
            const auto& v = pl->vertices();
            const size_t n = v.size();
            // A closed polyline has a segment from its last vertex back to the first, an open one
            // does not: four vertices give 4 or 3 segments. The check on n keeps n - 1 from
            // wrapping when there are no vertices.
            const size_t count = pl->isClosed() ? n : (n > 0 ? n - 1 : 0);
            for (size_t i = 0; i < count; ++i) {
                const OdGePoint3d a = Flat(t * OdGePoint3d(v[i].point.x, v[i].point.y, pl->elevation()));
                const OdGePoint3d b =
                    Flat(t * OdGePoint3d(v[(i + 1) % n].point.x, v[(i + 1) % n].point.y, pl->elevation()));
                if (Same(a, b)) {
                    continue;  // coincident vertices make no segment
                }
                // CommitHatch needs an unbroken chain, so a gap discards the whole loop instead of
                // filling a wrong shape.
                if (!loop.empty() && !Same(loop.back().end, a)) {
                    loop.clear();
                    break;
                }
                loop.push_back(THatchSegment{a, b, v[i].bulge * flip});
            }
        }
    }
    if (!loop.empty() || !edges.empty()) {
        if (!loop.empty()) {
            CommitHatch(loop);
        } else {
            CommitHatch(edges);
        }
        reset = 1;
    }
    int removed = 0;
    Reset(removed);
}

void CDHatchCClosedEntHelper::Reset(int& removed) {
    if (m_pick) {
        removed = 1;
    }
    m_pick.reset();
}

// --- the tool ---

CDHatchClrDraw::~CDHatchClrDraw() {
    m_settings.reset();
    // The window's notify handler captures this tool, so the window is closed while the tool still
    // exists.
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p)) {
        cfg->Close();
    } else if (m_settingsWnd) {
        m_settingsWnd->SetVisible(false);
    }
    m_settingsWnd = nullptr;
    m_helper.reset();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetVisible(false);
        }
        wnd->SetFocus();
    }
}

bool CDHatchClrDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    InitWithParam(args.toolId, args.param);
    m_drawParam = args.param;
    m_settings = std::make_shared<CDEHatchClrParamForCfg>();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        m_settingsWnd = wnd->ShowHatchClrCfgWnd(m_settings);
        if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p, IID_CDrawHatchClrCfgWnd)) {
            // The handler is set before the helper exists, so OnCfgWndChanged checks m_helper
            // before using it.
            cfg->SetNotifyHandler([this](int kind) { OnCfgWndChanged(kind); });
        }
    }
    CreateHelper();
    return true;
}

void CDHatchClrDraw::CreateHelper() {
    // The old helper has to go before the new one is constructed: its destructor pops its snap
    // context, and the new constructor pushes another. A plain assignment would build the new
    // helper first and mix up that order.
    m_helper.reset();
    if (m_settings && m_settings->m_regionMode == 1) {
        m_helper = std::make_shared<CDHatchCClosedEntHelper>(m_drawParam, m_settings);
    } else {
        m_helper = std::make_shared<CDHatchCPolygonIncArcHelper>(m_drawParam, m_settings);
    }
    WantCursor(false);
}

void CDHatchClrDraw::WantCursor(bool fillable) {
    CCursorManager* cursors = CCursorManager::GetInstance();
    const HCURSOR wanted = fillable ? cursors->select : cursors->cross;
    // Mouse moves come in quick succession, so the cursor is set just when it has to change.
    if (wanted != m_cursor) {
        ShowCursor(wanted);
    }
}

void CDHatchClrDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_helper) {
        return;
    }
    int fillable = 0;
    m_helper->OnMouseMove(fillable, handled);
    WantCursor(fillable != 0);
}

void CDHatchClrDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_helper) {
        return;
    }
    int reset = 0;
    m_helper->OnLButtonDown(reset, handled);
    // After a fill the picked entity is forgotten, so the cursor returns to the cross without
    // waiting for the next move.
    if (reset) {
        WantCursor(false);
    }
}

void CDHatchClrDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    // The right button finishes or fills; it never ends this tool.
    handled = 1;
    if (!m_helper) {
        return;
    }
    int reset = 0;
    // The helper's own answer is dropped, because the button counts as handled even when there was
    // nothing to finish.
    int ignored = 0;
    m_helper->OnRButtonDown(reset, ignored);
    if (reset) {
        WantCursor(false);
    }
}

void CDHatchClrDraw::OnKeyDown(UINT, WPARAM key, LPARAM data, int& handled) {
    if (m_helper) {
        m_helper->OnKeyDown(key, data, handled);
    }
}

void CDHatchClrDraw::Cancel(int&) {
    // Destroying the helper discards an unfinished boundary and its snap context; the input
    // handlers then do nothing until a new helper is made.
    m_helper.reset();
}

void CDHatchClrDraw::OnCfgWndChanged(int kind) {
    if (kind != kCfgRegionMode) {
        return;  // colour and opacity are read when the next hatch is made
    }
    int removed = 0;
    if (m_helper) {
        // The helper's destructor would clear up as well, but this explicit call reports whether
        // anything was there, and the redraw below depends on that.
        m_helper->Reset(removed);
    }
    CreateHelper();
    if (removed) {
        RefreshBackgroundGrid();
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->InvalidateModel(false);
            wnd->Invalidate(true);
        }
    }
}
