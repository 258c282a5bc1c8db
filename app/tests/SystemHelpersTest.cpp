#include "app/SystemHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/PathHelpers.h"
#include "app/tests/TempFolder.h"
#include "platform/core/IniFile.h"
#include "platform/core/Path.h"
#include "platform/core/Registry.h"
#include "platform/core/VersionResource.h"
#include "platform/core/tests/TempDir.h"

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

// A program that writes the argument it was given into a file (the sibling program, or the desktop's
// opener when it is named xdg-open and put first on the PATH).
std::string RecordingProgram(const std::string& path, const std::string& record) {
    std::ofstream(path) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    return path;
}

// What the program wrote, once it has written it (empty after 20 s).
std::string Recorded(const std::string& record) {
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        if (!s.str().empty())
            return s.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

void SetLauncher(const wchar_t* key, const std::wstring& value) {
    WriteRegString(HKEY_LOCAL_MACHINE, key, L"Launcher", value,
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

TEST_F(SystemHelpers, PdfsAndImagesOpenInTheSiblingProgramOrTheDesktopsDefault) {
    const wchar_t* const pdfKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quillet.exe";
    const wchar_t* const imageKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QZGlimora.exe";
    const std::string bin = (m_dir / "bin").string(), apps = (m_dir / "apps").string();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(apps);
    RecordingProgram(bin + "/xdg-open", (m_dir / "desktop-opened").string());
    np::test::ScopedEnv path("PATH", bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    const std::string sibling = RecordingProgram(apps + "/Glimora.exe", (m_dir / "sibling-opened").string());
    const std::wstring file = np::WidePath((m_dir / "平面图 1.pdf").string());
    std::ofstream(m_dir / "平面图 1.pdf") << "%PDF";
    const std::string fileUtf8 = (m_dir / "平面图 1.pdf").string();
    const struct {
        const char* what;
        std::function<void()> arrange;
        void (*open)(const std::wstring&);
        const char* record;
    } cases[] = {
        {"no PDF program registered", [] {}, OpenWithPdfApp, "desktop-opened"},
        {"a PDF program that is not there", [&] { SetLauncher(pdfKey, np::WidePath(apps + "/Quillet.exe")); },
         OpenWithPdfApp, "desktop-opened"},
        {"the PDF program", [&] { SetLauncher(pdfKey, np::WidePath(sibling)); }, OpenWithPdfApp,
         "sibling-opened"},
        {"the image viewer beside its launcher",
         [&] { SetLauncher(imageKey, np::WidePath(apps + "/QZGlimora.exe")); }, OpenWithImageViewer,
         "sibling-opened"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_dir / "desktop-opened");
        std::filesystem::remove(m_dir / "sibling-opened");
        c.arrange();
        c.open(file);
        EXPECT_EQ(fileUtf8, Recorded((m_dir / c.record).string())) << c.what;
    }
}

TEST_F(SystemHelpers, TheImageViewerIsGlimoraBesideItsLauncher) {
    const wchar_t* const key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QZGlimora.exe";
    EXPECT_EQ(L"", GetImageViewerExePath()) << "not registered";
    SetLauncher(key, L"");
    EXPECT_EQ(L"Glimora.exe", GetImageViewerExePath()) << "registered without a launcher";
    SetLauncher(key, L"/opt/qz/QZGlimora.exe");
    EXPECT_EQ(L"/opt/qz/Glimora.exe", GetImageViewerExePath());
}

TEST_F(SystemHelpers, FileVersionsComeFromTheProgramsVersionResource) {
    // This test program carries the project's version resource, as every program of ours does.
    const std::wstring self = np::WidePath(std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(GetFileVersionString(self), NP_VERSION_TEXT_W);
    VS_FIXEDFILEINFO info{};
    ASSERT_TRUE(GetFixedFileInfo(self, info));
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwFileType, 1u);

    const auto plain = m_dir / "notes.txt";
    std::ofstream(plain) << "no version here";
    EXPECT_EQ(GetFileVersionString(np::WidePath(plain.string())), L"0.0.0.0");
    EXPECT_FALSE(GetFixedFileInfo(np::WidePath(plain.string()), info));
    EXPECT_EQ(GetFileVersionString(L""), L"");
    EXPECT_EQ(GetFileVersionString(np::WidePath((m_dir / "missing.exe").string())), L"");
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
