// StrCmpLogicalW: names compared as a file list sorts them: runs of digits by their value, other
// characters without regard to case. Digit runs of any length compare exactly (no number is built).
#pragma once

#include "platform/core/WinTypes.h"

// Less than, equal to or greater than zero. Equal values written with different numbers of leading
// zeros: the one with more zeros sorts first, so that different names never compare equal.
int StrCmpLogicalW(LPCWSTR a, LPCWSTR b);
