/*
 * Draws circles, arcs, ellipses and rectangles in stages, one accepted click per stage, under a
 * common frame. Stage 1 waits for the first point; from stage 2 on the frame passes moves and
 * clicks to the tool, which keeps the accepted points in m_points and one input for the next
 * value. In the last stage a move refills the preview and shows it, and the click takes the
 * input's value, fills the preview and hands the outcome to CommitPreview. If the drawing refuses,
 * the tool makes a new input and stays in that stage; otherwise BackToStart prepares the next
 * figure.
 */
#include "draw/ShapeDraw.h"

#include <cmath>
#include <numbers>

#include "draw/ToolParamsForCfg.h"
#include "edit/input/DrawParamInputWnd.h"
#include "kit/ge/GeContext.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tools/RubberBand.h"

ODRX_CONS_DEFINE_MEMBERS(CDCircleRadiusDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDCircleDiameterDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDCircle2PtDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDCircle3PtDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDArc3PtDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDArcCBEDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEllipseDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDRectDraw, CQZDraggerBase)

void RegisterShapeToolClasses() {
    CDCircleRadiusDraw::rxInit();
    CDCircleDiameterDraw::rxInit();
    CDCircle2PtDraw::rxInit();
    CDCircle3PtDraw::rxInit();
    CDArc3PtDraw::rxInit();
    CDArcCBEDraw::rxInit();
    CDEllipseDraw::rxInit();
    CDRectDraw::rxInit();
}

void UnregisterShapeToolClasses() {
    CDCircleRadiusDraw::rxUninit();
    CDCircleDiameterDraw::rxUninit();
    CDCircle2PtDraw::rxUninit();
    CDCircle3PtDraw::rxUninit();
    CDArc3PtDraw::rxUninit();
    CDArcCBEDraw::rxUninit();
    CDEllipseDraw::rxUninit();
    CDRectDraw::rxUninit();
}

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double PointTolerance() {
    return OdGeContext::gTol.equalPoint();
}

TRubberBandOption EndPointBand() {
    return TRubberBandOption{1, 1, 1, 1, 40, 40, 7, 7};
}

TRubberBandOption RadiusBand() {
    return TRubberBandOption{1, 0, 1, 0, 40, 40, 7, 7};
}

// The direction of v about the drawing's Z axis, in [0, 2π); 0 for a zero vector.
double DrawingAngle(const OdGeVector3d& v) {
    if (std::hypot(v.x, v.y) <= 1e-300) {
        return 0;
    }
    const double a = std::atan2(v.y, v.x);
    // atan2 answers in (-π, π]; a vector (0, -1) gives -π/2 and becomes 3π/2.
    return a < 0 ? a + kFullTurn : a;
}

}  // namespace

// --- the stage frame ---

std::wstring CDShapeDrawBase::CfgTitle() const {
    const std::wstring prompt = StartPrompt();
    // The title is the prompt's part before the full-width colon, so 圆弧：… gives 圆弧; a prompt
    // without one is used whole. Rewording a start prompt therefore also changes the window's
    // title.
    const std::size_t colon = prompt.find(L'：');
    return colon == std::wstring::npos ? prompt : prompt.substr(0, colon);
}

CDShapeDrawBase::~CDShapeDrawBase() {
    m_endInput.reset();
    m_lengthInput.reset();
}

bool CDShapeDrawBase::StartFromEditor(const TQZDraggerStartArgs& args) {
    auto settings = std::make_shared<CDENormalLineParamForCfg>(
        args.param ? args.param->database : OdDbDatabasePtr(), args.measureParam);
    // The settings window opens before the first-point input, as the user expects.
    if (args.param && args.param->snapManager) {
        if (ICadViewWndBase* wnd = args.param->snapManager->GetViewWnd()) {
            m_settingsWnd = wnd->ShowLineNormalCfgWnd(settings, CfgTitle(), 0);
        }
    }
    StartCommon(args, settings, FirstLabel(), StartPrompt());
    // Stage 1 is left to the first-point input; OnStageMove and OnStageClick run from stage 2 on.
    m_stage = 1;
    return true;
}

CInputHelperBase* CDShapeDrawBase::CurrentInput() const {
    // The length input comes first; when no input is open the answer is null, which makes
    // OnKeyDown ignore Enter.
    if (m_lengthInput) {
        return m_lengthInput.get();
    }
    if (m_endInput) {
        return m_endInput.get();
    }
    return m_firstInput.get();
}

