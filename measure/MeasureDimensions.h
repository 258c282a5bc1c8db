// Drawing-wide work on the program's measure objects: finding them, erasing them all, and restyling
// every dimension after the measure settings changed.
#pragma once

#include <memory>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

class ICadViewWndBase;
class CMeasureNormalParamMge;

// Registers the application name of the program's marks (measure layers, measure objects) in a drawing
// that does not know it yet; without it no mark can be written.
void EnsureMarkApp(OdDbDatabase* db);

// A layer the program marked as a measure layer.
bool IsMeasureLayer(const OdDbObjectId& layerId);
// A measure object: a dimension on a measure layer, or a block reference whose block carries the
// program's measure or annotation record.
bool IsMeasureObject(const OdDbEntity* entity);

// Erases every measure object of model space and of every layout as one recorded change; a kit error
// midway is logged and erases nothing. Answers how many were erased, or -1 after an error.
int DeleteAllMeasureDimensions(OdDbDatabase* db, ICadViewWndBase* view);

// Gives every dimension of model space, of every layout and inside the definitions of inserted blocks
// the hub's precision, text size and arrowhead size, in one recorded change. False after a kit error,
// which leaves every dimension as it was; true otherwise (also with nothing to change).
bool ApplySettingsToAllMeasureDimensions(OdDbDatabase* db, const std::shared_ptr<CMeasureNormalParamMge>& hub,
                                         ICadViewWndBase* view);

// Gives the colour to the measure objects on that layer in model space and every layout (dimensions also for their
// dimension lines, extension lines and text), as one recorded change. Answers how many changed, 0 for
// none, -1 after a kit error (nothing changed then).
int SetMeasureDimensionsColor(OdDbDatabase* db, const OdDbObjectId& layerId, const OdCmColor& color);

// Installs the measure operations the view reaches through its hooks.
void InstallMeasureHooks();
