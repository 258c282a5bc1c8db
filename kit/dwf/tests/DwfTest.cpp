// DWF written and read back, 2-D streams written by hand in both encodings, a DWFx package built here,
// and damaged or hostile files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/dwf/DwfExport.h"
#include "kit/dwf/DwfImport.h"
#include "kit/dwf/DwfPackage.h"
#include "kit/dwf/tests/DwfxFixture.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/runtime/RxVariantValue.h"

namespace fs = std::filesystem;

namespace {

// create_directories does nothing when the folder already exists, so each helper can call this
// without caring which test ran first. The folder is not emptied between tests, so files of an
// earlier run may still lie in it.
fs::path TempDir() {
    fs::path dir = fs::path(testing::TempDir()) / "kit_dwf";
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary: it is destroyed, and so flushed and closed, at the end of the write
// statement. The bytes are therefore on disk before the path is returned. Opening truncates, so a
// short file written over a longer one of the same name keeps none of its tail.
fs::path WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path p = TempDir() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened gives an
// empty string, not an error, so callers find out through their own checks on the content.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one import left behind. The result starts as a failure, counts is keyed by the exact class
// name of each entity, and entities keeps the order of the model space. The database pointer is
// held here so that the drawing lives as long as the entities looked at.
struct Imported {
    OdDwfImport::ImportResult result = OdDwfImport::fail;
    OdDbDatabasePtr db;
    std::map<std::string, int> counts;
    std::vector<OdDbEntityPtr> entities;
    template <class T>
    std::vector<OdSmartPtr<T>> all() const {
        // Selects by cast, not by class name, and keeps the order of entities, so lines[0] and
        // lines[1] in the tests are the first and second line in the model space.
        std::vector<OdSmartPtr<T>> out;
        for (const auto& e : entities)
            if (auto t = T::cast(e.get()))
                out.push_back(t);
        return out;
    }
};

// Runs the importer with the settings shared by the tests and collects what it put into the model
// space. It asserts nothing itself: the caller checks result, and the entities are gathered after
// a failed import too, which also walks whatever a damaged file left in the drawing.
Imported Import(const fs::path& file, int layout = -1) {
    odKitInitialize();
    Imported out;
    out.db = odDbCreateDatabase(true);
    OdDwfImportPtr importer = OdDwfImport::createObject();
    // The importer takes its input through this dictionary, so the properties have to be in place
    // before import() is called.
    OdRxDictionary* props = importer->properties();
    props->putAt(L"Database", out.db.get());
    props->putAt(L"DwfPath", OdRxVariantValue(OdString::fromUtf8(file.string())));
    props->putAt(L"PreserveColorIndices", OdRxVariantValue(true));
    // The palette is handed over as its address in a 64-bit integer, so the array must stay alive
    // until import() returns. It is what lets an RGB colour be matched to an index, as with the
    // pure green of the binary stream.
    props->putAt(L"DwgPalette", OdRxVariantValue(std::int64_t(reinterpret_cast<std::intptr_t>(odcmAcadPalette(0)))));
    // With the default of -1 the pages of a package are brought in together: the two pages of
    // two-pages.dwfx are counted in one model space.
    props->putAt(L"LayoutNumber", OdRxVariantValue(std::int32_t(layout)));
    props->putAt(L"ImportW3d", OdRxVariantValue(false));
    out.result = importer->import();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(out.db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
        out.entities.push_back(e);
        // Operator [] starts a new class at zero before the increment. It also means that a test
        // asking counts for an absent class reads 0 and gets an ordinary mismatch.
        ++out.counts[e->isA()->name().toUtf8()];
    }
    return out;
}

// Opens for write, because the callers append entities to the record; Import only reads it and
// opens it without that mode.
OdDbBlockTableRecordPtr ModelSpace(OdDbDatabase* db) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
}

// A drawing with one of each kind the writer carries: a line, a closed polyline, a circle, a solid
// hatch with a hole and a TrueType text.
OdDbDatabasePtr SampleDrawing() {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = ModelSpace(db.get());
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(db.get());
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(100, 0, 0));
    // Index 1 is red in the AutoCAD palette; the round trip checks for a red component of 255
    // rather than for the index.
    line->setColorIndex(1);
    ms->appendOdDbEntity(line.get());
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->setDatabaseDefaults(db.get());
    pl->addVertexAt(0, OdGePoint2d(0, 10));
    pl->addVertexAt(1, OdGePoint2d(40, 10));
    pl->addVertexAt(2, OdGePoint2d(40, 40));
    pl->setClosed(true);
    ms->appendOdDbEntity(pl.get());
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setDatabaseDefaults(db.get());
    circle->setCenter(OdGePoint3d(70, 30, 0));
    circle->setRadius(10);
    ms->appendOdDbEntity(circle.get());
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setDatabaseDefaults(db.get());
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    // The last argument holds one bulge per vertex, and zeros make the edges straight. The outer
    // square is 30 by 30, and the second loop, a 10 by 10 square inside it, lacks the external
    // flag and is the hole.
    hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                      {OdGePoint2d(0, 50), OdGePoint2d(30, 50), OdGePoint2d(30, 80), OdGePoint2d(0, 80)}, {0, 0, 0, 0});
    hatch->appendLoop(OdDbHatch::kPolyline,
                      {OdGePoint2d(10, 60), OdGePoint2d(20, 60), OdGePoint2d(20, 70), OdGePoint2d(10, 70)}, {0, 0, 0, 0});
    hatch->setColorIndex(3);
    ms->appendOdDbEntity(hatch.get());
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject(OdDb::kForWrite));
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
    style->setName(L"TT");
    style->setFont(L"DejaVu Sans", false, false, 0, 0);
    // The style must be in the table before the text is made, since the text refers to it by the
    // id that add returns.
    const OdDbObjectId styleId = styles->add(style.get());
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(db.get());
    text->setTextStyle(styleId);
    text->setPosition(OdGePoint3d(50, 60, 0));
    text->setHeight(5);
    // The Chinese characters make the round trip cover text outside ASCII, which the stream
    // carries as UTF-8.
    text->setTextString(L"Sheet 图纸");
    ms->appendOdDbEntity(text.get());
    return db;
}

