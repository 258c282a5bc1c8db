/*
 * Provides the WinINet HTTP calls on top of libcurl. A caller opens an internet, a connect and a
 * request handle in that order, and each child keeps its parent alive. Sending sets up a fresh
 * curl transfer and pumps it until the final response headers are in; reading pumps it on as the
 * body is drained. Curl's callbacks store header lines and body bytes in the request, where the
 * query and read calls find them. Handle values are looked up in a global registry whose lock
 * guards only the registry, not a request's own state. Failures go out through SetLastError.
 */
#include "platform/inet/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Utf8.h"
#include "platform/core/WinError.h"

namespace {

// When this many redirects are exceeded, curl ends the transfer and the caller sees
// ERROR_HTTP_REDIRECT_FAILED.
constexpr long kMaxRedirects = 20;

// Tells Lookup what a handle really is before it casts to the derived type.
enum class Kind { Internet, Connect, Request };

// Common base of the handles. An HINTERNET is the object's address and gets cast straight back to
// this type, so derived types must keep it as their first and only base.
struct InetHandle {
    explicit InetHandle(Kind k) : kind(k) {}
    virtual ~InetHandle() = default;
    Kind kind;
};

struct InternetHandle : InetHandle {
    InternetHandle() : InetHandle(Kind::Internet) {}
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::wstring proxyList;
    std::string proxyUser;
    std::string proxyPassword;
    // Negative means never set, which leaves curl's own connect timeout in force.
    long connectTimeoutMs = -1;
};

struct ConnectHandle : InetHandle {
    ConnectHandle() : InetHandle(Kind::Connect) {}
    std::shared_ptr<InternetHandle> internet;
    std::wstring host;
    // Kept as the caller gave it. A default port can be filled in only when sending, because the
    // request's flags decide between http and https.
    INTERNET_PORT port = 0;
};

struct CurlEasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct RequestHandle : InetHandle {
    RequestHandle() : InetHandle(Kind::Request) {}
    // The easy handle must leave the multi handle before either is cleaned up. This body runs
    // before the members are destroyed, and they then go in reverse order: header list, easy
    // handle, multi handle.
    ~RequestHandle() override {
        if (multi && easy && added) {
            curl_multi_remove_handle(multi.get(), easy.get());
        }
    }
    std::shared_ptr<ConnectHandle> connect;
    std::string verb;
    std::string object;
    DWORD flags = 0;

    std::unique_ptr<CURLM, CurlMultiDeleter> multi;
    std::unique_ptr<CURL, CurlEasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    // Curl does not copy the data given as CURLOPT_POSTFIELDS, so the body lives here and must not
    // change while the transfer runs.
    std::string body;
    // True while the easy handle is attached to the multi handle; InternetReadFile also takes it
    // as the sign that the request was sent.
    bool added = false;
    bool done = false;
    // Final only once done is set; until then it stays at CURLE_OK.
    CURLcode result = CURLE_OK;

