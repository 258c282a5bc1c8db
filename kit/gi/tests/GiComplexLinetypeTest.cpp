// Complex linetypes: the texts and shapes of a pattern drawn with its dashes along lines, polylines,
// arcs and circles, at the end of their dash, turned with the path or kept at their own angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/db/DbArc.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;
// Draws single curves with a linetype whose gap carries a text or a shape, then checks where these
// elements land, how large they are and which way they point. Fixture writes a small shape file,
// makes a text style and a shape style, and builds the linetype from an element given by
// textElement or shapeElement. Its draw applies that linetype and returns the display list, from
// which textsOf picks out the texts in drawing order. Expected places follow from one pattern:
// period 20, first element at 12.
constexpr double kPi = 3.14159265358979323846;

// A compiled shape file with one shape, number 1: one unit east, then one unit north.
void writeShapeFile(const fs::path& path) {
    // The whole file is gathered in memory first, so it can be written in one go.
    std::vector<std::uint8_t> b;
    // Writes a 16-bit number low byte first, whatever the byte order of the machine: 5 becomes 05
    // 00.
    auto put16 = [&](unsigned v) {
        b.push_back(std::uint8_t(v & 0xFF));
        b.push_back(std::uint8_t(v >> 8));
    };
    const std::string head = "AutoCAD-86 shapes 1.0\r\n\x1A";
    b.insert(b.end(), head.begin(), head.end());
    std::vector<std::uint8_t> def = {'L', 0, 0x10, 0x14, 0};
    put16(1);
    put16(1);
    put16(1);
    put16(1);
    // The length precedes the definition, so it is taken from def itself and stays right if the
    // definition changes.
    put16(unsigned(def.size()));
    b.insert(b.end(), def.begin(), def.end());
    // Binary mode keeps the line end in the header as it is. The stream is a temporary, so the
    // file is flushed and closed by the end of this statement and can be read at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Owns the temporary folder and the two styles. The shape file must be on disk before a line with
// the shape linetype is drawn, so the constructor writes it before making the styles.
struct Fixture : GiTestDb {
    fs::path dir;
    OdDbObjectId textStyle, shapeStyle;

    Fixture() {
        // The process id keeps test programs running at the same time out of each other's folders.
        dir = fs::temp_directory_path() / ("np_ltype_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir);
        writeShapeFile(dir / "ltshapes.shx");
        OdDbSymbolTablePtr styles =
            OdDbSymbolTable::cast(db->getTextStyleTableId().openObject(OdDb::kForWrite));
        OdDbTextStyleTableRecordPtr text = OdDbTextStyleTableRecord::createObject();
        text->setName(L"LTTEXT");
        text->setFileName(L"txt");
        textStyle = styles->add(text.get());
        OdDbTextStyleTableRecordPtr shapes = OdDbTextStyleTableRecord::createObject();
        shapes->setName(L"LTSHAPES");
        // Marks the style as a source of shapes rather than a text font; shapeElement refers to it
        // by id.
        shapes->setIsShapeFile(true);
        shapes->setFileName(OdString::fromUtf8((dir / "ltshapes.shx").string()));
        shapeStyle = styles->add(shapes.get());
    }
    ~Fixture() {
        std::error_code ec;
        // The error code overload doesn't throw for a file system error, so a failed clean-up
        // can't end the test run from a destructor.
        fs::remove_all(dir, ec);
    }

    // A dash of 10, a gap of 2 carrying the element, a gap of 8: period 20, elements at 12, 32, ...
    OdDbObjectId linetype(const OdDbLinetypeTableRecord::Dash& element) {
        OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject(OdDb::kForWrite));
        OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
        lt->setName(L"COMPLEX");
        lt->setNumDashes(3);
        OdDbLinetypeTableRecord::Dash d;
        d.length = 10;
        lt->setDash(0, d);
        // The element is copied so that its length can be set here: whatever the caller left in
        // it, the gap is 2 and the pattern keeps its period of 10 + 2 + 8 = 20.
        OdDbLinetypeTableRecord::Dash e = element;
        e.length = -2;
        lt->setDash(1, e);
        d.length = -8;
        lt->setDash(2, d);
        lt->setPatternLength(20);
        // The name is fixed, so a test makes one linetype for its fixture and uses the id again if
        // it draws more than one curve.
        return t->add(lt.get());
    }
    // Scale 2 gives a text 2 high and the offset moves it 1 to the right of the path. With
    // absolute set, rotation is measured from the X axis of the drawing instead of from the path.
    OdDbLinetypeTableRecord::Dash textElement(double rotation = 0, bool absolute = false) {
        OdDbLinetypeTableRecord::Dash e;
        e.shapeStyle = textStyle;
        e.text = L"GAS";
        e.scale = 2;
        e.offset = OdGeVector2d(0, -1);
        e.rotation = rotation;
        e.rotationAbsolute = absolute;
        return e;
    }
    // No offset or rotation is set, so the shape starts right on the path, at the end of its gap.
    OdDbLinetypeTableRecord::Dash shapeElement() {
        OdDbLinetypeTableRecord::Dash e;
        e.shapeStyle = shapeStyle;
        e.isShape = true;
        e.shapeNumber = 1;
        e.scale = 3;
        return e;
    }
    OdGiDisplayList draw(OdDbEntity* e, const OdDbObjectId& lt) {
        e->setDatabaseDefaults(db.get());
        // Set after the defaults, which would otherwise put the current linetype back.
        e->setLinetype(lt);
        return GiTestDb::draw(e);
    }
};

// A text's placement split into origin and axes, so that tests can read position, size and
// direction without matrix indices.
struct Placed {
    OdGePoint2d origin;
    OdGeVector2d x, y;  // the text's axes (length: height times width factor, height)
    std::string text;
};

// Dashes and shapes are passed over. The order of the list is kept, so the index of a text tells
// its place along the path.
std::vector<Placed> textsOf(const OdGiDisplayList& list) {
    std::vector<Placed> out;
    for (const auto& p : list.prims) {
        if (p.kind != OdGiPrimitive::kText)
            continue;
        // The six numbers of m are the x axis, the y axis and the origin, two each.
        const OdGiTextPlacement& t = list.texts[std::size_t(list.linksOf(p).text)];
        out.push_back({OdGePoint2d(t.m[4], t.m[5]), OdGeVector2d(t.m[0], t.m[1]),
                       OdGeVector2d(t.m[2], t.m[3]), t.run->utf8});
    }
    return out;
}

TEST(ComplexLinetype, TextRepeatsAlongALineAtTheEndOfItsDash) {
    Fixture f;
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(100, 0, 0));
    OdGiDisplayList list = f.draw(line.get(), f.linetype(f.textElement()));
    std::vector<Placed> texts = textsOf(list);
    // Elements at 12, 32, 52, 72 and 92; the next would be at 112, past the end of the line.
    ASSERT_EQ(5u, texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("GAS", texts[i].text);
        EXPECT_NEAR(12 + 20.0 * double(i), texts[i].origin.x, 1e-9);
        EXPECT_NEAR(-1, texts[i].origin.y, 1e-9) << "the Y offset moves it across the line";
        EXPECT_NEAR(2, texts[i].x.x, 1e-9) << "the scale is the text height";
        EXPECT_NEAR(2, texts[i].y.y, 1e-9);
    }
    // The dashes stay as they were: 0-10, 20-30, ... 80-90.
    int dashes = 0;
    for (const auto& p : list.prims)
        if (p.kind == OdGiPrimitive::kPolyline) {
            // Measured from the first to the last point, so the check doesn't depend on how many
            // points a dash has.
            const OdGePoint2d* pts = list.points.data() + p.first;
            EXPECT_NEAR(10, pts[p.count - 1].x - pts[0].x, 1e-9);
            ++dashes;
        }
    EXPECT_EQ(5, dashes);
}

