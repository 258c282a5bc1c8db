// What the vectorizer makes of entities: the primitives, their places and their resolved properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

// Adds the database defaults to the base draw. GiTestDb::draw is not virtual, so this one hides
// it: a test that calls f.draw gets the defaults applied again on each call, after whatever
// properties it set itself. A test whose own layer must survive calls GiTestDb::draw by name.
struct Fixture : GiTestDb {
    OdGiDisplayList draw(OdDbEntity* e) {
        e->setDatabaseDefaults(db.get());
        return GiTestDb::draw(e);
    }
};

// The expected places are fractions of the measured text size, so the cases hold for whatever font
// the default style resolves to.
struct AlignCase {
    const char* name;
    OdDb::TextHorzMode h;
    OdDb::TextVertMode v;
    // With the anchor at x = 100 and a text w wide, -0.5 puts its left end at 100 - w / 2, and -1
    // at 100 - w.
    double boxLeftFromAnchor;   // in text widths
    double baselineFromAnchor;  // in text heights
};

// Texts of one string in the same fonts share one glyph run in a list (a drawing holds thousands of
// the same label), whatever their place and height; another string has a run of its own.
TEST(GiVectorizer, TextsOfTheSameStringShareTheirGlyphRun) {
    Fixture f;
    OdGiDbVectorizer v(f.ctx.get());
    // One vectorizer and one list serve all four texts. The draw helper makes a new pair per call,
    // so sharing between texts could not show through it.
    OdGiDisplayList list;
    int n = 0;
    for (const wchar_t* text : {L"Same", L"Same", L"Other", L"Same"}) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setTextString(text);
        // Reads n before setPosition below increments it, so the order of these two calls matters:
        // the fourth text has n == 3, height 5 and x = 300.
        t->setHeight(n == 3 ? 5 : 10);
        t->setPosition(OdGePoint3d(100.0 * n++, 0, 0));
        OdDbBlockTableRecord::cast(f.db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(t.get());
        v.drawEntity(t.get(), list);
    }
    // Stops the test here if a text is missing, because the checks below index entries 0 to 3.
    ASSERT_EQ(4u, list.texts.size());
    // Compares the run handles themselves; two runs with equal contents would not pass.
    EXPECT_EQ(list.texts[0].run, list.texts[1].run);
    EXPECT_EQ(list.texts[0].run, list.texts[3].run) << "the height is the placement's";
    EXPECT_NE(list.texts[0].run, list.texts[2].run);
    EXPECT_EQ("Same", list.texts[1].run->utf8);
    EXPECT_EQ("Other", list.texts[2].run->utf8);
    // m[4] and m[5] are the x and y of the placement and m[3] its vertical scale, which equals the
    // text height.
    EXPECT_NEAR(100, list.texts[1].m[4] - list.texts[0].m[4], 1e-9) << "each placed where its text stands";
    EXPECT_NEAR(5, list.texts[3].m[3], 1e-9);
}

class TextAlignment : public testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, PlacesTheTextAroundItsAlignmentPoint) {
    Fixture f;
    const AlignCase& c = GetParam();
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextString(L"ABCD");
    t->setHeight(10);
    t->setHorizontalMode(c.h);
    t->setVerticalMode(c.v);
    // Position and alignment point are the same point, so the anchor is (100, 100) whichever of
    // the two a mode reads.
    t->setPosition(OdGePoint3d(100, 100, 0));
    t->setAlignmentPoint(OdGePoint3d(100, 100, 0));
    OdGiDisplayList list = f.draw(t.get());
    ASSERT_EQ(1u, list.texts.size());
    const OdGiTextPlacement& p = list.texts[0];
    OdGiDbVectorizer v(f.ctx.get());
    // textWidth measures at height 1, hence the factor 10 for this text. For "top right" the left
    // end is then expected at 100 - w and the baseline at 100 - 10 = 90.
    double w = v.textWidth(t->textStyle(), L"ABCD") * 10;
    EXPECT_NEAR(100 + c.boxLeftFromAnchor * w, p.m[4], 1e-6) << "left end of the text";
    EXPECT_NEAR(100 + c.baselineFromAnchor * 10, p.m[5], 1e-6) << "baseline";
    EXPECT_NEAR(10, p.m[3], 1e-9) << "one text unit is the height";
}

