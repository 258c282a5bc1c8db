/*
 * Runs one piece of work on its own thread and keeps the kit's thread counter in step with it.
 * Start creates the thread suspended, registers it and waits until ThreadProc has taken its own
 * reference to the shared data. ThreadProc then runs the work guarded and posts OnThreadFinished
 * to the UI thread, which undoes the registration and closes the handle.
 */
#include "kithost/ODAThreadHelper.h"

#include "kit/runtime/OdError.h"
#include "kit/runtime/OdMutex.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Thread.h"
#include "platform/core/WinError.h"
#include "ui/services/UITask.h"

namespace {

// Lives on the starting call's stack until the new thread has signalled the event.
struct TStartRecord {
    HANDLE started = nullptr;
    std::shared_ptr<TThreadData> data;
};

}  // namespace

std::shared_ptr<CODAThreadHelper> CODAThreadHelper::Create(std::function<void()> work,
                                                           std::int32_t attributes) {
    auto data = std::make_shared<TThreadData>();
    data->work = std::move(work);
    data->attributes = attributes;
    std::shared_ptr<CODAThreadHelper> helper(new CODAThreadHelper(std::move(data)));
    helper->Start();
    return helper;
}

void CODAThreadHelper::Start() {
    if (m_data->thread) {
        return;
    }
    TStartRecord record;
    record.data = m_data;
    // An auto-reset event, initially unsignalled; it is used for a single handover.
    record.started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!record.started) {
        LogDebug(L"Create event fail: %d", static_cast<int>(GetLastError()));
        return;
    }
    DWORD id = 0;
    // Suspended, so that the handle, the id and the kit registration are all in place before the
    // thread runs its first line.
    HANDLE thread = CreateThread(nullptr, 0, &CODAThreadHelper::ThreadProc, &record, CREATE_SUSPENDED, &id);
    if (!thread) {
        LogDebug(L"Create thread fail: %d", static_cast<int>(GetLastError()));
        CloseHandle(record.started);
        return;
    }
    m_data->thread = thread;
    m_data->threadId = id;
    // This system schedules kit threads like any other: there is no priority to raise.
    const unsigned ids[] = {static_cast<unsigned>(id)};
    odThreadsCounter().increase(1, ids, static_cast<unsigned>(m_data->attributes));
    ResumeThread(thread);
    // The record lives in this stack frame, so returning before the signal would leave ThreadProc
    // reading dead memory.
    WaitForSingleObject(record.started, INFINITE);
    CloseHandle(record.started);
}

DWORD WINAPI CODAThreadHelper::ThreadProc(LPVOID startRecord) {
    auto* record = static_cast<TStartRecord*>(startRecord);
    // The copy must come before SetEvent, since the record may vanish as soon as the event is
    // signalled.
    std::shared_ptr<TThreadData> data = record->data;
    SetEvent(record->started);
    odThreadsCounter().startThread();
    RunGuarded(data->work);
    odThreadsCounter().stopThread();
    // The lambda holds its own reference, so the data survives even if the helper has been dropped
    // by then.
    PostUITask([data]() { OnThreadFinished(data); });
    return 0;
}

void CODAThreadHelper::RunGuarded(const std::function<void()>& work) {
    // Calling an empty std::function would throw, so no work simply counts as done.
    if (!work) {
        return;
    }
    try {
        work();
    } catch (const OdError& error) {
        LogDebug(L"ODAThreadHelper err:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"ODAThreadHelper err: Unknown exception is caught...");
    }
}

void CODAThreadHelper::OnThreadFinished(const std::shared_ptr<TThreadData>& data) {
    // Clearing the handle afterwards makes a second call skip the unregistering and the closing.
    if (data->thread) {
        const unsigned ids[] = {static_cast<unsigned>(data->threadId)};
        odThreadsCounter().decrease(1, ids);
        CloseHandle(data->thread);
        data->thread = nullptr;
        data->threadId = 0;
    }
    // Whatever the work captured is released here, on the UI thread.
    data->work = nullptr;
}
