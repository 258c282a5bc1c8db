#include "kit/gs/GsModel.h"

#include "kit/gs/GsDefs.h"

#include "kit/runtime/OdThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <unordered_set>

#include "kit/db/DbArc.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFewIds.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewTableRecord.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/gi/GiDrawOrder.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gs/GsView.h"

namespace {

// Entities per chunk: small enough that remaking one is far below a frame, large enough that the
// per-chunk work of a paint stays small next to the primitives.
std::atomic<std::size_t> g_chunkEntities{512};
// Changes kept for views that have not painted yet; older ones mean "repaint all".
constexpr std::size_t kLogLimit = 4096;

OdGsBox boxOfList(const OdGiDisplayList& list) {
    OdGsBox b;
    // An entity with absurd coordinates gets no box, so it cannot rule the drawing's extents.
    if (list.hasExtents() && OdGsBox{list.xmin, list.ymin, list.xmax, list.ymax}.isSane()) {
        b.xmin = list.xmin;
        b.ymin = list.ymin;
        b.xmax = list.xmax;
        b.ymax = list.ymax;
    }
    return b;
}

// Into box the box of the points of the primitives [begin, end) of list; false when one of them is a
// placed block picture (its box is not its points').
bool boxOfPoints(const OdGiDisplayList& list, std::size_t begin, std::size_t end, OdGsBox& box) {
    end = std::min(end, list.prims.size());
    for (std::size_t i = begin; i < end; ++i) {
        const OdGiPrimitive& p = list.prims[i];
        if (p.kind == OdGiPrimitive::kInstance)
            return false;
        const OdGePoint2d* q = list.points.data() + p.first;
        for (std::uint32_t k = 0; k < p.count; ++k) {
            box.xmin = std::min(box.xmin, q[k].x);
            box.ymin = std::min(box.ymin, q[k].y);
            box.xmax = std::max(box.xmax, q[k].x);
            box.ymax = std::max(box.ymax, q[k].y);
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Chunks and their grids

void OdGsCacheChunk::buildGrid() {
    cellStart.clear();
    cellPrims.clear();
    wide.clear();
    gnx = gny = 0;
    primBox = OdGsBox();
    std::size_t n = list.prims.size();
    if (n == 0)
        return;
    // The primitives' boxes while the grid is made (a primitive without one is always a candidate).
    std::vector<double> bounds(n * 4);
    std::vector<std::uint8_t> isWide(n, 0);
    OdGsBox all;
    for (std::size_t i = 0; i < n; ++i) {
        double* b = bounds.data() + i * 4;
        // A primitive with far coordinates stays out of the grid (its box would make the cells
        // infinite or NaN); it is still painted, as a candidate of every query.
        if (list.primBox(i, b) && OdGsBox{b[0], b[1], b[2], b[3]}.isSane())
            all.add(OdGsBox{b[0], b[1], b[2], b[3]});
        else
            isWide[i] = 1;
    }
    primBox = all;
    if (all.isEmpty())
        return;
    double w = std::max(all.xmax - all.xmin, 1e-9), h = std::max(all.ymax - all.ymin, 1e-9);
    // About four primitives a cell, square-ish cells, at most 64 a side.
    double cells = std::max(1.0, double(n) / 4.0);
    int nx = int(std::clamp(std::sqrt(cells * w / h), 1.0, 64.0));
    int ny = int(std::clamp(cells / nx, 1.0, 64.0));
    gnx = nx;
    gny = ny;
    gx0 = all.xmin;
    gy0 = all.ymin;
    gcw = w / nx;
    gch = h / ny;
    std::vector<std::uint32_t> counts(std::size_t(nx * ny) + 1, 0);
    auto cellRange = [&](const double* b, int& cx0, int& cy0, int& cx1, int& cy1) {
        cx0 = odGsClampToInt((b[0] - gx0) / gcw, 0, nx - 1);
        cx1 = odGsClampToInt((b[2] - gx0) / gcw, 0, nx - 1);
        cy0 = odGsClampToInt((b[1] - gy0) / gch, 0, ny - 1);
        cy1 = odGsClampToInt((b[3] - gy0) / gch, 0, ny - 1);
    };
    // Primitives over more than 16 cells go to the wide list: listing them in every cell costs more
    // than testing them each time.
    for (std::size_t i = 0; i < n; ++i) {
        if (isWide[i]) {
            wide.push_back(std::uint32_t(i));
            continue;
        }
        int cx0, cy0, cx1, cy1;
        cellRange(bounds.data() + i * 4, cx0, cy0, cx1, cy1);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 16) {
            isWide[i] = 1;
            wide.push_back(std::uint32_t(i));
            continue;
        }
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                ++counts[std::size_t(y * nx + x)];
    }
    cellStart.assign(std::size_t(nx * ny) + 1, 0);
    for (std::size_t c = 0; c < std::size_t(nx * ny); ++c)
        cellStart[c + 1] = cellStart[c] + counts[c];
    cellPrims.resize(cellStart.back());
    std::vector<std::uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (isWide[i])
            continue;
        int cx0, cy0, cx1, cy1;
        cellRange(bounds.data() + i * 4, cx0, cy0, cx1, cy1);
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                cellPrims[fill[std::size_t(y * nx + x)]++] = std::uint32_t(i);
    }
}

bool OdGsCacheChunk::query(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) const {
    out.clear();
    if (gnx == 0 || gny == 0)
        return false;
    // The rectangle may reach far past the grid (a ray, a view zoomed far out): clamped as doubles.
    int cx0 = odGsClampToInt(std::floor((x0 - gx0) / gcw), 0, gnx - 1);
    int cx1 = odGsClampToInt(std::floor((x1 - gx0) / gcw), 0, gnx - 1);
    int cy0 = odGsClampToInt(std::floor((y0 - gy0) / gch), 0, gny - 1);
    int cy1 = odGsClampToInt(std::floor((y1 - gy0) / gch), 0, gny - 1);
    if (double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1) > 0.5 * gnx * gny)
        return false;
    if (cx0 == cx1 && cy0 == cy1) {
        // One cell (a view zoomed in): its primitives and the wide ones are each listed ascending and
        // never share one, so they are merged as they are.
        const std::size_t c = std::size_t(cy0 * gnx + cx0);
        out.assign(cellPrims.begin() + cellStart[c], cellPrims.begin() + cellStart[c + 1]);
        const std::size_t own = out.size();
        out.insert(out.end(), wide.begin(), wide.end());
        std::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(own), out.end());
        return true;
    }
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x) {
            std::size_t c = std::size_t(y * gnx + x);
            out.insert(out.end(), cellPrims.begin() + cellStart[c], cellPrims.begin() + cellStart[c + 1]);
        }
    out.insert(out.end(), wide.begin(), wide.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

OdGsBox OdGsBlockCache::extents() const {
    OdGsBox b;
    for (const auto& c : chunks)
        b.add(c->box);
    return b;
}

const OdGsBox* OdGsCacheChunk::ownBoxOf(std::size_t slot) const {
    auto own = std::lower_bound(ownBoxes.begin(), ownBoxes.end(), slot,
                                [](const auto& entry, std::size_t s) { return entry.first < s; });
    return own != ownBoxes.end() && own->first == slot ? &own->second : nullptr;
}

void OdGsCacheChunk::takeIdRange() const {
    idLow = UINTPTR_MAX;
    idHigh = 0;
    for (const OdDbObjectId& id : ids) {
        const auto at = reinterpret_cast<std::uintptr_t>(id.stub());
        idLow = std::min(idLow, at);
        idHigh = std::max(idHigh, at);
    }
    idsRanged = ids.size();
}

OdGsBox OdGsCacheChunk::extentsOf(std::size_t slot) const {
    if (const OdGsBox* own = ownBoxOf(slot))
        return *own;
    OdGsBox box;
    if (slot + 1 < firstPrim.size())
        boxOfPoints(list, firstPrim[slot], firstPrim[slot + 1], box);
    return box;
}

const std::uint32_t* OdGsChunkMap::Part::find(const OdDbObjectId& id) const {
    if (m_slots.empty() || id.isNull())
        return nullptr;
    for (std::size_t at = slotIn(id.stub(), m_slots.size());; at = (at + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[at];
        if (slot.key == id.stub())
            return &slot.chunk;
        if (!slot.key)
            return nullptr;
    }
}

void OdGsChunkMap::Part::reserve(std::size_t n) {
    std::size_t size = 16;
    while (size * 7 < n * 10)
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(size);
    for (const Slot& slot : old)
        if (slot.key)
            for (std::size_t at = slotIn(slot.key, size);; at = (at + 1) & (size - 1))
                if (!m_slots[at].key) {
                    m_slots[at] = slot;
                    break;
                }
}

void OdGsChunkMap::Part::set(const OdDbObjectId& id, std::uint32_t chunk) {
    if (id.isNull())
        return;
    if ((m_used + 1) * 10 > m_slots.size() * 7)
        reserve(m_used + 1 > 8 ? (m_used + 1) * 2 : 16);
    for (std::size_t at = slotIn(id.stub(), m_slots.size());; at = (at + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[at];
        if (slot.key == id.stub()) {
            slot.chunk = chunk;
            return;
        }
        if (!slot.key) {
            slot.key = id.stub();
            slot.chunk = chunk;
            ++m_used;
            return;
        }
    }
}

void OdGsBlockCache::mapChunks() const {
    m_chunkOf.clear();
    // Each part is filled by one thread, from every chunk in order (so a later chunk's note wins, as a
    // fill in one pass would), taking the entities of its own part: the entities are not first sorted
    // by part into lists, which for a million entities left tens of megabytes of the heap behind.
    constexpr unsigned kParts = OdGsChunkMap::kParts;
    odRunOnThreads(kParts, [&](unsigned p) {
        std::size_t count = 0;
        for (const auto& c : chunks)
            for (const auto& id : c->ids)
                count += OdGsChunkMap::partOf(id) == p ? 1 : 0;
        OdGsChunkMap::Part& part = m_chunkOf.part(p);
        part.reserve(count);
        for (std::size_t i = 0; i < chunks.size(); ++i)
            for (const auto& id : chunks[i]->ids)
                if (OdGsChunkMap::partOf(id) == p)
                    part.set(id, std::uint32_t(i));
    });
    m_mapped = true;
}

void OdGsBlockCache::chunksOf(const std::vector<OdDbObjectId>& ids, std::vector<std::uint32_t>& out,
                              unsigned threads) const {
    const std::size_t n = ids.size();
    out.assign(n, UINT32_MAX);
    constexpr std::size_t kFew = 32;
    if (m_mapped || n > kFew) {
        const unsigned parts = unsigned(std::min<std::size_t>(std::max(1u, threads), n / 4096 + 1));
        mapIfNeeded();
        odRunOnThreads(parts, [&](unsigned part) {
            for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
                const std::uint32_t* noted = m_chunkOf.find(ids[i]);
                out[i] = noted && *noted < chunks.size() ? *noted : UINT32_MAX;
            }
        });
        return;
    }
    // Every chunk's ids ask the few, in chunk order (a later chunk's entity wins, as in the map).
    struct Held {
        std::uint32_t chunk = UINT32_MAX;
    };
    OdDbFewIds<Held> asked(ids);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const OdGsCacheChunk& chunk = *chunks[c];
        if (std::none_of(ids.begin(), ids.end(), [&](const OdDbObjectId& id) { return chunk.mayHold(id); }))
            continue;
        for (const OdDbObjectId& id : chunk.ids)
            if (Held* h = asked.find(id))
                h->chunk = std::uint32_t(c);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (const Held* h = asked.find(ids[i]))
            out[i] = h->chunk;
}

bool OdGsBlockCache::find(const OdDbObjectId& id, std::uint32_t& chunk, std::uint32_t& slot) const {
    // The first few look-ups between two refreshes (an edit of one entity) go through the chunks, from
    // the last (whose entity wins, as in the map): the map of a million entities is tens of
    // megabytes, made once the look-ups of one change come many.
    constexpr std::size_t kFewFinds = 8;
    if (!m_mapped && m_unmappedFinds < kFewFinds) {
        ++m_unmappedFinds;
        if (id.isNull())
            return false;
        for (std::size_t c = chunks.size(); c-- > 0;) {
            if (!chunks[c]->mayHold(id))
                continue;
            const auto& ids = chunks[c]->ids;
            auto at = std::find(ids.begin(), ids.end(), id);
            if (at != ids.end()) {
                chunk = std::uint32_t(c);
                slot = std::uint32_t(at - ids.begin());
                return true;
            }
        }
        return false;
    }
    if (!m_mapped)
        mapChunks();
    const std::uint32_t* noted = m_chunkOf.find(id);
    if (!noted || *noted >= chunks.size())
        return false;
    const auto& ids = chunks[*noted]->ids;
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end())
        return false;
    chunk = *noted;
    slot = std::uint32_t(at - ids.begin());
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The block's grid of chunks

namespace {
std::atomic<bool> g_chunkCellsUsed{true};
}  // namespace

void odGsSetChunkEntities(std::size_t entities) {
    g_chunkEntities = std::max<std::size_t>(1, entities);
}

void odGsSetChunkCellsUsed(bool used) {
    g_chunkCellsUsed = used;
}

bool odGsChunkCellsUsed() {
    return g_chunkCellsUsed;
}

void OdGsBlockCache::buildCells(unsigned threads) {
    ChunkCells cells;
    OdGsBox all;
    std::size_t boxed = 0;
    for (const auto& c : chunks) {
        all.add(c->primBox);
        boxed += c->list.prims.size();
    }
    // One chunk is asked as quickly as a grid would be; more than the grid can name are asked all.
    if (chunks.size() < 2 || chunks.size() > ChunkCells::kMostChunks || all.isEmpty() || !all.isSane()) {
        m_cells = std::move(cells);
        return;
    }
    const double w = std::max(all.xmax - all.xmin, 1e-9), h = std::max(all.ymax - all.ymin, 1e-9);
    // About 32 primitives a cell, square-ish cells, at most 1024 a side and 1 << 18 in all.
    const double target = std::clamp(double(boxed) / 32.0, 1.0, double(1 << 18));
    const int nx = int(std::clamp(std::sqrt(target * w / h), 1.0, 1024.0));
    const int ny = int(std::clamp(target / nx, 1.0, 1024.0));
    cells.nx = nx;
    cells.ny = ny;
    cells.x0 = all.xmin;
    cells.y0 = all.ymin;
    cells.cw = w / nx;
    cells.ch = h / ny;
    const std::size_t cellCount = std::size_t(nx) * std::size_t(ny);
    // A primitive over more than this many cells makes its chunk loose: listing the chunk in all of
    // them would cost more than asking it every time.
    const std::size_t maxSpan = std::max<std::size_t>(16, cellCount / 64);
    // Per chunk the cells it reaches, each once, found side by side a chunk at a time: each thread
    // keeps its chunks' cells in one list of its own (few large blocks, given back when done).
    struct Reach {
        std::uint32_t thread = 0, first = 0, count = 0;
    };
    std::vector<Reach> reach(chunks.size());
    std::vector<std::uint8_t> loose(chunks.size(), 0);
    threads = std::clamp<unsigned>(threads, 1u, 16u);
    std::vector<std::vector<std::uint32_t>> found(threads);
    std::atomic<std::size_t> next{0};
    odRunOnThreads(threads, [&](unsigned t) {
        std::vector<std::uint32_t> seenBy(cellCount, UINT32_MAX);
        std::vector<std::uint32_t>& out = found[t];
        for (std::size_t ci = next++; ci < chunks.size(); ci = next++) {
            const OdGiDisplayList& list = chunks[ci]->list;
            const std::size_t first = out.size();
            for (std::size_t i = 0; i < list.prims.size() && !loose[ci]; ++i) {
                double b[4];
                if (!list.primBox(i, b) || !OdGsBox{b[0], b[1], b[2], b[3]}.isSane()) {
                    loose[ci] = 1;  // painted wherever the view is
                    break;
                }
                const int cx0 = odGsClampToInt((b[0] - cells.x0) / cells.cw, 0, nx - 1);
                const int cx1 = odGsClampToInt((b[2] - cells.x0) / cells.cw, 0, nx - 1);
                const int cy0 = odGsClampToInt((b[1] - cells.y0) / cells.ch, 0, ny - 1);
                const int cy1 = odGsClampToInt((b[3] - cells.y0) / cells.ch, 0, ny - 1);
                if (std::size_t(cx1 - cx0 + 1) * std::size_t(cy1 - cy0 + 1) > maxSpan) {
                    loose[ci] = 1;
                    break;
                }
                for (int y = cy0; y <= cy1; ++y)
                    for (int x = cx0; x <= cx1; ++x) {
                        const std::size_t cell = std::size_t(y) * std::size_t(nx) + std::size_t(x);
                        if (seenBy[cell] != ci) {
                            seenBy[cell] = std::uint32_t(ci);
                            out.push_back(std::uint32_t(cell));
                        }
                    }
            }
            if (loose[ci])
                out.resize(first);
            reach[ci] = Reach{t, std::uint32_t(first), std::uint32_t(out.size() - first)};
        }
    });
    cells.cellStart.assign(cellCount + 1, 0);
    for (const auto& list : found)
        for (std::uint32_t cell : list)
            ++cells.cellStart[cell + 1];
    for (std::size_t c = 0; c < cellCount; ++c)
        cells.cellStart[c + 1] += cells.cellStart[c];
    cells.cellChunks.resize(cells.cellStart.back());
    // Filled in chunk order: each cell's chunks come out ascending.
    std::vector<std::uint32_t> fill(cells.cellStart.begin(), cells.cellStart.end() - 1);
    for (std::size_t ci = 0; ci < chunks.size(); ++ci) {
        const std::uint32_t* at = found[reach[ci].thread].data() + reach[ci].first;
        for (std::uint32_t k = 0; k < reach[ci].count; ++k)
            cells.cellChunks[fill[at[k]]++] = ChunkCells::Chunk(ci);
        if (loose[ci])
            cells.loose.push_back(std::uint32_t(ci));
    }
    cells.valid = true;
    m_cells = std::move(cells);
}

void OdGsBlockCache::chunkRemade(std::uint32_t index) {
    if (!m_cells.valid)
        return;
    auto at = std::lower_bound(m_cells.loose.begin(), m_cells.loose.end(), index);
    if (at == m_cells.loose.end() || *at != index)
        m_cells.loose.insert(at, index);
}

void OdGsBlockCache::chunkInsertedAfter(std::uint32_t index) {
    if (!m_cells.valid)
        return;
    if (chunks.size() > ChunkCells::kMostChunks) {
        m_cells = ChunkCells();
        return;
    }
    for (ChunkCells::Chunk& c : m_cells.cellChunks)
        if (c > index)
            ++c;
    for (std::uint32_t& c : m_cells.loose)
        if (c > index)
            ++c;
    // The new chunk's primitives were part of the one before it, which the cells list where it was.
    chunkRemade(index + 1);
}

bool OdGsBlockCache::chunksIn(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) const {
    out.clear();
    const ChunkCells& cells = m_cells;
    if (!cells.valid || !odGsChunkCellsUsed())
        return false;
    // The rectangle may reach far past the grid: clamped as doubles.
    const int cx0 = odGsClampToInt(std::floor((x0 - cells.x0) / cells.cw), 0, cells.nx - 1);
    const int cx1 = odGsClampToInt(std::floor((x1 - cells.x0) / cells.cw), 0, cells.nx - 1);
    const int cy0 = odGsClampToInt(std::floor((y0 - cells.y0) / cells.ch), 0, cells.ny - 1);
    const int cy1 = odGsClampToInt(std::floor((y1 - cells.y0) / cells.ch), 0, cells.ny - 1);
    if (!(x0 <= x1 && y0 <= y1))
        return false;
    if (double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1) > 0.25 * double(cells.nx) * double(cells.ny))
        return false;
    // A mark per chunk, then the marked ones in order: a wide rectangle names each chunk in many
    // cells, and sorting those lists cost more than painting.
    out.assign(chunks.size(), 0);
    for (int y = cy0; y <= cy1; ++y) {
        const std::size_t row = std::size_t(y) * std::size_t(cells.nx);
        const std::uint32_t from = cells.cellStart[row + std::size_t(cx0)], to = cells.cellStart[row + std::size_t(cx1) + 1];
        for (std::uint32_t k = from; k < to; ++k)
            out[cells.cellChunks[k]] = 1;
    }
    for (std::uint32_t c : cells.loose)
        if (c < out.size())
            out[c] = 1;
    std::size_t kept = 0;
    for (std::size_t c = 0; c < out.size(); ++c)
        if (out[c])
            out[kept++] = std::uint32_t(c);
    out.resize(kept);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The database reactor

class OdGsModel::Reactor : public OdDbDatabaseReactor {
public:
    explicit Reactor(OdGsModel* model) : m_model(model) {}
    void objectAppended(const OdDbDatabase*, const OdDbObject* obj) override { forward(obj, 0); }
    void objectReAppended(const OdDbDatabase*, const OdDbObject* obj) override { forward(obj, 0); }
    void objectUnAppended(const OdDbDatabase*, const OdDbObject* obj) override { forward(obj, 2); }
    void objectModified(const OdDbDatabase*, const OdDbObject* obj) override { forward(obj, 1); }
    void objectErased(const OdDbDatabase*, const OdDbObject* obj, bool erased) override {
        forward(obj, erased ? 2 : 0);
    }
    void headerSysVarChanged(const OdDbDatabase*, const OdString&) override {
        if (m_model)
            m_model->invalidate();
    }
    void goodbye(const OdDbDatabase*) override {
        if (m_model)
            m_model->m_db = nullptr;
    }
    OdGsModel* m_model;

private:
    void forward(const OdDbObject* obj, int kind) {
        if (m_model && obj)
            m_model->objectChanged(obj, kind);
    }
};

// ---------------------------------------------------------------------------------------------------
// The model

OdSmartPtr<OdGiDbObjectDrawable> OdGiDbObjectDrawable::create(const OdDbObjectId& id) {
    OdSmartPtr<OdGiDbObjectDrawable> d(new OdGiDbObjectDrawable);
    d->m_id = id;
    return d;
}

OdGsModel::OdGsModel() = default;

OdGsModel::~OdGsModel() {
    detachDatabase();
}

int OdGsModel::paintOrder(RenderType type) {
    switch (type) {
        case kUserBg1:
            return -3;
        case kUserBg2:
            return -2;
        case kUserBg3:
            return -1;
        default:
            return int(type);
    }
}

void OdGsModel::setRenderType(RenderType t) {
    m_renderType = t;
    notifyViews(true);
}

void OdGsModel::attachDatabase(OdDbDatabase* db) {
    if (db == m_db)
        return;
    detachDatabase();
    if (!db)
        return;
    m_db = db;
    m_reactor = OdSmartPtr<OdDbDatabaseReactor>(new Reactor(this));
    db->addReactor(m_reactor.get());
}

void OdGsModel::detachDatabase() {
    if (m_reactor) {
        static_cast<Reactor*>(m_reactor.get())->m_model = nullptr;
        if (m_db)
            m_db->removeReactor(m_reactor.get());
    }
    m_reactor = OdSmartPtr<OdDbDatabaseReactor>();
    m_db = nullptr;
}

void OdGsModel::addView(OdGsView* view) {
    std::lock_guard lock(m_mutex);
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void OdGsModel::removeView(OdGsView* view) {
    std::lock_guard lock(m_mutex);
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void OdGsModel::notifyViews(bool whole) {
    std::vector<OdGsView*> views;
    {
        std::lock_guard lock(m_mutex);
        views = m_views;
    }
    for (OdGsView* v : views)
        v->onModelChanged(this, whole);
}

void OdGsModel::logChange(const OdGsBox& box) {
    if (box.isEmpty())
        return;
    ++m_serial;
    m_log.emplace_back(m_serial, box);
    if (m_log.size() > kLogLimit) {
        std::size_t drop = m_log.size() / 2;
        m_logFloor = m_log[drop - 1].first;
        m_log.erase(m_log.begin(), m_log.begin() + std::ptrdiff_t(drop));
    }
}

unsigned long OdGsModel::changesSince(unsigned long serial, std::vector<OdGsBox>& boxes, bool& whole) const {
    std::lock_guard lock(m_mutex);
    whole = serial < m_logFloor;
    for (const auto& [s, b] : m_log)
        if (s > serial)
            boxes.push_back(b);
    return m_serial;
}

void OdGsModel::dropAll() {
    std::lock_guard lock(m_mutex);
    for (auto& [k, e] : m_entries)
        e.valid = false;
    m_blocks.clear();
    // Whatever views showed is wrong now: they repaint whole.
    m_logFloor = ++m_serial;
    m_log.clear();
}

void OdGsModel::invalidate(InvalidationHint) {
    dropAll();
    notifyViews(true);
}

void OdGsModel::markStale(OdGsBlockCache& cache, std::uint32_t chunk, std::uint32_t slot) {
    OdGsCacheChunk& c = *cache.chunks[chunk];
    if (slot >= c.ids.size() || c.stale[slot])
        return;
    c.stale[slot] = 1;
    c.anyStale = true;
    logChange(c.extentsOf(slot));  // where it was; where it goes is logged once it is drawn again
}

void OdGsModel::markChunks(const std::function<bool(const OdGsCacheChunk&)>& which,
                           const std::function<bool(std::uint8_t)>& kinds) {
    for (auto& [root, cache] : m_blocks)
        for (std::uint32_t ci = 0; ci < cache->chunks.size(); ++ci) {
            OdGsCacheChunk& c = *cache->chunks[ci];
            if (!which(c))
                continue;
            for (std::uint32_t s = 0; s < c.ids.size(); ++s)
                if (s >= c.kinds.size() || kinds(c.kinds[s]))
                    markStale(*cache, ci, s);
        }
}

void OdGsModel::insertAt(OdGsBlockCache& cache, const OdDbObjectId& id, std::uint32_t chunk, std::uint32_t slot) {
    if (cache.chunks.empty()) {
        cache.chunks.push_back(std::make_unique<OdGsCacheChunk>());
        chunk = slot = 0;
    }
    OdGsCacheChunk& c = *cache.chunks[chunk];
    c.list.entities.own();  // its entities may be these ids, about to move
    c.ids.insert(c.ids.begin() + slot, id);
    c.widenIdRange(id);
    // The new entity has no primitives yet: it starts where the next one starts.
    if (c.firstPrim.empty())
        c.firstPrim.push_back(std::uint32_t(c.list.prims.size()));
    std::uint32_t first = c.firstPrim[std::min<std::size_t>(slot, c.firstPrim.size() - 1)];
    c.firstPrim.insert(c.firstPrim.begin() + slot, first);
    // The new entity has no primitives, so no box; those after it move up a slot.
    for (auto& own : c.ownBoxes)
        if (own.first >= slot)
            ++own.first;
    c.stale.insert(c.stale.begin() + slot, 1);
    c.kinds.insert(c.kinds.begin() + std::ptrdiff_t(std::min<std::size_t>(slot, c.kinds.size())), 0);
    c.anyStale = true;
    cache.noteChunk(id, chunk);
    if (c.ids.size() > 2 * g_chunkEntities)
        splitChunk(cache, chunk);
}

void OdGsModel::splitChunk(OdGsBlockCache& cache, std::uint32_t index) {
    // Entities appended one by one all land in the last chunk: halves keep edits cheap.
    OdGsCacheChunk& c = *cache.chunks[index];
    std::size_t half = c.ids.size() / 2;
    auto tail = std::make_unique<OdGsCacheChunk>();
    tail->ids.assign(c.ids.begin() + std::ptrdiff_t(half), c.ids.end());
    auto ownTail = std::lower_bound(c.ownBoxes.begin(), c.ownBoxes.end(), half,
                                    [](const auto& entry, std::size_t s) { return entry.first < s; });
    for (auto own = ownTail; own != c.ownBoxes.end(); ++own)
        tail->ownBoxes.emplace_back(std::uint32_t(own->first - half), own->second);
    c.ownBoxes.erase(ownTail, c.ownBoxes.end());
    tail->stale.assign(c.stale.begin() + std::ptrdiff_t(half), c.stale.end());
    if (c.kinds.size() == c.ids.size())
        tail->kinds.assign(c.kinds.begin() + std::ptrdiff_t(half), c.kinds.end());
    std::uint32_t cut = c.firstPrim[half];
    tail->list.appendPrims(c.list, cut, c.list.prims.size());
    for (std::size_t s = half; s <= c.ids.size(); ++s)
        tail->firstPrim.push_back(c.firstPrim[s] - cut);
    tail->deviation = c.deviation;
    tail->curved = c.curved;
    tail->dependsOnAll = c.dependsOnAll;
    tail->hasText = c.hasText;
    tail->records = c.records;
    tail->anyStale = std::find(tail->stale.begin(), tail->stale.end(), 1) != tail->stale.end();
    OdGiDisplayList head;
    head.appendPrims(c.list, 0, cut);
    c.list = std::move(head);
    c.ids.resize(half);
    c.stale.resize(half);
    if (c.kinds.size() > half)
        c.kinds.resize(half);
    c.firstPrim.resize(half + 1);
    for (OdGsCacheChunk* part : {&c, tail.get()}) {
        part->box = OdGsBox();
        for (std::size_t s = 0; s < part->ids.size(); ++s)
            part->box.add(part->extentsOf(s));
        part->list.xmin = part->box.xmin;
        part->list.ymin = part->box.ymin;
        part->list.xmax = part->box.xmax;
        part->list.ymax = part->box.ymax;
        part->buildGrid();
    }
    cache.chunks.insert(cache.chunks.begin() + index + 1, std::move(tail));
    cache.chunkInsertedAfter(index);
    for (std::uint32_t ci = index; ci < cache.chunks.size(); ++ci)
        for (const OdDbObjectId& id : cache.chunks[ci]->ids)
            cache.noteChunk(id, ci);
}

void OdGsModel::placePending(OdGsBlockCache& cache) {
    std::vector<OdDbObjectId> pending;
    pending.swap(cache.pending);
    std::unordered_set<OdDbObjectId> wanted;
    for (const OdDbObjectId& id : pending) {
        std::uint32_t ci, si;
        if (cache.find(id, ci, si))
            continue;
        OdDbObjectPtr obj = id.openObject();
        if (obj && obj->ownerId() == cache.blockId)
            wanted.insert(id);
    }
    if (wanted.empty())
        return;
    // Most often one entity, the block's newest: it goes last.
    if (wanted.size() == 1 && !cache.chunks.empty())
        if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(cache.blockId.openObject()))
            if (!block->entityIds().empty() && block->entityIds().back() == *wanted.begin() &&
                odGiSortTableOf(block.get()).isNull()) {
                insertAt(cache, *wanted.begin(), std::uint32_t(cache.chunks.size() - 1),
                         std::uint32_t(cache.chunks.back()->ids.size()));
                return;
            }
    // Else each after the nearest entity before it that the cache holds, in drawing order: the block is
    // walked once for all of them.
    std::vector<OdDbObjectId> order = OdGiDbVectorizer::drawnEntities(cache.blockId);
    OdDbObjectId previous;
    bool havePrevious = false;
    for (const OdDbObjectId& id : order) {
        if (!wanted.count(id)) {
            previous = id;
            havePrevious = true;
            continue;
        }
        std::uint32_t chunk = 0, slot = 0;
        if (havePrevious && cache.find(previous, chunk, slot))
            ++slot;
        else
            chunk = slot = 0;
        insertAt(cache, id, chunk, slot);
        previous = id;
        havePrevious = true;
    }
}

void OdGsModel::objectChanged(const OdDbObject* obj, int kind) {
    OdDbObjectId id = obj->objectId();
    bool any = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [k, e] : m_entries)
            if (k->id() == id && !id.isNull()) {
                e.valid = false;
                any = true;
            }
        if (const OdDbEntity* ent = OdDbEntity::cast(obj).get()) {
            // The top-level entity of a sub-object (vertex, attribute) is the one drawn again.
            OdDbObjectId top = id, owner = ent->ownerId();
            for (int depth = 0; depth < 8 && !owner.isNull(); ++depth) {
                OdDbObjectPtr o = owner.openObject(OdDb::kForRead, true);
                if (!OdDbEntity::cast(o.get()))
                    break;
                top = owner;
                owner = o->ownerId();
            }
            for (auto& [root, cache] : m_blocks) {
                std::uint32_t ci, si;
                if (owner == cache->blockId) {
                    if (cache->find(top, ci, si)) {
                        markStale(*cache, ci, si);
                        any = true;
                    } else if (kind != 2 && !obj->isErased()) {
                        cache->pending.push_back(top);
                        any = true;
                    }
                    // An erased or unknown entity the cache never drew changes nothing.
                } else if (!owner.isNull()) {
                    // Model space seen through this layout's viewports: the viewports are drawn again.
                    // Inside another block: whatever draws blocks (references, dimensions, and
                    // viewports whose model may hold references).
                    bool modelSpace = m_db && owner == m_db->getModelSpaceId();
                    for (std::uint32_t c = 0; c < cache->chunks.size(); ++c) {
                        OdGsCacheChunk& ch = *cache->chunks[c];
                        if (!ch.dependsOnAll)
                            continue;
                        for (std::uint32_t s = 0; s < ch.ids.size(); ++s) {
                            std::uint8_t k = s < ch.kinds.size() ? ch.kinds[s] : std::uint8_t(OdGsCacheChunk::kViewport);
                            if (k == OdGsCacheChunk::kViewport || (!modelSpace && k == OdGsCacheChunk::kDrawsBlocks)) {
                                markStale(*cache, c, s);
                                any = true;
                            }
                        }
                    }
                }
            }
        } else if (OdDbBlockTableRecord::cast(obj)) {
            bool isRoot = false;
            for (auto& [root, cache] : m_blocks)
                isRoot = isRoot || cache->blockId == id;
            // A cached block's own record changes with every entity added to it; those are followed
            // one by one. Another block's definition changes what references draw.
            if (!isRoot) {
                markChunks([](const OdGsCacheChunk& c) { return c.dependsOnAll; },
                           [](std::uint8_t k) { return k >= OdGsCacheChunk::kDrawsBlocks; });
                any = true;
            }
        } else if (OdDbLayerTableRecord::cast(obj) || OdDbLinetypeTableRecord::cast(obj)) {
            // Chunks whose own entities name it draw again whole; elsewhere what draws blocks.
            for (auto& [root, cache] : m_blocks)
                for (std::uint32_t ci = 0; ci < cache->chunks.size(); ++ci) {
                    OdGsCacheChunk& c = *cache->chunks[ci];
                    bool names = c.records.count(id) != 0;
                    if (!names && !c.dependsOnAll)
                        continue;
                    for (std::uint32_t s = 0; s < c.ids.size(); ++s)
                        if (names || s >= c.kinds.size() || c.kinds[s] >= OdGsCacheChunk::kDrawsBlocks)
                            markStale(*cache, ci, s);
                }
            any = true;
        } else if (OdDbViewportTableRecord::cast(obj) || OdDbViewTableRecord::cast(obj)) {
            // Saved cameras: a view writes its own back at every pan and zoom step, and no entity
            // draws differently for it.
        } else if (OdDbSymbolTableRecord::cast(obj)) {
            // Text and dimension styles, and any other record entities may name.
            // (lines too: a complex linetype draws text and shapes in a style)
            markChunks([](const OdGsCacheChunk& c) { return c.dependsOnAll || c.hasText; },
                       [](std::uint8_t) { return true; });
            any = true;
        }
    }
    if (any)
        notifyViews(false);
}

void OdGsModel::onAdded(OdGiDrawable* added, OdGiDrawable* parent) {
    onModified(added, parent);
}

void OdGsModel::onAdded(const OdDbObjectId& added, const OdDbObjectId&) {
    if (OdDbObjectPtr obj = added.openObject())
        objectChanged(obj.get(), 0);
}

void OdGsModel::onModified(OdGiDrawable* modified, OdGiDrawable*) {
    if (!modified)
        return;
    if (!modified->id().isNull()) {
        onModified(modified->id(), OdDbObjectId());
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(modified);
        if (it != m_entries.end())
            it->second.valid = false;
    }
    // A drawable drawn per view keeps its lists in the views, not here: they are told in any case.
    notifyViews(true);
}

void OdGsModel::onModified(const OdDbObjectId& modified, const OdDbObjectId&) {
    if (OdDbObjectPtr obj = modified.openObject(OdDb::kForRead, true))
        objectChanged(obj.get(), obj->isErased() ? 2 : 1);
}

void OdGsModel::onErased(OdGiDrawable* erased, OdGiDrawable* parent) {
    onModified(erased, parent);
}

void OdGsModel::onErased(const OdDbObjectId& erased, const OdDbObjectId&) {
    if (OdDbObjectPtr obj = erased.openObject(OdDb::kForRead, true))
        objectChanged(obj.get(), 2);
}

std::shared_ptr<OdGiDisplayList> OdGsModel::cached(const OdGiDrawable* root, double deviation) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(root);
    if (it == m_entries.end() || !it->second.valid)
        return nullptr;
    // Curves made for a coarser view look faceted once zoomed in far past it.
    if (deviation > 0 && it->second.deviation > 0 && deviation < it->second.deviation / 4)
        return nullptr;
    return it->second.list;
}

