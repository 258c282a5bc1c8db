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
#include "kit/render/tests/VectorSinkCalls.h"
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

using np::test::kBlack;
using np::test::kBlue;
using np::test::kGreen;
using np::test::kRed;
using np::test::kWhite;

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
        np::test::DrawEachVectorCall(w);
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    Page p = draw(pdf);
    ASSERT_EQ(200, p.width);
    ASSERT_EQ(100, p.height);
    EXPECT_EQ("", p.messages) << "poppler reads the file without complaint";
    np::test::ExpectEachVectorCallsMark([&p](int x, int y) { return p.at(x, y); });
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
        np::test::DrawPiledStrokes(w, 400000, 0, 0);
        w.moveTo(200, 20);
        w.lineTo(200, 280);
        w.stroke(kBlack, 255, 3);
        EXPECT_GT(fs::file_size(pdf), 10000u) << "most chunks are in the file before the page ends";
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

// A form's content larger than a chunk is compressed as it grows into one stream: every placement
// draws all of it.
TEST(PdfFileWriter, AFormLargerThanAChunkDrawsWhole) {
    SKIP_WITHOUT_POPPLER();
    fs::path dir = np::test::ScratchFolder("kpdf_");
    fs::path pdf = dir / "form.pdf";
    {
        OdPdfFileWriter w;
        ASSERT_TRUE(w.open(pdf.string(), "NorvoPlanora"));
        w.beginPage(400, 300);
        w.rectangle(0, 0, 400, 300);
        w.fill(kWhite, 255, false, 0);
        // A red stroke first and a black one last, 200,000 short ones piled up in between.
        int form = w.beginForm();
        w.moveTo(0, 0);
        w.lineTo(100, 0);
        w.stroke(kRed, 255, 3);
        np::test::DrawPiledStrokes(w, 200000, 50, 50);
        w.moveTo(0, 20);
        w.lineTo(100, 20);
        w.stroke(kBlack, 255, 3);
        w.endForm();
        const double at1[6] = {1, 0, 0, 1, 20, 20}, at2[6] = {1, 0, 0, 1, 20, 200};
        w.placeForm(form, at1);
        w.placeForm(form, at2);
        w.endPage();
        ASSERT_TRUE(w.finish());
    }
    EXPECT_EQ(1u, np::test::Occurrences(np::test::FileBytes(pdf), "/Subtype /Form"));
    Page p = draw(pdf);
    EXPECT_EQ("", p.messages);
    for (int y : {20, 200}) {
        EXPECT_EQ(kRed, p.at(70, y)) << "the first stroke of the placement at " << y;
        EXPECT_EQ(kBlack, p.at(70, y + 20)) << "the last stroke of the placement at " << y;
        EXPECT_EQ(kWhite, p.at(70, y + 10));
    }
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
    EXPECT_TRUE(fs::exists("/dev/full")) << "what is not a file of its own is never taken away";
}

}  // namespace