    // Lines of the latest response's header block, without line ends.
    std::vector<std::string> headerLines;
    bool headersComplete = false;
    std::string pending;  // body bytes received and not yet read
    // Stays true after pending has been drained, so it tells "body has begun" apart from "bytes
    // are waiting".
    bool bodyStarted = false;
};

std::mutex g_handlesLock;
// Addresses of the open handles. An unknown value can be tested here without being dereferenced.
// It changes together with g_owned, under the same lock.
std::set<InetHandle*> g_handles;
// Holds the reference that keeps a handle alive between calls, until InternetCloseHandle removes
// it.
std::vector<std::shared_ptr<InetHandle>> g_owned;

// Enters the handle in both registries in one locked step, so Lookup cannot find it in one and
// miss it in the other.
template <class T>
HINTERNET Register(std::shared_ptr<T> handle) {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles.insert(handle.get());
    g_owned.push_back(handle);
    return handle.get();
}

// Turns a raw handle into a shared pointer, or null if it is unknown, closed or of another kind.
// The returned reference keeps the object alive for the whole call, even if another thread closes
// the handle meanwhile.
template <class T>
std::shared_ptr<T> Lookup(HINTERNET h, Kind kind) {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    auto* raw = static_cast<InetHandle*>(h);
    if (!raw || !g_handles.count(raw)) {
        return nullptr;
    }
    for (const auto& owned : g_owned) {
        if (owned.get() == raw) {
            return owned->kind == kind ? std::static_pointer_cast<T>(owned) : nullptr;
        }
    }
    return nullptr;
}

std::wstring FromLatin1(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

// Curl's global setup should run once, before other curl calls; call_once also makes threads that
// arrive together wait for it to finish.
void EnsureGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The proxy entry of the list that applies to the scheme; empty when none does.
std::string ProxyFor(const std::wstring& list, const std::wstring& scheme) {
    // Remembers the first entry without a scheme as a fallback. A matching scheme entry wins even
    // when it stands later: for https, "p:80;https=q:81" gives "q:81", and for http it gives
    // "p:80".
    std::wstring entry;
    size_t start = 0;
    // The comparison may include the size because the last item moves start to size + 1, which
    // ends the loop. Doubled separators only produce empty items, which are skipped.
    while (start <= list.size()) {
        size_t end = list.find_first_of(L" ;", start);
        if (end == std::wstring::npos) {
            end = list.size();
        }
        const std::wstring item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty()) {
            continue;
        }
        const size_t eq = item.find(L'=');
        if (eq == std::wstring::npos) {
            entry = entry.empty() ? item : entry;
        } else if (Lower(item.substr(0, eq)) == scheme) {
            return np::Utf8FromWide(item.substr(eq + 1));
        }
    }
    return np::Utf8FromWide(entry);
}

// Folds curl's results into the few WinINet codes used here; a result without its own case becomes
// a dropped connection.
DWORD MapCurlError(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return ERROR_INTERNET_SEC_CERT_ERRORS;
        case CURLE_TOO_MANY_REDIRECTS:
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_INVALID_URL;
        default:
            return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// Curl hands over one complete header line per call. An empty line closes the block, and returning
// less than the full size would make curl abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<RequestHandle*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (a redirect hop or an interim 1xx): its headers replace the last ones.
        req->headerLines.clear();
        // Without this reset, the end of the earlier block would make the new response look
        // complete after its status line.
        req->headersComplete = false;
    }
    if (line.empty()) {
        req->headersComplete = true;
    } else {
        req->headerLines.push_back(line);
    }
    return size * count;
}

// Takes everything it is given and never pauses curl. One step may deliver several chunks, so they
// are appended until InternetReadFile collects them.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<RequestHandle*>(user);
    req->pending.append(data, size * count);
    req->bodyStarted = true;
    return size * count;
}

// Runs the transfer one step; false when it failed.
bool Pump(RequestHandle& req) {
    int running = 0;
    // This call does not block: it does what can be done now and runs the header and body
    // callbacks from within.
    if (curl_multi_perform(req.multi.get(), &running) != CURLM_OK) {
        // A failure of the multi handle brings no result for the transfer, so one is filled in.
        // MapCurlError turns it into ERROR_INTERNET_CONNECTION_ABORTED, and done stops the
        // callers' loops.
        req.done = true;
        req.result = CURLE_RECV_ERROR;
        return false;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(req.multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE) {
            // The message belongs to curl and is valid only for a short time, so its result is
            // copied at once.
            req.done = true;
            req.result = msg->data.result;
        }
    }
    // Waits up to 100 ms for socket activity, so that callers looping over this function do not
    // spin. A finished transfer skips the wait.
    if (!req.done && running > 0) {
        curl_multi_poll(req.multi.get(), nullptr, 0, 100, nullptr);
    }
    return !(req.done && req.result != CURLE_OK);
}

