// A drawing of the test's own (lines, circles, points, block references) or a copy of a shared one, the
// events a record or manager sends, and the program's debug log read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "viewer/panels/entityattr/EntityAttrBase.h"
#include "viewer/panels/entityattr/EntityAttrMgeBase.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace entityattr_testing {

// One event as received: kind and the parameter's value (-1 without a parameter).
struct TSeenEvent {
    int event;
    long long value;
    bool operator==(const TSeenEvent& o) const { return event == o.event && value == o.value; }
};

class EntityAttrDrawingTest : public np::viewer::testing::ViewerTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    OdDbObjectId Append(OdDbEntity* entity, OdDbObjectId owner = OdDbObjectId());
    OdDbObjectId AddLine(int colorIndex = 256, double linetypeScale = 1.0);
    OdDbObjectId AddCircle(int colorIndex = 256);
    OdDbObjectId AddPoint();
    OdDbObjectId AddRay();
    OdDbObjectId AddLayer(const std::wstring& name, int colorIndex, int lineWeight, bool hidden = false);
    OdDbObjectId AddBlock(const std::wstring& name);
    OdDbObjectId AddReference(OdDbObjectId block);
    // The entity opened for read (released at the end of the statement that uses it).
    OdDbEntityPtr Entity(OdDbObjectId id) const;
    void Erase(OdDbObjectId id);
    EntityAttrEventCallback Recorder();
    // Starts writing the program's debug log into the test's folder; Log() reads what came so far.
    void CaptureLog();
    std::string Log() const;
    // A copy of a shared drawing read into m_db; false (the test skips) when it is missing.
    bool ReadShared(const std::string& name);

    OdDbDatabasePtr m_db;
    std::vector<TSeenEvent> m_events;
    std::filesystem::path m_log;
};

// The entries a manager offers, and what one of them shows.
std::vector<std::shared_ptr<TEntityAttrData>> EntriesOf(CEntityAttrMgeBase& manager);
// The entry of that title; null when there is none.
std::shared_ptr<TEntityAttrData> EntryNamed(CEntityAttrMgeBase& manager, const std::wstring& title);
std::shared_ptr<TEntityAttrFieldData> FindField(const std::shared_ptr<TEntityAttrData>& entry, const std::wstring& name);
std::vector<std::wstring> GroupNames(const std::shared_ptr<TEntityAttrData>& entry);
std::vector<std::wstring> FieldNames(const std::shared_ptr<TEntityAttrData>& entry, const std::wstring& group);
std::vector<double> DoubleValues(const std::shared_ptr<TEntityAttrFieldData>& field);
std::vector<int> ColorIndices(const std::shared_ptr<TEntityAttrFieldData>& field);
std::vector<std::wstring> StringValues(const std::shared_ptr<TEntityAttrFieldData>& field);
OdCmColor AciColor(int index);

}  // namespace entityattr_testing
