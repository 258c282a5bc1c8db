// An OLE frame's placement comes from its data header; corners that are not finite or absurdly far
// (a header laid out otherwise, or damaged) leave the frame unplaced instead of ruling the extents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kit/db/DbOle2Frame.h"

namespace {

// The data header: BS version, the client type name with its NUL, then the two corners as 3RD.
OdBinaryData oleHeader(const double (&corners)[6]) {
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
    ole->setData(oleHeader({1, 9, 0, 5, 2, 0}));
    OdGeExtents3d ext;
    ASSERT_EQ(ole->getGeomExtents(ext), eOk);
    EXPECT_EQ(ext.minPoint(), OdGePoint3d(1, 2, 0));
    EXPECT_EQ(ext.maxPoint(), OdGePoint3d(5, 9, 0));
}

TEST(DbOle2Frame, AbsurdOrNonFiniteCornersLeaveItUnplaced) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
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
    ole->setPosition(OdGePoint3d(0, 1e200, 0), OdGePoint3d(1, 0, 0));
    OdGeExtents3d ext;
    EXPECT_NE(ole->getGeomExtents(ext), eOk);
}

}  // namespace
