// What the conversions share when they write a file: the monitor's ignore list first, then the file
// made under a temporary name beside the destination that replaces it only once complete, and the
// active view of model space brought to the drawing's extents.
#pragma once

#include <functional>
#include <string>

#include "kit/db/DbDatabase.h"

// Adds the destination to the file monitor's ignore list, calls write with a temporary path in the
// destination's folder and moves the finished file over the destination. Whatever write throws is
// thrown on after the temporary file is removed; a failed move is thrown as the kit's
// eFileWriteError. The destination is untouched unless the whole file was written.
void WriteFileReplacing(const std::wstring& destination, const std::function<void(const std::wstring& temp)>& write);

// Zooms the "*Active" view of model space to the extents of model space with the margin factor;
// false when there is no such view. fieldWidth (when given) receives the view's width afterwards.
bool ZoomActiveViewportToExtents(OdDbDatabase* db, double margin, double* fieldWidth = nullptr);
