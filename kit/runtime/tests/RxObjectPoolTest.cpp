/*
 * Checks which objects a pool serves, how they lie in its slabs, and when the slabs are given
 * back. A pool takes effect only while a Scope on it is open; objects may outlive both the scope
 * and the pool, and a slab then stays until its last object is gone. Two counters carry the
 * evidence: g_alive for constructed objects and slabsInProcess for memory. The latter covers the
 * whole process, so tests compare it with a value taken earlier instead of with zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kit/runtime/RxObject.h"
#include "kit/runtime/RxObjectPool.h"

namespace pooltest {

// Counts PooledChild objects too, through the base constructor; atomic because the thread test
// creates and destroys objects concurrently.
std::atomic<int> g_alive{0};

// Stands for a database object: poolable, with members that own heap memory of their own.
class Pooled : public OdRxObject {
    ODRX_DECLARE_MEMBERS(Pooled);
    static constexpr bool kPoolable = true;
    Pooled() { ++g_alive; }
    ~Pooled() override { --g_alive; }
    OdString text;
    std::vector<double> values;
};
ODRX_CONS_DEFINE_MEMBERS(Pooled, OdRxObject)

// Inherits being poolable.
class PooledChild : public Pooled {
    ODRX_DECLARE_MEMBERS(PooledChild);
    PooledChild() = default;
    double extra[3] = {1, 2, 3};
};
ODRX_CONS_DEFINE_MEMBERS(PooledChild, Pooled)

class Plain : public OdRxObject {
    ODRX_DECLARE_MEMBERS(Plain);
    Plain() = default;
};
ODRX_CONS_DEFINE_MEMBERS(Plain, OdRxObject)

class Big : public OdRxObject {
    ODRX_DECLARE_MEMBERS(Big);
    static constexpr bool kPoolable = true;
    Big() = default;
    // The payload alone exceeds the pool's limit by 8 bytes, so the object is too large whatever
    // its base class adds.
    char payload[OdRxObjectPool::kMaxBytes + 8] = {};
};
ODRX_CONS_DEFINE_MEMBERS(Big, OdRxObject)

class Throwing : public OdRxObject {
    ODRX_DECLARE_MEMBERS(Throwing);
    static constexpr bool kPoolable = true;
    // Fails once memory for the object has been obtained, which is the case where that memory must
    // be handed back.
    Throwing() { throw std::runtime_error("no"); }
};
ODRX_CONS_DEFINE_MEMBERS(Throwing, OdRxObject)

}  // namespace pooltest

namespace {
using namespace pooltest;

// Derives all contents from i so that damage shows later: 7 gives the text "object number 7" and
// five values of 7.0.
OdSmartPtr<Pooled> makePooled(int i) {
    OdSmartPtr<Pooled> p = Pooled::createObject();
    p->text = OdString(L"object number ") + OdString(std::to_wstring(i).c_str());
    p->values.assign(5, double(i));
    return p;
}

TEST(RxObjectPool, OnlyPoolableClassesInAScopeComeFromThePool) {
    OdRxObjectPool pool;
    OdRxObjectPtr outside = Pooled::createObject();
    // Declared outside the scope so the objects are still alive when the table below examines
    // them.
    OdRxObjectPtr pooled, child, made, plain, big, heapAgain, after;
    {
        OdRxObjectPool::Scope scope(pool);
        pooled = Pooled::createObject();
        child = PooledChild::createObject();
        made = Pooled::desc()->create();
        plain = Plain::createObject();
        big = Big::createObject();
        {
            // The inner scope overrides the outer one until it closes; the check after it confirms
            // that the outer pool is current again.
            OdRxObjectPool::Scope none(OdRxObjectPool::none());
            heapAgain = Pooled::createObject();
        }
        EXPECT_FALSE(OdRxObjectPool::current().isNull());
    }
    after = Pooled::createObject();
    EXPECT_TRUE(OdRxObjectPool::current().isNull());
    const struct {
        const char* what;
        const OdRxObject* obj;
        bool pooled;
    } kCases[] = {
        {"poolable, outside any scope", outside.get(), false},
        {"poolable, in the scope", pooled.get(), true},
        {"subclass of a poolable class", child.get(), true},
        {"made through its class descriptor", made.get(), true},
        {"not poolable", plain.get(), false},
        {"larger than a pool cuts", big.get(), false},
        {"in an inner scope of no pool", heapAgain.get(), false},
        {"after the scope", after.get(), false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.pooled, OdRxObjectPool::isPooled(c.obj)) << c.what;
    EXPECT_EQ(1, pooled->numRefs());  // the pool's mark is no reference
}

TEST(RxObjectPool, ObjectsOfAScopeLieSideBySideWithNothingBetween) {
    OdRxObjectPool pool;
    OdRxObjectPool::Scope scope(pool);
    std::vector<OdSmartPtr<Pooled>> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(Pooled::createObject());
    // Rounds the size up to a multiple of 8: a size of 60 would give (60 + 7) with the low three
    // bits cleared, which is 64.
    const std::size_t step = (sizeof(Pooled) + 7) & ~std::size_t(7);
    // Equal steps can be expected only inside one slab, so the hundred objects have to fit in a
    // single one.
    for (std::size_t i = 1; i < objects.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(objects[i - 1].get()) + step,
                  reinterpret_cast<std::uintptr_t>(objects[i].get()))
            << i;
    }
}

TEST(RxObjectPool, SlabsGoBackOnceThePoolAndTheirObjectsAreGoneAndAKeptObjectStaysWhole) {
    const std::size_t before = OdRxObjectPool::slabsInProcess();
    OdSmartPtr<Pooled> kept;
    // A bare address that holds no reference, so it does not keep the last slab alive.
    const void* last = nullptr;
    {
        OdRxObjectPool pool;
        std::vector<OdSmartPtr<Pooled>> objects;
        {
            OdRxObjectPool::Scope scope(pool);
            // Enough to fill several slabs.
            for (int i = 0; i < 40000; ++i)
                objects.push_back(makePooled(i));
        }
        // A lower bound only, since the exact number of slabs depends on the size of the object.
        EXPECT_GE(OdRxObjectPool::slabsInProcess(), before + 3);
        kept = objects[7];
        last = objects.back().get();
        // Drops every object but the one that kept also refers to, so the live count falls from
        // 40000 to 1.
        objects.clear();
        EXPECT_EQ(1, g_alive.load());
    }
    // Only the slab of the kept object is left, and the object reads as it was made.
    EXPECT_EQ(before + 1, OdRxObjectPool::slabsInProcess());
    EXPECT_TRUE(OdRxObjectPool::isPooled(kept.get()));
    EXPECT_FALSE(OdRxObjectPool::isPooled(last));
    EXPECT_EQ(OdString(L"object number 7"), kept->text);
    EXPECT_EQ(std::vector<double>(5, 7.0), kept->values);
    kept->text = L"changed after its pool went";
    EXPECT_EQ(OdString(L"changed after its pool went"), kept->text);
    // The pool is long gone; releasing the last object alone must return its slab.
    kept.release();
    EXPECT_EQ(0, g_alive.load());
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

TEST(RxObjectPool, APartlyFilledSlabIsFilledOnByTheNextScope) {
    OdRxObjectPool pool;
    OdSmartPtr<Pooled> first, second;
    {
        OdRxObjectPool::Scope scope(pool);
        first = Pooled::createObject();
    }
    // Taken while first is alive and its slab in use, so an unchanged count later means that
    // second needed no new slab.
    const std::size_t slabs = OdRxObjectPool::slabsInProcess();
    {
        OdRxObjectPool::Scope scope(pool);
        second = Pooled::createObject();
    }
    EXPECT_EQ(slabs, OdRxObjectPool::slabsInProcess());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.get()) + ((sizeof(Pooled) + 7) & ~std::size_t(7)),
              reinterpret_cast<std::uintptr_t>(second.get()));
}

TEST(RxObjectPool, AConstructorThatThrowsLeavesNothingBehind) {
    const std::size_t before = OdRxObjectPool::slabsInProcess();
    {
        OdRxObjectPool pool;
        OdRxObjectPool::Scope scope(pool);
        EXPECT_THROW(Throwing::createObject(), std::runtime_error);
        // Creation through the descriptor is tried as well, since both ways have to clean up after
        // a throwing constructor.
        EXPECT_THROW(Throwing::desc()->create(), std::runtime_error);
    }
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

TEST(RxObjectPool, ThreadsMakeObjectsSideBySideAndAnyThreadFreesThem) {
    const std::size_t before = OdRxObjectPool::slabsInProcess();
    constexpr int kThreads = 8;
    constexpr int kEach = 6000;
    // Sized before the threads start and never resized, so each thread can fill its own inner
    // vector without a lock.
    std::vector<std::vector<OdSmartPtr<Pooled>>> made(kThreads);
    {
        OdRxObjectPool pool;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&pool, &made, t] {
                OdRxObjectPool::Scope scope(pool);
                for (int i = 0; i < kEach; ++i) {
                    // The number is unique across threads: thread 2 at i = 5 makes object 12005.
                    made[t].push_back(makePooled(t * kEach + i));
                    if (i % 3 == 0)
                        made[t].pop_back();  // freed at once, in a slab still being filled
                }
            });
        }
        for (auto& th : threads)
            th.join();
        // Each thread's objects are freed on another thread, while the pool still lives.
        threads.clear();
        for (int t = 0; t < kThreads; ++t) {
            // Every third object was dropped at once, 2000 of 6000, so 4000 remain for each
            // thread.
            ASSERT_EQ(std::size_t(kEach - kEach / 3), made[t].size());
            for (const auto& p : made[t]) {
                ASSERT_TRUE(OdRxObjectPool::isPooled(p.get()));
                // All five values must equal the first; a mixture would mean that objects of
                // different threads had overlapped.
                ASSERT_EQ(p->values, std::vector<double>(5, double(p->values[0])));
            }
        }
        // Each thread clears its neighbour's list, the last one wrapping round to list 0, so no
        // list is touched by two threads.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&made, t] { made[(t + 1) % kThreads].clear(); });
        for (auto& th : threads)
            th.join();
    }
    EXPECT_EQ(0, g_alive.load());
    // Read after the pool's block has closed, because a living pool may still hold a partly filled
    // slab.
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

}  // namespace
