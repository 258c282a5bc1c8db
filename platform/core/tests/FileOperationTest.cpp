/*
 * Exercises the shell's delete, copy, move and rename through one request structure, including
 * deletion into the trash. Each test gets its own temporary tree, and XDG_DATA_HOME points inside
 * it so that the trash lands there too. The tests refill the same structure between calls, so
 * fields not set again keep their values from the call before.
 */
#include "platform/core/FileOperation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/core/tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

class FileOperation : public ::testing::Test {
protected:
    // Each file's content is its own relative path, so reading a file after an operation tells
    // which source it came from.
    void SetUp() override {
        fs::create_directories(m_dir / "work/sub");
        for (const char* name : {"work/a.dwg", "work/b.DWG", "work/c.pdf", "work/sub/d.dwg"}) {
            std::ofstream(m_dir / name) << name;
        }
    }
    // A zero-separated list closed by an extra zero, as the shell takes it.
    static std::wstring List(std::initializer_list<std::string> paths) {
        std::wstring out;
        for (const auto& p : paths) {
            out += np::WidePath(p);
            out.push_back(L'\0');
        }
        // The entry's own zero and this one make the double zero that ends the list; without it
        // the reader would not know where to stop.
        out.push_back(L'\0');
        return out;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Must stay declared before m_data, whose initialiser uses this folder's path; members are
    // initialised in order of declaration.
    np::test::TempDir m_dir;
    np::test::ScopedEnv m_data{"XDG_DATA_HOME", m_dir / "data"};
};

TEST_F(FileOperation, DeleteWithUndoMovesToTheTrash) {
    std::wstring from = List({m_dir / "work/a.dwg", m_dir / "work/sub"});
    SHFILEOPSTRUCTW op;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO;
    ASSERT_EQ(SHFileOperationW(&op), 0);
    EXPECT_FALSE(fs::exists(m_dir / "work/a.dwg"));
    EXPECT_EQ(Read(m_dir / "data/Trash/files/a.dwg"), "work/a.dwg");
    EXPECT_TRUE(fs::exists(m_dir / "data/Trash/files/sub/d.dwg"));
    std::string info = Read(m_dir / "data/Trash/info/a.dwg.trashinfo");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The date that follows differs from run to run and is left out.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (m_dir / "work/a.dwg") + "\nDeletionDate=", 0), 0u) << info;
    // A second item of the same name gets a name of its own in the trash.
    std::ofstream(m_dir / "work/a.dwg") << "again";
    // Assigning a new list may replace the string's buffer, so pFrom has to be taken again before
    // the next call.
    from = List({m_dir / "work/a.dwg"});
    op.pFrom = from.c_str();
    ASSERT_EQ(SHFileOperationW(&op), 0);
    // The name already in the trash is kept and the newcomer gets ".2". Its info file carries the
    // same suffix, which keeps the pair together.
    EXPECT_EQ(Read(m_dir / "data/Trash/files/a.dwg.2"), "again");
    EXPECT_TRUE(fs::exists(m_dir / "data/Trash/info/a.dwg.2.trashinfo"));
}

TEST_F(FileOperation, DeleteWithoutUndoRemovesTrees) {
    std::wstring from = List({m_dir / "work/sub"});
    SHFILEOPSTRUCTW op;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    ASSERT_EQ(SHFileOperationW(&op), 0);
    EXPECT_FALSE(fs::exists(m_dir / "work/sub"));
    // Without FOF_ALLOWUNDO nothing goes to the trash, so not even its folder is made.
    EXPECT_FALSE(fs::exists(m_dir / "data/Trash"));
    // The same request run again finds its source gone and reports that as an error.
    EXPECT_EQ(SHFileOperationW(&op), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperation, CopyMoveAndRenameWithWildcards) {
    // The wildcard ignores letter case, so b.DWG is copied as well as a.dwg, while c.pdf stays
    // behind. The file in the sub folder is not at this level.
    std::wstring pattern = np::WidePath(m_dir / "work") + L"\\*.dwg";
    pattern.push_back(L'\0');
    pattern.push_back(L'\0');
    // The target folder does not exist yet; the copy has to create it.
    std::wstring to = List({m_dir / "out"});
    SHFILEOPSTRUCTW op;
    op.wFunc = FO_COPY;
    op.pFrom = pattern.c_str();
    op.pTo = to.c_str();
    ASSERT_EQ(SHFileOperationW(&op), 0);
    EXPECT_EQ(Read(m_dir / "out/a.dwg"), "work/a.dwg");
    EXPECT_EQ(Read(m_dir / "out/b.DWG"), "work/b.DWG");
    EXPECT_FALSE(fs::exists(m_dir / "out/c.pdf"));
    EXPECT_TRUE(fs::exists(m_dir / "work/a.dwg"));
    std::wstring pdf = List({m_dir / "work/c.pdf"});
    // pTo still names the out folder from the copy, so the file moves into that folder under its
    // own name.
    op.wFunc = FO_MOVE;
    op.pFrom = pdf.c_str();
    ASSERT_EQ(SHFileOperationW(&op), 0);
    EXPECT_FALSE(fs::exists(m_dir / "work/c.pdf"));
    EXPECT_TRUE(fs::exists(m_dir / "out/c.pdf"));
    std::wstring from = List({m_dir / "out/c.pdf"});
    std::wstring renamed = List({m_dir / "out/报告.pdf"});
    op.wFunc = FO_RENAME;
    op.pFrom = from.c_str();
    op.pTo = renamed.c_str();
    ASSERT_EQ(SHFileOperationW(&op), 0);
    EXPECT_TRUE(fs::exists(m_dir / "out/报告.pdf"));
    // A rename needs a target, so a null one is refused as an invalid parameter.
    op.pTo = nullptr;
    EXPECT_EQ(SHFileOperationW(&op), static_cast<int>(ERROR_INVALID_PARAMETER));
}

}  // namespace
