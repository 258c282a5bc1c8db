/*
 * Gathers statistics and edits for selected curves, with one manager per curve kind and one record
 * per entity. A record reads its length, and for some kinds its area, from the drawing and caches
 * the values; the managers offer them to the panel as named fields. When a watched entity is
 * modified, its record re-reads the values, compares them with the cached ones and sends an event
 * for each that moved. Edits go the other way: the manager hands the new value to its records, and
 * each one caches it and writes it to its own entity. Field names serve both as row names and as
 * event names, so the two uses must stay the same text.
 */
#include "viewer/panels/entityattr/CurveEntityAttr.h"

#include <cmath>
#include <type_traits>

#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kithost/KitDebugLog.h"

using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;

// The kit's return codes are not looked at: both locals start at 0, so a call that leaves them
// untouched yields 0. Infinity and NaN become 0 as well. A cached NaN would silence Moved for
// good, because a comparison with NaN is false.
double EntityAttrCurveLength(const OdDbCurve* curve) {
    double end = 0, length = 0;
    if (!curve) {
        return 0;
    }
    curve->getEndParam(end);
    curve->getDistAtParam(end, length);
    return std::isfinite(length) ? length : 0;
}

double EntityAttrCurveArea(const OdDbCurve* curve) {
    double area = 0;
    if (curve) {
        curve->getArea(area);
    }
    return std::isfinite(area) ? area : 0;
}

namespace {

// Stores a re-read value when it moved by more than the tolerance.
bool Moved(double& cached, double now) {
    // The cached value is replaced only when a move is reported, so small steps add up instead of
    // being lost. With a tolerance of t, three steps of 0.4t give differences of 0.4t, 0.8t and
    // 1.2t, and the third is reported.
    if (std::fabs(cached - now) > kEntityAttrRealTolerance) {
        cached = now;
        return true;
    }
    return false;
}

// The event carries a null entity, so the type title and field name are what tells the receiver
// which value changed. Without a callback nothing is built or sent.
void SendReactorChanged(const EntityAttrEventCallback& callback, const wchar_t* title, const wchar_t* field) {
    if (!callback) {
        return;
    }
    auto param = std::make_shared<CEAEventEntReactorParam>();
    param->typeTitle = title;
    param->fieldName = field;
    callback(EntReactorChanged, OdDbEntityPtr(), param);
}

std::shared_ptr<TEntityAttrData> TypeData(const wchar_t* title, int count) {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = title;
    data->count = count;
    return data;
}

// The type_identity_t keeps the manager argument out of template deduction, so Mge comes from the
// getter alone. This matters for inherited getters: &CLineEntAttrMge::GetLengths is a member
// pointer of CCurveEntAttrMgeBase<CLineEntityAttr>, and deducing from "this" as well would give
// two conflicting types. The null setter leaves the field with nothing to write through.
template <class Mge>
std::shared_ptr<TEntityAttrFieldData> StatField(std::type_identity_t<Mge>* manager, const wchar_t* name,
                                                void (Mge::*getter)(std::vector<double>&)) {
    auto field = MakeField(name, kEAFDouble);
    field->doubleCB = BindAttrCB<TEAttrDoubleCB>(manager, getter, static_cast<void (Mge::*)(double)>(nullptr), false);
    return field;
}

// Mge is deduced from both getter and setter here, so the two must be declared in the same class.
// Moving just one of them to a base class would stop this from compiling.
template <class Mge>
std::shared_ptr<TEntityAttrFieldData> EditField(std::type_identity_t<Mge>* manager, const wchar_t* name,
                                                void (Mge::*getter)(std::vector<double>&), void (Mge::*setter)(double)) {
    auto field = MakeField(name, kEAFDouble);
    field->doubleCB = BindAttrCB<TEAttrDoubleCB>(manager, getter, setter);
    return field;
}

// The refresh of the line, arc, spline, ellipse and polyline managers: re-read the statistics of the
// modified entity and report each that moved, length first.
template <class Record, class KitClass>
void RefreshCurve(const std::shared_ptr<CEntityAttrBase>& base, QZObjectRactorType type,
                  const EntityAttrEventCallback& callback, const wchar_t* title, const wchar_t* lengthField,
                  bool withArea) {
    if (type != kQZWatchedObjectModified) {
        return;
    }
    // The cast gives null for an empty pointer or a record of another kind, and the event is then
    // dropped.
    auto record = std::dynamic_pointer_cast<Record>(base);
    if (!record) {
        return;
    }
    bool length = false, area = false;
    record->Refresh(length, area);
    if (length) {
        SendReactorChanged(callback, title, lengthField);
    }
    if (area && withArea) {
        SendReactorChanged(callback, title, L"面积");
    }
}

}  // namespace

