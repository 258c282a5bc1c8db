// Long operations started from a drawing view run as asynchronous tasks: the work happens on other
// threads, results come back to the main thread as UI tasks that first check the task is still alive,
// and the owner learns at the end how the task ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// How a task ended, as its owner is told.
enum AsyncFunctionExecType : int {
    kAsyncFinished = 0,   // finished with a result
    kAsyncFailed = 1,     // ended without a result
    kAsyncCancelled = 2,  // the user cancelled it
};

using AsyncOwnerCallback = std::function<void(AsyncFunctionExecType)>;
using AsyncProgressCallback = std::function<void(float)>;

// Copies source into target, or puts the do-nothing function there when source is empty.
void AssignCallbackOrNoop(AsyncProgressCallback& target, const AsyncProgressCallback& source);
void ResetCallbackToNoop(AsyncProgressCallback& target);

class CAsyncFunctionBase {
public:
    explicit CAsyncFunctionBase(AsyncOwnerCallback owner);
    virtual ~CAsyncFunctionBase();
    CAsyncFunctionBase(const CAsyncFunctionBase&) = delete;
    CAsyncFunctionBase& operator=(const CAsyncFunctionBase&) = delete;

    // An empty function stands for "no progress wanted".
    virtual void SetProgressCallback(const AsyncProgressCallback& callback);
    virtual void ClearProgressCallback();
    // Asked when the user presses cancel: true when the task agrees to stop (it may stop its work here).
    virtual bool QueryCancel();
    virtual void Start();
    virtual void Stop();

    void ReportProgress(float fraction) const { m_progress(fraction); }
    void NotifyOwner(AsyncFunctionExecType how) const {
        if (m_owner) {
            m_owner(how);
        }
    }
    bool HasOwner() const { return static_cast<bool>(m_owner); }
    bool IsCancelled() const { return m_cancel != 0; }
    // Shared with the task's worker threads, so it is read and written atomically.
    void SetCancelFlag(bool cancel) { m_cancel = cancel ? 1 : 0; }
    // A number of this task that no other task of the process ever gets, even at the same address.
    std::uint64_t GetSerial() const { return m_serial; }

protected:
    AsyncOwnerCallback m_owner;
    AsyncProgressCallback m_progress;
    std::atomic<int> m_cancel{0};
    std::uint64_t m_serial = 0;
};

// True while a task lives at that address (main thread only: the set has no lock).
bool IsAsyncFunctionAlive(const void* task);
// True while the task of that serial number lives; a later task at the same address has another one.
bool IsAsyncFunctionAliveBySerial(std::uint64_t serial);
