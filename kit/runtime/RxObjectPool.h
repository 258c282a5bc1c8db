#pragma once

#include <cstddef>
#include <memory>

// Memory for the many small objects of one owner (a drawing's database): they are cut one after
// another from large slabs, each slab counting the objects that live in it and going back to the
// system once the last of them is gone. A million entities then cost no allocator bookkeeping of their
// own and no allocator call each to make or to free, and an object a caller keeps after its owner has
// gone keeps only its own slab, which stays valid as long as it does.
//
// Allocation happens only inside a Scope on the thread that allocates; each thread cuts from a slab of
// its own, so readers on several threads never wait for one another. A pool is a handle: copies share
// the same slabs, and the slabs a pool is still filling are let go when its last handle and scope end.
class OdRxObjectPool {
public:
    // Objects and blocks larger than this come from the ordinary heap.
    static constexpr std::size_t kMaxBytes = 4096;

    OdRxObjectPool();
    // A handle to nothing: a scope of it makes the thread allocate from the heap.
    static OdRxObjectPool none() { return OdRxObjectPool(nullptr); }
    ~OdRxObjectPool();
    OdRxObjectPool(const OdRxObjectPool&);
    OdRxObjectPool& operator=(const OdRxObjectPool&);

    // The pool the calling thread allocates from now (none() outside any scope); work handed to
    // other threads takes it along in a scope of its own there.
    static OdRxObjectPool current();
    bool isNull() const { return !m_state; }

    // The slabs of every pool taken from the system and not yet given back (filled, partly filled,
    // or kept by the objects still alive in them).
    static std::size_t slabsInProcess();
    // Whether the memory at p was cut from a slab of any pool.
    static bool isPooled(const void* p);

    // While alive, objects made on this thread come from the pool; scopes nest, an inner one of no
    // pool making the thread allocate from the heap again.
    class Scope {
    public:
        explicit Scope(const OdRxObjectPool& pool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        struct TSaved;
        std::unique_ptr<TSaved> m_saved;
    };

    struct TState;

private:
    explicit OdRxObjectPool(std::nullptr_t) {}
    std::shared_ptr<TState> m_state;
};

// bytes (8-byte aligned) from the current thread's pool; null outside a scope, or when bytes is over
// kMaxBytes: the caller then takes them from the heap.
void* odrxPoolAllocate(std::size_t bytes);
// Gives back memory odrxPoolAllocate answered.
void odrxPoolFree(void* p);
