// The backup manager on the test clock: when it asks, what it writes where, and what survives Stop,
// failures and a view that went away, with stand-ins of the kit where the real one cannot show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/runtime/OdError.h"
#include "platform/core/Path.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "view/CadDoc.h"
#include "viewer/panels/backup/CadDocBackupMge.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace fs = std::filesystem;
using namespace np::viewer::testing;

namespace {

constexpr int kSecond = 1000;

// wDayOfWeek keeps the zero from the value initialisation, so a time built here carries no
// weekday.
SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// A latch the stand-in writer waits on, so a test can act while a write is in progress.
struct TGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // Raised before the wait, so a test that reads 1 knows a write has reached the gate and can't
    // finish until Open. It is atomic because the test polls it without taking the mutex.
    std::atomic<int> entered{0};
    // The gate never shuts again: a writer that arrives after Open finds the flag set and goes
    // straight through.
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    void Wait() {
        ++entered;
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers both a spurious wake-up and an Open that came before the wait
        // began.
        cv.wait(lock, [this] { return open; });
    }
};

class CadDocBackupMgeTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        m_backups = m_dir / "backups";
        fs::create_directories(m_backups);
        fs::create_directories(m_dir / "index");
        // This is the moment that the expected file names spell out as 20240305140709. Advance
        // leaves it alone, so the stamp changes only when a test assigns m_local.
        m_local = At(2024, 3, 5, 14, 7, 9);
    }
    void TearDown() override {
        // The host pointer is global to the program, so it has to be cleared before the manager it
        // points to is destroyed. A host that is not this manager is left as it is.
        if (m_mge && GetCadDocBackupHost() == m_mge.get()) {
            SetCadDocBackupHost(nullptr);
        }
        // The manager has to go here and not with the fixture's members: m_events is declared
        // after m_mge and would be destroyed first, while the callbacks from Add still append to
        // it.
        m_mge.reset();
        ViewerTest::TearDown();
    }
    TBackupClock Clock() {
        TBackupClock clock;
        // Both lambdas read the fixture's members at the moment of the call, so a test moves the
        // manager's time just by assigning m_now or m_local.
        clock.processMs = [this] { return m_now; };
        clock.localNow = [this] { return m_local; };
        return clock;
    }
    // Builds the manager without starting it, which lets a test register changes before Start. The
    // index folder is the same for each manager made within one test.
    void Make(TBackupKitOps kit = DefaultBackupKitOps()) {
        m_mge = std::make_unique<CCadDocBackupMge>((m_dir / "index").wstring(), std::move(kit), Clock());
    }
    // The interval is in minutes: the default 5 is the 300 s that the tests below count with.
    void Start(int interval = 5) { m_mge->Start(interval, 20, 7, m_backups.wstring()); }
    // Moves both clocks the manager and its timers see.
    void Advance(int ms) {
        while (ms > 0) {
            // Time moves in steps of at most 500 ms, so timers that re-arm themselves fire in
            // their proper order. An advance of 999 ms becomes 500 and then 499, so the total is
            // exact.
            const int step = std::min(ms, 500);
            // The process clock moves before the timers do, so a callback that fires in this step
            // already reads the new time. Pumping inside the loop handles each message at the time
            // of its own step.
            m_now += step;
            np::win::test::AdvanceClock(static_cast<unsigned>(step));
            np::win::test::PumpUntilIdle();
            ms -= step;
        }
    }
    // Registers a drawing whose requests are recorded as the process clock they came at.
    void Add(void* key, const std::wstring& source, const std::wstring& real) {
        m_mge->AddDocPaths(key, source, real, [this, key](int event) {
            // Event 0 is a request to back up, which AsksOf counts; event 1 is what the failure
            // test waits for.
            m_events.push_back({key, event, m_now});
        });
    }
    int AsksOf(void* key) const {
        int n = 0;
        for (const auto& e : m_events) {
            n += e.key == key && e.event == 0;
        }
        return n;
    }
    int FirstAsk(void* key) const {
        for (const auto& e : m_events) {
            if (e.key == key && e.event == 0) {
                return e.at;
            }
        }
        // No real request can carry -1, because m_now starts at 1000000 and only grows.
        return -1;
    }
    bool WaitForWrites(size_t copies, const std::wstring& source) {
        // Whole copies are written on a worker thread, so the index is polled while messages are
        // pumped. The item list is new on each poll, so entries from an earlier poll are not
        // counted twice.
        return np::win::test::PumpUntil([&] {
            std::vector<CadDocBackupItemPtr> items;
            m_mge->GetIndex()->GetBackups(source, 0, items);
            return items.size() >= copies;
        });
    }
    std::wstring Drawing(const std::string& name) {
        // Each test works on its own copy of the sample, so nothing it does reaches the shared
        // data. Asking for the same name again replaces the copy.
        const fs::path p = m_dir / name;
        fs::copy_file(fs::path(NP_TEST_DATA_DIR) / "drawings" / "sample_2018.dwg", p,
                      fs::copy_options::overwrite_existing);
        return p.wstring();
    }
    OdDbDatabasePtr Read(const std::wstring& path) {
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        // ASSERT_EQ can't be used in a function that returns a value, so a failed read is reported
        // and the caller still gets the database object.
        EXPECT_EQ(db->readFile(OdString(path.c_str())), eOk) << fs::path(path).string();
        return db;
    }

    struct TEvent {
        void* key;
        int event;
        int at;
    };
    fs::path m_backups;
    // Milliseconds, in a 32-bit signed value like the clock it feeds. The longest single advance
    // here, 3600 s, adds 3600000.
    std::int32_t m_now = 1000000;
    SYSTEMTIME m_local{};
    std::unique_ptr<CCadDocBackupMge> m_mge;
    std::vector<TEvent> m_events;
    // Only the addresses matter: they serve as the keys under which drawings are registered, where
    // the program uses the view's address.
    int m_keyA = 0, m_keyB = 0;
};

