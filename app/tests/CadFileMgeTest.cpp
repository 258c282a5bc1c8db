/*
 * Checks the drawing record store on real database files in a temporary folder: recent drawings,
 * favourites, thumbnails and converted T3 files. Stores opened in one test share a setup, and so
 * the same folder, mutex and shared memory block, as separate program instances would. A test
 * typically makes a change through one store, then opens another to see that the change reached
 * the database, and compares events, log lines and the shared stamps. The last group runs a helper
 * program on the same names to test real processes against each other.
 */
#include "app/CadFileMge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

TEST(CadFileId, FoldsOnlyAsciiLetters) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    // Besides letter case, nothing is evened out: a forward slash differs from a backslash, and a
    // trailing space makes another drawing.
    const Case cases[] = {
        {L"c:\\plans\\a.dwg", L"C:\\Plans\\A.DWG", true},
        {L"C:\\Plans\\a.dwg", L"C:/Plans/a.dwg", false},
        {L"C:\\Pläne\\a.dwg", L"C:\\PLÄNE\\a.dwg", false},  // ä and Ä stay apart
        {L"C:\\ÿ\\a.dwg", L"C:\\Ÿ\\a.dwg", false},
        {L"C:\\图纸\\o'neil.dwg", L"c:\\图纸\\O'NEIL.DWG", true},
        {L"C:\\Plans\\a.dwg", L"C:\\Plans\\a.dwg ", false},
        {L"\\\\server\\share\\x.dxf", L"\\\\SERVER\\SHARE\\X.DXF", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeCadFileId(c.a) == MakeCadFileId(c.b), c.same) << WideToUtf8(c.a) << " / " << WideToUtf8(c.b);
    }
    // The letters a to z become capitals while ä keeps its form, and the result is UTF-8.
    EXPECT_EQ(MakeCadFileId(L"c:\\pläne\\a.dwg"), "C:\\PLäNE\\A.DWG");
}

TEST(CadFileId, TheKeyDoesNotFollowTheLocale) {
    // The X11 backend switches to the user's locale; a locale-aware fold would join ä and Ä.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because the text setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "C.UTF-8")) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    EXPECT_NE(MakeCadFileId(L"ä.dwg"), MakeCadFileId(L"Ä.dwg"));
    // The locale belongs to the whole process. The check above is an EXPECT, so this line is
    // reached even when it fails.
    std::setlocale(LC_ALL, saved.c_str());
}

struct TEventLog {
    std::vector<std::pair<CadFileMgeEvent, std::wstring>> events;
};