void OdGsModel::store(const OdGiDrawable* root, std::shared_ptr<OdGiDisplayList> list, double deviation) {
    std::lock_guard lock(m_mutex);
    m_entries[root] = Entry{std::move(list), deviation, true};
    ++m_regens;
}

void OdGsModel::forget(const OdGiDrawable* root) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(root);
    m_blocks.erase(root);
}

void OdGsModel::forgetUnlessShown(const OdGiDrawable* root, const OdGsView* by) {
    std::vector<OdGsView*> views;
    {
        std::lock_guard lock(m_mutex);
        views = m_views;
    }
    for (OdGsView* v : views) {
        if (v == by)
            continue;
        for (const auto& item : v->items())
            if (item.drawable.get() == root)
                return;
    }
    forget(root);
}

const OdGsBlockCache* OdGsModel::peekBlockCache(const OdGiDrawable* root) const {
    std::lock_guard lock(m_mutex);
    auto it = m_blocks.find(root);
    return it == m_blocks.end() ? nullptr : it->second.get();
}

namespace {

// What an entity's picture depends on beyond itself.
std::uint8_t classify(const OdDbEntity* ent, OdGsCacheChunk& c) {
    bool viewport = ent->isKindOf(OdDbViewport::desc());
    if (viewport || ent->isKindOf(OdDbBlockReference::desc()) || ent->isKindOf(OdDbDimension::desc())) {
        c.dependsOnAll = true;
        c.curved = true;
        c.hasText = true;
        return std::uint8_t(viewport ? OdGsCacheChunk::kViewport : OdGsCacheChunk::kDrawsBlocks);
    }
    bool text = ent->isKindOf(OdDbText::desc()) || ent->isKindOf(OdDbMText::desc()) ||
                ent->isKindOf(OdDbArcAlignedText::desc()) || ent->isKindOf(RText::desc());
    c.hasText = c.hasText || text;
    if (!text && !ent->isKindOf(OdDbLine::desc()) && !ent->isKindOf(OdDbPoint::desc()) &&
        !ent->isKindOf(OdDbSolid::desc()))
        c.curved = true;
    c.records.insert(ent->layerId());
    c.records.insert(ent->linetypeId());
    return std::uint8_t(text ? OdGsCacheChunk::kText : OdGsCacheChunk::kPlain);
}

// What the last chunk a worker made held: the next chunk of a drawing most often holds about as much,
// and lists made at that size at once do not grow there by doubling, each step a copy and a free on
// the heap the other workers lock too.
struct TChunkSizes {
    std::size_t entities = 0, points = 0, prims = 0;
};

// Vectorises the stale entities of a chunk and keeps the primitives of the others, in order (a first
// making of a chunk's lists at the sizes in last, when given, which it then holds the chunk's).
void remakeChunk(OdGsCacheChunk& c, OdGiDbVectorizer& v, bool all, unsigned long& counted,
                 TChunkSizes* last = nullptr) {
    OdGiDisplayList fresh;
    fresh.points.reserve(c.list.points.size());
    fresh.prims.reserve(c.list.prims.size());
    if (last && c.list.prims.empty() && last->entities > 0) {
        fresh.points.reserve(last->points * c.ids.size() / last->entities);
        fresh.prims.reserve(last->prims * c.ids.size() / last->entities);
    }
    std::vector<std::uint32_t> first(c.ids.size() + 1, 0);
    std::vector<std::pair<std::uint32_t, OdGsBox>> own;
    c.box = OdGsBox();
    if (all) {
        c.curved = c.dependsOnAll = c.hasText = false;
        c.records.clear();
    }
    for (std::size_t s = 0; s < c.ids.size(); ++s) {
        first[s] = std::uint32_t(fresh.prims.size());
        OdGsBox box;
        if (all || c.stale[s]) {
            // The list's extents only grow: set them aside to learn this entity's own.
            double saved[4] = {fresh.xmin, fresh.ymin, fresh.xmax, fresh.ymax};
            fresh.xmin = fresh.ymin = 1e300;
            fresh.xmax = fresh.ymax = -1e300;
            if (c.kinds.size() != c.ids.size())
                c.kinds.resize(c.ids.size(), OdGsCacheChunk::kPlain);
            if (OdDbEntityPtr ent = OdDbEntity::cast(c.ids[s].openObject())) {
                c.kinds[s] = classify(ent.get(), c);
                v.drawEntity(ent.get(), fresh);
                ++counted;
            }
            box = boxOfList(fresh);
            fresh.xmin = saved[0];
            fresh.ymin = saved[1];
            fresh.xmax = saved[2];
            fresh.ymax = saved[3];
        } else {
            box = c.extentsOf(s);
            fresh.appendPrims(c.list, c.firstPrim[s], c.firstPrim[s + 1]);
        }
        // Most boxes are the box of the entity's points and need not be kept.
        OdGsBox ofPoints;
        if (!box.isEmpty()) {
            fresh.addExtents(OdGePoint2d(box.xmin, box.ymin));
            fresh.addExtents(OdGePoint2d(box.xmax, box.ymax));
        }
        if (!boxOfPoints(fresh, first[s], fresh.prims.size(), ofPoints) || ofPoints.xmin != box.xmin ||
            ofPoints.ymin != box.ymin || ofPoints.xmax != box.xmax || ofPoints.ymax != box.ymax)
            if (!(box.isEmpty() && ofPoints.isEmpty()))
                own.emplace_back(std::uint32_t(s), box);
        c.stale[s] = 0;
    }
    first[c.ids.size()] = std::uint32_t(fresh.prims.size());
    if (last && !c.ids.empty())
        *last = TChunkSizes{c.ids.size(), fresh.points.size(), fresh.prims.size()};
    fresh.shrinkToFit();
    // Where every entity drew something, the list's entities are the chunk's, one for one.
    if (std::equal(fresh.entities.begin(), fresh.entities.end(), c.ids.begin(), c.ids.end()))
        fresh.entities.referTo(c.ids);
    c.list = std::move(fresh);
    c.firstPrim = std::move(first);
    c.ownBoxes = std::move(own);
    c.box = boxOfList(c.list);
    c.anyStale = false;
    c.buildGrid();
}

}  // namespace

