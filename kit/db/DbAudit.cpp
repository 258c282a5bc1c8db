// Checking and repairing a drawing.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdThreads.h"

namespace {

// Calls look(part, object) for every object of the drawing, side by side on the kept threads, each
// object opened by one thread only; `look` reads nothing but that object. part < the returned count
// names the thread's share, so that what each share finds can be kept apart and joined in handle
// order: part p holds objects before those of part p + 1. A large drawing's million objects are
// looked at in a tenth of the time, and the drawing is not shown before its audit is done.
template <typename Look>
unsigned lookAtObjectsSideBySide(const OdDbDatabase* db, Look look) {
    const std::vector<OdDbObjectId> ids = db->objectIds();
    constexpr std::size_t kObjectsPerPart = 8192;
    const unsigned width = std::max(1u, std::thread::hardware_concurrency());
    const unsigned parts = static_cast<unsigned>(
        std::min<std::size_t>(width, (ids.size() + kObjectsPerPart - 1) / kObjectsPerPart));
    if (parts <= 1) {
        for (const OdDbObjectId& id : ids)
            if (OdDbObjectPtr obj = id.openObject())
                look(0u, id, obj.get());
        return 1;
    }
    odRunOnThreads(parts, [&](unsigned part) {
        const std::size_t begin = ids.size() * part / parts, end = ids.size() * (part + 1) / parts;
        for (std::size_t i = begin; i < end; ++i)
            if (OdDbObjectPtr obj = ids[i].openObject())
                look(part, ids[i], obj.get());
    });
    return parts;
}

// What an object's own audit would report, counted and not printed; it never asks to fix.
class CountingAudit : public OdDbAuditInfo {
public:
    void printError(const OdDbObject*, const OdString&, const OdString&, const OdString&) override {}
    void printError(const OdString&, const OdString&, const OdString&, const OdString&) override {}
};

// Calls look(i) for every i below n: side by side on the kept threads, in parts of at least 8192, when
// there are that many; each index is looked at by one thread only.
template <typename Look>
void lookAtIndicesSideBySide(std::size_t n, Look look) {
    constexpr std::size_t kPerPart = 8192;
    const unsigned parts = static_cast<unsigned>(std::clamp<std::size_t>(
        (n + kPerPart - 1) / kPerPart, 1, std::max(1u, std::thread::hardware_concurrency())));
    auto share = [&](unsigned part) {
        const std::size_t begin = n * part / parts, end = n * (part + 1) / parts;
        for (std::size_t i = begin; i < end; ++i)
            look(i);
    };
    if (parts <= 1)
        share(0);
    else
        odRunOnThreads(parts, share);
}

bool usable(const OdDbObjectId& id) {
    return !id.isNull() && id.isValid() && !id.isErased();
}

bool hasAbsurdCoordinates(const OdDbEntity* ent) {
    constexpr double kFar = 1e20;
    // A frame whose header gives no sane corners (its extents are refused, so look at the header).
    if (auto ole = OdDbOle2Frame::cast(ent); !ole.isNull())
        return ole->hasAbsurdCorners();
    OdGeExtents3d ext;
    if (ent->getGeomExtents(ext) != eOk)
        return false;
    const OdGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
    for (double c : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!(c >= -kFar && c <= kFar))
            return true;
    return false;
}

OdString handleOf(const OdDbObjectId& id) {
    return id.isNull() ? OdString(L"null") : id.getHandle().ascii();
}

// Layouts and their blocks name each other: a layout whose block is gone is linked to the block that
// names it (or to a new paper-space block), and a block names the layout that names it, or none.
void auditLayouts(OdDbDatabase* db, OdDbAuditInfo* info, const OdDbSymbolTablePtr& blocks) {
    bool fix = info->fixErrors();
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    if (!layouts)
        return;
    std::vector<std::pair<OdString, OdDbObjectId>> entries;
    for (auto it = layouts->newIterator(); !it->done(); it->next())
        entries.emplace_back(it->name(), it->objectId());
    // Layouts whose block names them back keep it first; the others must not take it from them.
    std::stable_partition(entries.begin(), entries.end(), [](const auto& entry) {
        OdDbLayoutPtr layout = OdDbLayout::cast(entry.second.openObject());
        OdDbBlockTableRecordPtr block =
            layout ? OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject()) : nullptr;
        return block && block->getLayoutId() == entry.second;
    });
    std::map<OdDbObjectId, OdDbObjectId> blockOfLayout;
    for (const auto& [name, layoutId] : entries) {
        OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.openObject());
        if (!layout || blockOfLayout.count(layoutId))
            continue;  // not a layout, or one listed twice
        OdDbObjectId blockId = layout->getBlockTableRecordId();
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
        bool taken = false;
        for (const auto& [l, b] : blockOfLayout)
            taken = taken || b == blockId;
        if (block && usable(blockId) && !taken) {
            blockOfLayout[layoutId] = blockId;
            continue;
        }
        // The block that names this layout, else model space for "Model", else a paper-space block no
        // layout has, else a new one.
        // A block another layout has already is never taken twice.
        auto used = [&](const OdDbObjectId& id) {
            for (const auto& [l, bl] : blockOfLayout) {
                if (bl == id)
                    return true;
            }
            return false;
        };
        OdDbObjectId found;
        for (const auto& id : blocks->recordIds()) {
            OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(id.openObject());
            if (b && !used(id) && b->getLayoutId() == layoutId)
                found = id;
        }
        if (found.isNull() && name.iCompare(L"Model") == 0 && !used(db->getModelSpaceId()))
            found = db->getModelSpaceId();
        if (found.isNull()) {
            for (const auto& id : blocks->recordIds()) {
                OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(id.openObject());
                if (b && !used(id) && id != db->getModelSpaceId() && b->isLayout() &&
                    !OdDbLayout::cast(b->getLayoutId().openObject()))
                    found = id;
            }
        }
        info->errorsFound(1);
        info->printError(layout.get(), L"block " + handleOf(blockId), L"the layout's own block",
                         found.isNull() ? OdString(L"new paper-space block") : L"block " + handleOf(found));
        if (!fix)
            continue;
        if (found.isNull()) {
            OdDbBlockTableRecordPtr fresh = OdDbBlockTableRecord::createObject();
            OdString base = L"*Paper_Space";
            OdString freshName = base;
            for (int n = 0; blocks->has(freshName); ++n)
                freshName = base + OdString::fromUtf8(std::to_string(n));
            fresh->setName(freshName);
            blocks->upgradeOpen();
            found = blocks->add(fresh);
        }
        layout->upgradeOpen();
        layout->setBlockTableRecordId(found);
        if (OdDbBlockTableRecordPtr linked = OdDbBlockTableRecord::cast(found.openObject(OdDb::kForWrite)))
            linked->setLayoutId(layoutId);
        blockOfLayout[layoutId] = found;
        info->errorsFixed(1);
    }
    for (const auto& id : blocks->recordIds()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        if (!block)
            continue;
        OdDbObjectId want;
        for (const auto& [l, b] : blockOfLayout) {
            if (b == id)
                want = l;
        }
        // Blocks of R13 and R14 drawings name no layout: only a wrong name is an error.
        if (block->getLayoutId() == want || block->getLayoutId().isNull())
            continue;
        info->errorsFound(1);
        info->printError(block.get(), L"layout " + handleOf(block->getLayoutId()),
                         L"the layout naming the block", L"layout " + handleOf(want));
        if (fix) {
            block->upgradeOpen();
            block->setLayoutId(want);
            info->errorsFixed(1);
        }
    }
}

