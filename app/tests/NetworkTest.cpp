// URL escaping, request signatures (checked against digests computed here with OpenSSL), the
// stored device location, the URL table, proxy settings and libcurl transfers against a local
// server and proxy.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "app/CurlTransfer.h"
#include "app/DeviceInfo.h"
#include "app/HttpFormField.h"
#include "app/HttpProxySettings.h"
#include "app/JsonHelpers.h"
#include "app/ProductUrlDef.h"
#include "app/RequestSign.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"
#include "platform/core/Registry.h"

namespace {

// Takes the length from the string, so embedded zeros are digested too, and writes two lower-case
// digits for each byte, high nibble first: 0xA7 gives "a7". The signature tests compare against
// this text exactly, so letter case and digit order matter.
std::string OpenSslMd5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Base64Std(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the zero that
    // EVP_EncodeBlock appends: 4 bytes need 4 * 2 + 1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the terminating zero, so this cuts off the spare byte.
    out.resize(static_cast<size_t>(n));
    return out;
}

// Expects Base64 in whole groups of four with no line breaks inside. The buffer is as long as the
// text, which is enough because four characters give at most three bytes.
std::string Base64Decode(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the bytes that padding stands for; drop one per "=".
    size_t size = static_cast<size_t>(n);
    // For "QQ==" EVP_DecodeBlock reports 3 bytes; the two padding signs bring that down to 1, the
    // letter "A".
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) {
        --size;
    }
    out.resize(size);
    return out;
}

// Runs each test with its own registry and machine folders, no proxy variables, default curl
// limits and an empty proxy file. The limits and the proxy settings are reached through free
// functions and outlive a single test, so they are reset both before and after it.
class NetworkTest : public TempFolderTest {
protected:
    // The base set-up comes first because the folders below are built from m_dir.
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        const std::string reg = (m_dir / "registry").string();
        const std::string machine = (m_dir / "machine").string();
        std::filesystem::create_directories(reg);
        std::filesystem::create_directories(machine);
        ::setenv("NP_REGISTRY_DIR", reg.c_str(), 1);
        ::setenv("NP_MACHINE_DIR", machine.c_str(), 1);
        // libcurl reads proxy variables from the environment by itself, so one set on the build
        // machine could reroute the transfers. Both letter cases are cleared because it looks at
        // both for most of these names.
        for (const char* var : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            ::unsetenv(var);
        }
        SetCurlLimits(TCurlLimits());
        WriteProxyIni("");
    }
    // The reset writes the proxy file again, so it has to run before the base class tears down its
    // folder.
    void TearDown() override {
        SetCurlLimits(TCurlLimits());
        WriteProxyIni("");
        TempFolderTest::TearDown();
    }

    // Maps a path as the application writes it to one that std::filesystem can open, so that tests
    // can inspect the files directly.
    static std::filesystem::path Native(const std::wstring& path) { return np::ResolvePath(path); }

    // Replaces the proxy settings and reloads them. The password file is deleted first so that a
    // password from an earlier step cannot carry over; remove accepts a missing file. The
    // temporary stream is closed at the end of its statement, so Load sees the finished text. An
    // empty text leaves an empty file, not a missing one.
    void WriteProxyIni(const std::string& text) {
        std::filesystem::remove(Native(CHttpProxySettings::GetPasswordFilePath()));
        std::ofstream(Native(CHttpProxySettings::GetFilePath()), std::ios::binary | std::ios::trunc) << text;
        GetHttpProxySettings().Load();
    }

    // A parse error is recorded as a failure but does not stop the caller, because the ASSERT
    // macros cannot be used in a function that returns a value.
    static Json::Value Parse(const std::string& text) {
        Json::Value value;
        EXPECT_TRUE(ParseJsonString(text, value)) << text;
        return value;
    }
};

