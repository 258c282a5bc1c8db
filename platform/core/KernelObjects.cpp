/*
 * Implements Windows-style handles for events, mutexes, semaphores and file mappings on top of
 * pthread primitives, memfd, mmap and named segments. A create or open function puts an object's
 * state in private memory or in a NamedSegment, wraps it in a KernelObject and returns a handle;
 * later calls turn the handle back into the object. A wait on a single object blocks inside that
 * object's Acquire. A wait on several objects, or with a wake callback, loops over TryAcquire and
 * sleeps on a signal generation, so code that signals an object must call NotifySignalled after
 * changing its state. Mapped views live apart from the handles, in a table keyed by address and
 * guarded by ViewLock.
 */
#include "platform/core/KernelObjects.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KernelHandle.h"
#include "platform/core/NamedSegment.h"

namespace np {

namespace {

// Passed to NamedSegment::Open with the name, since all kinds share one name space. Processes that
// share names must agree on these values.
enum SegmentKind : std::uint32_t { kSegEvent = 1, kSegMutex = 2, kSegSemaphore = 3, kSegMapping = 4 };

// Splits a millisecond deadline into the form pthread calls take: 12345 becomes 12 s and 345000000
// ns, and the remainder keeps tv_nsec below one second. Callers test for kNoDeadline first, as it
// is not a time to convert.
timespec AbsoluteMonotonic(std::uint64_t deadlineMs) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadlineMs / 1000);
    ts.tv_nsec = static_cast<long>(deadlineMs % 1000) * 1000000L;
    return ts;
}

// Robust, process-shared primitives: they work both in private memory and in a mapped segment,
// and a process that dies inside a short internal critical section cannot wedge the others.
void InitSharedMutex(pthread_mutex_t* m, bool recursive) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    // Only MutexObject asks for recursion, because its owner may take it again. The locks paired
    // with a condition stay plain: waiting on a condition with a recursively held lock would not
    // fully release it.
    if (recursive)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

// The condition must use the monotonic clock because AbsoluteMonotonic builds its deadlines for
// it. Read against the default real-time clock, such a deadline would lie far in the past and time
// out at once.
void InitSharedCond(pthread_cond_t* c) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(c, &attr);
    pthread_condattr_destroy(&attr);
}

// EOWNERDEAD means the previous holder died but this thread now has the lock. Marking it
// consistent keeps the lock usable after the next unlock. The guarded fields need no repair, since
// each critical section after Init writes at most one integer.
void LockInternal(pthread_mutex_t* m) {
    if (pthread_mutex_lock(m) == EOWNERDEAD)
        pthread_mutex_consistent(m);
}

// Waits on the condition; false on time-out.
bool CondWait(pthread_cond_t* c, pthread_mutex_t* m, std::uint64_t deadlineMs) {
    int r;
    if (deadlineMs == kNoDeadline) {
        r = pthread_cond_wait(c, m);
    } else {
        timespec ts = AbsoluteMonotonic(deadlineMs);
        r = pthread_cond_timedwait(c, m, &ts);
    }
    // The wait takes the lock again before it returns, so it can find a dead holder just as
    // LockInternal can.
    if (r == EOWNERDEAD)
        pthread_mutex_consistent(m);
    // Any result other than a time-out counts as a wake-up, spurious ones included, so callers
    // must check their state again in a loop.
    return r != ETIMEDOUT;
}

// For a named event this structure lies in memory mapped by several processes, so it holds no
// pointers and its layout must be the same in all of them. The lock guards signalled; manualReset
// does not change after Init.
struct EventState {
    pthread_mutex_t lock;
    pthread_cond_t cond;
    std::uint32_t signalled;
    std::uint32_t manualReset;
};

// The pthread mutex is the whole state: owner, recursion depth and the death of an owner are all
// tracked by it.
struct MutexState {
    pthread_mutex_t lock;
};

// Keeps 0 <= count <= maximum: CreateSemaphoreW checks the starting values, an acquire takes only
// from a positive count, and Release refuses to go past the maximum.
struct SemaphoreState {
    pthread_mutex_t lock;
    pthread_cond_t cond;
    std::int32_t count;
    std::int32_t maximum;
};

