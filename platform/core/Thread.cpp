/*
 * Runs each Windows-style thread as a detached std::thread paired with a ThreadObject, which holds
 * its id, suspend count, exit code and finished flag. StartThread creates the object, launches the
 * thread, waits until it has published its id and only then inserts a handle. The handle calls
 * look the object up again and read or change that state under its lock. The running thread holds
 * its own reference, so the object outlives a handle closed early.
 */
#include "platform/core/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/KernelHandle.h"

namespace {

using namespace np;

class ThreadObject : public KernelObject {
public:
    KernelObjectKind Kind() const override { return KernelObjectKind::Thread; }
    bool IsWaitable() const override { return true; }

    // Waiting does not use the signal up: m_done never goes back to false, so each later wait
    // succeeds at once.
    DWORD TryAcquire() override {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    DWORD Acquire(std::uint64_t deadlineMs) override {
        std::unique_lock<std::mutex> guard(m_lock);
        auto done = [&] { return m_done; };
        if (deadlineMs == kNoDeadline) {
            m_changed.wait(guard, done);
            return WAIT_OBJECT_0;
        }
        std::uint64_t now = MonotonicNowMs();
        // A deadline already passed becomes a zero wait; the unsigned subtraction would otherwise
        // wrap to a huge one. With deadline 1000 and time 1500 the wait is 0, and m_done is still
        // checked.
        std::uint64_t wait = deadlineMs > now ? deadlineMs - now : 0;
        return m_changed.wait_for(guard, std::chrono::milliseconds(wait), done) ? WAIT_OBJECT_0
                                                                                : WAIT_TIMEOUT;
    }

    void Run(std::function<DWORD()> body) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // The id is published before the suspend wait because StartThread blocks in WaitForId;
            // in the other order, creating a suspended thread would never return.
            m_id = static_cast<DWORD>(syscall(SYS_gettid));
            m_changed.notify_all();
            // The suspend count is looked at only here, before the body runs.
            m_changed.wait(guard, [&] { return m_suspendCount == 0; });
        }
        DWORD code = body();
        {
            // Code and flag change under one lock, so a reader that sees the thread finished also
            // sees its final code. Waiters are notified after the lock is released and can take it
            // straight away.
            std::lock_guard<std::mutex> guard(m_lock);
            m_exitCode = code;
            m_done = true;
        }
        m_changed.notify_all();
        NotifySignalled();
    }

    DWORD WaitForId() {
        std::unique_lock<std::mutex> guard(m_lock);
        // One condition variable serves the id, resume and finish events, so each wait needs its
        // own predicate to ignore the others' wake-ups.
        m_changed.wait(guard, [&] { return m_id != 0; });
        return m_id;
    }

    void Suspend() {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_suspendCount;
    }

    // Returns the count from before the call: a thread created suspended gives 1 and starts, while
    // a further call gives 0 and changes nothing.
    DWORD Resume() {
        std::lock_guard<std::mutex> guard(m_lock);
        DWORD previous = m_suspendCount;
        if (m_suspendCount > 0 && --m_suspendCount == 0)
            m_changed.notify_all();
        return previous;
    }

    DWORD ExitCode() {
        std::lock_guard<std::mutex> guard(m_lock);
        // A thread whose function returns 259 looks the same here as one still running; waiting on
        // the handle tells them apart.
        return m_done ? m_exitCode : STILL_ACTIVE;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_id = 0;
    DWORD m_suspendCount = 0;
};

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

HANDLE StartThread(std::function<DWORD()> body, DWORD flags, DWORD* idOut) {
    auto object = std::make_shared<ThreadObject>();
    // This must come before the thread is launched, or Run could find the count at zero and start
    // the body.
    if (flags & CREATE_SUSPENDED)
        object->Suspend();
    // std::thread throws when the system cannot create a thread; that becomes a null handle and a
    // last error for callers expecting Windows behaviour.
    try {
        std::thread([object, body = std::move(body)]() mutable { object->Run(std::move(body)); }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id = object->WaitForId();
    if (idOut)
        *idOut = id;
    return InsertHandle(object);
}

}  // namespace

// The security attributes and stack size are accepted but ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return StartThread([start, parameter] { return start(parameter); }, flags, threadId);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned(__stdcall* start)(void*), void* argument,
                              unsigned initFlag, unsigned* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD id = 0;
    HANDLE h = StartThread([start, argument] { return static_cast<DWORD>(start(argument)); }, initFlag, &id);
    // Written even when the start failed, in which case the id is 0.
    if (threadId)
        *threadId = id;
    return reinterpret_cast<std::uintptr_t>(h);
}

DWORD ResumeThread(HANDLE thread) {
    auto t = LookupHandleAs<ThreadObject>(thread, KernelObjectKind::Thread);
    // Failure is 0xFFFFFFFF because 0 is a valid previous count.
    if (!t)
        return static_cast<DWORD>(-1);
    return t->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto t = LookupHandleAs<ThreadObject>(thread, KernelObjectKind::Thread);
    if (!t || !exitCode) {
        if (t)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = t->ExitCode();
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
    // Checked before the lookup, since this value stands for whichever thread is calling and not
    // for one ThreadObject.
    if (thread == kCurrentThreadPseudo)
        return GetCurrentThreadId();
    auto t = LookupHandleAs<ThreadObject>(thread, KernelObjectKind::Thread);
    return t ? t->WaitForId() : 0;
}

// The same kernel id that Run stores, so it matches what GetThreadId reports; it is cached per
// thread to save repeated system calls.
DWORD GetCurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

HANDLE GetCurrentThread() {
    return kCurrentThreadPseudo;
}

BOOL SwitchToThread() {
    return sched_yield() == 0 ? TRUE : FALSE;
}
