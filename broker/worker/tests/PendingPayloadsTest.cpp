#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/PendingPayloads.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/Worker.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(PendingPayloadPaths, FoundInFreeText) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"\"C:\\Program Files\\App\\run.exe\" --x", {"C:\\Program Files\\App\\run.exe"}},
        {"wscript //b C:\\Users\\a\\x\\lw_d.js,C:\\Users\\a\\y.vbs",
         {"C:\\Users\\a\\x\\lw_d.js", "C:\\Users\\a\\y.vbs"}},
        {"cmd /c D:\\tools\\go.cmd & echo", {"D:\\tools\\go.cmd"}},
        {"C:\\notes\\readme.txt and C:\\a\\b.exe1", {}},
        {"\\\\server\\share\\x.exe", {}},
    };
    for (const auto& [text, paths] : cases) {
        EXPECT_EQ(CPendingPayloads::FindCandidatePaths(text), paths) << text;
    }
}

class PendingPayloads : public ::testing::Test {
protected:
    PendingPayloads()
        : m_registry(m_root.Root().string()),
          m_files(m_root.Root().string()),
          m_indicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value) {}
    fs::path Host(const std::string& rel) const { return m_root.Root() / "C" / rel; }

    CTempRoot m_root;
    sys::CSystemRegistry m_registry;
    sys::CSafeFiles m_files;
    CIndicators m_indicators;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(PendingPayloads, HarvestedPathsAreDeletedOnlyInsideTheElevatedProfile) {
    WriteFile(Host("Users/ann/AppData/Roaming/helper/run.exe"), "payload");
    WriteFile(Host("Users/bob/AppData/Roaming/helper/run.exe"), "other user's file");
    const std::string run = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    m_registry.SetValue(
        run, "Helper",
        "C:\\Users\\ann\\AppData\\Roaming\\helper\\run.exe https://typora-update-cdn.invalid/a "
        "C:\\Users\\bob\\AppData\\Roaming\\helper\\run.exe");
    {
        CPendingPayloads pending(m_registry, m_indicators, "C:\\Users\\ann");
        TPersistenceContext c{m_registry, m_files, nullptr, m_indicators, m_events, {}, &pending};
        RemoveRegistryPersistence(c);
        EXPECT_EQ(pending.Paths(),
                  std::set<std::string>{"C:\\Users\\ann\\AppData\\Roaming\\helper\\run.exe"});
        // The list outlives this run.
        CPendingPayloads reread(m_registry, m_indicators, "C:\\Users\\ann");
        EXPECT_EQ(reread.Paths().size(), 1u);
        pending.RemoveAll(m_files, nullptr, m_events);
    }
    EXPECT_FALSE(fs::exists(Host("Users/ann/AppData/Roaming/helper/run.exe")));
    EXPECT_TRUE(fs::exists(Host("Users/bob/AppData/Roaming/helper/run.exe")));
    bool retained = false;
    for (const auto& l : m_lines) {
        retained = retained || (l.find("\"action\":\"retain-out-of-scope-path\"") != std::string::npos &&
                                l.find("bob") != std::string::npos);
    }
    EXPECT_TRUE(retained);
    EXPECT_EQ(m_events.failures, 1) << "a payload that could not be removed is not a clean result";
    EXPECT_TRUE(CPendingPayloads(m_registry, m_indicators, "C:\\Users\\ann").Paths().empty());
}

TEST_F(PendingPayloads, WeakEvidenceKeepsOnlyPathsThatAreIndicatorsThemselves) {
    CPendingPayloads pending(m_registry, m_indicators, "C:\\Users\\ann");
    pending.AddCandidates("C:\\Users\\ann\\tools\\ok.exe C:\\Users\\ann\\AppData\\Local\\updeta\\updeta.exe",
                          false);
    EXPECT_EQ(pending.Paths(), std::set<std::string>{"C:\\Users\\ann\\AppData\\Local\\updeta\\updeta.exe"});
}

}  // namespace
}  // namespace np::broker::worker
