#include "online/HttpDownloader.h"


#include <fstream>
#include <filesystem>
#include <cstdlib>

#include "app/StringHelpers.h"
#include "platform/core/Path.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/Time.h"
#include "platform/win/WinUser.h"

namespace {

LRESULT CALLBACK DownloaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* downloader = reinterpret_cast<CHttpDownloader*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (downloader && (message == kDownloadFinishedMessage || message == kDownloadProgressMessage)) {
        downloader->OnSinkMessage(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

CHttpDownloader::CHttpDownloader() {
    const std::wstring className = L"QZSTMgeMsgDWnd" + std::to_wstring(GetTickCount());
    WNDCLASSW wc{};
    wc.lpfnWndProc = DownloaderWindowProc;
    wc.lpszClassName = className.c_str();
    RegisterClassW(&wc);
    m_window =
        CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    const int count = static_cast<int>(info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1) + 2;
    // Without a window no notification could ever arrive: then no worker is started either.
    for (int i = 0; m_window && i < count; ++i) {
        try {
            m_workers.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

CHttpDownloader::~CHttpDownloader() {
    {
        std::lock_guard guard(m_queueLock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    {
        // Running transfers stop at their next step.
        std::lock_guard guard(m_lock);
        m_requests.clear();
    }
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

std::uint32_t CHttpDownloader::Queue(std::unique_ptr<THttpDownloadRequest> record) {
    if (!record->request || m_workers.empty()) {
        return 0;
    }
    std::uint32_t id = 0;
    {
        std::lock_guard guard(m_lock);
        id = ++m_lastId;
        m_requests[id] = std::move(record);
    }
    {
        std::lock_guard guard(m_queueLock);
        m_queue.push_back(id);
    }
    m_queueChanged.notify_one();
    return id;
}

std::uint32_t CHttpDownloader::AddDownload(std::shared_ptr<CHttpRequest> request,
                                           std::shared_ptr<IHttpDownloadEvent> sink) {
    auto record = std::make_unique<THttpDownloadRequest>();
    record->request = std::move(request);
    record->sink = std::move(sink);
    return Queue(std::move(record));
}

std::uint32_t CHttpDownloader::AddFileDownload(std::shared_ptr<CHttpRequest> request,
                                               const std::wstring& path,
                                               std::shared_ptr<IHttpDownloadEvent> sink, void* context) {
    auto record = std::make_unique<THttpDownloadRequest>();
    record->request = std::move(request);
    record->path = path;
    record->sink = std::move(sink);
    record->context = context;
    return Queue(std::move(record));
}

bool CHttpDownloader::RemoveRequest(std::uint32_t id) {
    std::lock_guard guard(m_lock);
    return m_requests.erase(id) > 0;
}

bool CHttpDownloader::HasRequest(std::uint32_t id) {
    std::lock_guard guard(m_lock);
    return m_requests.count(id) > 0;
}

void CHttpDownloader::WorkerLoop() {
    for (;;) {
        std::uint32_t id = 0;
        {
            std::unique_lock guard(m_queueLock);
            m_queueChanged.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            id = m_queue.front();
            m_queue.pop_front();
        }
        DoDownload(id);
    }
}

bool CHttpDownloader::OnDownloadProgress(std::uint32_t id, std::uint64_t total, std::uint64_t done,
                                         std::int32_t step) {
    std::lock_guard guard(m_lock);
    const auto it = m_requests.find(id);
    if (it == m_requests.end()) {
        return false;
    }
    it->second->progress.push_back(
        std::make_shared<THttpDownloadingInfo>(THttpDownloadingInfo{total, done, step}));
    if (it->second->postFlag) {
        it->second->postFlag = false;
        PostMessageW(m_window, kDownloadProgressMessage, 0, static_cast<LPARAM>(id));
    }
    return true;
}

void CHttpDownloader::DoDownload(std::uint32_t id) {
    std::shared_ptr<CHttpRequest> request;
    std::wstring path;
    {
        std::lock_guard guard(m_lock);
        const auto it = m_requests.find(id);
        if (it == m_requests.end()) {
            return;
        }
        it->second->state = EDownloadState::Running;
        request = it->second->request;
        path = it->second->path;
    }
    const auto response = SendHttpRequest(request);
    {
        std::lock_guard guard(m_lock);
        const auto it = m_requests.find(id);
        if (it == m_requests.end()) {
            return;
        }
        it->second->response = response;
    }
    bool ok = response != nullptr;
    const std::uint64_t total =
        ok ? std::strtoull(WideToUtf8(GetResponseHeader(response, L"Content-Length")).c_str(), nullptr, 10)
           : 0;
    std::uint64_t done = 0;
    std::vector<std::uint8_t> body;
    std::ofstream file;
    if (ok && !path.empty()) {
        // A file receives only a good answer.
        ok = GetResponseStatus(response) >= 200 && GetResponseStatus(response) < 300;
        if (ok) {
            file.open(np::ResolvePath(path), std::ios::binary | std::ios::trunc);
        }
        ok = ok && file.is_open();
    }
    if (ok) {
        ok = ReadResponseBodyStreamed(response, [&](const char* data, std::size_t size) {
            if (file.is_open()) {
                if (!file.write(data, static_cast<std::streamsize>(size))) {
                    return false;
                }
            } else {
                body.insert(body.end(), data, data + size);
            }
            done += size;
            return OnDownloadProgress(id, total, done, static_cast<std::int32_t>(size));
        });
    }
    if (file.is_open()) {
        file.close();
        ok = !file.fail() && ok;
        if (!ok) {
            std::error_code error;
            std::filesystem::remove(np::ResolvePath(path), error);
        }
    }
    std::lock_guard guard(m_lock);
    const auto it = m_requests.find(id);
    if (it == m_requests.end()) {
        return;
    }
    it->second->body = std::move(body);
    it->second->state = ok ? EDownloadState::Succeeded : EDownloadState::Failed;
    PostMessageW(m_window, kDownloadFinishedMessage, ok ? 1 : 0, static_cast<LPARAM>(id));
}

LRESULT CHttpDownloader::OnSinkMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto id = static_cast<std::uint32_t>(lParam);
    if (id == 0) {
        return 0;
    }
    if (message == kDownloadFinishedMessage) {
        std::lock_guard guard(m_lock);
        const auto it = m_requests.find(id);
        if (it == m_requests.end()) {
            return 0;
        }
        THttpDownloadRequest& record = *it->second;
        if (record.sink) {
            const int success = wParam == 1 ? 1 : 0;
            if (!record.path.empty()) {
                record.sink->OnFileComplete(id, success, record.request.get(), record.response.get(),
                                            record.path, record.context);
            } else {
                const std::uint8_t* data = success && !record.body.empty() ? record.body.data() : nullptr;
                record.sink->OnDataComplete(id, success, record.request.get(), record.response.get(), data,
                                            static_cast<std::uint32_t>(record.body.size()), record.context);
            }
        }
        m_requests.erase(id);
        return 0;
    }
    if (message == kDownloadProgressMessage) {
        THttpProgressQueue steps;
        std::shared_ptr<IHttpDownloadEvent> sink;
        std::shared_ptr<CHttpRequest> request;
        std::shared_ptr<CHttpResponse> response;
        std::wstring path;
        void* context = nullptr;
        {
            std::lock_guard guard(m_lock);
            const auto it = m_requests.find(id);
            if (it == m_requests.end()) {
                return 0;
            }
            steps.swap(it->second->progress);
            it->second->postFlag = true;
            sink = it->second->sink;
            request = it->second->request;
            response = it->second->response;
            path = it->second->path;
            context = it->second->context;
        }
        if (sink) {
            sink->OnProgress(id, request.get(), response.get(), path, context, steps);
        }
    }
    return 0;
}

CHttpDownloader& GetHttpDownloader() {
    // Lives until the process ends, as its workers and window do.
    static CHttpDownloader* downloader = new CHttpDownloader();
    return *downloader;
}
