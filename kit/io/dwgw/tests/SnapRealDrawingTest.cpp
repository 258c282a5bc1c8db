// Snaps on a real drawing (example_2018): end points of its block references agree with the end points
// of the same references exploded level by level, also when its blocks are nested one level further
// (the drawing itself has no nesting) with a turn and a scale; and its model lines seen through a
// paper viewport (the drawing only has the layouts' own) snap where the viewport shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
#include "kit/io/dxf/DxfFileFormat.h"
#endif

namespace {

// Checks end-point snaps by asking for the same points along an independent path and comparing the
// two lists within a tolerance. The first two tests compare a block reference's snaps with the
// curve ends that explodedEnds gathers, the third compares snaps of model lines with an exploded
// viewport, and the last with points printed by an external script. Each test loads its own
// database through example2018, so blocks, references and viewports added by one are not seen by
// another. The environment below must have set up the classes before a database is created.
class Classes : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();  // installs the translation of kept DWG data, which snaps go by
    }
};
// Initialising this constant registers the environment before the tests run, as GoogleTest
// requires; GoogleTest then owns the object and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Classes);

// End points of everything a reference draws, exploding nested references in turn.
void explodedEnds(const OdDbEntity* e, OdGePoint3dArray& out, int depth = 0) {
    // The top call has depth 0, so at most 17 levels are exploded; the limit also ends the
    // recursion if a block leads back to itself.
    if (depth > 16)
        return;
    OdRxObjectPtrArray pieces;
    // An entity that does not explode adds no points, so callers that need a meaningful comparison
    // check that something was collected.
    if (e->explode(pieces) != eOk)
        return;
    for (auto& p : pieces) {
        OdDbEntityPtr piece = OdDbEntity::cast(p);
        if (!piece)
            continue;
        if (OdDbBlockReference::cast(piece)) {
            explodedEnds(piece, out, depth + 1);
        } else if (OdDbCurvePtr c = OdDbCurve::cast(piece)) {
            // A closed curve has no free ends and a degenerate one no usable ones, so neither may
            // add to the expected points.
            if (c->isClosed() || odDbIsDegenerate(c.get()))
                continue;
            OdGePoint3dArray ends;
            c->getOsnapPoints(OdDb::kOsModeEnd, OdGePoint3d(), OdGePoint3d(), ends);
            out.insert(out.end(), ends.begin(), ends.end());
        }
    }
}

// True when some point lies within tol, the limit included; an empty list contains nothing.
bool contains(const OdGePoint3dArray& pts, const OdGePoint3d& p, double tol) {
    for (const auto& q : pts) {
        if (q.distanceTo(p) <= tol)
            return true;
    }
    return false;
}

// Null stands for a missing file as well as for one that does not read, and the tests turn it into
// a skip. Each call builds a new database, which the caller may change freely.
OdDbDatabasePtr example2018() {
    const std::string path = std::string(NP_TEST_DATA_DIR) + "/drawings/example_2018.dwg";
    if (!std::filesystem::exists(path))
        return OdDbDatabasePtr();
    odRegisterDwgFormat();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (odDbReadDrawingFile(db.get(), OdString::fromUtf8(path)) != eOk)
        return OdDbDatabasePtr();
    return db;
}

TEST(SnapRealDrawing, NestedBlockReferencesSnapWhereTheirExplodedPartsEnd) {
    OdDbDatabasePtr db = example2018();
    if (!db)
        GTEST_SKIP() << "the shared drawings are missing";
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    int references = 0, nested = 0;
    for (const OdDbObjectId& id : model->entityIds()) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(id.openObject());
        if (!ref)
            continue;
        ++references;
        OdGePoint3dArray want, got;
        explodedEnds(ref, want);
        OdDbObjectIdArray ids;
        // Both point arguments stay at the origin, yet the ends of the whole reference are
        // expected back, wherever they lie.
        ASSERT_EQ(ref->getOsnapPoints(OdDb::kOsModeEnd, 0, OdGePoint3d(), OdGePoint3d(), OdGeMatrix3d::kIdentity,
                                      got, ids),
                  eOk);
        auto block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject());
        for (const OdDbObjectId& inner : block->entityIds())
            nested += OdDbBlockReference::cast(inner.openObject()).isNull() ? 0 : 1;
        // The tolerance grows with the reference because rounding does: a diagonal of 5000 allows
        // 5e-6, while anything smaller than 1, or without valid extents, gets 1e-9.
        double size = 1;
        OdGeExtents3d ext;
        if (ref->getGeomExtents(ext) == eOk && ext.isValidExtents())
            size = std::max(1.0, ext.minPoint().distanceTo(ext.maxPoint()));
        // Only one direction is checked here: every exploded end must be among the snaps, but
        // further snaps are accepted.
        for (const auto& p : want)
            EXPECT_TRUE(contains(got, p, 1e-9 * size)) << "reference " << std::uint64_t(id.getHandle());
    }
    EXPECT_GT(references, 0);
    (void)nested;
}

