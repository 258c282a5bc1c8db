// A view of part of a drawing finds the cache chunks that may show there through the block's grid of
// chunks. The chunks hold entities in drawing order, each spread over the whole drawing: the picture
// found through the grid must be the one painted from every chunk, pixel for pixel (the same entities,
// in the same order), zoomed in or out, in one go or in bands, after edits that move entities out of
// the cells they were listed in, add many or erase some, and on the shared drawings.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSolid.h"
#include "kit/io/KitStartup.h"
#include "kit/render/tests/RenderTestDb.h"

namespace fs = std::filesystem;
using namespace kgfx_test;

namespace {

constexpr double kWidth = 1000, kHeight = 600;

void addSquare(OdDbBlockTableRecord* ms, OdDbDatabase* db, double x, double y, double side, std::int16_t aci) {
    OdDbSolidPtr s = OdDbSolid::createObject();
    s->setDatabaseDefaults(db);
    s->setPointAt(0, OdGePoint3d(x, y, 0));
    s->setPointAt(1, OdGePoint3d(x + side, y, 0));
    s->setPointAt(2, OdGePoint3d(x, y + side, 0));
    s->setPointAt(3, OdGePoint3d(x + side, y + side, 0));
    s->setColorIndex(aci);
    ms->appendOdDbEntity(s.get());
}

// Filled squares and short lines scattered over the drawing in random order, so every chunk of the
// cache reaches all over it; then, far later in drawing order (other chunks), a square of another
// colour over each of the first ones, shifted by half its side: where they overlap the later one
// shows. One long diagonal over everything.
struct Spread {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    std::vector<OdGePoint2d> under;  // the first squares' corners
    static constexpr double kSide = 4;
    static constexpr int kOver = 1500;
    explicit Spread(int scattered) {
        OdDbBlockTableRecordPtr ms = openBlock(db->getModelSpaceId());
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> ux(0, kWidth), uy(0, kHeight), ud(-6, 6);
        for (int i = 0; i < kOver; ++i) {
            under.emplace_back(ux(rng), uy(rng));
            addSquare(ms.get(), db.get(), under.back().x, under.back().y, kSide, 1);
        }
        for (int i = 0; i < scattered; ++i) {
            double x = ux(rng), y = uy(rng);
            if (i % 3 == 0) {
                addSquare(ms.get(), db.get(), x, y, 2, std::int16_t(2 + i % 5));
            } else {
                OdDbLinePtr l = makeLine(x, y, x + ud(rng), y + ud(rng));
                l->setColorIndex(std::int16_t(1 + i % 7));
                ms->appendOdDbEntity(l.get());
            }
        }
        for (const OdGePoint2d& p : under)
            addSquare(ms.get(), db.get(), p.x + kSide / 2, p.y + kSide / 2, kSide, 3);
        ms->appendOdDbEntity(makeLine(0, 0, kWidth, kHeight).get());
    }
};

// A device over model space painting in one go (one thread) or in bands of rows side by side.
struct Device {
    OdGiContextForDbDatabasePtr ctx;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;
    Device(OdDbDatabase* db, std::int16_t threads, long w = 480, long h = 320) {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        device = OdGsBitmapDevice::createObject();
        odGsSetProperty(device.get(), L"MaxRegenThreads", threads);
        odGsSetProperty(device.get(), L"AntiAliasing", false);
        device->onSize(OdGsDCRect(0, w, 0, h));
        helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
        odGsZoomExtents(view());
        device->update();
    }
    OdGsView* view() const { return helper->activeView(); }
    const OdGsBlockCache* cache() const { return helper->gsModel()->peekBlockCache(view()->items()[0].drawable.get()); }
    void look(double cx, double cy, double w) {
        const double h = w * double(device->height()) / double(device->width());
        view()->setView(OdGePoint3d(cx, cy, 1), OdGePoint3d(cx, cy, 0), OdGeVector3d(0, 1, 0), w, h);
    }
    std::vector<std::uint32_t> pixels() const {
        cairo_surface_t* s = device->surface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::vector<std::uint32_t> out;
        for (long y = 0; y < device->height(); ++y)
            for (long x = 0; x < device->width(); ++x)
                out.push_back(reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] &
                              0xFFFFFF);
        return out;
    }
    // The colour at a world point.
    std::uint32_t at(double x, double y) const {
        OdGePoint3d p(x, y, 0);
        p.transformBy(view()->worldToDeviceMatrix());
        return pixels()[std::size_t(long(p.y) * device->width() + long(p.x))];
    }
    // The whole view painted again, its chunks found through the grid or not.
    std::vector<std::uint32_t> paint(bool cells) {
        odGsSetChunkCellsUsed(cells);
        device->invalidate();
        device->update();
        odGsSetChunkCellsUsed(true);
        return pixels();
    }
};

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

