#include "view/SnapManager.h"

ODRX_NO_CONS_DEFINE_MEMBERS(IQZSnapManager, OdRxObject)
