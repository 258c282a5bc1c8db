// The fuzz step itself: it must stop only on a fault of the readers, never on a drawing that merely
// holds coordinates the audit can name but not mend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

namespace dxf {
namespace {

// A flipped bit in a binary DXF number gives coordinates like these (found by the fuzzer).
TEST(DxfFuzzStep, FarAndNonFiniteCoordinatesAreNoFinding) {
    odDbInitializeClasses();
    // Earlier tests of this program leave the readers' worker threads running, which a forked child
    // would not have: the step runs in a process started afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double far[][3] = {{0, -3e21, 0}, {1e300, 5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    for (bool binary : {false, true}) {
        for (const auto& end : far) {
            SCOPED_TRACE(std::to_string(binary) + " " + std::to_string(end[0]) + " " + std::to_string(end[1]));
            OdDbDatabasePtr db = odDbCreateDatabase();
            OdDbBlockTableRecordPtr ms =
                OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
            OdDbLinePtr line = OdDbLine::createObject();
            // Our writer refuses a value that is not a number: the file is written with a stand-in,
            // whose bytes (or text) then become the value a damaged file holds.
            const double standIn = 7.25;
            const bool finite = std::isfinite(end[0]);
            line->setEndPoint(OdGePoint3d(finite ? end[0] : standIn, end[1], end[2]));
            ms->appendOdDbEntity(line.get());
            ms.release();
            std::string text, message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC32, binary, text, message), eOk) << message;
            if (!finite) {
                const std::string from = binary ? std::string(reinterpret_cast<const char*>(&standIn), 8) : "7.25";
                const std::string to = binary ? std::string(reinterpret_cast<const char*>(&end[0]), 8) : "nan";
                const std::size_t at = text.find(from);
                ASSERT_NE(std::string::npos, at);
                text.replace(at, from.size(), to);
            }
            EXPECT_EXIT((DxfFuzzOne(text), std::exit(0)), ::testing::ExitedWithCode(0), "");
        }
    }
}

// A block record whose insertion units are no unit (a header's $TIMEZONE -8000 spliced into the block
// table by the fuzzer): the drawing writes them as none, and what it writes reads back.
TEST(DxfFuzzStep, ABlocksInsertionUnitsThatNameNoUnitWriteAsNone) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(L"B");
    blocks->add(block.get());
    blocks.release();
    block.release();
    std::string text, message;
    ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC32, false, text, message), eOk) << message;
    // The units group of the record named B, after its name.
    const std::string nl = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::size_t name = text.find(nl + "B" + nl, text.find("BLOCK_RECORD"));
    ASSERT_NE(std::string::npos, name);
    const std::size_t units = text.find(nl + " 70" + nl, name);
    ASSERT_NE(std::string::npos, units);
    const std::size_t value = units + 3 + 2 * nl.size(), end = text.find(nl, value);
    text.replace(value, end - value, "-8000");
    // The readers below start worker threads: the fuzz step's own process is started afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((DxfFuzzOne(text), std::exit(0)), ::testing::ExitedWithCode(0), "");
    OdDbDatabasePtr read = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, DxfReadDatabase(read.get(), text, message)) << message;
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(read->getBlockTableId().openObject());
    OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(table->getAt(L"B").openObject());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(OdDb::kUnitsUndefined, b->blockInsertUnits());
    std::string again;
    ASSERT_EQ(eOk, DxfWriteDatabase(read.get(), OdDb::vAC32, false, again, message)) << message;
    OdDbDatabasePtr back = odDbCreateDatabase(false);
    EXPECT_EQ(eOk, DxfReadDatabase(back.get(), again, message)) << message;
}

}  // namespace
}  // namespace dxf
