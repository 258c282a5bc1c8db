// The backup index on hand-written files: the key, the load rules, the rewrite and the queries.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "viewer/panels/backup/CadDocBackupData.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a new temporary folder that holds both the index file and the copies it
// names.
class CadDocBackupDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place with a unique ending, so the pattern has to be a
        // string that can be written to.
        std::string pattern = (fs::temp_directory_path() / "np-backup-index-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up cannot hide the
        // result of the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A backup file that exists.
    std::string Copy(const std::string& name) {
        // The file must really exist, because loading the index drops copies whose file is
        // missing. Its content does not matter here.
        const fs::path p = m_dir / name;
        std::ofstream(p) << "copy";
        return p.string();
    }
    void WriteIndex(const std::string& text, const char* name = "cdBackup.json") {
        // The name can be changed so that a test can leave behind the temporary file of an
        // interrupted rewrite.
        std::ofstream(m_dir / name) << text;
    }
    std::string ReadIndex() {
        std::ifstream in(m_dir / "cdBackup.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::wstring Dir() const { return m_dir.wstring(); }
    // Widens byte by byte, which is right for ASCII only; the names used with it keep to that.
    static std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    fs::path m_dir;
};

std::string Narrow(const std::wstring& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

// A cut-off of 0 lets every copy through, so this gives all the times of a drawing, newest first.
std::vector<std::uint64_t> Times(const CCadDocBackupData& data, const std::wstring& source) {
    std::vector<CadDocBackupItemPtr> items;
    data.GetBackups(source, 0, items);
    std::vector<std::uint64_t> times;
    for (const auto& item : items) {
        times.push_back(item->time);
    }
    return times;
}

}  // namespace

TEST(CadDocBackupKey, IsTheMd5OfThePathWithOnlyAsciiLettersLowered) {
    // The digest of "abc" as RFC 1321 gives it.
    EXPECT_EQ(CCadDocBackupData::MakeDocKey(L"ABC"), L"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CCadDocBackupData::MakeDocKey(L"D:\\Work\\Plan.DWG"),
              CCadDocBackupData::MakeDocKey(L"d:\\work\\plan.dwg"));
    // Only the separators count here, as the difference in case is lowered away: forward and
    // backward slashes are not made equal, so the two spellings are two drawings.
    EXPECT_NE(CCadDocBackupData::MakeDocKey(L"D:/Work/Plan.DWG"),
              CCadDocBackupData::MakeDocKey(L"d:\\work\\plan.dwg"));
    // Letters beyond A-Z are kept as they are, whatever the locale.
    EXPECT_NE(CCadDocBackupData::MakeDocKey(L"/home/u/\u00C4.dwg"),
              CCadDocBackupData::MakeDocKey(L"/home/u/\u00E4.dwg"));
    // A digest has 16 bytes, written as 32 hex digits, for a path beyond ASCII as well.
    EXPECT_EQ(CCadDocBackupData::MakeDocKey(L"/home/u/\u56FE\u7EB8.dwg").size(), 32u);
}

TEST_F(CadDocBackupDataTest, WrongShapesAreSkippedAndGoodCopiesKeptInTimeOrder) {
    // d.dwg appears only in records that must be refused. If it turns up in a result, a wrong
    // record got through.
    const std::string a = Copy("a.dwg"), b = Copy("b.dwg"), c = Copy("c.dwg"), d = Copy("d.dwg");
    // Its record has time 500, later than the others, so it would head the list if it were not
    // dropped.
    const std::string missing = (m_dir / "gone.dwg").string();
    // The raw string leaves \t as two characters, which the JSON reader turns into tabs. The two
    // tabs are part of the member name, and a name without them does not count.
    WriteIndex(R"({
      "anyname": {"cadfile": "D:\\work\\plan.dwg", "backups": [
          {"backupfile": ")" +
               c + R"(", "backuptime\t\t": "300"},
          {"backupfile": ")" +
               a + R"(", "backuptime\t\t": "100"},
          {"backupfile": ")" +
               b + R"(", "backuptime\t\t": "100"},
          {"backupfile": ")" +
               d + R"(", "backuptime\t\t": "1"},
          {"backupfile": ")" +
               d + R"(", "backuptime\t\t": "0"},
          {"backupfile": ")" +
               d + R"(", "backuptime\t\t": "x12"},
          {"backupfile": ")" +
               d + R"(", "backuptime\t\t": 2.5},
          {"backupfile": ")" +
               missing + R"(", "backuptime\t\t": "500"},
          {"backupfile": ")" +
               d + R"("},
          "not an object"]},
      "plain": {"cadfile": "D:\\plain.dwg", "backups": [{"backupfile": ")" +
               a + R"(", "backuptime": "200"}]},
      "nocadfile": {"backups": []},
      "cadfilenumber": {"cadfile": 5, "backups": []},
      "backupsobject": {"cadfile": "D:\\x.dwg", "backups": {}},
      "notobject": 7
    })");
    CCadDocBackupData data(Dir());
    data.Init();
    // Only the two drawings with a text cadfile and an array of backups remain; the other four
    // members are left out without spoiling the rest.
    ASSERT_EQ(data.Entries().size(), 2u);
    // Equal times both kept in reading order; 0, 1, no digit, a real, a missing file and no time dropped.
    std::vector<CadDocBackupItemPtr> items;
    data.GetBackups(L"d:\\WORK\\plan.dwg", 0, items);
    ASSERT_EQ(items.size(), 3u);
    // The order is newest first, so of the two copies with time 100 the one read later comes
    // first: the file has a before b, the query gives b before a.
    EXPECT_EQ(items[0]->path, W(c));
    EXPECT_EQ(items[1]->path, W(b));
    EXPECT_EQ(items[2]->path, W(a));
    EXPECT_EQ(items[1]->time, 100u);
    // A plain "backuptime" key loses its copies; the drawing itself stays.
    EXPECT_TRUE(Times(data, L"D:\\plain.dwg").empty());
    EXPECT_TRUE(data.Entries().count(CCadDocBackupData::MakeDocKey(L"D:\\plain.dwg")));
    // Stored under the right key, and written so.
    ASSERT_TRUE(data.SaveIndex());
    // The member name in the file is not trusted as a key: "anyname" is gone after saving,
    // replaced by the key worked out from the path.
    const std::string text = ReadIndex();
    EXPECT_EQ(text.find("anyname"), std::string::npos);
    EXPECT_NE(text.find(Narrow(CCadDocBackupData::MakeDocKey(L"D:\\work\\plan.dwg"))), std::string::npos);
    EXPECT_NE(text.find("\"backuptime\\t\\t\""), std::string::npos);
}

TEST_F(CadDocBackupDataTest, TwoMembersOfOneDrawingKeepTheLastReadAndBadRootsReadNothing) {
    const std::string a = Copy("a.dwg"), b = Copy("b.dwg");
    WriteIndex(R"({"m1": {"cadfile": "D:\\Work\\Plan.DWG", "backups": [{"backupfile": ")" + a +
               R"(", "backuptime\t\t": "10"}]},
                   "m2": {"cadfile": "d:\\work\\plan.dwg", "backups": [{"backupfile": ")" +
               b + R"(", "backuptime\t\t": "20"}]}})");
    CCadDocBackupData data(Dir());
    data.Init();
    // The two paths differ only in case and so share one key. The second replaces the first as a
    // whole; the copies are not merged, which is why only time 20 is left.
    ASSERT_EQ(data.Entries().size(), 1u);
    EXPECT_EQ(data.Entries().begin()->second->cadfile, L"d:\\work\\plan.dwg");
    EXPECT_EQ(Times(data, L"D:\\WORK\\PLAN.dwg"), std::vector<std::uint64_t>{20});

    // An array, an empty file, broken JSON and a bare string: each has to give an empty index and
    // no failure.
    for (const char* bad : {"[1,2]", "", "{not json", "\"text\""}) {
        WriteIndex(bad);
        CCadDocBackupData other(Dir());
        other.Init();
        EXPECT_TRUE(other.Entries().empty()) << bad;
    }
}

