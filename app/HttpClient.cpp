#include "app/HttpClient.h"

#include <cwctype>
#include <filesystem>
#include <fstream>

#include "app/HttpProxySettings.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"
#include "platform/core/Time.h"

namespace wininet {

namespace {

constexpr DWORD kBlockBytes = 256;

HttpHandle Own(HINTERNET handle) {
    if (!handle) {
        return nullptr;
    }
    return HttpHandle(handle, [](void* h) { InternetCloseHandle(h); });
}

std::wstring Trim(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::uint64_t ContentLength(const CHttpResponse& response) {
    return std::wcstoull(response.QueryInfo(HTTP_QUERY_CONTENT_LENGTH).c_str(), nullptr, 10);
}

// A relative Location is taken against the URL it answered.
std::wstring ResolveLocation(const std::wstring& base, const std::wstring& location) {
    if (location.find(L"://") != std::wstring::npos) {
        return location;
    }
    const size_t schemeEnd = base.find(L"://");
    if (schemeEnd == std::wstring::npos) {
        return location;
    }
    if (location.rfind(L"//", 0) == 0) {
        return base.substr(0, schemeEnd + 1) + location;
    }
    const size_t pathStart = base.find(L'/', schemeEnd + 3);
    const std::wstring origin = pathStart == std::wstring::npos ? base : base.substr(0, pathStart);
    if (!location.empty() && location.front() == L'/') {
        return origin + location;
    }
    std::wstring path = pathStart == std::wstring::npos ? L"/" : base.substr(pathStart);
    path = path.substr(0, path.find_first_of(L"?#"));
    return origin + path.substr(0, path.rfind(L'/') + 1) + location;
}

}  // namespace

bool TNoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

bool AddHttpHeader(THttpHeaders& headers, const std::wstring& name, const std::wstring& value) {
    if (name.empty() || value.empty()) {
        return false;
    }
    headers[name].push_back(value);
    return true;
}

void ParseHeaderLine(THttpHeaders& headers, const std::wstring& line) {
    const size_t colon = line.find(L':');
    if (colon == std::wstring::npos || colon == 0 || colon + 1 >= line.size()) {
        return;
    }
    AddHttpHeader(headers, Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
}

void ParseRawHeaders(THttpHeaders& headers, const std::wstring& raw) {
    size_t start = 0;
    while (true) {
        const size_t end = raw.find(L'\n', start);
        ParseHeaderLine(headers,
                        raw.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
}

std::wstring HeadersToText(const THttpHeaders& headers) {
    std::wstring text;
    bool first = true;
    for (const auto& [name, values] : headers) {
        std::wstring joined;
        for (const std::wstring& value : values) {
            joined += value + L",";
        }
        while (!joined.empty() && joined.back() == L',') {
            joined.pop_back();
        }
        if (!first) {
            text += L"\n";
        }
        first = false;
        text += name + L":" + joined;
    }
    return text;
}

std::wstring CHttpResponse::QueryInfo(DWORD infoLevel) const {
    if (!m_handle) {
        return {};
    }
    DWORD bytes = 0;
    HttpQueryInfoW(m_handle.get(), infoLevel, nullptr, &bytes, nullptr);
    if (bytes == 0) {
        return {};
    }
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(m_handle.get(), infoLevel, text.data(), &bytes, nullptr)) {
        return {};
    }
    text.resize(bytes / sizeof(wchar_t));
    return text;
}

int CHttpResponse::StatusCode() const {
    return std::wcstol(QueryInfo(HTTP_QUERY_STATUS_CODE).c_str(), nullptr, 10);
}

std::shared_ptr<CHttpRequest> CHttpRequest::Create() {
    return std::make_shared<CHttpRequest>();
}

std::shared_ptr<CHttpResponse> CHttpRequest::PerformOnce(std::wstring& redirect) {
    redirect.clear();
    m_internet.reset();
    m_connect.reset();
    m_request.reset();
    if (m_url.empty()) {
        return nullptr;
    }
    const std::wstring verb = m_verb.empty() ? L"GET" : m_verb;
    wchar_t host[260] = {};
    wchar_t path[1024] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 260;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 1024;
    if (!InternetCrackUrlW(m_url.c_str(), 0, 0, &parts)) {
        return nullptr;
    }

    DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
    std::wstring proxyList;
    bool customMode = false;
    TProxyInfo custom;
    if (!m_proxy.empty()) {
        access = INTERNET_OPEN_TYPE_PROXY;
        proxyList = m_proxy;
    } else if (!IsFullDataPresent()) {
        CHttpProxySettings& settings = GetHttpProxySettings();
        const int kind = settings.GetKind();
        if (kind == CHttpProxySettings::kCustom) {
            customMode = true;
            custom = settings.GetInfo();
        } else if (kind == CHttpProxySettings::kNone) {
            access = INTERNET_OPEN_TYPE_DIRECT;
        }
    }
    const wchar_t* agent = m_agent.empty() ? nullptr : m_agent.c_str();
    if (customMode) {
        // Only plain-http requests use the custom proxy.
        const std::wstring list = L"http=http://" + custom.host + L":" + custom.port;
        m_internet = Own(InternetOpenW(agent, INTERNET_OPEN_TYPE_PROXY, list.c_str(), nullptr, 0));
        if (!m_internet) {
            return nullptr;
        }
        if (!custom.user.empty()) {
            InternetSetOptionW(m_internet.get(), INTERNET_OPTION_PROXY_USERNAME, custom.user.data(),
                               static_cast<DWORD>(custom.user.size()));
        }
        if (!custom.password.empty()) {
            InternetSetOptionW(m_internet.get(), INTERNET_OPTION_PROXY_PASSWORD, custom.password.data(),
                               static_cast<DWORD>(custom.password.size()));
        }
    } else {
        m_internet = Own(InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!m_internet) {
            return nullptr;
        }
        INTERNET_PROXY_INFO info{access, proxyList.empty() ? nullptr : proxyList.c_str(), nullptr};
        if (!InternetSetOptionW(m_internet.get(), INTERNET_OPTION_PROXY, &info, sizeof info)) {
            return nullptr;
        }
    }
    DWORD connected = INTERNET_STATE_CONNECTED;
    InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &connected, sizeof connected);
    if (m_connectTimeoutMs != -1) {
        DWORD timeout = static_cast<DWORD>(m_connectTimeoutMs);
        InternetSetOptionW(m_internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    }
    m_connect = Own(
        InternetConnectW(m_internet.get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!m_connect) {
        return nullptr;
    }
    const bool secure = m_url.compare(0, 5, L"https") == 0;
    const DWORD flags =
        secure ? INTERNET_FLAG_SECURE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES
               : INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES;
    m_request =
        Own(HttpOpenRequestW(m_connect.get(), verb.c_str(), path, nullptr, nullptr, nullptr, flags, 0));
    if (!m_request) {
        return nullptr;
    }
    const std::wstring headerText = HeadersToText(m_headers);
    if (!HttpSendRequestW(m_request.get(), headerText.empty() ? nullptr : headerText.c_str(),
                          static_cast<DWORD>(headerText.size()), m_body.empty() ? nullptr : m_body.data(),
                          static_cast<DWORD>(m_body.size()))) {
        return nullptr;
    }
    auto response = std::make_shared<CHttpResponse>();
    response->m_request = shared_from_this();
    response->m_connect = m_connect;
    response->m_handle = m_request;
    if (m_followRedirects) {
        const std::wstring statusText = response->QueryInfo(HTTP_QUERY_STATUS_CODE);
        if (statusText.empty()) {
            return nullptr;
        }
        const int status = std::wcstol(statusText.c_str(), nullptr, 10);
        if (status == 301 || status == 302 || status == 303) {
            std::wstring location = response->QueryInfo(HTTP_QUERY_LOCATION);
            if (location.empty() || location.size() > 1024) {
                return nullptr;
            }
            redirect = ResolveLocation(m_url, location);
            return nullptr;
        }
    }
    ParseRawHeaders(response->m_headers, response->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF));
    return response;
}

std::shared_ptr<CHttpResponse> CHttpRequest::Perform() {
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        std::wstring redirect;
        auto response = PerformOnce(redirect);
        if (response || redirect.empty()) {
            return response;
        }
        m_url = redirect;
    }
    m_internet.reset();
    m_connect.reset();
    m_request.reset();
    return nullptr;
}

bool CHttpRequest::Send(std::shared_ptr<CHttpResponse>& response) {
    response = Perform();
    return response && response->m_handle;
}

bool CHttpRequest::ReadResponseBody(const std::shared_ptr<CHttpResponse>& response,
                                    std::vector<std::uint8_t>* body, HttpProgressCallback progress,
                                    void* context, int timeLimitMs) {
    if (!response || !response->m_handle) {
        return false;
    }
    const std::uint64_t length = ContentLength(*response);
    if (body && length != 0) {
        body->resize(length);
    }
    const DWORD start = GetTickCount();
    std::uint64_t count = 0;
    std::uint8_t block[kBlockBytes];
    while (true) {
        DWORD read = 0;
        if (!InternetReadFile(response->m_handle.get(), block, kBlockBytes, &read)) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        if (body) {
            if (body->size() < count + read) {
                body->resize(count + read);
            }
            std::copy(block, block + read, body->begin() + static_cast<std::ptrdiff_t>(count));
        }
        count += read;
        if (progress && !progress(this, response.get(), context, nullptr, length, count, read)) {
            return false;
        }
        if (timeLimitMs != -1 && GetTickCount() - start >= static_cast<DWORD>(timeLimitMs)) {
            return false;
        }
    }
}

bool CHttpRequest::SendAndRead(std::vector<std::uint8_t>* body, HttpProgressCallback progress, void* context,
                               std::shared_ptr<CHttpResponse>* responseOut, int timeLimitMs) {
    std::shared_ptr<CHttpResponse> response;
    if (!Send(response)) {
        return false;
    }
    if (responseOut) {
        *responseOut = response;
    }
    if (body) {
        body->clear();
        return ReadResponseBody(response, body, progress, context, timeLimitMs);
    }
    if (progress) {
        return ReadResponseBody(response, nullptr, progress, context, timeLimitMs);
    }
    return true;
}

bool DownloadToFile(const std::shared_ptr<CHttpRequest>& request, const std::wstring& filePath,
                    HttpProgressCallback progress, void* context,
                    std::shared_ptr<CHttpResponse>* responseOut) {
    auto response = request ? request->Perform() : nullptr;
    if (!response) {
        return false;
    }
    const int statusClass = response->StatusCode() / 100;
    if (statusClass == 4 || statusClass == 5) {
        return false;
    }
    if (statusClass != 3) {
        std::error_code error;
        std::filesystem::remove(np::ResolvePath(filePath), error);
    }
    if (responseOut) {
        *responseOut = response;
    }
    return ReadResponseToFile(request, response, filePath, progress, context);
}

bool ReadResponseToFile(const std::shared_ptr<CHttpRequest>& request,
                        const std::shared_ptr<CHttpResponse>& response, const std::wstring& filePath,
                        HttpProgressCallback progress, void* context) {
    if (!response || !response->m_handle) {
        return false;
    }
    const std::filesystem::path native(np::ResolvePath(filePath));
    std::error_code error;
    std::uint64_t count = std::filesystem::file_size(native, error);
    if (error) {
        count = 0;
    }
    std::filesystem::create_directories(native.parent_path(), error);
    std::ofstream out(native, std::ios::binary | std::ios::app);
    if (!out) {
        return false;
    }
    const std::uint64_t length = ContentLength(*response);
    std::uint8_t block[kBlockBytes];
    while (true) {
        DWORD read = 0;
        if (!InternetReadFile(response->m_handle.get(), block, kBlockBytes, &read)) {
            return false;
        }
        if (read == 0) {
            out.flush();
            return static_cast<bool>(out);
        }
        if (!out.write(reinterpret_cast<const char*>(block), read)) {
            return false;
        }
        count += read;
        if (progress && !progress(request.get(), response.get(), context, &filePath, length, count, read)) {
            return false;
        }
    }
}

bool PostJson(const std::wstring& url, const std::wstring& verb, const void* body, size_t size) {
    auto request = CHttpRequest::Create();
    request->m_url = url;
    request->m_verb = verb;
    const auto* bytes = static_cast<const std::uint8_t*>(body);
    if (bytes && size) {
        request->m_body.assign(bytes, bytes + size);
    }
    AddHttpHeader(request->m_headers, L"Content-Type", L"application/json");
    request->m_connectTimeoutMs = 5000;
    std::shared_ptr<CHttpResponse> response;
    return request->Send(response);
}

}  // namespace wininet
