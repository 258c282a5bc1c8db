#pragma once

#include "kit/db/DbKeptData.h"

// A named value of the drawing (kept as read).
ODDB_DECLARE_KEPT(OdDbDictionaryVar, OdDbKeptDataObject)
