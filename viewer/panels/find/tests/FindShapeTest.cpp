// Finding and counting the references of a picked block: the search over a fixture made by ezdxf
// (references on frozen, off, Defpoints and invisible layers, one in a paper layout, one nested in
// another block, one of a block without extents) and over the shared drawings against ezdxf's count;
// the index rules of the lists; the record tables and their spreadsheet read back by openpyxl; and the
// find-shape and records windows over a real view on the headless display, picked with the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "edit/EditClasses.h"
#include "edit/select/SelectedEntities.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kithost/CadLayerCacheMge.h"
#include "output/TableModel.h"
#include "platform/core/Process.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/ViewHostWindows.h"
#include "view/tools/ViewToolClasses.h"
#include "draw/TableDraw.h"
#include "viewer/panels/find/FindRegionMenu.h"
#include "viewer/panels/find/FindShapeRecWnd.h"
#include "viewer/panels/find/FindShapeWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;
namespace fs = std::filesystem;

namespace {

// Checks the search for references of a picked block, the index rules of its lists, the record
// tables and the windows built on them. Python serves as the independent witness: ezdxf writes the
// fixture and counts references, openpyxl reads workbooks back, and what depends on a module is
// skipped without it. TFixture loads the drawing for searches called directly, while the window
// tests open it in a view and pick by mouse or by id. A modal window blocks its caller, so what
// happens inside it is queued as a callback before the call that opens it.
std::string RunPython(const std::string& script, const fs::path& dir, const std::string& args = "") {
    const fs::path path = dir / "script.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts. Each run overwrites the same script.py in the folder.
    std::ofstream(path) << script;
    std::string out;
    // The error output is merged into the result, so a Python traceback shows up in the failure
    // messages. The arguments go through the shell as they are, which is why callers put paths in
    // single quotes.
    if (FILE* p = ::popen(("/usr/bin/python3 " + path.string() + " " + args + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
            out.append(buf, n);
        }
        ::pclose(p);
    }
    return out;
}

bool HavePython(const char* module) {
    // The exit status is 0 when the import worked; a module that is not installed and an
    // interpreter that is not there both give something else.
    return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string Utf8(const std::wstring& text) {
    // Copies the bytes into a string of its own, because the converted text is a temporary that
    // ends with this statement.
    return std::string(OdString(text.c_str()).toUtf8().c_str());
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps the bytes unchanged, which the byte-for-byte comparison of a workbook
    // before and after a failed write relies on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Block "CHAIR" (a square with its diagonals, 2 x 2 about its base point) in model space on "Shown"
// at x = 0 and 10, on "Frozen" at 20, "Off" at 30, "Defpoints" at 40, invisible on "Shown" at 50;
// once in "Layout1" at (10, 10); once inside block "TABLE" at (5, 5), TABLE placed at (100, 100).
// "SOLO" (a line from (0, 0) to (4, 2)) once at (200, 0); "NOTHING" (no entities) twice.
const char* kFixtureScript = R"(
import ezdxf, sys
doc = ezdxf.new('R2010')
doc.layers.add('Shown')
doc.layers.add('Frozen').freeze()
doc.layers.add('Off').off()
if 'Defpoints' not in doc.layers:
    doc.layers.add('Defpoints')
chair = doc.blocks.new('CHAIR')
for a, b in [((-1, -1), (1, -1)), ((1, -1), (1, 1)), ((1, 1), (-1, 1)), ((-1, 1), (-1, -1)), ((-1, -1), (1, 1)), ((-1, 1), (1, -1))]:
    chair.add_line(a, b)
table = doc.blocks.new('TABLE')
table.add_line((0, 0), (12, 0))
table.add_blockref('CHAIR', (5, 5), dxfattribs={'layer': 'Shown'})
solo = doc.blocks.new('SOLO')
solo.add_line((0, 0), (4, 2))
doc.blocks.new('NOTHING')
msp = doc.modelspace()
for x, layer in [(0, 'Shown'), (10, 'Shown'), (20, 'Frozen'), (30, 'Off'), (40, 'Defpoints')]:
    msp.add_blockref('CHAIR', (x, 0), dxfattribs={'layer': layer})
hidden = msp.add_blockref('CHAIR', (50, 0), dxfattribs={'layer': 'Shown'})
msp.add_blockref('TABLE', (100, 100), dxfattribs={'layer': 'Shown'})
msp.add_blockref('SOLO', (200, 0), dxfattribs={'layer': 'Shown'})
msp.add_blockref('NOTHING', (300, 0), dxfattribs={'layer': 'Shown'})
msp.add_blockref('NOTHING', (310, 0), dxfattribs={'layer': 'Shown'})
msp.add_line((-20, -20), (320, 120))
doc.layouts.get('Layout1').add_blockref('CHAIR', (10, 10), dxfattribs={'layer': 'Shown'})
doc.saveas(sys.argv[1])
# The invisible flag (group 60), which this ezdxf does not write for references.
text = open(sys.argv[1], encoding='utf-8').read()
head = 'INSERT\n  5\n%s\n' % hidden.dxf.handle
at = text.index('  8\nShown\n', text.index(head)) + len('  8\nShown\n')
open(sys.argv[1], 'w', encoding='utf-8').write(text[:at] + ' 60\n1\n' + text[at:])
)";

fs::path TempFolder(const char* name) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folders. A folder that exists already is simply used again.
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    return dir;
}

// The fixture as the kit reads it, with the layer cache the view would have.
struct TFixture {
    OdDbDatabasePtr db;
    std::shared_ptr<CCadLayerCacheMge> layers;
    fs::path file;

    // Writes the drawing if the folder has none yet, reads it and then builds the layer cache from
    // the database. False means the fixture cannot be used; a script that wrote no file also
    // records its output as a failure.
    bool Load(const fs::path& dir) {
        file = dir / "shapes.dxf";
        if (!fs::exists(file)) {
            const std::string out = RunPython(kFixtureScript, dir, "'" + file.string() + "'");
            // Success is judged by the file being there, not by the script's exit status, which
            // RunPython does not return.
            if (!fs::exists(file)) {
                ADD_FAILURE() << out;
                return false;
            }
        }
        odKitInitialize();
        db = odDbCreateDatabase(false);
        if (db->readFile(OdString::fromUtf8(file.string().c_str())) != eOk) {
            return false;
        }
        // The cache is built on the database that was just read and is loaded at once, since the
        // searches ask it which layers are off or frozen. No view takes part here, so the callback
        // does nothing.
        layers = std::make_shared<CCadLayerCacheMge>(db, [] {});
        layers->LoadLayerCache();
        return true;
    }
    // The model space reference of the block at x (and y), or a null id.
    OdDbObjectId At(const wchar_t* block, double x, double y = 0) const {
        return Find(db->getModelSpaceId(), block, x, y);
    }
    // Walks the owner's entities and returns the first reference with this block name at x and y,
    // or a null id. The position is the one in the owner's own coordinates: the chair inside TABLE
    // is found at (5, 5), although TABLE stands at (100, 100).
    OdDbObjectId Find(const OdDbObjectId& owner, const wchar_t* block, double x, double y) const {
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(owner.openObject(OdDb::kForRead).get());
        for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
            OdDbBlockReferencePtr ref = OdDbBlockReference::cast(it->objectId().openObject(OdDb::kForRead).get());
            // Lines and other entities give null from the cast and are passed over.
            if (!ref) {
                continue;
            }
            OdDbBlockTableRecordPtr def =
                OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject(OdDb::kForRead).get());
            if (def && def->getName() == OdString(block) && std::abs(ref->position().x - x) < 1e-9 &&
                std::abs(ref->position().y - y) < 1e-9) {
                return it->objectId();
            }
        }
        return OdDbObjectId();
    }
    OdDbObjectId Block(const wchar_t* name) const {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForRead).get());
        return table->getAt(name);
    }
};

std::set<OdDbObjectId> Ids(const TFShapeResults& results) {
    std::set<OdDbObjectId> ids;
    for (const TFShapeResultPtr& r : results) {
        // The first id of a result is the reference it stands for. A set hides duplicates, so a
        // test that needs each reference once has to compare the number of results too.
        ids.insert(r->ids.at(0));
    }
    return ids;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on.
#define NEED_EZDXF()                                    \
    if (!HavePython("ezdxf")) {                         \
        GTEST_SKIP() << "python3 with ezdxf is needed"; \
    }

class ShapeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePython("ezdxf")) {
            // A skip in SetUp also keeps the test body from running, so the tests of this fixture
            // need no check of their own.
            GTEST_SKIP() << "python3 with ezdxf is needed";
        }
        m_dir = TempFolder("np-find-shape");
        ASSERT_TRUE(m_f.Load(m_dir));
    }
    void TearDown() override {
        // The cache was built on the database, so it is let go first. This also runs after a skip,
        // when both are null and the folder path is empty; the error code keeps remove_all from
        // throwing.
        m_f.layers.reset();
        m_f.db = nullptr;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
    TFixture m_f;
};

}  // namespace