// "middle" keeps the vertical mode at kTextBase and still expects the baseline half a height below
// the anchor: kTextMid centres the text in both directions by itself.
INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         testing::Values(AlignCase{"left", OdDb::kTextLeft, OdDb::kTextBase, 0, 0},
                                         AlignCase{"center", OdDb::kTextCenter, OdDb::kTextBase, -0.5, 0},
                                         AlignCase{"right", OdDb::kTextRight, OdDb::kTextBase, -1, 0},
                                         AlignCase{"middle", OdDb::kTextMid, OdDb::kTextBase, -0.5, -0.5},
                                         AlignCase{"top right", OdDb::kTextRight, OdDb::kTextTop, -1, -1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "top
                             // right" becomes "top_right".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// The box a text counts in the extents (and is picked by) runs to the pen's place after its last
// character, in whatever fonts its characters came from: the last character is not left out.
TEST(GiVectorizer, ATextsBoxRunsToTheEndOfItsLastCharacter) {
    // Latin only, Chinese only and both orders of mixing, so that the last character is tested
    // after a change of script as well as without one. "W" is the case where the first character
    // is also the last.
    for (const wchar_t* text : {L"ABCD", L"仅文字", L"AB中文", L"中文AB", L"W"}) {
        SCOPED_TRACE(OdString(text).toUtf8());
        Fixture f;
        OdDbTextPtr t = OdDbText::createObject();
        t->setTextString(text);
        t->setHeight(10);
        // Away from the origin, so that extents which wrongly took in (0, 0) would fail the check
        // of xmin.
        t->setPosition(OdGePoint3d(1000, 1000, 0));
        OdGiDisplayList list = f.draw(t.get());
        ASSERT_FALSE(list.texts.empty());
        ASSERT_TRUE(list.hasExtents());
        OdGiDbVectorizer v(f.ctx.get());
        const double w = v.textWidth(t->textStyle(), text) * 10;
        ASSERT_GT(w, 0);
        // The left edge may be off by half a unit, a twentieth of the height, while the right edge
        // must match the measured width to 1e-6.
        EXPECT_NEAR(1000, list.xmin, 0.5) << "the box starts at the text";
        EXPECT_NEAR(1000 + w, list.xmax, 1e-6) << "the box ends with the text's whole width";
    }
}

TEST(Vectorizer, TextToggleCodesDrawTheirLines) {
    Fixture f;
    OdGiDbVectorizer v(f.ctx.get());
    // Measured with a null style id, while the texts drawn below carry the style from the database
    // defaults. The expected ends match only as long as both resolve to the same font.
    double ab = v.textWidth(OdDbObjectId(), L"AB") * 10, abc = v.textWidth(OdDbObjectId(), L"ABC") * 10;
    // Each case names the single line expected: its two x ends and its y above the baseline. At
    // height 10 the underline lies at -2, the strike-through at 5 and the overline at 12. A case
    // with to == 0 expects no line at all.
    struct Case {
        const wchar_t* text;
        double from, to, y;  // in the text's units: widths and heights of 10
    } cases[] = {
        {L"AB%%uC%%u", ab, abc, -2},  // underline under the C only
        {L"%%oAB", 0, ab, 12},        // an overline left on reaches the end
        {L"AB%%KC", ab, abc, 5},      // strike-through, upper-case toggle
        {L"%%%uAB%%u", 0, 0, 0},      // "%%%" is a per cent sign, then "uAB" and a toggle that ends it all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OdString(c.text).toUtf8());
        OdDbTextPtr t = OdDbText::createObject();
        t->setTextString(c.text);
        t->setHeight(10);
        t->setPosition(OdGePoint3d(0, 0, 0));
        OdGiDisplayList list = f.draw(t.get());
        std::vector<std::pair<OdGePoint2d, OdGePoint2d>> lines;
        // Only polylines of exactly two points count as toggle lines; other primitives in the list
        // are passed over.
        for (const auto& p : list.prims)
            if (p.kind == OdGiPrimitive::kPolyline && p.count == 2)
                lines.emplace_back(list.points[p.first], list.points[p.first + 1]);
        // In this case the only toggle comes after the last character, so it has nothing to run
        // under and must not leave a line of zero length.
        if (c.to == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(1u, lines.size());
        EXPECT_NEAR(c.from, lines[0].first.x, 1e-6);
        EXPECT_NEAR(c.to, lines[0].second.x, 1e-6);
        EXPECT_NEAR(c.y, lines[0].first.y, 1e-9);
    }
}

// Entities of locked layers draw faded by LAYLOCKFADECTL (capped at 90 %); other layers as they are.
TEST(Vectorizer, LockedLayersDrawFadedByTheFadeSetting) {
    // The alpha is 255 * (100 - fade) / 100, rounded: a fade of 50 gives 127.5, so 128, and 90
    // gives 25.5, so 26. A setting of 120 is held to 90 and gives 26 too. On a layer that is not
    // locked the setting has no effect.
    struct TCase {
        bool locked;
        int fade;
        int alpha;
    } cases[] = {{false, 50, 255}, {true, 50, 128}, {true, 0, 255}, {true, 90, 26}, {true, 120, 26}};
    for (const TCase& c : cases) {
        Fixture f;
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
        layer->setName(L"L");
        layer->setIsLocked(c.locked);
        // The layer needs an id before the line can refer to it, and it gets one by being added to
        // the layer table.
        OdDbObjectId id =
            OdDbSymbolTable::cast(f.db->getLayerTableId().openObject(OdDb::kForWrite))->add(layer.get());
        f.db->setLAYLOCKFADECTL(c.fade);
        OdDbLinePtr line = OdDbLine::createObject();
        // The defaults come before setLayer, since they would overwrite the layer.
        line->setDatabaseDefaults(f.db.get());
        line->setStartPoint(OdGePoint3d(0, 0, 0));
        line->setEndPoint(OdGePoint3d(10, 0, 0));
        line->setLayer(id);
        // The fixture's own draw would put the line back on the current layer.
        OdGiDisplayList list = f.GiTestDb::draw(line.get());
        ASSERT_EQ(1u, list.prims.size());
        EXPECT_EQ(c.alpha, int(list.prims[0].alpha)) << c.locked << " " << c.fade;
    }
}

TEST(Vectorizer, WidePolylineSegmentsBecomeFilledBands) {
    Fixture f;
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    // The last three arguments are the bulge and the start and end widths of the segment that
    // leaves this vertex. The last vertex of an open polyline starts no segment, so three vertices
    // give two bands.
    pl->addVertexAt(0, OdGePoint2d(0, 0), 0, 2, 2);
    pl->addVertexAt(1, OdGePoint2d(10, 0), 0, 2, 4);
    pl->addVertexAt(2, OdGePoint2d(10, 10));
    OdGiDisplayList list = f.draw(pl.get());
    ASSERT_EQ(2u, list.prims.size());
    for (const auto& p : list.prims)
        EXPECT_EQ(OdGiPrimitive::kPolygon, p.kind);
    // The first segment runs along y = 0 with width 2, so it covers y from -1 to 1. The second
    // runs up x = 10 and widens from 2 to 4, so at its top it covers x from 8 to 12.
    EXPECT_NEAR(-1, list.ymin, 1e-9) << "half of the first width below the first segment";
    EXPECT_NEAR(12, list.xmax, 1e-9) << "half of the second segment's end width right of it";
}

TEST(Vectorizer, BulgesBecomeArcsThroughTheirMidpoint) {
    Fixture f;
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. The chord of
    // 10 gives a radius of 5 and a lowest point at (5, -5).
    pl->addVertexAt(0, OdGePoint2d(0, 0), 1.0);  // a half circle to the right of travel, counter-clockwise
    pl->addVertexAt(1, OdGePoint2d(10, 0));
    OdGiDisplayList list = f.draw(pl.get());
    ASSERT_EQ(1u, list.prims.size());
    // The looser tolerance equals the deviation of 0.001 that GiTestDb::draw sets, as an arc drawn
    // with chords may miss its lowest point by that much. The end points are exact, so the other
    // sides are held to 1e-9.
    EXPECT_NEAR(-5, list.ymin, 1e-3);
    EXPECT_NEAR(0, list.ymax, 1e-9);
    EXPECT_NEAR(0, list.xmin, 1e-9);
    EXPECT_NEAR(10, list.xmax, 1e-9);
}

TEST(Vectorizer, MTextWrapsAtItsWidthAndStacksLines) {
    Fixture f;
    OdDbMTextPtr mt = OdDbMText::createObject();
    mt->setLocation(OdGePoint3d(0, 100, 0));
    mt->setTextHeight(10);
    mt->setContents(L"one two three four\\Pfive");
    OdGiDbVectorizer v(f.ctx.get());
    double oneTwo = v.textWidth(OdDbObjectId(), L"one two") * 10;
    // The slack of 5 % lets "one two" fit without depending on rounding, but leaves no room for
    // another word.
    mt->setWidth(oneTwo * 1.05);
    OdGiDisplayList list = f.draw(mt.get());
    // "one two" / "three four" would not fit in one line; each wraps: 3 lines plus the paragraph.
    ASSERT_GE(list.texts.size(), 3u);
    std::vector<double> baselines;
    for (const auto& t : list.texts)
        baselines.push_back(t.m[5]);
    EXPECT_NEAR(90, baselines.front(), 1e-6) << "top-left attachment: the first baseline one height down";
    // Lines are 5/3 of the text height apart, so the baselines run 90, 73.33, 56.67 and so on.
    // Neighbouring entries are compared, so this also requires one entry per line, in order from
    // the top; a line split into two entries would show a step of 0.
    for (std::size_t i = 1; i < baselines.size(); ++i)
        EXPECT_NEAR(-10 * 5.0 / 3.0, baselines[i] - baselines[i - 1], 1e-6);
}

TEST(Vectorizer, WipeoutHidesWithTheBackgroundWhateverTheFillMode) {
    Fixture f;
    // With fill off, an ordinary filled area could be reduced to its outline; the wipeout must
    // still come out as a polygon, or it would hide nothing.
    f.ctx->setFillMode(false);
    OdDbWipeoutPtr w = OdDbWipeout::createObject();
    w->setOrientation(OdGePoint3d(0, 0, 0), OdGeVector3d(10, 0, 0), OdGeVector3d(0, 5, 0));
    // With an image of 1 x 1 pixel the two orientation vectors span the whole frame, which gives
    // the extents of 10 by 5 checked below.
    w->setImageSize(OdGePoint2d(1, 1));
    w->setColorIndex(1);
    OdGiDisplayList list = f.draw(w.get());
    ASSERT_EQ(1u, list.prims.size());
    EXPECT_EQ(OdGiPrimitive::kPolygon, list.prims[0].kind);
    EXPECT_TRUE(list.prims[0].color.isNone()) << "the device's background, not the entity's colour";
    EXPECT_NEAR(10, list.xmax, 1e-9);
    EXPECT_NEAR(5, list.ymax, 1e-9);
}

TEST(Vectorizer, PatternHatchLinesStayInsideTheLoopAndAvoidTheHole) {
    Fixture f;
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setPattern(OdDbHatch::kUserDefined, L"_USER");
    // One family of horizontal lines, each 1 above the last.
    OdDbHatch::PatternLine line;
    line.angle = 0;
    line.offset = OdGeVector2d(0, 1);
    h->setPatternLines({line});
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(0, 0), OdGePoint2d(10, 0), OdGePoint2d(10, 10), OdGePoint2d(0, 10)}, {});
    h->appendLoop(OdDbHatch::kPolyline,
                  {OdGePoint2d(4, 4), OdGePoint2d(6, 4), OdGePoint2d(6, 6), OdGePoint2d(4, 6)}, {});
    OdGiDisplayList list = f.draw(h.get());
    ASSERT_FALSE(list.prims.empty());
    int throughHole = 0;
    for (const auto& p : list.prims) {
        // Each piece of a pattern line is a primitive of its own with two points; the reads of
        // p.first and p.first + 1 below rely on it.
        ASSERT_EQ(2u, p.count);
        const OdGePoint2d& a = list.points[p.first];
        const OdGePoint2d& b = list.points[p.first + 1];
        EXPECT_NEAR(a.y, b.y, 1e-9);
        EXPECT_GE(std::min(a.x, b.x), -1e-9);
        EXPECT_LE(std::max(a.x, b.x), 10 + 1e-9);
        // Counts pieces that lie strictly between the hole's lower and upper edges and cross its
        // middle, x = 5. Of the lines one unit apart only y = 5 qualifies, and its pieces should
        // end at x = 4 and start at x = 6. The lines at y = 4 and y = 6 run along the hole's edges
        // and are left out by the strict comparison.
        if (a.y > 4 && a.y < 6 && std::min(a.x, b.x) < 5 && std::max(a.x, b.x) > 5)
            ++throughHole;
    }
    EXPECT_EQ(0, throughHole);
    EXPECT_GE(list.prims.size(), 9u) << "lines at y = 1..9, the ones through the hole in two pieces";
}

TEST(Vectorizer, SolidHatchWithAHoleIsOneEvenOddArea) {
    Fixture f;
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(0, 0), OdGePoint2d(10, 0), OdGePoint2d(10, 10), OdGePoint2d(0, 10)}, {});
    h->appendLoop(OdDbHatch::kPolyline, {OdGePoint2d(4, 4), OdGePoint2d(6, 4), OdGePoint2d(6, 6)}, {});
    OdGiDisplayList list = f.draw(h.get());
    ASSERT_EQ(1u, list.prims.size());
    EXPECT_EQ(OdGiPrimitive::kPolygon, list.prims[0].kind);
    // rings is an index into ringSizes. A negative value has to stop the test here, because the
    // cast to size_t below would turn it into a huge index.
    ASSERT_GE(list.linksOf(list.prims[0]).rings, 0);
    // The entry at that index is the number of rings: the outer square and the triangular hole.
    // Both belong to one polygon, so the even-odd rule leaves the hole empty.
    EXPECT_EQ(2u, list.ringSizes[std::size_t(list.linksOf(list.prims[0]).rings)]);
}

}  // namespace

