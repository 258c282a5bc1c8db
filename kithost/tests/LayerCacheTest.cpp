// The layer cache of an open drawing: defaults for unknown ids, recorded edits and their events, the
// refusals of layer deletion, reloads after undo, and the measure layers with their marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <tuple>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBuf.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

// One observer call kept as a plain value, so a test can compare a whole vector of them in one
// EXPECT_EQ. Such a comparison checks order, number, ids and values at once; a surplus or
// misplaced notification fails it.
struct TEvent {
    CadLayerCacheMgeEvent event;
    OdDbObjectId id;
    std::size_t value;
    bool operator==(const TEvent& o) const { return event == o.event && id == o.id && value == o.value; }
};

// gtest finds this by argument-dependent lookup when a comparison fails. The id is not printed, so
// two events that differ only in their layer look the same in the failure text.
std::ostream& operator<<(std::ostream& os, const TEvent& e) {
    return os << "{event " << int(e.event) << ", value " << e.value << "}";
}

// Opens for write because the callers add records through the result. It works for the layer table
// and the table of registered applications alike.
OdDbSymbolTablePtr Table(const OdDbObjectId& id) {
    return OdDbSymbolTable::cast(id.openObject(OdDb::kForWrite).get());
}

// Reads the record in the drawing itself, past the cache. Tests use it beside the cache's own
// getters to show that an edit reached both, or neither.
OdDbLayerTableRecordPtr Layer(const OdDbObjectId& id) {
    return OdDbLayerTableRecord::cast(id.openObject(OdDb::kForRead).get());
}

// Collects the debug log of a block of test code.
class LogCapture {
public:
    // The process id in the name keeps test programs running side by side apart, but two captures
    // alive at once in one process would share the file. A leftover file is removed first, because
    // Lines() would count its lines too.
    LogCapture() : m_file(fs::temp_directory_path() / ("layercache_log_" + std::to_string(GetCurrentProcessId()))) {
        fs::remove(m_file);
        np::SetDebugOutputSink(np::DebugSink::File, m_file.string());
        // Read before the log is switched on; the other way round the destructor would leave the
        // log on for the tests that follow.
        m_wasOn = IsKitDebugLogOn();
        SetKitDebugLogOn(true);
    }
    // The log switch returns to its remembered state, while the sink goes to stderr whatever it
    // was before. The sink is moved off the file before the file is deleted.
    ~LogCapture() {
        SetKitDebugLogOn(m_wasOn);
        np::SetDebugOutputSink(np::DebugSink::Stderr);
        fs::remove(m_file);
    }
    // Reads the file from the start on each call, so it can be asked repeatedly while the capture
    // is alive. If nothing was logged and no file exists, the result is an empty string.
    std::string Text() const {
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts line feeds, so an entry counts once its line is finished.
    int Lines() const {
        const std::string t = Text();
        return int(std::count(t.begin(), t.end(), '\n'));
    }

private:
    fs::path m_file;
    bool m_wasOn = false;
};

// A drawing as the view hands it over: layers 0, A, B, C, "QZPLANORA" registered and undo recording off.
class LayerCacheTest : public ::testing::Test {
protected:
    // The order matters: the three layers are added before the load, so the cache starts with
    // exactly four layers, and the observer is in place before any edit. The application name is
    // registered because the measure marks are extended data stored under it. A failed load ends
    // SetUp with a fatal failure, and gtest then skips the test body.
    void SetUp() override {
        db = odDbCreateDatabase(true);
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(L"QZPLANORA");
        Table(db->getRegAppTableId())->add(app.get());
        layer0 = db->getCLAYER();
        a = AddLayer(L"A");
        b = AddLayer(L"B");
        c = AddLayer(L"C");
        // Switched off only after the drawing is prepared. The cache has to record its own edits
        // in spite of this and leave the flag as it found it, which the undo tests check.
        db->disableUndoRecording(true);
        cache = std::make_shared<CCadLayerCacheMge>(db, [this] {
            ++refreshes;
            // Notes how many events had arrived when the repaint was asked for. A 0 in the first
            // entry proves that the repaint came before the first notification.
            refreshEventCount.push_back(events.size());
        });
        cache->AddObserver(this, [this](CadLayerCacheMgeEvent e, OdDbObjectId id, std::size_t v) {
            events.push_back({e, id, v});
        });
        ASSERT_EQ(cache->LoadLayerCache(), 1);
    }

    // Adds to the drawing's table directly, behind the cache. The cache does not list such a layer
    // until ReloadLayerCache runs; several tests use that gap to get an id that is valid but
    // uncached.
    OdDbObjectId AddLayer(const wchar_t* name) {
        OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::createObject();
        r->setName(name);
        return Table(db->getLayerTableId())->add(r.get());
    }

