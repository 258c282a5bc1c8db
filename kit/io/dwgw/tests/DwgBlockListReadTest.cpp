// A block whose list in the file names one of its entities twice, or an entity another block owns,
// reads back with each of its own entities once, in the file's order, and without the stranger: from
// 2004 on, where a block lists its entities (before, the list is a chain of links between them).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"

namespace kit::dwg {
namespace {

OdDbObjectId addLine(const OdDbObjectId& blockId, double x) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
    OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(x, 0, 0));
    line->setEndPoint(OdGePoint3d(x, 10, 0));
    return block->appendOdDbEntity(line.get());
}

std::vector<std::uint64_t> handlesOf(const OdDbObjectId& blockId) {
    std::vector<std::uint64_t> out;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    for (const OdDbObjectId& id : block->entityIds())
        out.push_back(id.getHandle());
    return out;
}

TEST(DwgBlockListRead, ARepeatedOrForeignEntityInABlocksListIsLeftOut) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbObjectId other;
    {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"OTHER");
        other = blocks->add(block);
    }
    const OdDbObjectId model = db->getModelSpaceId();
    const std::vector<OdDbObjectId> own = {addLine(model, 1), addLine(model, 2), addLine(model, 3)};
    const OdDbObjectId stranger = addLine(other, 4);
    {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(model.openObject(OdDb::kForWrite));
        block->appendLoadedEntity(own[1]);
        block->appendLoadedEntity(stranger);
        block->appendLoadedEntity(own[0]);
    }
    const std::vector<std::uint64_t> expected = {own[0].getHandle(), own[1].getHandle(), own[2].getHandle()};
    for (OdDb::DwgVersion release : {OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        std::vector<std::uint8_t> bytes;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, bytes, &message), eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), bytes.data(), bytes.size(), nullptr), eOk);
        EXPECT_EQ(handlesOf(back->getModelSpaceId()), expected);
        OdDbObjectId otherBack = back->getOdDbObjectId(other.getHandle());
        EXPECT_EQ(handlesOf(otherBack), std::vector<std::uint64_t>{stranger.getHandle()});
    }
}

}  // namespace
}  // namespace kit::dwg