TEST(Dwf, AWrittenPackageReadsBackWithEachKindOfGraphic) {
    // The same drawing goes through each encoding and must give the same result, so the
    // expectations below do not depend on the format. The format is part of the file name, which
    // leaves one file per encoding to look at after a failure.
    for (int format : {DwExportParams::kCompressedBinary, DwExportParams::kUncompressedBinary, DwExportParams::kAscii}) {
        SCOPED_TRACE(format);
        OdDbDatabasePtr db = SampleDrawing();
        const fs::path file = TempDir() / ("sample" + std::to_string(format) + ".dwf");
        DwExportParams params;
        params.database = db.get();
        params.dwfFileName = OdString::fromUtf8(file.string());
        params.format = format;
        OdDwfExport::createObject()->exportDwf(params);

        const std::string bytes = Slurp(file);
        // The 12 bytes of the header stand before the zip data. The whole file, header included,
        // is then given to readZipEntries, which has to cope with that prefix.
        ASSERT_EQ("(DWF V06.00)", bytes.substr(0, 12));
        std::map<std::string, std::string> entries;
        ASSERT_TRUE(readZipEntries(bytes, entries));
        ASSERT_TRUE(entries.count("manifest.xml"));
        EXPECT_NE(std::string::npos, entries["manifest.xml"].find("dwf:Manifest"));

        Imported got = Import(file);
        ASSERT_EQ(OdDwfImport::success, got.result);
        // The line, the polyline and the circle (as its polyline) come back as lines and polylines.
        EXPECT_EQ(1, got.counts["AcDbLine"]);
        // Two polylines: the closed triangle and the circle, which is written as a polyline.
        EXPECT_EQ(2, got.counts["AcDbPolyline"]);
        ASSERT_EQ(1, got.counts["AcDbHatch"]);
        EXPECT_EQ(2, got.all<OdDbHatch>()[0]->numLoops()) << "the hole stays a hole";
        auto texts = got.all<OdDbText>();
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(OdString(L"Sheet 图纸"), texts[0]->textString());
        // The tolerance of 1e-3 leaves room for rounding, since the writer puts coordinates on a
        // grid of integers and the reader scales them back.
        EXPECT_NEAR(50, texts[0]->position().x, 1e-3);
        EXPECT_NEAR(60, texts[0]->position().y, 1e-3);
        EXPECT_NEAR(5, texts[0]->height(), 1e-3);
        auto lines = got.all<OdDbLine>();
        EXPECT_NEAR(100, lines[0]->endPoint().x, 1e-3) << "coordinates survive the logical grid";
        EXPECT_EQ(255, lines[0]->color().red()) << "red as a colour";
    }
}

