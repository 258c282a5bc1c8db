/*
 * Checks that the Windows file calls behave as Windows programs expect on a POSIX file system: how
 * files are opened, read and resized, attributes, folders, copying, moving, searching and
 * temporary names. Results are compared with what the standard library sees in a temporary folder,
 * so a wrong on-disk effect shows even when the call reports success. The error code matters as
 * much as the return value, and it is read right after the call it belongs to. The last tests
 * cover paths beyond MAX_PATH and a helper that returns a plain file descriptor.
 */
#include "platform/core/FileSystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/tests/TempDir.h"

namespace {

class FileSystem : public ::testing::Test {
protected:
    // Turns a name relative to the test folder into the wide full path that the Windows calls
    // take; Read and Write use the narrow path directly.
    std::wstring W(const std::string& name) const { return np::WidePath(m_dir / name); }
    std::string Read(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the next call looks at it.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    np::test::TempDir m_dir;
};

TEST_F(FileSystem, CreationDispositionsFollowWindows) {
    Write("exists.txt", "old");
    struct Case {
        const char* name;
        DWORD disposition;
        bool ok;
        DWORD error;
        const char* after;
    };
    // The rows run in order and build on each other: exists.txt keeps "old" until
    // TRUNCATE_EXISTING empties it, and CREATE_ALWAYS then finds it still there. A null in the
    // last column means there is no file to read.
    const Case cases[] = {
        {"exists.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"new1.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"exists.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"nodir/missing.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"exists.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"exists.txt", TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {"exists.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"new3.txt", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        HANDLE h = CreateFileW(W(c.name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Taken before any other call can change it. It is meaningful on success too: OPEN_ALWAYS
        // and CREATE_ALWAYS return a valid handle and use ERROR_ALREADY_EXISTS to say that the
        // file was there before.
        DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.name << " " << c.disposition;
        EXPECT_EQ(error, c.error) << c.name << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (c.after) {
            EXPECT_EQ(Read(c.name), c.after) << c.name << " " << c.disposition;
        }
    }
}

TEST_F(FileSystem, ReadWriteSeekAndSize) {
    HANDLE h = CreateFileW(W("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    // Four bytes back from the end of ten is position 6, so the read that follows asks for 16
    // bytes and gets the last four.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    // The zero fill ends the text, since ReadFile adds no terminator.
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(buf, "6789");
    // Reading at the end succeeds with nothing read.
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(n, 0u);
    // A position before the start is refused. INVALID_SET_FILE_POINTER could also be the low half
    // of a real position, so the last error is checked as well.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    SetFilePointer(h, 3, nullptr, FILE_BEGIN);
    // The file is cut at the current position, which the line above set to 3, leaving "012".
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    FILETIME write{};
    // A whole number of seconds, so the comparison does not hang on how finely the file system
    // stores times.
    FILETIME when = np::FileTimeFromUnixSeconds(1700000000);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
    EXPECT_EQ(CompareFileTime(&write, &when), 0);
    CloseHandle(h);
    EXPECT_EQ(Read("data.bin"), "012");
    // The handle was closed above, so the call has to recognise it as no longer valid and not use
    // it.
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileSystem, AttributesOfFilesAndFolders) {
    Write("file.txt", "abc");
    std::filesystem::create_directory(m_dir / "folder");
    EXPECT_EQ(GetFileAttributesW(W("folder").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    // The file on disk is file.txt; the lookup finds it although the letter case differs.
    DWORD a = GetFileAttributesW(W("FILE.TXT").c_str());
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_EQ(GetFileAttributesW(W("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(SetFileAttributesW(W("file.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesW(W("file.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // Read-only files resist deletion and replacement, as on Windows.
    EXPECT_FALSE(DeleteFileW(W("file.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Setting the normal attribute takes the read-only mark away, which the deletion further down
    // depends on.
    ASSERT_TRUE(SetFileAttributesW(W("file.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(W("file.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_TRUE(DeleteFileW(W("file.txt").c_str()));
    // DeleteFileW is for files; a folder is refused even when it is empty.
    EXPECT_FALSE(DeleteFileW(W("folder").c_str()));
}

TEST_F(FileSystem, FoldersNestedAndRemoved) {
    // None of the three levels exists yet, and SHCreateDirectoryExW makes them all in one call.
    std::wstring deep = W("a") + L"\\b\\c";
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_ALREADY_EXISTS);
    // This call returns its error code directly and accepts only full paths.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"relative\\x", nullptr), ERROR_BAD_PATHNAME);
    EXPECT_FALSE(CreateDirectoryW(deep.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CreateDirectoryW makes a single level. The parent x is missing, so the path is reported as
    // not found, unlike the case above where the folder itself exists.
    EXPECT_FALSE(CreateDirectoryW((W("x") + L"\\y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Folder a still holds b, and a folder with contents is not removed; the innermost one below
    // is empty and goes.
    EXPECT_FALSE(RemoveDirectoryW(W("a").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(RemoveDirectoryW(deep.c_str()));
}

TEST_F(FileSystem, CopyAndMoveRespectExistingTargets) {
    Write("src.txt", "source");
    Write("dst.txt", "target");
    // TRUE means fail if the target exists. The copy reports ERROR_FILE_EXISTS, whereas a move
    // onto an existing file reports ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CopyFileW(W("src.txt").c_str(), W("dst.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFileW(W("src.txt").c_str(), W("dst.txt").c_str(), FALSE));
    EXPECT_EQ(Read("dst.txt"), "source");
    EXPECT_FALSE(CopyFileW(W("none.txt").c_str(), W("x.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    Write("other.txt", "other");
    EXPECT_FALSE(MoveFileExW(W("other.txt").c_str(), W("dst.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the replace flag lets a move overwrite its target; without it the call above left both
    // files in place.
    EXPECT_TRUE(MoveFileExW(W("other.txt").c_str(), W("dst.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read("dst.txt"), "other");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "other.txt"));
    // A change of letter case alone is a rename of the same file.
    EXPECT_TRUE(MoveFileW(W("dst.txt").c_str(), W("DST.txt").c_str()));
    // The standard library compares names exactly, so this pair of checks shows that the stored
    // name really changed.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "DST.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "dst.txt"));
}

TEST_F(FileSystem, FindEnumeratesMatchesInNameOrder) {
    // Created out of order, so that a sorted result cannot come from the order of creation.
    for (const char* name : {"b.DWG", "a.dwg", "c.dxf", "图纸.dwg"})
        Write(name, "x");
    std::filesystem::create_directory(m_dir / "sub");
    // Collects the names that a pattern finds, or none if the search cannot start. FindFirstFileW
    // already delivers the first match, so the loop stores a name before asking for the next.
    auto list = [&](const std::wstring& pattern) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW(pattern.c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            names.push_back(d.cFileName);
        } while (FindNextFileW(h, &d));
        // The loop also ends if the search fails midway; this error code shows that it ran to its
        // proper end. It is checked before FindClose, which could change it.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    std::wstring base = np::WidePath(m_dir.path()) + L"\\";
    EXPECT_EQ(list(base + L"*.dwg"), (std::vector<std::wstring>{L"a.dwg", L"b.DWG", L"图纸.dwg"}));
    // The question mark stands for exactly one character, so the two-character name 图纸.dwg is left
    // out, and so is sub, which has no dot.
    EXPECT_EQ(list(base + L"?.d*"), (std::vector<std::wstring>{L"a.dwg", L"b.DWG", L"c.dxf"}));
    // As on Windows, *.* also matches names without a dot, which is why sub is listed, and the two
    // dot entries come first.
    EXPECT_EQ(list(base + L"*.*"),
              (std::vector<std::wstring>{L".", L"..", L"a.dwg", L"b.DWG", L"c.dxf", L"sub", L"图纸.dwg"}));
    // A pattern without wildcards looks up one entry and returns its name as stored, not as typed.
    EXPECT_EQ(list(base + L"SUB"), (std::vector<std::wstring>{L"sub"}));
    WIN32_FIND_DATAW d;
    EXPECT_EQ(FindFirstFileW((base + L"*.pdf").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder gives a different error from an existing folder in which nothing matches.
    EXPECT_EQ(FindFirstFileW((base + L"nodir\\*").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystem, TempFileNamesAreCreatedUnique) {
    wchar_t a[MAX_PATH], b[MAX_PATH];
    std::wstring folder = np::WidePath(m_dir.path());
    // With 0 as the number the call picks a free name and creates the file, so the second call
    // cannot return the same one.
    ASSERT_NE(GetTempFileNameW(folder.c_str(), L"npxyz", 0, a), 0u);
    ASSERT_NE(GetTempFileNameW(folder.c_str(), L"npxyz", 0, b), 0u);
    EXPECT_STRNE(a, b);
    EXPECT_TRUE(PathFileExistsW(a));
    // Only the first three characters of the prefix are used, so "npxyz" gives names that begin
    // with "npx".
    EXPECT_NE(std::wstring(PathFindFileNameW(a)).rfind(L"npx", 0), std::wstring::npos);
    EXPECT_STREQ(PathFindExtensionW(a), L".tmp");
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(n, 0u);
    // The returned length leaves out the terminator, so index n - 1 is the last character, and it
    // must be a separator so that a file name can be appended.
    EXPECT_TRUE(np::IsPathSeparator(temp[n - 1]));
}

}  // namespace

namespace {

TEST(FileSystemLongPaths, FileCallsHaveNoMaxPathLimit) {
    np::test::TempDir dir;
    std::wstring path = np::WidePath(dir.path());
    // Six parts of 60 characters, each with a separator, add 366 characters, well past the 260 of
    // MAX_PATH. Each single part stays short enough for the file system.
    for (int i = 0; i < 6; ++i)
        path += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    ASSERT_GT(path.size(), MAX_PATH);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, path.c_str(), nullptr), ERROR_SUCCESS);
    std::wstring file = L"\\\\?\\" + path + L"\\长文件名.dwg";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
    CloseHandle(h);
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(file.c_str()));
}

}  // namespace

TEST(OpenFileForWritingTest, CreatesOrKeepsTheFileAndIsNotInherited) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "np-core-open-for-writing";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "导出文字.txt";
    // The folder has a fixed name, so a file left by an interrupted run could still be there;
    // removing it makes the first open a true creation.
    std::filesystem::remove(file);
    int fd = np::OpenFileForWriting(np::WideFromUtf8(file.string()));
    ASSERT_GE(fd, 0);
    // With the close-on-exec flag set, a program started while the file is open does not inherit
    // the descriptor.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);
    fd = np::OpenFileForWriting(np::WideFromUtf8(file.string()));
    ASSERT_GE(fd, 0);
    // Seeking to the end gives the file's length: the 3 bytes written through the first descriptor
    // are still there.
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 3) << "an existing file is not truncated";
    close(fd);
    // The parent folder is missing and is not created; the failure comes back as -1.
    EXPECT_EQ(np::OpenFileForWriting(np::WideFromUtf8((dir / "missing" / "x.txt").string())), -1);
    std::filesystem::remove_all(dir);
}
