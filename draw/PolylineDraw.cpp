/*
 * Builds two kinds of figure click by click, a polyline and a fit-point spline, and writes the
 * finished one to the drawing. The first click replaces the first-point input with an end-point
 * input based on the newest point; a later click reads that input, stores its point and makes a
 * new one. The preview is refilled from the stored points plus the cursor point. Finishing refills
 * it without the cursor, commits it and clears the points, while a refused commit keeps both and
 * reopens an input. In the polyline tool the settings object, its window and the last stored point
 * must agree.
 */
#include "draw/PolylineDraw.h"

#include <cmath>
#include <numbers>

#include "draw/ToolParamsForCfg.h"
#include "edit/input/DrawParamInputWnd.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ToolCfgWindows.h"
#include "view/tools/RubberBand.h"

ODRX_CONS_DEFINE_MEMBERS(CDPolylineDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDSplineDraw, CQZDraggerBase)

void RegisterPolylineToolClasses() {
    CDPolylineDraw::rxInit();
    CDSplineDraw::rxInit();
}

void UnregisterPolylineToolClasses() {
    CDPolylineDraw::rxUninit();
    CDSplineDraw::rxUninit();
}

namespace {

constexpr double kTol = 1e-10;
constexpr const wchar_t* kFirstLabel = L"指定起点:";
constexpr const wchar_t* kSecondPolarLabel = L"起点的位移:";
constexpr const wchar_t* kLaterPolarLabel = L"上一点的位移:";
constexpr const wchar_t* kNextCoordinateLabel = L"指定下一点";

// The chord from p to c turned by the included angle's half of a bulge: the direction of travel at c.
OdGeVector3d EndTangentOfArc(const OdGePoint3d& p, const OdGePoint3d& c, double bulge) {
    OdGeVector3d chord = c - p;
    chord.z = 0;
    // A bulge is the tangent of a quarter of the included angle, so 2·atan(bulge) is half that
    // angle, and by that much the travel at c is turned from the chord. With bulge 1 and chord (2,
    // 0) the half is π/2 and the result (0, 2): a half circle that arrives going up. The chord's
    // length stays in the result, as the caller divides it out.
    const double half = 2 * std::atan(bulge);
    return OdGeVector3d(chord.x * std::cos(half) - chord.y * std::sin(half),
                        chord.x * std::sin(half) + chord.y * std::cos(half), 0);
}

// A zero width goes out as -1, the value the cursor's vertex gets too; the sign is dropped, so -2
// becomes 2.
double Width(double w) {
    return std::fabs(w) > kTol ? std::fabs(w) : -1;
}

}  // namespace

double ArcBulgeFromTangent(const OdGeVector3d& t, const OdGePoint3d& p, const OdGePoint3d& c) {
    const OdGeVector3d chord(c.x - p.x, c.y - p.y, 0);
    const OdGeVector3d tt(t.x, t.y, 0);
    const double lc = chord.length(), lt = tt.length();
    // Guards both divisions below; a cursor on the start point or a missing direction gives a
    // straight segment.
    if (lc <= kTol || lt <= kTol) {
        return 0;
    }
    const double cross = (tt.x * chord.y - tt.y * chord.x) / (lc * lt);
    const double dot = (tt.x * chord.x + tt.y * chord.y) / (lc * lt);
    // A chord straight back would need an angle of π, where tan(φ/2) grows without bound, so it is
    // caught here together with the forward case.
    if (std::fabs(cross) <= 1e-10) {
        return 0;  // along the tangent, either way: straight
    }
    // The angle φ between tangent and chord is half the included angle, hence the bulge is
    // tan(φ/2). For t = (1, 0) and a chord of (1, 1), φ is π/4 and the bulge tan(π/8) ≈ 0.414, a
    // quarter circle; for a chord of (1, -1) it is -0.414.
    const double phi = std::atan2(std::fabs(cross), dot);
    const double b = std::fabs(phi - std::numbers::pi / 2) <= 1e-10 ? 1.0 : std::tan(phi / 2);
    return cross > 0 ? b : -b;
}

