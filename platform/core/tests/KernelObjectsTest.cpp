/*
 * Checks events, mutexes, semaphores, file mappings, threads and handles through the Windows-style
 * calls. Most tests create an object, let another thread or a second handle act on it, and read
 * the result from a wait or from the last error. Waits with a short or zero time show that an
 * object is not signalled, while the long ones are upper limits that end as soon as the signal
 * comes. The named-object tests rely on the runtime folder of the fixture to start without any
 * names.
 */
#include "platform/core/KernelObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/KernelHandle.h"
#include "platform/core/NamedSegment.h"
#include "platform/core/Process.h"
#include "platform/core/Thread.h"
#include "platform/core/tests/TempDir.h"

namespace {

// Every test gets its own runtime folder so named objects never meet those of a real session.
class KernelObjects : public ::testing::Test {
protected:
    np::test::ScopedRuntimeDir m_runtime;
};

// One SetEvent may release one waiter only. The event keeps its signal until a wait takes it, so
// the result is the same when the threads start waiting after the call.
TEST_F(KernelObjects, AutoResetEventWakesExactlyOneWaiter) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // The two threads that get nothing run out this half second, so the test lasts about
            // that long.
            if (WaitForSingleObject(event, 500) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    ASSERT_TRUE(SetEvent(event));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 1);
    // The signal was consumed by that one waiter.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

// Here a wait does not use up the signal, so all three threads get through however late they
// start. Only ResetEvent ends it.
TEST_F(KernelObjects, ManualResetEventReleasesAllUntilReset) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST_F(KernelObjects, MutexIsRecursiveAndOwnedByOneThread) {
    // Created as owned, so this thread already holds it once. The wait below makes that twice,
    // hence two releases succeed and the third fails with ERROR_NOT_OWNER.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owner re-enters
    DWORD otherResult = 0;
    BOOL otherRelease = TRUE;
    // The thread is joined in the same statement, so both results are final when they are read
    // below.
    std::thread([&] {
        otherResult = WaitForSingleObject(mutex, 30);
        otherRelease = ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST_F(KernelObjects, MutexAbandonedByEndedThreadIsReportedToNextOwner) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\abandon-test");
    ASSERT_NE(mutex, nullptr);
    // The thread takes the mutex and ends without releasing it.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    // An abandoned mutex still passes to the waiter, which is why the release after it succeeds.
    // The state is reported once: the next wait gives the plain result.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(KernelObjects, NamedObjectsShareStateAndReportExistence) {
    SetLastError(0);
    // The prefixes Global and Local, or none, all lead to the same object, so the three handles
    // below share one event. The name holds a colon, blanks, a backslash and Chinese characters
    // because it must also work as a file name.
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, L"Global\\np\\event:名字 with spaces");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, L"Local\\np\\event:名字 with spaces");
    ASSERT_NE(b, nullptr);
    // Creating a name that exists still returns a usable handle. The last error is the only sign
    // that the object is not new.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"np\\event:名字 with spaces");
    ASSERT_NE(c, nullptr);
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
    // Names are case-sensitive, and one name space holds every kind.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"NP\\event:名字 with spaces"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The name belongs to an event, so a mutex cannot take it: there is no handle, and the error
    // differs from that of an unknown name.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"np\\event:名字 with spaces"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    // With its last handle closed the object is gone.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"np\\event:名字 with spaces"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, L"np\\event:名字 with spaces");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The old event was left signalled. A time-out here proves that the new one started afresh and
    // did not pick up the earlier state.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
    CloseHandle(again);
}

// The two long names differ only in their last character, and the encoded form is at most 200
// long, so cutting the name would make them equal. A slash and a backslash must stay apart too,
// and no encoded name may lead out of the folder.
TEST_F(KernelObjects, LongAndOddNamesMapToDistinctFiles) {
    std::wstring longA(300, L'a');
    std::wstring longB = longA;
    longB[299] = L'b';
    EXPECT_NE(np::NamedSegment::EncodeName(longA.c_str()), np::NamedSegment::EncodeName(longB.c_str()));
    EXPECT_LE(np::NamedSegment::EncodeName(longA.c_str()).size(), 200u);
    EXPECT_NE(np::NamedSegment::EncodeName(L"a/b"), np::NamedSegment::EncodeName(L"a\\b"));
    EXPECT_EQ(np::NamedSegment::EncodeName(L"..").find('/'), std::string::npos);
    EXPECT_EQ(np::NamedSegment::EncodeName(L"Global\\x"), np::NamedSegment::EncodeName(L"x"));
}

TEST_F(KernelObjects, WaitForMultipleObjectsAnyAndAll) {
    HANDLE e0 = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE e1 = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {e0, e1};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_TIMEOUT);
    std::thread setter([&] { SetEvent(e1); });
    // The result carries the index of the object that ended the wait, here 1. That wait also uses
    // up the signal of e1, so only e0 is set for the wait on both below.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
    setter.join();
    // Wait-all takes nothing while only one is signalled.
    SetEvent(e0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
    // This succeeds only if the failed wait on both left e0 alone. It also takes the signal, which
    // is why e0 is set again on the next line.
    EXPECT_EQ(WaitForSingleObject(e0, 0), WAIT_OBJECT_0);
    SetEvent(e0);
    std::thread late([&] { SetEvent(e1); });
    // Waiting for all returns the first index, and it takes both signals together, as the two
    // time-outs below confirm.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    late.join();
    EXPECT_EQ(WaitForSingleObject(e0, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e1, 0), WAIT_TIMEOUT);
    CloseHandle(e0);
    CloseHandle(e1);
}

TEST_F(KernelObjects, SemaphoreCountsAndRefusesOverflow) {
    // Starts at 1 with a limit of 2. One wait brings the count to 0 and the next finds nothing.
    // Releasing 2 reports the former count 0 and reaches the limit, so one more is refused.
    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    CloseHandle(s);
    // A starting count above the limit is refused at creation.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
}

TEST_F(KernelObjects, BadHandlesFailWithoutCrashing) {
    // A value that no call here has returned. Each function must look a handle up before using it,
    // as following this value like a pointer would crash.
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777));
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A valid handle of the wrong kind is refused just like an unknown one.
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(event));
    // The second close must find the handle gone and fail, not release the object again.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0), nullptr);
    // The address of a local variable was never returned as a view.
    EXPECT_FALSE(UnmapViewOfFile(&bogus));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(KernelObjects, MappingViewsShareMemoryAndCheckBounds) {
    HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, L"qz_test_block");
    ASSERT_NE(m, nullptr);
    // A length of 0 maps everything from the offset to the end. The volatile type makes each
    // access below a real one, since the same memory is also changed through another view.
    auto* first = static_cast<volatile LONGLONG*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 0);  // fresh memory is zeroed
    *first = 1;
    HANDLE o = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"qz_test_block");
    ASSERT_NE(o, nullptr);
    CloseHandle(m);  // the other handle keeps the name
    auto* second = static_cast<volatile LONGLONG*>(MapViewOfFile(o, FILE_MAP_ALL_ACCESS, 0, 0, 8));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, 1);
    *second = 0;
    EXPECT_EQ(*first, 0);
    // The mapping has 8 bytes, so a view of 9 is refused. An offset of 4 is refused for another
    // reason: offsets must be multiples of the allocation granularity.
    EXPECT_EQ(MapViewOfFile(o, FILE_MAP_READ, 0, 0, 9), nullptr);
    EXPECT_EQ(MapViewOfFile(o, FILE_MAP_READ, 0, 4, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    EXPECT_TRUE(UnmapViewOfFile(const_cast<LONGLONG*>(first)));
    EXPECT_TRUE(UnmapViewOfFile(const_cast<LONGLONG*>(second)));
    CloseHandle(o);
    // Without a file behind it there is no size to fall back on, so 0 is invalid.
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Gives its parameter back as the exit code, so a test can follow one value from CreateThread to
// GetExitCodeThread.
DWORD WINAPI ReturnParameter(LPVOID p) {
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

TEST_F(KernelObjects, ThreadHandleSignalsWithExitCode) {
    DWORD id = 0;
    // Started suspended, so the thread surely has not ended yet when the exit code and the wait
    // are checked below. Otherwise it could be finished before the first check.
    HANDLE t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    // Returns the suspend count from before the call, and 1 means that the thread now runs.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
}

}  // namespace

namespace {

TEST_F(KernelObjects, WaitWakesForAnOutsideConditionOrAnObject) {
    std::atomic<bool> posted{false};
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread poster([&] {
        // The flag is set before the notice goes out. In the other order the waiter could wake,
        // find the condition still false and sleep on until its time runs out.
        posted = true;
        np::NotifySignalled();
    });
    // When the condition ends the wait, the result is one past the last object index: with one
    // object that is WAIT_OBJECT_0 + 1.
    EXPECT_EQ(np::WaitForObjectsOrWake(1, &event, FALSE, 5000, [&] { return posted.load(); }),
              WAIT_OBJECT_0 + 1);
    poster.join();
    // An object that is signalled wins over the outside condition.
    SetEvent(event);
    EXPECT_EQ(np::WaitForObjectsOrWake(1, &event, FALSE, 0, [] { return true; }), WAIT_OBJECT_0);
    // No objects are fine as long as there is a condition to watch. With neither, nothing could
    // ever end the wait, and the call fails.
    EXPECT_EQ(np::WaitForObjectsOrWake(0, nullptr, FALSE, 10, [] { return false; }), WAIT_TIMEOUT);
    EXPECT_EQ(np::WaitForObjectsOrWake(0, nullptr, FALSE, 10, nullptr), WAIT_FAILED);
    CloseHandle(event);
}

}  // namespace

namespace {

TEST_F(KernelObjects, MutexClosedByItsOwnerIsStillAbandonedWhenTheOwnerEnds) {
    // This handle stays open throughout, so the object outlives the close in the other thread and
    // can still report what became of its owner.
    HANDLE mine = CreateMutexW(nullptr, FALSE, L"closed-while-owned");
    ASSERT_NE(mine, nullptr);
    HANDLE theirs = nullptr;
    std::thread owner([&] {
        theirs = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"closed-while-owned");
        ASSERT_EQ(WaitForSingleObject(theirs, 0), WAIT_OBJECT_0);
        CloseHandle(theirs);  // still owned by this thread, which now ends
    });
    owner.join();
    // Closing a handle does not release the mutex. It passes on only when the owning thread ends,
    // and then as abandoned.
    EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
    // The same for an unnamed mutex whose only handle goes while it is owned.
    HANDLE local = CreateMutexW(nullptr, TRUE, nullptr);
    // Shows that the mutex is really held by this thread before its only handle is closed.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(local, 0), WAIT_TIMEOUT); }).join();
    CloseHandle(local);
}

}  // namespace

namespace {

TEST_F(KernelObjects, FileBackedMappingGrowsTheFileAndWritesThrough) {
    np::test::TempDir dir;
    std::wstring path = np::WidePath(dir / "data.bin");
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // An empty file cannot be mapped at its own size.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    // Asking for 100 bytes extends the empty file to that size, which the next check reads from
    // the file handle.
    HANDLE m = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 100u);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // Written at offset 10 and read back from offset 10 through the file handle, so the text must
    // have gone through the mapping into the file itself.
    std::memcpy(view + 10, "mapped", 6);
    EXPECT_TRUE(FlushViewOfFile(view + 10, 6));
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(m);
    char buf[6];
    DWORD n = 0;
    SetFilePointer(file, 10, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(file, buf, 6, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "mapped");
    // A read-only mapping refuses a writable view.
    HANDLE ro = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(ro);
    CloseHandle(file);
}

TEST_F(KernelObjects, DuplicatedHandlesShareTheObject) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    // The source handle is closed as part of the call, so only the copy may be used or closed
    // afterwards.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_NE(copy, event);
    EXPECT_FALSE(CloseHandle(event));  // closed by the duplication
    SetEvent(copy);
    HANDLE again = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &again, 0, FALSE, 0));
    // The signal was set through the other handle. The event is of the manual kind, so this wait
    // leaves it set for the one after the close.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // the object lives while a handle does
    CloseHandle(again);
}

}  // namespace

