// Kit start-up, the debug log, the font manager and the host application services, on fonts laid out
// in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/pdfimport/PdfToRaster.h"
#include "kit/runtime/RxModule.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"
#include "platform/core/Registry.h"
#include "platform/core/Utf8.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

namespace fs = std::filesystem;

namespace {

// Prepares the kit once for the whole test program: gtest runs this set-up before the first test.
// The tests below create the host services through createObject and rely on the class having been
// registered here.
class KitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
    }
};
// The variable exists so that registration runs during static initialisation, before the tests
// start. gtest takes ownership of the environment and deletes it, so nothing here may do so.
const auto* const g_kitEnvironment = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

std::wstring W(const fs::path& p) {
    return np::WidePath(p.string());
}

// Creates missing parent folders and replaces an existing file. The default content is no real
// font, so tests that use it rest on file names alone; a face name needs a real font file such as
// the one copied in the fixture below.
void Touch(const fs::path& p, const std::string& content = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A machine's fonts: download folder, program font folder, system font folder and the server list.
class FontFolders : public ::testing::Test {
protected:
    // Lays out a complete set of folders for each test and scans them last, because the font
    // manager is a single shared object that would otherwise still hold the tables of the test
    // before.
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders, and
        // the removal below clears what an aborted run with the same id left behind.
        m_root = fs::temp_directory_path() / ("kithost_fonts_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        // The names mix upper and lower case to test lookups that ignore case, and include one
        // file in a sub-folder. The file plot.pc3 lies here so that a test can show that printer
        // files are not served from the font folders.
        for (const char* name : {"allinonebig.shx", "ALLINONEUNI.SHX", "txt.shx", "HZTXT.shx", "simsun.ttf",
                                 "readme.abc", "plot.pc3", "sub/deeper.shx"}) {
            Touch(m_root / "fonts" / name);
        }
        Touch(m_root / "download" / "downloaded.shx");
        // This file lies beside the font folders, where a name such as ../outside.shx would lead
        // if folder parts were followed.
        Touch(m_root / "outside.shx");
        // The real font may be absent on a machine. Checks that need a face name read from a font
        // file run only when it was found.
        m_haveDejaVu = fs::exists(kDejaVu);
        if (m_haveDejaVu) {
            fs::create_directories(m_root / "system");
            fs::copy_file(kDejaVu, m_root / "system" / "DejaVuSans.ttf");
        }
        // The IsTTF flag appears as a number, a boolean and a string, and all three forms must be
        // understood. Entries d and e climb out of the folder, one by its listed name and the
        // other by its server name, and f has no listed name.
        Touch(m_root / "data" / "SerFontList.json", R"({
            "a": {"IsTTF": 0, "OriginName": "txt.shx", "ServerName": "txt_s.shx"},
            "b": {"IsTTF": false, "OriginName": "gbcbig.shx", "ServerName": "g1.shx"},
            "c": {"IsTTF": "1", "OriginName": "SimHei.ttf", "ServerName": "h.ttf", "FaceName": "simhei"},
            "d": {"IsTTF": 0, "OriginName": "../../evil.shx", "ServerName": "e.shx"},
            "e": {"IsTTF": 0, "OriginName": "good.shx", "ServerName": "../x.shx"},
            "f": {"IsTTF": 0, "OriginName": "", "ServerName": "empty.shx"}
        })");
        Reinit();
    }
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of the
        // tear-down.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Scans the folders again and replaces the manager's tables. A test that adds a font file
    // after set-up must call this before the file can be found by name. Folders are passed with a
    // closing slash, the server list as a plain file path.
    void Reinit() {
        CCadFontMge::GetInstance().InitFromFolders(
            W(m_root / "download") + L"/", {W(m_root / "fonts") + L"/"}, {W(m_root / "system") + L"/"},
            W(m_root / "data" / "SerFontList.json"));
    }
    std::wstring FontPath(const char* name) const { return W(m_root / "fonts" / name); }

    fs::path m_root;
    bool m_haveDejaVu = false;
};