// The state of an object lives either in private memory or in a named segment.
template <typename State>
class StateHolder {
public:
    // Reads the state from m_segment, not from the parameter, which has been moved from by then.
    explicit StateHolder(std::shared_ptr<NamedSegment> segment)
        : m_segment(std::move(segment)), m_state(static_cast<State*>(m_segment->State())) {}
    explicit StateHolder(std::unique_ptr<State> own) : m_own(std::move(own)), m_state(m_own.get()) {}
    State* state() const { return m_state; }
    bool named() const { return m_segment != nullptr; }
    // Keeps the state alive for the rest of the process (see MutexObject's destructor).
    void KeepForever() {
        // The list is allocated once and not destroyed at exit, so the kept memory outlives static
        // destructors too.
        static std::mutex lock;
        static auto* kept = new std::vector<std::shared_ptr<void>>;
        std::lock_guard<std::mutex> guard(lock);
        if (m_segment) {
            // The name goes with the last handle, as on Windows; only the memory stays.
            m_segment->ReleaseName();
            kept->push_back(m_segment);
        }
        // release() takes the state away from m_own, which would otherwise free it when the holder
        // is destroyed.
        if (m_own)
            kept->push_back(std::shared_ptr<State>(m_own.release()));
    }

private:
    std::shared_ptr<NamedSegment> m_segment;
    std::unique_ptr<State> m_own;
    // Must stay declared after the two owners: members are initialised in declaration order, and
    // both constructors derive this pointer from an owner.
    State* m_state;
};

// The inherited constructors expect state that Init has already set up. Waiters in Acquire sleep
// on the condition, while multi-object waits sleep on the signal generation, so Set has to wake
// both.
class EventObject : public KernelObject, private StateHolder<EventState> {
public:
    using StateHolder::StateHolder;
    KernelObjectKind Kind() const override { return KernelObjectKind::Event; }
    bool IsWaitable() const override { return true; }
    bool SignalledOnlyLocally() const override { return !named(); }

    static void Init(EventState* s, bool manual, bool initial) {
        InitSharedMutex(&s->lock, false);
        InitSharedCond(&s->cond);
        s->signalled = initial ? 1 : 0;
        s->manualReset = manual ? 1 : 0;
    }

    // Takes the signal without blocking. An auto-reset event is cleared under the same lock as the
    // test, so one signal satisfies one waiter; a manual-reset event stays set.
    DWORD TryAcquire() override {
        EventState* s = state();
        LockInternal(&s->lock);
        DWORD r = WAIT_TIMEOUT;
        if (s->signalled) {
            if (!s->manualReset)
                s->signalled = 0;
            r = WAIT_OBJECT_0;
        }
        pthread_mutex_unlock(&s->lock);
        return r;
    }

    DWORD Acquire(std::uint64_t deadlineMs) override {
        EventState* s = state();
        LockInternal(&s->lock);
        while (!s->signalled) {
            // A signal can arrive just as the wait times out. The second test of signalled lets
            // the loop end and take it instead of reporting a time-out.
            if (!CondWait(&s->cond, &s->lock, deadlineMs) && !s->signalled) {
                pthread_mutex_unlock(&s->lock);
                return WAIT_TIMEOUT;
            }
        }
        if (!s->manualReset)
            s->signalled = 0;
        pthread_mutex_unlock(&s->lock);
        return WAIT_OBJECT_0;
    }

    // Undoes a successful TryAcquire when a wait for all objects cannot complete. Acquiring a
    // manual-reset event changed nothing, so there is nothing to give back.
    void Unacquire() override {
        if (!state()->manualReset)
            Set();
    }

    void Set() {
        EventState* s = state();
        LockInternal(&s->lock);
        s->signalled = 1;
        // Every waiter wakes and re-checks; for an auto-reset event only the first one to get the
        // lock consumes the signal, the others go back to waiting.
        pthread_cond_broadcast(&s->cond);
        pthread_mutex_unlock(&s->lock);
        // Reaches the waits in WaitForObjectsOrWake, which do not sleep on this event's condition.
        NotifySignalled();
    }

