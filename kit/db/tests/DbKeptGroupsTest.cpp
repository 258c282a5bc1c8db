// Kept DXF groups live in a compact form until someone asks for their chain: the chain made then must be
// the one reading them as a chain gave, changes made through it must stay, copies must not share what
// one of them changes, and threads asking at once must all get the one chain.

#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeFilers.h"
#include "ResBufDescribe.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbMLeaderStyle.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBufItems.h"

namespace {

using TGroups = std::vector<std::pair<int, std::string>>;

using db_test::describe;
using db_test::describeChain;

// Groups of every kind a kept object reads, in runs the object's reader splits at its own groups (the
// 102 group) and at a second subclass marker.
const TGroups kOwnGroups = {
    {100, "AcDbMLeaderStyle"}, {179, "2"},    {170, "-3"},   {90, "70000"}, {160, "5000000000"},
    {290, "1"},                {40, "0.25"},  {10, "1.5"},   {20, "-2"},    {30, "3"},
    {1, "名称 name"},          {3, ""},       {320, "1F"},   {340, "1A"},   {360, "2B"},
    {330, "0"},                {310, "00FF"}, {280, "7"},    {102, "{ACAD_REACTORS"},
    {330, "3C"},               {102, "}"},    {100, "AcDbSecond"},           {300, "after"},
    {340, "1A"},
};

// The groups the object keeps: its own groups less the 102 group it reads itself.
TGroups keptOf(const TGroups& own) {
    TGroups out;
    bool inReactors = false;
    for (const auto& g : own) {
        if (g.first == 102) {
            inReactors = g.second != "}";
            continue;
        }
        if (!inReactors)
            out.push_back(g);
    }
    return out;
}

class KeptGroups : public ::testing::Test {
protected:
    void SetUp() override {
        odDbInitializeClasses();
        m_db = odDbCreateDatabase();
    }

    OdDbMLeaderStylePtr read(const TGroups& own) {
        OdDbMLeaderStylePtr style = OdDbMLeaderStyle::createObject();
        ListDxfFiler f(OdDb::vAC32, m_db.get());
        f.groups() = {{5, "30"}, {330, "C"}};
        f.groups().insert(f.groups().end(), own.begin(), own.end());
        EXPECT_EQ(style->dxfIn(&f), eOk);
        return style;
    }
    // The chain reading the same groups as a chain gives.
    OdResBufPtr chainOf(const TGroups& groups) {
        ListDxfFiler f(OdDb::vAC32, m_db.get());
        f.groups() = groups;
        return odDbReadDxfGroups(&f);
    }
    OdDbObjectId id(std::uint64_t handle) { return m_db->getOdDbObjectId(OdDbHandle(handle), true); }

