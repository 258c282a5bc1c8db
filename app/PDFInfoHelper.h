// The facts the converter shows for each PDF of its list (name, size, page count, a default page
// range), made on one background thread and handed back to the UI thread. Page counts are kept for
// the life of the process under the path, size and last-write time, so an unchanged file is opened
// once.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "app/ConfigMgrBase.h"

struct TPDFFileInfo {
    std::wstring name;
    std::wstring path;
    std::wstring extra;
    std::wstring sizeText;
    std::int64_t size = 0;
    std::int64_t lastWriteTime = 0;  // FILETIME units
    int pageCount = 0;
    int firstPage = 0;
    int lastPage = 0;
    int status = -1;  // -1 until the page count is known (and for files that cannot be read), then 0
};

struct TMakePDFInfoReqItem {
    std::wstring path;
    std::function<void(std::shared_ptr<TPDFFileInfo>)> callback;
};

class CPDFInfoHelper : public CSingletonBase<CPDFInfoHelper> {
public:
    CPDFInfoHelper() = default;
    ~CPDFInfoHelper() override;

    // Starts the background thread when none runs.
    void Start();
    // Queues a request; the callback comes once on the UI thread, unless Stop comes first.
    void RequestPDFInfo(const std::wstring& path, std::function<void(std::shared_ptr<TPDFFileInfo>)> callback);
    // Ends the thread; queued requests and answers not yet delivered are dropped without a call.
    void Stop();

    // How many times a PDF document was opened (for tests of the cache).
    int DocumentLoads() const { return m_loads.load(); }
    // The answer for a path, made on the calling thread (the background thread's work).
    std::shared_ptr<TPDFFileInfo> MakeInfo(const std::wstring& path);

private:
    void Run();

    std::deque<std::shared_ptr<TMakePDFInfoReqItem>> m_queue;
    std::mutex m_lock;
    std::thread m_thread;
    std::atomic<int> m_stop{1};
    // Cleared by Stop: answers already on their way to the UI thread then call nothing.
    std::shared_ptr<std::atomic<bool>> m_deliver;
    std::unordered_map<std::wstring, std::shared_ptr<TPDFFileInfo>> m_cache;
    std::atomic<int> m_loads{0};
};
