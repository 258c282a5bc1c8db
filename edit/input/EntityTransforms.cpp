/*
 * Transforms drawing entities as a single undoable change and measures a selection along the axes
 * of the view. TransformEntities runs its loop inside a CRecordedChange, which pairs undo
 * recording with a kit transaction: reaching Commit keeps the work, and leaving by another way
 * rolls it back. The centre and size functions both go through EyeBox, which gives one entity's
 * box in eye coordinates or nothing, so they skip entities without extents. A wrong kind of id is
 * not skipped there: OpenEntity throws, and these two functions let the error reach their caller.
 */
#include "edit/input/EntityTransforms.h"

#include <cmath>
#include <optional>

#include "edit/input/DrawParamInputWnd.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeContext.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/gs/GsView.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

namespace {

double Tol() {
    // Read from the kit's global tolerance on each call, so a change to gTol takes effect at once.
    return OdGeContext::gTol.equalPoint();
}

// Keeps undo recording on for exactly one change and turns it off on every way out.
class CRecordedChange {
public:
    // Recording has to be on before the undo record starts, and the record before the transaction,
    // so that what the transaction does lands in that record.
    explicit CRecordedChange(OdDbDatabase* db) : m_db(db) {
        m_db->disableUndoRecording(false);
        m_db->startUndoRecord();
        m_db->startTransaction();
        m_open = true;
    }
    ~CRecordedChange() {
        // Still open means neither Commit nor Abort finished, for example because of an exception.
        // The rollback comes before recording is switched off.
        if (m_open) {
            m_db->abortTransaction();
        }
        m_db->disableUndoRecording(true);
    }
    void Commit() {
        m_db->endTransaction();
        // Cleared only after endTransaction returns; if that call throws, the change still counts
        // as open and Abort rolls it back.
        m_open = false;
    }
    void Abort() {
        if (m_open) {
            m_db->abortTransaction();
            m_open = false;
        }
    }

private:
    OdDbDatabase* m_db;
    bool m_open = false;
};

// Never returns null: an id that cannot be opened or is not an entity ends in an OdError.
OdDbEntityPtr OpenEntity(const OdDbObjectId& id) {
    OdDbObjectPtr object = id.safeOpenObject(OdDb::kForRead);
    OdDbEntityPtr entity = OdDbEntity::cast(object.get());
    if (!entity) {
        throw OdError(eNotThatKindOfClass);
    }
    return entity;
}

// The entity's box in the eye frame; nothing when it has no extents.
std::optional<OdGeExtents3d> EyeBox(const OdDbObjectId& id, const OdGeMatrix3d& worldToEye) {
    OdDbEntityPtr entity = OpenEntity(id);
    OdGeExtents3d box;
    // Transforming a clone leaves the drawing's entity untouched and gives a box that fits the eye
    // axes. A line from (0,0) to (10,10) seen in a view turned by 45 degrees measures about 14.14
    // by 0 this way, while its world box carried over would measure 14.14 by 14.14.
    OdDbEntityPtr clone = OdDbEntity::cast(entity->clone().get());
    if (clone) {
        if (clone->transformBy(worldToEye) != eOk || clone->getGeomExtents(box) != eOk) {
            // Entities that cannot take the frame's transform are boxed in the world and the box is carried.
            if (entity->getGeomExtents(box) != eOk) {
                return std::nullopt;
            }
            box.transformBy(worldToEye);
        }
    } else {
        if (entity->getGeomExtents(box) != eOk) {
            return std::nullopt;
        }
        box.transformBy(worldToEye);
    }
    if (!box.isValidExtents()) {
        return std::nullopt;
    }
    return box;
}

}  // namespace