// The end points of the lines and polylines a drawing holds, and their box.
struct Drawn {
    std::vector<OdGePoint3d> points;
    OdGeExtents3d box;
};
// Collects from lines and polylines only; hatches, circles and texts add nothing to the box. With
// no such entity the box is never given a point, so a caller must check that points is not empty
// before relying on it.
Drawn DrawnPoints(const Imported& got) {
    Drawn out;
    for (const auto& line : got.all<OdDbLine>()) {
        out.points.push_back(line->startPoint());
        out.points.push_back(line->endPoint());
    }
    for (const auto& pl : got.all<OdDbPolyline>())
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            OdGePoint2d p;
            pl->getPointAt(i, p);
            out.points.emplace_back(p.x, p.y, 0);
        }
    for (const auto& p : out.points)
        out.box.addPoint(p);
    return out;
}

// The drawing written to DWF with the default settings and imported again.
Imported WrittenAndReadBack(OdDbDatabase* db, const std::string& name) {
    // The name is reused by callers that loop, and each export replaces the file of the round
    // before. Import has read the file by the time this returns.
    const fs::path file = TempDir() / name;
    DwExportParams params;
    params.database = db;
    params.dwfFileName = OdString::fromUtf8(file.string());
    OdDwfExport::createObject()->exportDwf(params);
    return Import(file);
}

// An absolute distance in drawing units, suited to drawings about 100 units wide like the ones
// here.
bool Near(const OdGePoint3d& a, const OdGePoint3d& b) {
    return a.distanceTo(b) < 1e-3;
}

