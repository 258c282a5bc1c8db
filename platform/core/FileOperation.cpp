/*
 * Carries out shell-style delete, copy, move and rename on this system's paths. SHFileOperationW
 * splits the source and target lists, lets Expand turn each source into resolved paths, and hands
 * every path to CopyItem, MoveItem, MoveToTrash or a plain removal. These steps answer with a
 * Win32 error code, ERROR_SUCCESS when all went well. The first failure ends the whole call, and
 * items handled before it stay done.
 */
#include "platform/core/FileOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Path.h"
#include "platform/core/RuntimeDir.h"
#include "platform/core/WinError.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::wstring> SplitList(LPCWSTR list) {
    std::vector<std::wstring> items;
    // Steps over each string and its zero until it meets an empty string: "a\0b\0\0" gives two
    // items. A null list gives none, as for a delete without targets.
    for (LPCWSTR p = list; p && *p; p += std::wcslen(p) + 1)
        items.emplace_back(p);
    return items;
}

std::string BaseName(const std::string& p) {
    std::string s = p;
    // "/home/u/" yields "u"; without the trimming the result would be empty. The size check stops
    // at a lone "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    std::size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// The existing paths a source names: itself, or the matches of its wildcard pattern.
std::vector<std::string> Expand(const std::wstring& source, bool filesOnly) {
    std::vector<std::string> out;
    // A plain path is returned without a look at the disk; the caller's lstat finds out whether it
    // exists. filesOnly applies to wildcard matches only.
    if (source.find_first_of(L"*?") == std::wstring::npos) {
        out.push_back(np::ResolvePath(source));
        return out;
    }
    std::size_t sep = source.find_last_of(L"\\/");
    // The find data carries bare names, so the pattern's folder is put back in front: "C:\a\*.txt"
    // searches with folder "C:\a", and a pattern without a separator uses the current folder.
    std::wstring folder = sep == std::wstring::npos ? L"." : source.substr(0, sep);
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(source.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::wstring name = d.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (filesOnly && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        out.push_back(np::ResolvePath(folder + L"/" + name));
    } while (FindNextFileW(h, &d));
    FindClose(h);
    return out;
}

DWORD ErrorOf(const std::error_code& ec) {
    return ec ? np::Win32ErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}

std::string PercentEncodePath(const std::string& p) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works on UTF-8 bytes: a blank (0x20) becomes "%20". The unsigned type keeps c >> 4 within
    // the 16 digits for bytes above 127, and the slash stays plain so the path keeps its
    // structure.
    for (unsigned char c : p) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string("/-_.~").find(static_cast<char>(c)) != std::string::npos;
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

DWORD CopyItem(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::is_directory(from, ec)) {
        // Copying onto an existing folder merges: files of the same name are overwritten and the
        // others stay.
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    } else {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    return ErrorOf(ec);
}

DWORD MoveItem(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Only a target that is no folder is cleared away. A folder is left to rename, which fails if
    // that folder is not empty.
    if (fs::exists(to, ec) && !fs::is_directory(to, ec))
        fs::remove(to, ec);
    fs::rename(from, to, ec);
    // rename cannot cross file systems. The original is removed only after the copy has succeeded,
    // so a failed copy leaves it in place.
    if (ec && ec.value() == EXDEV) {
        // Another file system: copy, then remove the original.
        DWORD copied = CopyItem(from, to);
        if (copied != ERROR_SUCCESS)
            return copied;
        fs::remove_all(from, ec);
    }
    return ErrorOf(ec);
}

}  // namespace

namespace np {

DWORD MoveToTrash(const std::string& posixPath) {
    struct stat st {};
    // lstat looks at a link itself, so a link whose target is gone can still be trashed.
    if (lstat(posixPath.c_str(), &st) != 0)
        return Win32ErrorFromErrno(errno);
    std::string trash = Utf8FromWide(KnownFolderPath(CSIDL_APPDATA)) + "/Trash";
    if (!MakeDirectories(trash + "/files", 0700) || !MakeDirectories(trash + "/info", 0700)) {
        return ERROR_ACCESS_DENIED;
    }
    std::error_code ec;
    // The record must hold the full path, as a relative one would lose its meaning with the
    // working directory. Normalising is purely textual and does not follow links.
    std::string absolute = fs::absolute(posixPath, ec).lexically_normal().string();
    std::string base = BaseName(absolute);
    // The info file reserves the name (created exclusively) before the item moves in.
    for (int n = 1; n < 100000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        std::string info = trash + "/info/" + name + ".trashinfo";
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Win32ErrorFromErrno(errno);
        }
        char when[32];
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(when, sizeof(when), "%Y-%m-%dT%H:%M:%S", &local);
        std::string text =
            "[Trash Info]\nPath=" + PercentEncodePath(absolute) + "\nDeletionDate=" + when + "\n";
        // A short write counts as a failure, so no item moves into the trash without its complete
        // record.
        bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        DWORD moved = written ? MoveItem(absolute, trash + "/files/" + name) : ERROR_WRITE_FAULT;
        // Gives the reserved name back, so no record is left for an item that never arrived.
        if (moved != ERROR_SUCCESS)
            unlink(info.c_str());
        return moved;
    }
    return ERROR_FILE_EXISTS;
}

}  // namespace np