void OdGsModel::refreshChunk(OdGsBlockCache& cache, std::uint32_t index, OdGiContextForDbDatabase* ctx,
                             double deviation) {
    OdGsCacheChunk& c = *cache.chunks[index];
    std::vector<std::size_t> redrawn;
    for (std::size_t s = 0; s < c.ids.size(); ++s)
        if (c.stale[s])
            redrawn.push_back(s);
    OdGiDbVectorizer v(ctx);
    v.setDeviation(deviation);
    v.setHiddenLayers(cache.hiddenLayers);
    v.setInstanceRecords(true);
    remakeChunk(c, v, false, m_entitiesVectorized);
    cache.chunkRemade(index);
    // Where the redrawn entities are now (where they were was logged when they went stale).
    for (std::size_t s : redrawn)
        logChange(c.extentsOf(s));
    ++m_regens;
}

namespace {

// Entities whose drawing reads nothing but themselves, their layer, linetype and text style and the
// fonts: these may be vectorised on several threads at once.
// (Kinds asked of the class: a cast would count a reference in and out, a million times.)
bool drawsAlone(const OdDbEntity* e) {
    for (OdRxClass* c :
         {OdDbLine::desc(), OdDbPoint::desc(), OdDbSolid::desc(), OdDbText::desc(), OdDbCircle::desc(),
          OdDbArc::desc(), OdDbPolyline::desc(), OdDbEllipse::desc(), OdDbSpline::desc(), OdDbHatch::desc()})
        if (e->isKindOf(c))
            return true;
    return false;
}

// 0: the chunk's entities draw alone; 1: they draw alone, some with text; 2: some draw other objects
// (block references, viewports, dimensions): those are vectorised on the calling thread.
// blocksHeld: the definitions of every block (and what they hold) stay open while workers run, so
// plain references may be drawn by the workers too.
int chunkKind(const OdGsCacheChunk& c, bool blocksHeld) {
    int kind = 0;
    for (const OdDbObjectId& id : c.ids) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj)
            continue;
        if (!obj->isKindOf(OdDbEntity::desc()))
            return 2;
        const auto* e = static_cast<const OdDbEntity*>(obj.get());
        bool plainReference =
            blocksHeld && e->isKindOf(OdDbBlockReference::desc()) && !e->isKindOf(OdDbDimension::desc());
        if (!(drawsAlone(e) || plainReference))
            return 2;
        if (e->isKindOf(OdDbText::desc()))
            kind = 1;
    }
    return kind;
}

}  // namespace

