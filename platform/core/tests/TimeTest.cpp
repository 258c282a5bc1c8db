/*
 * Checks the conversions between calendar fields, FILETIME ticks, Unix times and local time, and
 * that the tick counters move forward. Most tests convert a known value, compare it with a fixed
 * result and convert it back, so an error in one direction cannot hide behind the same error in
 * the other. The time zone test changes process-wide state and puts it back on exit.
 */
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "platform/core/WinError.h"
#include "platform/core/tests/TempDir.h"

namespace {

TEST(Time, SystemTimeAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
    };
    // Ticks are 100 ns steps since 1601-01-01 UTC, and the third field of SYSTEMTIME is the
    // weekday with Sunday as 0. For 1970 the gap is 11644473600 seconds, times 10000000.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ULL},
        {{2024, 12, 2, 31, 12, 30, 15, 250}, 133801218152500000ULL},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(np::FileTimeToU64(ft), c.ticks) << c.st.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
}

TEST(Time, OutOfRangeFieldsAreRefused) {
    // Each entry breaks one limit: the days of its month, month 12, hour 23, millisecond 999, or
    // the first FILETIME year, 1601.
    const SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0},  // century without leap day
        {2024, 4, 0, 31, 0, 0, 0, 0},   {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0},
        {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft;
        // Cleared on each pass, so the error left by the previous entry cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // 2000 is divisible by 400 and keeps its leap day, unlike 1900. The date was a Tuesday (2),
    // yet weekday 0 is accepted: the input weekday is not checked.
    SYSTEMTIME leap{2000, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

TEST(Time, LocalTimeFollowsTheTimeZone) {
    // Destroyed after the variable is restored, so later tests see the machine's zone again.
    struct ZoneReload {
        ~ZoneReload() { tzset(); }
    } reload;
    np::test::ScopedEnv tz("TZ", "Asia/Shanghai");
    // Makes the C library take up the new TZ value; localtime_r, for one, is not required to do so
    // itself.
    tzset();
    SYSTEMTIME utc{2024, 7, 0, 1, 20, 0, 0, 0};
    FILETIME ft, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    EXPECT_EQ(np::FileTimeToU64(local) - np::FileTimeToU64(ft), 8ULL * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &ft), 0);
    SYSTEMTIME shown;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &shown));
    // 20:00 UTC on 1 July plus 8 hours is 04:00 on 2 July, so the day has to carry over as well.
    EXPECT_EQ(shown.wDay, 2);
    EXPECT_EQ(shown.wHour, 4);
}

TEST(Time, UnixAndFileTimesAgree) {
    FILETIME ft = np::FileTimeFromUnixSeconds(1700000000);
    EXPECT_EQ(np::UnixSecondsFromFileTime(ft), 1700000000);
    // The nanoseconds are a multiple of 100, so they fit FILETIME exactly as 1234567 ticks; finer
    // digits would be lost on the way.
    timespec ts{1700000000, 123456700};
    EXPECT_EQ(np::TimespecFromFileTime(np::FileTimeFromTimespec(ts)).tv_nsec, 123456700);
    FILETIME early = np::FileTimeFromU64(1), late = np::FileTimeFromU64(2);
    EXPECT_EQ(CompareFileTime(&early, &late), -1);
    EXPECT_EQ(CompareFileTime(&late, &early), 1);
}

TEST(Time, TickCountsAdvanceAndAgree) {
    ULONGLONG a64 = GetTickCount64();
    // Read after the 64-bit count, so the unsigned difference stays small even across a wrap: from
    // 0xFFFFFFFE to 1 it is 3.
    DWORD a32 = GetTickCount();
    // The 32-bit count is the low half of the 64-bit one (it wraps after 49.7 days).
    EXPECT_LE(static_cast<DWORD>(a32 - static_cast<DWORD>(a64)), 1000u);
    Sleep(20);
    EXPECT_GE(GetTickCount64() - a64, 20u);
    LARGE_INTEGER f, c1, c2;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    ASSERT_TRUE(QueryPerformanceCounter(&c2));
    EXPECT_GT(f.QuadPart, 0);
    // Two reads in a row may fall on the same count, so equality is allowed.
    EXPECT_GE(c2.QuadPart, c1.QuadPart);
}

}  // namespace

namespace {

TEST(Time, CheckedCalendarConversions) {
    std::tm out{};
    // 1970 has 365 days, so this is day 0 of 1971, and tm_year counts from 1900, giving 71.
    std::time_t t = 86400 * 365;  // 1971-01-01 00:00:00 UTC
    ASSERT_EQ(gmtime_s(&out, &t), 0);
    EXPECT_EQ(out.tm_year, 71);
    EXPECT_EQ(out.tm_yday, 0);
    std::time_t negative = -1;
    EXPECT_EQ(localtime_s(&out, &negative), EINVAL);
    // The refused call overwrites the 71 left by gmtime_s with -1, so stale fields cannot pass for
    // a result.
    EXPECT_EQ(out.tm_year, -1);
    EXPECT_EQ(localtime_s(&out, nullptr), EINVAL);
    EXPECT_EQ(localtime_s(nullptr, &t), EINVAL);
}

}  // namespace
