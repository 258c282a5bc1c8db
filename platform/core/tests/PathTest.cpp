/*
 * Checks how Windows-style wide paths turn into file names on this system and back, and how the
 * shell path functions treat both kinds of separator. Conversions are compared byte by byte,
 * because a name that changes on the way no longer opens its file. Tests that need real files make
 * them in their own TempDir, so no state passes between tests. The others work on text alone,
 * often in MAX_PATH buffers that the calls edit in place.
 */
#include "platform/core/Path.h"
#include "platform/core/WinError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/FileSystem.h"
#include "platform/core/tests/TempDir.h"

namespace {

TEST(Path, WindowsPathsMapToThisSystem) {
    struct Case {
        const wchar_t* in;
        const char* out;
    };
    // The drive letter is dropped and runs of separators collapse to one. A bare C: becomes the
    // root, but d:rel has no separator after the drive and stays relative.
    const Case cases[] = {
        {L"C:\\Users\\a\\图纸.dwg", "/Users/a/图纸.dwg"},
        {L"/home/u\\UserData\\\\qjConfig.ini", "/home/u/UserData/qjConfig.ini"},
        {L"\\\\?\\C:\\very\\long", "/very/long"},
        {L"relative\\x", "relative/x"},
        {L"C:", "/"},
        {L"d:rel", "rel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(np::PosixPath(c.in), c.out) << np::PosixPath(c.in);
}

// Names that are not UTF-8 (GBK from a Windows archive, Latin-1, a cut sequence) keep every byte from
// the folder listing through the program's wide paths back to the system.
TEST(Path, FileNamesThatAreNotUtf8KeepEveryByte) {
    np::test::TempDir dir;
    const std::string names[] = {
        "\xCD\xBC\xD6\xBD.dxf",          // 图纸 in GBK
        "caf\xE9 plan.dwg",                 // Latin-1
        "\xE5\x9B\xBE.dxf",               // 图 in UTF-8, unchanged
        "cut\xE5\x9B.dxf",                 // a UTF-8 sequence cut short
        "\xED\xB2\x80.dxf",               // the bytes an escape would take in UTF-8
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::ofstream(dir.path() + "/" + name) << name;
        const std::wstring wide = np::WidePath(dir.path() + "/" + name);
        EXPECT_EQ(dir.path() + "/" + name, np::PosixPath(wide));
        EXPECT_EQ(dir.path() + "/" + name, np::ResolvePath(wide));
        EXPECT_TRUE(PathFileExistsW(wide.c_str()));
        // The listing gives the name as a wide name that opens the file.
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW((np::WidePath(dir.path()) + L"\\*").c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, find);
        bool listed = false;
        // FindFirstFileW has already filled the first entry, so it is examined before
        // FindNextFileW overwrites it. Other entries may come back too, hence the search for one
        // match.
        do {
            listed = listed || np::PathBytesFromWide(found.cFileName) == name;
        } while (FindNextFileW(find, &found));
        FindClose(find);
        EXPECT_TRUE(listed);
        // Removed so that the next round's listing cannot contain this name.
        std::filesystem::remove(dir.path() + "/" + name);
    }
    // Well-formed text is what it was.
    EXPECT_EQ(L"图纸.dxf", np::WideFromPathBytes("\xE5\x9B\xBE\xE7\xBA\xB8.dxf"));
    EXPECT_EQ("\xE5\x9B\xBE\xE7\xBA\xB8.dxf", np::PathBytesFromWide(L"图纸.dxf"));
}

TEST(Path, NamesThatAreNotUtf8AreShownAsGbk) {
    // The second case has a UTF-8 folder and a GBK file name, so one decoding for the whole path
    // would garble one of them.
    const struct {
        const char* bytes;
        const wchar_t* shown;
        const char* what;
    } cases[] = {
        {"/tmp/\xD2\xBB\xB2\xE3\xC6\xBD\xC3\xE6\xCD\xBC.dxf", L"/tmp/一层平面图.dxf", "a GBK name"},
        {"/tmp/\xE5\x9B\xBE\xE7\xBA\xB8/\xD2\xBB\xB2\xE3.dxf", L"/tmp/图纸/一层.dxf", "a GBK name in a UTF-8 folder"},
        {"/tmp/\xE5\x9B\xBE.dxf", L"/tmp/图.dxf", "UTF-8 throughout"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, np::PathForDisplay(np::WideFromPathBytes(c.bytes))) << c.what;
    // Bytes that are GBK neither stay escaped (shown as replacement characters).
    const std::wstring odd = np::WideFromPathBytes("/tmp/\xFF\xFF.dxf");
    EXPECT_EQ(odd, np::PathForDisplay(odd));
}

TEST(Path, ExistingFilesResolveWithoutRegardToCase) {
    np::test::TempDir dir;
    std::filesystem::create_directories(dir / "Skins/Default");
    std::ofstream(dir / "Skins/Default/Main.XML") << "x";
    // The case differs from the disk in every part below the temporary folder, so each one has to
    // be matched against its folder's real entries.
    std::wstring asked = np::WidePath(dir.path()) + L"\\skins\\DEFAULT\\main.xml";
    EXPECT_EQ(np::ResolvePath(asked), dir / "Skins/Default/Main.XML");
    EXPECT_TRUE(PathFileExistsW(asked.c_str()));
    // A missing tail keeps its spelling after the resolved head.
    EXPECT_EQ(np::ResolvePath(np::WidePath(dir.path()) + L"\\SKINS\\New\\x"), dir / "Skins/New/x");
    EXPECT_FALSE(PathFileExistsW((np::WidePath(dir.path()) + L"\\nothing").c_str()));
}

TEST(Path, AppendAndCombineFollowTheShellRules) {
    struct Case {
        const wchar_t* base;
        const wchar_t* more;
        const wchar_t* want;
    };
    // Forward slashes survive a plain name, but a backslash in the added part turns the whole
    // result to backslashes. A leading backslash is joined here rather than taken as the root, and
    // surplus .. steps stop at C:\.
    const Case appends[] = {
        {L"C:\\a", L"b.txt", L"C:\\a\\b.txt"},
        {L"C:\\a\\", L"\\b", L"C:\\a\\b"},
        {L"C:\\a\\b", L"..\\c", L"C:\\a\\c"},
        {L"C:\\a", L".\\.\\c\\", L"C:\\a\\c\\"},
        {L"/home/u", L"UserData", L"/home/u/UserData"},
        {L"/home/u", L"x\\y", L"\\home\\u\\x\\y"},
        {L"C:\\", L"..\\..\\x", L"C:\\x"},
    };
    for (const Case& c : appends) {
        wchar_t buf[MAX_PATH];
        // PathAppendW edits its first argument, so the base is copied into a buffer with room for
        // MAX_PATH characters.
        wcscpy(buf, c.base);
        ASSERT_TRUE(PathAppendW(buf, c.more)) << c.base << " + " << c.more;
        EXPECT_STREQ(buf, c.want);
    }
    wchar_t buf[MAX_PATH];
    EXPECT_STREQ(PathCombineW(buf, L"C:\\a", L"D:\\b\\c.txt"), L"D:\\b\\c.txt");
    // Unlike PathAppendW, combining with a leading backslash keeps only the drive of the base, and
    // a path with its own drive replaces the base entirely.
    EXPECT_STREQ(PathCombineW(buf, L"C:\\a\\b", L"\\x"), L"C:\\x");
    EXPECT_STREQ(PathCombineW(buf, L"C:\\a", L"b/c.txt"), L"C:\\a\\b\\c.txt");
}

// A folder shown with a file name after it keeps the one separator it uses.
TEST(Path, TrailingSeparatorFollowsTheFolder) {
    // A folder with only forward slashes gets a forward slash; one that contains a backslash, or
    // no separator at all, gets a backslash. An empty folder stays empty, since a lone separator
    // would mean the root.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/tmp/x", L"/tmp/x/"}, {L"/tmp/x/", L"/tmp/x/"},   {L"C:\\a", L"C:\\a\\"},
        {L"C:\\a\\", L"C:\\a\\"}, {L"/home/u\\d", L"/home/u\\d\\"}, {L"", L""},
        {L"data", L"data\\"},
    };
    for (const auto& [folder, want] : cases)
        EXPECT_EQ(std::wstring(want), np::WithTrailingSeparator(folder)) << folder;
}

TEST(Path, AppendRefusesResultsBeyondMaxPath) {
    wchar_t buf[MAX_PATH];
    std::wstring base(250, L'a');
    wcscpy(buf, base.c_str());
    // 250 + 1 + 10 is 261 characters, too long for MAX_PATH (260 with the terminator), and the
    // refused call leaves the buffer as it was. With eight characters the length is 259, which
    // just fits.
    EXPECT_FALSE(PathAppendW(buf, L"0123456789"));
    EXPECT_EQ(std::wstring(buf), base);
    EXPECT_TRUE(PathAppendW(buf, L"01234567"));
    EXPECT_EQ(wcslen(buf), 259u);
}

TEST(Path, ComponentHelpers) {
    struct Case {
        const wchar_t* path;
        const wchar_t* withoutSpec;
        const wchar_t* name;
        const wchar_t* ext;
    };
    // The root is never stripped, and a path that is only a root is its own file name. Only the
    // last dot of the last component starts an extension, so a.b in a folder name does not count.
    const Case cases[] = {
        {L"C:\\dir\\x.dwg", L"C:\\dir", L"x.dwg", L".dwg"},
        {L"C:\\x.dwg", L"C:\\", L"x.dwg", L".dwg"},
        {L"C:\\", L"C:\\", L"C:\\", L""},
        {L"file.tar.gz", L"", L"file.tar.gz", L".gz"},
        {L"/home/u/a.b/file", L"/home/u/a.b", L"file", L""},
        {L"dir\\sub\\", L"dir\\sub", L"sub\\", L""},
    };
    for (const Case& c : cases) {
        wchar_t buf[MAX_PATH];
        wcscpy(buf, c.path);
        PathRemoveFileSpecW(buf);
        EXPECT_STREQ(buf, c.withoutSpec) << c.path;
        EXPECT_STREQ(PathFindFileNameW(c.path), c.name) << c.path;
        EXPECT_STREQ(PathFindExtensionW(c.path), c.ext) << c.path;
    }
    wchar_t buf[MAX_PATH] = L"C:\\a\\b.dwg";
    PathRenameExtensionW(buf, L".pdf");
    EXPECT_STREQ(buf, L"C:\\a\\b.pdf");
    PathRemoveExtensionW(buf);
    EXPECT_STREQ(buf, L"C:\\a\\b");
    PathAddBackslashW(buf);
    EXPECT_STREQ(buf, L"C:\\a\\b\\");
    PathRemoveBackslashW(buf);
    EXPECT_STREQ(buf, L"C:\\a\\b");
    EXPECT_TRUE(PathIsRelativeW(L"a\\b"));
    // A leading backslash is enough to make a path absolute, even without a drive.
    EXPECT_FALSE(PathIsRelativeW(L"\\a"));
    EXPECT_FALSE(PathIsRelativeW(L"C:\\a"));
    EXPECT_TRUE(PathIsRootW(L"C:\\"));
    EXPECT_TRUE(PathIsRootW(L"/"));
    EXPECT_FALSE(PathIsRootW(L"C:\\a"));
    EXPECT_TRUE(PathIsPrefixW(L"c:\\Dir", L"C:\\dir\\x.dwg"));
    // Prefixes match whole components, ignoring case, so C:\di is no prefix of C:\dir.
    EXPECT_FALSE(PathIsPrefixW(L"C:\\di", L"C:\\dir\\x.dwg"));
    wchar_t quoted[MAX_PATH] = L"C:\\a b\\c";
    // The quotes are added in place and lengthen the text by two characters, so the buffer needs
    // that room.
    PathQuoteSpacesW(quoted);
    EXPECT_STREQ(quoted, L"\"C:\\a b\\c\"");
    PathUnquoteSpacesW(quoted);
    EXPECT_STREQ(quoted, L"C:\\a b\\c");
}

TEST(Path, CompactKeepsTheFileName) {
    wchar_t out[MAX_PATH];
    // The limit counts the terminator: the shortened text has 24 characters and just fits 25. With
    // 20 the projects folder has to go as well, leaving 15.
    ASSERT_TRUE(PathCompactPathExW(out, L"C:\\projects\\drawings\\2024\\plan.dwg", 25, 0));
    EXPECT_STREQ(out, L"C:\\projects\\...\\plan.dwg");
    ASSERT_TRUE(PathCompactPathExW(out, L"C:\\projects\\drawings\\2024\\plan.dwg", 20, 0));
    EXPECT_STREQ(out, L"C:\\...\\plan.dwg");
    ASSERT_TRUE(PathCompactPathExW(out, L"C:\\a\\b.dwg", 40, 0));
    EXPECT_STREQ(out, L"C:\\a\\b.dwg");
    ASSERT_TRUE(PathCompactPathExW(out, L"C:\\a\\averyveryverylongname.dwg", 10, 0));
    // Here the file name alone is too long, so it is cut too: nine characters plus the terminator.
    EXPECT_EQ(wcslen(out), 9u);
}

TEST(Path, FullAndLongPathNames) {
    np::test::TempDir dir;
    std::ofstream(dir / "Real.txt") << "x";
    std::wstring base = np::WidePath(dir.path());
    wchar_t out[1024];
    // The answer carries the spelling found on disk, so the file has to exist; a missing one
    // returns 0.
    ASSERT_GT(GetLongPathNameW((base + L"/real.TXT").c_str(), out, 1024), 0u);
    EXPECT_EQ(std::wstring(out), base + L"/Real.txt");
    EXPECT_EQ(GetLongPathNameW((base + L"/none").c_str(), out, 1024), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    LPWSTR part = nullptr;
    // Dots are resolved in the text alone: a/.. disappears although no folder a exists. The part
    // pointer refers into the output buffer, at the file name.
    DWORD n = GetFullPathNameW((base + L"/a/../b/./c.txt").c_str(), 1024, out, &part);
    EXPECT_EQ(std::wstring(out), base + L"/b/c.txt");
    EXPECT_EQ(n, wcslen(out));
    EXPECT_STREQ(part, L"c.txt");
    // One character cannot hold the full path, so both calls return the size needed instead of a
    // length written.
    EXPECT_EQ(GetFullPathNameW(L"x", 1, out, nullptr), GetFullPathNameW(L"x", 0, nullptr, nullptr));
}

}  // namespace
