/*
 * Decides when a changed drawing is due for a backup, makes the copy and keeps the index in step.
 * A change counted by OnDocModified arms the drawing's timer; the timer sends a request to the
 * view, and the view answers through BackupDoc. BackupDoc either finishes the copy at once or
 * queues a database copy for WorkerProc, whose outcome is posted back to OnAsyncBackupDone. The
 * tasks, timers and index belong to the UI thread, and m_queueLock guards the queue that the
 * worker shares. Start must have run before timers are armed or BackupDoc accepts a drawing, but
 * drawings can be registered and their changes counted earlier.
 */
#include "viewer/panels/backup/CadDocBackupMge.h"

#include <chrono>
#include <condition_variable>
#include <cwctype>

#include "app/DebugLog.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "kit/runtime/OdError.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"
#include "ui/services/UITask.h"

namespace {

constexpr std::uint64_t kDayMs = 86400000ULL;
constexpr UINT kRepeatMs = 5000;
// Also the longest an idle worker can miss a stop: it tests its flag before taking the queue lock,
// so a notify that falls between the two is lost and only this timeout brings it back to the test.
constexpr auto kIdlePoll = std::chrono::milliseconds(200);

std::unique_ptr<CCadDocBackupMge>& Instance() {
    static std::unique_ptr<CCadDocBackupMge> instance;
    return instance;
}

// Wakes an idle worker when a write is queued or the workers are told to stop.
std::condition_variable& QueueSignal() {
    static std::condition_variable signal;
    return signal;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The text after the file name's last dot; a dot in a folder name does not count.
std::wstring ExtensionOf(const std::wstring& path) {
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// The file name up to its last dot: "C:\Work\Plan.v2.dwg" gives "Plan.v2", and a name without a
// dot is returned whole.
std::wstring TitleOf(const std::wstring& path) {
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// Only A-Z change, whatever the locale; other letters stay as they are.
std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

// The separator the folder ends in ("\" or "/"), for the parts added below it.
wchar_t SeparatorOf(const std::wstring& folder) {
    return !folder.empty() && folder.back() == L'/' ? L'/' : L'\\';
}

std::int32_t ProcessClockMs() {
    // Set by the first call, so the count starts there and the first result is about 0. Only
    // differences between two readings are of use.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

std::wstring KitPath(const std::wstring& path) {
    return np::WidePath(np::ResolvePath(path));
}

}  // namespace

// BackupDoc and WorkerProc learn of a failure from an exception or a null copy, so every
// replacement operation has to report in the same way.
TBackupKitOps DefaultBackupKitOps() {
    TBackupKitOps ops;
    ops.saveIncremental = [](OdDbDatabase* db, const std::wstring& path) {
        db->saveIncremental(OdString(KitPath(path).c_str()));
    };
    ops.copyDatabase = [](OdDbDatabase* db) -> OdDbDatabasePtr { return db->wblock(); };
    ops.writeDatabase = [](OdDbDatabase* db, const std::wstring& path, OdDb::SaveType type,
                           OdDb::DwgVersion version) {
        // writeFile reports failure by its result. It is turned into an exception here because
        // WorkerProc counts a write that returns normally as done.
        const OdResult result = db->writeFile(OdString(KitPath(path).c_str()), type, version);
        if (result != eOk) {
            throw OdError(result);
        }
    };
    return ops;
}

TBackupClock DefaultBackupClock() {
    TBackupClock clock;
    clock.processMs = ProcessClockMs;
    clock.localNow = [] {
        SYSTEMTIME st{};
        GetLocalTime(&st);
        return st;
    };
    return clock;
}

// The conversion applies no time zone, so local fields stay local in the result. FILETIME counts
// 100 ns units and 10,000 of them make a millisecond: 1601-01-02 00:00 is 864,000,000,000 units,
// which gives 86,400,000. Fields that form no valid date give 0.
std::uint64_t BackupTimeOf(const SYSTEMTIME& local) {
    FILETIME ft{};
    if (!SystemTimeToFileTime(&local, &ft)) {
        return 0;
    }
    return np::FileTimeToU64(ft) / 10000ULL;
}

SYSTEMTIME SystemTimeOfBackup(std::uint64_t time) {
    const FILETIME ft = np::FileTimeFromU64(time * 10000ULL);
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

std::uint64_t BackupMidnightOf(const SYSTEMTIME& local) {
    SYSTEMTIME midnight = local;
    midnight.wHour = 0;
    midnight.wMinute = 0;
    midnight.wSecond = 0;
    midnight.wMilliseconds = 0;
    return BackupTimeOf(midnight);
}

// Reads the index but starts no worker and no timer; that is left to Start.
CCadDocBackupMge::CCadDocBackupMge(std::wstring indexFolder, TBackupKitOps kit, TBackupClock clock)
    : m_kit(std::move(kit)), m_clock(std::move(clock)), m_alive(std::make_shared<bool>(true)) {
    if (indexFolder.empty()) {
        indexFolder = GetUserDataPath(nullptr);
    }
    m_index = std::make_shared<CCadDocBackupData>(indexFolder);
    m_index->Init();
}

// The order matters: the workers use the queue, the kit operations and m_alive, so all of them are
// joined before any of these goes. Dropping m_alive then turns completions that are still posted,
// and timer calls, into no-ops. A long write holds up the destructor until it ends.
CCadDocBackupMge::~CCadDocBackupMge() {
    if (IsRunning()) {
        Stop();
    }
    // Every worker ever started has been told to stop; a write still in progress finishes before the
    // queue it takes from goes away.
    QueueSignal().notify_all();
    for (const std::shared_ptr<TWorker>& worker : m_threads) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
    m_alive.reset();
    for (auto& [key, task] : m_tasks) {
        KillTaskTimer(*task);
    }
    m_tasks.clear();
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.clear();
}

CCadDocBackupMge* CCadDocBackupMge::GetInstance() {
    if (!Instance()) {
        Instance() = std::make_unique<CCadDocBackupMge>();
    }
    return Instance().get();
}

// Null when no manager has been made; unlike GetInstance it never makes one.
CCadDocBackupMge* CCadDocBackupMge::Existing() {
    return Instance().get();
}

void CCadDocBackupMge::DestroyInstance() {
    // The host pointer is cleared first, and only if it is this manager, so that views cannot call
    // an object that is being destroyed and another host stays installed.
    if (Instance() && GetCadDocBackupHost() == Instance().get()) {
        SetCadDocBackupHost(nullptr);
    }
    Instance().reset();
}

// An empty path or one that is not an existing directory falls back to the default folder. The
// separator added at the end is needed because MakeBackupFilePath appends the sub-folder name
// directly.
void CCadDocBackupMge::ApplyFolder(const std::wstring& folder) {
    m_folder = folder;
    if (m_folder.empty() || !PathIsDirectoryW(m_folder.c_str())) {
        m_folder = CPVConfigMgr::GetDefaultBackupFolder();
    }
    if (m_folder.size() >= 2 && m_folder.back() != L'\\' && m_folder.back() != L'/') {
        m_folder = np::WithTrailingSeparator(m_folder);
    }
}

// The interval is in minutes. The settings are stored before the purge, which uses count and days,
// and before the worker runs. A call while running only updates the settings, so there is one
// active worker at a time.
void CCadDocBackupMge::Start(std::int32_t interval, std::int32_t count, std::int32_t days,
                             const std::wstring& folder) {
    if (IsRunning()) {
        UpdateSettings(interval, count, days, folder);
        return;
    }
    m_interval = interval;
    m_count = count;
    m_days = days;
    ApplyFolder(folder);
    PurgeOldBackups();
    auto worker = std::make_shared<TWorker>();
    // Each worker has a flag of its own. After Stop and a new Start, the earlier worker may still
    // be finishing a write; a shared flag set back to false would keep it running next to the new
    // one. m_threads holds both until the destructor joins them.
    worker->stop = std::make_shared<std::atomic<bool>>(false);
    worker->thread = std::thread([this, stop = worker->stop] { WorkerProc(stop); });
    m_worker = worker;
    m_threads.push_back(worker);
    const std::int32_t now = m_clock.processMs();
    // Changes are counted while backups are off too, so drawings edited in that time get their
    // timer here.
    for (auto& [key, task] : m_tasks) {
        if (task->changes > task->changesAtBackup && task->timer == 0) {
            ScheduleBackup(now, m_interval * 60, task);
        }
    }
}

// Works whether or not backups run; when stopped, it only stores the values and the folder. A new
// folder affects later copies, since a queued write already carries its full path.
void CCadDocBackupMge::UpdateSettings(std::int32_t interval, std::int32_t count, std::int32_t days,
                                      const std::wstring& folder) {
    if (interval != m_interval) {
        m_interval = interval;
        if (IsRunning()) {
            const std::int32_t now = m_clock.processMs();
            // Pending drawings are timed again from their first change. With a change 240 s old, a
            // new interval of 5 minutes leaves 300 - 240 + 1 = 61 s, while one of 3 minutes has
            // already passed and gives a full 180 s from now.
            for (auto& [key, task] : m_tasks) {
                if (task->changes > task->changesAtBackup) {
                    KillTaskTimer(*task);
                    ScheduleBackup(now, m_interval * 60, task);
                }
            }
        }
    }
    if (count != m_count || days != m_days) {
        m_count = count;
        m_days = days;
        if (IsRunning()) {
            PurgeOldBackups();
        }
    }
    ApplyFolder(folder);
}

void CCadDocBackupMge::Stop() {
    if (!IsRunning()) {
        return;
    }
    // The queue is emptied and the flag set under one lock, so the worker cannot take an item in
    // between. The items are moved out so that their database copies are released after the lock,
    // not while the worker waits for it.
    std::deque<AsyncBackupTaskPtr> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        dropped.swap(m_queue);
        // A write in progress is not interrupted: the worker ends after it.
        m_worker->stop->store(true);
    }
    QueueSignal().notify_all();
    m_worker.reset();
    // A dropped write is no backup: its changes stay pending for when backups run again.
    for (const AsyncBackupTaskPtr& item : dropped) {
        TBackupTask& task = *item->task;
        if (IsCurrent(task, item->serial) && task.changesAtBackup == item->changesAt) {
            task.changesAtBackup = item->changesBefore;
        }
    }
    dropped.clear();
    if (m_purgeTimer) {
        KillUITimer(m_purgeTimer);
        m_purgeTimer = 0;
    }
    for (auto& [key, task] : m_tasks) {
        KillTaskTimer(*task);
    }
}

// The key is the view's address. emplace would leave an existing entry in place, so an earlier
// registration under the same key is removed first; the new serial then tells the two apart for
// writes that are still queued.
void CCadDocBackupMge::AddDocPaths(void* key, const std::wstring& source, const std::wstring& real,
                                   std::function<void(int)> request) {
    if (m_tasks.count(key)) {
        RemoveDoc(key);
    }
    auto task = std::make_shared<TBackupTask>();
    task->key = key;
    task->serial = ++m_nextSerial;
    task->sourcePath = source;
    task->realPath = real;
    task->request = std::move(request);
    task->baseFile = real;
    m_tasks.emplace(key, task);
}

// A queued or running write holds its own reference to the task, so it still completes and enters
// the index; IsCurrent then keeps it from changing a newer task with the same key.
void CCadDocBackupMge::RemoveDoc(void* key) {
    auto found = m_tasks.find(key);
    if (found == m_tasks.end()) {
        return;
    }
    KillTaskTimer(*found->second);
    m_tasks.erase(found);
}

void CCadDocBackupMge::RenameDocPaths(void* key, const std::wstring& source, const std::wstring& real) {
    auto found = m_tasks.find(key);
    if (found == m_tasks.end()) {
        return;
    }
    TBackupTask& task = *found->second;
    // Copied before sourcePath is overwritten, because the index needs the old path to find the
    // entry it has to move.
    const std::wstring old = task.sourcePath;
    task.sourcePath = source;
    task.realPath = real;
    task.baseFile = real;
    m_index->RenameDoc(old, source);
}

// With both counts at 0 nothing is pending. A write still under way from before cannot bring its
// changes back if it fails, because its changesAt no longer matches changesAtBackup.
void CCadDocBackupMge::ResetDocChanges(void* key) {
    auto found = m_tasks.find(key);
    if (found == m_tasks.end()) {
        return;
    }
    TBackupTask& task = *found->second;
    task.changes = 0;
    task.changesAtBackup = 0;
    task.firstChangeClock = 0;
    KillTaskTimer(task);
}

void CCadDocBackupMge::OnDocModified(void* key) {
    auto found = m_tasks.find(key);
    if (found == m_tasks.end()) {
        return;
    }
    const BackupTaskPtr& task = found->second;
    // Tested before the count goes up, so only the first change since the last backup sets the
    // clock. With counts 4 and 4 the clock is set and they become 5 and 4; the next change leaves
    // it alone. Continued editing therefore does not postpone the backup.
    if (task->changesAtBackup >= task->changes) {
        task->firstChangeClock = m_clock.processMs();
    }
    ++task->changes;
    if (IsRunning() && task->timer == 0) {
        ScheduleBackup(m_clock.processMs(), m_interval * 60, task);
    }
}

void CCadDocBackupMge::ScheduleBackup(std::int32_t now, std::int32_t intervalSeconds,
                                      const BackupTaskPtr& task) {
    // Whole seconds, rounded down; the extra second in the delay makes up for it. At an interval
    // of 300 s, a change made just now waits 301 s and one 120 s old waits 181 s.
    const std::int32_t elapsed = static_cast<std::int32_t>(now - task->firstChangeClock) / 1000;
    UINT delay = 0;
    if (elapsed < intervalSeconds) {
        delay = static_cast<UINT>(intervalSeconds - elapsed + 1) * 1000u;
    } else if (elapsed == intervalSeconds) {
        delay = 1000;
    } else {
        // A change older than the interval (backups just switched on, the interval changed) waits one
        // whole interval from now.
        delay = static_cast<UINT>(intervalSeconds) * 1000u;
    }
    ArmTimer(task, delay);
}

// Replaces the timer the task has, so there is at most one per drawing. The callback holds the
// task weakly, so a pending timer does not keep a removed drawing's task alive.
void CCadDocBackupMge::ArmTimer(const BackupTaskPtr& task, UINT delayMs) {
    KillTaskTimer(*task);
    std::weak_ptr<TBackupTask> weak = task;
    std::weak_ptr<bool> alive = m_alive;
    task->timer = SetUITimer(delayMs, [this, weak, alive] {
        if (alive.lock()) {
            OnBackupTimer(weak);
        }
    });
}

void CCadDocBackupMge::KillTaskTimer(TBackupTask& task) {
    if (task.timer) {
        KillUITimer(task.timer);
        task.timer = 0;
    }
}

void CCadDocBackupMge::OnBackupTimer(const std::weak_ptr<TBackupTask>& weak) {
    // The strong reference keeps the task, and the request being called, alive even if the view
    // removes its drawing from inside that call. IsCurrent below then stops a removed task from
    // getting a new timer.
    BackupTaskPtr task = weak.lock();
    if (!task) {
        return;
    }
    KillTaskTimer(*task);
    if (task->request) {
        task->request(0);
    }
    // Until the view hands its drawing over, it is asked again every 5 seconds.
    if (IsCurrent(*task, task->serial)) {
        ArmTimer(task, kRepeatMs);
    }
}

// Looks the key up again instead of trusting the task pointer, which queued items keep valid after
// removal. A different serial means the address now belongs to another registration.
bool CCadDocBackupMge::IsCurrent(const TBackupTask& task, std::uint64_t serial) const {
    auto found = m_tasks.find(task.key);
    return found != m_tasks.end() && found->second->serial == serial;
}

BackupTaskPtr CCadDocBackupMge::FindTask(void* key) const {
    auto found = m_tasks.find(key);
    return found == m_tasks.end() ? nullptr : found->second;
}

// Counts only the writes still waiting; one the worker has taken is no longer included. The lock
// is needed because the worker removes items.
size_t CCadDocBackupMge::QueuedWrites() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

// For C:\Work\Plan.dwg at 14:07:09 on 5 March 2024 the sub-folder is "Plandwg_" plus the key, and
// the file is Plan_20240305140709.dwg. The key keeps drawings of the same name from different
// folders apart. The extension follows the base file, since a fast backup begins as a copy of it;
// without a base file it is dwg.
std::wstring CCadDocBackupMge::MakeBackupFilePath(const TBackupTask& task, const SYSTEMTIME& local) {
    const std::wstring& source = task.sourcePath;
    const wchar_t sep = SeparatorOf(m_folder);
    const std::wstring sub =
        m_folder + TitleOf(source) + ExtensionOf(source) + L"_" + CCadDocBackupData::MakeDocKey(source);
    const std::wstring ext =
        task.baseFile.empty() ? std::wstring(L"dwg") : LowerAscii(ExtensionOf(task.baseFile));
    wchar_t stamp[32];
    swprintf(stamp, 32, L"_%04d%02d%02d%02d%02d%02d.", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);
    const std::wstring path = sub + sep + TitleOf(source) + stamp + ext;
    if (!PathIsDirectoryW(sub.c_str())) {
        // A plain file with the sub-folder's name would block its creation, so it is deleted
        // first; if there is none, the call simply fails.
        DeleteFileW(sub.c_str());
        SHCreateDirectoryExW(nullptr, sub.c_str(), nullptr);
    }
    // The stamp is exact to the second, so a second backup within the same second takes the same
    // name and replaces the first.
    if (PathFileExistsW(path.c_str())) {
        DeleteFileW(path.c_str());
    }
    return path;
}

// True means the copy is made or queued, not that it is on disk: a queued write can still fail,
// and the view then hears of it through request(1).
bool CCadDocBackupMge::BackupDoc(void* key, OdDbDatabase* database) {
    // The caller's reference is its own; nothing here keeps the live drawing past this call.
    auto found = m_tasks.find(key);
    if (!IsRunning() || found == m_tasks.end() || !database) {
        return false;
    }
    // A reference of its own, because request(1) below may lead to the drawing being removed from
    // m_tasks.
    const BackupTaskPtr task = found->second;
    KillTaskTimer(*task);
    const std::int64_t changesBefore = task->changesAtBackup;
    const std::int32_t firstChangeBefore = task->firstChangeClock;
    // Counted as backed up now, so that edits made during the write stay pending. With 5 changes
    // and the last backup at 2, changesBefore is 2 and changesAtBackup becomes 5; two more edits
    // make changes 7, and those 2 remain for the next backup.
    task->changesAtBackup = task->changes;
    task->firstChangeClock = 0;
    const SYSTEMTIME local = m_clock.localNow();
    const std::uint64_t time = BackupTimeOf(local);
    const std::wstring path = MakeBackupFilePath(*task, local);

    if (!task->baseFile.empty() && PathFileExistsW(task->baseFile.c_str()) &&
        CopyFileW(task->baseFile.c_str(), path.c_str(), FALSE)) {
        // The live database bears the copy's name only during the save. Its own name is put back
        // on success and on failure alike; otherwise the open drawing would go on under the
        // backup's path.
        const OdString remembered = database->getFilename();
        bool done = false;
        try {
            database->setFilename(OdString(KitPath(path).c_str()));
            m_kit.saveIncremental(database, path);
            m_index->AddBackup(task->sourcePath, path, time, m_count);
            done = true;
        } catch (...) {
            // Our kit never saves only the changes: its refusal lands here and the copy goes whole.
            if (PathFileExistsW(path.c_str())) {
                DeleteFileW(path.c_str());
            }
        }
        database->setFilename(remembered);
        if (done) {
            return true;
        }
    }

    // The copy is taken here, on the calling thread, so the worker never touches the drawing the
    // user goes on editing.
    OdDbDatabasePtr copy;
    try {
        copy = m_kit.copyDatabase(database);
    } catch (...) {
        copy = nullptr;
    }
    if (copy.isNull()) {
        LogDebugLine(L"Backup db fail:cloned db fail");
        // Not backed up: the changes stay pending and are asked for again one interval from now.
        task->changesAtBackup = changesBefore;
        task->firstChangeClock = firstChangeBefore;
        ArmTimer(task, static_cast<UINT>(m_interval) * 60u * 1000u);
        if (task->request) {
            task->request(1);
        }
        return false;
    }
    auto item = std::make_shared<TAsyncBackupTask>();
    item->copy = copy;
    item->task = task;
    item->serial = task->serial;
    item->path = path;
    item->time = time;
    const std::wstring ext = LowerAscii(ExtensionOf(path));
    item->type = ext == L"dxf" ? OdDb::kDxf : OdDb::kDwg;
    OdDb::DwgVersion version = database->originalFileVersion();
    if (item->type == OdDb::kDwg) {
        // The release the drawing was read in; one the DWG writer has no code for (R13) or none: 2018.
        version = OdDb::versionOfCode(OdDb::kVersionCodeAsTheFileWas, version);
    } else if (version == OdDb::kDHL_Unknown) {
        version = OdDb::versionOfCode(33);
    }
    item->version = version;
    item->changesBefore = changesBefore;
    item->changesAt = task->changesAtBackup;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(item);
    }
    QueueSignal().notify_all();
    return true;
}

// The flag is passed by value because Stop lets go of m_worker while this thread may still be
// writing. The queue lock is released before the write, so a long one does not block BackupDoc or
// Stop.
void CCadDocBackupMge::WorkerProc(std::shared_ptr<std::atomic<bool>> stop) {
    std::weak_ptr<bool> alive = m_alive;
    while (!stop->load()) {
        AsyncBackupTaskPtr item;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            if (m_queue.empty()) {
                QueueSignal().wait_for(lock, kIdlePoll);
                continue;
            }
            item = m_queue.front();
            m_queue.pop_front();
        }
        bool written = false;
        try {
            // Announced before the write, so that the path is already registered when the file
            // appears. It is inside the try because an exception leaving a thread function ends
            // the process.
            CFileMonitorCfgMgr::GetInstance()->AddIgnoredFile(item->path);
            m_kit.writeDatabase(item->copy.get(), item->path, item->type, item->version);
            written = true;
        } catch (const OdError& error) {
            LogDebugLine(L"Backup cad file fail:%s", error.description().c_str());
        } catch (...) {
            LogDebugLine(L"Backup cad file fail:Unknown exception is caught...");
        }
        // The copy is released here, on the worker that used it.
        item->copy = nullptr;
        // Tasks and index are not locked, so the outcome is handled on the UI thread instead of
        // here.
        PostUITask([this, alive, item, written] {
            if (alive.lock()) {
                OnAsyncBackupDone(item, written);
            }
        });
    }
}

// The index takes a finished copy even if its drawing has since been closed, under the path the
// task has now, which follows a rename made during the write. The copy also becomes the base file
// of the next backup, but only for a task that is still registered.
void CCadDocBackupMge::OnAsyncBackupDone(const AsyncBackupTaskPtr& item, bool written) {
    TBackupTask& task = *item->task;
    const bool current = IsCurrent(task, item->serial);
    if (written) {
        m_index->AddBackup(task.sourcePath, item->path, item->time, m_count);
        if (current) {
            task.baseFile = item->path;
        }
        return;
    }
    if (!current) {
        return;
    }
    // A failed write is no backup: unless a later one has started, its changes are pending again.
    if (task.changesAtBackup == item->changesAt && task.changes > item->changesBefore) {
        task.changesAtBackup = item->changesBefore;
        if (IsRunning() && task.timer == 0) {
            ArmTimer(item->task, static_cast<UINT>(m_interval) * 60u * 1000u);
        }
    }
    if (task.request) {
        task.request(1);
    }
}

// Start, a change of limits and its own timer all come here; ending the old timer first keeps a
// single chain of purges.
UINT CCadDocBackupMge::PurgeOldBackups() {
    if (m_purgeTimer) {
        KillUITimer(m_purgeTimer);
        m_purgeTimer = 0;
    }
    const SYSTEMTIME local = m_clock.localNow();
    const std::uint64_t midnight = BackupMidnightOf(local);
    // With 7 days, on 10 March at 15:00 the cut-off is 3 March 00:00. A span longer than the time
    // since 1601 would wrap below zero, so the cut-off is then 0.
    const std::uint64_t days = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_days)) * kDayMs;
    m_index->Purge(m_count, midnight >= days ? midnight - days : 0);
    const std::uint64_t now = BackupTimeOf(local);
    // At 15:00 the wait is 9 hours, 32,400,000 ms. Just before midnight it is raised to one
    // second, so the next purge falls on the new day.
    std::uint64_t delay = midnight + kDayMs > now ? midnight + kDayMs - now : 0;
    if (delay < 1000) {
        delay = 1000;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_purgeTimer = SetUITimer(static_cast<UINT>(delay), [this, alive] {
        if (alive.lock()) {
            PurgeOldBackups();
        }
    });
    return static_cast<UINT>(delay);
}

// ---------------------------------------------------------------------------------------------------
// The view's side

void CCadDocBackupMge::AddDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath,
                              CadBackupCallback callback) {
    // The view passes the file its database came from and the path the user knows the drawing by,
    // the latter empty for an imported drawing (which then has no drawing file of its own).
    const std::wstring source = sourcePath.empty() ? filePath : sourcePath;
    // The empty real path leaves the task without a base file, so the first backup of an imported
    // drawing is a whole copy written as dwg.
    const std::wstring real = sourcePath.empty() ? std::wstring() : filePath;
    AddDocPaths(view, source, real, [view, callback](int event) {
        if (callback) {
            callback(view, event);
        }
    });
}

