/*
 * Supplies the runtime class definitions of the database and object reactors.
 */
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbObjectReactor.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbDatabaseReactor, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdDbObjectReactor, OdRxObject)
