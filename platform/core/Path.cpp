/*
 * Turns Windows-style path strings into byte paths for system calls and back, and edits path
 * strings by the shell's rules. The string helpers work on text alone: RootLength finds the part
 * that must survive, and for joins Canonicalize rebuilds the rest before the result is measured
 * and copied out. Functions that look at the disk map prefixes, drives and separators with
 * PosixPath, and ResolvePath then searches folders for a spelling that exists. WideFromPathBytes
 * and PathBytesFromWide form the border to the system's byte names and undo each other, even for
 * names that are not UTF-8.
 */
#include "platform/core/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/Drives.h"
#include "platform/core/WinError.h"

namespace {

using np::IsPathSeparator;

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Length of the root part: "X:\" 3, "X:" 2, "\\" 2 (network), "\" 1, none 0.
std::size_t RootLength(std::wstring_view p) {
    // The order of the tests matters: "\\srv\x" must be seen as a network root, 2, before the test
    // for a single separator would give 1. "C:x" gives 2, a drive without a root folder.
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
        return p.size() >= 3 && IsPathSeparator(p[2]) ? 3 : 2;
    }
    if (p.size() >= 2 && IsPathSeparator(p[0]) && IsPathSeparator(p[1]))
        return 2;
    if (!p.empty() && IsPathSeparator(p[0]))
        return 1;
    return 0;
}

wchar_t SeparatorFor(std::wstring_view p) {
    bool slash = p.find(L'/') != std::wstring_view::npos;
    bool backslash = p.find(L'\\') != std::wstring_view::npos;
    return slash && !backslash ? L'/' : L'\\';
}

bool EndsWithSeparator(std::wstring_view p) {
    return !p.empty() && IsPathSeparator(p.back());
}

// Splits the text after the root into components, resolves them on the stack parts and joins them
// with sep. For "C:\a\.\b\..\c" the stack goes a, then a b, then a, then a c, which gives
// "C:\a\c". The disk is not consulted, so ".." after a symbolic link removes just the link's name.
std::wstring Canonicalize(std::wstring_view path, wchar_t sep) {
    std::size_t root = RootLength(path);
    std::wstring head(path.substr(0, root));
    for (auto& c : head) {
        if (IsPathSeparator(c))
            c = sep;
    }
    std::vector<std::wstring> parts;
    std::wstring current;
    auto flush = [&] {
        if (current.empty() || current == L".") {
        } else if (current == L"..") {
            // Only a real name can be taken back; in "..\.." the second component must not cancel
            // the first.
            if (!parts.empty() && parts.back() != L"..") {
                parts.pop_back();
            } else if (root == 0) {
                // A relative path keeps leading ".." components; at a root they vanish.
                parts.push_back(current);
            }
        } else {
            parts.push_back(current);
        }
        current.clear();
    };
    for (std::size_t i = root; i < path.size(); ++i) {
        if (IsPathSeparator(path[i])) {
            flush();
        } else {
            current.push_back(path[i]);
        }
    }
    // Read before the last flush, which clears current. The separator of a bare root such as "C:\"
    // belongs to head and does not count.
    bool trailing = !current.empty() ? false : EndsWithSeparator(path) && path.size() > root;
    // A final "." or ".." names a folder, so "a\b\.." becomes "a\".
    if (current == L"." || current == L"..")
        trailing = true;
    flush();
    std::wstring out = head;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.push_back(sep);
        out += parts[i];
    }
    // Without a component left, as for "a\..", a separator would turn the empty relative result
    // into a root.
    if (trailing && !parts.empty())
        out.push_back(sep);
    return out;
}

bool FitsMaxPath(const std::wstring& s) {
    return s.size() < MAX_PATH;
}

void CopyOut(LPWSTR dest, const std::wstring& s) {
    std::wmemcpy(dest, s.c_str(), s.size() + 1);
}

