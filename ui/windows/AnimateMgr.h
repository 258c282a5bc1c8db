// The animation tick: while at least one object is registered, one worker thread posts a tick message
// to a hidden window every 15 ms, and the window calls every registered object on the UI thread.
#pragma once

#include <mutex>
#include <vector>

#include "ui/windows/XWindow.h"

inline constexpr UINT kAnimateTickMessage = 10086;
inline constexpr unsigned kAnimateTickPeriodMs = 15;

struct IAnimateObject {
    virtual LRESULT OnAnimate() = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IAnimateObject() = default;
};

class CAnimateMgr : public CXWindow {
public:
    CAnimateMgr();
    ~CAnimateMgr() override;

    // Registers the object once (AddRef on every call) and starts the ticking thread when none runs.
    void AddObject(IAnimateObject* object);
    // Takes the object out (Release); with none left the ticking thread ends at its next check.
    void RemoveObject(IAnimateObject* object);

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Ticking threads alive now, and threads started so far.
    int LiveThreads() const;
    int ThreadsStarted() const;
    size_t ObjectCount() const;
    // Recreates the hidden window when it was destroyed.
    void EnsureWindow();

private:
    static void TickLoop(CAnimateMgr* self);

    std::vector<IAnimateObject*> m_objects;
    mutable std::mutex m_lock;
    // Set from the start of a ticking thread until it has seen the empty list and left. A registration
    // while it is still set keeps the running thread instead of starting a second one.
    bool m_threadRunning = false;
    int m_liveThreads = 0;
    int m_threadsStarted = 0;
    HWND m_tickTarget = nullptr;
};

// The process-wide manager, created with its hidden window on first use.
CAnimateMgr* GetAnimateMgr();
