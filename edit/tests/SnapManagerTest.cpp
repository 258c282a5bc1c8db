// The snap manager on a real drawing: a 400 x 300 bitmap device at one drawing unit per pixel, with
// the y axis up (device row = 150 - (y - 150)), so pixel distances are drawing distances.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "edit/EditClasses.h"
#include "edit/QZSnapManager.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/KitViewHelpers.h"
#include "ui/core/SkinLoader.h"
#include "edit/tests/EditTestSupport.h"
#include "view/tests/TestCadView.h"

namespace {

// Drives the snap manager through its working cycle: a context is pushed for an owner, the cursor
// is moved with UpdateSnap, and the kept kind, point and result are read back. The fixture builds
// the database, bitmap device, model and manager anew, and the tests that loop over cases call
// TearDown and SetUp themselves to start each round clean. The window double supplies what the
// drawing cannot, the DPI and the cursor pixel. Entities go into model space before the cursor
// moves, so that the search can meet them.
class CDpiView : public editor_test::CTestView {
public:
    double dpi = 96.0;
    double GetSystemDpi() override { return dpi; }
};

void RegisterOnce() {
    // The classes go in once per process; a second registration is an error by design.
    edit_test::RegisterEditClassesOnce();
}

// SetUp and TearDown may run several times on one object, so whatever a test could change in the
// drawing or the manager is created in SetUp. The exception is m_wnd: its DPI and cursor carry
// over between rounds, and a loop that varies them has to set them in each round.
class SnapManagerTest : public testing::Test {
public:
    void SetUp() override {
        RegisterOnce();
        m_db = odDbCreateDatabase(true);
        m_bitmap = OdGsBitmapDevice::createObject();
        m_bitmap->onSize(OdGsDCRect(0, 400, 0, 300));
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(m_db.get());
        m_device = OdDbGsManager::setupActiveLayoutViews(m_bitmap.get(), ctx.get());
        ASSERT_TRUE(m_device);
        // The eye is at z = 1 above the target (200, 150), and the field is 400 by 300 units on
        // 400 by 300 pixels. The visible part is thus x 0 to 400 and y 0 to 300.
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
        // The offsets in the tests are written in drawing units but compared with an aperture in
        // pixels. At any other scale a point 5 units away would no longer be 5 pixels away, and
        // the expected kinds would be wrong.
        ASSERT_NEAR(View()->pixelsPerUnit(), 1.0, 1e-12);
        m_model = m_bitmap->createModel();
        m_model->setRenderType(OdGsModel::kUserFg1);
        m_mgr = odrxCreateObjectAs<CQZSnapManager>(kSnapManagerClassName);
        m_mgr->SetDevice(m_device.get());
        m_mgr->SetViewWnd(&m_wnd);
    }
    void TearDown() override {
        // The view holds an active manager as its marker drawable, and the manager holds the view:
        // deactivating breaks that ring, as the editor does before letting go.
        if (m_mgr) {
            // The manager can be null here, because a failed ASSERT in SetUp returns before it is
            // created.
            m_mgr->DeactivateSnapContext();
        }
        // The manager was given the device as a raw pointer, so it goes first and the device after
        // it; the database goes last.
        m_mgr.release();
        m_model.release();
        m_device.release();
        m_bitmap.release();
        m_db.release();
    }

