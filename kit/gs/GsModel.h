#pragma once
// A graphics model caches what its drawables look like (their display lists), so redraws of an
// unchanged drawing cost only painting. A database block (model space, a layout) is cached in chunks
// of consecutive entities, each with a spatial grid over its primitives, so a view paints only what
// lies in it; the model follows the database through its reactors and re-vectorises only the
// entities that changed (and those that use a changed layer, linetype, style or block), logging the
// areas that changed so the views repaint just those.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/gi/GiDisplayList.h"
#include "kit/gi/GiDrawable.h"
#include "kit/runtime/RxObject.h"

class OdDbDatabase;
class OdDbObject;
class OdDbDatabaseReactor;
class OdGiContextForDbDatabase;
class OdGsView;

// A box in layout units.
struct OdGsBox {
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    bool isEmpty() const { return !(xmin <= xmax && ymin <= ymax); }
    void add(const OdGsBox& b) {
        if (b.isEmpty())
            return;
        xmin = xmin < b.xmin ? xmin : b.xmin;
        ymin = ymin < b.ymin ? ymin : b.ymin;
        xmax = xmax > b.xmax ? xmax : b.xmax;
        ymax = ymax > b.ymax ? ymax : b.ymax;
    }
    // Within +-1e20 (NaN fails too): coordinates beyond come from damaged files and must not rule
    // zoom-to-extents.
    bool isSane() const {
        constexpr double kFar = 1e20;
        return xmin >= -kFar && ymin >= -kFar && xmax <= kFar && ymax <= kFar;
    }
    bool intersects(double x0, double y0, double x1, double y1) const {
        return !isEmpty() && xmax >= x0 && xmin <= x1 && ymax >= y0 && ymin <= y1;
    }
};

// Consecutive entities of a cached block (in drawing order) and their primitives.
struct OdGsCacheChunk {
    OdGiDisplayList list;
    std::vector<OdDbObjectId> ids;
    std::vector<std::uint32_t> firstPrim;  // per entity its first primitive; one more at the end
    // Per entity its box in the drawing's extents (empty: draws nothing or erased) is the box of its
    // primitives' points; the few whose box is another (construction lines, block pictures, absurd
    // coordinates) keep theirs here, by slot, ascending.
    std::vector<std::pair<std::uint32_t, OdGsBox>> ownBoxes;
    std::vector<std::uint8_t> stale;       // per entity: to be vectorised again
    // Per entity what else its picture depends on (OdGsCacheChunk::k...).
    std::vector<std::uint8_t> kinds;
    enum Kind : std::uint8_t { kPlain = 0, kText = 1, kDrawsBlocks = 2, kViewport = 3 };
    bool anyStale = true;
    double deviation = 0;
    bool curved = false;        // holds entities whose look depends on the chord deviation
    bool dependsOnAll = false;  // holds entities that draw other blocks or the model (references, viewports)
    bool hasText = false;       // holds entities that depend on text or dimension styles
    std::set<OdDbObjectId> records;  // layers and linetypes its entities name
    OdGsBox box;                     // of all its entities (what counts in the drawing's extents)
    OdGsBox primBox;                 // of all its primitives (construction lines too)

    // Spatial grid over the primitives: cells of the chunk's box, each listing its primitives.
    double gx0 = 0, gy0 = 0, gcw = 1, gch = 1;
    int gnx = 0, gny = 0;
    std::vector<std::uint32_t> cellStart;  // gnx * gny + 1
    std::vector<std::uint32_t> cellPrims;
    std::vector<std::uint32_t> wide;  // primitives too large for the grid, always candidates
    // Whether id may be among ids: a look-up of a few entities asks only the chunks whose range of
    // ids (by address) holds it. Ids are made in drawing order, so the ranges seldom overlap.
    bool mayHold(const OdDbObjectId& id) const {
        if (idsRanged != ids.size())
            takeIdRange();
        const auto at = reinterpret_cast<std::uintptr_t>(id.stub());
        return at >= idLow && at <= idHigh;
    }
    // An entity put in: the range grows to hold it.
    void widenIdRange(const OdDbObjectId& id) {
        const auto at = reinterpret_cast<std::uintptr_t>(id.stub());
        if (idsRanged + 1 == ids.size()) {
            idLow = std::min(idLow, at);
            idHigh = std::max(idHigh, at);
            idsRanged = ids.size();
        }
    }
    OdGsBox extentsOf(std::size_t slot) const;
    // The entity's box when it keeps one of its own (else its box is its primitives' points' box).
    const OdGsBox* ownBoxOf(std::size_t slot) const;
    void buildGrid();
    // Indices of the primitives whose boxes may meet the rectangle, ascending; false when the whole
    // chunk is better painted without the grid (the rectangle covers most of it).
    bool query(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) const;

private:
    void takeIdRange() const;
    // The range may be wider than the ids (those cut off by a split), never narrower; it is taken
    // again whenever the count of ids is not the one it was taken at.
    mutable std::uintptr_t idLow = 1, idHigh = 0;
    mutable std::size_t idsRanged = SIZE_MAX;
};

