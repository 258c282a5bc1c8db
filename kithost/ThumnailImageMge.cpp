/*
 * Answers each thumbnail request from the first source that has it: the memory cache, a record in
 * the store whose content key still matches the drawing, or a new picture made by a worker
 * process. The background thread takes queued items one by one, runs the worker and posts the
 * result to the UI thread, where Complete fills the cache, writes the record and calls the waiting
 * requesters. m_lock guards just m_queue, the one container both threads use. m_cache, m_waiting
 * and m_deletes have no lock, so the request methods belong on the thread that runs Complete.
 */
#include "kithost/ThumnailImageMge.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "app/ProjectCmdLine.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "kithost/ThumImgProject.h"
#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/PathKey.h"
#include "platform/core/Process.h"
#include "platform/core/StringFormat.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"

namespace {

// A text shorter than the prefix compares unequal, so it needs no length check.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool FileExists(const std::wstring& path) {
    return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

std::wstring ContentKey(const std::wstring& path) {
    return Utf8ToWide(CCadFileMge::ContentKey(path));
}

}  // namespace

// The marker holds "*" and "?", which Windows file names cannot contain, so the prefix of "a.dwg"
// does not match a key of "a.dwg2".
std::string MakeThumbnailKeyPrefix(const std::wstring& path) {
    return WideToUtf8(np::PathKey(path)) + kThumbKeyMarker;
}

// At 200 by 150 the key ends in "_vedirir_*?_200_150", so each size of a drawing is cached, queued
// and recorded separately.
std::string MakeThumbnailKey(const std::wstring& path, int width, int height) {
    return MakeThumbnailKeyPrefix(path) + "_" + std::to_string(width) + "_" + std::to_string(height);
}

std::shared_ptr<CQZGpBitmap> CQZThumnailImage::GetGpBitmap() const {
    return m_imagePath.empty() ? nullptr : std::make_shared<CQZGpBitmap>(m_imagePath);
}

CThumnailImageMge::CThumnailImageMge() : CThumnailImageMge(TThumbnailMgeSetup{}) {}

CThumnailImageMge::CThumnailImageMge(TThumbnailMgeSetup setup) : m_setup(std::move(setup)) {}

CThumnailImageMge::~CThumnailImageMge() {
    Stop();
}

CCadFileMge* CThumnailImageMge::Store() {
    return m_setup.store ? m_setup.store : CCadFileMge::GetInstance();
}

std::wstring CThumnailImageMge::Folder() {
    return m_setup.folder.empty() ? GetThumbnailCacheDir() : m_setup.folder;
}

void CThumnailImageMge::Start() {
    if (m_thread.joinable()) {
        return;
    }
    // Cleared before the thread exists, since WorkerLoop would otherwise see the old 1 and end at
    // once.
    m_stop = 0;
    m_thread = std::thread([this] { WorkerLoop(); });
}

// Returns after the item in work is finished, because a running worker is waited for and not
// interrupted. Callbacks still waiting are dropped without a call.
void CThumnailImageMge::Stop() {
    if (m_thread.joinable()) {
        {
            // The lock is let go before the join: WorkerLoop takes it too and could not reach its
            // end otherwise.
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.clear();
        }
        m_waiting.clear();
        m_stop = 1;
        m_thread.join();
        m_cache.clear();
    }
    DeletePendingFiles();
}

