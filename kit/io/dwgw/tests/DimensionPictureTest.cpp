// Dimension pictures made by the kit from definition points and style, checked against two independent
// references: the pictures real drawings carry, and ezdxf's own rendering of the same dimension.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Process.h"

#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/runtime/RxSystemServices.h"
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
#include "kit/io/dxf/DxfFileFormat.h"
#endif

namespace {

class Classes : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Classes);

struct Seg {
    OdGePoint3d a, b;
};
// What a picture is made of, reduced to what the eye sees.
struct Shapes {
    std::vector<Seg> lines;
    std::vector<OdGePoint3d> arrowTips;
    std::vector<std::array<double, 4>> arcs;  // centre x, y, radius, middle angle
    std::vector<std::pair<std::wstring, OdGePoint3d>> texts;
};

std::wstring plainText(const OdString& s) {
    std::wstring w = s.str();
    for (std::size_t at; (at = w.find(L"\\U+00B0")) != std::wstring::npos;)
        w.replace(at, 7, L"°");
    for (std::size_t at; (at = w.find(L"%%d")) != std::wstring::npos;)
        w.replace(at, 3, L"°");
    return w;
}

Shapes shapesOf(const OdRxObjectPtrArray& ents) {
    Shapes s;
    for (const auto& o : ents) {
        if (OdDbLinePtr l = OdDbLine::cast(o.get())) {
            s.lines.push_back({l->startPoint(), l->endPoint()});
        } else if (OdDbSolidPtr so = OdDbSolid::cast(o.get())) {
            OdGePoint3d tip;
            so->getPointAt(2, tip);
            s.arrowTips.push_back(tip);
        } else if (OdDbArcPtr a = OdDbArc::cast(o.get())) {
            double mid = a->startAngle() + std::remainder(a->endAngle() - a->startAngle() - M_PI, 2 * M_PI) / 2 +
                         M_PI / 2;
            s.arcs.push_back({a->center().x, a->center().y, a->radius(), std::remainder(mid, 2 * M_PI)});
        } else if (OdDbMTextPtr t = OdDbMText::cast(o.get())) {
            s.texts.emplace_back(plainText(t->contents()), t->location());
        }
    }
    return s;
}

bool sameSeg(const Seg& x, const Seg& y, double tol) {
    return (x.a.distanceTo(y.a) <= tol && x.b.distanceTo(y.b) <= tol) ||
           (x.a.distanceTo(y.b) <= tol && x.b.distanceTo(y.a) <= tol);
}

// Every line of one picture has its twin in the other, and the other way round.
void expectSameLines(const std::vector<Seg>& ours, const std::vector<Seg>& ref, double tol) {
    EXPECT_EQ(ours.size(), ref.size());
    for (const auto& r : ref) {
        bool found = false;
        for (const auto& o : ours)
            found = found || sameSeg(o, r, tol);
        EXPECT_TRUE(found) << "reference line (" << r.a.x << ", " << r.a.y << ") - (" << r.b.x << ", " << r.b.y
                           << ") has no twin";
    }
}

void expectSamePoints(const std::vector<OdGePoint3d>& ours, const std::vector<OdGePoint3d>& ref, double tol) {
    EXPECT_EQ(ours.size(), ref.size());
    for (const auto& r : ref) {
        bool found = false;
        for (const auto& o : ours)
            found = found || o.distanceTo(r) <= tol;
        EXPECT_TRUE(found) << "reference arrow tip (" << r.x << ", " << r.y << ") has no twin";
    }
}

OdRxObjectPtrArray storedPicture(const OdDbDimension* dim) {
    OdRxObjectPtrArray out;
    dim->explode(out);
    return out;
}

