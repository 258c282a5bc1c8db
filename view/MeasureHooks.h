// The drawing-wide measure operations the view offers but a higher folder provides: installed at
// start-up; until then a call logs one line and does nothing.
#pragma once

#include <functional>

class OdDbDatabase;
class ICadViewWndBase;

using DeleteAllMeasureDimensionsFn = std::function<int(OdDbDatabase*, ICadViewWndBase*)>;

void SetDeleteAllMeasureDimensionsHook(DeleteAllMeasureDimensionsFn fn);
// Erases every measure object of the drawing as one recorded change; answers the count, -1 after an
// error or without the hook.
int CallDeleteAllMeasureDimensions(OdDbDatabase* db, ICadViewWndBase* view);
