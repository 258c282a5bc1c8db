/*
 * Draws revision clouds, free-hand strokes and rectangle or ellipse marks, each as a preview that
 * follows the snapped cursor and is then committed to the database. The tools begin with
 * StartPlain, which sets up cursor, snapping and prompt and subscribes to setting changes; these
 * arrive in OnSettingChanged and restyle the preview. The cloud tool leaves the geometry to one of
 * three helpers chosen by the stored mode, and makes a new helper after each cloud. The rectangle
 * and the ellipse share their clicks, fill and display, and differ in UpdateShape. A cloud or
 * shape whose commit fails stays on screen for another click.
 */
#include "draw/MarkupDraw.h"

#include <cmath>
#include <numbers>

#include "app/PVConfigMgr.h"
#include "draw/ToolParamsForCfg.h"
#include "edit/input/DrawParamInputWnd.h"
#include "kit/ge/GeContext.h"
#include "kithost/CadLayerCacheMge.h"
#include "view/CursorManager.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CDCloudLineDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDFreeLineDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDDimensionRectDraw, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDDimensionEllipseDraw, CQZDraggerBase)

void RegisterMarkupToolClasses() {
    // The classes have to be in the kit's registry before the tools are used through it.
    CDCloudLineDraw::rxInit();
    CDFreeLineDraw::rxInit();
    CDDimensionRectDraw::rxInit();
    CDDimensionEllipseDraw::rxInit();
}

void UnregisterMarkupToolClasses() {
    CDCloudLineDraw::rxUninit();
    CDFreeLineDraw::rxUninit();
    CDDimensionRectDraw::rxUninit();
    CDDimensionEllipseDraw::rxUninit();
}

namespace {

// Points no farther apart than this count as the same point, and sides no longer than this as
// having no length.
constexpr double kTol = 1e-10;

// Drops z: the shapes here are flat and their vertices have two coordinates.
OdGePoint2d To2d(const OdGePoint3d& p) {
    return OdGePoint2d(p.x, p.y);
}

// Halves away from zero, as the scallop counts are taken.
double RoundHalfAway(double v) {
    return std::round(v);
}

// A helper already on screen is refreshed with its changed entities, one that is not is shown for
// the first time.
void Show(CEntityHelperBase& helper) {
    if (helper.IsShown()) {
        helper.RefreshView(helper.GetEntities());
    } else {
        helper.ShowInView();
    }
}

}  // namespace

// --- markup start ---

void CDMarkupToolBase::StartPlain(const TQZDraggerStartArgs& args, std::shared_ptr<CDELineBaseParam> settings,
                                  const std::wstring& prompt, bool markup) {
    // The members are filled before the window is asked for and before the subscription, since a
    // notice can lead to OnSettingChanged, which uses the settings.
    InitWithParam(args.toolId, args.param);
    m_drawParam = args.param;
    m_hub = args.measureParam;
    ICadViewWndBase* wnd = ViewWnd();
    // With markups hidden, a new one would vanish as soon as it was placed, so a markup tool
    // switches them on.
    if (markup && wnd && !wnd->AreMarkupsVisible()) {
        wnd->ShowMarkups(true, true);
    }
    ShowCursor(CCursorManager::GetInstance()->cross);
    if (m_snapManager && m_drawParam) {
        const TSnapSettings snap{1, 0, 1, 0};
        m_snapManager->PushSnapContext(this, m_drawParam->view, m_drawParam->helperView, m_drawParam->model,
                                       &snap);
    }
    m_settings = std::move(settings);
    m_startPrompt = prompt;
    SetPrompt(prompt);
    if (m_hub) {
        // The callback holds a bare this, so the subscription must not outlive the tool;
        // m_subscribed records that there is one to end.
        m_hub->Subscribe(this, [this](int id) { OnSettingChanged(id); });
        m_subscribed = true;
    }
}

// Tries the layer cache first, then the drawing's current layer; without a database the id is
// null. It needs m_drawParam, so a caller that runs before StartPlain has to set that itself.
OdDbObjectId CDMarkupToolBase::DimensionLayer() const {
    if (m_drawParam && m_drawParam->layerCache) {
        const OdDbObjectId id = m_drawParam->layerCache->FindOrCreateDimensionLayer();
        if (!id.isNull()) {
            return id;
        }
    }
    return m_drawParam && m_drawParam->database ? m_drawParam->database->getCLAYER() : OdDbObjectId();
}

// --- cloud helpers ---

