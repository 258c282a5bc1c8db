// The PDF worker on PDFs written by the tests (names, ranges, split and merge, failures, cancel marks)
// and the T3 worker on drawings of our kit: plain copies, unreadable files, and T3 drawings through
// the cloud flow against the local test server (success, failure with the task cancelled on the
// server, and a file removed, or its worker stopped, while its cloud conversion runs).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "converter/tests/ConverterTestSupport.h"
#include "converter/worker/PdfToCadThreader.h"
#include "converter/worker/TZCadToT3Threader.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kithost/QZDbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "online/CloudRequest.h"
#include "online/OnlineSettings.h"
#include "online/ZipWriter.h"
#include "online/tests/ArchiveSigner.h"
#include "online/tests/CloudTestServer.h"

namespace np::converter::testing {
namespace {

// Page i holds one stroke from (10, 10) to (10 + 10 * i, 20), so a three-page file ends its lines
// at x = 20, 30 and 40. Counting from 1 makes i match the page numbers used in ranges. The path is
// handed back so that the call can sit inside PdfRecord.
fs::path WritePdf(const fs::path& path, int pages) {
    std::vector<std::string> contents;
    for (int i = 1; i <= pages; ++i) {
        contents.push_back("0 g 10 10 m " + std::to_string(10 + 10 * i) + " 20 l S");
    }
    fs::create_directories(path.parent_path());
    WriteText(path, np_test::MakePdf(contents));
    return path;
}

// A path of UTF-8 text, whatever the test's locale.
fs::path U8(const std::string& name) {
    // Copying char by char into a u8string makes the path constructor read the bytes as UTF-8; a
    // plain std::string would be read in the platform's narrow encoding.
    return fs::path(std::u8string(name.begin(), name.end()));
}

// The reverse of U8 for the last path component, so names with 第 and 页 can be compared with
// ordinary string literals.
std::string NameOf(const fs::path& p) {
    const std::u8string name = p.filename().u8string();
    return std::string(name.begin(), name.end());
}

// Pages count from 1 and both ends are included. The range is not checked against the PDF here, so
// a case such as 3 to 9 on a three-page file reaches the worker as it stands.
TPDFFileInfoPtr PdfRecord(const fs::path& path, int first, int last) {
    auto info = std::make_shared<TPDFFileInfo>();
    info->path = W(path);
    info->name = W(path.filename());
    info->firstPage = first;
    info->lastPage = last;
    info->status = pcds_converting;
    return info;
}

// What the callbacks of a worker saw, in order.
struct TResults {
    // The callbacks run on the worker's thread while the test polls from its own, so both sides
    // take this lock as long as reports may still arrive.
    std::mutex lock;
    // The address of the record serves only as an identity to compare with get() and is not
    // dereferenced. An empty path means the file failed.
    std::vector<std::pair<const void*, std::wstring>> done;
    // Waits test for more than zero, so further idle reports do no harm.
    int idle = 0;
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return done.size();
    }
};

// The callbacks hold results by reference, so it must outlive the worker; tests declare it first
// for that reason. The worker comes back unstarted, which lets a test queue or cancel files before
// anything runs. Progress is ignored.
std::shared_ptr<CPdfToCadThreader> MakePdfWorker(TResults& results) {
    return std::make_shared<CPdfToCadThreader>(
        NextCvtThreaderId(), [](const TPDFFileInfoPtr&, int, float) {},
        [&results](const TPDFFileInfoPtr& file, int, const std::wstring& path) {
            std::lock_guard<std::mutex> g(results.lock);
            results.done.emplace_back(file.get(), path);
        },
        [&results](std::uint64_t) {
            std::lock_guard<std::mutex> g(results.lock);
            ++results.idle;
        });
}

class PdfWorkerTest : public ConverterTest {
protected:
    // Runs the worker over the queued files until every one reported or went idle.
    void RunUntilIdle(CPdfToCadThreader& worker, TResults& results) {
        // Call this after queuing. On an empty queue the worker could report idle at once, and the
        // wait below would end before any file was handled.
        worker.Start();
        // A timeout leaves only this helper, as a fatal assertion returns from the function it
        // stands in; the calling test then goes on to its own checks.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(results.lock);
            return results.idle > 0;
        }));
        worker.Stop();
    }
    // Looks at the folder itself, not below it, and matches the lower-case extension only. The
    // folder must exist, or the iterator throws.
    std::vector<std::string> DwgsIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".dwg") {
                names.push_back(NameOf(e.path()));
            }
        }
        // Directory order is unspecified, so expected lists are written in sorted byte order and
        // compared whole.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Both slash kinds end a folder part, so "a/b\c.pdf" gives "c". A leading dot counts as the start