// Picks the same block on five kinds of layer or visibility. The wanted set is the four shown
// references plus the picked one: picking the chair at x = 0 gives 4 results, picking the frozen
// one at x = 20 gives 5.
TEST_F(ShapeSearchTest, HiddenReferencesAreNotCountedButThePickedOneAlwaysIs) {
    const OdDbObjectId nested = m_f.Find(m_f.Block(L"TABLE"), L"CHAIR", 5, 5);
    OdDbObjectId paper;
    {
        OdDbBlockReferencePtr any = OdDbBlockReference::cast(m_f.At(L"CHAIR", 0).openObject(OdDb::kForRead).get());
        OdDbBlockTableRecordPtr def = OdDbBlockTableRecord::cast(any->blockTableRecord().openObject().get());
        OdDbObjectIdArray refs;
        // The block's own list of references reaches across model space, other blocks and layouts.
        // The one owned by neither model space nor TABLE must therefore be the chair in Layout1.
        def->getBlockReferenceIds(refs);
        for (const OdDbObjectId& id : refs) {
            OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
            if (e->ownerId() != m_f.db->getModelSpaceId() && e->ownerId() != m_f.Block(L"TABLE")) {
                paper = id;
            }
        }
    }
    ASSERT_FALSE(nested.isNull());
    ASSERT_FALSE(paper.isNull());
    const std::set<OdDbObjectId> shown{m_f.At(L"CHAIR", 0), m_f.At(L"CHAIR", 10), nested, paper};
    struct TCase {
        double x;
        const char* layer;
    } cases[] = {{0, "Shown"}, {20, "Frozen"}, {30, "Off"}, {40, "Defpoints"}, {50, "invisible"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.layer);
        const OdDbObjectId picked = m_f.At(L"CHAIR", c.x);
        ASSERT_FALSE(picked.isNull());
        TShapeSearchOutcome found = RunShapeSearchOver({picked}, OdGeMatrix3d(), m_f.layers);
        EXPECT_EQ(found.blockName, L"CHAIR");
        ASSERT_FALSE(found.results.empty());
        EXPECT_EQ(found.results[0]->ids.at(0), picked) << "the picked reference comes first";
        std::set<OdDbObjectId> wanted = shown;
        // For a shown pick this changes nothing, since it is in the set already; for a hidden pick
        // it adds the fifth.
        wanted.insert(picked);
        EXPECT_EQ(Ids(found.results), wanted);
        EXPECT_EQ(found.results.size(), wanted.size()) << "each reference once";
        // Without a layer cache nothing is filtered but visibility.
        TShapeSearchOutcome all = RunShapeSearchOver({picked}, OdGeMatrix3d(), nullptr);
        // Without the cache the references on frozen, off and Defpoints layers count as well: five
        // in model space, one in TABLE and one in Layout1 make 7. The invisible one at x = 50 is
        // the eighth, and it counts when it is itself the pick.
        EXPECT_EQ(all.results.size(), c.x == 50 ? 8u : 7u);
    }
}

TEST_F(ShapeSearchTest, NestedAndPaperReferencesHaveTheirBoxesInTheirOwnSpace) {
    TShapeSearchOutcome found = RunShapeSearchOver({m_f.At(L"CHAIR", 10)}, OdGeMatrix3d(), m_f.layers);
    std::set<std::pair<long, long>> upperLeft;
    for (const TFShapeResultPtr& r : found.results) {
        ASSERT_EQ(r->corners.size(), 4u);
        // Rounding makes the corners usable as set keys; in this fixture the chairs' corners lie
        // on whole numbers.
        upperLeft.insert({std::lround(r->corners[0].x), std::lround(r->corners[0].y)});
        // Upper left, upper right, lower left, lower right of a 2 x 2 square.
        EXPECT_NEAR(r->corners[1].x - r->corners[0].x, 2, 1e-9);
        EXPECT_NEAR(r->corners[0].y - r->corners[2].y, 2, 1e-9);
        EXPECT_NEAR(r->corners[3].x, r->corners[1].x, 1e-9);
        EXPECT_NEAR(r->corners[3].y, r->corners[2].y, 1e-9);
    }
    // Model (0, 0) and (10, 0); inside TABLE at (5, 5), not at (105, 105); in Layout1 at (10, 10).
    EXPECT_EQ(upperLeft, (std::set<std::pair<long, long>>{{-1, 1}, {9, 1}, {4, 6}, {9, 11}}));
    const std::vector<std::wstring> labels = BuildShapeResultLabels(found.results);
    // The picked chair at (10, 0) comes first, and its label is its upper left corner, (9, 1),
    // with two decimals.
    EXPECT_EQ(labels[0], L"9.00 1.00");
}

TEST_F(ShapeSearchTest, InATurnedViewTheBoxesFollowTheScreenAxes) {
    // The view turned by 30 degrees: the line (0, 0)-(4, 2) of SOLO has a tight box on the screen.
    const double a = 30 * M_PI / 180;
    // The matrix leads from world to eye coordinates: when the view turns one way, the drawing
    // turns the other way on the screen, hence the minus.
    const OdGeMatrix3d w = OdGeMatrix3d::rotation(-a, OdGeVector3d::kZAxis);
    TShapeSearchOutcome found = RunShapeSearchOver({m_f.At(L"SOLO", 200)}, w, m_f.layers);
    ASSERT_EQ(found.results.size(), 1u);
    OdGePoint3dArray eye = found.results[0]->corners;
    ASSERT_EQ(eye.size(), 4u);
    for (OdGePoint3d& p : eye) {
        // The corners come back in world coordinates and have to be taken into the eye's before
        // the edges can be compared as level and upright.
        p.transformBy(w);
    }
    EXPECT_NEAR(eye[0].y, eye[1].y, 1e-9) << "the upper edge is level on the screen";
    EXPECT_NEAR(eye[0].x, eye[2].x, 1e-9) << "the left edge is upright on the screen";
    OdGePoint3d s(200, 0, 0), e(204, 2, 0);
    s.transformBy(w);
    e.transformBy(w);
    // The absolute values are needed because the line falls on the turned screen: its end lies
    // lower than its start.
    EXPECT_NEAR(eye[1].x - eye[0].x, std::abs(e.x - s.x), 1e-6);
    EXPECT_NEAR(eye[0].y - eye[2].y, std::abs(e.y - s.y), 1e-6);
    EXPECT_GT(eye[0].y, eye[2].y) << "upper above lower";
    // The region test compares on the screen: the world rectangle around the line's screen box only.
    OdGePoint3d lo(std::min(s.x, e.x), std::min(s.y, e.y), 0), hi(std::max(s.x, e.x), std::max(s.y, e.y), 0);
    lo.transformBy(w.inverse());
    hi.transformBy(w.inverse());
    // Two corners ordered on the screen need not stay ordered in x and y once turned back into the
    // world, so the test accepts the rectangle with its corners in either order.
    EXPECT_TRUE(ShapeResultInRegion(*found.results[0], w, OdGeExtents3d(lo, hi)) ||
                ShapeResultInRegion(*found.results[0], w, OdGeExtents3d(hi, lo)));
}

TEST_F(ShapeSearchTest, AReferenceWithoutExtentsIsCountedWithoutAPlace) {
    TShapeSearchOutcome found = RunShapeSearchOver({m_f.At(L"NOTHING", 300)}, OdGeMatrix3d(), m_f.layers);
    ASSERT_EQ(found.results.size(), 2u);
    for (const TFShapeResultPtr& r : found.results) {
        EXPECT_TRUE(r->corners.empty());
        // Even a rectangle reaching 1e30 each way does not hold this result: the region test goes
        // by corners, and there are none to find inside.
        EXPECT_FALSE(ShapeResultInRegion(*r, OdGeMatrix3d(),
                                         OdGeExtents3d(OdGePoint3d(-1e30, -1e30, 0), OdGePoint3d(1e30, 1e30, 0))));
    }
    // The label of a result without a place is a single space, not an empty text, and both
    // references still get an entry.
    EXPECT_EQ(BuildShapeResultLabels(found.results), (std::vector<std::wstring>{L" ", L" "}));
}

TEST_F(ShapeSearchTest, APickThatIsNotOneReferenceFindsNothing) {
    OdDbObjectId line;
    {
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_f.db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            // The fixture puts one entity into model space that is not a reference, the long line
            // from (-20, -20), and the loop ends up with its id.
            if (!OdDbBlockReference::cast(it->objectId().openObject().get())) {
                line = it->objectId();
            }
        }
    }
    // Three picks that give no sample: nothing at all, an entity that is not a reference, and two
    // references, even though both belong to the same block.
    for (const std::vector<OdDbObjectId>& pick :
         {std::vector<OdDbObjectId>{}, std::vector<OdDbObjectId>{line},
          std::vector<OdDbObjectId>{m_f.At(L"CHAIR", 0), m_f.At(L"CHAIR", 10)}}) {
        TShapeSearchOutcome found = RunShapeSearchOver(pick, OdGeMatrix3d(), m_f.layers);
        EXPECT_TRUE(found.results.empty()) << pick.size();
        EXPECT_TRUE(found.blockName.empty());
    }
    // A block with only the picked reference: one result.
    EXPECT_EQ(RunShapeSearchOver({m_f.At(L"SOLO", 200)}, OdGeMatrix3d(), m_f.layers).results.size(), 1u);
}

