#pragma once

#include "kit/db/DbDatabase.h"

// External references: blocks whose entities come from another drawing file.

// A new xref block named blockName for the drawing at path (overlay or attachment); the block stays
// unresolved until odDbResolveXref. Raises eDuplicateRecordName when the name is in use.
OdDbObjectId odDbAttachXref(OdDbDatabase* db, const OdString& blockName, const OdString& path,
                            bool overlay = false);
// Reads the referenced drawing (a relative path from the folder of db's file first, then through the
// host services, kXRefDrawing) and copies its model space into the block, its layers and styles as
// "block|name" records; the references nested in that drawing are resolved first. The block's status
// tells the outcome: kXrfResolved (the block keeps the full path it was read from), kXrfFileNotFound,
// or kXrfUnresolved when the file could not be read.
OdResult odDbResolveXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
// Resolves every xref block of db that is not unloaded; answers how many failed.
int odDbResolveAllXrefs(OdDbDatabase* db);
// Takes the referenced entities out and marks the block unloaded (odDbResolveXref loads it again).
OdResult odDbUnloadXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
// Removes the reference: the block, its entities and the block references that insert it.
OdResult odDbDetachXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
// Binds a resolved reference into db (bind, not insert): the references nested in it are bound first,
// its dependent records "block|name" become "block$0$name" (the first free number), and the block
// becomes an ordinary block with the entities it holds. eInvalidInput for a block that is no reference,
// eNotApplicable for one that is not resolved (nothing changes then).
OdResult odDbBindXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId);
