/*
 * Sorts the added entities into child managers by kind and passes the panel's reads and writes on
 * to them. AddEntity offers an entity to the existing children first; if none takes it,
 * CreateChildManager tries the factory table in order, then the manager for other dimensions and
 * last the normal one. Events from the children come back through OnChildEvent to the panel's
 * callback. The m_batch flag, shared by AddEntities and AddEntity, turns a whole batch into one
 * refresh. Callbacks may re-enter this object, so they are copied before they are called.
 */
#include "viewer/panels/entityattr/AllEntityAttrMge.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/ResBuf.h"
#include "viewer/panels/entityattr/BlockEntityAttr.h"
#include "viewer/panels/entityattr/CurveEntityAttr.h"
#include "viewer/panels/entityattr/DimensionEntityAttr.h"
#include "viewer/panels/entityattr/HatchEntityAttr.h"
#include "viewer/panels/entityattr/LeaderEntityAttr.h"
#include "viewer/panels/entityattr/MeasureEntityAttr.h"
#include "viewer/panels/entityattr/TextEntityAttr.h"

// The order is behaviour, not style: CreateChildManager keeps the first manager that a row
// returns, so a general factory placed above a specific one would take its entities. The table is
// built once, on the first call.
const std::vector<TEntityAttrFactoryRow>& EntityAttrChildFactories() {
    // The measure objects and leader annotations first (they are block references carrying the
    // program's record), then texts, curves, hatches, dimensions and plain block references last.
    static const std::vector<TEntityAttrFactoryRow> rows = {
        {L"CMeasureCircleDEntAttrMge", &CMeasureCircleDEntAttrMge::Create},
        {L"CMeasureHatchDEntAttrMge", &CMeasureHatchDEntAttrMge::Create},
        {L"CMeasureAreaDEntAttrMge", &CMeasureAreaDEntAttrMge::Create},
        {L"CMeasurePerimeterDEntAttrMge", &CMeasurePerimeterDEntAttrMge::Create},
        {L"CMeasurePolylineDEntAttrMge", &CMeasurePolylineDEntAttrMge::Create},
        {L"CMeasureCoordinateDEntAttrMge", &CMeasureCoordinateDEntAttrMge::Create},
        {L"CCstmLeaderDimEntAttrMge", &CCstmLeaderDimEntAttrMge::Create},
        {L"CTextEntAttrMge", &CTextEntAttrMge::Create},
        {L"CMTextEntAttrMge", &CMTextEntAttrMge::Create},
        {L"CPolylineEntAttrMge", &CPolylineEntAttrMge::Create},
        {L"CLineEntAttrMge", &CLineEntAttrMge::Create},
        {L"CArcEntAttrMge", &CArcEntAttrMge::Create},
        {L"CSplineEntAttrMge", &CSplineEntAttrMge::Create},
        {L"CEllipseEntAttrMge", &CEllipseEntAttrMge::Create},
        {L"CCircleEntAttrMge", &CCircleEntAttrMge::Create},
        {L"CHatchEntAttrMge", &CHatchEntAttrMge::Create},
        {L"CAlignedDimEntAttrMge", &CAlignedDimEntAttrMge::Create},
        {L"CRotatedDimEntAttrMge", &CRotatedDimEntAttrMge::Create},
        {L"CArcLenDimEntAttrMge", &CArcLenDimEntAttrMge::Create},
        {L"C2LineAngularDimEntAttrMge", &C2LineAngularDimEntAttrMge::Create},
        {L"C3PointAngularDimEntAttrMge", &C3PointAngularDimEntAttrMge::Create},
        {L"CDiametricDimEntAttrMge", &CDiametricDimEntAttrMge::Create},
        {L"CRadialDimEntAttrMge", &CRadialDimEntAttrMge::Create},
        {L"CRadialDimEntAttrMge::CreateForLarge", &CRadialDimEntAttrMge::CreateForLarge},
        {L"CBlockEntAttrMge", &CBlockEntAttrMge::Create},
    };
    return rows;
}