// Owns the setup, the clock, the log and the event list that the stores of a test share. A test
// that needs another setup changes m_setup before it calls Open, which passes the setup as it is
// at that moment.
class CadFileMgeTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The process ID and the counter keep the named mutex and shared block apart between tests
        // and between test programs running at once.
        static int counter = 0;
        const std::wstring suffix = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++);
        m_setup.dbFolder = m_folder + L"DB";
        // Nothing creates this folder, so the stores have to manage without template databases.
        m_setup.templateFolder = m_folder + L"none";
        m_setup.mutexName = L"np_test_cfm_mutex_" + suffix;
        m_setup.shareName = L"np_test_cfm_share_" + suffix;
        // Reads m_now at each call, so a test that changes it moves the time for stores already
        // open.
        m_setup.clock = [this] { return m_now; };
        np_test::SetCadFileMgeLogSink([this](const std::wstring& line) { m_log.push_back(WideToUtf8(line)); });
    }
    void TearDown() override {
        // The stores go first: their clock and observers point into this fixture, and their files
        // lie in the folder that the base class takes down.
        m_stores.clear();
        np_test::SetCadFileMgeLogSink({});
        TempFolderTest::TearDown();
    }

    // Earlier stores stay open beside the new one, as several running instances would. The
    // returned reference stays valid when the vector grows, because the vector holds only
    // pointers. Events of all stores end up in one list.
    CCadFileMge& Open() {
        m_stores.push_back(std::make_unique<CCadFileMge>(m_setup));
        CCadFileMge& store = *m_stores.back();
        store.SetObserver(this, [this](CadFileMgeEvent e, const std::wstring& path) { m_events.events.emplace_back(e, path); });
        return store;
    }

    // Gives the paths in the store's own order, newest first, and in the spelling they were added
    // with.
    std::vector<std::string> Paths(CCadFileMge& store, bool favourites = false) {
        TCadFileInfos records;
        favourites ? store.GetCollectionRecords(records) : store.GetBrowseRecords(records);
        std::vector<std::string> paths;
        for (const auto& r : records) {
            paths.push_back(r->GetPathUtf8(false));
        }
        return paths;
    }

    // The shared block's stamp of a table, read as another instance would.
    std::int64_t SharedStamp(int table) {
        // Opens the block by name, so it works only while some store keeps the block alive;
        // otherwise the answer is -1.
        HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_setup.shareName.c_str());
        if (!mapping) {
            return -1;
        }
        // The 48 bytes mapped hold six 64-bit values, so the index must stay below 6. The tests
        // read 0 for recent drawings and 1 for favourites.
        auto* view = static_cast<std::int64_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 48));
        const std::int64_t stamp = view ? view[table] : -1;
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return stamp;
    }

    // Compares whole lines; part of a message does not match.
    bool Logged(const std::string& text) const {
        return std::find(m_log.begin(), m_log.end(), text) != m_log.end();
    }

    TCadFileMgeSetup m_setup;
    // In milliseconds. It stands still unless a test changes it, so stored times can be compared
    // exactly.
    std::int64_t m_now = 13000000000000;
    std::vector<std::unique_ptr<CCadFileMge>> m_stores;
    std::vector<std::string> m_log;
    TEventLog m_events;
};

TEST_F(CadFileMgeTest, AddsReplaceByAsciiCaseOnlyAndPersist) {
    CCadFileMge& store = Open();
    const std::wstring adds[] = {L"c:\\plans\\a.dwg", L"C:/Plans/a.dwg", L"C:\\Pläne\\b.dwg", L"C:\\PLÄNE\\b.dwg",
                                 L"C:\\Plans\\A.DWG"};
    for (const auto& path : adds) {
        // A different time for each add makes the order of the list certain.
        ++m_now;
        store.AddBrowseRecord(path);
    }
    // Five adds leave four records: the last path equals the first apart from ASCII case and
    // replaces it, moving to the front with its new spelling.
    const std::vector<std::string> expected = {"C:\\Plans\\A.DWG", "C:\\PLÄNE\\b.dwg", "C:\\Pläne\\b.dwg",
                                               "C:/Plans/a.dwg"};
    EXPECT_EQ(Paths(store), expected);
    EXPECT_TRUE(store.IsInBrowseRecords(L"C:\\PLANS\\a.dwg"));
    EXPECT_FALSE(store.IsInBrowseRecords(L"C:\\Plans\\a.dxf"));
    // A new instance reads the same list back from the database.
    EXPECT_EQ(Paths(Open()), expected);
}

// The path holds a quote followed by SQL text. Put into a statement unquoted, it would end the
// string early; here it has to come back unchanged, and it still has to match by ASCII case when
// replaced and removed.
TEST_F(CadFileMgeTest, ApostropheInPathIsRecordedReplacedAndRemoved) {
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"C:\\o'neil\\x'; DROP TABLE browse; --.dwg");
    ++m_now;
    store.AddBrowseRecord(L"c:\\O'NEIL\\X'; drop table browse; --.DWG");
    EXPECT_EQ(Paths(Open()), std::vector<std::string>{"c:\\O'NEIL\\X'; drop table browse; --.DWG"});
    store.RemoveBrowseRecordByPath(L"C:\\o'neil\\x'; DROP TABLE browse; --.dwg");
    EXPECT_TRUE(Paths(store).empty());
    // The removal is checked in the store's own list first and then in the database, through a new
    // instance.
    EXPECT_TRUE(Paths(Open()).empty());
    store.AddCollectionRecord(L"C:\\it's.dwg");
    EXPECT_TRUE(Open().IsCollected(L"c:\\IT'S.DWG"));
}

