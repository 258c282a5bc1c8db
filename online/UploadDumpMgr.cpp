#include "online/UploadDumpMgr.h"

#include <json/value.h>

#include <filesystem>
#include <ctime>
#include <map>

#include "app/DeviceInfo.h"
#include "app/InstallInfo.h"
#include "app/JsonHelpers.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/RequestSign.h"
#include "app/ServiceCommands.h"
#include "app/StringHelpers.h"
#include "app/UsageEvents.h"
#include "online/ArchiveReader.h"
#include "online/HttpRequest.h"
#include "online/OnlineSettings.h"
#include "platform/core/Path.h"

const char kDumpUploadBoundary[] = "MirelBoundary0xKhTSLbOuNdCrY";

namespace {

std::string MemberText(const Json::Value& data, const char* name) {
    std::string out;
    if (data.isObject() && data.isMember(name)) {
        JsonGetAString(data[name], out);
    }
    return out;
}

std::wstring FormField(const std::wstring& name, const std::wstring& value) {
    const std::wstring boundary = Utf8ToWide(kDumpUploadBoundary);
    return L"--" + boundary + L"\r\nContent-Disposition: form-data; name=\"" + name + L"\"\r\n\r\n" + value +
           L"\r\n";
}

}  // namespace

CUploadDumpMgr& CUploadDumpMgr::Instance() {
    static CUploadDumpMgr instance;
    return instance;
}

bool CUploadDumpMgr::ZipToMemory(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
    const std::wstring temp = path + L".temp";
    const auto cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) {
        return false;
    }
    const std::wstring prefix = path.substr(0, cut + 1);
    const bool zipped = ZipSingleFile(temp, path, prefix);
    std::string data;
    const bool read = zipped && ReadFileToString(temp, data);
    std::error_code removeError;
    std::filesystem::remove(np::ResolvePath(temp), removeError);
    if (!read) {
        bytes.clear();
        return false;
    }
    bytes.assign(data.begin(), data.end());
    return true;
}

bool CUploadDumpMgr::PostFile(std::wstring& host, std::wstring& formHead, const std::wstring& uploadName) {
    std::wstring stem = uploadName.substr(
        uploadName.find_last_of(L'\\') == std::wstring::npos ? 0 : uploadName.find_last_of(L'\\') + 1);
    stem = stem.substr(0, stem.find(L'.'));
    std::wstring version = GetProductVersion();
    if (version.empty()) {
        version = L"unknown";
    }
    const auto def = GetProductDef();
    std::map<std::string, std::string> strings = {
        {"product", WideToUtf8(def->GetWebProductId())},
        {"sk", WideToUtf8(def->GetSignKeyId())},
        {"prefix", WideToUtf8(stem)},
        {"dir", WideToUtf8(version)},
    };
    const std::map<std::string, std::int32_t> ints = {
        {"time", static_cast<std::int32_t>(std::time(nullptr))}};
    std::string body;
    if (!SignJsonRequest(strings, ints, {}, def->GetDevSignKey(), body)) {
        return false;
    }
    auto request = CreateHttpRequest(GetOnlineUrlDef()->GetDumpUploadUrl(), L"POST", L"", L"");
    SetHttpHeader(request->m_headers, L"Content-Type", L"application/json");
    request->m_body.assign(body.begin(), body.end());
    std::string replyText;
    if (!ReadResponseBody(SendHttpRequest(request), replyText) || replyText.empty()) {
        return false;
    }
    Json::Value reply;
    std::int32_t code = 0;
    if (!ParseJsonString(replyText, reply) || !reply.isObject() || !reply.isMember("code") ||
        !JsonGetInt(reply["code"], code) || code != 2000) {
        return false;
    }
    const Json::Value data = reply.get("data", Json::Value());
    if (!data.isNull() && !data.isObject()) {
        return false;
    }
    formHead.clear();
    formHead += FormField(L"name", uploadName);
    formHead += FormField(L"key", Utf8ToWide(MemberText(data, "key")));
    formHead += FormField(L"policy", Utf8ToWide(MemberText(data, "policy")));
    formHead += FormField(L"OSSAccessKeyId", Utf8ToWide(MemberText(data, "access_id")));
    formHead += FormField(L"callback", Utf8ToWide(MemberText(data, "callback")));
    formHead += FormField(L"signature", Utf8ToWide(MemberText(data, "signature")));
    const std::string redirect = MemberText(data, "redirect");
    if (!redirect.empty()) {
        formHead += FormField(L"success_action_redirect", Utf8ToWide(redirect));
    }
    std::string contentType = MemberText(data, "content_type");
    if (contentType.empty()) {
        contentType = "application/x-zip-compressed";
    }
    formHead += L"--" + Utf8ToWide(kDumpUploadBoundary) +
                L"\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + uploadName +
                L"\"\r\nContent-Type: " + Utf8ToWide(contentType) + L"\r\n\r\n";
    host = Utf8ToWide(MemberText(data, "host"));
    return true;
}

bool CUploadDumpMgr::UploadDumps(const std::wstring& dumpPath, std::wstring& reply) {
    if (PathFileExistsW(GetExeDirPath(L"debug.data").c_str()) || !PathFileExistsW(dumpPath.c_str())) {
        return false;
    }
    std::vector<std::uint8_t> zip;
    if (!ZipToMemory(dumpPath, zip)) {
        return false;
    }
    const std::wstring uploadName = UrlEncode(GetFileNameFromPath(dumpPath, true) + L".zip");
    std::wstring host;
    std::wstring formHead;
    if (!PostFile(host, formHead, uploadName) || host.empty() || formHead.empty()) {
        return false;
    }
    const std::string head = WideToAnsi(formHead);
    const std::string tail = std::string("\r\n--") + kDumpUploadBoundary + "--\r\n";
    auto request = CreateHttpRequest(host, L"POST", L"", L"");
    SetHttpHeader(request->m_headers, L"Content-Type",
                  L"multipart/form-data; boundary=" + Utf8ToWide(kDumpUploadBoundary));
    request->m_body.reserve(head.size() + zip.size() + tail.size());
    request->m_body.assign(head.begin(), head.end());
    request->m_body.insert(request->m_body.end(), zip.begin(), zip.end());
    request->m_body.insert(request->m_body.end(), tail.begin(), tail.end());
    const auto response = SendHttpRequest(request);
    std::string replyText;
    const bool read = ReadResponseBody(response, replyText);
    if (read && !replyText.empty()) {
        reply = Utf8ToWide(replyText);
    }
    // Only a storage host that took the file, with its whole answer read, lets the dump go;
    // anything else keeps it for the next start.
    if (read && GetResponseStatus(response) >= 200 && GetResponseStatus(response) < 300) {
        std::error_code removeError;
        std::filesystem::remove(np::ResolvePath(dumpPath), removeError);
    }
    return true;
}

void RegisterDumpUploader() {
    SetDumpUploadHandler([](const std::wstring& dumpPath) {
        ReportEventSync(L"crash", L"none", nullptr);
        std::wstring reply;
        CUploadDumpMgr::Instance().UploadDumps(dumpPath, reply);
    });
}
