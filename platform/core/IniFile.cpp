#include "platform/core/IniFile.h"

#include <cerrno>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"

namespace {

enum class Encoding { Utf8, Utf16Le, Ansi };

// One line of the file: its text, and the bytes it was read from (with its line end) so that a
// write puts back every line it did not change exactly as it was, whatever its encoding or line end.
struct Line {
    std::wstring text;
    std::string raw;  // empty for a line a write made or changed

    Line() = default;
    Line(std::wstring t) : text(std::move(t)) {}  // NOLINT: a new line is made from its text
};

struct Text {
    std::vector<Line> lines;
    Encoding encoding = Encoding::Utf8;
    std::string bom;                // the byte order mark the file started with, kept on write
    std::string newline = "\r\n";  // the file's first line end, used for lines a write adds
};

bool IsValidUtf8(std::string_view s) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr,
                               0) > 0;
}

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Splits at "\r\n", "\n" or a lone "\r"; each piece keeps its line end. In UTF-8 and in the
// double-byte code pages no byte of a character is a CR or LF, so splitting the bytes is safe.
template <class Str>
std::vector<Str> SplitKeepingEnds(const Str& all) {
    std::vector<Str> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != '\n' && all[i] != '\r')
            continue;
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        pieces.push_back(all.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < all.size())
        pieces.push_back(all.substr(start));
    return pieces;
}

template <class Str>
Str WithoutEnd(Str piece) {
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r'))
        piece.pop_back();
    return piece;
}

// The encoding is decided once for the whole file: a byte order mark, else valid UTF-8, else the
// ANSI code page.
Text Decode(const std::string& bytes) {
    Text t;
    std::string_view body = bytes;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        t.encoding = Encoding::Utf16Le;
        t.bom = bytes.substr(0, 2);
        const std::wstring all = np::WideFromUtf16LeBytes(bytes.data() + 2, bytes.size() - 2);
        for (const std::wstring& piece : SplitKeepingEnds(all)) {
            std::vector<BYTE> b = np::Utf16LeBytesFromWide(piece);
            Line line(WithoutEnd(piece));
            line.raw.assign(b.begin(), b.end());
            t.lines.push_back(std::move(line));
        }
    } else {
        bool wholeUtf8 = true;
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            t.bom = bytes.substr(0, 3);
            body.remove_prefix(3);
        } else {
            wholeUtf8 = body.empty() || IsValidUtf8(body);
        }
        // A file that is not UTF-8 throughout is read line by line: a hand edit or another program
        // may have added UTF-8 lines to an ANSI file (or the reverse), and each line reads in its own.
        bool utf8Text = false;
        for (const std::string& piece : SplitKeepingEnds(std::string(body))) {
            const std::string bare = WithoutEnd(piece);
            const bool ascii = IsAscii(bare);
            const bool utf8 = wholeUtf8 || ascii || IsValidUtf8(bare);
            utf8Text = utf8Text || (utf8 && !ascii);
            Line line(utf8 ? np::WideFromUtf8(bare) : np::WideFromAnsi(bare));
            line.raw = piece;
            t.lines.push_back(std::move(line));
        }
        // New lines follow the file: ANSI only for a file whose text is all ANSI.
        if (!wholeUtf8 && !utf8Text)
            t.encoding = Encoding::Ansi;
    }
    // Lines a write adds take the file's usual line end (the most frequent; CR LF on a tie).
    std::size_t crlf = 0, lf = 0, cr = 0;
    for (const Line& line : t.lines) {
        const std::string_view raw = line.raw;
        if (t.encoding == Encoding::Utf16Le)
            break;
        if (raw.ends_with("\r\n"))
            ++crlf;
        else if (raw.ends_with('\n'))
            ++lf;
        else if (raw.ends_with('\r'))
            ++cr;
    }
    if (lf > crlf && lf >= cr)
        t.newline = "\n";
    else if (cr > crlf && cr > lf)
        t.newline = "\r";
    return t;
}

std::string EncodeText(const std::wstring& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16Le: {
            std::vector<BYTE> b = np::Utf16LeBytesFromWide(text);
            return std::string(b.begin(), b.end());
        }
        case Encoding::Ansi: {
            // A character the code page lacks would come back as '?': such a line goes as UTF-8,
            // which the reader takes line by line.
            std::string ansi = np::AnsiFromWide(text);
            if (np::WideFromAnsi(ansi) == text)
                return ansi;
            break;
        }
        case Encoding::Utf8:
            break;
    }
    return np::Utf8FromWide(text);
}

std::string Encode(const Text& t) {
    const std::string newline = EncodeText(np::WideFromUtf8(t.newline), t.encoding);
    std::string out = t.bom;
    bool open = false;  // the last piece written has no line end yet
    for (const Line& line : t.lines) {
        if (open)
            out += newline;
        if (!line.raw.empty()) {
            out += line.raw;
            const char last = t.encoding == Encoding::Utf16Le && line.raw.size() >= 2
                                  ? line.raw[line.raw.size() - 2]
                                  : line.raw.back();
            open = last != '\n' && last != '\r';
        } else {
            out += EncodeText(line.text, t.encoding) + newline;
            open = false;
        }
    }
    return out;
}