namespace {

// Dimensions no typed dimension manager takes, before the normal manager.
constexpr EntityAttrChildFactory kOtherDimensionFactory = &COtherDimEntAttrMge::Create;

template <class T>
std::shared_ptr<CEntityAttrMgeBase> MakeFallback(const OdDbObjectId& id, std::shared_ptr<CCustomEntityTypeBase> custom,
                                                 const EntityAttrEventCallback& callback) {
    auto manager = std::make_shared<T>();
    // The callback is set before the entity is added, because CreateEntityAttr hands
    // m_eventCallback to the record it makes. Set afterwards, it would not reach that first
    // record.
    manager->SetAttrEventCallback(callback);
    // A manager that refuses the entity is dropped, and null tells the caller that there is none.
    return manager->AddEntity(id, std::move(custom)) > 0 ? manager : nullptr;
}

}  // namespace

std::shared_ptr<CCustomEntityTypeBase> ReadCustomEntityType(const OdDbEntity* entity) {
    // A null entity or one that is not a block reference ends here with null, which means an
    // ordinary entity.
    const auto* reference = dynamic_cast<const OdDbBlockReference*>(entity);
    if (!reference) {
        return nullptr;
    }
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().safeOpenObject().get());
    if (!block) {
        throw OdError(eNotThatKindOfClass);
    }
    // The record sits on the block definition and not on the reference, so all references to one
    // block read the same type. In extended data, 1001 is the application name and 1000 a string.
    // The string has to follow the name directly, otherwise the entity counts as ordinary.
    OdResBufPtr xdata = block->xData(L"QZPLANORA");
    if (!xdata || xdata->restype() != 1001) {
        return nullptr;
    }
    OdResBufPtr text = xdata->next();
    if (!text || text->restype() != 1000) {
        return nullptr;
    }
    return ParseCustomEntityType(std::wstring(text->getString().c_str()));
}

CAllEntityAttrMge::~CAllEntityAttrMge() {
    // With the callbacks cleared first, an event that a child raises while it is being released
    // ends in OnChildEvent and doesn't reach the panel.
    m_eventCallback = nullptr;
    m_refreshCallback = nullptr;
    m_children.clear();
}

template <class Fn>
void CAllEntityAttrMge::EachChild(Fn fn) {
    // A child's write may reach the panel, which may rebuild its lists: walk a copy.
    const std::vector<std::shared_ptr<CEntityAttrMgeBase>> children = m_children;
    // The copied shared pointers also keep each child alive during its call, even if m_children is
    // emptied meanwhile. A child added during the walk is not visited.
    for (const auto& child : children) {
        fn(*child);
    }
}

void CAllEntityAttrMge::SetMode(int mode) {
    // Kept as well as passed on, because CreateChildManager gives it to children made later.
    m_mode = mode;
    EachChild([mode](CEntityAttrMgeBase& c) { c.SetMode(mode); });
}

int CAllEntityAttrMge::AddEntities(const std::vector<OdDbObjectId>& ids) {
    // A kit error leaving the loop still ends the batch.
    struct BatchEnd {
        int& flag;
        ~BatchEnd() { flag = 1; }
    } batchEnd{m_batch};
    // Zero holds back the refresh that AddEntity would make for each entity. Three ids, of which
    // one is not an entity, give a total of 2 and a single refresh at the end.
    m_batch = 0;
    int total = 0;
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject().get());
        if (!entity) {
            // An object that is not an entity is skipped here, whereas AddEntity called directly
            // throws for it.
            continue;
        }
        total += AddEntity(id, ReadCustomEntityType(entity.get()));
    }
    // The flag is restored before the refresh and not left to the guard, which runs only on
    // return: an entity added from within the callback must make its own refresh.
    m_batch = 1;
    if (total > 0 && m_refreshCallback) {
        // Calling a copy lets the callback replace or clear m_refreshCallback without destroying
        // the function that is running.
        EntityAttrRefreshCallback refresh = m_refreshCallback;
        refresh();
    }
    return total;
}

void CAllEntityAttrMge::RemoveEntities(const std::vector<OdDbObjectId>& ids) {
    for (const OdDbObjectId& id : ids) {
        RemoveEntity(id);
    }
}