void OdGsModel::buildCache(OdGsBlockCache& cache, OdGiContextForDbDatabase* ctx, double deviation,
                           unsigned threads) {
    std::vector<OdDbObjectId> ids = OdGiDbVectorizer::drawnEntities(cache.blockId, threads);
    cache.chunks.clear();
    cache.forgetChunks();
    const std::size_t perChunk = std::max<std::size_t>(1, g_chunkEntities);
    for (std::size_t at = 0; at < ids.size(); at += perChunk) {
        auto c = std::make_unique<OdGsCacheChunk>();
        c->deviation = deviation;
        cache.chunks.push_back(std::move(c));
    }
    // A chunk's lists are filled by the thread that vectorises it: a million entities' lists made on
    // one thread are a wait of milliseconds, most of it for fresh pages.
    auto fill = [&](std::size_t k) {
        OdGsCacheChunk& c = *cache.chunks[k];
        const std::size_t at = k * perChunk, end = std::min(ids.size(), at + perChunk);
        c.ids.assign(ids.begin() + std::ptrdiff_t(at), ids.begin() + std::ptrdiff_t(end));
        c.firstPrim.assign(c.ids.size() + 1, 0);
        c.stale.assign(c.ids.size(), 1);
    };
    std::vector<std::uint8_t> done(cache.chunks.size(), 0);
    OdDbDatabase* db = ctx ? ctx->getDatabase() : nullptr;
    threads = std::min<unsigned>(threads, unsigned(cache.chunks.size() / 4));
    const bool workers = threads > 1 && db;
    if (!workers) {
        for (std::size_t k = 0; k < cache.chunks.size(); ++k)
            fill(k);
    } else {
        // The records entities name stay open for read, held here, while the workers run: opening
        // and closing them then writes nothing the workers share. Each entity is opened by one worker.
        std::vector<OdDbObjectPtr> held;
        for (OdDbObjectId table : {db->getLayerTableId(), db->getLinetypeTableId(), db->getTextStyleTableId()}) {
            OdDbSymbolTablePtr t = OdDbSymbolTable::cast(table.openObject());
            if (!t)
                continue;
            for (const OdDbObjectId& id : t->recordIds())
                if (OdDbObjectPtr r = id.openObject())
                    held.push_back(r);
            held.push_back(OdDbObjectPtr(t.get()));
        }
        held.push_back(cache.blockId.openObject());
        // Block definitions other than the layouts' own: held with their entities, unless one comes
        // from another drawing (its objects live in a database of their own).
        bool blocksHeld = true;
        if (OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject())) {
            for (const OdDbObjectId& id : blocks->recordIds()) {
                OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(id.openObject());
                if (!b || b->isLayout())
                    continue;
                if (b->isFromExternalReference()) {
                    blocksHeld = false;
                    continue;
                }
                for (const OdDbObjectId& e : b->entityIds())
                    if (OdDbObjectPtr o = e.openObject())
                        held.push_back(o);
                held.push_back(OdDbObjectPtr(b.get()));
            }
            held.push_back(OdDbObjectPtr(blocks.get()));
        } else {
            blocksHeld = false;
        }
        // Chunks whose entities draw alone are vectorised by the workers, each worker looking at
        // the next chunk (text too: each vectorizer lays out a string once, so the fonts' locks are
        // met once per different string).
        std::atomic<std::size_t> next{0};
        std::vector<unsigned long> counts(threads, 0);
        odRunOnThreads(threads, [&](unsigned t) {
            OdGiDbVectorizer v(ctx);
            v.setDeviation(deviation);
            v.setHiddenLayers(cache.hiddenLayers);
            v.setInstanceRecords(true);
            TChunkSizes last;
            for (std::size_t k = next++; k < cache.chunks.size(); k = next++) {
                fill(k);
                if (chunkKind(*cache.chunks[k], blocksHeld) < 2) {
                    remakeChunk(*cache.chunks[k], v, true, counts[t], &last);
                    done[k] = 1;
                }
            }
        });
        for (unsigned long n : counts)
            m_entitiesVectorized += n;
    }
    ids = std::vector<OdDbObjectId>();  // the chunks hold them now
    // One vectorizer for the rest: its layer, linetype and font look-ups are shared.
    OdGiDbVectorizer v(ctx);
    v.setDeviation(deviation);
    v.setHiddenLayers(cache.hiddenLayers);
    v.setInstanceRecords(true);
    TChunkSizes last;
    for (std::size_t i = 0; i < cache.chunks.size(); ++i)
        if (!done[i])
            remakeChunk(*cache.chunks[i], v, true, m_entitiesVectorized, &last);
    cache.buildCells(threads);
    cache.built = true;
    ++m_regens;
}

