// The text styles of a freshly read drawing: big fonts known to be single-byte SHX files are swapped
// for the big fonts that were meant, and every font the styles use is looked up so the missing ones
// the font server offers can be fetched before the drawing is shown.
#pragma once

#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"

// The new big-font file name for a big font read from a style, or empty when it stays.
std::wstring ReplacementBigFont(const std::wstring& bigFont);
// Repairs the styles of db and appends the downloadable missing fonts to fetch, sorted, once each.
// A kit error while the styles are walked is passed on.
void CheckStyleFonts(OdDbDatabase* db, std::vector<std::wstring>& fetch);
