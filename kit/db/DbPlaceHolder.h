#pragma once

#include "kit/db/DbKeptData.h"

// A placeholder entry of the plot style dictionary.
ODDB_DECLARE_KEPT(OdDbPlaceHolder, OdDbKeptDataObject)
