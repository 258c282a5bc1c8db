// The record of one selected entity: what it reads, which writes reach the drawing as one undo step of
// their own and which are skipped, the events and log lines of each, what it shows after a refused
// write, and the undo state it leaves for the tools after it.
#include <gtest/gtest.h>

#include <functional>

#include "edit/input/EntityTransforms.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kithost/KitDebugLog.h"
#include "viewer/panels/entityattr/EntityAttrBase.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;

namespace {

// Adds nothing to the base fixture; the type gives this suite its own name. The case lambdas below
// reach the drawing through a reference to it, which works because the base's helpers are public.
class EntityAttrRecordTest : public EntityAttrDrawingTest {};

OdCmColor Aci(int index) {
    OdCmColor c;
    c.setColorIndex(std::int16_t(index));
    return c;
}

}  // namespace

TEST_F(EntityAttrRecordTest, ReadsTheCommonPropertiesOfTheSharedDrawingsLines) {
    if (!ReadShared("example_2018.dwg")) {
        GTEST_SKIP() << "the shared drawings are missing";
    }
    // Only model space is walked, so lines inside other blocks do not enter the count at the end.
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
    int lines = 0;
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = it->entity();
        if (!OdDbLine::cast(e.get())) {
            continue;
        }
        ++lines;
        // The record gets no callback because it is only read here. Each getter is held against
        // the entity's own value, so the test needs no fixed list of expected properties.
        const CEntityAttrBase record(e->objectId(), nullptr);
        EXPECT_EQ(record.GetColor(), e->color());
        EXPECT_EQ(record.GetLinetype(), e->linetypeId());
        EXPECT_EQ(record.GetLineWeight(), e->lineWeight());
        EXPECT_EQ(record.GetLayer(), e->layerId());
        EXPECT_DOUBLE_EQ(record.GetLinetypeScale(), e->linetypeScale());
    }
    // Guards against a pass in which the loop compared nothing.
    EXPECT_EQ(lines, 8);
}