TEST(UrlEncodeTest, EscapesReservedAndNonAsciiBytes) {
    // Text is escaped byte by byte in its UTF-8 form with lower-case hex: U+00E4 is the bytes c3
    // a4 and becomes %c3%a4. A percent sign passes through unchanged, so "%41" is not escaped a
    // second time.
    const struct {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"a b", L"a%20b"},
        {L"x&y=z", L"x%26y%3dz"},
        {L"\u00e4", L"%c3%a4"},
        {L"%41", L"%41"},
        {L"", L""},
        {L"\t\x7f", L"%09%7f"},
        {L"AZaz09!'()*-./:_~", L"AZaz09!'()*-./:_~"},
        {L"\"#$+,;<>?@[\\]^`{|}", L"%22%23%24%2b%2c%3b%3c%3e%3f%40%5b%5c%5d%5e%60%7b%7c%7d"},
        {L"上海", L"%e4%b8%8a%e6%b5%b7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.in), c.out) << WideToUtf8(c.in);
    }
}

TEST(SignQueryStringTest, SortsDistinctItemsAndAppendsKey) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    // The second column is the text that gets hashed, before the key is appended with no
    // separator. Whole items are compared, not just their names, which is why a1=x comes before
    // a=x. Repeated and empty items drop out: "a=1&&b=2" signs as "a=1&b=2".
    const struct {
        std::wstring query;
        std::string signedText;
    } cases[] = {
        {L"b=2&a=1", "a=1&b=2"},
        {L"a=1&b=2", "a=1&b=2"},
        {L"a=x&a1=x", "a1=x&a=x"},  // the digit sorts before "="
        {L"a=1&Z=1", "Z=1&a=1"},    // upper case first
        {L"a=1&a=1", "a=1"},
        {L"a=1&&b=2", "a=1&b=2"},
        {L"&a=1", "a=1"},
        {L"", ""},
        {L"name=图纸", WideToAnsi(L"name=图纸")},  // unescaped text is signed in the ANSI code page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignQueryString(c.query, Utf8ToWide(key)),
                  L"&sign=" + Utf8ToWide(OpenSslMd5Hex(c.signedText + key)))
            << WideToUtf8(c.query);
    }
    // The empty query above still gets a digest, that of the key alone. With no key either, the
    // value stays blank rather than becoming the MD5 of empty text.
    EXPECT_EQ(SignQueryString(L"", L""), L"&sign=");
}

TEST_F(NetworkTest, SignedJsonBodyCarriesExtAndSignature) {
    // This map is both input and output: the call writes the final time and ext back into it, as
    // the end of the test checks. time appears here as text and in ints as a number, and the
    // number wins.
    std::map<std::string, std::string> strings{
        {"dir", "logs"}, {"prefix", "p"}, {"product", "x"}, {"sk", "s"}, {"time", "text"}};
    const std::map<std::string, std::int32_t> ints{{"time", 1700000000}};
    const std::map<std::string, std::string> extra{{"note", WideToAnsi(L"图纸")}, {"product", "overridden"}};
    const std::string key = "fedcba9876543210fedcba9876543210";
    std::string body;
    ASSERT_TRUE(SignJsonRequest(strings, ints, extra, key, body));
    // Stops the test here if the body is empty, since back() on an empty string is undefined.
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back(), '\n');
    EXPECT_EQ(body.find('\n'), body.size() - 1) << "one line";

    const Json::Value root = Parse(body);
    // JsonCpp returns member names in sorted order, so this compares the set of fields and not the
    // order in which they were written.
    EXPECT_EQ(root.getMemberNames(),
              (std::vector<std::string>{"dir", "ext", "prefix", "product", "sign", "sk", "time"}));
    EXPECT_TRUE(root["time"].isIntegral());
    EXPECT_EQ(root["time"].asUInt(), 1700000000u);

    // ext is a string that contains JSON, not a nested object, so it needs a parse of its own. The
    // exact text is kept because the signature covers it character for character.
    const std::string extText = root["ext"].asString();
    EXPECT_NE(extText.back(), '\n');
    const Json::Value ext = Parse(extText);
    // The note went in as ANSI code page text and comes out as UTF-8.
    EXPECT_EQ(ext["note"].asString(), "图纸");
    EXPECT_EQ(ext["product"].asString(), "voduvoNorvo");  // device information wins
    EXPECT_TRUE(ext["os"].isIntegral());
    EXPECT_TRUE(ext["day"].isIntegral());

    // Rebuilds what was signed: the items in key order, unescaped, with time in decimal and the
    // key attached directly to the last value. A change in the spacing of ext alone would alter
    // the digest.
    const std::string signedText =
        "dir=logs&ext=" + extText + "&prefix=p&product=x&sk=s&time=1700000000" + key;
    EXPECT_EQ(root["sign"].asString(), OpenSslMd5Hex(signedText));
    EXPECT_EQ(strings["time"], "1700000000");
    EXPECT_EQ(strings["ext"], extText);

    // With an empty key the call still succeeds, but the body carries no sign member.
    std::map<std::string, std::string> unsignedStrings{{"a", "1"}};
    ASSERT_TRUE(SignJsonRequest(unsignedStrings, {}, {}, "", body));
    EXPECT_FALSE(Parse(body).isMember("sign"));
}

