// One HTTP or HTTPS transfer: URL, verb, headers and body before sending, status and body after.
// Made by CreateHttpRequest, filled by the caller, sent once with Send; the reply is read with
// ReadResponseBody. Transfers run on the platform's WinINet (proxy, TLS checks, bounded redirects).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using THttpHeaders = std::map<std::wstring, std::vector<std::wstring>>;

class CHttpResponse {
public:
    ~CHttpResponse();
    // The value of a response header (case ignored), empty when absent.
    std::wstring GetHeader(const std::wstring& name) const;

    long status = 0;
    std::wstring rawHeaders;
    void* internet = nullptr;
    void* connection = nullptr;
    void* request = nullptr;
};

class CHttpRequest {
public:
    CHttpRequest() = default;

    std::wstring userAgent;
    std::wstring proxy;
    std::wstring url;
    std::wstring verb;
    THttpHeaders headers;
    std::vector<std::uint8_t> body;
    int followRedirects = 1;
    int connectTimeoutMs = -1;
};

std::shared_ptr<CHttpRequest> CreateHttpRequest(const std::wstring& url, const std::wstring& verb,
                                                const std::wstring& proxy, const std::wstring& userAgent);
// Appends the value to the header's list; false, with nothing stored, for an empty name or value.
bool SetHttpHeader(THttpHeaders& headers, const std::wstring& name, const std::wstring& value);
// Null when no reply arrived (no connection, refused, cut off).
std::shared_ptr<CHttpResponse> SendHttpRequest(const CHttpRequest& request);
// Reads the reply body chunk by chunk; true when it was read to its end and every chunk was taken
// (onChunk returning false stops the transfer).
bool ReadResponseBodyStreamed(const std::shared_ptr<CHttpResponse>& response,
                              const std::function<bool(const char* data, std::size_t size)>& onChunk);
// The whole reply body, read to its end; false when there is no reply or the transfer broke off.
bool ReadResponseBody(const std::shared_ptr<CHttpResponse>& response, std::string& body);
