// A drawing whose blocks hold themselves (one through another block, one directly and twice) written by
// our DXF and DWG writers: it reads back, draws every block's own lines, and its audit names each insert
// that closes a loop (and takes it out when asked), never recursing until the stack runs out; at scale
// too, with the view's cache made on several workers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/testdata/ScratchFolder.h"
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

// A holds itself and, through B and C, itself again; model space holds 10,000 references to the three.
OdDbDatabasePtr makeManyLoopReferences() {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    const OdDbObjectId a = addBlock(db.get(), L"A");
    const OdDbObjectId b = addBlock(db.get(), L"B");
    const OdDbObjectId c = addBlock(db.get(), L"C");
    addLine(a, 0, 0, 10, 0);
    addInsert(a, a, OdGePoint3d(1, 1, 0));
    addInsert(a, b, OdGePoint3d(0, 2, 0));
    addLine(b, 0, 0, 0, 10);
    addInsert(b, c, OdGePoint3d(2, 0, 0));
    addLine(c, 0, 0, 10, 10);
    addInsert(c, a, OdGePoint3d(0, 3, 0));
    const OdDbObjectId blocks[3] = {a, b, c};
    for (int i = 0; i < 10000; ++i)
        addInsert(db->getModelSpaceId(), blocks[i % 3], OdGePoint3d(20.0 * (i % 100), 20.0 * (i / 100), 0));
    return db;
}

// The interactive view's picture of model space at its extents, its cache made on `threads` workers.
OdGsBitmapDevicePtr viewPicture(OdDbDatabase* db, int threads) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    odGsSetProperty(device.get(), L"MaxRegenThreads", std::int16_t(threads));
    device->onSize(OdGsDCRect(0, 500, 0, 500));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
    odGsZoomExtents(helper->activeView());
    device->update();
    return device;
}

int differingPixels(OdGsBitmapDevice* a, OdGsBitmapDevice* b) {
    cairo_surface_t* sa = a->surface();
    cairo_surface_t* sb = b->surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    int n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(sa); ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sa) +
                                                                y * cairo_image_surface_get_stride(sa));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sb) +
                                                                y * cairo_image_surface_get_stride(sb));
        for (int x = 0; x < cairo_image_surface_get_width(sa); ++x)
            n += (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
    }
    return n;
}

// The drawing written to file by our writer of `type` and read back; null (and a failure) when either
// went wrong.
OdDbDatabasePtr writtenAndRead(OdDbDatabase* made, const fs::path& file, OdDb::SaveType type) {
    const OdString path = OdString::fromUtf8(file.string());
    EXPECT_EQ(eOk, made->writeFile(path, type, OdDb::vAC32));
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(path) != eOk) {
        ADD_FAILURE() << "cannot read " << file;
        return OdDbDatabasePtr();
    }
    return db;
}

// Enough references that the view's cache is made on several workers, which then draw the loops too.
TEST(RenderBlockLoops, TenThousandReferencesToBlocksInLoopsReadDrawAndAudit) {
    odKitInitialize();
    const fs::path dir = np::test::ScratchFolder("np-many-loops-");
    for (const auto& [type, name] : {std::pair{OdDb::kDxf, "many.dxf"}, std::pair{OdDb::kDwg, "many.dwg"}}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = writtenAndRead(makeManyLoopReferences().get(), dir / name, type);
        ASSERT_FALSE(db.isNull());
        OdGiRasterImagePtr placed = odRenderDatabaseToImage(db.get(), 500, 500);
        OdRenderOptions each;
        each.blockInstancing = false;
        OdGiRasterImagePtr drawn = odRenderDatabaseToImage(db.get(), 500, 500, each);
        ASSERT_FALSE(placed.isNull());
        ASSERT_FALSE(drawn.isNull());
        EXPECT_GT(kgfx_test::inkPixelsOf(*placed), 10000u);
        EXPECT_EQ(kgfx_test::inkPixelsOf(*placed), kgfx_test::inkPixelsOf(*drawn))
            << "blocks placed once look as drawn at each reference";
        const fs::path pdf = dir / "many.pdf";
        EXPECT_EQ(eOk, odRenderDatabaseToPdf(db.get(), pdf.string(), 600, 400));
        EXPECT_GT(fs::file_size(pdf), 1000u);
        OdGsBitmapDevicePtr one = viewPicture(db.get(), 1);
        OdGsBitmapDevicePtr many = viewPicture(db.get(), 8);
        EXPECT_EQ(0, differingPixels(one.get(), many.get()));
        CListingAudit report;
        report.setFixErrors(false);
        db->auditDatabase(&report);
        EXPECT_EQ(2u, loopErrors(report.found)) << "A in A, and A in C; the references do not close loops";
    }
}

// A loop through 100,000 blocks, as a damaged file may hold: B0 holds a line and B1, each block the
// next, the last B0 again. Written as text: made through the database one by one the blocks would
// take longer than the rest of the test.
void writeLongLoop(const fs::path& path, int blocks) {
    std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < blocks; ++i) {
        dxf += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
        if (i == 0)
            dxf += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n";
        dxf += "0\nINSERT\n8\n0\n2\nB" + std::to_string((i + 1) % blocks) + "\n10\n0\n20\n10\n30\n0\n";
        dxf += "0\nENDBLK\n8\n0\n";
    }
    dxf += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB0\n10\n0\n20\n0\n30\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(dxf.size(), std::fwrite(dxf.data(), 1, dxf.size(), f));
    std::fclose(f);
}

TEST(RenderBlockLoops, ALoopThroughAHundredThousandBlocksIsDrawnAndAuditedWithoutRunningTheStackOut) {
    odKitInitialize();
    const fs::path path = np::test::ScratchFolder("np-long-loop-") / "long.dxf";
    writeLongLoop(path, 100000);
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(db->readFile(OdString::fromUtf8(path.string())), eOk);
    EXPECT_GT(inkOf(db.get()), 100u) << "B0's line";
    CListingAudit report;
    report.setFixErrors(false);
    db->auditDatabase(&report);
    EXPECT_EQ(1u, loopErrors(report.found)) << "the one insert that closes the loop";
}

}  // namespace