namespace {

TEST_F(KernelObjects, NamesGoWithTheLastHandleWhileViewsAndOwnersKeepTheirMemory) {
    HANDLE m =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, L"view-outlives-name");
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "still here");
    // The view stays mapped, but it does not keep the name: only handles do. The open that follows
    // must fail even though the memory is still in use.
    CloseHandle(m);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"view-outlives-name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    HANDLE fresh =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, L"view-outlives-name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* other = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    EXPECT_STREQ(other, "");           // a new object
    EXPECT_STREQ(view, "still here");  // the old view is untouched
    UnmapViewOfFile(other);
    UnmapViewOfFile(view);
    CloseHandle(fresh);

    // A crashing program closes its instance mutex while owning it, so that a new instance can
    // start at once: the name is free, and the new mutex is not blocked by the old owner.
    std::atomic<bool> closed{false}, done{false};
    // This thread must stay alive after closing its handle. If it ended, its ownership would end
    // as well, and the test would no longer show that a living old owner does not block the new
    // mutex.
    std::thread owner([&] {
        HANDLE h = CreateMutexW(nullptr, TRUE, L"crash-closed-instance");
        CloseHandle(h);
        // Set only after the close, so the main thread creates its mutex when the name is already
        // free.
        closed = true;
        while (!done)
            std::this_thread::yield();
    });
    while (!closed)
        std::this_thread::yield();
    SetLastError(0);
    HANDLE next = CreateMutexW(nullptr, TRUE, L"crash-closed-instance");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(next, 0), WAIT_OBJECT_0);  // owned already; re-entered
    // Must come before the join, because the owner loops until it sees this flag.
    done = true;
    owner.join();
    // Two releases match the ownership from creation and the re-entry by the wait.
    EXPECT_TRUE(ReleaseMutex(next));
    EXPECT_TRUE(ReleaseMutex(next));
    CloseHandle(next);
}

}  // namespace