bool LowerEqual(const std::string& a, const std::string& b) {
    std::wstring wa = np::WideFromPathBytes(a), wb = np::WideFromPathBytes(b);
    if (wa.size() != wb.size())
        return false;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        if (NpToLowerWide(wa[i]) != NpToLowerWide(wb[i]))
            return false;
    }
    return true;
}

// Prepares a path for comparison: root comes back in lower case with "\", so "C:/" equals "c:\",
// while the components keep their case. Empty components are dropped, but "." and ".." are not
// resolved.
std::vector<std::wstring> Components(std::wstring_view p, std::wstring& root) {
    std::size_t r = RootLength(p);
    root.assign(p.substr(0, r));
    for (auto& c : root) {
        if (IsPathSeparator(c))
            c = L'\\';
        c = NpToLowerWide(c);
    }
    std::vector<std::wstring> parts;
    std::wstring cur;
    for (std::size_t i = r; i < p.size(); ++i) {
        if (IsPathSeparator(p[i])) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(p[i]);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

}  // namespace

namespace np {

std::string PosixPath(std::wstring_view path) {
    std::wstring s(path);
    // The longer prefix must be tested first, because the shorter one matches it as well.
    // "\\?\UNC\srv\x" becomes "//srv/x" here and "/srv/x" after the collapsing below.
    if (s.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        s = L"//" + s.substr(8);
    } else if (s.rfind(L"\\\\?\\", 0) == 0 || s.rfind(L"//?/", 0) == 0) {
        s = s.substr(4);
    }
    for (auto& c : s) {
        if (c == L'\\')
            c = L'/';
    }
    if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == L':') {
        // A drive with a mount point (the home folder, a disk, a share) lies below it; "C:" and
        // letters that are no drive are the root: "C:" alone is "/", "C:/x" is "/x", "C:x" is relative.
        const auto mount = np::DriveMountPoint(s[0]);
        // With a drive D mounted at "/mnt/d", "D:x" gives "/mnt/d/x" and "D:" alone gives
        // "/mnt/d/".
        s = s.size() == 2 ? std::wstring(L"/") : s.substr(2);
        if (mount) {
            s = np::WideFromPathBytes(*mount) + (s.front() == L'/' ? s : L"/" + s);
        }
    }
    std::wstring collapsed;
    collapsed.reserve(s.size());
    for (wchar_t c : s) {
        if (c == L'/' && !collapsed.empty() && collapsed.back() == L'/')
            continue;
        collapsed.push_back(c);
    }
    return PathBytesFromWide(collapsed);
}

std::string ResolvePath(std::wstring_view path) {
    std::string p = PosixPath(path);
    struct stat st {};
    // A name that exists as written wins without any folder scan. lstat does not follow links, so
    // a dangling link counts as present.
    if (p.empty() || lstat(p.c_str(), &st) == 0)
        return p;
    std::string resolved = p[0] == '/' ? "/" : "";
    std::size_t i = p[0] == '/' ? 1 : 0;
    while (i <= p.size()) {
        std::size_t slash = p.find('/', i);
        if (slash == std::string::npos)
            slash = p.size();
        std::string part = p.substr(i, slash - i);
        i = slash + 1;
        if (part.empty())
            continue;
        std::string candidate = resolved + part;
        // For "/Data/a.TXT" with "/data/A.txt" on disk, "Data" fails lstat, the scan of "/" finds
        // "data", and the next round scans "/data/" for the file name. When several entries differ
        // only in case, the first one readdir returns is taken.
        if (part != "." && part != ".." && lstat(candidate.c_str(), &st) != 0) {
            std::string dirPath = resolved.empty() ? "." : resolved;
            bool found = false;
            if (DIR* dir = opendir(dirPath.c_str())) {
                while (dirent* e = readdir(dir)) {
                    if (LowerEqual(e->d_name, part)) {
                        candidate = resolved + e->d_name;
                        found = true;
                        break;
                    }
                }
                closedir(dir);
            }
            if (!found) {
                // Nothing matches: the rest stays as given.
                std::string rest = slash < p.size() ? p.substr(slash) : std::string();
                // Components matched so far keep their spelling on disk, so a new file lands in
                // the folder that exists.
                return candidate + rest;
            }
        }
        resolved = candidate;
        if (slash < p.size())
            resolved.push_back('/');
    }
    return resolved;
}

std::wstring WidePath(const std::string& posixPath) {
    return WideFromPathBytes(posixPath);
}

std::wstring WithTrailingSeparator(std::wstring folder) {
    if (!folder.empty() && !IsPathSeparator(folder.back()))
        folder.push_back(SeparatorFor(folder));
    return folder;
}

}  // namespace np