// Tolerances: geometry that depends only on points and style sizes agrees to a thousandth of the text
// height; the ends of ordinate leaders and text middles depend on the width of the text, which the kit
// estimates without the font, so they get a text height.
void compareWithStored(const OdDbDimension* dim, const std::string& where, bool anySeparator) {
    SCOPED_TRACE(where);
    OdRxObjectPtrArray ours;
    ASSERT_EQ(dim->generatePicture(ours), eOk);
    Shapes a = shapesOf(ours), b = shapesOf(storedPicture(dim));
    double h = dim->effectiveStyle()->dimtxt() * std::max(1.0, dim->effectiveStyle()->dimscale());
    bool ordinate = dim->kind() == OdDbDimension::kOrdinate;
    expectSameLines(a.lines, b.lines, ordinate ? h : h * 1e-3);
    expectSamePoints(a.arrowTips, b.arrowTips, h * 1e-3);
    ASSERT_EQ(a.arcs.size(), b.arcs.size());
    for (std::size_t i = 0; i < a.arcs.size(); ++i) {
        // The arc-length symbol goes beside the text, so its place depends on the text's width too.
        double tol = b.arcs[i][2] < h ? h : h * 1e-3;
        EXPECT_NEAR(a.arcs[i][0], b.arcs[i][0], tol);
        EXPECT_NEAR(a.arcs[i][1], b.arcs[i][1], tol);
        EXPECT_NEAR(a.arcs[i][2], b.arcs[i][2], tol);
        EXPECT_NEAR(a.arcs[i][3], b.arcs[i][3], 1e-3);
    }
    ASSERT_EQ(a.texts.size(), b.texts.size());
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        std::wstring ta = a.texts[i].first, tb = b.texts[i].first;
        if (anySeparator)
            std::replace(tb.begin(), tb.end(), L',', L'.');
        EXPECT_EQ(OdString(ta).toUtf8(), OdString(tb).toUtf8());
        EXPECT_LE(a.texts[i].second.distanceTo(b.texts[i].second), ordinate ? h : h * 1e-3)
            << "ours at (" << a.texts[i].second.x << ", " << a.texts[i].second.y << "), stored at ("
            << b.texts[i].second.x << ", " << b.texts[i].second.y << ")";
    }
}

std::string dataDir() {
    return std::string(NP_TEST_DATA_DIR) + "/drawings/";
}

std::vector<OdDbDimensionPtr> dimensionsOf(OdDbDatabase* db) {
    std::vector<OdDbDimensionPtr> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbDimensionPtr d = OdDbDimension::cast(id.openObject().get()))
            out.push_back(d);
    });
    return out;
}

TEST(DimensionPicture, RegeneratedPicturesMatchTheOnesRealDrawingsCarry) {
    if (!std::filesystem::exists(dataDir()))
        GTEST_SKIP() << "the shared drawings are missing";
    odRegisterDwgFormat();
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
    int kinds = 0;
    for (const char* name : {"example_2018.dwg", "example_2000.dwg", "example_2018.dxf", "example_r14.dxf"}) {
        if (std::string(name).ends_with(".dxf") && !odDbFileFormatFor(OdDb::kDxf))
            continue;
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(dataDir() + name)), eOk) << name;
        auto dims = dimensionsOf(db.get());
        // Nine dimensions, and an arc-length one in the releases that have them.
        EXPECT_EQ(dims.size(), std::string(name).find("r14") != std::string::npos ? 9u : 10u) << name;
        std::set<int> seen;
        for (const auto& d : dims) {
            seen.insert(d->kind());
            OdDbSymbolTableRecordPtr block = OdDbSymbolTableRecord::cast(d->dimBlockId().openObject());
            ASSERT_FALSE(block.isNull());
            // R14 styles have no decimal separator; the comma in those pictures came from the newer
            // program that saved the file.
            compareWithStored(d.get(), std::string(name) + " " + block->getName().toUtf8(),
                              std::string(name).find("r14") != std::string::npos);
        }
        kinds = int(seen.size());
    }
    EXPECT_EQ(kinds, 4);  // rotated, aligned, 2-line angular and ordinate are in the drawings
}

}  // namespace

namespace {

OdDbObjectId addStyle(OdDbDatabase* db) {
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getDimStyleTableId().openObject(OdDb::kForWrite));
    OdDbDimStyleTableRecordPtr st = OdDbDimStyleTableRecord::createObject();
    st->setName(L"T");
    st->setDimasz(2.5);
    st->setDimtxt(2.5);
    st->setVar(L"DIMEXO", 0.625);
    st->setVar(L"DIMEXE", 1.25);
    st->setVar(L"DIMGAP", 0.625);
    st->setVar(L"DIMTAD", std::int64_t(1));
    st->setVar(L"DIMZIN", std::int64_t(8));
    st->setDimdec(2);
    return styles->add(st);
}

OdDbObjectId appendToModel(OdDbDatabase* db, OdDbEntity* e) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(e);
}

