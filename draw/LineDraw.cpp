/*
 * Turns mouse and key events into line segments or into one polyline with arrowheads, shown as a
 * preview and committed to the database when the run ends. The first click ends the first-point
 * input and makes the preview and a next-point input; moves feed that input and drag the preview's
 * end, and later clicks fix points. The perpendicular tool keeps the straight line's flow and
 * replaces the input and the way the cursor becomes a point. In continuous drawing the preview's
 * last segment just follows the cursor, so it is taken off before a commit. The arrow tool holds
 * its points in a list and rebuilds the polyline from it. When a commit fails, the figure and a
 * next-point input are put back.
 */
#include "draw/LineDraw.h"

#include <cmath>

#include "app/PVConfigMgr.h"
#include "draw/ToolParamsForCfg.h"
#include "edit/input/DrawParamInputWnd.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"

// The second name is the parent in the kit's class registry. CDPerpLineDraw is entered under
// CQZDraggerBase although in C++ it derives from CDLineDraw, so the code below tells the two apart
// by comparing isA() with an exact desc().
ODRX_CONS_DEFINE_MEMBERS(CDLineDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDPerpLineDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDArrowheadLineDraw, CQZDraggerBase)

void RegisterLineToolClasses() {
    // Registration has to come before a tool is used, since StartWith and OnKeyDown compare class
    // descriptors.
    CDLineDraw::rxInit();
    CDPerpLineDraw::rxInit();
    CDArrowheadLineDraw::rxInit();
}

void UnregisterLineToolClasses() {
    CDLineDraw::rxUninit();
    CDPerpLineDraw::rxUninit();
    CDArrowheadLineDraw::rxUninit();
}

namespace {

constexpr const wchar_t* kFirstLabel = L"指定起点:";
// The second point is measured from the start, later ones from the point before; MakeNextInput
// picks the label by its first flag.
constexpr const wchar_t* kSecondPolarLabel = L"起点的位移:";
constexpr const wchar_t* kLaterPolarLabel = L"上一点的位移:";
constexpr const wchar_t* kNextCoordinateLabel = L"指定下一点";

// Read afresh at each call, so a change of the setting takes effect in the middle of a run.
// OnSettingChanged therefore already sees the new value.
bool ContinuousDrawing() {
    return CPVConfigMgr::GetInstance()->islinecontinuousdraw != 0;
}

}  // namespace

// --- straight line ---

CDLineDraw::~CDLineDraw() {
    // The preview is hidden before it is released, so that its lines do not stay on the screen.
    DropInputs();
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
}

bool CDLineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDLineDraw::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                       std::shared_ptr<CMeasureNormalParamMge> hub) {
    StartWith(std::move(param), std::move(hub), L"直线：点击左键指定或输入起点，Esc退出");
}

// Common start of the straight and the perpendicular line; the caller gives just the prompt.
// Without a param the settings get a null database and no settings window is opened.
void CDLineDraw::StartWith(std::shared_ptr<TQZDraggerDrawParam> param,
                           std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& startPrompt) {
    TQZDraggerStartArgs args;
    // The id comes from the object's real class, not from the caller's args, so one routine serves
    // both tools.
    args.toolId = isA() == CDPerpLineDraw::desc() ? 145 : 144;
    args.param = param;
    args.measureParam = hub;
    auto settings =
        std::make_shared<CDENormalLineParamForCfg>(param ? param->database : OdDbDatabasePtr(), hub);
    // Set before the first-point input exists, so the settings window opens first as the user expects.
    if (param && param->snapManager) {
        if (ICadViewWndBase* wnd = param->snapManager->GetViewWnd()) {
            m_settingsWnd = wnd->ShowSingleLineCfgWnd(settings, L"直线");
        }
    }
    StartCommon(args, settings, kFirstLabel, startPrompt);
}

bool CDLineDraw::Continuous() const {
    return ContinuousDrawing();
}

// At most one next-point input exists at a time: m_endInput for the straight line, m_lengthInput
// for the perpendicular one. The first-point input comes last, and the answer is null when there
// is none either.
CInputHelperBase* CDLineDraw::CurrentInput() const {
    if (m_endInput) {
        return m_endInput.get();
    }
    if (m_lengthInput) {
        return m_lengthInput.get();
    }
    return m_firstInput.get();
}