CCloudLineHelperBase::CCloudLineHelperBase(std::shared_ptr<TQZDraggerDrawParam> param, OdDbObjectId layer,
                                           std::shared_ptr<CMeasureNormalParamMge> hub, int markup)
    : m_param(std::move(param)), m_layer(layer), m_hub(std::move(hub)), m_markup(markup) {}

CCloudLineHelperBase::~CCloudLineHelperBase() {
    DropPreview();
}

void CCloudLineHelperBase::DropPreview() {
    DropHelper(m_preview);
}

void CCloudLineHelperBase::SetCursorPoint(const OdGePoint2d& p) {
    // The point is stored even when there is no first point yet; the helpers' Update then does
    // nothing.
    m_current = p;
    Update();
}

// The setting is the length of an arc, while the shapes need the straight distance between its
// ends. Each scallop is a half circle, whose arc is pi/2 times its chord: an arc length of 10
// gives a chord of about 6.37.
double CCloudLineHelperBase::Chord() const {
    const double arc =
        m_hub ? double(m_hub->GetCloudArcLength()) : double(CPVConfigMgr::GetInstance()->cloudlinearclen);
    return 2 * arc / std::numbers::pi;
}

OdCmColor CCloudLineHelperBase::PreviewColor() const {
    // The markup cloud takes the hub's cloud colour; the plain cloud, or one without a hub, takes
    // the colour handed over by the tool.
    if (m_markup && m_hub) {
        return m_hub->GetCloudLineColor();
    }
    return m_plainColor;
}

// Replaces all vertices of the preview, making it first if needed. Each vertex gets the same
// bulge; 1 or -1 is a half circle, the sign giving its side. An empty list removes the preview, so
// a cloud dragged too small disappears.
void CCloudLineHelperBase::SetPoints(const std::vector<OdGePoint2d>& points, double bulge, bool closeNew,
                                     bool plinegen) {
    if (points.empty()) {
        DropPreview();
        return;
    }
    const bool made = !m_preview;
    if (made) {
        m_preview = std::make_shared<CPolylineEntityHelper>(m_param, m_layer, 1, 0);
        m_preview->Rebuild();
        // The colour is set when the preview is made; later changes reach it through the tool's
        // OnSettingChanged.
        m_preview->SetColor(PreviewColor());
    }
    OdDbPolyline* pl = m_preview->m_polyline.get();
    pl->setPlinegen(plinegen);
    pl->reset(false, 0);
    for (unsigned i = 0; i < points.size(); ++i) {
        pl->addVertexAt(i, points[i], bulge, -1, -1);
    }
    // The closed flag is set once, on a new polyline. The free-hand cloud manages it itself
    // afterwards.
    if (made) {
        pl->setClosed(closeNew);
    }
    Show(*m_preview);
}

CFreeCloudLineHelper::~CFreeCloudLineHelper() {
    // The listener is registered under this object's address, so it has to go when the helper
    // does.
    if (m_listening && m_param && m_param->snapManager) {
        m_param->snapManager->RemoveSnapListener(this);
    }
}

void CFreeCloudLineHelper::Update() {
    if (!m_first || !m_current) {
        return;
    }
    // The least distance between two samples is 3 view units, so scallops keep their size on the
    // screen whatever the zoom: at a view unit of 2 it is 6 drawing units. The arc length setting
    // plays no part here.
    const double d = 3 * (m_hub ? m_hub->GetViewUnit() : 1.0);
    if (!m_preview) {
        // Nothing is drawn until the cursor has gone far enough for a first scallop.
        if ((*m_current - *m_first).length() < d) {
            return;
        }
        m_lastSample = *m_current;
        SetPoints({*m_first, *m_current}, -1.0, false, true);
        // The start is offered to snap, so that the cloud can be closed on it.
        if (m_param && m_param->snapManager && !m_listening) {
            // The point is copied into the callback, which thus does not depend on the helper's
            // members.
            const OdGePoint2d first = *m_first;
            m_param->snapManager->AddSnapListener(
                this, [first](std::vector<OdGePoint3d>& points, std::vector<OdDbObjectId>&) {
                    points.push_back(OdGePoint3d(first.x, first.y, 0));
                });
            m_listening = true;
        }
        return;
    }
    // Nearer positions are skipped, so moves of a pixel or two do not produce tiny scallops.
    if ((*m_current - m_lastSample).length() < d) {
        return;
    }
    m_lastSample = *m_current;
    OdDbPolyline* pl = m_preview->m_polyline.get();
    pl->addVertexAt(pl->numVerts(), *m_current, -1.0, -1, -1);
    // The flag follows the latest sample. Landing on the start, which the snap point makes
    // possible, closes the cloud; the next sample elsewhere opens it again.
    const bool onStart = m_current->isEqualTo(*m_first, OdGeTol(kTol));
    if (onStart != pl->isClosed()) {
        pl->setClosed(onStart);
    }
    Show(*m_preview);
}

