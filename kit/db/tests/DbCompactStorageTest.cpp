// The plain entity kinds keep what they are given through the compact storage of objects: the rows in
// their block of values, and what few entities have (colour-book names, plot style, material, extended
// data, reactors, an extension dictionary) in the blocks made when one is set. Each kind is set, read,
// copied, changed under undo and filed, and the stub table behind every id is checked on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "FakeFilers.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbStubTable.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/runtime/RxObjectPool.h"

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

OdDbLinePtr newLine(const OdGePoint3d& start, const OdGePoint3d& end) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(start);
    line->setEndPoint(end);
    return line;
}

OdDbEntityPtr makeLine(OdDbDatabase*) {
    return newLine(OdGePoint3d(1, 2, 3), OdGePoint3d(40, 50, 3)).get();
}

OdDbEntityPtr makePolyline(OdDbDatabase*) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0), 0.5);
    pl->addVertexAt(1, OdGePoint2d(10, 0), 0, 1.5, 2.5);
    pl->addVertexAt(2, OdGePoint2d(10, 7));
    pl->setClosed(true);
    return pl.get();
}

OdDbEntityPtr makeText(OdDbDatabase*) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setPosition(OdGePoint3d(5, 6, 0));
    t->setHeight(2.5);
    t->setTextString(L"标高 12.500 m");
    t->setRotation(0.75);
    // Left-aligned text reads its alignment point as its position.
    t->setAlignmentPoint(t->position());
    return t.get();
}

OdDbEntityPtr makeReference(OdDbDatabase* db) {
    OdDbObjectId blockId = db->symbolIdByName(OdDbField::kBlockTable, L"DOOR");
    if (blockId.isNull()) {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"DOOR");
        blockId = blocks->add(block);
    }
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(blockId);
    ref->setPosition(OdGePoint3d(100, 200, 0));
    ref->setScaleFactors(OdGeScale3d(2, 3, 1));
    ref->setRotation(0.5);
    return ref.get();
}

OdDbEntityPtr makeHatch(OdDbDatabase*) {
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setPattern(OdDbHatch::kPreDefined, L"ANSI31");
    h->setPatternScale(4);
    h->setPatternAngle(0.25);
    EXPECT_EQ(h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                            {OdGePoint2d(0, 0), OdGePoint2d(20, 0), OdGePoint2d(20, 10)}, {0, 0, 0}),
              eOk);
    return h.get();
}

struct Kind {
    const char* name;
    OdDbEntityPtr (*make)(OdDbDatabase*);
};

void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

const Kind kKinds[] = {{"line", makeLine},
                       {"polyline", makePolyline},
                       {"text", makeText},
                       {"reference", makeReference},
                       {"hatch", makeHatch}};

OdDbObjectId addToModel(OdDbDatabase* db, OdDbEntity* ent) {
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    return ms->appendOdDbEntity(ent);
}

OdResBufPtr acadXData(const wchar_t* text, double value) {
    OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr s = OdResBuf::newRb(1000, OdString(text));
    OdResBufPtr d = OdResBuf::newRb(1040);
    d->setDouble(value);
    head->setNext(s);
    s->setNext(d);
    return head;
}

// The properties every entity has, set away from their defaults, and those few have.
void giveProperties(OdDbEntity* e, OdDbDatabase* db) {
    OdCmColor c = OdCmColor::fromRGB(12, 34, 56);
    c.setNames(L"朱红 186", L"中国传统色");
    e->setColor(c);
    e->setPlotStyleName(L"Heavy");
    e->setMaterial(db->getNamedObjectsDictionaryId());
    e->setLineWeight(OdDb::kLnWt035);
    e->setLinetypeScale(2.5);
    e->setTransparency(OdCmTransparency(std::uint8_t(100)));
    e->setVisibility(OdDb::kInvisible);
    ASSERT_EQ(e->setXData(acadXData(L"门 D-01", 0.9)), eOk);
    e->addPersistentReactor(db->getGroupDictionaryId());
}

