// Uploads to a local object-storage stand-in that checks every signature itself: a small file in
// one request, a large one in parts with the callback on completion, and a failed part resumed from
// the checkpoint without sending the finished parts again.
#include "app/OssUpload.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <filesystem>
#include <fstream>

#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "app/CurlTransfer.h"
#include "app/HttpProxySettings.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

// The same three constants go to both sides: Params hands them to the uploader and Settings hands
// them to the server's environment. The server can only reproduce a signature if the two agree, so
// change them here and nowhere else.
const char kKeyId[] = "LTAI-test-id";
const char kSecret[] = "test-secret-not-real";
const char kToken[] = "sts-token";

class OssUploadTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        // libcurl takes proxies from environment variables, so a value set on the machine could
        // send these loopback requests somewhere else.
        for (const char* var :
             {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            ::unsetenv(var);
        }
        // The temporary stream truncates the settings file and closes at the end of the statement,
        // so the Load below reads an empty file and no saved proxy reaches the tests.
        std::ofstream(np::ResolvePath(CHttpProxySettings::GetFilePath()), std::ios::trunc);
        GetHttpProxySettings().Load();
    }

    // The object key holds Chinese characters and a blank, so every upload also exercises the
    // encoding of the key in the URL and in the signature; the server lists the object under the
    // decoded name.
    TOssUploadParams Params(const LocalHttpServer& server, const std::string& file) const {
        TOssUploadParams p;
        p.endpoint = "http://127.0.0.1:" + std::to_string(server.Port());
        p.secondText = "cn-test";
        p.filePath = file;
        p.bucket = "bkt";
        p.objectKey = "uploads/图纸 1.dwg";
        p.keyId = kKeyId;
        p.keySecret = kSecret;
        p.securityToken = kToken;
        p.checkpointDir = (m_dir / "cp").string();
        // The folder has to exist before a test looks into it, because std::filesystem::is_empty
        // throws on a missing path.
        std::filesystem::create_directories(p.checkpointDir);
        return p;
    }

    // Writes a file with predictable bytes and leaves its digest in m_md5, which always belongs to
    // the file made last.
    std::string MakeFile(const std::string& name, size_t size) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // The first term alone repeats every 256 bytes, which would make all 4096-byte blocks
            // alike. The second term shifts each block by one: byte 0 is 0, while byte 4096 is 1.
            data[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
        }
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << data;
        m_md5 = GetDataMd5Hex(data.data(), data.size());
        return path.string();
    }

    // The server's counters run from its start, so a test with two uploads reads totals over both.
    // The checks are EXPECT since ASSERT needs a function returning void; if one fails, the caller
    // still gets a value.
    static Json::Value Stats(const LocalHttpServer& server) {
        std::string reply;
        EXPECT_TRUE(CurlPerformRequest(server.Url("/oss-stats").c_str(), nullptr, reply, nullptr, nullptr,
                                       nullptr, false, nullptr));
        Json::Value value;
        EXPECT_TRUE(ParseJsonString(reply, value)) << reply;
        return value;
    }

    // With an empty failPart the variable is left out of the server's environment altogether, so
    // no part is made to fail.
    static std::vector<std::string> Settings(const std::string& failPart = {}) {
        std::vector<std::string> env{std::string("TEST_OSS_SECRET=") + kSecret,
                                     std::string("TEST_OSS_KEY_ID=") + kKeyId,
                                     std::string("TEST_OSS_TOKEN=") + kToken};
        if (!failPart.empty()) {
            env.push_back("TEST_OSS_FAIL_PART=" + failPart);
        }
        return env;
    }

    std::string m_md5;
};

// A published vector checks the signature without any server. The 20 bytes of the digest give 28
// Base64 characters, the last one padding.
TEST(OssSignatureTest, IsBase64OfHmacSha1) {
    // RFC 2202 test case 2.
    EXPECT_EQ(OssSignature("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
}

TEST_F(OssUploadTest, SmallFileInOneSignedRequest) {
    LocalHttpServer server("oss", Settings());
    ASSERT_NE(server.Port(), 0);
    const std::string file = MakeFile("small.bin", 5000);
    std::string etag;
    ASSERT_TRUE(OssUploadFile(Params(server, file), "http://cb.example/notify", "bucket=${bucket}", etag));
    std::string upper = m_md5;
    for (char& c : upper) {
        // The cast to unsigned char matters because toupper is undefined for negative values,
        // which a plain char can hold.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(etag, upper) << "the ETag without its quotes";
    const Json::Value stats = Stats(server);
    EXPECT_EQ(stats["bad_signatures"].asInt(), 0);
    EXPECT_EQ(stats["objects"]["/bkt/uploads/图纸 1.dwg"].asString(), m_md5);
    ASSERT_EQ(stats["callbacks"].size(), 1u);
    EXPECT_EQ(stats["callbacks"][0]["callbackUrl"].asString(), "http://cb.example/notify");
    // The placeholder arrives as it was given: the uploader passes the callback body on without
    // filling it in.
    EXPECT_EQ(stats["callbacks"][0]["callbackBody"].asString(), "bucket=${bucket}");
}

TEST_F(OssUploadTest, WrongSecretIsRefused) {
    LocalHttpServer server("oss", Settings());
    ASSERT_NE(server.Port(), 0);
    TOssUploadParams params = Params(server, MakeFile("small.bin", 100));
    params.keySecret = "wrong";
    std::string etag;
    EXPECT_FALSE(OssUploadFile(params, "http://cb", "b", etag));
    // Exactly one bad signature also shows that a refused request is not sent a second time.
    EXPECT_EQ(Stats(server)["bad_signatures"].asInt(), 1);
    params.securityToken.clear();
    EXPECT_FALSE(OssUploadFile(params, "http://cb", "b", etag)) << "every parameter is required";
}

TEST_F(OssUploadTest, LargeFileInPartsResumesAfterAFailedPart) {
    LocalHttpServer server("oss", Settings("3"));
    ASSERT_NE(server.Port(), 0);
    // Five full parts and 1234 bytes more make six parts, the last one short.
    const std::string file = MakeFile("large.bin", 5 * kOssPartBytes + 1234);
    const TOssUploadParams params = Params(server, file);
    std::string etag;
    EXPECT_FALSE(OssUploadFile(params, "http://cb", "x=1", etag));
    // Taken between the two uploads, this is what the server counted in the first try; with part 3
    // failing it has to stay below six.
    const int sentFirst = Stats(server)["parts"].asInt();
    EXPECT_LT(sentFirst, 6);
    EXPECT_FALSE(std::filesystem::is_empty(params.checkpointDir)) << "the checkpoint stays for the next try";

    // The same params, and with them the same checkpointDir and object key, let this call find
    // what the first one left. The total of six below covers both calls, so each part was counted
    // once.
    ASSERT_TRUE(OssUploadFile(params, "http://cb", "x=1", etag));
    const Json::Value stats = Stats(server);
    EXPECT_EQ(stats["parts"].asInt(), 6) << "finished parts are not sent again";
    EXPECT_EQ(stats["bad_signatures"].asInt(), 0);
    EXPECT_EQ(stats["objects"]["/bkt/uploads/图纸 1.dwg"].asString(), m_md5);
    EXPECT_EQ(stats["callbacks"].size(), 1u);
    // The ETag of an object uploaded in parts ends in a dash and the number of parts, here 6.
    EXPECT_NE(etag.find("-6"), std::string::npos) << etag;
    EXPECT_TRUE(std::filesystem::is_empty(params.checkpointDir))
        << "a finished upload removes its checkpoint";
}

}  // namespace
