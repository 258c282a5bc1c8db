// Snapping in a paper layout: the model seen through a viewport snaps, and the snap point comes back in
// paper coordinates.
#include <gtest/gtest.h>

#include "edit/tests/EditTestSupport.h"

namespace {

using edit_test::EditDrawingTest;

class SnapViewportTest : public EditDrawingTest {
public:
    void Push(std::int32_t viewportSearch) {
        const TSnapSettings s{viewportSearch, 0, 1, 0};
        m_mgr->PushSnapContext(this, ViewPtr(), ViewPtr(), m_model, &s);
    }
    void TearDown() override {
        if (m_mgr) {
            m_mgr->PopSnapContext(this);
        }
        EditDrawingTest::TearDown();
    }
};

TEST_F(SnapViewportTest, TheModelEndSeenThroughAViewportSnapsInPaperCoordinates) {
    AddLine(0, 50, 100, 50);  // paper (150, 150) to (250, 150) through the viewport
    MakePaperLayout();
    Push(1);
    m_mgr->UpdateSnap(World(153, 152));
    std::int32_t kind = 0;
    const OdGePoint3d snap = m_mgr->GetSnapPoint(ViewPtr(), &kind);
    EXPECT_EQ(kind, 1) << "end point";
    EXPECT_NEAR(snap.x, 150, 1e-6);
    EXPECT_NEAR(snap.y, 150, 1e-6);
    // Still over that viewport the kept end stays; over bare paper the snap is gone and the marker
    // is redrawn away.
    m_mgr->UpdateSnap(World(154, 151));
    EXPECT_NEAR(m_mgr->GetSnapPoint(ViewPtr(), &kind).x, 150, 1e-6);
    EXPECT_EQ(kind, 1);
    EXPECT_NE(m_mgr->UpdateSnap(World(30, 30)), 0);
    m_mgr->GetSnapPoint(ViewPtr(), &kind);
    EXPECT_EQ(kind, 0);
}

}  // namespace