// Everything the entity writes to DXF but its own handle and owner, which a copy does not share.
Groups groupsOf(const OdDbObject* obj, OdDbDatabase* db) {
    ListDxfFiler out(OdDb::vAC32, db);
    obj->dxfOut(&out);
    Groups groups;
    bool header = true, inGroup = false;
    for (auto& g : out.groups()) {
        if (g.first == 100)
            header = false;
        if (g.first == 102)
            inGroup = g.second != "}";
        if (g.first == 5 || (header && !inGroup && g.first == 330))
            continue;
        groups.push_back(g);
    }
    return groups;
}

void expectProperties(const OdDbEntity* e, OdDbDatabase* db) {
    OdCmColor c = e->color();
    EXPECT_TRUE(c.isByColor());
    EXPECT_EQ(c.red(), 12);
    EXPECT_EQ(c.green(), 34);
    EXPECT_EQ(c.blue(), 56);
    EXPECT_EQ(c.colorName(), OdString(L"朱红 186"));
    EXPECT_EQ(c.bookName(), OdString(L"中国传统色"));
    EXPECT_EQ(e->plotStyleName(), OdString(L"Heavy"));
    EXPECT_EQ(e->materialId(), db->getNamedObjectsDictionaryId());
    EXPECT_EQ(e->lineWeight(), OdDb::kLnWt035);
    EXPECT_EQ(e->linetypeScale(), 2.5);
    EXPECT_EQ(e->transparency().alpha(), 100);
    EXPECT_EQ(e->visibility(), OdDb::kInvisible);
    OdResBufPtr xd = e->xData(L"ACAD");
    ASSERT_TRUE(xd);
    ASSERT_TRUE(xd->next());
    EXPECT_EQ(xd->next()->getString(), OdString(L"门 D-01"));
    ASSERT_TRUE(xd->next()->next());
    EXPECT_EQ(xd->next()->next()->getDouble(), 0.9);
    ASSERT_EQ(e->getPersistentReactors().size(), 1u);
    EXPECT_EQ(e->getPersistentReactors()[0], db->getGroupDictionaryId());
}

class CompactStorage : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        odDbInitializeClasses();
        db = odDbCreateDatabase();
        OdDbEntityPtr e = GetParam().make(db);
        id = addToModel(db, e);
        giveProperties(e, db);
        ASSERT_TRUE(e->createExtensionDictionary());
        extDict = e->extensionDictionary();
    }
    OdDbEntityPtr open(OdDb::OpenMode mode = OdDb::kForRead) const {
        return OdDbEntity::cast(id.openObject(mode));
    }

    OdDbDatabasePtr db;
    OdDbObjectId id;
    OdDbObjectId extDict;
};

TEST_P(CompactStorage, PropertiesReadBackAsSet) {
    OdDbEntityPtr e = open();
    expectProperties(e, db);
    EXPECT_FALSE(extDict.isNull());
    EXPECT_EQ(e->extensionDictionary(), extDict);
}

// A copy holds its own values: changing it leaves the original as it was, rows and rare properties.
TEST_P(CompactStorage, ACopyHoldsTheSameDataAndChangesAlone) {
    OdDbEntityPtr e = open();
    const Groups before = groupsOf(e, db);
    OdDbEntityPtr copy = OdDbEntity::cast(e->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(groupsOf(copy, db), before);
    expectProperties(copy, db);

    copy->setPlotStyleName(L"Light");
    OdCmColor plain = OdCmColor::fromACI(3);
    copy->setColor(plain);
    ASSERT_EQ(copy->setXData(acadXData(L"changed", 2)), eOk);
    ASSERT_EQ(copy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(7, 8, 0))), eOk);
    EXPECT_NE(groupsOf(copy, db), before);
    EXPECT_EQ(copy->color().colorName(), OdString());
    EXPECT_EQ(copy->color().bookName(), OdString());
    EXPECT_EQ(groupsOf(e, db), before);
    expectProperties(e, db);
}