TEST_F(CadFileMgeTest, RecordTimesNeverGoBack) {
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"a.dwg");
    store.AddBrowseRecord(L"b.dwg");  // same millisecond
    m_now -= 60000;                   // the clock was set back
    store.AddBrowseRecord(L"c.dwg");
    TCadFileInfos stored;
    Open().GetBrowseRecords(stored);
    std::vector<std::pair<std::string, std::int64_t>> times;
    for (const auto& r : stored) {
        times.emplace_back(r->GetPathUtf8(false), r->GetTime());
    }
    // Undoes the step back to get the time of the first two adds.
    const std::int64_t t = m_now + 60000;
    // An equal time is kept, so a and b share t. For c the clock reads t - 60000, earlier than the
    // newest record, so it gets one millisecond more than that record: t + 1.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {{"c.dwg", t + 1}, {"a.dwg", t}, {"b.dwg", t}};
    // Equal times come back in either order; c is the newest.
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], expected[0]);
    EXPECT_EQ(times[1].second, t);
    EXPECT_EQ(times[2].second, t);
    // The shared stamp follows the corrected time, not the clock that was set back.
    EXPECT_EQ(SharedStamp(0), t + 1);
}

// Removing something that is not there still counts as a change: the table is stamped and
// observers are told.
TEST_F(CadFileMgeTest, RemovingUnknownPathStampsAndSendsEvent) {
    CCadFileMge& store = Open();
    // Moved before each removal, so that a matching stamp can only come from that call.
    m_now += 5;
    store.RemoveBrowseRecordByPath(L"C:\\nowhere.dwg");
    EXPECT_EQ(SharedStamp(0), m_now);
    m_now += 5;
    store.RemoveCollectionRecordByPath(L"C:\\nowhere.dwg");
    EXPECT_EQ(SharedStamp(1), m_now);
    store.RemoveThumImgRecord("NO KEY");
    // Path removals report the path they were given. A thumbnail is removed by key, and with no
    // record under that key there is no path to report.
    const std::vector<std::pair<CadFileMgeEvent, std::wstring>> expected = {
        {BrowseRemoved, L"C:\\nowhere.dwg"}, {CollectionRemoved, L"C:\\nowhere.dwg"}, {ThumImgRemoved, L""}};
    EXPECT_EQ(m_events.events, expected);
}

TEST_F(CadFileMgeTest, ClearingRecentsLeavesFavouritesAndFavouriteCopiesAreFlagged) {
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"C:\\a.dwg");
    ++m_now;
    store.AddBrowseRecord(L"C:\\b.dwg");
    // Spelled differently from the recent record, so the collected flag below depends on the match
    // by ASCII case.
    store.AddCollectionRecord(L"c:\\A.DWG");
    TCadFileInfos recents;
    store.GetBrowseRecords(recents);
    ASSERT_EQ(recents.size(), 2u);
    EXPECT_EQ(recents.back()->GetCollected(), 1);  // a copy: the recent record itself keeps 0
    EXPECT_EQ(recents.front()->GetCollected(), 0);
    TCadFileInfos again;
    store.GetBrowseRecords(again);
    // The flagged record is copied anew at each read, so two reads give different objects.
    EXPECT_NE(again.back(), recents.back());
    m_events.events.clear();
    store.ClearBrowseRecords();
    EXPECT_TRUE(Paths(store).empty());
    EXPECT_EQ(Paths(store, true), std::vector<std::string>{"c:\\A.DWG"});
    // Clearing sends one event without a path, not one for each record.
    EXPECT_EQ(m_events.events, (std::vector<std::pair<CadFileMgeEvent, std::wstring>>{{BrowseCleared, L""}}));
    store.ClearCollectionRecords();
    EXPECT_TRUE(Paths(Open(), true).empty());
}