std::size_t inked(const std::vector<std::uint32_t>& p) {
    std::size_t n = 0;
    for (std::uint32_t c : p)
        n += c != 0;
    return n;
}

struct Look {
    std::string name;
    double cx, cy, w;
};

// Every look painted through the grid and from every chunk. Besides fixed looks, small ones centred on
// some of the first squares (so they show something). The grid must have been asked for the small
// looks and have left chunks out (else the test proves nothing).
void expectSamePictures(Device& d, const Spread& s, const char* when) {
    std::vector<Look> looks{
        {"extents", kWidth / 2, kHeight / 2, kWidth * 1.1},
        {"a quarter", kWidth / 4, kHeight / 4, kWidth / 4},
        {"a hundredth, the middle", kWidth / 2, kHeight / 2, kWidth / 100},
        {"a hundredth, a corner", 3, 3, kWidth / 100},
        {"a hundredth, the far edge", kWidth - 2, kHeight / 3, kWidth / 100},
        {"past the drawing", kWidth * 2, kHeight * 2, kWidth / 50},
    };
    for (std::size_t i = 0; i < s.under.size(); i += 300)
        looks.push_back({"a thousandth, square " + std::to_string(i), s.under[i].x + Spread::kSide / 2,
                         s.under[i].y + Spread::kSide / 2, kWidth / 1000});
    for (const Look& look : looks) {
        SCOPED_TRACE(std::string(when) + ": " + look.name);
        d.look(look.cx, look.cy, look.w);
        const std::vector<std::uint32_t> every = d.paint(false), cells = d.paint(true);
        EXPECT_EQ(0u, differing(every, cells));
        if (look.w <= kWidth / 1000) {
            EXPECT_GT(inked(cells), 0u) << "the look shows something";
        }
        if (look.w <= kWidth / 100 && look.cx < kWidth) {
            std::vector<std::uint32_t> found;
            ASSERT_TRUE(d.cache()->chunksIn(look.cx - look.w, look.cy - look.w, look.cx + look.w, look.cy + look.w, found));
            EXPECT_LT(found.size(), d.cache()->chunks.size()) << "a small look leaves chunks out";
        }
    }
}

TEST(RenderChunkCells, PicturesThroughTheGridAreThoseOfEveryChunk) {
    Spread s(20000);
    for (std::int16_t threads : {std::int16_t(1), std::int16_t(8)}) {
        SCOPED_TRACE(threads == 1 ? "one go" : "bands");
        Device d(s.db.get(), threads);
        ASSERT_TRUE(d.cache()->chunkCells().valid);
        ASSERT_GT(d.cache()->chunks.size(), 20u) << "many chunks, each over the whole drawing";
        expectSamePictures(d, s, "as read");
        // Draw order kept: where a square and its later twin overlap, the later one's colour shows.
        for (std::size_t i = 0; i < s.under.size(); i += 250) {
            const OdGePoint2d& p = s.under[i];
            d.look(p.x + Spread::kSide * 0.75, p.y + Spread::kSide * 0.75, Spread::kSide * 4);
            d.paint(true);
            EXPECT_EQ(0x00FF00u, d.at(p.x + Spread::kSide * 0.75, p.y + Spread::kSide * 0.75)) << i;
        }
    }
}

// The chunks of a few entities (a click's highlight), found by a look through the chunks, are those the
// map of every entity names: for entities of first and last chunks, one asked twice, a null id and an
// id the block does not hold.
TEST(RenderChunkCells, TheChunksOfAFewEntitiesAreThoseOfTheMap) {
    Spread s(6000);
    Device d(s.db.get(), 1);
    const OdGsBlockCache& cache = *d.cache();
    ASSERT_GT(cache.chunks.size(), 10u);
    std::vector<OdDbObjectId> asked;
    std::vector<std::uint32_t> truth;
    for (std::uint32_t c : {std::uint32_t(0), std::uint32_t(3), std::uint32_t(cache.chunks.size() - 1)}) {
        for (std::size_t k : {std::size_t(0), cache.chunks[c]->ids.size() - 1}) {
            asked.push_back(cache.chunks[c]->ids[k]);
            truth.push_back(c);
        }
    }
    asked.push_back(asked[2]);
    truth.push_back(truth[2]);
    asked.push_back(OdDbObjectId());
    truth.push_back(UINT32_MAX);
    asked.push_back(s.db->getModelSpaceId());
    truth.push_back(UINT32_MAX);
    std::vector<std::uint32_t> few;
    cache.chunksOf(asked, few, 1);
    EXPECT_EQ(few, truth);
    // Many ask the map, which then answers the few as well.
    std::vector<OdDbObjectId> many(cache.chunks[1]->ids.begin(), cache.chunks[1]->ids.end());
    std::vector<std::uint32_t> ofMany;
    cache.chunksOf(many, ofMany, 4);
    EXPECT_EQ(ofMany, std::vector<std::uint32_t>(many.size(), 1u));
    std::vector<std::uint32_t> mapped;
    cache.chunksOf(asked, mapped, 1);
    EXPECT_EQ(mapped, truth);
}

