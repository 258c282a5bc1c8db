/*
 * Collects the vertices of a path by mouse and keyboard, previews the measure while it grows, and
 * commits it as a marked block. A click passes through AddPoint and NextInput, which sets up the
 * picker for the next point; PathSoFar joins the fixed vertices with the cursor, and ResultParts
 * turns that path into entities for both the preview and the commit. While points are picked one
 * by one, m_bulges holds one entry fewer than m_points. Finishing or cancelling empties both and
 * returns to the first point. The area, perimeter and continuous measures differ in their Kind,
 * result parts and record.
 */
#include "measure/MeasurePathDragger.h"

#include <cmath>

#include "app/PVConfigMgr.h"
#include "kit/db/DbHatch.h"
#include "measure/CustomEntityType.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CMeasureAreaDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasurePerimeterDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasurePolylineDragger, CDimensionDraggerBase)

namespace {

// Hub ids of the region settings the path measures follow.
constexpr int kAreaModeChanged = 7;
constexpr int kPerimeterModeChanged = 8;

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

constexpr double kSamePoint = 1e-10;

}  // namespace

// The derived class is already gone here, so Drop may hide the preview but must not rebuild it,
// which would need ResultParts.
CMeasurePathDragger::~CMeasurePathDragger() {
    Drop();
}

bool CMeasurePathDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CMeasurePathDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                                std::shared_ptr<CMeasureNormalParamMge> hub) {
    const int stored = StoredMode();
    // A stored value other than the arc and rectangle modes falls back to the polygon. The mode
    // has to be settled before StartPrompt, which words its text by it.
    m_mode = stored == kPickArcPolygon || stored == kPickRectangle ? stored : kPickPolygon;
    TQZDraggerStartArgs args;
    args.toolId = Kind().toolId;
    args.param = std::move(param);
    args.measureParam = std::move(hub);
    StartCommon(args, nullptr, L"指定第一点:", L"");
    StartPrompt();
}

void CMeasurePathDragger::StartPrompt() {
    const std::wstring what =
        m_mode == kPickRectangle ? L"点击左键指定矩形的第一个角点" : L"点击左键指定第一点";
    m_startPrompt = std::wstring(Kind().title) + L"：" + what + L"，Esc退出";
    SetPrompt(m_startPrompt);
}

// NextInput clears both later pickers before making one, so at most one of them is set.
CInputHelperBase* CMeasurePathDragger::CurrentInput() const {
    if (m_rectInput) {
        return m_rectInput.get();
    }
    if (m_endInput) {
        return m_endInput.get();
    }
    return m_firstInput.get();
}

TMeasurePath CMeasurePathDragger::PathSoFar(bool withCursor) const {
    TMeasurePath path;
    path.points = m_points;
    path.bulges = m_bulges;
    // One fixed corner is all there is while a rectangle is being picked. After the second click
    // m_points holds four corners, and the general branch below handles them.
    if (m_mode == kPickRectangle && m_points.size() == 1) {
        if (!withCursor || !m_hasCursor) {
            return path;
        }
        const OdGePoint3d& a = m_points.front();
        const OdGePoint3d& c = m_cursor;
        // The corners run round from the fixed one: (0,0) and a cursor at (40,30) give (0,0),
        // (40,0), (40,30), (0,30).
        path.points = {a, OdGePoint3d(c.x, a.y, a.z), c, OdGePoint3d(a.x, c.y, a.z)};
        path.bulges.assign(4, 0.0);
        path.closed = true;
        return path;
    }
    // A cursor still on the last vertex would add an edge of no length, so it is left out.
    if (withCursor && m_hasCursor && !m_points.empty() && m_cursor.distanceTo(m_points.back()) > kSamePoint) {
        path.bulges.push_back(NextBulge(m_cursor));
        path.points.push_back(m_cursor);
    }
    // Fills up with zeros to one bulge per vertex. The added entry belongs to the closing edge,
    // which is therefore always straight.
    path.bulges.resize(path.points.size(), 0.0);
    // With two fixed vertices and the cursor there are three points, so a closed measure shows its
    // region from then on; before that it previews as an open line.
    path.closed = Kind().closed && path.points.size() >= 3;
    return path;
}

