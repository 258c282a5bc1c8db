// The PDF export of "TD_PdfExport": the paper layouts of a shared drawing as pages of the sizes asked for,
// with the document information, colour policies that readers see, export into memory, and a page
// reactor that stops the export before the next page. pdfinfo and pdftoppm read the results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsModule.h"
#include "kit/render/PdfExport.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// A null result stands for a missing file and for a failed read alike; callers test the pointer
// and skip.
OdDbDatabasePtr readShared(const char* name) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / name;
    if (!fs::exists(drawing))
        return OdDbDatabasePtr();
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(drawing.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

// The paper layouts' names in tab order.
std::vector<OdString> paperLayouts(OdDbDatabase* db) {
    std::vector<std::pair<int, OdString>> found;
    OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
        // Model space has a layout in the same dictionary. It is left out by its block record, not
        // by its name, and entries that are not layouts are passed over.
        if (layout && layout->getBlockTableRecordId() != db->getModelSpaceId())
            found.emplace_back(layout->getTabOrder(), layout->getLayoutName());
    }
    // The dictionary's own order is not relied on; only the tab number decides.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OdString> names;
    for (const auto& f : found)
        names.push_back(f.second);
    return names;
}

// Goes through the module loader by name instead of constructing the exporter. If nothing is
// loaded, or the module is of another type, the cast gives null and so does this function, which
// callers can assert on.
OdPdfExportPtr exporterFromModule() {
    odRenderRegisterModules();
    OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"TD_PdfExport");
    auto* pdf = dynamic_cast<OdPdfExportModule*>(module.get());
    return pdf ? pdf->create() : OdPdfExportPtr();
}

// A field of pdfinfo's answer, without the padding ("Pages", "Page    2 size", "Title").
std::string infoField(const std::string& info, const std::string& key) {
    // Finds the first place where the key is followed by a colon, so the key must have exactly the
    // spacing that pdfinfo prints. A missing key gives a marker that shows up readably in a failed
    // comparison.
    std::size_t at = info.find(key + ":");
    if (at == std::string::npos)
        return "<none>";
    // Only spaces are skipped, not line ends, so an empty field gives an empty string instead of
    // running on into the next line.
    std::size_t start = info.find_first_not_of(' ', at + key.size() + 1);
    std::size_t end = info.find('\n', start);
    return info.substr(start, end - start);
}

// "595.276 x 841.89 pts (A4)": the two sizes in points.
std::pair<double, double> pageSize(const std::string& field) {
    // Text that is not of this form, such as the marker for a missing field, leaves zeros, and the
    // size check then fails.
    double w = 0, h = 0;
    std::sscanf(field.c_str(), "%lf x %lf", &w, &h);
    return {w, h};
}

void expectPageMm(const std::string& info, int page, double wMm, double hMm) {
    // pdfinfo pads the page number to four places, so these four spaces fit pages 1 to 9 only.
    std::string key = "Page    " + std::to_string(page) + " size";
    auto [w, h] = pageSize(infoField(info, key));
    // Millimetres become points at 72 to the inch: 420 mm is 1190.55 points and 297 mm is 841.89.
    EXPECT_NEAR(wMm * 72 / 25.4, w, 0.01) << key;
    EXPECT_NEAR(hMm * 72 / 25.4, h, 0.01) << key;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before an external tool opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// RGB pixels of page `page` rendered by pdftoppm.
std::vector<unsigned char> renderPage(const fs::path& pdf, int page, int dpi, int& w, int& h) {
    const std::string prefix = (pdf.parent_path() / ("page" + std::to_string(page))).string();
    // With -singlefile, pdftoppm adds no page number to the name, so the result is exactly the
    // prefix plus ".ppm". The quotes keep paths with spaces together in the shell.
    std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                      std::to_string(page) + " -singlefile '" + pdf.string() + "' '" + prefix + "'";
    // On failure the pixels are empty and w and h keep the caller's values, so callers set them to
    // 0 first.
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Exactly one whitespace byte separates the header from the binary pixels. Left unread, it
    // would shift every colour channel by one byte.
    in.get();
    std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return rgb;
}

// The two counts are independent: a very pale tint can be coloured without being ink, and black is
// ink without being coloured.
struct Counts {
    long ink = 0, coloured = 0;
};

Counts countPixels(const std::vector<unsigned char>& rgb) {
    Counts c;
    // The bound lets empty data through as zero counts and ignores an incomplete last pixel.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        // White is 765, so light greys such as 240, 240, 240 (720) still pass as paper.
        if (r + g + b < 700)
            ++c.ink;
        // A small spread between channels still counts as grey: 100, 104, 98 differs by 6 and is
        // not coloured.
        if (std::max({r, g, b}) - std::min({r, g, b}) > 8)
            ++c.coloured;
    }
    return c;
}