// Each write against what the drawing, the events, the log and the undo history show afterwards.
TEST_F(EntityAttrRecordTest, WritesAreSkippedMadeOrRefusedAsTheValueAndTheEntityAllow) {
    // One row per write. The events must match in number and order, and an event value of -1 means
    // it came without a parameter. A skipped write expects no events, while a refused one can
    // still expect EntityUpdated.
    struct Case {
        const char* name;
        std::function<void(EntityAttrRecordTest&, OdDbObjectId)> before;  // on the entity, before the record
        std::function<void(CEntityAttrBase&)> write;
        std::vector<TSeenEvent> events;
        bool undoable;       // one undo takes the write back
        const char* logged;  // expected start of the log, or empty for no line
        std::function<void(const CEntityAttrBase&, const OdDbEntity&)> check;
    };
    // This is the id of the continuous linetype. It serves as the new value because it differs
    // from the linetype AddLine leaves on a line, so the write is not skipped as unchanged.
    const OdDbObjectId dashed = m_db->getLinetypeContinuousId();
    // Every row starts from a line with colour 3 and scale 1.0. A scale of 1.00000000001 is 1e-11
    // away and must be dropped, leaving exactly 1.0, whereas 1.0000001 is 1e-7 away and must be
    // stored, so the record's tolerance has to lie between the two. EntityUpdated carries 0 after
    // a colour write and 1 after a linetype, lineweight or scale write.
    const Case cases[] = {
        {"the cached colour", nullptr, [](CEntityAttrBase& r) { r.SetColor(Aci(3)); }, {}, false, "",
         [](const CEntityAttrBase&, const OdDbEntity& e) { EXPECT_EQ(e.colorIndex(), 3); }},
        {"a scale 1e-11 away", nullptr, [](CEntityAttrBase& r) { r.SetLinetypeScale(1.00000000001); }, {}, false,
         "", [](const CEntityAttrBase&, const OdDbEntity& e) { EXPECT_EQ(e.linetypeScale(), 1.0); }},
        {"a scale 1e-7 away", nullptr, [](CEntityAttrBase& r) { r.SetLinetypeScale(1.0000001); },
         {{AttrModified, -1}, {EntityUpdated, 1}}, true, "",
         [](const CEntityAttrBase&, const OdDbEntity& e) { EXPECT_EQ(e.linetypeScale(), 1.0000001); }},
        {"a new colour", nullptr, [](CEntityAttrBase& r) { r.SetColor(Aci(1)); },
         {{AttrModified, -1}, {EntityUpdated, 0}}, true, "",
         [](const CEntityAttrBase& r, const OdDbEntity& e) {
             EXPECT_EQ(e.colorIndex(), 1);
             // The getter must follow the write, not keep the value read when the record was
             // built.
             EXPECT_EQ(r.GetColor(), Aci(1));
         }},
        {"a new linetype", nullptr, [dashed](CEntityAttrBase& r) { r.SetLinetype(dashed); },
         {{AttrModified, -1}, {EntityUpdated, 1}}, true, "",
         [dashed](const CEntityAttrBase&, const OdDbEntity& e) { EXPECT_EQ(e.linetypeId(), dashed); }},
        {"a new lineweight", nullptr, [](CEntityAttrBase& r) { r.SetLineWeight(OdDb::kLnWt050); },
         {{AttrModified, -1}, {EntityUpdated, 1}}, true, "",
         [](const CEntityAttrBase&, const OdDbEntity& e) { EXPECT_EQ(e.lineWeight(), OdDb::kLnWt050); }},
        {"a scale the kit refuses", nullptr, [](CEntityAttrBase& r) { r.SetLinetypeScale(-2.0); },
         {{EntityUpdated, 1}}, false, "Planora--Change entity attr error:name:AcDbLine[",
         [](const CEntityAttrBase& r, const OdDbEntity& e) {
             // The kit turns down -2.0, so the drawing keeps 1.0. AttrModified is absent because
             // nothing changed, but EntityUpdated still goes out.
             EXPECT_EQ(e.linetypeScale(), 1.0);
             EXPECT_EQ(r.GetLinetypeScale(), 1.0) << "the record shows what the drawing holds";
         }},
        {"an erased entity", [](EntityAttrRecordTest& t, OdDbObjectId id) { t.Erase(id); },
         [](CEntityAttrBase& r) { r.SetColor(Aci(5)); }, {}, false, "Planora--Open entity error for modify:[",
         [](const CEntityAttrBase& r, const OdDbEntity& e) {
             // An erased line can still be inspected because Entity opens erased objects too. Both
             // it and the record keep colour 3, and no event is sent at all.
             EXPECT_EQ(e.colorIndex(), 3);
             EXPECT_EQ(r.GetColor(), Aci(3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        const OdDbObjectId id = AddLine(3);
        CEntityAttrBase record(id, Recorder());
        // Runs once the record exists, so in the erased case the record has already read colour 3
        // from a live line and meets the erasure only when it writes.
        if (c.before) {
            c.before(*this, id);
        }
        // Capture and the cleared undo history come after the setup, so the log and hasUndo below
        // speak for the write alone. Without clearUndo, adding or erasing the line could itself
        // leave a step to undo.
        CaptureLog();
        m_db->clearUndo();
        const bool disabledBefore = m_db->isUndoRecordingDisabled();
        c.write(record);
        EXPECT_EQ(m_events, c.events);
        EXPECT_EQ(m_db->isUndoRecordingDisabled(), disabledBefore) << "the undo switch is given back";
        const std::string log = Log();
        if (*c.logged) {
            // rfind from position 0 is a starts-with test: it gives 0 only if the log opens with
            // the expected text. What follows the bracket is left unchecked.
            EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
        } else {
            EXPECT_TRUE(log.empty()) << log;
        }
        c.check(record, *Entity(id));
        EXPECT_EQ(m_db->hasUndo(), c.undoable);
        if (c.undoable) {
            const OdDbEntityPtr before = Entity(id);
            // A single undo must both restore the line and empty the history. A write split over
            // two steps would leave hasUndo true.
            m_db->undo();
            EXPECT_FALSE(m_db->hasUndo()) << "one step for the write";
            const OdDbEntityPtr after = Entity(id);
            // These are the values AddLine(3) gave the line, checked whichever property the row
            // wrote.
            EXPECT_EQ(after->colorIndex(), 3);
            EXPECT_EQ(after->linetypeScale(), 1.0);
            EXPECT_EQ(after->lineWeight(), OdDb::kLnWtByLayer);
        }
        // Logging stops and the file goes before the next row, since a leftover line would break
        // that row's starts-with or empty-log check.
        SetKitDebugLogOn(false);
        std::filesystem::remove(m_log);
    }
}

TEST_F(EntityAttrRecordTest, ALayerWriteNeverMovesTheEntityOntoAHiddenLayer) {
    const OdDbObjectId hidden = AddLayer(L"hidden", 2, -3, true);
    const OdDbObjectId shown = AddLayer(L"shown", 4, -3);
    const OdDbObjectId id = AddLine();
    CEntityAttrBase record(id, Recorder());
    // The line starts on layer zero and must stay there. The refusal shows as a lone
    // EntityUpdated, while the accepted move to the visible layer below sends AttrModified first.
    record.SetLayer(hidden);
    EXPECT_EQ(Entity(id)->layerId(), m_db->getLayerZeroId());
    EXPECT_EQ(record.GetLayer(), m_db->getLayerZeroId());
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{EntityUpdated, 0}}));
    m_events.clear();
    record.SetLayer(shown);
    EXPECT_EQ(Entity(id)->layerId(), shown);
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{AttrModified, -1}, {EntityUpdated, 0}}));
}