// Lays the scallop ends along a rectangle that is square to the screen, so the corners are taken
// in eye coordinates and the points turned back at the end.
std::vector<OdGePoint2d> CRectCloudLineHelper::Points(const OdGeMatrix3d& worldToEye, const OdGePoint2d& a,
                                                      const OdGePoint2d& b, double chord) {
    OdGePoint3d e1 = worldToEye * OdGePoint3d(a.x, a.y, 0);
    OdGePoint3d e2 = worldToEye * OdGePoint3d(b.x, b.y, 0);
    const double left = std::min(e1.x, e2.x), right = std::max(e1.x, e2.x);
    const double top = std::max(e1.y, e2.y), bottom = std::min(e1.y, e2.y);
    const double w = right - left, h = top - bottom;
    // Besides refusing tiny boxes this keeps the divisions below sound: a side of at least 0.7
    // chords rounds to one scallop or more, so nx and ny cannot be 0.
    if (chord <= 0 || 0.7 * chord > w || 0.7 * chord > h) {
        return {};
    }
    // The chord is stretched or shrunk to fit whole scallops. A box of 25 by 9 with chord 10 gets
    // 3 along the width, 8.33 each, and 1 along the height, 9 long. That makes 9 points, the start
    // being repeated at the end.
    const int nx = int(RoundHalfAway(w / chord)), ny = int(RoundHalfAway(h / chord));
    const double sx = w / nx, sy = h / ny;
    std::vector<OdGePoint3d> eye;
    double x = left, y = top;
    for (int i = 0; i < nx; ++i, x += sx) {
        eye.emplace_back(x, y, 0);
    }
    // The corner is set exactly instead of using the summed steps, so rounding does not build up
    // around the box.
    x = right;
    for (int i = 0; i < ny; ++i, y -= sy) {
        eye.emplace_back(x, y, 0);
    }
    y = bottom;
    for (int i = 0; i < nx; ++i, x -= sx) {
        eye.emplace_back(x, y, 0);
    }
    x = left;
    for (int i = 0; i < ny; ++i, y += sy) {
        eye.emplace_back(x, y, 0);
    }
    eye.emplace_back(left, top, 0);
    const OdGeMatrix3d eyeToWorld = worldToEye.inverse();
    std::vector<OdGePoint2d> out;
    // The points were made clockwise from the top left. Reversed they run counter-clockwise, and a
    // bulge of 1 then puts the half circles on the outside.
    for (auto it = eye.rbegin(); it != eye.rend(); ++it) {
        out.push_back(To2d(eyeToWorld * *it));
    }
    return out;
}

void CRectCloudLineHelper::Update() {
    if (!m_first || !m_current) {
        return;
    }
    const TEyeFrame eye = EyeFrameOf(m_param ? m_param->view.get() : nullptr);
    SetPoints(Points(eye.worldToEye, *m_first, *m_current, Chord()), 1.0, true, true);
}

// Spreads the scallop ends evenly and counter-clockwise round the circle, so a bulge of 1 turns
// them outwards. The list ends with the first point again.
std::vector<OdGePoint2d> CCircleCloudLineHelper::Points(const OdGePoint2d& centre, double radius,
                                                        double chord) {
    const double length = 2 * std::numbers::pi * radius;
    // Refuses a circle whose quarter is shorter than 0.7 chords. With chord 6, radius 2 has a
    // quarter of 3.14, below 4.2, and gives nothing.
    if (chord <= 0 || 0.7 * chord > length / 4) {
        return {};
    }
    // There are four scallops at least. With chord 6, radius 3 has a quarter of 4.71 and gets 4;
    // radius 10 has a length of 62.8, or 10.47 chords, and gets 10.
    const int n = length / 4 <= chord ? 4 : int(RoundHalfAway(length / chord));
    std::vector<OdGePoint2d> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    out.push_back(out.front());
    return out;
}

void CCircleCloudLineHelper::Update() {
    if (!m_first || !m_current) {
        return;
    }
    // The first click is the centre, and the cursor lies on the circle.
    SetPoints(Points(*m_first, (*m_current - *m_first).length(), Chord()), 1.0, true, false);
}