// A kit that saves changes into the copy (our kit never does): appends a mark to the file.
TBackupKitOps IncrementalKit(std::vector<std::wstring>* saved) {
    TBackupKitOps ops = DefaultBackupKitOps();
    ops.saveIncremental = [saved](OdDbDatabase*, const std::wstring& path) {
        saved->push_back(path);
        // The temporary stream closes at the end of the statement, so the seven bytes are in the
        // file before the call returns and a test can compare sizes at once.
        std::ofstream(fs::path(path), std::ios::app) << "changes";
    };
    return ops;
}

}  // namespace

TEST_F(CadDocBackupMgeTest, TheRequestComesTheIntervalAndASecondAfterTheFirstChange) {
    Make();
    Start();
    Add(&m_keyA, L"/w/a.dwg", L"");
    const int t = m_now;
    m_mge->OnDocModified(&m_keyA);
    Advance(10 * kSecond);
    m_mge->OnDocModified(&m_keyA);  // a later change moves nothing
    // 10 s plus 290.999 s is 300.999 s after the first change, one millisecond short of the 5
    // minutes and 1 second. Had the second change restarted the delay, the request would come 10 s
    // later than expected below.
    Advance(290 * kSecond + 999);
    EXPECT_EQ(AsksOf(&m_keyA), 0);
    Advance(1);
    EXPECT_EQ(FirstAsk(&m_keyA), t + 301 * kSecond);
    // Not handed over: asked again every 5 seconds.
    Advance(5 * kSecond);
    // BackupDoc was not called after the first request, so a second one comes at 306 s.
    EXPECT_EQ(AsksOf(&m_keyA), 2);
}

TEST_F(CadDocBackupMgeTest, DelaysForChangesOlderThanTheSwitchOrTheNewInterval) {
    Make();
    // Switched on while a change is 400 s old: one whole interval after Start.
    Add(&m_keyA, L"/w/a.dwg", L"");
    m_mge->OnDocModified(&m_keyA);
    Advance(400 * kSecond);
    const int started = m_now;
    Start();
    // The delay here is 300 s from Start, without the extra second that a fresh change gets,
    // because the change is already older than the interval.
    Advance(300 * kSecond);
    EXPECT_EQ(FirstAsk(&m_keyA), started + 300 * kSecond);

    // 5 -> 10 minutes with a change 180 s old: 421 s from the change of settings.
    Add(&m_keyB, L"/w/b.dwg", L"");
    m_mge->OnDocModified(&m_keyB);
    Advance(180 * kSecond);
    const int changed = m_now;
    m_mge->UpdateSettings(10, 20, 7, m_backups.wstring());
    // The new interval is 600 s, of which 180 s have passed since the change: 600 - 180 + 1 = 421.
    // Drawing a keeps asking meanwhile, but FirstAsk looks at one key.
    Advance(421 * kSecond);
    EXPECT_EQ(FirstAsk(&m_keyB), changed + 421 * kSecond);
}

