// PDF underlays drawn with their page: drawings ezdxf writes (and the DWG the kit writes of them) that
// link small PDF pages written here, checked on the pixels of the rendered drawing.
#include "kit/pdfimport/PdfUnderlayPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kit/render/RenderDatabase.h"
#include "platform/core/Process.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMm = 25.4 / 72.0;

fs::path tempDir() {
    return np::test::ScratchFolder("underlay_");
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool haveEzdxf() {
    static const bool have = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return have;
}

// The first page, 2 x 1 inches: a red line across its middle, a black one up at half an inch, a green
// square near its lower right, and a word at its upper left.
const std::string kPageOne =
    "1 0 0 RG 2 w 0 36 m 144 36 l S\n"
    "0 0 0 RG 2 w 36 0 m 36 72 l S\n"
    "0 1 0 rg 100 10 20 20 re f\n"
    "BT /F1 12 Tf 10 50 Td (PLAN) Tj ET\n";
// The second page: a line up at 1.5 inches. The other file's page: a line up at 1 inch.
const std::string kPageTwo = "0 0 0 RG 2 w 108 0 m 108 72 l S\n";
const std::string kOtherPage = "0 0 0 RG 2 w 72 0 m 72 72 l S\n";

struct Made {
    fs::path folder, drawing, page;
};

// The drawing of the script with its PDF files, made once per run.
const Made& made() {
    static const Made m = [] {
        Made out;
        out.folder = tempDir() / "made";
        fs::create_directories(out.folder);
        out.page = out.folder / "page.pdf";
        writeFile(out.page, np_test::MakePdf({kPageOne, kPageTwo}, 144, 72));
        writeFile(out.folder / "pdfs" / "page.pdf", np_test::MakePdf({kOtherPage}, 144, 72));
        const fs::path script = fs::path(NP_SOURCE_DIR) / "kit/pdfimport/tests/make_underlays.py";
        const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + out.folder.string() + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        out.drawing = out.folder / "underlays.dxf";
        return out;
    }();
    return m;
}

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    odPdfImportRegisterModule();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

// The rendered drawing: its extents (-10, -10) to (160, 190) at 4 pixels per unit.
class Picture {
public:
    explicit Picture(OdDbDatabase* db) {
        OdRenderOptions options;
        options.zoomFactor = 1.0;
        m_image = odRenderDatabaseToImage(db, 680, 800, options);
    }
    bool valid() const { return !m_image.isNull(); }
    // The brightest pixel within a pixel of the point, as 0xRRGGBB.
    std::uint32_t at(double x, double y) const {
        const int px = int(std::lround((x + 10) * 4)), py = int(std::lround((190 - y) * 4));
        std::uint32_t best = 0;
        int bestSum = -1;
        std::vector<std::uint8_t> row(m_image->scanLineSize());
        for (int dy = -1; dy <= 1; ++dy) {
            const int yy = py + dy;
            if (yy < 0 || yy >= int(m_image->pixelHeight()))
                continue;
            m_image->scanLines(row.data(), std::uint32_t(yy), 1);
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = px + dx;
                if (xx < 0 || xx >= int(m_image->pixelWidth()))
                    continue;
                const std::uint8_t* p = row.data() + std::size_t(xx) * 4;  // blue, green, red, alpha
                const int sum = p[0] + p[1] + p[2];
                if (sum > bestSum) {
                    bestSum = sum;
                    best = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                }
            }
        }
        return best;
    }
    bool ink(double x, double y) const {
        const std::uint32_t c = at(x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 120;
    }

private:
    OdGiRasterImagePtr m_image;
};

bool red(std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
}

bool white(std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150;
}

// Where each underlay of the drawing shows its page, and where it must not.
void expectPages(const Picture& p) {
    // Scale 20 from the origin, cut at 1.5 inches: the red line runs to x 30 and no further.
    EXPECT_TRUE(red(p.at(5, 10)));
    EXPECT_TRUE(red(p.at(25, 10)));
    EXPECT_FALSE(p.ink(35, 10)) << "past the clip";
    EXPECT_TRUE(p.ink(10, 15)) << "the black line, in the foreground colour";
    EXPECT_TRUE(p.ink(29, 5)) << "the square inside the clip";
    EXPECT_FALSE(p.ink(32, 5)) << "the square past the clip";
    // Turned a quarter about (100, 0) at scale 10: the red line stands at x 95, the black one lies at y 5.
    EXPECT_TRUE(red(p.at(95, 15)));
    EXPECT_TRUE(p.ink(93, 5));
    EXPECT_TRUE(p.ink(97, 15.5)) << "the square";
    EXPECT_FALSE(p.ink(105, 10)) << "nothing on the far side of the insertion point";
    // Monochrome: the red line in the foreground colour.
    EXPECT_TRUE(white(p.at(5, 60)));
    // Off: no page.
    EXPECT_FALSE(p.ink(5, 110));
    EXPECT_FALSE(p.ink(10, 115));
    // Clipped inside a 1-inch square: only what lies outside it shows.
    EXPECT_FALSE(p.ink(110, 110));
    EXPECT_FALSE(p.ink(110, 105)) << "the black line lies inside the boundary";
    EXPECT_TRUE(red(p.at(130, 110)));
    EXPECT_TRUE(p.ink(130, 105)) << "the square, outside the boundary";
    // An L-shaped boundary: its notch at the upper right cuts the square.
    EXPECT_TRUE(red(p.at(20, 160)));
    EXPECT_FALSE(p.ink(35, 160));
    EXPECT_TRUE(p.ink(32, 154)) << "the square below the notch";
    EXPECT_FALSE(p.ink(32, 157)) << "the square in the notch";
    EXPECT_TRUE(p.ink(29, 157)) << "the square beside the notch";
    // The file its path from the drawing's folder names, not the one of its name beside the drawing.
    EXPECT_TRUE(p.ink(120, 165));
    EXPECT_FALSE(p.ink(105, 160));
    // The second page of the file.
    EXPECT_TRUE(p.ink(80, 165));
    EXPECT_FALSE(p.ink(55, 160));
}

// What one entity draws.
OdGiDisplayList drawn(OdDbDatabase* db, const OdDbEntity* e) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer v(ctx.get());
    OdGiDisplayList list;
    v.drawEntity(e, list);
    return list;
}

