// The figure a dimension shows, by its style's units, precision, rounding, zero suppression and
// separator, and the user text around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Carries a value as double whether the variable is real or whole; styleWith turns it into the
// type the variable takes.
struct Setting {
    const wchar_t* name;
    double value;
};

OdDbDimStyleTableRecordPtr styleWith(const std::vector<Setting>& settings) {
    OdDbDimStyleTableRecordPtr s = OdDbDimStyleTableRecord::createObject();
    for (const auto& [name, value] : settings) {
        // The variable's present value tells its type. One that holds a double is written as a
        // double, another as a 64-bit integer, so DIMRND keeps its 0.25 and DIMDEC 2 is stored as
        // a whole number.
        OdDbFieldValue v;
        // A misspelt name is reported here by name, before it can show up as a puzzling wrong
        // figure.
        EXPECT_EQ(s->getVar(name, v), eOk) << OdString(name).toUtf8();
        if (std::holds_alternative<double>(v))
            s->setVar(name, value);
        else
            s->setVar(name, std::int64_t(value));
    }
    return s;
}

TEST(DbDimensionText, FiguresFollowTheStyleUnitsAndPrecision) {
    odDbInitializeClasses();
    // Halves round away from zero: 12.25 at one decimal gives 12.3 and -2.5 at none gives -3.
    // DIMRND 0.25 takes 12.3456 to the nearest quarter, 12.25. DIMZIN 8 drops trailing zeros, 4
    // the leading one. DIMDSEP is a character code, 44 being the comma. In feet and inches 40.5 is
    // 36 + 4.5, so 3'-4.5".
    const struct {
        // Variables not listed keep the defaults of a new style, so a row says only what it
        // depends on.
        std::vector<Setting> style;
        // The measured value before the style touches it: 10 with DIMLFAC 2 is shown as 20.00.
        double value;
        // Angles come in radians and use the DIMAUNIT, DIMADEC and DIMAZIN variables. 45.5125
        // degrees is 45 degrees and 30.75 minutes, shown as 30'45" with DIMADEC 4 and rounded up
        // to 31' with 2.
        bool angular;
        const char* shown;
    } cases[] = {
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMZIN", 0}}, 12.3456, false, "12.35"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 1}, {L"DIMZIN", 0}}, 12.25, false, "12.3"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMZIN", 0}}, 12.345, false, "12.35"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 0}, {L"DIMZIN", 0}}, -2.5, false, "-3"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 3}, {L"DIMZIN", 0}}, 12.5, false, "12.500"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 3}, {L"DIMZIN", 8}}, 12.5, false, "12.5"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMZIN", 8}}, 12.0, false, "12"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMZIN", 4}}, 0.5, false, ".50"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMDSEP", 44}}, 12.3456, false, "12,35"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMRND", 0.25}}, 12.3456, false, "12.25"},
        {{{L"DIMLUNIT", 2}, {L"DIMDEC", 2}, {L"DIMLFAC", 2}, {L"DIMZIN", 0}}, 10, false, "20.00"},
        {{{L"DIMLUNIT", 1}, {L"DIMDEC", 2}}, 1234.5, false, "1.23E+03"},
        {{{L"DIMLUNIT", 3}, {L"DIMDEC", 1}}, 40.5, false, "3'-4.5\""},
        {{{L"DIMLUNIT", 4}, {L"DIMDEC", 3}}, 40.5, false, "3'-4 1/2\""},
        {{{L"DIMLUNIT", 5}, {L"DIMDEC", 2}}, 4.75, false, "4 3/4"},
        {{{L"DIMLUNIT", 5}, {L"DIMDEC", 2}}, 0.5, false, "1/2"},
        {{{L"DIMAUNIT", 0}, {L"DIMADEC", 0}}, kPi / 4, true, "45°"},
        {{{L"DIMAUNIT", 0}, {L"DIMADEC", 2}, {L"DIMAZIN", 0}}, kPi / 3, true, "60.00°"},
        {{{L"DIMAUNIT", 0}, {L"DIMADEC", 2}, {L"DIMAZIN", 2}}, kPi / 3, true, "60°"},
        {{{L"DIMAUNIT", 1}, {L"DIMADEC", 4}}, 45.5125 * kPi / 180, true, "45°30'45\""},
        {{{L"DIMAUNIT", 1}, {L"DIMADEC", 2}}, 45.5125 * kPi / 180, true, "45°31'"},
        {{{L"DIMAUNIT", 2}, {L"DIMADEC", 0}}, kPi / 2, true, "100g"},
        {{{L"DIMAUNIT", 3}, {L"DIMADEC", 2}, {L"DIMAZIN", 0}}, 1.5, true, "1.50r"},
    };
    for (const auto& c : cases) {
        OdDbDimStyleTableRecordPtr style = styleWith(c.style);
        // The expected text is wrapped in std::string so that characters are compared, not
        // pointers. It is UTF-8, which matters for the degree sign.
        EXPECT_EQ(odDbFormatDimValue(style.get(), c.value, c.angular).toUtf8(), std::string(c.shown))
            << c.value << " expected " << c.shown;
    }
}