TEST_F(CadDocBackupMgeTest, AnUnchangedDrawingIsNeverBackedUpAgain) {
    std::vector<std::wstring> saved;
    Make(IncrementalKit(&saved));
    Start();
    const std::wstring drawing = Drawing("plan.dwg");
    Add(&m_keyA, drawing, drawing);
    OdDbDatabasePtr db = Read(drawing);
    // Registered and never changed: nothing is asked.
    Advance(700 * kSecond);
    EXPECT_EQ(AsksOf(&m_keyA), 0);
    m_mge->OnDocModified(&m_keyA);
    Advance(301 * kSecond);
    ASSERT_EQ(AsksOf(&m_keyA), 1);
    EXPECT_TRUE(m_mge->BackupDoc(&m_keyA, db.get()));
    // Twelve intervals pass without a further request, since nothing changed after the backup.
    Advance(3600 * kSecond);
    EXPECT_EQ(AsksOf(&m_keyA), 1);
    EXPECT_EQ(saved.size(), 1u);
    // A save in place drops a pending change and its timer.
    m_mge->OnDocModified(&m_keyA);
    m_mge->ResetDocChanges(&m_keyA);
    // 700 s is well past the 301 s at which the dropped change would have been asked for, so an
    // unchanged count shows that its timer is gone too.
    Advance(700 * kSecond);
    EXPECT_EQ(AsksOf(&m_keyA), 1);
}

TEST_F(CadDocBackupMgeTest, BackupNamesFromPaths) {
    Make();
    Start();
    const std::wstring folder = m_backups.wstring() + L"/";
    // The sub-folder is the source's file name without its dot, an underscore and a key made from
    // the source path. The copy takes its stem from the source and its extension, in lower case,
    // from the base file: in the last case the stem comes from the source while "dwg" comes from
    // last.DWG. A base without an extension leaves the bare dot at the end.
    struct Case {
        std::wstring source, base, sub, name;
    } cases[] = {
        {L"D:\\work\\plan.dwg", L"D:\\work\\plan.dwg", L"plandwg_", L"plan_20240305140709.dwg"},
        {L"D:\\work\\X.DXF", L"D:\\work\\X.DXF", L"XDXF_", L"X_20240305140709.dxf"},
        // An imported drawing has no base file: its copies are DWG.
        {L"D:\\in\\scan.pdf", L"", L"scanpdf_", L"scan_20240305140709.dwg"},
        // A dot in a folder name is no extension, so no nested folder.
        {L"D:\\my.files\\plan.dwg", L"D:\\my.files\\plan.dwg", L"plandwg_", L"plan_20240305140709.dwg"},
        {L"D:\\my.files\\plan", L"D:\\my.files\\plan", L"plan_", L"plan_20240305140709."},
        {L"/home/u/\u56FE\u7EB8.dwg", L"/home/u/b/last.DWG", L"\u56FE\u7EB8dwg_",
         L"\u56FE\u7EB8_20240305140709.dwg"},
    };
    for (const Case& c : cases) {
        TBackupTask task;
        task.sourcePath = c.source;
        task.baseFile = c.base;
        const std::wstring path = m_mge->MakeBackupFilePath(task, m_local);
        const std::wstring sub = c.sub + CCadDocBackupData::MakeDocKey(c.source);
        EXPECT_EQ(path, folder + sub + L"/" + c.name) << WideToUtf8(c.source);
        // Asking for the path also creates the sub-folder, though no copy has been written yet.
        EXPECT_TRUE(PathIsDirectoryW((folder + sub).c_str())) << WideToUtf8(c.source);
    }
    // One sub-folder per drawing, right under the backup folder: none nested.
    int folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_backups)) {
        if (entry.is_directory()) {
            ++folders;
            EXPECT_EQ(entry.path().parent_path(), m_backups);
        }
    }
    // Six cases give six folders although two of the drawings are called plan.dwg: the key tells
    // D:\work and D:\my.files apart.
    EXPECT_EQ(folders, 6);
}

