#include "kit/runtime/OdThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// One call's parts: taken by index, each once, by the caller and by any free kept thread.
struct Batch {
    const std::function<void(unsigned)>* part = nullptr;
    unsigned count = 0;
    std::atomic<unsigned> next{0};
    unsigned finished = 0;  // under the pool's mutex
};

class Pool {
public:
    // Kept to the end of the process: its threads are never joined at exit, when what they would
    // need may already be gone.
    static Pool& instance() {
        static Pool* pool = new Pool;
        return *pool;
    }

    void run(unsigned count, const std::function<void(unsigned)>& part) {
        if (count == 0)
            return;
        if (count == 1) {
            part(0);
            return;
        }
        Batch batch;
        batch.part = &part;
        batch.count = count;
        {
            std::lock_guard lock(m_mutex);
            grow(count - 1);
            m_batches.push_back(&batch);
        }
        m_wake.notify_all();
        for (unsigned i; (i = batch.next.fetch_add(1)) < count;) {
            part(i);
            std::lock_guard lock(m_mutex);
            ++batch.finished;
        }
        // Parts still running on kept threads are waited for; none is left untaken.
        std::unique_lock lock(m_mutex);
        std::erase(m_batches, &batch);
        m_done.wait(lock, [&] { return batch.finished == count; });
    }

private:
    // Up to wanted threads, as many as can be started (the calling thread does what they cannot).
    void grow(unsigned wanted) {
        wanted = std::min(wanted, 64u);
        while (m_threads < wanted) {
            try {
                std::thread([this] { loop(); }).detach();
            } catch (...) {
                return;
            }
            ++m_threads;
        }
    }

    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_batches.empty(); });
            // A part is taken while the batch is listed, so its caller waits for it before the
            // batch is gone; a batch with nothing left to take leaves the list.
            Batch* batch = m_batches.front();
            const unsigned i = batch->next.fetch_add(1);
            if (i >= batch->count) {
                m_batches.pop_front();
                continue;
            }
            lock.unlock();
            (*batch->part)(i);
            lock.lock();
            if (++batch->finished == batch->count)
                m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<Batch*> m_batches;
    unsigned m_threads = 0;
};

}  // namespace

void odRunPartsOnPool(unsigned count, const std::function<void(unsigned)>& part) {
    Pool::instance().run(count, part);
}