// Undo brings back the rows and the rare properties a change dropped; redo drops them again.
TEST_P(CompactStorage, UndoAndRedoRestoreRowsAndRareProperties) {
    const Groups before = groupsOf(open(), db);
    db->startUndoRecord();
    {
        OdDbEntityPtr e = open(OdDb::kForWrite);
        e->setPlotStyleName(OdString());
        e->setMaterial(OdDbObjectId());
        e->setColor(OdCmColor::fromACI(5));
        ASSERT_EQ(e->setXData(OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"))), eOk);
        e->removePersistentReactor(db->getGroupDictionaryId());
        ASSERT_EQ(e->transformBy(OdGeMatrix3d::translation(OdGeVector3d(3, 4, 0))), eOk);
    }
    const Groups after = groupsOf(open(), db);
    ASSERT_NE(after, before);
    {
        OdDbEntityPtr e = open();
        EXPECT_EQ(e->plotStyleName(), OdString());
        EXPECT_TRUE(e->materialId().isNull());
        EXPECT_EQ(e->color().colorName(), OdString());
        EXPECT_FALSE(e->xData(L"ACAD"));
        EXPECT_TRUE(e->getPersistentReactors().empty());
    }
    db->undo();
    EXPECT_EQ(groupsOf(open(), db), before);
    expectProperties(open(), db);
    db->redo();
    EXPECT_EQ(groupsOf(open(), db), after);
}

// What DXF carries of an entity comes back into a fresh object of its class.
TEST_P(CompactStorage, DxfFilingBringsBackRowsAndRareProperties) {
    OdDbEntityPtr e = open();
    ListDxfFiler out(OdDb::vAC32, db);
    e->dxfOut(&out);
    OdDbEntityPtr back = OdDbEntity::cast(e->isA()->create());
    out.rewind();
    ASSERT_EQ(back->dxfIn(&out), eOk);
    EXPECT_EQ(groupsOf(back, db), groupsOf(e, db));
    EXPECT_EQ(back->extensionDictionary(), extDict);
    ASSERT_EQ(back->getPersistentReactors().size(), 1u);
    EXPECT_EQ(back->xData(L"ACAD")->next()->getString(), OdString(L"门 D-01"));
    EXPECT_EQ(back->lineWeight(), OdDb::kLnWt035);
    EXPECT_EQ(back->transparency().alpha(), 100);
}

// Rare properties taken away leave an entity that files as one that never had them.
TEST_P(CompactStorage, ClearedRarePropertiesLeaveAPlainEntity) {
    OdDbEntityPtr plain = GetParam().make(db);
    OdDbObjectId plainId = addToModel(db, plain);
    {
        OdDbEntityPtr e = open(OdDb::kForWrite);
        e->setPropertiesFrom(plain);
        e->setColor(plain->color());
        ASSERT_EQ(e->setXData(OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"))), eOk);
        e->removePersistentReactor(db->getGroupDictionaryId());
        ASSERT_EQ(e->releaseExtensionDictionary(), eOk);
    }
    OdDbEntityPtr e = open();
    EXPECT_EQ(e->plotStyleName(), OdString());
    EXPECT_TRUE(e->materialId().isNull());
    EXPECT_EQ(e->color().colorName(), OdString());
    EXPECT_EQ(e->color().bookName(), OdString());
    EXPECT_TRUE(e->extensionDictionary().isNull());
    EXPECT_TRUE(e->xDataChains().empty());
    EXPECT_EQ(groupsOf(e, db), groupsOf(plainId.openObject(), db));
}

INSTANTIATE_TEST_SUITE_P(PlainKinds, CompactStorage, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Rows seldom away from their default (a line's thickness and normal) live in a second block made when
// one changes: it reads as the defaults until then, a copy gets its own, and a row set back reads back.
TEST(DbFieldStore, SeldomRowsReadTheirDefaultsAndCopyApart) {
    OdDbLinePtr line = newLine(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6));
    EXPECT_EQ(line->thickness(), 0.0);
    EXPECT_EQ(line->normal(), OdGeVector3d(0, 0, 1));
    line->setThickness(2.5);
    EXPECT_EQ(line->thickness(), 2.5);
    EXPECT_EQ(line->normal(), OdGeVector3d(0, 0, 1));
    OdDbLinePtr copy = OdDbLine::cast(line->clone());
    copy->setThickness(7);
    copy->setNormal(OdGeVector3d(0, 1, 0));
    EXPECT_EQ(line->thickness(), 2.5);
    EXPECT_EQ(line->normal(), OdGeVector3d(0, 0, 1));
    EXPECT_EQ(copy->thickness(), 7.0);
    EXPECT_EQ(copy->normal(), OdGeVector3d(0, 1, 0));
    EXPECT_EQ(copy->startPoint(), OdGePoint3d(1, 2, 3));
    EXPECT_EQ(copy->endPoint(), OdGePoint3d(4, 5, 6));
    line->setThickness(0);
    EXPECT_EQ(line->thickness(), 0.0);
    EXPECT_EQ(line->getField(OdDbLine::kThickness), OdDbFieldValue(0.0));
    // A negative zero is a value of its own for the files that keep its sign.
    OdDbLinePtr signedZero = OdDbLine::createObject();
    signedZero->setThickness(-0.0);
    EXPECT_TRUE(std::signbit(signedZero->thickness()));
    // A fresh line reads the defaults even after others changed theirs.
    OdDbLinePtr fresh = OdDbLine::createObject();
    EXPECT_EQ(fresh->thickness(), 0.0);
    EXPECT_EQ(fresh->normal(), OdGeVector3d(0, 0, 1));
    EXPECT_EQ(fresh->startPoint(), OdGePoint3d());
}

// A reader cuts an object's second block from the database's pool beside the object, as it does its
// first one: a drawing of rotated references pays no allocation of the heap for each. Blocks from the
// pool and from the heap each go back where they came from, whichever made them and whenever.
TEST(DbFieldStore, SecondBlocksMadeWhileReadingComeFromThePoolAndGoBackWithIt) {
    const std::size_t before = OdRxObjectPool::slabsInProcess();
    std::vector<OdDbLinePtr> lines;
    {
        OdRxObjectPool pool;
        OdRxObjectPool::Scope scope(pool);
        for (double thickness : {0.0, 0.0, 2.5, 0.0}) {
            lines.push_back(newLine(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6)));
            if (thickness != 0.0)
                lines.back()->setThickness(thickness);
        }
        ASSERT_TRUE(OdRxObjectPool::isPooled(lines[0].get()));
    }
    auto gap = [&](std::size_t i) {
        return reinterpret_cast<std::uintptr_t>(lines[i + 1].get()) - reinterpret_cast<std::uintptr_t>(lines[i].get());
    };
    // A plain line and its block of values, then the line with a thickness, its block and its second.
    EXPECT_EQ(gap(0), gap(1));
    EXPECT_GT(gap(2), gap(1));
    // Changed and copied outside any pool: the new second blocks come from the heap.
    lines[0]->setNormal(OdGeVector3d(0, 1, 0));
    lines.push_back(OdDbLine::cast(lines[2]->clone()));
    EXPECT_FALSE(OdRxObjectPool::isPooled(lines.back().get()));
    EXPECT_EQ(lines[0]->normal(), OdGeVector3d(0, 1, 0));
    EXPECT_EQ(lines[2]->thickness(), 2.5);
    EXPECT_EQ(lines.back()->thickness(), 2.5);
    lines[2].release();
    EXPECT_EQ(lines.back()->thickness(), 2.5);
    lines.clear();
    EXPECT_EQ(OdRxObjectPool::slabsInProcess(), before);
}

// Before it is added an object is named by the handle a reader found for it, after by its id; the two
// share one place in the object, so neither may leak into the other.
TEST(DbObjectIdentity, APendingHandleNamesTheObjectUntilItIsAddedUnderIt) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr line = newLine(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 0, 0));
    line->setPendingHandle(OdDbHandle(0x4F2));
    EXPECT_EQ(line->getDbHandle(), OdDbHandle(0x4F2));
    EXPECT_TRUE(line->objectId().isNull());
    EXPECT_FALSE(line->isDBRO());
    EXPECT_TRUE(line->isWriteEnabled());
    OdDbObjectId id = addToModel(db, line);
    EXPECT_EQ(id.getHandle(), OdDbHandle(0x4F2));
    EXPECT_EQ(line->objectId(), id);
    EXPECT_TRUE(line->isDBRO());
    line->setPendingHandle(OdDbHandle(0x77));
    EXPECT_EQ(line->getDbHandle(), OdDbHandle(0x4F2));
    EXPECT_EQ(line->objectId(), id);
    EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(0x4F2)), id);
    // The same handle twice is refused and leaves the first object where it is.
    OdDbLinePtr twin = newLine(OdGePoint3d(0, 0, 0), OdGePoint3d(2, 0, 0));
    twin->setPendingHandle(OdDbHandle(0x4F2));
    EXPECT_THROW(db->addOdDbObject(twin), OdError);
    EXPECT_FALSE(twin->isDBRO());
    EXPECT_EQ(twin->getDbHandle(), OdDbHandle(0x4F2));
    EXPECT_EQ(OdDbLine::cast(id.openObject())->endPoint(), OdGePoint3d(1, 0, 0));
    // An object held past its database forgets it.
    line->close();
    db = OdDbDatabasePtr();
    EXPECT_TRUE(line->objectId().isNull());
    EXPECT_FALSE(line->isDBRO());
    EXPECT_TRUE(line->getDbHandle().isNull());
}

