#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "online/CloudRequest.h"
#include "online/OnlineSettings.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

const char kPolicyPath[] = "/uoss/client/v1/upload/policy";
const char kStatusPath[] = "/uoss/client/v1/task/status";
const char kStsPath[] = "/uoss/client/v1/sts/token";
const char kResumePath[] = "/uoss/client/task/resume";
const char kCancelPath[] = "/uoss/client/v1/task/cancel";

const char kPolicy[] =
    R"({"code":2000,"msg":"success","data":{"host":"{BASE}/store","access_id":"AK","policy":"P","signature":"S",)"
    R"("key":"ocr/k","redirect":"R","callback":"CB","xfk":"FK1","xtk":"TK1"}})";

std::string Status(int status, const std::string& url = "") {
    return R"({"code":2000,"msg":"success","data":{"status":)" + std::to_string(status) + R"(,"url":")" +
           url + R"("}})";
}

class CloudRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_cloud_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        SetRequestTiming({0, 0, 0, 0, 0, 0});
        m_image = m_dir / "table image.png";
        std::ofstream(m_image) << std::string(1234, 'I');
    }
    void TearDown() override {
        SetOnlineUrlDef(nullptr);
        SetRequestTiming({});
        fs::remove_all(m_dir);
    }

    // Starts the stand-in with replies per path; every other path answers 404.
    CloudTestServer& Start(const std::map<std::string, std::vector<Json::Value>>& replies) {
        Json::Value script(Json::objectValue);
        for (const auto& [path, list] : replies) {
            for (const Json::Value& reply : list) {
                script[path].append(reply);
            }
        }
        m_server = std::make_unique<CloudTestServer>(
            m_dir / ("server" + std::to_string(++m_servers)), script,
            std::vector<std::string>{"CLOUD_SIGN_KEY=" + GetCloudSignKey()});
        const std::wstring base = Utf8ToWide(m_server->Base());
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{base, base, base, base, base}));
        return *m_server;
    }

    int CountPath(const std::string& path) const {
        int n = 0;
        for (const Json::Value& r : m_server->Requests()) {
            n += r["path"].asString() == path ? 1 : 0;
        }
        return n;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::wstring W(const fs::path& p) const { return np::WidePath(p.string()); }

    fs::path m_dir;
    fs::path m_image;
    std::unique_ptr<CloudTestServer> m_server;
    int m_servers = 0;
};

}  // namespace

TEST(OnlineUrls, LocalHostFromEnvironmentUnlessSetInCode) {
    SetOnlineUrlDef(nullptr);
    const std::wstring production = GetOnlineUrlDef()->GetTaskStatusUrl();
    setenv("NP_ONLINE_HOST", "http://127.0.0.1:9", 1);
    EXPECT_EQ(GetOnlineUrlDef()->GetTaskStatusUrl(), L"http://127.0.0.1:9/uoss/client/v1/task/status");
    EXPECT_EQ(GetOnlineUrlDef()->GetFontDownloadUrl().rfind(L"http://127.0.0.1:9/", 0), 0u);
    const std::wstring code = L"http://127.0.0.1:7";
    SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{code, code, code, code, code}));
    EXPECT_EQ(GetOnlineUrlDef()->GetTaskStatusUrl(), L"http://127.0.0.1:7/uoss/client/v1/task/status");
    SetOnlineUrlDef(nullptr);
    setenv("NP_ONLINE_HOST", "", 1);
    EXPECT_EQ(GetOnlineUrlDef()->GetTaskStatusUrl(), production);
    unsetenv("NP_ONLINE_HOST");
    EXPECT_EQ(GetOnlineUrlDef()->GetTaskStatusUrl(), production);
    EXPECT_NE(production.find(L"norvoplanora.com"), std::wstring::npos);
}

TEST(QueryToJson, BodyMembersFromQueryItems) {
    const std::wstring query = L"fn=a&size=12&time= -5x&typ=3&type=4&x.ky=&bad&a=b=c&fn=z&pages=&x.cf={}";
    EXPECT_EQ(QueryToJsonBody(query),
              R"({"fn":"z","pages":0,"size":12,"time":-5,"typ":3,"type":"4","x.cf":"{}","x.ky":""})"
              "\n");
    EXPECT_EQ(QueryToJsonStrings(L"size=12&b=\"q\""), "{\"b\":\"\\\"q\\\"\",\"size\":\"12\"}\n");
    EXPECT_EQ(QueryToJsonBody(L""), "{}\n");
}

