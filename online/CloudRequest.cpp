#include "online/CloudRequest.h"

#include <json/value.h>
#include <json/writer.h>

#include <fstream>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <optional>
#include <thread>
#include <vector>

#include "app/CurlTransfer.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/RequestSign.h"
#include "app/StringHelpers.h"
#include "online/ArchiveReader.h"
#include "online/ObjectStorageUpload.h"
#include "online/OnlineSettings.h"
#include "online/ZipWriter.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"

namespace {

void SleepMs(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

bool IsCancelled(const std::atomic<int>* cancel) {
    return cancel && cancel->load() != 0;
}

bool IsNumericName(const std::string& name) {
    static const char* const kNames[] = {"size", "time",     "pages", "preview",
                                         "hide", "category", "scene", "typ"};
    for (const char* n : kNames) {
        if (name == n) {
            return true;
        }
    }
    return false;
}

std::string BuildBody(const std::wstring& query, bool numbers) {
    Json::Value object(Json::objectValue);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = query.find(L'&', start);
        const std::wstring item =
            query.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        const std::size_t eq = item.find(L'=');
        if (eq != std::wstring::npos && item.find(L'=', eq + 1) == std::wstring::npos) {
            const std::string name = WideToAnsi(item.substr(0, eq));
            const std::wstring value = item.substr(eq + 1);
            if (numbers && IsNumericName(name)) {
                object[name] = static_cast<Json::Int>(std::strtol(WideToAnsi(value).c_str(), nullptr, 10));
            } else {
                object[name] = WideToUtf8(value);
            }
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, object) + "\n";
}

std::wstring ProductId() {
    return GetProductDef()->GetWebProductId();
}

std::wstring Now() {
    return std::to_wstring(static_cast<std::int32_t>(std::time(nullptr)));
}

// The query with its signature appended.
std::wstring Signed(const std::wstring& query) {
    return query + SignQueryString(query, Utf8ToWide(GetCloudSignKey()));
}

std::wstring SignedQuery(const std::wstring& tail) {
    return Signed(L"sk=" + Utf8ToWide(GetCloudSignKeyId()) + L"&" + tail);
}

// One POST of the signed body; true with a 200 reply.
bool PostOnce(const std::wstring& url, const std::string& body, const std::string& cookie, std::string& reply,
              long& status) {
    const THttpHeaderMap headers = {{"Content-Type", "application/json"}};
    reply.clear();
    status = 0;
    const std::string address = WideToAnsi(url);
    const bool done =
        CurlPerformRequest(address.c_str(), &body, reply, cookie.empty() ? nullptr : cookie.c_str(), &headers,
                           &status, true, nullptr);
    return done && status == 200;
}

// Tries the request up to `tries` times, sleeping after every failed try.
bool PostWithTries(const std::wstring& url, const std::string& body, int tries, int intervalMs,
                   std::string& reply, const std::atomic<int>* cancel = nullptr) {
    long status = 0;
    for (int i = 0; i < tries; ++i) {
        if (IsCancelled(cancel)) {
            return false;
        }
        if (PostOnce(url, body, {}, reply, status)) {
            return true;
        }
        SleepMs(intervalMs);
    }
    return false;
}

// The reply's root: an object or null; false for an empty or unparsable reply.
bool ParseRoot(const std::string& reply, Json::Value& root) {
    if (reply.empty() || !ParseJsonString(reply, root)) {
        return false;
    }
    return root.isObject() || root.isNull();
}

bool IsSuccessEnvelope(const Json::Value& root) {
    if (!root.isObject()) {
        return false;
    }
    std::uint32_t code = 0;
    const Json::Value& codeValue = root["code"];
    if (!codeValue.isNull() && !JsonGetUInt(codeValue, code)) {
        return false;
    }
    const Json::Value& msg = root["msg"];
    return code == 2000 && msg.isString() && msg.asString() == "success";
}

std::string Text(const Json::Value& object, const char* name) {
    if (!object.isObject()) {
        return {};
    }
    const Json::Value& v = object[name];
    return v.isString() ? v.asString() : std::string();
}

void RemoveFile(const std::wstring& path) {
    std::error_code error;
    std::filesystem::remove(np::ResolvePath(path), error);
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(np::ResolvePath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// One GET; the body is written only for a 200 reply with content.
bool DownloadWhole(const std::string& url, const std::wstring& path) {
    std::string reply;
    long status = 0;
    if (!CurlPerformRequest(url.c_str(), nullptr, reply, nullptr, nullptr, &status, false, nullptr) ||
        status != 200 || reply.empty()) {
        return false;
    }
    return WriteWhole(path, reply);
}

}  // namespace

std::string QueryToJsonBody(const std::wstring& signedQuery) {
    return BuildBody(signedQuery, true);
}

std::string QueryToJsonStrings(const std::wstring& query) {
    return BuildBody(query, false);
}

CRequest& CRequest::Instance() {
    static CRequest instance;
    return instance;
}

bool CRequest::GetOcrUploadPolicy(const std::wstring& imagePath, TUploadPolicy& policy) {
    const std::int64_t size = GetFileSizeByPath(imagePath);
    const std::wstring ordered =
        Signed(L"fn=mirel.jpg&ft=jpeg&sk=" + Utf8ToWide(GetCloudSignKeyId()) + L"&product=" + ProductId() +
               L"&act=ocr_tbp&time=" + Now() + L"&size=" + std::to_wstring(size < 0 ? 0 : size));
    std::string reply;
    if (!PostWithTries(GetOnlineUrlDef()->GetUploadPolicyUrl(), QueryToJsonBody(ordered), 2,
                       GetRequestTiming().shortRetryMs, reply)) {
        return false;
    }
    Json::Value root;
    if (!ParseRoot(reply, root) || !IsSuccessEnvelope(root) || !root["data"].isObject()) {
        return false;
    }
    const Json::Value& data = root["data"];
    policy.host = Text(data, "host");
    policy.accessId = Text(data, "access_id");
    policy.policy = Text(data, "policy");
    policy.signature = Text(data, "signature");
    policy.objectKey = Text(data, "key");
    policy.redirect = Text(data, "redirect");
    policy.callback = Text(data, "callback");
    policy.fk = Text(data, "xfk");
    policy.tk = Text(data, "xtk");
    return true;
}

bool CRequest::PostFormToObjectStorage(const TUploadPolicy& policy) {
    std::string bytes;
    if (!ReadFileToString(policy.localPath, bytes) || bytes.empty()) {
        return false;
    }
    const std::pair<const char*, const std::string*> textFields[] = {
        {"key", &policy.objectKey},
        {"OSSAccessKeyId", &policy.accessId},
        {"policy", &policy.policy},
        {"Signature", &policy.signature},
        {"success_action_redirect", &policy.redirect},
        {"callback", &policy.callback},
        {"x:fk", &policy.fk},
        {"x:tk", &policy.tk},
    };
    const int interval = GetRequestTiming().shortRetryMs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<THttpFormField> form;
        for (const auto& [name, value] : textFields) {
            AppendHttpFormField(name, value->c_str(), &form);
        }
        THttpFormField file;
        file.kind = false;
        file.borrowed = true;
        file.name = policy.fileName;
        file.data = reinterpret_cast<std::uint8_t*>(bytes.data());
        file.size = static_cast<std::int32_t>(bytes.size());
        form.push_back(std::move(file));
        std::string reply;
        long status = 0;
        const bool done =
            CurlPerformRequest(policy.host.c_str(), nullptr, reply, nullptr, nullptr, &status, true, &form);
        if (done && status == 200) {
            Json::Value root;
            if (!ParseRoot(reply, root) || !root.isObject()) {
                return false;
            }
            const Json::Value& callback = root["callback"];
            return (callback.isBool() && callback.asBool()) ||
                   (callback.isNumeric() && callback.asDouble() != 0) ||
                   (callback.isString() && !callback.asString().empty());
        }
        SleepMs(interval);
    }
    return false;
}

bool ParseOcrTaskReply(const std::string& reply, std::string& resultUrl) {
    Json::Value root;
    if (!ParseRoot(reply, root) || !IsSuccessEnvelope(root)) {
        return false;
    }
    const Json::Value& data = root["data"];
    if (!data.isObject() || !data["status"].isNumeric()) {
        return false;
    }
    const int status = data["status"].asInt();
    if (status == 0 || status == 1) {
        return true;
    }
    if (status == 2) {
        resultUrl = Text(data, "url");
    }
    return false;
}

int CRequest::QueryOcrTask(const std::string& taskKey, std::string& resultUrl) {
    const std::wstring query = SignedQuery(L"product=" + ProductId() + L"&act=ocr_tbp&time=" + Now() +
                                           L"&key=" + AnsiToWide(taskKey));
    const std::string body = QueryToJsonBody(query);
    const int interval = GetRequestTiming().ocrPollMs;
    SleepMs(interval);
    resultUrl.clear();
    for (int i = 0; i < 16; ++i) {
        std::string reply;
        long status = 0;
        if (PostOnce(GetOnlineUrlDef()->GetTaskStatusUrl(), body, {}, reply, status)) {
            if (!ParseOcrTaskReply(reply, resultUrl)) {
                return resultUrl.empty() ? 0 : 1;
            }
        }
        SleepMs(interval);
    }
    return -1;
}

int CRequest::RequestTableOcr(const std::wstring& imagePath, const std::wstring& outputPath) {
    TUploadPolicy policy;
    if (!GetOcrUploadPolicy(imagePath, policy)) {
        return 0;
    }
    policy.fileName = "mirel.jpg";
    policy.localPath = imagePath;
    if (!PostFormToObjectStorage(policy)) {
        return 0;
    }
    std::string url;
    const int result = QueryOcrTask(policy.fk, url);
    if (url.empty()) {
        return result;
    }
    return DownloadWhole(url, outputPath) ? 1 : 0;
}

int CRequest::GetStsToken(TStsCredentials& credentials, const std::atomic<int>* cancel) {
    const std::string body = QueryToJsonBody(SignedQuery(L"product=" + ProductId() + L"&time=" + Now()));
    const int interval = GetRequestTiming().shortRetryMs;
    for (int i = 0; i < 2; ++i) {
        if (IsCancelled(cancel)) {
            return kCloudNoReply;
        }
        std::string reply;
        long status = 0;
        if (!PostOnce(GetOnlineUrlDef()->GetStsTokenUrl(), body, {}, reply, status)) {
            SleepMs(interval);
            continue;
        }
        Json::Value root;
        if (!ParseRoot(reply, root) || !root.isObject()) {
            return kCloudBadReply;
        }
        if (!IsSuccessEnvelope(root)) {
            return kCloudUnsuccessful;
        }
        const Json::Value& data = root["data"];
        if (!data.isNull() && !data.isObject()) {
            return kCloudBadReply;
        }
        const Json::Value token = data.isObject() ? data["token"] : Json::Value();
        if (!token.isNull() && !token.isObject()) {
            return kCloudBadReply;
        }
        credentials.accessKeySecret = AnsiToWide(Text(token, "AccessKeySecret"));
        credentials.accessKeyId = AnsiToWide(Text(token, "AccessKeyId"));
        credentials.securityToken = AnsiToWide(Text(token, "SecurityToken"));
        return kCloudOk;
    }
    return kCloudNoReply;
}

int CRequest::ResumeCadToT3Task(const std::string& archiveDigest, const std::string& cookie,
                                std::string& taskKey, std::string& resultUrl, TArchiveExpectation* expected) {
    const std::wstring query =
        SignedQuery(L"product=" + ProductId() + L"&act=cad2t3&key=" + AnsiToWide(archiveDigest) +
                    L"&ext=dwg&x.cf={}&x.ky=&time=" + Now());
    std::string reply;
    long status = 0;
    if (!PostOnce(GetOnlineUrlDef()->GetTaskResumeUrl(), QueryToJsonBody(query), cookie, reply, status)) {
        return kCloudNoReply;
    }
    Json::Value root;
    if (!ParseRoot(reply, root) || !root.isObject()) {
        return kCloudBadReply;
    }
    std::uint32_t code = 0;
    JsonGetUInt(root["code"], code);
    const Json::Value& data = root["data"];
    if ((code == 2000 || code == 4204) && !data.isNull() && !data.isObject()) {
        return kCloudBadReply;
    }
    if (code == 2000) {
        resultUrl = Text(data, "url");
        if (expected) {
            ReadArchiveExpectation(data, archiveDigest, *expected);
        }
    } else if (code == 4204) {
        taskKey = Text(data, "key");
    }
    return kCloudOk;
}

int CRequest::PollCadToT3Task(const std::string& cookie, const std::string& taskKey, std::string& resultUrl,
                              const std::atomic<int>* cancel, TArchiveExpectation* expected) {
    const std::string body = QueryToJsonBody(SignedQuery(L"product=" + ProductId() + L"&act=cad2t3&key=" +
                                                         AnsiToWide(taskKey) + L"&time=" + Now()));
    const int interval = GetRequestTiming().convertPollMs;
    int code = kCloudNotFinished;
    resultUrl.clear();
    for (int attempt = 0; attempt < 105; ++attempt) {
        if (IsCancelled(cancel)) {
            return kCloudNotFinished;
        }
        std::string reply;
        long status = 0;
        if (!PostOnce(GetOnlineUrlDef()->GetConvertStatusUrl(), body, cookie, reply, status)) {
            return kCloudNoReply;
        }
        Json::Value root;
        if (ParseRoot(reply, root) && root.isObject()) {
            if (!IsSuccessEnvelope(root)) {
                return kCloudUnsuccessful;
            }
            const Json::Value& data = root["data"];
            if (!data.isNull() && !data.isObject()) {
                return kCloudBadReply;
            }
            const int taskStatus = data.isObject() && data["status"].isNumeric() ? data["status"].asInt() : 0;
            if (taskStatus == 3) {
                const std::string url = Text(data, "url");
                if (!url.empty()) {
                    resultUrl = url;
                    if (expected) {
                        ReadArchiveExpectation(data, taskKey, *expected);
                    }
                    return kCloudOk;
                }
            } else if (taskStatus < 0 || taskStatus > 2) {
                return taskStatus;
            }
        }
        SleepMs(interval);
        code = kCloudNotFinished;
    }
    return code;
}

void CRequest::CancelCadToT3Task(const std::string& taskKey) {
    const std::string body = QueryToJsonBody(SignedQuery(L"product=" + ProductId() + L"&act=cad2t3&key=" +
                                                         Utf8ToWide(taskKey) + L"&time=" + Now()));
    std::string reply;
    PostWithTries(GetOnlineUrlDef()->GetTaskCancelUrl(), body, 2, GetRequestTiming().cancelRetryMs, reply);
}

bool CRequest::DownloadFontFile(const std::wstring& fontFileName, const std::wstring& destPath) {
    return DownloadWhole(WideToUtf8(GetOnlineUrlDef()->GetFontDownloadUrl()) + WideToUtf8(fontFileName),
                         destPath);
}

std::string MakeT3ObjectKey(const std::wstring& machineId, const std::wstring& archiveDigest) {
    const std::string id = WideToUtf8(machineId);
    return "cad2t3/" + WideToUtf8(ProductId()) + "/" + GetDataMd5Hex(id.data(), id.size()) + "/" +
           WideToAnsi(archiveDigest) + ".zip";
}

std::string MakeT3CallbackBody(const std::wstring& machineId) {
    const std::wstring query =
        L"bucket=${bucket}&object=${object}&etag=${etag}&size=${size}&mimetype=${mimeType}"
        L"&x.fk=" +
        machineId + L"&x.tk=cad2t3&x.pn=" + ProductId() + L"&x.ft=dwg&x.cf={}&x.ky=1";
    std::wstring json = Utf8ToWide(QueryToJsonStrings(query));
    auto replaceAll = [&json](const std::wstring& from, const std::wstring& to) {
        for (std::size_t at = json.find(from); at != std::wstring::npos;
             at = json.find(from, at + to.size())) {
            json.replace(at, from.size(), to);
        }
    };
    for (const wchar_t* name : {L"${bucket}", L"${size}", L"${object}", L"${etag}", L"${mimeType}"}) {
        replaceAll(L"\"" + std::wstring(name) + L"\"", name);
    }
    replaceAll(L"\"", L"\\\"");
    replaceAll(L"\n", L"");
    return WideToAnsi(json);
}

int CRequest::UploadCadToT3Zip(const std::wstring& zipPath, const std::wstring& archiveDigest,
                               const std::wstring& machineId, const TStsCredentials& credentials,
                               std::string& reply) {
    const std::string objectName = WideToAnsi(archiveDigest) + ".zip";
    const TObjectStorageTarget target = GetObjectStorageTarget();
    const bool ok =
        UploadFileWithCallback(target.endpoint, zipPath, objectName, target.bucket,
                               MakeT3ObjectKey(machineId, archiveDigest), WideToAnsi(credentials.accessKeyId),
                               WideToAnsi(credentials.accessKeySecret), WideToAnsi(credentials.securityToken),
                               GetTempDataPath(), target.callbackUrl, MakeT3CallbackBody(machineId), reply);
    return ok ? kCloudOk : kCloudUploadFailed;
}

int CRequest::RequestCadToT3Conversion(std::wstring sourcePath, const std::wstring& outputPath,
                                       const std::wstring& deviceKey, const std::string& cookie,
                                       const std::atomic<int>* cancel, std::string& taskKey) {
    int result = kCloudNotFinished;
    for (wchar_t& c : sourcePath) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    const std::string sourceDigest = GetFileMd5Hex(sourcePath);
    const std::wstring zipFolder = GetDataDirPath(L"ZipCache");
    SHCreateDirectoryExW(nullptr, zipFolder.c_str(), nullptr);
    const std::wstring zipPath = zipFolder + L"/zip_" + Utf8ToWide(sourceDigest);
    RemoveFile(zipPath);
    {
        ZipWriter writer(zipPath);
        writer.AddFile(sourcePath);
        writer.Finish();
    }
    const std::wstring archiveDigest = Utf8ToWide(GetFileMd5Hex(zipPath));
    const std::wstring cut = outputPath.substr(0, outputPath.find_last_of(L"\\/") + 1);
    std::wstring stem = outputPath.substr(cut.size());
    stem = stem.substr(0, stem.find_last_of(L'.'));
    const std::wstring resultZip = cut + stem + L".zip";

    const std::wstring mutexName = L"qz_cvt_" + archiveDigest + L"_mutex";
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    bool owned = mutex && WaitForSingleObject(mutex, 60000) == WAIT_OBJECT_0;
    auto releaseMutex = [&] {
        if (owned) {
            ReleaseMutex(mutex);
            owned = false;
        }
    };
    auto finish = [&](int code) {
        releaseMutex();
        if (mutex) {
            CloseHandle(mutex);
        }
        RemoveFile(zipPath);
        RemoveFile(resultZip);
        return code;
    };

    std::string resultUrl;
    TArchiveExpectation expected;
    if (!cookie.empty()) {
        ResumeCadToT3Task(WideToAnsi(archiveDigest), cookie, taskKey, resultUrl, &expected);
    }
    const int sleepMs = GetRequestTiming().flowRetryMs;
    if (resultUrl.empty()) {
        if (taskKey.empty()) {
            int code = kCloudNotFinished;
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (IsCancelled(cancel)) {
                    break;
                }
                TStsCredentials credentials;
                code = GetStsToken(credentials, cancel);
                if (IsCancelled(cancel)) {
                    code = code == kCloudOk ? kCloudNotFinished : code;
                    break;
                }
                if (code != kCloudOk) {
                    SleepMs(sleepMs);
                    continue;
                }
                code = UploadCadToT3Zip(zipPath, archiveDigest, deviceKey, credentials, taskKey);
                if (IsCancelled(cancel)) {
                    code = code == kCloudOk ? kCloudNotFinished : code;
                    break;
                }
                if (code == kCloudOk) {
                    break;
                }
                SleepMs(sleepMs);
            }
            releaseMutex();
            if (code != kCloudOk) {
                return finish(code);
            }
        }
        result = PollCadToT3Task(cookie, taskKey, resultUrl, cancel, &expected);
        if (resultUrl.empty()) {
            return finish(result);
        }
        if (IsCancelled(cancel)) {
            return finish(kCloudNotFinished);
        }
    } else {
        releaseMutex();
    }

    // Nothing the server names is fetched, let alone opened, unless it signed what it will be.
    if (!VerifyArchiveExpectation(expected, GetArchiveVerifyKey())) {
        return finish(kCloudResultUnusable);
    }
    bool verified = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (IsCancelled(cancel)) {
            break;
        }
        RemoveFile(resultZip);
        long status = 0;
        // A truncated or altered download is deleted by the check and fetched again.
        if (CurlDownloadToFile(resultUrl, resultZip, "", {}, &status) && status == 200 &&
            CheckDownloadedArchive(resultZip, expected) == EArchiveCheck::Ok) {
            verified = true;
            break;
        }
        SleepMs(sleepMs);
    }
    ArchiveReader reader;
    std::optional<std::vector<std::uint8_t>> data;
    if (verified && reader.OpenZip(resultZip)) {
        reader.ReadEntries();
        data = reader.GetEntryData(0);
    }
    if (!data) {
        return finish(kCloudResultUnusable);
    }
    const std::string bytes(data->begin(), data->end());
    return finish(WriteWhole(outputPath, bytes) ? kCloudOk : kCloudResultUnusable);
}