// The underlays of model space, in drawing order.
std::vector<OdDbEntityPtr> underlays(OdDbDatabase* db) {
    std::vector<OdDbEntityPtr> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbEntityPtr e = OdDbEntity::cast(id.openObject()))
            if (const OdDbProxyData* kept = odDbKeptDataOf(e.get());
                kept && kept->originalDxfName == L"PDFUNDERLAY")
                out.push_back(e);
    return out;
}

#define SKIP_WITHOUT_EZDXF() \
    if (!haveEzdxf())        \
        GTEST_SKIP() << "python3 with ezdxf is needed to make the drawings";

TEST(PdfUnderlay, PagesDrawUnderTheirPlacementClipAndSettings) {
    SKIP_WITHOUT_EZDXF();
    OdDbDatabasePtr db = load(made().drawing);
    ASSERT_FALSE(db.isNull());
    Picture p(db.get());
    ASSERT_TRUE(p.valid());
    expectPages(p);
    // The faded one: its page half seen through, its frame not.
    const std::vector<OdDbEntityPtr> all = underlays(db.get());
    ASSERT_EQ(9u, all.size());
    const OdGiDisplayList faded = drawn(db.get(), all[7].get());
    ASSERT_EQ(2u, faded.prims.size()) << "the frame and the page's one line";
    EXPECT_EQ(255, faded.prims[0].alpha);
    EXPECT_NEAR(128, faded.prims[1].alpha, 1);
}