int CAllEntityAttrMge::AddEntity(OdDbObjectId id, std::shared_ptr<CCustomEntityTypeBase> custom) {
    bool taken = false;
    for (const auto& child : m_children) {
        // The first child that accepts the entity ends the search, so one call puts it in one
        // child and GetEntityCount doesn't count it twice.
        if (child->AddEntity(id, custom) > 0) {
            taken = true;
            break;
        }
    }
    if (!taken) {
        OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject().get());
        if (!entity) {
            throw OdError(eNotThatKindOfClass);
        }
        std::shared_ptr<CEntityAttrMgeBase> child = CreateChildManager(entity, custom);
        if (!child) {
            // This can happen for an entity with a custom type that no factory takes, since the
            // normal manager refuses those. Nothing is added and no refresh follows.
            return 0;
        }
        // The new child is not offered the entity again, so whatever created it must already have
        // put the entity in, as MakeFallback does.
        m_children.push_back(child);
    }
    if (m_batch && m_refreshCallback) {
        EntityAttrRefreshCallback refresh = m_refreshCallback;
        refresh();
    }
    return 1;
}

void CAllEntityAttrMge::RemoveEntity(OdDbObjectId id) {
    // Which child holds the entity is not recorded here, so all of them are asked to remove it.
    EachChild([&id](CEntityAttrMgeBase& c) { c.RemoveEntity(id); });
}

std::shared_ptr<CEntityAttrMgeBase> CAllEntityAttrMge::CreateChildManager(OdDbEntityPtr entity,
                                                                          std::shared_ptr<CCustomEntityTypeBase> custom) {
    // The callback holds this reference and not a bare this pointer, because a child may be held
    // elsewhere and raise an event later. When As gives null the event is dropped.
    const TEntityAttrMgeRef ref(this);
    const EntityAttrEventCallback callback = [ref](EntityAttrEvent event, OdDbEntityPtr e,
                                                   std::shared_ptr<CEntAttrEventBaseParam> param) {
        if (auto* self = ref.As<CAllEntityAttrMge>()) {
            self->OnChildEvent(event, std::move(e), std::move(param));
        }
    };
    std::shared_ptr<CEntityAttrMgeBase> child;
    for (const TEntityAttrFactoryRow& row : EntityAttrChildFactories()) {
        // The assignment inside the condition is intended: the loop stops at the first factory
        // that returns a manager, and rows without a factory are passed over.
        if (row.create && (child = row.create(entity, custom, callback))) {
            break;
        }
    }
    // Dimensions get their own manager before the normal one is tried; a dimension that it refuses
    // still goes on to the normal manager.
    if (!child && dynamic_cast<const OdDbDimension*>(entity.get())) {
        child = kOtherDimensionFactory(entity, custom, callback);
    }
    if (!child) {
        child = MakeFallback<CNormalEntAttrMge>(entity->objectId(), custom, callback);
    }
    if (child) {
        // SetMode reached just the children that existed at the time, so a new one has to be given
        // the mode here.
        child->SetMode(m_mode);
    }
    return child;
}

void CAllEntityAttrMge::OnChildEvent(EntityAttrEvent event, OdDbEntityPtr entity,
                                     std::shared_ptr<CEntAttrEventBaseParam> param) {
    if (m_eventCallback) {
        EntityAttrEventCallback callback = m_eventCallback;
        callback(event, std::move(entity), std::move(param));
    }
}

void CAllEntityAttrMge::GetEntityAttrData(std::vector<std::shared_ptr<TEntityAttrData>>& list) {
    // The combined entry, named "All", makes sense from two children on. Three lines in one child
    // and two circles in another give an entry with count 5, followed by those of the two
    // children. With a single child, only its own entries are listed.
    if (m_children.size() >= 2) {
        auto all = std::make_shared<TEntityAttrData>();
        all->name = L"全部";
        all->count = GetEntityCount();
        all->groups.push_back(MakeCommonGroup());
        list.push_back(all);
    }
    for (const auto& child : m_children) {
        child->GetEntityAttrData(list);
    }
}

int CAllEntityAttrMge::GetEntityCount() {
    int count = 0;
    for (const auto& child : m_children) {
        count += child->GetEntityCount();
    }
    return count;
}

