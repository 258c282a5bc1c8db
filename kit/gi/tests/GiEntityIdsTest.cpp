// A list's entities that refer to ids kept elsewhere (a cached chunk's) stay right when those ids
// change after own(), and copies and changes of the list never depend on them.
#include <gtest/gtest.h>

#include <vector>

#include "kit/db/DbLine.h"
#include "kit/gi/GiDisplayList.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

std::vector<OdDbObjectId> idsOf(const OdGiEntityIds& e) {
    return std::vector<OdDbObjectId>(e.begin(), e.end());
}

class GiEntityIdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            m_chunkIds.push_back(addLine(i));
        m_other = addLine(9);
    }
    OdDbObjectId addLine(double x) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(x, 0, 0));
        line->setEndPoint(OdGePoint3d(x, 1, 0));
        m_test.draw(line.get());
        return line->objectId();
    }
    GiTestDb m_test;
    std::vector<OdDbObjectId> m_chunkIds;
    OdDbObjectId m_other;
};

TEST_F(GiEntityIdsTest, AListReferringToIdsKeepsThemWhenTheyMoveAfterOwn) {
    OdGiEntityIds e;
    for (const auto& id : m_chunkIds)
        e.push_back(id);
    e.referTo(m_chunkIds);
    ASSERT_TRUE(e.refers());
    EXPECT_EQ(idsOf(e), m_chunkIds);

    const std::vector<OdDbObjectId> before = m_chunkIds;
    e.own();
    // Grown past its room, the vector moves: the list must not follow it.
    m_chunkIds.insert(m_chunkIds.begin(), 64, m_other);
    EXPECT_FALSE(e.refers());
    EXPECT_EQ(idsOf(e), before);
}

TEST_F(GiEntityIdsTest, CopiesAndChangesOfAReferringListHoldTheirOwnIds) {
    OdGiDisplayList list;
    for (const auto& id : m_chunkIds)
        list.entities.push_back(id);
    list.entities.referTo(m_chunkIds);

    OdGiDisplayList copy = list;
    OdGiDisplayList assigned;
    assigned = list;
    OdGiDisplayList changed = list;
    changed.entities.push_back(m_other);
    OdGiDisplayList appended;
    appended.append(list);

    const std::vector<OdDbObjectId> before = m_chunkIds;
    m_chunkIds.assign(m_chunkIds.size(), m_other);  // the referred ids overwritten in place
    for (const OdGiDisplayList* l : {&copy, &assigned, &appended}) {
        EXPECT_FALSE(l->entities.refers());
        EXPECT_EQ(idsOf(l->entities), before);
    }
    std::vector<OdDbObjectId> grown = before;
    grown.push_back(m_other);
    EXPECT_EQ(idsOf(changed.entities), grown);

    // A move hands the reference over as it stands.
    OdGiDisplayList moved = std::move(list);
    EXPECT_TRUE(moved.entities.refers());
    EXPECT_EQ(moved.entities[0], m_other);
}

}  // namespace
