// The image and PDF exporters: picture sizes, paper layouts, colours, the settings they load, and
// exports of the shared drawings read back by pdfinfo, pdftoppm and Python's PIL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/PVConfigMgr.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/CadToImgExporter.h"
#include "output/CadToPdfExporter.h"
#include "output/tests/ExportTestSupport.h"
#include "platform/core/DebugOutput.h"

namespace {

namespace fs = std::filesystem;

// A scale above zero sets the picture size from the area directly; with -1 the quality gives a
// pixel count that is spread in the area's proportions. A longest side then caps the result, and a
// preview size asks for the largest fit inside it. Quality 0 means 2,073,600 pixels, so a 300 x
// 100 area gets a width of sqrt(2,073,600 x 3) = 2494.2 and a height of 831.4, which gives 2494 x
// 831.
TEST(ImageExportSize, QualityScaleLongestSideAndPreview) {
    struct Case {
        const char* what;
        double scale;
        int quality;
        bool preview;
        int longest;
        int width, height;
        double dpi;
    };
    // Capping keeps the proportions: 9977 x 3326 limited to 4096 becomes 4096 x 1365, as 4096 / 3
    // = 1365.3, and scale 20 (6000 x 2000) ends at the same size. The preview row takes the
    // smaller of 400 / 300 and 300 / 100, hence 400 x 133. Quality 7 is outside the known ones and
    // counts as 0.
    const Case cases[] = {
        {"quality 0", -1, 0, false, -1, 2494, 831, 96},
        {"quality 1", -1, 1, false, -1, 5152, 1717, 96},
        {"quality 2", -1, 2, false, -1, 9977, 3326, 96},
        {"quality 2, longest 4096", -1, 2, false, 4096, 4096, 1365, 96},
        {"quality 7 as 0", -1, 7, false, -1, 2494, 831, 96},
        {"scale 2", 2, 0, false, -1, 600, 200, 96},
        {"scale 20, longest 4096", 20, 0, false, 4096, 4096, 1365, 96},
        {"preview 400 x 300", -1, 0, true, 4096, 400, 133, 96 * 400 / 2494.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int requested[2] = {400, 300};
        const auto size =
            CCadToImgExporter::ComputePictureSize(300, 100, c.scale, c.quality, c.preview ? requested : nullptr, c.longest);
        EXPECT_EQ(c.width, size.width);
        EXPECT_EQ(c.height, size.height);
        // Only the preview lowers the line weight resolution: 96 x 400 / 2494.4 is about 15.4, so
        // lines stay as thick in proportion as in the full picture. A capped picture keeps 96.
        EXPECT_NEAR(c.dpi, size.lineWeightDpi, 0.05);
    }
    // A tall area fits a preview by its height.
    const int requested[2] = {400, 300};
    // The factors are 400 / 100 = 4 and 300 / 300 = 1; the smaller one wins, so the height fills
    // the preview and the width stays at 100 of the 400.
    const auto tall = CCadToImgExporter::ComputePictureSize(100, 300, -1, 0, requested, -1);
    EXPECT_EQ(100, tall.width);
    EXPECT_EQ(300, tall.height);
}

TEST(ImageExportColours, GreyAndBlackAndWhite) {
    struct Case {
        int mode;
        int whiteBackground;
        ODCOLORREF in, out;
    };
    // Colours hold red in the low byte, so 0x000000FF is red. Mode 1 weighs the channels and drops
    // the fraction: red gives 0.299 x 255 = 76 (0x4C), green 149 (0x95), blue 29 (0x1D). Mode 2
    // ignores the colour and answers black on a white background, white otherwise. Modes 0 and 5
    // hand the colour back unchanged, and the top byte passes through in each mode.
    const Case cases[] = {
        {2, 1, 0x000000FF, 0x00000000}, {2, 1, 0x00FFFFFF, 0x00000000}, {2, 0, 0x000000FF, 0x00FFFFFF},
        {2, 0, 0x00000000, 0x00FFFFFF}, {1, 0, 0x000000FF, 0x004C4C4C}, {1, 1, 0x0000FF00, 0x00959595},
        {1, 0, 0xC3FF0000, 0xC31D1D1D}, {0, 0, 0x00123456, 0x00123456}, {5, 1, 0xC2123456, 0xC2123456},
        {2, 1, 0xC3808080, 0xC3000000},
    };
    for (const Case& c : cases) {
        C2IColorConversionCallback callback(c.mode, c.whiteBackground);
        EXPECT_EQ(c.out, callback.Convert(c.in)) << c.mode << " " << std::hex << c.in;
    }
}

TEST(PdfExportPaper, TableNamesAndSizes) {
    struct Case {
        int type;
        const wchar_t* name;
        double width, height;  // 0: no size
    };
    // Type 1 and types outside the table share the name CustomPaperSize and have no size, so a
    // caller has to test the returned pointer. The sizes are in millimetres with the shorter side
    // first; turning a sheet to landscape happens elsewhere.
    const Case cases[] = {{0, L"A4", 210, 297},    {1, L"CustomPaperSize", 0, 0}, {2, L"A0", 841, 1189},
                          {5, L"A3", 297, 420},    {6, L"A5", 148, 210},          {7, L"B0", 1000, 1414},
                          {12, L"B5", 176, 250},   {13, L"CustomPaperSize", 0, 0}, {-1, L"CustomPaperSize", 0, 0}};
    for (const Case& c : cases) {
        TCad2PdfExportParam params;
        params.m_paperSizeType = c.type;
        EXPECT_EQ(c.name, params.GetPaperName()) << c.type;
        const auto size = GetPaperSizeOfType(c.type);
        if (c.width == 0) {
            EXPECT_EQ(nullptr, size) << c.type;
        } else {
            ASSERT_NE(nullptr, size) << c.type;
            EXPECT_EQ(c.width, size->m_width);
            EXPECT_EQ(c.height, size->m_height);
        }
    }
}

TEST(PdfExportPaper, PageLayoutsOfPapersOrientationsAndAreas) {
    struct Case {
        const char* what;
        int type, portrait;
        double areaW, areaH;  // 0: no area
        double width, height, left, top, right, bottom;
        int outPortrait;
    };
    // The expected paper keeps its upright size even for landscape; only the margins account for
    // the turn. A4 landscape with a 300 x 100 area is scaled by 297 / 300 = 0.99 to 297 x 99,
    // which leaves (210 - 99) / 2 = 55.5 on both sides of the 210 mm edge. Automatic paper follows
    // the area's proportions at nearly constant surface (865 x 288 and 499 x 499 are both about
    // 249,000), so it needs no margins and reports portrait even when landscape was asked.
    const Case cases[] = {
        {"automatic, wide area, asked landscape", 1, 0, 300, 100, 865, 288, 0, 0, 0, 0, 1},
        {"automatic, square area", 1, 0, 50, 50, 499, 499, 0, 0, 0, 0, 1},
        {"A4 portrait, square", 0, 1, 10, 10, 210, 297, 0, 43.5, 0, 43.5, 1},
        {"A4 landscape, square", 0, 0, 10, 10, 210, 297, 0, 43.5, 0, 43.5, 0},
        {"A4 portrait, wide", 0, 1, 300, 100, 210, 297, 0, 113.5, 0, 113.5, 1},
        {"A4 landscape, wide", 0, 0, 300, 100, 210, 297, 55.5, 0, 55.5, 0, 0},
        {"A4 portrait, tall", 0, 1, 100, 300, 210, 297, 55.5, 0, 55.5, 0, 1},
        {"A3 landscape, no area", 5, 0, 0, 0, 297, 420, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCad2PdfExportParam params;
        params.m_paperSizeType = c.type;
        params.m_isPortrait = c.portrait;
        // The corner at (5, 7) shows that just the area's width and height count, not where it
        // lies in the drawing.
        OdGsDCRectDouble area{OdGePoint2d(5, 7), OdGePoint2d(5 + c.areaW, 7 + c.areaH)};
        const auto page = CCadToPdfExporter::ComputePageLayout(nullptr, c.areaW > 0 ? &area : nullptr, params);
        EXPECT_DOUBLE_EQ(c.width, page.width);
        EXPECT_DOUBLE_EQ(c.height, page.height);
        EXPECT_NEAR(c.left, page.left, 1e-9);
        EXPECT_NEAR(c.top, page.top, 1e-9);
        EXPECT_NEAR(c.right, page.right, 1e-9);
        EXPECT_NEAR(c.bottom, page.bottom, 1e-9);
        EXPECT_EQ(c.outPortrait, page.portrait);
    }
}

// Without an area the layout's extents supply the proportions. The single diagonal spans 40 x 40,
// and a square gives 499 x 499 whatever its size, just as the 50 x 50 area does in the table of
// page layouts.
TEST(PdfExportPaper, AutomaticPaperOfALayoutWithoutAreaTakesItsExtents) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 40, 40}});
    OdDbLayoutPtr layout = OdDbLayout::cast(db->currentLayoutId().openObject());
    ASSERT_FALSE(layout.isNull());
    TCad2PdfExportParam params;
    params.m_paperSizeType = 1;
    const auto page = CCadToPdfExporter::ComputePageLayout(layout.get(), nullptr, params);
    EXPECT_EQ(499, page.width);
    EXPECT_EQ(499, page.height);
}