// --- cloud tool ---

CDCloudLineDraw::~CDCloudLineDraw() {
    m_helper.reset();
}

bool CDCloudLineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Tool 122 is the markup cloud: it uses the layer passed in, has its own colour setting and
    // makes markups visible. Otherwise the layer id stays null.
    const bool markup = args.toolId == 122;
    m_layer = markup ? args.layerId : OdDbObjectId();
    StartPlain(args,
               std::make_shared<CDENormalLineParamForCfg>(
                   args.param ? args.param->database : OdDbDatabasePtr(), args.measureParam),
               L"", markup);
    // Comes after StartPlain, which has set the cross cursor.
    ShowCursor(CCursorManager::GetInstance()->pen);
    if (ICadViewWndBase* wnd = ViewWnd()) {
        m_settingsWnd = wnd->ShowCloudLineCfgWnd(markup ? 1 : 0);
    }
    // Needs the tool id, hub and settings that StartPlain stored. It also sets the prompt for the
    // chosen shape.
    MakeCloudHelper();
    return true;
}

// Throws away the present helper with its preview and makes one for the stored mode: 0 is
// free-hand, 2 a circle, 1 a rectangle. It is used for the start, after each cloud, on cancel and
// when the type changes.
void CDCloudLineDraw::MakeCloudHelper() {
    int mode = CPVConfigMgr::GetInstance()->cloudlinetype;
    if (mode < 0 || mode > 2) {
        mode = 1;
        // The stored mode is repaired; the notice reaches this tool too, which makes the helper again.
        if (m_hub) {
            m_hub->SetCloudLineType(nullptr, 1);
        } else {
            CPVConfigMgr::GetInstance()->cloudlinetype = 1;
        }
        // The notice may already have run this method with the repaired mode. An unused rectangle
        // helper shows that the work is done.
        if (m_helper && dynamic_cast<CRectCloudLineHelper*>(m_helper.get()) && !m_helper->HasFirstPoint()) {
            return;
        }
    }
    const int markup = m_toolId == 122 ? 1 : 0;
    m_freeMode = mode == 0 ? 1 : 0;
    // The old helper goes first, so its preview and its snap listener are gone before the new one
    // starts.
    m_helper.reset();
    switch (mode) {
        case 0:
            m_helper = std::make_shared<CFreeCloudLineHelper>(m_drawParam, m_layer, m_hub, markup);
            break;
        case 2:
            m_helper = std::make_shared<CCircleCloudLineHelper>(m_drawParam, m_layer, m_hub, markup);
            break;
        default:
            m_helper = std::make_shared<CRectCloudLineHelper>(m_drawParam, m_layer, m_hub, markup);
            break;
    }
    if (m_settings) {
        // The helper does not know the tool's settings, so the plain colour is handed to it before
        // it makes a preview.
        m_helper->SetPlainColor(m_settings->GetColor(1));
    }
    SetPrompt(m_helper->StartPrompt());
}

void CDCloudLineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    // Before the first click there is nothing to shape, and the move is left unhandled.
    if (m_helper && m_helper->HasFirstPoint()) {
        m_helper->SetCursorPoint(To2d(SnappedPoint()));
        handled = 1;
    }
}

void CDCloudLineDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    if (!m_helper) {
        return;
    }
    const OdGePoint2d p = To2d(SnappedPoint());
    if (!m_helper->HasFirstPoint()) {
        m_helper->SetFirstPoint(p);
        SetPrompt(m_helper->ShapingPrompt());
        return;
    }
    // Brings the shape up to the clicked point, as the last move may have been elsewhere.
    m_helper->SetCursorPoint(p);
    // A cloud that is too small has no preview. Nothing is committed then, and the click simply
    // starts over with a new helper.
    if (CPolylineEntityHelper* preview = m_helper->GetPreview();
        preview && preview->m_polyline && preview->m_polyline->numVerts() > 1) {
        preview->HideFromView();
        if (preview->CommitToDatabase() == kCommitFailed) {
            // The drawing refused the cloud: it stays on screen, and the next click tries again.
            preview->ShowInView();
            return;
        }
    }
    MakeCloudHelper();
}

void CDCloudLineDraw::Cancel(int& handled) {
    MakeCloudHelper();
    handled = 1;
}