TEST_F(CadDocBackupMgeTest, OurKitRefusesTheFastPathAndTheWholeCopyReadsBackEqual) {
    Make();
    Start();
    const std::wstring drawing = Drawing("plan.dwg");
    Add(&m_keyA, drawing, drawing);
    OdDbDatabasePtr db = Read(drawing);
    m_mge->OnDocModified(&m_keyA);
    Advance(301 * kSecond);
    // Taken before the backup, because the check below is that trying the fast path does not leave
    // the live database renamed.
    const std::wstring name = db->getFilename().c_str();
    ASSERT_TRUE(m_mge->BackupDoc(&m_keyA, db.get()));
    // The fast path's refusal leaves no copy behind and the live drawing's file name as it was.
    EXPECT_EQ(std::wstring(db->getFilename().c_str()), name);
    // The whole copy is finished by the worker after BackupDoc returns. The wait also guarantees
    // that items[0] below exists.
    ASSERT_TRUE(WaitForWrites(1, drawing));
    std::vector<CadDocBackupItemPtr> items;
    m_mge->GetIndex()->GetBackups(drawing, 0, items);
    const std::wstring expected = m_backups.wstring() + L"/plandwg_" +
                                  CCadDocBackupData::MakeDocKey(drawing) + L"/plan_20240305140709.dwg";
    EXPECT_EQ(items[0]->path, expected);
    OdDbDatabasePtr back = Read(expected);
    // AC1032 is the 2018 DWG release, the one the sample is in, so the copy keeps the drawing's
    // format.
    EXPECT_EQ(back->originalFileVersion(), OdDb::vAC32);
    // The next backup starts from that copy.
    EXPECT_EQ(m_mge->FindTask(&m_keyA)->baseFile, expected);
}

TEST_F(CadDocBackupMgeTest, AnImportedDrawingIsWrittenWholeThenCopiedFromItsLastCopy) {
    std::vector<std::wstring> saved;
    Make(IncrementalKit(&saved));
    Start();
    const std::wstring drawing = Drawing("plan.dwg");
    Add(&m_keyA, L"/in/scan.pdf", L"");
    OdDbDatabasePtr db = Read(drawing);
    m_mge->OnDocModified(&m_keyA);
    Advance(301 * kSecond);
    ASSERT_TRUE(m_mge->BackupDoc(&m_keyA, db.get()));
    ASSERT_TRUE(WaitForWrites(1, L"/in/scan.pdf"));
    // With no base file there is nothing to copy and add changes to, so saveIncremental must not
    // have been called.
    EXPECT_TRUE(saved.empty());
    const std::wstring first = m_mge->FindTask(&m_keyA)->baseFile;
    EXPECT_EQ(fs::path(first).extension(), ".dwg");
    // The local clock stands still while Advance runs, so without this both copies would be named
    // with the second 09. The second one now ends in 140730.
    m_local.wSecond = 30;
    m_mge->OnDocModified(&m_keyA);
    Advance(301 * kSecond);
    ASSERT_TRUE(m_mge->BackupDoc(&m_keyA, db.get()));
    ASSERT_EQ(saved.size(), 1u);
    // The fast copy is the first copy's bytes with the changes saved into it, recorded at once.
    EXPECT_EQ(fs::file_size(saved[0]), fs::file_size(first) + 7);
    std::vector<CadDocBackupItemPtr> items;
    m_mge->GetIndex()->GetBackups(L"/in/scan.pdf", 0, items);
    ASSERT_EQ(items.size(), 2u);
    // The list has the newest copy first, so the fast copy comes before the whole one.
    EXPECT_EQ(items[0]->path, saved[0]);
}