// --- polyline ---

CDPolylineDraw::~CDPolylineDraw() {
    m_endInput.reset();
    DropHelper(m_preview);
}

bool CDPolylineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Held by the tool and handed to the window as one shared object, so a notification carries
    // just the kind of change; OnCfgWndChanged reads the values from here.
    m_polySettings = std::make_shared<CDEPolylineParamForCfg>(
        args.param ? args.param->database : OdDbDatabasePtr(), args.measureParam);
    if (args.param && args.param->snapManager) {
        if (ICadViewWndBase* wnd = args.param->snapManager->GetViewWnd()) {
            m_settingsWnd = wnd->ShowPolylineCfgWnd(m_polySettings);
            if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p, IID_CDrawPolylineCfgWnd)) {
                cfg->SetNotifyHandler([this](int kind) { OnCfgWndChanged(kind); });
            }
        }
    }
    StartCommon(args, m_polySettings, kFirstLabel, L"多段线：点击左键指定或输入起点，Esc退出");
    return true;
}

CInputHelperBase* CDPolylineDraw::CurrentInput() const {
    return m_endInput ? static_cast<CInputHelperBase*>(m_endInput.get()) : m_firstInput.get();
}

std::shared_ptr<CDPolylineDraw::TPolylinePoint> CDPolylineDraw::NewPoint(const OdGePoint3d& p,
                                                                         double startWidth,
                                                                         double endWidth) const {
    auto point = std::make_shared<TPolylinePoint>();
    point->position = p;
    point->startWidth = startWidth;
    point->endWidth = endWidth;
    // The segment leaving a new point takes the kind set at that moment, so arcs follow arcs until
    // it is switched. The bulge stays 0 until UpdatePreview knows where the segment ends.
    if (m_polySettings && m_polySettings->m_segmentKind == kArcSegment) {
        point->bulge = std::make_shared<double>(0.0);
    }
    return point;
}

void CDPolylineDraw::Begin(const OdGePoint3d& p) {
    m_preview = std::make_shared<CPolylineEntityHelper>(m_drawParam, OdDbObjectId(), 1, 1);
    m_preview->Rebuild();
    if (m_polySettings) {
        ApplyLineSettings(*m_preview);
        m_preview->m_polyline->setConstantWidth(std::fabs(m_polySettings->m_constantWidth));
    }
    m_points.clear();
    // Only the first point takes its widths from the settings; OnLButtonDown gives later points 0.
    m_points.push_back(NewPoint(p, m_polySettings ? m_polySettings->m_startWidth : 0,
                                m_polySettings ? m_polySettings->m_endWidth : 0));
}

void CDPolylineDraw::MakeNextInput(bool first) {
    m_endInput = std::make_shared<CEndPointHelper>(
        m_points.back()->position, ScreenPos(), SnappedPoint(), first ? kSecondPolarLabel : kLaterPolarLabel,
        kNextCoordinateLabel, m_drawParam, m_hub, StraightLineBandOptions());
    // The band belongs to the input, so the switches have to be set anew for each one made.
    SetBandSwitches();
    SetPrompt(first ? L"多段线：点击左键指定或输入下一点，Ctrl+Z返回上一步，Esc退出"
                    : L"多段线：点击左键指定或输入下一点，Ctrl+Z返回上一步，右键完成，Esc退出");
}

void CDPolylineDraw::SetBandSwitches() {
    if (!m_endInput || !m_endInput->GetBand()) {
        return;
    }
    // In arc mode the chord is drawn dashed beside the arc; in line mode the guide starts at the cursor.
    CRubberBand* band = m_endInput->GetBand();
    const bool arc = m_polySettings && m_polySettings->m_segmentKind == kArcSegment;
    band->SetExtension(arc ? 0 : 1, arc ? 0 : 1);
    band->Refresh();
}