BOOL PathFileExistsW(LPCWSTR path) {
    if (!path || !*path)
        return FALSE;
    struct stat st {};
    if (stat(np::ResolvePath(path).c_str(), &st) == 0)
        return TRUE;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
    if (!path || !*path)
        return FALSE;
    struct stat st {};
    // The result is the attribute value 16, so callers must test for non-zero and not compare with
    // TRUE.
    if (stat(np::ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0x10;
    return FALSE;
}

// Works on copies and writes path last, which is what keeps it unchanged on failure. path must
// have room for MAX_PATH characters, whatever its present length.
BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
    if (!path || !more)
        return FALSE;
    std::wstring base(path);
    std::wstring_view tail(more);
    while (!tail.empty() && IsPathSeparator(tail.front()))
        tail.remove_prefix(1);
    wchar_t sep = SeparatorFor(base);
    std::wstring joined = base;
    if (!tail.empty()) {
        if (!joined.empty() && !EndsWithSeparator(joined))
            joined.push_back(sep);
        joined += tail;
    }
    std::wstring out = Canonicalize(joined, SeparatorFor(joined));
    if (!FitsMaxPath(out)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    CopyOut(path, out);
    return TRUE;
}

LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
    if (!dest || (!dir && !file))
        return nullptr;
    // Both inputs are copied before dest is written, since dest may be the same buffer.
    std::wstring d = dir ? dir : L"";
    std::wstring f = file ? file : L"";
    std::wstring joined;
    std::size_t fileRoot = RootLength(f);
    if (fileRoot >= 2 && f[1] == L':') {
        joined = f;  // a full path replaces the folder
    } else if (fileRoot > 0) {
        // A rooted file keeps only the drive of the folder.
        bool dirHasDrive = RootLength(d) >= 2 && d[1] == L':';
        joined = (dirHasDrive ? d.substr(0, 2) : std::wstring()) + f;
    } else {
        joined = d;
        if (!f.empty()) {
            if (!joined.empty() && !EndsWithSeparator(joined))
                joined.push_back(SeparatorFor(d));
            joined += f;
        }
    }
    std::wstring out = Canonicalize(joined, SeparatorFor(joined));
    if (!FitsMaxPath(out)) {
        // Unlike PathAppendW, a result that is too long leaves an empty string in dest.
        dest[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    CopyOut(dest, out);
    return dest;
}

BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR path) {
    if (!dest || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring out = Canonicalize(path, SeparatorFor(path));
    // A path that cancels itself out, such as "a\..", becomes the root; only an empty input gives
    // an empty result.
    if (out.empty() && *path)
        out = L"\\";
    if (!FitsMaxPath(out)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    CopyOut(dest, out);
    return TRUE;
}

// "C:\a\b" is cut at its last separator and leaves "C:\a". "C:\a" has no separator after the root,
// so it is cut at the end of the root and leaves "C:\". "C:\" itself has nothing to lose and gives
// FALSE.
BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (!path)
        return FALSE;
    std::wstring_view p(path);
    std::size_t root = RootLength(p);
    std::size_t last = std::wstring_view::npos;
    for (std::size_t i = p.size(); i > root; --i) {
        if (IsPathSeparator(p[i - 1])) {
            last = i - 1;
            break;
        }
    }
    if (last == std::wstring_view::npos) {
        if (p.size() > root) {
            path[root] = 0;
            return TRUE;
        }
        return FALSE;
    }
    path[last] = 0;
    return TRUE;
}

LPWSTR PathFindFileNameW(LPCWSTR path) {
    if (!path)
        return nullptr;
    // Without this test "C:\" would give "\", because its last separator is skipped and the colon
    // starts a new name.
    if (PathIsRootW(path))
        return const_cast<LPWSTR>(path);
    std::size_t n = std::wcslen(path);
    std::size_t end = n;
    if (end > 0 && IsPathSeparator(path[end - 1]))
        --end;  // "a\b\" names "b\"
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (IsPathSeparator(path[i]) || (i == 1 && path[i] == L':'))
            start = i + 1;
    }
    return const_cast<LPWSTR>(path + start);
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
    if (!path)
        return nullptr;
    LPCWSTR dot = nullptr;
    LPCWSTR p = path;
    for (; *p; ++p) {
        // A separator or a blank cancels an earlier dot: "a.b\c" and "a.b c" have no extension.
        if (IsPathSeparator(*p) || *p == L' ') {
            dot = nullptr;
        } else if (*p == L'.') {
            dot = p;
        }
    }
    return const_cast<LPWSTR>(dot ? dot : p);
}

// Needs no test for a missing extension, since PathFindExtensionW then points at the terminating
// zero and the write changes nothing.
void PathRemoveExtensionW(LPWSTR path) {
    if (!path)
        return;
    *PathFindExtensionW(path) = 0;
}

BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR extension) {
    if (!path || !extension)
        return FALSE;
    LPWSTR ext = PathFindExtensionW(path);
    // extension is written as given and brings its own dot: "a.txt" with ".md" keeps 1 character
    // and becomes "a.md". The length is checked before the write, so a failure leaves path
    // unchanged.
    std::size_t keep = static_cast<std::size_t>(ext - path);
    if (keep + std::wcslen(extension) >= MAX_PATH)
        return FALSE;
    std::wcscpy(ext, extension);
    return TRUE;
}

LPWSTR PathAddBackslashW(LPWSTR path) {
    if (!path)
        return nullptr;
    std::size_t n = std::wcslen(path);
    if (n == 0 || IsPathSeparator(path[n - 1]))
        return path + n;
    // The separator and the zero need n + 2 places, so 258 characters is the longest path that can
    // grow.
    if (n + 1 >= MAX_PATH)
        return nullptr;
    path[n] = SeparatorFor(path);
    path[n + 1] = 0;
    return path + n + 1;
}

LPWSTR PathRemoveBackslashW(LPWSTR path) {
    if (!path)
        return nullptr;
    std::size_t n = std::wcslen(path);
    if (n > 0 && IsPathSeparator(path[n - 1]) && !PathIsRootW(path)) {
        path[n - 1] = 0;
        return path + n - 1;
    }
    return path + n;
}

BOOL PathIsRelativeW(LPCWSTR path) {
    if (!path || !*path)
        return TRUE;
    return RootLength(path) == 0 ? TRUE : FALSE;
}

BOOL PathIsRootW(LPCWSTR path) {
    if (!path || !*path)
        return FALSE;
    std::wstring_view p(path);
    std::size_t root = RootLength(p);
    if (root == p.size() && root != 0)
        return TRUE;
    // "\\server\share" is the root of a network share.
    if (root == 2 && IsPathSeparator(p[0])) {
        // A server alone passes, and so does a server with one share name: "\\srv" and
        // "\\srv\share" are roots, "\\srv\" and "\\srv\share\x" are not.
        std::size_t sep = p.find_first_of(L"\\/", 2);
        if (sep == std::wstring_view::npos)
            return TRUE;
        return p.find_first_of(L"\\/", sep + 1) == std::wstring_view::npos && sep + 1 < p.size() ? TRUE
                                                                                                 : FALSE;
    }
    return FALSE;
}

void PathStripPathW(LPWSTR path) {
    if (!path)
        return;
    LPWSTR name = PathFindFileNameW(path);
    if (name != path)
        std::wmemmove(path, name, std::wcslen(name) + 1);
}

BOOL PathQuoteSpacesW(LPWSTR path) {
    if (!path)
        return FALSE;
    std::size_t n = std::wcslen(path);
    if (!std::wcschr(path, L' ') || (n >= 2 && path[0] == L'"' && path[n - 1] == L'"'))
        return FALSE;
    // Two quotes and the zero come on top of n characters, so 257 is the longest path that can be
    // quoted.
    if (n + 3 > MAX_PATH)
        return FALSE;
    std::wmemmove(path + 1, path, n);
    path[0] = L'"';
    path[n + 1] = L'"';
    path[n + 2] = 0;
    return TRUE;
}

void PathUnquoteSpacesW(LPWSTR path) {
    if (!path)
        return;
    std::size_t n = std::wcslen(path);
    if (n >= 2 && path[0] == L'"' && path[n - 1] == L'"') {
        std::wmemmove(path, path + 1, n - 2);
        path[n - 2] = 0;
    }
}

BOOL PathIsPrefixW(LPCWSTR prefix, LPCWSTR path) {
    if (!prefix || !path || !*prefix)
        return FALSE;
    std::wstring rootA, rootB;
    // Whole components are compared, so "C:\ab" is no prefix of "C:\abc", and a trailing separator
    // makes no difference.
    auto a = Components(prefix, rootA);
    auto b = Components(path, rootB);
    if (rootA != rootB || a.size() > b.size())
        return FALSE;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (_wcsicmp(a[i].c_str(), b[i].c_str()) != 0)
            return FALSE;
    }
    return TRUE;
}