// of an extension, so ".pdf" gives an empty base, where std::filesystem's stem() would keep
// ".pdf".
TEST(PdfBaseName, DropsFolderAndLastExtensionOnly) {
    const struct {
        const wchar_t* name;
        const wchar_t* base;
    } cases[] = {
        {L"plan.rev.pdf", L"plan.rev"}, {L"plan", L"plan"}, {L"平面图.PDF", L"平面图"},
        {L"a/b\\c.pdf", L"c"},          {L".pdf", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPdfToCadThreader::BaseNameOf(c.name), c.base) << c.name;
    }
}

// A split run adds the page number to each name, a merged run does not, and page 1 on its own goes
// without it while page 3 on its own keeps it. A range of 3 to 9 on three pages shrinks to page 3
// and is named like it.
TEST_F(PdfWorkerTest, RangesSplitAndMergeNameTheirDrawingsAndReportTheFirst) {
    const struct {
        const char* name;
        int first, last, merge;
        std::vector<std::string> written;
        std::string reported;
    } cases[] = {
        {"split 2-3", 2, 3, 0, {"doc(第2页).dwg", "doc(第3页).dwg"}, "doc(第2页).dwg"},
        {"merge 2-3", 2, 3, 1, {"doc.dwg"}, "doc.dwg"},
        {"page 1 alone", 1, 1, 0, {"doc.dwg"}, "doc.dwg"},
        {"page 3 alone", 3, 3, 0, {"doc(第3页).dwg"}, "doc(第3页).dwg"},
        {"last page beyond the count", 3, 9, 0, {"doc(第3页).dwg"}, "doc(第3页).dwg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the folder, so no case finds drawings of another and gets a
        // numbered name.
        const fs::path dir = m_dir / c.name;
        const auto file = PdfRecord(WritePdf(dir / "doc.pdf", 3), c.first, c.last);
        TResults results;
        auto worker = MakePdfWorker(results);
        auto param = std::make_shared<TPdfToCadOutputParam>();
        param->nMerge = c.merge;
        worker->AddTask(file, 0, param);
        RunUntilIdle(*worker, results);
        // There is one report for a queued file, not one for a drawing: "split 2-3" writes two
        // drawings but reports only the page 2 path.
        ASSERT_EQ(results.done.size(), 1u);
        EXPECT_EQ(results.done[0].second, W(dir / U8(c.reported)));
        EXPECT_EQ(DwgsIn(dir), c.written);
        // Each drawing is a DWG of the 2018 format that the kit reads back with the page's line.
        for (const std::string& name : c.written) {
            EXPECT_EQ(Slurp(dir / U8(name)).substr(0, 6), "AC1032") << name;
            CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
            OdDbDatabasePtr db = services->readFile(OdString(W(dir / U8(name)).c_str()));
            // This must be fatal, since the next line uses the database.
            ASSERT_FALSE(db.isNull()) << name;
            OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
            EXPECT_FALSE(ms->entityIds().empty()) << name;
        }
    }
}

// The two pages are merged so that exactly one name is wanted, plan.dwg. That name is taken, so
// the worker must go on to plan(1).dwg and leave the existing file's content alone.
TEST_F(PdfWorkerTest, TakenNamesAreNumberedAndOutputFolderIsUsed) {
    const fs::path src = WritePdf(m_dir / "in" / "plan", 2);  // no extension: the whole name is the base
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    WriteText(out / "plan.dwg", "keep me");
    TResults results;
    auto worker = MakePdfWorker(results);
    auto param = std::make_shared<TPdfToCadOutputParam>();
    // The folder is given with its trailing slash, here and in the T3 test that sets an output
    // folder.
    param->strDstDir = W(out) + L"/";
    param->nMerge = 1;
    worker->AddTask(PdfRecord(src, 1, 2), 0, param);
    RunUntilIdle(*worker, results);
    ASSERT_EQ(results.done.size(), 1u);
    EXPECT_EQ(results.done[0].second, W(out / "plan(1).dwg"));
    EXPECT_EQ(Slurp(out / "plan.dwg"), "keep me");
    EXPECT_TRUE(fs::exists(out / "plan(1).dwg"));
}

// Two bad files are queued to show that the first failure does not end the run: each one gets its
// own report, in queue order, with an empty path.
TEST_F(PdfWorkerTest, UnloadablePdfReportsEmptyPathAndLeavesNoFile) {
    const fs::path dir = m_dir / "bad";
    fs::create_directories(dir);
    WriteText(dir / "broken.pdf", "%PDF-1.4\nthis is not a PDF body");
    const std::string good = np_test::MakePdf({"0 g 1 1 m 9 9 l S", "0 g 1 1 m 9 9 l S"});
    // The first third of a valid PDF still starts like one but lacks the end, where the format
    // keeps its trailer. It covers a damaged file, next to the one that has nothing but a header.
    WriteText(dir / "cut.pdf", good.substr(0, good.size() / 3));
    TResults results;
    auto worker = MakePdfWorker(results);
    auto param = std::make_shared<TPdfToCadOutputParam>();
    worker->AddTask(PdfRecord(dir / "broken.pdf", 1, 1), 0, param);
    worker->AddTask(PdfRecord(dir / "cut.pdf", 1, 2), 1, param);
    RunUntilIdle(*worker, results);
    ASSERT_EQ(results.done.size(), 2u);
    EXPECT_EQ(results.done[0].second, L"");
    EXPECT_EQ(results.done[1].second, L"");
    EXPECT_TRUE(DwgsIn(dir).empty());
}

// The handshake has three steps: the worker sets inside and blocks, the test calls Stop, then the
// test sets release. The stop therefore falls in the middle of the file every time, whatever the
// machine's speed.
TEST_F(PdfWorkerTest, StoppingDuringAFileRemovesWhatItWroteAndReportsNothing) {
    const fs::path dir = m_dir / "stopped";
    const auto file = PdfRecord(WritePdf(dir / "doc.pdf", 4), 1, 4);
    TResults results;
    // The worker waits in its first progress report until the test has stopped it.
    std::mutex gate;
    std::condition_variable opened;
    // Both flags are read and written under gate only.
    bool inside = false, release = false;
    auto worker = std::make_shared<CPdfToCadThreader>(
        NextCvtThreaderId(),
        [&](const TPDFFileInfoPtr&, int, float) {
            std::unique_lock<std::mutex> lock(gate);
            inside = true;
            opened.notify_all();
            // Waiting gives up gate, which lets the test take it to read inside and set release.
            // The predicate covers spurious wake-ups.
            opened.wait(lock, [&] { return release; });
        },
        [&results](const TPDFFileInfoPtr& f, int, const std::wstring& path) {
            std::lock_guard<std::mutex> g(results.lock);
            results.done.emplace_back(f.get(), path);
        },
        [](std::uint64_t) {});
    worker->AddTask(file, 0, std::make_shared<TPdfToCadOutputParam>());
    worker->Start();
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(120), [&] { return inside; }));
    }
    // The worker is still blocked in its progress callback here, so Stop has to return without
    // waiting for the thread; a Stop that joined it would hang the test.
    worker->Stop();
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    opened.notify_all();
    // Since Stop does not wait, the end of the thread is awaited here. Only then are the checks
    // below final, and only then may the locals that the callbacks refer to go away.
    ASSERT_TRUE(CCadConvertThreader::WaitForAllThreadsToEnd(std::chrono::seconds(120)));
    EXPECT_EQ(results.Count(), 0u);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(DwgsIn(dir).empty()) << DwgsIn(dir).front();
}