void CDPolylineDraw::SyncSettingsFromPoint(const TPolylinePoint& point) {
    if (!m_polySettings) {
        return;
    }
    // Presence decides, not value: an arc whose bulge is 0 for the moment still counts as an arc.
    m_polySettings->m_segmentKind = point.bulge ? kArcSegment : kLineSegment;
    m_polySettings->m_startWidth = point.startWidth;
    m_polySettings->m_endWidth = point.endWidth;
    // The settings window shows what the tool changed itself.
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p, IID_CDrawPolylineCfgWnd)) {
        cfg->UpdateSegmentTypeChecks();
        cfg->ShowStartWidth();
        cfg->ShowEndWidth();
    }
}

double CDPolylineDraw::BulgeFor(size_t last, const OdGePoint3d& cursor) const {
    const TPolylinePoint& l = *m_points[last];
    if (last == 0) {
        // The first arc leaves its start towards the right of the screen.
        const TEyeFrame eye = EyeFrameOf(m_view.get());
        // Right is meant as seen on screen, so both points go into the eye frame. The result can
        // be used in the drawing, as turning an arc does not change its bulge.
        const OdGePoint3d pe = eye.worldToEye * l.position;
        const OdGePoint3d ce = eye.worldToEye * cursor;
        OdGeVector3d d(ce.x - pe.x, ce.y - pe.y, 0);
        if (d.length() <= kTol) {
            return 0;
        }
        d /= d.length();
        if (std::fabs(d.y) <= 1e-10) {
            return 0;
        }
        // Straight above or below the start gives a half circle: from (0, 0) to (0, 5) d is (0, 1)
        // and the bulge 1, to (0, -5) it is -1. A level cursor, left or right, has already
        // returned 0.
        if (std::fabs(d.x) <= 1e-10) {
            return d.y > 0 ? 1 : -1;
        }
        return ArcBulgeFromTangent(OdGeVector3d(1, 0, 0), pe, ce);
    }
    const TPolylinePoint& b = *m_points[last - 1];
    if (b.bulge && std::fabs(*b.bulge) > 1e-10) {
        // After an arc: along the arc's direction of travel at its end.
        return ArcBulgeFromTangent(EndTangentOfArc(b.position, l.position, *b.bulge), l.position, cursor);
    }
    return ArcBulgeFromTangent(l.position - b.position, l.position, cursor);
}

// Inserts at m_vertexCount, so a caller that starts over must empty the polyline and zero the
// count first. A point without a bulge gets 0, a straight segment.
void CDPolylineDraw::AppendVertices(size_t count) {
    OdDbPolyline* pl = m_preview->m_polyline.get();
    for (size_t i = 0; i < count; ++i) {
        const TPolylinePoint& p = *m_points[i];
        pl->addVertexAt(m_vertexCount++, OdGePoint2d(p.position.x, p.position.y), p.bulge ? *p.bulge : 0,
                        Width(p.startWidth), Width(p.endWidth));
    }
}

void CDPolylineDraw::UpdatePreview(const OdGePoint3d& cursor) {
    if (!m_preview || !m_preview->m_polyline) {
        return;
    }
    // m_vertexCount is the index of the next insertion and has to return to 0 together with the
    // reset, or the vertices would be inserted past the end of the emptied polyline.
    m_preview->m_polyline->reset(false, 0);
    m_vertexCount = 0;
    if (m_points.empty()) {
        m_preview->HideFromView();
        return;
    }
    TPolylinePoint& last = *m_points.back();
    const bool onLast = cursor.isEqualTo(last.position, OdGeTol(kTol));
    if (onLast && m_points.size() < 2) {
        m_preview->HideFromView();
        return;
    }
    // The bulge is written into the stored point, so the arc shown is also the one that stays when
    // the click adds the next point. With the cursor on the point there is no chord, and the old
    // value is kept.
    if (!onLast && last.bulge) {
        *last.bulge = BulgeFor(m_points.size() - 1, cursor);
    }
    AppendVertices(m_points.size());
    if (!onLast) {
        m_preview->m_polyline->addVertexAt(m_vertexCount++, OdGePoint2d(cursor.x, cursor.y), 0, -1, -1);
    }
    if (m_preview->IsShown()) {
        m_preview->RefreshView(m_preview->GetEntities());
    } else {
        m_preview->ShowInView();
    }
}

void CDPolylineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_endInput) {
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        UpdatePreview(m_endInput->GetCurrentPoint());
        handled = 1;
    } else if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    }
}

void CDPolylineDraw::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (!m_preview) {
        if (!m_firstInput) {
            return;
        }
        Begin(TakeFirstPoint(lParam));
        MakeNextInput(true);
        return;
    }
    OdGePoint3d q = SnappedPoint();
    if (m_endInput) {
        // Typed values go in before the move, the point is read after both, and then the input may
        // be released.
        m_endInput->ApplyTypedPoint();
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        q = m_endInput->GetCurrentPoint();
        m_endInput.reset();
    }
    // A second click on the last point stores nothing but still gets a fresh input, since the old
    // one is gone.
    if (!q.isEqualTo(m_points.back()->position, OdGeTol(kTol))) {
        // Must run before push_back: it sets the bulge of the point where this segment starts,
        // which is still the last one.
        UpdatePreview(q);
        m_points.push_back(NewPoint(q, 0, 0));
        SyncSettingsFromPoint(*m_points.back());
    }
    MakeNextInput(m_points.size() < 2);
}

void CDPolylineDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    FinishAndRestart();
}

void CDPolylineDraw::StepBack() {
    m_endInput.reset();
    if (m_points.size() <= 1) {
        DropHelper(m_preview);
        m_points.clear();
        RestartFirstPoint();
        // A throwaway point that keeps the current segment kind and puts both widths back to 0, in
        // the settings and in the window.
        SyncSettingsFromPoint(*NewPoint(SnappedPoint(), 0, 0));
        return;
    }
    m_points.pop_back();
    // The remaining last point is the start of the open segment again, so its kind and widths
    // return to the window.
    SyncSettingsFromPoint(*m_points.back());
    MakeNextInput(m_points.size() < 2);
}

void CDPolylineDraw::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    switch (key) {
        case VK_RETURN:
            if (m_firstInput || m_endInput) {
                OnLButtonDown(msg, 0, data, handled);
            }
            return;
        case VK_ESCAPE:
            // Unlike the right button, Esc does not ask for a new first point, and handled stays
            // as it came in.
            Finish();
            Redraw();
            return;
        case 'A':
        case 'L':
            // Settings first, then the notification, because OnCfgWndChanged reads the kind back
            // from the settings.
            SetSegmentKind(key == 'A' ? kArcSegment : kLineSegment);
            OnCfgWndChanged(kCfgSegmentKind);
            handled = 1;
            return;
        case 'Z':
            if (CtrlHeld() && m_preview) {
                StepBack();
                handled = 1;
            }
            return;
        default:
            return;
    }
}

void CDPolylineDraw::SetSegmentKind(int kind) {
    if (m_polySettings) {
        m_polySettings->m_segmentKind = kind;
    }
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p, IID_CDrawPolylineCfgWnd)) {
        cfg->UpdateSegmentTypeChecks();
    }
}

void CDPolylineDraw::OnCfgWndChanged(int kind) {
    if (!m_preview || !m_polySettings) {
        return;
    }
    const OdGePoint3d current = m_endInput ? m_endInput->GetCurrentPoint() : SnappedPoint();
    switch (kind) {
        case kCfgSegmentKind:
            if (m_points.empty()) {
                return;
            }
            if (m_polySettings->m_segmentKind == kArcSegment) {
                if (!m_points.back()->bulge) {
                    m_points.back()->bulge = std::make_shared<double>(0.0);
                }
            } else {
                m_points.back()->bulge.reset();
            }
            SetBandSwitches();
            UpdatePreview(current);
            break;
        case kCfgConstantWidth:
            // One value for the whole figure, so no vertex has to be refilled, unlike the start
            // and end widths below, which go to the open segment's point.
            m_preview->m_polyline->setConstantWidth(std::fabs(m_polySettings->m_constantWidth));
            m_preview->RefreshView(m_preview->GetEntities());
            break;
        case kCfgStartWidth:
        case kCfgEndWidth:
            if (m_points.empty()) {
                return;
            }
            m_points.back()->startWidth = m_polySettings->m_startWidth;
            m_points.back()->endWidth = m_polySettings->m_endWidth;
            UpdatePreview(current);
            break;
        default:
            return;
    }
    Redraw();
}