BOOL PathCompactPathExW(LPWSTR out, LPCWSTR path, UINT maxChars, DWORD) {
    if (!out || !path || maxChars == 0)
        return FALSE;
    std::wstring p(path);
    if (p.size() < maxChars) {
        CopyOut(out, p);
        return TRUE;
    }
    const std::wstring dots = L"...";
    // One place is left for the zero. With "C:\dir\sub\file.txt" and maxChars 16 the limit is 15;
    // the tail "\file.txt" takes 9 and the dots 3, so 3 characters of the start fit and the result
    // is "C:\...\file.txt".
    std::size_t limit = maxChars - 1;
    std::wstring name = PathFindFileNameW(path);
    std::size_t nameStart = p.size() - name.size();
    std::wstring tail = nameStart > 0 ? p.substr(nameStart - 1) : name;  // with its separator
    std::wstring result;
    if (tail.size() + dots.size() > limit) {
        std::size_t keep = limit > dots.size() ? limit - dots.size() : 0;
        result = name.substr(0, keep) + dots.substr(0, limit - keep);
    } else {
        // Keep as many whole leading components as fit before the "...".
        std::size_t head = 0;
        for (std::size_t i = 0; i < nameStart; ++i) {
            if (IsPathSeparator(p[i]) && i + 1 + dots.size() + tail.size() <= limit)
                head = i + 1;
        }
        result = p.substr(0, head) + dots + tail;
    }
    CopyOut(out, result);
    return TRUE;
}