    OdGsView* View() const { return m_device->activeView(); }
    // The default settings leave the keep-entity switch (second) and the type filter (fourth) off.
    // The tests for those two pass their own.
    void Push(const void* owner, const TSnapSettings& s = TSnapSettings{1, 0, 1, 0}) {
        m_mgr->PushSnapContext(owner, OdGsViewPtr(View()), OdGsViewPtr(View()), m_model, &s);
    }
    template <class T>
    OdDbObjectId Add(OdSmartPtr<T> ent) {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        ent->setDatabaseDefaults(m_db.get());
        return ms->appendOdDbEntity(ent.get());
    }
    OdDbObjectId AddLine(double x0, double y0, double x1, double y1) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(x0, y0, 0));
        line->setEndPoint(OdGePoint3d(x1, y1, 0));
        return Add(line);
    }
    OdDbObjectId AddCircle(double x, double y, double r) {
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setCenter(OdGePoint3d(x, y, 0));
        circle->setRadius(r);
        return Add(circle);
    }
    int Snap(double x, double y) { return m_mgr->UpdateSnap(OdGePoint3d(x, y, 0)); }

    CDpiView m_wnd;
    OdDbDatabasePtr m_db;
    OdSmartPtr<OdGsBitmapDevice> m_bitmap;
    OdGsLayoutHelperPtr m_device;
    OdGsModelPtr m_model;
    CQZSnapManagerPtr m_mgr;
    // Only the addresses matter: they are passed as owner keys. Two members have two addresses
    // even though both hold 0.
    const int m_toolA = 0, m_toolB = 0;
};

// The coordinates x and y may carry rounding from the view's transforms, so they get a tolerance;
// z must be exactly 0.
void ExpectPoint(const OdGePoint3d& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_EQ(p.z, 0.0);
}

// ---- context stack ----

TEST_F(SnapManagerTest, PoppingABuriedContextLeavesTheActivationAlone) {
    Push(&m_toolA);
    m_mgr->PushInactiveSnapContext(&m_toolB);
    ASSERT_EQ(m_mgr->IsActive(), 0);
    // B stays on top, so removing A from beneath it must not change the active state that B's push
    // set.
    m_mgr->PopSnapContext(&m_toolA);  // not the top
    EXPECT_EQ(m_mgr->GetContextCount(), 1u);
    EXPECT_EQ(m_mgr->IsActive(), 0);
    // An owner with no entry and a null owner are both ignored: B's entry is still there
    // afterwards.
    m_mgr->PopSnapContext(&m_toolA);  // no longer on the stack
    m_mgr->PopSnapContext(nullptr);
    EXPECT_EQ(m_mgr->GetContextCount(), 1u);
}

// The entry uncovered by the pop decides the new state. With A active below B, popping B brings
// back A and its view. Then A is pushed inactive with an active B above it, and popping B switches
// the manager off.
TEST_F(SnapManagerTest, PoppingTheTopActivatesOrDeactivatesByTheContextBelow) {
    Push(&m_toolA);
    m_mgr->PushInactiveSnapContext(&m_toolB);
    m_mgr->PopSnapContext(&m_toolB);
    EXPECT_EQ(m_mgr->IsActive(), 1);
    EXPECT_EQ(m_mgr->GetComputingView(), View());

    m_mgr->PushInactiveSnapContext(&m_toolA);
    Push(&m_toolB);
    m_mgr->PopSnapContext(&m_toolB);
    EXPECT_EQ(m_mgr->IsActive(), 0);
}

// The stack counts pushes, not owners. One pop takes one entry of that owner, so a tool that
// pushes twice stays active after its first pop.
TEST_F(SnapManagerTest, ADoublePushNeedsTwoPops) {
    Push(&m_toolA);
    Push(&m_toolA);
    EXPECT_EQ(m_mgr->GetContextCount(), 2u);
    m_mgr->PopSnapContext(&m_toolA);
    EXPECT_EQ(m_mgr->GetContextCount(), 1u);
    EXPECT_EQ(m_mgr->IsActive(), 1);
    m_mgr->PopSnapContext(&m_toolA);
    EXPECT_EQ(m_mgr->GetContextCount(), 0u);
}

