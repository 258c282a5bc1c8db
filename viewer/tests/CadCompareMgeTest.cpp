/*
 * Drives the compare manager, a singleton, with small shell scripts standing in for the comparer
 * program. A test writes two copy files into a private temporary directory, hands them to
 * StartCompare, and then checks how many pairs the manager holds and whether the copies still
 * exist. The program path and the failure box are replaced through global hooks, which outlive a
 * test just as the manager does, so teardown resets them. The last test starts no process and only
 * takes a parameter block apart again.
 */
#include "viewer/docframe/CadCompareMge.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/Process.h"
#include "viewer/mainframe/ConverterLauncher.h"

namespace {

namespace fs = std::filesystem;

class CompareMgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/np-compare-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        // The hook captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SetStartFailureBoxForTest(
            [this](const std::wstring&, const std::wstring& text) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        // Comes first, while the directory still exists: it ends a comparer that is still running
        // and deletes its copies.
        CCadCompareMge::GetInstance().ClearAll();
        SetStartFailureBoxForTest(nullptr);
        SetOwnProgramPathForTest(L"");
        std::error_code ec;
        // With the error code overload a directory that can't be removed doesn't throw out of the
        // teardown.
        fs::remove_all(m_dir, ec);
    }
    std::shared_ptr<TCadCompareRequest> Request(std::uint64_t a, std::uint64_t b) {
        auto r = std::make_shared<TCadCompareRequest>();
        r->doc1 = a;
        r->doc2 = b;
        // The two sources are names only. Just the copies below are created on disk, because their
        // deletion is what the tests look at.
        r->src1 = (m_dir / "a.dwg").wstring();
        r->src2 = (m_dir / "b.dwg").wstring();
        r->real1 = (m_dir / ("copy" + std::to_string(a) + ".dwg")).wstring();
        r->real2 = (m_dir / ("copy" + std::to_string(b) + ".dwg")).wstring();
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // compare starts.
        std::ofstream(fs::path(r->real1)) << "x";
        std::ofstream(fs::path(r->real2)) << "x";
        return r;
    }
    // A stand-in comparer that runs until it is ended.
    void LongRunningProgram() {
        const fs::path script = m_dir / "comparer.sh";
        // exec turns the shell itself into sleep, so ending the started process leaves no child
        // running behind it.
        std::ofstream(script) << "#!/bin/sh\nexec sleep 30\n";
        fs::permissions(script, fs::perms::owner_all);
        SetOwnProgramPathForTest(script.wstring());
    }

    fs::path m_dir;
    std::vector<std::wstring> m_boxes;
};

TEST_F(CompareMgeTest, AStartThatFailsIsReportedRecordsNothingAndDeletesTheCopies) {
    SetOwnProgramPathForTest((m_dir / "missing").wstring());
    auto request = Request(1, 2);
    EXPECT_FALSE(CCadCompareMge::GetInstance().StartCompare(request, true, nullptr));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"关键组件损坏，请联系我司客服！");
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(1), 0u);
    EXPECT_FALSE(fs::exists(fs::path(request->real1)));
    EXPECT_FALSE(fs::exists(fs::path(request->real2)));
}

TEST_F(CompareMgeTest, ALiveCompareIsFoundFromBothDocumentsAndEndedByClearAll) {
    LongRunningProgram();
    auto request = Request(1, 2);
    ASSERT_TRUE(CCadCompareMge::GetInstance().StartCompare(request, false, nullptr));
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(1), 1u);
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(2), 1u);
    EXPECT_TRUE(CCadCompareMge::GetInstance().ActivateDocCouple(2));
    EXPECT_TRUE(CCadCompareMge::GetInstance().ActivateCouple(1, 2));
    // Document 1 is in a live pair, but not with 3: both ids have to match.
    EXPECT_FALSE(CCadCompareMge::GetInstance().ActivateCouple(1, 3));
    EXPECT_TRUE(fs::exists(fs::path(request->real1))) << "the running comparer reads its copies";
    CCadCompareMge::GetInstance().ClearAll();
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(1), 0u);
    EXPECT_FALSE(CCadCompareMge::GetInstance().ActivateDocCouple(1));
    EXPECT_FALSE(fs::exists(fs::path(request->real1))) << "an ended comparer's copies go with it";
    EXPECT_FALSE(fs::exists(fs::path(request->real2)));
}

TEST_F(CompareMgeTest, AnEndedCompareIsForgottenWhenAsked) {
    const fs::path script = m_dir / "quick.sh";
    std::ofstream(script) << "#!/bin/sh\nexit 2\n";
    fs::permissions(script, fs::perms::owner_all);
    SetOwnProgramPathForTest(script.wstring());
    auto request = Request(5, 6);
    ASSERT_TRUE(CCadCompareMge::GetInstance().StartCompare(request, true, nullptr));
    // Gives the script time to exit, so that the next call meets a process that has already ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(CCadCompareMge::GetInstance().ActivateCouple(5, 6));
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(5), 0u);
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(6), 0u);
    EXPECT_FALSE(fs::exists(fs::path(request->real1)));
    EXPECT_FALSE(fs::exists(fs::path(request->real2)));
}

TEST_F(CompareMgeTest, TheBlockCarriesTheRequestSigned) {
    TCadCompareRequest r;
    r.src1 = L"/d/A.dwg";
    r.real1 = L"/tmp/a.dwg";
    r.src2 = L"/d/B.dwg";
    r.real2 = L"/tmp/b.dwg";
    r.wnd1 = 7;
    r.wnd2 = 8;
    // The time is passed in rather than read from a clock, so it can be compared exactly after
    // parsing.
    auto param = ParseCompareParam(CCadCompareMge::BuildParamBlock(r, 123456));
    ASSERT_TRUE(param);
    EXPECT_EQ(param->srcCadFile1, L"/d/A.dwg");
    EXPECT_EQ(param->time, 123456);
    EXPECT_TRUE(CheckCompareParamSign(param));
}

}  // namespace