// Unlike AddDoc, it passes filePath on as the real path even when sourcePath is empty, so the next
// backup can start from that file.
void CCadDocBackupMge::RenameDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath) {
    RenameDocPaths(view, sourcePath.empty() ? filePath : sourcePath, filePath);
}

void CCadDocBackupMge::MarkDocSaved(void* view) {
    ResetDocChanges(view);
}

// Switching backups off keeps the registered drawings and their counts for a later Start. While
// they are off and stay off, the other values are not taken over.
void CCadDocBackupMge::ApplySettings(const TPVSettingData& settings) {
    if (settings.isautobackup) {
        if (IsRunning()) {
            UpdateSettings(settings.backuptinterval, settings.backupmaxcount, settings.backupmaxday,
                           settings.backuppath);
        } else {
            Start(settings.backuptinterval, settings.backupmaxcount, settings.backupmaxday,
                  settings.backuppath);
        }
    } else if (IsRunning()) {
        Stop();
    }
}

// Makes the manager if needed, which reads the index; backups do not run yet.
void InstallCadDocBackupMge() {
    SetCadDocBackupHost(CCadDocBackupMge::GetInstance());
}

// Without settings, or with backups switched off, no manager is made here.
void StartCadDocBackupsFromSettings() {
    std::shared_ptr<TPVSettingData> settings = CPVConfigMgr::GetInstance()->GetSettingData();
    if (settings && settings->isautobackup) {
        CCadDocBackupMge::GetInstance()->Start(settings->backuptinterval, settings->backupmaxcount,
                                               settings->backupmaxday, settings->backuppath);
    }
}

void StopCadDocBackups() {
    // Uses Existing so that shutting down does not make a manager, and read its index, only to
    // stop it.
    if (CCadDocBackupMge* manager = CCadDocBackupMge::Existing(); manager && manager->IsRunning()) {
        manager->Stop();
    }
}