// The chunk and slot of an entity, for an edit of one: the first few look-ups go through the chunks,
// later ones through the map, and both answer alike (first and last chunks and slots, a null id, an
// id the block does not hold).
TEST(RenderChunkCells, AnEntityIsFoundAlikeWithAndWithoutTheMap) {
    Spread s(6000);
    Device d(s.db.get(), 1);
    const OdGsBlockCache& cache = *d.cache();
    ASSERT_GT(cache.chunks.size(), 10u);
    struct Case {
        OdDbObjectId id;
        bool held;
        std::uint32_t chunk, slot;
    };
    std::vector<Case> cases;
    for (std::uint32_t c : {std::uint32_t(0), std::uint32_t(5), std::uint32_t(cache.chunks.size() - 1)}) {
        for (std::uint32_t k : {std::uint32_t(0), std::uint32_t(cache.chunks[c]->ids.size() - 1)}) {
            cases.push_back({cache.chunks[c]->ids[k], true, c, k});
        }
    }
    cases.push_back({OdDbObjectId(), false, 0, 0});
    cases.push_back({s.db->getModelSpaceId(), false, 0, 0});
    // Twice through: the look-ups of the first pass are as many as go through the chunks, so those of
    // the second ask the map.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            std::uint32_t chunk = UINT32_MAX, slot = UINT32_MAX;
            ASSERT_EQ(cache.find(c.id, chunk, slot), c.held) << "pass " << pass;
            if (c.held) {
                EXPECT_EQ(chunk, c.chunk) << "pass " << pass;
                EXPECT_EQ(slot, c.slot) << "pass " << pass;
            }
        }
    }
}

