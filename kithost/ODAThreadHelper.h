// One piece of CAD-kit work on a new thread that the kit knows about: registered with the kit's thread
// registry while it runs, guarded against errors, and cleaned up on the UI thread afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/WinTypes.h"

struct TThreadData {
    std::function<void()> work;
    std::int32_t attributes = 0;  // the kit's thread attributes: 1 loads drawings, 2 regenerates
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

class CODAThreadHelper {
public:
    // Starts the work at once; returns after the new thread holds its reference (or start-up failed,
    // which leaves the thread handle null and the work unrun).
    static std::shared_ptr<CODAThreadHelper> Create(std::function<void()> work, std::int32_t attributes);

    // Does nothing when the thread was already started.
    void Start();
    const std::shared_ptr<TThreadData>& GetData() const { return m_data; }

    // Runs the work once, catching and logging whatever it throws.
    static void RunGuarded(const std::function<void()>& work);
    // The clean-up on the UI thread: unregisters the thread, closes its handle, releases the work.
    static void OnThreadFinished(const std::shared_ptr<TThreadData>& data);

private:
    explicit CODAThreadHelper(std::shared_ptr<TThreadData> data) : m_data(std::move(data)) {}
    static DWORD WINAPI ThreadProc(LPVOID startRecord);

    std::shared_ptr<TThreadData> m_data;
};