TEST(FindShapeRules, RegionTestOnCornersWithEdgesIncluded) {
    TFShapeResultData r;
    // Upper left, upper right, lower left and lower right of the square from (0, 0) to (2, 2), the
    // same order the search uses for its corners.
    for (auto [x, y] : {std::pair{0.0, 2.0}, {2.0, 2.0}, {0.0, 0.0}, {2.0, 0.0}}) {
        r.corners.push_back(OdGePoint3d(x, y, 0));
    }
    struct TCase {
        OdGePoint3d lo, hi;
        bool inside;
    } cases[] = {
        {{2, 2, 0}, {5, 5, 0}, true},       // only the upper right corner, on the edge
        {{-1, -1, 0}, {0.5, 0.5, 0}, true},  // the lower left corner
        {{0.5, 0.5, 0}, {1.5, 1.5, 0}, false},  // inside the box, no corner inside
        {{-5, 0.5, 0}, {5, 1.5, 0}, false},  // across the box
        {{3, 3, 0}, {4, 4, 0}, false},
    };
    for (const TCase& c : cases) {
        // The eye matrix is the identity here, so the rectangle and the corners are compared in
        // plain drawing coordinates. A rectangle that crosses the box without holding one of its
        // corners does not count.
        EXPECT_EQ(ShapeResultInRegion(r, OdGeMatrix3d(), OdGeExtents3d(c.lo, c.hi)), c.inside)
            << c.lo.x << "," << c.lo.y << " " << c.hi.x << "," << c.hi.y;
    }
}

// The cases fit one rule: a deletion at or before the current index lowers it by one, one behind
// it leaves it, and a result below zero becomes the last remaining index. Deleting 0 of 3 while 0
// is current gives -1, hence 1; with nothing left the last index is itself -1.
TEST(FindShapeRules, CurrentIndexAfterADeletion) {
    struct TCase {
        int current, removed, before, after;
    } cases[] = {
        {0, 0, 3, 1},    // the current first goes: the last becomes current
        {1, 1, 3, 0},    // the current middle goes: the one before
        {2, 0, 3, 1},    // one before the current goes: the current moves up with it
        {0, 2, 3, 0},    // one behind the current goes: the current stays
        {-1, 1, 3, 1},   // nothing current: the last
        {0, 0, 1, -1},   // the only one goes
        {2, 2, 3, 1},    // the current last goes: the new last
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CurrentIndexAfterDelete(c.current, c.removed, c.before), c.after)
            << c.current << " " << c.removed << " " << c.before;
    }
}

TEST(FindShapeRules, VirtualRowsBuildAScreenfulAndTellWhollyVisibleRows) {
    // 100 records of 80 pixels in a 400-pixel viewport.
    struct TCase {
        // The offset is the negative of the scroll position. At -840 the first row is 840 / 80 =
        // 10 and its top 10 * 80 = 800; six rows then reach down to 1280, past the viewport's end
        // at 1240.
        int offset, first, count, top;
    } cases[] = {{0, 0, 6, 0}, {-840, 10, 6, 800}, {-7600, 95, 5, 7600}, {-7960, 99, 1, 7920}};
    // The last two cases lie near the end of the list, where the count is cut to the rows that
    // exist: from row 95 five are left, from row 99 one.
    for (const TCase& c : cases) {
        const TVirtualRows rows = VirtualRowsInView(100, 80, 400, c.offset);
        EXPECT_EQ(rows.first, c.first) << c.offset;
        EXPECT_EQ(rows.count, c.count) << c.offset;
        EXPECT_EQ(rows.top, c.top) << c.offset;
    }
    // A list shorter than the viewport gives its three rows, not the six a longer list would get.
    EXPECT_EQ(VirtualRowsInView(3, 80, 400, 0).count, 3);
    struct TVisible {
        // A row counts when both its edges are inside. At position 40 row 0 is cut at the top, row
        // 4 spans 280 to 360 in the viewport and fits, and row 5 would end at 440 and does not.
        int index, pos, viewport;
        bool visible;
    } visible[] = {
        {0, 0, 400, true},  {4, 0, 400, true},   {5, 0, 400, false},  {0, 40, 400, false},
        {1, 40, 400, true}, {4, 40, 400, true},  {5, 40, 400, false}, {10, 800, 400, true},
        // A row whose bottom lies just below a 282-pixel list of 28-pixel rows is still counted.
        {9, 0, 282, true},  {10, 0, 282, false},
    };
    for (const TVisible& v : visible) {
        // The viewport height tells the cases apart: those with 282 pixels use 28-pixel rows, the
        // others 80-pixel rows.
        const int row = v.viewport == 282 ? 28 : 80;
        EXPECT_EQ(VirtualRowFullyVisible(v.index, v.pos, row, v.viewport), v.visible)
            << v.index << " at " << v.pos << " in " << v.viewport;
    }
}

TEST(FindShapeRules, UnnamedShapesAreNumberedForTheRun) {
    const std::wstring first = NextGeneratedShapeName();
    const std::wstring second = NextGeneratedShapeName();
    ASSERT_EQ(first.rfind(L"图形", 0), 0u);
    // Dropping the two characters of the prefix leaves the number. The counter goes on for the
    // whole process and other tests draw names from it too, so the test compares two names in a
    // row instead of expecting a fixed number.
    EXPECT_EQ(std::stoll(second.substr(2)), std::stoll(first.substr(2)) + 1);
}

TEST(FindShapeRecords, TheStoreKeepsEachViewsRecordsApart) {
    // These are made-up addresses that serve as keys for the store. Nothing may follow them, so a
    // store that called into the view would crash here.
    auto* a = reinterpret_cast<ICadViewWndBase*>(std::uintptr_t(0x1000));
    auto* b = reinterpret_cast<ICadViewWndBase*>(std::uintptr_t(0x2000));
    // Other tests may have left lists in the store, so sizes are compared with this starting
    // value.
    const std::size_t before = ShapeRecordStoreSize();
    TFindShapeRecordsPtr ra = GetShapeRecordList(a);
    ra->push_back(std::make_shared<TFindShapeRecord>());
    EXPECT_EQ(GetShapeRecordList(a), ra) << "the same list again";
    EXPECT_TRUE(GetShapeRecordList(b)->empty());
    // Asking for a list creates it: b's was made by the line before, although nothing was put in.
    EXPECT_EQ(ShapeRecordStoreSize(), before + 2);
    RemoveShapeRecordList(a);
    EXPECT_EQ(ra->size(), 1u) << "a holder keeps its list";
    // This question makes a new list for a, which is why a has to be removed a second time before
    // the size is back where it began.
    EXPECT_TRUE(GetShapeRecordList(a)->empty()) << "a later view at the same place starts empty";
    RemoveShapeRecordList(a);
    RemoveShapeRecordList(b);
    EXPECT_EQ(ShapeRecordStoreSize(), before);
}

namespace {

// Makes records with a name and a count, which is all the tables and totals below are checked for.
TFindShapeRecords Records(std::initializer_list<std::pair<const wchar_t*, int>> items) {
    TFindShapeRecords records;
    for (auto [name, count] : items) {
        auto r = std::make_shared<TFindShapeRecord>();
        r->name = name;
        r->count = count;
        records.push_back(r);
    }
    return records;
}

std::string CellText(const std::shared_ptr<TQZTable>& table, std::size_t row, std::size_t col) {
    // Goes through the table's own formatting, so number cells and text cells can be compared
    // alike as UTF-8 text. The checked access throws when a row or column is not there, which
    // fails the test instead of reading past the end.
    return Utf8(FormatTableCellText(table->rows.at(row)->cells.at(col)));
}

}  // namespace

