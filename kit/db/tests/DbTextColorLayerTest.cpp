/*
 * Checks plain text extraction, text boxes, colours, attributes and layers of the drawing database
 * through their public calls. The text and colour tests use free objects and lookup functions,
 * while the block and layer tests each create a database and read much of the outcome back through
 * object ids. Inside a test the steps build on one another, so an added step can change what later
 * checks expect.
 */
#include <gtest/gtest.h>

#include "kit/db/CmColor.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/ge/Ge.h"

namespace {

TEST(DbMText, PlainTextFromFormattingCodes) {
    struct Case {
        const wchar_t* contents;
        const wchar_t* plain;
    };
    // A stacked fraction becomes numerator, slash, denominator for both ^ and #, with no space
    // added, so 1 followed by the stack 1^2 gives 11/2. The last case has no semicolon to end its
    // code, which is then dropped up to the end of the text.
    const Case cases[] = {
        {L"abc", L"abc"},
        {L"line1\\Pline2", L"line1\nline2"},
        {L"{\\fSimSun|b0|i0|c134;中文}", L"中文"},
        {L"\\H2.5x;big\\~text", L"big text"},
        {L"1\\S1^2;", L"11/2"},
        {L"\\S3#4;mm", L"3/4mm"},
        {L"a\\\\b\\{c\\}", L"a\\b{c}"},
        {L"\\C1;red\\c255;true", L"redtrue"},
        {L"\\Lunder\\l\\Oover\\o", L"underover"},
        {L"\\U+4E2D\\U+6587", L"中文"},
        {L"\\A1;\\pxi-3,l3;item", L"item"},
        {L"broken\\H2", L"broken"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odDbMTextPlainText(c.contents), OdString(c.plain)) << OdString(c.contents).toUtf8();
}

TEST(DbText, BoxFollowsAlignmentAndRotation) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextString(L"ABCD");
    t->setHeight(1);
    t->setPosition(OdGePoint3d(10, 10, 0));
    OdGeExtents3d ext;
    t->getGeomExtents(ext);
    EXPECT_NEAR(ext.minPoint().x, 10, 1e-12);
    // A character counts as 0.6 of the height: four at height 1 take 2.4.
    EXPECT_NEAR(ext.maxPoint().x, 10 + 4 * 0.6, 1e-12);
    EXPECT_NEAR(ext.maxPoint().y, 11, 1e-12);
    // Right-aligned and turned by 90 degrees: the box runs down from the alignment point's y.
    t->setHorizontalMode(OdDb::kTextRight);
    // This point now anchors the box. Unturned the text would span x 7.6 to 10; the quarter turn
    // takes left to down and up to left, which gives y 7.6 to 10 and x 9 to 10.
    t->setAlignmentPoint(OdGePoint3d(10, 10, 0));
    t->setRotation(OdaPI / 2);
    t->getGeomExtents(ext);
    EXPECT_NEAR(ext.maxPoint().y, 10, 1e-9);
    EXPECT_NEAR(ext.minPoint().y, 10 - 2.4, 1e-9);
    EXPECT_NEAR(ext.minPoint().x, 9, 1e-9);
    // Scaling by 2 doubles the height and keeps the width factor; mirroring keeps the text readable
    // by turning it instead of flipping the characters.
    ASSERT_EQ(t->transformBy(OdGeMatrix3d::scaling(2.0, OdGePoint3d(10, 10, 0))), eOk);
    EXPECT_NEAR(t->height(), 2, 1e-12);
    EXPECT_NEAR(t->widthFactor(), 1, 1e-12);
    EXPECT_THROW(t->setHeight(0), OdError);
}

TEST(CmColor, IndexPaletteAndTrueColours) {
    struct Case {
        int aci;
        std::uint32_t rgb;
    };
    // Fixed entries and points of the generated hue wheel.
    for (Case c :
         {Case{1, 0xFF0000}, Case{2, 0xFFFF00}, Case{5, 0x0000FF}, Case{7, 0xFFFFFF}, Case{8, 0x808080},
          Case{10, 0xFF0000}, Case{11, 0xFF7F7F}, Case{20, 0xFF3F00}, Case{30, 0xFF7F00}, Case{90, 0x00FF00},
          Case{170, 0x0000FF}, Case{250, 0x333333}, Case{255, 0xFFFFFF}}) {
        // Ten index steps turn the hue by 15 degrees: 90 is eight steps of ten past 10, so 120
        // degrees and green, and 170 is at 240 degrees and blue.
        EXPECT_EQ(OdCmEntityColor::lookUpRGB(std::uint8_t(c.aci)), c.rgb) << c.aci;
    }
    // Red stands at both 1 and 10 in the cases above; the reverse search must settle on 1.
    EXPECT_EQ(OdCmEntityColor::lookUpACI(255, 0, 0), 1);
    EXPECT_EQ(ODGETRED(odcmAcadDarkPalette()[7]), 255);
    EXPECT_EQ(ODGETRED(odcmAcadLightPalette()[7]), 0);
    EXPECT_EQ(odcmAcadPalette(ODRGB(250, 250, 250)), odcmAcadLightPalette());
    EXPECT_EQ(odcmAcadPalette(ODRGB(33, 40, 48)), odcmAcadDarkPalette());

    OdCmColor c = OdCmColor::fromRGB(10, 20, 30);
    EXPECT_TRUE(c.isByColor());
    // The top byte C2 marks a true colour; 0A, 14 and 1E are 10, 20 and 30.
    EXPECT_EQ(c.color(), 0xC20A141Eu);
    EXPECT_EQ(c.colorNameForDisplay(), OdString(L"10,20,30"));
    EXPECT_TRUE(OdCmColor::fromACI(256).isByLayer());
    EXPECT_TRUE(OdCmColor::fromACI(0).isByBlock());
    EXPECT_EQ(OdCmColor::fromACI(3).colorNameForDisplay(), OdString(L"3"));
    OdCmTransparency t(std::uint8_t(229));
    EXPECT_EQ(t.serializeOut(), 0x020000E5u);
}

OdDbObjectId addBlock(OdDbDatabase* db, const OdString& name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
    b->setName(name);
    return blocks->add(b);
}

TEST(DbBlockReference, AttributesFollowTheirReference) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId blockId = addBlock(db, L"Tag");
    {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
        OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
        def->setTag(L"NO");
        def->setTextString(L"1");
        def->setPosition(OdGePoint3d(1, 0, 0));
        block->appendOdDbEntity(def);
        EXPECT_TRUE(block->hasAttributeDefinitions());
        // The refused tag must leave the old one in place, since the attribute made from this
        // definition is expected to carry NO.
        EXPECT_THROW(def->setTag(L"two words"), OdError);
    }
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(blockId);
    ref->setPosition(OdGePoint3d(10, 0, 0));
    OdDbObjectId refId =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(ref);
    OdDbAttributePtr att = OdDbAttribute::createObject();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    // The definition is the block's first entity, at x 1 in block coordinates; the reference's
    // transform adds its own 10, hence 11 below.
    att->setAttributeFromBlock(OdDbAttributeDefinition::cast(block->entityIds()[0].openObject()),
                               ref->blockTransform());
    OdDbObjectId attId = ref->appendAttribute(att);
    EXPECT_EQ(att->tag(), OdString(L"NO"));
    EXPECT_EQ(att->position(), OdGePoint3d(11, 0, 0));
    EXPECT_FALSE(ref->seqendId().isNull());

