/*
 * Maps Windows critical sections, slim reader/writer locks and the Interlocked calls onto pthread
 * locks and the compiler's atomic builtins. The pthread mutex in a critical section does the real
 * locking, while the owner and recursion fields beside it are bookkeeping that Enter, TryEnter and
 * Leave change only while they hold that mutex. A section must be initialised before it is
 * entered, and each successful enter needs its own leave. The atomic calls share no state with the
 * locks.
 */
#include "platform/core/Sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/WinError.h"

namespace {

DWORD CurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    InitializeCriticalSectionAndSpinCount(cs, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Critical sections may be entered again by the thread that already owns them; a normal mutex
    // would deadlock that thread on its second enter.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int r = pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (r != 0) {
        np::SetLastErrorFromErrno(r);
        return FALSE;
    }
    // The count is only stored: EnterCriticalSection goes straight to the mutex and does not spin.
    cs->spinCount = spinCount;
    cs->recursionCount = 0;
    cs->owningThread = 0;
    return TRUE;
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spinCount, DWORD) {
    return InitializeCriticalSectionAndSpinCount(cs, spinCount);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs)
        pthread_mutex_destroy(&cs->mutex);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_lock(&cs->mutex);
    cs->owningThread = CurrentThreadId();
    ++cs->recursionCount;
}

// The owning thread also succeeds here, because the mutex is recursive, and this raises
// recursionCount just as a plain enter does.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (pthread_mutex_trylock(&cs->mutex) != 0)
        return FALSE;
    cs->owningThread = CurrentThreadId();
    ++cs->recursionCount;
    return TRUE;
}

// The fields are updated before the unlock, since afterwards another thread may already be writing
// its own id there. After two enters the count is 2: the first leave makes it 1 and keeps the
// owner, the second makes it 0 and clears it.
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (--cs->recursionCount == 0)
        cs->owningThread = 0;
    pthread_mutex_unlock(&cs->mutex);
}

void InitializeSRWLock(PSRWLOCK lock) {
    pthread_rwlock_init(&lock->lock, nullptr);
}

void AcquireSRWLockExclusive(PSRWLOCK lock) {
    pthread_rwlock_wrlock(&lock->lock);
}

// Both release calls end in the same pthread unlock, which works out itself whether a write or a
// read hold is given up.
void ReleaseSRWLockExclusive(PSRWLOCK lock) {
    pthread_rwlock_unlock(&lock->lock);
}

void AcquireSRWLockShared(PSRWLOCK lock) {
    pthread_rwlock_rdlock(&lock->lock);
}

void ReleaseSRWLockShared(PSRWLOCK lock) {
    pthread_rwlock_unlock(&lock->lock);
}

// The __atomic builtins work on volatile objects of any integral width and give full barriers
// with __ATOMIC_SEQ_CST, which is what the Interlocked calls promise.
LONG InterlockedIncrement(volatile LONG* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// With 5 in the target and a value of 3, this stores 8 and returns 5.
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals it, so returning comparand gives the initial value either way. With 7 in the
    // target, comparand 7 and exchange 9 store 9 and return 7; comparand 4 leaves 7 in place and
    // also returns 7. The false asks for the strong form: a spurious failure would return
    // comparand and look like success.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

LONG InterlockedOr(volatile LONG* target, LONG value) {
    return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedAnd(volatile LONG* target, LONG value) {
    return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST);
}

LONGLONG InterlockedIncrement64(volatile LONGLONG* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONGLONG InterlockedDecrement64(volatile LONGLONG* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONGLONG InterlockedExchange64(volatile LONGLONG* target, LONGLONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

void* InterlockedExchangePointer(void* volatile* target, void* value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