void CDCloudLineDraw::OnSettingChanged(int id) {
    // A change of type starts over even in the middle of a cloud, since the points of one shape
    // mean nothing to another.
    if (id == kMNPCloudLineType) {
        MakeCloudHelper();
        Redraw();
        return;
    }
    if (!m_helper || !m_helper->HasFirstPoint()) {
        return;
    }
    CPolylineEntityHelper* preview = m_helper->GetPreview();
    switch (id) {
        case kMNPCloudLineColor:
            // This colour belongs to the markup cloud; the plain one follows kMNPColor below.
            if (m_toolId != 122 || !preview) {
                return;
            }
            preview->SetColor(m_helper->PreviewColor());
            break;
        case kMNPCloudArcLength:
            m_helper->OnArcLengthChanged();
            break;
        case kMNPColor:
            // The markup cloud keeps its markup colour.
            if (m_toolId == 122 || !preview || !m_settings) {
                return;
            }
            m_helper->SetPlainColor(m_settings->GetColor(1));
            preview->SetColor(m_helper->PreviewColor());
            break;
        case kMNPLinetype:
        case kMNPLineWeight:
            if (!preview || !ApplyLineSetting(*preview, id)) {
                return;
            }
            break;
        default:
            return;
    }
    Redraw();
}

// --- free-hand line ---

CDFreeLineDraw::~CDFreeLineDraw() {
    DropStroke();
    // The callback registered at the start holds a bare this, so it must be removed before the
    // tool is gone.
    if (m_listening && m_snapManager) {
        m_snapManager->RemoveSnapListener(this);
    }
}

bool CDFreeLineDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Tool 126 is the markup variant, with its own layer, settings class and window title.
    const bool markup = args.toolId == 126;
    m_layer = markup ? args.layerId : OdDbObjectId();
    OdDbDatabasePtr db = args.param ? args.param->database : OdDbDatabasePtr();
    std::shared_ptr<CDELineBaseParam> settings;
    if (markup) {
        settings = std::make_shared<CDEDimLineParamForCfg>(db, args.measureParam, 0);
    } else {
        settings = std::make_shared<CDENormalLineParamForCfg>(db, args.measureParam);
    }
    StartPlain(args, settings, L"手绘线：按住左键开始绘制手绘线，右键或Esc退出", markup);
    if (m_snapManager) {
        // Registered once for the life of the tool; it offers the start of the stroke as a snap
        // point just while a stroke is being drawn, so the user can close the line on it.
        m_snapManager->AddSnapListener(this,
                                       [this](std::vector<OdGePoint3d>& points, std::vector<OdDbObjectId>&) {
                                           if (m_stroke) {
                                               points.push_back(OdGePoint3d(m_first.x, m_first.y, 0));
                                           }
                                       });
        m_listening = true;
    }
    if (ICadViewWndBase* wnd = ViewWnd()) {
        m_settingsWnd =
            wnd->ShowLineNormalCfgWnd(settings, markup ? L"手绘线标注" : L"手绘线", markup ? 1 : 0);
    }
    return true;
}

void CDFreeLineDraw::DropStroke() {
    DropHelper(m_stroke);
}

void CDFreeLineDraw::AddVertex(const OdGePoint2d& p) {
    OdDbPolyline* pl = m_stroke->m_polyline.get();
    pl->addVertexAt(pl->numVerts(), p, 0, -1, -1);
}

void CDFreeLineDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    // A press during a stroke is ignored, so the stroke begun is not lost.
    if (m_stroke) {
        return;
    }
    ShowCursor(CCursorManager::GetInstance()->pen);
    SetPrompt(L"手绘线：松开左键结束绘制手绘线，Esc退出");
    const OdGePoint2d p = To2d(SnappedPoint());
    m_stroke = std::make_shared<CPolylineEntityHelper>(m_drawParam, m_layer, 1, 0);
    m_stroke->Rebuild();
    m_stroke->m_polyline->setPlinegen(true);
    if (m_settings) {
        ApplyLineSettings(*m_stroke);
    }
    // The stroke starts with one vertex and is first shown by OnMouseMove, when there is a second.
    AddVertex(p);
    m_first = m_last = p;
    handled = 1;
}

void CDFreeLineDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_stroke) {
        return;
    }
    const OdGePoint2d q = To2d(SnappedPoint());
    // Each real movement adds a vertex, without the thinning the free-hand cloud does; repeated
    // positions are skipped.
    if ((q - m_last).length() > kTol) {
        AddVertex(q);
        m_last = q;
        Show(*m_stroke);
    }
    handled = 1;
}

