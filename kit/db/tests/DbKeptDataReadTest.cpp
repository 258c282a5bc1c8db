// Objects the kit keeps as read take every group of their own data in file order, while the groups
// every object has (handle, reactors, extension dictionary, owner, other applications' 102 groups and
// extended data) are handled as for any object, wherever they stand among the kept ones.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeFilers.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMaterial.h"

namespace {

using TGroups = std::vector<std::pair<int, std::string>>;

// The kept chain as (code, text) pairs: texts as read, numbers as the filer writes them, references
// as the handle of their id.
TGroups keptOf(const OdDbProxyData& data) {
    TGroups out;
    for (const OdResBuf* p = data.dxfGroups.get(); p; p = p->next().get()) {
        // The group code alone picks the accessor: 40 is read as a double, 90 as an integer, 330
        // as an object id. Each coordinate of a point is an item of its own, so codes 10, 20 and
        // 30 go through getDouble too.
        switch (OdDxfCode::_getType(p->restype())) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point: {
                char buf[64];
                // %g drops trailing zeros, so 1.5 gives "1.5" and 1 gives "1", matching the texts
                // the tests feed in.
                std::snprintf(buf, sizeof buf, "%g", p->getDouble());
                out.emplace_back(p->restype(), buf);
                break;
            }
            case OdDxfCode::Integer16:
            case OdDxfCode::Integer32:
                out.emplace_back(p->restype(), std::to_string(p->getInt64()));
                break;
            case OdDxfCode::SoftPointerId:
            case OdDxfCode::HardPointerId:
            case OdDxfCode::SoftOwnershipId:
            case OdDxfCode::HardOwnershipId:
                // The arrow sets a reference apart from plain text: a 330 read as "2F" must come
                // back as "->2F", which shows that it was kept as an id.
                out.emplace_back(p->restype(), "->" + p->getObjectId().getHandle().ascii().toUtf8());
                break;
            default:
                out.emplace_back(p->restype(), p->getString().toUtf8());
                break;
        }
    }
    return out;
}

// Each test gets a database of its own. The objects are locals of the test bodies, so they are
// released before the fixture lets go of the database.
class DbKeptDataRead : public ::testing::Test {
protected:
    void SetUp() override {
        odDbInitializeClasses();
        m_db = odDbCreateDatabase();
    }
    // The filer carries the database so that handles in the groups can become object ids. It is
    // gone when this returns, so whatever the object keeps must not depend on it.
    OdResult read(OdDbObject* obj, const TGroups& groups) {
        ListDxfFiler filer(OdDb::kDHL_CURRENT, m_db.get());
        filer.groups() = groups;
        return obj->dxfIn(&filer);
    }
    OdDbDatabasePtr m_db;
};

