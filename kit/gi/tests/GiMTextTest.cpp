// Formatted multi-line text: what the vectorizer emits for the format codes, the wrapping, the line
// spacing, the attachment points and the background mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/gi/GiVectorizer.h"
#include "platform/core/Process.h"

namespace {

// Used to turn degrees into radians: the \Q code takes degrees, while std::tan and the style's
// obliquing angle take radians.
constexpr double kPi = 3.14159265358979323846;

// A glyph run as the devices see it: where its first glyph sits and how big the text is.
struct Run {
    // UTF-8, as the glyph run holds it. Checks look runs up by this text, so a change in how the
    // layout splits runs shows up here first.
    std::string text;
    double x = 0, y = 0;  // first glyph's origin on the baseline
    double height = 0;    // the run's y axis length without slant
    // Points into the list of the Output that holds this run, so it is good only as long as that
    // list is.
    const OdGiTextPlacement* place = nullptr;
    OdCmEntityColor color;
    // Empty when the run has no face.
    std::string facePath;
};

struct Segment {
    OdGePoint2d a, b;
    OdCmEntityColor color;
};

// The result of one drawing: the raw display list, and the glyph runs and two-point lines picked
// out of it in drawing order. Checks on anything else, such as the mask polygon or a font's
// strokes, go to the list itself.
struct Output {
    OdGiDisplayList list;
    std::vector<Run> runs;
    std::vector<Segment> lines;