// Which chunk holds an entity, in parts by the id's hash, each an open-addressed table (no node per
// entity): the parts of a large block's map are filled side by side, each by one thread.
class OdGsChunkMap {
public:
    static constexpr unsigned kParts = 16;
    static std::uint64_t hashOf(const void* stub) {
        return std::uint64_t(reinterpret_cast<std::uintptr_t>(stub)) * 0x9E3779B97F4A7C15ull;
    }
    // The top bits pick the part, lower ones the slot in it.
    static unsigned partOf(const OdDbObjectId& id) { return unsigned(hashOf(id.stub()) >> 60); }
    // The chunk of id, or null when none is noted.
    const std::uint32_t* find(const OdDbObjectId& id) const { return m_parts[partOf(id)].find(id); }
    void set(const OdDbObjectId& id, std::uint32_t chunk) { m_parts[partOf(id)].set(id, chunk); }
    void clear() {
        for (auto& part : m_parts)
            part = Part();
    }

    class Part {
    public:
        const std::uint32_t* find(const OdDbObjectId& id) const;
        void set(const OdDbObjectId& id, std::uint32_t chunk);
        // Room for n entities without growing.
        void reserve(std::size_t n);

    private:
        struct Slot {
            const void* key = nullptr;
            std::uint32_t chunk = 0;
        };
        static std::size_t slotIn(const void* stub, std::size_t size) {
            return std::size_t(hashOf(stub) >> 20) & (size - 1);
        }
        std::vector<Slot> m_slots;  // a power of two long, at most seven tenths full
        std::size_t m_used = 0;
    };
    Part& part(unsigned i) { return m_parts[i]; }

private:
    std::array<Part, kParts> m_parts;
};

// The cache of one database block.
struct OdGsBlockCache {
    OdDbObjectId blockId;
    std::vector<std::unique_ptr<OdGsCacheChunk>> chunks;
    // Notes that the chunk holds id, once the map is made.
    void noteChunk(const OdDbObjectId& id, std::uint32_t chunk) {
        if (m_mapped)
            m_chunkOf.set(id, chunk);
    }
    void forgetChunks() {
        m_chunkOf.clear();
        m_mapped = false;
        m_unmappedFinds = 0;
    }
    std::set<OdDbObjectId> hiddenLayers;
    // Entities reported new (their block may list them only once the report is over): placed at the
    // next refresh when the block holds them by then.
    std::vector<OdDbObjectId> pending;
    bool built = false;
    OdGsBox extents() const;
    // The chunk and slot of an entity; false when the cache does not hold it.
    bool find(const OdDbObjectId& id, std::uint32_t& chunk, std::uint32_t& slot) const;
    // The look-ups of the next change are counted from none (at each refresh): a change of a few
    // entities never makes the map, however many such changes come one after another.
    void countFindsAfresh() const { m_unmappedFinds = 0; }
    // The chunk noted for an entity (null when none). Several threads may look up side by side once
    // mapIfNeeded has been called on one.
    void mapIfNeeded() const {
        if (!m_mapped)
            mapChunks();
    }
    const std::uint32_t* chunkNoted(const OdDbObjectId& id) const {
        mapIfNeeded();
        return m_chunkOf.find(id);
    }
    // Into out, for each of ids, the chunk that holds it (UINT32_MAX for none). A few entities (the
    // one a click selects) are found by one look through the chunks: the map of a million entities
    // is tens of megabytes, made only for many.
    void chunksOf(const std::vector<OdDbObjectId>& ids, std::vector<std::uint32_t>& out, unsigned threads) const;

