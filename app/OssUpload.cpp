#include "app/OssUpload.h"

#include <curl/curl.h>
#include <json/value.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/CurlTransfer.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string Base64(const unsigned char* bytes, size_t count) {
    std::string out(4 * ((count + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(count));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string HttpDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

bool IsIpHost(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        return true;
    }
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Percent-escapes everything but unreserved characters and "/" of an object key.
std::string EscapeKey(const std::string& key) {
    std::string out;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += ch;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string StripQuotes(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

struct TOssReply {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names lower-cased
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<TOssReply*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    const size_t colon = line.find(':');
    if (line.rfind("HTTP/", 0) == 0) {
        reply->headers.clear();
    } else if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        size_t start = colon + 1;
        while (start < line.size() && line[start] == ' ') {
            ++start;
        }
        reply->headers[name] = line.substr(start);
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    static_cast<TOssReply*>(user)->body.append(data, size * count);
    return size * count;
}

class COssClient {
public:
    explicit COssClient(const TOssUploadParams& params) : m_params(params) {
        const size_t schemeEnd = params.endpoint.find("://");
        m_scheme = schemeEnd == std::string::npos ? "https" : params.endpoint.substr(0, schemeEnd);
        m_host = schemeEnd == std::string::npos ? params.endpoint : params.endpoint.substr(schemeEnd + 3);
        while (!m_host.empty() && m_host.back() == '/') {
            m_host.pop_back();
        }
        const std::string bareHost = m_host.substr(
            0, m_host.rfind(':') == std::string::npos || m_host.front() == '[' ? m_host.size()
                                                                               : m_host.rfind(':'));
        m_pathStyle = IsIpHost(bareHost);
    }

    // subresources: "uploads", "partNumber=1&uploadId=x" ... in the order the signature wants.
    bool Send(const std::string& verb, const std::string& subresources, const std::string& contentType,
              const std::string& body, const std::map<std::string, std::string>& ossHeaders,
              TOssReply& reply) const {
        const std::string key = EscapeKey(m_params.objectKey);
        const std::string query = subresources.empty() ? std::string() : "?" + subresources;
        const std::string url = m_pathStyle
                                    ? m_scheme + "://" + m_host + "/" + m_params.bucket + "/" + key + query
                                    : m_scheme + "://" + m_params.bucket + "." + m_host + "/" + key + query;
        std::map<std::string, std::string> headers = ossHeaders;
        if (!m_params.securityToken.empty()) {
            headers["x-oss-security-token"] = m_params.securityToken;
        }
        const std::string date = HttpDate();
        std::string toSign = verb + "\n\n" + contentType + "\n" + date + "\n";
        for (const auto& [name, value] : headers) {
            toSign += name + ":" + value + "\n";
        }
        toSign += "/" + m_params.bucket + "/" + m_params.objectKey + query;

        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) {
            return false;
        }
        std::unique_ptr<curl_slist, SlistDeleter> list;
        auto add = [&list](const std::string& line) {
            if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
                list.release();
                list.reset(grown);
            }
        };
        add("Date: " + date);
        add("Content-Type: " + contentType);
        add("Authorization: OSS " + m_params.keyId + ":" + OssSignature(m_params.keySecret, toSign));
        add("Expect:");
        for (const auto& [name, value] : headers) {
            add(name + ": " + value);
        }
        const TCurlLimits limits = GetCurlLimits();
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
        CurlApplyProxySettings(curl.get());
        if (curl_easy_perform(curl.get()) != CURLE_OK) {
            return false;
        }
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        return reply.status / 100 == 2;
    }

private:
    TOssUploadParams m_params;
    std::string m_scheme;
    std::string m_host;
    bool m_pathStyle = false;
};

std::string XmlValue(const std::string& xml, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = xml.find("</" + tag + ">", start);
    return end == std::string::npos ? std::string()
                                    : xml.substr(start + open.size(), end - start - open.size());
}

struct TCheckpoint {
    std::string path;
    std::string uploadId;
    std::map<int, std::string> parts;  // number -> ETag
};

std::string CheckpointPath(const TOssUploadParams& params) {
    if (params.checkpointDir.empty()) {
        return {};
    }
    const std::string id = params.bucket + "\n" + params.objectKey + "\n" + params.filePath;
    return params.checkpointDir + "/" + GetDataMd5Hex(id.data(), id.size()) + ".ucp";
}

void SaveCheckpoint(const TCheckpoint& cp, std::uint64_t size, std::int64_t mtime) {
    if (cp.path.empty()) {
        return;
    }
    Json::Value root(Json::objectValue);
    root["uploadId"] = cp.uploadId;
    JsonSetInt64(static_cast<std::int64_t>(size), root["size"]);
    JsonSetInt64(mtime, root["mtime"]);
    JsonSetInt64(static_cast<std::int64_t>(kOssPartBytes), root["partSize"]);
    Json::Value& parts = root["parts"] = Json::Value(Json::objectValue);
    for (const auto& [number, tag] : cp.parts) {
        parts[std::to_string(number)] = tag;
    }
    SaveJsonFile(Utf8ToWide(cp.path), root);
}

// A checkpoint of the same file (size, time and part size unchanged) gives the upload to go on.
void LoadCheckpoint(TCheckpoint& cp, std::uint64_t size, std::int64_t mtime) {
    Json::Value root;
    if (cp.path.empty() || !LoadJsonFile(Utf8ToWide(cp.path), root) || !root.isObject()) {
        return;
    }
    std::int64_t storedSize = -1, storedTime = -1, storedPart = -1;
    JsonGetInt64(root["size"], storedSize);
    JsonGetInt64(root["mtime"], storedTime);
    JsonGetInt64(root["partSize"], storedPart);
    std::string uploadId;
    if (storedSize != static_cast<std::int64_t>(size) || storedTime != mtime ||
        storedPart != static_cast<std::int64_t>(kOssPartBytes) ||
        !JsonGetAString(root["uploadId"], uploadId) || uploadId.empty() || !root["parts"].isObject()) {
        return;
    }
    cp.uploadId = uploadId;
    for (const std::string& name : root["parts"].getMemberNames()) {
        std::string tag;
        const int number = std::atoi(name.c_str());
        if (number > 0 && JsonGetAString(root["parts"][name], tag) && !tag.empty()) {
            cp.parts[number] = tag;
        }
    }
}

std::string CallbackHeader(const std::string& url, const std::string& body) {
    Json::Value callback(Json::objectValue);
    callback["callbackUrl"] = url;
    callback["callbackBody"] = body;
    callback["callbackBodyType"] = "application/x-www-form-urlencoded";
    std::string text;
    JsonToStyledString(callback, text);
    return Base64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void LogProgress(const void* user, std::uint64_t step, std::uint64_t sofar, std::uint64_t total) {
    const std::wstring line = FormatW(
        L"ProgressCallback[%x]=> %llu, %llu, %llu\r\n",
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(user)), static_cast<unsigned long long>(step),
        static_cast<unsigned long long>(sofar), static_cast<unsigned long long>(total));
    OutputDebugStringW(line.c_str());
}

}  // namespace

std::string OssSignature(const std::string& secret, const std::string& stringToSign) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(stringToSign.data()), stringToSign.size(), digest, &length);
    return Base64(digest, length);
}