// A block may not hold itself, directly or through other blocks: the insert that closes such a loop
// goes. The blocks being walked are a stack of its own, not the thread's: a damaged file may chain a
// hundred thousand blocks.
void auditBlockLoops(OdDbAuditInfo* info, const OdDbSymbolTablePtr& blocks) {
    std::map<OdDbObjectId, int> state;  // 1 being walked, 2 done
    struct Walked {
        OdDbObjectId id;
        OdDbBlockTableRecordPtr block;
        OdDbObjectIdArray ids;
        std::size_t next = 0;
    };
    std::vector<Walked> walking;
    auto enter = [&](const OdDbObjectId& blockId) {
        state[blockId] = 1;
        Walked w;
        w.id = blockId;
        w.block = OdDbBlockTableRecord::cast(blockId.openObject());
        if (w.block) {
            // Only its block references can lead on: picked out side by side, kept in order.
            const OdDbObjectIdArray& all = w.block->entityIds();
            std::vector<std::uint8_t> isRef(all.size(), 0);
            lookAtIndicesSideBySide(all.size(), [&](std::size_t i) {
                isRef[i] = !OdDbBlockReference::cast(all[i].openObject()).isNull();
            });
            for (std::size_t i = 0; i < all.size(); ++i)
                if (isRef[i])
                    w.ids.push_back(all[i]);
        }
        walking.push_back(std::move(w));
    };
    for (const auto& root : blocks->recordIds()) {
        if (state[root] != 0)
            continue;
        enter(root);
        while (!walking.empty()) {
            Walked& w = walking.back();
            if (w.next == w.ids.size()) {
                state[w.id] = 2;
                walking.pop_back();
                continue;
            }
            const OdDbObjectId id = w.ids[w.next++];
            OdDbBlockReferencePtr ref = OdDbBlockReference::cast(id.openObject());
            if (!ref)
                continue;
            const OdDbObjectId target = ref->blockTableRecord();
            if (state[target] == 1) {
                info->errorsFound(1);
                info->printError(ref.get(), L"block " + handleOf(target),
                                 L"a block that does not hold itself", L"erased");
                if (info->fixErrors()) {
                    ref->upgradeOpen();
                    ref->erase();
                    w.block->upgradeOpen();
                    w.block->removeEntityId(id);
                    info->errorsFixed(1);
                }
            } else if (state[target] == 0 && usable(target)) {
                enter(target);
            }
        }
    }
}

