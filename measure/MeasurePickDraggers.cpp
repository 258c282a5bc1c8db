/*
 * Runs the measuring tools that work from one picked entity or point, and the tool that erases
 * measures. A left click during the first-point input goes to OnPick, which looks up its target
 * with EntityAt or MeasureObjectAt where the tool needs one. The circle, hatch, automatic and
 * delete tools finish there and restart; the coordinate and arc length tools keep a preview, move
 * it in OnTrack and commit it in OnPlace on a second click. Whether m_firstInput exists decides
 * which of the two stages a click belongs to. Results are committed as measure blocks or as
 * dimensions, and m_lastCommitted keeps the id of the last object handled.
 */
#include "measure/MeasurePickDraggers.h"

#include <cmath>
#include <limits>

#include "app/PVConfigMgr.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/runtime/OdError.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureDimensions.h"
#include "measure/MeasurePathDragger.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CMeasureCircleDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasureHatchDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasureCoordinateDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasureArcLengthDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CAutoMeasureDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDeleteMeasureDragger, CDimensionDraggerBase)

namespace {

// How far from a curve a click still picks it, in pixels.
constexpr double kPickPixels = 5.0;

// Even-odd test: a ray from p towards +x flips the flag at each edge it crosses, so an odd number
// of crossings means inside. For the square (0,0)-(4,4) and p = (1,1) only the right edge is
// crossed. An empty loop gives false.
bool InsidePolygon(const OdGePoint3dArray& loop, const OdGePoint3d& p) {
    bool inside = false;
    const size_t n = loop.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const OdGePoint3d& a = loop[i];
        const OdGePoint3d& b = loop[j];
        // One end must lie strictly above p and the other not. That skips horizontal edges, so the
        // division by b.y - a.y cannot be by zero, and it counts a vertex shared by two edges once
        // when the outline passes through it.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// The modulo adds the edge from the last point back to the first. A loop that already repeats its
// first point gains only a zero-length edge, so both forms give the same length.
double LoopLength(const OdGePoint3dArray& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.size(); ++i) {
        sum += loop[i].distanceTo(loop[(i + 1) % loop.size()]);
    }
    return sum;
}

// A loop given as points without a repeated last point.
TMeasurePath LoopPath(const OdGePoint3dArray& loop) {
    TMeasurePath path;
    path.points.assign(loop.begin(), loop.end());
    // The path is marked closed below, so a repeated last point would add a zero-length edge. It
    // is dropped before the bulges are sized, which keeps one bulge per point; zero bulges make
    // straight edges.
    if (path.points.size() > 1 && path.points.front().distanceTo(path.points.back()) < 1e-12) {
        path.points.pop_back();
    }
    path.bulges.assign(path.points.size(), 0.0);
    path.closed = true;
    return path;
}

// An arc's start, end and the direction of its middle, from its centre.
void ArcEnds(const OdDbArc* arc, OdGePoint3d& start, OdGePoint3d& end, OdGeVector3d& middle) {
    const OdGePoint3d c = arc->center();
    const double r = arc->radius();
    double sweep = arc->endAngle() - arc->startAngle();
    const double turn = 2.0 * M_PI;
    // Brings the sweep into 0 to a full turn for an arc that passes angle zero. From 350 to 10
    // degrees the difference is -340; the inner fmod leaves -340, adding 360 gives 20, and the
    // middle falls at 360 degrees, on the arc. Halving the raw difference would put it on the
    // opposite side.
    sweep = std::fmod(std::fmod(sweep, turn) + turn, turn);
    const double a0 = arc->startAngle();
    const double am = a0 + sweep / 2;
    start = c + OdGeVector3d(std::cos(a0), std::sin(a0), 0) * r;
    end = c + OdGeVector3d(std::cos(a0 + sweep), std::sin(a0 + sweep), 0) * r;
    middle = OdGeVector3d(std::cos(am), std::sin(am), 0);
}

// Builds the dimension from the arc's own geometry, with its definition point on the middle of the
// arc. Callers then run PrepareDimension and move that point outwards or inwards with
// PlaceArcDimension.
OdDbArcDimensionPtr MakeArcDimension(const OdDbArc* arc) {
    OdGePoint3d start, end;
    OdGeVector3d middle;
    ArcEnds(arc, start, end, middle);
    OdDbArcDimensionPtr d = OdDbArcDimension::createObject();
    d->setFieldPoint(OdDbArcDimension::kArcCenter, arc->center());
    d->setFieldPoint(OdDbArcDimension::kXLine1Point, start);
    d->setFieldPoint(OdDbArcDimension::kXLine2Point, end);
    d->setFieldDouble(OdDbArcDimension::kArcStartParam, arc->startAngle());
    d->setFieldDouble(OdDbArcDimension::kArcEndParam, arc->endAngle());
    d->setFieldPoint(OdDbArcDimension::kDefPoint, arc->center() + middle * arc->radius());
    return d;
}

// The dimension's arc at the cursor's distance from the centre, always across the middle of the arc
// so that the arc itself (not the rest of its circle) is measured.
void PlaceArcDimension(OdDbDimension* d, const OdGePoint3d& cursor) {
    const OdGePoint3d c = d->fieldPoint(OdDbArcDimension::kArcCenter);
    const OdGePoint3d s = d->fieldPoint(OdDbArcDimension::kXLine1Point);
    const OdGePoint3d e = d->fieldPoint(OdDbArcDimension::kXLine2Point);
    const double a0 = d->fieldDouble(OdDbArcDimension::kArcStartParam);
    // The sweep is normalised as in ArcEnds, here from the angles stored in the dimension, so
    // placing needs no access to the measured arc.
    double sweep = d->fieldDouble(OdDbArcDimension::kArcEndParam) - a0;
    const double turn = 2.0 * M_PI;
    sweep = std::fmod(std::fmod(sweep, turn) + turn, turn);
    const double am = a0 + sweep / 2;
    // Only the cursor's distance counts, not its direction. The floor of 5% of the chord keeps the
    // dimension arc from shrinking to a point when the cursor is on the centre: with a chord of 10
    // the radius is at least 0.5.
    const double r = std::max(cursor.distanceTo(c), 0.05 * s.distanceTo(e));
    d->setFieldPoint(OdDbArcDimension::kDefPoint, c + OdGeVector3d(std::cos(am), std::sin(am), 0) * r);
}

}  // namespace