TEST(ComplexLinetype, LinetypeScaleScalesPlacesAndSizes) {
    Fixture f;
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(100, 0, 0));
    line->setLinetypeScale(2);
    std::vector<Placed> texts = textsOf(f.draw(line.get(), f.linetype(f.textElement())));
    // Scale 2 makes the dash 20 and the gap 4, so the first element is at 24 and the next at 64; a
    // third at 104 lies beyond the line.
    ASSERT_EQ(2u, texts.size()) << "a period of 40: at 24 and 64";
    EXPECT_NEAR(24, texts[0].origin.x, 1e-9);
    EXPECT_NEAR(64, texts[1].origin.x, 1e-9);
    // The offset and the text height double as well: -1 becomes -2 and 2 becomes 4.
    EXPECT_NEAR(-2, texts[0].origin.y, 1e-9);
    EXPECT_NEAR(4, texts[0].y.y, 1e-9);
}

// One way of turning the text, with the angle it should have on a line that itself runs at pi / 2.
struct TurnCase {
    const char* name;
    double rotation;
    bool absolute;
    double angle;  // of the text's x axis on a line going up (+y)
};

class ComplexLinetypeTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(ComplexLinetypeTurn, TextFollowsThePathOrKeepsItsAngle) {
    Fixture f;
    const TurnCase& c = GetParam();
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(0, 50, 0));
    std::vector<Placed> texts =
        textsOf(f.draw(line.get(), f.linetype(f.textElement(c.rotation, c.absolute))));
    // A line of 50 has room for the elements at 12 and 32 only.
    ASSERT_EQ(2u, texts.size());
    // Relative cases add the line's pi / 2 to their rotation, so pi / 2 becomes pi; absolute cases
    // keep their own angle.
    EXPECT_NEAR(c.angle, std::atan2(texts[0].x.y, texts[0].x.x), 1e-9);
    // The offsets run along and across the line whatever the text's own angle: Y -1 is to the right
    // of a line going up.
    EXPECT_NEAR(1, texts[0].origin.x, 1e-9);
    EXPECT_NEAR(12, texts[0].origin.y, 1e-9);
}

