#include <filesystem>
#include <gtest/gtest.h>

#include "broker/BoundedForwardWriter.h"
#include "broker/LockedWorker.h"
#include "broker/tests/FakeSystem.h"
#include "broker/tests/TestSupport.h"
#include "platform/system/Entries.h"

namespace np::broker::test {
namespace {

TEST(BoundedForwardWriter, ForwardsEverythingAndKeepsTheLastLimitBytes) {
    std::string path;
    auto file = sys::CreateUniqueFile((std::filesystem::temp_directory_path() / "brightwing-forward-").string(), path);
    ASSERT_TRUE(file.Ok()) << file.error;
    const int fd = file.value.Fd();
    CBoundedForwardWriter w(fd, 8);
    EXPECT_EQ(w.Write("abc", 3), 3u);
    EXPECT_EQ(w.String(), "abc");
    EXPECT_EQ(w.Write("defghij", 7), 7u);
    EXPECT_EQ(w.String(), "cdefghij");
    // One block larger than the limit replaces the whole tail.
    EXPECT_EQ(w.Write("0123456789XY", 12), 12u);
    EXPECT_EQ(w.String(), "456789XY");
    file.value.Close();
    EXPECT_EQ(ReadFile(path), "abcdefghij0123456789XY");
    std::filesystem::remove(path);
    // A destination that refuses writes changes nothing for the caller.
    EXPECT_EQ(w.Write("Z", 1), 1u);
    EXPECT_EQ(w.String(), "56789XYZ");
    CBoundedForwardWriter none(-1, 0);
    EXPECT_EQ(none.Write("abc", 3), 3u);
    EXPECT_EQ(none.String(), "");
}

class LockedWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bytes = ReadFile(BRIGHTWING_PROBE_EXE);
        m_len = std::to_string(m_bytes.size());
        m_sha = HexLower(Sha256(m_bytes.data(), m_bytes.size()));
        m_worker = {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size(), m_len.c_str(),
                    m_sha.c_str()};
        m_sys.windowsDirectory = sys::TResult<std::string>::Of(m_root.Windows().string());
        m_sys.programDataDirectory = sys::TResult<std::string>::Of(m_root.ProgramData().string());
        m_sys.elevated = false;
    }
    static std::vector<std::uint8_t> Same() { return std::vector<std::uint8_t>(16, 0xAB); }

    CTempRoot m_root;
    CFakeSystem m_sys;
    std::string m_bytes, m_len, m_sha;
    TEmbeddedPayload m_worker;
};

TEST_F(LockedWorkerTest, ExtractsAVerifiedCopyAndHoldsItOpen) {
    auto w = CreateLockedWorker(m_sys, m_worker);
    ASSERT_TRUE(w.Ok()) << w.error;
    EXPECT_EQ(ReadFile(w.value.path), m_bytes);
    EXPECT_TRUE(w.value.lock.Valid());
    EXPECT_EQ(sys::DescriptorOffset(w.value.lock.Fd()), 0) << "the lock handle is rewound";
    EXPECT_TRUE(sys::OpenedReadOnly(w.value.lock.Fd()));
}

TEST_F(LockedWorkerTest, DrawsANewNameWhileTheFolderExists) {
    const std::string taken = (m_root.Temp() / (".brightwing-worker-" + std::string(32, 'a'))).string();
    fs::create_directory(taken);
    for (int i = 0; i < 3; ++i) {
        m_sys.randomAnswers.push_back(std::vector<std::uint8_t>(16, 0xAA));
    }
    auto w = CreateLockedWorker(m_sys, m_worker);
    ASSERT_TRUE(w.Ok()) << w.error;
    EXPECT_NE(w.value.folder, taken);
    EXPECT_TRUE(m_sys.randomAnswers.empty()) << "all three colliding draws were used";
}

TEST_F(LockedWorkerTest, GivesUpAfterSixteenCollisions) {
    fs::create_directory(m_root.Temp() / (".brightwing-worker-" + std::string(32, 'a')));
    for (int i = 0; i < 16; ++i) {
        m_sys.randomAnswers.push_back(std::vector<std::uint8_t>(16, 0xAA));
    }
    m_sys.randomAnswers.push_back(Same());
    auto w = CreateLockedWorker(m_sys, m_worker);
    EXPECT_EQ(w.error, "could not allocate a unique embedded worker path");
    EXPECT_EQ(m_sys.randomAnswers.size(), 1u) << "no seventeenth draw";
    EXPECT_EQ(m_sys.directoriesCreated, 0);
}

TEST_F(LockedWorkerTest, RefusesTemporaryFolderProblemsAndALinkPlantedAtTheFileName) {
    fs::remove_all(m_root.Temp());
    WriteFile(m_root.Temp(), "not a folder");
    EXPECT_EQ(CreateLockedWorker(m_sys, m_worker).error, "trusted Windows temporary path is not a directory");
    fs::remove(m_root.Temp());
    fs::create_directory(m_root.Temp());

    // The broker only ever uses a folder it created itself, so a planted link cannot be reached;
    // CreateNewFile itself refuses to write through a link at the name.
    const fs::path planted = m_root.Root() / "planted";
    fs::create_symlink(m_root.Root() / "victim", planted);
    auto f = sys::LinuxSystem().CreateNewFile(planted.string(), sys::ESecurity::Inherited);
    EXPECT_FALSE(f.Ok());
    EXPECT_FALSE(fs::exists(m_root.Root() / "victim"));
    EXPECT_FALSE(sys::LinuxSystem().OpenForRead(planted.string()).Ok()) << "links are never followed";
}

TEST_F(LockedWorkerTest, RunRemovesTheWorkerAlsoWhenTheChildCannotStart) {
    // The working folder is missing: the start fails after extraction.
    fs::remove_all(m_root.System32());
    TWorkerRun run = RunWorker(m_sys, m_worker, {"--guard"}, -1, -1);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.error.rfind("start embedded worker: ", 0), 0u) << run.error;
    EXPECT_TRUE(m_root.TempEntries().empty());
}

}  // namespace
}  // namespace np::broker::test
