/*
 * Gives each test a fresh drawing in memory and the means to see what was done to it. Entities go
 * in through Append, layers and blocks go straight into their symbol tables, and the returned ids
 * are how tests reach them later. Recorder and CaptureLog gather events and log text in m_events
 * and m_log, which the tests reset themselves between writes. The free functions at the end walk a
 * manager's entries, groups and fields and run the field getters, so tests can compare plain
 * values.
 */
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

#include <fstream>
#include <sstream>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbSymbolTable.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"

namespace entityattr_testing {

void EntityAttrDrawingTest::SetUp() {
    ViewerTest::SetUp();
    // The helpers count on what a drawing created with true already holds: a model space, a layer
    // table with layer zero and a block table.
    m_db = odDbCreateDatabase(true);
}

void EntityAttrDrawingTest::TearDown() {
    // Cleared in every case, because a test that stops early would otherwise leave its probe set
    // for the next one.
    entityattr_test::SetUndoStartProbe({});
    // m_log is set only by CaptureLog, so tests that never captured leave the log settings alone.
    if (!m_log.empty()) {
        SetKitDebugLogOn(false);
        np::SetDebugOutputSink(np::DebugSink::None);
    }
    // Released by hand because the member would otherwise keep the drawing alive until the fixture
    // is destroyed, after the base has torn down.
    m_db = nullptr;
    ViewerTest::TearDown();
}

// A null owner means model space. Any other owner must be the id of a block table record, which
// stays open for write until the function returns.
OdDbObjectId EntityAttrDrawingTest::Append(OdDbEntity* entity, OdDbObjectId owner) {
    if (owner.isNull()) {
        owner = m_db->getModelSpaceId();
    }
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(owner.openObject(OdDb::kForWrite).get());
    const OdDbObjectId id = space->appendOdDbEntity(entity);
    return id;
}

OdDbObjectId EntityAttrDrawingTest::AddLine(int colorIndex, double linetypeScale) {
    OdDbLinePtr line = OdDbLine::createObject();
    // The drawing's defaults come first because they set common properties such as colour and
    // linetype scale; applied later, they would overwrite the values asked for.
    line->setDatabaseDefaults(m_db.get());
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(10, 5, 0));
    line->setColorIndex(std::int16_t(colorIndex));
    line->setLinetypeScale(linetypeScale);
    return Append(line.get());
}

OdDbObjectId EntityAttrDrawingTest::AddCircle(int colorIndex) {
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setDatabaseDefaults(m_db.get());
    circle->setCenter(OdGePoint3d(5, 5, 0));
    circle->setRadius(2);
    circle->setColorIndex(std::int16_t(colorIndex));
    return Append(circle.get());
}

OdDbObjectId EntityAttrDrawingTest::AddPoint() {
    OdDbPointPtr point = OdDbPoint::createObject();
    point->setDatabaseDefaults(m_db.get());
    point->setPosition(OdGePoint3d(1, 2, 0));
    return Append(point.get());
}

OdDbObjectId EntityAttrDrawingTest::AddRay() {
    OdDbRayPtr ray = OdDbRay::createObject();
    ray->setDatabaseDefaults(m_db.get());
    ray->setBasePoint(OdGePoint3d(0, 0, 0));
    // The direction must have length 1, as (1, 0, 0) does.
    ray->setUnitDir(OdGeVector3d(1, 0, 0));
    return Append(ray.get());
}

OdDbObjectId EntityAttrDrawingTest::AddLayer(const std::wstring& name, int colorIndex, int lineWeight, bool hidden) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject(OdDb::kForWrite).get());
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name.c_str());
    OdCmColor color;
    color.setColorIndex(std::int16_t(colorIndex));
    layer->setColor(color);
    // The number is cast to the enum unchecked, so negative values such as -3 pass through as
    // given.
    layer->setLineWeight(OdDb::LineWeight(lineWeight));
    layer->setIsHidden(hidden);
    return layers->add(layer.get());
}

// The new block is empty; pass its id to Append as the owner to put entities in it.
OdDbObjectId EntityAttrDrawingTest::AddBlock(const std::wstring& name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject(OdDb::kForWrite).get());
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name.c_str());
    return blocks->add(block.get());
}

// The block must already exist, since the reference stores its id. The reference itself goes into
// model space.
OdDbObjectId EntityAttrDrawingTest::AddReference(OdDbObjectId block) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setDatabaseDefaults(m_db.get());
    ref->setBlockTableRecord(block);
    return Append(ref.get());
}

OdDbEntityPtr EntityAttrDrawingTest::Entity(OdDbObjectId id) const {
    // The true argument lets erased entities open as well, so a test can look at a line after
    // Erase. An id that is not an entity gives a null pointer.
    return OdDbEntity::cast(id.openObject(OdDb::kForRead, true).get());
}