TEST(OcrTaskReply, PendingFinishedAndRefused) {
    struct Case {
        std::string reply;
        bool pending;
        std::string url;
    };
    const Case cases[] = {
        {Status(0), true, ""},
        {Status(1), true, ""},
        {Status(2, "http://r/x.xlsx"), false, "http://r/x.xlsx"},
        {Status(3, "http://r/x.xlsx"), false, ""},
        {Status(-1), false, ""},
        {R"({"code":2000,"msg":"success","data":null})", false, ""},
        {R"({"code":2000,"msg":"success","data":{"status":"0"}})", false, ""},
        {R"({"code":2000,"msg":"Success","data":{"status":0}})", false, ""},
        {R"({"code":4000,"msg":"success","data":{"status":0}})", false, ""},
        {"[1,2]", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string url;
        EXPECT_EQ(ParseOcrTaskReply(c.reply, url), c.pending);
        EXPECT_EQ(url, c.url);
    }
}

TEST_F(CloudRequestTest, TableRecognitionUploadsPollsAndDownloads) {
    Start({{kPolicyPath, {Reply(200, kPolicy)}},
           {"/store", {Reply(200, R"({"callback":true})")}},
           {kStatusPath,
            {Reply(200, Status(0)), Reply(200, Status(0)), Reply(200, Status(2, "{BASE}/result"))}},
           {"/result", {Reply(200, "XLSX-BYTES")}}});
    const fs::path out = m_dir / "table.xlsx";
    ASSERT_EQ(CRequest::Instance().RequestTableOcr(W(m_image), W(out)), 1);
    EXPECT_EQ(Read(out), "XLSX-BYTES");

    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 6u);
    const Json::Value& policy = requests[0];
    EXPECT_EQ(policy["path"].asString(), kPolicyPath);
    EXPECT_EQ(policy["sign"].asString(), "cloud");
    EXPECT_EQ(policy["json"]["fn"].asString(), "mirel.jpg");
    EXPECT_EQ(policy["json"]["ft"].asString(), "jpeg");
    EXPECT_EQ(policy["json"]["act"].asString(), "ocr_tbp");
    EXPECT_EQ(policy["json"]["sk"].asString(), GetCloudSignKeyId());
    EXPECT_EQ(policy["json"]["product"].asString(), WideToUtf8(GetProductDef()->GetWebProductId()));
    EXPECT_EQ(policy["json"]["size"], Json::Value(1234));
    EXPECT_TRUE(policy["json"]["time"].isInt());

    const Json::Value& form = requests[1];
    EXPECT_EQ(form["path"].asString(), "/store");
    const std::pair<const char*, const char*> fields[] = {{"key", "ocr/k"},
                                                          {"OSSAccessKeyId", "AK"},
                                                          {"policy", "P"},
                                                          {"Signature", "S"},
                                                          {"success_action_redirect", "R"},
                                                          {"callback", "CB"},
                                                          {"x:fk", "FK1"},
                                                          {"x:tk", "TK1"}};
    for (const auto& [name, value] : fields) {
        EXPECT_EQ(form["form"][name].asString(), value) << name;
    }
    EXPECT_EQ(form["files"][0]["name"].asString(), "file");
    EXPECT_EQ(form["files"][0]["filename"].asString(), "mirel.jpg");
    EXPECT_EQ(form["files"][0]["size"].asInt(), 1234);

    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(requests[i]["path"].asString(), kStatusPath);
        EXPECT_EQ(requests[i]["json"]["key"].asString(), "FK1");
        EXPECT_EQ(requests[i]["sign"].asString(), "cloud");
    }
    EXPECT_EQ(requests[5]["path"].asString(), "/result");
}

