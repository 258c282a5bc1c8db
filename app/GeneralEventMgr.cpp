#include "app/GeneralEventMgr.h"

#include "platform/win/WinUser.h"

CGeneralEventMgr& CGeneralEventMgr::Instance() {
    static CGeneralEventMgr* instance = new CGeneralEventMgr;
    return *instance;
}

bool CGeneralEventMgr::CreateMsgWindow() {
    if (m_window) {
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CGeneralEventMgr::WndProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);  // a second registration answers the existing class
    // No size: a message window is never drawn, and a default size would cost every process a
    // screen-sized surface.
    m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return m_window != nullptr;
}

void CGeneralEventMgr::DestroyMsgWindow() {
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
}

void CGeneralEventMgr::AddObserver(const std::wstring& name, IGeneralEventObserver* observer) {
    std::lock_guard lock(m_lock);
    m_observers.emplace(name, observer);
}

void CGeneralEventMgr::RemoveObserver(const std::wstring& name, IGeneralEventObserver* observer) {
    std::lock_guard lock(m_lock);
    auto [begin, end] = m_observers.equal_range(name);
    for (auto it = begin; it != end;) {
        it = it->second == observer ? m_observers.erase(it) : std::next(it);
    }
}

void CGeneralEventMgr::PostEvent(const std::wstring& name, void* data) {
    HWND window;
    {
        std::lock_guard lock(m_lock);
        m_pending.push_back({name, data});
        window = m_window;
    }
    if (window) {
        PostMessageW(window, kDispatchMessage, 0, 0);
    }
}

LRESULT CGeneralEventMgr::DispatchPending() {
    std::vector<TPending> events;
    {
        std::lock_guard lock(m_lock);
        events.swap(m_pending);
    }
    for (const auto& event : events) {
        std::vector<IGeneralEventObserver*> targets;
        {
            std::lock_guard lock(m_lock);
            auto [begin, end] = m_observers.equal_range(event.name);
            for (auto it = begin; it != end; ++it) {
                targets.push_back(it->second);
            }
        }
        // Observers run without the lock: they may register others or post further events.
        for (auto* observer : targets) {
            observer->OnGeneralEvent(event.name, event.data);
        }
    }
    return 0;
}

LRESULT CALLBACK CGeneralEventMgr::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kDispatchMessage) {
        return Instance().DispatchPending();
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
