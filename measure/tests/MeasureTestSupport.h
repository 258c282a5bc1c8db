// The measure tests' fixture: the editor stand-in of the view's tests with the measure classes
// registered, a current measure layer and helpers that click as a person would.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kithost/CadLayerCacheMge.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/LeaderDraggers.h"
#include "measure/MeasureClasses.h"
#include "measure/MeasureDimensions.h"
#include "measure/MeasureLengthDragger.h"
#include "view/tests/EditorTestSupport.h"

namespace measure_test {

using namespace editor_test;

// Gives each measure test an editor wired to a real database. SetUp registers the tool classes,
// prepares the database, builds the layer cache and makes the default measure layer current, and
// creates the editor last, once the view holds that cache. Clicks then travel as window messages
// through the editor to the active tool, and Ids and Dimensions read back what the tool left in a
// block.
inline void RegisterOnce() {
    static const bool registered = [] {
        CDimensionDraggerBase::rxInit();
        RegisterMeasureClasses();
        CDrawCstmLeaderDimDragger::rxInit();
        CDrawCstmMLeaderDimDragger::rxInit();
        CDrawCstmLTLeaderDimDragger::rxInit();
        return true;
    }();
    (void)registered;
}

class MeasureToolsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RegisterOnce();
        EnsureMarkApp(m_view.database.get());
        m_view.layers = std::make_shared<CCadLayerCacheMge>(m_view.database, [] {});
        m_measureLayer = m_view.layers->GetDefaultMeasureLayerId();
        ASSERT_FALSE(m_measureLayer.isNull());
        m_view.layers->SetCurrentMeasureLayer(m_measureLayer);
        m_editor = MakeEditor();
    }
    void TearDown() override {
        // The editor goes first, while what the base fixture set up still exists.
        m_editor.reset();
        EditorTest::TearDown();
    }
    std::vector<OdDbObjectId> Ids(const OdDbObjectId& blockId) const {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject().get());
        std::vector<OdDbObjectId> ids;
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
            ids.push_back(it->objectId());
        }
        return ids;
    }
    std::vector<OdDbAlignedDimensionPtr> Dimensions(const OdDbObjectId& blockId) const {
        std::vector<OdDbAlignedDimensionPtr> out;
        for (const OdDbObjectId& id : Ids(blockId)) {
            // The cast gives null for other entities, so radial and angular dimensions are passed
            // over; tests of those walk Ids themselves.
            if (OdDbAlignedDimensionPtr d = OdDbAlignedDimension::cast(id.openObject().get())) {
                out.push_back(d);
            }
        }
        return out;
    }
    OdDbObjectId ModelSpace() const { return m_view.database->getModelSpaceId(); }
    void Move(int x, int y) {
        Advance(50);
        MoveTo(*m_editor, x, y);
    }
    void Click(int x, int y) {
        // The cursor reaches the point before the button goes down, as with a real mouse.
        Move(x, y);
        int handled = 0;
        // The position is packed with x in the low word and y in the high word: (50, 60) becomes
        // 60 * 65536 + 50 = 3932210.
        m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)), &handled);
    }
    void RightClick() {
        int handled = 0;
        m_editor->OnRButtonDown(WM_RBUTTONDOWN, MK_RBUTTON, 0, &handled);
    }
    // Null when no tool is active or the active one is not the length tool.
    CMeasureLengthDragger* Tool() const {
        return dynamic_cast<CMeasureLengthDragger*>(m_editor->GetActiveDragger());
    }

    std::shared_ptr<CCadEditor> m_editor;
    OdDbObjectId m_measureLayer;
};

}  // namespace measure_test
