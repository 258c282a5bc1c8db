// The program's own PDF writer, read back by poppler (pdftoppm, pdftotext, pdfinfo): what each kind of
// drawing call leaves on the page, text found again through its glyph fonts, pages of many chunks,
// several pages, and writes that fail.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/fonts/FontLibrary.h"
#include "kit/fonts/TrueTypeFace.h"
#include "kit/render/PdfFileWriter.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"
#include "platform/core/Utf8.h"

namespace fs = std::filesystem;

namespace {

// A page as pdftoppm draws it at 72 dots to the inch without anti-aliasing: one pixel a point.
struct Page {
    int width = 0, height = 0;
    std::string pixels;  // three bytes a pixel, rows top-down
    std::string messages;  // what poppler said while reading the file (nothing for a sound file)
    ODCOLORREF at(int x, int y) const {
        std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        if (x < 0 || y < 0 || x >= width || y >= height || i + 2 >= pixels.size())
            return 0xFFFFFFFF;
        return ODRGB(std::uint8_t(pixels[i]), std::uint8_t(pixels[i + 1]), std::uint8_t(pixels[i + 2]));
    }
};

Page draw(const fs::path& pdf, int page = 1) {
    fs::path ppm = pdf.parent_path() / "page";
    Page out;
    out.messages = np::test::CommandOutput("pdftoppm -r 72 -aa no -aaVector no -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " -singlefile '" + pdf.string() + "' '" + ppm.string() + "' 2>&1");
    std::string data = np::test::FileBytes(ppm.string() + ".ppm");
    fs::remove(ppm.string() + ".ppm");
    std::istringstream head(data);
    std::string magic;
    int maxValue = 0;
    head >> magic >> out.width >> out.height >> maxValue;
    if (magic != "P6" || maxValue != 255)
        return Page{};
    out.pixels = data.substr(std::size_t(head.tellg()) + 1);
    return out;
}

bool havePoppler() {
    return !np::test::CommandOutput("command -v pdftoppm").empty() && !np::test::CommandOutput("command -v pdftotext").empty();
}

#define SKIP_WITHOUT_POPPLER() \
    if (!havePoppler())        \
        GTEST_SKIP() << "poppler's tools are not installed";

const ODCOLORREF kWhite = ODRGB(255, 255, 255), kRed = ODRGB(255, 0, 0), kBlue = ODRGB(0, 0, 255),
                 kGreen = ODRGB(0, 255, 0), kBlack = ODRGB(0, 0, 0);

void box(OdPdfFileWriter& w, double x, double y, double width, double height) {
    w.moveTo(x, y);
    w.lineTo(x + width, y);
    w.lineTo(x + width, y + height);
    w.lineTo(x, y + height);
    w.closePath();
}

// A run of a face's glyphs for the characters, em em, from x = 0.
OdTextGlyphRun runOf(const OdTrueTypeFacePtr& face, const std::u32string& text, double em) {
    OdTextGlyphRun run;
    run.face = face;
    run.emScale = em;
    double x = 0;
    for (char32_t c : text) {
        unsigned g = face->glyphIndex(c);
        run.glyphs.push_back(g);
        run.x.push_back(x);
        x += face->advance(g) * em;
        np::AppendUtf8(run.utf8, c);
    }
    return run;
}

TEST(PdfFileWriter, EachDrawingCallLeavesItsMarkOnThePage) {
    SKIP_WITHOUT_POPPLER();
    fs::path dir = np::test::ScratchFolder("kpdf_");
    fs::path pdf = dir / "calls.pdf";
    {
        OdPdfFileWriter w;
        ASSERT_TRUE(w.open(pdf.string(), "NorvoPlanora"));
        w.beginPage(200, 100);
        w.rectangle(0, 0, 200, 100);
        w.fill(kWhite, 255, false, 0);
        // A thick red line along y = 10 (device units are points, y down).
        w.moveTo(10, 10);
        w.lineTo(190, 10);
        w.stroke(kRed, 255, 4);
        // A blue area with a hole (even-odd): the hole stays white.
        box(w, 10, 30, 40, 40);
        box(w, 20, 40, 20, 20);
        w.fill(kBlue, 255, true, 0);
        // A big green area inside a clip: green only inside it, white past it after the restore.
        w.save();
        w.rectangle(60, 30, 20, 20);
        w.clip();
        box(w, 0, 0, 200, 100);
        w.fill(kGreen, 255, false, 0);
        w.restore();
        box(w, 60, 60, 20, 10);
        w.fill(kBlack, 255, false, 0);
        // Half see-through red over white.
        box(w, 90, 30, 20, 20);
        w.fill(kRed, 128, false, 0);
        // A gradient from black to white along x.
        box(w, 120, 30, 60, 20);
        w.fillGradient(120, 0, 180, 0, kBlack, kWhite);
        // A form of a black 6 x 6 square placed twice.
        int form = w.beginForm();
        box(w, 0, 0, 6, 6);
        w.fill(kBlack, 255, false, 0);
        w.endForm();
        const double at1[6] = {1, 0, 0, 1, 120, 70}, at2[6] = {2, 0, 0, 2, 150, 70};
        w.placeForm(form, at1);
        w.placeForm(form, at2);
        // A 2 x 2 image enlarged to 20 x 20: red, green over blue, white.
        OdGiImageData image;
        image.width = image.height = 2;
        image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        w.save();
        w.rectangle(10, 75, 20, 20);
        w.clip();
        const double place[6] = {10, 0, 0, 10, 10, 75};
        w.drawImage(image, place, false);
        w.restore();
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    Page p = draw(pdf);
    ASSERT_EQ(200, p.width);
    ASSERT_EQ(100, p.height);
    EXPECT_EQ("", p.messages) << "poppler reads the file without complaint";
    EXPECT_EQ(kRed, p.at(100, 10));
    EXPECT_EQ(kRed, p.at(100, 8));
    EXPECT_EQ(kWhite, p.at(100, 14)) << "the line is 4 points wide, no more";
    EXPECT_EQ(kWhite, p.at(5, 10)) << "the line begins at x = 10";
    EXPECT_EQ(kBlue, p.at(15, 35));
    EXPECT_EQ(kWhite, p.at(30, 50)) << "the hole";
    EXPECT_EQ(kGreen, p.at(70, 40));
    EXPECT_EQ(kWhite, p.at(85, 40)) << "the clip ends at x = 80";
    EXPECT_EQ(kWhite, p.at(55, 20)) << "nothing green above the clip";
    EXPECT_EQ(kBlack, p.at(70, 65)) << "drawn after the restore, outside the old clip";
    ODCOLORREF half = p.at(100, 40);
    EXPECT_EQ(255u, ODGETRED(half));
    EXPECT_NEAR(127, int(ODGETGREEN(half)), 2);
    EXPECT_NEAR(127, int(ODGETBLUE(half)), 2);
    int left = ODGETRED(p.at(125, 40)), middle = ODGETRED(p.at(150, 40)), right = ODGETRED(p.at(175, 40));
    EXPECT_LT(left, 40);
    EXPECT_NEAR(127, middle, 20);
    EXPECT_GT(right, 215);
    EXPECT_EQ(kBlack, p.at(123, 73));
    EXPECT_EQ(kWhite, p.at(128, 73)) << "the form is 6 points wide at scale 1";
    EXPECT_EQ(kBlack, p.at(160, 80)) << "and 12 at scale 2";
    EXPECT_EQ(kRed, p.at(15, 80));
    EXPECT_EQ(kGreen, p.at(25, 80));
    EXPECT_EQ(kBlue, p.at(15, 90));
    EXPECT_EQ(kWhite, p.at(25, 90));
}

// Text is drawn with glyph fonts of up to 256 glyphs each; readers get the characters back through
// their maps, also past the first font of a face and the first hundred characters of a map.
TEST(PdfFileWriter, TextIsFoundAgainAcrossTheGlyphFontsOfAFace) {
    SKIP_WITHOUT_POPPLER();
    OdTrueTypeFacePtr face = OdFontLibrary::instance().faceForChar(U'图');
    if (!face)
        GTEST_SKIP() << "no face with Chinese characters installed";
    fs::path dir = np::test::ScratchFolder("kpdf_");
    fs::path pdf = dir / "text.pdf";
    std::u32string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c)
        if (face->glyphIndex(c))
            many += c;
    ASSERT_GT(many.size(), 256u);
    const std::u32string title = U"图纸 Drawing 1";
    {
        OdPdfFileWriter w;
        ASSERT_TRUE(w.open(pdf.string(), "NorvoPlanora"));
        w.beginPage(600, 400);
        const double upright[6] = {1, 0, 0, -1, 20, 40};
        w.drawGlyphs(runOf(face, title, 24), upright, kBlack, 255);
        // Ten lines of thirty characters, each line a run of its own.
        for (std::size_t line = 0; line * 30 < many.size(); ++line) {
            const double m[6] = {1, 0, 0, -1, 20, 80 + 30.0 * double(line)};
            w.drawGlyphs(runOf(face, many.substr(line * 30, 30), 16), m, kBlue, 255);
        }
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    std::string text = np::test::CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1");
    std::string expected;
    for (char32_t c : many)
        np::AppendUtf8(expected, c);
    std::string found;
    for (char c : text)
        if (c != '\n' && c != ' ')
            found += c;
    EXPECT_NE(std::string::npos, text.find("图纸 Drawing 1")) << text;
    EXPECT_NE(std::string::npos, found.find(expected)) << "every character in order: " << text;
    // The glyphs are drawn where the run puts them: ink in the title's box, none below the last line.
    Page p = draw(pdf);
    int ink = 0, stray = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool dark = p.at(x, y) != kWhite;
            if (y >= 18 && y <= 45 && x >= 20 && x < 220)
                ink += dark;
            if (y > 80 + 30 * 10 + 5)
                stray += dark;
        }
    EXPECT_GT(ink, 200);
    EXPECT_EQ(0, stray);
    EXPECT_EQ("", p.messages);
}

// A page of many paths is written as several compressed chunks; together they draw the whole page.
TEST(PdfFileWriter, APageOfManyChunksDrawsAllOfThem) {
    SKIP_WITHOUT_POPPLER();
    fs::path dir = np::test::ScratchFolder("kpdf_");
    fs::path pdf = dir / "chunks.pdf";
    {
        OdPdfFileWriter w;
        ASSERT_TRUE(w.open(pdf.string(), "NorvoPlanora"));
        w.beginPage(400, 300);
        // The first and the last of 400,000 short strokes stand apart; the rest are piled up in a corner.
        w.moveTo(10, 150);
        w.lineTo(390, 150);
        w.stroke(kRed, 255, 3);
        for (int i = 0; i < 400000; ++i) {
            w.moveTo(0.123 + (i % 7) * 0.01, 0.5);
            w.lineTo(5.5, 5.25 + (i % 5) * 0.001);
            w.stroke(i % 2 ? kBlue : kGreen, 255, 1);
        }
        w.moveTo(200, 20);
        w.lineTo(200, 280);
        w.stroke(kBlack, 255, 3);
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    std::string file = np::test::FileBytes(pdf);
    std::size_t contents = file.find("/Contents [");
    ASSERT_NE(std::string::npos, contents);
    std::string list = file.substr(contents, file.find(']', contents) - contents);
    std::size_t refs = 0;
    for (std::size_t at = list.find(" R"); at != std::string::npos; at = list.find(" R", at + 1))
        ++refs;
    EXPECT_GE(refs, 2u) << list;
    Page p = draw(pdf);
    EXPECT_EQ("", p.messages);
    EXPECT_EQ(kRed, p.at(50, 150)) << "the first stroke";
    EXPECT_EQ(kBlack, p.at(200, 100)) << "the last stroke";
    EXPECT_EQ(kWhite, p.at(50, 100));
}

TEST(PdfFileWriter, EachPageHasItsOwnSizeAndContent) {
    SKIP_WITHOUT_POPPLER();
    fs::path dir = np::test::ScratchFolder("kpdf_");
    fs::path pdf = dir / "pages.pdf";
    {
        OdPdfFileWriter w;
        ASSERT_TRUE(w.open(pdf.string(), "NorvoPlanora"));
        w.beginPage(100, 50);
        w.rectangle(0, 0, 100, 50);
        w.fill(kRed, 255, false, 0);
        w.endPage();
        w.beginPage(60, 80);
        w.rectangle(0, 0, 60, 80);
        w.fill(kBlue, 255, false, 0);
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    std::string info = np::test::CommandOutput("pdfinfo -f 1 -l 2 '" + pdf.string() + "' 2>&1");
    EXPECT_NE(std::string::npos, info.find("Pages:           2")) << info;
    EXPECT_NE(std::string::npos, info.find("Creator:         NorvoPlanora")) << info;
    Page first = draw(pdf, 1), second = draw(pdf, 2);
    EXPECT_EQ(100, first.width);
    EXPECT_EQ(50, first.height);
    EXPECT_EQ(60, second.width);
    EXPECT_EQ(80, second.height);
    EXPECT_EQ(kRed, first.at(50, 25));
    EXPECT_EQ(kBlue, second.at(30, 40));
}

// A file that cannot be made, or whose writes fail (a full disk), is reported, never a success.
TEST(PdfFileWriter, FailedWritesAreReported) {
    fs::path dir = np::test::ScratchFolder("kpdf_");
    OdPdfFileWriter missing;
    EXPECT_FALSE(missing.open((dir / "no such folder" / "a.pdf").string(), "NorvoPlanora"));
    EXPECT_FALSE(missing.finish());
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fill";
    OdPdfFileWriter full;
    ASSERT_TRUE(full.open("/dev/full", "NorvoPlanora"));
    full.beginPage(100, 100);
    full.rectangle(0, 0, 100, 100);
    full.fill(kRed, 255, false, 0);
    full.endPage();
    EXPECT_FALSE(full.finish());
}

}  // namespace
