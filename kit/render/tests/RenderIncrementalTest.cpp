// The picture follows the database: after every edit, undo and redo the device repaints only what
// changed, and what it shows equals a fresh full rendering of the same database in the same view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/render/tests/RenderTestDb.h"

namespace fs = std::filesystem;
using namespace kgfx_test;

namespace {

// Pixels are stored row by row without padding, so the pixel at (x, y) is at y * width + x.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Picture pictureOf(OdGsBitmapDevice* device) {
    Picture p;
    cairo_surface_t* s = device->surface();
    // Cairo requires a flush before the pixel memory of a surface is read directly.
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    // The stride is in bytes and may exceed four times the width, so each row's start is found in
    // bytes before the pointer is read as 32-bit pixels.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The mask drops the top byte of each pixel, so only the colour takes part in comparisons.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    return p;
}

// A fresh device with a fresh cache, showing the same block with the same camera; every block reference
// draws its block itself there, so the followers' placed block pictures are checked against that too.
Picture freshPicture(OdDbDatabase* db, const OdDbObjectId& block, const OdGsView* like, long w, long h) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    // Follower leaves this setting as it is, so a comparison also sets the two ways of drawing a
    // block against each other.
    ctx->setBlockInstancing(false);
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    device->setLogicalPalette(odcmAcadPalette(0), 256);
    device->onSize(OdGsDCRect(0, w, 0, h));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(block, device.get(), ctx.get());
    // The same way to the same camera: curves are made at the deviation of the view that first asked.
    odGsZoomExtents(helper->activeView());
    // The zoom above fits the drawing as it is now, which an edit may have enlarged or shrunk.
    // Copying the follower's camera afterwards makes the pixels of both pictures line up again.
    helper->activeView()->setView(like->position(), like->target(), like->upVector(), like->fieldWidth(),
                                  like->fieldHeight());
    device->update();
    return pictureOf(device.get());
}

// Pixels that differ, and where the first one is.
std::string difference(const Picture& a, const Picture& b, int* count) {
    *count = 0;
    // Stays empty when the pictures are equal; otherwise it holds only the first position, while
    // count takes in all differing pixels.
    std::string where;
    // check renders both pictures with the same w and h, so they have the same number of pixels.
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) {
            // The index is turned back into a position: at width 320, index 645 is reported as
            // (5,2).
            if (++*count == 1)
                where = "first at (" + std::to_string(int(i) % a.width) + "," + std::to_string(int(i) / a.width) +
                        ")";
        }
    return where;
}

// A device following the database of one layout block, and its checks.
struct Follower {
    // A plain pointer that keeps nothing alive, so the database has to outlive the follower. The
    // tests declare the database first, which destroys it last.
    OdDbDatabase* db;
    OdDbObjectId block;
    long w, h;
    OdGiContextForDbDatabasePtr ctx;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;

    // The device gets its palette and size before the views are set up on it, and the camera is
    // placed before the first update. That update draws the whole block, so a test that reads
    // entitiesVectorized() after construction gets a baseline and then counts only the work its
    // own edits cause.
    Follower(OdDbDatabase* d, const OdDbObjectId& b, long width, long height) : db(d), block(b), w(width), h(height) {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        device = OdGsBitmapDevice::createObject();
        device->setLogicalPalette(odcmAcadPalette(0), 256);
        device->onSize(OdGsDCRect(0, w, 0, h));
        helper = OdDbGsManager::setupLayoutViews(block, device.get(), ctx.get());
        odGsZoomExtents(helper->activeView());
        device->update();
    }
    OdGsModel* model() const { return helper->gsModel(); }
    // Updates and compares with a fresh rendering; the step's name goes into the failure message.
    void check(const std::string& step) {
        // The same device and cache are kept from check to check, so something left stale by one
        // step can still show up in a later one. The fresh picture is made from nothing each time
        // and serves as the reference.
        device->update();
        int count = 0;
        std::string where = difference(pictureOf(device.get()), freshPicture(db, block, helper->activeView(), w, h), &count);
        // An EXPECT rather than an ASSERT, so the remaining steps still run and report under their
        // own names.
        EXPECT_EQ(0, count) << step << ": " << where;
    }
};

