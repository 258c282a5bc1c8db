// Picks answer full paths: entities inside block references nested to any depth with their chain and
// transform, model entities seen through paper-space viewports with the viewport, sub-entity markers;
// a selection set keeps the paths; highlighting draws just the picked nested entity.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kit/db/DbAttribute.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbViewport.h"
#include "kit/io/KitStartup.h"
#include "kit/render/tests/RenderTestDb.h"

namespace fs = std::filesystem;
using namespace kgfx_test;

namespace {

// Returns the id of an empty block, which callers fill through openBlock or place with insert.
OdDbObjectId makeBlock(OdDbDatabase* db, const wchar_t* name) {
    OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
    b->setName(name);
    return OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(b.get());
}

// The owner may be model space or another block; passing a block is what nests references. The
// angle is in radians and the scale is the same on all axes.
OdDbObjectId insert(const OdDbObjectId& owner, const OdDbObjectId& block, const OdGePoint3d& at, double angle = 0,
                    double scale = 1) {
    OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
    r->setBlockTableRecord(block);
    r->setPosition(at);
    r->setRotation(angle);
    r->setScaleFactors(OdGeScale3d(scale, scale, scale));
    return openBlock(owner)->appendOdDbEntity(r.get());
}

// Gives the pixel that holds a world point at z 0. Floor is used instead of a plain cast, which
// would round towards zero and put -0.5 in pixel 0 instead of -1.
OdGsDCPoint devicePoint(OdGsView* view, double x, double y) {
    OdGePoint3d p(x, y, 0);
    p.transformBy(view->worldToDeviceMatrix());
    return OdGsDCPoint(long(std::floor(p.x)), long(std::floor(p.y)));
}

// Model space: OUTER at (10,10) scaled 2 holds INNER at (20,0) turned a quarter; INNER holds a red line
// (0,0)-(5,0) and a circle at (0,8) radius 1. The line lands at world (50,10)-(50,20).
struct Nested {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    // The reference innerRef lies inside OUTER, so every reference to OUTER shares this one id;
    // only the whole chain of ids tells two placements of the line apart.
    OdDbObjectId inner, outer, line, circle, innerRef, outerRef;
    Nested() {
        inner = makeBlock(db.get(), L"INNER");
        outer = makeBlock(db.get(), L"OUTER");
        OdDbLinePtr l = makeLine(0, 0, 5, 0);
        l->setColorIndex(1);
        line = openBlock(inner)->appendOdDbEntity(l.get());
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setCenter(OdGePoint3d(0, 8, 0));
        c->setRadius(1);
        circle = openBlock(inner)->appendOdDbEntity(c.get());
        // Traced for the line's end (5,0): the quarter turn gives (0,5), the move by 20 gives
        // (20,5), OUTER's scale gives (40,10) and its position (50,20). The circle's centre goes
        // (0,8), (-8,0), (12,0), (24,0), (34,10).
        innerRef = insert(outer, inner, OdGePoint3d(20, 0, 0), std::acos(0.0));
        outerRef = insert(db->getModelSpaceId(), outer, OdGePoint3d(10, 10, 0), 0, 2);
    }
};

TEST(RenderPick, ANestedEntityIsAnsweredWithItsChainTransformAndSegment) {
    Nested n;
    Canvas canvas(n.db.get());
    canvas.update();
    OdGsDCPoint at = devicePoint(canvas.view(), 50, 15);
    // The point (50,15) is the middle of the line as it lands in the world, well away from the
    // circle.
    std::vector<OdGsPickPath> picks = canvas.view()->selectPaths(&at, 1, OdGsView::kPoint, 2);
    ASSERT_EQ(1u, picks.size());
    const OdGsPickPath& p = picks[0];
    // The chain runs from the outermost reference to the picked entity, which comes last.
    EXPECT_EQ((OdDbObjectIdArray{n.outerRef, n.innerRef, n.line}), p.ids);
    EXPECT_TRUE(p.viewport.isNull());
    EXPECT_EQ(1, p.marker) << "the line's only segment";
    OdGePoint3d end(5, 0, 0);
    // The path's transform takes the innermost entity's own coordinates to the world, so the end
    // comes out right only if both references are composed in the right order.
    end.transformBy(p.transform);
    EXPECT_NEAR(50, end.x, 1e-9);
    EXPECT_NEAR(20, end.y, 1e-9);
    // The top-level pick still answers the reference alone.
    EXPECT_EQ((OdDbObjectIdArray{n.outerRef}), canvas.view()->select(&at, 1, OdGsView::kPoint, 2));
}

// References of one look share one picture, placed as an instance for all but the first: picks by
// point, window and crossing (whole references and nested paths, with their chains, transforms and
// markers) and the highlight of a nested path are what each reference drawing its block itself gives.
TEST(RenderPick, PicksOfPlacedPicturesAnswerAsEachReferenceDrawnItself) {
    Nested n;
    const OdDbObjectId ms = n.db->getModelSpaceId();
    std::vector<OdDbObjectId> outers = {n.outerRef};
    // These references land at (32.5,70), (70,55) and (120,35), turned by different angles but all
    // at the first one's scale of 2.
    for (double angle : {0.5, 2.0, 4.0})
        outers.push_back(insert(ms, n.outer, OdGePoint3d(20 + 25 * angle, 75 - 10 * angle, 0), angle, 2));
    // References to INNER placed straight in model space add chains of two ids to the chains of
    // three that OUTER gives.
    for (int i = 0; i < 3; ++i)
        insert(ms, n.inner, OdGePoint3d(5 + 30 * i, 90, 0), 0.3 * i);
    // The paths of all picks run together in one list, which loses where one pick ends and the
    // next begins. The list tops has one entry for each pick, even an empty one, so a hit that
    // moves to another pick still shows.
    struct Picked {
        std::vector<OdGsPickPath> paths;
        std::vector<OdDbObjectIdArray> tops;
        std::vector<std::uint32_t> highlighted;
    };
    // Runs the same picks and the same highlight on a canvas of its own, so nothing carries over
    // between the two runs. Instancing is set before the first update, which draws the picture the
    // picks work on.
    auto pickAll = [&](bool instancing) {
        Canvas canvas(n.db.get());
        canvas.ctx->setBlockInstancing(instancing);
        canvas.update();
        Picked got;
        OdGsView* view = canvas.view();
        // Steps of 7 from 3 to 199 give 29 positions each way, so 841 point picks spread over the
        // canvas.
        for (long y = 3; y < 200; y += 7)
            for (long x = 3; x < 200; x += 7) {
                OdGsDCPoint at(x, y);
                for (const OdGsPickPath& p : view->selectPaths(&at, 1, OdGsView::kPoint, 2))
                    got.paths.push_back(p);
                got.tops.push_back(view->select(&at, 1, OdGsView::kPoint, 2));
            }
        for (OdGsView::SelectionMode mode : {OdGsView::kWindow, OdGsView::kCrossing})
            for (long x0 : {0L, 60L, 100L})
                for (long y0 : {0L, 50L, 120L}) {
                    // Boxes of 100 by 80 pixels from nine starting corners; the last one ends at
                    // (200,200), the far corner of the canvas.
                    OdGsDCPoint corners[2] = {OdGsDCPoint(x0, y0), OdGsDCPoint(x0 + 100, y0 + 80)};
                    for (const OdGsPickPath& p : view->selectPaths(corners, 2, mode))
                        got.paths.push_back(p);
                    got.tops.push_back(view->select(corners, 2, mode));
                }
        // The line inside the third reference of OUTER, highlighted alone.
        OdGsPickPath line;
        // The path is put together by hand from ids alone. It goes through the third reference
        // because the first is not placed as an instance, so the highlight has to come from a
        // placed picture.
        line.ids = {outers[2], n.innerRef, n.line};
        view->highlight(line);
        // The highlight is drawn by this update, so the pixels are read after it.
        canvas.update();
        for (long y = 0; y < 200; ++y)
            for (long x = 0; x < 200; ++x)
                got.highlighted.push_back(canvas.pixel(int(x), int(y)));
        return got;
    };
    Picked placed = pickAll(true), drawn = pickAll(false);
    // Two runs that found nothing would also be equal, so the picks have to hit something first.
    EXPECT_GT(drawn.paths.size(), 40u);
    EXPECT_EQ(drawn.tops, placed.tops);
    // Fatal, because the loop below indexes both lists by the size of one.
    ASSERT_EQ(drawn.paths.size(), placed.paths.size());
    for (std::size_t i = 0; i < drawn.paths.size(); ++i) {
        EXPECT_EQ(drawn.paths[i], placed.paths[i]) << "pick " << i;
        // The two runs may compose a matrix in different ways, so its entries are compared within
        // a tolerance. Only the x and y rows and the columns 0, 1 and 3 are looked at, which hold
        // all that matters for a flat drawing.
        for (int r = 0; r < 2; ++r)
            for (int c : {0, 1, 3})
                EXPECT_NEAR(drawn.paths[i].transform(r, c), placed.paths[i].transform(r, c), 1e-9) << "pick " << i;
    }
    // Compared inside EXPECT_TRUE, so a failure does not print the pixel values of both canvases.
    EXPECT_TRUE(drawn.highlighted == placed.highlighted) << "the highlight of a line inside a placed picture";
}

TEST(RenderPick, AWindowTakesTheNestedEntitiesWhollyInsideIt) {
    Nested n;
    Canvas canvas(n.db.get());
    canvas.update();
    struct Case {
        double x0, y0, x1, y1;
        OdGsView::SelectionMode mode;
        std::vector<OdDbObjectId> innermost;
    };
    // The circle's centre lands at (50 - 16, 10) = (34, 10), radius 2.
    std::vector<Case> cases = {
        {48, 8, 52, 22, OdGsView::kWindow, {n.line}},
        {31, 7, 52, 22, OdGsView::kWindow, {n.line, n.circle}},
        {48, 8, 52, 12, OdGsView::kWindow, {}},
        {48, 8, 52, 12, OdGsView::kCrossing, {n.line}},
        {33, 9, 35, 11, OdGsView::kCrossing, {}},
    };
    // The box from (48,8) to (52,12) holds only the lower end of the line, so a window takes
    // nothing and a crossing takes the line. The box from (33,9) to (35,11) lies inside the
    // circle: its corners are about 1.41 from the centre, less than the radius 2, so even a
    // crossing meets no curve.
    for (const Case& c : cases) {
        OdGsDCPoint pts[2] = {devicePoint(canvas.view(), c.x0, c.y1), devicePoint(canvas.view(), c.x1, c.y0)};
        std::vector<OdDbObjectId> got;
        for (const auto& p : canvas.view()->selectPaths(pts, 2, c.mode))
            got.push_back(p.entity());
        // Vectors are compared, so order counts as well: the line comes before the circle, as they
        // were added to INNER.
        EXPECT_EQ(c.innermost, got) << c.x0 << "," << c.y0 << " " << int(c.mode);
    }
}

// Four vertices without closing give three segments, numbered from 1. Each is picked at its
// middle, far from the vertices, where two segments would be within reach.
TEST(RenderPick, ASegmentOfAPolylineIsItsMarker) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(10, 10));
    pl->addVertexAt(1, OdGePoint2d(90, 10));
    pl->addVertexAt(2, OdGePoint2d(90, 90));
    pl->addVertexAt(3, OdGePoint2d(10, 90));
    OdDbObjectId id = openBlock(db->getModelSpaceId())->appendOdDbEntity(pl.get());
    Canvas canvas(db.get());
    canvas.update();
    struct Case {
        double x, y;
        int marker;
    };
    for (Case c : {Case{50, 10, 1}, Case{90, 50, 2}, Case{50, 90, 3}}) {
        OdGsDCPoint at = devicePoint(canvas.view(), c.x, c.y);
        std::vector<OdGsPickPath> picks = canvas.view()->selectPaths(&at, 1, OdGsView::kPoint, 2);
        ASSERT_EQ(1u, picks.size());
        EXPECT_EQ(id, picks[0].entity());
        EXPECT_EQ(c.marker, picks[0].marker) << c.x << "," << c.y;
    }
}