void CDShapeDrawBase::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (m_stage > 1) {
        OnStageMove();
        handled = 1;
    }
}

void CDShapeDrawBase::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        OnFirstPoint(TakeFirstPoint(lParam));
        return;
    }
    if (m_stage > 1) {
        OnStageClick();
    }
}

void CDShapeDrawBase::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    if (key == VK_RETURN && EnterClicks() && CurrentInput()) {
        OnLButtonDown(msg, 0, data, handled);
    }
}

void CDShapeDrawBase::OnSettingChanged(int id) {
    if (CEntityHelperBase* preview = Preview(); preview && ApplyLineSetting(*preview, id)) {
        Redraw();
    }
}

void CDShapeDrawBase::MakeEndInput(const OdGePoint3d& start, const wchar_t* polarLabel,
                                   const wchar_t* coordinateLabel, const wchar_t* prompt, int stage) {
    m_endInput = std::make_shared<CEndPointHelper>(start, ScreenPos(), SnappedPoint(), polarLabel,
                                                   coordinateLabel, m_drawParam, m_hub, EndPointBand());
    // The stage set here is the one the next click is handled in, so it changes together with the
    // input and the prompt.
    m_stage = stage;
    SetPrompt(prompt);
}

void CDShapeDrawBase::MakeLengthInput(const OdGePoint3d& start, const wchar_t* label,
                                      const TRubberBandOption& options, const wchar_t* prompt, int stage) {
    m_lengthInput = std::make_shared<CLengthHelper>(start, ScreenPos(), SnappedPoint(), label, m_drawParam,
                                                    m_hub, options);
    m_stage = stage;
    SetPrompt(prompt);
}

OdGePoint3d CDShapeDrawBase::FollowEnd() {
    if (!m_endInput) {
        return SnappedPoint();
    }
    m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
    return m_endInput->GetCurrentPoint();
}

OdGePoint3d CDShapeDrawBase::FollowLength() {
    if (!m_lengthInput) {
        return SnappedPoint();
    }
    m_lengthInput->OnMouseMove(ScreenPos(), SnappedPoint());
    return m_lengthInput->GetResult();
}

OdGePoint3d CDShapeDrawBase::TakeEnd() {
    if (!m_endInput) {
        return SnappedPoint();
    }
    // Typed coordinates first, then the cursor's move, the reverse of TakeLength; the point must
    // be read before the input is released.
    m_endInput->ApplyTypedPoint();
    const OdGePoint3d p = FollowEnd();
    m_endInput.reset();
    return p;
}

OdGePoint3d CDShapeDrawBase::TakeLength() {
    if (!m_lengthInput) {
        return SnappedPoint();
    }
    // A typed length wins over the cursor: the click's move must not overwrite it.
    m_lengthInput->OnMouseMove(ScreenPos(), SnappedPoint());
    m_lengthInput->ApplyTypedPoint();
    const OdGePoint3d p = m_lengthInput->GetResult();
    m_lengthInput.reset();
    return p;
}

void CDShapeDrawBase::ShowOrRefresh(CEntityHelperBase& preview) {
    if (preview.IsShown()) {
        preview.RefreshView(preview.GetEntities());
    } else {
        preview.ShowInView();
    }
}

// False means one thing: the drawing refused a valid figure. An invalid one is hidden, not
// written, and answers true, so a click on the centre of a circle ends in BackToStart just like a
// finished figure.
bool CDShapeDrawBase::CommitPreview(bool valid) {
    CEntityHelperBase* preview = Preview();
    if (!preview) {
        return true;
    }
    preview->HideFromView();
    if (valid && preview->CommitToDatabase() == kCommitFailed) {
        // The drawing refused the figure: it stays on screen for the user to finish again.
        preview->ShowInView();
        return false;
    }
    return true;
}

void CDShapeDrawBase::BackToStart() {
    m_endInput.reset();
    m_lengthInput.reset();
    // DropPreview is the tool's own, so the extra inputs and bands of a derived tool go here too.
    DropPreview();
    m_points.clear();
    m_stage = 1;
    RestartFirstPoint();
}

// --- centre and radius or diameter ---

void CDCircleRadiusDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    MakeLengthInput(p, Diameter() ? L"圆直径:" : L"圆半径:", RadiusBand(),
                    Diameter() ? L"圆形：点击左键指定或输入圆直径，右键或Esc退出"
                               : L"圆形：点击左键指定或输入圆半径，右键或Esc退出",
                    2);
    m_preview = NewPreview<CCircleEntityHelper>(1, 0);
}

bool CDCircleRadiusDraw::Update(const OdGePoint3d& p) {
    if (!m_preview || m_points.empty()) {
        return false;
    }
    const double d = (p - m_points.front()).length();
    // The diameter tool reads the distance from the centre as the diameter, so its circle passes
    // halfway to the cursor: centre (0, 0) and p (10, 0) give radius 10 in one tool and 5 in the
    // other.
    const double r = Diameter() ? d / 2 : d;
    // r is tested as well, since half of a distance just above the tolerance can lie below it.
    if (d <= PointTolerance() || r <= PointTolerance()) {
        return false;
    }
    return m_preview->SetCircle(m_points.front(), r) != 0;
}

void CDCircleRadiusDraw::OnStageMove() {
    const OdGePoint3d p = FollowLength();
    if (Update(p)) {
        ShowOrRefresh(*m_preview);
    } else if (m_preview) {
        m_preview->HideFromView();
    }
}

void CDCircleRadiusDraw::OnStageClick() {
    if (m_preview) {
        m_preview->HideFromView();
    }
    const OdGePoint3d p = TakeLength();
    if (!CommitPreview(Update(p))) {
        MakeLengthInput(m_points.front(), Diameter() ? L"圆直径:" : L"圆半径:", RadiusBand(),
                        m_prompt.c_str(), 2);
        return;
    }
    BackToStart();
}

void CDCircleRadiusDraw::DropPreview() {
    DropHelper(m_preview);
}

// --- two points ---

int CDCircle2PtDraw::UpdateCircle(const OdGePoint3d& first, const OdGePoint3d& second, int show) {
    if (!m_preview) {
        return 0;
    }
    const double d = (second - first).length();
    int ok = 0;
    if (d > PointTolerance() && d / 2 > PointTolerance()) {
        // The two points are the ends of a diameter: (0, 0) and (6, 8) are 10 apart, which gives
        // centre (3, 4) and radius 5.
        const OdGePoint3d centre((first.x + second.x) / 2, (first.y + second.y) / 2,
                                 (first.z + second.z) / 2);
        ok = m_preview->SetCircle(centre, d / 2);
    }
    if (!ok) {
        m_preview->HideFromView();
    } else if (show) {
        ShowOrRefresh(*m_preview);
    }
    return ok;
}

void CDCircle2PtDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    MakeEndInput(p, L"第一个端点的位移:", L"圆直径的第二个端点:",
                 L"圆形：点击左键指定或圆直径的第二个端点，右键或Esc退出", 2);
    m_preview = NewPreview<CCircleEntityHelper>(1, 0);
}

void CDCircle2PtDraw::OnStageMove() {
    const OdGePoint3d p = FollowEnd();
    UpdateCircle(m_points.front(), p, 1);
}

void CDCircle2PtDraw::OnStageClick() {
    const OdGePoint3d p = TakeEnd();
    if (!CommitPreview(UpdateCircle(m_points.front(), p, 0) != 0)) {
        // Refused: OnFirstPoint makes a fresh input and preview around the kept first point, then
        // the circle is drawn again at the clicked second point.
        OnFirstPoint(m_points.front());
        UpdateCircle(m_points.front(), p, 1);
        return;
    }
    BackToStart();
}

void CDCircle2PtDraw::DropPreview() {
    DropHelper(m_preview);
}

// --- three points ---

const CDCircle3PtDraw::TTexts& CDCircle3PtDraw::Texts() const {
    // The order follows TTexts: label and prompt of the first point, then displacement label,
    // coordinate label and prompt for the second and the third. CDArc3PtDraw goes through the same
    // clicks with its own texts.
    static const TTexts texts{
        L"指定圆上第一个点:", L"圆形：点击左键指定或输入圆上第一个点，右键或Esc退出", L"第一个点的位移:",
        L"指定圆上第二个点:", L"圆形：点击左键指定或输入圆上第二个点，右键或Esc退出", L"第二个点的位移:",
        L"指定圆上第三个点:", L"圆形：点击左键指定或输入圆上第三个点，右键或Esc退出"};
    return texts;
}

