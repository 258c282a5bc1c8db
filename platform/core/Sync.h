// In-process locks and atomic counters: critical sections (recursive, owned by a thread, as on
// Windows), slim reader/writer locks and the Interlocked family (full barriers).
#pragma once

#include <pthread.h>

#include "platform/core/WinTypes.h"

struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    DWORD spinCount;
    LONG recursionCount;
    DWORD owningThread;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spinCount, DWORD flags);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

struct SRWLOCK {
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
};
using PSRWLOCK = SRWLOCK*;
void InitializeSRWLock(PSRWLOCK lock);
void AcquireSRWLockExclusive(PSRWLOCK lock);
void ReleaseSRWLockExclusive(PSRWLOCK lock);
void AcquireSRWLockShared(PSRWLOCK lock);
void ReleaseSRWLockShared(PSRWLOCK lock);

// Each returns the resulting value (Increment/Decrement) or the initial one (Exchange, Add,
// CompareExchange, Or, And), as on Windows.
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
LONG InterlockedOr(volatile LONG* target, LONG value);
LONG InterlockedAnd(volatile LONG* target, LONG value);
LONGLONG InterlockedIncrement64(volatile LONGLONG* target);
LONGLONG InterlockedDecrement64(volatile LONGLONG* target);
LONGLONG InterlockedExchange64(volatile LONGLONG* target, LONGLONG value);
LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value);
LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand);
void* InterlockedExchangePointer(void* volatile* target, void* value);
void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand);

namespace np {

// RAII holder for a critical section, for the platform's own code and tests.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

}  // namespace np
