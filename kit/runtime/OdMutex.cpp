/*
 * Keeps one process-wide tally of threads: increase and decrease maintain the running count and
 * the map of ids to attributes, startThread and stopThread a separate working count. Each method
 * takes the same non-recursive mutex, so none may call another while holding it.
 */
#include "kit/runtime/OdMutex.h"

OdThreadsCounter& odThreadsCounter() {
    static OdThreadsCounter s_counter;
    return s_counter;
}

void OdThreadsCounter::increase(unsigned n, const unsigned* threadIds, unsigned attributes) {
    std::lock_guard lock(m_mutex);
    m_running += n;
    // A null threadIds changes only the count; an id already present gets its attributes replaced.
    for (unsigned i = 0; threadIds && i < n; ++i)
        m_threads[threadIds[i]] = attributes;
}

void OdThreadsCounter::decrease(unsigned n, const unsigned* threadIds) {
    std::lock_guard lock(m_mutex);
    // The count is unsigned, so it stops at 0: 2 running less 3 gives 0, not a huge number.
    m_running = n > m_running ? 0 : m_running - n;
    for (unsigned i = 0; threadIds && i < n; ++i)
        m_threads.erase(threadIds[i]);
}

void OdThreadsCounter::startThread() {
    std::lock_guard lock(m_mutex);
    ++m_working;
}

void OdThreadsCounter::stopThread() {
    std::lock_guard lock(m_mutex);
    if (m_working)
        --m_working;
}

unsigned OdThreadsCounter::numRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

unsigned OdThreadsCounter::numWorking() const {
    std::lock_guard lock(m_mutex);
    return m_working;
}

bool OdThreadsCounter::hasThread(unsigned threadId, unsigned* attributes) const {
    std::lock_guard lock(m_mutex);
    auto it = m_threads.find(threadId);
    if (it == m_threads.end())
        return false;
    // On a miss the caller's value stays untouched.
    if (attributes)
        *attributes = it->second;
    return true;
}