OdDbObjectId addEntity(OdDbDatabase* db, OdDbEntity* e) {
    // The block is open only for this one statement, so it is closed again before the caller goes
    // on.
    return openBlock(db->getModelSpaceId())->appendOdDbEntity(e);
}

// One recorded change, as the view makes them.
void recorded(OdDbDatabase* db, const std::function<void()>& change) {
    // The record is started before the change, so each change has a record of its own and one
    // undo() takes back one step. The loops that count undos against steps depend on this.
    db->startUndoRecord();
    change();
}

TEST(RenderIncremental, ScriptedEditsUndoAndRedoMatchAFreshRendering) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId red = addLayer(db.get(), L"RED", 1);
    OdDbObjectId blue = addLayer(db.get(), L"BLUE", 5);
    std::vector<OdDbObjectId> ids;
    // Overlapping lines and circles so drawing order shows in the pixels.
    for (int i = 0; i < 40; ++i) {
        OdDbLinePtr l = makeLine(i * 5.0, 0, 200 - i * 5.0, 100);
        // Odd lines go to RED and even ones to BLUE. Every third line also gets a colour of its
        // own, so a change of a layer's colour must reach some lines and leave others alone.
        l->setLayer(i % 2 ? red : blue);
        if (i % 3 == 0)
            l->setColorIndex(std::int16_t(1 + i % 6));
        ids.push_back(addEntity(db.get(), l.get()));
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setCenter(OdGePoint3d(i * 5.0, 50, 0));
        c->setRadius(10 + i % 7);
        c->setLayer(red);
        ids.push_back(addEntity(db.get(), c.get()));
    }
    Follower f(db.get(), db->getModelSpaceId(), 320, 200);
    // Read after the first full drawing. Redrawing some 80 entities in each of the seven steps
    // would add about 560, which is over the limit of 400 checked below.
    unsigned long vectorized = f.model()->entitiesVectorized();

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps build on each other and run in this order. The last two edit only a layer record,
    // so the entities on that layer have to change in the picture without having been opened
    // themselves.
    std::vector<Step> steps = {
        {"colour of one line",
         [&] { OdDbEntity::cast(ids[4].openObject(OdDb::kForWrite))->setColorIndex(3); }},
        {"circle moved",
         [&] {
             // The circle goes from (15, 50) to (120, 20), so the place it left has to be
             // repainted as well as the place it reached.
             OdDbCircle::cast(ids[7].openObject(OdDb::kForWrite))->setCenter(OdGePoint3d(120, 20, 0));
         }},
        {"line erased", [&] { ids[10].openObject(OdDb::kForWrite)->erase(true); }},
        {"line added",
         [&] {
             OdDbLinePtr l = makeLine(0, 100, 200, 0);
             l->setColorIndex(2);
             addEntity(db.get(), l.get());
         }},
        {"entity to another layer", [&] { OdDbEntity::cast(ids[12].openObject(OdDb::kForWrite))->setLayer(blue); }},
        {"layer colour",
         [&] { OdDbLayerTableRecord::cast(red.openObject(OdDb::kForWrite))->setColor(OdCmColor::fromACI(4)); }},
        {"layer off",
         [&] { OdDbLayerTableRecord::cast(blue.openObject(OdDb::kForWrite))->setIsOff(true); }},
    };
    for (const Step& s : steps) {
        recorded(db.get(), s.change);
        f.check(s.name);
    }
    // Entity edits redrew entities, not the drawing: far fewer than its 80 entities each time.
    EXPECT_LT(f.model()->entitiesVectorized() - vectorized, 400u);
    // Undo runs backwards: the first one takes back the last step, "layer off" at index 6, and the
    // name is looked up accordingly.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        db->undo();
        f.check(std::string("undo of ") + steps[steps.size() - 1 - i].name);
    }
    // Redo replays the steps in their first order, so here index i names the step directly.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        db->redo();
        f.check(std::string("redo of ") + steps[i].name);
    }
}

