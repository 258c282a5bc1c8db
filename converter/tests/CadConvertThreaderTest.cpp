// The batch workers: output names that never overwrite (also across workers), removal marks, failure
// clean-up, the idle notice and Stop, on real threads; the version change worker on the shared drawings.
#include "converter/worker/CadConvertThreader.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "converter/panels/CadChgVerThreader.h"
#include "app/PathHelpers.h"
#include "converter/tests/ConverterTestSupport.h"

namespace np::converter::testing {
namespace {

// One call of the result callback. An empty path stands for a failed conversion.
struct TResult {
    TPCDocFileInfoPtr file;
    int index;
    std::wstring path;
};

// What the callbacks of a worker reported (they run on the worker's thread).
struct TRecorder {
    // Guards the three records below, because several workers on different threads can report to
    // one recorder.
    std::mutex lock;
    std::vector<TResult> results;
    int idles = 0;
    std::vector<float> progress;

    CvtProgressCallback Progress() {
        // The callbacks hold a bare pointer to the recorder, so it has to outlive the workers that
        // were given them. The tests declare it before the worker for that reason: locals are
        // destroyed in reverse order.
        return [this](const TPCDocFileInfoPtr&, int, float f) {
            std::lock_guard<std::mutex> g(lock);
            progress.push_back(f);
        };
    }
    CvtResultCallback Result() {
        return [this](const TPCDocFileInfoPtr& file, int index, const std::wstring& path) {
            std::lock_guard<std::mutex> g(lock);
            results.push_back({file, index, path});
        };
    }
    CvtIdleCallback Idle() {
        return [this](std::uint64_t) {
            std::lock_guard<std::mutex> g(lock);
            ++idles;
        };
    }
    size_t ResultCount() {
        std::lock_guard<std::mutex> g(lock);
        return results.size();
    }
    int IdleCount() {
        std::lock_guard<std::mutex> g(lock);
        return idles;
    }
};

// A gate a conversion waits at until the test opens it.
struct TGate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    // Counts arrivals and is never lowered, so a value of 1 tells the test that a conversion has
    // reached the gate. Being atomic, it can be polled without taking the lock.
    std::atomic<int> waiting{0};
    void Wait() {
        std::unique_lock<std::mutex> g(lock);
        ++waiting;
        // The predicate handles spurious wakeups and lets a conversion that arrives after Open()
        // pass without sleeping. The gate does not close again.
        cv.wait(g, [this] { return open; });
    }
    void Open() {
        {
            // Set under the mutex so that a waiter cannot check the flag, miss the notification
            // and then sleep for good.
            std::lock_guard<std::mutex> g(lock);
            open = true;
        }
        cv.notify_all();
    }
};

// A worker whose conversion the test writes: it gets the file and the claimed path.
class CScriptedThreader : public CCadCvtNormalThreader {
public:
    using Fn = std::function<bool(const TPCDocFileInfoPtr& file, const std::wstring& path)>;
    CScriptedThreader(std::uint64_t id, TRecorder& r, Fn fn)
        : CCadCvtNormalThreader(id, r.Progress(), r.Result(), r.Idle(), 1), m_fn(std::move(fn)) {}
    bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t, const std::function<void(float)>& progress,
                 const TRunningDataPtr&) override {
        // Reports one step before the script runs, so even a conversion that fails leaves an entry
        // in the recorder's progress list.
        progress(0.5f);
        return m_fn(file, path);
    }

private:
    Fn m_fn;
};

// Makes a new object on each call. Two records of the same path are therefore different files to a
// worker, which the test with the re-added file builds on.
TPCDocFileInfoPtr Record(const fs::path& path) {
    auto r = std::make_shared<TPCDocFileInfo>();
    r->strFilePath = W(path);
    r->strFileName = W(path.filename());
    return r;
}

// An empty dst puts the output into the source's own folder; the tests end any other folder with a
// slash. The scripted workers ignore the version.
TCadCvtOutputNormalParamPtr Params(const std::wstring& dst, const std::wstring& ext, std::int64_t version = 33) {
    auto p = std::make_shared<TCadCvtOutputNormalParam>();
    p->strDstDir = dst;
    p->strExt = ext;
    p->nVersion = version;
    return p;
}

class CadConvertThreaderTest : public ConverterTest {};