TEST(PdfExportPaper, ResolutionsEntriesTitlesAndPreviewDpi) {
    // The resolution falls as the paper gets wider, so that width times resolution stays at
    // 89,100: 89,100 / 210 = 424.2857, 89,100 / 297 = 300 and 89,100 / 841 = 105.9453.
    EXPECT_NEAR(424.2857, CCadToPdfExporter::PlotWindowResolution(210, 297), 1e-4);
    EXPECT_NEAR(300, CCadToPdfExporter::PlotWindowResolution(297, 420), 1e-9);
    EXPECT_NEAR(105.9453, CCadToPdfExporter::PlotWindowResolution(841, 1189), 1e-4);

    struct Entry {
        const char* what;
        CCadToPdfExporter::TPageLayout page;
        double width, height, left, top;
    };
    // The page fields run width, height, left, top, right, bottom, portrait. A landscape page
    // swaps its sides and its left and top margins. A page with no printable room is replaced as a
    // whole by upright A4 without margins: 105 + 105 uses up the 210 mm width and 150 + 147 the
    // 297 mm height. A negative margin or a page without size has the same effect, and the
    // landscape flag is then ignored.
    const Entry entries[] = {
        {"portrait fits", {297, 420, 10, 20, 10, 20, 1}, 297, 420, 10, 20},
        {"landscape turns", {297, 420, 10, 20, 10, 20, 0}, 420, 297, 20, 10},
        {"sides meet", {210, 297, 105, 0, 105, 0, 1}, 210, 297, 0, 0},
        {"negative margin", {210, 297, -1, 0, 0, 0, 0}, 210, 297, 0, 0},
        {"no paper", {0, 0, 0, 0, 0, 0, 0}, 210, 297, 0, 0},
        {"heights meet", {420, 297, 0, 150, 0, 147, 1}, 210, 297, 0, 0},
    };
    for (const Entry& e : entries) {
        const OdGsPageParams p = CCadToPdfExporter::PageEntryOf(e.page);
        EXPECT_EQ(e.width, p.getPaperWidth()) << e.what;
        EXPECT_EQ(e.height, p.getPaperHeight()) << e.what;
        EXPECT_EQ(e.left, p.getLeftMargin()) << e.what;
        EXPECT_EQ(e.top, p.getTopMargin()) << e.what;
    }

    struct Title {
        const wchar_t* file;
        const wchar_t* title;
    };
    // The folder goes first, with either kind of slash, and then up to two extensions:
    // site.old.dwg becomes site, while a.b.c.dwg keeps a.b. When nothing is left, as for an empty
    // path or a bare .dwg, the fixed title stands in.
    const Title titles[] = {{L"C:\\work\\site.old.dwg", L"site"}, {L"/home/a/site.old.dwg", L"site"},
                            {L"plan.dwg", L"plan"},                {L"", L"Cad export pdf file"},
                            {L"/home/a/.dwg", L"Cad export pdf file"}, {L"a.b.c.dwg", L"a.b"}};
    for (const Title& t : titles)
        EXPECT_EQ(t.title, CCadToPdfExporter::TitleOfFileName(t.file)) << OdString(t.file).toUtf8();

    // The page is given in points, 72 to the inch, and the tighter side decides: 400 / 841 x 72 =
    // 34.2 gives 34, and with 600 of height the width decides, 400 / 595 x 72 = 48.4 giving 48. A
    // page without width gives 0 instead of a division by zero.
    EXPECT_EQ(34, CCadToPdfExporter::PreviewResolution(595, 841, 400, 400));
    EXPECT_EQ(48, CCadToPdfExporter::PreviewResolution(595, 841, 400, 600));
    EXPECT_EQ(0, CCadToPdfExporter::PreviewResolution(0, 841, 400, 400));
}

