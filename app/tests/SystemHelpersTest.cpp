#include "app/SystemHelpers.h"

#include <gtest/gtest.h>

#include "app/PathHelpers.h"
#include "app/tests/TempFolder.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"

namespace {

class SystemHelpers : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The registry store lives in the temporary folder for these tests.
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("NP_REGISTRY_DIR");
        TempFolderTest::TearDown();
    }
};

TEST_F(SystemHelpers, RegistryStringsOfEachType) {
    const std::wstring key = L"Software\\NorvoTest";
    const std::wstring text = L"2.0.6.8 安装";
    EXPECT_EQ(WriteRegString(HKEY_CURRENT_USER, key.c_str(), L"DisplayVersion", text,
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              0);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, key, L"DisplayVersion"), text);

    const std::wstring expand = L"%APPDATA%\\x";
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegSetValueExW(h, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand.c_str()),
                   static_cast<DWORD>((expand.size() + 1) * sizeof(wchar_t)));
    const wchar_t multi[] = L"first\0second\0";
    RegSetValueExW(h, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof(multi));
    RegCloseKey(h);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, key, L"Expand"), L"");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, key, L"Multi"), L"first");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, key, L"Missing"), L"");
    DWORD type = 99;
    EXPECT_TRUE(ReadRegValue(HKEY_CURRENT_USER, key, L"Missing", &type).empty());
    EXPECT_EQ(type, 0u);
}

TEST_F(SystemHelpers, ProductIniKeysBeginningWithAnAsteriskAreAbsent) {
    const std::wstring ini = m_folder + L"qjConfig.ini";
    WritePrivateProfileStringW(L"NorvoPlanora", L"ProgVer", L"2.1.0.0", ini.c_str());
    WritePrivateProfileStringW(L"NorvoPlanora", L"Starred", L"*hidden", ini.c_str());
    std::wstring out = L"unchanged";
    EXPECT_TRUE(ReadProductIniString(ini, L"ProgVer", out));
    EXPECT_EQ(out, L"2.1.0.0");
    out = L"unchanged";
    EXPECT_FALSE(ReadProductIniString(ini, L"Starred", out));
    EXPECT_FALSE(ReadProductIniString(ini, L"Missing", out));
    EXPECT_EQ(out, L"unchanged");
}

TEST(SystemHelpersTime, LocalTimeTextRoundTripsThroughMktime) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 8;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    EXPECT_EQ(FormatLocalTime(std::mktime(&t)), L"2024-05-03 09:08:07");
    EXPECT_TRUE(IsWin10Client());  // the platform presents itself as a Windows 10 workstation
}

}  // namespace