    // Joins the runs as emitted and adds nothing between them, so words that were placed as
    // separate runs come out without a space.
    std::string text() const {
        std::string s;
        for (const auto& r : runs)
            s += r.text;
        return s;
    }
    // The runs' text on each baseline, top line first.
    std::vector<std::string> lineTexts() const {
        // Only neighbouring runs are grouped, by comparing each with the baseline of the group's
        // first run. A stack or a raised run within one line would therefore count as lines of its
        // own, so this suits plain text only.
        std::vector<std::pair<double, std::string>> byLine;
        for (const auto& r : runs) {
            if (byLine.empty() || std::abs(byLine.back().first - r.y) > 1e-6)
                byLine.emplace_back(r.y, "");
            byLine.back().second += r.text;
        }
        std::vector<std::string> out;
        for (auto& [y, s] : byLine)
            out.push_back(s);
        return out;
    }
    // Finds the first run whose whole text matches; part of a run is not enough.
    const Run& run(const std::string& text) const {
        for (const auto& r : runs)
            if (r.text == text)
                return r;
        // The failure does not stop the test, so something must be returned by reference. The
        // static stand-by outlives the call, but its place is null: checks that read place should
        // first assert the number of runs.
        static Run none;
        ADD_FAILURE() << "no run \"" << text << "\" in \"" << this->text() << "\"";
        return none;
    }
};

struct Fixture {
    // Declared before the context so that it is destroyed after it.
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdGiContextForDbDatabasePtr ctx;
    Fixture() {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
    }
    // Width of text in the default style at height h.
    double width(const wchar_t* s, double h = 10) {
        // textWidth gives the width for text of height 1, hence the multiplication. Expected
        // positions are built from this measure, which keeps them independent of the font's actual
        // metrics.
        OdGiDbVectorizer v(ctx.get());
        return v.textWidth(db->getTextStyleStandardId(), s) * h;
    }
    // The usual test text: inserted at (0, 100) with height 10, so a single plain line has its
    // baseline at y = 90. Width 0 means no wrapping.
    OdDbMTextPtr mtext(const wchar_t* contents, double width = 0) {
        OdDbMTextPtr mt = OdDbMText::createObject();
        mt->setDatabaseDefaults(db.get());
        mt->setLocation(OdGePoint3d(0, 100, 0));
        mt->setTextHeight(10);
        mt->setWidth(width);
        mt->setContents(contents);
        return mt;
    }
    // Adds the text to model space, draws it and sorts the primitives into runs and lines. Every
    // call appends, so pass a given text only once.
    Output draw(OdDbMText* mt) {
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(mt);
        OdGiDbVectorizer v(ctx.get());
        v.setDeviation(0.001);
        Output out;
        v.drawEntity(mt, out.list);
        for (const auto& p : out.list.prims) {
            const OdGePoint2d* pts = out.list.points.data() + p.first;
            if (p.kind == OdGiPrimitive::kText) {
                // The primitive carries no text itself; its links give the index of the placement
                // in the list's texts.
                const OdGiTextPlacement& t = out.list.texts[std::size_t(out.list.linksOf(p).text)];
                Run r;
                r.text = t.run->utf8;
                double x0 = t.run->x.front();
                // The placement maps run units to the drawing: m[0], m[1] is the x axis, m[2],
                // m[3] the y axis and m[4], m[5] the origin. With m[0] = 10, m[4] = 3 and a first
                // glyph at 0.5, x becomes 8.
                r.x = t.m[4] + t.m[0] * x0;
                r.y = t.m[5] + t.m[1] * x0;
                // This is the height only while the text is not turned; for turned text read the
                // matrix itself.
                r.height = t.m[3];
                r.place = &t;
                r.color = p.color;
                r.facePath = t.run->face ? t.run->face->path() : "";
                out.runs.push_back(r);
            } else if (p.kind == OdGiPrimitive::kPolyline && p.count == 2) {
                // Two points make an underline, overline, strike-through or fraction bar. Longer
                // polylines are left to the list, or strokes of a shape font would be counted as
                // lines.
                out.lines.push_back({pts[0], pts[1], p.color});
            }
        }
        return out;
    }
    Output draw(const wchar_t* contents, double width = 0) { return draw(mtext(contents, width).get()); }
};

// One row of the table: the contents to draw and the check on the result. The check also receives
// the fixture, so that it can measure widths in the same database.
struct CodeCase {
    const char* name;
    const wchar_t* contents;
    std::function<void(Fixture&, const Output&)> check;
};

class MTextCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(MTextCodes, EmitThePrimitivesTheCodesAskFor) {
    // Every case gets a fresh database, so nothing drawn or changed in one can reach another.
    Fixture f;
    Output out = f.draw(GetParam().contents);
    GetParam().check(f, out);
}

// Top-left attachment at (0, 100), height 10: the first baseline lies one line height down.
const CodeCase kCodeCases[] = {
    {"plain", L"abc",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.runs.size());
         EXPECT_EQ("abc", o.runs[0].text);
         EXPECT_NEAR(0, o.runs[0].x, 1e-9);
         EXPECT_NEAR(90, o.runs[0].y, 1e-9);
         EXPECT_NEAR(10, o.runs[0].height, 1e-9);
         EXPECT_TRUE(o.lines.empty());
     }},
    {"absolute height", L"\\H5;small",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.runs.size());
         EXPECT_NEAR(5, o.runs[0].height, 1e-9);
         EXPECT_NEAR(95, o.runs[0].y, 1e-9) << "the line is as tall as its text";
     }},
    {"relative height in a group", L"A{\\H2x;B}C",
     [](Fixture& f, const Output& o) {
         ASSERT_EQ(3u, o.runs.size());
         EXPECT_NEAR(10, o.run("A").height, 1e-9);
         // 2x multiplies the current height: 2 * 10 = 20. The shared baseline is then 100 - 20 =
         // 80, also for the two letters of height 10.
         EXPECT_NEAR(20, o.run("B").height, 1e-9);
         EXPECT_NEAR(10, o.run("C").height, 1e-9) << "the group's end restores the height";
         for (const auto& r : o.runs)
             EXPECT_NEAR(80, r.y, 1e-9) << "one baseline under the tallest text";
         EXPECT_NEAR(f.width(L"A"), o.run("B").x, 1e-6);
         EXPECT_NEAR(f.width(L"A") + f.width(L"B", 20), o.run("C").x, 1e-6);
     }},
    {"index and true colours", L"{\\C1;R}G{\\c16711680;B}",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(3u, o.runs.size());
         EXPECT_TRUE(o.run("R").color.isByACI());
         EXPECT_EQ(1, o.run("R").color.colorIndex());
         EXPECT_EQ(7, o.run("G").color.colorIndex()) << "the entity's colour (layer 0) outside the group";
         // The number after \c holds blue in its high byte and red in its low one: 16711680 is
         // 0xFF0000, which is pure blue here.
         const OdCmEntityColor& b = o.run("B").color;
         ASSERT_TRUE(b.isByColor());
         EXPECT_EQ(0, b.red());
         EXPECT_EQ(0, b.green());
         EXPECT_EQ(255, b.blue());
     }},
    {"underline", L"\\Lab\\lc",
     [](Fixture& f, const Output& o) {
         ASSERT_EQ(1u, o.lines.size());
         EXPECT_NEAR(0, o.lines[0].a.x, 1e-6);
         EXPECT_NEAR(f.width(L"ab"), o.lines[0].b.x, 1e-6) << "the line ends where the underlining does";
         EXPECT_NEAR(88, o.lines[0].a.y, 1e-9) << "a fifth of the height under the baseline";
         EXPECT_NEAR(88, o.lines[0].b.y, 1e-9);
     }},
    {"overline", L"\\Oab",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.lines.size());
         // The overline lies a fifth of the height above the capitals: 90 + 10 + 2.
         EXPECT_NEAR(102, o.lines[0].a.y, 1e-9);
     }},
    {"strike-through", L"a\\Kb\\kc",
     [](Fixture& f, const Output& o) {
         ASSERT_EQ(1u, o.lines.size());
         // The line covers just the b, from the end of the a to the end of "ab".
         EXPECT_NEAR(f.width(L"a"), o.lines[0].a.x, 1e-6);
         EXPECT_NEAR(f.width(L"ab"), o.lines[0].b.x, 1e-6);
         EXPECT_NEAR(95, o.lines[0].a.y, 1e-9) << "through the middle of the capitals";
     }},
    {"horizontal fraction", L"1\\S3/4;",
     [](Fixture& f, const Output& o) {
         ASSERT_EQ(3u, o.runs.size());
         const Run& top = o.run("3");
         const Run& bottom = o.run("4");
         // The parts of a stack are drawn at 0.7 of the text height.
         EXPECT_NEAR(7, top.height, 1e-9);
         EXPECT_NEAR(7, bottom.height, 1e-9);
         ASSERT_EQ(1u, o.lines.size()) << "the bar";
         double bar = o.lines[0].a.y;
         // The bar sits half a text height above the baseline: 90 + 5.
         EXPECT_NEAR(95, bar, 1e-9);
         EXPECT_GT(top.y, bar) << "numerator above the bar";
         EXPECT_LT(bottom.y + bottom.height, bar) << "denominator below it";
         EXPECT_GT(o.lines[0].a.x, f.width(L"1") - 1e-9) << "after the 1";
         EXPECT_GT(top.x, o.lines[0].a.x);
         // The digit's whole advance, not just its origin, has to end within the bar.
         EXPECT_LT(top.x + f.width(L"3", 7), o.lines[0].b.x + 1e-9);
     }},
    {"tolerance stack", L"\\S+0.1^-0.2;",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(2u, o.runs.size());
         EXPECT_TRUE(o.lines.empty()) << "no bar";
         EXPECT_NEAR(o.run("+0.1").x, o.run("-0.2").x, 1e-9) << "both parts start together";
         EXPECT_GT(o.run("+0.1").y, o.run("-0.2").y);
     }},
    {"specials in a stack", L"\\S%%p0.1^%%c2;",
     [](Fixture&, const Output& o) {
         EXPECT_EQ("\u00B10.1", o.runs.at(0).text);
         // Compares all that follows the first run, so the lower part may come as one run or
         // several, for instance if the diameter sign needs another font. The offset is in UTF-8
         // bytes, as text() is.
         EXPECT_EQ("\u23002", o.text().substr(o.runs.at(0).text.size()));
     }},
    {"diagonal fraction", L"\\S1#2;",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(2u, o.runs.size());
         ASSERT_EQ(1u, o.lines.size());
         // The line must rise from its first point to its second by more than half the text
         // height, which a level bar would not.
         EXPECT_GT(o.lines[0].b.y - o.lines[0].a.y, 5) << "a slash, not a bar";
         EXPECT_LT(o.run("1").x, o.run("2").x);
         EXPECT_GT(o.run("1").y, o.run("2").y);
     }},
    {"percent specials", L"%%c50%%d%%p1%%%%%uX",
     [](Fixture&, const Output& o) { EXPECT_EQ("\u230050\u00B0\u00B11%X", o.text()); }},
    {"unicode and escapes", L"\\U+4E2D\\U+6587 a\\\\b\\{c\\}",
     [](Fixture&, const Output& o) { EXPECT_EQ("\u4E2D\u6587 a\\b{c}", o.text()); }},
    {"double-byte character of a code page", L"\\M+5D6D0\\M+5CEC4",
     [](Fixture&, const Output& o) { EXPECT_EQ("\u4E2D\u6587", o.text()); }},
    {"not a code stays as typed", L"C:\\Zq",
     [](Fixture&, const Output& o) { EXPECT_EQ("C:\\Zq", o.text()); }},
    {"TrueType face bold", L"\\fArial|b1|i0;Bold",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.runs.size());
         // The face is recognised by its file name, so this expects Arial to resolve to the
         // Liberation Sans files and needs them to be found.
         EXPECT_NE(std::string::npos, o.runs[0].facePath.find("LiberationSans-Bold")) << o.runs[0].facePath;
     }},
    {"TrueType face italic then back", L"{\\fArial|b0|i1;I}N",
     [](Fixture&, const Output& o) {
         EXPECT_NE(std::string::npos, o.run("I").facePath.find("LiberationSans-Italic"))
             << o.run("I").facePath;
         EXPECT_EQ(std::string::npos, o.run("N").facePath.find("Liberation")) << "the style's font again";
     }},
    {"width factor", L"\\W2;W",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.runs.size());
         // The factor stretches only the x axis, 10 * 2 = 20, and leaves the height alone.
         EXPECT_NEAR(20, o.runs[0].place->m[0], 1e-9);
         EXPECT_NEAR(10, o.runs[0].place->m[3], 1e-9);
     }},
    {"oblique", L"\\Q15;Q",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(1u, o.runs.size());
         // A slant leans the y axis sideways: about 2.68 across for 10 up. m[3] stays 10, which is
         // why Run::height is free of slant.
         EXPECT_NEAR(10 * std::tan(15 * kPi / 180), o.runs[0].place->m[2], 1e-9);
     }},
    {"tracking", L"\\T2;ab",
     [](Fixture& f, const Output& o) {
         // With tracking each character becomes its own run. Factor 2 doubles the advance, so the
         // b starts two widths of a along.
         ASSERT_EQ(2u, o.runs.size());
         EXPECT_NEAR(2 * f.width(L"a"), o.run("b").x, 1e-6);
         EXPECT_NEAR(10, o.run("b").height, 1e-9) << "characters keep their size";
     }},
    {"vertical alignment middle", L"\\A1;{\\H2x;B}s",
     [](Fixture&, const Output& o) {
         EXPECT_NEAR(80, o.run("B").y, 1e-9);
         // The line's capitals reach from 80 to 100, centre 90; a letter of height 10 centred
         // there stands at 85. Aligned to the top it would stand at 90, to the bottom at 80.
         EXPECT_NEAR(85, o.run("s").y, 1e-9) << "centred on the line's capitals";
     }},
    {"vertical alignment top", L"\\A2;{\\H2x;B}s",
     [](Fixture&, const Output& o) { EXPECT_NEAR(90, o.run("s").y, 1e-9); }},
    {"vertical alignment bottom", L"{\\H2x;B}s",
     [](Fixture&, const Output& o) { EXPECT_NEAR(80, o.run("s").y, 1e-9); }},
    {"paragraphs", L"a\\Pb\\P\\Pc",
     [](Fixture&, const Output& o) {
         ASSERT_EQ(3u, o.runs.size());
         EXPECT_NEAR(90, o.run("a").y, 1e-9);
         // Single spacing is 5/3 of the text height, 50/3 here. The c is three lines below the a
         // because the empty paragraph counts: 90 - 50 = 40.
         EXPECT_NEAR(90 - 50.0 / 3, o.run("b").y, 1e-9);
         EXPECT_NEAR(90 - 150.0 / 3, o.run("c").y, 1e-9) << "an empty paragraph keeps its line";
     }},
    {"tab stops", L"\\pt20,40;a\tb\tc",
     [](Fixture&, const Output& o) {
         // Stops are distances from the left edge in drawing units, not multiples of the text
         // height.
         EXPECT_NEAR(20, o.run("b").x, 1e-9);
         EXPECT_NEAR(40, o.run("c").x, 1e-9);
     }},
};

