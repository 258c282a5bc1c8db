/*
 * Checks the path helpers first on plain strings, with Windows and POSIX separators mixed, and
 * then on real files in a temporary folder. The string tests pin down which separator or dot wins
 * and need no file to exist. The file tests create their own input under m_dir and pass m_folder,
 * the same folder as a wide string ending in a separator, to the helpers. Failures are checked for
 * what they leave behind as well as for the returned value.
 */
#include "app/PathHelpers.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/StringHelpers.h"
#include "app/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(PathStrings, ExtensionNameAndDirectoryAtTheEdges) {
    // The flag decides whether the dot stays in the result: true gives ".b\file" here, false gives
    // "dwg" on the next path.
    EXPECT_EQ(GetFileExtension(L"C:\\a.b\\file", true),
              L".b\\file");  // the dot is searched in the whole path
    EXPECT_EQ(GetFileExtension(L"C:\\dir\\x.dwg", false), L"dwg");
    EXPECT_EQ(GetFileExtension(L"C:\\dir\\x", true), L"");
    // A backslash takes precedence over a slash, even over a later one: the cut is after "C:\".
    // Slashes count only in a path without backslashes, as in the next case.
    EXPECT_EQ(GetFileNameFromPath(L"C:\\dir/sub/file.txt", true), L"dir/sub/file.txt");
    EXPECT_EQ(GetFileNameFromPath(L"/home/u/file.tar.gz", false), L"file.tar");
    EXPECT_EQ(GetFileNameFromPath(L"file.tar.gz", false), L"file.tar");
    // Without a separator the whole input comes back, not an empty string. In the cases below the
    // flag keeps or drops the trailing separator.
    EXPECT_EQ(GetDirectoryFromPath(L"file.txt", true), L"file.txt");
    EXPECT_EQ(GetDirectoryFromPath(L"C:\\dir\\x.dwg", true), L"C:\\dir\\");
    EXPECT_EQ(GetDirectoryFromPath(L"C:\\dir\\x.dwg", false), L"C:\\dir");
    EXPECT_EQ(GetDirectoryFromPath(L"/srv/a/b.dxf", false), L"/srv/a");
}

TEST(PathStrings, CombineAndParent) {
    // Leading backslashes of the second part are dropped and slashes turned round, so it stays
    // below the base. Only a path with a drive of its own, as in the third case, replaces the
    // base.
    EXPECT_EQ(CombinePath(L"C:\\a", L"\\\\b/c.txt"), L"C:\\a\\b\\c.txt");
    EXPECT_EQ(CombinePath(L"C:\\a\\", L"x\\..\\y.ini"), L"C:\\a\\y.ini");
    EXPECT_EQ(CombinePath(L"C:\\a", L"D:\\z.txt"), L"D:\\z.txt");
    EXPECT_EQ(GetParentFolder(L"C:\\a\\b\\c.txt"), L"C:\\a\\b");
    EXPECT_EQ(GetParentFolder(L"C:/a/b"), L"C:\\a");
}

