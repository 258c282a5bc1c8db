// The drawing changes the edit operations commit, each as one recorded change: undo recording on,
// one undo record, one kit transaction that a kit error rolls back whole.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"

class OdGsView;

// Runs work as one recorded change of the database. A kit error is logged as prefix + its description
// ("%s" in prefix), any other exception as prefix + " Unknown exception is caught..."; either aborts
// the transaction (nothing of the change stays) and answers false.
bool RunRecordedChange(OdDbDatabase* db, const std::function<void()>& work, const wchar_t* kitErrorFormat,
                       const wchar_t* otherErrorLine);

// Transforms the entities in place, or with newIds clones each into the current space, transforms the
// clone and collects its id. True when every entity was done; on failure nothing changes.
bool TransformEntities(OdDbDatabase* db, const std::vector<OdDbObjectId>& ids, const OdGeMatrix3d& matrix,
                       std::shared_ptr<std::vector<OdDbObjectId>> newIds = nullptr);

// The centre and the size of the entities' combined extents as the view sees them (boxes taken in the
// view's own axes): (0, 0, 0) and (0, 0) when none has extents.
OdGePoint3d GetEntitiesExtentsCenter(OdGsView* view, const std::vector<OdDbObjectId>& ids);
void GetEntitiesExtentsSize(OdGsView* view, const std::vector<OdDbObjectId>& ids, double& width, double& height);

// The block record of the database's current space (the active layout's block).
OdDbObjectId CurrentSpaceId(OdDbDatabase* db);
