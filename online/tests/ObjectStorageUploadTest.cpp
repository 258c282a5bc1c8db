#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "online/CloudRequest.h"
#include "online/ObjectStorageUpload.h"
#include "online/OnlineSettings.h"
#include "online/ZipWriter.h"
#include "online/tests/ArchiveSigner.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

const char kCallbackPath[] = "/uoss/client/upload/callback";
const std::vector<std::string> kStorageEnv = {"OSS_KEY_ID=AKID", "OSS_SECRET=SECRET", "OSS_TOKEN=TOKEN"};

class ObjectStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_oss_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "cp");
        SetRequestTiming({0, 0, 0, 0, 0, 0});
    }
    void TearDown() override {
        SetOnlineUrlDef(nullptr);
        SetRequestTiming({});
        fs::remove_all(m_dir);
    }

    fs::path MakeFile(const std::string& name, std::size_t size) {
        std::mt19937 rng(11);
        std::string data(size, '\0');
        for (char& c : data) {
            c = static_cast<char>(rng());
        }
        std::ofstream(m_dir / name, std::ios::binary) << data;
        return m_dir / name;
    }

    std::unique_ptr<CloudTestServer> Start(const Json::Value& script,
                                           std::vector<std::string> env = kStorageEnv) {
        auto server =
            std::make_unique<CloudTestServer>(m_dir / ("server" + std::to_string(++m_servers)), script, env);
        const std::wstring base = Utf8ToWide(server->Base());
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{base, base, base, base, base}));
        return server;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static int Count(const std::vector<Json::Value>& requests, const std::string& kind) {
        int n = 0;
        for (const Json::Value& r : requests) {
            n += r["oss"].asString() == kind ? 1 : 0;
        }
        return n;
    }

    std::wstring W(const fs::path& p) const { return np::WidePath(p.string()); }

    bool Upload(const CloudTestServer& server, const fs::path& file, std::string& reply,
                const std::string& secret = "SECRET") {
        return UploadFileWithCallback(server.Base(), W(file), "D.zip", "bkt", "cad2t3/p/m/D.zip", "AKID",
                                      secret, "TOKEN", W(m_dir / "cp"), server.Base() + kCallbackPath,
                                      MakeT3CallbackBody(L"MID"), reply);
    }

    fs::path m_dir;
    int m_servers = 0;
};

}  // namespace

TEST(T3Names, ObjectKeyAndCallbackBody) {
    const std::string product = WideToUtf8(GetProductDef()->GetWebProductId());
    EXPECT_EQ(MakeT3ObjectKey(L"M", L"0123456789abcdef0123456789abcdef"),
              "cad2t3/" + product + "/69691c7bdcc3ce6d5d8a1361f22d04ac/0123456789abcdef0123456789abcdef.zip");
    const std::string body = MakeT3CallbackBody(L"MID");
    EXPECT_EQ(
        body,
        "{\\\"bucket\\\":${bucket},\\\"etag\\\":${etag},\\\"mimetype\\\":${mimeType},\\\"object\\\":${object}"
        ","
        "\\\"size\\\":${size},\\\"x.cf\\\":\\\"{}\\\",\\\"x.fk\\\":\\\"MID\\\",\\\"x.ft\\\":\\\"dwg\\\","
        "\\\"x.ky\\\":\\\"1\\\",\\\"x.pn\\\":\\\"" +
            product + "\\\",\\\"x.tk\\\":\\\"cad2t3\\\"}");
}

TEST_F(ObjectStorageTest, MultipartUploadWithCallback) {
    Json::Value script;
    script[kCallbackPath].append(Reply(200, "TASK-42"));
    auto server = Start(script);
    const fs::path file = MakeFile("drawing.zip", 2 * 1048576 + 4321);
    std::string reply;
    ASSERT_TRUE(Upload(*server, file, reply));
    EXPECT_EQ(reply, "TASK-42");
    EXPECT_TRUE(fs::is_empty(m_dir / "cp"));

    const auto requests = server->Requests();
    EXPECT_EQ(Count(requests, "initiate"), 1);
    EXPECT_EQ(Count(requests, "part"), 3);
    EXPECT_EQ(Count(requests, "complete"), 1);
    for (const Json::Value& r : requests) {
        if (r.isMember("oss")) {
            EXPECT_TRUE(r["oss_sign_ok"].asBool()) << r["oss"].asString();
            EXPECT_EQ(r["bucket"].asString(), "bkt");
            EXPECT_EQ(r["key"].asString(), "cad2t3/p/m/D.zip");
        }
        if (r["oss"].asString() == "complete") {
            EXPECT_EQ(Read(r["saved"].asString()), Read(file));
            EXPECT_EQ(r["callback"]["callbackBodyType"].asString(), "application/json");
        }
        if (r["path"].asString() == kCallbackPath) {
            const Json::Value& body = r["json"];
            EXPECT_EQ(body["bucket"].asString(), "bkt");
            EXPECT_EQ(body["object"].asString(), "cad2t3/p/m/D.zip");
            EXPECT_EQ(body["size"].asInt(), 2 * 1048576 + 4321);
            EXPECT_EQ(body["x.fk"].asString(), "MID");
            EXPECT_EQ(body["x.tk"].asString(), "cad2t3");
            EXPECT_EQ(body["x.ky"].asString(), "1");
        }
    }
}