TEST_F(CadFileMgeTest, EventsCarryThePathAsPassedAndObserversMayCallBack) {
    CCadFileMge& store = Open();
    int nested = 0;
    int dummy = 0;
    // The observer asks the store a question while it is being told of a change, which has to work
    // without blocking. "x" is never a favourite, so nested grows by one for each event.
    store.SetObserver(&dummy, [&](CadFileMgeEvent, const std::wstring&) { nested += store.IsCollected(L"x") ? 0 : 1; });
    store.AddBrowseRecord(L"c:\\Plans\\a.dwg");
    store.AddCollectionRecord(L"c:\\Plans\\a.dwg");
    store.SetThumImgRecord("C:\\PLANS\\A.DWG_thumb_64_48", L"c:\\Plans\\a.dwg", L"0123", L"/tmp/t.png");
    store.RemoveThumImgRecord("C:\\PLANS\\A.DWG_thumb_64_48");
    store.RemoveObserver(&dummy);
    store.RemoveCollectionRecordByPath(L"C:\\PLANS\\A.DWG");
    // Adds and path removals carry the caller's spelling, so the last event has the capitals
    // passed to the removal. The thumbnail removal got only a key, so its path comes from the
    // stored record.
    const std::vector<std::pair<CadFileMgeEvent, std::wstring>> expected = {
        {BrowseAdded, L"c:\\Plans\\a.dwg"}, {CollectionAdded, L"c:\\Plans\\a.dwg"}, {ThumImgSet, L"c:\\Plans\\a.dwg"},
        {ThumImgRemoved, L"c:\\Plans\\a.dwg"}, {CollectionRemoved, L"C:\\PLANS\\A.DWG"}};
    EXPECT_EQ(m_events.events, expected);
    // Four of the five events arrive; the fifth comes after this observer was removed.
    EXPECT_EQ(nested, 4);
}

TEST_F(CadFileMgeTest, ThumbnailRecordsPersistAndReplaceByKey) {
    CCadFileMge& store = Open();
    store.SetThumImgRecord("K1", L"a.dwg", L"aa", L"1.png");
    store.SetThumImgRecord("K1", L"a.dwg", L"bb", L"2.png");
    store.SetThumImgRecord("K2", L"b.dwg", L"", L"3.png");  // no content key: not kept
    TCadThumImageInfos thumbs;
    Open().GetThumImgRecords(thumbs);
    // Only K1 is left, holding the values of its second call.
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(thumbs["K1"]->MD5, "bb");
    EXPECT_EQ(thumbs["K1"]->ImgPath, "2.png");
}

TEST_F(CadFileMgeTest, ContentKeyCoversFirstFourMiBAndIsEmptyForEmptyFiles) {
    Touch(m_dir / "empty.dwg", "");
    // A missing file gives the same empty key as an empty one, so callers cannot tell the two
    // apart by the key.
    EXPECT_EQ(CCadFileMge::ContentKey(m_folder + L"empty.dwg"), "");
    EXPECT_EQ(CCadFileMge::ContentKey(m_folder + L"missing.dwg"), "");
    std::string big(5 * 1024 * 1024, 'x');
    Touch(m_dir / "big.dwg", big);
    const std::string key = CCadFileMge::ContentKey(m_folder + L"big.dwg");
    EXPECT_EQ(key.size(), 32u);
    // This byte lies 10 past the 4 MiB limit, so the key stays the same; the later change, 10
    // before the limit, alters it.
    big[4 * 1024 * 1024 + 10] = 'y';
    Touch(m_dir / "big.dwg", big);
    EXPECT_EQ(CCadFileMge::ContentKey(m_folder + L"big.dwg"), key);
    big[4 * 1024 * 1024 - 10] = 'y';
    Touch(m_dir / "big.dwg", big);
    EXPECT_NE(CCadFileMge::ContentKey(m_folder + L"big.dwg"), key);
}

