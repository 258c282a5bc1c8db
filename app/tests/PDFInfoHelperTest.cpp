// The PDF information service on PDFs written by the test: the answers, the cache of page counts and
// the hand-over to the UI thread.
#include "app/PDFInfoHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/pdfimport/tests/MiniPdf.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"

namespace fs = std::filesystem;
namespace td = np::win::test;

namespace {

// Each test works in a folder named after itself, so tests running side by side do not touch each
// other's files.
class PDFInfoHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(testing::TempDir()) /
                ("pdfinfo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left; a missing folder is no error for
        // remove_all.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up cannot fail the test.
        fs::remove_all(m_dir, ignored);
    }
    // Every page has the same small content, so the page count alone decides the file size. The
    // name is taken as UTF-8, and an existing file of that name is overwritten.
    fs::path WritePdf(const std::string& name, int pages) {
        std::vector<std::string> contents(std::size_t(pages), "0 g 1 1 m 5 5 l S");
        const std::string bytes = np_test::MakePdf(contents);
        const fs::path p = m_dir / fs::u8path(name);
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }
    static std::wstring W(const fs::path& p) { return np::WidePath(p.string()); }
    fs::path m_dir;
};

TEST_F(PDFInfoHelperTest, AnUnchangedFileIsOpenedOnceWhateverTheCaseOfItsPath) {
    CPDFInfoHelper helper;
    const fs::path pdf = WritePdf("plan.pdf", 4);
    // The same file under a name in other letters, as a file system that ignores case would see it.
    const fs::path upper = m_dir / "PLAN.PDF";
    // A hard link is a second name for the same data, so size and modification time agree under
    // both names and only the letters of the path differ.
    fs::create_hard_link(pdf, upper);
    auto first = helper.MakeInfo(W(pdf));
    auto second = helper.MakeInfo(W(upper));
    auto third = helper.MakeInfo(W(pdf));
    // Three requests and one load: the cache compares paths without regard to case. The names
    // checked below still follow the path of each request and not the cached entry.
    EXPECT_EQ(1, helper.DocumentLoads());
    for (const auto& info : {first, second, third}) {
        EXPECT_EQ(0, info->status);
        EXPECT_EQ(4, info->pageCount);
        EXPECT_EQ(1, info->firstPage);
        EXPECT_EQ(4, info->lastPage);
        EXPECT_EQ(std::int64_t(fs::file_size(pdf)), info->size);
        EXPECT_FALSE(info->sizeText.empty());
    }
    EXPECT_EQ(L"plan.pdf", first->name);
    EXPECT_EQ(L"PLAN.PDF", second->name);
    EXPECT_NE(first.get(), third.get()) << "each answer is a record of its own";

    // Replaced by a file of another size: opened again, with its own count.
    WritePdf("plan.pdf", 7);
    auto changed = helper.MakeInfo(W(pdf));
    EXPECT_EQ(2, helper.DocumentLoads());
    EXPECT_EQ(7, changed->pageCount);
    // The same size but a later time: opened again too.
    fs::last_write_time(pdf, fs::last_write_time(pdf) + std::chrono::hours(1));
    helper.MakeInfo(W(pdf));
    EXPECT_EQ(3, helper.DocumentLoads());
}

TEST_F(PDFInfoHelperTest, FilesThatCannotBeReadAnswerMinusOneAndAreNotCached) {
    CPDFInfoHelper helper;
    auto missing = helper.MakeInfo(W(m_dir / "none.pdf"));
    EXPECT_EQ(-1, missing->status);
    EXPECT_EQ(0, missing->size);
    EXPECT_EQ(L"none.pdf", missing->name);

    const fs::path bad = m_dir / "bad.pdf";
    std::ofstream(bad) << "not a pdf";
    auto notPdf = helper.MakeInfo(W(bad));
    EXPECT_EQ(-1, notPdf->status);
    // The size is filled in even though opening fails: "not a pdf" is nine bytes long.
    EXPECT_EQ(9, notPdf->size);
    helper.MakeInfo(W(bad));
    // Both loads belong to bad.pdf, one for each try; the missing file adds none.
    EXPECT_EQ(2, helper.DocumentLoads()) << "a failure is tried again";

    const fs::path plain = WritePdf("plain.pdf", 2);
    const fs::path locked = m_dir / "locked.pdf";
    const std::string command =
        "mutool clean -E aes-128 -U secret -O owner '" + plain.string() + "' '" + locked.string() + "' >/dev/null 2>&1";
    // The encrypted file is checked only where mutool runs and succeeds; elsewhere the block is
    // skipped and the test goes on.
    if (std::system(command.c_str()) == 0) {
        auto info = helper.MakeInfo(W(locked));
        EXPECT_EQ(-1, info->status);
        // Without the password there is no page count, but the size is still reported, unlike for
        // a missing file.
        EXPECT_EQ(0, info->pageCount);
        EXPECT_GT(info->size, 0);
    }
    EXPECT_EQ(L"justaname.pdf", helper.MakeInfo(L"justaname.pdf")->name) << "no separator: the whole path";
    EXPECT_EQ(L"b.pdf", helper.MakeInfo(L"C:\\a/x\\b.pdf")->name) << "the last backslash counts first";
}

TEST_F(PDFInfoHelperTest, APathOutsideTheBasicPlaneLoads) {
    CPDFInfoHelper helper;
    const fs::path pdf = WritePdf("\xF0\xA0\x80\x80图纸.pdf", 3);  // U+20000, then Chinese
    const std::wstring path = W(pdf);
    // This needs a wchar_t of 32 bits, where U+20000 is a single element. It makes sure the
    // character survived the conversion before the load is tried.
    ASSERT_NE(std::wstring::npos, path.find(wchar_t(0x20000)));
    auto info = helper.MakeInfo(path);
    EXPECT_EQ(0, info->status);
    EXPECT_EQ(3, info->pageCount);
}

TEST_F(PDFInfoHelperTest, AnswersComeOnTheUiThreadAndNoneAfterStop) {
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    // The window is created on this thread and before Start, so this is the thread on which
    // answers are expected.
    ASSERT_TRUE(CreateUIAsyncWindow());
    const fs::path pdf = WritePdf("a.pdf", 2);
    CPDFInfoHelper helper;
    helper.Start();
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::shared_ptr<TPDFFileInfo>> answers;
    bool onUi = true;
    helper.RequestPDFInfo(W(pdf), [&](std::shared_ptr<TPDFFileInfo> info) {
        // The flag can only go from true to false, so one answer on a wrong thread is remembered.
        onUi = onUi && std::this_thread::get_id() == ui;
        answers.push_back(info);
    });
    // Answers are delivered only while this thread pumps, so waiting alone would never end. The
    // loop gives up after 2000 rounds of 5 ms, about ten seconds.
    for (int i = 0; i < 2000 && answers.empty(); ++i) {
        td::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(1u, answers.size());
    EXPECT_TRUE(onUi);
    EXPECT_EQ(2, answers[0]->pageCount);

    // Requests queued, and answers already on their way, are dropped by Stop.
    int late = 0;
    for (int i = 0; i < 20; ++i)
        helper.RequestPDFInfo(W(pdf), [&](std::shared_ptr<TPDFFileInfo>) { ++late; });
    // Sleeping without pumping gives the worker time to finish some requests, whose answers then
    // wait for this thread. Pumping after Stop shows that none of them is delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    helper.Stop();
    td::PumpUntilIdle();
    EXPECT_EQ(0, late);
    ClearUIAsyncTasks(true);
}

}  // namespace