// On a hit in the cache or the store the callback runs before this returns; otherwise it runs
// later from Complete, or with null from RemoveThumbnails.
void CThumnailImageMge::RequestThumbnail(const std::wstring& path, int width, int height, ThumbnailCallback callback,
                                         const void* requester) {
    const std::string key = MakeThumbnailKey(path, width, height);
    // A failed attempt is cached as well, with an empty path, and is answered here with a null
    // bitmap.
    if (auto hit = m_cache.find(key); hit != m_cache.end()) {
        callback(hit->second->GetGpBitmap());
        return;
    }
    CCadFileMge* store = Store();
    TCadThumImageInfos records;
    store->GetThumImgRecords(records);
    if (auto record = records.find(key); record != records.end()) {
        const std::wstring image = Utf8ToWide(record->second->ImgPath);
        const std::string md5 = CCadFileMge::ContentKey(path);
        // The drawing's present content key must equal the recorded one. An empty key counts as no
        // match, so two empty keys do not pass for the same content.
        if (FileExists(image) && !md5.empty() && md5 == record->second->MD5) {
            auto found = std::make_shared<CQZThumnailImage>(key, image);
            m_cache[key] = found;
            callback(found->GetGpBitmap());
            return;
        }
        // The drawing changed or its picture is gone: make it again.
        store->RemoveThumImgRecord(key);
    }
    // An entry in m_waiting means the item is queued or already in work, so a further requester
    // joins it and no second worker run is queued.
    auto waiting = m_waiting.find(key);
    if (waiting != m_waiting.end()) {
        for (auto& entry : waiting->second) {
            // A requester has one callback per key; asking again replaces it, so it is not called
            // twice.
            if (entry.first == requester) {
                entry.second = std::move(callback);
                return;
            }
        }
        waiting->second.emplace_back(requester, std::move(callback));
        return;
    }
    m_waiting[key].emplace_back(requester, std::move(callback));
    auto item = std::make_shared<TThumImgReqItem>(TThumImgReqItem{key, path, width, height});
    std::lock_guard<std::mutex> guard(m_lock);
    // Added at the back, where WorkerLoop also takes from: the newest request is served first.
    m_queue.push_back(item);
}

// The queued item goes when nobody waits for it any more. An item already taken by the worker
// thread still runs, and Complete caches its picture.
void CThumnailImageMge::CancelRequest(const std::wstring& path, int width, int height, const void* requester) {
    const std::string key = MakeThumbnailKey(path, width, height);
    if (auto waiting = m_waiting.find(key); waiting != m_waiting.end()) {
        auto& list = waiting->second;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == requester; }),
                   list.end());
        if (!list.empty()) {
            return;
        }
        m_waiting.erase(waiting);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    auto queued = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto& item) { return item->key == key; });
    if (queued != m_queue.end()) {
        m_queue.erase(queued);
    }
}

// Covers every size of the drawing: waiting requesters get null, queued items go, and cache
// entries, records and files follow.
void CThumnailImageMge::RemoveThumbnails(const std::wstring& path) {
    const std::string prefix = MakeThumbnailKeyPrefix(path);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (StartsWith(it->first, prefix)) {
            const auto callbacks = std::move(it->second);
            it = m_waiting.erase(it);
            for (const auto& entry : callbacks) {
                entry.second(nullptr);
            }
        } else {
            ++it;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.remove_if([&](const TThumImgReqItemPtr& item) { return StartsWith(item->key, prefix); });
    }
    // Gathers keys from both the cache and the store, as a record from an earlier run may not be
    // in the cache.
    std::vector<std::string> keys;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (StartsWith(it->first, prefix)) {
            keys.push_back(it->first);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    CCadFileMge* store = Store();
    TCadThumImageInfos records;
    store->GetThumImgRecords(records);
    for (const auto& [key, record] : records) {
        if (StartsWith(key, prefix)) {
            m_deletes.push_back(Utf8ToWide(record->ImgPath));
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        }
    }
    for (const auto& key : keys) {
        store->RemoveThumImgRecord(key);
    }
    if (!m_deletes.empty()) {
        // The timer holds a weak reference, so it does nothing if the manager is destroyed before
        // the delay ends.
        std::weak_ptr<int> alive = m_alive;
        SetUITimeout(m_setup.deleteDelayMs, [this, alive] {
            if (alive.lock()) {
                DeletePendingFiles();
            }
        });
    }
}

void CThumnailImageMge::DeletePendingFiles() {
    // Files still open stay for the next attempt.
    m_deletes.remove_if([](const std::wstring& file) { return DeleteFileW(file.c_str()) || !FileExists(file); });
}

void CThumnailImageMge::WorkerLoop() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::wstring blockName = np::FormatWide(L"%s_%s", kThumbResultBlockPrefix, CreateGuidString().c_str());
    LogDebugLine(L"Thumnail image manager:create new share buf[%s]", blockName.c_str());
    // One 8-byte block backed by the paging file serves all runs in turn. Without it flag stays
    // null and MakeWithWorker reports every item as failed.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, blockName.c_str());
    volatile std::int64_t* flag = nullptr;
    if (!mapping) {
        LogDebugLine(L"Thumnail image manager:create new share buf fail");
    } else {
        flag = static_cast<volatile std::int64_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 8));
        if (!flag) {
            LogDebugLine(L"Thumnail image manager:map view fail of share buf");
        }
    }
    std::weak_ptr<int> alive = m_alive;
    while (m_stop == 0) {
        TThumImgReqItemPtr item;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_queue.empty()) {
                item = m_queue.back();
                m_queue.pop_back();
            }
        }
        if (!item) {
            // The queue is polled, so a new request or a stop is noticed after about 100 ms at
            // most when idle.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The worker writes 0 on success. Without this reset, a 0 left by the previous run would
        // make a failed one look successful.
        if (flag) {
            *flag = 1;
        }
        CQZThumnailImagePtr result = MakeWithWorker(*item, blockName, flag);
        PostUITask([this, alive, item, result] {
            if (alive.lock()) {
                Complete(item, result);
            }
        });
    }
    if (flag) {
        UnmapViewOfFile(const_cast<std::int64_t*>(flag));
    }
    if (mapping) {
        CloseHandle(mapping);
    }
    CoUninitialize();
}

