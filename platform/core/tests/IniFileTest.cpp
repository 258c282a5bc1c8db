/*
 * Checks the Windows-style profile calls and the np key-set calls against real files in a
 * temporary folder. The fixture writes one sample file before each of its tests; a test then reads
 * or changes it through the API and compares the values read back or the raw bytes on disk. Other
 * tests lay down files of their own for encodings, line ends, permissions, damaged content,
 * parallel writers and a writer process that gets killed. RenameWatch sees file replacements from
 * outside, which shows that a whole set of keys is stored in one step.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/core/tests/TempDir.h"

namespace {

class IniFile : public ::testing::Test {
protected:
    // The sample mixes the forms the readers must handle: a comment, blanks around a key and its
    // value, quotes, a negative number, text with and without leading digits, and a value longer
    // than the 260 character buffers. Several tests compare exact lengths or bytes, so a change
    // here means recounting them.
    void SetUp() override {
        std::ofstream(m_dir / "qjConfig.ini") << "; settings\r\n"
                                                 "[NorvoPlanora]\r\n"
                                                 "  BkColor = 3355443 \r\n"
                                                 "quoted=\"  spaced  \"\r\n"
                                                 "neg=-1\r\n"
                                                 "word=abc\r\n"
                                                 "lead=12px\r\n"
                                                 "long=" +
                                                     std::string(300, 'x') +
                                                     "\r\n"
                                                     "[app]\r\n"
                                                     "applist=a;b\r\n";
    }
    // Returns a temporary string. Calls such as File().c_str() work because it lives until the end
    // of the full expression; keeping that pointer for a later statement would leave it dangling.
    std::wstring File(const char* name = "qjConfig.ini") const { return np::WidePath(m_dir / name); }
    // Reads in binary so that line ends, byte order marks and characters in any encoding are
    // compared exactly as they lie on disk, without going through the profile functions under
    // test.
    std::string Raw(const char* name = "qjConfig.ini") const {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    np::test::TempDir m_dir;
};

// The return value is the number of characters copied without the final null, so a cut value
// reports the shortened length and not the length it has in the file.
TEST_F(IniFile, StringReadsFollowWindowsRules) {
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        DWORD size;
        const wchar_t* want;
        DWORD ret;
    };
    // For the quoted key, two blanks, six letters and two blanks give 10: the blanks inside the
    // quotes survive while the quotes go. With a size of 4 there is room for three characters and
    // the null, so 3355443 is read as 335.
    const Case cases[] = {
        {L"NorvoPlanora", L"BkColor", L"", 260, L"3355443", 7},     // trimmed
        {L"norvoplanora", L"BKCOLOR", L"", 260, L"3355443", 7},     // without regard to case
        {L"NorvoPlanora", L"quoted", L"", 260, L"  spaced  ", 10},  // one pair of quotes removed
        {L"NorvoPlanora", L"missing", L"**", 260, L"**", 2},        // absent key: the default
        {L"NorvoPlanora", L"missing", L"dflt  ", 260, L"dflt", 4},  // default loses trailing blanks
        {L"NorvoPlanora", L"missing", nullptr, 260, L"", 0},
        {L"Nowhere", L"BkColor", L"d", 260, L"d", 1},      // absent section
        {L"NorvoPlanora", L"BkColor", L"", 4, L"335", 3},  // cut to size - 1
        {L"app", L"applist", L"", 260, L"a;b", 3},
    };
    for (const Case& c : cases) {
        wchar_t buf[260];
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, c.size, File().c_str());
        EXPECT_STREQ(buf, c.want) << c.section << "/" << c.key;
        EXPECT_EQ(n, c.ret) << c.section << "/" << c.key;
    }
    wchar_t buf[260];
    // The stored value has 300 characters. A buffer of 260 takes 259 of them plus the null, and
    // the call returns 259.
    EXPECT_EQ(GetPrivateProfileStringW(L"NorvoPlanora", L"long", L"", buf, 260, File().c_str()), 259u);
    EXPECT_EQ(std::wstring(buf), std::wstring(259, L'x'));
}

TEST_F(IniFile, MissingFileGivesTheDefault) {
    wchar_t buf[16];
    // Clears the error first, so that the code checked below can only come from the read of the
    // missing file.
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"def", buf, 16, File("none.ini").c_str()), 3u);
    EXPECT_STREQ(buf, L"def");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"k", 42, File("none.ini").c_str()), 42u);
}

// The default stands in only for an absent key. A key that is there but has no leading digits,
// such as word=abc, gives 0 and not the default 5, and 12px gives 12.
TEST_F(IniFile, IntegersReadTheLeadingNumber) {
    struct Case {
        const wchar_t* key;
        int def;
        int want;
    };
    const Case cases[] = {{L"BkColor", 0, 3355443}, {L"neg", 5, -1},    {L"word", 5, 0},
                          {L"lead", 5, 12},         {L"missing", 7, 7}, {L"quoted", 5, 0}};
    for (const Case& c : cases) {
        // The function returns an unsigned value, so the cast brings the stored -1 back as a
        // negative number.
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"NorvoPlanora", c.key, c.def, File().c_str())),
                  c.want)
            << c.key;
    }
}

TEST_F(IniFile, SectionAndKeyLists) {
    wchar_t buf[64];
    DWORD n = GetPrivateProfileSectionNamesW(buf, 64, File().c_str());
    // The lists hold nulls between their names, so the expected strings need an explicit length;
    // without it they would end at the first name. Here 12 + 1 + 3 + 1 gives 17, which counts the
    // null after each name but not the one that closes the list.
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"NorvoPlanora\0app\0", 17));
    EXPECT_EQ(buf[n], L'\0');
    n = GetPrivateProfileStringW(L"NorvoPlanora", nullptr, L"", buf, 64, File().c_str());
    // Key names keep the order and spelling of the file. The lengths with their nulls are 8 + 7 +
    // 4 + 5 + 5 + 5 = 34.
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"BkColor\0quoted\0neg\0word\0lead\0long\0", 34));
    // A short list buffer is cut and double-terminated, returning size - 2.
    n = GetPrivateProfileStringW(L"NorvoPlanora", nullptr, L"", buf, 10, File().c_str());
    // Eight characters are just BkColor and its null, so the cut falls between two names here and
    // the two nulls checked next close the list.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(buf[8], L'\0');
    EXPECT_EQ(buf[9], L'\0');
    // A section read gives whole key=value lines, each with its null: 11 characters and one null
    // make 12.
    n = GetPrivateProfileSectionW(L"app", buf, 64, File().c_str());
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"applist=a;b\0", 12));
}

// The five writes build on each other, and the single comparison at the end covers them all.
// Section and key match without regard to case, and the spelling already in the file wins: bkcolor
// changes the BkColor line, whose blanks around the equals sign go because that line is written
// anew.
TEST_F(IniFile, WritesReplaceAppendDeleteAndKeepTheRest) {
    EXPECT_TRUE(WritePrivateProfileStringW(L"norvoplanora", L"bkcolor", L"1", File().c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"NorvoPlanora", L"newkey", L"中文值", File().c_str()));
    // A null value deletes the key's line.
    EXPECT_TRUE(WritePrivateProfileStringW(L"NorvoPlanora", L"neg", nullptr, File().c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"fresh", L"k", L"v", File().c_str()));
    // A null key removes the whole section with its header. The section fresh was added after it,
    // so in the result fresh follows directly on the last key of the first section.
    EXPECT_TRUE(WritePrivateProfileStringW(L"app", nullptr, nullptr, File().c_str()));
    std::string raw = Raw();
    EXPECT_EQ(raw,
              "; settings\r\n[NorvoPlanora]\r\nBkColor=1\r\nquoted=\"  spaced  "
              "\"\r\nword=abc\r\nlead=12px\r\nlong=" +
                  std::string(300, 'x') +
                  "\r\nnewkey=\xE4\xB8\xAD\xE6\x96\x87\xE5\x80\xBC\r\n[fresh]\r\nk=v\r\n");
    // No temporary file is left beside it.
    int files = 0;
    // Looks at the folder itself, since a leftover file would not show in the content compared
    // above.
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            ++files;
    }
    EXPECT_EQ(files, 0);
}

TEST_F(IniFile, FirstWriteCreatesTheFileButNotTheFolder) {
    EXPECT_TRUE(WritePrivateProfileStringW(L"NorvoPlanora", L"a", L"1", File("new.ini").c_str()));
    EXPECT_EQ(Raw("new.ini"), "[NorvoPlanora]\r\na=1\r\n");
    // The folder part does not exist. The write must fail with the path error and not create the
    // folder.
    std::wstring nested = np::WidePath(m_dir / "nodir") + L"\\x.ini";
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", nested.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(IniFile, ExistingEncodingsAreReadAndKept) {
    // Without a byte-order mark, text that is no valid UTF-8 is the ANSI code page (GBK).
    std::ofstream(m_dir / "gbk.ini", std::ios::binary) << "[s]\r\nname=\xD6\xD0\xCE\xC4\r\n";
    wchar_t buf[32];
    GetPrivateProfileStringW(L"s", L"name", L"", buf, 32, File("gbk.ini").c_str());
    EXPECT_STREQ(buf, L"中文");
    WritePrivateProfileStringW(L"s", L"more", L"层", File("gbk.ini").c_str());
    // The new line is in GBK like the rest of the file: the added character is the two bytes B2
    // E3, where UTF-8 would need three.
    EXPECT_EQ(Raw("gbk.ini"), "[s]\r\nname=\xD6\xD0\xCE\xC4\r\nmore=\xB2\xE3\r\n");
    // Builds the expected file bytes: the little-endian mark FF FE, then the text in UTF-16.
    auto utf16 = [](const std::wstring& text) {
        std::vector<BYTE> b = np::Utf16LeBytesFromWide(text);
        return std::string("\xFF\xFE") + std::string(b.begin(), b.end());
    };
    std::ofstream(m_dir / "wide.ini", std::ios::binary) << utf16(L"[s]\r\nk=中\r\n");
    GetPrivateProfileStringW(L"s", L"k", L"", buf, 32, File("wide.ini").c_str());
    EXPECT_STREQ(buf, L"中");
    // This character lies outside the basic plane and takes a surrogate pair in UTF-16, so the
    // write must produce two units for it and still keep the mark.
    WritePrivateProfileStringW(L"s", L"k", L"\U0001F600", File("wide.ini").c_str());
    EXPECT_EQ(Raw("wide.ini"), utf16(L"[s]\r\nk=\U0001F600\r\n"));
}

// Compares the whole file after one write, so a change to any byte outside the written line shows
// up.
TEST_F(IniFile, LinesAWriteDoesNotChangeKeepTheirBytesMarkAndLineEnds) {
    struct TCase {
        const char* name;
        std::string before;
        const wchar_t* key;
        const wchar_t* value;
        std::string after;
    };
    // An added line takes the line end the file already uses, as n=5 does in the file with line
    // feeds only. In the tie each of the three styles occurs once, and the rewritten line gets CR
    // LF. A last line without an end is given one before a new line follows, or both would run
    // together.
    const TCase cases[] = {
        {"bytes no code page knows", "[s]\r\nodd=\x80\xFF\r\nk=1\r\n", L"k", L"2", "[s]\r\nodd=\x80\xFF\r\nk=2\r\n"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[s]\r\nk=1\r\n", L"k", L"2", "\xEF\xBB\xBF[s]\r\nk=2\r\n"},
        {"carriage returns only", "[s]\rk=1\rj=x\r", L"k", L"2", "[s]\rk=2\rj=x\r"},
        {"line feeds only", "[s]\nk=1\n", L"n", L"5", "[s]\nk=1\nn=5\n"},
        {"no last line end", "[s]\r\nk=1", L"n", L"5", "[s]\r\nk=1\r\nn=5\r\n"},
        {"mixed line ends, a tie", "[s]\nk=1\r\nj=2\r", L"j", L"3", "[s]\nk=1\r\nj=3\r\n"},
        {"spacing and comments", "; c \r\n[s]\r\n  a = 1 \r\nk=1\r\n", L"k", L"2",
         "; c \r\n[s]\r\n  a = 1 \r\nk=2\r\n"},
    };
    for (const auto& c : cases) {
        // Truncates, because all cases share one file name and the rest of a longer earlier case
        // must not remain.
        std::ofstream(m_dir / "case.ini", std::ios::binary | std::ios::trunc) << c.before;
        EXPECT_TRUE(WritePrivateProfileStringW(L"s", c.key, c.value, File("case.ini").c_str())) << c.name;
        EXPECT_EQ(Raw("case.ini"), c.after) << c.name;
    }
    // Every line end style reads as separate lines.
    wchar_t buf[32];
    std::ofstream(m_dir / "cr.ini", std::ios::binary) << "[s]\rk=1\rj=x\r";
    GetPrivateProfileStringW(L"s", L"j", L"", buf, 32, File("cr.ini").c_str());
    EXPECT_STREQ(buf, L"x");
}

// Every write changes the one shared file, so two writers starting from the same old content would
// drop each other's key. Four threads with 25 keys each must leave all 100 behind.
TEST_F(IniFile, ConcurrentWritersOfDifferentKeysLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                WritePrivateProfileStringW(L"many", key.c_str(), L"1", File().c_str());
            }
        });
    }
    // All writers have to finish before the check; a key not yet written would read as lost.
    for (auto& w : writers)
        w.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
            // The default 0 differs from the stored 1, so a lost key cannot pass for a present
            // one.
            EXPECT_EQ(GetPrivateProfileIntW(L"many", key.c_str(), 0, File().c_str()), 1u) << key;
        }
    }
}

}  // namespace

namespace {

TEST(IniFileSections, WholeSectionsAreReplacedOrRemoved) {
    np::test::TempDir dir;
    std::wstring file = np::WidePath(dir / "s.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"k", L"1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"b", L"k", L"2", file.c_str()));
    // The literal ends in a written null and the compiler adds another, which gives the double
    // null that closes the list. The old key k goes with the rest of the section.
    ASSERT_TRUE(WritePrivateProfileSectionW(L"A", L"x=1\0y=2\0", file.c_str()));
    wchar_t buf[64];
    DWORD n = GetPrivateProfileSectionW(L"a", buf, 64, file.c_str());
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"x=1\0y=2\0", 8));
    EXPECT_EQ(GetPrivateProfileIntW(L"b", L"k", 0, file.c_str()), 2u);
    // A null list removes the section. The read after it uses the default 9, which was never
    // stored, to tell a removed key from the old value 2.
    ASSERT_TRUE(WritePrivateProfileSectionW(L"b", nullptr, file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntW(L"b", L"k", 9, file.c_str()), 9u);
    n = GetPrivateProfileSectionNamesW(buf, 64, file.c_str());
    // The section was replaced under the name A, yet the header keeps its first spelling, a.
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"a\0", 2));
}

}  // namespace

namespace {

TEST(IniFilePermissions, NewFilesFollowTheUmaskAndRewritesKeepTheMode) {
    np::test::TempDir dir;
    // A new file asks for 0666, and the mask 027 takes away group write and all rights of others,
    // which leaves 0640. The mask belongs to the whole process, so it is put back right after the
    // write and before an assertion can leave the test.
    mode_t old = umask(027);
    std::wstring fresh = np::WidePath(dir / "fresh.ini");
    EXPECT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"v", fresh.c_str()));
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::ofstream(dir / "private.ini") << "[s]\nk=1\n";
    // Set explicitly, so that the mode does not depend on the mask of the session. A rewrite puts
    // a new file in place of the old one, so the mode has to be carried over.
    chmod((dir / "private.ini").c_str(), 0600);
    EXPECT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"2", np::WidePath(dir / "private.ini").c_str()));
    ASSERT_EQ(stat((dir / "private.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

namespace {

TEST(IniFileDamage, ArbitraryBytesNeverBreakReadsOrWrites) {
    np::test::TempDir dir;
    std::wstring file = np::WidePath(dir / "junk.ini");
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::string junk(static_cast<std::size_t>(random() % 300), '\0');
        // About one byte in five comes from the characters that shape such a file: brackets,
        // equals sign, semicolon, line ends and the two bytes of the UTF-16 mark. Purely random
        // bytes would seldom reach those branches of the parser.
        for (auto& c : junk)
            c = static_cast<char>(random() % 5 == 0 ? "[]=;\r\n\xFF\xFE"[random() % 8] : random());
        std::ofstream(dir / "junk.ini", std::ios::binary) << junk;
        wchar_t buf[64];
        // What these reads return depends on the junk and is not checked; they only have to come
        // back. A null section with a null key asks for the list of section names.
        GetPrivateProfileStringW(L"s", L"k", L"d", buf, 64, file.c_str());
        GetPrivateProfileStringW(nullptr, nullptr, L"", buf, 64, file.c_str());
        GetPrivateProfileIntW(L"s", L"k", 0, file.c_str());
        // Whatever the junk holds, a write must succeed and its value must be found again, even
        // when the junk ends in the middle of a line.
        ASSERT_TRUE(WritePrivateProfileStringW(L"written", L"key", L"value", file.c_str()));
        GetPrivateProfileStringW(L"written", L"key", L"", buf, 64, file.c_str());
        EXPECT_STREQ(buf, L"value");
    }
}

}  // namespace

namespace {

// Renames into the folder while the watch lives: each atomic replacement of a file is one.
class RenameWatch {
public:
    // Non-blocking, so that Renamed can empty the queue and return instead of waiting for the next
    // event. Only renames arriving in the folder are watched; plain writes to a file there leave
    // no event.
    explicit RenameWatch(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() { close(m_fd); }
    // Takes the queued events out, so each call reports only the renames since the call before.
    std::vector<std::string> Renamed() {
        std::vector<std::string> names;
        alignas(inotify_event) char buf[8192];
        // One read can return several events. The loop ends when the queue is empty, as the read
        // then fails instead of blocking.
        for (ssize_t n; (n = read(m_fd, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                names.emplace_back(e->len ? e->name : "");
                // Events differ in length: the name follows the fixed part and takes len bytes,
                // padding included. Stepping by the fixed size alone would land inside a name.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

TEST_F(IniFile, SeveralKeysAreOneReplacementThatKeepsEveryOtherLine) {
    const std::string before = Raw();
    RenameWatch watch(m_dir.path());
    const std::vector<np::TProfileKeyValue> keys = {
        {L"neg", L"5"},        // replaced in place, keeping the spelling of its key
        {L"BKCOLOR", L"7"},    // another case of the key: the same line
        {L"fresh", L"new"},    // appended after the section's last key
        {L"word", std::nullopt},  // deleted
    };
    ASSERT_TRUE(np::WritePrivateProfileKeys(L"NorvoPlanora", keys, File().c_str()));
    EXPECT_EQ(watch.Renamed(), std::vector<std::string>{"qjConfig.ini"}) << "one replacement for the set";
    std::string expected = before;
    // Edits the expected text and fails if the old piece is not found, so a changed sample file is
    // reported here and not as a puzzling difference at the end.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("  BkColor = 3355443 \r\n", "BkColor=7\r\n");
    replace("neg=-1\r\n", "neg=5\r\n");
    replace("word=abc\r\n", "");
    // The first line end belongs to the long value, the last key of the section, so the new key
    // lands between it and the next header.
    replace("\r\n[app]", "\r\nfresh=new\r\n[app]");
    EXPECT_EQ(Raw(), expected);

    // A set that changes nothing leaves the file alone: no rename at all.
    ASSERT_TRUE(np::WritePrivateProfileKeys(L"NorvoPlanora", {{L"absent", std::nullopt}}, File().c_str()));
    ASSERT_TRUE(np::WritePrivateProfileKeys(L"NorvoPlanora", {}, File().c_str()));
    // The check above has emptied the queue and shown that the watch works, so an empty list here
    // really means no rename.
    EXPECT_TRUE(watch.Renamed().empty());
}

// Unlike the buffer calls, this read has no size limit, as the 1000 character value shows. Blanks
// and single quotes around a value are removed, the commented line is skipped, and of k and K only
// the first counts, which leaves two keys.
TEST_F(IniFile, SectionReadGivesWholeValuesFirstOneOfARepeatedKey) {
    std::ofstream(m_dir / "rep.ini", std::ios::binary) << "[s]\r\nk= 'quoted' \r\nK=second\r\n; k=comment\r\n"
                                                           "long=" + std::string(1000, 'y') + "\r\n[t]\r\nk=other\r\n";
    auto keys = np::ReadPrivateProfileKeys(L"S", File("rep.ini").c_str());
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].key, L"k");
    EXPECT_EQ((*keys)[0].value, L"quoted");
    EXPECT_EQ((*keys)[1].value, std::wstring(1000, L'y'));
    // A missing file gives no result at all, while a missing section in a file that exists gives
    // an empty list. Callers can tell the two apart.
    EXPECT_FALSE(np::ReadPrivateProfileKeys(L"s", File("missing.ini").c_str()));
    auto none = np::ReadPrivateProfileKeys(L"nosection", File("rep.ini").c_str());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(IniFile, LinesOfAnotherEncodingReadInTheirOwnAndKeepTheirBytes) {
    // An ANSI (GBK) line and a UTF-8 line in one file: each reads as itself; a written character the code
    // page lacks goes as UTF-8 instead of turning into '?'.
    const std::string gbk = "gbk=\xD6\xD0\xCE\xC4\r\n";
    const std::string utf8 = "utf8=\xE4\xB8\xAD\xE6\x96\x87\r\n";
    std::ofstream(m_dir / "mixed.ini", std::ios::binary) << "[s]\r\n" + gbk + utf8;
    wchar_t buf[32];
    GetPrivateProfileStringW(L"s", L"gbk", L"", buf, 32, File("mixed.ini").c_str());
    EXPECT_STREQ(buf, L"中文");
    GetPrivateProfileStringW(L"s", L"utf8", L"", buf, 32, File("mixed.ini").c_str());
    EXPECT_STREQ(buf, L"中文");
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"中\U0001F600", File("mixed.ini").c_str()));
    // A line has one encoding: because the code page lacks the second character, the first goes as
    // UTF-8 as well, although GBK could hold it. The two older lines keep their bytes.
    EXPECT_EQ(Raw("mixed.ini"), "[s]\r\n" + gbk + utf8 + "k=\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n");
    GetPrivateProfileStringW(L"s", L"k", L"", buf, 32, File("mixed.ini").c_str());
    EXPECT_STREQ(buf, L"中\U0001F600");

    // A file all in GBK takes new GBK lines, except one the code page cannot hold.
    std::ofstream(m_dir / "gbkonly.ini", std::ios::binary) << "[s]\r\n" + gbk;
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"a", L"层", File("gbkonly.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"b", L"\U0001F600", File("gbkonly.ini").c_str()));
    EXPECT_EQ(Raw("gbkonly.ini"), "[s]\r\n" + gbk + "a=\xB2\xE3\r\nb=\xF0\x9F\x98\x80\r\n");
    GetPrivateProfileStringW(L"s", L"b", L"", buf, 32, File("gbkonly.ini").c_str());
    EXPECT_STREQ(buf, L"\U0001F600");
}

TEST_F(IniFile, AWriterKilledBetweenChangeSetsLeavesTheLastWholeSet) {
    // The writer stores three keys with one number per change set; however it is killed, the file holds
    // all three keys of one set, never a mix or a cut file.
    const std::wstring file = File("killed.ini");
    const pid_t child = fork();
    // The test must stop here when fork fails. It would otherwise hand -1 to kill further down,
    // which signals every process this user may signal.
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string pad(4000, 'p');  // a file of some size, so a write takes a while
        // The child never leaves this loop, so it cannot return into the test runner and run the
        // remaining tests a second time. Only the kill ends it.
        for (int i = 1;; ++i) {
            const std::wstring n = std::to_wstring(i);
            np::WritePrivateProfileKeys(L"s", {{L"a", n}, {L"pad", std::wstring(pad.begin(), pad.end()) + n}, {L"b", n}},
                                        file.c_str());
        }
    }
    // Let it get going, then kill it in the middle of whatever it is doing.
    const auto start = std::chrono::steady_clock::now();
    // Waits for set 50, so that the kill falls into steady rewriting and not into the first
    // creation of the file. The 60 seconds keep a writer that makes no progress from hanging the
    // test.
    while (GetPrivateProfileIntW(L"s", L"a", 0, file.c_str()) < 50 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::yield();
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone; only then is the file at rest for the reads below.
    waitpid(child, &status, 0);
    const UINT a = GetPrivateProfileIntW(L"s", L"a", 0, file.c_str());
    ASSERT_GE(a, 1u);
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"b", 0, file.c_str()), a);
    wchar_t pad[8192];
    GetPrivateProfileStringW(L"s", L"pad", L"", pad, 8192, file.c_str());
    // The number stored in a also ends pad. Comparing the full text finds both a value from
    // another set and one that was cut short.
    EXPECT_EQ(std::wstring(pad), std::wstring(4000, L'p') + std::to_wstring(a));
    // What the killed writer left behind (a temporary file, the lock file) never stands in for the file.
    EXPECT_EQ(Raw("killed.ini").find("[s]"), 0u);
}

}  // namespace