int SHFileOperationW(LPSHFILEOPSTRUCTW op) {
    if (!op || !op->pFrom)
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    op->fAnyOperationsAborted = FALSE;
    std::vector<std::wstring> sources = SplitList(op->pFrom);
    std::vector<std::wstring> targets = SplitList(op->pTo);
    if (sources.empty() || (op->wFunc != FO_DELETE && targets.empty()))
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    const bool filesOnly = (op->fFlags & FOF_FILESONLY) != 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Expanded only when its turn comes, so a pattern sees what the earlier sources have
        // already changed.
        std::vector<std::string> items = Expand(sources[i], filesOnly);
        for (const std::string& item : items) {
            struct stat st {};
            if (lstat(item.c_str(), &st) != 0)
                return static_cast<int>(ERROR_FILE_NOT_FOUND);
            DWORD r = ERROR_SUCCESS;
            switch (op->wFunc) {
                case FO_DELETE:
                    if (op->fFlags & FOF_ALLOWUNDO) {
                        r = np::MoveToTrash(item);
                    } else {
                        std::error_code ec;
                        // For a link this removes the link and not what it points to.
                        fs::remove_all(item, ec);
                        r = ErrorOf(ec);
                    }
                    break;
                case FO_COPY:
                case FO_MOVE:
                case FO_RENAME: {
                    if (targets.empty())
                        return static_cast<int>(ERROR_INVALID_PARAMETER);
                    // Here target i belongs to source i, so a missing target is an error;
                    // otherwise the first target serves all sources.
                    bool perItem = op->wFunc == FO_RENAME || (op->fFlags & FOF_MULTIDESTFILES);
                    std::string to;
                    if (perItem) {
                        if (i >= targets.size())
                            return static_cast<int>(ERROR_INVALID_PARAMETER);
                        to = np::ResolvePath(targets[i]);
                    } else {
                        std::string folder = np::ResolvePath(targets[0]);
                        std::error_code ec;
                        // A single source onto a name that is no folder is a copy or move to that name.
                        if (items.size() == 1 && sources.size() == 1 && !fs::is_directory(folder, ec)) {
                            to = folder;
                        } else {
                            // An existing folder is no error. Sources "a.txt" and "b.txt" with
                            // target "out" end up as "out/a.txt" and "out/b.txt".
                            fs::create_directories(folder, ec);
                            to = folder + "/" + BaseName(item);
                        }
                    }
                    if (op->wFunc == FO_COPY) {
                        r = CopyItem(item, to);
                    } else {
                        r = MoveItem(item, to);
                    }
                    break;
                }
                default:
                    return static_cast<int>(ERROR_INVALID_PARAMETER);
            }
            if (r != ERROR_SUCCESS) {
                // Set only when an operation itself fails; bad arguments and missing sources
                // return with the flag still FALSE.
                op->fAnyOperationsAborted = TRUE;
                return static_cast<int>(r);
            }
        }
        // Reached with no items only when a pattern matched nothing.
        if (items.empty())
            return static_cast<int>(ERROR_FILE_NOT_FOUND);
    }
    return 0;
}
