// The managers: the entries and groups they offer for a selection, the distinct values of the common
// fields, writes through the fields, removal, the mode that locks the layer, the annotation record of
// block references, and bound calls that outlive their manager.
#include <gtest/gtest.h>

#include <new>

#include "kit/db/ResBuf.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureDimensions.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;

namespace {

// Builds a colour from an index so that expected values compare through OdCmColor equality with
// what a field's getter returns. The cast narrows to 16 bits; the indices used in these tests are
// 1 to 5.
OdCmColor Aci(int index) {
    OdCmColor c;
    c.setColorIndex(std::int16_t(index));
    return c;
}

// A per-type manager that takes every entity, duplicates included.
class CTakeAllMge : public CSameTypeEntAttrMgeBase {
public:
    // Ignores the custom type and builds the plain CEntityAttrBase for whatever it is given, so a
    // test sees the common group and no group of a special type. It does not return null, and it
    // passes on the manager's event callback so that writes through the fields are reported.
    std::shared_ptr<CEntityAttrBase> CreateEntityAttr(OdDbEntityPtr entity,
                                                      std::shared_ptr<CCustomEntityTypeBase>) override {
        return std::make_shared<CEntityAttrBase>(entity->objectId(), m_eventCallback);
    }
};

// One line of the type list reduced to what the tests compare. With the equality below, a whole
// list is checked in one EXPECT_EQ, order included.
struct TEntry {
    std::wstring name;
    int count;
    bool operator==(const TEntry& o) const { return name == o.name && count == o.count; }
};

// Copies the names into wstrings, so the result stays valid after the manager and its shared data
// are gone.
std::vector<TEntry> Entries(CEntityAttrMgeBase& manager) {
    std::vector<std::shared_ptr<TEntityAttrData>> list;
    manager.GetEntityAttrData(list);
    std::vector<TEntry> out;
    for (const auto& d : list) {
        out.push_back({d->name.GetString(), d->count});
    }
    return out;
}

// Searches the groups in order and returns the first field of that name, so a name used in two
// groups gives the one of the earlier group. The result is null when no group has it.
std::shared_ptr<TEntityAttrFieldData> FieldOf(const std::shared_ptr<TEntityAttrData>& data, const wchar_t* name) {
    for (const auto& g : data->groups) {
        for (const auto& f : g->fields) {
            if (f->name.Str() == name) {
                return f;
            }
        }
    }
    return nullptr;
}

class EntityAttrMgeTest : public EntityAttrDrawingTest {
protected:
    // Both callbacks are set before the ids are added: the refresh of the batch has to be counted,
    // and the events of the new records have to reach the recorder.
    std::shared_ptr<CAllEntityAttrMge> Manager(const std::vector<OdDbObjectId>& ids, int mode = 1) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        manager->SetRefreshCallback([this] { ++m_refreshes; });
        manager->SetAttrEventCallback(Recorder());
        // Mode 1 is left to the manager's own default instead of being set, so the tests that pass
        // 1 also check what a fresh manager does. Any other mode is in place before the entities
        // arrive.
        if (mode != 1) {
            manager->SetMode(mode);
        }
        m_taken = manager->AddEntities(ids);
        return manager;
    }
    // Adds up over all managers a test makes, so tests that loop set it back to 0 before each one.
    // m_taken, in contrast, is overwritten by each batch.
    int m_refreshes = 0;
    int m_taken = 0;
};

}  // namespace

TEST_F(EntityAttrMgeTest, OneEntityGivesOneEntryWithTheCommonGroupInItsOrder) {
    CTakeAllMge manager;
    ASSERT_EQ(manager.AddEntity(AddLine(), nullptr), 1);
    std::vector<std::shared_ptr<TEntityAttrData>> list;
    manager.GetEntityAttrData(list);
    // An ASSERT, because the lines after it index the list and would read past its end if it were
    // empty.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name.Str(), L"图元");
    EXPECT_EQ(list[0]->count, 1);
    ASSERT_EQ(list[0]->groups.size(), 1u);
    EXPECT_EQ(list[0]->groups[0]->name.Str(), L"常规属性");
    // Name and kind are compared as ordered pairs, so a field that moved, was renamed or changed
    // its kind fails the test.
    const std::vector<std::pair<std::wstring, int>> expected = {
        {L"颜色", kEAFColor}, {L"线型", kEAFLinetype}, {L"线宽", kEAFLineWeight}, {L"图层", kEAFLayer},
        {L"线型比例", kEAFDouble}};
    std::vector<std::pair<std::wstring, int>> seen;
    for (const auto& f : list[0]->groups[0]->fields) {
        seen.emplace_back(f->name.Str(), f->kind);
    }
    EXPECT_EQ(seen, expected);
}