    // The line keeps its default geometry, since only its layer matters: it makes that layer count
    // as used.
    OdDbObjectId AddLineOn(const OdDbObjectId& layer) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setLayer(layer);
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        return ms->appendOdDbEntity(line.get());
    }

    // The extended data is a chain: first the application name, then the JSON text. Both links are
    // checked, so a layer without a mark gives an empty string instead of a null access. The text
    // comes from the drawing, not from the cache.
    std::wstring MarkText(const OdDbObjectId& id) {
        OdResBufPtr rb = Layer(id)->xData(L"QZPLANORA");
        if (!rb || !rb->next()) {
            return L"";
        }
        return rb->next()->getString().str();
    }

    // Builds the same two-link chain that MarkText reads, and writes it behind the cache, so a
    // reload must follow before the cache is asked. The ASSERT leaves only this helper when it
    // fails; the calling test runs on.
    void SetMark(const OdDbObjectId& id, const std::wstring& json) {
        OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite).get());
        OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"QZPLANORA"));
        head->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(json)));
        ASSERT_EQ(r->setXData(head.get()), eOk);
    }

    // Compares names exactly, including letter case, over the cache's list. A null id means that
    // the cache does not hold the layer, even if the drawing does.
    OdDbObjectId FindCached(const std::wstring& name) {
        std::vector<std::shared_ptr<TCadLayerCacheData>> list;
        cache->GetLayerList(list);
        for (const auto& d : list) {
            if (d->name == name) {
                return d->id;
            }
        }
        return OdDbObjectId();
    }

    OdDbDatabasePtr db;
    OdDbObjectId layer0, a, b, c;
    std::shared_ptr<CCadLayerCacheMge> cache;
    std::vector<TEvent> events;
    int refreshes = 0;
    std::vector<std::size_t> refreshEventCount;
};

TEST_F(LayerCacheTest, UncachedIdsAnswerTheDefaults) {
    // The id of the model space is valid but belongs to no layer, so it can have no entry in the
    // cache. Off and frozen both answer 1 for it, whereas the real layer A below answers 0 for
    // off.
    const OdDbObjectId unknown = db->getModelSpaceId();
    EXPECT_EQ(cache->IsLayerOff(unknown), 1);
    EXPECT_EQ(cache->IsLayerFrozen(unknown), 1);
    EXPECT_TRUE(cache->GetLayerColor(unknown).isByLayer());
    EXPECT_EQ(cache->GetLayerLineWeight(unknown), -3);
    EXPECT_TRUE(cache->GetLayerLineType(unknown).isNull());
    EXPECT_EQ(cache->GetLayerName(unknown), L"");
    EXPECT_EQ(cache->GetLayerData(unknown), nullptr);
    EXPECT_EQ(cache->IsLayerOff(a), 0);
    EXPECT_EQ(cache->GetLayerName(a), L"A");
}

TEST_F(LayerCacheTest, QueriesHandOutCopiesAndListAppends) {
    auto copy = cache->GetLayerData(a);
    copy->name = L"changed";
    EXPECT_EQ(cache->GetLayerName(a), L"A");
    std::vector<std::shared_ptr<TCadLayerCacheData>> list;
    cache->GetLayerList(list);
    cache->GetLayerList(list);
    // GetLayerList does not clear the vector it is given: four layers appended twice make 8, and
    // index 4 is the first layer of the second pass. A caller that reuses a vector has to clear
    // it.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0]->id, layer0);
    EXPECT_EQ(list[4]->id, layer0);
    EXPECT_EQ(list[3]->name, L"C");
}

TEST_F(LayerCacheTest, SecondLoadReadsNothing) {
    // SetUp has already loaded the cache, so the second LoadLayerCache reports success without
    // looking at the table again. Picking up layers added later is the work of ReloadLayerCache.
    AddLayer(L"Later");
    EXPECT_EQ(cache->LoadLayerCache(), 1);
    EXPECT_TRUE(FindCached(L"Later").isNull());
}

TEST_F(LayerCacheTest, CurrentLayerRefusesFrozenAndSetsUncached) {
    ASSERT_EQ(cache->SetLayerFrozen(b, 1), 1);
    events.clear();
    EXPECT_EQ(cache->SetCurrentLayer(b), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(db->getCLAYER(), layer0);

    // This layer is in the drawing but not in the cache. Making it current still succeeds and
    // raises its event, so the frozen check must not turn an uncached id away, although
    // IsLayerFrozen answers 1 for one.
    const OdDbObjectId later = AddLayer(L"Later");
    EXPECT_EQ(cache->SetCurrentLayer(later), 1);
    EXPECT_EQ(db->getCLAYER(), later);
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerCurrent, later, 0}}));
}