TEST(RenderIncremental, AnEntityEditRepaintsOnlyItsArea) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    std::vector<OdDbObjectId> ids;
    for (int i = 0; i < 2000; ++i) {
        OdDbLinePtr l = makeLine((i % 50) * 4.0, (i / 50) * 4.0, (i % 50) * 4.0 + 3, (i / 50) * 4.0 + 3);
        l->setColorIndex(1);
        ids.push_back(addEntity(db.get(), l.get()));
    }
    Follower f(db.get(), db->getModelSpaceId(), 400, 400);
    unsigned long before = f.model()->entitiesVectorized();
    // The opened entity is a temporary and is closed at the end of this statement, so the notice
    // is out before the next line asks the device.
    OdDbEntity::cast(ids[1234].openObject(OdDb::kForWrite))->setColorIndex(3);
    EXPECT_FALSE(f.device->isValid()) << "the reactor told the device";
    OdGsDCRect updated;
    // Called directly instead of through check, which would do the update itself and leave no
    // rectangle or frame kind to look at.
    f.device->update(&updated);
    EXPECT_EQ(1u, f.model()->entitiesVectorized() - before) << "only the edited entity is vectorised again";
    EXPECT_EQ(OdGsBitmapDevice::kPartial, f.device->lastFrameKind());
    // The bound is 3200 pixels, two percent of the frame. The edited line spans 3 units of a
    // drawing about 200 wide, so it covers only a few pixels each way.
    EXPECT_LT(updated.width() * updated.height(), 400 * 400 / 50) << "a small area is repainted";
    f.check("after the edit");
}

TEST(RenderIncremental, NoticesForUnknownOrErasedEntitiesAreIgnored) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId line = addEntity(db.get(), makeLine(0, 0, 100, 100).get());
    Follower f(db.get(), db->getModelSpaceId(), 100, 100);
    unsigned long before = f.model()->entitiesVectorized();
    // An entity of another block, never drawn by this cache; a null id; an erased entity told again.
    OdDbBlockTableRecordPtr other = OdDbBlockTableRecord::createObject();
    other->setName(L"OTHER");
    OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(other.get());
    OdDbObjectId foreign = other->appendOdDbEntity(makeLine(5, 5, 6, 6).get());
    // Lets go of the block, so that it is closed before the notices are sent.
    other = OdDbBlockTableRecordPtr();
    // The notices are sent to the model by hand, because this is how ids it has never drawn, or
    // null ones, can be put to it directly.
    f.model()->onModified(foreign, OdDbObjectId());
    f.model()->onErased(OdDbObjectId(), OdDbObjectId());
    f.model()->onAdded(OdDbObjectId(), OdDbObjectId());
    // This erase goes through the database in the ordinary way, and the check after it lets the
    // cache take it in. The two calls that follow then name an entity the cache has already
    // dropped.
    line.openObject(OdDb::kForWrite)->erase(true);
    f.check("after the erase");
    f.model()->onErased(line, db->getModelSpaceId());
    f.model()->onModified(line, db->getModelSpaceId());
    f.check("after notices for the erased entity");
    EXPECT_LE(f.model()->entitiesVectorized() - before, 3u) << "no whole regeneration";
}

