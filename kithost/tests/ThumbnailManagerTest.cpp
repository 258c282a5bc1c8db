// The thumbnail manager with real worker processes of the program, its record store in a temporary
// folder, and the UI thread driven by the headless backend on the test clock.
#include "kithost/ThumnailImageMge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CadFileMge.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "platform/core/Process.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

namespace fs = std::filesystem;
namespace td = np::win::test;

namespace {

TEST(ThumbnailKey, FoldsOnlyAsciiLettersOfThePath) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    // Letters a to z match their capitals, but another kind of slash or another case of é gives a
    // different key, so such paths count as separate thumbnails.
    const Case cases[] = {
        {L"c:\\d\\a.dwg", L"C:\\D\\A.dwg", true},
        {L"c:\\d\\a.dwg", L"c:/d/a.dwg", false},
        {L"c:\\é\\a.dwg", L"c:\\É\\a.dwg", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeThumbnailKey(c.a, 200, 150) == MakeThumbnailKey(c.b, 200, 150), c.same) << WideToUtf8(c.a);
    }
    EXPECT_EQ(MakeThumbnailKey(L"C:\\d\\a.dwg", 200, 150), "C:\\D\\A.DWG_vedirir_*?_200_150");
    // The separator between the sizes matters: without it both keys would end in 20150.
    EXPECT_NE(MakeThumbnailKey(L"a.dwg", 20, 150), MakeThumbnailKey(L"a.dwg", 201, 50));
}

class ThumbnailManagerTest : public ::testing::Test {
protected:
    // The headless backend is chosen before the UI window is made, and the store exists before
    // m_setup points to it. Process id and counter, as in 1234_0 and 1234_1, give each test its
    // own folder, mutex and share names, which keeps parallel runs and earlier tests out of the
    // way.
    void SetUp() override {
        static int counter = 0;
        const std::string suffix = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
        m_dir = fs::temp_directory_path() / ("np_thumbmge_" + suffix);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "ThumImg");
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        ASSERT_TRUE(CreateUIAsyncWindow());
        m_storeSetup.dbFolder = Utf8ToWide((m_dir / "DB").string());
        m_storeSetup.templateFolder = Utf8ToWide((m_dir / "none").string());
        m_storeSetup.mutexName = Utf8ToWide("np_test_thumb_mutex_" + suffix);
        m_storeSetup.shareName = Utf8ToWide("np_test_thumb_share_" + suffix);
        m_store = std::make_unique<CCadFileMge>(m_storeSetup);
        m_setup.store = m_store.get();
        m_setup.folder = Utf8ToWide((m_dir / "ThumImg").string()) + L"/";
        m_setup.program = Utf8ToWide(NP_PROGRAM_PATH);
        const fs::path source = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2013.dwg";
        if (!fs::exists(source)) {
            // A skip in SetUp leaves out the test body, but TearDown still runs.
            GTEST_SKIP() << "the shared drawings are missing";
        }
        // A copy, because one of the tests overwrites the drawing.
        fs::copy_file(source, m_dir / "a.dwg");
        m_drawing = Utf8ToWide((m_dir / "a.dwg").string());
    }
    // The managers go first, as their setup holds a raw pointer to the store. UI tasks still
    // queued are dropped before the store goes too.
    void TearDown() override {
        m_managers.clear();
        ClearUIAsyncTasks(true);
        m_store.reset();
        td::UseTestClock(false);
        fs::remove_all(m_dir);
    }

    // Each call adds another manager on the same store and folder, which stands for a new run with
    // empty memory. It is built from m_setup as it is now, so a test changes the setup beforehand.
    // The unique_ptr keeps the returned reference valid when the vector grows.
    CThumnailImageMge& Manager() {
        m_managers.push_back(std::make_unique<CThumnailImageMge>(m_setup));
        return *m_managers.back();
    }

    // Callbacks record what they got; an entry per call.
    struct TAnswers {
        // A failed request is an entry with a null pointer, so the size counts the calls and the
        // pointer tells whether there was a picture.
        std::vector<std::shared_ptr<CQZGpBitmap>> got;
    };
    // The callback holds a reference, so answers must live as long as a call can come.
    ThumbnailCallback Into(TAnswers& answers) {
        return [&answers](std::shared_ptr<CQZGpBitmap> bitmap) { answers.got.push_back(std::move(bitmap)); };
    }
    // Pumps the UI thread while it waits, because the answers of finished workers arrive there.
    bool WaitFor(const std::function<bool()>& pred, int ms = 60000) { return td::PumpUntil(pred, ms); }

    std::vector<fs::path> Pngs() {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(m_dir / "ThumImg")) {
            if (e.path().extension() == ".png") {
                out.push_back(e.path());
            }
        }
        return out;
    }

    fs::path m_dir;
    TCadFileMgeSetup m_storeSetup;
    std::unique_ptr<CCadFileMge> m_store;
    TThumbnailMgeSetup m_setup;
    std::vector<std::unique_ptr<CThumnailImageMge>> m_managers;
    std::wstring m_drawing;
};