// Rays and construction lines go out cut to the sheet, the drawing's extents: the DWF read back has the
// drawing's extents, with the piece of each infinite line that crosses them.
TEST(Dwf, RaysAndConstructionLinesAreCutToTheDrawingsExtents) {
    // Each case gives an infinite line and the two ends expected after cutting it to the frame,
    // 100 by 50. From (50, 25) in direction (1, 1) the top edge is met after 25 units each way, at
    // (75, 50). In direction (-1, -2) the bottom is met after 12.5 steps, at (37.5, 0). The last
    // line has its base point far outside, yet runs along y = x and so crosses from (0, 0) to (50,
    // 50).
    const struct {
        const char* name;
        bool xline;
        OdGePoint3d base;
        OdGeVector3d dir;
        OdGePoint3d from, to;
    } cases[] = {
        {"ray up to the right", false, {50, 25, 0}, {1, 1, 0}, {50, 25, 0}, {75, 50, 0}},
        {"ray steeply down to the left", false, {50, 25, 0}, {-1, -2, 0}, {50, 25, 0}, {37.5, 0, 0}},
        {"construction line across", true, {50, 25, 0}, {1, 0, 0}, {0, 25, 0}, {100, 25, 0}},
        {"construction line from far away", true, {1e6, 1e6, 0}, {1, 1, 0}, {0, 0, 0}, {50, 50, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        odKitInitialize();
        // A new drawing for each case, so that the line of one case cannot supply the end points
        // expected by the next.
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms = ModelSpace(db.get());
        // The drawing: a frame from (0, 0) to (100, 50).
        OdDbPolylinePtr frame = OdDbPolyline::createObject();
        frame->setDatabaseDefaults(db.get());
        for (const OdGePoint2d& p :
             {OdGePoint2d(0, 0), OdGePoint2d(100, 0), OdGePoint2d(100, 50), OdGePoint2d(0, 50)})
            frame->addVertexAt(frame->numVerts(), p);
        frame->setClosed(true);
        // The frame is the finite part of the drawing and fixes its extents. Without it there
        // would be nothing to cut the infinite line to.
        ms->appendOdDbEntity(frame.get());
        // Both branches must have one pointer type, hence the conversion. From here on rays and
        // construction lines are set up by the same calls.
        OdDbRayPtr ray = c.xline ? OdDbRayPtr(OdDbXline::createObject()) : OdDbRay::createObject();
        ray->setDatabaseDefaults(db.get());
        ray->setBasePoint(c.base);
        // The directions in the table are not of unit length, (1, 1, 0) for instance, so they are
        // normalised first.
        ray->setUnitDir(c.dir.normal());
        ms->appendOdDbEntity(ray.get());

        Imported got = WrittenAndReadBack(db.get(), "rays.dwf");
        ASSERT_EQ(OdDwfImport::success, got.result);
        const Drawn drawn = DrawnPoints(got);
        // The box must match on both corners: an uncut line, or a base point at 1e6 counted into
        // the extents, would push it outwards.
        EXPECT_TRUE(Near(drawn.box.minPoint(), OdGePoint3d(0, 0, 0)))
            << drawn.box.minPoint().x << " " << drawn.box.minPoint().y;
        EXPECT_TRUE(Near(drawn.box.maxPoint(), OdGePoint3d(100, 50, 0)))
            << drawn.box.maxPoint().x << " " << drawn.box.maxPoint().y;
        // The two ends are searched for separately among all points, so the test depends neither
        // on the direction in which the piece is written nor on whether it returns as a line or a
        // polyline.
        const bool from = std::any_of(drawn.points.begin(), drawn.points.end(),
                                      [&](const auto& p) { return Near(p, c.from); });
        const bool to = std::any_of(drawn.points.begin(), drawn.points.end(),
                                    [&](const auto& p) { return Near(p, c.to); });
        EXPECT_TRUE(from && to) << "the piece inside the extents comes back";
    }
}

// The same on a real drawing with rays and construction lines: read back, it has the extents the kit
// draws it with.
TEST(Dwf, ARealDrawingWithRaysReadsBackWithItsExtents) {
    const fs::path source = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    // The drawing is shared test data that may not be installed, so its absence skips the test
    // instead of failing it.
    if (!fs::exists(source))
        GTEST_SKIP() << "the shared drawings are missing: " << source;
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(source.string())));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    // The display list of the active layout's block is the reference: its extents come from the
    // kit's own drawing code, independent of the DWF export and import.
    OdGiDbVectorizer vectorizer(ctx.get());
    OdGiDisplayList list;
    vectorizer.drawBlock(db->getActiveLayoutBTRId(), list);
    ASSERT_TRUE(list.hasExtents());

    Imported got = WrittenAndReadBack(db.get(), "example_2018.dwf");
    ASSERT_EQ(OdDwfImport::success, got.result);
    const Drawn drawn = DrawnPoints(got);
    // Must come before the box is read, since a box without points has no meaningful corners.
    ASSERT_FALSE(drawn.points.empty());
    // One percent of the longer side: a drawing of 200 by 100 may differ by 2 units at each edge.
    // The two boxes are not built from the same things, as drawn covers only vertices of lines and
    // polylines.
    const double tolerance = 0.01 * std::max(list.xmax - list.xmin, list.ymax - list.ymin);
    EXPECT_NEAR(list.xmin, drawn.box.minPoint().x, tolerance);
    EXPECT_NEAR(list.ymin, drawn.box.minPoint().y, tolerance);
    EXPECT_NEAR(list.xmax, drawn.box.maxPoint().x, tolerance);
    EXPECT_NEAR(list.ymax, drawn.box.maxPoint().y, tolerance);
}