    void Reset() {
        EventState* s = state();
        LockInternal(&s->lock);
        s->signalled = 0;
        pthread_mutex_unlock(&s->lock);
    }
};

// Recursion comes from the pthread mutex: a thread that acquires twice must release twice before
// another thread can get in. Ownership belongs to the thread, so acquire and release must run on
// the same one.
class MutexObject : public KernelObject, private StateHolder<MutexState> {
public:
    using StateHolder::StateHolder;
    KernelObjectKind Kind() const override { return KernelObjectKind::Mutex; }
    bool IsWaitable() const override { return true; }
    bool SignalledOnlyLocally() const override { return !named(); }

    static void Init(MutexState* s) { InitSharedMutex(&s->lock, true); }

    // A thread may close the last handle of a mutex it still owns. The lock then stays on that
    // thread's robust list, which the kernel walks when the thread ends to mark the mutex
    // abandoned; the memory must still be there, so it is kept instead of freed or unmapped.
    ~MutexObject() override {
        // A positive count means some acquisition through this object was not released, so a
        // thread may still own the lock.
        if (m_held.load() > 0)
            KeepForever();
    }

    DWORD TryAcquire() override { return Result(pthread_mutex_trylock(&state()->lock)); }

    DWORD Acquire(std::uint64_t deadlineMs) override {
        if (deadlineMs == kNoDeadline)
            return Result(pthread_mutex_lock(&state()->lock));
        timespec ts = AbsoluteMonotonic(deadlineMs);
        // pthread_mutex_timedlock would measure the deadline on the real-time clock; the clocklock
        // form accepts the monotonic clock the deadlines use.
        return Result(pthread_mutex_clocklock(&state()->lock, CLOCK_MONOTONIC, &ts));
    }

    void Unacquire() override { Release(); }

    bool Release() {
        // A robust or recursive mutex reports an error when the caller is not its owner, which
        // becomes ERROR_NOT_OWNER here and leaves m_held untouched.
        int r = pthread_mutex_unlock(&state()->lock);
        if (r != 0) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        --m_held;
        NotifySignalled();
        return true;
    }

private:
    // Turns a pthread lock result into a wait result. Both outcomes that leave the caller owning
    // the mutex raise m_held, so every path that locks must pass through here to match the
    // decrement in Release.
    DWORD Result(int r) {
        switch (r) {
            case 0:
                ++m_held;
                return WAIT_OBJECT_0;
            // Unlocking without first marking the mutex consistent would make it permanently
            // unusable for everyone.
            case EOWNERDEAD:
                // The owner died holding it: we own it now, and say so.
                pthread_mutex_consistent(&state()->lock);
                ++m_held;
                return WAIT_ABANDONED;
            case EBUSY:
            case ETIMEDOUT:
                return WAIT_TIMEOUT;
            // Covers results such as EAGAIN, when the recursion limit is reached. The caller does
            // not own the mutex then, so m_held stays as it is.
            default:
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
        }
    }

    // Acquisitions through this object not yet released (a dead owner's stay counted).
    std::atomic<long> m_held{0};
};

// Works like the auto-reset event with a counter in place of the flag: each successful acquire
// takes one unit, under the lock that also guards the test.
class SemaphoreObject : public KernelObject, private StateHolder<SemaphoreState> {
public:
    using StateHolder::StateHolder;
    KernelObjectKind Kind() const override { return KernelObjectKind::Semaphore; }
    bool IsWaitable() const override { return true; }
    bool SignalledOnlyLocally() const override { return !named(); }

    static void Init(SemaphoreState* s, LONG initial, LONG maximum) {
        InitSharedMutex(&s->lock, false);
        InitSharedCond(&s->cond);
        s->count = initial;
        s->maximum = maximum;
    }

