/*
 * Imports small PDFs through the importer's public calls and checks the entities, coordinates and
 * result codes that come out. Most tests pass bytes to WriteFile and the path to Import, which
 * makes a new drawing and importer, runs the three loading steps in order, stops at the first that
 * fails and gathers the model space. The tests then pick entities by class from the returned
 * Imported. Expected positions are written in PDF points times kMm, so they can be compared with
 * the operators in the page's content.
 */
#include "kit/pdfimport/PdfImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRasterImageDef.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/gi/GiUnderlay.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kit/render/RenderDatabase.h"
#include "kit/runtime/RxVariantValue.h"
#include "platform/gdi/ImageCodec.h"

namespace fs = std::filesystem;

namespace {

// Millimetres in one PDF point, 1/72 inch: about 0.3528, so 10 points are 3.528 mm.
constexpr double kMm = 25.4 / 72.0;

// Can be called as often as needed, since create_directories accepts a folder that exists.
fs::path TempDir() {
    fs::path dir = fs::path(testing::TempDir()) / "pdfimport";
    fs::create_directories(dir);
    return dir;
}

fs::path WriteFile(const std::string& name, const std::string& bytes) {
    fs::path p = TempDir() / name;
    // Binary, because a PDF's cross-reference table counts bytes and a changed line end would
    // shift them. The temporary stream closes at the end of the statement, so the file is complete
    // before the importer opens it; a file of the same name is replaced.
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

// What one import gave. The three results start as fail, so a step that was never reached reads as
// fail too. The drawing is kept beside its entities because tests go on to open objects by id,
// such as a text's style or an image's definition.
struct Imported {
    OdDbDatabasePtr db;
    OdPdfImport::ImportResult load = OdPdfImport::fail, page = OdPdfImport::fail, result = OdPdfImport::fail;
    std::vector<OdDbEntityPtr> entities;
    // Matches the exact class name, unlike all below, whose cast also accepts classes derived from
    // T.
    int count(const wchar_t* cls) const {
        int n = 0;
        for (const auto& e : entities)
            n += e->isA()->name() == OdString(cls);
        return n;
    }
    template <class T>
    std::vector<OdSmartPtr<T>> all() const {
        std::vector<OdSmartPtr<T>> out;
        for (const auto& e : entities)
            if (auto t = T::cast(e.get()))
                out.push_back(t);
        return out;
    }
};

// Runs a whole import of one page into a new drawing. A property named in flags is set; the
// clipping properties not named keep the importer's defaults.
Imported Import(const fs::path& pdf, int page = 1, std::map<std::wstring, bool> flags = {}) {
    odKitInitialize();
    Imported out;
    out.db = odDbCreateDatabase(true);
    OdPdfImportPtr importer = OdPdfImport::createObject();
    OdRxDictionary* props = importer->properties();
    props->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(pdf.string())));
    props->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(page)));
    // With the page's corner at the origin, model coordinates are simply page points times kMm.
    props->putAt(L"InsertionPointX", OdRxVariantValue(0.0));
    props->putAt(L"InsertionPointY", OdRxVariantValue(0.0));
    props->putAt(L"ImageFolder", OdRxVariantValue(OdString::fromUtf8((TempDir() / "images").string())));
    for (const auto& [key, value] : flags)
        props->putAt(key.c_str(), OdRxVariantValue(value));
    props->putAt(L"Database", out.db.get());
    out.load = importer->loadDocument();
    // An early return leaves the later results at fail and the entities empty, so a test can tell
    // which step stopped.
    if (out.load != OdPdfImport::success)
        return out;
    out.page = importer->loadPage();
    if (out.page != OdPdfImport::success)
        return out;
    out.result = importer->import();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(out.db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        out.entities.push_back(OdDbEntity::cast(id.openObject()));
    return out;
}

// A page with one of each thing a PDF draws: a red line 2 pt wide, a blue Bezier, a black filled square,
// Helvetica text, a 2 x 1 picture, and a line that lies outside its clip.
const char* kMixedPage =
    "1 0 0 RG 2 w 10 10 m 100 10 l S\n"
    "0 0 1 RG 0.5 w 10 50 m 30 80 60 80 80 50 c S\n"
    "0 g 10 100 m 60 100 l 60 150 l 10 150 l h f\n"
    "BT /F1 12 Tf 100 200 Td (Hello World) Tj ET\n"
    "q 20 0 0 10 150 300 cm BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID FF000000FF00> EI Q\n"
    "q 0 0 50 50 re W n 0 1 0 RG 300 300 m 390 390 l S Q\n";