// Test names may hold only letters, digits and underscores, so "tab stops" becomes tab_stops.
// Names must still differ after that, so do not tell two cases apart by punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, MTextCodes, testing::ValuesIn(kCodeCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(MTextWrap, BreaksAtSpacesAndKeepsNonBreakingOnes) {
    Fixture f;
    // The 2 percent keeps rounding from deciding whether "aa bb" fits, yet leaves far too little
    // room for another word.
    double w = f.width(L"aa bb") * 1.02;
    EXPECT_EQ((std::vector<std::string>{"aa bb", "cc"}), f.draw(L"aa bb cc", w).lineTexts());
    // The space at which a line breaks is dropped: no line ends or starts with one.
    EXPECT_EQ((std::vector<std::string>{"aa", "bb", "cc"}), f.draw(L"aa bb cc", f.width(L"aa")).lineTexts());
    EXPECT_EQ((std::vector<std::string>{"aa bb"}), f.draw(L"aa\\~bb", f.width(L"aa")).lineTexts())
        << "a word too long for the width overflows rather than being cut";
    EXPECT_EQ((std::vector<std::string>{"aa bb cc"}), f.draw(L"aa bb cc", 0).lineTexts())
        << "width 0: no wrap";
}

TEST(MTextWrap, BreaksBetweenChineseCharactersButNotBeforeTheirPunctuation) {
    Fixture f;
    // Exactly three characters wide, so a line that fills the width to the full must still count
    // as fitting.
    double w = f.width(L"中文中") * 1.0;
    EXPECT_EQ((std::vector<std::string>{"中文中", "文中文"}), f.draw(L"中文中文中文", w).lineTexts());
    // The comma may not start a line: it stays with the character before it, which moves down with it.
    EXPECT_EQ((std::vector<std::string>{"中文", "中，文"}), f.draw(L"中文中，文", w).lineTexts());
}