// The entries of a selection, as the panel's type list shows them.
TEST_F(EntityAttrMgeTest, TheSelectionIsSortedIntoOneEntryPerTypeInArrivalOrder) {
    // The selection is a function and not a list of ids because the entities must be made in the
    // drawing of the running fixture. It is called when the case's turn comes.
    struct Case {
        const char* name;
        std::function<std::vector<OdDbObjectId>(EntityAttrMgeTest&)> select;
        std::vector<TEntry> entries;
    };
    // The total entry appears once there are two types: three lines give the single entry with 3,
    // while line, circle, line give 3 for all, then 2 and 1. A point and a ray are kept apart by
    // the class name in brackets instead of sharing one entry.
    const Case cases[] = {
        {"three lines",
         [](EntityAttrMgeTest& t) { return std::vector<OdDbObjectId>{t.AddLine(), t.AddLine(), t.AddLine()}; },
         {{L"直线", 3}}},
        {"line, circle, line",
         [](EntityAttrMgeTest& t) { return std::vector<OdDbObjectId>{t.AddLine(), t.AddCircle(), t.AddLine()}; },
         {{L"全部", 3}, {L"直线", 2}, {L"圆", 1}}},
        {"a point", [](EntityAttrMgeTest& t) { return std::vector<OdDbObjectId>{t.AddPoint()}; },
         {{L"图元[Point]", 1}}},
        {"a point and a ray",
         [](EntityAttrMgeTest& t) { return std::vector<OdDbObjectId>{t.AddPoint(), t.AddRay(), t.AddPoint()}; },
         {{L"全部", 3}, {L"图元[Point]", 2}, {L"图元[Ray]", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_refreshes = 0;
        auto manager = Manager(c.select(*this));
        EXPECT_EQ(Entries(*manager), c.entries);
        // Every id selected here is an entity, so the number the batch reports as taken must equal
        // what the manager holds afterwards.
        EXPECT_EQ(m_taken, manager->GetEntityCount());
        EXPECT_EQ(m_refreshes, 1) << "one refresh for the batch";
    }
}

TEST_F(EntityAttrMgeTest, NothingTakenMeansNoRefresh) {
    // The second batch holds ids of real objects that are not entities, a layer and the model
    // space block. They must be turned away just as quietly as an empty batch.
    const std::vector<std::vector<OdDbObjectId>> batches = {{}, {m_db->getLayerZeroId(), m_db->getModelSpaceId()}};
    for (const auto& ids : batches) {
        m_refreshes = 0;
        auto manager = Manager(ids);
        EXPECT_EQ(m_taken, 0);
        EXPECT_EQ(m_refreshes, 0);
        EXPECT_TRUE(Entries(*manager).empty());
    }
    // A single add from outside a batch refreshes by itself.
    auto manager = Manager({});
    EXPECT_EQ(manager->AddEntity(AddLine(), nullptr), 1);
    EXPECT_EQ(m_refreshes, 1);
}

// The values a field lists: one when the entities agree, each distinct one in first-seen order.
TEST_F(EntityAttrMgeTest, FieldsListEachDistinctValueOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> lines;  // colour index, linetype scale
        std::vector<int> colors;
        std::vector<double> scales;
    };
    // In the first case the scales differ by 5e-11, which is below 1e-10, so they count as one
    // value. In the second they differ by 1e-4 and both are listed.
    const Case cases[] = {
        {"scales within 1e-10", {{1, 1.0}, {1, 1.0 + 5e-11}}, {1}, {1.0}},
        {"scales 1e-4 apart", {{1, 1.0}, {1, 1.0001}}, {1}, {1.0, 1.0001}},
        {"red, red, blue", {{1, 1.0}, {1, 1.0}, {5, 1.0}}, {1, 5}, {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OdDbObjectId> ids;
        for (const auto& [color, scale] : c.lines) {
            ids.push_back(AddLine(color, scale));
        }
        // The circle takes the colour of the first line, so it adds no new colour. For red, red,
        // blue the total entry reads red, red, blue, red and must list 1 and 5.
        ids.push_back(AddCircle(c.lines.front().first));  // "全部" gathers across the types
        auto manager = Manager(ids);
        std::vector<std::shared_ptr<TEntityAttrData>> list;
        manager->GetEntityAttrData(list);
        // Three entries: the total, the lines and the circle. The colours below are read from the
        // total, the scales from the lines' entry, so the circle's own scale cannot add a value.
        ASSERT_EQ(list.size(), 3u);
        std::vector<OdCmColor> colors;
        FieldOf(list[0], L"颜色")->colorCB->getter(colors);
        std::vector<OdCmColor> expected;
        for (int index : c.colors) {
            expected.push_back(Aci(index));
        }
        EXPECT_EQ(colors, expected);
        std::vector<double> scales;
        FieldOf(list[1], L"线型比例")->doubleCB->getter(scales);
        // The doubles are compared exactly: the value listed for an agreeing group is the first
        // one seen, 1.0, and not a mean or the last one.
        EXPECT_EQ(scales, c.scales);
    }
}

TEST_F(EntityAttrMgeTest, AColourSetOnAllWritesOnlyTheEntitiesThatDiffer) {
    const OdDbObjectId red = AddLine(1), blue = AddLine(5), circle = AddCircle(1);
    auto manager = Manager({red, blue, circle});
    std::vector<std::shared_ptr<TEntityAttrData>> list;
    manager->GetEntityAttrData(list);
    ASSERT_EQ(list[0]->name.Str(), L"全部");
    // Drops the undo steps left by creating the entities, so that the undo further down can take
    // back nothing but the setter's write.
    m_db->clearUndo();
    m_events.clear();
    // The red line and the circle already have index 1, so the blue line is the one entity with
    // something to change. Writes to the others would show up as further events.
    FieldOf(list[0], L"颜色")->colorCB->setter(Aci(1));
    EXPECT_EQ(Entity(blue)->colorIndex(), 1);
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{AttrModified, -1}, {EntityUpdated, 0}})) << "one write";
    std::vector<OdCmColor> colors;
    // The same field object is asked again after the write. It has to read the entities anew,
    // since a list kept from before would still hold 1 and 5.
    FieldOf(list[0], L"颜色")->colorCB->getter(colors);
    EXPECT_EQ(colors, std::vector<OdCmColor>{Aci(1)});
    // One undo brings back index 5 and leaves nothing more to undo, so the setter's whole effect
    // was a single step.
    m_db->undo();
    EXPECT_EQ(Entity(blue)->colorIndex(), 5);
    EXPECT_FALSE(m_db->hasUndo());
}

TEST_F(EntityAttrMgeTest, ModeZeroLeavesTheLayerWithoutASetterEverywhere) {
    // Mode 1 runs as the counterpart: it shows that the layer setter is missing because of the
    // mode and not because the field lacks one anyway.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto manager = Manager({AddLine(), AddCircle()}, mode);
        std::vector<std::shared_ptr<TEntityAttrData>> list;
        manager->GetEntityAttrData(list);
        ASSERT_EQ(list.size(), 3u);
        // The total entry is checked along with the line and circle entries, since a layer setter
        // left in the total would get round the lock.
        for (const auto& entry : list) {
            SCOPED_TRACE(entry->name.GetString());
            for (const wchar_t* name : {L"颜色", L"线型", L"线宽", L"图层", L"线型比例"}) {
                auto field = FieldOf(entry, name);
                ASSERT_TRUE(field);
                const bool layer = std::wstring(name) == L"图层";
                // A field carries the callback set that fits its kind, so the first non-null one
                // is the one to ask. The last branch stands for the linetype scale, the one real
                // number among the five names.
                const bool hasSetter = field->colorCB     ? bool(field->colorCB->setter)
                                       : field->objectIdCB ? bool(field->objectIdCB->setter)
                                       : field->lineWeightCB ? bool(field->lineWeightCB->setter)
                                                             : bool(field->doubleCB->setter);
                EXPECT_EQ(hasSetter, !(layer && mode == 0)) << std::string(name, name + 0);
            }
        }
    }
}

