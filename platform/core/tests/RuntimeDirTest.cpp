/*
 * Points NP_RUNTIME_DIR into a temporary tree and checks that the runtime folder is created, or
 * tightened, to owner-only access and is refused when it is a symbolic link.
 */
#include "platform/core/RuntimeDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/tests/TempDir.h"

namespace {

TEST(RuntimeDir, IsPrivateAndRefusesLinks) {
    np::test::TempDir base;
    std::string dir = base / "run";
    {
        np::test::ScopedEnv env("NP_RUNTIME_DIR", dir);
        EXPECT_EQ(np::RuntimeDirectory(), dir);
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A folder that others may enter is closed before use.
        chmod(dir.c_str(), 0777);
        // A result remembered from the first call would leave mode 0777 in place, so this call has
        // to look at the folder again.
        EXPECT_EQ(np::RuntimeDirectory(), dir);
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(np::RuntimeSubdirectory("objects"), dir + "/objects");
    }
    std::string link = base / "link";
    ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
    np::test::ScopedEnv env("NP_RUNTIME_DIR", link);
    // The link leads to the folder accepted above, so the link alone causes the empty result.
    EXPECT_EQ(np::RuntimeDirectory(), "");
    EXPECT_EQ(np::RuntimeSubdirectory("objects"), "");
}

}  // namespace
