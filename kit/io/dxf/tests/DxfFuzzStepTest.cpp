// The fuzz step itself: it must stop only on a fault of the readers, never on a drawing that merely
// holds coordinates the audit can name but not mend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

namespace dxf {
namespace {

// A flipped bit in a binary DXF number gives coordinates like these (found by the fuzzer).
TEST(DxfFuzzStep, FarAndNonFiniteCoordinatesAreNoFinding) {
    odDbInitializeClasses();
    const double far[][3] = {{0, -3e21, 0}, {1e300, 5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    for (bool binary : {false, true}) {
        for (const auto& end : far) {
            SCOPED_TRACE(std::to_string(binary) + " " + std::to_string(end[0]) + " " + std::to_string(end[1]));
            OdDbDatabasePtr db = odDbCreateDatabase();
            OdDbBlockTableRecordPtr ms =
                OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
            OdDbLinePtr line = OdDbLine::createObject();
            line->setEndPoint(OdGePoint3d(end[0], end[1], end[2]));
            ms->appendOdDbEntity(line.get());
            ms.release();
            std::string text, message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC32, binary, text, message), eOk) << message;
            EXPECT_EXIT((DxfFuzzOne(text), std::exit(0)), ::testing::ExitedWithCode(0), "");
        }
    }
}

}  // namespace
}  // namespace dxf