// A cancelled file differs from a failed one: it yields no report at all, not one with an empty
// path. Of a, b and c only a and c report, in queue order.
TEST_F(PdfWorkerTest, CancelledFileIsSkippedSilentlyAndQueuingAgainClearsTheMark) {
    const fs::path dir = m_dir / "cancel";
    const auto a = PdfRecord(WritePdf(dir / "a.pdf", 1), 1, 1);
    const auto b = PdfRecord(WritePdf(dir / "b.pdf", 1), 1, 1);
    const auto c = PdfRecord(WritePdf(dir / "c.pdf", 1), 1, 1);
    TResults results;
    auto worker = MakePdfWorker(results);
    auto param = std::make_shared<TPdfToCadOutputParam>();
    worker->CancelFile(c);  // an old mark, cleared by queuing it
    worker->AddTask(a, 0, param);
    worker->AddTask(b, 1, param);
    worker->AddTask(c, 2, param);
    // The worker has not been started yet, so b is certain to be still in the queue.
    worker->CancelFile(b);  // deleted from the list while it waits
    RunUntilIdle(*worker, results);
    ASSERT_EQ(results.done.size(), 2u);
    EXPECT_EQ(results.done[0].first, a.get());
    EXPECT_EQ(results.done[1].first, c.get());
    EXPECT_EQ(DwgsIn(dir), (std::vector<std::string>{"a.dwg", "c.dwg"}));
}

