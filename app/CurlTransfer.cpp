#include "app/CurlTransfer.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "app/HttpProxySettings.h"
#include "app/ProductUrlDef.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

const char kDefaultUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/49.0.2623.110 "
    "Safari/537.36 MirelPDF/49.0.2623.110";

namespace {

std::mutex g_limitsLock;
TCurlLimits g_limits;

void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

size_t AppendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    // A short write makes libcurl stop the transfer, which then fails and removes the file.
    return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(user));
}

bool BuildHeaders(const THttpHeaderMap* headers, bool fullData,
                  std::unique_ptr<curl_slist, SlistDeleter>& list) {
    bool hasAgent = false;
    auto add = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            list.release();
            list.reset(grown);
        }
        return grown != nullptr;
    };
    if (headers) {
        for (const auto& [name, value] : *headers) {
            if (value.empty()) {
                continue;
            }
            hasAgent = hasAgent || name == "User-Agent";
            if (!add(name + ": " + value)) {
                return false;
            }
        }
    }
    if (!hasAgent && !add(std::string("User-Agent: ") + kDefaultUserAgent)) {
        return false;
    }
    if (!fullData && !add("Referer: " + WideToUtf8(GetProductUrlDef()->GetHomePageUrl()) + "/")) {
        return false;
    }
    return true;
}

void ApplyProxy(CURL* curl, bool fullData) {
    if (fullData) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "http://127.0.0.1:8888");
        return;
    }
    CHttpProxySettings& settings = GetHttpProxySettings();
    switch (settings.GetKind()) {
        case CHttpProxySettings::kCustom: {
            const TProxyInfo info = settings.GetInfo();
            const std::string proxy = WideToAnsi(info.host) + ":" + WideToAnsi(info.port);
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
            if (!info.user.empty() && !info.password.empty()) {
                // Name and password go separately so a colon in either cannot shift the split.
                const std::string user = WideToAnsi(info.user);
                const std::string password = WideToAnsi(info.password);
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
            }
            break;
        }
        case CHttpProxySettings::kSystem:
            // The system configuration here is the environment's proxy variables, libcurl's default.
            break;
        default:
            // No proxy means a direct connection, whatever the environment says.
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            break;
    }
}

void ApplyCommon(CURL* curl) {
    const TCurlLimits limits = GetCurlLimits();
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}

bool Perform(CURL* curl, long* status) {
    if (curl_easy_perform(curl) != CURLE_OK) {
        return false;
    }
    if (status) {
        return curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status) == CURLE_OK;
    }
    return true;
}

}  // namespace

void CurlApplyProxySettings(void* curlEasyHandle) {
    ApplyProxy(static_cast<CURL*>(curlEasyHandle), IsFullDataPresent());
}

TCurlLimits GetCurlLimits() {
    std::lock_guard<std::mutex> guard(g_limitsLock);
    return g_limits;
}

void SetCurlLimits(const TCurlLimits& limits) {
    std::lock_guard<std::mutex> guard(g_limitsLock);
    g_limits = limits;
}

bool CurlPerformRequest(const char* url, const std::string* postBody, std::string& reply, const char* cookie,
                        const THttpHeaderMap* headers, long* status, bool post,
                        const std::vector<THttpFormField>* form) {
    if (!url) {
        return false;
    }
    EnsureCurlGlobal();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return false;
    }
    const bool fullData = IsFullDataPresent();
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    if (!BuildHeaders(headers, fullData, headerList)) {
        return false;
    }
    if (headerList) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url);
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (post) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        if (form) {
            mime.reset(curl_mime_init(curl.get()));
            if (!mime) {
                return false;
            }
            for (const THttpFormField& field : *form) {
                curl_mimepart* part = curl_mime_addpart(mime.get());
                if (!part) {
                    return false;
                }
                if (field.kind) {
                    curl_mime_name(part, field.name.c_str());
                    curl_mime_data(part, field.value.data(), field.value.size());
                } else {
                    curl_mime_name(part, "file");
                    curl_mime_filename(part, field.name.c_str());
                    curl_mime_data(part, reinterpret_cast<const char*>(field.data),
                                   field.data && field.size > 0 ? static_cast<size_t>(field.size) : 0);
                }
            }
            curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
        }
        if (postBody) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(postBody->size()));
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->data());
        }
    }
    if (cookie) {
        curl_easy_setopt(curl.get(), CURLOPT_COOKIE, cookie);
    }
    ApplyProxy(curl.get(), fullData);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    ApplyCommon(curl.get());
    return Perform(curl.get(), status);
}

bool CurlDownloadToFile(const std::string& url, const std::wstring& filePath, const std::string& cookie,
                        const THttpHeaderMap& headers, long* status) {
    if (url.empty() || filePath.empty()) {
        return false;
    }
    EnsureCurlGlobal();
    const std::string nativePath = np::ResolvePath(filePath);
    // "wb" truncates an existing file, so no stale tail of an older download survives.
    std::FILE* file = std::fopen(nativePath.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = false;
    {
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        std::unique_ptr<curl_slist, SlistDeleter> headerList;
        const bool fullData = IsFullDataPresent();
        if (curl && BuildHeaders(headers.empty() ? nullptr : &headers, fullData, headerList)) {
            if (headerList) {
                curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
            }
            curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
            if (!cookie.empty()) {
                curl_easy_setopt(curl.get(), CURLOPT_COOKIE, cookie.c_str());
            }
            ApplyProxy(curl.get(), fullData);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file);
            ApplyCommon(curl.get());
            ok = Perform(curl.get(), status);
        }
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(nativePath.c_str());
    }
    return ok;
}