    DWORD TryAcquire() override {
        SemaphoreState* s = state();
        LockInternal(&s->lock);
        DWORD r = WAIT_TIMEOUT;
        if (s->count > 0) {
            --s->count;
            r = WAIT_OBJECT_0;
        }
        pthread_mutex_unlock(&s->lock);
        return r;
    }

    DWORD Acquire(std::uint64_t deadlineMs) override {
        SemaphoreState* s = state();
        LockInternal(&s->lock);
        while (s->count <= 0) {
            // As with events, a unit released at the moment of the time-out is still taken.
            if (!CondWait(&s->cond, &s->lock, deadlineMs) && s->count <= 0) {
                pthread_mutex_unlock(&s->lock);
                return WAIT_TIMEOUT;
            }
        }
        --s->count;
        pthread_mutex_unlock(&s->lock);
        return WAIT_OBJECT_0;
    }

    void Unacquire() override { Release(1, nullptr); }

    // Adds n units or none, and writes previous only on success.
    bool Release(LONG n, LONG* previous) {
        SemaphoreState* s = state();
        LockInternal(&s->lock);
        // Comparing with the room left avoids overflow in count + n. With maximum 10 and count 8,
        // n = 3 exceeds the room of 2 and fails with ERROR_TOO_MANY_POSTS, leaving count at 8.
        if (n <= 0 || n > s->maximum - s->count) {
            pthread_mutex_unlock(&s->lock);
            SetLastError(n <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous)
            *previous = s->count;
        s->count += n;
        // Up to n waiters may now proceed, so all are woken; those that find count at 0 again go
        // back to waiting.
        pthread_cond_broadcast(&s->cond);
        pthread_mutex_unlock(&s->lock);
        NotifySignalled();
        return true;
    }
};

// Describes where the bytes are, not a mapped view: a descriptor, the offset of the first data
// byte in it, the size, and whether shared writable views are allowed.
class FileMappingObject : public KernelObject {
public:
    // The descriptor is borrowed from the segment, which m_segment keeps open. The size is the
    // segment's own, so opening an existing mapping ignores the size the caller asked for.
    FileMappingObject(std::shared_ptr<NamedSegment> segment, bool writable)
        : m_segment(std::move(segment)),
          m_fd(m_segment->Fd()),
          m_offset(NamedSegment::kDataOffset),
          m_size(m_segment->DataSize()),
          m_writable(writable) {}
    // Takes ownership of ownFd, which the destructor closes. The data starts at offset 0.
    FileMappingObject(int ownFd, std::uint64_t size, bool writable)
        : m_fd(ownFd), m_ownFd(true), m_size(size), m_writable(writable) {}
    ~FileMappingObject() override {
        if (m_ownFd && m_fd >= 0)
            close(m_fd);
    }
    KernelObjectKind Kind() const override { return KernelObjectKind::FileMapping; }