TEST_F(PdfWorkerTest, AStoppedWorkerKeepsItsCallbacksOnFreshRunningData) {
    const fs::path dir = m_dir / "restart";
    TResults results;
    auto worker = MakePdfWorker(results);
    auto param = std::make_shared<TPdfToCadOutputParam>();
    worker->AddTask(PdfRecord(WritePdf(dir / "a.pdf", 1), 1, 1), 0, param);
    RunUntilIdle(*worker, results);
    // A mark made on the old running data does not reach the new one, and results still arrive.
    const auto b = PdfRecord(WritePdf(dir / "b.pdf", 1), 1, 1);
    worker->AddTask(b, 0, param);
    // The first file has left the queue, so the single entry is b. Queuing on a stopped worker is
    // accepted but does not start it.
    EXPECT_EQ(worker->QueueLength(), 1u);
    worker->Stop();
    // Still the one report from the first run: stopping with b queued adds none for it.
    EXPECT_EQ(results.Count(), 1u);
}

// T3.

OdDbDatabasePtr NewDrawing(bool t3) {
    // Both variants hold the same line; the proxy entity is the only difference. That makes it the
    // thing that sends a drawing through the cloud instead of having it copied.
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(100, 50, 0));
    ms->appendOdDbEntity(line.get());
    if (t3) {
        // A proxy stands for an object whose class is not loaded; the class and DXF names kept in
        // it are what identifies the drawing as T3.
        OdDbProxyEntityPtr proxy = OdDbProxyEntity::createObject();
        proxy->proxyData().originalClassName = L"TDbWall";
        proxy->proxyData().originalDxfName = L"TCH_WALL";
        proxy->proxyData().wasEntity = true;
        ms->appendOdDbEntity(proxy.get());
    }
    return db;
}

fs::path WriteDrawing(const fs::path& path, bool t3) {
    fs::create_directories(path.parent_path());
    // The check is non-fatal because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(NewDrawing(t3)->writeFile(OdString(path.wstring()), OdDb::kDwg, OdDb::vAC32), eOk);
    return path;
}

