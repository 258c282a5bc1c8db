/*
 * Checks the critical section and the Interlocked calls step by step through their return values,
 * then under load: four threads make 10000 increments each, and a total of 40000 shows that none
 * was lost. The threads capture locals by reference, so they are joined before those locals are
 * read or go out of scope.
 */
#include "platform/core/Sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner re-enters
    BOOL other = TRUE;
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    // Two leaves match the two enters; after only one, the section would still be owned and the
    // next thread refused.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);
    // Counting under the lock from several threads loses no increment.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                np::CriticalSectionLock lock(cs);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Sync, InterlockedCallsReturnWindowsValues) {
    volatile LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The comparand is the last argument and the old value is returned either way, so only a
    // result equal to the comparand means that the swap took place.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 99), 12);  // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    // Both calls return the value before the operation: 1 | 6 stores 7, then 7 & 3 stores 3.
    EXPECT_EQ(InterlockedOr(&v, 6), 1);
    EXPECT_EQ(InterlockedAnd(&v, 3), 7);
    EXPECT_EQ(v, 3);
    volatile LONGLONG big = 0x7FFFFFFFFFFFFFFELL;
    EXPECT_EQ(InterlockedIncrement64(&big), 0x7FFFFFFFFFFFFFFFLL);
    int a = 0, b = 0;
    void* volatile p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(p, &b);
    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&shared);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 40000);
}

}  // namespace