TEST_F(FontFolders, NamesResolveThroughSubstitutionExtensionsAndFaces) {
    struct TCase {
        const wchar_t* name;
        int trueType;
        const char* file;  // under fonts/, or empty for none
    };
    // HZ, hz95 and aaa have no file of their own and resolve to a substitute. A missing extension
    // is filled in, case is ignored, and sub-folders are searched. The requested type matters:
    // simsun is found as TrueType but not as a shape font. Names with a folder part that climbs
    // upwards find nothing.
    const TCase cases[] = {
        {L"HZ.SHX", 0, "allinonebig.shx"},
        {L"hz", 0, "allinonebig.shx"},
        {L"hz95", 0, "allinonebig.shx"},
        {L"aaa.shx", 0, "ALLINONEUNI.SHX"},
        {L"TXT", 0, "txt.shx"},
        {L"simsun", 1, "simsun.ttf"},
        {L"SimSun.TTF", 1, "simsun.ttf"},
        {L"simsun", 0, ""},
        {L"deeper.shx", 0, "sub/deeper.shx"},
        {L"nothing.shx", 0, ""},
        {L"../outside.shx", 0, ""},
        {L"..", 0, ""},
    };
    const CCadFontMge& fonts = CCadFontMge::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(np::PosixPath(c.name));
        const std::wstring expected = *c.file ? FontPath(c.file) : L"";
        EXPECT_EQ(fonts.GetFontFilePath(c.name, c.trueType), expected);
        // A font on disk gives 1 and one found nowhere gives -1. The preset text shows that
        // neither result writes the origin, which is filled only for a font the server offers.
        std::wstring origin = L"unchanged";
        EXPECT_EQ(fonts.CheckFontSource(c.name, c.trueType, origin), *c.file ? 1 : -1);
        EXPECT_EQ(origin, L"unchanged");
    }
    EXPECT_EQ(fonts.GetFontFilePath(L"downloaded.shx", 0), W(m_root / "download" / "downloaded.shx"));
    if (m_haveDejaVu) {
        // The requested name is the face stored inside the font and not its file name, DejaVuSans.
        EXPECT_EQ(fonts.GetFontFilePath(L"DejaVu Sans", 1), W(m_root / "system" / "DejaVuSans.ttf"));
    }
}

TEST(FontFaces, ChineseFacesAlsoAnswerToTheirOtherName) {
    // Only the known part of the name is exchanged and the rest is carried over: simsun-extb
    // becomes 宋体-extb, and a face with a leading 新 keeps it. An empty result means the face has no
    // other name.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"微软雅黑", L"microsoft yahei"},
        {L"microsoft yahei ui", L"微软雅黑 ui"},
        {L"新宋体", L"新simsun"},
        {L"simsun-extb", L"宋体-extb"},
        {L"黑体", L"simhei"},
        {L"simhei", L"黑体"},
        {L"方正黑体", L""},  // only a leading 黑体 counts
        {L"dejavu sans", L""},
    };
    for (const auto& [face, alias] : cases) {
        EXPECT_EQ(FontFaceAlias(face), alias) << np::PosixPath(face);
    }
}

TEST_F(FontFolders, ServerListOffersOnlyWhatIsMissingUnderPlainNames) {
    const CCadFontMge& fonts = CCadFontMge::GetInstance();
    struct TCase {
        const wchar_t* name;
        int trueType;
        int source;
        const wchar_t* origin;
    };
    // Disk comes before the server list: 1 means local, 0 offered by the server and -1 unknown.
    // For 0 the origin takes the spelling of the list and not that of the request, so GBCBIG.SHX
    // gives gbcbig.shx, and the face simhei gives the file name SimHei.ttf.
    const TCase cases[] = {
        {L"txt.shx", 0, 1, L""},               // on disk and listed: local
        {L"GBCBIG.SHX", 0, 0, L"gbcbig.shx"},  // listed
        {L"gbcbig", 0, 0, L"gbcbig.shx"},      // tried with the extensions met on disk
        {L"simhei", 1, 0, L"SimHei.ttf"},      // by the listed face name
        {L"simhei.ttf", 1, 0, L"SimHei.ttf"},
        {L"evil.shx", 0, -1, L""},  // a listed name that climbs out of the folder is dropped
        {L"good.shx", 0, -1, L""},  // and so is one whose server name does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(np::PosixPath(c.name));
        std::wstring origin;
        EXPECT_EQ(fonts.CheckFontSource(c.name, c.trueType, origin), c.source);
        EXPECT_EQ(origin, c.origin);
    }
}

TEST_F(FontFolders, FontListStartsWithTheDefaultPairThenShxPairsThenFaces) {
    const auto list = CCadFontMge::GetInstance().GetFontList();
    ASSERT_GE(list.size(), 2u);
    // The default pair stands at the front even though the fixture creates neither of its files.
    EXPECT_EQ(list[0]->name, L"DovOvIvo");
    EXPECT_EQ(list[0]->fontFile, L"DovOvIvoUni.shx");
    EXPECT_EQ(list[0]->bigFontFile, L"DovOvIvoBig.shx");
    EXPECT_EQ(list[1]->name, L"HZTXT");
    // HZTXT.shx is on disk, but its partner tssdeng.shx is not, so a pair is listed when its big
    // font is present.
    EXPECT_EQ(list[1]->fontFile, L"tssdeng.shx");
    EXPECT_EQ(list[1]->bigFontFile, L"HZTXT.shx");
    if (m_haveDejaVu) {
        // Exactly three entries: shape fonts such as txt.shx that belong to no pair get none, nor
        // does simsun.ttf, whose placeholder content holds no face name.
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[2]->name, L"DejaVu Sans");
        EXPECT_EQ(list[2]->fontFile, L"DejaVuSans.ttf");
        EXPECT_EQ(list[2]->kind, 1);
    }
}

