// A process-wide relay of named events to observers on the main thread. Any thread may post an
// event; a hidden message-only window receives WM_APP + 1 and delivers every pending event to the
// observers registered for its name.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

class IGeneralEventObserver {
public:
    virtual ~IGeneralEventObserver() = default;
    virtual void OnGeneralEvent(const std::wstring& name, void* data) = 0;
};

class CGeneralEventMgr {
public:
    static constexpr UINT kDispatchMessage = 0x8001;  // WM_APP + 1
    static constexpr const wchar_t* kWindowClass = L"_GeneralEvent_";

    static CGeneralEventMgr& Instance();

    // Creates the hidden window on the calling (main) thread; false when it cannot be made.
    bool CreateMsgWindow();
    void DestroyMsgWindow();
    HWND GetMsgWindow() const { return m_window; }

    void AddObserver(const std::wstring& name, IGeneralEventObserver* observer);
    void RemoveObserver(const std::wstring& name, IGeneralEventObserver* observer);
    // Queues the event and wakes the window; data stays owned by the caller.
    void PostEvent(const std::wstring& name, void* data);
    // Delivers what was pending when it started; events queued meanwhile wait for the next round.
    LRESULT DispatchPending();

private:
    struct TPending {
        std::wstring name;
        void* data;
    };

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::recursive_mutex m_lock;
    std::multimap<std::wstring, IGeneralEventObserver*> m_observers;
    std::vector<TPending> m_pending;
    HWND m_window = nullptr;
};
