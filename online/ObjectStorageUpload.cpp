#include "online/ObjectStorageUpload.h"

#include <json/value.h>
#include <json/writer.h>
#include <openssl/hmac.h>

#include <fstream>
#include <filesystem>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "app/DebugLog.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"
#include "online/ArchiveReader.h"
#include "online/HttpRequest.h"
#include "platform/core/Path.h"

namespace {

std::string HttpDate() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

std::string EncodeKey(const std::string& key) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsAddressLiteral(const std::string& host) {
    const std::string name = host.substr(0, host.find(':'));
    return name == "localhost" || name.find_first_not_of("0123456789.") == std::string::npos;
}

struct TTarget {
    std::string base;  // scheme://host[:port]
    bool pathStyle = false;
};

TTarget ParseEndpoint(const std::string& endpoint, const std::string& bucket) {
    std::string scheme = "https://";
    std::string host = endpoint;
    if (host.rfind("http://", 0) == 0 || host.rfind("https://", 0) == 0) {
        const std::size_t cut = host.find("://") + 3;
        scheme = host.substr(0, cut);
        host = host.substr(cut);
    }
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    TTarget target;
    // Address literals have no bucket subdomains; such endpoints (local gateways) take the bucket
    // in the path.
    target.pathStyle = IsAddressLiteral(host);
    target.base = scheme + (target.pathStyle ? host : bucket + "." + host);
    return target;
}

class CUploadSession {
public:
    CUploadSession(const TObjectStorageUpload& upload) : m_upload(upload) {
        m_target = ParseEndpoint(upload.endpoint, upload.bucket);
        const std::string id = WideToUtf8(upload.localPath) + "\n" + upload.bucket + "/" + upload.objectKey;
        m_checkpoint =
            upload.checkpointFolder + L"/" + Utf8ToWide(GetDataMd5Hex(id.data(), id.size())) + L".ucp";
    }

    bool Run(std::string& reply) {
        const std::filesystem::path native(np::ResolvePath(m_upload.localPath));
        std::error_code error;
        if (!std::filesystem::is_regular_file(native, error)) {
            return false;
        }
        m_size = static_cast<std::uint64_t>(std::filesystem::file_size(native, error));
        const auto written = std::filesystem::last_write_time(native, error);
        if (error) {
            return false;
        }
        m_mtime = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::file_clock::to_sys(written).time_since_epoch())
                      .count();
        const std::uint64_t partSize = m_upload.partSize ? m_upload.partSize : 1048576;
        m_partCount = m_size == 0 ? 1 : static_cast<int>((m_size + partSize - 1) / partSize);
        LoadCheckpoint();
        if (m_uploadId.empty() && !Initiate()) {
            return false;
        }
        if (!UploadParts(partSize)) {
            return false;
        }
        return Complete(reply);
    }

private:
    std::string Resource(const std::string& sub) const {
        return "/" + m_upload.bucket + "/" + m_upload.objectKey + sub;
    }

    std::wstring Url(const std::string& sub) const {
        const std::string path = (m_target.pathStyle ? "/" + m_upload.bucket : std::string()) + "/" +
                                 EncodeKey(m_upload.objectKey) + sub;
        return Utf8ToWide(m_target.base + path);
    }

    std::shared_ptr<CHttpResponse> Send(const std::string& verb, const std::string& sub,
                                        const std::string& contentType, const std::vector<std::uint8_t>& body,
                                        const std::map<std::string, std::string>& extraOss,
                                        std::string& responseBody) {
        std::map<std::string, std::string> oss = extraOss;
        oss["x-oss-security-token"] = m_upload.securityToken;
        std::string canonical;
        for (const auto& [name, value] : oss) {
            canonical += name + ":" + value + "\n";
        }
        const std::string date = HttpDate();
        auto request = CreateHttpRequest(Url(sub), Utf8ToWide(verb), L"", L"");
        SetHttpHeader(request->m_headers, L"Date", Utf8ToWide(date));
        SetHttpHeader(request->m_headers, L"Content-Type", Utf8ToWide(contentType));
        for (const auto& [name, value] : oss) {
            SetHttpHeader(request->m_headers, Utf8ToWide(name), Utf8ToWide(value));
        }
        SetHttpHeader(request->m_headers, L"Authorization",
                      Utf8ToWide("OSS " + m_upload.accessKeyId + ":" +
                                 SignObjectStorageRequest(m_upload.accessKeySecret, verb, contentType, date,
                                                          canonical, Resource(sub))));
        request->m_body = body;
        auto response = SendHttpRequest(request);
        if (!ReadResponseBody(response, responseBody)) {
            return nullptr;
        }
        return response;
    }