// Each entity of the cache, looked up alone (as one edit does, without the map), is found at its chunk
// and slot, and a few asked together at their chunks: the look-ups skip the chunks whose range of ids
// cannot hold them, and those ranges must follow entities put in and chunks split.
void expectEachEntityFound(const OdGsBlockCache& cache, const char* when) {
    SCOPED_TRACE(when);
    std::size_t checked = 0;
    std::vector<OdDbObjectId> few;
    std::vector<std::uint32_t> fewTruth;
    for (std::uint32_t c = 0; c < cache.chunks.size(); ++c) {
        const auto& ids = cache.chunks[c]->ids;
        for (std::uint32_t k = 0; k < ids.size(); k += (k + 1 == ids.size() || ids.size() < 3) ? 1 : 1 + ids.size() / 3) {
            cache.countFindsAfresh();
            std::uint32_t chunk = UINT32_MAX, slot = UINT32_MAX;
            ASSERT_TRUE(cache.find(ids[k], chunk, slot)) << "chunk " << c << " slot " << k;
            EXPECT_EQ(chunk, c);
            EXPECT_EQ(slot, k);
            if (few.size() < 20 && (c + k) % 7 == 0) {
                few.push_back(ids[k]);
                fewTruth.push_back(c);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, cache.chunks.size());
    std::vector<std::uint32_t> found;
    cache.chunksOf(few, found, 1);
    EXPECT_EQ(found, fewTruth);
}

// Entities added one at a time, each followed by a refresh, never make the map: each is put in the
// last chunk (whose ids then reach past the others') until it splits, and is found without the map.
TEST(RenderChunkCells, EntitiesAddedOneAtATimeAreFoundWithoutTheMap) {
    struct SmallChunks {
        SmallChunks() { odGsSetChunkEntities(8); }
        ~SmallChunks() { odGsSetChunkEntities(512); }
    } smallChunks;
    Spread s(600);
    Device d(s.db.get(), 1);
    const std::size_t chunksBefore = d.cache()->chunks.size();
    expectEachEntityFound(*d.cache(), "as made");
    for (int i = 0; i < 40; ++i) {
        addSquare(openBlock(s.db->getModelSpaceId()).get(), s.db.get(), 10 + i, 10, 0.5, 3);
        d.device->update();
    }
    EXPECT_GT(d.cache()->chunks.size(), chunksBefore) << "the last chunk split";
    expectEachEntityFound(*d.cache(), "after adding");
    // An entity moved: looked up by itself, then found where it was.
    const auto& chunks = d.cache()->chunks;
    OdDbLinePtr line;
    for (std::size_t c = chunks.size() / 2; c < chunks.size() && line.isNull(); ++c)
        for (const OdDbObjectId& id : chunks[c]->ids)
            if (OdDbLine::cast(id.openObject())) {
                line = OdDbLine::cast(id.openObject(OdDb::kForWrite));
                break;
            }
    ASSERT_FALSE(line.isNull());
    line->setStartPoint(OdGePoint3d(1, 1, 0));
    line = OdDbLinePtr();
    d.device->update();
    expectEachEntityFound(*d.cache(), "after a move");
    expectSamePictures(d, s, "after adding one at a time");
}

TEST(RenderChunkCells, EditsThatMoveAddOrEraseEntitiesLoseNothing) {
    Spread s(20000);
    Device d(s.db.get(), 8);
    ASSERT_TRUE(d.cache()->chunkCells().valid);
    OdDbBlockTableRecordPtr ms = openBlock(s.db->getModelSpaceId());
    OdDbObjectIdArray ids = ms->entityIds();
    ms = OdDbBlockTableRecordPtr();
    // A line from near the lower left corner moved to the upper right one, where its chunk has
    // nothing in the grid: it must still be painted there.
    OdDbLinePtr moved;
    for (const OdDbObjectId& id : ids)
        if (OdDbLinePtr l = OdDbLine::cast(id.openObject()); l && l->startPoint().x < 100 && l->startPoint().y < 100) {
            moved = OdDbLine::cast(id.openObject(OdDb::kForWrite));
            break;
        }
    ASSERT_FALSE(moved.isNull());
    moved->setStartPoint(OdGePoint3d(kWidth - 6, kHeight - 6, 0));
    moved->setEndPoint(OdGePoint3d(kWidth - 2, kHeight - 2, 0));
    moved->setColorIndex(6);
    moved = OdDbLinePtr();
    d.look(kWidth - 4, kHeight - 4, 10);
    d.device->update();
    EXPECT_EQ(0xFF00FFu, d.at(kWidth - 4, kHeight - 4)) << "the moved line shows where it went";
    expectSamePictures(d, s, "after a move");
    // Many entities added at one place (the last chunk splits, the later chunks move up) and some erased.
    {
        OdDbBlockTableRecordPtr block = openBlock(s.db->getModelSpaceId());
        for (int i = 0; i < 3000; ++i)
            addSquare(block.get(), s.db.get(), 500 + (i % 60) * 0.1, 300 + (i / 60) * 0.1, 0.05, 4);
    }
    for (std::size_t i = 0; i < ids.size(); i += 97)
        OdDbEntity::cast(ids[i].openObject(OdDb::kForWrite))->erase();
    d.look(503, 302.5, 10);
    d.device->update();
    EXPECT_EQ(0x00FFFFu, d.at(503, 302.5)) << "the added squares show";
    expectSamePictures(d, s, "after adding and erasing");
    // A highlighted entity is drawn over the picture through the grid as well.
    d.view()->highlight(ids[1]);
    expectSamePictures(d, s, "highlighted");
}

TEST(RenderChunkCells, TheSharedDrawingsLookTheSameThroughTheGrid) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "shared drawings not found at " << dir.string();
    odKitInitialize();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".dwg" || e.path().extension() == ".dxf")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    // The shared drawings are small: chunks of a few entities make many chunks of each, as a large
    // drawing has, with text, hatches, references and dimensions among them.
    struct SmallChunks {
        SmallChunks() { odGsSetChunkEntities(8); }
        ~SmallChunks() { odGsSetChunkEntities(512); }
    } smallChunks;
    int gridded = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(f.string())));
        Device d(db.get(), 8, 640, 400);
        const OdGsBlockCache* cache = d.cache();
        if (!cache || !cache->chunkCells().valid)
            continue;
        ++gridded;
        OdGePoint3d lo, hi;
        d.view()->drawingExtents(lo, hi);
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        // The extents, then windows of a tenth and a fiftieth of the width over the drawing.
        std::vector<Look> looks{{"extents", (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, w * 1.05}};
        for (double share : {10.0, 50.0})
            for (double fx : {0.25, 0.5, 0.75})
                for (double fy : {0.3, 0.6})
                    looks.push_back({"window", lo.x + w * fx, lo.y + h * fy, w / share});
        for (const Look& look : looks) {
            SCOPED_TRACE(look.name + " at " + std::to_string(look.cx) + "," + std::to_string(look.cy) + " width " +
                         std::to_string(look.w));
            d.look(look.cx, look.cy, look.w);
            EXPECT_EQ(0u, differing(d.paint(false), d.paint(true)));
        }
    }
    EXPECT_GT(gridded, 10) << "the shared drawings are cut into chunks found through the grid";
}

}  // namespace