// Page sizes go with layouts by position: the first layout gets 420 x 297 mm, the second 210 x 297
// mm, so callers cut the names to two. The output is left unset, for each caller to choose a file
// or a buffer.
PDFExportParams bothLayouts(OdDbDatabase* db, const std::vector<OdString>& names) {
    PDFExportParams params;
    params.setDatabase(db);
    for (const OdString& n : names)
        params.layouts().push_back(n);
    OdGsPageParams a3(420, 297);
    a3.setMargins(10, 10, 10, 10);
    OdGsPageParams a4(210, 297);
    params.pageParams().push_back(a3);
    params.pageParams().push_back(a4);
    params.setTitle(L"示例图纸");
    params.setAuthor(L"QZPlanora");
    params.setCreator(L"QZPlanora");
    params.setLineWeightScale(0);
    return params;
}

TEST(PdfExport, PaperLayoutsBecomePagesOfTheirSizesWithTitleAndAuthor) {
    OdDbDatabasePtr db = readShared("example_2018.dwg");
    if (!db)
        GTEST_SKIP() << "shared drawings not found";
    std::vector<OdString> names = paperLayouts(db.get());
    ASSERT_GE(names.size(), 2u);
    names.resize(2);
    OdPdfExportPtr exporter = exporterFromModule();
    ASSERT_FALSE(exporter.isNull()) << "the module makes the exporter";
    const fs::path dir = np::test::ScratchFolder("kpdfexp_");
    const fs::path file = dir / "layouts.pdf";
    PDFExportParams params = bothLayouts(db.get(), names);
    params.setOutput(OdString::fromUtf8(file.string()));
    ASSERT_EQ(OdPdfExport::exOk, exporter->exportPdf(params));

    // The page range makes pdfinfo list a size for each page, which is the form expectPageMm looks
    // up.
    const std::string info = np::test::CommandOutput("pdfinfo -f 1 -l 2 '" + file.string() + "'");
    EXPECT_EQ("2", infoField(info, "Pages"));
    expectPageMm(info, 1, 420, 297);
    expectPageMm(info, 2, 210, 297);
    EXPECT_EQ("示例图纸", infoField(info, "Title"));
    EXPECT_EQ("QZPlanora", infoField(info, "Author"));
    // The drawing's paper layouts hold nothing but their paper: blank pages of the paper's size.
    for (int page : {1, 2}) {
        // If pdftoppm fails there are no pixels and so no ink; the width check below is what
        // catches that, because w then stays 0.
        int w = 0, h = 0;
        Counts c = countPixels(renderPage(file, page, 30, w, h));
        EXPECT_EQ(0, c.ink) << "page " << page;
        // At 30 dots to the inch, 420 mm is 496.06 pixels and 210 mm is 248.03; one pixel either
        // way allows for rounding.
        EXPECT_NEAR(page == 1 ? 496 : 248, w, 1);
    }

    // The same export into memory gives the same document.
    std::string memory;
    // Fresh parameters carry no file path, so the buffer is the only destination.
    PDFExportParams again = bothLayouts(db.get(), names);
    again.setOutputBuffer(&memory);
    ASSERT_EQ(OdPdfExport::exOk, exporter->exportPdf(again));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // buffer begins with the PDF header.
    ASSERT_EQ(0u, memory.rfind("%PDF-", 0));
    writeFile(dir / "memory.pdf", memory);
    const std::string memInfo = np::test::CommandOutput("pdfinfo -f 1 -l 2 '" + (dir / "memory.pdf").string() + "'");
    // The two exports are compared by page count and page size, not byte for byte.
    EXPECT_EQ("2", infoField(memInfo, "Pages"));
    expectPageMm(memInfo, 2, 210, 297);
}