TEST(UniqueNames, GuidShapes) {
    // regex_match has to cover the whole string, so braces around the GUID would fail. The two
    // makers differ in the case of their digits.
    EXPECT_TRUE(std::regex_match(WideToUtf8(CreateGuidString()),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_TRUE(std::regex_match(WideToUtf8(MakeRandomGuidString()),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_NE(CreateGuidString(), CreateGuidString());
}

using PathFiles = TempFolderTest;

TEST_F(PathFiles, NumberedNamesSkipTakenOnes) {
    EXPECT_EQ(MakeNumberedFileName(m_folder, L"a", L"pdf", 0), m_folder + L"a.pdf");
    Touch(m_dir / "a.pdf");
    Touch(m_dir / "a(1).pdf");
    // The plain name and number 1 are taken, so the search ends at 2.
    EXPECT_EQ(MakeNumberedFileName(m_folder, L"a", L"pdf", 0), m_folder + L"a(2).pdf");
    // With a start number the plain name is never returned.
    fs::remove(m_dir / "a.pdf");
    EXPECT_EQ(MakeNumberedFileName(m_folder, L"a", L"pdf", 3), m_folder + L"a(3).pdf");
    const std::wstring unique = MakeUniqueFilePath(m_folder, L"tmp");
    EXPECT_EQ(unique.substr(0, m_folder.size()), m_folder);
    // Only a name is made; creating the file is left to the caller.
    EXPECT_FALSE(fs::exists(fs::path(unique)));
}

TEST_F(PathFiles, ReadWholeFileRejectsEmptyAndMissing) {
    Touch(m_dir / "one", "hello");
    Touch(m_dir / "empty", "");
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(ReadWholeFile(m_folder + L"one", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    // An empty file gives the same answer as a missing one, so a caller cannot tell the two apart
    // from the result.
    EXPECT_FALSE(ReadWholeFile(m_folder + L"empty", data));
    EXPECT_FALSE(ReadWholeFile(m_folder + L"missing", data));
    EXPECT_FALSE(ReadWholeFile(m_dir.wstring(), data));  // a folder is not a file
}

TEST_F(PathFiles, DeleteFolderTreeRemovesEverythingButRefusesRoots) {
    Touch(m_dir / "t" / "a" / "b" / "f.txt");
    Touch(m_dir / "t" / "g.txt");
    // The two trailing blanks are dropped from the path before the folder is looked up.
    EXPECT_TRUE(DeleteFolderTree(m_folder + L"t  "));
    EXPECT_FALSE(fs::exists(m_dir / "t"));
    EXPECT_FALSE(DeleteFolderTree(L"C:\\"));
    // The refusal has to come before anything is removed, since "/" is the real root of the
    // machine running the test.
    EXPECT_FALSE(DeleteFolderTree(L"/"));
}

TEST_F(PathFiles, WriteProbeLeavesNothingBehind) {
    EXPECT_TRUE(IsDirectoryWritable(m_folder));
    EXPECT_TRUE(fs::is_empty(m_dir));
    EXPECT_FALSE(IsDirectoryWritable(m_folder + L"no/such/folder/"));
}

TEST_F(PathFiles, ZipHoldsOneEntryNamedAfterThePrefix) {
    Touch(m_dir / "logs" / "run.log", "log text");
    const std::wstring zip = m_folder + L"out.zip";
    ASSERT_TRUE(ZipSingleFile(zip, m_folder + L"logs/run.log", m_folder));
    unzFile uz = unzOpen(ToNativePath(zip).c_str());
    ASSERT_NE(uz, nullptr);
    ASSERT_EQ(unzGoToFirstFile(uz), UNZ_OK);
    char name[300] = {};
    unz_file_info info{};
    unzGetCurrentFileInfo(uz, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
    // The entry name is the file's path with the prefix m_folder cut off the front, so the
    // subfolder stays part of it.
    EXPECT_STREQ(name, "logs/run.log");
    ASSERT_EQ(unzOpenCurrentFile(uz), UNZ_OK);
    char buf[64] = {};
    // The buffer holds 64 bytes but the entry has only 8. The zeroed rest of the buffer ends the
    // string for the comparison below.
    EXPECT_EQ(unzReadCurrentFile(uz, buf, sizeof(buf)), 8);
    EXPECT_STREQ(buf, "log text");
    unzCloseCurrentFile(uz);
    EXPECT_EQ(unzGoToNextFile(uz), UNZ_END_OF_LIST_OF_FILE);
    unzClose(uz);

    Touch(m_dir / "empty.log", "");
    EXPECT_FALSE(ZipSingleFile(m_folder + L"empty.zip", m_folder + L"empty.log", L""));
    // A source that cannot be packed must not leave an archive behind.
    EXPECT_FALSE(fs::exists(m_dir / "empty.zip"));
}

}  // namespace
