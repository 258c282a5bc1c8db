/*
 * Finds the program's measure objects by the marks they carry and changes them across a whole
 * drawing. MarkText reads a mark, IsMeasureLayer and IsMeasureObject judge by it, and the erasing
 * and recolouring functions filter with them while they walk the layout blocks through
 * ForEachEntity. Applying the settings differs: it takes dimensions without asking for a mark and
 * also goes down into inserted block definitions. The three changing functions run their body
 * through RunRecordedChange and tell the view afterwards, only on success. EnsureMarkApp has to
 * run before a mark is written.
 */
#include "measure/MeasureDimensions.h"

#include <functional>
#include <set>
#include <vector>

#include "app/DebugLog.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "measure/CustomEntityType.h"
#include "measure/DimensionDraggerBase.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureHooks.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// CommitMeasureBlock spells the same name out when it writes the mark. The two must stay equal, or
// committed blocks are no longer recognised here.
constexpr const wchar_t* kMarkApp = L"QZPLANORA";

// The record text of the mark: the application item followed by one string.
std::wstring MarkText(const OdDbObject* object) {
    // A null object, a missing mark and a mark of another shape all give an empty string, which
    // callers read as "not marked". Items after the first string are ignored.
    OdResBufPtr rb = object ? object->xData(kMarkApp) : OdResBufPtr();
    if (!rb || rb->restype() != OdResBuf::kDxfRegAppName) {
        return {};
    }
    OdResBufPtr text = rb->next();
    if (!text || text->restype() != OdResBuf::kDxfXdAsciiString) {
        return {};
    }
    return text->getString().str();
}

// Every block record that is a layout (model space and the paper spaces).
std::vector<OdDbObjectId> LayoutBlocks(OdDbDatabase* db) {
    std::vector<OdDbObjectId> out;
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getBlockTableId().safeOpenObject().get());
    if (!table) {
        return out;
    }
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(it->getRecordId().openObject().get());
        if (block && block->isLayout()) {
            out.push_back(it->getRecordId());
        }
    }
    return out;
}

// Hands out ids rather than open objects, so that the callback can look at an entity for reading
// and open for writing only what it will change. A block that doesn't open counts as empty.
void ForEachEntity(const OdDbObjectId& blockId, const std::function<void(const OdDbObjectId&)>& fn) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject().get());
    if (!block) {
        return;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        fn(it->objectId());
    }
}

}  // namespace

// Looks the name up first, so repeated calls add nothing. A kit error is logged and not passed on;
// the caller gets no sign of it. CommitMeasureBlock calls this before its recorded change begins,
// so the registration is not part of that change.
void EnsureMarkApp(OdDbDatabase* db) {
    if (!db || !db->symbolIdByName(OdDbField::kRegAppTable, kMarkApp).isNull()) {
        return;
    }
    try {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(db->getRegAppTableId().safeOpenObject(OdDb::kForWrite).get());
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(kMarkApp);
        table->add(app.get());
    } catch (const OdError& e) {
        LogDebugLine(L"Register application QZPLANORA error:%s", e.description().c_str());
    }
}

// Any non-empty text is enough here. For blocks, by contrast, IsMeasureObject requires text that
// ParseCustomEntityType understands.
bool IsMeasureLayer(const OdDbObjectId& layerId) {
    OdDbObjectPtr layer = layerId.openObject();
    return layer && !MarkText(layer.get()).empty();
}

// A dimension carries no mark of its own that is looked at: its layer alone decides, so a
// dimension moved onto a measure layer counts too.
bool IsMeasureObject(const OdDbEntity* entity) {
    if (!entity) {
        return false;
    }
    // The mark sits on the block definition, not on the reference, so every reference to a marked
    // block counts, whatever its layer. An unmarked block's reference is refused even on a measure
    // layer.
    if (OdDbBlockReference* reference = OdDbBlockReference::cast(entity).get()) {
        OdDbObjectPtr block = reference->blockTableRecord().openObject();
        return ParseCustomEntityType(MarkText(block.get())) != nullptr;
    }
    return OdDbDimension::cast(entity) && IsMeasureLayer(entity->layerId());
}

// Only entities standing directly in a layout are reached, not those inside block definitions. The
// answer 0 means nothing to erase or no database; -1 is kept for a failed change.
int DeleteAllMeasureDimensions(OdDbDatabase* db, ICadViewWndBase* view) {
    if (!db) {
        return 0;
    }
    int erased = 0;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            // Set again inside the body so that a run counts from zero.
            erased = 0;
            for (const OdDbObjectId& blockId : LayoutBlocks(db)) {
                ForEachEntity(blockId, [&](const OdDbObjectId& id) {
                    OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
                    // The read-only look comes first, so foreign entities are never opened for
                    // writing. An id that is no entity gives a null pointer, which IsMeasureObject
                    // answers with false.
                    if (IsMeasureObject(e.get())) {
                        OdDbEntityPtr w = OdDbEntity::cast(id.safeOpenObject(OdDb::kForWrite).get());
                        // A refused erase has to throw: only then does the whole change fail and
                        // the caller get -1 instead of a count that is too high.
                        odThrowIfFailed(w->erase());
                        ++erased;
                    }
                });
            }
        },
        L"Delete all measure dimensions error:%s",
        L"Delete all measure dimensions error: Unknown exception is caught...");
    if (!ok) {
        return -1;
    }
    if (view && erased > 0) {
        std::vector<OdDbEntityPtr> none;
        view->OnEntitiesChanged(none);
    }
    return erased;
}

