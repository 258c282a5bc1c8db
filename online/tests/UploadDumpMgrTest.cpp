#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "online/OnlineSettings.h"
#include "online/UploadDumpMgr.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

class UploadDumpMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_dumpup_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Dump");
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        m_dump = m_dir / "Dump" / "a.b.dmp";
        std::ofstream(m_dump) << std::string(3000, 'D');
    }
    void TearDown() override {
        SetOnlineUrlDef(nullptr);
        ::unsetenv("NP_REGISTRY_DIR");
        fs::remove_all(m_dir);
    }

    std::unique_ptr<CloudTestServer> Start(const Json::Value& policyReply, const Json::Value& storeReply) {
        Json::Value script;
        script["/customer/dump/upload"].append(policyReply);
        script["/store"].append(storeReply);
        auto server = std::make_unique<CloudTestServer>(
            m_dir / "server", script,
            std::vector<std::string>{"DEV_SIGN_KEY=" + GetProductDef()->GetDevSignKey()});
        const std::wstring base = Utf8ToWide(server->Base());
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{base, base, base, base, base}));
        return server;
    }

    fs::path m_dir;
    fs::path m_dump;
};

const char kPolicy[] =
    R"({"code":2000,"msg":"success","data":{"host":"{BASE}/store","key":"dumps/a","policy":"cG9saWN5",)"
    R"("access_id":"AK1","callback":"Y2I=","signature":"c2ln"}})";

}  // namespace

TEST_F(UploadDumpMgrTest, DumpIsZippedSignedPostedAndThenDeleted) {
    auto server = Start(Reply(200, kPolicy), Reply(204, ""));
    ASSERT_GT(server->Port(), 0);
    std::wstring reply;
    ASSERT_TRUE(CUploadDumpMgr::Instance().UploadDumps(np::WidePath(m_dump.string()), reply));
    EXPECT_FALSE(fs::exists(m_dump));
    EXPECT_FALSE(fs::exists(m_dump.string() + ".temp"));

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    const Json::Value& policy = requests[0];
    EXPECT_EQ(policy["sign"].asString(), "dev");
    EXPECT_TRUE(policy["body_ends_with_lf"].asBool());
    const Json::Value& body = policy["json"];
    EXPECT_EQ(body["prefix"].asString(), "a");
    EXPECT_EQ(body["product"].asString(), WideToUtf8(GetProductDef()->GetWebProductId()));
    EXPECT_EQ(body["sk"].asString(), WideToUtf8(GetProductDef()->GetSignKeyId()));
    EXPECT_TRUE(body["time"].isIntegral());
    EXPECT_TRUE(body["ext"].isString());
    EXPECT_FALSE(body["dir"].asString().empty());

    const Json::Value& post = requests[1];
    EXPECT_EQ(post["content_type"].asString(),
              std::string("multipart/form-data; boundary=") + kDumpUploadBoundary);
    const Json::Value& form = post["form"];
    EXPECT_EQ(form["name"].asString(), "a.b.dmp.zip");
    EXPECT_EQ(form["key"].asString(), "dumps/a");
    EXPECT_EQ(form["policy"].asString(), "cG9saWN5");
    EXPECT_EQ(form["OSSAccessKeyId"].asString(), "AK1");
    EXPECT_EQ(form["callback"].asString(), "Y2I=");
    EXPECT_EQ(form["signature"].asString(), "c2ln");
    EXPECT_FALSE(form.isMember("success_action_redirect"));
    ASSERT_EQ(post["files"].size(), 1u);
    const Json::Value& file = post["files"][0];
    EXPECT_EQ(file["name"].asString(), "file");
    EXPECT_EQ(file["filename"].asString(), "a.b.dmp.zip");
    EXPECT_EQ(file["content_type"].asString(), "application/x-zip-compressed");
    EXPECT_TRUE(file["zip_ok"].asBool());
    ASSERT_EQ(file["zip_entries"].size(), 1u);
    EXPECT_EQ(file["zip_entries"][0].asString(), "a.b.dmp");
    EXPECT_EQ(file["zip_sizes"][0].asInt(), 3000);
}

TEST_F(UploadDumpMgrTest, PolicyFieldsThatAreOptional) {
    const std::string policy =
        R"({"code":"2000","data":{"host":"{BASE}/store","redirect":"https://r/","content_type":"application/zip"}})";
    auto server = Start(Reply(200, policy), Reply(200, "stored"));
    std::wstring reply;
    ASSERT_TRUE(CUploadDumpMgr::Instance().UploadDumps(np::WidePath(m_dump.string()), reply));
    EXPECT_EQ(reply, L"stored");
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["form"]["success_action_redirect"].asString(), "https://r/");
    EXPECT_EQ(requests[1]["files"][0]["content_type"].asString(), "application/zip");
}

TEST_F(UploadDumpMgrTest, RefusedPoliciesSendNoForm) {
    const std::vector<Json::Value> policies = {
        Reply(200, R"({"code":2000,"msg":"success","data":null})"),
        Reply(200, R"({"code":2000,"data":{"key":"k"}})"),
        Reply(200, R"({"code":2001,"data":{"host":"{BASE}/store"}})"),
        Reply(200, R"({"code":2000,"data":"text"})"),
        Reply(200, "not json"),
        Reply(200, ""),
    };
    for (const Json::Value& policy : policies) {
        SCOPED_TRACE(policy[1].asString());
        auto server = Start(policy, Reply(204, ""));
        std::wstring reply;
        EXPECT_FALSE(CUploadDumpMgr::Instance().UploadDumps(np::WidePath(m_dump.string()), reply));
        EXPECT_TRUE(fs::exists(m_dump));
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["path"].asString(), "/customer/dump/upload");
    }
}

TEST_F(UploadDumpMgrTest, DumpStaysWhenTheStorageHostDidNotTakeIt) {
    for (const Json::Value& store : {Reply(500, "busy"), Reply(403, "denied"), Reply(0, "")}) {
        SCOPED_TRACE(store[0].asInt());
        auto server = Start(Reply(200, kPolicy), store);
        std::wstring reply;
        EXPECT_TRUE(CUploadDumpMgr::Instance().UploadDumps(np::WidePath(m_dump.string()), reply));
        EXPECT_TRUE(fs::exists(m_dump));
        EXPECT_EQ(server->Requests().size(), 2u);
    }
}

TEST_F(UploadDumpMgrTest, NothingIsSentForAMissingDump) {
    auto server = Start(Reply(200, kPolicy), Reply(204, ""));
    std::wstring reply;
    EXPECT_FALSE(
        CUploadDumpMgr::Instance().UploadDumps(np::WidePath((m_dir / "Dump" / "gone.dmp").string()), reply));
    EXPECT_FALSE(CUploadDumpMgr::Instance().UploadDumps(L"nofolder.dmp", reply));
    EXPECT_TRUE(server->Requests().empty());
}
