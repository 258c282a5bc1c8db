// Scoped highlights: an entity stays lit while any scope holds it.
#include <gtest/gtest.h>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kithost/CadEntityHighlightAuto.h"
#include "kithost/CadEntityHighlightMge.h"

// Puts one line into a new database and follows the manager's count for its id while two scopes on
// it come and go. Each scope adds one when made and takes one off when destroyed, so the count
// runs 2, 1, 0.
TEST(HighlightAutoTest, TwoScopesOnOneIdKeepItLitUntilBothGo) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(db.get());
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    const OdDbObjectId id = ms->appendOdDbEntity(line.get());
    // Both objects are let go before the scopes are made; from here on the test works with the id
    // alone.
    ms.release();
    line.release();
    auto manager = std::make_shared<CCadEntityHighlightMge>(nullptr);
    auto first = MakeEntityHighlightAuto(id, manager);
    auto second = MakeEntityHighlightAuto(id, manager);
    EXPECT_EQ(manager->Count(id), 2);
    first.reset();
    EXPECT_EQ(manager->Count(id), 1) << "still lit";
    second.reset();
    EXPECT_EQ(manager->Count(id), 0);
    auto none = MakeEntityHighlightAuto(id, nullptr);
    EXPECT_EQ(none->GetId(), id) << "a scope without a manager only keeps the id";
}
