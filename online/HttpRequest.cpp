#include "online/HttpRequest.h"

#include "app/CurlTransfer.h"
#include "app/StringHelpers.h"

std::shared_ptr<CHttpRequest> CreateHttpRequest(const std::wstring& url, const std::wstring& verb,
                                                const std::wstring& proxy, const std::wstring& userAgent) {
    auto request = std::make_shared<CHttpRequest>();
    request->url = url;
    request->verb = verb;
    request->proxy = proxy;
    request->userAgent = userAgent;
    return request;
}

bool SetHttpHeader(THttpHeaders& headers, const std::wstring& name, const std::wstring& value) {
    if (name.empty() || value.empty()) {
        return false;
    }
    headers[name].push_back(value);
    return true;
}

std::shared_ptr<CHttpResponse> SendHttpRequest(const CHttpRequest& request) {
    if (request.url.empty()) {
        return nullptr;
    }
    THttpHeaderMap headers;
    for (const auto& [name, values] : request.headers) {
        std::string joined;
        for (const std::wstring& value : values) {
            joined += (joined.empty() ? "" : ", ") + WideToUtf8(value);
        }
        headers[WideToUtf8(name)] = joined;
    }
    if (!request.userAgent.empty() && !headers.count("User-Agent")) {
        headers["User-Agent"] = WideToUtf8(request.userAgent);
    }
    const bool post = request.verb == L"POST";
    const std::string body(request.body.begin(), request.body.end());
    auto response = std::make_shared<CHttpResponse>();
    const std::string url = WideToUtf8(request.url);
    if (!CurlPerformRequest(url.c_str(), post ? &body : nullptr, response->body, nullptr, &headers,
                            &response->status, post, nullptr)) {
        return nullptr;
    }
    return response;
}

bool ReadResponseBody(const std::shared_ptr<CHttpResponse>& response, std::string& body) {
    if (!response) {
        return false;
    }
    body = response->body;
    return true;
}