TEST(PdfExport, ColourPoliciesReachThePixels) {
    OdDbDatabasePtr db = readShared("example_2018.dwg");
    if (!db)
        GTEST_SKIP() << "shared drawings not found";
    OdPdfExportPtr exporter = exporterFromModule();
    ASSERT_FALSE(exporter.isNull());
    const fs::path dir = np::test::ScratchFolder("kpdfpol_");
    // The case without a policy is the control: it shows that the drawing has colours, so finding
    // none under the other two is the policy's doing.
    struct Case {
        PDFExportParams::ColorPolicy policy;
        bool colouredExpected;
    } cases[] = {{PDFExportParams::kNoPolicy, true}, {PDFExportParams::kMono, false}, {PDFExportParams::kGrayscale, false}};
    for (const Case& c : cases) {
        PDFExportParams params;
        params.setDatabase(db.get());
        params.layouts().push_back(L"Model");
        params.pageParams().push_back(OdGsPageParams(297, 210));
        params.setColorPolicy(c.policy);
        std::string memory;
        params.setOutputBuffer(&memory);
        ASSERT_EQ(OdPdfExport::exOk, exporter->exportPdf(params));
        // The policy's number keeps the PDFs apart. The rendered picture has the same name each
        // time, but it is read before the next case overwrites it.
        const fs::path file = dir / ("policy" + std::to_string(int(c.policy)) + ".pdf");
        writeFile(file, memory);
        int w = 0, h = 0;
        Counts counts = countPixels(renderPage(file, 1, 50, w, h));
        // Ink is required under every policy; otherwise an empty page or a failed rendering would
        // pass as free of colour.
        EXPECT_GT(counts.ink, 500) << "policy " << int(c.policy);
        if (c.colouredExpected)
            EXPECT_GT(counts.coloured, 50) << "the drawing has colours";
        else
            EXPECT_EQ(0, counts.coloured) << "policy " << int(c.policy) << " leaves no coloured pixel";
    }
}

// Counts what it hears; cancels at the page it is told to.
class CancellingReactor : public OdPdfExportPageReactor {
public:
    // Page indexes start at 0, so -1 matches no page and the export runs to its end.
    explicit CancellingReactor(int cancelAt) : m_cancelAt(cancelAt) {}
    void preparePage(int index) override { m_events += "p" + std::to_string(index); }
    // The event is noted before the answer is given, so a cancelled page still leaves its "b" in
    // the record. Returning false asks the exporter to stop.
    bool beginPage(int index, const OdGsPageParams&, bool last) override {
        m_events += "b" + std::to_string(index) + (last ? "L" : "");
        return index != m_cancelAt;
    }
    void endPage(int index) override { m_events += "e" + std::to_string(index); }
    std::string m_events;
    int m_cancelAt;
};

