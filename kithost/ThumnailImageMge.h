// Drawing thumbnails for the viewer's lists: answered from memory, then from the thumbnail records of
// the drawing record store (PNG files in the "ThumImg" folder), and otherwise made by a thumbnail
// worker process, one at a time, newest request first, on the manager's background thread. Results
// reach the requesters on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "platform/core/WinTypes.h"

class CCadFileMge;
class CQZGpBitmap;

// The fixed text between a drawing's key and the size in a thumbnail key.
inline constexpr char kThumbKeyMarker[] = "_vedirir_*?";

// The thumbnail key of a drawing at a size; drawings whose paths differ only in the case of a-z share it.
std::string MakeThumbnailKey(const std::wstring& path, int width, int height);
// What every thumbnail key of the drawing begins with.
std::string MakeThumbnailKeyPrefix(const std::wstring& path);

struct TThumImgReqItem {
    std::string key;
    std::wstring path;
    int width = 0;
    int height = 0;
};
using TThumImgReqItemPtr = std::shared_ptr<TThumImgReqItem>;

class CQZThumnailImage {
public:
    CQZThumnailImage(std::string key, std::wstring imagePath) : m_key(std::move(key)), m_imagePath(std::move(imagePath)) {}
    const std::string& GetKey() const { return m_key; }
    const std::wstring& GetImagePath() const { return m_imagePath; }
    // A new bitmap of the PNG file; empty when there is no picture.
    std::shared_ptr<CQZGpBitmap> GetGpBitmap() const;

private:
    std::string m_key;
    std::wstring m_imagePath;
};
using CQZThumnailImagePtr = std::shared_ptr<CQZThumnailImage>;

using ThumbnailCallback = std::function<void(std::shared_ptr<CQZGpBitmap>)>;

// Where the manager finds its store, folder and worker; the defaults are the program's.
struct TThumbnailMgeSetup {
    CCadFileMge* store = nullptr;  // null: the program's record store
    std::wstring folder;           // with its trailing separator; empty: the data folder's "ThumImg"
    std::wstring program;          // empty: the program's own executable
    DWORD workerWaitMs = 300000;   // a worker running longer is ended and its request fails
    UINT deleteDelayMs = 300;
};

class CThumnailImageMge : public CSingletonBase<CThumnailImageMge> {
public:
    CThumnailImageMge();
    explicit CThumnailImageMge(TThumbnailMgeSetup setup);
    ~CThumnailImageMge() override;
    CThumnailImageMge(const CThumnailImageMge&) = delete;
    CThumnailImageMge& operator=(const CThumnailImageMge&) = delete;

    void Start();
    void Stop();

    void RequestThumbnail(const std::wstring& path, int width, int height, ThumbnailCallback callback,
                          const void* requester);
    void CancelRequest(const std::wstring& path, int width, int height, const void* requester);
    void RemoveThumbnails(const std::wstring& path);

    // Worker processes started so far (for the tests and the log).
    int WorkersStarted() const { return m_workersStarted.load(); }
    // PNG files still waiting to be deleted.
    std::vector<std::wstring> PendingDeletes() const { return {m_deletes.begin(), m_deletes.end()}; }

private:
    CCadFileMge* Store();
    std::wstring Folder();
    void WorkerLoop();
    CQZThumnailImagePtr MakeWithWorker(const TThumImgReqItem& item, const std::wstring& blockName,
                                       volatile std::int64_t* flag);
    void Complete(const TThumImgReqItemPtr& item, const CQZThumnailImagePtr& result);
    void DeletePendingFiles();

    TThumbnailMgeSetup m_setup;
    std::unordered_map<std::string, CQZThumnailImagePtr> m_cache;
    std::list<TThumImgReqItemPtr> m_queue;
    std::unordered_map<std::string, std::vector<std::pair<const void*, ThumbnailCallback>>> m_waiting;
    std::mutex m_lock;
    std::thread m_thread;
    std::atomic<int> m_stop{1};
    std::atomic<int> m_workersStarted{0};
    std::list<std::wstring> m_deletes;
    // Results posted to the UI thread check this so a result of a destroyed manager is dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
