// Hostile DXF input the readers must hold against: header variables given values their integers cannot
// hold, and files whose recovery must leave nothing for a later audit to repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbObject.h"
#include "kit/io/KitStartup.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfRecover.h"

namespace {

// A drawing whose header sets $ACADVER and then, from line 9, the variable under test.
std::string WithHeaderVariable(const std::string& name, const std::string& code, const std::string& value) {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$" + name + "\n" + code + "\n" + value +
           "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n";
}

std::int64_t IntegerVariable(OdDbDatabase* db, const char* name) {
    const OdDbFieldValue v = db->getSysVar(OdString::fromUtf8(name));
    const std::int64_t* i = std::get_if<std::int64_t>(&v);
    EXPECT_NE(nullptr, i) << name << " holds an integer";
    return i ? *i : -1;
}

struct THeaderCase {
    const char* name;
    const char* code;
    const char* value;
    std::int64_t defaultValue;
};

TEST(DxfHostileHeader, AnIntegerVariableOutOfItsRangeIsRefusedByNameAndLineAndKeepsItsDefault) {
    odKitInitialize();
    const THeaderCase cases[] = {
        {"LUNITS", "40", "1e45", 2},      // a real far beyond a 16-bit integer
        {"LUNITS", "40", "-1e45", 2},     // and below
        {"LUNITS", "40", "40000", 2},     // just over
        {"AUNITS", "40", "-32769", 0},    // just under
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const std::string data = WithHeaderVariable(c.name, c.code, c.value);
        OdDbDatabasePtr strict = odDbCreateDatabase(false);
        std::string message;
        EXPECT_NE(eOk, dxf::DxfReadDatabase(strict.get(), data, message));
        EXPECT_NE(std::string::npos, message.find("$" + std::string(c.name))) << message;
        EXPECT_NE(std::string::npos, message.find("line 9:")) << message;

        OdDbDatabasePtr recovered = odDbCreateDatabase(false);
        OdDbAuditInfo audit;
        std::vector<dxf::TDxfRepair> repairs;
        ASSERT_EQ(eOk, dxf::DxfRecoverDatabase(recovered.get(), data, message, &audit, &repairs)) << message;
        EXPECT_EQ(c.defaultValue, IntegerVariable(recovered.get(), c.name));
        bool named = false;
        for (const auto& r : repairs) {
            named = named || (r.line == 9 && r.what.find(std::string("$") + c.name) != std::string::npos &&
                              r.done == "default kept");
        }
        std::string listed;
        for (const auto& r : repairs) {
            listed += "\n  line " + std::to_string(r.line) + ": " + r.what + " -> " + r.done;
        }
        EXPECT_TRUE(named) << "the repair list names the variable and its line:" << listed;
    }
}

TEST(DxfHostileHeader, AnIntegerVariableGivenAWholeRealWithinItsRangeReadsAsGiven) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    ASSERT_EQ(eOk, dxf::DxfReadDatabase(db.get(), WithHeaderVariable("LUNITS", "40", "4.0"), message)) << message;
    EXPECT_EQ(4, IntegerVariable(db.get(), "LUNITS"));
}

// An audit that lists what it finds, without mending it.
struct TListingAudit : OdDbAuditInfo {
    std::string lines;
    TListingAudit() { setFixErrors(false); }
    void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                    const OdString& fix) override {
        printError(obj ? obj->isA()->name() + L" " + obj->getDbHandle().ascii() : OdString(L"-"), value,
                   validation, fix);
    }
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& fix) override {
        lines += "\n  " + name.toUtf8() + ": " + value.toUtf8() + " (" + validation.toUtf8() + ") -> " + fix.toUtf8();
    }
};

// Recovery and its one audit hand over a drawing a second audit finds nothing in.
TEST(DxfHostileRecovery, ARecoveredDrawingNeedsNoSecondAudit) {
    odKitInitialize();
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        // A dictionary whose entry names are split by lone CRs: two entries of one name, one without
        // its object.
        {"a dictionary over mixed line ends", std::string("0\nDICTIONARY\n3\rC6\r350\r\r3\nC6\n350\rC", 33)},
        {"a dictionary naming one entry twice",
         "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nA0\n3\nK\n350\nA1\n3\nK\n350\nA2\n"
         "0\nDICTIONARY\n5\nA1\n0\nDICTIONARY\n5\nA2\n0\nENDSEC\n0\nEOF\n"},
        {"a dictionary entry without its object",
         "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nA0\n3\n\n350\n\n3\nK\n350\nFF\n0\nENDSEC\n0\nEOF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        OdDbAuditInfo first;
        if (dxf::DxfRecoverDatabase(db.get(), c.data, message, &first) != eOk) {
            EXPECT_FALSE(message.empty());
            continue;
        }
        TListingAudit again;
        db->auditDatabase(&again);
        EXPECT_EQ(0, again.numErrors()) << again.lines;
    }
}

// A drawing of one line from (0,0) to (x, 2).
OdDbDatabasePtr OneLine(double x) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint(OdGePoint3d(x, 2, 0));
    ms->appendOdDbEntity(line.get());
    return db;
}