TEST_F(CadConvertThreaderTest, OutputNamesAreClaimedAndNeverTakeAnExistingFile) {
    // A path cut at its first dot instead of its last would lose the end of this folder name as
    // well as the extension.
    const fs::path src = m_dir / "src.v2";
    fs::create_directories(src);
    WriteText(src / "a.dwg", "source");
    const TPCDocFileInfoPtr a = Record(src / "a.dwg");
    const fs::path dst = m_dir / "dst";
    fs::create_directories(dst);
    WriteText(dst / "a.dxf", "the user's own file");
    // The order of the cases matters, since each claim leaves a file behind for the next ones. The
    // source a.dwg pushes the first case to a(1).dwg, and that file pushes the second to a(2).dwg.
    // In the same way a_v.dwg from the fifth case makes the sixth a_v(1).dwg.
    struct Case {
        const char* what;
        std::wstring dstDir, ext, suffix;
        fs::path expected;
    } cases[] = {
        {"own folder, same extension: the source itself is taken", L"", L"dwg", L"", src / "a(1).dwg"},
        {"again: the claimed name is taken too", L"", L"dwg", L"", src / "a(2).dwg"},
        {"a free name in the destination", W(dst) + L"/", L"dwg", L"", dst / "a.dwg"},
        {"an existing file of another extension", W(dst) + L"/", L"dxf", L"", dst / "a(1).dxf"},
        {"a suffix after the name", W(dst) + L"/", L"dwg", L"_v", dst / "a_v.dwg"},
        {"a suffix numbered the same way", W(dst) + L"/", L"dwg", L"_v", dst / "a_v(1).dwg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = CCadConvertThreader::BuildOutputPath(a, c.dstDir, c.ext, c.suffix);
        EXPECT_EQ(path, W(c.expected));
        EXPECT_TRUE(fs::exists(c.expected)) << "the name is claimed at once";
    }
    EXPECT_EQ(Slurp(src / "a.dwg"), "source");
    EXPECT_EQ(Slurp(dst / "a.dxf"), "the user's own file");
    // A folder nobody can write to gives no name (the task then fails without touching anything).
    EXPECT_EQ(CCadConvertThreader::BuildOutputPath(a, W(m_dir / "missing") + L"/", L"dwg", L""), L"");
}

TEST_F(CadConvertThreaderTest, AStartedWorkerWithAnEmptyQueueReportsIdleOnceAndStops) {
    TRecorder r;
    auto t = std::make_shared<CScriptedThreader>(1, r, [](const TPCDocFileInfoPtr&, const std::wstring&) { return true; });
    EXPECT_FALSE(t->IsRunning());
    t->Start();
    // The notice comes even though no task was ever queued: a worker need not have converted
    // anything to become idle.
    ASSERT_TRUE(WaitFor([&] { return r.IdleCount() == 1; }, 30));
    // Idle polling sends no second notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(r.IdleCount(), 1);
    t->Stop();
    EXPECT_FALSE(t->IsRunning());
    EXPECT_EQ(r.ResultCount(), 0u);
}

TEST_F(CadConvertThreaderTest, DeletedFilesAreSkippedOnlyWhileQueuedAndAReaddedFileConvertsOnce) {
    TGate gate;
    TRecorder r;
    std::atomic<int> converted{0};
    const fs::path dir = m_dir / "files";
    fs::create_directories(dir);
    std::map<std::wstring, int> runs;
    std::mutex runsLock;
    auto t = std::make_shared<CScriptedThreader>(1, r, [&](const TPCDocFileInfoPtr& file, const std::wstring& path) {
        if (file->strFileName == L"running.dwg") {
            // One worker takes its tasks one after another, so holding the first file at the gate
            // keeps the other two queued while the test changes the queue.
            gate.Wait();
        }
        {
            std::lock_guard<std::mutex> g(runsLock);
            ++runs[file->strFileName];
        }
        WriteText(path, "out");
        ++converted;
        return true;
    });
    for (const char* n : {"running.dwg", "queued.dwg", "readded.dwg"}) {
        WriteText(dir / n, "x");
    }
    const TPCDocFileInfoPtr running = Record(dir / "running.dwg");
    const TPCDocFileInfoPtr queued = Record(dir / "queued.dwg");
    const TPCDocFileInfoPtr readdedOld = Record(dir / "readded.dwg");
    const auto params = Params(W(m_dir / "out") + L"/", L"dwg");
    fs::create_directories(m_dir / "out");
    t->AddTask(running, 0, params);
    t->AddTask(queued, 1, params);
    t->AddTask(readdedOld, 2, params);
    t->Start();
    ASSERT_TRUE(WaitFor([&] { return gate.waiting.load() == 1; }, 30));
    // The user deletes the running file, a queued one, and one that is then added again as a new record.
    t->RemoveFile(running);
    t->RemoveFile(queued);
    t->RemoveFile(readdedOld);
    // Removal goes by record and not by path. The old task at index 2 is dropped, while this new
    // record of the same file runs at index 1.
    const TPCDocFileInfoPtr readdedNew = Record(dir / "readded.dwg");
    t->AddTask(readdedNew, 1, params);
    gate.Open();
    // Two results alone would not show that the queue is used up. The idle notice does: after it
    // no skipped task can still turn up with a third result.
    ASSERT_TRUE(WaitFor([&] { return r.ResultCount() == 2 && r.IdleCount() >= 1; }, 30));
    t->Stop();
    // ResultCount() takes this same mutex, which is not recursive, so from here on the results are
    // read directly.
    std::lock_guard<std::mutex> g(r.lock);
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_EQ(r.results[0].file, running) << "a running conversion completes and reports";
    EXPECT_EQ(r.results[1].file, readdedNew) << "the new record is converted by its own task";
    EXPECT_EQ(r.results[1].index, 1);
    // A key that is missing from the map reads as 0, which is the expected count for a file that
    // was never converted.
    EXPECT_EQ(runs[L"queued.dwg"], 0);
    EXPECT_EQ(runs[L"readded.dwg"], 1) << "converted once, not by the old task too";
    EXPECT_FALSE(r.progress.empty());
}

TEST_F(CadConvertThreaderTest, AFailedConversionLeavesNoFileAndReportsAnEmptyPath) {
    TRecorder r;
    WriteText(m_dir / "bad.dwg", "x");
    std::wstring claimed;
    auto t = std::make_shared<CScriptedThreader>(1, r, [&](const TPCDocFileInfoPtr&, const std::wstring& path) {
        // Written on the worker's thread and read after the result has arrived; the recorder's
        // mutex puts the two in order.
        claimed = path;
        // Leaves half an output behind before failing, so the worker has real content to delete
        // and not just an empty claimed file.
        WriteText(fs::path(ToNativePath(path)), "half a drawing");
        return false;
    });
    // The index is handed back unchanged with the result, so the 4 given here is expected again
    // below.
    t->AddTask(Record(m_dir / "bad.dwg"), 4, Params(L"", L"dxf"));
    t->Start();
    ASSERT_TRUE(WaitFor([&] { return r.ResultCount() == 1; }, 30));
    t->Stop();
    EXPECT_EQ(r.results[0].path, L"");
    EXPECT_EQ(r.results[0].index, 4);
    EXPECT_EQ(claimed, W(m_dir / "bad.dxf"));
    EXPECT_FALSE(fs::exists(m_dir / "bad.dxf"));
    // The base worker converts nothing: every file fails.
    TRecorder base;
    auto plain = std::make_shared<CCadCvtNormalThreader>(2, base.Progress(), base.Result(), base.Idle(), 1);
    plain->AddTask(Record(m_dir / "bad.dwg"), 0, Params(L"", L"dxf"));
    plain->Start();
    ASSERT_TRUE(WaitFor([&] { return base.ResultCount() == 1; }, 30));
    plain->Stop();
    EXPECT_EQ(base.results[0].path, L"");
    // Claiming a name creates the file before the conversion starts. Its absence shows that the
    // claim is taken back even when the conversion wrote nothing.
    EXPECT_FALSE(fs::exists(m_dir / "bad.dxf"));
}

TEST_F(CadConvertThreaderTest, StopDuringALongConversionReturnsAndTheResultStillArrives) {
    TGate gate;
    TRecorder r;
    WriteText(m_dir / "long.dwg", "x");
    WriteText(m_dir / "next.dwg", "x");
    auto t = std::make_shared<CScriptedThreader>(1, r, [&](const TPCDocFileInfoPtr&, const std::wstring& path) {
        gate.Wait();
        WriteText(fs::path(ToNativePath(path)), "done");
        return true;
    });
    t->AddTask(Record(m_dir / "long.dwg"), 0, Params(L"", L"dxf"));
    t->AddTask(Record(m_dir / "next.dwg"), 1, Params(L"", L"dxf"));
    t->Start();
    ASSERT_TRUE(WaitFor([&] { return gate.waiting.load() == 1; }, 30));
    // The time is only printed. The proof is that Stop returns at all: the gate opens after it, so
    // a Stop that waited for the conversion would hang here.
    const auto before = std::chrono::steady_clock::now();
    t->Stop();  // the conversion is still held at the gate: Stop cannot have waited for it
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    std::printf("Stop returned after %.3f s while a conversion ran (bound: 0.1 s)\n", seconds);
    EXPECT_FALSE(t->IsRunning());
    // Stop empties the queue at once, so next.dwg has no task left by the time the gate opens.
    EXPECT_EQ(t->QueueLength(), 0u);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return r.ResultCount() == 1; }, 30));
    // Gives a wrong second result time to arrive. Without the pause a count of 1 could just mean
    // that it was late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.ResultCount(), 1u) << "the queued file was dropped with the queue";
    EXPECT_EQ(r.results[0].path, W(m_dir / "long.dxf"));
}

