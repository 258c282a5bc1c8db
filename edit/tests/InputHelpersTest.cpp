// The input helpers' pull of the cursor, the range test, and the entity transforms and measures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "edit/input/EntityTransforms.h"
#include "edit/input/InputHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"

namespace {

OdGePoint3d Polar(double degrees, double distance) {
    const double a = degrees * std::numbers::pi / 180;
    return OdGePoint3d(distance * std::cos(a), distance * std::sin(a), 0);
}

// Folds the angle into 0 to 360. A point a hair below the X axis comes out near 360, not 0, so a
// case that expects 0 needs a y that is not negative.
double DegreesOf(const OdGePoint3d& p) {
    double d = std::atan2(p.y, p.x) * 180 / std::numbers::pi;
    return d < 0 ? d + 360 : d;
}

}  // namespace

// The axes are tried with an inclusive limit of 5.0 units, then the angles. For those the cursor's
// angle is cut to whole degrees: 37.9 counts as 37 and goes to 30, 38 goes to 45. At distance 20,
// 7 degrees off is about 2.4 units and is accepted; at distance 100 it is about 12.2 and is
// refused.
TEST(InputHelpersTest, TheCursorIsPulledOntoTheAxesAndTheUsualAngles) {
    const OdGeMatrix3d eye;  // a plain top view
    const OdGePoint3d origin(0, 0, 0);
    struct TCase {
        const char* what;
        OdGePoint3d cursor;
        bool aligned;
        double degrees;  // where the pulled point lies
    };
    const std::vector<TCase> cases = {
        {"exactly 5.0 above the horizontal", OdGePoint3d(100, 5.0, 0), true, 0},
        {"5.0 to the side of the vertical", OdGePoint3d(-5.0, 80, 0), true, 90},
        {"just over 5.0 off both and far out", OdGePoint3d(100, 5.01, 0), false, 0},
        {"37 degrees tries 30", Polar(37, 20), true, 30},
        {"38 degrees tries 45", Polar(38, 20), true, 45},
        {"37.9 counts as 37", Polar(37.9, 20), true, 30},
        {"52.9 counts as 52, nearer 45 than 60", Polar(52.9, 20), true, 45},
        {"below the axis the turn is mirrored", Polar(-37, 20), true, 330},
        {"a candidate 5 or more away is refused", Polar(37, 100), false, 0},
    };
    for (const auto& c : cases) {
        OdGePoint3d p = c.cursor;
        EXPECT_EQ(AlignInputPoint(eye, origin, p, 5.0, true), c.aligned) << c.what;
        if (c.aligned) {
            EXPECT_NEAR(DegreesOf(p), c.degrees, 1e-9) << c.what;
            EXPECT_NEAR(p.distanceTo(origin), c.cursor.distanceTo(origin), 5.0) << c.what;
        } else {
            // A refused cursor must come back untouched, since the point is passed in and out
            // through the same variable.
            EXPECT_EQ(p, c.cursor) << c.what;
        }
    }
    OdGePoint3d onReference = origin;
    EXPECT_FALSE(AlignInputPoint(eye, origin, onReference, 5.0, true)) << "nothing is tried on the reference";
    // The last argument switches the angles on. This point is about (16, 12), beyond 5 from both
    // axes, so without the angles nothing can pull it.
    OdGePoint3d noPolar = Polar(37, 20);
    EXPECT_FALSE(AlignInputPoint(eye, origin, noPolar, 5.0, false));
}

TEST(InputHelpersTest, PullingFollowsATurnedView) {
    // A view turned by 30 degrees: its screen horizontal is the world's 30 degree direction.
    const OdGeMatrix3d worldToEye = OdGeMatrix3d::rotation(-std::numbers::pi / 6, OdGeVector3d(0, 0, 1));
    // 100 along the screen's horizontal and 4 across it, which is (100, 4) in eye coordinates and
    // so within the limit of 5.
    OdGePoint3d p = Polar(30, 100) + (Polar(120, 4) - OdGePoint3d(0, 0, 0));
    ASSERT_TRUE(AlignInputPoint(worldToEye, OdGePoint3d(0, 0, 0), p, 5.0, true));
    EXPECT_NEAR(DegreesOf(p), 30, 1e-9);
}

// When a is greater than b the range wraps around, as an angle range across zero does: for 20 to
// 10, both 25 and 5 are inside and 15 is outside. The limits have a small tolerance, so 1e-11
// beyond one still counts.
TEST(InputHelpersTest, ValueBetween) {
    struct TCase {
        double a, b, value;
        bool inside;
    };
    for (const TCase c : {TCase{10, 20, 15, true}, TCase{10, 20, 10 - 1e-11, true}, TCase{10, 20, 9.9, false},
                          TCase{20, 10, 15, false}, TCase{20, 10, 25, true}, TCase{20, 10, 5, true},
                          TCase{20, 10, 10 + 1e-11, true}}) {
        EXPECT_EQ(IsValueBetween(c.a, c.b, c.value), c.inside) << c.a << " " << c.b << " " << c.value;
    }
}

