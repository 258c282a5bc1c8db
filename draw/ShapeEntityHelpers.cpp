/*
 * Builds the temporary entities that drawing tools show while a figure is being made, and changes
 * their geometry in place. BuildEntities creates a figure's entity on the layer LayerOrCurrent
 * picks, keeps a typed pointer to it and hands the same object to the base class, so a later
 * setter works on what is being shown. When the base swaps an entity for another, OnEntityReplaced
 * moves the typed pointer along. Lines hold a run of segments, the polyline keeps a second copy
 * for snapping, and the other kinds share one template. The geometry setters of that template's
 * helpers need a built entity and answer 0 without one.
 */
#include "draw/ShapeEntityHelpers.h"

#include <cmath>

#include "kit/db/DbOcs.h"

#include "kit/ge/GeContext.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

// Falls back in order: the given layer if it is usable, then the database's current layer, then
// layer zero. A null id is the normal way to ask for the current layer. The fallback reads db
// without a check, so callers test it first.
OdDbObjectId LayerOrCurrent(OdDbDatabase* db, const OdDbObjectId& layer) {
    if (!layer.isNull() && layer.isValid() && !layer.isErased()) {
        return layer;
    }
    return db->getCLAYER().isNull() ? db->getLayerZeroId() : db->getCLAYER();
}

namespace {

// The tolerance is absolute, not relative to the size of the values.
bool Close(double a, double b) {
    return std::fabs(a - b) <= 1e-10;
}

}  // namespace

// The normal is the cross product of the UCS X and Y directions: X (0,1,0) and Y (0,0,1) give
// (1,0,0). World Z is the answer without a database, with TILEMODE off, when either variable is
// missing or holds no point, and when the axes are too close to parallel to give a direction.
OdGeVector3d GetCurrentUcsNormal(OdDbDatabase* database) {
    if (!database || !database->getTILEMODE() || !database->hasSysVar(L"UCSXDIR") ||
        !database->hasSysVar(L"UCSYDIR")) {
        return OdGeVector3d(0, 0, 1);
    }
    const OdDbFieldValue x = database->getSysVar(L"UCSXDIR");
    const OdDbFieldValue y = database->getSysVar(L"UCSYDIR");
    const auto* px = std::get_if<OdGePoint3d>(&x);
    const auto* py = std::get_if<OdGePoint3d>(&y);
    if (!px || !py) {
        return OdGeVector3d(0, 0, 1);
    }
    const OdGeVector3d n = OdGeVector3d(px->x, px->y, px->z).crossProduct(OdGeVector3d(py->x, py->y, py->z));
    return n.length() > 1e-10 ? n.normal() : OdGeVector3d(0, 0, 1);
}

// --- lines ---

CLineEntityHelper::CLineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                     const OdGePoint3d& firstPoint, int viewCheck, int snapSource)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), viewCheck, snapSource),
      m_param(std::move(param)),
      m_firstPoint(firstPoint) {}

// Without a database the line gets only its two points; defaults, normal and layer are left as
// createObject made them.
OdDbLinePtr CLineEntityHelper::MakeLine(const OdGePoint3d& start, const OdGePoint3d& end) const {
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbDatabase* db = m_database.get();
    if (db) {
        line->setDatabaseDefaults(db);
        line->setNormal(GetCurrentUcsNormal(db));
        line->setLayer(LayerOrCurrent(db, OdDbObjectId()));
    }
    line->setStartPoint(start);
    line->setEndPoint(end);
    return line;
}

// The run starts over with a single segment one unit long in X, so SetLastEndPoint has a line to
// move from the start.
std::vector<OdDbEntityPtr> CLineEntityHelper::BuildEntities() {
    m_segments.clear();
    OdDbLinePtr line = MakeLine(m_firstPoint, m_firstPoint + OdGeVector3d(1, 0, 0));
    m_segments.push_back(line);
    return {OdDbEntityPtr(line.get())};
}