TEST_F(FontFolders, DownloadRequestsAreAnsweredAtOnce) {
    struct TCase {
        const wchar_t* name;
        const wchar_t* answeredName;
        int ok;
    };
    // No fetcher is installed in this fixture, so a font that is only on the server list is
    // answered with 0 straight away, though already under its listed name. A local font is
    // answered with 1 under the name as requested.
    const TCase cases[] = {
        {L"TXT.SHX", L"TXT.SHX", 1}, {L"nothing.shx", L"nothing.shx", 0}, {L"GBCBIG.SHX", L"gbcbig.shx", 0}};
    for (const auto& c : cases) {
        int calls = 0;
        std::wstring name;
        // Starts at a value that is neither answer, so a callback that was not called cannot pass
        // for a failure.
        int ok = -1;
        CCadFontMge::GetInstance().RequestFontDownload(c.name,
                                                       [&](std::shared_ptr<std::wstring> n, int result) {
                                                           ++calls;
                                                           name = *n;
                                                           ok = result;
                                                       });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(name, c.answeredName);
        EXPECT_EQ(ok, c.ok);
    }
}

// Font downloads through an installed fetcher on a headless UI thread with the test clock. The
// fetcher of each server name waits until the test lets it go, then writes the file or fails.
class FontDownloads : public FontFolders {
protected:
    // The folders come first, then the headless display and its clock, then the window that
    // carries tasks to the UI thread. Downloads report through that window, so it must exist
    // before a test requests one.
    void SetUp() override {
        FontFolders::SetUp();
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        np::win::test::UseTestClock(true);
        ASSERT_TRUE(CreateUIAsyncWindow());
        // Runs on download threads and captures the fixture, so none of these calls may still be
        // running when the fixture goes. That is why the tear-down waits for them.
        SetFontFileFetcher([this](const std::wstring& server, const std::wstring& dest) {
            std::unique_lock lock(m_mutex);
            ++m_started;
            m_changed.notify_all();
            // The condition is tested under the lock before waiting, so a server name that was
            // opened before its fetch began is not missed.
            m_changed.wait(lock, [&] { return m_open.count(server) || m_openAll; });
            // A failing fetch returns before the file is created, so nothing is left at the
            // destination.
            if (m_failing.count(server)) {
                return false;
            }
            std::ofstream(np::ResolvePath(dest), std::ios::binary) << "font bytes";
            return true;
        });
    }
    // The order matters: blocked fetches are released first, then waited for, then the fetcher and
    // the remaining UI tasks are removed, and only then does the base class delete the folders.
    // Without the release, the wait would run to its limit.
    void TearDown() override {
        OpenAll();
        // Let every detached download post its end before the fixture's folders go, also the late ones
        // already reported failed: one arriving in the next test would make its font local there.
        Pump([&] {
            // Both counters are needed. A download reported failed after its time limit gives up
            // its slot while its thread may still be fetching, so no running downloads alone does
            // not mean that all threads are finished.
            const CCadFontMge& fonts = CCadFontMge::GetInstance();
            return fonts.RunningDownloads() == 0 && fonts.FetchesInFlight() == 0;
        });
        np::win::test::PumpUntilIdle();
        SetFontFileFetcher(nullptr);
        ClearUIAsyncTasks(true);
        FontFolders::TearDown();
    }
    // The failure mark is set under the same lock as the opening, so a fetch that wakes up sees
    // both together and cannot take the wrong branch.
    void Open(const std::wstring& server, bool fail = false) {
        std::lock_guard lock(m_mutex);
        m_open.insert(server);
        if (fail) {
            m_failing.insert(server);
        }
        m_changed.notify_all();
    }
    // Lets every fetch go on, including one that starts later and whose server name was not
    // opened.
    void OpenAll() {
        std::lock_guard lock(m_mutex);
        m_openAll = true;
        m_changed.notify_all();
    }
    int Started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    // Runs posted UI tasks in real time (the test clock stands still) until pred holds, at most 10 s.
    static bool Pump(const std::function<bool()>& pred) {
        // Tasks are run before the condition is tested, so an answer that is already posted counts
        // at once. 2000 rounds of 5 ms give the limit.
        for (int i = 0; i < 2000; ++i) {
            np::win::test::PumpUntilIdle();
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    struct TAnswer {
        int calls = 0;
        std::wstring name;
        int ok = -1;
    };
    // The callback holds a reference, so the answer must stay at the same address until the
    // download has reported. A vector of answers therefore has to have its full size before the
    // first request.
    static CCadFontMge::DownloadCallback Record(TAnswer& answer) {
        return [&answer](std::shared_ptr<std::wstring> name, int ok) {
            ++answer.calls;
            answer.name = *name;
            answer.ok = ok;
        };
    }

    // Guards the sets, the flag and the counter below, which the test thread and the download
    // threads share. One condition variable serves both the start of a fetch and its release.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::wstring> m_open, m_failing;
    bool m_openAll = false;
    int m_started = 0;
};

TEST_F(FontDownloads, ListedFontsArriveLaterUnderTheirListedNameAndBecomeLocal) {
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    TAnswer big, face, again, unlisted;
    fonts.RequestFontDownload(L"GBCBIG.SHX", Record(big));
    fonts.RequestFontDownload(L"simhei.ttf", Record(face));
    fonts.RequestFontDownload(L"nothing.shx", Record(unlisted));
    EXPECT_EQ(unlisted.calls, 1);  // not listed: at once
    EXPECT_EQ(unlisted.ok, 0);
    EXPECT_EQ(big.calls, 0);  // listed: later, on the UI thread
    // Fetches are released by server name, while the answers and the files on disk carry the
    // listed name: g1.shx arrives as gbcbig.shx and h.ttf as SimHei.ttf.
    Open(L"g1.shx");
    Open(L"h.ttf");
    ASSERT_TRUE(Pump([&] { return big.calls && face.calls; }));
    EXPECT_EQ(big.name, L"gbcbig.shx");
    EXPECT_EQ(big.ok, 1);
    EXPECT_EQ(face.name, L"SimHei.ttf");
    EXPECT_EQ(face.ok, 1);
    std::wstring origin;
    EXPECT_EQ(fonts.CheckFontSource(L"gbcbig.shx", 0, origin), 1);
    EXPECT_EQ(fonts.CheckFontSource(L"simhei", 1, origin), 1);
    EXPECT_TRUE(fs::exists(m_root / "download" / "gbcbig.shx"));
    // Local now: a second request is answered at once.
    fonts.RequestFontDownload(L"SimHei.ttf", Record(again));
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.ok, 1);
    // Counting the files also shows that a download leaves no temporary file beside the finished
    // font.
    const auto files = std::distance(fs::directory_iterator(m_root / "download"), fs::directory_iterator());
    EXPECT_EQ(files, 3);  // downloaded.shx, gbcbig.shx, SimHei.ttf
}

TEST_F(FontDownloads, TenRunAtOnceAndASlowOneIsReportedFailedAtTenSecondsButStillArrives) {
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    // Sized in advance, because each callback keeps a reference to its own element.
    std::vector<TAnswer> answers(11);
    for (auto& answer : answers) {
        fonts.RequestFontDownload(L"gbcbig.shx", Record(answer));  // not merged: eleven downloads
    }
    ASSERT_TRUE(Pump([&] { return Started() == 10; }));
    // A real pause gives an eleventh fetch the time to start wrongly; without it the next check
    // could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Started(), 10);
    EXPECT_EQ(fonts.RunningDownloads(), 10);
    // Ten seconds: all ten are reported failed, which frees their slots for the eleventh.
    np::win::test::AdvanceClock(10000);
    np::win::test::PumpUntilIdle();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(answers[i].calls, 1) << i;
        EXPECT_EQ(answers[i].ok, 0) << i;
    }
    // The eleventh fetch can start only now that a slot is free. It is still waiting for its
    // server name, which the ten share with it.
    ASSERT_TRUE(Pump([&] { return Started() == 11; }));
    // The late arrivals install the font without a second report.
    Open(L"g1.shx");
    ASSERT_TRUE(Pump([&] { return answers[10].calls == 1; }));
    EXPECT_EQ(answers[10].ok, 1);
    // The late fetches have to finish before the last check, or a second report could still be on
    // its way when the counts are read.
    ASSERT_TRUE(Pump([&] { return fonts.RunningDownloads() == 0 && fonts.FetchesInFlight() == 0; }));
    std::wstring origin;
    EXPECT_EQ(fonts.CheckFontSource(L"gbcbig.shx", 0, origin), 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(answers[i].calls, 1) << i;
    }
}