    int fd() const { return m_fd; }
    std::uint64_t fileOffset() const { return m_offset; }
    std::uint64_t size() const { return m_size; }
    bool writable() const { return m_writable; }

private:
    // Must be declared before m_fd and m_size, whose initialisers read from it.
    std::shared_ptr<NamedSegment> m_segment;
    int m_fd = -1;
    bool m_ownFd = false;
    std::uint64_t m_offset = 0;
    std::uint64_t m_size = 0;
    bool m_writable = true;
};

// A view needs nothing of its mapping object once mapped: the memory stays valid until it is
// unmapped, while a named mapping's name goes with its last handle, as on Windows.
struct View {
    // Recorded because munmap needs the length and UnmapViewOfFile is given only the address.
    std::size_t length;
};

// The mutex is allocated and left undestroyed, as is the table below, so threads still running
// during exit can use them.
std::mutex& ViewLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Keyed by start address and used only with ViewLock held. The order matters: FlushViewOfFile
// searches for the view that starts at or before an address.
std::map<std::uintptr_t, View>& Views() {
    static auto* views = new std::map<std::uintptr_t, View>;
    return *views;
}

// Creates or opens a named object of one kind; sets ERROR_ALREADY_EXISTS (or clears the last
// error) as CreateXxx does.
template <typename Object, typename State, typename InitFn>
HANDLE CreateNamed(LPCWSTR name, std::uint32_t kind, NamedSegment::Mode mode, std::uint64_t dataSize,
                   InitFn init, bool* existedOut = nullptr) {
    bool existed = false;
    auto segment = NamedSegment::Open(
        name, kind, mode, dataSize, [&](void* state) { init(static_cast<State*>(state)); }, existed);
    // The last error is left as NamedSegment::Open set it.
    if (!segment)
        return nullptr;
    HANDLE h = InsertHandle(std::make_shared<Object>(std::move(segment)));
    if (existedOut)
        *existedOut = existed;
    // Set after InsertHandle so that nothing in between can change what the caller reads. Finding
    // an existing object is news only to a creator; for OpenOnly it is plain success.
    SetLastError(existed && mode == NamedSegment::Mode::CreateOrOpen ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace

}  // namespace np

using namespace np;

BOOL CloseHandle(HANDLE handle) {
    return RemoveHandle(handle) ? TRUE : FALSE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
    // -1 is the pseudo-handle that stands for the current process on Windows.
    const HANDLE self = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
    if (sourceProcess != self || targetProcess != self) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::shared_ptr<KernelObject> object = LookupHandle(source);
    if (!object)
        return FALSE;
    // Both handles refer to the same object, so a signal through one is seen through the other,
    // and the object lives until neither refers to it.
    HANDLE h = InsertHandle(object);
    if (target)
        *target = h;
    if (options & DUPLICATE_CLOSE_SOURCE)
        RemoveHandle(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The shared pointer keeps the object alive during the wait even if another thread closes the
    // handle.
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    if (!object)
        return WAIT_FAILED;
    if (!object->IsWaitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The relative time becomes an absolute deadline once, so wake-ups inside Acquire do not
    // lengthen the wait.
    return object->Acquire(DeadlineAfter(milliseconds));
}

DWORD np::WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                               const std::function<bool()>& woken) {
    // A count of 0 makes sense only with a callback. The limit of 64 also keeps the results apart:
    // a wake gives at most 64, below WAIT_ABANDONED_0 (128), whose highest result, 128 + 63 = 191,
    // is below WAIT_TIMEOUT (258).
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (count == 0 && !woken)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Handles are resolved once, before anything is acquired, so a bad handle fails the call
    // without side effects and later closes do not disturb the wait.
    std::vector<std::shared_ptr<KernelObject>> objects;
    bool onlyLocal = true;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<KernelObject> object = LookupHandle(handles[i]);
        if (!object)
            return WAIT_FAILED;
        if (!object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        onlyLocal = onlyLocal && object->SignalledOnlyLocally();
        objects.push_back(std::move(object));
    }
    // A single object can block on its own lock or condition, which also works across processes,
    // so no polling is needed.
    if (count == 1 && !woken) {
        return objects[0]->Acquire(DeadlineAfter(milliseconds));
    }
    const std::uint64_t deadline = DeadlineAfter(milliseconds);
    // Objects another process can signal do not wake us; poll those in short slices.
    constexpr std::uint64_t kPollSliceMs = 5;
    for (;;) {
        // Read before the objects are checked: a signal that arrives during the checks makes this
        // value out of date, so the wait at the end of the round does not miss it.
        std::uint64_t generation = SignalGeneration();
        if (!waitAll) {
            for (DWORD i = 0; i < count; ++i) {
                DWORD r = objects[i]->TryAcquire();
                if (r == WAIT_OBJECT_0)
                    return WAIT_OBJECT_0 + i;
                // The object was acquired here too, so the caller owns it. An abandoned mutex at
                // index 2 gives 0x80 + 2 = 0x82.
                if (r == WAIT_ABANDONED)
                    return WAIT_ABANDONED_0 + i;
                if (r == WAIT_FAILED)
                    return WAIT_FAILED;
            }
        } else {
            // Tries to take all objects in index order and stops at the first it cannot get. If 0
            // and 1 are taken and 2 is busy, 1 and then 0 are given back, so the thread does not
            // hold part of the set while waiting.
            std::vector<DWORD> taken;
            DWORD abandoned = WAIT_TIMEOUT;
            bool failed = false;
            for (DWORD i = 0; i < count; ++i) {
                DWORD r = objects[i]->TryAcquire();
                if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
                    taken.push_back(i);
                    // Only the lowest abandoned index is reported, though the caller owns every
                    // object in the set.
                    if (r == WAIT_ABANDONED && abandoned == WAIT_TIMEOUT)
                        abandoned = WAIT_ABANDONED_0 + i;
                } else {
                    failed = r == WAIT_FAILED;
                    break;
                }
            }
            // Without the test for 0, an empty set would count as complete and the callback would
            // not be asked.
            if (count > 0 && taken.size() == count)
                return abandoned != WAIT_TIMEOUT ? abandoned : WAIT_OBJECT_0;
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                objects[*it]->Unacquire();
            if (failed)
                return WAIT_FAILED;
        }
        // Checked after the objects, so a ready object wins over the callback.
        if (woken && woken())
            return WAIT_OBJECT_0 + count;
        std::uint64_t now = MonotonicNowMs();
        // Tested after the checks, so even a deadline that has already passed gets one full round.
        if (deadline != kNoDeadline && now >= deadline)
            return WAIT_TIMEOUT;
        std::uint64_t until = deadline;
        // One object shared with other processes is enough to make the whole wait poll. At time
        // 1000 with a deadline of 1200 it sleeps until 1005 at the latest.
        if (!onlyLocal)
            until = std::min<std::uint64_t>(deadline, now + kPollSliceMs);
        WaitForSignalChange(generation, until);
    }
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    // The core accepts 0 handles when it has a callback; this entry point has none.
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return np::WaitForObjectsOrWake(count, handles, waitAll, milliseconds, nullptr);
}

// A null or empty name gives an unnamed event in private memory. The security attributes are
// ignored.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name && *name) {
        return CreateNamed<EventObject, EventState>(
            name, kSegEvent, NamedSegment::Mode::CreateOrOpen, 0,
            [&](EventState* s) { EventObject::Init(s, manualReset, initialState); });
    }
    auto state = std::make_unique<EventState>();
    EventObject::Init(state.get(), manualReset, initialState);
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<EventObject>(std::move(state)));
}