TEST(FindShapeRecords, TheTablesHoldHeaderRecordsAndSummaryInTheirFonts) {
    const TFindShapeRecords records = Records({{L"椅子", 2}, {L"桌子", 5}, {L"图形1", 7}});
    // Three records are three kinds, and their counts 2, 5 and 7 add up to the 14 that the summary
    // shows.
    EXPECT_EQ(RecordKindsText(records), L"共3种");
    EXPECT_EQ(RecordCountText(records), L"共14个");
    // Without records there is no table at all: both makers return null, not a table with just a
    // header and a summary.
    EXPECT_EQ(MakeDrawingTable({}), nullptr);
    EXPECT_EQ(MakeSpreadsheetTable({}), nullptr);
    struct TCase {
        std::shared_ptr<TQZTable> table;
        int points;
        const char* bodyFont;
    } cases[] = {{MakeDrawingTable(records), 12, "DovOvIvo"}, {MakeSpreadsheetTable(records), 10, "宋体"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.points);
        ASSERT_NE(c.table, nullptr);
        // One header row, three records and one summary row. It is an assertion because the loops
        // below index the rows directly.
        ASSERT_EQ(c.table->rows.size(), 5u);
        const std::vector<std::vector<std::string>> wanted = {{"序号", "名称", "数量(个)"},
                                                              {"1", "椅子", "2"},
                                                              {"2", "桌子", "5"},
                                                              {"3", "图形1", "7"},
                                                              {"共3种", "汇总", "共14个"}};
        for (std::size_t r = 0; r < wanted.size(); ++r) {
            for (std::size_t col = 0; col < 3; ++col) {
                EXPECT_EQ(CellText(c.table, r, col), wanted[r][col]) << r << "," << col;
                const auto& cell = c.table->rows[r]->cells[col];
                EXPECT_EQ(cell->format->fontSize, c.points);
                // The header row alone is bold and uses its own font in both tables; the body font
                // and the size differ between the drawing and the spreadsheet.
                EXPECT_EQ(cell->format->bold, r == 0 ? 1 : 0);
                EXPECT_STREQ(cell->format->fontName, r == 0 ? "宋体" : c.bodyFont);
            }
        }
        // Row numbers and counts are stored as integers, while the total in the summary row is a
        // string because its text has words around the number.
        EXPECT_EQ(c.table->rows[1]->cells[0]->type, kCellInt);
        EXPECT_EQ(c.table->rows[1]->cells[2]->type, kCellInt);
        EXPECT_EQ(c.table->rows[4]->cells[2]->type, kCellString);
    }
}

namespace {

// The workbook as openpyxl reads its last sheet: one line per row, cells joined by "|", then the font
// of each body cell ("name size").
const char* kReadWorkbook = R"(
import openpyxl, sys
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[-1]
print('SHEETS', len(book.worksheets))
for row in sheet.iter_rows():
    print('|'.join('' if c.value is None else str(c.value) for c in row))
fonts = set()
for row in sheet.iter_rows():
    for c in row:
        if c.value is not None:
            fonts.add('%s %g %s' % (c.font.name, c.font.sz, 'bold' if c.font.b else 'plain'))
for f in sorted(fonts):
    print('FONT', f)
)";

// Puts a marker word into A1, so the test can tell whether an old sheet survived the writing of a
// new workbook.
const char* kEarlierWorkbook = R"(
import openpyxl, sys
book = openpyxl.Workbook()
book.active['A1'] = 'earlier'
book.save(sys.argv[1])
)";

// A folder where nothing can be written: made immutable (which holds for the superuser too), else
// without write permission.
bool LockFolder(const fs::path& dir, bool lock) {
    // An exit status of 0 means the attribute was changed. When the tool is not there or is not
    // allowed to do it, the permission bits below are tried instead.
    if (std::system(("chattr " + std::string(lock ? "+i" : "-i") + " '" + dir.string() + "' 2>/dev/null").c_str()) == 0) {
        return true;
    }
    std::error_code ec;
    fs::permissions(dir, lock ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all, ec);
    return !ec;
}

}  // namespace

TEST(FindShapeRecords, TheSpreadsheetIsReadBackAndAFailedWriteLeavesTheEarlierWorkbook) {
    if (!HavePython("openpyxl")) {
        GTEST_SKIP() << "python3 with openpyxl is needed";
    }
    const fs::path dir = TempFolder("np-find-shape-xlsx");
    const fs::path target = dir / "shapes.xlsx";
    const TFindShapeRecords records = Records({{L"椅子", 2}, {L"桌子", 5}, {L"图形1", 7}});
    RunPython(kEarlierWorkbook, dir, "'" + target.string() + "'");
    ASSERT_TRUE(fs::exists(target));
    // A new workbook over the earlier one replaces it whole.
    ASSERT_TRUE(WriteShapeRecordWorkbook(MakeSpreadsheetTable(records), TExportExcelParam{target.wstring(), 1, 0}));
    const std::string read = RunPython(kReadWorkbook, dir, "'" + target.string() + "'");
    EXPECT_NE(read.find("SHEETS 1\n"), std::string::npos) << read;
    // The marker word of the earlier workbook must be gone; one sheet alone would not prove that,
    // since the old sheet could have been kept and written over.
    EXPECT_EQ(read.find("earlier"), std::string::npos) << read;
    // Matches the five rows as one block of text, so the order of the rows and the absence of rows
    // between them are checked along with the cells.
    EXPECT_NE(read.find("序号|名称|数量(个)\n1|椅子|2\n2|桌子|5\n3|图形1|7\n共3种|汇总|共14个\n"), std::string::npos) << read;
    EXPECT_NE(read.find("FONT 宋体 10 plain\n"), std::string::npos) << read;
    EXPECT_NE(read.find("FONT 宋体 10 bold\n"), std::string::npos) << read;
    std::size_t fonts = 0;
    for (std::size_t at = read.find("FONT "); at != std::string::npos; at = read.find("FONT ", at + 1)) {
        ++fonts;
    }
    // The script prints each different combination of name, size and weight once. Two lines
    // therefore mean one bold and one plain style of the same font and no stray third one.
    EXPECT_EQ(fonts, 2u) << "宋体 10 pt throughout: " << read;
    // Into the existing workbook: a second sheet.
    ASSERT_TRUE(WriteShapeRecordWorkbook(MakeSpreadsheetTable(records), TExportExcelParam{target.wstring(), 0, 0}));
    EXPECT_NE(RunPython(kReadWorkbook, dir, "'" + target.string() + "'").find("SHEETS 2\n"), std::string::npos);
    // A write that cannot be made, in both modes: the workbook stays as it was, byte for byte.
    const std::string earlier = ReadBytes(target);
    if (LockFolder(dir, true)) {
        // Tries the failure once for a new workbook over the old one and once for a sheet added to
        // it.
        for (int newFile : {1, 0}) {
            EXPECT_FALSE(
                WriteShapeRecordWorkbook(MakeSpreadsheetTable(records), TExportExcelParam{target.wstring(), newFile, 0}));
            EXPECT_EQ(ReadBytes(target), earlier) << newFile;
        }
        // The folder has to be unlocked before the end, or the final clean-up could not delete
        // what is in it.
        LockFolder(dir, false);
        for (const auto& left : fs::directory_iterator(dir)) {
            // Looks for files with a leading dot, so a hidden temporary file that a failed write
            // forgot to remove shows up here.
            EXPECT_NE(left.path().filename().string()[0], '.') << "left beside it: " << left.path();
        }
    } else {
        ADD_FAILURE() << "the folder could not be locked";
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

namespace {

// Every block referenced in a drawing's DXF twin with its references on layers that are on and thawed
// (not Defpoints, not invisible) and the handle of one of them: "name<TAB>count<TAB>handle".
const char* kEzdxfBlocks = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
hidden = {l.dxf.name.lower() for l in doc.layers if l.is_off() or l.is_frozen()}
hidden.add('defpoints')
count, one = {}, {}
for blk in doc.blocks:
    for e in blk:
        if e.dxftype() != 'INSERT':
            continue
        name = e.dxf.name
        count.setdefault(name, 0)
        if e.dxf.layer.lower() not in hidden and not e.dxf.get('invisible', 0):
            count[name] += 1
            one.setdefault(name, e.dxf.handle)
for name in count:
    if name in one:
        print('%s\t%d\t%s' % (name, count[name], one[name]))
)";

}  // namespace

// Compares the search with a count made by other software on the same drawings. The kit reads the
// DWG and ezdxf the DXF beside it, and for each named block with a shown reference the two numbers
// have to agree.
TEST(FindShapeOnSharedDrawings, EachBlockCountsTheReferencesEzdxfFindsOnShownLayers) {
    NEED_EZDXF();
    const fs::path drawings = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(drawings / "example_2018.dwg")) {
        GTEST_SKIP() << "shared drawings missing";
    }
    odKitInitialize();
    const fs::path dir = TempFolder("np-find-shape-shared");
    int blocks = 0;
    for (const auto& entry : fs::directory_iterator(drawings)) {
        const fs::path dwg = entry.path();
        fs::path twin = dwg;
        twin.replace_extension(".dxf");
        // A drawing without its DXF twin has nothing to be compared with and is passed over.
        if (dwg.extension() != ".dwg" || !fs::exists(twin)) {
            continue;
        }
        SCOPED_TRACE(dwg.filename().string());
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        if (db->readFile(OdString::fromUtf8(dwg.string().c_str())) != eOk) {
            ADD_FAILURE() << "not read";
            continue;
        }
        auto layers = std::make_shared<CCadLayerCacheMge>(db, [] {});
        layers->LoadLayerCache();
        std::istringstream lines(RunPython(kEzdxfBlocks, dir, "'" + twin.string() + "'"));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t t1 = line.find('\t'), t2 = line.rfind('\t');
            // The name ends at the first tab and the count at the last one. A line with one tab or
            // none, such as a Python error message, makes both positions equal and stops the test
            // with that line shown.
            ASSERT_NE(t1, t2) << line;
            const std::string name = line.substr(0, t1);
            const int wanted = std::stoi(line.substr(t1 + 1, t2 - t1 - 1));
            if (name.empty() || name[0] == '*') {
                continue;  // anonymous blocks are numbered anew by each save
            }
            // A shown reference of the block as the kit reads the drawing.
            OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getBlockTableId().openObject().get());
            OdDbBlockTableRecordPtr block =
                OdDbBlockTableRecord::cast(table->getAt(OdString::fromUtf8(name.c_str())).openObject().get());
            ASSERT_NE(block.get(), nullptr) << name;
            OdDbObjectIdArray refs;
            block->getBlockReferenceIds(refs);
            OdDbObjectId picked;
            for (const OdDbObjectId& id : refs) {
                OdDbEntityPtr ref = OdDbEntity::cast(id.openObject().get());
                // The test for a null pick keeps the first shown reference and ignores the later
                // ones. Any shown one would do, since the search has to count the same references
                // whichever of them was picked.
                if (ref && ref->visibility() == OdDb::kVisible && !layers->IsLayerOff(ref->layerId()) &&
                    !layers->IsLayerFrozen(ref->layerId()) && picked.isNull()) {
                    picked = id;
                }
            }
            ASSERT_FALSE(picked.isNull()) << name;
            TShapeSearchOutcome found = RunShapeSearchOver({picked}, OdGeMatrix3d(), layers);
            // The pick is itself a shown reference, so it adds nothing to the count; with a hidden
            // pick the search would give one more than ezdxf.
            EXPECT_EQ(int(found.results.size()), wanted) << name;
            EXPECT_EQ(Utf8(found.blockName), name);
            ++blocks;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    // Guards against a test that passes because it compared nothing, for instance when none of the
    // drawings had a twin.
    EXPECT_GE(blocks, 16) << "the shared drawings hold referenced blocks";
}