void CAllEntityAttrMge::GetColors(std::vector<OdCmColor>& list) {
    // All children are given the same list; nothing here clears it first or removes repeats
    // between children.
    EachChild([&list](CEntityAttrMgeBase& c) { c.GetColors(list); });
}

void CAllEntityAttrMge::GetLinetypes(std::vector<OdDbObjectId>& list) {
    EachChild([&list](CEntityAttrMgeBase& c) { c.GetLinetypes(list); });
}

void CAllEntityAttrMge::GetLineWeights(std::vector<OdDb::LineWeight>& list) {
    EachChild([&list](CEntityAttrMgeBase& c) { c.GetLineWeights(list); });
}

void CAllEntityAttrMge::GetLayers(std::vector<OdDbObjectId>& list) {
    EachChild([&list](CEntityAttrMgeBase& c) { c.GetLayers(list); });
}

void CAllEntityAttrMge::GetLinetypeScales(std::vector<double>& list) {
    EachChild([&list](CEntityAttrMgeBase& c) { c.GetLinetypeScales(list); });
}

void CAllEntityAttrMge::SetColor(const OdCmColor& color) {
    // An exception from one child ends the walk, and the children after it don't get the colour.
    // The other setters work the same way.
    EachChild([&color](CEntityAttrMgeBase& c) { c.SetColor(color); });
}

void CAllEntityAttrMge::SetLinetype(const OdDbObjectId& id) {
    EachChild([&id](CEntityAttrMgeBase& c) { c.SetLinetype(id); });
}

void CAllEntityAttrMge::SetLineWeight(OdDb::LineWeight weight) {
    EachChild([weight](CEntityAttrMgeBase& c) { c.SetLineWeight(weight); });
}

void CAllEntityAttrMge::SetLayer(const OdDbObjectId& id) {
    EachChild([&id](CEntityAttrMgeBase& c) { c.SetLayer(id); });
}

void CAllEntityAttrMge::SetLinetypeScale(double scale) {
    EachChild([scale](CEntityAttrMgeBase& c) { c.SetLinetypeScale(scale); });
}

// --- the normal manager ---

std::shared_ptr<CEntityAttrBase> CNormalEntAttrMge::CreateEntityAttr(OdDbEntityPtr entity,
                                                                     std::shared_ptr<CCustomEntityTypeBase> custom) {
    // An entity with a custom type is refused even when its class would fit, so it can't end up
    // under a plain class title.
    if (custom || !entity) {
        return nullptr;
    }
    if (!m_records.empty()) {
        OdDbEntityPtr first = OdDbEntity::cast(m_records.front()->GetObjectId().safeOpenObject().get());
        if (!first) {
            throw OdError(eNotThatKindOfClass);
        }
        // One entry per class: the title names the first entity's class, so only its kind joins it.
        if (!entity->isKindOf(first->isA())) {
            // isKindOf also accepts classes derived from the first entity's class, so the order of
            // adding matters: a derived entity joins an entry begun by its base class, but not the
            // other way round. Null lets AddEntity go on to another child or make a new one.
            return nullptr;
        }
    }
    return std::make_shared<CEntityAttrBase>(entity->objectId(), m_eventCallback);
}

std::shared_ptr<TEntityAttrData> CNormalEntAttrMge::GetTypeAttrData() {
    std::shared_ptr<TEntityAttrData> data = CSameTypeEntAttrMgeBase::GetTypeAttrData();
    // With no records there is no class to name, so the title from the base class stays.
    if (!m_records.empty()) {
        OdDbEntityPtr first = OdDbEntity::cast(m_records.front()->GetObjectId().safeOpenObject().get());
        if (!first) {
            throw OdError(eNotThatKindOfClass);
        }
        std::wstring name = first->isA()->name().c_str();
        // Removes each occurrence of the class prefix, searching from the start again after each
        // removal: "AcDbPoint" becomes "Point" and the title "图元[Point]".
        for (std::size_t at; (at = name.find(L"AcDb")) != std::wstring::npos;) {
            name.erase(at, 4);
        }
        data->name = CString(L"图元[") + CString(name.c_str()) + CString(L"]");
    }
    return data;
}