    // A grid over the whole block listing, per cell, the chunks that have primitives there: a chunk's
    // entities follow one another in drawing order and may lie anywhere, so without it a view showing
    // a small part of a large drawing asks every chunk. Made with the cache and kept up to date with it.
    struct ChunkCells {
        double x0 = 0, y0 = 0, cw = 1, ch = 1;
        int nx = 0, ny = 0;
        std::vector<std::uint32_t> cellStart;   // nx * ny + 1
        // Chunk numbers in two bytes: the grid is a large part of the cache of a large drawing, and
        // 65,535 chunks are 33 million entities.
        using Chunk = std::uint16_t;
        static constexpr std::size_t kMostChunks = 0xFFFF;
        std::vector<Chunk> cellChunks;  // per cell its chunks, ascending
        // Chunks asked wherever the view is (ascending): those with primitives without a box or over
        // much of the grid, and those remade since the grid was.
        std::vector<std::uint32_t> loose;
        bool valid = false;
    };
    const ChunkCells& chunkCells() const { return m_cells; }
    // Into out the chunks, ascending (in drawing order), that may have primitives meeting the
    // rectangle; false when every chunk is to be asked (no grid, or the rectangle covers much of it).
    bool chunksIn(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) const;
    // The grid made again from the chunks as they are (threads: how many may share the work).
    void buildCells(unsigned threads);
    // The primitives of a chunk changed, or a chunk was put in after index (the later ones move up).
    void chunkRemade(std::uint32_t index);
    void chunkInsertedAfter(std::uint32_t index);
    // Remade when chunks changed since it was made are many enough to cost more than a new one.
    bool cellsWorthRemaking() const {
        return !m_cells.valid || m_cells.loose.size() > std::max<std::size_t>(32, chunks.size() / 32);
    }

private:
    void mapChunks() const;
    // entity -> chunk, made at the first look-up: a picture drawn once (an export, a thumbnail)
    // never asks, and a map of a million entities is a large part of the cache.
    mutable OdGsChunkMap m_chunkOf;
    mutable bool m_mapped = false;
    mutable std::size_t m_unmappedFinds = 0;  // find()s answered without the map
    ChunkCells m_cells;
};

// Whether paints find their chunks through the block's grid (the default); without it every chunk is
// asked, which the tests and benchmarks compare with.
void odGsSetChunkCellsUsed(bool used);
bool odGsChunkCellsUsed();
// Entities per chunk of the caches made from now on (512 unless set): tests cut small drawings into
// many chunks with it.
void odGsSetChunkEntities(std::size_t entities);

class OdGsModel : public OdRxObject {
public:
    OdGsModel();
    ~OdGsModel() override;

    // Layers of drawing. The background layers kUserBg1..kUserBg3 (a grid) are painted beneath the
    // main drawing, bottom to top; the rest above it in the order listed. Models of any type but kMain
    // are overlays on their own: changing one repaints the view from its retained picture of the main
    // drawing and never regenerates the main drawing.
    enum RenderType {
        kMain = 0,
        kSprite,
        kDirect,
        kHighlighted,
        kHighlightedTop,
        kUserFg1,
        kUserFg2,
        kUserFg3,
        kUserBg1,
        kUserBg2,
        kUserBg3
    };
    enum InvalidationHint {
        kInvalidateIsolines,
        kInvalidateViewportCache,
        kInvalidateAll,
        kInvalidateAllStatic
    };
    // Painting order of a render type: negative beneath the main drawing (0), positive above it.
    static int paintOrder(RenderType type);

    RenderType renderType() const { return m_renderType; }
    void setRenderType(RenderType t);
    bool isOverlay() const { return m_renderType != kMain; }

    // Follows the database through a reactor of its own until detached or the database goes.
    void attachDatabase(OdDbDatabase* db);
    void detachDatabase();
    OdDbDatabase* attachedDatabase() const { return m_db; }

    // Everything regenerated at the next paint.
    void invalidate(InvalidationHint hint = kInvalidateAll);
    // Changes of drawables or database objects. parent is the owner (null when unknown). An object the
    // cache has never held, or one already erased, changes nothing.
    void onAdded(OdGiDrawable* added, OdGiDrawable* parent);
    void onAdded(const OdDbObjectId& added, const OdDbObjectId& parent);
    void onModified(OdGiDrawable* modified, OdGiDrawable* parent);
    void onModified(const OdDbObjectId& modified, const OdDbObjectId& parent);
    void onErased(OdGiDrawable* erased, OdGiDrawable* parent);
    void onErased(const OdDbObjectId& erased, const OdDbObjectId& parent);

