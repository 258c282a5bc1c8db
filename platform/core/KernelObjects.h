// Handles, waits and the synchronisation and memory objects of the kernel: events, mutexes,
// semaphores and file mappings, unnamed or named.
// Named objects are shared by every process of the user's session (the "Global\", "Local\"
// and "Session\N\" prefixes all mean that session); names are case-sensitive and may hold any
// character, "\" included. One name space holds all kinds: opening a name under another kind
// fails with ERROR_INVALID_HANDLE. A name exists while some process holds a handle to its object;
// when the last handle goes (or its process exits, even by a crash), the next creator starts the
// object afresh.
// A mutex whose owning thread ends without releasing it is abandoned: the next wait takes it and
// returns WAIT_ABANDONED.
#pragma once

#include <functional>

#include "platform/core/WinError.h"
#include "platform/core/WinTypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD DELETE = 0x00010000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x1F0003;
constexpr DWORD CREATE_EVENT_MANUAL_RESET = 0x1;
constexpr DWORD CREATE_EVENT_INITIAL_SET = 0x2;
constexpr DWORD CREATE_MUTEX_INITIAL_OWNER = 0x1;

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD SEC_COMMIT = 0x08000000;
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// Views start at multiples of this granularity, as on Windows.
constexpr DWORD kAllocationGranularity = 65536;

BOOL CloseHandle(HANDLE handle);
// Duplicates within this process only (source and target process must be GetCurrentProcess()).
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Up to MAXIMUM_WAIT_OBJECTS handles; returns WAIT_OBJECT_0 + i of the first signalled one (the
// lowest index when several are), WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or WAIT_FAILED. With
// waitAll the objects are taken together or not at all.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD access);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// file is INVALID_HANDLE_VALUE for memory not backed by a file (then the size must not be 0),
// or a handle from CreateFileW (size 0 means the file's size; a larger size grows the file).
// Opening an existing name returns it, with its own size, and sets ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// bytes 0 maps from the offset to the end; the offset must be a multiple of
// kAllocationGranularity (ERROR_MAPPED_ALIGNMENT otherwise). A view stays usable after the
// mapping's handles are closed (though a named mapping's name is gone then).
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
// Takes the address MapViewOfFile returned; anything else fails with ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(LPCVOID base);
BOOL FlushViewOfFile(LPCVOID base, std::size_t bytes);

namespace np {

// The core of a wait for objects or something else, such as a message queue: as
// WaitForMultipleObjects (count may be 0), but also checks woken() after the objects in every
// round and returns WAIT_OBJECT_0 + count when it says true. Whoever makes woken() true must call
// np::NotifySignalled() (KernelHandle.h) afterwards to wake the wait.
DWORD WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                           const std::function<bool()>& woken);

}  // namespace np

// The program's code uses the TCHAR names.
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return CreateEventW(a, manualReset, initialState, name);
}
inline HANDLE OpenEvent(DWORD access, BOOL inherit, LPCWSTR name) {
    return OpenEventW(access, inherit, name);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL initialOwner, LPCWSTR name) {
    return CreateMutexW(a, initialOwner, name);
}
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCWSTR name) {
    return OpenMutexW(access, inherit, name);
}
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    return CreateSemaphoreW(a, initialCount, maximumCount, name);
}
inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES a, DWORD protect, DWORD sizeHigh,
                                DWORD sizeLow, LPCWSTR name) {
    return CreateFileMappingW(file, a, protect, sizeHigh, sizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inherit, LPCWSTR name) {
    return OpenFileMappingW(access, inherit, name);
}
