// PDFs made by other programs (ezdxf's drawing add-on and matplotlib) import into drawings that look
// like poppler's rendering of the page and hold the words poppler finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbText.h"
#include "kit/io/KitStartup.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/InkSimilarity.h"
#include "kit/runtime/RxVariantValue.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns what it wrote to its standard output. The exit status is
// dropped and a pipe that cannot be opened gives an empty string, so a caller notices a failed
// tool only by the missing output or file.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The drawing's texts are gathered as wide strings, so poppler's UTF-8 words must be widened
// before they can be searched for.
std::wstring Widen(const std::string& utf8) {
    return OdString::fromUtf8(utf8).c_str();
}

// The PDFs are made once for the whole suite, which is why the folder and the outcome are static.
class PdfImportReal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = fs::path(testing::TempDir()) / "pdfimport_real";
        fs::create_directories(s_dir);
        const std::string command = "/usr/bin/python3 " + std::string(NP_SOURCE_DIR) +
                                    "/kit/pdfimport/tests/make_real_pdfs.py '" + s_dir.string() + "' '" +
                                    std::string(NP_TEST_DATA_DIR) + "/drawings' >/dev/null 2>&1";
        // A script that exits with an error makes the test skip, not fail: the Python packages and
        // shared drawings are optional on a test machine.
        s_made = std::system(command.c_str()) == 0;
    }
    static fs::path s_dir;
    static bool s_made;
};
fs::path PdfImportReal::s_dir;
bool PdfImportReal::s_made = false;

TEST_F(PdfImportReal, PagesLookLikePopplersRenderingAndKeepTheirWords) {
    if (!s_made)
        GTEST_SKIP() << "matplotlib or ezdxf (or the shared drawings) are not at hand";
    odKitInitialize();
    // threshold is the similarity a page must exceed; images marks the page that must also yield a
    // picture and more than five words.
    struct Case {
        const char* file;
        double threshold;
        bool images;
    } cases[] = {{"figure.pdf", 0.8, true}, {"sample_2018.dxf.pdf", 0.8, false}, {"example_2000.dxf.pdf", 0.8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path pdf = s_dir / c.file;
        ASSERT_TRUE(fs::exists(pdf));
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdPdfImportPtr importer = OdPdfImport::createObject();
        importer->properties()->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(pdf.string())));
        importer->properties()->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(1)));
        importer->properties()->putAt(L"ImageFolder", OdRxVariantValue(OdString::fromUtf8((s_dir / "images").string())));
        importer->properties()->putAt(L"Database", db.get());
        ASSERT_EQ(OdPdfImport::success, importer->loadDocument());
        ASSERT_EQ(OdPdfImport::success, importer->loadPage());
        ASSERT_EQ(OdPdfImport::success, importer->import());
        EXPECT_GT(importer->importedCount(), 5);

        const fs::path reference = s_dir / (std::string(c.file) + ".poppler");
        // With -singlefile pdftoppm adds just ".png" to the given name and no page number, which
        // is the name the comparison below opens.
        RunCommand("pdftoppm -r 60 -png -singlefile '" + pdf.string() + "' '" + reference.string() + "'");
        const fs::path ours = s_dir / (std::string(c.file) + ".ours.png");
        OdRenderOptions options;
        // White like poppler's paper, so that both pictures have their ink on the same ground.
        options.background = 0xFFFFFF;
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), ours.string(), 800, 600, options));
        const double similarity = np_test::InkSimilarity(np_test::InkOf(reference.string() + ".png", 96), np_test::InkOf(ours, 96));
        std::printf("%s: ink similarity to pdftoppm %.3f\n", c.file, similarity);
        EXPECT_GT(similarity, c.threshold);

        std::wstring texts;
        int images = 0;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        for (const auto& id : ms->entityIds()) {
            if (OdDbTextPtr t = OdDbText::cast(id.openObject()))
                texts += t->textString().c_str();
            // Adds 1 for each entity that casts to a raster image.
            images += OdDbRasterImage::cast(id.openObject()).isNull() ? 0 : 1;
        }
        // pdftotext's words are split at white space, while the importer may divide a line into
        // text entities elsewhere. With spaces removed and the texts joined in model space order,
        // a word spread over two neighbouring entities is still found: "Pl" and "an A" become
        // "PlanA", which contains "Plan".
        texts.erase(std::remove(texts.begin(), texts.end(), L' '), texts.end());
        std::istringstream words(RunCommand("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null"));
        std::string word;
        int checked = 0;
        while (words >> word) {
            ++checked;
            EXPECT_NE(std::wstring::npos, texts.find(Widen(word))) << "pdftotext finds \"" << word << "\"";
        }
        // The loop above also passes when pdftotext prints nothing, so the figure must show that
        // words were really compared.
        if (c.images) {
            EXPECT_GT(checked, 5) << "the figure's text is text";
            EXPECT_GE(images, 1) << "the figure's picture";
        }
    }
}

}  // namespace
