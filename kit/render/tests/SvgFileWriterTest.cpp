// The program's own SVG writer, read back by librsvg (rsvg-convert): what each kind of drawing call
// leaves on the picture, text drawn by outlines kept once a glyph, a picture written to the file while
// it is drawn, and writes that fail.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kit/fonts/FontLibrary.h"
#include "kit/fonts/TrueTypeFace.h"
#include "kit/render/SvgFileWriter.h"
#include "kit/render/tests/VectorSinkCalls.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using np::test::kBlack;
using np::test::kBlue;
using np::test::kRed;
using np::test::kWhite;

// A picture as librsvg draws it at 72 dots to the inch: one pixel a point.
struct Picture {
    int width = 0, height = 0, stride = 0;
    std::string pixels;    // Cairo's premultiplied ARGB rows
    std::string messages;  // what librsvg said while reading the file (nothing for a sound file)
    ODCOLORREF at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFF;
        std::uint32_t v;
        std::memcpy(&v, pixels.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
        return ODRGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

Picture draw(const fs::path& svg) {
    fs::path png = svg.parent_path() / "picture.png";
    Picture out;
    out.messages = np::test::CommandOutput("rsvg-convert --dpi-x 72 --dpi-y 72 -f png -o '" + png.string() + "' '" +
                                           svg.string() + "' 2>&1");
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        out.width = cairo_image_surface_get_width(s);
        out.height = cairo_image_surface_get_height(s);
        out.stride = cairo_image_surface_get_stride(s);
        out.pixels.assign(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                          std::size_t(out.stride) * std::size_t(out.height));
    }
    cairo_surface_destroy(s);
    fs::remove(png);
    return out;
}

#define SKIP_WITHOUT_RSVG()                                        \
    if (np::test::CommandOutput("command -v rsvg-convert").empty()) \
        GTEST_SKIP() << "librsvg's rsvg-convert is not installed";

TEST(SvgFileWriter, EachDrawingCallLeavesItsMarkOnThePicture) {
    SKIP_WITHOUT_RSVG();
    fs::path svg = np::test::ScratchFolder("ksvg_") / "calls.svg";
    {
        OdSvgFileWriter w;
        ASSERT_TRUE(w.open(svg.string(), 200, 100));
        np::test::DrawEachVectorCall(w);
        ASSERT_TRUE(w.finish());
    }
    Picture p = draw(svg);
    ASSERT_EQ(200, p.width);
    ASSERT_EQ(100, p.height);
    EXPECT_EQ("", p.messages) << "librsvg reads the file without complaint";
    // librsvg smooths enlarged images whatever the file asks (browsers keep their pixels).
    np::test::ExpectEachVectorCallsMark([&p](int x, int y) { return p.at(x, y); }, 32);
    EXPECT_NE(std::string::npos, np::test::FileBytes(svg).find("image-rendering=\"optimizeSpeed\""));
    EXPECT_EQ(1u, np::test::Occurrences(np::test::FileBytes(svg), "<image")) << "the image is kept once";
}

// Lines to where the pen is, or on along the last line, are left out of the file and nothing of the
// picture goes with them: a dot stays a dot, a line doubling back is kept.
TEST(SvgFileWriter, LinesThatAddNothingAreLeftOut) {
    SKIP_WITHOUT_RSVG();
    fs::path svg = np::test::ScratchFolder("ksvg_") / "lines.svg";
    {
        OdSvgFileWriter w;
        ASSERT_TRUE(w.open(svg.string(), 100, 60));
        w.rectangle(0, 0, 100, 60);
        w.fill(kWhite, 255, false, 0);
        // 10 -> 50 in five steps and a repeat, then back to 30.
        w.moveTo(10, 20);
        for (double x : {20.0, 30.0, 30.0, 40.0, 50.0, 30.0})
            w.lineTo(x, 20);
        // A dot: a line of no length right after the move.
        w.moveTo(80, 20);
        w.lineTo(80, 20);
        // Down and back up again along the same line, then across.
        w.moveTo(10, 40);
        w.lineTo(10, 50);
        w.lineTo(10, 40);
        w.lineTo(60, 40);
        w.stroke(kBlack, 255, 4);
        ASSERT_TRUE(w.finish());
    }
    const std::string text = np::test::FileBytes(svg);
    EXPECT_NE(std::string::npos, text.find("M10 20L50 20L30 20M80 20L80 20M10 40L10 50L10 40L60 40")) << text;
    Picture p = draw(svg);
    EXPECT_EQ(kBlack, p.at(45, 20));
    EXPECT_EQ(kBlack, p.at(80, 20)) << "the dot";
    EXPECT_EQ(kWhite, p.at(56, 20));
    EXPECT_EQ(kBlack, p.at(10, 48));
    EXPECT_EQ(kBlack, p.at(55, 40));
}

// Text is drawn by the glyphs' outlines, each written once however often it is drawn, where the runs
// put them.
TEST(SvgFileWriter, GlyphOutlinesAreWrittenOnceAndDrawnWhereTheRunPutsThem) {
    SKIP_WITHOUT_RSVG();
    OdTrueTypeFacePtr face = OdFontLibrary::instance().faceForChar(U'D');
    if (!face)
        GTEST_SKIP() << "no face installed";
    fs::path svg = np::test::ScratchFolder("ksvg_") / "text.svg";
    const std::u32string word = U"Drawing";
    {
        OdSvgFileWriter w;
        ASSERT_TRUE(w.open(svg.string(), 400, 300));
        w.rectangle(0, 0, 400, 300);
        w.fill(kWhite, 255, false, 0);
        for (int line = 0; line < 10; ++line) {
            OdTextGlyphRun run;
            run.face = face;
            run.emScale = 20;
            double x = 0;
            for (char32_t c : word) {
                unsigned g = face->glyphIndex(c);
                run.glyphs.push_back(g);
                run.x.push_back(x);
                x += face->advance(g) * run.emScale;
            }
            const double m[6] = {1, 0, 0, -1, 20, 40 + 20.0 * line};
            w.drawGlyphs(run, m, kBlue, 255);
        }
        ASSERT_TRUE(w.finish());
    }
    const std::string text = np::test::FileBytes(svg);
    EXPECT_EQ(7u, np::test::Occurrences(text, "<path id=\"g")) << "one outline for each of the seven letters";
    EXPECT_EQ(70u, np::test::Occurrences(text, "<use xlink:href=\"#g"));
    // Ink between each line's capitals and its descenders, none above the first or below the last.
    Picture p = draw(svg);
    EXPECT_EQ("", p.messages);
    int ink = 0, stray = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool dark = p.at(x, y) != kWhite;
            if (x >= 20 && x < 160 && y > 20 && y <= 40 + 20 * 9 + 7)
                ink += dark;
            else
                stray += dark;
        }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(0, stray);
}