// A real, point or vector value with a component that is not a finite number (NaN, infinite).
bool nonFinite(const OdDbFieldValue& v) {
    if (auto* d = std::get_if<double>(&v))
        return !std::isfinite(*d);
    if (auto* p = std::get_if<OdGePoint3d>(&v))
        return !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z);
    return false;
}

OdString shown(const OdDbFieldValue& v) {
    std::ostringstream out;
    if (auto* d = std::get_if<double>(&v))
        out << *d;
    else if (auto* p = std::get_if<OdGePoint3d>(&v))
        out << p->x << "," << p->y << "," << p->z;
    return OdString::fromUtf8(out.str());
}

// Values that are not finite numbers have no place in a drawing and no form in a file: each one of the
// header and of the objects' fields goes back to its default.
void auditNonFinite(OdDbDatabase* db, OdDbAuditInfo* info) {
    const bool fix = info->fixErrors();
    for (const OdDbHeaderVarDef& def : odDbHeaderVars()) {
        const OdDbFieldValue v = db->getSysVar(def.name);
        if (!nonFinite(v))
            continue;
        const OdDbFieldValue back = std::holds_alternative<double>(v)
                                        ? OdDbFieldValue(def.def[0])
                                        : OdDbFieldValue(OdGePoint3d(def.def[0], def.def[1], def.def[2]));
        info->errorsFound(1);
        info->printError(OdString(L"$") + def.name, shown(v), L"a finite number", shown(back));
        if (fix) {
            db->setSysVar(def.name, back);
            info->errorsFixed(1);
        }
    }
    // Found side by side, reported and mended one by one in handle order.
    const auto isNumber = [](const OdDbFieldDef& def) {
        return def.type == OdDbField::kDouble || def.type == OdDbField::kAngle ||
               def.type == OdDbField::kPoint2d || def.type == OdDbField::kPoint3d ||
               def.type == OdDbField::kVector3d;
    };
    std::vector<std::vector<OdDbObjectId>> found(std::max(1u, std::thread::hardware_concurrency()));
    lookAtObjectsSideBySide(db, [&](unsigned part, const OdDbObjectId& id, const OdDbObject* obj) {
        if (!obj->fieldTable())
            return;
        for (unsigned row = 0; row < obj->numFields(); ++row) {
            if (isNumber(obj->fieldDef(row)) && nonFinite(obj->getField(row))) {
                found[part].push_back(id);
                return;
            }
        }
    });
    std::vector<OdDbObjectId> ids;
    for (const auto& part : found)
        ids.insert(ids.end(), part.begin(), part.end());
    for (const OdDbObjectId& id : ids) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj || !obj->fieldTable())
            continue;
        for (unsigned row = 0; row < obj->numFields(); ++row) {
            const OdDbFieldDef& def = obj->fieldDef(row);
            if (!isNumber(def))
                continue;
            const OdDbFieldValue v = obj->getField(row);
            if (!nonFinite(v))
                continue;
            const OdDbFieldValue back = def.defaultValue();
            info->errorsFound(1);
            info->printError(obj.get(), OdString::fromUtf8(def.name) + L" " + shown(v), L"a finite number",
                             shown(back));
            if (fix) {
                obj->upgradeOpen();
                obj->setField(row, back);
                info->errorsFixed(1);
            }
        }
    }
}

}  // namespace