std::wstring Trim(std::wstring_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == L' ' || s[b] == L'\t'))
        ++b;
    while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t'))
        --e;
    return std::wstring(s.substr(b, e - b));
}

// The section name of a "[name]" line.
std::optional<std::wstring> SectionOf(const std::wstring& line) {
    std::wstring t = Trim(line);
    if (t.size() < 2 || t.front() != L'[')
        return std::nullopt;
    std::size_t close = t.find(L']');
    if (close == std::wstring::npos)
        return std::nullopt;
    return Trim(std::wstring_view(t).substr(1, close - 1));
}

bool IsComment(const std::wstring& line) {
    std::wstring t = Trim(line);
    return t.empty() || t[0] == L';';
}

// Splits "key=value"; false for lines that are no key line.
bool KeyLine(const std::wstring& line, std::wstring& key, std::wstring& value) {
    if (IsComment(line) || SectionOf(line))
        return false;
    std::size_t eq = line.find(L'=');
    if (eq == std::wstring::npos)
        return false;
    key = Trim(std::wstring_view(line).substr(0, eq));
    value = Trim(std::wstring_view(line).substr(eq + 1));
    return true;
}

std::wstring Unquote(std::wstring v) {
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// Line ranges of a section: [header, end) where end is the next header or the file end.
struct Range {
    std::size_t header = 0;
    std::size_t end = 0;
    bool found = false;
};

Range FindSection(const Text& t, const std::wstring& section) {
    Range r;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        auto s = SectionOf(t.lines[i].text);
        if (!s)
            continue;
        if (r.found) {
            r.end = i;
            return r;
        }
        if (SameName(*s, section)) {
            r.found = true;
            r.header = i;
        }
    }
    if (r.found)
        r.end = t.lines.size();
    return r;
}

std::optional<Text> Load(LPCWSTR fileName) {
    std::optional<std::string> bytes = np::ReadWholeFile(np::ResolvePath(fileName));
    if (!bytes)
        return std::nullopt;
    return Decode(*bytes);
}

// Copies a zero-separated list with the Windows truncation rule.
DWORD CopyList(const std::vector<std::wstring>& items, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::wstring all;
    for (const auto& s : items) {
        all += s;
        all.push_back(0);
    }
    if (all.size() + 1 <= size) {
        std::wmemcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        if (all.empty())
            buffer[1 < size ? 1 : 0] = 0;
        return static_cast<DWORD>(all.size());
    }
    std::wmemcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

DWORD CopyValue(const std::wstring& value, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::wmemcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

bool Update(LPCWSTR fileName, const std::function<bool(Text&)>& change) {
    std::string path = np::ResolvePath(fileName);
    // Like Windows, a write creates the file but not a missing folder.
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos &&
        !PathIsDirectoryW(np::WidePath(slash == 0 ? "/" : path.substr(0, slash)).c_str())) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    bool ok = np::UpdateFileLocked(
        path, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
            Text t = current ? Decode(*current) : Text{};
            if (!change(t))
                return std::nullopt;
            return Encode(t);
        });
    if (!ok) {
        np::SetLastErrorFromErrno(errno);
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);
    }
    return ok;
}

bool RemoveSection(Text& t, const std::wstring& sec) {
    Range r = FindSection(t, sec);
    if (!r.found)
        return false;
    t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                  t.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
    return true;
}