OdDbRotatedDimensionPtr rotatedDim(const OdDbObjectId& style, OdGePoint3d p1, OdGePoint3d p2, OdGePoint3d at,
                                   double rotation) {
    OdDbRotatedDimensionPtr d = OdDbRotatedDimension::createObject();
    d->setDimensionStyle(style);
    d->setFieldPoint(OdDbRotatedDimension::kXLine1Point, p1);
    d->setFieldPoint(OdDbRotatedDimension::kXLine2Point, p2);
    d->setFieldPoint(OdDbRotatedDimension::kDefPoint, at);
    d->setFieldDouble(OdDbRotatedDimension::kRotation, rotation);
    return d;
}

const char* const kEzdxfScript = R"(
import math, ezdxf
doc = ezdxf.new('R2010', setup=False)
doc.dimstyles.new('T', dxfattribs=dict(dimasz=2.5, dimtxt=2.5, dimexo=0.625, dimexe=1.25, dimgap=0.625,
                  dimdec=2, dimtad=1, dimzin=8, dimscale=1, dimtih=0, dimtoh=0))
msp = doc.modelspace()
msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0), dimstyle='T').render()
msp.add_linear_dim(base=(30, 0), p1=(0, 0), p2=(-7, 40), angle=90, dimstyle='T').render()
msp.add_aligned_dim(p1=(0, 0), p2=(30, 40), distance=10, dimstyle='T').render()
msp.add_angular_dim_3p(base=(60, 60), center=(0, 0), p1=(100, 0), p2=(0, 100), dimstyle='T').render()
for dim in msp.query('DIMENSION'):
    print('DIM')
    for e in doc.blocks.get(dim.dxf.geometry):
        t = e.dxftype()
        if t == 'LINE':
            print('LINE', e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)
        elif t == 'ARC':
            print('ARC', e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
                  math.radians(e.dxf.start_angle), math.radians(e.dxf.end_angle))
        elif t == 'MTEXT':
            print('TEXT', e.text)
)";

// The same dimensions drawn by ezdxf: the same extension lines, dimension lines and arcs within a
// millionth, and the same figures. (Text heights above the line differ by design: the kit follows
// the real drawings' placement, checked above.)
TEST(DimensionPicture, AgreesWithEzdxfRendering) {
    std::string out = runPython(kEzdxfScript);
    if (out.find("DIM") == std::string::npos)
        GTEST_SKIP() << "python3-ezdxf is not available";
    std::vector<Shapes> ref;
    std::istringstream in(out);
    for (std::string word; in >> word;) {
        if (word == "DIM") {
            ref.emplace_back();
        } else if (word == "LINE") {
            double x1, y1, x2, y2;
            in >> x1 >> y1 >> x2 >> y2;
            ref.back().lines.push_back({{x1, y1, 0}, {x2, y2, 0}});
        } else if (word == "ARC") {
            double cx, cy, r, a0, a1;
            in >> cx >> cy >> r >> a0 >> a1;
            double mid = a0 + std::remainder(a1 - a0 - M_PI, 2 * M_PI) / 2 + M_PI / 2;
            ref.back().arcs.push_back({cx, cy, r, std::remainder(mid, 2 * M_PI)});
        } else if (word == "TEXT") {
            std::string t;
            std::getline(in, t);
            ref.back().texts.emplace_back(OdString::fromUtf8(t.substr(1)).str(), OdGePoint3d());
        }
    }
    ASSERT_EQ(ref.size(), 4u);

    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId style = addStyle(db.get());
    std::vector<OdDbDimensionPtr> ours;
    ours.push_back(rotatedDim(style, {0, 0, 0}, {100, 0, 0}, {0, 20, 0}, 0));
    ours.push_back(rotatedDim(style, {0, 0, 0}, {-7, 40, 0}, {30, 0, 0}, M_PI / 2));
    OdDbAlignedDimensionPtr aligned = OdDbAlignedDimension::createObject();
    aligned->setDimensionStyle(style);
    aligned->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, 0, 0});
    aligned->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {30, 40, 0});
    aligned->setFieldPoint(OdDbAlignedDimension::kDefPoint, {-8, 6, 0});
    ours.push_back(aligned);
    OdDb3PointAngularDimensionPtr ang = OdDb3PointAngularDimension::createObject();
    ang->setDimensionStyle(style);
    ang->setFieldPoint(OdDb3PointAngularDimension::kCenterPoint, {0, 0, 0});
    ang->setFieldPoint(OdDb3PointAngularDimension::kXLine1Point, {100, 0, 0});
    ang->setFieldPoint(OdDb3PointAngularDimension::kXLine2Point, {0, 100, 0});
    ang->setFieldPoint(OdDb3PointAngularDimension::kDefPoint, {60, 60, 0});
    ours.push_back(ang);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE("dimension " + std::to_string(i));
        appendToModel(db.get(), ours[i]);
        OdRxObjectPtrArray pic;
        ASSERT_EQ(ours[i]->generatePicture(pic), eOk);
        Shapes a = shapesOf(pic);
        expectSameLines(a.lines, ref[i].lines, 1e-6);
        ASSERT_EQ(a.arcs.size(), ref[i].arcs.size());
        for (std::size_t k = 0; k < a.arcs.size(); ++k) {
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.arcs[k][c], ref[i].arcs[k][c], 1e-6);
        }
        ASSERT_EQ(a.texts.size(), 1u);
        ASSERT_EQ(ref[i].texts.size(), 1u);
        EXPECT_EQ(OdString(a.texts[0].first).toUtf8(), OdString(ref[i].texts[0].first).toUtf8());
    }
}