std::wstring CDLineDraw::SecondPrompt() const {
    return L"直线：点击左键指定或输入下一点，Ctrl+Z返回上一步，Esc退出";
}

std::wstring CDLineDraw::LaterPrompt() const {
    return L"直线：点击左键指定或输入下一点，Ctrl+Z返回上一步，右键完成，Esc退出";
}

// The input is made with the present cursor position, so it has a current point before the first
// move arrives. It replaces any earlier end input.
void CDLineDraw::MakeNextInput(const OdGePoint3d& from, bool first) {
    m_endInput = std::make_shared<CEndPointHelper>(
        from, ScreenPos(), SnappedPoint(), first ? kSecondPolarLabel : kLaterPolarLabel, kNextCoordinateLabel,
        m_drawParam, m_hub, StraightLineBandOptions());
    SetPrompt(first ? SecondPrompt() : LaterPrompt());
}

// The input is fed first and then asked, so the point returned is the input's own and not the raw
// cursor. Without an input the snapped cursor has to do.
OdGePoint3d CDLineDraw::NextPoint() {
    if (!m_endInput) {
        return SnappedPoint();
    }
    m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
    return m_endInput->GetCurrentPoint();
}

// Drops the next-point inputs of both tools; the first-point input is left alone.
void CDLineDraw::DropInputs() {
    m_endInput.reset();
    m_lengthInput.reset();
}

void CDLineDraw::MakePreview(const OdGePoint3d& first) {
    m_preview = std::make_shared<CLineEntityHelper>(m_drawParam, first, 1, 1);
    // Rebuild comes before the settings, which need entities to work on, and the settings come
    // before the first display.
    m_preview->Rebuild();
    if (m_settings) {
        ApplyLineSettings(*m_preview);
    }
    m_preview->ShowInView();
}

void CDLineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    // No input at all is the state after Escape has ended a run: the move is left unhandled until
    // a click asks for a first point.
    if (!m_endInput && !m_lengthInput) {
        return;
    }
    const OdGePoint3d q = NextPoint();
    // An input without a preview gets one here, begun at the point the input measures from.
    if (!m_preview) {
        MakePreview(m_endInput ? m_endInput->GetStart() : m_lengthInput->GetStart());
    }
    m_preview->SetLastEndPoint(q);
    handled = 1;
}

void CDLineDraw::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        const OdGePoint3d p = TakeFirstPoint(lParam);
        MakePreview(p);
        MakeNextInput(p, true);
        return;
    }
    // Neither a first-point input nor a preview: the run was ended by Escape. This click just asks
    // for a first point again; its own position is not taken as one.
    if (!m_preview) {
        RestartFirstPoint();
        return;
    }
    OdGePoint3d q = SnappedPoint();
    if (m_endInput) {
        // Typed values are applied before the point is read, so that Enter or a click takes them
        // into account.
        m_endInput->ApplyTypedPoint();
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        q = m_endInput->GetCurrentPoint();
        m_endInput.reset();
    }
    m_preview->SetLastEndPoint(q);
    if (!Continuous()) {
        Finish();
        return;
    }
    // A zero-length segment is added to follow the cursor. Clicks at (0,0), (10,0) and (10,5)
    // leave three segments, the third from (10,5) to itself; finishing removes it and commits two.
    m_preview->AddSegment(q, q);
    MakeNextInput(q, false);
}

void CDLineDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    // In a continuous run the right button commits what was placed. With a single line nothing is
    // placed yet, so the segment at the cursor is thrown away.
    if (Continuous()) {
        Finish();
    } else {
        Cancel(handled);
    }
}

// Undoes one click. The segment at the cursor goes, and the one before it becomes the follower,
// measured from its own start. With three segments two remain and the later prompt stays; with
// two, one remains and the second point is asked for again; with one, the first point is.
void CDLineDraw::StepBack() {
    if (!m_preview) {
        return;
    }
    DropInputs();
    if (m_preview->SegmentCount() >= 2) {
        m_preview->RemoveLastSegment();
        const bool first = m_preview->SegmentCount() < 2;
        MakeNextInput(m_preview->GetLastStartPoint(), first);
        return;
    }
    m_preview->HideFromView();
    m_preview.reset();
    RestartFirstPoint();
}