// Non-finite numbers never reach a file: the writer refuses them, naming the object, and the audit of
// a recovery mends them, so that every save of the recovered drawing reads back strictly.
TEST(DxfHostileNonFinite, TheWriterRefusesAValueThatIsNotANumberNamingItsObject) {
    odKitInitialize();
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        OdDbDatabasePtr db = OneLine(bad);
        for (bool binary : {false, true}) {
            std::string out, message;
            EXPECT_NE(eOk, dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, binary, out, message));
            EXPECT_NE(std::string::npos, message.find("AcDbLine ")) << message;
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(DxfHostileNonFinite, ARecoveredInfiniteCoordinateIsMendedAndEverySaveReadsBack) {
    odKitInitialize();
    // A binary DXF whose line ends at x = 12345.5, that number's bytes then made infinite.
    std::string binary, message;
    ASSERT_EQ(eOk, dxf::DxfWriteDatabase(OneLine(12345.5).get(), OdDb::vAC32, true, binary, message)) << message;
    const double marker = 12345.5, inf = std::numeric_limits<double>::infinity();
    const std::size_t at = binary.find(std::string(reinterpret_cast<const char*>(&marker), 8));
    ASSERT_NE(std::string::npos, at);
    std::memcpy(binary.data() + at, &inf, 8);

    OdDbDatabasePtr db = odDbCreateDatabase(false);
    OdDbAuditInfo audit;
    ASSERT_EQ(eOk, dxf::DxfRecoverDatabase(db.get(), binary, message, &audit)) << message;
    TListingAudit again;
    db->auditDatabase(&again);
    EXPECT_EQ(0, again.numErrors()) << again.lines;
    for (bool asBinary : {false, true}) {
        SCOPED_TRACE(asBinary ? "binary DXF" : "ASCII DXF");
        std::string out;
        ASSERT_EQ(eOk, dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, asBinary, out, message)) << message;
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        EXPECT_EQ(eOk, dxf::DxfReadDatabase(back.get(), out, message)) << message;
    }
    std::vector<std::uint8_t> dwg;
    OdString why;
    ASSERT_EQ(eOk, odDwgWriteDatabase(db.get(), OdDb::vAC32, dwg, &why)) << why.toUtf8();
    OdDbDatabasePtr back = odDbCreateDatabase(false);
    OdDbAuditInfo none;
    EXPECT_EQ(eOk, odDwgReadDatabase(back.get(), dwg.data(), dwg.size(), &none));
    TListingAudit dwgAudit;
    back->auditDatabase(&dwgAudit);
    EXPECT_EQ(0, dwgAudit.numErrors()) << dwgAudit.lines;
}

// Lines of model space by their end's x.
std::vector<double> LineEnds(OdDbDatabase* db) {
    std::vector<double> ends;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        if (OdDbLinePtr line = OdDbLine::cast(id.openObject())) {
            ends.push_back(line->endPoint().x);
        }
    }
    return ends;
}

// The binary recovering read goes on after a group it cannot read, at the next record, as the ASCII
// one does: the lines after the damage are kept.
TEST(DxfHostileRecovery, TheBinaryReadResynchronisesAfterAGroupItCannotRead) {
    odKitInitialize();
    OdDbDatabasePtr source = odDbCreateDatabase();
    {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(source->getModelSpaceId().openObject(OdDb::kForWrite));
        for (double x : {111.5, 222.5, 333.5}) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setEndPoint(OdGePoint3d(x, 1, 0));
            ms->appendOdDbEntity(line.get());
        }
    }
    for (OdDb::DwgVersion version : {OdDb::vAC09, OdDb::vAC32}) {
        SCOPED_TRACE(version == OdDb::vAC09 ? "R12" : "2018");
        std::string binary, message;
        ASSERT_EQ(eOk, dxf::DxfWriteDatabase(source.get(), version, true, binary, message)) << message;
        // The group code before the second line's end x becomes one no DXF file has.
        const double marker = 222.5;
        const std::size_t at = binary.find(std::string(reinterpret_cast<const char*>(&marker), 8));
        ASSERT_NE(std::string::npos, at);
        const bool shortCodes = version == OdDb::vAC09;
        if (shortCodes) {
            binary[at - 1] = static_cast<char>(0xFF);  // 255: a two-byte code follows
            binary.insert(at, "\x88\x13", 2);       // 5000
        } else {
            binary[at - 2] = static_cast<char>(0x88);
            binary[at - 1] = 0x13;  // 5000
        }
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        OdDbAuditInfo audit;
        std::vector<dxf::TDxfRepair> repairs;
        ASSERT_EQ(eOk, dxf::DxfRecoverDatabase(db.get(), binary, message, &audit, &repairs)) << message;
        const std::vector<double> ends = LineEnds(db.get());
        EXPECT_NE(ends.end(), std::find(ends.begin(), ends.end(), 111.5));
        EXPECT_NE(ends.end(), std::find(ends.begin(), ends.end(), 333.5)) << "the line after the damage";
        bool skipped = false;
        for (const auto& r : repairs) {
            skipped = skipped || r.done.find("skipped to the record") != std::string::npos;
        }
        EXPECT_TRUE(skipped);
    }
}

}  // namespace