TEST_F(CadFileMgeTest, T3RecordsFollowContentAndExpireAfterThirtyOneDays) {
    CCadFileMge& store = Open();
    Touch(m_dir / "a.dwg", "drawing A");
    Touch(m_dir / "copy of a.dwg", "drawing A");
    Touch(m_dir / "b.dwg", "drawing B");
    // The record is found again although no file is made at the cached path: the lookup goes by
    // the drawing's content.
    store.AddT3Record(m_folder + L"a.dwg", L"/cache/it's a.t3");
    EXPECT_EQ(store.FindT3Record(m_folder + L"copy of a.dwg"), L"/cache/it's a.t3");  // same content
    EXPECT_EQ(store.FindT3Record(m_folder + L"b.dwg"), L"");
    m_now += 1;
    store.AddT3Record(m_folder + L"b.dwg", L"/cache/b.t3");

    std::vector<std::wstring> purged;
    // With a recorded at T and b at T + 1, the clock now reads T plus the full life. A record of
    // exactly that age is kept; one more millisecond expires a, while b then reaches the limit
    // itself.
    m_now += CCadFileMge::kT3RecordLifeMs - 1;  // a is exactly 31 days old, b 1 ms less
    store.PurgeExpiredT3Records(purged);
    EXPECT_TRUE(purged.empty());
    m_now += 1;  // a is older than 31 days
    store.PurgeExpiredT3Records(purged);
    // The purge hands back the path of the converted file, not that of the drawing.
    EXPECT_EQ(purged, std::vector<std::wstring>{L"/cache/it's a.t3"});
    EXPECT_EQ(store.FindT3Record(m_folder + L"a.dwg"), L"");
    EXPECT_EQ(store.FindT3Record(m_folder + L"b.dwg"), L"/cache/b.t3");
    store.RemoveT3Record(m_folder + L"b.dwg");
    EXPECT_EQ(store.FindT3Record(m_folder + L"b.dwg"), L"");
}

// All empty or unreadable drawings have the same empty key. If it were stored, one empty file
// would be given the conversion of another.
TEST_F(CadFileMgeTest, EmptyContentKeyIsNeverStoredNorMatched) {
    CCadFileMge& store = Open();
    Touch(m_dir / "empty1.dwg", "");
    Touch(m_dir / "empty2.dwg", "");
    store.AddT3Record(m_folder + L"empty1.dwg", L"/cache/e.t3");
    EXPECT_EQ(store.FindT3Record(m_folder + L"empty2.dwg"), L"");
    EXPECT_EQ(store.FindT3Record(m_folder + L"unreadable.dwg"), L"");
    std::vector<std::wstring> purged;
    // Far beyond the life of a record, a purge would return the entry if one had been stored.
    m_now += 10 * CCadFileMge::kT3RecordLifeMs;
    store.PurgeExpiredT3Records(purged);
    EXPECT_TRUE(purged.empty());
}

TEST_F(CadFileMgeTest, FailedWriteChangesNothingTheUserSees) {
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"C:\\kept.dwg");
    store.AddCollectionRecord(L"C:\\kept.dwg");
    // Taken before the failing writes, to show later that other instances were not told of a
    // change.
    const std::int64_t stamp = SharedStamp(0);
    m_events.events.clear();
    // The database can no longer be opened: a folder stands where the file was.
    fs::remove(m_dir / "DB" / "cadfilerecords.db");
    // SQLite cannot open a folder as a database file, so the writes that follow fail.
    fs::create_directory(m_dir / "DB" / "cadfilerecords.db");
    // With the time moved on, a stamp written by mistake would differ from the saved one.
    m_now += 100;
    store.AddBrowseRecord(L"C:\\lost.dwg");
    store.RemoveBrowseRecordByPath(L"C:\\kept.dwg");
    store.ClearCollectionRecords();
    store.SetThumImgRecord("K", L"C:\\kept.dwg", L"aa", L"k.png");
    // The lost drawing does not appear and the kept one does not vanish: the lists in memory
    // change only when the write succeeds.
    EXPECT_EQ(Paths(store), std::vector<std::string>{"C:\\kept.dwg"});
    EXPECT_EQ(Paths(store, true), std::vector<std::string>{"C:\\kept.dwg"});
    TCadThumImageInfos thumbs;
    store.GetThumImgRecords(thumbs);
    EXPECT_TRUE(thumbs.empty());
    EXPECT_EQ(SharedStamp(0), stamp);
    EXPECT_TRUE(m_events.events.empty());
    EXPECT_TRUE(Logged("Cad file manager:add record not stored: C:\\lost.dwg"));
}

