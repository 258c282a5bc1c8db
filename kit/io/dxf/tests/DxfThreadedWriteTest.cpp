// Long lists of entities are written to DXF in runs on the kept threads and joined in order; a run
// that needs what only the write in order knows (fresh handles for the pieces R12 gets of entities it
// has no type for) is written again in order. Either way the file is the one the write on the calling
// thread alone gives, byte for byte, in ASCII and binary, and it reads back whole.
#include <gtest/gtest.h>

#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfWorkers.h"

namespace dxf {
namespace {

// More entities than several runs hold, in model space and in a block; every 5000th of them a light
// polyline, which R12 files get as the lines it explodes into.
constexpr int kEntities = 30000;
constexpr int kBlockEntities = 12000;

OdDbDatabasePtr MakeDrawing() {
    odDbInitializeClasses();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbObjectId blockId;
    {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"PARTS");
        blockId = blocks->add(block);
    }
    auto fill = [](const OdDbObjectId& owner, int count) {
        OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(owner.openObject(OdDb::kForWrite));
        for (int i = 0; i < count; ++i) {
            if (i % 5000 == 4999) {
                OdSmartPtr<OdDbPolyline> pl = OdDbPolyline::createObject();
                pl->addVertexAt(0, OdGePoint2d(i, 0));
                pl->addVertexAt(1, OdGePoint2d(i, 5));
                pl->addVertexAt(2, OdGePoint2d(i + 5, 5));
                btr->appendOdDbEntity(pl.get());
                continue;
            }
            OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(i, 0.25 * i, 0));
            line->setEndPoint(OdGePoint3d(i, 10 + i % 7, 0));
            btr->appendOdDbEntity(line.get());
        }
    };
    fill(db->getModelSpaceId(), kEntities);
    fill(blockId, kBlockEntities);
    return db;
}

std::size_t ModelSpaceCount(OdDbDatabase* db) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds().size();
}

TEST(DxfThreadedWrite, GivesTheBytesOfTheWriteOnOneThread) {
    if (CDxfWorkers::Instance().Width() < 2) {
        GTEST_SKIP() << "one processor: no thread to write beside";
    }
    OdDbDatabasePtr db = MakeDrawing();
    for (OdDb::DwgVersion version : {OdDb::vAC09, OdDb::vAC15, OdDb::vAC32}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(int(version)) + (binary ? " binary" : " ASCII"));
            std::string one, aside, message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), version, binary, one, message, EDxfWriteThreads::kOne), eOk)
                << message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), version, binary, aside, message, EDxfWriteThreads::kAuto), eOk)
                << message;
            EXPECT_EQ(one.size(), aside.size());
            EXPECT_TRUE(one == aside) << "the files differ";
            OdDbDatabasePtr back = OdDbDatabase::createObject();
            ASSERT_EQ(DxfReadDatabase(back.get(), aside, message), eOk) << message;
            // R12 gets each polyline as its two lines.
            const std::size_t polylines = kEntities / 5000;
            EXPECT_EQ(ModelSpaceCount(back.get()),
                      version == OdDb::vAC09 ? std::size_t(kEntities) + polylines : std::size_t(kEntities));
        }
    }
}

}  // namespace
}  // namespace dxf