TEST_F(FontDownloads, AFailedFetchReportsZeroAndLeavesNoFile) {
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    TAnswer answer;
    fonts.RequestFontDownload(L"gbcbig.shx", Record(answer));
    Open(L"g1.shx", true);
    ASSERT_TRUE(Pump([&] { return answer.calls == 1; }));
    EXPECT_EQ(answer.ok, 0);
    std::wstring origin;
    // The source is still 0 and not -1, so a failed download does not remove the font from the
    // server's offer and it can be requested again.
    EXPECT_EQ(fonts.CheckFontSource(L"gbcbig.shx", 0, origin), 0);  // still on the server
    const auto files = std::distance(fs::directory_iterator(m_root / "download"), fs::directory_iterator());
    EXPECT_EQ(files, 1);  // only downloaded.shx
}

TEST_F(FontFolders, LookupsOnOtherThreadsMeetARescanSafely) {
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            // The font is on disk during every rescan, so an empty answer can only mean that a
            // reader met tables that were being replaced.
            while (!stop) {
                if (CCadFontMge::GetInstance().GetFontFilePath(L"txt.shx", 0).empty()) {
                    ++misses;
                }
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // Each round replaces the tables while four threads read them without pause.
        Reinit();
    }
    stop = true;
    // All readers have ended before the counter is checked, so no miss can come in after the
    // check.
    for (auto& t : readers) {
        t.join();
    }
    // A rescan replaces the tables whole under the guard: a reader sees the old or the new ones.
    EXPECT_EQ(misses.load(), 0);
}