namespace {

// The spacing is the definition's own distance times the scale, and the angle, in radians, is
// added to the definition's. ANSI31 is 3.175 apart in metric and 0.125 in English units, so scale
// 10 gives 1.25 there. Turned by pi / 4 its 45 degrees become 90, and scale 2 gives 6.35.
struct PatternCase {
    const char* name;
    bool metric;
    double angle;
    double scale;
    double lineAngleDeg;  // of every line drawn
    double spacing;       // between neighbouring lines
};

class StandardPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(StandardPatterns, PredefinedNamesWithoutLinesUseTheStandardDefinitions) {
    const PatternCase& c = GetParam();
    Fixture f;
    // Selects which set of standard definitions the name is looked up in, so it has to be set
    // before the hatch is drawn.
    f.db->setMEASUREMENT(c.metric ? OdDb::kMetric : OdDb::kEnglish);
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setPattern(OdDbHatch::kPreDefined, OdString::fromUtf8(c.name));
    h->setPatternAngle(c.angle);
    h->setPatternScale(c.scale);
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(0, 0), OdGePoint2d(20, 0), OdGePoint2d(20, 20), OdGePoint2d(0, 20)}, {});
    OdGiDisplayList list = f.draw(h.get());
    ASSERT_GE(list.prims.size(), 3u);
    double a = c.lineAngleDeg * 3.14159265358979323846 / 180;
    std::vector<double> offsets;
    for (const auto& p : list.prims) {
        const OdGePoint2d& p0 = list.points[p.first];
        const OdGePoint2d& p1 = list.points[p.first + 1];
        // Cross product of the piece with the unit vector (cos a, sin a). It is 0 when the two are
        // parallel, whichever end of the piece comes first.
        double cross = (p1.x - p0.x) * std::sin(a) - (p1.y - p0.y) * std::cos(a);
        EXPECT_NEAR(0, cross, 1e-6) << "line along the pattern's angle";
        // Signed distance of the line from the origin, measured along the normal (-sin a, cos a).
        // At 90 degrees this is -x, so a line at x = 6.35 gives -6.35.
        offsets.push_back(-p0.x * std::sin(a) + p0.y * std::cos(a));
    }
    std::sort(offsets.begin(), offsets.end());
    // Pieces of one line have the same distance up to rounding and count once. unique only drops
    // equal neighbours, so the sort has to come first.
    offsets.erase(std::unique(offsets.begin(), offsets.end(),
                              [](double x, double y) { return std::abs(x - y) < 1e-6; }),
                  offsets.end());
    // A line missing between two others would show up here as twice the spacing.
    for (std::size_t i = 1; i < offsets.size(); ++i)
        EXPECT_NEAR(c.spacing, offsets[i] - offsets[i - 1], 1e-6);
}

