// Breaking lines and arcs at a point with a signed gap: the pieces that remain for each case, and the
// break written into a drawing as one undo step that the view hears about.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/ops/BreakGeometry.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbPolyline.h"
#include "platform/win/Display.h"

namespace {

using edit_test::EditDrawingTest;
constexpr double kPi = 3.14159265358979323846;

// One break of the line (0,0)-(10,0): the point (px, py), the signed gap x and the plan expected.
// A positive x takes length away from the point toward the line's end, a negative one toward its
// start. Each expected piece is a start and end pair that runs in the line's own direction.
struct LineCase {
    double px, py, x;
    TBreakPlan::Kind kind;
    std::vector<std::pair<OdGePoint3d, OdGePoint3d>> pieces;
};

OdGePoint3d P(double x, double y) { return OdGePoint3d(x, y, 0); }

// With P at 4, a gap of 3 takes out 4 to 7 and a gap of -3 takes out 1 to 4. A gap of 6 reaches
// the end, so one piece remains. A zero gap inside the line still cuts it into two touching
// pieces, but at an end it gives kNothing. With 10 - 5e-11 the leftover is too short to keep, so
// the plan is kErase.
TEST(BreakPlan, TheLinePiecesForEachGap) {
    // The line (0,0)-(10,0).
    const LineCase cases[] = {
        {4, 0, 0, TBreakPlan::kPieces, {{P(0, 0), P(4, 0)}, {P(4, 0), P(10, 0)}}},
        {4, 0, 3, TBreakPlan::kPieces, {{P(0, 0), P(4, 0)}, {P(7, 0), P(10, 0)}}},
        {4, 0, -3, TBreakPlan::kPieces, {{P(0, 0), P(1, 0)}, {P(4, 0), P(10, 0)}}},
        {4, 0, 6, TBreakPlan::kPieces, {{P(0, 0), P(4, 0)}}},
        {4, 0, -4, TBreakPlan::kPieces, {{P(4, 0), P(10, 0)}}},
        {0, 0, 3, TBreakPlan::kPieces, {{P(3, 0), P(10, 0)}}},
        {0, 0, 10, TBreakPlan::kErase, {}},
        {0, 0, 10 - 5e-11, TBreakPlan::kErase, {}},
        {0, 0, -3, TBreakPlan::kNothing, {}},
        {0, 0, 0, TBreakPlan::kNothing, {}},
        {10, 0, -3, TBreakPlan::kPieces, {{P(0, 0), P(7, 0)}}},
        {10, 0, 3, TBreakPlan::kNothing, {}},
        {10, 0, -10, TBreakPlan::kErase, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "P=(" << c.px << "," << c.py << ") x=" << c.x);
        const TBreakPlan plan = PlanLineBreak(P(0, 0), P(10, 0), P(c.px, c.py), c.x);
        EXPECT_EQ(plan.kind, c.kind);
        // The sizes must agree before the loop below indexes both lists. A mismatch leaves the
        // whole test, so later table rows are not run.
        ASSERT_EQ(plan.linePieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // Pieces are compared by position, so the plan has to list the piece at the line's
            // start first.
            EXPECT_TRUE(plan.linePieces[i].first.isEqualTo(c.pieces[i].first, OdGeTol(1e-9)));
            EXPECT_TRUE(plan.linePieces[i].second.isEqualTo(c.pieces[i].second, OdGeTol(1e-9)));
        }
    }
}

TEST(BreakPlan, TheArcPiecesForEachGap) {
    struct Case {
        const char* name;
        // Angles are in radians and the arc runs counterclockwise from a0 to a1, so a0 may be the
        // larger number when the arc crosses angle 0. theta is the angle of the break point.
        double a0, a1, r, theta;
        bool atStart, atEnd;
        // The gap is an arc length, not an angle, so it is divided by the radius. In the first
        // case pi/2 on radius 2 turns pi/4, and the gap runs from pi/2 to 3*pi/4.
        double x;
        TBreakPlan::Kind kind;
        std::vector<std::pair<double, double>> pieces;
    } cases[] = {
        {"gap of a quarter turn's arc length inside", 0, kPi, 2, kPi / 2, false, false, kPi / 2, TBreakPlan::kPieces,
         {{0, kPi / 2}, {3 * kPi / 4, kPi}}},
        {"an arc across angle 0", 3 * kPi / 2, kPi / 2, 1, 0, false, false, 1, TBreakPlan::kPieces,
         {{3 * kPi / 2, 0}, {1, kPi / 2}}},
        {"a backward gap across angle 0", 3 * kPi / 2, kPi / 2, 1, 0.5, false, false, -1, TBreakPlan::kPieces,
         {{3 * kPi / 2, 2 * kPi - 0.5}, {0.5, kPi / 2}}},
        {"a gap past the end", 0, kPi, 1, kPi / 2, false, false, 3, TBreakPlan::kPieces, {{0, kPi / 2}}},
        {"P off the arc", 0, kPi / 2, 1, kPi, false, false, 0.1, TBreakPlan::kNothing, {}},
        {"zero gap at the start", 0, kPi, 1, 0, true, false, 0, TBreakPlan::kNothing, {}},
        {"the whole arc from its start", 0, kPi, 1, 0, true, false, kPi, TBreakPlan::kErase, {}},
        {"from the end backward", 0, kPi, 1, kPi, false, true, -kPi / 2, TBreakPlan::kPieces, {{0, kPi / 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBreakPlan plan = PlanArcBreak(c.a0, c.a1, c.r, c.theta, c.atStart, c.atEnd, c.x);
        EXPECT_EQ(plan.kind, c.kind);
        ASSERT_EQ(plan.arcPieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // The angles are compared as plain numbers, without wrapping, so 0 and 2*pi are
            // different answers here. Going back 1 from 0.5 on radius 1 must come out as 2*pi -
            // 0.5 and not as -0.5.
            EXPECT_NEAR(plan.arcPieces[i].first, c.pieces[i].first, 1e-9);
            EXPECT_NEAR(plan.arcPieces[i].second, c.pieces[i].second, 1e-9);
        }
    }
}

class BreakDrawingTest : public EditDrawingTest {
public:
    void SetUp() override {
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        EditDrawingTest::SetUp();
        m_db->disableUndoRecording(true);
    }
    // Walks model space afresh on each call. Erased entities must not turn up in the walk, since
    // the tests read a break that erases as one entity fewer.
    int ModelCount() const {
        int n = 0;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ++n;
        }
        return n;
    }
};

TEST_F(BreakDrawingTest, ABrokenLineBecomesTwoLinesInOneUndoStepAndTheViewHearsOfIt) {
    const OdDbObjectId id = AddLine(0, 0, 10, 0);
    OdDbLinePtr line = OdDbLine::cast(id.openObject().get());
    ASSERT_TRUE(BreakLine(line.get(), P(4, 0), 3, &m_wnd));
    // The line is let go before the drawing is counted and the same id is opened again.
    line.release();
    EXPECT_EQ(ModelCount(), 2);
    OdDbLinePtr kept = OdDbLine::cast(id.openObject().get());
    EXPECT_EQ(kept->endPoint(), P(4, 0));
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    // changedById holds one list of ids for each notification. A break that leaves two pieces
    // reports both in one list, and the second id is the newly added piece.
    ASSERT_EQ(m_wnd.changedById[0].size(), 2u);
    OdDbLinePtr copy = OdDbLine::cast(m_wnd.changedById[0][1].openObject().get());
    EXPECT_EQ(copy->startPoint(), P(7, 0));
    EXPECT_EQ(copy->endPoint(), P(10, 0));
    kept.release();
    copy.release();
    // One undo has to take back both halves of the break: the added piece goes and the kept line
    // reaches (10,0) again. The line the test drew itself stays, so drawing it is not part of that
    // step.
    m_db->undo();
    EXPECT_EQ(ModelCount(), 1);
    EXPECT_EQ(OdDbLine::cast(id.openObject().get())->endPoint(), P(10, 0));
}

TEST_F(BreakDrawingTest, AnArcIsBrokenAtThePointsAngleAndAGapOverTheWholeLineErasesIt) {
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(P(100, 100));
    arc->setRadius(2);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi);
    const OdDbObjectId id = Append(arc);
    arc.release();
    OdDbArcPtr open = OdDbArc::cast(id.openObject().get());
    // The point (100,102) lies straight above the centre (100,100), at angle pi/2. The gap pi/2 on
    // radius 2 turns pi/4, so the kept arc ends at pi/2 and the copy runs from 3*pi/4 to pi.
    ASSERT_TRUE(BreakArc(open.get(), P(100, 102), kPi / 2, &m_wnd));
    open.release();
    OdDbArcPtr kept = OdDbArc::cast(id.openObject().get());
    EXPECT_NEAR(kept->endAngle(), kPi / 2, 1e-9);
    ASSERT_EQ(m_wnd.changedById.back().size(), 2u);
    OdDbArcPtr copy = OdDbArc::cast(m_wnd.changedById.back()[1].openObject().get());
    EXPECT_NEAR(copy->startAngle(), 3 * kPi / 4, 1e-9);
    EXPECT_NEAR(copy->endAngle(), kPi, 1e-9);

    const OdDbObjectId lineId = AddLine(0, 0, 10, 0);
    OdDbLinePtr line = OdDbLine::cast(lineId.openObject().get());
    // The gap equals the line's length, so no piece is left. The call still returns true, and the
    // entity is erased instead of trimmed.
    ASSERT_TRUE(BreakLine(line.get(), P(0, 0), 10, &m_wnd));
    line.release();
    EXPECT_TRUE(lineId.isErased());
}

OdDbObjectId AddPline(EditDrawingTest& t, const std::vector<OdGePoint2d>& pts, bool closed) {
    return t.AddPolyline(pts, closed);
}

// Returns the corner points in index order only. Bulges are not part of the result, so a test
// about arc segments has to read them itself.
std::vector<OdGePoint2d> Vertices(const OdDbObjectId& id) {
    OdDbPolylinePtr p = OdDbPolyline::cast(id.openObject().get());
    std::vector<OdGePoint2d> out;
    for (unsigned i = 0; i < p->numVerts(); ++i) {
        OdGePoint2d v;
        p->getPointAt(i, v);
        out.push_back(v);
    }
    return out;
}

// A size mismatch ends only this helper and not the calling test, but it does keep the loop from
// indexing past the shorter list.
void ExpectVertices(const std::vector<OdGePoint2d>& got, const std::vector<OdGePoint2d>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

// Gaps are measured along the whole chain. P (2.5,0) lies at length 2.5, a gap of 10 ends at 12.5,
// and the last segment starts at 10, so the copy begins at (7.5,5). The chain is 15 long, so -15
// from the last vertex takes everything, and 20 from (5,2) simply stops at the end.
TEST_F(BreakDrawingTest, PolylinePiecesForEachGap) {
    // Three segments of length 5: (0,0)-(5,0)-(5,5)-(10,5).
    const std::vector<OdGePoint2d> path{{0, 0}, {5, 0}, {5, 5}, {10, 5}};
    struct Case {
        const char* name;
        OdGePoint3d p;
        double x;
        // 0 means the polyline was erased, 1 that it was trimmed or left whole, 2 that a second
        // piece was added.
        int models;  // entities afterwards
        std::vector<OdGePoint2d> kept, copy;
    } cases[] = {
        {"a gap over the middle segment", P(2.5, 0), 10, 2, {{0, 0}, {2.5, 0}}, {{7.5, 5}, {10, 5}}},
        {"backward from the first vertex", P(0, 0), -2, 1, {{0, 0}, {5, 0}, {5, 5}, {10, 5}}, {}},
        {"backward over everything from the last vertex", P(10, 5), -15, 0, {}, {}},
        {"past the end", P(5, 2), 20, 1, {{0, 0}, {5, 0}, {5, 2}}, {}},
        {"zero gap", P(5, 2), 0, 2, {{0, 0}, {5, 0}, {5, 2}}, {{5, 2}, {5, 5}, {10, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, and the checks below read entry 0, so notifications of the
        // previous case have to go first.
        m_wnd.changedById.clear();
        const OdDbObjectId id = AddPline(*this, path, false);
        const int before = ModelCount();
        OdDbPolylinePtr pl = OdDbPolyline::cast(id.openObject().get());
        ASSERT_TRUE(BreakPolyline(pl.get(), c.p, c.x, &m_wnd));
        pl.release();
        // The count was taken with the new polyline already in it, so 1 is added back: an
        // untouched or trimmed polyline gives 1, an erased one 0.
        EXPECT_EQ(ModelCount() - before + 1, c.models);
        if (c.models == 0) {
            EXPECT_TRUE(id.isErased());
            continue;
        }
        ExpectVertices(Vertices(id), c.kept);
        if (c.models == 2) {
            ASSERT_EQ(m_wnd.changedById.size(), 1u);
            ASSERT_EQ(m_wnd.changedById[0].size(), 2u);
            ExpectVertices(Vertices(m_wnd.changedById[0][1]), c.copy);
            // The added piece is removed so that the next case does not start with it in the
            // shared drawing.
            OdDbEntity::cast(m_wnd.changedById[0][1].openObject(OdDb::kForWrite).get())->erase();
        }
        if (!id.isErased()) {
            OdDbEntity::cast(id.openObject(OdDb::kForWrite).get())->erase();
        }
    }
}

TEST_F(BreakDrawingTest, TheBrokenPiecesOfAClosedPolylineAreOpen) {
    // The square (0,0)-(10,0)-(10,10)-(0,10) and back.
    const OdDbObjectId id = AddPline(*this, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    OdDbPolylinePtr pl = OdDbPolyline::cast(id.openObject().get());
    // The perimeter is 40 and (10,5) lies at length 15, so a gap of 10 ends at 25, which is
    // (5,10). The copy goes on to (0,10) and ends with (0,0) as a vertex of its own, because the
    // closing side must now be a real segment.
    ASSERT_TRUE(BreakPolyline(pl.get(), P(10, 5), 10, &m_wnd));
    pl.release();
    OdDbPolylinePtr kept = OdDbPolyline::cast(id.openObject().get());
    // A piece still flagged closed would draw an extra side from its last vertex back to its
    // first, here from (10,5) to (0,0).
    EXPECT_FALSE(kept->isClosed());
    ExpectVertices(Vertices(id), {{0, 0}, {10, 0}, {10, 5}});
    ASSERT_EQ(m_wnd.changedById.back().size(), 2u);
    OdDbPolylinePtr copy = OdDbPolyline::cast(m_wnd.changedById.back()[1].openObject().get());
    EXPECT_FALSE(copy->isClosed());
    ExpectVertices(Vertices(m_wnd.changedById.back()[1]), {{5, 10}, {0, 10}, {0, 0}});
}

TEST_F(BreakDrawingTest, AnArcSegmentOfAPolylineIsCutAlongItsLength) {
    // A half circle of radius 5 from (0,0) to (10,0) bulging down (bulge 1, counterclockwise).
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0), 1);
    pl->addVertexAt(1, OdGePoint2d(10, 0), 0);
    const OdDbObjectId id = Append(pl);
    pl.release();
    OdDbPolylinePtr open = OdDbPolyline::cast(id.openObject().get());
    // The bottom of the half circle, a zero gap: two quarter circles.
    ASSERT_TRUE(BreakPolyline(open.get(), P(5, -5), 0, &m_wnd));
    open.release();
    OdDbPolylinePtr kept = OdDbPolyline::cast(id.openObject().get());
    ExpectVertices(Vertices(id), {{0, 0}, {5, -5}});
    // A bulge is the tangent of a quarter of the segment's angle. The half circle has tan(45
    // degrees) = 1, and each quarter circle left by the cut has tan(22.5 degrees), about 0.414.
    EXPECT_NEAR(kept->getBulgeAt(0), std::tan(kPi / 8), 1e-9);
    ExpectVertices(Vertices(m_wnd.changedById.back()[1]), {{5, -5}, {10, 0}});
}

}  // namespace