int CDCircle3PtDraw::UpdateCircle(const OdGePoint3d& third, int show) {
    if (!m_preview || m_points.size() < 2) {
        return 0;
    }
    int ok = 0;
    try {
        // Three points fix the circle. If this throws, ok stays 0 and the preview is hidden just
        // as for a radius that is too small; the move or click goes on.
        const OdGeCircArc3d arc(m_points[0], m_points[1], third);
        // Coincident or collinear points leave no circle worth drawing.
        ok = arc.radius() > PointTolerance() ? m_preview->SetCircle(arc.center(), arc.radius()) : 0;
    } catch (const OdError& e) {
        LogDebug(L"Set circle param exception:%s", e.description().c_str());
    } catch (...) {
        LogDebug(L"Set circle param exception:unknown");
    }
    if (!ok) {
        m_preview->HideFromView();
    } else if (show) {
        ShowOrRefresh(*m_preview);
    }
    return ok;
}

void CDCircle3PtDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    MakeEndInput(p, Texts().polar2, Texts().coordinate2, Texts().prompt2, 2);
}

void CDCircle3PtDraw::MakeShapePreview() {
    m_preview = NewPreview<CCircleEntityHelper>(1, 0);
}

void CDCircle3PtDraw::OnStageMove() {
    const OdGePoint3d p = FollowEnd();
    // In stage 2 two points give no circle yet, so FollowEnd has done all there is to do.
    if (m_stage == 3) {
        UpdateShape(p, 1);
    }
}

void CDCircle3PtDraw::OnStageClick() {
    const OdGePoint3d p = TakeEnd();
    if (m_stage == 2) {
        m_points.push_back(p);
        MakeEndInput(p, Texts().polar3, Texts().coordinate3, Texts().prompt3, 3);
        // The arc tool overrides this step to put its own entity into the same stages.
        MakeShapePreview();
        return;
    }
    if (!CommitPreview(UpdateShape(p, 0) != 0)) {
        // The third point was not added to m_points, so back() is still the second one and the new
        // input starts from there.
        MakeEndInput(m_points.back(), Texts().polar3, Texts().coordinate3, Texts().prompt3, 3);
        return;
    }
    BackToStart();
}

void CDCircle3PtDraw::DropPreview() {
    DropHelper(m_preview);
}

// --- three-point arc ---

const CDCircle3PtDraw::TTexts& CDArc3PtDraw::Texts() const {
    static const TTexts texts{
        L"指定圆弧的起点:",   L"圆弧：点击左键指定或输入圆弧的起点，右键或Esc退出",   L"起点的位移:",
        L"指定圆弧第二个点:", L"圆弧：点击左键指定或输入圆弧第二个点，右键或Esc退出", L"第二个点的位移:",
        L"指定圆弧的端点:",   L"圆弧：点击左键指定或输入圆弧的端点，右键或Esc退出"};
    return texts;
}

void CDArc3PtDraw::MakeShapePreview() {
    m_arc = NewPreview<CArcEntityHelper>(1, 0);
}

int CDArc3PtDraw::UpdateArc(const OdGePoint3d& third, int show) {
    if (!m_arc || m_points.size() < 2) {
        return 0;
    }
    int ok = 0;
    try {
        // The arc runs from the first point through the second to the third, and the whole curve
        // is passed on, because centre and radius alone would lose where it begins and ends.
        OdGeCircArc3d arc(m_points[0], m_points[1], third);
        ok = arc.radius() > PointTolerance() ? m_arc->SetFromGeCurve(arc) : 0;
    } catch (const OdError& e) {
        LogDebug(L"Set arc param exception:%s", e.description().c_str());
    } catch (...) {
        LogDebug(L"Set arc param exception:unknown");
    }
    if (!ok) {
        m_arc->HideFromView();
    } else if (show) {
        ShowOrRefresh(*m_arc);
    }
    return ok;
}

void CDArc3PtDraw::DropPreview() {
    DropHelper(m_arc);
    CDCircle3PtDraw::DropPreview();
}

// --- centre, start and end ---

CDArcCBEDraw::~CDArcCBEDraw() {
    // The arc and the angle input are members of this class and gone when the base destructor
    // runs, so they are taken down here.
    m_angleInput.reset();
    DropPreview();
}

