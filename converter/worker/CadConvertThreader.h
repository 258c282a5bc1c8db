// The converter's background workers ("threaders"): one kit-registered thread each with a FIFO queue
// of tasks, one task per file. A task builds an output path that never overwrites anything, runs the
// worker's conversion and reports the result; progress, results and the notice that the queue ran
// empty go back through three callbacks, called on the worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "converter/lists/PCDocList.h"

class CODAThreadHelper;

using CvtProgressCallback = std::function<void(const TPCDocFileInfoPtr& file, int index, float fraction)>;
// An empty path: the conversion failed.
using CvtResultCallback = std::function<void(const TPCDocFileInfoPtr& file, int index, const std::wstring& path)>;
using CvtIdleCallback = std::function<void(std::uint64_t threaderId)>;

// What the thread of one threader uses; shared with the thread, so it outlives a stopped threader while
// a conversion still finishes.
struct TRunningData {
    std::uint64_t nId = 0;
    CvtProgressCallback fnProgress;
    CvtResultCallback fnResult;
    CvtIdleCallback fnIdle;
    int nThreadAttr = 0;
    std::mutex csLock;  // guards tasks and removedFiles
    std::deque<std::function<void()>> tasks;
    std::wstring strNameSuffix;
    std::unordered_map<TPCDocFileInfo*, TPCDocFileInfoPtr> removedFiles;
    std::shared_ptr<CODAThreadHelper> spThread;
    std::atomic<int> bStop{1};  // 1 stopped, 0 running; written by the UI thread, polled by the worker
    std::wstring strExtraW;
    std::string strExtraA;
};
using TRunningDataPtr = std::shared_ptr<TRunningData>;

// The output of one batch, shared by its tasks.
struct TCadCvtOutputNormalParam {
    virtual ~TCadCvtOutputNormalParam() = default;
    std::wstring strDstDir;  // ends in a separator; empty: each file's own folder
    std::wstring strExt;     // without the dot
    std::int64_t nVersion = 0;
};
using TCadCvtOutputNormalParamPtr = std::shared_ptr<TCadCvtOutputNormalParam>;

// Threaders are made with std::make_shared: a queued task holds its threader weakly and keeps it alive
// only while it runs.
class CCadConvertThreader : public std::enable_shared_from_this<CCadConvertThreader> {
public:
    CCadConvertThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                        CvtIdleCallback idle, int threadAttr);
    virtual ~CCadConvertThreader();
    virtual void OnStopped() {}

    // Starts the thread unless one runs.
    void Start();
    // Ends the thread: the queue is dropped, and the wait for a running conversion is at most 100 ms
    // (that file still reports its result). A stopped threader is not started again.
    void Stop();
    // The queued task of that record will do nothing.
    virtual void RemoveFile(const TPCDocFileInfoPtr& file);
    std::size_t QueueLength();
    bool IsRunning() const { return m_data->spThread != nullptr; }
    // True once no worker thread of any threader runs (stopped ones may still finish their file); the
    // kit they convert with may only go after that.
    static bool WaitForAllThreadsToEnd(std::chrono::milliseconds timeout);
    std::uint64_t GetId() const { return m_data->nId; }

    // The output path rule: name without extension + suffix, in dstDir (or the file's own folder), made
    // free with "(n)". The name is claimed by creating the file exclusively, so no other task (of this
    // or any other worker) can be handed it meanwhile; the conversion then replaces the empty file.
    // Empty when no name could be claimed.
    static std::wstring BuildOutputPath(const TPCDocFileInfoPtr& file, const std::wstring& dstDir,
                                        const std::wstring& extension, const std::wstring& suffix);

protected:
    void PushTask(const TPCDocFileInfoPtr& file, std::function<void()> task);
    static bool TakeRemovedMark(const TRunningDataPtr& data, const TPCDocFileInfoPtr& file);
    static void ThreadProc(TRunningDataPtr data);

    TRunningDataPtr m_data;
};

class CCadCvtNormalThreader : public CCadConvertThreader {
public:
    using CCadConvertThreader::CCadConvertThreader;
    ~CCadCvtNormalThreader() override = default;
    // The conversion of one file into path; true on success. The base fails every file.
    virtual bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t version,
                         const std::function<void(float)>& progress, const TRunningDataPtr& data);
    // The conversion with the whole batch record; workers whose batches carry more than a version
    // (a derived record) read it here. The base passes the version on to Convert.
    virtual bool ConvertWithParam(const TPCDocFileInfoPtr& file, const std::wstring& path,
                                  const TCadCvtOutputNormalParam& param, const std::function<void(float)>& progress,
                                  const TRunningDataPtr& data) {
        return Convert(file, path, param.nVersion, progress, data);
    }

    // index: the file's row when the batch started; it travels back unchanged in the callbacks.
    void AddTask(const TPCDocFileInfoPtr& file, int index, const TCadCvtOutputNormalParamPtr& param);

private:
    // Runs on the worker thread.
    static void RunTask(const std::weak_ptr<CCadConvertThreader>& owner, const TRunningDataPtr& data,
                        const TCadCvtOutputNormalParamPtr& param, int index, const TPCDocFileInfoPtr& file);
};
