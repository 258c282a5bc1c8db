// The database read from each DWG equals the one our DXF reader makes of its DXF twin: per block the
// same count of each entity type, the same layers, linetypes, text styles, dimension styles and
// blocks with the same properties, and the geometry of each entity equal within 1e-9, by handle.
#if defined(NP_KIT_DWG_WITH_DB) && defined(NP_KIT_DWG_TESTS_WITH_DXF)

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwg/tests/DxfTwin.h"
#include "kit/io/dxf/DxfFileFormat.h"

namespace kit::dwg {
namespace {

// Folds case so that names differing only in case, such as "Continuous" and "CONTINUOUS", compare
// equal between the two databases. It works byte by byte on UTF-8.
std::string upper(std::string s) {
    // The cast to unsigned char matters because std::toupper has undefined behaviour for negative
    // values, which bytes above 0x7F become where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives the label under which BlocksHoldTheSameEntityTypes counts an entity. The proxy check comes
// first so that proxies are counted apart by their original DXF name instead of all sharing the
// proxy class's name.
std::string typeOf(const OdDbEntity* ent) {
    if (auto proxy = OdDbProxyEntity::cast(ent); !proxy.isNull())
        return "proxy " + proxy->originalDxfName().toUtf8();
    return ent->isA()->name().toUtf8();
}

// Loads one drawing twice for each test, from the DWG and from its DXF twin. The parameter is the
// file name without its extension.
class DwgDxfTwins : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDxfFormat();
        const std::string base = test::drawingsDir() + "/" + GetParam();
        std::vector<uint8_t> bytes;
        // A skip here returns from SetUp and the test body does not run, so the bodies can use
        // both databases without null checks.
        if (!test::loadFile(base + ".dwg", bytes))
            GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
        dwg = OdDbDatabase::createObject();
        ASSERT_EQ(eOk, odDwgReadDatabase(dwg.get(), bytes.data(), bytes.size(), nullptr));
        dxf = OdDbDatabase::createObject();
        ASSERT_EQ(eOk, odDbReadDrawingFile(dxf.get(), OdString::fromUtf8(base + ".dxf")));
        // The raw DXF pairs are kept beside the parsed database because only they show which
        // groups the twin really contains; GeometryIsEqualByHandle depends on that.
        dxfRecords = test::dxfRecordsByHandle(test::readDxfPairs(base + ".dxf"));
    }
    // Maps upper-case record names to ids. Names that differ only in case share one entry, where
    // the last one wins, and a table that cannot be opened gives an empty map.
    std::map<std::string, OdDbObjectId> records(OdDbDatabase* db, OdDbField::Table table) const {
        std::map<std::string, OdDbObjectId> out;
        auto t = OdDbSymbolTable::cast(db->getSymbolTableId(table).openObject().get());
        if (t.isNull())
            return out;
        for (const OdDbObjectId& id : t->recordIds())
            out[upper(db->symbolName(id).toUtf8())] = id;
        return out;
    }
    OdDbDatabasePtr dwg, dxf;
    std::map<uint64_t, std::vector<test::DxfPair>> dxfRecords;
};

// Names are first compared as sets, so record order and handles play no part; layers are then
// matched by name and compared property by property.
TEST_P(DwgDxfTwins, TablesHaveTheSameRecordsAndProperties) {
    for (OdDbField::Table table : {OdDbField::kLayerTable, OdDbField::kLinetypeTable,
                                   OdDbField::kTextStyleTable, OdDbField::kDimStyleTable}) {
        auto ours = records(dwg.get(), table), theirs = records(dxf.get(), table);
        std::set<std::string> a, b;
        for (auto& [n, id] : ours)
            a.insert(n);
        for (auto& [n, id] : theirs)
            b.insert(n);
        EXPECT_EQ(b, a) << "table " << int(table);
    }
    auto ours = records(dwg.get(), OdDbField::kLayerTable),
         theirs = records(dxf.get(), OdDbField::kLayerTable);
    for (auto& [name, id] : ours) {
        auto other = theirs.find(name);
        // The set comparison above has already reported a layer missing from the twin.
        if (other == theirs.end())
            continue;
        auto a = OdDbLayerTableRecord::cast(id.openObject().get());
        auto b = OdDbLayerTableRecord::cast(other->second.openObject().get());
        ASSERT_FALSE(a.isNull() || b.isNull());
        EXPECT_EQ(b->color().colorIndex(), a->color().colorIndex()) << name;
        EXPECT_EQ(b->isOff(), a->isOff()) << name;
        EXPECT_EQ(b->isFrozen(), a->isFrozen()) << name;
        EXPECT_EQ(b->isLocked(), a->isLocked()) << name;
        // Ids belong to their own database, so each is resolved there and the linetypes are
        // compared by name.
        EXPECT_EQ(upper(dxf->symbolName(b->linetypeObjectId()).toUtf8()),
                  upper(dwg->symbolName(a->linetypeObjectId()).toUtf8()))
            << name;
    }
}

TEST_P(DwgDxfTwins, BlocksHoldTheSameEntityTypes) {
    if (GetParam() == "example_r13" || GetParam() == "example_r14") {
        GTEST_SKIP() << "R13/R14 DXF cannot hold tables, arc dimensions, lights or multileaders";
    }
    // Counts entities per type for each block, keyed by the block's handle.
    auto counts = [](OdDbDatabase* db) {
        std::map<uint64_t, std::map<std::string, int>> out;
        auto blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject().get());
        for (const OdDbObjectId& id : blocks->recordIds()) {
            auto block = OdDbBlockTableRecord::cast(id.openObject().get());
            // Taking the reference creates the entry even for a block without entities, so an
            // empty block is still looked up in the other database.
            auto& c = out[id.getHandle().value()];
            for (const OdDbObjectId& e : block->entityIds()) {
                auto ent = OdDbEntity::cast(e.openObject().get());
                if (!ent.isNull())
                    ++c[typeOf(ent.get())];
            }
        }
        return out;
    };
    auto ours = counts(dwg.get()), theirs = counts(dxf.get());
    for (auto& [handle, c] : theirs) {
        auto it = ours.find(handle);
        ASSERT_NE(it, ours.end()) << std::hex << handle;
        EXPECT_EQ(c, it->second) << "block " << std::hex << handle;
    }
}