std::vector<std::wstring> traced;
void keepTrace(const wchar_t* message) {
    traced.emplace_back(message);
}

// A dimension made in code gets its picture as it enters the drawing, again after a grip edit, and
// keeps it through DWG and DXF files; its style gone, it draws with the standard style and says so.
TEST(DimensionPicture, MadeInCodeDrawsSavesAndSurvivesAMissingStyle) {
    odRegisterDwgFormat();
    odRegisterDwgWriteFormat();
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId style = addStyle(db.get());
    OdDbRotatedDimensionPtr dim = rotatedDim(style, {0, 0, 0}, {100, 0, 0}, {0, 20, 0}, 0);
    OdDbObjectId dimId = appendToModel(db.get(), dim);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dim->dimBlockId().openObject());
    ASSERT_FALSE(block.isNull());
    EXPECT_TRUE(block->getName().left(2) == L"*D");
    OdRxObjectPtrArray drawn;
    ASSERT_EQ(dim->explode(drawn), eOk);
    Shapes s = shapesOf(drawn);
    EXPECT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.arrowTips.size(), 2u);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first), OdString(L"100"));
    EXPECT_NEAR(dim->measurement(), 100.0, 1e-12);

    // Dragging the second point by its grip remeasures and redraws.
    ASSERT_EQ(dim->moveGripPointsAt({1}, OdGeVector3d(25, 0, 0)), eOk);
    drawn.clear();
    dim->explode(drawn);
    s = shapesOf(drawn);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first), OdString(L"125"));
    EXPECT_NEAR(s.texts[0].second.x, 62.5, 1e-9);

    // Per-dimension overrides in extended data: DIMDEC (271) 3 and DIMZIN (78) 0 show three places.
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(db->getRegAppTableId().openObject());
    ASSERT_TRUE(apps->has(L"ACAD"));
    OdResBufPtr xd = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = xd;
    auto push = [&](OdResBufPtr rb) {
        tail->setNext(rb);
        tail = rb;
    };
    push(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE")));
    push(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{")));
    push(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(271)));
    push(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(3)));
    push(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(78)));
    push(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(0)));
    push(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}")));
    ASSERT_EQ(dim->setXData(xd), eOk);
    EXPECT_EQ(dim->measurementText(), OdString(L"125.000"));
    dim->recomputeDimBlock();

    // Saved and read back, in both formats, the picture is there.
    for (OdDb::SaveType type : {OdDb::kDwg, OdDb::kDxf}) {
        if (!odDbFileFormatFor(type))
            continue;
        std::string path = std::filesystem::temp_directory_path() /
                           ("np_dim_" + std::to_string(GetCurrentProcessId()) + (type == OdDb::kDwg ? ".dwg" : ".dxf"));
        ASSERT_EQ(odDbWriteDrawingFile(db.get(), OdString::fromUtf8(path), type, OdDb::vAC32), eOk);
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDbReadDrawingFile(back.get(), OdString::fromUtf8(path)), eOk);
        OdDbDimensionPtr again = OdDbDimension::cast(back->getOdDbObjectId(dimId.getHandle()).openObject());
        ASSERT_FALSE(again.isNull());
        OdRxObjectPtrArray pieces;
        again->explode(pieces);
        Shapes b = shapesOf(pieces);
        ASSERT_EQ(b.texts.size(), 1u);
        EXPECT_EQ(OdString(b.texts[0].first), OdString(L"125.000"));
        EXPECT_EQ(b.lines.size(), 3u);
        if (type == OdDb::kDxf) {
            // ezdxf reads the file and finds the same picture.
            std::string count = runPython("import ezdxf\nd = ezdxf.readfile('" + path +
                                          "')\nm = d.modelspace().query('DIMENSION')[0]\n"
                                          "print(len(d.blocks.get(m.dxf.geometry).query('LINE')))\n");
            if (!count.empty()) {
                EXPECT_EQ(count, "3\n");
            }
        }
        std::filesystem::remove(path);
    }

    // The style gone: the standard style draws it, and a line says so.
    OdDbObjectPtr st = style.openObject(OdDb::kForWrite);
    st->erase();
    st.release();
    traced.clear();
    odSetTraceFunc(&keepTrace);
    ASSERT_EQ(dim->recomputeDimBlock(), eOk);
    odSetTraceFunc(nullptr);
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced[0].find(L"dimension style is missing"), std::wstring::npos);
    drawn.clear();
    dim->explode(drawn);
    s = shapesOf(drawn);
    // The standard style's sizes: extension lines start DIMEXO 0.0625 off the points, and the text
    // sits in the dimension line, which breaks round it.
    EXPECT_EQ(s.lines.size(), 4u);
    bool standardOffset = false;
    for (const Seg& l : s.lines)
        standardOffset = standardOffset || l.a.distanceTo(OdGePoint3d(0, 0.0625, 0)) < 1e-9;
    EXPECT_TRUE(standardOffset);
    ASSERT_EQ(s.texts.size(), 1u);
}

}  // namespace

