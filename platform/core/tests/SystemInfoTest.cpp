/*
 * Checks the version, processor and name queries, some called directly and some looked up through
 * LoadLibraryW and GetProcAddress as a Windows program would do it. Besides the success results,
 * the tests pin how a wrong structure size and a short buffer are reported.
 */
#include "platform/core/SystemInfo.h"

#include <gtest/gtest.h>

#include "platform/core/Module.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"

namespace {

TEST(SystemInfo, VersionIsAWindows10WorkstationReachableByName) {
    HMODULE ntdll = LoadLibraryW(L"NtDll.dll");
    ASSERT_NE(ntdll, nullptr);
    auto rtl =
        reinterpret_cast<NTSTATUS(WINAPI*)(PRTL_OSVERSIONINFOW)>(GetProcAddress(ntdll, "RtlGetVersion"));
    ASSERT_NE(rtl, nullptr);
    OSVERSIONINFOEXW ex;
    ASSERT_EQ(rtl(reinterpret_cast<PRTL_OSVERSIONINFOW>(&ex)), STATUS_SUCCESS);
    EXPECT_EQ(ex.dwMajorVersion, 10u);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    OSVERSIONINFOW plain;
    EXPECT_TRUE(GetVersionExW(&plain));
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
    // A size of 3 fits neither version structure; GetVersionExW reports this as FALSE,
    // RtlGetVersion as a status.
    plain.dwOSVersionInfoSize = 3;
    EXPECT_FALSE(GetVersionExW(&plain));
    EXPECT_EQ(RtlGetVersion(&plain), STATUS_INVALID_PARAMETER);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32");
    // Holds only while nothing earlier in the process has loaded kernel32, so this lookup must
    // stay ahead of the LoadLibraryW below.
    EXPECT_EQ(kernel32, nullptr);  // not loaded yet
    kernel32 = LoadLibraryW(L"kernel32.dll");
    ASSERT_NE(GetProcAddress(kernel32, "GetNativeSystemInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel32, "QueryFullProcessImageNameW"),
              reinterpret_cast<FARPROC>(&QueryFullProcessImageNameW));
    SYSTEM_INFO si;
    GetNativeSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_EQ(si.dwAllocationGranularity, 65536u);
    EXPECT_NE(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_UNKNOWN);
}

TEST(SystemInfo, NamesFollowTheBufferRules) {
    wchar_t name[64];
    DWORD size = 64;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, wcslen(name));
    EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
    DWORD tiny = 1;
    EXPECT_FALSE(GetComputerNameW(name, &tiny));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // Failure reports the room needed with the terminator, success the length without it: a name
    // of 5 characters gives 6 here and 5 above. GetUserNameW below counts the terminator on
    // success too.
    EXPECT_EQ(tiny, size + 1);
    size = 64;
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(size, wcslen(name) + 1);
}

}  // namespace