TEST(MTextWrap, ParagraphIndentsAndAlignment) {
    Fixture f;
    double aa = f.width(L"aa");
    // The first line starts at 5 + 2 = 7, and the width leaves room after it for "aa" and 5
    // percent more, which forces "bb" onto the next line.
    Output o = f.draw(L"\\pi2,l5;aa bb", 7 + aa * 1.05);
    ASSERT_EQ(2u, o.lineTexts().size());
    EXPECT_NEAR(7, o.run("aa").x, 1e-9) << "first line: left plus first-line indent";
    EXPECT_NEAR(5, o.run("bb").x, 1e-9) << "following lines: the left indent";
    // Centred text has half of the spare width before it; right-aligned text, below, has all of
    // it.
    EXPECT_NEAR((100 - f.width(L"ab")) / 2, f.draw(L"\\pxqc;ab", 100).runs.at(0).x, 1e-6);
    EXPECT_NEAR(100 - f.width(L"ab"), f.draw(L"\\pxqr;ab", 100).runs.at(0).x, 1e-6);
}

TEST(MTextWrap, JustifiedLinesFillTheWidthButTheLastOne) {
    Fixture f;
    // A fifth wider than three words: enough slack to see the gaps grow, too little for "dd" to
    // join them. The slack is shared by the two gaps.
    double w = f.width(L"aa bb cc") * 1.2;
    Output o = f.draw(L"\\pxqj;aa bb cc dd", w);
    ASSERT_EQ((std::vector<std::string>{"aabbcc", "dd"}), o.lineTexts()) << "one run per word";
    EXPECT_NEAR(0, o.run("aa").x, 1e-9);
    EXPECT_NEAR(w, o.run("cc").x + f.width(L"cc"), 1e-6) << "the last word ends at the right edge";
    double gap1 = o.run("bb").x - (o.run("aa").x + f.width(L"aa"));
    double gap2 = o.run("cc").x - (o.run("bb").x + f.width(L"bb"));
    EXPECT_NEAR(gap1, gap2, 1e-6) << "the gaps grow alike";
    EXPECT_GT(gap1, f.width(L" ")) << "wider than a space";
    EXPECT_NEAR(0, o.run("dd").x, 1e-9) << "the paragraph's last line stays left";
    // Distributed text is stretched even on its last line, unlike justified text, so the b must
    // end at 100.
    Output d = f.draw(L"\\pxqd;ab", 100);
    ASSERT_EQ(2u, d.runs.size()) << "distributed: character by character";
    EXPECT_NEAR(100, d.run("b").x + f.width(L"b"), 1e-6);
}