// The tests are named by index because ANSI31 occurs twice and names within a suite must be
// unique.
INSTANTIATE_TEST_SUITE_P(Cases, StandardPatterns,
                         testing::Values(PatternCase{"ANSI31", true, 0, 1, 45, 3.175},
                                         PatternCase{"ANSI31", false, 0, 10, 45, 1.25},
                                         PatternCase{"ansi31", true, 3.14159265358979323846 / 4, 2, 90, 6.35},
                                         PatternCase{"LINE", true, 0, 1, 0, 3.175}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Vectorizer, UnknownPredefinedPatternDrawsNothingRatherThanGuessing) {
    Fixture f;
    OdDbHatchPtr h = OdDbHatch::createObject();
    // The name has no standard definition and no pattern lines are set, so nothing says what to
    // draw; the area must not fall back to a solid fill or another pattern.
    h->setPattern(OdDbHatch::kPreDefined, L"NO_SUCH_PATTERN");
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(0, 0), OdGePoint2d(20, 0), OdGePoint2d(20, 20)}, {});
    EXPECT_TRUE(f.draw(h.get()).prims.empty());
}

}  // namespace

#include "kit/gi/GiRasterImage.h"

namespace {

TEST(RasterImage, ConvertsBetweenChannelLayouts) {
    // 2 x 1, 32 bits with red in the low byte (RGBA order in memory).
    OdGiRasterImage::PixelFormatInfo rgba;
    // The offsets count bits from the lowest one, so offset 0 is the first byte of a pixel in
    // memory and 24 the last.
    rgba.redOffset = 0;
    rgba.numRedBits = 8;
    rgba.greenOffset = 8;
    rgba.numGreenBits = 8;
    rgba.blueOffset = 16;
    rgba.numBlueBits = 8;
    rgba.alphaOffset = 24;
    rgba.numAlphaBits = 8;
    rgba.bitsPerPixel = 32;
    OdSmartPtr<OdGiRasterImageBuffer> src(new OdGiRasterImageBuffer(2, 1, rgba));
    const std::uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::copy(pixels, pixels + 8, src->row(0));
    OdGiRasterImagePtr bgra = odGiConvertRasterImage(src.get(), OdGiRasterImageBuffer::bgra32());
    ASSERT_FALSE(bgra.isNull());
    EXPECT_EQ(8u, bgra->scanLineSize());
    // Red and blue change places and alpha is kept: {10, 20, 30, 40} becomes {30, 20, 10, 40}.
    const std::uint8_t expected32[8] = {30, 20, 10, 40, 70, 60, 50, 80};
    EXPECT_TRUE(std::equal(expected32, expected32 + 8, bgra->scanLines()));
    OdGiRasterImagePtr bgr = odGiConvertRasterImage(src.get(), OdGiRasterImageBuffer::bgr24());
    ASSERT_FALSE(bgr.isNull());
    EXPECT_EQ(8u, bgr->scanLineSize()) << "6 bytes padded to 8";
    const std::uint8_t expected24[6] = {30, 20, 10, 70, 60, 50};
    // Compares only the 6 bytes of pixels; the contents of the 2 padding bytes are left open.
    EXPECT_TRUE(std::equal(expected24, expected24 + 6, bgr->scanLines()));
    // Back from 24 bits: alpha becomes opaque.
    OdGiRasterImagePtr back = odGiConvertRasterImage(bgr.get(), rgba);
    ASSERT_FALSE(back.isNull());
    // The 24-bit image has no alpha, so the original 40 cannot come back and 255 is filled in. Red
    // is in the first byte again with its old value of 10.
    EXPECT_EQ(255, back->scanLines()[3]);
    EXPECT_EQ(10, back->scanLines()[0]);
}

}  // namespace

