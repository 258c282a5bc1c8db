// PDF pages into DWG files and into a drawing for the view, on PDFs written by the tests.
#include "kithost/PdfConvert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLine.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kithost/tests/ConvertTestSupport.h"
#include "kithost/KitFileOutput.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/Path.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p) {
    return np::WidePath(p.string());
}

// A page whose one line runs from (10, 10) to (10 + 10 * page, 20) points, so each page is told apart.
std::string PageWithLine(int page) {
    return "0 g 10 10 m " + std::to_string(10 + 10 * page) + " 20 l S";
}

fs::path WritePdf(const fs::path& dir, const std::string& name, int pages, int missingPage = 0) {
    std::vector<std::string> contents;
    for (int i = 1; i <= pages; ++i)
        contents.push_back(i == missingPage ? np_test::kMissingPage : PageWithLine(i));
    fs::create_directories(dir);
    const fs::path path = dir / name;
    const std::string bytes = np_test::MakePdf(contents);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

OdDbDatabasePtr ReadDwg(const fs::path& path) {
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    return services->readFile(OdString::fromUtf8(path.string()));
}

std::vector<OdDbLinePtr> LinesOf(OdDbDatabase* db) {
    std::vector<OdDbLinePtr> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbLinePtr line = OdDbLine::cast(id.openObject()))
            out.push_back(line);
    return out;
}

class PdfConvert : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(testing::TempDir()) / ("pdfconvert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    template <class F>
    std::string LogOf(F&& f) {
        return np_test::DebugLinesOf(m_dir / "debug.log", std::forward<F>(f));
    }
    std::vector<std::string> FilesIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".dwg")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path m_dir;
};

TEST_F(PdfConvert, PageRangesAreClampedToTheDocument) {
    const fs::path pdf = WritePdf(m_dir, "ten.pdf", 10);
    struct Case {
        std::uint32_t first, last;
        std::vector<std::string> files;
    } cases[] = {
        {5, 3, {"ten(第5页).dwg"}},
        {8, 20, {"ten(第10页).dwg", "ten(第8页).dwg", "ten(第9页).dwg"}},
        {12, 20, {"ten(第10页).dwg"}},
        {0, 1, {"ten.dwg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        const fs::path out = m_dir / ("out" + std::to_string(c.first) + "_" + std::to_string(c.last));
        fs::create_directories(out);
        TPdf2DwgParam param{W(out) + L"/", L"ten", c.first, c.last, 0};
        std::vector<std::wstring> outputs;
        ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), param, [](float) {}, outputs));
        EXPECT_EQ(c.files, FilesIn(out));
        EXPECT_EQ(c.files.size(), outputs.size());
    }
    // Page 8's own line made it into page 8's file.
    OdDbDatabasePtr page8 = ReadDwg(m_dir / "out8_20" / "ten(第8页).dwg");
    ASSERT_TRUE(page8);
    auto lines = LinesOf(page8.get());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NEAR(90 * 25.4 / 72, lines[0]->endPoint().x, 1e-3);
}

TEST_F(PdfConvert, OutputNamesFollowThePageAndNeverOverwrite) {
    const fs::path pdf = WritePdf(m_dir, "plan.pdf", 3);
    std::vector<std::wstring> outputs;
    // The output folder left empty: the PDF's own folder.
    ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{L"", L"base", 1, 1, 0}, [](float) {}, outputs));
    ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{L"", L"base", 2, 2, 0}, [](float) {}, outputs));
    ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{L"", L"base", 1, 1, 0}, [](float) {}, outputs));
    ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{L"", L"base", 1, 3, 1}, [](float) {}, outputs));
    const std::vector<std::wstring> expected = {W(m_dir / "base.dwg"), W(m_dir / "base(第2页).dwg"),
                                                W(m_dir / "base(1).dwg"), W(m_dir / "base(2).dwg")};
    EXPECT_EQ(expected, outputs);
    for (const auto& f : expected)
        EXPECT_TRUE(fs::exists(np::ResolvePath(f))) << OdString(f.c_str()).toUtf8();
    EXPECT_TRUE(fs::is_empty(m_dir) == false);
    for (const auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".part")) << "no temporary file is left";
}