TEST(PdfUnderlay, PagesDrawTheSameFromTheDwgTheKitWrites) {
    SKIP_WITHOUT_EZDXF();
    OdDbDatabasePtr db = load(made().drawing);
    ASSERT_FALSE(db.isNull());
    for (auto [release, name] : {std::pair{OdDb::vAC15, "2000"}, std::pair{OdDb::vAC18, "2004"},
                                 std::pair{OdDb::vAC21, "2007"}, std::pair{OdDb::vAC24, "2010"},
                                 std::pair{OdDb::vAC27, "2013"}, std::pair{OdDb::vAC32, "2018"}}) {
        SCOPED_TRACE(name);
        const fs::path dwg = made().folder / (std::string("underlays_") + name + ".dwg");
        ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, release));
        OdDbDatabasePtr back = load(dwg);
        ASSERT_FALSE(back.isNull());
        Picture p(back.get());
        ASSERT_TRUE(p.valid());
        expectPages(p);
    }
}

// A file that is not there, or not a PDF, draws the frame with the file's name; nothing else draws.
TEST(PdfUnderlay, AMissingOrDamagedFileDrawsTheFrameWithItsName) {
    SKIP_WITHOUT_EZDXF();
    const fs::path folder = tempDir() / "damaged";
    fs::create_directories(folder);
    fs::copy_file(made().drawing, folder / "underlays.dxf", fs::copy_options::overwrite_existing);
    // The page's file damaged (its middle gone); the other file left out altogether.
    std::string pdf = np_test::MakePdf({kPageOne, kPageTwo}, 144, 72);
    writeFile(folder / "page.pdf", pdf.substr(0, 40) + pdf.substr(pdf.size() / 2));
    OdDbDatabasePtr db = load(folder / "underlays.dxf");
    ASSERT_FALSE(db.isNull());
    const std::vector<OdDbEntityPtr> all = underlays(db.get());
    ASSERT_EQ(9u, all.size());
    // The first is clipped to 1.5 x 1 inches at scale 20 from the origin.
    OdGiDisplayList first = drawn(db.get(), all[0].get());
    int texts = 0, frames = 0;
    for (const auto& prim : first.prims) {
        double b[4] = {0, 0, 0, 0};
        EXPECT_TRUE(first.primBox(std::size_t(&prim - first.prims.data()), b));
        if (prim.kind == OdGiPrimitive::kText) {
            ++texts;
            EXPECT_GE(b[0], 0);
            EXPECT_LE(b[2], 30);
            EXPECT_LE(b[3], 20);
        } else if (std::fabs(b[0]) < 1e-6 && std::fabs(b[1]) < 1e-6 && std::fabs(b[2] - 30) < 1e-6 &&
                   std::fabs(b[3] - 20) < 1e-6) {
            ++frames;
        }
    }
    EXPECT_EQ(1, frames) << "the clip boundary";
    EXPECT_GT(texts, 0) << "the file's name";
    Picture p(db.get());
    ASSERT_TRUE(p.valid());
    EXPECT_FALSE(p.ink(5, 10)) << "no page";
    EXPECT_FALSE(p.ink(120, 165)) << "no page of the file that is not there";
    // The file that was never there shows its name inside its frame, and its frame.
    OdGiDisplayList missing = drawn(db.get(), all[4].get());
    EXPECT_NE(missing.prims.end(),
              std::find_if(missing.prims.begin(), missing.prims.end(),
                           [](const OdGiPrimitive& prim) { return prim.kind == OdGiPrimitive::kText; }));
    EXPECT_TRUE(p.ink(120, 50)) << "its frame";
}

