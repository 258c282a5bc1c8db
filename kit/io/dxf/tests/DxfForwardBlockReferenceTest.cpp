// R12 files have no block-record table: a block may insert another block that the file defines only
// after it, as a dimension's picture inserts the block of its text.

#include <gtest/gtest.h>

#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace dxf {
namespace {

// No record here carries a handle (group 5), so an insert can name its block only through group 2,
// and the reader has to match the names itself.
std::string R12WithForwardInsert() {
    std::string s;
    // The calls below are joined by the comma operator, which evaluates left to right, so the
    // groups land in the text in the order written: g(2, "*D1") appends "2\n*D1\n".
    auto g = [&](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1009"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "BLOCKS");
    // *D1 comes first and inserts *U2, defined below it.
    g(0, "BLOCK"), g(8, "0"), g(2, "*D1"), g(70, "1"), g(10, "0"), g(20, "0"), g(30, "0"), g(3, "*D1");
    g(0, "INSERT"), g(8, "0"), g(2, "*U2"), g(10, "5"), g(20, "0"), g(30, "0");
    g(0, "ENDBLK"), g(8, "0");
    g(0, "BLOCK"), g(8, "0"), g(2, "*U2"), g(70, "1"), g(10, "0"), g(20, "0"), g(30, "0"), g(3, "*U2");
    g(0, "LINE"), g(8, "0"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "1"), g(21, "1"), g(31, "0");
    g(0, "ENDBLK"), g(8, "0");
    g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    g(0, "INSERT"), g(8, "0"), g(2, "*D1"), g(10, "0"), g(20, "0"), g(30, "0");
    g(0, "ENDSEC"), g(0, "EOF");
    return s;
}

TEST(DxfForwardBlockReference, AnInsertFindsABlockDefinedAfterIt) {
    odDbInitializeClasses();
    // The name has to resolve whichever way the records are shared out, so the same text is read
    // once per mode, into a new database.
    for (EDxfReadThreads threads : {EDxfReadThreads::kInOrder, EDxfReadThreads::kSideBySide}) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        ASSERT_EQ(DxfReadDatabase(db.get(), R12WithForwardInsert(), message, threads), eOk) << message;
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
        ASSERT_TRUE(blocks->has(L"*D1"));
        ASSERT_TRUE(blocks->has(L"*U2"));
        OdDbBlockTableRecordPtr outer = OdDbBlockTableRecord::cast(blocks->getAt(L"*D1").openObject());
        ASSERT_EQ(outer->entityIds().size(), 1u);
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(outer->entityIds()[0].openObject());
        ASSERT_FALSE(ref.isNull());
        // Comparing ids rules out both a null reference and a second record made up for the name.
        EXPECT_EQ(ref->blockTableRecord(), blocks->getAt(L"*U2"));
        OdDbBlockTableRecordPtr inner = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject());
        ASSERT_FALSE(inner.isNull());
        // The one entity is the LINE of *U2: the insert leads to the filled definition, not to an
        // empty record that merely bears its name.
        EXPECT_EQ(inner->entityIds().size(), 1u);
    }
}

}  // namespace
}  // namespace dxf