TEST_F(SnapManagerTest, PoppingTheOnlyContextKeepsTheSnap) {
    AddLine(100, 100, 200, 100);
    Push(&m_toolA);
    EXPECT_NE(Snap(102, 101), 0);
    m_mgr->PopSnapContext(&m_toolA);
    EXPECT_EQ(m_mgr->GetContextCount(), 0u);
    // With no context left below, the pop changes neither the activation nor the kept snap.
    // Switching the manager off takes DeactivateSnapContext.
    EXPECT_EQ(m_mgr->IsActive(), 1);
    std::int32_t kind = -1;
    ExpectPoint(m_mgr->GetSnapPoint(OdGsViewPtr(View()), &kind), 100, 100);
    EXPECT_EQ(kind, 1);
    ASSERT_TRUE(m_mgr->GetSnapResult());
    EXPECT_EQ(m_mgr->GetSnapResult()->kind, 1);
}

TEST_F(SnapManagerTest, AfterDeactivationTheCursorPointIsAnsweredWithKindZero) {
    AddLine(100, 100, 200, 100);
    Push(&m_toolA);
    ASSERT_NE(Snap(102, 101), 0);
    m_mgr->DeactivateSnapContext();
    // The same state reads differently in two places: GetSnapKind answers 100 after deactivation,
    // while GetSnapPoint writes kind 0. Code asking whether there is a snap must know which of the
    // two it reads.
    EXPECT_EQ(m_mgr->GetSnapKind(), 100);
    EXPECT_EQ(View()->numDrawables(), 1u);  // the marker left the view; the drawing stays
    m_wnd.cursor = POINT{50, 100};
    std::int32_t kind = -1;
    const OdGePoint3d p = m_mgr->GetSnapPoint(OdGsViewPtr(View()), &kind);
    EXPECT_EQ(kind, 0);
    // By the row formula above, pixel (50, 100) is the world point (50, 200).
    const OdGePoint3d expected = DeviceToWorld(View(), OdGePoint3d(50, 100, 0));
    ExpectPoint(p, expected.x, expected.y);
    EXPECT_FALSE(m_mgr->GetSnapResult());

    // Without a window there is no cursor to read, and the answer falls back to the origin.
    m_mgr->SetViewWnd(nullptr);
    ExpectPoint(m_mgr->GetSnapPoint(OdGsViewPtr(View()), &kind), 0, 0);
}

// ---- the search ----

struct SearchCase {
    const char* name;
    std::function<void(SnapManagerTest*)> build;
    OdGePoint3d cursor;
    // The kinds met in these tests are 1 end point, 2 midpoint, 3 centre, 6 intersection and 10
    // nearest point on the entity. For 0 and 10 the test checks the kind alone, so the point given
    // in those rows is a filler.
    std::int32_t kind;  // 0: nothing kept
    OdGePoint3d point;
};