TEST_F(FontFolders, HostServicesFindFontsOnlyInsideTheFontFolders) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    // The services answer with resolved paths, so the expected value goes through the same
    // conversion before the comparison.
    const std::string txt = np::ResolvePath(FontPath("txt.shx"));
    EXPECT_EQ(services->findFile(L"txt", nullptr, OdDbHostAppServices::kFontFile).toUtf8(), txt);
    EXPECT_EQ(services->findFile(L"TXT.SHX", nullptr, OdDbHostAppServices::kFontFile).toUtf8(), txt);
    // A drawing's folder part never leads anywhere: only the file name is looked for.
    EXPECT_EQ(services->findFile(OdString(W(m_root / "outside.shx")), nullptr, OdDbHostAppServices::kFontFile)
                  .toUtf8(),
              "");
    EXPECT_EQ(services->findFile(L"../../fonts/txt.shx", nullptr, OdDbHostAppServices::kFontFile).toUtf8(),
              txt);
    // Printer configurations are never taken from the font tables.
    EXPECT_TRUE(services->findFile(L"plot.pc3", nullptr, OdDbHostAppServices::kDefault).isEmpty());
    // Hint 0 answers only what the stock search or the extra folders find.
    EXPECT_TRUE(services->findFile(L"txt.shx", nullptr, OdDbHostAppServices::kDefault).isEmpty());

    Touch(m_root / "extra" / "hatch.pat");
    // The empty entry must be passed over and not taken as a folder to search.
    services->AddSearchFolders({L"", W(m_root / "extra")});
    EXPECT_EQ(services->findFile(L"hatch.pat", nullptr, OdDbHostAppServices::kPatternFile).toUtf8(),
              np::ResolvePath(W(m_root / "extra" / "hatch.pat")));
    EXPECT_TRUE(services->findFile(L"other.pat", nullptr, OdDbHostAppServices::kPatternFile).isEmpty());
}

