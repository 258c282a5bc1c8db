// The selection's result set: membership, order and the highlight each member holds.
#include <gtest/gtest.h>

#include "edit/select/SelectedEntities.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"

namespace {

// Gives each test a new drawing with three horizontal lines and one highlight manager, then drives
// a selection set over those lines. The tests read two things side by side: the set's own answers
// about membership and order, and the manager's count per id, which must rise and fall with
// membership. Set and hover object share the one manager, so their holds on an id add up.
class SelectedEntitiesTest : public testing::Test {
public:
    void SetUp() override {
        m_db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms = m_db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
        for (int i = 0; i < 3; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(0, i, 0));
            line->setEndPoint(OdGePoint3d(10, i, 0));
            // Ids are stored in creation order, so m_ids[i] is the line at y = i.
            m_ids.push_back(ms->appendOdDbEntity(line));
        }
        m_mge = std::make_shared<CCadEntityHighlightMge>(nullptr);
    }

protected:
    OdDbDatabasePtr m_db;
    std::vector<OdDbObjectId> m_ids;
    std::shared_ptr<CCadEntityHighlightMge> m_mge;
};

TEST_F(SelectedEntitiesTest, AddsOnceAndRemovesKeepingTheOrderOfTheOthers) {
    CDSelectedEntities set(0, m_mge);
    EXPECT_EQ(set.Add(m_ids[0]), 1);
    EXPECT_EQ(set.Add(m_ids[1]), 1);
    EXPECT_EQ(set.Add(m_ids[0]), 0);
    EXPECT_EQ(set.Add(m_ids[2]), 1);
    EXPECT_EQ(m_mge->Count(m_ids[0]), 1);  // a second add takes no second hold
    EXPECT_EQ(set.Remove(m_ids[1]), 1);
    EXPECT_EQ(set.Remove(m_ids[1]), 0);
    EXPECT_EQ(set.GetIds(), (std::vector<OdDbObjectId>{m_ids[0], m_ids[2]}));
    EXPECT_EQ(set.Contains(m_ids[1]), 0);
    EXPECT_EQ(set.Contains(m_ids[2]), 1);
    EXPECT_EQ(m_mge->Count(m_ids[1]), 0);
    EXPECT_EQ(m_mge->Count(m_ids[2]), 1);
}

TEST_F(SelectedEntitiesTest, AHoveredMemberStaysHighlightedUntilBothLetGo) {
    auto set = std::make_shared<CDSelectedEntities>(2, m_mge);
    set->Add(m_ids[0]);
    {
        CCadEntityHighlightAuto hover(m_ids[0], m_mge);
        // One hold belongs to the set and one to the hover object. The removal drops the set's,
        // the end of the scope drops the other.
        EXPECT_EQ(m_mge->Count(m_ids[0]), 2);
        set->Remove(m_ids[0]);
        EXPECT_EQ(m_mge->Count(m_ids[0]), 1);
    }
    EXPECT_EQ(m_mge->Count(m_ids[0]), 0);
    set->Add(m_ids[1]);
    set->Add(m_ids[2]);
    set.reset();  // the last holder going releases every highlight
    EXPECT_EQ(m_mge->Count(m_ids[1]), 0);
    EXPECT_EQ(m_mge->Count(m_ids[2]), 0);
}

TEST_F(SelectedEntitiesTest, ListsAddedAndRemovedAtOnceKeepOrderAndHolds) {
    CDSelectedEntities set(0, m_mge);
    // A list naming an id twice adds it once; the answer lists what was really added.
    EXPECT_EQ(set.AddAll({m_ids[2], m_ids[0], m_ids[2]}), (std::vector<OdDbObjectId>{m_ids[2], m_ids[0]}));
    // Id 0 is already a member, so the answer is id 1 alone, which goes behind the earlier
    // members: 2, 0, 1.
    EXPECT_EQ(set.AddAll({m_ids[0], m_ids[1]}), (std::vector<OdDbObjectId>{m_ids[1]}));
    EXPECT_EQ(set.GetIds(), (std::vector<OdDbObjectId>{m_ids[2], m_ids[0], m_ids[1]}));
    // Id 2 was named twice and id 0 in two calls, yet each has a count of 1. A hold per mention
    // would outlast the single removal below.
    for (const auto& id : m_ids) {
        EXPECT_EQ(m_mge->Count(id), 1);
    }
    EXPECT_EQ(set.RemoveAll({m_ids[2], m_ids[1], m_ids[2]}), (std::vector<OdDbObjectId>{m_ids[2], m_ids[1]}));
    EXPECT_EQ(set.GetIds(), (std::vector<OdDbObjectId>{m_ids[0]}));
    EXPECT_EQ(m_mge->Count(m_ids[0]), 1);
    EXPECT_EQ(m_mge->Count(m_ids[1]), 0);
    EXPECT_EQ(m_mge->Count(m_ids[2]), 0);
    EXPECT_TRUE(set.RemoveAll({m_ids[1]}).empty());
}

TEST_F(SelectedEntitiesTest, ClearEmptiesEverything) {
    CDSelectedEntities set(1, m_mge);
    for (const auto& id : m_ids) {
        set.Add(id);
    }
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    for (const auto& id : m_ids) {
        EXPECT_EQ(m_mge->Count(id), 0);
        EXPECT_EQ(set.Contains(id), 0);
    }
    // An answer of 1 shows that no membership record survived the clearing; a leftover one would
    // answer 0 here.
    EXPECT_EQ(set.Add(m_ids[0]), 1);
}

}  // namespace
