/*
 * Both default reports discard their arguments and leave the error counters untouched.
 */
#include "kit/db/DbAuditInfo.h"

void OdDbAuditInfo::printError(const OdDbObject*, const OdString&, const OdString&, const OdString&) {}

void OdDbAuditInfo::printError(const OdString&, const OdString&, const OdString&, const OdString&) {}
