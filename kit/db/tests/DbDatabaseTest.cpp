/*
 * Drives the drawing database through its public calls and checks what it keeps: names, handles,
 * undo, transactions, reactors, audit and loading. Tests build their own database and reach its
 * objects through ids, opening them for read or write through smart pointers. A write session
 * lasts as long as a pointer holds the object, so many tests use a one-statement temporary, an
 * inner block or release() to close an object before they look at the result. Reactors are plain
 * local objects that the database or an object points at, so they are removed before they go out
 * of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbObjectReactor.h"
#include "kit/db/DbStubTable.h"
#include "kit/db/DbSymbolTable.h"

namespace {

// The block record closes when this returns, but the caller's own pointer to the entity stays open
// for write. A test that needs the entity closed has to release that pointer itself.
OdDbObjectId addToModel(OdDbDatabase* db, OdDbEntity* ent) {
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    return ms->appendOdDbEntity(ent);
}

// The name is set before the record joins the table. A name that is a duplicate or malformed comes
// out of here as an OdError, which the name tests catch.
OdDbObjectId addLayer(OdDbDatabase* db, const OdString& name) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name);
    return layers->add(layer);
}

TEST(DbDatabase, NewDrawingHasTheDefaultObjects) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    EXPECT_FALSE(db->getLayerZeroId().isNull());
    EXPECT_EQ(db->getCLAYER(), db->getLayerZeroId());
    // BYLAYER repeats ByLayer in other letters, so this also checks that lookup ignores case.
    for (const wchar_t* lt : {L"ByBlock", L"ByLayer", L"Continuous", L"BYLAYER"})
        EXPECT_FALSE(db->symbolIdByName(OdDbField::kLinetypeTable, lt).isNull()) << lt;
    EXPECT_FALSE(db->getTextStyleStandardId().isNull());
    EXPECT_FALSE(db->getRegAppAcadId().isNull());
    EXPECT_FALSE(db->getModelSpaceId().isNull());
    EXPECT_FALSE(db->getPaperSpaceId().isNull());
    EXPECT_FALSE(db->getGroupDictionaryId().isNull());
    EXPECT_FALSE(db->getLayoutDictionaryId().isNull());
    OdDbDictionaryPtr styles = OdDbDictionary::cast(db->getVisualStyleDictionaryId().openObject());
    ASSERT_TRUE(styles);
    EXPECT_FALSE(styles->getAt(L"2dWireframe").isNull());
    OdDbLayerTableRecordPtr layer0 = OdDbLayerTableRecord::cast(db->getLayerZeroId().openObject());
    EXPECT_EQ(layer0->linetypeObjectId(), db->getLinetypeContinuousId());
    EXPECT_EQ(layer0->color().colorIndex(), 7);
    // Handles are unique and the seed is above all of them.
    std::set<std::uint64_t> handles;
    // insert().second is false for a handle already in the set, so a repeated handle fails here at
    // the object that repeats it.
    db->forEachObject([&](const OdDbObjectId& id) {
        EXPECT_TRUE(handles.insert(id.getHandle().value()).second);
        // The comparison is strict: the seed is the next handle to give out, so an object already
        // sitting on it would collide with the next one added.
        EXPECT_LT(id.getHandle().value(), db->handseed().value());
    });
    // The set holds one entry per distinct handle, so equal sizes mean the walk reached as many
    // objects as the database counts.
    EXPECT_EQ(handles.size(), db->numObjects());
}

TEST(DbDatabase, SymbolNamesAreCheckedAndUnique) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    addLayer(db, L"Walls");
    try {
        // Differs from the first layer in case alone, and that is enough to be a duplicate.
        addLayer(db, L"WALLS");
        // Reached when nothing was thrown. FAIL also leaves the test, so a missing exception
        // cannot pass unseen.
        FAIL();
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eDuplicateRecordName);
    }
    for (const wchar_t* bad : {L"", L"a<b", L"x:y", L"q?"}) {
        try {
            addLayer(db, bad);
            FAIL() << bad;
        } catch (const OdError& e) {
            // A malformed name has its own code, distinct from the duplicate one above, so callers
            // can tell the two refusals apart.
            EXPECT_EQ(e.code(), eInvalidSymbolTableName);
        }
    }
}

TEST(DbDatabase, LookupsFollowRenamesAndErasures) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId walls = addLayer(db, L"Walls");
    EXPECT_EQ(db->symbolIdByName(OdDbField::kLayerTable, L"walls"), walls);
    // The temporary pointer dies at the end of the statement, which closes the record before the
    // lookups below. The id stays the same through the rename, so the new name must lead to the
    // old id.
    OdDbLayerTableRecord::cast(walls.openObject(OdDb::kForWrite))->setName(L"Doors");
    EXPECT_TRUE(db->symbolIdByName(OdDbField::kLayerTable, L"Walls").isNull());
    EXPECT_EQ(db->symbolIdByName(OdDbField::kLayerTable, L"DOORS"), walls);
    walls.openObject(OdDb::kForWrite)->erase();
    EXPECT_TRUE(db->symbolIdByName(OdDbField::kLayerTable, L"Doors").isNull());
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject());
    // With true as its second argument getAt also finds erased records, so the erased layer is
    // still in the table under its last name although symbolIdByName no longer returns it.
    EXPECT_EQ(layers->getAt(L"Doors", true), walls);
    // The name is free again for a new record.
    OdDbObjectId again = addLayer(db, L"Doors");
    // The new record gets an id of its own; the erased one is not revived, and the plain lookup
    // now prefers the live record.
    EXPECT_NE(again, walls);
    EXPECT_EQ(db->symbolIdByName(OdDbField::kLayerTable, L"Doors"), again);
}

TEST(DbDatabase, LayerFlagsUndoAndRedo) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId id = addLayer(db, L"Doors");
    // Starts after the layer was added, so the add is in neither undo record. That is why two
    // undos use up the history and the layer itself stays.
    db->startUndoRecord();
    {
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite));
        layer->setIsFrozen(true);
        layer->setIsLocked(true);
        layer->setIsOff(true);
    }
    db->startUndoRecord();
    // A record of its own for the colour, so the first undo takes back the colour and leaves the
    // three flags.
    OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite))->setColor(OdCmColor::fromACI(3));

    // Opens the layer afresh for each reading, so it sees what the database holds after an undo or
    // redo. The colour index is cast to int to match the tuples it is compared with.
    auto state = [&] {
        OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::cast(id.openObject());
        return std::tuple(l->isFrozen(), l->isLocked(), l->isOff(), int(l->color().colorIndex()));
    };
    EXPECT_EQ(state(), std::tuple(true, true, true, 3));
    db->undo();
    // One step back: colour 3 returns to 7, the flags stay on. The next undo turns off all three
    // flags together, since they were set in one record.
    EXPECT_EQ(state(), std::tuple(true, true, true, 7));
    db->undo();
    EXPECT_EQ(state(), std::tuple(false, false, false, 7));
    EXPECT_FALSE(db->hasUndo());
    // Undo with nothing left throws, so callers should ask hasUndo() first.
    EXPECT_THROW(db->undo(), OdError);
    db->redo();
    EXPECT_EQ(state(), std::tuple(true, true, true, 7));
    db->redo();
    EXPECT_EQ(state(), std::tuple(true, true, true, 3));
    EXPECT_FALSE(db->hasRedo());
}

TEST(DbDatabase, UndoRecordingCanBeDisabled) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId id = addLayer(db, L"L");
    // This record stays empty because the change below is made while recording is off, and an
    // empty record does not count for hasUndo().
    db->startUndoRecord();
    db->disableUndoRecording(true);
    // The calls nest. Two disables and one enable leave a depth of 1, so recording is still off;
    // the enable after the change brings it back to 0.
    db->disableUndoRecording(true);
    db->disableUndoRecording(false);
    EXPECT_TRUE(db->isUndoRecordingDisabled());
    OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite))->setIsFrozen(true);
    db->disableUndoRecording(false);
    EXPECT_FALSE(db->hasUndo());
}

TEST(DbDatabase, OpenForReadRefusesChanges) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLayerTableRecordPtr layer =
        OdDbLayerTableRecord::cast(db->getLayerZeroId().openObject(OdDb::kForRead));
    try {
        layer->setIsLocked(true);
        FAIL();
    } catch (const OdError& e) {
        // A setter on an object open for read throws instead of ignoring the change.
        EXPECT_EQ(e.code(), eNotOpenForWrite);
    }
    // Raises the pointer already held to write access, so the same setter that was refused now
    // works without opening the layer again.
    layer->upgradeOpen();
    layer->setIsLocked(true);
    EXPECT_TRUE(layer->isLocked());
}

TEST(DbDatabase, XDataNeedsARegisteredApplication) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr line = OdDbLine::createObject();
    // The pointer to the line is kept, still open for write, because the setXData calls below go
    // through it.
    OdDbObjectId id = addToModel(db, line);
    OdResBufPtr rb = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"NOT_REGISTERED"));
    rb->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"v")));
    // An unregistered application is reported by return code, not by an exception, and nothing of
    // the chain is stored.
    EXPECT_EQ(line->setXData(rb), eRegappIdNotFound);
    EXPECT_FALSE(line->xData());

    OdResBufPtr good = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    // setNext returns the item just linked, so the second call hangs the point after the integer
    // and not after the name.
    good->setNext(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(5)))
        ->setNext(OdResBuf::newRb(OdResBuf::kDxfXdWorldXCoord, OdGePoint3d(1, 2, 3)));
    EXPECT_EQ(line->setXData(good), eOk);
    // Read back through the id and with the name in lower case: the data belongs to the object,
    // and application names are matched without regard to case.
    OdResBufPtr back = id.openObject()->xData(L"acad");
    ASSERT_TRUE(back);
    // The chain that comes back includes the application name item: name, integer and point make
    // 3.
    EXPECT_EQ(odResBufChainLength(back), 3u);
    EXPECT_EQ(back->next()->getInt16(), 5);
    EXPECT_EQ(back->next()->next()->getPoint3d(), OdGePoint3d(1, 2, 3));
    // An application item alone removes that application's data.
    EXPECT_EQ(line->setXData(OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"))), eOk);
    EXPECT_FALSE(line->xData(L"ACAD"));
}

TEST(ResBufChain, LongChainsAreFreedAndSharedTailsSurvive) {
    // A proxy or XRecord read from a large file can hold a million items; dropping it must not nest a
    // call per item.
    OdResBufPtr head = OdResBuf::newRb(1, OdString(L"first"));
    // A plain pointer is enough for the end of the chain, since the item before it owns it. The
    // smart pointer in the loop lets go at the end of each turn.
    OdResBuf* tail = head.get();
    OdResBufPtr kept;
    const int kItems = 1000000;
    for (int i = 1; i < kItems; ++i) {
        OdResBufPtr item = OdResBuf::newRb(70, std::int64_t(i));
        tail->setNext(item.get());
        tail = item.get();
        // With the head counted there are 1000000 items, numbered up to 999999. Keeping 999997
        // leaves 999998 and 999999 behind it, hence the length of 3 below.
        if (i == kItems - 3) {
            kept = item;  // someone else still holds the last items
        }
    }
    // Drops the only outside hold on the front of the chain. The 999997 items before the kept one
    // are freed here, and freeing has to stop at the item that still has another owner.
    head = OdResBufPtr();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getInt64(), kItems - 3);
    EXPECT_EQ(odResBufChainLength(kept.get()), 3u);
    EXPECT_EQ(kept->last()->getInt64(), kItems - 1);
}

// Records what a drawing view's database reactor sees, in the numbering the program uses.
class RecordingReactor : public OdDbDatabaseReactor {
public:
    // The object's address is stored for comparison and holds no reference, so it says nothing
    // about whether the object is still alive.
    std::vector<std::pair<int, const OdDbObject*>> events;
    void objectAppended(const OdDbDatabase*, const OdDbObject* o) override { events.emplace_back(0, o); }
    void objectUnAppended(const OdDbDatabase*, const OdDbObject* o) override { events.emplace_back(1, o); }
    void objectReAppended(const OdDbDatabase*, const OdDbObject* o) override { events.emplace_back(2, o); }
    void objectModified(const OdDbDatabase*, const OdDbObject* o) override { events.emplace_back(3, o); }
    // One callback serves both directions: 4 for an erase, 5 when the erase is taken back.
    void objectErased(const OdDbDatabase*, const OdDbObject* o, bool erased) override {
        events.emplace_back(erased ? 4 : 5, o);
    }
    // A variable has no object behind it, so the entry carries null, which the order test checks.
    void headerSysVarChanged(const OdDbDatabase*, const OdString&) override {
        events.emplace_back(6, nullptr);
    }
    std::vector<int> kinds() const {
        std::vector<int> k;
        for (auto& e : events)
            k.push_back(e.first);
        return k;
    }
};

TEST(DbDatabase, ReactorNotificationsInOrder) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    RecordingReactor reactor;
    // The reactor is declared after the database and so is destroyed before it. It must be removed
    // at the end of the test, or the database would keep a pointer to a dead object.
    db->addReactor(&reactor);
    db->startUndoRecord();
    OdDbObjectId id;
    {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(1, 0, 0));
        id = addToModel(db, line);  // the model space block is modified too
    }
    reactor.events.clear();
    // Puts the edit and the erase in one record apart from the append, so the first undo restores
    // the line and the second one takes it out.
    db->startUndoRecord();
    OdDbLine::cast(id.openObject(OdDb::kForWrite))->setEndPoint(OdGePoint3d(2, 0, 0));
    id.openObject(OdDb::kForWrite)->erase();
    db->undo();
    db->setLTSCALE(2.0);
    // 3 is the moved end point and 4 the erase. Undo replays backwards, so the erase is lifted
    // first (5) and the end point restored after it (3). The scale change comes last as 6.
    EXPECT_EQ(reactor.kinds(), (std::vector<int>{3, 4, 5, 3, 6}));
    // The same address before and after: erase and undo keep the object in memory and do not build
    // a new one.
    EXPECT_EQ(reactor.events[0].second, id.openObject().get());
    EXPECT_EQ(reactor.events[4].second, nullptr);
    EXPECT_EQ(OdDbLine::cast(id.openObject())->endPoint(), OdGePoint3d(1, 0, 0));

    // Undoing the append takes the entity out; redo brings it back.
    reactor.events.clear();
    db->undo();
    EXPECT_TRUE(id.isErased());
    db->redo();
    EXPECT_FALSE(id.isErased());
    // The kinds are searched and not compared as a whole list, so other notices, such as changes
    // to the block, may come in between.
    std::vector<int> kinds = reactor.kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 2), kinds.end());
    // The line reads as erased after the undo, yet the reactor heard 1 and not 4. A listener that
    // drops objects on objectErased alone would miss an undone append.
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), 4), kinds.end());
    db->removeReactor(&reactor);
}

class ModifiedCounter : public OdDbObjectReactor {
public:
    int count = 0;
    void modified(const OdDbObject*) override { ++count; }
};

TEST(DbDatabase, ObjectReactorHearsOneModifiedPerWriteSession) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbObjectId id = addToModel(db, line);
    // Ends the write session left over from creating and appending the line, so that its close
    // cannot be counted by the reactor attached below.
    line.release();
    ModifiedCounter counter;
    // Attaching a reactor needs no write access; the object is open for read here.
    id.openObject()->addReactor(&counter);
    {
        OdDbLinePtr l = OdDbLine::cast(id.openObject(OdDb::kForWrite));
        l->setStartPoint(OdGePoint3d(1, 1, 0));
        l->setEndPoint(OdGePoint3d(2, 2, 0));
        // Still 0 after two setters: the notice is held back until the last pointer closes the
        // object, and both changes then arrive as one.
        EXPECT_EQ(counter.count, 0);
    }
    EXPECT_EQ(counter.count, 1);
    { OdDbLinePtr l = OdDbLine::cast(id.openObject(OdDb::kForWrite)); }
    // Opening for write without changing anything sends no notice, so the count stays at 1.
    EXPECT_EQ(counter.count, 1);
    id.openObject()->removeReactor(&counter);
}

TEST(DbDatabase, AbortedTransactionRollsBack) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId layerId = addLayer(db, L"T");
    // The layer was added before this, so aborting restores its lock flag but leaves the layer.
    // The circle is added inside and goes altogether.
    db->startTransaction();
    OdDbLayerTableRecord::cast(layerId.openObject(OdDb::kForWrite))->setIsLocked(true);
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setRadius(2);
    OdDbObjectId circleId = addToModel(db, c);
    c.release();
    db->startTransaction();
    OdDbCircle::cast(circleId.openObject(OdDb::kForWrite))->setRadius(5);
    // Ending the inner transaction hands its changes to the outer one. The count drops from 2 to
    // 1, and nothing is final until the outer one ends.
    db->endTransaction();
    EXPECT_EQ(db->numActiveTransactions(), 1);
    db->abortTransaction();
    EXPECT_FALSE(OdDbLayerTableRecord::cast(layerId.openObject())->isLocked());
    EXPECT_TRUE(circleId.isErased());
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    // The abort also takes the id out of the block's own list, so a walk over model space does not
    // meet the circle.
    EXPECT_FALSE(ms->entityIds().contains(circleId));
    EXPECT_THROW(db->endTransaction(), OdError);
}

TEST(DbDatabase, ForwardReferencesResolveWhenTheObjectArrives) {
    // A bare database, without the default objects, so that handle 0x2A is free.
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    // With true an id is made for a handle that has no object yet, as a reader needs when a
    // reference comes before its target. The seed moves to 0x2B at once, so a new object cannot
    // take the promised handle.
    OdDbObjectId early = db->getOdDbObjectId(OdDbHandle(0x2A), true);
    EXPECT_FALSE(early.isValid());
    EXPECT_EQ(db->handseed().value(), 0x2Bu);
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbObjectId id = db->addOdDbObject(line, OdDbObjectId(), OdDbHandle(0x2A));
    // The arriving object fills the id given out earlier, so references stored before the load
    // reached it now work.
    EXPECT_EQ(id, early);
    EXPECT_TRUE(early.isValid());
    // The handle is taken now, and a second object asking for it is refused.
    EXPECT_THROW(db->addOdDbObject(OdDbLine::createObject(), OdDbObjectId(), OdDbHandle(0x2A)), OdError);
    // Handles are hexadecimal text, read in either case and written in capitals without padding.
    // Text that is not hexadecimal gives a null handle, not an exception.
    EXPECT_EQ(OdDbHandle(L"2a").value(), 0x2Au);
    EXPECT_EQ(OdDbHandle(0xABC).ascii(), OdString(L"ABC"));
    EXPECT_TRUE(OdDbHandle(L"xyz").isNull());
}

TEST(DbDatabase, DictionaryEntriesAndOwnership) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbDictionaryPtr groups = OdDbDictionary::cast(db->getGroupDictionaryId().openObject(OdDb::kForWrite));
    OdDbDictionaryPtr child = OdDbDictionary::createObject();
    // setAt both stores the entry and adds the new object to the database, with this dictionary as
    // its owner.
    OdDbObjectId childId = groups->setAt(L"Mine", child);
    EXPECT_EQ(child->ownerId(), groups->objectId());
    EXPECT_EQ(groups->getAt(L"MINE"), childId);
    // Lookup ignores case but the key keeps the spelling it was stored with.
    EXPECT_EQ(db->symbolName(childId), OdString(L"Mine"));
    EXPECT_TRUE(groups->setName(L"Mine", L"Yours"));
    EXPECT_TRUE(groups->getAt(L"Mine").isNull());
    // A missing key is answered with a code and leaves the dictionary as it was; remove does not
    // throw for it.
    EXPECT_EQ(groups->remove(L"none"), eKeyNotFound);
    EXPECT_EQ(groups->remove(L"Yours"), eOk);
    EXPECT_EQ(groups->numEntries(), 0u);
}

}  // namespace

namespace {

// Turns audit reports into text lines whose first words tell an object (with its class name) from
// a header variable. The overrides do not call the base class, so the error and fix counts must be
// kept apart from printing.
class RecordingAudit : public OdDbAuditInfo {
public:
    std::vector<std::string> lines;
    void printError(const OdDbObject* obj, const OdString& value, const OdString&, const OdString&) override {
        lines.push_back("object " + (obj ? obj->isA()->name().toUtf8() : std::string()) + ": " +
                        value.toUtf8());
    }
    void printError(const OdString& name, const OdString& value, const OdString&, const OdString&) override {
        lines.push_back("name " + name.toUtf8() + ": " + value.toUtf8());
    }
};

TEST(DbAudit, FindsAndFixesBrokenReferences) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId temp = addLayer(db, L"Temp");
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbObjectId lineId = addToModel(db, line);
    // Two references are made to the same layer, one from the line and one from CLAYER. Erasing
    // the layer then breaks exactly these two, which is the count the audits expect.
    line->setLayer(temp);
    line.release();
    db->setCLAYER(temp);
    temp.openObject(OdDb::kForWrite)->erase();

    RecordingAudit check;
    ASSERT_EQ(db->auditDatabase(&check), eOk);
    EXPECT_EQ(check.numErrors(), 2);
    EXPECT_EQ(check.numFixes(), 0);
    ASSERT_EQ(check.lines.size(), 2u);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // header variable is reported before the objects.
    EXPECT_EQ(check.lines[0].rfind("name CLAYER", 0), 0u) << check.lines[0];
    EXPECT_EQ(check.lines[1].rfind("object AcDbLine", 0), 0u) << check.lines[1];
    EXPECT_EQ(OdDbEntity::cast(lineId.openObject())->layerId(), temp);  // not fixed without the flag

    RecordingAudit repair;
    // Must be set before the audit runs. With it both dangling references are pointed at layer 0,
    // and the audit after this one finds nothing.
    repair.setFixErrors(true);
    db->auditDatabase(&repair);
    EXPECT_EQ(repair.numFixes(), 2);
    EXPECT_EQ(db->getCLAYER(), db->getLayerZeroId());
    EXPECT_EQ(OdDbEntity::cast(lineId.openObject())->layerId(), db->getLayerZeroId());
    RecordingAudit again;
    db->auditDatabase(&again);
    EXPECT_EQ(again.numErrors(), 0);
}

}  // namespace

namespace {

TEST(DbDatabase, ObjectsHeldPastTheirDatabaseStaySafe) {
    OdDbLinePtr survivor;
    {
        OdDbDatabasePtr db = odDbCreateDatabase();
        OdDbLinePtr line = OdDbLine::createObject();
        addToModel(db, line);
        // Held open for write while the database goes away, the hardest case: the object's close
        // comes after its database is gone.
        survivor = OdDbLine::cast(line->objectId().openObject(OdDb::kForWrite));
        survivor->setEndPoint(OdGePoint3d(1, 1, 1));
    }
    // The database cuts its remaining objects loose as it dies, so the survivor has neither an id
    // nor a database pointer that could dangle.
    EXPECT_TRUE(survivor->objectId().isNull());
    EXPECT_EQ(survivor->database(), nullptr);
    survivor->setEndPoint(OdGePoint3d(2, 2, 2));  // not in a database any more: no write check
    EXPECT_EQ(survivor->endPoint(), OdGePoint3d(2, 2, 2));
}

// A read sets its variables all at once: the database ends up as if each was set in turn, the later of
// two of one name (in any case) holding, into an empty store and into one that holds some already.
TEST(DbDatabase, VariablesSetAtOnceAreThoseSetOneByOne) {
    using TVars = std::vector<std::pair<OdString, OdDbFieldValue>>;
    // The third list has eight entries under five names: LTSCALE comes three times and ends at
    // 4.0, AAA goes from the integer 1 to true, so a later value may also change the type. The
    // last list is out of alphabetical order.
    const TVars cases[] = {
        {},
        {{L"LTSCALE", 2.0}},
        {{L"LTSCALE", 2.0}, {L"ltscale", 3.0}, {L"CLAYER", OdString(L"walls")}, {L"DimScale", 1.5},
         {L"AAA", std::int64_t(1)}, {L"LtScale", 4.0}, {L"INSBASE", OdGePoint3d(1, 2, 3)}, {L"aaa", true}},
        {{L"ZZZ", std::int64_t(9)}, {L"B", std::int64_t(1)}, {L"b", std::int64_t(2)}, {L"A", 0.5}},
    };
    // The second round begins with ltScale at 7.0. The empty list must leave it alone, and the
    // lists that name LTSCALE must replace it and not add a second entry.
    for (const bool startEmpty : {true, false}) {
        for (const TVars& vars : cases) {
            OdDbDatabasePtr atOnce = OdDbDatabase::createObject();
            OdDbDatabasePtr oneByOne = OdDbDatabase::createObject();
            if (!startEmpty) {
                atOnce->setSysVar(L"ltScale", 7.0);
                oneByOne->setSysVar(L"ltScale", 7.0);
            }
            for (const auto& [name, value] : vars)
                oneByOne->setSysVar(name, value);
            // setSysVars takes its list by move, so it gets a copy; the case itself is used again
            // in the next round.
            TVars taken = vars;
            atOnce->setSysVars(std::move(taken));
            const auto& got = atOnce->sysVars();
            const auto& want = oneByOne->sysVars();
            ASSERT_EQ(got.size(), want.size()) << vars.size() << startEmpty;
            // Both stores are walked in step, which the size check above makes possible. The key
            // text and its order must agree as well as the values.
            for (auto g = got.begin(), w = want.begin(); g != got.end(); ++g, ++w) {
                EXPECT_EQ(g->first.str(), w->first.str());
                EXPECT_TRUE(g->second == w->second) << w->first.toUtf8();
            }
        }
    }
}

}  // namespace

namespace {

class OpenCounter : public OdDbDatabaseReactor {
public:
    int opened = 0;
    void objectOpenedForModify(const OdDbDatabase*, const OdDbObject*) override { ++opened; }
};

// What composing after a load leaves: each object's open mode, and how many openings a reactor heard.
struct TComposeOutcome {
    std::vector<int> modes;
    int opened = 0;
    // Compares both the modes and the count, so one EXPECT_EQ covers everything that composing
    // leaves to be seen.
    bool operator==(const TComposeOutcome&) const = default;
};

}  // namespace

// Composing passes over the objects it would only open and close again; where an opening shows (an
// object someone holds stays open for write, a reactor hears of it) it opens them as a walk over
// every object does.
TEST(DbDatabase, ComposeForLoadChangesWhatAWalkOfEveryObjectChanges) {
    enum class ECase { kNobodyWatches, kAnObjectHeld, kAReactorListens };
    for (ECase c : {ECase::kNobodyWatches, ECase::kAnObjectHeld, ECase::kAReactorListens}) {
        // Builds a new database for each call, so the two ways of composing start from the same
        // state and cannot affect one another.
        auto run = [c](bool walk) {
            OdDbDatabasePtr db = odDbCreateDatabase();
            OdDbObjectId held;
            for (int i = 0; i < 3; ++i) {
                OdDbLinePtr line = OdDbLine::createObject();
                line->setEndPoint(OdGePoint3d(i + 1, 0, 0));
                held = addToModel(db, line);
            }
            // Holds the last line open for read. When composing opens it for write, the mode
            // cannot fall back while this pointer lives, so the opening shows in the modes
            // collected below.
            OdDbObjectPtr holder = c == ECase::kAnObjectHeld ? held.openObject() : OdDbObjectPtr();
            OpenCounter reactor;
            if (c == ECase::kAReactorListens)
                db->addReactor(&reactor);
            if (walk) {
                db->forEachObject([](const OdDbObjectId& id) {
                    // The true lets erased objects be opened as well, so the walk covers them too.
                    if (OdDbObjectPtr obj = id.openObject(OdDb::kForWrite, true))
                        obj->composeForLoad(OdDb::kDxf, OdDb::vAC32);
                });
            } else {
                db->composeObjectsForLoad(OdDb::kDxf, OdDb::vAC32);
            }
            TComposeOutcome out;
            out.opened = reactor.opened;
            if (c == ECase::kAReactorListens)
                db->removeReactor(&reactor);
            // Reads the mode straight from the stub, because opening the object to ask would
            // itself change the answer.
            for (const auto& id : db->objectIds())
                out.modes.push_back(int(id.stub()->object->openMode()));
            return out;
        };
        const TComposeOutcome walked = run(true);
        EXPECT_EQ(run(false), walked) << int(c);
        if (c == ECase::kAnObjectHeld) {
            // Makes sure the case shows something: if no object stayed open for write, two equal
            // outcomes would prove nothing. The check on the opening count below does the same for
            // the reactor.
            EXPECT_NE(std::count(walked.modes.begin(), walked.modes.end(), int(OdDb::kForWrite)), 0);
        }
        if (c == ECase::kAReactorListens) {
            EXPECT_GT(walked.opened, 0);
        }
    }
}