TEST(Dwf, OnlyVersionSixIsWrittenAndAFailedWriteThrows) {
    OdDbDatabasePtr db = SampleDrawing();
    DwExportParams params;
    params.database = db.get();
    params.dwfFileName = OdString::fromUtf8((TempDir() / "v55.dwf").string());
    params.version = 550;
    EXPECT_THROW(OdDwfExport::createObject()->exportDwf(params), OdError);
    // The version is put right before the path is made wrong, so each of the two exceptions can
    // have one cause only.
    params.version = 600;
    // The export must not create the missing folder. TempDir() makes only its own folder, so this
    // one stays absent.
    params.dwfFileName = OdString::fromUtf8((TempDir() / "no such folder" / "x.dwf").string());
    EXPECT_THROW(OdDwfExport::createObject()->exportDwf(params), OdError);
}

// Gives the zlib format, with its header and checksum. The variable size goes in as the room
// available, the worst case from compressBound, and comes out as the length used, to which the
// string is then cut.
std::string Deflate(const std::string& in) {
    uLongf size = compressBound(uLong(in.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()));
    out.resize(size);
    return out;
}

// A DWF 6 package around one stream, described by a manifest and a section descriptor.
std::string Package(const std::string& stream) {
    // The string passed in becomes the prefix in front of the zip data. The stream argument may be
    // plain text, binary or already compressed, as it is stored as the content of an entry without
    // being looked at.
    DwfZipWriter zip("(DWF V06.00)");
    zip.add("manifest.xml", "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\"><dwf:Sections/></dwf:Manifest>");
    // The href in the descriptor has to equal the name of the entry added after it, as it is the
    // link from the page to its stream.
    zip.add("s/descriptor.xml",
            "<ePlot:Page xmlns:ePlot=\"DWF-ePlot:1.0\"><dwf:Resources xmlns:dwf=\"DWF-Manifest:6.0\">"
            "<dwf:GraphicResource role=\"2d streaming graphics\" mime=\"application/x-w2d\" href=\"s/graphics.w2d\"/>"
            "</dwf:Resources></ePlot:Page>");
    zip.add("s/graphics.w2d", stream);
    // The package is closed before its bytes are taken, so that data() returns a complete zip with
    // its directory.
    zip.close();
    return zip.data();
}