TEST(RenderPick, ModelEntitiesThroughAPaperViewportComeWithTheViewport) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId line = openBlock(db->getModelSpaceId())->appendOdDbEntity(makeLine(-50, 0, 50, 0).get());
    addPaperViewport(db.get(), OdGePoint3d(50, 50, 0), 100, 100, OdGePoint2d(0, 0), 100);
    // The view is 200 model units high in a window of 40, so the scale is 0.2 and model (25,0)
    // lands at 50 + 25 * 0.2 = 55 on paper. The pick has to name this viewport and not the larger
    // one added before it.
    OdDbObjectId window = addPaperViewport(db.get(), OdGePoint3d(50, 50, 0), 40, 40, OdGePoint2d(0, 0), 200);
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    device->onSize(OdGsDCRect(0, 200, 0, 200));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->getPaperSpaceId(), device.get(), ctx.get());
    OdGsView* view = helper->activeView();
    // At 100 units over 200 pixels a pixel is half a unit. Moving the target by a quarter unit
    // puts whole coordinates at pixel centres: x 55 falls at 110.5, in the middle of pixel 110, so
    // rounding cannot shift the pick.
    view->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0), OdGeVector3d(0, 1, 0), 100, 100);
    device->update();
    OdGsDCPoint at = devicePoint(view, 55, 50);  // model (25, 0) at scale 0.2
    std::vector<OdGsPickPath> picks = view->selectPaths(&at, 1, OdGsView::kPoint, 2);
    ASSERT_EQ(1u, picks.size());
    EXPECT_EQ(window, picks[0].viewport);
    EXPECT_EQ((OdDbObjectIdArray{line}), picks[0].ids);
    // The viewport is not among the ids, yet it is the top entity: it is what lies in the layout
    // itself.
    EXPECT_EQ(window, picks[0].topEntity());
    OdGePoint3d p(25, 0, 0);
    // For a path through a viewport the transform goes on from model space to paper.
    p.transformBy(picks[0].transform);
    EXPECT_NEAR(55, p.x, 1e-9);
    EXPECT_NEAR(50, p.y, 1e-9);
}

