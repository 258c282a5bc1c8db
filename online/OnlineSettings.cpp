#include "online/OnlineSettings.h"

#include <cstdlib>
#include <mutex>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

std::mutex g_lock;
std::shared_ptr<CQJProductUrlDef> g_urls;
TRequestTiming g_timing;

std::string KeyFromEnvironment(const char* name, const char* builtIn) {
    const char* value = std::getenv(name);
    return value && std::string(value).size() == 32 ? std::string(value) : std::string(builtIn);
}

// NP_ONLINE_HOST, when set, replaces every host of the URL table (a local stand-in of the services).
std::shared_ptr<CQJProductUrlDef> UrlDefFromEnvironment() {
    const char* value = std::getenv("NP_ONLINE_HOST");
    if (!value || !*value) {
        return nullptr;
    }
    const std::wstring host = Utf8ToWide(value);
    return std::make_shared<CQJProductUrlDef>(TUrlHosts{host, host, host, host, host});
}

}  // namespace

std::shared_ptr<CQJProductUrlDef> GetOnlineUrlDef() {
    std::lock_guard guard(g_lock);
    if (g_urls) {
        return g_urls;
    }
    std::shared_ptr<CQJProductUrlDef> fromEnvironment = UrlDefFromEnvironment();
    return fromEnvironment ? fromEnvironment : GetProductUrlDef();
}

void SetOnlineUrlDef(std::shared_ptr<CQJProductUrlDef> urls) {
    std::lock_guard guard(g_lock);
    g_urls = std::move(urls);
}

TRequestTiming GetRequestTiming() {
    std::lock_guard guard(g_lock);
    return g_timing;
}

void SetRequestTiming(const TRequestTiming& timing) {
    std::lock_guard guard(g_lock);
    g_timing = timing;
}

bool IsDevEnvironment() {
    return PathFileExistsW(GetExeDirPath(L"dev.data").c_str()) != FALSE;
}

std::string GetCloudSignKeyId() {
    return IsDevEnvironment() ? "qx" : "tu";
}

std::string GetCloudSignKey() {
    return IsDevEnvironment()
               ? KeyFromEnvironment("NP_CLOUD_SIGN_KEY_DEV", "d7Kq2VwX9mLp4RtZ8sNc3YbH6fJg1UeA")
               : KeyFromEnvironment("NP_CLOUD_SIGN_KEY", "T5hM8xQz2LkW7pVr4NcB9sYd3GfJ6aEu");
}

TObjectStorageTarget GetObjectStorageTarget() {
    const bool dev = IsDevEnvironment();
    TObjectStorageTarget target;
    const char* endpoint = std::getenv("NP_OSS_ENDPOINT");
    const char* bucket = std::getenv("NP_OSS_BUCKET");
    target.endpoint = endpoint && *endpoint ? endpoint
                      : dev                 ? "oss-cn-hangzhou.aliyuncs.com"
                                            : "oss-accelerate.aliyuncs.com";
    target.bucket = bucket && *bucket ? bucket : dev ? "norvoplanora-cloud-test" : "norvoplanora-cloud";
    // The callback goes to the web API host of the URL table.
    std::string api = WideToUtf8(GetOnlineUrlDef()->GetUploadPolicyUrl());
    const std::size_t scheme = api.find("://");
    const std::size_t path = api.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path != std::string::npos) {
        api.resize(path);
    }
    target.callbackUrl = api + "/uoss/client/upload/callback";
    return target;
}

namespace {

std::wstring EnvText(const char* name, const wchar_t* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? Utf8ToWide(value) : std::wstring(fallback);
}

TWebEngineSettings DefaultWebEngineSettings() {
    TWebEngineSettings s;
    s.archiveUrl = EnvText("NP_WEBENGINE_ARCHIVE_URL", L"https://download.norvoplanora.com/mirel/cef.7z");
    s.expectedDigest = WideToUtf8(EnvText("NP_WEBENGINE_DIGEST", L""));
    for (const std::wstring& name : SplitString(EnvText("NP_WEBENGINE_SIBLINGS", L""), L";")) {
        if (!name.empty()) {
            s.siblingDataFolders.push_back(name);
        }
    }
    s.testPageUrl = EnvText("NP_WEBVIEW_TEST_URL", L"https://www.example.com/");
    return s;
}

std::mutex g_engineLock;
std::unique_ptr<TWebEngineSettings> g_engine;

}  // namespace

TWebEngineSettings GetWebEngineSettings() {
    std::lock_guard guard(g_engineLock);
    if (!g_engine) {
        g_engine = std::make_unique<TWebEngineSettings>(DefaultWebEngineSettings());
    }
    return *g_engine;
}

void SetWebEngineSettings(const TWebEngineSettings& settings) {
    std::lock_guard guard(g_engineLock);
    g_engine = std::make_unique<TWebEngineSettings>(settings);
}