void CDLineDraw::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    // Enter acts as a left click while some input is open; otherwise the key is left unhandled.
    if (key == VK_RETURN) {
        if (m_firstInput || m_endInput || m_lengthInput) {
            OnLButtonDown(msg, 0, data, handled);
        }
        return;
    }
    if (key == VK_ESCAPE) {
        // Escape commits the placed part through EndDrawing but, unlike Finish, does not ask for a
        // new first point.
        if (Continuous() || isA() == CDPerpLineDraw::desc()) {
            EndDrawing();
            Redraw();
        }
        handled = 1;
        return;
    }
    // Without a preview there is no step to undo, and the key is left for others.
    if (key == 'Z' && CtrlHeld() && m_preview) {
        StepBack();
        handled = 1;
    }
}

void CDLineDraw::Cancel(int& handled) {
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
    DropInputs();
    RestartFirstPoint();
    handled = 1;
}

// Inputs go first, then the preview is hidden and committed. Having nothing to commit counts as
// success: the result stays kCommitNothing and the preview is dropped.
bool CDLineDraw::EndDrawing() {
    DropInputs();
    if (!m_preview) {
        return true;
    }
    m_preview->HideFromView();
    int result = kCommitNothing;
    if (Continuous()) {
        // The last segment is the one at the cursor. If it is the sole segment, just the start was
        // placed and nothing is committed.
        if (m_preview->SegmentCount() >= 2) {
            m_preview->RemoveLastSegment();
            result = m_preview->CommitToDatabase();
        }
    } else if (m_preview->SegmentCount() > 0 &&
               !m_preview->GetLastStartPoint().isEqualTo(m_preview->GetLastEndPoint())) {
        result = m_preview->CommitToDatabase();
    }
    if (result == kCommitFailed) {
        // The drawing refused the lines: the user's figure stays on screen, ready to be finished again.
        m_preview->ShowInView();
        // In a continuous run the follower was removed above, so a new one starts at the last
        // placed end. A single line is still whole, and its input measures from its start again.
        const OdGePoint3d last = Continuous() ? m_preview->GetLastEndPoint() : m_preview->GetLastStartPoint();
        if (Continuous()) {
            m_preview->AddSegment(last, last);
        }
        MakeNextInput(last, m_preview->SegmentCount() < 2);
        return false;
    }
    m_preview.reset();
    return true;
}

void CDLineDraw::Finish() {
    if (EndDrawing()) {
        RestartFirstPoint();
    }
}

void CDLineDraw::OnSettingChanged(int id) {
    if (!m_preview) {
        return;
    }
    // Settings that ApplyLineSetting takes care of end here; the switch sees the rest.
    if (ApplyLineSetting(*m_preview, id)) {
        Redraw();
        return;
    }
    switch (id) {
        case kMNPLineContinuousDraw:
            // Continuous drawing was just switched on: the single unfinished segment is cancelled.
            if (Continuous()) {
                int handled = 0;
                Cancel(handled);
            } else if (m_preview->SegmentCount() >= 2) {
                // Finish commits what was placed; with continuous drawing now off, the run is taken as
                // it stands, so the segment that followed the cursor goes first.
                m_preview->RemoveLastSegment();
                DropInputs();
                m_preview->HideFromView();
                const int result = m_preview->CommitToDatabase();
                if (result == kCommitFailed) {
                    m_preview->ShowInView();
                    MakeNextInput(m_preview->GetLastEndPoint(), false);
                } else {
                    m_preview.reset();
                    RestartFirstPoint();
                }
            } else {
                // Just the segment at the cursor exists, so there is nothing placed to commit.
                int handled = 0;
                Cancel(handled);
            }
            break;
        default:
            return;
    }
    Redraw();
}

// --- perpendicular line ---

bool CDPerpLineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Start is not virtual, so this override is needed: the inherited one would call
    // CDLineDraw::Start and show the straight line's prompt.
    Start(args.param, args.measureParam);
    return true;
}

void CDPerpLineDraw::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                           std::shared_ptr<CMeasureNormalParamMge> hub) {
    StartWith(std::move(param), std::move(hub), L"垂直线：点击左键指定或输入起点，Esc退出");
}

std::wstring CDPerpLineDraw::SecondPrompt() const {
    return L"垂直线：点击左键指定或输入长度，Ctrl+Z返回上一步，Esc退出";
}

std::wstring CDPerpLineDraw::LaterPrompt() const {
    return L"垂直线：点击左键指定或输入长度，Ctrl+Z返回上一步，右键完成，Esc退出";
}

