// What the view's exporters share: the changes an export makes to an open drawing (the screen's view
// written into it, plot settings) recorded after a mark and taken back when the exporter goes, and
// the reading of a drawing file with its own host services.
#pragma once

#include <functional>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kithost/QZDbHostAppServices.h"

// Sets the mark; answers whether undo recording was off before (it is on until EndExportUndo).
bool BeginExportUndo(OdDbDatabase* db);
// Undoes back to the mark and restores the recording switch.
void EndExportUndo(OdDbDatabase* db, bool wasDisabled);

// The progress of reading a drawing reported from 0 to 1: handles take the first fifth, objects the rest.
void ForwardLoadProgress(const std::function<void(float)>& callback, int phase, int percent);

// Reads the drawing (model space made current) with progress from 0 to 1; null after a failure,
// which is logged as "<failText>:%s" with the kit's description (or the unknown-exception text).
OdDbDatabasePtr ReadExportDrawing(CQZDbHostAppServices* services, const std::wstring& path,
                                  const std::function<void(float)>& progress, const wchar_t* failText);