TEST(PdfExport, PageReactorHearsEachPageAndItsCancelStopsBeforeTheNext) {
    OdDbDatabasePtr db = readShared("example_2018.dwg");
    if (!db)
        GTEST_SKIP() << "shared drawings not found";
    std::vector<OdString> names = paperLayouts(db.get());
    ASSERT_GE(names.size(), 2u);
    names.resize(2);
    OdPdfExportPtr exporter = exporterFromModule();
    const fs::path dir = np::test::ScratchFolder("kpdfreac_");
    // In the event strings, p, b and e stand for prepare, begin and end, followed by the page
    // index, with L on the last page. Both pages are prepared before the first begins. A cancel at
    // page 1 comes after "e0" and leaves no "e1", so the file holds one page.
    struct Case {
        int cancelAt;
        unsigned result;
        const char* events;
        int pages;
    } cases[] = {{-1, OdPdfExport::exOk, "p0p1b0e0b1Le1", 2}, {1, OdPdfExport::exCancelled, "p0p1b0e0b1L", 1}};
    for (const Case& c : cases) {
        PDFExportParams params = bothLayouts(db.get(), names);
        const fs::path file = dir / ("cancel" + std::to_string(c.cancelAt) + ".pdf");
        params.setOutput(OdString::fromUtf8(file.string()));
        // Each case needs its own reactor, since the events pile up in one string.
        CancellingReactor reactor(c.cancelAt);
        EXPECT_EQ(c.result, exporter->exportPdf(params, &reactor));
        EXPECT_EQ(c.events, reactor.m_events);
        // A cancelled export must still leave a file that pdfinfo can read, holding the pages
        // finished before the cancel.
        const std::string info = np::test::CommandOutput("pdfinfo '" + file.string() + "'");
        EXPECT_EQ(std::to_string(c.pages), infoField(info, "Pages"));
    }
}

TEST(PdfExport, RefusesWhatCannotBeExported) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdPdfExport exporter;
    const fs::path dir = np::test::ScratchFolder("kpdferr_");
    // Each case starts from the same parameters and spoils one thing, so the error code returned
    // can be put down to that change.
    auto base = [&] {
        PDFExportParams p;
        p.setDatabase(db.get());
        p.layouts().push_back(L"Model");
        p.setOutput(OdString::fromUtf8((dir / "out.pdf").string()));
        return p;
    };
    PDFExportParams noDb = base();
    noDb.setDatabase(nullptr);
    EXPECT_EQ(OdPdfExport::exNullDatabase, exporter.exportPdf(noDb));
    PDFExportParams noOutput = base();
    noOutput.setOutput(OdString());
    EXPECT_EQ(OdPdfExport::exNoOutput, exporter.exportPdf(noOutput));
    PDFExportParams missing = base();
    missing.layouts()[0] = L"没有这个布局";
    EXPECT_EQ(OdPdfExport::exLayoutNotFound, exporter.exportPdf(missing));
    PDFExportParams none = base();
    none.layouts().clear();
    // An empty list of layouts is answered with the same code as an unknown name.
    EXPECT_EQ(OdPdfExport::exLayoutNotFound, exporter.exportPdf(none));
    // Zero and negative sides are both tried, one on the width and one on the height.
    for (OdGsPageParams page : {OdGsPageParams(0, 297), OdGsPageParams(210, -1)}) {
        PDFExportParams p = base();
        p.pageParams().push_back(page);
        EXPECT_EQ(OdPdfExport::exInvalidPageParams, exporter.exportPdf(p));
    }
    OdGsPageParams wideMargins(210, 297);
    // The first two margins add up to 105 + 105 = 210, the whole page width, so nothing is left to
    // draw on even though each margin alone would fit.
    wideMargins.setMargins(105, 105, 0, 0);
    PDFExportParams margins = base();
    margins.pageParams().push_back(wideMargins);
    EXPECT_EQ(OdPdfExport::exInvalidPageParams, exporter.exportPdf(margins));
    PDFExportParams unwritable = base();
    unwritable.setOutput(L"/nonexistent-folder/out.pdf");
    EXPECT_EQ(OdPdfExport::exCannotOpenOutput, exporter.exportPdf(unwritable));
    // Most of the refused cases name this same file, so one check after them all shows that none
    // created it.
    EXPECT_FALSE(fs::exists(dir / "out.pdf")) << "nothing written by a refused export";
    // A cancel must not be described with the text for success.
    EXPECT_NE(exporter.exportErrorToString(OdPdfExport::exCancelled), exporter.exportErrorToString(OdPdfExport::exOk));
}

}  // namespace
