// The process's handle table and the base of every kernel object behind a HANDLE.
// This is the platform's own plumbing: program code uses the Win32 calls of KernelObjects.h,
// Thread.h, Process.h and FileSystem.h, which all hand out and resolve handles here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"

namespace np {

enum class KernelObjectKind {
    Event,
    Mutex,
    Semaphore,
    Thread,
    Process,
    FileMapping,
    File,
    Pipe,
    Snapshot,
    FindFile,
    RegistryKey
};

// Deadlines are CLOCK_MONOTONIC milliseconds; kNoDeadline waits for ever.
constexpr std::uint64_t kNoDeadline = UINT64_MAX;
std::uint64_t MonotonicNowMs();
std::uint64_t DeadlineAfter(DWORD milliseconds);

class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual KernelObjectKind Kind() const = 0;

    // Waitable objects override these. Both return WAIT_OBJECT_0 when the object was taken
    // (an auto-reset event reset, a mutex owned, a semaphore count decremented), WAIT_ABANDONED
    // for a mutex whose owner died holding it, WAIT_TIMEOUT otherwise, WAIT_FAILED on error.
    virtual bool IsWaitable() const { return false; }
    virtual DWORD TryAcquire();
    virtual DWORD Acquire(std::uint64_t deadlineMs);
    // Gives back what a successful TryAcquire took (used when a wait-for-all falls through).
    virtual void Unacquire() {}
    // True when only this process can signal the object, so that a wait on several objects can
    // sleep until NotifySignalled() instead of polling.
    virtual bool SignalledOnlyLocally() const { return true; }
    // Objects over an open file (files, pipes) give its descriptor; others -1.
    virtual int FileDescriptor() const { return -1; }
};

void SetInvalidHandleError();

// A kernel object over an open file descriptor: files and pipe ends. Closes it when the last
// handle goes, and deletes the file then when asked to.
class FdObject : public KernelObject {
public:
    FdObject(int fd, KernelObjectKind kind, std::string path = {}, bool deleteOnClose = false);
    ~FdObject() override;
    FdObject(const FdObject&) = delete;
    FdObject& operator=(const FdObject&) = delete;
    KernelObjectKind Kind() const override { return m_kind; }
    int FileDescriptor() const override { return m_fd; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    KernelObjectKind m_kind;
    std::string m_path;
    bool m_deleteOnClose;
};

// Adds an object and returns its new handle (never null, never INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// As LookupHandle, but also null with ERROR_INVALID_HANDLE when the kind differs.
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, KernelObjectKind kind) {
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    if (!object)
        return nullptr;
    if (object->Kind() != kind) {
        SetInvalidHandleError();
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}
// Removes the handle; false (ERROR_INVALID_HANDLE) when it was not open.
bool RemoveHandle(HANDLE handle);

// Wakes waits on several objects; called whenever a local object becomes signalled.
void NotifySignalled();
// Current signal generation and a wait until it changes or the deadline passes.
std::uint64_t SignalGeneration();
void WaitForSignalChange(std::uint64_t seenGeneration, std::uint64_t deadlineMs);

}  // namespace np