double CMeasurePathDragger::NextBulge(const OdGePoint3d& p) const {
    // A tangent arc needs an edge to continue from, so the first edge is straight even when arcs
    // are switched on.
    if (m_mode != kPickArcPolygon || !m_arcNext || m_points.size() < 2) {
        return 0.0;
    }
    // The direction in which the last edge arrives: its chord turned by half the arc's opening.
    const OdGePoint3d& a = m_points[m_points.size() - 2];
    const OdGePoint3d& b = m_points.back();
    double angle = std::atan2(b.y - a.y, b.x - a.x);
    const double lastBulge = m_bulges.empty() ? 0.0 : m_bulges.back();
    // The opening of the last arc is 4 * atan(bulge), half of it 2 * atan(bulge). A straight last
    // edge adds nothing.
    angle += 2.0 * std::atan(lastBulge);
    const OdGeVector3d t(std::cos(angle), std::sin(angle), 0);
    const OdGeVector3d c = p - b;
    // A tangent arc opens twice the angle between the tangent and the chord: its bulge is the tangent
    // of a quarter of that, so of half the angle.
    const double phi = std::atan2(t.x * c.y - t.y * c.x, t.x * c.x + t.y * c.y);
    // After an edge from (0,0) to (10,0), the point (20,10) lies at 45 degrees to the tangent. The
    // bulge is tan(22.5°) = 0.414, a quarter circle of radius 10. A point to the right of the
    // tangent gives a negative bulge.
    return std::tan(phi / 2.0);
}

void CMeasurePathDragger::AddPoint(const OdGePoint3d& p) {
    if (!m_points.empty()) {
        // The bulge has to be worked out before the vertex is added, since NextBulge takes the
        // last entry of m_points as the arc's start.
        m_bulges.push_back(NextBulge(p));
    }
    m_points.push_back(p);
}

// Needs at least one vertex. It is also called when the user switches between line and arc,
// because the prompt names the other choice.
void CMeasurePathDragger::NextInput() {
    m_endInput.reset();
    m_rectInput.reset();
    if (m_mode == kPickRectangle) {
        m_rectInput = std::make_shared<CRectSizeHelper>(m_points.front(), ScreenPos(), SnappedPoint(),
                                                        m_drawParam, m_hub);
        SetPrompt(std::wstring(Kind().title) + L"：点击左键指定矩形的另一个角点，右键取消，Esc退出");
        return;
    }
    // Each picker measures from the last vertex, so it is made anew after every point.
    m_endInput =
        std::make_shared<CEndPointHelper>(m_points.back(), ScreenPos(), SnappedPoint(), L"上一点的位移:",
                                          L"指定下一点", m_drawParam, m_hub, StraightLineBandOptions());
    std::wstring prompt = std::wstring(Kind().title) + L"：点击左键指定下一点";
    if (m_points.size() >= MinimumPoints()) {
        prompt += L"，回车或右键结束";
    }
    if (m_mode == kPickArcPolygon) {
        prompt += m_arcNext ? L"，L 直线" : L"，A 圆弧";
    }
    SetPrompt(prompt + L"，Esc退出");
}

void CMeasurePathDragger::ShowPreview() {
    if (m_points.empty()) {
        return;
    }
    if (!m_preview) {
        // The builder runs on every Update and reads the members at that moment, so one figure
        // serves the whole measurement. It holds a bare this, which is why Drop hides and releases
        // the figure.
        m_preview = std::make_shared<CMeasureFigure>(m_drawParam, [this] {
            std::wstring ignored;
            const TMeasurePath path = PathSoFar(true);
            // A single point has no edge to draw or measure.
            if (path.points.size() < 2) {
                return std::vector<OdDbEntityPtr>{};
            }
            // The preview leaves the fill out: a preview draws without transparency, and a solid fill
            // would hide what the user is tracing.
            std::vector<OdDbEntityPtr> parts = ResultParts(path, ignored);
            std::erase_if(parts, [](const OdDbEntityPtr& e) { return OdDbHatch::cast(e.get()) != nullptr; });
            return parts;
        });
    }
    m_preview->Update();
}

// Clears the path and what shows it. The picking mode and the line or arc choice are kept for the
// next measurement.
void CMeasurePathDragger::Drop() {
    m_endInput.reset();
    m_rectInput.reset();
    if (m_preview) {
        m_preview->Hide();
        m_preview.reset();
    }
    m_points.clear();
    m_bulges.clear();
    m_hasCursor = false;
}

void CMeasurePathDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    // Before the first point there is nothing to preview, so the picker alone gets the move.
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
        return;
    }
    if (m_rectInput) {
        m_rectInput->OnMouseMove(ScreenPos(), SnappedPoint());
        // The position is taken from the picker, not from the mouse, so that the preview follows
        // the point the picker would deliver.
        m_cursor = m_rectInput->GetCurrentPoint();
    } else if (m_endInput) {
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        m_cursor = m_endInput->GetCurrentPoint();
    } else {
        return;
    }
    m_hasCursor = true;
    ShowPreview();
    Redraw();
    handled = 1;
}

void CMeasurePathDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        AddPoint(TakeFirstPoint(lParam));
        m_cursor = m_points.back();
        // Until the mouse moves again the cursor is not part of the path, otherwise an old
        // position could appear in the preview.
        m_hasCursor = false;
        NextInput();
        return;
    }
    if (m_rectInput) {
        // A rectangle is complete with its second corner, so this click also finishes the
        // measurement.
        m_cursor = m_rectInput->ApplyTypedPoint();
        m_hasCursor = true;
        if (std::fabs(m_cursor.x - m_points.front().x) <= kSamePoint ||
            std::fabs(m_cursor.y - m_points.front().y) <= kSamePoint) {
            return;  // a rectangle without width or height measures nothing; pick again
        }
        const TMeasurePath rect = PathSoFar(true);
        // Fixes the four corners as ordinary vertices, since Finish asks for the path without the
        // cursor.
        m_points = rect.points;
        m_bulges = rect.bulges;
        m_rectInput.reset();
        Finish();
        return;
    }
    if (m_endInput) {
        // Typed input has to be applied before the point is read, or the click would take the old
        // position.
        m_endInput->ApplyTypedPoint();
        const OdGePoint3d p = m_endInput->GetCurrentPoint();
        if (p.distanceTo(m_points.back()) <= kSamePoint) {
            return;  // the same point again adds no edge
        }
        AddPoint(p);
        m_hasCursor = false;
        NextInput();
        ShowPreview();
        Redraw();
    }
}

void CMeasurePathDragger::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    // The right button ends a path that has enough points and cancels a shorter one. In rectangle
    // mode it always cancels, because one corner is no result.
    if (m_points.size() >= MinimumPoints() && m_mode != kPickRectangle) {
        Finish();
        return;
    }
    Cancel(handled);
}

void CMeasurePathDragger::OnKeyDown(UINT, WPARAM key, LPARAM, int& handled) {
    // The key counts as handled even with too few points, so it does nothing then and the path
    // goes on.
    if (key == VK_RETURN || key == VK_SPACE) {
        if (m_points.size() >= MinimumPoints() && m_mode != kPickRectangle) {
            Finish();
        }
        handled = 1;
    } else if (key == VK_ESCAPE) {
        Drop();
        RestartFirstPoint();
        StartPrompt();
        Redraw();
        handled = 1;
    } else if (m_mode == kPickArcPolygon && (key == 'A' || key == 'L')) {
        // Key codes of letters are the capitals, so this works with or without Shift. The choice
        // affects only the next edge; edges already fixed keep their bulges.
        m_arcNext = key == 'A';
        // Before the first point there is no picker or preview to renew, so only the choice is
        // remembered.
        if (!m_points.empty()) {
            NextInput();
            ShowPreview();
            Redraw();
        }
        handled = 1;
    }
}

void CMeasurePathDragger::Cancel(int& handled) {
    Drop();
    RestartFirstPoint();
    StartPrompt();
    Redraw();
    handled = 1;
}

