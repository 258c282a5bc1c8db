// An XRecord keeps its items in a form of its own: what it reads from DXF and DWG, and what it is given
// as a chain, must come back out of rbChain(), DXF and DWG exactly as chain items would hold them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "FakeFilers.h"
#include "ResBufDescribe.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbXrecord.h"
#include "kit/db/ResBuf.h"

namespace {

using TGroups = std::vector<std::pair<int, std::string>>;

using db_test::describe;
using db_test::describeChain;

// An XRECORD's DXF record with the data groups given after its cloning flag.
TGroups record(const TGroups& data) {
    // The flag stands straight after the marker, which is what makes it the cloning flag; a 280 in
    // data comes later and is an item.
    TGroups g = {{5, "30"}, {100, "AcDbXrecord"}, {280, "1"}};
    g.insert(g.end(), data.begin(), data.end());
    return g;
}

OdDbXrecordPtr readDxf(OdDbDatabase* db, const TGroups& groups) {
    OdDbXrecordPtr x = OdDbXrecord::createObject();
    ListDxfFiler f(OdDb::vAC32, db);
    f.groups() = groups;
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void; after
    // a failed read the record is still returned.
    EXPECT_EQ(x->dxfIn(&f), eOk);
    return x;
}

class XrecordData : public ::testing::Test {
protected:
    void SetUp() override {
        odDbInitializeClasses();
        m_db = odDbCreateDatabase();
    }
    OdDbDatabasePtr m_db;
};

// The items are in the form code, kind, value, which shows a change of kind even when the value
// prints the same.
struct TDxfCase {
    const char* name;
    TGroups data;
    std::vector<std::string> items;
};

TEST_F(XrecordData, DxfGroupsBecomeTheItemsAChainReadsThemAs) {
    // A coordinate group joins the one or two next groups when their codes go up by ten: 20, 30,
    // 40 make one point under 20. 10 followed by 70 stays a number, and the 70 that ends a point
    // without z must come out as an item of its own. A missing z is 0.
    const TDxfCase cases[] = {
        {"a point's coordinates are one item", {{10, "1"}, {20, "2"}, {30, "3"}}, {"10 point 1,2,3"}},
        {"a point without z", {{11, "1.5"}, {21, "-2"}, {70, "4"}}, {"11 point 1.5,-2,0", "70 int 4"}},
        {"a coordinate alone stays a number",
         {{10, "7"}, {70, "1"}, {20, "8"}},
         {"10 real 7", "70 int 1", "20 real 8"}},
        {"a y takes the group ten on for its z", {{20, "1"}, {30, "2"}, {40, "3"}}, {"20 point 1,2,3"}},
        {"points in a row",
         {{10, "1"}, {20, "2"}, {30, "3"}, {1010, "4"}, {1020, "5"}, {1030, "6"}},
         {"10 point 1,2,3", "1010 point 4,5,6"}},
        {"integers of every size and flags",
         {{70, "-3"}, {90, "70000"}, {160, "5000000000"}, {290, "1"}},
         {"70 int -3", "90 int 70000", "160 int 5000000000", "290 int 1"}},
        {"reals", {{40, "0.25"}, {50, "90"}, {1041, "2"}}, {"40 real 0.25", "50 real 90", "1041 real 2"}},
        {"texts as read, handles of 320 and 5 too",
         {{1, "名称 name"}, {3, ""}, {320, "1F"}, {1000, "x"}},
         {"1 text 名称 name", "3 text ", "320 text 1F", "1000 text x"}},
        {"references become ids of the database",
         {{330, "1A"}, {360, "2B"}, {340, "0"}},
         {"330 id 1A", "360 id 2B", "340 id 0"}},
        {"binary chunks", {{310, "00FF10"}, {1004, ""}}, {"310 bytes 00FF10", "1004 bytes "}},
        {"a second 280 is data", {{280, "5"}, {1, "a"}}, {"280 int 5", "1 text a"}},
        {"no data", {}, {}},
    };
    for (const TDxfCase& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbXrecordPtr x = readDxf(m_db.get(), record(c.data));
        EXPECT_EQ(describeChain(x->rbChain().get()), c.items);
    }
}

// Here the text comes right after the marker, so the later 280 is not taken as the flag and keeps
// its place among the items.
TEST_F(XrecordData, DataWithoutTheCloningFlagFirstIsAllKept) {
    OdDbXrecordPtr x =
        readDxf(m_db.get(), {{5, "30"}, {100, "AcDbXrecord"}, {1, "a"}, {280, "2"}, {70, "3"}});
    EXPECT_EQ(describeChain(x->rbChain().get()),
              (std::vector<std::string>{"1 text a", "280 int 2", "70 int 3"}));
}

TEST_F(XrecordData, DxfItGivesIsTheDxfItWasReadFrom) {
    // The comparison is of texts, so the reals are ones that binary holds exactly: 0.25 is written
    // as 0.25 with 17 digits, where 0.1 would come out as 0.10000000000000001.
    const TGroups data = {{1, "名称"},   {10, "1.5"}, {20, "2"},     {30, "-3"},  {70, "-3"},
                          {90, "70000"}, {160, "-5"}, {280, "7"},    {290, "1"},  {40, "0.25"},
                          {320, "1F"},   {330, "1A"}, {310, "0AFF"}, {1002, "{"}, {1071, "9"}};
    OdDbXrecordPtr x = readDxf(m_db.get(), record(data));
    ListDxfFiler out(OdDb::vAC32, m_db.get());
    x->dxfOutFields(&out);
    const TGroups& g = out.groups();
    auto marker = std::find(g.begin(), g.end(), std::pair<int, std::string>(100, "AcDbXrecord"));
    ASSERT_NE(marker, g.end());
    ASSERT_GE(g.end() - marker, 2);
    EXPECT_EQ(*(marker + 1), (std::pair<int, std::string>(280, "1")));
    EXPECT_EQ(TGroups(marker + 2, g.end()), data);
}

// Every kind a chain item holds, also under a code that names another kind.
OdResBufPtr everyKind(OdDbDatabase* db) {
    OdResBufPtr head = OdResBuf::newRb(1, OdString(L"text 图"));
    OdResBuf* tail = head.get();
    // Each item moves into the chain, which head owns; tail is a plain pointer to its last item
    // and stays valid while head lives.
    auto add = [&](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    add(OdResBuf::newRb(70));
    add(OdResBuf::newRb(90, std::int64_t(-70000)));
    add(OdResBuf::newRb(40, 2.5));
    // An integer under a code for reals, to be kept as an integer in the chain but not in DWG.
    add(OdResBuf::newRb(40, std::int64_t(3)));
    add(OdResBuf::newRb(10, OdGePoint3d(1, 2, 3)));
    add(OdResBuf::newRb(5, OdDbHandle(0x1F)));
    add(OdResBuf::newRb(330, db->getOdDbObjectId(OdDbHandle(0x1A), true)));
    add(OdResBuf::newRb(340, OdDbObjectId()));
    add(OdResBuf::newRb(310, OdBinaryData{0, 1, 255}));
    add(OdResBuf::newRb(3, OdString()));
    add(OdResBuf::newRb(300, 1.0));
    return head;
}

TEST_F(XrecordData, AChainItIsGivenComesBackItemForItem) {
    OdResBufPtr chain = everyKind(m_db.get());
    OdDbXrecordPtr x = OdDbXrecord::createObject();
    ASSERT_EQ(x->setFromRbChain(chain.get()), eOk);
    OdResBufPtr back = x->rbChain();
    EXPECT_TRUE(odResBufChainsEqual(back.get(), chain.get()));
    EXPECT_EQ(describeChain(back.get()), describeChain(chain.get()));
    // A copy, not the data itself.
    back->setString(L"changed");
    // A second call still gives the old text, so back shares nothing with the record.
    EXPECT_EQ(x->rbChain()->getString(), OdString(L"text 图"));

    ASSERT_EQ(x->setFromRbChain(nullptr), eOk);
    EXPECT_TRUE(x->rbChain().isNull());
    OdResBufPtr bad = OdResBuf::newRb(1, OdString(L"kept"));
    ASSERT_EQ(x->setFromRbChain(bad.get()), eOk);
    bad->setNext(OdResBuf::newRb(-5).get());
    // A negative code makes the whole chain invalid; the record keeps the single item it had
    // before.
    EXPECT_EQ(x->setFromRbChain(bad.get()), eInvalidResBuf);
    EXPECT_EQ(describeChain(x->rbChain().get()), (std::vector<std::string>{"1 text kept"}));
}

TEST_F(XrecordData, DwgDataReadsBackAsWrittenInBothTextForms) {
    // One version on each side of vAC21, where the text form changes: before it the character
    // outside the code page comes back as a question mark.
    for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC24}) {
        SCOPED_TRACE(int(version));
        OdDbXrecordPtr x = OdDbXrecord::createObject();
        ASSERT_EQ(x->setFromRbChain(everyKind(m_db.get()).get()), eOk);
        ListDwgFiler out1(version, m_db.get());
        x->dwgOutFields(&out1);

        OdDbXrecordPtr back = OdDbXrecord::createObject();
        ListDwgFiler in(version, m_db.get());
        // A copy of the items, because reading takes them out of the list and out1 is compared
        // once more below.
        in.items() = out1.items();
        ASSERT_EQ(back->dwgInFields(&in), eOk);
        // An empty list means that everything written was also read; leftovers would shift the
        // reads of whatever follows.
        EXPECT_TRUE(in.items().empty());
        // DWG holds each value in the kind its code names: the int under 40 reads back as a real, the
        // real under 300 as text, the item without a value as 0; references as ids.
        const std::string text = version >= OdDb::vAC21 ? "1 text text 图" : "1 text text ?";
        EXPECT_EQ(describeChain(back->rbChain().get()),
                  (std::vector<std::string>{text, "70 int 0", "90 int -70000", "40 real 2.5", "40 real 3",
                                            "10 point 1,2,3", "5 handle 1F", "330 id 1A", "340 handle 0",
                                            "310 bytes 0001FF", "3 text ", "300 text "}));
        // The values have taken the kind of their code by now, such as 3 as a real, yet a second
        // writing must give the same items as the first.
        ListDwgFiler out2(version, m_db.get());
        back->dwgOutFields(&out2);
        ASSERT_EQ(out2.items().size(), out1.items().size());
        for (std::size_t i = 0; i < out1.items().size(); ++i) {
            EXPECT_EQ(out2.items()[i].code, out1.items()[i].code) << i;
            EXPECT_TRUE(out2.items()[i].value == out1.items()[i].value) << i;
        }
    }
}

TEST_F(XrecordData, CopiesAreDeepAndIdsTranslateInTheCopyOnly) {
    const OdDbObjectId a = m_db->getOdDbObjectId(OdDbHandle(0x1A), true);
    const OdDbObjectId b = m_db->getOdDbObjectId(OdDbHandle(0x2B), true);
    // The text under 1 spells the same handle as the 330, to show that translation goes by kind
    // and not by content; 3C is not in the map and must stay.
    OdDbXrecordPtr x = readDxf(m_db.get(), record({{330, "1A"}, {1, "1A"}, {340, "3C"}}));
    OdDbXrecordPtr copy = OdDbXrecord::createObject();
    copy->copyFrom(x.get());
    OdDbIdMapping map;
    map.assign(OdDbIdPair(a, b, true));
    copy->translateIds(map);
    EXPECT_EQ(describeChain(copy->rbChain().get()),
              (std::vector<std::string>{"330 id 2B", "1 text 1A", "340 id 3C"}));
    // The source keeps 1A, which would fail if the copy shared its data.
    EXPECT_EQ(describeChain(x->rbChain().get()),
              (std::vector<std::string>{"330 id 1A", "1 text 1A", "340 id 3C"}));
}

}  // namespace