std::vector<fs::path> sharedDrawings() {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and the caller's check for an empty list reports it.
    for (const auto& e : fs::directory_iterator(fs::path(NP_TEST_DATA_DIR) / "drawings", ec))
        if (e.path().extension() == ".dwg")
            out.push_back(e.path());
    // The order of a directory listing is unspecified; sorting makes every run take the drawings
    // in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

// Edits of a block's definition (and of a block nested in it) show in every reference, undo and redo too,
// while the references' pictures are placed from one picture of the block.
TEST(RenderIncremental, BlockDefinitionEditsShowInEveryReference) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    // Returns the new block's id only. The record itself is let go on return, so later code can
    // open the block by id.
    auto addBlock = [&](const wchar_t* name) {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
        b->setName(name);
        return OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(b.get());
    };
    auto addReference = [&](const OdDbObjectId& into, const OdDbObjectId& of, double x, double y, double turn) {
        OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
        r->setDatabaseDefaults(db.get());
        r->setBlockTableRecord(of);
        r->setPosition(OdGePoint3d(x, y, 0));
        r->setRotation(turn);
        return openBlock(into)->appendOdDbEntity(r.get());
    };
    const OdDbObjectId inner = addBlock(L"INNER"), cell = addBlock(L"CELL");
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setDatabaseDefaults(db.get());
    c->setRadius(2);
    const OdDbObjectId circle = openBlock(inner)->appendOdDbEntity(c.get());
    OdDbLinePtr l = makeLine(0, 0, 10, 0);
    l->setDatabaseDefaults(db.get());
    // Colour index 0 means by block: the line takes the colour of the reference it is drawn
    // through. One definition therefore appears in six colours, and a picture placed for one
    // reference must not bring along the colour of another.
    l->setColorIndex(0);
    const OdDbObjectId line = openBlock(cell)->appendOdDbEntity(l.get());
    // Held open, the two would never report their edits.
    c = OdDbCirclePtr();
    l = OdDbLinePtr();
    // INNER sits inside CELL, so an edit of the circle has to pass through two levels of blocks to
    // reach model space.
    addReference(cell, inner, 5, 5, 0);
    for (int i = 0; i < 24; ++i) {
        // Six columns and four rows, each reference turned 0.4 radians further than the one
        // before. Reference 7, for example, stands at (30, 25), is turned by 2.8 and has colour 2.
        OdDbObjectId r = addReference(db->getModelSpaceId(), cell, (i % 6) * 30.0, (i / 6) * 25.0, i * 0.4);
        OdDbEntity::cast(r.openObject(OdDb::kForWrite))->setColorIndex(std::int16_t(1 + i % 6));
    }
    Follower f(db.get(), db->getModelSpaceId(), 400, 300);
    // None of these steps opens a reference. Only the definitions change, and all 24 references
    // have to follow.
    std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"line of the block moved",
         [&] { OdDbLine::cast(line.openObject(OdDb::kForWrite))->setEndPoint(OdGePoint3d(6, 8, 0)); }},
        {"nested circle grown",
         [&] { OdDbCircle::cast(circle.openObject(OdDb::kForWrite))->setRadius(4); }},
        {"line added to the block",
         [&] {
             // n ends with the lambda, so the new line is closed before the check that follows the
             // step.
             OdDbLinePtr n = makeLine(0, 10, 10, 0);
             n->setDatabaseDefaults(db.get());
             openBlock(cell)->appendOdDbEntity(n.get());
         }},
        {"nested circle erased", [&] { circle.openObject(OdDb::kForWrite)->erase(true); }},
    };
    for (auto& [name, change] : steps) {
        recorded(db.get(), change);
        f.check(name);
    }
    // Walks the steps backwards, so that each name belongs to the change the undo has just taken
    // back.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        db->undo();
        f.check("undo " + it->first);
    }
    for (auto& step : steps) {
        db->redo();
        f.check("redo " + step.first);
    }
}