TEST_F(CadDocBackupDataTest, AnInterruptedRewriteIsCompletedFromTheTemporaryFile) {
    const std::string a = Copy("a.dwg");
    // Only the temporary file exists, as when a rewrite stopped after the old index was removed
    // and before the new one took its name. Init has to read it and give it the proper name.
    WriteIndex(R"({"k": {"cadfile": "D:\\p.dwg", "backups": [{"backupfile": ")" + a +
                   R"(", "backuptime\t\t": "42"}]}})",
               "cdBackup_tmp.json");
    CCadDocBackupData data(Dir());
    data.Init();
    EXPECT_EQ(Times(data, L"D:\\p.dwg"), std::vector<std::uint64_t>{42});
    EXPECT_TRUE(fs::exists(m_dir / "cdBackup.json"));
    EXPECT_FALSE(fs::exists(m_dir / "cdBackup_tmp.json"));
}

TEST_F(CadDocBackupDataTest, TheCountDropsTheOldestFromTheIndexAndKeepsItsFile) {
    CCadDocBackupData data(Dir());
    std::vector<std::string> files;
    // One more than the limit of 20, with the times 1001 to 1021. The last call pushes out 1001,
    // so 1002 is the oldest left.
    for (int i = 1; i <= 21; ++i) {
        files.push_back(Copy("c" + std::to_string(i) + ".dwg"));
        data.AddBackup(L"D:\\work\\plan.dwg", W(files.back()), 1000 + i, 20);
    }
    std::vector<std::uint64_t> times = Times(data, L"D:\\work\\plan.dwg");
    ASSERT_EQ(times.size(), 20u);
    EXPECT_EQ(times.front(), 1021u);
    EXPECT_EQ(times.back(), 1002u);
    EXPECT_TRUE(fs::exists(files.front()));
    // What was written reads back the same.
    CCadDocBackupData again(Dir());
    // SaveIndex is never called here, so the match shows that AddBackup writes the index itself.
    again.Init();
    EXPECT_EQ(Times(again, L"D:\\work\\plan.dwg"), times);
    EXPECT_FALSE(fs::exists(m_dir / "cdBackup_tmp.json"));
}