CInputHelperBase* CDArcCBEDraw::CurrentInput() const {
    if (m_angleInput) {
        return m_angleInput.get();
    }
    return CDShapeDrawBase::CurrentInput();
}

std::shared_ptr<TArcData> CDArcCBEDraw::MakeArcData(const OdGePoint3d& centre,
                                                    const OdGePoint3d& start) const {
    auto data = std::make_shared<TArcData>();
    // Centre (1, 1) and start (1, 4) give v = (0, 3): radius 3, start angle π/2. Both are fixed
    // from here on; later moves change the end angle alone.
    const OdGeVector3d v = start - centre;
    data->centre = centre;
    data->radius = v.length();
    // The start angle is the drawing's, so that the arc starts at the picked point in a turned view too.
    data->startAngle = DrawingAngle(v);
    return data;
}

double CDArcCBEDraw::EndAngle() const {
    // Measured in the drawing's frame like the start angle: in a view turned about its viewing direction
    // the screen's angles differ from the drawing's by the twist, and the arc must end where the user
    // pointed. A typed angle has already moved the input's point.
    return m_angleInput ? DrawingAngle(m_angleInput->GetCurrentPoint() - m_angleInput->GetBase()) : 0;
}

int CDArcCBEDraw::UpdateArc(double endAngle, int show) {
    if (!m_arc || !m_arcData) {
        return 0;
    }
    int ok = 0;
    try {
        ok = m_arc->SetArc(m_arcData->centre, m_arcData->radius, m_arcData->startAngle, endAngle);
    } catch (...) {
        LogDebug(L"Set arc param exception:unknown");
    }
    if (!ok) {
        m_arc->HideFromView();
    } else if (show) {
        ShowOrRefresh(*m_arc);
    }
    return ok;
}

void CDArcCBEDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    MakeEndInput(p, L"圆心的位移:", L"指定圆弧的起点:", L"圆弧：点击左键指定或输入圆弧的起点，右键或Esc退出",
                 2);
}

void CDArcCBEDraw::MakeAngleInput(const OdGePoint3d& centre, const OdGePoint3d& start) {
    // The picked start goes where the other inputs take the snapped cursor point. The id list is
    // empty; the tool uses this input for its base and current point, from which EndAngle gets the
    // angle.
    m_angleInput = std::make_shared<CRotateEntityHelper>(
        centre, ScreenPos(), start, L"圆弧的端点:", m_drawParam, m_hub,
        TRubberBandOption{1, 1, 0, 1, 40, 40, 7, 7}, std::make_shared<std::vector<OdDbObjectId>>());
    m_stage = 3;
    SetPrompt(L"圆弧：点击左键指定或输入圆弧的端点，右键或Esc退出");
}

void CDArcCBEDraw::OnStageMove() {
    if (m_stage == 2) {
        FollowEnd();
        return;
    }
    if (m_angleInput) {
        m_angleInput->OnMouseMove(ScreenPos(), SnappedPoint());
        if (m_arcData) {
            UpdateArc(EndAngle(), 1);
        }
    }
}

void CDArcCBEDraw::OnStageClick() {
    if (m_stage == 2) {
        const OdGePoint3d start = TakeEnd();
        m_points.push_back(start);
        m_arcData = MakeArcData(m_points.front(), start);
        MakeAngleInput(m_points.front(), start);
        m_arc = NewPreview<CArcEntityHelper>(1, 0);
        return;
    }
    if (!m_angleInput) {
        return;
    }
    m_angleInput->ApplyTypedAngle();
    m_angleInput->OnMouseMove(ScreenPos(), SnappedPoint());
    // Has to be read before the reset: without an input EndAngle answers 0.
    const double end = EndAngle();
    m_angleInput.reset();
    if (!CommitPreview(UpdateArc(end, 0) != 0)) {
        // m_points.back() is the start point and m_arcData is still there, so the same arc can be
        // finished with another end.
        MakeAngleInput(m_points.front(), m_points.back());
        return;
    }
    m_arcData.reset();
    BackToStart();
}

void CDArcCBEDraw::DropPreview() {
    m_angleInput.reset();
    DropHelper(m_arc);
}

// --- ellipse ---

void CDEllipseDraw::DropBand() {
    if (m_band) {
        // Taken off the view before the reference goes; the empty m_band then makes UpdateEllipse
        // create a new one when it next shows an ellipse.
        m_band->EraseFromView();
        m_band.release();
    }
}

