/*
 * Keeps the records behind the attribute panel, offers their distinct property values and writes a
 * chosen value back to each record. A manager enters a registry of live serials when constructed
 * and leaves it when destroyed; bound getters, setters and reactor callbacks look the serial up
 * there before touching the manager. Records come in through AddEntity, which asks a per-type hook
 * to make them, and go out through RemoveEntity; both keep the object reactor in step with the
 * record list. GetEntityAttrData builds the property tree from the type's heading, the common
 * group and the type's own groups.
 */
#include "viewer/panels/entityattr/EntityAttrMgeBase.h"

#include <algorithm>
#include <map>

namespace {

// The live managers by serial number; touched on the UI thread only.
std::map<std::uint64_t, CEntityAttrMgeBase*>& LiveManagers() {
    // A function-local static is built on first use, so the registry exists even for a manager
    // constructed during static initialisation.
    static std::map<std::uint64_t, CEntityAttrMgeBase*> live;
    return live;
}

std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;
    // Counts up before returning: the first serial is 1, which leaves 0 for a reference without a
    // manager.
    return ++serial;
}

std::shared_ptr<TEntityAttrFieldData> Field(const wchar_t* name, int kind) {
    auto field = std::make_shared<TEntityAttrFieldData>();
    field->name = name;
    field->kind = kind;
    return field;
}

}  // namespace

bool IsEntityAttrMgeAlive(std::uint64_t serial) {
    return LiveManagers().count(serial) != 0;
}

TEntityAttrMgeRef::TEntityAttrMgeRef(CEntityAttrMgeBase* manager)
    : m_manager(manager), m_serial(manager ? manager->GetSerial() : 0) {}

CEntityAttrMgeBase* TEntityAttrMgeRef::Get() const {
    if (!m_manager) {
        return nullptr;
    }
    // The stored pointer is only compared, not dereferenced, so it may dangle. Example: manager 7
    // dies and manager 8 is built at the same address; a reference holding 7 finds no entry and
    // yields null.
    auto it = LiveManagers().find(m_serial);
    return it != LiveManagers().end() && it->second == m_manager ? m_manager : nullptr;
}

CEntityAttrMgeBase::CEntityAttrMgeBase() : m_serial(NextSerial()) {
    LiveManagers()[m_serial] = this;
}

CEntityAttrMgeBase::~CEntityAttrMgeBase() {
    // This base destructor runs after the derived ones, so the entry is still found while they
    // run; there the dynamic_cast in As decides whether a call still gets through.
    LiveManagers().erase(m_serial);
}

std::shared_ptr<TEntityAttrGroupData> CEntityAttrMgeBase::MakeCommonGroup() {
    auto group = std::make_shared<TEntityAttrGroupData>();
    group->name = L"常规属性";
    auto color = Field(L"颜色", kEAFColor);
    // The bound members are virtual, so calls land in the derived manager's overrides. Building
    // the group reads no entity; values are fetched when a getter is called.
    color->colorCB = BindAttrCB<TEAttrColorCB>(this, &CEntityAttrMgeBase::GetColors, &CEntityAttrMgeBase::SetColor);
    auto linetype = Field(L"线型", kEAFLinetype);
    linetype->objectIdCB =
        BindAttrCB<TEAttrObjectIDCB>(this, &CEntityAttrMgeBase::GetLinetypes, &CEntityAttrMgeBase::SetLinetype);
    auto lineWeight = Field(L"线宽", kEAFLineWeight);
    lineWeight->lineWeightCB = BindAttrCB<TEAttrLineWeightCB>(this, &CEntityAttrMgeBase::GetLineWeights,
                                                              &CEntityAttrMgeBase::SetLineWeight);
    auto layer = Field(L"图层", kEAFLayer);
    // The mode is read while the group is built: with m_mode 0 the layer gets a getter but no
    // setter, and a later SetMode does not change a group already handed out.
    layer->objectIdCB = BindAttrCB<TEAttrObjectIDCB>(this, &CEntityAttrMgeBase::GetLayers,
                                                     &CEntityAttrMgeBase::SetLayer, m_mode != 0);
    auto scale = Field(L"线型比例", kEAFDouble);
    scale->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &CEntityAttrMgeBase::GetLinetypeScales,
                                                 &CEntityAttrMgeBase::SetLinetypeScale);
    group->fields = {color, linetype, lineWeight, layer, scale};
    return group;
}

