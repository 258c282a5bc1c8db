// Written as DWG in every release and read back, a 3-D polyline keeps every vertex (before 2004 the
// polyline names only its first and last one) and a spline given by fit points alone keeps them.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbVertex.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

const OdDb::DwgVersion kReleases[] = {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                      OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

const std::vector<OdGePoint3d> kPoints = {{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {0, 10, 3}, {5, 5, 4}, {7, 2, 0}};

OdDbDatabasePtr roundTrip(OdDbDatabase* db, OdDb::DwgVersion release) {
    std::vector<std::uint8_t> out;
    OdString message;
    EXPECT_EQ(odDwgWriteDatabase(db, release, out, &message), eOk) << message.toUtf8();
    OdDbDatabasePtr back = OdDbDatabase::createObject();
    EXPECT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
    return back;
}

template <class T>
std::vector<OdSmartPtr<T>> modelEntities(OdDbDatabase* db) {
    std::vector<OdSmartPtr<T>> found;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const OdDbObjectId& id : ms->entityIds())
        if (auto e = T::cast(id.openObject()); !e.isNull())
            found.push_back(e);
    return found;
}

std::vector<OdGePoint3d> verticesOf(const OdDb3dPolyline* pl) {
    std::vector<OdGePoint3d> pts;
    for (const OdDbObjectId& id : pl->vertexIds())
        if (auto v = OdDb3dPolylineVertex::cast(id.openObject()); !v.isNull())
            pts.push_back(v->position());
    return pts;
}

TEST(DwgSubentitiesKept, ThreeDPolylineKeepsEveryVertexInEveryRelease) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDb3dPolylinePtr pl = OdDb3dPolyline::createObject();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    ms->appendOdDbEntity(pl.get());
    // A line in between makes the vertex handles not follow the polyline's own.
    for (std::size_t i = 0; i < kPoints.size(); ++i) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        v->setPosition(kPoints[i]);
        pl->appendVertex(v.get());
        if (i == 2) {
            OdDb3dPolylinePtr other = OdDb3dPolyline::createObject();
            ms->appendOdDbEntity(other.get());
        }
    }
    for (OdDb::DwgVersion release : kReleases) {
        OdDbDatabasePtr back = roundTrip(db.get(), release);
        auto lines = modelEntities<OdDb3dPolyline>(back.get());
        ASSERT_EQ(lines.size(), 2u) << release;
        EXPECT_EQ(verticesOf(lines[0].get()), kPoints) << "release " << release;
    }
}

// A drawing made by ezdxf: a spline given by fit points only, and a 3-D polyline.
bool makeFitSplineDrawing(const std::string& path) {
    std::string script = path + ".py";
    std::ofstream(script) << "import sys, ezdxf\n"
                             "d = ezdxf.new('R2018')\n"
                             "m = d.modelspace()\n"
                             "s = m.add_spline()\n"
                             "s.fit_points = [(0,0,0),(10,5,0),(20,0,0),(30,8,0)]\n"
                             "m.add_polyline3d([(0,0,0),(1,2,3),(4,5,6),(7,8,9),(1,1,1)])\n"
                             "d.saveas(sys.argv[1])\n";
    return std::system(("/usr/bin/python3 '" + script + "' '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

TEST(DwgSubentitiesKept, FitPointSplineFromDxfKeepsItsFitPointsAsDwg) {
    odDbInitializeClasses();
    auto path = std::filesystem::temp_directory_path() / ("kit_fitspline_" + std::to_string(getpid()) + ".dxf");
    if (!makeFitSplineDrawing(path.string()))
        GTEST_SKIP() << "ezdxf is not installed for /usr/bin/python3";
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    ASSERT_EQ(dxf::DxfReadDatabase(db.get(), text, message), eOk) << message;
    auto splines = modelEntities<OdDbSpline>(db.get());
    ASSERT_EQ(splines.size(), 1u);
    const std::vector<OdGePoint3d> fit = splines[0]->fitPoints();
    ASSERT_EQ(fit.size(), 4u);
    for (OdDb::DwgVersion release : kReleases) {
        // Straight from the DXF read, and from a DWG of the newest release to this one.
        OdDbDatabasePtr back = roundTrip(roundTrip(db.get(), OdDb::vAC32).get(), release);
        auto got = modelEntities<OdDbSpline>(back.get());
        ASSERT_EQ(got.size(), 1u) << release;
        EXPECT_EQ(got[0]->fitPoints(), fit) << "release " << release;
        // It draws: the curve follows from the fit points.
        OdGeExtents3d ext;
        ASSERT_EQ(got[0]->getGeomExtents(ext), eOk) << release;
        EXPECT_NEAR(ext.maxPoint().x, 30, 1e-6) << release;
        auto pls = modelEntities<OdDb3dPolyline>(back.get());
        ASSERT_EQ(pls.size(), 1u);
        EXPECT_EQ(verticesOf(pls[0].get()).size(), 5u) << release;
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".py");
}

}  // namespace
}  // namespace kit::dwg

#endif
