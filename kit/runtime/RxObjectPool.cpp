#include "kit/runtime/RxObjectPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

// Slabs sit on addresses of their own size, so the slab of any object is its address rounded down.
constexpr std::size_t kSlabBytes = std::size_t(1) << 20;
// A slab being filled counts this many objects more than it holds, so that the objects freed before
// the filler has published how many it made never bring the count to zero.
constexpr std::int64_t kFilling = std::int64_t(1) << 40;

struct TSlab {
    std::atomic<std::int64_t> live{kFilling};
};
constexpr std::size_t kHeaderBytes = (sizeof(TSlab) + 63) & ~std::size_t(63);

// A few emptied slabs wait for the next drawing: a small drawing's read then finds its memory mapped
// and touched already, and the threads' address caches are not flushed for each slab given back.
constexpr std::size_t kIdleSlabs = 4;

// Every slab alive, for isPooled: touched twice a megabyte, never per object; and the idle ones.
struct TSlabSet {
    std::mutex mutex;
    std::unordered_set<const void*> slabs;
    std::vector<void*> idle;
};
TSlabSet& slabSet() {
    static TSlabSet* s = new TSlabSet;  // slabs kept by objects may outlive static destruction
    return *s;
}

struct TCursor {
    TSlab* slab = nullptr;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    std::int64_t made = 0;  // objects cut from the slab and not yet published to its count
};

TSlab* slabOf(const void* p) {
    return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabBytes - 1));
}

void freeSlab(TSlab* slab) {
    slab->~TSlab();
    TSlabSet& set = slabSet();
    {
        std::lock_guard lock(set.mutex);
        set.slabs.erase(slab);
        if (set.idle.size() < kIdleSlabs && set.idle.capacity() >= kIdleSlabs) {
            set.idle.push_back(slab);
            return;
        }
    }
    std::free(slab);
}

// A slab's memory: an idle one, else new from the system; registered as alive.
void* takeSlab() {
    TSlabSet& set = slabSet();
    std::lock_guard lock(set.mutex);
    set.idle.reserve(kIdleSlabs);
    void* mem = nullptr;
    if (!set.idle.empty()) {
        mem = set.idle.back();
        set.idle.pop_back();
    } else {
        mem = std::aligned_alloc(kSlabBytes, kSlabBytes);
        if (!mem)
            throw std::bad_alloc();
    }
    try {
        set.slabs.insert(mem);
    } catch (...) {
        set.idle.push_back(mem);  // room reserved above
        throw;
    }
    return mem;
}

// The filler lets go: the slab's count becomes the objects alive in it, and a slab none of whose
// objects are alive goes at once.
void retire(TCursor& c) {
    if (!c.slab)
        return;
    const std::int64_t drop = kFilling - c.made;
    if (c.slab->live.fetch_sub(drop, std::memory_order_acq_rel) == drop)
        freeSlab(c.slab);
    c = TCursor();
}

}  // namespace

struct OdRxObjectPool::TState : std::enable_shared_from_this<OdRxObjectPool::TState> {
    std::mutex mutex;
    std::vector<TCursor> spare;  // partly filled slabs no thread is filling now

    ~TState() {
        for (TCursor& c : spare)
            retire(c);
    }

    TCursor newSlab() {
        void* mem = takeSlab();
        auto* slab = new (mem) TSlab;
        auto* base = static_cast<std::byte*>(mem);
        return TCursor{slab, base + kHeaderBytes, base + kSlabBytes, 0};
    }
};

namespace {

struct TThread {
    OdRxObjectPool::TState* pool = nullptr;
    TCursor cursor;
};
thread_local TThread t_thread;

// A slab with room for `bytes` for the thread's cursor: a spare one of the pool, else a new one.
void refill(TThread& t, std::size_t bytes) {
    retire(t.cursor);
    {
        std::lock_guard lock(t.pool->mutex);
        auto& spare = t.pool->spare;
        for (std::size_t i = spare.size(); i-- > 0;) {
            if (std::size_t(spare[i].end - spare[i].next) >= bytes) {
                t.cursor = spare[i];
                spare.erase(spare.begin() + std::ptrdiff_t(i));
                return;
            }
        }
    }
    t.cursor = t.pool->newSlab();
}

}  // namespace

struct OdRxObjectPool::Scope::TSaved {
    std::shared_ptr<OdRxObjectPool::TState> pool;
    OdRxObjectPool::TState* previous = nullptr;
    TCursor previousCursor;
};

OdRxObjectPool::OdRxObjectPool() : m_state(std::make_shared<TState>()) {}
OdRxObjectPool::~OdRxObjectPool() = default;
OdRxObjectPool::OdRxObjectPool(const OdRxObjectPool&) = default;
OdRxObjectPool& OdRxObjectPool::operator=(const OdRxObjectPool&) = default;

OdRxObjectPool OdRxObjectPool::current() {
    OdRxObjectPool pool(nullptr);
    if (TState* s = t_thread.pool)
        pool.m_state = s->shared_from_this();  // a scope of this thread holds it
    return pool;
}

std::size_t OdRxObjectPool::slabsInProcess() {
    TSlabSet& set = slabSet();
    std::lock_guard lock(set.mutex);
    return set.slabs.size();
}

bool OdRxObjectPool::isPooled(const void* p) {
    if (!p)
        return false;
    TSlabSet& set = slabSet();
    std::lock_guard lock(set.mutex);
    return set.slabs.count(slabOf(p)) != 0;
}

OdRxObjectPool::Scope::Scope(const OdRxObjectPool& pool) : m_saved(std::make_unique<TSaved>()) {
    m_saved->pool = pool.m_state;
    m_saved->previous = t_thread.pool;
    m_saved->previousCursor = t_thread.cursor;
    t_thread.pool = pool.m_state.get();
    t_thread.cursor = TCursor();
}

OdRxObjectPool::Scope::~Scope() {
    if (t_thread.cursor.slab) {
        try {
            std::lock_guard lock(t_thread.pool->mutex);
            t_thread.pool->spare.push_back(t_thread.cursor);
        } catch (...) {
            retire(t_thread.cursor);  // no room to keep it: the rest of the slab goes unused
        }
    }
    t_thread.pool = m_saved->previous;
    t_thread.cursor = m_saved->previousCursor;
}

void* odrxPoolAllocate(std::size_t bytes) {
    TThread& t = t_thread;
    if (!t.pool || bytes > OdRxObjectPool::kMaxBytes)
        return nullptr;
    bytes = (bytes + 7) & ~std::size_t(7);
    if (std::size_t(t.cursor.end - t.cursor.next) < bytes)
        refill(t, bytes);
    void* p = t.cursor.next;
    t.cursor.next += bytes;
    ++t.cursor.made;
    return p;
}

void odrxPoolFree(void* p) {
    if (!p)
        return;
    TSlab* slab = slabOf(p);
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeSlab(slab);
}