// Stubs made in any order are found by their handles, keep their addresses as the index grows, name
// the table's database whichever block they sit in, and list in rising handle order; handles never
// added are not found.
TEST(DbStubTable, FindsEveryStubByHandleAndKeepsItsAddress) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    OdDbStubTable table(db.get());
    std::vector<std::uint64_t> handles(50000);
    // Runs of neighbours and far-apart handles, as files give them.
    std::iota(handles.begin(), handles.begin() + 40000, 0x20);
    for (std::size_t i = 40000; i < handles.size(); ++i)
        handles[i] = 0x100000 + i * 977;
    std::mt19937 random(7);
    std::shuffle(handles.begin(), handles.end(), random);
    std::vector<OdDbStub*> made;
    for (std::uint64_t h : handles) {
        OdDbStub* stub = table.newStub(h);
        table.add(stub);
        made.push_back(stub);
        ASSERT_EQ(table.find(h), stub);
    }
    EXPECT_EQ(table.size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        ASSERT_EQ(table.find(handles[i]), made[i]) << std::hex << handles[i];
        ASSERT_EQ(made[i]->handle.value(), handles[i]);
        ASSERT_EQ(made[i]->database(), db.get()) << i;
    }
    for (std::uint64_t missing : {std::uint64_t(1), std::uint64_t(0x1F), std::uint64_t(0x20 + 40000),
                                  std::uint64_t(0x100000 + 40000 * 977 + 1)})
        EXPECT_EQ(table.find(missing), nullptr) << std::hex << missing;
    EXPECT_EQ(table.maxHandle(), *std::max_element(handles.begin(), handles.end()));
    std::vector<OdDbStub*> ordered = table.inHandleOrder();
    ASSERT_EQ(ordered.size(), handles.size());
    std::sort(handles.begin(), handles.end());
    for (std::size_t i = 0; i < handles.size(); ++i)
        ASSERT_EQ(ordered[i]->handle.value(), handles[i]);
}