// --- records ---

CCurveEntityAttrBase::CCurveEntityAttrBase(const OdDbEntity* entity, EntityAttrEventCallback callback, bool withArea)
    : CEntityAttrBase(entity->objectId(), std::move(callback)), m_withArea(withArea) {
    // The entity was already dereferenced for its object id, so it must not be null. One that is
    // not a curve gives null here, and the helpers turn that into 0. These first values are stored
    // without sending an event.
    const auto* curve = dynamic_cast<const OdDbCurve*>(entity);
    m_length = EntityAttrCurveLength(curve);
    if (withArea) {
        m_area = EntityAttrCurveArea(curve);
    }
}

// The flags are cleared first, so an open that throws or yields no curve reports no change and
// keeps the cached values. The raw curve pointer borrows from the smart pointer, which has to stay
// in scope until both values are read.
void CCurveEntityAttrBase::Refresh(bool& lengthChanged, bool& areaChanged) {
    lengthChanged = areaChanged = false;
    OdDbObjectPtr object;
    try {
        object = m_objectId.openObject(OdDb::kForRead);
    } catch (const OdError&) {
        return;
    }
    const auto* curve = dynamic_cast<const OdDbCurve*>(object.get());
    if (!curve) {
        return;
    }
    lengthChanged = Moved(m_length, EntityAttrCurveLength(curve));
    if (m_withArea) {
        areaChanged = Moved(m_area, EntityAttrCurveArea(curve));
    }
}

CCircleEntityAttr::CCircleEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
    : CCurveEntityAttrBase(e, std::move(cb), true) {
    // Called here and not from the base constructor, because a virtual call made while the base is
    // being built would not reach this override.
    ReadOwnFrom(e);
}

void CCircleEntityAttr::ReadOwnFrom(const OdDbEntity* entity) {
    if (const auto* circle = dynamic_cast<const OdDbCircle*>(entity)) {
        m_radius = circle->radius();
    }
}

// Hides the two-flag version of the base. There is no area switch to test, since a circle's record
// is always built with its area. Each value is compared on its own: a radius going from 2 to 3
// moves the perimeter from about 12.57 to 18.85 and the area from about 12.57 to 28.27, so all
// three flags are set if the tolerance is below these steps.
void CCircleEntityAttr::Refresh(bool& perimeterChanged, bool& areaChanged, bool& radiusChanged) {
    perimeterChanged = areaChanged = radiusChanged = false;
    OdDbObjectPtr object;
    try {
        object = m_objectId.openObject(OdDb::kForRead);
    } catch (const OdError&) {
        return;
    }
    const auto* circle = dynamic_cast<const OdDbCircle*>(object.get());
    if (!circle) {
        return;
    }
    perimeterChanged = Moved(m_length, EntityAttrCurveLength(circle));
    areaChanged = Moved(m_area, EntityAttrCurveArea(circle));
    radiusChanged = Moved(m_radius, circle->radius());
}

