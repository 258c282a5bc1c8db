// Groups of records as the DXF reference orders them: a point inside an XRECORD goes out with all its
// coordinates, and extended data ends BLOCK_RECORD and BLOCK records; both come back through our reader.
#include <gtest/gtest.h>

#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXrecord.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace dxf {
namespace {

using Groups = std::vector<std::pair<int, std::string>>;

// Splits the text into pairs of lines without using the tokenizer, so the order of groups is
// checked independently of the reader. A CR is stripped from the value only, because stoi skips
// leading blanks and stops at the CR of the code line. A last code without a value is dropped.
Groups parse(const std::string& text) {
    Groups g;
    std::istringstream in(text);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        g.emplace_back(std::stoi(code), value);
    }
    return g;
}

// The groups of the first record of `type` whose groups include (code, value).
Groups record(const Groups& all, const std::string& type, int code, const std::string& value) {
    // Several records can share a type, so a candidate is collected up to the next group 0 and
    // passed over unless it holds the wanted pair. The opening group 0 is not part of the result,
    // and an empty result means nothing matched.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].first != 0 || all[i].second != type)
            continue;
        Groups r;
        for (std::size_t j = i + 1; j < all.size() && all[j].first != 0; ++j)
            r.push_back(all[j]);
        for (const auto& g : r)
            if (g.first == code && g.second == value)
                return r;
    }
    return {};
}

class DxfWriterGroupOrder : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so neither test sees objects the other added.
    // Classes are initialized before the database is created.
    void SetUp() override {
        odDbInitializeClasses();
        db = odDbCreateDatabase();
    }
    OdDbDatabasePtr db;
};

TEST_F(DxfWriterGroupOrder, XrecordPointsGoOutWithAllCoordinatesAndComeBack) {
    // A point as DWG data holds it: one item.
    OdResBufPtr data = OdResBuf::newRb(1, OdString(L"tag"));
    // The calls are chained on what setNext returns, which has to be the node just attached for
    // the order 1, 10, 40, 11 to come out.
    data->setNext(OdResBuf::newRb(10, OdGePoint3d(1.5, -2.25, 3)))
        ->setNext(OdResBuf::newRb(40, 7.0))
        ->setNext(OdResBuf::newRb(11, OdGePoint3d(4, 5, 0)));
    OdDbXrecordPtr xrec = OdDbXrecord::createObject();
    ASSERT_EQ(xrec->setFromRbChain(data.get()), eOk);
    OdDbDictionaryPtr nod = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
    OdDbObjectId id = nod->setAt(L"NP_POINTS", xrec.get());
    // The handle is taken from the id that setAt returns, and it picks this XRECORD out of the
    // others by its group 5.
    std::string handle = id.getHandle().ascii().toUtf8();

    for (OdDb::DwgVersion v : {OdDb::vAC15, OdDb::vAC32}) {
        std::string out, message;
        ASSERT_EQ(DxfWriteDatabase(db.get(), v, false, out, message), eOk) << message;
        Groups r = record(parse(out), "XRECORD", 5, handle);
        // The record's own groups come before its data, so the comparison starts just after the
        // "tag" string.
        auto at = std::find(r.begin(), r.end(), std::make_pair(1, std::string("tag")));
        ASSERT_NE(at, r.end());
        Groups tail(at + 1, r.end());
        ASSERT_GE(tail.size(), 7u);
        std::vector<int> codes;
        for (std::size_t i = 0; i < 7; ++i)
            codes.push_back(tail[i].first);
        // Each point becomes three groups, with y at its code plus 10 and z at plus 20. The second
        // point has z = 0, and its group 31 must be written all the same.
        EXPECT_EQ(codes, (std::vector<int>{10, 20, 30, 40, 11, 21, 31}));
        EXPECT_DOUBLE_EQ(std::stod(tail[1].second), -2.25);

        // Read back, the point is whole again, so a DWG save keeps it too.
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(DxfReadDatabase(back.get(), out, message), eOk) << message;
        OdDbDictionaryPtr bnod = OdDbDictionary::cast(back->getNamedObjectsDictionaryId().openObject());
        OdDbXrecordPtr bx = OdDbXrecord::cast(bnod->getAt(L"NP_POINTS", OdDb::kForRead));
        ASSERT_FALSE(bx.isNull());
        OdResBufPtr chain = bx->rbChain();
        // Four items again: 20 and 30 were folded into the point of 10, and 21 and 31 into that of
        // 11. Left loose, they would make the chain eight long.
        EXPECT_EQ(odResBufChainLength(chain.get()), 4u);
        EXPECT_EQ(chain->next()->getPoint3d(), OdGePoint3d(1.5, -2.25, 3));
        EXPECT_EQ(chain->next()->next()->next()->getPoint3d(), OdGePoint3d(4, 5, 0));
    }
}

TEST_F(DxfWriterGroupOrder, ExtendedDataEndsBlockRecordAndBlock) {
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::createObject();
    btr->setName(L"NP_XDATA_BLOCK");
    OdDbSymbolTablePtr bt = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    // The block record is added first because its id is passed on when the BLOCK entity is added
    // below.
    OdDbObjectId bid = bt->add(btr.get());
    OdResBufPtr xd = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    xd->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"kept")));
    ASSERT_EQ(btr->setXData(xd), eOk);
    // As a read gives it: the BLOCK entity, with extended data of its own.
    OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
    btr->setBlockBeginId(db->addOdDbObject(begin.get(), bid));
    // Both objects get the same extended data, so each of the two records written for the block
    // has a 1001 group to look for.
    ASSERT_EQ(begin->setXData(xd), eOk);

    for (OdDb::DwgVersion v : {OdDb::vAC15, OdDb::vAC21, OdDb::vAC32}) {
        std::string out, message;
        ASSERT_EQ(DxfWriteDatabase(db.get(), v, false, out, message), eOk) << message;
        Groups all = parse(out);
        for (const char* type : {"BLOCK_RECORD", "BLOCK"}) {
            // Both records carry the block's name in group 2, so one search serves for either
            // type.
            Groups r = record(all, type, 2, "NP_XDATA_BLOCK");
            ASSERT_FALSE(r.empty()) << type;
            auto app = std::find_if(r.begin(), r.end(), [](const auto& g) { return g.first == 1001; });
            ASSERT_NE(app, r.end()) << type;
            // From the first 1001 to the end of the record no code may fall below 1000; a 70 after
            // the extended data, for example, would fail here. The record ends before the next
            // group 0, so what follows the BLOCK is not looked at.
            for (auto it = app; it != r.end(); ++it)
                EXPECT_GE(it->first, 1000) << type << " group " << it->first << " after the extended data";
        }
    }
}

}  // namespace
}  // namespace dxf