// The list keeps the order of first appearance: red, blue, red gives red, blue. Entries the caller
// already put in the list count too, which lets several sources fill one list.
void AddDistinctColor(std::vector<OdCmColor>& list, const OdCmColor& color) {
    if (std::find(list.begin(), list.end(), color) == list.end()) {
        list.push_back(color);
    }
}

void AddDistinctObjectId(std::vector<OdDbObjectId>& list, const OdDbObjectId& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) {
        list.push_back(id);
    }
}

void AddDistinctString(std::vector<CString>& list, const CString& text) {
    if (std::find_if(list.begin(), list.end(), [&](const CString& s) { return s.Str() == text.Str(); }) ==
        list.end()) {
        list.push_back(text);
    }
}

// --- CSameTypeEntAttrMgeBase ---

CSameTypeEntAttrMgeBase::CSameTypeEntAttrMgeBase(bool watchReactor) {
    // Without watching, m_reactor stays null, and AddEntity, RemoveEntity and the destructor test
    // that null before they deal with reactors.
    if (!watchReactor) {
        return;
    }
    OdRxObjectPtr made = odrxCreateObject(L"CQZObjectRactor");
    if (!made) {
        throw OdError(OdResult(255));
    }
    m_reactor = CQZObjectRactor::cast(made.get());
    if (!m_reactor) {
        throw OdError(eNotThatKindOfClass);
    }
    // The base constructor has already registered the serial, so the reference is valid here. The
    // callback captures it rather than this, so a notification arriving after the manager is gone
    // is dropped.
    const TEntityAttrMgeRef ref(this);
    m_reactor->SetCallback([ref](const OdDbObject* object, QZObjectRactorType type) {
        if (auto* self = ref.As<CSameTypeEntAttrMgeBase>()) {
            self->OnObjectReactor(object, type);
        }
    });
}

CSameTypeEntAttrMgeBase::~CSameTypeEntAttrMgeBase() {
    if (m_reactor) {
        for (const auto& record : m_records) {
            // An entity that can't be opened for writing is passed over, and the others are still
            // detached.
            if (OdDbEntityPtr entity = OpenEntityForWrite(record->GetObjectId())) {
                entity->removeReactor(m_reactor.get());
            }
        }
        m_reactor = nullptr;
    }
}

std::shared_ptr<CEntityAttrBase> CSameTypeEntAttrMgeBase::CreateEntityAttr(OdDbEntityPtr,
                                                                           std::shared_ptr<CCustomEntityTypeBase>) {
    // Without an override no entity is accepted: AddEntity sees the null and returns 0.
    return nullptr;
}

// Returns 1 when a record was added and 0 when the hook declined the entity; an object that is not
// an entity throws. Duplicates are not checked, so adding an id twice makes two records if the
// hook accepts both.
int CSameTypeEntAttrMgeBase::AddEntity(OdDbObjectId id, std::shared_ptr<CCustomEntityTypeBase> custom) {
    OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject().get());
    if (!entity) {
        throw OdError(eNotThatKindOfClass);
    }
    std::shared_ptr<CEntityAttrBase> record = CreateEntityAttr(entity, std::move(custom));
    if (!record) {
        return 0;
    }
    m_records.push_back(record);
    if (m_reactor) {
        // Attaching a reactor modifies the entity, so it is upgraded to write access first.
        // Without a reactor it stays as it was opened.
        entity->upgradeOpen();
        entity->addReactor(m_reactor.get());
    }
    return 1;
}

void CSameTypeEntAttrMgeBase::RemoveEntity(OdDbObjectId id) {
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const std::shared_ptr<CEntityAttrBase>& r) { return r->GetObjectId() == id; });
    if (it == m_records.end()) {
        return;
    }
    if (m_reactor) {
        if (OdDbEntityPtr entity = OpenEntityForWrite(id)) {
            entity->removeReactor(m_reactor.get());
        }
    }
    // The hook runs while the record is still in m_records, so an override can still find it
    // there, and after the reactor is detached, so its own changes to the entity are not reported
    // through that reactor.
    OnEntityRemoved(id);
    // The hook may have changed the list: find the record again.
    it = std::find_if(m_records.begin(), m_records.end(),
                      [&](const std::shared_ptr<CEntityAttrBase>& r) { return r->GetObjectId() == id; });
    if (it != m_records.end()) {
        m_records.erase(it);
    }
}

std::shared_ptr<TEntityAttrData> CSameTypeEntAttrMgeBase::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = L"图元";
    data->count = GetEntityCount();
    return data;
}