// --- base ---

CMeasurePickDragger::~CMeasurePickDragger() = default;

// The caller's tool id is replaced by the class's own ToolId(), so the tool starts under its own
// id whatever the arguments say.
bool CMeasurePickDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    TQZDraggerStartArgs own = args;
    own.toolId = ToolId();
    StartCommon(own, nullptr, PickLabel(), PickPrompt());
    return true;
}

// Turns the pixel tolerance into drawing units, so picking feels the same at every zoom. The
// length of the view matrix's x axis is the number of pixels per unit: at 20 pixels per unit the
// result is 0.25. Without a view one pixel counts as one unit.
double CMeasurePickDragger::PickTolerance() const {
    double pixelsPerUnit = 1.0;
    if (m_view) {
        pixelsPerUnit = m_view->worldToDeviceMatrix().getCsXAxis().length();
    }
    // The tiny lower bound prevents a division by zero when the matrix has no scale.
    return kPickPixels / std::max(pixelsPerUnit, 1e-300);
}

// Returns the closest entity in the current space that passes the filter, or null when none is
// within the tolerance. Curves are rated by their distance to the point; a hatch has distance zero
// when the point is inside one of its loops and otherwise does not qualify.
OdDbEntityPtr CMeasurePickDragger::EntityAt(OdDbDatabase* db, const OdGePoint3d& point, double tolerance,
                                            const std::function<bool(const OdDbEntity*)>& filter) {
    if (!db) {
        return OdDbEntityPtr();
    }
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).openObject().get());
    if (!space) {
        return OdDbEntityPtr();
    }
    OdDbEntityPtr best;
    double bestDistance = tolerance;
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject().get());
        if (!e || !filter(e.get())) {
            continue;
        }
        // Stays at the maximum when the entity is neither a curve nor a hatch, or when the closest
        // point cannot be computed, so such an entity cannot win.
        double distance = std::numeric_limits<double>::max();
        if (const OdDbCurve* curve = OdDbCurve::cast(e.get()).get()) {
            OdGePoint3d closest;
            if (curve->getClosestPointTo(point, closest) == eOk) {
                distance = closest.distanceTo(point);
            }
        } else if (const OdDbHatch* hatch = OdDbHatch::cast(e.get()).get()) {
            for (int i = 0; i < hatch->numLoops(); ++i) {
                OdGePoint3dArray loop;
                hatch->getLoopPoints(i, loop);
                if (loop.size() >= 3 && InsidePolygon(loop, point)) {
                    distance = 0.0;
                    break;
                }
            }
        }
        // Because equality is accepted, an entity exactly at the tolerance still counts, and among
        // equally close ones the last in the iteration wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = e;
        }
    }
    return best;
}