TEST_F(ObjectStorageTest, InterruptedUploadResumesFromItsCheckpoint) {
    Json::Value script;
    script[kCallbackPath].append(Reply(200, "TASK-R"));
    std::vector<std::string> env = kStorageEnv;
    env.push_back("OSS_FAIL_PART=2");
    auto server = Start(script, env);
    const fs::path file = MakeFile("big.zip", 3 * 1048576 + 10);
    std::string reply;
    ASSERT_FALSE(Upload(*server, file, reply));
    EXPECT_FALSE(fs::is_empty(m_dir / "cp"));
    ASSERT_TRUE(Upload(*server, file, reply));
    EXPECT_EQ(reply, "TASK-R");
    EXPECT_TRUE(fs::is_empty(m_dir / "cp"));

    const auto requests = server->Requests();
    EXPECT_EQ(Count(requests, "initiate"), 1);
    std::map<int, int> stored;
    for (const Json::Value& r : requests) {
        if (r["oss"].asString() == "part" && r["status"].asInt() == 200) {
            ++stored[r["part"].asInt()];
        }
        if (r["oss"].asString() == "complete") {
            EXPECT_EQ(Read(r["saved"].asString()), Read(file));
        }
    }
    // Every part went up exactly once: the second call sent only what the first one missed.
    EXPECT_EQ(stored, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST_F(ObjectStorageTest, RefusedOrIncompleteRequests) {
    Json::Value script;
    script[kCallbackPath].append(Reply(200, "T"));
    auto server = Start(script);
    const fs::path file = MakeFile("a.zip", 100);
    std::string reply;
    EXPECT_FALSE(Upload(*server, file, reply, "WRONG"));
    EXPECT_FALSE(Upload(*server, m_dir / "missing.zip", reply));
    EXPECT_FALSE(UploadFileWithCallback(server->Base(), W(file), "D.zip", "bkt", "k", "AKID", "SECRET", "",
                                        W(m_dir), "", "", reply));
    EXPECT_FALSE(UploadFileWithCallback("", W(file), "D.zip", "bkt", "k", "AKID", "SECRET", "TOKEN", W(m_dir),
                                        "", "", reply));
    EXPECT_EQ(server->Requests().size(), 1u);  // the one with the wrong secret
    EXPECT_EQ(reply, "");
}

class CloudT3FlowTest : public ObjectStorageTest {
protected:
    void SetUp() override {
        ObjectStorageTest::SetUp();
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ::setenv("NP_OSS_BUCKET", "bkt", 1);
        m_source = m_dir / "Plan.DWG";
        std::ofstream(m_source) << "AC1032 drawing bytes";
        // The converted result: the first entry is the drawing, a second one must be ignored.
        ZipWriter writer(W(m_dir / "result.zip"));
        writer.AddEntry("plan.dwg", "CONVERTED", 9, 0);
        writer.AddEntry("readme.txt", "ignored", 7, 0);
        ASSERT_TRUE(writer.Finish());
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("NP_OSS_ENDPOINT");
        ::unsetenv("NP_OSS_BUCKET");
        ObjectStorageTest::TearDown();
    }

    std::unique_ptr<CloudTestServer> StartFlow(const std::vector<Json::Value>& statuses) {
        Json::Value script;
        script["/uoss/client/v1/sts/token"].append(
            Reply(200, R"({"code":2000,"msg":"success","data":{"token":{"AccessKeySecret":"SECRET",)"
                       R"("AccessKeyId":"AKID","SecurityToken":"TOKEN"}}})"));
        script[kCallbackPath].append(Reply(200, "TASK-7"));
        for (const Json::Value& s : statuses) {
            script["/uoss/client/v1/task/status"].append(s);
        }
        script["/result.zip"].append(Reply(200, "@file:" + (m_dir / "result.zip").string()));
        auto server = Start(script);
        ::setenv("NP_OSS_ENDPOINT", server->Base().c_str(), 1);
        return server;
    }

    static std::string Status(int status, const std::string& url = "") {
        return R"({"code":2000,"msg":"success","data":{"status":)" + std::to_string(status) + R"(,"url":")" +
               url + R"("}})";
    }

    // A finished task's reply: the result address with the signed statement of the result archive.
    std::string Finished(const std::string& task, const std::string& url = "{BASE}/result.zip") const {
        return FinishedWith(m_signer.Statement(task, m_dir / "result.zip"), url);
    }
    static std::string FinishedWith(const TArchiveExpectation& e, const std::string& url) {
        Json::Value root;
        root["code"] = 2000;
        root["msg"] = "success";
        root["data"]["status"] = 3;
        root["data"]["url"] = url;
        CArchiveSigner::Put(e, root["data"]);
        return CArchiveSigner::Compact(root);
    }

    int Convert(const fs::path& out, std::string& task, int cancelFlag = 0) {
        std::atomic<int> cancel{cancelFlag};
        return CRequest::Instance().RequestCadToT3Conversion(W(m_source), W(out), L"MID", "", &cancel, task);
    }
    int ResultDownloads(const CloudTestServer& server) const {
        int n = 0;
        for (const Json::Value& r : server.Requests()) {
            n += r["path"].asString().rfind("/result", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    bool CacheIsEmpty() const {
        for (const auto& entry : fs::recursive_directory_iterator(m_dir / "data")) {
            if (entry.is_regular_file() && entry.path().parent_path().filename() == "ZipCache") {
                return false;
            }
        }
        return true;
    }

    fs::path m_source;
    CArchiveSigner m_signer;
    CArchiveSigner::TTrust m_trust{m_signer};
};

TEST_F(CloudT3FlowTest, ConversionToResultFile) {
    auto server = StartFlow({Reply(200, Status(1)), Reply(200, Finished("TASK-7"))});
    const fs::path out = m_dir / "out" / "plan_t3.dwg";
    fs::create_directories(out.parent_path());
    std::atomic<int> cancel{0};
    std::string task;
    ASSERT_EQ(CRequest::Instance().RequestCadToT3Conversion(W(m_source), W(out), L"MID", "", &cancel, task),
              kCloudOk);
    EXPECT_EQ(Read(out), "CONVERTED");
    EXPECT_EQ(task, "TASK-7");
    EXPECT_FALSE(fs::exists(out.parent_path() / "plan_t3.zip"));
    EXPECT_TRUE(CacheIsEmpty());

    const auto requests = server->Requests();
    int polls = 0;
    for (const Json::Value& r : requests) {
        if (r["path"].asString() == "/uoss/client/v1/task/status") {
            ++polls;
            EXPECT_EQ(r["json"]["key"].asString(), "TASK-7");
            EXPECT_EQ(r["json"]["act"].asString(), "cad2t3");
        }
        if (r["oss"].asString() == "complete") {
            // The uploaded archive holds the drawing under its lower-cased name.
            ASSERT_EQ(r["key"].asString().rfind("cad2t3/", 0), 0u);
        }
    }
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(Count(requests, "initiate"), 1);
}

TEST_F(CloudT3FlowTest, KnownTaskFinalStatusAndCancel) {
    struct Case {
        const char* name;
        std::string task;
        std::vector<Json::Value> statuses;
        int cancel;
        int expected;
        bool uploads;
    };
    const Case cases[] = {
        {"known task skips the upload", "TASK-OLD", {Reply(200, Finished("TASK-OLD"))}, 0, kCloudOk, false},
        {"final status", "", {Reply(200, Status(5))}, 0, 5, true},
        {"http 500 while polling", "", {Reply(500, "")}, 0, kCloudNoReply, true},
        {"cancelled before anything", "", {Reply(200, Status(1))}, 1, kCloudNotFinished, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = StartFlow(c.statuses);
        const fs::path out = m_dir / "o.dwg";
        fs::remove(out);
        std::atomic<int> cancel{c.cancel};
        std::string task = c.task;
        EXPECT_EQ(
            CRequest::Instance().RequestCadToT3Conversion(W(m_source), W(out), L"MID", "", &cancel, task),
            c.expected);
        EXPECT_EQ(fs::exists(out), c.expected == kCloudOk);
        EXPECT_EQ(Count(server->Requests(), "initiate"), c.uploads ? 1 : 0);
        EXPECT_TRUE(CacheIsEmpty());
    }
}

TEST_F(CloudT3FlowTest, ResultArchiveIsOpenedOnlyWhenItMatchesTheSignedReply) {
    // Served in place of the true result: its first half, and bytes of the same length that differ.
    const std::string good = Read(m_dir / "result.zip");
    std::ofstream(m_dir / "result_cut.zip", std::ios::binary) << good.substr(0, good.size() / 2);
    std::string altered = good;
    altered[altered.size() / 2] ^= 0x5a;
    std::ofstream(m_dir / "result_bad.zip", std::ios::binary) << altered;

    const TArchiveExpectation truth = m_signer.Statement("TASK-7", m_dir / "result.zip");
    TArchiveExpectation biggerSize = truth;
    biggerSize.size += 1;  // the signature still covers the old size
    TArchiveExpectation otherTask = m_signer.Statement("TASK-8", m_dir / "result.zip");
    CArchiveSigner stranger;
    TArchiveExpectation strangerSigned = truth;
    strangerSigned.signature = stranger.Sign(ArchiveSignedText(truth));

    struct Case {
        const char* name;
        std::string reply;
        int expected;
        int downloads;
    };
    const Case cases[] = {
        {"truncated download", FinishedWith(truth, "{BASE}/result_cut.zip"), kCloudResultUnusable, 5},
        {"download with another digest", FinishedWith(truth, "{BASE}/result_bad.zip"), kCloudResultUnusable,
         5},
        {"reply whose size was changed", FinishedWith(biggerSize, "{BASE}/result.zip"), kCloudResultUnusable,
         0},
        {"reply signed for another task", FinishedWith(otherTask, "{BASE}/result.zip"), kCloudResultUnusable,
         0},
        {"reply signed by another key", FinishedWith(strangerSigned, "{BASE}/result.zip"),
         kCloudResultUnusable, 0},
        {"reply without a statement", Status(3, "{BASE}/result.zip"), kCloudResultUnusable, 0},
        {"true reply", FinishedWith(truth, "{BASE}/result.zip"), kCloudOk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value script;
        script["/uoss/client/v1/sts/token"].append(
            Reply(200, R"({"code":2000,"msg":"success","data":{"token":{"AccessKeySecret":"SECRET",)"
                       R"("AccessKeyId":"AKID","SecurityToken":"TOKEN"}}})"));
        script[kCallbackPath].append(Reply(200, "TASK-7"));
        script["/uoss/client/v1/task/status"].append(Reply(200, c.reply));
        for (const char* name : {"result.zip", "result_cut.zip", "result_bad.zip"}) {
            script[std::string("/") + name].append(Reply(200, "@file:" + (m_dir / name).string()));
        }
        auto server = Start(script);
        ::setenv("NP_OSS_ENDPOINT", server->Base().c_str(), 1);
        const fs::path out = m_dir / "out" / "plan.dwg";
        fs::remove_all(out.parent_path());
        fs::create_directories(out.parent_path());
        std::string task;
        EXPECT_EQ(Convert(out, task), c.expected);
        EXPECT_EQ(ResultDownloads(*server), c.downloads);
        EXPECT_EQ(fs::exists(out), c.expected == kCloudOk);
        // Nothing of a refused download stays behind.
        EXPECT_FALSE(fs::exists(out.parent_path() / "plan.zip"));
        EXPECT_TRUE(CacheIsEmpty());
    }
}

TEST_F(CloudT3FlowTest, EntryNamesOfTheResultNeverChooseWhereItIsWritten) {
    // Only the first entry's bytes are used, and only the output path is written.
    ZipWriter writer(W(m_dir / "result.zip"));
    writer.AddEntry("../../escaped.dwg", "CLIMBING", 8, 0);
    writer.AddEntry("/tmp/absolute.dwg", "ABSOLUTE", 8, 0);
    ASSERT_TRUE(writer.Finish());
    auto server = StartFlow({Reply(200, Finished("TASK-7"))});
    const fs::path out = m_dir / "a" / "b" / "plan.dwg";
    fs::create_directories(out.parent_path());
    std::string task;
    ASSERT_EQ(Convert(out, task), kCloudOk);
    EXPECT_EQ(Read(out), "CLIMBING");
    EXPECT_FALSE(fs::exists(m_dir / "escaped.dwg"));
    EXPECT_FALSE(fs::exists(m_dir / "a" / "escaped.dwg"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(out.parent_path()), {}),
              std::vector<fs::path>{out});
}