// Translates the flag bits, so flags 0x3 give a manual-reset event that starts signalled. The
// access argument has no effect.
HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD) {
    return CreateEventW(attributes, (flags & CREATE_EVENT_MANUAL_RESET) ? TRUE : FALSE,
                        (flags & CREATE_EVENT_INITIAL_SET) ? TRUE : FALSE, name);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The initialiser does nothing because opening must leave the existing state alone.
    return CreateNamed<EventObject, EventState>(name, kSegEvent, NamedSegment::Mode::OpenOnly, 0,
                                                [](EventState*) {});
}

BOOL SetEvent(HANDLE event) {
    // The lookup checks the kind, which is what makes the typed pointer valid; a handle of another
    // kind yields null.
    auto e = LookupHandleAs<EventObject>(event, KernelObjectKind::Event);
    if (!e)
        return FALSE;
    e->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto e = LookupHandleAs<EventObject>(event, KernelObjectKind::Event);
    if (!e)
        return FALSE;
    e->Reset();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    HANDLE h;
    bool existed = false;
    if (name && *name) {
        h = CreateNamed<MutexObject, MutexState>(
            name, kSegMutex, NamedSegment::Mode::CreateOrOpen, 0, [](MutexState* s) { MutexObject::Init(s); },
            &existed);
    } else {
        auto state = std::make_unique<MutexState>();
        MutexObject::Init(state.get());
        h = InsertHandle(std::make_shared<MutexObject>(std::move(state)));
    }
    if (!h)
        return nullptr;
    // Saved because the lookup and acquisition below may change the last error.
    DWORD lastError = GetLastError();
    // Windows gives initial ownership only to the creator of a new mutex.
    if (initialOwner && !existed) {
        auto m = LookupHandleAs<MutexObject>(h, KernelObjectKind::Mutex);
        // Goes through the object so that m_held counts the initial ownership and one ReleaseMutex
        // balances it.
        m->TryAcquire();
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : lastError);
    return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<MutexObject, MutexState>(name, kSegMutex, NamedSegment::Mode::OpenOnly, 0,
                                                [](MutexState*) {});
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto m = LookupHandleAs<MutexObject>(mutex, KernelObjectKind::Mutex);
    if (!m)
        return FALSE;
    return m->Release() ? TRUE : FALSE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    // Establishes the range that SemaphoreObject relies on. An initial count of 0 is allowed and
    // makes the first waiter block.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (name && *name) {
        return CreateNamed<SemaphoreObject, SemaphoreState>(
            name, kSegSemaphore, NamedSegment::Mode::CreateOrOpen, 0,
            [&](SemaphoreState* s) { SemaphoreObject::Init(s, initialCount, maximumCount); });
    }
    auto state = std::make_unique<SemaphoreState>();
    SemaphoreObject::Init(state.get(), initialCount, maximumCount);
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<SemaphoreObject>(std::move(state)));
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject, SemaphoreState>(name, kSegSemaphore, NamedSegment::Mode::OpenOnly, 0,
                                                        [](SemaphoreState*) {});
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto s = LookupHandleAs<SemaphoreObject>(semaphore, KernelObjectKind::Semaphore);
    if (!s)
        return FALSE;
    return s->Release(releaseCount, previousCount) ? TRUE : FALSE;
}

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    // Joins the two halves: high 1 and low 0x1000 give 0x100001000 bytes.
    const std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    // Drops section flags above the low byte: PAGE_READWRITE | SEC_COMMIT is 0x08000004 and leaves
    // 0x04.
    const DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // PAGE_WRITECOPY does not count as writable, because its writes go to private pages and not to
    // the mapping.
    const bool writable = page == PAGE_READWRITE;
    if (file == INVALID_HANDLE_VALUE) {
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (name && *name) {
            bool existed = false;
            // No initialiser is passed, since a mapping has no lock or counters to set up.
            auto segment = NamedSegment::Open(name, kSegMapping, NamedSegment::Mode::CreateOrOpen, size,
                                              nullptr, existed);
            if (!segment)
                return nullptr;
            HANDLE h = InsertHandle(std::make_shared<FileMappingObject>(std::move(segment), writable));
            SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
            return h;
        }
        // Unnamed memory still needs a descriptor for MapViewOfFile to map. A new memfd is empty,
        // so ftruncate gives it its size, and the bytes read as zero.
        int fd = memfd_create("np-mapping", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            // errno is read before close, which could overwrite it.
            SetLastErrorFromErrno(errno);
            if (fd >= 0)
                close(fd);
            return nullptr;
        }
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(std::make_shared<FileMappingObject>(fd, size, writable));
    }
    if (name && *name) {
        // Named mappings of real files are not used by the program.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::shared_ptr<KernelObject> fileObject = LookupHandle(file);
    if (!fileObject)
        return nullptr;
    if (fileObject->FileDescriptor() < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The mapping gets its own descriptor, so the caller may close the file handle while the
    // mapping stays usable.
    int fd = dup(fileObject->FileDescriptor());
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    std::uint64_t mapSize = size;
    // Size 0 means the file's current size, and an empty file is refused because there would be
    // nothing to map. A size below the file's maps just its beginning and does not shorten the
    // file.
    if (mapSize == 0) {
        if (st.st_size == 0) {
            close(fd);
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        mapSize = static_cast<std::uint64_t>(st.st_size);
    } else if (mapSize > static_cast<std::uint64_t>(st.st_size)) {
        // A 4096-byte file mapped with size 10000 is extended to 10000 bytes, which needs a
        // writable mapping. Both a read-only request and a failed extension report
        // ERROR_DISK_FULL.
        if (!writable || ftruncate(fd, static_cast<off_t>(mapSize)) != 0) {
            close(fd);
            SetLastError(ERROR_DISK_FULL);
            return nullptr;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<FileMappingObject>(fd, mapSize, writable));
}

HANDLE OpenFileMappingW(DWORD access, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto segment = NamedSegment::Open(name, kSegMapping, NamedSegment::Mode::OpenOnly, 0, nullptr, existed);
    if (!segment)
        return nullptr;
    // Write permission follows the access asked for here, not the protection the creator chose.
    bool writable = (access & FILE_MAP_WRITE) != 0 || access == FILE_MAP_ALL_ACCESS;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<FileMappingObject>(std::move(segment), writable));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
    auto object = LookupHandle(mapping);
    if (!object)
        return nullptr;
    if (object->Kind() != KernelObjectKind::FileMapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The cast relies on the Kind check above.
    auto* m = static_cast<FileMappingObject*>(object.get());
    const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Ruling out offset >= size first keeps the subtraction from wrapping, and comparing bytes
    // with the remainder avoids overflow in offset + bytes.
    if (offset >= m->size() || (bytes != 0 && bytes > m->size() - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const bool wantWrite = (access & FILE_MAP_WRITE) != 0;
    // FILE_MAP_ALL_ACCESS holds the copy bit too; only the copy bit alone asks for copy-on-write.
    const bool copy = (access & (FILE_MAP_COPY | FILE_MAP_WRITE | FILE_MAP_READ)) == FILE_MAP_COPY;
    if (wantWrite && !m->writable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // With size 100000, offset 65536 and bytes 0, the view is 34464 bytes long.
    std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(m->size() - offset);
    // Views are always readable. A copy-on-write view needs PROT_WRITE even on a read-only
    // mapping, and MAP_PRIVATE keeps its changes out of the shared data.
    int prot = PROT_READ | ((wantWrite || copy) ? PROT_WRITE : 0);
    // mmap needs a page-aligned file offset, so the data offset inside a segment must be
    // page-aligned as well as the caller's offset.
    void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd(),
                   static_cast<off_t>(m->fileOffset() + offset));
    if (p == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(ViewLock());
    Views()[reinterpret_cast<std::uintptr_t>(p)] = View{length};
    SetLastError(ERROR_SUCCESS);
    return p;
}

BOOL UnmapViewOfFile(LPCVOID base) {
    View view;
    {
        std::lock_guard<std::mutex> guard(ViewLock());
        auto it = Views().find(reinterpret_cast<std::uintptr_t>(base));
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        // The entry goes before munmap. Once unmapped, the address can be handed to another
        // thread's new view, whose entry must not be the one erased.
        Views().erase(it);
    }
    munmap(const_cast<void*>(base), view.length);
    return TRUE;
}

// Unlike UnmapViewOfFile, accepts an address inside a view, and 0 bytes means up to the view's
// end.
BOOL FlushViewOfFile(LPCVOID base, std::size_t bytes) {
    std::size_t length;
    {
        std::lock_guard<std::mutex> guard(ViewLock());
        // upper_bound finds the first view that starts after base, so the one before it is the
        // only one that can contain base. With a view at 0x10000 of length 0x3000, base 0x11000
        // leaves 0x2000 bytes to the end, while 0x15000 lies past 0x13000 and is refused.
        auto it = Views().upper_bound(reinterpret_cast<std::uintptr_t>(base));
        if (it == Views().begin()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        --it;
        std::uintptr_t start = it->first;
        std::uintptr_t p = reinterpret_cast<std::uintptr_t>(base);
        if (p >= start + it->second.length) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        length = bytes == 0 ? start + it->second.length - p : bytes;
    }
    // msync wants a page-aligned start.
    std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(base);
    // Rounds down to the page and lengthens the range to match. With 4096-byte pages, base 0x11234
    // and 0x100 bytes become start 0x11000 and length 0x334.
    std::uintptr_t aligned = p & ~(page - 1);
    // MS_SYNC makes the call wait until the changes are written, so an error can still be reported
    // to the caller.
    if (msync(reinterpret_cast<void*>(aligned), length + (p - aligned), MS_SYNC) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