// Common end of a measure and of a cancel. The preview goes first, then the first-point input is
// set up again, and the redraw comes last so that it shows the view in its new state.
void CMeasurePickDragger::Restart() {
    DropMeasurement();
    RestartFirstPoint();
    Redraw();
}

// Returns false when no block was created; m_lastCommitted then keeps its earlier value. Callers
// with a preview use the result to decide whether the measurement stays open.
bool CMeasurePickDragger::CommitBlock(const wchar_t* className, const CCustomEntityTypeBase& record,
                                      const std::vector<OdDbEntityPtr>& parts) {
    const OdDbObjectId id =
        CommitMeasureBlock(Database(), className, record, parts, MeasureLayer(), ViewWnd());
    if (id.isNull()) {
        return false;
    }
    m_lastCommitted = id;
    return true;
}

void CMeasurePickDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    // During the first stage the input helper gets the move. After that OnTrack decides: if it has
    // nothing to follow it returns false, and handled is left as it was.
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    } else if (OnTrack(SnappedPoint())) {
        Redraw();
        handled = 1;
    }
}

void CMeasurePickDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    // A left click is consumed in both stages, even when OnPlace reports that there was nothing to
    // place.
    handled = 1;
    if (m_firstInput) {
        OnPick(TakeFirstPoint(lParam));
        return;
    }
    OnPlace(SnappedPoint());
}

void CMeasurePickDragger::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    Cancel(handled);
}

void CMeasurePickDragger::OnKeyDown(UINT, WPARAM key, LPARAM, int& handled) {
    if (key == VK_ESCAPE) {
        Cancel(handled);
    }
}

// Drops the current measurement but leaves the tool running and ready for a new pick. Esc and the
// right click both end here.
void CMeasurePickDragger::Cancel(int& handled) {
    Restart();
    handled = 1;
}

// --- circle ---

std::vector<OdDbEntityPtr> CircleMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                              const OdGePoint3d& centre, double radius,
                                              std::wstring& result) {
    // The circle as a closed path of two opposite points. A bulge is the tangent of a quarter of
    // the arc's angle, so 1.0 is a half circle: centre (0,0) and radius 5 give (5,0) and (-5,0)
    // joined by two half circles.
    TMeasurePath circle;
    circle.points = {centre + OdGeVector3d(radius, 0, 0), centre - OdGeVector3d(radius, 0, 0)};
    circle.bulges = {1.0, 1.0};
    circle.closed = true;
    const TMeasureUnits u = TMeasureUnits::FromSettings(hub);
    std::vector<OdDbEntityPtr> parts;
    if (IsRegionFillOn()) {
        // MakeRegionFill may return null; the measure is then made without a fill.
        if (OdDbEntityPtr fill = MakeRegionFill(db, circle)) {
            parts.push_back(fill);
        }
    }
    parts.push_back(MakeOutline(db, circle));
    // Values are computed in drawing units first and converted by u afterwards, lengths and areas
    // through their own functions. Converting the radius before computing the area would apply the
    // scale twice.
    const std::wstring r = L"半径:" + u.LengthText(u.Length(radius));
    const std::wstring p = L"周长:" + u.LengthText(u.Length(2 * M_PI * radius));
    const std::wstring a = L"面积:" + u.AreaText(u.Area(M_PI * radius * radius));
    // \P is the paragraph break of multiline text, so the label has three lines, while result
    // holds the same values on one line.
    parts.push_back(MakeResultText(db, centre, r + L"\\P" + p + L"\\P" + a, ResultTextHeight(hub)));
    result = r + L"，" + p + L"，" + a;
    return parts;
}