TEST(ExportSettings, LoadersCorrectWhatIsOutOfRange) {
    ExportTestHome home("loaders");
    struct Case {
        const char* ini;
        int colour, paper;  // PDF record values expected
        const char* written;  // text expected in the file afterwards ("" no correction)
    };
    // Colour modes run from 0 to 2 and paper types from 0 to 12 here; a value outside falls back
    // to colour 2 and paper 0. The first two rows have both settings out of range, once above and
    // once below, and the last row sits at the upper end of the paper types.
    const Case cases[] = {
        {"lineclrfortopdf=3\npapersizetypefortopdf=13\n", 2, 0, "lineclrfortopdf=2"},
        {"lineclrfortopdf=-1\npapersizetypefortopdf=-1\n", 2, 0, "papersizetypefortopdf=0"},
        {"lineclrfortopdf=1\npapersizetypefortopdf=12\n", 1, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        home.WriteConfig(std::string("[NorvoPlanora]\n") + c.ini);
        // The text is taken before loading, so that the unchanged row can be compared byte for
        // byte and a needless save would show up.
        const auto before = home.ConfigText();
        auto params = LoadPdfExportParam();
        EXPECT_EQ(c.colour, params->m_colorMode);
        EXPECT_EQ(c.paper, params->m_paperSizeType);
        const std::string after = home.ConfigText();
        if (*c.written) {
            EXPECT_NE(std::string::npos, after.find(c.written)) << after;
            // Both corrections have to be in the file after a single load, whichever of the two
            // the row names.
            EXPECT_NE(std::string::npos, after.find("papersizetypefortopdf=0")) << after;
            EXPECT_NE(std::string::npos, after.find("lineclrfortopdf=2")) << after;
        } else {
            EXPECT_EQ(before, after) << "nothing to correct: no save";
        }
    }
    // The image settings correct the fields and leave the file to the next save.
    home.WriteConfig("[NorvoPlanora]\nqualityfortoimg=5\nlineclrfortoimg=-1\nimgfileextfortoimg=png\n");
    const std::string before = home.ConfigText();
    auto image = LoadImageExportParam();
    EXPECT_EQ(0, image->m_quality);
    EXPECT_EQ(0, image->m_colorMode);
    EXPECT_EQ(L"png", image->m_fileExt);
    // The corrected values also land in the shared configuration object, which is what a later
    // save writes out. An image colour mode out of range becomes 0, unlike the PDF one, which
    // becomes 2.
    EXPECT_EQ(0, CPVConfigMgr::GetInstance()->qualityfortoimg);
    EXPECT_EQ(0, CPVConfigMgr::GetInstance()->lineclrfortoimg);
    EXPECT_EQ(before, home.ConfigText()) << "no save";
}

// Gives a test its own home and an output folder beneath it. Several tests compare the complete
// list of names in that folder, so it has to start empty, and anything a test puts there, a log
// for instance, belongs in its expected list.
class ExportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExportTestKit();
        m_home = std::make_unique<ExportTestHome>("files");
        m_out = m_home->Dir() / "out";
        fs::create_directories(m_out);
    }
    std::unique_ptr<ExportTestHome> m_home;
    fs::path m_out;
};