namespace {

// Returns the id and not the record, so that the helpers below can open the block for each append
// and let it go again.
OdDbObjectId addBlock(OdDbDatabase* db, const OdString& name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return blocks->add(block);
}

// Makes no check for cycles: into and block may be the same, or hold each other, which is how the
// test below builds its loops.
void addInsert(const OdDbObjectId& into, const OdDbObjectId& block, const OdGePoint3d& at) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    OdDbBlockTableRecord::cast(into.openObject(OdDb::kForWrite))->appendOdDbEntity(ref);
}

void addLine(const OdDbObjectId& into, double y) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, y, 0));
    line->setEndPoint(OdGePoint3d(10, y, 0));
    OdDbBlockTableRecord::cast(into.openObject(OdDb::kForWrite))->appendOdDbEntity(line);
}

}  // namespace

// Blocks that reference themselves, directly (twice, so each level would double the work) or
// through another block: each is drawn once and its extents come back at once.
TEST(Vectorizer, BlocksThatReferenceThemselvesAreDrawnOnce) {
    Fixture f;
    const OdDbObjectId a = addBlock(f.db.get(), L"A");
    const OdDbObjectId b = addBlock(f.db.get(), L"B");
    const OdDbObjectId s = addBlock(f.db.get(), L"S");
    addLine(a, 0);
    // A holds B and B holds A, each 5 up. Drawing A gives its own line at y = 0 and B's at 1 + 5 =
    // 6; the A inside B is not entered again, or a line at y = 10 would follow.
    addInsert(a, b, OdGePoint3d(0, 5, 0));
    addLine(b, 1);
    addInsert(b, a, OdGePoint3d(0, 5, 0));
    addLine(s, 2);
    // Both references of S to itself stand at y = 100. If either were followed, ymax would be 102
    // and not 2.
    for (int i = 0; i < 2; ++i)
        addInsert(s, s, OdGePoint3d(20 * i, 100, 0));
    struct Case {
        OdDbObjectId block;
        std::size_t lines;  // the block's own line and those of the blocks it holds, each once
        double ymax;
    };
    for (const Case& c : {Case{a, 2, 6}, Case{s, 1, 2}}) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(c.block);
        OdGiDisplayList list = f.draw(ref.get());
        EXPECT_EQ(list.prims.size(), c.lines);
        OdGeExtents3d ext;
        // The extents are asked of the reference itself, apart from the display list, so the walk
        // through the blocks has to end here as well.
        ASSERT_EQ(ref->getGeomExtents(ext), eOk);
        EXPECT_NEAR(ext.maxPoint().y, c.ymax, 1e-9);
    }
}