CMeasureCircleDragger::~CMeasureCircleDragger() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureCircleCfgWnd();
    }
}

void CMeasureCircleDragger::OnPick(const OdGePoint3d& point) {
    OdDbEntityPtr e = EntityAt(Database(), point, PickTolerance(),
                               [](const OdDbEntity* e) { return OdDbCircle::cast(e) != nullptr; });
    // A click that hits no circle leaves this null; nothing is committed and the tool simply waits
    // for the next pick.
    if (OdDbCircle* circle = OdDbCircle::cast(e.get()).get()) {
        std::wstring result;
        const double r = circle->radius();
        const TMeasureUnits u = TMeasureUnits::FromSettings(m_hub.get());
        CommitBlock(L"CMeasureCircleDragger",
                    CCEMeasureCircleType(u.Length(r), u.Length(2 * M_PI * r), u.Area(M_PI * r * r)),
                    CircleMeasureParts(Database(), m_hub.get(), circle->center(), r, result));
    }
    Restart();
}

// --- hatch ---

CMeasureHatchDragger::~CMeasureHatchDragger() {
    // The hatch tool closes the same settings window as the circle tool.
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureCircleCfgWnd();
    }
}

void CMeasureHatchDragger::OnPick(const OdGePoint3d& point) {
    OdDbEntityPtr e = EntityAt(Database(), point, PickTolerance(),
                               [](const OdDbEntity* e) { return OdDbHatch::cast(e) != nullptr; });
    const OdDbHatch* hatch = OdDbHatch::cast(e.get()).get();
    double area = 0.0;
    // The perimeter and fill below are worked out only for a hatch whose area can be computed;
    // otherwise the pick is dropped and nothing is added to the drawing.
    if (!hatch || hatch->getArea(area) != eOk) {
        Restart();
        return;
    }
    OdDbDatabase* db = Database();
    const TMeasureUnits u = TMeasureUnits::FromSettings(m_hub.get());
    std::vector<OdDbEntityPtr> parts;
    double perimeter = 0.0;
    std::vector<TMeasurePath> loops;
    for (int i = 0; i < hatch->numLoops(); ++i) {
        OdGePoint3dArray loop;
        hatch->getLoopPoints(i, loop);
        // A loop of fewer than two points has no edge to measure or draw. The perimeter is the sum
        // over the remaining loops, so the edges of holes count as well.
        if (loop.size() >= 2) {
            perimeter += LoopLength(loop);
            loops.push_back(LoopPath(loop));
        }
    }
    if (IsRegionFillOn()) {
        // The measured hatch's own loops, filled in the measure colour.
        OdDbHatchPtr fill = OdDbHatch::cast(hatch->clone().get());
        if (fill) {
            // The copy is detached from the source's boundary objects, so it stays as measured
            // instead of following later edits of them.
            fill->setAssociative(false);
            fill->setPattern(OdDbHatch::kPreDefined, L"SOLID");
            fill->setColor(MakeMeasureLineColor());
            fill->setTransparency(OdCmTransparency(std::uint8_t(90)));
            parts.push_back(OdDbEntityPtr(fill.get()));
        }
    }
    for (const TMeasurePath& loop : loops) {
        parts.push_back(MakeOutline(db, loop));
    }
    const std::wstring a = L"面积:" + u.AreaText(u.Area(area));
    const std::wstring p = L"周长:" + u.LengthText(u.Length(perimeter));
    // The label goes where the user clicked, not at a computed centre.
    parts.push_back(MakeResultText(db, point, a + L"\\P" + p, ResultTextHeight(m_hub.get())));
    CommitBlock(L"CMeasureHatchDragger", CCEMeasureHatchType(u.Length(perimeter), u.Area(area)), parts);
    Restart();
}

// --- coordinate ---