TEST(SnapRealDrawing, ItsBlocksNestedOnceMoreSnapLikeTheirExplodedParts) {
    OdDbDatabasePtr db = example2018();
    if (!db)
        GTEST_SKIP() << "the shared drawings are missing";
    auto blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr outer = OdDbBlockTableRecord::createObject();
    outer->setName(L"NP_OUTER");
    // The block joins the table while still empty, which yields the id that the top reference
    // needs later.
    OdDbObjectId outerId = blocks->add(outer);
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    int placed = 0;
    // The references are collected before the top one is appended to the model; the other way
    // round, the outer block would receive a reference to itself.
    for (const OdDbObjectId& id : model->entityIds()) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(id.openObject());
        if (!ref)
            continue;
        OdDbBlockReferencePtr inner = OdDbBlockReference::createObject();
        inner->setBlockTableRecord(ref->blockTableRecord());
        inner->setPosition(ref->position());
        // This scale and turn replace the original reference's own. With those of the top
        // reference they combine to a scale of 1.5 * 2 = 3 and a turn of 0.3 + 1.1 = 1.4, so a
        // level left out or applied twice shows as displaced points.
        inner->setScaleFactors(OdGeScale3d(1.5, 1.5, 1.5));
        inner->setRotation(0.3);
        outer->appendOdDbEntity(inner);
        ++placed;
    }
    ASSERT_GT(placed, 0);
    OdDbBlockReferencePtr top = OdDbBlockReference::createObject();
    top->setBlockTableRecord(outerId);
    top->setPosition({100, -50, 0});
    top->setRotation(1.1);
    top->setScaleFactors(OdGeScale3d(2, 2, 2));
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(top);
    OdGePoint3dArray want, got;
    explodedEnds(top, want);
    OdDbObjectIdArray ids;
    ASSERT_EQ(top->getOsnapPoints(OdDb::kOsModeEnd, 0, OdGePoint3d(), OdGePoint3d(), OdGeMatrix3d::kIdentity, got,
                                  ids),
              eOk);
    // With nothing expected, the loop over want would pass without comparing anything.
    ASSERT_FALSE(want.empty());
    for (const auto& p : want)
        EXPECT_TRUE(contains(got, p, 1e-6)) << p.x << ", " << p.y;
    // The reverse direction catches snaps offered where no exploded part ends, such as points
    // missing one level's transform.
    for (const auto& p : got)
        EXPECT_TRUE(contains(want, p, 1e-6)) << p.x << ", " << p.y;
}

// A model line seen through each paper viewport: asked with the viewport's model-to-paper matrix as
// insertion matrix, its end snaps come back in model coordinates and land, through that matrix, where
// the exploded viewport shows the line's ends.
TEST(SnapRealDrawing, ModelEntitiesSnapThroughPaperViewports) {
    OdDbDatabasePtr db = example2018();
    if (!db)
        GTEST_SKIP() << "the shared drawings are missing";
    // A viewport on the first layout showing the middle of the model at half scale.
    OdGeExtents3d modelExt;
    auto modelBlock = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    odDbAddTransformedExtents(modelBlock->entityIds(), OdGeMatrix3d::kIdentity, modelExt);
    ASSERT_TRUE(modelExt.isValidExtents());
    OdGePoint3d mid = modelExt.minPoint() + (modelExt.maxPoint() - modelExt.minPoint()) * 0.5;
    // The view takes in half the model's height and is fitted to 100 paper units: a model 400 high
    // gives a view height of 200, so one model unit becomes 0.5 on paper.
    double modelHeight = (modelExt.maxPoint().y - modelExt.minPoint().y) * 0.5;
    OdDbViewportPtr added = OdDbViewport::createObject();
    added->setCenterPoint({150, 100, 0});
    added->setWidth(200);
    added->setHeight(100);
    added->setViewCenter(OdGePoint2d(mid.x, mid.y));
    added->setViewHeight(modelHeight);
    // The loop below passes over viewports numbered under 2, the layouts' own, so the added one
    // needs a number from 2 up to be tested.
    added->setFieldInt(OdDbViewport::kNumber, 2);
    OdDbBlockTableRecord::cast(db->getPaperSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(added);
    int checked = 0;
    // This visits the whole database rather than one layout; a return inside the lambda only moves
    // on to the next object.
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbViewportPtr vp = OdDbViewport::cast(id.openObject());
        if (!vp || !vp->isOn() || vp->number() < 2)
            return;
        OdRxObjectPtrArray shown;
        vp->explode(shown);
        OdGePoint3dArray shownEnds;
        for (auto& o : shown) {
            if (OdDbLinePtr l = OdDbLine::cast(o)) {
                shownEnds.push_back(l->startPoint());
                shownEnds.push_back(l->endPoint());
            }
        }
        const OdGeMatrix3d toPaper = vp->modelToPaper();
        auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        for (const OdDbObjectId& eid : model->entityIds()) {
            OdDbLinePtr line = OdDbLine::cast(eid.openObject());
            if (!line)
                continue;
            OdGePoint3dArray ends;
            OdDbObjectIdArray ids;
            line->getOsnapPoints(OdDb::kOsModeEnd, 0, OdGePoint3d(), OdGePoint3d(), OdGeMatrix3d::kIdentity, ends,
                                 ids, toPaper);
            for (const auto& e : ends) {
                OdGePoint3d onPaper = toPaper * e;
                const OdGePoint3d c = vp->centerPoint();
                // The viewport cuts lines at its border, so an end outside or on it has no
                // counterpart among the exploded ends. For the added viewport, ends between x 50
                // and 250 and y 50 and 150 count, less a margin of 1e-6.
                const bool inside = std::fabs(onPaper.x - c.x) < vp->width() / 2 - 1e-6 &&
                                    std::fabs(onPaper.y - c.y) < vp->height() / 2 - 1e-6;
                if (!inside)
                    continue;
                // Heights are dropped on both sides, so the comparison is made in the plane of the
                // sheet.
                OdGePoint3d flat(onPaper.x, onPaper.y, 0);
                bool seen = false;
                for (const auto& s : shownEnds)
                    seen = seen || OdGePoint3d(s.x, s.y, 0).distanceTo(flat) < 1e-6 * std::max(1.0, vp->height());
                EXPECT_TRUE(seen) << "line " << std::uint64_t(eid.getHandle());
                ++checked;
            }
        }
    });
    // Guards against a pass in which no viewport, line or end got as far as the comparison.
    EXPECT_GT(checked, 0);
}