namespace {

// The lean thumbnail program beside the viewer when the installation has it (it starts several times
// faster, loading only the drawing part); else the viewer's own executable, whose thumbnail work mode
// takes the same command line.
std::wstring ThumbWorkerProgram() {
    const std::wstring lean = GetExeDirPath(kThumbWorkerExeName);
    return PathFileExistsW(lean.c_str()) && !PathIsDirectoryW(lean.c_str()) ? lean : GetMainExePath();
}

}  // namespace

// The result is not null even on failure; an empty image path then tells Complete that there is no
// picture.
CQZThumnailImagePtr CThumnailImageMge::MakeWithWorker(const TThumImgReqItem& item, const std::wstring& blockName,
                                                      volatile std::int64_t* flag) {
    const std::wstring png = MakeUniqueFilePath(Folder(), L"png");
    const std::wstring program = m_setup.program.empty() ? ThumbWorkerProgram() : m_setup.program;
    std::wstring line = np::FormatWide(L"\"%s\" --WorkMode=start --Project=ThumImg --Data=\"%s\" --img=\"%s\" "
                                       L"--width=%d --height=%d --rsn=%s",
                                       program.c_str(), EncodeCmdLineData(item.path, L"", L"").c_str(), png.c_str(),
                                       item.width, item.height, blockName.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    bool finished = false;
    // CreateProcessW may write into its command line, hence the modifiable buffer of a local
    // string.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ++m_workersStarted;
        finished = WaitForSingleObject(info.hProcess, m_setup.workerWaitMs) == WAIT_OBJECT_0;
        if (!finished) {
            // A worker that hangs is ended, so none is left behind and its late picture cannot count.
            LogDebugLine(L"Thumnail image manager:worker ended after its wait [%s]", item.path.c_str());
            TerminateProcess(info.hProcess, 1);
            // TerminateProcess does not wait for the end of the process, which may still hold the
            // PNG that is deleted below.
            WaitForSingleObject(info.hProcess, 10000);
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    // The exit code says nothing about success, so the result block and the file must both confirm
    // it.
    if (finished && flag && *flag == 0 && FileExists(png)) {
        return std::make_shared<CQZThumnailImage>(item.key, png);
    }
    DeleteFileW(png.c_str());
    return std::make_shared<CQZThumnailImage>(item.key, std::wstring());
}

void CThumnailImageMge::Complete(const TThumImgReqItemPtr& item, const CQZThumnailImagePtr& result) {
    // Failures are cached too, so the same key is not tried again until RemoveThumbnails or Stop
    // clears it. They get no record, so a later run of the program starts afresh.
    m_cache[item->key] = result;
    std::shared_ptr<CQZGpBitmap> bitmap = result->GetGpBitmap();
    if (!result->GetImagePath().empty()) {
        Store()->SetThumImgRecord(item->key, item->path, ContentKey(item->path), result->GetImagePath());
    }
    auto waiting = m_waiting.find(item->key);
    if (waiting == m_waiting.end()) {
        return;
    }
    // The list is moved out and its entry erased first, so a callback may make new requests
    // without changing the list being walked.
    const auto callbacks = std::move(waiting->second);
    m_waiting.erase(waiting);
    for (const auto& entry : callbacks) {
        entry.second(bitmap);
    }
}