CMeasureCoordinateDragger::~CMeasureCoordinateDragger() {
    // The preview's callback holds a raw this pointer, so the preview is hidden and released while
    // the dragger's members still exist.
    DropMeasurement();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

// Makes both the preview and the committed block from m_point and m_label, so what is placed
// matches what was shown.
std::vector<OdDbEntityPtr> CMeasureCoordinateDragger::Parts() const {
    OdDbDatabase* db = Database();
    // Limits the decimals to 0 to 8, with 2 when there are no settings.
    const int precision = m_hub ? std::max(0, std::min(8, m_hub->GetPrecision())) : 2;
    const std::wstring text = L"X=" + FormatMeasureNumber(m_point.x, precision) + L"\\PY=" +
                              FormatMeasureNumber(m_point.y, precision);
    const double height = ResultTextHeight(m_hub.get());
    // The label's underline runs away from the point, as long as the longer line of the label.
    const double width = 0.75 * height *
                         double(std::max(FormatMeasureNumber(m_point.x, precision).size(),
                                         FormatMeasureNumber(m_point.y, precision).size()) +
                                2);
    // A label straight above or below the point counts as being on its right.
    const double side = m_label.x >= m_point.x ? 1.0 : -1.0;
    const OdGePoint3d end = m_label + OdGeVector3d(side * width, 0, 0);
    std::vector<OdDbEntityPtr> parts{MakeLine(db, m_point, m_label), MakeLine(db, m_label, end)};
    OdDbEntityPtr label = MakeResultText(db, m_label, text, height);
    if (OdDbMText* mtext = OdDbMText::cast(label.get()).get()) {
        // The text is anchored at the corner nearest the leader, so it grows along the underline
        // in the same direction, and it is raised by 0.3 of its height to clear the line.
        mtext->setAttachment(side > 0 ? OdDbMText::kBottomLeft : OdDbMText::kBottomRight);
        mtext->setLocation(m_label + OdGeVector3d(0, 0.3 * height, 0));
    }
    parts.push_back(label);
    return parts;
}

// Any point will do here, with no entity needed. The label starts on the point itself and moves
// away with the first OnTrack.
void CMeasureCoordinateDragger::OnPick(const OdGePoint3d& point) {
    m_picked = true;
    m_point = point;
    m_label = point;
    m_preview = std::make_shared<CMeasureFigure>(m_drawParam, [this] { return Parts(); });
    SetPrompt(L"测量坐标：点击左键指定标注位置，右键取消，Esc退出");
}

bool CMeasureCoordinateDragger::OnTrack(const OdGePoint3d& cursor) {
    if (!m_picked) {
        return false;
    }
    m_label = cursor;
    m_preview->Update();
    return true;
}

bool CMeasureCoordinateDragger::OnPlace(const OdGePoint3d& cursor) {
    if (!m_picked) {
        return false;
    }
    m_label = cursor;
    // The preview is hidden before the commit so that it is not shown on top of the new block. If
    // the commit fails it is brought back and the pick is kept, so the user can click again.
    m_preview->Hide();
    if (!CommitBlock(L"CMeasureCoordinateDragger", CCEMeasureCoordinateType(), Parts())) {
        m_preview->Update();
        return true;
    }
    Restart();
    return true;
}

void CMeasureCoordinateDragger::DropMeasurement() {
    m_picked = false;
    if (m_preview) {
        m_preview->Hide();
        m_preview.reset();
    }
}

// --- arc length ---

CMeasureArcLengthDragger::~CMeasureArcLengthDragger() {
    DropMeasurement();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

void CMeasureArcLengthDragger::OnPick(const OdGePoint3d& point) {
    OdDbEntityPtr e = EntityAt(Database(), point, PickTolerance(),
                               [](const OdDbEntity* e) { return OdDbArc::cast(e) != nullptr; });
    const OdDbArc* arc = OdDbArc::cast(e.get()).get();
    // No arc near the click: no preview exists yet, so renewing the first-point input is enough.
    if (!arc) {
        RestartFirstPoint();
        return;
    }
    OdDbArcDimensionPtr d = MakeArcDimension(arc);
    PrepareDimension(d.get());
    m_preview = std::make_shared<CDimensionEntityHelper>(m_drawParam, OdDbDimensionPtr(d.get()));
    // The first preview already takes its radius from the click, so the dimension does not jump on
    // the next mouse move.
    PlaceArcDimension(d.get(), point);
    m_preview->ShowPreview();
    SetPrompt(L"测量弧长：点击左键指定尺寸位置，右键取消，Esc退出");
}

bool CMeasureArcLengthDragger::OnTrack(const OdGePoint3d& cursor) {
    if (!m_preview) {
        return false;
    }
    PlaceArcDimension(m_preview->GetDimension(), cursor);
    m_preview->ShowPreview();
    return true;
}

bool CMeasureArcLengthDragger::OnPlace(const OdGePoint3d& cursor) {
    if (!m_preview) {
        return false;
    }
    PlaceArcDimension(m_preview->GetDimension(), cursor);
    // This reference keeps the dimension alive past the helper's commit, so its id can still be
    // read afterwards.
    OdDbDimensionPtr d(m_preview->GetDimension());
    // On failure the preview stays in place and the next click tries again.
    if (m_preview->Commit() == kCommitFailed) {
        return true;
    }
    m_lastCommitted = d->objectId();
    // Released before Restart, so that DropMeasurement finds no preview and does not call
    // HidePreview on a dimension that has been committed.
    m_preview.reset();
    Restart();
    return true;
}

void CMeasureArcLengthDragger::DropMeasurement() {
    if (m_preview) {
        m_preview->HidePreview();
        m_preview.reset();
    }
}

void CMeasureArcLengthDragger::OnSettingChanged(int id) {
    // Settings matter here only while a dimension is being placed. The four ids below are the ones
    // that make the previewed dimension take the settings again.
    if (!m_preview || !m_hub) {
        return;
    }
    if (id == kMNPPrecision || id == kMNPMeasureSize || id == kMNPMeasureAutoSize || id == kMNPViewUnit) {
        ApplyMeasureSettingsToDimension(m_preview->GetDimension(), *m_hub);
        m_preview->ShowPreview();
        Redraw();
    }
}

// --- automatic ---

bool CAutoMeasureDragger::CommitDimension(OdDbDimension* dimension) {
    // Commits without a preview stage, since the automatic measure chooses the position itself.
    // Here only kCommitDone counts as success.
    CDimensionEntityHelper helper(m_drawParam, OdDbDimensionPtr(dimension));
    if (helper.Commit() != kCommitDone) {
        return false;
    }
    m_lastCommitted = helper.GetDimension()->objectId();
    return true;
}

CAutoMeasureDragger::~CAutoMeasureDragger() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

void CAutoMeasureDragger::OnPick(const OdGePoint3d& point) {
    // The entity kinds accepted here match the branches below. When nothing is hit, every cast
    // fails and only the restart is left.
    OdDbEntityPtr e = EntityAt(Database(), point, PickTolerance(), [](const OdDbEntity* e) {
        return OdDbLine::cast(e) || OdDbArc::cast(e) || OdDbCircle::cast(e) || OdDbPolyline::cast(e);
    });
    OdDbDatabase* db = Database();
    // Distance of an automatic dimension from its line or arc: twice the result text height.
    const double gap = 2.0 * ResultTextHeight(m_hub.get());
    if (const OdDbLine* line = OdDbLine::cast(e.get()).get()) {
        const OdGePoint3d a = line->startPoint(), b = line->endPoint();
        // Skips a line of practically no length, whose direction would need a division by zero.
        if (a.distanceTo(b) > 1e-10) {
            const OdGeVector3d dir = (b - a) / a.distanceTo(b);
            OdDbAlignedDimensionPtr d = OdDbAlignedDimension::createObject();
            d->setFieldPoint(OdDbAlignedDimension::kXLine1Point, a);
            d->setFieldPoint(OdDbAlignedDimension::kXLine2Point, b);
            // (-dir.y, dir.x) is the direction turned 90 degrees to the left. For a line from
            // (0,0) to (10,0) and a text height of 2 the gap is 4, so the definition point is
            // (10,4).
            d->setFieldPoint(OdDbAlignedDimension::kDefPoint, b + OdGeVector3d(-dir.y, dir.x, 0) * gap);
            PrepareDimension(d.get());
            CommitDimension(d.get());
        }
    } else if (const OdDbArc* arc = OdDbArc::cast(e.get()).get()) {
        OdDbArcDimensionPtr d = MakeArcDimension(arc);
        PrepareDimension(d.get());
        // PlaceArcDimension uses only the distance from the centre, so the +x direction is
        // arbitrary; the dimension arc gets the arc's radius plus the gap.
        PlaceArcDimension(d.get(), arc->center() + OdGeVector3d(arc->radius() + gap, 0, 0));
        CommitDimension(d.get());
    } else if (const OdDbCircle* circle = OdDbCircle::cast(e.get()).get()) {
        std::wstring result;
        const double r = circle->radius();
        const TMeasureUnits u = TMeasureUnits::FromSettings(m_hub.get());
        // Uses the class name and record type of the circle tool, so this measure is stored just
        // like one made with that tool.
        CommitBlock(L"CMeasureCircleDragger",
                    CCEMeasureCircleType(u.Length(r), u.Length(2 * M_PI * r), u.Area(M_PI * r * r)),
                    CircleMeasureParts(db, m_hub.get(), circle->center(), r, result));
    } else if (const OdDbPolyline* pl = OdDbPolyline::cast(e.get()).get()) {
        TMeasurePath path;
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            OdGePoint3d p;
            pl->getPointAt(i, p);
            path.points.push_back(p);
            // Points and bulges are filled together, so bulge i belongs to the edge that starts at
            // point i.
            path.bulges.push_back(pl->getBulgeAt(i));
        }
        path.closed = pl->isClosed();
        const TMeasureUnits u = TMeasureUnits::FromSettings(m_hub.get());
        std::wstring result;
        // A closed polyline needs three vertices to be measured as an area. One with two vertices
        // falls through to the length measure, and one with fewer gives nothing.
        if (path.closed && path.points.size() >= 3) {
            CommitBlock(L"CMeasureAreaDragger",
                        CCEMeasureAreaType(u.Length(path.Length()), u.Area(path.Area())),
                        AreaMeasureParts(db, m_hub.get(), path, result));
        } else if (path.points.size() >= 2) {
            CommitBlock(L"CMeasurePolylineDragger", CCEMeasurePolylineType(u.Length(path.Length())),
                        PolylineMeasureParts(db, m_hub.get(), path, result));
        }
    }
    Restart();
}

// --- delete ---

void CDeleteMeasureDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param) {
    TQZDraggerStartArgs args;
    args.toolId = 112;
    args.param = std::move(param);
    StartFromEditor(args);
}