TEST(MTextLayout, LineSpacingAtLeastMakesRoomForTallTextExactlyDoesNot) {
    Fixture f;
    OdDbMTextPtr atLeast = f.mtext(L"a\\P{\\H2x;b}");
    atLeast->setLineSpacingStyle(1);
    Output o = f.draw(atLeast.get());
    // Room is made for the taller text: its height of 20 plus the usual 2/3 of the entity's height
    // gives 26.67, so the baseline is at 63.33. Ordinary text would need 10 + 6.67, the 50/3 seen
    // elsewhere.
    EXPECT_NEAR(90 - (20 + 2.0 / 3 * 10), o.run("b").y, 1e-9);
    OdDbMTextPtr exactly = f.mtext(L"a\\P{\\H2x;b}");
    exactly->setLineSpacingStyle(2);
    exactly->setLineSpacingFactor(1.5);
    // The distance is 1.5 * 50/3 = 25 whatever the text's height, so the b stands at 65 although
    // it is 20 high.
    EXPECT_NEAR(90 - 1.5 * 50.0 / 3, f.draw(exactly.get()).run("b").y, 1e-9);
}

// The expected place of the first run, relative to the insertion point. The left edge is in text
// widths because the width depends on the font; the baseline is in drawing units, as the heights
// are fixed.
struct AttachCase {
    OdDbMText::AttachmentPoint point;
    double left;      // in text widths from the insertion point
    double baseline;  // from the insertion point
};

