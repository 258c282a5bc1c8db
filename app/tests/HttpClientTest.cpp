// The WinINet-style client against a local server and proxy: header maps, redirects, time limits,
// downloads into files, proxy routing by scheme.
#include "app/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "app/HttpProxySettings.h"
#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

using namespace wininet;

class HttpClientTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        for (const char* var : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            ::unsetenv(var);
        }
        WriteProxyIni("");
        ASSERT_NE(m_server.Port(), 0);
    }
    void TearDown() override {
        WriteProxyIni("");
        TempFolderTest::TearDown();
    }

    void WriteProxyIni(const std::string& text) {
        std::ofstream(np::ResolvePath(CHttpProxySettings::GetFilePath()), std::ios::binary | std::ios::trunc)
            << text;
        GetHttpProxySettings().Load();
    }

    std::shared_ptr<CHttpRequest> Make(const std::string& path, const std::wstring& verb = L"GET") {
        auto request = CHttpRequest::Create();
        request->m_url = Utf8ToWide(m_server.Url(path));
        request->m_verb = verb;
        return request;
    }

    static Json::Value Parse(const std::vector<std::uint8_t>& body) {
        Json::Value value;
        EXPECT_TRUE(ParseJsonString(std::string(body.begin(), body.end()), value));
        return value;
    }

    LocalHttpServer m_server{"server"};
};

TEST(HttpHeaders, NamesMatchWithoutCaseAndJoinValues) {
    THttpHeaders headers;
    EXPECT_TRUE(AddHttpHeader(headers, L"Content-Type", L"a"));
    EXPECT_TRUE(AddHttpHeader(headers, L"content-type", L"b"));
    EXPECT_FALSE(AddHttpHeader(headers, L"", L"x"));
    EXPECT_FALSE(AddHttpHeader(headers, L"X-Empty", L""));
    EXPECT_TRUE(AddHttpHeader(headers, L"Accept", L"*/*"));
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(HeadersToText(headers), L"Accept:*/*\nContent-Type:a,b");

    THttpHeaders parsed;
    ParseRawHeaders(parsed,
                    L"HTTP/1.1 200 OK\r\nServer:  test 1 \r\n:nameless\r\nEmpty:\r\nserver: two\r\nLast: x");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[L"SERVER"], (std::vector<std::wstring>{L"test 1", L"two"}));
    EXPECT_EQ(parsed[L"last"], std::vector<std::wstring>{L"x"});
}

TEST_F(HttpClientTest, SendsHeadersAndBodyAndReadsTheAnswer) {
    auto request = Make("/echo", L"PUT");
    request->m_agent = L"NorvoPlanora-test";
    AddHttpHeader(request->m_headers, L"X-One", L"1");
    AddHttpHeader(request->m_headers, L"x-one", L"2");
    const std::string body = "{\"k\":\"图\"}";
    request->m_body.assign(body.begin(), body.end());
    std::vector<std::uint8_t> reply;
    std::shared_ptr<CHttpResponse> response;
    ASSERT_TRUE(request->SendAndRead(&reply, nullptr, nullptr, &response, -1));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(response->m_headers[L"content-type"], std::vector<std::wstring>{L"application/json"});
    const Json::Value echo = Parse(reply);
    EXPECT_EQ(echo["method"].asString(), "PUT");
    EXPECT_EQ(echo["headers"]["x-one"][0].asString(), "1,2");
    EXPECT_EQ(echo["headers"]["user-agent"][0].asString(), "NorvoPlanora-test");
    // The server echoes the body's bytes as Latin-1 characters.
    const std::wstring sent = Utf8ToWide(echo["body"].asString());
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()), request->m_body) << "bytes as sent";

    EXPECT_TRUE(PostJson(Utf8ToWide(m_server.Url("/echo")), L"POST", body.data(), body.size()));
    EXPECT_FALSE(PostJson(L"http://127.0.0.1:1/", L"POST", body.data(), body.size()));
    EXPECT_FALSE(PostJson(L"", L"POST", nullptr, 0));
}

TEST_F(HttpClientTest, RedirectsKeepVerbAndBodyAndAreBounded) {
    auto request = Make("/redirect-to/302/echo", L"POST");
    request->m_body = {'a', '=', '1'};
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(request->SendAndRead(&reply, nullptr, nullptr, nullptr, -1));
    Json::Value echo = Parse(reply);
    EXPECT_EQ(echo["method"].asString(), "POST");
    EXPECT_EQ(echo["body"].asString(), "a=1");
    EXPECT_EQ(request->m_url, Utf8ToWide(m_server.Url("/echo")));

    std::shared_ptr<CHttpResponse> response;
    ASSERT_TRUE(Make("/redirect-to/307/echo")->Send(response));
    EXPECT_EQ(response->StatusCode(), 307);
    EXPECT_EQ(response->QueryInfo(HTTP_QUERY_LOCATION), L"/echo");

    EXPECT_TRUE(Make("/redirect/" + std::to_string(CHttpRequest::kMaxRedirects))->Send(response));
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_FALSE(Make("/redirect/" + std::to_string(CHttpRequest::kMaxRedirects + 1))->Send(response));
}

