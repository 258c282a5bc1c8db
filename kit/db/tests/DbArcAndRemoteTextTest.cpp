/*
 * Checks remote text and arc-aligned text from the outside: an entity is built through its
 * setters, exploded into single-line texts, and those texts are compared with positions, angles
 * and sizes worked out by hand. Texts() does the explode and hands back the parts in their order,
 * which the arc tests read as the reading order. The reported extents are checked against the same
 * parts, so drawing and box have to agree. Both kinds of text must also follow a uniform transform
 * and refuse one that stretches along a single axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbText.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeScale3d.h"

namespace {

constexpr double kTol = 1e-9;

class ArcAndRemoteText : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the classes are set up before a test
    // creates an object.
    static void SetUpTestSuite() { odDbInitializeClasses(); }
};

// Explodes the entity and keeps the parts that are single-line texts, in explode order. A part of
// another class fails the test but is left out of the result, so callers can use each pointer
// without a null check.
std::vector<OdDbTextPtr> Texts(const OdDbEntity& e) {
    OdRxObjectPtrArray parts;
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
    // function that returns a value.
    EXPECT_EQ(e.explode(parts), eOk);
    std::vector<OdDbTextPtr> texts;
    for (const OdRxObjectPtr& p : parts) {
        OdDbTextPtr t = OdDbText::cast(p.get());
        EXPECT_TRUE(t) << "a part is no single-line text";
        if (t)
            texts.push_back(t);
    }
    return texts;
}

// Runs the texts together in explode order, so one string comparison checks both which characters
// came out and their order.
std::string Joined(const std::vector<OdDbTextPtr>& texts) {
    std::string s;
    for (const OdDbTextPtr& t : texts)
        s += t->textString().toUtf8();
    return s;
}

// The angle about `c` of a character's baseline middle.
double AngleOf(const OdDbText& t, const OdGePoint3d& c) {
    const OdGePoint3d p = t.alignmentPoint();
    // The answer lies between -pi and pi, so neighbouring characters can differ by almost a full
    // turn where the circle crosses the negative x axis; Unwrapped() removes that jump.
    return std::atan2(p.y - c.y, p.x - c.x);
}

double Unwrapped(double a, double near) {
    while (a - near > OdaPI)
        a -= 2 * OdaPI;
    while (near - a > OdaPI)
        a += 2 * OdaPI;
    return a;
}

TEST_F(ArcAndRemoteText, RemoteTextExplodesIntoOneTextOfItsContentsAsStored) {
    struct TCase {
        const char* what;
        int flags;
        const wchar_t* contents;
        // Number of texts expected from the explode; 0 also means that no extents are expected.
        std::size_t parts;
    };
    const TCase cases[] = {
        {"a file name", 0, L"notes.txt", 1},
        {"an expression, not evaluated", RText::kDieselExpression, L"$(getvar,dwgname)", 1},
        {"format codes kept as written", RText::kFormatCodes, L"\\Lunder", 1},
        {"empty contents", 0, L"", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        RTextPtr r = RText::createObject();
        r->setPoint(OdGePoint3d(3, 4, 0));
        r->setRotation(OdaPI / 6);
        r->setHeight(2.5);
        r->setFlags(c.flags);
        r->setContents(c.contents);
        // The lowest bit of the flags decides between an expression and a file name, so the two
        // answers have to be opposite in each case.
        EXPECT_EQ(r->isStringExpression(), (c.flags & 1) != 0);
        EXPECT_EQ(r->contentsNameAFile(), (c.flags & 1) == 0);
        const std::vector<OdDbTextPtr> texts = Texts(*r);
        // Has to stop the test on a wrong count, because texts.front() below needs an element.
        ASSERT_EQ(texts.size(), c.parts);
        OdGeExtents3d box;
        // Empty contents explode without an error into nothing, and the extents call reports that
        // there is no box instead of returning an empty one.
        if (c.parts == 0) {
            EXPECT_EQ(r->getGeomExtents(box), eInvalidExtents);
            continue;
        }
        const OdDbText& t = *texts.front();
        EXPECT_EQ(t.textString(), OdString(c.contents));
        EXPECT_TRUE(t.position().isEqualTo(OdGePoint3d(3, 4, 0)));
        EXPECT_NEAR(t.rotation(), OdaPI / 6, kTol);
        EXPECT_NEAR(t.height(), 2.5, kTol);
        // The extents are those of the text it shows.
        OdGeExtents3d textBox;
        ASSERT_EQ(r->getGeomExtents(box), eOk);
        ASSERT_EQ(t.getGeomExtents(textBox), eOk);
        EXPECT_TRUE(box.minPoint().isEqualTo(textBox.minPoint()));
        EXPECT_TRUE(box.maxPoint().isEqualTo(textBox.maxPoint()));
        EXPECT_TRUE(box.contains(OdGePoint3d(3, 4, 0)));
    }
}

TEST_F(ArcAndRemoteText, RemoteTextMovesTurnsAndScalesAsATextDoes) {
    RTextPtr r = RText::createObject();
    r->setPoint(OdGePoint3d(1, 0, 0));
    r->setHeight(2);
    r->setContents(L"A");
    // Scaling by 3 takes the point (1, 0, 0) to (3, 0, 0) and the quarter turn takes that to (0,
    // 3, 0); the height goes from 2 to 6.
    ASSERT_EQ(
        r->transformBy(OdGeMatrix3d::rotation(OdaPI / 2, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(3)),
        eOk);
    EXPECT_TRUE(r->point().isEqualTo(OdGePoint3d(0, 3, 0)));
    EXPECT_NEAR(r->rotation(), OdaPI / 2, kTol);
    EXPECT_NEAR(r->height(), 6, kTol);
    // Stretched along one axis only, a line of text would need a width factor it does not have.
    OdGeMatrix3d stretch;
    stretch.setToScaling(OdGeScale3d(2, 1, 1));
    EXPECT_EQ(r->transformBy(stretch), eCannotScaleNonUniformly);
}

// A text of size 1 on the upper half of a circle of radius 10 about (10, 20), standing 0.5 off the
// arc. Alignment, direction, side and the end offsets are not set here, so a test that depends on
// them sets them itself.
OdDbArcAlignedTextPtr ArcText(const wchar_t* text) {
    OdDbArcAlignedTextPtr a = OdDbArcAlignedText::createObject();
    a->setTextString(text);
    a->setCenter(OdGePoint3d(10, 20, 0));
    a->setRadius(10);
    a->setStartAngle(0);
    a->setEndAngle(OdaPI);
    a->setTextSize(1);
    a->setWidthFactor(1);
    a->setOffsetFromArc(0.5);
    return a;
}

// Where the characters go: on the baseline circle, in reading order from the start angle to the end
// angle (clockwise for tops outward, counter-clockwise for tops inward), the first or last at its offset
// from the arc's end, and the extents enclosing the band the characters stand in.
TEST_F(ArcAndRemoteText, CharactersStandAlongTheArcInReadingOrder) {
    using A = OdDbArcAlignedText;
    struct TCase {
        const char* what;
        A::Alignment alignment;
        A::Direction direction;
        A::Side side;
        bool reversed;
        const char* shown;  // the characters of the explode, in reading order
        double baseline;    // radius of the characters' baseline
    };
    // The baseline is 10 plus or minus the offset of 0.5, and a further text height of 1 away when
    // the tops point back at the arc. Outward on the convex side gives 10 + 0.5 = 10.5, inward
    // there 10 + 0.5 + 1 = 11.5; on the concave side outward gives 10 - 0.5 - 1 = 8.5 and inward
    // 10 - 0.5 = 9.5.
    const TCase cases[] = {
        {"left, outward, convex", A::kLeft, A::kOutwardFromCenter, A::kConvexSide, false, "ABCD", 10.5},
        {"right, outward, convex", A::kRight, A::kOutwardFromCenter, A::kConvexSide, false, "ABCD", 10.5},
        {"centred, outward, convex", A::kCenter, A::kOutwardFromCenter, A::kConvexSide, false, "ABCD", 10.5},
        {"fitted, outward, convex", A::kFit, A::kOutwardFromCenter, A::kConvexSide, false, "ABCD", 10.5},
        {"left, outward, concave", A::kLeft, A::kOutwardFromCenter, A::kConcaveSide, false, "ABCD", 8.5},
        {"left, inward, convex", A::kLeft, A::kInwardToCenter, A::kConvexSide, false, "ABCD", 11.5},
        {"left, inward, concave", A::kLeft, A::kInwardToCenter, A::kConcaveSide, false, "ABCD", 9.5},
        {"left, outward, reversed", A::kLeft, A::kOutwardFromCenter, A::kConvexSide, true, "DCBA", 10.5},
    };
    const OdGePoint3d c(10, 20, 0);
    const double left = 1.0, right = 2.0, w = 0.6;  // offsets along the arc; a capital's width
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.what);
        OdDbArcAlignedTextPtr a = ArcText(L"AB CD");
        a->setAlignment(k.alignment);
        a->setTextDirection(k.direction);
        a->setSide(k.side);
        a->setReversedCharOrder(k.reversed);
        // Over the top of the circle either way: the angles follow the reading.
        const bool outward = k.direction == A::kOutwardFromCenter;
        a->setStartAngle(outward ? OdaPI : 0);
        a->setEndAngle(outward ? 0 : OdaPI);
        a->setLeftOffset(left);
        a->setRightOffset(right);
        EXPECT_NEAR(a->baselineRadius(), k.baseline, kTol);
        const std::vector<OdDbTextPtr> texts = Texts(*a);
        ASSERT_EQ(Joined(texts), k.shown);  // the blank takes its place but makes no text
        // Outward text reads clockwise, with falling angles, so multiplying by the sign makes
        // progress along the reading positive for both directions.
        const double sign = outward ? -1 : 1;
        const double leftEnd = outward ? OdaPI : 0;
        std::vector<double> angles;
        for (const OdDbTextPtr& t : texts) {
            EXPECT_NEAR(t->alignmentPoint().distanceTo(c), k.baseline, 1e-7);
            EXPECT_NEAR(t->height(), 1, kTol);
            // Each character stands on the tangent: its up direction is the radius, out or in.
            const double a0 = AngleOf(*t, c);
            const double up = t->rotation() + OdaPI / 2;
            // The cosine ignores full turns, so rotation and angle need no unwrapping here: 1
            // means up points away from the centre, -1 towards it.
            EXPECT_NEAR(std::cos(up - a0), outward ? 1 : -1, 1e-9);
            // Each angle is unwrapped against the one before it, the first against the left end.
            // For left-aligned outward text at radius 10.5 the first middle lies 1.35 along the
            // baseline, at about pi - 0.129.
            angles.push_back(Unwrapped(a0, angles.empty() ? leftEnd : angles.back()));
        }
        for (std::size_t i = 1; i < angles.size(); ++i)
            EXPECT_GT(sign * (angles[i] - angles[i - 1]), 0) << "character " << i << " goes back";
        // Distances from the left end along the baseline, of the first character's left edge and the
        // last one's right edge.
        const double rb = k.baseline;
        // The alignment point is the middle of a character, so half a capital's width leads to its
        // outer edge.
        const double first = sign * (angles.front() - leftEnd) * rb - w / 2;
        const double last = sign * (angles.back() - leftEnd) * rb + w / 2;
        // The offsets are lengths on the arc itself, of radius 10, and become angles before they
        // are measured on the baseline. At radius 10.5 the left offset of 1 is 0.1 radians, or
        // 1.05 along the baseline; the right one is 0.2 radians, or 2.1.
        const double from = left / 10 * rb, to = (OdaPI - right / 10) * rb;
        const double length = 5 * w;  // four capitals and a blank
        switch (k.alignment) {
            case A::kLeft:
                EXPECT_NEAR(first, from, 1e-7);
                EXPECT_NEAR(last, from + length, 1e-7);
                break;
            case A::kRight:
                EXPECT_NEAR(last, to, 1e-7);
                break;
            case A::kCenter:
                EXPECT_NEAR((first + last) / 2, (from + to) / 2, 1e-7);
                break;
            // Fitted text has to touch both offsets, so the spacing between characters takes up
            // the difference from the natural length of 3.
            default:
                EXPECT_NEAR(first, from, 1e-7);
                EXPECT_NEAR(last, to, 1e-7);
                break;
        }
        // The extents enclose the band the characters stand in, and little more.
        OdGeExtents3d box;
        ASSERT_EQ(a->getGeomExtents(box), eOk);
        const double top = outward ? rb + 1 : rb - 1;
        for (double angle : angles) {
            for (double radius : {rb, top}) {
                const OdGePoint3d p(c.x + radius * std::cos(angle), c.y + radius * std::sin(angle), 0);
                EXPECT_TRUE(box.contains(p, OdGeTol(1e-9))) << "radius " << radius << " at " << angle;
            }
        }
        // Upper bound for the box: the outer edge of the band plus one character width, for
        // instance 11.5 + 0.6 = 12.1 from the centre for outward text at 10.5.
        const double reach = std::max(rb, top) + w;
        EXPECT_GE(box.minPoint().x, c.x - reach);
        EXPECT_LE(box.maxPoint().x, c.x + reach);
        EXPECT_GE(box.minPoint().y, c.y - reach);
        EXPECT_LE(box.maxPoint().y, c.y + reach);
    }
}

TEST_F(ArcAndRemoteText, ArcTextWithoutCharactersToPlaceHasNoExtents) {
    struct TCase {
        const char* what;
        const wchar_t* text;
        double size;
        double radius;
    };
    const TCase cases[] = {
        {"empty text", L"", 1, 10},
        {"no size", L"AB", 0, 10},
        {"no radius", L"AB", 1, 0},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.what);
        OdDbArcAlignedTextPtr a = ArcText(k.text);
        a->setTextSize(k.size);
        a->setRadius(k.radius);
        OdGeExtents3d box;
        EXPECT_EQ(a->getGeomExtents(box), eInvalidExtents);
        // Texts() also expects the explode to succeed, so having nothing to place is no error
        // there, while the extents call does report it.
        EXPECT_TRUE(Texts(*a).empty());
    }
}

TEST_F(ArcAndRemoteText, ArcTextTurnsAndScalesWithItsArc) {
    OdDbArcAlignedTextPtr a = ArcText(L"AB");
    a->setAlignment(OdDbArcAlignedText::kLeft);
    // Taken before the transform, as these texts are the reference that is moved by the same
    // matrix below.
    const std::vector<OdDbTextPtr> before = Texts(*a);
    // Applied from right to left: scale, turn, then shift. The centre (10, 20) goes to (20, 40),
    // then (-40, 20), then (-35, 15).
    const OdGeMatrix3d m = OdGeMatrix3d::translation(OdGeVector3d(5, -5, 0)) *
                           OdGeMatrix3d::rotation(OdaPI / 2, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(2);
    ASSERT_EQ(a->transformBy(m), eOk);
    EXPECT_NEAR(a->radius(), 20, kTol);
    EXPECT_NEAR(a->textSize(), 2, kTol);
    EXPECT_NEAR(a->startAngle(), OdaPI / 2, kTol);
    const std::vector<OdDbTextPtr> after = Texts(*a);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Exploding and then moving has to give the same points as moving and then exploding.
        OdGePoint3d moved = before[i]->alignmentPoint();
        moved.transformBy(m);
        EXPECT_TRUE(after[i]->alignmentPoint().isEqualTo(moved, OdGeTol(1e-7)))
            << i << ": " << after[i]->alignmentPoint().x << "," << after[i]->alignmentPoint().y;
    }
    OdGeMatrix3d stretch;
    stretch.setToScaling(OdGeScale3d(2, 1, 1));
    EXPECT_EQ(a->transformBy(stretch), eCannotScaleNonUniformly);
}

}  // namespace