// The page is read once: a drawing drawn again does not read the file again until the file changes.
TEST(PdfUnderlay, APageIsReadOnceUntilItsFileChanges) {
    SKIP_WITHOUT_EZDXF();
    const fs::path folder = tempDir() / "cached";
    fs::create_directories(folder / "pdfs");
    fs::copy_file(made().drawing, folder / "underlays.dxf", fs::copy_options::overwrite_existing);
    const std::string pdf = np_test::MakePdf({kPageOne, kPageTwo}, 144, 72);
    writeFile(folder / "page.pdf", pdf);
    OdDbDatabasePtr db = load(folder / "underlays.dxf");
    ASSERT_FALSE(db.isNull());
    EXPECT_TRUE(red(Picture(db.get()).at(5, 10)));
    // The same size and time, other bytes: a second reading would find no page.
    const auto when = fs::last_write_time(folder / "page.pdf");
    writeFile(folder / "page.pdf", std::string(pdf.size(), 'x'));
    fs::last_write_time(folder / "page.pdf", when);
    EXPECT_TRUE(red(Picture(db.get()).at(5, 10))) << "drawn from the page read before";
    // A changed file is read again.
    fs::last_write_time(folder / "page.pdf", when + std::chrono::seconds(5));
    EXPECT_FALSE(Picture(db.get()).ink(5, 10));
}

// The page an underlay reads is the one the importer would add: the same reading of the page.
TEST(PdfUnderlay, TheUnderlaysPageHoldsWhatTheImportAdds) {
    const fs::path pdf = tempDir() / "mixed.pdf";
    writeFile(pdf, np_test::MakePdf(
                       {"1 0 0 RG 2 w 10 10 m 100 10 l S\n"
                        "0 g 10 100 m 60 100 l 60 150 l 10 150 l h f\n"
                        "BT /F1 12 Tf 100 200 Td (Hello World) Tj ET\n"
                        "q 20 0 0 10 150 300 cm BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID FF000000FF00> EI Q\n"
                        "q 0 0 50 50 re W n 0 1 0 RG 300 300 m 390 390 l S Q\n"}));
    odKitInitialize();
    std::shared_ptr<const OdGiUnderlayPage> page =
        OdPdfUnderlayPages().readPage(OdString::fromUtf8(pdf.string()), 1);
    ASSERT_TRUE(page);
    EXPECT_NEAR(400 * kMm, page->width, 1e-6);
    EXPECT_NEAR(500 * kMm, page->height, 1e-6);
    using Item = OdGiUnderlayPage::Item;
    std::map<Item::Kind, std::vector<const Item*>> byKind;
    for (const auto& item : page->items)
        byKind[item.kind].push_back(&item);
    ASSERT_EQ(1u, byKind[Item::kStroke].size()) << "the clipped-away line is left out";
    const Item& line = *byKind[Item::kStroke][0];
    ASSERT_EQ(2u, line.points.size());
    EXPECT_NEAR(10 * kMm, line.points[0].x, 1e-4);
    EXPECT_NEAR(10 * kMm, line.points[0].y, 1e-4);
    EXPECT_NEAR(100 * kMm, line.points[1].x, 1e-4);
    EXPECT_EQ(70, line.lineWeight);
    EXPECT_EQ(255, line.color.red());
    ASSERT_EQ(1u, byKind[Item::kFill].size());
    EXPECT_EQ(7, byKind[Item::kFill][0]->color.colorIndex()) << "black is the foreground";
    ASSERT_EQ(1u, byKind[Item::kText].size());
    EXPECT_EQ(L"Hello World", byKind[Item::kText][0]->text);
    EXPECT_NEAR(100 * kMm, byKind[Item::kText][0]->position.x, 1e-4);
    ASSERT_EQ(1u, byKind[Item::kImage].size());
    EXPECT_EQ(2, byKind[Item::kImage][0]->image->width);
    // Neither a missing file nor a page past the end gives a page.
    EXPECT_FALSE(OdPdfUnderlayPages().readPage(OdString::fromUtf8((tempDir() / "none.pdf").string()), 1));
    EXPECT_FALSE(OdPdfUnderlayPages().readPage(OdString::fromUtf8(pdf.string()), 2));
}

}  // namespace