// The multiline and the multileader of the drawing snap at the ends of the lines they draw exactly
// where ezdxf, reading the DXF twin, puts those lines: both as our reader reads the DXF and as it reads
// the DWG.
TEST(SnapRealDrawing, MultilinesAndMultileadersSnapWhereEzdxfDrawsThem) {
    const std::string dxf = std::string(NP_TEST_DATA_DIR) + "/drawings/example_2018.dxf";
    OdDbDatabasePtr fromDwg = example2018();
    if (!fromDwg || !std::filesystem::exists(dxf))
        GTEST_SKIP() << "the shared drawings are missing";
    const std::string cmd = "/usr/bin/python3 '" + std::string(NP_SOURCE_DIR) +
                            "/kit/io/dwgw/tests/kept_line_points.py' '" + dxf + "' 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::map<std::string, OdGePoint3dArray> expected;
    char handle[32];
    double x = 0, y = 0, z = 0;
    // Reads one handle and three coordinates at a time until the output ends or stops matching;
    // points with the same handle gather in one list. The width 31 leaves room for the terminating
    // null in the buffer.
    while (std::fscanf(pipe, "%31s %lf %lf %lf", handle, &x, &y, &z) == 4)
        expected[handle].push_back(OdGePoint3d(x, y, z));
    // The exit status is known only after the output is read. popen succeeds even without Python,
    // because the shell starts and then exits with an error, so a missing interpreter is noticed
    // here and not at the pipe check.
    if (::pclose(pipe) != 0)
        GTEST_SKIP() << "ezdxf is not at hand";
    ASSERT_EQ(expected.size(), 2u);  // one multiline, one multileader
    std::vector<std::pair<const char*, OdDbDatabasePtr>> sources{{"DWG", fromDwg}};
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
    OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
    ASSERT_EQ(odDbReadDrawingFile(fromDxf.get(), OdString::fromUtf8(dxf)), eOk);
    sources.emplace_back("DXF", fromDxf);
#endif
    for (const auto& [name, db] : sources) {
        for (const auto& [h, want] : expected) {
            SCOPED_TRACE(std::string(name) + " " + h);
            // The handles come from the DXF file and are looked up in the DWG database too, so the
            // twins must number these two objects alike.
            OdDbEntityPtr e = OdDbEntity::cast(db->getOdDbObjectId(OdDbHandle(h.c_str())).openObject());
            ASSERT_TRUE(e);
            OdGePoint3dArray got;
            ASSERT_EQ(e->getOsnapPoints(OdDb::kOsModeEnd, OdGePoint3d(), OdGePoint3d(), got), eOk);
            // Lines that meet share a point: A-B and B-C list B twice, giving four points but
            // three places to snap. The duplicates go first so that the count can be compared.
            OdGePoint3dArray distinct;
            for (const auto& p : want)
                if (!contains(distinct, p, 1e-6))
                    distinct.push_back(p);
            // The equal count, together with the search below, rules out extra or doubled snaps.
            EXPECT_EQ(got.size(), distinct.size());
            for (const auto& p : distinct)
                EXPECT_TRUE(contains(got, p, 1e-6)) << p.x << ", " << p.y;
        }
    }
}

}  // namespace
