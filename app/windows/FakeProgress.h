// Simulated progress for work that reports none: items advance on a UI timer (or on a thread of their
// own) by steps that shrink as they near the end, stopping just short of it until the work ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/WinTypes.h"

// The amount added to current at fraction r = current / total (absolute, not relative).
double FakeProgressStep(double r);

struct TProgressItem {
    std::uint64_t id = 0;
    double total = 0;
    double current = 0;
};

class CFakeProgressGenerator {
public:
    explicit CFakeProgressGenerator(std::function<void(float)> progress);
    ~CFakeProgressGenerator();
    CFakeProgressGenerator(const CFakeProgressGenerator&) = delete;
    CFakeProgressGenerator& operator=(const CFakeProgressGenerator&) = delete;

    // A new item (total 0 counts as 100) replaces one of the same id; starts the 100 ms timer.
    void AddItem(std::uint64_t id, double total);
    // Removes the item and reports; an id not present changes and reports nothing.
    void RemoveItem(std::uint64_t id);
    void OnTimer();

    bool TimerRunning() const { return m_timer != 0; }
    std::shared_ptr<TProgressItem> Item(std::uint64_t id) const;

private:
    void Report();
    void StopTimer();

    std::function<void(float)> m_progress;
    std::unordered_map<std::uint64_t, std::shared_ptr<TProgressItem>> m_items;
    UINT_PTR m_timer = 0;
    // Timer callbacks check this before touching a generator that may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Progress for a long loop on the thread that owns this object: a worker advances it every 100 ms
// until the object is destroyed, which reports 1.0 last.
class CFakeProgressThread {
public:
    CFakeProgressThread(unsigned total, std::function<void(float)> progress);
    ~CFakeProgressThread();
    CFakeProgressThread(const CFakeProgressThread&) = delete;
    CFakeProgressThread& operator=(const CFakeProgressThread&) = delete;

    // The pause between steps; tests shorten it.
    static void SetStepIntervalForTesting(unsigned ms);

private:
    void Run();

    std::function<void(float)> m_progress;
    double m_total;
    double m_current = 0;
    std::atomic<bool> m_stop{false};
    // Wakes the worker from its pause at once when the work ends, so an end never waits out a step.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_worker;
};