TEST_F(PdfConvert, MergedPagesStandSideBySideATenthApart) {
    const fs::path pdf = WritePdf(m_dir, "two.pdf", 2);
    std::vector<std::wstring> outputs;
    ASSERT_EQ(1, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{W(m_dir) + L"/", L"merged", 1, 2, 1}, [](float) {}, outputs));
    ASSERT_EQ(1u, outputs.size());
    OdDbDatabasePtr db = ReadDwg(np::ResolvePath(outputs[0]));
    ASSERT_TRUE(db);
    auto lines = LinesOf(db.get());
    ASSERT_EQ(2u, lines.size());
    // Page 1 alone zoomed as the merge zooms it gives the first field width.
    OdDbDatabasePtr single;
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    const fs::path one = WritePdf(m_dir / "one", "one.pdf", 1);
    ASSERT_EQ(1, ConvertPdfToDwgAllPages(W(one), [](float) {}, services, single));
    double width = 0;
    ASSERT_TRUE(ZoomActiveViewportToExtents(single.get(), 1.02, &width));
    const double pageOneStart = 10 * 25.4 / 72;
    const double secondStart = std::max(lines[0]->startPoint().x, lines[1]->startPoint().x);
    EXPECT_NEAR(width * 1.1 + pageOneStart, secondStart, 1e-3) << "page 2 starts a tenth of page 1's width on";
    EXPECT_NEAR(pageOneStart, std::min(lines[0]->startPoint().x, lines[1]->startPoint().x), 1e-3);
}

TEST_F(PdfConvert, AFailedSplitTakesBackOnlyItsOwnFiles) {
    const fs::path pdf = WritePdf(m_dir, "five.pdf", 5, 3);
    const fs::path mine = m_dir / "earlier.dwg";
    std::ofstream(mine) << "a file the caller listed before";
    std::vector<std::wstring> outputs{W(mine)};
    std::string log = LogOf([&] {
        EXPECT_EQ(0, ConvertPdfPageToDwg(W(pdf), TPdf2DwgParam{L"", L"five", 1, 5, 0}, [](float) {}, outputs));
    });
    EXPECT_NE(std::string::npos, log.find("PdfImport--loadPage--errcode:3")) << log;
    EXPECT_EQ(std::vector<std::string>{"earlier.dwg"}, FilesIn(m_dir)) << "pages 1 and 2 are deleted, nothing else";
    EXPECT_EQ(std::vector<std::wstring>{W(mine)}, outputs);
}

TEST_F(PdfConvert, UnreadableSourcesFailWithTheImportersCode) {
    const fs::path bad = m_dir / "bad.pdf";
    std::ofstream(bad) << "not a pdf at all";
    std::vector<std::wstring> outputs;
    std::string log = LogOf([&] {
        EXPECT_EQ(0, ConvertPdfPageToDwg(W(bad), TPdf2DwgParam{L"", L"bad", 1, 1, 0}, [](float) {}, outputs));
        OdDbDatabasePtr db;
        EXPECT_EQ(0, ConvertPdfToDwgAllPages(W(bad), [](float) {}, CQZDbHostAppServices::CreateObject(), db));
        EXPECT_FALSE(db);
    });
    EXPECT_NE(std::string::npos, log.find("PdfImport--loadDocument--errcode:3")) << log;
    EXPECT_TRUE(outputs.empty());
    EXPECT_TRUE(FilesIn(m_dir).empty());
}

TEST_F(PdfConvert, TheViewsDrawingHoldsEveryPageWithUndoOnAndChineseLayoutNames) {
    const fs::path pdf = WritePdf(m_dir, "three.pdf", 3);
    OdDbDatabasePtr db;
    std::vector<float> progress;
    ASSERT_EQ(1, ConvertPdfToDwgAllPages(W(pdf), [&](float v) { progress.push_back(v); },
                                         CQZDbHostAppServices::CreateObject(), db));
    ASSERT_TRUE(db);
    EXPECT_EQ(3u, LinesOf(db.get()).size());
    EXPECT_FALSE(db->isUndoRecordingDisabled());
    EXPECT_TRUE(db->getTILEMODE());
    EXPECT_FALSE(db->findLayoutNamed(L"布局1").isNull());
    EXPECT_TRUE(db->findLayoutNamed(L"Layout1").isNull());
}

TEST(RenameLayouts, EveryLayoutWordBecomesChinese) {
    OdDbDatabasePtr db = CQZDbHostAppServices::CreateObject()->createDatabase(true, OdDb::kEnglish);
    db->createLayout(L"MyLayoutLayout");
    db->createLayout(L"Plan");
    RenameLayoutsToChinese(db);
    EXPECT_FALSE(db->findLayoutNamed(L"布局1").isNull());
    EXPECT_FALSE(db->findLayoutNamed(L"My布局布局").isNull());
    EXPECT_FALSE(db->findLayoutNamed(L"Plan").isNull());
    EXPECT_FALSE(db->findLayoutNamed(L"Model").isNull());
}

}  // namespace