TEST_F(ThumbnailManagerTest, TwoRequestersShareOneWorkerAndOneBitmapAndTheRecordServesTheNextRun) {
    CThumnailImageMge& mge = Manager();
    TAnswers first, second;
    // The addresses of these variables identify the requesters; the tests do not use their values.
    int r1 = 0, r2 = 0;
    mge.RequestThumbnail(m_drawing, 120, 90, Into(first), &r1);
    // Both requests are queued before Start, so the second joins the item of the first instead of
    // finding it finished.
    mge.RequestThumbnail(m_drawing, 120, 90, Into(second), &r2);
    mge.Start();
    ASSERT_TRUE(WaitFor([&] { return first.got.size() == 1 && second.got.size() == 1; }));
    EXPECT_EQ(mge.WorkersStarted(), 1);
    ASSERT_TRUE(first.got[0]);
    EXPECT_EQ(first.got[0], second.got[0]);
    ASSERT_TRUE(first.got[0]->GetBitmap());
    EXPECT_EQ(first.got[0]->GetBitmap()->GetWidth(), 120u);
    EXPECT_EQ(Pngs().size(), 1u);
    // From memory at once.
    TAnswers again;
    mge.RequestThumbnail(m_drawing, 120, 90, Into(again), &r1);
    // There is no wait before this check: the answer has to come within the request call itself.
    EXPECT_EQ(again.got.size(), 1u);

    // A fresh manager (another run) answers from the record without a worker.
    CThumnailImageMge& next = Manager();
    next.Start();
    TAnswers fromRecord;
    next.RequestThumbnail(m_drawing, 120, 90, Into(fromRecord), &r1);
    ASSERT_EQ(fromRecord.got.size(), 1u);
    EXPECT_TRUE(fromRecord.got[0]);
    EXPECT_EQ(next.WorkersStarted(), 0);
}

