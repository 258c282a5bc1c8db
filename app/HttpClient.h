// The WinINet-style HTTP client: a request object performed into a response that keeps the
// connection open while its body is read (into memory, a file, or only for a progress callback).
// The proxy follows the request's own proxy text, else the "full.data" marker, else the proxy
// settings; https is verified in full. Redirects 301/302/303 are followed for plain http by the
// client itself (at most kMaxRedirects hops) and by the transport for https.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/inet/WinInet.h"

// In a namespace of its own: the online services declare simpler request and response classes of
// the same names at global scope, and two classes of one name in one program would collide at link
// time.
namespace wininet {

struct TNoCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using THttpHeaders = std::map<std::wstring, std::vector<std::wstring>, TNoCaseLess>;

class CHttpRequest;
class CHttpResponse;
using HttpHandle = std::shared_ptr<void>;

// Return false to stop the transfer.
using HttpProgressCallback = bool (*)(CHttpRequest* request, CHttpResponse* response, void* context,
                                      const std::wstring* filePath, std::uint64_t contentLength,
                                      std::uint64_t bytesSoFar, std::uint32_t stepBytes);

class CHttpResponse {
public:
    // The text of a header or status query; empty when there is none.
    std::wstring QueryInfo(DWORD infoLevel) const;
    int StatusCode() const;

    std::shared_ptr<CHttpRequest> m_request;
    HttpHandle m_connect;
    HttpHandle m_handle;
    THttpHeaders m_headers;
};

class CHttpRequest : public std::enable_shared_from_this<CHttpRequest> {
public:
    static constexpr int kMaxRedirects = 20;

    static std::shared_ptr<CHttpRequest> Create();

    // Empty on failure; any HTTP status is a response.
    std::shared_ptr<CHttpResponse> Perform();
    bool Send(std::shared_ptr<CHttpResponse>& response);
    // Reads in 256-byte blocks; timeLimitMs -1 means no limit.
    bool ReadResponseBody(const std::shared_ptr<CHttpResponse>& response, std::vector<std::uint8_t>* body,
                          HttpProgressCallback progress, void* context, int timeLimitMs);
    bool SendAndRead(std::vector<std::uint8_t>* body, HttpProgressCallback progress, void* context,
                     std::shared_ptr<CHttpResponse>* responseOut, int timeLimitMs);

    HttpHandle m_internet;
    HttpHandle m_connect;
    HttpHandle m_request;
    std::wstring m_agent;
    std::wstring m_proxy;
    std::wstring m_url;
    std::wstring m_verb;
    THttpHeaders m_headers;
    std::vector<std::uint8_t> m_body;
    bool m_followRedirects = true;
    int m_connectTimeoutMs = -1;

private:
    std::shared_ptr<CHttpResponse> PerformOnce(std::wstring& redirect);
};

struct THttpDownloadingInfo {
    std::uint64_t contentLength = 0;
    std::uint64_t bytesSoFar = 0;
    std::uint32_t blockBytes = 0;
};

// One job of the background downloader. States: 2 made, 3 running, 4 stop requested (resumable),
// 5 stopped with the response kept, 6 stop requested for good, 7 finished, 8 failed.
struct THttpDownloadRequest {
    enum State {
        kMade = 2,
        kRunning = 3,
        kPausing = 4,
        kPaused = 5,
        kStopping = 6,
        kFinished = 7,
        kFailed = 8
    };

    int state = kMade;
    std::shared_ptr<CHttpRequest> request;
    std::shared_ptr<CHttpResponse> response;
    std::wstring filePath;  // empty: the body stays in received
    std::vector<std::uint8_t> received;
    std::shared_ptr<void> sink;  // receives progress and completion
    HANDLE completionEvent = nullptr;
    std::deque<THttpDownloadingInfo> progress;
    int mayPostProgress = 1;

    // The progress handler stops a transfer whose job was asked to stop.
    bool ShouldStop() const { return state == kPausing || state == kStopping; }
};

bool AddHttpHeader(THttpHeaders& headers, const std::wstring& name, const std::wstring& value);
void ParseHeaderLine(THttpHeaders& headers, const std::wstring& line);
void ParseRawHeaders(THttpHeaders& headers, const std::wstring& raw);
std::wstring HeadersToText(const THttpHeaders& headers);

// Status class 4 or 5 fails and leaves the file alone; 3xx appends to it; anything else replaces it.
bool DownloadToFile(const std::shared_ptr<CHttpRequest>& request, const std::wstring& filePath,
                    HttpProgressCallback progress, void* context,
                    std::shared_ptr<CHttpResponse>* responseOut);
bool ReadResponseToFile(const std::shared_ptr<CHttpRequest>& request,
                        const std::shared_ptr<CHttpResponse>& response, const std::wstring& filePath,
                        HttpProgressCallback progress, void* context);
bool PostJson(const std::wstring& url, const std::wstring& verb, const void* body, size_t size);

}  // namespace wininet