// A file that cannot be read still yields exporter objects; they hold no database, and each export
// or preview on them reports failure by 0 or null. Callers therefore learn of the bad file from
// the export result and the log, not from a missing exporter.
TEST_F(ExportFileTest, UnreadableDrawingIsLoggedAndEveryExportFails) {
    const fs::path bad = m_out / "bad.dwg";
    std::ofstream(bad) << "not a drawing";
    const fs::path log = m_out / "log.txt";
    // The sink and the log switch are set before the exporters are made, because the messages come
    // while the drawing is opened. Both go back before the checks, so later tests do not write
    // into this folder.
    np::SetDebugOutputSink(np::DebugSink::File, log.string());
    const bool was = IsKitDebugLogOn();
    SetKitDebugLogOn(true);
    auto img = CreateImgExporterForFile(bad.wstring(), std::make_shared<TCad2ImgExportParam>(), nullptr);
    auto pdf = CreatePdfExporterForFile(bad.wstring(), std::make_shared<TCad2PdfExportParam>(), nullptr);
    SetKitDebugLogOn(was);
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    const std::string text = ReadText(log);
    EXPECT_NE(std::string::npos, text.find("Open file fail:")) << text;
    EXPECT_NE(std::string::npos, text.find("Open cad file fail:")) << text;
    EXPECT_EQ(nullptr, img->Database());
    for (const char* name : {"a.png", "a.jpg", "a.emf"})
        EXPECT_EQ(0, img->ExportToFile((m_out / name).wstring(), -1, -1)) << name;
    EXPECT_EQ(nullptr, img->RenderImage(100, 100));
    EXPECT_EQ(0, pdf->ExportToFile((m_out / "a.pdf").wstring(), nullptr, nullptr));
    EXPECT_EQ(nullptr, pdf->RenderPreviewImage(100, 100));
    // Five failed exports leave neither an empty nor a partial file: the input and the log are all
    // there is.
    EXPECT_EQ((std::vector<std::string>{"bad.dwg", "log.txt"}), FolderNames(m_out));
}

TEST_F(ExportFileTest, ImageFormatsBySizeAndMetafilesByAnyCase) {
    // The four lines form the outline of a 300 x 100 rectangle, so scale 2 has to give 600 x 200
    // in each raster format.
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 0}, {300, 0, 300, 100}, {0, 100, 300, 100}, {0, 0, 0, 100}});
    auto params = std::make_shared<TCad2ImgExportParam>();
    auto exporter = std::make_shared<CCadToImgExporter>(db.get(), nullptr, nullptr, params);
    struct Case {
        const char* name;
        const char* pilFormat;  // "" for the metafile
    };
    const Case cases[] = {{"a.png", "PNG"}, {"b.jpg", "JPEG"}, {"c.jpeg", "JPEG"}, {"d.gif", "GIF"},
                          {"e.tif", "TIFF"}, {"f.bmp", "BMP"},  {"g.tga", "TGA"},   {"h.EMF", ""}, {"i.emf", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_out / c.name;
        ASSERT_EQ(1, exporter->ExportToFile(path.wstring(), 2, -1));
        if (*c.pilFormat) {
            EXPECT_EQ(std::string(c.pilFormat) + " 600 200", PilFormatAndSize(path));
        } else {
            // An enhanced metafile: the header record (type 1) with its " EMF" signature.
            const std::string bytes = ReadText(path);
            // This stops the test before substr(40, 4), which throws on a string shorter than 40
            // bytes. The signature follows the record type and size (8 bytes) and two rectangles
            // of 16 bytes each, hence offset 40.
            ASSERT_GT(bytes.size(), 44u);
            EXPECT_EQ(1, bytes[0]);
            EXPECT_EQ(" EMF", bytes.substr(40, 4));
        }
    }
    // The file extension chooses the format, and an unknown one fails without creating a file.
    EXPECT_EQ(0, exporter->ExportToFile((m_out / "x.webp").wstring(), 2, -1)) << "no such format";
    EXPECT_FALSE(fs::exists(m_out / "x.webp"));
    // Quality decides without a scale: 2,073,600 pixels in the area's proportions (300 x 100 plus
    // nothing around it).
    ASSERT_EQ(1, exporter->ExportToFile((m_out / "q.png").wstring(), -1, -1));
    EXPECT_EQ("PNG 2494 831", PilFormatAndSize(m_out / "q.png"));
}

