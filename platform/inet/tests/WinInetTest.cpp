// URL cracking and handle misuse of the WinINet stand-in (transfers are tested with a local server
// by the application's HTTP client tests).
#include "platform/inet/WinInet.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/WinError.h"

namespace {

// Exercises InternetCrackUrlW in its two output modes, copying parts into the caller's buffers and
// pointing into the URL, and checks the last error it leaves for URLs it refuses. The last test
// walks the handle chain from InternetOpenW through InternetConnectW to HttpOpenRequestW and
// closes the parents before the child. Its one send goes to loopback port 1 and is expected to
// fail, so no server is needed.
TEST(InternetCrackUrl, SplitsIntoBuffers) {
    // The extra information is not asked for, so a query is expected inside the path, even when no
    // path precedes it ("?q"). A fragment is dropped: "/p#frag" gives "/p". The rows also cover
    // the port implied by the scheme (443 for the upper-case HTTPS row) and an IPv6 host that
    // keeps its brackets.
    const struct {
        const wchar_t* url;
        INTERNET_SCHEME scheme;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* user;
        const wchar_t* path;
    } cases[] = {
        {L"http://example.com/a/b?x=1&y=2", INTERNET_SCHEME_HTTP, L"example.com", 80, L"", L"/a/b?x=1&y=2"},
        {L"https://h.cn:8443/p#frag", INTERNET_SCHEME_HTTPS, L"h.cn", 8443, L"", L"/p"},
        {L"HTTPS://u:pw@h", INTERNET_SCHEME_HTTPS, L"h", 443, L"u", L""},
        {L"http://[::1]:81/x", INTERNET_SCHEME_HTTP, L"[::1]", 81, L"", L"/x"},
        {L"http://127.0.0.1:5000?q", INTERNET_SCHEME_HTTP, L"127.0.0.1", 5000, L"", L"?q"},
    };
    for (const auto& c : cases) {
        // The URL's length labels the failing row; the five lengths (30, 24, 14, 17 and 23) all
        // differ.
        SCOPED_TRACE(std::wstring(c.url).size());
        wchar_t host[64] = {};
        wchar_t user[64] = {};
        wchar_t path[64] = {};
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 64;
        parts.lpszUserName = user;
        parts.dwUserNameLength = 64;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 64;
        ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &parts));
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(std::wstring(host), c.host);
        EXPECT_EQ(parts.dwHostNameLength, std::wstring(c.host).size());
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_EQ(std::wstring(user), c.user);
        EXPECT_EQ(std::wstring(path), c.path);
    }
}

TEST(InternetCrackUrl, PointsIntoTheUrlAndSeparatesExtraInfo) {
    const wchar_t* url = L"http://host/path/file?query=1";
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    // With a null pointer the 1 is no size, only the request for this component; the call replaces
    // it with the real length.
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &parts));
    EXPECT_EQ(parts.lpszHostName, url + 7);
    EXPECT_EQ(parts.dwHostNameLength, 4u);
    EXPECT_EQ(std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength), L"/path/file");
    EXPECT_EQ(std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength), L"?query=1");
}

TEST(InternetCrackUrl, RejectsBadInput) {
    // 99999 does not fit a 16-bit port, and "8x" must fail as a whole rather than be read as port
    // 8.
    const struct {
        const wchar_t* url;
        DWORD error;
    } cases[] = {
        {L"no scheme here", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {L"http://", ERROR_INTERNET_INVALID_URL},
        {L"http://h:99999/", ERROR_INTERNET_INVALID_URL},
        {L"http://h:8x/", ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases) {
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = 1;
        EXPECT_FALSE(InternetCrackUrlW(c.url, 0, 0, &parts));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Four characters cannot hold the eight of "longhost", so the call must fail instead of
    // cutting the name short.
    wchar_t small[4] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = small;
    parts.dwHostNameLength = 4;
    EXPECT_FALSE(InternetCrackUrlW(L"http://longhost/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(InternetHandles, WrongKindsAndClosedHandlesAreRefused) {
    HINTERNET internet = InternetOpenW(L"agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(internet, nullptr);
    // A request needs a connection handle; the Internet handle is a live one but of the wrong
    // kind.
    EXPECT_EQ(HttpOpenRequestW(internet, L"GET", L"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HINTERNET connect =
        InternetConnectW(internet, L"127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connect, nullptr);
    HINTERNET request = HttpOpenRequestW(connect, L"GET", L"/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    DWORD read = 0;
    char buffer[8];
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read)) << "nothing sent yet";
    // Parents closed first: the request still works as a handle until it is closed itself.
    EXPECT_TRUE(InternetCloseHandle(internet));
    EXPECT_TRUE(InternetCloseHandle(connect));
    // The connection is first tried here: InternetConnectW succeeded above for the same port.
    EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << "port 1 refuses";
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