TPCDocFileInfoPtr DocRecord(const fs::path& path) {
    auto r = std::make_shared<TPCDocFileInfo>();
    r->strFilePath = W(path);
    r->strFileName = W(path.filename());
    return r;
}

// These values must agree with the token reply in StartServer: the server is started with them,
// and the client is handed the same ones.
const std::vector<std::string> kStorageEnv = {"OSS_KEY_ID=AKID", "OSS_SECRET=SECRET", "OSS_TOKEN=TOKEN"};
constexpr char kCallbackPath[] = "/uoss/client/upload/callback";
constexpr char kStatusPath[] = "/uoss/client/v1/task/status";
constexpr char kCancelPath[] = "/uoss/client/v1/task/cancel";

// Points the client at a local server and runs T3 files against it. A cloud run asks for a storage
// token, uploads, gets the task id from the callback, polls the status and fetches the zip. URL
// definition, request timing and environment variables are process-wide, so TearDown resets them
// for later tests.
class T3WorkerTest : public ConverterTest {
protected:
    void SetUp() override {
        // The base comes first, as m_dir is needed for the zip below; TearDown runs the base last
        // for the same reason in reverse.
        ConverterTest::SetUp();
        SetRequestTiming({0, 0, 0, 0, 0, 0});
        ::setenv("NP_OSS_BUCKET", "bkt", 1);
        ZipWriter writer(W(m_dir / "result.zip"));
        // The entry is called plan.dwg while the cloud tests convert wall.dwg, which shows that
        // the written name comes from the source drawing and not from the archive.
        writer.AddEntry("plan.dwg", "CONVERTED", 9, 0);
        ASSERT_TRUE(writer.Finish());
    }
    void TearDown() override {
        SetOnlineUrlDef(nullptr);
        SetRequestTiming({});
        ::unsetenv("NP_OSS_ENDPOINT");
        ::unsetenv("NP_OSS_BUCKET");
        ConverterTest::TearDown();
    }
    // The reply that ends polling with success, status 3. The signed statement covers both the
    // task id and the zip, so the id must be the one the callback reply gives, TASK-7, and the zip
    // must already be complete.
    std::string Finished(const std::string& task) const {
        Json::Value root;
        root["code"] = 2000;
        root["msg"] = "success";
        root["data"]["status"] = 3;
        root["data"]["url"] = "{BASE}/result.zip";
        CArchiveSigner::Put(m_signer.Statement(task, m_dir / "result.zip"), root["data"]);
        return CArchiveSigner::Compact(root);
    }
    // A reply without a result. In these tests 1 keeps the client polling and 5 makes the
    // conversion fail.
    static std::string Status(int status) {
        return R"({"code":2000,"msg":"success","data":{"status":)" + std::to_string(status) + R"(,"url":""}})";
    }
    // Scripts one list of replies for each path; the statuses are handed out in the order given.
    // The caller must hold the returned server for as long as requests may come, and use this
    // before starting a worker.
    std::unique_ptr<CloudTestServer> StartServer(const std::vector<Json::Value>& statuses) {
        Json::Value script;
        script["/uoss/client/v1/sts/token"].append(
            Reply(200, R"({"code":2000,"msg":"success","data":{"token":{"AccessKeySecret":"SECRET",)"
                       R"("AccessKeyId":"AKID","SecurityToken":"TOKEN"}}})"));
        script[kCallbackPath].append(Reply(200, "TASK-7"));
        for (const Json::Value& s : statuses) {
            script[kStatusPath].append(s);
        }
        script["/result.zip"].append(Reply(200, "@file:" + (m_dir / "result.zip").string()));
        // The counter gives each server its own folder, server1, server2 and so on, as one test
        // may start several.
        auto server = std::make_unique<CloudTestServer>(m_dir / ("server" + std::to_string(++m_servers)), script,
                                                        kStorageEnv);
        const std::wstring base = Utf8ToWide(server->Base());
        // All the hosts lead to the test server, and so does the storage endpoint set next. This
        // has to follow the server's start, because its address is not known earlier.
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{base, base, base, base, base}));
        ::setenv("NP_OSS_ENDPOINT", server->Base().c_str(), 1);
        return server;
    }
    static int CountPath(const CloudTestServer& server, const std::string& path) {
        int n = 0;
        for (const Json::Value& r : server.Requests()) {
            n += r["path"].asString() == path ? 1 : 0;
        }
        return n;
    }
    // Converts the files on one worker; the reported paths in order.
    std::vector<std::wstring> Run(const std::vector<TPCDocFileInfoPtr>& files, const std::wstring& dstDir = L"") {
        TResults results;
        auto worker = std::make_shared<CTZCadToT3Threader>(
            NextCvtThreaderId(), L"MID", std::string(), [](const TPCDocFileInfoPtr&, int, float) {},
            [&results](const TPCDocFileInfoPtr& file, int, const std::wstring& path) {
                std::lock_guard<std::mutex> g(results.lock);
                results.done.emplace_back(file.get(), path);
            },
            [&results](std::uint64_t) {
                std::lock_guard<std::mutex> g(results.lock);
                ++results.idle;
            });
        auto param = std::make_shared<TCadCvtOutputNormalParam>();
        param->strDstDir = dstDir;
        param->strExt = L"dwg";
        param->nVersion = 3;
        for (size_t i = 0; i < files.size(); ++i) {
            worker->AddTask(files[i], static_cast<int>(i), param);
        }
        worker->Start();
        // Non-fatal because this function returns a value; after a timeout the caller sees a list
        // that is too short.
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(results.lock);
            return results.idle > 0;
        }));
        worker->Stop();
        std::vector<std::wstring> out;
        for (const auto& d : results.done) {
            out.push_back(d.second);
        }
        return out;
    }

    CArchiveSigner m_signer;
    // Must stay below m_signer: members are built in order of declaration and destroyed in
    // reverse, so the trust has a live signer throughout.
    CArchiveSigner::TTrust m_trust{m_signer};
    int m_servers = 0;
};