void CLineEntityHelper::AddSegment(const OdGePoint3d& start, const OdGePoint3d& end) {
    OdDbLinePtr line = MakeLine(start, end);
    // A segment keeps the look the tool gave the run so far.
    if (!m_segments.empty()) {
        // The layer is not among the copied properties; MakeLine has already put the new segment
        // on the current layer.
        const OdDbLinePtr& last = m_segments.back();
        line->setColor(last->color());
        line->setLinetype(last->linetypeId());
        line->setLineWeight(last->lineWeight());
        line->setLinetypeScale(last->linetypeScale());
    }
    m_segments.push_back(line);
    AppendEntity(OdDbEntityPtr(line.get()));
}

// Only the newest segment moves, and only its end; earlier segments stay as they were placed.
void CLineEntityHelper::SetLastEndPoint(const OdGePoint3d& point) {
    if (m_segments.empty()) {
        return;
    }
    m_segments.back()->setEndPoint(point);
    RefreshView({OdDbEntityPtr(m_segments.back().get())});
}

// The first segment is never removed, so a built run keeps at least one line for the later calls
// to work on.
void CLineEntityHelper::RemoveLastSegment() {
    if (m_segments.size() < 2) {
        return;
    }
    // This pointer holds the line across pop_back, as RemoveEntity still needs it.
    OdDbEntityPtr last(m_segments.back().get());
    m_segments.pop_back();
    RemoveEntity(last);
}

void CLineEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    for (auto& segment : m_segments) {
        if (segment.get() == before.get()) {
            segment = OdDbLine::cast(after.get());
        }
    }
}

// An empty run answers the origin, which a caller can't tell from a real end at (0,0,0).
OdGePoint3d CLineEntityHelper::GetLastEndPoint() const {
    return m_segments.empty() ? OdGePoint3d(0, 0, 0) : m_segments.back()->endPoint();
}

OdGePoint3d CLineEntityHelper::GetLastStartPoint() const {
    return m_segments.empty() ? OdGePoint3d(0, 0, 0) : m_segments.back()->startPoint();
}

void CLineEntityHelper::CollectSnapGeometry(std::vector<OdGePoint3d>&, std::vector<OdDbEntityPtr>& entities) {
    if (!m_shown) {
        return;
    }
    // The last entity is left out because its end is the one still being moved; with three
    // entities, 0 and 1 are offered. Writing i + 1 < size rather than i < size - 1 keeps an empty
    // list from wrapping round.
    for (size_t i = 0; i + 1 < m_entities.size(); ++i) {
        entities.push_back(m_entities[i]);
    }
}

// --- polyline ---

CPolylineEntityHelper::CPolylineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                             const OdDbObjectId& layer, int viewCheck, int snapSource)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), viewCheck, snapSource),
      m_param(std::move(param)),
      m_layer(layer) {}

std::vector<OdDbEntityPtr> CPolylineEntityHelper::BuildEntities() {
    m_polyline = OdDbPolyline::createObject();
    if (OdDbDatabase* db = m_database.get()) {
        m_polyline->setDatabaseDefaults(db);
        m_polyline->setNormal(GetCurrentUcsNormal(db));
        m_polyline->setLayer(LayerOrCurrent(db, m_layer));
    }
    m_snapCopy.release();
    // The copy is made after defaults, normal and layer are set, so it carries them too. Without a
    // snap source there is no copy, and CollectSnapGeometry offers nothing.
    if (m_snapSource) {
        m_snapCopy = OdDbPolyline::cast(m_polyline->clone().get());
    }
    return {OdDbEntityPtr(m_polyline.get())};
}

// Letting go of both pointers keeps later calls here from touching the committed polyline;
// CollectSnapGeometry stays silent until BuildEntities runs again.
void CPolylineEntityHelper::OnCommitted() {
    m_polyline.release();
    m_snapCopy.release();
}

void CPolylineEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (m_polyline.get() == before.get()) {
        m_polyline = OdDbPolyline::cast(after.get());
    }
}