// Which edits repaint the drawing, and that the repaint comes before the first event.
TEST_F(LayerCacheTest, RefreshCallbackOnlyForEditsThatChangeThePicture) {
    struct TCase {
        const char* name;
        std::function<int()> edit;
        int refreshes;
        CadLayerCacheMgeEvent event;
    };
    // The edits run in this order on the same layer and add up. "current" has to come before
    // "frozen", because a frozen layer is refused as the current one. The reverse is allowed:
    // layer A is already current when SetLayerFrozen freezes it, unlike in SetAllLayersFrozen,
    // which passes the current layer over.
    const TCase cases[] = {
        {"current", [&] { return cache->SetCurrentLayer(a); }, 0, kLayerCurrent},
        {"off", [&] { return cache->SetLayerOff(a, 1); }, 1, kLayerOff},
        {"frozen", [&] { return cache->SetLayerFrozen(a, 1); }, 1, kLayerFrozen},
        {"locked", [&] { return cache->SetLayerLocked(a, 1); }, 1, kLayerLocked},
        {"colour", [&] { return cache->SetLayerColor(a, OdCmColor::fromACI(1)); }, 1, kLayerColor},
        {"weight", [&] { return cache->SetLayerLineWeight(a, 50); }, 1, kLayerLineWeight},
        {"linetype", [&] { return cache->SetLayerLineType(a, db->getLinetypeContinuousId()); }, 1, kLayerLineType},
        {"plottable", [&] { return cache->SetLayerPlottable(a, 0); }, 0, kLayerPlottable},
        {"name", [&] { return cache->SetLayerName(a, L"A2"); }, 0, kLayerName},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        refreshes = 0;
        events.clear();
        refreshEventCount.clear();
        EXPECT_EQ(t.edit(), 1);
        EXPECT_EQ(refreshes, t.refreshes);
        if (t.refreshes) {
            EXPECT_EQ(refreshEventCount[0], 0u) << "refresh before the first event";
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, t.event);
        EXPECT_EQ(events[0].id, a);
    }
    // Read after the loop, so these also show that later edits did not overwrite earlier ones: the
    // layer is still off after eight more changes.
    EXPECT_EQ(Layer(a)->isOff(), true);
    EXPECT_EQ(Layer(a)->isPlottable(), false);
    EXPECT_EQ(Layer(a)->getName(), OdString(L"A2"));
    EXPECT_EQ(cache->GetLayerLineWeight(a), 50);
}

TEST_F(LayerCacheTest, EachEditIsOneUndoStepAndRecordingStaysOff) {
    ASSERT_EQ(cache->SetLayerOff(a, 1), 1);
    ASSERT_EQ(cache->SetLayerColor(a, OdCmColor::fromACI(5)), 1);
    EXPECT_TRUE(db->isUndoRecordingDisabled());
    // The first undo takes back only the colour, from index 5 to 7, and the layer stays off. The
    // second one takes back the off state. If both edits shared a step, the layer would already be
    // on after the first undo.
    db->undo();
    EXPECT_TRUE(Layer(a)->isOff());
    EXPECT_EQ(Layer(a)->color().colorIndex(), 7);
    db->undo();
    EXPECT_FALSE(Layer(a)->isOff());
}

TEST_F(LayerCacheTest, FreezeAllLeavesTheCurrentLayerAlone) {
    ASSERT_EQ(cache->SetCurrentLayer(b), 1);
    // Freezes, then thaws. Of the four cached layers the current one, B, is left out, which gives
    // 3 events in each pass but a single repaint for the whole batch.
    for (int frozen : {1, 0}) {
        events.clear();
        refreshes = 0;
        EXPECT_EQ(cache->SetAllLayersFrozen(frozen), 1);
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(events.size(), 3u);
        for (const auto& e : events) {
            EXPECT_NE(e.id, b);
            EXPECT_EQ(e.event, kLayerFrozen);
            EXPECT_EQ(e.value, std::size_t(frozen));
        }
        EXPECT_FALSE(Layer(b)->isFrozen());
        EXPECT_EQ(Layer(a)->isFrozen(), frozen != 0);
    }
}

TEST_F(LayerCacheTest, TurnOffOtherLayerSwitchesTheCurrentLayerOff) {
    EXPECT_EQ(cache->TurnOffOtherLayer(a), 1);
    // Layer 0 is the current layer here and is switched off with the rest. Being current protects
    // a layer from the freezing of all layers, not from being turned off.
    EXPECT_TRUE(Layer(layer0)->isOff());
    EXPECT_FALSE(Layer(a)->isOff());
    EXPECT_EQ(cache->IsLayerOff(layer0), 1);
}

TEST_F(LayerCacheTest, AllOnRaisesEveryLayerAfterOneRefresh) {
    EXPECT_EQ(cache->SetAllLayersOn(), 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(refreshEventCount[0], 0u);
    // No layer was off beforehand, yet all four raise an event with value 0. The call notifies for
    // every cached layer, whether its state changed or not, so observers must accept events
    // without a change.
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) {
        EXPECT_EQ(e.event, kLayerOff);
        EXPECT_EQ(e.value, 0u);
    }
}

