// A drawing whose objects are decoded on the worker threads is the drawing read one object after the
// other: the same objects by handle with the same owners, reactors and extension dictionaries, the same
// DXF written from it, the same report, message and audit; for every shared DWG and for copies whose
// objects are damaged behind valid checksums (so the decoders, not the checksum, meet the damage).
#if defined(NP_KIT_DWG_WITH_DB) && defined(NP_KIT_DWG_TESTS_WITH_DXF)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfWorkers.h"

namespace kit::dwg {
namespace {

struct Read {
    OdDbDatabasePtr db;
    OdResult result = eOk;
    DwgReadReport report;
    std::string message;
    int auditErrors = 0;
};

Read readWith(const std::vector<uint8_t>& bytes, DwgReadThreads threads) {
    odDbInitializeClasses();
    Read r;
    r.db = OdDbDatabase::createObject();
    OdDbAuditInfo audit;
    OdString message;
    r.result = odDwgReadDatabase(r.db.get(), bytes.data(), bytes.size(), &audit, &message, &r.report, threads);
    r.message = message.toUtf8();
    r.auditErrors = audit.numErrors();
    return r;
}

std::string handlesOf(const OdDbObjectIdArray& ids) {
    std::string out;
    for (const OdDbObjectId& id : ids)
        out += id.getHandle().ascii().toUtf8() + " ";
    return out;
}

// What the DXF image leaves out of an object: its place among the others.
std::map<uint64_t, std::string> objectsOf(OdDbDatabase* db) {
    std::map<uint64_t, std::string> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        out[id.getHandle()] = obj->isA()->name().toUtf8() + " owner " + obj->ownerId().getHandle().ascii().toUtf8() +
                              " reactors " + handlesOf(obj->getPersistentReactors()) + " dictionary " +
                              obj->extensionDictionary().getHandle().ascii().toUtf8();
    });
    return out;
}

std::string dxfOf(OdDbDatabase* db) {
    std::string out, message;
    EXPECT_EQ(eOk, dxf::DxfWriteDatabase(db, OdDb::vAC32, false, out, message)) << message;
    return out;
}

void expectSameRead(const Read& inOrder, const Read& aside) {
    EXPECT_EQ(inOrder.result, aside.result);
    EXPECT_EQ(inOrder.message, aside.message);
    EXPECT_EQ(inOrder.auditErrors, aside.auditErrors);
    EXPECT_EQ(inOrder.report.objects, aside.report.objects);
    EXPECT_EQ(inOrder.report.skipped, aside.report.skipped);
    EXPECT_EQ(inOrder.report.inexact, aside.report.inexact);
    EXPECT_EQ(inOrder.report.proxies, aside.report.proxies);
    if (inOrder.result != eOk || aside.result != eOk)
        return;
    EXPECT_EQ(inOrder.db->handseed().value(), aside.db->handseed().value());
    EXPECT_EQ(objectsOf(inOrder.db.get()), objectsOf(aside.db.get()));
    const std::string a = dxfOf(inOrder.db.get()), b = dxfOf(aside.db.get());
    EXPECT_FALSE(a.empty());
    if (a != b) {
        auto diff = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        const size_t at = static_cast<size_t>(diff.first - a.begin());
        ADD_FAILURE() << "the DXF written from each differs at byte " << at << ":\n"
                      << a.substr(at > 200 ? at - 200 : 0, 400) << "\n---\n"
                      << b.substr(at > 200 ? at - 200 : 0, 400);
    }
}


// Flips one byte in every `every`-th object record, at `where` of its body, and gives the record a
// checksum that fits again. Only drawings that keep their objects uncompressed (R13 to 2000) can be
// edited so; answers how many records were changed.
size_t damageObjects(std::vector<uint8_t>& bytes, size_t every, double where) {
    DwgFile file;
    if (!file.read(bytes.data(), bytes.size()).ok() || file.version() > DwgVersion::R2000)
        return 0;
    std::vector<std::pair<size_t, size_t>> records;  // file offset and size, from the size prefix to the CRC
    for (size_t k = 1; k < file.objectMap().size(); k += every) {
        DwgObjectRecord r;
        if (!file.openRecord(file.objectMap()[k], r).ok() || r.rawSize() < 8)
            continue;
        auto found = std::search(bytes.begin(), bytes.end(), r.rawBegin(), r.rawBegin() + r.rawSize());
        if (found != bytes.end())
            records.emplace_back(static_cast<size_t>(found - bytes.begin()), r.rawSize());
    }
    for (const auto& [at, size] : records) {
        const size_t body = 4 + static_cast<size_t>(double(size - 4) * where);
        bytes[at + std::min(body, size - 1)] ^= 0x5A;
        const uint16_t crc = dwgCrc16(bytes.data() + at, size);
        bytes[at + size] = static_cast<uint8_t>(crc);
        bytes[at + size + 1] = static_cast<uint8_t>(crc >> 8);
    }
    return records.size();
}

class DwgThreadedRead : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!test::loadFile(test::drawingsDir() + "/" + GetParam(), bytes))
            GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    }
    std::vector<uint8_t> bytes;
};

TEST_P(DwgThreadedRead, GivesTheDrawingOfTheReadInOrder) {
    Read inOrder = readWith(bytes, DwgReadThreads::kInOrder);
    Read aside = readWith(bytes, DwgReadThreads::kAlways);
    ASSERT_EQ(eOk, inOrder.result) << inOrder.message;
    EXPECT_EQ(0u, inOrder.report.decodedAside);
    if (dxf::CDxfWorkers::Instance().Width() > 1) {
        EXPECT_GE(aside.report.decodedAside, inOrder.report.objects);
    }
    expectSameRead(inOrder, aside);
}

// Damage in three places of the records' bodies: the class that cannot take its data leaves a proxy
// or the object is skipped, as the read in order decides; each threaded read must decide the same.
TEST_P(DwgThreadedRead, DamagedObjectsEndAsInTheReadInOrder) {
    for (double where : {0.3, 0.55, 0.85}) {
        std::vector<uint8_t> damaged = bytes;
        if (damageObjects(damaged, 3, where) == 0)
            GTEST_SKIP() << "objects are compressed in this release";
        SCOPED_TRACE("damage at " + std::to_string(where));
        Read inOrder = readWith(damaged, DwgReadThreads::kInOrder);
        Read aside = readWith(damaged, DwgReadThreads::kAlways);
        EXPECT_FALSE(inOrder.report.inexact.empty() && inOrder.report.skipped.empty());
        expectSameRead(inOrder, aside);
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DwgThreadedRead);
INSTANTIATE_TEST_SUITE_P(SharedDrawings, DwgThreadedRead, ::testing::ValuesIn(test::sharedDwgFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kit::dwg

#endif