// Reads the number after the first space of the status line: "HTTP/1.1 404 Not Found" gives 404.
// Returns 0 when there is no response yet or no space.
int StatusOf(const RequestHandle& req) {
    if (req.headerLines.empty()) {
        return 0;
    }
    const std::string& status = req.headerLines.front();
    const size_t space = status.find(' ');
    return space == std::string::npos ? 0 : std::atoi(status.c_str() + space + 1);
}

// Starts behind the status line and returns the first match, ignoring case. Comparing the name's
// length first keeps "Location" from matching "Content-Location".
bool FindHeader(const RequestHandle& req, const std::string& name, std::string& value) {
    for (size_t i = 1; i < req.headerLines.size(); ++i) {
        const std::string& line = req.headerLines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon != name.size()) {
            continue;
        }
        if (strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
            size_t start = colon + 1;
            while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
                ++start;
            }
            value = line.substr(start);
            return true;
        }
    }
    return false;
}

// The length means two things: on failure it is the room needed including the terminator, on
// success the bytes written without it. With a 4-byte wchar_t, "200" asks for 16 bytes and then
// reports 12.
bool CopyOut(const std::wstring& text, LPVOID buffer, LPDWORD bufferBytes) {
    const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (!buffer || *bufferBytes < needed) {
        *bufferBytes = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *bufferBytes = needed - sizeof(wchar_t);
    return true;
}

// Follows the caller's choice for one URL part. A buffer receives a terminated copy; a null
// pointer with a non-zero length receives a pointer into the URL; null with zero means the part is
// not wanted. If a buffer is too small, the length is set to the size needed: 11 characters ask
// for 12.
bool SetComponent(const wchar_t* start, size_t length, LPWSTR& target, DWORD& targetLength) {
    if (target) {
        if (targetLength <= length) {
            targetLength = static_cast<DWORD>(length + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        std::wmemcpy(target, start, length);
        target[length] = L'\0';
        targetLength = static_cast<DWORD>(length);
    } else if (targetLength != 0) {
        // This points into the caller's own URL, so it is not terminated at the part's end and is
        // valid only as long as that string.
        target = const_cast<LPWSTR>(start);
        targetLength = static_cast<DWORD>(length);
    }
    return true;
}

}  // namespace

// Connect and request handles descend from a handle opened here, so this is early enough for
// curl's global setup. The strings are copied; the bypass list and flags are ignored.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR, DWORD) {
    EnsureGlobal();
    auto handle = std::make_shared<InternetHandle>();
    handle->agent = agent ? np::Utf8FromWide(agent) : std::string();
    handle->accessType = accessType;
    handle->proxyList = proxy ? proxy : L"";
    return Register(handle);
}

// Only records the target; no connection is made until a request is sent. User name, password,
// flags and context are ignored, and services other than HTTP are refused.
HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR, LPCWSTR,
                           DWORD service, DWORD, DWORD_PTR) {
    auto parent = Lookup<InternetHandle>(internet, Kind::Internet);
    if (!parent) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!serverName || !*serverName || service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_shared<ConnectHandle>();
    handle->internet = parent;
    handle->host = serverName;
    handle->port = port;
    return Register(handle);
}

// Also works without the network. A missing verb becomes GET and a missing path "/", and a slash
// is put in front where needed, because the path is later joined directly to the port: "a/b"
// becomes "/a/b". Version, referrer and accept types are ignored.
HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR, LPCWSTR*,
                           DWORD flags, DWORD_PTR) {
    auto parent = Lookup<ConnectHandle>(connect, Kind::Connect);
    if (!parent) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto handle = std::make_shared<RequestHandle>();
    handle->connect = parent;
    handle->verb = verb && *verb ? np::Utf8FromWide(verb) : "GET";
    handle->object = objectName && *objectName ? np::Utf8FromWide(objectName) : "/";
    if (handle->object.front() != '/') {
        handle->object.insert(0, "/");
    }
    handle->flags = flags;
    return Register(handle);
}