TEST_F(NetworkTest, DeviceLocationFromRegistry) {
    const std::wstring key = L"SOFTWARE\\NorvoPlanoraQev";
    // Missing: the empty record is written and no location is sent.
    Json::Value info(Json::objectValue);
    AddDeviceInfo(info);
    EXPECT_FALSE(info.isMember("location"));
    EXPECT_EQ(info["product"].asString(), "voduvoNorvo");
    wchar_t stored[1024] = {};
    // Holds the buffer's capacity in bytes on the way in and the size of the stored value on the
    // way out.
    DWORD bytes = sizeof stored;
    ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DGI", nullptr, stored, &bytes), ERROR_SUCCESS);
    std::wstring storedText(stored);
    // EVP_DecodeBlock rejects line breaks in the middle of the text, so any in the stored value
    // are removed before decoding.
    std::erase(storedText, L'\r');
    std::erase(storedText, L'\n');
    const std::string decoded = Base64Decode(WideToUtf8(storedText));
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.back(), '\0') << "stored with its terminating zero";
    // c_str() makes the parser stop at the stored terminating zero, so it receives the JSON alone.
    const Json::Value empty = Parse(decoded.c_str());
    EXPECT_EQ(empty["city"].asString(), "");
    EXPECT_EQ(empty.size(), 7u);

    // A filled record gives the escaped city.
    const std::string filled = std::string(R"({"city":"上海 浦东","isp":"x"})") + '\0';
    // The record is encoded together with its trailing zero, the same form as the empty record
    // checked above.
    const std::wstring text = Utf8ToWide(Base64Std(filled));
    // The registry size is in bytes and counts the terminating wide zero, hence the + 1 before the
    // multiplication.
    SHSetValueW(HKEY_CURRENT_USER, key.c_str(), L"DGI", REG_SZ, text.c_str(),
                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    info = Json::Value(Json::objectValue);
    AddDeviceInfo(info);
    EXPECT_EQ(info["location"].asString(), "%e4%b8%8a%e6%b5%b7%20%e6%b5%a6%e4%b8%9c");

    // Not Base64: no location, and the value is left as it is.
    SHSetValueW(HKEY_CURRENT_USER, key.c_str(), L"DGI", REG_SZ, L"@@@@", 5 * sizeof(wchar_t));
    // Starts from a new object, since the previous one already holds a location that could be
    // mistaken for a result of this call.
    info = Json::Value(Json::objectValue);
    AddDeviceInfo(info);
    EXPECT_FALSE(info.isMember("location"));
    // The earlier read replaced the capacity with the size of the value it found, so it is set
    // back before the buffer is used again.
    bytes = sizeof stored;
    SHGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DGI", nullptr, stored, &bytes);
    EXPECT_EQ(std::wstring(stored), L"@@@@");
}

