// Objects read from DXF and DWG, on the reading thread and the kept ones, take their memory from
// their database's pool: it all goes back to the system once the database and the objects callers
// kept are gone, and an object kept after its database closed, edited, undone, cloned or written into
// another drawing stays whole.
#if defined(NP_KIT_DWGW_TESTS_WITH_DXF)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbText.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/runtime/RxObjectPool.h"

namespace {

// More records than a read leaves to the reading thread alone.
constexpr int kLines = 6000;
constexpr int kTexts = 300;

OdDbDatabasePtr makeDrawing() {
    odDbInitializeClasses();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    for (int i = 0; i < kLines; ++i) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(i, 0, 0));
        line->setEndPoint(OdGePoint3d(i, 10 + i % 7, 0));
        model->appendOdDbEntity(line.get());
    }
    for (int i = 0; i < kTexts; ++i) {
        OdSmartPtr<OdDbText> text = OdDbText::createObject();
        text->setPosition(OdGePoint3d(i, -5, 0));
        text->setTextString(OdString(L"文字 ") + OdString(std::to_wstring(i).c_str()));
        model->appendOdDbEntity(text.get());
    }
    return db;
}

enum class Form { kDxf, kDwg };

OdDbDatabasePtr readBack(OdDbDatabase* source, Form form) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (form == Form::kDxf) {
        std::string bytes, message;
        EXPECT_EQ(eOk, dxf::DxfWriteDatabase(source, OdDb::vAC32, false, bytes, message)) << message;
        EXPECT_EQ(eOk, dxf::DxfReadDatabase(db.get(), bytes, message)) << message;
    } else {
        std::vector<std::uint8_t> bytes;
        OdString message;
        EXPECT_EQ(eOk, odDwgWriteDatabase(source, OdDb::vAC32, bytes, &message)) << message.toUtf8();
        EXPECT_EQ(eOk, odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr, &message, nullptr,
                                         kit::dwg::DwgReadThreads::kAlways))
            << message.toUtf8();
    }
    return db;
}

std::vector<OdDbObjectId> modelSpaceOf(const OdDbDatabase* db) {
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    return model->entityIds();
}

// Each line's points, and each text's string, in model-space order.
std::vector<std::string> contentsOf(const OdDbDatabase* db) {
    std::vector<std::string> out;
    for (const OdDbObjectId& id : modelSpaceOf(db)) {
        OdDbObjectPtr obj = id.openObject();
        if (auto line = OdDbLine::cast(obj.get())) {
            out.push_back(std::to_string(line->startPoint().x) + "," + std::to_string(line->endPoint().y));
        } else if (auto text = OdDbText::cast(obj.get())) {
            out.push_back(text->textString().toUtf8());
        }
    }
    return out;
}

class ObjectPoolRead : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        source = makeDrawing();
        expected = contentsOf(source.get());
        before = OdRxObjectPool::slabsInProcess();
    }
    OdDbDatabasePtr source;
    std::vector<std::string> expected;
    std::size_t before = 0;
};

TEST_P(ObjectPoolRead, EveryObjectReadComesFromThePoolAndGoesBackWithTheDatabase) {
    OdDbDatabasePtr db = readBack(source.get(), GetParam());
    ASSERT_EQ(expected, contentsOf(db.get()));
    std::size_t pooled = 0, all = 0;
    db->forEachObject([&](const OdDbObjectId& id) {
        ++all;
        pooled += OdRxObjectPool::isPooled(id.openObject().get()) ? 1 : 0;
    });
    // The objects the reader makes itself (the tables and dictionaries an empty database starts with
    // are made by it too), not one left to the heap.
    EXPECT_EQ(all, pooled);
    EXPECT_GT(OdRxObjectPool::slabsInProcess(), before);
    db.release();
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

TEST_P(ObjectPoolRead, AnObjectKeptAfterItsDatabaseClosedStaysWholeAndEditable) {
    OdDbDatabasePtr db = readBack(source.get(), GetParam());
    const std::vector<OdDbObjectId> ids = modelSpaceOf(db.get());
    ASSERT_EQ(std::size_t(kLines + kTexts), ids.size());
    OdSmartPtr<OdDbLine> line = OdDbLine::cast(ids[17].openObject(OdDb::kForWrite).get());
    OdSmartPtr<OdDbText> text = OdDbText::cast(ids[kLines + 3].openObject().get());
    ASSERT_TRUE(line && text);
    db.release();
    EXPECT_FALSE(line->isDBRO());
    EXPECT_TRUE(line->objectId().isNull());
    EXPECT_EQ(nullptr, line->database());
    EXPECT_EQ(OdGePoint3d(17, 0, 0), line->startPoint());
    EXPECT_EQ(OdGePoint3d(17, 10 + 17 % 7, 0), line->endPoint());
    EXPECT_EQ(OdString(L"文字 3"), text->textString());
    line->setEndPoint(OdGePoint3d(1, 2, 3));
    line->setThickness(2.5);
    EXPECT_EQ(OdGePoint3d(1, 2, 3), line->endPoint());
    EXPECT_EQ(2.5, line->thickness());
    // What the kept objects hold still lives; it goes with them.
    EXPECT_GT(OdRxObjectPool::slabsInProcess(), before);
    line.release();
    text.release();
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

TEST_P(ObjectPoolRead, EditsUndoClonesAndAWrittenOutDrawingOutliveTheReadDatabase) {
    OdDbDatabasePtr db = readBack(source.get(), GetParam());
    std::vector<OdDbObjectId> ids = modelSpaceOf(db.get());
    db->startUndoRecord();
    ASSERT_EQ(eOk, ids[5].openObject(OdDb::kForWrite)->erase());
    OdDbLine::cast(ids[6].openObject(OdDb::kForWrite).get())->setStartPoint(OdGePoint3d(-1, -1, 0));
    db->undo();
    EXPECT_EQ(expected, contentsOf(db.get()));
    db->redo();
    EXPECT_TRUE(ids[5].isErased());
    db->undo();
    {
        OdDbIdMapping map;
        db->deepCloneObjects(OdDbObjectIdArray{ids[9], ids[kLines + 1]}, db->getModelSpaceId(), map);
    }
    std::vector<std::string> withClones = expected;
    withClones.push_back(expected[9]);
    withClones.push_back(expected[kLines + 1]);
    EXPECT_EQ(withClones, contentsOf(db.get()));
    OdDbDatabasePtr written = db->wblock();
    db.release();
    EXPECT_EQ(withClones, contentsOf(written.get()));
    written.release();
    EXPECT_EQ(before, OdRxObjectPool::slabsInProcess());
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjectPoolRead, ::testing::Values(Form::kDxf, Form::kDwg),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::kDxf ? std::string("Dxf") : std::string("Dwg");
                         });

}  // namespace

#endif