// --- the windows over a real view ---

namespace {

class FindShapeWndTest : public ViewerTest {
protected:
    // The classes and the editor factory are registered before the base class sets up and the main
    // window appears, so they are ready when a view is opened. TearDown removes them after the
    // windows are gone.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEditClasses();
        RegisterTableToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        SetFindShapeExcelAsk({});
    }
    void TearDown() override {
        // A test's answer function may refer to its local variables, so it is dropped before
        // anything else is taken down.
        SetFindShapeExcelAsk({});
        CFindShapeWnd::Close();
        // Lets the work posted by the closing window run while the view and the main window still
        // exist.
        td::PumpUntilIdle();
        ViewerTest::TearDown();
        CDTableDraw::rxUninit();
        UnregisterEditClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    CCadView* OpenFixture() {
        if (!HavePython("ezdxf")) {
            // A null view without ezdxf lets NEED_VIEW turn the test into a skip; with ezdxf a
            // null view is a failure.
            return nullptr;
        }
        // Each opening gets a file of its own, so a test can have two views with two separate
        // databases.
        const fs::path file = m_dir / ("shapes-" + std::to_string(m_opened++) + ".dxf");
        const std::string out = RunPython(kFixtureScript, m_dir, "'" + file.string() + "'");
        EXPECT_TRUE(fs::exists(file)) << out;
        CCadDoc* doc = OpenAndWait(file.wstring());
        if (!doc) {
            return nullptr;
        }
        m_docs.push_back(doc);
        CCadView* view = doc->GetView();
        // Brings the whole drawing into the window, so that the points the tests click on lie
        // inside the view.
        view->GetEditor()->ZoomExtents();
        Settle();
        return view;
    }
    // The view's deferred work after a zoom done.
    static void Settle() {
        // Ten steps of the test clock with the queue emptied after each, so that work which starts
        // further timers gets its turn too, which one big step might not give it.
        for (int i = 0; i < 10; ++i) {
            td::AdvanceClock(100);
            td::PumpUntilIdle();
        }
    }
    static POINT ScreenOf(CCadView* view, const OdGePoint3d& world) {
        OdGePoint3d p = world;
        // Goes from drawing to view pixels with the view's current matrix and from there to the
        // screen. The result holds until the view moves or zooms, so it is computed right before
        // each click.
        p.transformBy(view->GetActiveGsView()->worldToDeviceMatrix());
        POINT pt{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
        ClientToScreen(view->GetHwnd(), &pt);
        return pt;
    }
    // The select-shape tool started as the entry window's shape tab does, and a click on the drawing
    // point: the find-shape window that opens.
    CFindShapeWnd* Pick(CCadView* view, const OdGePoint3d& world) {
        view->ToggleSelectShape(nullptr, false);
        td::PumpUntilIdle();
        EXPECT_EQ(view->GetEditor()->GetActiveToolId(), 165) << "the select-shape tool runs";
        return ClickShape(view, world);
    }
    // A click with the select-shape tool running.
    CFindShapeWnd* ClickShape(CCadView* view, const OdGePoint3d& world) {
        const POINT p = ScreenOf(view, world);
        // The press and release below carry no position; they happen where this leaves the mouse.
        Hover(p);
        td::Press(td::Button::Left);
        td::Release(td::Button::Left);
        td::PumpUntilIdle();
        return CFindShapeWnd::Current();
    }
    // The mouse brought over the point as a hand does, the view's deferred move handled.
    static void Hover(POINT p) {
        // Comes in from three pixels away and ends exactly on the point at step 0, so there are
        // real movements even if the mouse was there already.
        for (int step = 3; step >= 0; --step) {
            td::AdvanceClock(200);
            td::MoveMouse(p.x + step, p.y + step);
            td::PumpUntilIdle();
        }
        for (int i = 0; i < 5; ++i) {
            td::AdvanceClock(100);
            td::PumpUntilIdle();
        }
    }
    void Click(HWND hwnd, CXFrame* frame) {
        // Puts a second between clicks, so that two in a row on one button are not taken for a
        // double click.
        td::AdvanceClock(1000);
        ClickFrame(hwnd, frame);
        td::PumpUntilIdle();
    }
    static std::wstring Label(CFindShapeWnd* wnd, const wchar_t* name) {
        auto* label = dynamic_cast<CXStatic*>(wnd->Control(name));
        // A control that is not there and one of another kind both give this text, which makes a
        // wrong name show in the failure message instead of crashing.
        return label ? label->GetText() : L"<none>";
    }
    void Key(WPARAM key) {
        td::AdvanceClock(100);
        td::Key(key);
        td::PumpUntilIdle();
    }

    CPVMainFrame* m_frame = nullptr;
    std::vector<CCadDoc*> m_docs;
    // Numbers the fixture files within one test.
    int m_opened = 0;
};

// The skip has to come before the assertion, because without ezdxf the view is null for a good
// reason. Both return from the test, so this cannot be a function.
#define NEED_VIEW(view)                                 \
    if (!HavePython("ezdxf")) {                         \
        GTEST_SKIP() << "python3 with ezdxf is needed"; \
    }                                                   \
    ASSERT_NE(view, nullptr)

}  // namespace

TEST_F(FindShapeWndTest, APickedReferenceOpensTheWindowWithItsCountAndStepsThroughTheResults) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    // The chair's diagonals cross at its base point, so a click at (10, 0) lands on a drawn line;
    // in an empty square it would hit nothing.
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(10, 0, 0));
    ASSERT_NE(wnd, nullptr) << "the click on a reference opened no window";
    EXPECT_EQ(wnd->ShapeName(), L"CHAIR");
    EXPECT_EQ(Label(wnd, L"stShapeName"), L"CHAIR");
    EXPECT_EQ(wnd->NameEditText(), L"CHAIR");
    // Shown: (0, 0), (10, 0), inside TABLE, in Layout1; the picked one first and current, outlined.
    ASSERT_EQ(wnd->ShownResults().size(), 4u);
    EXPECT_EQ(wnd->CounterText(), L"1/4");
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    ASSERT_NE(wnd->Outline(), nullptr);
    EXPECT_TRUE(wnd->Outline()->IsShown());
    EXPECT_NE(wnd->Preview(), nullptr) << "the preview of the picked block";
    // The window sits 5 pixels inside the main window's right edge.
    RECT own{}, main{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &main);
    EXPECT_EQ(main.right - own.right, 5);
    // The list: one row per result, then blank rows without numbers or buttons.
    CFindShapeList* list = wnd->List();
    ASSERT_NE(list, nullptr);
    // The four results are followed by six blank rows, so the list is filled to ten.
    EXPECT_EQ(list->Labels().size(), 10u);
    // The chair at (0, 0) is labelled by its upper left corner, (-1, 1).
    EXPECT_EQ(std::count(list->Labels().begin(), list->Labels().end(), L"-1.00 1.00"), 1);
    EXPECT_EQ(std::count(list->Labels().begin(), list->Labels().end(), L"4.00 6.00"), 1) << "nested in TABLE";
    // The delete button is centred in the row's last 55 pixels.
    const RECT del = list->Row(0)->DeleteButton()->GetRect();
    // In the 374-pixel row the 20-pixel button has (55 - 20) / 2 = 17 pixels to its right, so its
    // left edge is at 374 - 17 - 20 = 337.
    EXPECT_EQ(del.left, 374 - (55 - 20) / 2 - 20) << del.left << "," << del.top;
    EXPECT_EQ(del.right - del.left, 20);
    // The same offset must hold in window coordinates; a button that was laid out but not moved
    // along with its row would pass the check above and fail here.
    EXPECT_EQ(list->Row(0)->DeleteButton()->GetHostRect().left - list->Row(0)->GetHostRect().left, del.left);
    {
        // On the screen: the delete icon's ink in the row's last column, none at its left end.
        td::AdvanceClock(100);
        td::PumpUntilIdle();
        const td::Image picture = td::CaptureWindow(wnd->m_hWnd);
        RECT row = list->Row(0)->GetHostRect();
        // Counts nearly black pixels between two columns of the row, leaving out four pixels at
        // the top and bottom so that borders are not counted.
        auto dark = [&](int x0, int x1) {
            int n = 0;
            for (int y = row.top + 4; y < row.bottom - 4; ++y) {
                for (int x = row.left + x0; x < row.left + x1; ++x) {
                    const std::uint32_t p = picture.At(x, y);
                    n += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
                }
            }
            return n;
        };
        EXPECT_EQ(dark(1, 17), 0) << "nothing drawn at the row's left end";
        EXPECT_GT(dark(374 - 55, 374), 10) << "the delete icon in the last column";
    }
    // Row 5 lies behind the four results, so it is one of the blank ones and must not show a
    // delete button.
    CFindShapeListItem* blank = list->Row(5);
    ASSERT_NE(blank, nullptr);
    EXPECT_FALSE(blank->DeleteButton()->OwnVisible());
    EXPECT_EQ(list->Row(9)->GetHeight(), list->Row(8)->GetHeight() - 1) << "the last row is a pixel lower";
    // Enter steps and wraps; Down and Up stop at the ends.
    SetFocus(wnd->m_hWnd);
    // The counter starts at 1/4, so the fourth Enter is the one that wraps from the last result to
    // the first.
    for (const wchar_t* counter : {L"2/4", L"3/4", L"4/4", L"1/4"}) {
        Key(VK_RETURN);
        EXPECT_EQ(wnd->CounterText(), counter);
    }
    Key(VK_UP);
    EXPECT_EQ(wnd->CounterText(), L"1/4") << "Up on the first stays";
    // Three presses reach the last result, and the fourth shows that Down does not wrap as Enter
    // does.
    for (int i = 0; i < 4; ++i) {
        Key(VK_DOWN);
    }
    EXPECT_EQ(wnd->CounterText(), L"4/4") << "Down on the last stays";
    // A click on a row makes it current.
    Click(wnd->m_hWnd, list->Row(1)->RowButton());
    EXPECT_EQ(wnd->CurrentIndex(), 1);
    EXPECT_EQ(wnd->CounterText(), L"2/4");
}