TEST_F(LayerCacheTest, LayersOffWithUncachedIds) {
    const OdDbObjectId later = AddLayer(L"Later");
    // The result is 1 although nothing was done, so callers cannot take it as proof that a layer
    // was switched.
    EXPECT_EQ(cache->SetLayersOff({later}), 1);
    EXPECT_FALSE(Layer(later)->isOff()) << "nothing is opened when no listed id is cached";
    EXPECT_TRUE(events.empty());

    // One cached id is enough for the whole list to be opened. The uncached layer is then switched
    // off in the drawing too, but only the cached one raises an event.
    EXPECT_EQ(cache->SetLayersOff({later, a}), 1);
    EXPECT_TRUE(Layer(later)->isOff());
    EXPECT_TRUE(Layer(a)->isOff());
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerOff, a, 1}}));
}

TEST_F(LayerCacheTest, LockingForAWhileIsNoUndoStep) {
    // Compared with the state before the call instead of a fixed value, because preparing the
    // drawing may already have left something to undo.
    const bool hadUndo = db->hasUndo();
    EXPECT_EQ(cache->SetLayersLocked({a, b}, 1), 1);
    EXPECT_TRUE(Layer(a)->isLocked());
    EXPECT_EQ(db->hasUndo(), hadUndo);
}

TEST_F(LayerCacheTest, DuplicateNewLayerGivesNullIdAndALogLine) {
    LogCapture log;
    std::vector<std::shared_ptr<TCadLayerCacheData>> before;
    cache->GetLayerList(before);
    // "a" collides with the existing "A", since the kit compares layer names without case. The
    // failure shows as a null id and one log line, with no event and no new cache entry.
    EXPECT_TRUE(cache->NewLayer(L"a").isNull());
    EXPECT_NE(log.Text().find("Planora--New layer error:"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Lines(), 1);
    std::vector<std::shared_ptr<TCadLayerCacheData>> after;
    cache->GetLayerList(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(events.empty());
    // Counted in the drawing's own table: layers 0, A, B and C make 4, so the refused layer left
    // no half-added record behind.
    int records = 0;
    for (auto it = Table(db->getLayerTableId())->newIterator(); !it->done(); it->step()) {
        ++records;
    }
    EXPECT_EQ(records, 4);
}

TEST_F(LayerCacheTest, NewLayerIsAppendedWithTheKitDefaults) {
    const OdDbObjectId id = cache->NewLayer(L"Neu");
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerAdded, id, 0}}));
    EXPECT_EQ(refreshes, 0);
    // Asked right after NewLayer without a reload: the new entry is already in the cache, filled
    // with the values the record has in the drawing.
    auto data = cache->GetLayerData(id);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->lineWeight, -3);
    EXPECT_EQ(data->lineTypeId, db->getLinetypeContinuousId());
    EXPECT_EQ(data->isPlottable, 1);
    EXPECT_EQ(FindCached(L"Neu"), id);
}

TEST_F(LayerCacheTest, FailedRenameChangesNothing) {
    LogCapture log;
    EXPECT_EQ(cache->SetLayerName(a, L"b"), 0);
    EXPECT_NE(log.Text().find("Set layer name error:"), std::string::npos);
    EXPECT_EQ(cache->GetLayerName(a), L"A");
    EXPECT_EQ(Layer(a)->getName(), OdString(L"A"));
    EXPECT_TRUE(events.empty());
    // The flag must be restored on the failing path as well; otherwise edits made outside the
    // cache would start to be recorded after one refused rename.
    EXPECT_TRUE(db->isUndoRecordingDisabled());
}

TEST_F(LayerCacheTest, ReloadAfterUndoRaisesNameDeletedAndAdded) {
    // Only the letter case changes, from "A" to "a". That is accepted because the name belongs to
    // the same layer, whereas giving it to a second layer is refused.
    ASSERT_EQ(cache->SetLayerName(a, L"a"), 1);
    const OdDbObjectId added = cache->NewLayer(L"N");
    ASSERT_FALSE(added.isNull());
    events.clear();

    // Undo runs backwards through the two steps. The new layer goes first, which the reload
    // reports as deleted; the second undo brings back the name "A". The cache learns of either
    // only through ReloadLayerCache, as undo changes the drawing alone.
    db->undo();
    cache->ReloadLayerCache();
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerDeleted, added, 0}}));

    events.clear();
    db->undo();
    cache->ReloadLayerCache();
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerName, a, 0}}));
    EXPECT_EQ(cache->GetLayerName(a), L"A");

    events.clear();
    // Two steps redone before a single reload give both differences at once, the renamed layer
    // before the added one. The reload never calls the repaint callback, so whoever undoes or
    // redoes must see to the repaint.
    db->redo();
    db->redo();
    cache->ReloadLayerCache();
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerName, a, 0}, {kLayerAdded, added, 0}}));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(LayerCacheTest, RefreshOfOneLayerRaisesItsDifferences) {
    OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::cast(b.openObject(OdDb::kForWrite).get());
    r->setIsLocked(true);
    r->setColor(OdCmColor::fromACI(2));
    // Lets go of the record opened for writing before the cache reads the same layer.
    r.release();
    cache->RefreshLayerData(b);
    // The lock event carries the new state as its value, the colour event only 0, so an observer
    // has to fetch the colour from the cache. Lock comes before colour in the sequence.
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerLocked, b, 1}, {kLayerColor, b, 0}}));
    EXPECT_EQ(cache->GetLayerColor(b).colorIndex(), 2);
}