TEST_F(CadDocBackupMgeTest, AFailedCopyOrWriteIsNoBackupAndAsksAgainOneIntervalLater) {
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing ? "write fails" : "copy fails");
        // The second round waits for an event 1, and one left over from the first round would end
        // that wait at once.
        m_events.clear();
        TBackupKitOps kit = DefaultBackupKitOps();
        if (failing == 0) {
            // This failure comes while the database is being copied for the write; the other one
            // comes in the write itself. Both have to end in the same state.
            kit.copyDatabase = [](OdDbDatabase*) -> OdDbDatabasePtr { throw OdError(eOutOfMemory); };
        } else {
            kit.writeDatabase = [](OdDbDatabase*, const std::wstring&, OdDb::SaveType, OdDb::DwgVersion) {
                throw OdError(eFileWriteError);
            };
        }
        Make(kit);
        Start();
        Add(&m_keyA, L"/in/scan.pdf", L"");
        OdDbDatabasePtr db = Read(Drawing("plan.dwg"));
        m_mge->OnDocModified(&m_keyA);
        Advance(301 * kSecond);
        const int backedUpAt = m_now;
        // The result is not checked, since the two failures happen at different stages. What
        // counts is the event 1 that follows in both rounds.
        m_mge->BackupDoc(&m_keyA, db.get());
        ASSERT_TRUE(np::win::test::PumpUntil([&] {
            for (const auto& e : m_events) {
                if (e.event == 1) {
                    return true;
                }
            }
            return false;
        }));
        EXPECT_TRUE(m_mge->GetIndex()->Entries().empty());
        const int asks = AsksOf(&m_keyA);
        // One millisecond short of the interval there is still no new request, so a failure
        // doesn't fall back to asking every 5 seconds.
        Advance(300 * kSecond - 1);
        EXPECT_EQ(AsksOf(&m_keyA), asks);
        Advance(1);
        EXPECT_EQ(AsksOf(&m_keyA), asks + 1);
        EXPECT_EQ(m_events.back().at, backedUpAt + 300 * kSecond);
        // The manager is gone before the next round builds another one on the same index folder.
        m_mge.reset();
    }
}

TEST_F(CadDocBackupMgeTest, StopDuringAWriteCompletesAndRecordsItAndDropsTheQueue) {
    // Shared with the lambda, so the gate lives as long as the kit that holds it, even after the
    // test body has ended.
    auto gate = std::make_shared<TGate>();
    TBackupKitOps kit = DefaultBackupKitOps();
    // The real writer is copied out before the member is replaced, otherwise the new lambda would
    // have nothing to pass the write on to.
    auto write = kit.writeDatabase;
    kit.writeDatabase = [gate, write](OdDbDatabase* db, const std::wstring& path, OdDb::SaveType type,
                                      OdDb::DwgVersion version) {
        gate->Wait();
        write(db, path, type, version);
    };
    Make(kit);
    Start();
    Add(&m_keyA, L"/in/a.pdf", L"");
    Add(&m_keyB, L"/in/b.pdf", L"");
    OdDbDatabasePtr db = Read(Drawing("plan.dwg"));
    m_mge->OnDocModified(&m_keyA);
    m_mge->OnDocModified(&m_keyB);
    Advance(301 * kSecond);
    m_mge->BackupDoc(&m_keyA, db.get());
    m_mge->BackupDoc(&m_keyB, db.get());
    // Drawing a is now held at the gate with b queued behind it. Stopping earlier could find a
    // still in the queue and drop it as well.
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return gate->entered.load() == 1; }));
    // Stop has to return while the write is still blocked: the gate is opened further down on this
    // same thread, so a Stop that waited for the worker would hang the test.
    m_mge->Stop();
    EXPECT_FALSE(m_mge->IsRunning());
    // The write in progress doesn't count as queued, and b has been dropped.
    EXPECT_EQ(m_mge->QueuedWrites(), 0u);
    // Started again while the old worker still writes: both are kept, none is lost.
    Start();
    // One is the old worker, still held at the gate, and the other belongs to the new Start.
    EXPECT_EQ(m_mge->WorkerThreads(), 2u);
    gate->Open();
    ASSERT_TRUE(WaitForWrites(1, L"/in/a.pdf"));
    std::vector<CadDocBackupItemPtr> items;
    m_mge->GetIndex()->GetBackups(L"/in/b.pdf", 0, items);
    EXPECT_TRUE(items.empty());
    // The dropped write of b is no backup: its change is pending again and asked for one interval on.
    BackupTaskPtr b = m_mge->FindTask(&m_keyB);
    // A change is pending while changes is ahead of changesAtBackup. The dropped write must not
    // leave the two equal, or b would not be asked for until its next edit.
    EXPECT_GT(b->changes, b->changesAtBackup);
    const int asks = AsksOf(&m_keyB);
    Advance(301 * kSecond);
    EXPECT_EQ(AsksOf(&m_keyB), asks + 1);
    // The gate is open by now, which the join needs in order to end.
    m_mge.reset();  // joins both
}