namespace {

template <class Table>
void addMissingTable(OdDbDatabase* db, OdDbField::Table kind, const wchar_t* name, OdDbAuditInfo* info) {
    if (!db->getSymbolTableId(kind).isNull())
        return;
    info->errorsFound(1);
    info->printError(OdString(name), L"missing", L"present", L"created");
    if (!info->fixErrors())
        return;
    OdSmartPtr<Table> table = Table::createObject();
    db->setSymbolTableId(kind, db->addOdDbObject(table));
    info->errorsFixed(1);
}

void auditMissingTables(OdDbDatabase* db, OdDbAuditInfo* info) {
    addMissingTable<OdDbBlockTable>(db, OdDbField::kBlockTable, L"Block table", info);
    addMissingTable<OdDbLayerTable>(db, OdDbField::kLayerTable, L"Layer table", info);
    addMissingTable<OdDbTextStyleTable>(db, OdDbField::kTextStyleTable, L"Text style table", info);
    addMissingTable<OdDbLinetypeTable>(db, OdDbField::kLinetypeTable, L"Linetype table", info);
    addMissingTable<OdDbViewTable>(db, OdDbField::kViewTable, L"View table", info);
    addMissingTable<OdDbUCSTable>(db, OdDbField::kUCSTable, L"UCS table", info);
    addMissingTable<OdDbViewportTable>(db, OdDbField::kViewportTable, L"Viewport table", info);
    addMissingTable<OdDbRegAppTable>(db, OdDbField::kRegAppTable, L"Registered application table", info);
    addMissingTable<OdDbDimStyleTable>(db, OdDbField::kDimStyleTable, L"Dimension style table", info);
}

}  // namespace