// Erasing what the drawing still needs is refused with one log line and no notification.
TEST_F(LayerCacheTest, DeleteRefusesWhatWouldDamageTheDrawing) {
    const OdDbObjectId used = AddLayer(L"Used");
    const OdDbObjectId xref = AddLayer(L"Ref|Walls");
    {
        OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::cast(xref.openObject(OdDb::kForWrite).get());
        // In DXF, flag 16 marks a table entry that depends on an external reference. It is added
        // with "or" so that the other flags stay, and the inner block closes the record before the
        // reload reads it.
        r->setFlags(r->flags() | 16);
    }
    AddLineOn(used);
    cache->ReloadLayerCache();
    ASSERT_EQ(cache->SetCurrentLayer(b), 1);
    events.clear();
    for (const auto& [name, id] : std::vector<std::pair<const char*, OdDbObjectId>>{
             {"layer 0", layer0}, {"current", b}, {"xref", xref}, {"in use", used}}) {
        SCOPED_TRACE(name);
        // A new capture for each case deletes the previous file, so the count of 1 below is for
        // this refusal alone.
        LogCapture log;
        EXPECT_EQ(cache->DeleteLayer(id), 0);
        EXPECT_EQ(log.Lines(), 1) << log.Text();
        EXPECT_FALSE(id.isErased());
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(cache->GetLayerData(id));
    }
    // C is empty, not current and not from a reference, so none of the four refusals applies.
    // Erasing it is one undo step, and undo brings the record back under the same id.
    EXPECT_EQ(cache->DeleteLayer(c), 1);
    EXPECT_TRUE(c.isErased());
    EXPECT_EQ(events, (std::vector<TEvent>{{kLayerDeleted, c, 0}}));
    db->undo();
    EXPECT_FALSE(c.isErased());
}

TEST_F(LayerCacheTest, UsageIsComputedAfresh) {
    cache->GenerateLayerUsageData();
    EXPECT_EQ(cache->IsLayerInUse(c), 0);
    const OdDbObjectId line = AddLineOn(c);
    // The usage data computed above still says that C is empty. Deletion has to count again,
    // otherwise it would erase a layer that has a line on it. Once the line is erased, it no
    // longer holds the layer.
    EXPECT_EQ(cache->DeleteLayer(c), 0) << "the line put there after the last computation counts";
    OdDbEntityPtr(OdDbEntity::cast(line.openObject(OdDb::kForWrite).get()))->erase();
    EXPECT_EQ(cache->DeleteLayer(c), 1);
}

// Measure layers.

TEST_F(LayerCacheTest, FreshDrawingGetsTheDefaultMeasureLayerWithItsMark) {
    // The colour is used when the layer has to be created. The later call without a colour finds
    // the same layer and returns its id.
    auto colour = std::make_shared<OdCmColor>(OdCmColor::fromRGB(255, 0, 0));
    const OdDbObjectId id = cache->GetDefaultMeasureLayerId(colour);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Layer(id)->getName(), OdString(L"MIREL_MEASURE_DEFAULT"));
    // The mark stores the fixed word "default", while the cache answers with the displayed name.
    // Keys stand in alphabetical order and the text ends with a line feed; the comparison is
    // exact, so a change to either shows here.
    EXPECT_EQ(MarkText(id), L"{\"mlcurrent\":true,\"mlname\":\"default\",\"mltype\":\"QzDbMeasureLDefault\"}\n");
    EXPECT_EQ(Layer(id)->color(), *colour);
    EXPECT_EQ(cache->GetDefaultMeasureLayerId(), id);
    EXPECT_EQ(cache->GetCurrentMeasureLayerId(), id);
    EXPECT_EQ(cache->GetCurrentMeasureLayerName(), L"默认分类");

    // Opened from a category window first: colour index 3.
    auto other = std::make_shared<CCadLayerCacheMge>(odDbCreateDatabase(true), [] {});
    OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
    app->setName(L"QZPLANORA");
    Table(other->database()->getRegAppTableId())->add(app.get());
    ASSERT_EQ(other->LoadLayerCache(), 1);
    // Merely asking for the list creates the default category in a drawing that has none, so this
    // query can write to the drawing.
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
    other->GetMeasureLayerInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->name, L"默认分类");
    EXPECT_EQ(infos[0]->color, OdCmColor::fromACI(3));
}