// Writes one text value, creating the key.
void SetRegistryText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    // An empty name is passed as null, which writes the default value of the key. The size counts
    // the closing zero character, as a text value in the registry requires.
    ASSERT_EQ(RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

// Another CAD program's profile on the machine: its folders are searched for printer files,
// textures, support files and fonts, and its font mapping file is the one used.
TEST_F(FontFolders, HostServicesSearchTheFoldersOfAnotherProgramsProfile) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    // The same services object is used again once the profile exists, so an early search without a
    // result must not settle the later ones.
    EXPECT_TRUE(services->findFile(L"office.pc3", nullptr, OdDbHostAppServices::kDefault).isEmpty());

    // The registry is redirected into the fixture's own folder, so the test neither reads nor
    // changes the settings of the machine and starts with no keys.
    const std::string registry = (m_root / "reg").string();
    fs::create_directories(registry);
    ::setenv("NP_REGISTRY_DIR", registry.c_str(), 1);
    // Resets the variable in its destructor, so the redirection also ends when a failed assertion
    // leaves the test early.
    struct Restore {
        ~Restore() { ::unsetenv("NP_REGISTRY_DIR"); }
    } restore;
    EXPECT_TRUE(GetAcadProfileKey().empty());

    const std::wstring base = L"SOFTWARE\\Autodesk\\AutoCAD";
    // The key is found step by step: CurVer under the base names the release, and CurVer under
    // that release names the product key below it. Together they give the version key that the
    // profiles hang from.
    SetRegistryText(HKEY_CURRENT_USER, base, L"CurVer", L"R24.0");
    SetRegistryText(HKEY_CURRENT_USER, base + L"\\R24.0", L"CurVer", L"ACAD-4101:804");
    const std::wstring version = base + L"\\R24.0\\ACAD-4101:804";
    // The profiles key has no default value: its only sub-key names the profile.
    const std::wstring profile = version + L"\\Profiles\\<<Unnamed Profile>>";
    // The version is known by now, but it has no profile below it, so the key is still empty.
    EXPECT_EQ(GetAcadProfileKey(), L"");
    // Writing a value in the General key also creates the keys above it, and that is what makes
    // the profile appear.
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\General", L"PrinterConfigDir", W(m_root / "plotters"));
    EXPECT_EQ(GetAcadProfileKey(), profile);

    ::setenv("NP_PROFILE_TEST_HOME", (m_root / "home").c_str(), 1);
    // The folder is stored with an environment variable in percent signs, which has to be expanded
    // before the folder is searched.
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\General", L"PrinterStyleSheetDir",
                    L"%NP_PROFILE_TEST_HOME%/styles");
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\General", L"PrinterDescDir",
                    W(m_root / "plotters" / "pmp"));
    // The list is split at semicolons. It begins with a folder that does not exist, followed by an
    // empty entry, and both must be passed over on the way to the two real folders.
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\General", L"ACAD",
                    W(m_root / "missing") + L";;" + W(m_root / "support1") + L";" + W(m_root / "support2"));
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\General", L"AVEMAPS", W(m_root / "textures"));
    SetRegistryText(HKEY_CURRENT_USER, profile + L"\\Editor Configuration", L"FontMappingFile",
                    W(m_root / "support1" / "acad.fmp"));
    // The install folder is read from the machine-wide root under the same version path, while the
    // profile's values are the current user's.
    SetRegistryText(HKEY_LOCAL_MACHINE, version, L"AcadLocation", W(m_root / "install"));

    Touch(m_root / "plotters" / "office.pc3");
    Touch(m_root / "home" / "styles" / "mono.ctb");
    Touch(m_root / "plotters" / "pmp" / "office.pmp");
    Touch(m_root / "support1" / "hatch.pat");
    // The same file name in both support folders shows which one is searched first.
    Touch(m_root / "support2" / "hatch.pat");
    Touch(m_root / "support2" / "special.shx");
    Touch(m_root / "textures" / "brick.jpg");
    Touch(m_root / "install" / "UserDataCache" / "Support" / "late.pat");

    struct TCase {
        const wchar_t* name;
        OdDbHostAppServices::FindFileHint hint;
        fs::path expected;  // empty: not found
    };
    // The hint picks the folders to search: printer files come under the default hint and are told
    // apart by extension, while patterns, fonts and textures have hints of their own.
    const TCase cases[] = {
        {L"office.pc3", OdDbHostAppServices::kDefault, m_root / "plotters" / "office.pc3"},
        {L"other.pc3", OdDbHostAppServices::kDefault, {}},
        {L"mono.ctb", OdDbHostAppServices::kDefault, m_root / "home" / "styles" / "mono.ctb"},
        {L"office.pmp", OdDbHostAppServices::kDefault, m_root / "plotters" / "pmp" / "office.pmp"},
        // The first folder of the list that holds the file wins; missing and empty entries are passed over.
        {L"hatch.pat", OdDbHostAppServices::kPatternFile, m_root / "support1" / "hatch.pat"},
        {L"special", OdDbHostAppServices::kFontFile, m_root / "support2" / "special.shx"},
        // A texture is looked for by its file name alone, whatever folders the drawing names.
        {L"C:\\maps\\brick.jpg", OdDbHostAppServices::kTextureMapFile, m_root / "textures" / "brick.jpg"},
        {L"bricks/brick.jpg", OdDbHostAppServices::kTextureMapFile, m_root / "textures" / "brick.jpg"},
        {L"stone.jpg", OdDbHostAppServices::kTextureMapFile, {}},
        // The program's own fonts still answer, and the install folder comes last.
        {L"txt", OdDbHostAppServices::kFontFile, m_root / "fonts" / "txt.shx"},
        {L"late.pat", OdDbHostAppServices::kPatternFile,
         m_root / "install" / "UserDataCache" / "Support" / "late.pat"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.name));
        const OdString found = services->findFile(OdString(c.name), nullptr, c.hint);
        // An empty expected path stands for an empty answer and is compared as such, without being
        // resolved to a path.
        EXPECT_EQ(found.toUtf8(), c.expected.empty() ? std::string() : np::ResolvePath(W(c.expected)));
    }
    EXPECT_EQ(services->getFontMapFileName(), OdString(W(m_root / "support1" / "acad.fmp")));
    ::unsetenv("NP_PROFILE_TEST_HOME");
}