// The bytes are copied in the order of the machine, which gives the little-endian numbers of the
// stream on a little-endian host. Callers name T explicitly because it sets the width: a bare 5
// would be an int and take four bytes instead of two.
template <class T>
std::string Bin(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST(Dwf, HandWrittenStreamsInBothEncodingsImportToWhatTheyDraw) {
    // ASCII forms, with an extended opcode the reader does not know and an indexed colour.
    const std::string ascii =
        "(W2D V06.00)(Units \"mm\" (10 0 0 0 0 10 0 0 0 0 1 0 0 0 0 1))\n"
        "(Viewport \"v\" (Nested \"x\"))\n"
        "C 1\nL 0,0 100,0\n"
        "C 0,0,255,255\nP 3 0,100 100,100 100,200\n"
        "Y 3 200,0 300,0 300,100\n"
        "F P 3 400,0 500,0 500,100 f\n"
        "R 600,600 50\n"
        "(Font \"DejaVu Sans\" 40 16384 1024)(Text 10,20 \"left \\\"quoted\\\"\")\n";
    // Binary forms: absolute and relative lines, 16- and 32-bit polylines and polygons, circles, RGBA and
    // indexed colours, and an extended binary opcode to skip.
    std::string binary = "(W2D V06.00)";
    // The length of 4 is given because the literal contains zero bytes, at the first of which an
    // ordinary conversion would stop.
    binary += char(0x03) + std::string("\x00\xFF\x00\xFF", 4);
    binary += char(0x0C) + Bin<std::int32_t>(0) + Bin<std::int32_t>(0) + Bin<std::int32_t>(10) + Bin<std::int32_t>(0);
    // Offsets accumulate: the line before ended at (10, 0), so (5, 5) starts this one at (15, 5)
    // and (10, 0) ends it at (25, 5).
    binary += 'l' + Bin<std::int16_t>(5) + Bin<std::int16_t>(5) + Bin<std::int16_t>(10) + Bin<std::int16_t>(0);
    binary += 'p' + std::string(1, char(3)) + Bin<std::int16_t>(0) + Bin<std::int16_t>(10) + Bin<std::int16_t>(10) +
              Bin<std::int16_t>(0) + Bin<std::int16_t>(0) + Bin<std::int16_t>(10);
    // The size counts what follows it: two bytes of opcode, three of data and the closing brace
    // make 6. A wrong size would make the reader resume in the middle of the next opcode.
    binary += '{' + Bin<std::int32_t>(6) + Bin<std::uint16_t>(0x1234) + "abc}";
    binary += 'y' + std::string(1, char(3)) + Bin<std::int16_t>(1) + Bin<std::int16_t>(1) + Bin<std::int16_t>(5) +
              Bin<std::int16_t>(0) + Bin<std::int16_t>(0) + Bin<std::int16_t>(5);
    binary += 'c' + std::string(1, char(5));
    binary += char(0x12) + Bin<std::int32_t>(0) + Bin<std::int32_t>(0) + Bin<std::uint32_t>(7);
    binary += 'r' + Bin<std::int16_t>(0) + Bin<std::int16_t>(0) + Bin<std::uint16_t>(3);
    // A polyline of 300 points: the count does not fit a byte.
    binary += char(0x10) + std::string(1, char(0)) + Bin<std::uint16_t>(300 - 256);
    // Each offset moves x by 1 and y down and up in turn, so the line zigzags and ends 300 to the
    // right at the height where it began.
    for (int i = 0; i < 300; ++i)
        binary += Bin<std::int32_t>(1) + Bin<std::int32_t>(i % 2 ? 1 : -1);

    // The expected counts follow the opcodes. In the ASCII stream the two hatches are the Y
    // polygon and the P drawn between F and f. In the binary one 'p' and 0x10 give the two
    // polylines and 'y' the hatch. The single-stream file swaps the 12 characters of the W2D
    // header for a DWF header and has no zip around it.
    struct Case {
        const char* name;
        std::string file;
        std::map<std::string, int> counts;
    } cases[] = {
        {"ascii", Package(ascii), {{"AcDbLine", 1}, {"AcDbPolyline", 1}, {"AcDbHatch", 2}, {"AcDbCircle", 1}, {"AcDbText", 1}}},
        {"binary, stream compressed", Package(Deflate(binary)),
         {{"AcDbLine", 2}, {"AcDbPolyline", 2}, {"AcDbHatch", 1}, {"AcDbCircle", 2}}},
        {"single-stream file", "(DWF V00.55)" + ascii.substr(12),
         {{"AcDbLine", 1}, {"AcDbPolyline", 1}, {"AcDbHatch", 2}, {"AcDbCircle", 1}, {"AcDbText", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Imported got = Import(WriteFile("hand.dwf", c.file));
        ASSERT_EQ(OdDwfImport::success, got.result);
        // Whole maps are compared, so an entity of an unexpected class fails the test just as a
        // missing one does.
        EXPECT_EQ(c.counts, got.counts);
    }
    Imported a = Import(WriteFile("ascii.dwf", Package(ascii)));
    auto lines = a.all<OdDbLine>();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NEAR(10, lines[0]->endPoint().x, 1e-9) << "logical 100 at 10 per unit";
    EXPECT_EQ(1, lines[0]->color().colorIndex()) << "an indexed colour keeps its index";
    auto circles = a.all<OdDbCircle>();
    ASSERT_EQ(1u, circles.size());
    // The radius is scaled by the Units matrix as the coordinates are: 50 / 10 = 5.
    EXPECT_NEAR(5, circles[0]->radius(), 1e-9);
    auto texts = a.all<OdDbText>();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(OdString(L"left \"quoted\""), texts[0]->textString());
    // The Font opcode gives the rotation as 16384, a quarter of 65536 for the full circle, hence a
    // right angle.
    EXPECT_NEAR(M_PI / 2, texts[0]->rotation(), 1e-6);

    Imported b = Import(WriteFile("binary.dwf", Package(Deflate(binary))));
    auto blines = b.all<OdDbLine>();
    ASSERT_EQ(2u, blines.size());
    // The binary stream has no Units opcode, so logical numbers are compared directly as drawing
    // units.
    EXPECT_NEAR(15, blines[1]->startPoint().x, 1e-9) << "relative to the end of the line before";
    EXPECT_NEAR(25, blines[1]->endPoint().x, 1e-9);
    EXPECT_EQ(3, blines[0]->color().colorIndex()) << "pure green is the palette's green";
}

TEST(Dwf, ADwfxPackageImportsItsFixedPage) {
    const fs::path dwfx = WriteFile("page.dwfx", np_test::DwfxPackage());
    Imported got = Import(dwfx);
    ASSERT_EQ(OdDwfImport::success, got.result);
    EXPECT_EQ(2, got.counts["AcDbPolyline"]);
    EXPECT_EQ(1, got.counts["AcDbHatch"]);
    auto hatches = got.all<OdDbHatch>();
    ASSERT_EQ(1u, hatches.size());
    OdGePoint3dArray loop;
    hatches[0]->getLoopPoints(0, loop);
    ASSERT_FALSE(loop.empty());
    // (50, 40) on a page 300 high, y up, at 25.4 / 96 mm per unit.
    double xmin = 1e9, ymax = -1e9;
    // The smallest x and the largest y give the upper left corner of the filled shape whatever
    // vertex the loop starts at.
    for (const auto& p : loop)
        xmin = std::min(xmin, p.x), ymax = std::max(ymax, p.y);
    EXPECT_NEAR(50 * 25.4 / 96, xmin, 1e-6);
    // The page measures y downwards and the drawing upwards, so 40 from the top of a page of 300
    // becomes 260, or about 68.79 mm.
    EXPECT_NEAR((300 - 40) * 25.4 / 96, ymax, 1e-6);
}

// Damaged and hostile packages: the importer's error, never a crash, a hang or a file written.
TEST(Dwf, DamagedAndHostileFilesGiveAnError) {
    OdDbDatabasePtr db = SampleDrawing();
    const fs::path written = TempDir() / "good.dwf";
    DwExportParams params;
    params.database = db.get();
    params.dwfFileName = OdString::fromUtf8(written.string());
    params.format = DwExportParams::kAscii;
    OdDwfExport::createObject()->exportDwf(params);
    const std::string good = Slurp(written);
    const std::string dwfx = np_test::DwfxPackage();

    // The last entry is a zip end record alone: its signature and 18 zero bytes, 22 in all, which
    // is a well-formed archive without entries.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"header only", "(DWF V06.00)"}, {"garbage", std::string(3000, '\x17')},
        {"zip of nothing", "(DWF V06.00)PK\x05\x06" + std::string(18, '\0')}};
    for (const std::string* source : {&good, &dwfx})
        for (std::size_t cut : {source->size() / 4, source->size() / 2, source->size() - 10})
            files.emplace_back("cut", source->substr(0, cut));
    // The seed is fixed and the standard defines the output of mt19937, so the same bits are
    // flipped in every run and a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 60; ++i) {
        // Odd rounds damage the DWF and even ones the DWFx, 30 copies each, with up to six bits
        // changed per copy.
        std::string flipped = i % 2 ? good : dwfx;
        for (int k = 0; k < 6; ++k)
            flipped[random() % flipped.size()] ^= char(1 << (random() % 8));
        files.emplace_back("flipped", flipped);
    }
    // An entry that inflates far beyond the limit, and one whose name climbs out of any folder.
    {
        DwfZipWriter bomb("(DWF V06.00)");
        bomb.add("manifest.xml", "<x/>");
        bomb.add("s/descriptor.xml", "<x/>");
        // 300u << 20 is 300 MiB of spaces, which deflate packs into a tiny fraction of that; the
        // check below keeps the packed file under 2 MiB. The stream header in front makes the
        // entry look like a real one.
        bomb.add("s/big.w2d", "(W2D V06.00)" + std::string(300u << 20, ' '));
        bomb.close();
        files.emplace_back("bomb", bomb.data());
        EXPECT_LT(bomb.data().size(), 2u << 20) << "small on disk";
    }
    {
        DwfZipWriter escape("(DWF V06.00)");
        escape.add("../../escaped.w2d", "(W2D V06.00)L 0,0 10,10");
        escape.close();
        files.emplace_back("escape", escape.data());
    }
    // Numbers no coordinate can hold (found by the fuzzer: the text-to-number conversion threw).
    files.emplace_back("huge number", Package("(W2D V06.00)L 99999999999999999999,0 1,1\nL 0,0 5,5"));
    // Too large even for 64 bits, and only one point follows, so the count cannot be taken as the
    // number of points to expect.
    files.emplace_back("huge count", Package("(W2D V06.00)P 9999999999999999999999 1,1"));
    // Getting through the loop is the main check: a crash or a hang in one import ends the run,
    // and SCOPED_TRACE names the kind of file in a failed expectation.
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        Imported got = Import(WriteFile("hostile.dwf", bytes));
        // Only these four must be refused. A flipped bit may hit a byte that does not matter, and
        // a stream with one bad number may still yield graphics, so for the others either result
        // is accepted.
        if (name == "empty" || name == "garbage" || name == "bomb" || name == "header only") {
            EXPECT_NE(OdDwfImport::success, got.result);
        }
    }
    // The entry's name is followed from the folder the package was read from, and the next line
    // looks in the working directory, in case the name was stripped of its folders and written
    // there.
    EXPECT_FALSE(fs::exists(TempDir() / ".." / ".." / "escaped.w2d"));
    EXPECT_FALSE(fs::exists("escaped.w2d"));
}

// The fuzz seeds are written by Python's own zip and zlib, not by our writer: each intact one imports to
// what it draws, so the fuzzer starts from files the reader understands.
TEST(Dwf, TheFuzzSeedsFromAnotherZipWriterImportToWhatTheyDraw) {
    const fs::path seeds = fs::path(NP_SOURCE_DIR) / "kit" / "dwf" / "fuzz" / "seeds";
    const std::map<std::string, int> ascii = {
        {"AcDbLine", 1}, {"AcDbPolyline", 1}, {"AcDbHatch", 2}, {"AcDbCircle", 1}, {"AcDbText", 1}};
    const std::pair<const char*, std::map<std::string, int>> cases[] = {
        {"ascii-stream.dwf", ascii},
        {"single-stream.dwf", ascii},
        {"binary-compressed-stream.dwf", {{"AcDbLine", 2}, {"AcDbPolyline", 1}, {"AcDbHatch", 1}, {"AcDbCircle", 2}}},
        // Page 1: a frame, a curve and a filled rectangle; page 2: one path of two figures.
        {"two-pages.dwfx", {{"AcDbPolyline", 4}, {"AcDbHatch", 1}}},
    };
    for (const auto& [name, counts] : cases) {
        SCOPED_TRACE(name);
        // The seeds belong to the source tree, so a missing one fails the test, unlike the shared
        // drawing above, whose absence only skips.
        ASSERT_TRUE(fs::exists(seeds / name));
        Imported got = Import(seeds / name);
        ASSERT_EQ(OdDwfImport::success, got.result);
        // For the two-page seed the four polylines are the frame and the curve of the first page
        // and the two figures of the second; the hatch is the filled rectangle.
        EXPECT_EQ(counts, got.counts);
    }
}

}  // namespace