namespace {

// A horizontal dimension of 40 units in the standard style, in model space.
OdDbRotatedDimensionPtr addFortyWideDimension(OdDbDatabase* db) {
    OdDbRotatedDimensionPtr d = OdDbRotatedDimension::createObject();
    d->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {0, 0, 0});
    d->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {40, 0, 0});
    d->setFieldPoint(OdDbRotatedDimension::kDefPoint, {0, 10, 0});
    d->setDimensionStyle(db->getDimStyleStandardId());
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(d);
    // The picture block exists once the append has returned, and the dimension is still open for
    // write, so callers can read the one and change the other.
    return d;
}

}  // namespace

// The user text: "<>" stands for the figure, a single space hides the text (no text in the picture).
TEST(DbDimensionText, UserTextWrapsOrHidesTheFigure) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbRotatedDimensionPtr d = addFortyWideDimension(db);
    // Generates the picture anew at every call, so it shows the user text set just before. Lines
    // and other pieces are passed over; only text pieces count.
    auto texts = [&] {
        OdRxObjectPtrArray pieces;
        d->generatePicture(pieces);
        std::vector<std::string> out;
        for (const auto& p : pieces) {
            if (OdDbMTextPtr t = OdDbMText::cast(p.get()))
                out.push_back(t->contents().toUtf8());
        }
        return out;
    };
    // With no user text the figure stands alone, with the four decimals of the standard style.
    EXPECT_EQ(texts(), std::vector<std::string>{"40.0000"});
    d->setDimensionText(L"L=<> mm");
    EXPECT_EQ(texts(), std::vector<std::string>{"L=40.0000 mm"});
    // Text without "<>" replaces the figure altogether; the measured 40 does not appear.
    d->setDimensionText(L"fixed");
    EXPECT_EQ(texts(), std::vector<std::string>{"fixed"});
    d->setDimensionText(L" ");
    // The list is empty, not a list with one blank text: a hidden text makes no piece at all.
    EXPECT_TRUE(texts().empty());
    // A single point is ordinary text. Only the space hides, so a test on the length of the text
    // would be wrong.
    d->setDimensionText(L".");
    EXPECT_EQ(texts(), std::vector<std::string>{"."});
}

// A dimension that names no style (as in R12 files) draws with the drawing's current style.
TEST(DbDimensionText, NoStyleNamedMeansTheCurrentStyle) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getDimStyleTableId().openObject(OdDb::kForWrite));
    OdDbDimStyleTableRecordPtr iso = OdDbDimStyleTableRecord::createObject();
    iso->setName(L"ISO");
    // One decimal sets this style apart from the standard one with its four, so the figure at the
    // end tells which of them was used.
    iso->setDimdec(1);
    OdDbObjectId isoId = styles->add(iso);
    // The variable takes the id of the style record, which is why the style is added to the table
    // first.
    db->setSysVar(L"DIMSTYLE", isoId);
    OdDbRotatedDimensionPtr d = OdDbRotatedDimension::createObject();
    // The other point is left unset at the origin, so the dimension measures 12.25.
    d->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {12.25, 0, 0});
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(d);
    // The dimension still names no style after the append: the current one is looked up when
    // needed and not written into it.
    EXPECT_TRUE(d->dimensionStyle().isNull());
    EXPECT_EQ(d->measurementText().toUtf8(), "12.3");
}

}  // namespace