// Replaces the key's line, appends it after the section's last key (making the section when it is
// missing), or with no value deletes it. False when nothing changed.
bool SetKey(Text& t, const std::wstring& sec, const std::wstring& k, const std::optional<std::wstring>& value) {
    Range r = FindSection(t, sec);
    if (r.found) {
        std::size_t lastKey = r.header;
        for (std::size_t i = r.header + 1; i < r.end; ++i) {
            std::wstring lk, lv;
            if (!KeyLine(t.lines[i].text, lk, lv))
                continue;
            lastKey = i;
            if (!SameName(lk, k))
                continue;
            if (!value) {
                t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                t.lines[i] = lk + L"=" + *value;
            }
            return true;
        }
        if (!value)
            return false;  // nothing to delete
        t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), k + L"=" + *value);
        return true;
    }
    if (!value)
        return false;
    t.lines.push_back(L"[" + sec + L"]");
    t.lines.push_back(k + L"=" + *value);
    return true;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD bufferChars, LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<Text> t = Load(fileName);
    if (!t)
        SetLastError(ERROR_FILE_NOT_FOUND);
    if (!section) {
        std::vector<std::wstring> names;
        if (t) {
            for (const auto& line : t->lines) {
                if (auto s = SectionOf(line.text))
                    names.push_back(*s);
            }
        }
        return CopyList(names, buffer, bufferChars);
    }
    if (!key) {
        std::vector<std::wstring> keys;
        if (t) {
            Range r = FindSection(*t, section);
            for (std::size_t i = r.found ? r.header + 1 : 0; r.found && i < r.end; ++i) {
                std::wstring k, v;
                if (KeyLine(t->lines[i].text, k, v))
                    keys.push_back(k);
            }
        }
        return CopyList(keys, buffer, bufferChars);
    }
    if (t) {
        Range r = FindSection(*t, section);
        for (std::size_t i = r.found ? r.header + 1 : 0; r.found && i < r.end; ++i) {
            std::wstring k, v;
            if (KeyLine(t->lines[i].text, k, v) && SameName(k, key)) {
                SetLastError(ERROR_SUCCESS);
                return CopyValue(Unquote(v), buffer, bufferChars);
            }
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    // The default loses its trailing blanks, as Windows does.
    std::wstring def = defaultValue ? defaultValue : L"";
    while (!def.empty() && def.back() == L' ')
        def.pop_back();
    return CopyValue(def, buffer, bufferChars);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    // A marker default that no real value can equal tells an absent key from a present one.
    const wchar_t* kAbsent = L"\x1\x2\x3";
    wchar_t buf[64];
    GetPrivateProfileStringW(section, key, kAbsent, buf, 64, fileName);
    if (std::wcscmp(buf, kAbsent) == 0)
        return static_cast<UINT>(defaultValue);
    const wchar_t* p = buf;
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+')
        negative = *p++ == L'-';
    long long v = 0;
    while (*p >= L'0' && *p <= L'9') {
        v = v * 10 + (*p++ - L'0');
        if (v > 0xFFFFFFFFLL)
            v = 0xFFFFFFFFLL;
    }
    return static_cast<UINT>(negative ? -v : v);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!section || !fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring sec = section;
    if (!key) {
        return Update(fileName, [&](Text& t) { return RemoveSection(t, sec); }) ? TRUE : FALSE;
    }
    std::optional<std::wstring> v;
    if (value)
        v = value;
    return Update(fileName, [&](Text& t) { return SetKey(t, sec, key, v); }) ? TRUE : FALSE;
}

namespace np {

BOOL WritePrivateProfileKeys(LPCWSTR section, const std::vector<TProfileKeyValue>& keys, LPCWSTR fileName) {
    if (!section || !fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (keys.empty())
        return TRUE;
    std::wstring sec = section;
    bool ok = Update(fileName, [&](Text& t) {
        bool changed = false;
        for (const TProfileKeyValue& kv : keys)
            changed = SetKey(t, sec, kv.key, kv.value) || changed;
        return changed;
    });
    return ok ? TRUE : FALSE;
}

std::optional<std::vector<TProfileKeyText>> ReadPrivateProfileKeys(LPCWSTR section, LPCWSTR fileName) {
    if (!section || !fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::optional<Text> t = Load(fileName);
    if (!t) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    std::vector<TProfileKeyText> found;
    Range r = FindSection(*t, section);
    for (std::size_t i = r.found ? r.header + 1 : 0; r.found && i < r.end; ++i) {
        std::wstring k, v;
        if (!KeyLine(t->lines[i].text, k, v))
            continue;
        // A key written twice reads as its first line, as the single-key read gives it.
        bool seen = false;
        for (const TProfileKeyText& kv : found)
            seen = seen || SameName(kv.key, k);
        if (!seen)
            found.push_back({k, Unquote(v)});
    }
    return found;
}

}  // namespace np

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD bufferChars, LPCWSTR fileName) {
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<std::wstring> items;
    if (std::optional<Text> t = Load(fileName)) {
        Range r = FindSection(*t, section);
        for (std::size_t i = r.found ? r.header + 1 : 0; r.found && i < r.end; ++i) {
            if (IsComment(t->lines[i].text))
                continue;
            std::wstring k, v;
            items.push_back(KeyLine(t->lines[i].text, k, v) ? k + L"=" + v : Trim(t->lines[i].text));
        }
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return CopyList(items, buffer, bufferChars);
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::wstring> newLines;
    for (LPCWSTR p = lines; p && *p; p += std::wcslen(p) + 1)
        newLines.emplace_back(p);
    std::wstring sec = section;
    bool ok = Update(fileName, [&](Text& t) {
        Range r = FindSection(t, sec);
        if (!lines) {
            if (!r.found)
                return false;
            t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                          t.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
            return true;
        }
        if (r.found) {
            t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header + 1),
                          t.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
            t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header + 1), newLines.begin(),
                           newLines.end());
        } else {
            t.lines.push_back(L"[" + sec + L"]");
            t.lines.insert(t.lines.end(), newLines.begin(), newLines.end());
        }
        return true;
    });
    return ok ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD bufferChars, LPCWSTR fileName) {
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, bufferChars, fileName);
}