void CCircleEntityAttr::SetRadius(double radius) {
    if (EntityAttrRealsEqual(radius, m_radius)) {
        return;
    }
    // Written as a negated comparison so that NaN, which is not greater than 0, is refused along
    // with 0 and negative values.
    if (!(radius > 0)) {
        // A circle of no size cannot be drawn or picked again: refused before it reaches the drawing.
        LogDebug(L"Change entity attr error:name:%s[%s]", OdDbCircle::desc()->name().c_str(),
                 OdError(eInvalidInput).description().c_str());
        return;
    }
    // Cached before the write, so a modified event caused by it finds the radius already up to
    // date and reports only perimeter and area. Those two are left alone here so that Refresh
    // still sees them move.
    m_radius = radius;
    // The unchecked cast relies on the manager having accepted the entity as an OdDbCircle before
    // making this record.
    WriteEntity([radius](OdDbEntity* e) { static_cast<OdDbCircle*>(e)->setRadius(radius); }, 1, OdDbCircle::desc());
}

CPolylineEntityAttr::CPolylineEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
    : CCurveEntityAttrBase(e, std::move(cb), true) {
    ReadOwnFrom(e);
}

void CPolylineEntityAttr::ReadOwnFrom(const OdDbEntity* entity) {
    if (const auto* polyline = dynamic_cast<const OdDbPolyline*>(entity)) {
        m_globalWidth = polyline->getConstantWidth();
    }
}

void CPolylineEntityAttr::SetGlobalWidth(double width) {
    if (EntityAttrRealsEqual(width, m_globalWidth)) {
        return;
    }
    // RefreshCurve re-reads length and area but not the width, so the new width is stored here. A
    // width of 0 is accepted, unlike a radius of 0.
    m_globalWidth = width;
    WriteEntity([width](OdDbEntity* e) { static_cast<OdDbPolyline*>(e)->setConstantWidth(width); }, 1,
                OdDbPolyline::desc());
}

// --- managers ---

template <class Record>
void CCurveEntAttrMgeBase<Record>::ReportChanged(const wchar_t* field) {
    // The callback lives in a base class that depends on Record, so without "this->" the compiler
    // would not look for it there.
    SendReactorChanged(this->m_eventCallback, TypeTitle(), field);
}

// The factory and type data that differ only by class. CreateEntityAttr returns null for an entity
// that is not of the kit class, and otherwise the record takes its own copy of the event callback.
// The entity count is asked for on every GetTypeAttrData call.
#define NP_CURVE_MANAGER_COMMON(Mge, Record, KitClass)                                                          \
    std::shared_ptr<CEntityAttrMgeBase> Mge::Create(OdDbEntityPtr entity,                                       \
                                                    std::shared_ptr<CCustomEntityTypeBase> custom,               \
                                                    EntityAttrEventCallback callback) {                          \
        return CreateTypedEntAttrMge<Mge, KitClass>(std::move(entity), std::move(custom), std::move(callback)); \
    }                                                                                                           \
    std::shared_ptr<CEntityAttrBase> Mge::CreateEntityAttr(OdDbEntityPtr entity,                                \
                                                           std::shared_ptr<CCustomEntityTypeBase> custom) {     \
        if (!TakesEntity<KitClass>(entity, custom)) {                                                           \
            return nullptr;                                                                                     \
        }                                                                                                       \
        return Keep(std::make_shared<Record>(entity.get(), m_eventCallback));                                   \
    }                                                                                                           \
    std::shared_ptr<TEntityAttrData> Mge::GetTypeAttrData() {                                                   \
        return TypeData(TypeTitle(), GetEntityCount());                                                         \
    }

NP_CURVE_MANAGER_COMMON(CLineEntAttrMge, CLineEntityAttr, OdDbLine)
NP_CURVE_MANAGER_COMMON(CArcEntAttrMge, CArcEntityAttr, OdDbArc)
NP_CURVE_MANAGER_COMMON(CSplineEntAttrMge, CSplineEntityAttr, OdDbSpline)
NP_CURVE_MANAGER_COMMON(CEllipseEntAttrMge, CEllipseEntityAttr, OdDbEllipse)
NP_CURVE_MANAGER_COMMON(CCircleEntAttrMge, CCircleEntityAttr, OdDbCircle)
NP_CURVE_MANAGER_COMMON(CPolylineEntAttrMge, CPolylineEntityAttr, OdDbPolyline)
#undef NP_CURVE_MANAGER_COMMON

void CLineEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
    // The last argument has to agree with the area flag the record passes to its base constructor.
    // With false there, the area is never read and could not be reported anyway.
    RefreshCurve<CLineEntityAttr, OdDbLine>(record, type, m_eventCallback, TypeTitle(), L"长度", false);
}
void CArcEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
    RefreshCurve<CArcEntityAttr, OdDbArc>(record, type, m_eventCallback, TypeTitle(), L"弧长", false);
}
void CSplineEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
    RefreshCurve<CSplineEntityAttr, OdDbSpline>(record, type, m_eventCallback, TypeTitle(), L"长度", false);
}
void CEllipseEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
    RefreshCurve<CEllipseEntityAttr, OdDbEllipse>(record, type, m_eventCallback, TypeTitle(), L"长度", true);
}
void CPolylineEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
    RefreshCurve<CPolylineEntityAttr, OdDbPolyline>(record, type, m_eventCallback, TypeTitle(), L"长度", true);
}

// Does not go through RefreshCurve because the circle has a third value, and its three-flag
// Refresh hides the two-flag one that the template calls.
void CCircleEntAttrMge::OnEntityModified(std::shared_ptr<CEntityAttrBase> base, QZObjectRactorType type) {
    if (type != kQZWatchedObjectModified) {
        return;
    }
    auto record = std::dynamic_pointer_cast<CCircleEntityAttr>(base);
    if (!record) {
        return;
    }
    bool perimeter = false, area = false, radius = false;
    record->Refresh(perimeter, area, radius);
    if (perimeter) {
        ReportChanged(L"周长");
    }
    if (area) {
        ReportChanged(L"面积");
    }
    if (radius) {
        ReportChanged(L"半径");
    }
}

void CLineEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"长度", &CLineEntAttrMge::GetLengths)}));
}

void CArcEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"弧长", &CArcEntAttrMge::GetArcLengths)}));
}

void CSplineEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"长度", &CSplineEntAttrMge::GetLengths)}));
}

void CEllipseEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"长度", &CEllipseEntAttrMge::GetLengths),
                                         StatField(this, L"面积", &CEllipseEntAttrMge::GetAreas)}));
}

void CCircleEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    // The editable group is added ahead of the statistics. Groups are appended, so whatever the
    // list already holds stays in front.
    groups.push_back(
        MakeGroup(L"圆属性", {EditField(this, L"半径", &CCircleEntAttrMge::GetRadii, &CCircleEntAttrMge::SetRadius)}));
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"周长", &CCircleEntAttrMge::GetPerimeters),
                                         StatField(this, L"面积", &CCircleEntAttrMge::GetAreas)}));
}

void CPolylineEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    groups.push_back(MakeGroup(L"多段线属性", {EditField(this, L"全局线宽", &CPolylineEntAttrMge::GetGlobalWidths,
                                                         &CPolylineEntAttrMge::SetGlobalWidth)}));
    groups.push_back(MakeGroup(L"统计", {StatField(this, L"长度", &CPolylineEntAttrMge::GetLengths),
                                         StatField(this, L"面积", &CPolylineEntAttrMge::GetAreas)}));
}

void CCircleEntAttrMge::SetRadius(double radius) {
    // Each record decides for itself whether to write. With radii 2 and 5 selected and 5 entered,
    // the first circle is rewritten and the second returns at its equality test.
    EachTyped([radius](CCircleEntityAttr& r) { r.SetRadius(radius); });
}

void CPolylineEntAttrMge::SetGlobalWidth(double width) {
    // As with the radius, polylines that already have this width are not written again.
    EachTyped([width](CPolylineEntityAttr& r) { r.SetGlobalWidth(width); });
}
