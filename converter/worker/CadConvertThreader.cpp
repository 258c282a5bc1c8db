/*
 * Runs queued file conversions one at a time on a background thread and reports each outcome
 * through callbacks. AddTask wraps a file in a closure, PushTask queues it, and ThreadProc runs
 * it; RunTask then checks for a removal mark, claims an output name, converts and reports. Queue,
 * marks and stop flag sit in a record shared with the thread, and Stop leaves that record to the
 * old thread while the threader gets a new one.
 */
#include "converter/worker/CadConvertThreader.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/WinError.h"
#include "platform/gdi/GdiPlus.h"

namespace {

constexpr DWORD kStopWaitMs = 100;
// PushTask wakes nobody, so a task put on an empty queue can wait about this long before it
// starts.
constexpr auto kIdlePoll = std::chrono::milliseconds(10);
// A folder holding this many numbered copies of one name already is not worth searching further.
constexpr int kMostNumberedNames = 100000;

// True when this call created the file, empty, so that the name is ours.
bool ClaimFile(const std::wstring& path) {
    // CREATE_NEW tests and creates in one step, so of two callers after the same name one fails.
    // BuildOutputPath reads the error code left by that failure.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace

CCadConvertThreader::CCadConvertThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                                         CvtIdleCallback idle, int threadAttr)
    : m_data(std::make_shared<TRunningData>()) {
    m_data->nId = id;
    m_data->fnProgress = std::move(progress);
    m_data->fnResult = std::move(result);
    m_data->fnIdle = std::move(idle);
    m_data->nThreadAttr = threadAttr;
}

CCadConvertThreader::~CCadConvertThreader() {
    // A virtual call made during destruction no longer reaches a derived class, so this Stop ends
    // in the base's empty OnStopped.
    if (m_data->spThread) {
        Stop();
        return;
    }
    // Tasks queued on a worker that never ran them hold its running data: dropped here, or the two
    // would keep each other alive.
    std::lock_guard<std::mutex> lock(m_data->csLock);
    m_data->tasks.clear();
}

namespace {

// Worker threads not yet ended, of every threader: a stopped threader's thread may still finish a file.
std::mutex g_liveLock;
std::condition_variable g_liveEnded;
int g_liveThreads = 0;

}  // namespace

void CCadConvertThreader::Start() {
    if (m_data->spThread) {
        return;
    }
    // Cleared before the thread exists, since ThreadProc tests it first and would return at once
    // on a 1.
    m_data->bStop = 0;
    TRunningDataPtr data = m_data;
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        // Counted before creation: a thread that ends quickly would otherwise take the count below
        // zero. A failed creation takes it back.
        ++g_liveThreads;
    }
    m_data->spThread = CODAThreadHelper::Create(
        [data]() {
            ThreadProc(data);
            std::lock_guard<std::mutex> lock(g_liveLock);
            if (--g_liveThreads == 0) {
                g_liveEnded.notify_all();
            }
        },
        m_data->nThreadAttr);
    if (!m_data->spThread) {
        std::lock_guard<std::mutex> lock(g_liveLock);
        --g_liveThreads;
    }
}

// The count is tested before any waiting, so with no live thread the answer is true at once. Of
// two live threads, the first to end brings the count to 1 and notifies nobody; the second brings
// it to 0 and wakes the waiter.
bool CCadConvertThreader::WaitForAllThreadsToEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(g_liveLock);
    return g_liveEnded.wait_for(lock, timeout, [] { return g_liveThreads == 0; });
}

void CCadConvertThreader::ThreadProc(TRunningDataPtr data) {
    OleInitialize(nullptr);
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
    bool idleReported = false;
    while (data->bStop.load() == 0) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(data->csLock);
            if (!data->tasks.empty()) {
                // A copy, with the original left in the queue: QueueLength still counts the
                // running file, and Stop can clear the queue without destroying the closure being
                // run. The lock is released before the run, so callers of the other methods need
                // not wait for a conversion.
                task = data->tasks.front();
            }
        }
        if (task) {
            task();
            std::lock_guard<std::mutex> lock(data->csLock);
            // Stop may have emptied the queue meanwhile.
            if (!data->tasks.empty()) {
                data->tasks.pop_front();
            }
            idleReported = false;
            continue;
        }
        if (!idleReported) {
            {
                std::lock_guard<std::mutex> lock(data->csLock);
                data->removedFiles.clear();
            }
            if (data->fnIdle) {
                data->fnIdle(data->nId);
            }
            // One notice each time the queue runs dry: three files converted back to back give one
            // call after the third. A thread started on an empty queue gives one too.
            idleReported = true;
        }
        std::this_thread::sleep_for(kIdlePoll);
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    OleUninitialize();
}