TEST_F(CadFileMgeTest, DatabaseWithoutTablesGetsThemAndKeepsRecords) {
    // An empty file left by an earlier start without templates.
    Touch(m_dir / "DB" / "cadfilerecords.db", "");
    // SQLite accepts a file of zero bytes as a database without tables, so opening it succeeds and
    // the missing tables have to be noticed separately.
    Touch(m_dir / "DB" / "t3recorder.db", "");
    Touch(m_dir / "a.dwg", "A");
    {
        CCadFileMge& store = Open();
        store.AddBrowseRecord(L"C:\\a.dwg");
        store.AddT3Record(m_folder + L"a.dwg", L"a.t3");
    }
    // The first store is still open, since the block above limits only the reference; the new one
    // reads what it wrote.
    EXPECT_EQ(Paths(Open()), std::vector<std::string>{"C:\\a.dwg"});
    EXPECT_EQ(Open().FindT3Record(m_folder + L"a.dwg"), L"a.t3");
}

TEST_F(CadFileMgeTest, TemplatesFromTheBuildOpenInTheSqliteShell) {
    m_setup.templateFolder.clear();  // the test program's folder, where the build put them
    // Without this check the test could pass on tables the store made itself, with no template
    // involved.
    ASSERT_TRUE(fs::exists(ToNativePath(GetExeDirPath(L"cfrmodel.db"))));
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"C:\\图纸\\a.dwg");
    store.AddCollectionRecord(L"C:\\b.dwg");
    store.SetThumImgRecord("KEY", L"C:\\b.dwg", L"md5", L"b.png");
    Touch(m_dir / "s.dwg", "S");
    store.AddT3Record(m_folder + L"s.dwg", L"s.t3");
    // Reads the databases with the separate sqlite3 program, so the check does not rely on the
    // store's own reading code. When the program cannot be started, the marker text makes the
    // comparison fail with a visible reason.
    auto shell = [](const std::string& db, const std::string& sql) {
        np::CChildProcess child;
        np::TChildOptions options;
        options.captureOutput = true;
        if (!child.Start({"/usr/bin/sqlite3", db, sql}, options)) {
            return std::string("<no sqlite3 shell>");
        }
        // The output is read to its end before waiting, as a child blocked on a full pipe would
        // never exit.
        std::string out = child.ReadAllOutput();
        child.Wait();
        return out;
    };
    EXPECT_EQ(shell(store.BrowseDbPath(), ".tables"), "browse      collection  thumimg   \n");
    // The ID column holds the key with ASCII capitals, and the File column the path as it was
    // added.
    EXPECT_EQ(shell(store.BrowseDbPath(), "select ID,File,Timestamp from browse"),
              "C:\\图纸\\A.DWG|C:\\图纸\\a.dwg|13000000000000\n");
    EXPECT_EQ(shell(store.BrowseDbPath(), "select * from collection"), "C:\\B.DWG|C:\\b.dwg|13000000000000\n");
    EXPECT_EQ(shell(store.BrowseDbPath(), "select * from thumimg"), "KEY|C:\\b.dwg|md5|b.png\n");
    EXPECT_EQ(shell(store.T3DbPath(), "select file,timestamp,length(md5) from rec"), "s.t3|13000000000000|32\n");
}

class CadFileMgeProcessTest : public CadFileMgeTest {
protected:
    void SetUp() override {
        CadFileMgeTest::SetUp();
        // The helper process cannot see m_now, and times from two different clocks would not sort
        // together.
        m_setup.clock = nullptr;  // both instances on the real clock
    }
    // Runs the helper once on this test's database, mutex and shared block, and returns what it
    // printed. The path argument is left out when empty, for commands that take none.
    std::string RunFixture(const std::string& command, const std::string& path = {}) {
        np::CChildProcess child;
        np::TChildOptions options;
        options.captureOutput = true;
        std::vector<std::string> argv = {NP_CAD_FILE_FIXTURE, WideToUtf8(m_setup.dbFolder),
                                         WideToUtf8(m_setup.mutexName), WideToUtf8(m_setup.shareName), command};
        if (!path.empty()) {
            argv.push_back(path);
        }
        if (!child.Start(argv, options)) {
            return "<not started>";
        }
        std::string out = child.ReadAllOutput();
        child.Wait();
        return out;
    }
};