TEST_F(ExportFileTest, ColourModesOnBackgrounds) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 100, 100}, {0, 100, 100, 0}}, /*colorIndex=*/1);
    struct Case {
        int mode;
        ODCOLORREF background;
        int inkR, inkG, inkB;
    };
    // The drawing is red (index 1) throughout. Grey turns it into 76 in each channel.
    // Black-and-white picks the ink by the background: black on white, but white on black and also
    // on the dark grey 0x202020, where black lines would hardly show.
    const Case cases[] = {
        {0, 0, 255, 0, 0},          {1, 0, 76, 76, 76},         {2, 0xFFFFFF, 0, 0, 0},
        {2, 0, 255, 255, 255},      {2, 0x202020, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " on " << std::hex << c.background);
        auto params = std::make_shared<TCad2ImgExportParam>();
        params->m_colorMode = c.mode;
        params->m_bkgColor = c.background;
        CCadToImgExporter exporter(db.get(), nullptr, nullptr, params);
        const fs::path path = m_out / "c.png";
        ASSERT_EQ(1, exporter.ExportToFile(path.wstring(), 2, -1));
        const InkSummary ink = SummariseInk(path, c.background);
        // At scale 2 the picture is about 200 x 200, and two diagonals cover several hundred
        // pixels. More than 100 proves that lines were drawn and that the colour checks below rest
        // on real ink.
        EXPECT_GT(ink.inkPixels, 100);
        EXPECT_EQ(c.inkR, ink.r);
        EXPECT_EQ(c.inkG, ink.g);
        EXPECT_EQ(c.inkB, ink.b);
        EXPECT_EQ(0, ink.otherColours) << "only the background and one ink colour (no smoothing)";
    }
}

// With no area given and no entities to take extents from, there is no picture size to compute.
// Both the file and the memory route have to give up, and no file may appear.
TEST_F(ExportFileTest, ViewWithoutExtentsAndWithoutAreaExportsNothing) {
    OdDbDatabasePtr db = ExportTestDrawing({});
    CCadToImgExporter exporter(db.get(), nullptr, nullptr, std::make_shared<TCad2ImgExportParam>());
    EXPECT_EQ(0, exporter.ExportToFile((m_out / "empty.png").wstring(), -1, -1));
    EXPECT_EQ(nullptr, exporter.RenderImage(100, 100));
    EXPECT_TRUE(FolderNames(m_out).empty());
}

// Exporting a view changes the layout's plot settings in the caller's own drawing. The changes
// last as long as the exporter lives, not just for the call, and its destruction puts them back;
// the inner block marks that lifetime.
TEST_F(ExportFileTest, ViewExporterUndoesItsChangesToTheDrawing) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 100, 50}});
    OdDbLayoutPtr layout = OdDbLayout::cast(db->currentLayoutId().openObject());
    const auto typeBefore = layout->plotType();
    const auto rotationBefore = layout->plotRotation();
    const bool recordingOffBefore = db->isUndoRecordingDisabled();
    {
        auto params = std::make_shared<TCad2PdfExportParam>();
        params->m_paperSizeType = 5;
        params->m_isPortrait = 0;
        auto area = std::make_shared<OdGsDCRectDouble>(OdGsDCRectDouble{OdGePoint2d(0, 0), OdGePoint2d(50, 50)});
        CCadToPdfExporter exporter(db.get(), nullptr, area, params);
        ASSERT_EQ(1, exporter.ExportToFile((m_out / "a.pdf").wstring(), nullptr, nullptr));
        // The layout is opened again through the current layout id, so the check reads what the
        // database holds now. A3 landscape on upright paper explains the rotation by 90 degrees.
        layout = OdDbLayout::cast(db->currentLayoutId().openObject());
        EXPECT_EQ(OdDbPlotSettings::kWindow, layout->plotType()) << "set for the export";
        EXPECT_EQ(OdDbPlotSettings::k90degrees, layout->plotRotation());
    }
    // The exporter is gone by now, so plot type, rotation and the undo recording switch have to be
    // as they were before it was made.
    layout = OdDbLayout::cast(db->currentLayoutId().openObject());
    EXPECT_EQ(typeBefore, layout->plotType());
    EXPECT_EQ(rotationBefore, layout->plotRotation());
    EXPECT_EQ(recordingOffBefore, db->isUndoRecordingDisabled());
}