namespace {

// The texts and the extents of the lines of a dimension's picture block, as drawn (in world coordinates).
struct PictureSeen {
    std::vector<std::string> texts;
    // Runs parallel to texts: the rotation at an index belongs to the text at that index.
    std::vector<double> textRotations;
    OdGeExtents3d lines;
};

PictureSeen pictureOf(const OdDbDimension* d) {
    PictureSeen seen;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(d->dimBlockId().openObject());
    // Without a picture block the result has no texts and invalid extents, which the first
    // assertions of the test would catch.
    if (!block)
        return seen;
    for (const OdDbObjectId& id : block->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
        // Only texts and lines lying directly in the block are taken; entities of other kinds are
        // skipped and do not widen the extents.
        if (OdDbMTextPtr t = OdDbMText::cast(e)) {
            seen.texts.push_back(t->contents().toUtf8());
            seen.textRotations.push_back(t->rotation());
        } else if (OdDbLinePtr l = OdDbLine::cast(e)) {
            seen.lines.addPoint(l->startPoint());
            seen.lines.addPoint(l->endPoint());
        }
    }
    return seen;
}

}  // namespace

// The move, rotate and scale tools transform dimensions in the drawing. Drawing and the files take a
// dimension's picture block as it stands, so the picture itself must follow: a moved dimension left its
// picture behind, a turned one showed its text upside down and a scaled one its old figure.
TEST(DbDimensionText, ThePictureFollowsEveryTransformOfADimensionInTheDrawing) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbRotatedDimensionPtr d = addFortyWideDimension(db);
    // Holds copies of texts and points, not the entities, so it stays good when the transforms
    // below change the picture.
    const PictureSeen before = pictureOf(d);
    ASSERT_EQ(before.texts, std::vector<std::string>{"40.0000"});
    ASSERT_TRUE(before.lines.isValidExtents());

    ASSERT_EQ(d->transformBy(OdGeMatrix3d::translation(OdGeVector3d(100, 50, 0))), eOk);
    const PictureSeen moved = pictureOf(d);
    EXPECT_TRUE(moved.lines.minPoint().isEqualTo(before.lines.minPoint() + OdGeVector3d(100, 50, 0)));
    EXPECT_TRUE(moved.lines.maxPoint().isEqualTo(before.lines.maxPoint() + OdGeVector3d(100, 50, 0)));
    // A move leaves the measured distance alone, so the figure must stay as it was.
    EXPECT_EQ(moved.texts, before.texts);
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(d->explode(pieces), eOk);  // the pieces lie where the picture is drawn
    OdGeExtents3d exploded;
    for (const auto& p : pieces)
        if (OdDbLinePtr l = OdDbLine::cast(p.get())) {
            exploded.addPoint(l->startPoint());
            exploded.addPoint(l->endPoint());
        }
    EXPECT_TRUE(exploded.maxPoint().isEqualTo(moved.lines.maxPoint()));

    OdGeMatrix3d turn;
    // Half a turn about (120, 55) takes x to 240 - x and y to 110 - y. The measured point at (100,
    // 50) after the move lands on (140, 60).
    turn.setToRotation(OdaPI, OdGeVector3d(0, 0, 1), OdGePoint3d(120, 55, 0));
    ASSERT_EQ(d->transformBy(turn), eOk);
    const PictureSeen turned = pictureOf(d);
    ASSERT_EQ(turned.texts, before.texts);
    // Brings the angle between -pi and pi first, so that a rotation stored as nearly a full turn
    // counts as nearly 0. Beyond a quarter turn either way the text would read upside down.
    const double rot = std::remainder(turned.textRotations[0], 2 * OdaPI);
    EXPECT_LT(std::fabs(rot), OdaPI / 2) << "upside-down text, rotation " << rot;
    // The lines are where the moved ones are, turned half round (240 - x, 110 - y).
    const OdGeTol tol(1e-6);
    // Half a turn swaps the corners: the new minimum comes from the old maximum, and the other way
    // about. The wider tolerance allows for rounding in the rotation.
    EXPECT_TRUE(turned.lines.minPoint().isEqualTo(
        OdGePoint3d(240 - moved.lines.maxPoint().x, 110 - moved.lines.maxPoint().y, 0), tol));
    EXPECT_TRUE(turned.lines.maxPoint().isEqualTo(
        OdGePoint3d(240 - moved.lines.minPoint().x, 110 - moved.lines.minPoint().y, 0), tol));

    // Scaling by 2 doubles the distance between the measured points from 40 to 80, and the text in
    // the block must be made again to say so.
    ASSERT_EQ(d->transformBy(OdGeMatrix3d::scaling(2, OdGePoint3d(120, 55, 0))), eOk);
    EXPECT_EQ(pictureOf(d).texts, std::vector<std::string>{"80.0000"});
}
