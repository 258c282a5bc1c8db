/*
 * Finds an object snap near the cursor, keeps it between searches and draws its marker. UpdateSnap
 * starts a search in which listeners, centre marks, selected entities and line intersections offer
 * points to TestCandidate, which holds the best one; the grid is tried when those yield nothing.
 * The getters then read the kept point. Tools push and pop contexts on a stack; a push, or a pop
 * that uncovers another context, switches the live views, model and settings. A kind from 1 to 99
 * means a snap is held, 0 means none and 100 marks a reset.
 */
#include "edit/QZSnapManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/DebugLog.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/gs/GsDevice.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/QZBackgroundGrip.h"
#include "view/CadViewWndBase.h"

ODRX_CONS_DEFINE_MEMBERS(CQZSnapManager, IQZSnapManager)

namespace {

// Stands in all three coordinates of a point that is not set; IsSet looks at x alone.
constexpr double kNoPoint = 1e100;
// Lies outside 1 to 99, so the getters and the marker treat it as no snap, yet it differs from the
// 0 that a finished search leaves.
constexpr std::int32_t kResetKind = 100;
constexpr std::size_t kMaxCentreMarks = 8;

bool IsSnapKind(std::int32_t kind) {
    return kind >= 1 && kind <= 99;
}

bool IsSet(const OdGePoint3d& p) {
    return p.x < kNoPoint;
}

OdGePoint3d NoPoint() {
    return OdGePoint3d(kNoPoint, kNoPoint, kNoPoint);
}

TSnapSettings DefaultSettings() {
    return TSnapSettings{1, 0, 1, 0};
}

// Leaves z out, because depth in device coordinates says nothing about how close two points look.
double PlanarDistance(const OdGePoint3d& a, const OdGePoint3d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

OdDbEntityPtr OpenEntity(const OdDbObjectId& id) {
    if (id.isNull()) {
        return OdDbEntityPtr();
    }
    return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

}  // namespace

std::size_t CQZSnapManager::PointerHash::operator()(const void* p) const {
    // FNV-1a over the key's eight bytes: owner keys are addresses that differ in their low bits.
    std::uint64_t bits = 0;
    // The target starts at zero, so a pointer shorter than eight bytes leaves the remaining bytes
    // 0 and the hash stays repeatable.
    std::memcpy(&bits, &p, sizeof(p));
    std::uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return std::size_t(h);
}

CQZSnapManager::CQZSnapManager() : m_settings(DefaultSettings()), m_listeners(8) {
    m_listeners.max_load_factor(1.0f);
}

CQZSnapManager::~CQZSnapManager() {
    // The contexts go without re-activating anything; then the marker leaves its view.
    m_stack.clear();
    DeactivateSnapContext();
    m_viewWnd = nullptr;
    m_grid.release();
}

void CQZSnapManager::RegisterClass() {
    rxInit();
}


// A null pointer or any object other than a paper layout helper fails the cast and counts as a
// model layout.
void CQZSnapManager::SetDevice(OdRxObject* deviceOrLayoutHelper) {
    m_device = deviceOrLayoutHelper;
    // Only a paper layout's helper makes the manager search paper viewports.
    m_modelLayout = dynamic_cast<OdGsPaperLayoutHelper*>(deviceOrLayoutHelper) ? 0 : 1;
}

void CQZSnapManager::SetBackgroundGrid(OdGiDrawable* grid) {
    m_grid = grid;
}

// ---- context stack ----

void CQZSnapManager::PushSnapContext(const void* owner, OdGsViewPtr computingView, OdGsViewPtr markerView,
                                     OdGsModelPtr model, const TSnapSettings* settings) {
    auto ctx = std::make_shared<TSnapMgeStateData>();
    ctx->owner = owner;
    ctx->active = 1;
    ctx->computingView = computingView;
    ctx->markerView = markerView;
    ctx->model = model;
    // The settings are copied into the context, so the caller's structure need not outlive the
    // call, and a later pop can bring them back.
    ctx->settings = settings ? *settings : DefaultSettings();
    m_stack.push_back(ctx);
    ActivateSnapContext(computingView, markerView, model, &ctx->settings);
}

// Suspends snapping while this owner is on top. The context below stays on the stack and is
// activated again when the owner pops.
void CQZSnapManager::PushInactiveSnapContext(const void* owner) {
    auto ctx = std::make_shared<TSnapMgeStateData>();
    ctx->owner = owner;
    ctx->settings = DefaultSettings();
    m_stack.push_back(ctx);
    DeactivateSnapContext();
}

// Touches the live snap only when the owner is on top. With A, B and C pushed, popping B leaves C
// running, and popping C then activates A. An owner that pushed twice loses one entry per call,
// and an unknown owner changes nothing.
void CQZSnapManager::PopSnapContext(const void* owner) {
    if (m_stack.empty()) {
        return;
    }
    if (m_stack.back()->owner == owner) {
        m_stack.pop_back();
        // The last tool leaving keeps the snap as it was: the point it asked for stays readable.
        if (m_stack.empty()) {
            return;
        }
        const std::shared_ptr<TSnapMgeStateData> top = m_stack.back();
        if (top->active) {
            ActivateSnapContext(top->computingView, top->markerView, top->model, &top->settings);
        } else {
            DeactivateSnapContext();
        }
        return;
    }
    for (auto it = m_stack.begin(); it != m_stack.end(); ++it) {
        if ((*it)->owner == owner) {
            m_stack.erase(it);
            return;
        }
    }
}

// Leaves any earlier view first, so the manager is a drawable of one marker view at a time. A null
// computing view therefore ends in the inactive state.
void CQZSnapManager::ActivateSnapContext(OdGsViewPtr computingView, OdGsViewPtr markerView, OdGsModelPtr model,
                                         const TSnapSettings* settings) {
    if (m_active) {
        DeactivateSnapContext();
    }
    if (computingView.isNull()) {
        return;
    }
    m_computingView = computingView;
    m_markerView = markerView;
    m_currentView = computingView;
    m_model = model;
    // This read comes after DeactivateSnapContext has reset m_settings, so the pointer must not
    // refer to m_settings itself or the defaults would be copied.
    m_settings = settings ? *settings : DefaultSettings();
    if (m_markerView) {
        // The manager is its own drawable: the marker view calls it to draw, and the model carries
        // the change notice from UpdateSnap.
        m_markerView->add(this, m_model.get());
    }
    m_active = 1;
}

// A second call returns at once, so the marker is erased from its view once per activation. The
// centre marks go too, since they belong to the view being left.
void CQZSnapManager::DeactivateSnapContext() {
    if (!m_active) {
        return;
    }
    m_active = 0;
    if (m_markerView) {
        m_markerView->erase(this);
    }
    m_model.release();
    m_computingView.release();
    m_markerView.release();
    m_currentView.release();
    m_settings = DefaultSettings();
    m_snapKind = kResetKind;
    m_centreMarks.clear();
}

// The best distance stays as it is; kind 0 makes the next ComputeSnap call ResetKept before
// anything is compared with it.
void CQZSnapManager::ClearSnapPoint() {
    m_snapKind = 0;
    m_rawPoint = NoPoint();
    m_snapPoint = NoPoint();
    m_snapEntity = OdDbObjectId();
}

// There is one function per owner: adding again replaces the earlier one. It is called in searches
// until RemoveSnapListener, so whatever it captures has to live that long.
void CQZSnapManager::AddSnapListener(const void* owner, SnapListenerFn fn) {
    m_listeners[owner] = std::move(fn);
}

void CQZSnapManager::RemoveSnapListener(const void* owner) {
    m_listeners.erase(owner);
}

// ---- answers ----

int CQZSnapManager::UpdateSnap(const OdGePoint3d& cursorWorld) {
    // Both flags need a start value because ComputeSnap returns without writing them while the
    // manager is inactive. It raises markerChanged but does not lower it, so a 1 set for an erased
    // snap below survives the search.
    std::int32_t markerChanged = 0;
    std::int32_t centreChanged = 0;
    if (!m_modelLayout) {
        // A paper layout searches its own view first; a snap kept in another viewport is erased.
        const bool wasElsewhere = m_currentView.get() != m_computingView.get();
        m_currentView = m_computingView;
        m_viewportTransform.reset();
        if (wasElsewhere) {
            if (IsSet(m_snapPoint)) {
                markerChanged = 1;
            }
            ClearSnapPoint();
        }
    }
    ComputeSnap(cursorWorld, &centreChanged, &markerChanged);
    if (markerChanged && m_model) {
        m_model->onModified(this, nullptr);
    }
    // Either change asks the caller for a redraw, even if no snap is held: a marker that has just
    // vanished counts as well.
    return (markerChanged || centreChanged) ? 1 : 0;
}

OdGePoint3d CQZSnapManager::GetCursorWorldPoint(OdGsViewPtr view) {
    if (!m_viewWnd || view.isNull()) {
        return OdGePoint3d(0, 0, 0);
    }
    const POINT pos = m_viewWnd->GetCursorClientPos();
    OdGePoint3d world = DeviceToWorld(view.get(), OdGePoint3d(pos.x, pos.y, 0));
    world.z = 0;
    return world;
}

// The kind tells the two answers apart: 1 to 99 comes with a snap point, 0 with the plain cursor
// position. Callers that do not care pass a null pointer.
OdGePoint3d CQZSnapManager::GetSnapPoint(OdGsViewPtr view, std::int32_t* kind) {
    if (m_active && IsSnapKind(m_snapKind)) {
        if (kind) {
            *kind = m_snapKind;
        }
        return m_snapPoint;
    }
    if (kind) {
        *kind = 0;
    }
    return GetCursorWorldPoint(view);
}

std::shared_ptr<TQZSMSnapPoint> CQZSnapManager::GetSnapResult() {
    if (!m_active || !IsSnapKind(m_snapKind)) {
        return nullptr;
    }
    auto result = std::make_shared<TQZSMSnapPoint>();
    result->point = m_snapPoint;
    result->kind = m_snapKind;
    // The id is null for points that came without an entity, such as grid nodes and centre marks,
    // or when keepEntity is off.
    result->entity = m_snapEntity;
    return result;
}

// ---- the search ----

double CQZSnapManager::SnapDpi() const {
    return m_viewWnd ? m_viewWnd->GetSystemDpi() : 96.0;
}

int CQZSnapManager::ReadAperture() const {
    return ReadDrawingAperture(m_computingView.get());
}

// Walks from the view over its device and context to the drawing. A null link, a missing variable
// or a value that is not an integer gives the default aperture.
int CQZSnapManager::ReadDrawingAperture(OdGsView* view) {
    OdGsDevice* device = view ? view->device() : nullptr;
    OdGiContextForDbDatabase* ctx = device ? device->userGiContext() : nullptr;
    OdDbDatabase* db = ctx ? ctx->database() : nullptr;
    if (db && db->hasSysVar(L"APERTURE")) {
        const OdDbFieldValue v = db->getSysVar(L"APERTURE");
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            return int(std::int16_t(*n));
        }
    }
    return kDefaultAperture;
}

// The largest double lets the first candidate inside the aperture win, whatever its distance.
void CQZSnapManager::ResetKept() {
    m_bestDistance = std::numeric_limits<double>::max();
    m_rawPoint = NoPoint();
    m_snapPoint = NoPoint();
    m_snapEntity = OdDbObjectId();
    m_snapKind = kResetKind;
}

std::int32_t CQZSnapManager::ComputeSnap(const OdGePoint3d& cursor, std::int32_t* centreMarksChanged,
                                         std::int32_t* markerChanged) {
    if (!m_active || !m_computingView) {
        return 0;
    }
    m_cursor = cursor;
    *centreMarksChanged = 0;
    // The previous point and kind are remembered because the search overwrites both, and the end
    // of the method compares them to see whether the marker changed.
    const OdGePoint3d s0 = m_snapPoint;
    const std::int32_t k0 = m_snapKind;
    // A kept snap survives while the cursor stays inside the aperture and gets no farther from it.
    if (k0 == 0 || !TestCandidate(k0, m_snapEntity, m_rawPoint)) {
        ResetKept();
    }

    const OdGePoint3d device = m_computingView->worldToDeviceMatrix() * cursor;
    const long dx = std::lround(device.x);
    const long dy = std::lround(device.y);
    const int a = ReadAperture();
    m_pickBoxHalf = a;
    m_aperture = a;
    const double dpi = SnapDpi();
    // An aperture of 10 at 144 DPI becomes 15 pixels for TestCandidate; the pick box keeps the
    // unscaled 10.
    if (std::fabs(dpi - 96.0) > 1e-10) {
        m_aperture = a * dpi / 96.0;
    }

    // Once this is 1 the later sources are skipped, so the order of the blocks below is the order
    // of priority.
    std::int32_t found = 0;
    if (m_currentView.get() == m_computingView.get()) {
        // A listener must not add or remove listeners from inside its call, because this loop is
        // still walking the map.
        for (auto& [owner, fn] : m_listeners) {
            (void)owner;
            OdGePoint3dArray points;
            OdDbObjectIdArray entities;
            fn(points, entities);
            for (const OdGePoint3d& p : points) {
                if (!found) {
                    found = TestCandidate(1, OdDbObjectId(), p);
                }
            }
            for (const OdDbObjectId& id : entities) {
                OdDbEntityPtr ent = OpenEntity(id);
                if (!ent) {
                    continue;
                }
                // The first mode with a point in reach ends the search, so 10, the nearest point,
                // is asked last: it would hide the end, middle and centre points.
                for (int mode : {1, 2, 3, 6, 10}) {
                    OdGePoint3dArray snaps;
                    if (!found && ent->getOsnapPoints(OdDb::OsnapMode(mode), cursor, OdGePoint3d(), snaps) == eOk) {
                        for (const OdGePoint3d& p : snaps) {
                            if (!found) {
                                found = TestCandidate(mode, id, p);
                            }
                        }
                    }
                }
            }
        }
    }

    if (m_currentView) {
        m_selected.clear();
        // Centre marks kept from earlier searches are snap candidates of their own.
        for (const TSnapCentreMark& mark : m_centreMarks) {
            const OdGePoint3d dc = m_currentView->worldToDeviceMatrix() * mark.point;
            // A cheap square test around the cursor; TestCandidate still applies the round
            // aperture.
            if (std::fabs(dc.x - double(dx)) <= a && std::fabs(dc.y - double(dy)) <= a && !found) {
                found = TestCandidate(3, OdDbObjectId(), mark.point);
            }
        }
        SelectInBox(m_currentView.get(), OdGsDCPoint(dx - a, dy - a), OdGsDCPoint(dx + a, dy + a));
        // Pass 0 runs over the whole selection before pass 1 starts, so an end point on a later
        // entity beats a nearest point on an earlier one.
        for (const TSnapSelectedEntry& entry : m_selected) {
            if (found) {
                break;
            }
            found = SnapEntity(entry, 0, centreMarksChanged);
        }
        if (!found && m_selected.size() >= 2) {
            SnapLineIntersections();
            // SnapLineIntersections returns nothing, so success is read from the kept kind.
            found = IsSnapKind(m_snapKind) ? 1 : 0;
        }
        for (const TSnapSelectedEntry& entry : m_selected) {
            if (found) {
                break;
            }
            found = SnapEntity(entry, 1, centreMarksChanged);
        }
        if (!found) {
            SnapToGrid(cursor);
        }
    }

    std::int32_t result = 0;
    if (IsSnapKind(m_snapKind)) {
        *markerChanged = 1;
        result = 1;
    } else {
        // A snap that was held before and is gone now still needs a redraw to remove its marker.
        if (IsSnapKind(k0)) {
            *markerChanged = 1;
        }
        // Turns the reset kind 100 back into the plain 0 once the search has ended without a
        // result.
        m_snapKind = 0;
    }
    if (!s0.isEqualTo(m_snapPoint, OdGeTol(1e-10)) && (IsSet(s0) || IsSet(m_snapPoint))) {
        *markerChanged = 1;
    }
    return result;
}

// Returns 1 when the candidate is inside the aperture and no farther than the kept snap. The
// cursor goes through the computing view and the candidate through the current view, so both are
// compared in pixels. At a tie 1 can also mean that the kept snap stayed.
std::int32_t CQZSnapManager::TestCandidate(std::int32_t kind, const OdDbObjectId& entity,
                                           const OdGePoint3d& candidate) {
    if (!m_computingView) {
        return 0;
    }
    OdGsView* current = m_currentView ? m_currentView.get() : m_computingView.get();
    const OdGePoint3d cursorDc = m_computingView->worldToDeviceMatrix() * m_cursor;
    const OdGePoint3d candDc = current->worldToDeviceMatrix() * candidate;
    const double d = PlanarDistance(cursorDc, candDc);
    // Written as a negation so that a distance that is not a number is refused as well.
    if (!(d <= m_aperture)) {
        return 0;
    }
    if (d > m_bestDistance) {
        return 0;
    }
    // With a nearest point held at 4 pixels, an end point at 4 pixels takes over; the other way
    // round the end point stays.
    if (d == m_bestDistance) {
        // At equal distance any other kind beats a nearest point; nothing else changes hands.
        if (m_snapKind != 10 || kind == 10) {
            return 1;
        }
    }
    m_bestDistance = d;
    m_snapKind = kind;
    // The raw point stays in the coordinates of the searched view, because the next search tests
    // it again through that view; the snap point is the transformed one that callers get.
    m_rawPoint = candidate;
    m_snapEntity = m_settings.keepEntity ? entity : OdDbObjectId();
    m_snapPoint = m_viewportTransform ? (*m_viewportTransform) * candidate : candidate;
    m_snapPoint.z = 0;
    return 1;
}

// Asks one selected entity for its snap points and offers them all to TestCandidate, so the
// closest one wins and not the first. Pass 0 covers modes 1, 2, 3 and 6, pass 1 the nearest point.
std::int32_t CQZSnapManager::SnapEntity(const TSnapSelectedEntry& entry, std::int32_t pass,
                                        std::int32_t* centreMarksChanged) {
    const OdGeMatrix3d& m = entry.modelToWorld;
    const bool inserted = !m.isEqualTo(OdGeMatrix3d::kIdentity);
    // The cursor is taken back step by step, first out of the viewport and then out of the block
    // insert, because the entity answers in its own coordinates.
    OdGePoint3d pick = m_viewportTransform ? m_viewportTransform->inverse() * m_cursor : m_cursor;
    if (inserted) {
        pick = m.inverse() * pick;
    }
    OdDbObjectPtr obj = entry.path.empty() ? OdDbObjectPtr() : entry.path.front().openObject(OdDb::kForRead);
    OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
    if (!ent) {
        // OnEntitySelected has already dropped ids that do not open as entities, so this is
        // reached only if the object changed since or the path is empty.
        throw OdError_NotThatKindOfClass();
    }
    std::int32_t result = 0;
    const std::vector<int> modes = pass == 0 ? std::vector<int>{1, 2, 3, 6} : std::vector<int>{10};
    for (int mode : modes) {
        OdGePoint3dArray snaps;
        OdResult res = eOk;
        // An entity that throws for one mode loses that mode alone; the others are still asked.
        try {
            res = ent->getOsnapPoints(OdDb::OsnapMode(mode), pick, OdGePoint3d(), snaps);
        } catch (const OdError& e) {
            LogDebugLine(L"getOsnapPoints exception:%s", e.description().c_str());
            continue;
        } catch (...) {
            LogDebugLine(L"getOsnapPoints exception:unknown");
            continue;
        }
        if (res != eOk) {
            continue;
        }
        for (OdGePoint3d p : snaps) {
            if (inserted) {
                p = m * p;
            }
            result |= TestCandidate(mode, ent->objectId(), p);
            // The mark is kept even if the centre itself was out of reach, which is usual when the
            // cursor is on the rim of a circle. Later searches can then snap to it.
            if (mode == 3 && m_settings.centreMarks) {
                AddCentreMark(TSnapCentreMark{entry.path, entry.marker, p});
                *centreMarksChanged = 1;
            }
        }
    }
    return result;
}

void CQZSnapManager::SnapLineIntersections() {
    // Only lines meet here: a bounded segment against a bounded segment, first in selection order
    // against every later one.
    for (std::size_t i = 0; i + 1 < m_selected.size(); ++i) {
        OdDbLinePtr li = OdDbLine::cast(OpenEntity(m_selected[i].path.front()).get());
        if (!li) {
            continue;
        }
        for (std::size_t k = i + 1; k < m_selected.size(); ++k) {
            OdDbLinePtr lk = OdDbLine::cast(OpenEntity(m_selected[k].path.front()).get());
            if (!lk) {
                continue;
            }
            // Both in entity i's coordinates, so that its matrix takes the point to the world.
            const OdGeMatrix3d toI = m_selected[i].modelToWorld.inverse() * m_selected[k].modelToWorld;
            const OdGeLineSeg3d si(li->startPoint(), li->endPoint());
            const OdGeLineSeg3d sk(toI * lk->startPoint(), toI * lk->endPoint());
            OdGePoint3d p;
            if (si.intersectWith(sk, p)) {
                // The loops do not stop at the first crossing, so the one closest to the cursor is
                // kept. The first line of the pair is reported as the entity.
                TestCandidate(6, li->objectId(), m_selected[i].modelToWorld * p);
            }
        }
    }
}

void CQZSnapManager::SnapToGrid(const OdGePoint3d& cursor) {
    CQZBackgroundGrip* grid = dynamic_cast<CQZBackgroundGrip*>(m_grid.get());
    if (!grid || !grid->IsAttached() || !grid->m_gridSnap) {
        return;
    }
    const std::shared_ptr<TGripData> data = grid->GetGridData();
    // Both values are used as divisors below.
    if (!data || data->minorSpacing <= 0 || data->unitsPerPixel <= 0) {
        return;
    }
    const double s = data->unitsPerPixel;
    // The aperture is in pixels and the grid in eye units, so it is scaled before the comparison.
    const double t = m_aperture * s;
    const OdGePoint3d q = data->worldToEye * cursor;
    const double minX = std::min(data->minorFirst.x, data->minorSecond.x);
    const double maxX = std::max(data->minorFirst.x, data->minorSecond.x);
    const double minY = std::min(data->minorFirst.y, data->minorSecond.y);
    const double maxY = std::max(data->minorFirst.y, data->minorSecond.y);
    if (q.x < minX || q.x > maxX || q.y < minY || q.y > maxY) {
        return;
    }
    const double step = data->minorSpacing;
    // Rounds to the closest node counted from the lower corner. With the corner at 0 and a step of
    // 10, the point (23.7, 28) gives (20, 30), about 4.2 away. At 0.5 units per pixel an aperture
    // of 10 reaches 5, so it snaps.
    const OdGePoint3d g(minX + double(std::lround((q.x - minX) / step)) * step,
                        minY + double(std::lround((q.y - minY) / step)) * step, 0);
    const double d = PlanarDistance(q, g);
    if (t > d) {
        m_snapPoint = data->eyeToWorld * g;
        m_snapPoint.z = 0;
        // Stored in pixels again, since the next search compares it with pixel distances.
        m_bestDistance = d / s;
        // TestCandidate applies the viewport transform to the raw point, so it is taken out here.
        m_rawPoint = m_viewportTransform ? m_viewportTransform->inverse() * m_snapPoint : m_snapPoint;
        m_snapEntity = OdDbObjectId();
        m_snapKind = 6;
    }
}

void CQZSnapManager::RemoveTransientDrawable(const OdGiDrawable* drawable) {
    auto it = std::find(m_excluded.begin(), m_excluded.end(), drawable);
    if (it != m_excluded.end()) {
        m_excluded.erase(it);
    }
}

// Returns 0 for an entity and marker already listed and keeps the old position. A ninth mark
// pushes out the oldest.
std::int32_t CQZSnapManager::AddCentreMark(const TSnapCentreMark& mark) {
    for (const TSnapCentreMark& m : m_centreMarks) {
        if (m.marker == mark.marker && m.path == mark.path) {
            return 0;
        }
    }
    if (m_centreMarks.size() >= kMaxCentreMarks) {
        m_centreMarks.erase(m_centreMarks.begin());
    }
    m_centreMarks.push_back(mark);
    return 1;
}

void CQZSnapManager::SelectInBox(OdGsView* view, const OdGsDCPoint& lo, const OdGsDCPoint& hi) {
    try {
        const OdGsDCPoint box[2] = {lo, hi};
        for (const OdGsPickPath& path : view->selectPaths(box, 2, OdGsView::kCrossing)) {
            OnEntitySelected(path);
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Select entity exception:%s", e.description().c_str());
        // A selection that breaks off halfway is dropped whole, and the search goes on as if
        // nothing lay in the box.
        m_selected.clear();
    } catch (...) {
        LogDebugLine(L"Select entity exception:unknown");
        m_selected.clear();
    }
}

int CQZSnapManager::OnEntitySelected(const OdGsPickPath& path) {
    OdDbEntityPtr ent = OpenEntity(path.entity());
    if (!ent) {
        return 2;
    }
    for (const OdGiDrawable* excluded : m_excluded) {
        // Null ids are skipped, so a drawable that is not in a database excludes nothing.
        if (excluded && !excluded->id().isNull() && excluded->id() == path.entity()) {
            return 0;
        }
    }
    // The filter is a bit mask: 1 admits lines, 2 arcs, 4 polylines, so 5 admits lines and
    // polylines. 0 admits all entities.
    if (m_settings.typeFilter != 0) {
        const bool accepted = ((m_settings.typeFilter & 1) && ent->isKindOf(OdDbLine::desc())) ||
                              ((m_settings.typeFilter & 2) && ent->isKindOf(OdDbArc::desc())) ||
                              ((m_settings.typeFilter & 4) && ent->isKindOf(OdDbPolyline::desc()));
        if (!accepted) {
            return 0;
        }
    }
    // The kit names the chain from the outermost reference inwards; the entry starts at the entity.
    TSnapSelectedEntry entry;
    // SnapEntity and SnapLineIntersections rely on this order when they open path.front().
    entry.path.assign(path.ids.rbegin(), path.ids.rend());
    entry.marker = path.marker;
    entry.modelToWorld = path.transform;
    m_selected.push_back(entry);
    return 0;
}

// ---- the marker ----

void CQZSnapManager::DrawSnapMarker(OdGiViewportDraw* vd) const {
    const OdGiViewport& vp = vd->viewport();
    const OdGeMatrix3d worldToEye = vp.getWorldToEyeTransform();
    OdGePoint2d pixels;
    const OdGePoint3d target = m_markerView ? m_markerView->target() : OdGePoint3d();
    vp.getNumPixelsInUnitSquare(target, pixels);
    // Stops before the division below when the view has no usable scale.
    if (!(pixels.x > 0)) {
        return;
    }
    // One pixel in eye units. At 4 pixels per unit c is 0.25, and a half size of 6 pixels gives h
    // = 1.5, so the marker keeps its size on screen at any zoom.
    const double c = 1.0 / pixels.x;
    const double h = m_markerHalfSize * c;
    OdGiViewportGeometry& geo = vd->geometry();
    OdGiSubEntityTraits& traits = vd->subEntityTraits();
    if (IsSnapKind(m_snapKind) && IsSet(m_snapPoint)) {
        traits.setColor(2);
        traits.setFillType(kOdGiFillNever);
        const OdGePoint3d e = worldToEye * m_snapPoint;
        const double x = e.x;
        const double y = e.y;
        auto square = [&](double r) {
            const OdGePoint3d pts[4] = {{x + r, y + r, 0}, {x - r, y + r, 0}, {x - r, y - r, 0}, {x + r, y - r, 0}};
            geo.polygonEye(4, pts);
        };
        switch (m_snapKind) {
            case 1:
            case 13:
                square(h);
                // The second outline lies one pixel farther out and makes the line look thicker.
                square(h + c);
                break;
            case 2: {
                const OdGePoint3d t1[3] = {{x - 1.2 * h, y - 0.6 * h, 0}, {x, y + 1.4 * h, 0}, {x + 1.2 * h, y - 0.6 * h, 0}};
                const OdGePoint3d t2[3] = {{x - 1.2 * h - c, y - 0.6 * h - c, 0},
                                           {x, y + 1.4 * h + c, 0},
                                           {x + 1.2 * h + c, y - 0.6 * h - c, 0}};
                geo.polygonEye(3, t1);
                geo.polygonEye(3, t2);
                break;
            }
            case 3:
                // The circle call takes model coordinates while x and y are eye coordinates, so
                // the inverse view transform is pushed around it and popped again.
                geo.pushModelTransform(vp.getEyeToWorldTransform());
                geo.circle(OdGePoint3d(x, y, 0), 1.4 * h, OdGeVector3d::kZAxis);
                geo.popModelTransform();
                break;
            case 6: {
                const OdGePoint3d a[2] = {{x - h, y - h, 0}, {x + h, y + h, 0}};
                const OdGePoint3d b[2] = {{x - h, y + h, 0}, {x + h, y - h, 0}};
                geo.polylineEye(2, a);
                geo.polylineEye(2, b);
                break;
            }
            case 10: {
                for (double r : {h, h + c}) {
                    // The corners are listed crosswise, so the outline crosses itself and shows an
                    // hourglass instead of a square.
                    const OdGePoint3d g[4] = {{x + r, y + r, 0}, {x - r, y + r, 0}, {x + r, y - r, 0}, {x - r, y - r, 0}};
                    geo.polygonEye(4, g);
                }
                break;
            }
            default:
                break;
        }
    }
    // Centre marks are drawn whether or not a snap is held. They are stored in the coordinates of
    // the searched view and need the viewport transform first.
    if (!m_centreMarks.empty()) {
        traits.setColor(7);
        for (const TSnapCentreMark& mark : m_centreMarks) {
            const OdGePoint3d world = m_viewportTransform ? (*m_viewportTransform) * mark.point : mark.point;
            const OdGePoint3d e = worldToEye * world;
            const OdGePoint3d v[2] = {{e.x, e.y + h, 0}, {e.x, e.y - h, 0}};
            const OdGePoint3d hz[2] = {{e.x + h, e.y, 0}, {e.x - h, e.y, 0}};
            geo.polylineEye(2, v);
            geo.polylineEye(2, hz);
        }
    }
}