class MTextAttachment : public testing::TestWithParam<AttachCase> {};

TEST_P(MTextAttachment, PlacesTheTextAroundItsInsertionPoint) {
    Fixture f;
    OdDbMTextPtr mt = f.mtext(L"AB\\PAB");
    // An insertion point away from x = 0 shows an offset that was scaled or lost along with it.
    mt->setLocation(OdGePoint3d(100, 100, 0));
    mt->setAttachment(GetParam().point);
    Output o = f.draw(mt.get());
    ASSERT_EQ(2u, o.runs.size());
    double w = f.width(L"AB");
    EXPECT_NEAR(100 + GetParam().left * w, o.runs[0].x, 1e-6);
    // For the middle row the block of 26.67 reaches 13.33 above the point, and the first baseline
    // is 10 below its top: 3.33 above the point, at y = 103.33.
    EXPECT_NEAR(100 + GetParam().baseline, o.runs[0].y, 1e-6);
}

// Two lines: 10 high each, 50/3 apart, so the text spans 10 + 50/3 from the top to the last baseline.
INSTANTIATE_TEST_SUITE_P(
    Cases, MTextAttachment,
    testing::Values(AttachCase{OdDbMText::kTopLeft, 0, -10}, AttachCase{OdDbMText::kTopCenter, -0.5, -10},
                    AttachCase{OdDbMText::kTopRight, -1, -10},
                    AttachCase{OdDbMText::kMiddleLeft, 0, -10 + (10 + 50.0 / 3) / 2},
                    AttachCase{OdDbMText::kMiddleCenter, -0.5, -10 + (10 + 50.0 / 3) / 2},
                    AttachCase{OdDbMText::kMiddleRight, -1, -10 + (10 + 50.0 / 3) / 2},
                    AttachCase{OdDbMText::kBottomLeft, 0, 50.0 / 3},
                    AttachCase{OdDbMText::kBottomCenter, -0.5, 50.0 / 3},
                    AttachCase{OdDbMText::kBottomRight, -1, 50.0 / 3}));

TEST(MTextLayout, TheDirectionTurnsTheWholeText) {
    Fixture f;
    OdDbMTextPtr mt = f.mtext(L"AB");
    mt->setLocation(OdGePoint3d(100, 100, 0));
    mt->setDirection(OdGeVector3d(0, 1, 0));
    Output o = f.draw(mt.get());
    ASSERT_EQ(1u, o.runs.size());
    // The matrix is read directly, since the run's height comes from m[3], which is 0 for text
    // running up. The next line lies in the direction of larger x, so "down" from the corner is to
    // the right.
    const OdGiTextPlacement& p = *o.runs[0].place;
    EXPECT_NEAR(0, p.m[0], 1e-9);
    EXPECT_NEAR(10, p.m[1], 1e-9) << "the text runs up";
    EXPECT_NEAR(-10, p.m[2], 1e-9);
    EXPECT_NEAR(110, p.m[4], 1e-9) << "the first baseline one height to the right of the top-left corner";
    EXPECT_NEAR(100, p.m[5], 1e-9);
}

TEST(MTextLayout, BackgroundMaskIsDrawnFirstAroundTheText) {
    Fixture f;
    double w = f.width(L"AB");
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "window colour" : "fill colour");
        OdDbMTextPtr mt = f.mtext(L"AB");
        mt->setBackgroundFill(true);
        mt->setBackgroundFillColor(OdCmColor::fromACI(3));
        mt->setBackgroundScaleFactor(1.5);
        // Both cases also set fill colour 3, so the window case shows that this switch wins over
        // it.
        mt->setUseBackgroundColor(window);
        Output o = f.draw(mt.get());
        ASSERT_GE(o.list.prims.size(), 2u);
        // Primitives are painted in list order, so the mask has to come before the text or it
        // would cover it.
        const OdGiPrimitive& mask = o.list.prims[0];
        ASSERT_EQ(OdGiPrimitive::kPolygon, mask.kind);
        if (window) {
            EXPECT_TRUE(mask.color.isNone()) << "the device's background";
        } else {
            EXPECT_EQ(3, mask.color.colorIndex());
        }
        double b[4];
        ASSERT_TRUE(o.list.primBox(0, b));
        // Scale 1.5 adds half the text height, 5, on every side. The text itself fills 0 to w
        // across and 90 to 100 up, which gives 85 and 105.
        EXPECT_NEAR(-5, b[0], 1e-6) << "half a height of border";
        EXPECT_NEAR(85, b[1], 1e-6);
        EXPECT_NEAR(w + 5, b[2], 1e-6);
        EXPECT_NEAR(105, b[3], 1e-6);
        EXPECT_EQ(OdGiPrimitive::kText, o.list.prims[1].kind);
        EXPECT_EQ(7, o.list.prims[1].color.colorIndex()) << "the text keeps its own colour";
    }
}