TEST_F(ExportFileTest, PdfPaperOrientationAndAFailureThatKeepsTheEarlierFile) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}});
    struct Case {
        int type, portrait;
        double width, height;  // the page in points
    };
    // Points are millimetres x 72 / 25.4: 420 mm is 1190.55 and 297 mm is 841.89. Landscape puts
    // the longer side first. Type 1 takes the drawing's proportions, 865 x 288 mm, which is
    // 2451.97 x 816.38 points and is not turned although landscape is asked.
    const Case cases[] = {{5, 0, 1190.55, 841.89}, {5, 1, 841.89, 1190.55}, {0, 0, 841.89, 595.28},
                          {1, 0, 2451.97, 816.38}};
    for (const Case& c : cases) {
        auto params = std::make_shared<TCad2PdfExportParam>();
        params->m_paperSizeType = c.type;
        params->m_isPortrait = c.portrait;
        CCadToPdfExporter exporter(db.get(), nullptr, nullptr, params);
        const fs::path path = m_out / "p.pdf";
        ASSERT_EQ(1, exporter.ExportToFile(path.wstring(), nullptr, nullptr)) << c.type;
        const std::string info = PdfInfo(path);
        const auto size = PdfPageSize(path);
        EXPECT_NEAR(c.width, size[0], 0.02) << info;
        EXPECT_NEAR(c.height, size[1], 0.02) << info;
        EXPECT_EQ("QZPlanora", PdfInfoField(info, "Author"));
        EXPECT_EQ("QZPlanora", PdfInfoField(info, "Creator"));
        EXPECT_EQ("1", PdfInfoField(info, "Pages"));
    }
    // A frame export whose layouts are all missing fails: the earlier PDF stays byte for byte.
    const std::string earlier = ReadText(m_out / "p.pdf");
    // Frame exports take layout names and areas as parallel lists, one entry for each page. The
    // only name here is unknown, so no page remains and the export has to fail before it touches
    // the p.pdf that the loop above left.
    auto area = std::make_shared<OdGsDCRectDouble>(OdGsDCRectDouble{OdGePoint2d(0, 0), OdGePoint2d(10, 10)});
    CCadToPdfExporter frames(db.get(), nullptr, {L"NoSuchLayout"}, {area}, std::make_shared<TCad2PdfExportParam>());
    EXPECT_EQ(0, frames.ExportToFile((m_out / "p.pdf").wstring(), nullptr, nullptr));
    EXPECT_EQ(earlier, ReadText(m_out / "p.pdf"));
    EXPECT_EQ((std::vector<std::string>{"p.pdf"}), FolderNames(m_out)) << "no partial file";
}

TEST_F(ExportFileTest, FrameExportSkipsMissingLayoutsAndStopsWhenCancelled) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}});
    const std::wstring model = OdDbLayout::cast(db->currentLayoutId().openObject())->getLayoutName().str();
    auto a = std::make_shared<OdGsDCRectDouble>(OdGsDCRectDouble{OdGePoint2d(0, 0), OdGePoint2d(100, 100)});
    auto b = std::make_shared<OdGsDCRectDouble>(OdGsDCRectDouble{OdGePoint2d(100, 0), OdGePoint2d(300, 100)});
    auto params = std::make_shared<TCad2PdfExportParam>();
    // Names and areas pair up by position. The middle entry is unknown and is dropped, so three
    // requested frames give two pages, both from the same layout with different areas.
    CCadToPdfExporter exporter(db.get(), nullptr, {model, L"Missing", model}, {a, a, b}, params);
    ASSERT_EQ(1, exporter.ExportToFile((m_out / "f.pdf").wstring(), nullptr, nullptr));
    EXPECT_EQ("2", PdfInfoField(PdfInfo(m_out / "f.pdf"), "Pages"));
    EXPECT_EQ((std::vector<std::wstring>{model, model}), exporter.LayoutNames()) << "the found ones kept";

    const std::string earlier = ReadText(m_out / "f.pdf");
    // The flag is already set when the export starts, so the stop comes without any timing between
    // threads. The caller keeps the flag, and the exporter only reads it through the pointer.
    const int cancel = 1;
    const fs::path log = m_out / "log.txt";
    np::SetDebugOutputSink(np::DebugSink::File, log.string());
    const bool was = IsKitDebugLogOn();
    SetKitDebugLogOn(true);
    // The exporter that has just succeeded is used again, which leaves the existing f.pdf as the
    // file a cancelled run could damage.
    EXPECT_EQ(0, exporter.ExportToFile((m_out / "f.pdf").wstring(), &cancel, nullptr));
    SetKitDebugLogOn(was);
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    EXPECT_NE(std::string::npos, ReadText(log).find("ExportPdf error returned:"));
    EXPECT_EQ(earlier, ReadText(m_out / "f.pdf")) << "a cancelled export leaves the earlier file";
    // A one-page export has no pages to stop between.
    CCadToPdfExporter single(db.get(), nullptr, nullptr, params);
    EXPECT_EQ(1, single.ExportToFile((m_out / "s.pdf").wstring(), &cancel, nullptr));
}

TEST_F(ExportFileTest, PreviewsFitTheirSize) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}});
    auto pdfParams = std::make_shared<TCad2PdfExportParam>();
    CCadToPdfExporter pdf(db.get(), nullptr, nullptr, pdfParams);
    const auto page = pdf.RenderPreviewImage(400, 400);
    ASSERT_NE(nullptr, page);
    // A4 landscape at 34 dpi (400 / 842 points): 397 x 281.
    EXPECT_LE(page->Width(), 400);
    EXPECT_LE(page->Height(), 400);
    // Sizes are whole pixels, so the proportions can only be near: one pixel more or less at 281
    // moves the ratio by about 0.005, well inside 0.02.
    EXPECT_NEAR(842.0 / 595.0, double(page->Width()) / page->Height(), 0.02);

    CCadToImgExporter img(db.get(), nullptr, nullptr, std::make_shared<TCad2ImgExportParam>());
    const auto picture = img.RenderImage(400, 300);
    ASSERT_NE(nullptr, picture);
    // The same fit as in the size table: 400 / 300 is the smaller factor, and 100 x 400 / 300 =
    // 133.
    EXPECT_EQ(400, picture->Width());
    EXPECT_EQ(133, picture->Height());
}