TEST_F(CloudRequestTest, TableRecognitionOutcomes) {
    struct Case {
        const char* name;
        std::vector<Json::Value> policy;
        std::vector<Json::Value> store;
        std::vector<Json::Value> status;
        std::vector<Json::Value> result;
        int expected;
        int statusRequests;
        bool file;
    };
    const std::vector<Json::Value> ok = {Reply(200, R"({"callback":true})")};
    const std::vector<Json::Value> done = {Reply(200, Status(2, "{BASE}/result"))};
    const std::vector<Json::Value> bytes = {Reply(200, "R")};
    const Case cases[] = {
        {"finished without result", {Reply(200, kPolicy)}, ok, {Reply(200, Status(3))}, bytes, 0, 1, false},
        {"502 waited out", {Reply(200, kPolicy)}, ok, {Reply(502, ""), done[0]}, bytes, 1, 2, true},
        {"always pending", {Reply(200, kPolicy)}, ok, {Reply(200, Status(1))}, bytes, -1, 16, false},
        {"empty url", {Reply(200, kPolicy)}, ok, {Reply(200, Status(2, ""))}, bytes, 0, 1, false},
        {"download 404", {Reply(200, kPolicy)}, ok, done, {Reply(404, "gone")}, 0, 1, false},
        {"policy without data",
         {Reply(200, R"({"code":2000,"msg":"success","data":null})")},
         ok,
         done,
         bytes,
         0,
         0,
         false},
        {"policy refused twice", {Reply(500, "")}, ok, done, bytes, 0, 0, false},
        {"callback false",
         {Reply(200, kPolicy)},
         {Reply(200, R"({"callback":false})")},
         done,
         bytes,
         0,
         0,
         false},
        {"callback not json", {Reply(200, kPolicy)}, {Reply(200, "OK")}, done, bytes, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{kPolicyPath, c.policy}, {"/store", c.store}, {kStatusPath, c.status}, {"/result", c.result}});
        const fs::path out = m_dir / (std::string(c.name) + ".xlsx");
        EXPECT_EQ(CRequest::Instance().RequestTableOcr(W(m_image), W(out)), c.expected);
        EXPECT_EQ(CountPath(kStatusPath), c.statusRequests);
        EXPECT_EQ(fs::exists(out), c.file);
    }
    // The policy request is tried twice before giving up.
    Start({{kPolicyPath, {Reply(500, "")}}});
    EXPECT_EQ(CRequest::Instance().RequestTableOcr(W(m_image), W(m_dir / "x.xlsx")), 0);
    EXPECT_EQ(CountPath(kPolicyPath), 2);
}

TEST_F(CloudRequestTest, EmptyImageSendsPolicyButNoForm) {
    const fs::path empty = m_dir / "empty.png";
    std::ofstream(empty).close();
    Start({{kPolicyPath, {Reply(200, kPolicy)}}, {"/store", {Reply(200, R"({"callback":true})")}}});
    EXPECT_EQ(CRequest::Instance().RequestTableOcr(W(empty), W(m_dir / "x.xlsx")), 0);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["json"]["size"], Json::Value(0));
}

TEST_F(CloudRequestTest, CredentialsResultCodes) {
    struct Case {
        const char* name;
        std::vector<Json::Value> replies;
        int expected;
        int requests;
    };
    const Case cases[] = {
        {"success",
         {Reply(200,
                R"({"code":2000,"msg":"success","data":{"token":{"AccessKeySecret":"sec","AccessKeyId":"id",)"
                R"("SecurityToken":"tok"}}})")},
         kCloudOk,
         1},
        {"empty body", {Reply(200, "")}, kCloudBadReply, 1},
        {"not json", {Reply(200, "<html>")}, kCloudBadReply, 1},
        {"unsuccessful", {Reply(200, R"({"code":5000,"msg":"no"})")}, kCloudUnsuccessful, 1},
        {"data not object", {Reply(200, R"({"code":2000,"msg":"success","data":[1]})")}, kCloudBadReply, 1},
        {"token not object",
         {Reply(200, R"({"code":2000,"msg":"success","data":{"token":"t"}})")},
         kCloudBadReply,
         1},
        {"server errors", {Reply(500, "")}, kCloudNoReply, 2},
        {"second try", {Reply(503, ""), Reply(200, R"({"code":2000,"msg":"success"})")}, kCloudOk, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{kStsPath, c.replies}});
        TStsCredentials credentials;
        std::atomic<int> cancel{0};
        EXPECT_EQ(CRequest::Instance().GetStsToken(credentials, &cancel), c.expected);
        EXPECT_EQ(CountPath(kStsPath), c.requests);
        if (std::string(c.name) == "success") {
            EXPECT_EQ(credentials.accessKeySecret, L"sec");
            EXPECT_EQ(credentials.accessKeyId, L"id");
            EXPECT_EQ(credentials.securityToken, L"tok");
            EXPECT_EQ(m_server->Requests()[0]["sign"].asString(), "cloud");
        }
    }
    Start({{kStsPath, {Reply(200, "{}")}}});
    TStsCredentials credentials;
    std::atomic<int> cancel{1};
    EXPECT_EQ(CRequest::Instance().GetStsToken(credentials, &cancel), kCloudNoReply);
    EXPECT_EQ(CountPath(kStsPath), 0);
}

