/*
 * Keeps a process-wide map from handle values to shared kernel objects, and a counter with a
 * condition variable that wakes threads waiting on several objects. Lookups hand out shared
 * pointers, so an object removed from the map lives until its last user lets go. A waiter should
 * read SignalGeneration, try its objects, then call WaitForSignalChange with that number; a signal
 * in between changes the counter and so is not missed.
 */
#include "platform/core/KernelHandle.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/core/KernelObjects.h"
#include "platform/core/WinError.h"

namespace np {

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values are never reused, so a stale handle fails instead of reaching a new object.
    std::uintptr_t next = 0x100;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives static destructors of other files
    return *table;
}

struct SignalBoard {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t generation = 0;
};

SignalBoard& Board() {
    static SignalBoard* board = new SignalBoard;
    return *board;
}

}  // namespace

std::uint64_t MonotonicNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000ULL +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000ULL;
}

// A timeout of 0 gives the present moment as deadline, so WaitForSignalChange returns without
// sleeping.
std::uint64_t DeadlineAfter(DWORD milliseconds) {
    return milliseconds == INFINITE ? kNoDeadline : MonotonicNowMs() + milliseconds;
}

DWORD KernelObject::TryAcquire() {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

DWORD KernelObject::Acquire(std::uint64_t) {
    return TryAcquire();
}

FdObject::FdObject(int fd, KernelObjectKind kind, std::string path, bool deleteOnClose)
    : m_fd(fd), m_kind(kind), m_path(std::move(path)), m_deleteOnClose(deleteOnClose) {}

FdObject::~FdObject() {
    if (m_fd >= 0)
        close(m_fd);
    if (m_deleteOnClose && !m_path.empty())
        unlink(m_path.c_str());
}

void SetInvalidHandleError() {
    SetLastError(ERROR_INVALID_HANDLE);
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != t.objects.end())
            return it->second;
    }
    SetInvalidHandleError();
    return nullptr;
}

bool RemoveHandle(HANDLE handle) {
    // Declared outside the guarded block so that a last reference is dropped after unlocking; a
    // destructor that itself used the handle table would otherwise lock the same non-recursive
    // mutex twice.
    std::shared_ptr<KernelObject> dying;  // destroyed outside the table lock
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetInvalidHandleError();
            return false;
        }
        dying = std::move(it->second);
        t.objects.erase(it);
    }
    return true;
}

void NotifySignalled() {
    SignalBoard& b = Board();
    {
        std::lock_guard<std::mutex> guard(b.lock);
        // Raised under the lock so that a waiter cannot test the old value and then fall asleep
        // after the notification has gone out.
        ++b.generation;
    }
    b.changed.notify_all();
}

std::uint64_t SignalGeneration() {
    SignalBoard& b = Board();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.generation;
}

// If the caller saw generation 7 and a signal has since made it 8, the predicate already holds and
// the wait ends at once. The return does not tell a signal from a timeout, so the caller has to
// try its objects again.
void WaitForSignalChange(std::uint64_t seenGeneration, std::uint64_t deadlineMs) {
    SignalBoard& b = Board();
    std::unique_lock<std::mutex> guard(b.lock);
    auto changed = [&] { return b.generation != seenGeneration; };
    if (deadlineMs == kNoDeadline) {
        b.changed.wait(guard, changed);
        return;
    }
    std::uint64_t now = MonotonicNowMs();
    if (deadlineMs <= now)
        return;
    b.changed.wait_for(guard, std::chrono::milliseconds(deadlineMs - now), changed);
}

}  // namespace np