TEST(RenderPick, TheSelectionSetKeepsPathsAndHighlightsJustThem) {
    Nested n;
    Canvas canvas(n.db.get());
    canvas.update();
    OdGsDCPoint at = devicePoint(canvas.view(), 50, 15);
    OdGsSelectionSetPtr set = OdGsSelectionSet::createObject();
    set->append(canvas.view()->selectPaths(&at, 1, OdGsView::kPoint, 2));
    EXPECT_FALSE(set->append(set->pathAt(0))) << "a path is kept once";
    ASSERT_EQ(1, set->numEntities());
    // The set holds the nested path but lists the top-level reference as its object.
    EXPECT_EQ((OdDbObjectIdArray{n.outerRef}), set->objectIds());
    // Read before highlighting, to show below that the highlight is laid over the finished picture
    // without regenerating the model.
    unsigned long regens = canvas.helper->gsModel()->regenerations();
    set->highlight(canvas.view());
    canvas.update();
    // The picked line is traced in the highlight colour; its sibling circle is not.
    int onLine = 0, onCircle = 0;
    // Samples the line between its ends every half unit, 18 points in all. More than five have to
    // be in the highlight colour, which leaves room for gaps in the tracing.
    for (double t = 10.5; t < 19.5; t += 0.5)
        onLine += canvas.at(50, t) == 0xFFFF00u;
    // Walks round the circle at its landed centre (34,10) with radius 2, in steps of 0.2 radians.
    for (double a = 0; a < 6.2; a += 0.2)
        onCircle += canvas.at(34 + 2 * std::cos(a), 10 + 2 * std::sin(a)) == 0xFFFF00u;
    EXPECT_GT(onLine, 5);
    EXPECT_EQ(0, onCircle);
    EXPECT_EQ(OdGsBitmapDevice::kOverlaysOnly, canvas.device->lastFrameKind());
    EXPECT_EQ(regens, canvas.helper->gsModel()->regenerations());
    set->highlight(canvas.view(), false);
    canvas.update();
    // With the highlight off, the line shows its own red again, from colour index 1.
    EXPECT_EQ(0xFF0000u, canvas.at(50, 15));
    EXPECT_TRUE(set->remove(set->pathAt(0)));
    EXPECT_EQ(0, set->numEntities());
}