TEST_F(FindShapeWndTest, FindAgainClosesTheWindowAndStartsTheSelectShapeToolAgain) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(0, 0, 0));
    ASSERT_NE(wnd, nullptr);
    // Kept apart because the click destroys the window; afterwards its handle can still be asked
    // about, while the object must not be touched.
    const HWND hwnd = wnd->m_hWnd;
    ASSERT_TRUE(wnd->Outline()->IsShown());
    Click(hwnd, wnd->Control(L"btnFindAgain"));
    EXPECT_EQ(CFindShapeWnd::Current(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(view->GetEditor()->GetActiveToolId(), 165) << "the select-shape tool runs again";
}

TEST_F(FindShapeWndTest, DeletingResultsAndTheWholeDrawingAgain) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(0, 0, 0));
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(wnd->ShownResults().size(), 4u);
    // Holding the result itself lets the test prove that the right one became current, not just
    // that the index is right.
    const TFShapeResultPtr last = wnd->ShownResults()[3];
    // Deleting the current first result (its row's delete button) makes the last one current.
    Click(wnd->m_hWnd, wnd->List()->Row(0)->DeleteButton());
    ASSERT_EQ(wnd->ShownResults().size(), 3u);
    // Deleting index 0 while it is current moves the choice to the last of the remaining three,
    // index 2.
    EXPECT_EQ(wnd->CurrentIndex(), 2);
    EXPECT_EQ(wnd->ShownResults()[2], last);
    EXPECT_EQ(wnd->CounterText(), L"3/3");
    EXPECT_EQ(wnd->AllResults().size(), 4u) << "all results still hold it";
    // Index 0 is deleted three times because the remaining results move up after each deletion.
    for (int i = 0; i < 3; ++i) {
        wnd->DeleteResult(0);
    }
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_FALSE(wnd->Outline()->IsShown());
    // The whole-drawing command fills the shown results from all results again, and a deletion
    // takes a result out of the shown ones alone.
    wnd->OnRegionMenuCommand(kFindRegionWhole);
    EXPECT_EQ(wnd->ShownResults().size(), 4u) << "全图 brings the deleted ones back";
    EXPECT_EQ(wnd->CounterText(), L"1/4");
}

TEST_F(FindShapeWndTest, ARegionKeepsTheResultsWithACornerInsideAndAnEmptyOneShowsNothing) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(0, 0, 0));
    ASSERT_NE(wnd, nullptr);
    // Does without the mouse what picking a rectangle leads to: the menu command first, then the
    // two corners as the pick would hand them over.
    auto pick = [&](OdGePoint3d a, OdGePoint3d b) {
        wnd->OnRegionMenuCommand(kFindRegionPick);
        auto rect = std::make_shared<TSelectedWindowRect>();
        rect->first = a;
        rect->second = b;
        wnd->ApplyPickedRegion(rect);
        td::PumpUntilIdle();
    };
    // The corners are given from upper right to lower left, so the window has to order them
    // itself. The chair in TABLE with its corners from (4, 4) and the one in Layout1 from (9, 9)
    // lie above y = 3 and drop out.
    pick(OdGePoint3d(12, 3, 0), OdGePoint3d(-3, -3, 0));  // both model references
    EXPECT_EQ(wnd->ShownResults().size(), 2u);
    EXPECT_EQ(wnd->ScopeText(), L"统计:矩形区域");
    EXPECT_EQ(wnd->CounterText(), L"1/2");
    pick(OdGePoint3d(500, 500, 0), OdGePoint3d(600, 600, 0));
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_EQ(wnd->ScopeText(), L"统计:矩形区域");
    EXPECT_FALSE(wnd->Outline()->IsShown());
    wnd->OnRegionMenuCommand(kFindRegionWhole);
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    // Going back to the whole drawing clears the scope but keeps the last rectangle, which the
    // next command uses again.
    ASSERT_NE(wnd->LastRegion(), nullptr);
    wnd->OnRegionMenuCommand(kFindRegionLast);
    EXPECT_EQ(wnd->CounterText(), L"0/0") << "上次区域 is the last rectangle";
}

TEST_F(FindShapeWndTest, AReferenceWithoutExtentsIsListedAndLeavesTheViewWhereItWas) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    // The only way to pick such a reference is by its id: it draws nothing to click on.
    TFixture f;
    // Borrows the fixture for its lookups alone: it gets the view's own database and is not
    // loaded, so the ids it finds belong to the drawing on the screen.
    f.db = view->GetDatabase();
    const OdDbObjectId empty = f.At(L"NOTHING", 300);
    ASSERT_FALSE(empty.isNull());
    auto picked = std::make_shared<CDSelectedEntities>(0, view->GetHighlightMge());
    picked->Add(empty);
    OdGsView* gs = view->GetEditor()->GetActiveView();
    // Target and width are noted before the window opens, because showing a result normally brings
    // it into view; here there is no place to go to.
    const OdGePoint3d target = gs->target();
    const double width = gs->fieldWidth();
    CFindShapeWnd* wnd = CFindShapeWnd::Show(m_frame->m_hWnd, view, view->GetRenderDevice(), view->GetEditor(), nullptr,
                                             picked, 40);
    td::PumpUntilIdle();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->CounterText(), L"1/2");
    // The reference still has its row and its place in the counter; only the coordinates are left
    // out of the label.
    EXPECT_EQ(wnd->List()->Labels()[0], L" ");
    EXPECT_FALSE(wnd->Outline()->IsShown());
    EXPECT_TRUE(gs->target().isEqualTo(target)) << "the view did not move";
    EXPECT_DOUBLE_EQ(gs->fieldWidth(), width);
    // Stepping to the second reference without extents must leave the view alone just as opening
    // the window did.
    Key(VK_RETURN);
    EXPECT_EQ(wnd->CounterText(), L"2/2");
    EXPECT_TRUE(gs->target().isEqualTo(target));
}