TEST_F(SnapManagerTest, SearchCases) {
    const std::vector<SearchCase> cases = {
        {"the first entity in selection order wins over a nearer point of a later one",
         [](SnapManagerTest* t) {
             // This end is 5 units from the cursor and the second line's end only 2, yet this one
             // is expected: distance alone does not decide between entities.
             t->AddLine(105, 100, 105, 250);
             t->AddLine(102, 100, 102, -80);
         },
         {100, 100, 0}, 1, {105, 100, 0}},
        {"two crossing lines give their intersection",
         [](SnapManagerTest* t) {
             // The crossing is about 3.6 units from the cursor. The ends and midpoints lie outside
             // the 10 pixel aperture, the closest being the midpoint (90, 100) at about 13, so
             // they cannot take the snap instead.
             t->AddLine(40, 100, 140, 100);
             t->AddLine(100, 30, 100, 140);
         },
         {103, 102, 0}, 6, {100, 100, 0}},
        {"an arc across a line gives no intersection, only a nearest point",
         [](SnapManagerTest* t) {
             // Angle 0 lies within the arc's range of -30 to 80 degrees, so the arc meets the line
             // at (100, 100). Place and cursor match the case before; only the pair of entity
             // types differs.
             OdDbArcPtr arc = OdDbArc::createObject();
             arc->setCenter(OdGePoint3d(60, 100, 0));
             arc->setRadius(40);
             arc->setStartAngle(-M_PI / 6);
             arc->setEndAngle(80 * M_PI / 180);
             t->Add(arc);
             t->AddLine(100, 30, 100, 140);
         },
         {103, 102, 0}, 10, {0, 0, 0}},
        {"a centre inside the aperture", [](SnapManagerTest* t) { t->AddCircle(100, 100, 8); }, {104, 101, 0}, 3,
         {100, 100, 0}},
        {"nothing inside the aperture", [](SnapManagerTest* t) { t->AddLine(0, 0, 10, 0); }, {200, 200, 0}, 0,
         {0, 0, 0}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Entities and a kept snap from the previous case would change the result, so the fixture
        // is rebuilt for each one. The framework's own TearDown ends the last round.
        TearDown();
        SetUp();
        c.build(this);
        Push(&m_toolA);
        m_mgr->UpdateSnap(c.cursor);
        std::int32_t kind = -1;
        const OdGePoint3d p = m_mgr->GetSnapPoint(OdGsViewPtr(View()), &kind);
        EXPECT_EQ(kind, c.kind);
        if (c.kind != 0 && c.kind != 10) {
            ExpectPoint(p, c.point.x, c.point.y);
        }
    }
}

TEST_F(SnapManagerTest, AtEqualDistanceAnyKindBeatsNearestButNotTheOtherWayRound) {
    Push(&m_toolA);
    Snap(200, 200);  // nothing there: the search starts from the largest distance
    // Candidates are measured from the last cursor, (200, 200), so this point is 5 units away.
    const OdGePoint3d p(203, 204, 0);
    EXPECT_EQ(m_mgr->TestCandidate(10, OdDbObjectId(), p), 1);
    EXPECT_EQ(m_mgr->GetSnapKind(), 10);
    EXPECT_EQ(m_mgr->TestCandidate(1, OdDbObjectId(), p), 1);
    EXPECT_EQ(m_mgr->GetSnapKind(), 1);
    // An answer of 1 does not mean that the candidate was kept: at an equal distance of 5 the
    // nearest point passes the distance test, but the end point stays. The next two candidates, at
    // 6 and 1 units, are refused and taken by distance.
    EXPECT_EQ(m_mgr->TestCandidate(10, OdDbObjectId(), p), 1);
    EXPECT_EQ(m_mgr->GetSnapKind(), 1);
    // A farther candidate is refused, a nearer one taken.
    EXPECT_EQ(m_mgr->TestCandidate(2, OdDbObjectId(), OdGePoint3d(206, 200, 0)), 0);
    EXPECT_EQ(m_mgr->TestCandidate(2, OdDbObjectId(), OdGePoint3d(201, 200, 0)), 1);
    EXPECT_EQ(m_mgr->GetSnapKind(), 2);
}

TEST_F(SnapManagerTest, AKeptSnapStaysWhileTheCursorApproachesAndGoesWhenItLeaves) {
    AddLine(100, 100, 100, 250);
    Push(&m_toolA);
    // The distances to the end (100, 100) run 7.2, then 3.6, then 5.8, so the third move is the
    // first to go away from it. The last cursor is about 106 units off.
    Snap(106, 104);
    ASSERT_EQ(m_mgr->GetSnapKind(), 1);
    Snap(103, 102);
    EXPECT_EQ(m_mgr->GetSnapKind(), 1);
    // Farther than last time: the end point is searched afresh; still inside the aperture, found again.
    Snap(105, 103);
    EXPECT_EQ(m_mgr->GetSnapKind(), 1);
    Snap(180, 30);
    EXPECT_EQ(m_mgr->GetSnapKind(), 0);
}

TEST_F(SnapManagerTest, TheNinthCentreMarkDropsTheOldest) {
    Push(&m_toolA);
    for (int i = 1; i <= 9; ++i) {
        // Markers 1 to 9 go into a list that holds eight, so marker 1 falls out and 2 to 9 remain
        // in order.
        EXPECT_EQ(m_mgr->AddCentreMark(TSnapCentreMark{{}, i, OdGePoint3d(i, 0, 0)}), 1);
    }
    ASSERT_EQ(m_mgr->GetCentreMarks().size(), 8u);
    EXPECT_EQ(m_mgr->GetCentreMarks().front().marker, 2);
    EXPECT_EQ(m_mgr->GetCentreMarks().back().marker, 9);
    // The point plays no part in spotting a duplicate: marker 9 is refused although it now comes
    // with (50, 0) instead of (9, 0).
    EXPECT_EQ(m_mgr->AddCentreMark(TSnapCentreMark{{}, 9, OdGePoint3d(50, 0, 0)}), 0);
    m_mgr->DeactivateSnapContext();
    EXPECT_TRUE(m_mgr->GetCentreMarks().empty());
}

TEST_F(SnapManagerTest, ACircleMetLeavesACentreMarkThatLaterSnapsAsACentre) {
    AddCircle(100, 100, 30);
    Push(&m_toolA);
    Snap(129, 101);  // on the circle, its centre 29 px away
    EXPECT_NE(m_mgr->GetSnapKind(), 3);
    ASSERT_EQ(m_mgr->GetCentreMarks().size(), 1u);
    ExpectPoint(m_mgr->GetCentreMarks()[0].point, 100, 100);
    // The cursor is now about 3.6 units from the centre but over 26 from the curve, so the circle
    // itself is out of reach and the mark left earlier supplies the centre.
    Snap(102, 103);
    EXPECT_EQ(m_mgr->GetSnapKind(), 3);
    ExpectPoint(m_mgr->GetKeptSnapPoint(), 100, 100);
}

TEST_F(SnapManagerTest, TheTypeFilterKeepsOnlyLines) {
    AddCircle(100, 100, 5);
    const TSnapSettings linesOnly{1, 0, 1, 1};
    Push(&m_toolA, linesOnly);
    // Without the filter, this cursor over such a circle gives kind 3, as the marker test shows,
    // so a 0 here comes from the filter.
    Snap(101, 101);
    EXPECT_EQ(m_mgr->GetSnapKind(), 0);
}

TEST_F(SnapManagerTest, TheKeepEntitySwitchStoresTheSnappedEntity) {
    const OdDbObjectId line = AddLine(100, 100, 200, 100);
    const TSnapSettings keep{1, 1, 1, 0};
    Push(&m_toolA, keep);
    Snap(101, 101);
    ASSERT_TRUE(m_mgr->GetSnapResult());
    EXPECT_EQ(m_mgr->GetSnapResult()->entity, line);
}

// The radius is 10 * dpi / 96, which gives 10 pixels at 96 DPI and 15 at 144. The limit itself is
// accepted: at 144 DPI an offset of 15 passes and 15.5 does not. The offset of 15 is tried at both
// settings, so that only the DPI can explain the different outcome.
struct ApertureCase {
    double dpi;
    double offset;  // pixels from the cursor along x
    bool accepted;
};

TEST_F(SnapManagerTest, ListenerPointsAreAcceptedWithinTheDpiScaledAperture) {
    const std::vector<ApertureCase> cases = {
        {144, 15, true}, {144, 15.5, false}, {96, 10, true}, {96, 11, false}, {96, 15, false},
    };
    for (const ApertureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.offset << " px");
        TearDown();
        SetUp();
        m_wnd.dpi = c.dpi;
        Push(&m_toolA);
        const OdGePoint3d offered(200 + c.offset, 150, 0);
        // The drawing is empty, so this listener is the only source of points, and a point it
        // offers is kept as kind 1. It captures a local of the loop by reference and must
        // therefore be removed before the round ends.
        m_mgr->AddSnapListener(&m_toolB, [&](std::vector<OdGePoint3d>& pts, std::vector<OdDbObjectId>&) { pts.push_back(offered); });
        Snap(200, 150);
        EXPECT_DOUBLE_EQ(m_mgr->GetAcceptanceRadius(), 10 * c.dpi / 96);
        EXPECT_EQ(m_mgr->GetSnapKind(), c.accepted ? 1 : 0);
        m_mgr->RemoveSnapListener(&m_toolB);
        // The listener gone and the cursor away from its point: nothing is kept.
        Snap(170, 150);
        EXPECT_EQ(m_mgr->GetSnapKind(), 0);
    }
}

