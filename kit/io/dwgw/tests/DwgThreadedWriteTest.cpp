// The object records of a large drawing are made on the kept threads in runs and joined in handle
// order, and the pages of the 2004-and-later files are packed side by side: the file must be the one
// the write on the calling thread alone gives, byte for byte, in every release, and a save that fails
// must fail on the object the write in order fails on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfWorkers.h"

namespace kit::dwg {
namespace {

// More lines than several runs of records hold, so every thread gets some.
constexpr int kLines = 30000;

OdResBufPtr textData(const wchar_t* app, const std::wstring& text) {
    OdResBufPtr chain = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(app));
    chain->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(text.c_str())));
    return chain;
}

// Lines in model space, every 997th with extended data, and every third in a block of its own made
// here (without its begin and end markers, which the write gives it), so that the chains of 2000 files
// link entities of other runs. `longText` lines carry a text too long for the releases before 2007.
OdDbDatabasePtr makeDrawing(const std::vector<int>& longText = {}) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbObjectId otherId;
    {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"OTHER");
        otherId = blocks->add(block);
    }
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr other = OdDbBlockTableRecord::cast(otherId.openObject(OdDb::kForWrite));
    for (int i = 0; i < kLines; ++i) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(i, 0, 0));
        line->setEndPoint(OdGePoint3d(i, 10 + i % 7, 0));
        if (i % 997 == 0)
            line->setXData(textData(L"ACAD", L"line " + std::to_wstring(i)).get());
        if (std::find(longText.begin(), longText.end(), i) != longText.end())
            line->setXData(textData(L"ACAD", std::wstring(300, L'z')).get());
        (i % 3 == 2 ? other : model)->appendOdDbEntity(line.get());
    }
    return db;
}

struct TWrite {
    OdResult result = eOk;
    std::vector<std::uint8_t> bytes;
    std::string message;
};

TWrite writeWith(OdDbDatabase* db, OdDb::DwgVersion release, DwgWriteThreads threads) {
    TWrite w;
    OdString message;
    w.result = odDwgWriteDatabase(db, release, w.bytes, &message, threads);
    w.message = message.toUtf8();
    return w;
}

const OdDb::DwgVersion kReleases[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                      OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

TEST(DwgThreadedWrite, GivesTheBytesOfTheWriteOnOneThread) {
    if (dxf::CDxfWorkers::Instance().Width() < 2)
        GTEST_SKIP() << "one processor: no thread to write beside";
    OdDbDatabasePtr db = makeDrawing();
    for (OdDb::DwgVersion release : kReleases) {
        SCOPED_TRACE(int(release));
        const TWrite one = writeWith(db.get(), release, DwgWriteThreads::kOne);
        const TWrite aside = writeWith(db.get(), release, DwgWriteThreads::kAuto);
        ASSERT_EQ(one.result, eOk) << one.message;
        ASSERT_EQ(aside.result, eOk) << aside.message;
        EXPECT_EQ(one.bytes.size(), aside.bytes.size());
        EXPECT_TRUE(one.bytes == aside.bytes) << "the files differ";
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), aside.bytes.data(), aside.bytes.size(), nullptr), eOk);
        OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(back->getModelSpaceId().openObject());
        EXPECT_EQ(model->entityIds().size(), size_t(kLines - kLines / 3));
    }
}

TEST(DwgThreadedWrite, SharedDrawingsGiveTheBytesOfTheWriteOnOneThread) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing";
    odDbInitializeClasses();
    int compared = 0;
    for (const char* sub : {"", "/entities-2000", "/entities-2018"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir + sub)) {
            if (entry.path().extension() != ".dwg")
                continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream f(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            OdDbDatabasePtr db = OdDbDatabase::createObject();
            if (odDwgReadDatabase(db.get(), file.data(), file.size(), nullptr) != eOk)
                continue;
            // Their own release, where what is kept as read goes back as it is, and the newest.
            for (OdDb::DwgVersion release : {db->originalFileVersion(), OdDb::vAC32}) {
                if (std::find(std::begin(kReleases), std::end(kReleases), release) == std::end(kReleases))
                    continue;
                const TWrite one = writeWith(db.get(), release, DwgWriteThreads::kOne);
                const TWrite aside = writeWith(db.get(), release, DwgWriteThreads::kAuto);
                EXPECT_EQ(one.result, aside.result) << int(release);
                EXPECT_EQ(one.message, aside.message) << int(release);
                EXPECT_TRUE(one.bytes == aside.bytes) << int(release) << ": the files differ";
                compared += one.result == eOk;
            }
        }
    }
    EXPECT_GT(compared, 10);
}

TEST(DwgThreadedWrite, TheFirstObjectThatCannotBeWrittenFailsTheSave) {
    // Texts too long for 2004 on a line of a late run and on one of the first.
    OdDbDatabasePtr db = makeDrawing({25000, 40});
    OdDbObjectId first;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const OdDbObjectId& id : model->entityIds()) {
        if (!id.openObject()->xData(L"ACAD").isNull() &&
            id.openObject()->xData(L"ACAD")->next()->getString().getLength() == 300) {
            first = id;
            break;
        }
    }
    ASSERT_FALSE(first.isNull());
    const std::string named = "object " + std::to_string(std::uint64_t(first.getHandle())) + ":";
    for (DwgWriteThreads threads : {DwgWriteThreads::kOne, DwgWriteThreads::kAuto}) {
        const TWrite w = writeWith(db.get(), OdDb::vAC18, threads);
        EXPECT_NE(w.result, eOk);
        EXPECT_EQ(w.message.rfind(named, 0), 0u) << w.message;
        EXPECT_NE(w.message.find("extended data"), std::string::npos) << w.message;
        EXPECT_TRUE(w.bytes.empty());
    }
    // From 2007 on the texts fit.
    EXPECT_EQ(writeWith(db.get(), OdDb::vAC21, DwgWriteThreads::kAuto).result, eOk);
}

}  // namespace
}  // namespace kit::dwg