// Fills m_lengthInput and leaves m_endInput null, which is how the inherited handlers know which
// input is at work.
void CDPerpLineDraw::MakeNextInput(const OdGePoint3d& from, bool first) {
    m_lengthInput = std::make_shared<CLengthHelper>(from, ScreenPos(), SnappedPoint(),
                                                    first ? L"距起点的长度:" : L"距上一点的长度:",
                                                    m_drawParam, m_hub, PerpLineBandOptions());
    SetPrompt(first ? SecondPrompt() : LaterPrompt());
}

// Works in eye coordinates, so the axes are those of the screen even in a turned view. From (0,0)
// in an unturned view, a cursor at (5,3) gives (5,0) and one at (2,7) gives (0,7). Without an
// input the answer is the origin.
OdGePoint3d CDPerpLineDraw::GetAxisPoint(POINT screen, const OdGePoint3d& world) {
    if (!m_lengthInput) {
        return OdGePoint3d(0, 0, 0);
    }
    const TEyeFrame eye = EyeFrameOf(m_view.get());
    OdGePoint3d b = eye.worldToEye * m_lengthInput->GetStart();
    OdGePoint3d w = eye.worldToEye * world;
    // Equal distances give a horizontal segment; "equal" allows for the rounding of a turned view.
    const double dx = std::fabs(w.x - b.x);
    const double dy = std::fabs(w.y - b.y);
    // The tolerance grows with the distances but does not fall below 1e-9, so it still works close
    // to the start. For 5 and 5 it is 1e-8.
    if (dx >= dy - 1e-9 * std::max(1.0, dx + dy)) {
        w.y = b.y;
    } else {
        w.x = b.x;
    }
    w = eye.eyeToWorld * w;
    w.z = 0;
    // The input gets the pulled point instead of the cursor, and its result is what gets drawn.
    m_lengthInput->OnMouseMove(screen, w);
    return m_lengthInput->GetResult();
}

// Lets the inherited OnMouseMove draw along the axis without knowing about it.
OdGePoint3d CDPerpLineDraw::NextPoint() {
    return GetAxisPoint(ScreenPos(), SnappedPoint());
}

void CDPerpLineDraw::OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    // The first point and the restart after Escape are the same as for the straight line.
    if (m_firstInput || !m_preview) {
        CDLineDraw::OnLButtonDown(msg, wParam, lParam, handled);
        return;
    }
    handled = 1;
    if (!Continuous()) {
        Finish();
        return;
    }
    OdGePoint3d q = SnappedPoint();
    if (m_lengthInput) {
        // The typed length is applied before the axis point is read, as for the straight line.
        m_lengthInput->ApplyTypedPoint();
        q = GetAxisPoint(ScreenPos(), SnappedPoint());
        m_lengthInput.reset();
    }
    m_preview->SetLastEndPoint(q);
    m_preview->AddSegment(q, q);
    MakeNextInput(q, false);
}

// Commits in both modes, where the straight line's right button would cancel a single segment.
void CDPerpLineDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    Finish();
}

void CDPerpLineDraw::OnSettingChanged(int id) {
    if (id == kMNPLineContinuousDraw) {
        if (m_preview) {
            Finish();
            Redraw();
        }
        return;
    }
    CDLineDraw::OnSettingChanged(id);
}

// --- arrow line ---

CDArrowheadLineDraw::~CDArrowheadLineDraw() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
}

bool CDArrowheadLineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.toolId, args.param, args.measureParam);
    return true;
}

void CDArrowheadLineDraw::Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                                std::shared_ptr<CMeasureNormalParamMge> hub) {
    // Tool 146 is the single arrow; the title must be set before StartCommon, as each prompt is
    // built on it.
    m_title = toolId == 146 ? L"单箭头" : L"双箭头";
    TQZDraggerStartArgs args;
    args.toolId = toolId;
    args.param = param;
    args.measureParam = hub;
    auto settings =
        std::make_shared<CDENormalLineParamForCfg>(param ? param->database : OdDbDatabasePtr(), hub);
    if (param && param->snapManager) {
        if (ICadViewWndBase* wnd = param->snapManager->GetViewWnd()) {
            m_settingsWnd = wnd->ShowArrowheadLineCfgWnd(settings, m_title, toolId == 146 ? 1 : 0);
        }
    }
    StartCommon(args, settings, kFirstLabel, m_title + L"：点击左键指定或输入起点，Esc退出");
}