// Blocks until the final response headers have arrived or the transfer has failed. The body may
// still be on its way when this returns TRUE.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
    auto req = Lookup<RequestHandle>(request, Kind::Request);
    if (!req) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A request can be sent again. The old easy handle has to be detached first, since the next
    // line destroys the multi handle it belongs to.
    if (req->added) {
        curl_multi_remove_handle(req->multi.get(), req->easy.get());
        req->added = false;
    }
    req->multi.reset(curl_multi_init());
    req->easy.reset(curl_easy_init());
    if (!req->multi || !req->easy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Anything left from an earlier send could end the wait loop below at once or show up in the
    // new body.
    req->headerLines.clear();
    req->headersComplete = false;
    req->pending.clear();
    req->bodyStarted = false;
    req->done = false;
    req->result = CURLE_OK;

    const ConnectHandle& conn = *req->connect;
    const InternetHandle& inet = *conn.internet;
    const bool secure = (req->flags & INTERNET_FLAG_SECURE) != 0;
    const std::wstring scheme = secure ? L"https" : L"http";
    INTERNET_PORT port = conn.port;
    if (port == INTERNET_INVALID_PORT_NUMBER) {
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    }
    std::string host = np::Utf8FromWide(conn.host);
    // A colon inside the host means a bare IPv6 literal, which needs brackets in a URL to keep its
    // colons apart from the port. The host is not empty here, as InternetConnectW refuses that.
    if (host.find(':') != std::string::npos && host.front() != '[') {
        host = "[" + host + "]";
    }
    const std::string url = np::Utf8FromWide(scheme) + "://" + host + ":" + std::to_string(port) + req->object;
    CURL* easy = req->easy.get();
    // Curl copies string options such as this one, so local strings will do. The post data and the
    // header list are not copied and are therefore held by the request.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are restricted as well, so a server cannot send the transfer to another kind of
    // URL.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate's name matches the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if ((req->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    if (!inet.agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, inet.agent.c_str());
    }
    if (inet.connectTimeoutMs >= 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, inet.connectTimeoutMs);
    }
    switch (inet.accessType) {
        case INTERNET_OPEN_TYPE_DIRECT:
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            break;
        case INTERNET_OPEN_TYPE_PROXY: {
            const std::string proxy = ProxyFor(inet.proxyList, scheme);
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
            // Credentials are handed over only if the list has a proxy for this scheme.
            if (!proxy.empty() && !inet.proxyUser.empty()) {
                curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, inet.proxyUser.c_str());
                curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, inet.proxyPassword.c_str());
            }
            break;
        }
        default:
            // The preconfigured settings: the environment's proxy variables, libcurl's default.
            break;
    }

    // The easy handle that used the old list was destroyed above, so nothing refers to it any
    // more.
    req->headerList.reset();
    auto addHeader = [&req](const std::string& line) {
        // On success curl usually returns the same head pointer, so the old one must be released
        // first, or reset would free the list just extended. On failure the list stays as it was
        // and the line is left out.
        if (curl_slist* grown = curl_slist_append(req->headerList.get(), line.c_str())) {
            req->headerList.release();
            req->headerList.reset(grown);
        }
    };
    if (headers) {
        // A length of -1 marks the header text as terminated by a zero character.
        const std::wstring text = headersLength == static_cast<DWORD>(-1)
                                      ? std::wstring(headers)
                                      : std::wstring(headers, headersLength);
        size_t start = 0;
        // Splits the block at line feeds and trims carriage returns and spaces at the end. "A:
        // 1\r\nB: 2" yields two headers, while blank lines and lines without a colon are dropped.
        while (start < text.size()) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos) {
                end = text.size();
            }
            std::wstring line = text.substr(start, end - start);
            start = end + 1;
            while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) {
                line.pop_back();
            }
            if (line.find(L':') != std::wstring::npos) {
                addHeader(np::Utf8FromWide(line));
            }
        }
    }
    // WinINet sends bodies at once; no "100 continue" round trip.
    addHeader("Expect:");
    // Set after the last append, because the first append is what turns the null head into a real
    // one.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, req->headerList.get());

    // The copy lets the caller reuse its buffer as soon as this function returns. A null pointer
    // gives an empty body whatever length was passed.
    req->body.assign(static_cast<const char*>(optional), optional ? optionalLength : 0);
    // HEAD comes first, so it never sends a body even if one was passed. Without NOBODY curl would
    // wait for content that a HEAD response does not carry.
    if (req->verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (req->verb == "POST" || !req->body.empty()) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->body.data());
        // Another verb with a body, such as PUT, uses curl's POST handling and only replaces the
        // method's name.
        if (req->verb != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req->verb.c_str());
        }
    } else if (req->verb != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req->verb.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    // The callbacks get a bare pointer. That holds because they run only inside Pump, while its
    // caller keeps a shared pointer to the request.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, req.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, req.get());
    if (curl_multi_add_handle(req->multi.get(), easy) != CURLM_OK) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return FALSE;
    }
    // Set only after the handle was accepted, so the destructor never detaches one that was not
    // attached.
    req->added = true;

    // The final response is in once its header block is complete and it is neither an interim
    // answer nor a redirect libcurl is about to follow, or once its body starts or the transfer ends.
    const bool following = (req->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    // With redirects followed, 100 is not final, nor is 302 with a Location, but 302 without one
    // is. With redirects off, every complete header block from 200 up is final.
    auto finalHeaders = [&req, following] {
        if (!req->headersComplete) {
            return false;
        }
        const int status = StatusOf(*req);
        std::string location;
        const bool redirect =
            (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
            FindHeader(*req, "Location", location);
        return status >= 200 && !(following && redirect);
    };
    // Each condition covers a case the others may miss: done ends the wait when no usable header
    // block ever arrives, for instance.
    while (!req->done && !req->bodyStarted && !finalHeaders()) {
        if (!Pump(*req)) {
            break;
        }
    }
    // Only transport errors count as failure. A 404 or 500 returns TRUE, and the caller learns of
    // it through HttpQueryInfoW.
    if (req->done && req->result != CURLE_OK) {
        SetLastError(MapCurlError(req->result));
        return FALSE;
    }
    return TRUE;
}

// Answers from the stored header lines of the latest response and never touches the network. The
// header index is ignored, so a repeated header gives its first value.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferBytes, LPDWORD) {
    auto req = Lookup<RequestHandle>(request, Kind::Request);
    if (!req || !bufferBytes) {
        SetLastError(!req ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (req->headerLines.empty()) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    const bool asNumber = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    // The low 16 bits name the item; modifiers such as the number flag lie above them.
    const DWORD level = infoLevel & 0xFFFF;
    std::string value;
    switch (level) {
        case HTTP_QUERY_STATUS_CODE:
            value = std::to_string(StatusOf(*req));
            break;
        case HTTP_QUERY_STATUS_TEXT: {
            const std::string& line = req->headerLines.front();
            const size_t first = line.find(' ');
            // Passes npos on when there is no first space, since npos + 1 would wrap to 0 and
            // search from the start. The text follows the second space: "Not Found" in "HTTP/1.1
            // 404 Not Found". A status line without a reason gives an empty text.
            const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            value = second == std::string::npos ? std::string() : line.substr(second + 1);
            break;
        }
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            // Line ends were stripped on arrival, so they are put back here, followed by the blank
            // line that closes a header block.
            for (const std::string& line : req->headerLines) {
                value += line + "\r\n";
            }
            value += "\r\n";
            break;
        case HTTP_QUERY_CONTENT_LENGTH:
        case HTTP_QUERY_LOCATION:
            if (!FindHeader(*req, level == HTTP_QUERY_CONTENT_LENGTH ? "Content-Length" : "Location",
                            value)) {
                SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
                return FALSE;
            }
            break;
        default:
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
    }
    if (asNumber) {
        if (!buffer || *bufferBytes < sizeof(DWORD)) {
            *bufferBytes = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // Text that does not begin with a number yields 0.
        const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        std::memcpy(buffer, &number, sizeof number);
        *bufferBytes = sizeof number;
        return TRUE;
    }
    return CopyOut(FromLatin1(value), buffer, bufferBytes) ? TRUE : FALSE;
}

// Waits until there is at least one byte or the transfer is over, then hands out what is there,
// which may be less than asked for. TRUE with zero bytes read, when some were requested, marks the
// end of the body.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    auto req = Lookup<RequestHandle>(file, Kind::Request);
    if (!req || !bytesRead || (!buffer && bytesToRead)) {
        SetLastError(!req ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *bytesRead = 0;
    if (!req->added) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return FALSE;
    }
    while (req->pending.empty() && !req->done) {
        // The return value is not needed, because a failed step sets done and result and so ends
        // the loop.
        Pump(*req);
    }
    // Bytes received before a failure are delivered first; the error appears only once they have
    // been used up.
    if (req->pending.empty() && req->result != CURLE_OK) {
        SetLastError(MapCurlError(req->result));
        return FALSE;
    }
    const size_t count = std::min<size_t>(bytesToRead, req->pending.size());
    std::memcpy(buffer, req->pending.data(), count);
    req->pending.erase(0, count);
    *bytesRead = static_cast<DWORD>(count);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Declared outside the locked block so that the handle's destructor, with its curl cleanup,
    // runs after the registry lock is released.
    std::shared_ptr<InetHandle> doomed;
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        auto* raw = static_cast<InetHandle*>(handle);
        // The address is erased before it is ever dereferenced, so closing the same handle twice
        // fails with ERROR_INVALID_HANDLE.
        if (!raw || !g_handles.erase(raw)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        auto it =
            std::find_if(g_owned.begin(), g_owned.end(), [raw](const auto& p) { return p.get() == raw; });
        // The search is bound to succeed, as Register adds every handle to both containers.
        doomed = *it;
        g_owned.erase(it);
    }
    // Children keep their parents alive through shared pointers; the last holder frees them.
    return TRUE;
}

// Settings belong to the internet handle and are read anew by each HttpSendRequestW, so a change
// also reaches connections and requests that are already open, from their next send on.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
    // Accepted without effect, and before the handle is looked up, so it succeeds with any handle.
    if (option == INTERNET_OPTION_CONNECTED_STATE) {
        return TRUE;
    }
    auto inet = Lookup<InternetHandle>(handle, Kind::Internet);
    if (!inet) {
        SetLastError(handle ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            if (bufferLength < sizeof(DWORD)) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            inet->connectTimeoutMs = static_cast<long>(*static_cast<const DWORD*>(buffer));
            return TRUE;
        case INTERNET_OPTION_PROXY: {
            const auto* info = static_cast<const INTERNET_PROXY_INFO*>(buffer);
            inet->accessType = info->dwAccessType;
            inet->proxyList = info->lpszProxy ? info->lpszProxy : L"";
            return TRUE;
        }
        case INTERNET_OPTION_PROXY_USERNAME:
            // The name is read as a terminated wide string; the given length plays no part.
            inet->proxyUser = np::Utf8FromWide(static_cast<const wchar_t*>(buffer));
            return TRUE;
        case INTERNET_OPTION_PROXY_PASSWORD:
            inet->proxyPassword = np::Utf8FromWide(static_cast<const wchar_t*>(buffer));
            return TRUE;
        default:
            SetLastError(ERROR_INTERNET_INVALID_OPTION);
            return FALSE;
    }
}

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD, URL_COMPONENTSW* parts) {
    if (!url || !parts || parts->dwStructSize < sizeof(URL_COMPONENTSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A length of zero means the URL is terminated by a zero character.
    const std::wstring_view text(url, urlLength ? urlLength : std::wcslen(url));
    const size_t colon = text.find(L"://");
    if (colon == std::wstring_view::npos || colon == 0) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    const std::wstring scheme = Lower(std::wstring(text.substr(0, colon)));
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT defaultPort = 0;
    if (scheme == L"http") {
        kind = INTERNET_SCHEME_HTTP;
        defaultPort = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme == L"https") {
        kind = INTERNET_SCHEME_HTTPS;
        defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
    }
    const size_t authorityStart = colon + 3;
    // The authority ends at the first slash, question mark or hash, so a query directly after the
    // host is not taken for part of the name.
    size_t authorityEnd = text.find_first_of(L"/?#", authorityStart);
    if (authorityEnd == std::wstring_view::npos) {
        authorityEnd = text.size();
    }
    const std::wstring_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // Searching from the end lets a user name or password contain an at sign of its own.
    const size_t at = authority.rfind(L'@');
    std::wstring_view userInfo =
        at == std::wstring_view::npos ? std::wstring_view() : authority.substr(0, at);
    std::wstring_view hostPort = at == std::wstring_view::npos ? authority : authority.substr(at + 1);
    std::wstring_view host = hostPort;
    INTERNET_PORT port = defaultPort;
    // The colons of a bracketed IPv6 host are not port separators; only a colon after the closing
    // bracket is.
    const size_t bracket = hostPort.rfind(L']');
    const size_t portColon = hostPort.rfind(L':');
    if (portColon != std::wstring_view::npos && (bracket == std::wstring_view::npos || portColon > bracket)) {
        host = hostPort.substr(0, portColon);
        const std::wstring_view digits = hostPort.substr(portColon + 1);
        unsigned long value = 0;
        for (wchar_t c : digits) {
            // Checking after each digit keeps the value small, so a long run of digits cannot
            // overflow it. 65535 passes and 65536 is refused at its last digit.
            if (c < L'0' || c > L'9' || (value = value * 10 + static_cast<unsigned long>(c - L'0')) > 65535) {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
        }
        // A colon with nothing behind it keeps the scheme's default port.
        if (!digits.empty()) {
            port = static_cast<INTERNET_PORT>(value);
        }
    }
    if (host.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    const size_t userColon = userInfo.find(L':');
    // Without a colon userColon is npos, and substr then takes the whole text as the user name.
    const std::wstring_view user = userInfo.substr(0, userColon);
    const std::wstring_view password =
        userColon == std::wstring_view::npos ? std::wstring_view() : userInfo.substr(userColon + 1);
    std::wstring_view rest = text.substr(authorityEnd);
    const size_t hash = rest.find(L'#');
    std::wstring_view path = rest;
    std::wstring_view extra;
    // The split depends on whether the caller asked for the extra part. For "/a?b#c" it gets the
    // path "/a" and the extra "?b#c"; otherwise the path is "/a?b" and the fragment is dropped.
    const bool wantExtra = parts->lpszExtraInfo != nullptr || parts->dwExtraInfoLength != 0;
    if (wantExtra) {
        const size_t query = rest.find_first_of(L"?#");
        path = rest.substr(0, query);
        extra = query == std::wstring_view::npos ? std::wstring_view() : rest.substr(query);
    } else if (hash != std::wstring_view::npos) {
        path = rest.substr(0, hash);
    }
    parts->nScheme = kind;
    parts->nPort = port;
    // The chain stops at the first part that does not fit, so parts before it are already filled
    // in when FALSE is returned. The scheme is taken from the original text and keeps its case.
    const bool ok =
        SetComponent(text.data(), colon, parts->lpszScheme, parts->dwSchemeLength) &&
        SetComponent(host.data(), host.size(), parts->lpszHostName, parts->dwHostNameLength) &&
        SetComponent(user.data(), user.size(), parts->lpszUserName, parts->dwUserNameLength) &&
        SetComponent(password.data(), password.size(), parts->lpszPassword, parts->dwPasswordLength) &&
        SetComponent(path.data(), path.size(), parts->lpszUrlPath, parts->dwUrlPathLength) &&
        (!wantExtra ||
         SetComponent(extra.data(), extra.size(), parts->lpszExtraInfo, parts->dwExtraInfoLength));
    return ok ? TRUE : FALSE;
}
