// Edits of texts in the drawing: only what changed is written, as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/TextDraw.h"
#include "draw/TextModify.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"

namespace {

// Checks that editing a text writes only the differences between two records: one read from the
// entity before the edit, and one that the form gives back. A test usually reads the record,
// changes fields on a copy and passes both to an Apply function, whose result tells whether
// anything was written. The entity is then compared with what should have changed and what should
// have stayed. SetUp makes a new database for each test, and Add puts the entity into it with an
// empty undo history.
class TextModifyTest : public testing::Test {
protected:
    void SetUp() override { m_db = odDbCreateDatabase(true); }
    template <class T>
    OdSmartPtr<T> Add(OdSmartPtr<T> entity) {
        entity->setDatabaseDefaults(m_db.get());
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject(OdDb::kForWrite));
        ms->appendOdDbEntity(entity.get());
        // Drops whatever the setup recorded, so that hasUndo() and undo() later answer for the
        // edit under test alone.
        m_db->clearUndo();
        return entity;
    }
    OdDbTextPtr AddText(const wchar_t* s) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setTextString(s);
        t->setHeight(2.5);
        return Add(t);
    }
    OdDbMTextPtr AddMText(const wchar_t* contents) {
        OdDbMTextPtr m = OdDbMText::createObject();
        m->setTextHeight(3.0);
        m->setAttachment(OdDbMText::kMiddleCenter);
        m->setContents(contents);
        return Add(m);
    }
    // The edit functions compare two records, so the second must be an object of its own. With a
    // shared pointer a change would show up in both and count as no change.
    template <class T>
    static std::shared_ptr<T> Copy(const std::shared_ptr<T>& record) {
        auto copy = std::make_shared<T>();
        *copy = *record;
        return copy;
    }

    OdDbDatabasePtr m_db;
};

}  // namespace

TEST_F(TextModifyTest, ConfirmingWithoutChangesWritesNothing) {
    OdDbTextPtr text = AddText(L"标题");
    auto before = ReadSingleTextData(text.get());
    EXPECT_FALSE(ApplyTextEdit(text.get(), before, Copy(before), nullptr));
    // The width code stands at the front and the colour code inside the braces. The reader must
    // turn the first into a field, 0.8, and the edit must still see no difference.
    OdDbMTextPtr mtext = AddMText(L"\\W0.8000;{\\C1;技术}要求");
    auto mbefore = ReadMulLineTextData(mtext.get());
    EXPECT_DOUBLE_EQ(mbefore->m_widthFactor, 0.8);
    // 1 is the middle column of the attachment, matching the kMiddleCenter that AddMText sets.
    EXPECT_EQ(mbefore->m_alignment, 1);
    EXPECT_FALSE(ApplyMTextEdit(mtext.get(), mbefore, Copy(mbefore), nullptr));
    // Both confirmations ran on the same database, so this one check covers the single-line and
    // the multi-line path.
    EXPECT_FALSE(m_db->hasUndo()) << "no undo step";
    EXPECT_EQ(std::wstring(mtext->contents().c_str()), L"\\W0.8000;{\\C1;技术}要求");
}

TEST_F(TextModifyTest, TheFormsLineBreaksAndSymbolCodesAreNoChange) {
    // Contents with inline formatting that a rewrite from the form's text would lose.
    OdDbMTextPtr mtext = AddMText(L"{\\H1.5x;a}\\Pb\\U+0082c");
    auto before = ReadMulLineTextData(mtext.get());
    auto same = Copy(before);
    // The stored \P comes back from the form as a CR LF pair, while the \U+0082 code stays spelled
    // out. The comparison has to treat both as equal to what was read, or the \H1.5x group would
    // be lost on a plain confirm.
    same->m_text = L"a\r\nb\\U+0082c";  // as the edit form gives the unchanged text back
    EXPECT_FALSE(ApplyMTextEdit(mtext.get(), before, same, nullptr));
    EXPECT_EQ(std::wstring(mtext->contents().c_str()), L"{\\H1.5x;a}\\Pb\\U+0082c");
    auto changed = Copy(before);
    changed->m_text = L"a\r\nb\\U+0083c";
    // One changed digit, 0082 to 0083, is a real edit. The contents are then rebuilt from the
    // plain text: CR LF turns into \P, the height group disappears, and the symbol code is written
    // as a code, without its backslash being doubled.
    ASSERT_TRUE(ApplyMTextEdit(mtext.get(), before, changed, nullptr));
    EXPECT_EQ(std::wstring(mtext->contents().c_str()), L"a\\Pb\\U+0083c");
}