TEST(RenderIncremental, SharedDrawingsFollowEditsUndoAndRedo) {
    odKitInitialize();
    std::vector<fs::path> files = sharedDrawings();
    // Without drawings the loop would run zero times and the test would pass without having tested
    // anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        // Adds the drawing's name to every failure below, since the step names are the same for
        // all drawings.
        SCOPED_TRACE(path.filename().string());
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        // A drawing that cannot be read ends the whole test here, and those after it in the list
        // are not tried.
        ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(path.string())));
        // The steps of one block end with a redo, so its edits stay in the database. The paper
        // space round therefore starts from a drawing whose model space may already be changed.
        for (OdDbObjectId block : {db->getModelSpaceId(), db->getPaperSpaceId()}) {
            if (block.isNull())
                continue;
            Follower f(db.get(), block, 480, 320);
            std::vector<OdDbObjectId> ents;
            OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(block.openObject());
            // Viewports are still drawn and compared, but are not picked as entities to edit.
            for (const OdDbObjectId& id : b->entityIds())
                if (OdDbEntityPtr e = OdDbEntity::cast(id.openObject()); e && !OdDbViewport::cast(e.get()))
                    ents.push_back(id);
            // The block is let go before the steps run, as one of them opens it again to append a
            // line.
            b = OdDbBlockTableRecordPtr();
            // The steps take the first, the middle and the last entity. Three is the least that
            // keeps them apart, at indexes 0, 1 and 2; with two, the moved entity would also be
            // the erased one.
            if (ents.size() < 3)
                continue;
            std::vector<std::pair<std::string, std::function<void()>>> steps = {
                {"colour", [&] { OdDbEntity::cast(ents[0].openObject(OdDb::kForWrite))->setColorIndex(3); }},
                {"move",
                 [&] {
                     OdGeMatrix3d m;
                     m.setToTranslation(OdGeVector3d(5, 3, 0));
                     OdDbEntity::cast(ents[ents.size() / 2].openObject(OdDb::kForWrite))->transformBy(m);
                 }},
                {"erase", [&] { ents.back().openObject(OdDb::kForWrite)->erase(true); }},
                {"add",
                 [&] {
                     OdDbLinePtr l = makeLine(0, 0, 10, 10);
                     l->setDatabaseDefaults(db.get());
                     l->setColorIndex(2);
                     openBlock(block)->appendOdDbEntity(l.get());
                 }},
            };
            for (auto& [name, change] : steps) {
                recorded(db.get(), change);
                f.check(name);
            }
            for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
                db->undo();
                f.check("undo " + it->first);
            }
            for (auto& step : steps) {
                db->redo();
                f.check("redo " + step.first);
            }
        }
    }
}

}  // namespace

namespace {

TEST(RenderIncremental, ManyEntitiesAddedAtOnceLandInDrawingOrder) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    for (int i = 0; i < 100; ++i)
        addEntity(db.get(), makeLine(i, 0, 100 - i, 100).get());
    // The follower has already drawn the first 100 lines, so the later ones must be fitted into an
    // existing cache.
    Follower f(db.get(), db->getModelSpaceId(), 200, 200);
    // A paste: thousands of overlapping lines in alternating colours before the next paint.
    for (int i = 0; i < 2500; ++i) {
        // Each line passes through (50, 50), and neighbours in the order differ in colour, so a
        // chunk drawn out of turn changes pixels. No update runs inside the loop, so one update
        // takes in all 2500.
        OdDbLinePtr l = makeLine(0, i * 0.04, 100, 100 - i * 0.04);
        l->setColorIndex(std::int16_t(1 + i % 3));
        addEntity(db.get(), l.get());
    }
    f.check("after the paste");
    const OdGsBlockCache* cache = f.model()->peekBlockCache(f.helper->activeView()->items()[0].drawable.get());
    // Stops before the loop below would go through a null pointer.
    ASSERT_NE(nullptr, cache);
    std::size_t total = 0;
    for (const auto& c : cache->chunks) {
        // At this limit the 2600 entities need at least three chunks, so the paste cannot have
        // gone into a single one.
        EXPECT_LE(c->ids.size(), 1024u) << "chunks stay small enough to remake within a frame";
        total += c->ids.size();
    }
    // The 100 first lines and the 2500 pasted ones; an id that was lost or held twice would change
    // the sum.
    EXPECT_EQ(2600u, total);
    // And one more at the end, the way an editor adds one.
    OdDbLinePtr last = makeLine(0, 50, 100, 50);
    last->setColorIndex(6);
    addEntity(db.get(), last.get());
    f.check("after one more");
}

}  // namespace