TEST_F(LayerCacheTest, NewCategoriesAreNumberedPastTakenNames) {
    AddLayer(L"MIREL_MEASURE_CUSTOM");
    AddLayer(L"MIREL_MEASURE_CUSTOM1");
    cache->ReloadLayerCache();
    auto info = cache->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(1));
    ASSERT_TRUE(info);
    // The bare name is taken and so is the one with 1, hence 2. With no name taken, the first
    // category gets the bare name without a number.
    EXPECT_EQ(cache->GetLayerName(info->id), L"MIREL_MEASURE_CUSTOM2");
    EXPECT_EQ(MarkText(info->id), L"{\"mlcurrent\":false,\"mlname\":\"墙体\",\"mltype\":\"QzDbMeasureLCustom\"}\n");
    EXPECT_EQ(cache->GetLayerColor(info->id).colorIndex(), 1);
}

TEST_F(LayerCacheTest, OlderDimensionLayerIsTakenOverByExactName) {
    const OdDbObjectId lower = AddLayer(L"mirel_measure_x");
    const OdDbObjectId older = AddLayer(L"MIREL_MEASURE");
    cache->ReloadLayerCache();
    events.clear();
    EXPECT_EQ(cache->GetDimensionLayerId(), older);
    EXPECT_EQ(MarkText(older), L"{\"mlcurrent\":false,\"mlname\":\"dimension\",\"mltype\":\"QzDbMeasureLDimension\"}\n");
    // The existing layer is only given a mark, so the single event is about measure data; there is
    // no kLayerAdded. The similarly named lower-case layer stays unmarked.
    EXPECT_EQ(events, (std::vector<TEvent>{{kMeasureLayerData, older, 0}}));
    EXPECT_EQ(MarkText(lower), L"");

    // Another letter case is not the older layer: a new one is made.
    auto other = std::make_shared<CCadLayerCacheMge>(odDbCreateDatabase(true), [] {});
    OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::createObject();
    r->setName(L"Mirel_Measure");
    Table(other->database()->getLayerTableId())->add(r.get());
    other->LoadLayerCache();
    const OdDbObjectId made = other->GetDimensionLayerId();
    EXPECT_EQ(other->GetLayerName(made), L"MIREL_DIMENSION");
}

TEST_F(LayerCacheTest, MarksAreReadByTheirKeys) {
    // Four marks, each lacking or bending something. A has no mlname and is not a category at all;
    // B has no mlcurrent and counts as not current. C and D both claim to be current, and D wins
    // as the later layer, although its mark starts with a comment line and gives the flag as the
    // text "TRUE".
    SetMark(a, L"{\"mltype\":\"QzDbMeasureLDefault\"}");
    SetMark(b, L"{\"mltype\":\"QzDbMeasureLCustom\",\"mlname\":\"甲\"}");
    SetMark(c, L"{\"mltype\":\"QzDbMeasureLCustom\",\"mlname\":\"乙\",\"mlcurrent\":true}");
    const OdDbObjectId d = AddLayer(L"D");
    SetMark(d, L"// kept by an older version\n{\"mltype\":\"QzDbMeasureLCustom\",\"mlname\":\"丙\",\"mlcurrent\":\"TRUE\"}");
    cache->ReloadLayerCache();
    EXPECT_EQ(cache->GetMeasureLayerName(a), L"") << "no mlname: an ordinary layer";
    EXPECT_EQ(cache->GetMeasureLayerName(b), L"甲");
    EXPECT_EQ(cache->GetCurrentMeasureLayerId(), d) << "the last layer marked current wins";
    EXPECT_EQ(cache->GetCurrentMeasureLayerName(), L"丙");
}

TEST_F(LayerCacheTest, SwitchingCategoryRewritesOldMarkFirst) {
    // On a fresh drawing this query creates the default category and its mark. The events of that,
    // and of the new category, are cleared before the switch is examined.
    const OdDbObjectId def = cache->GetCurrentMeasureLayerId();
    auto custom = cache->AddCustomMeasureLayer(L"门窗", OdCmColor::fromACI(4));
    ASSERT_TRUE(custom);
    events.clear();
    EXPECT_EQ(cache->SetCurrentMeasureLayer(def), 1);
    EXPECT_TRUE(events.empty()) << "the current id again writes nothing";

    EXPECT_EQ(cache->SetCurrentMeasureLayer(custom->id), 1);
    // The old category loses its flag before the new one receives it. Between the two writes no
    // category is marked current, rather than two.
    EXPECT_EQ(events, (std::vector<TEvent>{{kMeasureLayerData, def, 0}, {kMeasureLayerData, custom->id, 0}}));
    EXPECT_NE(MarkText(def).find(L"\"mlcurrent\":false"), std::wstring::npos);
    EXPECT_NE(MarkText(custom->id).find(L"\"mlcurrent\":true"), std::wstring::npos);

    // The marks survive a reload.
    cache->ReloadLayerCache();
    EXPECT_EQ(cache->GetCurrentMeasureLayerName(), L"门窗");
}

