/*
 * Measures hatches and presents them in the attribute panel with an editable transparency and
 * read-only length and area totals. The factory makes a manager for a hatch entity, whose record
 * computes area and boundary length once, in its constructor. The manager keeps that record in
 * both the typed list and the base's list, and its getters and setters work over the typed one. A
 * transparency edit runs from the field's setter through the manager to each record, which writes
 * its own entity.
 */
#include "viewer/panels/entityattr/HatchEntityAttr.h"

#include <algorithm>
#include <cmath>

#include "draw/ShapeEntityHelpers.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHatchLoopCurves.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GeCompositeCurve2d.h"
#include "viewer/panels/entityattr/CurveEntityAttr.h"

using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;

namespace {

// A polyline loop as a lightweight polyline that never joins the drawing. The loop is closed: the
// segment from the last vertex back to the first counts, unless the last vertex repeats the first.
double PolylineLoopLength(const OdDbHatch* hatch, const OdDbHatch::Loop& loop) {
    std::vector<OdGePoint2d> vertices = loop.vertices;
    std::vector<double> bulges = loop.bulges;
    if (vertices.empty()) {
        return 0;
    }
    // Gives each vertex a bulge: with four vertices and two bulges the last two segments become
    // straight, and surplus bulges are cut off.
    bulges.resize(vertices.size(), 0.0);
    // A last vertex on the first already ends the closing segment.
    const bool closed = !(vertices.size() >= 2 && vertices.back().isEqualTo(vertices.front()));
    OdDbPolylinePtr polyline = OdDbPolyline::createObject();
    if (OdDbDatabase* db = hatch->database()) {
        polyline->setDatabaseDefaults(db);
        polyline->setNormal(GetCurrentUcsNormal(db));
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        polyline->addVertexAt(unsigned(i), vertices[i], bulges[i], -1.0, -1.0);
    }
    // A unit square given as four vertices is closed here and measures 4 instead of 3. Given as
    // five, with the last on the first, it stays open and also measures 4.
    polyline->setClosed(closed);
    return EntityAttrCurveLength(polyline.get());
}

double EdgeLoopLength(const OdDbHatch::Loop& loop) {
    OdGeCurve2dPtrArray curves = odDbHatchLoopCurves(loop);
    if (curves.empty()) {
        return 0;
    }
    const OdGeCompositeCurve2d composite(curves);
    const OdGeInterval range = composite.getInterval();
    const double length = composite.length(range.lowerBound(), range.upperBound(), 1e-10);
    // A NaN or infinite length would spoil the whole sum in EntityAttrHatchBoundaryLength, so it
    // counts as 0.
    return std::isfinite(length) ? length : 0;
}

// The alpha byte of a transparency given by alpha, else opaque.
int TransparencyOf(const OdDbEntity* entity) {
    // Only the lowest byte of the serialized value is kept: one ending in 0x80 gives 128. A
    // transparency set by other means, such as by layer, reads as 255.
    const OdCmTransparency t = entity->transparency();
    return t.method() == OdCmTransparency::kByAlpha ? int(t.serializeOut() & 0xFF) : 255;
}

}  // namespace

double EntityAttrHatchBoundaryLength(const OdDbHatch* hatch) {
    double length = 0;
    const int loops = hatch ? hatch->numLoops() : 0;
    for (int i = 0; i < loops; ++i) {
        double loopLength = 0;
        // The try sits inside the loop so that a loop raising OdError adds 0 and the remaining
        // ones still count. A null hatch has no loops and gives 0.
        try {
            const OdDbHatch::Loop& loop = hatch->loopAt(i);
            loopLength = loop.isPolyline() ? PolylineLoopLength(hatch, loop) : EdgeLoopLength(loop);
        } catch (const OdError&) {
            loopLength = 0;
        }
        length += loopLength;
    }
    return length;
}