void CDFreeLineDraw::OnLButtonUp(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_stroke) {
        return;
    }
    ShowCursor(CCursorManager::GetInstance()->cross);
    SetPrompt(m_startPrompt);
    const OdGePoint2d q = To2d(SnappedPoint());
    if ((q - m_last).length() > kTol) {
        m_last = q;
        // A release on the start adds no vertex, because closing the polyline draws that last
        // side.
        if (!q.isEqualTo(m_first, OdGeTol(kTol))) {
            AddVertex(q);
        }
    }
    OdDbPolyline* pl = m_stroke->m_polyline.get();
    // A press and release without movement leaves one vertex, which makes no line and is dropped.
    if (pl->numVerts() > 1) {
        if (m_last.isEqualTo(m_first, OdGeTol(kTol))) {
            // Released on its start: closed, without a second vertex on the start.
            if (pl->numVerts() > 2 && pl->vertices().back().point.isEqualTo(m_first, OdGeTol(kTol))) {
                pl->removeVertexAt(pl->numVerts() - 1);
            }
            pl->setClosed(true);
        }
        m_stroke->HideFromView();
        m_stroke->CommitToDatabase();
    }
    DropStroke();
    handled = 1;
}

void CDFreeLineDraw::Cancel(int& handled) {
    DropStroke();
    // The stroke is dropped, but the event is reported as unhandled, which leaves the rest to the
    // caller.
    handled = 0;
}

void CDFreeLineDraw::OnSettingChanged(int id) {
    if (!m_stroke || !m_settings) {
        return;
    }
    if (id == kMNPCloudLineColor) {
        m_stroke->SetColor(m_settings->GetColor(1));
    } else if (!ApplyLineSetting(*m_stroke, id)) {
        return;
    }
    Redraw();
}

// --- rectangle and ellipse markups ---

CDDimensionRectDraw::~CDDimensionRectDraw() {
    int handled = 0;
    // During destruction this runs the Cancel of this class. It drops both kinds of outline, so
    // the ellipse tool is covered as well.
    Cancel(handled);
}

// Also tells the state of the tool: null means that the first corner is still awaited.
CEntityHelperBase* CDDimensionRectDraw::Outline() const {
    return IsEllipse() ? static_cast<CEntityHelperBase*>(m_ellipse.get()) : m_rect.get();
}

bool CDDimensionRectDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Set ahead of StartPlain because DimensionLayer reads it.
    m_drawParam = args.param;
    m_layer = DimensionLayer();
    auto settings = std::make_shared<CDEDimLineParamForCfg>(
        args.param ? args.param->database : OdDbDatabasePtr(), args.measureParam, 1);
    StartPlain(args, settings, FirstPrompt(), true);
    if (ICadViewWndBase* wnd = ViewWnd()) {
        m_settingsWnd = wnd->ShowLineNormalCfgWnd(settings, IsEllipse() ? L"椭圆标注" : L"矩形标注", 1);
    }
    return true;
}

// No value means no fill: there are no settings, no fill colour, or the colour is "none".
std::optional<OdCmColor> CDDimensionRectDraw::FillColor() const {
    if (!m_settings) {
        return std::nullopt;
    }
    std::shared_ptr<OdCmColor> fill = m_settings->GetFillColor(1);
    if (!fill || fill->isNone()) {
        return std::nullopt;
    }
    return *fill;
}

// The hatch has no boundary yet; UpdateShape gives it one.
void CDDimensionRectDraw::MakeFill(const OdCmColor& color) {
    m_fill = std::make_shared<CHatchEntityHelper>(m_drawParam, m_layer, 1, 0);
    m_fill->Rebuild();
    m_fill->SetColor(color);
}

// A hatch without a boundary is neither shown nor committed.
bool CDDimensionRectDraw::FillHasLoop() const {
    return m_fill && m_fill->m_entity && m_fill->m_entity->numLoops() > 0;
}

void CDDimensionRectDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    const OdGePoint2d p = To2d(SnappedPoint());
    if (!Outline()) {
        m_firstCorner = p;
        if (IsEllipse()) {
            m_ellipse = std::make_shared<CEllipseEntityHelper>(m_drawParam, m_layer, 1, 0);
        } else {
            m_rect = std::make_shared<CPolylineEntityHelper>(m_drawParam, m_layer, 1, 0);
        }
        // Rebuild makes the entity that the settings are then applied to.
        Outline()->Rebuild();
        if (m_settings) {
            ApplyLineSettings(*Outline());
        }
        if (const auto fill = FillColor()) {
            MakeFill(*fill);
        }
        SetPrompt(SecondPrompt());
        return;
    }
    Outline()->HideFromView();
    if (m_fill) {
        m_fill->HideFromView();
    }
    // Kept so that a fill switched on later can be built for the same shape.
    m_secondCorner = p;
    // A shape without size is not valid: nothing is committed and the tool goes back to the first
    // corner.
    const bool valid = UpdateShape(p);
    // The fill goes in first, so that the outline is drawn over it. A refused commit keeps what is
    // left of the shape on screen, waiting for the second corner again.
    if (valid && FillHasLoop() && m_fill->CommitToDatabase() == kCommitFailed) {
        ShowShape(true);
        return;
    }
    // A committed fill is dropped at once. If the outline is refused afterwards, the next click
    // commits the outline alone and the drawing does not get the fill twice.
    DropHelper(m_fill);
    if (valid && Outline()->CommitToDatabase() == kCommitFailed) {
        ShowShape(true);
        return;
    }
    m_rect.reset();
    m_ellipse.reset();
    SetPrompt(FirstPrompt());
}

void CDDimensionRectDraw::ShowShape(bool outlineValid) {
    if (m_fill) {
        // The fill is shown before the outline so that the outline lies on top; an invalid shape
        // hides both.
        if (outlineValid && FillHasLoop()) {
            Show(*m_fill);
        } else {
            m_fill->HideFromView();
        }
    }
    if (CEntityHelperBase* outline = Outline()) {
        if (outlineValid) {
            Show(*outline);
        } else {
            outline->HideFromView();
        }
    }
}

void CDDimensionRectDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!Outline()) {
        return;
    }
    m_secondCorner = To2d(SnappedPoint());
    ShowShape(UpdateShape(m_secondCorner));
    handled = 1;
}

// Rebuilds outline and fill boundary from the two corners. The box is formed in eye coordinates,
// so its sides stay parallel to the screen in a turned view. False means there is nothing to show
// or commit.
bool CDDimensionRectDraw::UpdateShape(const OdGePoint2d& second) {
    if (!m_rect || !m_rect->m_polyline) {
        return false;
    }
    const TEyeFrame eye = EyeFrameOf(m_view.get());
    OdGePoint3d e1 = eye.worldToEye * OdGePoint3d(m_firstCorner.x, m_firstCorner.y, 0);
    OdGePoint3d e2 = eye.worldToEye * OdGePoint3d(second.x, second.y, 0);
    e1.z = e2.z = 0;
    const double dx = e2.x - e1.x, dy = e2.y - e1.y;
    OdDbPolyline* pl = m_rect->m_polyline.get();
    pl->reset(false, 0);
    pl->setClosed(false);
    if (m_fill && m_fill->m_entity) {
        // The old boundary goes before the tests below, so a shape that has collapsed does not
        // keep its former fill.
        while (m_fill->m_entity->numLoops() > 0) {
            m_fill->m_entity->removeLoopAt(m_fill->m_entity->numLoops() - 1);
        }
    }
    if (std::fabs(dx) <= kTol && std::fabs(dy) <= kTol) {
        return false;
    }
    // With one side of no length the box is a line. It counts as valid, as an open polyline of two
    // vertices without a fill boundary.
    if (std::fabs(dx) <= kTol || std::fabs(dy) <= kTol) {
        pl->addVertexAt(0, m_firstCorner, 0, -1, -1);
        pl->addVertexAt(1, second, 0, -1, -1);
        return true;
    }
    // The corners go round the box, so joining neighbours gives its sides without crossing.
    const OdGePoint3d eyeCorners[] = {e1, OdGePoint3d(e2.x, e1.y, 0), e2, OdGePoint3d(e1.x, e2.y, 0)};
    std::vector<OdGePoint2d> w;
    for (const OdGePoint3d& c : eyeCorners) {
        w.push_back(To2d(eye.eyeToWorld * c));
        pl->addVertexAt(unsigned(w.size() - 1), w.back(), 0, -1, -1);
    }
    pl->setClosed(true);
    if (m_fill && m_fill->m_entity) {
        std::vector<OdDbHatch::Edge> edges;
        for (size_t i = 0; i < 4; ++i) {
            OdDbHatch::Edge e;
            e.type = OdDbHatch::Edge::kLine;
            e.start = w[i];
            // The remainder leads the fourth edge back to corner 0, which closes the boundary.
            e.end = w[(i + 1) % 4];
            edges.push_back(e);
        }
        m_fill->m_entity->appendLoop(OdDbHatch::kDefault, edges);
    }
    return true;
}

