// A sibling viewer installed into a temporary folder for the plug-in host's tests: its install path in
// the registry, one of the tests' plug-in builds as its library, and the signed statement beside it.
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/PictoraSDK.h"
#include "online/tests/ArchiveSigner.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

// Gives each test its own folder, points the registry and the library's marker file there through
// environment variables, and drives a real CPictoraSDK whose log lines collect in m_log. A test
// calls InstallLibrary, then Sign, then LoadPlugin; LoadGood does all three. Derived fixtures
// prepare their display before calling this SetUp.
class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / ("np_plugin_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left under the same process id and test name would bring an old marker or
        // signature into this test.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "reg");
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        ::setenv("NP_TEST_PLUGIN_MARKER", Marker().c_str(), 1);
        m_sdk = std::make_unique<CPictoraSDK>();
        m_sdk->SetLogSink([this](const std::wstring& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        // Null when a derived SetUp skipped or failed before reaching this one; TearDown runs even
        // then.
        if (m_sdk) {
            m_sdk->UnloadPlugin();
        }
        // Messages still queued on this thread are handled while the SDK object exists.
        np::win::test::PumpUntilIdle();
        m_sdk.reset();
        ::unsetenv("NP_REGISTRY_DIR");
        ::unsetenv("NP_TEST_PLUGIN_MARKER");
        std::filesystem::remove_all(m_dir);
    }

public:
    // Public because the case table's lambdas reach these paths through a plain PluginHostTest
    // reference.
    std::filesystem::path Install() const { return m_dir / "Pixmere"; }
    std::filesystem::path LibraryFile() const { return Install() / "Utils" / "Plugin" / "PluginSDK64.so"; }
    // The path as the host builds it from the install folder.
    std::wstring HostPath() const { return np::WidePath(Install().string()) + L"\\Utils\\Plugin\\PluginSDK64.so"; }

protected:
    std::string Marker() const { return (m_dir / "marker.txt").string(); }
    // A missing marker reads as empty text, which tests take to mean the library was never opened.
    std::string MarkerText() const {
        std::ifstream in(Marker());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void SetInstallPath(const std::filesystem::path& folder) {
        const std::wstring value = np::WidePath(folder.string());
        // The size is in bytes and counts the ending null: 10 characters with a 4-byte wchar_t
        // give 44.
        ASSERT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, kPixmereAppPathsKey, L"Path", value,
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  0);
    }
    // One of the tests' builds as the sibling's library ("good", "noexport", "nullobject", "initfails").
    void InstallLibrary(const std::string& kind) {
        std::filesystem::create_directories(LibraryFile().parent_path());
        std::filesystem::copy_file(std::string(NP_TEST_PLUGIN_DIR) + "/online_test_plugin_" + kind + ".so",
                                   LibraryFile(), std::filesystem::copy_options::overwrite_existing);
        SetInstallPath(Install());
    }
    // Describes the library as it is now, so InstallLibrary must come first; a byte changed
    // afterwards no longer matches.
    void Sign(const CArchiveSigner& signer) {
        Json::Value statement;
        CArchiveSigner::Put(signer.Statement("PluginSDK64.so", LibraryFile()), statement);
        std::ofstream(LibraryFile().string() + ".sig") << CArchiveSigner::Compact(statement);
    }
    // A signed, trusted, working plug-in, loaded.
    void LoadGood(IQZHostWindow* host = nullptr) {
        InstallLibrary("good");
        Sign(m_signer);
        m_sdk->LoadPlugin(host, "launcher-7", "position-9");
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(m_sdk->IsLoaded()) << Log();
    }
    std::wstring Log() const {
        std::wstring all;
        for (const auto& line : m_log) {
            all += line + L"\n";
        }
        return all;
    }
    // Matches a whole line, at any position in the log.
    bool Logged(const std::wstring& line) const {
        return std::find(m_log.begin(), m_log.end(), line) != m_log.end();
    }

    std::filesystem::path m_dir;
    CArchiveSigner m_signer;
    // Built from m_signer, so it must stay declared after it.
    CArchiveSigner::TTrust m_trust{m_signer};
    std::unique_ptr<CPictoraSDK> m_sdk;
    std::vector<std::wstring> m_log;
};