// Every path a crossing over a whole shared drawing answers is a chain that exists: each entity lies
// in the block the one before it references (or in model space behind a viewport), and its transform
// is the references' transforms composed.
TEST(RenderPick, PathsOfASharedDrawingFollowItsBlocksAndViewports) {
    odKitInitialize();
    fs::path file = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(file.string())));
    int nested = 0, throughViewports = 0;
    for (OdDbObjectId layout : {db->getModelSpaceId(), db->getPaperSpaceId()}) {
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
        OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, 800, 0, 600));
        OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(layout, device.get(), ctx.get());
        // The view has to show the whole drawing before the update, since the crossing below
        // covers just the device's 800 by 600 pixels.
        odGsZoomExtents(helper->activeView());
        device->update();
        OdGsDCPoint all[2] = {OdGsDCPoint(0, 0), OdGsDCPoint(800, 600)};
        for (const OdGsPickPath& p : helper->activeView()->selectPaths(all, 2, OdGsView::kCrossing)) {
            ASSERT_FALSE(p.ids.empty());
            // A path through a viewport begins in model space even when the layout is paper, so
            // the first owner depends on the viewport and not on the layout alone.
            OdDbObjectId owner = p.viewport.isNull() ? layout : db->getModelSpaceId();
            OdGeMatrix3d expected;
            if (!p.viewport.isNull()) {
                expected = OdDbViewport::cast(p.viewport.openObject())->modelToPaper();
                ++throughViewports;
            }
            // expected: the map of the coordinates ids[k] lives in; owner: the block that holds it.
            for (std::size_t k = 0; k < p.ids.size(); ++k) {
                OdDbObjectPtr obj = p.ids[k].openObject();
                ASSERT_FALSE(obj.isNull());
                OdDbEntityPtr e = OdDbEntity::cast(obj.get());
                ASSERT_FALSE(e.isNull());
                if (OdDbAttribute::cast(e.get()))
                    EXPECT_EQ(p.ids[k - 1], e->ownerId()) << "an attribute belongs to its reference";
                else
                    EXPECT_EQ(owner, e->ownerId()) << "link " << k << " of a chain of " << p.ids.size();
                // The last entity leads no further, and going on would read the id after the end
                // of the chain.
                if (k + 1 == p.ids.size())
                    break;
                // Attributes lie in the reference's own coordinates; a reference's block in its
                // transform; a dimension's block in the dimension's coordinates.
                if (OdDbBlockReferencePtr r = OdDbBlockReference::cast(e.get())) {
                    // The new transform is multiplied on the right, so the innermost one acts on a
                    // point first and the viewport's map last.
                    if (!OdDbAttribute::cast(p.ids[k + 1].openObject().get()))
                        expected = expected * r->blockTransform();
                    owner = r->blockTableRecord();
                } else if (OdDbDimensionPtr d = OdDbDimension::cast(e.get())) {
                    // Only the owner moves on here; the map stays, because the dimension's block
                    // is already in the dimension's coordinates.
                    owner = d->dimBlockId();
                }
            }
            // Chains of a single id are checked for their owner only. For longer ones the
            // tolerance grows with the entry: about 0.005 for a shift of 5000, 0.000001 for an
            // entry of zero.
            if (p.ids.size() > 1) {
                ++nested;
                for (int r = 0; r < 2; ++r)
                    for (int c : {0, 1, 3})
                        EXPECT_NEAR(expected(r, c), p.transform(r, c), 1e-6 * (1 + std::abs(expected(r, c))));
            }
        }
    }
    // Without any nested path the transform checks would never have run. Paths through viewports
    // are only recorded as a property, not required.
    EXPECT_GT(nested, 0) << "the drawing has block references";
    RecordProperty("nested", nested);
    RecordProperty("throughViewports", throughViewports);
}

}  // namespace