TEST(PdfImport, EachKindOfPageContentBecomesItsEntity) {
    const fs::path pdf = WriteFile("mixed.pdf", np_test::MakePdf({kMixedPage}));
    Imported got = Import(pdf);
    ASSERT_EQ(OdPdfImport::success, got.result);

    auto lines = got.all<OdDbLine>();
    ASSERT_EQ(1u, lines.size()) << "the clipped-away line is left out";
    EXPECT_NEAR(10 * kMm, lines[0]->startPoint().x, 1e-4);
    // Also proves that the page is not turned upside down: measured from the top of this 500 point
    // page the line would lie at 490 points.
    EXPECT_NEAR(10 * kMm, lines[0]->startPoint().y, 1e-4) << "the page's lower-left corner at the origin";
    EXPECT_NEAR(100 * kMm, lines[0]->endPoint().x, 1e-4);
    EXPECT_EQ(OdDb::kLnWt070, lines[0]->lineWeight()) << "2 pt is 0.71 mm";
    // The red stroke must arrive as a true colour, whereas the black square below gets a colour
    // index.
    EXPECT_EQ(OdCmEntityColor::kByColor, lines[0]->color().colorMethod());
    EXPECT_EQ(255, lines[0]->color().red());

    auto splines = got.all<OdDbSpline>();
    ASSERT_EQ(1u, splines.size());
    auto curve = splines[0]->toGeCurve();
    ASSERT_TRUE(curve);
    // The Bezier's middle: (1/8)(P0 + 3 P1 + 3 P2 + P3).
    const OdGePoint3d mid = curve->evalPoint(0.5 * (curve->getInterval().lowerBound() + curve->getInterval().upperBound()));
    // x is 360 / 8 = 45 points or 15.875 mm, y is 580 / 8 = 72.5 points or 25.576 mm. The middle
    // of the spline's interval meets this point because the four control points are kept; a curve
    // fitted in another way could miss it.
    EXPECT_NEAR((10 + 90 + 180 + 80) / 8.0 * kMm, mid.x, 1e-4);
    EXPECT_NEAR((50 + 240 + 240 + 50) / 8.0 * kMm, mid.y, 1e-4);

    auto hatches = got.all<OdDbHatch>();
    ASSERT_EQ(1u, hatches.size());
    // Index 7 is shown dark or light to contrast with the background, so black ink stays visible
    // on a dark screen.
    EXPECT_EQ(7, hatches[0]->color().colorIndex()) << "black reads as the foreground";
    EXPECT_EQ(1, hatches[0]->numLoops());

    auto texts = got.all<OdDbText>();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(OdString(L"Hello World"), texts[0]->textString());
    EXPECT_NEAR(100 * kMm, texts[0]->position().x, 1e-4);
    EXPECT_NEAR(200 * kMm, texts[0]->position().y, 1e-4);
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(texts[0]->textStyle().openObject());
    ASSERT_TRUE(style);
    EXPECT_NE(std::wstring::npos, std::wstring(style->getName().c_str()).find(L"Helvetica"));
    // A range, since a drawing's text height measures the capitals and a PDF's font size the whole
    // type: 12 points are 4.23 mm, and the height must lie between 2.12 and 4.23 mm.
    EXPECT_GT(texts[0]->height(), 12 * kMm * 0.5);
    EXPECT_LT(texts[0]->height(), 12 * kMm);

    auto images = got.all<OdDbRasterImage>();
    ASSERT_EQ(1u, images.size());
    // The matrix 20 0 0 10 150 300 puts the unit square of the picture at (150, 300), 20 points
    // wide and 10 high.
    EXPECT_NEAR(150 * kMm, images[0]->origin().x, 1e-4);
    EXPECT_NEAR(300 * kMm, images[0]->origin().y, 1e-4);
    // uVector spans one pixel, so it is multiplied by the pixels across to give the full width:
    // two pixels of 10 points each make 20.
    EXPECT_NEAR(20 * kMm, images[0]->uVector().length() * images[0]->imageSize().x, 1e-4);
    OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(images[0]->imageDefId().openObject());
    ASSERT_TRUE(def);
    EXPECT_TRUE(fs::exists(def->sourceFileName().toUtf8())) << "the picture was written as a file";
}