namespace {

class EntityTransformsTest : public testing::Test {
protected:
    void SetUp() override {
        m_db = odDbCreateDatabase(true);
        m_a = AddBox(0, 0);
        m_b = AddBox(10, 0);
    }
    // A closed 10 x 2 polyline with its lower-left corner at (x, y).
    OdDbObjectId AddBox(double x, double y) {
        OdDbPolylinePtr pl = OdDbPolyline::createObject();
        pl->setDatabaseDefaults(m_db.get());
        pl->addVertexAt(0, OdGePoint2d(x, y));
        pl->addVertexAt(1, OdGePoint2d(x + 10, y));
        pl->addVertexAt(2, OdGePoint2d(x + 10, y + 2));
        pl->addVertexAt(3, OdGePoint2d(x, y + 2));
        pl->setClosed(true);
        // The model space record is open for writing only until this function returns, so the
        // boxes can be added one after another.
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        return ms->appendOdDbEntity(pl.get());
    }
    OdGePoint3d FirstVertex(const OdDbObjectId& id) {
        OdDbPolylinePtr pl = OdDbPolyline::cast(id.openObject().get());
        OdGePoint3d p;
        pl->getPointAt(0, p);
        return p;
    }
    OdDbDatabasePtr m_db;
    OdDbObjectId m_a, m_b;
};

}  // namespace

// The boxes touch at x = 10. Their union is 20 x 2, but the size is the largest width and height
// of a single box, 10 x 2. The centre does use the union: (10, 1).
TEST_F(EntityTransformsTest, SizeIsTheLargestSingleBoxNotTheUnion) {
    double width = 0, height = 0;
    GetEntitiesExtentsSize(nullptr, {m_a, m_b}, width, height);
    EXPECT_DOUBLE_EQ(width, 10);
    EXPECT_DOUBLE_EQ(height, 2);
    const OdGePoint3d centre = GetEntitiesExtentsCenter(nullptr, {m_a, m_b});
    EXPECT_TRUE(centre.isEqualTo(OdGePoint3d(10, 1, 0))) << centre.x << "," << centre.y;
    EXPECT_EQ(GetEntitiesExtentsCenter(nullptr, {}), OdGePoint3d(0, 0, 0));
    GetEntitiesExtentsSize(nullptr, {}, width, height);
    EXPECT_DOUBLE_EQ(width, 1) << "an empty size becomes 1";
}

// With a null copies pointer the originals are transformed; with a list, copies are made and their
// ids are stored in the order of the sources.
TEST_F(EntityTransformsTest, AKitErrorChangesNothingAndAnEmptyListSucceeds) {
    EXPECT_TRUE(TransformEntities(m_db.get(), {}, OdGeMatrix3d::translation(OdGeVector3d(5, 0, 0)), nullptr));
    auto copies = std::make_shared<std::vector<OdDbObjectId>>();
    EXPECT_TRUE(TransformEntities(m_db.get(), {}, OdGeMatrix3d(), copies));
    EXPECT_TRUE(copies->empty());

    // The layer record is no entity: the first box's move is taken back with everything else.
    const OdDbObjectId notAnEntity = m_db->getLayerZeroId();
    // The box comes first in the list, so it has been moved by the time the layer record fails.
    // That makes this a test of the rollback and not only of the refusal.
    EXPECT_FALSE(TransformEntities(m_db.get(), {m_a, notAnEntity},
                                   OdGeMatrix3d::translation(OdGeVector3d(5, 0, 0)), nullptr));
    EXPECT_EQ(FirstVertex(m_a), OdGePoint3d(0, 0, 0));
    EXPECT_EQ(m_db->numActiveTransactions(), 0);
    // Undo recording has to be off again after the call, also after a failed one.
    EXPECT_TRUE(m_db->isUndoRecordingDisabled());

    EXPECT_TRUE(
        TransformEntities(m_db.get(), {m_a, m_b}, OdGeMatrix3d::translation(OdGeVector3d(0, 3, 0)), copies));
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_EQ(FirstVertex(m_a), OdGePoint3d(0, 0, 0)) << "copies leave the originals";
    // Copy 1 belongs to the second box: its corner (10, 0) moved by (0, 3).
    EXPECT_EQ(FirstVertex((*copies)[1]), OdGePoint3d(10, 3, 0));
    m_db->undo();
    EXPECT_TRUE((*copies)[0].isErased()) << "one undo step takes the copies back";
}