CHatchEntityAttr::CHatchEntityAttr(const OdDbEntity* entity, EntityAttrEventCallback callback)
    : CEntityAttrBase(entity->objectId(), std::move(callback)) {
    ReadOwnFrom(entity);
    if (const auto* hatch = dynamic_cast<const OdDbHatch*>(entity)) {
        double area = 0;
        hatch->getArea(area);
        m_area = std::isfinite(area) ? area : 0;
        m_length = EntityAttrHatchBoundaryLength(hatch);
    }
}

// Re-reads the transparency alone; area and length keep the values the constructor computed.
void CHatchEntityAttr::ReadOwnFrom(const OdDbEntity* entity) {
    m_transparency = TransparencyOf(entity);
}

void CHatchEntityAttr::SetTransparency(int value) {
    // Keeps the low byte, so 300 becomes 44 and -1 becomes 255. The comparison below uses the
    // masked value, so a value that masks to the current alpha causes no write.
    const int alpha = value & 0xFF;
    if (alpha == m_transparency) {
        return;
    }
    // The record changes before the entity is written, so code run by the write's events already
    // reads the new value.
    m_transparency = alpha;
    WriteEntity([alpha](OdDbEntity* e) { e->setTransparency(OdCmTransparency(std::uint8_t(alpha))); }, 1,
                OdDbHatch::desc());
}

std::shared_ptr<CEntityAttrMgeBase> CHatchEntAttrMge::Create(OdDbEntityPtr entity,
                                                             std::shared_ptr<CCustomEntityTypeBase> custom,
                                                             EntityAttrEventCallback callback) {
    return CreateTypedEntAttrMge<CHatchEntAttrMge, OdDbHatch>(std::move(entity), std::move(custom),
                                                              std::move(callback));
}

std::shared_ptr<CEntityAttrBase> CHatchEntAttrMge::CreateEntityAttr(OdDbEntityPtr entity,
                                                                    std::shared_ptr<CCustomEntityTypeBase> custom) {
    if (!TakesEntity<OdDbHatch>(entity, custom)) {
        return nullptr;
    }
    // The record copies the manager's callback as it is now, so the callback must be set before
    // AddEntity, as the factory does. Keep adds the record to m_typed, and AddEntity then puts the
    // same one in m_records.
    return Keep(std::make_shared<CHatchEntityAttr>(entity.get(), m_eventCallback));
}

std::shared_ptr<TEntityAttrData> CHatchEntAttrMge::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = L"填充";
    data->count = GetEntityCount();
    return data;
}

void CHatchEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    auto transparency = MakeField(L"透明度", kEAFInt);
    transparency->intCB =
        BindAttrCB<TEAttrIntCB>(this, &CHatchEntAttrMge::GetTransparencies, &CHatchEntAttrMge::SetTransparency);
    transparency->minInt = 0;
    transparency->maxInt = 255;
    groups.push_back(MakeGroup(L"填充属性", {transparency}));
    auto length = MakeField(L"长度", kEAFDouble);
    // The typed null only lets the template deduce the setter's argument type. With withSetter
    // false no setter is stored, so the null is not called and the field is read-only; the area
    // field does the same.
    length->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &CHatchEntAttrMge::GetLengths,
                                                  static_cast<void (CHatchEntAttrMge::*)(double)>(nullptr), false);
    auto area = MakeField(L"面积", kEAFDouble);
    area->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &CHatchEntAttrMge::GetAreas,
                                                static_cast<void (CHatchEntAttrMge::*)(double)>(nullptr), false);
    groups.push_back(MakeGroup(L"统计", {length, area}));
}

void CHatchEntAttrMge::GetTransparencies(std::vector<int>& list) {
    for (const auto& r : m_typed) {
        if (std::find(list.begin(), list.end(), r->GetTransparency()) == list.end()) {
            list.push_back(r->GetTransparency());
        }
    }
}

void CHatchEntAttrMge::SetTransparency(int value) {
    // EachTyped walks a copy of the list, so a record dropped by a write's events does not break
    // the loop.
    EachTyped([value](CHatchEntityAttr& r) { r.SetTransparency(value); });
}