void CPolylineEntityHelper::CollectSnapGeometry(std::vector<OdGePoint3d>&,
                                                std::vector<OdDbEntityPtr>& entities) {
    // At least two vertices are needed, since the copy leaves out the last one and must still have
    // a vertex to edit.
    if (!m_shown || !m_polyline || !m_snapCopy || m_polyline->numVerts() < 2) {
        return;
    }
    const unsigned n = m_polyline->numVerts();
    // The copy should match the polyline without its last vertex. The bulge of the last kept
    // vertex is not compared, because the copy has it set to 0: with n = 4, points 0 to 2 are
    // compared but only bulges 0 and 1.
    bool same = m_snapCopy->numVerts() == n - 1;
    for (unsigned i = 0; same && i + 1 < n; ++i) {
        const auto& a = m_polyline->vertices()[i];
        const auto& b = m_snapCopy->vertices()[i];
        same = a.point.isEqualTo(b.point) && (i + 2 >= n || Close(a.bulge, b.bulge)) &&
               Close(a.startWidth, b.startWidth) && Close(a.endWidth, b.endWidth);
    }
    if (!same) {
        m_snapCopy->copyFrom(m_polyline.get());
        m_snapCopy->removeVertexAt(m_snapCopy->numVerts() - 1);
        const unsigned last = m_snapCopy->numVerts() - 1;
        // A bulge belongs to the segment leaving its vertex. That segment led to the removed
        // vertex, so its curve must not remain.
        m_snapCopy->setBulgeAt(last, 0);
        m_snapCopy->setWidthsAt(last, -1, -1);
    }
    entities.push_back(OdDbEntityPtr(m_snapCopy.get()));
}

// --- one entity of a kind ---

namespace {

// Runs a geometry setter: a kit error is logged with the step's text and answers 0.
template <class Fn>
int GuardedSet(const wchar_t* kitFormat, const wchar_t* otherLine, Fn&& fn) {
    // Nothing is rolled back: if the second of two setters throws, the first one's value stays in
    // the entity although the answer is 0. No exception leaves this function.
    try {
        fn();
        return 1;
    } catch (const OdError& e) {
        LogDebug(kitFormat, e.description().c_str());
    } catch (...) {
        LogDebug(otherLine);
    }
    return 0;
}

// An angle brought into [0, 2π); a hair below a full turn (rounding of a start at 0) is 0.
double turn(double a) {
    const double full = 2 * 3.14159265358979323846;
    // fmod keeps the sign of its input, so a negative angle needs one more full turn: -π/2 stays
    // -π/2 here and becomes 3π/2.
    a = std::fmod(a, full);
    if (a < 0) {
        a += full;
    }
    // Adding a full turn to something like -1e-13 lands just below 2π, or on it after rounding;
    // both become 0, so the result stays below 2π.
    return full - a <= 1e-12 ? 0.0 : a;
}

}  // namespace

// A null param is accepted and gives the base null database, view, model and snap manager.
template <class TEntity>
CSingleEntityHelper<TEntity>::CSingleEntityHelper(const std::shared_ptr<TQZDraggerDrawParam>& param,
                                                  const OdDbObjectId& layer, int viewCheck, int snapSource)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), viewCheck, snapSource),
      m_param(param),
      m_layer(layer) {}

template <class TEntity>
std::vector<OdDbEntityPtr> CSingleEntityHelper<TEntity>::BuildEntities() {
    m_entity = TEntity::createObject();
    if (OdDbDatabase* db = m_database.get()) {
        m_entity->setDatabaseDefaults(db);
        m_entity->setLayer(LayerOrCurrent(db, m_layer));
    }
    // This hook runs after the defaults and layer, so what a derived helper sets here is not
    // overwritten by them. It also runs without a database.
    SetUpEntity();
    return {OdDbEntityPtr(m_entity.get())};
}

template <class TEntity>
void CSingleEntityHelper<TEntity>::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (m_entity.get() == before.get()) {
        m_entity = TEntity::cast(after.get());
    }
}

// The template's members are defined in this source file, so each entity type used with it needs
// an instantiation here or it won't link.
template class CSingleEntityHelper<OdDbCircle>;
template class CSingleEntityHelper<OdDbArc>;
template class CSingleEntityHelper<OdDbEllipse>;
template class CSingleEntityHelper<OdDbSpline>;
template class CSingleEntityHelper<OdDbHatch>;

CCircleEntityHelper::CCircleEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int viewCheck,
                                         int snapSource)
    : CSingleEntityHelper(param, OdDbObjectId(), viewCheck, snapSource) {}