// Listed by handle, the stubs come out each once and in order, whether the handles run nearly without
// gaps (as a drawing's do) or lie far apart.
TEST(DbStubTable, InHandleOrderListsEveryStubOnceInOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> handles;
    };
    std::vector<Case> cases(3);
    cases[0].what = "every handle but each third";
    for (std::uint64_t h = 1; h < 30000; ++h)
        if (h % 3 != 0)
            cases[0].handles.push_back(h);
    cases[1].what = "from zero without gaps";
    cases[1].handles.resize(5000);
    std::iota(cases[1].handles.begin(), cases[1].handles.end(), 0);
    cases[2].what = "far apart";
    for (std::uint64_t i = 0; i < 3000; ++i)
        cases[2].handles.push_back(0x40 + i * 4099);
    std::mt19937 random(11);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbStubTable table(nullptr);
        std::vector<std::uint64_t> shuffled = c.handles;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (std::uint64_t h : shuffled)
            table.add(table.newStub(h));
        // A stub made but not added is no part of the list.
        table.newStub(c.handles.back() + 1);
        std::vector<OdDbStub*> ordered = table.inHandleOrder();
        ASSERT_EQ(ordered.size(), c.handles.size());
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            ASSERT_EQ(ordered[i]->handle.value(), c.handles[i]) << i;
            ASSERT_EQ(table.find(c.handles[i]), ordered[i]);
        }
    }
}

