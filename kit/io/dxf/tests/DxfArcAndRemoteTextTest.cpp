/*
 * Checks that remote texts and an arc-aligned text come through the DXF reader and writer with
 * their class and data. Every test starts from the one literal drawing, reads it through the
 * fixture and finds objects by the handles the drawing gives them. The first test compares fields
 * with the literal's numbers; the later ones write the database and judge the output by reading it
 * back or by handing it to ezdxf. A dump of fields as strings lets two databases be compared
 * without listing the fields by hand. The fixture registers classes and format once, before any
 * test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <variant>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbText.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFileFormat.h"
#include "kit/io/dxf/tests/EzdxfReference.h"

namespace dxf {
namespace {

// Two remote texts (one naming a file, one holding an expression) and an arc-aligned text along an arc,
// with the class records a CAD program lists for them.
const std::string kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nCLASSES\n"
    "0\nCLASS\n1\nRTEXT\n2\nRText\n3\nRTEXT|Express Tool\n90\n0\n280\n0\n281\n1\n"
    "0\nCLASS\n1\nARCALIGNEDTEXT\n2\nAcDbArcAlignedText\n3\nATEXT|Express Tool\n90\n0\n280\n0\n281\n1\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n70\n1\n0\nSTYLE\n5\n11\n100\nAcDbSymbolTableRecord\n"
    "100\nAcDbTextStyleTableRecord\n2\nNotes\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n0.2\n3\ntxt\n4\n\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nRTEXT\n5\n30\n100\nAcDbEntity\n8\n0\n100\nRText\n10\n1.5\n20\n2.5\n30\n0.0\n50\n0.5\n40\n2.5\n7\n"
    "Notes\n70\n0\n1\nC:\\notes\\plain.txt\n"
    "0\nRTEXT\n5\n31\n100\nAcDbEntity\n8\n0\n100\nRText\n10\n4.0\n20\n5.0\n30\n0.0\n50\n0.0\n40\n1.0\n7\n"
    "Notes\n70\n1\n1\n$(getvar,dwgname)\n"
    "0\nARCALIGNEDTEXT\n5\n32\n100\nAcDbEntity\n8\n0\n100\nAcDbArcAlignedText\n1\nARC TEXT\n2\ntxt\n3\n"
    "bigfont\n7\nNotes\n10\n10.0\n20\n20.0\n30\n0.0\n40\n5.0\n41\n0.8\n42\n1.25\n43\n0.1\n44\n0.5\n45\n0.3\n"
    "46\n0.2\n50\n30.0\n51\n150."
    "0\n70\n1\n71\n2\n72\n4\n73\n2\n74\n1\n75\n0\n76\n1\n77\n134\n78\n34\n79\n1\n90\n"
    "3\n280\n1\n330\n33\n"
    "0\nARC\n5\n33\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n10.0\n20\n20.0\n30\n0.0\n40\n5."
    "0\n100\nAcDbArc\n"
    "50\n14.3239\n51\n143.239\n"
    "0\nENDSEC\n0\nEOF\n";

// The angles of an arc-aligned text are degrees in the file, as an arc's are.
constexpr double kDegree = 3.14159265358979323846 / 180;

class DxfArcAndRemoteText : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the classes are registered also
    // when a single test is run through a filter.
    static void SetUpTestSuite() {
        odDbInitializeClasses();
        odRegisterDxfFormat();
    }
    // A failed read is recorded with its message and gives a null pointer. EXPECT is needed here
    // because GoogleTest's fatal checks work only in functions that return void; callers therefore
    // stop on the pointer with ASSERT_TRUE.
    static OdDbDatabasePtr Read(std::string_view data) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        OdResult res = DxfReadDatabase(db.get(), data, message);
        EXPECT_EQ(res, eOk) << message;
        return res == eOk ? db : OdDbDatabasePtr();
    }
    // Takes the handle as a number, while the drawing spells handles in hexadecimal: the record
    // with 30 after its group 5 is 0x30 here, not 30.
    static OdDbObjectPtr Object(OdDbDatabase* db, std::uint64_t handle) {
        return db->getOdDbObjectId(OdDbHandle(handle)).openObject();
    }
};

TEST_F(DxfArcAndRemoteText, ReadingGivesTheFieldsAsTheFileHasThem) {
    OdDbDatabasePtr db = Read(kDrawing);
    ASSERT_TRUE(db);
    struct TCase {
        std::uint64_t handle;
        OdGePoint3d point;
        double rotation;
        double height;
        int flags;
        const wchar_t* contents;
        bool expression;
    };
    // Group 70 decides the kind of text: 0 in the first record, whose contents name a file, and 1
    // in the second, whose contents are an expression. Flags and the expression column have to
    // change together when a case is added.
    const TCase cases[] = {
        {0x30, OdGePoint3d(1.5, 2.5, 0), 0.5, 2.5, 0, L"C:\\notes\\plain.txt", false},
        {0x31, OdGePoint3d(4, 5, 0), 0, 1, 1, L"$(getvar,dwgname)", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.handle);
        RTextPtr r = RText::cast(Object(db.get(), c.handle));
        // The cast gives null for an object of another class, so the message names the class that
        // was read instead.
        ASSERT_TRUE(r) << "read as "
                       << (Object(db.get(), c.handle) ? Object(db.get(), c.handle)->isA()->name().toUtf8()
                                                      : "nothing");
        EXPECT_TRUE(r->point().isEqualTo(c.point));
        EXPECT_DOUBLE_EQ(r->rotation(), c.rotation);  // radians as written
        EXPECT_DOUBLE_EQ(r->height(), c.height);
        EXPECT_EQ(r->flags(), c.flags);
        EXPECT_EQ(r->contents(), OdString(c.contents));
        EXPECT_EQ(r->isStringExpression(), c.expression);
        EXPECT_EQ(db->symbolName(r->textStyle()).toUtf8(), "Notes");
    }
    OdDbArcAlignedTextPtr a = OdDbArcAlignedText::cast(Object(db.get(), 0x32));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->textString(), L"ARC TEXT");
    EXPECT_EQ(a->fieldString(OdDbArcAlignedText::kFontName), L"txt");
    EXPECT_EQ(a->fieldString(OdDbArcAlignedText::kBigFontName), L"bigfont");
    EXPECT_EQ(db->symbolName(a->textStyle()).toUtf8(), "Notes");
    EXPECT_TRUE(a->center().isEqualTo(OdGePoint3d(10, 20, 0)));
    struct TNumber {
        unsigned row;
        double value;
    };
    using A = OdDbArcAlignedText;
    // The angles stand in the file as 30 and 150 degrees and are held in radians, about 0.5236 and
    // 2.6180. The tolerance leaves room for the rounding of that conversion.
    for (const TNumber& n :
         {TNumber{A::kRadius, 5}, TNumber{A::kWidthFactor, 0.8}, TNumber{A::kTextSize, 1.25},
          TNumber{A::kCharSpacing, 0.1}, TNumber{A::kOffsetFromArc, 0.5}, TNumber{A::kRightOffset, 0.3},
          TNumber{A::kLeftOffset, 0.2}, TNumber{A::kStartAngle, 30 * kDegree},
          TNumber{A::kEndAngle, 150 * kDegree}}) {
        EXPECT_NEAR(a->fieldDouble(n.row), n.value, 1e-12) << a->fieldDef(n.row).name;
    }
    EXPECT_TRUE(a->isReversedCharOrder());
    EXPECT_EQ(a->textDirection(), A::kInwardToCenter);
    EXPECT_EQ(a->alignment(), A::kCenter);
    EXPECT_EQ(a->side(), A::kConcaveSide);
    EXPECT_TRUE(a->isUnderlined());
    // The 134 stands after group 77 and the 3 of the next check after group 90. No other integer
    // group of the record has these values, so a mix-up of two groups would show.
    EXPECT_EQ(a->fieldInt(A::kCharset), 134);
    EXPECT_EQ(a->fieldInt(A::kColorIndex), 3);
    EXPECT_EQ(a->fieldInt(A::kWizard), 1);
    // The arc it was set along, by reference.
    EXPECT_EQ(a->arcId().getHandle(), OdDbHandle(0x33));
}

// Every field of the object, ids by their handle.
std::vector<std::string> FieldsOf(const OdDbObject* obj) {
    // Builds one "name=value" string per row in the order of the class's field table, so two
    // objects of one class compare as plain vectors and a mismatch prints the field's name.
    std::vector<std::string> out;
    const OdDbFieldTable* t = obj->fieldTable();
    // A class without a field table gives an empty list, and two such objects would look equal;
    // the caller compares their classes as well.
    for (unsigned row = 0; t && row < t->size(); ++row) {
        const OdDbFieldValue v = obj->getField(row);
        std::string s = std::string((*t)[row].name) + "=";
        if (auto d = std::get_if<double>(&v)) {
            // std::to_string prints six decimals: 2.5 becomes 2.500000, and differences well below
            // a millionth do not show.
            s += std::to_string(*d);
        } else if (auto i = std::get_if<std::int64_t>(&v)) {
            s += std::to_string(*i);
        } else if (auto b = std::get_if<bool>(&v)) {
            s += *b ? "true" : "false";
        } else if (auto str = std::get_if<OdString>(&v)) {
            s += str->toUtf8();
        } else if (auto p = std::get_if<OdGePoint3d>(&v)) {
            s += std::to_string(p->x) + "," + std::to_string(p->y) + "," + std::to_string(p->z);
        } else if (auto id = std::get_if<OdDbObjectId>(&v)) {
            // Ids of two databases can be compared only by handle. This is how the arc-aligned
            // text's reference to arc 33 is checked after a round trip.
            s += id->isNull() ? "null" : id->getHandle().ascii().toUtf8();
        }
        // A value of a kind not handled above leaves a bare "name=", so a new kind needs its own
        // branch before changes in it are noticed.
        out.push_back(s);
    }
    return out;
}

TEST_F(DxfArcAndRemoteText, WrittenAndReadAgainTheyKeepTheirClassAndEveryField) {
    OdDbDatabasePtr db = Read(kDrawing);
    ASSERT_TRUE(db);
    for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC24, OdDb::vAC32}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(int(version)) + (binary ? " binary" : " ascii"));
            std::string out, message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), version, binary, out, message), eOk) << message;
            // Only the text form has lines to search. Its group codes are padded to three columns
            // and its lines end in CR LF, hence the two blanks before the 2.
            if (!binary) {
                // Readers that do not know the classes find them in the class records.
                EXPECT_NE(out.find("RTEXT\r\n  2\r\nRText\r\n"), std::string::npos);
                EXPECT_NE(out.find("ARCALIGNEDTEXT\r\n  2\r\nAcDbArcAlignedText\r\n"), std::string::npos);
            }
            OdDbDatabasePtr back = Read(out);
            ASSERT_TRUE(back);
            // The three texts; arc 33 is checked only through the reference that the arc-aligned
            // text holds.
            for (std::uint64_t handle : {0x30, 0x31, 0x32}) {
                OdDbObjectPtr before = Object(db.get(), handle), after = Object(back.get(), handle);
                ASSERT_TRUE(after) << handle;
                EXPECT_EQ(after->isA(), before->isA()) << handle;
                EXPECT_FALSE(OdDbProxyEntity::cast(after.get())) << handle;
                EXPECT_EQ(FieldsOf(after.get()), FieldsOf(before.get())) << handle;
            }
        }
    }
}

// R12 readers know neither class: the file takes the texts they explode into.
TEST_F(DxfArcAndRemoteText, AnR12FileTakesTheTextsTheyExplodeInto) {
    OdDbDatabasePtr db = Read(kDrawing);
    ASSERT_TRUE(db);
    std::string out, message;
    ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC09, false, out, message), eOk) << message;
    // The line feed before and the carriage return after the name make this match a whole line,
    // not a longer word that ends or begins with it.
    EXPECT_EQ(out.find("\nRTEXT\r\n"), std::string::npos);
    EXPECT_EQ(out.find("\nARCALIGNEDTEXT\r\n"), std::string::npos);
    OdDbDatabasePtr back = Read(out);
    ASSERT_TRUE(back);
    // A multiset, because T occurs twice in ARC TEXT and a plain set would hide a lost or doubled
    // one. Two remote texts and seven characters make nine entries.
    std::multiset<std::string> texts;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(back->getModelSpaceId().openObject());
    for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (OdDbTextPtr text = OdDbText::cast(entity.get())) {
            texts.insert(text->textString().toUtf8());
        } else {
            EXPECT_EQ(entity->isA()->name(), L"AcDbArc");  // the arc the text was set along
        }
    }
    // Both remote texts as stored, and the arc text's characters but its blank.
    EXPECT_EQ(texts, (std::multiset<std::string>{"C:\\notes\\plain.txt", "$(getvar,dwgname)", "A", "R", "C",
                                                 "T", "E", "X", "T"}));
}

TEST_F(DxfArcAndRemoteText, EzdxfReadsTheWrittenFileWithEveryText) {
    if (!test::HaveEzdxf()) {
        GTEST_SKIP() << "ezdxf is not installed";
    }
    OdDbDatabasePtr db = Read(kDrawing);
    ASSERT_TRUE(db);
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_arc_rtext_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC32}) {
        SCOPED_TRACE(int(version));
        std::string out, message;
        ASSERT_EQ(DxfWriteDatabase(db.get(), version, false, out, message), eOk) << message;
        const auto path = dir / "texts.dxf";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(out.data(), std::streamsize(out.size()));
        bool ok = false;
        TDxfSummary ref = test::EzdxfSummary(path.string(), ok);
        ASSERT_TRUE(ok) << "ezdxf cannot read the file";
        // Indexing gives 0 for a layout or type that ezdxf did not see, so an absent text fails
        // the count.
        EXPECT_EQ(ref.layouts["Model"]["RTEXT"], 2);
        EXPECT_EQ(ref.layouts["Model"]["ARCALIGNEDTEXT"], 1);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dxf