OdGsBlockCache* OdGsModel::blockCache(const OdGiDrawable* root, const OdDbObjectId& blockId,
                                      OdGiContextForDbDatabase* ctx, double deviation,
                                      const std::set<OdDbObjectId>& hiddenLayers, double regenCoef,
                                      unsigned threads) {
    OdGsBlockCache* result = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_blocks[root];
        if (!slot || slot->blockId != blockId || slot->hiddenLayers != hiddenLayers) {
            slot = std::make_unique<OdGsBlockCache>();
            slot->blockId = blockId;
            slot->hiddenLayers = hiddenLayers;
        }
        OdGsBlockCache& cache = *slot;
        result = &cache;
        if (!cache.built) {
            buildCache(cache, ctx, deviation, threads);
            return result;
        }
        if (!cache.pending.empty())
            placePending(cache);
        cache.countFindsAfresh();
        for (std::uint32_t i = 0; i < cache.chunks.size(); ++i) {
            OdGsCacheChunk& c = *cache.chunks[i];
            bool coarse = regenCoef >= 1 && c.curved && deviation > 0 && deviation < c.deviation / regenCoef;
            if (!c.anyStale && !coarse)
                continue;
            if (coarse || !(c.deviation > 0)) {
                // Made for a much coarser view: every entity again, at this view's deviation.
                if (coarse) {
                    std::fill(c.stale.begin(), c.stale.end(), 1);
                    logChange(c.box);
                }
                c.deviation = deviation;
            }
            // Entities drawn again match their neighbours: the chunk's deviation.
            refreshChunk(cache, i, ctx, c.deviation);
        }
        if (cache.cellsWorthRemaking())
            cache.buildCells(threads);
    }
    return result;
}