// A dimension's copy outside the drawing, moved or turned (as a drag preview is), draws its picture
// where it went; the dimension in the drawing still draws where it stands.
TEST(Vectorizer, AMovedCopyOfADimensionDrawsItsPictureWhereItWent) {
    // The plain base and not Fixture: the dimension is drawn twice, and Fixture::draw would apply
    // the defaults to it again each time.
    GiTestDb t;
    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    dim->setDatabaseDefaults(t.db.get());
    dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, OdGePoint3d(0, 0, 0));
    dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, OdGePoint3d(40, 0, 0));
    dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, OdGePoint3d(40, 10, 0));
    // Appended here by hand, so it has an id when t.draw gets it and is not appended a second
    // time.
    OdDbBlockTableRecord::cast(t.db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(dim.get());
    // Builds the picture from the three points, so they have to be set before this call.
    ASSERT_EQ(eOk, dim->recomputeDimBlock());
    const OdGiDisplayList original = t.draw(dim.get());
    ASSERT_TRUE(original.hasExtents());
    const struct {
        const char* name;
        OdGeMatrix3d xform;
        double xmin, ymin;
    } cases[] = {
        {"moved", OdGeMatrix3d::translation(OdGeVector3d(1000, 500, 0)), original.xmin + 1000, original.ymin + 500},
        // A half turn about the origin: the lowest left corner is the old upper right one, negated.
        {"turned", OdGeMatrix3d::rotation(std::acos(-1.0), OdGeVector3d::kZAxis), -original.xmax, -original.ymax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbDimensionPtr copy = OdDbDimension::cast(dim->clone());
        ASSERT_TRUE(copy);
        ASSERT_EQ(eOk, copy->transformBy(c.xform));
        // The copy has no object id, so t.draw would append it to model space and it would no
        // longer be a copy outside the drawing. It is drawn by a vectorizer of its own with the
        // same deviation as in t.draw, so the sizes can be compared.
        OdGiDbVectorizer v(t.ctx.get());
        v.setDeviation(0.001);
        OdGiDisplayList drawn;
        v.drawEntity(copy.get(), drawn);
        ASSERT_TRUE(drawn.hasExtents());
        EXPECT_NEAR(c.xmin, drawn.xmin, 1e-6);
        EXPECT_NEAR(c.ymin, drawn.ymin, 1e-6);
        // Neither a move nor a half turn changes the width, so this catches a picture that is only
        // partly transformed.
        EXPECT_NEAR(original.xmax - original.xmin, drawn.xmax - drawn.xmin, 1e-6);
    }
    // Drawn again after both copies: had their transforms reached anything the copies share with
    // the original, it would now stand elsewhere.
    const OdGiDisplayList again = t.draw(dim.get());
    EXPECT_NEAR(original.xmin, again.xmin, 1e-9) << "the dimension in the drawing did not move";
}

// The entities a layout draws are sorted on several threads when there are many: the same ones in the
// same order as on one, erased ones left out wherever they fall, and the layout's own viewport (the
// first one on its paper) left out while the others stay.
TEST(Vectorizer, DrawnEntitiesOfALargeLayoutAreTheSameOnSeveralThreads) {
    Fixture f;
    const OdDbObjectId paper = f.db->getPaperSpaceId();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(paper.openObject(OdDb::kForWrite));
    ASSERT_TRUE(block);
    // The positions below count from an empty block. A viewport already there would be the first
    // on the paper, and the one at 9000 would then be drawn.
    ASSERT_TRUE(block->entityIds().empty()) << "a new drawing's paper holds nothing";
    std::vector<OdDbObjectId> expected;
    // Erased are the first entity, the last, one in the middle and two neighbours, so gaps occur
    // at both ends and next to each other. With the own viewport left out too, 20000 - 5 - 1 =
    // 19994 ids remain.
    const std::size_t count = 20000, erased[] = {0, 4095, 4096, 12001, count - 1};
    const std::size_t ownViewport = 9000, otherViewport = 15000;
    for (std::size_t i = 0; i < count; ++i) {
        OdDbEntityPtr e;
        if (i == ownViewport || i == otherViewport) {
            OdDbViewportPtr vp = OdDbViewport::createObject();
            vp->setCenterPoint(OdGePoint3d(double(i), 0, 0));
            e = vp;
        } else {
            e = OdDbLine::createObject();
            OdDbLine::cast(e.get())->setEndPoint(OdGePoint3d(double(i), 1, 0));
        }
        e->setDatabaseDefaults(f.db.get());
        // The id is taken before the entity may be erased. An erased entity has been appended like
        // the rest, so it is skipped by its state and not by its absence.
        const OdDbObjectId id = block->appendOdDbEntity(e.get());
        if (std::find(std::begin(erased), std::end(erased), i) != std::end(erased))
            ASSERT_EQ(e->erase(), eOk);
        else if (i != ownViewport)
            expected.push_back(id);
    }
    // Gives up the record opened for writing before drawnEntities, which gets only the id, has to
    // read the same block.
    block.release();
    EXPECT_EQ(OdGiDbVectorizer::drawnEntities(paper, 1), expected);
    // 3 and 64 do not divide 20000 evenly, so shares of unequal size are covered too. The
    // comparison is by order, so parts joined in the order the threads finish would fail.
    for (unsigned threads : {2u, 3u, 8u, 64u})
        EXPECT_EQ(OdGiDbVectorizer::drawnEntities(paper, threads), expected) << threads << " threads";
}