void CDEllipseDraw::DropPreview() {
    DropBand();
    DropHelper(m_preview);
}

int CDEllipseDraw::UpdateEllipse(const OdGePoint3d& p, int show) {
    if (m_points.size() < 2 || !m_preview) {
        return 0;
    }
    const OdGePoint3d c = m_points[0];
    const OdGePoint3d f = m_points[1];
    const double e = (f - c).length();
    // Only the distance of p from the centre counts; its direction is ignored, as the second axis
    // stands square to the first.
    const double m = (p - c).length();
    if (e <= PointTolerance() || m <= PointTolerance()) {
        m_preview->HideFromView();
        DropBand();
        return 0;
    }
    // The second axis a quarter turn clockwise from the first.
    const OdGeVector3d u = (f - c) / e;
    const OdGeVector3d clockwise(u.y, -u.x, 0);
    const OdGePoint3d a = c + clockwise * m;
    // The longer half axis goes in as the major one, so the ratio does not exceed 1. With c (0, 0)
    // and f (4, 0), m = 2 gives the axis (4, 0) and ratio 0.5; m = 8 gives a = (0, -8) as the axis
    // and ratio 0.5 again. Equal lengths take the second branch with ratio 1.
    const int ok = m < e ? m_preview->SetEllipse(c, f - c, m / e) : m_preview->SetEllipse(c, a - c, e / m);
    if (!ok) {
        m_preview->HideFromView();
        DropBand();
        return 0;
    }
    if (show) {
        ShowOrRefresh(*m_preview);
        // Made with the first ellipse shown and reused until DropBand; it runs from the centre to
        // the end of the second axis. The view unit is read once, when the band is made.
        if (!m_band) {
            m_band = CreateRubberBand();
            m_band->SetColors(7, 7, 7, 7);
            auto where = std::make_shared<TEntityAddToViewParam>();
            where->view = m_drawParam->helperView;
            where->model = m_drawParam->model;
            where->snapManager = m_drawParam->snapManager;
            m_band->Init(m_drawParam->database, where, c, (m_hub ? m_hub->GetViewUnit() : 1.0) * 3.5, 2, 1.0,
                         0, 1, 1);
        }
        m_band->SetEndPoint(a);
        m_band->SetExtension(0, 0);
        m_band->Refresh();
    }
    return 1;
}

void CDEllipseDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    MakeEndInput(p, L"圆心的位移:", L"指定第一轴点", L"椭圆：点击左键指定或输入椭圆第一轴点，右键或Esc退出",
                 2);
}

void CDEllipseDraw::OnStageMove() {
    if (m_stage == 2) {
        FollowEnd();
        return;
    }
    UpdateEllipse(FollowLength(), 1);
}

void CDEllipseDraw::OnStageClick() {
    if (m_stage == 2) {
        if (!m_endInput) {
            return;
        }
        // TakeEnd is not used because it would release the input; a rejected axis has to leave it
        // open for another click.
        m_endInput->ApplyTypedPoint();
        const OdGePoint3d f = FollowEnd();
        if ((f - m_points.front()).length() <= PointTolerance()) {
            return;  // a first axis on the centre is no axis
        }
        m_endInput.reset();
        m_points.push_back(f);
        MakeLengthInput(m_points.front(), L"第二轴的长度:", TRubberBandOption{1, 0, 0, 0, 40, 40, 7, 7},
                        L"椭圆：点击左键指定或输入椭圆第二轴的长度，右键或Esc退出", 3);
        m_preview = NewPreview<CEllipseEntityHelper>(OdDbObjectId(), 1, 0);
        return;
    }
    if (m_preview) {
        m_preview->HideFromView();
    }
    // CommitPreview hides the preview but knows nothing of the band.
    DropBand();
    const OdGePoint3d p = TakeLength();
    if (!CommitPreview(UpdateEllipse(p, 0) != 0)) {
        MakeLengthInput(m_points.front(), L"第二轴的长度:", TRubberBandOption{1, 0, 0, 0, 40, 40, 7, 7},
                        L"椭圆：点击左键指定或输入椭圆第二轴的长度，右键或Esc退出", 3);
        return;
    }
    BackToStart();
}

// --- rectangle ---

