// Concurrent reading: readers build objects on several threads while the database answers names and
// placeholder ids; the answers must be the ones it gives otherwise.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"

namespace {

// Used by the first two tests to fill the layer table before any concurrent lookup starts; the
// returned id is what later lookups are compared with.
OdDbObjectId addLayer(OdDbDatabase* db, const OdString& name) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name);
    return layers->add(layer);
}

TEST(DbConcurrentReading, NamesResolveAsTheyDoOtherwise) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    addLayer(db, L"Walls");
    OdDbObjectId doors = addLayer(db, L"Doors");
    {
        // The inner block drops this write-opened pointer before any name is looked up. The erased
        // layer's id stays in doors, but its name must now resolve to null.
        OdDbObjectPtr erased = doors.openObject(OdDb::kForWrite);
        ASSERT_EQ(erased->erase(), eOk);
    }
    addLayer(db, L"门窗");
    struct TCase {
        OdDbField::Table table;
        const wchar_t* name;
    };
    // The checks on before[0], [1], [2], [8] and [11] rely on this order, so add new cases at the
    // end or renumber them.
    const TCase cases[] = {
        {OdDbField::kLayerTable, L"Walls"},        {OdDbField::kLayerTable, L"wALLS"},
        {OdDbField::kLayerTable, L"Doors"},        {OdDbField::kLayerTable, L"门窗"},
        {OdDbField::kLayerTable, L"NotThere"},     {OdDbField::kLayerTable, L""},
        {OdDbField::kLinetypeTable, L"BYLAYER"},   {OdDbField::kLinetypeTable, L"Continuous"},
        {OdDbField::kBlockTable, L"$Model_Space"}, {OdDbField::kBlockTable, L"*paper_space"},
        {OdDbField::kTextStyleTable, L"Standard"}, {OdDbField::kLayoutDict, L"Model"},
        {OdDbField::kLayoutDict, L"layout1"},      {OdDbField::kMLineStyleDict, L"Standard"},
        {OdDbField::kMaterialDict, L"NotThere"},
    };
    std::vector<OdDbObjectId> before;
    for (const auto& c : cases) {
        // Baseline taken with concurrent reading off; null answers are stored too, so a miss must
        // stay a miss in the second pass.
        before.push_back(db->symbolIdByName(c.table, c.name));
    }
    EXPECT_FALSE(before[0].isNull());
    EXPECT_EQ(before[0], before[1]);
    EXPECT_TRUE(before[2].isNull());  // erased
    EXPECT_FALSE(before[8].isNull());
    EXPECT_FALSE(before[11].isNull());

    db->setConcurrentReading(true);
    EXPECT_TRUE(db->isConcurrentReading());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(db->symbolIdByName(cases[i].table, cases[i].name), before[i]) << i;
    }
    db->setConcurrentReading(false);
    EXPECT_FALSE(db->isConcurrentReading());
}

// The drawing threads look names up in the tables themselves; a name that is not there makes the table
// walk its records and refresh its index, which must not pull the index from under the other threads.
TEST(DbConcurrentReading, DrawingThreadsLookUpMissingAndPresentNamesAtOnce) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    constexpr int kLayers = 200;
    std::vector<OdDbObjectId> layers;
    for (int i = 0; i < kLayers; ++i) {
        layers.push_back(addLayer(db, (L"L" + std::to_wstring(i)).c_str()));
    }
    constexpr int kThreads = 8;
    // One counter per thread, sized up front, so no two threads write the same element and no lock
    // is needed.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run; the rest is by
        // reference and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            for (int k = 0; k < 600; ++k) {
                // 7 shares no factor with 200, so each thread passes every layer three times in
                // 600 steps. The 13 sets threads apart: at k = 0, thread 0 asks for layer 0 and
                // thread 1 for layer 13.
                const int i = (k * 7 + t * 13) % kLayers;
                const std::wstring missing = L"NotThere" + std::to_wstring(k % 3);
                if (!db->symbolIdByName(OdDbField::kLayerTable, missing.c_str()).isNull()) {
                    ++wrong[std::size_t(t)];
                }
                // Odd steps ask in lower case, so lookups under load must ignore case as well.
                const std::wstring name = (k % 2 ? L"l" : L"L") + std::to_wstring(i);
                if (db->symbolIdByName(OdDbField::kLayerTable, name.c_str()) != layers[std::size_t(i)]) {
                    ++wrong[std::size_t(t)];
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST(DbConcurrentReading, PlaceholdersMadeOnThreadsJoinTheDatabase) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    // Handles below are counted from this value, read before any placeholder exists: seed + 1000
    // to seed + 1499 get created, seed + 5000 never does.
    const std::uint64_t seed = db->handseed().value();
    const OdDbObjectId known = db->getLayerZeroId();
    db->setConcurrentReading(true);
    // Eight threads ask for the same new handles and for one that exists: each handle gets one id.
    constexpr int kThreads = 8;
    constexpr std::uint64_t kHandles = 500;
    // Each thread appends only to its own inner vector; the outer one never grows while they run.
    std::vector<std::vector<OdDbObjectId>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint64_t k = 0; k < kHandles; ++k) {
                // Every thread walks the same handles in the same order, so they compete to create
                // the same placeholders.
                seen[std::size_t(t)].push_back(db->getOdDbObjectId(OdDbHandle(seed + 1000 + k), true));
            }
            EXPECT_EQ(db->getOdDbObjectId(known.getHandle()), known);
            // With false the lookup must not create anything; the last check of the test asks for
            // this handle again.
            EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(seed + 5000), false).isNull());
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Switched off only once all threads have joined, so no reader is still running when the mode
    // changes.
    db->setConcurrentReading(false);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[std::size_t(t)], seen[0]);
    }
    // A set merges equal ids, so its size reaches 500 only if no two handles share one.
    std::set<OdDbObjectId> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), kHandles);
    // Afterwards they are the database's own placeholders, and new objects take handles above them.
    for (std::uint64_t k = 0; k < kHandles; ++k) {
        EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(seed + 1000 + k)), seen[0][k]);
    }
    // The highest placeholder is seed + 1499, so the next handle must be at least seed + 1500 or a
    // new object would collide with it.
    EXPECT_GT(db->handseed().value(), seed + 1000 + kHandles - 1);
    EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(seed + 5000)).isNull());
}

}  // namespace