TEST_F(SnapManagerTest, RegisteringTheClassTwiceIsTheKitsError) {
    try {
        // SetUp has already registered the classes, which makes this direct call the second
        // registration.
        RegisterEditClasses();
        FAIL() << "a second registration went through";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
}

// Pixels of the drawn marker: yellow around the snap point, nothing yellow elsewhere.
TEST_F(SnapManagerTest, TheMarkerIsDrawnAtTheSnapPointInYellow) {
    struct Case {
        std::function<void(SnapManagerTest*)> build;
        OdGePoint3d cursor;
        std::int32_t kind;
        int dx, dy;  // a pixel of the marker's outline from the snap point
    };
    // Device rows grow downward, so the -8 of the triangle is a pixel above the midpoint (150,
    // 100).
    const std::vector<Case> cases = {
        {[](SnapManagerTest* t) { t->AddLine(100, 100, 180, 140); }, {102, 101, 0}, 1, 6, 0},   // square
        {[](SnapManagerTest* t) { t->AddLine(100, 100, 200, 100); }, {151, 102, 0}, 2, 0, -8},  // triangle apex
        {[](SnapManagerTest* t) { t->AddCircle(100, 100, 5); }, {101, 101, 0}, 3, 8, 0},        // circle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        m_bitmap->setBackgroundColor(0);
        c.build(this);
        Push(&m_toolA);
        EXPECT_NE(m_mgr->UpdateSnap(c.cursor), 0);
        ASSERT_EQ(m_mgr->GetSnapKind(), c.kind);
        m_bitmap->update();
        cairo_surface_t* surface = m_bitmap->surface();
        ASSERT_NE(surface, nullptr);
        // Cairo requires a flush before the pixels are read directly, as drawing may still be
        // pending.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Looks at a 3 by 3 block, so that rounding or a smoothed edge may shift the outline by
        // one pixel. The stride counts bytes, hence the row offset is added before the cast to
        // 32-bit pixels. Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight;
        // yellow means the first two high and blue low.
        auto yellow = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + (y + dy) * stride)[x + dx];
                    if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80) {
                        return true;
                    }
                }
            }
            return false;
        };
        const OdGePoint3d d = WorldToDevice(View(), m_mgr->GetKeptSnapPoint());
        const int x = int(std::lround(d.x)), y = int(std::lround(d.y));
        EXPECT_TRUE(yellow(x + c.dx, y + c.dy));
        EXPECT_FALSE(yellow(x + 30, y + 30));
        // Deactivated, the marker is gone from the picture.
        m_mgr->DeactivateSnapContext();
        // The surface keeps its old pixels until the device draws again, so without this update
        // the marker would still be found.
        m_bitmap->update();
        cairo_surface_flush(surface);
        EXPECT_FALSE(yellow(x + c.dx, y + c.dy));
    }
}

TEST_F(SnapManagerTest, TheInputWindowsHaveTheirCreatorsInTheSkinFactory) {
    for (const char* name : {"CDPIEdit", "CDrawParamInputWndBase", "CDPICoordinateWnd", "CDPICoordinateOffsetWnd",
                             "CDPIScaleRatioWnd", "CDPIAngleWnd", "CDPILengthWnd", "CDPICRectSizeWnd", "CDPIEndPointWnd",
                             "CDPIEntCutOffWnd"}) {
        // Reset for each name, so that a creator found for an earlier name cannot satisfy the null
        // check.
        ElementCreator creator = nullptr;
        EXPECT_TRUE(FindElementClass(name, &creator)) << name;
        EXPECT_NE(creator, nullptr) << name;
    }
}

}  // namespace
