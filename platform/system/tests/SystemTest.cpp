#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/System.h"

namespace np::sys {
namespace {

struct TCaptured {
    TResult<std::uint32_t> result;
    std::string out;
    std::string err;
};

TCaptured RunChild(TProcessSpec spec) {
    TCaptured c;
    spec.standardOutput = [&](const char* d, std::size_t n) { c.out.append(d, n); };
    spec.standardError = [&](const char* d, std::size_t n) { c.err.append(d, n); };
    c.result = LinuxSystem().RunProcess(spec);
    return c;
}

TEST(RunProcess, DeliversInputEnvironmentAndFolderAndReturnsTheCode) {
    TProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "cat; echo \"[$ONLY]\"; env | sort; pwd; echo err >&2; exit 7"};
    spec.environment = {"ONLY=one value"};
    spec.workingDirectory = std::filesystem::temp_directory_path().string();
    spec.standardInput = std::string(300 * 1024, 'i');
    TCaptured c = RunChild(spec);
    ASSERT_TRUE(c.result.Ok()) << c.result.error;
    EXPECT_EQ(c.result.value, 7u);
    const std::string expectTail = "[one value]\nONLY=one value\nPWD=/tmp\n/tmp\n";
    ASSERT_EQ(c.out.size(), 300 * 1024 + expectTail.size());
    EXPECT_EQ(c.out.substr(300 * 1024), expectTail);
    EXPECT_EQ(c.err, "err\n");
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotHurtTheCaller) {
    TProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "exec 0<&-; exit 0"};
    spec.standardInput = std::string(4 * 1024 * 1024, 'x');
    TCaptured c = RunChild(spec);
    ASSERT_TRUE(c.result.Ok()) << c.result.error;
    EXPECT_EQ(c.result.value, 0u);
}

TEST(RunProcess, ExitCodesAboveAByteTravelAsTheSystemCode) {
    TProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "exit 228"};
    EXPECT_EQ(RunChild(spec).result.value, kExitElevationRequired);
    spec.arguments = {"-c", "kill -TERM $$"};
    EXPECT_EQ(RunChild(spec).result.value, 128u + 15u);
    EXPECT_EQ(ExitStatusFromCode(740), 228);
    EXPECT_EQ(ExitCodeFromStatus(64), 64u);
}

TEST(RunProcess, StartFailuresAreErrorsNotExitCodes) {
    TProcessSpec spec;
    spec.program = "/nonexistent/program";
    TCaptured c = RunChild(spec);
    EXPECT_FALSE(c.result.Ok());
    EXPECT_NE(c.result.error.find("No such file or directory"), std::string::npos) << c.result.error;
    spec.program = "/bin/true";
    spec.workingDirectory = "/nonexistent/folder";
    EXPECT_FALSE(RunChild(spec).result.Ok());
}