TEST_F(DbKeptDataRead, ObjectKeepsItsGroupsAroundTheCommonOnes) {
    OdDbMaterialPtr material = OdDbMaterial::createObject();
    // Code 330 has three meanings here, told apart by position: inside the reactors group it is a
    // reactor, before the first subclass marker the owner, and after that marker the material's
    // own data. The 0 group starts the next object, so the 5 behind it must not replace handle 1A.
    TGroups groups = {{5, "1A"},
                      {102, "{ACAD_REACTORS"},
                      {330, "C"},
                      {102, "}"},
                      {330, "C"},
                      {100, "AcDbMaterial"},
                      {1, "Steel"},
                      {2, "Brushed"},
                      {330, "2F"},
                      {102, "{SOMEAPP"},
                      {1, "skipped with its group"},
                      {102, "}"},
                      {72, "3"},
                      {102, "{ACAD_XDICTIONARY"},
                      {360, "D0"},
                      {102, "}"},
                      {100, "AcDbMaterialMore"},
                      {90, "7"},
                      {40, "1.5"},
                      {1001, "ACAD"},
                      {1000, "extended"},
                      {1070, "12"},
                      {0, "MATERIAL"},
                      {5, "1B"}};
    ASSERT_EQ(read(material.get(), groups), eOk);
    // Both subclass markers stay in the chain, since they divide the kept data. The other
    // application's group is dropped with its text, and the extended data from 1001 on goes to a
    // chain of its own.
    const TGroups expected = {
        {100, "AcDbMaterial"},     {1, "Steel"}, {2, "Brushed"}, {330, "->2F"}, {72, "3"},
        {100, "AcDbMaterialMore"}, {90, "7"},    {40, "1.5"}};
    EXPECT_EQ(keptOf(material->keptData()), expected);
    EXPECT_EQ(material->getDbHandle(), OdDbHandle(0x1A));
    EXPECT_EQ(material->ownerId().getHandle(), OdDbHandle(0xC));
    ASSERT_EQ(material->getPersistentReactors().size(), 1u);
    EXPECT_EQ(material->getPersistentReactors()[0].getHandle(), OdDbHandle(0xC));
    EXPECT_EQ(material->extensionDictionary().getHandle(), OdDbHandle(0xD0));
    ASSERT_EQ(material->xDataChains().size(), 1u);
    // The chain starts with the application name from group 1001, and its values follow in file
    // order. Each next() is asserted before it is followed, so a short chain fails the test rather
    // than crashing it.
    const OdResBuf* xd = material->xDataChains()[0].get();
    EXPECT_EQ(xd->getString(), OdString(L"ACAD"));
    ASSERT_TRUE(xd->next());
    EXPECT_EQ(xd->next()->getString(), OdString(L"extended"));
    ASSERT_TRUE(xd->next()->next());
    EXPECT_EQ(xd->next()->next()->getInt64(), 12);
}

TEST_F(DbKeptDataRead, ObjectWithoutMarkersTakesALaterOwnerAsTheOwner) {
    // Before any subclass marker a 330 is the owner, even after kept groups.
    OdDbMaterialPtr material = OdDbMaterial::createObject();
    ASSERT_EQ(read(material.get(), {{5, "20"}, {1, "Plain"}, {330, "C"}, {2, "after"}}), eOk);
    // The owner is taken out from between two kept groups, so "after" must be linked directly
    // behind "Plain".
    const TGroups expected = {{1, "Plain"}, {2, "after"}};
    EXPECT_EQ(keptOf(material->keptData()), expected);
    EXPECT_EQ(material->ownerId().getHandle(), OdDbHandle(0xC));
}

TEST_F(DbKeptDataRead, EntityModelsItsCommonGroupsAndKeepsTheRest) {
    OdDbMLeaderPtr leader = OdDbMLeader::createObject();
    TGroups groups = {
        {5, "2A"},   {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},   {62, "1"}, {100, "AcDbMLeader"},
        {270, "2"},  {10, "1"},   {20, "2"},           {30, "0"},  {62, "5"}, {102, "{ACAD_XDICTIONARY"},
        {360, "D1"}, {102, "}"},  {304, "text"},       {340, "11"}};
    ASSERT_EQ(read(leader.get(), groups), eOk);
    // A 62 after the entity's marker is the leader's own colour, kept as read.
    const TGroups expected = {{100, "AcDbMLeader"}, {270, "2"},   {10, "1"}, {20, "2"}, {30, "0"}, {62, "5"},
                              {304, "text"},        {340, "->11"}};
    EXPECT_EQ(keptOf(leader->keptData()), expected);
    // The colour comes from the 62 under AcDbEntity; the later 62 with value 5 must not overwrite
    // it.
    EXPECT_EQ(leader->colorIndex(), 1);
    EXPECT_EQ(leader->extensionDictionary().getHandle(), OdDbHandle(0xD1));
    EXPECT_EQ(leader->ownerId().getHandle(), OdDbHandle(0x1F));
}

