#pragma once

#include <map>
#include <mutex>

// The kit's lock: recursive, so a thread that holds it may call back into code that takes it again.
class OdMutex {
public:
    void lock() { m_m.lock(); }
    void unlock() { m_m.unlock(); }
    bool tryLock() { return m_m.try_lock(); }

private:
    std::recursive_mutex m_m;
};

class OdMutexAutoLock {
public:
    explicit OdMutexAutoLock(OdMutex& m) : m_m(m) { m_m.lock(); }
    ~OdMutexAutoLock() { m_m.unlock(); }
    OdMutexAutoLock(const OdMutexAutoLock&) = delete;
    OdMutexAutoLock& operator=(const OdMutexAutoLock&) = delete;

private:
    OdMutex& m_m;
};

namespace ThreadsCounter {
// What a registered thread does; flags combine.
enum ThreadAttributes : unsigned {
    kNoAttributes = 0,
    kMtLoadingAttributes = 1,  // reads drawings
    kMtRegenAttributes = 2,    // regenerates graphics
    kStRegenAttributes = 4,
    kMtDisplayAttributes = 8,
    kMtModelerAttributes = 16,
    kAllAttributes = 0xFFFF
};
}  // namespace ThreadsCounter

// The kit's registry of threads that may call it concurrently, with what each does, and the count of
// those working right now. Locks itself.
class OdThreadsCounter {
public:
    // Adds n threads by id with their attributes to the registry and the count of running threads.
    void increase(unsigned n, const unsigned* threadIds, unsigned attributes);
    void decrease(unsigned n, const unsigned* threadIds);
    void startThread();  // the calling thread begins kit work
    void stopThread();   // ... and ends it

    unsigned numRunning() const;  // registered threads
    unsigned numWorking() const;  // threads between startThread and stopThread
    bool hasThread(unsigned threadId, unsigned* attributes = nullptr) const;

private:
    mutable std::mutex m_mutex;
    std::map<unsigned, unsigned> m_threads;  // id -> attributes
    unsigned m_running = 0;
    unsigned m_working = 0;
};

OdThreadsCounter& odThreadsCounter();
