#include "online/HttpRequest.h"

#include <cwctype>

#include "platform/inet/WinInet.h"

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

}  // namespace

CHttpResponse::~CHttpResponse() {
    for (void* handle : {request, connection, internet}) {
        if (handle) {
            InternetCloseHandle(handle);
        }
    }
}

std::wstring CHttpResponse::GetHeader(const std::wstring& name) const {
    const std::wstring wanted = Lower(name) + L":";
    std::size_t start = 0;
    while (start < rawHeaders.size()) {
        std::size_t end = rawHeaders.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = rawHeaders.size();
        }
        const std::wstring line = rawHeaders.substr(start, end - start);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::wstring value = line.substr(wanted.size());
            value.erase(0, value.find_first_not_of(L" \t"));
            return value;
        }
        start = end + 2;
    }
    return {};
}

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
    wchar_t host[256] = {};
    wchar_t path[4096] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    if (!InternetCrackUrlW(request.url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        return nullptr;
    }
    auto response = std::make_shared<CHttpResponse>();
    response->internet =
        InternetOpenW(request.userAgent.c_str(),
                      request.proxy.empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY,
                      request.proxy.empty() ? nullptr : request.proxy.c_str(), nullptr, 0);
    if (!response->internet) {
        return nullptr;
    }
    if (request.connectTimeoutMs >= 0) {
        DWORD timeout = static_cast<DWORD>(request.connectTimeoutMs);
        InternetSetOptionW(response->internet, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    }
    response->connection = InternetConnectW(response->internet, host, parts.nPort, nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    if (!response->connection) {
        return nullptr;
    }
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
        flags |= INTERNET_FLAG_SECURE;
    }
    if (!request.followRedirects) {
        flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    }
    const std::wstring verb = request.verb.empty() ? L"GET" : request.verb;
    response->request =
        HttpOpenRequestW(response->connection, verb.c_str(), path, nullptr, nullptr, nullptr, flags, 0);
    if (!response->request) {
        return nullptr;
    }
    std::wstring headers;
    for (const auto& [name, values] : request.headers) {
        for (const std::wstring& value : values) {
            headers += name + L": " + value + L"\r\n";
        }
    }
    void* body = request.body.empty() ? nullptr : const_cast<std::uint8_t*>(request.body.data());
    if (!HttpSendRequestW(response->request, headers.empty() ? nullptr : headers.c_str(),
                          static_cast<DWORD>(headers.size()), body,
                          static_cast<DWORD>(request.body.size()))) {
        return nullptr;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoW(response->request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        return nullptr;
    }
    response->status = static_cast<long>(status);
    DWORD bytes = 0;
    HttpQueryInfoW(response->request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &bytes, nullptr);
    if (bytes > 0) {
        std::wstring raw(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD capacity = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
        if (HttpQueryInfoW(response->request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &capacity, nullptr)) {
            raw.resize(capacity / sizeof(wchar_t));
            response->rawHeaders = raw.c_str();
        }
    }
    return response;
}

bool ReadResponseBodyStreamed(const std::shared_ptr<CHttpResponse>& response,
                              const std::function<bool(const char*, std::size_t)>& onChunk) {
    if (!response || !response->request) {
        return false;
    }
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(response->request, buffer, sizeof buffer, &got)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!onChunk(buffer, got)) {
            return false;
        }
    }
}

bool ReadResponseBody(const std::shared_ptr<CHttpResponse>& response, std::string& body) {
    body.clear();
    return ReadResponseBodyStreamed(response, [&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    });
}