TEST_F(CadDocBackupMgeTest, AWriteFinishingAfterItsViewWentNeverTouchesALaterViewAtTheSameAddress) {
    auto gate = std::make_shared<TGate>();
    TBackupKitOps kit = DefaultBackupKitOps();
    auto write = kit.writeDatabase;
    kit.writeDatabase = [gate, write](OdDbDatabase* db, const std::wstring& path, OdDb::SaveType type,
                                      OdDb::DwgVersion version) {
        gate->Wait();
        write(db, path, type, version);
    };
    Make(kit);
    Start();
    Add(&m_keyA, L"/in/first.pdf", L"");
    OdDbDatabasePtr db = Read(Drawing("plan.dwg"));
    m_mge->OnDocModified(&m_keyA);
    Advance(301 * kSecond);
    m_mge->BackupDoc(&m_keyA, db.get());
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return gate->entered.load() == 1; }));
    // The view goes while its write is held at the gate, and the same address is then registered
    // for another drawing, as happens when memory is reused.
    m_mge->RemoveDoc(&m_keyA);
    const std::wstring second = Drawing("second.dwg");
    Add(&m_keyA, second, second);
    m_events.clear();
    gate->Open();
    // The late write still counts as a copy of the first drawing, which is where the index lists
    // it.
    ASSERT_TRUE(WaitForWrites(1, L"/in/first.pdf"));
    // A result matched by key alone would put the first drawing's copy here, and the next fast
    // backup of second.dwg would start from the wrong file.
    EXPECT_EQ(m_mge->FindTask(&m_keyA)->baseFile, second);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(CadDocBackupMgeTest, ThePurgeRunsAtEveryLocalMidnight) {
    Make();
    // The purge returns the milliseconds until it should run next. Noon gives 12 * 3600 * 1000 =
    // 43200000 and midnight itself a whole day. Half a second before midnight gives 1000 and not
    // 500, so the timer doesn't fire early.
    struct Case {
        SYSTEMTIME at;
        UINT delay;
    } cases[] = {
        {At(2024, 3, 5, 23, 59, 59, 500), 1000},
        {At(2024, 3, 6, 0, 0, 0, 0), 86400000},
        {At(2024, 3, 5, 12, 0, 0, 0), 43200000},
    };
    for (const Case& c : cases) {
        m_local = c.at;
        EXPECT_EQ(m_mge->PurgeOldBackups(), c.delay);
    }
    // Copies older than the days leave the index at the purge; their files stay.
    const fs::path old = m_dir / "old.dwg";
    std::ofstream(old) << "x";
    // 1 February is 33 days before the 5 March set below, far beyond the 7 days passed by Start.
    m_mge->GetIndex()->AddBackup(L"/w/p.dwg", old.wstring(), BackupTimeOf(At(2024, 2, 1, 9, 0, 0)), 20);
    m_local = At(2024, 3, 5, 10, 0, 0);
    // Start purges by itself: no time is advanced between it and the check.
    Start();
    std::vector<CadDocBackupItemPtr> items;
    m_mge->GetIndex()->GetBackups(L"/w/p.dwg", 0, items);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(CadDocBackupMgeTest, TheViewsCallsMapOntoTheTasks) {
    Make();
    Start();
    int key = 0;
    std::vector<int> seen;
    CCadDocBackupMge& host = *m_mge;
    // A drawing read from its file, an imported one, a converted one known by its original.
    host.AddDoc(&key, L"/w/a.dwg", L"/w/a.dwg", [&](void*, int e) { seen.push_back(e); });
    EXPECT_EQ(m_mge->FindTask(&key)->realPath, L"/w/a.dwg");
    host.AddDoc(&key, L"/w/scan.pdf", L"", nullptr);
    EXPECT_EQ(m_mge->FindTask(&key)->sourcePath, L"/w/scan.pdf");
    EXPECT_TRUE(m_mge->FindTask(&key)->realPath.empty());
    host.AddDoc(&key, L"/cache/t3.dwg", L"/w/orig.dwg", nullptr);
    EXPECT_EQ(m_mge->FindTask(&key)->sourcePath, L"/w/orig.dwg");
    EXPECT_EQ(m_mge->FindTask(&key)->baseFile, L"/cache/t3.dwg");
    // After a save under a new name both the identity and the base move to the new file, so later
    // copies don't start from the cached one.
    host.RenameDoc(&key, L"/w/saved.dwg", L"/w/saved.dwg");
    EXPECT_EQ(m_mge->FindTask(&key)->sourcePath, L"/w/saved.dwg");
    EXPECT_EQ(m_mge->FindTask(&key)->baseFile, L"/w/saved.dwg");
    TPVSettingData settings{};
    settings.isautobackup = 0;
    // Settings with the backup switched off stop a running manager; the next call starts it again
    // with the new values.
    host.ApplySettings(settings);
    EXPECT_FALSE(m_mge->IsRunning());
    settings.isautobackup = 1;
    settings.backuptinterval = 1;
    settings.backupmaxcount = 3;
    settings.backupmaxday = 2;
    settings.backuppath = (m_dir / "no such folder").wstring();
    host.ApplySettings(settings);
    EXPECT_TRUE(m_mge->IsRunning());
    EXPECT_EQ(m_mge->GetInterval(), 1);
    // A folder that is not there gives the default one.
    EXPECT_NE(m_mge->GetFolder().find(L"Backup"), std::wstring::npos);
}

namespace {

// A drawing opened in the viewer registers with the backup host once it has loaded, under its path;
// closing it unregisters it.
TEST_F(CadDocBackupMgeTest, AnOpenedDrawingIsRegisteredOnceLoadedAndGoesWhenClosed) {
    Make();
    Start();
    // The host has to be set before the drawing is opened, because registration happens during
    // opening. TearDown clears it again.
    SetCadDocBackupHost(m_mge.get());
    CPVMainFrame* frame = ShowMainWindow();
    const std::wstring path = Drawing("opened.dwg");
    CCadDoc* doc = OpenAndWait(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetView(), nullptr);
    BackupTaskPtr task = m_mge->FindTask(doc->GetView());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->sourcePath, path);
    EXPECT_EQ(task->realPath, path);
    int refused = 0;
    frame->GetDocFrame()->CloseAllDocuments(refused);
    np::win::test::PumpUntilIdle();
    // The task held here still has the view's address, which the closed document can no longer
    // supply.
    EXPECT_EQ(m_mge->FindTask(task->key), nullptr);
}

}  // namespace