// The picture goes to the file while it is drawn: a large one is mostly there before it is finished,
// and complete after.
TEST(SvgFileWriter, ThePictureIsWrittenWhileItIsDrawn) {
    SKIP_WITHOUT_RSVG();
    fs::path svg = np::test::ScratchFolder("ksvg_") / "large.svg";
    OdSvgFileWriter w;
    ASSERT_TRUE(w.open(svg.string(), 400, 300));
    w.rectangle(0, 0, 400, 300);
    w.fill(kWhite, 255, false, 0);
    np::test::DrawPiledStrokes(w, 100000, 0, 0);
    w.moveTo(200, 20);
    w.lineTo(200, 280);
    w.stroke(kRed, 255, 3);
    EXPECT_GT(fs::file_size(svg), std::uintmax_t(100000) * 40) << "the strokes are in the file already";
    ASSERT_TRUE(w.finish());
    Picture p = draw(svg);
    EXPECT_EQ("", p.messages);
    EXPECT_EQ(kRed, p.at(200, 150)) << "the last stroke";
    EXPECT_EQ(kWhite, p.at(100, 150));
}

// An opaque stroke of very many figures (the painter's batch of a colour) is written as several
// elements, each short enough for librsvg, which stops at long attributes in a large file; a
// see-through one stays one element, as its figures must not darken where they cross.
TEST(SvgFileWriter, AStrokeOfVeryManyFiguresIsReadable) {
    SKIP_WITHOUT_RSVG();
    fs::path dir = np::test::ScratchFolder("ksvg_");
    for (std::uint8_t alpha : {std::uint8_t(255), std::uint8_t(128)}) {
        SCOPED_TRACE(int(alpha));
        fs::path svg = dir / "long.svg";
        {
            OdSvgFileWriter w;
            ASSERT_TRUE(w.open(svg.string(), 400, 300));
            w.rectangle(0, 0, 400, 300);
            w.fill(kWhite, 255, false, 0);
            w.moveTo(10, 150);
            w.lineTo(390, 150);
            // One figure over and over beside the picture: librsvg's Cairo is quick with figures that
            // neither cross nor show.
            for (int i = 0; i < 700000; ++i) {
                w.moveTo(-50.125, -50.5);
                w.lineTo(-45.5, -45.25);
            }
            w.moveTo(200, 20);
            w.lineTo(200, 280);
            w.stroke(kBlack, alpha, 3);
            ASSERT_TRUE(w.finish());
        }
        const std::string text = np::test::FileBytes(svg);
        ASSERT_GT(text.size(), std::size_t(12) << 20);
        if (alpha != 255) {
            EXPECT_EQ(1u, np::test::Occurrences(text, "<path fill=\"none\""));
            continue;
        }
        EXPECT_GE(np::test::Occurrences(text, "<path fill=\"none\""), 10u);
        Picture p = draw(svg);
        EXPECT_EQ("", p.messages);
        EXPECT_EQ(kBlack, p.at(50, 150)) << "the first figure";
        EXPECT_EQ(kBlack, p.at(200, 100)) << "the last figure";
        EXPECT_EQ(kWhite, p.at(50, 100));
    }
}

// A file that cannot be made, or whose writes fail (a full disk), is reported, never a success.
TEST(SvgFileWriter, FailedWritesAreReported) {
    fs::path dir = np::test::ScratchFolder("ksvg_");
    OdSvgFileWriter missing;
    EXPECT_FALSE(missing.open((dir / "no such folder" / "a.svg").string(), 100, 100));
    EXPECT_FALSE(missing.finish());
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fill";
    OdSvgFileWriter full;
    ASSERT_TRUE(full.open("/dev/full", 100, 100));
    for (int i = 0; i < 20000; ++i) {
        full.rectangle(0, 0, 100, 100);
        full.fill(kRed, 255, false, 0);
    }
    EXPECT_FALSE(full.finish());
    EXPECT_TRUE(fs::exists("/dev/full")) << "what is not a file of its own is never taken away";
}

}  // namespace