TEST_F(CadDocBackupDataTest, RenameOntoADrawingWithCopiesMergesByTime) {
    CCadDocBackupData data(Dir());
    data.AddBackup(L"/tmp/new.dwg", W(Copy("n1.dwg")), 100, 20);
    data.AddBackup(L"/tmp/new.dwg", W(Copy("n3.dwg")), 300, 20);
    data.AddBackup(L"/tmp/old.dwg", W(Copy("o2.dwg")), 200, 20);
    data.AddBackup(L"/tmp/old.dwg", W(Copy("o3.dwg")), 300, 20);
    data.AddBackup(L"/tmp/old.dwg", W(Copy("o4.dwg")), 400, 20);
    // NEW.dwg has the same key as new.dwg, so this is a merge: 100 and 300 with 200, 300 and 400
    // give four copies, as the shared 300 counts once.
    data.RenameDoc(L"/tmp/old.dwg", L"/tmp/NEW.dwg");
    EXPECT_EQ(data.Entries().size(), 1u);
    std::vector<CadDocBackupItemPtr> items;
    data.GetBackups(L"/tmp/new.dwg", 0, items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->time, 400u);
    // Of two copies with one time the moved drawing's stays.
    EXPECT_EQ(items[1]->path, W((m_dir / "o3.dwg").string()));
    EXPECT_EQ(items[3]->time, 100u);
    // The spelling already in the index stays, not the one passed to RenameDoc.
    EXPECT_EQ(data.Entries().begin()->second->cadfile, L"/tmp/new.dwg");
    // A drawing without copies renames nothing.
    data.RenameDoc(L"/tmp/none.dwg", L"/tmp/other.dwg");
    EXPECT_EQ(data.Entries().size(), 1u);
    // Onto a free path the entry moves with its cadfile.
    data.RenameDoc(L"/tmp/new.dwg", L"/tmp/moved.dwg");
    EXPECT_EQ(Times(data, L"/tmp/moved.dwg").size(), 4u);
    EXPECT_EQ(data.Entries().begin()->second->cadfile, L"/tmp/moved.dwg");
}

TEST_F(CadDocBackupDataTest, PurgeAndQueries) {
    CCadDocBackupData data(Dir());
    data.AddBackup(L"/a.dwg", W(Copy("a1")), 10, 20);
    data.AddBackup(L"/a.dwg", W(Copy("a2")), 20, 20);
    data.AddBackup(L"/a.dwg", W(Copy("a3")), 30, 20);
    data.AddBackup(L"/b.dwg", W(Copy("b1")), 25, 20);
    data.AddBackup(L"/c.dwg", W(Copy("c1")), 5, 20);
    // Newest first, stopping at the first older than the cut-off.
    EXPECT_EQ(Times(data, L"/a.dwg"), (std::vector<std::uint64_t>{30, 20, 10}));
    std::vector<CadDocBackupItemPtr> recent;
    // The cut-off itself is included: with 20 the copies of 30 and 20 are returned and that of 10
    // is not.
    data.GetBackups(L"/a.dwg", 20, recent);
    EXPECT_EQ(recent.size(), 2u);
    std::vector<std::wstring> docs;
    data.GetBackedUpDocs(docs);
    EXPECT_EQ(docs, (std::vector<std::wstring>{L"/a.dwg", L"/b.dwg", L"/c.dwg"}));
    // Count 2 drops a1; the cut-off 26 also a2, b1 and c1; emptied drawings stay listed.
    data.Purge(2, 26);
    EXPECT_EQ(Times(data, L"/a.dwg"), std::vector<std::uint64_t>{30});
    EXPECT_TRUE(Times(data, L"/b.dwg").empty());
    EXPECT_EQ(data.Entries().size(), 3u);
    // Purging touches the index only; the file of a dropped copy stays on disk.
    EXPECT_TRUE(fs::exists(m_dir / "a1"));
    docs.clear();
    data.GetBackedUpDocs(docs);
    ASSERT_EQ(docs.size(), 3u);
    // Only the first place is checked, since a.dwg is the one drawing that still has a copy.
    EXPECT_EQ(docs[0], L"/a.dwg");
}