TEST(PdfImport, ClippingPropertiesDecideWhatOutsideTheClipAndPageKeeps) {
    const std::string page =
        "q 0 0 50 50 re W n 300 300 m 390 390 l S Q\n"  // inside the page, outside its clip
        "500 10 m 600 10 l S\n";                         // beyond the page's right edge
    const fs::path pdf = WriteFile("clips.pdf", np_test::MakePdf({page}));
    // The first line is removed by its clip, the second by the page's edge, each under its own
    // property. Both on leaves 0 lines, both off 2, and one alone leaves the line that the other
    // would have removed.
    struct Case {
        bool clip, border;
        int lines;
    } cases[] = {{true, true, 0}, {false, true, 1}, {false, false, 2}, {true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " border " << c.border);
        Imported got = Import(pdf, 1, {{L"UseClipping", c.clip}, {L"UsePageBorderClipping", c.border}});
        // Asked of each case, so a page whose content is clipped away entirely still counts as
        // imported.
        EXPECT_EQ(OdPdfImport::success, got.result);
        EXPECT_EQ(c.lines, got.count(L"AcDbLine"));
    }
}

TEST(PdfImport, ThePagesWhitePaperIsLeftOutAndBlackIsTheForeground) {
    // Tells paper from drawn areas by colour and size. White over the whole page, or over 300 x
    // 400 of its 400 x 500 points (60 percent), is dropped, even when painted after the line. A
    // white box of 40 x 50 points (1 percent) is kept, and so is a page filled with dark or light
    // grey.
    struct Case {
        const char* name;
        std::string page;
        int hatches;
    } cases[] = {
        {"bare page", "0 G 10 10 m 100 10 l S", 0},
        {"white paper", "1 g 0 0 400 500 re f 0 G 10 10 m 100 10 l S", 0},
        {"small white box", "1 g 0 0 40 50 re f 0 G 10 10 m 100 10 l S", 1},
        {"dark paper", "0.1 g 0 0 400 500 re f 0 G 10 10 m 100 10 l S", 1},
        {"white panel over most of the page", "0 G 10 10 m 100 10 l S 1 g 20 20 300 400 re f", 0},
        {"light grey paper", "0.8 g 0 0 400 500 re f 0 G 10 10 m 100 10 l S", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Imported got = Import(WriteFile("paper.pdf", np_test::MakePdf({c.page})));
        auto lines = got.all<OdDbLine>();
        ASSERT_EQ(1u, lines.size());
        // The black line must be index 7 in each case, on dark paper too.
        EXPECT_EQ(7, lines[0]->color().colorIndex());
        EXPECT_EQ(c.hatches, got.count(L"AcDbHatch"));
    }
}

TEST(PdfImport, WhatReachesOutOfItsClipIsCutAtTheClipsEdge) {
    // A clip 100 x 100 from (50, 50): a line through it, a square half in it, a curve leaving it.
    const std::string page =
        "q 50 50 100 100 re W n "
        "0 G 0 100 m 200 100 l S "
        "0 g 100 60 100 20 re f "
        "0 G 60 60 m 60 120 200 120 200 60 c S Q";
    Imported got = Import(WriteFile("cut.pdf", np_test::MakePdf({page})));
    ASSERT_EQ(OdPdfImport::success, got.result);
    auto lines = got.all<OdDbLine>();
    ASSERT_EQ(1u, lines.size());
    // The line runs from x = 0 to 200 at y = 100 and the clip spans 50 to 150, so both ends move
    // while its direction stays.
    EXPECT_NEAR(50 * kMm, lines[0]->startPoint().x, 1e-4);
    EXPECT_NEAR(150 * kMm, lines[0]->endPoint().x, 1e-4);
    auto hatches = got.all<OdDbHatch>();
    ASSERT_EQ(1u, hatches.size());
    OdGePoint3dArray loop;
    hatches[0]->getLoopPoints(0, loop);
    // Starts far below any real coordinate, so an empty loop fails the check instead of passing
    // it.
    double xmax = -1e9;
    for (const auto& p : loop)
        xmax = std::max(xmax, p.x);
    EXPECT_NEAR(150 * kMm, xmax, 1e-4) << "the square ends at the clip";
    auto polylines = got.all<OdDbPolyline>();
    // A Bezier that is cut no longer stays a spline but becomes a polyline. This one climbs only
    // to y = 105 at its middle, inside the clip, so it leaves through the right edge at x = 150
    // and nowhere else.
    ASSERT_EQ(1u, polylines.size()) << "the curve, cut where it leaves the clip";
    OdGeExtents3d ext;
    ASSERT_EQ(eOk, polylines[0]->getGeomExtents(ext));
    EXPECT_LE(ext.maxPoint().x, 150 * kMm + 1e-4);
    // The lower bound catches a curve cut too early: it must reach within one point of the edge.
    EXPECT_GT(ext.maxPoint().x, 149 * kMm);
}

TEST(PdfImport, AGradientComesInAsAPictureOfItInsideItsClip) {
    // Runs from red at x = 0 to blue at x = 200, exactly the width of the clip, so the picture's
    // two ends show the pure colours.
    const std::string shading =
        "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";
    // The sh operator fills the current clip and has no outline of its own, so the clip alone
    // gives the picture its size.
    Imported got = Import(WriteFile("shade.pdf", np_test::MakePdf({"q 0 0 200 100 re W n /Sh0 sh Q"}, 400, 500, shading)));
    ASSERT_EQ(OdPdfImport::success, got.result);
    auto images = got.all<OdDbRasterImage>();
    ASSERT_EQ(1u, images.size());
    EXPECT_NEAR(0, images[0]->origin().x, 1e-3);
    EXPECT_NEAR(200 * kMm, images[0]->uVector().length() * images[0]->imageSize().x, 1e-3) << "the clip's width";
    EXPECT_NEAR(100 * kMm, images[0]->vVector().length() * images[0]->imageSize().y, 1e-3);
    OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(images[0]->imageDefId().openObject());
    std::ifstream in(def->sourceFileName().toUtf8(), std::ios::binary);
    // The extra parentheses round the first argument keep the line from being read as a function
    // declaration.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    np::gdi::DecodedImage picture;
    ASSERT_EQ(np::gdi::ImageStatus::Ok, np::gdi::DecodeImage(png.data(), png.size(), picture));
    // Samples the middle row one pixel in from each side, as the outermost pixels may be blended
    // with what lies outside. Pixels hold red in bits 16 to 23 and blue in the lowest eight, so
    // pure red gives 255 after the shift and 0 under the mask.
    const std::uint32_t left = picture.pixels[std::size_t(picture.height / 2) * picture.width + 1];
    const std::uint32_t right = picture.pixels[std::size_t(picture.height / 2) * picture.width + picture.width - 2];
    EXPECT_GT((left >> 16) & 0xFF, 200u) << "red at the start";
    EXPECT_LT(left & 0xFF, 40u);
    EXPECT_GT(right & 0xFF, 200u) << "blue at the end";
    EXPECT_LT((right >> 16) & 0xFF, 40u);
}

// A round trip: the kit writes its own drawing as a PDF and the importer reads it back.
TEST(PdfImport, ChineseTextFromAnEmbeddedFontStaysText) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(db.get());
    text->setPosition(OdGePoint3d(0, 0, 0));
    text->setHeight(10);
    text->setTextString(L"中文测试");
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(text.get());
    const fs::path pdf = TempDir() / "chinese.pdf";
    ASSERT_EQ(eOk, odRenderDatabaseToPdf(db.get(), pdf.string(), 400, 200));
    Imported got = Import(pdf);
    ASSERT_EQ(OdPdfImport::success, got.result);
    std::wstring all;
    // The pieces are joined first, so the test holds whether the four characters arrive as one
    // text or several.
    for (const auto& t : got.all<OdDbText>())
        all += t->textString().c_str();
    EXPECT_NE(std::wstring::npos, all.find(L"中文测试")) << OdString(all.c_str()).toUtf8();
}