    // Cache of transient drawables for views: the key is the drawable the view holds; deviation is what
    // it was made at.
    struct Entry {
        std::shared_ptr<OdGiDisplayList> list;
        double deviation = 0;
        bool valid = false;
    };
    std::shared_ptr<OdGiDisplayList> cached(const OdGiDrawable* root, double deviation) const;
    void store(const OdGiDrawable* root, std::shared_ptr<OdGiDisplayList> list, double deviation);
    void forget(const OdGiDrawable* root);
    // A view lets go of root: forgotten unless another view of this model still shows it (tiled
    // views share one cache of model space).
    void forgetUnlessShown(const OdGiDrawable* root, const OdGsView* by);

    // The cache of a database block drawn by root, brought up to date (stale entities vectorised
    // again, chunks made at a much coarser deviation than asked remade when regenCoef >= 1).
    // threads: how many workers may vectorise a first build. Changed areas are logged.
    OdGsBlockCache* blockCache(const OdGiDrawable* root, const OdDbObjectId& blockId, OdGiContextForDbDatabase* ctx,
                               double deviation, const std::set<OdDbObjectId>& hiddenLayers, double regenCoef,
                               unsigned threads);
    // The cache as it stands (null when there is none), without bringing it up to date.
    const OdGsBlockCache* peekBlockCache(const OdGiDrawable* root) const;

    // Counts regenerations (whole lists or chunks made), so callers can see a redraw reused the cache.
    unsigned long regenerations() const { return m_regens; }
    // Entities vectorised since the model was made.
    unsigned long entitiesVectorized() const { return m_entitiesVectorized; }

    // Areas (layout units) that changed, each with a serial number; a view asks for those after the
    // serial it saw last. Returns the newest serial; whole is set when the log no longer reaches back.
    unsigned long changesSince(unsigned long serial, std::vector<OdGsBox>& boxes, bool& whole) const;
    unsigned long changeSerial() const { return m_serial; }

    // Views showing this model's drawables, told when it changes.
    void addView(OdGsView* view);
    void removeView(OdGsView* view);

private:
    class Reactor;
    friend class Reactor;
    void dropAll();
    void objectChanged(const OdDbObject* obj, int kind);  // 0 added, 1 modified, 2 erased
    void markStale(OdGsBlockCache& cache, std::uint32_t chunk, std::uint32_t slot);
    // Marks stale, in the chunks that `which` picks, the entities whose kind `kinds` picks.
    void markChunks(const std::function<bool(const OdGsCacheChunk&)>& which,
                    const std::function<bool(std::uint8_t)>& kinds);
    void logChange(const OdGsBox& box);
    void notifyViews(bool whole);
    void buildCache(OdGsBlockCache& cache, OdGiContextForDbDatabase* ctx, double deviation, unsigned threads);
    void refreshChunk(OdGsBlockCache& cache, std::uint32_t index, OdGiContextForDbDatabase* ctx, double deviation);
    void placePending(OdGsBlockCache& cache);
    void insertAt(OdGsBlockCache& cache, const OdDbObjectId& id, std::uint32_t chunk, std::uint32_t slot);
    void splitChunk(OdGsBlockCache& cache, std::uint32_t index);

    mutable std::recursive_mutex m_mutex;
    std::map<const OdGiDrawable*, Entry> m_entries;
    std::map<const OdGiDrawable*, std::unique_ptr<OdGsBlockCache>> m_blocks;
    RenderType m_renderType = kMain;
    unsigned long m_regens = 0;
    unsigned long m_entitiesVectorized = 0;
    OdDbDatabase* m_db = nullptr;
    OdSmartPtr<OdDbDatabaseReactor> m_reactor;
    std::vector<OdGsView*> m_views;
    std::vector<std::pair<unsigned long, OdGsBox>> m_log;
    unsigned long m_serial = 0;
    unsigned long m_logFloor = 0;  // changes up to this serial are no longer in the log
};
using OdGsModelPtr = OdSmartPtr<OdGsModel>;

// A drawable standing for a database object (a block such as model space, or one entity), so a view
// can hold database content and transient drawables alike.
class OdGiDbObjectDrawable : public OdGiDrawable {
public:
    static OdSmartPtr<OdGiDbObjectDrawable> create(const OdDbObjectId& id);
    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    OdDbObjectId id() const override { return m_id; }

private:
    OdDbObjectId m_id;
};
using OdGiDbObjectDrawablePtr = OdSmartPtr<OdGiDbObjectDrawable>;