namespace {

// Gives the number of model space entities that ezdxf finds, as text. Error output is merged in,
// so when the load fails the mismatch in the test shows Python's message. An empty string means
// that the command could not be started or printed nothing.
std::string EzdxfModelCount(const fs::path& dxf) {
    const std::string command =
        "/usr/bin/python3 -c \"import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1]).modelspace()))\" '" +
        dxf.string() + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
            out.append(buf, n);
        }
        ::pclose(p);
    }
    // print ends with a line break, which would keep "12\n" from matching "12".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// The model space as handles and class names, in order.
std::vector<std::string> ModelOf(OdDbDatabase* db) {
    std::vector<std::string> out;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
    if (!model) {
        return out;
    }
    for (const OdDbObjectId& id : model->entityIds()) {
        OdDbObjectPtr object = id.openObject();
        // An entity that can't be opened is listed as "?" and not skipped, so the count and the
        // order still hold.
        out.push_back(WideToUtf8(id.getHandle().ascii().c_str()) + " " +
                      (object.isNull() ? std::string("?") : WideToUtf8(object->isA()->name().c_str())));
    }
    return out;
}

// Every shared drawing, changed and backed up with our kit: the copy reads back as the drawing our own
// save of it reads back, in the drawing's format, and ezdxf loads our DXF save of the copy.
TEST_F(CadDocBackupMgeTest, EverySharedDrawingsCopyReadsBackAsItsSaveAndEzdxfLoadsItsDxf) {
    // Tells whether Python can import ezdxf; where it can't, the DXF check is left out and the
    // rest still runs.
    const bool ezdxf = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    Make();
    Start();
    // One address per drawing serves as its key, which is why n is checked against 64 before it is
    // used as an index.
    int keys[64] = {};
    int n = 0;
    std::vector<fs::path> drawings;
    for (const auto& entry : fs::directory_iterator(fs::path(NP_TEST_DATA_DIR) / "drawings")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            drawings.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting makes runs repeatable.
    std::sort(drawings.begin(), drawings.end());
    // Without this an empty folder would pass with nothing compared.
    ASSERT_FALSE(drawings.empty());
    for (const fs::path& original : drawings) {
        SCOPED_TRACE(original.filename().string());
        ASSERT_LT(n, 64);
        void* key = &keys[n++];
        const fs::path own = m_dir / ("own_" + original.filename().string());
        fs::copy_file(original, own, fs::copy_options::overwrite_existing);
        const std::wstring path = own.wstring();
        Add(key, path, path);
        OdDbDatabasePtr db = Read(path);
        // The added line makes a real difference between the file on disk and the live drawing, so
        // a copy made from the file alone would come out one entity short.
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(0, 0, 0));
        line->setEndPoint(OdGePoint3d(1234, 567, 0));
        line->setDatabaseDefaults(db.get());
        OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get())
            ->appendOdDbEntity(line.get());
        m_mge->OnDocModified(key);
        Advance(301 * kSecond);
        ASSERT_TRUE(m_mge->BackupDoc(key, db.get()));
        ASSERT_TRUE(WaitForWrites(1, path));
        std::vector<CadDocBackupItemPtr> items;
        m_mge->GetIndex()->GetBackups(path, 0, items);
        const fs::path copy(items[0]->path);
        EXPECT_EQ(copy.extension(), original.extension());
        OdDbDatabasePtr back = Read(copy.wstring());
        // Our own save of the changed drawing in its format and the release it came in (for a DWG, where
        // our writer has one): the copy is in the same release.
        const bool dwg = original.extension() == ".dwg";
        // For a DWG the release to save in is worked out from the one the file came in; a DXF
        // passes its own version straight on.
        const OdDb::DwgVersion requested =
            dwg ? OdDb::versionOfCode(OdDb::kVersionCodeAsTheFileWas, db->originalFileVersion())
                : db->originalFileVersion();
        const fs::path saved = m_dir / ("saved_" + original.filename().string());
        ASSERT_EQ(db->writeFile(OdString(saved.c_str()), dwg ? OdDb::kDwg : OdDb::kDxf, requested), eOk);
        OdDbDatabasePtr savedBack = Read(saved.wstring());
        EXPECT_EQ(back->originalFileVersion(), savedBack->originalFileVersion());
        if (dwg) {
            EXPECT_EQ(back->originalFileVersion(), requested);
        }
        const std::vector<std::string> model = ModelOf(back.get());
        // Handles, class names and order have to match the save read back. Against the live
        // drawing just the number of entities is compared.
        EXPECT_EQ(model, ModelOf(savedBack.get()));
        EXPECT_EQ(model.size(), ModelOf(db.get()).size());
        if (ezdxf) {
            const fs::path dxf = m_dir / ("copy_" + original.stem().string() + ".dxf");
            ASSERT_EQ(back->writeFile(OdString(dxf.c_str()), OdDb::kDxf, OdDb::vAC32), eOk);
            EXPECT_EQ(EzdxfModelCount(dxf), std::to_string(model.size()));
        }
        m_mge->RemoveDoc(key);
    }
}

}  // namespace
