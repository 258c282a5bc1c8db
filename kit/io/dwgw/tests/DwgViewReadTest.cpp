// A DWG read in place from the caller's image gives every part of the image back by the end of the read
// and never looks again at what it gave back: the caller's bytes are scribbled over as they are given
// back, and the drawing still comes out as the read of a private copy gives it. The drawing is large
// enough to be read in several batches, so records go back while later ones are still decoded.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

OdDbDatabasePtr largeDrawing() {
    odDbInitializeClasses();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    for (int i = 0; i < 9000; ++i) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(i, i % 97, 0));
        line->setEndPoint(OdGePoint3d(i + 3.5, (i * 7) % 101, 0));
        model->appendOdDbEntity(line.get());
    }
    for (int i = 0; i < 300; ++i) {
        OdDbPolylinePtr pl = OdDbPolyline::createObject();
        for (unsigned k = 0; k < 6; ++k)
            pl->addVertexAt(k, OdGePoint2d(i + k, k * k), k == 2 ? 0.4 : 0.0, i % 5 == 0 ? 1.0 : 0.0);
        model->appendOdDbEntity(pl.get());
    }
    return db;
}

std::string dxfOf(OdDbDatabase* db) {
    std::string out, message;
    EXPECT_EQ(eOk, dxf::DxfWriteDatabase(db, OdDb::vAC32, false, out, message)) << message;
    return out;
}

TEST(DwgViewRead, GivesTheWholeImageBackAndNeverReadsWhatItGaveBack) {
    OdDbDatabasePtr source = largeDrawing();
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        std::vector<std::uint8_t> bytes;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(source.get(), release, bytes, &message), eOk) << message.toUtf8();

        OdDbDatabasePtr copied = OdDbDatabase::createObject();
        DwgReadReport copiedReport;
        ASSERT_EQ(odDwgReadDatabase(copied.get(), bytes.data(), bytes.size(), nullptr, nullptr, &copiedReport), eOk);

        std::vector<std::uint8_t> image = bytes;
        std::vector<bool> givenBack(image.size(), false);
        auto release = [&](std::size_t from, std::size_t to) {
            ASSERT_LE(from, to);
            ASSERT_LE(to, image.size());
            std::fill(image.begin() + static_cast<std::ptrdiff_t>(from), image.begin() + static_cast<std::ptrdiff_t>(to),
                      std::uint8_t(0xCD));
            std::fill(givenBack.begin() + static_cast<std::ptrdiff_t>(from),
                      givenBack.begin() + static_cast<std::ptrdiff_t>(to), true);
        };
        OdDbDatabasePtr viewed = OdDbDatabase::createObject();
        DwgReadReport viewedReport;
        OdString viewedMessage;
        ASSERT_EQ(odDwgReadDatabaseView(viewed.get(), image.data(), image.size(), release, nullptr, &viewedMessage,
                                        &viewedReport),
                  eOk)
            << viewedMessage.toUtf8();

        EXPECT_EQ(std::count(givenBack.begin(), givenBack.end(), false), 0);
        EXPECT_TRUE(viewedReport.skipped.empty()) << viewedReport.skipped.front();
        EXPECT_EQ(viewedReport.objects, copiedReport.objects);
        EXPECT_GT(viewedReport.objects, 9300u);
        EXPECT_EQ(dxfOf(viewed.get()), dxfOf(copied.get()));
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