// A stub made but not added (a placeholder waiting elsewhere) is not found until it is added.
TEST(DbStubTable, AStubIsFoundOnlyOnceAdded) {
    OdDbStubTable table(nullptr);
    OdDbStub* waiting = table.newStub(0x42);
    EXPECT_EQ(table.find(0x42), nullptr);
    EXPECT_TRUE(table.empty());
    table.add(waiting);
    EXPECT_EQ(table.find(0x42), waiting);
    EXPECT_EQ(table.size(), 1u);
}

// Stubs made for a list of handles in one go: one for each handle not indexed yet, whatever the
// order, across pages and far apart; handles met twice or indexed already keep their one stub.
TEST(DbStubTable, StubsMadeInOneGoGoOnlyToHandlesWithoutOne) {
    const struct {
        const char* what;
        std::vector<std::uint64_t> handles;
        std::size_t made;
    } cases[] = {
        {"a run over several pages", [] {
             std::vector<std::uint64_t> h(200);
             std::iota(h.begin(), h.end(), 0x7F0);
             return h;
         }(), 200},
        {"falling, with a null handle", {0x905, 0x904, 0, 0x903, 0x902}, 4},
        {"twice the same, and one indexed before", {0x42, 0xA00, 0xA00, 0x42}, 1},
        {"far apart", {0x1, 0xFFFFFFFFFFull, 0x123456789ABull}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbStubTable table(nullptr);
        OdDbStub* before = table.newStub(0x42);
        table.add(before);
        table.addAll(c.handles);
        EXPECT_EQ(table.size(), 1 + c.made);
        EXPECT_EQ(table.find(0x42), before);
        for (std::uint64_t h : c.handles) {
            if (h != 0) {
                ASSERT_NE(table.find(h), nullptr) << std::hex << h;
                EXPECT_EQ(table.find(h)->handle.value(), h);
            }
        }
        EXPECT_EQ(table.find(0), nullptr);
        EXPECT_EQ(table.maxHandle(), std::max<std::uint64_t>(0x42, *std::max_element(c.handles.begin(), c.handles.end())));
        const std::vector<OdDbStub*> ordered = table.inHandleOrder();
        ASSERT_EQ(ordered.size(), table.size());
        EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end(), [](const OdDbStub* a, const OdDbStub* b) {
            return a->handle.value() <= b->handle.value();
        }));
    }
}

// Ids a reader makes in one go are the ones it finds by handle afterwards, and new objects take
// handles above them.
TEST(DbStubTable, IdsMadeInOneGoAreFoundAndKeepNewHandlesAbove) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    const OdDbObjectId early = db->getOdDbObjectId(OdDbHandle(0x30), true);
    const std::vector<std::uint64_t> handles = {0x30, 0x31, 0x5000, 0x32};
    db->makeOdDbObjectIds(handles);
    EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(0x30)), early);
    for (std::uint64_t h : handles) {
        const OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(h));
        ASSERT_FALSE(id.isNull()) << std::hex << h;
        EXPECT_FALSE(id.isValid()) << "a placeholder until its object comes";
    }
    EXPECT_GT(db->handseed().value(), 0x5000u);
    OdDbLinePtr line = OdDbLine::createObject();
    const OdDbObjectId placeholder = db->getOdDbObjectId(OdDbHandle(0x31));
    EXPECT_EQ(db->addOdDbObject(line.get(), OdDbObjectId(), OdDbHandle(0x31)), placeholder);
    OdDbLinePtr later = OdDbLine::createObject();
    EXPECT_GT(db->addOdDbObject(later.get()).getHandle().value(), 0x5000u);
}