TEST(MTextLayout, ShxSwitchDrawsThroughTheNamedShapeFont) {
    Fixture f;
    // A shape font: the header shape (capitals 10 units high) and an "A" of one stroke 10 east, 10 north.
    std::vector<std::uint8_t> b;
    // Appends a 16-bit value with its low byte first, whatever the byte order of the machine.
    auto put16 = [&](unsigned v) {
        b.push_back(std::uint8_t(v & 0xFF));
        b.push_back(std::uint8_t(v >> 8));
    };
    const std::string head = "AutoCAD-86 shapes 1.0\r\n\x1A";
    b.insert(b.end(), head.begin(), head.end());
    std::vector<std::uint8_t> info = {'T', 0, 10, 0, 2, 0};
    std::vector<std::uint8_t> glyphA = {'A', 0, 0xA0, 0xA4, 0};
    put16(0);
    put16(65);
    put16(2);
    put16(0);
    // The sizes come from the vectors themselves, so a changed shape keeps its entry right. The
    // bodies must follow in the same order as these entries.
    put16(unsigned(info.size()));
    put16(65);
    put16(unsigned(glyphA.size()));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), glyphA.begin(), glyphA.end());
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("np_mtext_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    std::filesystem::path font = dir / "tiny.shx";
    // The stream is a temporary, closed at the end of this statement, so the font is complete on
    // disk before the drawing opens it.
    std::ofstream(font, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    std::wstring contents = L"{\\F" + std::filesystem::path(font).wstring() + L";A}B";
    Output o = f.draw(contents.c_str());
    // Removed before the assertions, because a failed ASSERT leaves the test at once and would
    // leave the folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(1u, o.runs.size()) << "only the B after the group is a glyph run";
    EXPECT_EQ("B", o.runs[0].text);
    // The stroke has three points, (0, 90), (10, 90) and (10, 100), so Output::lines does not hold
    // it and it is taken from the list.
    std::vector<OdGePoint2d> stroke;
    for (const auto& p : o.list.prims)
        if (p.kind == OdGiPrimitive::kPolyline && p.count == 3)
            stroke.assign(o.list.points.begin() + p.first, o.list.points.begin() + p.first + 3);
    ASSERT_EQ(3u, stroke.size()) << "the A as the font's stroke";
    EXPECT_NEAR(0, stroke[0].x, 1e-9);
    EXPECT_NEAR(90, stroke[0].y, 1e-9);
    EXPECT_NEAR(10, stroke[1].x, 1e-9) << "10 font units are one capital height";
    EXPECT_NEAR(100, stroke[2].y, 1e-9);
    EXPECT_NEAR(10, o.runs[0].x, 1e-6) << "the B follows the A's advance";
}

TEST(MTextLayout, TheStylesWidthFactorAndSlantHoldUntilACodeChangesThem) {
    Fixture f;
    {
        // The inner block releases the style, opened for writing, before the drawing reads it.
        OdDbTextStyleTableRecordPtr style =
            OdDbTextStyleTableRecord::cast(f.db->getTextStyleStandardId().openObject(OdDb::kForWrite));
        style->setXScale(0.7);
        style->setObliquingAngle(15 * kPi / 180);
    }
    Output o = f.draw(L"a\\W1;\\Q0;b");
    ASSERT_EQ(2u, o.runs.size());
    // The style's factor narrows the x axis: 10 * 0.7 = 7. The codes replace the style's values
    // rather than multiplying them, so after \W1; it is 10 again.
    EXPECT_NEAR(7, o.run("a").place->m[0], 1e-9);
    EXPECT_NEAR(10 * std::tan(15 * kPi / 180), o.run("a").place->m[2], 1e-9);
    EXPECT_NEAR(10, o.run("b").place->m[0], 1e-9);
    EXPECT_NEAR(0, o.run("b").place->m[2], 1e-9);
    // The fixture's width leaves out the style's factor, so it is applied by hand.
    EXPECT_NEAR(f.width(L"a") * 0.7, o.run("b").x, 1e-6) << "the narrow a takes less room";
}

TEST(MTextLayout, TextNamingNoStyleTakesTheStandardStylesFont) {
    Fixture f;
    {
        OdDbTextStyleTableRecordPtr style =
            OdDbTextStyleTableRecord::cast(f.db->getTextStyleStandardId().openObject(OdDb::kForWrite));
        // Gives the standard style a font that can be told from any other by its path; the null
        // style id below can then only have led to it.
        style->setFileName(L"arial.ttf");
    }
    OdDbMTextPtr mt = f.mtext(L"A");
    mt->setTextStyle(OdDbObjectId());
    Output o = f.draw(mt.get());
    ASSERT_EQ(1u, o.runs.size());
    EXPECT_NE(std::string::npos, o.runs[0].facePath.find("LiberationSans-Regular")) << o.runs[0].facePath;
}

TEST(MTextLayout, UnbalancedAndTruncatedCodesNeverLoseTheText) {
    Fixture f;
    // A closing brace without an opening one and a group never closed both vanish without taking a
    // letter with them.
    EXPECT_EQ("ab", f.draw(L"}a{b").text());
    // A code cut off before its value is dropped and not shown as text.
    EXPECT_EQ("a", f.draw(L"a\\H").text());
    EXPECT_EQ("a3", f.draw(L"a\\S3/").text()) << "a stack cut short keeps its top";
    EXPECT_EQ("x", f.draw(L"\\H-5;\\W0;x").text()) << "nonsense sizes are ignored";
    // The refused height leaves the one in force, 10.
    EXPECT_NEAR(10, f.draw(L"\\H-5;x").runs.at(0).height, 1e-9);
}

TEST(MTextLayout, AnySoupOfCodesLaysOutWithoutFault) {
    // Pieces of codes glued at random (fixed seed): whatever the order, the layout stays finite and
    // every primitive lies near the text.
    static const wchar_t* const kPieces[] = {
        L"\\P", L"\\~",    L"\\\\", L"{",    L"}",     L"\\f",  L"Arial|b1;",
        L"\\F", L"x.shx;", L"\\H",  L"2x;",  L"0;",    L"\\W",  L"-1;",
        L"\\Q", L"90;",    L"\\T",  L"9;",   L"\\C",   L"300;", L"\\c",
        L"-5;", L"\\L",    L"\\l",  L"\\O",  L"\\K",   L"\\A",  L"7;",
        L"\\S", L"1/2;",   L"^",    L"#",    L"/",     L"\\p",  L"i-1e9,l5,t,t3,qz;",
        L"%%",  L"%%1",    L"\\U+", L"4E2D", L"\\M+5", L"D6",   L"中文",
        L"ab ", L" ",      L"\t",   L"\n",   L";",     L"|",    L"\\"};
    Fixture f;
    unsigned seed = 7;
    // A small generator of our own gives the same sequence with every library. Unsigned overflow
    // wraps by definition, and the lowest bits are shifted out because they repeat after a few
    // steps.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 400; ++i) {
        std::wstring contents;
        // From 0 to 23 pieces, so empty contents are tried as well.
        int n = int(next() % 24);
        for (int k = 0; k < n; ++k)
            contents += kPieces[next() % (sizeof(kPieces) / sizeof(kPieces[0]))];
        // Widths 0, 20 and 40: unwrapped, and two narrow enough to break almost anything. The
        // calls to next() form one sequence, so adding or moving one changes all contents after
        // it.
        OdDbMTextPtr mt = f.mtext(contents.c_str(), (next() % 3) * 20.0);
        // The attachment points are numbered 1 to 9.
        mt->setAttachment(OdDbMText::AttachmentPoint(1 + next() % 9));
        Output o = f.draw(mt.get());
        for (const auto& p : o.list.points) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << OdString(contents).toUtf8();
            // One piece asks for an indent of -1e9, so staying within 1e7 requires the layout to
            // limit such values. The contents are printed on failure, so that the case can be
            // repeated alone.
            ASSERT_LT(std::abs(p.x), 1e7) << OdString(contents).toUtf8();
            ASSERT_LT(std::abs(p.y), 1e7) << OdString(contents).toUtf8();
        }
    }
}

}  // namespace
