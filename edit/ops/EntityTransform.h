// The drawing changes the edit operations commit, each as one recorded change: undo recording on,
// one undo record, one kit transaction that a kit error rolls back whole.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "edit/input/EntityTransforms.h"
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

// Transforming entities and measuring them in the view: edit/input/EntityTransforms.h.

// Inside a recorded change: copies of the entities, each transformed by matrix when there is one,
// appended to the current space; answers their ids. Raises the kit's error on an id that is not an
// entity or a copy that cannot be made or transformed.
std::vector<OdDbObjectId> CloneIntoCurrentSpace(OdDbDatabase* db, const std::vector<OdDbObjectId>& ids,
                                                const OdGeMatrix3d* matrix);

// Inside a recorded change: erases each id that opens as an entity (the rest are passed over).
void EraseEntities(const std::vector<OdDbObjectId>& ids);

// The block record of the database's current space (the active layout's block).
OdDbObjectId CurrentSpaceId(OdDbDatabase* db);
