#pragma once
// A drawing for the vectorizer tests: an entity is appended to its model space and drawn alone.
#include "kit/db/DbBlockTableRecord.h"
#include "kit/gi/GiVectorizer.h"

struct GiTestDb {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdGiContextForDbDatabasePtr ctx;
    GiTestDb() {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
    }
    // Appends e to model space (unless it is there already) and draws it.
    OdGiDisplayList draw(OdDbEntity* e) {
        if (e->objectId().isNull())
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(e);
        OdGiDbVectorizer v(ctx.get());
        v.setDeviation(0.001);
        OdGiDisplayList list;
        v.drawEntity(e, list);
        return list;
    }
};
