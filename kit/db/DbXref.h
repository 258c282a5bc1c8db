#pragma once

#include "kit/db/DbDatabase.h"

// External references: blocks whose entities come from another drawing file.

// A new xref block named blockName for the drawing at path (overlay or attachment); the block stays
// unresolved until odDbResolveXref. Raises eDuplicateRecordName when the name is in use.
OdDbObjectId odDbAttachXref(OdDbDatabase* db, const OdString& blockName, const OdString& path,
                            bool overlay = false);
// Reads the referenced drawing (found through the host services, kXRefDrawing) and copies its model
// space into the block, its layers and styles as "block|name" records. The block's status tells the
// outcome: kXrfResolved, kXrfFileNotFound, or kXrfUnresolved when the file could not be read.
OdResult odDbResolveXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
// Resolves every xref block of db that is not unloaded; answers how many failed.
int odDbResolveAllXrefs(OdDbDatabase* db);
// Takes the referenced entities out and marks the block unloaded (odDbResolveXref loads it again).
OdResult odDbUnloadXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
// Removes the reference: the block, its entities and the block references that insert it.
OdResult odDbDetachXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
