/*
 * Writes database objects through list-backed DWG and DXF filers, reads them back into fresh
 * objects and compares what a second write gives with the first. The parameterised tests walk the
 * registered classes once per file version: fillRows sets the fields, the object is filed out, in
 * and out again, and dump or firstDifference turns the two streams into text that can be compared.
 * The plain DXF tests instead use small hand-made objects and group lists to pin down exact
 * results: subclass markers, extended data, absent references, split strings and xrecord data.
 * Class registration has to come before the walk over the classes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FakeFilers.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbText.h"
#include "kit/db/DbXrecord.h"

namespace {

// Gives every plain row of an object a value that differs from its default and survives filing.
void fillRows(OdDbObject* obj, OdDbDatabase* db) {
    // The row number goes into the reals, points and strings, so two such rows that trade places
    // change the stream. Results of setField are not checked here; a row that refuses its value
    // simply keeps the one it had.
    for (unsigned i = 0; i < obj->numFields(); ++i) {
        const OdDbFieldDef& def = obj->fieldDef(i);
        double d = 1.25 + i;
        switch (def.type) {
            case OdDbField::kBool:
                obj->setField(i, true);
                break;
            case OdDbField::kInt8:
            case OdDbField::kInt16:
            case OdDbField::kInt32:
            case OdDbField::kInt64:
                // One fits the narrowest integer row, so the same value serves all four widths.
                obj->setField(i, std::int64_t(1));
                break;
            case OdDbField::kDouble:
            case OdDbField::kAngle:
                // The quotient is (5 + 4i) / 32, exact in binary and at most five decimals long:
                // row 3 gives 4.25 / 8 = 0.53125. The six decimals that dump prints therefore show
                // it in full.
                obj->setField(i, d / 8);
                break;
            case OdDbField::kString:
                // The character outside ASCII makes the text depend on string encoding as well:
                // row 3 holds "v3 图".
                obj->setField(i, OdString().format(L"v%u 图", i));
                break;
            case OdDbField::kPoint2d:
                obj->setField(i, OdGePoint3d(d, d + 1, 0));
                break;
            case OdDbField::kPoint3d:
                obj->setField(i, OdGePoint3d(d, d + 1, d + 2));
                break;
            case OdDbField::kVector3d:
                // Already of unit length, so normalising it on the way does not change it.
                obj->setField(i, OdGePoint3d(0, 0, 1));
                break;
            case OdDbField::kSymbolRef: {
                // Stays null for a table not listed below, and the row is then set to a null
                // reference. The listed tables use records the new database already has, so that
                // DXF, which refers to such records by name, can find them again.
                OdDbObjectId id;
                switch (def.table) {
                    case OdDbField::kLayerTable:
                        id = db->getLayerZeroId();
                        break;
                    case OdDbField::kLinetypeTable:
                        id = db->getLinetypeContinuousId();
                        break;
                    case OdDbField::kTextStyleTable:
                        id = db->getTextStyleStandardId();
                        break;
                    case OdDbField::kBlockTable:
                        id = db->getPaperSpaceId();
                        break;
                    case OdDbField::kDimStyleTable:
                        id = db->getDimStyleStandardId();
                        break;
                    default:
                        break;
                }
                obj->setField(i, id);
                break;
            }
            case OdDbField::kObjectId:
                obj->setField(i, db->getNamedObjectsDictionaryId());
                break;
            // Custom rows keep whatever the constructor gave them, since no general value fits
            // them.
            case OdDbField::kCustom:
                break;
        }
    }
}

// Turns each filed item into "code=value", so two streams compare as string lists and a failure
// prints readably. Reals are shown to six decimals, object ids by handle and binary data by size
// alone; a value of a type not handled below leaves just "code=".
std::vector<std::string> dump(const std::deque<ListDwgFiler::Item>& items) {
    std::vector<std::string> out;
    for (const auto& it : items) {
        std::string v = it.code + "=";
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::int64_t>)
                    v += std::to_string(x);
                if constexpr (std::is_same_v<T, double>)
                    v += std::to_string(x);
                if constexpr (std::is_same_v<T, OdString>)
                    v += x.toUtf8();
                if constexpr (std::is_same_v<T, OdGePoint3d>)
                    v += std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z);
                if constexpr (std::is_same_v<T, OdDbObjectId>)
                    v += x.getHandle().ascii().toUtf8();
                if constexpr (std::is_same_v<T, OdBinaryData>)
                    v += std::to_string(x.size());
            },
            it.value);
        out.push_back(v);
    }
    return out;
}

// Returns an empty string when the lists agree, else a message about the first group that differs.
// The first list is what was read back, the second what was written; swapping them would mislabel
// the message.
std::string firstDifference(const std::vector<std::pair<int, std::string>>& a,
                            const std::vector<std::pair<int, std::string>>& b) {
    // Runs to the longer list, so a missing or surplus group at the end shows up as "(end)"
    // against a real group.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? std::to_string(a[i].first) + ":" + a[i].second : "(end)";
        std::string y = i < b.size() ? std::to_string(b[i].first) + ":" + b[i].second : "(end)";
        if (x == y)
            continue;
        // Angles go through degrees: allow the last digit.
        if (i < a.size() && i < b.size() && a[i].first == b[i].first) {
            char* ea = nullptr;
            char* eb = nullptr;
            double da = std::strtod(a[i].second.c_str(), &ea), db = std::strtod(b[i].second.c_str(), &eb);
            // Both strings must parse as numbers to their last character; "12A" stops at the A and
            // stays a plain text difference. The tolerance is absolute up to 1 and relative above
            // it: for 90 written, a deviation of up to 9e-11 passes.
            if (ea && !*ea && eb && !*eb && !a[i].second.empty() &&
                std::fabs(da - db) <= 1e-12 * std::max(1.0, std::fabs(db)))
                continue;
        }
        return "group " + std::to_string(i) + ": read back " + x + ", written " + y;
    }
    return "";
}

class FilingRoundTrip : public ::testing::TestWithParam<OdDb::DwgVersion> {};

// Whatever a class writes it must read back: write, read into a fresh object, write again, and the
// two streams must be equal and fully consumed. Catches rows in the wrong order, asymmetric custom
// rows and values lost on the way.
TEST_P(FilingRoundTrip, EveryClassReadsBackWhatItWritesToDwg) {
    OdDb::DwgVersion version = GetParam();
    OdDbDatabasePtr db = odDbCreateDatabase();
    odDbInitializeClasses();
    for (OdRxClass* cls : odDbClasses()) {
        // A class without a constructor is abstract and cannot be created.
        if (!cls->constructor() || !cls->isDerivedFrom(OdDbObject::desc()))
            continue;
        // Classes read from DXF only have nothing of their own in DWG.
        if (!odDbClassHasDwgLayout(cls))
            continue;
        SCOPED_TRACE(cls->name().toUtf8());
        // An OdError fails only the class at hand; the loop goes on with the next one.
        try {
            OdDbObjectPtr obj = OdDbObject::cast(cls->create());
            fillRows(obj, db);
            ListDwgFiler out1(version, db);
            obj->dwgOutFields(&out1);
            auto first = dump(out1.items());

            OdDbObjectPtr back = OdDbObject::cast(cls->create());
            ListDwgFiler in(version, db);
            // The reader works on a copy, because reading takes items off the list, as the check
            // for leftovers below relies on.
            in.items() = out1.items();
            EXPECT_EQ(back->dwgInFields(&in), eOk);
            EXPECT_FALSE(in.isError());
            EXPECT_TRUE(in.items().empty()) << in.items().size() << " values left unread";

            // The second write shows what the reader really stored: a value read and then dropped
            // passes the checks above but comes out different here.
            ListDwgFiler out2(version, db);
            back->dwgOutFields(&out2);
            EXPECT_EQ(dump(out2.items()), first);
        } catch (const OdError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_P(FilingRoundTrip, EveryClassReadsBackWhatItWritesToDxf) {
    // The vAC14 parameter runs as vAC09 here, which is how R12 DXF gets covered without a
    // parameter of its own.
    OdDb::DwgVersion version = GetParam() == OdDb::vAC14 ? OdDb::vAC09 : GetParam();
    OdDbDatabasePtr db = odDbCreateDatabase();
    odDbInitializeClasses();
    for (OdRxClass* cls : odDbClasses()) {
        if (!cls->constructor() || !cls->isDerivedFrom(OdDbObject::desc()))
            continue;
        // R12 files have entities and symbol tables only, and none of the classes added later.
        if (version == OdDb::vAC09 && ((!cls->isDerivedFrom(OdDbEntity::desc()) &&
                                        !cls->isDerivedFrom(OdDbSymbolTableRecord::desc())) ||
                                       !cls->appName().isEmpty()))
            continue;
        SCOPED_TRACE(cls->name().toUtf8());
        try {
            OdDbObjectPtr obj = OdDbObject::cast(cls->create());
            fillRows(obj, db);
            ListDxfFiler out1(version, db);
            obj->dxfOut(&out1);

            OdDbObjectPtr back = OdDbObject::cast(cls->create());
            // The same filer now serves as the source, so it must go back to its first group
            // before reading.
            out1.rewind();
            EXPECT_EQ(back->dxfIn(&out1), eOk);
            ListDxfFiler out2(version, db);
            back->dxfOut(&out2);
            EXPECT_EQ(firstDifference(out2.groups(), out1.groups()), "");
        } catch (const OdError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, FilingRoundTrip,
                         ::testing::Values(OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24,
                                           OdDb::vAC32));

TEST(DxfFiling, ReadsTypicalEntityGroupsWithSubclassesAndExtendedData) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    ListDxfFiler f(OdDb::vAC32, db);
    // A TEXT as a 2018 file writes it, with the second AcDbText part and ACAD extended data.
    f.groups() = {{5, "2A"},          {330, "1F"},       {100, "AcDbEntity"}, {8, "0"},       {62, "3"},
                  {100, "AcDbText"},  {10, "1.5"},       {20, "2.5"},         {30, "0"},      {40, "2.5"},
                  {1, "标高 ±0.000"}, {50, "90"},        {72, "1"},           {11, "4"},      {21, "2.5"},
                  {31, "0"},          {100, "AcDbText"}, {73, "2"},           {1001, "ACAD"}, {1000, "note"},
                  {1070, "7"},        {0, "LINE"}};
    // The object is made on its own and not added to the database; the layer name "0" is looked up
    // through the filer's database.
    OdDbTextPtr text = OdDbText::createObject();
    ASSERT_EQ(text->dxfIn(&f), eOk);
    // The 0 group belongs to the LINE that follows, so reading the text must leave it for the next
    // reader.
    EXPECT_EQ(f.nextItem(), 0);  // stops at the next object
    EXPECT_EQ(text->getDbHandle().value(), 0x2Au);
    EXPECT_EQ(text->layerId(), db->getLayerZeroId());
    EXPECT_EQ(text->colorIndex(), 3);
    EXPECT_EQ(text->textString(), OdString(L"标高 ±0.000"));
    // DXF gives the angle in degrees, the object holds radians: 90 becomes pi / 2.
    EXPECT_NEAR(text->rotation(), 3.14159265358979 / 2, 1e-12);
    EXPECT_EQ(text->horizontalMode(), OdDb::kTextCenter);
    // Comes from group 73, which stands after the second AcDbText marker; a reader that stopped at
    // the repeated marker would miss it.
    EXPECT_EQ(text->verticalMode(), OdDb::kTextVertMid);
    EXPECT_EQ(text->alignmentPoint(), OdGePoint3d(4, 2.5, 0));
    OdResBufPtr xd = text->xData(L"ACAD");
    ASSERT_TRUE(xd);
    // The application name counts as an item too: 1001, 1000 and 1070 make three, and the third
    // holds the 7.
    EXPECT_EQ(odResBufChainLength(xd), 3u);
    EXPECT_EQ(xd->next()->next()->getInt16(), 7);
}

TEST(DxfFiling, MissingReferencesAreLeftOut) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbTextPtr text = OdDbText::createObject();  // no text style yet
    ListDxfFiler f(OdDb::vAC32, db);
    text->dxfOut(&f);
    for (const auto& [code, value] : f.groups())
        EXPECT_NE(code, 7) << "empty style name written";
    // With a style set, the group that was left out before must appear, with the record's name as
    // its value.
    text->setTextStyle(db->getTextStyleStandardId());
    ListDxfFiler g(OdDb::vAC32, db);
    text->dxfOut(&g);
    EXPECT_NE(std::find(g.groups().begin(), g.groups().end(), std::pair<int, std::string>(7, "Standard")),
              g.groups().end());
}

TEST(DxfFiling, LongMTextSplitsAndJoinsAndXrecordKeepsItsGroups) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbMTextPtr mtext = OdDbMText::createObject();
    std::wstring long600(600, L'字');
    // The contents come to 619 characters: 13 before the long run, 600 in it and 6 after. DXF
    // carries long text in 250-character chunks under group 3 with the rest under group 1, hence
    // 250 + 250 + 119, three pieces.
    mtext->setContents(OdString(L"{\\fSimSun|b0;") + OdString(long600) + L"}\\P第二行");
    ListDxfFiler f(OdDb::vAC32, db);
    mtext->dxfOut(&f);
    int pieces = 0;
    for (auto& [code, value] : f.groups())
        pieces += (code == 3 || code == 1) ? 1 : 0;
    EXPECT_EQ(pieces, 3);
    OdDbMTextPtr back = OdDbMText::createObject();
    f.rewind();
    back->dxfIn(&f);
    EXPECT_EQ(back->contents(), mtext->contents());
    // The plain text loses the braces and the font switch, and \P becomes a line break.
    EXPECT_EQ(back->text(), OdString(long600) + L"\n第二行");

    OdDbXrecordPtr x = OdDbXrecord::createObject();
    ListDxfFiler g(OdDb::vAC32, db);
    // Group 280 occurs twice on purpose: the first, right after the subclass marker, is the merge
    // style, while the second follows a data group and is data itself.
    g.groups() = {
        {5, "30"}, {100, "AcDbXrecord"}, {280, "1"}, {1, "name"}, {280, "5"}, {10, "1"}, {20, "2"}, {30, "3"},
        {0, "EOF"}};
    ASSERT_EQ(x->dxfIn(&g), eOk);
    OdResBufPtr rb = x->rbChain();
    // 1, 280, and the point as one item (as DWG data holds it), so it goes out whole to DXF and DWG.
    ASSERT_EQ(odResBufChainLength(rb), 3u);
    EXPECT_EQ(rb->getString(), OdString(L"name"));
    EXPECT_EQ(rb->next()->restype(), 280);
    EXPECT_EQ(rb->next()->next()->restype(), 10);
    EXPECT_EQ(rb->next()->next()->getPoint3d(), OdGePoint3d(1, 2, 3));
    // The 1 of the first 280 ended up here and not in the chain, whose own 280 is the later one.
    EXPECT_EQ(x->mergeStyle(), OdDb::kDrcIgnore);
}

}  // namespace