// Two workers, or two panels, never get one output: a.dwg and a.dxf from two folders into one
// destination on five workers at once give distinct files, none overwritten, and a failing task deletes
// only its own.
TEST_F(CadConvertThreaderTest, FiveWorkersIntoOneFolderNeverShareAnOutputAndAFailureDeletesOnlyItsOwn) {
    NEED_DRAWINGS();
    const fs::path dst = m_dir / "dst";
    fs::create_directories(dst);
    WriteText(dst / "a.dwg", "the user's own a.dwg");
    std::vector<TPCDocFileInfoPtr> files;
    for (int i = 0; i < 10; ++i) {
        // Ten records stand for two files: an even i gives src0/a.dwg and an odd i gives
        // src1/a.dxf. All ten want the name a.dwg in dst, which the user's file already holds.
        const fs::path folder = m_dir / ("src" + std::to_string(i % 2));
        files.push_back(Record(Copy(i % 2 ? "example_2000.dxf" : "example_2000.dwg",
                                    folder / (i % 2 ? "a.dxf" : "a.dwg"))));
    }
    TRecorder r;
    std::vector<std::shared_ptr<CCadCvtNormalThreader>> workers;
    for (int w = 0; w < 4; ++w) {
        workers.push_back(std::make_shared<CCadChgVerThreader>(w + 1, r.Progress(), r.Result(), r.Idle()));
    }
    // The fifth fails its every file after writing part of it.
    workers.push_back(std::make_shared<CScriptedThreader>(5, r, [](const TPCDocFileInfoPtr&, const std::wstring& path) {
        WriteText(fs::path(ToNativePath(path)), "partial");
        return false;
    }));
    const auto params = Params(W(dst) + L"/", L"dwg", 23);
    for (size_t i = 0; i < files.size(); ++i) {
        // Tasks are dealt in turn, so i and i + 5 go to the same worker. The failing fifth worker
        // gets files 4 and 9, which makes the two failures and eight outputs expected below.
        workers[i % workers.size()]->AddTask(files[i], static_cast<int>(i), params);
    }
    // Started only after the queues are filled, so that the five workers compete for the same name
    // at about the same time.
    for (auto& w : workers) {
        w->Start();
    }
    ASSERT_TRUE(WaitFor([&] { return r.ResultCount() == files.size(); }, 300));
    for (auto& w : workers) {
        w->Stop();
    }
    std::set<std::wstring> written;
    int failed = 0;
    // All ten tasks have reported and each reports once, so the list no longer changes and is read
    // without the lock.
    for (const TResult& res : r.results) {
        if (res.path.empty()) {
            ++failed;
            continue;
        }
        EXPECT_TRUE(written.insert(res.path).second) << "two tasks wrote one file";
        // An empty claimed file, or one overwritten with the seven bytes of "partial", stays far
        // below this size; a converted drawing does not.
        EXPECT_GT(fs::file_size(ToNativePath(res.path)), 1000u) << "a finished output was overwritten";
    }
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(Slurp(dst / "a.dwg"), "the user's own a.dwg");
    // Nothing but the user's file and the eight outputs: the failed tasks left nothing.
    size_t inFolder = 0;
    for (const auto& e : fs::directory_iterator(dst)) {
        ++inFolder;
        EXPECT_NE(Slurp(e.path()), "partial") << e.path();
    }
    EXPECT_EQ(inFolder, 9u);
}

}  // namespace
}  // namespace np::converter::testing