void CDPolylineDraw::OnSettingChanged(int id) {
    if (!m_preview) {
        return;
    }
    if (ApplyLineSetting(*m_preview, id)) {
        Redraw();
    }
}

bool CDPolylineDraw::Finish() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HideFromView();
        if (m_points.size() >= 3) {
            // Refilled because the preview may still end at the cursor. Of four points the first
            // three go in with their own bulge and widths, the fourth as a bare end vertex, since
            // no segment starts there.
            m_preview->m_polyline->reset(false, 0);
            m_vertexCount = 0;
            AppendVertices(m_points.size() - 1);
            const TPolylinePoint& last = *m_points.back();
            m_preview->m_polyline->addVertexAt(m_vertexCount++, OdGePoint2d(last.position.x, last.position.y),
                                               0, -1, -1);
            if (m_preview->CommitToDatabase() == kCommitFailed) {
                // The drawing refused the polyline: it stays with its points, ready to be finished again.
                m_preview->ShowInView();
                MakeNextInput(false);
                return false;
            }
        }
        m_preview.reset();
    }
    m_points.clear();
    return true;
}

void CDPolylineDraw::FinishAndRestart() {
    if (Finish()) {
        RestartFirstPoint();
    }
}

void CDPolylineDraw::Cancel(int& handled) {
    // Discards the figure without a commit, where Finish would write it.
    DropHelper(m_preview);
    m_points.clear();
    m_endInput.reset();
    RestartFirstPoint();
    handled = 1;
}

// --- spline ---

CDSplineDraw::~CDSplineDraw() {
    m_endInput.reset();
    DropHelper(m_preview);
}

bool CDSplineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    auto settings = std::make_shared<CDENormalLineParamForCfg>(
        args.param ? args.param->database : OdDbDatabasePtr(), args.measureParam);
    if (args.param && args.param->snapManager) {
        if (ICadViewWndBase* wnd = args.param->snapManager->GetViewWnd()) {
            m_settingsWnd = wnd->ShowLineNormalCfgWnd(settings, L"样条线", 0);
        }
    }
    StartCommon(args, settings, kFirstLabel, L"样条线：点击左键指定或输入起点，Esc退出");
    return true;
}

CInputHelperBase* CDSplineDraw::CurrentInput() const {
    return m_endInput ? static_cast<CInputHelperBase*>(m_endInput.get()) : m_firstInput.get();
}

void CDSplineDraw::MakeNextInput(bool first) {
    m_endInput = std::make_shared<CEndPointHelper>(
        m_fitPoints.back(), ScreenPos(), SnappedPoint(), first ? kSecondPolarLabel : kLaterPolarLabel,
        kNextCoordinateLabel, m_drawParam, m_hub, TRubberBandOption{1, 1, 0, 1, 40, 7, 7, 7});
    SetPrompt(m_fitPoints.size() < 2
                  ? L"样条线：点击左键指定或输入下一点，Ctrl+Z返回上一步，Esc退出"
                  : L"样条线：点击左键指定或输入下一点，Ctrl+Z返回上一步，右键完成，Esc退出");
}

void CDSplineDraw::UpdatePreview(const OdGePoint3d& x, bool show) {
    if (!m_preview || !m_preview->m_entity) {
        return;
    }
    if (m_fitPoints.size() < 2) {
        m_preview->HideFromView();
        return;
    }
    std::vector<OdGePoint3d> fit = m_fitPoints;
    // On the last point the cursor adds nothing; two points alone are then not shown as a curve.
    if (x.isEqualTo(fit.back(), OdGeTol(kTol))) {
        if (fit.size() <= 2) {
            m_preview->HideFromView();
            return;
        }
    } else {
        fit.push_back(x);
    }
    // The end tangents run along the first and last chords. For points (0, 0), (3, 4) and a cursor
    // at (3, 10) they become (0.6, 0.8) and (0, 1).
    OdGeVector3d start = fit[1] - fit[0];
    OdGeVector3d end = fit.back() - fit[fit.size() - 2];
    // The second point may lie on the first, which gives a zero vector here that must not be
    // divided by its length.
    if (start.length() > 1e-300) {
        start /= start.length();
    }
    if (end.length() > 1e-300) {
        end /= end.length();
    }
    m_preview->m_entity->setFitData(fit, start, end, 0.0);
    // Finish passes false to fill the entity without bringing it back on screen.
    if (show) {
        if (m_preview->IsShown()) {
            m_preview->RefreshView(m_preview->GetEntities());
        } else {
            m_preview->ShowInView();
        }
    }
}

void CDSplineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_endInput) {
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        if (m_preview) {
            UpdatePreview(m_endInput->GetCurrentPoint(), true);
        }
        handled = 1;
    } else if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    }
}

void CDSplineDraw::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        m_fitPoints = {TakeFirstPoint(lParam)};
        MakeNextInput(true);
        return;
    }
    if (!m_endInput) {
        return;
    }
    m_endInput->ApplyTypedPoint();
    m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
    const OdGePoint3d q = m_endInput->GetCurrentPoint();
    m_endInput.reset();
    if (!m_preview) {
        // The second point is always taken, even on the first.
        m_fitPoints.push_back(q);
        // The preview begins with the second point, and its absence is what marks a click as the
        // second one; Ctrl+Z relies on this too.
        m_preview = std::make_shared<CSplineEntityHelper>(m_drawParam, 1, 1, 1);
        m_preview->Rebuild();
        if (m_settings) {
            ApplyLineSettings(*m_preview);
        }
    } else if (!q.isEqualTo(m_fitPoints.back(), OdGeTol(kTol))) {
        m_fitPoints.push_back(q);
        UpdatePreview(q, true);
    }
    MakeNextInput(false);
}

void CDSplineDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    FinishAndRestart();
}

void CDSplineDraw::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    if (key == VK_RETURN) {
        if (m_firstInput || m_endInput) {
            OnLButtonDown(msg, 0, data, handled);
        }
        return;
    }
    if (key == VK_ESCAPE) {
        Finish();
        Redraw();
        return;
    }
    if (key == 'Z' && CtrlHeld() && !m_fitPoints.empty()) {
        m_endInput.reset();
        if (m_fitPoints.size() == 1) {
            m_fitPoints.clear();
            RestartFirstPoint();
        } else {
            m_fitPoints.pop_back();
            // Back at one point the preview has to go, or the next click would be treated as a
            // third point.
            if (m_fitPoints.size() == 1 && m_preview) {
                m_preview->HideFromView();
                m_preview.reset();
            }
            MakeNextInput(m_fitPoints.size() == 1);
        }
        handled = 1;
    }
}

bool CDSplineDraw::Finish() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HideFromView();
        if (m_fitPoints.size() >= 3) {
            const OdGePoint3d last = m_fitPoints.back();
            // UpdatePreview appends the point it is given, so the last one is taken out, passed in
            // as the moving end and put back. The list must be whole again before the commit, as a
            // refused one leaves it to the user.
            m_fitPoints.pop_back();
            UpdatePreview(last, false);
            m_fitPoints.push_back(last);
            if (m_preview->CommitToDatabase() == kCommitFailed) {
                // The user's spline stays with its points, ready to be finished again.
                m_preview->ShowInView();
                MakeNextInput(false);
                return false;
            }
        }
        m_preview.reset();
    }
    m_fitPoints.clear();
    return true;
}

void CDSplineDraw::FinishAndRestart() {
    if (Finish()) {
        RestartFirstPoint();
    }
}

void CDSplineDraw::Cancel(int& handled) {
    DropHelper(m_preview);
    m_fitPoints.clear();
    m_endInput.reset();
    RestartFirstPoint();
    handled = 1;
}

void CDSplineDraw::OnSettingChanged(int id) {
    if (m_preview && ApplyLineSetting(*m_preview, id)) {
        Redraw();
    }
}