TEST_F(CloudRequestTest, ConversionPollOutcomes) {
    const auto conv = [](int status, const std::string& url = "") { return Reply(200, Status(status, url)); };
    struct Case {
        const char* name;
        std::vector<Json::Value> replies;
        int expected;
        int requests;
        std::string url;
    };
    const Case cases[] = {
        {"finished", {conv(1), conv(3, "http://r/t3.zip")}, kCloudOk, 2, "http://r/t3.zip"},
        {"status 3 without url waits", {conv(3), conv(3, "u")}, kCloudOk, 2, "u"},
        {"final status", {conv(2), conv(5)}, 5, 2, ""},
        {"http 500", {Reply(500, "")}, kCloudNoReply, 1, ""},
        {"unsuccessful", {Reply(200, R"({"code":2000,"msg":"fail"})")}, kCloudUnsuccessful, 1, ""},
        {"data not object", {Reply(200, R"({"code":2000,"msg":"success","data":7})")}, kCloudBadReply, 1, ""},
        {"not json waits", {Reply(200, "x"), conv(3, "v")}, kCloudOk, 2, "v"},
        {"never finished", {conv(2)}, kCloudNotFinished, 105, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{kStatusPath, c.replies}});
        std::string url;
        std::atomic<int> cancel{0};
        EXPECT_EQ(CRequest::Instance().PollCadToT3Task("sid=1", "TASK", url, &cancel), c.expected);
        EXPECT_EQ(CountPath(kStatusPath), c.requests);
        EXPECT_EQ(url, c.url);
    }
    Start({{kStatusPath, {conv(1)}}});
    std::string url;
    std::atomic<int> cancel{1};
    EXPECT_EQ(CRequest::Instance().PollCadToT3Task("", "TASK", url, &cancel), kCloudNotFinished);
    EXPECT_EQ(CountPath(kStatusPath), 0);
}

TEST_F(CloudRequestTest, ResumeAndCancelRequests) {
    Start({{kResumePath,
            {Reply(200, R"({"code":4204,"data":{"key":"T9"}})"),
             Reply(200, R"({"code":2000,"data":{"url":"http://r/z"}})"),
             Reply(200, R"({"code":2000,"data":3})"), Reply(404, "")}},
           {kCancelPath, {Reply(500, "")}}});
    std::string task, url;
    EXPECT_EQ(CRequest::Instance().ResumeCadToT3Task("D1", "sid=1", task, url), kCloudOk);
    EXPECT_EQ(task, "T9");
    EXPECT_EQ(url, "");
    EXPECT_EQ(CRequest::Instance().ResumeCadToT3Task("D1", "sid=1", task, url), kCloudOk);
    EXPECT_EQ(url, "http://r/z");
    EXPECT_EQ(CRequest::Instance().ResumeCadToT3Task("D1", "sid=1", task, url), kCloudBadReply);
    EXPECT_EQ(CRequest::Instance().ResumeCadToT3Task("D1", "sid=1", task, url), kCloudNoReply);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    const Json::Value& body = requests[0]["json"];
    EXPECT_EQ(requests[0]["sign"].asString(), "cloud");
    EXPECT_EQ(body["key"].asString(), "D1");
    EXPECT_EQ(body["act"].asString(), "cad2t3");
    EXPECT_EQ(body["ext"].asString(), "dwg");
    EXPECT_EQ(body["x.cf"].asString(), "{}");
    EXPECT_EQ(body["x.ky"].asString(), "");

    CRequest::Instance().CancelCadToT3Task("T9");
    EXPECT_EQ(CountPath(kCancelPath), 2);
}

TEST_F(CloudRequestTest, FontDownload) {
    Start({{"/download/cadqz/Fonts/hztxt.shx", {Reply(200, "SHAPES")}},
           {"/download/cadqz/Fonts/none.shx", {Reply(404, "x")}},
           {"/download/cadqz/Fonts/empty.shx", {Reply(200, "")}}});
    EXPECT_TRUE(CRequest::Instance().DownloadFontFile(L"hztxt.shx", W(m_dir / "hztxt.shx")));
    EXPECT_EQ(Read(m_dir / "hztxt.shx"), "SHAPES");
    EXPECT_FALSE(CRequest::Instance().DownloadFontFile(L"none.shx", W(m_dir / "none.shx")));
    EXPECT_FALSE(CRequest::Instance().DownloadFontFile(L"empty.shx", W(m_dir / "empty.shx")));
    EXPECT_FALSE(fs::exists(m_dir / "none.shx"));
    EXPECT_FALSE(fs::exists(m_dir / "empty.shx"));
}