TEST_F(LayerCacheTest, RenameRefusesWhatIsNoChange) {
    const OdDbObjectId def = cache->GetDefaultMeasureLayerId();
    auto custom = cache->AddCustomMeasureLayer(L"甲", OdCmColor::fromACI(4));
    // Three refusals in turn: the default category keeps its name, layer A is no category, and the
    // third name is the one already in use. Each gives 0.
    EXPECT_EQ(cache->RenameMeasureLayer(def, L"x"), 0);
    EXPECT_EQ(cache->RenameMeasureLayer(a, L"x"), 0);
    EXPECT_EQ(cache->RenameMeasureLayer(custom->id, L"甲"), 0);
    EXPECT_EQ(cache->RenameMeasureLayer(custom->id, L"乙"), 1);
    EXPECT_EQ(cache->GetMeasureLayerName(custom->id), L"乙");
    EXPECT_EQ(cache->GetLayerName(custom->id), L"MIREL_MEASURE_CUSTOM") << "the layer keeps its own name";
}

// A mark that cannot be written leaves the categories as they were, in the cache and in the drawing.
TEST_F(LayerCacheTest, FailedMarkWriteKeepsTheOldState) {
    const OdDbObjectId def = cache->GetCurrentMeasureLayerId();
    auto custom = cache->AddCustomMeasureLayer(L"甲", OdCmColor::fromACI(4));
    // The category's layer goes away behind the cache (another program's edit, a broken drawing).
    OdDbObjectPtr(custom->id.openObject(OdDb::kForWrite))->erase();
    // The erased layer cannot take its mark, so the switch fails as a whole. Since a switch
    // rewrites the old mark first, the default's mark must be checked as well: it has to say true
    // still, or no category would be current after a reload.
    EXPECT_EQ(cache->SetCurrentMeasureLayer(custom->id), 0);
    EXPECT_EQ(cache->GetCurrentMeasureLayerId(), def);
    EXPECT_NE(MarkText(def).find(L"\"mlcurrent\":true"), std::wstring::npos);

    EXPECT_EQ(cache->RenameMeasureLayer(custom->id, L"乙"), 0);
    EXPECT_EQ(cache->GetMeasureLayerName(custom->id), L"甲");
}

TEST_F(LayerCacheTest, DeletingTheCurrentCategoryFallsBackToTheDefault) {
    auto custom = cache->AddCustomMeasureLayer(L"甲", OdCmColor::fromACI(4));
    // The current category and the drawing's current layer are separate things: layer 0 remains
    // the current layer, so DeleteLayer does not refuse the category's layer on that ground.
    ASSERT_EQ(cache->SetCurrentMeasureLayer(custom->id), 1);
    EXPECT_EQ(cache->GetCurrentMeasureLayerName(), L"甲");
    ASSERT_EQ(cache->DeleteLayer(custom->id), 1);
    EXPECT_TRUE(cache->FindCustomMeasureLayer(custom->id) == nullptr);
    EXPECT_EQ(cache->GetCurrentMeasureLayerName(), L"默认分类");
}

TEST_F(LayerCacheTest, IdListCreatesOnlyDefaultAndDimension) {
    std::vector<OdDbObjectId> ids;
    cache->GetMeasureLayerIds(ids);
    // The default comes first, then the dimension layer, both created by this call. The non-count
    // and non-print layers are made only when their own getters are called.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(cache->GetLayerName(ids[0]), L"MIREL_MEASURE_DEFAULT");
    EXPECT_EQ(cache->GetLayerName(ids[1]), L"MIREL_DIMENSION");
    EXPECT_TRUE(FindCached(L"MIREL_MEASURE_NON_COUNT").isNull());
    EXPECT_TRUE(FindCached(L"MIREL_MEASURE_NON_PRINT").isNull());
}

TEST_F(LayerCacheTest, NonPrintLayerIsCreatedNotPlotted) {
    const OdDbObjectId id = cache->GetNonPrintMeasureLayerId();
    EXPECT_EQ(cache->GetLayerName(id), L"MIREL_MEASURE_NON_PRINT");
    EXPECT_FALSE(Layer(id)->isPlottable());
    EXPECT_EQ(cache->GetNonPrintMeasureLayerId(), id);
}