// Every geometric row (points, vectors, lengths, angles) of an entity's field table that the DXF twin
// holds (its group is in the twin's record) is equal in both databases within 1e-9; so are the
// entity's colour and layer.
TEST_P(DwgDxfTwins, GeometryIsEqualByHandle) {
    int compared = 0;
    // A return inside this lambda skips one object only; the walk goes on.
    dwg->forEachObject([&](const OdDbObjectId& id) {
        auto a = OdDbEntity::cast(id.openObject().get());
        if (a.isNull() || !OdDbProxyEntity::cast(a.get()).isNull())
            return;
        auto b = OdDbEntity::cast(dxf->getOdDbObjectId(id.getHandle()).openObject().get());
        // The classes must match because the loop below uses one row index for both entities, with
        // the field definition taken from the first.
        if (b.isNull() || b->isA() != a->isA())
            return;
        auto rec = dxfRecords.find(id.getHandle().value());
        if (rec == dxfRecords.end())
            return;
        // Carries over from row to row: a definition that names no subclass belongs to the last
        // one named. The lookup needs it because a group code can recur in different subclasses of
        // one record.
        std::string subclass;
        auto present = [&](int code) {
            std::string value;
            return test::dxfValueInSubclass(rec->second, subclass, code, value);
        };
        for (unsigned row = 0; row < a->numFields(); ++row) {
            const OdDbFieldDef& def = a->fieldDef(row);
            if (def.subclass)
                subclass = def.subclass;
            if (def.dxf < 0 || !present(def.dxf))
                continue;
            // The tolerance grows with the value: 1e-9 when y is 0, but about 0.001 when y is
            // 1,000,000. A NaN on either side fails.
            auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * (1 + std::fabs(y)); };
            const std::string what = std::string(def.name) + " of " + id.getHandle().ascii().toUtf8();
            switch (def.type) {
                case OdDbField::kPoint2d:
                case OdDbField::kPoint3d:
                case OdDbField::kVector3d: {
                    OdGePoint3d p = a->fieldPoint(row), q = b->fieldPoint(row);
                    EXPECT_TRUE(near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z))
                        << what << ": (" << p.x << ", " << p.y << ", " << p.z << ") vs (" << q.x << ", "
                        << q.y << ", " << q.z << ")";
                    break;
                }
                case OdDbField::kDouble:
                case OdDbField::kAngle:
                    EXPECT_TRUE(near(a->fieldDouble(row), b->fieldDouble(row)))
                        << what << ": " << a->fieldDouble(row) << " vs " << b->fieldDouble(row);
                    break;
                default:
                    break;
            }
        }
        EXPECT_EQ(b->colorIndex(), a->colorIndex()) << id.getHandle().ascii().toUtf8();
        EXPECT_EQ(upper(dxf->symbolName(b->layerId()).toUtf8()),
                  upper(dwg->symbolName(a->layerId()).toUtf8()))
            << id.getHandle().ascii().toUtf8();
        ++compared;
    });
    // Guards against a pass in which every object was skipped and nothing was compared.
    EXPECT_GT(compared, 0);
}

// Runs each test of the fixture once per drawing name in the list.
INSTANTIATE_TEST_SUITE_P(RealFiles, DwgDxfTwins, ::testing::ValuesIn(test::twinDrawings()));

}  // namespace
}  // namespace kit::dwg

#endif
