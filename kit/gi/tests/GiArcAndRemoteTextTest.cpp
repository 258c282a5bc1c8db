// How remote texts and arc-aligned texts are drawn: a remote text as one line of its contents as stored,
// an arc-aligned text as one text a character, along its arc.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbRText.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Fixture : GiTestDb {
    OdGiDisplayList draw(OdDbEntity* e) {
        e->setDatabaseDefaults(db.get());
        return GiTestDb::draw(e);
    }
};

TEST(GiArcAndRemoteText, ARemoteTextDrawsItsContentsAsStoredWhereItStands) {
    struct TCase {
        const char* what;
        const wchar_t* contents;
        bool expression;
        std::size_t texts;
    };
    const TCase cases[] = {
        {"a file name", L"notes.txt", false, 1},
        {"an expression, shown as written", L"$(getvar,dwgname)", true, 1},
        {"nothing", L"", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        RTextPtr r = RText::createObject();
        r->setPoint(OdGePoint3d(30, 40, 0));
        r->setHeight(2.5);
        r->setRotation(kPi / 2);
        r->setContents(c.contents);
        r->setToExpression(c.expression);
        const OdGiDisplayList list = f.draw(r.get());
        ASSERT_EQ(list.texts.size(), c.texts);
        if (c.texts == 0)
            continue;
        EXPECT_EQ(list.texts[0].run->utf8, OdString(c.contents).toUtf8());
        // Placed at its insertion point, its baseline turned a quarter turn.
        EXPECT_NEAR(list.texts[0].m[4], 30, 1e-9);
        EXPECT_NEAR(list.texts[0].m[5], 40, 1e-9);
        EXPECT_NEAR(list.texts[0].m[0], 0, 1e-9);
        EXPECT_GT(list.texts[0].m[1], 0);
    }
}

TEST(GiArcAndRemoteText, AnArcTextDrawsEachCharacterOnItsArc) {
    Fixture f;
    OdDbArcAlignedTextPtr a = OdDbArcAlignedText::createObject();
    a->setTextString(L"ABC");
    a->setCenter(OdGePoint3d(10, 20, 0));
    a->setRadius(10);
    a->setStartAngle(kPi);
    a->setEndAngle(0);
    a->setTextSize(1);
    a->setAlignment(OdDbArcAlignedText::kCenter);
    const OdGiDisplayList list = f.draw(a.get());
    ASSERT_EQ(list.texts.size(), 3u);
    double previous = kPi;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.texts[i].run->utf8, std::string(1, char('A' + i)));
        // A character's origin is the left end of its baseline, just beside the baseline circle.
        const double x = list.texts[i].m[4] - 10, y = list.texts[i].m[5] - 20;
        EXPECT_GE(std::hypot(x, y), 10 - 1e-9);
        EXPECT_LE(std::hypot(x, y), 10.5);
        // Read from left to right over the top: clockwise.
        const double angle = std::atan2(y, x);
        EXPECT_LT(angle, previous) << i;
        previous = angle;
    }
    // Centred on the arc: the middle character stands at its top.
    EXPECT_NEAR(std::atan2(list.texts[1].m[5] - 20, list.texts[1].m[4] - 10), kPi / 2, 0.05);
}

}  // namespace