namespace {

// A leader draws its arrowhead at its first vertex, sized by its style and its own DIMASZ override,
// with the line starting at the arrow's base; without the arrow the line runs to the vertex.
TEST(DimensionPicture, LeaderArrowheadsFollowTheStyle) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLeaderPtr leader = OdDbLeader::createObject();
    for (OdGePoint3d p : {OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), OdGePoint3d(10, 5, 0)})
        leader->appendVertex(p);
    leader->enableArrowHead();
    appendToModel(db.get(), leader);
    OdResBufPtr xd = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = xd;
    for (OdResBufPtr rb : {OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE")),
                           OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{")),
                           OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(41)),
                           OdResBuf::newRb(OdResBuf::kDxfXdReal, 2.0),
                           OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}"))}) {
        tail->setNext(rb);
        tail = rb;
    }
    ASSERT_EQ(leader->setXData(xd), eOk);
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(leader->explode(pieces), eOk);
    Shapes s = shapesOf(pieces);
    ASSERT_EQ(s.arrowTips.size(), 1u);
    EXPECT_TRUE(s.arrowTips[0].isEqualTo(OdGePoint3d(0, 0, 0)));
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_TRUE(s.lines[0].a.isEqualTo(OdGePoint3d(2, 0, 0), OdGeTol(1e-12)));

    leader->disableArrowHead();
    pieces.clear();
    leader->explode(pieces);
    s = shapesOf(pieces);
    EXPECT_TRUE(s.arrowTips.empty());
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_TRUE(s.lines[0].a.isEqualTo(OdGePoint3d(0, 0, 0)));
}

}  // namespace

namespace {

// A DXF file may carry a dimension without its picture (ezdxf writes one when not asked to render):
// reading it gives the dimension a picture of its own.
TEST(DimensionPicture, DimensionsReadWithoutPictureGetOne) {
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
    const std::string path =
        std::filesystem::temp_directory_path() / ("np_dim_bare_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    std::string done = runPython("import ezdxf\ndoc = ezdxf.new('R2010')\n"
                                 "doc.modelspace().add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0))\n"
                                 "doc.saveas('" + path + "')\nprint('saved')\n");
    if (done != "saved\n")
        GTEST_SKIP() << "python3-ezdxf is not available";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(path)), eOk);
    std::filesystem::remove(path);
    auto dims = dimensionsOf(db.get());
    ASSERT_EQ(dims.size(), 1u);
    OdRxObjectPtrArray drawn;
    ASSERT_EQ(dims[0]->explode(drawn), eOk);
    Shapes s = shapesOf(drawn);
    EXPECT_GE(s.lines.size(), 3u);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first).toUtf8().substr(0, 3), "100");
#else
    GTEST_SKIP() << "built without the DXF reader";
#endif
}

}  // namespace