// Sets the values without refreshing the view, unlike SetEllipse.
int CCircleEntityHelper::SetCircle(const OdGePoint3d& centre, double radius) {
    if (!m_entity) {
        return 0;
    }
    return GuardedSet(L"Set circle param exception:%s", L"Set circle param exception:unknown", [&] {
        m_entity->setCenter(centre);
        m_entity->setRadius(radius);
    });
}

CArcEntityHelper::CArcEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int viewCheck, int snapSource)
    : CSingleEntityHelper(param, OdDbObjectId(), viewCheck, snapSource) {}

// Angles are in radians and are stored as directions within one turn: 5π/2 becomes π/2. The
// entity's normal is left as it is.
int CArcEntityHelper::SetArc(const OdGePoint3d& centre, double radius, double startAngle, double endAngle) {
    if (!m_entity) {
        return 0;
    }
    return GuardedSet(L"Set arc param exception:%s", L"Set arc param exception:unknown", [&] {
        m_entity->setCenter(centre);
        m_entity->setRadius(radius);
        m_entity->setStartAngle(turn(startAngle));
        m_entity->setEndAngle(turn(endAngle));
    });
}

int CArcEntityHelper::SetFromGeCurve(const OdGeCircArc3d& arc) {
    if (!m_entity) {
        return 0;
    }
    return GuardedSet(L"Set arc param exception:%s", L"Set arc param exception:unknown", [&] {
        const OdGeVector3d normal = arc.normal();
        // The arc's angles run from its own reference direction; the entity's from its OCS X axis.
        const OdGeMatrix3d toOcs = odDbOcsToWcs(normal).inverse();
        const OdGeVector3d ref = toOcs * arc.refVec();
        // For a normal of (0,0,-1) the OCS X axis is (-1,0,0), so a reference direction of (1,0,0)
        // gives an offset of π. An arc from 0 to π/2 is then stored as π to 3π/2.
        const double offset = std::atan2(ref.y, ref.x);
        m_entity->setNormal(normal);
        m_entity->setCenter(arc.center());
        m_entity->setRadius(arc.radius());
        m_entity->setStartAngle(turn(arc.startAng() + offset));
        m_entity->setEndAngle(turn(arc.endAng() + offset));
    });
}

CEllipseEntityHelper::CEllipseEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                           const OdDbObjectId& layer, int viewCheck, int snapSource)
    : CSingleEntityHelper(param, layer, viewCheck, snapSource) {}

int CEllipseEntityHelper::SetEllipse(const OdGePoint3d& centre, const OdGeVector3d& majorAxis,
                                     double radiusRatio) {
    if (!m_entity) {
        return 0;
    }
    const int ok = GuardedSet(L"Set ellipse param exception:%s", L"Set ellipse param exception:unknown", [&] {
        // The parameter range 0 to 2π makes a full ellipse. majorAxis runs from the centre to the
        // end of the axis, so its length is half the axis.
        m_entity->set(centre, GetCurrentUcsNormal(m_database.get()), majorAxis, radiusRatio, 0.0,
                      2 * 3.14159265358979323846);
    });
    // The view is refreshed even when the setter failed; the caller learns of the failure only
    // from the answer.
    RefreshView({OdDbEntityPtr(m_entity.get())});
    return ok;
}

CSplineEntityHelper::CSplineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int fitMode,
                                         int viewCheck, int snapSource)
    : CSingleEntityHelper(param, OdDbObjectId(), viewCheck, snapSource), m_fitMode(fitMode) {}

// Offers the fit points themselves rather than the curve, and only in fit mode.
void CSplineEntityHelper::CollectSnapGeometry(std::vector<OdGePoint3d>& points, std::vector<OdDbEntityPtr>&) {
    if (!m_fitMode || !m_shown || !m_entity) {
        return;
    }
    for (const OdGePoint3d& p : m_entity->fitPoints()) {
        points.push_back(p);
    }
}

CHatchEntityHelper::CHatchEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdDbObjectId& layer,
                                       int viewCheck, int snapSource)
    : CSingleEntityHelper(param, layer, viewCheck, snapSource) {}

void CHatchEntityHelper::SetUpEntity() {
    // GetCurrentUcsNormal accepts a null database, so this needs no check of its own.
    m_entity->setNormal(GetCurrentUcsNormal(m_database.get()));
    m_entity->setPattern(OdDbHatch::kPreDefined, L"SOLID");
}
