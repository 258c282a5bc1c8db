// The compare views' simple snap manager: detached it answers the pixel's world point; attached it
// searches like the snap manager, with the aperture scaled by its own DPI.
#include <gtest/gtest.h>

#include "edit/QZSimpleSnapMge.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbCircle.h"
#include "kithost/KitViewHelpers.h"

namespace {

using edit_test::EditDrawingTest;

class SimpleSnapMgeTest : public EditDrawingTest {
public:
    void SetUp() override {
        EditDrawingTest::SetUp();
        // The compare work mode registers the class while it runs.
        if (!odrxIsClassRegistered(L"CQZSimpleSnapMge")) {
            CQZSimpleSnapMge::rxInit();
        }
        m_simple = odrxCreateObjectAs<CQZSimpleSnapMge>(L"CQZSimpleSnapMge");
        m_simple->SetDevice(m_device.get());
    }
    void TearDown() override {
        m_simple->Detach();
        m_simple.release();
        EditDrawingTest::TearDown();
    }
    CQZSimpleSnapMgePtr m_simple;
};

TEST_F(SimpleSnapMgeTest, DetachedItAnswersThePixelsWorldPoint) {
    AddLine(100, 200, 200, 200);
    const OdGePoint3d p = m_simple->GetSnapPoint(POINT{50, 100}, ViewPtr());
    const OdGePoint3d expected = DeviceToWorld(View(), OdGePoint3d(50, 100, 0));
    EXPECT_NEAR(p.x, expected.x, 1e-9);
    EXPECT_NEAR(p.y, expected.y, 1e-9);
    EXPECT_EQ(p.z, 0.0);
    // Attached next to the line's end it answers the end.
    m_simple->Attach(ViewPtr(), ViewPtr(), m_model);
    m_simple->UpdateSnap(World(103, 201));
    const OdGePoint3d end = m_simple->GetSnapPoint(POINT{50, 100}, ViewPtr());
    EXPECT_NEAR(end.x, 100, 1e-9);
    EXPECT_NEAR(end.y, 200, 1e-9);
}

TEST_F(SimpleSnapMgeTest, At120DpiTheMarkerIsSevenAndTheApertureAQuarterWider) {
    EXPECT_EQ(CQZSimpleSnapMge::MarkerHalfSizeForDpi(96), 6);
    EXPECT_EQ(CQZSimpleSnapMge::MarkerHalfSizeForDpi(120), 7);
    SetAperture(10);
    AddLine(100, 200, 200, 200);
    m_simple->Attach(ViewPtr(), ViewPtr(), m_model);
    // The view's own DPI plays no part: the manager keeps its own.
    m_wnd.dpi = 240;
    m_simple->SetViewWnd(&m_wnd);
    m_simple->UpdateSnap(World(112, 200));
    EXPECT_EQ(m_simple->GetSnapKind(), 10);  // the end is 12 px away: only the nearest point
    m_simple->SetDpi(120);
    m_simple->UpdateSnap(World(112.5, 200));
    EXPECT_NEAR(m_simple->GetAcceptanceRadius(), 12.5, 1e-9);
    EXPECT_EQ(m_simple->GetSnapKind(), 1);
}

TEST_F(SimpleSnapMgeTest, AttachingToASecondViewLeavesTheFirstAndACircleLeavesACentreMark) {
    const OdGsViewPtr first = ViewPtr();
    OdGsViewPtr second = m_bitmap->createView();
    m_simple->Attach(first, first, m_model);
    const unsigned before = first->numDrawables();
    m_simple->Attach(second, second, m_model);
    EXPECT_EQ(first->numDrawables(), before - 1);
    EXPECT_EQ(second->numDrawables(), 1u);
    m_simple->Attach(first, first, m_model);
    const OdDbObjectId circle = [&] {
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setCenter(OdGePoint3d(200, 150, 0));
        c->setRadius(40);
        return Append(c);
    }();
    (void)circle;
    m_simple->UpdateSnap(World(240, 152));  // the quadrant snaps, the centre is met
    EXPECT_EQ(m_simple->GetCentreMarks().size(), 1u);
}

}  // namespace
