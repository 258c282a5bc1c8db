// Timed backup copies of the open drawings. Every open drawing is a task; the view reports its changes
// and, the interval and a second after the first change since the last backup, the manager asks the
// view for its database and writes a copy into the drawing's sub-folder of the backup folder: by
// copying the file the drawing started from and letting the kit save the changes into that copy, or,
// when that cannot be done, by a whole-database copy that a worker thread writes out. Finished copies go
// into the backup index, which forgets old copies every local midnight (the files stay on disk).
// Timers run on the UI thread, only the worker writes files in the background.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "platform/core/Time.h"
#include "view/ViewHostWindows.h"
#include "viewer/panels/backup/CadDocBackupData.h"

// One registered drawing.
struct TBackupTask {
    void* key = nullptr;
    std::uint64_t serial = 0;  // of its registration: a later view at the same address is another task
    std::wstring sourcePath;   // the path the drawing is known by; names it in the index and the copies
    std::wstring realPath;     // the file it was read from; empty for an imported drawing
    std::function<void(int)> request;  // 0 back up now, 1 the backup failed
    std::wstring baseFile;             // what a fast backup starts from
    UINT_PTR timer = 0;
    std::int64_t changes = 0;
    std::int64_t changesAtBackup = 0;
    std::int32_t firstChangeClock = 0;
};
using BackupTaskPtr = std::shared_ptr<TBackupTask>;

// One whole write waiting for (or on) the worker.
struct TAsyncBackupTask {
    OdDbDatabasePtr copy;
    BackupTaskPtr task;
    std::uint64_t serial = 0;
    std::wstring path;
    std::uint64_t time = 0;
    OdDb::SaveType type = OdDb::kDwg;
    OdDb::DwgVersion version = OdDb::kDHL_CURRENT;
    // The count of changes before and at this backup: a failed write gives the changes back.
    std::int64_t changesBefore = 0;
    std::int64_t changesAt = 0;
};
using AsyncBackupTaskPtr = std::shared_ptr<TAsyncBackupTask>;

// The kit's side of a backup, replaceable in tests (a kit that refuses, throws or fails to write).
struct TBackupKitOps {
    // Saves only the changes into the existing file at path; raises OdError when it cannot.
    std::function<void(OdDbDatabase* db, const std::wstring& path)> saveIncremental;
    // A whole-database copy, or null.
    std::function<OdDbDatabasePtr(OdDbDatabase* db)> copyDatabase;
    // Writes the whole database; raises OdError (or anything else) when it fails.
    std::function<void(OdDbDatabase* db, const std::wstring& path, OdDb::SaveType type,
                       OdDb::DwgVersion version)>
        writeDatabase;
};
TBackupKitOps DefaultBackupKitOps();

// The process clock (milliseconds since start, as the C run time's clock) and the local wall clock;
// tests drive both.
struct TBackupClock {
    std::function<std::int32_t()> processMs;
    std::function<SYSTEMTIME()> localNow;
};
TBackupClock DefaultBackupClock();

// Milliseconds since 1601-01-01 00:00 of the local time given, and back.
std::uint64_t BackupTimeOf(const SYSTEMTIME& local);
SYSTEMTIME SystemTimeOfBackup(std::uint64_t time);
// Today's local midnight of the given time as a backup time.
std::uint64_t BackupMidnightOf(const SYSTEMTIME& local);

class CCadDocBackupMge : public ICadDocBackupHost {
public:
    // indexFolder: where cdBackup.json lives (the user data folder when empty).
    explicit CCadDocBackupMge(std::wstring indexFolder = {}, TBackupKitOps kit = DefaultBackupKitOps(),
                              TBackupClock clock = DefaultBackupClock());
    ~CCadDocBackupMge() override;

    // The process-wide manager, made on first use; destroyed at the end of the viewer's shut-down.
    static CCadDocBackupMge* GetInstance();
    static CCadDocBackupMge* Existing();
    static void DestroyInstance();

    void Start(std::int32_t interval, std::int32_t count, std::int32_t days, const std::wstring& folder);
    void UpdateSettings(std::int32_t interval, std::int32_t count, std::int32_t days,
                        const std::wstring& folder);
    void Stop();
    bool IsRunning() const { return m_worker != nullptr; }

    // A drawing known by source, read from real (empty when imported); request: 0 back up now, 1 failed.
    void AddDocPaths(void* key, const std::wstring& source, const std::wstring& real,
                     std::function<void(int)> request);
    void RemoveDoc(void* key) override;
    void RenameDocPaths(void* key, const std::wstring& source, const std::wstring& real);
    void ResetDocChanges(void* key);
    void OnDocModified(void* key) override;
    bool BackupDoc(void* key, OdDbDatabase* database) override;

    // The view's side (ICadDocBackupHost).
    void AddDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath,
                CadBackupCallback callback) override;
    void RenameDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath) override;
    void MarkDocSaved(void* view) override;
    void ApplySettings(const TPVSettingData& settings) override;

    // The name a backup of the task made at the local time would get; creates its sub-folder.
    std::wstring MakeBackupFilePath(const TBackupTask& task, const SYSTEMTIME& local);
    // The purge of the index; arms the next one at the coming local midnight. Its delay in ms.
    UINT PurgeOldBackups();

    std::shared_ptr<CCadDocBackupData> GetIndex() const { return m_index; }
    const std::wstring& GetFolder() const { return m_folder; }
    std::int32_t GetInterval() const { return m_interval; }
    BackupTaskPtr FindTask(void* key) const;
    size_t QueuedWrites() const;
    // Workers started and not yet joined (for the tests of Stop and Start).
    size_t WorkerThreads() const { return m_threads.size(); }

private:
    struct TWorker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
    };
    void ScheduleBackup(std::int32_t now, std::int32_t intervalSeconds, const BackupTaskPtr& task);
    void ArmTimer(const BackupTaskPtr& task, UINT delayMs);
    void KillTaskTimer(TBackupTask& task);
    void OnBackupTimer(const std::weak_ptr<TBackupTask>& weak);
    void WorkerProc(std::shared_ptr<std::atomic<bool>> stop);
    void OnAsyncBackupDone(const AsyncBackupTaskPtr& item, bool written);
    bool IsCurrent(const TBackupTask& task, std::uint64_t serial) const;
    void ApplyFolder(const std::wstring& folder);

    std::shared_ptr<CCadDocBackupData> m_index;
    std::int32_t m_interval = 5;
    std::int32_t m_count = 20;
    std::int32_t m_days = 7;
    std::wstring m_folder;
    std::map<void*, BackupTaskPtr> m_tasks;
    UINT_PTR m_purgeTimer = 0;
    std::deque<AsyncBackupTaskPtr> m_queue;
    mutable std::mutex m_queueLock;
    std::shared_ptr<TWorker> m_worker;
    std::vector<std::shared_ptr<TWorker>> m_threads;
    std::uint64_t m_nextSerial = 0;
    TBackupKitOps m_kit;
    TBackupClock m_clock;
    // Posted completions act only while the manager that posted them still exists.
    std::shared_ptr<bool> m_alive;
};

// The viewer's manager as the view's backup host, started from the settings (at start-up).
void InstallCadDocBackupMge();
void StartCadDocBackupsFromSettings();
void StopCadDocBackups();
