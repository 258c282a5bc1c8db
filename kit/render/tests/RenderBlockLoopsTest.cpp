// A drawing whose blocks hold themselves (one through another block, one directly and twice) written by
// our DXF and DWG writers: it reads back, draws every block's own lines, and its audit names each insert
// that closes a loop (and takes it out when asked), never recursing until the stack runs out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

OdDbObjectId addBlock(OdDbDatabase* db, const OdString& name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return blocks->add(block);
}

void addInsert(const OdDbObjectId& into, const OdDbObjectId& block, const OdGePoint3d& at) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    OdDbBlockTableRecord::cast(into.openObject(OdDb::kForWrite))->appendOdDbEntity(ref);
}

void addLine(const OdDbObjectId& into, double x0, double y0, double x1, double y1) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(x0, y0, 0));
    line->setEndPoint(OdGePoint3d(x1, y1, 0));
    OdDbBlockTableRecord::cast(into.openObject(OdDb::kForWrite))->appendOdDbEntity(line);
}

// A holds B, B holds A; S holds itself twice. Model space shows A and S side by side.
OdDbDatabasePtr makeLoops() {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    const OdDbObjectId a = addBlock(db.get(), L"A");
    const OdDbObjectId b = addBlock(db.get(), L"B");
    const OdDbObjectId s = addBlock(db.get(), L"S");
    addLine(a, 0, 0, 100, 0);
    addInsert(a, b, OdGePoint3d(0, 20, 0));
    addLine(b, 0, 0, 0, 50);
    addInsert(b, a, OdGePoint3d(30, 0, 0));
    addLine(s, 0, 0, 80, 80);
    addInsert(s, s, OdGePoint3d(10, 0, 0));
    addInsert(s, s, OdGePoint3d(0, 10, 0));
    addInsert(db->getModelSpaceId(), a, OdGePoint3d(0, 0, 0));
    addInsert(db->getModelSpaceId(), s, OdGePoint3d(200, 0, 0));
    return db;
}

class CListingAudit : public OdDbAuditInfo {
public:
    void printError(const OdDbObject*, const OdString& value, const OdString& validation,
                    const OdString&) override {
        found.push_back(value.toUtf8() + ": " + validation.toUtf8());
    }
    void printError(const OdString&, const OdString& value, const OdString& validation,
                    const OdString&) override {
        found.push_back(value.toUtf8() + ": " + validation.toUtf8());
    }
    std::vector<std::string> found;
};

std::size_t inkOf(OdDbDatabase* db) {
    OdGiRasterImagePtr image = odRenderDatabaseToImage(db, 320, 240);
    return image.isNull() ? 0 : kgfx_test::inkPixelsOf(*image);
}

std::size_t loopErrors(const std::vector<std::string>& found) {
    std::size_t n = 0;
    for (const std::string& line : found) {
        n += line.find("a block that does not hold itself") != std::string::npos;
    }
    return n;
}

TEST(RenderBlockLoops, ReadDrawAndAuditWithoutEndlessRecursion) {
    odKitInitialize();
    const fs::path dir = fs::temp_directory_path() / ("np-block-loops-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    for (const auto& [type, name] : {std::pair{OdDb::kDxf, "loops.dxf"}, std::pair{OdDb::kDwg, "loops.dwg"}}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        ASSERT_EQ(makeLoops()->writeFile(OdString::fromUtf8(path), type, OdDb::vAC32), eOk);
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        ASSERT_EQ(db->readFile(OdString::fromUtf8(path)), eOk);
        const std::size_t ink = inkOf(db.get());
        EXPECT_GT(ink, 100u) << "the blocks' own lines are drawn";

        CListingAudit report;
        report.setFixErrors(false);
        db->auditDatabase(&report);
        // The insert of A inside B (or of B inside A) and one insert of S inside S at least.
        EXPECT_GE(loopErrors(report.found), 2u);
        EXPECT_EQ(inkOf(db.get()), ink) << "an audit that fixes nothing changes nothing";

        CListingAudit fix;
        fix.setFixErrors(true);
        db->auditDatabase(&fix);
        EXPECT_GE(fix.numFixes(), 2);
        CListingAudit again;
        again.setFixErrors(false);
        db->auditDatabase(&again);
        EXPECT_EQ(loopErrors(again.found), 0u) << "no loop is left once fixed";
        EXPECT_GT(inkOf(db.get()), 100u);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