TEST_F(HttpClientTest, BodyReadStopsAtTheTimeLimit) {
    auto request = Make("/slow");
    std::vector<std::uint8_t> body;
    std::shared_ptr<CHttpResponse> response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(request->SendAndRead(&body, nullptr, nullptr, &response, 1000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    EXPECT_LT(elapsed, std::chrono::seconds(20)) << "stopped while the server still sends";
    EXPECT_EQ(body.size(), 300u) << "sized to the announced length";
    EXPECT_EQ(body[0], 's');
}

TEST_F(HttpClientTest, ProgressCallbackCanStopTheTransfer) {
    struct Seen {
        std::uint64_t length = 0;
        std::uint64_t sofar = 0;
        int calls = 0;
    } seen;
    auto progress = [](CHttpRequest*, CHttpResponse*, void* context, const std::wstring*,
                       std::uint64_t length, std::uint64_t sofar, std::uint32_t) {
        auto* s = static_cast<Seen*>(context);
        s->length = length;
        s->sofar = sofar;
        return ++s->calls < 3;
    };
    EXPECT_FALSE(Make("/bytes/5000")->SendAndRead(nullptr, progress, &seen, nullptr, -1));
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(seen.length, 5000u);
    EXPECT_EQ(seen.sofar, 768u);
}

TEST_F(HttpClientTest, DownloadKeepsFileOnErrorAndReplacesItOnSuccess) {
    const std::wstring target = m_folder + L"数据/file.bin";
    std::filesystem::create_directories(np::ResolvePath(m_folder + L"数据"));
    std::ofstream(np::ResolvePath(target), std::ios::binary) << std::string(3000, 'k');
    EXPECT_FALSE(DownloadToFile(Make("/status/404"), target, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReadText(np::ResolvePath(target)), std::string(3000, 'k'));

    std::shared_ptr<CHttpResponse> response;
    ASSERT_TRUE(DownloadToFile(Make("/bytes/700"), target, nullptr, nullptr, &response));
    EXPECT_EQ(response->StatusCode(), 200);
    const std::string got = ReadText(np::ResolvePath(target));
    ASSERT_EQ(got.size(), 700u);
    EXPECT_EQ(static_cast<unsigned char>(got[699]), (699 * 7) & 0xFF);

    // A new folder is made on the way.
    const std::wstring fresh = m_folder + L"new/sub/f.bin";
    ASSERT_TRUE(DownloadToFile(Make("/bytes/10"), fresh, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReadText(np::ResolvePath(fresh)).size(), 10u);
}

TEST_F(HttpClientTest, CustomProxyCarriesPlainHttpWithCredentials) {
    LocalHttpServer proxy("proxy", {"TEST_PROXY_CREDENTIALS=user:pa:ss"});
    ASSERT_NE(proxy.Port(), 0);
    WriteProxyIni("[proxy_info]\nproxy_type=custom_porxy\nip=127.0.0.1\nport=" +
                  std::to_string(proxy.Port()) + "\nuser=user\n");
    std::shared_ptr<CHttpResponse> response;
    ASSERT_TRUE(Make("/echo")->Send(response));
    EXPECT_EQ(response->StatusCode(), 407);

    ASSERT_TRUE(CHttpProxySettings::SavePassword(L"pa:ss"));
    GetHttpProxySettings().Load();
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(Make("/echo")->SendAndRead(&reply, nullptr, nullptr, &response, -1));
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(Parse(reply)["headers"]["x-via-test-proxy"][0].asString(), "1");
    CHttpProxySettings::SavePassword(L"");
}

TEST_F(HttpClientTest, ProxyListAppliesPerScheme) {
    LocalHttpServer proxy("proxy");
    ASSERT_NE(proxy.Port(), 0);
    const std::wstring address = L"127.0.0.1:" + std::to_wstring(proxy.Port());
    const struct {
        std::wstring list;
        bool viaProxy;
    } cases[] = {
        {L"http=http://" + address, true},
        {L"https=https://" + address, false},  // an https-only proxy leaves plain http direct
        {address, true},
    };
    for (const auto& c : cases) {
        auto request = Make("/echo");
        request->m_proxy = c.list;
        std::vector<std::uint8_t> reply;
        ASSERT_TRUE(request->SendAndRead(&reply, nullptr, nullptr, nullptr, -1));
        EXPECT_EQ(Parse(reply)["headers"].isMember("x-via-test-proxy"), c.viaProxy) << WideToUtf8(c.list);
    }
}

}  // namespace