TEST(PdfImport, PagesAndTheirSizesComeFromTheDocument) {
    odKitInitialize();
    // The second page has an empty content stream: it exists but draws nothing.
    const fs::path pdf = WriteFile("three.pdf", np_test::MakePdf({"0 g 1 1 m 2 2 l S", "", "0 g 1 1 m 2 2 l S"}, 300, 150));
    OdPdfImportPtr importer = OdPdfImport::createObject();
    importer->properties()->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(pdf.string())));
    ASSERT_EQ(OdPdfImport::success, importer->loadDocument());
    EXPECT_EQ(3, importer->pageCount());
    // The numbers just outside the valid 1 to 3. The load of page 2 that follows shows that a
    // refused number does not spoil the opened document.
    for (int page : {0, 4}) {
        importer->properties()->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(page)));
        EXPECT_EQ(OdPdfImport::invalid_page_number, importer->loadPage()) << page;
    }
    importer->properties()->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(2)));
    ASSERT_EQ(OdPdfImport::success, importer->loadPage());
    // 300 points are 105.83 mm and 150 points 52.92 mm.
    EXPECT_NEAR(300 * kMm, importer->pageWidth(), 1e-4);
    EXPECT_NEAR(150 * kMm, importer->pageHeight(), 1e-4);
    // Loading needs no target; only import asks for one.
    EXPECT_EQ(OdPdfImport::bad_database, importer->import()) << "no target drawing given";
    // The page tree claims two pages, so number 2 is in range and the failure comes from loading
    // the page. That is why the result is bad_file and not invalid_page_number.
    const fs::path holed = WriteFile("holed.pdf", np_test::MakePdf({"0 g 1 1 m 2 2 l S", np_test::kMissingPage}));
    EXPECT_EQ(OdPdfImport::bad_file, Import(holed, 2).page) << "a page the file lacks is no blank page";
    // The counterpart of the holed file: nothing to draw is success with no entities, not
    // no_objects_imported.
    Imported blank = Import(pdf, 2);
    EXPECT_EQ(OdPdfImport::success, blank.result) << "a blank page is a page read well";
    EXPECT_TRUE(blank.entities.empty());
}