CDRectDraw::~CDRectDraw() {
    m_sizeInput.reset();
    DropPreview();
}

CInputHelperBase* CDRectDraw::CurrentInput() const {
    return m_sizeInput ? static_cast<CInputHelperBase*>(m_sizeInput.get()) : CDShapeDrawBase::CurrentInput();
}

int CDRectDraw::UpdateRect(const OdGePoint3d& c1, const OdGePoint3d& c2) {
    if (!m_preview || !m_preview->m_polyline) {
        return 0;
    }
    // The sides run along the screen, so the corners are worked out in the eye frame and turned
    // back for each vertex. With the drawing's own x and y the rectangle would look tilted in a
    // turned view.
    const TEyeFrame eye = EyeFrameOf(m_view.get());
    OdGePoint3d e1 = eye.worldToEye * c1;
    OdGePoint3d e2 = eye.worldToEye * c2;
    e1.z = e2.z = 0;
    const double dx = std::fabs(e1.x - e2.x);
    const double dy = std::fabs(e1.y - e2.y);
    OdDbPolyline* pl = m_preview->m_polyline.get();
    // Emptied before the size tests, so a rectangle without size also leaves no old vertices
    // behind.
    pl->reset(false, 0);
    pl->setClosed(false);
    unsigned index = 0;
    const auto add = [&](const OdGePoint3d& eyePoint) {
        OdGePoint3d w = eye.eyeToWorld * eyePoint;
        pl->addVertexAt(index++, OdGePoint2d(w.x, w.y), 0, -1, -1);
    };
    const double tol = PointTolerance();
    if (dx <= tol && dy <= tol) {
        m_preview->HideFromView();
        return 0;
    }
    // Flat in one direction: a single open line of two vertices, such as (0, 0) to (4, 0). It
    // still counts as valid and can be committed.
    if (dx <= tol || dy <= tol) {
        add(e1);
        add(e2);
    } else {
        // Round the outline, so that no sides cross: (0, 0) and (4, 3) give (0, 0), (4, 0), (4,
        // 3), (0, 3), and closing adds the last side.
        add(e1);
        add(OdGePoint3d(e2.x, e1.y, 0));
        add(e2);
        add(OdGePoint3d(e1.x, e2.y, 0));
        pl->setClosed(true);
    }
    // There is no show switch here, so the click has to hide the preview again after its call.
    ShowOrRefresh(*m_preview);
    return 1;
}

void CDRectDraw::OnFirstPoint(const OdGePoint3d& p) {
    m_points = {p};
    m_sizeInput = std::make_shared<CRectSizeHelper>(p, ScreenPos(), SnappedPoint(), m_drawParam, m_hub);
    m_preview = NewPreview<CPolylineEntityHelper>(OdDbObjectId(), 1, 0);
    m_stage = 2;
    SetPrompt(L"矩形：点击左键指定或输入矩形另一个角点，右键或Esc退出");
}

OdGePoint3d CDRectDraw::FollowSize() {
    if (!m_sizeInput) {
        return SnappedPoint();
    }
    m_sizeInput->OnMouseMove(ScreenPos(), SnappedPoint());
    return m_sizeInput->GetCurrentPoint();
}

void CDRectDraw::OnStageMove() {
    UpdateRect(m_points.front(), FollowSize());
}

void CDRectDraw::OnStageClick() {
    if (m_preview) {
        m_preview->HideFromView();
    }
    // Cursor first, then the typed size, so that the typed one has the last word, as in
    // TakeLength.
    FollowSize();
    const OdGePoint3d other = m_sizeInput ? m_sizeInput->ApplyTypedPoint() : SnappedPoint();
    m_sizeInput.reset();
    const int ok = UpdateRect(m_points.front(), other);
    if (m_preview) {
        m_preview->HideFromView();
    }
    if (!CommitPreview(ok != 0)) {
        // m_stage and the prompt are still those of stage 2; the new input begins at the refused
        // corner instead of the cursor.
        m_sizeInput =
            std::make_shared<CRectSizeHelper>(m_points.front(), ScreenPos(), other, m_drawParam, m_hub);
        return;
    }
    BackToStart();
}

void CDRectDraw::DropPreview() {
    // The size input goes with the preview: BackToStart itself clears just the two inputs of the
    // frame.
    m_sizeInput.reset();
    DropHelper(m_preview);
}