OdResult OdDbDatabase::auditDatabase(OdDbAuditInfo* info) {
    if (!info)
        return eInvalidInput;
    bool fix = info->fixErrors();

    // The tables and the records every drawing needs. A drawing recovered from a damaged file can
    // lack a table whose control object was lost: an empty one stands in, so that the rest is kept.
    auditMissingTables(this, info);
    if (!getBlockTableId().isNull() && getModelSpaceId().isNull()) {
        info->errorsFound(1);
        info->printError(odDbModelSpaceName(), L"missing", L"present", L"created");
        if (fix) {
            OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(getBlockTableId().openObject(OdDb::kForWrite));
            OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::createObject();
            model->setName(odDbModelSpaceName());
            blocks->add(model);
            info->errorsFixed(1);
        }
    }
    if (getBlockTableId().isNull() || getLayerTableId().isNull() || getModelSpaceId().isNull()) {
        info->errorsFound(1);
        info->printError(OdString(L"Database"), L"missing symbol tables", L"all tables present", L"");
        return eOk;  // nothing below can be checked or rebuilt sensibly
    }
    if (getLayerZeroId().isNull()) {
        info->errorsFound(1);
        info->printError(OdString(L"Layer 0"), L"missing", L"present", L"created");
        if (fix) {
            OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(getLayerTableId().openObject(OdDb::kForWrite));
            OdDbLayerTableRecordPtr zero = OdDbLayerTableRecord::createObject();
            zero->setName(L"0");
            layers->add(zero);
            info->errorsFixed(1);
        }
    }

    // Header variables that name records.
    const struct {
        const wchar_t* var;
        OdDbObjectId fallback;
    } kRefs[] = {{L"CLAYER", getLayerZeroId()},
                 {L"CELTYPE", getLinetypeByLayerId()},
                 {L"TEXTSTYLE", getTextStyleStandardId()},
                 {L"DIMSTYLE", getDimStyleStandardId()}};
    for (const auto& ref : kRefs) {
        OdDbFieldValue v = getSysVar(ref.var);
        auto* id = std::get_if<OdDbObjectId>(&v);
        if (!id || usable(*id) || ref.fallback.isNull())
            continue;
        info->errorsFound(1);
        info->printError(OdString(ref.var), id->isNull() ? OdString(L"null") : id->getHandle().ascii(),
                         L"existing record", symbolName(ref.fallback));
        if (fix) {
            setSysVar(ref.var, ref.fallback);
            info->errorsFixed(1);
        }
    }

    auditNonFinite(this, info);

    // Every block lists only live entities it owns.
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(getBlockTableId().openObject());
    for (const auto& blockId : blocks->recordIds()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
        if (!block)
            continue;
        // Entries that are dead or owned elsewhere, and coordinates no drawing means (damaged files
        // give 10^115 and NaN), reported with the handle; the views leave such entities out of
        // zoom-to-extents. A large block's entities are looked at side by side on the kept threads
        // (each opened by one of them), reported in the block's order.
        const OdDbObjectIdArray& ids = block->entityIds();
        enum : std::uint8_t { kFine, kNotOwned, kAbsurd };
        std::vector<std::uint8_t> verdict(ids.size(), kFine);
        lookAtIndicesSideBySide(ids.size(), [&](std::size_t i) {
            if (!ids[i].isValid() || ids[i].ownerId() != blockId) {
                verdict[i] = kNotOwned;
                return;
            }
            OdDbEntityPtr ent = OdDbEntity::cast(ids[i].openObject());
            if (!ent.isNull() && hasAbsurdCoordinates(ent.get()))
                verdict[i] = kAbsurd;
        });
        OdDbObjectIdArray bad;
        std::vector<std::uint8_t> absurd(ids.size(), 0);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (verdict[i] == kNotOwned)
                bad.push_back(ids[i]);
            absurd[i] = verdict[i] == kAbsurd;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const OdDbObjectId& id = ids[i];
            if (!absurd[i])
                continue;
            OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
            if (!ent.isNull()) {
                info->errorsFound(1);
                info->printError(ent.get(), L"Coordinates of entity " + id.getHandle().ascii(),
                                 L"finite, within 1e20", L"left out of the extents");
            }
        }
        for (const auto& id : bad) {
            info->errorsFound(1);
            info->printError(block.get(), L"Entity " + id.getHandle().ascii(), L"owned by the block",
                             L"removed");
            if (fix) {
                block->upgradeOpen();
                block->removeEntityId(id);
                info->errorsFixed(1);
            }
        }
    }

    auditLayouts(this, info, blocks);
    auditBlockLoops(info, blocks);

    // Every entity has a live owner at the end of a chain that does not come back to it; an entity
    // without one moves to model space.
    OdDbObjectId model = getModelSpaceId();
    OdDbObjectIdArray homeless;
    // What lies above each owner, to the top of its chain or to where the chain comes back on itself:
    // the entities of a drawing share a few owners, whose chains are walked once.
    std::map<OdDbObjectId, std::vector<OdDbObjectId>> above;
    auto chainAbove = [&](const OdDbObjectId& first) -> const std::vector<OdDbObjectId>& {
        auto [it, added] = above.try_emplace(first);
        if (added) {
            std::set<OdDbObjectId> seen{first};
            for (OdDbObjectId owner = first;;) {
                OdDbObjectPtr up = owner.openObject();
                owner = up ? up->ownerId() : OdDbObjectId();
                if (owner.isNull())
                    break;
                it->second.push_back(owner);
                if (!seen.insert(owner).second)
                    break;
            }
        }
        return it->second;
    };
    // Side by side: the entities whose owner is dead, and the owners met. Only an owner's ancestor can
    // be in a chain above it, so once the few chains are walked, only those ancestors that are entities
    // are looked at again; they join the dead-owner ones in the drawing's order.
    std::vector<OdDbObjectId> ids = objectIds();
    constexpr std::size_t kObjectsPerPart = 8192;
    const unsigned parts =
        static_cast<unsigned>(std::clamp<std::size_t>((ids.size() + kObjectsPerPart - 1) / kObjectsPerPart, 1,
                                                      std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::vector<std::size_t>> deadOwner(parts);
    std::vector<std::vector<OdDbObjectId>> ownersMet(parts);
    auto look = [&](unsigned part) {
        const std::size_t begin = ids.size() * part / parts, end = ids.size() * (part + 1) / parts;
        OdDbObjectId last;
        for (std::size_t i = begin; i < end; ++i) {
            OdDbObjectPtr obj = ids[i].openObject();
            if (!obj || !OdDbEntity::cast(obj))
                continue;
            const OdDbObjectId owner = obj->ownerId();
            if (owner.isNull() || !usable(owner))
                deadOwner[part].push_back(i);
            else if (owner != ids[i] && owner != last)
                ownersMet[part].push_back(last = owner);
        }
    };
    if (parts <= 1)
        look(0);
    else
        odRunOnThreads(parts, look);
    std::set<OdDbObjectId> ancestors;
    for (const auto& part : ownersMet)
        for (const OdDbObjectId& owner : part)
            for (const OdDbObjectId& up : chainAbove(owner))
                ancestors.insert(up);
    // An entity whose chain comes back to it (damage): found among the ancestors.
    std::set<OdDbObjectId> looped;
    for (const OdDbObjectId& id : ancestors) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj || !OdDbEntity::cast(obj))
            continue;
        const OdDbObjectId owner = obj->ownerId();
        if (owner.isNull() || !usable(owner) || owner == id)
            continue;
        const std::vector<OdDbObjectId>& chain = chainAbove(owner);
        if (std::find(chain.begin(), chain.end(), id) != chain.end())
            looped.insert(id);
    }
    std::vector<std::size_t> at;
    for (const auto& part : deadOwner)
        at.insert(at.end(), part.begin(), part.end());
    if (!looped.empty()) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (looped.count(ids[i]))
                at.push_back(i);
        std::sort(at.begin(), at.end());
    }
    for (std::size_t i : at)
        homeless.push_back(ids[i]);
    ids = std::vector<OdDbObjectId>();
    for (const auto& id : homeless) {
        OdDbObjectPtr obj = id.openObject();
        info->errorsFound(1);
        if (obj->isKindOf(OdDbBlockBegin::desc()) || obj->isKindOf(OdDbBlockEnd::desc())) {
            // The markers of a block that is gone mark nothing: in model space they would be drawn
            // as entities of their own.
            info->printError(obj.get(), L"owner " + handleOf(obj->ownerId()), L"a live owner", L"erased");
            if (fix) {
                obj->upgradeOpen();
                obj->erase();
                info->errorsFixed(1);
            }
            continue;
        }
        info->printError(obj.get(), L"owner " + handleOf(obj->ownerId()), L"a live owner", L"model space");
        if (fix) {
            // Off the list of the block it was in, if that is still there.
            if (OdDbBlockTableRecordPtr old =
                    OdDbBlockTableRecord::cast(obj->ownerId().openObject(OdDb::kForWrite)))
                old->removeEntityId(id);
            OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(model.openObject(OdDb::kForWrite));
            obj->upgradeOpen();
            obj->setOwnerId(model);
            ms->appendLoadedEntity(id);
            info->errorsFixed(1);
        }
    }

    // Three looks at every object, made in one walk side by side (each walk opens a million objects on a
    // large drawing): the applications extended data names, the dictionaries with a dead entry, and the
    // objects whose own audit finds something (read only, without fixing, into a count of its own).
    // What they found is then reported and mended one step after the other, in the drawing's order; an
    // object's own audit runs for real after the registrations and dictionary repairs, as before.
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(getRegAppTableId().openObject());
    const unsigned width = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::set<OdString>> named(width);
    std::vector<std::vector<OdDbObjectId>> deadNamed(width);
    std::vector<std::vector<OdDbObjectId>> flagged(width);
    lookAtObjectsSideBySide(this, [&](unsigned part, const OdDbObjectId& id, const OdDbObject* obj) {
        if (apps) {
            for (const auto& chain : obj->xDataChains()) {
                OdString app = chain ? chain->getString() : OdString();
                if (!app.isEmpty())
                    named[part].insert(app);
            }
        }
        if (OdDbDictionaryPtr dict = OdDbDictionary::cast(obj)) {
            for (auto it = dict->newIterator(); !it->done(); it->next()) {
                if (!it->objectId().isNull() && !usable(it->objectId())) {
                    deadNamed[part].push_back(id);
                    break;
                }
            }
        }
        CountingAudit probe;
        const_cast<OdDbObject*>(obj)->audit(&probe);
        if (probe.numErrors() > 0)
            flagged[part].push_back(id);
    });

    // Extended data names registered applications only: the missing registrations are made.
    std::set<OdString> unregistered;
    if (apps) {
        for (const auto& part : named)
            for (const OdString& app : part)
                if (!apps->has(app))
                    unregistered.insert(app);
    }
    for (const auto& app : unregistered) {
        info->errorsFound(1);
        info->printError(app, L"unregistered application", L"registered", L"registered");
        if (fix) {
            OdDbRegAppTableRecordPtr record = OdDbRegAppTableRecord::createObject();
            record->setName(app);
            apps->upgradeOpen();
            apps->add(record);
            info->errorsFixed(1);
        }
    }

    // Dictionaries name only live objects: the few with a dead entry are mended one by one.
    for (const auto& part : deadNamed)
        for (const OdDbObjectId& id : part) {
            OdDbDictionaryPtr dict = OdDbDictionary::cast(id.openObject());
            if (!dict)
                continue;
            std::vector<std::pair<OdString, OdDbObjectId>> dead;
            for (auto it = dict->newIterator(); !it->done(); it->next()) {
                if (!it->objectId().isNull() && !usable(it->objectId()))
                    dead.emplace_back(it->name(), it->objectId());
            }
            for (const auto& [name, entry] : dead) {
                info->errorsFound(1);
                info->printError(dict.get(), L"entry " + name, L"a live object", L"removed");
                if (fix) {
                    dict->upgradeOpen();
                    // By its object: a damaged dictionary may hold the name twice, the live entry first.
                    dict->remove(entry);
                    info->errorsFixed(1);
                }
            }
        }

    // Only the objects whose own audit found something are audited for real, one by one in the
    // drawing's order (a million objects opened for write one after the other took a fifth of a second).
    for (const auto& part : flagged)
        for (const OdDbObjectId& id : part)
            if (OdDbObjectPtr obj = id.openObject(fix ? OdDb::kForWrite : OdDb::kForRead))
                obj->audit(info);
    return eOk;
}