// Every shared drawing (DWG and DXF, R12 on) to PDF and PNG; poppler's rendering of the PDF and the PNG show the same ink.
TEST_F(ExportFileTest, SharedDrawingsExportAndMatchEachOther) {
    const fs::path folder = ExportTestDataFolder();
    if (folder.empty())
        GTEST_SKIP() << "no shared drawings (NP_TEST_DATA_DIR)";
    int tried = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The comparison is case-sensitive, so a drawing that ends in .DWG is passed over and not
        // counted in tried.
        if (entry.path().extension() != ".dwg" && entry.path().extension() != ".dxf")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++tried;
        auto pdfParams = std::make_shared<TCad2PdfExportParam>();
        pdfParams->m_paperSizeType = 1;  // the drawing's proportions
        pdfParams->m_colorMode = 0;
        auto pdf = CreatePdfExporterForFile(entry.path().wstring(), pdfParams, nullptr);
        ASSERT_NE(nullptr, pdf->Database());
        const fs::path pdfPath = m_out / "d.pdf";
        ASSERT_EQ(1, pdf->ExportToFile(pdfPath.wstring(), nullptr, nullptr));
        const std::string info = PdfInfo(pdfPath);
        EXPECT_EQ("1", PdfInfoField(info, "Pages"));
        EXPECT_EQ(entry.path().stem().string(), PdfInfoField(info, "Title"));

        auto imgParams = std::make_shared<TCad2ImgExportParam>();
        // Poppler draws the page on white paper, so the PNG needs a white background too before
        // the ink of the two can be compared.
        imgParams->m_bkgColor = 0xFFFFFF;
        auto img = CreateImgExporterForFile(entry.path().wstring(), imgParams, nullptr);
        const fs::path pngPath = m_out / "d.png";
        ASSERT_EQ(1, img->ExportToFile(pngPath.wstring(), -1, -1));
        const std::string size = PilFormatAndSize(pngPath);
        EXPECT_EQ(0u, size.find("PNG ")) << size;

        const fs::path rendered = PdfToPng(pdfPath, m_out / "r", 40);
        ASSERT_FALSE(rendered.empty());
        const double similarity = InkSimilarity(pngPath, rendered);
        // The two pictures come from different renderers at different sizes, so the check asks for
        // a broad match of the ink and not for equal pixels.
        EXPECT_GT(similarity, 0.6) << "ink of the PNG and of the PDF's rendering";

        // Grey mode leaves no coloured pixel.
        imgParams->m_colorMode = 1;
        imgParams->m_bkgColor = 0;
        // The parameter record was changed after the exporter was made, so this relies on the
        // exporter reading the shared record again for its next export.
        ASSERT_EQ(1, img->ExportToFile(pngPath.wstring(), -1, -1));
        EXPECT_EQ(0, SummariseInk(pngPath, 0).colouredPixels);
    }
    // A folder that exists but holds no drawing fails here, where otherwise the loop would pass
    // without having tested anything.
    EXPECT_GT(tried, 0);
}

}  // namespace