CInputHelperBase* CDArrowheadLineDraw::CurrentInput() const {
    return m_endInput ? static_cast<CInputHelperBase*>(m_endInput.get()) : m_firstInput.get();
}

double CDArrowheadLineDraw::ArrowheadSize() const {
    return m_hub ? m_hub->GetLineArrowheadSize() : CPVConfigMgr::GetInstance()->linearrowheadsize;
}

void CDArrowheadLineDraw::MakeNextInput(const OdGePoint3d& from) {
    // Counts the points taken, so the caller must have updated m_points before it asks for the
    // next input.
    const bool first = m_points.size() < 2;
    m_endInput = std::make_shared<CEndPointHelper>(
        from, ScreenPos(), SnappedPoint(), first ? kSecondPolarLabel : kLaterPolarLabel, kNextCoordinateLabel,
        m_drawParam, m_hub, StraightLineBandOptions());
    SetPrompt(m_title + (first ? L"：点击左键指定或输入下一点，Ctrl+Z返回上一步，Esc退出"
                               : L"：点击左键指定或输入下一点，Ctrl+Z返回上一步，右键完成，Esc退出"));
}

// The polyline is still empty here; BuildPreview shows it once there is a segment to draw.
void CDArrowheadLineDraw::MakePreview() {
    m_preview = std::make_shared<CPolylineEntityHelper>(m_drawParam, OdDbObjectId(), 1, 1);
    m_preview->Rebuild();
    if (m_settings) {
        ApplyLineSettings(*m_preview);
    }
}

void CDArrowheadLineDraw::AddVertex(const OdGePoint3d& p, double bulge, double startWidth, double endWidth) {
    // m_vertexCount is the index of the next vertex, so it must go back to zero whenever the
    // polyline is emptied.
    m_preview->m_polyline->addVertexAt(m_vertexCount, OdGePoint2d(p.x, p.y), bulge, startWidth, endWidth);
    ++m_vertexCount;
}

void CDArrowheadLineDraw::BuildPreview(const OdGePoint3d& current, bool show) {
    if (!m_preview || !m_preview->m_polyline) {
        return;
    }
    m_preview->m_polyline->reset(false, 0);
    m_vertexCount = 0;
    if (m_points.empty()) {
        m_preview->HideFromView();
        return;
    }
    std::vector<OdGePoint3d> v = m_points;
    // A cursor on the last point would add a segment without length or direction, so it is left
    // out. With a single point taken there is then nothing to draw.
    if (current.isEqualTo(v.back())) {
        if (v.size() < 2) {
            m_preview->HideFromView();
            return;
        }
    } else {
        v.push_back(current);
    }
    const size_t n = v.size();
    const double s = ArrowheadSize();
    const bool oneOnHead = CPVConfigMgr::GetInstance()->isonearrowheadonhead != 0;
    const bool headArrow = m_toolId == 147 || (m_toolId == 146 && oneOnHead);
    const bool tailArrow = m_toolId == 147 || (m_toolId == 146 && !oneOnHead);
    size_t first = 1;
    // The head is a segment widening from 0 to a third of its length. With size 3 and a line from
    // (0,0) to (10,0), it runs to (3,0) and is 1 wide there. The shaft then starts at that point,
    // which replaces v[0].
    if (headArrow) {
        OdGeVector3d d = v[1] - v[0];
        const double length = d.length();
        if (length > 1e-300) {
            d /= length;
        }
        const double m = std::min(length, s);
        const OdGePoint3d p = v[0] + d * m;
        AddVertex(v[0], 0, 0, m / 3);
        AddVertex(p, 0, -1, -1);
        v[0] = p;
        // If the arrowhead uses up the first segment, its base already is the vertex v[1], and the
        // loop starts behind it.
        first = std::fabs(length - m) <= 1e-10 ? 2 : 1;
    } else {
        AddVertex(v[0], 0, -1, -1);
    }
    if (n - 1 < first) {
        return;
    }
    for (size_t i = first; i + 1 < n; ++i) {
        AddVertex(v[i], 0, -1, -1);
    }
    const OdGePoint3d q = v[n - 1];
    if (tailArrow) {
        OdGeVector3d d = v[n - 2] - q;
        const double g = d.length();
        if (g > 1e-300) {
            d /= g;
        }
        // The tail narrows to 0 at the end point. The double arrow from (0,0) to (10,0) with size
        // 3 gets vertices at 0, 3, 7 and 10. If the rest is no longer than the size, the last
        // segment itself becomes the arrowhead: at length 5 the head takes 3 and the tail 2.
        if (g > s) {
            AddVertex(q + d * s, 0, s / 3, 0);
        } else {
            m_preview->m_polyline->setWidthsAt(m_vertexCount - 1, g / 3, 0);
        }
    }
    AddVertex(q, 0, -1, -1);
    if (show) {
        if (m_preview->IsShown()) {
            m_preview->RefreshView(m_preview->GetEntities());
        } else {
            m_preview->ShowInView();
        }
    }
}

void CDArrowheadLineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (!m_endInput) {
        return;
    }
    m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
    if (!m_preview) {
        MakePreview();
        m_points.push_back(m_endInput->GetStart());
    }
    BuildPreview(m_endInput->GetCurrentPoint(), true);
    handled = 1;
}

void CDArrowheadLineDraw::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        const OdGePoint3d p = TakeFirstPoint(lParam);
        m_points.push_back(p);
        MakePreview();
        MakeNextInput(p);
        return;
    }
    if (!m_preview) {
        m_points.clear();
        RestartFirstPoint();
        return;
    }
    OdGePoint3d q = SnappedPoint();
    if (m_endInput) {
        m_endInput->ApplyTypedPoint();
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        q = m_endInput->GetCurrentPoint();
        m_endInput.reset();
    }
    // A click on the last point again adds no vertex. Clicks do not commit here; the run goes on
    // until the right button or Escape.
    if (m_points.empty() || !q.isEqualTo(m_points.back())) {
        m_points.push_back(q);
        BuildPreview(q, true);
    }
    MakeNextInput(m_points.back());
}

void CDArrowheadLineDraw::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    Finish();
}

void CDArrowheadLineDraw::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    if (key == VK_RETURN) {
        if (m_firstInput || m_endInput) {
            OnLButtonDown(msg, 0, data, handled);
        }
        return;
    }
    if (key == VK_ESCAPE) {
        EndDrawing();
        Redraw();
        handled = 1;
        return;
    }
    if (key == 'Z' && CtrlHeld() && m_preview) {
        // Takes back the last point; the next move rebuilds the polyline from what is left. With
        // just the start taken, everything goes and the first point is asked for.
        m_endInput.reset();
        if (m_points.size() < 2) {
            m_preview->HideFromView();
            m_preview.reset();
            m_points.clear();
            RestartFirstPoint();
        } else {
            m_points.pop_back();
            MakeNextInput(m_points.back());
        }
        handled = 1;
    }
}

void CDArrowheadLineDraw::Cancel(int& handled) {
    if (m_preview) {
        m_preview->HideFromView();
        m_preview.reset();
    }
    m_endInput.reset();
    m_points.clear();
    RestartFirstPoint();
    handled = 1;
}

bool CDArrowheadLineDraw::EndDrawing() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HideFromView();
        // Rebuilds from the clicked points alone, which removes the segment to the cursor. The
        // last point is passed as the current one, so it is taken off the list first. A single
        // point leaves nothing to commit.
        if (m_points.size() > 1) {
            const OdGePoint3d last = m_points.back();
            m_points.pop_back();
            BuildPreview(last, false);
            if (m_preview->CommitToDatabase() == kCommitFailed) {
                // The user's arrow stays on screen with its points, ready to be finished again.
                m_points.push_back(last);
                m_preview->ShowInView();
                MakeNextInput(last);
                return false;
            }
        }
        m_preview.reset();
    }
    m_points.clear();
    return true;
}

void CDArrowheadLineDraw::Finish() {
    if (EndDrawing()) {
        RestartFirstPoint();
    }
}

void CDArrowheadLineDraw::OnSettingChanged(int id) {
    if (!m_preview) {
        return;
    }
    if (ApplyLineSetting(*m_preview, id)) {
        Redraw();
        return;
    }
    switch (id) {
        case kMNPLineArrowheadSize:
        case kMNPOneArrowheadOnHead:
            // The arrowheads are part of the vertices, so the whole polyline is rebuilt up to the
            // input's current point.
            if (m_points.empty() || !m_endInput) {
                return;
            }
            BuildPreview(m_endInput->GetCurrentPoint(), true);
            break;
        default:
            return;
    }
    Redraw();
}
