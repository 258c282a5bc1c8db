/*
 * Win32 file calls for files, folders, searches and temporary names, carried out with POSIX calls.
 * A path call resolves its wide path to a native one, runs the POSIX call and turns errno into a
 * Win32 code for the last error. CreateFileW wraps a descriptor in an FdObject behind a handle;
 * the read, write, seek and time calls get it back through FdOf and share the descriptor's one
 * file position. FindFirstFileW reads the folder in one go into a FindObject, which FindNextFileW
 * empties and FindClose releases. CWholeFileReader stands apart: it uses no handle and reports
 * through its own results instead of the last error.
 */
#include "platform/core/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/Environment.h"
#include "platform/core/KernelHandle.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"

using namespace np;

namespace {

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives "." so that the
// result can always be opened or joined with a slash.
std::string ParentOf(const std::string& p) {
    std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

// Follows symbolic links, and a failing stat counts as "not a folder". The stat may overwrite
// errno, so a caller that still needs errno must save it first.
bool IsDir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means a missing file when its folder exists, a missing path otherwise.
DWORD MissingError(const std::string& p) {
    return IsDir(ParentOf(p)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Stores the Win32 code as the last error and also returns it. The errno value comes in as a
// parameter because MissingError runs another stat, which may change errno. ENOTDIR means that a
// component in the middle of the path is not a folder, hence the path error.
DWORD FailErrno(int err, const std::string& p) {
    DWORD code = err == ENOENT    ? MissingError(p)
                 : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                  : Win32ErrorFromErrno(err);
    SetLastError(code);
    return code;
}

// True only when nobody has a write bit: 0444 is read-only, 0644 and 0464 are not. This is about
// the mode bits, not about whether this process may write.
bool IsReadOnlyMode(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A path ending in a slash gives an empty name.
std::string BaseName(const std::string& p) {
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The name must be the last path component, since the hidden flag comes from its leading dot. A
// file ".cfg" with mode 0444 gets ARCHIVE, READONLY and HIDDEN. A file has at least ARCHIVE, so
// the result is never 0, and folders are never reported as read-only.
DWORD AttributesOf(const struct stat& st, const std::string& name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        a |= FILE_ATTRIBUTE_ARCHIVE;
        if (IsReadOnlyMode(st.st_mode))
            a |= FILE_ATTRIBUTE_READONLY;
    }
    // The size test leaves out "." and the comparison leaves out "..", which would otherwise count
    // as hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

// The kind check is what makes the static cast valid: only File and Pipe objects pass. The shared
// pointer keeps the object alive while the caller works with its descriptor. A failed lookup
// returns null without setting an error here.
std::shared_ptr<FdObject> FdOf(HANDLE h) {
    std::shared_ptr<KernelObject> o = LookupHandle(h);
    if (!o)
        return nullptr;
    if (o->Kind() != KernelObjectKind::File && o->Kind() != KernelObjectKind::Pipe) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<FdObject>(o);
}

// Copies from the current positions to the end of the input. On false, errno still holds the
// cause, so the caller must save it before any other call.
bool CopyContents(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        // A write may take only part of the block. If 65536 bytes were read and the first write
        // takes 40000, the next one starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies through a temporary file beside the target and renames it into place, so the target is
// never seen half written.
bool CopyFileContents(const std::string& src, const std::string& dst) {
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        FailErrno(errno, src);
        return false;
    }
    struct stat st {};
    fstat(in, &st);
    // Opening a folder for reading succeeds on POSIX, so folders have to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The temporary file must be in the target's own folder: rename works only within one file
    // system. mkostemp writes the final name over the X characters, so it needs a writable,
    // zero-ended buffer.
    std::string tmp = ParentOf(dst) + "/.np-copy-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        FailErrno(errno, dst);
        close(in);
        return false;
    }
    bool ok = CopyContents(in, out);
    // Saved at once, because the calls below may overwrite errno.
    int err = errno;
    // mkostemp creates the file with mode 0600, so the source's permission bits are put on
    // explicitly. The times are set after the last write, since a write would move the
    // modification time again.
    fchmod(out, st.st_mode & 07777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    // close stands first in the condition so that the descriptor is closed even when the copy has
    // failed. A failing close also counts as a failed copy.
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok || rename(name.data(), dst.c_str()) != 0) {
        if (ok)
            err = errno;
        // Only the temporary file is removed; a target that existed before keeps its old contents.
        unlink(name.data());
        FailErrno(err, dst);
        return false;
    }
    return true;
}

// The state behind a search handle: the matches not yet handed out, with the next one at the
// front.
class FindObject : public KernelObject {
public:
    KernelObjectKind Kind() const override { return KernelObjectKind::FindFile; }
    std::deque<WIN32_FIND_DATAW> entries;
};

// Folders keep a size of 0. A file size is split into two 32-bit halves: 5 GiB is 0x140000000,
// giving high 1 and low 0x40000000. The creation time is filled from st_ctim, the time of the last
// status change.
void FillFindData(const struct stat& st, const std::string& name, WIN32_FIND_DATAW& d) {
    d = WIN32_FIND_DATAW{};
    d.dwFileAttributes = AttributesOf(st, name);
    d.ftCreationTime = FileTimeFromStat(st.st_ctim);
    d.ftLastAccessTime = FileTimeFromStat(st.st_atim);
    d.ftLastWriteTime = FileTimeFromStat(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        auto size = static_cast<std::uint64_t>(st.st_size);
        d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::wstring w = np::WideFromPathBytes(name);
    // Leaves room for the closing zero; a longer name is cut.
    std::size_t n = std::min<std::size_t>(w.size(), MAX_PATH - 1);
    std::wmemcpy(d.cFileName, w.c_str(), n);
    d.cFileName[n] = 0;
}

bool HasWildcard(std::wstring_view s) {
    return s.find_first_of(L"*?") != std::wstring_view::npos;
}

// Matches without recursion by remembering only the last star. For "*ab" against "aab", the star
// first takes nothing, "a" matches, then "b" fails on the second "a"; the star is stretched to one
// character and "ab" matches the rest. Letter case is ignored.
bool MatchFrom(std::wstring_view p, std::wstring_view n) {
    std::size_t pi = 0, ni = 0, star = std::wstring_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || NpToLowerWide(p[pi]) == NpToLowerWide(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            // star keeps the place of the star in the pattern, mark the name position where its
            // text ends. The star begins by covering nothing.
            star = pi++;
            mark = ni;
        } else if (star != std::wstring_view::npos) {
            // On a mismatch the last star takes one more character and the pattern resumes just
            // after it. Earlier stars need no second try, as the later one can take up any extra
            // text.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, each matching
    // nothing.
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

// Changes the signal setting for the whole process, on the first call only; the static initializer
// also keeps concurrent first calls from running it twice. A handler the program has installed
// itself is left in place.
void IgnoreSigpipeOnce() {
    static bool done = [] {
        // Writing to a pipe whose reader is gone must fail with an error, not end the process.
        struct sigaction sa {};
        sigaction(SIGPIPE, nullptr, &sa);
        if (sa.sa_handler == SIG_DFL) {
            sa.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &sa, nullptr);
        }
        return true;
    }();
    (void)done;
}

}  // namespace

namespace np {

// "*.*" means every name here, including one with no dot such as "README".
bool WildcardMatch(std::wstring_view pattern, std::wstring_view name) {
    if (pattern == L"*" || pattern == L"*.*")
        return true;
    if (MatchFrom(pattern, name))
        return true;
    // "name.*" also matches a name without an extension, as Windows does.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
        name.find(L'.') == std::wstring_view::npos) {
        // With "read*.*" and "readme", the full pattern fails for want of a dot, then "read*" is
        // tried and matches.
        return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

FILETIME FileTimeFromStat(const timespec& ts) {
    return FileTimeFromTimespec(ts);
}

// Keeps existing contents, as nothing is truncated. Returns a plain descriptor that the caller
// must close, or -1 with the cause in errno; the last error is not set.
int OpenFileForWriting(const std::wstring& path) {
    return ::open(ResolvePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

}  // namespace np

// The share mode, the security attributes and the template handle are ignored. On failure the
// result is INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string p = ResolvePath(path);
    bool wantRead = (access & (GENERIC_READ | FILE_READ_DATA | GENERIC_ALL)) != 0;
    bool wantWrite = (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_ALL)) != 0;
    int oflags = O_CLOEXEC;
    oflags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Looked up before the open, because open with O_CREAT does not tell whether it created the
    // file. The result drives the folder and read-only checks and the last error reported on
    // success.
    struct stat before {};
    bool existed = stat(p.c_str(), &before) == 0;
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes the test for existence and the creation a single step, so two callers
            // cannot both create the file.
            oflags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            oflags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            oflags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            // Emptying a file needs write access, so a read-only request is refused before
            // anything is opened.
            if (!wantWrite) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            oflags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // A folder can only be opened for reading, and only when the caller passes
    // FILE_FLAG_BACKUP_SEMANTICS.
    if (existed && S_ISDIR(before.st_mode) && (wantWrite || !(flags & FILE_FLAG_BACKUP_SEMANTICS))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Refused before the open, whose O_TRUNC would empty the file. The mode bits alone would not
    // stop a process running as root.
    if (existed && disposition == CREATE_ALWAYS && IsReadOnlyMode(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Counts only when the open creates the file, and the process umask still removes bits from
    // it. With 0444 the new descriptor itself can still be written; later opens for writing are
    // what the mode restricts.
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = open(p.c_str(), oflags, mode);
    if (fd < 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
        } else {
            FailErrno(errno, p);
        }
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = InsertHandle(
        std::make_shared<FdObject>(fd, KernelObjectKind::File, p, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0));
    // The last error also carries information on success: with CREATE_ALWAYS and OPEN_ALWAYS,
    // ERROR_ALREADY_EXISTS beside a valid handle tells the caller that the file was there before.
    bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// For a file, reads until the buffer is full or the file ends. Asking for 64 bytes of a 10-byte
// file reads 10, then 0, and returns TRUE with a count of 10. At the end of a file the call
// succeeds with a count of 0, so callers must check the count.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void*) {
    if (bytesRead)
        *bytesRead = 0;
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    if (!buffer && bytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* p = static_cast<char*>(buffer);
    DWORD total = 0;
    const bool pipe = f->Kind() == KernelObjectKind::Pipe;
    while (total < bytesToRead) {
        ssize_t n = read(f->FileDescriptor(), p + total, bytesToRead - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            // Bytes read before the failure are still reported.
            if (bytesRead)
                *bytesRead = total;
            return FALSE;
        }
        if (n == 0) {
            // A read of 0 on a pipe means that all writers have closed it. That is an error for a
            // pipe, while for a file it is the normal end.
            if (pipe && total == 0 && bytesToRead > 0) {
                SetLastError(ERROR_BROKEN_PIPE);
                return FALSE;
            }
            break;
        }
        total += static_cast<DWORD>(n);
        if (pipe)
            break;  // a pipe read returns what is there
    }
    if (bytesRead)
        *bytesRead = total;
    return TRUE;
}

// Repeats partial writes until everything is out, so TRUE means the full count was written. On
// failure the count tells how much went out before.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void*) {
    if (bytesWritten)
        *bytesWritten = 0;
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    if (!buffer && bytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Must come before the first write, or a pipe without a reader would end the process instead
    // of giving EPIPE below.
    if (f->Kind() == KernelObjectKind::Pipe)
        IgnoreSigpipeOnce();
    const auto* p = static_cast<const char*>(buffer);
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t n = write(f->FileDescriptor(), p + total, bytesToWrite - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errno == EPIPE ? ERROR_NO_DATA : Win32ErrorFromErrno(errno));
            if (bytesWritten)
                *bytesWritten = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = total;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    // fsync does not work on a pipe, so a pipe handle succeeds with nothing done.
    if (f->Kind() == KernelObjectKind::File && fsync(f->FileDescriptor()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (!size || fstat(f->FileDescriptor(), &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    // A size whose low half is 0xFFFFFFFF looks the same as INVALID_FILE_SIZE. Clearing the last
    // error lets the caller tell that valid size from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    // The value -1 marks an unknown method and is rejected before lseek.
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t pos = lseek(f->FileDescriptor(), static_cast<off_t>(distance.QuadPart), whence);
    if (pos < 0) {
        // The whence value is known to be valid by now, so EINVAL points at the resulting
        // position, such as one before the start. Seeking past the end is allowed and does not
        // change the file size by itself.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (newPosition)
        newPosition->QuadPart = pos;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG* distanceHigh, DWORD method) {
    LARGE_INTEGER d{};
    // Without a high part the low part is a signed distance, so -10 moves back ten bytes. With
    // one, the low part is the unsigned lower half: high -1 and low -10 join to
    // 0xFFFFFFFFFFFFFFF6, again -10, while high 1 and low -1 give 0x1FFFFFFFF. The casts to DWORD
    // keep the sign of the low part from spilling into the upper half.
    d.QuadPart =
        distanceHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                    static_cast<DWORD>(distanceLow))
            : distanceLow;
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(file, d, &pos, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(pos.QuadPart) >> 32);
    // As in GetFileSize, a valid low half can equal the failure value, so success has to clear the
    // last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos.QuadPart & 0xFFFFFFFF);
}

// Makes the file end at the current position: it cuts off what follows, or fills with zero bytes
// up to a position beyond the old end. The position itself stays where it is.
BOOL SetEndOfFile(HANDLE file) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    off_t pos = lseek(f->FileDescriptor(), 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->FileDescriptor(), pos) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (fstat(f->FileDescriptor(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (creation)
        *creation = FileTimeFromStat(st.st_ctim);
    if (lastAccess)
        *lastAccess = FileTimeFromStat(st.st_atim);
    if (lastWrite)
        *lastWrite = FileTimeFromStat(st.st_mtim);
    return TRUE;
}

// The creation time argument is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto f = FdOf(file);
    if (!f)
        return FALSE;
    timespec times[2];
    // UTIME_OMIT tells futimens to leave that time alone, so a null argument keeps the present
    // value. tv_sec is not looked at in that case.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess)
        times[0] = TimespecFromFileTime(*lastAccess);
    if (lastWrite)
        times[1] = TimespecFromFileTime(*lastWrite);
    if (futimens(f->FileDescriptor(), times) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string p = ResolvePath(path);
    struct stat st {};
    // stat follows symbolic links, so a link reports its target's attributes and a link to nothing
    // counts as missing.
    if (stat(p.c_str(), &st) != 0) {
        FailErrno(errno, p);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, BaseName(p));
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (!path || !*path || !info || level != GetFileExInfoStandard) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string p = ResolvePath(path);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        FailErrno(errno, p);
        return FALSE;
    }
    WIN32_FIND_DATAW d;
    // Goes through the search record so that attributes, times and sizes agree with what
    // FindFirstFileW reports for the same file.
    FillFindData(st, BaseName(p), d);
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    out->dwFileAttributes = d.dwFileAttributes;
    out->ftCreationTime = d.ftCreationTime;
    out->ftLastAccessTime = d.ftLastAccessTime;
    out->ftLastWriteTime = d.ftLastWriteTime;
    out->nFileSizeHigh = d.nFileSizeHigh;
    out->nFileSizeLow = d.nFileSizeLow;
    return TRUE;
}

// Only the read-only attribute has an effect; the others are accepted and ignored.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string p = ResolvePath(path);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        FailErrno(errno, p);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return TRUE;  // folders keep their permissions
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        // Setting the attribute turns 0664 into 0444. Clearing it gives back only the owner's
        // write bit, so the file then becomes 0644, not 0664. A file that already has some write
        // bit keeps its mode.
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (IsReadOnlyMode(mode)) {
        mode |= S_IWUSR;
    }
    if (chmod(p.c_str(), mode) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string p = ResolvePath(path);
    // Trailing slashes are dropped, but the root "/" stays as it is.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (mkdir(p.c_str(), 0777) != 0) {
        // EEXIST is also what mkdir gives when a plain file has the name, so ERROR_ALREADY_EXISTS
        // does not prove that a folder is there.
        SetLastError(errno == EEXIST                       ? ERROR_ALREADY_EXISTS
                     : errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                           : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string p = ResolvePath(path);
    if (rmdir(p.c_str()) != 0) {
        // POSIX lets rmdir report a folder with contents by either of these two codes.
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                     : errno == ENOTDIR                    ? ERROR_DIRECTORY
                                                           : FailErrno(errno, p));
        return FALSE;
    }
    return TRUE;
}

// Returns the Win32 code itself, with 0 for success, unlike the BOOL calls around it. The two
// early returns for a bad path leave the last error unchanged.
int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
    if (!path || !*path)
        return static_cast<int>(ERROR_BAD_PATHNAME);
    if (PathIsRelativeW(path))
        return static_cast<int>(ERROR_BAD_PATHNAME);
    std::string p = ResolvePath(path);
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return static_cast<int>(ERROR_ALREADY_EXISTS);
    }
    std::string built;
    std::size_t i = 0;
    // Creates each prefix in turn. For "/a/b" the search starts at index 1 and finds the slash at
    // 2, giving "/a"; the next search finds none, so the whole path is made. Starting at i + 1
    // steps over the slash just handled. Folders made before a failure are left in place.
    while (i < p.size()) {
        std::size_t slash = p.find('/', i + 1);
        if (slash == std::string::npos)
            slash = p.size();
        built = p.substr(0, slash);
        i = slash;
        if (built.empty() || built == "/")
            continue;
        // EEXIST is expected for parents that are already there, and also covers a folder that
        // another process makes at the same moment.
        if (mkdir(built.c_str(), 0777) != 0 && errno != EEXIST) {
            DWORD code = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
            SetLastError(code);
            return static_cast<int>(code);
        }
    }
    // EEXIST may have come from a plain file of that name, so the end result is checked once more.
    if (!IsDir(p)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return static_cast<int>(ERROR_PATH_NOT_FOUND);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(ERROR_SUCCESS);
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string p = ResolvePath(path);
    struct stat st {};
    // lstat looks at the link itself, so deleting a symbolic link removes the link and not its
    // target, even when the target is a folder.
    if (lstat(p.c_str(), &st) != 0) {
        FailErrno(errno, p);
        return FALSE;
    }
    // unlink asks for write permission on the folder, not on the file, so the read-only rule has
    // to be kept by this test. It applies to regular files only, as the mode of a link says
    // nothing about write protection.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(p.c_str()) != 0) {
        FailErrno(errno, p);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
    if (!existing || !target || !*existing || !*target) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string src = ResolvePath(existing);
    std::string dst = ResolvePath(target);
    struct stat s {
    }, d{};
    if (stat(src.c_str(), &s) != 0) {
        FailErrno(errno, src);
        return FALSE;
    }
    if (stat(dst.c_str(), &d) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        // The copy ends in a rename, which would replace a read-only target without complaint, so
        // that is refused here. Equal device and inode numbers mean that source and target are one
        // file, perhaps under two names.
        if (S_ISDIR(d.st_mode) || IsReadOnlyMode(d.st_mode) ||
            (s.st_dev == d.st_dev && s.st_ino == d.st_ino)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    return CopyFileContents(src, dst) ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    if (!existing || !target || !*existing || !*target) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string src = ResolvePath(existing);
    std::string dst = ResolvePath(target);
    struct stat s {
    }, d{};
    // lstat is used on both sides so that a symbolic link is moved as a link.
    if (lstat(src.c_str(), &s) != 0) {
        FailErrno(errno, src);
        return FALSE;
    }
    if (lstat(dst.c_str(), &d) == 0) {
        bool sameFile = s.st_dev == d.st_dev && s.st_ino == d.st_ino;
        if (sameFile) {
            // Only the letter case changes: rename to the spelling asked for.
            dst = ParentOf(dst) + "/" + BaseName(PosixPath(target));
        } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        } else if (S_ISDIR(d.st_mode) || IsReadOnlyMode(d.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    if (rename(src.c_str(), dst.c_str()) == 0)
        return TRUE;
    // rename cannot cross file systems. A single file may then be copied and its source removed,
    // if the caller allows it; a folder is refused even with MOVEFILE_COPY_ALLOWED.
    if (errno == EXDEV) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(s.st_mode)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        // The source is unlinked only after the copy is complete. CopyFileContents has already set
        // the last error when it fails.
        if (!CopyFileContents(src, dst))
            return FALSE;
        unlink(src.c_str());
        return TRUE;
    }
    // The source was found above, so ENOENT normally means that the target's folder is missing.
    // Passing dst makes FailErrno judge the right parent and report a missing path.
    FailErrno(errno, errno == ENOENT ? dst : src);
    return FALSE;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail, while a file may still
// move to another file system.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
    return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED);
}

// Wildcards count only in the last component: "C:\dir\*.txt" splits into the folder "C:\dir\" and
// the name pattern "*.txt". A pattern without a separator searches the current folder.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring pat(pattern);
    std::size_t sep = pat.find_last_of(L"\\/");
    std::wstring folder = sep == std::wstring::npos ? L"." : pat.substr(0, sep + 1);
    std::wstring spec = sep == std::wstring::npos ? pat : pat.substr(sep + 1);
    if (folder.size() == 2 && folder[1] == L':')
        folder += L"\\";
    // A pattern that ends in a separator names nothing to look for.
    if (spec.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dirPath = ResolvePath(folder);
    if (dirPath.empty())
        dirPath = ".";
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
        SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    std::vector<std::pair<std::wstring, WIN32_FIND_DATAW>> found;
    // The whole folder is read before the first result is returned, so files added or removed
    // later do not change a running search.
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        std::wstring wname = np::WideFromPathBytes(name);
        // A plain name is compared without regard to case, so it can match several entries here,
        // such as "A.txt" and "a.txt".
        bool match =
            HasWildcard(spec) ? WildcardMatch(spec, wname) : _wcsicmp(spec.c_str(), wname.c_str()) == 0;
        if (!match)
            continue;
        struct stat st {};
        std::string full = dirPath + (dirPath.back() == '/' ? "" : "/") + name;
        // The lstat fallback keeps links whose target is missing in the list. An entry that fails
        // both calls, for example one deleted meanwhile, is skipped.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
            continue;
        WIN32_FIND_DATAW d;
        FillFindData(st, name, d);
        // The full name is kept beside the record for sorting, because the copy in the record may
        // have been cut.
        found.emplace_back(wname, d);
    }
    closedir(dir);
    // NTFS lists names in case-insensitive order with "." and ".." first; callers see the same.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
        if (rank(a.first) != rank(b.first))
            return rank(a.first) < rank(b.first);
        int c = _wcsicmp(a.first.c_str(), b.first.c_str());
        // Names that differ only in case compare as equal above; the exact comparison gives them a
        // fixed order.
        return c != 0 ? c < 0 : a.first < b.first;
    });
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    for (auto& f : found)
        find->entries.push_back(f.second);
    *data = find->entries.front();
    // The first match goes to the caller now, so the queue holds only what FindNextFileW still has
    // to return. No handle is made when nothing matched.
    find->entries.pop_front();
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(find);
}

// Each call takes one record off the queue, so all users of the same handle share one progress.
// The end shows as FALSE with ERROR_NO_MORE_FILES.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    auto f = LookupHandleAs<FindObject>(find, KernelObjectKind::FindFile);
    if (!f)
        return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (f->entries.empty()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = f->entries.front();
    f->entries.pop_front();
    return TRUE;
}

// The kind check keeps this call from closing a handle that belongs to a file or pipe.
BOOL FindClose(HANDLE find) {
    if (!LookupHandleAs<FindObject>(find, KernelObjectKind::FindFile))
        return FALSE;
    return RemoveHandle(find) ? TRUE : FALSE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
    // A null or empty folder means the current one.
    std::string p = folder && *folder ? ResolvePath(folder) : std::string(".");
    struct statvfs vfs {};
    if (statvfs(p.c_str(), &vfs) != 0) {
        FailErrno(errno, p);
        return FALSE;
    }
    // f_bavail leaves out the blocks reserved for privileged processes, while f_bfree below
    // includes them, so the caller's figure can be the smaller one. The cast comes before the
    // multiplication so that the product is formed in 64 bits.
    if (freeToCaller)
        freeToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    if (total)
        total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
    if (totalFree)
        totalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
    return TRUE;
}

DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer) {
    std::string dir = GetEnv("TMPDIR").value_or("");
    if (dir.empty())
        dir = "/tmp";
    if (dir.back() != '/')
        dir.push_back('/');
    std::wstring w = WidePath(dir);
    // The two results count differently: the needed size includes the closing zero, the length on
    // success does not. For a five-character path, a buffer of 5 returns 6 and stays untouched; a
    // buffer of 6 is filled and returns 5.
    if (!buffer || bufferChars < w.size() + 1)
        return static_cast<DWORD>(w.size() + 1);
    std::wmemcpy(buffer, w.c_str(), w.size() + 1);
    return static_cast<DWORD>(w.size());
}

// With a nonzero number the name is only put together and no file is touched. With 0 a free number
// is searched and an empty file is created, which reserves the name for the caller.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR tempFile) {
    if (!folder || !tempFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring base(folder);
    // A missing separator is added in the style the folder already uses.
    if (!base.empty() && !IsPathSeparator(base.back()))
        base.push_back(base.find(L'\\') != std::wstring::npos ? L'\\' : L'/');
    std::wstring pre = prefix ? std::wstring(prefix).substr(0, 3) : std::wstring();
    // The number is written in capital hex without leading zeros: prefix "abc" and 0x1A2B give
    // "abc1A2B.tmp". At most three characters of the prefix are used.
    auto nameFor = [&](UINT n) {
        wchar_t hex[16];
        std::swprintf(hex, 16, L"%X", n & 0xFFFF);
        return base + pre + hex + L".tmp";
    };
    if (unique != 0) {
        std::wstring name = nameFor(unique);
        // The length without the closing zero must stay below MAX_PATH for the name to fit such a
        // buffer.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::wmemcpy(tempFile, name.c_str(), name.size() + 1);
        return unique & 0xFFFF;
    }
    // Time and process id only spread the starting points, so that processes seldom try the same
    // names. Uniqueness itself comes from O_EXCL below.
    UINT start = static_cast<UINT>(
        (static_cast<unsigned long>(time(nullptr)) ^ static_cast<unsigned long>(getpid())) & 0xFFFF);
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT n = (start + i) & 0xFFFF;
        // 0 is the failure result, so it cannot serve as a number. A start of 0xFFFE tries FFFE
        // and FFFF, passes over 0 and goes on with 1.
        if (n == 0)
            continue;
        std::wstring name = nameFor(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string p = ResolvePath(name);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::wmemcpy(tempFile, name.c_str(), name.size() + 1);
            return n;
        }
        // Only a name already taken is worth another try; other errors, such as a missing folder,
        // would come back for each number.
        if (errno != EEXIST) {
            FailErrno(errno, p);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

namespace np {

// The reader owns its descriptor, and a negative m_fd means that nothing is open.
CWholeFileReader::~CWholeFileReader() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// The object can be used again: a file still open is closed first. m_fd and m_size are set only
// after all checks pass, so after a failed Open the reader has no file and Read returns 0.
CWholeFileReader::EOpen CWholeFileReader::Open(const std::string& nativePath) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the check for a
    // regular file then turns it away. It does not change how regular files are read.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return EOpen::kCannotOpen;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return EOpen::kCannotTellSize;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return EOpen::kNotARegularFile;
    }
    m_fd = fd;
    // The size at the moment of opening; a file that grows or shrinks later makes it differ from
    // what Read delivers.
    m_size = static_cast<std::uint64_t>(status.st_size);
    return EOpen::kOk;
}

// Returns fewer bytes than asked for at the end of the file, on an error, or when nothing is open.
// Only an error sets bad, and it is never cleared here, so the caller must start it as false and
// can then check it once after several reads. Bytes read before an error are still counted.
std::size_t CWholeFileReader::Read(void* into, std::size_t count, bool& bad) {
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    while (m_fd >= 0 && got < count) {
        const ssize_t n = ::read(m_fd, bytes + got, count - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bad = true;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace np