void CSameTypeEntAttrMgeBase::GetEntityAttrData(std::vector<std::shared_ptr<TEntityAttrData>>& list) {
    std::shared_ptr<TEntityAttrData> data = GetTypeAttrData();
    // The common group goes first and the type's groups follow in the order AddTypeGroups pushes
    // them. The heading's count is taken now and does not follow later additions or removals.
    data->groups.push_back(MakeCommonGroup());
    AddTypeGroups(data->groups);
    list.push_back(data);
}

void CSameTypeEntAttrMgeBase::GetColors(std::vector<OdCmColor>& list) {
    for (const auto& r : m_records) {
        AddDistinctColor(list, r->GetColor());
    }
}

void CSameTypeEntAttrMgeBase::GetLinetypes(std::vector<OdDbObjectId>& list) {
    for (const auto& r : m_records) {
        AddDistinctObjectId(list, r->GetLinetype());
    }
}

void CSameTypeEntAttrMgeBase::GetLineWeights(std::vector<OdDb::LineWeight>& list) {
    for (const auto& r : m_records) {
        if (std::find(list.begin(), list.end(), r->GetLineWeight()) == list.end()) {
            list.push_back(r->GetLineWeight());
        }
    }
}

void CSameTypeEntAttrMgeBase::GetLayers(std::vector<OdDbObjectId>& list) {
    for (const auto& r : m_records) {
        AddDistinctObjectId(list, r->GetLayer());
    }
}

void CSameTypeEntAttrMgeBase::GetLinetypeScales(std::vector<double>& list) {
    for (const auto& r : m_records) {
        const double s = r->GetLinetypeScale();
        // Scales are compared within the shared real tolerance, not bit by bit, so rounding noise
        // does not make equal scales look different. The first of several near-equal values is the
        // one kept.
        if (std::none_of(list.begin(), list.end(), [s](double v) { return EntityAttrRealsEqual(v, s); })) {
            list.push_back(s);
        }
    }
}

// Each record gets its own copy of the value; a record may be dropped by an event of the write.
template <class Arg, class Fn>
static void ForEachRecord(const std::vector<std::shared_ptr<CEntityAttrBase>>& records, const Arg& value, Fn fn) {
    // Copying the shared pointers keeps the loop valid and each record alive if a write's events
    // call RemoveEntity. A record removed halfway is still written, and one added halfway is not.
    const std::vector<std::shared_ptr<CEntityAttrBase>> held = records;
    for (const auto& r : held) {
        Arg copy = value;
        fn(*r, copy);
    }
}

void CSameTypeEntAttrMgeBase::SetColor(const OdCmColor& color) {
    ForEachRecord(m_records, color, [](CEntityAttrBase& r, const OdCmColor& c) { r.SetColor(c); });
}

void CSameTypeEntAttrMgeBase::SetLinetype(const OdDbObjectId& id) {
    ForEachRecord(m_records, id, [](CEntityAttrBase& r, const OdDbObjectId& v) { r.SetLinetype(v); });
}

void CSameTypeEntAttrMgeBase::SetLineWeight(OdDb::LineWeight weight) {
    ForEachRecord(m_records, weight, [](CEntityAttrBase& r, OdDb::LineWeight v) { r.SetLineWeight(v); });
}

void CSameTypeEntAttrMgeBase::SetLayer(const OdDbObjectId& id) {
    ForEachRecord(m_records, id, [](CEntityAttrBase& r, const OdDbObjectId& v) { r.SetLayer(v); });
}

void CSameTypeEntAttrMgeBase::SetLinetypeScale(double scale) {
    ForEachRecord(m_records, scale, [](CEntityAttrBase& r, double v) { r.SetLinetypeScale(v); });
}

void CSameTypeEntAttrMgeBase::OnObjectReactor(const OdDbObject* object, QZObjectRactorType type) {
    // No smart pointer here: dropping it could close the object in the middle of its notification.
    const auto* entity = dynamic_cast<const OdDbEntity*>(object);
    if (!entity) {
        return;
    }
    const OdDbObjectId id = entity->objectId();
    // Reports the first record with this id and returns at once. The hook may change m_records, so
    // the loop must not go on after it; the hook's by-value shared pointer keeps the record alive
    // meanwhile.
    for (const auto& r : m_records) {
        if (r->GetObjectId() == id) {
            OnEntityModified(r, type);
            return;
        }
    }
}