bool OssUploadFile(const TOssUploadParams& params, const std::string& callbackUrl,
                   const std::string& callbackBody, std::string& etag) {
    if (params.endpoint.empty() || params.secondText.empty() || params.filePath.empty() ||
        params.bucket.empty() || params.objectKey.empty() || params.keyId.empty() ||
        params.keySecret.empty() || params.securityToken.empty()) {
        return false;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::filesystem::path native(np::ResolvePath(Utf8ToWide(params.filePath)));
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(native, error));
    const auto written = std::filesystem::last_write_time(native, error);
    if (error) {
        return false;
    }
    const std::int64_t mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::file_clock::to_sys(written).time_since_epoch())
                                   .count();
    const COssClient client(params);
    const std::map<std::string, std::string> callback{
        {"x-oss-callback", CallbackHeader(callbackUrl, callbackBody)}};
    const std::string octets = "application/octet-stream";

    auto readRange = [&native](std::uint64_t offset, std::uint64_t count, std::string& out) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(native.c_str(), "rb"), std::fclose);
        if (!file || ::fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
            return false;
        }
        out.resize(count);
        return std::fread(out.data(), 1, count, file.get()) == count;
    };

    if (size <= kOssPartBytes) {
        std::string body;
        TOssReply reply;
        if (!readRange(0, size, body) || !client.Send("PUT", "", octets, body, callback, reply)) {
            return false;
        }
        LogProgress(&params, size, size, size);
        etag = StripQuotes(reply.headers["etag"]);
        return true;
    }

    TCheckpoint cp;
    cp.path = CheckpointPath(params);
    LoadCheckpoint(cp, size, mtime);
    if (cp.uploadId.empty()) {
        TOssReply reply;
        if (!client.Send("POST", "uploads", octets, "", {}, reply)) {
            return false;
        }
        cp.uploadId = XmlValue(reply.body, "UploadId");
        if (cp.uploadId.empty()) {
            return false;
        }
        cp.parts.clear();
        SaveCheckpoint(cp, size, mtime);
    }

    const int partCount = static_cast<int>((size + kOssPartBytes - 1) / kOssPartBytes);
    std::mutex lock;
    std::atomic<int> next{1};
    std::atomic<bool> failed{false};
    std::uint64_t sent = 0;
    for (const auto& [number, tag] : cp.parts) {
        sent += std::min<std::uint64_t>(kOssPartBytes,
                                        size - static_cast<std::uint64_t>(number - 1) * kOssPartBytes);
    }
    auto worker = [&] {
        for (int number = next++; number <= partCount && !failed; number = next++) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (cp.parts.count(number)) {
                    continue;
                }
            }
            const std::uint64_t offset = static_cast<std::uint64_t>(number - 1) * kOssPartBytes;
            const std::uint64_t count = std::min<std::uint64_t>(kOssPartBytes, size - offset);
            std::string body;
            TOssReply reply;
            if (!readRange(offset, count, body) ||
                !client.Send("PUT", "partNumber=" + std::to_string(number) + "&uploadId=" + cp.uploadId,
                             octets, body, {}, reply) ||
                reply.headers["etag"].empty()) {
                failed = true;
                return;
            }
            std::lock_guard<std::mutex> guard(lock);
            cp.parts[number] = reply.headers["etag"];
            sent += count;
            SaveCheckpoint(cp, size, mtime);
            LogProgress(&params, count, sent, size);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kOssUploadThreads; ++i) {
        threads.emplace_back(worker);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failed || static_cast<int>(cp.parts.size()) != partCount) {
        return false;
    }
    std::string xml = "<CompleteMultipartUpload>";
    for (const auto& [number, tag] : cp.parts) {
        xml += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>" + tag + "</ETag></Part>";
    }
    xml += "</CompleteMultipartUpload>";
    TOssReply reply;
    if (!client.Send("POST", "uploadId=" + cp.uploadId, "application/xml", xml, callback, reply)) {
        return false;
    }
    if (!cp.path.empty()) {
        std::remove(np::ResolvePath(Utf8ToWide(cp.path)).c_str());
    }
    etag = StripQuotes(reply.headers["etag"]);
    return true;
}