TEST_F(ThumbnailManagerTest, PathsDifferingInAsciiCaseShareOneWorkerAndRecord) {
    CThumnailImageMge& mge = Manager();
    std::wstring upper = m_drawing;
    for (wchar_t& c : upper) {
        c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    // If nothing had changed, both requests would be the same and the test would prove nothing.
    ASSERT_NE(upper, m_drawing);
    TAnswers asWritten, shouted;
    int r1 = 0, r2 = 0;
    // The worker gets the path of the request that made the queue item: the one that exists here.
    mge.RequestThumbnail(m_drawing, 100, 80, Into(asWritten), &r1);
    mge.RequestThumbnail(upper, 100, 80, Into(shouted), &r2);
    mge.Start();
    ASSERT_TRUE(WaitFor([&] { return asWritten.got.size() == 1 && shouted.got.size() == 1; }));
    EXPECT_TRUE(asWritten.got[0]);
    EXPECT_EQ(asWritten.got[0], shouted.got[0]);
    EXPECT_EQ(mge.WorkersStarted(), 1);
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    ASSERT_EQ(records.size(), 1u);
    // The record keeps the path as the first request spelled it, not the folded form of the key.
    EXPECT_EQ(records.begin()->second->File, WideToUtf8(m_drawing));
}

TEST_F(ThumbnailManagerTest, SameRequesterTwiceGetsOneCallWithTheLastCallback) {
    CThumnailImageMge& mge = Manager();
    TAnswers older, newer;
    int r = 0;
    mge.RequestThumbnail(m_drawing, 64, 64, Into(older), &r);
    // Same path, size and requester address as above, so this replaces the callback instead of
    // adding a requester.
    mge.RequestThumbnail(m_drawing, 64, 64, Into(newer), &r);
    mge.Start();
    ASSERT_TRUE(WaitFor([&] { return newer.got.size() == 1; }));
    // Gives a wrong call to the older callback the chance to arrive before the check.
    td::PumpUntilIdle();
    EXPECT_TRUE(older.got.empty());
    EXPECT_EQ(mge.WorkersStarted(), 1);
}

TEST_F(ThumbnailManagerTest, CancelBeforeTheStartRunsNoWorkerButAnotherRequesterKeepsTheItem) {
    CThumnailImageMge& mge = Manager();
    TAnswers gone, kept, alone;
    int r1 = 0, r2 = 0;
    mge.RequestThumbnail(m_drawing, 50, 40, Into(gone), &r1);
    mge.RequestThumbnail(m_drawing, 50, 40, Into(kept), &r2);
    // Takes the first requester off the 50 x 40 item, which stays for the second. The 60 x 40 item
    // below loses its single requester and goes.
    mge.CancelRequest(m_drawing, 50, 40, &r1);
    mge.RequestThumbnail(m_drawing, 60, 40, Into(alone), &r1);
    mge.CancelRequest(m_drawing, 60, 40, &r1);
    mge.Start();
    ASSERT_TRUE(WaitFor([&] { return kept.got.size() == 1; }));
    // Real time, since a worker is a process and does not follow the test clock. One wrongly
    // started for 60 x 40 would raise the count below to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    td::PumpUntilIdle();
    EXPECT_TRUE(gone.got.empty());
    EXPECT_TRUE(alone.got.empty());
    EXPECT_EQ(mge.WorkersStarted(), 1);
}

TEST_F(ThumbnailManagerTest, ChangedDrawingOrDeletedPictureIsMadeAgain) {
    CThumnailImageMge& mge = Manager();
    mge.Start();
    TAnswers a;
    int r = 0;
    mge.RequestThumbnail(m_drawing, 80, 60, Into(a), &r);
    ASSERT_TRUE(WaitFor([&] { return a.got.size() == 1; }));
    ASSERT_EQ(Pngs().size(), 1u);

    // The picture deleted by hand: a new run makes it again.
    fs::remove(Pngs()[0]);
    // The record is still in the store, so the new manager has to notice that its picture is gone.
    CThumnailImageMge& second = Manager();
    second.Start();
    TAnswers b;
    second.RequestThumbnail(m_drawing, 80, 60, Into(b), &r);
    ASSERT_TRUE(WaitFor([&] { return b.got.size() == 1; }));
    EXPECT_TRUE(b.got[0]);
    EXPECT_EQ(second.WorkersStarted(), 1);

    // The drawing changed on disk (another drawing copied over it).
    fs::copy_file(fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg", m_dir / "a.dwg",
                  fs::copy_options::overwrite_existing);
    CThumnailImageMge& third = Manager();
    third.Start();
    TAnswers c;
    third.RequestThumbnail(m_drawing, 80, 60, Into(c), &r);
    ASSERT_TRUE(WaitFor([&] { return c.got.size() == 1; }));
    EXPECT_EQ(third.WorkersStarted(), 1);
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    // Still one record: the new content took the place of the old for the same path and size, and
    // the MD5 belongs to the file as it is now.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second->MD5, CCadFileMge::ContentKey(m_drawing));
}

TEST_F(ThumbnailManagerTest, RemoveThumbnailsAnswersWaitersEmptyAndDeletesFilesLater) {
    CThumnailImageMge& mge = Manager();
    mge.Start();
    TAnswers small, big;
    int r = 0;
    mge.RequestThumbnail(m_drawing, 40, 30, Into(small), &r);
    // Another size is another item even for the same requester, so both callbacks come.
    mge.RequestThumbnail(m_drawing, 90, 60, Into(big), &r);
    ASSERT_TRUE(WaitFor([&] { return small.got.size() == 1 && big.got.size() == 1; }));
    ASSERT_EQ(Pngs().size(), 2u);

    TAnswers waiting;
    int other = 0;
    mge.Stop();  // nothing is made while the request waits
    mge.RequestThumbnail(m_drawing, 70, 70, Into(waiting), &other);
    mge.RemoveThumbnails(m_drawing);
    // Nothing is pumped in between, so RemoveThumbnails has to answer the waiter before it
    // returns.
    ASSERT_EQ(waiting.got.size(), 1u);
    EXPECT_FALSE(waiting.got[0]);
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    EXPECT_TRUE(records.empty());
    // The records go at once, the files 300 ms later on the test clock: at 299 both are still
    // there, and one more millisecond removes them.
    td::AdvanceClock(299);
    td::PumpUntilIdle();
    EXPECT_EQ(Pngs().size(), 2u);
    td::AdvanceClock(1);
    td::PumpUntilIdle();
    EXPECT_TRUE(Pngs().empty());
    EXPECT_TRUE(mge.PendingDeletes().empty());
}

class HangingWorkerTest : public ThumbnailManagerTest {};

TEST_F(HangingWorkerTest, AWorkerPastItsWaitIsEndedAndTheRequestFails) {
    m_setup.program = Utf8ToWide(NP_HANG_WORKER_PATH);
    // Far below the 20 seconds the test waits, so the failure can come from the manager's own
    // limit.
    m_setup.workerWaitMs = 500;
    CThumnailImageMge& mge = Manager();
    mge.Start();
    TAnswers answer;
    int r = 0;
    mge.RequestThumbnail(m_drawing, 50, 50, Into(answer), &r);
    ASSERT_TRUE(WaitFor([&] { return answer.got.size() == 1; }, 20000));
    EXPECT_FALSE(answer.got[0]);
    EXPECT_EQ(mge.WorkersStarted(), 1);
    std::vector<fs::path> started;
    for (const auto& e : fs::directory_iterator(m_dir / "ThumImg")) {
        if (e.path().extension() == ".started") {
            started.push_back(e.path());
        }
    }
    // The mark shows that the worker really ran; without it, a missing late mark would prove
    // nothing.
    ASSERT_EQ(started.size(), 1u);
    // Had it been left running it would write its late mark after three seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // The late mark shares the stem of the first one: x.started becomes x.late.
    fs::path late = started[0];
    late.replace_extension(".late");
    EXPECT_FALSE(fs::exists(late));
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    // The failed run leaves no record from which a later request could be answered.
    EXPECT_TRUE(records.empty());
}

}  // namespace