TEST_F(CadFileMgeProcessTest, AnotherInstancesAddIsSeenAtTheNextRead) {
    CCadFileMge& store = Open();
    store.AddBrowseRecord(L"C:\\Plans\\a.dwg");
    store.AddBrowseRecord(L"C:\\Plans\\b.dwg");
    store.AddCollectionRecord(L"C:\\Plans\\c.dwg");
    EXPECT_EQ(RunFixture("add", "c:\\plans\\A.dwg"), "done\n");
    EXPECT_EQ(RunFixture("add", "C:\\Plans\\c.dwg"), "done\n");
    // Cleared so that the messages checked below come from the next read.
    m_log.clear();
    // The other process's A.dwg replaced a.dwg and its c.dwg came last, which leaves three
    // records, newest first.
    EXPECT_EQ(Paths(store), (std::vector<std::string>{"C:\\Plans\\c.dwg", "c:\\plans\\A.dwg", "C:\\Plans\\b.dwg"}));
    EXPECT_TRUE(Logged("Cad file manager:other change browse record"));
    // Each table has its own stamp, so a change to the recent drawings does not cause the
    // favourites to be read again.
    EXPECT_FALSE(Logged("Cad file manager:other change collection record"));
    // And the other way: the second instance lists this one's favourite as collected.
    EXPECT_EQ(RunFixture("list"), "1\tC:\\Plans\\c.dwg\n0\tc:\\plans\\A.dwg\n0\tC:\\Plans\\b.dwg\ndone\n");
    EXPECT_EQ(RunFixture("favour", "C:\\Plans\\b.dwg"), "done\n");
    EXPECT_TRUE(store.IsCollected(L"C:\\PLANS\\B.DWG"));
    EXPECT_TRUE(Logged("Cad file manager:other change collection record"));
}

TEST_F(CadFileMgeProcessTest, SharedBlockIsCreatedOnceAndStamped) {
    const std::int64_t before = GetLocalTimeMs();
    Open();
    EXPECT_TRUE(Logged("Cad file manager:create new share buf"));
    // Creating the block already stamps the tables, before any record is written.
    EXPECT_GE(SharedStamp(2), before);
    m_log.clear();
    // The first store is still open and keeps the block alive, so the second finds it instead of
    // creating one.
    Open();
    EXPECT_TRUE(Logged("Cad file manager:share buf is existed"));
    EXPECT_FALSE(Logged("Cad file manager:create new share buf"));
}

TEST_F(CadFileMgeProcessTest, LockNotObtainedRunsNothingAndAbandonedLockCounts) {
    // Set before Open, which passes the setup on; a short wait lets the blocked calls fail
    // quickly.
    m_setup.lockTimeoutMs = 300;
    CCadFileMge& store = Open();
    np::CChildProcess holder;
    np::TChildOptions options;
    options.captureOutput = true;
    options.feedInput = true;
    // The helper needs only the mutex name to hold the lock, so the folder and the share name are
    // placeholders.
    ASSERT_TRUE(holder.Start({NP_CAD_FILE_FIXTURE, "-", WideToUtf8(m_setup.mutexName), "-", "hold"}, options));
    // Waits until the helper reports that it has the lock; otherwise the add below might get there
    // first.
    ASSERT_NE(holder.ReadOutputUntil("held", 10000).find("held"), std::string::npos);
    m_events.events.clear();
    store.AddBrowseRecord(L"C:\\blocked.dwg");
    EXPECT_TRUE(Paths(store).empty());  // the read fails as well, leaving the list unread
    EXPECT_TRUE(m_events.events.empty());
    EXPECT_TRUE(Logged("Cad file manager:lock wait fail, operation not run"));
    // The holder dies with the lock: the next wait takes it.
    holder.Signal(SIGKILL);
    // The process must have ended before the next add, so that its mutex is abandoned and no
    // longer held.
    holder.Wait();
    store.AddBrowseRecord(L"C:\\after.dwg");
    // The blocked add is dropped for good: it is not made up for once the lock is free, neither in
    // memory nor in the database.
    EXPECT_EQ(Paths(store), std::vector<std::string>{"C:\\after.dwg"});
    EXPECT_EQ(Paths(Open()), std::vector<std::string>{"C:\\after.dwg"});
}

}  // namespace