void EntityAttrDrawingTest::Erase(OdDbObjectId id) {
    // Opened without the erased flag, so the id must belong to a live entity.
    OdDbEntityPtr entity = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
    entity->erase();
}

EntityAttrEventCallback EntityAttrDrawingTest::Recorder() {
    // The callback holds a bare pointer to the fixture, so it must not be called after the test
    // ends. The entity is ignored, and an event whose parameter has the value -1 looks the same as
    // one without a parameter.
    return [this](EntityAttrEvent event, OdDbEntityPtr, std::shared_ptr<CEntAttrEventBaseParam> param) {
        m_events.push_back({int(event), param ? (long long)param->value : -1});
    };
}

void EntityAttrDrawingTest::CaptureLog() {
    // Setting m_log also tells TearDown to switch logging off. The sink is pointed at the file
    // before logging starts, so no line goes elsewhere.
    m_log = m_dir / "debug.log";
    np::SetDebugOutputSink(np::DebugSink::File, m_log.string());
    SetKitDebugLogOn(true);
}

// A file that was never created reads as an empty string, so a check for no log line passes
// without one.
std::string EntityAttrDrawingTest::Log() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EntityAttrDrawingTest::ReadShared(const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / name;
    if (!std::filesystem::exists(file)) {
        return false;
    }
    // Replaces the drawing from SetUp, and only once the file is known to exist. It is created
    // with false because readFile supplies the contents. A failed read also returns false, with
    // m_db already replaced.
    m_db = odDbCreateDatabase(false);
    return m_db->readFile(OdString::fromUtf8(file.string())) == eOk;
}

std::vector<std::shared_ptr<TEntityAttrData>> EntriesOf(CEntityAttrMgeBase& manager) {
    std::vector<std::shared_ptr<TEntityAttrData>> list;
    manager.GetEntityAttrData(list);
    return list;
}

std::shared_ptr<TEntityAttrData> EntryNamed(CEntityAttrMgeBase& manager, const std::wstring& title) {
    // Asks the manager for a new list on each call and returns the first exact match.
    for (const auto& entry : EntriesOf(manager)) {
        if (entry->name.Str() == title) {
            return entry;
        }
    }
    return nullptr;
}

std::shared_ptr<TEntityAttrFieldData> FindField(const std::shared_ptr<TEntityAttrData>& entry, const std::wstring& name) {
    // A null entry is searched as an empty list, so the result of EntryNamed can be passed in
    // unchecked. If two groups hold a field of the same name, the first group wins.
    for (const auto& group : entry ? entry->groups : std::vector<std::shared_ptr<TEntityAttrGroupData>>()) {
        for (const auto& field : group->fields) {
            if (field->name.Str() == name) {
                return field;
            }
        }
    }
    return nullptr;
}

std::vector<std::wstring> GroupNames(const std::shared_ptr<TEntityAttrData>& entry) {
    std::vector<std::wstring> names;
    // Unlike FindField, this needs an entry that is not null.
    for (const auto& group : entry->groups) {
        names.push_back(group->name.Str());
    }
    return names;
}

std::vector<std::wstring> FieldNames(const std::shared_ptr<TEntityAttrData>& entry, const std::wstring& group) {
    std::vector<std::wstring> names;
    for (const auto& g : entry->groups) {
        // Groups that share the name all contribute, in their order in the entry.
        if (g->name.Str() == group) {
            for (const auto& f : g->fields) {
                names.push_back(f->name.Str());
            }
        }
    }
    return names;
}

std::vector<double> DoubleValues(const std::shared_ptr<TEntityAttrFieldData>& field) {
    std::vector<double> values;
    // A null field, or one without a double getter, gives an empty list, the same as a getter that
    // returns nothing. The colour and string versions below follow the same rule.
    if (field && field->doubleCB && field->doubleCB->getter) {
        field->doubleCB->getter(values);
    }
    return values;
}

std::vector<int> ColorIndices(const std::shared_ptr<TEntityAttrFieldData>& field) {
    std::vector<OdCmColor> colors;
    if (field && field->colorCB && field->colorCB->getter) {
        field->colorCB->getter(colors);
    }
    std::vector<int> out;
    for (const auto& c : colors) {
        // Only the colour index is kept, so colours that differ in other ways compare equal.
        out.push_back(c.colorIndex());
    }
    return out;
}

std::vector<std::wstring> StringValues(const std::shared_ptr<TEntityAttrFieldData>& field) {
    std::vector<CString> texts;
    if (field && field->stringCB && field->stringCB->getter) {
        field->stringCB->getter(texts);
    }
    std::vector<std::wstring> out;
    for (const auto& t : texts) {
        out.push_back(t.Str());
    }
    return out;
}

OdCmColor AciColor(int index) {
    OdCmColor c;
    c.setColorIndex(std::int16_t(index));
    return c;
}

}  // namespace entityattr_testing