TEST_F(FindShapeWndTest, TwoUnnamedPicksAndASecondViewsWindowClosesTheFirst) {
    CCadView* first = OpenFixture();
    NEED_VIEW(first);
    CCadView* second = OpenFixture();
    ASSERT_NE(second, nullptr);
    // Opens the window from a list of ids, which allows picks that a single click cannot make: two
    // references or none.
    auto show = [&](CCadView* view, std::vector<OdDbObjectId> ids) {
        auto picked = std::make_shared<CDSelectedEntities>(0, view->GetHighlightMge());
        for (const OdDbObjectId& id : ids) {
            picked->Add(id);
        }
        CFindShapeWnd* wnd =
            CFindShapeWnd::Show(m_frame->m_hWnd, view, view->GetRenderDevice(), view->GetEditor(), nullptr, picked, 40);
        td::PumpUntilIdle();
        return wnd;
    };
    TFixture f;
    f.db = first->GetDatabase();
    CFindShapeWnd* a = show(first, {f.At(L"CHAIR", 0), f.At(L"CHAIR", 10)});
    ASSERT_NE(a, nullptr);
    // Read before the second window is shown, since that closes the first and its object may then
    // be gone; the name is copied for the same reason.
    const HWND aWindow = a->m_hWnd;
    const std::wstring name1 = a->ShapeName();
    EXPECT_EQ(a->CounterText(), L"0/0") << "two picked ids are no sample";
    CFindShapeWnd* b = show(second, {});
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(IsWindow(aWindow)) << "the second view's window closed the first";
    EXPECT_EQ(CFindShapeWnd::Current(), b);
    ASSERT_EQ(name1.rfind(L"图形", 0), 0u);
    // Both picks are without a block name, so each window draws a generated one, and the second
    // number follows the first directly.
    EXPECT_EQ(b->ShapeName(), L"图形" + std::to_wstring(std::stoll(name1.substr(2)) + 1));
    // Without results the scope menu does not open.
    b->ShowRegionMenu(RECT{0, 0, 10, 10});
    // The command to open the menu came with an empty result list, and no menu object was created.
    EXPECT_EQ(b->RegionMenu(), nullptr);
}

TEST_F(FindShapeWndTest, UntickingTheListShortensTheWindowByTheListRegion) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(0, 0, 0));
    ASSERT_NE(wnd, nullptr);
    RECT full{};
    GetWindowRect(wnd->m_hWnd, &full);
    CXFrame* region = wnd->Control(L"dpFShapeListRegion");
    ASSERT_NE(region, nullptr);
    // Read while the region is still shown, as the height the window should lose is the one it has
    // now.
    const int regionHeight = region->GetHeight();
    ASSERT_GT(regionHeight, 0);
    CXFrame* box = wnd->Control(L"ckShowFShapeList");
    Click(wnd->m_hWnd, box);
    RECT shorter{};
    GetWindowRect(wnd->m_hWnd, &shorter);
    EXPECT_EQ((full.bottom - full.top) - (shorter.bottom - shorter.top), regionHeight);
    EXPECT_FALSE(region->OwnVisible());
    Click(wnd->m_hWnd, box);
    RECT again{};
    GetWindowRect(wnd->m_hWnd, &again);
    // Ticking the box again must give back exactly the height that was taken, so no pixel is lost
    // over repeated use.
    EXPECT_EQ(again.bottom - again.top, full.bottom - full.top);
}

TEST_F(FindShapeWndTest, RecordsAreAddedListedDeletedAndGoneWithTheirView) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    CFindShapeWnd* wnd = Pick(view, OdGePoint3d(0, 0, 0));
    ASSERT_NE(wnd, nullptr);
    ASSERT_NE(wnd->Preview(), nullptr);
    CXFrame* add = wnd->Control(L"btnAddFindRec");
    Click(wnd->m_hWnd, add);
    wnd->SetNameEditText(L"椅子");
    // Leaves three of the four results, so the second record holds the count after the deletion
    // together with the edited name.
    wnd->DeleteResult(0);
    Click(wnd->m_hWnd, add);
    TFindShapeRecordsPtr records = GetShapeRecordList(view);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0]->name, L"CHAIR");
    EXPECT_EQ((*records)[0]->count, 4);
    EXPECT_EQ((*records)[1]->name, L"椅子") << "the edited name";
    EXPECT_EQ((*records)[1]->count, 3);
    // Added straight to the store's list, which the records window shares. The counts are then 4,
    // 3 and 7, the 14 expected from the label.
    records->push_back(std::make_shared<TFindShapeRecord>(TFindShapeRecord{nullptr, L"第三", 7}));
    // The records window: totals, keys, deletion rules, then Esc.
    struct TSeen {
        std::wstring kinds, count;
        std::vector<int> selected;
        bool clearEnabled = false;
        bool disabledOwner = false;
    };
    // Shared with the callback, which runs later, inside the modal loop, and cannot return
    // anything to the test.
    auto seen = std::make_shared<TSeen>();
    const HWND findWindow = wnd->m_hWnd;
    // Has to be queued before the click further down, because that click does not return until the
    // records window is closed.
    CShellBox::OnNextModalRun([seen, findWindow](HWND box) {
        CFindShapeRecWnd* rec = CFindShapeRecWnd::Current();
        ASSERT_NE(rec, nullptr);
        seen->disabledOwner = !IsWindowEnabled(findWindow);
        seen->kinds = rec->KindsLabel();
        seen->count = rec->CountLabel();
        seen->clearEnabled = rec->ClearButton()->IsEnabled();
        seen->selected.push_back(rec->SelectedIndex());
        // Sent messages are handled before the call returns, so the selection can be read after
        // each key. From 0 the keys give 1, 2, 2 (Down stops at the end), 0 (Enter wraps) and 0
        // (Up stops at the start).
        for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_RETURN), WPARAM(VK_UP)}) {
            SendMessageW(box, WM_KEYDOWN, key, 0);
            seen->selected.push_back(rec->SelectedIndex());
        }
        SendMessageW(box, WM_KEYDOWN, VK_DELETE, 0);  // the selected first of three
        // Deleting the selected first of three selects the last of the two that remain, which is
        // the final 1 in the expected list.
        seen->selected.push_back(rec->SelectedIndex());
        // Posted, not sent, so that the window closes after this callback has returned and not in
        // the middle of it.
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    Click(wnd->m_hWnd, wnd->Control(L"btnShowFindRec"));
    EXPECT_TRUE(IsWindowEnabled(findWindow)) << "enabled again afterwards";
    EXPECT_TRUE(seen->disabledOwner) << "the find-shape window takes no input meanwhile";
    EXPECT_EQ(seen->kinds, L"共3种");
    EXPECT_EQ(seen->count, L"共14个");
    EXPECT_TRUE(seen->clearEnabled);
    EXPECT_EQ(seen->selected, (std::vector<int>{0, 1, 2, 2, 0, 0, 1}));
    ASSERT_EQ(records->size(), 2u);
    // The first record, CHAIR, was deleted inside the window and is gone from the list held here,
    // so both work on the same list.
    EXPECT_EQ((*records)[0]->name, L"椅子");
    // The middle of three selected and deleted: the first is selected.
    records->insert(records->begin() + 1, std::make_shared<TFindShapeRecord>(TFindShapeRecord{nullptr, L"中间", 1}));
    CShellBox::OnNextModalRun([seen](HWND box) {
        CFindShapeRecWnd* rec = CFindShapeRecWnd::Current();
        SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
        SendMessageW(box, WM_KEYDOWN, VK_DELETE, 0);
        // Down selects index 1 of the three records and Delete removes it, which leaves index 0
        // selected. The two deletions after it empty the list, and the selection becomes -1.
        seen->selected.assign({rec->SelectedIndex()});
        // The row's delete button on the only other one left deletes by a posted task.
        rec->DeleteRecord(0);
        rec->DeleteRecord(0);
        seen->selected.push_back(rec->SelectedIndex());
        seen->kinds = rec->KindsLabel();
        seen->clearEnabled = rec->ClearButton()->IsEnabled();
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Closing by Esc or by the close command gives 2, while leaving through one of the exports
    // gives 1.
    EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 2);
    EXPECT_EQ(seen->selected, (std::vector<int>{0, -1}));
    EXPECT_EQ(seen->kinds, L"共0种");
    EXPECT_FALSE(seen->clearEnabled);
    EXPECT_TRUE(records->empty()) << "the store's list is the window's";
    // The view's records go with the view: a view opened later starts empty.
    GetShapeRecordList(view)->push_back(std::make_shared<TFindShapeRecord>());
    // The count includes the list of this view, to which a record was just added; closing the
    // documents has to take away exactly that one.
    const std::size_t before = ShapeRecordStoreSize();
    CFindShapeWnd::Close();
    int refused = 0;
    m_frame->GetDocFrame()->CloseAllDocuments(refused);
    td::PumpUntilIdle();
    EXPECT_EQ(ShapeRecordStoreSize(), before - 1);
    CCadView* again = OpenFixture();
    // The new view may get the same address as the closed one. If the old list had stayed in the
    // store, its record would turn up here.
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(GetShapeRecordList(again)->empty());
}