// An object goes under a placeholder id on a reader's thread only where addOdDbObject would do no more
// than fill the id: not when undo records, a reactor listens, the id has its object or its handle
// would move the handseed. Refused, nothing changes and addOdDbObject adds it as ever.
TEST(DbStubTable, AnObjectGoesUnderAPlaceholderOnlyWhereNothingMoreIsDue) {
    odDbInitializeClasses();
    class CListener : public OdDbDatabaseReactor {};
    CListener listener;
    // Each case arranges the database and gives the placeholder, of handle 0x40, to fill.
    auto placeholder = [](OdDbDatabase* db) { return db->getOdDbObjectId(OdDbHandle(0x40), true); };
    const struct {
        const char* what;
        std::function<OdDbObjectId(OdDbDatabase*)> arrange;
        bool taken;
    } cases[] = {
        {"a quiet database", placeholder, true},
        {"undo recording",
         [&](OdDbDatabase* db) {
             db->startUndoRecord();
             return placeholder(db);
         },
         false},
        {"a reactor listening",
         [&](OdDbDatabase* db) {
             db->addReactor(&listener);
             return placeholder(db);
         },
         false},
        {"the id filled already",
         [&](OdDbDatabase* db) {
             OdDbLinePtr first = OdDbLine::createObject();
             db->addOdDbObject(first.get(), OdDbObjectId(), OdDbHandle(0x40));
             return placeholder(db);
         },
         false},
        {"the handle above the handseed (made while reading concurrently)",
         [&](OdDbDatabase* db) {
             db->setConcurrentReading(true);
             return placeholder(db);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        const OdDbObjectId owner = db->getOdDbObjectId(OdDbHandle(0x1F), true);
        const OdDbObjectId id = c.arrange(db.get());
        const OdDbObjectPtr before = id.openObject();
        OdDbLinePtr line = OdDbLine::createObject();
        EXPECT_EQ(db->addOdDbObjectAt(line.get(), id, owner), c.taken);
        if (c.taken) {
            EXPECT_EQ(id.openObject().get(), line.get());
            EXPECT_EQ(line->objectId(), id);
            EXPECT_EQ(line->ownerId(), owner);
            EXPECT_TRUE(line->isWriteEnabled());
        } else {
            EXPECT_EQ(id.openObject().get(), before.get());
            EXPECT_FALSE(line->isDBRO());
        }
        db->setConcurrentReading(false);
        db->removeReactor(&listener);
    }
}

// Ids handed out for a database's objects keep naming them while many more objects arrive.
TEST(DbStubTable, IdsStayValidAsADatabaseGrows) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId first = addToModel(db, newLine(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0)));
    const OdDbHandle firstHandle = first.getHandle();
    std::vector<OdDbObjectId> ids;
    for (int i = 0; i < 20000; ++i)
        ids.push_back(addToModel(db, newLine(OdGePoint3d(i, 0, 0), OdGePoint3d(i, 1, 0))));
    EXPECT_EQ(db->getOdDbObjectId(firstHandle), first);
    EXPECT_EQ(OdDbLine::cast(first.openObject())->endPoint(), OdGePoint3d(1, 1, 0));
    for (int i = 0; i < 20000; i += 997) {
        EXPECT_EQ(db->getOdDbObjectId(ids[std::size_t(i)].getHandle()), ids[std::size_t(i)]);
        EXPECT_EQ(OdDbLine::cast(ids[std::size_t(i)].openObject())->startPoint(), OdGePoint3d(i, 0, 0));
    }
}

}  // namespace
