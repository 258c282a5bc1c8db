// Files and folders: file handles (CreateFileW, ReadFile, WriteFile, ...), attributes and times,
// folder creation and removal, copy, move and delete, and the FindFirstFile enumeration with
// Windows wildcards ("*" and "?", matched without regard to case; "*.*" matches every name).
// Paths may use "\" or "/" (see Path.h). Failures return FALSE / INVALID_HANDLE_VALUE / 0 with
// the Windows error code as the last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/Time.h"
#include "platform/core/WinTypes.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{};
    FILETIME ftLastAccessTime{};
    FILETIME ftLastWriteTime{};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    WCHAR cFileName[MAX_PATH] = {};
    WCHAR cAlternateFileName[14] = {};
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using WIN32_FIND_DATA = WIN32_FIND_DATAW;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{};
    FILETIME ftLastAccessTime{};
    FILETIME ftLastWriteTime{};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// Sharing modes are accepted and not enforced (this system has no mandatory sharing locks).
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creationDisposition, DWORD flags, HANDLE templateFile);
// Also work on pipe handles (CreatePipe in Process.h). Reading at the end gives TRUE with 0
// bytes; reading a pipe whose writers are gone gives FALSE with ERROR_BROKEN_PIPE.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void* overlapped);
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
BOOL SetEndOfFile(HANDLE file);
// Creation time is the status-change time here, the closest this system keeps.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);

// Read-only is the absence of every write permission bit; hidden is a name beginning with ".".
DWORD GetFileAttributesW(LPCWSTR path);
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryW(LPCWSTR path);
// Creates every missing folder of a full path: ERROR_SUCCESS, ERROR_ALREADY_EXISTS when the path
// already exists, ERROR_BAD_PATHNAME for a relative path, or another error code.
int SHCreateDirectoryExW(HWND window, LPCWSTR path, const SECURITY_ATTRIBUTES* attributes);
// Read-only files cannot be deleted (ERROR_ACCESS_DENIED), as on Windows.
BOOL DeleteFileW(LPCWSTR path);
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

// The pattern's folder part names the folder; its last part is the wildcard pattern. "." and
// ".." are reported for folders as on Windows.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);

// The system's temporary folder with a trailing separator ($TMPDIR or /tmp).
DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer);
// Creates an empty file named prefix (first 3 characters) + hex number + ".tmp" in the folder;
// with a non-zero unique number only the name is built.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR tempFile);

namespace np {

// Windows wildcard match ("*", "?"), without regard to case.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view name);
// FILETIME of a stat time.
FILETIME FileTimeFromStat(const timespec& ts);
// A C-runtime file descriptor of the file for reading and writing, created when missing (an existing
// file keeps its content), not inherited by child processes; -1 when it cannot be opened.
int OpenFileForWriting(const std::wstring& path);

}  // namespace np

inline HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                         DWORD flags, HANDLE templateFile) {
    return CreateFileW(path, access, share, sa, disposition, flags, templateFile);
}
inline DWORD GetFileAttributes(LPCWSTR path) {
    return GetFileAttributesW(path);
}
inline BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) {
    return CreateDirectoryW(path, sa);
}
inline BOOL DeleteFile(LPCWSTR path) {
    return DeleteFileW(path);
}
inline BOOL CopyFile(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
    return CopyFileW(existing, target, failIfExists);
}
inline BOOL MoveFileEx(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    return MoveFileExW(existing, target, flags);
}
inline HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    return FindFirstFileW(pattern, data);
}
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAW data) {
    return FindNextFileW(find, data);
}

namespace np {

// A regular file read from its first byte to its end with the system's own calls, for readers that
// take a whole file at once: a stream's set-up (its locale and buffer) costs more than reading a small
// file. A pipe or a device is refused, without waiting on it, as is a folder.
class CWholeFileReader {
public:
    enum class EOpen { kOk, kCannotOpen, kNotARegularFile, kCannotTellSize };
    CWholeFileReader() = default;
    CWholeFileReader(const CWholeFileReader&) = delete;
    CWholeFileReader& operator=(const CWholeFileReader&) = delete;
    ~CWholeFileReader();

    EOpen Open(const std::string& nativePath);
    std::uint64_t Size() const { return m_size; }
    // Up to `count` bytes at `into`, through short reads and interruptions: what it read, fewer only at
    // the end of the file or on an error, which sets `bad`.
    std::size_t Read(void* into, std::size_t count, bool& bad);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

}  // namespace np
