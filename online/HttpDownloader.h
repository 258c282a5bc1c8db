// Background HTTP transfers: a caller hands over a prepared request and an event sink; the
// transfer runs on a worker thread, and progress and completion come back as notifications on the
// thread that made the downloader, through its message-only window (messages 1351 finished and
// 1352 progress). Progress is coalesced: at most one progress message per transfer waits in the
// queue, and it carries every step gathered since the last one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/HttpRequest.h"
#include "platform/core/WinTypes.h"

constexpr UINT kDownloadFinishedMessage = 0x0400 + 327;  // 1351
constexpr UINT kDownloadProgressMessage = 0x0400 + 328;  // 1352

struct THttpDownloadingInfo {
    std::uint64_t total = 0;  // Content-Length, 0 when unknown
    std::uint64_t done = 0;   // bytes received so far
    std::int32_t step = 0;    // bytes of this read
};
using THttpProgressQueue = std::deque<std::shared_ptr<THttpDownloadingInfo>>;

class IHttpDownloadEvent {
public:
    virtual ~IHttpDownloadEvent() = default;
    virtual void OnProgress(std::uint32_t id, CHttpRequest* request, CHttpResponse* response,
                            const std::wstring& path, void* context, const THttpProgressQueue& steps) = 0;
    virtual void OnFileComplete(std::uint32_t id, int success, CHttpRequest* request, CHttpResponse* response,
                                const std::wstring& path, void* context) = 0;
    // data is null when the transfer failed or received nothing; size counts what was received.
    virtual void OnDataComplete(std::uint32_t id, int success, CHttpRequest* request, CHttpResponse* response,
                                const std::uint8_t* data, std::uint32_t size, void* context) = 0;
};

enum class EDownloadState { Queued, Running, Succeeded, Failed };

struct THttpDownloadRequest {
    EDownloadState state = EDownloadState::Queued;
    std::shared_ptr<CHttpRequest> request;
    std::shared_ptr<CHttpResponse> response;
    std::wstring path;
    std::vector<std::uint8_t> body;
    std::shared_ptr<IHttpDownloadEvent> sink;
    void* context = nullptr;
    THttpProgressQueue progress;
    bool postFlag = true;
};

class CHttpDownloader {
public:
    // Makes the message window on the calling thread and starts processor count + 2 workers.
    CHttpDownloader();
    ~CHttpDownloader();
    CHttpDownloader(const CHttpDownloader&) = delete;
    CHttpDownloader& operator=(const CHttpDownloader&) = delete;

    // 0 when nothing was queued: no request, or no worker to run it.
    std::uint32_t AddDownload(std::shared_ptr<CHttpRequest> request,
                              std::shared_ptr<IHttpDownloadEvent> sink);
    std::uint32_t AddFileDownload(std::shared_ptr<CHttpRequest> request, const std::wstring& path,
                                  std::shared_ptr<IHttpDownloadEvent> sink, void* context);
    // Forgets the transfer: a running one stops at its next step and reports nothing more.
    bool RemoveRequest(std::uint32_t id);
    bool HasRequest(std::uint32_t id);
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }

    LRESULT OnSinkMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::uint32_t Queue(std::unique_ptr<THttpDownloadRequest> record);
    void WorkerLoop();
    void DoDownload(std::uint32_t id);
    bool OnDownloadProgress(std::uint32_t id, std::uint64_t total, std::uint64_t done, std::int32_t step);

    HWND m_window = nullptr;
    std::recursive_mutex m_lock;
    std::map<std::uint32_t, std::unique_ptr<THttpDownloadRequest>> m_requests;
    std::uint32_t m_lastId = 0;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::uint32_t> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// The process's downloader, made on first use on the calling thread (the main thread).
CHttpDownloader& GetHttpDownloader();