namespace {

// A bitmap device whose drawing fails half-way, as a kit error while regenerating would.
class CFailingBitmapDevice : public OdGsBitmapDevice {
public:
    CFailingBitmapDevice() = default;

protected:
    // The base class draws first and the error follows, so the exporter meets the failure after
    // work on the picture has begun. Throwing straight away would not show that a half-made result
    // is thrown out.
    OdGsDCRect render(const Frame& frame) override {
        OdGsBitmapDevice::render(frame);
        throw OdError(eOutOfMemory);
    }
};

// Both factory methods return the failing device, so raster and metafile exports meet the error
// whichever kind of device they ask for.
class CFailingDisplayModule : public OdGsModule {
public:
    OdGsDevicePtr createBitmapDevice() override { return OdGsDevicePtr(new CFailingBitmapDevice); }
    OdGsDevicePtr createDevice() override { return OdGsDevicePtr(new CFailingBitmapDevice); }
};

// Has the shape of a static module map entry, so its address can take the place of the real entry
// function.
OdRxModule* FailingDisplayModule() {
    return new CFailingDisplayModule;
}

// The program's module map with both display modules standing in by the failing one, while it lives.
class CFailingRenderScope {
public:
    // Copies the program's map up to its null name and swaps the entry of the two display modules
    // only; other modules keep working. The map is reloaded once the copy is complete, because
    // push_back may move the array.
    CFailingRenderScope() {
        for (const OdStaticModuleEntry* e = GetStaticModuleMap(); e->name; ++e) {
            const std::wstring name = e->name;
            m_map.push_back({e->name, name == L"WinOpenGL.txv" || name == L"WinGDI.txv" ? &FailingDisplayModule : e->entry});
        }
        // The end mark is not copied by the loop, which stops at it. Without it a reader of the
        // table would run past the last entry.
        m_map.push_back({nullptr, nullptr});
        Reload(m_map.data());
    }
    // Goes back to the program's own map while m_map still exists, since members are destroyed
    // after this body has run.
    ~CFailingRenderScope() { Reload(GetStaticModuleMap()); }

private:
    // Unloading comes before the new map, so that the next request for a display module goes
    // through the map's entry instead of finding the module already loaded.
    static void Reload(const OdStaticModuleEntry* map) {
        odrxDynamicLinker()->unloadModule(L"WinOpenGL.txv");
        odrxDynamicLinker()->unloadModule(L"WinGDI.txv");
        odrxInitStaticModuleMap(map);
    }
    std::vector<OdStaticModuleEntry> m_map;
};

TEST_F(ExportFileTest, RenderingErrorWritesNoFileAndKeepsTheEarlierOne) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}});
    CCadToImgExporter exporter(db.get(), nullptr, nullptr, std::make_shared<TCad2ImgExportParam>());
    // The earlier file is made with the real device, before the failing one is put in place, and
    // its bytes are what the later comparison needs.
    ASSERT_EQ(1, exporter.ExportToFile((m_out / "kept.png").wstring(), 1, -1));
    const std::string kept = ReadText(m_out / "kept.png");
    const fs::path log = m_out / "log.txt";
    {
        // Lives to the end of this block, so the last export of the test draws with the real
        // device again, through the same exporter that has just failed four times.
        CFailingRenderScope failing;
        np::SetDebugOutputSink(np::DebugSink::File, log.string());
        const bool was = IsKitDebugLogOn();
        SetKitDebugLogOn(true);
        for (const char* name : {"kept.png", "new.jpg", "new.emf", "old.EMF"})
            EXPECT_EQ(0, exporter.ExportToFile((m_out / name).wstring(), 1, -1)) << name;
        SetKitDebugLogOn(was);
        np::SetDebugOutputSink(np::DebugSink::Stderr);
    }
    EXPECT_EQ(kept, ReadText(m_out / "kept.png"));
    EXPECT_EQ((std::vector<std::string>{"kept.png", "log.txt"}), FolderNames(m_out)) << "no partial file";
    EXPECT_NE(std::string::npos, ReadText(log).find("Rendering err:")) << ReadText(log);
    // The real device again.
    EXPECT_EQ(1, exporter.ExportToFile((m_out / "new.jpg").wstring(), 1, -1));
}

}  // namespace

namespace {

// The PDF's colour policies as poppler draws the page: red kept, red as its grey (76), or black.
TEST_F(ExportFileTest, PdfColourModesAsRendered) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}, {0, 100, 300, 0}, {0, 50, 300, 50}}, /*colorIndex=*/1);
    struct Case {
        int mode;
        bool coloured;            // pixels whose channels differ
        int darkestLow, darkestHigh;  // the darkest ink's grey level (the lines' own, edges are lighter)
    };
    // The bounds hold for the darkest channel value on the page. Red keeps colour, so its row
    // leaves the range open; grey has to land near 76, and black near 0. The slack allows for the
    // smoothing of thin lines at 50 dpi.
    const Case cases[] = {{0, true, 0, 255}, {1, false, 60, 90}, {2, false, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto params = std::make_shared<TCad2PdfExportParam>();
        params->m_colorMode = c.mode;
        CCadToPdfExporter exporter(db.get(), nullptr, nullptr, params);
        const fs::path pdf = m_out / ("c" + std::to_string(c.mode) + ".pdf");
        ASSERT_EQ(1, exporter.ExportToFile(pdf.wstring(), nullptr, nullptr));
        const fs::path png = PdfToPng(pdf, m_out / ("c" + std::to_string(c.mode)), 50);
        ASSERT_FALSE(png.empty());
        const InkSummary ink = SummariseInk(png, 0xFFFFFF);
        // Poppler smooths edges, so the ink spreads over many shades. Both counts are added here,
        // whereas the PNG colour test can demand a single ink colour.
        EXPECT_GT(ink.inkPixels + ink.otherColours, 100) << "the lines are drawn";
        EXPECT_EQ(c.coloured, ink.colouredPixels > 0);
        OdGiRasterImagePtr image = LoadPicture(png);
        ASSERT_FALSE(image.isNull());
        // One buffer of a full scan line is reused for each row; scanLines fills it with line y
        // before the pixels are read from it.
        std::vector<std::uint8_t> row(image->scanLineSize());
        int darkest = 255;
        for (std::uint32_t y = 0; y < image->pixelHeight(); ++y) {
            image->scanLines(row.data(), y, 1);
            for (std::uint32_t x = 0; x < image->pixelWidth(); ++x) {
                const auto p = PixelRgb(image.get(), row, x);
                darkest = std::min(darkest, std::min({p[0], p[1], p[2]}));
            }
        }
        EXPECT_GE(darkest, c.darkestLow);
        EXPECT_LE(darkest, c.darkestHigh);
    }
}

}  // namespace
