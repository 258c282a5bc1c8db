#include "app/windows/FakeProgress.h"

#include <chrono>

#include "ui/services/UITask.h"

namespace {

std::atomic<unsigned> g_stepIntervalMs{100};

}  // namespace

double FakeProgressStep(double r) {
    if (r >= 0.99) {
        return 0;
    }
    if (r > 0.95) {
        return 0.15625;
    }
    if (r > 0.9) {
        return 0.3125;
    }
    if (r > 0.75) {
        return 2.5;
    }
    if (r > 0.5) {
        return 5;
    }
    return 10;
}

CFakeProgressGenerator::CFakeProgressGenerator(std::function<void(float)> progress)
    : m_progress(std::move(progress)) {}

CFakeProgressGenerator::~CFakeProgressGenerator() {
    *m_alive = false;
    StopTimer();
}

void CFakeProgressGenerator::AddItem(std::uint64_t id, double total) {
    auto item = std::make_shared<TProgressItem>();
    item->id = id;
    item->total = total == 0 ? 100 : total;
    m_items[id] = item;
    if (!m_timer) {
        std::weak_ptr<bool> alive = m_alive;
        m_timer = SetUITimer(100, [this, alive] {
            if (auto a = alive.lock(); a && *a) {
                OnTimer();
            }
        });
    }
}

void CFakeProgressGenerator::RemoveItem(std::uint64_t id) {
    if (m_items.erase(id) == 0) {
        return;
    }
    if (m_items.empty()) {
        StopTimer();
    }
    Report();
}

void CFakeProgressGenerator::OnTimer() {
    if (m_items.empty()) {
        StopTimer();
        return;
    }
    for (auto& [id, item] : m_items) {
        item->current += FakeProgressStep(item->current / item->total);
    }
    Report();
}

std::shared_ptr<TProgressItem> CFakeProgressGenerator::Item(std::uint64_t id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

void CFakeProgressGenerator::Report() {
    if (!m_progress) {
        return;
    }
    if (m_items.empty()) {
        // With nothing left the owner hears the same "all done" as from a full bar's caller.
        m_progress(100.0f);
        return;
    }
    double current = 0, total = 0;
    for (auto& [id, item] : m_items) {
        current += item->current;
        total += item->total;
    }
    m_progress(static_cast<float>(current / total));
}

void CFakeProgressGenerator::StopTimer() {
    if (m_timer) {
        KillUITimer(m_timer);
        m_timer = 0;
    }
}

// ---------------------------------------------------------------------------------------------

CFakeProgressThread::CFakeProgressThread(unsigned total, std::function<void(float)> progress)
    : m_progress(std::move(progress)), m_total(total == 0 ? 1.0 : static_cast<double>(total)) {
    m_worker = std::thread([this] { Run(); });
}

CFakeProgressThread::~CFakeProgressThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    if (m_progress) {
        m_progress(1.0f);
    }
}

void CFakeProgressThread::SetStepIntervalForTesting(unsigned ms) {
    g_stepIntervalMs = ms;
}

void CFakeProgressThread::Run() {
    while (!m_stop) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(g_stepIntervalMs.load()), [this] { return m_stop.load(); })) {
                break;
            }
        }
        m_current += FakeProgressStep(m_current / m_total);
        if (m_progress) {
            m_progress(static_cast<float>(m_current / m_total));
        }
    }
}