// Returns the length without the zero after copying, but the needed size with the zero when the
// buffer is missing or too small. GetFullPathNameW and GetLongPathNameW answer the same way.
DWORD GetCurrentDirectoryW(DWORD bufferChars, LPWSTR buffer) {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) {
        np::SetLastErrorFromErrno(errno);
        return 0;
    }
    std::wstring w = np::WidePath(cwd.data());
    if (!buffer || bufferChars < w.size() + 1)
        return static_cast<DWORD>(w.size() + 1);
    CopyOut(buffer, w);
    return static_cast<DWORD>(w.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(np::ResolvePath(path).c_str()) != 0) {
        np::SetLastErrorFromErrno(errno);
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferChars, LPWSTR buffer, LPWSTR* filePart) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring p(path);
    if (RootLength(p) == 0) {
        wchar_t cwd[4096];
        if (GetCurrentDirectoryW(4096, cwd) == 0)
            return 0;
        std::wstring base(cwd);
        // Follows the caller's style: "a\b" gets "\", which then makes Canonicalize use "\"
        // throughout, while "a/b" stays with "/".
        if (!EndsWithSeparator(base))
            base.push_back(SeparatorFor(p.find(L'\\') != std::wstring::npos ? p : base));
        p = base + p;
    }
    std::wstring out = Canonicalize(p, SeparatorFor(p));
    if (!buffer || bufferChars < out.size() + 1)
        return static_cast<DWORD>(out.size() + 1);
    CopyOut(buffer, out);
    if (filePart) {
        LPWSTR name = PathFindFileNameW(buffer);
        *filePart = (*name && !EndsWithSeparator(out)) ? name : nullptr;
    }
    return static_cast<DWORD>(out.size());
}