void CMeasurePathDragger::Finish() {
    TMeasurePath path = PathSoFar(false);
    // Here the kind of measure decides alone, whereas PathSoFar also asks for three vertices.
    path.closed = Kind().closed;
    std::wstring result;
    // Parts, result text and record are made from the same path, so what is drawn and what is
    // stored agree.
    const std::vector<OdDbEntityPtr> parts = ResultParts(path, result);
    // Every kind must supply a record; it is dereferenced below without a check.
    const std::unique_ptr<CCustomEntityTypeBase> record = Record(path);
    // Removed before the commit, which makes the view show the block in the same place.
    if (m_preview) {
        m_preview->Hide();
        m_preview.reset();
    }
    const OdDbObjectId id =
        CommitMeasureBlock(Database(), Kind().className, *record, parts, MeasureLayer(), ViewWnd());
    if (id.isNull()) {
        // The drawing refused it: the path stays to be finished again.
        ShowPreview();
        return;
    }
    m_lastCommitted = id;
    m_lastResult = result;
    if (ICadViewWndBase* wnd = ViewWnd()) {
        const std::shared_ptr<TPVSettingData> data = Cfg().GetSettingData();
        // The hint needs both the user's switch and a text; measures that produced no result stay
        // silent.
        if (data && data->isshowmeasureresultwnd && !result.empty()) {
            wnd->PostHintText(result);
        }
    }
    Drop();
    RestartFirstPoint();
    StartPrompt();
    Redraw();
}

void CMeasurePathDragger::OnSettingChanged(int id) {
    // The second test is for measures without a picking mode: their id is 0, and a notice numbered
    // 0 must not be taken for a mode change.
    if (id == Kind().modeChangeId && Kind().modeChangeId != 0) {
        // A new picker only between two measurements.
        if (!m_points.empty()) {
            return;
        }
        const int stored = StoredMode();
        m_mode = stored == kPickArcPolygon || stored == kPickRectangle ? stored : kPickPolygon;
        m_arcNext = false;
        // The waiting first-point input and its prompt belong to the old mode, so both are
        // renewed.
        RestartFirstPoint();
        StartPrompt();
        return;
    }
    switch (id) {
        case kMNPPrecision:
        case kMNPMeasureSize:
        case kMNPMeasureAutoSize:
        case kMNPViewUnit:
        case kMNPRegionFill:
        case kMNPRegionDefaultUnit:
        case kMNPMpEachSegDim:
        case kMNPMplEachSegDim:
            // These settings change how results look. Without a preview there is nothing to redo,
            // as the values are read afresh when parts are next built.
            if (m_preview) {
                ShowPreview();
                Redraw();
            }
            break;
        default:
            break;
    }
}

// --- area ---

CMeasureAreaDragger::~CMeasureAreaDragger() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureRegionCfgWnd();
    }
}

const CMeasurePathDragger::TPathKind& CMeasureAreaDragger::Kind() const {
    static const TPathKind kind{109, L"CMeasureAreaDragger", L"测量面积", true, kAreaModeChanged};
    return kind;
}

// Area and perimeter keep separate modes, so changing the picker of one leaves the other alone.
int CMeasureAreaDragger::StoredMode() const {
    return Cfg().measureareamode;
}

std::vector<OdDbEntityPtr> CMeasureAreaDragger::ResultParts(const TMeasurePath& path,
                                                            std::wstring& result) const {
    return AreaMeasureParts(Database(), m_hub.get(), path, result);
}

std::vector<OdDbEntityPtr> AreaMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                            const TMeasurePath& path, std::wstring& result) {
    std::vector<OdDbEntityPtr> parts;
    const TMeasureUnits u = TMeasureUnits::FromSettings(hub);
    // The fill goes in first, so the outline and the text come after it in the block. A fill that
    // could not be made is left out and the measure still stands.
    if (path.closed && IsRegionFillOn()) {
        if (OdDbEntityPtr fill = MakeRegionFill(db, path)) {
            parts.push_back(fill);
        }
    }
    parts.push_back(MakeOutline(db, path));
    if (path.closed) {
        // The ratio counts twice for an area. A rectangle of 4000 by 3000 at ratio 2 gives
        // 12000000 * 4, so 48.00m², while its perimeter of 14000 doubles to 28.00m.
        const std::wstring area = L"面积:" + u.AreaText(u.Area(path.Area()));
        const std::wstring perimeter = L"周长:" + u.LengthText(u.Length(path.Length()));
        // The \P is the paragraph break of multiline text and puts the perimeter on a second line.
        // The hint text built next is a single line, so it uses a comma.
        parts.push_back(MakeResultText(db, path.Centre(), area + L"\\P" + perimeter, ResultTextHeight(hub)));
        result = area + L"，" + perimeter;
    }
    return parts;
}

