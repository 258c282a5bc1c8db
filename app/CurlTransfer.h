// HTTP transfers over libcurl: one request with an optional POST body or multipart form into
// memory, and one GET into a file. Both follow the proxy settings (HttpProxySettings.h), verify
// TLS peers against the system's roots, follow at most 20 redirects (http and https only) and give
// up after 15 s.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/HttpFormField.h"

using THttpHeaderMap = std::map<std::string, std::string>;

// Connection and whole-transfer limits of every libcurl transfer of the process.
struct TCurlLimits {
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 15000;
    long maxRedirects = 20;
};
TCurlLimits GetCurlLimits();
void SetCurlLimits(const TCurlLimits& limits);

// The browser agent sent when the caller gives no "User-Agent" header (exact spelling).
extern const char kDefaultUserAgent[];

// True when the transfer completed (any HTTP status) and, with a status output, the status was
// read. Headers with empty values are not sent.
bool CurlPerformRequest(const char* url, const std::string* postBody, std::string& reply, const char* cookie,
                        const THttpHeaderMap* headers, long* status, bool post,
                        const std::vector<THttpFormField>* form);

// The proxy decision of every transfer ("full.data", else the proxy settings) applied to a libcurl
// easy handle.
void CurlApplyProxySettings(void* curlEasyHandle);

// The file is created (truncated) before the transfer and deleted again when it fails.
bool CurlDownloadToFile(const std::string& url, const std::wstring& filePath, const std::string& cookie,
                        const THttpHeaderMap& headers, long* status);
