// One selected entity as the properties panel holds it: its common properties as last read or
// written, each written back as one undo step of its own, with the events that tell the panel what
// happened. Beside it the vocabulary between the managers and the panel: the event kinds and their
// parameters, the field kinds and the property tree of type entries, groups and fields with their
// getter and setter records.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "platform/core/CString.h"

enum EntityAttrEvent : int {
    AttrModified = 0,
    EntityUpdated = 1,
    EntReactorChanged = 2,
};

class CEntAttrEventBaseParam {
public:
    explicit CEntAttrEventBaseParam(std::int64_t v = 0) : value(v) {}
    virtual ~CEntAttrEventBaseParam() = default;
    std::int64_t value = 0;
};

// A value a typed manager shows changed under a kit reactor (a length, an area).
class CEAEventEntReactorParam : public CEntAttrEventBaseParam {
public:
    CString typeTitle;
    CString fieldName;
};

using EntityAttrEventCallback =
    std::function<void(EntityAttrEvent, OdDbEntityPtr, std::shared_ptr<CEntAttrEventBaseParam>)>;

enum EntityAttrFieldKind : int {
    kEAFString = 1,
    kEAFDouble = 2,
    kEAFInt = 3,
    kEAFColor = 4,
    kEAFLinetype = 5,
    kEAFLineWeight = 6,
    kEAFTextStyle = 7,
    kEAFLayer = 8,
    kEAFAngle = 9,
};

// The getter appends every distinct value of the entities behind a field; the setter writes one value
// to all of them and may be empty (the field is then read-only).
template <class Value, class Arg>
struct TEAttrCB {
    std::function<void(std::vector<Value>&)> getter;
    std::function<void(Arg)> setter;
};
using TEAttrStringCB = TEAttrCB<CString, const CString&>;
using TEAttrDoubleCB = TEAttrCB<double, double>;
using TEAttrIntCB = TEAttrCB<int, int>;
using TEAttrColorCB = TEAttrCB<OdCmColor, const OdCmColor&>;
using TEAttrLineWeightCB = TEAttrCB<OdDb::LineWeight, OdDb::LineWeight>;
using TEAttrObjectIDCB = TEAttrCB<OdDbObjectId, const OdDbObjectId&>;

struct TEntityAttrFieldData {
    CString name;
    int kind = 0;
    // The edit range of an Int field; a typed value outside is brought to the nearer end.
    int minInt = INT_MIN;
    int maxInt = INT_MAX;
    std::shared_ptr<TEAttrStringCB> stringCB;
    std::shared_ptr<TEAttrDoubleCB> doubleCB;
    std::shared_ptr<TEAttrIntCB> intCB;
    std::shared_ptr<TEAttrColorCB> colorCB;
    std::shared_ptr<TEAttrLineWeightCB> lineWeightCB;
    std::shared_ptr<TEAttrObjectIDCB> objectIdCB;
};

struct TEntityAttrGroupData {
    CString name;
    std::vector<std::shared_ptr<TEntityAttrFieldData>> fields;
};

// One entry of the panel's type list.
struct TEntityAttrData {
    CString name;
    int count = 0;
    std::vector<std::shared_ptr<TEntityAttrGroupData>> groups;
};

// Reals closer than this count as the same value.
inline constexpr double kEntityAttrRealTolerance = 1e-10;
bool EntityAttrRealsEqual(double a, double b);

class CEntityAttrBase {
public:
    // The id must open for read as an entity; the kit's error reaches the caller otherwise.
    CEntityAttrBase(const OdDbObjectId& id, EntityAttrEventCallback callback);
    virtual ~CEntityAttrBase() = default;

    const OdDbObjectId& GetObjectId() const { return m_objectId; }
    const OdCmColor& GetColor() const { return m_color; }
    const OdDbObjectId& GetLinetype() const { return m_linetype; }
    OdDb::LineWeight GetLineWeight() const { return m_lineWeight; }
    const OdDbObjectId& GetLayer() const { return m_layer; }
    double GetLinetypeScale() const { return m_linetypeScale; }

    void SetColor(const OdCmColor& color);
    void SetLinetype(const OdDbObjectId& id);
    void SetLineWeight(OdDb::LineWeight weight);
    void SetLayer(const OdDbObjectId& id);
    void SetLinetypeScale(double scale);

    // Sends EntityUpdated with the value when there is a callback.
    void NotifyEntityUpdated(OdDbEntityPtr entity, int value);

protected:
    // One write of the record's entity in an undo step of its own: the entity operation runs under a
    // guard, a kit failure is logged and rolled back, and the events follow. False when the value did
    // not reach the drawing (the entity did not open or the kit refused it).
    // With a kind, an entity that is no longer of it is left alone like one that does not open: no
    // kit call, no event.
    bool WriteEntity(const std::function<void(OdDbEntity*)>& apply, int updatedValue,
                     const OdRxClass* kind = nullptr);
    // Reads the common properties of the entity again (after a write that did not reach it), and the
    // record's own values with them.
    void ReadCommonFrom(const OdDbEntity* entity);
    void RereadCommon();
    // A typed record reads its own cached values again here; nothing in the base record.
    virtual void ReadOwnFrom(const OdDbEntity* entity) { (void)entity; }

    OdDbObjectId m_objectId;
    EntityAttrEventCallback m_callback;
    OdCmColor m_color;
    OdDbObjectId m_linetype;
    OdDb::LineWeight m_lineWeight = OdDb::kLnWtByLayer;
    OdDbObjectId m_layer;
    double m_linetypeScale = 1.0;
};

// The entity opened for write; null (and one log line) when it is erased, cannot be opened or is no
// entity.
OdDbEntityPtr OpenEntityForWrite(const OdDbObjectId& id);
// The same taken as one kit class; null when it is another one. Used by the typed records.
template <class T>
OdSmartPtr<T> OpenEntityForWriteAs(const OdDbObjectId& id) {
    return T::cast(OpenEntityForWrite(id).get());
}

namespace entityattr_test {
// Runs just before a write starts its undo record (a test makes it fail there); empty: nothing.
void SetUndoStartProbe(std::function<void()> probe);
}  // namespace entityattr_test