// The fuzz seeds, written by hand in another way than the files above: a rotated second page, a
// compressed content stream with a compressed picture, and Chinese text in the standard Chinese font
// that is not embedded, so its characters come through its predefined character map.
TEST(PdfImport, TheFuzzSeedsImportToWhatTheyDraw) {
    // Taken from the source tree, so the files the fuzzer starts from are also checked for what
    // they contain.
    const fs::path seeds = fs::path(NP_SOURCE_DIR) / "kit" / "pdfimport" / "fuzz" / "seeds";
    auto texts = [](const Imported& got) {
        std::wstring all;
        // The bar keeps neighbouring texts apart, so a match proves that the words lie within one
        // entity. "Plan " and "A-1" as two texts would give "Plan |A-1|" and fail.
        for (const auto& t : got.all<OdDbText>())
            all += std::wstring(t->textString().c_str()) + L"|";
        return all;
    };
    Imported vectors = Import(seeds / "vectors.pdf");
    ASSERT_EQ(OdPdfImport::success, vectors.result);
    EXPECT_EQ(1, vectors.count(L"AcDbSpline")) << "the curve";
    EXPECT_EQ(2, vectors.count(L"AcDbHatch")) << "the clipped square and the triangle";
    EXPECT_NE(std::wstring::npos, texts(vectors).find(L"Plan A-1"));
    // Page 2 is the rotated one; its word must come out as readable text despite the turn.
    Imported rotated = Import(seeds / "vectors.pdf", 2);
    ASSERT_EQ(OdPdfImport::success, rotated.result);
    EXPECT_NE(std::wstring::npos, texts(rotated).find(L"rotated"));
    Imported images = Import(seeds / "images.pdf");
    ASSERT_EQ(OdPdfImport::success, images.result);
    EXPECT_EQ(2, images.count(L"AcDbRasterImage")) << "the picture object and the inline picture";
    Imported chinese = Import(seeds / "chinese.pdf");
    ASSERT_EQ(OdPdfImport::success, chinese.result);
    EXPECT_NE(std::wstring::npos, texts(chinese).find(L"图纸")) << OdString(texts(chinese).c_str()).toUtf8();
}