// The last argument makes the case's name part of the test's name, so the names have to differ
// from one another.
INSTANTIATE_TEST_SUITE_P(Cases, ComplexLinetypeTurn,
                         testing::Values(TurnCase{"relative", 0, false, kPi / 2},
                                         TurnCase{"relative_turned", kPi / 2, false, kPi},
                                         TurnCase{"absolute", 0, true, 0},
                                         TurnCase{"absolute_turned", kPi / 4, true, kPi / 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComplexLinetype, TextTurnsAtThePolylinesCorner) {
    Fixture f;
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0));
    pl->addVertexAt(1, OdGePoint2d(30, 0));
    pl->addVertexAt(2, OdGePoint2d(30, 30));
    std::vector<Placed> texts = textsOf(f.draw(pl.get(), f.linetype(f.textElement())));
    // The path is 30 + 30 = 60 long, with elements at 12, 32 and 52. The pattern runs on through
    // the corner; started afresh on the second segment, it would put a text 12 up instead of 2.
    ASSERT_EQ(3u, texts.size());
    EXPECT_NEAR(12, texts[0].origin.x, 1e-9);
    EXPECT_NEAR(0, std::atan2(texts[0].x.y, texts[0].x.x), 1e-9);
    // 32 along the path: 2 up the second segment.
    EXPECT_NEAR(31, texts[1].origin.x, 1e-9);
    EXPECT_NEAR(2, texts[1].origin.y, 1e-9);
    EXPECT_NEAR(kPi / 2, std::atan2(texts[1].x.y, texts[1].x.x), 1e-9);
}

TEST(ComplexLinetype, TextFollowsTheTangentOfCirclesAndArcs) {
    Fixture f;
    // One linetype serves both the circle and the arc.
    OdDbObjectId lt = f.linetype(f.textElement());
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setRadius(50);
    std::vector<Placed> texts = textsOf(f.draw(circle.get(), lt));
    // 314 around: an element every 20 from 12 on.
    EXPECT_EQ(16u, texts.size());
    for (const auto& t : texts) {
        // The circle keeps its default centre, so the origin of a text is also its vector from the
        // centre.
        OdGeVector2d radial(t.origin.x, t.origin.y);
        // The cosine of the angle between radius and text direction; 0 means a right angle. The
        // tolerances here are wider than on lines, as the curve may be followed by short chords.
        double dot = (radial.x * t.x.x + radial.y * t.x.y) / (radial.length() * t.x.length());
        EXPECT_NEAR(0, dot, 0.01) << "along the tangent";
        EXPECT_NEAR(51, radial.length(), 0.05) << "Y -1 puts it outside a counter-clockwise circle";
    }
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setRadius(50);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    // The next element would be at 92, past the end of the arc.
    EXPECT_EQ(4u, textsOf(f.draw(arc.get(), lt)).size()) << "78.5 long: elements at 12, 32, 52, 72";
}

TEST(ComplexLinetype, ShapesComeFromTheStylesShapeFile) {
    Fixture f;
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(30, 0, 0));
    OdGiDisplayList list = f.draw(line.get(), f.linetype(f.shapeElement()));
    std::vector<std::vector<OdGePoint2d>> shapes;
    for (const auto& p : list.prims) {
        const OdGePoint2d* pts = list.points.data() + p.first;
        // A dash on a straight line has two points and the shape three, its start and the ends of
        // its two strokes, so the count tells them apart.
        if (p.kind == OdGiPrimitive::kPolyline && p.count == 3)
            shapes.emplace_back(pts, pts + 3);
    }
    ASSERT_EQ(1u, shapes.size()) << "one element in 30: at 12";
    // One unit east and one north, scaled by 3, from the end of the gap.
    EXPECT_NEAR(12, shapes[0][0].x, 1e-9);
    EXPECT_NEAR(0, shapes[0][0].y, 1e-9);
    // The stroke east runs from (12, 0) to (15, 0) and the one north ends at (15, 3).
    EXPECT_NEAR(15, shapes[0][1].x, 1e-9);
    EXPECT_NEAR(15, shapes[0][2].x, 1e-9);
    EXPECT_NEAR(3, shapes[0][2].y, 1e-9);
}

TEST(ComplexLinetype, AMissingShapeFileLeavesTheDashes) {
    Fixture f;
    OdDbTextStyleTableRecordPtr style =
        OdDbTextStyleTableRecord::cast(f.shapeStyle.openObject(OdDb::kForWrite));
    // Only the style's file name changes; the linetype still refers to the same style id, so its
    // element now asks for a file that isn't there.
    style->setFileName(OdString::fromUtf8((f.dir / "missing.shx").string()));
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(30, 0, 0));
    OdGiDisplayList list = f.draw(line.get(), f.linetype(f.shapeElement()));
    // No primitive takes the place of the shape, and the dash after it still starts at 20, so the
    // gaps keep their length.
    ASSERT_EQ(2u, list.prims.size()) << "the dashes 0-10 and 20-30 only";
    for (const auto& p : list.prims)
        EXPECT_EQ(2u, p.count);
}

}  // namespace