std::unique_ptr<CCustomEntityTypeBase> CMeasureAreaDragger::Record(const TMeasurePath& path) const {
    const TMeasureUnits u = Units();
    // The record keeps the numbers with the ratio applied but unrounded and in drawing units,
    // independent of the chosen precision and unit.
    return std::make_unique<CCEMeasureAreaType>(u.Length(path.Length()), u.Area(path.Area()));
}

// --- perimeter ---

CMeasurePerimeterDragger::~CMeasurePerimeterDragger() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureRegionCfgWnd();
    }
}

const CMeasurePathDragger::TPathKind& CMeasurePerimeterDragger::Kind() const {
    static const TPathKind kind{110, L"CMeasurePerimeterDragger", L"测量周长", true, kPerimeterModeChanged};
    return kind;
}

int CMeasurePerimeterDragger::StoredMode() const {
    return Cfg().measureperimetermode;
}

namespace {

// One text per segment with its length, at the segment's middle.
void AddSegmentTexts(OdDbDatabase* db, const TMeasurePath& path, const TMeasureUnits& u, double height,
                     std::vector<OdDbEntityPtr>& parts) {
    // A closed path also gets a text on its closing edge: a rectangle has four, an open path of
    // four points three.
    const std::vector<double> lengths = path.SegmentLengths();
    for (size_t i = 0; i < lengths.size(); ++i) {
        parts.push_back(
            MakeResultText(db, path.SegmentMiddle(i), u.LengthText(u.Length(lengths[i])), height));
    }
}

}  // namespace

std::vector<OdDbEntityPtr> CMeasurePerimeterDragger::ResultParts(const TMeasurePath& path,
                                                                 std::wstring& result) const {
    std::vector<OdDbEntityPtr> parts;
    OdDbDatabase* db = Database();
    const TMeasureUnits u = Units();
    parts.push_back(MakeOutline(db, path));
    if (Cfg().ismpeachsegdim) {
        AddSegmentTexts(db, path, u, TextHeight(), parts);
    }
    // While the preview is still an open line there is no perimeter to name, so the result stays
    // empty and only the segment texts can show.
    if (path.closed) {
        result = L"周长:" + u.LengthText(u.Length(path.Length()));
        parts.push_back(MakeResultText(db, path.Centre(), result, TextHeight()));
    }
    return parts;
}

std::unique_ptr<CCustomEntityTypeBase> CMeasurePerimeterDragger::Record(const TMeasurePath& path) const {
    return std::make_unique<CCEMeasurePerimeterType>(Units().Length(path.Length()));
}

// --- continuous length ---

CMeasurePolylineDragger::~CMeasurePolylineDragger() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

const CMeasurePathDragger::TPathKind& CMeasurePolylineDragger::Kind() const {
    // Never closed, so neither a closing edge nor a region is measured.
    static const TPathKind kind{113, L"CMeasurePolylineDragger", L"连续测量", false, 0};
    return kind;
}

std::vector<OdDbEntityPtr> CMeasurePolylineDragger::ResultParts(const TMeasurePath& path,
                                                                std::wstring& result) const {
    return PolylineMeasureParts(Database(), m_hub.get(), path, result);
}

// Needs at least one vertex, because the total is placed at the last one. The result is always
// filled, even for a single edge.
std::vector<OdDbEntityPtr> PolylineMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                                const TMeasurePath& path, std::wstring& result) {
    std::vector<OdDbEntityPtr> parts;
    const TMeasureUnits u = TMeasureUnits::FromSettings(hub);
    const double height = ResultTextHeight(hub);
    parts.push_back(MakeOutline(db, path));
    if (Cfg().ismpleachsegdim) {
        AddSegmentTexts(db, path, u, height, parts);
    }
    result = L"总长:" + u.LengthText(u.Length(path.Length()));
    // The total stands just beyond the last point.
    const OdGePoint3d last = path.points.back();
    // Lifted by one and a half text heights, 3.75 for a height of 2.5, so that the centred text
    // clears the end of the line.
    parts.push_back(MakeResultText(db, last + OdGeVector3d(0, 1.5 * height, 0), result, height));
    return parts;
}

std::unique_ptr<CCustomEntityTypeBase> CMeasurePolylineDragger::Record(const TMeasurePath& path) const {
    return std::make_unique<CCEMeasurePolylineType>(Units().Length(path.Length()));
}
