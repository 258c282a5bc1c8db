#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/DeviceInfo.h"
#include "app/JsonHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "app/UsageEvents.h"
#include "online/DataReporter.h"
#include "online/OnlineSettings.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

namespace fs = std::filesystem;

namespace {

class DataReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_report_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        SetRequestTiming({0, 0, 0, 0, 0, 0});
        RegisterUsageReporter();
    }
    void TearDown() override {
        SetOnlineUrlDef(nullptr);
        SetRequestTiming({});
        ::unsetenv("NP_REGISTRY_DIR");
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_dir);
    }

    std::unique_ptr<CloudTestServer> Start() {
        Json::Value script;
        script["/v1/log"].append(Reply(200, "ok"));
        auto server = std::make_unique<CloudTestServer>(
            m_dir / "server", script, std::vector<std::string>{"REPORT_SIGN_KEY=" + GetReportSignKey()});
        const std::wstring base = Utf8ToWide(server->Base());
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{base, base, base, base, base}));
        return server;
    }

    fs::path m_dir;
};

}  // namespace

TEST(ReportPairs, TokensWithExactlyOneEqualsSign) {
    TReportFields fields = {{"a", "old"}};
    ParseReportPairs(fields, L"a=1&b=2&c=1=2&&noequals&e=&=v");
    const TReportFields expected = {{"a", "1"}, {"b", "2"}, {"e", ""}, {"", "v"}};
    EXPECT_EQ(fields, expected);
    TReportFields none;
    ParseReportPairs(none, L"");
    EXPECT_TRUE(none.empty());
}

TEST_F(DataReporterTest, ReportBodyFieldsAndPopExtra) {
    auto server = Start();
    const std::wstring appPaths = GetProductDef()->GetAppPathsRegKey();
    const std::wstring popExtra = L"product=x&k=v";
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, appPaths.c_str(), L"PopExtra", popExtra,
                             static_cast<DWORD>((popExtra.size() + 1) * sizeof(wchar_t))),
              0);

    std::wstring url;
    std::string body;
    EXPECT_FALSE(CDataReporterY::Instance().BuildReport(L"", L"none", L"", url, body));
    ASSERT_TRUE(CDataReporterY::Instance().BuildReport(L"cvt_t3", L"", L"cvtres=-103&a=1", url, body));
    EXPECT_EQ(body.find('\n'), std::string::npos);
    Json::Value json;
    ASSERT_TRUE(ParseJsonString(body, json));
    EXPECT_EQ(json["action"].asString(), "cvt_t3");
    EXPECT_FALSE(json.isMember("status"));
    EXPECT_EQ(json["cvtres"].asString(), "-103");
    EXPECT_EQ(json["a"].asString(), "1");
    EXPECT_EQ(json["k"].asString(), "v");
    EXPECT_EQ(json["product"].asString(), "x");
    EXPECT_EQ(json["os"].asString(), std::to_string(GetDeviceOsCode()));
    EXPECT_EQ(json["device_id"].asString().size(), 32u);
    // Members in byte order of their names.
    std::string previous;
    for (const std::string& name : json.getMemberNames()) {
        EXPECT_LT(previous, name);
        EXPECT_NE(body.find("\"" + name + "\""), std::string::npos) << name << " in " << body;
        previous = name;
    }
    EXPECT_LT(body.find("\"a\""), body.find("\"action\""));
    EXPECT_LT(body.find("\"action\""), body.find("\"device_id\""));
    // The address keeps the web product id, whatever PopExtra says.
    EXPECT_NE(url.find(L"?product=" + GetProductDef()->GetWebProductId() + L"&version="), std::wstring::npos);
}

TEST_F(DataReporterTest, SynchronousAndBackgroundReportsAreSignedAndSent) {
    auto server = Start();
    ASSERT_TRUE(ReportEventSync(L"crash", L"none", nullptr));
    ReportEvent(L"measure_area", L"none", L"n=%d&who=%ls", 3, L"me");
    ASSERT_TRUE(CDataReporterY::Instance().WaitUntilIdle(30000));
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Json::Value& r : requests) {
        EXPECT_EQ(r["path"].asString().substr(0, 8), "/v1/log?");
        EXPECT_TRUE(r["report_sign_ok"].asBool());
        EXPECT_EQ(r["content_type"].asString(), "application/json");
        EXPECT_EQ(r["json"]["status"].asString(), "none");
    }
    EXPECT_EQ(requests[0]["json"]["action"].asString(), "crash");
    EXPECT_EQ(requests[1]["json"]["action"].asString(), "measure_area");
    EXPECT_EQ(requests[1]["json"]["n"].asString(), "3");
    EXPECT_EQ(requests[1]["json"]["who"].asString(), "me");
}

TEST_F(DataReporterTest, SynchronousReportWithoutServiceFails) {
    const std::wstring dead = L"http://127.0.0.1:9";
    SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{dead, dead, dead, dead, dead}));
    EXPECT_FALSE(ReportEventSync(L"crash", L"none", nullptr));
    EXPECT_FALSE(ReportEventSync(L"", L"none", nullptr));
}