namespace {

TEST(RenderIncremental, AFirstPictureWithoutASavedViewIsMadeForTheDrawingsScale) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(OdGePoint3d(0, 0, 0));
    // The large radius sets the drawing's scale far apart from a view one unit wide, so a curve
    // made for the wrong view gives itself away by its number of points.
    c->setRadius(10000);
    addEntity(db.get(), c.get());
    db->updateExt();
    // No saved view: the view is placed by zooming to the extents it first has to compute.
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    // The height of every viewport record is set to 0, so none of them offers a usable view to
    // start from.
    for (const OdDbObjectId& id : table->recordIds())
        OdDbViewportTableRecord::cast(id.openObject(OdDb::kForWrite))->setHeight(0);
    table = OdDbSymbolTablePtr();
    Follower f(db.get(), db->getModelSpaceId(), 400, 400);
    const OdGsBlockCache* cache = f.model()->peekBlockCache(f.helper->activeView()->items()[0].drawable.get());
    ASSERT_NE(nullptr, cache);
    // A single entity makes a single chunk, so the points counted next are those of the circle
    // alone.
    ASSERT_EQ(1u, cache->chunks.size());
    std::size_t points = cache->chunks[0]->list.points.size();
    // The circle is at most 200 pixels in radius. With 40 segments a chord strays about 0.6 pixel
    // from the arc, so fewer would look angular. The same closeness in a view one unit wide would
    // take thousands of points, far over the upper bound.
    EXPECT_GT(points, 40u);
    EXPECT_LT(points, 600u) << "a circle made for the screen, not for a view one unit wide";
    f.check("the first picture");
}

}  // namespace

namespace {

TEST(RenderIncremental, AModelEditSeenThroughAViewportRedrawsJustThatViewport) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr m = makeLine(-40, 0, 40, 0);
    m->setColorIndex(1);
    OdDbObjectId modelLine = addEntity(db.get(), m.get());
    m = OdDbLinePtr();  // closed: an object tells its reactors of changes when it is closed
    addPaperViewport(db.get(), OdGePoint3d(100, 50, 0), 200, 100, OdGePoint2d(100, 50), 100);
    addPaperViewport(db.get(), OdGePoint3d(60, 50, 0), 80, 80, OdGePoint2d(0, 0), 160);
    OdDbBlockTableRecordPtr paper = openBlock(db->getPaperSpaceId());
    // Many paper entities beside the viewport, in the same chunk.
    for (int i = 0; i < 300; ++i) {
        // These lines fill x from 110 to 199, to the right of the second viewport, which ends at x
        // = 100. None of them needs drawing again when the viewport's contents change.
        OdDbLinePtr l = makeLine(110 + (i % 30) * 3, 10 + (i / 30) * 8, 112 + (i % 30) * 3, 14 + (i / 30) * 8);
        l->setColorIndex(std::int16_t(2 + i % 4));
        paper->appendOdDbEntity(l.get());
    }
    // Closes paper space before the follower draws it.
    paper = OdDbBlockTableRecordPtr();
    Follower f(db.get(), db->getPaperSpaceId(), 400, 200);
    unsigned long before = f.model()->entitiesVectorized();

    // The edited line belongs to model space while the follower shows paper space, so the change
    // has to be traced to the viewport that displays it.
    recorded(db.get(), [&] { OdDbEntity::cast(modelLine.openObject(OdDb::kForWrite))->setColorIndex(3); });
    f.check("after the model edit");
    // Remaking the whole chunk would also count the 300 paper lines that share it.
    EXPECT_EQ(1u, f.model()->entitiesVectorized() - before) << "the viewport alone is drawn again";
    // The undo changes the model line too, so it has to reach the viewport in the same way as the
    // edit.
    db->undo();
    f.check("after the undo");
}

}  // namespace
