// Clocks and time conversions.
// FILETIME counts 100-ns intervals since 1601-01-01 UTC. GetTickCount wraps after 49.7 days as
// on Windows (callers compare differences, never absolute values).
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core/WinTypes.h"

using LPFILETIME = FILETIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

void GetSystemTime(LPSYSTEMTIME st);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
// Fail with ERROR_INVALID_PARAMETER on out-of-range fields (month 13, day 31 in April, ...).
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
// Local time uses the machine's time zone (TZ), daylight saving included.
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
BOOL SystemTimeToTzSpecificLocalTime(const void* timeZone, const SYSTEMTIME* utc, LPSYSTEMTIME local);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// The C runtime's checked conversions of a time_t: 0 on success, EINVAL (and a tm of all -1)
// for a null pointer or a negative time.
int localtime_s(std::tm* out, const std::time_t* time);
int gmtime_s(std::tm* out, const std::time_t* time);

namespace np {

constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as FILETIME

std::uint64_t FileTimeToU64(const FILETIME& ft);
FILETIME FileTimeFromU64(std::uint64_t value);
FILETIME FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(const FILETIME& ft);
FILETIME FileTimeFromUnixSeconds(std::int64_t seconds);
std::int64_t UnixSecondsFromFileTime(const FILETIME& ft);

}  // namespace np