TEST_F(LayerCacheTest, DefaultThatCannotBeCreatedListsTheCurrentLayer) {
    // The cache compares names exactly, the kit without case: the kit refuses the new layer.
    AddLayer(L"mirel_measure_default");
    cache->ReloadLayerCache();
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
    cache->GetMeasureLayerInfos(infos);
    // The exact search misses the lower-case layer, and creating the upper-case one fails as a
    // duplicate. The list is still not empty: the drawing's current layer, here layer 0, stands in
    // under the default category's name. The non-count layer has a free name and is created as
    // usual.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->id, layer0);
    EXPECT_EQ(infos[0]->name, L"默认分类");
    EXPECT_EQ(cache->GetNonCountMeasureLayerId().isNull(), false);
}

// The mark is what an independent reader finds in the saved drawing.
TEST_F(LayerCacheTest, SavedMarkLoadsUnchangedInEzdxf) {
    // A result other than 0 means that the interpreter or the module is absent; the test is then
    // skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    // A real drawing, copied before anything is written.
    OdDbDatabasePtr drawing = OdDbDatabase::createObject();
    ASSERT_EQ(drawing->readFile(OdString((fs::path(NP_TEST_DATA_DIR) / "drawings/example_2018.dxf").wstring())), eOk);
    // The drawing may already have the application name registered, so it is added only when the
    // lookup finds none.
    if (drawing->symbolIdByName(OdDbField::kRegAppTable, L"QZPLANORA").isNull()) {
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(L"QZPLANORA");
        Table(drawing->getRegAppTableId())->add(app.get());
    }
    drawing->disableUndoRecording(true);
    CCadLayerCacheMge layers(drawing, [] {});
    ASSERT_EQ(layers.LoadLayerCache(), 1);
    // The quotes need escaping in JSON and the Chinese characters have to survive the file's
    // encoding, so one name tests both on the way out and back.
    auto custom = layers.AddCustomMeasureLayer(L"门窗 \"甲\"", OdCmColor::fromACI(4));
    ASSERT_TRUE(custom);
    auto& db = drawing;
    const fs::path dxf = fs::temp_directory_path() / ("layercache_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    ASSERT_EQ(db->writeFile(OdString(dxf.wstring()), OdDb::kDxf, OdDb::vAC32), eOk);
    const fs::path out = dxf.string() + ".txt";
    // The script writes its result to a file as UTF-8, so the comparison does not depend on the
    // console's encoding. Both paths are passed as arguments in single quotes.
    const std::string command = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                                "x=d.layers.get('MIREL_MEASURE_CUSTOM').get_xdata('QZPLANORA'); "
                                "open(sys.argv[2],'w',encoding='utf-8').write(repr([tuple(t) for t in x]))\" '" +
                                dxf.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Three layers of escaping meet here. JSON turns a quote in the name into \", Python's repr
    // doubles that backslash, and the C++ literal escapes the result once more.
    EXPECT_EQ(text.str(),
              "[(1000, '{\"mlcurrent\":false,\"mlname\":\"门窗 \\\\\"甲\\\\\"\",\"mltype\":\"QzDbMeasureLCustom\"}^J')]")
        << "DXF keeps the closing line feed in its caret notation";
    // Our own reader gives the line feed back.
    OdDbDatabasePtr back = OdDbDatabase::createObject();
    ASSERT_EQ(back->readFile(OdString(dxf.wstring())), eOk);
    CCadLayerCacheMge reread(back, [] {});
    ASSERT_EQ(reread.LoadLayerCache(), 1);
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
    reread.GetMeasureLayerInfos(infos);
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos[1]->name, L"门窗 \"甲\"");
    fs::remove(dxf);
    fs::remove(out);
}

TEST(MeasureLayerMark, CompactTextEscapesOnlyWhatJsonNeeds) {
    EXPECT_EQ(BuildMeasureLayerJson(L"QzDbMeasureLCustom", L"a\"b\\c\x01\n中", false),
              L"{\"mlcurrent\":false,\"mlname\":\"a\\\"b\\\\c\\u0001\\n中\",\"mltype\":\"QzDbMeasureLCustom\"}\n");
    std::wstring code, name;
    // Starts as true so that the false expected below can only have come from the parser.
    bool current = true;
    ASSERT_TRUE(ParseMeasureLayerJson(BuildMeasureLayerJson(L"K", L"a\"b\x01中", false), code, name, current));
    EXPECT_EQ(code, L"K");
    EXPECT_EQ(name, L"a\"b\x01中");
    EXPECT_FALSE(current);
    // Valid JSON that is not an object is refused, and so is an object without its closing brace,
    // even though its mltype could already be read.
    EXPECT_FALSE(ParseMeasureLayerJson(L"[1]", code, name, current));
    EXPECT_FALSE(ParseMeasureLayerJson(L"{\"mltype\":\"x\"", code, name, current));
}

}  // namespace
