#include "platform/core/Time.h"

#include <cerrno>
#include <cstring>

#include "platform/core/WinError.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

std::uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000ULL +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000ULL;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

// Seconds to add to UTC to get local time at the given UTC instant.
long LocalOffsetAt(std::time_t utc) {
    tm local{};
    localtime_r(&utc, &local);
    return local.tm_gmtoff;
}

}  // namespace

DWORD GetTickCount() {
    return static_cast<DWORD>(MonotonicMs());
}

ULONGLONG GetTickCount64() {
    return MonotonicMs();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    counter->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
    if (!ft)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *ft = np::FileTimeFromTimespec(ts);
}

void GetSystemTime(LPSYSTEMTIME st) {
    if (!st)
        return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(LPSYSTEMTIME st) {
    if (!st)
        return;
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, st);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    std::int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    auto ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(np::kFileTimeUnixEpoch) +
                                            seconds * static_cast<std::int64_t>(kTicksPerSecond) +
                                            static_cast<std::int64_t>(st->wMilliseconds) * 10000);
    *ft = np::FileTimeFromU64(ticks);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t v = np::FileTimeToU64(*ft);
    if (v >= 0x8000000000000000ULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t totalMs = v / 10000;
    std::uint64_t totalSec = totalMs / 1000;
    // Days since 1601-01-01, converted to days since 1970.
    auto days1601 = static_cast<std::int64_t>(totalSec / 86400);
    std::int64_t days = days1601 - 134774;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    std::uint64_t secOfDay = totalSec % 86400;
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // 1601-01-01 was a Monday.
    st->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);
    st->wHour = static_cast<WORD>(secOfDay / 3600);
    st->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
    st->wSecond = static_cast<WORD>(secOfDay % 60);
    st->wMilliseconds = static_cast<WORD>(totalMs % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    if (!ft || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t secs = np::UnixSecondsFromFileTime(*ft);
    long offset = LocalOffsetAt(static_cast<std::time_t>(secs));
    *local =
        np::FileTimeFromU64(np::FileTimeToU64(*ft) +
                            static_cast<std::uint64_t>(offset * static_cast<std::int64_t>(kTicksPerSecond)));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    if (!local || !ft) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset is looked up at the local instant read as UTC, then refined once, which lands on
    // the right side of a daylight-saving change except inside the skipped hour.
    std::int64_t localSecs = np::UnixSecondsFromFileTime(*local);
    long offset = LocalOffsetAt(static_cast<std::time_t>(localSecs));
    offset = LocalOffsetAt(static_cast<std::time_t>(localSecs - offset));
    *ft =
        np::FileTimeFromU64(np::FileTimeToU64(*local) -
                            static_cast<std::uint64_t>(offset * static_cast<std::int64_t>(kTicksPerSecond)));
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const void* timeZone, const SYSTEMTIME* utc, LPSYSTEMTIME local) {
    if (timeZone) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    FILETIME ft, lft;
    if (!SystemTimeToFileTime(utc, &ft) || !FileTimeToLocalFileTime(&ft, &lft))
        return FALSE;
    return FileTimeToSystemTime(&lft, local);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    std::uint64_t x = a ? np::FileTimeToU64(*a) : 0;
    std::uint64_t y = b ? np::FileTimeToU64(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

int CheckedTime(std::tm* out, const std::time_t* time, std::tm* (*convert)(const std::time_t*, std::tm*)) {
    if (!out)
        return EINVAL;
    if (!time || *time < 0 || !convert(time, out)) {
        std::memset(out, 0xFF, sizeof(*out));
        return EINVAL;
    }
    return 0;
}

}  // namespace

int localtime_s(std::tm* out, const std::time_t* time) {
    return CheckedTime(out, time, localtime_r);
}

int gmtime_s(std::tm* out, const std::time_t* time) {
    return CheckedTime(out, time, gmtime_r);
}

namespace np {

std::uint64_t FileTimeToU64(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FileTimeFromU64(std::uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

FILETIME FileTimeFromTimespec(const timespec& ts) {
    std::int64_t ticks = static_cast<std::int64_t>(kFileTimeUnixEpoch) +
                         static_cast<std::int64_t>(ts.tv_sec) * static_cast<std::int64_t>(kTicksPerSecond) +
                         ts.tv_nsec / 100;
    return FileTimeFromU64(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

timespec TimespecFromFileTime(const FILETIME& ft) {
    auto rel = static_cast<std::int64_t>(FileTimeToU64(ft)) - static_cast<std::int64_t>(kFileTimeUnixEpoch);
    std::int64_t sec = rel / static_cast<std::int64_t>(kTicksPerSecond);
    std::int64_t rem = rel % static_cast<std::int64_t>(kTicksPerSecond);
    if (rem < 0) {
        rem += static_cast<std::int64_t>(kTicksPerSecond);
        --sec;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

FILETIME FileTimeFromUnixSeconds(std::int64_t seconds) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    return FileTimeFromTimespec(ts);
}

std::int64_t UnixSecondsFromFileTime(const FILETIME& ft) {
    return static_cast<std::int64_t>(TimespecFromFileTime(ft).tv_sec);
}

}  // namespace np
