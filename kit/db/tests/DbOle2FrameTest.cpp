// An OLE frame's placement comes from its data header; corners that are not finite or absurdly far
// (a header laid out otherwise, or damaged) leave the frame unplaced instead of ruling the extents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOle2Frame.h"

namespace {

// The data header: BS version, the client type name with its NUL, then the two corners as 3RD.
OdBinaryData oleHeader(const double (&corners)[6]) {
    // The two version bytes, the 18 characters and the NUL put the corners at offset 21, which is
    // not aligned for a double, so they are copied with memcpy. corners is a reference to an
    // array, so sizeof gives its full 48 bytes. The 16 bytes added behind them stay zero.
    OdBinaryData d = {0x80, 0x00};
    for (char c : std::string("Paintbrush Picture"))
        d.push_back(std::uint8_t(c));
    d.push_back(0);
    std::size_t at = d.size();
    d.resize(at + sizeof corners + 16);
    std::memcpy(d.data() + at, corners, sizeof corners);
    return d;
}

TEST(DbOle2Frame, CornersFromTheHeaderPlaceTheFrame) {
    OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
    // The corners go in as upper left (1, 9) and lower right (5, 2), so neither of them is the
    // minimum. The extents have to sort each axis: the minimum takes its x from the first corner
    // and its y from the second.
    ole->setData(oleHeader({1, 9, 0, 5, 2, 0}));
    OdGeExtents3d ext;
    ASSERT_EQ(ole->getGeomExtents(ext), eOk);
    EXPECT_EQ(ext.minPoint(), OdGePoint3d(1, 2, 0));
    EXPECT_EQ(ext.maxPoint(), OdGePoint3d(5, 9, 0));
}

TEST(DbOle2Frame, AbsurdOrNonFiniteCornersLeaveItUnplaced) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils a single coordinate and leaves the other five ordinary, so one bad value is
    // enough to refuse the placement. The negative value shows that the bound looks at magnitude,
    // and the NaN sits in z, which a check of x and y alone would miss.
    const double cases[][6] = {{1e115, 0, 0, 1, 1, 0}, {0, 0, 0, -3e20, 1, 0}, {0, inf, 0, 1, 1, 0},
                               {0, 0, nan, 1, 1, 0}};
    for (const auto& c : cases) {
        OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
        ole->setData(oleHeader(c));
        OdGePoint3d ul, lr;
        EXPECT_FALSE(ole->getPosition(ul, lr)) << c[0] << " " << c[3];
        OdGeExtents3d ext;
        EXPECT_NE(ole->getGeomExtents(ext), eOk);
    }
    // Corners given from DXF are held to the same bound.
    OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
    // 1e200 is a finite number, so it is the bound on distance that has to turn it down here, not
    // the test for infinity and NaN.
    ole->setPosition(OdGePoint3d(0, 1e200, 0), OdGePoint3d(1, 0, 0));
    OdGeExtents3d ext;
    EXPECT_NE(ole->getGeomExtents(ext), eOk);
}

class RecordingAudit : public OdDbAuditInfo {
public:
    void printError(const OdDbObject*, const OdString& value, const OdString&, const OdString&) override {
        text += value.toUtf8() + "\n";
    }
    std::string text;
};

TEST(DbOle2Frame, AuditReportsAbsurdCoordinatesWithTheHandle) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
    ole->setData(oleHeader({1e115, 0, 0, 1, 1, 0}));
    // The handle is read from the id that appending returns, since the entity gets its handle on
    // joining the database.
    const OdString oleHandle = ms->appendOdDbEntity(ole.get()).getHandle().ascii();
    OdDbLinePtr far = OdDbLine::createObject();
    far->setEndPoint(OdGePoint3d(0, -3e21, 0));
    const OdString farHandle = ms->appendOdDbEntity(far.get()).getHandle().ascii();
    OdDbLinePtr fine = OdDbLine::createObject();
    fine->setEndPoint(OdGePoint3d(5, 5, 0));
    const OdString fineHandle = ms->appendOdDbEntity(fine.get()).getHandle().ascii();
    ms.release();

    RecordingAudit audit;
    ASSERT_EQ(db->auditDatabase(&audit), eOk);
    EXPECT_EQ(audit.numErrors(), 2);
    // printError ends each value with a newline, and the search includes it, so that a handle such
    // as 2A is not found inside 2A1.
    EXPECT_NE(audit.text.find("entity " + oleHandle.toUtf8() + "\n"), std::string::npos) << audit.text;
    EXPECT_NE(audit.text.find("entity " + farHandle.toUtf8() + "\n"), std::string::npos) << audit.text;
    EXPECT_EQ(audit.text.find("entity " + fineHandle.toUtf8() + "\n"), std::string::npos) << audit.text;
}

}  // namespace