bool TransformEntities(OdDbDatabase* database, const std::vector<OdDbObjectId>& ids, const OdGeMatrix3d& m,
                       std::shared_ptr<std::vector<OdDbObjectId>> copies) {
    if (!database) {
        return false;
    }
    OdDbBlockTableRecordPtr space;
    try {
        // The target space is needed only for copies. It is opened before the change begins, so a
        // failure here leaves no undo record or transaction behind.
        if (copies) {
            OdDbObjectPtr object = database->getActiveLayoutBTRId().openObject(OdDb::kForWrite);
            if (!object) {
                return false;
            }
            space = OdDbBlockTableRecord::cast(object.get());
            if (!space) {
                throw OdError(eNotThatKindOfClass);
            }
        }
    } catch (const OdError& e) {
        LogDebug(L"Transform entities exception:%s", e.description().c_str());
        return false;
    }
    CRecordedChange change(database);
    try {
        for (const OdDbObjectId& id : ids) {
            OdDbObjectPtr object = id.openObject(OdDb::kForWrite);
            if (!object) {
                continue;
            }
            OdDbEntityPtr entity = OdDbEntity::cast(object.get());
            if (!entity) {
                throw OdError(eNotThatKindOfClass);
            }
            if (!copies) {
                if (entity->transformBy(m) != eOk) {
                    throw OdError(eNotApplicable, L"transformBy");
                }
                continue;
            }
            OdDbEntityPtr clone = OdDbEntity::cast(entity->clone().get());
            if (!clone) {
                change.Abort();
                return false;
            }
            if (clone->transformBy(m) != eOk) {
                throw OdError(eNotApplicable, L"transformBy");
            }
            // The clone is transformed before it is appended, so it enters the space already in
            // its final place.
            copies->push_back(space->appendOdDbEntity(clone.get()));
        }
        change.Commit();
        return true;
    } catch (const OdError& e) {
        LogDebug(L"Transform entities exception:%s", e.description().c_str());
    } catch (...) {
        LogDebug(L"Transform entities exception: Unknown exception is caught...");
    }
    change.Abort();
    if (copies) {
        // Ids of copies the abort took back would name nothing.
        copies->clear();
    }
    return false;
}

OdGePoint3d GetEntitiesExtentsCenter(OdGsView* view, const std::vector<OdDbObjectId>& ids) {
    const TEyeFrame eye = EyeFrameOf(view);
    bool any = false;
    OdGePoint3d lo, hi;
    for (const OdDbObjectId& id : ids) {
        const std::optional<OdGeExtents3d> box = EyeBox(id, eye.worldToEye);
        if (!box) {
            continue;
        }
        if (!any) {
            lo = box->minPoint();
            hi = box->maxPoint();
            any = true;
            continue;
        }
        lo.x = std::min(lo.x, box->minPoint().x);
        lo.y = std::min(lo.y, box->minPoint().y);
        hi.x = std::max(hi.x, box->maxPoint().x);
        hi.y = std::max(hi.y, box->maxPoint().y);
    }
    if (!any || (hi - lo).length() <= 0) {
        return OdGePoint3d(0, 0, 0);
    }
    // The middle is taken along the eye axes and only then carried to the world: x from 2 to 6 and
    // y from 1 to 5 give (4, 3) in the eye frame.
    OdGePoint3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    centre.transformBy(eye.eyeToWorld);
    return centre;
}

void GetEntitiesExtentsSize(OdGsView* view, const std::vector<OdDbObjectId>& ids, double& width,
                            double& height) {
    const TEyeFrame eye = EyeFrameOf(view);
    width = 0;
    height = 0;
    for (const OdDbObjectId& id : ids) {
        const std::optional<OdGeExtents3d> box = EyeBox(id, eye.worldToEye);
        if (!box) {
            continue;
        }
        // The two sides are maximised separately and may come from different entities: boxes of 10
        // by 2 and 3 by 8 give 10 by 8.
        width = std::max(width, std::fabs(box->maxPoint().x - box->minPoint().x));
        height = std::max(height, std::fabs(box->maxPoint().y - box->minPoint().y));
    }
    if (width <= Tol()) {
        width = 1;
    }
    if (height <= Tol()) {
        height = 1;
    }
}

bool IsValueBetween(double a, double b, double value) {
    const double t = Tol();
    if (a < b) {
        return a - t <= value && value <= b + t;
    }
    // With a = 350 and b = 10, 180 lies in the gap between 10 and 350 and is outside, while 355
    // and 5 are inside. When a equals b there is no gap, so every value is inside.
    return !(b + t < value && value < a - t);
}