// Every dimension found is restyled, on a measure layer or not. A missing database or hub answers
// false without touching anything.
bool ApplySettingsToAllMeasureDimensions(OdDbDatabase* db, const std::shared_ptr<CMeasureNormalParamMge>& hub,
                                         ICadViewWndBase* view) {
    if (!db || !hub) {
        return false;
    }
    const bool ok = RunRecordedChange(
        db,
        [&] {
            // Layouts first, then the definitions their block references insert (each block once,
            // nested definitions followed as they are found).
            std::vector<OdDbObjectId> pending = LayoutBlocks(db);
            // Starting with the layouts in the set and inserting each definition once keeps the
            // walk finite and the work single. If model space inserts A twice and A inserts B, the
            // first reference queues A, the second is skipped, and B is queued when A is walked:
            // three blocks for three references.
            std::set<OdDbObjectId> seen(pending.begin(), pending.end());
            while (!pending.empty()) {
                const OdDbObjectId blockId = pending.back();
                pending.pop_back();
                ForEachEntity(blockId, [&](const OdDbObjectId& id) {
                    OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
                    if (OdDbBlockReference* ref = OdDbBlockReference::cast(e.get()).get()) {
                        if (seen.insert(ref->blockTableRecord()).second) {
                            pending.push_back(ref->blockTableRecord());
                        }
                        return;
                    }
                    if (OdDbDimension::cast(e.get())) {
                        OdDbDimensionPtr d = OdDbDimension::cast(id.safeOpenObject(OdDb::kForWrite).get());
                        ApplyMeasureSettingsToDimension(d.get(), *hub);
                        // A dimension is drawn from its own generated block, so new settings show
                        // only after that block is rebuilt.
                        odThrowIfFailed(d->recomputeDimBlock());
                    }
                });
            }
        },
        L"Change all dimension entity error:%s",
        L"Change all dimension entity error: Unknown exception is caught...");
    // No count is kept here, so the view is told after every successful run, even one that found
    // no dimension.
    if (ok && view) {
        std::vector<OdDbEntityPtr> none;
        view->OnEntitiesChanged(none);
    }
    return ok;
}

// Takes only objects that are both on this layer and measure objects; other entities on the layer
// keep their colour.
int SetMeasureDimensionsColor(OdDbDatabase* db, const OdDbObjectId& layerId, const OdCmColor& color) {
    if (!db) {
        return 0;
    }
    // Dimension variables DIMCLRD, DIMCLRE and DIMCLRT keep index colours only.
    const std::int16_t index = color.colorIndex();
    int changed = 0;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            changed = 0;
            // The measure tools draw into the active layout: model space and every paper layout.
            for (const OdDbObjectId& blockId : LayoutBlocks(db)) {
                ForEachEntity(blockId, [&](const OdDbObjectId& id) {
                    OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
                    // The cheap layer comparison stands before IsMeasureObject, which may have to
                    // open a layer or a block.
                    if (!e || e->layerId() != layerId || !IsMeasureObject(e.get())) {
                        return;
                    }
                    OdDbEntityPtr w = OdDbEntity::cast(id.safeOpenObject(OdDb::kForWrite).get());
                    w->setColor(color);
                    if (OdDbDimension* d = OdDbDimension::cast(w.get()).get()) {
                        // The entity colour alone does not reach the parts of a dimension that
                        // have colour variables of their own, so these are overridden with the
                        // same index. The rebuild after it makes the new colours visible.
                        SetDimensionOverrides(d, {TDimOverride::Int(176, index), TDimOverride::Int(177, index),
                                                  TDimOverride::Int(178, index)});
                        odThrowIfFailed(d->recomputeDimBlock());
                    }
                    ++changed;
                });
            }
        },
        L"Change dimension entity color error:%s",
        L"Change dimension entity color error: Unknown exception is caught...");
    return ok ? changed : -1;
}

// Gives the view a way to erase the measures without depending on this code; it has to run before
// the view uses the hook.
void InstallMeasureHooks() {
    SetDeleteAllMeasureDimensionsHook(
        [](OdDbDatabase* db, ICadViewWndBase* view) { return DeleteAllMeasureDimensions(db, view); });
}