void CCadConvertThreader::Stop() {
    if (!m_data->spThread) {
        return;
    }
    // Set before the queue is cleared, so that a worker coming back to its loop test leaves,
    // rather than finding an empty queue and reporting idle.
    m_data->bStop = 1;
    {
        std::lock_guard<std::mutex> lock(m_data->csLock);
        m_data->tasks.clear();
    }
    if (const auto& thread = m_data->spThread->GetData(); thread && thread->thread) {
        WaitForSingleObject(thread->thread, kStopWaitMs);
    }
    m_data->spThread.reset();
    // The old thread keeps the old running data for as long as it still finishes a file.
    auto fresh = std::make_shared<TRunningData>();
    fresh->nId = m_data->nId;
    fresh->fnProgress = m_data->fnProgress;
    fresh->fnResult = m_data->fnResult;
    fresh->fnIdle = m_data->fnIdle;
    fresh->nThreadAttr = m_data->nThreadAttr;
    fresh->strNameSuffix = m_data->strNameSuffix;
    fresh->strExtraW = m_data->strExtraW;
    fresh->strExtraA = m_data->strExtraA;
    fresh->bStop = 1;
    m_data = fresh;
    // Called last because an override may bind itself to the record just put in place, as the PDF
    // threader does.
    OnStopped();
}

void CCadConvertThreader::RemoveFile(const TPCDocFileInfoPtr& file) {
    if (!file) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_data->csLock);
    // The map holds the record as well as its address, so no new record can get the same address
    // while the mark stands.
    m_data->removedFiles[file.get()] = file;
}

std::size_t CCadConvertThreader::QueueLength() {
    std::lock_guard<std::mutex> lock(m_data->csLock);
    return m_data->tasks.size();
}

void CCadConvertThreader::PushTask(const TPCDocFileInfoPtr& file, std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_data->csLock);
    // A file removed and then added again is to be converted, so the older mark must go.
    m_data->removedFiles.erase(file.get());
    m_data->tasks.push_back(std::move(task));
}

// Tests and clears the mark under one lock, so one removal stops one task. A task already past
// this test runs on.
bool CCadConvertThreader::TakeRemovedMark(const TRunningDataPtr& data, const TPCDocFileInfoPtr& file) {
    std::lock_guard<std::mutex> lock(data->csLock);
    return data->removedFiles.erase(file.get()) > 0;
}

std::wstring CCadConvertThreader::BuildOutputPath(const TPCDocFileInfoPtr& file, const std::wstring& dstDir,
                                                  const std::wstring& extension, const std::wstring& suffix) {
    const std::wstring name = GetFileNameFromPath(file->strFileName, false) + suffix;
    const std::wstring folder = !dstDir.empty() ? dstDir : GetDirectoryFromPath(file->strFilePath, true);
    // The first free name, claimed at once: another worker looking at the same moment finds it taken
    // and moves on to the next number.
    for (int start = -1; start <= kMostNumberedNames; start = start < 1 ? 1 : start + 1) {
        // start takes the values -1, 1, 2, 3 and so on up to 100000; 0 is passed over.
        const std::wstring path = MakeNumberedFileName(folder, name, extension, start);
        if (ClaimFile(path)) {
            return path;
        }
        // Another number helps only when the name is taken; a missing folder, say, would fail for
        // each number alike. The code read here is CreateFileW's, so no call that could change it
        // may come in between.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            LogDebugLine(L"Convert: cannot create %s: %d", path.c_str(), static_cast<int>(GetLastError()));
            return {};
        }
    }
    return {};
}

bool CCadCvtNormalThreader::Convert(const TPCDocFileInfoPtr&, const std::wstring&, std::int64_t,
                                    const std::function<void(float)>&, const TRunningDataPtr&) {
    return false;
}

void CCadCvtNormalThreader::AddTask(const TPCDocFileInfoPtr& file, int index, const TCadCvtOutputNormalParamPtr& param) {
    if (!file || !param) {
        return;
    }
    // A strong pointer would close a ring from threader to record to queue to task and back,
    // keeping the threader alive while the task waits.
    std::weak_ptr<CCadConvertThreader> owner = weak_from_this();
    TRunningDataPtr data = m_data;
    PushTask(file, [owner, data, param, index, file]() { RunTask(owner, data, param, index, file); });
}

void CCadCvtNormalThreader::RunTask(const std::weak_ptr<CCadConvertThreader>& owner, const TRunningDataPtr& data,
                                    const TCadCvtOutputNormalParamPtr& param, int index,
                                    const TPCDocFileInfoPtr& file) {
    if (TakeRemovedMark(data, file)) {
        return;
    }
    // Held for the length of the conversion: a threader dropped meanwhile goes when this file is done.
    std::shared_ptr<CCadConvertThreader> self = owner.lock();
    auto* worker = dynamic_cast<CCadCvtNormalThreader*>(self.get());
    const std::wstring path = BuildOutputPath(file, param->strDstDir, param->strExt, data->strNameSuffix);
    bool ok = false;
    // worker is null when the threader is already gone, and path is empty when no name was
    // claimed. Either way ok stays false and the failure is reported below.
    if (worker && !path.empty()) {
        auto progress = [data, file, index](float fraction) {
            if (data->fnProgress) {
                data->fnProgress(file, index, fraction);
            }
        };
        ok = worker->ConvertWithParam(file, path, *param, progress, data);
    }
    if (ok) {
        if (data->fnResult) {
            data->fnResult(file, index, path);
        }
        return;
    }
    // Only the file this task claimed and wrote goes: nobody else was handed its name.
    if (!path.empty() && PathFileExistsW(path.c_str())) {
        // This also removes the empty file made by the claim, which would otherwise push the next
        // attempt on to a higher number.
        DeleteFileW(path.c_str());
    }
    if (data->fnResult) {
        data->fnResult(file, index, std::wstring());
    }
}