    OdDbObjectIdArray refs;
    block->getBlockReferenceIds(refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0], refId);

    ref->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 5, 0)));
    EXPECT_EQ(OdDbAttribute::cast(attId.openObject())->position(), OdGePoint3d(11, 5, 0));
    // Started after the move, so the undo takes back the erasing and not the translation.
    db->startUndoRecord();
    ref->erase();
    EXPECT_TRUE(attId.isErased());
    EXPECT_TRUE(ref->seqendId().isErased());
    // Dropped before the undo; from here the state is read through ids alone.
    ref.release();
    db->undo();
    EXPECT_FALSE(refId.isErased());
    EXPECT_FALSE(attId.isErased());
}

TEST(DbLayerTableRecord, UsageDataAndColourRules) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr used = OdDbLayerTableRecord::createObject();
    used->setName(L"Used");
    OdDbObjectId usedId = layers->add(used);
    OdDbLayerTableRecordPtr idle = OdDbLayerTableRecord::createObject();
    idle->setName(L"Idle");
    layers->add(idle);
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(line);
    line->setLayer(usedId);
    odDbGenerateLayerUsageData(db);
    EXPECT_TRUE(used->isInUse());
    EXPECT_FALSE(idle->isInUse());
    // Layer 0 counts as in use although the line lies on another layer.
    EXPECT_TRUE(OdDbLayerTableRecord::cast(db->getLayerZeroId().openObject())->isInUse());
    EXPECT_THROW(used->setColor(OdCmColor(OdCmEntityColor::kByLayer)), OdError);
    used->setColor(OdCmColor::fromRGB(1, 2, 3));
    EXPECT_TRUE(used->color().isByColor());
    EXPECT_EQ(used->transparency().alpha(), 255);
    // Transparency and description as the files keep them, in extended data.
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(db->getRegAppTableId().openObject(OdDb::kForWrite));
    for (const wchar_t* app : {L"AcCmTransparency", L"AcAecLayerStandard"}) {
        OdDbRegAppTableRecordPtr r = OdDbRegAppTableRecord::createObject();
        r->setName(app);
        // Extended data is grouped by registered application name, so both names go into the table
        // before setXData.
        apps->add(r);
    }
    OdResBufPtr xd = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"AcCmTransparency"));
    xd->setNext(OdResBuf::newRb(OdResBuf::kDxfXdInteger32, std::int64_t(0x0200007F)))
        ->setNext(OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"AcAecLayerStandard")))
        ->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString()))
        ->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"给排水")));
    // The low byte 7F is the alpha, under the same 02 marker as serializeOut gives. The
    // description is the second string of its group, so the empty first one has to be there.
    ASSERT_EQ(used->setXData(xd), eOk);
    EXPECT_EQ(used->transparency().alpha(), 0x7F);
    EXPECT_EQ(used->description(), OdString(L"给排水"));
    EXPECT_EQ(line->setLayer(L"nope"), eKeyNotFound);
    // Layer names are matched without regard to case, and the layer reads back in the table's
    // spelling.
    EXPECT_EQ(line->setLayer(L"IDLE"), eOk);
    EXPECT_EQ(line->layer(), OdString(L"Idle"));
}

}  // namespace