TEST(RunProcess, RunsExactlyTheOpenImageWhateverThePathNowHolds) {
    std::string dir = (std::filesystem::temp_directory_path() / "np-system-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = std::string(dir) + "/tool";
    auto file = LinuxSystem().CreateNewFile(path, ESecurity::Protected);
    ASSERT_TRUE(file.Ok()) << file.error;
    const std::string script = "#!/bin/sh\necho original\n";
    ASSERT_EQ(::write(file.value.Fd(), script.data(), script.size()), static_cast<ssize_t>(script.size()));
    file.value.Close();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The image is an ELF binary in real use; a copy of /bin/echo stands in here.
    ::unlink(path.c_str());
    ASSERT_EQ(::system(("cp /bin/echo " + path).c_str()), 0);
    auto image = LinuxSystem().OpenForRead(path);
    ASSERT_TRUE(image.Ok());
    ::unlink(path.c_str());
    ASSERT_EQ(::system(("cp /bin/false " + path).c_str()), 0);
    TProcessSpec spec;
    spec.program = path;
    spec.image = &image.value;
    spec.arguments = {"from", "image"};
    TCaptured c = RunChild(spec);
    ASSERT_TRUE(c.result.Ok()) << c.result.error;
    EXPECT_EQ(c.result.value, 0u);
    EXPECT_EQ(c.out, "from image\n");
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

TEST(LinuxSystem, PrivateFilesRefuseExistingNamesAndLinks) {
    std::string dir = (std::filesystem::temp_directory_path() / "np-system-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string d = dir;
    auto made = LinuxSystem().CreateDirectory(d + "/p", ESecurity::Protected);
    ASSERT_TRUE(made.Ok() && made.value);
    auto again = LinuxSystem().CreateDirectory(d + "/p", ESecurity::Protected);
    ASSERT_TRUE(again.Ok());
    EXPECT_FALSE(again.value);
    EXPECT_FALSE(LinuxSystem().CreateDirectory(d + "/missing/p", ESecurity::Inherited).Ok());
    ASSERT_EQ(::symlink("/etc/hostname", (d + "/link").c_str()), 0);
    EXPECT_FALSE(LinuxSystem().OpenForRead(d + "/link").Ok());
    EXPECT_FALSE(LinuxSystem().CreateNewFile(d + "/link", ESecurity::Inherited).Ok());
    auto f = LinuxSystem().CreateNewFile(d + "/p/f", ESecurity::Inherited);
    ASSERT_TRUE(f.Ok());
    EXPECT_FALSE(LinuxSystem().CreateNewFile(d + "/p/f", ESecurity::Inherited).Ok());
    f.value.Close();
    EXPECT_TRUE(LinuxSystem().RemoveFile(d + "/p/f").Ok());
    EXPECT_TRUE(LinuxSystem().RemoveDirectory(d + "/p").Ok());
    ::unlink((d + "/link").c_str());
    ::rmdir(dir.c_str());
}

// The stand-in token and prompt count only under a stand-in system root; without one, a caller that
// sets BRIGHTWING_STANDIN_TOKEN=elevated is no more elevated than its effective user.
TEST(LinuxSystem, StandInElevationNeedsTheStandInSystemRoot) {
    struct Case {
        const char* root;
        const char* token;
        bool root_user;
        bool ok;
        bool elevated;
    };
    const Case cases[] = {
        {nullptr, "elevated", false, true, false},  // a plain user's say-so elevates nothing
        {"", "elevated", false, true, false},
        {nullptr, "limited", true, true, true},     // nor does it take root's elevation away
        {nullptr, "garbled", false, true, false},
        {nullptr, nullptr, true, true, true},
        {nullptr, nullptr, false, true, false},
        {"/stand-in", "elevated", false, true, true},
        {"/stand-in", "limited", true, true, false},
        {"/stand-in", "garbled", true, false, false},
        {"/stand-in", nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root ? c.root : "(no root)") + " " + (c.token ? c.token : "(no token)") +
                     (c.root_user ? " root" : " user"));
        const TResult<bool> r = StandInElevation(c.root, c.token, c.root_user);
        EXPECT_EQ(r.Ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value, c.elevated);
        }
    }
    EXPECT_EQ(StandInPromptAnswer(nullptr, "accept"), EPromptAnswer::Decline);
    EXPECT_EQ(StandInPromptAnswer("", "accept"), EPromptAnswer::Decline);
    EXPECT_EQ(StandInPromptAnswer("/stand-in", "accept"), EPromptAnswer::Accept);
    EXPECT_EQ(StandInPromptAnswer("/stand-in", nullptr), EPromptAnswer::Decline);
    EXPECT_EQ(StandInPromptAnswer("/stand-in", "decline"), EPromptAnswer::Decline);
    EXPECT_EQ(StandInPromptAnswer("/stand-in", "garbled"), EPromptAnswer::Fail);
}

TEST(LinuxSystem, StandInTokenAndPromptFollowTheirSettings) {
    struct TSaved {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<TSaved> saved;
    for (const char* name : {"BRIGHTWING_SYSTEM_ROOT", "BRIGHTWING_STANDIN_TOKEN", "BRIGHTWING_STANDIN_PROMPT"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v != nullptr, v ? v : ""});
    }
    // This process's own query, without and with a stand-in system root.
    ::unsetenv("BRIGHTWING_SYSTEM_ROOT");
    ::setenv("BRIGHTWING_STANDIN_TOKEN", "elevated", 1);
    EXPECT_EQ(LinuxSystem().IsProcessElevated().value, ::geteuid() == 0);
    ::setenv("BRIGHTWING_STANDIN_PROMPT", "accept", 1);
    EXPECT_EQ(LinuxSystem().StartElevated("/bin/true", "", "/").systemError, kErrorCancelled);
    ::setenv("BRIGHTWING_SYSTEM_ROOT", "/stand-in", 1);
    EXPECT_TRUE(LinuxSystem().IsProcessElevated().value);
    ::setenv("BRIGHTWING_STANDIN_TOKEN", "limited", 1);
    EXPECT_FALSE(LinuxSystem().IsProcessElevated().value);
    ::setenv("BRIGHTWING_STANDIN_TOKEN", "garbled", 1);
    EXPECT_FALSE(LinuxSystem().IsProcessElevated().Ok());
    ::unsetenv("BRIGHTWING_STANDIN_TOKEN");
    EXPECT_EQ(LinuxSystem().IsProcessElevated().value, ::geteuid() == 0);
    ::unsetenv("BRIGHTWING_STANDIN_PROMPT");
    EXPECT_EQ(LinuxSystem().StartElevated("/bin/true", "", "/").systemError, kErrorCancelled);
    for (const TSaved& s : saved) {
        if (s.had) {
            ::setenv(s.name, s.value.c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
}

}  // namespace
}  // namespace np::sys