    OdDbDatabasePtr m_db;
};

TEST_F(KeptGroups, TheChainMadeWhenAskedIsTheChainReadingGave) {
    OdDbMLeaderStylePtr style = read(kOwnGroups);
    const OdDbKeptGroups& groups = style->keptData().dxfGroups;
    ASSERT_NE(groups.items(), nullptr) << "read into the compact form";
    const OdResBufPtr want = chainOf(keptOf(kOwnGroups));
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(describeChain(groups.get()), describeChain(want.get()));
    EXPECT_TRUE(odResBufChainsEqual(groups.get(), want.get()));
    EXPECT_EQ(groups.items(), nullptr) << "the chain holds the groups from now on";
    EXPECT_EQ(groups.get(), groups.get()) << "made once";
}

TEST_F(KeptGroups, DxfWrittenFromEitherFormIsTheSame) {
    OdDbMLeaderStylePtr compact = read(kOwnGroups);
    OdDbMLeaderStylePtr chained = read(kOwnGroups);
    ASSERT_NE(chained->keptData().dxfGroups.get(), nullptr);
    ListDxfFiler a(OdDb::vAC32, m_db.get()), b(OdDb::vAC32, m_db.get());
    compact->dxfOutFields(&a);
    chained->dxfOutFields(&b);
    ASSERT_NE(compact->keptData().dxfGroups.items(), nullptr) << "written without a chain";
    EXPECT_EQ(a.groups(), b.groups());
    // The kept part is the groups as read (a number's text in the form DXF writes it).
    ListDxfFiler kept(OdDb::vAC32, m_db.get());
    compact->keptData().dxfGroups.writeDxf(&kept);
    EXPECT_EQ(kept.groups().size(), keptOf(kOwnGroups).size());
    EXPECT_EQ(kept.groups().front(), (std::pair<int, std::string>(100, "AcDbMLeaderStyle")));
}

TEST_F(KeptGroups, ChangesMadeThroughTheChainStay) {
    OdDbMLeaderStylePtr style = read(kOwnGroups);
    OdDbProxyData& kept = style->keptData();
    OdResBuf* second = kept.dxfGroups->nextItem();
    ASSERT_EQ(second->restype(), 179);
    second->setValue(std::int64_t(5));
    kept.dxfGroups.append(OdResBuf::newRb(1, OdString(L"appended")).get());
    const std::vector<std::string> got = describeChain(kept.dxfGroups.get());
    ASSERT_EQ(got.size(), keptOf(kOwnGroups).size() + 1);
    EXPECT_EQ(got[1], "179 int 5");
    EXPECT_EQ(got.back(), "1 text appended");
    ListDxfFiler out(OdDb::vAC32, m_db.get());
    kept.dxfGroups.writeDxf(&out);
    EXPECT_EQ(out.groups()[1], (std::pair<int, std::string>(179, "5")));
    EXPECT_EQ(out.groups().back(), (std::pair<int, std::string>(1, "appended")));

    // Replaced by a chain of someone else's, or emptied.
    kept.dxfGroups = OdResBuf::newRb(300, OdString(L"other"));
    EXPECT_EQ(describeChain(kept.dxfGroups.get()), (std::vector<std::string>{"300 text other"}));
    kept.dxfGroups = OdResBufPtr();
    EXPECT_TRUE(kept.dxfGroups.isNull());
    EXPECT_EQ(kept.dxfGroups.get(), nullptr);
}

TEST_F(KeptGroups, CopiesAreIndependentInEitherForm) {
    for (bool chainFirst : {false, true}) {
        SCOPED_TRACE(chainFirst ? "original's chain made first" : "both compact");
        OdDbMLeaderStylePtr original = read(kOwnGroups);
        if (chainFirst) {
            ASSERT_NE(original->keptData().dxfGroups.get(), nullptr);
        }
        const std::vector<std::string> before = describeChain(original->keptData().dxfGroups.get());

        OdDbMLeaderStylePtr byChain = OdDbMLeaderStyle::createObject();
        byChain->copyFrom(original.get());
        byChain->keptData().dxfGroups->setString(L"AcDbChanged");
        OdDbMLeaderStylePtr byIds = OdDbMLeaderStyle::createObject();
        byIds->copyFrom(original.get());
        OdDbIdMapping map;
        map.assign(OdDbIdPair(id(0x1A), id(0x4D), true));
        byIds->translateIds(map);

        EXPECT_EQ(describeChain(original->keptData().dxfGroups.get()), before);
        EXPECT_EQ(describeChain(byChain->keptData().dxfGroups.get()).front(), "100 text AcDbChanged");
        const std::vector<std::string> translated = describeChain(byIds->keptData().dxfGroups.get());
        ASSERT_EQ(translated.size(), before.size());
        EXPECT_EQ(translated[13], "340 id 4D");
        EXPECT_EQ(before[13], "340 id 1A");
    }
}

TEST_F(KeptGroups, IdsTranslateInEitherForm) {
    OdDbDatabasePtr other = odDbCreateDatabase();
    const OdDbObjectId foreign = other->getOdDbObjectId(OdDbHandle(0x77), true);
    OdDbIdMapping map;
    map.setDestDb(m_db.get());
    map.assign(OdDbIdPair(id(0x1A), id(0x4D), true));
    auto groups = [&] {
        OdResBufPtr head = OdResBuf::newRb(340, id(0x1A));
        OdResBuf* tail = odResBufLink(head.get(), OdResBuf::newRb(330, foreign));
        tail = odResBufLink(tail, OdResBuf::newRb(360, id(0x2B)));
        odResBufLink(tail, OdResBuf::newRb(1, OdString(L"1A")));
        return head;
    };
    struct TCase {
        const char* name;
        OdDbKeptGroups::EUnmapped unmapped;
        std::vector<std::string> want;
    };
    const TCase cases[] = {
        {"an unmapped foreign reference goes", OdDbKeptGroups::EUnmapped::kTranslate,
         {"340 id 4D", "330 id 0", "360 id 2B", "1 text 1A"}},
        {"an unmapped reference stays", OdDbKeptGroups::EUnmapped::kKeep,
         {"340 id 4D", "330 id 77", "360 id 2B", "1 text 1A"}},
    };
    for (const TCase& c : cases) {
        for (bool compact : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (compact ? ", compact" : ", chain"));
            OdDbKeptGroups kept;
            if (compact) {
                OdResBufItems* items = kept.itemsToAppend();
                const OdResBufPtr chain = groups();
                for (const OdResBuf* rb = chain.get(); rb; rb = rb->nextItem())
                    items->addItem(rb);
            } else {
                kept = groups();
            }
            kept.translateIds(map, c.unmapped);
            EXPECT_EQ(kept.items() != nullptr, compact);
            EXPECT_EQ(describeChain(kept.get()), c.want);
        }
    }
}

TEST_F(KeptGroups, ThreadsAskingAtOnceGetTheOneChain) {
    const std::vector<std::string> want = describeChain(chainOf(keptOf(kOwnGroups)).get());
    constexpr int kThreads = 8;
    for (int round = 0; round < 40; ++round) {
        OdDbMLeaderStylePtr style = read(kOwnGroups);
        const OdDbProxyData& kept = style->keptData();
        std::vector<const OdResBuf*> got(kThreads, nullptr);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                got[std::size_t(t)] = kept.dxfGroups.get();
            });
        }
        for (std::thread& th : threads)
            th.join();
        for (const OdResBuf* g : got)
            ASSERT_EQ(g, kept.dxfGroups.get()) << "round " << round;
        ASSERT_EQ(describeChain(kept.dxfGroups.get()), want) << "round " << round;
    }
}

}  // namespace
