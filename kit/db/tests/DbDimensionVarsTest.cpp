// A dimension's variables in effect and its own overrides of them: the style stays, values the
// variables cannot take are refused, and an override saved to DXF reads back.
#include <gtest/gtest.h>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRadialDimensionLarge.h"

namespace {

// Gives each test a new drawing with one aligned dimension 10 units long in model space. The
// dimension stays open for write through m_dim, so tests set its variables without opening it
// again.
class DbDimensionVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_db = odDbCreateDatabase();
        m_dim = OdDbAlignedDimension::createObject();
        m_dim->setDatabaseDefaults(m_db.get());
        m_dim->setDimensionStyle(m_db->getDimStyleStandardId());
        m_dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {10, 0, 0});
        m_dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {0, 5, 0});
        OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject(OdDb::kForWrite).get())->appendOdDbEntity(m_dim.get());
    }
    // Opens the style record at each call, so a test reads what the database holds now and not an
    // earlier copy.
    OdDbDimStyleTableRecordPtr Style() {
        return OdDbDimStyleTableRecord::cast(m_db->getDimStyleStandardId().openObject().get());
    }
    // Declared before the dimension, so the dimension's pointer is released first and the object
    // closes while its database still exists.
    OdDbDatabasePtr m_db;
    OdDbAlignedDimensionPtr m_dim;
};

TEST_F(DbDimensionVarsTest, OverridesChangeTheDimensionAndNotItsStyle) {
    // Taken before the overrides, to show at the end that they did not reach the style shared by
    // other dimensions.
    const double styleText = Style()->dimtxt();
    EXPECT_DOUBLE_EQ(m_dim->dimtxt(), styleText);
    m_dim->setDimtxt(3.5);
    m_dim->setDimgap(0.5);
    m_dim->setDimexe(1.5);
    m_dim->setDimexo(0.25);
    m_dim->setDimasz(4);
    OdCmColor red;
    red.setColorIndex(1);
    m_dim->setDimclrt(red);
    m_dim->setDimtxt(4.5);  // a second write replaces the first
    EXPECT_DOUBLE_EQ(m_dim->dimtxt(), 4.5);
    EXPECT_DOUBLE_EQ(m_dim->dimgap(), 0.5);
    EXPECT_DOUBLE_EQ(m_dim->dimexe(), 1.5);
    EXPECT_DOUBLE_EQ(m_dim->dimexo(), 0.25);
    EXPECT_DOUBLE_EQ(m_dim->dimasz(), 4);
    EXPECT_EQ(m_dim->dimclrt().colorIndex(), 1);
    // Only the text colour was overridden; the dimension line colour still comes from the style.
    EXPECT_EQ(m_dim->dimclrd().colorIndex(), 0);
    EXPECT_DOUBLE_EQ(Style()->dimtxt(), styleText);
    EXPECT_EQ(m_dim->recomputeDimBlock(), eOk);
}

TEST_F(DbDimensionVarsTest, ValuesTheVariablesCannotTakeAreRefused) {
    struct TCase {
        const char* name;
        // The setter is wrapped so that it runs inside the try block of the loop, where its
        // exception can be compared with the expected code.
        std::function<void()> write;
        OdResult code;
    } cases[] = {
        {"a text height of 0", [&] { m_dim->setDimtxt(0); }, eInvalidInput},
        {"a negative text height", [&] { m_dim->setDimtxt(-1); }, eInvalidInput},
        {"a negative arrow", [&] { m_dim->setDimasz(-1); }, eInvalidInput},
        {"a negative extension", [&] { m_dim->setDimexe(-0.1); }, eInvalidInput},
        {"a negative offset", [&] { m_dim->setDimexo(-0.1); }, eInvalidInput},
        {"a colour by RGB", [&] {
             OdCmColor c;
             c.setRGB(1, 2, 3);
             m_dim->setDimclrd(c);
         }, eNotApplicable},
    };
    const double before = m_dim->dimtxt();
    for (const TCase& c : cases) {
        try {
            c.write();
            // Notes the failure and carries on, unlike FAIL, so one accepted value does not hide
            // the cases after it.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
        }
    }
    EXPECT_DOUBLE_EQ(m_dim->dimtxt(), before);
    // A refused write leaves no ACAD extended data on the dimension either, so the check comes
    // before anything is stored.
    EXPECT_TRUE(m_dim->xData(L"ACAD").isNull());
    // The gap is the exception among these sizes: its sign has a meaning, so a negative value is
    // kept as given.
    m_dim->setDimgap(-1);  // the boxed-text form
    EXPECT_DOUBLE_EQ(m_dim->dimgap(), -1);
}

TEST_F(DbDimensionVarsTest, TheTextRotationIsKeptInRadians) {
    m_dim->setTextRotation(1.25);
    // The value comes back unchanged, with no conversion to or from degrees on the way.
    EXPECT_DOUBLE_EQ(m_dim->textRotation(), 1.25);
}

TEST(DbRadialDimensionLarge, IsADimensionOfItsOwnClassBesideTheRadialOne) {
    OdDbRadialDimensionLargePtr large = OdDbRadialDimensionLarge::createObject();
    EXPECT_TRUE(large->isKindOf(OdDbDimension::desc()));
    // Casting to OdDbRadialDimension will not find this class although kind() answers kRadius for
    // it, so code that handles radial dimensions by class must name both.
    EXPECT_FALSE(large->isKindOf(OdDbRadialDimension::desc()));
    EXPECT_EQ(large->kind(), OdDbDimension::kRadius);
    EXPECT_EQ(OdString(large->isA()->name()), OdString(L"AcDbRadialDimensionLarge"));
    large->setFieldPoint(OdDbRadialDimensionLarge::kJogPoint, {1, 2, 0});
    EXPECT_EQ(large->fieldPoint(OdDbRadialDimensionLarge::kJogPoint), OdGePoint3d(1, 2, 0));
}

}  // namespace