TEST_F(FindShapeWndTest, EnterOnTheLastRecordWrapsAndScrollsAHundredRecords) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    TFindShapeRecordsPtr records = GetShapeRecordList(view);
    for (int i = 0; i < 100; ++i) {
        // The counts run from 0 to 99, which makes the expected total 99 * 100 / 2 = 4950.
        records->push_back(std::make_shared<TFindShapeRecord>(TFindShapeRecord{nullptr, L"r" + std::to_wstring(i), i}));
    }
    struct TSeen {
        std::size_t rowsMade = 0;
        int desired = 0;
        int afterDown = -1, afterWrap = -1;
        int scrollAfterDown = -1, scrollAfterWrap = -1;
        bool wrappedRowVisible = false;
        std::wstring count;
    };
    auto seen = std::make_shared<TSeen>();
    CShellBox::OnNextModalRun([seen](HWND box) {
        CFindShapeRecWnd* rec = CFindShapeRecWnd::Current();
        seen->rowsMade = rec->List()->Rows().size();
        seen->desired = rec->List()->GetDesiredSize().cy;
        seen->count = rec->CountLabel();
        // From the selected row 0, 99 presses reach the last row, index 99. Emptying the queue
        // after each lets the list scroll and rebuild its rows as it would for a user.
        for (int i = 0; i < 99; ++i) {
            SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
            td::PumpUntilIdle();
        }
        seen->afterDown = rec->SelectedIndex();
        seen->scrollAfterDown = rec->ScrollFrame()->GetVScrollBar()->Position;
        SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
        td::PumpUntilIdle();
        seen->afterWrap = rec->SelectedIndex();
        seen->scrollAfterWrap = rec->ScrollFrame()->GetVScrollBar()->Position;
        // Asks the list itself with the scroll position after the wrap, because an index of 0
        // alone would not show that the row was brought back into view.
        seen->wrappedRowVisible = rec->List()->IsItemFullyVisible(0, seen->scrollAfterWrap);
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 2);
    // With 80-pixel rows the list is 8000 pixels long, yet it builds elements just for the part in
    // view.
    EXPECT_LE(seen->rowsMade, 8u) << "only a screenful of rows";
    EXPECT_EQ(seen->desired, 100 * 80);
    EXPECT_GT(seen->rowsMade, 0u);
    EXPECT_EQ(seen->count, L"共4950个");
    EXPECT_EQ(seen->afterDown, 99);
    EXPECT_GT(seen->scrollAfterDown, 0);
    EXPECT_EQ(seen->afterWrap, 0);
    EXPECT_EQ(seen->scrollAfterWrap, 0);
    EXPECT_TRUE(seen->wrappedRowVisible);
}

namespace {

// The MText contents of a DXF as ezdxf reads them, one per line.
const char* kEzdxfMTexts = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query('MTEXT'):
    print(e.plain_text())
)";

}  // namespace

TEST_F(FindShapeWndTest, ExportsWithoutRecordsSayThereAreNoneAndWithRecordsWriteTheTables) {
    CCadView* view = OpenFixture();
    NEED_VIEW(view);
    TFindShapeRecordsPtr records = GetShapeRecordList(view);
    // No records: either export shows the notice and closes with 1.
    for (const wchar_t* button : {L"btnExportCadTable", L"btnExportExcel"}) {
        auto notice = std::make_shared<std::wstring>();
        // The callbacks are used in the order they are queued: this one acts in the records
        // window, the next one in the notice that the clicked button opens on top of it.
        CShellBox::OnNextModalRun([button](HWND box) {
            PostMessageW(box, WM_NULL, 0, 0);
            ClickFrame(box, FindElement(box, button));
        });
        CShellBox::OnNextModalRun([notice](HWND box) {
            auto* text = dynamic_cast<CXStatic*>(FindElement(box, L"stText"));
            *notice = text ? text->GetText() : L"";
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        // The records window closes with 1 even though nothing was exported, once the notice has
        // been closed.
        EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 1);
        EXPECT_EQ(*notice, L"当前还没有统计记录，请先查找图形并添加记录") << Utf8(button);
    }
    for (auto [name, count] : {std::pair{L"椅子", 2}, {L"桌子", 5}, {L"图形1", 7}}) {
        records->push_back(std::make_shared<TFindShapeRecord>(TFindShapeRecord{nullptr, name, count}));
    }
    // The spreadsheet: the settings answered with a file beside the drawing, read back by openpyxl.
    if (HavePython("openpyxl")) {
        const fs::path xlsx = m_dir / "records.xlsx";
        std::wstring askedFor;
        // Stands in for the settings dialog: it notes what it was asked with and answers with a
        // path and the new-workbook mode. It refers to local variables, so it is replaced before
        // they go out of scope.
        SetFindShapeExcelAsk([&](HWND, const std::wstring& drawing, const std::wstring& name) {
            askedFor = drawing + L"|" + name;
            return std::make_shared<TExportExcelParam>(TExportExcelParam{xlsx.wstring(), 1, 0});
        });
        CShellBox::OnNextModalRun([](HWND box) { ClickFrame(box, FindElement(box, L"btnExportExcel")); });
        EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 1);
        // The dialog is offered the drawing's own path and a default name for the workbook, joined
        // here by a bar for one comparison.
        EXPECT_EQ(askedFor, view->GetFilePath() + L"|图形统计");
        const std::string read = RunPython(kReadWorkbook, m_dir, "'" + xlsx.string() + "'");
        EXPECT_NE(read.find("序号|名称|数量(个)\n1|椅子|2\n2|桌子|5\n3|图形1|7\n共3种|汇总|共14个\n"), std::string::npos)
            << read;
        // A write that fails: the failure box, the window closes with 1, nothing is hinted as done.
        SetFindShapeExcelAsk([&](HWND, const std::wstring&, const std::wstring&) {
            // The folder "no" does not exist, so the workbook cannot be created and the failure
            // path is taken.
            return std::make_shared<TExportExcelParam>(TExportExcelParam{(m_dir / "no" / "x.xlsx").wstring(), 1, 0});
        });
        auto failure = std::make_shared<std::wstring>();
        CShellBox::OnNextModalRun([](HWND box) { ClickFrame(box, FindElement(box, L"btnExportExcel")); });
        // Reads title and text of the box that opens after the failed write; it has to be closed
        // here, or the modal call below would not return.
        CShellBox::OnNextModalRun([failure](HWND box) {
            auto* title = dynamic_cast<CXStatic*>(FindElement(box, L"stTitle"));
            auto* text = dynamic_cast<CXStatic*>(FindElement(box, L"stText"));
            *failure = (title ? title->GetText() : L"") + L"|" + (text ? text->GetText() : L"");
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 1);
        EXPECT_EQ(*failure, L"导出失败|导出表格到excel文件失败，请更换保存路径再试。");
        SetFindShapeExcelAsk({});
    }
    // The drawing table: placed with the table tool by a click in the view, saved, read by ezdxf.
    CShellBox::OnNextModalRun([](HWND box) { ClickFrame(box, FindElement(box, L"btnExportCadTable")); });
    // The export returns before the table is in the drawing: it starts the table tool, and the
    // click that follows decides the place.
    EXPECT_EQ(CFindShapeRecWnd::ShowModal(m_frame->m_hWnd, view, view->GetEditor(), records), 1);
    td::PumpUntilIdle();
    auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetActiveToolId(), 160) << "the table tool places the records";
    const POINT p = ScreenOf(view, OdGePoint3d(150, 50, 0));
    Hover(p);
    td::Press(td::Button::Left);
    td::Release(td::Button::Left);
    td::PumpUntilIdle();
    const fs::path saved = m_dir / "with-table.dxf";
    ASSERT_EQ(view->GetDatabase()->writeFile(OdString::fromUtf8(saved.string().c_str()), OdDb::kDxf, OdDb::vAC32), eOk);
    const std::string texts = RunPython(kEzdxfMTexts, m_dir, "'" + saved.string() + "'");
    // A multiset keeps repeated texts, since "2" occurs twice: as the number of the second row and
    // as the count of the first record.
    std::multiset<std::string> cells;
    std::istringstream lines(texts);
    for (std::string line; std::getline(lines, line);) {
        cells.insert(line);
    }
    for (const char* cell : {"序号", "名称", "数量(个)", "1", "椅子", "2", "桌子", "5", "3", "图形1", "7", "共3种", "汇总",
                             "共14个"}) {
        EXPECT_GE(cells.count(cell), 1u) << cell << " in: " << texts;
    }
    // Five rows of three cells make 15 texts. The list above names the 14 different ones, so the
    // total shows that the repeated "2" is there and that nothing else was written.
    EXPECT_EQ(cells.size(), 15u) << texts;
}