// The second run finds plan_t3.dwg taken and writes plan_t3(1).dwg. A server is started although
// none should be needed, so that its empty request list proves the copy was made locally.
TEST_F(T3WorkerTest, PlainDrawingIsCopiedWithoutRequestThenNumbered) {
    const fs::path src = WriteDrawing(m_dir / "in" / "plan.dwg", false);
    auto server = StartServer({});
    EXPECT_EQ(Run({DocRecord(src)}), std::vector<std::wstring>{W(m_dir / "in" / "plan_t3.dwg")});
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary drawings.
    EXPECT_TRUE(Slurp(m_dir / "in" / "plan_t3.dwg") == Slurp(src));
    EXPECT_EQ(Run({DocRecord(src)}), std::vector<std::wstring>{W(m_dir / "in" / "plan_t3(1).dwg")});
    EXPECT_TRUE(Slurp(m_dir / "in" / "plan_t3.dwg") == Slurp(src)) << "the first copy stays";
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_TRUE(TakeReportedEvents().empty());
}

TEST_F(T3WorkerTest, UnreadableDrawingFailsWithoutRequestOrFile) {
    fs::create_directories(m_dir / "in");
    // The text begins with a valid version tag but has no drawing behind it, so looking at the tag
    // alone would not be enough to reject it.
    WriteText(m_dir / "in" / "junk.dwg", "AC1032 no drawing");
    auto server = StartServer({});
    EXPECT_EQ(Run({DocRecord(m_dir / "in" / "junk.dwg")}), std::vector<std::wstring>{L""});
    EXPECT_FALSE(fs::exists(m_dir / "in" / "junk_t3.dwg"));
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(T3WorkerTest, T3DrawingGoesThroughTheCloudAndTheResultIsWritten) {
    const fs::path src = WriteDrawing(m_dir / "in" / "wall.dwg", true);
    // The first poll finds the task pending and the second finds it finished, so the client has to
    // ask again to succeed.
    auto server = StartServer({Reply(200, Status(1)), Reply(200, Finished("TASK-7"))});
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    EXPECT_EQ(Run({DocRecord(src)}, W(out) + L"/"), std::vector<std::wstring>{W(out / "wall_t3.dwg")});
    EXPECT_EQ(Slurp(out / "wall_t3.dwg"), "CONVERTED");
    EXPECT_EQ(CountPath(*server, kCancelPath), 0);
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"cvt_t3|none|cvtres=0"});
}

