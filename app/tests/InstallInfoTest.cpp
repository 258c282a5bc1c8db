#include "app/InstallInfo.h"

#include <gtest/gtest.h>

#include <ctime>

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/SystemHelpers.h"
#include "app/tests/TempFolder.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/SystemInfo.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"

namespace {

TEST(WindowsKinds, TableOfVersionsAndProductTypes) {
    const struct {
        DWORD platform, major, minor, build;
        BYTE type;
        const wchar_t* name;
        std::uint32_t kind;
    } cases[] = {
        {0, 3, 10, 0, 1, L"Windows 3.2", 1},
        {1, 4, 10, 0, 1, L"Windows 9x", 8},
        {1, 4, 90, 0, 1, L"Windows ME", 32},
        {2, 4, 0, 0, 1, L"Windows NT", 64},
        {2, 5, 2, 0, 1, L"Windows XP", 256},
        {2, 5, 2, 0, 3, L"Windows 2003", 512},
        {2, 6, 1, 0, 1, L"Windows 7", 2048},
        {2, 6, 3, 0, 3, L"Windows Server 2012 R2", 65536},
        {2, 10, 0, 19045, 1, L"Windows 10", 16384},
        {2, 10, 0, 22000, 1, L"Windows 11", 262144},
        {2, 10, 0, 20348, 3, L"Windows Server 2016", 131072},  // Server 2022 reports as 2016
        {2, 6, 4, 0, 1, L"", 0},
        {2, 10, 1, 0, 1, L"", 0},
        {2, 11, 0, 0, 1, L"", 0},
    };
    for (const auto& c : cases) {
        const TOsVersionRecord r = ClassifyWindows(c.platform, c.major, c.minor, c.build, c.type);
        EXPECT_EQ(r.name, c.name) << c.major << "." << c.minor << " " << c.build;
        EXPECT_EQ(r.kind, c.kind) << c.major << "." << c.minor << " " << c.build;
    }
    ASSERT_TRUE(GetOsVersionName());
    EXPECT_EQ(GetOsVersionRecord().name, L"Windows 10");
}

class InstallInfo : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        np_test::ResetInstallInfoCaches();
    }
    void TearDown() override {
        ::unsetenv("NP_REGISTRY_DIR");
        np_test::ResetInstallInfoCaches();
        TempFolderTest::TearDown();
    }
    void SetIni(const wchar_t* key, const wchar_t* value) {
        WritePrivateProfileStringW(L"NorvoPlanora", key, value, GetConfigIniPath().c_str());
    }
    void SetUninstall(const wchar_t* name, const std::wstring& value) {
        WriteRegString(HKEY_LOCAL_MACHINE, GetProductDef()->GetUninstallRegKey().c_str(), name, value,
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(InstallInfo, VersionAndChannelFallBackInOrder) {
    EXPECT_EQ(GetProductVersion(), L"2.0.6.8");
    EXPECT_EQ(GetInstallChannel(), L"Home");
    SetIni(L"ProgVer", L"2.0.7.0");
    SetIni(L"DPid", L"store");
    EXPECT_EQ(GetProductVersion(), L"2.0.7.0");
    EXPECT_EQ(GetInstallChannel(), L"store");
    SetUninstall(L"DisplayVersion", L"2.1.0.3");
    EXPECT_EQ(GetProductVersion(), L"2.1.0.3");
}

TEST_F(InstallInfo, TimestampFromTheRegistryTheIniOrNow) {
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_GE(GetInstallTimestamp(), before);  // neither source: installed now

    SetIni(L"InsTM", L"1700000000");
    EXPECT_EQ(GetInstallTimestamp(), 1700000000u);

    SetUninstall(L"InstallTime", L"2024-13-01 10:00:00");  // impossible month
    EXPECT_GE(GetInstallTimestamp(), before);
    np_test::ResetInstallInfoCaches();
    SetUninstall(L"InstallTime", FormatLocalTime(1600000000));
    EXPECT_EQ(GetInstallTimestamp(), 1600000000u);
}

TEST(Clipboard, TextGoesOnTheClipboardAsUnicode) {
    np::win::test::UseHeadless();
    for (const std::wstring& text : {std::wstring(L"图纸 A-1"), std::wstring()}) {
        ASSERT_TRUE(CopyTextToClipboard(text));
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), text);
        GlobalUnlock(data);
        CloseClipboard();
    }
}

}  // namespace
