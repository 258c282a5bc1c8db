// Transforming entities of a drawing as one recorded change, and the measures the edit operations take
// of a selection in the view's screen frame: its centre and the size of its largest entity.
#pragma once

#include <memory>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"

class OdGsView;

// Transforms every entity of ids by m in one undo step and kit transaction; with copies, the entities
// stay and transformed clones go into the current space, their ids appended to copies. Objects that
// cannot be opened are skipped. A kit error aborts the transaction (nothing is changed), is logged and
// answers false.
bool TransformEntities(OdDbDatabase* database, const std::vector<OdDbObjectId>& ids, const OdGeMatrix3d& m,
                       std::shared_ptr<std::vector<OdDbObjectId>> copies = nullptr);

// The centre of the entities' box taken in the view's eye frame, back in the world; (0, 0, 0) when no
// entity has extents. An id that is not an entity raises the kit's not-that-kind-of-class error.
OdGePoint3d GetEntitiesExtentsCenter(OdGsView* view, const std::vector<OdDbObjectId>& ids);

// Width and height of the largest single entity box in the eye frame (not of their union); a side of
// zero becomes 1.
void GetEntitiesExtentsSize(OdGsView* view, const std::vector<OdDbObjectId>& ids, double& width,
                            double& height);

// Whether value lies in [a, b] within the kit tolerance; for a >= b the range runs from a up past the
// wrap to b, so only values strictly between b and a are outside.
bool IsValueBetween(double a, double b, double value);