bool CDDimensionEllipseDraw::UpdateShape(const OdGePoint2d& second) {
    if (!m_ellipse) {
        return false;
    }
    const TEyeFrame eye = EyeFrameOf(m_view.get());
    OdGePoint3d e1 = eye.worldToEye * OdGePoint3d(m_firstCorner.x, m_firstCorner.y, 0);
    OdGePoint3d e2 = eye.worldToEye * OdGePoint3d(second.x, second.y, 0);
    e1.z = e2.z = 0;
    const double dx = e2.x - e1.x, dy = e2.y - e1.y;
    if (m_fill && m_fill->m_entity) {
        while (m_fill->m_entity->numLoops() > 0) {
            m_fill->m_entity->removeLoopAt(m_fill->m_entity->numLoops() - 1);
        }
    }
    m_valid = 0;
    // Unlike the rectangle, an ellipse needs both extents; a flat box is refused.
    if (std::fabs(dx) <= kTol || std::fabs(dy) <= kTol) {
        return false;
    }
    const OdGePoint3d ce((e1.x + e2.x) / 2, (e1.y + e2.y) / 2, 0);
    OdGePoint3d centre = eye.eyeToWorld * ce;
    centre.z = 0;
    // The ends of the two half axes are turned back into the drawing, so the major axis has the
    // right direction in a turned view.
    OdGePoint3d px = eye.eyeToWorld * OdGePoint3d(std::max(e1.x, e2.x), ce.y, 0);
    OdGePoint3d py = eye.eyeToWorld * OdGePoint3d(ce.x, std::max(e1.y, e2.y), 0);
    px.z = py.z = 0;
    const double a = std::fabs(dx) / 2, b = std::fabs(dy) / 2;
    OdGeVector3d major;
    double ratio = 1;
    // The longer half becomes the major axis, which keeps the ratio at 1 or below. A box of 10 by
    // 6 gives the axis (5,0) and ratio 0.6, one of 6 by 10 the axis (0,5) and again 0.6; equal
    // sides give 1.
    if (a > b) {
        major = px - centre;
        ratio = b / major.length();
    } else {
        major = py - centre;
        ratio = a / major.length();
    }
    m_valid = m_ellipse->SetEllipse(centre, major, ratio);
    // The fill follows just an ellipse that SetEllipse accepted. Its boundary is one elliptic arc
    // over the full turn, with the same centre, axis and ratio.
    if (m_valid && m_fill && m_fill->m_entity) {
        OdDbHatch::Edge e;
        e.type = OdDbHatch::Edge::kEllipArc;
        e.center = To2d(centre);
        e.majorAxis = OdGeVector2d(major.x, major.y);
        e.ratio = ratio;
        e.startAngle = 0;
        e.endAngle = 2 * std::numbers::pi;
        e.ccw = true;
        m_fill->m_entity->appendLoop(OdDbHatch::kDefault, std::vector<OdDbHatch::Edge>{e});
    }
    return m_valid != 0;
}

void CDDimensionRectDraw::Cancel(int& handled) {
    DropHelper(m_fill);
    DropHelper(m_rect);
    DropHelper(m_ellipse);
    // Reported as unhandled although the shape is dropped, as in the free-hand tool.
    handled = 0;
}

void CDDimensionRectDraw::OnSettingChanged(int id) {
    CEntityHelperBase* outline = Outline();
    if (!outline || !m_settings) {
        return;
    }
    switch (id) {
        case kMNPCloudLineColor:
            outline->SetColor(m_settings->GetColor(1));
            break;
        case kMNPDimShapeFillColor:
            if (const auto fill = FillColor()) {
                if (m_fill) {
                    m_fill->SetColor(*fill);
                } else {
                    // The new fill goes below the outline: the outline is shown again after it.
                    const bool shown = outline->IsShown();
                    outline->HideFromView();
                    MakeFill(*fill);
                    // The new fill is empty until the shape is worked out again from the last
                    // second corner. If the outline was not on screen yet, nothing is shown and
                    // the next move does it.
                    const bool valid = UpdateShape(m_secondCorner);
                    if (shown) {
                        ShowShape(valid);
                    }
                }
            } else if (m_fill) {
                // The colour was set to none: the fill is hidden before it is released, and the
                // outline stays as it is.
                m_fill->HideFromView();
                m_fill.reset();
            }
            break;
        case kMNPLinetype:
        case kMNPLineWeight:
        case kMNPLinetypeScale:
            ApplyLineSetting(*outline, id);
            break;
        default:
            return;
    }
    Redraw();
}