TEST_F(FontFolders, SubstituteFontsFollowTheFontType) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    const std::string uni = np::ResolvePath(FontPath("ALLINONEUNI.SHX"));
    const std::string big = np::ResolvePath(FontPath("allinonebig.shx"));
    // A missing TrueType font is replaced by the shape font too, so the type only decides between
    // the ordinary substitute and the big font. A font that is present is returned itself.
    EXPECT_EQ(services->getSubstituteFont(L"missing.shx", OdDbHostAppServices::kFontTypeTrueType).toUtf8(),
              uni);
    EXPECT_EQ(services->getSubstituteFont(L"missing.shx", OdDbHostAppServices::kFontTypeShx).toUtf8(), uni);
    EXPECT_EQ(services->getSubstituteFont(L"missingbig.shx", OdDbHostAppServices::kFontTypeBig).toUtf8(),
              big);
    EXPECT_EQ(services->getSubstituteFont(L"txt", OdDbHostAppServices::kFontTypeShx).toUtf8(),
              np::ResolvePath(FontPath("txt.shx")));

    // A Korean character has no substitute until whgtxt.shx is on disk and the folders have been
    // scanned again; the answer is empty and not some font without the character.
    EXPECT_TRUE(services->getSubstituteFontByChar(L"txt.shx", L'\xAC00', nullptr).isEmpty());
    Touch(m_root / "fonts" / "whgtxt.shx");
    Reinit();
    EXPECT_EQ(services->getSubstituteFontByChar(L"txt.shx", L'\xAC00', nullptr), OdString(L"whgtxt.shx"));
    // The substitute depends on the character: a plain letter gives the big font and the subscript
    // two gives the other one. The answers are bare file names, not full paths as from
    // getSubstituteFont.
    EXPECT_EQ(services->getSubstituteFontByChar(L"txt.shx", L'A', nullptr), OdString(L"allinonebig.shx"));
    EXPECT_EQ(services->getSubstituteFontByChar(L"txt.shx", L'\x2082', nullptr),
              OdString(L"ALLINONEUNI.SHX"));
}

TEST(HostServices, ProgressReportsEachPercentOnceAndHundredAtStop) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    std::vector<std::pair<int, int>> reports;
    services->SetProgressCallback([&](int kind, int percent) { reports.emplace_back(kind, percent); });
    // Without a limit there is nothing to take a percentage of, so the step must be ignored.
    services->meterProgress();  // no limit yet: nothing
    services->start(L"Loading from file x.dwg");
    services->setLimit(3);
    for (int i = 0; i < 3; ++i) {
        services->meterProgress();
    }
    services->stop();
    // With a limit of 3 the steps give 100/3 = 33, 200/3 = 66 and 100, rounded down. The third
    // step already reports 100, so the stop adds no second one. Kind 2 follows from the text
    // passed to start.
    const std::vector<std::pair<int, int>> expected = {{2, 33}, {2, 66}, {2, 100}};
    EXPECT_EQ(reports, expected);
}

// A save of a drawing made through the program's services moves the save box's bar while it writes:
// the writing phase's percents come before its end, and the end is 100.
TEST(HostServices, ASaveReportsItsWritingBeforeItsEnd) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    std::vector<std::pair<int, int>> reports;
    services->SetProgressCallback([&](int kind, int percent) { reports.emplace_back(kind, percent); });
    // The drawing has to be created through these services, since its save reports to the callback
    // of the services it belongs to.
    OdDbDatabasePtr db = services->createDatabase(true);
    {
        // The inner block releases the model space before the drawing is saved.
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        // This many lines make the save long enough to report several percentages on the way.
        for (int i = 0; i < 30000; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setEndPoint(OdGePoint3d(i, 10, 0));
            ms->appendOdDbEntity(line.get());
        }
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("np-save-progress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& [type, name] : {std::pair{OdDb::kDwg, "a.dwg"}, std::pair{OdDb::kDxf, "a.dxf"}}) {
        SCOPED_TRACE(name);
        // Drops the reports of the creation or of the format before, so each format is judged by
        // its own.
        reports.clear();
        ASSERT_EQ(db->writeFile(OdString::fromUtf8((dir / name).string()), type, OdDb::vAC32), eOk);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), std::make_pair(4, 100));
        int between = 0;
        for (const auto& [kind, percent] : reports) {
            EXPECT_EQ(kind, 4);
            // Adds 1 for a report strictly between the two ends, so 0 and 100 alone do not count
            // as movement.
            between += percent > 0 && percent < 100;
        }
        EXPECT_GE(between, 2) << "the bar moves while the drawing is written";
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(HostServices, PhaseKindsByText) {
    // The phase is recognised by its wording without regard to case, and text that follows, such
    // as a file name, does not matter. Unknown text gives 0, a kind that MapKitProgress does not
    // report.
    const std::pair<const wchar_t*, int> cases[] = {{L"Loading handles", 1},     {L"loading from a.dwg", 2},
                                                    {L"Database conversion", 3}, {L"Saving to b", 4},
                                                    {L"Importing PDF", 5},       {L"DWF package loading", 6},
                                                    {L"Regenerating", 0}};
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(CQZDbHostAppServices::PhaseKindOf(text), kind) << np::PosixPath(text);
    }
}

