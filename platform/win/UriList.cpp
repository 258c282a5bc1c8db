/*
 * Converts between text/uri-list text and the program's wide paths, in both directions. Reading
 * cuts the list into lines, hands each candidate to a filter that checks scheme, host and escapes,
 * and widens what passes; a line that fails is dropped and the rest go on. Writing resolves each
 * path to its absolute form and escapes it byte by byte. No state is kept between calls.
 */
#include "platform/win/UriList.h"

#include <optional>

#include "platform/core/CodePage.h"
#include "platform/core/Path.h"

namespace np::win {
namespace {

// The -1 lets the caller tell a non-digit, or a missing one, from the digit 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes %XX escapes; nothing for a broken escape or an escaped zero byte, which no path holds.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // The index is tested before the read, so "%4" at the end of the text gives low = -1 and
        // the whole text is refused.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. The step of 2 below plus the loop's own ++i passes
        // the whole escape.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> LocalPathOf(std::string_view uri, std::string_view hostName) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() || !EqualAsciiNoCase(uri.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    uri.remove_prefix(kScheme.size());
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && !EqualAsciiNoCase(host, "localhost") &&
        !(hostName.size() && EqualAsciiNoCase(host, hostName))) {
        return std::nullopt;
    }
    std::string_view path = uri.substr(slash);
    // A query or fragment is not part of a file's name.
    path = path.substr(0, path.find_first_of("?#"));
    // Unescaping comes after the cut, so a "%3F" stays in the name as '?'.
    auto decoded = Unescape(path);
    if (!decoded || decoded->empty() || decoded->front() != '/') {
        return std::nullopt;
    }
    return decoded;
}

}  // namespace

std::vector<std::wstring> LocalPathsFromUriList(std::string_view list, std::string_view hostName) {
    std::vector<std::wstring> paths;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // At least one character goes each round, so the loop ends even when the last line lacks a
        // newline.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (auto path = LocalPathOf(line, hostName)) {
            paths.push_back(WidePath(*path));
        }
    }
    return paths;
}

std::string UriListFromPaths(const std::vector<std::wstring>& paths) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::wstring& p : paths) {
        const std::string posix = ResolvePath(p);
        if (posix.empty() || posix.front() != '/') {
            continue;
        }
        out += "file://";
        // Unsigned, so that c >> 4 stays within 0 to 15: byte 0xC3 becomes "%C3".
        for (unsigned char c : posix) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
            if (plain) {
                out.push_back(static_cast<char>(c));
            } else {
                out.push_back('%');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace np::win