// The edit form shows a coloured part as a colour run and no part's height or font: confirming the
// untouched form keeps the contents, and a height step writes only the height.
TEST_F(TextModifyTest, AnUntouchedFormKeepsThePartsItCannotShow) {
    const wchar_t* contents = L"{\\C1;\\H2x;\\fSimSun|b1;技术}要求";
    TQZTextCfgResult answer;  // what the form gives back for this text, untouched
    answer.text = L"技术要求";
    // The form reports the colour of the first characters as the base colour. Here that is colour
    // 1 from inside the braces, not the colour of the entity itself.
    answer.color = OdCmColor::fromACI(1);
    // The 2 matches the two characters inside the braces; the other two of the four have colour 7
    // in the form's view.
    answer.colorRuns.push_back(std::make_shared<TQZTextColorRun>(TQZTextColorRun{2, OdCmColor::fromACI(7)}));
    answer.contentsAsRead = true;
    // A null contents pointer marks the case where the contents must differ from the original;
    // otherwise they must equal the given string.
    struct Case {
        const char* name;
        bool asRead;
        double heightStep;
        bool written;
        const wchar_t* contents;
    } cases[] = {
        {"untouched", true, 0, false, contents},
        {"a height step", true, 1, true, contents},
        {"the characters or colours edited", false, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbMTextPtr mtext = AddMText(contents);
        auto before = ReadMulLineTextData(mtext.get());
        TQZTextCfgResult given = answer;
        given.contentsAsRead = c.asRead;
        // All fields from here on repeat what was read, except for the height step. With the 3.0
        // of AddMText, a step of 1 asks for 4.0 and a step of 0 asks for no change.
        given.height = before->m_height + c.heightStep;
        given.fontName = before->m_fontName;
        given.bold = before->m_bold;
        given.italic = before->m_italic;
        given.alignment = before->m_alignment;
        given.lineSpacing = before->m_lineSpacing;
        given.widthFactor = before->m_widthFactor;
        auto after = MulLineTextDataFromCfg(given);
        // This adjusts the record made by the conversion, so it has to run after it and before the
        // edit. Without it the form's colours would count as a change even though nobody touched
        // them.
        KeepContentsShownAsRead(given, *before, *after);
        EXPECT_EQ(c.written, ApplyMTextEdit(mtext.get(), before, after, nullptr));
        if (c.contents) {
            EXPECT_EQ(std::wstring(c.contents), mtext->contents().c_str());
            // The entity's own colour is checked too, because the form's base colour 1 could
            // otherwise end up on the whole text.
            EXPECT_EQ(before->m_color, mtext->color());
        } else {
            // The form carries neither the \H2x nor the font code, so contents rebuilt from it
            // cannot equal the original string.
            EXPECT_NE(std::wstring(contents), mtext->contents().c_str()) << "rebuilt from the form";
        }
        EXPECT_DOUBLE_EQ(before->m_height + c.heightStep, mtext->textHeight());
        mtext->erase(true);
    }
}

TEST_F(TextModifyTest, SingleLineEditsAreOneUndoStep) {
    OdDbTextPtr text = AddText(L"A");
    text->setHorizontalMode(OdDb::kTextCenter);
    text->setAlignmentPoint(OdGePoint3d(10, 5, 0));
    // Read after centring and before the edit. The edit turns the text to left alignment, and this
    // point must stay where it is while the mode changes.
    const OdGePoint3d start = text->position();
    auto before = ReadSingleTextData(text.get());
    auto after = Copy(before);
    after->m_text = L"B";
    after->m_height = 4.0;
    ASSERT_TRUE(ApplyTextEdit(text.get(), before, after, nullptr));
    EXPECT_EQ(std::wstring(text->textString().c_str()), L"B");
    EXPECT_DOUBLE_EQ(text->height(), 4.0);
    EXPECT_EQ(text->horizontalMode(), OdDb::kTextLeft) << "a changed text becomes left-aligned";
    EXPECT_TRUE(text->position().isEqualTo(start, OdGeTol(1e-9)));
    EXPECT_TRUE(m_db->hasUndo());
    // A single undo has to bring back the string and the height together. Had each been its own
    // step, one of the two would still hold its new value below.
    m_db->undo();
    OdDbTextPtr undone = OdDbText::cast(text->objectId().openObject().get());
    ASSERT_TRUE(undone);
    EXPECT_EQ(std::wstring(undone->textString().c_str()), L"A");
    EXPECT_DOUBLE_EQ(undone->height(), 2.5);
}

TEST_F(TextModifyTest, EmptyingATextErasesItButAttributesAndDimensionsKeepASpace) {
    OdDbTextPtr text = AddText(L"A");
    auto before = ReadSingleTextData(text.get());
    auto after = Copy(before);
    after->m_text.clear();
    ASSERT_TRUE(ApplyTextEdit(text.get(), before, after, nullptr));
    // An empty single-line text would be invisible and hard to pick, so the edit removes the
    // entity and still reports that it wrote something.
    EXPECT_TRUE(text->isErased());

    OdDbAttributePtr attribute = OdDbAttribute::createObject();
    attribute->setTextString(L"值");
    attribute->setHeight(2.0);
    Add(attribute);
    // The attribute goes through the same reader and the same edit function as a plain text, so
    // the different result comes from the kind of entity.
    before = ReadSingleTextData(attribute.get());
    after = Copy(before);
    after->m_text.clear();
    ASSERT_TRUE(ApplyTextEdit(attribute.get(), before, after, nullptr));
    EXPECT_FALSE(attribute->isErased());
    // The emptied attribute stays in the drawing and holds exactly one space.
    EXPECT_EQ(std::wstring(attribute->textString().c_str()), L" ");

    OdDbMTextPtr mtext = AddMText(L"abc");
    auto mbefore = ReadMulLineTextData(mtext.get());
    auto mafter = Copy(mbefore);
    mafter->m_text.clear();
    ASSERT_TRUE(ApplyMTextEdit(mtext.get(), mbefore, mafter, nullptr));
    EXPECT_TRUE(mtext->isErased());
}

TEST_F(TextModifyTest, WidthAndColourEditsTouchOnlyTheirCodes) {
    // Width 1.0 needs no code, so the first row loses both of its codes, also the one in the
    // middle. Width 1.5 is written once at the front with four decimals. For a new colour only a
    // leading code is dropped, as the entity's colour takes its place.
    struct TCase {
        const wchar_t* contents;
        double width;
        bool recolour;
        const wchar_t* expected;
    } cases[] = {
        {L"\\W0.8000;ab\\W0.8;cd", 1.0, false, L"abcd"},
        {L"\\W0.8000;ab", 1.5, false, L"\\W1.5000;ab"},
        {L"\\C1;红字", 1.0, true, L"红字"},
        {L"红\\C1;字", 1.0, true, L"红\\C1;字"},  // a code after the first character stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        OdDbMTextPtr mtext = AddMText(c.contents);
        auto before = ReadMulLineTextData(mtext.get());
        auto after = Copy(before);
        // The two recolour rows have no width code and ask for 1.0, so the colour is their only
        // intended difference.
        after->m_widthFactor = c.width;
        if (c.recolour) {
            after->m_color.setColorIndex(3);
        }
        ASSERT_TRUE(ApplyMTextEdit(mtext.get(), before, after, nullptr));
        EXPECT_EQ(std::wstring(mtext->contents().c_str()), c.expected);
        if (c.recolour) {
            EXPECT_EQ(mtext->colorIndex(), 3);
        }
    }
}

TEST_F(TextModifyTest, WidthCodesAndColoursCompare) {
    // The number may have a sign and an exponent, as in +2e0, and goes together with its
    // semicolon. In \Wc no number follows, so only the two characters of the code go and the c
    // stays.
    EXPECT_EQ(RemoveWidthCodes(L"\\W1.5;a\\W+2e0;b\\Wc"), L"abc");
    EXPECT_EQ(RemoveWidthCodes(L"plain"), L"plain");
    OdCmColor byLayer(OdCmEntityColor::kByLayer), aci256, seven, foreground(OdCmEntityColor::kForeground),
        red;
    aci256.setColorIndex(256);
    seven.setColorIndex(7);
    red.setColorIndex(1);
    // Colour index 256 is the index form of "by layer", and index 7 is the foreground colour. The
    // comparison has to see through these two spellings, or an untouched colour would count as an
    // edit.
    EXPECT_TRUE(IsSameColor(byLayer, aci256));
    EXPECT_TRUE(IsSameColor(seven, foreground));
    EXPECT_FALSE(IsSameColor(red, seven));
}

TEST_F(TextModifyTest, ADimensionKeepsMeasuringAndNeverGetsAnEndlessHeight) {
    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    dim->setDimensionStyle(m_db->getDimStyleStandardId());
    dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, 0, 0});
    dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {1200, 0, 0});
    dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {0, 100, 0});
    Add(dim);
    // With no decimals the dimension shows 1200, a value the test can type back exactly.
    SetDimensionOverride(dim.get(), 271,
                         OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int16_t(0)));  // DIMDEC
    // The measured text is read on the next line, so the dimension is recomputed after its points
    // and override are set.
    ASSERT_EQ(dim->recomputeDimBlock(), eOk);
    const std::wstring shown = dim->measurementText().c_str();
    ASSERT_EQ(shown, L"1200");
    auto before = std::make_shared<CDEMulLineTextData>();
    before->m_text = shown;
    before->m_height = 2.5;
    auto after = Copy(before);
    // The typed text still contains the shown value, so L=1200 is stored as L=<>. The placeholder
    // keeps the dimension measuring; a stored 1200 would stay fixed when the points move.
    after->m_text = L"L=" + shown;
    ASSERT_TRUE(ApplyDimensionTextEdit(dim.get(), before, after));
    EXPECT_EQ(std::wstring(dim->dimensionText().c_str()), L"L=<>");

    // The wanted height is 10.0 and the style's height is multiplied by the scale when drawn, so
    // scale 2 stores 10 / 2 = 5. Dividing by 0 would give infinity, by infinity 0, and by NaN NaN;
    // in these rows the height is stored undivided.
    struct TCase {
        double dimscale;
        double expected;
    } cases[] = {{2.0, 5.0},
                 {0.0, 10.0},
                 {std::numeric_limits<double>::infinity(), 10.0},
                 {std::numeric_limits<double>::quiet_NaN(), 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dimscale);
        SetDimensionOverride(dim.get(), 40, OdResBuf::newRb(OdResBuf::kDxfXdReal, c.dimscale));
        auto b = std::make_shared<CDEMulLineTextData>();
        b->m_text = L"x";
        b->m_height = 2.5;
        // Both records hold the same text, so only the height, 2.5 against 10.0, is there to be
        // written.
        auto a = Copy(b);
        a->m_height = 10.0;
        ASSERT_TRUE(ApplyDimensionTextEdit(dim.get(), b, a));
        // Read through the effective style, since the scale above was also set as an override on
        // this dimension.
        const double dimtxt = dim->effectiveStyle()->dimtxt();
        EXPECT_TRUE(std::isfinite(dimtxt));
        EXPECT_DOUBLE_EQ(dimtxt, c.expected);
    }
}