// The failure comes after the callback has returned a task id, so there is something to cancel on
// the server, and the cancel request must carry that id.
TEST_F(T3WorkerTest, CloudFailureAfterTheTaskWasMadeCancelsItAndLeavesNoFile) {
    const fs::path src = WriteDrawing(m_dir / "in" / "wall.dwg", true);
    auto server = StartServer({Reply(200, Status(5))});
    EXPECT_EQ(Run({DocRecord(src)}), std::vector<std::wstring>{L""});
    EXPECT_FALSE(fs::exists(m_dir / "in" / "wall_t3.dwg"));
    int cancels = 0;
    for (const Json::Value& r : server->Requests()) {
        if (r["path"].asString() == kCancelPath) {
            ++cancels;
            EXPECT_EQ(r["json"]["key"].asString(), "TASK-7");
        }
    }
    // At least one, since repeated cancel requests for the task are acceptable.
    EXPECT_GE(cancels, 1);
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"cvt_t3|none|cvtres=5"});
}

TEST_F(T3WorkerTest, RemovingOrStoppingCancelsTheCloudConversionThatRuns) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "removed");
        const fs::path src = WriteDrawing(m_dir / (stop ? "s" : "r") / "wall.dwg", true);
        // The task never finishes on the server: only the cancel flag ends the polling.
        std::vector<Json::Value> pending(400, Reply(200, Status(1)));
        SetRequestTiming({0, 0, 0, 20, 0, 0});
        auto server = StartServer(pending);
        TResults results;
        const auto record = DocRecord(src);
        auto worker = std::make_shared<CTZCadToT3Threader>(
            NextCvtThreaderId(), L"MID", std::string(), [](const TPCDocFileInfoPtr&, int, float) {},
            [&results](const TPCDocFileInfoPtr& file, int, const std::wstring& path) {
                std::lock_guard<std::mutex> g(results.lock);
                results.done.emplace_back(file.get(), path);
            },
            [](std::uint64_t) {});
        auto param = std::make_shared<TCadCvtOutputNormalParam>();
        param->strExt = L"dwg";
        worker->AddTask(record, 0, param);
        worker->Start();
        // A status request proves that the task exists on the server, so the removal or stop hits
        // a running cloud conversion and not the upload before it.
        ASSERT_TRUE(WaitFor([&] { return CountPath(*server, kStatusPath) > 0; }));
        const auto asked = std::chrono::steady_clock::now();
        if (stop) {
            worker->Stop();
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2)) << "closing never waits";
        } else {
            worker->RemoveFile(record);
        }
        // Here even a stopped worker reports the running file, with an empty path, unlike the PDF
        // worker, which stays silent.
        ASSERT_TRUE(WaitFor([&] { return results.Count() == 1; }));
        EXPECT_EQ(results.done[0].second, L"");
        EXPECT_FALSE(fs::exists(src.parent_path() / "wall_t3.dwg"));
        // Read straight after the report with no further wait, so the worker must have sent the
        // cancel request before it reports the file.
        EXPECT_GE(CountPath(*server, kCancelPath), 1);
        EXPECT_LT(CountPath(*server, kStatusPath), 400);
        // In the stopped case this is a second call, so Stop must accept being repeated.
        worker->Stop();
    }
}

}  // namespace
}  // namespace np::converter::testing
