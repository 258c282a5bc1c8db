#include "ui/windows/AnimateMgr.h"

#include <algorithm>
#include <chrono>
#include <thread>

CAnimateMgr::CAnimateMgr() = default;

CAnimateMgr::~CAnimateMgr() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_objects.clear();
    }
    // Give the ticking thread up to a second to notice the empty list.
    for (int waited = 0; waited < 1000; waited += 5) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_liveThreads == 0) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CAnimateMgr::EnsureWindow() {
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        Create(nullptr, nullptr, nullptr, WS_POPUP, 0);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_tickTarget = m_hWnd;
}

void CAnimateMgr::AddObject(IAnimateObject* object) {
    if (!object) {
        return;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) {
            m_objects.push_back(object);
        }
        if (!m_threadRunning) {
            m_threadRunning = true;
            ++m_liveThreads;
            ++m_threadsStarted;
            start = true;
        }
    }
    object->AddRef();
    if (start) {
        std::thread(TickLoop, this).detach();
    }
}

void CAnimateMgr::RemoveObject(IAnimateObject* object) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end()) {
        m_objects.erase(it);
    }
    if (object) {
        object->Release();
    }
}

void CAnimateMgr::TickLoop(CAnimateMgr* self) {
    for (;;) {
        HWND target = nullptr;
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            if (self->m_objects.empty()) {
                self->m_threadRunning = false;
                --self->m_liveThreads;
                return;
            }
            target = self->m_tickTarget;
        }
        ::PostMessageW(target, kAnimateTickMessage, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kAnimateTickPeriodMs));
    }
}

BOOL CAnimateMgr::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD mapId) {
    if (CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId)) {
        return TRUE;
    }
    if (msg != kAnimateTickMessage) {
        return FALSE;
    }
    std::vector<IAnimateObject*> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        snapshot = m_objects;
    }
    for (IAnimateObject* object : snapshot) {
        if (object) {
            object->OnAnimate();
        }
    }
    result = 0;
    return TRUE;
}

int CAnimateMgr::LiveThreads() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_liveThreads;
}

int CAnimateMgr::ThreadsStarted() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_threadsStarted;
}

size_t CAnimateMgr::ObjectCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_objects.size();
}

CAnimateMgr* GetAnimateMgr() {
    static CAnimateMgr* manager = [] {
        auto* m = new CAnimateMgr();
        m->AddRef();
        return m;
    }();
    manager->EnsureWindow();
    return manager;
}