// Finds the measure object whose extents, widened by the tolerance, contain the point. Where
// several overlap the smallest box wins, so a small measure inside a large one can still be
// picked. Returns a null id when there is none.
OdDbObjectId CDeleteMeasureDragger::MeasureObjectAt(OdDbDatabase* db, const OdGePoint3d& point,
                                                    double tolerance) {
    OdDbObjectId best;
    if (!db) {
        return best;
    }
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).openObject().get());
    if (!space) {
        return best;
    }
    double bestSize = std::numeric_limits<double>::max();
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject().get());
        OdGeExtents3d ext;
        if (!IsMeasureObject(e.get()) || e->getGeomExtents(ext) != eOk) {
            continue;
        }
        const OdGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
        if (point.x < lo.x - tolerance || point.x > hi.x + tolerance || point.y < lo.y - tolerance ||
            point.y > hi.y + tolerance) {
            continue;
        }
        const double size = (hi.x - lo.x + tolerance) * (hi.y - lo.y + tolerance);
        if (size < bestSize) {
            bestSize = size;
            best = it->objectId();
        }
    }
    return best;
}

void CDeleteMeasureDragger::OnPick(const OdGePoint3d& point) {
    OdDbDatabase* db = Database();
    const OdDbObjectId id = MeasureObjectAt(db, point, PickTolerance());
    if (!id.isNull()) {
        const bool ok = RunRecordedChange(
            db,
            [&] {
                OdDbEntityPtr w = OdDbEntity::cast(id.safeOpenObject(OdDb::kForWrite).get());
                // A failed erase leaves the callback as an exception, so it is not taken for a
                // successful change.
                odThrowIfFailed(w->erase());
            },
            L"Delete measure dimension error:%s",
            L"Delete measure dimension error: Unknown exception is caught...");
        if (ok) {
            // After a deletion this is the id of the erased object, not of a new one.
            m_lastCommitted = id;
            if (ICadViewWndBase* wnd = ViewWnd()) {
                // The window is told about the change with an empty list, as no entity remains to
                // be passed.
                std::vector<OdDbEntityPtr> none;
                wnd->OnEntitiesChanged(none);
            }
        }
    }
    Restart();
}