TEST_F(DbKeptDataRead, ObjectsReadOneAfterTheOtherKeepTheirOwnChains) {
    // Each read is split by common groups, so each chain is appended to in several runs.
    std::vector<OdDbMaterialPtr> materials;
    for (int i = 0; i < 3; ++i) {
        materials.push_back(OdDbMaterial::createObject());
        // The 102 group is empty and leaves nothing behind, but it interrupts the kept data, so
        // the 90 after it must continue the same chain.
        TGroups groups = {{100, "AcDbMaterial"},   {1, "m" + std::to_string(i)}, {102, "{X"}, {102, "}"},
                          {90, std::to_string(i)}, {100, "AcDbMaterialMore"},    {2, "tail"}};
        ASSERT_EQ(read(materials.back().get(), groups), eOk);
    }
    // Compared only after all three reads, while every object is still alive. A group appended to
    // the chain of an object read earlier would show up here.
    for (int i = 0; i < 3; ++i) {
        const TGroups expected = {{100, "AcDbMaterial"},
                                  {1, "m" + std::to_string(i)},
                                  {90, std::to_string(i)},
                                  {100, "AcDbMaterialMore"},
                                  {2, "tail"}};
        EXPECT_EQ(keptOf(materials[std::size_t(i)]->keptData()), expected) << i;
    }
}

// Records are read into objects on several threads at once: each thread's objects keep their own
// groups, and the items freed afterwards on this thread are those the workers made.
TEST(DbKeptDataReadThreads, ObjectsReadOnSeveralThreadsKeepTheirOwnGroups) {
    // Done once, before any worker starts creating objects.
    odDbInitializeClasses();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 150;
    // The outer vector gets its full size up front and each worker appends only to its own slot,
    // so no lock is needed.
    std::vector<std::vector<OdDbMaterialPtr>> made(kThreads);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The two
        // references stay valid because the threads are joined before this test returns.
        threads.emplace_back([t, &made, &failed] {
            for (int i = 0; i < kPerThread; ++i) {
                OdDbMaterialPtr material = OdDbMaterial::createObject();
                // No database is given, and the groups below hold no handles or references that
                // would need one.
                ListDxfFiler filer(OdDb::kDHL_CURRENT, nullptr);
                // The tag, such as "3/17", is unique to one object. It is placed in the first run,
                // in the later run and in the extended data, so groups mixed up between objects
                // can be seen in any of them.
                std::string tag = std::to_string(t) + "/" + std::to_string(i);
                filer.groups() = {{100, "AcDbMaterial"}, {1, tag}, {102, "{X"}, {102, "}"},     {90, "5"},
                                  {100, "AcDbMore"},     {2, tag}, {40, "0.5"}, {1001, "ACAD"}, {1000, tag}};
                if (material->dxfIn(&filer) != eOk)
                    failed.fetch_add(1);
                // Added even when the read failed, so that index i in the checks below still means
                // the i-th object of that thread.
                made[std::size_t(t)].push_back(material);
            }
        });
    }
    // Nothing in the slots may be read before the joins, which also make the workers' writes
    // visible to this thread.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failed.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            std::string tag = std::to_string(t) + "/" + std::to_string(i);
            const TGroups expected = {{100, "AcDbMaterial"}, {1, tag}, {90, "5"},
                                      {100, "AcDbMore"},     {2, tag}, {40, "0.5"}};
            const OdDbMaterial* material = made[std::size_t(t)][std::size_t(i)].get();
            // Stops at the first mismatch, as there are 8 * 150 = 1200 objects to compare.
            ASSERT_EQ(keptOf(material->keptData()), expected) << tag;
            ASSERT_EQ(material->xDataChains().size(), 1u) << tag;
            ASSERT_TRUE(material->xDataChains()[0]->next()) << tag;
            EXPECT_EQ(material->xDataChains()[0]->next()->getString(), OdString::fromUtf8(tag));
        }
    }
    // The workers have ended by now, so freeing the items must not need anything that lived only
    // as long as their threads.
    made.clear();
}

}  // namespace