// Cut, garbage and bit-flipped files give the importer's error or a partial page, never a crash.
TEST(PdfImport, DamagedFilesGiveAnErrorNeverACrash) {
    // Two pages with each kind of content, so that damage can strike paths, text, a picture or the
    // file's structure.
    const std::string good = np_test::MakePdf({kMixedPage, kMixedPage});
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"garbage", std::string(4096, '\x9c')},
        {"header only", "%PDF-1.7\n"},
        {"not a pdf", "PK\x03\x04 this is a zip"},
    };
    // The cuts fall just past the header, at a third, at half, and 40 bytes before the end, which
    // is inside the trailer and loses the pointer to the cross-reference table.
    for (std::size_t cut : {std::size_t(20), good.size() / 3, good.size() / 2, good.size() - 40})
        files.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
    // The fixed seed gives the same forty files on each run, so a failure can be repeated from its
    // name alone.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        std::string flipped = good;
        // Up to eight bits change in each file; two flips may hit the same bit and cancel.
        for (int k = 0; k < 8; ++k)
            flipped[random() % flipped.size()] ^= char(1 << (random() % 8));
        files.emplace_back("flipped " + std::to_string(i), flipped);
    }
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        Imported got = Import(WriteFile("damaged.pdf", bytes));
        // Only these four have a certain answer. MuPDF may repair a cut or flipped file, or fail
        // at any step, so for those it is enough that Import returns.
        if (name == "empty" || name == "garbage" || name == "not a pdf" || name == "header only") {
            EXPECT_EQ(OdPdfImport::bad_file, got.load);
        }
    }
    // A path with no file gives the same result as a file that cannot be read.
    EXPECT_EQ(OdPdfImport::bad_file, Import(TempDir() / "missing.pdf").load);
}

// Numbers a damaged page may hold past any range (a curve's control point, a line's width) give geometry
// of bounded size, in the import and in an underlay's page: the fuzzer's find, a curve longer than any
// count of flattening steps.
TEST(PdfImport, NumbersPastAnyRangeGiveBoundedGeometry) {
    // Fifty ones are about 1.1e49, past the largest float of about 3.4e38. The number serves as
    // the line's width and as the height of a control point.
    const std::string huge(50, '1');
    const fs::path pdf = WriteFile("huge.pdf", np_test::MakePdf({"0 0 1 RG " + huge + " w 40 250 m 100 150 200 " + huge +
                                                                 " 260 250 c S\n"}));
    Imported got = Import(pdf);
    ASSERT_EQ(OdPdfImport::success, got.result);
    ASSERT_FALSE(got.entities.empty()) << "the part of the curve on the page";
    for (const auto& e : got.entities) {
        OdGeExtents3d box;
        // The extents must be computable at all, and end at the page's right edge: 400 points or
        // 141.1 mm.
        ASSERT_EQ(eOk, e->getGeomExtents(box));
        EXPECT_LE(box.maxPoint().x, 400 * kMm + 1e-6) << "cut at the page's edge";
        // The enormous width has to end at or below 2.11 mm, the heaviest line weight.
        EXPECT_LE(e->lineWeight(), OdDb::kLnWt211);
    }
    OdGiUnderlayPage page;
    // The same file read as an underlay, with neither "PageNumber" nor "Database" set: the default
    // page is enough here and readPage needs no drawing.
    OdPdfImportPtr importer = OdPdfImport::createObject();
    importer->properties()->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(pdf.string())));
    ASSERT_EQ(OdPdfImport::success, importer->loadDocument());
    ASSERT_EQ(OdPdfImport::success, importer->loadPage());
    ASSERT_EQ(OdPdfImport::success, importer->readPage(page));
    // Without this check an empty page would pass the loops below untested.
    ASSERT_FALSE(page.items.empty());
    for (const auto& item : page.items)
        for (const auto& p : item.points)
            EXPECT_TRUE(p.x >= 0 && p.x <= 400 * kMm + 1e-6 && p.y >= 0 && p.y <= 500 * kMm + 1e-6);
}

TEST(PdfImport, ThePasswordPropertyOpensAnEncryptedFile) {
    const fs::path plain = WriteFile("plain.pdf", np_test::MakePdf({kMixedPage}));
    const fs::path locked = TempDir() / "locked.pdf";
    // The encrypted file is made on the spot by mutool, with one password for users and another
    // for the owner. Where the tool is absent or writes no file the test is skipped.
    const std::string command = "mutool clean -E aes-128 -U secret -O owner '" + plain.string() + "' '" +
                                locked.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(locked))
        GTEST_SKIP() << "mutool is not installed";
    // Import never sets "Password", so this covers the file opened without one.
    EXPECT_EQ(OdPdfImport::bad_password, Import(locked).load);
    odKitInitialize();
    OdPdfImportPtr importer = OdPdfImport::createObject();
    importer->properties()->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(locked.string())));
    importer->properties()->putAt(L"Password", OdRxVariantValue(OdString(L"secret")));
    EXPECT_EQ(OdPdfImport::success, importer->loadDocument());
    // A page count shows that the document was really decrypted, beyond the result code.
    EXPECT_EQ(1, importer->pageCount());
}

}  // namespace