TEST(HostServices, BitmapDeviceByFlags) {
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    EXPECT_TRUE(services->gsBitmapDevice(nullptr, nullptr, 10));
    EXPECT_TRUE(services->gsBitmapDevice(nullptr, nullptr, 0));
    EXPECT_FALSE(services->gsBitmapDevice(nullptr, nullptr, 6));
    EXPECT_EQ(services->product(), OdString(L"Mirel Planora Application"));
}

TEST(KitContext, ModulesOfTheMapLoadAndMissingOnesStayNull) {
    CODAContext* context = CODAContext::GetInstance();
    EXPECT_EQ(context, CODAContext::GetInstance());
    for (const wchar_t* name : {L"WinOpenGL.txv", L"WinDirectX.txv", L"WinBitmap.txv", L"TD_SvgExport"}) {
        // Modules are found by name, with or without a file extension.
        EXPECT_TRUE(odrxDynamicLinker()->loadModule(name, true)) << np::PosixPath(name);
    }
    // A name that the map does not hold gives a null module, so callers have to test the result.
    EXPECT_FALSE(odrxDynamicLinker()->loadModule(L"ThreadPool", true));
    // The kit's importers, the PDF-to-raster services and the DWF writer are modules of the map.
    EXPECT_TRUE(context->m_pdfImportModule);
    EXPECT_TRUE(odrxDynamicLinker()->loadApp(L"TD_Dwf7Import", true));
    EXPECT_TRUE(odrxDynamicLinker()->loadApp(L"TD_Dwf7Export", true));
    EXPECT_FALSE(OdPdfToRasterServices::cast(context->m_pdfToRasterModule.get()).isNull());
    // Big fonts are recognised with and without the extension.
    EXPECT_EQ(odrxBigFontIndex(L"gbcbig.shx"), 5);
    EXPECT_EQ(odrxBigFontIndex(L"whgtxt"), 3);
}

TEST(KitContext, GraphicsModuleWarmUp) {
    // The result is 1 when the graphics module could be loaded and 0 when its name is unknown.
    EXPECT_EQ(InitMultiThreadRender(L"WinOpenGL.txv"), 1);
    EXPECT_EQ(InitMultiThreadRender(L"NoSuchModule.txv"), 0);
}

TEST(KitContext, DatabaseWithoutProgramServicesRendersNothing) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    // A drawing created without the program's services is refused with a null image, which callers
    // have to expect.
    EXPECT_EQ(RenderDatabaseToImage(db.get(), 32, 32), nullptr);
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::createObject();
    // Created through the services, the same kind of empty drawing can be rendered. Width and
    // height differ so that a mix-up of the two would show.
    OdDbDatabasePtr own = services->createDatabase(true);
    auto image = RenderDatabaseToImage(own.get(), 32, 24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(image->Height(), 24);
    EXPECT_EQ(image->Kind(), CQZImageData::kBgr24);
}

TEST(DebugLog, LinesOnlyWhileSwitchedOn) {
    const fs::path file = fs::temp_directory_path() / ("kithost_debuglog_" + std::to_string(::getpid()));
    fs::remove(file);
    np::SetDebugOutputSink(np::DebugSink::File, file.string());
    // The switch holds for the whole process, so its state is remembered here and put back after
    // the last line is logged.
    const bool before = IsKitDebugLogOn();
    SetKitDebugLogOn(false);
    // This line is written while the log is off and must leave no trace in the file, not even a
    // prefix.
    LogDebug(L"hidden %s", L"x");
    SetKitDebugLogOn(true);
    // An empty message still gives a line with the prefix alone, the first one expected below.
    LogDebug(L"");
    LogDebug(L"Create thread fail: %d", 5);
    LogDebugA("%s", "/tmp/a b.dwg");
    SetKitDebugLogOn(before);
    // Output goes back to the error stream before the file is read and removed, so nothing later
    // is written to it.
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    // Read as binary so that the carriage return and line feed ending each line are compared
    // exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Planora--\r\nPlanora--Create thread fail: 5\r\nPlanora--/tmp/a b.dwg\r\n");
    fs::remove(file);
}

}  // namespace