TEST(DeviceLocationTest, ParsesObjectsOfPlainValuesOnly) {
    // Unknown members are accepted and null counts as an empty record, but one nested value
    // rejects the whole text. In the fourth case city is a plain "a", yet the record's city must
    // remain empty.
    const struct {
        const char* json;
        bool ok;
        const wchar_t* city;
    } cases[] = {
        {R"({"city":"杭州","extra":1,"country":"中国"})", true, L"杭州"},
        {"null", true, L""},
        {R"({"city":{"name":"x"}})", false, L""},
        {R"({"city":"a","list":[1]})", false, L""},
        {"[1,2]", false, L""},
        {"not json", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        TDeviceLocation record;
        EXPECT_EQ(ParseDeviceLocation(record, c.json), c.ok);
        EXPECT_EQ(record.city, c.city);
        if (c.ok) {
            EXPECT_EQ(record.json, c.json);
        }
    }
    std::map<std::wstring, std::wstring> map;
    Json::Value number(Json::objectValue);
    // A number is a plain value too and arrives in the map as its decimal text.
    number["n"] = 5;
    ASSERT_TRUE(JsonObjectToStringMap(number, map));
    EXPECT_EQ(map[L"n"], L"5");

    // With just the city filled in, the written object still has seven members, as many as the
    // empty record in the registry test.
    TDeviceLocation fresh;
    fresh.city = L"上海";
    const Json::Value written = [&] {
        Json::Value v;
        EXPECT_TRUE(ParseJsonString(DeviceLocationToJson(fresh), v));
        return v;
    }();
    EXPECT_EQ(written.size(), 7u);
    EXPECT_EQ(written["city"].asString(), "上海");
}

TEST(ProductUrlDefTest, HostSetsShareThePaths) {
    // Both objects are built by the same class and differ in the host set passed in. The checks
    // below separate addresses that follow the host set, such as the login page, from those that
    // are equal for both, such as the font download.
    const CQJProductUrlDef test(CQJProductUrlDef::TestHosts());
    const CQJProductUrlDef production(CQJProductUrlDef::ProductionHosts());
    EXPECT_EQ(test.GetUploadPolicyUrl(),
              CQJProductUrlDef::TestHosts().api + L"/uoss/client/v1/upload/policy");
    EXPECT_EQ(production.GetReportLogUrl(), CQJProductUrlDef::ProductionHosts().log + L"/v1/log");
    EXPECT_EQ(test.GetReportLogUrl().rfind(L"http://", 0), 0u);
    EXPECT_EQ(test.GetFontDownloadUrl(), production.GetFontDownloadUrl());
    EXPECT_EQ(test.GetHomePageUrl(), production.GetHomePageUrl());
    EXPECT_NE(test.GetHomePageUrl().back(), L'/');
    EXPECT_EQ(test.GetProtocolUrl(), production.GetProtocolUrl());
    EXPECT_TRUE(test.GetBlankUrlA().empty());
    EXPECT_TRUE(production.GetBlankUrlB().empty());
    EXPECT_EQ(test.GetTaskStatusUrl(), test.GetConvertStatusUrl());
    EXPECT_NE(test.GetLoginPageUrl(), production.GetLoginPageUrl());
}

TEST(HttpFormFieldTest, OwnershipFollowsTheBorrowedFlag) {
    // Declared outside the inner block so that it outlives the fields. Their destructors run at
    // the closing brace, and the comparison afterwards shows whether the borrowed bytes were
    // touched.
    std::vector<std::uint8_t> shared{1, 2, 3};
    {
        std::vector<THttpFormField> fields;
        AppendHttpFormField("id", "v", &fields);
        THttpFormField borrowed;
        borrowed.kind = false;
        borrowed.borrowed = true;
        borrowed.name = "a.bin";
        borrowed.data = shared.data();
        borrowed.size = 3;
        fields.push_back(std::move(borrowed));
        THttpFormField owned;
        owned.kind = false;
        // borrowed is not set here, so the field takes over this array and releases it. The memory
        // comes from new[], which fixes the way it has to be freed.
        owned.data = new std::uint8_t[4]{9, 9, 9, 9};
        owned.size = 4;
        // A growing vector relocates the fields it already holds, so ownership has to travel with
        // each move and leave the source empty; otherwise two fields would free the same array.
        fields.push_back(std::move(owned));
        EXPECT_EQ(owned.data, nullptr);  // moved-from fields own nothing
        ASSERT_EQ(fields.size(), 3u);
        // A text field has kind set and leaves data and size unused, while the two binary fields
        // above clear kind.
        EXPECT_TRUE(fields[0].kind);
        EXPECT_EQ(fields[0].data, nullptr);
        EXPECT_EQ(fields[0].size, 0);
    }
    // The borrowed buffer is intact (the sanitizer build also sees the owned one freed once).
    EXPECT_EQ(shared, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(NetworkTest, ProxySettingsKinds) {
    // The type is matched exactly: custom_porxy selects kCustom, while the other spelling,
    // different letter case or text without sections gives kNone.
    const struct {
        const char* ini;
        int kind;
    } cases[] = {
        {"[proxy_info]\nproxy_type=custom_porxy\nip=10.0.0.1\nport=3128\n", CHttpProxySettings::kCustom},
        {"[proxy_info]\nproxy_type=custom_proxy\nip=10.0.0.1\nport=3128\n", CHttpProxySettings::kNone},
        {"[proxy_info]\nproxy_type=ie_proxy\n", CHttpProxySettings::kSystem},
        {"[proxy_info]\nproxy_type=Custom_Porxy\n", CHttpProxySettings::kNone},
        {"garbage without sections", CHttpProxySettings::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteProxyIni(c.ini);
        EXPECT_EQ(GetHttpProxySettings().GetKind(), c.kind);
    }
    WriteProxyIni("[proxy_info]\nproxy_type=custom_porxy\nip=10.0.0.1\nport=3128\n");
    EXPECT_EQ(GetHttpProxySettings().GetInfo().host, L"10.0.0.1");
    EXPECT_EQ(GetHttpProxySettings().GetInfo().port, L"3128");

    std::filesystem::remove(Native(CHttpProxySettings::GetFilePath()));
    // Loading without a file falls back to kNone and also creates the file, which the last check
    // relies on.
    GetHttpProxySettings().Load();
    EXPECT_EQ(GetHttpProxySettings().GetKind(), CHttpProxySettings::kNone);
    EXPECT_TRUE(std::filesystem::exists(Native(CHttpProxySettings::GetFilePath())));
}

TEST_F(NetworkTest, ProxyPasswordMovesToOwnerOnlyFile) {
    WriteProxyIni("[proxy_info]\nproxy_type=custom_porxy\nip=h\nport=1\nuser=u\npassword=s3cr:et\n");
    // Load takes the password out of the ini text and keeps it available through GetInfo; the next
    // check reads the file itself to see that it is gone from there.
    EXPECT_EQ(GetHttpProxySettings().GetInfo().password, L"s3cr:et");
    EXPECT_EQ(ReadText(Native(CHttpProxySettings::GetFilePath())).find("s3cr"), std::string::npos);
    namespace fs = std::filesystem;
    const fs::path secret = Native(CHttpProxySettings::GetPasswordFilePath());
    // A lambda, so that each call reads the rights from disk again. The mask keeps the read, write
    // and execute bits and drops the special ones and the file type.
    const auto rights = [&] { return fs::status(secret).permissions() & fs::perms::all; };
    EXPECT_EQ(rights(), fs::perms::owner_read | fs::perms::owner_write);
    // Rights widened by hand are taken back on the next load.
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    GetHttpProxySettings().Load();
    EXPECT_EQ(GetHttpProxySettings().GetInfo().password, L"s3cr:et");
    EXPECT_EQ(rights(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(CHttpProxySettings::SavePassword(L""));
    // Reloading makes the check depend on what was saved to disk and not on the copy already in
    // memory. An empty password reads back as none.
    GetHttpProxySettings().Load();
    EXPECT_TRUE(GetHttpProxySettings().GetInfo().password.empty());
}

TEST_F(NetworkTest, RequestHeadersAgentRefererCookieAndBody) {
    LocalHttpServer server("server");
    ASSERT_NE(server.Port(), 0);
    // Header names are matched with their exact case when looking for a caller's agent.
    // "User-Agent" replaces the default, while "user-agent" is sent beside it, so the server
    // receives two values in the third case.
    const struct {
        THttpHeaderMap headers;
        std::vector<std::string> agents;
    } cases[] = {
        {{}, {kDefaultUserAgent}},
        {{{"User-Agent", "mine"}}, {"mine"}},
        {{{"user-agent", "mine"}}, {"mine", kDefaultUserAgent}},
    };
    for (const auto& c : cases) {
        std::string reply;
        long status = 0;
        ASSERT_TRUE(CurlPerformRequest(server.Url("/echo").c_str(), nullptr, reply, nullptr, &c.headers,
                                       &status, false, nullptr));
        EXPECT_EQ(status, 200);
        const Json::Value echo = Parse(reply);
        std::vector<std::string> agents;
        for (const Json::Value& v : echo["headers"]["user-agent"]) {
            agents.push_back(v.asString());
        }
        // Both lists are sorted because the test does not depend on the order in which the two
        // agent headers arrive.
        std::sort(agents.begin(), agents.end());
        std::vector<std::string> expected = c.agents;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(agents, expected);
        EXPECT_EQ(echo["headers"]["referer"][0].asString(), "https://www.norvoplanora.com/");
    }

    const THttpHeaderMap headers{{"X-Empty", ""}, {"X-Set", "1"}};
    // The explicit length of 8 keeps the zero byte and the x behind it; built from the literal
    // alone, the string would end after "b=".
    const std::string body = std::string("a=1&b=\0x", 8);
    std::string reply;
    long status = 0;
    ASSERT_TRUE(CurlPerformRequest(server.Url("/echo").c_str(), &body, reply, "sid=42", &headers, &status,
                                   true, nullptr));
    const Json::Value echo = Parse(reply);
    EXPECT_EQ(echo["method"].asString(), "POST");
    EXPECT_EQ(echo["body"].asString(), body);
    // A header with an empty value is left out of the request altogether, not sent blank.
    EXPECT_FALSE(echo["headers"].isMember("x-empty"));
    EXPECT_EQ(echo["headers"]["x-set"][0].asString(), "1");
    EXPECT_EQ(echo["headers"]["cookie"][0].asString(), "sid=42");
}

TEST_F(NetworkTest, MultipartFormIsParsedBackByTheServer) {
    LocalHttpServer server("server");
    ASSERT_NE(server.Port(), 0);
    std::vector<THttpFormField> form;
    AppendHttpFormField("OSSAccessKeyId", "id-1", &form);
    AppendHttpFormField("policy", "eyJ9", &form);
    // These eight bytes include a zero, a byte above 127 and a line break followed by two dashes,
    // which is how a multipart boundary starts. Code that treats the content as text or searches
    // it carelessly would cut it short.
    const std::string bytes("\x00\x01\xff\r\n--x", 8);
    THttpFormField file;
    file.kind = false;
    file.borrowed = true;
    file.name = "图纸.dwg";
    // The field points into bytes and does not own it, so bytes has to live until the transfer is
    // finished. The cast only satisfies the pointer type.
    file.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
    file.size = static_cast<std::int32_t>(bytes.size());
    form.push_back(std::move(file));

    std::string reply;
    long status = 0;
    ASSERT_TRUE(CurlPerformRequest(server.Url("/multipart").c_str(), nullptr, reply, nullptr, nullptr,
                                   &status, true, &form));
    ASSERT_EQ(status, 200);
    const Json::Value parts = Parse(reply);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["name"].asString(), "OSSAccessKeyId");
    // The server returns the part contents as Base64, because raw bytes such as 0xff cannot stand
    // in a JSON string.
    EXPECT_EQ(Base64Decode(parts[0]["data"].asString()), "id-1");
    EXPECT_EQ(parts[1]["name"].asString(), "policy");
    // The binary field's own name travels as the file name; the part itself is called "file". It
    // stays last, in the order of the vector.
    EXPECT_EQ(parts[2]["name"].asString(), "file");
    EXPECT_EQ(parts[2]["filename"].asString(), "图纸.dwg");
    EXPECT_EQ(Base64Decode(parts[2]["data"].asString()), bytes);
}

TEST_F(NetworkTest, RedirectsAreFollowedUpToTheLimit) {
    LocalHttpServer server("server");
    ASSERT_NE(server.Port(), 0);
    // Twenty hops is the last count that succeeds; with 21 the call itself returns false instead
    // of handing back the redirect as an answer.
    const struct {
        int hops;
        bool ok;
    } cases[] = {{3, true}, {20, true}, {21, false}};
    for (const auto& c : cases) {
        std::string reply;
        long status = 0;
        const bool ok = CurlPerformRequest(server.Url("/redirect/" + std::to_string(c.hops)).c_str(), nullptr,
                                           reply, nullptr, nullptr, &status, false, nullptr);
        EXPECT_EQ(ok, c.ok) << c.hops;
        if (c.ok) {
            EXPECT_EQ(reply, "landed");
        }
    }
    // Error statuses are answers, not failures.
    std::string reply;
    long status = 0;
    EXPECT_TRUE(CurlPerformRequest(server.Url("/status/404").c_str(), nullptr, reply, nullptr, nullptr,
                                   &status, false, nullptr));
    EXPECT_EQ(status, 404);
}

TEST_F(NetworkTest, SlowTransferTimesOut) {
    LocalHttpServer server("server");
    ASSERT_NE(server.Port(), 0);
    // The shorter limit applies to later transfers of both kinds, the request and the download
    // below, until TearDown restores the defaults.
    TCurlLimits limits;
    limits.totalTimeoutMs = 700;
    SetCurlLimits(limits);
    std::string reply;
    EXPECT_FALSE(CurlPerformRequest(server.Url("/slow").c_str(), nullptr, reply, nullptr, nullptr, nullptr,
                                    false, nullptr));
    const std::wstring target = m_folder + L"slow.bin";
    EXPECT_FALSE(CurlDownloadToFile(server.Url("/slow"), target, "", {}, nullptr));
    EXPECT_FALSE(std::filesystem::exists(Native(target))) << "a failed download leaves no file";
}

TEST_F(NetworkTest, DownloadReplacesTheWholeFile) {
    LocalHttpServer server("server");
    ASSERT_NE(server.Port(), 0);
    const std::wstring target = m_folder + L"下载/out.bin";
    std::filesystem::create_directories(Native(m_folder + L"下载"));
    // The old file is longer than the new content, 5000 bytes against 1000, so writing over it
    // without truncating would leave 4000 old bytes at the end.
    std::ofstream(Native(target), std::ios::binary) << std::string(5000, 'z');
    long status = 0;
    ASSERT_TRUE(CurlDownloadToFile(server.Url("/bytes/1000"), target, "", {}, &status));
    EXPECT_EQ(status, 200);
    const std::string got = ReadText(Native(target));
    ASSERT_EQ(got.size(), 1000u) << "no stale tail of the older file";
    for (size_t i = 0; i < got.size(); ++i) {
        // Byte i must be i * 7 modulo 256: for i = 37 that is 259, which gives 3. The cast is
        // needed because plain char may be signed and values above 127 would then compare as
        // negative.
        ASSERT_EQ(static_cast<unsigned char>(got[i]), (i * 7) & 0xFF) << i;
    }
    // Missing parent folders are not created, so the download fails; an empty address fails as
    // well.
    EXPECT_FALSE(
        CurlDownloadToFile(server.Url("/bytes/1"), m_folder + L"no/such/folder/x.bin", "", {}, &status));
    EXPECT_FALSE(CurlDownloadToFile("", target, "", {}, &status));
}

TEST_F(NetworkTest, CustomProxyRoutesRequests) {
    LocalHttpServer server("server");
    LocalHttpServer open("proxy");
    // The password holds a colon and an at sign, characters that would be misread if it were
    // pasted unescaped into a proxy address.
    LocalHttpServer guarded("proxy", {"TEST_PROXY_CREDENTIALS=planner:p@ss:w0rd"});
    ASSERT_NE(server.Port(), 0);
    ASSERT_NE(open.Port(), 0);
    ASSERT_NE(guarded.Port(), 0);
    // Clears status before each transfer so that an earlier 200 cannot satisfy a later check. The
    // transfer must succeed even when the proxy refuses it, since a 407 is still an answer.
    auto fetch = [&](long& status) {
        std::string reply;
        status = 0;
        EXPECT_TRUE(CurlPerformRequest(server.Url("/echo").c_str(), nullptr, reply, nullptr, nullptr, &status,
                                       false, nullptr));
        return reply;
    };
    long status = 0;

    // No proxy: straight to the server.
    EXPECT_FALSE(Parse(fetch(status))["headers"].isMember("x-via-test-proxy"));

    const std::string openIni =
        "[proxy_info]\nproxy_type=custom_porxy\nip=127.0.0.1\nport=" + std::to_string(open.Port()) + "\n";
    WriteProxyIni(openIni);
    Json::Value echo = Parse(fetch(status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(echo["headers"]["x-via-test-proxy"][0].asString(), "1");

    // The correctly spelled type is not the custom proxy.
    WriteProxyIni("[proxy_info]\nproxy_type=custom_proxy\nip=127.0.0.1\nport=" + std::to_string(open.Port()) +
                  "\n");
    EXPECT_FALSE(Parse(fetch(status))["headers"].isMember("x-via-test-proxy"));

    const std::string guardedIni =
        "[proxy_info]\nproxy_type=custom_porxy\nip=127.0.0.1\nport=" + std::to_string(guarded.Port()) +
        "\nuser=planner\n";
    WriteProxyIni(guardedIni);
    fetch(status);
    EXPECT_EQ(status, 407) << "no password stored: no credentials sent";

    // This call deletes the password file, so the password has to be saved after it, and a second
    // Load is needed to bring it into the settings.
    WriteProxyIni(guardedIni);
    ASSERT_TRUE(CHttpProxySettings::SavePassword(L"p@ss:w0rd"));
    GetHttpProxySettings().Load();
    echo = Parse(fetch(status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(echo["headers"]["x-via-test-proxy"][0].asString(), "1");
    // The credentials are for the proxy alone and must not be passed on to the server behind it.
    EXPECT_FALSE(echo["headers"].isMember("proxy-authorization"));
}

TEST_F(NetworkTest, SystemProxyIsTheEnvironmentsAndNoProxyIsDirect) {
    LocalHttpServer server("server");
    LocalHttpServer proxy("proxy");
    ASSERT_NE(server.Port(), 0);
    ASSERT_NE(proxy.Port(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ::setenv("http_proxy", address.c_str(), 1);
    // The variable stays set through all three cases. The last two therefore show that having no
    // proxy type switches the environment's proxy off, instead of leaving libcurl to pick it up by
    // default.
    const struct {
        const char* ini;
        bool viaProxy;
    } cases[] = {
        {"[proxy_info]\nproxy_type=ie_proxy\n", true},
        {"[proxy_info]\nproxy_type=\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteProxyIni(c.ini);
        std::string reply;
        long status = 0;
        ASSERT_TRUE(CurlPerformRequest(server.Url("/echo").c_str(), nullptr, reply, nullptr, nullptr, &status,
                                       false, nullptr));
        EXPECT_EQ(Parse(reply)["headers"].isMember("x-via-test-proxy"), c.viaProxy);
    }
    ::unsetenv("http_proxy");
}

}  // namespace