TEST_F(EntityAttrRecordTest, AMoveAfterAWriteIsStillOneUndoStepOfItsOwn) {
    const OdDbObjectId id = AddLine(3);
    CEntityAttrBase record(id, nullptr);
    m_db->clearUndo();
    record.SetColor(Aci(1));
    ASSERT_TRUE(TransformEntities(m_db.get(), {id}, OdGeMatrix3d::translation(OdGeVector3d(100, 0, 0))));
    // Takes back only the move by 100 along x. If the colour write had left its undo step open or
    // recording switched off, the two edits could not be undone separately.
    m_db->undo();
    OdDbLinePtr line = OdDbLine::cast(Entity(id).get());
    EXPECT_EQ(line->startPoint(), OdGePoint3d(0, 0, 0)) << "the move went back";
    EXPECT_EQ(line->colorIndex(), 1) << "the colour stayed";
    // Lets go of the line before the second undo changes it from colour 1 back to 3.
    line = nullptr;
    m_db->undo();
    EXPECT_EQ(Entity(id)->colorIndex(), 3);
    EXPECT_FALSE(m_db->hasUndo());
}

// A failure before the write's undo step began must not take back the user's step before it.
TEST_F(EntityAttrRecordTest, AFailureAsTheUndoStepStartsLeavesThePreviousEditInPlace) {
    const OdDbObjectId id = AddLine(3);
    CEntityAttrBase record(id, Recorder());
    m_db->clearUndo();
    // Stands for the user's earlier edit: a completed step that turns colour 3 into 1.
    record.SetColor(Aci(1));
    // Makes the next write throw just as its undo step starts, when the newest step in the history
    // is still the colour edit. Error handling that undid blindly would remove that edit.
    entityattr_test::SetUndoStartProbe([] { throw OdError(eInvalidInput); });
    CaptureLog();
    // Drops the colour write's events so that only the failing write is compared.
    m_events.clear();
    record.SetLineWeight(OdDb::kLnWt030);
    // Removed at once so that no later write meets the probe.
    entityattr_test::SetUndoStartProbe({});
    EXPECT_EQ(Log().rfind("Planora--Change entity attr error:name:AcDbLine[", 0), 0u) << Log();
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{EntityUpdated, 1}}));
    EXPECT_EQ(Entity(id)->colorIndex(), 1) << "the previous edit stays";
    EXPECT_EQ(Entity(id)->lineWeight(), OdDb::kLnWtByLayer);
    EXPECT_EQ(record.GetLineWeight(), OdDb::kLnWtByLayer);
    // Asserted, not just expected, because the undo below needs a step to take back.
    ASSERT_TRUE(m_db->hasUndo());
    m_db->undo();
    EXPECT_EQ(Entity(id)->colorIndex(), 3) << "one undo still takes the previous edit back";
    EXPECT_FALSE(m_db->hasUndo());
}