DWORD GetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD bufferChars) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st {};
    std::wstring out;
    // A path that exists as written is returned unchanged, drive and separators included;
    // otherwise the result is the spelling on disk in this system's form.
    if (stat(np::PosixPath(path).c_str(), &st) == 0) {
        out = path;
    } else {
        std::string resolved = np::ResolvePath(path);
        if (stat(resolved.c_str(), &st) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        out = np::WidePath(resolved);
    }
    if (!buffer || bufferChars < out.size() + 1)
        return static_cast<DWORD>(out.size() + 1);
    CopyOut(buffer, out);
    return static_cast<DWORD>(out.size());
}

DWORD GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD bufferChars) {
    return GetLongPathNameW(path, buffer, bufferChars);
}

namespace np {

std::wstring WideFromPathBytes(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // NextUtf8 moves i past what it read, so after a failure [from, i) holds the ill-formed
        // bytes. Byte 0xC4 becomes U+DCC4.
        const std::size_t from = i;
        bool ok = true;
        const char32_t c = NextUtf8(bytes, i, &ok);
        if (ok) {
            out.push_back(static_cast<wchar_t>(c));
            continue;
        }
        // Each byte of the ill-formed part is kept as its own escape.
        for (std::size_t k = from; k < i; ++k)
            out.push_back(static_cast<wchar_t>(kPathByteEscape + static_cast<unsigned char>(bytes[k])));
    }
    return out;
}

std::wstring PathForDisplay(std::wstring_view path) {
    std::wstring out;
    out.reserve(path.size());
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t end = path.find_first_of(L"/\\", from);
        if (end == std::wstring_view::npos)
            end = path.size();
        const std::wstring_view part = path.substr(from, end - from);
        std::wstring shown;
        // All or nothing for each part: if a single character fails to decode, the part keeps its
        // escapes.
        if (std::any_of(part.begin(), part.end(), [](wchar_t c) { return IsPathByteEscape(c); }) &&
            DecodeCodePage(CP_GBK, PathBytesFromWide(part), shown, 0xFFFD) &&
            shown.find(L'\xFFFD') == std::wstring::npos)
            out += shown;
        else
            out += part;
        if (end < path.size())
            out.push_back(path[end]);
        from = end + 1;
    }
    return out;
}

std::string PathBytesFromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // The extra round at text.size() writes the last run of plain text and adds no byte of its
    // own.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char32_t c = i < text.size() ? static_cast<char32_t>(text[i]) : 0;
        if (i < text.size() && !IsPathByteEscape(c))
            continue;
        AppendUtf8(out, text.substr(from, i - from));
        if (i < text.size())
            out.push_back(static_cast<char>(c - kPathByteEscape));
        from = i + 1;
    }
    return out;
}

}  // namespace np