    void LoadCheckpoint() {
        std::string text;
        Json::Value cp;
        if (!ReadFileToString(m_checkpoint, text) || !ParseJsonString(text, cp) || !cp.isObject()) {
            return;
        }
        // A changed file or a different cut of parts starts over.
        if (cp["size"].asUInt64() != m_size || cp["mtime"].asInt64() != m_mtime ||
            cp["partSize"].asUInt64() != m_upload.partSize || cp["bucket"].asString() != m_upload.bucket ||
            cp["key"].asString() != m_upload.objectKey || !cp["uploadId"].isString()) {
            return;
        }
        m_uploadId = cp["uploadId"].asString();
        for (const std::string& name : cp["parts"].getMemberNames()) {
            const int number = std::atoi(name.c_str());
            if (number >= 1 && number <= m_partCount && cp["parts"][name].isString()) {
                m_etags[number] = cp["parts"][name].asString();
            }
        }
    }

    // Written under m_lock.
    void SaveCheckpoint() {
        Json::Value cp;
        cp["size"] = Json::UInt64(m_size);
        cp["mtime"] = Json::Int64(m_mtime);
        cp["partSize"] = Json::UInt64(m_upload.partSize);
        cp["bucket"] = m_upload.bucket;
        cp["key"] = m_upload.objectKey;
        cp["uploadId"] = m_uploadId;
        Json::Value parts(Json::objectValue);
        for (const auto& [number, etag] : m_etags) {
            parts[std::to_string(number)] = etag;
        }
        cp["parts"] = parts;
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        const std::string text = Json::writeString(writer, cp);
        // Written whole beside it and renamed over it: a crash never leaves half a checkpoint.
        np::WritePrivateFile(np::ResolvePath(m_checkpoint), text);
    }

    void DropCheckpoint() {
        std::error_code error;
        std::filesystem::remove(np::ResolvePath(m_checkpoint), error);
    }

    bool Initiate() {
        std::string body;
        const auto response = Send("POST", "?uploads", "application/octet-stream", {}, {}, body);
        if (!response || GetResponseStatus(response) != 200) {
            return false;
        }
        const std::size_t open = body.find("<UploadId>");
        const std::size_t close = body.find("</UploadId>");
        if (open == std::string::npos || close == std::string::npos || close <= open + 10) {
            return false;
        }
        m_uploadId = body.substr(open + 10, close - open - 10);
        m_etags.clear();
        std::lock_guard guard(m_lock);
        SaveCheckpoint();
        return true;
    }

    bool UploadPart(int number, std::uint64_t partSize) {
        const std::uint64_t offset = static_cast<std::uint64_t>(number - 1) * partSize;
        const std::uint64_t length = std::min<std::uint64_t>(partSize, m_size - std::min(m_size, offset));
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        std::ifstream in(np::ResolvePath(m_upload.localPath), std::ios::binary);
        if (!in.is_open() || !in.seekg(static_cast<std::streamoff>(offset)) ||
            !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
            return false;
        }
        std::string body;
        const std::string sub = "?partNumber=" + std::to_string(number) + "&uploadId=" + m_uploadId;
        const auto response = Send("PUT", sub, "application/octet-stream", data, {}, body);
        if (!response || GetResponseStatus(response) != 200) {
            return false;
        }
        const std::string etag = WideToUtf8(GetResponseHeader(response, L"ETag"));
        if (etag.empty()) {
            return false;
        }
        std::lock_guard guard(m_lock);
        m_etags[number] = etag;
        SaveCheckpoint();
        return true;
    }