// The records are a, b, a. Dropping the first leaves b, a; dropping the last would leave a, b, and
// dropping every match would leave b alone, so the two checks on order tell the three apart.
TEST_F(EntityAttrMgeTest, RemovingAnIdHeldTwiceDropsTheFirstRecord) {
    CTakeAllMge manager;
    const OdDbObjectId a = AddLine(1), b = AddLine(2);
    manager.AddEntity(a, nullptr);
    manager.AddEntity(b, nullptr);
    manager.AddEntity(a, nullptr);
    manager.RemoveEntity(a);
    ASSERT_EQ(manager.Records().size(), 2u);
    EXPECT_EQ(manager.Records()[0]->GetObjectId(), b);
    EXPECT_EQ(manager.Records()[1]->GetObjectId(), a);
    manager.RemoveEntity(AddLine());  // not held: nothing happens
    EXPECT_EQ(manager.Records().size(), 2u);
}

// The program's record in a block's XData marks a measure object; any other shape is a plain block.
TEST_F(EntityAttrMgeTest, OnlyABlockRecordStartingWithTheApplicationNameCountsAsAnnotation) {
    // XData can be attached only under an application name registered in the drawing, so this has
    // to come before the first setXData.
    EnsureMarkApp(m_db.get());
    // The valid record is made by the type's own writer, so the test follows the format when that
    // changes instead of holding a copy of it.
    const std::wstring record = CCEMeasureCircleType(2.0, 12.566, 12.566).ToJsonText();
    struct Case {
        const char* name;
        // Group code and text of each item in chain order: 1001 is the application name, 1000 a
        // string and 1070 a 16-bit integer, whose text is converted when the chain is built.
        std::vector<std::pair<int, std::wstring>> xdata;
        bool annotated;
    };
    const Case cases[] = {
        {"a valid record", {{1001, L"QZPLANORA"}, {1000, record}}, true},
        {"no XData", {}, false},
        {"a number before the text", {{1001, L"QZPLANORA"}, {1070, L"5"}, {1000, record}}, false},
        {"the name alone", {{1001, L"QZPLANORA"}}, false},
        {"a text the parser refuses", {{1001, L"QZPLANORA"}, {1000, L"{not json"}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one drawing, so each block gets a name of its own: M1, M2 and so on.
        const OdDbObjectId block = AddBlock(L"M" + std::to_wstring(++n));
        if (!c.xdata.empty()) {
            OdResBufPtr head, tail;
            for (const auto& [code, text] : c.xdata) {
                OdResBufPtr rb = code == 1070 ? OdResBuf::newRb(code, std::int16_t(std::stoi(text)))
                                              : OdResBuf::newRb(code, OdString(text.c_str()));
                // head keeps the start of the chain for setXData while tail moves along, so the
                // items stay in the order of the table. That order is what the third case is
                // about.
                if (!head) {
                    head = tail = rb;
                } else {
                    tail = tail->setNext(rb.get());
                }
            }
            // The record goes on the block definition, not on the reference. The pointer ends with
            // this scope, so the definition is closed again before it is read through the
            // reference.
            OdDbObjectPtr b = block.openObject(OdDb::kForWrite);
            ASSERT_EQ(b->setXData(head.get()), eOk);
        }
        const OdDbObjectId ref = AddReference(block);
        EXPECT_EQ(bool(ReadCustomEntityType(Entity(ref).get())), c.annotated);
        // An annotated reference is a measure object, any other a plain block.
        auto manager = Manager({ref});
        EXPECT_EQ(m_taken, 1);
        // The same verdict seen from the manager: the entry is named after the measure type when
        // the record was read, and is an ordinary block entry otherwise. The reference is taken in
        // both cases.
        EXPECT_EQ(Entries(*manager), (std::vector<TEntry>{{c.annotated ? L"测量圆" : L"图块", 1}}));
    }
}

// A getter or setter kept after its manager went must do nothing, also when a new manager now lives
// at the old one's address.
TEST_F(EntityAttrMgeTest, ABoundSetterOfADestroyedManagerNeverReachesTheManagerAtItsAddress) {
    // Raw storage with the right alignment lets both managers be built at one address. Two heap
    // allocations might or might not share one, and the test would then pass without testing
    // anything.
    alignas(CTakeAllMge) unsigned char storage[sizeof(CTakeAllMge)];
    auto* first = new (storage) CTakeAllMge();
    first->AddEntity(AddLine(3), nullptr);
    std::vector<std::shared_ptr<TEntityAttrData>> list;
    first->GetEntityAttrData(list);
    // This copy of the shared pointer keeps the callbacks alive after the manager is destroyed, as
    // a row of an open panel might.
    const auto color = FieldOf(list[0], L"颜色")->colorCB;
    first->~CTakeAllMge();

    auto* second = new (storage) CTakeAllMge();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    // The new manager holds an entity of colour 4 and the old setter is asked for 1, so a setter
    // that trusted the bare address would leave a visible 1.
    const OdDbObjectId other = AddLine(4);
    second->AddEntity(other, nullptr);
    color->setter(Aci(1));
    EXPECT_EQ(Entity(other)->colorIndex(), 4) << "the old setter wrote nothing";
    std::vector<OdCmColor> seen;
    color->getter(seen);
    EXPECT_TRUE(seen.empty());
    // Objects made by placement new need their destructor called by hand; the storage itself goes
    // with the stack frame.
    second->~CTakeAllMge();
}