    bool UploadParts(std::uint64_t partSize) {
        std::vector<int> missing;
        for (int number = 1; number <= m_partCount; ++number) {
            if (!m_etags.count(number)) {
                missing.push_back(number);
            }
        }
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        auto work = [&] {
            for (;;) {
                const std::size_t index = next.fetch_add(1);
                if (index >= missing.size() || failed.load()) {
                    return;
                }
                if (!UploadPart(missing[index], partSize)) {
                    failed = true;
                }
            }
        };
        std::vector<std::thread> pool;
        const int threads = std::max(1, std::min<int>(m_upload.threads, static_cast<int>(missing.size())));
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back(work);
        }
        for (auto& t : pool) {
            t.join();
        }
        return !failed.load();
    }

    bool Complete(std::string& reply) {
        std::string xml = "<CompleteMultipartUpload>";
        for (const auto& [number, etag] : m_etags) {
            xml += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>" + etag +
                   "</ETag></Part>";
        }
        xml += "</CompleteMultipartUpload>";
        // The body is already escaped for a JSON string, so the description is put together as text.
        const std::string callback = "{\"callbackUrl\":\"" + m_upload.callbackUrl + "\",\"callbackBody\":\"" +
                                     m_upload.callbackBody + "\",\"callbackBodyType\":\"application/json\"}";
        std::map<std::string, std::string> oss;
        if (!m_upload.callbackUrl.empty()) {
            oss["x-oss-callback"] = Base64EncodeA(callback.data(), callback.size());
        }
        std::string body;
        const auto response = Send("POST", "?uploadId=" + m_uploadId, "application/xml",
                                   std::vector<std::uint8_t>(xml.begin(), xml.end()), oss, body);
        if (!response) {
            return false;
        }
        if (GetResponseStatus(response) == 404) {
            // The service forgot this upload; the next call starts a new one.
            DropCheckpoint();
            return false;
        }
        if (GetResponseStatus(response) != 200) {
            return false;
        }
        DropCheckpoint();
        reply = body;
        return true;
    }

    TObjectStorageUpload m_upload;
    TTarget m_target;
    std::wstring m_checkpoint;
    std::uint64_t m_size = 0;
    std::int64_t m_mtime = 0;
    int m_partCount = 0;
    std::string m_uploadId;
    std::map<int, std::string> m_etags;
    std::mutex m_lock;
};

}  // namespace

std::string SignObjectStorageRequest(const std::string& secret, const std::string& verb,
                                     const std::string& contentType, const std::string& date,
                                     const std::string& ossHeaders, const std::string& resource) {
    const std::string text = verb + "\n\n" + contentType + "\n" + date + "\n" + ossHeaders + resource;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return Base64EncodeA(digest, length);
}

bool UploadObjectWithCallback(const TObjectStorageUpload& upload, std::string& reply) {
    CUploadSession session(upload);
    return session.Run(reply);
}

bool UploadFileWithCallback(const std::string& endpoint, const std::wstring& localPath,
                            const std::string& objectFileName, const std::string& bucket,
                            const std::string& objectKey, const std::string& accessKeyId,
                            const std::string& accessKeySecret, const std::string& securityToken,
                            const std::wstring& checkpointFolder, const std::string& callbackUrl,
                            const std::string& callbackBody, std::string& reply) {
    if (endpoint.empty() || localPath.empty() || objectFileName.empty() || objectKey.empty() ||
        accessKeyId.empty() || accessKeySecret.empty() || securityToken.empty()) {
        return false;
    }
    TObjectStorageUpload upload;
    upload.endpoint = endpoint;
    upload.bucket = bucket;
    upload.objectKey = objectKey;
    upload.accessKeyId = accessKeyId;
    upload.accessKeySecret = accessKeySecret;
    upload.securityToken = securityToken;
    upload.localPath = localPath;
    upload.checkpointFolder = checkpointFolder;
    upload.callbackUrl = callbackUrl;
    upload.callbackBody = callbackBody;
    return UploadObjectWithCallback(upload, reply);
}
